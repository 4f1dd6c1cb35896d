/*
 * Holds brush presets and the manager of a brush set. Each preset takes an id from a counter
 * starting at 1 and stores render attributes, render options, stroke parameters, an icon at two
 * sizes and an owned nib. The manager keeps presets in order with a current index, a sub index for
 * the eraser and a five-entry shortcut table, which shiftIndexes moves on each insert and delete.
 * check requires a preset for each paint mode of the newer levels, and makeDefault, load and
 * loadDefault rely on it to complete a set. Files go through penFile2, and failures are shown as
 * warnings carrying the code.
 */
#include "brush/pen_method.h"

#include <algorithm>
#include <cstdio>

#include "brush/brush_set_file.h"
#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_file.h"
#include "brush/preset_default.h"
#include "brush/set_load_warning.h"
#include "platform/zb_config.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

int32_t g_nextId = 1;
// Set by setProfile and setFileDialog; neither is owned here.
IBrushSetProfile* g_profile = nullptr;
penMtdMngr::TBrushFileDialog g_dialog;

std::string formatCodeMessage(int id, int code)
{
    const std::string name = zbRes::loadString(zbStr::S_BRUSHSET_NAME);
    char buf[512];
    // The resource string is the format, taking the set name and then the code; longer messages
    // are cut at 511 characters.
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), name.c_str(), code);
    return buf;
}


}  // namespace

void penMtdMngr::setProfile(IBrushSetProfile* p) { g_profile = p; }
IBrushSetProfile* penMtdMngr::profile() { return g_profile; }
void penMtdMngr::setFileDialog(TBrushFileDialog fn) { g_dialog = std::move(fn); }

void initPenMethodData(SPenMethodData& d)
{
    d.renderAttr = SPenRenderAttr{};
    d.renderOpt = SPenRenderOpt{0, 0};
    initStrokeParam(d.strokeParam);
}

// ---- CPenMethodObj ---------------------------------------------------------

CPenMethodObj::CPenMethodObj()
{
    // Every constructor delegates here, so each preset, copies included, gets its own id.
    Fid = g_nextId++;
    initPenMethodData(methodData);
}

CPenMethodObj::CPenMethodObj(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm)
    : CPenMethodObj()
{
    setData(ratr, ropt, sprm);
}

CPenMethodObj::CPenMethodObj(const SPenMethodData* data) : CPenMethodObj() { setData(data); }

CPenMethodObj::CPenMethodObj(const CPenMethodObj* src) : CPenMethodObj() { copy(src); }

CPenMethodObj::~CPenMethodObj() = default;

int32_t CPenMethodObj::setNewID()
{
    const int32_t old = Fid;
    Fid = g_nextId++;
    return old;
}

bool CPenMethodObj::setData(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm)
{
    // Render attributes are required; without them the preset is disabled.
    if (!ratr) {
        enable = false;
        return false;
    }
    enable = true;
    methodData.renderAttr = *ratr;
    // Options and stroke parameters are optional and keep their values when null.
    if (ropt) methodData.renderOpt = *ropt;
    if (sprm) methodData.strokeParam = *sprm;
    return true;
}

bool CPenMethodObj::setData(const SPenMethodData* data)
{
    if (!data) return setData(nullptr, nullptr, nullptr);
    const SPenMethodData d = *data;
    return setData(&d.renderAttr, &d.renderOpt, &d.strokeParam);
}

bool CPenMethodObj::getData(SPenMethodData& data) const
{
    if (!enable) return false;
    data = methodData;
    return true;
}

bool CPenMethodObj::copy(const CPenMethodObj* obj)
{
    // A null, disabled or identical source is refused and nothing changes.
    if (!obj || !obj->enable || obj == this) return false;
    methodName = obj->methodName;
    setIcon(obj->orgIconTC.get());
    setData(&obj->methodData);
    // A source without a nib leaves this preset's nib as it was.
    if (obj->shapeObj) setShape(obj->shapeObj.get());
    return true;
}

