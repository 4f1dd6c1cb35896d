/*
 * Keeps an owned list of patterns, a current index and a cached modified copy of the current
 * pattern. CPatMngrBase holds the list, the current pointer and the modified flag, and notifies
 * through FOnChange. It compares modSourceOf with modFrom to decide whether setCurPat keeps the
 * copy or calls makeModifiedPattern. CToneMngr builds tones through one shared CToneMaker, draws
 * dot patterns with a small process-wide cache, and scales bitmap patterns by their zoom into the
 * copy. It screens stroke alpha through that copy and loads and saves tone set files, falling back
 * through profile folders to a built-in set.
 */
#include "brush/tone_mngr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "brush/preset_default.h"
#include "brush/set_load_warning.h"
#include "brush/tone_file.h"
#include "platform/zb_config.h"
#include "raster/channel_draw.h"
#include "raster/scale_image.h"
#include "raster/std_paint.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer explores the same code on smaller copies.
constexpr int64_t kMaxModifiedSide = 256;
#else
// The longest side allowed for a zoomed pattern's copy.
constexpr int64_t kMaxModifiedSide = 4096;
#endif
}  // namespace

// ---- CPatMngrBase ----

CPatMngrBase::CPatMngrBase() = default;

// The notification is cleared first, so the frees below call no one. The current pointer is
// dropped before the items it points into.
CPatMngrBase::~CPatMngrBase()
{
    FOnChange = nullptr;
    curPat = nullptr;
    m_items.clear();
    modPat.reset();
}

void CPatMngrBase::doChange()
{
    if (FOnChange) FOnChange(this);
}

// Notifies even when the flag does not change; setLastPath notifies only on a real change.
void CPatMngrBase::setModified(bool v)
{
    FModified = v;
    doChange();
}

void CPatMngrBase::setLastPath(const std::string& v)
{
    if (FLastPath == v) return;
    FLastPath = v;
    doChange();
}

// Forgetting the source too means the next setCurPat cannot reuse anything and builds a new copy.
void CPatMngrBase::releaseModifiedPattern()
{
    modPat.reset();
    modFrom = {};
}

// The key is the item's address and id, zoom, kind and size, plus the tone attributes for a
// CPat8Tone (zero for other kinds). A difference in any field forces a new copy.
CPatMngrBase::SModSource CPatMngrBase::modSourceOf(const CPatObj& pat)
{
    SModSource k;
    k.pat = &pat;
    k.id = pat.Fid;
    k.zoom = pat.zoom;
    k.kind = int32_t(pat.objType);
    k.width = pat.size.x;
    k.height = pat.size.y;
    if (const auto* t = dynamic_cast<const CPat8Tone*>(&pat)) {
        k.dpi = t->toneAttr.dpi, k.line = t->toneAttr.line, k.percent = t->toneAttr.percent;
        k.degree = t->toneAttr.degree, k.pattern = t->toneAttr.pattern, k.band = t->toneAttr.band;
    }
    return k;
}

// patIdx and curPat are cleared before the items go, so no pointer into the freed list remains.
int32_t CPatMngrBase::reset()
{
    int32_t n = Count();
    patIdx = -1;
    curPat = nullptr;
    m_items.clear();
    // The copy stays, but no item it was made from does.
    modFrom = {};
    doChange();
    return n;
}

// n is clamped into the list, so 7 in a three-item list selects 2. The copy is kept only when it
// was made from an equal source; otherwise it is rebuilt. An empty list frees the copy and answers
// -1.
int32_t CPatMngrBase::setCurPat(int32_t n)
{
    if (Count() >= 1) {
        patIdx = std::clamp(n, 0, Count() - 1);
        curPat = m_items[size_t(patIdx)].get();
        if (modPat && modFrom.pat && modFrom == modSourceOf(*curPat)) updateModifiedPatParam();
        else makeModifiedPattern();
        return patIdx;
    }
    releaseModifiedPattern();
    curPat = nullptr;
    patIdx = -1;
    return -1;
}

