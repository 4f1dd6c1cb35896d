/*
 * Covers CLayerData, a single layer holding a CBlockVMTC image, a preview image, view placement
 * and blend attributes. The constructor takes an index and a flag that decides whether the layer
 * carries its own undo manager. createLayer, copy and createResizeLayer build the image, fill it
 * with the mode's neutral colour and size the preview from the paper. The remaining methods
 * composite the layer onto flat images or other layers, edit alpha and undo or redo image changes.
 * Every construction draws a fresh uniqueID from one shared counter.
 */
#include "document/layer_data.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/list_preview.h"

namespace {

sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }
// With an all-ones mask the tests read back exactly col, alpha included, so later checks can
// compare whole pixel values.
void paint(CBlockVMTC* img, const sBox& b, uint32_t col) { img->maskImage(b, 0xFFFFFFFFu, col); }

TEST(LayerData, CreateLayerStartsFromTheModesNeutralColour)
{
    struct Case {
        int mode;
        uint32_t pixel;
    };
    // Each blend mode starts with alpha 0 over its neutral colour: white for multiply, black for
    // add, mid grey for overlay and pin light.
    const Case cases[] = {{LM_MUL, 0x00FFFFFFu}, {LM_ADD, 0x00000000u}, {LM_OVLY, 0x007F7F7Fu}, {LM_PINLIGHT, 0x007F7F7Fu}};
    for (const Case& c : cases) {
        CLayerData ld(3, false);
        // These two are set beforehand so that the checks below show createLayer resetting them to
        // full opacity and no clipping.
        ld.trans = 9;
        ld.underLyrClip = true;
        ASSERT_TRUE(ld.createLayer(70, 40, c.mode));
        EXPECT_EQ(ld.imageTC->getColor(69, 39), c.pixel) << c.mode;
        EXPECT_TRUE(ld.visible);
        EXPECT_EQ(ld.trans, 255);
        EXPECT_EQ(ld.mode, c.mode);
        EXPECT_FALSE(ld.underLyrClip);
        EXPECT_EQ(ld.viewSize.x, 70);
        ASSERT_NE(ld.previewTC, nullptr);
    }
    CLayerData bad(0, false);
    EXPECT_FALSE(bad.createLayer(0, 10, LM_STD));
    // A width of 40000 is refused as too large, and the mode checks reject both LM_MAX_NUM and a
    // value carrying the 128 bit.
    EXPECT_FALSE(bad.createLayer(40000, 10, LM_STD));
    EXPECT_FALSE(bad.createLayer(10, 10, LM_MAX_NUM));
    EXPECT_FALSE(bad.createLayer(10, 10, 128 + LM_STD));  // only 0..21 is stored
    // After every failed createLayer no image has been allocated.
    EXPECT_EQ(bad.imageTC, nullptr);
}

TEST(LayerData, IdsComeFromOneCounterCopiesIncluded)
{
    // Peeking reads the next id without using it up, so the following constructions take next and
    // next + 1.
    const int32_t next = CLayerData::peekNextUniqueID();
    CLayerData a(0, false), b(0, false);
    EXPECT_EQ(a.uniqueID, next);
    EXPECT_EQ(b.uniqueID, next + 1);
    ASSERT_TRUE(a.createLayer(40, 40, LM_STD));
    CLayerData dup(0, false);
    ASSERT_TRUE(dup.createLayer(a));
    // dup keeps the id it took when constructed and does not inherit a's id through
    // createLayer(a).
    EXPECT_EQ(dup.uniqueID, next + 2);
    std::unique_ptr<CLayerData> resized(a.createResizeLayer(sSize{80, 80}, TPoint{8, 8}));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->uniqueID, next + 3);
}

