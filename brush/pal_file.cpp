/*
 * Reads and writes the swatch set's palette files in four kinds and converts each to a list of
 * 4-byte TColor32 values. Every path reader opens the file, checks it is a regular file, then
 * hands the stream to the matching stream reader. importPaletteFile picks the kind by extension,
 * reads it, then talks with the user about partial loads and CMYK colours. The path writers build
 * the whole file in memory through the stream writers and keep it only when writing succeeded.
 */
#include "brush/pal_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "brush/set_load_warning.h"
#include "brush/swatch_item.h"
#include "platform/zb_config.h"
#include "raster/color_h.h"
#include "raster/file_stream.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace palFile {

namespace {

constexpr int32_t kNativeHeaderBytes = 20;
constexpr int32_t kAcoRecordBytes = 10;
// A whole text palette is held in memory; no real one comes near this.
constexpr int64_t kMaxTextPaletteBytes = 64 << 20;

// The native file stores its words little-endian and the swatch exchange file big-endian, hence
// one pair of helpers for each.
uint32_t readLE32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void putLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t readBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void putBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

std::string lowerExt(const std::string& path)
{
    // Only '/' counts as a separator, so a dot in a directory name gives no extension:
    // "dir.v2/pal" answers empty, while "a/B.LPL" answers ".lpl", dot included.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

std::unique_ptr<TFileStream> openForRead(const std::string& path)
{
    std::error_code ec;
    // The error_code form does not throw, so a missing path or a directory is simply refused.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    return vclUtil::tryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
}

// Gives list exactly count colours (empty for 0); false when memory is short.
bool shrinkList(SDynArray& list, int32_t count)
{
    // A count of 0 or less frees the list, and an unchanged count needs no reallocation.
    if (count <= 0) {
        dynArray::freeDynArray(list);
        return true;
    }
    return list.num == count || dynArray::reallocDynArray(list, 4, count);
}

bool caseEq(const char* p, const char* end, const char* key)
{
    // key must be upper case; the text is upper-cased one character at a time, so "rows " matches
    // "ROWS ". Text that ends before the key does not match.
    for (; *key; ++p, ++key) {
        if (p >= end) return false;
        char c = *p;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != *key) return false;
    }
    return true;
}

// The product is taken in 64 bits and saturates: 65535 * 255 / 65535 gives 255, and a grey word of
// 20000 on a scale of 10000 also gives 255.
uint8_t byteScale(uint32_t v, uint32_t mul, uint32_t div) { return uint8_t(std::min<uint32_t>(uint64_t(v) * mul / div, 255)); }

bool writeAll(TStream& s, const std::vector<uint8_t>& bytes)
{
    return s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

template <class Writer> bool writeFile(const std::string& path, Writer&& write)
{
    // A writer that fails calls Discard instead of Commit, so the answer is true only when both
    // the whole write and Commit succeeded.
    auto s = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!s) return false;
    if (!write(*s)) {
        s->Discard();
        return false;
    }
    return s->Commit();
}

}  // namespace

int32_t paletteFileKind(const std::string& path)
{
    const std::string ext = lowerExt(path);
    if (ext == ".lpl") return pfkNative;
    if (ext == ".pcs") return pfkPcs;
    if (ext == ".txt") return pfkText;
    if (ext == ".aco") return pfkAco;
    return pfkNone;
}

void clampPaletteSizes(sSize& itemSize, sSize& repeatSize)
{
    itemSize.x = std::clamp(itemSize.x, 8, 64);
    itemSize.y = std::clamp(itemSize.y, 8, 64);
    repeatSize.x = std::clamp(repeatSize.x, 1, 64);
    repeatSize.y = std::clamp(repeatSize.y, 1, 64);
}

// ---- native ----

