// A recording paper and a replaying one: the first is drawn on live (its
// stream records everything), its stream is saved and loaded into the second
// paper's recorder, which plays it back onto a fresh paper.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "recording/event_mngr.h"
#include "tests/document/paint_main.h"
#include "tests/document/paper_fixture.h"
#include "tests/document/paper_history_harness.h"

namespace playertest {

// One paper with its window and work image; made under the caller's services.
struct PaperUnderTest {
    papertest::HeadlessWindow window{sSize{64, 48}};
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;

    bool make()
    {
        paper = TPaper::Create(&window);
        if (!paper) return false;
        flow = std::make_unique<TFlowImage>(paper.get());
        window.flow = flow.get();
        return true;
    }
    // A created paper of w x h that records, with undo and every paint level.
    bool create(int32_t w, int32_t h)
    {
        if (!make()) return false;
        if (!paper->eventEditCreate("/tmp/doc/rec.lvn", flow.get(), w, h, w, h, 72, false, false)) return false;
        return paper->makeUndoMngrEx() && paper->startPaintModeZB5();
    }
    ~PaperUnderTest()
    {
        Paper::setActiveDrawWindow(nullptr);
        paper.reset();
    }
};

// The recorded part of a paper's stream, as an event file would carry it.
struct SavedStream {
    std::vector<uint8_t> bytes;
    uint32_t units = 0;
};

inline SavedStream saveStream(CEventMngr& m)
{
    TMemoryStream ms;
    m.saveDataAll(ms);
    SavedStream s;
    s.bytes = ms.Bytes();
    s.bytes.resize(size_t(ms.Size()));
    s.units = m.eventCnt;
    return s;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        saved = paperServices::paperEnv();
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    }
    void TearDown() override { paperServices::paperEnv() = saved; }

    // A fresh paper whose recorder holds bytes, started for playback.
    eEvStartStat startReplay(PaperUnderTest& p, const std::vector<uint8_t>& bytes, uint32_t units,
                             bool renderMode = false)
    {
        if (!p.make()) return ersErrOther;
        p.window.playing = true;
        TMemoryStream ms;
        if (!bytes.empty()) ms.Write(bytes.data(), int64_t(bytes.size()));
        ms.SetPosition(0);
        CEventMngr& m = *p.paper->eventMngr;
        if (m.loadData(ms, int32_t(bytes.size()), int32_t(units)) != bytes.size()) return ersErrFile;
        m.playRenderMode = renderMode;
        const eEvStartStat r = m.startPlayingLoaded();
        if (r == ersOK) p.paper->startPaintModeZB5();
        return r;
    }

    // Plays to the end; answers the last result (bounded by maxSteps).
    eEvPlayStat playAll(PaperUnderTest& p, int maxSteps = 100000, int* steps = nullptr)
    {
        eEvPlayStat r = epsContinue;
        int n = 0;
        while (r == epsContinue && n < maxSteps) {
            r = p.paper->eventMngr->playEventSingle();
            ++n;
        }
        if (steps) *steps = n;
        return r;
    }

    papertest::PaintMain main;
    papertest::HeadlessPalette palette;
    papertest::FixedProfile profile;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    SPaperEnv saved;
};

}  // namespace playertest
