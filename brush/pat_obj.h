// The pattern objects of the tone set: CPatObj (base), CPat8 (a plain 8-bit
// pattern image, repeated) and CPat8Tone (a generated screen tone).
//
// The fields the event recorder reads live in IPatObj (Fid, objType, ofs,
// size, zoom, Fname, Fnega, memCH, toneAttr, toneMakerD); the classes here
// keep them as their own. Ids come from one counter for the whole run,
// starting at 0; copies take a fresh id.
//
// drawImage and its kin paint into a 32-bit image (TMTC): B, G and R take the
// inverted pattern value, alpha is left alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brush/engine_interfaces.h"
#include "brush/tone_maker.h"
#include "raster/channel.h"
#include "raster/geometry.h"

class CDibCore;
class TMTC;

using evBrush::ePatObjType;
using evBrush::potStd;
using evBrush::potTone;

class CPatObj : public IPatObj {
public:
    CPatObj(int32_t x, int32_t y, int32_t f);
    explicit CPatObj(const CPatObj& src);
    ~CPatObj() override;
    CPatObj& operator=(const CPatObj&) = delete;

    virtual uint8_t* seek(int32_t x, int32_t y) const = 0;
    virtual uint8_t getValue(int32_t x, int32_t y) const = 0;
    virtual void getOfsSize(sSize& sz) const;
    virtual void getZoomRange(sRange& rng) const;
    virtual void setName(const std::string& str);
    virtual bool copyImage(const TChannel& ch);
    virtual void drawImage(TMTC& tc, const sBox& reqBox) const;
    virtual void drawImageRepeat(TMTC& tc, const sBox& reqBox) const;
    virtual void drawPreview(TMTC& tc, const sBox& reqBox) const;

    // Stores sw only when the image holds memory; answers the stored state.
    bool setEnable(bool sw);
    bool isEnable() const { return enable; }
    // A fresh id; answers the old one.
    int32_t setNewID();
    bool isColorEnable() const { return (flags & 1) != 0; }
    bool isAlphaEnable() const { return (flags & 2) != 0; }
    // seek at the origin-shifted position, wrapped into the pattern.
    uint8_t* seekPattern(int32_t x, int32_t y) const;
    uint8_t* seekPattern(TPoint p) const { return seekPattern(p.x, p.y); }
    // One pixel along a pattern row, back to the row start at the width.
    void nextScreenTone(uint8_t*& dat, int32_t& x) const;

    bool enable = false;
    int32_t flags = 0;
    CDibCore* imgObj = nullptr;  // not owned by the base

    static int32_t newID();
};

class CPat8 : public CPatObj {
public:
    CPat8(int32_t x, int32_t y, int32_t f);
    explicit CPat8(const CPat8& src);

    uint8_t* seek(int32_t x, int32_t y) const override;
    uint8_t getValue(int32_t x, int32_t y) const override;
    bool copyImage(const TChannel& ch) override;
    void drawImage(TMTC& tc, const sBox& reqBox) const override;

    bool copy(const CPat8& src);
    // Resizes the pattern to ch's size and copies ch in.
    bool update(const TChannel& ch);

    TChannel& channel() { return m_ch; }
    const TChannel& channel() const { return m_ch; }

private:
    TChannel m_ch;  // memCH points here
};

class CPat8Tone : public CPat8 {
public:
    CPat8Tone();
    // Shares a shared maker; an owned one is replaced by a new, unbuilt one.
    explicit CPat8Tone(const CPat8Tone& src);
    ~CPat8Tone() override;

    bool build(const SToneAttr* attr, CToneMaker* maker, bool mk, const TChannel* ch);

    uint8_t getValue(int32_t x, int32_t y) const override;
    void getOfsSize(sSize& sz) const override;
    void getZoomRange(sRange& rng) const override;
    void setName(const std::string& str) override;
    void drawImage(TMTC& tc, const sBox& reqBox) const override;
    void drawImageRepeat(TMTC& tc, const sBox& reqBox) const override;
    void drawPreview(TMTC& tc, const sBox& reqBox) const override;
    void drawImageWithOffset(TMTC& tc, const sBox& reqBox, int32_t dx, int32_t dy) const;

    CToneMaker* toneMaker = nullptr;
    bool ownMaker = false;
};
