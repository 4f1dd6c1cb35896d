// A small document for the event tests: a 40 x 30 paper with three layers of
// distinct pixels (the top one hidden), layer 1 active, recording, with the
// document undo manager; and readers of the stream's last bytes.
#pragma once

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

    int32_t units() const { return paper->eventMngr->getUndoCnt(); }
    int32_t records() const { return paper->undoMngrEx->getUndoCnt(); }

    std::unique_ptr<TPaper> paper;
};

}  // namespace eventtest
