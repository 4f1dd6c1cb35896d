/*
 * Turns scanner frames into an opaque TMTC whose rows hold blue, green, red and alpha bytes.
 * checkParams refuses layouts whose bytes per line cannot hold the stated pixels, and
 * frameByteLimit bounds how much a reader should collect. decodeFrames picks the single-frame or
 * three-plane path from the first frame's format, takes the height from the frame with the fewest
 * whole rows, and fills each row through putLine after setting alpha to 255. Sixteen-bit samples
 * keep only their high byte.
 */
#include "platform/sane/scan_frames.h"

#include <algorithm>
#include <cstring>

#include "raster/mtc.h"

namespace scanFrames {

namespace {

// Only RGB frames interleave three samples per pixel; grey and single-colour frames carry one.
int32_t samplesPerPixel(int32_t format) { return format == ffRGB ? 3 : 1; }

// The bytes a line needs for its pixels.
int64_t neededBytes(const SFrameParams& p)
{
    // Rounds bits up to whole bytes: 10 one-bit pixels need (10+7)/8 = 2 bytes, and 100
    // sixteen-bit RGB pixels need 4800 bits, or 600 bytes. int64 keeps the product from
    // overflowing.
    return (int64_t(p.pixelsPerLine) * samplesPerPixel(p.format) * p.depth + 7) / 8;
}

int32_t wholeRows(const SFrame& f)
{
    // checkParams has already made bytesPerLine at least 1, so the division is defined; a partial
    // last row is dropped, so 1000 bytes at 300 per line give 3 rows.
    int64_t rows = int64_t(f.data.size()) / f.params.bytesPerLine;
    if (f.params.lines >= 0) rows = std::min<int64_t>(rows, f.params.lines);
    return int32_t(std::min<int64_t>(rows, kMaxSide));
}

// The high byte of a sample of the line at column x of channel c.
inline uint8_t sample16(const uint8_t* line, int32_t i)
{
    uint16_t v;
    // memcpy reads the sample without an alignment requirement; in host order, the high byte is v
    // >> 8. i counts samples, so for RGB it is x * 3 + c.
    std::memcpy(&v, line + size_t(i) * 2, 2);
    return uint8_t(v >> 8);
}

// One line of a frame into plane bytes of a BGRA row; plane < 0: all three colours.
void putLine(const SFrameParams& p, const uint8_t* line, uint8_t* row, int32_t w, int plane)
{
    if (p.format == ffRGB) {
        if (p.depth == 8)
            for (int32_t x = 0; x < w; ++x) {
                // Red, the first sample, lands in byte 2 and blue in byte 0.
                row[x * 4 + 2] = line[x * 3];
                row[x * 4 + 1] = line[x * 3 + 1];
                row[x * 4 + 0] = line[x * 3 + 2];
            }
        else
            for (int32_t x = 0; x < w; ++x) {
                row[x * 4 + 2] = sample16(line, x * 3);
                row[x * 4 + 1] = sample16(line, x * 3 + 1);
                row[x * 4 + 0] = sample16(line, x * 3 + 2);
            }
        return;
    }
    // Plane -1 copies one grey sample into all three colour bytes; a plane index writes only that
    // colour byte.
    const int first = plane < 0 ? 0 : plane, last = plane < 0 ? 2 : plane;
    for (int c = first; c <= last; ++c) {
        switch (p.depth) {
        case 1:
            // Bit 7 of a byte is its leftmost pixel; a set bit gives 0, that is black.
            for (int32_t x = 0; x < w; ++x) row[x * 4 + c] = (line[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x) row[x * 4 + c] = line[x];
            break;
        // Only depth 16 reaches here, since checkParams admits just 1, 8 and 16.
        default:
            for (int32_t x = 0; x < w; ++x) row[x * 4 + c] = sample16(line, x);
            break;
        }
    }
}

int planeOf(int32_t format)
{
    switch (format) {
    // The answer is the byte index putLine writes: red 2, green 1, blue 0.
    case ffRed: return 2;
    case ffGreen: return 1;
    case ffBlue: return 0;
    default: return -1;
    }
}

}  // namespace

EScanResult checkParams(const SFrameParams& p)
{
    if (p.format < ffGray || p.format > ffBlue) return srBadLayout;
    // Depth 1 is refused only for RGB frames.
    if (p.depth != 8 && p.depth != 16 && !(p.depth == 1 && p.format != ffRGB)) return srBadLayout;
    if (p.pixelsPerLine < 1 || p.bytesPerLine < 1 || p.bytesPerLine > kMaxBytesPerLine) return srBadLayout;
    // Wider lines than needed are allowed, since the extra bytes are padding: 100 eight-bit RGB
    // pixels need 300 bytes, so 299 is refused and 320 is accepted.
    if (neededBytes(p) > p.bytesPerLine) return srBadLayout;
    // A negative line count means unknown and passes; only zero is refused.
    if (p.lines == 0) return srNoData;
    return srOK;
}

size_t frameByteLimit(const SFrameParams& p)
{
    if (checkParams(p) != srOK) return 0;
    const int64_t rows = p.lines < 0 ? kMaxSide : std::min<int64_t>(p.lines, kMaxSide);
    return size_t(rows) * size_t(p.bytesPerLine);
}

EScanResult decodeFrames(const std::vector<SFrame>& frames, std::unique_ptr<TMTC>& out)
{
    // out is emptied first, so every failure answer leaves no picture.
    out.reset();
    if (frames.empty()) return srNoData;
    for (const SFrame& f : frames)
        if (const EScanResult r = checkParams(f.params); r != srOK) return r;

    // A single grey or colour frame, or one frame of each colour.
    const SFrame* planes[3] = {};
    // The first frame's format alone decides whether the frames are read as one frame or as three
    // planes.
    const bool single = frames[0].params.format == ffGray || frames[0].params.format == ffRGB;
    if (single) {
        if (frames.size() != 1) return srBadLayout;
    } else {
        if (frames.size() != 3) return srMissingPlane;
        for (const SFrame& f : frames) {
            const int pl = planeOf(f.params.format);
            // Refuses grey or RGB among the planes, a repeated colour, or a width that differs
            // from the first frame; bytes per line may still differ, since each plane is addressed
            // with its own.
            if (pl < 0 || planes[pl] || f.params.pixelsPerLine != frames[0].params.pixelsPerLine) return srBadLayout;
            planes[pl] = &f;
        }
    }
    // Pixels beyond kMaxSide in each line are ignored.
    const int32_t w = std::min(frames[0].params.pixelsPerLine, kMaxSide);
    int32_t h = kMaxSide;
    // Using the fewest whole rows means every plane has data for every row written below.
    for (const SFrame& f : frames) h = std::min(h, wholeRows(f));
    if (h < 1) return srNoData;

    auto img = std::make_unique<TMTC>(w, h);
    // A TMTC that is not enabled is taken to mean its pixels could not be allocated.
    if (!img->isEnable()) return srMemory;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img->seek(0, y);
        // Alpha is set here because putLine writes only the colour bytes.
        for (int32_t x = 0; x < w; ++x) row[x * 4 + 3] = 255;
        if (single) {
            const SFrame& f = frames[0];
            // The row offset stays inside data because y is below wholeRows of this frame.
            putLine(f.params, f.data.data() + size_t(y) * size_t(f.params.bytesPerLine), row, w, -1);
        } else {
            for (int pl = 0; pl < 3; ++pl) {
                const SFrame& f = *planes[pl];
                putLine(f.params, f.data.data() + size_t(y) * size_t(f.params.bytesPerLine), row, w, pl);
            }
        }
    }
    out = std::move(img);
    return srOK;
}

}  // namespace scanFrames