int32_t readNativePalette(TStream& s, SDynArray& list, sSize& itemSize, sSize& repeatSize, int32_t& announced)
{
    dynArray::freeDynArray(list);
    announced = -1;
    uint8_t head[kNativeHeaderBytes];
    // The 20-byte header holds "LPAL" at 0, a length word at 4, cell width, cell height, columns
    // and rows as single bytes at 8 to 11, and the colour count at 12.
    if (!s.ReadBuffer(head, sizeof head) || std::memcmp(head, "LPAL", 4) != 0) return -1;
    // The length field is not trusted; the count is bounded by the bytes present.
    const int32_t count = int32_t(readLE32(head + 12));
    // announced is set before the count is checked, so a file announcing 0 or fewer colours still
    // reports its count while answering -1.
    announced = count;
    if (count <= 0) return -1;
    const int64_t rest = std::max<int64_t>(0, s.Size() - s.Position());
    // For example, a header announcing 1000 colours with 40 bytes left gives room 10, so at most
    // ten colours are allocated and read.
    const int32_t room = int32_t(std::min<int64_t>(count, rest / 4));
    if (room == 0) return 0;
    if (!dynArray::allocDynArray(list, 4, room)) return -1;
    const int64_t got = s.Read(list.ptr, int64_t(room) * 4);
    // A short read keeps only whole 4-byte colours: 38 bytes give 9 colours, and the list is
    // shrunk to that.
    const int32_t n = int32_t(std::max<int64_t>(got, 0) / 4);
    if (!shrinkList(list, n)) {
        dynArray::freeDynArray(list);
        return -1;
    }
    if (n > 0) {
        sSize item{head[8], head[9]}, rep{head[10], head[11]};
        clampPaletteSizes(item, rep);
        itemSize = item;
        repeatSize = rep;
    }
    return n;
}

bool writeNativePalette(TStream& s, const TColor32* colors, int32_t count, sSize itemSize, sSize repeatSize)
{
    // The limit keeps 12 + 4 * count and the buffer size inside the 32-bit range.
    if (count < 0 || (count > 0 && !colors) || count > (INT32_MAX - 32) / 4) return false;
    std::vector<uint8_t> bytes(size_t(kNativeHeaderBytes) + size_t(count) * 4);
    std::memcpy(bytes.data(), "LPAL", 4);
    // The length covers everything after the length word itself: the 12 header bytes from offset 8
    // plus the colours.
    putLE32(&bytes[4], uint32_t(12 + 4 * count));
    bytes[8] = uint8_t(std::clamp(itemSize.x, 0, 255));
    bytes[9] = uint8_t(std::clamp(itemSize.y, 0, 255));
    bytes[10] = uint8_t(std::clamp(repeatSize.x, 0, 255));
    bytes[11] = uint8_t(std::clamp(repeatSize.y, 0, 255));
    putLE32(&bytes[12], uint32_t(count));
    for (int32_t i = 0; i < count; ++i) putLE32(&bytes[kNativeHeaderBytes + 4 * size_t(i)], colors[i]);
    return writeAll(s, bytes);
}

// ---- text ----

