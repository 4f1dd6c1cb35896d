// The set of nib presets the nib editor and the nib list offer: an owning
// list with a current index, a Modified flag, the file last loaded or saved
// and a change notification.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/pen_shape_obj.h"
#include "brush/preset_set_state.h"

class CPenShapeMngr;
typedef std::function<void(CPenShapeMngr* sender)> TPenShapeNotify;

// Where the default nib set is looked for; the shell's profile implements it.
class INibSetProfile {
public:
    virtual ~INibSetProfile() = default;
    virtual std::string nibFile() const = 0;
    virtual void setNibFile(const std::string& v) = 0;
    virtual std::string penPath() const = 0;
    virtual void setPenPath(const std::string& v) = 0;
    virtual std::string presetPath() const = 0;  // per-user application data
    virtual std::string appPath() const = 0;     // the program's folder
};

namespace penShpMngr {
// The profile loadDefault reads and writes; nullptr (the default) means none.
void setProfile(INibSetProfile* p);
INibSetProfile* profile();
constexpr const char* kDefaultFileName = "default.psh";

// The open or save dialog for nib set files: starts in folder with the name
// given, answers false when cancelled. The shell installs it; unset, the
// dialog forms of load and save answer false.
typedef std::function<bool(bool forSave, const std::string& folder, std::string& path)> TNibFileDialog;
void setFileDialog(TNibFileDialog fn);
}  // namespace penShpMngr

class CPenShapeMngr : public TPresetSetState<CPenShapeMngr> {
public:
    CPenShapeMngr() = default;
    ~CPenShapeMngr();
    CPenShapeMngr(const CPenShapeMngr&) = delete;
    CPenShapeMngr& operator=(const CPenShapeMngr&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Deletes every nib; answers the old count.
    int32_t reset();
    bool isValid(int32_t idx) const { return idx >= 0 && idx < Count(); }
    CPenShapeObj* getObj(int32_t idx) const { return isValid(idx) ? m_items[size_t(idx)].get() : nullptr; }
    CPenShapeObj* getCurObj() const { return getObj(curIndex); }
    int32_t getCurIndex() const { return curIndex; }
    // Stores a valid index; notifies in any case.
    bool setCurIndex(int32_t idx);

    bool getData(int32_t idx, SPenShapeData& data) const;
    bool getCurData(SPenShapeData& data) const { return getData(curIndex, data); }

    // idx from 0 to Count; answers the position or -1 (obj then freed).
    int32_t insertShape(int32_t idx, std::unique_ptr<CPenShapeObj> obj);
    int32_t appendShape(std::unique_ptr<CPenShapeObj> obj) { return insertShape(Count(), std::move(obj)); }
    int32_t appendShape(const SPenShapeData& data);
    int32_t appendShapeDup(const CPenShapeObj& src);
    bool deleteShape(int32_t idx);

    // The seven built-in nibs, appended; index 0 becomes current.
    int32_t appendDefaultShapes();
    bool makeDefault();

    // Shows the failure message; true when the file loaded without error.
    bool load(const std::string& path, bool append);
    // True when the file was written.
    bool save(const std::string& path);
    // The same with the path asked through the dialog, starting at LastPath.
    bool load(bool append);
    bool save();
    // The profile's file, the set's folder, the per-user and the program's
    // "preset" folders; without a loadable file and with make, the built-in set.
    bool loadDefault(bool make);

private:
    std::vector<std::unique_ptr<CPenShapeObj>> m_items;
    int32_t curIndex = -1;
};
