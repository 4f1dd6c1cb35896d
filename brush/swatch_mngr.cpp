/*
 * Holds the ordered swatch list and its file steps. Inserts and deletes mark the set modified and
 * notify OnChange. loadSwatchFile builds the complete new item list before swapping it in or
 * appending it, and copies the file's sizes only after that succeeds, so a failed load leaves the
 * set untouched. LoadDefault searches the profile file and then the palette and preset folders,
 * falling back to the built-in cube. Saving copies the colours into a flat array and picks a
 * writer by file kind.
 */
#include "brush/swatch_mngr.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "brush/pal_file.h"
#include "brush/preset_default.h"
#include "brush/set_load_warning.h"
#include "brush/swatch_services.h"
#include "platform/zb_config.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

void showFailure(int id, int32_t code)
{
    // The message format receives the set's name and the numeric code.
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), zbRes::loadStr(zbStr::S_SWATCH_SET_NAME), int(code));
    zbConfig::showWarning(buf);
}

// Frees the colour list on every way out.
struct DynArrayHolder {
    // The destructor frees the list on every return, including kKeptSet and seNothing.
    SDynArray a{};
    ~DynArrayHolder() { dynArray::freeDynArray(a); }
};

}  // namespace

TSwatchMngr::~TSwatchMngr()
{
    OnChange = nullptr;
    FList.clear();
}

void TSwatchMngr::SetModified(bool m)
{
    FModified = m;
    // Listeners are notified even when the flag did not change.
    if (OnChange) OnChange(this);
}

void TSwatchMngr::SetLastPath(const std::string& p)
{
    if (p == FLastPath) return;
    FLastPath = p;
    if (OnChange) OnChange(this);
}

bool TSwatchMngr::InsertItem(int32_t AIndex, TColor32 Item)
{
    return InsertItem(AIndex, TSwatchItem(Item, zbRes::loadString(zbStr::S_SWATCH_UNDEFINED)));
}

bool TSwatchMngr::InsertItem(int32_t AIndex, const TSwatchItem& Item)
{
    const int32_t before = GetItemCount();
    // A failed allocation is swallowed, yet the set is still marked modified. Only the count
    // comparison reports the failure.
    try {
        auto copy = std::make_unique<TSwatchItem>(Item);
        // Any invalid index, including -1 and the current count, appends.
        if (IsValidIndex(AIndex))
            FList.insert(FList.begin() + AIndex, std::move(copy));
        else
            FList.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
    }
    SetModified(true);
    return GetItemCount() > before;
}

bool TSwatchMngr::DeleteItem(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return false;
    FList.erase(FList.begin() + AIndex);
    SetModified(true);
    return true;
}

bool TSwatchMngr::MakeDefault()
{
    // Spreads a 3-bit level over a byte by repeating its bits. For example, 7 gives 224|28|3 = 255
    // and 0 gives 0.
    auto level3 = [](uint32_t v) { return uint8_t((v << 5) | (v << 2) | (v >> 1)); };
    for (uint32_t b = 0; b < 4; ++b)
        for (uint32_t g = 0; g < 8; ++g)
            for (uint32_t r = 0; r < 8; ++r) {
                // Repeats the 2-bit level four times, so 3 gives 255 and 1 gives 85. That is 4 × 8
                // × 8 = 256 colours.
                const auto blue = uint8_t((b << 6) | (b << 4) | (b << 2) | b);
                // Stops at the first failed insert, and the swatches already appended stay in the
                // set.
                if (!InsertItem(-1, makeSwatchColor(level3(r), level3(g), blue, ssRGB))) return false;
            }
    return true;
}

bool TSwatchMngr::Load(const std::string& Path, bool Append)
{
    int32_t code = Swatch::seOK;
    std::vector<std::string> said;
    {
        // One file, one message: a load that fails says so with its code,
        // in place of the reader's own account of the same failure.
        zbConfig::THeldWarnings held;
        // While held is alive, the reader's warnings are collected instead of shown; take hands
        // them back.
        code = Swatch::loadSwatchFile(Path, *this, Append);
        said = held.take();
    }
    // kKeptSet: the user kept the set a damaged file would have replaced.
    if (code != Swatch::seOK) {
        if (code != setFiles::kKeptSet) showFailure(zbStr::S_SWATCH_LOAD_FAILED, code);
        return false;
    }
    // The collected warnings are shown only after a successful load.
    for (const std::string& t : said) zbConfig::showWarning(t);
    return true;
}

bool TSwatchMngr::Load(bool Append)
{
    std::string path;
    // Cancelling the dialog returns false and leaves the set as it was.
    if (!Swatch::swatchServices().openPaletteDialog(FLastPath, path)) return false;
    return Load(path, Append);
}

