/*
 * A TDockViewManager keeps an ordered list of docked views with one active index, and paints
 * overlapping trapezoid tabs, a round menu button and, unless it is first, a grip above them. A
 * view is visible only while it has a pane and its active, displayed and uncollapsed flags are
 * set; the pane changes these flags through SetActiveIndex, SetCollapsed, ShowView and HideView.
 * Each destructor clears the other side's link. A press on the button opens the view's menu, a
 * press on the grip drags the height of the view above, and a press on a tab activates it. A tab
 * drag past the threshold shows a dock outline, and the release hands the view to the float
 * manager.
 */
#include "controls/dock_view.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "controls/float_window.h"
#include "controls/hover.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

namespace {

QColor qc(TColor32 c) { return QColor::fromRgba(c); }

constexpr int kTabHeight = 17;

// A caption tab: a trapezoid whose slanted sides overlap the neighbours.
QPainterPath tabShape(int left, int top, int width)
{
    QPainterPath p;
    // Each slanted side spans 6 pixels: a tab 60 wide at left 4 runs from 4 to 63 along the bottom
    // and from 10 to 57 along the top.
    p.moveTo(left, top + kTabHeight);
    p.lineTo(left + 6, top);
    p.lineTo(left + width - 7, top);
    p.lineTo(left + width - 1, top + kTabHeight);
    p.closeSubpath();
    return p;
}

}  // namespace

// The program's own threshold: a tab moved 5 pixels is still a click.
int dockView::dragThreshold() { return 5; }

// ---------------------------------------------------------------- TCustomDockView

TCustomDockView::TCustomDockView(QWidget* parent) : QWidget(parent)
{
    resize(dockView::kViewMinWidth, dockView::kViewMinHeight);
    setMinimumSize(dockView::kViewMinWidth, dockView::kViewMinHeight);
    setAutoFillBackground(true);
    SetCaption(QStringLiteral("CustomDockView"));
}

TCustomDockView::~TCustomDockView()
{
    // The pane forgets the view without re-arranging a window that may be
    // going away too.
    if (FManager) {
        auto& tabs = FManager->FTabs;
        // The view leaves the list, and an active index now past the end becomes the last one, or
        // -1 when the list is empty.
        tabs.erase(std::remove(tabs.begin(), tabs.end(), this), tabs.end());
        if (!FManager->IsValidIndex(FManager->FActiveIndex)) FManager->FActiveIndex = FManager->GetCount() - 1;
        FManager->update();
    }
}

void TCustomDockView::SetCaption(const QString& AValue)
{
    if (AValue == FCaption) return;
    FCaption = AValue;
    // The tab is the caption's width plus 24 pixels for the slanted sides and padding, and always
    // kTabHeight tall.
    FTabSize = QSize(fontMetrics().horizontalAdvance(FCaption) + 24, kTabHeight);
    if (FManager) FManager->update();
}

void TCustomDockView::SetPopupMenu(QMenu* AMenu)
{
    if (AMenu == FPopupMenu) return;
    FPopupMenu = AMenu;
    if (FManager) FManager->update();
}

int TCustomDockView::GetTabWidth() const { return FTabSize.width(); }

TDockFloatForm* TCustomDockView::GetFloatForm() const { return qobject_cast<TDockFloatForm*>(parentWidget()); }

TDockFloatManager* TCustomDockView::GetFloatManager() const
{
    const TDockFloatForm* f = GetFloatForm();
    return f ? f->FManager : nullptr;
}

void TCustomDockView::SetManager(TDockViewManager* APane)
{
    FManager = APane;
    // The view becomes a sibling of the pane, in the same parent, so StackAt can place it under
    // the strip in shared coordinates; a detached view is hidden.
    QWidget* p = APane ? APane->parentWidget() : nullptr;
    if (parentWidget() != p) setParent(p);
    if (!APane) hide();
}

void TCustomDockView::applyVisibility() { setVisible(FManager && FActive && FDisplay && !FCollapsed); }

void TCustomDockView::SetActive(bool Value)
{
    FActive = Value;
    if (!Value) {
        hide();
        return;
    }
    // Activating a view also shows its pane and clears the view's collapsed flag.
    if (FManager) FManager->show();
    FCollapsed = false;
    applyVisibility();
}

