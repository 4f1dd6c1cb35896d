// The controls bound to one value model stay in step: the number edit box,
// the label editors borrowing the shared number editor, and the label with
// its slider pop-up (clicked open, or pressed, dragged and released, timed
// with a fake clock). Real key and mouse events throughout.
#include <clocale>
#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/num_controls.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"

namespace {

// Swaps the pop-up timing source for one that returns now, so a test decides how long a press
// lasted by advancing now. The lambda captures this, so the clock must stay where it was built
// while installed. It is restored when the object goes out of scope.
struct FakeClock {
    uint32_t now = 1000;
    // Copied in the member initialiser, before the constructor body installs the fake, so the
    // source in use beforehand is the one put back.
    std::function<uint32_t()> saved = TPopupBaseForm::TickSource;
    FakeClock() { TPopupBaseForm::TickSource = [this] { return now; }; }
    ~FakeClock() { TPopupBaseForm::TickSource = saved; }
};

// Handlers standing for the application's own, so a test can see they are back.
struct SentinelMessage {
    // Empty callables whose only purpose is their type: std::function::target<T>() gives non-null
    // only when the stored callable is exactly that type.
    void operator()(QObject*, QEvent*, bool&) const {}
};
struct SentinelShortCut {
    void operator()(QEvent*, bool&) const {}
};
struct SentinelDeactivate {
    void operator()(QObject*) const {}
};

// True only when all three application handlers still hold the sentinels, so a control that
// swapped one in and left it behind fails here.
bool handlersAreBack()
{
    return Appearance::applicationOnMessage().target<SentinelMessage>() &&
           Appearance::applicationOnShortCut().target<SentinelShortCut>() &&
           Appearance::applicationOnDeactivate().target<SentinelDeactivate>();
}

// Runs every pending deleteLater now, so forms closed during a test are really destroyed before
// the next check or iteration.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Opens a widget's context menu with a real right-click event and clicks
// the item whose caption begins with caption.
void clickMenuItem(QWidget* w, const QString& caption)
{
    // The zero timer is queued before the event is sent, so it fires from inside the event loop
    // that keeps the menu open, once the menu is the active pop-up.
    QTimer::singleShot(0, [caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Inside the lambda this assertion only returns from the lambda, not from the test.
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(caption)) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
                return;
            }
        // No matching item: the menu is closed so the send below returns instead of waiting on it,
        // and the miss is recorded as a failure.
        menu->close();
        ADD_FAILURE() << "no item " << caption.toStdString();
    });
    const QPoint at(5, 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

// One value manager with four controls bound to it. host is declared first so it exists when the
// controls are created as its children, and it deletes them. m is destroyed before host, so the
// controls briefly outlive their manager.
struct Bound : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite()
    {
        // The shared capture editors are freed once for the whole suite, before the appearance is
        // finalised.
        freeCaptureEdits();
        Appearance::finalAppearance();
    }
    QWidget host;
    TNumMngr m;
    TNumLabelEdit* labelEdit = new TNumLabelEdit(&host);
    TNumLabel* label = new TNumLabel(&host);
    TNumEdit* edit = new TNumEdit(&host);
    TNumLabelEditPopup* popup = new TNumLabelEditPopup(&host);
    // Taken at construction, before SetUp installs the sentinel, and put back in TearDown.
    Appearance::TMessageEvent savedMessage = Appearance::applicationOnMessage();
    void SetUp() override
    {
        Appearance::applicationOnMessage() = SentinelMessage{};
        Appearance::applicationOnShortCut() = SentinelShortCut{};
        Appearance::applicationOnDeactivate() = SentinelDeactivate{};
        host.setGeometry(200, 200, 300, 120);
        // Value 20 within 0 to 100; the clamping of 150 to 100 further down relies on that upper
        // bound.
        m.SetValues(nullptr, 20, 0, 100);
        labelEdit->setGeometry(10, 10, 40, 16);
        label->setGeometry(60, 10, 40, 16);
        edit->setGeometry(110, 10, 40, 20);
        popup->setGeometry(160, 10, 60, 20);
        labelEdit->SetAssociate(&m);
        label->SetAssociate(&m);
        edit->SetAssociate(&m);
        popup->SetAssociate(&m);
        host.show();
        // Clicks and enter events below need a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        // Pending deletions run first, so the handler check sees the state once every closed form
        // is gone.
        flushDeletes();
        EXPECT_TRUE(handlersAreBack());
        Appearance::applicationOnMessage() = savedMessage;
        // These two are cleared rather than restored; only the message handler had a saved value.
        Appearance::applicationOnShortCut() = nullptr;
        Appearance::applicationOnDeactivate() = nullptr;
    }
    // The pop-up is read through Text(), the other three through text().
    void expectAll(const char* shown)
    {
        EXPECT_EQ(labelEdit->text(), shown);
        EXPECT_EQ(label->text(), shown);
        EXPECT_EQ(edit->text(), shown);
        EXPECT_EQ(popup->Text(), shown);
    }
};

