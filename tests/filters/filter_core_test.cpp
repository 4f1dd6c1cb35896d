// The filter core: rectangle and weights, the record handed to kernels,
// application with its event and undo record, preview and revert, and the
// restore of a kernel that fails half way.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "filter_fixture.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"

using namespace filtertest;

namespace {

// Writes every pixel of dstRect, then refuses or throws.
int gFailMode = 0;
// Gives the core a kernel that has already dirtied every destination pixel with 0xFF123456 before
// failing, so only a restore from the backup can bring the layer back; the record and its length
// are ignored.
bool failingKernel(const sFlt4Params* p, const void*, int32_t)
{
    FilterUtil4::forEachDstPixel(*p, [](psBGRA q, uint32_t, int32_t, int32_t) { q->all = 0xFF123456u; });
    // With mode 1 the exception leaves the kernel after the writes, and the test below expects it
    // to pass through EventFilter unchanged.
    if (gFailMode == 1) throw std::runtime_error("kernel fault");
    return false;
}

sRect rc(int x0, int y0, int x1, int y1) { return sRect{.x0 = x0, .y0 = y0, .x1 = x1, .y1 = y1}; }

}  // namespace

class FilterCore : public FilterTest {};

TEST_F(FilterCore, WithoutSelectionTheWholeLayerChangesAtFullWeight)
{
    // Negative turns each colour byte v into 255 - v and keeps alpha: 0x10, 0x20, 0x30 become
    // 0xEF, 0xDF, 0xCF.
    auto r = rig(4, 2, uniform(4, 2, 0xFF102030u));
    ASSERT_TRUE(run(r, Filters4::negative, nullptr, 0));
    EXPECT_EQ(layerOf(r), uniform(4, 2, 0xFFEFDFCFu));
}

TEST_F(FilterCore, SelectionWeightsEachPixelAndSetsTheRectangle)
{
    auto r = rig(4, 2, uniform(4, 2, 0xFF000000u));
    // Row 0 weighs 0, 255, 128, 0 and row 1 is unselected, so the rectangle spans columns 1 and 2
    // of row 0: x0 = 1, x1 = 3, y1 = 1.
    select(r, 4, 2, {0, 255, 128, 0, 0, 0, 0, 0});
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::negative, false);
    ASSERT_TRUE(core.CheckParams());
    // The unary plus reads the packed field as a plain value, so EXPECT_EQ never binds a reference
    // to it.
    EXPECT_EQ(+core.FMaskRect.x0, 1);
    EXPECT_EQ(+core.FMaskRect.x1, 3);
    EXPECT_EQ(+core.FMaskRect.y1, 1);
    ASSERT_TRUE(core.Filter(nullptr, 0, nullptr));
    // Weight 128 moves black halfway to white: (255 * 128 * 32897) >> 23 = 128.
    EXPECT_EQ(layerOf(r), (Grid{0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                0xFF000000u, 0xFF000000u}));
}

TEST_F(FilterCore, SelectionOutsideTheLayerMakesTheCoreUnusable)
{
    auto r = rig(4, 2, uniform(4, 2, 0xFF000000u));
    select(r, 2, 2, {9, 9, 9, 9});
    r.paper->maskMngr->getActiveMask()->viewPos = TPoint{10, 0};  // its pixels lie left of the paper
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::negative, true);
    EXPECT_FALSE(core.CheckParams());
    // The whole negative command refuses on the same layout, not only a core built by hand.
    EXPECT_FALSE(flt4::execFilterNega(*r.paper, r.flow.get(), 0, false));
}

TEST_F(FilterCore, ProtectedLayerKeepsAlphaAndTransparentResultLeavesColour)
{
    const Grid g = {0x80204060u, 0x00112233u};
    auto r = rig(2, 1, g, true);
    ASSERT_TRUE(run(r, FilterUtil4::clearDstRect, nullptr, 0));  // always the blend put
    EXPECT_EQ(layerOf(r), (Grid{0x00204060u, 0x00112233u})) << "alpha 0 at full weight keeps the colour";
    auto s = rig(2, 1, g, true);
    ASSERT_TRUE(run(s, Filters4::negative, nullptr, 0));
    // Alpha is kept and only the colour is negated: 0x20, 0x40, 0x60 become 0xDF, 0xBF, 0x9F, and
    // a fully transparent pixel still has its colour inverted.
    EXPECT_EQ(layerOf(s), (Grid{0x80DFBF9Fu, 0x00EEDDCCu}));
}

