// What the main window routes to its document windows: keys as real key
// events (the active window's accelerators first, then the palette's
// shortcuts, nothing taken from a text field that has the focus), the
// cursor of the current tool, and the main timer's tick to every window;
// and what the windows' drags tell the palette's information panel.
// The gradient headers name a member "slots": they come before Qt's.
#include "brush/gradation.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWindow>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "controls/num_controls.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "document/mask_data.h"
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
#include "brush/paint_param.h"
#include "controls/item_pickers.h"
#include "controls/preset_lists.h"
#include "tests/docwindow/replay_check.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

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
    // A key held down, and let go.
    void hold(Qt::Key key) { QTest::keyPress(m->windowHandle(), key); }
    void letGo(Qt::Key key) { QTest::keyRelease(m->windowHandle(), key); }
    // The client point over canvas pixel (x, y) of the document.
    QPoint at(float x, float y) const
    {
        sFPos f{x + 0.5f, y + 0.5f};
        doc->paper()->convToViewPos(f);
        return QPoint(int(std::floor(f.x)), int(std::floor(f.y)));
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* c = doc->canvas();
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, mods);
        QApplication::sendEvent(c, &e);
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void drag(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    void hover(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
        QApplication::processEvents();
    }
    int32_t units() const { return doc->paper()->eventMngr->getUndoCnt(); }
    int32_t maskAt(int32_t x, int32_t y) const
    {
        const CMaskData* md = doc->paper()->maskMngr->getActiveMask();
        return md ? md->getMaskValue(x, y) : 0;
    }
    bool showsCursor(const QCursor& c) const
    {
        return doc->canvas()->cursor().pixmap().toImage() == c.pixmap().toImage();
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
    auto* number = new TNumEdit(m->tool());
    number->setGeometry(2, 320, 40, 18);
    number->show();
    number->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), number);
    type(number, Qt::Key_S);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);
    delete number;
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

// The selection, fill and figure tools show where a drag starts and how far
// it reaches; the move tools show the offset.
TEST_F(KeyRoute, DragsShowTheirStartSizeAndOffsetInTheInformationPanel)
{
    TInfoPanel* info = m->tool()->FInfoPanel;
    ASSERT_TRUE(info);
    const auto expectStartAndSize = [&](const char* what, QString x, QString y, QString w, QString h) {
        EXPECT_EQ(info->LblSelX->text(), x) << what;
        EXPECT_EQ(info->LblSelY->text(), y) << what;
        EXPECT_EQ(info->LblSelW->text(), w) << what;
        EXPECT_EQ(info->LblSelH->text(), h) << what;
    };
    type(m.get(), Qt::Key_M);
    ASSERT_EQ(m->tool()->FToolSubMode, tskSelectRectangle);
    press(at(10, 20));
    expectStartAndSize("selection pressed", "10.0", "20.0", "", "");
    drag(at(25, 30));
    expectStartAndSize("selection dragged", "10.0", "20.0", "15.0", "10.0");
    drag(at(40, 35));
    release(at(40, 35));
    expectStartAndSize("selection released", "10.0", "20.0", "30.0", "15.0");

    type(m.get(), Qt::Key_P);
    ASSERT_EQ(m->tool()->FToolSubMode, tskFillRectangle);
    press(at(50, 60));
    drag(at(70, 64));
    expectStartAndSize("fill rectangle", "50.0", "60.0", "20.0", "4.0");
    release(at(70, 64));

    // A line of the brush, chosen in the option panel's shape drop-down.
    type(m.get(), Qt::Key_A);
    m->tool()->FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLine);
    ASSERT_EQ(m->tool()->FToolSubMode, tskDrawLine);
    press(at(100, 40));
    drag(at(91, 52));
    expectStartAndSize("line", "100.0", "40.0", "-9.0", "12.0");
    release(at(91, 52));
    m->tool()->FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLocus);

    // The layer move shows how far the layer went.
    type(m.get(), Qt::Key_V);
    ASSERT_EQ(m->tool()->FToolSubMode, tskLayerDragMove);
    press(at(30, 30));
    EXPECT_EQ(info->StaticOpt1->text(), QString("U"));
    EXPECT_EQ(info->StaticOpt2->text(), QString("V"));
    EXPECT_EQ(info->LblOpt1->text(), QString("0.0"));
    drag(at(37, 27));
    EXPECT_EQ(info->LblOpt1->text(), QString("7.0"));
    EXPECT_EQ(info->LblOpt2->text(), QString("-3.0"));
    release(at(37, 27));
    // Every value lies inside the panel's view, whose height is fixed.
    const int viewHeight = m->tool()->view(pvInformation)->maximumHeight();
    for (QLabel* l : {info->LblOpt1, info->LblOpt2, info->LblSelH, info->LblInfY})
        EXPECT_LE(l->geometry().bottom(), viewHeight) << l->geometry().bottom();
    QDir().mkpath("screenshots");
    m->tool()->view(pvInformation)->grab().save("screenshots/information_layer_move.png");
}

