// The base windows: the dialog's OK and Cancel, the pop-up's close rules
// driven by real key and mouse events, the drag-close timing with a fake
// clock, and the application handlers a pop-up borrows and gives back.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "controls/base_forms.h"
#include "controls/num_controls.h"

namespace {

struct FakeClock {
    uint32_t now = 5000;
    std::function<uint32_t()> saved = TPopupBaseForm::TickSource;
    FakeClock() { TPopupBaseForm::TickSource = [this] { return now; }; }
    ~FakeClock() { TPopupBaseForm::TickSource = saved; }
};

struct PopupFixture : ::testing::Test {
    QWidget host;
    std::unique_ptr<TPopupBaseForm> popup = std::make_unique<TPopupBaseForm>();
    int opens = 0, closes = 0;
    void SetUp() override
    {
        host.setGeometry(100, 100, 400, 300);
        host.show();
        popup->OnPopupOpen = [this](TPopupBaseForm*) { ++opens; };
        popup->OnPopupClose = [this](TPopupBaseForm*) { ++closes; };
    }
    void open() { popup->ShowPopUp(150, 150, nullptr); }
};

TEST_F(PopupFixture, KeysCloseWithTheirResult)
{
    struct Case { Qt::Key key; int result; };
    const Case cases[] = {{Qt::Key_Escape, mrCancel}, {Qt::Key_Return, mrOK}, {Qt::Key_Enter, mrOK},
                          {Qt::Key_Tab, mrOK},        {Qt::Key_Space, mrOK}};
    for (const Case& c : cases) {
        open();
        ASSERT_TRUE(popup->IsOpen());
        QTest::keyClick(&host, Qt::Key_A);  // other keys do nothing
        EXPECT_TRUE(popup->IsOpen());
        QTest::keyClick(&host, c.key);
        EXPECT_FALSE(popup->IsOpen()) << c.key;
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(popup->PopupResult(), c.result) << c.key;
    }
    EXPECT_EQ(opens, 5);
    EXPECT_EQ(closes, 5);
}

TEST_F(PopupFixture, OpeningTwiceChangesNothing)
{
    bool previousCalled = false;
    Appearance::applicationOnMessage() = [&](QObject*, QEvent*, bool&) { previousCalled = true; };
    open();
    open();
    EXPECT_EQ(opens, 1);
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // The handler saved at the first opening is back, and it is the original.
    previousCalled = false;
    QTest::keyClick(&host, Qt::Key_A);
    EXPECT_TRUE(previousCalled);
    Appearance::applicationOnMessage() = nullptr;
}

TEST_F(PopupFixture, PressOutsideClosesWithOkPressInsideDoesNot)
{
    open();
    QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popup->IsOpen());
    const QPoint outside = host.mapFromGlobal(popup->frameGeometry().bottomRight() + QPoint(20, 20));
    QTest::mousePress(&host, Qt::RightButton, {}, outside);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->PopupResult(), mrOK);
    QTest::mouseRelease(&host, Qt::RightButton, {}, outside);
}

// The pop-up's own menu hanging outside its frame: choosing an item there,
// by click or by key, runs the item and leaves the pop-up open.
TEST_F(PopupFixture, ItsOwnMenuOutsideTheFrameIsNoClickOutside)
{
    struct Case { const char* how; bool click; };
    for (const Case& c : {Case{"click", true}, Case{"Return", false}}) {
        open();
        QMenu menu(popup.get());
        int chosen = 0;
        QAction* item = menu.addAction(QStringLiteral("item"), [&] { ++chosen; });
        menu.popup(popup->frameGeometry().bottomRight() + QPoint(20, 20));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        ASSERT_FALSE(popup->frameGeometry().intersects(menu.frameGeometry()));
        if (c.click) {
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
        } else {
            menu.setActiveAction(item);
            QTest::keyClick(&menu, Qt::Key_Return);
        }
        EXPECT_EQ(chosen, 1) << c.how;
        EXPECT_TRUE(popup->IsOpen()) << c.how;
        QTest::keyClick(&host, Qt::Key_Escape);
        EXPECT_FALSE(popup->IsOpen());
    }
}

