// A small document for the native file tests: a 40 x 30 paper with three
// layers (painted blocks and uniform blocks; an enlarged, offset, grouped,
// clipped, dithered and protected layer; a uniformly filled layer), two
// masks (one with pixels, one empty slot), recorded events; and helpers that
// compare two papers and walk the chunks of a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/paint_procs.h"
#include "document/paper.h"
#include "raster/memory_stream.h"
#include "recording/chunk_file.h"
#include "tests/document/paper_fixture.h"

namespace zbitest {

// The paper size used by makeDoc; layer 2 is filled over exactly this box and mask 0 is created at
// kW + 70 by kH + 3, that is 110 x 33.
constexpr int32_t kW = 40, kH = 30;

// One top-level chunk: a 4-byte tag at at, a 32-bit length read by zbFile::get32 at at + 4, then
// len payload bytes after the 8-byte head.
struct Chunk {
    std::string tag;
    size_t at;   // offset of the head
    uint32_t len;
};

// The chunks in file order (every chunk of these files is top level).
inline std::vector<Chunk> chunksOf(const std::vector<uint8_t>& b)
{
    std::vector<Chunk> out;
    // Each chunk takes 8 + len bytes, so a chunk at 0 with len 12 puts the next head at 20. The
    // loop stops once fewer than 8 bytes remain. len is widened before the add, so the sum is done
    // in size_t.
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t len = zbFile::get32(&b[at + 4]);
        out.push_back({std::string(reinterpret_cast<const char*>(&b[at]), 4), at, len});
        at += 8 + size_t(len);
    }
    return out;
}

// Copies the stream's whole written contents, MemorySize bytes from Memory().
inline std::vector<uint8_t> bytesOf(TMemoryStream& s)
{
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.MemorySize());
}

class ZbiTest : public papertest::PaperEnvTest {
protected:
    void SetUp() override
    {
        // The base environment is set up first, then the pixel procedures, before any test paints
        // or loads.
        PaperEnvTest::SetUp();
        Paper::initPixelProcs();
    }
    void TearDown() override
    {
        // The paper is destroyed while the base environment it was created against still exists.
        paper.reset();
        PaperEnvTest::TearDown();
    }

    // A fresh paper for a load (its own window and work image).
    std::unique_ptr<TPaper> blankPaper()
    {
        // The loaded paper gets window2 and its own flow image linked into that window, so it does
        // not share the fixture's main window. Each call replaces flow2.
        auto p = TPaper::Create(&window2);
        flow2 = std::make_unique<TFlowImage>(p.get());
        window2.flow = flow2.get();
        return p;
    }

