/*
 * Floating palette windows, their docking, and a manager that keeps them together. TDockFloatForm
 * paints its own raised frame, small caption and close box, and moves and sizes itself by the
 * mouse; under Wayland it hands these jobs to the compositor. Its panes are stacked by SetAligns.
 * CalcDockRect turns a pointer position into a tab, an inserted pane or a band below the last
 * pane, and DropView carries that out. TDockFloatManager owns the windows it creates and snaps
 * window rectangles to the screens, the owner's area and other visible windows through
 * dockSnap::snapRect. It also hides and restores everything together, routes wheel events to the
 * views, and shows the drag outline until dropView places the view.
 */
#include "controls/float_window.h"

#include <algorithm>
#include <cstdlib>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QRegion>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>

#include "controls/dock_view.h"
#include "controls/system_colors.h"

// ---------------------------------------------------------------- snapping

namespace dockSnap {
namespace {

// The snap distance still left on each axis, both starting at kThreshold.
struct SThresholds {
    int x = kThreshold, y = kThreshold;
};

// Strict comparisons: boxes that only share an edge do not overlap.
bool overlaps(const SSnapBox& a, const SSnapBox& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }

// Moves r along one axis so that its edge lands on target when within the
// remaining threshold; the threshold changes by the signed move. Answers
// whether it snapped (also when already there) and sets moved.
bool snapAxis(SSnapBox& r, bool horizontal, int target, int edge, int& T, bool* moved = nullptr)
{
    // Example: with T = 8, an edge at 95 and a target at 100, d = 5 moves the box by 5 and T
    // becomes 13; with d = -3, T becomes 5. A d past T leaves both the box and T unchanged.
    const int d = target - edge;
    if (std::abs(d) > T) return false;
    if (horizontal) {
        r.l += d;
        r.r += d;
    } else {
        r.t += d;
        r.b += d;
    }
    T += d;
    if (moved && d != 0) *moved = true;
    return true;
}

void snapInside(SSnapBox& r, const SSnapBox& area, SThresholds& t)
{
    if (!overlaps(r, area)) return;
    // Only a box overlapping the area snaps to it. The left edge is tried before the right and the
    // top before the bottom, so a box within reach of both lands on the left or top.
    if (!snapAxis(r, true, area.l, r.l, t.x)) snapAxis(r, true, area.r, r.r, t.x);
    if (!snapAxis(r, false, area.t, r.t, t.y)) snapAxis(r, false, area.b, r.b, t.y);
}

void snapBeside(SSnapBox& r, const SSnapBox& w, SThresholds& t)
{
    // The window is grown by the thresholds, so a box that is near it but not touching still
    // counts.
    const SSnapBox grown{w.l - t.x, w.t - t.y, w.r + t.x, w.b + t.y};
    if (!overlaps(r, grown)) return;
    bool moved = false;
    // First side by side: the box's left edge to the window's right, or its right edge to the
    // window's left. When the boxes end up side by side, their tops or bottoms are then lined up.
    const bool side = snapAxis(r, true, w.r, r.l, t.x, &moved) || snapAxis(r, true, w.l, r.r, t.x, &moved);
    if (side || r.l == w.r || r.r == w.l) {
        if (!snapAxis(r, false, w.t, r.t, t.y, &moved)) snapAxis(r, false, w.b, r.b, t.y, &moved);
    }
    // If a side snap moved the box, stacking is not tried. Otherwise the box's top goes to the
    // window's bottom or its bottom to the window's top, and a stacked box then lines up its left
    // or right edge.
    if (moved) return;
    const bool stacked = snapAxis(r, false, w.b, r.t, t.y, &moved) || snapAxis(r, false, w.t, r.b, t.y, &moved);
    if (stacked || r.t == w.b || r.b == w.t) {
        if (!snapAxis(r, true, w.l, r.l, t.x)) snapAxis(r, true, w.r, r.r, t.x);
    }
}

}  // namespace

void snapRect(SSnapBox& r, const std::vector<SSnapBox>& monitors, const std::optional<SSnapBox>& owner,
              const std::vector<SSnapBox>& windows)
{
    SThresholds t;
    for (const SSnapBox& m : monitors) {
        // The thresholds start afresh for each monitor. The last monitor's leftovers carry into
        // the owner's area and the windows, and each later snap may pull the box off an earlier
        // one.
        t = SThresholds{};
        snapInside(r, m, t);
    }
    if (owner) snapInside(r, *owner, t);
    for (const SSnapBox& w : windows) snapBeside(r, w, t);
}

}  // namespace dockSnap

