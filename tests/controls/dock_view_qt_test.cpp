// Dock views, panes and floating windows driven as a user meets them: tabs
// pressed and dragged with real mouse events, panes collapsed by double
// clicks, views dragged out of and into windows, the splitter grip, the drop
// places, the snapping distances and the minimise and restore round trip.
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/dock_view.h"
#include "controls/float_window.h"

namespace {

// A mouse event at a screen point (the widget may move under the pointer).
void sendAt(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    sendAt(w, type, w->mapToGlobal(local), button, buttons);
}

// A press at from, moves in steps to to, a release there (from and to in
// the pane's coordinates at the press).
void dragOnPane(QWidget* pane, QPoint from, QPoint to)
{
    const QPoint g0 = pane->mapToGlobal(from), g1 = pane->mapToGlobal(to);
    sendAt(pane, QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k) sendAt(pane, QEvent::MouseMove, g0 + (g1 - g0) * k / 4, Qt::NoButton, Qt::LeftButton);
    sendAt(pane, QEvent::MouseButtonRelease, g1, Qt::LeftButton, Qt::NoButton);
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QPoint tabPoint(const TDockViewManager* pane, const TCustomDockView* v)
{
    return QPoint(v->FTabLeft + v->GetTabWidth() / 2, (pane->First() ? 0 : dockView::kGripHeight) + 9);
}

struct DockFixture : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    std::vector<std::unique_ptr<TCustomDockView>> views;
    std::unique_ptr<TDockFloatManager> mngr = std::make_unique<TDockFloatManager>();

    TCustomDockView* makeView(const char* caption, int h = 96)
    {
        views.push_back(std::make_unique<TCustomDockView>());
        views.back()->SetCaption(QString::fromUtf8(caption));
        views.back()->resize(210, h);
        return views.back().get();
    }
    TDockFloatForm* makeForm(QPoint at)
    {
        TDockFloatForm* f = mngr->AddForm();
        f->move(at);
        f->resize(220, 100);
        f->show();
        return f;
    }
    void TearDown() override
    {
        mngr.reset();
        flushDeletes();
    }
};

TEST_F(DockFixture, TabsActivateAndRemoveAsTheyCome)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    TCustomDockView* c = makeView("C");
    for (TCustomDockView* v : {a, b, c}) f->DockView(0, v);
    ASSERT_EQ(f->GetPaneCount(), 1);
    TDockViewManager* pane = f->GetPane(0);
    EXPECT_EQ(pane->GetCount(), 3);
    EXPECT_EQ(pane->ActiveView(), c);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->GetDisplayState(), ddsNotActive);
    EXPECT_EQ(c->GetDisplayState(), ddsDisplay);
    // The window fits its height to the strip and the active view (in its
    // caption and frame).
    EXPECT_EQ(f->height(), dockView::kStripHeight + 96 + TDockFloatForm::frameExtra().height());
    EXPECT_EQ(pane->geometry().topLeft(), f->ClientArea().topLeft());

    EXPECT_EQ(pane->RemoveTab(c), 2);
    EXPECT_EQ(pane->ActiveView(), b);
    EXPECT_EQ(c->parentWidget(), nullptr);
    EXPECT_EQ(c->GetDisplayState(), ddsParentHide);

    // A press on a tab makes it active.
    sendMouse(pane, QEvent::MouseButtonPress, tabPoint(pane, a), Qt::LeftButton, Qt::LeftButton);
    sendMouse(pane, QEvent::MouseButtonRelease, tabPoint(pane, a), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pane->ActiveView(), a);
}

