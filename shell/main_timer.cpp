// The main window's timer and status bar: one tick every 250 ms (and on
// idle passes while the active window replays or shares its paper), the
// palette's views refreshed at most twice a second and never right after a
// stroke, and the texts of the seven status panels.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "brush/tablet.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "toolpalette/tool_form.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"
#include "shell/main_commands.h"

// Runs on each Timer1 tick. It does nothing once the form is being destroyed. Every window's
// animation still runs when timerTick returns early, for example with no paper or during a stroke.
void TMainForm::Timer1Timer()
{
    if (bDestroying) return;
    timerTick();
    mainDocs::animateAllWindows(*this);
}

// The steps run in a fixed order: the idle-pass check, the early returns, one replay step, the
// palette refresh, the size panel, and then the tablet-enabled panel. Nothing after the early
// returns runs without a paper that is ready.
void TMainForm::timerTick()
{
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    // The idle passes run only while there is work: a replay that ended
    // (its report may still be open) leaves none.
    if (fastUpdt && !bDestroying && !(dw.exists && (dw.replaying || dw.networkMode))) UpdateEnable(true);
    if (!dw.exists || !dw.paperReady || bDestroying) return;
    // A user's own stroke skips everything below, including the status texts. A replay's strokes
    // do not.
    if (!dw.replaying && dw.stroking) return;
    mainDocs::replayStep(*this);
    refreshPalette();
    outputStatus();
    // The panel reads as enabled only when all three hold: a tablet object exists, it is enabled,
    // and it is opened.
    outputStatusText(mainStatus::tabletEnabledText(Ftablet && Ftablet->isEnable() && Ftablet->isOpened()),
                     stiTabletEnabled);
}

// Throttled through m_thenPreview. With m_thenPreview at 1000, a call at 1500 returns at once, and
// one at 1501 goes on. The stamp is moved before the document checks, so a refresh turned down
// below still waits another half second.
void TMainForm::refreshPalette()
{
    const std::uint32_t now = timeGetTime();
    if (!(now > m_thenPreview + 500)) return;
    m_thenPreview = now;
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    if (!dw.exists || !dw.canRefresh) return;
    // Network mode bypasses the normalMode check. It refreshes with false only after a full second
    // without a stroke.
    if (dw.networkMode) {
        if (now > dw.lastStroke + 1000) mainDocs::refreshPaletteViews(*this, false);
        return;
    }
    // A paper shutting down has nothing to show.
    if (!dw.normalMode) return;
    // Not within half a second of a stroke's begin or end, so drawing stays quick.
    if (!dw.replaying && now <= dw.lastStroke + 500) return;
    mainDocs::refreshPaletteViews(*this, true);
}

// The argument is ignored. Timer1 is restarted if it has stopped, and fastUpdt is recomputed from
// the active window's facts each time.
void TMainForm::UpdateEnable(bool)
{
    if (!Timer1->isActive()) Timer1->start();
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this);
    fastUpdt = dw.exists && (dw.replaying || dw.networkMode);
    // The idle work is a zero-interval timer running only while there is work.
    if (fastUpdt && !FIdle->isActive()) FIdle->start();
    if (!fastUpdt) FIdle->stop();
}

// ---------------------------------------------------------------- status bar

QLabel* TMainForm::statusPanel(eStatusItem sti) const { return sti < zbStatusItemCount ? FPanels[sti] : nullptr; }

// An index past the seventh panel yields an empty QString rather than failing.
QString TMainForm::statusText(eStatusItem sti) const
{
    const QLabel* l = statusPanel(sti);
    return l ? l->text() : QString();
}

// An out-of-range panel is ignored silently.
void TMainForm::outputStatusText(const std::string& str, eStatusItem sti)
{
    if (QLabel* l = statusPanel(sti)) l->setText(QString::fromStdString(str));
}

void TMainForm::outputStatusZoom(float percent) { outputStatusText(mainStatus::zoomText(percent), stiZoom); }
void TMainForm::outputStatusRot(float deg) { outputStatusText(mainStatus::rotText(deg), stiRot); }
void TMainForm::outputStatusReso(int w, int h) { outputStatusText(mainStatus::resoText(w, h), stiReso); }

// Memory figures share the stiReso panel with the size, so that panel shows whichever one
// FStatusType picks.
void TMainForm::outputStatusMemory(TStatusType t, std::uint64_t bytes)
{
    outputStatusText(mainStatus::memoryText(mainStatus::memoryLabel(t), bytes), stiReso);
}

void TMainForm::outputStatusTabletType(std::uint32_t d)
{
    outputStatusText(mainStatus::tabletTypeText(d), stiTabletType);
}

void TMainForm::outputStatusTabletMode(bool b) { outputStatusText(mainStatus::tabletModeText(b), stiTabletMode); }

