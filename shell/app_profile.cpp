/*
 * Keeps the program's settings in one CAppProfile, stored through platform::TRegistry under one
 * key per section. Each section lists its values once in a visit template, which runs with a
 * Reader to load (a missing value takes its default, and a value that exists but is unreadable is
 * reported to debug output) or with a Writer to save. Clamping is done after each load.
 * profileStartup first fixes the program, temp and preset folders and then loads the sections;
 * profileExit first runs the savePosition and saveToolSettings hooks through the window section
 * and then saves everything. Static link objects give the palette, canvas tools, preset pop-ups,
 * brush and nib sets, swatches and text tool live access to the same profile.
 */
#include "shell/app_profile.h"

#include "brush/grad_profile.h"

#include "docwindow/text_tool.h"
#include "docwindow/tool_settings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_services.h"
#include "controls/preset_popup_settings.h"
#include "platform/debug_out.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/command_line.h"
#include "toolpalette/palette_profile.h"

namespace fs = std::filesystem;

namespace appPrf {

namespace {
// Indexed by TSection, so it must hold secCount names in the enum's order.
constexpr const char* kSectionNames[secCount] = {"fileIO", "config", "color", "brush", "paper", "window", "font"};
}

// A section outside the table gives the empty name instead of reading past the array.
const char* sectionName(TSection s) { return s >= 0 && s < secCount ? kSectionNames[s] : ""; }

// For example secPaper gives the program's key followed by "\paper".
std::string sectionKey(TSection s) { return std::string(platform::kProgramRegistryKey) + "\\" + sectionName(s); }

}  // namespace appPrf

