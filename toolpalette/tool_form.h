// TToolForm: the tool palette, the program's one owner of the painting state
// every document window shares (the current tool, its input kind, the pen end
// in use and the current stroke). The main window creates it once and frees
// it at shut-down. The palette is a narrow tool strip of sixteen group
// buttons; the option, navigator, layer and other panels attach to it later
// through their own views (FOptionView ... stay null until then).
//
// Re-entry is kept out by the FPalStat flags: a handler whose flag is already
// set returns at once, and clears its flag on every way out.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "brush/engine_interfaces.h"
#include "brush/grade_map.h"
#include "brush/mode_tables.h"
#include "brush/pen_param.h"
#include "brush/pen_render_types.h"
#include "brush/stroke_param.h"
#include "brush/tool_vocab.h"
#include "controls/num_mngr.h"
#include "recording/file_types.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_groups.h"

class QMenu;
class QAction;
class QButtonGroup;
class IReplayWatch;
class TStroke;
class TNumLabelEditPopup;
class TzBGlyphButton;
class TzBGlyphLabel;
class QWidget;
class TCustomDockView;
struct TSetRoutines;
class TDockFloatManager;
class TDockFloatForm;
class QRect;
class TPreviewControl;
class CPenMethodMngr;
class CPenShapeObj;
class TPaintParam;
class TPenMethodListView;
class TToolOptionPanel;
class CPenShapeMngr;
class TSwatchMngr;
class CGradMngr;
class CToneMngr;
class TSwatchListView;
class TPenNibListView;
class TGradientListView;
class TToneListView;
class TzBListView;
class TStrokeOptionPanel;
class TPaletteMenus;

// One push of the current brush: the records the stroke managers and the pen
// renderers take, filled from the brush's parameters. level is the brush's
// engine generation (TPaintLevel); nib lives as long as the palette.
struct TPaintPush {
    std::uint8_t level = 0;
    SStrokeParam stroke{};
    SPenParam pen{};
    SPenAttr attr{};
    SGradeMapParam grade{};
    SPenRenderAttr render{};
    CPenShapeObj* nib = nullptr;
};
class TLayerPanel;
class TMaskPanel;
class TColorPanel;
class TDrawWindowLink;
class TPaletteLink;
class TLoupeControl;
class TInfoPanel;
class TGrabberControl;
class TGrabberLink;
class TNavigatorBar;
class IGrabberControl;
class TPaper;
class TPlaybackPanel;
class TTransformPanel;

// What the event view's log offers its tab menu; the view that shows the
// log fills it (empty slots: nothing to clear, no capacity to change).
struct TEventLogHooks {
    std::function<int()> count;
    std::function<void()> clear;
    std::function<int()> capacity;
    // Sets the capacity (0 .. 50); answers the capacity that resulted.
    std::function<int(int)> setCapacity;
    // Switches the recording on (at the palette's first activation).
    std::function<void()> start;
};

// One preset set the palette asks about at exit; the owner of the set fills
// the slot (an empty slot counts as unmodified).
struct TPaletteSet {
    std::function<bool()> modified;
    std::function<std::string()> lastPath;
    // Writes the set to a path; true on success.
    std::function<bool(const std::string&)> write;
};

enum TPaletteState : std::uint8_t {
    psNone,
    psToolModeUpdate,
    psToolDensityUpdate,
    psSeedRangeUpdate,
    psToolAntiAliasUpdate,
    psPenSpaceUpdate,
    psBrushEffectUpdate,
    psPressureGammaUpdate,
    psNibShapeScaleUpdate,
    psNibRadiusUpdate,
    psNibMinRadiusUpdate,
    psNibAspectUpdate,
    psNibRotationUpdate,
    psNibAirMapUpdate,
    psNibFlatUpdate,
    psNibAddUpdate,
    psNibUsePressureScaleUpdate,
    psNibUsePressureDensityUpdate,
    psPaintParamChange,
    psOptionUpdate,
    psStylusSwitchUpdate,
    psGradientUpdate,
    psGradAttrUpdate,
    psToneUpdate,
    psDisplayCenterUpdate,
    psDisplayScaleUpdate,
    psDisplayRotationUpdate,
    psColorUpdate,
    psGrabberControlUpdate,
    psLayerBlendUpdate,
    psLayerDensityUpdate,
    psToolNameUpdate,
    psChangeToolMode,
};
inline constexpr int zbPaletteStateCount = psChangeToolMode + 1;
using TPaletteStatus = std::bitset<zbPaletteStateCount>;

