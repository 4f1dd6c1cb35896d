// The gradient headers name a member "slots": they come before Qt's.
#include "brush/grad_mngr.h"

#include "toolpalette/palette_views.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "docwindow/draw_canvas.h"

#include "brush/grad_attr.h"
#include "docwindow/doc_commands.h"
#include "docwindow/draw_window.h"
#include "toolpalette/tool_form.h"
#include "brush/pen_shape_obj.h"

namespace {

// Passes the pointer over a canvas on to the loupe and the information
// panel, once the window has taken the move; the pointer leaving the canvas,
// or moving over the window's frame, empties the panel. Queued, so that the
// panel sees them in their order.
class TCanvasWatch : public QObject {
public:
    // Parenting the watch to the window makes the window destroy it. The two QPointers become null
    // if the window or the palette goes first, and bound() checks for that.
    TCanvasWatch(TDrawWindow* w, TToolForm* form) : QObject(w), m_window(w), m_form(form) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The watch is installed on both the canvas and the window, so o tells them apart: true
        // means the event came from the window's own area around the canvas.
        const bool frame = o == m_window.data();
        const QEvent::Type t = e->type();
        // Mouse moves over the canvas, and tablet moves reported by either object, refresh the
        // loupe and panel. A mouse move on the frame, or leaving the canvas, empties the panel.
        if ((t == QEvent::MouseMove && !frame) || t == QEvent::TabletMove)
            QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
        else if ((t == QEvent::MouseMove && frame) || (t == QEvent::Leave && !frame))
            QMetaObject::invokeMethod(this, [this] { leave(); }, Qt::QueuedConnection);
        // Only observes: returning false lets the canvas and the window handle every event as
        // usual.
        return false;
    }

private:
    // A queued call can arrive after the window closed, lost its paper, or the palette was bound
    // to another window. In any of those cases the call is dropped.
    bool bound() const
    {
        TDrawWindow* w = m_window.data();
        return w && w->paper() && m_form && m_form->FWindow == w;
    }
    void follow()
    {
        if (!bound()) return;
        TDrawWindow* w = m_window.data();
        // The loupe is drawn around the window's loupe centre, with its fix flag. The information
        // panel gets the window's vramPos, not the raw pointer position.
        const TPoint c = w->loupeCenter();
        m_form->UpdateLoupeView(w->paper(), c.x, c.y, w->loupeFix());
        m_form->UpdateInfomationView(w, w->vramPos.x, w->vramPos.y, iuoStandard);
    }
    void leave()
    {
        // Checked again so that a late leave from a window the palette has already left cannot
        // blank the panel for the current one.
        if (bound()) m_form->UpdateInfomationView(nullptr, 0, 0, iuoNone);
    }
    QPointer<TDrawWindow> m_window;
    QPointer<TToolForm> m_form;
};

}  // namespace

// The form is recorded even when the window is unchanged. Rebinding the same window returns early,
// so it never gets a second watch.
void TDrawWindowLink::setWindow(TDrawWindow* w, TToolForm* form)
{
    m_form = form;
    if (m_window == w) return;
    // m_watch may already be null if the previous window was destroyed and took its child watch
    // with it; deleting null does nothing.
    delete m_watch.data();
    m_window = w;
    // A watch is made only when there is a window, a form and a canvas. Otherwise the link stays
    // bound to the window without feeding the loupe.
    if (w && form && w->canvas()) {
        auto* watch = new TCanvasWatch(w, form);
        w->canvas()->installEventFilter(watch);
        w->installEventFilter(watch);
        m_watch = watch;
    }
}
TDrawWindow* TDrawWindowLink::window() const { return m_window.data(); }

// Both accessors give null once the window is gone, because the QPointer has cleared.
TPaper* TDrawWindowLink::paper() const { return m_window ? m_window->paper() : nullptr; }
TFlowImage* TDrawWindowLink::flowImage() const { return m_window ? m_window->flowImage() : nullptr; }

