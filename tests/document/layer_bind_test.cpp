// Merging layers: versions, geometry, attributes and the clipped merge.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/layer_mngr.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace {

sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }

// Colour and alpha alike.
void paint(CBlockVMTC* img, const sBox& b, uint32_t col) { img->maskImage(b, 0xFFFFFFFFu, col); }
void paint(CBlockVMTC* img, uint32_t col) { paint(img, box(0, 0, img->imageSize.x, img->imageSize.y), col); }

// Two 64 x 64 layers: the lower one half-transparent grey-blue, the upper one
// a half-transparent orange square over its left half.
void makePair(CLayerMngr& m, int lowerMode, int upperMode)
{
    m.wholeSize = sSize{64, 64};
    ASSERT_EQ(m.addLayer(64, 64, lowerMode, false, 200, true), 0);
    ASSERT_EQ(m.addLayer(64, 64, upperMode, false, 180, true), 1);
    paint(m.getLayer(0)->imageTC, 0x80406080u);
    paint(m.getLayer(1)->imageTC, box(0, 0, 32, 64), 0xA0E08020u);
}

uint32_t mergedPixel(int lowerMode, int upperMode, int ver, int x = 5, int y = 5)
{
    CLayerMngr m(24);
    makePair(m, lowerMode, upperMode);
    EXPECT_TRUE(m.bindLayer(0, 1, ver, false));
    EXPECT_EQ(m.getLayer(0)->trans, 255);
    return m.getLayer(0)->imageTC->getColor(x, y);
}

TEST(LayerBind, MixRoutineByVersion)
{
    // Subtract into subtract: the add/subtract mix at every version.
    const uint32_t sub0 = mergedPixel(LM_SUB, LM_SUB, 0);
    for (int ver = 1; ver <= 3; ++ver) EXPECT_EQ(mergedPixel(LM_SUB, LM_SUB, ver), sub0) << ver;
    // Normal into normal: the normal mix at 0 and 3, the general mixer at 1 and 2.
    const uint32_t std0 = mergedPixel(LM_STD, LM_STD, 0), std1 = mergedPixel(LM_STD, LM_STD, 1);
    EXPECT_EQ(mergedPixel(LM_STD, LM_STD, 3), std0);
    EXPECT_EQ(mergedPixel(LM_STD, LM_STD, 2), std1);
    EXPECT_NE(std0, std1);
}

TEST(LayerBind, GeneralMixIntoANegativeModeInvertsTheColour)
{
    // Where the upper layer is transparent and mtfNopSrcTP is asked for, the
    // mixer leaves the colour alone (the alpha takes the lower opacity, 200):
    // only the inversion remains.
    EXPECT_EQ(mergedPixel(LM_SUB, LM_STD, 0x10001, 40, 5), 0x64000000u | (0x406080u ^ 0x00FFFFFFu));
    EXPECT_EQ(mergedPixel(LM_MUL, LM_SCR, 0x10001, 40, 5), 0x64406080u);
}

TEST(LayerBind, RefusedVersionLeavesTheStackAlone)
{
    CLayerMngr m(24);
    makePair(m, LM_STD, LM_STD);
    const CLayerData* lower = m.getLayer(0);
    const uint32_t before = lower->imageTC->getColor(5, 5);
    EXPECT_FALSE(m.bindLayer(0, 1, 4, false));
    EXPECT_FALSE(m.bindLayer(0, 0, 0, false));
    EXPECT_FALSE(m.bindLayer(0, 7, 0, false));
    EXPECT_EQ(m.getLayer(0), lower);
    EXPECT_EQ(lower->trans, 200);
    EXPECT_EQ(lower->imageTC->getColor(5, 5), before);
}

TEST(LayerBind, UnionTooLargeWarnsAndKeepsTheStack)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    CLayerMngr m(24);
    makePair(m, LM_STD, LM_STD);
    const CLayerData* lower = m.getLayer(0);
    m.getLayer(1)->viewPos = TPoint{INT32_MIN, 0};  // a hostile offset from a file
    EXPECT_FALSE(m.bindLayer(0, 1, 0, false));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "レイヤのサイズ変更失敗により、レイヤ結合ができませんでした！");
    EXPECT_EQ(m.getLayer(0), lower);
    EXPECT_EQ(m.getLayerCount(), 2);
}