// Each case starts from 20. Typing applies live: the other controls show 50 before the editor
// closes. Escape then restores 20 everywhere, while Return and Space commit 50.
TEST_F(Bound, LabelEditorAppliesLiveAndEscRestoresEveryControl)
{
    struct Case { Qt::Key end; float value; const char* shown; };
    const Case cases[] = {{Qt::Key_Escape, 20, "20"}, {Qt::Key_Return, 50, "50"}, {Qt::Key_Space, 50, "50"}};
    for (const Case& c : cases) {
        m.SetValue(20);
        QTest::mouseClick(labelEdit, Qt::LeftButton, {}, QPoint(5, 5));
        // The same shared editor serves every label; it is laid over the label it edits, with the
        // label's own geometry.
        TCaptureNumEdit* ed = captureNumEdit();
        ASSERT_TRUE(ed->isVisible());
        EXPECT_EQ(ed->geometry(), labelEdit->geometry());
        ed->selectAll();
        QTest::keyClicks(ed, "50");
        EXPECT_EQ(m.Value(), 50);
        EXPECT_EQ(label->text(), "50");
        EXPECT_EQ(popup->Text(), "50");
        QTest::keyClick(ed, c.end);
        EXPECT_FALSE(ed->isVisible());
        // mrCancel only for Escape; both committing keys give mrOK.
        EXPECT_EQ(ed->EditResult(), c.end == Qt::Key_Escape ? mrCancel : mrOK);
        EXPECT_EQ(m.Value(), c.value);
        expectAll(c.shown);
        EXPECT_TRUE(handlersAreBack());
    }
}

// A press on a second label bound to the same manager ends the open edit as a commit (77), and
// that press itself opens no editor there.
TEST_F(Bound, APressOnAnotherLabelCommitsAndOpensNothing)
{
    auto* other = new TNumLabelEdit(&host);
    other->setGeometry(10, 60, 40, 16);
    other->SetAssociate(&m);
    other->show();
    QTest::mouseClick(labelEdit, Qt::LeftButton, {}, QPoint(5, 5));
    TCaptureNumEdit* ed = captureNumEdit();
    ed->selectAll();
    QTest::keyClicks(ed, "77");
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(ed->EditResult(), mrOK);
    EXPECT_EQ(m.Value(), 77);
    expectAll("77");
    // The next press opens the editor on the other label.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->geometry(), other->geometry());
    // Closed again, so TearDown checks the handlers with no editor open.
    QTest::keyClick(ed, Qt::Key_Escape);
}

// Read-only controls react neither on the label editor, nor on the pop-up's button (no form), nor
// on its label part (no editor).
TEST_F(Bound, ReadOnlyControlsIgnoreTheMouse)
{
    labelEdit->SetReadOnly(true);
    QTest::mouseClick(labelEdit, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(captureNumEdit()->isVisible());
    popup->SetReadOnly(true);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->ButtonRect().center());
    EXPECT_EQ(popup->Form(), nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->LabelRect().center());
    EXPECT_FALSE(captureNumEdit()->isVisible());
}

