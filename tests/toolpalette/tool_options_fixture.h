// The option panel inside the main window, as the option panel tests meet
// it: a document, the pencil chosen, the panel shown; helpers that type into
// edits (through the in-place editor of a number with a slider pop-up),
// press and drag with real events, and read what the paper's stroke manager
// and the pen renderer took.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_render5.h"
#include "brush/stroke_mngr5.h"
#include "brush/stroke_param.h"
#include "recording/status_records.h"
#include "controls/appearance_manager.h"
#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_popup.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/toolpalette/popup_edit_input.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace optionstest {

// Each test gets a fresh main window holding one 200×120 document, with the level-5 pencil chosen
// and the option panel and its parent view shown; message boxes go to a fake for the whole test.
struct ToolOptions : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    // Declared after the fake it installs and before the main window, so the fake is in place
    // while the window is built and still installed while it is destroyed.
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TMainForm> m;
    TDrawWindow* dw = nullptr;

    // What the program's start-up does before any window: system colours and glyphs.
    static void SetUpTestSuite()
    {
        Appearance::initAppearance();
        initGlyphManager();
    }
    // Undoes the suite set-up in reverse order, after every test's window is gone.
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        Appearance::finalAppearance();
    }
    void SetUp() override
    {
        useMainFormTestProfile();
        // Auto-save off, so a control change stays in the working brush and does not write the
        // stored brush set; a test that wants it turns it on itself.
        appProfile().DrawToolAutoSave = false;
        m = std::make_unique<TMainForm>();
        m->show();
        // Lets the shown window settle before a document is added to it.
        QApplication::processEvents();
        QMdiSubWindow* sub = m->newDocument(200, 120);
        ASSERT_TRUE(sub);
        dw = qobject_cast<TDrawWindow*>(sub);
        QApplication::processEvents();
        // The panel is filled for the chosen tool, so a tool must be chosen before the panel is
        // looked up and shown.
        tool().selectToolDetail(tdPencil5);
        ASSERT_TRUE(panel());
        panel()->parentWidget()->show();
        panel()->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Clears any menu runner a test installed, so it cannot reach the next test.
        itemPickers::menuRunner = nullptr;
        // With the document unmodified, closing the window should raise no save question; any box
        // that is raised still gets the fake's set answer.
        if (dw) dw->setModified(false);
        boxes->answer = 7;
        m.reset();
    }
    TToolForm& tool() { return *m->tool(); }
    TToolOptionPanel* panel() { return tool().FOptions; }
    TPaintParam& alias() { return *tool().GetPaintParam(); }
    // Reads what the bound document's stroke manager holds now, so this needs dw set.
    SStrokeParam strokeParam()
    {
        SStrokeParam p{};
        dw->paper()->strokeMngr5->getParam(p);
        return p;
    }
    SPenParam penParam()
    {
        SPenParam p{};
        m->FPenRender5->getPenParam(p);
        return p;
    }
    // Number edits with a slider pop-up take text through their in-place editor. Other edits get
    // Ctrl+A so the typed text replaces the old value, Return to commit, and then lose focus so
    // later keys do not land in them.
    static void type(QWidget* e, const QString& text)
    {
        if (auto* p = qobject_cast<TCustomNumLabelEditPopup*>(e)) {
            popuptest::typeInto(p, text);
            return;
        }
        QApplication::setActiveWindow(e->window());
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
        e->clearFocus();
    }
    // Sends only the press and no release. The position is local to w and mapped to global
    // coordinates for the event.
    static void press(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                      mods);
        QApplication::sendEvent(w, &e);
    }
    // Presses at the centre, moves dx pixels right with the left button held, then releases there.
    // For example, dx=30 ends the drag 30 pixels right of the centre.
    static void dragRight(QWidget* w, int dx)
    {
        const QPoint c = w->rect().center();
        press(w, c);
        QMouseEvent mv(QEvent::MouseMove, QPointF(c + QPoint(dx, 0)), w->mapToGlobal(QPointF(c + QPoint(dx, 0))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &mv);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(c + QPoint(dx, 0)),
                       w->mapToGlobal(QPointF(c + QPoint(dx, 0))), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }
    void shot(const char* name)
    {
        // Lifts the view's height limit and sizes it to the panel plus 2 pixels, so the saved
        // image holds the whole panel.
        QWidget* v = panel()->parentWidget();
        v->setMaximumHeight(QWIDGETSIZE_MAX);
        v->resize(v->width(), panel()->height() + 2);
        QApplication::processEvents();
        v->grab().save(QString::fromUtf8(name));
    }
};

}  // namespace optionstest