void TCustomDockView::SetCollapsed(bool Value)
{
    if (Value == FCollapsed) return;
    FCollapsed = Value;
    // An inactive view keeps the new flag but stays hidden.
    if (FActive) applyVisibility();
}

void TCustomDockView::SetDisplay(bool Value)
{
    FDisplay = Value;
    if (!FManager) return;
    if (Value) {
        // The flag is set before ShowView so the view already counts as displayed when the pane
        // activates it.
        FManager->ShowView(this);
        return;
    }
    TDockViewManager* pane = FManager;
    pane->HideView(this);
    // The last view of a pane is not hidden on its own: the pane collapsed
    // or the window went away instead.
    if (!pane->IsActiveDisplayed() && pane->ActiveView() == this) {
        // The flag goes back to true, so the view shows again once the pane expands or the window
        // reappears.
        FDisplay = true;
        applyVisibility();
    }
    pane->update();
}

TDockViewDisplayState TCustomDockView::GetDisplayState() const
{
    // Collapsed is tested before isHidden because a collapsed view is hidden as well.
    if (!parentWidget() || !window()->isVisible()) return ddsParentHide;
    if (FCollapsed) return ddsCollapsed;
    if (isHidden()) return ddsNotActive;
    return ddsDisplay;
}

void TCustomDockView::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    DoPaint();
}

