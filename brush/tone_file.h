// The tone set file (.lts): a PTST header chunk, then per pattern an LPAT
// chunk directly followed by an LTNL image chunk holding its 8-bit image.
//
// Both answer 0 or the error code of the tone set file: 4 missing, 5 cannot
// create, 6 cannot open, 8 write error, 9 read error, 10 chunk longer than
// the file, 11 chunk shorter than its record and name, 12 version too new,
// 14 bad image chunk kind, 15 bad record, 16 wrong tag, 17 wrong size, 20
// unknown pattern kind, 37 empty set, 48 pattern could not be added.
// The reader treats the file as hostile; the writer never replaces the old
// file unless the whole set was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CToneMngr;
class TStream;
class TChannel;

int WriteToneSetFile(const std::string& path, CToneMngr& mngr);
// A partial load shows the warning with the number of patterns missing.
int ReadToneSetFile(const std::string& path, CToneMngr& mngr, bool append);

namespace toneFile {

// The 40-byte descriptor of an image chunk (after its 8-byte chunk head).
struct SImageDesc {
    uint16_t kind = 2;    // 1 plain, 2 scrambled
    uint16_t format = 4;  // 4 (or 2) an 8-bit channel
    uint8_t param[4] = {0, 0, 0, 0};  // group length, key, stride, tail count
    int32_t srcW = 0, srcH = 0;
    int32_t width = 0, height = 0;
    uint32_t stored = 0;    // stored data bytes
    uint32_t unpacked = 0;  // the image's pixel bytes
};

// Writes an image chunk of the channel's bytes at the stream position: 0, 1,
// 8 short write, 14 kind other than 1 or 2.
int writeImageChunk8(TStream& s, SImageDesc desc, const TChannel& ch);
// Reads the image chunk at the stream position into a new channel; limit is
// the number of bytes the chunk may take. used gets the bytes it took.
int readImageChunk8(TStream& s, int64_t limit, SImageDesc& desc, TChannel& ch, int64_t& used);

std::u16string utf8ToUtf16(const std::string& s);
std::string utf16ToUtf8(const std::u16string& s);

}  // namespace toneFile
