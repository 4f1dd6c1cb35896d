#include "toolpalette/palette_views.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>

#include "brush/grad_attr.h"
#include "docwindow/doc_commands.h"
#include "docwindow/draw_window.h"
#include "toolpalette/tool_form.h"

void TDrawWindowLink::setWindow(TDrawWindow* w) { m_window = w; }
TDrawWindow* TDrawWindowLink::window() const { return m_window.data(); }

TPaper* TDrawWindowLink::paper() const { return m_window ? m_window->paper() : nullptr; }
TFlowImage* TDrawWindowLink::flowImage() const { return m_window ? m_window->flowImage() : nullptr; }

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

void TDrawWindowLink::beginWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void TDrawWindowLink::endWait() { QApplication::restoreOverrideCursor(); }

// ---------------------------------------------------------------- TPaletteLink

TPaletteLink::TPaletteLink(TToolForm& form) : m_form(form), m_prev(paperServices::paperEnv().tool)
{
    paperServices::paperEnv().tool = this;
}

TPaletteLink::~TPaletteLink()
{
    if (paperServices::paperEnv().tool == this) paperServices::paperEnv().tool = m_prev;
}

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

IPenShapeObj* TPaletteLink::GetPenNibObj() { return m_prev ? m_prev->GetPenNibObj() : nullptr; }
CColorSlotGroup* TPaletteLink::GetGradientSlots() { return m_prev ? m_prev->GetGradientSlots() : nullptr; }

void TPaletteLink::getGradAttr(SGradAttr& attr) const
{
    if (m_prev) return m_prev->getGradAttr(attr);
    attr = SGradAttr{0, gtLinear, gmNormal, grTimes, 1};
}

// ---------------------------------------------------------------- helpers

namespace {

class TFillFilter : public QObject {
public:
    TFillFilter(QWidget* view, QWidget* child) : QObject(view), m_child(child) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && m_child) m_child->setGeometry(static_cast<QWidget*>(o)->rect());
        return false;
    }

private:
    QPointer<QWidget> m_child;
};

}  // namespace

namespace paletteViews {

void fillView(QWidget* view, QWidget* child)
{
    child->setParent(view);
    child->setGeometry(view->rect());
    view->installEventFilter(new TFillFilter(view, child));
}

}  // namespace paletteViews

// ---------------------------------------------------------------- the palette's panels

#include "controls/dock_view.h"
#include "controls/mask_list_view.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/mask_panel.h"

void TToolForm::createPanels()
{
    FWindowLink = std::make_unique<TDrawWindowLink>();
    FLayerPanel = new TLayerPanel(*this);
    paletteViews::fillView(FLayerView, FLayerPanel);
    FMaskPanel = new TMaskPanel(*this);
    paletteViews::fillView(FMaskView, FMaskPanel);
    FColorPanel = new TColorPanel(*this);
    paletteViews::fillView(FColorView, FColorPanel);
    FPaletteLink = std::make_unique<TPaletteLink>(*this);
}

void TToolForm::attachPanels()
{
    auto* dw = qobject_cast<TDrawWindow*>(FWindow);
    if (!FWindowLink) return;
    FWindowLink->setWindow(dw);
    TPaper* p = FWindowLink->paper();
    if (FLayerPanel) {
        if (FLayerPanel->FLstLyr->Paper() != p || (p && FLayerPanel->FLstLyr->Window() != FWindowLink.get())) {
            if (p) FLayerPanel->FLstLyr->Attach(FWindowLink.get());
            else FLayerPanel->FLstLyr->Detach();
        }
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
    if (FLayerPanel) FLayerPanel->UpdateLayerView(AIndex);
}

void TToolForm::UpdateMaskView()
{
    if (!FMaskPanel) return;
    if (FWindowLink && FMaskPanel->FLstMask->Paper() != FWindowLink->paper()) return attachPanels();
    FMaskPanel->UpdateMaskView();
}

void TToolForm::UpdateMaskView(int32_t AIndex)
{
    if (FMaskPanel) FMaskPanel->UpdateMaskView(AIndex);
}