void TCustomDockView::DoPaint()
{
    if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------- TDockViewManager

TDockViewManager::TDockViewManager(QWidget* parent) : QWidget(parent)
{
    resize(dockView::kPaneMinWidth, dockView::kStripHeight);
    setMinimumWidth(dockView::kPaneMinWidth);
    setFixedHeight(dockView::kStripHeight);
    // Tracking lets the menu button light up on hover while no mouse button is pressed.
    setMouseTracking(true);
}

TDockViewManager::~TDockViewManager()
{
    // Views still pointing at this pane lose the link; the views themselves are not deleted here.
    for (TCustomDockView* v : FTabs)
        if (v->FManager == this) v->FManager = nullptr;
}

bool TDockViewManager::IsValidIndex(int Index) const
{
    return Index >= 0 && Index < GetCount() && FTabs[size_t(Index)] != nullptr;
}

int TDockViewManager::IndexOf(const TCustomDockView* AView) const
{
    const auto it = std::find(FTabs.begin(), FTabs.end(), AView);
    return it == FTabs.end() ? -1 : int(it - FTabs.begin());
}

TDockFloatForm* TDockViewManager::FloatForm() const { return qobject_cast<TDockFloatForm*>(parentWidget()); }

int TDockViewManager::InsertTab(int Index, TCustomDockView* AView)
{
    if (!AView) return -1;
    // Out-of-range indices, -1 included, append: inserting at 5 into 3 tabs puts the view at 3,
    // and it becomes the active tab.
    if (Index >= 0 && Index < GetCount()) {
        FTabs.insert(FTabs.begin() + Index, AView);
    } else {
        FTabs.push_back(AView);
        Index = GetCount() - 1;
    }
    AView->SetManager(this);
    SetActiveIndex(Index);
    return Index;
}

int TDockViewManager::RemoveTab(TCustomDockView* AView)
{
    const int idx = IndexOf(AView);
    if (idx < 0) return -1;
    AView->SetManager(nullptr);
    AView->FActive = false;
    FTabs.erase(FTabs.begin() + idx);
    if (!FTabs.empty()) {
        // The active index is clamped into the shorter list: with the active tab at 2 of 3, a
        // removal leaves it at 1.
        SetActiveIndex(std::min(std::max(FActiveIndex, 0), GetCount() - 1));
    } else {
        FActiveIndex = -1;
        if (TDockFloatForm* f = FloatForm()) f->RemovePane(this);
    }
    return idx;
}

void TDockViewManager::SetActiveIndex(int Index)
{
    TDockFloatForm* form = FloatForm();
    // ClearAligns before and SetAligns(true) after bracket every change of view visibility here,
    // as in SetCollapsed and the splitter drag.
    if (form) form->ClearAligns();
    for (TCustomDockView* v : FTabs) v->hide();
    FActiveIndex = Index;
    // Only Index is activated, so an index of -1 leaves every view inactive; the activated view is
    // then forced back to displayed.
    for (int i = 0; i < GetCount(); ++i) FTabs[size_t(i)]->SetActive(i == Index);
    if (TCustomDockView* v = ActiveView(); v && !v->Display()) v->SetDisplay(true);
    if (form) form->SetAligns(true);
    update();
}

bool TDockViewManager::IsCollapsed() const
{
    const TCustomDockView* v = ActiveView();
    // A pane's collapsed state is that of its active view.
    return v && v->Collapsed();
}

void TDockViewManager::SetCollapsed(bool Value)
{
    TDockFloatForm* form = FloatForm();
    if (form) form->ClearAligns();
    // Every view of the pane takes the same collapsed flag.
    for (TCustomDockView* v : FTabs) v->SetCollapsed(Value);
    if (form) form->SetAligns(true);
    update();
}

bool TDockViewManager::IsActiveDisplayed() const
{
    const TCustomDockView* v = ActiveView();
    return v && v->Display();
}

int TDockViewManager::DisplayedCount() const
{
    return int(std::count_if(FTabs.begin(), FTabs.end(), [](const TCustomDockView* v) { return v->Display(); }));
}

void TDockViewManager::SetFirst(bool Value)
{
    if (Value == FFirst) return;
    FFirst = Value;
    setFixedHeight(StripHeight());
    update();
}

int TDockViewManager::GetPaneHeight() const
{
    const TCustomDockView* v = ActiveView();
    if (!v) return 0;
    if (v->Collapsed()) return StripHeight();
    return StripHeight() + v->height();
}

int TDockViewManager::GetMinPaneWidth() const
{
    const TCustomDockView* v = ActiveView();
    // A hidden view does not constrain the pane's width.
    if (v && !v->isHidden()) return std::max(v->minimumWidth(), minimumWidth());
    return minimumWidth();
}

int TDockViewManager::GetMaxPaneWidth() const
{
    const TCustomDockView* v = ActiveView();
    if (v && !v->isHidden()) return std::min(v->maximumWidth(), maximumWidth());
    return maximumWidth();
}

int TDockViewManager::GetMinPaneHeight() const
{
    const TCustomDockView* v = ActiveView();
    if (!v || !v->Display()) return 0;
    if (v->Collapsed()) return StripHeight();
    return v->minimumHeight() + StripHeight();
}

int TDockViewManager::GetMaxPaneHeight() const
{
    const TCustomDockView* v = ActiveView();
    if (!v || v->isHidden()) return StripHeight();
    // A view with no height limit reports 0 instead of a maximum.
    if (v->maximumHeight() >= QWIDGETSIZE_MAX) return 0;
    return v->maximumHeight() + StripHeight();
}

QRect TDockViewManager::GetDockRect(int Diff) const
{
    const QRect g = geometry();
    const int grip = FFirst ? 0 : dockView::kGripHeight;
    // Diff < 0 gives an 8-pixel band centred on the strip's top, 2 lower with a grip. Diff 0 gives
    // the strip below the grip plus the view, and Diff > 0 an 8-pixel band centred on the view's
    // bottom.
    if (Diff < 0) return QRect(g.left(), g.top() - 4 + (FFirst ? 0 : 2), g.width(), 8);
    const TCustomDockView* v = ActiveView();
    const int viewH = v && !v->isHidden() ? v->height() : 0;
    if (Diff == 0) return QRect(g.left(), g.top() + grip, g.width(), g.height() - grip + viewH);
    return QRect(g.left(), g.top() + g.height() + viewH - 4, g.width(), 8);
}

int TDockViewManager::StackAt(int x, int y, int width, int clientBottom)
{
    setGeometry(x, y, width, StripHeight());
    y += StripHeight();
    if (TCustomDockView* v = ActiveView(); v && !v->isHidden()) {
        // The last pane's view stretches down to clientBottom but never below its minimum height:
        // a strip of height H at y = 0 and clientBottom 400 give max(400 - H, minimum).
        const int h = FLast ? std::max(clientBottom - y, v->minimumHeight()) : v->height();
        v->setGeometry(x, y, width, h);
        y += v->height();
    }
    // Tabs are laid out once the width is set; the result is the y just below this pane.
    layoutTabs();
    return y;
}

void TDockViewManager::ShowView(TCustomDockView* AView)
{
    const int idx = IndexOf(AView);
    if (idx < 0) return;
    if (TDockFloatForm* f = FloatForm()) {
        f->ActivateView(this, AView);
    } else {
        SetActiveIndex(idx);
    }
}

void TDockViewManager::HideView(TCustomDockView* AView)
{
    if (IndexOf(AView) < 0) return;
    TDockFloatForm* form = FloatForm();
    // If some view is still displayed but the active one is not, the nearest displayed tab to the
    // right, and failing that to the left, becomes active; if the active one is displayed, only
    // this view hides. With none displayed the pane collapses when its form holds other panes, and
    // otherwise the form hides.
    if (DisplayedCount() > 0) {
        if (!IsActiveDisplayed()) {
            int next = -1;
            for (int i = FActiveIndex + 1; i < GetCount() && next < 0; ++i)
                if (FTabs[size_t(i)]->Display()) next = i;
            for (int i = FActiveIndex - 1; i >= 0 && next < 0; --i)
                if (FTabs[size_t(i)]->Display()) next = i;
            SetActiveIndex(next);
        } else {
            AView->hide();
            layoutTabs();
        }
    } else if (form && form->GetPaneCount() > 1) {
        SetCollapsed(true);
    } else if (form) {
        form->hide();
    }
}

void TDockViewManager::layoutTabs()
{
    std::vector<TCustomDockView*> shown;
    for (TCustomDockView* v : FTabs)
        if (v->Display()) shown.push_back(v);
    int x = 4;
    for (TCustomDockView* v : shown) {
        v->FTabLeft = x;
        x += v->GetTabWidth() - dockView::kTabOverlap;
    }
    // 30 pixels on the right stay free for the menu button.
    const int room = width() - 30;
    if (x >= room && shown.size() >= 2) {
        // Overflow is spread over every tab but the first, with tab k moving left by k·step
        // rounded: 3 tabs with x = 130 and room = 100 give step 15, moving tab 1 by 15 and tab 2
        // by 30.
        const double step = double(x - room) / double(shown.size() - 1);
        for (size_t k = 1; k < shown.size(); ++k) shown[k]->FTabLeft -= int(std::trunc(double(k) * step + 0.5));
    }
}

QRect TDockViewManager::CaptionRect(int Index, QString* text) const
{
    const TCustomDockView* v = View(Index);
    if (!v || !v->Display()) return QRect();
    const int top = (FFirst ? 0 : dockView::kGripHeight) + 1;
    // The widest run of the tab's middle line that no tab above it covers.
    const int mid = top + kTabHeight / 2;
    int bestL = 0, bestW = 0;
    // The scan runs one pixel past the tab, where own is false, so a run that reaches the tab's
    // end is closed too; on a tie the first run is kept.
    for (int x = v->FTabLeft, runL = -1; x <= v->FTabLeft + v->GetTabWidth(); ++x) {
        const bool own = x < v->FTabLeft + v->GetTabWidth() && TabAt(QPoint(x, mid)) == Index;
        if (own && runL < 0) runL = x;
        if (!own && runL >= 0) {
            if (x - runL > bestW) bestL = runL, bestW = x - runL;
            runL = -1;
        }
    }
    // A little room from the slanted edges, then the caption as it fits.
    constexpr int kPad = 2;
    const int room = std::max(bestW - 2 * kPad, 0);
    const QString shown = fontMetrics().elidedText(v->Caption(), Qt::ElideRight, room);
    if (text) *text = shown;
    const int w = std::min(fontMetrics().horizontalAdvance(shown), room);
    // The caption is centred in the run: a run at 40 that is 50 wide, with text 30 wide, gives x =
    // 50.
    return QRect(bestL + (bestW - w) / 2, top, w, kTabHeight);
}

int TDockViewManager::TabAt(QPoint p) const
{
    const int top = (FFirst ? 0 : dockView::kGripHeight) + 1;
    auto hits = [&](int i) {
        const TCustomDockView* v = FTabs[size_t(i)];
        return v->Display() && tabShape(v->FTabLeft, top, v->GetTabWidth()).contains(QPointF(p) + QPointF(0.5, 0.5));
    };
    // The reverse of the painting order: the active tab lies on top.
    if (IsValidIndex(FActiveIndex) && hits(FActiveIndex)) return FActiveIndex;
    for (int i = FActiveIndex + 1; i < GetCount(); ++i)
        if (hits(i)) return i;
    for (int i = FActiveIndex - 1; i >= 0; --i)
        if (hits(i)) return i;
    return -1;
}

QRect TDockViewManager::ArrowRect() const
{
    return QRect(width() - dockView::kArrowRight, (height() - dockView::kArrowHeight) / 2 + (FFirst ? 0 : 2),
                 dockView::kArrowWidth, dockView::kArrowHeight);
}

bool TDockViewManager::arrowLit(QPoint p) const { return ArrowRect().contains(p); }

void TDockViewManager::paintEvent(QPaintEvent*)
{
    using namespace Appearance;
    layoutTabs();
    QPainter g(this);
    g.fillRect(rect(), qc(clBtnFace32));
    QRect r = rect();
    // Bands, not pen lines: exact at every device pixel ratio.
    const QColor shadow = qc(clBtnShadow32), light = qc(clBtnHighlight32);
    if (!FFirst) {
        // Without FFirst, a groove at rows 1 and 2 forms the grip, and the border starts below it.
        devicePixels::hLine(g, 0, width() - 1, 1, shadow);
        devicePixels::hLine(g, 0, width() - 1, 2, light);
        r.setTop(dockView::kGripHeight);
    }
    // Shadow on top and left, highlight on bottom and right, then a frame line inside them.
    devicePixels::hLine(g, r.left(), r.right(), r.top(), shadow);
    devicePixels::vLine(g, r.left(), r.top(), r.bottom(), shadow);
    devicePixels::hLine(g, r.left(), r.right(), r.bottom(), light);
    devicePixels::vLine(g, r.right(), r.top(), r.bottom(), light);
    devicePixels::outline(g, r.adjusted(1, 1, -1, -1), qc(clWindowFrame32));

    // Antialiasing is switched on only after the bands, so they stay crisp.
    g.setRenderHint(QPainter::Antialiasing);
    const int top = r.top() + 1;
    // Where the tabs crowd, each caption keeps to the part of its tab that
    // shows: the tabs drawn over it would cut it.
    auto drawTab = [&](int i, bool active) {
        const TCustomDockView* v = FTabs[size_t(i)];
        const QPainterPath path = tabShape(v->FTabLeft, top, v->GetTabWidth());
        g.setPen(qc(clBtnShadow32));
        g.setBrush(qc(active ? clWindow32 : clBtnFace32));
        g.drawPath(path);
        g.setPen(qc(active ? clWindowText32 : clBtnText32));
        QString caption;
        const QRect c = CaptionRect(i, &caption);
        if (!caption.isEmpty()) g.drawText(c, Qt::AlignCenter, caption);
    };
    if (IsValidIndex(FActiveIndex)) {
        // Left tabs are drawn ascending, right tabs descending, and the active one last. Tabs
        // nearer the active one lie over farther ones, right tabs over left, and the active tab on
        // top; TabAt tests in the reverse order.
        for (int i = 0; i < FActiveIndex; ++i)
            if (FTabs[size_t(i)]->Display()) drawTab(i, false);
        for (int i = GetCount() - 1; i > FActiveIndex; --i)
            if (FTabs[size_t(i)]->Display()) drawTab(i, false);
        if (ActiveView()->Display()) drawTab(FActiveIndex, true);
    }
    // The round menu button, greyed for a view without a menu.
    const TCustomDockView* v = ActiveView();
    const bool enabled = v && v->PopupMenu();
    if (AppearanceManager) {
        const TGlyphState state = !enabled ? gsDisabled : FArrowActive ? gsActive : gsNone;
        const TMemoryGraphic& glyph = AppearanceManager->GetMenuImage(state);
        const QRect a = ArrowRect();
        memoryGraphicDevice::Draw(glyph, g, a.left(), a.top(), glyph.FWidth, glyph.FHeight, 0, 0, blendLinear,
                                  blendKeep);
    }
}

void TDockViewManager::mousePressEvent(QMouseEvent* e)
{
    // Only the left button counts, and only when controlAcceptsMouse allows it.
    if (e->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) return;
    const QPoint p = e->position().toPoint();
    FLButtonDownPos = p;
    FLButtonDownGlobal = e->globalPosition().toPoint();
    // A press starts as a click; FDocking turns on only once the pointer moves past the threshold.
    FDocking = false;
    TCustomDockView* v = ActiveView();
    if (arrowLit(p)) {
        if (v && v->PopupMenu()) {
            FArrowActive = true;
            update();
            const QRect a = ArrowRect();
            // exec blocks until the menu closes, and the menu opens under the button at the
            // strip's bottom edge. Hover is then recomputed from the cursor's present position.
            v->PopupMenu()->exec(mapToGlobal(QPoint(a.left(), height())));
            FArrowActive = arrowLit(mapFromGlobal(QCursor::pos()));
            update();
        }
        // A press on the button never starts a drag.
        return;
    }
    if (!FFirst && p.y() < dockView::kGripHeight) {
        FDragPart = dtspSplitter;
        FSplitView = nullptr;
        if (TDockFloatForm* form = FloatForm()) {
            // The splitter resizes the nearest pane above whose active view is displayed and not
            // collapsed, starting from its present height; if there is none, moves do nothing.
            for (int i = form->IndexOf(this) - 1; i >= 0 && !FSplitView; --i) {
                TCustomDockView* above = form->GetPane(i)->ActiveView();
                if (above && !above->Collapsed() && above->Display()) FSplitView = above;
            }
        }
        FSplitStartHeight = FSplitView ? FSplitView->height() : 0;
        return;
    }
    const int tab = TabAt(p);
    if (tab >= 0) {
        FDragPart = dtspTab;
        if (tab != FActiveIndex) SetActiveIndex(tab);
    }
}

void TDockViewManager::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click on any tab toggles the pane's collapsed state.
    if (e->button() == Qt::LeftButton && TabAt(e->position().toPoint()) >= 0) SetCollapsed(!IsCollapsed());
}