namespace {

// A program places its own top-level windows everywhere but under Wayland.
bool canPlaceWindows() { return QGuiApplication::platformName() != QLatin1String("wayland"); }

}  // namespace

// ---------------------------------------------------------------- TDockFloatForm

TDockFloatForm::TDockFloatForm(QWidget* owner) : TBaseForm(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DockFloatForm"));
    // With tracking on, the plain hover branch of mouseMoveEvent sets the sizing cursors without a
    // button held.
    setMouseTracking(true);
    // Starts with a 196 by 91 client area plus the caption and frame.
    resize(QSize(196, 91) + frameExtra());
}

QRect TDockFloatForm::ClientArea() const
{
    // The area inside the frame and below the caption, never negative in size.
    return QRect(kFrameWidth, kCaptionHeight, std::max(width() - 2 * kFrameWidth, 0),
                 std::max(height() - kCaptionHeight - kFrameWidth, 0));
}

QRect TDockFloatForm::CaptionRect() const { return QRect(1, 1, std::max(width() - 2, 0), kCaptionHeight - 2); }

QRect TDockFloatForm::CloseRect() const { return QRect(width() - 14, 2, 11, kCaptionHeight - 4); }

TDockFloatForm::THitPart TDockFloatForm::HitTest(QPoint p, Qt::Edges* edges) const
{
    // The bottom frame counts as left or right within 12 pixels of each corner, which gives the
    // diagonal sizes. No top edge is ever reported.
    constexpr int corner = 12;
    const int w = width(), h = height();
    const bool bottom = p.y() >= h - kFrameWidth;
    const bool left = p.x() < kFrameWidth || (bottom && p.x() < corner);
    const bool right = p.x() >= w - kFrameWidth || (bottom && p.x() >= w - corner);
    Qt::Edges e;
    if (left) e |= Qt::LeftEdge;
    if (right) e |= Qt::RightEdge;
    if (bottom) e |= Qt::BottomEdge;
    if (edges) *edges = e;
    // Order of checks: the close box comes first. An edge at or below half the caption height is
    // frame, so the upper half of the caption stays a move handle even at the side edges.
    if (CloseRect().contains(p)) return hpClose;
    if (e && p.y() >= kCaptionHeight / 2) return hpFrame;
    if (p.y() < kCaptionHeight) return hpCaption;
    return e ? hpFrame : hpClient;
}

TDockFloatForm::~TDockFloatForm()
{
    // The views belong to their owner, never to the window they sit in.
    for (TDockViewManager* pane : FPanes) {
        for (int i = 0; i < pane->GetCount(); ++i) {
            TCustomDockView* v = pane->View(i);
            v->SetManager(nullptr);
        }
    }
    if (FManager) FManager->forget(this);
}

int TDockFloatForm::IndexOf(const TDockViewManager* APane) const
{
    const auto it = std::find(FPanes.begin(), FPanes.end(), APane);
    return it == FPanes.end() ? -1 : int(it - FPanes.begin());
}

int TDockFloatForm::IndexOf(const TCustomDockView* AView) const
{
    // The index of the pane holding the view, or -1 when no pane does.
    for (int i = 0; i < GetPaneCount(); ++i)
        if (FPanes[size_t(i)]->IndexOf(AView) >= 0) return i;
    return -1;
}

TDockViewManager* TDockFloatForm::InsertPane(int Index)
{
    auto* pane = new TDockViewManager(this);
    // An invalid index, such as -1, appends the pane at the bottom.
    if (IsValidIndex(Index)) {
        FPanes.insert(FPanes.begin() + Index, pane);
    } else {
        FPanes.push_back(pane);
    }
    pane->show();
    AlignPanes(false);
    return pane;
}

int TDockFloatForm::RemovePane(TDockViewManager* APane)
{
    const int idx = IndexOf(APane);
    if (idx < 0) return -1;
    FPanes.erase(FPanes.begin() + idx);
    APane->hide();
    // The pane may be handling the mouse event that removed it.
    APane->deleteLater();
    // The last pane gone, the window either goes to its manager for deferred deletion or, without
    // one, just hides.
    if (!FPanes.empty()) {
        AlignPanes(true);
    } else if (FManager) {
        FManager->RemoveForm(this);
    } else {
        hide();
    }
    return idx;
}

