// Replay entries of mosaic, colour halftone and tiles: the recorded record
// applied through a core, with the player's push flag.
#include "document/paper.h"
#include "filters/flt_obj.h"
#include "filters/render_filters.h"

namespace flt4 {

namespace {

template <class Rec> bool playPattern(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code,
                                      fptrFilter4 kernel, const Rec& rec, int8_t putProtect = -1)
{
    CFlt4Core core(&paper, flow, idx, kernel, push);
    if (!core.CheckParams()) return false;
    core.FPutProtect = putProtect;
    return core.EventFilter(code, rec);
}

}  // namespace

bool playFilterMosaic4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, int32_t size, bool protect)
{
    sFltObj2 rec;
    fltObj::initFltObj2(rec);
    rec.data0.all = size;
    // The player's value goes into the keep-alpha cell only; the kernel also
    // keeps alpha on a layer protected now, so an old stream keeps it there.
    rec.data1.all = protect ? 1 : 0;
    return playPattern(p, f, i, push, 26, Filters4::mosaic, rec);
}

bool playFilterHalftone(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj4& rec)
{
    return playPattern(p, f, i, push, 48, Filters4::colorHalftone, rec);
}

bool playFilterTile(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj4& rec)
{
    return playPattern(p, f, i, push, 73, Filters4::tiles, rec);
}

}  // namespace flt4
