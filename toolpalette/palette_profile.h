// What the tool palette reads and writes of the settings profile: the
// preferences its keys and buttons follow, the two colours, the replay wait
// and the layout of its floating windows and views. The palette sees only
// this interface; the shell gives it the profile's own fields (installed
// with the profile, shell/app_profile.cpp). Without one installed the
// palette works on a private set of defaults, so that it runs and is tested
// on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/zb_type.h"

// The palette's panels, in the order in which a stored layout is searched.
enum TPaletteView : int {
    pvOption,
    pvNavigator,
    pvInformation,
    pvColor,
    pvSwatch,
    pvPenMtd,
    pvLayer,
    pvMask,
    pvEvent,
    pvLoupe,
    pvZB5Option,
    pvCount
};

inline constexpr int kPaletteMaxFloatForms = 16;
inline constexpr int kPaletteMaxFloatPanes = 16;

class IPaletteProfile {
public:
    virtual ~IPaletteProfile() = default;

    // ---- preferences ----
    virtual bool toolFindNext() const = 0;
    virtual bool autoFreeHand() const = 0;
    virtual bool rotGrabDblClk() const = 0;
    virtual bool rotZoomDblClk() const = 0;
    virtual int32_t drawToolCursor() const = 0;
    virtual int32_t otherToolCursor() const = 0;
    virtual std::string cursorFile() const = 0;
    // 0 ask, 1 overwrite, 2 leave the modified preset sets alone at exit.
    virtual int32_t presetSaveAsQuit() const = 0;
    // The pop-up sliders stand upright (else they lie across).
    virtual bool useVertSlider() const = 0;
    // The preset sets' files remembered at exit are the ones last used.
    virtual bool useLastFile() const = 0;
    // The preset set files read at start: 0 brushes, 1 nibs, 2 swatches,
    // 3 gradients, 4 tones.
    virtual std::string& presetFile(int kind) = 0;

    // ---- values the palette changes ----
    virtual sBGRA& colorFG() = 0;
    virtual sBGRA& colorBG() = 0;
    virtual int32_t& eventWait() = 0;
    virtual uint32_t& toolSubMode() = 0;

    // ---- layout ----
    virtual zBType::TDockFloatFormParam& toolFormParam() = 0;
    virtual int32_t& floatFormCount() = 0;
    // kPaletteMaxFloatForms and kPaletteMaxFloatPanes entries.
    virtual zBType::TDockFloatFormParam* floatForms() = 0;
    virtual zBType::TDockFloatPaneParam* floatPanes() = 0;
    virtual zBType::TDockFloatViewParam& viewParam(TPaletteView v) = 0;
    // The navigator's size limit (cx, cy; -1 when off) and its turn.
    virtual int16_t& navigatorContainsX() = 0;
    virtual int16_t& navigatorContainsY() = 0;
    virtual bool& previewCounterRotate() = 0;

    // ---- the loupe, the view values and the colour panel ----
    // The loupe's enlargement n (it shows 1/n source pixels a pixel), its
    // centre cross (whether it stays put while drawing: loupeStroking).
    virtual int32_t& loupeMagnification() = 0;
    virtual bool& loupeCenter() = 0;
    // Snapping of the view sliders is on without Shift (and off with it).
    virtual bool forceDispParam() const = 0;
    // A click on a cell's background square swaps the colours.
    virtual bool cellExchange() const = 0;
    // Bits 16..22 the sampler kind, 0..7 its colour space.
    virtual int32_t& colorSampler() = 0;
    // The sampler's sliders keep their colours (not the colour they give).
    virtual bool& rgbPalBarFixed() = 0;
    virtual int32_t& swatchListType() = 0;
    // The display types (a TListViewType, -1 none) of the brush, layer and mask lists.
    virtual int32_t& brushListType() = 0;
    virtual int32_t& layerListType() = 0;
    virtual int32_t& maskListType() = 0;

    // ---- the option panel ----
    virtual bool drawToolAutoSave() const = 0;
    virtual bool enbLblDrag() const = 0;
    virtual bool enbLblDblClk() const = 0;
    // The opacity remembered per tool kind (a TToolMode).
    virtual void saveToolOpaque(std::uint8_t toolMode, float opacity) = 0;
    // The seed tools' tolerance, colour source and anti-aliasing: the seed
    // eraser and fill share one set, the magic wand has its own.
    virtual int32_t& fillLimit() = 0;
    virtual int32_t& fillTarget() = 0;
    virtual bool& fillAntiAlias() = 0;
    virtual int32_t& wandLimit() = 0;
    virtual int32_t& wandTarget() = 0;
    virtual bool& wandAntiAlias() = 0;

    // ---- the preset editors ----
    // The display type (a TListViewType) each editor's list keeps from one
    // run to the next: 0 brushes, 1 nibs, 2 tones, 3 gradients.
    virtual int32_t& presetEditorListType(int editor) = 0;
    // The folder the editors' image open dialogs start in.
    virtual std::string& loadPath() = 0;
    // ---- the views' menus ----
    // A double-click in the option view's lists opens the item's editor.
    virtual bool& optionListDblClick() = 0;
    // 1: the loupe keeps its place while a stroke is drawn.
    virtual int32_t& loupeStroking() = 0;
    // The lines the event log keeps.
    virtual int32_t& eventCapacity() = 0;
};

