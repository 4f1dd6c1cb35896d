// CAppProfile: the program's one settings object. It holds the facts about
// the machine gathered at start, the folders and start files of the preset
// sets, the preferences, the last colours, the remembered paper sizes, the
// placement of every window and view and the text-tool font.
//
// Life cycle: created empty (every field zero, empty or false); filled by
// profileStartup from the settings file (section keys under
// "Software\Tamblewick\Lorvane5": fileIO, config, color, paper, window, font);
// read and changed in memory by everyone during the run; written back by
// profileExit. Nothing is written during the run.
//
// A value missing from the file takes its default. A value that is there but
// does not read as its type takes its default too, and the debug output names
// it; the program goes on. Values used as indexes, counts, divisors or sizes
// are limited after loading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "brush/mode_def.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/zb_type.h"

namespace appPrf {

#pragma pack(push, 1)
// One remembered paper size of the new-document dialog.
struct TPaperSizeParam {
    int32_t unit;  // the length unit of width and height
    int32_t dpi;
    float width, height;
    uint8_t transparent;  // Boolean
};
// Two 16-bit halves stored as one 32-bit number.
struct TSizeShort {
    int16_t x, y;
};
#pragma pack(pop)
// One pane of a floating palette window.
using TDockFloatPaneParam = zBType::TDockFloatPaneParam;
static_assert(sizeof(TPaperSizeParam) == 17 && sizeof(TDockFloatPaneParam) == 17 && sizeof(TSizeShort) == 4);

inline constexpr int kPaperSizeCount = 6;
inline constexpr int kMaxFloatForms = 16;
inline constexpr int kMaxFloatPanes = 16;

// The section names; "brush" is kept in the table but has no section.
enum TSection { secFileIO, secConfig, secColor, secBrush, secPaper, secWindow, secFont, secCount };
const char* sectionName(TSection s);
// "Software\Tamblewick\Lorvane5\<section>".
std::string sectionKey(TSection s);

}  // namespace appPrf

class CAppProfile {
public:
    // ---- system facts (never stored) ----
    bool platformNT = false;
    std::string appPath;     // the program's folder, with a trailing '/'
    std::string presetPath;  // the user's data folder + "/Tamblewick/Lorvane5", no trailing '/'
    std::string tmpPath;     // the temporary folder, with a trailing '/'

    // ---- folders and preset files (fileIO) ----
    std::string loadPath, savePath, eventPath, palPath, palFile, tonePath, toneFile, gradPath, gradFile, penPath,
        nibFile, brushFile;

    // ---- file input and output ----
    uint32_t FileIODir = 0;  // bit 0: save-as starts in the document's folder; bit 1: separate folders
    int32_t pictLoadExtIdx = 0, eventLoadExtIdx = 0;
    bool silentFileIO = false;
    int32_t PresetSaveAsQuit = 0;
    bool UseLastFile = false, jpegUseProgressive = false, jpegUseSmooth = false;
    int32_t jpegValSmooth = 0, jpegQType = 0, jpegQuality = 0, jpegQVHigh = 0, jpegQHigh = 0, jpegQStd = 0,
            jpegQLow = 0, psdSaveVer = 0;

    // ---- preferences (config) ----
    int32_t appVerID = 0;
    sSize gridSize{};
    uint32_t GridColor = 0;
    int32_t undoMax = 0, fillLimit = 0, fillTarget = 0, wandLimit = 0, wandTarget = 0;
    bool fillAntiAlias = false, wandAntiAlias = false;
    int32_t gradType = 0, gradMap = 0, gradRep = 0, gradRepCnt = 0;
    bool ignoreTablet = false;
    int32_t eventWait = 0, tabletType = 0, mouseMBtnFunc = 0;
    bool DrawToolMode = false, AutoFreeHand = false, UseOldShortCut = false, UseGrabCtrl = false,
         PlayAntiOff = false, ForceDispParam = false;
    uint32_t EnbAutoSize = 0;
    bool RotZoomDblClk = false, RotGrabDblClk = false, rgbPalBarFixed = false, useRBtnPicker = false,
         useAutoScroll = false, useFilePreview = false, useZoomAntialias = false, showScrollBar = false,
         titleFullpath = false, DrawToolAutoSave = false;
    int32_t DrawToolCursor = 0, OtherToolCursor = 0;
    std::string CursorFile;
    bool BrushGhost = false, ShowGhostCenter = false, CellExchange = false, ToolFindNext = false,
         UseVertSlider = false;
    uint32_t ToolSubMode = 0;
    bool EnbLblDrag = false, EnbLblDblClk = false, zoomToolAsButton = false, useAutoPopup = false;
    float opaquePaint = 0, opaqueAreaFill = 0, opaqueSeedFill = 0, opaqueGradate = 0, opaqueDraw = 0,
          opaqueLine = 0, opaqueFont = 0;