bool CPenMethodObj::hasIcon() const
{
    return orgIconTC && orgIconTC->isEnable() && curIconTC && curIconTC->isEnable();
}

bool CPenMethodObj::setIcon(const TMTC* tc)
{
    // The preset's own icon handed back in: keep it alive until it is copied.
    std::unique_ptr<TMTC> own;
    // When tc is one of this preset's own icons, it moves into own so the resets below do not free
    // it before it is copied.
    if (tc && tc == orgIconTC.get()) own = std::move(orgIconTC);
    if (tc && tc == curIconTC.get()) own = std::move(curIconTC);
    orgIconTC.reset();
    curIconTC.reset();
    // A null or empty icon clears both icons and counts as success.
    if (!tc || !tc->isEnable()) return true;
    // An icon already kIconMax square is copied as it is; any other size is scaled to it.
    if (tc->m_dwWidth == kIconMax && tc->m_dwHeight == kIconMax) {
        auto c = std::make_unique<TMTC>(*tc);
        if (!c->isEnable()) return false;
        orgIconTC = std::move(c);
    } else {
        orgIconTC = gutil::makeScaledImage(sSize{kIconMax, kIconMax}, tc, true, 0, false);
        if (!orgIconTC) return false;
    }
    // The list icon is scaled from the stored full-size icon, not from tc.
    curIconTC = gutil::makeScaledImage(sSize{kListIcon, kListIcon}, orgIconTC.get(), false, 0, false);
    return curIconTC && curIconTC->isEnable();
}

bool CPenMethodObj::getShape(SPenShapeData& shp) const { return shapeObj && shapeObj->getData(shp); }

void CPenMethodObj::attachShape(std::unique_ptr<CPenShapeObj> obj) { shapeObj = std::move(obj); }

bool CPenMethodObj::setShape(const CPenShapeObj* obj)
{
    if (!obj) return false;
    // The nib is created on first use, then takes the source's contents.
    if (!shapeObj) shapeObj = std::make_unique<CPenShapeObj>();
    return shapeObj->copy(*obj);
}

bool CPenMethodObj::setShape(const SPenShapeData* shp)
{
    if (!shp) return false;
    if (!shapeObj) shapeObj = std::make_unique<CPenShapeObj>();
    return shapeObj->setData(shp);
}

// ---- CPenMethodMngr --------------------------------------------------------

CPenMethodMngr::~CPenMethodMngr()
{
    FOnChange = nullptr;
    m_items.clear();
}

int32_t CPenMethodMngr::reset()
{
    // Deleting from the end, one at a time, lets shiftIndexes adjust the shortcuts and sub index
    // on each step; the count before is answered.
    const int32_t n = Count();
    while (!m_items.empty()) deleteMethod(Count() - 1);
    curIndex = -1;
    subIndex = -1;
    return n;
}

int32_t CPenMethodMngr::findIndex(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->ID() == id) return i;
    return -1;
}

CPenMethodObj* CPenMethodMngr::getObjFromID(int32_t id, int32_t& idx) const
{
    idx = findIndex(id);
    return getObj(idx);
}

bool CPenMethodMngr::setCurIndex(int32_t idx)
{
    const bool ok = isValid(idx);
    if (ok) curIndex = idx;
    // Listeners are told even when idx is refused.
    notify();
    return ok;
}

bool CPenMethodMngr::setSubIndex(int32_t idx, bool need)
{
    // A valid idx is stored without a notification.
    if (isValid(idx)) {
        subIndex = idx;
        return true;
    }
    if (need) {
        // With need, an invalid idx is clamped into the set: 9 in a set of 4 gives 3, and an empty
        // set gives -1.
        subIndex = Count() > 0 ? std::clamp(idx, 0, Count() - 1) : -1;
        notify();
    }
    return isValid(subIndex);
}

void CPenMethodMngr::setShortcutIdx(int32_t sc0, int32_t sc1, int32_t sc2, int32_t sc3, int32_t sc4)
{
    bEnbShortcut = true;
    shortcutTbl = {sc0, sc1, sc2, sc3, sc4};
}

