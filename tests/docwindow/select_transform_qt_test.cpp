// The free transform without a window: the frame's hit table at zooms, drags
// and keys as tables of corner positions, the resampling kernels against
// worked values, and apply, cancel, undo and replay through the paper.
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "docwindow/select_transform.h"
#include "docwindow/transform_geometry.h"
#include "docwindow/transform_resample.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "tests/document/move_transform.h"
#include "tests/document/paper_events_fixture.h"
#include "tests/docwindow/replay_check.h"
#include "tests/recording/event_player_fixture.h"

namespace {

using paperhistory::snapshot;
using transformGeo::TFramePoints;

// Float pi, used to turn degrees into radians.
constexpr float kPi = 3.14159265358979f;

class FreeTransformTest : public eventtest::PaperEventsTest {
protected:
    void SetUp() override
    {
        // tw plays the window's role: it holds the fixture's flow and paper, and its factory
        // builds a TFreeTransform. Making tw the paper's owner routes the paper's transform calls
        // through it.
        PaperEventsTest::SetUp();
        useDoc();
        tw.flow = flow.get();
        tw.paper = paper.get();
        tw.make = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
        paper->setOwner(&tw);
    }
    void TearDown() override
    {
        // Ends any running transform without applying it, then hands ownership back to the
        // fixture's window before the base teardown.
        if (paper) {
            paper->doTransformEnd(false);
            paper->setOwner(&window);
        }
        PaperEventsTest::TearDown();
    }
    // The paper's current transformer when it is a TFreeTransform, otherwise nullptr.
    TFreeTransform* running() const { return dynamic_cast<TFreeTransform*>(paper->FFreeTransformer); }
    // A frame from corners, nothing taken.
    std::unique_ptr<TFreeTransform> frame(float x0, float y0, float x1, float y1)
    {
        // A standalone transform whose corners run clockwise from the top-left. Saving them as
        // start points makes later drags and typed values measure from this frame.
        auto t = std::make_unique<TFreeTransform>(*paper, nullptr);
        t->setTransformPoints({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1});
        t->saveTransStartPoints();
        return t;
    }
    // One drag of marker m by (dx, dy) window pixels in steps, as the paper drives it.
    static void dragBy(TFreeTransform& t, int32_t m, int32_t type, std::vector<sFPos> steps)
    {
        // Sets the marker and drag type as the paper would and starts on the marker's own point.
        // Each step is then fed as a running position plus its delta. Saving the start points
        // afterwards lets a following drag start from the result.
        t.FMarkerTypeNow = m;
        t.FTransformType = type;
        t.dragStart(t.getMarkerPoints(m));
        sFPos at = t.getMarkerPoints(m);
        for (const sFPos& d : steps) {
            at = sFPos{at.x + d.x, at.y + d.y};
            t.transform(at, d.x, d.y);
        }
        t.dragEnd();
        t.saveTransStartPoints();
    }
    static void expectCorners(const TFreeTransform& t, const std::vector<sFPos>& want)
    {
        for (size_t i = 0; i < 4; ++i) {
            // Only the first four view points are compared, within 1e-3.
            EXPECT_NEAR(t.FViewPoints[i].x, want[i].x, 1e-3) << "corner " << i;
            EXPECT_NEAR(t.FViewPoints[i].y, want[i].y, 1e-3) << "corner " << i;
        }
    }
    void fillLayer(int32_t idx, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t col)
    {
        // Writes straight into the layer image, so no event is recorded.
        CBlockVMTC* img = paper->getLayerData(idx)->imageTC;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) img->setPixel(x, y, col);
    }