    // ---- colours ----
    sBGRA colorFG{}, colorBG{};

    // ---- paper sizes ----
    appPrf::TPaperSizeParam paperSizeTbl[appPrf::kPaperSizeCount]{};

    // ---- window layout ----
    TPoint mainWinPos{};
    sSize mainWinSize{};
    bool mainWinMax = false, childWinMax = false;
    TPoint fontDlgPos{};
    sSize fontDlgSize{};
    int32_t FloatFormCount = 0;
    zBType::TDockFloatFormParam FloatForms[appPrf::kMaxFloatForms]{};
    appPrf::TDockFloatPaneParam FloatPanes[appPrf::kMaxFloatPanes]{};
    zBType::TDockFloatFormParam ToolFormParam{};
    zBType::TDockFloatViewParam OptionViewParam{}, NavigatorViewParam{}, LoupeViewParam{}, ZB5OptionViewParam{},
        InfomationViewParam{}, ColorViewParam{}, SwatchViewParam{}, BrushListViewParam{}, LayerViewParam{},
        MaskViewParam{}, EventViewParam{};
    appPrf::TSizeShort NavigatorContains{};
    bool PreviewCounterRotate = false, OptionListDblClick = false;
    int32_t ColorSampler = 0, SwathListType = 0, BrushListType = 0, EventCapacity = 0, LayerListType = 0,
            MaskListType = 0, LoupeMagnification = 0;
    bool LoupeCenter = false;
    int32_t LoupeStroking = 0;
    // The preset pop-ups' (-1: none remembered, as the reader's defaults).
    sSize PopBrushListSize{-1, -1}, PopPenNibListSize{-1, -1}, PopGradListSize{-1, -1}, PopToneListSize{-1, -1};
    int32_t PopBrushListType = -1, PopPenNibListType = -1, PopGradListType = -1, PopToneListType = -1,
            PopGradPrevType = -1, PopTonePrevType = -1, EdtBrushListType = 0, EdtPenNibListType = 0,
            EdtGradListType = 0, EdtToneListType = 0;

    // ---- text-tool font ----
    std::string fontFace;
    int32_t fontPoint = 0, fontSpacing = 0, fontLeading = 0, fontCharset = 0;
    bool fontItalic = false, fontBold = false, fontVertical = false, fontUnderline = false, fontStrikeOut = false,
         fontUseFont = false, fontPreview = false;
    std::string fontText;  // the last text typed; for the run only

    // ---- life cycle ----
    // Gathers the system facts, then loads fileIO, config, color, paper,
    // window and font. Always true.
    bool profileStartup();
    // Saves window (after collecting the layout), fileIO, config, color,
    // paper and font. Always true.
    bool profileExit();
    void profileInitSystem();

    // Each answers whether the section's key could be opened.
    bool loadFileIOSection();
    bool saveFileIOSection();
    bool loadConfigSection();
    bool saveConfigSection();
    bool loadColorSection();
    bool saveColorSection();
    bool loadPaperSection();
    bool savePaperSection();
    bool loadWindowSection();
    bool saveWindowSection();
    bool loadFontSection();
    bool saveFontSection();

    // The opacity of a tool group; 1.0 and nothing stored for other tools.
    void saveToolOpaque(TToolMode m, float op);
    float loadToolOpaque(TToolMode m) const;

    // Run by saveWindowSection before it writes, in this order: the main
    // window stores its placement, then the tool palette its layout.
    std::function<void(CAppProfile&)> savePosition;
    std::function<void(CAppProfile&)> saveToolSettings;

private:
    float* toolOpaqueField(TToolMode m);
};

// The program's one profile.
CAppProfile& appProfile();

// The main window's settings migration at its creation: true when the run
// counts as the first one (appVerID below 20); below 11 the gradient start
// file is cleared; appVerID becomes 20.
bool migrateSettings(CAppProfile& p);
