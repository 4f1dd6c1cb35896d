// The document history and the event stream stay in step: records that
// could never step are refused with their event, a record dropped by a
// failed step does not leave the recorder a unit ahead, and a seeded random
// run of strokes, layer, selection and mask commands, undo and redo gives
// every earlier document back byte for byte.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "document/undo_mngr_ex.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/document/paper_events_fixture.h"

namespace {

using eventtest::kH;
using eventtest::kW;
using eventtest::PaperEventsTest;
using paperhistory::snapshot;

void stroke(TPaper& p, TFlowImage* f, TStroke* st, float x0, float y0, float x1, float y1)
{
    st->m_drawLayer = p.ActiveLayer();
    sBox b{};
    if (!p.strokeBegin(f, st, x0, y0, 1, true)) return;
    p.strokeAdd(f, st, (x0 + x1) / 2, (y0 + y1) / 2, 1, nullptr, true);
    p.strokeAdd(f, st, x1, y1, 1, nullptr, true);
    p.strokeEnd(f, st, nullptr, b, true);
}

TEST_F(PaperEventsTest, RecordsOfNothingAreRefusedWithTheirEvent)
{
    useDoc();
    CLayerData* ld = paper->getLayerData(1);
    // At the manager: a box beside the image, and an empty box, of each kind.
    const struct {
        sBox box;
        udCmdName cn;
    } boxes[] = {
        {{.x = 100, .y = 0, .w = 8, .h = 8}, udcnCmdFlipLR},
        {{.x = 0, .y = -20, .w = 8, .h = 8}, udcnImageBox},
        {{.x = 4, .y = 4, .w = 0, .h = 8}, udcnCmdNot},
        {{.x = 4, .y = 4, .w = 8, .h = 0}, udcnImageBox},
        {{.x = -50, .y = 0, .w = 10, .h = 10}, udcnAlphaFill},
    };
    for (const auto& c : boxes) {
        sBox b = c.box;
        EXPECT_FALSE(paper->undoMngrEx->pushUndo(ld, b, c.cn)) << int(c.cn) << " at " << int32_t(c.box.x) << "," << int32_t(c.box.y);
    }
    EXPECT_EQ(records(), 0);

    // At the paper: a selection beside the layer flips nothing, records
    // nothing.
    ld->viewPos = TPoint{0, 0};
    paper->getLayerData(1)->imageTC->Resize(10, 10);
    CMaskData* md = paper->maskMngr->getActiveMask();
    md->createMask(kW, kH);
    md->maskTC->fillArea(sBox{.x = 20, .y = 20, .w = 6, .h = 6}, 255);
    const uint32_t len = paper->eventMngr->curLength;
    EXPECT_FALSE(paper->eventLayerFlipLR(flow.get(), 1, true));
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_EQ(records(), 0);
}

TEST_F(PaperEventsTest, ARecordThatCannotStepDoesNotLeaveTheRecorderAhead)
{
    useDoc();
    paper->EventLayerActive(flow.get(), 0);
    stroke(*paper, flow.get(), &main.stroke, 4, 4, 30, 20);
    ASSERT_EQ(records(), 1);
    const auto painted = snapshot(*paper);
    ASSERT_TRUE(paper->EventLayerVisible(2, true, true));
    ASSERT_EQ(records(), 2);
    // The layer the top record names goes without a record (as a bad
    // replay or another fault might do it): its undo step must fail.
    ASSERT_TRUE(paper->DeleteLayer(2));
    const uint32_t len = paper->eventMngr->curLength;
    const auto now = snapshot(*paper);
    sRect r{};
    EXPECT_FALSE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    // The stroke stays in the document and in the stream: a further undo
    // must not take the visibility unit away with the stroke's pixels.
    paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r);
    EXPECT_TRUE(snapshot(*paper) == now);
    EXPECT_EQ(paper->eventMngr->curLength, len);
    EXPECT_FALSE(snapshot(*paper) == painted);  // (the layer is gone, the stroke is not)
    // New work is undone in step again.
    stroke(*paper, flow.get(), &main.stroke, 2, 20, 20, 2);
    const int32_t u = units();
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
    EXPECT_TRUE(snapshot(*paper) == now);
    EXPECT_EQ(units(), u - 1);
    // The stroke's unit is gone; only the status records the undo appends
    // (the layer it leaves active) follow.
    const CEventMngr& m = *paper->eventMngr;
    ASSERT_GE(m.curLength, len);
    for (uint32_t pos = len; pos < m.curLength;) {
        SEventHdr h{};
        ASSERT_EQ(m.readAt(pos, &h, 2), 2u);
        EXPECT_EQ(h.group, 0) << pos;
        const int32_t size = m.getPacketSize(h, pos + 2);
        ASSERT_GE(size, 0);
        pos += 2 + uint32_t(size);
    }
}

