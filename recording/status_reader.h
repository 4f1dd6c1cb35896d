// Reading status records (group 0) and information records (group 1) back
// from an event stream into an event manager's caches.
//
// The bytes come from files: every record is checked before anything is
// stored (its length against the packet, serial numbers against the maps,
// indices, enumerations, image sizes in 64 bits); a refused record leaves the
// caches, enable bits and maps as they were. Applying the records to a paper
// and to the playback objects is the player's part; the readers answer what
// the image records carried so that it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "recording/status_records.h"

class CEventMngr;
class TChannel;

namespace evStatusRead {

enum eStatusReadErr : uint8_t {
    srOK = 0,
    srUnknownCode,  // not a status or information code
    srBadLength,    // the payload is cut off, or a length field runs past the packet
    srExtFlags,     // an application record of another format (extFlags not 0)
    srBadIndex,     // a layer or mask index outside the paper
    srBadValue,     // an enumeration or value out of range, an unterminated text
    srBadSerial,    // an image serial that is not known
    srDupSerial,    // an image whose serial is stored already
    srBadSlotLen,   // a gradient slot length that is not a positive multiple of 24
    srBadImage,     // image sizes that do not agree, or pixels that do not unpack
    srNoMemory,
};

// The paper's layer and mask counts, to check the target record's indices
// against; a negative count is not checked.
struct SEvStatusLimits {
    int32_t layerCount = -1;
    int32_t maskCount = -1;
};

// What a tone or nib image record carried (codes 36, 44, 74).
struct SEvStatusImage {
    uint8_t code = 0;
    uint32_t serial = 0;
    SEvToneImageHead toneHead{};
    SEvPenImageHead penHead{};
    std::string name;                  // the tone's name, UTF-8
    std::unique_ptr<TChannel> channel;  // nullptr for a generated tone

    SEvStatusImage();
    ~SEvStatusImage();
};

// Reads the group-0 record `code` whose payload starts at payload (avail bytes
// readable from there) into m's cache and sets its enable bit. used receives
// the payload size. Image records fill image (when given) and leave mapping
// the serial to the caller, which knows the index of the object it made.
eStatusReadErr readStatusRecord(CEventMngr& m, uint8_t code, const uint8_t* payload, size_t avail, uint32_t& used,
                                SEvStatusImage* image = nullptr, const SEvStatusLimits& lim = {});

// The same for the packet whose header is at pos in m's own stream (a loaded
// stream, as the player reads it): a group-0 or group-1 packet. next receives
// the position after it.
eStatusReadErr readStatusPacket(CEventMngr& m, uint32_t pos, uint32_t& next, SEvStatusImage* image = nullptr,
                                const SEvStatusLimits& lim = {});

// Reads an information record; a system-time record (code 17) must hold
// exactly its 16 bytes, other codes are skipped by their length.
eStatusReadErr readInfoRecord(uint8_t code, const uint8_t* payload, size_t avail, uint32_t& used,
                              SEvInfoSysTime* sysTime = nullptr);

// The stream's recorder version: verMajor * 100 + verMinor once an application
// record was read, else 200.
int32_t recorderVersion(const CEventMngr& m);

// Reads a run of group-0 and group-1 packets into m, mapping each image's
// serial to the count of images of its kind before it, as the playback lists
// would number them. Stops at the first refused packet or any other group.
struct SEvStatusWalk {
    eStatusReadErr err = srOK;
    uint32_t packets = 0;  // packets read
    uint32_t stopPos = 0;  // byte offset where the walk stopped
};
SEvStatusWalk readStatusStream(CEventMngr& m, const uint8_t* data, size_t size, const SEvStatusLimits& lim = {});

}  // namespace evStatusRead

// Fuzzer entry: reads the bytes as a run of status packets into a fresh
// manager; always answers 0.
extern "C" int lorvaneFuzzStatusRecords(const uint8_t* data, size_t size);
