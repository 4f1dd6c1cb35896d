// The free transform from the main window: Layer > Free transform (Ctrl+T)
// and Selection > Free transform start it on the active document, the
// commands with the transform lock are disabled meanwhile, Enter and Esc
// reach it through the main window's key route, and activating another
// document drops it.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QTest>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/transform_window.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "recording/event_mngr.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"
#include "tests/shell/main_form_test_profile.h"

namespace {

struct MainTransform : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TMainForm> m;

    MainTransform()
    {
        useMainFormTestProfile();
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
    }
    QAction* act(const char* name) const { return m->commands().find(name); }
    bool enabled(const char* name) const
    {
        m->updateCommands();
        return act(name)->isEnabled();
    }
};

TEST_F(MainTransform, CtrlTStartsTheLayerTransformAndEnterEndsIt)
{
    auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(dw);
    QApplication::processEvents();
    EXPECT_EQ(act("ActLyrTrans")->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_FALSE(m->canFreeTransform());
    ASSERT_TRUE(enabled("ActLyrTrans"));
    const TToolSubKind tool = m->tool()->FToolSubMode;
    // The brush's options give way to the transform's.
    QWidget* brushes = m->tool()->FOptions->FDrpPenMtd;
    ASSERT_FALSE(brushes->isHidden());
    act("ActLyrTrans")->trigger();
    EXPECT_TRUE(m->canFreeTransform());
    EXPECT_TRUE(brushes->isHidden());
    EXPECT_EQ(m->tool()->FToolSubMode, tskTransformSelectionWithLayer);
    // The lock: no edit, and no second transform, meanwhile.
    for (const char* n : {"ActLyrTrans", "ActImgFlipH", "ActLyrRot", "ActLyrScale", "ActEditUndo"})
        EXPECT_FALSE(enabled(n)) << n;
    EXPECT_TRUE(enabled("ActViewZoomI"));
    QTest::keyClick(dw->canvas(), Qt::Key_Return);
    EXPECT_FALSE(m->canFreeTransform());
    EXPECT_EQ(m->tool()->FToolSubMode, tool);
    EXPECT_TRUE(enabled("ActImgFlipH"));
}

TEST_F(MainTransform, TheSelectionsTransformAndActivationOfAnotherDocument)
{
    auto* a = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
    ASSERT_TRUE(a);
    QApplication::processEvents();
    EXPECT_FALSE(enabled("ActSelTrans"));
    act("ActSelAll")->trigger();
    ASSERT_TRUE(enabled("ActSelTrans"));
    ASSERT_FALSE(m->tool()->FOptions->FDrpPenMtd->isHidden());
    act("ActSelTrans")->trigger();
    EXPECT_TRUE(m->canFreeTransform());
    EXPECT_EQ(m->tool()->FToolSubMode, tskTransformSelection);
    EXPECT_TRUE(m->tool()->FOptions->FDrpPenMtd->isHidden()) << "the options show the transform's";
    QTest::keyClick(a->canvas(), Qt::Key_Escape);
    EXPECT_FALSE(m->canFreeTransform());
    // Only one transform in the program: a document activated over it drops it.
    act("ActLyrTrans")->trigger();
    ASSERT_TRUE(drawTransform::isFreeTransform(*a));
    auto* b = qobject_cast<TDrawWindow*>(m->newDocument(20, 20));
    ASSERT_TRUE(b);
    QApplication::processEvents();
    EXPECT_FALSE(drawTransform::isFreeTransform(*a));
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
