/*
 * Keeps the palette's gradient list, its current index, the special entry at index 0 and the
 * working copy in step. Every insert or delete shifts specialIdx and gradIdx, and each change of
 * current gradient recopies modGrad. Common attributes come from the process-wide profile, clamped
 * to the enumerations' ranges. They are pushed to every gradient without attributes of its own and
 * written back to the profile. Loading and saving go through grdFile and report failures as a
 * warning; loadDefault searches for a set file and falls back to the built-in gradients.
 */
#include "brush/grad_mngr.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "brush/grad_profile.h"
#include "brush/grd_file.h"
#include "brush/preset_default.h"
#include "brush/set_load_warning.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr const char* kDefaultFile = "default.lgs";

sRGBA rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = a;
    return c;
}

// Profile values are held to the enumerations' ranges: a hand-edited
// settings file must not pick a function past the renderers' tables.
SGradAttr profileAttr()
{
    const SGradProfile& p = gradProfile::profile();
    SGradAttr a;
    a.enbAttr = 0;
    // The low byte is taken and capped at the last valid value. A low byte of 7 becomes 2
    // (gtGrade), and a count of 0 or less becomes 1.
    a.gradType = eGradType(std::min<uint8_t>(uint8_t(p.gradType & 0xFF), gtMaxNum - 1));
    a.gradMap = eGradMap(std::min<uint8_t>(uint8_t(p.gradMap & 0xFF), gmMaxNum - 1));
    a.gradRep = eGradRep(std::min<uint8_t>(uint8_t(p.gradRep & 0xFF), grMaxNum - 1));
    a.gradRepCnt = std::max<int32_t>(p.gradRepCnt, 1);
    return a;
}

std::string formatMessage(int fmtId, int code)
{
    const std::string name = zbRes::loadString(zbStr::S_GRADSET_NAME);
    char buf[512];
    // The loaded format takes the set's name first and the error code second; a longer message is
    // cut at 511 characters.
    std::snprintf(buf, sizeof buf, zbRes::loadStr(fmtId), name.c_str(), code);
    return buf;
}

}  // namespace

CGradMngr::CGradMngr(bool sp)
{
    // comAttr holds the defaults before the special gradient exists. setCommonAttr then applies
    // the profile values to every gradient and writes them back through saveProfile.
    gradate::initGradAttr(comAttr);
    useSpecialIndex(sp);
    setCommonAttr(profileAttr());
}

CGradMngr::~CGradMngr()
{
    FOnChange = nullptr;
    items.clear();
    modGrad.reset();
}

void CGradMngr::changed()
{
    if (FOnChange) FOnChange(this);
}

void CGradMngr::setModified(bool v)
{
    FModified = v;
    changed();
}

void CGradMngr::setLastPath(const std::string& v)
{
    if (v == FLastPath) return;
    FLastPath = v;
    changed();
}

int32_t CGradMngr::reset()
{
    const int32_t old = Count();
    items.clear();
    specialIdx = -1;
    gradIdx = -1;
    curGrad = nullptr;
    freeModGrad();
    return old;
}

// Transparent black to opaque white. enbAttr is forced to 0, so the special gradient always
// follows the common attributes.
std::unique_ptr<CGradObj> CGradMngr::makeSpecialGrad(const SGradAttr& attr)
{
    sRGBA white;
    white.all = 0xFFFFFFFFu;
    auto g = std::make_unique<CGradObj>(rgba(0, 0, 0, 0), white, zbRes::loadString(zbStr::S_GRADSET_SPECIAL));
    g->copyGradAttr(attr);
    g->attr.enbAttr = 0;
    return g;
}