// A profile of plain fields holding the defaults: the palette's own when
// none is installed; tests install one of their own.
class TPaletteProfileStore : public IPaletteProfile {
public:
    bool ToolFindNext = false, AutoFreeHand = false, RotGrabDblClk = false, RotZoomDblClk = false;
    int32_t DrawToolCursor = 0, OtherToolCursor = 0, PresetSaveAsQuit = 0;
    std::string CursorFile;
    bool UseVertSlider = true, UseLastFile = true;
    std::array<std::string, 5> PresetFiles;
    sBGRA ColorFG{{{0, 0, 0, 0}}}, ColorBG{{{0xFF, 0xFF, 0xFF, 0}}};
    int32_t EventWait = 0, FloatFormCount = 0;
    uint32_t ToolSubMode = 0;
    zBType::TDockFloatFormParam ToolFormParam{0, 1, -1, -1, -1, -1};
    std::array<zBType::TDockFloatFormParam, kPaletteMaxFloatForms> FloatForms{};
    std::array<zBType::TDockFloatPaneParam, kPaletteMaxFloatPanes> FloatPanes{};
    std::array<zBType::TDockFloatViewParam, pvCount> Views{};
    int16_t NavigatorX = -1, NavigatorY = -1;
    bool PreviewCounterRotate = false;
    int32_t LoupeMagnification = 2, LoupeStroking = 1, ColorSampler = 0, SwatchListType = 0;
    int32_t BrushListType = -1, LayerListType = -1, MaskListType = -1;
    bool LoupeCenter = true, ForceDispParam = false, CellExchange = false, RgbPalBarFixed = true;
    bool DrawToolAutoSave = false, EnbLblDrag = true, EnbLblDblClk = true;
    std::array<float, 16> ToolOpaque{};
    int32_t FillLimit = 50, FillTarget = 0, WandLimit = 50, WandTarget = 0;
    bool FillAntiAlias = false, WandAntiAlias = false;
    std::array<int32_t, 4> EditorListTypes{-1, -1, -1, -1};  // none remembered
    std::string LoadPath;
    bool OptionListDblClick = false;
    int32_t EventCapacity = 10;

    bool toolFindNext() const override { return ToolFindNext; }
    bool autoFreeHand() const override { return AutoFreeHand; }
    bool rotGrabDblClk() const override { return RotGrabDblClk; }
    bool rotZoomDblClk() const override { return RotZoomDblClk; }
    int32_t drawToolCursor() const override { return DrawToolCursor; }
    int32_t otherToolCursor() const override { return OtherToolCursor; }
    std::string cursorFile() const override { return CursorFile; }
    int32_t presetSaveAsQuit() const override { return PresetSaveAsQuit; }
    bool useVertSlider() const override { return UseVertSlider; }
    bool useLastFile() const override { return UseLastFile; }
    std::string& presetFile(int k) override { return PresetFiles[size_t(k) % PresetFiles.size()]; }
    sBGRA& colorFG() override { return ColorFG; }
    sBGRA& colorBG() override { return ColorBG; }
    int32_t& eventWait() override { return EventWait; }
    uint32_t& toolSubMode() override { return ToolSubMode; }
    zBType::TDockFloatFormParam& toolFormParam() override { return ToolFormParam; }
    int32_t& floatFormCount() override { return FloatFormCount; }
    zBType::TDockFloatFormParam* floatForms() override { return FloatForms.data(); }
    zBType::TDockFloatPaneParam* floatPanes() override { return FloatPanes.data(); }
    zBType::TDockFloatViewParam& viewParam(TPaletteView v) override { return Views[size_t(v) % pvCount]; }
    int16_t& navigatorContainsX() override { return NavigatorX; }
    int16_t& navigatorContainsY() override { return NavigatorY; }
    bool& previewCounterRotate() override { return PreviewCounterRotate; }
    int32_t& loupeMagnification() override { return LoupeMagnification; }
    bool& loupeCenter() override { return LoupeCenter; }
    bool forceDispParam() const override { return ForceDispParam; }
    bool cellExchange() const override { return CellExchange; }
    int32_t& colorSampler() override { return ColorSampler; }
    bool& rgbPalBarFixed() override { return RgbPalBarFixed; }
    int32_t& swatchListType() override { return SwatchListType; }
    int32_t& brushListType() override { return BrushListType; }
    int32_t& layerListType() override { return LayerListType; }
    int32_t& maskListType() override { return MaskListType; }
    bool drawToolAutoSave() const override { return DrawToolAutoSave; }
    bool enbLblDrag() const override { return EnbLblDrag; }
    bool enbLblDblClk() const override { return EnbLblDblClk; }
    void saveToolOpaque(std::uint8_t m, float op) override { ToolOpaque[m % ToolOpaque.size()] = op; }
    int32_t& fillLimit() override { return FillLimit; }
    int32_t& fillTarget() override { return FillTarget; }
    bool& fillAntiAlias() override { return FillAntiAlias; }
    int32_t& wandLimit() override { return WandLimit; }
    int32_t& wandTarget() override { return WandTarget; }
    bool& wandAntiAlias() override { return WandAntiAlias; }
    int32_t& presetEditorListType(int e) override { return EditorListTypes[size_t(e) % EditorListTypes.size()]; }
    std::string& loadPath() override { return LoadPath; }
    bool& optionListDblClick() override { return OptionListDblClick; }
    int32_t& loupeStroking() override { return LoupeStroking; }
    int32_t& eventCapacity() override { return EventCapacity; }
};

namespace paletteProfile {

// The installed profile, or the palette's own defaults.
IPaletteProfile& get();
// Installs p (nullptr: back to the defaults).
void install(IPaletteProfile* p);

}  // namespace paletteProfile
