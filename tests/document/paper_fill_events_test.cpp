// Fill, magic wand and seed fill events: the packet each records, undo and
// redo byte for byte, the player's call giving the same document; the
// tolerance and its overflow, the selection limiting a fill, the wand's
// solid interior, a shape that fills nothing leaving no trace, a region too
// complex for the filler, and the forms that take a coverage already placed.
#include <bit>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/document/paper_events_fixture.h"
#include "tests/document/paint_main.h"
#include "tests/filters/filter_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::PaperEventsTest;
using eventtest::SRow;

// Tests the fill, magic wand and seed fill events of a paper, checking the pixels, mask coverage,
// event stream length and records() each leaves behind. The byte helpers build expected packet
// bytes in little-endian order: le32(0x0000FF00) gives {0x00, 0xFF, 0x00, 0x00}. The setup helpers
// paint layer 1 and are reused both as table row setups and directly inside tests. FillEventsTest
// installs a profile whose fill and wand limits the tests change between events, a main window
// whose gradient set is the palette's, and that palette. Each test calls doc() first, then a
// setup, then the event under test.
std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// The float's IEEE bits written as le32, so lef(3) gives the bytes of 0x40400000: {0, 0, 0x40,
// 0x40}.
std::vector<uint8_t> lef(float v) { return le32(std::bit_cast<uint32_t>(v)); }

// Joins the parts in the order given; an empty list gives an empty vector.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

constexpr uint32_t kGrey = 0xFF646464u;   // the region the seed tests start in
constexpr uint32_t kNear = 0xFF6E6464u;   // red 10 higher: squared distance 100
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The fill packets write every engine's pen status, which needs the
// engines of the newer levels.
bool raise(TPaper& p, TFlowImage*, bool)
{
    // Returns true so it can serve as a row setup and be chained with && in the lambdas of rows().
    p.startPaintModeZB5();
    return true;
}

// The colour and its alpha over box (fillImage keeps the alpha).
void solid(CBlockVMTC* img, const sBox& box, uint32_t c)
{
    img->fillImage(box, c);
    // The top byte of the colour is the alpha; it is 0xFF for all three constants, so every square
    // painted here is opaque.
    img->setAlpha(box, c >> 24);
}

// Layer 1: white, a grey square [10, 20) x [5, 15) and beside it a near-grey
// square [20, 30) x [5, 15).
bool twoSquares(TPaper& p, TFlowImage* f, bool)
{
    raise(p, f, false);
    CBlockVMTC* img = p.getLayerData(1)->imageTC;
    // The white background goes first; the two squares then overwrite it, so the order of these
    // calls matters.
    solid(img, sBox{.x = 0, .y = 0, .w = kW, .h = kH}, kWhite);
    solid(img, sBox{.x = 10, .y = 5, .w = 10, .h = 10}, kGrey);
    solid(img, sBox{.x = 20, .y = 5, .w = 10, .h = 10}, kNear);
    p.setFlow(f, 1, true);
    return true;
}

bool offsetSquares(TPaper& p, TFlowImage* f, bool u)
{
    // Set before twoSquares paints, so the offset rows record the offset forms of the wand and
    // seed fill.
    p.getLayerData(1)->viewPos = TPoint{3, 2};
    return twoSquares(p, f, u);
}

// Reads layer 1's image at image coordinates, not paper coordinates.
uint32_t px(const TPaper& p, int32_t x, int32_t y) { return p.getLayerData(1)->imageTC->getColor(x, y); }

int32_t cover(const TPaper& p, int32_t x, int32_t y)
{
    const CMaskData* md = p.maskMngr->getActiveMask();
    // -1 means there is no active mask with data, which is distinct from coverage 0; tests that
    // accept either use EXPECT_LE(..., 0).
    return md && md->hasMask() ? md->getMaskValue(x, y) : -1;
}

class FillProfile : public papertest::FixedProfile {
public:
    int32_t fillLimit() const override { return fill; }
    int32_t fillTarget() const override { return 0; }
    int32_t wandLimit() const override { return wand; }
    int32_t wandTarget() const override { return wandTgt; }
    // Public so tests can change a limit between events; fillTarget is always 0 and wandTarget
    // returns wandTgt.
    int32_t fill = 5, wand = 5, wandTgt = 0;
};