TEST(LayerData, PreviewFitsThePapersAspect)
{
    struct Case {
        int paperW, paperH, w, h;
    };
    // The preview is fitted inside 40 x 40 with the paper's aspect: 100 x 50 gives 40 x 20, and
    // extreme papers floor the short side at 1.
    const Case cases[] = {{100, 50, 40, 20}, {50, 100, 20, 40}, {60, 60, 40, 40}, {1, 1000, 1, 40}, {1000, 1, 40, 1}};
    for (const Case& c : cases) {
        CLayerData ld(0, false);
        ld.viewSize = sSize{c.paperW, c.paperH};
        ASSERT_TRUE(ld.resizePreview(40, 40));
        EXPECT_EQ(ld.previewTC->m_dwWidth, c.w) << c.paperW << "x" << c.paperH;
        EXPECT_EQ(ld.previewTC->m_dwHeight, c.h) << c.paperW << "x" << c.paperH;
        // A freshly sized preview is transparent white.
        EXPECT_EQ(ld.previewTC->getColor(0, 0), 0x00FFFFFFu);
    }
    // The preview size is a global setting, so a 64 x 32 layer gets a 24 x 12 preview, and the
    // default is restored afterwards so other tests are unaffected.
    listPreview::setLayerPreviewSize(24);
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(64, 32, LM_STD));
    EXPECT_EQ(ld.previewTC->m_dwWidth, 24);
    EXPECT_EQ(ld.previewTC->m_dwHeight, 12);
    listPreview::setLayerPreviewSize(listPreview::kDefaultPreviewSize);

    // The thumbnail shows the paper area only.
    ld.viewSize = sSize{32, 32};
    // The image is 64 x 32, so a 32 x 32 paper at x = 32 covers the right half, which is the part
    // painted below.
    ld.viewPos = TPoint{32, 0};
    paint(ld.imageTC, box(32, 0, 32, 32), 0xFF112233u);
    ld.resizePreview(8, 8);
    ld.updatePreview();
    EXPECT_EQ(ld.previewTC->getColor(0, 0), 0xFF112233u);
    EXPECT_EQ(ld.previewTC->getColor(7, 7), 0xFF112233u);
    // After initPreview(false) the preview holds opaque white, unlike the transparent white left
    // by resizePreview.
    ld.initPreview(false);
    EXPECT_EQ(ld.previewTC->getColor(3, 3), 0xFFFFFFFFu);
}

TEST(LayerData, ViewPositionInsideTheImage)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(100, 80, LM_STD));
    ld.viewSize = sSize{60, 40};
    ld.viewPos = TPoint{10, 10};
    EXPECT_TRUE(ld.hasExtendSize());
    // The rectangle is the image measured from the paper origin: x0 = -viewPos.x = -10 and x1 =
    // 100 - 10 = 90, and likewise y1 = 80 - 10 = 70.
    sRect r = ld.getLayerRect();
    EXPECT_EQ(r.x0, -10);
    EXPECT_EQ(r.y0, -10);
    EXPECT_EQ(r.x1, 90);
    EXPECT_EQ(r.y1, 70);
    EXPECT_TRUE(ld.checkViewPos(false));
    // Moving by d shifts viewPos by -d: x = 10 + 35 and y = 10 - 20.
    EXPECT_FALSE(ld.moveParallel(TPoint{-35, 20}));  // viewPos (45, -10)
    EXPECT_EQ(ld.viewPos.x, 45);
    // An out-of-range position reports false. With true the position is also pulled back, so x
    // becomes at most 100 - 60 = 40 and y at least 0.
    EXPECT_FALSE(ld.checkViewPos(true));
    EXPECT_EQ(ld.viewPos.x, 40);
    EXPECT_EQ(ld.viewPos.y, 0);
    EXPECT_TRUE(ld.checkViewPos(false));
}

TEST(LayerData, ResizedLayerHoldsTheImageAtItsOffset)
{
    CLayerData ld(4, false);
    ASSERT_TRUE(ld.createLayer(40, 40, LM_SCR));
    ld.viewPos = TPoint{2, 3};
    paint(ld.imageTC, box(0, 0, 1, 1), 0xFF445566u);
    // The old image is placed at the offset inside the new 100 x 90 image, and viewPos moves by
    // the same offset: 2 + 20 and 3 + 10.
    std::unique_ptr<CLayerData> big(ld.createResizeLayer(sSize{100, 90}, TPoint{20, 10}));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->index, 4);
    EXPECT_EQ(big->mode, LM_SCR);
    EXPECT_EQ(big->viewPos.x, 22);
    EXPECT_EQ(big->viewPos.y, 13);
    EXPECT_EQ(big->viewSize.x, 40);
    EXPECT_EQ(big->imageTC->getColor(20, 10), 0xFF445566u);
    EXPECT_EQ(big->imageTC->getColor(99, 89), 0x00000000u);  // the mode's neutral colour
    // A zero width yields no layer.
    EXPECT_EQ(ld.createResizeLayer(sSize{0, 5}, TPoint{0, 0}), nullptr);
}

