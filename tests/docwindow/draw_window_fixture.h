// A document window in an MDI area offscreen, with a host that records what
// the window asks of the main window, a main window whose stroke paints a
// 4-pixel round nib, and a key state the test holds keys in.
#pragma once

#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/document/paint_main.h"
#include "tests/document/paper_fixture.h"

namespace dwtest {

class RecordingHost : public IDrawWindowHost {
public:
    TToolSubKind toolSubMode() const override { return tool; }
    // The palette takes the temporary tools too.
    void changeToolSubMode(TToolSubKind tsk) override { tool = tsk; }
    void setMainTimerEnabled(bool on) override { timer.push_back(on); }
    bool modalLoop() const override { return modal; }
    bool batchMode() const override { return batch; }
    void beep() override { ++beeps; }
    float penRadius() const override { return radius; }
    void setPenRadius(float r) override { radius = r; }
    float penRadiusRange() const override { return 100.0f; }
    bool saveDocumentAs(TDrawWindow*) override
    {
        ++saves;
        return saveOk;
    }
    void setChildWinMax(bool on) override { childWinMax = on; }
    TWinTab32* tablet() const override { return tab; }
    IGrabberControl* grabberControl() const override { return grabber; }
    SDrawWindowProfile& prof() { return m_profile; }

    TToolSubKind tool = tskDrawLocus;
    std::vector<bool> timer;
    bool modal = false;
    bool batch = false;
    int beeps = 0;
    float radius = 10;
    int saves = 0;
    bool saveOk = false;
    int childWinMax = -1;  // not set
    TWinTab32* tab = nullptr;
    IGrabberControl* grabber = nullptr;  // none unless a test binds the palette's
};

class DrawWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper::initPixelProcs();
        saved = paperServices::paperEnv();
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
        host.prof().showScrollBar = false;
        host.prof().useZoomAntialias = false;
        area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        area->show();
    }
    void TearDown() override
    {
        area.reset();
        Paper::setActiveDrawWindow(nullptr);
        paperServices::paperEnv() = saved;
    }

    // A window with a w x h paper whose client area is cw x ch.
    TDrawWindow* open(int32_t w, int32_t h, int32_t cw = 320, int32_t ch = 240)
    {
        TDrawWindow* win = TDrawWindow::createNew(area.get(), w, h, 72, &host);
        EXPECT_NE(win, nullptr);
        if (!win) return nullptr;
        win->showNormal();
        win->canvas()->setFixedSize(cw, ch);
        win->adjustSize();
        QApplication::processEvents();
        win->FormResize();
        return win;
    }

    void mouse(TDrawWindow* w, QEvent::Type t, Qt::MouseButton b, QPoint p, Qt::MouseButtons held,
               Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* c = w->canvas();
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, m);
        QApplication::sendEvent(c, &e);
    }
    void press(TDrawWindow* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseButtonPress, b, p, b);
    }
    void move(TDrawWindow* w, QPoint p, Qt::MouseButtons held = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseMove, Qt::NoButton, p, held);
    }
    void release(TDrawWindow* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(w, QEvent::MouseButtonRelease, b, p, Qt::NoButton);
    }

    // What the canvas shows, as drawn by its paint event.
    static QImage shown(TDrawWindow* w) { return w->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    SPaperEnv saved;
    papertest::PaintMain main;
    papertest::HeadlessPalette palette;
    papertest::FixedProfile profile;
    RecordingHost host;
    std::shared_ptr<platform::FakeKeyState> keys = std::make_shared<platform::FakeKeyState>();
    platform::Scoped<platform::IKeyState> useKeys{keys};
    std::unique_ptr<QMdiArea> area;
};

}  // namespace dwtest
