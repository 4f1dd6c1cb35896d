// A main window on a fixed test profile (800 x 600 at the origin, no tablet)
// whose message boxes are recorded instead of shown.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"

namespace shelltest {

struct MainFormTest : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TMainForm> m;

    MainFormTest()
    {
        useMainFormTestProfile();
        m = std::make_unique<TMainForm>();
    }
    int windows() const { return int(m->mdiArea()->subWindowList().size()); }
    TDrawWindow* active() const { return qobject_cast<TDrawWindow*>(m->mdiArea()->activeSubWindow()); }
};

}  // namespace shelltest
