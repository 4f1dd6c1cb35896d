// The working 32-bit image: sBGRA pixels (0xAARRGGBB), straight alpha, rows
// top-down without padding. Brush dabs, view and preview buffers, thumbnails,
// filter work images and the pixel views of tiled layers are all TMTC.
//
// Directions: copyArea, mix..., fill... and bltWithKey write into this image;
// blt.../Blt... (but bltWithKey) and zb11_Blt... write this image onto the
// target given as argument. Every copy and blit clips the source box and the
// destination point together with channel::clipBltArea and answers false when
// nothing is left; a blit with opacity 0 draws nothing but still answers the
// clip result. Fills that take a box by reference clip it in place; the NC
// forms, getColor, seek and copyImage are unchecked. A blit whose source and
// target are the same image reads the source before any of it is written.
//
// Opacities and weights are taken modulo 256, like the puts they feed.
// Per-pixel puts are routine pointers called once per pixel; the plain
// opacity blit (bltEx) has its own row loop that gives the same bytes as
// stdPaint::putAlphaRGB.
#pragma once

#include <cstdint>

#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/dib_core.h"
#include "raster/geometry.h"
#include "raster/mix_pixel.h"
#include "raster/std_paint.h"

class TMTC;

// A row routine of bltPartEx: (target row, source row, pixels, opacity).
typedef void (*fptrBltLine)(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha);
// The exchangeable image put of the anti-aliased drawing: (image, x, y, colour, opacity).
typedef bool (*fptrImagePut)(TMTC* tc, int32_t x, int32_t y, uint32_t col, uint32_t a);

class TMTC : public CDibCore {
public:
    TMTC() = default;
    TMTC(int32_t x, int32_t y);
    explicit TMTC(const sSize& sz);
    // A copy of src (empty when the size cannot be had).
    TMTC(const TMTC& src);

    using CDibCore::Resize;
    // Keeps the contents when the size is unchanged, and keeps the memory
    // (its bytes read in the new shape) when the byte count is unchanged;
    // otherwise the new pixels are not initialised.
    bool Resize(int32_t x, int32_t y) override;
    int32_t getImageDataBytes() const override { return m_dwWidth * m_dwHeight * 4; }
    int32_t getPixelBytes() const override { return 4; }
    int32_t getSkipLineSize() const override { return m_dwWidth; }
    uint8_t* seek(int32_t x, int32_t y) const override { return m_pBuffer + m_pTable[y] + static_cast<intptr_t>(x) * 4; }
    psBGRA seekBGRA(int32_t x, int32_t y) const { return channel::seekPixel32(*this, x, y); }

    // width * height * 4 bytes of src; false (nothing copied) when the sizes differ.
    bool copyImage(const TMTC* src);
    // Gives the memory of rows [y0, y1) back, for a picture whose rows have
    // been handed on (pasted band by band); their pixels are lost. Only for
    // an image that owns its buffer, never a block's view.
    void releaseRows(int32_t y0, int32_t y1);

    // ---- pixel access ----
    uint32_t getColor(int32_t x, int32_t y) const { return seekBGRA(x, y)->all; }
    bool setColor(int32_t x, int32_t y, uint32_t col, uint32_t a);
    void zb11_PixelPut(int32_t x, int32_t y, uint32_t color, uint32_t alpha);
    // The following limit (x, y) into the image first.
    uint32_t PixelGet(int32_t x, int32_t y) const;
    uint32_t PixelGetY(int32_t x, int32_t y) const;
    void PixelGetAdd(int32_t x, int32_t y, int32_t& R, int32_t& G, int32_t& B) const;
    void sumPixel(int32_t x, int32_t y, sdRGBA& col) const;
    // Adds the pixel as seen over blendcol.
    void sumAlphaPixel(int32_t x, int32_t y, uint32_t blendcol, sdRGBA& sumcol) const;