// With no bound window, no edit command is accepted.
bool TDrawWindowLink::canAcceptEditCmd(bool netOK, bool playOK, bool needPause)
{
    return m_window && m_window->canAcceptEditCmd(netOK, playOK, needPause);
}

bool TDrawWindowLink::isInKeyOnly() const { return m_window && m_window->isInKeyOnly(); }

void TDrawWindowLink::updateEventProcs(bool forceEnd)
{
    if (m_window) m_window->updateEventProcs(forceEnd);
}

void TDrawWindowLink::refreshAfterEvent(bool formsize, bool prev, bool mk)
{
    if (m_window) drawCmds::refreshAfterEvent(*m_window, formsize, prev, mk);
}

bool TDrawWindowLink::doLayerVisAll(bool vis) { return m_window && drawCmds::doLayerVisAll(*m_window, vis); }

namespace {

// Gives false if form is not a TToolForm, if the host has no runAction callback, or if the named
// action reports false.
bool runPaletteAction(QObject* form, const char* name)
{
    auto* f = qobject_cast<TToolForm*>(form);
    return f && f->Host.runAction && f->Host.runAction(name);
}

}  // namespace

// Needs a bound window as well as the palette's action. Without one the command is refused without
// running anything.
bool TDrawWindowLink::doLayerInfoWin() { return m_window && runPaletteAction(m_form, "ActLyrOpt"); }

bool TDrawWindowLink::doMaskInfoWin() { return m_window && runPaletteAction(m_form, "ActMaskOption"); }

// Pushes onto Qt's override-cursor stack, so each beginWait needs a matching endWait to get the
// normal cursor back.
void TDrawWindowLink::beginWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void TDrawWindowLink::endWait() { QApplication::restoreOverrideCursor(); }

// ---------------------------------------------------------------- TPaletteLink

TPaletteLink::TPaletteLink(TToolForm& form) : m_form(form), m_prev(paperServices::paperEnv().tool)
{
    // The link puts itself in front as the paper's tool palette and keeps the one it replaced in
    // m_prev. Calls then reach this palette and, through the chain, every earlier one.
    paperServices::paperEnv().tool = this;
}

TPaletteLink::~TPaletteLink()
{
    // The previous palette is restored only while this link is still the one installed. A link
    // installed later stays in place.
    if (paperServices::paperEnv().tool == this) paperServices::paperEnv().tool = m_prev;
}

// Each view refresh goes to this palette first and then down the chain to the one installed
// before.
void TPaletteLink::UpdateLayerView()
{
    m_form.UpdateLayerView();
    if (m_prev) m_prev->UpdateLayerView();
}

void TPaletteLink::UpdateLayerView(int32_t AIndex)
{
    m_form.UpdateLayerView(AIndex);
    if (m_prev) m_prev->UpdateLayerView(AIndex);
}

void TPaletteLink::UpdateMaskView()
{
    m_form.UpdateMaskView();
    if (m_prev) m_prev->UpdateMaskView();
}

void TPaletteLink::UpdateMaskView(int32_t midx)
{
    m_form.UpdateMaskView(midx);
    if (m_prev) m_prev->UpdateMaskView(midx);
}

// The palette has no nib of its own, so the nib comes from the earlier link. It is null when there
// is none.
IPenShapeObj* TPaletteLink::GetPenNibObj() { return m_prev ? m_prev->GetPenNibObj() : nullptr; }
// The palette's own gradient set answers first: in the program there is no
// earlier link, and filters that map through a gradient ask here.
CColorSlotGroup* TPaletteLink::GetGradientSlots()
{
    // getCurSlotGroup hands out a const group while the interface returns a mutable one, hence the
    // cast. Without a manager or a current group, the earlier link is asked.
    if (m_form.FGradMngr)
        if (const CColorSlotGroup* s = m_form.FGradMngr->getCurSlotGroup()) return const_cast<CColorSlotGroup*>(s);
    return m_prev ? m_prev->GetGradientSlots() : nullptr;
}