TCustomDockView* TDockFloatForm::DockView(int Index, TCustomDockView* AView)
{
    // An invalid index docks the view in a new pane at the bottom.
    TDockViewManager* pane = IsValidIndex(Index) ? GetPane(Index) : AddPane();
    pane->AddTab(AView);
    return AView;
}

TCustomDockView* TDockFloatForm::UnDockView(TCustomDockView* AView)
{
    const int idx = IndexOf(AView);
    if (idx < 0) return nullptr;
    // The first and last flags of every pane are set by position before the tab leaves.
    ClearAligns();
    GetPane(idx)->RemoveTab(AView);
    return AView;
}

void TDockFloatForm::ClearAligns()
{
    for (int i = GetPaneCount() - 1; i >= 0; --i) {
        TDockViewManager* p = FPanes[size_t(i)];
        // Only pane 0 is first, which drops the splitter grip from its strip height; only the
        // bottom pane is last.
        p->SetFirst(i == 0);
        p->FLast = i == GetPaneCount() - 1;
    }
}

int TDockFloatForm::SetAligns(bool Adjust)
{
    // FAligning stops the resize below from re-entering through resizeEvent; a re-entered call
    // answers 0.
    if (FAligning) return 0;
    FAligning = true;
    const int h = CalcClientHeight();
    const QSize extra = frameExtra();
    if (!FPanes.empty()) {
        const int maxH = CalcMaxClientHeight();
        // The minimum height never exceeds the content height, so a window that is already shorter
        // is not forced to grow. A maximum of 0 from the panes means no limit.
        setMinimumSize(std::max(CalcMinClientWidth(), 1) + extra.width(),
                       std::max(std::min(CalcMinClientHeight(), h), 1) + extra.height());
        setMaximumHeight(maxH > 0 ? std::max(maxH, h) + extra.height() : QWIDGETSIZE_MAX);
        if (Adjust && h > 0) resize(width(), h + extra.height());
    }
    const QRect c = ClientArea();
    int y = c.top();
    // Panes go down from the client top; StackAt lets the last pane's view reach the client
    // bottom. The y after the last pane is answered.
    for (TDockViewManager* p : FPanes) y = p->StackAt(c.left(), y, c.width(), c.top() + c.height());
    FAligning = false;
    return y;
}

int TDockFloatForm::CalcClientHeight() const
{
    int h = 0;
    for (const TDockViewManager* p : FPanes) h += p->GetPaneHeight();
    return h;
}

int TDockFloatForm::CalcMinClientWidth() const
{
    int w = 0;
    for (const TDockViewManager* p : FPanes) w = std::max(w, p->GetMinPaneWidth());
    return w;
}

int TDockFloatForm::CalcMinClientHeight() const
{
    if (FPanes.empty()) return 0;
    int h = 0;
    // Only the last pane may shrink: panes of 120 and 80 above a last pane with a minimum of 60
    // give 260.
    for (size_t i = 0; i + 1 < FPanes.size(); ++i) h += FPanes[i]->GetPaneHeight();
    return h + FPanes.back()->GetMinPaneHeight();
}

int TDockFloatForm::CalcMaxClientHeight() const
{
    if (FPanes.empty()) return 0;
    const int last = FPanes.back()->GetMaxPaneHeight();
    // 0 from the last pane means unbounded and passes through as 0.
    if (last == 0) return 0;
    int h = last;
    for (size_t i = 0; i + 1 < FPanes.size(); ++i) h += FPanes[i]->GetPaneHeight();
    return h;
}

int TDockFloatForm::PointToIndex(QPoint Pos) const
{
    // y counts from the caption bottom. A point below every pane gives -1.
    int y = kCaptionHeight;
    for (int i = 0; i < GetPaneCount(); ++i) {
        y += FPanes[size_t(i)]->GetPaneHeight();
        if (Pos.y() < y) return i;
    }
    return -1;
}