TEST_F(PopupFixture, DragCloseNeedsTheHoldTime)
{
    FakeClock clock;
    struct Case { uint32_t heldMs; bool closes; };
    const Case cases[] = {{200, false}, {999, false}, {1000, true}, {1200, true}};
    for (const Case& c : cases) {
        popup->FDragClose = true;
        open();
        clock.now += c.heldMs;
        QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(!popup->IsOpen(), c.closes) << c.heldMs;
        if (c.closes) {
            EXPECT_EQ(popup->PopupResult(), mrOK);
        } else {
            // A quick click leaves an ordinary click-opened pop-up: a late release does nothing.
            EXPECT_FALSE(popup->FDragClose);
            clock.now += 5000;
            QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(10, 10));
            EXPECT_TRUE(popup->IsOpen());
            popup->ClosePopUp();
        }
    }
}

TEST_F(PopupFixture, TheTickMayWrapAround)
{
    FakeClock clock;
    clock.now = 0xFFFFFF00u;
    popup->FDragClose = true;
    open();
    clock.now += 1200;  // wraps past zero
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(popup->IsOpen());
}

TEST_F(PopupFixture, DeactivationClosesWithOkAndCallsThePreviousHandler)
{
    int previous = 0;
    Appearance::applicationOnDeactivate() = [&](QObject*) { ++previous; };
    open();
    Appearance::applicationOnDeactivate()(qApp);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->PopupResult(), mrOK);
    EXPECT_EQ(previous, 1);
    Appearance::applicationOnDeactivate() = nullptr;
}

TEST_F(PopupFixture, ShortCutsAreSwallowedWhileOpen)
{
    bool handled = false;
    open();
    QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    Appearance::applicationOnShortCut()(&key, handled);
    EXPECT_TRUE(handled);
    popup->ClosePopUp();
    EXPECT_FALSE(Appearance::applicationOnShortCut());
}

TEST_F(PopupFixture, NestedPopupsChainAndAFreedPopupLeavesNothingBehind)
{
    int base = 0;
    Appearance::applicationOnMessage() = [&](QObject*, QEvent* e, bool&) {
        if (e->type() == QEvent::KeyPress) ++base;
    };
    open();
    auto second = std::make_unique<TPopupBaseForm>();
    second->ShowPopUp(300, 300, nullptr);
    // The first pop-up is freed while open and the second still holds its handlers.
    popup.reset();
    QTest::keyClick(&host, Qt::Key_A);
    EXPECT_EQ(base, 0);  // an open pop-up does not pass messages on
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_FALSE(second->IsOpen());
    EXPECT_EQ(second->PopupResult(), mrCancel);
    // Closing the second put back the original handler, not the freed pop-up's.
    QTest::keyClick(&host, Qt::Key_A);
    EXPECT_EQ(base, 1);
    second.reset();
    Appearance::applicationOnMessage() = nullptr;

    // A lone pop-up freed while open gives every handler back at once.
    auto lone = std::make_unique<TPopupBaseForm>();
    lone->ShowPopUp(10, 10, nullptr);
    lone.reset();
    EXPECT_FALSE(Appearance::applicationOnMessage());
    EXPECT_FALSE(Appearance::applicationOnShortCut());
    EXPECT_FALSE(Appearance::applicationOnDeactivate());
}

TEST_F(PopupFixture, StaysOnTheMonitorAndClearOfTheAnchor)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    popup->resize(200, 80);
    QCursor::setPos(screen.center());
    // Sticking out past the right edge: moved left until it fits.
    popup->ShowPopUp(screen.right() - 50, 200, nullptr);
    EXPECT_EQ(popup->geometry().right(), screen.right());
    popup->ClosePopUp();
    // Pushed onto an anchor at the right edge: placed below it.
    const TRectL anchor{screen.right() - 60, 100, screen.right() + 1, 120};
    popup->ShowPopUp(screen.right() - 60, 100, &anchor);
    EXPECT_EQ(popup->geometry().top(), 120);
    popup->ClosePopUp();
    // No room below: above it.
    const TRectL low{screen.right() - 60, screen.bottom() - 20, screen.right() + 1, screen.bottom() + 1};
    popup->ShowPopUp(screen.right() - 60, screen.bottom() - 20, &low);
    EXPECT_EQ(popup->geometry().bottom() + 1, low.top);
    popup->ClosePopUp();
}

