// Pen methods: the saved brushes of the two newer engine generations (render
// attributes, gradient and tone switches, stroke parameters, an owned nib, a
// name and an optional icon), and the set of them that the tool palette
// offers, with its current preset, the stylus tail's preset and five
// shortcut slots.
//
// The set is an owning list. Every insertion and deletion marks it modified;
// the shortcut slots and the tail index follow an insertion or deletion so
// that they keep pointing at the same presets where those still exist.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/pen_render_types.h"
#include "brush/pen_shape_obj.h"
#include "brush/preset_set_state.h"
#include "brush/stroke_param.h"

class TMTC;

#pragma pack(push, 1)
struct SPenRenderOpt {
    uint8_t enbGrad;  // Boolean: paint through the gradient
    uint8_t enbTone;  // Boolean: paint through the screen tone
};

struct SPenMethodData {
    SPenRenderAttr renderAttr;
    SPenRenderOpt renderOpt;
    SStrokeParam strokeParam;
};
#pragma pack(pop)
typedef SPenRenderOpt* PPenRenderOpt;
typedef SPenMethodData* PPenMethodData;

// Cleared render attributes, both options off, initial stroke parameters.
void initPenMethodData(SPenMethodData& d);

class CPenMethodObj {
public:
    static constexpr int32_t kIconMax = 128;  // the stored icon fits this square
    static constexpr int32_t kListIcon = 32;  // the list icon's side

    CPenMethodObj();
    CPenMethodObj(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm);
    explicit CPenMethodObj(const SPenMethodData* data);
    explicit CPenMethodObj(const CPenMethodObj* src);
    ~CPenMethodObj();
    CPenMethodObj(const CPenMethodObj&) = delete;
    CPenMethodObj& operator=(const CPenMethodObj&) = delete;

    int32_t setNewID();
    bool setData(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm);
    bool setData(const SPenMethodData* data);
    bool getData(SPenMethodData& data) const;
    bool copy(const CPenMethodObj* obj);

    bool hasIcon() const;
    // Stored within 128 x 128 (shrunk keeping its proportions), listed at 32 x 32.
    bool setIcon(const TMTC* tc);

    bool hasShape() const { return shapeObj && shapeObj->isEnable(); }
    bool getShape(SPenShapeData& shp) const;
    void attachShape(std::unique_ptr<CPenShapeObj> obj);
    bool setShape(const CPenShapeObj* obj);
    bool setShape(const SPenShapeData* shp);

    int32_t ID() const { return Fid; }
    bool isEnable() const { return enable; }
    const std::u16string& Name() const { return methodName; }
    void setName(const std::u16string& n) { methodName = n; }
    const SPenRenderAttr& getRenderAttr() const { return methodData.renderAttr; }
    const SStrokeParam& getStrokeParam() const { return methodData.strokeParam; }
    const TMTC* getIconTC() const { return curIconTC.get(); }
    const TMTC* getOrgIconTC() const { return orgIconTC.get(); }
    CPenShapeObj* getShapeObj() const { return shapeObj.get(); }

    bool enable = false;
    int32_t Fid = 0;
    std::u16string methodName;
    SPenMethodData methodData{};
    std::unique_ptr<CPenShapeObj> shapeObj;
    std::unique_ptr<TMTC> orgIconTC;
    std::unique_ptr<TMTC> curIconTC;
};

class CPenMethodMngr;
typedef std::function<void(CPenMethodMngr* sender)> TPenMethodNotify;

// Where the default brush set is looked for; the shell's profile implements it.
class IBrushSetProfile {
public:
    virtual ~IBrushSetProfile() = default;
    virtual std::string brushFile() const = 0;
    virtual void setBrushFile(const std::string& v) = 0;
    virtual std::string penPath() const = 0;
    virtual void setPenPath(const std::string& v) = 0;
    virtual std::string presetPath() const = 0;  // per-user application data
    virtual std::string appPath() const = 0;     // the program's folder
};

namespace penMtdMngr {
void setProfile(IBrushSetProfile* p);
IBrushSetProfile* profile();
constexpr const char* kDefaultFileName = "default.pmt";
// The open or save dialog for brush set files: starts in folder with the
// name given, answers false when cancelled. Unset, the dialog forms of load
// and save answer false.
typedef std::function<bool(bool forSave, const std::string& folder, std::string& path)> TBrushFileDialog;
void setFileDialog(TBrushFileDialog fn);
}  // namespace penMtdMngr

class CPenMethodMngr : public TPresetSetState<CPenMethodMngr> {
public:
    static constexpr int kShortcutCount = 5;

    CPenMethodMngr() = default;
    ~CPenMethodMngr();
    CPenMethodMngr(const CPenMethodMngr&) = delete;
    CPenMethodMngr& operator=(const CPenMethodMngr&) = delete;

    int32_t Count() const { return int32_t(m_items.size()); }
    int32_t reset();
    bool isValid(int32_t idx) const { return idx >= 0 && idx < Count(); }
    CPenMethodObj* getObj(int32_t idx) const { return isValid(idx) ? m_items[size_t(idx)].get() : nullptr; }
    CPenMethodObj* getCurObj() const { return getObj(curIndex); }
    int32_t findIndex(int32_t id) const;
    CPenMethodObj* getObjFromID(int32_t id, int32_t& idx) const;

    int32_t getCurIndex() const { return curIndex; }
    bool setCurIndex(int32_t idx);
    int32_t getSubIndex() const { return subIndex; }
    bool setSubIndex(int32_t idx, bool need);
    bool isSubIndexValid() const { return isValid(subIndex); }

    bool EnbShortcut() const { return bEnbShortcut; }
    void setEnbShortcut(bool v) { bEnbShortcut = v; }
    void setShortcutIdx(int32_t sc0, int32_t sc1, int32_t sc2, int32_t sc3, int32_t sc4);
    bool getShortcutIdx(int32_t& sc0, int32_t& sc1, int32_t& sc2, int32_t& sc3, int32_t& sc4) const;
    const std::array<int32_t, kShortcutCount>& shortcuts() const { return shortcutTbl; }

    int32_t insertMethod(int32_t idx, std::unique_ptr<CPenMethodObj> obj);
    int32_t appendMethod(std::unique_ptr<CPenMethodObj> obj) { return insertMethod(Count(), std::move(obj)); }
    int32_t appendMethod(const SPenMethodData* mtd, const SPenShapeData* shp, const std::u16string& name);
    int32_t appendMethodDup(const CPenMethodObj* src);
    bool deleteMethod(int32_t idx);

    int32_t findDefaultEraser() const;
    // True when the set holds presets of all 13 newer-engine paint modes.
    bool check() const;
    // Appends a default preset for every newer-engine mode the set lacks.
    bool makeDefault();

    bool load(const std::string& path, bool append);
    bool save(const std::string& path);
    bool load(bool append);
    bool save();
    bool loadDefault(bool make);

private:
    void shiftIndexes(int32_t p, int32_t delta);

    std::vector<std::unique_ptr<CPenMethodObj>> m_items;
    int32_t curIndex = -1;
    int32_t subIndex = -1;
    bool bEnbShortcut = false;
    std::array<int32_t, kShortcutCount> shortcutTbl{};
};