int TDockFloatForm::CalcDockRect(QRect& DockRect, QPoint Pos) const
{
    const int count = GetPaneCount();
    if (count == 0) return -1;
    // y is measured from the client top. The answer is 0..count-1 to join that pane as a tab,
    // count + i to insert a new pane above pane i, or -1 for a band below the last pane.
    int y = Pos.y() - kCaptionHeight, i = 0, result = -2;
    // Example with panes 100 and 80 high: y 2 gives count + 0; y 50 gives 0; y 98 leaves y = -2 on
    // pane 1, so count + 1; y 103 has y 3 < 8 on pane 1, so count + 1; y 110 gives 1; y 178 runs
    // past the last pane, so -1.
    while (y >= 4) {
        if (i > 0 && y < 8) break;
        const int h = FPanes[size_t(i)]->GetPaneHeight();
        if (y < h - 4) {
            result = i;
            break;
        }
        y -= h;
        if (i == count - 1) {
            result = -1;
            break;
        }
        ++i;
    }
    if (result == -2) result = count + i;
    QRect r;
    if (result >= 0 && result < count) r = FPanes[size_t(result)]->GetDockRect(0);
    else if (result >= count) r = FPanes[size_t(result - count)]->GetDockRect(-1);
    else r = FPanes.back()->GetDockRect(1);
    // The outline is converted to global coordinates for the drag outline.
    DockRect = QRect(mapToGlobal(r.topLeft()), r.size());
    return result;
}

QRect TDockFloatForm::ShownGeometry() const
{
    // A hidden window reports the geometry saved when it hid. A geometry still at the origin gives
    // way to the place the program set.
    QRect g = isVisible() || !FShownGeometry.isValid() ? geometry() : FShownGeometry;
    if (FPlacedPos && g.topLeft() == QPoint() && *FPlacedPos != QPoint()) g.moveTopLeft(*FPlacedPos);
    return g;
}

void TDockFloatForm::setVisible(bool visible)
{
    // Saved before hiding, so ShowMM can put the window back where it was.
    if (!visible && isVisible()) FShownGeometry = geometry();
    TBaseForm::setVisible(visible);
}

void TDockFloatForm::ShowMM()
{
    // A window manager may have minimised the palette with the main window.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isVisible()) return;
    const QRect g = ShownGeometry();
    // FSnapping keeps moveEvent from snapping the restored place away.
    FSnapping = true;
    show();
    setGeometry(g);
    FSnapping = false;
    FPlacedPos = g.topLeft();
}

void TDockFloatForm::MoveTo(QPoint p)
{
    FSnapping = true;
    move(p);
    FSnapping = false;
    FPlacedPos = geometry().topLeft();
    // The program's own place holds for a hidden window too.
    if (!isVisible()) FShownGeometry = geometry();
}

void TDockFloatForm::ActivateView(TDockViewManager* APane, TCustomDockView* AView)
{
    // The flags are reset and the pane shown before the view becomes active and the window
    // appears.
    ClearAligns();
    APane->show();
    APane->SetActiveIndex(APane->IndexOf(AView));
    ShowMM();
}

bool TDockFloatForm::IsAllCollapsed() const
{
    return std::all_of(FPanes.begin(), FPanes.end(), [](const TDockViewManager* p) { return p->IsCollapsed(); });
}

void TDockFloatForm::SetAllCollapsed(bool Value)
{
    // Does nothing without panes or when already in the asked state. SetAligns(true) then resizes
    // the window to the new content height.
    if (FPanes.empty() || Value == IsAllCollapsed()) return;
    ClearAligns();
    for (TDockViewManager* p : FPanes)
        for (int i = 0; i < p->GetCount(); ++i) p->View(i)->SetCollapsed(Value);
    SetAligns(true);
    for (TDockViewManager* p : FPanes) p->update();
}

void TDockFloatForm::DropView(TCustomDockView* AView, QPoint globalPos)
{
    TDockViewManager* own = AView->Manager();
    // A window's only view dropped on its own window just expands that pane.
    if (AView->GetFloatForm() == this && GetPaneCount() == 1 && GetPane(0)->GetCount() == 1) {
        GetPane(0)->SetCollapsed(false);
        return;
    }
    QRect outline;
    const int result = CalcDockRect(outline, mapFromGlobal(globalPos));
    TDockViewManager* dest = nullptr;
    if (IsValidIndex(result)) {
        dest = GetPane(result);
    } else {
        // A result of count + i inserts at i; -1 gives an index below zero, which appends: with 2
        // panes, 3 inserts at 1 and -1 appends.
        const int at = result - GetPaneCount();
        dest = InsertPane(IsValidIndex(at) ? at : -1);
    }
    // Dropped back on its own pane, the view stays and the pane expands.
    if (dest == own) {
        dest->SetCollapsed(false);
        return;
    }
    // Joining a pane as a tab, the view takes the height the pane shows, so
    // that the window keeps its size and does not grow over its neighbours.
    const TCustomDockView* shown = IsValidIndex(result) ? dest->ActiveView() : nullptr;
    if (shown && !shown->isHidden()) {
        const int lo = AView->minimumHeight();
        AView->resize(AView->width(), std::clamp(shown->height(), lo, std::max(lo, AView->maximumHeight())));
    }
    // The view leaves its old window, or else a pane with no window, before joining its new pane.
    if (TDockFloatForm* old = AView->GetFloatForm()) old->UnDockView(AView);
    else if (own) own->RemoveTab(AView);
    dest->AddTab(AView);
    ShowMM();
}

