// Expanding and shrinking the selection by whole pixels: grey-level
// morphology over an octagon, so soft edges stay soft. The commands compute
// a new mask, replace the old one with it, record a select command (codes
// 25 and 26) and push a mask replacement; replaying the event computes it
// again from the mask at that point.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class CMaskData;
class TChannel;
class TPaper;

namespace DlgSelExt {

constexpr int32_t kWidthMin = 1;
constexpr int32_t kWidthMax = 32;

// The octagon's vertical reach at column offset c (|c| <= n).
int32_t octagonReach(int32_t n, int32_t c);

// The maximum (expand) or minimum (shrink) of the mask over the octagon of
// width n into dst; ofs receives the new mask image's view position. False
// when the mask holds no selection, n < 1, or memory runs out. resv is
// carried in the event only.
bool expandMask(TChannel& dst, const CMaskData& mask, int32_t n, uint16_t resv, TPoint& ofs);
bool contractMask(TChannel& dst, const CMaskData& mask, int32_t n, uint16_t resv, TPoint& ofs);

// Computes and applies to mask midx (negative: the active one) for layer
// idx; record writes the event and the undo record. The player calls them
// with record false.
bool selectExpand(TPaper& paper, int32_t idx, int32_t midx, int32_t n, uint16_t resv, bool record);
bool selectContract(TPaper& paper, int32_t idx, int32_t midx, int32_t n, uint16_t resv, bool record);

}  // namespace DlgSelExt