// A main window whose gradient set is the palette's (the gradient fill
// records it).
class GradMain : public papertest::PaintMain {
public:
    struct Grad : IGradMngr {
        const CColorSlotGroup* group = nullptr;
        // Returns the palette group that SetUp assigns, so the gradient fill records the palette's
        // slots.
        const CColorSlotGroup* getCurSlotGroup() const override { return group; }
        void getCurGradAttr(evBrush::SGradAttr& a) const override { a = evBrush::SGradAttr{}; }
    } grad;
    IGradMngr* getGradMngr() override { return &grad; }
};

class FillEventsTest : public PaperEventsTest {
protected:
    void SetUp() override
    {
        PaperEventsTest::SetUp();
        // The fill packets write every pen's status: real renderers.
        paint.level = PAINT_LEVEL_zB2;
        // Red in the low 24 bits with a zero alpha byte; the tests compare only px(...) & 0xFFFFFF
        // against 0xFF0000.
        paint.stroke.SetDrawColor(0x00FF0000u);
        // The environment holds pointers to fixture members, which stay alive for the whole test.
        paperServices::paperEnv().main = &paint;
        paperServices::paperEnv().profile = &fills;
        paint.grad.group = &slots.group;
        paperServices::paperEnv().tool = &slots;
    }
    void doc()
    {
        useDoc();
        // Runs raise again on the fresh document so every test starts with the newer engines.
        raise(*paper, flow.get(), false);
    }
    FillProfile fills;
    GradMain paint;
    filtertest::FilterPalette slots;
};

// A triangle of float points; its packet writes the count 3 as two bytes and then each x, y pair.
const sFPos kTri[] = {{2, 2}, {30, 4}, {8, 24}};

const std::vector<SRow>& rows()
{
    // Each row gives a name, the event call, its expected bytes, a flag and the setup to run
    // first. The first bytes are {6, n, 1, 0} for the plain fills, where n is 0 for the whole
    // layer, 1 for a rectangle, 6 for an ellipse, 4 for a polygon and 2 for the gradient. The wand
    // and seed rows give {13, n}, where n is 1 for the wand, 0 for a seed fill and 4 for a seed
    // erase; the offset forms use 3, 2 and 5.
    static const std::vector<SRow> r = {
        {"fill the layer", [](TPaper& p, TFlowImage* f, bool u) { return p.eventFillAll(f, 1, 0x0000FF00u, u, u); },
         cat({{6, 0, 1, 0}, le32(0x0000FF00u), std::vector<uint8_t>(16)}), false, raise},
        {"fill a rectangle", [](TPaper& p, TFlowImage* f, bool u) { return p.eventFillRect(f, 1, {3, 4}, {12, 9}, u, u); },
         cat({{6, 1, 1, 0}, le32(0), lef(3), lef(4), lef(12), lef(9)}), false, raise},
        {"fill an ellipse", [](TPaper& p, TFlowImage* f, bool u) { return p.eventFillEllipse(f, 1, 1, {3, 4}, {22, 19}, u); },
         cat({{6, 6, 1, 0}, le32(0), lef(3), lef(4), lef(22), lef(19)}), false, raise},
        {"fill a polygon", [](TPaper& p, TFlowImage* f, bool u) { return p.eventFillPolygon(f, 1, kTri, 3, u); },
         cat({{6, 4, 1, 0, 3, 0}, lef(2), lef(2), lef(30), lef(4), lef(8), lef(24)}), false, raise},
        {"fill the gradient", [](TPaper& p, TFlowImage* f, bool u) { return p.eventLayerGradation(f, 1, {0, 0}, {39, 0}, false, u); },
         cat({{6, 2, 1, 0}, le32(0), lef(0), lef(0), lef(39), lef(0)}), false,
         [](TPaper& p, TFlowImage* f, bool u) { return raise(p, f, u) && p.setGradType(gtLinear, gmNormal, grTimes, 1); }},
        {"fill within a selection", [](TPaper& p, TFlowImage* f, bool u) { return p.eventFillRect(f, 1, {0, 0}, {39, 29}, u, u); },
         cat({{6, 1, 1, 0}, le32(0), lef(0), lef(0), lef(39), lef(29)}), false,
         [](TPaper& p, TFlowImage* f, bool u) { return raise(p, f, u) && p.eventSelectRect(f, 1, {5, 5}, {15, 12}, matNew, false); }},
        {"magic wand", [](TPaper& p, TFlowImage* f, bool u) { return p.eventMagicWand(f, 1, {12, 7}, matNew, false, u); },
         {13, 1}, true, twoSquares},
        {"seed fill", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSeedFill(f, 1, {12, 7}, true, false, u); },
         {13, 0}, true, twoSquares},
        {"seed erase", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSeedFill(f, 1, {25, 7}, false, true, u); },
         {13, 4}, true, twoSquares},
        // A layer reaching 3 left of and 2 above the paper: the offset forms.
        {"magic wand, offset layer", [](TPaper& p, TFlowImage* f, bool u) { return p.eventMagicWand(f, 1, {12, 7}, matNew, true, u); },
         {13, 3}, true, offsetSquares},
        {"seed fill, offset layer", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSeedFill(f, 1, {12, 7}, false, false, u); },
         {13, 2}, true, offsetSquares},
        {"seed erase, offset layer", [](TPaper& p, TFlowImage* f, bool u) { return p.eventSeedFill(f, 1, {25, 7}, true, true, u); },
         {13, 5}, true, offsetSquares},
    };
    return r;
}

