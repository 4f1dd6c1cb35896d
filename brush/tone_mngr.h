// The tone set: the user's screen tones and patterns, the current one, and a
// modified copy of the current one scaled by its zoom, through which strokes
// are screened (effectScreenTone).
//
// CPatMngrBase holds the list logic shared with the set's editors; CToneMngr
// adds the shared tone generator, the built-in patterns and the tone set file.
// The tool palette owns one; the event player another. Items are owned by the
// set. The notification runs whenever the modified flag is set, the last path
// changes, the list changes or the modified copy is refreshed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine_interfaces.h"
#include "brush/pat_obj.h"
#include "brush/tone_profile.h"
#include "document/paint_procs.h"

class CPatMngrBase {
public:
    using TNotifyEvent = std::function<void(CPatMngrBase*)>;

    CPatMngrBase();
    virtual ~CPatMngrBase();
    CPatMngrBase(const CPatMngrBase&) = delete;
    CPatMngrBase& operator=(const CPatMngrBase&) = delete;

    int32_t Count() const { return int32_t(m_items.size()); }
    bool isValidIndex(int32_t idx) const { return idx >= 0 && idx <= Count() - 1; }
    virtual bool hasCurPat() const { return Count() >= 1 && isValidIndex(patIdx); }
    CPatObj* getPattern(int32_t idx) const { return isValidIndex(idx) ? m_items[size_t(idx)].get() : nullptr; }

    // Empties the list (the modified copy stays); answers the former count.
    virtual int32_t reset();
    int32_t setCurPat(int32_t n);
    bool changeName(int32_t idx, const std::string& str);
    int32_t appendPattern(std::unique_ptr<CPatObj> pat);
    // Takes ownership and puts it at idx (0 .. Count); the current index
    // follows. Answers idx, or -1 (the pattern is then freed).
    int32_t insertPattern(int32_t idx, std::unique_ptr<CPatObj> pat);
    bool deletePattern(int32_t idx);
    virtual CPatObj* updateModifiedPatParam();

    bool Modified() const { return FModified; }
    void setModified(bool v);
    const std::string& LastPath() const { return FLastPath; }
    void setLastPath(const std::string& v);
    void setOnChange(TNotifyEvent ev) { FOnChange = std::move(ev); }

    TPoint ofsPos{0, 0};
    int32_t patIdx = -1;
    CPatObj* curPat = nullptr;
    std::unique_ptr<CPatObj> modPat;

protected:
    virtual void releaseModifiedPattern();
    virtual CPatObj* makeModifiedPattern() = 0;
    void doChange();

    // What the modified copy was made from: a pattern made current again
    // with the same image source, zoom and tone attributes keeps its copy
    // (a load selects its current pattern more than once, and a copy of a
    // zoomed pattern is up to 4096 x 4096 averaged pixels).
    struct SModSource {
        const CPatObj* pat = nullptr;
        int32_t id = 0, zoom = 0, kind = 0, width = 0, height = 0;
        float dpi = 0, line = 0, percent = 0, degree = 0;
        int32_t pattern = 0, band = 0;
        bool operator==(const SModSource&) const = default;
    };
    static SModSource modSourceOf(const CPatObj& pat);
    SModSource modFrom;

    bool FModified = false;
    std::string FLastPath;
    TNotifyEvent FOnChange;
    std::vector<std::unique_ptr<CPatObj>> m_items;
};

class CToneMngr : public CPatMngrBase, public IToneMngr, public Paper::IScreenTone {
public:
    // Asks for a tone set file to open (save false) or to save under (save
    // true), starting at start; false when cancelled. The shell installs one.
    using TFileDialogProc = std::function<bool(bool save, const std::string& start, std::string& path)>;
    static TFileDialogProc fileDialog;

    CToneMngr();
    ~CToneMngr() override;

    CPat8* getActiveTone() const;
    CPat8Tone* getToneObj(int32_t idx) const;

    std::unique_ptr<CPat8Tone> createTone(const SToneAttr& attr, bool mk, const TChannel* ch);
    int32_t appendTone(const SToneAttr& attr, bool mk, const TChannel* ch);
    std::unique_ptr<CPat8> createPattern(const TChannel& ch, int32_t zoom, const TPoint* ofs);
    int32_t appendPattern(const TChannel& ch, int32_t zoom, const TPoint* ofs);
    std::unique_ptr<CPat8> createPattern(float w, float h, float pit, float r);
    int32_t appendPattern(float w, float h, float pit, float r);
    using CPatMngrBase::appendPattern;
    // A copy of a tone or plain pattern as its own class, with an id of its
    // own; nullptr for another kind. Duplicates, the list's copies and the
    // editor's Apply all copy through it.
    static std::unique_ptr<CPat8> copyPattern(const CPatObj* src);
    int32_t duplicateTone(int32_t idx);
    bool changeToneAttr(int32_t idx, const SToneAttr& attr, bool newid);

    // a scaled by the modified copy's value at (x, y) + ofsPos.
    uint32_t effectScreenTone(int32_t x, int32_t y, uint32_t a) const override;

    CPatObj* makeModifiedPattern() override;
    CPat8* makeModifiedTone();
    CPatObj* updateModifiedPatParam() override;

    bool createTestTones();
    bool makeDefault();

    bool load(const std::string& path, bool append);
    bool load(bool append);
    // The search through the process-wide profile (toneProfile::profile()).
    bool loadDefault(bool make);
    bool loadDefault(bool make, SToneProfile& prof);
    bool save(const std::string& path);
    bool save();

    // The recorder's view: the current tone with its generator's cell size.
    IPatObj* getCurPat() override;

    CToneMaker& getToneMaker() { return *toneMaker; }

private:
    std::unique_ptr<CToneMaker> toneMaker;
    std::unique_ptr<TChannel> patWork;
};
