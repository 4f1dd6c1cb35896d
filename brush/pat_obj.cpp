/*
 * Holds the screen-tone and pattern images of the brush: CPatObj keeps a pattern's identity,
 * offset, size and zoom and maps any coordinate into one repeat of the pattern. CPat8 stores the
 * pattern as an 8-bit channel, reading values through seek and drawing it as inverted grey.
 * CPat8Tone builds its pattern with a CToneMaker, which it owns or borrows, and reads tone values
 * straight from the maker once that is built. The drawing methods write only the first three bytes
 * of each 4-byte pixel.
 */
#include "brush/pat_obj.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/mtc.h"

namespace {

// Every new object and every copy takes the next number from one shared counter, so two live
// patterns never share an id through copying.
int32_t s_nextID = 0;

// By value: the geometry records are packed.
inline int32_t imin(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// trunc of a value from a file, kept inside the integer range.
int32_t safeTrunc(double v)
{
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// reqBox clipped to tc; false when nothing is left.
bool clipToImage(const TMTC& tc, const sBox& reqBox, sBox& box)
{
    box = reqBox;
    // An image that is not enabled leaves nothing to draw.
    return tc.isEnable() && tc.clipping(box);
}

}  // namespace

// ---- CPatObj ----

int32_t CPatObj::newID()
{
    return s_nextID++;
}

CPatObj::CPatObj(int32_t x, int32_t y, int32_t f)
{
    Fid = newID();
    objType = potStd;
    ofs = TPoint{0, 0};
    size = sSize{x, y};
    zoom = 100;
    flags = f;
    enable = false;
}

CPatObj::CPatObj(const CPatObj& src) : IPatObj()
{
    enable = src.enable;
    objType = src.objType;
    ofs = src.ofs;
    size = src.size;
    zoom = src.zoom;
    flags = src.flags;
    Fname = src.Fname;
    Fid = newID();
}

CPatObj::~CPatObj() = default;

bool CPatObj::setEnable(bool sw)
{
    // The flag only changes while an enabled image is attached; otherwise the current state is
    // kept and answered.
    if (imgObj && imgObj->isEnable()) enable = sw;
    return enable;
}

int32_t CPatObj::setNewID()
{
    int32_t old = Fid;
    Fid = newID();
    return old;
}

void CPatObj::getOfsSize(sSize& sz) const
{
    sz = size;
}

void CPatObj::getZoomRange(sRange& rng) const
{
    const int32_t w = size.x, h = size.y;
    const int32_t m = w < h ? w : h;
    // The smallest zoom shrinks the shorter side to about 10 pixels: a 64 x 64 pattern allows 1000
    // / 64 = 15, and an empty one 1000.
    rng.min = m > 0 ? 1000 / m : 1000;
    rng.max = 200;
}

void CPatObj::setName(const std::string& str)
{
    Fname = str;
}

uint8_t* CPatObj::seekPattern(int32_t x, int32_t y) const
{
    if (size.x <= 0 || size.y <= 0) return seek(0, 0);
    // The offset is added in 64 bits, and a negative remainder is moved into range: with ofs.x 3,
    // x -5 and width 8, -2 becomes 6.
    int64_t px = (int64_t(ofs.x) + x) % size.x;
    int64_t py = (int64_t(ofs.y) + y) % size.y;
    if (px < 0) px += size.x;
    if (py < 0) py += size.y;
    return seek(int32_t(px), int32_t(py));
}

void CPatObj::nextScreenTone(uint8_t*& dat, int32_t& x) const
{
    // Steps one pixel right and, at the pattern's width, moves the pointer back to the row's
    // start: with width 4, x 3 becomes 4 and then 0 with dat back four bytes.
    ++dat;
    ++x;
    if (x >= size.x) {
        dat -= x;
        x = 0;
    }
}

bool CPatObj::copyImage(const TChannel&)
{
    return false;
}

void CPatObj::drawImage(TMTC&, const sBox&) const {}

void CPatObj::drawImageRepeat(TMTC& tc, const sBox& reqBox) const
{
    sBox box;
    if (!clipToImage(tc, reqBox, box) || size.x <= 0 || size.y <= 0) return;
    int32_t right = box.x + box.w, bottom = box.y + box.h;
    // Tiles start at the clipped box's corner, and the last tile in each row and column is cut to
    // what remains.
    for (int32_t y = box.y; y < bottom; y += size.y) {
        for (int32_t x = box.x; x < right; x += size.x) {
            sBox part{};
            part.x = x;
            part.y = y;
            part.w = imin(size.x, right - x);
            part.h = imin(size.y, bottom - y);
            drawImage(tc, part);
        }
    }
}

void CPatObj::drawPreview(TMTC& tc, const sBox& reqBox) const
{
    drawImageRepeat(tc, reqBox);
}

// ---- CPat8 ----

CPat8::CPat8(int32_t x, int32_t y, int32_t f) : CPatObj(x, y, f), m_ch(x, y)
{
    if (m_ch.isEnable()) m_ch.PixelFill(0);
    // memCH and imgObj point at this object's own channel, so both constructors set them rather
    // than taking the source's.
    memCH = &m_ch;
    imgObj = &m_ch;
}

CPat8::CPat8(const CPat8& src) : CPatObj(src), m_ch(src.m_ch)
{
    Fnega = src.Fnega;
    memCH = &m_ch;
    imgObj = &m_ch;
}

uint8_t* CPat8::seek(int32_t x, int32_t y) const
{
    if (!m_ch.isEnable()) return nullptr;
    return m_ch.seekInside(x, y);
}

uint8_t CPat8::getValue(int32_t x, int32_t y) const
{
    const uint8_t* p = seekPattern(x, y);
    uint8_t v = p ? *p : 0;
    // With Fnega set, values are read inverted: 0 reads as 255.
    return Fnega ? uint8_t(255 - v) : v;
}

bool CPat8::copyImage(const TChannel& ch)
{
    if (!ch.isEnable() || !m_ch.isEnable()) return false;
    ch.Blt(&m_ch, 0, 0);
    return true;
}

bool CPat8::copy(const CPat8& src)
{
    return copyImage(src.m_ch);
}

bool CPat8::update(const TChannel& ch)
{
    // A failed resize leaves the pattern with size 0 x 0, and seekPattern then reads from pixel
    // (0, 0).
    if (!m_ch.Resize(ch.m_dwWidth, ch.m_dwHeight)) {
        size = sSize{0, 0};
        return false;
    }
    size = sSize{ch.m_dwWidth, ch.m_dwHeight};
    if (ch.isEnable()) ch.Blt(&m_ch, 0, 0);
    return true;
}

void CPat8::drawImage(TMTC& tc, const sBox& reqBox) const
{
    sBox box;
    if (!clipToImage(tc, reqBox, box) || !m_ch.isEnable()) return;
    // The pattern's pixel (0, 0) sits at the requested box's corner.
    int32_t w = imin(box.w, m_ch.m_dwWidth - (box.x - reqBox.x));
    int32_t h = imin(box.h, m_ch.m_dwHeight - (box.y - reqBox.y));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = m_ch.seek(box.x - reqBox.x, box.y - reqBox.y + y);
        uint8_t* d = tc.seek(box.x, box.y + y);
        for (int32_t x = 0; x < w; ++x, d += 4) {
            // Stored values are drawn inverted, so 255 (full) shows as black.
            uint8_t v = uint8_t(255 - s[x]);
            d[0] = d[1] = d[2] = v;
        }
    }
}

// ---- CPat8Tone ----

CPat8Tone::CPat8Tone() : CPat8(64, 64, 18)
{
    objType = potTone;
    tone::initToneAttr(toneAttr);
}

CPat8Tone::CPat8Tone(const CPat8Tone& src) : CPat8(src)
{
    toneAttr = src.toneAttr;
    toneMakerD = src.toneMakerD;
    // A borrowed maker is shared with the copy; an owned one is not, and the copy gets a new maker
    // of its own.
    if (src.toneMaker && !src.ownMaker) {
        toneMaker = src.toneMaker;
    } else if (src.toneMaker) {
        toneMaker = new CToneMaker();
        ownMaker = true;
    }
}

CPat8Tone::~CPat8Tone()
{
    if (ownMaker) delete toneMaker;
}

bool CPat8Tone::build(const SToneAttr* attr, CToneMaker* maker, bool mk, const TChannel* ch)
{
    if (!attr) return false;
    if (maker) {
        // A maker passed in is borrowed: it replaces an owned one, which is deleted, and is never
        // deleted here.
        if (ownMaker && toneMaker != maker) delete toneMaker;
        toneMaker = maker;
        ownMaker = false;
    } else {
        if (ownMaker) delete toneMaker;
        toneMaker = new CToneMaker();
        ownMaker = true;
    }
    // The tone is rebuilt when no channel is given or mk asks for it; the ratio passed is dpi over
    // lines, for example 600 / 60 = 10.
    if (!ch || mk) {
        if (!toneMaker->buildTone(attr->pattern, double(attr->dpi) / double(attr->line), attr->degree,
                                  attr->percent, attr->band))
            return false;
        toneMakerD = float(toneMaker->d);
    }
    toneAttr = *attr;
    enable = true;
    if (!ch) {
        // Without a channel the stored image is forced to 64 x 64 and filled from the maker, so
        // the stored image and the tone agree.
        if (channel().m_dwWidth != 64 || channel().m_dwHeight != 64) {
            if (!channel().Resize(64, 64)) return false;
            size = sSize{64, 64};
        }
        return toneMaker->fill(channel(), 0, 0);
    }
    return update(*ch);
}

uint8_t CPat8Tone::getValue(int32_t x, int32_t y) const
{
    // A tone whose maker was never built shows its stored image.
    if (!toneMaker || !toneMaker->isBuilt()) return CPat8::getValue(x, y);
    // A built maker gives a value at any coordinate, so no wrapping by size happens here.
    uint8_t v = toneMaker->getTone(int64_t(x) - ofs.x, int64_t(y) - ofs.y);
    return Fnega ? uint8_t(255 - v) : v;
}

void CPat8Tone::getOfsSize(sSize& sz) const
{
    // An enabled tone reports 100 x 100 as its offset range instead of its image size.
    if (enable)
        sz = sSize{100, 100};
    else
        sz = size;
}

void CPat8Tone::getZoomRange(sRange& rng) const
{
    double line = toneAttr.line, dpi = toneAttr.dpi;
    // With 60 lines and 600 dpi the range is 35 to 1275. A zero dpi divides to infinity and clamps
    // to the integer maximum, and 0 / 0 gives 0.
    rng.min = safeTrunc(3.5 * line * 100 / dpi);
    rng.max = safeTrunc(127.5 * line * 100 / dpi);
}

void CPat8Tone::setName(const std::string& str)
{
    CPat8::setName(str);
    toneAttr.name = str;
}

void CPat8Tone::drawImageWithOffset(TMTC& tc, const sBox& reqBox, int32_t dx, int32_t dy) const
{
    sBox box;
    // The maker is read directly for each pixel, so a tone covers any box without tiling.
    if (!enable || !toneMaker || !clipToImage(tc, reqBox, box)) return;
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        uint8_t* d = tc.seek(box.x, y);
        for (int32_t x = box.x; x < box.x + box.w; ++x, d += 4) {
            uint8_t v = uint8_t(255 - toneMaker->getTone(int64_t(x) + dx, int64_t(y) + dy));
            d[0] = d[1] = d[2] = v;
        }
    }
}

