// A picture must not depend on what fresh memory held: one seeded sequence of
// strokes (every level and draw mode, layers of other sizes than the paper,
// undo and redo) runs in two child processes whose allocators fill new
// memory with different bytes, and every layer byte must come out the same.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_mngr.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "tests/document/paint_main.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/fresh_memory.h"
#include "tests/support/raster_fixtures.h"

namespace {

using papertest::FixedProfile;
using papertest::HeadlessPalette;
using papertest::HeadlessWindow;
using papertest::PaintMain;

constexpr const char* kOutVar = "LORVANE_DETERMINISM_OUT";

// Runs the sequence of the seed and answers every layer's size and bytes.
std::vector<uint8_t> runSequence(uint32_t seed, int ops)
{
    Paper::initPixelProcs();
    PaintMain main;
    HeadlessPalette palette;
    FixedProfile profile;
    HeadlessWindow window{sSize{64, 48}};
    const SPaperEnv saved = paperServices::paperEnv();
    paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    std::vector<uint8_t> out;
    {
        std::unique_ptr<TPaper> paper = TPaper::Create(&window);
        auto flow = std::make_unique<TFlowImage>(paper.get());
        window.flow = flow.get();
        if (!paper->eventEditCreate("/tmp/doc/d.lvn", flow.get(), 64, 48, 64, 48, 72, false, false) ||
            !paper->makeUndoMngrEx())
            return out;
        paper->startPaintModeZB5();
        // A narrow tall layer and a wide low one: the work image takes the
        // largest size of each side, and much of it lies beyond every layer,
        // where dabs near a layer's edge read.
        paper->layerMngr->addLayer(24, 64, LM_STD, true, 255, true);
        paper->layerMngr->addLayer(80, 20, LM_STD, true, 255, true);
        const int32_t layers = paper->getLayerCount();

        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        auto real = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000u) / 10000.0f; };
        TStroke& st = main.stroke;
        for (int op = 0; op < ops; ++op) {
            const int32_t idx = pick(layers);
            const int kind = pick(10);
            sRect r{};
            if (kind == 0) {
                if (paper->CanLayerUndo(idx)) paper->eventLayerUndo(flow.get(), idx, r);
                continue;
            }
            if (kind == 1) {
                if (paper->canLayerRedo(idx)) paper->eventLayerRedo(flow.get(), idx, r);
                continue;
            }
            static const ePaintLevel kLevels[] = {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5};
            const ePaintLevel level = kLevels[pick(3)];
            paper->changePaintLevel(level);
            st.m_drawLayer = idx;
            st.m_drawColor = rng() & 0xFFFFFFu;
            st.m_penWidth = real(1, 9);
            if (level == PAINT_LEVEL_zB2) {
                st.SetDrawMode(TDrawMode(pick(DM_MAX_NUM)));
            } else {
                SPenRenderAttr attr{};
                attr.renderMode = uint8_t(pick(PRMODE_MAX_NUM));
                attr.renderType = uint8_t(pick(2));
                main.render.changeRenderAttr(&attr, 7);
                main.render5.changeRenderAttr(&attr, 7);
            }
            sSize ls{};
            paper->getLayerImageSize(idx, ls);
            const int n = 2 + pick(6);
            const float x0 = real(-6, float(ls.x) + 6), y0 = real(-6, float(ls.y) + 6);
            if (!paper->strokeBegin(flow.get(), &st, x0, y0, real(0.2f, 1), true)) continue;
            for (int k = 1; k < n; ++k)
                paper->strokeAdd(flow.get(), &st, real(-6, float(ls.x) + 6), real(-6, float(ls.y) + 6),
                                 real(0.2f, 1), &window, true);
            sBox b{};
            paper->strokeEnd(flow.get(), &st, &window, b, true);
        }
        for (int32_t i = 0; i < layers; ++i) {
            const CBlockVMTC& img = *paper->getLayerData(i)->imageTC;
            const std::vector<uint32_t> px = testsupport::pixelsOf(img);
            const int32_t head[2] = {img.imageSize.x, img.imageSize.y};
            const auto* h = reinterpret_cast<const uint8_t*>(head);
            out.insert(out.end(), h, h + sizeof head);
            const auto* p = reinterpret_cast<const uint8_t*>(px.data());
            out.insert(out.end(), p, p + px.size() * 4);
        }
        Paper::setActiveDrawWindow(nullptr);
    }
    paperServices::paperEnv() = saved;
    return out;
}

}  // namespace