void TPaletteLink::getGradAttr(SGradAttr& attr) const
{
    // With no earlier link, the attribute falls back to a fixed default using gtLinear, gmNormal
    // and grTimes.
    if (m_prev) return m_prev->getGradAttr(attr);
    attr = SGradAttr{0, gtLinear, gmNormal, grTimes, 1};
}

// The replay's brush and colours go to this palette and to the one before it.
void TPaletteLink::SetPlayPenMtd(const CGradeMapObj* AGradeMap, const IPenShapeObj* AShape,
                                 const SPenRenderAttr& AAttr, const SStrokeParam& AParam, bool AUseGrad,
                                 bool AUseTone)
{
    // The form takes only a CPenShapeObj and gets null for any other shape type. The earlier link
    // receives the shape as given.
    m_form.SetPlayPenMtd(AGradeMap, dynamic_cast<const CPenShapeObj*>(AShape), AAttr, AParam, AUseGrad, AUseTone);
    if (m_prev) m_prev->SetPlayPenMtd(AGradeMap, AShape, AAttr, AParam, AUseGrad, AUseTone);
}

void TPaletteLink::SetPlayStroke(const TStroke* AStroke)
{
    m_form.SetPlayStroke(AStroke);
    if (m_prev) m_prev->SetPlayStroke(AStroke);
}

void TPaletteLink::SetPlayColor(uint32_t AForeground, uint32_t ABackground)
{
    m_form.SetPlayColor(AForeground, ABackground);
    if (m_prev) m_prev->SetPlayColor(AForeground, ABackground);
}

// ---------------------------------------------------------------- helpers

namespace {

// Keeps child covering the whole view on every resize. The filter is a child of the view, and the
// QPointer stops the resizing once the child is deleted.
class TFillFilter : public QObject {
public:
    TFillFilter(QWidget* view, QWidget* child) : QObject(view), m_child(child) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The cast holds because the filter is only ever installed on the QWidget view it was
        // built for.
        if (e->type() == QEvent::Resize && m_child) m_child->setGeometry(static_cast<QWidget*>(o)->rect());
        return false;
    }

private:
    QPointer<QWidget> m_child;
};

// At most limit pixels either way, centred (halves rounded toward zero).
class TSquareFilter : public QObject {
public:
    TSquareFilter(QWidget* view, QWidget* child, int limit) : QObject(view), m_child(child), m_limit(limit) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && m_child) place(static_cast<QWidget*>(o));
        return false;
    }
    void place(QWidget* view)
    {
        // Example: a 400×250 view with limit 320 gives w=320 and h=250, so the child is placed at
        // (40, 0) with size 320×250.
        const int w = std::min(view->width(), m_limit), h = std::min(view->height(), m_limit);
        m_child->setGeometry((view->width() - w) / 2, (view->height() - h) / 2, w, h);
    }

private:
    QPointer<QWidget> m_child;
    int m_limit;
};

}  // namespace

namespace paletteViews {

// Reparents child into view, raises the view's minimum size to the child's, sizes the child once,
// then lets a TFillFilter track later resizes.
void fillView(QWidget* view, QWidget* child)
{
    child->setParent(view);
    // A view never shrinks below its panel's least size, or the panel's
    // lower rows are cut off (the default layout sets views to their minimum).
    view->setMinimumSize(view->minimumSize().expandedTo(child->minimumSize()));
    // Sized now because the filter only reacts to resizes that come later.
    child->setGeometry(view->rect());
    view->installEventFilter(new TFillFilter(view, child));
}

bool TResizeHook::eventFilter(QObject*, QEvent* e)
{
    // An empty fn is skipped. The event is never consumed, so the watched widget still resizes
    // normally.
    if (e->type() == QEvent::Resize && m_fn) m_fn();
    return false;
}

void centreWithin(QWidget* view, QWidget* child, int limit)
{
    child->setParent(view);
    auto* f = new TSquareFilter(view, child, limit);
    // Placed once at once: a view that is already sized sends no further Resize for the filter to
    // act on.
    f->place(view);
    view->installEventFilter(f);
}

}  // namespace paletteViews

// ---------------------------------------------------------------- TzBDockView

#include <QWheelEvent>