// 150 is above the maximum: the manager holds 100 while the box keeps the typed text until DoExit
// reformats it to 100.
TEST_F(Bound, NumberEditFollowsTyping)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "150");
    EXPECT_EQ(m.Value(), 100);
    EXPECT_EQ(edit->text(), "150");
    EXPECT_EQ(label->text(), "100");
    edit->clearFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    edit->DoExit();
    EXPECT_EQ(edit->text(), "100");

    // The keyboard filter: no minus on an unsigned manager, one decimal separator.
    edit->setText("");
    // The minimum is 0 here, so the minus is refused; the second '.' is refused too, leaving
    // "1.25".
    QTest::keyClicks(edit, "-1.2.5");
    EXPECT_EQ(edit->text(), "1.25");
    // With a negative minimum the leading minus is taken, the trailing one refused, giving -3.
    m.SetValueMin(-10);
    edit->setText("");
    QTest::keyClicks(edit, "-3-");
    EXPECT_EQ(edit->text(), "-3");
    EXPECT_EQ(m.Value(), -3);
}

// A minus is taken where it becomes the first character: typed over a
// selection that starts the text, it leads the new number.
TEST_F(Bound, AMinusTypedOverTheSelectionLeadsTheNumber)
{
    struct Case { const char* before; int selStart, selLength; const char* typed, *shown; };
    const Case cases[] = {
        {"20", 0, 2, "-30", "-30"},   // the whole text selected (Ctrl+A, or tabbed in)
        {"-20", 0, 3, "-30", "-30"},  // the old minus goes with the selection
        {"20", 0, 1, "-", "-0"},      // a selection at the start
        {"20", 1, 1, "-", "20"},      // not at the start: refused
        {"-20", 1, 2, "-", "-20"},    // a minus outside the selection stays the only one
    };
    // Range -100 to 100, so a minus is allowed at all.
    m.SetValues(nullptr, 20, -100, 100);
    edit->setFocus();
    // Traced: "20" with "2" selected and '-' typed gives "-0"; with the selection starting at 1
    // the minus would not lead, so nothing changes; in "-20" replacing "20" with '-' would make a
    // second minus, so "-20" stays.
    for (const Case& c : cases) {
        edit->setText(c.before);
        edit->setSelection(c.selStart, c.selLength);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.before << " " << c.typed;
    }
    // The same through the keyboard: Ctrl+A selects all, and Return commits -30 to the manager and
    // the label.
    edit->setText("20");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "-30");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m.Value(), -30);
    EXPECT_EQ(label->text(), "-30");
}

// Cutting the whole text puts the default 7 in place rather than leaving it empty; Ctrl+C then
// copies "7", and pasting it over 30 applies 7 to every control.
TEST_F(Bound, CutResetsToTheDefaultAndPasteApplies)
{
    m.SetValueDefault(7);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(m.Value(), 7);
    EXPECT_EQ(edit->text(), "7");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    m.SetValue(30);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m.Value(), 7);
    expectAll("7");

    // The same through the edit's own menu (a right click).
    m.SetValue(30);
    edit->selectAll();
    // The captions go through QLineEdit's own translation, so they match the standard menu in
    // whatever language is loaded.
    clickMenuItem(edit, QLineEdit::tr("Cu&t"));
    EXPECT_EQ(m.Value(), 7);
    expectAll("7");
    // Put on the clipboard directly, so the menu's Paste applies 55.
    QApplication::clipboard()->setText(QStringLiteral("55"));
    edit->selectAll();
    clickMenuItem(edit, QLineEdit::tr("&Paste"));
    EXPECT_EQ(m.Value(), 55);
    expectAll("55");
}

TEST_F(Bound, ArrowsAndWheelStep)
{
    // Traced from 5 within 0 to 255: Shift+Up adds 10 (15), Down takes 1 (14), one wheel notch of
    // 120 with Shift adds 10 (24).
    m.SetValues(nullptr, 5, 0, 255);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(m.Value(), 15);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(m.Value(), 14);
    QWheelEvent wheel(QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &wheel);
    EXPECT_EQ(m.Value(), 24);
    EXPECT_EQ(edit->text(), "24");
}

