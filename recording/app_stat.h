// The application record (status code 0): the recorder's version, written
// first in every stream. A player reads the stream's recorder version from it
// (verMajor * 100 + verMinor) and refuses a record with extFlags set.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct SEvAppStat {
    uint16_t verMajor;
    uint16_t verMinor;
    uint16_t extFlags;
    uint16_t resv0;
    uint32_t resv1;
};
#pragma pack(pop)
static_assert(sizeof(SEvAppStat) == 12);

namespace evAppStat {

constexpr uint8_t kStatusCode = 0;
constexpr uint16_t kVerMajor = 5;
constexpr uint16_t kVerMinor = 5;

// The record this recorder writes.
SEvAppStat makeAppStat();

}  // namespace evAppStat
