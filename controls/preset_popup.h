// TPresetPopupForm: the resizable pop-up a preset drop-down opens. It holds a
// second, full list view over the same preset set, a close glyph at its top
// right and a menu glyph below it (item commands, show all brushes, display
// type, preview height, and the set commands revert, append, save and
// replace). It closes with OK on Enter, Tab, Space, a click outside, or a
// press and release on the close glyph; Esc closes it with Cancel; a press on
// the close glyph released elsewhere leaves it open. The gradient and tone
// pop-ups add a strip of attribute controls over a preview under the list.
// The list is the form's; the sets are the caller's and outlive the form.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QRect>

#include "brush/grad_attr.h"
#include "controls/base_forms.h"
#include "controls/list_view.h"
#include "controls/num_mngr.h"
#include "controls/preset_popup_settings.h"

class QAction;
class QMenu;
class QSizeGrip;
class CGradMngr;
class CPenMethodMngr;
class CPenShapeMngr;
class CPenShapeObj;
class CToneMngr;
class TSwatchMngr;
class TGradientListView;
class TGradientPreview;
class TItemButton;
class TNumLabelEditPopup;
class TTonePreview;
class TzBGlyphLabel;

enum TPopupPreviewHeight : uint8_t { pphNone, pphSmall, pphDefault, pphLarge };

namespace presetPopup {
// Preview height in pixels by TPopupPreviewHeight.
constexpr int kPreviewHeights[4] = {-4, 48, 96, 192};
// The attributes of the set's working copy of its current gradient
// (initialised ones when there is none).
SGradAttr modGradAttr(const CGradMngr* set);
// New attributes for the current gradient: a gradient that keeps attributes
// of its own takes them, any other makes them the set's common ones (through
// list, which then draws with them, when given). False without a current
// gradient.
bool applyGradAttr(CGradMngr& set, const SGradAttr& attr, TGradientListView* list = nullptr);
// The six attribute buttons and the repeat count of a gradient row: the
// record they show (Get) and the record shown on them (Show; the own-
// attributes button enabled only when own is).
struct TGradAttrControls {
    TItemButton *line = nullptr, *rad = nullptr, *cir = nullptr, *ret = nullptr, *inf = nullptr, *remind = nullptr;
    TNumMngr* rep = nullptr;
    SGradAttr Get() const;
    void Show(const SGradAttr& a, bool own) const;
};
// The tone scale edit's limits for a pattern's zoom range: the minimum at
// most 100, the maximum raised to 100 and held to 200.
void toneScaleLimits(int32_t rangeMin, int32_t rangeMax, float& lo, float& hi);
}  // namespace presetPopup

class TPresetPopupForm : public TPopupBaseForm {
    Q_OBJECT
public:
    // A set's file commands: its current file, loading it (append), loading
    // one the user chooses (append or replace) and saving where the user says.
    struct TSetCommands {
        std::function<std::string()> path;
        std::function<bool(bool append, bool choose)> load;
        std::function<bool()> save;
        // The load selects the first item itself after a replace.
        bool firstAfterReplace = false;
    };

    explicit TPresetPopupForm(QWidget* parent = nullptr);
    ~TPresetPopupForm() override;

    // The brush pop-up: every brush of the set, the current one selected.
    // nullptr for a missing or empty set.
    static TPresetPopupForm* createPenMethodPopup(QWidget* owner, CPenMethodMngr* manager);
    // The nib pop-up: the set's nibs after the alias (a copy of alias, the
    // current brush's own nib; not selected unless selectIndex is 0).
    static TPresetPopupForm* createPenNibPopup(QWidget* owner, CPenShapeMngr* manager, const CPenShapeObj* alias,
                                               int32_t selectIndex);
    // The swatch pop-up: its list borrows the set of the swatch list that
    // owns it (and gives it back before it goes).
    static TPresetPopupForm* createSwatchPopup(QWidget* owner, TSwatchMngr* manager, int32_t selectIndex);
    // The gradient and tone pop-ups, with their attribute strips.
    static TPresetPopupForm* createGradientPopup(QWidget* owner, CGradMngr* manager);
    static TPresetPopupForm* createTonePopup(QWidget* owner, CToneMngr* manager);

