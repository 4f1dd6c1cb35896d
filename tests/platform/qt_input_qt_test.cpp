// Key state, cursor, screen and message boxes on Qt (offscreen).
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/cursor.h"
#include "platform/qt/qt_cursor.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_screen.h"
#include "platform/qt/qt_virtual_keys.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "raster/vcl_util.h"

namespace {

TEST(QtVirtualKeys, Table)
{
    // Each case gives a Qt key and modifiers and the virtual key expected, with 0 meaning no
    // mapping. The keypad modifier sets numpad keys apart: Key_5 and Key_Plus give other codes
    // with it, while the arrows keep theirs. A shifted symbol maps to the key that carries it, so
    // Exclam gives '1' and BraceLeft gives the bracket key.
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int vk;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Plus, Qt::NoModifier, VK_OEM_PLUS},
        // "=": unshifted the US face of the "+" key, shifted the Japanese face of the "-" key.
        {Qt::Key_Equal, Qt::NoModifier, VK_OEM_PLUS},
        {Qt::Key_Equal, Qt::ShiftModifier, VK_OEM_MINUS},
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},
        {Qt::Key_Down, Qt::KeypadModifier, VK_DOWN},
        {Qt::Key_F1, Qt::NoModifier, VK_F1},
        {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_Space, Qt::NoModifier, VK_SPACE},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Control, Qt::ControlModifier, VK_CONTROL},
        {Qt::Key_Alt, Qt::AltModifier, VK_MENU},
        {Qt::Key_BracketLeft, Qt::NoModifier, VK_OEM_4},
        {Qt::Key_BraceLeft, Qt::ShiftModifier, VK_OEM_4},
        {Qt::Key_At, Qt::NoModifier, VK_OEM_3},
        {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_unknown, Qt::NoModifier, 0},
        {Qt::Key_MediaPlay, Qt::NoModifier, 0},
    };
    // std::hex prints the failing Qt key code in hex in the failure message.
    for (const auto& c : cases) EXPECT_EQ(platform::qtKeyToVirtualKey(c.qtKey, c.mods), c.vk) << std::hex << c.qtKey;
}

TEST(QtKeyState, TracksKeysFromTheApplicationsKeyEvents)
{
    auto keys = std::make_shared<platform::QtKeyState>();
    // Once installed, the key state sees events sent to any widget, and isKeyDown reads it through
    // the installed interface.
    platform::Scoped use(keys);
    QWidget w;
    // send builds a key event with no modifiers or text and delivers it at once, so each check
    // sees its effect directly.
    auto send = [&](QEvent::Type t, int key, bool repeat = false) {
        QKeyEvent e(t, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&w, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Space);
    send(QEvent::KeyPress, Qt::Key_A);
    EXPECT_TRUE(exUtils::isKeyDown(VK_SPACE));
    EXPECT_TRUE(exUtils::isKeyDown('A'));
    EXPECT_FALSE(exUtils::isKeyDown('B'));
    send(QEvent::KeyRelease, Qt::Key_A, true);  // an auto-repeat release is not a release
    EXPECT_TRUE(exUtils::isKeyDown('A'));
    send(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_FALSE(exUtils::isKeyDown('A'));

    // Deactivating the application forgets every held key, and the shift state then reads 0.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(exUtils::isKeyDown(VK_SPACE));
    EXPECT_EQ(vclUtil::getShiftState(), 0u);
}

TEST(QtKeyState, CapsLockFlipsWithItsKeyAndShowsInTypedLetters)
{
    auto keys = std::make_shared<platform::QtKeyState>();
    platform::Scoped use(keys);
    QWidget parent;
    // w has a parent, so an unhandled press passes up to it, and the toggle must still count only
    // once.
    QWidget w(&parent);
    auto send = [&](QEvent::Type t, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(t, key, m, text);
        QCoreApplication::sendEvent(&w, &e);
    };
    EXPECT_FALSE(exUtils::isKeyToggled(VK_CAPITAL));
    // Not taken by the child, the press climbs to the parent: it still flips once.
    send(QEvent::KeyPress, Qt::Key_CapsLock);
    send(QEvent::KeyRelease, Qt::Key_CapsLock);
    EXPECT_TRUE(exUtils::isKeyToggled(VK_CAPITAL));
    // A lower-case letter typed without Shift: the lock went off elsewhere.
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(exUtils::isKeyToggled(VK_CAPITAL));
    send(QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, QStringLiteral("b"));
    EXPECT_TRUE(exUtils::isKeyToggled(VK_CAPITAL)) << "lower case with Shift";
    // The Shift in an event's modifiers does not mark VK_SHIFT as down; no Shift key press was
    // sent.
    EXPECT_FALSE(exUtils::isKeyToggled(VK_SHIFT));
}

TEST(QtCursor, WaitCursorLastsUntilTheEventLoopRuns)
{
    platform::Scoped use(std::make_shared<platform::QtCursor>());
    // The wait cursor is a Qt override cursor, and a later cursor set by id changes its shape
    // while it lasts.
    exUtils::setWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    exUtils::setCursorById(platform::IDC_SIZEWE);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    // Running the event loop removes the override.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    exUtils::setWaitCursor();
    // Asking for the arrow removes the override at once instead of waiting for the event loop.
    exUtils::setCursorById(platform::IDC_ARROW);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QCoreApplication::processEvents();
}

TEST(QtScreen, KeepFormOnScreen)
{
    auto scr = std::make_shared<platform::QtScreen>();
    platform::Scoped use(scr);
    sBox v = scr->virtualScreen();
    // The virtual screen must leave room for a 200 x 100 window. Placed 190 pixels left of the
    // right edge, the window's right side sticks out by 10.
    ASSERT_GT(v.w, 300);
    ASSERT_GT(v.h, 200);
    QWidget w;
    w.resize(200, 100);
    w.move(v.x + v.w - 190, v.y + 20);  // 10 pixels off the right edge
    sBox r;
    ASSERT_TRUE(scr->windowRect(platform::windowHandleOf(&w), r));
    int right = r.x + r.w;
    // keepFormOnScreen moves the window back until its right edge meets the screen's and returns
    // true; the edge moves left by exactly 10. A second call finds nothing to move and returns
    // false.
    EXPECT_TRUE(vclUtil::keepFormOnScreen(platform::windowHandleOf(&w)));
    ASSERT_TRUE(scr->windowRect(platform::windowHandleOf(&w), r));
    EXPECT_EQ(r.x + r.w, v.x + v.w);
    EXPECT_EQ(right - (r.x + r.w), 10);
    EXPECT_FALSE(vclUtil::keepFormOnScreen(platform::windowHandleOf(&w)));
}

// Clicks a button of the message box that is about to run modally and
// remembers its caption and text.
struct BoxClicker {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The message box calls block until a button is clicked, so arm must run before them. The
    // zero-delay timer fires inside the box's own event loop, records its caption, text and icon,
    // and clicks the chosen button. If no modal message box is active, it does nothing and the
    // fields keep their last values.
    void arm(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // A button the box lacks is not clicked.
            if (QAbstractButton* b = box->button(button)) b->click();
        });
    }
};