TEST(LayerData, CopyIsIndependent)
{
    CLayerData src(0, false);
    ASSERT_TRUE(src.createLayer(40, 40, LM_DIF));
    src.title = "元";
    src.trans = 77;
    src.ditherEnable = true;
    src.setGroupLevel(5);
    src.viewPos = TPoint{1, 2};
    paint(src.imageTC, box(3, 3, 1, 1), 0xFF010203u);
    CLayerData dst(0, false);
    // copy duplicates the attributes and the image pixels into a separate image, as the repaint of
    // src below shows.
    ASSERT_TRUE(dst.copy(src));
    EXPECT_EQ(dst.title, "元");
    EXPECT_EQ(dst.trans, 77);
    EXPECT_TRUE(dst.ditherEnable);
    EXPECT_EQ(dst.groupLevel, 5);
    EXPECT_EQ(dst.viewPos.y, 2);
    EXPECT_NE(dst.imageTC, src.imageTC);
    EXPECT_EQ(dst.imageTC->getColor(3, 3), 0xFF010203u);
    paint(src.imageTC, box(3, 3, 1, 1), 0);
    EXPECT_EQ(dst.imageTC->getColor(3, 3), 0xFF010203u);
    // Even as a copy, dst keeps its own id.
    EXPECT_NE(dst.uniqueID, src.uniqueID);
}

TEST(LayerData, AlphaOperationsAndClear)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(40, 40, LM_HUE));
    paint(ld.imageTC, box(0, 0, 40, 40), 0x30123456u);
    ld.notAlpha();
    // notAlpha inverts alpha: 0xFF - 0x30 = 0xCF, and the colour stays.
    EXPECT_EQ(ld.imageTC->getColor(5, 5), 0xCF123456u);
    ld.fillAlpha(7);
    EXPECT_EQ(ld.imageTC->getColor(5, 5), 0x07123456u);
    ld.clearImage();
    // clearImage resets the colour to hue mode's neutral black and keeps the alpha 7 set just
    // before.
    EXPECT_EQ(ld.imageTC->getColor(5, 5), 0x07000000u);
    CBlockVMTC* mine = new CBlockVMTC(8, 8);
    // replaceImage hands the previous image back to the caller, who must free it, and the layer
    // now uses the given one.
    std::unique_ptr<CBlockVMTC> old(ld.replaceImage(mine));
    EXPECT_EQ(ld.imageTC, mine);
    EXPECT_EQ(old->imageSize.x, 40);
    EXPECT_GE(ld.calcMemSize(), ld.previewTC->getImageDataBytes());
    ld.destroyLayer();
    EXPECT_FALSE(ld.visible);
    EXPECT_EQ(ld.imageTC, nullptr);
    // After destroyLayer the layer is hidden, has no image and reports zero bytes.
    EXPECT_EQ(ld.calcMemSize(), 0);
}

