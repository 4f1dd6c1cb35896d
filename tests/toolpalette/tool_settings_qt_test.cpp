// The palette's panels and settings: the default layout and where it puts
// the palette, the layout written to the profile and read back by a new
// palette, the panel commands, the remembered tool variants and the exit
// question about modified preset sets.
#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <map>
#include <fstream>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/dock_view.h"
#include "controls/float_window.h"
#include "controls/navigator_preview.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "controls/event_list_view.h"
#include "controls/preset_lists.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_form.h"

namespace {

// The document area of a main window whose menu bar ends at y = 60, tall
// enough for the default column at its least sizes (four windows, each with
// its caption and frame).
const QRect kArea(40, 60, 760, 700);

struct PaletteFixture : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    TPaletteProfileStore store;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::unique_ptr<TToolForm> form;

    PaletteFixture()
    {
        paletteProfile::install(&store);
        form = makeForm();
    }
    ~PaletteFixture() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paletteProfile::install(nullptr);
    }
    static std::unique_ptr<TToolForm> makeForm()
    {
        auto f = std::make_unique<TToolForm>();
        f->Host.documentArea = [] { return kArea; };
        f->SetPlayMode(false);
        return f;
    }
    TDockFloatForm* windowOf(TPaletteView v) const { return form->view(v)->GetFloatForm(); }
};

// The first activation starts the brush, the gradient and the tone on their
// set's first item, and the event log records from then on only.
TEST_F(PaletteFixture, FirstActivationStartsTheSetsOnTheirFirstItemAndTheLog)
{
    const std::initializer_list<TzBListView*> lists{form->FDrpPenMtd, form->FChkGrad, form->FChkTone};
    for (TzBListView* l : lists) {
        ASSERT_TRUE(l);
        l->SelectItem(l->GetItemCount() - 1, true);
    }
    EXPECT_GT(form->FChkGrad->GetSelectIndex(), 0);
    EXPECT_GT(form->FChkTone->GetSelectIndex(), 0);
    ASSERT_TRUE(form->FPlayback);
    TEventListView& log = *form->FPlayback->FLstEvent;
    EXPECT_FALSE(log.AppendItem(ecLayer_Create_New)) << "recorded before the first activation";
    form->InitFirstTime();
    for (TzBListView* l : lists) EXPECT_EQ(l->GetSelectIndex(), 0) << l->metaObject()->className();
    EXPECT_TRUE(log.AppendItem(ecLayer_Create_New));
}

TEST_F(PaletteFixture, DefaultLayoutStartsBelowTheMenuBar)
{
    form->InitFirstTime();  // nothing stored: the default layout
    // The palette at the document area's top-left, never over the menu bar.
    EXPECT_EQ(form->frameGeometry().topLeft(), kArea.topLeft());
    EXPECT_GE(form->frameGeometry().top(), kArea.top());
    EXPECT_TRUE(form->isVisible());

    // The right column: navigator, option, colour, layer, each window below the last.
    TDockFloatForm* a = windowOf(pvNavigator);
    TDockFloatForm* b = windowOf(pvOption);
    TDockFloatForm* c = windowOf(pvColor);
    TDockFloatForm* d = windowOf(pvLayer);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->frameGeometry().right(), kArea.right());
    EXPECT_EQ(a->frameGeometry().top(), kArea.top());
    EXPECT_EQ(b->frameGeometry().top(), a->frameGeometry().bottom() + 1);
    EXPECT_EQ(c->frameGeometry().top(), b->frameGeometry().bottom() + 1);
    EXPECT_EQ(d->frameGeometry().top(), c->frameGeometry().bottom() + 1);
    EXPECT_EQ(d->frameGeometry().bottom(), kArea.bottom());
    EXPECT_EQ(windowOf(pvInformation), a);
    EXPECT_EQ(windowOf(pvEvent), a);
    EXPECT_EQ(windowOf(pvMask), d);
    EXPECT_EQ(form->FMaskView->height(), form->FLayerView->height());
    // Tab 0 shown in each: the navigator, not the event log.
    EXPECT_EQ(form->view(pvNavigator)->GetDisplayState(), ddsDisplay);
    EXPECT_EQ(form->view(pvEvent)->GetDisplayState(), ddsNotActive);
    // Left of the column: the loupe (square) and the stroke options below it.
    TDockFloatForm* e = windowOf(pvLoupe);
    EXPECT_EQ(e->frameGeometry().right() + 1, a->frameGeometry().left());
    EXPECT_EQ(form->FLoupeView->height(), form->FLoupeView->width());
    EXPECT_EQ(windowOf(pvZB5Option)->frameGeometry().top(), e->frameGeometry().bottom() + 1);
    EXPECT_EQ(form->PalMngr()->GetCount(), 6);

    QDir().mkpath("screenshots");
    QImage shot(kArea.right() + 20, kArea.bottom() + 20, QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter g(&shot);
    g.drawPixmap(form->pos(), form->grab());
    for (int i = 0; i < form->PalMngr()->GetCount(); ++i) {
        TDockFloatForm* f = form->PalMngr()->GetForm(i);
        g.drawPixmap(f->pos(), f->grab());
    }
    g.end();
    shot.save("screenshots/palette_default_layout.png");
}