TEST_F(FillEventsTest, EachFillRecordsItsPacketAndUndoesExactly)
{
    // Each row in turn goes through the fixture's checkEventRow with true.
    for (const SRow& row : rows()) checkEventRow(row, true);
}

TEST(SeedTolerance, TwiceTheSquareOfTheLow16BitsHeldBelow2To31)
{
    // The low 16 bits are squared and doubled. 10 gives 200, and 0x10000 + 10 keeps only 10, so it
    // also gives 200. 65535 and -1 both leave 0xFFFF, and 2 * 65535² is more than 2^31 - 1, so
    // both clamp to INT32_MAX. 32767 gives 2147352578, which still fits.
    EXPECT_EQ(TPaper::seedTolerance(10), 200);
    EXPECT_EQ(TPaper::seedTolerance(0), 0);
    EXPECT_EQ(TPaper::seedTolerance(0x10000 + 10), 200);
    EXPECT_EQ(TPaper::seedTolerance(65535), INT32_MAX);
    EXPECT_EQ(TPaper::seedTolerance(-1), INT32_MAX);
    EXPECT_EQ(TPaper::seedTolerance(32767), 2 * 32767 * 32767);
}

TEST_F(FillEventsTest, ToleranceDecidesWhereTheSeedFillStops)
{
    // Squared distance 100 between the squares: limit 7 (98) stops, 8 (128)
    // passes; a huge limit takes everything but the transparent.
    const struct {
        int32_t limit;
        bool near, white;
    } cases[] = {{7, false, false}, {8, true, false}, {65535, true, true}, {0x10007, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        doc();
        twoSquares(*paper, flow.get(), false);
        fills.fill = c.limit;
        // The seed lies inside the grey square.
        ASSERT_TRUE(paper->eventSeedFill(flow.get(), 1, {12, 7}, false, false, true));
        EXPECT_EQ(px(*paper, 15, 10) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ((px(*paper, 25, 10) & 0xFFFFFF) == 0xFF0000u, c.near);
        EXPECT_EQ((px(*paper, 2, 2) & 0xFFFFFF) == 0xFF0000u, c.white);
        // doc() gives a fresh document each case, so exactly one record means the seed fill alone
        // was recorded.
        EXPECT_EQ(records(), 1);
    }
}

TEST_F(FillEventsTest, AToleranceOfZeroKeepsTheFindersOwn)
{
    // White, and its right half one step darker in each channel (squared
    // distance 3): the finder's own tolerance 10 takes both halves.
    for (const bool wand : {true, false}) {
        SCOPED_TRACE(wand);
        doc();
        raise(*paper, flow.get(), false);
        CBlockVMTC* img = paper->getLayerData(1)->imageTC;
        solid(img, sBox{.x = 0, .y = 0, .w = kW, .h = kH}, kWhite);
        // The right half is set to alpha 0xFF with every channel one step below white.
        solid(img, sBox{.x = kW / 2, .y = 0, .w = kW / 2, .h = kH}, 0xFFFEFEFEu);
        paper->setFlow(flow.get(), 1, true);
        // Both limits are zero, so only the finder's own tolerance applies.
        fills.wand = fills.fill = 0;
        if (wand) {
            ASSERT_TRUE(paper->eventMagicWand(flow.get(), 1, {2, 2}, matNew, false, true));
            int32_t n = 0;
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) n += cover(*paper, x, y) > 0;
            EXPECT_EQ(n, kW * kH);
        } else {
            ASSERT_TRUE(paper->eventSeedFill(flow.get(), 1, {2, 2}, false, false, true));
            // The bottom-right pixel lies in the darker half, far from the seed at (2, 2).
            EXPECT_EQ(px(*paper, kW - 1, kH - 1) & 0xFFFFFF, 0xFF0000u);
        }
    }
}

TEST_F(FillEventsTest, ASelectionLimitsTheFills)
{
    doc();
    twoSquares(*paper, flow.get(), false);
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, {14, 0}, {40, 10}, matNew, false));
    // Limit 10 gives tolerance 200, which is at least the squared distance 100, so the near square
    // joins inside the selection.
    fills.fill = 10;
    ASSERT_TRUE(paper->eventSeedFill(flow.get(), 1, {15, 7}, false, false, true));
    EXPECT_EQ(px(*paper, 15, 9) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px(*paper, 25, 9) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px(*paper, 12, 7), kGrey);   // left of the selection
    EXPECT_EQ(px(*paper, 15, 10) & 0xFFFFFF, 0xFF0000u);  // its far edge is one row beyond the corner
    EXPECT_EQ(px(*paper, 15, 11), kGrey);                 // below it
    EXPECT_EQ(px(*paper, 15, 4), kWhite);  // outside the region

    // Switched off, the selection limits nothing.
    paper->bEnbMask = false;
    // A tiny rectangle far below the selection; it gets filled only because the mask is disabled.
    EXPECT_TRUE(paper->eventFillRect(flow.get(), 1, {0, 20}, {1, 21}, false, false));
    EXPECT_EQ(px(*paper, 1, 21) & 0xFFFFFF, 0xFF0000u);
    // Re-enabled before the next step, which depends on the selection limiting the fill.
    paper->bEnbMask = true;

    // The selection moved off the layer: the whole-layer fill fills nothing
    // and the stroke's colour comes back.
    ASSERT_TRUE(paper->eventMoveActiveMask({-100, 0}, false));
    // Returns false because the moved selection covers no pixel of the layer.
    EXPECT_FALSE(paper->eventFillAll(flow.get(), 1, 0x000000FFu, true, true));
    EXPECT_EQ(paint.stroke.m_drawColor, 0x00FF0000u);
}