bool CGradMngr::useSpecialIndex(bool sw)
{
    if (!sw) {
        // deleteGrad shifts gradIdx and reselects when the special gradient was current; it also
        // marks the set modified.
        if (hasSpecialGrad()) deleteGrad(specialIdx);
        specialIdx = -1;
    } else if (!hasSpecialGrad()) {
        // Inserting the special gradient neither sets Modified nor fires OnChange; curGrad stays
        // valid because only the owning pointers move.
        items.insert(items.begin(), makeSpecialGrad(profileAttr()));
        specialIdx = 0;
        // The same gradient stays current, one place further on.
        if (gradIdx >= 0) ++gradIdx;
    }
    return true;
}

int32_t CGradMngr::setCurGrad(int32_t n)
{
    if (Count() > 0) {
        // The index is clamped rather than rejected: with 4 gradients, n = 10 selects 3 and n = -5
        // selects 0.
        gradIdx = std::clamp(n, 0, Count() - 1);
        curGrad = items[size_t(gradIdx)].get();
        makeModifiedGrad();
        changed();
        return gradIdx;
    }
    gradIdx = -1;
    curGrad = nullptr;
    freeModGrad();
    changed();
    return -1;
}

CGradObj* CGradMngr::makeModifiedGrad()
{
    if (!curGrad) return nullptr;
    // The working copy object is reused, so its id stays the one it got when first made; copy does
    // not change Fid.
    if (!modGrad) modGrad = std::make_unique<CGradObj>();
    modGrad->copy(*curGrad);
    return modGrad.get();
}

bool CGradMngr::setColors(sRGBA fore, sRGBA back)
{
    if (Count() == 0) return false;
    // The special gradient is recoloured as well. The set is not marked modified.
    for (auto& g : items) g->crsg->setColors(fore, back);
    makeModifiedGrad();
    // Every list showing the set draws its gradients in the new colours.
    changed();
    return true;
}

SGradAttr CGradMngr::getCommonAttr() const
{
    // With a special gradient, its attr is the common attribute set and comAttr is not read.
    if (const CGradObj* s = getSpecialGrad()) return s->attr;
    return comAttr;
}

void CGradMngr::setCommonAttr(const SGradAttr& attr)
{
    SGradAttr a = attr;
    a.enbAttr = 0;
    if (a.gradRepCnt < 1) a.gradRepCnt = 1;
    // The special gradient has enbAttr 0, so the loop below updates it too, and getCommonAttr then
    // returns a either way. modGrad is left untouched here.
    if (!hasSpecialGrad()) comAttr = a;
    for (auto& g : items)
        if (!g->attr.enbAttr) g->copyGradAttr(a);
    saveProfile();
    // Every list showing the set draws those gradients anew.
    changed();
}

void CGradMngr::saveProfile()
{
    const SGradAttr a = getCommonAttr();
    SGradProfile& p = gradProfile::profile();
    // Only the low byte is replaced: a profile value of 0x0100 with gtRot becomes 0x0101.
    p.gradType = (p.gradType & ~0xFF) | a.gradType;
    p.gradMap = (p.gradMap & ~0xFF) | a.gradMap;
    p.gradRep = (p.gradRep & ~0xFF) | a.gradRep;
    p.gradRepCnt = a.gradRepCnt;
}