void TMainForm::outputStatus()
{
    // The second argument is true only when a memory figure is wanted, that is, for every type but
    // stSize. Without a document the panel is cleared.
    const mainDocs::SDocFacts dw = mainDocs::activeFacts(*this, FStatusType != stSize);
    if (!dw.exists) {
        outputStatusText({}, stiReso);
        return;
    }
    switch (FStatusType) {
    case stSize: outputStatusReso(dw.width, dw.height); break;
    case stAll: outputStatusMemory(stAll, dw.memAll); break;
    case stLayer: outputStatusMemory(stLayer, dw.memLayer); break;
    case stUndo: outputStatusMemory(stUndo, dw.memUndo); break;
    }
}

// Each popup is built once. Its aboutToShow handler refreshes the enabled and checked states just
// before it opens. The handlers index actions by position, so the order in which actions are added
// must match the tables and the string ids.
void TMainForm::createStatusMenus()
{
    auto text = [](int id) { return QString::fromUtf8(zbRes::loadStr(id)); };
    // The 17 zoom steps run from 1:16 to 16:1, with 1:1 at index 8. kZoomScale must stay
    // entry-for-entry parallel to kZoom, and the zoom strings must be consecutive from
    // S_MAIN_ZOOM_1_16.
    static const int kZoom[17][2] = {{1, 16}, {1, 12}, {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                                     {3, 2},  {2, 1},  {3, 1}, {4, 1}, {6, 1}, {8, 1}, {12, 1}, {16, 1}};
    static const float kZoomScale[17] = {1 / 16.0f, 1 / 12.0f, 1 / 8.0f, 1 / 6.0f, 1 / 4.0f, 1 / 3.0f,
                                         1 / 2.0f,  2 / 3.0f,  1.0f,     1.5f,     2.0f,     3.0f,
                                         4.0f,      6.0f,      8.0f,     12.0f,    16.0f};
    auto checkable = [](QAction* a) {
        a->setCheckable(true);
        return a;
    };
    PopZoom = new QMenu(this);
    for (int i = 0; i < 17; ++i) {
        const int num = kZoom[i][0], den = kZoom[i][1];
        checkable(PopZoom->addAction(text(zbStr::S_MAIN_ZOOM_1_16 + i), this, [this, num, den] {
            TDrawWindow* dw = AC();
            if (!dw || !dw->canChangeView() || !dw->paper()) return;
            const TPoint centre{dw->paper()->m_paperSize.x / 2, dw->paper()->m_paperSize.y / 2};
            // Only the 1:1 entry has num equal to den. It resets the zoom rather than changing it,
            // and either way the paper's centre is the anchor.
            if (num == den)
                dw->ZoomReset(true, centre.x, centre.y);
            else
                dw->changeZoom(num, den, true, centre);
        }));
    }
    connect(PopZoom, &QMenu::aboutToShow, this, [this] {
        TDrawWindow* dw = AC();
        const bool on = dw && dw->canChangeView() && dw->paper();
        const float zoom = on ? dw->paper()->GetZoomScale() : 0.0f;
        const QList<QAction*> items = PopZoom->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEnabled(on);
            // The check tolerates ±0.0001. A zoom of 0.5 checks only the 1:2 entry, and a zoom
            // between steps checks none.
            items[i]->setChecked(on && kZoomScale[i] + 0.0001f >= zoom && zoom + 0.0001f >= kZoomScale[i]);
        }
    });
    // The view angle runs negative, as View → 90° turns it.
    PopRotate = new QMenu(this);
    for (int i = 0; i < 4; ++i)
        checkable(PopRotate->addAction(text(zbStr::S_MAIN_ROT_0 + i), this, [this, i] {
            // Entries 0 to 3 give 0, -90, -180 and -270 degrees.
            if (TDrawWindow* dw = AC()) dw->dispatchRotate(-90.0f * float(i), true);
        }));
    connect(PopRotate, &QMenu::aboutToShow, this, [this] {
        TDrawWindow* dw = AC();
        const QList<QAction*> items = PopRotate->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEnabled(dw != nullptr);
            // The comparison with m_degree is exact, so an angle off these four steps checks
            // nothing.
            items[i]->setChecked(dw && dw->paper() && dw->paper()->m_degree == -90.0f * float(i));
        }
    });
    PopReso = new QMenu(this);
    for (int i = 0; i < 4; ++i)
        checkable(PopReso->addAction(text(zbStr::S_MAIN_POP_RESO_SIZE + i), this, [this, i] {
            // The action's index is cast straight to TStatusType, so the strings must follow
            // stSize, stAll, stLayer, stUndo in that order.
            FStatusType = TStatusType(i);
            outputStatus();
        }));
    connect(PopReso, &QMenu::aboutToShow, this, [this] {
        TDrawWindow* dw = AC();
        const QList<QAction*> items = PopReso->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEnabled(dw && dw->paper());
            items[i]->setChecked(i == int(FStatusType));
        }
    });
    // The tablet type picks a Windows driver; here the tablet comes through
    // Qt's own events whatever is chosen, so the entries only show the
    // setting, with a note saying so.
    PopTabletType = new QMenu(this);
    // The actions are two checkable, disabled entries, a separator, and the note. aboutToShow
    // touches only the first two.
    for (int i = 0; i < 2; ++i) checkable(PopTabletType->addAction(text(zbStr::S_MAIN_POP_TABLET1 + i)))->setEnabled(false);
    PopTabletType->addSeparator();
    PopTabletType->addAction(text(zbStr::S_STATUSPOP_TABLET_TYPE_NOTE))->setEnabled(false);
    connect(PopTabletType, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> items = PopTabletType->actions();
        items[0]->setChecked(appProfile().tabletType == 0);
        items[1]->setChecked(appProfile().tabletType != 0);
    });
    PopTabletMode = new QMenu(this);
    for (int i = 0; i < 2; ++i)
        checkable(PopTabletMode->addAction(text(zbStr::S_MAIN_POP_OS_MODE + i), this, [this, i] {
            if (!Ftablet || !Ftablet->isOpened()) return;
            appProfile().DrawToolMode = i == 1;
            closeTablet();
            openTablet();
            outputStatusTabletMode(i == 1);
        }));
    connect(PopTabletMode, &QMenu::aboutToShow, this, [this] {
        const bool on = Ftablet && Ftablet->isOpened();
        const QList<QAction*> items = PopTabletMode->actions();
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setEnabled(on);
            // The checks follow the profile even when the entries are disabled.
            items[i]->setChecked(appProfile().DrawToolMode == (i == 1));
        }
    });
}