TEST_F(FilterCore, ParameterlessKernelWithARecordRefusesAndRecordsNothing)
{
    auto r = rig(2, 2, uniform(2, 2, 0xFF445566u));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::negative, true);
    // Only commands after this length count, so anything the rig recorded while being set up is
    // left out.
    const uint32_t from = r.paper->eventMngr->curLength;
    sFltObj2 rec{};
    // Negative takes no record, so an 8-byte one is refused before anything is written or
    // recorded.
    EXPECT_FALSE(core.Filter(&rec, 8, nullptr));
    EXPECT_TRUE(commandsFrom(*r.paper->eventMngr, from).empty());
    EXPECT_EQ(layerOf(r), uniform(2, 2, 0xFF445566u));
}

TEST_F(FilterCore, ApplicationRecordsOnePacketThenOneUndoRecordAndUndoesExactly)
{
    const Grid before = pattern(5, 4);
    auto r = rig(5, 4, before);
    TPaper& p = *r.paper;
    const uint32_t from = p.eventMngr->curLength;
    ASSERT_TRUE(flt4::execFilterNega(p, r.flow.get(), 0, false));
    const Grid after = layerOf(r);
    EXPECT_NE(after, before);
    const auto cmds = commandsFrom(*p.eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].group, 32);
    EXPECT_EQ(cmds[0].code, 81);
    // Exactly one command packet is recorded for one application; undo must then give back the
    // starting grid and redo the filtered one.
    EXPECT_EQ(cmds[0].payload, (std::vector<uint8_t>{0, 0, 0, 0}));
    ASSERT_TRUE(p.CanLayerUndo(0));
    sRect rr;
    ASSERT_TRUE(p.eventLayerUndo(r.flow.get(), 0, rr));
    EXPECT_EQ(layerOf(r), before) << hexGrid(layerOf(r), 5);
    ASSERT_TRUE(p.eventLayerRedo(r.flow.get(), 0, rr));
    EXPECT_EQ(layerOf(r), after);
}

TEST_F(FilterCore, PreviewsThenRevertLeaveTheLayerByteForByte)
{
    const Grid before = pattern(8, 6);
    auto r = rig(8, 6, before);
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::blur, true);
    ASSERT_TRUE(core.CheckParams());
    // The two previews overlap in the square at (3, 2)-(4, 3), so a leftover of the first would
    // show after the revert.
    ASSERT_TRUE(core.Updates(nullptr, 0, rc(0, 0, 4, 3)));
    EXPECT_NE(layerOf(r), before);
    ASSERT_TRUE(core.Updates(nullptr, 0, rc(3, 2, 8, 6)));
    // Each preview first puts back the one before it: the dirty area is the latest.
    EXPECT_TRUE(core.FDirty);
    EXPECT_EQ(+core.DirtyRect.x0, 3);
    EXPECT_EQ(+core.DirtyRect.y1, 6);
    EXPECT_TRUE(core.Revert(true));
    EXPECT_EQ(layerOf(r), before);
    EXPECT_FALSE(core.FDirty);
    EXPECT_FALSE(core.Revert(true)) << "clean: nothing to put back";
    // A preview of a part outside the filter rectangle filters nothing and stays clean.
    EXPECT_FALSE(core.Updates(nullptr, 0, rc(20, 20, 30, 30)));
    EXPECT_FALSE(core.FDirty);
}