TEST(LayerBind, MergedLayerCoversBothAndKeepsTheId)
{
    CLayerMngr m(24);
    makePair(m, LM_STD, LM_STD);
    CLayerData* lower = m.getLayer(0);
    CLayerData* upper = m.getLayer(1);
    lower->title = "下";
    lower->maskProtected = true;
    lower->setGroupLevel(1);
    upper->setGroupLevel(2);
    upper->trans = 255;
    upper->viewPos = TPoint{-32, 0};  // its image starts at paper x 32
    paint(upper->imageTC, 0xFFFF0000u);
    const int id = lower->uniqueID;

    // Kept for an undo record: the old lower layer stays the caller's.
    ASSERT_TRUE(m.bindLayer(0, 1, 0, true));
    std::unique_ptr<CLayerData> kept(lower);
    const CLayerData* nl = m.getLayer(0);
    ASSERT_NE(nl, lower);
    EXPECT_EQ(nl->uniqueID, id);
    EXPECT_EQ(nl->imageTC->imageSize.x, 96);
    EXPECT_EQ(nl->viewPos.x, 0);
    EXPECT_EQ(nl->title, "下");
    EXPECT_FALSE(nl->maskProtected);  // without 0x20000 only title and opacity
    EXPECT_EQ(nl->groupLevel, 0);
    // The upper layer lands at paper x 32, at its opacity scaled by the lower's.
    EXPECT_EQ(nl->imageTC->getColor(5, 5), 0x80406080u);
    EXPECT_NE(nl->imageTC->getColor(40, 5), 0x80406080u);
    EXPECT_EQ(nl->imageTC->getColor(70, 5) & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(upper->trans, 255);  // restored after the merge

    CLayerMngr m2(24);
    makePair(m2, LM_STD, LM_STD);
    m2.getLayer(0)->maskProtected = true;
    m2.getLayer(0)->setGroupLevel(3);
    ASSERT_TRUE(m2.bindLayer(0, 1, 0x20003, false));
    EXPECT_TRUE(m2.getLayer(0)->maskProtected);
    EXPECT_EQ(m2.getLayer(0)->groupLevel, 3);
    EXPECT_EQ(m2.getLayer(0)->trans, 255);
}

TEST(LayerBind, ClippedUpperLayerPaintsOnlyWhereTheLowerHasAlpha)
{
    CLayerMngr m(24);
    m.wholeSize = sSize{64, 64};
    m.addLayer(64, 64, LM_STD, false, 255, true);
    m.addLayer(64, 64, LM_STD, false, 255, true);
    paint(m.getLayer(0)->imageTC, box(0, 0, 32, 64), 0xFF000000u);
    paint(m.getLayer(1)->imageTC, 0xFF00FF00u);
    m.getLayer(1)->underLyrClip = true;
    // The clipped merge takes no mix version.
    ASSERT_TRUE(m.bindLayer(0, 1, 7, false));
    EXPECT_EQ(m.getLayer(0)->imageTC->getColor(5, 5), 0xFF00FF00u);
    EXPECT_EQ(m.getLayer(0)->imageTC->getColor(40, 5) >> 24, 0u);
}

TEST(LayerBind, BindClipGroupPaintsVisibleMembersOnACopyOfTheBase)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    CLayerMngr m(24);
    m.wholeSize = sSize{64, 64};
    for (int i = 0; i < 3; ++i) m.addLayer(64, 64, LM_STD, false, 255, true);
    paint(m.getLayer(0)->imageTC, box(0, 0, 32, 64), 0xFF000000u);
    paint(m.getLayer(1)->imageTC, 0xFF0000FFu);
    paint(m.getLayer(2)->imageTC, box(0, 0, 64, 16), 0xFFFF0000u);
    m.getLayer(1)->underLyrClip = m.getLayer(2)->underLyrClip = true;
    m.getLayer(2)->visible = false;
    std::unique_ptr<CLayerData> bound(m.bindClipGroup(2));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->imageTC->getColor(5, 5), 0xFF0000FFu);  // hidden member left out
    EXPECT_EQ(bound->imageTC->getColor(40, 5) >> 24, 0u);
    EXPECT_EQ(m.getLayer(0)->imageTC->getColor(5, 5), 0xFF000000u);
    EXPECT_EQ(m.getLayerCount(), 3);
    EXPECT_EQ(m.bindClipGroup(9), nullptr);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "レイヤの初期化に失敗しました!");
}

}  // namespace