#include "controls/float_window.h"
#include "controls/list_view.h"

TzBDockView::TzBDockView(QWidget* parent) : TCustomDockView(parent) {}

void TzBDockView::ApplyViewParam(const zBType::TDockFloatViewParam& p)
{
    // Only the size is taken; x() and y() keep the current place. Stored sizes of zero or below
    // become 1 pixel.
    setGeometry(x(), y(), std::max(1, int(p.Width)), std::max(1, int(p.Height)));
    SetDisplay(p.Visible != 0);
}

void TzBDockView::StoreViewParam(zBType::TDockFloatViewParam& p) const
{
    const TDockFloatForm* f = GetFloatForm();
    const TDockFloatManager* m = GetFloatManager();
    const TDockViewManager* pane = Manager();
    // Each index is -1 when the view is not in a floating window, that window has no manager, or
    // the view has no pane.
    p.ParentForm = f && m ? m->IndexOf(f) : -1;
    p.ParentPane = f && pane ? f->IndexOf(pane) : -1;
    p.ViewIndex = pane ? pane->IndexOf(this) : -1;
    p.Visible = uint8_t(Display());
    p.Width = width();
    p.Height = height();
}

void TzBDockView::ResetSize() { setGeometry(x(), y(), minimumWidth(), minimumHeight()); }

bool TzBDockView::WheelTurned(QWheelEvent* e)
{
    // The base class handles the wheel first. The scroll fallback applies only to a displayed view
    // with the pointer inside it.
    if (TCustomDockView::WheelTurned(e)) return true;
    if (GetDisplayState() != ddsDisplay) return false;
    const QPoint g = e->globalPosition().toPoint();
    const QPoint at = mapFromGlobal(g);
    if (!rect().contains(at)) return false;
    // The list under the pointer, disabled ones too; a panel that wraps its
    // list passes the wheel on to it.
    QWidget* w = nullptr;
    // Among overlapping children the last one in children() order wins, since later siblings are
    // stacked above earlier ones. isEnabled is never checked, which is how disabled lists still
    // scroll.
    for (QObject* o : children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible() && c->geometry().contains(at)) w = c;
    }
    // Descends level by level to the deepest visible child under the pointer. The first
    // TzBListView on the way takes the wheel; reaching a leaf without one returns false.
    while (w) {
        // Only the vertical angle delta is used; horizontal wheel movement is ignored.
        if (auto* l = qobject_cast<TzBListView*>(w))
            return l->Scroll(e->modifiers(), e->angleDelta().y(), TPoint{g.x(), g.y()});
        QWidget* next = nullptr;
        const QPoint p = w->mapFromGlobal(g);
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (c && !c->isWindow() && c->isVisible() && c->geometry().contains(p)) next = c;
        }
        w = next;
    }
    return false;
}

// ---------------------------------------------------------------- the palette's panels

#include "controls/dock_view.h"
#include "controls/mask_list_view.h"
#include "controls/loupe.h"
#include "controls/view_grabber.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/transform_panel.h"

void TToolForm::createPanels()
{
    // The window link is created first so that attachPanels can bind it. The palette link is
    // installed last, after the layer and mask panels it forwards refreshes to exist.
    FWindowLink = std::make_unique<TDrawWindowLink>();
    FLayerPanel = new TLayerPanel(*this);
    paletteViews::fillView(FLayerView, FLayerPanel);
    FMaskPanel = new TMaskPanel(*this);
    paletteViews::fillView(FMaskView, FMaskPanel);
    FColorPanel = new TColorPanel(*this);
    paletteViews::fillView(FColorView, FColorPanel);
    FLoupe = new TLoupeControl;
    // The loupe stays at most 320 pixels on each side, centred in its view.
    paletteViews::centreWithin(FLoupeView, FLoupe, 320);
    FInfoPanel = new TInfoPanel;
    paletteViews::fillView(FInfomationView, FInfoPanel);
    FGrabberLink = std::make_unique<TGrabberLink>(*this);
    FPaletteLink = std::make_unique<TPaletteLink>(*this);
    FPlayback = playbackPanel::create(*this);
    FTransformPanel = transformPanel::create(*this);
}