TEST_F(DockFixture, RemovingTheLastViewRemovesPaneAndWindow)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    f->DockView(-1, a);
    f->DockView(-1, b);
    ASSERT_EQ(f->GetPaneCount(), 2);
    QPointer<TDockFloatForm> guard(f);
    f->UnDockView(b);
    EXPECT_EQ(f->GetPaneCount(), 1);
    f->UnDockView(a);
    EXPECT_EQ(mngr->GetCount(), 0);
    flushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DockFixture, HidingViewsFallsBackToTabPaneAndWindow)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    TCustomDockView* c = makeView("C");
    f->DockView(0, a);
    f->DockView(0, b);
    f->DockView(-1, c);
    TDockViewManager* top = f->GetPane(0);
    ASSERT_EQ(top->ActiveView(), b);

    b->SetDisplay(false);
    EXPECT_EQ(top->ActiveView(), a);
    EXPECT_FALSE(b->Display());
    // The remaining view of the pane collapses it (the window has two panes).
    a->SetDisplay(false);
    EXPECT_TRUE(a->Display());
    EXPECT_TRUE(top->IsCollapsed());
    EXPECT_EQ(a->GetDisplayState(), ddsCollapsed);
    // The only view of a one-pane window hides the window.
    f->UnDockView(a);
    f->UnDockView(b);
    c->SetDisplay(false);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(c->GetDisplayState(), ddsParentHide);
    // Showing it again brings the window back.
    c->SetDisplay(true);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(c->GetDisplayState(), ddsDisplay);
}

TEST_F(DockFixture, DoubleClickCollapsesToTheStripAndBack)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    f->DockView(-1, a);
    f->DockView(-1, b);
    TDockViewManager* second = f->GetPane(1);
    const int full = f->height();
    QTest::mouseDClick(second, Qt::LeftButton, Qt::NoModifier, tabPoint(second, b));
    EXPECT_TRUE(second->IsCollapsed());
    EXPECT_EQ(second->GetPaneHeight(), dockView::kStripHeight + dockView::kGripHeight);
    EXPECT_EQ(f->height(), full - 96);
    QTest::mouseDClick(second, Qt::LeftButton, Qt::NoModifier, tabPoint(second, b));
    EXPECT_FALSE(second->IsCollapsed());
    EXPECT_EQ(f->height(), full);
}

TEST_F(DockFixture, DragThresholdDecidesWhetherATabDocks)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    f->DockView(0, a);
    TDockViewManager* pane = f->GetPane(0);
    const QPoint from = tabPoint(pane, a);
    for (const auto& [dx, docks] : {std::pair{3, false}, std::pair{-3, false}, std::pair{6, true}}) {
        sendMouse(pane, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(pane, QEvent::MouseMove, from + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane->DockDragging(), docks) << dx;
        sendMouse(pane, QEvent::MouseMove, from + QPoint(0, dx), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane->DockDragging(), docks) << dx;
        // Released over its own window: the view stays where it was.
        sendMouse(pane, QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(a->GetFloatForm(), f);
        EXPECT_EQ(mngr->GetCount(), 1);
    }
}

TEST_F(DockFixture, DraggingTheOnlyViewOutMovesItToANewWindow)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    f->DockView(0, a);
    QPointer<TDockFloatForm> old(f);
    TDockViewManager* pane = f->GetPane(0);
    const QPoint from = tabPoint(pane, a);
    dragOnPane(pane, from, from + QPoint(400, 250));
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(mngr->GetCount(), 1);
    TDockFloatForm* nf = mngr->GetForm(0);
    EXPECT_EQ(a->GetFloatForm(), nf);
    EXPECT_TRUE(nf->isVisible());
    // At the drop outline: the old top-left moved by the drag.
    EXPECT_EQ(nf->pos(), QPoint(100 + 400, 100 + 250));

    // And back as a tab: dropped in the middle of another window's pane.
    TDockFloatForm* g = makeForm({100, 400});
    TCustomDockView* b = makeView("B");
    g->DockView(0, b);
    TDockViewManager* p2 = nf->GetPane(0);
    const QPoint start = tabPoint(p2, a);
    const QPoint target = g->mapToGlobal(QPoint(50, 60));
    dragOnPane(p2, start, p2->mapFromGlobal(target));
    flushDeletes();
    EXPECT_EQ(a->GetFloatForm(), g);
    EXPECT_EQ(g->GetPaneCount(), 1);
    EXPECT_EQ(g->GetPane(0)->GetCount(), 2);
    EXPECT_EQ(mngr->GetCount(), 1);

    QDir().mkpath("screenshots");
    g->grab().save("screenshots/dock_float_window.png");
}

