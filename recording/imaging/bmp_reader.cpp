/*
 * Decodes a BMP file held in memory into an SDibImage of BGRA pixels with the top row first.
 * bmpDecode reads the file and info headers into a Layout (size, row order, depth, compression,
 * channel masks, palette), checks that the data is long enough, and allocates the image through
 * allocDibImage. It then fills the image row by row through decodeRow, or through decodeRle for
 * run-length coded 4- and 8-bit data. out is reset to an empty image on entry and again when RLE
 * decoding fails.
 */
#include "recording/imaging/bmp_reader.h"

#include <bit>
#include <cstring>

namespace gutil {

namespace {

enum : uint32_t { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// One colour component selected by a bit mask, scaled to 0..255.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit MaskChannel(uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t get(uint32_t px) const { return max ? uint8_t((uint64_t((px & mask) >> shift) * 255 + max / 2) / max) : 0; }
};

struct Layout {
    int width = 0, height = 0;
    bool topDown = false;
    unsigned bits = 0;
    uint32_t compression = 0;
    MaskChannel r, g, b, a;
    bool hasAlpha = false;
    sBGRA palette[256]{};
    uint32_t paletteCount = 0;
};

sBGRA opaque(uint8_t b, uint8_t g, uint8_t r)
{
    sBGRA c;
    c.B = b;
    c.G = g;
    c.R = r;
    c.A = 255;
    return c;
}

sBGRA paletteColour(const Layout& L, uint32_t index)
{
    // An index past the palette reads as black rather than outside it.
    return index < L.paletteCount ? L.palette[index] : opaque(0, 0, 0);
}

// A 16- or 32-bit pixel through the layout's bit masks.
sBGRA maskedColour(const Layout& L, uint32_t px)
{
    sBGRA c;
    c.B = L.b.get(px);
    c.G = L.g.get(px);
    c.R = L.r.get(px);
    c.A = L.hasAlpha ? L.a.get(px) : 255;
    return c;
}

void decodeRow(const Layout& L, const uint8_t* s, sBGRA* d)
{
    const int w = L.width;
    switch (L.bits) {
    case 1:
    case 4:
    case 8: {
        // per is pixels per byte, and the leftmost pixel sits in the high bits. Example: at 4 bits
        // x 0 uses shift 4 and x 1 shift 0; at 1 bit x 0 uses shift 7.
        const unsigned per = 8 / L.bits, mask = (1u << L.bits) - 1;
        for (int x = 0; x < w; ++x) {
            unsigned shift = 8 - L.bits * (1 + unsigned(x) % per);
            d[x] = paletteColour(L, (s[unsigned(x) / per] >> shift) & mask);
        }
        break;
    }
    case 16:
        for (int x = 0; x < w; ++x) d[x] = maskedColour(L, rd16(s + 2 * x));
        break;
    case 24:
        // 24-bit pixels are stored blue, green, red, with no alpha.
        for (int x = 0; x < w; ++x, s += 3) d[x] = opaque(s[0], s[1], s[2]);
        break;
    case 32:
        if (L.compression == kRGB) {
            // Without masks the stored bytes are copied unchanged; bmpDecode later decides whether
            // the fourth byte counts as alpha.
            std::memcpy(d, s, size_t(w) * 4);
        } else {
            for (int x = 0; x < w; ++x) d[x] = maskedColour(L, rd32(s + 4 * x));
        }
        break;
    }
}

// Run-length coded 4- and 8-bit data. Pixels the data skips (by a jump or an
// early end of line or picture) stay transparent.
GDllErr decodeRle(const Layout& L, const uint8_t* p, const uint8_t* end, SDibImage& out)
{
    sBGRA* px = reinterpret_cast<sBGRA*>(out.bits.data());
    const bool four = L.compression == kRLE4;
    // 64-bit counters keep the jumps added from the data from overflowing.
    int64_t x = 0, y = 0;  // y counts file rows, bottom row first
    auto put = [&](uint32_t index) {
        // Pixels past the row or picture still advance x but are dropped.
        if (x < L.width && y < L.height) px[size_t(L.height - 1 - y) * size_t(L.width) + size_t(x)] = paletteColour(L, index);
        ++x;
    };
    while (y < L.height) {
        if (end - p < 2) return GDLLERR_FORMAT;
        const unsigned n = p[0], v = p[1];
        p += 2;
        // An encoded run repeats v n times; at 4 bits its two nibbles alternate, high nibble
        // first.
        if (n > 0) {
            for (unsigned i = 0; i < n && x < L.width; ++i) put(four ? ((i & 1) ? (v & 15) : (v >> 4)) : v);
            continue;
        }
        // Escapes: 0 ends the line, 1 ends the picture, 2 jumps by the next two bytes, and any
        // other value starts an absolute run of v pixels.
        if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            return GDLLERR_NOTHING;
        } else if (v == 2) {
            if (end - p < 2) return GDLLERR_FORMAT;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // Example: RLE4 with v 5 needs 3 bytes, padded to 4.
            size_t bytes = four ? (v + 1) / 2 : v;
            bytes += bytes & 1;  // absolute runs keep 16-bit alignment
            if (size_t(end - p) < bytes) return GDLLERR_FORMAT;
            for (unsigned i = 0; i < v; ++i) put(four ? ((i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)) : p[i]);
            p += bytes;
        }
    }
    // Reached once y passes the last row through end-of-line or jump escapes.
    return GDLLERR_NOTHING;
}

}  // namespace

