// Papers for the filter tests: a headless paper whose first layer holds a
// given grid, its work image loaded, and helpers to read the layer back, set
// a selection, run a kernel through a core and read recorded packets.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/color_slot_group.h"
#include "document/mask_data.h"
#include "document/paint_procs.h"
#include "filters/filter_core.h"
#include "filters/filters4.h"
#include "filters/flt_last_params.h"
#include "filters/flt4.h"
#include "filters/filter_loops.h"
#include "raster/mtc.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/document/paper_fixture.h"

namespace filtertest {

using Grid = std::vector<uint32_t>;

struct SPaperRig {
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;
};

// Packets of the paper's stream from pos on, groups above 1 only.
struct SCmd {
    int group, code;
    std::vector<uint8_t> payload;
};

// A main window with real renderers, so that the recorder can write the
// status records every filter packet follows.
class FilterMain : public IMainWindow {
public:
    FilterMain()
    {
        stroke.m_drawColor = 0x00C03020;
        stroke.m_opaque = 1.0f;
        stroke.m_penWidth = 4;
        SPenParam p{400, 1000, 0, 1000};
        render.changePenParam(&p);
        render5.changePenParam(&p);
    }
    TStroke* GetStroke() override { return &stroke; }
    IPenRender* FpenRender() override { return &render; }
    IPenRender5* FPenRender5() override { return &render5; }
    uint8_t paintLevel() const override { return PAINT_LEVEL_zB2; }
    IToneMngr* getToneMngr() override { return nullptr; }
    IGradMngr* getGradMngr() override { return nullptr; }
    TStroke stroke;
    CPenRender render{&stroke};
    CPenRender5 render5{&stroke};
};

// A palette whose current gradient runs from opaque red to half-opaque blue.
class FilterPalette : public papertest::HeadlessPalette {
public:
    FilterPalette()
    {
        sRGBA red{}, blue{};
        red.R = 255, red.A = 2;
        blue.B = 255, blue.A = 2;
        group.setColor(0, red, 100, 255);
        group.setColor(1, blue, 100, 128);
        group.refresh();
    }
    CColorSlotGroup* GetGradientSlots() override { return &group; }
    CColorSlotGroup group{8};
};

class FilterTest : public papertest::PaperEnvTest {
protected:
    FilterMain filterMain;
    FilterPalette filterPalette;

    void SetUp() override
    {
        PaperEnvTest::SetUp();
        Paper::initPixelProcs();
        paperServices::paperEnv().main = &filterMain;
        paperServices::paperEnv().tool = &filterPalette;
        fltLast::resetLast();
        flt4::clearRepeat();
    }

    // A w x h paper whose layer 0 holds px (row by row), work image loaded.
    SPaperRig rig(int32_t w, int32_t h, const Grid& px, bool protect = false)
    {
        SPaperRig r;
        r.paper = TPaper::Create(&window);
        EXPECT_TRUE(r.paper);
        if (!r.paper) return r;
        r.flow = std::make_unique<TFlowImage>(r.paper.get());
        window.flow = r.flow.get();
        EXPECT_TRUE(r.paper->eventEditCreate("/tmp/doc/filter.lvn", r.flow.get(), w, h, w, h, 72, false, false));
        EXPECT_TRUE(r.paper->makeUndoMngrEx());
        r.paper->startPaintModeZB5();  // the stroke managers the status records read
        CLayerData* ld = r.paper->getLayerData(0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) ld->imageTC->setPixel(x, y, px[size_t(y * w + x)]);
        ld->maskProtected = protect;
        r.paper->setFlow(r.flow.get(), 0, true);
        return r;
    }

    static Grid layerOf(const SPaperRig& r, int32_t idx = 0)
    {
        const CBlockVMTC* img = r.paper->getLayerData(idx)->imageTC;
        Grid out;
        for (int32_t y = 0; y < img->imageSize.y; ++y)
            for (int32_t x = 0; x < img->imageSize.x; ++x) out.push_back(img->getColor(x, y));
        return out;
    }

    // The active mask holds px (w x h at the paper's origin).
    static void select(SPaperRig& r, int32_t w, int32_t h, const std::vector<uint8_t>& px)
    {
        CMaskData* md = r.paper->maskMngr->getActiveMask();
        ASSERT_TRUE(md);
        ASSERT_TRUE(md->createMask(w, h));
        md->viewPos = TPoint{0, 0};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) md->maskTC->setPixel(x, y, px[size_t(y * w + x)]);
    }

    // The kernel through a core without recording, cut to view (layer
    // coordinates; nullptr: the whole filter rectangle) as a preview cuts it.
    static bool run(SPaperRig& r, fptrFilter4 fn, const void* rec, int32_t len, const sRect* view = nullptr)
    {
        CFlt4Core core(r.paper.get(), r.flow.get(), 0, fn, false);
        if (!core.CheckParams()) return false;
        return core.Filter(rec, len, view);
    }