bool CPatMngrBase::changeName(int32_t idx, const std::string& str)
{
    if (!isValidIndex(idx)) return false;
    m_items[size_t(idx)]->setName(str);
    // Renaming the current item renames its copy as well, so the two stay in step.
    if (idx == patIdx && modPat) modPat->setName(str);
    setModified(true);
    return true;
}

int32_t CPatMngrBase::appendPattern(std::unique_ptr<CPatObj> pat)
{
    if (!pat) return -1;
    m_items.push_back(std::move(pat));
    setModified(true);
    return Count() - 1;
}

int32_t CPatMngrBase::insertPattern(int32_t idx, std::unique_ptr<CPatObj> pat)
{
    if (!pat || idx < 0 || idx > Count()) return -1;
    m_items.insert(m_items.begin() + idx, std::move(pat));
    // An insert at or before the current index shifts it, keeping patIdx on the same item.
    if (patIdx >= idx) ++patIdx;
    setModified(true);
    return idx;
}

bool CPatMngrBase::deletePattern(int32_t idx)
{
    if (!isValidIndex(idx)) return false;
    // The copy's source is forgotten before the item is freed, so a later pattern at the same
    // address cannot match it.
    if (modFrom.pat == m_items[size_t(idx)].get()) modFrom = {};
    m_items.erase(m_items.begin() + idx);
    if (patIdx == idx) {
        // The item that moved into its place, or the new last one.
        setCurPat(std::min(idx, Count() - 1));
    } else if (patIdx > idx) {
        // The same item stays current, one place lower.
        --patIdx;
    }
    setModified(true);
    return true;
}

// Name and offset come from the current item. Zoom is set to 100 because makeModifiedPattern has
// already applied the item's zoom to the copy.
CPatObj* CPatMngrBase::updateModifiedPatParam()
{
    if (modPat && curPat) {
        modPat->setName(curPat->Fname);
        modPat->ofs = curPat->ofs;
        modPat->zoom = 100;
        doChange();
    }
    return modPat.get();
}

// ---- CToneMngr ----

CToneMngr::TFileDialogProc CToneMngr::fileDialog;

CToneMngr::CToneMngr() : toneMaker(std::make_unique<CToneMaker>()) {}

CToneMngr::~CToneMngr()
{
    // Items share the maker: free them first.
    FOnChange = nullptr;
    curPat = nullptr;
    m_items.clear();
    modPat.reset();
}

CPat8* CToneMngr::getActiveTone() const
{
    return hasCurPat() ? dynamic_cast<CPat8*>(curPat) : nullptr;
}

CPat8Tone* CToneMngr::getToneObj(int32_t idx) const
{
    return dynamic_cast<CPat8Tone*>(getPattern(idx));
}

IPatObj* CToneMngr::getCurPat()
{
    if (!hasCurPat()) return nullptr;
    // The shared maker's current cell size is copied into the tone before it is handed out.
    if (auto* t = dynamic_cast<CPat8Tone*>(curPat); t && t->toneMaker) t->toneMakerD = float(t->toneMaker->d);
    return curPat;
}

// A failed build, such as a cell size outside 3..128, answers nullptr; appendTone then answers -1.
std::unique_ptr<CPat8Tone> CToneMngr::createTone(const SToneAttr& attr, bool mk, const TChannel* ch)
{
    auto t = std::make_unique<CPat8Tone>();
    if (!t->build(&attr, toneMaker.get(), mk, ch)) return nullptr;
    t->setName(attr.name);
    return t;
}

int32_t CToneMngr::appendTone(const SToneAttr& attr, bool mk, const TChannel* ch)
{
    auto t = createTone(attr, mk, ch);
    if (!t) return -1;
    return CPatMngrBase::appendPattern(std::move(t));
}

// Answers nullptr when the source channel is disabled, the new one cannot be allocated, or the
// copy fails.
std::unique_ptr<CPat8> CToneMngr::createPattern(const TChannel& ch, int32_t zoom, const TPoint* ofs)
{
    if (!ch.isEnable()) return nullptr;
    auto p = std::make_unique<CPat8>(ch.m_dwWidth, ch.m_dwHeight, 2);
    if (!p->channel().isEnable() || !p->copyImage(ch)) return nullptr;
    p->setEnable(true);
    p->zoom = zoom;
    if (ofs) p->ofs = *ofs;
    return p;
}

