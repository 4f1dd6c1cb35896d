// Chunk framing shared by the binary preset files: a four-character tag, a
// 32-bit little-endian length of the rest, the data, zero padding to four.
//
// Every function answers an error code, 0 for success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TStream;
class TChannel;
class TMTC;

namespace zbFile {

enum : int {
    CF_OK = 0,
    CF_ERR_MEMORY = 1,
    CF_ERR_WRITE = 8,
    CF_ERR_READ = 9,
    CF_ERR_CHUNK_LONG = 10,   // a chunk longer than the bytes left for it
    CF_ERR_CHUNK_SHORT = 11,  // a chunk too short for what it says it holds
    CF_ERR_IMAGE_KIND = 14,   // an image chunk kind other than 1 or 2
    CF_ERR_UNSUPPORTED = 15,  // an unsupported pixel format or image size
    CF_ERR_TAG = 16,
    CF_ERR_HEADER_LEN = 17,
};

// Little-endian fields of the chunk heads and records.
inline void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}
inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// Puts the stream back to pos and cuts it there: a record that could not be
// written whole leaves nothing behind.
void rollback(TStream& s, int64_t pos);

// 0 when the head's tag matches, else 16.
int checkChunkTag(const uint8_t head[8], const char tag[4]);
// 0, 16 for another tag, 17 for another length.
int checkChunkHeader(const uint8_t head[8], const char tag[4], uint32_t length);
// n bytes as 8-bit text in the Japanese code page (bytes it cannot take are
// kept one character each); 0, 1 or 9.
int readChunkAnsiString(TStream& s, uint32_t n, std::u16string& out);
// n bytes as UTF-16LE text (an odd last byte is dropped); 0, 1 or 9.
int readChunkWideString(TStream& s, uint32_t n, std::u16string& out);

// The preset names held as UTF-8 and their UTF-16 form in the files: an
// unpaired surrogate, or a UTF-8 sequence cut off at the end, becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& s);
std::u16string utf8ToUtf16(const std::string& s);

}  // namespace zbFile

// The image chunk ("LTNL"): its 8-byte head, a 40-byte descriptor, the stored
// data and zero padding to four bytes. The stored data is the pixel memory
// packed by the imaging library; kind 2 then scrambles the packed bytes in
// 16 KB pieces and appends param[3] tail bytes, which the reader ignores.
// Every image chunk of every file takes this one form.
namespace zbFile3 {

constexpr uint32_t kImageDescBytes = 40;

// The descriptor as held in memory; on disk every field is little-endian at
// the offsets noted (from the descriptor's start, 8 bytes into the chunk).
struct SImageDesc {
    uint16_t kind = 2;                // 0: 1 plain, 2 scrambled
    uint16_t format = 4;              // 2: pixel format; 2 and 4 are 8-bit channels
    uint8_t param[4] = {0, 0, 0, 0};  // 4: group length, key, stride, tail count (kind 2)
    int32_t srcW = 0, srcH = 0;       // 8
    int32_t width = 0, height = 0;    // 16
    uint32_t stored = 0;              // 24: stored data bytes, the tail included
    uint32_t unpacked = 0;            // 28: the image's byte size
};

// Writes one image chunk of the pixel bytes at the stream position (the
// descriptor's stored and unpacked words are filled in). 0, 1 when the pixels
// cannot be packed, 8 short write, 14 for a kind other than 1 or 2.
int writeImageChunk(TStream& s, SImageDesc desc, const uint8_t* pixels, size_t bytes);
// The same; on failure the stream goes back to the chunk start and is cut there.
int saveImageChunk(TStream& s, const SImageDesc& desc, const uint8_t* pixels, size_t bytes);

// Reads the image chunk at the stream position into a new 8-bit channel of
// the descriptor's width and height, copying at most the channel's byte size
// (what the chunk does not hold stays 0); limit is the number of bytes the
// chunk may take. used receives the chunk's bytes once its length has been
// checked against limit (also on a later failure); on success the stream
// stands after the chunk. 0, 1, 9 (short or damaged data, or an image or
// unpacked count larger than the stored data could ever unpack to), 10, 11,
// 14, 15 for another pixel format or a bad size, or 16 for another tag.
int readImageChunk8(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TChannel>& out, int64_t& used);
// The same into a new 32-bit image (any pixel format; 4 bytes a pixel).
int readImageChunk32(TStream& s, int64_t limit, SImageDesc& desc, std::unique_ptr<TMTC>& out, int64_t& used);

}  // namespace zbFile3