int32_t readTextPalette(TStream& s, SDynArray& list, sSize& itemSize, sSize& repeatSize)
{
    dynArray::freeDynArray(list);
    const int64_t size = s.Size() - s.Position();
    // The whole text is read into one buffer, one byte longer than the file, so the parser has a
    // zero byte after the last character.
    if (size < 0 || size > kMaxTextPaletteBytes) return -1;
    std::vector<char> text;
    try {
        text.resize(size_t(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!s.ReadBuffer(text.data(), size)) return -1;
    // The list starts with room for 256 colours and grows by 64 whenever it is full.
    if (!dynArray::allocDynArray(list, 4, 256)) return -1;

    const char* p = text.data();
    const char* const end = p + size;
    // Sizes: 0 while the file has not given a positive value.
    uint32_t rows = 0, cols = 0, width = 0, height = 0;
    uint32_t comp[3] = {0, 0, 0};  // R, G, B of the current line
    bool lineHasColor = false;
    int32_t n = 0;
    struct Key {
        const char* word;
        uint32_t* target;  // nullptr: read and ignored
        int colour;        // 0..2 for R, G, B; -1 otherwise
    };
    uint32_t ignored = 0;
    // Size keys carry their trailing space, so "ROWS 5" matches and "ROWSX" does not. TEXTHEIGHT
    // and SPACING are parsed only to step over their numbers.
    const Key keys[] = {
        {"ROWS ", &rows, -1},         {"COLS ", &cols, -1},   {"WIDTH ", &width, -1},
        {"HEIGHT ", &height, -1},     {"TEXTHEIGHT ", &ignored, -1}, {"SPACING ", &ignored, -1},
        {"R:", nullptr, 0},           {"G:", nullptr, 1},     {"B:", nullptr, 2},
    };
    while (p < end) {
        const char c = *p;
        if (c == '\r' || c == '\n') {
            // In a CR LF pair the CR stores the line's colour and clears the flag, so the LF adds
            // nothing and each line gives one colour.
            if (lineHasColor) {
                if (n == list.num && !dynArray::reallocDynArray(list, 4, list.num + 64)) {
                    dynArray::freeDynArray(list);
                    return -1;
                }
                dynArray::items<TColor32>(list)[n++] =
                    makeSwatchColor(uint8_t(comp[0]), uint8_t(comp[1]), uint8_t(comp[2]), ssRGB);
            }
            // Components a line does not give read as 0: a line with only "R:200" stores (200, 0,
            // 0).
            comp[0] = comp[1] = comp[2] = 0;
            lineHasColor = false;
            ++p;
            continue;
        }
        if (c == ' ' || c == ',') {
            ++p;
            continue;
        }
        bool taken = false;
        for (const Key& k : keys) {
            const size_t len = std::strlen(k.word);
            if (!caseEq(p, end, k.word)) continue;
            // The buffer ends in a zero byte, so the number scan stops there.
            uint32_t v = 0;
            int used = 0;
            // A key followed by no number is treated as other text and skipped up to the next
            // space.
            if (!vclUtil::parseUInt(p + len, v, used)) break;
            if (k.colour >= 0) {
                // Only the low byte is kept, so "R:300" reads as 44.
                comp[k.colour] = v & 0xFF;
                lineHasColor = true;
            } else if (v > 0) {
                *k.target = v;
            }
            p += len + size_t(used);
            taken = true;
            break;
        }
        if (taken) continue;
        // Other text: up to the next space or line end.
        while (p < end && *p != ' ' && *p != '\r' && *p != '\n') ++p;
    }
    if (!shrinkList(list, n)) {
        dynArray::freeDynArray(list);
        return -1;
    }
    if (n > 0) {
        // A size the file did not give, or gave as 0, keeps the caller's value. Larger values are
        // capped at 65535 and then clamped by clampPaletteSizes, so WIDTH 500 gives a cell width
        // of 64.
        auto toSize = [](uint32_t v, int32_t keep) { return v > 0 ? int32_t(std::min<uint32_t>(v, 65535)) : keep; };
        sSize item{toSize(width, itemSize.x), toSize(height, itemSize.y)};
        // COLS sets the grid width and ROWS its height.
        sSize rep{toSize(cols, repeatSize.x), toSize(rows, repeatSize.y)};
        clampPaletteSizes(item, rep);
        itemSize = item;
        repeatSize = rep;
    }
    return n;
}

bool writeTextPalette(TStream& s, const TColor32* colors, int32_t count, sSize itemSize, sSize repeatSize, bool crlf)
{
    if (count < 0 || (count > 0 && !colors)) return false;
    // Without crlf every line ends in a lone CR, as a ".pcs" file has it.
    const char* eol = crlf ? "\r\n" : "\r";
    std::string text;
    char line[64];
    auto put = [&](const char* fmt, int v) {
        std::snprintf(line, sizeof line, fmt, v);
        text += line;
        text += eol;
    };
    put("ROWS %d", repeatSize.y);
    put("COLS %d", repeatSize.x);
    put("WIDTH %d", itemSize.x);
    put("HEIGHT %d", itemSize.y);
    // TEXTHEIGHT and SPACING are written as fixed values, and the reader skips both.
    put("TEXTHEIGHT %d", 0);
    put("SPACING %d", 1);
    for (int32_t i = 0; i < count; ++i) {
        const TColor32 c = colors[i];
        // "%3.3d" pads each component to three digits, so 7 is written as "007". Red comes from
        // bits 16 to 23, green from 8 to 15 and blue from 0 to 7.
        std::snprintf(line, sizeof line, "R:%3.3d, G:%3.3d, B:%3.3d", int((c >> 16) & 255), int((c >> 8) & 255),
                      int(c & 255));
        text += line;
        text += eol;
    }
    return s.WriteBuffer(text.data(), int64_t(text.size()));
}

// ---- swatch exchange ----

int32_t readAcoFile(TStream& s, SDynArray& list, int32_t& announced)
{
    dynArray::freeDynArray(list);
    announced = -1;
    uint8_t head[4];
    // A file too short for its 4-byte header answers 0, not -1.
    if (!s.ReadBuffer(head, sizeof head)) return 0;
    const uint16_t version = readBE16(head);
    const int32_t count = readBE16(head + 2);
    // The version word is checked before announced is set, so any other version leaves announced
    // at -1.
    if (version != 1) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_PAL_ACO_VERSION));
        return 0;
    }
    announced = count;
    const int64_t rest = std::max<int64_t>(0, s.Size() - s.Position());
    // Each record is 10 bytes: a colour-space word and four component words.
    const int32_t room = int32_t(std::min<int64_t>(count, rest / kAcoRecordBytes));
    if (room == 0) return 0;
    if (!dynArray::allocDynArray(list, 4, room)) return -1;
    TColor32* out = dynArray::items<TColor32>(list);
    int32_t n = 0;
    for (int32_t i = 0; i < room; ++i) {
        uint8_t rec[kAcoRecordBytes];
        if (!s.ReadBuffer(rec, sizeof rec)) break;
        const uint16_t space = readBE16(rec);
        const uint32_t w = readBE16(rec + 2), x = readBE16(rec + 4), y = readBE16(rec + 6), z = readBE16(rec + 8);
        switch (space) {
            case 0:
                // A 16-bit component maps to a byte, so 32768 gives 127.
                out[n++] = makeSwatchColor(byteScale(w, 255, 65535), byteScale(x, 255, 65535), byteScale(y, 255, 65535),
                                           ssRGB);
                break;
            case 1: {
                // Hue in degrees, saturation and brightness of full scale, all 16.16.
                const int32_t hsv[3] = {int32_t(w * 360), int32_t(uint64_t(x) * (255 << 16) / 65535),
                                        int32_t(uint64_t(y) * (255 << 16) / 65535)};
                uint8_t rgb[3];
                colorH::hsvToRgb(hsv, rgb);
                out[n++] = makeSwatchColor(rgb[0], rgb[1], rgb[2], ssHSB);
                break;
            }
            case 2: {
                // The file stores 65535 for no ink.
                const uint32_t v[4] = {w, x, y, z};
                int32_t cmyk[4];
                // The file's value becomes an ink amount: 65535 gives 0, and 0 gives 255 shifted
                // into 16.16.
                for (int k = 0; k < 4; ++k) cmyk[k] = int32_t(255 - v[k] * 255 / 65535) << 16;
                uint8_t rgb[3];
                colorH::cmykToRgb(cmyk, rgb);
                out[n++] = makeSwatchColor(rgb[0], rgb[1], rgb[2], ssCMYK);
                break;
            }
            case 8: {
                // Grey runs from 0 to 10000 in the file, so 5000 gives 127.
                const uint8_t g = byteScale(w, 255, 10000);
                out[n++] = makeSwatchColor(g, g, g, ssGray);
                break;
            }
            default:
                // A record in any other colour space is read and dropped, so n can end below room.
                break;  // not counted
        }
    }
    if (!shrinkList(list, n)) {
        dynArray::freeDynArray(list);
        return -1;
    }
    return n;
}

