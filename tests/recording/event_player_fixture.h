// A recording paper and a replaying one: the first is drawn on live (its
// stream records everything), its stream is saved and loaded into the second
// paper's recorder, which plays it back onto a fresh paper.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/grad_profile.h"
#include "brush/grade_map.h"
#include "brush/tone_mngr.h"
#include "document/flow_image.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "recording/event_file.h"
#include "recording/event_mngr.h"
#include "tests/document/move_transform.h"
#include "tests/document/paint_main.h"
#include "tests/document/paper_fixture.h"
#include "tests/document/paper_history_harness.h"

namespace playertest {

// One paper with its window and work image; made under the caller's
// services. The window's free transformer is the tests' move transformer.
struct PaperUnderTest {
    transformtest::TransformWindow window;
    std::unique_ptr<TPaper> paper;
    std::unique_ptr<TFlowImage> flow;

    bool make()
    {
        paper = TPaper::Create(&window);
        if (!paper) return false;
        window.paper = paper.get();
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
        if (paper) paper->doTransformEnd(false);
        Paper::setActiveDrawWindow(nullptr);
        paper.reset();
    }
};

// A small live drawing, all recorded: a stroke, an added layer at 180, a
// second stroke on it, its opacity lowered to 140. False when a step fails.
inline bool drawTwoLayerSample(PaperUnderTest& rec, TStroke& st)
{
    TPaper& p = *rec.paper;
    TFlowImage* flow = rec.flow.get();
    auto stroke = [&](float x0, float y0, float x1, float y1, uint32_t col) {
        st.m_drawLayer = p.ActiveLayer();
        st.m_drawColor = col;
        st.m_penWidth = 3;
        if (!p.strokeBegin(flow, &st, x0, y0, 0.5f, true)) return false;
        for (int k = 1; k <= 12; ++k)
            p.strokeAdd(flow, &st, x0 + (x1 - x0) * float(k) / 12, y0 + (y1 - y0) * float(k) / 12, 0.8f, nullptr, true);
        sBox b{};
        p.strokeEnd(flow, &st, nullptr, b, true);
        return true;
    };
    if (!stroke(3, 4, 35, 25, 0x2040C0) || !p.eventLayerAdd(flow, 1, 50, 40, LM_STD, 180, true, true)) return false;
    p.EventLayerActive(flow, 1);
    if (!stroke(30, 2, 5, 28, 0xC02010)) return false;
    p.EventLayerTrans(1, 140, true);
    return true;
}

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

// A palette whose nib the test chooses (nullptr: the renderer's own).
class NibPalette : public papertest::HeadlessPalette {
public:
    IPenShapeObj* GetPenNibObj() override { return nib; }
    void SetPlayPenMtd(const CGradeMapObj* map, const IPenShapeObj* shape, const SPenRenderAttr& attr,
                       const SStrokeParam&, bool, bool useTone) override
    {
        ++shown;
        shownMap = map ? map->mapParam : SGradeMapParam{};
        shownNib = shape;
        shownAttr = attr;
        shownTone = useTone;
    }
    IPenShapeObj* nib = nullptr;
    int shown = 0;  // SetPlayPenMtd calls
    SGradeMapParam shownMap{};
    const IPenShapeObj* shownNib = nullptr;
    SPenRenderAttr shownAttr{};
    bool shownTone = false;
};

// A main window with a tone set of the test's (nullptr: none).
class ToneMain : public papertest::PaintMain {
public:
    IToneMngr* getToneMngr() override { return tones; }
    IGradMngr* getGradMngr() override { return grads; }
    CToneMngr* tones = nullptr;
    IGradMngr* grads = nullptr;
};

// A live tone set: a drawn dot pattern, a stored image pattern and a
// generated tone, the first current.
inline std::unique_ptr<CToneMngr> makeToneSet()
{
    auto t = std::make_unique<CToneMngr>();
    t->appendPattern(10.0f, 10.0f, 5.0f, 2.0f);
    TChannel ch(7, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) *ch.seek(x, y) = uint8_t(x * 40 + y * 25);
    t->appendPattern(ch, 100, nullptr);
    evBrush::SToneAttr a;
    a.pattern = 0;
    a.dpi = 600;
    a.line = 75;
    a.percent = 35;
    a.degree = 45;
    a.name = "網点";
    t->appendTone(a, true, nullptr);
    t->setCurPat(0);
    return t;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        saved = paperServices::paperEnv();
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
        main.grads = gradSet.get();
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

    // A fresh paper started on the event file at path, as a document window
    // (or, renderMode, a batch render) opens one.
    eEvStartStat startReplayFile(PaperUnderTest& p, const std::string& path, bool renderMode)
    {
        if (!p.make()) return ersErrOther;
        p.window.playing = true;
        eventFile::installPlayFileLoader();
        CEventMngr& m = *p.paper->eventMngr;
        m.playRenderMode = renderMode;
        const eEvStartStat r = m.startPlaying(path);
        std::string ext;
        if (r == ersOK && m.getPlayFileVersion(ext) >= 32) p.paper->startPaintModeZB5();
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

    ToneMain main;
    // The main window's gradient set, as the program always has one.
    std::unique_ptr<IGradMngr> gradSet = gradProfile::makeDefaultSet();
    NibPalette palette;
    papertest::FixedProfile profile;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    SPaperEnv saved;
};

}  // namespace playertest
