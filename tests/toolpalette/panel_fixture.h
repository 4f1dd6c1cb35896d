// A document window in an MDI area with the tool palette bound to it, the
// palette's layer and mask views shown on their own, and the checks the
// panel tests share: the recorded units and a replay of the window's stream
// onto a fresh paper.
#pragma once

#include <string>

#include <QApplication>
#include <QMouseEvent>

#include "controls/appearance_manager.h"
#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "docwindow/draw_window_keys.h"
#include "recording/event_mngr.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/recording/event_player_fixture.h"
#include "toolpalette/tool_form.h"

namespace paneltest {

inline int32_t units(TDrawWindow* w) { return w->paper()->eventMngr->getUndoCnt(); }

// Plays the window's stream onto a fresh paper: the same layers and masks.
inline bool replaysTheSame(TDrawWindow* w, std::string& why)
{
    using namespace playertest;
    const SavedStream s = saveStream(*w->paper()->eventMngr);
    const paperhistory::Snapshot live = paperhistory::snapshot(*w->paper(), false, true);
    PaperUnderTest play;
    if (!play.make()) return false;
    play.window.playing = true;
    TMemoryStream ms;
    ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
    ms.SetPosition(0);
    CEventMngr& m = *play.paper->eventMngr;
    if (m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)) != s.bytes.size() ||
        m.startPlayingLoaded() != ersOK) {
        why = "the stream does not start";
        return false;
    }
    play.paper->startPaintModeZB5();
    eEvPlayStat r = epsContinue;
    for (int n = 0; r == epsContinue && n < 100000; ++n) r = m.playEventSingle();
    if (r != epsEnd) {
        why = "replay ended with " + std::to_string(r);
        return false;
    }
    const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
    if (back == live) return true;
    why = "live:\n" + live.summary + "\nreplayed:\n" + back.summary;
    return false;
}

class PanelTest : public dwtest::DrawWindowTest {
protected:
    static void SetUpTestSuite()
    {
        Appearance::initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        Appearance::finalAppearance();
    }
    void SetUp() override
    {
        DrawWindowTest::SetUp();
        tool = std::make_unique<TToolForm>();
        tool->SetPlayMode(false);
    }
    void TearDown() override
    {
        tool.reset();
        DrawWindowTest::TearDown();
    }

    // A window of three layers (the active one the top), the palette bound.
    TDrawWindow* openBound(int32_t w = 120, int32_t h = 90, int layers = 3)
    {
        TDrawWindow* win = open(w, h);
        if (!win) return nullptr;
        for (int i = 1; i < layers; ++i) drawKeys::createLayer(*win, LM_STD);
        tool->SetWindow(win);
        return win;
    }
    // A palette view shown on its own at a size.
    TCustomDockView* showView(TPaletteView v, int w, int h)
    {
        TCustomDockView* view = tool->view(v);
        view->setParent(nullptr);
        view->resize(w, h);
        view->show();
        QApplication::processEvents();
        return view;
    }
    static void mouse(QWidget* wgt, QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
                      Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QMouseEvent e(t, QPointF(p), wgt->mapToGlobal(QPointF(p)), b, held, m);
        QApplication::sendEvent(wgt, &e);
    }
    static void click(QWidget* wgt, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier,
                      Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(wgt, QEvent::MouseButtonPress, p, b, b, m);
        mouse(wgt, QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
    }
    void expectReplays(TDrawWindow* w)
    {
        std::string why;
        EXPECT_TRUE(replaysTheSame(w, why)) << why;
    }

    std::unique_ptr<TToolForm> tool;
};

}  // namespace paneltest
