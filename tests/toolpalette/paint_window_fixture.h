// A main window with one 200 x 120 document at 100 %, for tests that drive
// the palette's tools and drag on the canvas.
#pragma once

#include <QApplication>
#include <QMdiSubWindow>

#include <memory>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "toolpalette/tool_form.h"

struct PaintWindowTest : ::testing::Test {
    // The fake message boxes are installed for the fixture's lifetime, so any question a test
    // raises is recorded and answered instead of shown.
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TMainForm> m;
    TDrawWindow* dw = nullptr;

    void SetUp() override
    {
        // The test profile is loaded first; then black foreground and white background are set.
        useMainFormTestProfile();
        appProfile().colorFG.all = 0;
        appProfile().colorBG.all = 0x00FFFFFF;
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
        // After showing and processing events, the form's first activation must be over before a
        // document is made.
        ASSERT_FALSE(m->firstActivate);
        QMdiSubWindow* sub = m->newDocument(200, 120);
        ASSERT_TRUE(sub);
        dw = qobject_cast<TDrawWindow*>(sub);
        ASSERT_TRUE(dw);
        // The window is resized and the layout settles; FormResize then runs so the zoom check
        // sees exactly 1.0.
        sub->resize(420, 330);
        QApplication::processEvents();
        dw->FormResize();
        ASSERT_EQ(dw->paper()->GetZoomScale(), 1.0f);
    }
    void TearDown() override
    {
        // The document is marked unmodified and the fake's answer is set before the form is
        // destroyed.
        if (dw) dw->setModified(false);
        boxes->answer = 7;
        m.reset();
    }
    TToolForm& tool() { return *m->tool(); }
};
