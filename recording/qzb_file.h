// The version-1.1 image file (.qzb): a 35-byte header, then per layer a
// 7-byte header and run-length packed 24-bit pixels (bottom row first), then
// the embedded version-1.1 event stream. Read only.
//
// readQzb checks the whole file before anything is allocated for it: every
// length lies inside the file, every layer's runs fill exactly its picture
// (a run past the picture's end stops there), blend modes and the active
// layer index are valid. Pixels are unpacked one layer at a time by
// unpackLayer into the caller's image, so a reader never holds more than one
// picture of the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TMTC;

namespace qzbFile {

// The signature: "QZB2" in four 16-bit characters (UTF-16LE). The first
// version's "QZB " is known by it but not read.
constexpr size_t kSignatureBytes = 8;
inline constexpr char kSignature[] = "Q\0Z\0B\0" "2\0";
inline constexpr char kSignatureV1[] = "Q\0Z\0B\0 \0";

constexpr size_t kHeaderBytes = 35;
constexpr size_t kLayerHeaderBytes = 7;
constexpr int32_t kMaxLayers = 256;

enum eQzbError : int32_t {
    QZB_OK = 0,
    QZB_SIGNATURE = 1,  // not kSignature
    QZB_BROKEN = 2,     // sizes, lengths, runs, modes or indices the file cannot hold
    QZB_MEMORY = 3,     // an image of the file's size cannot be had
};

struct SQzbLayer {
    uint8_t mode = 0;
    uint8_t trans = 255;
    bool visible = true;
    size_t packedAt = 0;  // offset of the packed pixels in the file
    size_t packedLen = 0;
};

struct SQzbInfo {
    uint32_t kind = 0;  // 0: the layers' pixels follow
    int32_t width = 0;
    int32_t height = 0;
    uint32_t canvas = 0;
    int32_t activeLayer = 0;
    bool noEventAdd = false;
    std::vector<SQzbLayer> layers;  // empty unless kind is 0
    size_t eventAt = 0;
    uint32_t eventLen = 0;  // as the header says
    bool eventInFile = false;  // the event section lies inside the file
};

// Checks the file's structure. QZB_SIGNATURE or QZB_BROKEN leave info unusable.
int32_t readQzb(const uint8_t* data, size_t size, SQzbInfo& info);

// Unpacks a layer's runs into dst (resized to the file's picture, rows
// top-down, alpha 0). With a data that readQzb passed it cannot fail but for
// memory; false then.
bool unpackLayer(const uint8_t* data, const SQzbInfo& info, const SQzbLayer& layer, TMTC& dst);

// The runs of one packed picture of `pixels` pixels: walks them, calling
// put(first pixel, count, literal bytes or nullptr, colour) for each packet
// clipped at the picture's end. False when the bytes end before the picture
// is full.
template <class Put>
bool walkRuns(const uint8_t* p, size_t n, int64_t pixels, Put put)
{
    int64_t done = 0;
    size_t i = 0;
    while (done < pixels) {
        if (i >= n) return false;
        const uint8_t c = p[i++];
        const bool literal = c >= 125;
        const int64_t count = literal ? 255 - c : c;
        const size_t bytes = literal ? size_t(count) * 3 : 3;
        if (n - i < bytes) return false;
        const int64_t take = count < pixels - done ? count : pixels - done;
        if (take > 0) {
            const uint32_t col = literal ? 0 : uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
            put(done, take, literal ? p + i : nullptr, col);
        }
        done += take;
        i += bytes;
    }
    return true;
}

}  // namespace qzbFile
