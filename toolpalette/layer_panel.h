// The palette's layer panel: the layer list of the bound document, the
// active layer's blend mode, opacity and transparency protection, and the
// buttons that make and delete layers. Every change goes through the paper's
// recorded events or the main window's layer commands. The opacity edit
// previews while the user drags and records one event when the drag ends.
#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

#include "controls/num_mngr.h"

class QLabel;
class TBlendModeDropDwon;
class QTimer;
class TLayerListView;
class TNumLabelEditPopup;
class TToolForm;
class TzBGlyphButton;
class TzBGlyphLabel;
class TzBListView;

namespace layerPanel {
// Per cent to the layer's 0..255 and back, rounded half up.
uint8_t percentToLayerAlpha(float p);
int32_t layerAlphaToPercent(int32_t a);
}  // namespace layerPanel

class TLayerPanel : public QWidget {
    Q_OBJECT
public:
    TLayerPanel(TToolForm& form, QWidget* parent = nullptr);
    ~TLayerPanel() override;

    void UpdateLayerView();
    // Only layer AIndex's row of the list is drawn again.
    void UpdateLayerView(int32_t AIndex);

    void LayerBlendChange(QObject* Sender);
    void LayerDensityStart(QObject* Sender);
    void LayerDensityChange(QObject* Sender);
    void LayerDensityEnd(QObject* Sender);
    void ProtectLayerAlphaChange(QObject* Sender);
    void BtnLyrNewClick(QObject* Sender);
    void BtnLyrDelClick(QObject* Sender);
    void TimerLyrDensTimer(QObject* Sender);
    // A list item dragged over or dropped on the new and delete buttons.
    bool FBtnLyrNewDragOver(TzBListView* Source);
    void FBtnLyrNewDragDrop(TzBListView* Source);
    bool FBtnLyrDelDragOver(TzBListView* Source);
    void FBtnLyrDelDragDrop(TzBListView* Source);

    TLayerListView* FLstLyr = nullptr;
    TBlendModeDropDwon* FDrpLyrMode = nullptr;
    TNumMngr NumLyrDens;
    TNumLabelEditPopup* EdtLyrDens = nullptr;
    // Dragging the label sideways edits the opacity as the pop-up does.
    TzBGlyphLabel* FLblLyrDens = nullptr;
    QLabel* StaticLyrDens = nullptr;
    TzBGlyphButton* FBtnPrtLyrA = nullptr;
    TzBGlyphButton* FBtnLyrNew = nullptr;
    TzBGlyphButton* FBtnLyrDel = nullptr;
    QTimer* TimerLyrDens = nullptr;
    uint8_t FOldLyrDens = 255;
    uint32_t FLyrDensLast = 0;
    // timeGetTime: milliseconds of a steady clock (tests hold it still).
    std::function<uint32_t()> Clock;

private:
    // A window is bound and accepts an edit command as the palette asks it.
    bool Accepting() const;
    bool Usable() const;

    TToolForm& FForm;
    bool FUpdating = false;  // the panel shows the layer: no changes back
};