void TDockFloatForm::resizeEvent(QResizeEvent* e)
{
    TBaseForm::resizeEvent(e);
    // Panes are stacked again on every resize except the one SetAligns makes itself.
    if (!FAligning) SetAligns(false);
}

void TDockFloatForm::moveEvent(QMoveEvent* e)
{
    TBaseForm::moveEvent(e);
    // Only real places are remembered; a top-left at the origin is not recorded.
    if (isVisible() && geometry().topLeft() != QPoint()) FPlacedPos = geometry().topLeft();
    // Moves made by the program itself, moves of a hidden window, and moves under Wayland are not
    // snapped. Otherwise a move from outside is snapped, and FSnapping stops the corrective move
    // from snapping again.
    if (FSnapping || !FManager || !isVisible() || !canPlaceWindows()) return;
    QRect r = frameGeometry();
    FManager->SnapRect(r, this, true);
    if (r.topLeft() != frameGeometry().topLeft()) {
        FSnapping = true;
        move(r.topLeft());
        FSnapping = false;
        FPlacedPos = geometry().topLeft();
    }
}

void TDockFloatForm::paintEvent(QPaintEvent*)
{
    using namespace Appearance;
    QPainter p(this);
    // The top byte of the 32-bit colour is masked off and the remaining 24 bits are used as RGB.
    const auto qc = [](TColor32 c) { return QColor::fromRgb(c & 0x00FFFFFFu); };
    const int w = width(), h = height();
    p.fillRect(rect(), qc(clBtnFace32));
    // A raised sizing frame.
    p.fillRect(0, 0, w, 1, qc(clBtnHighlight32));
    p.fillRect(0, 0, 1, h, qc(clBtnHighlight32));
    p.fillRect(w - 1, 0, 1, h, qc(cl3DDkShadow32));
    p.fillRect(0, h - 1, w, 1, qc(cl3DDkShadow32));
    p.fillRect(w - 2, 1, 1, h - 2, qc(clBtnShadow32));
    p.fillRect(1, h - 2, w - 2, 1, qc(clBtnShadow32));
    // The small caption, in the colours of an active or inactive caption.
    const bool active = isActiveWindow();
    const QRect cap = CaptionRect();
    QLinearGradient g(cap.topLeft(), cap.topRight());
    g.setColorAt(0, qc(active ? clActiveCaption32 : clInactiveCaption32));
    g.setColorAt(1, qc(active ? clGradientActiveCaption32 : clGradientInactiveCaption32));
    p.fillRect(cap, g);
    if (!windowTitle().isEmpty()) {
        QFont f = font();
        f.setPixelSize(kCaptionHeight - 4);
        f.setBold(true);
        p.setFont(f);
        p.setPen(qc(active ? clCaptionText32 : clInactiveCaptionText32));
        // The title is elided to leave room for the close box at the right.
        p.drawText(cap.adjusted(3, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(f).elidedText(windowTitle(), Qt::ElideRight, cap.width() - 19));
    }
    // The close box: a small button with a cross, sunk while held.
    const QRect box = CloseRect();
    // The box looks sunk only while the press is held with the pointer over it.
    const bool down = FDragMode == dmClose && FCloseHot;
    p.fillRect(box, qc(clBtnFace32));
    p.setPen(qc(down ? clBtnShadow32 : clBtnHighlight32));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(qc(down ? clBtnHighlight32 : cl3DDkShadow32));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    const QPoint c = box.center() + (down ? QPoint(1, 1) : QPoint(0, 0));
    p.setPen(QPen(qc(clBtnText32), 1.5));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawLine(c + QPoint(-2, -2), c + QPoint(2, 2));
    p.drawLine(c + QPoint(-2, 2), c + QPoint(2, -2));
}

void TDockFloatForm::mousePressEvent(QMouseEvent* e)
{
    // Only the left button is handled. Close arms the box, and the release decides; caption and
    // frame start a move or size, which the compositor runs where the program cannot place
    // windows.
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    Qt::Edges edges;
    switch (HitTest(p, &edges)) {
    case hpClose:
        FDragMode = dmClose;
        FCloseHot = true;
        update(CloseRect());
        break;
    case hpCaption:
        raise();
        activateWindow();
        // Where no program places its windows the compositor moves them.
        if (!canPlaceWindows() && windowHandle() && windowHandle()->startSystemMove()) break;
        FDragMode = dmMove;
        // The grab offset from the frame's top-left keeps the window under the pointer the same
        // way throughout the move.
        FMovingPosition = g - frameGeometry().topLeft();
        break;
    case hpFrame:
        if (!canPlaceWindows() && windowHandle() && windowHandle()->startSystemResize(edges)) break;
        FDragMode = dmSize;
        FSizeEdges = edges;
        FSizeStart = geometry();
        FSizeGlobal = g;
        break;
    case hpClient: break;
    }
}

void TDockFloatForm::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint(), g = e->globalPosition().toPoint();
    switch (FDragMode) {
    case dmMove: {
        // The window at the pointer less the grab offset, snapped to the
        // screens, the owner and the other windows.
        QRect r(g - FMovingPosition, frameGeometry().size());
        if (FManager) FManager->SnapRect(r, this, true);
        FSnapping = true;
        move(r.topLeft());
        FSnapping = false;
        FPlacedPos = geometry().topLeft();
        return;
    }
    case dmSize: {
        // Sizes from the start geometry plus the pointer's travel, clamped to the limits; a
        // maximum below the minimum counts as the minimum.
        const QPoint d = g - FSizeGlobal;
        QRect r = FSizeStart;
        const auto limitW = [this](int w) { return std::clamp(w, minimumWidth(), std::max(maximumWidth(), minimumWidth())); };
        const auto limitH = [this](int h) { return std::clamp(h, minimumHeight(), std::max(maximumHeight(), minimumHeight())); };
        if (FSizeEdges & Qt::RightEdge) r.setWidth(limitW(FSizeStart.width() + d.x()));
        // The left edge keeps the right edge fixed: start left 100, width 200 and travel -30 give
        // width 230 and left 299 + 1 - 230 = 70.
        if (FSizeEdges & Qt::LeftEdge) {
            const int w = limitW(FSizeStart.width() - d.x());
            r.setLeft(FSizeStart.right() + 1 - w);
            r.setWidth(w);
        }
        if (FSizeEdges & Qt::BottomEdge) r.setHeight(limitH(FSizeStart.height() + d.y()));
        setGeometry(r);
        FPlacedPos = geometry().topLeft();
        return;
    }
    case dmClose: {
        const bool hot = CloseRect().contains(p);
        if (hot != FCloseHot) {
            FCloseHot = hot;
            update(CloseRect());
        }
        return;
    }
    case dmNone: break;
    }
    // With no button held, the cursor shows which way the frame under the pointer would size.
    Qt::Edges edges;
    const THitPart part = HitTest(p, &edges);
    if (part != hpFrame) unsetCursor();
    else if ((edges & Qt::BottomEdge) && (edges & Qt::LeftEdge)) setCursor(Qt::SizeBDiagCursor);
    else if ((edges & Qt::BottomEdge) && (edges & Qt::RightEdge)) setCursor(Qt::SizeFDiagCursor);
    else if (edges & Qt::BottomEdge) setCursor(Qt::SizeVerCursor);
    else setCursor(Qt::SizeHorCursor);
}