// What the palette needs of the main window and of the document window it is
// bound to; the main window fills it. Empty slots do nothing.
struct TToolFormHost {
    // TMainForm.switchPaintLevel.
    std::function<void(evBrush::ePaintLevel)> switchPaintLevel;
    // The bound window rebuilds its input procedures (ending the current
    // input operation when forceEnd).
    std::function<void(bool forceEnd)> updateEventProcs;
    // The bound window is in free transform; askTransformEnd asks its
    // end-of-transform question and applies or discards as answered.
    std::function<bool()> isFreeTransform;
    std::function<void()> askTransformEnd;
    // Double-clicks on the hand and zoom buttons: fit the paper into the view
    // (with the rotation reset when asked), or show it at 1/1.
    std::function<void(bool resetRotation)> zoomAuto;
    std::function<void(bool resetRotation)> zoomOne;
    // The stroke's parameters changed (the bound paper and renderers follow).
    std::function<void()> paintParamChanged;
    // The main window's pen renderers take the current brush.
    std::function<void(const TPaintPush&)> applyPaintParam;
    // The main window's document area in screen coordinates (the default
    // layout starts at its top-left); the primary screen's when empty.
    std::function<QRect()> documentArea;
    // The main window takes the keyboard focus.
    std::function<void()> focusMain;
    // Runs one of the main window's commands by its action name (the layer
    // and mask commands of the panels); false when it is not there.
    std::function<bool(const char* name)> runAction;
    // The main window's command of that name (the layer menu shows them).
    std::function<QAction*(const char* name)> findAction;
};

class TToolForm : public QWidget {
    Q_OBJECT
public:
    // headless: a render's palette: the stroke, the brushes and the sets the
    // strokes read, and the playback state, without the buttons' edit, the
    // panels and their views.
    explicit TToolForm(QWidget* AOwner = nullptr, bool headless = false);
    ~TToolForm() override;

