// The area-averaging scaler: every destination pixel is the average of the
// source area it covers, partly covered source pixels weighted by the covered
// fraction. Positions are 16.16 fixed point, sums single-precision floats,
// results truncated and clamped, so a replay or a redraw gives the same bytes.
//
// CScaleImage carries the kernel; subclasses bind it to a pixel format by
// giving the pixel addresses (seekSrc, seekDst) and, where the format needs,
// their own put step. Accumulation follows the source's bytes per pixel (4:
// R, G, B, A; 1: the byte into acc[0]). The kernel walks a source row by
// stepping the address from seekSrc, and a destination row by stepping the
// address from seekDst; a subclass whose rows are not contiguous in memory
// (tiled images) clears m_srcRowsContiguous or m_dstRowsContiguous and is
// asked for every pixel of that side.
//
// The premultiplied (alpha-weighted) operations read 32-bit sources only; on
// an 8-bit scaler they answer false and write nothing.
//
// A scaler is cheap to keep: create it once and rebind it with reset. It does
// not own its images; they must outlive every call.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class CScaleImage {
public:
    CScaleImage();
    virtual ~CScaleImage() = default;
    CScaleImage(const CScaleImage&) = delete;
    CScaleImage& operator=(const CScaleImage&) = delete;

    sSize srcSize;  // 0 when there is no source
    sSize dstSize;  // 0 when there is no destination
    sBox srcBox;    // areas of the last scale / scale2
    sBox dstBox;
    sFXPos rate;  // 16.16 source pixels per destination pixel

    // Scales srcBox of the source into dstBox of the destination, straight
    // (scale) or alpha-weighted (scale2). Both boxes are first clipped to
    // their images; false, nothing written, when either is empty.
    bool scale(const sBox& src, const sBox& dst);
    bool scale2(const sBox& src, const sBox& dst);

    // The average of one 16.16 source rectangle written to the pixel at dst
    // (the destination's format). The plain forms clip r to the source and
    // answer false, nothing written, when nothing is left. The NC forms trust
    // the near edges (x0, y0 >= 0); their far edges are still limited to the
    // source.
    bool calcSrcRect(void* dst, const sRect& r);
    bool calcSrcRectNC(void* dst, const sRect& r);
    bool calcSrcRect2(void* dst, const sRect& r);
    bool calcSrcRectNC2(void* dst, const sRect& r);

    // A row of n straight averages into consecutive destination pixels from
    // dst: pixel i averages the 16.16 rectangle of size kx x ky whose near
    // corner is (corners[2i], corners[2i + 1]), clipped to the source; where
    // nothing is left, bg (its low byte on an 8-bit destination). The same
    // bytes as calcSrcRectNC of each clipped rectangle, with the kernel chosen
    // once per row. False, nothing written, without a source.
    bool averageSquares(uint8_t* dst, const int64_t* corners, int32_t n, int64_t kx, int64_t ky, uint32_t bg);

    // The 32-bit accumulate steps; acc is R, G, B, A.
    static void addPixel(float* acc, const uint8_t* p)
    {
        const sBGRA* c = reinterpret_cast<const sBGRA*>(p);
        acc[0] += c->R;
        acc[1] += c->G;
        acc[2] += c->B;
        acc[3] += c->A;
    }
    static void addPixelW(float* acc, const uint8_t* p, float w)
    {
        const sBGRA* c = reinterpret_cast<const sBGRA*>(p);
        acc[0] += static_cast<float>(c->R) * w;
        acc[1] += static_cast<float>(c->G) * w;
        acc[2] += static_cast<float>(c->B) * w;
        acc[3] += static_cast<float>(c->A) * w;
    }
    static void addPixelPremul(float* acc, const uint8_t* p)
    {
        const sBGRA* c = reinterpret_cast<const sBGRA*>(p);
        acc[0] += static_cast<float>(c->R * c->A);
        acc[1] += static_cast<float>(c->G * c->A);
        acc[2] += static_cast<float>(c->B * c->A);
        acc[3] += c->A;
    }
    static void addPixelPremulW(float* acc, const uint8_t* p, float w)
    {
        const sBGRA* c = reinterpret_cast<const sBGRA*>(p);
        acc[0] += static_cast<float>(c->R * c->A) * w;
        acc[1] += static_cast<float>(c->G * c->A) * w;
        acc[2] += static_cast<float>(c->B * c->A) * w;
        acc[3] += static_cast<float>(c->A) * w;
    }

    // Writes an average; total is the covered area in source pixels.
    virtual void putPixel(void* dst, const float* acc, float total);
    virtual void putPixelPremul(void* dst, const float* acc, float total);
    virtual const uint8_t* seekSrc(int32_t x, int32_t y) const = 0;
    virtual uint8_t* seekDst(int32_t x, int32_t y) const = 0;

    // Bytes per pixel of the source (4 or 1) and of the destination.
    int32_t srcPixelBytes() const { return m_srcBytes; }
    int32_t dstPixelBytes() const { return m_dstBytes; }

    // The 32-bit sums run four lanes at a time where the processor allows;
    // clearing this runs the plain per-byte sums, which give the same bytes
    // (the tests compare them).
    static bool s_vectorSums;
    // averageSquares takes squares of side one that lie inside the source in
    // a 2 x 2 form of the same steps; clearing this sends them through the
    // general kernel, which gives the same bytes (the tests compare them).
    static bool s_unitSquares;