    void makeDoc()
    {
        paper = makePaper(kW, kH);
        ASSERT_TRUE(paper);
        TPaper& p = *paper;
        // Recorded: two layers added through the event methods.
        ASSERT_TRUE(p.eventLayerAdd(flow.get(), 1, 100, 70, LM_SCR, 200, false, false));
        ASSERT_TRUE(p.eventLayerAdd(flow.get(), 2, kW, kH, LM_STD, 255, true, false));
        CLayerData* l0 = p.getLayerData(0);
        for (int32_t y = 3; y < 20; ++y)
            for (int32_t x = 2; x < 37; ++x) l0->imageTC->setPixel(x, y, 0x80000000u + uint32_t(x * 977 + y * 131));
        l0->title = "下塗り";
        CLayerData* l1 = p.getLayerData(1);
        l1->viewPos = TPoint{10, 5};
        l1->title = "線画";
        l1->maskProtected = true;
        l1->ditherEnable = true;
        l1->dither = 77;
        l1->setDitherState(123456);
        l1->setGroupLevel(2);
        l1->ChangeUnderLyrClip(true);
        for (int32_t y = 40; y < 70; ++y)
            for (int32_t x = 60; x < 100; ++x) l1->imageTC->setPixel(x, y, 0xFF102030u + uint32_t(x ^ y));
        CLayerData* l2 = p.getLayerData(2);
        l2->imageTC->fillImage(sBox{{{0, 0, kW, kH}}}, 0x7F00FF00u);
        l2->title = "塗り";
        // Previews are refreshed only after all three layers are painted.
        for (int32_t i = 0; i < 3; ++i) p.getLayerData(i)->updatePreview();
        // Makes layer 1 current; expectSameDocument compares this curIndex.
        p.EventLayerActive(flow.get(), 1);
        // Set above the 3 real layers, so a round trip must carry the counter itself rather than
        // recount the layers.
        p.layerMngr->totalNum = 7;
        // Masks: one with pixels (an enlarged image, offset), then an empty slot.
        CMaskData* m0 = p.maskMngr->getMask(0);
        // Pixels are written at 0..89 x 0..19, inside the 110 x 33 mask.
        ASSERT_TRUE(m0->createMask(kW + 70, kH + 3));
        m0->viewPos = TPoint{2, 1};
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 90; ++x) m0->maskTC->setPixel(x, y, uint32_t(x * 3 + y));
        m0->title = "選択1";
        // Adds an empty slot at index 1. Resetting the current index afterwards keeps the painted
        // mask current.
        p.maskMngr->insertMask(1);
        p.maskMngr->setCurIndex(0);
        p.bVisMask = true;
        p.bVisBGPat = true;
        p.m_canvascolor = 0x00C0D0E0;
        // The display is updated only once every field is set.
        p.UpdateVRAM(false, false);
    }

    // Every attribute and pixel of the layers and masks, and the paper fields.
    static void expectSameDocument(const TPaper& a, const TPaper& b)
    {
        // The ASSERT checks on counts and sizes stop this function before the loops below index b
        // by a's sizes.
        EXPECT_EQ(a.m_paperSize.x, b.m_paperSize.x);
        EXPECT_EQ(a.m_paperSize.y, b.m_paperSize.y);
        EXPECT_EQ(a.m_paperDPI, b.m_paperDPI);
        EXPECT_EQ(a.m_canvascolor, b.m_canvascolor);
        EXPECT_EQ(a.bVisCanvasCol, b.bVisCanvasCol);
        EXPECT_EQ(a.bVisBGPat, b.bVisBGPat);
        EXPECT_EQ(a.bVisMask, b.bVisMask);
        EXPECT_EQ(a.bEnbMask, b.bEnbMask);
        EXPECT_EQ(a.layerMngr->curIndex, b.layerMngr->curIndex);
        EXPECT_EQ(a.layerMngr->totalNum, b.layerMngr->totalNum);
        ASSERT_EQ(a.getLayerCount(), b.getLayerCount());
        for (int32_t i = 0; i < a.getLayerCount(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            const CLayerData& x = *a.getLayerData(i);
            const CLayerData& y = *b.getLayerData(i);
            EXPECT_EQ(x.index, y.index);
            EXPECT_EQ(x.title, y.title);
            EXPECT_EQ(x.visible, y.visible);
            EXPECT_EQ(x.maskProtected, y.maskProtected);
            EXPECT_EQ(x.trans, y.trans);
            EXPECT_EQ(x.mode, y.mode);
            EXPECT_EQ(x.ditherEnable, y.ditherEnable);
            EXPECT_EQ(x.dither, y.dither);
            EXPECT_EQ(uint32_t(x.dizRand.val), uint32_t(y.dizRand.val));
            EXPECT_EQ(x.groupLevel, y.groupLevel);
            EXPECT_EQ(x.underLyrClip, y.underLyrClip);
            EXPECT_EQ(x.viewPos.x, y.viewPos.x);
            EXPECT_EQ(x.viewPos.y, y.viewPos.y);
            EXPECT_EQ(x.viewSize.x, y.viewSize.x);
            EXPECT_EQ(x.viewSize.y, y.viewSize.y);
            ASSERT_EQ(x.imageTC->imageSize.x, y.imageTC->imageSize.x);
            ASSERT_EQ(x.imageTC->imageSize.y, y.imageTC->imageSize.y);
            EXPECT_EQ(x.imageTC->initColor.all, y.imageTC->initColor.all);
            int bad = 0;
            // Only the first three mismatching pixels are reported one by one, while bad counts
            // them all for the final check.
            for (int32_t py = 0; py < x.imageTC->imageSize.y; ++py)
                for (int32_t px = 0; px < x.imageTC->imageSize.x; ++px)
                    if (x.imageTC->getColor(px, py) != y.imageTC->getColor(px, py) && ++bad < 4)
                        ADD_FAILURE() << "pixel " << px << "," << py;
            EXPECT_EQ(bad, 0);
        }
        ASSERT_EQ(a.maskMngr->getMaskCount(), b.maskMngr->getMaskCount());
        EXPECT_EQ(a.maskMngr->curIndex, b.maskMngr->curIndex);
        EXPECT_EQ(a.maskMngr->totalNum, b.maskMngr->totalNum);
        for (int32_t i = 0; i < a.maskMngr->getMaskCount(); ++i) {
            SCOPED_TRACE("mask " + std::to_string(i));
            const CMaskData& x = *a.maskMngr->getMask(i);
            const CMaskData& y = *b.maskMngr->getMask(i);
            EXPECT_EQ(x.title, y.title);
            ASSERT_EQ(x.hasMask(), y.hasMask());
            // For an empty slot only the title is compared.
            if (!x.hasMask()) continue;
            EXPECT_EQ(x.viewPos.x, y.viewPos.x);
            EXPECT_EQ(x.viewPos.y, y.viewPos.y);
            ASSERT_EQ(x.maskTC->imageSize.x, y.maskTC->imageSize.x);
            ASSERT_EQ(x.maskTC->imageSize.y, y.maskTC->imageSize.y);
            EXPECT_EQ(x.maskTC->initAlpha, y.maskTC->initAlpha);
            int bad = 0;
            for (int32_t py = 0; py < x.maskTC->imageSize.y; ++py)
                for (int32_t px = 0; px < x.maskTC->imageSize.x; ++px)
                    if (x.maskTC->getColor(px, py) != y.maskTC->getColor(px, py)) ++bad;
            EXPECT_EQ(bad, 0);
        }
    }

    // Built by makeDoc and released in TearDown.
    std::unique_ptr<TPaper> paper;
    // The window and flow image serve papers from blankPaper. flow2 is declared after window2, so
    // it is destroyed first.
    papertest::HeadlessWindow window2;
    std::unique_ptr<TFlowImage> flow2;
};

}  // namespace zbitest
