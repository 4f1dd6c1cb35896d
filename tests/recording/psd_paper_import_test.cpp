// A PSD file read into a fresh paper: layers, their attributes and pixels at
// their paper positions, the masks and the mask slot that follows them; a
// refused file leaves the paper as it was.
#include <gtest/gtest.h>

#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "recording/psd_exchange.h"
#include "tests/recording/zbi_fixture.h"
#include "tests/support/test_support.h"

namespace {

using zbitest::kH;
using zbitest::kW;

// Each test runs with fake message boxes installed through the Scoped guard, so any box an import
// shows lands in boxes->shown, and writes its exported files into a fresh temporary directory.
struct PsdPaperImport : zbitest::ZbiTest {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("psd_paper_import");
};

// The colour a layer shows at paper pixel (x, y).
uint32_t paperPixel(const CLayerData& ld, int32_t x, int32_t y)
{
    // A layer's image keeps its own origin, so viewPos is added to turn a paper position into
    // image coordinates; layers whose images start at different places can then be compared pixel
    // by pixel at the same paper spot.
    return ld.imageTC->getColor(x + ld.viewPos.x, y + ld.viewPos.y);
}

TEST_F(PsdPaperImport, ThreeLayersReopenWithTheirAttributesPixelsAndMasks)
{
    makeDoc();
    ASSERT_FALSE(HasFatalFailure());
    TPaper& src = *paper;
    // Attributes are changed from their defaults before export, so the comparison below shows they
    // travel through the file rather than being reset.
    src.getLayerData(0)->mode = LM_MUL;
    src.getLayerData(0)->trans = 99;
    src.getLayerData(2)->visible = false;
    const std::string file = dir + "/three.psd";
    ASSERT_EQ(psdExchange::exportPSD(file, src, 6, true), 0);

    auto dst = blankPaper();
    ASSERT_EQ(psdExchange::importPSD(file, *dst), 0);
    EXPECT_EQ(dst->m_paperSize.x, kW);
    EXPECT_EQ(dst->m_paperSize.y, kH);
    EXPECT_EQ(dst->m_paperDPI, src.m_paperDPI);
    EXPECT_EQ(dst->m_filename, file);
    EXPECT_FALSE(dst->bVisCanvasCol);  // a PSD canvas is transparent
    EXPECT_EQ(dst->ActiveLayer(), 1);
    // The caption counter travels with the file, past the layer count.
    EXPECT_EQ(dst->layerMngr->totalNum, src.layerMngr->totalNum);
    EXPECT_GT(src.layerMngr->totalNum, 2);
    ASSERT_EQ(dst->getLayerCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const CLayerData& a = *src.getLayerData(i);
        const CLayerData& b = *dst->getLayerData(i);
        EXPECT_EQ(b.index, i);
        EXPECT_EQ(b.title, a.title);
        EXPECT_EQ(b.visible, a.visible);
        EXPECT_EQ(b.maskProtected, a.maskProtected);
        EXPECT_EQ(b.ditherEnable, a.ditherEnable);
        // With dither enabled the layer's dither value is compared, otherwise its opacity, since
        // these checks expect only one of the two to come back.
        EXPECT_EQ(a.ditherEnable ? b.dither : b.trans, a.ditherEnable ? a.dither : a.trans);
        EXPECT_EQ(b.mode, a.ditherEnable ? LM_STD : a.mode);  // dissolve has no other mode
        EXPECT_EQ(b.underLyrClip, a.underLyrClip);
        EXPECT_EQ(b.viewSize.x, kW);
        EXPECT_EQ(b.viewSize.y, kH);
        // Every mismatch is counted, but only the first three are reported, which keeps a
        // wholesale pixel failure from flooding the output.
        int bad = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (paperPixel(a, x, y) != paperPixel(b, x, y) && ++bad < 4)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << paperPixel(a, x, y) << " "
                                  << paperPixel(b, x, y);
        EXPECT_EQ(bad, 0);
    }
    // The offset layer keeps what lies outside the paper, at the same place.
    const CLayerData& off = *dst->getLayerData(1);
    // The destination image is read at source image position (60, 40), moved by the destination's
    // viewPos less (10, 5), so a pixel that lies outside the paper is still found at the matching
    // place.
    EXPECT_EQ(off.imageTC->getColor(60 + off.viewPos.x - 10, 40 + off.viewPos.y - 5),
              src.getLayerData(1)->imageTC->getColor(60, 40));

    // The mask with pixels comes back first; an empty slot follows and is current.
    ASSERT_EQ(dst->maskMngr->getMaskCount(), 2);
    const CMaskData& m = *dst->maskMngr->getMask(0);
    EXPECT_EQ(m.title, "選択1");
    ASSERT_TRUE(m.hasMask());
    const CMaskData& sm = *src.maskMngr->getMask(0);
    // The source mask is read through its own viewPos, while the imported mask is read directly at
    // paper coordinates, so the imported mask has to line up with the paper's origin.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(m.maskTC->getColor(x, y), sm.maskTC->getColor(x + sm.viewPos.x, y + sm.viewPos.y)) << x << "," << y;
    EXPECT_FALSE(dst->maskMngr->getMask(1)->hasMask());
    EXPECT_EQ(dst->maskMngr->curIndex, 1);
    EXPECT_TRUE(dst->bVisMask);
    EXPECT_TRUE(dst->bEnbMask);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(PsdPaperImport, AFileWithoutMasksGetsOneEmptyCurrentMask)
{
    auto src = makePaper(5, 3);
    ASSERT_TRUE(src);
    // The pixel at (4, 2) is the last one of the 5 x 3 paper, so the check covers the far corner
    // of the layer.
    src->getLayerData(0)->imageTC->setPixel(4, 2, 0xFF0000FFu);
    const std::string file = dir + "/plain.psd";
    ASSERT_EQ(psdExchange::exportPSD(file, *src, 6, true), 0);
    auto dst = blankPaper();
    ASSERT_EQ(psdExchange::importPSD(file, *dst), 0);
    ASSERT_EQ(dst->getLayerCount(), 1);
    EXPECT_EQ(dst->getLayerData(0)->imageTC->getColor(4, 2), 0xFF0000FFu);
    ASSERT_EQ(dst->maskMngr->getMaskCount(), 1);
    EXPECT_EQ(dst->maskMngr->curIndex, 0);
    // The mask counter stays at 1, which is the count of the one empty mask the import adds.
    EXPECT_EQ(dst->maskMngr->totalNum, 1);
    EXPECT_FALSE(dst->maskMngr->getMask(0)->hasMask());
}

TEST_F(PsdPaperImport, RefusedFilesLeaveThePaperUntouched)
{
    // Each case pairs a file with the code importPSD is expected to return for it; the first path
    // is never written into the temporary directory.
    const struct {
        std::string file;
        int code;
    } cases[] = {
        {dir + "/missing.psd", 4},
        {testsupport::dataPath("bad/psd_cmyk.psd"), 15},
        {testsupport::dataPath("bad/psd_header_cut.psd"), 52},
        {testsupport::dataPath("bad/psd_width_40000.psd"), 55},
        {testsupport::dataPath("bad/psd_layer_section_longer_than_file.psd"), 52},
        {testsupport::dataPath("bad/psd_layer_bounds_too_large.psd"), 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh blank paper per case keeps one refusal from affecting the next, and its layer
        // count is taken before the import.
        auto dst = blankPaper();
        const int32_t layers = dst->getLayerCount();
        EXPECT_EQ(psdExchange::importPSD(c.file, *dst), c.code);
        EXPECT_EQ(dst->getLayerCount(), layers);
        // A refused file must not size the paper, so the blank paper's width stays zero.
        EXPECT_EQ(dst->m_paperSize.x, 0);
    }
}

}  // namespace