void TToolForm::attachPanels()
{
    // A window that is not a TDrawWindow casts to null, which unbinds the link and detaches both
    // lists.
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    if (!FWindowLink) return;
    FWindowLink->setWindow(dw, this);
    TPaper* p = FWindowLink->paper();
    if (FLayerPanel) {
        // The layer list is reattached when its paper differs, or when it is on the right paper
        // but talks to another window interface. The mask list compares the paper only.
        if (FLayerPanel->FLstLyr->Paper() != p || (p && FLayerPanel->FLstLyr->Window() != FWindowLink.get())) {
            if (p) FLayerPanel->FLstLyr->Attach(FWindowLink.get());
            else FLayerPanel->FLstLyr->Detach();
        }
        // Each view is refreshed whether or not it was reattached.
        FLayerPanel->UpdateLayerView();
    }
    if (FMaskPanel) {
        if (FMaskPanel->FLstMask->Paper() != p) {
            if (p) FMaskPanel->FLstMask->Attach(FWindowLink.get());
            else FMaskPanel->FLstMask->Detach();
        }
        FMaskPanel->UpdateMaskView();
    }
}

void TToolForm::UpdateLayerView()
{
    if (!FLayerPanel) return;
    // A paper replaced behind the palette's back is taken up here.
    if (FWindowLink && FLayerPanel->FLstLyr->Paper() != FWindowLink->paper()) return attachPanels();
    FLayerPanel->UpdateLayerView();
}

void TToolForm::UpdateLayerView(int32_t AIndex)
{
    if (!FLayerPanel) return;
    // The index would name a layer of another paper: everything anew.
    if (FWindowLink && FLayerPanel->FLstLyr->Paper() != FWindowLink->paper()) return attachPanels();
    FLayerPanel->UpdateLayerView(AIndex);
}

void TToolForm::UpdateMaskView()
{
    if (!FMaskPanel) return;
    if (FWindowLink && FMaskPanel->FLstMask->Paper() != FWindowLink->paper()) return attachPanels();
    FMaskPanel->UpdateMaskView();
}

void TToolForm::UpdateMaskView(int32_t AIndex)
{
    // Unlike the others, the indexed mask refresh does not check whether the paper has changed.
    if (FMaskPanel) FMaskPanel->UpdateMaskView(AIndex);
}

// ---------------------------------------------------------------- loupe and information

#include <QLabel>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/loupe.h"
#include "document/paper.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

QString infoStr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Numbers are formatted with the string table's format for the panel.
QString num(float v) { return QString::asprintf(zbRes::loadStr(zbStr::S_TPP_INF_NUM), double(v)); }

}  // namespace

TInfoPanel::TInfoPanel(QWidget* parent) : QWidget(parent)
{
    // Left of the vertical divider the colour (above the horizontal one)
    // and the position; right of it the selection's start and size and the
    // pair of offsets, one row each: a caption, then the value right-aligned.
    const struct {
        int caption;  // string id; -1: an empty caption the panel fills (the offsets')
        int x, y;
        QLabel** value;
        int valueX, valueW;
        QLabel** captionOut;
    } rows[] = {
        {zbStr::S_TPP_COL_R, 25, 5, &LblInfCol1, 50, 25, nullptr},
        {zbStr::S_TPP_COL_G, 25, 21, &LblInfCol2, 50, 25, nullptr},
        {zbStr::S_TPP_COL_B, 25, 37, &LblInfCol3, 50, 25, nullptr},
        {zbStr::S_TPP_INF_X, 25, 61, &LblInfX, 38, 56, nullptr},
        {zbStr::S_TPP_INF_Y, 25, 77, &LblInfY, 38, 56, nullptr},
        {zbStr::S_TPP_INF_X, 130, 5, &LblSelX, 143, 56, nullptr},
        {zbStr::S_TPP_INF_Y, 130, 19, &LblSelY, 143, 56, nullptr},
        {zbStr::S_TPP_INF_W, 130, 34, &LblSelW, 143, 56, nullptr},
        {zbStr::S_TPP_INF_H, 130, 48, &LblSelH, 143, 56, nullptr},
        {-1, 130, 63, &LblOpt1, 143, 56, &StaticOpt1},
        {-1, 130, 77, &LblOpt2, 143, 56, &StaticOpt2},
    };
    // Each row gets a 13×14 caption at (x, y) and a right-aligned value label at valueX with width
    // valueW on the same line. The offsets' captions are kept so that UpdateInfomationView can
    // label them.
    for (const auto& r : rows) {
        auto* c = new QLabel(r.caption >= 0 ? infoStr(r.caption) : QString(), this);
        c->setGeometry(r.x, r.y, 13, 14);
        if (r.captionOut) *r.captionOut = c;
        auto* v = new QLabel(this);
        v->setGeometry(r.valueX, r.y, r.valueW, 14);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *r.value = v;
    }
}

