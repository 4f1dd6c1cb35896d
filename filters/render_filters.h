// Kernels that paint patterns over the selection: mosaic cells, colour
// halftone screens and tiles. Same contract as filters/filters4.h; the replay
// entries refuse the record values these kernels cannot take (cell or dot
// sizes below their minimum, unknown shapes or colour counts).
#pragma once

#include <cstdint>

#include "filters/filter_core.h"

class CBlockVMTC;
class TFlowImage;
class TMTC;
class TPaper;

namespace FilterUtil4 {
// The alpha-weighted mean colour of rectangle r of src (r inside src) with its
// mean alpha; rows without alpha still count in the height.
void averageRect(sBGRA& c, const TMTC& src, const sRect& r);
}  // namespace FilterUtil4

namespace Filters4 {
// Record sFltObj2: cell size, keep alpha.
bool mosaic(const sFlt4Params* p, const void* obj, int32_t len);
// Record sFltObj4: dot size, red, green, blue angle (degrees).
bool colorHalftone(const sFlt4Params* p, const void* obj, int32_t len);
// Record sFltObj4: shape (1 squares, 0 triangles), three colours flag, width;
// three colours with their opacity in the alpha byte.
bool tiles(const sFlt4Params* p, const void* obj, int32_t len);
bool tilesSquare(const sFlt4Params* p, const sFltObj4& rec);
bool tilesTriangle(const sFlt4Params* p, const sFltObj4& rec);
// Row height of the triangle tiles of width w.
int32_t triangleRowHeight(int32_t w);
}  // namespace Filters4

namespace flt4 {
// The cell size; protect, the player's protection value, goes to the
// record's keep-alpha cell and is the put's protection.
bool playFilterMosaic4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, int32_t size,
                       bool protect);
bool playFilterHalftone(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                        const sFltObj4& rec);
bool playFilterTile(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                    const sFltObj4& rec);
}  // namespace flt4

// The older tiles of event 36 (replay only). Record sFltObj4: colour count
// byte (1..3), shape byte (0 squares, 1 triangles), size word (0: nothing to
// do); colours 1 to 3 with their opacity in the alpha byte.
namespace Filters2 {
bool oldTilesValid(const sFltObj4& rec);
bool tiles(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters2