// Returns the menu that was popped up, or nullptr. The zoom, rotation and size menus open only
// with a document. A click on the tablet-enabled panel reopens the tablet and hands the active
// window and paint parameters to the palette again, with no menu.
QMenu* TMainForm::StatusBarMouseDown(int x)
{
    QStatusBar* bar = statusBar();
    const std::uint8_t part = mainStatus::findStatusPart(x, bar->width());
    if (part == stiNone) return nullptr;
    int left = 0;
    for (int i = 0; i < part; ++i) left += mainStatus::panelWidth(eStatusItem(i), bar->width());
    // The point is the panel's horizontal centre at the bar's top. For stiReso, left is 64+64=128,
    // its width is 128, and so x is 192.
    const QPoint at = bar->mapToGlobal(QPoint(left + mainStatus::panelWidth(eStatusItem(part), bar->width()) / 2, 0));
    const bool doc = mainDocs::activeFacts(*this).exists;
    QMenu* menu = nullptr;
    switch (part) {
    case stiZoom: menu = doc ? PopZoom : nullptr; break;
    case stiRot: menu = doc ? PopRotate : nullptr; break;
    case stiReso: menu = doc ? PopReso : nullptr; break;
    case stiTabletEnabled:
        closeTablet();
        openTablet();
        FTool->SetWindow(activeSubWindow());
        FTool->DispatchPaintParam();
        return nullptr;
    case stiTabletType: menu = PopTabletType; break;
    case stiTabletMode: menu = PopTabletMode; break;
    default: break;
    }
    // The menu is centred on that point, with its bottom edge at the bar's top.
    if (menu) menu->popup(QPoint(at.x() - menu->sizeHint().width() / 2, at.y() - menu->sizeHint().height()));
    return menu;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A left double click on an empty part of the MDI viewport triggers File Open. updateCommands
    // runs first so that the action's enabled state is current. The click is consumed even when
    // the action is disabled.
    if (event->type() == QEvent::MouseButtonDblClick && FMdi && watched == FMdi->viewport()) {
        // Only the frame itself: a double click a document window passed on is not one.
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && !FMdi->viewport()->childAt(me->position().toPoint())) {
            updateCommands();
            if (QAction* open = FCommands->find("ActFileOpen"); open && open->isEnabled()) open->trigger();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // A press on a panel label carries label-local coordinates. The widths of the panels
        // before it are added so that findStatusPart lands on the same panel. A click at x=10 on
        // the hint panel becomes 64+64+128+10=266. Other buttons fall through to the base filter.
        for (int i = 0; i < zbStatusItemCount; ++i) {
            if (w != FPanels[i] || me->button() != Qt::LeftButton) continue;
            // The panels' own walk, whatever margins the bar's layout adds.
            int left = 0;
            for (int j = 0; j < i; ++j) left += mainStatus::panelWidth(eStatusItem(j), statusBar()->width());
            StatusBarMouseDown(left + int(me->position().x()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
