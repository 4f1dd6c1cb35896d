// What the main window routes to its document windows: keys as real key
// events (the active window's accelerators first, then the palette's
// shortcuts, nothing taken from a text field that has the focus), the
// cursor of the current tool, and the main timer's tick to every window.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>

#include <set>

#include <gtest/gtest.h>

#include "controls/num_controls.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "raster/ant_points.h"
#include "docwindow/draw_window.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/qt/qt_virtual_keys.h"
#include "platform/qt/qt_screen.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "toolpalette/tool_form.h"

namespace {

// The keys held as a keyboard holds them: every press until its release.
// (Under the offscreen platform the modifiers Qt reports lag one event
// behind the synthetic presses, as no window system answers for them.)
class HeldKeys : public QObject, public platform::IKeyState {
public:
    HeldKeys() { qApp->installEventFilter(this); }
    ~HeldKeys() override { qApp->removeEventFilter(this); }
    bool isKeyDown(int vk) override { return down.count(vk) != 0; }
    uint32_t shiftState() override { return 0; }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o->isWindowType()) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int vk = platform::qtKeyToVirtualKey(k->key(), k->modifiers());
            if (vk && e->type() == QEvent::KeyPress) down.insert(vk);
            if (vk && e->type() == QEvent::KeyRelease) down.erase(vk);
        }
        return false;
    }
    std::set<int> down;
};

struct KeyRoute : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    platform::Scoped<platform::IScreen> useScreen{std::make_shared<platform::QtScreen>()};
    platform::Scoped<platform::IKeyState> useKeys{std::make_shared<HeldKeys>()};
    std::unique_ptr<TMainForm> m;
    TDrawWindow* doc = nullptr;

    void SetUp() override
    {
        CAppProfile& p = appProfile();
        p.appVerID = 20;
        p.mainWinMax = false;
        p.mainWinPos = {0, 0};
        p.mainWinSize = {800, 600};
        p.ToolFindNext = false;
        p.AutoFreeHand = false;
        m = std::make_unique<TMainForm>();
        QApplication::processEvents();
        doc = qobject_cast<TDrawWindow*>(m->newDocument(300, 200));
        ASSERT_TRUE(doc);
        m->activateWindow();
        m->mdiArea()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        boxes->answer = 7;
        m.reset();
    }
    // A key as the window system delivers it to the focused widget of w.
    static void type(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w->window()->windowHandle(), key, mods);
        QApplication::processEvents();
    }
};

TEST_F(KeyRoute, AToolShortcutSelectsTheToolAndTheWindowFollows)
{
    type(m.get(), Qt::Key_S);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);
    type(m.get(), Qt::Key_M);
    EXPECT_EQ(m->tool()->FToolSubMode, tskSelectRectangle);
    EXPECT_EQ(doc->currentSubKind(), tskSelectRectangle);
    // Shift steps the current group; Ctrl with a letter is no shortcut.
    type(m.get(), Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(m->tool()->FToolMode, tdSelectEllipse);
    type(m.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m->tool()->FToolMode, tdSelectEllipse);
    // Keys typed into the palette window reach the shortcuts too.
    type(m->tool(), Qt::Key_A);
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5);
}

TEST_F(KeyRoute, TheDocumentsAcceleratorsComeFirst)
{
    // F: the airbrush for the palette, but with Ctrl and Alt the window's
    // filter repeat; Ctrl+plus zooms the active window, F6 zooms out.
    const float z0 = doc->zoom();
    type(m.get(), Qt::Key_Plus, Qt::ControlModifier);
    const float z1 = doc->zoom();
    EXPECT_GT(z1, z0);
    type(m.get(), Qt::Key_F6);
    EXPECT_LT(doc->zoom(), z1);
    type(m.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5) << "taken by the window, not the palette";
    type(m.get(), Qt::Key_F);
    EXPECT_EQ(m->tool()->FToolMode, tdAirBrush5);
}

