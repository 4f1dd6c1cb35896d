// The floor filter: an endless textured floor and ceiling in perspective,
// with fog towards a colour or towards transparency. Same kernel contract as
// filters/filters4.h; the record is an SFltFloor whose two textures are
// 256 x 256 images owned by the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filters/filter_core.h"

class TMTC;

namespace Filters4 {

// The texture side every kernel reads (powers of two: the readers wrap with masks).
constexpr int32_t kFloorTexSize = 256;

// Records of version 3 and later; floorOld takes versions 1 and 2 (its
// coloured fog reads the textures through the limiting sampler).
bool floor(const sFlt4Params* p, const void* obj, int32_t len);
bool floorOld(const sFlt4Params* p, const void* obj, int32_t len);

}  // namespace Filters4

namespace Filters2 {

// Records of version 0, from old event files: the infinite-plane renderer.
// A plane without its texture leaves the layer as it was (and answers true).
bool floor(const sFlt4Params* p, const void* obj, int32_t len);

}  // namespace Filters2

namespace Floor4 {

// False for parameters no kernel can draw: a float that is not finite, a
// camera offset or plane distance whose 16.16 form would not fit, or (from
// version 1 on, the legacy renderer reads none) a drawn plane whose source
// size is 0.
bool validParam(const SFltFloorParam& f);
// The kernel of a record's version: 0 the legacy renderer, 1 and 2 the
// earlier kernel, 3 and later the current one.
fptrFilter4 kernelFor(uint8_t version);

// Scales src's rectangle r by area averaging into tex (made 256 x 256).
bool makeTexture(TMTC& tex, const TMTC& src, const sRect& r);
// A texture as the kernels read it: tex itself when it is 256 x 256, else
// scaled into out; nullptr when tex is missing or empty.
const TMTC* fitTexture(const TMTC* tex, std::unique_ptr<TMTC>& out);

struct SLast {
    int32_t x = 0, y = 0, z = 0, heading = 0, tilt = 0;
    int32_t eye2scr = 100, ceiling = 100;
    bool clearFog = true;
    uint32_t fogColour = 0;
    int32_t opacity = 100, distance = 50;
    bool infinite = true, keepLayer = true;
    bool ceilingDrawn = true, floorDrawn = true;
    // The planes whose texture is an image the user browsed for: the image as
    // the kernels read it (256 x 256) and the size of its source, kept by the
    // dialog's OK for the repeat command.
    bool ceilingImage = false, floorImage = false;
    std::shared_ptr<const TMTC> image[2];
    uint16_t srcW[2] = {256, 256}, srcH[2] = {256, 256};
    bool preview = true;
};
SLast& last();
void resetLast();

// The repeat path's record from the last-used values, its textures in the
// caller's images tex0 (the ceiling) and tex1 (the floor): a plane kept as an
// image gets the kept image (fitted to 256 x 256; false when there is none),
// the others the work image's filter rectangle scaled by area averaging.
bool loadLastParams(SFltFloor& rec, CFlt4Core& core, TMTC& tex0, TMTC& tex1);

}  // namespace Floor4