// Shift snaps the gradient's end to the 15° table; what the drag showed is
// what the event records, and the replay draws the same.
TEST_F(KeyRoute, ShiftSnapsTheGradientEndAndTheReplayAgrees)
{
    m->tool()->selectToolDetail(tdGradient);
    ASSERT_EQ(m->tool()->FToolSubMode, tskGradient);
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.m_grad);
    const auto degrees = [&] {
        TPoint a{}, b{};
        p.m_grad->getPosFX(a, b);
        return std::atan2(double(b.y - a.y), double(b.x - a.x)) * 180.0 / 3.14159265358979;
    };
    const auto length = [&] {
        TPoint a{}, b{};
        p.m_grad->getPosFX(a, b);
        return std::hypot(double(b.x - a.x), double(b.y - a.y)) / 65536.0;
    };
    const int32_t u = units();
    // Let go without the key: the end stays where it was dragged (50.2°).
    press(at(20, 20));
    drag(at(80, 92));
    release(at(80, 92));
    EXPECT_NEAR(degrees(), 50.19, 0.02);
    EXPECT_EQ(units(), u + 1);

    hold(Qt::Key_Shift);
    press(at(20, 20), Qt::ShiftModifier);
    drag(at(80, 92), Qt::ShiftModifier);
    TInfoPanel* info = m->tool()->FInfoPanel;
    EXPECT_EQ(info->LblSelW->text(), info->LblSelH->text()) << "the shown extent lies at 45°";
    release(at(80, 92), Qt::ShiftModifier);
    letGo(Qt::Key_Shift);
    EXPECT_NEAR(degrees(), 45.0, 0.01);
    EXPECT_NEAR(length(), std::hypot(60.0, 72.0), 1.0) << "the dragged length is kept";
    EXPECT_EQ(units(), u + 2);
    dwtest::expectReplays(doc);
}

// With a selection tool the arrow keys move the selection: the first key
// starts a keyboard move, Enter records it as one move; Shift steps by 10.
// From the document area and from the focused canvas alike.
TEST_F(KeyRoute, ArrowKeysMoveTheSelectionOfASelectionTool)
{
    type(m.get(), Qt::Key_M);
    TPaper& p = *doc->paper();
    ASSERT_TRUE(p.eventSelectRect(doc->flowImage(), 0, sFPos{40, 40}, sFPos{49, 49}, matNew, true));
    const int32_t u = units();
    for (int i = 0; i < 3; ++i) type(m.get(), Qt::Key_Right);
    type(m.get(), Qt::Key_Up);
    EXPECT_TRUE(doc->isInKeyOnly());
    EXPECT_EQ(m->tool()->FToolSubMode, tskSelectKeyMove);
    EXPECT_EQ(units(), u) << "nothing recorded before Enter";
    type(m.get(), Qt::Key_Return);
    EXPECT_FALSE(doc->isInKeyOnly());
    EXPECT_EQ(m->tool()->FToolSubMode, tskSelectRectangle);
    EXPECT_EQ(units(), u + 1);
    EXPECT_GT(maskAt(43, 39), 0);
    EXPECT_GT(maskAt(52, 48), 0);
    EXPECT_EQ(maskAt(42, 48), 0);
    EXPECT_EQ(maskAt(53, 48), 0);

    doc->canvas()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), doc->canvas());
    type(doc->canvas(), Qt::Key_Left);
    type(doc->canvas(), Qt::Key_Down, Qt::ShiftModifier);
    type(doc->canvas(), Qt::Key_Return);
    EXPECT_EQ(units(), u + 2);
    EXPECT_GT(maskAt(42, 49), 0);
    EXPECT_EQ(maskAt(42, 48), 0);
    EXPECT_GT(maskAt(51, 58), 0);
    EXPECT_EQ(maskAt(52, 58), 0);
    dwtest::expectReplays(doc);
}

// Space lends the hand: hovering with a selection tool keeps the hand's
// cursor until Space is let go.
TEST_F(KeyRoute, HoveringWithASelectionToolKeepsTheLentHandsCursor)
{
    type(m.get(), Qt::Key_M);
    doc->canvas()->setFocus();
    QApplication::processEvents();
    hover(at(30, 30));
    EXPECT_TRUE(showsCursor(zBCursor::screenCursor(zBCursor::kSelect)));
    hold(Qt::Key_Space);
    EXPECT_TRUE(showsCursor(zBCursor::toolCursor(tskGrabberPosition)));
    hover(at(32, 31));
    hover(at(36, 33));
    EXPECT_TRUE(showsCursor(zBCursor::toolCursor(tskGrabberPosition))) << "the hover keeps the hand";
    letGo(Qt::Key_Space);
    hover(at(37, 33));
    EXPECT_TRUE(showsCursor(zBCursor::screenCursor(zBCursor::kSelect)));
}