TEST_F(PaperEventsTest, ARecorderBehindTheHistoryIsRepairedAtTheBottom)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    useDoc();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(paper->EventLayerTrans(1, 10 * (i + 1), true));
    // The recorder forgot its oldest units (its ring became smaller).
    ASSERT_TRUE(paper->eventMngr->changeBufSize(3, 3));
    ASSERT_LT(units(), records());
    sRect r{};
    ASSERT_TRUE(paper->eventLayerUndo(flow.get(), 1, r));
    EXPECT_EQ(paper->getLayerData(1)->trans, 30);
    // The records the recorder had no unit for went; it is repaired, not
    // reported broken.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, zbRes::loadString(zbStr::S_PAPER_EVENT_REPAIRED));
    EXPECT_LE(records(), 2);
}

TEST_F(PaperEventsTest, MemoryFiguresAndTheOldPerLayerUndo)
{
    useDoc();
    int64_t layer = 0, undo = 0;
    const int64_t before = paper->UsedMemory(layer, undo);
    EXPECT_EQ(undo, 0);
    EXPECT_GE(before, int64_t(kW) * kH * 9 + layer);
    ASSERT_TRUE(paper->EventLayerClear(flow.get(), 1, true));
    int64_t layer2 = 0, undo2 = 0;
    const int64_t after = paper->UsedMemory(layer2, undo2);
    // The whole-layer record holds at least the layer's pixels.
    EXPECT_GE(undo2, int64_t(kW) * kH * 4);
    EXPECT_EQ(undo2, paper->calcUndoMemSize());
    EXPECT_EQ(after - before, (layer2 - layer) + undo2);

    // Without a document undo manager the layer's own history answers.
    paper->undoMngrEx.reset();
    CLayerData* ld = paper->getLayerData(1);
    ld->undoMngr = std::make_unique<CUndoMngr>(8, 8);
    undofake::paint(*ld->imageTC, 5);  // (the clear left it uniform)
    const auto kept = snapshot(*paper);
    ASSERT_TRUE(paper->UndoStock(1, udcnImageAll));
    EXPECT_GT(paper->UndoBufferSize(1), 0);
    undofake::paint(*ld->imageTC, 99);
    sRect r{};
    ASSERT_TRUE(paper->orgEventLayerUndo(flow.get(), 1, nullptr, false, r));
    EXPECT_TRUE(snapshot(*paper) == kept);
    EXPECT_FALSE(paper->orgEventLayerUndo(flow.get(), 1, nullptr, false, r));
}