// Escape returns to the value held when the slider opened (50); Return keeps the slider's 80.
TEST_F(Bound, SliderPopupEscRestoresEnterKeeps)
{
    struct Case { Qt::Key end; float value; };
    for (const Case& c : {Case{Qt::Key_Escape, 50}, Case{Qt::Key_Return, 80}}) {
        m.SetValue(50);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->ButtonRect().center());
        TTrackPopupForm* form = popup->Form();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(popup->Status(), nudPushed);
        // 50 within 0 to 100 is half-way along the track.
        EXPECT_FLOAT_EQ(form->TrackBar()->StoredPosition(), 0.5f);
        // Below the control (horizontal slider).
        EXPECT_GE(form->geometry().top(), popup->mapToGlobal(QPoint(0, popup->height())).y());
        // A press on the bar at 80 %: 109 wide, the track runs from 3 over 100 pixels.
        QTest::mouseClick(form->TrackBar(), Qt::LeftButton, {}, QPoint(3 + 80, 7));
        // x = 3 + 80 lies 80 of the track's 100 pixels along, which maps to 80 on a 0 to 100
        // range.
        EXPECT_NEAR(m.Value(), 80, 0.01);
        EXPECT_EQ(label->text(), "80");
        // The key goes to the host window, not the form, and still closes it.
        QTest::keyClick(&host, c.end);
        EXPECT_EQ(popup->Form(), nullptr);
        EXPECT_NEAR(m.Value(), c.value, 0.01);
        EXPECT_EQ(popup->Status(), nudNone);
        // The closed form is really deleted before the next case opens a new one.
        flushDeletes();
    }
}

// A press on the button opens the slider and drags on it. Released after 1500 ms the slider
// closes; after 300 ms it stays open as if clicked, and Tab closes it. Either way 60 is kept.
TEST_F(Bound, PressDragReleaseGesture)
{
    FakeClock clock;
    struct Case { uint32_t heldMs; bool closes; };
    for (const Case& c : {Case{1500, true}, Case{300, false}}) {
        m.SetValue(10);
        QTest::mousePress(popup, Qt::LeftButton, {}, popup->ButtonRect().center());
        TTrackPopupForm* form = popup->Form();
        ASSERT_NE(form, nullptr);
        TGraphicTrackbar* bar = form->TrackBar();
        // A first move, then x = 3 + 60, which maps to 60.
        QTest::mouseMove(bar, QPoint(30, 7));
        QTest::mouseMove(bar, QPoint(3 + 60, 7));
        EXPECT_NEAR(m.Value(), 60, 0.01);
        clock.now += c.heldMs;
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3 + 60, 7));
        EXPECT_EQ(popup->Form() == nullptr, c.closes) << c.heldMs;
        EXPECT_NEAR(m.Value(), 60, 0.01);
        if (!c.closes) QTest::keyClick(&host, Qt::Key_Tab);
        EXPECT_EQ(popup->Form(), nullptr);
        EXPECT_NEAR(m.Value(), 60, 0.01);
        flushDeletes();
    }
}

// The very first move of a press dragged on into the slider moves the thumb.
TEST_F(Bound, TheFirstMoveIntoTheSliderMovesTheThumb)
{
    // Unlike the gesture test, the press goes straight to x = 3 + 60 with no earlier move, and the
    // value already follows.
    m.SetValue(10);
    QTest::mousePress(popup, Qt::LeftButton, {}, popup->ButtonRect().center());
    ASSERT_NE(popup->Form(), nullptr);
    TGraphicTrackbar* bar = popup->Form()->TrackBar();
    QTest::mouseMove(bar, QPoint(3 + 60, 7));
    EXPECT_NEAR(m.Value(), 60, 0.01);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3 + 60, 7));
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(popup->Form(), nullptr);
}