bool CPenMethodMngr::getShortcutIdx(int32_t& sc0, int32_t& sc1, int32_t& sc2, int32_t& sc3, int32_t& sc4) const
{
    sc0 = shortcutTbl[0];
    sc1 = shortcutTbl[1];
    sc2 = shortcutTbl[2];
    sc3 = shortcutTbl[3];
    sc4 = shortcutTbl[4];
    return bEnbShortcut;
}

void CPenMethodMngr::shiftIndexes(int32_t p, int32_t delta)
{
    if (bEnbShortcut) {
        const int32_t hi = std::max(Count() - 1, 0);
        // Shortcuts past p move with their presets, while one at p keeps its index and so names
        // the inserted preset, or the one after a deleted preset; each is then clamped into the
        // set, 0 when it is empty.
        for (int32_t& s : shortcutTbl) {
            if (s > p) s += delta;
            s = std::clamp(s, 0, hi);
        }
    }
    // The tail keeps its preset: it moves with it, and loses it when that
    // preset is deleted rather than passing to a neighbour.
    if (subIndex >= 0) {
        // With subIndex 3: inserting at 3 gives 4, deleting 1 gives 2, deleting 3 gives -1.
        if (delta > 0 && subIndex >= p)
            subIndex += delta;
        else if (delta < 0 && subIndex == p)
            subIndex = -1;
        else if (delta < 0 && subIndex > p)
            subIndex += delta;
    }
}

int32_t CPenMethodMngr::insertMethod(int32_t idx, std::unique_ptr<CPenMethodObj> obj)
{
    // idx may equal Count, which appends.
    if (!obj || idx < 0 || idx > Count()) return -1;
    m_items.insert(m_items.begin() + idx, std::move(obj));
    // Runs after the insert, so Count already includes the new preset.
    shiftIndexes(idx, 1);
    setModified(true);
    return idx;
}

int32_t CPenMethodMngr::appendMethod(const SPenMethodData* mtd, const SPenShapeData* shp, const std::u16string& name)
{
    auto obj = std::make_unique<CPenMethodObj>(mtd);
    if (!obj->isEnable()) return -1;
    if (shp && !obj->setShape(shp)) return -1;
    obj->setName(name);
    return appendMethod(std::move(obj));
}

int32_t CPenMethodMngr::appendMethodDup(const CPenMethodObj* src)
{
    auto obj = std::make_unique<CPenMethodObj>();
    if (!obj->copy(src)) return -1;
    return appendMethod(std::move(obj));
}

bool CPenMethodMngr::deleteMethod(int32_t idx)
{
    if (!isValid(idx)) return false;
    m_items.erase(m_items.begin() + idx);
    shiftIndexes(idx, -1);
    // The current index falls back to the new last preset, or -1 when the set is empty.
    if (curIndex >= Count()) curIndex = Count() - 1;
    setModified(true);
    return true;
}

int32_t CPenMethodMngr::findDefaultEraser() const
{
    // A valid sub index names the eraser; otherwise the first preset in erase mode, or -1 when
    // there is none.
    if (isValid(subIndex)) return subIndex;
    for (int32_t i = 0; i < Count(); ++i)
        if (m_items[size_t(i)]->getRenderAttr().renderMode == PRMODE_Erase) return i;
    return -1;
}

namespace {
// Which of the 22 modes the set holds, counting the newer levels only.
std::array<bool, zbPaintModeCount> heldModes(const CPenMethodMngr& m)
{
    std::array<bool, zbPaintModeCount> held{};
    for (int32_t i = 0; i < m.Count(); ++i) {
        TPaintMode pm;
        // A preset whose mode cannot be found, or whose level is old, marks nothing.
        if (modedef2::getPenMethodPaintMode(pm, m.getObj(i)->getRenderAttr()) &&
            !modedef2::isOldPaintLevel(modedef2::paintModeToPaintLevel(pm)))
            held[pm] = true;
    }
    return held;
}
}  // namespace