void TDockFloatForm::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    // The window closes only when the release falls on the box the press armed.
    const bool close = FDragMode == dmClose && CloseRect().contains(e->position().toPoint());
    FDragMode = dmNone;
    FCloseHot = false;
    update(CloseRect());
    if (close) this->close();
}

void TDockFloatForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The caption's double click collapses every pane, or expands them all
    // when all are collapsed (never a maximise).
    if (e->button() != Qt::LeftButton || HitTest(e->position().toPoint()) != hpCaption) return;
    // The double click's own press may have armed a move, so the drag mode is dropped.
    FDragMode = dmNone;
    SetAllCollapsed(!IsAllCollapsed());
}

void TDockFloatForm::changeEvent(QEvent* e)
{
    TBaseForm::changeEvent(e);
    // The caption's colours follow activation and its text follows the title, so only the caption
    // is repainted.
    if (e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowTitleChange) update(CaptionRect());
}

void TDockFloatForm::wheelEvent(QWheelEvent* e)
{
    // Accepted only when a view or the OtherWheel callback took the wheel.
    if (FManager && FManager->Performs(e)) e->accept();
    else e->ignore();
}

// ---------------------------------------------------------------- TDockFloatManager

TDockFloatManager::TDockFloatManager(QWidget* owner) : FOwner(owner) {}

