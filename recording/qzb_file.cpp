/*
 * Checks a version-1.1 image file and unpacks its layers. readQzb reads the header fields at fixed
 * little-endian offsets; for a file of kind 0 it walks each layer's packed runs once with a put
 * that does nothing, so that it keeps only where each layer's bytes lie. unpackLayer later walks
 * the same bytes again with walkRuns and writes the pixels into the caller's image. The rows are
 * flipped so that the file's bottom-first order lands top-down.
 */
#include "recording/qzb_file.h"

#include <algorithm>
#include <cstring>

#include "document/layer_mode.h"
#include "raster/dib_core.h"
#include "raster/mtc.h"

namespace qzbFile {

namespace {

// Little-endian 32-bit value, assembled byte by byte so that neither alignment nor the host's byte
// order matters.
uint32_t dword(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool sizeValid(uint32_t w, uint32_t h)
{
    // The product is taken in 64 bits, so two large 32-bit sides cannot wrap past the byte limit
    // of a four-byte-per-pixel image.
    return w >= 1 && h >= 1 && w < uint32_t(CDibCore::kMaxSide) && h < uint32_t(CDibCore::kMaxSide) &&
           int64_t(w) * h * 4 < CDibCore::kMaxBytes;
}

}  // namespace

int32_t readQzb(const uint8_t* data, size_t size, SQzbInfo& info)
{
    // Reset first so that no field from an earlier call survives a refusal.
    info = SQzbInfo{};
    if (!data || size < kHeaderBytes || std::memcmp(data, kSignature, kSignatureBytes) != 0) return QZB_SIGNATURE;
    info.kind = dword(data + 8);
    const uint32_t w = dword(data + 12), h = dword(data + 16);
    if (!sizeValid(w, h)) return QZB_BROKEN;
    info.width = int32_t(w);
    info.height = int32_t(h);
    info.canvas = dword(data + 20) & 0xFFFFFF;
    // The byte holds the layer count minus one, so a file has 1 to 256 layers: a stored 0 means
    // one layer.
    const int32_t count = data[24] + 1;
    info.activeLayer = data[25];
    info.noEventAdd = data[26] != 0;
    info.eventLen = dword(data + 27);
    size_t at = kHeaderBytes;
    if (info.kind == 0) {
        // The active layer must name one of the counted layers, e.g. index 2 with three layers,
        // not 3.
        if (info.activeLayer >= count) return QZB_BROKEN;
        const int64_t pixels = int64_t(w) * h;
        for (int32_t i = 0; i < count; ++i) {
            // size - at cannot underflow, because at starts at kHeaderBytes, which the signature
            // check kept within size, and it only grows by lengths already found to fit.
            if (size - at < kLayerHeaderBytes + 4) return QZB_BROKEN;
            SQzbLayer l;
            l.mode = data[at];
            l.trans = data[at + 1];
            l.visible = data[at + 2] != 0;
            if (!isLayerModeValid(l.mode)) return QZB_BROKEN;
            const uint32_t n = dword(data + at + kLayerHeaderBytes);
            at += kLayerHeaderBytes + 4;
            // Written as n > size - at rather than at + n > size so that a huge n cannot wrap the
            // sum.
            if (n > size - at) return QZB_BROKEN;
            // The runs must fill the picture before any memory is given to it.
            if (!walkRuns(data + at, n, pixels, [](int64_t, int64_t, const uint8_t*, uint32_t) {})) return QZB_BROKEN;
            l.packedAt = at;
            l.packedLen = n;
            at += n;
            info.layers.push_back(l);
        }
    }
    info.eventAt = at;
    // A section that runs past the file's end is only flagged here, not refused; the layers stay
    // usable.
    info.eventInFile = info.eventLen <= size - at;
    return QZB_OK;
}

bool unpackLayer(const uint8_t* data, const SQzbInfo& info, const SQzbLayer& layer, TMTC& dst)
{
    // The image is sized before the runs are walked, so every seek below lands inside it.
    if (!dst.Resize(info.width, info.height)) return false;
    const int32_t w = info.width, h = info.height;
    // Rows come bottom first: pixel k of the file is (k % w, h - 1 - k / w).
    return walkRuns(data + layer.packedAt, layer.packedLen, int64_t(w) * h,
                    [&](int64_t first, int64_t count, const uint8_t* lit, uint32_t col) {
                        for (int64_t k = first; k < first + count;) {
                            // For w = 4, h = 3 and k = 5: x = 1 and y = 3 - 1 - 1 = 1.
                            const int32_t x = int32_t(k % w), y = h - 1 - int32_t(k / w);
                            // A packet is split at each row's end because the flipped rows are not
                            // consecutive in dst: with w = 4, a packet of 5 from k = 2 writes 2
                            // pixels, then 3 from x = 0 of the row above.
                            const int64_t run = std::min<int64_t>(w - x, first + count - k);
                            // File pixels are R, G, B; the image's bytes B, G, R, A (alpha 0).
                            uint8_t* px = dst.seek(x, y);
                            if (lit) {
                                // lit advances across the splits of one packet, so each part of
                                // the run continues from the right literal byte.
                                for (int64_t j = 0; j < run; ++j, px += 4, lit += 3)
                                    px[0] = lit[2], px[1] = lit[1], px[2] = lit[0], px[3] = 0;
                            } else {
                                // walkRuns packs a run's colour as R << 16 | G << 8 | B, so its
                                // low byte is blue and goes first.
                                for (int64_t j = 0; j < run; ++j, px += 4)
                                    px[0] = uint8_t(col), px[1] = uint8_t(col >> 8), px[2] = uint8_t(col >> 16), px[3] = 0;
                            }
                            k += run;
                        }
                    });
}

}  // namespace qzbFile