    // The kernel run directly and the packet replayed, on two 12 x 8 copies of
    // in under the same graded selection, give the same layer, which differs
    // from in; on a protected layer the alpha is kept.
    void expectReplayAsKernel(const Grid& in, bool protect, fptrFilter4 kernel, const void* rec, int32_t len,
                              uint8_t group, uint8_t code, const std::vector<uint8_t>& pkt)
    {
        auto a = rig(12, 8, in, protect), b = rig(12, 8, in, protect);
        std::vector<uint8_t> m(96, 0);
        for (size_t i = 20; i < 90; ++i) m[i] = uint8_t(i * 3);
        select(a, 12, 8, m);
        select(b, 12, 8, m);
        ASSERT_TRUE(run(a, kernel, rec, len));
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {group, code, pkt.data(), uint32_t(pkt.size())},
                                           false, false, &report))
            << report;
        EXPECT_EQ(layerOf(b), layerOf(a));
        EXPECT_NE(layerOf(a), in);
        EXPECT_FALSE(b.paper->CanLayerUndo(0)) << "a replay records nothing";
        if (protect) {
            const Grid out = layerOf(a);
            for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i] >> 24, in[i] >> 24) << "alpha kept";
        }
    }

    static std::vector<SCmd> commandsFrom(const CEventMngr& m, uint32_t pos)
    {
        std::vector<SCmd> out;
        while (pos < m.curLength) {
            SEventHdr h{};
            if (m.readAt(pos, &h, 2) != 2) break;
            const int32_t size = m.getPacketSize(h, pos + 2);
            if (size < 0) break;
            SCmd c{h.group, h.code, std::vector<uint8_t>(size_t(size))};
            if (size > 0) m.readDataEx(pos + 2, c.payload.data(), uint32_t(size));
            if (h.group > 1) out.push_back(std::move(c));
            pos += 2 + uint32_t(size);
        }
        return out;
    }
};

// Grids print as hex on failure.
inline std::string hexGrid(const Grid& g, int32_t w)
{
    std::string s;
    char buf[16];
    for (size_t i = 0; i < g.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%08X%c", g[i], (int32_t(i) % w == w - 1) ? '\n' : ' ');
        s += buf;
    }
    return s;
}

// A cell packet's payload: layer, two zero bytes, the cells.
inline std::vector<uint8_t> cellPacket(uint16_t layer, std::initializer_list<int32_t> cells)
{
    std::vector<uint8_t> b = {uint8_t(layer), uint8_t(layer >> 8), 0, 0};
    for (int32_t c : cells)
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(c) >> (8 * k)));
    return b;
}

// A floor record of the given version seen level from the middle, both
// planes drawn from 256 x 256 sources, clear fog, drawn to the horizon.
inline SFltFloorParam floorParam(uint8_t version)
{
    SFltFloorParam f;
    fltObj::initFltFloorParam(f);
    f.x = 50;
    f.y = 50;
    f.z = 50;
    f.eye2scr = 100;
    f.skyheight = 100;
    f.alpha = 100;
    f.clear = 1;
    f.drawfar = 1;
    f.version = version;
    f.maxfar = 50;
    f.texEnbFlag = 3;
    f.tex0w = f.tex0h = f.tex1w = f.tex1h = 256;
    return f;
}

// A texture of one colour.
inline std::unique_ptr<TMTC> flatTexture(uint32_t c, int32_t w = 256, int32_t h = 256)
{
    auto t = std::make_unique<TMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) t->seekBGRA(x, y)->all = c;
    return t;
}

// A floor packet's payload: the complex head over one parameter block.
inline std::vector<uint8_t> floorPacket(const SFltFloorParam& f)
{
    SEvFilterComplex h{};
    h.count = 1;
    h.eachLen = h.allLen = sizeof f;
    std::vector<uint8_t> b(sizeof h + sizeof f);
    std::memcpy(b.data(), &h, sizeof h);
    std::memcpy(b.data() + sizeof h, &f, sizeof f);
    return b;
}

// LORVANE_WRITE_FUZZ_SEEDS=1 writes name into tests/data/<folder>/.
inline void keepSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const char* w = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    if (!w || std::string(w) != "1") return;
    std::ofstream out(testsupport::dataPath(folder + "/" + name), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << "create tests/data/" << folder << " first";
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A Single's bits as a cell.
inline int32_t f2i(float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

inline Grid uniform(int32_t w, int32_t h, uint32_t c) { return Grid(size_t(w * h), c); }

// A deterministic picture with varied colour and alpha.
inline Grid pattern(int32_t w, int32_t h, bool opaque = false)
{
    Grid g;
    uint32_t s = 12345;
    for (int32_t i = 0; i < w * h; ++i) {
        s = s * 1103515245u + 12345u;
        uint32_t a = opaque ? 255u : ((s >> 24) & 0xFF);
        if (!opaque && (i % 7) == 0) a = 0;
        if (!opaque && (i % 5) == 0) a = 255;
        g.push_back((a << 24) | ((s >> 4) & 0xFFFFFF));
    }
    return g;
}

}  // namespace filtertest
