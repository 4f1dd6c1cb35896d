// The palettes as the main window places and commands them: the first start
// puts the palette below the menu bar and new documents to its right; the
// Window menu's panel entries tick and toggle the panels; the layout is
// stored at exit and comes back; minimising hides every palette.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include "controls/dock_view.h"
#include "controls/float_window.h"
#include "document/paper.h"
#include "platform/registry.h"
#include "platform/registry_store.h"
#include "tests/shell/main_form_fixture.h"
#include "brush/grad_mngr.h"
#include "controls/layer_list_view.h"
#include "controls/mask_list_view.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace {

using shelltest::MainFormTest;

struct PanelsTest : MainFormTest {
    PanelsTest()
    {
        appProfile().FloatFormCount = 0;  // nothing stored: the first start
        appProfile().ToolFormParam = {0, 1, -1, -1, -1, -1};
        m->show();
        QApplication::processEvents();
    }
    QAction* action(const char* name) const { return m->findChild<QAction*>(QString::fromLatin1(name)); }
    TCustomDockView* panel(TPaletteView v) const { return m->tool()->view(v); }
};

TEST_F(PanelsTest, FirstStartKeepsTheMenuBarFreeAndDocumentsRightOfThePalette)
{
    ASSERT_FALSE(m->firstActivate);
    TToolForm* tool = m->tool();
    ASSERT_TRUE(tool->isVisible());
    const QRect menu(m->menuBar()->mapToGlobal(QPoint(0, 0)), m->menuBar()->size());
    EXPECT_FALSE(tool->frameGeometry().intersects(menu)) << "the palette covers the menu bar";
    EXPECT_GE(tool->frameGeometry().top(), menu.bottom() + 1);
    // Stored at exit with a real place, not -1.
    appProfile().saveToolSettings(appProfile());
    EXPECT_GE(int(appProfile().ToolFormParam.X), 0);
    EXPECT_GE(int(appProfile().ToolFormParam.Y), menu.bottom() + 1);
    EXPECT_GT(appProfile().FloatFormCount, 0);

    // The first document starts right of the palette; the next cascade on.
    QWidget* first = m->newDocument(40, 30);
    QWidget* second = m->newDocument(40, 30);
    ASSERT_TRUE(first && second);
    EXPECT_GE(first->x(), tool->frameGeometry().width());
    EXPECT_EQ(second->x(), first->x() + 24);

    QDir().mkpath("screenshots");
    QImage shot(m->frameGeometry().size() + QSize(200, 0), QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter g(&shot);
    g.drawPixmap(0, 0, m->grab());
    g.drawPixmap(tool->pos() - m->pos(), tool->grab());
    for (int i = 0; i < tool->PalMngr()->GetCount(); ++i) {
        TDockFloatForm* f = tool->PalMngr()->GetForm(i);
        g.drawPixmap(f->pos() - m->pos(), f->grab());
    }
    g.end();
    shot.save("screenshots/main_window_docked_layout.png");
}

TEST_F(PanelsTest, PanelEntriesTickAndToggle)
{
    struct Row {
        const char* action;
        TPaletteView view;
        const char* shortcut;
    };
    const Row rows[] = {
        {"actShowCtrlWindow", pvOption, "Ctrl+1"},      {"actShowPreviewWindow", pvNavigator, "Ctrl+2"},
        {"ActShowInfomationView", pvInformation, "Ctrl+3"}, {"ActShowEventView", pvEvent, "Ctrl+4"},
        {"actShowColorWindow", pvColor, "Ctrl+5"},      {"actShowPalWindow", pvSwatch, "Ctrl+6"},
        {"actShowPenMtdList", pvPenMtd, "Ctrl+7"},      {"actShowLayerWindow", pvLayer, "Ctrl+8"},
        {"actShowSelectWindow", pvMask, "Ctrl+9"},      {"ActShowLoupeWindow", pvLoupe, ""},
        {"actShowZB5CtrlWindow", pvZB5Option, ""},
    };
    for (const Row& r : rows) {
        QAction* a = action(r.action);
        ASSERT_TRUE(a) << r.action;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(r.shortcut)) << r.action;
        m->updateCommands();
        EXPECT_TRUE(a->isEnabled()) << r.action;
        const bool shown = panel(r.view)->GetDisplayState() == ddsDisplay;
        EXPECT_EQ(a->isChecked(), shown) << r.action;
        a->trigger();
        // A shown panel collapses; any other comes to the front.
        EXPECT_EQ(panel(r.view)->GetDisplayState(), shown ? ddsCollapsed : ddsDisplay) << r.action;
        a->trigger();
        EXPECT_EQ(panel(r.view)->GetDisplayState(), shown ? ddsDisplay : ddsCollapsed) << r.action;
        if (!shown) a->trigger();
        EXPECT_EQ(panel(r.view)->GetDisplayState(), ddsDisplay) << r.action;
        m->updateCommands();
        EXPECT_TRUE(a->isChecked()) << r.action;
    }
}