int32_t CToneMngr::appendPattern(const TChannel& ch, int32_t zoom, const TPoint* ofs)
{
    auto p = createPattern(ch, zoom, ofs);
    if (!p) return -1;
    return CPatMngrBase::appendPattern(std::move(p));
}

namespace {

// The dot patterns drawn last: every manager starts with the same built-in
// ones, and a set file names the same few again, so each is drawn once.
class CDrawnPatterns {
public:
    // Keys are compared bit for bit, so 0.0 and -0.0 count as different keys. A hit moves to the
    // back as the most recently used.
    std::shared_ptr<const TChannel> find(const std::array<float, 4>& of)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        for (size_t i = 0; i < m_recent.size(); ++i) {
            if (std::memcmp(m_recent[i].of.data(), of.data(), sizeof(float) * of.size()) != 0) continue;
            std::rotate(m_recent.begin() + long(i), m_recent.begin() + long(i) + 1, m_recent.end());
            return m_recent.back().image;
        }
        return nullptr;
    }
    // When all eight places are taken, the least recently used entry at the front is dropped.
    void keep(const std::array<float, 4>& of, std::shared_ptr<const TChannel> image)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_recent.size() == kKept) m_recent.erase(m_recent.begin());
        m_recent.push_back({of, std::move(image)});
    }

private:
    static constexpr size_t kKept = 8;
    struct SEntry {
        std::array<float, 4> of;
        std::shared_ptr<const TChannel> image;
    };
    std::mutex m_lock;
    std::vector<SEntry> m_recent;  // the most recently used last
};

// Built on first use and shared by every manager; the mutex serialises their lookups.
CDrawnPatterns& drawnPatterns()
{
    static CDrawnPatterns patterns;
    return patterns;
}

}  // namespace

std::unique_ptr<CPat8> CToneMngr::createPattern(float w, float h, float pit, float r)
{
    // Only finite sizes of 1..256 are accepted, matching the 256 x 256 work channel; fractions are
    // truncated, so 64.7 gives 64.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > 256 || h > 256) return nullptr;
    auto p = std::make_unique<CPat8>(int32_t(w), int32_t(h), 2);
    if (!p->channel().isEnable()) return nullptr;
    const std::array<float, 4> of{w, h, pit, r};
    if (auto drawn = drawnPatterns().find(of)) {
        if (!p->copyImage(*drawn)) return nullptr;
    } else {
        if (!patWork) patWork = std::make_unique<TChannel>(256, 256);
        patWork->PixelFill(0);
        // Drawing starts pit·√2/2 in on both axes, about 5.66 for a pit of 8, on a work channel
        // cleared each time.
        float o = pit * std::sqrt(2.0f) / 2;
        channelDraw::drawPattern(*patWork, o, o, w, h, pit, pit, r);
        if (!p->copyImage(*patWork)) return nullptr;
        // The cache holds its own copy of the channel, so later changes to p do not reach it.
        drawnPatterns().keep(of, std::make_shared<const TChannel>(p->channel()));
    }
    p->setEnable(true);
    return p;
}

int32_t CToneMngr::appendPattern(float w, float h, float pit, float r)
{
    auto p = createPattern(w, h, pit, r);
    if (!p) return -1;
    return CPatMngrBase::appendPattern(std::move(p));
}

std::unique_ptr<CPat8> CToneMngr::copyPattern(const CPatObj* src)
{
    // Tones are tested first: CPat8Tone converts to CPat8, so the second test would also accept a
    // tone and copy it as a plain CPat8.
    if (auto* t = dynamic_cast<const CPat8Tone*>(src)) return std::make_unique<CPat8Tone>(*t);
    if (auto* p = dynamic_cast<const CPat8*>(src)) return std::make_unique<CPat8>(*p);
    return nullptr;
}

int32_t CToneMngr::duplicateTone(int32_t idx)
{
    std::unique_ptr<CPat8> copy = copyPattern(getPattern(idx));
    if (!copy) return -1;
    return CPatMngrBase::appendPattern(std::move(copy));
}

