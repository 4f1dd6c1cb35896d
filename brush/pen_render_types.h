// The pen-method render records shared by both dab renderers, the presets
// and the event recorder (stored in presets and event packets).
#pragma once

#include <cstdint>

#include "raster/colour.h"
#include "raster/geometry.h"

enum ePenRenderMode : uint8_t {
    PRMODE_Std,
    PRMODE_WC,
    PRMODE_Blur,
    PRMODE_Erase,
    PRMODE_RubSingle,
    PRMODE_RubDouble,
    PRMODE_GammaL,
    PRMODE_MAX_NUM,
};

enum ePenShapeMode : uint8_t {
    PSMODE_Std,
    PSMODE_RealTimeXY,
    PSMODE_MAX_NUM,
};

#pragma pack(push, 1)
// A pen method's render settings.
struct SPenRenderAttr {
    uint8_t renderMode;     // ePenRenderMode
    uint8_t subRenderMode;
    uint8_t shapeMode;      // ePenShapeMode
    uint8_t renderType;     // bit 0: dabs go to the one-channel work alpha
    LDATA param1, param2, param3;
};

struct SPenColor {
    sBGRA fgCol;
    sBGRA bgCol;
};
#pragma pack(pop)
static_assert(sizeof(SPenRenderAttr) == 16);
static_assert(sizeof(SPenColor) == 8);
typedef SPenRenderAttr* PPenRenderAttr;