TEST(LayerData, FlatImageCompositionPlacesThePaperOrigin)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(40, 40, LM_STD));
    ld.viewPos = TPoint{4, 4};
    paint(ld.imageTC, box(4, 4, 1, 1), 0xFF0000FFu);
    paint(ld.imageTC, box(6, 6, 1, 1), 0xFF00FF00u);
    TMTC view(8, 8);
    view.fillAll(0xFFFFFFFFu);
    // bltTo places the paper origin, image (4, 4), at view (0, 0), so image (6, 6) lands at (2,
    // 2).
    EXPECT_TRUE(ld.bltTo(&view, 0, 0));
    EXPECT_EQ(view.getColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(view.getColor(2, 2), 0xFF00FF00u);
    view.fillAll(0xFFFFFFFFu);
    EXPECT_TRUE(ld.bltPartTo(&view, 1, 1, 4, 4));
    // The part blit starts at (1, 1), so view (0, 0) is not drawn.
    EXPECT_EQ(view.getColor(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(view.getColor(2, 2), 0xFF00FF00u);
    ld.trans = 0;
    // As with the free blits, an opacity of 0 is refused.
    EXPECT_FALSE(ld.bltTo(&view, 0, 0));

    // The older blit of a multiply layer, onto a flat image and onto a layer.
    ld.trans = 255;
    ld.mode = LM_MUL;
    view.fillAll(0xFF808080u);
    EXPECT_TRUE(ld.oldBltTo(&view, 0, 0));
    // Multiplying 0x808080 by blue keeps the blue channel at 0x80 and zeroes green and red.
    EXPECT_EQ(view.getColor(0, 0), 0xFF000080u);
    CLayerData below(0, false);
    ASSERT_TRUE(below.createLayer(40, 40, LM_STD));
    below.viewPos = TPoint{0, 0};
    paint(below.imageTC, box(0, 0, 40, 40), 0x00808080u);
    // Both layers are aligned by their paper origins, so below's (0, 0) takes ld's image (4, 4).
    // The result is opaque even though below started with alpha 0.
    EXPECT_TRUE(ld.oldBltTo(&below));
    EXPECT_EQ(below.imageTC->getColor(0, 0), 0xFF000080u);
}

TEST(LayerData, MixToExKeepsAlphaAndSkipsTransparentSourceAtVersion3)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(40, 40, LM_STD));
    paint(ld.imageTC, box(0, 0, 1, 1), 0xFF0000FFu);
    TMTC view(2, 1);
    view.fillAll(0x40FF0000u);
    EXPECT_TRUE(ld.mixToEx(&view, TPoint{0, 0}, box(0, 0, 2, 1), 0x30003));
    EXPECT_EQ(view.getColor(0, 0), 0xFF0000FFu);
    // At this version a transparent source pixel leaves the view pixel alone, its 0x40 alpha
    // included, while an opaque source replaces it outright.
    EXPECT_EQ(view.getColor(1, 0), 0x40FF0000u);
    ld.mode = TLayerMode(40);
    // An invalid mode makes mixToEx refuse.
    EXPECT_FALSE(ld.mixToEx(&view, TPoint{0, 0}, box(0, 0, 2, 1), 0x30003));
}

TEST(LayerData, OwnHistoryUndoesAndRedoesItsImage)
{
    CLayerData plain(0, false);
    EXPECT_FALSE(plain.hasUndo());
    // Without an undo manager, pushing history fails.
    EXPECT_FALSE(plain.pushImageAll());

    CLayerData ld(6, true);
    ASSERT_TRUE(ld.hasUndo());
    EXPECT_EQ(ld.undoMngr->undoMaxCnt, 8);
    EXPECT_EQ(ld.undoMngr->redoMaxCnt, 8);
    ASSERT_TRUE(ld.createLayer(40, 40, LM_STD));
    paint(ld.imageTC, box(0, 0, 2, 2), 0xFFABCDEFu);
    // The saved box is restored later; the black paint below is what undo overwrites.
    EXPECT_TRUE(ld.pushImagePart(box(0, 0, 2, 2)));
    EXPECT_TRUE(ld.canUndo());
    EXPECT_GT(ld.calcUndoMemSize(), 0);
    paint(ld.imageTC, box(0, 0, 2, 2), 0xFF000000u);

    TMTC view(40, 40);
    view.fillAll(0);
    sBox r{};
    ASSERT_TRUE(ld.doUndo(&view, r));
    EXPECT_EQ(r.w, 32);  // whole blocks
    EXPECT_EQ(ld.imageTC->getColor(1, 1), 0xFFABCDEFu);
    EXPECT_EQ(view.getColor(1, 1), 0xFFABCDEFu);
    // Only the restored box is drawn into the view; the rest stays 0.
    EXPECT_EQ(view.getColor(35, 35), 0u);  // outside the restored box
    EXPECT_TRUE(ld.canRedo());
    // A null view is accepted, and only the image is restored.
    ASSERT_TRUE(ld.doRedo(nullptr, r));
    EXPECT_EQ(ld.imageTC->getColor(1, 1), 0xFF000000u);
    // The single redo step has been used up.
    EXPECT_FALSE(ld.doRedo(nullptr, r));

    // A copy between two layers with histories takes the history along.
    CLayerData dup(0, true);
    ASSERT_TRUE(dup.copy(ld));
    EXPECT_TRUE(dup.canUndo());
    ld.disposeUndo();
    // disposeUndo empties ld's records, and dup keeps its own copy of the history.
    EXPECT_FALSE(ld.canUndo());
    EXPECT_TRUE(dup.canUndo());
    ld.freeUndo();
    // freeUndo removes the manager itself, so pushing fails again.
    EXPECT_FALSE(ld.hasUndo());
    EXPECT_FALSE(ld.pushImageAll());
}

}  // namespace