// The tone is rebuilt in place. A failure answers false without renaming it or setting the
// modified flag, and the modified copy is not refreshed here.
bool CToneMngr::changeToneAttr(int32_t idx, const SToneAttr& attr, bool newid)
{
    CPat8Tone* t = getToneObj(idx);
    if (!t) return false;
    if (!t->build(&attr, toneMaker.get(), true, nullptr)) return false;
    t->setName(attr.name);
    // A new id makes modSourceOf differ, so the next setCurPat rebuilds the copy.
    if (newid) t->setNewID();
    setModified(true);
    return true;
}

uint32_t CToneMngr::effectScreenTone(int32_t x, int32_t y, uint32_t a) const
{
    if (!modPat) return a;
    // a times the copy's value over 255, read at the point shifted by ofsPos; without a copy, a
    // passes through unchanged.
    return stdPaint::mulDiv255(a, modPat->getValue(x + ofsPos.x, y + ofsPos.y));
}

CPatObj* CToneMngr::makeModifiedPattern()
{
    if (!hasCurPat() || !curPat) {
        releaseModifiedPattern();
        return nullptr;
    }
    // A tone's copy is rebuilt from its attributes with dpi scaled by zoom, so 300 dpi at zoom 50
    // gives 150. A failed build frees the copy.
    if (curPat->objType == potTone) {
        auto* cur = dynamic_cast<CPat8Tone*>(curPat);
        if (!cur) {
            releaseModifiedPattern();
            return nullptr;
        }
        if (!modPat || !dynamic_cast<CPat8Tone*>(modPat.get())) modPat = std::make_unique<CPat8Tone>();
        auto* copy = static_cast<CPat8Tone*>(modPat.get());
        SToneAttr attr = cur->toneAttr;
        if (cur->zoom != 100) attr.dpi = float(double(attr.dpi) * cur->zoom / 100);
        if (!copy->build(&attr, toneMaker.get(), true, nullptr)) {
            releaseModifiedPattern();
            return nullptr;
        }
    } else {
        auto* cur = dynamic_cast<CPat8*>(curPat);
        if (!cur) {
            releaseModifiedPattern();
            return nullptr;
        }
        // A bitmap's copy is zoom percent of the original, so 64 at zoom 150 gives 96, clamped to
        // 1..kMaxModifiedSide. The existing copy is reused only when it is a plain pattern of
        // exactly that size.
        int64_t w = int64_t(cur->zoom) * cur->size.x / 100;
        int64_t h = int64_t(cur->zoom) * cur->size.y / 100;
        // Zooms come from files: keep the copy a usable size.
        w = std::clamp<int64_t>(w, 1, kMaxModifiedSide);
        h = std::clamp<int64_t>(h, 1, kMaxModifiedSide);
        auto* copy = dynamic_cast<CPat8*>(modPat.get());
        if (!copy || modPat->objType == potTone || copy->size.x != w || copy->size.y != h) {
            releaseModifiedPattern();
            auto made = std::make_unique<CPat8>(int32_t(w), int32_t(h), 2);
            // The old copy is already released, so a failed allocation leaves no copy at all.
            if (!made->channel().isEnable()) return nullptr;
            copy = made.get();
            modPat = std::move(made);
        }
        // At zoom 100 the image is copied directly; otherwise the whole source is scaled into the
        // w x h box.
        if (cur->zoom == 100 && w == cur->size.x && h == cur->size.y) {
            copy->copyImage(cur->channel());
        } else {
            CScaleImageCH scaler(&cur->channel(), &copy->channel());
            sBox src{};
            src.w = cur->channel().m_dwWidth;
            src.h = cur->channel().m_dwHeight;
            sBox dst{};
            dst.w = int32_t(w);
            dst.h = int32_t(h);
            scaler.scale(src, dst);
        }
        copy->enable = cur->enable;
    }
    // The source is recorded only after a successful build, so setCurPat can recognise it later.
    modFrom = modSourceOf(*curPat);
    return updateModifiedPatParam();
}