TEST_F(FillEventsTest, AShapeThatFillsNothingLeavesNoTrace)
{
    doc();
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, {20, 20}, {30, 28}, matNew, false));
    // Points well beyond the layer; the two-point call reuses them with a count too small for a
    // polygon.
    static const sFPos far[] = {{100, 100}, {120, 100}, {110, 120}};
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"rectangle outside the selection", [&] { return paper->eventFillRect(flow.get(), 1, {0, 0}, {9, 9}, true, true); }},
        {"rectangle beside the layer", [&] { return paper->eventFillRect(flow.get(), 1, {50, 0}, {60, 9}, true, true); }},
        {"ellipse outside the selection", [&] { return paper->eventFillEllipse(flow.get(), 1, 1, {0, 0}, {15, 12}, true); }},
        {"polygon beside the layer", [&] { return paper->eventFillPolygon(flow.get(), 1, far, 3, true); }},
        {"polygon of two points", [&] { return paper->eventFillPolygon(flow.get(), 1, far, 2, true); }},
        {"whole layer, bad layer", [&] { return paper->eventFillAll(flow.get(), 5, 0, true, true); }},
        {"wand, bad combination", [&] { return paper->eventMagicWand(flow.get(), 1, {1, 1}, 4, false, true); }},
        {"wand outside the paper", [&] { return paper->eventMagicWand(flow.get(), 1, {-1, 1}, matNew, false, true); }},
        {"seed fill outside the paper", [&] { return paper->eventSeedFill(flow.get(), 1, {5, 40}, false, false, true); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Taken before each call, so each failing call is compared only with the state just before
        // it.
        const auto s = paperhistory::snapshot(*paper, true, true);
        const uint32_t len = paper->eventMngr->curLength;
        EXPECT_FALSE(call());
        EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == s);
        EXPECT_EQ(paper->eventMngr->curLength, len);
        EXPECT_EQ(records(), 0);
    }
}

