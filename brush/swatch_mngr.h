// TSwatchMngr: the colour swatches of the tool palette and the swatch list
// view (module Swatch): an ordered list of named colours with the swatch cell
// size and the grid the list shows. Follows the shape of the other preset
// managers (Modified, LastPath, OnChange, load, save, load-default) without a
// current index. Files: brush/pal_file.h.
//
// A load either replaces (or extends) the set and its sizes completely or
// leaves them untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/swatch_item.h"
#include "raster/geometry.h"

class TSwatchMngr;
namespace Swatch {
int32_t loadSwatchFile(const std::string& path, TSwatchMngr& mngr, bool append);
}

class TSwatchMngr {
public:
    using TNotifyEvent = std::function<void(TSwatchMngr* sender)>;

    TSwatchMngr() = default;
    ~TSwatchMngr();
    TSwatchMngr(const TSwatchMngr&) = delete;
    TSwatchMngr& operator=(const TSwatchMngr&) = delete;

    int32_t GetItemCount() const { return int32_t(FList.size()); }
    int32_t ItemCount() const { return GetItemCount(); }
    bool IsValidIndex(int32_t AIndex) const { return AIndex >= 0 && AIndex < GetItemCount(); }
    // nullptr for an index out of range.
    TSwatchItem* GetItem(int32_t AIndex) const { return IsValidIndex(AIndex) ? FList[size_t(AIndex)].get() : nullptr; }

    // x = cx (width, or swatches per row), y = cy (height, or rows).
    sSize ItemSize() const { return FItemSize; }
    void setItemSize(sSize s) { FItemSize = s; }
    sSize RepeatSize() const { return FRepeatSize; }
    void setRepeatSize(sSize s) { FRepeatSize = s; }

    bool Modified() const { return FModified; }
    // Stores the flag and always notifies.
    void SetModified(bool m);
    const std::string& LastPath() const { return FLastPath; }
    // Notifies only when the path changes.
    void SetLastPath(const std::string& p);
    TNotifyEvent OnChange;

    // A swatch of the colour named "Undefined".
    bool InsertItem(int32_t AIndex, TColor32 Item);
    // A copy at AIndex when valid, else appended; sets Modified; true when
    // the count grew.
    bool InsertItem(int32_t AIndex, const TSwatchItem& Item);
    bool DeleteItem(int32_t AIndex);
    // Appends the 256 swatches of the built-in 3-3-2 colour cube; sizes unchanged.
    bool MakeDefault();

    // Replacing or appending load; shows the failure message. True on success.
    bool Load(const std::string& Path, bool Append);
    // Asks for the file, starting from LastPath.
    bool Load(bool Append);
    // The profile's file, else the default file in the palette folder, the
    // per-user preset folder, the program's preset folder; when none loads,
    // the built-in set when Make. True when the set ends up with swatches.
    bool LoadDefault(bool Make);
    bool Save(const std::string& Path);
    // Asks for the path, starting from LastPath.
    bool Save();

private:
    friend int32_t Swatch::loadSwatchFile(const std::string& path, TSwatchMngr& mngr, bool append);
    std::vector<std::unique_ptr<TSwatchItem>> FList;
    sSize FItemSize{0, 0};
    sSize FRepeatSize{0, 0};
    bool FModified = false;
    std::string FLastPath;
};

namespace Swatch {

// Error codes of the swatch file steps.
enum : int32_t {
    seOK = 0,
    seOutOfMemory = 1,
    seWriteException = 3,
    seFileMissing = 4,
    seUnknownKind = 15,
    seNothing = 37,
    seCannotAdd = 48,
    seWriteFailed = 64,
};

// The default file of the set.
inline constexpr const char* kDefaultPaletteFile = "default.lpl";

// The manager's file steps; 0 or one of the codes above.
int32_t saveSwatchFile(const std::string& path, TSwatchMngr& mngr);

}  // namespace Swatch
