// Floating palette windows. TDockFloatForm is a small tool window that stacks
// panes of dock views (controls/dock_view.h) from top to bottom and fits its
// height to them. TDockFloatManager owns every such window of the palette:
// it creates and registers them, snaps them to the screens, to the owner's
// document area and to each other while they move, hides and restores them
// with the main window and finishes the docking drags of the views.
//
// Under Wayland a program cannot place its top-level windows: the windows
// keep the places the compositor gives them and snapping does nothing there.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>

#include "controls/base_forms.h"

class TCustomDockView;
class TDockViewManager;
class TDockFloatManager;

namespace dockSnap {

inline constexpr int kThreshold = 8;

// Rectangles here have exclusive right and bottom edges (x + width).
struct SSnapBox {
    int l = 0, t = 0, r = 0, b = 0;
    bool operator==(const SSnapBox&) const = default;
    static SSnapBox of(const QRect& q) { return {q.x(), q.y(), q.x() + q.width(), q.y() + q.height()}; }
    QRect rect() const { return QRect(l, t, r - l, b - t); }
};

// Moves r (never resizes it) onto the nearby edges: inside each monitor,
// inside the owner's area, then beside, above or below each window.
void snapRect(SSnapBox& r, const std::vector<SSnapBox>& monitors, const std::optional<SSnapBox>& owner,
              const std::vector<SSnapBox>& windows);

}  // namespace dockSnap

// The window draws its own small caption and sizing frame (a window
// manager's title bar would keep the caption's double click to itself): a
// press on the caption moves the window, snapping as it goes; a double click
// on it collapses every pane, or expands them all when all are collapsed;
// the close box hides the window; the frame's edges and corners size it.
class TDockFloatForm : public TBaseForm {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 14;
    static constexpr int kFrameWidth = 3;
    // What the caption and the frame add to the panes' area.
    static QSize frameExtra() { return QSize(2 * kFrameWidth, kCaptionHeight + kFrameWidth); }

    explicit TDockFloatForm(QWidget* owner = nullptr);
    ~TDockFloatForm() override;

    // The panes' area in the window's coordinates.
    QRect ClientArea() const;
    QRect CaptionRect() const;
    QRect CloseRect() const;
    // What a point of the window is: the caption, the close box, an edge
    // or corner of the frame (the edges it sizes), else the panes' area.
    enum THitPart { hpClient, hpCaption, hpClose, hpFrame };
    THitPart HitTest(QPoint p, Qt::Edges* edges = nullptr) const;

    TDockFloatManager* FManager = nullptr;
    bool FRestoreVisible = false;
    // Where the window is, or was when it was last hidden: a window manager
    // may move a hidden window (withdrawn, it can report the screen's corner).
    // The screen's origin counts only where this program or the user put the
    // window: reported otherwise it is the window's place within a window
    // manager's frame, and the last place the window had stands.
    QRect ShownGeometry() const;
    void setVisible(bool visible) override;

    bool IsValidIndex(int Index) const { return Index >= 0 && Index < GetPaneCount(); }
    int IndexOf(const TDockViewManager* APane) const;
    int IndexOf(const TCustomDockView* AView) const;
    TDockViewManager* GetPane(int Index) const { return IsValidIndex(Index) ? FPanes[size_t(Index)] : nullptr; }
    int GetPaneCount() const { return int(FPanes.size()); }

    TDockViewManager* AddPane() { return InsertPane(-1); }
    TDockViewManager* InsertPane(int Index);
    int RemovePane(TDockViewManager* APane);
    TCustomDockView* DockView(int Index, TCustomDockView* AView);
    TCustomDockView* UnDockView(TCustomDockView* AView);

    void ClearAligns();
    int SetAligns(bool Adjust);
    int AlignPanes(bool Adjust)
    {
        ClearAligns();
        return SetAligns(Adjust);
    }
    int CalcClientHeight() const;
    int CalcMinClientWidth() const;
    int CalcMinClientHeight() const;
    int CalcMaxClientHeight() const;
    int PointToIndex(QPoint Pos) const;
    // The drop place for a view dragged to Pos (client coordinates): a pane
    // index (as a tab there), count + i (a new pane before pane i) or -1
    // (a new last pane); DockRect becomes the outline in screen coordinates.
    int CalcDockRect(QRect& DockRect, QPoint Pos) const;