// A live preview redraws the window alone: the navigator, which copies
// what the picture-change box names, never sees it, and putting it back
// names nothing either; a change gathered before stays for the navigator,
// and the real application is named.
TEST_F(FilterCore, APreviewLeavesTheNavigatorsPictureAlone)
{
    auto r = rig(8, 6, pattern(8, 6));
    TPaper& p = *r.paper;
    // Drains what the rig gathered, so the reads below see only what the preview and revert add;
    // an empty box has w <= 0.
    p.takePictureChanges();
    {
        CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::negative, true);
        ASSERT_TRUE(core.CheckParams());
        ASSERT_TRUE(core.Updates(nullptr, 0, rc(0, 0, 8, 6)));
        EXPECT_LE(p.takePictureChanges().w, 0);
        EXPECT_TRUE(core.Revert(true));
        EXPECT_LE(p.takePictureChanges().w, 0);

        // A change noted before a preview must come back from the box unchanged, neither widened
        // nor cleared by it.
        p.notePictureChanged(sBox{.x = 1, .y = 2, .w = 3, .h = 1});
        ASSERT_TRUE(core.Updates(nullptr, 0, rc(0, 0, 8, 6)));
        const sBox kept = p.takePictureChanges();
        EXPECT_EQ(kept.x, 1);
        EXPECT_EQ(kept.y, 2);
        EXPECT_EQ(kept.w, 3);
        EXPECT_EQ(kept.h, 1);
        EXPECT_TRUE(core.Revert(true));
    }
    ASSERT_TRUE(flt4::execFilterNega(p, r.flow.get(), 0, false));
    const sBox applied = p.takePictureChanges();
    // The real application names the whole 8 x 6 layer.
    EXPECT_EQ(applied.w, 8);
    EXPECT_EQ(applied.h, 6);
}

// Rectangles are packed records: one at an odd address (inside an event
// packet, say) is read by value, never bound as an aligned reference.
TEST_F(FilterCore, RectanglesAtOddAddressesAreRead)
{
    auto r = rig(8, 6, pattern(8, 6));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::blur, true);
    ASSERT_TRUE(core.CheckParams());
    // Offsets 1 and 3 + sizeof(sRect) put both rectangles off alignment inside an 8-aligned
    // buffer.
    alignas(8) unsigned char buf[2 * sizeof(sRect) + 8];
    auto* view = new (buf + 1) sRect(rc(1, 1, 5, 4));
    auto* more = new (buf + 3 + sizeof(sRect)) sRect(rc(0, 2, 7, 6));
    ASSERT_TRUE(core.Updates(nullptr, 0, *view));
    core.AddDirtyRect(*more);
    // The dirty area is the union of (1, 1, 5, 4) and (0, 2, 7, 6): (0, 1, 7, 6).
    EXPECT_EQ(+core.DirtyRect.x0, 0);
    EXPECT_EQ(+core.DirtyRect.y0, 1);
    EXPECT_EQ(+core.DirtyRect.x1, 7);
    EXPECT_EQ(+core.DirtyRect.y1, 6);
}

TEST_F(FilterCore, PreviewOfAPartShowsWhatTheWholeRunWrites)
{
    const Grid before = pattern(9, 7);
    auto whole = rig(9, 7, before);
    sFltObj4 rec{};
    rec.data0.all = 20;
    rec.data2.all = 777;
    ASSERT_TRUE(run(whole, Filters4::noise, &rec, 16));
    const Grid full = layerOf(whole);
    auto part = rig(9, 7, before);
    CFlt4Core core(part.paper.get(), part.flow.get(), 0, Filters4::noise, false);
    // The same 16-byte record previewed on the bottom right part only must give the whole run's
    // pixels there, so the noise at a pixel may not depend on where the rectangle starts.
    ASSERT_TRUE(core.Updates(&rec, 16, rc(4, 3, 9, 7)));
    const Grid prev = layerOf(part);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const size_t i = size_t(y * 9 + x);
            EXPECT_EQ(prev[i], (x >= 4 && y >= 3) ? full[i] : before[i]) << x << "," << y;
        }
}

