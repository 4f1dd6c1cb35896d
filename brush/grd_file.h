// The gradient set file (".lgs"): a 32-byte "GRST" header chunk, then one
// "LGRD" chunk per gradient (attributes, UTF-16LE name, 24-byte stops), all
// little-endian. The special gradient is never saved.
//
// Readers take the file as hostile: every length is checked against what the
// chunk and the file hold, a damaged chunk is skipped by its length, and a
// set is only changed once at least one gradient has been read whole.
// Writers roll back per gradient: a failed gradient is cut from the stream so
// the ones before it stay; the file itself is written beside the old one and
// put in place when complete.
#pragma once

#include <cstdint>
#include <string>

#include "brush/grad_attr.h"

class TStream;
class CColorSlotGroup;
class CGradMngr;

namespace grdFile {

enum : int {
    errNone = 0,
    errNoMemory = 1,
    errMissing = 4,
    errCreate = 5,
    errOpen = 6,
    errWrite = 8,
    errRead = 9,
    errChunkLong = 10,
    errNameLong = 11,
    errVersion = 12,
    errTag = 16,
    errHeaderLen = 17,
    errBadGrad = 20,
    errEmpty = 37,
    errStore = 48,
};

constexpr uint16_t kSetVersion = 2;
constexpr uint16_t kGradVersion = 2;
constexpr uint32_t kHeaderRest = 24;
constexpr int32_t kGradFixed = 36;  // LGRD head through the name length
constexpr int32_t kStopSize = 24;
constexpr uint32_t kFlagSpecialCur = 1;
// A name is cut to this many bytes of UTF-16 so its length fits the field.
constexpr int32_t kMaxNameBytes = 0xFFFE;

#pragma pack(push, 1)
struct SGradSetHeader {
    char tag[4];
    uint32_t len;
    uint16_t version;
    uint16_t count;
    uint32_t flags;
    uint16_t curIdx;
    uint16_t specialIdx;
    uint8_t reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(SGradSetHeader) == 32);

int writeGradSetHeader(TStream& stream, const CGradMngr& mngr);
// From the stream's position: the whole LGRD chunk of a packed group.
int writeGradObj(TStream& stream, const CColorSlotGroup& crsg, const SGradAttr& attr);
// Reads and checks the header (tag, length, version); a count of 0 gives 37.
int readGradSetHeader(TStream& stream, SGradSetHeader& head);
// One LGRD chunk from the stream's position into crsg (reset first) and attr.
// On failure the stream is back at the chunk's start; crsg may hold part of
// the chunk, attr is untouched.
int readGradObj(TStream& stream, CColorSlotGroup& crsg, SGradAttr& attr);

int saveGradSetFile(const std::string& path, CGradMngr& mngr);
int loadGradSetFile(const std::string& path, CGradMngr& mngr, bool append);

}  // namespace grdFile