protected:
    int32_t m_srcBytes = 4;
    int32_t m_dstBytes = 4;
    // A flat source's view: rows are then reached through its row table
    // instead of seekSrc. nullptr for sources that give only seekSrc.
    const TCDataStruct* m_srcView = nullptr;
    bool m_srcRowsContiguous = true;
    bool m_dstRowsContiguous = true;

    // Clips the boxes and computes rate; false when either box is empty.
    bool setupRate();
    // Takes the source as the flat view and both sizes (0 for a missing image).
    void bindFlat(const TCDataStruct* src, const TCDataStruct* dst);

private:
    template <class Acc, bool Plain>
    bool areaAverage(void* dst, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    template <class Acc, bool Plain>
    bool runScale(const sBox& src, const sBox& dst);
    template <class F>
    bool withKernel(bool premul, F&& f);
    // True when the put is this file's own (the object is exactly one of the
    // scalers here that do not override it), so the kernel may call it directly.
    bool plainPuts() const;
    bool averageRect(void* dst, const sRect& r, bool clip, bool premul);
};

// TMTC to TMTC (or to no destination, for calcSrcRect into a pixel of the
// caller's).
class CScaleImageTMTC : public CScaleImage {
public:
    CScaleImageTMTC(const TMTC* src, TMTC* dst = nullptr) { reset(src, dst); }
    void reset(const TMTC* src, TMTC* dst = nullptr);
    const uint8_t* seekSrc(int32_t x, int32_t y) const override { return m_src->seek(x, y); }
    uint8_t* seekDst(int32_t x, int32_t y) const override { return m_dst->seek(x, y); }

protected:
    const TMTC* m_src = nullptr;
    TMTC* m_dst = nullptr;
};

// A channel into a TMTC: the channel lands as opaque grey.
class CScaleImageCH2TMTC : public CScaleImage {
public:
    CScaleImageCH2TMTC(const TChannel* src, TMTC* dst) { reset(src, dst); }
    void reset(const TChannel* src, TMTC* dst);
    void putPixel(void* dst, const float* acc, float total) override;
    const uint8_t* seekSrc(int32_t x, int32_t y) const override { return m_src->seek(x, y); }
    uint8_t* seekDst(int32_t x, int32_t y) const override { return m_dst->seek(x, y); }

protected:
    const TChannel* m_src = nullptr;
    TMTC* m_dst = nullptr;
};

// 8-bit to 8-bit; subclasses give the addresses.
class CScaleImage8 : public CScaleImage {
public:
    CScaleImage8();
    static void addPixel(float* acc, const uint8_t* p) { acc[0] += *p; }
    static void addPixelW(float* acc, const uint8_t* p, float w) { acc[0] += static_cast<float>(*p) * w; }
    void putPixel(void* dst, const float* acc, float total) override;
};

class CScaleImageCH : public CScaleImage8 {
public:
    CScaleImageCH(const TChannel* src, TChannel* dst = nullptr) { reset(src, dst); }
    void reset(const TChannel* src, TChannel* dst = nullptr);
    const uint8_t* seekSrc(int32_t x, int32_t y) const override { return m_src->seek(x, y); }
    uint8_t* seekDst(int32_t x, int32_t y) const override { return m_dst->seek(x, y); }

protected:
    const TChannel* m_src = nullptr;
    TChannel* m_dst = nullptr;
};

// A channel averaged into a 32-bit cell of the caller's: the coverage 0..1 in
// 16.16 (0 .. 65536), for nib cells.
class CScaleImageCH_fixp : public CScaleImageCH {
public:
    explicit CScaleImageCH_fixp(const TChannel* src) : CScaleImageCH(src, nullptr) { m_dstBytes = 4; }
    void putPixel(void* dst, const float* acc, float total) override;
};

// Raw byte buffers: rows top-down, exactly width bytes.
class CScaleImageBYTE : public CScaleImage8 {
public:
    CScaleImageBYTE(const uint8_t* src, uint8_t* dst, const sSize& sSz, const sSize& dSz);
    const uint8_t* seekSrc(int32_t x, int32_t y) const override
    {
        return m_src + x + static_cast<intptr_t>(y) * srcSize.x;
    }
    uint8_t* seekDst(int32_t x, int32_t y) const override { return m_dst + x + static_cast<intptr_t>(y) * dstSize.x; }

protected:
    const uint8_t* m_src;
    uint8_t* m_dst;
};

namespace gutil {

// The alpha-weighted average of the float rectangle r (x0, y0, x1, y1 in
// pixels of src) composited over the pixel dst. Nothing is written when the
// area is fully transparent or lies outside src.
void getAreaAverage(psBGRA dst, const TMTC* src, const sFRect& r);

// dst filled with bg, then the whole of src scaled (straight) into all of dst
// or, with fit, into the source size centred (shrunk with its aspect kept
// when it does not fit).
bool scaleImageToFit(TMTC* dst, const TMTC* src, bool fit, TColor32 bg);
// The same for a channel, which lands as opaque grey.
bool scaleChannelToFit(TMTC* dst, const TChannel* src, bool fit, TColor32 bg);

// A new image showing src fitted into size (stretched to fill it with its
// aspect kept when stretch is set, else centred and only shrunk), over bg.
// With crop the image is just the fitted box. nullptr on any failure.
std::unique_ptr<TMTC> makeScaledImage(const sSize& size, const TMTC* src, bool crop, TColor32 bg, bool stretch);

}  // namespace gutil