// Ctrl+Alt combinations are ordinary keys (only Alt without Ctrl goes the
// system-key route, which takes nothing but F4): they reach the window's
// accelerators, which add a layer and repeat the last filter.
TEST_F(KeyRoute, CtrlAltKeysReachTheAccelerators)
{
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.eventFillAll(doc->flowImage(), 0, 0x336699, true, true));
    const int32_t layers = p.getLayerCount();
    type(m.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(p.getLayerCount(), layers + 1);

    ASSERT_TRUE(p.setActiveLayer(doc->flowImage(), 0));
    const auto pixel = [&] { return p.getLayerData(0)->imageTC->getColor(5, 5) & 0xFFFFFFu; };
    QAction* nega = m->commands().find("actFilterNega");
    ASSERT_TRUE(nega);
    m->updateCommands();
    ASSERT_TRUE(nega->isEnabled());
    nega->trigger();
    ASSERT_EQ(pixel(), 0xCC9966u);
    m->updateCommands();
    type(m.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(pixel(), 0x336699u) << "the negative ran again";
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5);
}

// A key pressed while the program is busy is handled after its modifiers
// were let go: the route reads the modifiers the key came with, so Ctrl+H
// is no tool letter and Ctrl+Shift+Alt+N still adds a layer.
TEST_F(KeyRoute, KeysKeepTheModifiersTheyWerePressedWith)
{
    platform::Scoped<platform::IKeyState> released{std::make_shared<platform::FakeKeyState>()};
    type(m.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5) << "no burn tool";
    const int32_t layers = doc->paper()->getLayerCount();
    type(m.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(doc->paper()->getLayerCount(), layers + 1);
    type(m.get(), Qt::Key_H);
    EXPECT_NE(m->tool()->FToolMode, tdPencil5) << "the letter alone still chooses";
}

TEST_F(KeyRoute, ATextFieldKeepsItsKeysButANumberEditDoesNot)
{
    auto* edit = new QLineEdit(m->tool());
    edit->setGeometry(2, 300, 50, 18);
    edit->show();
    m->tool()->show();
    m->tool()->activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    type(edit, Qt::Key_S);
    EXPECT_EQ(edit->text(), QString("s"));
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5);

    // The control library's number edit is no plain edit: the shortcut acts.
    m->tool()->EdtToolDens->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), m->tool()->EdtToolDens);
    type(m->tool()->EdtToolDens, Qt::Key_S);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);
    delete edit;
}

TEST_F(KeyRoute, TheDocumentsCursorFollowsTheTool)
{
    auto shows = [&](int number) {
        return doc->canvas()->cursor().pixmap().toImage() == zBCursor::screenCursor(number).pixmap().toImage();
    };
    EXPECT_TRUE(shows(12)) << "the pencil";
    type(m.get(), Qt::Key_S);
    EXPECT_TRUE(shows(13)) << "the eraser";
    type(m.get(), Qt::Key_I);
    EXPECT_TRUE(shows(28)) << "colour pick";
    type(m.get(), Qt::Key_V);
    EXPECT_TRUE(shows(26)) << "layer move";
    EXPECT_FALSE(shows(28));
}

TEST_F(KeyRoute, AltF4OnADocumentClosesTheApplication)
{
    ASSERT_TRUE(m->isVisible());
    type(m.get(), Qt::Key_F4, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_FALSE(m->isVisible());
    EXPECT_TRUE(m->mdiArea()->subWindowList().isEmpty());
}

TEST_F(KeyRoute, TheMainTimerWalksTheAntsOfEveryDocument)
{
    auto* second = qobject_cast<TDrawWindow*>(m->newDocument(120, 90));
    ASSERT_TRUE(second);
    QApplication::processEvents();
    for (TDrawWindow* w : {doc, second}) {
        TPaper* p = w->paper();
        ASSERT_TRUE(p->eventSelectRect(w->flowImage(), p->ActiveLayer(), sFPos{4, 4}, sFPos{40, 30}, 0, true));
        p->bVisMask = true;
        ASSERT_TRUE(p->maskMngr->hasAnts());
    }
    // Only the active one has the keyboard and the tools; the ants of both walk.
    auto phase = [](TDrawWindow* w) { return w->paper()->maskMngr->curAnts->curMask; };
    const uint8_t before[] = {phase(doc), phase(second)};
    m->Timer1Timer();
    EXPECT_NE(phase(doc), before[0]);
    EXPECT_NE(phase(second), before[1]);
}

}  // namespace
