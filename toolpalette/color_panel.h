// The palette's colour panel: the foreground and background colours in a
// twin cell, a colour sampler of one of four kinds, three edits for the
// active colour's components in the sampler's space. Every change is written
// into the current stroke (its next stroke paints with it) and the profile.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "controls/color_model.h"
#include "controls/num_mngr.h"

class QLabel;
class QToolButton;
class TCustomColorPicker;
class TNumEdit;
class TToolForm;
class TTwinColorCell;

namespace colorPanel {
// The next space of a sampler kind's Alt+click cycle; a space outside the
// cycle is kept.
TColorPickerSpace nextSpace(int kind, TColorPickerSpace s);
}  // namespace colorPanel

class TColorPanel : public QWidget {
    Q_OBJECT
public:
    TColorPanel(TToolForm& form, QWidget* parent = nullptr);
    ~TColorPanel() override;

    // Sender: the cell, the sampler, an edit's value model, or the stroke
    // (the colours come in from it).
    void ChangeColor(const void* Sender);
    void UpdateColorView();
    // The sampler of a kind (0..3); Sender the kind's button or nullptr.
    void SetColSampKind(int kind, QObject* Sender);
    void ColSpaceChange(TColorPickerSpace space);
    void ToggleColSampChgS();

    TTwinColorCell* FColorCell = nullptr;
    TCustomColorPicker* FColSamp = nullptr;
    std::array<QToolButton*, 4> FBtnColSamp{};
    std::array<TNumMngr, 3> NumCol;
    std::array<TNumEdit*, 3> EdtCol{};
    std::array<QLabel*, 3> LblCol{};
    std::array<TColorPickerSpace, 4> FColSpaces{cpHSV, cpRGB, cpHSL, cpSHL};
    // Clicking the background square makes it the drawing colour.
    bool FCellExchange = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSampler();

    TToolForm& FForm;
    bool FUpdating = false;
};