void TDockViewManager::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const QPoint gp = e->globalPosition().toPoint();
    if (FDragPart == dtspTab && (e->buttons() & Qt::LeftButton)) {
        const int t = dockView::dragThreshold();
        // The travel is measured in global coordinates; once it passes 5 pixels, FDocking stays on
        // until release.
        if (std::abs(gp.x() - FLButtonDownGlobal.x()) > t || std::abs(gp.y() - FLButtonDownGlobal.y()) > t)
            FDocking = true;
        // The outline of where the view would land follows the pointer.
        TCustomDockView* v = ActiveView();
        // The outline uses the window's frame corner shifted by the pointer's travel since the
        // press.
        if (TDockFloatManager* mngr = FDocking && v ? v->GetFloatManager() : nullptr)
            mngr->ShowDockOutline(mngr->dockOutline(v, gp, window()->frameGeometry().topLeft() + gp - FLButtonDownGlobal));
    } else if (FDragPart == dtspSplitter && FSplitView && (e->buttons() & Qt::LeftButton)) {
        if (TDockFloatForm* form = FloatForm()) {
            form->ClearAligns();
            // The new height is the start height plus the vertical travel, never below the
            // minimum: a start of 120 moved up 30 gives 90.
            FSplitView->resize(FSplitView->width(),
                               std::max(FSplitView->minimumHeight(), FSplitStartHeight + gp.y() - FLButtonDownGlobal.y()));
            form->SetAligns(true);
            form->repaint();
        }
    }
    const bool lit = arrowLit(p);
    if (lit != FArrowActive) {
        FArrowActive = lit;
        update();
    }
}

void TDockViewManager::mouseReleaseEvent(QMouseEvent* e)
{
    // The docking state is read before the drag state is reset. The outline is hidden on every
    // release, and a drop happens only for a left-button release after a tab drag past the
    // threshold.
    const bool docking = FDragPart == dtspTab && FDocking;
    FDragPart = dtspNone;
    FDocking = false;
    FSplitView = nullptr;
    TCustomDockView* v = ActiveView();
    TDockFloatManager* mngr = v ? v->GetFloatManager() : nullptr;
    if (mngr) mngr->HideDockOutline();
    if (!docking || e->button() != Qt::LeftButton || !mngr) return;
    const QPoint gp = e->globalPosition().toPoint();
    const QRect outline = mngr->floatOutline(v, window()->frameGeometry().topLeft() + gp - FLButtonDownGlobal);
    // This pane may be gone after the drop: nothing of it is used afterwards.
    mngr->dropView(v, gp, outline);
}

void TDockViewManager::leaveEvent(QEvent*)
{
    // Leaving the strip clears the button's hover state.
    if (FArrowActive) {
        FArrowActive = false;
        update();
    }
}
