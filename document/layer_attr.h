// The attributes of one layer that compositing reads: opacity, blend mode,
// dithering, visibility and the rest of what CLayerData::copyAttr copies.
// CLayerData (the layer stack's record) carries them; the compositing
// routines of document/layer_blt.h take them on their own so that they can
// run before, and independently of, the layer stack.
#pragma once

#include <cstdint>
#include <string>

#include "document/layer_mode.h"
#include "raster/geometry.h"

struct SLayerAttr {
    std::string title;
    bool maskProtected = false;      // painting keeps the layer's alpha
    uint8_t trans = 255;             // opacity 0..255
    TLayerMode mode = LM_MUL;        // may hold a hostile value from a file: look it up with getLayerModeInfo
    bool ditherEnable = false;       // composed through the dithering put
    uint8_t dither = 255;            // dithering strength
    bool visible = false;
    SRand dizRand{0, {0, 255}, 0, 0};  // the dithering generator, range 0..255
    int32_t groupLevel = 0;          // 0..250
    bool underLyrClip = false;       // clipped by the layer below
};

namespace layerAttr {

// The row of the layer's mode, copied, with fnPutA replaced by the dithering
// put when the layer dithers (the put handed the mode's own fnPutA, a copy of
// the layer's generator and its strength). False for a mode outside the table.
bool makeLayerParam(const SLayerAttr& obj, SLayerParam& row);

}  // namespace layerAttr