// While a tab is dragged, the outline of where the view would land follows
// the pointer: a new window's outline over no window, the place in the
// window under the pointer (a tab of its pane, a new pane above it); it
// goes when the button comes up.
TEST_F(DockFixture, DockingOutlineFollowsThePointer)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    f->DockView(0, a);
    TDockFloatForm* g = makeForm({500, 100});
    TCustomDockView* b = makeView("B");
    g->DockView(0, b);
    TDockViewManager* pane = f->GetPane(0);
    const QPoint g0 = pane->mapToGlobal(tabPoint(pane, a));
    sendAt(pane, QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    sendAt(pane, QEvent::MouseMove, g0 + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    QWidget* outline = mngr->DockOutlineWindow();
    EXPECT_TRUE(!outline || !outline->isVisible()) << "nothing within the drag threshold";

    // Over no window: a new window's outline, moved with the pointer.
    const QPoint away = g0 + QPoint(100, 400);
    sendAt(pane, QEvent::MouseMove, away, Qt::NoButton, Qt::LeftButton);
    outline = mngr->DockOutlineWindow();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->geometry(), mngr->floatOutline(a, f->frameGeometry().topLeft() + away - g0));
    EXPECT_TRUE(outline->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                outline->windowFlags().testFlag(Qt::WindowTransparentForInput));

    // Over the middle of the other window's pane: that pane as a tab.
    const QPoint middle = g->mapToGlobal(QPoint(50, 60));
    sendAt(pane, QEvent::MouseMove, middle, Qt::NoButton, Qt::LeftButton);
    QRect tab;
    EXPECT_EQ(g->CalcDockRect(tab, QPoint(50, 60)), 0);
    EXPECT_EQ(outline->geometry(), tab);
    // Over its top edge: the band of a new first pane.
    const QPoint top = g->mapToGlobal(QPoint(50, TDockFloatForm::kCaptionHeight + 2));
    sendAt(pane, QEvent::MouseMove, top, Qt::NoButton, Qt::LeftButton);
    QRect band;
    EXPECT_EQ(g->CalcDockRect(band, g->mapFromGlobal(top)), g->GetPaneCount());
    EXPECT_EQ(outline->geometry(), band);
    EXPECT_LT(band.height(), tab.height());

    sendAt(pane, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    flushDeletes();
    EXPECT_FALSE(outline->isVisible());
    EXPECT_EQ(a->GetFloatForm(), g);
}

TEST_F(DockFixture, DropPlacesByHeight)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    f->DockView(-1, a);
    f->DockView(-1, b);
    const int h0 = f->GetPane(0)->GetPaneHeight(), h1 = f->GetPane(1)->GetPaneHeight();
    // Heights count from the panes' top, below the caption.
    const int top = TDockFloatForm::kCaptionHeight;
    struct Case {
        int y;
        int result;
    };
    const Case cases[] = {
        {2, 2},                 // the top 4 pixels: a new first pane
        {30, 0},                // inside the first pane: a tab there
        {h0 + 5, 3},            // the top 8 pixels of the second pane: a new pane before it
        {h0 + h1 / 2, 1},       // the middle of the second pane
        {h0 + h1 - 2, -1},      // the last pane's bottom 4 pixels: a new last pane
        {h0 + h1 + 40, -1},     // below everything
    };
    for (const Case& c : cases) {
        QRect r;
        EXPECT_EQ(f->CalcDockRect(r, QPoint(20, top + c.y)), c.result) << c.y;
        EXPECT_FALSE(r.isEmpty());
    }
    // Dropping a third view 2 pixels below the top makes it the first pane.
    TDockFloatForm* g = makeForm({500, 100});
    TCustomDockView* c = makeView("C");
    g->DockView(0, c);
    f->DropView(c, f->mapToGlobal(QPoint(20, top + 2)));
    ASSERT_EQ(f->GetPaneCount(), 3);
    EXPECT_EQ(f->GetPane(0)->ActiveView(), c);
    EXPECT_TRUE(f->GetPane(0)->First());
    EXPECT_FALSE(f->GetPane(1)->First());
}

