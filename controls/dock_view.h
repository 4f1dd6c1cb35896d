// Dock views and their panes. A dock view is a panel with a caption tab; a
// pane (TDockViewManager) is the strip of overlapping caption tabs of the
// views it holds, with a menu arrow at its right and, above every pane but the
// first, a 4-pixel splitter grip. The pane shows its active view right below
// its strip. Panes are stacked from top to bottom in a floating window
// (TDockFloatForm, controls/float_window.h); views and panes are both
// children of that window and the window places them.
//
// A press on a tab that moves past the drag threshold starts a docking drag
// of the active view; the drag is tracked by the pane that took the press and
// ends in TDockFloatManager::dropView.
#pragma once

#include <functional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QMenu;
class QWheelEvent;
class TDockViewManager;
class TDockFloatForm;
class TDockFloatManager;

enum TDockViewDisplayState { ddsDisplay, ddsNotActive, ddsCollapsed, ddsParentHide };
// What a press on a pane started.
enum TDockTabSplitterPart { dtspNone, dtspTab, dtspSplitter };

namespace dockView {
inline constexpr int kStripHeight = 19;  // a first pane's strip
inline constexpr int kGripHeight = 4;    // the splitter grip above the other panes' strips
inline constexpr int kViewMinWidth = 210, kViewMinHeight = 96;
inline constexpr int kPaneMinWidth = 200;
inline constexpr int kTabOverlap = 9;
inline constexpr int kArrowWidth = 17, kArrowHeight = 15, kArrowRight = 19;
// The pointer distance (either axis) past which a tab press starts a drag.
int dragThreshold();
}  // namespace dockView

class TCustomDockView : public QWidget {
    Q_OBJECT
public:
    explicit TCustomDockView(QWidget* parent = nullptr);
    ~TCustomDockView() override;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& AValue);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* AMenu);
    // The width of the caption tab in its current state.
    int GetTabWidth() const;
    int TabHeight() const { return FTabSize.height(); }

    TDockFloatForm* GetFloatForm() const;
    TDockFloatManager* GetFloatManager() const;
    TDockViewManager* Manager() const { return FManager; }
    // Attaches to a pane (and the pane's window); nullptr detaches.
    void SetManager(TDockViewManager* APane);

    bool IsActive() const { return FActive; }
    void SetActive(bool Value);
    bool Collapsed() const { return FCollapsed; }
    void SetCollapsed(bool Value);
    bool Display() const { return FDisplay; }
    void SetDisplay(bool Value);
    TDockViewDisplayState GetDisplayState() const;

    // The mouse wheel over a palette window: true when the view took it.
    virtual bool WheelTurned(QWheelEvent* e) { return OnWheel && OnWheel(e); }
    std::function<bool(QWheelEvent*)> OnWheel;

    // The left edge of the tab in the pane's strip.
    int FTabLeft = 0;
    std::function<void(TCustomDockView*)> OnPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
    virtual void DoPaint();

private:
    friend class TDockViewManager;
    // Shows or hides by the active, displayed and collapsed flags.
    void applyVisibility();

    QString FCaption;
    QSize FTabSize;
    TDockViewManager* FManager = nullptr;
    QMenu* FPopupMenu = nullptr;
    bool FActive = false;
    bool FDisplay = true;
    bool FCollapsed = false;
};

class TDockViewManager : public QWidget {
    Q_OBJECT
public:
    explicit TDockViewManager(QWidget* parent = nullptr);
    ~TDockViewManager() override;

    bool IsValidIndex(int Index) const;
    int IndexOf(const TCustomDockView* AView) const;
    int GetCount() const { return int(FTabs.size()); }
    TCustomDockView* View(int Index) const { return IsValidIndex(Index) ? FTabs[size_t(Index)] : nullptr; }
    TCustomDockView* ActiveView() const { return View(FActiveIndex); }

    int AddTab(TCustomDockView* AView) { return InsertTab(-1, AView); }
    int InsertTab(int Index, TCustomDockView* AView);
    int RemoveTab(TCustomDockView* AView);
    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int Index);

    bool IsCollapsed() const;
    void SetCollapsed(bool Value);
    bool IsActiveDisplayed() const;
    int DisplayedCount() const;

    bool First() const { return FFirst; }
    void SetFirst(bool Value);
    bool FLast = true;
    int StripHeight() const { return FFirst ? dockView::kStripHeight : dockView::kStripHeight + dockView::kGripHeight; }

    int GetPaneHeight() const;
    int GetMinPaneWidth() const;
    int GetMaxPaneWidth() const;
    int GetMinPaneHeight() const;
    int GetMaxPaneHeight() const;
    // The docking outline in the window's client coordinates: diff < 0 the
    // band on the pane's top edge, 0 the pane with its view, > 0 the band
    // at its bottom.
    QRect GetDockRect(int Diff) const;

    TDockFloatForm* FloatForm() const;
    // The tab under a point of the strip (the active tab first), -1 for none.
    int TabAt(QPoint p) const;
    // Where tab Index shows its caption, and the caption as shown: where the
    // tabs crowd, shortened to the part of the tab that no other tab covers.
    QRect CaptionRect(int Index, QString* text = nullptr) const;
    QRect ArrowRect() const;
    // Places the pane at (x, y) and its visible active view below it;
    // answers the y after them. The last pane's view reaches down to
    // clientBottom.
    int StackAt(int x, int y, int width, int clientBottom);
    // Shows the view as the pane's active tab: used by the view's SetDisplay.
    void ShowView(TCustomDockView* AView);
    // Hides the view: the next displayed one becomes active, else the pane
    // collapses (several panes) or the window hides.
    void HideView(TCustomDockView* AView);

    TDockTabSplitterPart FDragPart = dtspNone;
    // A tab press moved past the threshold: the active view is being docked.
    bool DockDragging() const { return FDocking; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    friend class TCustomDockView;
    void layoutTabs();
    bool arrowLit(QPoint p) const;

    std::vector<TCustomDockView*> FTabs;
    int FActiveIndex = -1;
    bool FFirst = true;
    QPoint FLButtonDownPos;
    QPoint FLButtonDownGlobal;
    bool FArrowActive = false;
    bool FDocking = false;  // the tab press became a docking drag
    int FSplitStartHeight = 0;
    TCustomDockView* FSplitView = nullptr;
};