// The main window may be maximised just after the palette lays itself out:
// the second stacking goes by the document area as it is then.
TEST_F(PaletteFixture, DefaultLayoutFollowsTheAreaOnceTheWindowSettles)
{
    QRect area(0, 30, 640, 560);
    form->Host.documentArea = [&area] { return area; };
    form->InitFirstTime();
    area = kArea;
    QTest::qWait(400);
    EXPECT_EQ(form->frameGeometry().topLeft(), kArea.topLeft());
    TDockFloatForm* a = windowOf(pvNavigator);
    TDockFloatForm* d = windowOf(pvLayer);
    EXPECT_EQ(a->frameGeometry().right(), kArea.right());
    EXPECT_EQ(a->frameGeometry().top(), kArea.top());
    EXPECT_EQ(d->frameGeometry().bottom(), kArea.bottom());
    // Each panel is whole: no view is shorter than the panel filling it needs.
    for (TPaletteView v : {pvColor, pvLayer, pvMask, pvInformation}) {
        QWidget* view = form->view(v);
        for (QWidget* panel : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_GE(view->height(), panel->minimumHeight()) << int(v);
    }
    form->Host.documentArea = [] { return kArea; };
}

TEST_F(PaletteFixture, LayoutComesBackThroughTheProfile)
{
    form->InitFirstTime();
    // The user's changes: a pane collapsed, a tab chosen, a view dragged into
    // a new window, a window moved.
    windowOf(pvColor)->GetPane(0)->SetActiveIndex(1);
    windowOf(pvLayer)->GetPane(0)->SetCollapsed(true);
    TDockFloatForm* loupe = windowOf(pvLoupe);
    form->PalMngr()->dropView(form->view(pvLoupe), QPoint(5, 590), QRect(100, 300, 210, 340));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(windowOf(pvLoupe), loupe);
    windowOf(pvOption)->move(300, 200);
    form->preview()->SetForceSize(QSize(40, 30));
    form->preview()->SetUseForce(true);
    form->SaveSettings();
    EXPECT_EQ(store.FloatFormCount, form->PalMngr()->GetCount());
    EXPECT_EQ(store.NavigatorX, 40);

    struct SPlace {
        QPoint windowPos;
        int pane, tab, active;
        bool collapsed, shown;
    };
    auto placeOf = [](const TToolForm& f, TPaletteView v) {
        const TCustomDockView* view = f.view(v);
        const TDockFloatForm* w = view->GetFloatForm();
        const TDockViewManager* p = view->Manager();
        return SPlace{w->pos(), w->IndexOf(view), p->IndexOf(view), p->ActiveIndex(), p->IsCollapsed(),
                      view->GetDisplayState() == ddsDisplay};
    };
    std::vector<SPlace> before;
    for (int k = 0; k < pvCount; ++k) before.push_back(placeOf(*form, TPaletteView(k)));
    const QPoint palettePos = form->pos();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    form = makeForm();
    form->InitFirstTime();
    EXPECT_EQ(form->pos(), palettePos);
    EXPECT_EQ(form->PalMngr()->GetCount(), store.FloatFormCount);
    for (int k = 0; k < pvCount; ++k) {
        const SPlace now = placeOf(*form, TPaletteView(k));
        EXPECT_EQ(now.windowPos, before[size_t(k)].windowPos) << k;
        EXPECT_EQ(now.pane, before[size_t(k)].pane) << k;
        EXPECT_EQ(now.tab, before[size_t(k)].tab) << k;
        EXPECT_EQ(now.active, before[size_t(k)].active) << k;
        EXPECT_EQ(now.collapsed, before[size_t(k)].collapsed) << k;
        EXPECT_EQ(now.shown, before[size_t(k)].shown) << k;
    }
    EXPECT_TRUE(form->preview()->UseForce());
    EXPECT_EQ(form->preview()->ForceSize(), QSize(40, 30));
}

TEST_F(PaletteFixture, BrokenStoredLayoutsFallBackToTheDefault)
{
    form->InitFirstTime();
    form->SaveSettings();
    const TPaletteProfileStore good = store;
    struct Case {
        const char* what;
        std::function<void(TPaletteProfileStore&)> spoil;
    };
    const Case cases[] = {
        {"a view of zero width", [](TPaletteProfileStore& s) { s.Views[pvMask].Width = 0; }},
        {"no windows", [](TPaletteProfileStore& s) { s.FloatFormCount = 0; }},
        {"a pane naming a missing view", [](TPaletteProfileStore& s) { s.FloatPanes[0].ViewCount = 9; }},
        {"more panes than stored", [](TPaletteProfileStore& s) { s.FloatForms[0].PaneCount = 40; }},
        {"two views in one place", [](TPaletteProfileStore& s) { s.Views[pvMask] = s.Views[pvLayer]; }},
        {"a huge window count", [](TPaletteProfileStore& s) { s.FloatFormCount = 1 << 30; }},
        {"a window on no screen", [](TPaletteProfileStore& s) { s.FloatForms[1].X = 50000; }},
        {"the palette on no screen", [](TPaletteProfileStore& s) { s.ToolFormParam.Y = -40000; }},
        {"sizes out of reason", [](TPaletteProfileStore& s) { s.FloatForms[0].Width = 1 << 30; }},
    };
    for (const Case& c : cases) {
        store = good;
        c.spoil(store);
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form = makeForm();
        form->InitFirstTime();
        // Every panel ends up in a window; none is lost or placed twice.
        for (int k = 0; k < pvCount; ++k) {
            const TCustomDockView* v = form->view(TPaletteView(k));
            ASSERT_NE(v->GetFloatForm(), nullptr) << c.what << " " << k;
            EXPECT_GE(v->Manager()->IndexOf(v), 0) << c.what;
        }
        // Every window can be seen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_TRUE(form->frameGeometry().intersects(screen)) << c.what;
        for (int i = 0; i < form->PalMngr()->GetCount(); ++i) {
            const QRect g = form->PalMngr()->GetForm(i)->frameGeometry();
            EXPECT_TRUE(g.intersects(screen)) << c.what;
            EXPECT_LE(form->PalMngr()->GetForm(i)->width(), 10000) << c.what;
        }
    }
}

TEST_F(PaletteFixture, PanelCommandsCollapseOrBringToFront)
{
    form->InitFirstTime();
    TCustomDockView* nav = form->view(pvNavigator);
    TCustomDockView* event = form->view(pvEvent);
    ASSERT_EQ(nav->GetDisplayState(), ddsDisplay);
    // A shown panel collapses to its tab strip.
    form->TogglePanel(pvNavigator);
    EXPECT_EQ(nav->GetDisplayState(), ddsCollapsed);
    form->TogglePanel(pvNavigator);
    EXPECT_EQ(nav->GetDisplayState(), ddsDisplay);
    // A panel behind another tab comes to the front.
    form->TogglePanel(pvEvent);
    EXPECT_EQ(event->GetDisplayState(), ddsDisplay);
    EXPECT_EQ(nav->GetDisplayState(), ddsNotActive);
    // A panel in a hidden window: the window comes back with it.
    windowOf(pvEvent)->hide();
    EXPECT_EQ(event->GetDisplayState(), ddsParentHide);
    form->TogglePanel(pvEvent);
    EXPECT_EQ(event->GetDisplayState(), ddsDisplay);
    EXPECT_TRUE(windowOf(pvEvent)->isVisible());
}

TEST_F(PaletteFixture, TabHidesAndRestoresEveryPalette)
{
    form->InitFirstTime();
    windowOf(pvLoupe)->hide();
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(windowOf(pvNavigator)->isVisible());
    // Stored while hidden: the windows count as shown.
    form->SaveSettings();
    EXPECT_TRUE(store.ToolFormParam.Visible);
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(windowOf(pvNavigator)->isVisible());
    EXPECT_FALSE(windowOf(pvLoupe)->isVisible());
}

// Each window is stored where it was last placed, through Tab hiding and
// showing the palettes and a view dragged into a window of its own, also
// when the window system reports a window at the screen's origin (where a
// window manager's frame holds it): that is no place the window had. A
// window the user drags into the screen's corner is stored there.
TEST_F(PaletteFixture, EachWindowIsStoredWhereItWasLastPlaced)
{
    form->InitFirstTime();
    QApplication::processEvents();
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    form->PalMngr()->dropView(form->view(pvLoupe), QPoint(5, 590), QRect(100, 300, 210, 340));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    std::map<const TDockFloatForm*, QPoint> placed;
    for (int i = 0; i < form->PalMngr()->GetCount(); ++i)
        placed[form->PalMngr()->GetForm(i)] = form->PalMngr()->GetForm(i)->pos();
    EXPECT_EQ(placed[windowOf(pvLoupe)], QPoint(100, 300));

    // Reported at the origin: one shown, one hidden by Tab and reported
    // there while hidden, then shown again.
    const auto reportOrigin = [](TDockFloatForm* w) {
        ASSERT_TRUE(w->windowHandle());
        w->windowHandle()->setPosition(0, 0);
        QApplication::processEvents();
    };
    reportOrigin(windowOf(pvOption));
    EXPECT_EQ(windowOf(pvOption)->pos(), QPoint()) << "the report reached the window";
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    reportOrigin(windowOf(pvColor));
    form->SaveSettings();
    const auto stored = [this](const TDockFloatForm* w) {
        const int i = form->PalMngr()->IndexOf(w);
        return QPoint(store.FloatForms[size_t(i)].X, store.FloatForms[size_t(i)].Y);
    };
    for (const auto& [w, at] : placed) EXPECT_EQ(stored(w), at) << form->PalMngr()->IndexOf(w) << " while hidden";
    EXPECT_TRUE(form->ProcessKey('\t', 0));
    EXPECT_EQ(windowOf(pvColor)->pos(), placed[windowOf(pvColor)]) << "shown again where it was";
    form->SaveSettings();
    for (const auto& [w, at] : placed) EXPECT_EQ(stored(w), at) << form->PalMngr()->IndexOf(w);

    // The user's drag by the caption into the screen's corner.
    TDockFloatForm* nav = windowOf(pvNavigator);
    const QPoint grab = nav->CaptionRect().center();
    QTest::mousePress(nav, Qt::LeftButton, {}, grab);
    // Four pixels past the corner: the screen's edges take it.
    QTest::mouseMove(nav, grab - nav->pos() - QPoint(4, 4));
    QTest::mouseRelease(nav, Qt::LeftButton, {}, nav->mapFromGlobal(grab - QPoint(4, 4)));
    EXPECT_EQ(nav->pos(), QPoint());
    form->SaveSettings();
    EXPECT_EQ(stored(nav), QPoint());
}

TEST_F(PaletteFixture, ToolVariantsRoundTripAsBits)
{
    form->selectToolDetail(tdEraser1);
    form->selectToolDetail(tdSelectLasso);
    form->selectToolDetail(tdPencil1);
    form->SaveSettings();
    const std::uint32_t chosen = (1u << 0) | (1u << 1) | (1u << 18);
    EXPECT_EQ(store.ToolSubMode & chosen, chosen);
    EXPECT_EQ(store.ToolSubMode & ((1u << 3) | (1u << 16) | (0x1Fu << 27)), 0u);
    form.reset();
    form = makeForm();
    form->ApplySettings();
    EXPECT_EQ(form->FToolMode, tdPencil1);
    EXPECT_EQ(form->FLastTools[1], tdEraser1);
    EXPECT_EQ(form->FLastTools[8], tdSelectLasso);
    EXPECT_EQ(form->FLastTools[2], tdWaterColor5);
}

// ---------------------------------------------------------------- exit question

struct SetsFixture : PaletteFixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "lorvane_palette_sets";
    std::vector<std::string> written;
    std::vector<bool> modified = std::vector<bool>(5, false);
    int dialogs = 0;
    bool dialogAnswer = true;
    bool writeOk = true;

    SetsFixture()
    {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "old.pmt") << "x";
        for (size_t i = 0; i < 5; ++i) {
            form->FSets[i].modified = [this, i] { return bool(modified[i]); };
            form->FSets[i].lastPath = [this, i] { return (dir / (i == 0 ? "old.pmt" : "none.set")).string(); };
            form->FSets[i].write = [this](const std::string& p) {
                written.push_back(std::filesystem::path(p).filename().string());
                return writeOk;
            };
        }
        form->SaveDialog = [this](std::string& path, TOpenFilterType) {
            ++dialogs;
            path = (dir / "chosen.set").string();
            return dialogAnswer;
        };
    }
    ~SetsFixture() override { std::filesystem::remove_all(dir); }
};