bool writeAcoFile(TStream& s, const TColor32* colors, int32_t count)
{
    if (count < 0 || (count > 0 && !colors)) return false;
    // Colours past 65535 are dropped without notice.
    count = std::min(count, 65535);
    // The buffer starts zeroed, so each record's fourth word stays 0.
    std::vector<uint8_t> bytes(4 + size_t(count) * kAcoRecordBytes, 0);
    putBE16(&bytes[0], 1);
    putBE16(&bytes[2], uint32_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* rec = &bytes[4 + size_t(i) * kAcoRecordBytes];
        const TColor32 c = colors[i];
        // Every colour is written in space 0 (RGB); 128 becomes 128 * 65535 / 255 = 32896.
        putBE16(rec, 0);
        putBE16(rec + 2, ((c >> 16) & 255) * 65535 / 255);
        putBE16(rec + 4, ((c >> 8) & 255) * 65535 / 255);
        putBE16(rec + 6, (c & 255) * 65535 / 255);
    }
    return writeAll(s, bytes);
}

// ---- by path ----

int32_t readNativePalette(const std::string& path, SDynArray& list, sSize& itemSize, sSize& repeatSize,
                          int32_t& announced)
{
    // announced is reset before opening, so an unopened file reports -1 and an empty list.
    announced = -1;
    auto s = openForRead(path);
    if (!s) {
        dynArray::freeDynArray(list);
        return -1;
    }
    return readNativePalette(*s, list, itemSize, repeatSize, announced);
}