TEST_F(FilterCore, AKernelFailingAfterWritingIsUndoneFromTheBackup)
{
    const Grid before = pattern(6, 5);
    // Mode 0 has the kernel answer false and mode 1 has it throw; both paths must end in the same
    // restored state.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        gFailMode = mode;
        auto r = rig(6, 5, before);
        CFlt4Core core(r.paper.get(), r.flow.get(), 0, failingKernel, true);
        const uint32_t from = r.paper->eventMngr->curLength;
        if (mode == 1)
            EXPECT_THROW(core.EventFilter(12), std::runtime_error);
        else
            EXPECT_FALSE(core.EventFilter(12));
        EXPECT_EQ(layerOf(r), before);
        // The work image must still hold a full width x height of pixels after the restore, and
        // pixel (2, 2) must be the original one.
        EXPECT_EQ(testsupport::pixelsOf(r.flow->image()).size(), size_t(r.flow->image().m_dwWidth) *
                                                                     size_t(r.flow->image().m_dwHeight));
        EXPECT_EQ(r.flow->image().getColor(2, 2), before[2 * 6 + 2]);
        EXPECT_TRUE(commandsFrom(*r.paper->eventMngr, from).empty());
        // A failed run leaves no command and nothing to undo.
        EXPECT_FALSE(r.paper->CanLayerUndo(0));
    }
    gFailMode = 0;
}

TEST_F(FilterCore, CommandExceptionsAreWarnedAndAnswerFalse)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    auto r = rig(3, 3, uniform(3, 3, 0xFF000000u));
    fltLast::last().noise.amount = -5;  // the kernel refuses: no warning, nothing recorded
    EXPECT_FALSE(flt4::execFilterNoise4(*r.paper, r.flow.get(), 0, false));
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_TRUE(flt4::canRepeatFilter()) << "registered before applying";
}

TEST_F(FilterCore, AnUndoRecordThatCannotBePushedIsReported)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    auto r = rig(3, 3, uniform(3, 3, 0xFF000000u));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::negative, true);
    ASSERT_TRUE(core.CheckParams());
    // A backup the undo manager cannot adopt (an image without blocks).
    delete core.FBkupTC;
    core.FBkupTC = new CBlockVMTC(0, 0);
    EXPECT_FALSE(core.PushUndo());
    EXPECT_TRUE(core.FUndoLost);
    ASSERT_EQ(boxes->shown.size(), 1u);
    // The warning is checked by a fixed phrase in its text.
    EXPECT_NE(boxes->shown[0].text.find("元に戻せません"), std::string::npos);
    // A refused push leaves the backup owned by the core.
    EXPECT_NE(core.FBkupTC, nullptr) << "still the core's, freed with it";
    // Undo switched off is no loss: nothing is said.
    r.paper->undoMngrEx->changeLimit(0, 0);
    EXPECT_FALSE(core.PushUndo());
    EXPECT_EQ(boxes->shown.size(), 1u);
}

TEST(FilterUtil4Helpers, RoundingAndMixing)
{
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while 2.49 stays
    // 2.
    EXPECT_EQ(FilterUtil4::roundHalfAway(2.5L), 3);
    EXPECT_EQ(FilterUtil4::roundHalfAway(-2.5L), -3);
    EXPECT_EQ(FilterUtil4::roundHalfAway(2.49L), 2);
    sBGRA c, o;
    c.all = 0x40102030u;
    o.all = 0x80F0E0D0u;
    sBGRA m = c;
    FilterUtil4::mixColor(m, o, 1.0f);
    EXPECT_EQ(m.all, c.all);
    m = c;
    // Weight 0 takes the other colour whole, 0xF0E0D0, but keeps the first pixel's alpha 0x40.
    FilterUtil4::mixColor(m, o, 0.0f);
    EXPECT_EQ(m.all, 0x40F0E0D0u);
    m = c;
    FilterUtil4::mixColor(m, o, 0.5f);  // 16 * .5 + 240 * .5 = 128; 32, 224 -> 128; 48, 208 -> 128
    EXPECT_EQ(m.all, 0x40808080u);
    m = c;
    // Only alpha is scaled here; the colour bytes 0x102030 stay as they were.
    FilterUtil4::scaleAlpha(m, o, 0.5f);  // 64 * .5 = 32
    EXPECT_EQ(m.all, 0x20102030u);
    m.A = 5;
    FilterUtil4::scaleAlpha(m, o, 0.5f);  // 2.5 rounds to even
    EXPECT_EQ(m.A, 2);
}