bool TSwatchMngr::LoadDefault(bool Make)
{
    Swatch::ISwatchServices& sv = Swatch::swatchServices();
    std::string found;
    const std::string named = sv.palFile();
    if (presetDefault::fileExists(named)) {
        found = named;
    } else {
        auto tryDir = [&](const std::string& dir) {
            const std::string f = vclUtil::joinPath(dir, Swatch::kDefaultPaletteFile);
            if (!presetDefault::fileExists(f)) return false;
            found = f;
            return true;
        };
        const std::string dir = sv.palPath();
        // An empty palette folder, or one without the default file, moves the search on to the
        // preset folders.
        if (dir.empty() || !tryDir(dir)) {
            // The per-user preset folder, then the one beside the program.
            for (const std::string& base : {sv.presetPath(), sv.appPath()}) {
                if (base.empty()) continue;
                const std::string presetDir = vclUtil::joinPath(base, "preset");
                // The palette folder is stored before each check, so it keeps the last folder
                // tried even when no file is found.
                sv.setPalPath(presetDir);
                if (tryDir(presetDir)) break;
            }
        }
    }
    bool loaded = false;
    if (!found.empty()) {
        sv.setPalFile(found);
        loaded = Load(found, false);
    }
    if (!loaded) {
        // MakeDefault appends, so a set that already has swatches keeps them ahead of the built-in
        // ones.
        if (Make) MakeDefault();
        sv.setPalFile("");
        SetLastPath("");
    }
    // A set that was already non-empty still counts as success even when nothing loaded.
    return GetItemCount() > 0;
}

bool TSwatchMngr::Save(const std::string& Path)
{
    const int32_t code = Swatch::saveSwatchFile(Path, *this);
    if (code != Swatch::seOK) showFailure(zbStr::S_SWATCH_SAVE_FAILED, code);
    return code == Swatch::seOK;
}

bool TSwatchMngr::Save()
{
    std::string path;
    if (!Swatch::swatchServices().savePaletteDialog(FLastPath, path)) return false;
    return Save(path);
}

namespace Swatch {

int32_t loadSwatchFile(const std::string& path, TSwatchMngr& mngr, bool append)
{
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, so a missing path and a
    // directory both give seFileMissing.
    if (!std::filesystem::is_regular_file(path, ec)) return seFileMissing;
    if (palFile::paletteFileKind(path) == palFile::pfkNone) return seUnknownKind;
    DynArrayHolder list;
    // The file's sizes replace the manager's only when the load succeeds.
    sSize item = mngr.FItemSize, rep = mngr.FRepeatSize;
    int32_t kind = 0;
    // The last argument is true only when a replacing load would discard existing swatches.
    const int32_t n =
        palFile::importPaletteFile(path, kind, list.a, item, rep, !append && mngr.GetItemCount() > 0);
    if (n == setFiles::kKeptSet) return n;
    // A list shorter than the count the importer reports is treated as empty.
    if (n <= 0 || list.a.num < n) return seNothing;
    try {
        const TColor32* colors = dynArray::items<TColor32>(list.a);
        const std::string name = zbRes::loadString(zbStr::S_SWATCH_UNDEFINED);
        std::vector<std::unique_ptr<TSwatchItem>> next;
        next.reserve(size_t(n));
        // Every loaded swatch gets the same "Undefined" name.
        for (int32_t i = 0; i < n; ++i) next.push_back(std::make_unique<TSwatchItem>(colors[i], name));
        if (append) {
            mngr.FList.reserve(mngr.FList.size() + next.size());
            for (auto& it : next) mngr.FList.push_back(std::move(it));
        } else {
            // After the swap the old items sit in next and are destroyed when the function
            // returns.
            mngr.FList.swap(next);
        }
    } catch (const std::bad_alloc&) {
        return seCannotAdd;
    }
    mngr.FItemSize = item;
    mngr.FRepeatSize = rep;
    mngr.SetLastPath(path);
    // A replacing load matches its file and so is unmodified; an appended set matches no file and
    // is marked modified.
    mngr.SetModified(append);
    return seOK;
}

int32_t saveSwatchFile(const std::string& path, TSwatchMngr& mngr)
{
    const int32_t kind = palFile::paletteFileKind(path);
    if (kind == palFile::pfkNone) return seUnknownKind;
    const int32_t count = mngr.GetItemCount();
    // An empty set is never written.
    if (count == 0) return seNothing;
    std::vector<TColor32> colors;
    try {
        colors.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return seOutOfMemory;
    }
    for (int32_t i = 0; i < count; ++i) colors[size_t(i)] = mngr.GetItem(i)->Color();
    bool ok = false;
    try {
        switch (kind) {
            case palFile::pfkNative:
                ok = palFile::writeNativePalette(path, colors.data(), count, mngr.ItemSize(), mngr.RepeatSize());
                break;
            case palFile::pfkPcs:
            case palFile::pfkText:
                ok = palFile::writeTextPalette(path, colors.data(), count, mngr.ItemSize(), mngr.RepeatSize(),
                                               kind == palFile::pfkText);
                break;
            // Any other kind is written as an ACO file, without the item and repeat sizes.
            default: ok = palFile::writeAcoFile(path, colors.data(), count); break;
        }
    } catch (const std::exception&) {
        return seWriteException;
    }
    if (!ok) return seWriteFailed;
    // Only a successful save records the path and clears Modified.
    mngr.SetLastPath(path);
    mngr.SetModified(false);
    return seOK;
}

}  // namespace Swatch