    // ---- tool selection ----
    void selectToolDetail(TToolDetail D);
    void selectToolGroup(std::uint8_t group, bool cycle);
    bool buttonToToolGroup(const QObject* obj, std::uint8_t& group) const;
    bool menuToToolDetail(const QObject* obj, TToolDetail& td) const;
    static TToolDetail nextToolInGroup(TToolDetail td) { return zBTool::nextToolInGroup(td); }
    TzBGlyphButton* toolGroupButton(std::uint8_t group) const;
    void BtnClick(QObject* Sender);
    void BtnDblClick(QObject* Sender);
    void MenuClick(QObject* Sender);
    void MenuPopup(QMenu* Sender);
    void SetToolSubMode(TToolSubKind AToolSubMode) { FToolSubMode = AToolSubMode; }
    bool ChangeToolSubMode(TToolSubKind AToolSubKind, bool ForceEnd);
    // The pen end in use; switching selects the group remembered for that end.
    void SetStylus(TStylusSwitch s);
    // The drawing shape of the painting tools (the option panel's choice).
    void SetSubPaintMode(TSubPaintMode spm) { FSubPaintMode = spm; }
    // Leaves or enters replay mode: a palette counts as replaying until the first SetPlayMode(false).
    void SetPlayMode(bool play);
    // The brush of the stroke a replay paints, shown read-only in the
    // option panel (toolpalette/tool_options_play.cpp): from the newer
    // engines' records, or from the stroke itself for the older engines
    // (ignored while the bound paper paints with a newer engine); the
    // replayed colours into the playback strip.
    void SetPlayPenMtd(const CGradeMapObj* AGradeMap, const CPenShapeObj* AShape, const SPenRenderAttr& AAttr,
                       const SStrokeParam& AParam, bool AUseGrad, bool AUseTone);
    void SetPlayStroke(const TStroke* AStroke);
    void SetPlayColor(std::uint32_t AForeground, std::uint32_t ABackground);
    // Which option controls FPlayParam needs, then UpdateEventParam.
    void UpdateEventView();
    // FPlayParam's values into the option controls; nothing reaches the tool's brush.
    void UpdateEventParam();
    // Writes the current brush (the alias of the brush drop-down, or the
    // old-level pen of the tool) into the stroke every document paints
    // with, the bound paper's stroke managers and the main window's pen
    // renderers; the colours come from the colour cell.
    void DispatchPaintParam();
    // The working copy of the current tool's brush; nullptr for a tool that
    // paints with no brush.
    TPaintParam* GetPaintParam() const;
    // A value control changed (see tool_options.cpp for the senders).
    void PaintParamChange(const void* Sender);
    // The brush strip's kind changed (a brush of another kind chosen in its
    // pop-up, or given back by the pop-up's Cancel): that brush's tool.
    void FDrpPenMtdChangePaintMode();
    // A brush chosen in the brush set panel: the strip takes its kind (and
    // the tool its kind's), then the brush.
    void FLstPenMtdChange();
    // The gradient lists' and the tone list's choices and check marks.
    void GradientChange(TzBListView* Sender);
    void ToneChange();
    // The option panel lays itself out for the current tool and pushes.
    void UpdateOptionView(bool Redraw);
    // The stroke options view (smoothing, curve interpolation) shows its
    // controls only for a brush of the level-5 engines.
    void UpdateZB5OptionView();
    // The tool buttons, the colour controls and the list panels take input
    // (not during a free transform).
    void SetEditingEnabled(bool on);
    // A double click on a value's glyph label puts the value back to its
    // default (with the EnbLblDblClk preference).
    void LblDblClick(TzBGlyphLabel* Sender);
    float GetPenRadius() const;
    void SetPenRadius(float AValue);
    // The brush outline's half size: the brush's radius at the display
    // scale, rounded up after a size change, down (at least 1) after a zoom.
    void UpdateGhostSize(bool roundUp = true);
    // The palette's single-key shortcuts (key a virtual key, shift the
    // platform::ss... bits); false for every key it does not take.
    bool ProcessKey(int key, std::uint32_t shift);
    // Pen size a twentieth of the slider up or down: the nib scale of a
    // brush with a nib image, else the radius; with Shift the minimum
    // radius by its own step. Always true.
    bool SetPenNibSizeNext(bool Shift);
    bool SetPenNibSizePrev(bool Shift);
    // E and R: the previous or next brush of the brush drop-down while it
    // shows, else the previous or next gradient of the gradient drop-down;
    // false when neither shows.
    bool StepDropDown(bool next);
    // Foreground and background change places.
    void ExChangeColors();
    // One colour (0x00RRGGBB in sBGRA, alpha ignored) into the colour cells'
    // foreground or background; the cells, the stroke and the profile
    // follow only when it differs (colour pick).
    void SetForegroundColor(std::uint32_t AColor);
    void SetBackgroundColor(std::uint32_t AColor);
    // Shows the palette's windows when hidden, hides them when shown.
    void ToggleWindows();
    // Fills BrushCursors and ToolCursors by the cursor preferences (the
    // user's cursor file loaded into screen cursor 38 when it is used); the
    // bound window shows its cursor anew.
    void SetCursorTable();
    // The screen cursor the window shows for a sub-kind: freehand painting
    // takes the current tool's brush cursor (select when it paints nothing).
    int cursorOf(TToolSubKind tsk) const;
    // Whether shut-down may go on: each modified preset set is saved, or the
    // user answered No; Cancel or a failed save keeps the program running.
    bool CanClose();
    // Saves one set (pen methods, nibs, swatches, gradients, tones):
    // overwriting its file, or after asking, through the save dialog.
    bool SavePreset(TOpenFilterType AType, bool OverWrite, bool Confirm);