namespace {

using platform::TRegistry;

// A value that is stored but does not read as its field's type: text that is
// a number which does not fit the field failed to be taken; anything else is
// of the wrong type.
void reportBadValue(TRegistry& reg, const std::string& name)
{
    std::string text;
    bool number = false;
    // Reads the stored value back as text to decide which message fits.
    if (reg.ReadString(name, text) && !text.empty()) {
        double d;
        // std::from_chars does not accept a leading '+', so it is skipped by hand.
        const char* b = text.data() + (text[0] == '+' ? 1 : 0);
        auto r = std::from_chars(b, text.data() + text.size(), d);
        // A number counts only when the whole text parses. For example "99999999999" for an
        // int32_t field is a number that did not fit, so it reports a failed read; "abc" and
        // "12abc" report a wrong type. An out-of-range double such as "1e999" still counts as a
        // number.
        number = r.ec != std::errc::invalid_argument && r.ptr == text.data() + text.size();
    }
    const int id = number ? zbStr::S_PROFILE_READ_FAILED : zbStr::S_PROFILE_BAD_TYPE;
    // Goes only to debug output; the user is not told.
    exUtils::debugOut((zbConfig::formatText(id, name) + "\n").c_str());
}

// Fields may sit unaligned inside the packed records: they are reached
// through pointers and copied, never bound to references.
template <class T> T getField(const T* f)
{
    // memcpy copies the bytes whatever the alignment, so reading a packed field this way is well
    // defined.
    T v;
    std::memcpy(&v, f, sizeof v);
    return v;
}
template <class T> void putField(T* f, const T& v) { std::memcpy(f, &v, sizeof v); }

// Reads every value of a section visit into its field, default when missing
// or unreadable.
struct Reader {
    TRegistry& reg;
    // The field is always overwritten with v, whatever read answered. A missing value gives no
    // report, and only a stored value that fails to read is reported.
    template <class T, class Read> void take(const std::string& name, T* f, Read read)
    {
        T v{};
        if (!read(v) && reg.ValueExists(name)) reportBadValue(reg, name);
        putField(f, v);
    }
    void integer(const std::string& n, int32_t* f, int32_t def)
    {
        take(n, f, [&](int32_t& v) { return zBType::regReadInteger(reg, n, v, def); });
    }
    template <class T> void bits(const std::string& n, T* f, T def)
    {
        take(n, f, [&](T& v) { return zBType::regReadIntegerVar(reg, n, v, def); });
    }
    void boolean(const std::string& n, bool* f, bool def)
    {
        take(n, f, [&](bool& v) { return zBType::regReadBool(reg, n, v, def); });
    }
    // A byte-sized flag is stored as 0 or 1.
    void boolean(const std::string& n, uint8_t* f, bool def)
    {
        bool b = false;
        boolean(n, &b, def);
        *f = b ? 1 : 0;
    }
    void single(const std::string& n, float* f, float def)
    {
        take(n, f, [&](float& v) { return zBType::regReadFloat(reg, n, v, def); });
    }
    void text(const std::string& n, std::string* f, const std::string& def)
    {
        // Reads straight into the string field, since strings are not reached through getField and
        // putField.
        if (!zBType::regReadString(reg, n, *f, def) && reg.ValueExists(n)) reportBadValue(reg, n);
    }
};

// Writes every value of a section visit; a failed write is skipped.
struct Writer {
    TRegistry& reg;
    void integer(const std::string& n, int32_t* f, int32_t) { zBType::regWriteInteger(reg, n, getField(f)); }
    template <class T> void bits(const std::string& n, T* f, T) { zBType::regWriteIntegerVar(reg, n, getField(f)); }
    void boolean(const std::string& n, bool* f, bool) { zBType::regWriteBool(reg, n, *f); }
    void boolean(const std::string& n, uint8_t* f, bool) { zBType::regWriteBool(reg, n, *f != 0); }
    void single(const std::string& n, float* f, float) { zBType::regWriteFloat(reg, n, getField(f)); }
    void text(const std::string& n, std::string* f, const std::string&) { zBType::regWriteString(reg, n, *f); }
};

// ---- the value tables of the sections, in loading order ----

template <class V> void visitFileIO(CAppProfile& p, V& v)
{
    // The default folder for the palette, tone, gradient and pen files.
    const std::string preset = vclUtil::joinPath(p.presetPath, "preset");
    // No remembered folder until the user picks one: the file dialogs then
    // open in the pictures folder, else home (beside the program is no
    // user's folder here).
    v.text("loadPath", &p.loadPath, "");
    v.text("savePath", &p.savePath, "");
    v.text("eventPath", &p.eventPath, "");
    v.text("palPath", &p.palPath, preset);
    v.text("palFile", &p.palFile, "");
    v.text("tonePath", &p.tonePath, preset);
    v.text("toneFile", &p.toneFile, "");
    v.text("gradPath2", &p.gradPath, preset);
    v.text("gradFile2", &p.gradFile, "");
    v.text("penPath", &p.penPath, preset);
    v.text("nibFile", &p.nibFile, "");
    v.text("brushFile", &p.brushFile, "");
    // The default 1 survives the two-bit mask applied after loading.
    v.bits("FileIODir", &p.FileIODir, uint32_t(1));
    v.integer("pictLoadExtIdx", &p.pictLoadExtIdx, 1);
    v.integer("eventLoadExtIdx", &p.eventLoadExtIdx, 1);
    v.boolean("silentFileIO", &p.silentFileIO, false);
    v.boolean("jpegUseProgressive", &p.jpegUseProgressive, false);
    v.boolean("jpegUseSmooth", &p.jpegUseSmooth, false);
    v.integer("jpegValSmooth", &p.jpegValSmooth, 0);
    v.integer("jpegQType", &p.jpegQType, 1);
    v.integer("jpegQuality", &p.jpegQuality, 90);
    v.integer("jpegQVHigh", &p.jpegQVHigh, 100);
    v.integer("jpegQHigh", &p.jpegQHigh, 90);
    v.integer("jpegQStd", &p.jpegQStd, 75);
    v.integer("jpegQLow", &p.jpegQLow, 50);
    v.integer("psdSaveVer", &p.psdSaveVer, 6);
}

template <class V> void visitConfig(CAppProfile& p, V& v)
{
    // Read by migrateSettings to decide which old settings to reset.
    v.integer("appVerID", &p.appVerID, 0);
    v.integer("gridW", &p.gridSize.x, 32);
    v.integer("gridH", &p.gridSize.y, 32);
    v.integer("undoMax", &p.undoMax, 100);
    v.integer("fillLimit", &p.fillLimit, 20);
    v.integer("fillTarget", &p.fillTarget, 0);
    v.integer("wandLimit", &p.wandLimit, 20);
    v.integer("wandTarget", &p.wandTarget, 0);
    v.boolean("fillAntiAlias", &p.fillAntiAlias, false);
    v.boolean("wandAntiAlias", &p.wandAntiAlias, false);
    v.integer("gradType", &p.gradType, 0);
    v.integer("gradMap", &p.gradMap, 0);
    v.integer("gradRep", &p.gradRep, 0);
    v.integer("gradRepCnt", &p.gradRepCnt, 1);
    v.boolean("ignoreTablet", &p.ignoreTablet, false);
    v.integer("eventWait", &p.eventWait, 0);
    v.integer("tabletType", &p.tabletType, 0);
    v.integer("mouseMBtnFunc", &p.mouseMBtnFunc, 0);
    v.boolean("DrawToolMode", &p.DrawToolMode, false);
    v.boolean("AutoFreeHand", &p.AutoFreeHand, false);
    v.boolean("ShortcutMode", &p.UseOldShortCut, false);
    v.boolean("UseGrabCtrl", &p.UseGrabCtrl, true);
    v.boolean("PlayAntiOff", &p.PlayAntiOff, true);
    v.boolean("ForceDispParam", &p.ForceDispParam, false);
    // The default 7 sets all three bits that loadConfigSection keeps.
    v.bits("AutoSizeAdjust", &p.EnbAutoSize, uint32_t(7));
    v.boolean("RotZoomDblClk", &p.RotZoomDblClk, true);
    v.boolean("RotGrabDblClk", &p.RotGrabDblClk, true);
    v.boolean("rgbPalBarFixed", &p.rgbPalBarFixed, true);
    v.boolean("useRBtnColPicker", &p.useRBtnPicker, true);
    v.boolean("useAutoScroll", &p.useAutoScroll, false);
    v.boolean("useFilePreview", &p.useFilePreview, true);
    v.boolean("useZoomAntialias", &p.useZoomAntialias, true);
    v.boolean("showScrollBar", &p.showScrollBar, false);
    v.boolean("titleFullpath", &p.titleFullpath, false);
    v.single("opaquePaint", &p.opaquePaint, 1.0f);
    v.single("opaqueAreaFill", &p.opaqueAreaFill, 1.0f);
    v.single("opaqueSeedFill", &p.opaqueSeedFill, 1.0f);
    v.single("opaqueGradate", &p.opaqueGradate, 1.0f);
    v.single("opaqueDraw", &p.opaqueDraw, 1.0f);
    v.single("opaqueLine", &p.opaqueLine, 1.0f);
    v.single("opaqueFont", &p.opaqueFont, 1.0f);
    v.boolean("UseLastFile", &p.UseLastFile, true);
    v.integer("PresetSaveAsQuit", &p.PresetSaveAsQuit, 0);
    v.bits("GridColor", &p.GridColor, uint32_t(0x80000000u));
    v.boolean("DrawToolAutoSave", &p.DrawToolAutoSave, true);
    v.integer("DrawToolCursor", &p.DrawToolCursor, 0);
    v.integer("OtherToolCursor", &p.OtherToolCursor, 0);
    v.text("CursorFile", &p.CursorFile, "");
    v.boolean("BrushGhost", &p.BrushGhost, false);
    v.boolean("ShowGhostCenter", &p.ShowGhostCenter, true);
    v.boolean("CellExchange", &p.CellExchange, false);
    v.boolean("ToolFindNext", &p.ToolFindNext, true);
    v.boolean("UseVertSlider", &p.UseVertSlider, true);
    v.bits("ToolSubMode", &p.ToolSubMode, uint32_t(0));
}

template <class V> void visitColor(CAppProfile& p, V& v)
{
    // Each colour is stored as the raw bits of an sBGRA value, through regReadIntegerVar.
    v.bits("fgCol", &p.colorFG, sBGRA{{{0, 0, 0, 0}}});
    v.bits("bgCol", &p.colorBG, sBGRA{{{0xFF, 0xFF, 0xFF, 0}}});
}

template <class V> void visitPaper(CAppProfile& p, V& v)
{
    // The names carry the table index. For example entry 2 uses "unit2", "dpi2", "w2", "h2" and
    // "transparent2".
    for (int i = 0; i < appPrf::kPaperSizeCount; ++i) {
        auto& e = p.paperSizeTbl[i];
        const std::string d = std::to_string(i);
        v.integer("unit" + d, &e.unit, 0);
        v.integer("dpi" + d, &e.dpi, 72);
        v.single("w" + d, &e.width, 640.0f);
        v.single("h" + d, &e.height, 480.0f);
        v.boolean("transparent" + d, &e.transparent, false);
    }
}

template <class V> void visitFont(CAppProfile& p, V& v)
{
    v.text("face", &p.fontFace, "");
    v.integer("point", &p.fontPoint, 0);
    v.integer("charset", &p.fontCharset, -1);
    v.integer("spacing", &p.fontSpacing, 0);
    v.integer("leading", &p.fontLeading, 0);
    v.boolean("italic", &p.fontItalic, false);
    v.boolean("bold", &p.fontBold, false);
    v.boolean("vertical", &p.fontVertical, false);
    v.boolean("underline", &p.fontUnderline, false);
    v.boolean("strikeout", &p.fontStrikeOut, false);
    v.boolean("useFont", &p.fontUseFont, true);
    v.boolean("usePreview", &p.fontPreview, true);
}

// The window section, part one: the main window and the text tool's window.
template <class V> void visitMainWindows(CAppProfile& p, V& v)
{
    // A -1 means no stored position or size; clampWindowSide leaves negative sizes alone.
    v.integer("mainWinX", &p.mainWinPos.x, -1);
    v.integer("mainWinY", &p.mainWinPos.y, -1);
    v.integer("mainWinW", &p.mainWinSize.x, -1);
    v.integer("mainWinH", &p.mainWinSize.y, -1);
    v.boolean("mainWinMax", &p.mainWinMax, true);
    v.boolean("childWinMax", &p.childWinMax, false);
}
template <class V> void visitFontDialog(CAppProfile& p, V& v)
{
    v.integer("fontDlgX", &p.fontDlgPos.x, -1);
    v.integer("fontDlgY", &p.fontDlgPos.y, -1);
    v.integer("fontDlgW", &p.fontDlgSize.x, -1);
    v.integer("fontDlgH", &p.fontDlgSize.y, -1);
}

// For example formName(3, "X") gives "FloatForm3X" and paneName(5, "Collapse") gives
// "FloatPane5Collapse".
std::string formName(int i, const char* what) { return "FloatForm" + std::to_string(i) + what; }
std::string paneName(int k, const char* what) { return "FloatPane" + std::to_string(k) + what; }
constexpr const char* kFormValues[] = {"PaneCount", "Visible", "X", "Y", "Width", "Height"};
// These lists are the complete value suffixes that saveWindowSection deletes before writing a
// layout.
constexpr const char* kPaneValues[] = {"ParentForm", "PaneIndex", "ViewCount", "ActiveView", "Collapse"};

// One floating window without its pane count (read apart: it decides
// whether the window is there at all).
template <class V> void visitFloatForm(zBType::TDockFloatFormParam& f, int i, V& v)
{
    v.boolean(formName(i, "Visible"), &f.Visible, true);
    v.integer(formName(i, "X"), &f.X, 0);
    v.integer(formName(i, "Y"), &f.Y, 0);
    v.integer(formName(i, "Width"), &f.Width, 0);
    v.integer(formName(i, "Height"), &f.Height, 0);
}

// k is the pane's running index across all forms, not its index within its own form.
template <class V> void visitFloatPane(appPrf::TDockFloatPaneParam& pane, int k, V& v)
{
    v.integer(paneName(k, "ParentForm"), &pane.ParentForm, -1);
    v.integer(paneName(k, "PaneIndex"), &pane.PaneIndex, -1);
    v.integer(paneName(k, "ViewCount"), &pane.ViewCount, 0);
    v.integer(paneName(k, "ActiveView"), &pane.ActiveView, -1);
    v.boolean(paneName(k, "Collapse"), &pane.Collapse, false);
}

// The palette window, the eleven views and the list settings.
template <class V> void visitPaletteLayout(CAppProfile& p, V& v)
{
    v.boolean("ToolFormVisible", &p.ToolFormParam.Visible, true);
    v.integer("ToolFormX", &p.ToolFormParam.X, -1);
    v.integer("ToolFormY", &p.ToolFormParam.Y, -1);
    v.integer("ToolFormWidth", &p.ToolFormParam.Width, -1);
    v.integer("ToolFormHeight", &p.ToolFormParam.Height, -1);
    // Each view stores six values under its prefix, for example "LayerViewWidth".
    const std::pair<const char*, zBType::TDockFloatViewParam*> views[] = {
        {"OptionView", &p.OptionViewParam},       {"NavigatorView", &p.NavigatorViewParam},
        {"LoupeView", &p.LoupeViewParam},         {"ZB5OptionView", &p.ZB5OptionViewParam},
        {"InfomationView", &p.InfomationViewParam}, {"ColorView", &p.ColorViewParam},
        {"SwatchView", &p.SwatchViewParam},       {"BrushListView", &p.BrushListViewParam},
        {"LayerView", &p.LayerViewParam},         {"MaskView", &p.MaskViewParam},
        {"EventView", &p.EventViewParam},
    };
    for (const auto& [prefix, view] : views) {
        const std::string s = prefix;
        v.integer(s + "ParentForm", &view->ParentForm, -1);
        v.integer(s + "ParentPane", &view->ParentPane, -1);
        v.integer(s + "ViewIndex", &view->ViewIndex, -1);
        v.boolean(s + "Visible", &view->Visible, true);
        v.integer(s + "Width", &view->Width, -1);
        v.integer(s + "Height", &view->Height, -1);
    }
    // The two shorts are stored together as the raw bits of TSizeShort.
    v.bits("NavigatorContains", &p.NavigatorContains, appPrf::TSizeShort{-1, -1});
    v.boolean("PreviewCounterRotate", &p.PreviewCounterRotate, false);
    v.boolean("OptionListDblClick", &p.OptionListDblClick, false);
    v.integer("ColorSampler", &p.ColorSampler, 3);
    v.integer("SwathListType", &p.SwathListType, -1);
    v.integer("BrushListType", &p.BrushListType, -1);
    v.integer("EventCapacity", &p.EventCapacity, -1);
    v.integer("LayerListType", &p.LayerListType, -1);
    v.integer("MaskListType", &p.MaskListType, -1);
    v.integer("LoupeMagnification", &p.LoupeMagnification, 2);
    v.boolean("LoupeCenter", &p.LoupeCenter, true);
    v.integer("LoupeStroking", &p.LoupeStroking, 1);
    const std::pair<const char*, sSize*> sizes[] = {
        {"PopBrushList", &p.PopBrushListSize},
        {"PopPenNibList", &p.PopPenNibListSize},
        {"PopGradList", &p.PopGradListSize},
        {"PopToneList", &p.PopToneListSize},
    };
    for (const auto& [prefix, size] : sizes) {
        v.integer(std::string(prefix) + "Width", &size->x, -1);
        v.integer(std::string(prefix) + "Height", &size->y, -1);
    }
    const std::pair<const char*, int32_t*> types[] = {
        {"PopBrushListType", &p.PopBrushListType},   {"PopPenNibListType", &p.PopPenNibListType},
        {"PopGradListType", &p.PopGradListType},     {"PopToneListType", &p.PopToneListType},
        {"PopGradPrevType", &p.PopGradPrevType},     {"PopTonePrevType", &p.PopTonePrevType},
        {"EdtBrushListType", &p.EdtBrushListType},   {"EdtPenNibListType", &p.EdtPenNibListType},
        {"EdtGradListType", &p.EdtGradListType},     {"EdtToneListType", &p.EdtToneListType},
    };
    for (const auto& [name, field] : types) v.integer(name, field, -1);
}

// Opens (creating) a section's key.
bool openSection(TRegistry& reg, appPrf::TSection s) { return reg.OpenKey(appPrf::sectionKey(s), true); }

// Fails only when the section key cannot be opened; missing values do not count as failure.
template <class Visit> bool loadSection(CAppProfile& p, appPrf::TSection s, Visit visit)
{
    TRegistry reg;
    if (!openSection(reg, s)) return false;
    Reader r{reg};
    visit(p, r);
    return true;
}

template <class Visit> bool saveSection(CAppProfile& p, appPrf::TSection s, Visit visit)
{
    TRegistry reg;
    if (!openSection(reg, s)) return false;
    Writer w{reg};
    visit(p, w);
    // Closes the key once every value of the visit is written.
    reg.CloseKey();
    return true;
}

// Goes through getField and putField because the field may be unaligned. For example a stored
// jpegQType of 9 becomes 4.
void clampVar(int32_t* f, int32_t lo, int32_t hi) { putField(f, std::clamp(getField(f), lo, hi)); }

// A stored window size that is not negative, limited to 200 .. the screen.
void clampWindowSide(int32_t* f, int32_t screen)
{
    // A negative size stays, meaning no stored size.
    int32_t v = getField(f);
    if (v < 0) return;
    v = std::max(v, 200);
    // For example 150 becomes 200, and 5000 on a 1920-wide screen becomes 1920. A screen smaller
    // than 200 still allows 200, and a screen of 0 or less leaves only the lower bound.
    if (screen > 0) v = std::min(v, std::max(screen, 200));
    putField(f, v);
}

std::string withSlash(std::string s)
{
    // Empty text becomes "/".
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

CAppProfile& appProfile()
{
    // Built on first call and shared by every caller, including the link objects below.
    static CAppProfile p;
    return p;
}

void CAppProfile::profileInitSystem()
{
    platformNT = true;
    std::error_code ec;
    // The folder of the executable taken from /proc/self/exe; when that fails, the working
    // directory. If both fail, the empty path becomes "/".
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    appPath = withSlash(ec ? fs::current_path(ec).string() : exe.parent_path().string());
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is absolute.
    tmpPath = withSlash(tmp && *tmp == '/' ? tmp : "/tmp");
    // $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string data;
    if (xdg && *xdg == '/') {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        data = std::string(home ? home : "") + "/.local/share";
    }
    // Errors are taken into ec instead of thrown, so a folder that cannot be made does not stop
    // startup.
    fs::create_directories(data, ec);
    // The preset folder is the program's own subfolder of the data folder.
    presetPath = withSlash(data) + "Tamblewick/Lorvane5";
}

bool CAppProfile::profileStartup()
{
    // Must run first: loadFileIOSection compares stored paths with appPath and uses presetPath for
    // defaults. The result is true even when a section fails to load.
    profileInitSystem();
    loadFileIOSection();
    loadConfigSection();
    loadColorSection();
    loadPaperSection();
    loadWindowSection();
    loadFontSection();
    return true;
}

bool CAppProfile::profileExit()
{
    // Runs first, so the savePosition and saveToolSettings hooks copy their values into the
    // profile before any writing. The result is true even when a section fails to save.
    saveWindowSection();
    saveFileIOSection();
    saveConfigSection();
    saveColorSection();
    savePaperSection();
    saveFontSection();
    return true;
}

bool CAppProfile::loadFileIOSection()
{
    // The generic lambda lets loadSection pass its Reader.
    if (!loadSection(*this, appPrf::secFileIO, [](CAppProfile& p, auto& v) { visitFileIO(p, v); })) return false;
    // Earlier versions stored the program's folder as the default of these.
    for (std::string* f : {&loadPath, &savePath, &eventPath})
        if (!appPath.empty() && *f == appPath) f->clear();
    clampVar(&jpegValSmooth, 0, 100);
    clampVar(&jpegQType, 0, 4);
    for (int32_t* q : {&jpegQuality, &jpegQVHigh, &jpegQHigh, &jpegQStd, &jpegQLow}) clampVar(q, 0, 100);
    clampVar(&psdSaveVer, 3, 7);
    // Keeps the two low bits. For example a stored 6 becomes 2.
    FileIODir &= 3u;
    return true;
}

bool CAppProfile::saveFileIOSection()
{
    return saveSection(*this, appPrf::secFileIO, [](CAppProfile& p, Writer& w) {
        // appPath is copied because text takes a non-const pointer. It is written here but not
        // read back by visitFileIO; on load it matters only through the path check above.
        std::string app = p.appPath;
        w.text("appPath", &app, "");
        visitFileIO(p, w);
    });
}

bool CAppProfile::loadConfigSection()
{
    if (!loadSection(*this, appPrf::secConfig, [](CAppProfile& p, auto& v) { visitConfig(p, v); })) return false;
    clampVar(&mouseMBtnFunc, 0, 10);
    // These two are not in the stored table; they are set to true on every load.
    EnbLblDrag = true;
    EnbLblDblClk = true;
    // Sizes, divisors and indexes of fixed tables.
    clampVar(&gridSize.x, 2, 32767);
    clampVar(&gridSize.y, 2, 32767);
    // The repeat count stays at least 1.
    clampVar(&gradRepCnt, 1, INT32_MAX);
    clampVar(&eventWait, 0, INT32_MAX);
    clampVar(&tabletType, 0, 1);
    clampVar(&DrawToolCursor, 0, 1);
    clampVar(&OtherToolCursor, 0, 1);
    clampVar(&PresetSaveAsQuit, 0, 2);
    EnbAutoSize &= 7u;
    for (float* o : {&opaquePaint, &opaqueAreaFill, &opaqueSeedFill, &opaqueGradate, &opaqueDraw, &opaqueLine,
                     &opaqueFont})
        *o = std::clamp(*o, 0.0f, 1.0f);
    // The gradient set starts from the stored common attributes and keeps
    // them while the program runs.
    SGradProfile& g = gradProfile::profile();
    // The gradient set takes these values at start. saveConfigSection copies them back before
    // saving, so what is stored is what the gradient set holds at exit.
    g.gradType = gradType, g.gradMap = gradMap, g.gradRep = gradRep, g.gradRepCnt = gradRepCnt;
    return true;
}

bool CAppProfile::saveConfigSection()
{
    const SGradProfile& g = gradProfile::profile();
    gradType = g.gradType, gradMap = g.gradMap, gradRep = g.gradRep, gradRepCnt = g.gradRepCnt;
    return saveSection(*this, appPrf::secConfig, [](CAppProfile& p, Writer& w) { visitConfig(p, w); });
}

bool CAppProfile::loadColorSection()
{
    if (!loadSection(*this, appPrf::secColor, [](CAppProfile& p, auto& v) { visitColor(p, v); })) return false;
    // A gradient set read at start takes these as its end colours.
    SGradProfile& g = gradProfile::profile();
    // Only the loading side couples these: saveColorSection writes colorFG and colorBG as they
    // stand and does not copy back from the gradient set.
    g.colorFG = colorFG, g.colorBG = colorBG;
    return true;
}

bool CAppProfile::saveColorSection()
{
    return saveSection(*this, appPrf::secColor, [](CAppProfile& p, Writer& w) { visitColor(p, w); });
}

bool CAppProfile::loadPaperSection()
{
    if (!loadSection(*this, appPrf::secPaper, [](CAppProfile& p, auto& v) { visitPaper(p, v); })) return false;
    // The resolution divides and the sizes are sizes.
    for (auto& e : paperSizeTbl) {
        // dpi stays at least 1, and widths and heights below zero become 0.
        clampVar(&e.dpi, 1, INT32_MAX);
        putField(&e.width, std::max(getField(&e.width), 0.0f));
        putField(&e.height, std::max(getField(&e.height), 0.0f));
    }
    return true;
}

bool CAppProfile::savePaperSection()
{
    return saveSection(*this, appPrf::secPaper, [](CAppProfile& p, Writer& w) { visitPaper(p, w); });
}

bool CAppProfile::loadFontSection()
{
    return loadSection(*this, appPrf::secFont, [](CAppProfile& p, auto& v) { visitFont(p, v); });
}

bool CAppProfile::saveFontSection()
{
    return saveSection(*this, appPrf::secFont, [](CAppProfile& p, Writer& w) { visitFont(p, w); });
}

bool CAppProfile::loadWindowSection()
{
    TRegistry reg;
    if (!openSection(reg, appPrf::secWindow)) return false;
    Reader r{reg};
    visitMainWindows(*this, r);
    const sSize screen = platform::screen().primaryScreenSize();
    clampWindowSide(&mainWinSize.x, screen.x);
    clampWindowSide(&mainWinSize.y, screen.y);
    visitFontDialog(*this, r);

    r.integer("FloatFormCount", &FloatFormCount, 0);
    // The form count is limited to the FloatForms array.
    clampVar(&FloatFormCount, 0, appPrf::kMaxFloatForms);
    int pane = 0;
    for (int i = 0; i < FloatFormCount; ++i) {
        auto& f = FloatForms[i];
        // Each form slot starts zeroed, so a skipped form keeps a PaneCount of 0.
        f = {};
        // A window whose pane count is missing is absent; the pane numbering
        // does not advance for it.
        if (!reg.ValueExists(formName(i, "PaneCount"))) continue;
        r.integer(formName(i, "PaneCount"), &f.PaneCount, 0);
        // Limits the form's panes to the slots still free in FloatPanes, so the running pane index
        // never passes its end. For example, if all but two slots are used, a stored count of 5
        // becomes 2.
        clampVar(&f.PaneCount, 0, appPrf::kMaxFloatPanes - pane);
        visitFloatForm(f, i, r);
        for (int k = 0, n = getField(&f.PaneCount); k < n; ++k, ++pane) visitFloatPane(FloatPanes[pane], pane, r);
    }
    visitPaletteLayout(*this, r);
    // Magnification stays at least 1.
    clampVar(&LoupeMagnification, 1, INT32_MAX);
    return true;
}

bool CAppProfile::saveWindowSection()
{
    if (savePosition) savePosition(*this);
    if (saveToolSettings) saveToolSettings(*this);
    TRegistry reg;
    if (!openSection(reg, appPrf::secWindow)) return false;
    Writer w{reg};
    visitMainWindows(*this, w);
    visitFontDialog(*this, w);
    // No value of a former, larger layout may remain.
    for (int i = 0; i < std::max(appPrf::kMaxFloatForms, appPrf::kMaxFloatPanes); ++i) {
        for (const char* v : kFormValues) reg.DeleteValue(formName(i, v));
        for (const char* v : kPaneValues) reg.DeleteValue(paneName(i, v));
    }
    int32_t count = std::clamp(FloatFormCount, 0, appPrf::kMaxFloatForms);
    w.integer("FloatFormCount", &count, 0);
    int pane = 0;
    for (int i = 0; i < count; ++i) {
        auto& f = FloatForms[i];
        // Uses the same limits as loading, so the saved panes get the same running numbers that
        // loadWindowSection reads back.
        int32_t panes = std::clamp(getField(&f.PaneCount), 0, appPrf::kMaxFloatPanes - pane);
        w.integer(formName(i, "PaneCount"), &panes, 0);
        visitFloatForm(f, i, w);
        for (int k = 0; k < panes; ++k, ++pane) visitFloatPane(FloatPanes[pane], pane, w);
    }
    visitPaletteLayout(*this, w);
    reg.CloseKey();
    return true;
}

float* CAppProfile::toolOpaqueField(TToolMode m)
{
    // Only the low seven bits of the mode choose the field. TOOL_AREAFILL and TOOL_FREELINE share
    // opaqueAreaFill, and any other mode has no field.
    switch (TToolMode(m & 0x7F)) {
    case TOOL_PEN: return &opaquePaint;
    case TOOL_AREAFILL:
    case TOOL_FREELINE: return &opaqueAreaFill;
    case TOOL_FILL: return &opaqueSeedFill;
    case TOOL_GRAD: return &opaqueGradate;
    case TOOL_DRAW: return &opaqueDraw;
    case TOOL_LINE: return &opaqueLine;
    case TOOL_TEXT: return &opaqueFont;
    default: return nullptr;
    }
}

void CAppProfile::saveToolOpaque(TToolMode m, float op)
{
    // A mode without a field is ignored.
    if (float* f = toolOpaqueField(m)) *f = op;
}

float CAppProfile::loadToolOpaque(TToolMode m) const
{
    // const_cast only reuses the lookup; the field is read, never written.
    const float* f = const_cast<CAppProfile*>(this)->toolOpaqueField(m);
    // A mode without a field reads as fully opaque.
    return f ? *f : 1.0f;
}

bool migrateSettings(CAppProfile& p)
{
    // True when the stored version is below 20, including a profile with no stored version, whose
    // default is 0.
    const bool first = p.appVerID < 20;
    // Only settings older than version 11 lose their gradient file.
    if (p.appVerID < 11) p.gradFile.clear();
    // The raised version is saved with the config section at exit.
    p.appVerID = 20;
    return first;
}

// ---- the palette's view of the profile ----

namespace {

// Each accessor reads appProfile() at the time of the call. The references it hands out let the
// palette change profile fields directly, and those changes are saved at exit.
class TProfilePaletteLink final : public IPaletteProfile {
public:
    TProfilePaletteLink() { paletteProfile::install(this); }
    bool toolFindNext() const override { return appProfile().ToolFindNext; }
    bool autoFreeHand() const override { return appProfile().AutoFreeHand; }
    bool rotGrabDblClk() const override { return appProfile().RotGrabDblClk; }
    bool rotZoomDblClk() const override { return appProfile().RotZoomDblClk; }
    int32_t drawToolCursor() const override { return appProfile().DrawToolCursor; }
    int32_t otherToolCursor() const override { return appProfile().OtherToolCursor; }
    std::string cursorFile() const override { return appProfile().CursorFile; }
    int32_t presetSaveAsQuit() const override { return appProfile().PresetSaveAsQuit; }
    bool useVertSlider() const override { return appProfile().UseVertSlider; }
    bool useLastFile() const override { return appProfile().UseLastFile; }
    std::string& presetFile(int k) override
    {
        CAppProfile& p = appProfile();
        std::string* const files[5] = {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile};
        // The index is taken modulo 5: 0 brush, 1 nib, 2 palette, 3 gradient, 4 tone. For example
        // 7 gives palFile.
        return *files[size_t(k) % 5];
    }
    sBGRA& colorFG() override { return appProfile().colorFG; }
    sBGRA& colorBG() override { return appProfile().colorBG; }
    int32_t& eventWait() override { return appProfile().eventWait; }
    uint32_t& toolSubMode() override { return appProfile().ToolSubMode; }
    zBType::TDockFloatFormParam& toolFormParam() override { return appProfile().ToolFormParam; }
    int32_t& floatFormCount() override { return appProfile().FloatFormCount; }
    zBType::TDockFloatFormParam* floatForms() override { return appProfile().FloatForms; }
    zBType::TDockFloatPaneParam* floatPanes() override { return appProfile().FloatPanes; }
    zBType::TDockFloatViewParam& viewParam(TPaletteView v) override
    {
        CAppProfile& p = appProfile();
        // Indexed by TPaletteView, so this order must follow that enum, not the order of
        // visitPaletteLayout.
        zBType::TDockFloatViewParam* const views[pvCount] = {
            &p.OptionViewParam, &p.NavigatorViewParam, &p.InfomationViewParam, &p.ColorViewParam,
            &p.SwatchViewParam, &p.BrushListViewParam, &p.LayerViewParam,      &p.MaskViewParam,
            &p.EventViewParam,  &p.LoupeViewParam,     &p.ZB5OptionViewParam};
        return *views[size_t(v) % pvCount];
    }
    int16_t& navigatorContainsX() override { return appProfile().NavigatorContains.x; }
    int16_t& navigatorContainsY() override { return appProfile().NavigatorContains.y; }
    bool& previewCounterRotate() override { return appProfile().PreviewCounterRotate; }
    int32_t& loupeMagnification() override { return appProfile().LoupeMagnification; }
    bool& loupeCenter() override { return appProfile().LoupeCenter; }
    bool forceDispParam() const override { return appProfile().ForceDispParam; }
    bool cellExchange() const override { return appProfile().CellExchange; }
    int32_t& colorSampler() override { return appProfile().ColorSampler; }
    bool& rgbPalBarFixed() override { return appProfile().rgbPalBarFixed; }
    int32_t& swatchListType() override { return appProfile().SwathListType; }
    int32_t& brushListType() override { return appProfile().BrushListType; }
    int32_t& layerListType() override { return appProfile().LayerListType; }
    int32_t& maskListType() override { return appProfile().MaskListType; }
    bool drawToolAutoSave() const override { return appProfile().DrawToolAutoSave; }
    bool enbLblDrag() const override { return appProfile().EnbLblDrag; }
    bool enbLblDblClk() const override { return appProfile().EnbLblDblClk; }
    void saveToolOpaque(uint8_t m, float op) override { appProfile().saveToolOpaque(TToolMode(m), op); }
    int32_t& fillLimit() override { return appProfile().fillLimit; }
    int32_t& fillTarget() override { return appProfile().fillTarget; }
    bool& fillAntiAlias() override { return appProfile().fillAntiAlias; }
    int32_t& wandLimit() override { return appProfile().wandLimit; }
    int32_t& wandTarget() override { return appProfile().wandTarget; }
    bool& wandAntiAlias() override { return appProfile().wandAntiAlias; }
    int32_t& presetEditorListType(int e) override
    {
        CAppProfile& p = appProfile();
        // The order here is brush, nib, tone, gradient, indexed by e modulo 4.
        int32_t* const types[4] = {&p.EdtBrushListType, &p.EdtPenNibListType, &p.EdtToneListType, &p.EdtGradListType};
        return *types[size_t(e) % 4];
    }
    std::string& loadPath() override { return appProfile().loadPath; }
    bool& optionListDblClick() override { return appProfile().OptionListDblClick; }
    int32_t& loupeStroking() override { return appProfile().LoupeStroking; }
    int32_t& eventCapacity() override { return appProfile().EventCapacity; }
};

// The palette is handed the raw FloatForms and FloatPanes arrays, so both sides must agree on
// their bounds.
static_assert(kPaletteMaxFloatForms == appPrf::kMaxFloatForms && kPaletteMaxFloatPanes == appPrf::kMaxFloatPanes);

// Installed with the profile: every program that has the profile gives it
// to the palette.
TProfilePaletteLink g_paletteLink;

// The canvas tools' view of the profile, installed the same way.
SToolSettings toolSettingsOfProfile()
{
    const CAppProfile& p = appProfile();
    // Returns a fresh copy, so later changes to the profile show only on the next call.
    return SToolSettings{p.UseOldShortCut, p.fillAntiAlias, p.wandAntiAlias, p.OtherToolCursor};
}
// The comma expression runs the install during static initialization; the bool only gives it a
// place to run.
const bool g_toolSettingsLink = (toolSettings::install(&toolSettingsOfProfile), true);

// The preset pop-ups' display types, sizes and preview heights.
SPresetPopupSettings presetPopupSettingsOfProfile(TPresetPopupKind kind)
{
    CAppProfile& p = appProfile();
    switch (kind) {
    // The brush and nib pop-ups have no preview type, so that slot is nullptr. The default case
    // gives an empty result for any other kind.
    case ppkBrush: return {&p.PopBrushListType, &p.PopBrushListSize, nullptr};
    case ppkNib: return {&p.PopPenNibListType, &p.PopPenNibListSize, nullptr};
    case ppkGradient: return {&p.PopGradListType, &p.PopGradListSize, &p.PopGradPrevType};
    case ppkTone: return {&p.PopToneListType, &p.PopToneListSize, &p.PopTonePrevType};
    default: return {};
    }
}
const bool g_presetPopupLink = (presetPopup::installSettings(&presetPopupSettingsOfProfile), true);

// Where the palette's brush, nib and swatch sets look for their default
// files at start, and where they remember the files they loaded.
class TProfileSetLinks final : public IBrushSetProfile, public INibSetProfile {
public:
    TProfileSetLinks()
    {
        // The same object serves as both the brush profile and the nib profile.
        penMtdMngr::setProfile(this);
        penShpMngr::setProfile(this);
    }
    std::string brushFile() const override { return appProfile().brushFile; }
    void setBrushFile(const std::string& v) override { appProfile().brushFile = v; }
    std::string nibFile() const override { return appProfile().nibFile; }
    void setNibFile(const std::string& v) override { appProfile().nibFile = v; }
    std::string penPath() const override { return appProfile().penPath; }
    void setPenPath(const std::string& v) override { appProfile().penPath = v; }
    std::string presetPath() const override { return appProfile().presetPath; }
    std::string appPath() const override { return appProfile().appPath; }
};
TProfileSetLinks g_setLinks;

// The palette asks for its own swatch files; these dialogs answer nothing.
class TProfileSwatchLink final : public Swatch::ISwatchServices {
public:
    std::string palFile() override { return appProfile().palFile; }
    void setPalFile(const std::string& p) override { appProfile().palFile = p; }
    std::string palPath() override { return appProfile().palPath; }
    void setPalPath(const std::string& d) override { appProfile().palPath = d; }
    std::string presetPath() override { return appProfile().presetPath; }
    std::string appPath() override { return appProfile().appPath; }
    bool openPaletteDialog(const std::string&, std::string&) override { return false; }
    bool savePaletteDialog(const std::string&, std::string&) override { return false; }
};
// The swatch side receives shared ownership of the link.
const bool g_swatchLink = (Swatch::install(std::make_shared<TProfileSwatchLink>()), true);

// The text window's settings: the profile's font section.
void loadTextTool(STextToolSettings& s)
{
    const CAppProfile& p = appProfile();
    s.dlgPos = p.fontDlgPos;
    s.dlgSize = p.fontDlgSize;
    s.face = p.fontFace;
    s.point = p.fontPoint;
    s.spacing = p.fontSpacing;
    s.leading = p.fontLeading;
    s.charset = p.fontCharset;
    s.italic = p.fontItalic;
    s.bold = p.fontBold;
    s.useFont = p.fontUseFont;
    s.preview = p.fontPreview;
    // Empty text leaves the tool's own text as it is. fontText is not in visitFont, so it lasts
    // only while the program runs.
    if (!p.fontText.empty()) s.text = p.fontText;
}
void saveTextTool(const STextToolSettings& s)
{
    CAppProfile& p = appProfile();
    p.fontDlgPos = s.dlgPos;
    p.fontDlgSize = s.dlgSize;
    p.fontFace = s.face;
    p.fontPoint = s.point;
    p.fontSpacing = s.spacing;
    p.fontLeading = s.leading;
    p.fontCharset = s.charset;
    p.fontItalic = s.italic;
    p.fontBold = s.bold;
    p.fontUseFont = s.useFont;
    p.fontPreview = s.preview;
    p.fontText = s.text;
}
// Hands the load and save pair to the text tool during static initialization.
const bool g_textToolLink = (textTool::installProfile({loadTextTool, saveTextTool}), true);

}  // namespace
