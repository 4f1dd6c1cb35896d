/*
 * Exercises CColorSlotGroup, a list of colour stops whose widths refresh() turns into 16.16 left
 * positions and rates, which getColor and drawPreview then interpolate across. Most tests fill
 * stops with setColor and call refresh before reading lefts, rates or colours, because compare,
 * isRefreshed and the lookups depend on that refreshed state. The editing calls InsertSlot,
 * changeLeft and DeleteSlot work on a refreshed group and refuse to move or remove the first and
 * last stop. The raw slot bytes from getSlotImage, 24 per slot, round-trip through setSlotImage,
 * and makePacked with CopyAll copies a group whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brush/color_slot_group.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

namespace {

// Builds an sRGBA stop colour with alpha opaque by default; several tests pass a small alpha as a
// tag byte rather than as opacity.
sRGBA rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = a;
    return c;
}

// Packs a colour as 0xAARRGGBB so expected lookups can be written as one hex word, e.g. red at
// alpha 128 gives 0x80FF0000.
uint32_t argb(sRGBA c) { return uint32_t(c.A) << 24 | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }

// Collects each slot's left from index 0 to slotMaxIdx inclusive, so getSlot must return a slot
// for every index in that range.
std::vector<int32_t> lefts(const CColorSlotGroup& g)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i <= g.slotMaxIdx; ++i) v.push_back(g.getSlot(i)->left);
    return v;
}

// Stops at the given 16.16 positions, widths in the same unit (as the editor
// builds them), grey levels 0, 10, 20 ...
void buildEditorGroup(CColorSlotGroup& g, const std::vector<int32_t>& pos)
{
    for (size_t i = 0; i < pos.size(); ++i) {
        // Each stop's width is the gap to the next position and the last gets 0, e.g. {0, 0x8000,
        // 0x10000} gives 0x8000, 0x8000, 0; refresh ignores the last width anyway.
        const int32_t w = i + 1 < pos.size() ? pos[i + 1] - pos[i] : 0;
        const uint8_t v = uint8_t(i * 10);
        // A failing ASSERT here returns only from this helper, not from the calling test.
        ASSERT_TRUE(g.setColor(int32_t(i), rgb(v, v, v), w, 255));
    }
    // Refreshing here lets callers use lookups and editing calls straight away.
    ASSERT_TRUE(g.refresh());
}

TEST(ColorSlotGroup, StartsEmptyWithClearedSlots)
{
    // The constructor argument becomes growNum, and slotList starts with that many entries while
    // none is in use.
    CColorSlotGroup g(16);
    EXPECT_EQ(g.name, "untitled");
    EXPECT_EQ(g.slotMaxIdx, -1);
    EXPECT_EQ(g.slotList.num, 16);
    const void* p;
    int32_t len;
    // With no slot in use there is no image to hand out and nothing to refresh.
    EXPECT_FALSE(g.getSlotImage(p, len));
    EXPECT_FALSE(g.refresh());
    EXPECT_EQ(g.getSlot(0), nullptr);
    // Slots beyond the last one in use are cleared stops.
    ASSERT_TRUE(g.setColor(2, rgb(1, 2, 3), 100, 255));
    // Setting slot 2 brings slots 0 and 1 into use as cleared stops: disabled, union_ 1, fully
    // opaque, id equal to the index and an opaque colour.
    const sCRSlot* s = g.getSlot(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->enable, 0);
    EXPECT_EQ(s->union_, 1);
    EXPECT_EQ(s->opaque, 255);
    EXPECT_EQ(s->id, 1);
    EXPECT_EQ(s->col.A, 255);
    ASSERT_TRUE(g.getSlotImage(p, len));
    // Three slots of 24 bytes each.
    EXPECT_EQ(len, 72);
}

TEST(ColorSlotGroup, RefreshSharesTheLengthOutAndEndsAtOne)
{
    CColorSlotGroup g(4);
    ASSERT_TRUE(g.setColor(0, rgb(255, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 255, 0), 3, 255));
    ASSERT_TRUE(g.setColor(2, rgb(0, 0, 255), 999, 128));  // the last width does not count
    ASSERT_TRUE(g.refresh());
    // Widths 1 and 3 sum to 4, so stop 0 gets rate 0x10000 / 4 = 0x4000 and stop 1 gets 0xC000;
    // lefts accumulate the rates and the last stop sits at 0x10000 with rate 0.
    EXPECT_EQ(g.enbNum, 3);
    EXPECT_EQ(g.widthSum, 4);
    EXPECT_EQ(g.topIdx, 0);
    EXPECT_EQ(g.endIdx, 2);
    EXPECT_EQ(g.getSlot(0)->left, 0);
    EXPECT_EQ(g.getSlot(0)->rate, 0x4000);
    EXPECT_EQ(g.getSlot(1)->left, 0x4000);
    EXPECT_EQ(g.getSlot(1)->rate, 0xC000);
    EXPECT_EQ(g.getSlot(2)->left, 0x10000);
    EXPECT_EQ(g.getSlot(2)->rate, 0);

    CColorSlotGroup h(16);
    // Copies the refreshed slots, lefts and rates included, one by one into a group with a
    // different capacity.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(h.setColor(i, *g.getSlot(i)));
    EXPECT_FALSE(h.compare(g));  // not refreshed yet
    ASSERT_TRUE(h.refresh());
    EXPECT_TRUE(h.compare(g));
    // A change to one slot's opacity is enough for compare to fail again.
    h.getSlot(1)->opaque = 1;
    EXPECT_FALSE(h.compare(g));

    // Widths summing to zero cannot be refreshed.
    CColorSlotGroup z(4);
    ASSERT_TRUE(z.setColor(0, rgb(0, 0, 0), 0, 255));
    ASSERT_TRUE(z.setColor(1, rgb(0, 0, 0), 0, 255));
    EXPECT_FALSE(z.refresh());
}

TEST(ColorSlotGroup, SlotBytesStayWithinASixteenBitLength)
{
    CColorSlotGroup g(1000);
    // Index 2728 is the last accepted, giving 2729 slots of 24 bytes (65496 bytes); index 2729 and
    // negative indices are refused.
    EXPECT_TRUE(g.setColor(2728, rgb(1, 1, 1), 1, 255));
    EXPECT_FALSE(g.setColor(2729, rgb(1, 1, 1), 1, 255));
    EXPECT_FALSE(g.setColor(-1, rgb(1, 1, 1), 1, 255));
    const void* p;
    int32_t len;
    ASSERT_TRUE(g.getSlotImage(p, len));
    EXPECT_EQ(len, 2729 * 24);
    EXPECT_LE(len, 0xFFFF);
    // reset(0) empties the group but keeps the capacity step given to the constructor.
    g.reset(0);
    EXPECT_EQ(g.growNum, 1000);
    EXPECT_EQ(g.slotMaxIdx, -1);
}


TEST(ColorSlotGroup, RefreshSkipsUnusableSlotsRoundsHalfToEvenAndRefusesBadWidths)
{
    // Slot 1 is not usable (used cleared): its width does not count.
    CColorSlotGroup g(4);
    ASSERT_TRUE(g.setColor(0, rgb(0, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 0, 0), 100, 255));
    g.getSlot(1)->used = 0;
    ASSERT_TRUE(g.setColor(2, rgb(0, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(3, rgb(0, 0, 0), 7, 255));
    // Only slots 0 and 2 contribute widths (1 + 1 = 2), so slot 2 starts halfway at 0x8000 and the
    // last usable slot ends at 0x10000.
    ASSERT_TRUE(g.refresh());
    EXPECT_EQ(g.enbNum, 3);
    EXPECT_EQ(g.widthSum, 2);
    EXPECT_EQ(g.getSlot(2)->left, 0x8000);
    EXPECT_EQ(g.getSlot(3)->left, 0x10000);
    // A middle slot that is not in use makes the group count as not packed.
    EXPECT_FALSE(g.isPacked());

    // Rates 0.5 and 1.5 round to even: 0 and 2.
    CColorSlotGroup r(4);
    ASSERT_TRUE(r.setColor(0, rgb(0, 0, 0), 1, 255));
    ASSERT_TRUE(r.setColor(1, rgb(0, 0, 0), 3, 255));
    ASSERT_TRUE(r.setColor(2, rgb(0, 0, 0), 131068, 255));
    ASSERT_TRUE(r.setColor(3, rgb(0, 0, 0), 0, 255));
    // Widths total 131072, twice 0x10000, so each rate is half its width: 0.5, 1.5 and 65534
    // before rounding; lefts then run 0, 0, 0 + 2 = 2, and the last stop is placed at 0x10000.
    ASSERT_TRUE(r.refresh());
    EXPECT_EQ(r.getSlot(0)->rate, 0);
    EXPECT_EQ(r.getSlot(1)->rate, 2);
    EXPECT_EQ(r.getSlot(2)->rate, 65534);
    EXPECT_EQ(lefts(r), (std::vector<int32_t>{0, 0, 2, 0x10000}));

    // One usable stop covers the whole length.
    CColorSlotGroup one(4);
    ASSERT_TRUE(one.setColor(0, rgb(9, 9, 9), 0, 255));
    ASSERT_TRUE(one.refresh());
    EXPECT_EQ(one.enbNum, 1);
    // A lone stop is given the full length as both widthSum and rate, though its own width is 0.
    EXPECT_EQ(one.widthSum, 0x10000);
    EXPECT_EQ(one.getSlot(0)->rate, 0x10000);
    EXPECT_TRUE(one.isPacked());

    // Widths as damaged files may hold them.
    struct Case {
        int32_t w0, w1;
    } bad[] = {{-5, 10}, {INT32_MAX, INT32_MAX}, {0, 0}};
    // A negative width, a sum that overflows int32 and a zero sum are each refused by refresh.
    for (const Case& c : bad) {
        CColorSlotGroup b(4);
        ASSERT_TRUE(b.setColor(0, rgb(0, 0, 0), c.w0, 255));
        ASSERT_TRUE(b.setColor(1, rgb(0, 0, 0), c.w1, 255));
        ASSERT_TRUE(b.setColor(2, rgb(0, 0, 0), 0, 255));
        EXPECT_FALSE(b.refresh()) << c.w0 << " " << c.w1;
    }
}

TEST(ColorSlotGroup, ColourLookupInterpolatesColourAndAlpha)
{
    // Red to blue of equal width, the blue stop at opacity 128.
    CColorSlotGroup g(16);
    ASSERT_TRUE(g.setColor(0, rgb(255, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 0, 255), 1, 128));
    ASSERT_TRUE(g.refresh());
    struct Case {
        int32_t n;
        uint32_t argb;
    } cases[] = {
        {-5, 0xFFFF0000},     {0, 0xFFFF0000},
        {0x4000, 0xDFBF003F},  // 255 + floor(-255 / 4) = 191, alpha 255 + floor(-127 / 4) = 223
        {0x8000, 0xBF7F007F},  // red + floor((blue - red) / 2) per channel
        {0x10000, 0x800000FF}, {0x7FFFFFFF, 0x800000FF},
    };
    // Positions below 0 read the first stop, and positions from 0x10000 up to INT32_MAX read the
    // last.
    for (const Case& c : cases) EXPECT_EQ(argb(g.getColor(c.n)), c.argb) << c.n;

    // Three stops, widths 1 : 3; the marker byte is not the alpha.
    CColorSlotGroup h(16);
    ASSERT_TRUE(h.setColor(0, rgb(0, 0, 0, 0), 1, 255));
    ASSERT_TRUE(h.setColor(1, rgb(255, 255, 255, 1), 3, 255));
    ASSERT_TRUE(h.setColor(2, rgb(0, 0, 0), 0, 255));
    ASSERT_TRUE(h.refresh());
    struct Grey {
        int32_t n;
        uint8_t v;
    } greys[] = {{0x2000, 127}, {0x4000, 255}, {0x4001, 254}, {0xA000, 127}, {0xFFFF, 0}};
    // At 0x2000 the lookup is halfway from black to white, floor(255 / 2) = 127; at 0xA000 it is
    // halfway through the 0xC000-long white-to-black segment, 255 + floor(-255 / 2) = 127; alpha
    // stays 0xFF although the stops' A bytes are 0 and 1.
    for (const Grey& c : greys) EXPECT_EQ(argb(h.getColor(c.n)), 0xFF000000u | c.v * 0x010101u) << c.n;

    // Stored rates that cannot be divided by, and an empty group.
    sCRSlot s = *h.getSlot(0);
    s.rate = 0;
    s.left = INT32_MAX;
    ASSERT_TRUE(h.setColor(0, s));
    // With slot 0 at rate 0 and a left past every position, the lookup at 0x100 still answers,
    // giving opaque white, slot 1's colour.
    EXPECT_EQ(argb(h.getColor(0x100)), 0xFFFFFFFF);
    CColorSlotGroup e(16);
    // An empty group answers opaque black.
    EXPECT_EQ(argb(e.getColor(0x8000)), 0xFF000000u);
}

TEST(ColorSlotGroup, SetColorsFillsOnlyTaggedStops)
{
    CColorSlotGroup g(16);
    ASSERT_TRUE(g.setColor(0, rgb(1, 1, 1, 0), 1, 255));
    EXPECT_FALSE(g.setColors(rgb(10, 20, 30), rgb(40, 50, 60)));  // a single slot
    ASSERT_TRUE(g.setColor(1, rgb(2, 2, 2, 1), 1, 255));
    ASSERT_TRUE(g.setColor(2, rgb(3, 3, 3, 255), 1, 255));
    ASSERT_TRUE(g.setColor(3, rgb(4, 4, 4, 0), 0, 255));
    ASSERT_TRUE(g.refresh());
    // With the flag true the colour's A is stored as the stop's opacity (100) and the colour
    // itself gets A 255, so setColors no longer treats this stop as tagged.
    ASSERT_TRUE(g.setSlotColor(3, rgb(7, 8, 9, 100), true));  // now a fixed colour
    // Stops tagged A 0 take the first colour and A 1 the second, keeping their tag; other stops
    // keep their colour, and the group stays refreshed.
    ASSERT_TRUE(g.setColors(rgb(10, 20, 30), rgb(40, 50, 60)));
    EXPECT_TRUE(g.isRefreshed());
    const uint32_t want[] = {rgb(10, 20, 30, 0).all, rgb(40, 50, 60, 1).all, rgb(3, 3, 3, 255).all,
                             rgb(7, 8, 9, 255).all};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.getSlot(i)->col.all, want[i]) << i;
    EXPECT_EQ(g.getSlot(3)->opaque, 100);
    // getSlotColor reports the opacity in the alpha byte.
    EXPECT_EQ(g.getSlotColor(3).all, rgb(7, 8, 9, 100).all);
    EXPECT_EQ(g.getSlotColor(4).all, 0u);  // beyond the last stop
    EXPECT_FALSE(g.setSlotColor(4, rgb(1, 1, 1), false));
}

TEST(ColorSlotGroup, InsertMoveAndDeleteStops)
{
    CColorSlotGroup g(4);
    buildEditorGroup(g, {0, 0x8000, 0x10000});
    // A stop opens at 1 and moves between its new neighbours.
    ASSERT_TRUE(g.InsertSlot(1, 0x4000, rgb(200, 100, 50, 77), true));
    EXPECT_EQ(g.slotMaxIdx, 3);
    EXPECT_EQ(g.endIdx, 3);
    EXPECT_EQ(lefts(g), (std::vector<int32_t>{0, 0x4000, 0x8000, 0x10000}));
    EXPECT_EQ(g.getSlotColor(1).all, rgb(200, 100, 50, 77).all);
    EXPECT_EQ(g.getSlot(1)->col.A, 255);
    EXPECT_EQ(g.getSlot(2)->col.R, 10);  // the old middle stop moved up
    EXPECT_TRUE(g.isPacked());
    // Inserting outside the first..last stop fails.
    EXPECT_FALSE(g.InsertSlot(4, 0x4000, rgb(0, 0, 0), false));
    EXPECT_FALSE(g.InsertSlot(-1, 0x4000, rgb(0, 0, 0), false));

    // Dragging keeps the stop between its neighbours.
    ASSERT_TRUE(g.changeLeft(2, 0x20000));
    ASSERT_TRUE(g.refresh());
    EXPECT_EQ(lefts(g), (std::vector<int32_t>{0, 0x4000, 0x10000, 0x10000}));
    ASSERT_TRUE(g.changeLeft(2, 0x6000));
    ASSERT_TRUE(g.refresh());
    EXPECT_EQ(lefts(g), (std::vector<int32_t>{0, 0x4000, 0x6000, 0x10000}));
    // Stop 2's width is the gap to the next stop: 0x10000 - 0x6000 = 0xA000.
    EXPECT_EQ(g.getWidth(2), 0xA000);
    EXPECT_FALSE(g.changeLeft(0, 0x100));  // no stop before the first
    EXPECT_FALSE(g.changeLeft(3, 0x100));  // nor after the last

    // The first and the last stop stay.
    EXPECT_FALSE(g.DeleteSlot(0));
    EXPECT_FALSE(g.DeleteSlot(3));
    // Removing stop 1 leaves the others' lefts as they were and shrinks the image to three 24-byte
    // slots.
    ASSERT_TRUE(g.DeleteSlot(1));
    EXPECT_EQ(g.slotMaxIdx, 2);
    EXPECT_EQ(g.endIdx, 2);
    EXPECT_EQ(lefts(g), (std::vector<int32_t>{0, 0x6000, 0x10000}));
    EXPECT_EQ(g.getSlot(1)->col.R, 10);
    EXPECT_EQ(g.getSlot(3), nullptr);
    const void* p;
    int32_t len;
    ASSERT_TRUE(g.getSlotImage(p, len));
    EXPECT_EQ(len, 72);
}

TEST(ColorSlotGroup, StopsFoundByPosition)
{
    CColorSlotGroup g(4);
    buildEditorGroup(g, {0, 0x4000, 0x8000, 0x10000});
    struct Case {
        int32_t fx, prev, next, near;
    } cases[] = {
        {0, 0, 0, 0},
        {0x4000, 0, 1, 1},
        {0x5000, 1, 2, 1},
        {0x6000, 1, 2, 2},  // equally near: the later stop
        {0x10001, 0, 3, 1},  // beyond every stop: the walk answers the first one
    };
    // At 0x4000 prev is stop 0 and next stop 1, so prev lies strictly before fx and next at or
    // after it; near goes by distance, 0x5000 being 0x1000 from stop 1 and 0x3000 from stop 2.
    for (const Case& c : cases) {
        EXPECT_EQ(g.getPrevIdx_Pos(c.fx), c.prev) << c.fx;
        EXPECT_EQ(g.getNextIdx_Pos(c.fx), c.next) << c.fx;
        EXPECT_EQ(g.getNearIdx_Pos(c.fx), c.near) << c.fx;
    }
    int32_t a, b;
    // Stops 1 and 2 lie inside 0x3000..0x9000; a range holding no stop fails and sets both outputs
    // to -1.
    EXPECT_TRUE(g.getIdxRange(0x3000, 0x9000, a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(g.getIdxRange(0x5000, 0x6000, a, b));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    // findNext and findPrev answer -1 past either end and for an index beyond the stops, and
    // getLeft answers 0 for such an index.
    EXPECT_EQ(g.findNext(3), -1);
    EXPECT_EQ(g.findPrev(0), -1);
    EXPECT_EQ(g.findNext(9), -1);
    EXPECT_EQ(g.getLeft(2), 0x8000);
    EXPECT_EQ(g.getLeft(7), 0);

    CColorSlotGroup empty(4);
    // An empty group has neither a nearest stop nor a range.
    EXPECT_EQ(empty.getNearIdx_Pos(0), -1);
    EXPECT_FALSE(empty.getIdxRange(0, 0x10000, a, b));
}

TEST(ColorSlotGroup, PackingAndCopying)
{
    CColorSlotGroup g(8);
    buildEditorGroup(g, {0, 0x4000, 0x8000, 0x10000});
    g.setName("sunset");
    g.getSlot(1)->enable = 0;
    CColorSlotGroup dst(16);
    EXPECT_FALSE(g.CopyAll(dst));  // only from a packed group

    // The packed copy drops the disabled stop 1, so its stop 1 is the former stop 2 (grey 20), and
    // it keeps the name and capacity step.
    auto p = g.makePacked();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isPacked());
    EXPECT_EQ(p->growNum, 8);
    EXPECT_EQ(p->name, "sunset");
    EXPECT_EQ(p->slotMaxIdx, 2);
    EXPECT_EQ(p->getSlot(1)->col.R, 20);

    // Into targets with more stops, fewer stops, none, and stops that are not
    // usable: the result is always the source.
    for (int32_t n : {6, 2, 0}) {
        CColorSlotGroup d(4);
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(d.setColor(i, rgb(1, 2, 3), 5, 9));
        if (n == 6) d.getSlot(2)->used = 0;  // not packed, not refreshed
        ASSERT_TRUE(p->CopyAll(d)) << n;
        EXPECT_TRUE(d.compare(*p)) << n;
        EXPECT_EQ(d.name, "sunset");
    }
    // Copying a packed group onto itself succeeds.
    EXPECT_TRUE(p->CopyAll(*p));

    CColorSlotGroup bare(4);
    // A group with no stops gives no packed copy.
    EXPECT_EQ(bare.makePacked(), nullptr);
}

TEST(ColorSlotGroup, SlotImagesAreWholeSlots)
{
    CColorSlotGroup src(4);
    buildEditorGroup(src, {0, 0x8000, 0x10000});
    const void* p;
    int32_t len;
    ASSERT_TRUE(src.getSlotImage(p, len));
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + len);

    CColorSlotGroup g(4);
    buildEditorGroup(g, {0, 0x1000, 0x2000, 0x3000, 0x10000});
    // Lengths of 0, negative, not a multiple of 24, or 2730 slots are refused and leave the
    // five-stop group as it was.
    for (int32_t bad : {0, -24, 47, 24 * 2730}) {
        std::vector<uint8_t> big(size_t(std::max(bad, 0)) + 24);
        EXPECT_FALSE(g.setSlotImage(big.data(), bad)) << bad;
        EXPECT_EQ(g.slotMaxIdx, 4);
        EXPECT_TRUE(g.isRefreshed());
    }
    // A valid image replaces the stops with the source's three, but the group must be refreshed
    // again before compare matches.
    ASSERT_TRUE(g.setSlotImage(bytes.data(), len));
    EXPECT_EQ(g.slotMaxIdx, 2);
    EXPECT_FALSE(g.isRefreshed());
    ASSERT_TRUE(g.refresh());
    EXPECT_TRUE(g.compare(src));
    EXPECT_EQ(g.getSlot(3), nullptr);
}

TEST(ColorSlotGroup, PreviewSpreadsTheStopsAcrossTheBox)
{
    CColorSlotGroup g(16);
    ASSERT_TRUE(g.setColor(0, rgb(255, 0, 0), 1, 255));
    ASSERT_TRUE(g.setColor(1, rgb(0, 0, 255), 1, 128));
    ASSERT_TRUE(g.refresh());
    TMTC tc(4, 2);
    tc.fillAll(0x11223344);
    sBox box{};
    box.x = 1;
    box.y = -3;
    box.w = 3;
    box.h = 4;  // clipped to columns 1..3, row 0
    // The stops are spread over three columns: column 1 reads position 0, column 2 the midpoint
    // 0xBF7F007F and column 3 the last stop, the values getColor gave above; only row 0 lies
    // inside both box and image.
    ASSERT_TRUE(g.drawPreview(tc, box));
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px.push_back(tc.getColor(x, y));
    EXPECT_TRUE(testsupport::gridsEqual<uint32_t>(
        {0x11223344, 0xFFFF0000, 0xBF7F007F, 0x800000FF,  //
         0x11223344, 0x11223344, 0x11223344, 0x11223344},
        px, 4));

    // One column: the first stop; a box off the image: nothing.
    box = sBox{};
    box.x = 2;
    box.w = 1;
    box.h = 2;
    ASSERT_TRUE(g.drawPreview(tc, box));
    // A one-column box draws the first stop in every row it covers.
    EXPECT_EQ(tc.getColor(2, 1), 0xFFFF0000u);
    box.x = 4;
    // Column 4 lies past the 4-pixel-wide image, so nothing is drawn and false is returned.
    EXPECT_FALSE(g.drawPreview(tc, box));
}

}  // namespace