TEST_F(FillEventsTest, TheWandSelectsASolidRegionCombinedAsAsked)
{
    doc();
    twoSquares(*paper, flow.get(), false);
    ASSERT_TRUE(paper->eventMagicWand(flow.get(), 1, {12, 7}, matNew, false, true));
    EXPECT_TRUE(paper->bEnbMask && paper->bVisMask);
    // Only the interior, one pixel in from each edge of the grey square, is required to be fully
    // covered.
    for (int32_t y = 6; y < 14; ++y)
        for (int32_t x = 11; x < 19; ++x) ASSERT_EQ(cover(*paper, x, y), 255) << x << "," << y;
    EXPECT_LE(cover(*paper, 25, 10), 0);
    EXPECT_LE(cover(*paper, 2, 2), 0);
    // Added: the near square joins with a larger limit.
    fills.wand = 8;
    ASSERT_TRUE(paper->eventMagicWand(flow.get(), 1, {2, 2}, matAdd, false, true));
    EXPECT_EQ(cover(*paper, 15, 10), 255);
    EXPECT_EQ(cover(*paper, 2, 20), 255);
    EXPECT_EQ(records(), 2);
    sRect r{};
    // One step back removes only the added region; the first wand selection stays.
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 1, r));
    EXPECT_EQ(cover(*paper, 15, 10), 255);
    EXPECT_LE(cover(*paper, 2, 20), 0);
}

TEST_F(FillEventsTest, ARegionTooComplexIsRefusedWithAWarning)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    // A comb: a full top row and one-pixel teeth, more teeth than the queue
    // holds seeds.
    const int32_t w = 2 * (TPaper::kSeedQueue + 16);
    auto p = makePaper(w, 3);
    ASSERT_TRUE(p);
    paper = std::move(p);
    CBlockVMTC* img = paper->getLayerData(0)->imageTC;
    solid(img, sBox{.x = 0, .y = 0, .w = w, .h = 3}, kGrey);
    // fillImage alone keeps the grey's opaque alpha under the white teeth.
    for (int32_t x = 1; x < w; x += 2) img->fillImage(sBox{.x = x, .y = 1, .w = 1, .h = 2}, kWhite);
    // Clears the history so the length taken next is the baseline for the refused fill.
    paper->disposeUndoAll();
    const uint32_t len = paper->eventMngr->curLength;
    fills.fill = 0;
    // The seed sits on layer 0 at the comb's top-left corner.
    EXPECT_FALSE(paper->eventSeedFill(flow.get(), 0, {0, 0}, false, false, true));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_FILL_TOO_COMPLEX));
    EXPECT_EQ(img->getColor(0, 0), kGrey);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
}