CPat8* CToneMngr::makeModifiedTone()
{
    return dynamic_cast<CPat8*>(makeModifiedPattern());
}

CPatObj* CToneMngr::updateModifiedPatParam()
{
    CPatObj* m = CPatMngrBase::updateModifiedPatParam();
    // The negative flag is also carried over from the current item.
    if (m && curPat) m->Fnega = curPat->Fnega;
    return m;
}

bool CToneMngr::createTestTones()
{
    // Two 64 x 64 dot patterns, pit 8 with r 2 and pit 16 with r 3. A failure to append is
    // ignored, and the answer is always true.
    appendPattern(64.0f, 64.0f, 8.0f, 2.0f);
    appendPattern(64.0f, 64.0f, 16.0f, 3.0f);
    return true;
}

bool CToneMngr::makeDefault()
{
    bool r = createTestTones();
    // The first item is selected only when no valid current index exists.
    if (!isValidIndex(patIdx)) setCurPat(0);
    return r;
}

namespace {

// The tone set's display name and the code are put through the resource format, which must take a
// string and then an int. The result is cut to 511 characters.
std::string formatCode(int fmtId, int code)
{
    const std::string setName = zbRes::loadString(zbStr::S_TONE_SET_NAME);
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(fmtId), setName.c_str(), code);
    return buf;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name.
    if (folder.empty()) return name;
    return (std::filesystem::path(folder) / name).string();
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

bool CToneMngr::load(const std::string& path, bool append)
{
    int err = ReadToneSetFile(path, *this, append);
    // kKeptSet: the user kept the set a damaged file would have replaced.
    if (err != 0 && err != setFiles::kKeptSet) zbConfig::showWarning(formatCode(zbStr::S_TONE_LOAD_FAILED, err));
    return err == 0;
}

bool CToneMngr::load(bool append)
{
    std::string path;
    // The dialog opens in the folder of the last path. A missing dialog or a cancel answers false
    // without touching the set.
    if (!fileDialog || !fileDialog(false, folderOf(FLastPath), path)) return false;
    return load(path, append);
}

bool CToneMngr::save(const std::string& path)
{
    int err = WriteToneSetFile(path, *this);
    if (err != 0) zbConfig::showWarning(formatCode(zbStr::S_TONE_SAVE_FAILED, err));
    return err == 0;
}

bool CToneMngr::save()
{
    std::string path;
    if (!fileDialog || !fileDialog(true, FLastPath, path)) return false;
    return save(path);
}

bool CToneMngr::loadDefault(bool make)
{
    return loadDefault(make, toneProfile::profile());
}

// Tries prof.toneFile, then default.lts in tonePath, in presetPath/preset and in appPath/preset.
// tonePath and toneFile are overwritten along the way and keep the last one tried.
bool CToneMngr::loadDefault(bool make, SToneProfile& prof)
{
    static const char* const kDefault = "default.lts";
    std::string found;
    if (presetDefault::fileExists(prof.toneFile)) {
        found = prof.toneFile;
    } else {
        prof.toneFile = joinPath(prof.tonePath, kDefault);
        if (!presetDefault::fileExists(prof.toneFile)) {
            prof.tonePath = joinPath(prof.presetPath, "preset");
            prof.toneFile = joinPath(prof.tonePath, kDefault);
            if (!presetDefault::fileExists(prof.toneFile)) {
                prof.tonePath = joinPath(prof.appPath, "preset");
                prof.toneFile = joinPath(prof.tonePath, kDefault);
            }
        }
        if (presetDefault::fileExists(prof.toneFile)) found = prof.toneFile;
    }
    // A file that loads ends the search with the profile kept. Otherwise, and only with make, the
    // built-in set is made; either way the profile's tone file and the last path are cleared and
    // listeners notified.
    if (!found.empty() && load(found, false)) return true;
    bool r = false;
    if (make) {
        // What a failed read left is no set: the built-in one takes its place.
        if (!found.empty()) reset();
        r = makeDefault();
    }
    prof.toneFile.clear();
    FLastPath.clear();
    doChange();
    return r;
}
