// A document window whose host plays the palette (it takes the tool a
// temporary tool switches to, and the colours a pick sets), with recorded
// fixtures drawn through the paper's own fill events, so that every test can
// replay the window's stream onto a fresh paper and compare every byte.
#pragma once

#include <string>

#include <QKeyEvent>

#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/recording/event_player_fixture.h"

namespace tooltest {

class ToolHost : public dwtest::RecordingHost {
public:
    void changeToolSubMode(TToolSubKind tsk) override { tool = tsk; }
    void setForegroundColor(uint32_t c) override { fg = c; }
    void setBackgroundColor(uint32_t c) override { bg = c; }
    void setMoveOkEnabled(bool on) override { moveOk = on; }
    void outputStatusHint(const std::string& t) override { hint = t; }
    uint32_t fg = 0, bg = 0;
    bool moveOk = false;
    std::string hint;
};

class ToolWindowTest : public dwtest::DrawWindowTest {
protected:
    // A window on a w x h paper at zoom 1 using the tool host.
    TDrawWindow* openTools(int32_t w, int32_t h, TToolSubKind tool)
    {
        th.prof().showScrollBar = false;
        th.prof().useZoomAntialias = false;
        th.tool = tool;
        TDrawWindow* win = TDrawWindow::createNew(area.get(), w, h, 72, &th);
        EXPECT_NE(win, nullptr);
        if (!win) return nullptr;
        win->showNormal();
        win->canvas()->setFixedSize(320, 240);
        win->adjustSize();
        QApplication::processEvents();
        win->FormResize();
        win->updateEventProcs(false);
        return win;
    }
    void useTool(TDrawWindow* w, TToolSubKind tool)
    {
        th.tool = tool;
        w->updateEventProcs(false);
    }
    // The client point over the centre of canvas pixel (x, y).
    static QPoint at(TDrawWindow* w, float x, float y)
    {
        sFPos f{x + 0.5f, y + 0.5f};
        w->paper()->convToViewPos(f);
        return QPoint(int(std::floor(f.x)), int(std::floor(f.y)));
    }
    // A recorded fill of the box (both corners included) of layer idx.
    void fillRect(TDrawWindow* w, int32_t idx, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t col)
    {
        main.stroke.m_drawColor = col;
        ASSERT_TRUE(w->paper()->eventFillRect(w->flowImage(), idx, sFPos{float(x0), float(y0)},
                                              sFPos{float(x1), float(y1)}, true, true));
        w->UpdateAll();
    }
    void key(TDrawWindow* w, Qt::Key k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w->canvas(), &e);
    }
    void drag(TDrawWindow* w, QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton, m);
        const QPoint mid = (from + to) / 2;
        mouse(w, QEvent::MouseMove, Qt::NoButton, mid, Qt::LeftButton, m);
        mouse(w, QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton, m);
        mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, to, Qt::NoButton, m);
    }
    static uint32_t units(TDrawWindow* w) { return w->paper()->eventMngr->eventCnt; }
    static uint32_t pixel(TDrawWindow* w, int32_t idx, int32_t x, int32_t y)
    {
        return w->paper()->getLayerData(idx)->imageTC->getColor(x, y);
    }
    // The composed picture's pixel (its alpha byte is not kept).
    static uint32_t shownAt(TDrawWindow* w, int32_t x, int32_t y)
    {
        return w->paper()->m_vram->getColor(x, y) | 0xFF000000u;
    }
    static int32_t maskAt(TDrawWindow* w, int32_t x, int32_t y)
    {
        return w->paper()->maskMngr->getActiveMask()->getMaskValue(x, y);
    }

    // The window's stream played onto a fresh paper gives the same layers,
    // masks and attributes, byte for byte.
    void expectReplays(TDrawWindow* w)
    {
        TPaper& live = *w->paper();
        const playertest::SavedStream s = playertest::saveStream(*live.eventMngr);
        playertest::PaperUnderTest rep;
        ASSERT_TRUE(rep.make());
        rep.window.playing = true;
        rep.window.make = replayTransform;
        TMemoryStream ms;
        ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
        ms.SetPosition(0);
        CEventMngr& m = *rep.paper->eventMngr;
        ASSERT_EQ(m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)), s.bytes.size());
        ASSERT_EQ(m.startPlayingLoaded(), ersOK);
        rep.paper->startPaintModeZB5();
        eEvPlayStat r = epsContinue;
        for (int n = 0; r == epsContinue && n < 100000; ++n) r = m.playEventSingle();
        EXPECT_EQ(paperhistory::snapshot(live, false, true).bytes,
                  paperhistory::snapshot(*rep.paper, false, true).bytes)
            << paperhistory::snapshot(live, false, true).summary << "\nreplayed:\n"
            << paperhistory::snapshot(*rep.paper, false, true).summary;
    }

    // A screenshot of the canvas in the build tree.
    static void saveShot(TDrawWindow* w, const std::string& name)
    {
        QApplication::processEvents();
        w->canvas()->grab().save(QString::fromStdString(name + ".png"));
    }

    ToolHost th;
    // The free transform the replaying paper makes (none by default).
    std::function<TSelectTransform*(TPaper&)> replayTransform;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

}  // namespace tooltest