// A slider opened by a click keeps no hold on the mouse: the press that
// closes it also reaches what it was aimed at, here another field's arrow.
TEST_F(Bound, ThePressThatClosesAClickedSliderReachesItsTarget)
{
    FakeClock clock;
    TNumMngr other;
    other.SetValues(nullptr, 5, 0, 10);
    // Deleted by the unique_ptr when the test body ends, before host; deleting a child takes it
    // out of its parent, so host does not delete it again.
    std::unique_ptr<TNumLabelEditPopup> second = std::make_unique<TNumLabelEditPopup>(&host);
    second->setGeometry(160, 80, 60, 20);
    second->SetAssociate(&other);
    second->show();
    // Through the window, as the pointer's clicks come, so a hold on the mouse counts.
    QWindow* window = host.windowHandle();
    // Positions are mapped into host because the window handle belongs to host.
    QTest::mouseClick(window, Qt::LeftButton, {}, popup->mapTo(&host, popup->ButtonRect().center()));
    ASSERT_NE(popup->Form(), nullptr);
    // The second click both closes the first slider and opens the second field's, which shows as
    // pushed.
    QTest::mouseClick(window, Qt::LeftButton, {}, second->mapTo(&host, second->ButtonRect().center()));
    EXPECT_EQ(popup->Form(), nullptr);
    ASSERT_NE(second->Form(), nullptr);
    EXPECT_EQ(second->Status(), nudPushed);
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(second->Form(), nullptr);
    flushDeletes();
}

TEST_F(Bound, PopupButtonPartsAndInPlaceEditing)
{
    // Traced at 52 x 16: a 2-pixel border, a square button of 16 - 4 = 12 at the right, and a
    // label of 52 - 4 - 12 = 36 wide.
    popup->resize(52, 16);
    EXPECT_EQ(popup->LabelRect(), QRect(2, 2, 36, 12));
    EXPECT_EQ(popup->ButtonRect(), QRect(38, 2, 12, 12));
    // The 2-pixel border opens nothing.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(1, 8));
    EXPECT_FALSE(captureNumEdit()->isVisible());
    EXPECT_EQ(popup->Form(), nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, 8));
    TCaptureNumEdit* ed = captureNumEdit();
    ASSERT_TRUE(ed->isVisible());
    // The editor sits in the pop-up's parent, so the label rect is shifted by the pop-up's
    // position.
    EXPECT_EQ(ed->geometry(), popup->LabelRect().translated(popup->pos()));
    EXPECT_FALSE(ed->hasFrame());
    ed->selectAll();
    QTest::keyClicks(ed, "33");
    // Escape discards 33, and every control shows 20 again.
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(m.Value(), 20);
    expectAll("20");
}

TEST_F(Bound, AButtonWithoutManagerIsInactiveAndOpensNothing)
{
    // Never bound to a manager: it starts inactive and its button opens no form.
    TNumLabelEditPopup bare(&host);
    bare.setGeometry(10, 80, 60, 20);
    bare.show();
    EXPECT_EQ(bare.Status(), nudInactive);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, bare.ButtonRect().center());
    EXPECT_EQ(bare.Form(), nullptr);
}

// The button is deleted while its slider is open and moved to 90. The value goes back to 40, the
// handlers are restored, and the manager keeps only the three other controls.
TEST_F(Bound, AButtonFreedWithItsPopupOpenRevertsAndLeavesNoHandler)
{
    m.SetValue(40);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->ButtonRect().center());
    ASSERT_NE(popup->Form(), nullptr);
    QTest::mouseClick(popup->Form()->TrackBar(), Qt::LeftButton, {}, QPoint(3 + 90, 7));
    delete popup;
    // Cleared so nothing later uses the deleted control.
    popup = nullptr;
    EXPECT_EQ(m.Value(), 40);
    EXPECT_TRUE(handlersAreBack());
    // With the form gone, this Escape has nothing left to close.
    QTest::keyClick(&host, Qt::Key_Escape);  // nothing left to call
    EXPECT_EQ(m.Associates().size(), 3u);
}