TEST_F(FillEventsTest, PlacedCoverageIsAppliedAsThePlayerGivesIt)
{
    // The seed fill's legacy forms fill exactly the coverage in the work
    // alpha; the offset form moves it by the difference of view positions.
    for (const bool ex : {false, true}) {
        SCOPED_TRACE(ex);
        doc();
        twoSquares(*paper, flow.get(), false);
        ASSERT_TRUE(paper->setFlow(flow.get(), 1, true));
        // Coverage on x 4..6 and y 4..5, the box the checks below probe corner by corner.
        flow->alpha().fillBox(4, 4, 3, 2, 255);
        const bool ok = ex ? paper->__eventSeedFillEx(flow.get(), 1, {4, 4}, {2, 1}, {kW, kH}, false, false, false)
                           : paper->__eventSeedFill_Old(flow.get(), 1, {4, 4}, false, false, false);
        ASSERT_TRUE(ok);
        // ofs (2, 1) against the layer's (0, 0): two left, one up.
        const int32_t x0 = ex ? 2 : 4, y0 = ex ? 3 : 4;
        EXPECT_EQ(px(*paper, x0, y0) & 0xFFFFFF, 0xFF0000u);
        // The far corner of the three-by-two box, then the pixels just right of it and just below
        // it stay white.
        EXPECT_EQ(px(*paper, x0 + 2, y0 + 1) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(px(*paper, x0 + 3, y0), kWhite);
        EXPECT_EQ(px(*paper, x0, y0 + 2), kWhite);
        // The player's forms apply the coverage without adding a record.
        EXPECT_EQ(records(), 0);
    }
    // The wand's: the coverage combined into the mask, the text selection alike.
    doc();
    ASSERT_TRUE(paper->setFlow(flow.get(), 1, true));
    flow->alpha().fillBox(4, 4, 3, 2, 255);
    ASSERT_TRUE(paper->__eventMagicWand_Old(flow.get(), 1, {4, 4}, matNew, false, false));
    EXPECT_EQ(cover(*paper, 6, 5), 255);
    // x 7 is just past the box's right edge.
    EXPECT_EQ(cover(*paper, 7, 5), 0);
    flow->alpha().fillBox(20, 20, 2, 2, 255);
    ASSERT_TRUE(paper->__eventMagicWandEx(flow.get(), 1, {20, 20}, {1, 1}, {kW, kH}, matAdd, false, false));
    // ofs (1, 1) moves the box at x 20..21, y 20..21 one step left and up, to 19..20.
    EXPECT_EQ(cover(*paper, 19, 19), 255);
    EXPECT_EQ(cover(*paper, 21, 21), 0);
    // matAdd kept the first region.
    EXPECT_EQ(cover(*paper, 6, 5), 255);
    // A stored size beyond the paper and the work image is refused.
    const auto s = paperhistory::snapshot(*paper, true, true);
    EXPECT_FALSE(paper->__eventMagicWandEx(flow.get(), 1, {0, 0}, {0, 0}, {4 * kW, kH}, matNew, false, false));
    // Neither refused call may change the document.
    EXPECT_FALSE(paper->__eventSeedFillEx(flow.get(), 1, {0, 0}, {INT32_MAX, 0}, {kW, kH}, false, false, false));
    EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == s);
}

TEST_F(FillEventsTest, TheTextSelectionIsUndoneWithoutAnEvent)
{
    doc();
    ASSERT_TRUE(paper->eventSelectRect(flow.get(), 1, {0, 0}, {5, 5}, matNew, false));
    const auto before = paperhistory::snapshot(*paper, true, true);
    const uint32_t len = paper->eventMngr->curLength;
    ASSERT_TRUE(paper->setFlow(flow.get(), 1, true));
    // Coverage on x 10..13 and y 10..12.
    flow->alpha().fillBox(10, 10, 4, 3, 255);
    ASSERT_TRUE(paper->eventSelectText(flow.get(), 1, sBox{}, matAdd, true));
    EXPECT_EQ(cover(*paper, 2, 2), 255);
    EXPECT_EQ(cover(*paper, 13, 12), 255);
    EXPECT_EQ(cover(*paper, 14, 12), 0);
    // The stream does not grow, yet one record is added, as the comment below the refused call
    // explains.
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 1);
    // The work alpha is cleared once the selection takes it.
    EXPECT_EQ(flow->alpha().getColor(10, 10), 0);
    // 7 is refused as a combination.
    EXPECT_FALSE(paper->eventSelectText(flow.get(), 1, sBox{}, 7, true));
    // The history is one record ahead of the stream here (the text tool
    // records its own event): the step back is the document's.
    sRect r{};
    paper->eventLayerUndo(flow.get(), 1, r);
    EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == before);
}

TEST_F(FillEventsTest, TheGradientLineAloneIsNotRecorded)
{
    doc();
    const auto s = paperhistory::snapshot(*paper, true, true);
    const uint32_t len = paper->eventMngr->curLength;
    ASSERT_TRUE(paper->eventLayerGradation(flow.get(), 1, {1, 2}, {30, 20}, true, true));
    TPoint a{}, b{};
    paper->getGradationFX(a, b);
    // The line is kept in 16.16 fixed point, so x = 1 is stored as 1 << 16.
    EXPECT_EQ(a.x, 1 << 16);
    EXPECT_EQ(b.y, 20 << 16);
    EXPECT_TRUE(paperhistory::snapshot(*paper, true, true) == s);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
    // Storing the line alone leaves the stroke's gradient switch off.
    EXPECT_FALSE(paint.stroke.m_bUseGradation);
}

}  // namespace