// The event log keeps the stored number of entries (a negative one reads
// as 5), and its number is written back with the settings at exit.
TEST_F(PaletteFixture, TheEventLogCapacityComesFromTheProfileAndGoesBackAtExit)
{
    ASSERT_TRUE(form->EventLog.capacity);
    const struct {
        int32_t stored, kept;
    } rows[] = {{-1, 5}, {-30, 5}, {0, 0}, {12, 12}, {50, 50}};
    for (const auto& r : rows) {
        store.EventCapacity = r.stored;
        form->ApplySettings();
        EXPECT_EQ(form->EventLog.capacity(), r.kept) << r.stored;
        store.EventCapacity = -1;
        form->SaveSettings();
        EXPECT_EQ(store.EventCapacity, r.kept) << r.stored;
    }
}

TEST_F(SetsFixture, ClosingAsksAboutModifiedSets)
{
    struct Case {
        const char* what;
        int mode;                   // PresetSaveAsQuit
        std::vector<int> modified;  // which sets
        int answer;                 // every confirmation's answer
        bool dialog, writeOk;
        bool result;
        std::vector<std::string> written;
        int questions;
    };
    const Case cases[] = {
        {"nothing modified", 0, {}, platform::mrYes, true, true, true, {}, 0},
        {"leave them", 2, {0, 3}, platform::mrYes, true, true, true, {}, 0},
        {"Yes saves through the dialog", 0, {0}, platform::mrYes, true, true, true, {"chosen.set"}, 1},
        {"No saves nothing and goes on", 0, {0, 4}, platform::mrNo, true, true, true, {}, 2},
        {"Cancel keeps the program", 0, {0, 4}, platform::mrCancel, true, true, false, {}, 1},
        {"a cancelled dialog keeps it", 0, {1}, platform::mrYes, false, true, false, {}, 1},
        {"a failed write keeps it", 0, {1, 2}, platform::mrYes, true, false, false, {"chosen.set"}, 1},
        {"overwrite an existing file", 1, {0}, platform::mrYes, true, true, true, {"old.pmt"}, 0},
        {"overwrite without a file asks", 1, {2}, platform::mrYes, true, true, true, {"chosen.set"}, 1},
        {"an unknown mode asks", 7, {3}, platform::mrNo, true, true, true, {}, 1},
    };
    for (const Case& c : cases) {
        store.PresetSaveAsQuit = c.mode;
        std::fill(modified.begin(), modified.end(), false);
        for (int i : c.modified) modified[size_t(i)] = true;
        boxes->answer = c.answer;
        boxes->shown.clear();
        dialogAnswer = c.dialog;
        writeOk = c.writeOk;
        written.clear();
        EXPECT_EQ(form->CanClose(), c.result) << c.what;
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(int(boxes->shown.size()), c.questions) << c.what;
    }
    // The question names the set.
    store.PresetSaveAsQuit = 0;
    std::fill(modified.begin(), modified.end(), false);
    modified[3] = true;
    boxes->answer = platform::mrNo;
    boxes->shown.clear();
    form->CanClose();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("グラデーション集"), std::string::npos) << boxes->shown[0].text;
    EXPECT_FALSE(form->SavePreset(ofAllImagesR, false, false));
}

}  // namespace