TEST_F(DockFixture, GripResizesTheViewAbove)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    f->DockView(-1, a);
    f->DockView(-1, b);
    const int viewH = a->height(), formH = f->height();
    TDockViewManager* second = f->GetPane(1);
    dragOnPane(second, QPoint(100, 1), QPoint(100, 21));
    EXPECT_EQ(a->height(), viewH + 20);
    EXPECT_EQ(f->height(), formH + 20);
    EXPECT_EQ(second->y(), TDockFloatForm::kCaptionHeight + dockView::kStripHeight + viewH + 20);
}

TEST_F(DockFixture, CrowdedTabsStayReachable)
{
    TDockFloatForm* f = makeForm({100, 100});
    std::vector<TCustomDockView*> vs;
    for (const char* c : {"ナビゲータ", "情報", "イベント", "カラー", "色見本"}) {
        vs.push_back(makeView(c));
        f->DockView(0, vs.back());
    }
    TDockViewManager* pane = f->GetPane(0);
    pane->update();
    QApplication::processEvents();
    pane->repaint();
    std::vector<bool> reached(vs.size(), false);
    for (int x = 0; x < pane->width(); ++x)
        if (const int hit = pane->TabAt(QPoint(x, 9)); hit >= 0) reached[size_t(hit)] = true;
    for (size_t i = 0; i < vs.size(); ++i) {
        EXPECT_TRUE(reached[i]) << vs[i]->Caption().toStdString() << " left " << vs[i]->FTabLeft << " w "
                                << vs[i]->GetTabWidth() << " pane " << pane->width();
        EXPECT_LE(vs[i]->FTabLeft + vs[i]->GetTabWidth() - dockView::kTabOverlap, pane->width() - 21);
    }
    // The active tab lies on top.
    const TCustomDockView* act = pane->ActiveView();
    EXPECT_EQ(pane->TabAt(QPoint(act->FTabLeft + act->GetTabWidth() / 2, 9)), pane->ActiveIndex());
    // Without a pop-up menu the arrow opens nothing (no crash, no state).
    sendMouse(pane, QEvent::MouseButtonPress, pane->ArrowRect().center(), Qt::LeftButton, Qt::LeftButton);
    sendMouse(pane, QEvent::MouseButtonRelease, pane->ArrowRect().center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pane->FDragPart, dtspNone);
    QDir().mkpath("screenshots");
    f->grab().save("screenshots/dock_crowded_tabs.png");
}

// The pane's menu button is the appearance's round menu glyph: greyed while
// the active view has no menu.
TEST_F(DockFixture, TheMenuButtonIsTheRoundMenuGlyph)
{
    using namespace Appearance;
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* v = makeView("ナビゲータ");
    f->DockView(0, v);
    TDockViewManager* pane = f->GetPane(0);
    QMenu menu;
    struct Case {
        QMenu* menu;
        TGlyphState state;
    };
    for (const Case& c : {Case{nullptr, gsDisabled}, Case{&menu, gsNone}}) {
        v->SetPopupMenu(c.menu);
        const QImage shot = pane->grab().toImage();
        const QPoint a = pane->ArrowRect().topLeft();
        const TMemoryGraphic& glyph = AppearanceManager->GetMenuImage(c.state);
        // The ring at the top of the disc, and the middle of the arrow.
        for (const QPoint p : {QPoint(8, 2), QPoint(8, 6)})
            EXPECT_EQ(shot.pixel(a + p), *glyph.Seek(p.x(), p.y())) << c.state << " " << p.x() << "," << p.y();
    }
    v->SetPopupMenu(nullptr);
}