// E and R step the brush drop-down (the gradient one for the gradient
// tool); Shift with the brackets steps the minimum radius; the brackets
// step the nib scale of a brush that draws with a nib image.
TEST_F(KeyRoute, PaletteKeysStepTheBrushTheGradientAndTheNib)
{
    TToolForm& t = *m->tool();
    type(m.get(), Qt::Key_A);
    ASSERT_TRUE(t.FOptions && t.FDrpPenMtd);
    ASSERT_FALSE(t.FOptions->FDrpPenMtd->isHidden());
    // A second pencil brush of a larger radius: the option view's new
    // button, the radius, the save button.
    const float small = t.GetPaintParam()->FRadius;
    t.FBtnToolNewClick();
    ASSERT_EQ(t.FDrpPenMtd->GetItemCount(), 2);
    ASSERT_EQ(t.FDrpPenMtd->GetSelectIndex(), 1);
    t.NumNibRadius.SetValue(small + 7);
    ASSERT_TRUE(t.FDrpPenMtd->SaveAlias());
    type(m.get(), Qt::Key_E);
    EXPECT_EQ(t.FDrpPenMtd->GetSelectIndex(), 0);
    EXPECT_FLOAT_EQ(t.GetPaintParam()->FRadius, small) << "the previous brush is the working one";
    EXPECT_FLOAT_EQ(t.NumNibRadius.Value(), small);
    type(m.get(), Qt::Key_E);
    EXPECT_EQ(t.FDrpPenMtd->GetSelectIndex(), 0) << "the first brush stays";
    type(m.get(), Qt::Key_R);
    EXPECT_EQ(t.FDrpPenMtd->GetSelectIndex(), 1);
    EXPECT_FLOAT_EQ(t.GetPaintParam()->FRadius, small + 7);
    EXPECT_FLOAT_EQ(t.NumNibRadius.Value(), small + 7);

    TNumMngr& minRad = t.FOptions->NumNibMinRad;
    const float mr = minRad.Value(), r = t.NumNibRadius.Value();
    type(m.get(), Qt::Key_BraceRight, Qt::ShiftModifier);
    type(m.get(), Qt::Key_BraceRight, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(minRad.Value(), mr + 2);
    EXPECT_FLOAT_EQ(t.GetPaintParam()->FMinRadius, (mr + 2) / 100.0f);
    EXPECT_FLOAT_EQ(t.NumNibRadius.Value(), r) << "Shift leaves the radius";
    type(m.get(), Qt::Key_BraceLeft, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(minRad.Value(), mr + 1);

    // A brush with a nib image: the brackets scale the nib.
    TPaintParam* A = t.GetPaintParam();
    const uint8_t img[64] = {255, 128, 64, 255};
    A->SetShapeImage(img, sSize{8, 8});
    t.PaintParamChange(t.FDrpPenMtd);
    ASSERT_TRUE(A->UseShapeImage());
    const float scale = t.NumNibShpScl.Value(), radius = t.NumNibRadius.Value();
    type(m.get(), Qt::Key_BracketRight);
    EXPECT_GT(t.NumNibShpScl.Value(), scale);
    EXPECT_FLOAT_EQ(A->FShapeImageScale * 100.0f, t.NumNibShpScl.Value());
    EXPECT_FLOAT_EQ(t.NumNibRadius.Value(), radius);
    type(m.get(), Qt::Key_BracketLeft);
    EXPECT_NEAR(t.NumNibShpScl.Value(), scale, 0.01f);

    // The gradient tool: its drop-down steps through the gradient set.
    t.selectToolDetail(tdGradient);
    ASSERT_TRUE(t.FOptions->FDrpPenMtd->isHidden());
    ASSERT_FALSE(t.FOptions->FDrpGrad->isHidden());
    const int32_t g = t.FDrpGrad->GetSelectIndex();
    type(m.get(), Qt::Key_R);
    EXPECT_EQ(t.FDrpGrad->GetSelectIndex(), g + 1);
    type(m.get(), Qt::Key_E);
    EXPECT_EQ(t.FDrpGrad->GetSelectIndex(), g);
    // A tool with neither drop-down leaves E to others.
    type(m.get(), Qt::Key_V);
    EXPECT_FALSE(t.ProcessKey('E', 0));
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