void CPat8Tone::drawImage(TMTC& tc, const sBox& reqBox) const
{
    drawImageWithOffset(tc, reqBox, 0, 0);
}

void CPat8Tone::drawImageRepeat(TMTC& tc, const sBox& reqBox) const
{
    // The tone has no repeat, so repeated drawing is plain drawing.
    drawImage(tc, reqBox);
}

void CPat8Tone::drawPreview(TMTC& tc, const sBox& reqBox) const
{
    sBox box;
    if (!clipToImage(tc, reqBox, box)) return;
    // The stored 64 x 64 image, repeated like a plain pattern, then inverted.
    const TChannel& ch = channel();
    if (ch.isEnable()) {
        int32_t right = box.x + box.w, bottom = box.y + box.h;
        for (int32_t y = box.y; y < bottom; y += ch.m_dwHeight)
            for (int32_t x = box.x; x < right; x += ch.m_dwWidth) {
                sBox part{};
                part.x = x;
                part.y = y;
                part.w = imin(ch.m_dwWidth, right - x);
                part.h = imin(ch.m_dwHeight, bottom - y);
                // CPat8::drawImage writes 255 minus the stored value, and the XOR below inverts
                // that again, so the preview shows the stored values themselves.
                CPat8::drawImage(tc, part);
            }
    }
    // The inversion runs over the whole clipped box even when the stored channel is not enabled,
    // flipping whatever the image already held.
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        uint8_t* d = tc.seek(box.x, y);
        for (int32_t x = 0; x < box.w; ++x, d += 4) {
            d[0] ^= 0xFF;
            d[1] ^= 0xFF;
            d[2] ^= 0xFF;
        }
    }
}
