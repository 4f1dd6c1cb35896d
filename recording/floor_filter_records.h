// The floor filter's record as the recorder stores it: the 63 parameter bytes
// travel in the filter packet, the two textures as image packets before it.
// Declared here until the filters hold their own records; then these names
// become aliases of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/colour.h"

class TMTC;

#pragma pack(push, 1)

struct SFltFloorParam {
    int32_t x;           // 0
    float y;             // 4
    int32_t z;           // 8
    float head;          // 12
    float pitch;         // 16
    float bank;          // 20
    int32_t eye2scr;     // 24
    int32_t skyheight;   // 28
    int32_t alpha;       // 32
    sBGRA farcol;        // 36
    uint8_t useOrgPic;   // 40
    uint8_t clear;       // 41
    uint8_t texEnbFlag;  // 42: bit 0 the ceiling is drawn, bit 1 the floor
    uint8_t texTypeFlag; // 43: bit 0 the ceiling texture is an image, bit 1 the floor's
    uint8_t drawfar;     // 44
    uint8_t version;     // 45
    uint8_t maxfar;      // 46
    uint16_t tex0w;      // 47
    uint16_t tex0h;      // 49
    uint16_t tex1w;      // 51
    uint16_t tex1h;      // 53
    uint32_t resv3;      // 55
    uint32_t resv4;      // 59
};

#pragma pack(pop)

static_assert(sizeof(SFltFloorParam) == 63);
static_assert(offsetof(SFltFloorParam, texEnbFlag) == 42 && offsetof(SFltFloorParam, tex0w) == 47);

// In memory only.
struct SFltTexture {
    int32_t dpi = 0;
    const TMTC* tc = nullptr;  // the texture image, owned elsewhere
    std::string path;          // UTF-8: the file it came from
};

// Index 0 the ceiling texture, index 1 the floor texture.
struct SFltFloor {
    SFltFloorParam sfloor{};
    SFltTexture stex[2];
};
typedef SFltFloor* pSFltFloor;

namespace fltObj {

// The ceiling (floor) texture travels as an image: bit 0 (bit 1) set in both
// texEnbFlag and texTypeFlag.
inline bool isCeilTexImage(const SFltFloorParam& p) { return (p.texEnbFlag & p.texTypeFlag & 1) != 0; }
inline bool isFloorTexImage(const SFltFloorParam& p) { return (p.texEnbFlag & p.texTypeFlag & 2) != 0; }

}  // namespace fltObj
