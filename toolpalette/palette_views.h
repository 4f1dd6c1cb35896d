// The links between the palette's panels and the document window they show:
// the list views' window interface over a real document window, and the
// palette as the paper reaches it (the paper asks for the layer and mask
// panels to refresh after each of its layer and mask events).
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "controls/dock_view.h"
#include "controls/layer_list_view.h"
#include "raster/zb_type.h"
#include "docwindow/draw_window_host.h"
#include "document/paper_services.h"

class TDrawWindow;
class TToolForm;
class QWidget;

class TDrawWindowLink : public IListViewWindow {
public:
    // Watching the window's canvas: the pointer's moves reach the loupe and
    // the information panel of form.
    void setWindow(TDrawWindow* w, TToolForm* form = nullptr);
    TDrawWindow* window() const;

    TPaper* paper() const override;
    TFlowImage* flowImage() const override;
    bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause) override;
    bool isInKeyOnly() const override;
    void updateEventProcs(bool forceEnd) override;
    void refreshAfterEvent(bool formsize, bool prev, bool mk) override;
    bool doLayerVisAll(bool vis) override;
    // The main window's layer and mask property commands.
    bool doLayerInfoWin() override;
    bool doMaskInfoWin() override;
    void beginWait() override;
    void endWait() override;

private:
    QPointer<TDrawWindow> m_window;
    QPointer<QObject> m_watch;
    QPointer<QObject> m_form;  // the palette
};

// Installed while the palette lives; what the palette does not answer
// itself (the nib, the gradient) goes to the palette installed before it.
class TPaletteLink : public IToolPalette {
public:
    explicit TPaletteLink(TToolForm& form);
    ~TPaletteLink() override;
    void UpdateLayerView() override;
    void UpdateLayerView(int32_t AIndex) override;
    void UpdateMaskView() override;
    void UpdateMaskView(int32_t midx) override;
    IPenShapeObj* GetPenNibObj() override;
    CColorSlotGroup* GetGradientSlots() override;
    void getGradAttr(SGradAttr& attr) const override;
    void SetPlayPenMtd(const CGradeMapObj* AGradeMap, const IPenShapeObj* AShape, const SPenRenderAttr& AAttr,
                       const SStrokeParam& AParam, bool AUseGrad, bool AUseTone) override;
    void SetPlayStroke(const TStroke* AStroke) override;
    void SetPlayColor(uint32_t AForeground, uint32_t ABackground) override;

private:
    TToolForm& m_form;
    IToolPalette* m_prev = nullptr;
};

class QLabel;

// The information panel: the position and the colour under the pointer,
// the selection's start and size, an optional pair of offsets.
class TInfoPanel : public QWidget {
public:
    explicit TInfoPanel(QWidget* parent = nullptr);
    // X, Y: the position (canvas pixels) or the size, as the option says;
    // a window with no paper, or iuoNone, empties the panel.
    void UpdateInfomationView(TDrawWindow* AWindow, float X, float Y, TInfomationUpdateOption AOption);
    // The colour under the pointer; the same colour (alpha aside) twice does not repaint.
    void showInfoColor(uint32_t c);

    QLabel *LblInfX, *LblInfY, *LblInfCol1, *LblInfCol2, *LblInfCol3, *LblSelX, *LblSelY, *LblSelW, *LblSelH;
    QLabel *StaticOpt1, *StaticOpt2, *LblOpt1, *LblOpt2;
    bool FInfColValid = false;
    uint32_t FInfCol = 0;
    int FColourPaints = 0;  // repaints of the colour box asked for

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect colourBox() const { return QRect(5, 21, 14, 14); }
};

class TGrabberControl;

// The palette's grabber as the document windows see it: placed on the
// bound window's canvas when shown.
class TGrabberLink : public IGrabberControl {
public:
    explicit TGrabberLink(TToolForm& form);
    bool isVisible() const override;
    void setVisible(bool on) override;
    sRect bounds() const override;
    void moveTo(int32_t left, int32_t top) override;
    void setScale(float scale) override;
    bool isChildOf(const TDrawWindow* w) const override;
    void PaintTo(QPainter& dc, int32_t x, int32_t y) override;
    // The control; a new one when the window it stood on took it along.
    TGrabberControl* control();
    // Takes the window's zoom, angle and mirroring without sending them back.
    void follow(const TDrawWindow& dw);

private:
    TToolForm& m_form;
    QPointer<TGrabberControl> m_c;
};

// The palette's dock view: its place and size in and out of the stored
// layout, its smallest size, and the wheel that scrolls the list under the
// pointer without the list having the focus.
class TzBDockView : public TCustomDockView {
    Q_OBJECT
public:
    explicit TzBDockView(QWidget* parent = nullptr);
    // Takes the stored size (the place stays) and shows or hides itself.
    virtual void ApplyViewParam(const zBType::TDockFloatViewParam& p);
    // Its window (the first floating window is 0), pane, tab, shown state and size.
    virtual void StoreViewParam(zBType::TDockFloatViewParam& p) const;
    // Back to its smallest size.
    virtual void ResetSize();
    bool WheelTurned(QWheelEvent* e) override;
};

namespace paletteViews {

// Keeps child filling view as the view is resized.
void fillView(QWidget* view, QWidget* child);
// Runs fn after each resize of the watched widget.
class TResizeHook : public QObject {
public:
    TResizeHook(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override;

private:
    std::function<void()> m_fn;
};
// Keeps child centred in view, each side the view's held to limit.
void centreWithin(QWidget* view, QWidget* child, int limit);

}  // namespace paletteViews
