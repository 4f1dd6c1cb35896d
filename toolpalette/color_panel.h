// The palette's colour panel: the foreground and background colours in two
// twin cells (one under the tool buttons, one in the panel), a colour sampler
// of one of four kinds with its space menus, three edits for the active
// colour's components in the sampler's space, and the swatch panel. The cell
// under the tool buttons holds the colours; every change is written into
// the current stroke (its next stroke paints with it) and the profile.
#pragma once

#include <array>
#include <cstdint>

#include <QPointer>
#include <QWidget>

#include "controls/color_model.h"
#include "controls/num_mngr.h"

class IPaletteProfile;
class QLabel;
class QMenu;
class QPoint;
class QToolButton;
class TCustomColorCell;
class TCustomColorPicker;
class TNumEdit;
class TSwatchPanel;
class TToolForm;
class TTwinColorCell;

namespace colorPanel {
// The next space of a sampler kind's Alt+click cycle; a space outside the
// cycle is kept.
TColorPickerSpace nextSpace(int kind, TColorPickerSpace s);
// The space items of the sampler menus, in menu order (HSV, SHV, VHS, HSL,
// SHL, LHS, RGB, GRB, BRG), and an item's caption for a sampler kind
// (with its accelerator in the panel's own menu).
extern const std::array<TColorPickerSpace, 9> kMenuSpaces;
QString spaceCaption(int kind, TColorPickerSpace s, bool accelerator);
}  // namespace colorPanel

class TColorPanel : public QWidget {
    Q_OBJECT
public:
    TColorPanel(TToolForm& form, QWidget* parent = nullptr);
    ~TColorPanel() override;

    // Sender: one of the cells, the sampler, an edit's value model, or the
    // stroke (the colours come in from it).
    void ChangeColor(const void* Sender);
    void UpdateColorView();
    // The sampler of a kind (0..3); Sender the kind's button or nullptr.
    void SetColSampKind(int kind, QObject* Sender);
    void ColSpaceChange(TColorPickerSpace space);
    void ToggleColSampChgS();
    // The sampler menus are filled as they open.
    void PopColSampPopup();
    void PopColorPopup();
    // The colour of the cells' active part.
    TColorPickerValue GetActiveColor() const;
    void SetActiveColor(const TColorPickerValue& v);
    // One square of the cells (colour pick, the settings): the cells, the
    // sampler, the edits, the stroke and the profile follow, only when the
    // colour differs.
    void SetForegroundColor(const TColorPickerValue& v) { SetCellColor(false, v); }
    void SetBackgroundColor(const TColorPickerValue& v) { SetCellColor(true, v); }
    // The two squares change places, and everything that shows them follows.
    void ExChangeColors();
    // A colour (0x00RRGGBB) over or dropped on a colour cell at a screen
    // point: the square under it takes the colour on the drop. False when
    // the point is on no cell's colour square.
    bool DropColorOnCell(QWidget* target, const QPoint& global, TColor32 rgb, bool drop);
    // The sampler's kind, space and slider colours and the swatch list's
    // display from the profile and back; the default swatches when there are none.
    void LoadSettings(IPaletteProfile& p);
    void SaveSettings(IPaletteProfile& p);

    // The cell under the tool buttons: it holds the colours.
    TTwinColorCell* FToolCell = nullptr;
    TTwinColorCell* FColorCell = nullptr;
    TCustomColorPicker* FColSamp = nullptr;
    std::array<QToolButton*, 4> FBtnColSamp{};
    QMenu* PopColSamp = nullptr;
    QMenu* PopColor = nullptr;
    std::array<TNumMngr, 3> NumCol;
    std::array<TNumEdit*, 3> EdtCol{};
    std::array<QLabel*, 3> LblCol{};
    std::array<TColorPickerSpace, 4> FColSpaces{cpHSV, cpRGB, cpHSL, cpSHL};
    // Set by a test: clicking the background square makes it the drawing
    // colour whatever the profile says.
    bool FCellExchange = false;
    TSwatchPanel* FSwatch = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void placeSampler();
    void bindCell(TTwinColorCell* c);
    void fillSpaceItems(QMenu* menu, bool accelerators);
    void SetCellColor(bool background, const TColorPickerValue& v);

    TToolForm& FForm;
    QPointer<TTwinColorCell> FToolCellAlive;  // it lives on the palette, not in the panel
    bool FUpdating = false;
};