// Loading a layer smaller than the work image, whether the image grows or
// not, leaves the rest of it transparent white rather than what the
// allocator or the previous layer left there.
TEST(PaperDeterminism, WorkImageBeyondTheLayerHoldsAFixedValue)
{
    CBlockVMTC layer(20, 10);
    layer.fillImageAll(0xFF102030u);
    ASSERT_NE(layer.getColor(3, 3), 0x00FFFFFFu);
    struct Case {
        const char* what;
        sSize before;  // the work image's size before loading; 0: none
        sSize after;
    };
    for (const Case c : {Case{"grows taller", {8, 40}, {20, 40}}, Case{"grows wider", {30, 4}, {30, 10}},
                         Case{"stays larger", {40, 30}, {40, 30}}}) {
        TFlowImage flow(nullptr);
        ASSERT_TRUE(flow.image().Resize(c.before.x, c.before.y));
        flow.image().fillAll(0x12345678u);
        ASSERT_TRUE(flow.SetFlow(0, &layer, false)) << c.what;
        ASSERT_EQ(flow.image().m_dwWidth, c.after.x) << c.what;
        ASSERT_EQ(flow.image().m_dwHeight, c.after.y) << c.what;
        for (int32_t y = 0; y < c.after.y; ++y)
            for (int32_t x = 0; x < c.after.x; ++x)
                ASSERT_EQ(flow.image().getColor(x, y), x < 20 && y < 10 ? layer.getColor(x, y) : 0x00FFFFFFu)
                    << c.what << " at " << x << "," << y;
    }
}

// The child's half: runs the sequence and writes the layers' bytes.
TEST(PaperDeterminism, ChildRun)
{
    const char* out = std::getenv(kOutVar);
    if (!out) GTEST_SKIP() << "run by SameSequenceGivesTheSameBytesWhateverFreshMemoryHeld";
    const char* seed = std::getenv("LORVANE_DETERMINISM_SEED");
    freshMemory::dirtyPooledBlocksAsTheHeap();
    const std::vector<uint8_t> bytes = runSequence(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 1u, 150);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(freshMemory::writeAll(out, bytes));
}

TEST(PaperDeterminism, SameSequenceGivesTheSameBytesWhateverFreshMemoryHeld)
{
    if (std::getenv(kOutVar)) GTEST_SKIP();
    const std::string dir = testing::TempDir();
    for (uint32_t seed : {7u, 2026u, 31u}) {
        const std::string a = dir + "determinism_a_" + std::to_string(getpid());
        const std::string b = dir + "determinism_b_" + std::to_string(getpid());
        const auto child = [&](uint8_t fill, const std::string& out) {
            return freshMemory::runChild(fill, "PaperDeterminism.ChildRun",
                                         {{kOutVar, out}, {"LORVANE_DETERMINISM_SEED", std::to_string(seed)}});
        };
        ASSERT_TRUE(child(0x11, a)) << seed;
        ASSERT_TRUE(child(0xEE, b)) << seed;
        const std::vector<uint8_t> da = freshMemory::readAll(a), db = freshMemory::readAll(b);
        std::remove(a.c_str());
        std::remove(b.c_str());
        ASSERT_FALSE(da.empty()) << seed;
        ASSERT_EQ(da.size(), db.size()) << seed;
        size_t first = 0;
        while (first < da.size() && da[first] == db[first]) ++first;
        EXPECT_EQ(first, da.size()) << "seed " << seed << ": first differing byte " << first;
    }
}
