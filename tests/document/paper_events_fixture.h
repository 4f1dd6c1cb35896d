// A small document for the event tests: a 40 x 30 paper with three layers of
// distinct pixels (the top one hidden), layer 1 active, recording, with the
// document undo manager; and readers of the stream's last bytes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "document/paint_procs.h"
#include "document/paper.h"
#include "tests/document/paper_fixture.h"
#include "tests/document/paper_history_harness.h"
#include "tests/document/undo_fakes.h"

namespace eventtest {

constexpr int32_t kW = 40, kH = 30;

using Call = std::function<bool(TPaper&, TFlowImage*, bool undo)>;

// One row of an event-method table.
struct SRow {
    const char* name;
    Call call;
    // The command packet as the layout gives it (group, code, payload), or
    // only its head when the payload is a layer record or an image.
    std::vector<uint8_t> packet;
    bool headOnly = false;
    // Done first on every paper, without recording.
    Call prep = nullptr;
};

class PaperEventsTest : public papertest::PaperEnvTest {
protected:

    void SetUp() override
    {
        PaperEnvTest::SetUp();
        Paper::initPixelProcs();
    }
    void TearDown() override
    {
        Paper::setActiveDrawWindow(nullptr);
        paper.reset();
        PaperEnvTest::TearDown();
    }

    // The document, built without recording; the history starts empty.
    std::unique_ptr<TPaper> makeDoc()
    {
        auto p = makePaper(kW, kH);
        if (!p) return p;
        p->eventLayerAdd(flow.get(), 1, kW, kH, LM_STD, 255, true, false);
        p->eventLayerAdd(flow.get(), 2, kW, kH, LM_MUL, 200, false, false);
        for (int32_t i = 0; i < 3; ++i) undofake::paint(*p->getLayerData(i)->imageTC, 0x1000u * uint32_t(i + 1));
        for (int32_t i = 0; i < 3; ++i) p->getLayerData(i)->updatePreview();
        p->EventLayerActive(flow.get(), 1);
        p->disposeUndoAll();
        return p;
    }

    void useDoc() { paper = makeDoc(); }

    // The last n bytes of the stream.
    std::vector<uint8_t> tail(size_t n) const
    {
        std::vector<uint8_t> b(n);
        const uint32_t len = paper->eventMngr->curLength;
        if (n > len || paper->eventMngr->readDataEx(len - uint32_t(n), b.data(), uint32_t(n)) != n) b.clear();
        return b;
    }

    // The stream ends at its size cap: any further packet fails.
    void fillStream()
    {
        CEventMngr* em = paper->eventMngr.get();
        em->setMaxLength(2 * em->unitLen);
        const uint32_t pad = em->getMaxLength() - 1 - em->curLength;
        std::vector<uint8_t> zeros(pad);
        ASSERT_EQ(em->writeDataEx(zeros.data(), int32_t(pad)), pad);
    }

    // Called live, the row records its packet and one undo record, and
    // do -> undo -> redo -> undo gives back every byte with the recorder in
    // step; the player's call (record flag off) builds the same document and
    // records nothing; a packet that cannot be written changes nothing.
    // maskPixels: compare the masks' pixels too (for events that change them).
    void checkEventRow(const SRow& row, bool maskPixels = false)
    {
        auto snap = [maskPixels](const TPaper& p, bool withIds = true) {
            return paperhistory::snapshot(p, withIds, maskPixels);
        };
        SCOPED_TRACE(row.name);
        useDoc();
        ASSERT_TRUE(paper);
        if (row.prep) {
            ASSERT_TRUE(row.prep(*paper, flow.get(), false));
        }
        const auto before = snap(*paper);
        const int32_t u0 = units(), r0 = records();

        ASSERT_TRUE(row.call(*paper, flow.get(), true));
        const auto after = snap(*paper);
        EXPECT_FALSE(after == before);
        EXPECT_EQ(units(), u0 + 1);
        EXPECT_EQ(records(), r0 + 1);
        SEventHdr hdr{};
        ASSERT_TRUE(paper->eventMngr->peekLastUnitHeader(hdr));
        EXPECT_EQ(hdr.group, row.packet[0]);
        EXPECT_EQ(hdr.code, row.packet[1]);
        if (!row.headOnly) {
            EXPECT_EQ(tail(row.packet.size()), row.packet);
        }

        sRect r{};
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snap(*paper) == before)
            << "undo\n" << before.summary << "\n--\n" << snap(*paper).summary;
        EXPECT_EQ(units(), u0);
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snap(*paper) == after)
            << "redo\n" << after.summary << "\n--\n" << snap(*paper).summary;
        EXPECT_EQ(units(), u0 + 1);
        ASSERT_TRUE(paper->eventLayerUndo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snap(*paper) == before) << "second undo";
        EXPECT_EQ(units(), u0);

        auto replay = makeDoc();
        ASSERT_TRUE(replay);
        std::swap(paper, replay);
        if (row.prep) {
            ASSERT_TRUE(row.prep(*paper, flow.get(), false));
        }
        const uint32_t len = paper->eventMngr->curLength;
        const int32_t rr = records();
        EXPECT_TRUE(row.call(*paper, flow.get(), false));
        EXPECT_EQ(paper->eventMngr->curLength, len);
        EXPECT_EQ(records(), rr);
        // The live paper is undone now; compare with its redone state.
        std::swap(paper, replay);
        ASSERT_TRUE(paper->eventLayerRedo(flow.get(), paper->ActiveLayer(), r));
        EXPECT_TRUE(snap(*paper, false) == snap(*replay, false))
            << "replay\n" << snap(*paper, false).summary << "\n--\n"
            << snap(*replay, false).summary;
        replay.reset();

        useDoc();
        if (row.prep) {
            ASSERT_TRUE(row.prep(*paper, flow.get(), false));
        }
        fillStream();
        const auto full = snap(*paper);
        const uint32_t fullLen = paper->eventMngr->curLength;
        EXPECT_FALSE(row.call(*paper, flow.get(), true));
        EXPECT_TRUE(snap(*paper) == full)
            << "full stream\n" << full.summary << "\n--\n" << snap(*paper).summary;
        EXPECT_EQ(paper->eventMngr->curLength, fullLen);
        EXPECT_EQ(records(), 0);
    }

    int32_t units() const { return paper->eventMngr->getUndoCnt(); }
    int32_t records() const { return paper->undoMngrEx->getUndoCnt(); }

    std::unique_ptr<TPaper> paper;
};

}  // namespace eventtest
