/*
 * Answers the open and save dialogs' questions about each file type and loads their previews. Most
 * answers come from two tables indexed by TOpenFilterType: the row table gives the dialog kind,
 * default extension and accepted extensions, and perType gives each save filter's extension in the
 * same order as the entries that entries() builds for that type. Filter descriptions are loaded
 * from the string table on every call. A type outside the enum's range gets a fallback instead:
 * dkOpen, an empty string or false.
 */
#include "recording/file_types.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/zb_config_tables.h"
#include "raster/mtc.h"
#include "recording/event_file.h"
#include "recording/image_file.h"
#include "recording/mask_image_chunks.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace fileTypes {

namespace {

// Product name put at the front of the native file descriptions.
constexpr const char* kProduct = "Lorvane";

struct STypeRow {
    TDialogKind kind;
    const char* defaultExt;
    // Lower-case extensions with their point, compared against the lowered input of
    // IsFilterExtension.
    std::vector<const char*> exts;
};

// Shared by the read and write rows of the same kind so both accept the same extensions;
// kAllImages adds the native .zbi and .qzb to the general ones.
const std::vector<const char*> kAllImages = {".zbi", ".qzb", ".bmp", ".jpg", ".jpeg", ".jpe",
                                             ".jif", ".jfif", ".jfi", ".png", ".psd"};
const std::vector<const char*> kGeneralImages = {".bmp", ".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".jfi", ".png", ".psd"};
const std::vector<const char*> kPalettes = {".lpl", ".aco", ".pcs", ".txt"};

// One row per type, in the order of TOpenFilterType.
const STypeRow& row(TOpenFilterType t)
{
    static const STypeRow rows[ofTypeCount] = {
        {dkOpenPreview, ".zbi", kAllImages},
        {dkOpenPreview, ".bmp", kGeneralImages},
        {dkOpenPreview, ".le4", {".qze", ".les", ".le3", ".kr3", ".le4", ".kr4", ".le5"}},
        {dkOpen, ".pmt", {".pmt"}},
        {dkOpen, ".psh", {".psh"}},
        {dkOpen, ".lpl", kPalettes},
        {dkOpen, ".lgs", {".lgs"}},
        {dkOpen, ".lts", {".lts"}},
        {dkSavePreview, ".zbi", kAllImages},
        {dkSavePreview, ".bmp", kGeneralImages},
        {dkSavePreview, ".le5", {".le5", ".le4"}},
        {dkSave, ".pmt", {".pmt"}},
        {dkSave, ".psh", {".psh"}},
        {dkSave, ".lpl", kPalettes},
        {dkSave, ".lgs", {".lgs"}},
        {dkSave, ".lts", {".lts"}},
        {dkOpen, ".lpl", {".lpl"}},
        {dkSavePreview, ".bmp", {".bmp", ".png"}},
        {dkOpen, ".cur", {".cur", ".ani"}},
    };
    // No range check here: each caller checks valid() first.
    return rows[t];
}

bool valid(TOpenFilterType t) { return t >= 0 && t < ofTypeCount; }

std::string lower(std::string s)
{
    // The unsigned char cast keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string str(int id) { return zbRes::loadString(id); }

// "P name (*.ext)|*.ext"
std::string named(const std::string& name, const char* ext)
{
    // Example: name "X" with ".lgs" gives "Lorvane X (*.lgs)|*.lgs".
    return std::string(kProduct) + " " + name + " (*" + ext + ")|*" + ext;
}

// Ready-made description|pattern pairs shared by several image filters.
const char* kBmp = "BMP (*.bmp)|*.BMP";
const char* kJpeg = "JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)|*.JPG;*.JPEG;*.JPE;*.JIF;*.JFIF;*.JFI";
const char* kPng = "PNG (*.png)|*.PNG";
const char* kPsd = "Photoshop (*.psd)|*.PSD";

std::vector<std::string> entries(TOpenFilterType t)
{
    // Built on each call, even for types that do not use them.
    const std::string zbi = std::string(kProduct) + " (*.zbi)|*.zbi";
    const std::string ev = str(zbStr::S_FT_EVENT);
    const std::string le5 = std::string(kProduct) + "5 " + ev + " (*.le5)|*.le5";
    const std::string pal = named(str(zbStr::S_FT_PALETTE), ".lpl");
    const std::string aco = str(zbStr::S_FT_SWATCH) + " (*.aco)|*.aco";
    const std::string pcs = str(zbStr::S_FT_COLOR_SET) + " (*.pcs/*.txt)|*.pcs;*.txt";
    switch (t) {
    case ofAllImagesR:
        return {zbi, "Lorvane1.1 (*.qzb)|*.QZB", kBmp, kJpeg, kPng, kPsd,
                str(zbStr::S_FT_ALL_IMAGES) + "|*.zbi;*.qzb;*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi;*.png;*.psd",
                str(zbStr::S_FT_ALL_FILES) + "|*.*"};
    case ofGeneralImagesR:
    case ofGeneralImagesW:
        return {kBmp, kJpeg, kPng};
    case ofEventsR:
        return {le5,
                std::string(kProduct) + "4 " + ev + " (*.le4/*.kr4)|*.le4;*.kr4",
                std::string(kProduct) + "3 " + ev + " (*.le3/*.kr3)|*.le3;*.kr3",
                std::string(kProduct) + "2.2 " + ev + " (*.les)|*.les",
                "Lorvane1.1 " + ev + " (*.qze)|*.qze",
                str(zbStr::S_FT_ALL_EVENTS) + "|*.qze;*.les;*.le3;*.kr3;*.le4;*.le5;*.kr4"};
    case ofPenMethodsR:
    case ofPenMethodsW:
        return {named(str(zbStr::S_FT_BRUSH_SET), ".pmt")};
    case ofPenShapesR:
    case ofPenShapesW:
        return {named(str(zbStr::S_FT_NIB_SET), ".psh")};
    case ofColorPalettesR:
        return {pal, aco, pcs, str(zbStr::S_FT_ALL_PALETTES) + "|*.lpl;*.aco;*.pcs;*.txt"};
    case ofGradientsR:
    case ofGradientsW:
        return {named(str(zbStr::S_FT_GRADIENT_SET), ".lgs")};
    case ofScreenTonesR:
    case ofScreenTonesW:
        return {named(str(zbStr::S_FT_TONE_SET), ".lts")};
    case ofAllImagesW:
        return {zbi, kBmp, kJpeg, kPng, kPsd};
    case ofEventsW:
        return {le5};
    case ofColorPalettesW:
        return {pal, aco, pcs};
    case ofDefaultPaletteR:
        return {pal};
    case ofLayerImagesW:
        return {kBmp, kPng};
    case ofCursorR:
        return {str(zbStr::S_FT_CURSOR)};
    // ofTypeCount and out-of-range values give an empty list, so MakeFileFilter yields an empty
    // string.
    default:
        return {};
    }
}

}  // namespace

// An unknown type is treated as a plain open dialog.
TDialogKind dialogKind(TOpenFilterType t) { return valid(t) ? row(t).kind : dkOpen; }

bool isSaveType(TOpenFilterType t)
{
    const TDialogKind k = dialogKind(t);
    return k == dkSave || k == dkSavePreview;
}

bool IsFilterExtension(const std::string& ext, TOpenFilterType t)
{
    if (!valid(t)) return false;
    const std::string e = lower(ext);
    for (const char* x : row(t).exts)
        if (e == x) return true;
    return false;
}

// Skips the point: ".zbi" + 1 points at "zbi".
void getDefaultExt(TOpenFilterType t, std::string& ext) { ext = valid(t) ? row(t).defaultExt + 1 : ""; }

void MakeFileFilter(TOpenFilterType t, std::string& filter)
{
    filter.clear();
    // Joins the entries with "|": two entries "A|*.a" and "B|*.b" give "A|*.a|B|*.b".
    for (const std::string& e : entries(t)) filter += (filter.empty() ? "" : "|") + e;
}

std::string DefaultExtensionForFilter(TOpenFilterType t, int32_t i)
{
    // Indexed like rows; the read types and the cursor type have empty lists, and each save list
    // follows the order of that type's filter entries, so index 1 is the first filter.
    static const std::vector<const char*> perType[ofTypeCount] = {
        {}, {}, {}, {}, {}, {}, {}, {},
        {".zbi", ".bmp", ".jpg", ".png", ".psd"},
        {".bmp", ".jpg", ".png"},
        {".le5"},
        {".pmt"}, {".psh"},
        {".lpl", ".aco", ".pcs"},
        {".lgs"}, {".lts"}, {},
        {".bmp", ".png"}, {},
    };
    if (!valid(t)) return "";
    const auto& l = perType[t];
    // The single-entry types give their extension for any index.
    if (l.size() == 1) return l[0];
    // Otherwise 1-based: for ofAllImagesW, index 2 gives ".bmp", while 0 or 6 gives an empty
    // string.
    return i >= 1 && size_t(i) <= l.size() ? l[size_t(i - 1)] : "";
}

std::string nameForFilter(const std::string& name, TOpenFilterType t, int32_t filterIndex)
{
    const std::string ext = DefaultExtensionForFilter(t, filterIndex);
    if (ext.empty()) return name;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot counts only after the last slash: "dir.v/pic" has no extension and becomes
    // "dir.v/pic.png" for the PNG filter.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? name.substr(0, dot) : name) + ext;
}

bool loadPreview(const std::string& path, std::unique_ptr<TMTC>& image, sSize& size)
{
    // Cleared first so a failed load leaves no stale image.
    image.reset();
    switch (zbConfig::getFileTypeByExt(path)) {
    case zbConfig::ftZbi:
        // Success needs both a zero result and an image.
        return zbiFile::ReadZBIThumbnail(path, image, &size) == 0 && image;
    case zbConfig::ftLes:
    case zbConfig::ftLe3:
    case zbConfig::ftLe4:
    case zbConfig::ftLe5:
        return eventFile::ReadEventFileThumbnail(path, image, &size) == 0 && image;
    case zbConfig::ftBmp:
    case zbConfig::ftJpeg:
    case zbConfig::ftPng:
    case zbConfig::ftPsd:
        // loadPsdImage answers nullptr without reading for any name not ending in .psd, so the
        // other formats fall through to loadImageFile, whose size is the picture's own.
        image = gdll::loadPsdImage(path, size);
        if (!image) {
            image = gdll::loadImageFile(path, nullptr);
            if (image) size = sSize{image->m_dwWidth, image->m_dwHeight};
        }
        return image != nullptr;
    default:
        return false;
    }
}

}  // namespace fileTypes
