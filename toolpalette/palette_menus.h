// The menus that drop from the palette views' tabs. The brush, nib, swatch
// and option menus share one shape (item commands, display types, set
// commands), described per menu by a TSetMenu; the layer, mask, navigator,
// loupe and log menus are plain.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QWidget>

#include "controls/list_view.h"

class QAction;
class QLabel;
class QMenu;
class TNumLabelEditPopup;
class TToolForm;

// One set menu: its list, names and set operations are asked for at each
// pop-up, so that the option menu follows the current tool.
struct TSetMenu {
    QMenu* menu = nullptr;
    // The list the commands work on; nullptr: the menu changes nothing.
    std::function<TzBListView*()> list;
    // The item's and the set's names (string ids) for the captions.
    std::function<int()> itemName, setName;
    std::function<bool(const std::string& path, bool append)> load;
    std::function<bool(bool append)> loadAsked;
    std::function<bool()> save;
    std::function<std::string()> lastPath;
    std::function<bool()> modified;
    // Locked menus disable their item and set commands.
    std::function<bool()> locked;
    bool swatch = false;  // one "append colour" in place of the four item commands
    std::vector<TListViewType> types;

    QAction *New = nullptr, *Duplicate = nullptr, *Delete = nullptr, *Edit = nullptr;
    std::vector<QAction*> Disp;
    QAction *Revert = nullptr, *Append = nullptr, *Save = nullptr, *Open = nullptr;
};

// The level-5 engines' stroke options (smoothing and curve interpolation),
// shown in their own view over the option panel's value model and box.
class TStrokeOptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStrokeOptionPanel(TToolForm& form, QWidget* parent = nullptr);
    ~TStrokeOptionPanel() override;
    QLabel* StaticSmoothLevel;
    TNumLabelEditPopup* EdtSmoothLevel;
    QCheckBox* CheckBSplineEnable;

private:
    TToolForm& FForm;
};

class TPaletteMenus {
public:
    explicit TPaletteMenus(TToolForm& form);
    ~TPaletteMenus();

    // Enables, checks and captions a set menu for the pop-up.
    void popup(TSetMenu& m);
    // Runs the command of an action of the menu.
    void click(TSetMenu& m, QAction* a);

    TSetMenu Option, Brush, PenNib, Swatch;
    QAction* MenuOptDblClick = nullptr;
    // Layer: the three sub-menus of the main window's commands, the display types.
    QMenu *MenuLayerArrange = nullptr, *MenuLayerVisible = nullptr, *MenuLayerAlpha = nullptr;
    std::vector<QAction*> LayerDisp, MaskDisp;
    // The main window's commands the layer and mask menus show (attached at
    // each pop-up), and the separator above the mask menu's display types.
    std::vector<QAction*> FLayerArrangeItems, FLayerVisibleItems, FLayerAlphaItems, FMaskItems;
    QAction* FMaskDispSeparator = nullptr;
    QAction *MenuNavigatorConterRot = nullptr, *MenuNavigatorFree = nullptr, *MenuNavigatorCustom = nullptr;
    std::vector<QAction*> MenuNavigatorSizes;  // 32, 64, 96, 128
    std::vector<QAction*> MenuLoupeScales;     // 100 %, 200 %, 400 %, 800 %
    QAction *MenuLoupeC = nullptr, *MenuLoupeF = nullptr;
    QAction *MenuClearLog = nullptr, *MenuLogCapacity = nullptr;

    void PopLayerPopup();
    void PopMaskPopup();
    void PopNavigatorPopup();
    void MenuNavigatorClick(QAction* a);
    void PopLoupePopup();
    void MenuLoupeClick(QAction* a);
    void PopLogPopup();
    void MenuLogClick(QAction* a);

private:
    void build(TSetMenu& m);
    TToolForm& F;
};