TDockFloatManager::~TDockFloatManager()
{
    // The list is copied and cleared, and each window's manager is cleared before deletion, so no
    // window destructor calls forget on this manager.
    delete FOutline.data();
    const std::vector<TDockFloatForm*> forms = FForms;
    FForms.clear();
    for (TDockFloatForm* f : forms) {
        f->FManager = nullptr;
        delete f;
    }
}

int TDockFloatManager::IndexOf(const TDockFloatForm* AForm) const
{
    const auto it = std::find(FForms.begin(), FForms.end(), AForm);
    return it == FForms.end() ? -1 : int(it - FForms.begin());
}

TDockFloatForm* TDockFloatManager::AddForm()
{
    // Each new window is a child of the owner and is listed here; the manager deletes it in its
    // destructor.
    auto* f = new TDockFloatForm(FOwner);
    f->FManager = this;
    FForms.push_back(f);
    return f;
}

void TDockFloatManager::forget(TDockFloatForm* AForm)
{
    // Drops the window from the list without deleting it, for a window that is being destroyed.
    FForms.erase(std::remove(FForms.begin(), FForms.end(), AForm), FForms.end());
}

int TDockFloatManager::RemoveForm(TDockFloatForm* AForm)
{
    const int idx = IndexOf(AForm);
    if (idx < 0) return -1;
    FForms.erase(FForms.begin() + idx);
    // Deletion is deferred because the window may be handling the event that removed it.
    AForm->FManager = nullptr;
    AForm->hide();
    AForm->deleteLater();
    return idx;
}

bool TDockFloatManager::RemoveView(TCustomDockView* AView)
{
    // Only a window listed with this manager gives up the view.
    TDockFloatForm* f = AView ? AView->GetFloatForm() : nullptr;
    if (!f || IndexOf(f) < 0) return false;
    f->UnDockView(AView);
    return true;
}

bool TDockFloatManager::HasWindow(const QWidget* w) const
{
    if (!w) return false;
    const QWidget* top = w->window();
    // Matched by top-level window, so any widget inside a palette or an added window counts.
    if (std::find(FForms.begin(), FForms.end(), top) != FForms.end()) return true;
    return std::any_of(FWindows.begin(), FWindows.end(), [top](const QPointer<QWidget>& p) { return p == top; });
}

void TDockFloatManager::AddWindow(QWidget* w)
{
    if (w && !HasWindow(w)) FWindows.emplace_back(w);
}

void TDockFloatManager::Minimize()
{
    for (TDockFloatForm* f : FForms) {
        // A repeated Minimize keeps the first call's record for windows it already hid.
        if (!(FMinimized && f->isHidden())) f->FRestoreVisible = f->isVisible();
        f->hide();
    }
    // The other windows are recorded only on the first Minimize, with their geometry and frame
    // position.
    if (!FMinimized) {
        FRestoreWindows.clear();
        for (const QPointer<QWidget>& w : FWindows)
            if (w && w->isVisible()) FRestoreWindows.push_back({w, w->geometry(), w->pos()});
    }
    for (const QPointer<QWidget>& w : FWindows)
        if (w) w->hide();
    FMinimized = true;
}

void TDockFloatManager::Restore()
{
    // ShowMM puts each palette back at its saved place. Other windows are shown first and then
    // given back their geometry.
    for (TDockFloatForm* f : FForms)
        if (f->FRestoreVisible) f->ShowMM();
    for (const SHidden& h : FRestoreWindows) {
        if (!h.window) continue;
        h.window->show();
        h.window->setGeometry(h.geometry);
    }
    FRestoreWindows.clear();
    FMinimized = false;
    if (FocusOwner) FocusOwner();
}

QPoint TDockFloatManager::ShownFramePos(const QWidget* w) const
{
    // While minimised, the position recorded at minimising is answered for a hidden window.
    if (FMinimized)
        for (const SHidden& h : FRestoreWindows)
            if (h.window == w) return h.framePos;
    return w ? w->pos() : QPoint();
}