    // ---- panels and their layout ----
    // Run once at the main window's first activation: the layout and the
    // settings from the profile.
    void InitFirstTime();
    bool LoadSettings();
    bool ApplySettings();
    bool LoadDockLayout();
    // The pop-up sliders take the orientation the preferences ask for.
    bool UpdateSettings();
    // The palette's number edits with a slider pop-up (the view angle's last).
    std::vector<TNumLabelEditPopup*> PopupEdits() const;
    // Writes the layout and the settings into the profile.
    void SaveSettings();
    // The default layout: the palette at the document area's top-left, the
    // panels in a column at its right.
    void ResetPosition();
    void stackColumns(std::array<TDockFloatForm*, 6> forms, const QRect& area);
    TDockFloatManager* PalMngr() const { return FPalMngr.get(); }
    TCustomDockView* view(TPaletteView v) const { return v >= 0 && v < pvCount ? FViews[size_t(v)].get() : nullptr; }
    TPreviewControl* preview() const { return FPreview; }
    // The navigator shows the bound window's paper and view anew.
    void UpdateNavigatorView();
    // The Window menu's panel entry: a shown panel collapses its pane to
    // the tab strip; any other comes to the front, open, its window shown.
    void TogglePanel(TPaletteView k);
    // Whether w is one of the palette's own windows.
    bool HasWindow(const QWidget* w) const;
    // Binds the palette to a document window (nullptr: none).
    void SetWindow(QObject* window);
    // The layer and mask panels show the bound document anew (with an
    // index: the layer panel redraws only that layer's row; the mask panel
    // only scrolls to the current item).
    void UpdateLayerView();
    void UpdateLayerView(int32_t AIndex);
    void UpdateMaskView();
    void UpdateMaskView(int32_t AIndex);
    // The loupe around a canvas point (AFix with the LoupeStroking
    // preference: around the last centre); the information panel
    // (AOption a TInfomationUpdateOption).
    void UpdateLoupeView(TPaper* APaper, int32_t X, int32_t Y, bool AFix);
    void UpdateInfomationView(QObject* AWindow, float X, float Y, int AOption);
    // The hand control the document windows show over themselves.
    IGrabberControl* grabberControl() const;
    // The user turned the hand control: the bound window follows.
    void FGrbCtrlChange();
    // The hand control shows the bound window's zoom and angle.
    void followGrabber();

    TStroke* stroke() const { return FStroke.get(); }
    QMenu* popupOfGroup(std::uint8_t group) const { return group < FPopups.size() ? FPopups[group] : nullptr; }
    QAction* menuItemOf(TToolDetail td) const { return size_t(td) < FMenuItems.size() ? FMenuItems[td] : nullptr; }

    TToolFormHost Host;

    // ---- fields ----
    std::array<std::uint16_t, zbPaintModeCount> BrushCursors{};
    std::array<std::uint16_t, zbToolSubKindCount> ToolCursors{};
    std::array<TzBGlyphButton*, zBTool::kToolGroupCount> FToolButtons{};
    TToolDetail FToolMode = tdPencil4;
    TToolSubKind FToolSubMode = tskDrawLocus;
    TSubPaintMode FSubPaintMode = spmDrawLocus;
    TStylusSwitch FStylus = ssNib;
    QSize FGhostSize{1, 1};
    std::array<std::uint8_t, 2> FLastTool{0, 1};
    std::array<TToolDetail, zBTool::kToolGroupCount> FLastTools{};
    std::array<std::uint8_t, 2> FLastPlayTool{0, 14};  // editing, replaying
    std::unique_ptr<TStroke> FStroke;
    bool FIsPlay = true;
    TPaletteStatus FPalStat;
    // The bound document window; it can close while bound.
    QPointer<QObject> FWindow;
    // The density edit under the buttons and the option panel's radius value.
    TNumMngr NumToolDens;
    TNumMngr NumNibRadius;
    TNumLabelEditPopup* EdtToolDens = nullptr;
    // The nib scale (per cent) for a brush with a nib image.
    TNumMngr NumNibShpScl;
    // The brush sets and the drop-down whose alias is the working brush
    // (for the old engine levels: the working copy of a stored pen).
    std::unique_ptr<CPenMethodMngr> FPenMtdMngr;
    TPenMethodListView* FDrpPenMtd = nullptr;
    std::unique_ptr<CPenShapeObj> FPenNibObj;
    // The brush of the stroke being replayed.
    std::unique_ptr<TPaintParam> FPlayParam;
    int32_t FOldNibIndex = 0;
    // The option panel (null until the palette makes its views).
    TToolOptionPanel* FOptions = nullptr;
    float FAspMaxRadius = 500.0f;  // the aspect editor's largest radius

