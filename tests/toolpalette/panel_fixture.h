// A document window in an MDI area with the tool palette bound to it, the
// palette's layer and mask views shown on their own, and the checks the
// panel tests share: the recorded units and a replay of the window's stream
// onto a fresh paper.
#pragma once

#include <string>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/dock_view.h"
#include "controls/float_window.h"
#include "controls/glyph_manager.h"
#include "docwindow/draw_window_keys.h"
#include "recording/event_mngr.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/docwindow/replay_check.h"
#include "toolpalette/tool_form.h"

namespace paneltest {

inline int32_t units(TDrawWindow* w) { return w->paper()->eventMngr->getUndoCnt(); }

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
        // The log records from the first activation on.
        if (tool->EventLog.start) tool->EventLog.start();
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
    // The palette laid out for the first time over a document area, its
    // windows composed into one picture at the screen's ratio; then the
    // swatch and brush panes' tabs brought forward and saved as given.
    QImage defaultLayoutShot(const QRect& area)
    {
        tool->Host.documentArea = [area] { return area; };
        tool->InitFirstTime();
        QApplication::processEvents();
        const qreal ratio = tool->devicePixelRatioF();
        QImage shot((QSizeF(area.size()) * ratio).toSize(), QImage::Format_RGB32);
        shot.setDevicePixelRatio(ratio);
        shot.fill(QColor(96, 96, 96));
        QPainter g(&shot);
        auto put = [&](QWidget* win) {
            if (win->isVisible()) g.drawPixmap(win->geometry().topLeft() - area.topLeft(), win->grab());
        };
        put(tool.get());
        for (int i = 0; i < tool->PalMngr()->GetCount(); ++i) put(tool->PalMngr()->GetForm(i));
        return shot;
    }
    void saveSwatchAndBrushPanes(const QString& swatches, const QString& brushes)
    {
        for (TPaletteView k : {pvSwatch, pvPenMtd}) {
            TCustomDockView* v = tool->view(k);
            v->Manager()->SetActiveIndex(v->Manager()->IndexOf(v));
            QApplication::processEvents();
            EXPECT_TRUE(v->isVisible()) << k;
            v->GetFloatForm()->grab().save(k == pvSwatch ? swatches : brushes);
        }
    }
    void expectReplays(TDrawWindow* w)
    {
        std::string why;
        EXPECT_TRUE(dwtest::replaysTheSame(w, why)) << why;
    }

    std::unique_ptr<TToolForm> tool;
};

}  // namespace paneltest