void TDockFloatManager::SnapRect(QRect& R, const QWidget* AForm, bool ExcludeAForm) const
{
    using dockSnap::SSnapBox;
    // Every screen and the owner's area, if given, are inner bounds. The listed palettes and added
    // windows that are visible, less AForm when asked, are neighbours.
    std::vector<SSnapBox> monitors;
    for (const QScreen* s : QGuiApplication::screens()) monitors.push_back(SSnapBox::of(s->geometry()));
    std::optional<SSnapBox> owner;
    if (OwnerArea) {
        if (const std::optional<QRect> a = OwnerArea()) owner = SSnapBox::of(*a);
    }
    std::vector<SSnapBox> windows;
    auto add = [&](const QWidget* w) {
        if (w && w->isVisible() && !(ExcludeAForm && w == AForm)) windows.push_back(SSnapBox::of(w->frameGeometry()));
    };
    for (const TDockFloatForm* f : FForms) add(f);
    for (const QPointer<QWidget>& w : FWindows) add(w.data());
    SSnapBox r = SSnapBox::of(R);
    dockSnap::snapRect(r, monitors, owner, windows);
    R = r.rect();
}

bool TDockFloatManager::Performs(QWheelEvent* e)
{
    // The first view to take the wheel ends the search, in window, pane and tab order; OtherWheel
    // gets it last.
    for (TDockFloatForm* f : FForms)
        for (int i = 0; i < f->GetPaneCount(); ++i) {
            TDockViewManager* p = f->GetPane(i);
            for (int k = 0; k < p->GetCount(); ++k)
                if (p->View(k)->WheelTurned(e)) return true;
        }
    return OtherWheel && OtherWheel(e);
}

TDockFloatForm* TDockFloatManager::formAt(QPoint globalPos) const
{
    // Searched from the most recently added window backward, by list order rather than stacking
    // order.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
        if ((*it)->isVisible() && (*it)->frameGeometry().contains(globalPos)) return *it;
    return nullptr;
}

QRect TDockFloatManager::dockOutline(const TCustomDockView* AView, QPoint globalPos, QPoint floatTopLeft) const
{
    if (const TDockFloatForm* target = formAt(globalPos)) {
        QRect r;
        target->CalcDockRect(r, target->mapFromGlobal(globalPos));
        // A window with no panes leaves r invalid, so the new-window outline is shown instead.
        if (r.isValid()) return r;
    }
    return floatOutline(AView, floatTopLeft);
}

namespace {

// A frame three pixels wide that lets everything under it show and take
// the mouse: only its edges belong to the window.
class TDockOutline : public QWidget {
public:
    TDockOutline()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus)
    {
        // The outline appears above the other windows without taking focus or the mouse.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("DockOutline"));
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The mask keeps only a band kEdge pixels wide around the border, so the inside shows
        // through.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kEdge, kEdge, -kEdge, -kEdge))));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0));
        p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
        // A white dotted line on the black band.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    static constexpr int kEdge = 3;
};

}  // namespace

void TDockFloatManager::ShowDockOutline(const QRect& r)
{
    // Created on the first outline and kept; raise keeps it above the palettes as they move.
    if (!FOutline) FOutline = new TDockOutline;
    FOutline->setGeometry(r);
    if (!FOutline->isVisible()) FOutline->show();
    FOutline->raise();
}

void TDockFloatManager::HideDockOutline()
{
    if (FOutline) FOutline->hide();
}

QRect TDockFloatManager::floatOutline(const TCustomDockView* AView, QPoint topLeft) const
{
    // A new window: the view under its tab strip, in the caption and frame.
    QRect r(topLeft, QSize(AView->width(), AView->height() + dockView::kStripHeight) + TDockFloatForm::frameExtra());
    SnapRect(r, AView->GetFloatForm(), false);
    return r;
}

void TDockFloatManager::dropView(TCustomDockView* AView, QPoint globalPos, const QRect& outline)
{
    if (TDockFloatForm* target = formAt(globalPos)) {
        target->DropView(AView, globalPos);
        return;
    }
    // Released over no window: a new window at the outline takes the view.
    TDockFloatForm* nf = AddForm();
    // The new window takes the outline's size and place before the view leaves its old window.
    nf->resize(outline.size());
    nf->move(outline.topLeft());
    if (TDockFloatForm* old = AView->GetFloatForm()) old->UnDockView(AView);
    nf->DockView(-1, AView);
    nf->ShowMM();
}