    // Shows the window where it was last seen.
    void ShowMM();
    // Places the window's frame at a point without snapping it.
    void MoveTo(QPoint p);
    // Activates a view of one of its panes and shows the window.
    void ActivateView(TDockViewManager* APane, TCustomDockView* AView);
    bool IsAllCollapsed() const;
    void SetAllCollapsed(bool Value);
    // A view docked in a pane of this window is dropped at the screen point:
    // as a tab, or in a new pane, by CalcDockRect.
    void DropView(TCustomDockView* AView, QPoint globalPos);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    std::vector<TDockViewManager*> FPanes;
    QRect FShownGeometry;
    // The last place given by the program, a drag, or the window system
    // away from the origin.
    std::optional<QPoint> FPlacedPos;
    bool FAligning = false;
    bool FSnapping = false;
    // A move or size by the caption or the frame under way: the pointer's
    // offset from the window's top-left when it began, the edges being
    // sized and the geometry then.
    enum { dmNone, dmMove, dmSize, dmClose } FDragMode = dmNone;
    QPoint FMovingPosition;
    Qt::Edges FSizeEdges;
    QRect FSizeStart;
    QPoint FSizeGlobal;
    bool FCloseHot = false;
};

class TDockFloatManager : public QObject {
    Q_OBJECT
public:
    // owner: the main window that owns the floating windows (may be null).
    explicit TDockFloatManager(QWidget* owner = nullptr);
    ~TDockFloatManager() override;

    bool IsValidIndex(int Index) const { return Index >= 0 && Index < GetCount(); }
    int IndexOf(const TDockFloatForm* AForm) const;
    TDockFloatForm* GetForm(int Index) const { return IsValidIndex(Index) ? FForms[size_t(Index)] : nullptr; }
    int GetCount() const { return int(FForms.size()); }

    TDockFloatForm* AddForm();
    int RemoveForm(TDockFloatForm* AForm);
    bool RemoveView(TCustomDockView* AView);
    bool HasWindow(const QWidget* w) const;

    // A window that takes part in snapping, minimising and HasWindow without
    // holding panes (the tool palette).
    void AddWindow(QWidget* w);

    void Minimize();
    void Restore();
    void SetMinimized(bool Value) { Value ? Minimize() : Restore(); }
    bool Minimized() const { return FMinimized; }
    // The frame's place of a window minimising hid (the place it had then);
    // otherwise the window's own.
    QPoint ShownFramePos(const QWidget* w) const;

    // Snaps a window rectangle (frame, screen coordinates).
    void SnapRect(QRect& R, const QWidget* AForm, bool ExcludeAForm) const;
    // Sends the wheel to the first view that takes it, else to OtherWheel.
    bool Performs(QWheelEvent* e);
    std::function<bool(QWheelEvent*)> OtherWheel;
    // The owner's document area in screen coordinates (none: no step).
    std::function<std::optional<QRect>()> OwnerArea;
    // The main window takes the focus after Restore.
    std::function<void()> FocusOwner;

    // Ends a docking drag of a view released at the screen point: onto the
    // window there, or into a new window at the outline.
    void dropView(TCustomDockView* AView, QPoint globalPos, const QRect& outline);
    // The outline of a new floating window for the view, snapped, with its
    // top-left at topLeft.
    QRect floatOutline(const TCustomDockView* AView, QPoint topLeft) const;
    // The manager's window under a screen point, or null.
    TDockFloatForm* formAt(QPoint globalPos) const;
    // Where a view dragged by its tab would land, released at the screen
    // point: the outline of the place in the window there, else the outline
    // of a new window with its top-left at floatTopLeft.
    QRect dockOutline(const TCustomDockView* AView, QPoint globalPos, QPoint floatTopLeft) const;
    // The outline shown on the screen while a tab is dragged (a frame that
    // takes no input), and hidden when the drag ends.
    void ShowDockOutline(const QRect& r);
    void HideDockOutline();
    QWidget* DockOutlineWindow() const { return FOutline; }

    QWidget* Owner() const { return FOwner; }

private:
    friend class TDockFloatForm;
    // A window going away on its own leaves the list.
    void forget(TDockFloatForm* AForm);

    QWidget* FOwner;
    QPointer<QWidget> FOutline;
    std::vector<TDockFloatForm*> FForms;
    std::vector<QPointer<QWidget>> FWindows;
    // The other windows minimising hid, with their frames' places then.
    struct SHidden {
        QPointer<QWidget> window;
        QRect geometry;
        QPoint framePos;
    };
    std::vector<SHidden> FRestoreWindows;
    bool FMinimized = false;
};
