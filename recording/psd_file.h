// Our own reader and writer of the layered PSD format (big-endian): the file
// header, the colour-mode data, the image resources (resolution, alpha
// channel names, the target layer, the thumbnail), the layer and mask
// information with raw, run-length and ZIP channel data (read; written
// run-length), and the merged image.
//
// The model here is the file's, in paper-free terms; psd_exchange turns it
// into layers and masks and back. The reader treats its bytes as hostile:
// every length, count, bound and run is checked before use, and no plane is
// allocated that the file's bytes cannot fill (a run-length row holds at most
// 128 pixels per two bytes, deflated data 1032 bytes per byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;

namespace psdFile {

// The image resource that carries the layer caption counter plus one (the
// plug-in range, which other programs pass over).
constexpr uint16_t kCaptionCounterResource = 4000;

// Error codes (the import and export codes the callers report).
enum : int {
    PSD_OK = 0,
    PSD_ERR_MEMORY = 1,
    PSD_ERR_MISSING = 4,
    PSD_ERR_CREATE = 5,
    PSD_ERR_OPEN = 6,
    PSD_ERR_WRITE = 8,
    PSD_ERR_UNSUPPORTED = 15,  // colour mode or depth
    PSD_ERR_LAYER = 21,        // a layer could not be made (its bounds are refused)
    PSD_ERR_MASK = 29,
    PSD_ERR_MASK_APPEND = 35,
    PSD_ERR_NOT_READ = 52,     // the file's structure is damaged
    PSD_ERR_HANDLE = 53,
    PSD_ERR_INFO = 55,         // the header's values are refused
    PSD_ERR_NO_MERGED = 56,
    PSD_ERR_NO_LAYER = 57,
    PSD_ERR_NO_EXTRA = 58,
    PSD_ERR_RANGE = 63,        // more than the format holds (channels, name lengths)
    PSD_ERR_COST = 64,         // reading would hold more memory than the file's size allows
};

// File colour modes the program takes.
enum : uint16_t { PSD_MODE_BITMAP = 0, PSD_MODE_GRAY = 1, PSD_MODE_RGB = 3 };

constexpr int kMaxChannels = 56;       // the format's limit, merged image and layer alike
constexpr int32_t kMaxSide = 30000;    // the format's limit for a PSD file
constexpr int kMaxLayers = 10000;      // the layer stack's own limit

struct SPsdChannel {
    int16_t id = 0;                 // -2 user mask, -1 transparency, 0.. colours
    std::vector<uint8_t> data;      // width * height bytes of the layer's bounds
    const uint8_t* raw = nullptr;   // read lazily: the channel's bytes in the file (compression word first)
    size_t rawLen = 0;
    int code = PSD_OK;              // non-zero: the data could not be read (skipped)
};

struct SPsdLayer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::array<char, 4> blendKey{{'n', 'o', 'r', 'm'}};
    uint8_t opacity = 255;
    uint8_t clipping = 0;  // 1: clipped by the layer below
    uint8_t flags = 0;     // 0x01 protected, 0x02 hidden, 0x08 bit 4 valid, 0x10 pixels irrelevant
    std::u16string name;   // the Unicode name when present, else the Pascal name decoded
    int32_t layerId = -1;  // the layer's number ("lyid"); -1 without one
    std::vector<SPsdChannel> channels;
    int code = PSD_OK;     // non-zero: its bounds are refused and it holds no data
    int32_t width() const { return int32_t(int64_t(right) - left); }
    int32_t height() const { return int32_t(int64_t(bottom) - top); }
};

struct SPsdFile {
    uint16_t channels = 0;  // of the merged image
    int32_t width = 0, height = 0;
    uint16_t depth = 8;
    uint16_t mode = PSD_MODE_RGB;
    int32_t dpi = 72;
    std::vector<std::u16string> alphaNames;  // resource 1006, in order (written also as 1045)
    std::vector<std::u16string> alphaNamesUnicode;  // resource 1045 when the file has it
    int32_t targetLayer = -1;                // resource 1024, -1 without one
    // The layer list's caption counter plus one, in a resource of this
    // program's own (other readers skip it); 0 without one.
    int32_t captionCounterPlusOne = 0;
    bool mergedAlpha = false;                // the first extra channel is the merged transparency
    std::vector<SPsdLayer> layers;           // bottom layer first
    std::vector<std::vector<uint8_t>> merged;  // per merged channel: rows of rowBytes()
    int32_t thumbWidth = 0, thumbHeight = 0;
    std::vector<uint8_t> thumbRGB;            // thumbWidth * thumbHeight * 3, top row first
    // Writing: 4 and below store 8-bit layer names only and the older thumbnail
    // resource; 5 and above add Unicode layer names and the newer thumbnail.
    int saveVersion = 6;

    int32_t colourChannels() const { return mode == PSD_MODE_RGB ? 3 : 1; }
    int32_t rowBytes() const { return mode == PSD_MODE_BITMAP ? (width + 7) / 8 : width; }
};

// Reads the whole file. 0; 52 for a damaged structure; 55 for refused header
// values (no channels, more than 56, a side of 0 or past the limit); 15 for a
// colour mode or depth the program does not take. A layer whose bounds
// cannot be held keeps code 21 and no data (inverted bounds make an empty
// layer at 0, 0); a channel whose data is damaged (a run past its row, a row
// count short, an unknown compression) keeps its code and no data.
// lazyLayers: the layer channels are checked but not decoded; their raw
// bytes (pointing into data, which must outlive them) decode through
// decodeChannelRows, one row at a time.
// maxSide: a width or height above it is refused (55) before anything is had.
// Version 2 (the large document format) is 15.
int readPsd(const uint8_t* data, size_t size, SPsdFile& out, bool lazyLayers = false, int32_t maxSide = kMaxSide);

// Decodes a channel's bytes (compression word, then raw rows, run-length
// counts and rows, or a zlib stream of the rows, with or without prediction)
// row by row; 0, or 52 when the data are damaged (rows
// already handed out stay handed out), 1 without memory for one row.
int decodeChannelRows(const uint8_t* p, size_t len, int32_t w, int32_t h,
                      const std::function<void(int32_t y, const uint8_t* row)>& row);

// Writes the file (8-bit greyscale or RGB; layer channels must be present
// and of their bounds' size). 0, 8 for a failed write, 63 for more than the
// format holds.
int writePsd(TStream& s, const SPsdFile& in);

// PackBits, one row: the encoded bytes appended to out.
void packBitsRow(const uint8_t* src, int32_t n, std::vector<uint8_t>& out);
// Decodes one row of exactly n bytes; false when a run would pass the row
// or the source, or the row ends short.
bool unpackBitsRow(const uint8_t* src, size_t srcLen, uint8_t* dst, int32_t n);

// Text of the Japanese code page and back (for Pascal names and alpha names);
// characters the code page lacks become '?'. maxBytes cuts between characters.
std::string toAnsi(const std::u16string& s, size_t maxBytes = std::string::npos);
std::u16string fromAnsi(const std::string& s);

}  // namespace psdFile
