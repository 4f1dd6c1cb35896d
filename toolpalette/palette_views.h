// The links between the palette's panels and the document window they show:
// the list views' window interface over a real document window, and the
// palette as the paper reaches it (the paper asks for the layer and mask
// panels to refresh after each of its layer and mask events).
#pragma once

#include <QPointer>

#include "controls/layer_list_view.h"
#include "document/paper_services.h"

class TDrawWindow;
class TToolForm;
class QWidget;

class TDrawWindowLink : public IListViewWindow {
public:
    void setWindow(TDrawWindow* w);
    TDrawWindow* window() const;

    TPaper* paper() const override;
    TFlowImage* flowImage() const override;
    bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause) override;
    bool isInKeyOnly() const override;
    void updateEventProcs(bool forceEnd) override;
    void refreshAfterEvent(bool formsize, bool prev, bool mk) override;
    bool doLayerVisAll(bool vis) override;
    void beginWait() override;
    void endWait() override;

private:
    QPointer<TDrawWindow> m_window;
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

private:
    TToolForm& m_form;
    IToolPalette* m_prev = nullptr;
};

namespace paletteViews {

// Keeps child filling view as the view is resized.
void fillView(QWidget* view, QWidget* child);

}  // namespace paletteViews