TEST_F(DockFixture, MinimiseRestoresExactlyTheVisibleWindows)
{
    TDockFloatForm* shown = makeForm({100, 100});
    TDockFloatForm* hidden = makeForm({400, 100});
    QWidget palette;
    palette.show();
    mngr->AddWindow(&palette);
    hidden->hide();
    int focused = 0;
    mngr->FocusOwner = [&] { ++focused; };
    mngr->SetMinimized(true);
    mngr->SetMinimized(true);  // a second minimise keeps the first one's memory
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(palette.isVisible());
    mngr->SetMinimized(false);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(palette.isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(mngr->HasWindow(&palette));
    EXPECT_TRUE(mngr->HasWindow(shown));
}

TEST_F(DockFixture, CaptionCollapseAllAndWheel)
{
    TDockFloatForm* f = makeForm({100, 100});
    TCustomDockView* a = makeView("A");
    TCustomDockView* b = makeView("B");
    f->DockView(-1, a);
    f->DockView(-1, b);
    const int full = f->height();
    // A double click on the window's own caption collapses every pane, a
    // second one expands them all.
    const QPoint caption(f->width() / 2, TDockFloatForm::kCaptionHeight / 2);
    ASSERT_EQ(f->HitTest(caption), TDockFloatForm::hpCaption);
    QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_TRUE(f->IsAllCollapsed());
    EXPECT_EQ(f->height(), 2 * dockView::kStripHeight + dockView::kGripHeight + TDockFloatForm::frameExtra().height());
    QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_FALSE(f->IsAllCollapsed());
    EXPECT_EQ(f->height(), full);
    // One pane collapsed of two: the double click collapses the other too.
    f->GetPane(0)->SetCollapsed(true);
    QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_TRUE(f->IsAllCollapsed());
    QTest::mouseDClick(f, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_FALSE(f->IsAllCollapsed());
    QDir().mkpath("screenshots");
    f->grab().save("screenshots/dock_float_caption.png");

    int toView = 0, toOther = 0;
    mngr->OtherWheel = [&](QWheelEvent*) { return ++toOther, true; };
    QWheelEvent wheel(QPointF(10, 10), QPointF(f->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f, &wheel);
    EXPECT_EQ(toOther, 1);
    b->OnWheel = [&](QWheelEvent*) { return ++toView, true; };
    QApplication::sendEvent(f, &wheel);
    EXPECT_EQ(toView, 1);
    EXPECT_EQ(toOther, 1);
}

// ---------------------------------------------------------------- snapping

using dockSnap::SSnapBox;

TEST(DockSnap, DistancesAsATable)
{
    const SSnapBox monitor{0, 0, 1920, 1080};
    const SSnapBox other{300, 200, 500, 400};
    struct Case {
        const char* what;
        SSnapBox r;
        std::vector<SSnapBox> windows;
        SSnapBox expect;
    };
    const Case cases[] = {
        {"6 from the monitor's left snaps", {6, 500, 106, 600}, {}, {0, 500, 100, 600}},
        {"8 from the left snaps (inclusive)", {8, 500, 108, 600}, {}, {0, 500, 100, 600}},
        {"10 from the left stays", {10, 500, 110, 600}, {}, {10, 500, 110, 600}},
        {"5 from the right snaps", {1715, 500, 1915, 600}, {}, {1720, 500, 1920, 600}},
        {"bottom edge", {500, 975, 600, 1077}, {}, {500, 978, 600, 1080}},
        {"5 right of a window: beside it, tops aligned", {505, 205, 605, 305}, {other}, {500, 200, 600, 300}},
        {"beside, tops 9 apart: only beside", {505, 209, 605, 309}, {other}, {500, 209, 600, 309}},
        {"left of a window, bottoms aligned", {196, 303, 296, 403}, {other}, {200, 300, 300, 400}},
        {"below a window, lefts aligned", {304, 406, 404, 506}, {other}, {300, 400, 400, 500}},
        {"far from the window", {700, 700, 800, 800}, {other}, {700, 700, 800, 800}},
    };
    for (const Case& c : cases) {
        SSnapBox r = c.r;
        dockSnap::snapRect(r, {monitor}, std::nullopt, c.windows);
        EXPECT_EQ(r, c.expect) << c.what;
    }
}

TEST(DockSnap, ThresholdsCarryAfterAMove)
{
    // Snapping 6 left onto the monitor leaves 2: a window 3 away is not reached.
    const SSnapBox monitor{0, 0, 1920, 1080};
    SSnapBox r{6, 500, 106, 600};
    dockSnap::snapRect(r, {monitor}, std::nullopt, {SSnapBox{103, 300, 200, 450}});
    EXPECT_EQ(r, (SSnapBox{0, 500, 100, 600}));
    // The owner's area snaps inside like a monitor.
    SSnapBox s{103, 65, 203, 165};
    dockSnap::snapRect(s, {monitor}, SSnapBox{100, 60, 1000, 800}, {});
    EXPECT_EQ(s, (SSnapBox{100, 60, 200, 160}));
}

TEST_F(DockFixture, MovingAWindowSnapsIt)
{
    TDockFloatForm* f = makeForm({300, 300});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    f->move(screen.left() + 6, 300);
    QApplication::processEvents();
    EXPECT_EQ(f->frameGeometry().left(), screen.left());
    f->move(screen.left() + 10, 300);
    QApplication::processEvents();
    EXPECT_EQ(f->frameGeometry().left(), screen.left() + 10);

    // Dragged by its caption: it follows the pointer and snaps within 8
    // pixels of the screen's edge.
    f->move(300, 300);
    const QPoint grab = f->mapToGlobal(QPoint(40, 6));
    sendAt(f, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    sendAt(f, QEvent::MouseMove, grab + QPoint(50, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f->pos(), QPoint(350, 320));
    sendAt(f, QEvent::MouseMove, grab + QPoint(screen.left() + 6 - 300, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f->pos(), QPoint(screen.left(), 320));
    sendAt(f, QEvent::MouseMove, grab + QPoint(screen.left() + 10 - 300, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f->pos(), QPoint(screen.left() + 10, 320));
    sendAt(f, QEvent::MouseButtonRelease, grab + QPoint(screen.left() + 10 - 300, 20), Qt::LeftButton, Qt::NoButton);
}

// The frame's edges size the window within its panes' limits; the close
// box hides it when released on it.
TEST_F(DockFixture, FrameSizesAndCloseBoxHides)
{
    TDockFloatForm* f = makeForm({300, 300});
    TCustomDockView* a = makeView("A");
    f->DockView(0, a);
    const QRect g0 = f->geometry();
    const QPoint right = f->mapToGlobal(QPoint(f->width() - 1, f->height() / 2));
    ASSERT_EQ(f->HitTest(f->mapFromGlobal(right)), TDockFloatForm::hpFrame);
    sendAt(f, QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    sendAt(f, QEvent::MouseMove, right + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    sendAt(f, QEvent::MouseButtonRelease, right + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f->width(), g0.width() + 30);
    EXPECT_EQ(a->width(), f->ClientArea().width());
    // Narrower than the view allows: held at its least width.
    const QPoint left = f->mapToGlobal(QPoint(0, f->height() / 2));
    sendAt(f, QEvent::MouseButtonPress, left, Qt::LeftButton, Qt::LeftButton);
    sendAt(f, QEvent::MouseMove, left + QPoint(200, 0), Qt::NoButton, Qt::LeftButton);
    sendAt(f, QEvent::MouseButtonRelease, left + QPoint(200, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f->width(), f->minimumWidth());
    EXPECT_EQ(f->geometry().right(), g0.right() + 30) << "the right edge stays";

    // A press on the close box released elsewhere keeps it; on it, hides it.
    const QPoint box = f->CloseRect().center();
    ASSERT_EQ(f->HitTest(box), TDockFloatForm::hpClose);
    sendMouse(f, QEvent::MouseButtonPress, box, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f, QEvent::MouseButtonRelease, box + QPoint(-40, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(f->isVisible());
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(a->GetDisplayState(), ddsParentHide);
}

}  // namespace