    transformtest::TransformWindow tw;
    // Tests set keys->down to the virtual keys that count as held during a drag.
    std::shared_ptr<platform::FakeKeyState> keys = std::make_shared<platform::FakeKeyState>();
    platform::Scoped<platform::IKeyState> useKeys{keys};
    // Message boxes are captured by the fake instead of being shown.
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

TEST_F(FreeTransformTest, AOnePixelSelectionGivesItsFrame)
{
    // A rectangle from (5,7) to (5,7) selects one pixel, so its enabled rect is 1 wide.
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{5, 7}, sFPos{5, 7}, matNew, false));
    sRect r{};
    ASSERT_TRUE(paper->maskMngr->getActiveMask()->getMaskEnbRect(r));
    ASSERT_EQ(r.x1 - r.x0, 1);
    // The frame takes the enabled rect's outer edges. View points 8 and 9 sit at its centre, half
    // a pixel in.
    ASSERT_TRUE(paper->doSelectTransform());
    const TFreeTransform* t = running();
    ASSERT_NE(t, nullptr);
    const float x = float(r.x0), y = float(r.y0);
    expectCorners(*t, {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}});
    EXPECT_FLOAT_EQ(t->FViewPoints[8].x, x + 0.5f);
    EXPECT_FLOAT_EQ(t->FViewPoints[9].y, y + 0.5f);
}

TEST_F(FreeTransformTest, HitTableAtZooms)
{
    auto t = frame(0, 0, 200, 100);
    // Each row gives a zoom, a point and the expected marker. The corner catch ends between 9 and
    // 10 at 1:1, between 4 and 5 at 2:1, and between 19 and 20 at 1:2, so the hit radius is fixed
    // in window pixels. Centre points give 8, points just off the edge midpoints give 4 and 5,
    // points inside the frame give 10, and points far outside give 11.
    const struct {
        int32_t num, den;
        sFPos at;
        int32_t want;
    } rows[] = {
        {1, 1, {9, 9}, 0},       {1, 1, {10, 10}, 10},   {1, 1, {100, -3}, 4},  {1, 1, {205, 50}, 5},
        {1, 1, {100, 50}, 8},    {1, 1, {95, 55}, 8},    {1, 1, {120, 0}, 10},  {1, 1, {-20, 50}, 11},
        {1, 1, {150, 70}, 10},   {1, 1, {191, 91}, 2},   {2, 1, {4, 4}, 0},     {2, 1, {5, 5}, 10},
        {2, 1, {-6, 0}, 11},     {1, 2, {19, 19}, 0},    {1, 2, {20, 20}, 10},  {1, 2, {-19, 50}, 7},
    };
    for (const auto& r : rows) {
        paper->SetZoomFraction(r.num, r.den);
        t->setMarkerTypeInPos(r.at);
        EXPECT_EQ(t->FMarkerTypeNow, r.want) << r.num << "/" << r.den << " at " << r.at.x << "," << r.at.y;
    }
    // The anchor is tried before the corners.
    paper->SetZoomFraction(1, 1);
    // The anchor is moved to (12,12). The point (5,5) is close enough to both it and corner 0, and
    // the anchor wins.
    t->FViewPoints[8] = sFPos{12, 12};
    t->setMarkerTypeInPos(sFPos{5, 5});
    EXPECT_EQ(t->FMarkerTypeNow, 8);
}