TEST_F(Bound, EnteringANeighbourLeavesOnlyItHot)
{
    auto* neighbour = new TNumLabelEditPopup(&host);
    neighbour->setGeometry(160, 32, 60, 20);
    neighbour->SetAssociate(&m);
    neighbour->show();
    // Entering the first control makes it hot.
    QEnterEvent first(QPointF(5, 5), QPointF(5, 5), popup->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(popup, &first);
    EXPECT_EQ(popup->Status(), nudHot);
    // The pointer jumps to the neighbour; the first control never saw it leave.
    QEnterEvent second(QPointF(5, 5), QPointF(5, 5), neighbour->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(neighbour, &second);
    EXPECT_EQ(neighbour->Status(), nudHot);
    EXPECT_EQ(popup->Status(), nudNone);
    // A read-only control does not become hot at all.
    popup->SetReadOnly(true);
    QApplication::sendEvent(popup, &first);
    EXPECT_EQ(popup->Status(), nudNone);
}

TEST_F(Bound, TextLabelEditor)
{
    // A text label editor: OnChange counts commits that change the caption.
    auto* name = new TLabelEdit(&host);
    name->setGeometry(10, 60, 120, 16);
    name->setText(QString::fromUtf8("鉛筆"));
    name->show();
    int changes = 0;
    name->OnChange = [&](TCustomLabelEdit*) { ++changes; };
    struct Case { const char* typed; Qt::Key end; const char* caption; int changes; int result; };
    // Traced: Space commits "ab" (1 change) without typing a space; Escape discards "cd"; Return
    // with nothing typed keeps the same text, so no event; Tab commits 40 more digits (2 changes).
    const Case cases[] = {{"ab", Qt::Key_Space, "鉛筆ab", 1, mrOK},   // Space commits and is not typed
                          {"cd", Qt::Key_Escape, "鉛筆ab", 1, mrCancel},
                          {"", Qt::Key_Return, "鉛筆ab", 1, mrOK},        // the same text: no change event
                          {"0123456789012345678901234567890123456789", Qt::Key_Tab,
                           "鉛筆ab0123456789012345678901234567890123456789", 2, mrOK}};  // no length limit
    for (const Case& c : cases) {
        QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(5, 5));
        TCaptureEdit* ed = captureEdit();
        ASSERT_TRUE(ed->isVisible());
        // Cursor to the end without selecting, so the typed text is appended.
        ed->end(false);
        QTest::keyClicks(ed, c.typed);
        QTest::keyClick(ed, c.end);
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ed->EditResult(), c.result);
        EXPECT_EQ(name->text(), QString::fromUtf8(c.caption)) << c.typed;
        EXPECT_EQ(changes, c.changes) << c.typed;
    }
}

// Under a locale whose decimal separator is ',' every shown value reads back
// unchanged when the user commits it as it stands.
TEST_F(Bound, AShownFractionReadsBackUnchangedUnderACommaLocale)
{
    // LC_NUMERIC is switched for this test only. The old name is copied into a string because a
    // later setlocale call may overwrite the buffer it returned. The destructor also runs when
    // GTEST_SKIP returns early.
    struct NumericLocale {
        std::string saved = std::setlocale(LC_NUMERIC, nullptr);
        bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ~NumericLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    } locale;
    if (!locale.ok) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    m.SetValue(1.5f);
    // With the comma locale this format shows 1.5 as "1,5".
    labelEdit->SetFormatString(QStringLiteral("%1.1f"));
    edit->SetFormatString(QStringLiteral("%1.1f"));
    popup->SetFormatString(QStringLiteral("%1.1f"));
    EXPECT_EQ(labelEdit->text(), "1,5");
    EXPECT_EQ(popup->Text(), "1,5");
    struct Case { const char* name; std::function<void()> commit; };
    // Three ways to commit the shown value unchanged. The label editor and the pop-up's number
    // take Return; the number edit takes Up then Down, +1 and -1. Each must read "1,5" back as
    // 1.5.
    const Case cases[] = {
        {"label editor", [&] {
             QTest::mouseClick(labelEdit, Qt::LeftButton, {}, QPoint(5, 5));
             QTest::keyClick(captureNumEdit(), Qt::Key_Return);
         }},
        {"pop-up's number", [&] {
             QTest::mouseClick(popup, Qt::LeftButton, {}, popup->LabelRect().center());
             QTest::keyClick(captureNumEdit(), Qt::Key_Return);
         }},
        {"number edit", [&] {
             edit->setFocus();
             QTest::keyClick(edit, Qt::Key_Up);
             QTest::keyClick(edit, Qt::Key_Down);
         }},
    };
    for (const Case& c : cases) {
        c.commit();
        EXPECT_FLOAT_EQ(m.Value(), 1.5f) << c.name;
        EXPECT_EQ(edit->text(), "1,5") << c.name;
    }
    // Typed with the locale's separator.
    edit->selectAll();
    // Typed with the locale's separator, the value becomes 2.25.
    QTest::keyClicks(edit, "2,25");
    EXPECT_FLOAT_EQ(m.Value(), 2.25f);
}

