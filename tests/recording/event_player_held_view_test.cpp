// A replay played at once holds the view work back and shows it once at the
// end: the composed view, its zoom caches, the window, the paper preview and
// the layer thumbnails come out as the per-dab replay leaves them.
#include <vector>

#include "tests/recording/event_player_fixture.h"

namespace {

using namespace playertest;

std::vector<uint32_t> pixelsOf(const TMTC* tc)
{
    std::vector<uint32_t> px;
    if (!tc || !tc->isEnable()) return px;
    for (int32_t y = 0; y < tc->m_dwHeight; ++y)
        for (int32_t x = 0; x < tc->m_dwWidth; ++x) px.push_back(tc->getColor(x, y));
    return px;
}

// Everything the view work draws, in one comparable list.
struct Shown {
    std::vector<uint32_t> view, screen, preview;
    std::vector<std::vector<uint32_t>> caches, thumbs;
    bool operator==(const Shown&) const = default;
};

Shown shownBy(PaperUnderTest& p)
{
    Shown s;
    TPaper& paper = *p.paper;
    s.view = pixelsOf(paper.m_vram.get());
    s.screen = pixelsOf(&p.window.screen);
    s.preview = pixelsOf(paper.m_preview.get());
    for (int32_t i = 0; i < TPaper::kZoomCacheCount; ++i) s.caches.push_back(pixelsOf(paper.zoomCache(i)));
    for (int32_t i = 0; i < paper.getLayerCount(); ++i) s.thumbs.push_back(pixelsOf(paper.getLayerData(i)->previewTC));
    return s;
}

class HeldView : public PlayerTest {
protected:
    // Strokes of each engine on two layers (the second smaller and moved),
    // with opacity changes between them.
    SavedStream drawing()
    {
        PaperUnderTest rec;
        EXPECT_TRUE(rec.create(60, 44));
        TPaper& p = *rec.paper;
        TFlowImage* flow = rec.flow.get();
        TStroke& st = main.stroke;
        auto stroke = [&](ePaintLevel lv, float x0, float y0, float x1, float y1, uint32_t col) {
            EXPECT_TRUE(p.changePaintLevel(lv));
            st.m_drawLayer = p.ActiveLayer();
            st.m_drawColor = col;
            st.m_penWidth = 4;
            ASSERT_TRUE(p.strokeBegin(flow, &st, x0, y0, 0.5f, true));
            for (int k = 1; k <= 14; ++k)
                p.strokeAdd(flow, &st, x0 + (x1 - x0) * float(k) / 14, y0 + (y1 - y0) * float(k) / 14, 0.9f,
                            nullptr, true);
            sBox b{};
            p.strokeEnd(flow, &st, nullptr, b, true);
        };
        stroke(PAINT_LEVEL_zB2, 3, 4, 50, 30, 0x2040C0);
        stroke(PAINT_LEVEL_zB4, 50, 5, 8, 38, 0x30A040);
        EXPECT_TRUE(p.eventLayerAdd(flow, 1, 40, 30, LM_STD, 180, true, true));
        p.EventLayerActive(flow, 1);
        stroke(PAINT_LEVEL_zB5, 2, 2, 45, 40, 0xC02010);
        p.EventLayerTrans(1, 140, true);
        stroke(PAINT_LEVEL_zB4, 40, 2, 5, 28, 0x808000);
        return saveStream(*p.eventMngr);
    }

    void start(PaperUnderTest& p, const SavedStream& s, bool atOnce)
    {
        ASSERT_TRUE(p.make());
        p.window.playing = true;
        ASSERT_TRUE(p.paper->m_preview->Resize(15, 11));
        p.paper->m_preview->fillAll(0xFF000000u);
        TMemoryStream ms;
        ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
        ms.SetPosition(0);
        CEventMngr& m = *p.paper->eventMngr;
        ASSERT_EQ(m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)), s.bytes.size());
        m.playAtOnce = atOnce;
        p.window.screen.fillAll(0);
        ASSERT_EQ(m.startPlayingLoaded(), ersOK);
        p.paper->startPaintModeZB5();
        shownWhole(p);
    }

    // A step as a window plays it: a refresh it asks for redraws everything.
    static eEvPlayStat step(PaperUnderTest& p)
    {
        CEventMngr& m = *p.paper->eventMngr;
        const eEvPlayStat r = m.playEventSingle();
        if (!p.paper->viewHeld() && (m.playUpdt & updtRefresh)) shownWhole(p);
        return r;
    }
    static void shownWhole(PaperUnderTest& p)
    {
        TPaper& paper = *p.paper;
        if (paper.viewHeld()) return;
        paper.UpdateVRAM(false, true);
        paper.PreviewRefresh(true, 0);
        const sRect r{.x0 = 0, .y0 = 0, .x1 = paper.m_paperSize.x, .y1 = paper.m_paperSize.y};
        paper.updateViewPart(&p.window, &r);
    }
    static eEvPlayStat playOn(PaperUnderTest& p)
    {
        eEvPlayStat r = epsContinue;
        for (int n = 0; r == epsContinue && n < 100000; ++n) r = step(p);
        return r;
    }
};