    // ---- fills ----
    void PixelFill(uint32_t color) { fillAll(color); }
    void fillAll(uint32_t color);
    // color with R in the low byte (R, G, B, A).
    void fillAllRGBA(uint32_t color);
    // Colour bytes only, alpha kept.
    void fillImageAll(uint32_t color);
    bool fillBox(sBox& box, uint32_t col);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col);
    bool fillBoxC(const sBox& box, uint32_t col);
    void fillBoxNC(const sBox& box, uint32_t col);
    bool fillBox(sBox& box, uint32_t col, uint32_t a);
    bool fillBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a);
    bool fillBox(sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
    void fillBoxNC(const sBox& box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut);
    bool zb11_BltFill(sBox& box, uint32_t color, uint32_t alpha);
    bool zb11_BltFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, uint32_t alpha);
    // p = (data and mask) or (p and not mask).
    bool maskImage(sBox& box, uint32_t mask, uint32_t data);
    bool setAlphaPart(sBox& box, uint32_t val);
    void setAlphaAll(uint32_t val);
    void AlphaClear() { FilterAnd(0x00FFFFFFu); }
    bool effectOr(sBox& box, uint32_t mask);
    bool effectAnd(sBox& box, uint32_t mask);
    bool effectXor(sBox& box, uint32_t mask);
    void effectXorAll(uint32_t mask) { FilterXor(mask); }
    void FilterAnd(uint32_t mask);
    void FilterOr(uint32_t mask);
    void FilterXor(uint32_t mask);
    void FilterNot() { FilterXor(0x00FFFFFFu); }
    // Cells of sz from the clipped box's origin; c0 where column + row is even.
    // Cell sides below 1 count as 1.
    bool fillCheckBoard(sBox& box, const sSize& sz, uint32_t c0, uint32_t c1);
    // Pixels with alpha < 255 become col moved towards them by their alpha;
    // the result carries col's alpha. Shows transparency over a colour.
    bool mixInvFill(sRect& r, uint32_t col);
    // As mixInvFill over the checkerboard anchored at cp.
    bool mixInvCheckBoard(sRect& r, const TPoint& cp, const sSize& sz, uint32_t c0, uint32_t c1);
    // Composites every non-opaque pixel over bgCol; alpha becomes 255.
    void convert32to24(uint32_t bgCol);

    // ---- copies into this image ----
    bool copyArea(int32_t dx, int32_t dy, const TMTC* src);
    bool copyArea(const TMTC* src, TPoint dpos, sBox sbox);
    // v > 0 gives the opaque grey (v, v, v); 0 gives 0x00000000.
    bool copyArea(const TChannel* ch, TPoint dpos, sBox sbox);
    // fnPut(pixel, col, v): the channel as the opacity of a colour.
    bool copyArea(const TChannel* ch, TPoint dpos, sBox sbox, uint32_t col, fptrPixelPut4core fnPut);
    void copyAreaNC(const TMTC* src, const sBox& box);
    void copyAreaNC(const TMTC* src, TPoint dpos, const sBox& box);
    // The luma of every pixel into ch at (0, 0), clipped to ch.
    void copyLumaTo(TChannel* ch) const;

    // ---- blits of this image onto a target ----
    // 255 copies (alpha included), 0 draws nothing, else the colour blends by
    // a with the target's alpha kept.
    bool bltEx(TMTC* dst, TPoint dp, sBox sbx, uint32_t a) const;
    bool bltEx(TMTC* dst, int32_t x, int32_t y, uint32_t a) const;
    bool bltPartEx2(TMTC* target, TPoint dpos, sBox box, uint32_t alpha, fptrPixelPut4core fnPut) const;
    bool bltPartEx2(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha,
                    fptrPixelPut4core fnPut) const;
    void bltPartEx2NC(TMTC* target, TPoint dpos, const sBox& box, uint32_t alpha, fptrPixelPut4core fnPut) const;
    bool BltMulPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha) const;
    bool BltAddPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha) const;
    bool BltSubPart(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha) const;
    bool BltMul(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const;
    bool BltAdd(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const;
    bool BltSub(TMTC* target, int32_t x, int32_t y, uint32_t alpha) const;
    bool zb11_BltPart(TMTC* dst, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha) const;
    bool zb11_BltPart(TMTC* dst, TPoint dpos, sBox box, uint32_t alpha) const;
    bool zb11_Blt(TMTC* dst, int32_t x, int32_t y, uint32_t alpha) const;
    bool bltPartEx(TMTC* target, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y, uint32_t alpha,
                   fptrBltLine fnLine) const;
    // Into this image: src's pixels whose colour differs from key's colour,
    // blended by alpha; the alpha bytes play no part in the key test.
    bool bltWithKey(const TMTC* src, int32_t x, int32_t y, uint32_t key, uint32_t alpha);
    bool bltWithKey(const TMTC* src, TPoint pos, uint32_t key, uint32_t alpha);

    // ---- mixing into this image ----
    // The destination alpha is first scaled by dA (tblMul255), then
    // fnPut(pixel, source, sA). False at once when sA is 0.
    bool mixWith(const TMTC* srcTC, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    bool mixFill(sBox& box, uint32_t col, uint32_t dA, uint32_t sA, fptrPixelPut4core fnPut);
    // The same through the general mixer TrueCnvs::mixPixelEx.
    bool mixWithEx(const TMTC* srcTC, TPoint dpos, sBox box, uint32_t dA, uint32_t sA, const sTCMixParam& mix);
    bool mixFillEx(sBox& box, uint32_t col, uint32_t dA, uint32_t sA, const sTCMixParam& mix);

private:
    template <class Fn>
    bool eachBox(sBox& box, Fn fn);
    template <class Fn>
    bool eachPixel(sBox& box, Fn fn);
    // rowFn(d, s, n) per row; with Join, rows that continue each other in
    // both buffers come as one run.
    template <bool Join = false, class Fn>
    static bool blitRows(TMTC* dst, const TMTC* src, TPoint dpos, sBox box, Fn rowFn);
};

namespace TrueCnvs {

// The image put used by the anti-aliased drawing; nullptr restores the
// initial routine, which calls TMTC::setColor.
void setExPutProc(fptrImagePut proc);
fptrImagePut exPutProc();

// One row of the opacity blit: the colour bytes of d move towards s by a / 255
// giving exactly the bytes of stdPaint::putAlphaRGB; d's alpha bytes are kept.
// d and s must not overlap.
void lerpRowRGB(psBGRA d, const sBGRA* s, int32_t w, uint32_t a);

}  // namespace TrueCnvs