    // The preset sets in the order they are asked about at exit: pen
    // methods, nibs, swatches, gradients, tones.
    std::array<TPaletteSet, 5> FSets;
    // The save dialog of a preset set (path in: the proposal; out: the choice).
    std::function<bool(std::string& path, TOpenFilterType type)> SaveDialog;
    // The open or save dialog of the views' set commands (by the type's
    // reading or writing kind); unset, the program's file dialog.
    std::function<bool(std::string& path, TOpenFilterType type)> SetFileDialog;

    // The panels (the views are the palette's; their windows the manager's).
    TCustomDockView* FOptionView = nullptr;
    TCustomDockView* FNavigatorView = nullptr;
    TCustomDockView* FInfomationView = nullptr;
    TCustomDockView* FColorView = nullptr;
    TCustomDockView* FSwatchView = nullptr;
    TCustomDockView* FPenMtdView = nullptr;
    TCustomDockView* FLayerView = nullptr;
    TCustomDockView* FMaskView = nullptr;
    TCustomDockView* FEventView = nullptr;
    TCustomDockView* FLoupeView = nullptr;
    TCustomDockView* FZB5OptionView = nullptr;
    TLayerPanel* FLayerPanel = nullptr;
    TMaskPanel* FMaskPanel = nullptr;
    TColorPanel* FColorPanel = nullptr;
    TLoupeControl* FLoupe = nullptr;
    TInfoPanel* FInfoPanel = nullptr;
    QPoint FLoupeCenter{0, 0};
    int32_t FLoupeStroking = 0;  // the profile's LoupeStroking
    // Stands in a document's canvas and dies with it: guarded.
    QPointer<TGrabberControl> FGrbCtrl;
    // The navigator's zoom and angle row (under FPreview).
    TNavigatorBar* FNavBar = nullptr;

    // ---- preset sets (toolpalette/palette_sets.cpp) ----
    // Per kind: the default set (make: the built-in set when no file loads),
    // a file (append: add to the items), a file chosen in the open dialog,
    // saving to a file and through the save dialog. Each answers the set's
    // own result; the lists showing the set follow a successful load.
    bool LoadDefaultPMT(bool Make);
    bool LoadPMT(const std::string& Path, bool Append);
    bool LoadPMT(bool Append);
    bool SavePMT(const std::string& Path);
    bool SavePMT();
    bool LoadDefaultPSH(bool Make);
    bool LoadPSH(const std::string& Path, bool Append);
    bool LoadPSH(bool Append);
    bool SavePSH(const std::string& Path);
    bool SavePSH();
    void AfterLoadPSH() {}
    bool LoadDefaultLGS(bool Make);
    bool LoadLGS(const std::string& Path, bool Append);
    bool LoadLGS(bool Append);
    bool SaveLGS(const std::string& Path);
    bool SaveLGS();
    void AfterLoadLGS(bool Append);
    // LoadLGS and SaveLGS for a gradient list's pop-up.
    TSetRoutines gradientRoutines();
    bool LoadDefaultLTS(bool Make);
    bool LoadLTS(const std::string& Path, bool Append);
    bool LoadLTS(bool Append);
    bool SaveLTS(const std::string& Path);
    bool SaveLTS();
    void AfterLoadLTS(bool Append);
    bool LoadDefaultLPL(bool Make);
    bool LoadLPL(const std::string& Path, bool Append);
    bool LoadLPL(bool Append);
    bool SaveLPL(const std::string& Path);
    bool SaveLPL();
    void AfterLoadLPL(bool Append);
    // The older engines' stored pens in the settings store: read at
    // creation (factory values where nothing is stored), written with the
    // settings. False when the store could not be opened.
    bool LoadPenParamZB2();
    bool SavePenParamZB2();

    std::unique_ptr<CPenShapeMngr> FPenNibMngr;
    TSwatchMngr* FSwtMngr = nullptr;  // the swatch list's once it is attached
    std::unique_ptr<CGradMngr> FGradMngr;
    std::unique_ptr<CToneMngr> FToneMngr;
    TPenParamZB2Array FFormarPens{};
    // The lists over the sets (null until the views are made).
    TPenMethodListView* FLstPenMtd = nullptr;
    TSwatchListView* FLstSwt = nullptr;
    TPenNibListView* FLstPenNib = nullptr;
    // Under the tool buttons: paint through the gradient and the tone
    // (their check marks) and which ones (their pop-ups).
    TGradientListView* FChkGrad = nullptr;
    // The option panel's gradient strip (made by the panel).
    TGradientListView* FDrpGrad = nullptr;
    TToneListView* FChkTone = nullptr;