TEST_F(PopupFixture, AModalDialogSuspendsTheCloseRules)
{
    open();
    TDialogBaseForm dialog;
    int result = -1;
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&host, Qt::Key_Space);
        EXPECT_TRUE(popup->IsOpen());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    result = dialog.exec();
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(popup->IsOpen());
    QTest::keyClick(&host, Qt::Key_Space);
    EXPECT_FALSE(popup->IsOpen());
}

TEST(DialogBaseForm, OkCancelAndTheOkOnlyMode)
{
    TDialogBaseForm dialog;
    EXPECT_EQ(dialog.ButtonOK->text(), "OK");
    EXPECT_EQ(dialog.ButtonCancel->text(), QString::fromUtf8("キャンセル"));
    EXPECT_EQ(dialog.ButtonOK->geometry(), QRect(216, 8, 88, 20));
    EXPECT_EQ(dialog.ButtonCancel->geometry(), QRect(216, 40, 88, 20));
    struct Case { TDialogMode mode; Qt::Key key; QPushButton* TDialogBaseForm::*button; int result; };
    const Case cases[] = {{dmOKCancel, Qt::Key_Escape, nullptr, mrCancel},
                          {dmOK, Qt::Key_Escape, nullptr, mrOK},
                          {dmOKCancel, Qt::Key_Return, nullptr, mrOK},
                          {dmOKCancel, Qt::Key_unknown, &TDialogBaseForm::ButtonCancel, mrCancel},
                          {dmOKCancel, Qt::Key_unknown, &TDialogBaseForm::ButtonOK, mrOK}};
    for (const Case& c : cases) {
        dialog.SetDialogMode(c.mode);
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(dialog.ButtonCancel->isVisible(), c.mode == dmOKCancel);
            if (c.button)
                QTest::mouseClick(dialog.*c.button, Qt::LeftButton);
            else
                QTest::keyClick(&dialog, c.key);
        });
        EXPECT_EQ(dialog.exec(), c.result) << int(c.mode) << " " << c.key;
    }
    QDir().mkpath("screenshots");
    dialog.SetDialogMode(dmOKCancel);
    dialog.show();
    dialog.grab().save("screenshots/dialog_base_form.png");
}

TEST(DialogBaseForm, OpensCentredOnTheScreenUnlessPlaced)
{
    // The owner is a small window at the screen's corner, as a palette is.
    QWidget owner(nullptr, Qt::Tool);
    owner.setGeometry(0, 0, 60, 60);
    owner.show();
    const QPoint centre = owner.screen()->availableGeometry().center();
    TDialogBaseForm dialog(&owner);
    for (int run = 0; run < 2; ++run) {
        dialog.show();
        EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2) << "run " << run;
        dialog.hide();
    }
    dialog.move(10, 20);
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(10, 20)) << "a position given on purpose stays";
}

// A dialog has a fixed frame: shown, it keeps the size it opened with, and
// hidden it may be given another for its next opening. A dialog with a size
// grip stays resizable.
TEST(DialogBaseForm, TheFrameIsFixedWhileShownUnlessTheDialogHasAGrip)
{
    TDialogBaseForm dialog;
    dialog.resize(300, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 120));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 120));
    dialog.resize(500, 400);
    EXPECT_EQ(dialog.size(), QSize(300, 120));
    dialog.hide();
    dialog.resize(320, 140);
    EXPECT_EQ(dialog.size(), QSize(320, 140));
    dialog.show();
    EXPECT_EQ(dialog.maximumSize(), QSize(320, 140));

    // A dialog laid out by a layout is freed without a fault.
    {
        TDialogBaseForm laidOut;
        new QVBoxLayout(&laidOut);
        laidOut.show();
    }

    TDialogBaseForm grip;
    grip.setSizeGripEnabled(true);
    grip.resize(300, 120);
    grip.show();
    grip.resize(360, 200);
    EXPECT_EQ(grip.size(), QSize(360, 200));
}

TEST(DialogBaseForm, OkCommitsTheFocusedFieldFirst)
{
    TDialogBaseForm dialog;
    TNumMngr m;
    auto* edit = new TNumEdit(&dialog);
    edit->setGeometry(8, 8, 100, 20);
    edit->SetAssociate(&m);
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // A text the manager has not seen yet (as after a paste the field has not parsed).
        edit->setText("42");
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), mrOK);
    EXPECT_EQ(m.Value(), 42);
}

}  // namespace