int32_t readTextPalette(const std::string& path, SDynArray& list, sSize& itemSize, sSize& repeatSize)
{
    auto s = openForRead(path);
    if (!s) {
        dynArray::freeDynArray(list);
        return -1;
    }
    return readTextPalette(*s, list, itemSize, repeatSize);
}

int32_t readAcoFile(const std::string& path, SDynArray& list, int32_t& announced)
{
    announced = -1;
    auto s = openForRead(path);
    if (!s) {
        dynArray::freeDynArray(list);
        return -1;
    }
    return readAcoFile(*s, list, announced);
}

bool writeNativePalette(const std::string& path, const TColor32* colors, int32_t count, sSize itemSize,
                        sSize repeatSize)
{
    return writeFile(path, [&](TStream& s) { return writeNativePalette(s, colors, count, itemSize, repeatSize); });
}

bool writeTextPalette(const std::string& path, const TColor32* colors, int32_t count, sSize itemSize,
                      sSize repeatSize, bool crlf)
{
    return writeFile(path, [&](TStream& s) { return writeTextPalette(s, colors, count, itemSize, repeatSize, crlf); });
}

bool writeAcoFile(const std::string& path, const TColor32* colors, int32_t count)
{
    return writeFile(path, [&](TStream& s) { return writeAcoFile(s, colors, count); });
}

// ---- import ----

int32_t importPaletteFile(const std::string& path, int32_t& kind, SDynArray& list, sSize& itemSize,
                          sSize& repeatSize, bool replacing)
{
    // The list is freed first, so it is empty on every early return.
    dynArray::freeDynArray(list);
    kind = paletteFileKind(path);
    int32_t announced = -1;
    int32_t n = 0;
    switch (kind) {
        case pfkNative: n = readNativePalette(path, list, itemSize, repeatSize, announced); break;
        case pfkPcs:
        // ".pcs" and ".txt" share one reader: it accepts either line end.
        case pfkText: n = readTextPalette(path, list, itemSize, repeatSize); break;
        case pfkAco: n = readAcoFile(path, list, announced); break;
        default:
            zbConfig::showWarning(zbRes::loadString(zbStr::S_PAL_UNKNOWN_KIND));
            return 0;
    }
    if (n < 0) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_PAL_LOAD_FAILED));
        return n;
    }
    if (n == 0) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_PAL_NO_DATA));
        return 0;
    }
    // Colours are not passed over one by one: fewer than announced means the
    // file ended early.
    if (announced > n && !setFiles::takePartialLoad(zbStr::S_PAL_ITEMS_MISSING,
                                                    zbRes::loadString(zbStr::S_SWATCH_PALETTE), announced, n, n, true,
                                                    replacing))
        return setFiles::kKeptSet;
    // Only a swatch exchange file can bring colours tagged ssCMYK, so the question is asked only
    // there.
    if (kind == pfkAco) {
        TColor32* c = dynArray::items<TColor32>(list);
        const int32_t cmyk = int32_t(std::count_if(c, c + n, [](TColor32 v) { return swatchSource(v) == ssCMYK; }));
        if (cmyk > 0) {
            char buf[512];
            std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_PAL_CMYK_DISCARD), int(n), int(cmyk));
            if (zbConfig::confirmDlg(buf, platform::mbYesNo) == platform::mrYes) {
                const int32_t kept =
                    int32_t(std::remove_if(c, c + n, [](TColor32 v) { return swatchSource(v) == ssCMYK; }) - c);
                if (!shrinkList(list, kept)) {
                    dynArray::freeDynArray(list);
                    return -1;
                }
                n = kept;
            }
        }
    }
    return n;
}

}  // namespace palFile