    TzBListView* ListView() const { return FListView; }
    QMenu* PresetPopupMenu() const { return FMenu; }
    QRect CloseRect() const;
    QRect MenuRect() const;
    int32_t OldIndex() const { return FOldIndex; }
    TPopupPreviewHeight PreviewHeight() const { return FPreviewHeight; }
    void SetPreviewHeight(TPopupPreviewHeight h);
    // The kind's remembered display type, preview height and client size
    // (when shown) and back (when hidden).
    void LoadSettings() override;
    void SaveSettings() override;
    TPresetPopupKind Kind() const { return FKind; }
    void SetKind(TPresetPopupKind k) { FKind = k; }
    // The corner that resizes the pop-up (down to its minimum size).
    QSizeGrip* SizeGrip() const { return FSizeGrip; }
    // The strips refilled from the list (FReading holds off their handlers).
    void ReadGradAttr();
    void ReadToneAttr();
    // The strips of the gradient and tone kinds, and the list they follow.
    void createGradientStrip();
    void createToneStrip();
    void setStripList(TzBListView* list);

    TSetCommands SetCommands;
    // The two words of the list's kind: an item and the set ("ブラシ",
    // "ブラシ集"...).
    QString FItemWord, FSetWord;

    // The strips (nullptr in pop-ups without one).
    TGradientPreview* FGradPreview = nullptr;
    TNumMngr FNumGradRep;
    TItemButton* FBtnGradLine = nullptr;
    TItemButton* FBtnGradRad = nullptr;
    TItemButton* FBtnGradCir = nullptr;
    TItemButton* FBtnGradRet = nullptr;
    TItemButton* FBtnGradInf = nullptr;
    TItemButton* FBtnGradRemind = nullptr;
    TNumLabelEditPopup* FEdtGradRep = nullptr;
    TTonePreview* FTonePreview = nullptr;
    TNumMngr FNumToneX, FNumToneY, FNumToneScl;
    TNumLabelEditPopup* FEdtToneScl = nullptr;
    TNumLabelEditPopup* FEdtToneX = nullptr;
    TNumLabelEditPopup* FEdtToneY = nullptr;
    TItemButton* FBtnToneInvert = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setList(TzBListView* list);
    void buildMenu();
    void menuPopup();
    void layoutStrip();
    void GradAttrChange();
    void ToneAttrChange();
    presetPopup::TGradAttrControls gradControls();
    TItemButton* stripButton(int glyph, int group, bool allUp);
    TNumLabelEditPopup* stripEdit(TNumMngr* m, const QString& format);
    TzBGlyphLabel* stripLabel(int glyph);

    TzBListView* FListView = nullptr;
    TPresetPopupKind FKind = ppkSwatch;
    QSizeGrip* FSizeGrip = nullptr;
    // A swatch list's set is borrowed (such a list owns its set).
    bool FBorrowedSwatches = false;
    QMenu* FMenu = nullptr;
    bool FCloseDown = false;
    bool FCloseHot = false;
    // The menu glyph lights while the pointer is over it.
    bool FMenuHot = false;
    int32_t FOldIndex = -1;
    bool FUseDispAll = false;
    bool FSupportPreview = false;
    TPopupPreviewHeight FPreviewHeight = pphDefault;
    bool FReading = false;
    CGradMngr* FGradSet = nullptr;
    CToneMngr* FToneSet = nullptr;
    // The strip's controls, left to right, with their offsets and widths.
    struct StripItem {
        QWidget* w;
        int left, width;
    };
    std::vector<StripItem> FStrip;
    // Menu items by role (see buildMenu).
    QAction *FAppend = nullptr, *FDuplicate = nullptr, *FDelete = nullptr, *FEdit = nullptr, *FDispAll = nullptr;
    std::array<QAction*, 7> FDisp{};
    std::array<QAction*, 4> FPreview{};
    std::array<QAction*, 4> FSet{};
};