void TInfoPanel::showInfoColor(uint32_t c)
{
    // Only the low 24 bits are compared. Example: 0xFF102030 after 0x00102030 returns without a
    // repaint.
    if (FInfColValid && (c & 0x00FFFFFFu) == (FInfCol & 0x00FFFFFFu)) return;
    // Bits 16–23 are shown as R, 8–15 as G and 0–7 as B. Example: 0x00102030 shows 16, 32 and 48.
    LblInfCol1->setText(QString::number((c >> 16) & 0xFF));
    LblInfCol2->setText(QString::number((c >> 8) & 0xFF));
    LblInfCol3->setText(QString::number(c & 0xFF));
    FInfColValid = true;
    FInfCol = c;
    ++FColourPaints;
    update(colourBox());
}

void TInfoPanel::UpdateInfomationView(TDrawWindow* AWindow, float X, float Y, TInfomationUpdateOption AOption)
{
    TPaper* p = AWindow ? AWindow->paper() : nullptr;
    // Emptying also marks the colour invalid, so the box is repainted as empty.
    if (!p || AOption == iuoNone) {
        for (QLabel* l : {LblInfX, LblInfY, LblInfCol1, LblInfCol2, LblInfCol3, LblSelX, LblSelY, LblSelW, LblSelH,
                          LblOpt1, LblOpt2})
            l->clear();
        FInfColValid = false;
        ++FColourPaints;
        update(colourBox());
        return;
    }
    // By default X and Y are shown as the position, which is what iuoSelectStart and iuoOffsetAD
    // leave in place.
    float px = X, py = Y;
    const float vx = AWindow->vramPos.x, vy = AWindow->vramPos.y;
    switch (AOption) {
    case iuoStandard:
        // The pixel is read at X and Y rounded half up, only when that lands inside the vram.
        // Example: X=3.6 reads column 4. The position shown is the window's vramPos.
        if (p->m_vram) {
            const int32_t cx = int32_t(std::trunc(X + 0.5f)), cy = int32_t(std::trunc(Y + 0.5f));
            if (cx >= 0 && cy >= 0 && cx < p->m_vram->m_dwWidth && cy < p->m_vram->m_dwHeight)
                showInfoColor(p->m_vram->PixelGet(cx, cy));
        }
        px = vx;
        py = vy;
        break;
    case iuoSelectStart:
        LblSelX->setText(num(X));
        LblSelY->setText(num(Y));
        break;
    case iuoSelectEnd:
        LblSelW->setText(num(X));
        LblSelH->setText(num(Y));
        // For a selection end, X and Y are a size. The position shown is vramPos plus that size,
        // e.g. vramPos (10, 5) and size (20, 8) show (30, 13).
        px = vx + X;
        py = vy + Y;
        break;
    case iuoOffsetUV:
        StaticOpt1->setText(infoStr(zbStr::S_TPP_INF_U));
        StaticOpt2->setText(infoStr(zbStr::S_TPP_INF_V));
        LblOpt1->setText(num(X));
        LblOpt2->setText(num(Y));
        px = vx + X;
        py = vy + Y;
        break;
    case iuoOffsetAD:
        for (QLabel* l : {StaticOpt1, StaticOpt2, LblOpt1, LblOpt2}) l->clear();
        break;
    // Unreachable, since iuoNone returned above; it is listed so the switch names every option.
    case iuoNone:
        break;
    }
    LblInfX->setText(num(px));
    LblInfY->setText(num(py));
}

