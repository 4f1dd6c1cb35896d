// Colour records. Pixels are sBGRA (0xAARRGGBB, straight alpha); sRGBA is the
// platform / palette order (0xAABBGGRR). Conversions live in namespace colorH
// (raster/color_h.h).
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct sBGRA {
    union {
        struct {
            uint8_t B, G, R, A;
        };
        uint32_t all;
    };
};

struct sRGBA {
    union {
        struct {
            uint8_t R, G, B, A;
        };
        uint32_t all;
    };
};

struct sBGR {
    uint8_t B, G, R;
};

struct sdRGBA {
    uint32_t r, g, b, a;
};

struct sfRGBA {
    float r, g, b, a;
};

#pragma pack(pop)

static_assert(sizeof(sBGRA) == 4);
static_assert(sizeof(sRGBA) == 4);
static_assert(sizeof(sBGR) == 3);

typedef sBGRA* psBGRA;
typedef uint32_t TColor32;  // 0xAARRGGBB
