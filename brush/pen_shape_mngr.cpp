/*
 * Implements the nib set: an owning list of CPenShapeObj with insertion, deletion and upkeep of
 * the current index, the seven built-in nibs, and loading and saving through penFile with a
 * warning shown on failure. One profile and one file dialog per module, installed through
 * setProfile and setFileDialog, serve every manager. loadDefault reads the profile to find the
 * default file and writes back the file and folder it settled on. Inserting and deleting set
 * Modified; setCurIndex notifies.
 */
#include "brush/pen_shape_mngr.h"

#include <algorithm>
#include <cstdio>

#include "brush/pen_file.h"
#include "brush/preset_default.h"
#include "brush/set_load_warning.h"
#include "platform/zb_config.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {
// nullptr until setProfile is called; loadDefault then skips the search and every profile update.
INibSetProfile* g_profile = nullptr;
penShpMngr::TNibFileDialog g_dialog;

// The string for id is a format that takes the set's name and then the numeric code; longer
// messages are cut to fit the 512-byte buffer.
std::string formatCodeMessage(int id, int code)
{
    const std::string name = zbRes::loadString(zbStr::S_NIBSET_NAME);
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), name.c_str(), code);
    return buf;
}

}  // namespace

void penShpMngr::setProfile(INibSetProfile* p) { g_profile = p; }
INibSetProfile* penShpMngr::profile() { return g_profile; }
void penShpMngr::setFileDialog(TNibFileDialog fn) { g_dialog = std::move(fn); }

CPenShapeMngr::~CPenShapeMngr()
{
    FOnChange = nullptr;
    m_items.clear();
}

int32_t CPenShapeMngr::reset()
{
    // Deleting from the back keeps every erase at the end of the vector; an empty list returns 0
    // and leaves Modified untouched.
    const int32_t n = Count();
    while (!m_items.empty()) deleteShape(Count() - 1);
    curIndex = -1;
    return n;
}

bool CPenShapeMngr::setCurIndex(int32_t idx)
{
    // An invalid index leaves curIndex as it was, but listeners are still notified.
    const bool ok = isValid(idx);
    if (ok) curIndex = idx;
    notify();
    return ok;
}

bool CPenShapeMngr::getData(int32_t idx, SPenShapeData& data) const
{
    const CPenShapeObj* o = getObj(idx);
    return o && o->getData(data);
}

int32_t CPenShapeMngr::insertShape(int32_t idx, std::unique_ptr<CPenShapeObj> obj)
{
    // On refusal obj is freed on return. curIndex is not moved, so inserting at or before it makes
    // the current index name a different nib.
    if (!obj || idx < 0 || idx > Count()) return -1;
    m_items.insert(m_items.begin() + idx, std::move(obj));
    setModified(true);
    return idx;
}

int32_t CPenShapeMngr::appendShape(const SPenShapeData& data)
{
    // The data constructor enables the nib as a standard nib.
    auto obj = std::make_unique<CPenShapeObj>(&data);
    const int32_t r = appendShape(std::move(obj));
    if (r >= 0) setModified(true);
    return r;
}

int32_t CPenShapeMngr::appendShapeDup(const CPenShapeObj& src)
{
    auto obj = std::make_unique<CPenShapeObj>();
    // copy fails for a disabled source or an image nib whose picture cannot be attached; the new
    // object is then freed.
    if (!obj->copy(src)) return -1;
    return appendShape(std::move(obj));
}

bool CPenShapeMngr::deleteShape(int32_t idx)
{
    if (!isValid(idx)) return false;
    m_items.erase(m_items.begin() + idx);
    // Keeps the current index inside the list: with 3 nibs and current 2, deleting 2 leaves
    // current 1; deleting the only nib leaves -1. Deleting below the current index does not shift
    // it.
    if (curIndex >= Count()) curIndex = Count() - 1;
    setModified(true);
    return true;
}

int32_t CPenShapeMngr::appendDefaultShapes()
{
    struct Row {
        uint8_t map;
        int32_t mapFlat, radius, radiusMin;
    };
    // radius is in hundredths of a pixel, as getRadiusIntX100 reads it, so the rows run from 1 to
    // 30 pixels; radiusMin is read in thousandths by getRadiusMinSingle.
    static constexpr Row kRows[] = {
        {GMAP_LINEAR, 1000, 100, 750}, {GMAP_LINEAR, 1000, 1600, 333}, {GMAP_LINEAR, 1000, 1200, 1000},
        {GMAP_LINEAR, 0, 1200, 1000},  {GMAP_LINEAR, 0, 3000, 600},    {GMAP_LINEAR, 0, 1500, 600},
        {GMAP_CIRCLE, 0, 2500, 600},
    };
    int32_t n = 0;
    for (const Row& r : kRows) {
        SPenShapeData d;
        initPenShapeData(d);
        d.map.mapType = r.map;
        d.map.flatRate = r.mapFlat;
        d.map.addRate = 0;
        d.param.radius = r.radius;
        d.param.flatRate = 1000;
        d.param.degree = 0;
        d.param.radiusMin = r.radiusMin;
        d.attr.antiOff = 0;
        // A failed append stops the loop, so n counts only the nibs actually added.
        if (appendShape(d) < 0) break;
        ++n;
    }
    if (n > 0) setCurIndex(0);
    return n;
}

bool CPenShapeMngr::makeDefault()
{
    if (appendDefaultShapes() <= 0) return false;
    if (!isValid(curIndex)) setCurIndex(0);
    return true;
}

bool CPenShapeMngr::load(const std::string& path, bool append)
{
    // kKeptSet shows no warning but still answers false.
    const int code = penFile::loadPenShapeFile(path, *this, append);
    // kKeptSet: the user kept the set a damaged file would have replaced.
    if (code != 0 && code != setFiles::kKeptSet)
        zbConfig::showWarning(formatCodeMessage(zbStr::S_NIBSET_LOAD_FAILED, code));
    return code == 0;
}

bool CPenShapeMngr::save(const std::string& path)
{
    const int code = penFile::savePenShapeFile(path, *this);
    if (code != 0) zbConfig::showWarning(formatCodeMessage(zbStr::S_NIBSET_SAVE_FAILED, code));
    return code == 0;
}

bool CPenShapeMngr::load(bool append) { return loadAsked(g_dialog, append); }

bool CPenShapeMngr::save() { return saveAsked(g_dialog); }

bool CPenShapeMngr::loadDefault(bool make)
{
    INibSetProfile* prof = g_profile;
    std::string file, folder;
    // The profile's pen path changes only when the search moved to a "preset" folder. Without a
    // profile, file stays empty and nothing is read.
    if (prof && presetDefault::findDefaultFile(prof->nibFile(), prof->penPath(), prof->presetPath(), prof->appPath(),
                                               penShpMngr::kDefaultFileName, file, folder))
        prof->setPenPath(folder);
    bool unread = false;
    if (presetDefault::fileExists(file)) {
        // A file that loads but holds no nibs counts as unread, just like one that failed.
        if (load(file, false) && Count() > 0) {
            if (prof) prof->setNibFile(file);
            return true;
        }
        unread = true;
    }
    // Reached whenever no file was taken; the named file and the last path are both cleared.
    if (prof) prof->setNibFile("");
    setLastPath("");
    // Without make, the answer only says whether the list holds any nibs.
    if (!make) return Count() > 0;
    // What a failed read left is no set: the built-in one takes its place.
    if (unread) reset();
    // makeDefault appends, so the list is first emptied only after a failed read; otherwise the
    // built-ins join any nibs already there.
    return makeDefault();
}