TEST_F(PanelsTest, ResetAndMinimise)
{
    TToolForm* tool = m->tool();
    TDockFloatForm* nav = panel(pvNavigator)->GetFloatForm();
    nav->MoveTo(QPoint(5, 5));
    tool->move(300, 300);
    action("actWindowInitAllPos")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tool->frameGeometry().topLeft(), m->documentArea().topLeft());
    EXPECT_EQ(panel(pvNavigator)->GetFloatForm()->frameGeometry().top(), m->documentArea().top());

    m->showMinimized();
    QApplication::processEvents();
    if (m->isMinimized()) {
        EXPECT_FALSE(tool->isVisible());
        EXPECT_FALSE(panel(pvNavigator)->GetFloatForm()->isVisible());
        m->showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(tool->isVisible());
        EXPECT_TRUE(panel(pvNavigator)->GetFloatForm()->isVisible());
    }
}

// Closing the program stores the palettes as the user saw them, so that the
// next start shows them again; a panel window the user had hidden stays hidden.
TEST_F(PanelsTest, ClosingStoresThePalettesAsTheyWereShown)
{
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    TToolForm* tool = m->tool();
    TDockFloatManager* windows = tool->PalMngr();
    ASSERT_GE(windows->GetCount(), 2);
    windows->GetForm(1)->hide();
    std::vector<int> shown;
    for (int i = 0; i < windows->GetCount(); ++i) shown.push_back(windows->GetForm(i)->isVisible());
    ASSERT_TRUE(tool->isVisible());

    boxes->answer = 7;
    m->close();
    QApplication::processEvents();
    EXPECT_FALSE(tool->isVisible()) << "the palettes go with the main window";
    appProfile().profileExit();

    CAppProfile next;
    next.profileStartup();
    EXPECT_EQ(+next.ToolFormParam.Visible, 1);
    ASSERT_EQ(+next.FloatFormCount, int(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(+next.FloatForms[i].Visible, shown[i]) << i;
}

// While the main window is minimised the palettes are hidden, and a window
// manager may report a hidden window at the screen's corner: the palettes
// come back, and are stored at exit, where the user last saw them.
TEST_F(PanelsTest, PalettesHiddenByMinimisingKeepTheirPlaces)
{
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    TToolForm* tool = m->tool();
    TDockFloatManager* windows = tool->PalMngr();
    ASSERT_GE(windows->GetCount(), 2);
    std::vector<QPoint> places;
    for (int i = 0; i < windows->GetCount(); ++i) {
        windows->GetForm(i)->MoveTo(QPoint(300 + 40 * i, 200 + 30 * i));
        places.push_back(windows->GetForm(i)->pos());
    }
    tool->move(120, 90);
    const QPoint toolAt = tool->pos();

    windows->SetMinimized(true);
    ASSERT_FALSE(windows->GetForm(0)->isVisible());
    // What a withdrawn window can report; the window manager minimised one
    // with the main window.
    for (int i = 0; i < windows->GetCount(); ++i) windows->GetForm(i)->move(0, 0);
    windows->GetForm(0)->setWindowState(Qt::WindowMinimized);
    tool->move(0, 0);

    // Closed while minimised: stored where they were shown.
    tool->SaveSettings();
    for (int i = 0; i < windows->GetCount(); ++i) {
        EXPECT_EQ(QPoint(appProfile().FloatForms[i].X, appProfile().FloatForms[i].Y), places[size_t(i)]) << i;
        EXPECT_EQ(+appProfile().FloatForms[i].Visible, 1) << i;
    }
    EXPECT_EQ(QPoint(appProfile().ToolFormParam.X, appProfile().ToolFormParam.Y), toolAt);

    windows->SetMinimized(false);
    for (int i = 0; i < windows->GetCount(); ++i) {
        EXPECT_EQ(windows->GetForm(i)->pos(), places[size_t(i)]) << i;
        EXPECT_TRUE(windows->GetForm(i)->isVisible()) << i;
        EXPECT_FALSE(windows->GetForm(i)->windowState() & Qt::WindowMinimized) << i;
    }
    EXPECT_EQ(tool->pos(), toolAt);
}

// A panel dragged by its tab into another palette window's pane: it joins as
// a tab at the height the pane shows, so the window keeps its size and stays
// clear of the window below it; every caption of the crowded strip shows
// where its tab does, shortened to fit.
TEST_F(PanelsTest, ATabDroppedIntoAnotherWindowKeepsItsSize)
{
    TDockFloatForm* nav = panel(pvNavigator)->GetFloatForm();
    TCustomDockView* loupe = panel(pvLoupe);
    TDockFloatForm* from = loupe->GetFloatForm();
    ASSERT_TRUE(nav && from && nav != from);
    ASSERT_GT(loupe->height(), panel(pvNavigator)->height()) << "the loupe is the taller view";
    const QRect before = nav->frameGeometry();
    const QWidget* below = nullptr;
    for (int i = 0; i < m->tool()->PalMngr()->GetCount(); ++i) {
        const TDockFloatForm* f = m->tool()->PalMngr()->GetForm(i);
        if (f->isVisible() && f->frameGeometry().top() == before.bottom() + 1 && f->x() == before.x()) below = f;
    }
    ASSERT_TRUE(below) << "the palette windows stand in a column";

    // Pressed on its tab, dragged to the middle of the navigator's pane.
    TDockViewManager* pane = loupe->Manager();
    const QPoint g0 = pane->mapToGlobal(QPoint(loupe->FTabLeft + loupe->GetTabWidth() / 2, 9));
    const QPoint g1 = nav->mapToGlobal(QPoint(nav->width() / 2, nav->height() / 2));
    auto send = [pane](QEvent::Type t, QPoint g, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(pane->mapFromGlobal(g)), QPointF(g), b, held, Qt::NoModifier);
        QApplication::sendEvent(pane, &e);
    };
    send(QEvent::MouseButtonPress, g0, Qt::LeftButton, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k) send(QEvent::MouseMove, g0 + (g1 - g0) * k / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, g1, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    ASSERT_EQ(loupe->GetFloatForm(), nav);
    EXPECT_EQ(nav->frameGeometry(), before);
    EXPECT_LT(nav->frameGeometry().bottom(), below->frameGeometry().top());

    TDockViewManager* strip = loupe->Manager();
    ASSERT_GE(strip->GetCount(), 4);
    for (int i = 0; i < strip->GetCount(); ++i) {
        QString text;
        const QRect r = strip->CaptionRect(i, &text);
        SCOPED_TRACE(strip->View(i)->Caption().toStdString());
        EXPECT_FALSE(text.isEmpty());
        EXPECT_LE(strip->fontMetrics().horizontalAdvance(text), r.width());
        for (int x = r.left(); x <= r.right(); ++x) ASSERT_EQ(strip->TabAt(QPoint(x, r.center().y())), i) << x;
    }
}

// The wheel over a palette where none of its views takes it (here a pane's
// tab strip) goes on to the active document, which zooms.
TEST_F(PanelsTest, AWheelNoPanelTakesZoomsTheDocument)
{
    ASSERT_TRUE(m->newDocument(200, 150));
    QApplication::processEvents();
    TDrawWindow* dw = active();
    ASSERT_TRUE(dw);
    TDockFloatForm* f = panel(pvLayer)->GetFloatForm();
    ASSERT_TRUE(f);
    QWidget* strip = f->GetPane(f->IndexOf(panel(pvLayer)));
    ASSERT_TRUE(strip);
    const TFraction before = dw->paper()->FDisplayFraction;
    // The strip ignores the wheel and Qt hands a real one on to the window;
    // a synthesized event is not handed on, so it goes to the window here.
    const QPoint at = strip->mapTo(f, QPoint(20, strip->height() / 2));
    QWheelEvent e(QPointF(at), QPointF(f->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f, &e);
    EXPECT_TRUE(e.isAccepted());
    const TFraction after = dw->paper()->FDisplayFraction;
    EXPECT_NE(int64_t(after.Numerator) * before.Denominator, int64_t(before.Numerator) * after.Denominator)
        << "the document zoomed";
}

}  // namespace

// The display types of the brush, layer and mask lists and the gradient's
// common attributes are read at start, in effect in the palette, and the
// user's changes are stored at exit for the next run.
TEST_F(PanelsTest, ListTypesAndGradientAttributesLastFromOneRunToTheNext)
{
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    const auto store = [](appPrf::TSection s, std::initializer_list<std::pair<const char*, const char*>> values) {
        platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(appPrf::sectionKey(s), true));
        for (const auto& [n, v] : values) ASSERT_TRUE(reg.WriteString(n, v));
    };
    store(appPrf::secWindow, {{"BrushListType", "2"}, {"LayerListType", "5"}, {"MaskListType", "1"}});
    store(appPrf::secConfig, {{"gradType", "2"}, {"gradRepCnt", "5"}});
    m.reset();
    CAppProfile& p = appProfile();
    ASSERT_TRUE(p.loadConfigSection());
    ASSERT_TRUE(p.loadWindowSection());
    useMainFormTestProfile();
    p.FloatFormCount = 0;
    m = std::make_unique<TMainForm>();
    m->show();
    QApplication::processEvents();
    ASSERT_FALSE(m->firstActivate);

    TToolForm* tool = m->tool();
    EXPECT_EQ(tool->FLstPenMtd->FType, lvIconL);
    EXPECT_EQ(tool->FLayerPanel->FLstLyr->FType, lvListL);
    EXPECT_EQ(tool->FMaskPanel->FLstMask->FType, lvIconM);
    const SGradAttr start = tool->FGradMngr->getCommonAttr();
    EXPECT_EQ(start.gradType, gtGrade);
    EXPECT_EQ(start.gradRepCnt, 5);
    tool->selectToolDetail(tdGradient);
    EXPECT_TRUE(tool->FOptions->FBtnGradCir->GetDown()) << "the option panel shows the stored shape";

    // The layer panel's menu shows the names only; the option panel's radial button.
    for (QAction* a : tool->PopLayer->actions())
        if (a->data().isValid() && a->data().toInt() == lvText) a->trigger();
    EXPECT_EQ(tool->FLayerPanel->FLstLyr->FType, lvText);
    QTest::mouseClick(tool->FOptions->FBtnGradRad, Qt::LeftButton);
    EXPECT_EQ(tool->FGradMngr->getCommonAttr().gradType, gtRot);

    boxes->answer = 7;
    m->close();
    QApplication::processEvents();
    p.profileExit();
    CAppProfile next;
    next.profileStartup();
    EXPECT_EQ(next.LayerListType, int(lvText));
    EXPECT_EQ(next.BrushListType, int(lvIconL));
    EXPECT_EQ(next.gradType & 0xFF, int(gtRot));
    EXPECT_EQ(next.gradRepCnt, 5);
}