void TInfoPanel::paintEvent(QPaintEvent*)
{
    using namespace Appearance;
    QPainter g(this);
    // QColor::fromRgb reads the same 0xRRGGBB layout that showInfoColor splits. Alpha is dropped,
    // so the swatch is always opaque.
    auto qc = [](TColor32 c) { return QColor::fromRgb(c & 0x00FFFFFFu); };
    // The etched dividers.
    g.setPen(qc(clBtnShadow32));
    // Each divider is a shadow line with a highlight line one pixel right of or below it, which
    // gives the etched look.
    g.drawLine(104, 4, 104, 92);
    g.drawLine(4, 55, 100, 55);
    g.setPen(qc(clBtnHighlight32));
    g.drawLine(105, 4, 105, 92);
    g.drawLine(4, 56, 100, 56);
    const QRect r = colourBox();
    g.setPen(qc(FInfColValid ? clWindowFrame32 : clGrayText32));
    g.setBrush(FInfColValid ? qc(FInfCol) : qc(clBtnFace32));
    // Shrunk by one pixel so the one-pixel outline stays inside the 14×14 box.
    g.drawRect(r.adjusted(0, 0, -1, -1));
}

void TToolForm::UpdateLoupeView(TPaper* APaper, int32_t X, int32_t Y, bool AFix)
{
    if (!FLoupe || !APaper || !APaper->m_vram) return;
    // When the loupe is fixed and the loupeStroking setting is on, the old centre is kept. The
    // loupe is still redrawn there with the paper's current image.
    if (!(AFix && paletteProfile::get().loupeStroking() != 0)) FLoupeCenter = QPoint(X, Y);
    FLoupe->SetBGStatus(APaper->bVisCanvasCol, APaper->bVisBGPat);
    FLoupe->DrawImages(*APaper->m_vram, FLoupeCenter.x(), FLoupeCenter.y(), APaper->m_vr);
}

void TToolForm::UpdateInfomationView(QObject* AWindow, float X, float Y, int AOption)
{
    // Anything that is not a TDrawWindow casts to null, which empties the panel.
    if (FInfoPanel)
        FInfoPanel->UpdateInfomationView(qobject_cast<TDrawWindow*>(AWindow), X, Y, TInfomationUpdateOption(AOption));
}

// ---------------------------------------------------------------- the hand control

TGrabberLink::TGrabberLink(TToolForm& form) : m_form(form) { control(); }

TGrabberControl* TGrabberLink::control()
{
    // The QPointer clears when the canvas the control was moved onto is destroyed along with it,
    // so a fresh, hidden control parented to the palette is made.
    if (!m_c) {
        auto* c = new TGrabberControl(&m_form);
        c->hide();
        // FGrbCtrlChange ignores this while psGrabberControlUpdate is set, so values pushed in by
        // follow or setScale are not sent back.
        c->OnChange = [this](TGrabberControl*) { m_form.FGrbCtrlChange(); };
        // A ring or slider drag runs on the plain display and reads the
        // snapping preference as it starts.
        c->OnGrabberEnter = [this](TGrabberControl* g) {
            g->FForceDispParam = paletteProfile::get().forceDispParam();
            if (m_form.FNavBar) m_form.FNavBar->DisplayAntiOff();
        };
        c->OnGrabberExit = [this](TGrabberControl*) {
            if (m_form.FNavBar) m_form.FNavBar->DisplayAntiRestore();
        };
        m_c = c;
    }
    // FGrbCtrl is rewritten on every call so that it never points at a destroyed control.
    m_form.FGrbCtrl = m_c.data();
    return m_c.data();
}