TEST_F(FreeTransformTest, DragsAsCornerTables)
{
    // Frame (0,0)-(100,50). With Shift, corner 2's drag (10,20) is projected onto the diagonal
    // (100,50): 2000/12500 = 0.16 gives (16,8), so the corner lands at (116,58). With Alt the
    // opposite corner moves by the negated amount. Ctrl moves one corner alone, or shears an edge.
    // Edge 5 uses only x and edge 6 only y. The last row's steps sum to (0,0).
    const struct {
        const char* what;
        int32_t marker;
        std::vector<int> keysHeld;
        std::vector<sFPos> steps;
        std::vector<sFPos> corners;
    } rows[] = {
        {"corner", 2, {}, {{4, 8}, {6, 12}}, {{0, 0}, {110, 0}, {110, 70}, {0, 70}}},
        {"corner along the diagonal", 2, {VK_SHIFT}, {{10, 20}}, {{0, 0}, {116, 0}, {116, 58}, {0, 58}}},
        {"corner about the anchor", 2, {VK_MENU}, {{10, 20}}, {{-10, -20}, {110, -20}, {110, 70}, {-10, 70}}},
        {"corner alone", 2, {VK_CONTROL}, {{10, 20}}, {{0, 0}, {100, 0}, {110, 70}, {0, 50}}},
        {"edge shear", 5, {VK_CONTROL}, {{0, 30}}, {{0, 0}, {100, 30}, {100, 80}, {0, 50}}},
        {"edge", 5, {}, {{20, 7}}, {{0, 0}, {120, 0}, {120, 50}, {0, 50}}},
        {"edge mirrored", 6, {VK_MENU}, {{3, 10}}, {{0, -10}, {100, -10}, {100, 60}, {0, 60}}},
        {"there and back", 1, {}, {{13, -7}, {20, 9}, {-33, -2}}, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto t = frame(0, 0, 100, 50);
        keys->down = std::set<int>(r.keysHeld.begin(), r.keysHeld.end());
        // Every row uses drag type 13; the move below uses 12.
        dragBy(*t, r.marker, 13, r.steps);
        expectCorners(*t, r.corners);
        EXPECT_FALSE(t->FIsSimpleMove);
    }
    keys->down.clear();
    // A move stays a whole-pixel move.
    auto t = frame(0, 0, 100, 50);
    // Marker 10 with type 12 shifts all corners by whole pixels and keeps FIsSimpleMove true.
    dragBy(*t, 10, 12, {{3, -2}});
    expectCorners(*t, {{3, -2}, {103, -2}, {103, 48}, {3, 48}});
    EXPECT_TRUE(t->FIsSimpleMove);
}

TEST_F(FreeTransformTest, RotationFoldsIntoTheFrameAngleWithinAHalfTurn)
{
    // The drag starts 100 pixels right of the centre and passes 90° and then 190° about it. A
    // total of 190° is stored as -170°, inside a half turn.
    auto t = frame(0, 0, 100, 50);
    t->FMarkerTypeNow = 11;
    t->FTransformType = 14;
    const sFPos c = t->FViewPoints[8];
    t->dragStart(sFPos{c.x + 100, c.y});
    for (float deg : {90.0f, 190.0f}) {
        const sFPos p{c.x + 100 * std::cos(deg * kPi / 180), c.y + 100 * std::sin(deg * kPi / 180)};
        t->transform(p, 1, 1);
    }
    t->dragEnd();
    EXPECT_NEAR(t->FFrameAngle, -170.0f * kPi / 180, 1e-4);
    // The frame turned about its centre: corner 0 went to the other side.
    EXPECT_GT(t->FViewPoints[0].x, 50);
    EXPECT_NEAR(t->FViewPoints[9].x, 50, 1e-3);
    // A perspective frame keeps its vanishing directions under a corner drag.
    auto q = frame(0, 0, 100, 50);
    // A Ctrl drag of corner 1 alone turns the frame into a general quadrilateral before the corner
    // drags below.
    keys->down = {VK_CONTROL};
    dragBy(*q, 1, 13, {{-20, 10}});
    keys->down.clear();
    for (int32_t m = 0; m < 4; ++m) {
        // v1 is where edges 0-1 and 3-2 meet, and v2 is where edges 1-2 and 0-3 meet, both taken
        // before the drag.
        const TFramePoints before = q->FViewPoints;
        dragBy(*q, m, 13, {{3, 4}});
        const int32_t o = transformGeo::getSymmetricMarker(m);
        // The two edges through the opposite corner still point at their vanishing points.
        sFPos v1{}, v2{};
        ASSERT_TRUE(transformGeo::crossPoint(before[0], before[1], before[3], before[2], v1));
        ASSERT_TRUE(transformGeo::crossPoint(before[1], before[2], before[0], before[3], v2));
        for (const sFPos& v : {v1, v2}) {
            const sFPos& a = q->FViewPoints[size_t(o)];
            bool onSome = false;
            for (int32_t n = 0; n < 4; ++n) {
                if (n == o) continue;
                const sFPos& b = q->FViewPoints[size_t(n)];
                // The cross product divided by the length of a-b is v's distance from the line
                // through a and b. That distance must be under 5% of the distance from a to v.
                const float cross = (b.x - a.x) * (v.y - a.y) - (b.y - a.y) * (v.x - a.x);
                onSome |= std::abs(cross) / std::hypot(b.x - a.x, b.y - a.y) < 0.05f * std::hypot(v.x - a.x, v.y - a.y);
            }
            EXPECT_TRUE(onSome) << "corner " << m;
        }
    }
}

TEST_F(FreeTransformTest, ArrowKeysMoveTheFrameNotAFreeAnchor)
{
    auto t = frame(0, 0, 100, 50);
    // Type 16 drags the anchor alone to (300,200), away from any marker, so FMarkerTypeOnAnchor is
    // 99. A key offset then moves the corners by one pixel and leaves that anchor where it is.
    t->FTransformType = 16;
    t->dragStart(sFPos{50, 25});
    t->transform(sFPos{300, 200}, 250, 175);
    EXPECT_EQ(t->FMarkerTypeOnAnchor, 99);
    t->setTransformOfs(TPoint{1, 0});
    expectCorners(*t, {{1, 0}, {101, 0}, {101, 50}, {1, 50}});
    EXPECT_FLOAT_EQ(t->FViewPoints[8].x, 300);
    // An anchor on the centre follows it.
    auto u = frame(0, 0, 100, 50);
    // An anchor still on the centre (50,25) moves with the frame, to y 26.
    u->setTransformOfs(TPoint{0, 1});
    EXPECT_FLOAT_EQ(u->FViewPoints[8].y, 26);
}

TEST_F(FreeTransformTest, TypedScaleAngleAndAnchor)
{
    auto t = frame(0, 0, 100, 50);
    t->FIsFreeTransform = true;
    // Scale 200% by 50% about the centre (50,25): x spans -50 to 150, and the height of 25 centred
    // gives y from 12.5 to 37.5.
    t->changeTransformParam(13, 200, 50, 0);
    expectCorners(*t, {{-50, 12.5f}, {150, 12.5f}, {150, 37.5f}, {-50, 37.5f}});
    // Percentages apply to the saved frame without compounding, so 100 by 100 restores the
    // original corners.
    t->changeTransformParam(13, 100, 100, 0);
    expectCorners(*t, {{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    // A quarter turn about the centre.
    t->changeTransformParam(14, 0, 0, kPi / 2);
    expectCorners(*t, {{75, -25}, {75, 75}, {25, 75}, {25, -25}});
    EXPECT_NEAR(t->FFrameAngle, kPi / 2, 1e-5);
    // The anchor typed near a corner snaps onto it.
    t->changeTransformParam(16, 76, 74, 0);
    EXPECT_EQ(t->FMarkerTypeOnAnchor, 1);
    EXPECT_FALSE(t->FIsSimpleMove);
    // Values that are not numbers change nothing.
    const TFramePoints before = t->FViewPoints;
    // A NaN scale leaves every view point unchanged byte for byte.
    t->changeTransformParam(13, std::nanf(""), 100, 0);
    EXPECT_EQ(std::memcmp(before.data(), t->FViewPoints.data(), sizeof before), 0);
}

TEST(FreeTransformPixels, BlendOverWorkedValues)
{
    sBGRA d{}, s{};
    d.B = 100, d.G = 50, d.R = 200, d.A = 128;
    s.B = 10, s.G = 20, s.R = 30, s.A = 64;
    transformPix::blendOver(d, s);
    EXPECT_EQ(int(d.B), 76);
    EXPECT_EQ(int(d.G), 42);
    EXPECT_EQ(int(d.R), 156);
    EXPECT_EQ(int(d.A), 159);
    sBGRA clear{};
    transformPix::blendOver(clear, s);
    // Blended over a fully transparent pixel, the source comes through exactly.
    EXPECT_EQ(clear.all, s.all);
}

std::vector<int> channelBytes(const TChannel& c)
{
    std::vector<int> v;
    for (int32_t y = 0; y < c.m_dwHeight; ++y)
        for (int32_t x = 0; x < c.m_dwWidth; ++x) v.push_back(c.getColor(x, y));
    return v;
}

TEST(FreeTransformPixels, MaskKernels)
{
    TChannel src(2, 2);
    *src.seek(0, 0) = 10, *src.seek(1, 0) = 20, *src.seek(0, 1) = 30, *src.seek(1, 1) = 40;
    TChannel dst(5, 5);
    // Doubled: nearest bytes only, the source's own values.
    dst.PixelFill(0);
    const sFPos big[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // The 2 x 2 source mapped onto corners (0,0)-(4,4) fills rows and columns 0 to 3 with only its
    // own four values. Row 4 and column 4 stay 0.
    transformPix::mapMask(dst, src, big, sRect{0, 0, 4, 4});
    EXPECT_EQ(channelBytes(dst), (std::vector<int>{10, 20, 20, 20, 0, 30, 40, 40, 40, 0, 30, 40, 40, 40, 0,
                                                   30, 40, 40, 40, 0, 0, 0, 0, 0, 0}));
    // Collapsed onto a line: nothing.
    dst.PixelFill(0);
    const sFPos flat[4] = {{0, 0}, {4, 0}, {4, 0}, {0, 0}};
    // A quad with zero area writes nothing.
    transformPix::mapMask(dst, src, flat, sRect{0, 0, 4, 0});
    EXPECT_EQ(channelBytes(dst), std::vector<int>(25, 0));
    // A whole-pixel move, partly off the destination; one pixel wide still counts.
    dst.PixelFill(0);
    // Rect (-1,4)-(1,6) puts the source's column 1, row 0 at (0,4), so that pixel gets 20. The
    // other cells fall off the 5 x 5 destination.
    transformPix::moveMaskSimple(dst, src, sRect{-1, 4, 1, 6});
    EXPECT_EQ(dst.getColor(0, 4), 20);
    TChannel one(1, 1);
    *one.seek(0, 0) = 255;
    dst.PixelFill(0);
    // A 1 x 1 source placed at (3,2) is still written.
    transformPix::moveMaskSimple(dst, one, sRect{3, 2, 4, 3});
    EXPECT_EQ(dst.getColor(3, 2), 255);
}

TEST(FreeTransformPixels, HalfSizeAveragesTwoByTwo)
{
    // 4 x 4 opaque pixels inside a transparent border.
    TTC src(6, 6, false);
    // A 6 x 6 transparent white image with an opaque 4 x 4 block at 1..4.
    src.fillAll(0x00FFFFFFu);
    for (int32_t y = 1; y <= 4; ++y)
        for (int32_t x = 1; x <= 4; ++x) src.seekBGRA(x, y)->all = 0xFF204060u;
    CBlockVMTC dst(8, 8);
    const sFPos half[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    transformPix::transformImage(dst, src, half, true);
    // Expected alpha per output pixel: 255 where only opaque source pixels are averaged, 127 and
    // 63 along the block's border, and 0 beyond it.
    const int want[3][3] = {{63, 127, 0}, {127, 255, 0}, {0, 0, 0}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(int(dst.getColor(x, y) >> 24), want[y][x]) << x << "," << y;
    EXPECT_EQ(dst.getColor(1, 1), 0xFF204060u);
}

// The rows sampled on threads give the plain loop's bytes.
TEST(FreeTransformPixels, ThreadsGiveThePlainBytes)
{
    TTC src(37, 29, false);
    uint32_t v = 99;
    for (int32_t y = 0; y < 29; ++y)
        for (int32_t x = 0; x < 37; ++x) src.seekBGRA(x, y)->all = (v = v * 134775813u + 1u) >> 3;
    // An irregular quad, so each destination row crosses the source at a different slope.
    const sFPos quad[4] = {{3.3f, 140.2f}, {90.5f, 2.7f}, {250.1f, 160.4f}, {20.8f, 301.6f}};
    for (bool aa : {false, true}) {
        CBlockVMTC plain(260, 310), spread(260, 310);
        // Both destinations start with the same half-transparent box, so the comparison also
        // covers blending over existing pixels.
        for (CBlockVMTC* d : {&plain, &spread}) d->fillImage(sBox{.x = 40, .y = 40, .w = 100, .h = 90}, 0x80336699u);
        // The same call is made with 1 and with 4 as the last argument; the two results must match
        // byte for byte.
        transformPix::transformImage(plain, src, quad, aa, 1);
        transformPix::transformImage(spread, src, quad, aa, 4);
        bool same = true;
        for (int32_t y = 0; y < 310 && same; ++y)
            for (int32_t x = 0; x < 260 && same; ++x) same = plain.getColor(x, y) == spread.getColor(x, y);
        EXPECT_TRUE(same) << "aa " << aa;
        // Checks that the quad actually drew something at (100,150).
        EXPECT_NE(plain.getColor(100, 150), 0x00FFFFFFu);
    }
}

TEST_F(FreeTransformTest, ApplyIsOneEventAndOneUndoStepCancelLeavesNothing)
{
    fillLayer(1, 6, 5, 16, 11, 0xFF3060C0u);
    // Small frames: the markers stay apart.
    paper->SetZoomFraction(4, 1);
    // Kind 0 transforms the layer under a rectangle selection. Kind 1 does so after the selection
    // is removed. Kind 2 transforms only the selection.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        if (kind != 1) {
            ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, sFPos{8, 6}, sFPos{13, 9}, matNew, false));
        } else {
            ASSERT_TRUE(paper->eventSelectDelete(flow.get(), 1, false));
        }
        const auto before = snapshot(*paper, false, true);
        const int32_t u0 = units(), r0 = records();
        // Cancel after two drags.
        ASSERT_TRUE(kind == 2 ? paper->doSelectTransform() : paper->doLayerTransform());
        paper->doTransformDragStart(sFPos{20, 20});
        paper->doTransformDrag(sFPos{25, 22}, 5, 2);
        paper->doTransformDragEnd();
        paper->doTransformDragStart(running()->getMarkerPoints(2));
        paper->doTransformDrag(sFPos{0, 0}, 4, 3);
        paper->doTransformDragEnd();
        paper->doTransformEnd(false);
        EXPECT_EQ(snapshot(*paper, false, true).bytes, before.bytes);
        EXPECT_EQ(units(), u0);
        // Apply: one unit, one record; undo gives back every byte, redo the result.
        ASSERT_TRUE(kind == 2 ? paper->doSelectTransform() : paper->doLayerTransform());
        // One corner drag and an apply add exactly one unit and one record, and they clear the
        // transformer.
        paper->doTransformDragStart(running()->getMarkerPoints(2));
        paper->doTransformDrag(sFPos{0, 0}, 6, 4);
        paper->doTransformDragEnd();
        paper->doTransformEnd(true);
        EXPECT_EQ(paper->FFreeTransformer, nullptr);
        EXPECT_EQ(units(), u0 + 1);
        EXPECT_EQ(records(), r0 + 1);
        const auto after = snapshot(*paper, false, true);
        EXPECT_NE(after.bytes, before.bytes);
        const std::vector<uint8_t> t = tail(42);
        ASSERT_FALSE(t.empty());
        sRect r{};
        // Undo restores the earlier bytes and redo the applied ones. The final undo returns the
        // paper to its start, so the next kind begins from the same pixels.
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_EQ(snapshot(*paper, false, true).bytes, before.bytes) << snapshot(*paper, false, true).summary;
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_EQ(snapshot(*paper, false, true).bytes, after.bytes);
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    }
}

// The live apply and the headless player's replay of its stream agree byte
// for byte, for each code and with the whole-pixel path.
TEST_F(FreeTransformTest, ReplayOfTheStreamGivesTheSameBytes)
{
    // Covers selection only, layer only, and both, each with and without the whole-pixel path
    // where the name says moved.
    const struct {
        const char* what;
        bool select, layer, simple;
    } rows[] = {
        {"selection (32)", true, false, false},
        {"layer (56)", false, true, false},
        {"layer moved (56 simple)", false, true, true},
        {"layer and selection (57)", true, true, false},
        {"layer and selection moved (57 simple)", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        playertest::PaperUnderTest live;
        ASSERT_TRUE(live.create(48, 40));
        live.window.make = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
        TPaper& p = *live.paper;
        ASSERT_TRUE(playertest::drawTwoLayerSample(live, main.stroke));
        if (row.select) {
            ASSERT_TRUE(p.eventSelectRect(live.flow.get(), 1, sFPos{8, 7}, sFPos{20, 16}, matNew, true));
        }
        const auto before = snapshot(p, false, true);
        const uint32_t unitsBefore = p.eventMngr->getUndoCnt();
        ASSERT_TRUE(row.layer ? p.doLayerTransform() : p.doSelectTransform());
        auto* t = dynamic_cast<TFreeTransform*>(p.FFreeTransformer);
        ASSERT_NE(t, nullptr);
        // The simple path uses only a marker 9 drag by (7,-3) and one key step. The other path
        // adds a corner drag, a turn started 60 pixels right of the centre, and a Ctrl corner
        // drag.
        if (row.simple) {
            p.doTransformDragStart(t->getMarkerPoints(9));
            p.doTransformDrag(sFPos{0, 0}, 7, -3);
            p.doTransformDragEnd();
            p.doTransformKeyMove(TPoint{1, 0});
        } else {
            p.doTransformDragStart(t->getMarkerPoints(2));
            p.doTransformDrag(sFPos{0, 0}, 9, 5);
            p.doTransformDragEnd();
            const sFPos c = t->getMarkerPoints(8);
            p.doTransformDragStart(sFPos{c.x + 60, c.y});
            p.doTransformDrag(sFPos{c.x + 50, c.y + 30}, 1, 1);
            p.doTransformDragEnd();
            keys->down = {VK_CONTROL};
            p.doTransformDragStart(t->getMarkerPoints(0));
            p.doTransformDrag(sFPos{0, 0}, 3, 4);
            p.doTransformDragEnd();
            keys->down.clear();
        }
        // Confirms each row took the path it names.
        EXPECT_EQ(t->FIsSimpleMove, row.simple);
        p.doTransformEnd(true);
        EXPECT_NE(snapshot(p, false, true).bytes, before.bytes);
        EXPECT_EQ(p.eventMngr->getUndoCnt(), unitsBefore + 1);
        // Plays the stream on a fresh paper as replaysTheSame does. This check compares only the
        // snapshot bytes and does not require the player to reach epsEnd.
        const playertest::SavedStream s = playertest::saveStream(*p.eventMngr);
        playertest::PaperUnderTest rep;
        ASSERT_TRUE(rep.make());
        rep.window.playing = true;
        rep.window.make = [](TPaper& q) { return new TFreeTransform(q, nullptr); };
        TMemoryStream ms;
        ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
        ms.SetPosition(0);
        CEventMngr& m = *rep.paper->eventMngr;
        ASSERT_EQ(m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)), s.bytes.size());
        ASSERT_EQ(m.startPlayingLoaded(), ersOK);
        rep.paper->startPaintModeZB5();
        eEvPlayStat st = epsContinue;
        for (int n = 0; st == epsContinue && n < 100000; ++n) st = m.playEventSingle();
        EXPECT_EQ(snapshot(p, false, true).bytes, snapshot(*rep.paper, false, true).bytes)
            << snapshot(p, false, true).summary << "\nreplayed:\n" << snapshot(*rep.paper, false, true).summary;
    }
}


// A preview renders its frame's last column and row too, one past the box
// the next rendering restores (whole blocks of it). When later drags, keys
// or typed values move the frame off a block edge, that column or row keeps
// the preview live unless the apply restores it; the replay, which never
// previewed, has the layer there. Layers larger than the paper or offset
// from it (their block edges lie elsewhere on the paper), with a selection.
TEST_F(FreeTransformTest, PreviewsLeaveNothingTheApplyDoesNotRender)
{
    // Step kinds: a key move by (a,b), a typed shear (a,b), a turn dragged from outside the frame,
    // and a drag of a marker.
    enum { key, shear, turn, drag };
    struct SStep {
        int kind;
        float a, b;
        int32_t marker = 0;
    };
    struct SCase {
        int32_t w, h;    // the layer's image
        TPoint move;     // the layer moved first (a grown, offset layer)
        sFPos s0, s1;    // the selection
        std::vector<SStep> steps;
    } cases[] = {
        {69, 59, {1, -7}, {0, 16}, {32, 28},
         {{turn, -7, -8}, {turn, 10, 5}, {key, -1, 0}, {shear, 0.02f, -0.08f}, {drag, 1, 1, 3}, {key, 0, -1}}},
        {62, 48, {8, 9}, {16, 7}, {29, 39},
         {{shear, -0.01f, -0.14f}, {turn, 9, 3}, {key, -1, -1}, {turn, 5, 5}, {turn, 10, 2}, {drag, -4, 5, 0}}},
        {54, 59, {8, -2}, {26, 6}, {33, 26},
         {{shear, -0.12f, 0.07f}, {shear, -0.05f, -0.01f}, {shear, -0.12f, 0.07f}, {drag, 3, 5, 0}, {drag, -1, 5, 6},
          {shear, -0.18f, -0.07f}}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const SCase& c = cases[n];
        SCOPED_TRACE(n);
        playertest::PaperUnderTest live;
        ASSERT_TRUE(live.create(48, 40));
        live.window.make = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
        TPaper& p = *live.paper;
        TFlowImage* f = live.flow.get();
        // Adds layer 1 with its own c.w x c.h image and makes it active.
        ASSERT_TRUE(p.eventLayerAdd(f, 1, c.w, c.h, LM_STD, 255, true, true));
        p.EventLayerActive(f, 1);
        // Opaque, with a diagonal grid of transparent pixels keeping their colour.
        TMTC tc(c.w, c.h);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x)
                tc.seekBGRA(x, y)->all = ((x + y) % 5 == 0 ? 0u : 0xFF000000u) | uint32_t(x * 0x030201 + y * 0x010307);
        ASSERT_TRUE(p.eventLayerPaste(f, 1, &tc, nullptr, nullptr, true));
        // Moving the layer by c.move places its block edges away from the paper's.
        ASSERT_TRUE(p.eventLayerMoveEx(f, 1, 0, c.move.x, c.move.y, 1, true));
        ASSERT_TRUE(p.eventSelectRect(f, 1, c.s0, c.s1, matNew, true));
        ASSERT_TRUE(p.doLayerTransform());
        auto* t = dynamic_cast<TFreeTransform*>(p.FFreeTransformer);
        ASSERT_NE(t, nullptr);
        for (const SStep& st : c.steps) {
            if (st.kind == key) {
                // A key step moves the frame by (a,b) whole pixels.
                p.doTransformKeyMove(TPoint{int32_t(st.a), int32_t(st.b)});
            } else if (st.kind == shear) {
                t->changeTransformParam(15, st.a, st.b, 0);
            } else {
                // A turn: a drag outside the frame; else a drag of a marker.
                const sFPos from = st.kind == turn ? sFPos{t->getMarkerPoints(8).x + 40, t->getMarkerPoints(8).y + 3}
                                                   : t->getMarkerPoints(st.marker);
                p.doTransformDragStart(from);
                p.doTransformDrag(sFPos{from.x + st.a, from.y + st.b}, st.a, st.b);
                p.doTransformDragEnd();
            }
        }
        p.doTransformEnd(true);
        std::string why;
        // Full replay check with the same factory, so the replaying paper also builds a
        // TFreeTransform.
        EXPECT_TRUE(dwtest::replaysTheSame(p, why, [](TPaper& q) { return new TFreeTransform(q, nullptr); })) << why;
    }
}

}  // namespace