int32_t CGradMngr::appendGrad(std::unique_ptr<CGradObj> grad)
{
    if (!grad) return -1;
    try {
        items.push_back(std::move(grad));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    setModified(true);
    // An appended gradient lands after the current one, so no index needs shifting.
    return Count() - 1;
}

int32_t CGradMngr::insertGrad(int32_t idx, std::unique_ptr<CGradObj> grad)
{
    // Positions up to and including specialIdx are refused: with the special gradient at 0, idx 0
    // fails and idx 1 is accepted. specialIdx therefore never moves on insertion.
    if (!grad || idx < 0 || idx > Count() || (specialIdx >= 0 && idx <= specialIdx)) return -1;
    try {
        items.insert(items.begin() + idx, std::move(grad));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (gradIdx >= idx) ++gradIdx;
    setModified(true);
    return idx;
}

int32_t CGradMngr::appendGrad(sRGBA c0, sRGBA c1)
{
    return appendGrad(std::make_unique<CGradObj>(c0, c1, std::string()));
}

bool CGradMngr::deleteGrad(int32_t idx)
{
    if (!isValidIndex(idx)) return false;
    const bool wasSpecial = isSpecialIdx(idx);
    items.erase(items.begin() + idx);
    if (wasSpecial)
        specialIdx = -1;
    else if (specialIdx > idx)
        --specialIdx;
    // curGrad is nulled before reselecting so nothing reads the erased object. With 4 items and
    // the current one at 3 deleted, setCurGrad(2) picks the new last. An emptied list goes to
    // setCurGrad(-1), which clears the selection.
    if (idx == gradIdx) {
        curGrad = nullptr;
        setCurGrad(std::min(idx, Count() - 1));
    } else if (gradIdx > idx) {
        // curGrad still points to the same object; only its position moved.
        --gradIdx;
    }
    setModified(true);
    return true;
}

int32_t CGradMngr::duplicateGrad(int32_t idx)
{
    const CGradObj* src = getGrad(idx);
    if (!src) return -1;
    // The copy takes a new id and is appended at the end, not placed after its source.
    return appendGrad(std::make_unique<CGradObj>(*src));
}

bool CGradMngr::changeGradAttr(int32_t idx, const SGradAttr& attr, bool newid)
{
    CGradObj* g = getGrad(idx);
    if (!g) return false;
    g->copyGradAttr(attr);
    if (newid) g->setNewID();
    // The set is only marked modified when the gradient now keeps attributes of its own.
    if (g->attr.enbAttr) setModified(true);
    return true;
}

bool CGradMngr::changeModGradAttr(const SGradAttr& attr, bool newid)
{
    if (!modGrad) return false;
    modGrad->copyGradAttr(attr);
    if (newid) modGrad->setNewID();
    return true;
}

bool CGradMngr::changeGradCrsg(int32_t idx, const CColorSlotGroup& crsg, bool newid)
{
    CGradObj* g = getGrad(idx);
    if (!g) return false;
    // The stops are copied from crsg into the gradient. The set is marked modified even when the
    // copy reports failure.
    const bool r = crsg.CopyAll(*g->crsg);
    if (newid) g->setNewID();
    setModified(true);
    return r;
}

std::vector<std::unique_ptr<CGradObj>> CGradMngr::createTestGrad()
{
    struct Stop {
        sRGBA c;
        int32_t w;
    };
    const sRGBA black = rgba(0, 0, 0, 255), white = rgba(255, 255, 255, 255);
    const sRGBA yellow = rgba(255, 255, 0, 255), blue = rgba(0, 0, 255, 255);
    const sRGBA green = rgba(0, 255, 0, 255), red = rgba(255, 0, 0, 255);
    // Four sets; each stop gives setColor its index, colour and weight at opacity 255, and the
    // names are numbered from 1.
    const std::vector<std::vector<Stop>> sets = {
        {{black, 0x10000}, {white, 0x10000}},
        {{black, 0x10000}, {yellow, 0x10000}},
        {{blue, 0x8000}, {green, 0x8000}, {red, 0x10000}},
        {{blue, 0x5555}, {blue, 0}, {green, 0x5555}, {green, 0}, {red, 0x5556}, {red, 0x10000}},
    };
    std::vector<std::unique_ptr<CGradObj>> out;
    int32_t n = 0;
    for (const auto& stops : sets) {
        auto g = std::make_unique<CGradObj>();
        for (size_t i = 0; i < stops.size(); ++i) g->crsg->setColor(int32_t(i), stops[i].c, stops[i].w, 255);
        g->crsg->refresh();
        g->setDefaultName(++n);
        out.push_back(std::move(g));
    }
    return out;
}

bool CGradMngr::makeDefault()
{
    std::vector<std::unique_ptr<CGradObj>> set;
    try {
        set = createTestGrad();
    } catch (const std::bad_alloc&) {
        // A failed build appends nothing. A failed append part way leaves the earlier gradients in
        // the list.
        return false;
    }
    for (auto& g : set)
        if (appendGrad(std::move(g)) < 0) return false;
    // The built-in gradients follow the common attributes, the working copy too.
    setCommonAttr(getCommonAttr());
    // With a special gradient present, index 0 selects the special gradient, not a built-in one.
    if (!isValidIndex(gradIdx)) setCurGrad(0);
    else makeModifiedGrad();
    return true;
}

bool CGradMngr::load(const std::string& path, bool append)
{
    const int code = grdFile::loadGradSetFile(path, *this, append);
    // kKeptSet: the user kept the set a damaged file would have replaced.
    if (code != grdFile::errNone && code != setFiles::kKeptSet)
        zbConfig::showWarning(formatMessage(zbStr::S_GRADSET_LOAD_FAILED, code));
    // A kept set gives no warning but still answers false.
    return code == grdFile::errNone;
}

bool CGradMngr::load(bool append)
{
    std::string path = FLastPath;
    // The dialog starts at the last path. Without a dialog the call answers false.
    if (!fileDialog || !fileDialog(false, path)) return false;
    return load(path, append);
}

bool CGradMngr::save(const std::string& path)
{
    const int code = grdFile::saveGradSetFile(path, *this);
    if (code != grdFile::errNone) zbConfig::showWarning(formatMessage(zbStr::S_GRADSET_SAVE_FAILED, code));
    return code == grdFile::errNone;
}

bool CGradMngr::save()
{
    std::string path = FLastPath;
    if (!fileDialog || !fileDialog(true, path)) return false;
    return save(path);
}

bool CGradMngr::loadDefault(bool make)
{
    namespace fs = std::filesystem;
    SGradProfile& p = gradProfile::profile();
    std::string found;
    auto tryDir = [&](const std::string& dir) {
        if (dir.empty()) return false;
        const std::string f = (fs::path(dir) / kDefaultFile).string();
        if (!presetDefault::fileExists(f)) return false;
        found = f;
        return true;
    };
    // The search order is the remembered file, then default.lgs in gradPath, then
    // presetPath/preset, then appPath/preset. gradPath is rewritten to each folder as it is tried;
    // presetPath "/u" gives "/u/preset/default.lgs".
    if (presetDefault::fileExists(p.gradFile)) {
        found = p.gradFile;
    } else if (!tryDir(p.gradPath)) {
        if (!p.presetPath.empty()) {
            p.gradPath = (fs::path(p.presetPath) / "preset").string();
            if (!tryDir(p.gradPath) && !p.appPath.empty()) {
                p.gradPath = (fs::path(p.appPath) / "preset").string();
                tryDir(p.gradPath);
            }
        } else if (!p.appPath.empty()) {
            p.gradPath = (fs::path(p.appPath) / "preset").string();
            tryDir(p.gradPath);
        }
    }
    // The file replaces the list (append false). On success the file and its folder are
    // remembered.
    if (!found.empty() && load(found, false)) {
        p.gradFile = found;
        p.gradPath = fs::path(found).parent_path().string();
        return true;
    }
    p.gradFile.clear();
    setLastPath(std::string());
    if (!make) return false;
    // What a failed read left is no set: the built-in one takes its place.
    if (!found.empty()) reset();
    return makeDefault();
}

const CColorSlotGroup* CGradMngr::getCurSlotGroup() const
{
    // The current list gradient is answered, not the working copy.
    const CGradObj* g = getActiveGrad();
    return g ? g->crsg.get() : nullptr;
}

void CGradMngr::getCurGradAttr(evBrush::SGradAttr& attr) const
{
    const CGradObj* g = getActiveGrad();
    // Without a current gradient, the common attributes are reported.
    attr = g ? g->attr : getCommonAttr();
}

std::unique_ptr<IGradMngr> gradProfile::makeDefaultSet()
{
    auto set = std::make_unique<CGradMngr>(false);
    // The set is answered whatever loadDefault manages.
    set->loadDefault(true);
    return set;
}