void TGrabberLink::follow(const TDrawWindow& dw)
{
    // The flag brackets every update so the control's change callbacks do not send them back to
    // the window. The callers guarantee the control exists and the paper is non-null.
    m_form.FPalStat.set(psGrabberControlUpdate);
    m_c->FIsReverse = dw.paper()->bVisReverse;
    m_c->SetScale(dw.zoom());
    // The control shows the paper's angle negated; FGrbCtrlChange negates it again on the way
    // back.
    m_c->SetRotation(-dw.paper()->m_degree);
    m_form.FPalStat.reset(psGrabberControlUpdate);
}

bool TGrabberLink::isVisible() const { return m_c && m_c->isVisible(); }

void TGrabberLink::setVisible(bool on)
{
    control();
    auto* dw = qobject_cast<TDrawWindow*>(m_form.FWindow);
    // The control moves onto the bound window's canvas at the same local offset. setParent hides a
    // widget, so setVisible below is what shows it again.
    if (on && dw && dw->canvas() && m_c->parentWidget() != dw->canvas()) {
        const QPoint at = m_c->pos();
        m_c->setParent(dw->canvas());
        m_c->move(at);
    }
    if (on && dw && dw->paper()) {
        m_c->blockSignals(true);
        follow(*dw);
    }
    m_c->setVisible(on);
    // The parent repaints the area the control now covers or has left.
    if (QWidget* p = m_c->parentWidget()) p->update();
}

sRect TGrabberLink::bounds() const
{
    if (!m_c) return sRect{};
    const QRect g = m_c->geometry();
    // x1 and y1 lie one past the last pixel. Example: geometry (10, 20, 30×40) gives x1=40 and
    // y1=60.
    return sRect{.x0 = g.left(), .y0 = g.top(), .x1 = g.left() + g.width(), .y1 = g.top() + g.height()};
}

// Creates the control first if it does not exist yet.
void TGrabberLink::moveTo(int32_t left, int32_t top) { control()->move(left, top); }

void TGrabberLink::setScale(float scale)
{
    control();
    m_form.FPalStat.set(psGrabberControlUpdate);
    m_c->SetScale(scale);
    m_form.FPalStat.reset(psGrabberControlUpdate);
}

bool TGrabberLink::isChildOf(const TDrawWindow* w) const
{
    return m_c && w && w->canvas() && m_c->parentWidget() == w->canvas();
}

void TGrabberLink::PaintTo(QPainter& dc, int32_t x, int32_t y)
{
    if (m_c) m_c->PaintTo(dc, x, y);
}

IGrabberControl* TToolForm::grabberControl() const { return FGrabberLink.get(); }

void TToolForm::FGrbCtrlChange()
{
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    // Refreshes FGrbCtrl in case the control was recreated, before the guard checks it.
    if (FGrabberLink) FGrabberLink->control();
    if (!dw || !dw->paper() || !FGrbCtrl || FPalStat.test(psGrabberControlUpdate)) return;
    FPalStat.set(psGrabberControlUpdate);
    int32_t num = 1000, den = 1000;
    // The control's scale becomes a num/den zoom, starting from 1000/1000. The zoom changes only
    // when it differs by more than 1e-4, and the angle only by more than 1e-3, so rounding does
    // not cause redundant changes.
    navigatorPanel::zoomFraction(FGrbCtrl->Scale(), num, den);
    if (std::fabs(dw->zoom() - FGrbCtrl->Scale()) > 1e-4f) dw->changeZoom(num, den, false);
    const float deg = FGrbCtrl->Rotation();
    if (std::fabs(-dw->paper()->m_degree - deg) > 1e-3f) dw->dispatchRotate(-deg, !dw->hasState(stDirty));
    FPalStat.reset(psGrabberControlUpdate);
}

void TToolForm::followGrabber()
{
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    // Skipped while a change is being applied, or when there is no window with a paper to follow.
    if (!FGrabberLink || !dw || !dw->paper() || FPalStat.test(psGrabberControlUpdate)) return;
    FGrabberLink->control();
    FGrabberLink->follow(*dw);
}