TEST_F(HeldView, PlayedAtOnceShowsWhatThePerDabReplayShows)
{
    const SavedStream s = drawing();
    PaperUnderTest dabs, held;
    start(dabs, s, false);
    start(held, s, true);
    EXPECT_FALSE(dabs.paper->viewHeld());
    EXPECT_TRUE(held.paper->viewHeld());
    ASSERT_EQ(playOn(dabs), epsEnd);

    // Nothing reaches the window or the thumbnails before the end.
    CEventMngr& m = *held.paper->eventMngr;
    const Shown before = shownBy(held);
    eEvPlayStat r = epsContinue;
    while (r == epsContinue) {
        r = m.playEventSingle();
        if (r == epsContinue) {
            ASSERT_EQ(shownBy(held).screen, before.screen);
            ASSERT_EQ(shownBy(held).preview, before.preview);
        }
    }
    ASSERT_EQ(r, epsEnd);
    EXPECT_FALSE(held.paper->viewHeld());

    const Shown want = shownBy(dabs), got = shownBy(held);
    ASSERT_EQ(got.thumbs.size(), 2u);
    EXPECT_NE(got.view, before.view);
    EXPECT_NE(got.preview, before.preview);
    EXPECT_EQ(got.view, want.view);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.preview, want.preview);
    EXPECT_EQ(got.caches, want.caches);
    EXPECT_EQ(got.thumbs, want.thumbs);
    // Both equal thumbnails made from scratch.
    for (PaperUnderTest* p : {&dabs, &held}) {
        for (int32_t i = 0; i < p->paper->getLayerCount(); ++i) p->paper->getLayerData(i)->updatePreview();
        EXPECT_EQ(shownBy(*p).thumbs, want.thumbs) << (p == &held ? "held" : "per dab");
    }
    EXPECT_EQ(paperhistory::snapshot(*held.paper, false, true), paperhistory::snapshot(*dabs.paper, false, true));
}

// Shown in the middle of a stroke, the held view has the stroke's paint so
// far, which is still only in the work image.
TEST_F(HeldView, ShownInsideAStrokeItHasTheStrokeSoFar)
{
    const SavedStream s = drawing();
    PaperUnderTest dabs, held;
    start(dabs, s, false);
    start(held, s, true);
    for (PaperUnderTest* p : {&dabs, &held}) {
        CEventMngr& m = *p->paper->eventMngr;
        m.setPlayWait(true);
        // Into the first stroke of the second layer.
        while (p->paper->getLayerCount() < 2 || !p->paper->nowStroking()) ASSERT_EQ(step(*p), epsContinue);
        for (int i = 0; i < 6; ++i) ASSERT_EQ(step(*p), epsContinue);
    }
    held.paper->showHeldView();
    EXPECT_TRUE(held.paper->viewHeld());
    EXPECT_EQ(shownBy(held).view, shownBy(dabs).view);
    EXPECT_EQ(shownBy(held).screen, shownBy(dabs).screen);
}

// A reader of the composed picture gets it as it is, held or not.
TEST_F(HeldView, AReaderOfTheComposedPictureIsNotHeld)
{
    const SavedStream s = drawing();
    PaperUnderTest dabs, held;
    start(dabs, s, false);
    start(held, s, true);
    std::vector<uint32_t> want, got;
    for (PaperUnderTest* p : {&dabs, &held}) {
        // Past the opacity change of the second layer.
        while (p->paper->getLayerCount() < 2 || p->paper->getLayerData(1)->trans != 140)
            ASSERT_EQ(step(*p), epsContinue);
        // As a colour range over the picture reads it.
        p->paper->UpdateVRAM(false, true);
        (p == &held ? got : want) = pixelsOf(p->paper->m_vram.get());
    }
    EXPECT_TRUE(held.paper->viewHeld());
    EXPECT_EQ(got, want);
}

// Stopped inside a stroke and recorded on from there, the paper lets its
// view go and shows what it held.
TEST_F(HeldView, RecordingOnFromAStopLetsTheViewGo)
{
    const SavedStream s = drawing();
    PaperUnderTest dabs, held;
    start(dabs, s, false);
    start(held, s, true);
    for (PaperUnderTest* p : {&dabs, &held}) {
        CEventMngr& m = *p->paper->eventMngr;
        m.setPlayWait(true);
        while (p->paper->getLayerCount() < 2 || !p->paper->nowStroking()) ASSERT_EQ(step(*p), epsContinue);
        ASSERT_EQ(m.playStrokeToEnd(), epsContinue);
        ASSERT_TRUE(m.startRecordingContinue(false));
    }
    EXPECT_FALSE(held.paper->viewHeld());
    const Shown want = shownBy(dabs), got = shownBy(held);
    EXPECT_EQ(got.view, want.view);
    EXPECT_EQ(got.screen, want.screen);
    EXPECT_EQ(got.preview, want.preview);
    EXPECT_EQ(got.thumbs, want.thumbs);
}

}  // namespace