// Only an empty text, a lone '-' or a lone separator pass silently; "-." is
// no number and says so when committed, changing nothing.
TEST_F(Bound, ACommittedTextThatIsNoNumberShowsAWarning)
{
    // Message boxes go to a recording fake while use is in scope.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    // A negative minimum, so a lone '-' can be typed at all.
    m.SetValueMin(-10);
    m.SetValue(5);
    struct Case { const char* typed; bool warns; };
    // Only "-." warns, and only on Return; the value stays 5 in every case and all controls show 5
    // again.
    for (const Case& c : {Case{"-.", true}, Case{"-", false}, Case{".", false}, Case{"", false}}) {
        boxes->shown.clear();
        QTest::mouseClick(labelEdit, Qt::LeftButton, {}, QPoint(5, 5));
        TCaptureNumEdit* ed = captureNumEdit();
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        QTest::keyClicks(ed, c.typed);
        EXPECT_TRUE(boxes->shown.empty()) << "typing alone warns of nothing: " << c.typed;
        QTest::keyClick(ed, Qt::Key_Return);
        ASSERT_EQ(boxes->shown.size(), c.warns ? 1u : 0u) << c.typed;
        if (c.warns) EXPECT_EQ(boxes->shown[0].text, "EConvertError:'-.' は有効な浮動小数点数ではありません");
        EXPECT_EQ(m.Value(), 5) << c.typed;
        expectAll("5");
    }
}

// The manager is destroyed while its three labels live on in host; each then shows "0" and has no
// associate.
TEST(NumControls, DestroyedManagerLeavesLabelsShowingZero)
{
    QWidget host;
    std::vector<TNumLabel*> labels;
    {
        TNumMngr m;
        m.SetValue(9);
        for (int i = 0; i < 3; ++i) {
            labels.push_back(new TNumLabel(&host));
            labels.back()->SetAssociate(&m);
            EXPECT_EQ(labels.back()->text(), "9");
        }
    }
    for (TNumLabel* l : labels) {
        EXPECT_EQ(l->text(), "0");
        EXPECT_EQ(l->Associate(), nullptr);
    }
}

// Four rows bound to a separate manager: normal, hot through an enter event, pushed with its
// slider open, and disabled, which shows as inactive.
TEST_F(Bound, ScreenshotOfTheNumberControls)
{
    QWidget sheet;
    sheet.resize(300, 110);
    TNumMngr v;
    v.SetValues(nullptr, 42, 0, 100);
    int y = 6;
    // Normal, hover, pressed (pop-up open), disabled.
    std::vector<TNumLabelEditPopup*> rows;
    for (int i = 0; i < 4; ++i) {
        auto* p = new TNumLabelEditPopup(&sheet);
        p->setGeometry(8, y, 60, 20);
        p->SetAssociate(&v);
        auto* le = new TNumLabelEdit(&sheet);
        le->setGeometry(80, y, 40, 16);
        le->SetAssociate(&v);
        auto* ne = new TNumEdit(&sheet);
        ne->setGeometry(130, y, 50, 20);
        ne->SetAssociate(&v);
        if (i == 3)
            for (QWidget* w : {static_cast<QWidget*>(p), static_cast<QWidget*>(le), static_cast<QWidget*>(ne)})
                w->setEnabled(false);
        rows.push_back(p);
        // Each row is 26 pixels below the last, starting at 6.
        y += 26;
    }
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), rows[1]->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(rows[1], &enter);
    EXPECT_EQ(rows[1]->Status(), nudHot);
    QTest::mouseClick(rows[2], Qt::LeftButton, {}, rows[2]->ButtonRect().center());
    EXPECT_EQ(rows[2]->Status(), nudPushed);
    EXPECT_EQ(rows[3]->Status(), nudInactive);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(sheet.grab().toImage().save("screenshots/number_controls.png"));
    // The slider is grabbed only if it opened.
    if (rows[2]->Form()) rows[2]->Form()->grab().save("screenshots/slider_popup.png");
    // Escape closes the open slider before its form is deleted.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    flushDeletes();
}

}  // namespace