TEST_F(PaperEventsTest, RandomSequencesUndoToEveryEarlierDocument)
{
    paperhistory::RandomHistory h;
    TStroke* st = &main.stroke;
    // Live commands act on the active layer (undo makes the layer it touches
    // active, so the active index comes back only for those); the stack
    // commands choose where.
    auto anyLayer = [](TPaper& p, std::mt19937& rng) { return int32_t(rng() % uint32_t(p.getLayerCount())); };
    auto act = [](TPaper& p, std::mt19937&) { return p.ActiveLayer(); };
    h.addCommand("stroke", [st](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t u = p.eventMngr->getUndoCnt();
        const uint32_t len = p.eventMngr->curLength;
        stroke(p, f, st, float(rng() % kW), float(rng() % kH), float(rng() % kW), float(rng() % kH));
        return p.eventMngr->getUndoCnt() != u || p.eventMngr->curLength != len;
    });
    h.addCommand("add", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerAdd(f, int32_t(rng() % uint32_t(p.getLayerCount() + 1)), 20 + int32_t(rng() % 40),
                               20 + int32_t(rng() % 30), int(rng() % 22), uint8_t(rng()), true, true);
    });
    h.addCommand("delete", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.EventLayerDelete(f, act(p, rng), true);
    });
    h.addCommand("duplicate", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.getLayerCount() < 8 && p.eventLayerCopy(f, act(p, rng), true);
    });
    h.addCommand("reorder", [anyLayer](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.EventLayerInsert(f, p.ActiveLayer(), anyLayer(p, rng), true);
    });
    h.addCommand("rename", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerName(f, act(p, rng), rng() % 2 ? u"影" : u"光", true);
    });
    h.addCommand("visible", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        const int32_t i = act(p, rng);
        return p.EventLayerVisible(i, !p.getLayerData(i)->visible, true);
    });
    h.addCommand("opacity", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.EventLayerTrans(act(p, rng), int32_t(rng() % 256), true);
    });
    h.addCommand("mode", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.EventLayerMode(act(p, rng), int32_t(rng() % 22), true);
    });
    h.addCommand("dither", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventLayerDither(act(p, rng), rng() % 2 == 0, uint8_t(rng()), true);
    });
    h.addCommand("protect", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventLayerMaskProtected(act(p, rng), -1, true);
    });
    h.addCommand("show only", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventLayerVisOnly(act(p, rng), true);
    });
    h.addCommand("show all", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventLayerVisAll(act(p, rng), rng() % 2 == 0, true);
    });
    h.addCommand("flip visibility", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventLayerVisFlip(act(p, rng), true);
    });
    h.addCommand("layer command", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerCmd(f, act(p, rng), udCmdName(udcnCmdFlipLR + rng() % 4), true);
    });
    h.addCommand("selection command", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        // Without a selection the command makes one, recorded.
        if (!p.hasActiveMaskImage()) return p.eventSelectRect(f, p.ActiveLayer(), {5, 3}, {22, 14}, matNew, true);
        return p.eventLayerCmdEx(f, act(p, rng), -1, udCmdName(udcnCmdFlipLR + rng() % 4), rng() % 2 == 0,
                                 true);
    });
    h.addCommand("document command", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const udCmdName cn = udCmdName(udcnCmdVisFlipLR + rng() % 4);
        return rng() % 2 ? p.eventAllLayerCmd(f, cn, true) : p.eventVisLayerCmd(f, cn, true);
    });
    h.addCommand("paper colour", [](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.EventEditPC(rng() & 0xFFFFFF, true);
    });
    // Canvas commands keep the paper between about 20 and 60 pixels a side.
    h.addCommand("canvas size", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventEditResize(f, 20 + int32_t(rng() % 40), 15 + int32_t(rng() % 30), int32_t(rng() % 9),
                                 int32_t(rng() % 2), true);
    });
    h.addCommand("crop", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const sSize ps = p.m_paperSize;
        const int32_t x = int32_t(rng() % 5), y = int32_t(rng() % 5);
        if (ps.x - x < 12 || ps.y - y < 12) return false;
        return p.eventEditCrop(f, p.ActiveLayer(), sBox{.x = x, .y = y, .w = ps.x - x, .h = ps.y - y - 1}, true, 1);
    });
    h.addCommand("resolution", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t w = 20 + int32_t(rng() % 40), h = 15 + int32_t(rng() % 30);
        switch (rng() % 3) {
        case 0: return p.eventEditResolutionOld(f, w, h, 1, true);
        case 1: return p.eventEditResolutionHQ(f, w, h, 1, true);
        default: return p.eventEditResolutionHQ2(f, w, h, 1, true);
        }
    });
    h.addCommand("turn the document", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.EventEditRotate(f, rng() % 2 == 0, true);
    });
    h.addCommand("turn", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerRotate90(f, act(p, rng), rng() % 2 == 0, true);
    });
    h.addCommand("rotate", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerRotate2(f, act(p, rng), float(rng() % 360), true);
    });
    h.addCommand("zoom", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerZoom(f, act(p, rng), 10 + int32_t(rng() % 60), 10 + int32_t(rng() % 50), true);
    });
    h.addCommand("clear", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.EventLayerClear(f, act(p, rng), true);
    });
    h.addCommand("merge visible", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventBindLayerAll(f, rng() % 2 == 0, int32_t(rng() % 2), true);
    });
    h.addCommand("merge down", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return rng() % 2 ? p.EventLayerCombLower(f, act(p, rng), true)
                         : p.eventLayerBindBelow(f, act(p, rng), int32_t(rng() % 4), true);
    });
    h.addCommand("paste", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        TMTC tc;
        tc.Resize(5 + int32_t(rng() % 50), 5 + int32_t(rng() % 40));
        for (int32_t y = 0; y < tc.m_dwHeight; ++y)
            for (int32_t x = 0; x < tc.m_dwWidth; ++x) tc.seekBGRA(x, y)->all = rng();
        switch (rng() % 3) {
        case 0: return p.eventPasteNewLayer(f, &tc, nullptr, nullptr, true);
        case 1: return p.eventPasteNewLayerA(f, &tc, nullptr, nullptr, true);
        default: return p.eventLayerPaste(f, p.ActiveLayer(), &tc, nullptr, nullptr, true);
        }
    });
    h.addCommand("move", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t dx = int32_t(rng() % 21) - 10, dy = int32_t(rng() % 21) - 10;
        return (dx || dy) && p.eventLayerMove(f, p.ActiveLayer(), dx, dy, true);
    });
    h.addCommand("move with the selection", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        if (!p.hasActiveMaskImage()) return p.eventSelectRect(f, p.ActiveLayer(), {8, 6}, {18, 16}, matNew, true);
        const TPoint ofs{int32_t(rng() % 11) - 5, int32_t(rng() % 11) - 5};
        return (ofs.x || ofs.y) && p.eventLayerSelectMove(f, p.ActiveLayer(), -1, ofs, true);
    });
    h.addCommand("cut outside", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerCutOutside(f, act(p, rng), true);
    });

    // Split, cut and the selection move use what the recorded selection
    // commands left in the current mask.
    paperhistory::addGroupCommands(h, [](TPaper& p, std::mt19937&) { p.bEnbMask = p.hasActiveMaskImage(); });

    paperhistory::addSelectionCommands(h);
    h.maskPixels = true;

    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        useDoc();
        h.run(*paper, flow.get(), seed, 200);
        if (HasFailure()) break;
    }
    EXPECT_GT(h.undos, 80);
    EXPECT_GT(h.redos, 20);
}

}  // namespace