namespace {

TEST_F(FillEventsTest, RandomFillsAndSelectionsUndoToEveryEarlierDocument)
{
    paperhistory::RandomHistory h;
    paperhistory::addSelectionCommands(h);
    paperhistory::addFillCommands(h);
    // Random ends inside the paper on the active layer, recorded with the undo flag set.
    h.addCommand("gradient", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const sFPos a{float(rng() % kW), float(rng() % kH)}, b{float(rng() % kW), float(rng() % kH)};
        return p.eventLayerGradation(f, p.ActiveLayer(), a, b, false, true);
    });
    h.addCommand("move the layer", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t dx = int32_t(rng() % 11) - 5, dy = int32_t(rng() % 11) - 5;
        // A zero move is skipped as a failed command rather than sent.
        return (dx || dy) && p.eventLayerMove(f, p.ActiveLayer(), dx, dy, true);
    });
    h.maskPixels = true;
    for (uint32_t seed : {7u, 8u, 9u, 10u}) {
        SCOPED_TRACE(seed);
        doc();
        twoSquares(*paper, flow.get(), false);
        ASSERT_TRUE(paper->setGradType(gtLinear, gmNormal, grTimes, 1));
        // Limits 15 to 18 give tolerances from 450 up, so random seed fills cross between the two
        // squares.
        fills.fill = 8 + seed;
        h.run(*paper, flow.get(), seed, 200);
        // Stops at the first failing seed so later seeds do not pile up follow-on failures.
        if (HasFailure()) break;
    }
    EXPECT_GT(h.commandsRun, 250);
}

}  // namespace

namespace {

// The last unit's alpha packet: group, code, the 54-byte head, the stored
// bytes (their count is the head's stored length at +42).
std::vector<uint8_t> lastAlphaPacket(const CEventMngr& em)
{
    // Tries each packet length n from the stream's end, starting at 56, which is the two-byte
    // group and code plus the 54-byte head. A candidate must start with group 13, and its stored
    // count at bytes 44..47 must equal n - 56. For example, 144 stored bytes match at n = 200. The
    // search gives up past 4096 bytes or at the start of the stream and returns empty.
    for (uint32_t n = 56; n <= 4096 && n <= em.curLength; ++n) {
        std::vector<uint8_t> b(n);
        if (em.readDataEx(em.curLength - n, b.data(), n) != n || b[0] != 13) continue;
        const uint32_t stored = uint32_t(b[44]) | uint32_t(b[45]) << 8 | uint32_t(b[46]) << 16 | uint32_t(b[47]) << 24;
        if (stored == n - 56) return b;
    }
    return {};
}

TEST_F(FillEventsTest, AlphaPacketHeadsFollowTheLayout)
{
    struct {
        const char* name;
        bool wand;
        uint8_t code, kind;
        int32_t limit;
    } const cases[] = {{"wand", true, 1, 1, 6}, {"seed fill", false, 0, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc();
        twoSquares(*paper, flow.get(), false);
        (c.wand ? fills.wand : fills.fill) = c.limit;
        fills.wandTgt = 0;
        ASSERT_TRUE(c.wand ? paper->eventMagicWand(flow.get(), 1, {12, 7}, matAdd, true, true)
                           : paper->eventSeedFill(flow.get(), 1, {12, 7}, true, false, true));
        const std::vector<uint8_t> b = lastAlphaPacket(*paper->eventMngr);
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(b[1], c.code);
        // The 42 head bytes after the group and code.
        const std::vector<uint8_t> head(b.begin() + 2, b.begin() + 2 + 42);
        // The grey square [10, 20) x [5, 15) grown by one pixel: box (9, 4, 12, 12).
        const std::vector<uint8_t> want = cat({{1, 0, 0, 0}, le32(kW), le32(kH), le32(12), le32(7),
                                               {c.kind, uint8_t(c.wand ? matAdd : matNew), 0, 1},
                                               {uint8_t(c.limit), 0}, le32(9), le32(4), le32(12), le32(12)});
        EXPECT_EQ(head, want);
        // 12 x 12 = 144, the size of the grown box.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 48, b.begin() + 52), le32(144));  // unpacked w x h
    }
}

}  // namespace