GDllErr bmpDecode(const uint8_t* data, size_t len, SDibImage& out)
{
    out = SDibImage{};
    // 18 bytes cover the 14-byte file header plus the info header's size field.
    if (!data || len < 18 || data[0] != 'B' || data[1] != 'M') return GDLLERR_FORMAT;
    const uint32_t offBits = rd32(data + 10);
    const uint32_t hsize = rd32(data + 14);
    if (hsize != 40 && hsize != 52 && hsize != 56 && hsize != 108 && hsize != 124) return GDLLERR_NO_SUPPORT;
    // The whole info header must be present before any field of it is read.
    if (len < 14 + size_t(hsize)) return GDLLERR_FORMAT;
    const uint8_t* h = data + 14;
    const int32_t width = int32_t(rd32(h + 4));
    const int32_t height = int32_t(rd32(h + 8));
    Layout L;
    L.bits = rd16(h + 14);
    L.compression = rd32(h + 16);
    const uint32_t clrUsed = rd32(h + 32);
    // Negative height marks rows stored top first; INT32_MIN is refused because it cannot be
    // negated.
    if (width <= 0 || height == 0 || height == INT32_MIN) return GDLLERR_FORMAT;
    L.width = width;
    L.topDown = height < 0;
    L.height = L.topDown ? -height : height;
    if (!isImageSizeAllowed(L.width, L.height)) return GDLLERR_TOO_LARGE;

    // Masks follow a 40-byte header; longer headers hold them.
    size_t tableAt = 14 + size_t(hsize);
    switch (L.compression) {
    case kRGB:
        if (L.bits != 1 && L.bits != 4 && L.bits != 8 && L.bits != 16 && L.bits != 24 && L.bits != 32)
            return GDLLERR_FORMAT;
        if (L.bits == 16) {
            // Default 16-bit masks, five bits per channel.
            L.r = MaskChannel(0x7C00), L.g = MaskChannel(0x03E0), L.b = MaskChannel(0x001F);
        }
        L.hasAlpha = L.bits == 32;
        break;
    case kRLE8:
    case kRLE4:
        // Run-length data must match its depth and be stored bottom row first.
        if (L.bits != (L.compression == kRLE8 ? 8u : 4u) || L.topDown) return GDLLERR_FORMAT;
        break;
    case kBitFields:
    case kAlphaBitFields: {
        if (L.bits != 16 && L.bits != 32) return GDLLERR_FORMAT;
        // The masks follow the first 40 header bytes, inside a longer header or after it.
        const bool withAlpha = L.compression == kAlphaBitFields || hsize >= 56;
        // Three masks take 12 bytes, four take 16.
        const size_t masksEnd = 14 + 40 + (withAlpha ? 16 : 12);
        if (len < masksEnd) return GDLLERR_FORMAT;
        if (tableAt < masksEnd) tableAt = masksEnd;
        // At 16 bits only the low half of each mask can select pixel bits.
        const uint32_t keep = L.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        const uint8_t* m = h + 40;
        L.r = MaskChannel(rd32(m) & keep), L.g = MaskChannel(rd32(m + 4) & keep), L.b = MaskChannel(rd32(m + 8) & keep);
        if (withAlpha) L.a = MaskChannel(rd32(m + 12) & keep);
        if (!L.r.mask && !L.g.mask && !L.b.mask) return GDLLERR_FORMAT;
        L.hasAlpha = L.a.mask != 0;
        break;
    }
    default:
        return GDLLERR_NO_SUPPORT;  // embedded JPEG or PNG, CMYK kinds
    }

    if (L.bits <= 8) {
        const uint32_t most = 1u << L.bits;
        // A count of 0 or above 2^bits means the full table. Example: 4 bits with count 0 reads 16
        // entries, 64 bytes.
        L.paletteCount = (clrUsed == 0 || clrUsed > most) ? most : clrUsed;
        if ((len - tableAt) / 4 < L.paletteCount) return GDLLERR_FORMAT;
        for (uint32_t i = 0; i < L.paletteCount; ++i) {
            const uint8_t* e = data + tableAt + 4 * i;
            // Each entry is blue, green, red and a fourth byte that is ignored.
            L.palette[i] = opaque(e[0], e[1], e[2]);
        }
    }

    // Some writers leave the pixel offset 0: the data then follows the palette.
    size_t pixelsAt = offBits ? offBits : tableAt + 4 * size_t(L.paletteCount);
    if (pixelsAt > len) return GDLLERR_FORMAT;

    const bool rle = L.compression == kRLE8 || L.compression == kRLE4;
    const size_t used = (size_t(L.width) * L.bits + 7) / 8;
    // Example: width 10 at 24 bits uses 30 bytes and strides 32.
    const size_t stride = (used + 3) & ~size_t(3);
    // The last row may lack its padding; anything shorter is a cut file,
    // refused before the pixels are allocated.
    if (!rle && (len - pixelsAt) < stride * size_t(L.height - 1) + used) return GDLLERR_FORMAT;
    // Run-length data has no fixed size, so isImageSizePlausible weighs the dimensions against len
    // instead.
    if (rle && !isImageSizePlausible(L.width, L.height, len)) return GDLLERR_TOO_LARGE;

    const int32_t xppm = int32_t(rd32(h + 24)), yppm = int32_t(rd32(h + 28));
    GDllErr e = allocDibImage(out, L.width, L.height, hsize, xppm, yppm);
    if (e != GDLLERR_NOTHING) return e;

    if (rle) {
        e = decodeRle(L, data + pixelsAt, data + len, out);
        if (e != GDLLERR_NOTHING) out = SDibImage{};
        return e;
    }

    sBGRA* px = reinterpret_cast<sBGRA*>(out.bits.data());
    for (int r = 0; r < L.height; ++r) {
        // File row r goes to image row r when stored top first, else to the mirrored row.
        const int y = L.topDown ? r : L.height - 1 - r;
        decodeRow(L, data + pixelsAt + stride * size_t(r), px + size_t(y) * size_t(L.width));
    }
    if (L.hasAlpha) {
        // Many writers leave the fourth byte zero: such a picture is meant opaque.
        const size_t n = size_t(L.width) * size_t(L.height);
        bool anyAlpha = false;
        // The scan stops at the first nonzero alpha.
        for (size_t i = 0; i < n && !anyAlpha; ++i) anyAlpha = px[i].A != 0;
        if (!anyAlpha)
            for (size_t i = 0; i < n; ++i) px[i].A = 255;
    }
    return GDLLERR_NOTHING;
}

}  // namespace gutil