    // ---- the views' menus and buttons (toolpalette/palette_menus.cpp) ----
    QMenu* PopOption = nullptr;
    QMenu* PopNavigator = nullptr;
    QMenu* PopSwatch = nullptr;
    QMenu* PopBrush = nullptr;
    QMenu* PopLayer = nullptr;
    QMenu* PopMask = nullptr;
    QMenu* PopLog = nullptr;
    QMenu* PopLoupe = nullptr;
    QMenu* PopPenNib = nullptr;
    // The views' menus in one place (toolpalette/palette_menus.cpp).
    std::unique_ptr<TPaletteMenus> FMenus;
    // The option view's new and delete buttons (the brush or gradient list).
    void FBtnToolNewClick();
    void FBtnToolDelClick();
    // The option view's "end the cursor-key move" button: the bound window's
    // key move ends; the window enables the button while one runs.
    void BtnMoveClick();
    void SetMoveOkEnabled(bool on);
    // What the menus switch, from the profile: the loupe's place while
    // drawing and the option lists' double-click.
    void ApplyMenuSettings();
    // A free transform of a selection is under way: the set menus lock.
    bool IsLocked() const;
    TEventLogHooks EventLog;
    // The view that shows the event log (a placeholder until one is set).
    void SetEventListView(QWidget* list);
    QWidget* FLstEvent = nullptr;
    TStrokeOptionPanel* FZB5Options = nullptr;
    // The replay's playback strip and log, and the free transform's values.
    TPlaybackPanel* FPlayback = nullptr;
    // Without the panel, what follows the replays in its place.
    std::unique_ptr<IReplayWatch> FPlayWatch;
    TTransformPanel* FTransformPanel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StepPenNibSize(bool up, bool Shift);
    void createViews();
    // The brush sets, the drop-down and the value models' change handlers.
    void initPaintParams();
    void releasePaintParams();
    // The alias follows the tool: the drop-down's kind, or the old pen.
    void selectToolBrush();
    // Every value model from the alias (no user change).
    void loadAliasControls();
    // The palette's own models (opacity, radius or nib scale) from a brush.
    void loadSizeModels(const TPaintParam& A);
    // The replayed brush's glyphs on the strip's gradation and tone marks.
    void showPlaySwitches(bool AUseGrad, bool AUseTone);
    // The panels inside their views (toolpalette/palette_views.cpp).
    void createPanels();
    void attachPanels();
    // The preset sets, loaded in the order brushes (with the old pens),
    // nibs, swatches, gradients, tones; and the lists over them.
    void createPresetSets();
    void releasePresetSets();
    void createSetViews();
    void createSetChecks();
    void createMenus();
    void bindNavigator();
    // A view not in any floating window gets a window of its own.
    void EnsureViewDocked(TCustomDockView* v);

    std::array<std::unique_ptr<TCustomDockView>, pvCount> FViews;
    std::unique_ptr<TDockFloatManager> FPalMngr;
    TPreviewControl* FPreview = nullptr;
    bool FNavigatorSync = false;  // the navigator follows the window: no moves back
    // The navigator's reduced copy of the bound paper's picture, redrawn only
    // where the picture changed (tool_navigator.cpp).
    struct SNavPicture;
    std::shared_ptr<SNavPicture> FNavPicture;
    // True when the copy was redrawn (a new paper or size, or a change).
    bool refreshNavigatorPicture();
    std::array<QMenu*, zBTool::kToolGroupCount> FPopups{};
    std::array<QAction*, zbToolDetailCount> FMenuItems{};
    QButtonGroup* FGroup = nullptr;
    std::unique_ptr<TDrawWindowLink> FWindowLink;
    std::unique_ptr<TPaletteLink> FPaletteLink;
    std::unique_ptr<TGrabberLink> FGrabberLink;
    // The swatches until the swatch list takes them over.
    std::unique_ptr<TSwatchMngr> FSwtOwn;
};