bool CPenMethodMngr::check() const
{
    // The set fails as soon as one mode of the newer levels has no preset.
    const auto held = heldModes(*this);
    for (int pm = 0; pm < zbPaintModeCount; ++pm)
        if (!modedef2::isOldPaintLevel(modedef2::paintModeToPaintLevel(pm)) && !held[size_t(pm)]) return false;
    return true;
}

bool CPenMethodMngr::makeDefault()
{
    const auto held = heldModes(*this);
    for (int pm = 0; pm < zbPaintModeCount; ++pm) {
        if (modedef2::isOldPaintLevel(modedef2::paintModeToPaintLevel(pm)) || held[size_t(pm)]) continue;
        // Each missing mode gets one preset with default parameters and a fresh standard nib; a
        // failure returns false and keeps what was added.
        TPaintParam param{TPaintMode(pm)};
        auto obj = std::make_unique<CPenMethodObj>();
        obj->attachShape(std::make_unique<CPenShapeObj>());
        if (!param.Write(obj.get())) return false;
        if (appendMethod(std::move(obj)) < 0) return false;
    }
    if (!check()) return false;
    // A set that was empty before takes its first preset as current.
    if (!isValid(curIndex)) curIndex = 0;
    return true;
}

bool CPenMethodMngr::load(const std::string& path, bool append)
{
    const int code = penFile2::loadPenMethodFile(path, *this, append);
    // The user kept the set a damaged file would have replaced.
    if (code == setFiles::kKeptSet) return false;
    if (code != 0) zbConfig::showWarning(formatCodeMessage(zbStr::S_BRUSHSET_LOAD_FAILED, code));
    // A set lacking some mode after the load is completed by makeDefault, and that result is
    // answered.
    if (!check()) return makeDefault();
    // A file that could not be read left the set as it was; one whose items
    // could not all be added replaced it in part.
    return code == penFile::PF_OK || code == penFile::PF_ERR_ADD;
}

bool CPenMethodMngr::save(const std::string& path)
{
    const int code = penFile2::savePenMethodFile(path, *this);
    if (code != 0) zbConfig::showWarning(formatCodeMessage(zbStr::S_BRUSHSET_SAVE_FAILED, code));
    return code == 0;
}

// Both go through the dialog set by setFileDialog.
bool CPenMethodMngr::load(bool append) { return loadAsked(g_dialog, append); }

bool CPenMethodMngr::save() { return saveAsked(g_dialog); }

bool CPenMethodMngr::loadDefault(bool make)
{
    IBrushSetProfile* prof = g_profile;
    std::string file, folder;
    // When a default file is found, the folder it was found in becomes the pen path.
    if (prof && presetDefault::findDefaultFile(prof->brushFile(), prof->penPath(), prof->presetPath(),
                                               prof->appPath(), penMtdMngr::kDefaultFileName, file, folder))
        prof->setPenPath(folder);
    bool unread = false;
    if (presetDefault::fileExists(file)) {
        const int code = penFile2::loadPenMethodFile(file, *this, false);
        // The user kept the set; the answer tells whether it holds each mode.
        if (code == setFiles::kKeptSet) return check();
        // Only a clean read of a complete set is remembered as the brush file.
        if (code == 0 && check()) {
            if (prof) prof->setBrushFile(file);
            return true;
        }
        // A set file that cannot be read is said, once; the file stays as
        // it is.
        if (code != 0) zbConfig::showWarning(formatCodeMessage(zbStr::S_BRUSHSET_LOAD_FAILED, code));
        unread = code != 0;
    }
    // Otherwise the set is tied to no file.
    if (prof) prof->setBrushFile("");
    setLastPath("");
    if (!make) return false;
    // What a failed read left is no set: the built-in one takes its place.
    if (unread) reset();
    // After a clean read that lacked modes, makeDefault adds only those; after a failed read it
    // builds the whole set from empty.
    return makeDefault();
}