TEST(QtMessageBoxes, WarningAndConfirmation)
{
    auto boxes = std::make_shared<platform::QtMessageBoxes>();
    platform::Scoped use(boxes);
    BoxClicker clicker;
    clicker.arm(QMessageBox::Ok);
    zbConfig::showWarning("メモリ不足");
    // The caption and text come back as the same UTF-8 strings, so the text reaches Qt unchanged.
    EXPECT_EQ(clicker.title, QString::fromUtf8("警告 (Lorvane)"));
    EXPECT_EQ(clicker.text, QString::fromUtf8("メモリ不足"));
    EXPECT_EQ(clicker.icon, QMessageBox::Warning);

    // Each confirmation runs with a freshly armed clicker, and the result is the code of the
    // button it clicked.
    clicker.arm(QMessageBox::Yes);
    EXPECT_EQ(zbConfig::confirmDlg("削除しますか？", platform::mbYesNo), 6);
    clicker.arm(QMessageBox::No);
    EXPECT_EQ(zbConfig::confirmDlg("削除しますか？", platform::mbYesNo), platform::mrNo);
    clicker.arm(QMessageBox::Cancel);
    EXPECT_EQ(zbConfig::confirmYesNoCancel("保存しますか？"), platform::mrCancel);
}

}  // namespace

#include "platform/clipboard.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_registry_store.h"
#include "platform/registry_store.h"

namespace {

TEST(QtPlatform, InstallsEveryQtImplementation)
{
    // installQtPlatform installs a Qt implementation for each of the six interfaces, and each is
    // checked by its dynamic type.
    platform::installQtPlatform();
    EXPECT_TRUE(dynamic_cast<platform::QtRegistryStore*>(&platform::registryStore()));
    EXPECT_TRUE(dynamic_cast<platform::QtClipboard*>(&platform::clipboard()));
    EXPECT_TRUE(dynamic_cast<platform::QtKeyState*>(&platform::keyState()));
    EXPECT_TRUE(dynamic_cast<platform::QtCursor*>(&platform::cursor()));
    EXPECT_TRUE(dynamic_cast<platform::QtScreen*>(&platform::screen()));
    EXPECT_TRUE(dynamic_cast<platform::QtMessageBoxes*>(&platform::messageBoxes()));
    // This test installs without Scoped, so it puts an empty pointer into each interface by hand
    // before it ends.
    platform::install(std::shared_ptr<platform::IRegistryStore>());
    platform::install(std::shared_ptr<platform::IClipboard>());
    platform::install(std::shared_ptr<platform::IKeyState>());
    platform::install(std::shared_ptr<platform::ICursor>());
    platform::install(std::shared_ptr<platform::IScreen>());
    platform::install(std::shared_ptr<platform::IMessageBoxes>());
}

}  // namespace
