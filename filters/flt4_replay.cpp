// The player's way into the filter replay entries: one decoder for the filter
// packets and one check of every value a kernel will take from the stream.
// Values that would divide by zero, overflow, index outside a table, run
// without bound or turn NaN into an integer are refused here, so the kernels
// keep their recorded arithmetic for every value that reaches them.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brush/color_slot_group.h"
#include "brush/grd_file.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "raster/memory_stream.h"
#include "filters/clouds.h"
#include "filters/floor.h"
#include "filters/flt4.h"
#include "filters/geometry_filters.h"
#include "filters/render_filters.h"
#include "filters/legacy1.h"
#include "filters/legacy2.h"
#include "filters/lighting.h"
#include "filters/lighting_old.h"
#include "filters/wave_old.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace flt4 {

namespace {

constexpr uint32_t kComplexHead = sizeof(SEvFilterComplex);

// Payload length of each cell group.
int32_t cellCount(uint8_t group)
{
    switch (group) {
    case 32: return 0;
    case 33: return 2;
    case 34: return 4;
    case 35: return 6;
    default: return -1;
    }
}

bool finite(LDATA c) { return std::isfinite(c._float); }
bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool withinF(LDATA c, float lo, float hi) { return finite(c) && c._float >= lo && c._float <= hi; }

struct SDecoded {
    int32_t layer = -1;
    LDATA cell[8]{};
    SEvFilterComplex head{};
    const uint8_t* block = nullptr;
};

void refuse(std::string* report, uint8_t code, int reason)
{
    if (!report) return;
    const std::string fmt = zbRes::loadString(zbStr::S_FLT_REPLAY_REFUSED);
    const std::string why = zbRes::loadString(reason);
    std::vector<char> buf(fmt.size() + why.size() + 16);
    std::snprintf(buf.data(), buf.size(), fmt.c_str(), int(code), why.c_str());
    *report = buf.data();
}

// 0 when the cells may reach the code's kernel, else the reason's string id.
int checkCells(uint8_t code, const SDecoded& d)
{
    const LDATA* c = d.cell;
    switch (code) {
    case 62:  // brightness, contrast: the dialog's range keeps the 32-bit products exact
        return within(c[0].all, -100, 100) && within(c[1].all, -100, 100) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 19: return Filters::oldHueSaturationValid(sFltObj4{c[0], c[1], c[2], c[3]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 18: return Filters::oldBrightnessContrastValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 17:
    case 24:  // three gammas: a power of 0 to a non-positive exponent is infinite
        return withinF(c[0], 0.01f, 100.0f) && withinF(c[1], 0.01f, 100.0f) && withinF(c[2], 0.01f, 100.0f)
                   ? 0
                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 61:  // hue indexes a 360 table after one wrap; saturation and lightness build 256 tables
        return within(c[0].all, -360, 360) && within(c[1].all, -100, 100) && within(c[2].all, -100, 100)
                   ? 0
                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 66:  // the centre offsets times 65536 must stay 32-bit
        return within(c[0].s0, -16384, 16383) && within(c[0].s1, -16384, 16383) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 4:  // the first layout's angle is a Single
        return c[0].b1 != 0 || finite(c[1]) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 67:  // sigma: NaN would pass "sigma <= 0" and reach exp
        return finite(c[0]) && c[0]._float <= 10000.0f ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 25:  // amount: draws below 2a, offsets -a .. a - 1
        return within(c[0].all, 0, 65535) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 14:  // sharpen amount: a negative base has no real power
        return withinF(c[0], 0.0f, 1.0f) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 59:  // diffuse: span 2r + 1 and the radial distance r * 65536 + 1 stay 32-bit
        return within(c[0].all, 0, 32767) && within(c[1].all, 0, 2) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 50:  // emboss: offsets of height / 2 in 16.16, amount as a factor
        return finite(c[1]) && std::fabs(c[1]._float) <= 1000.0f && within(c[2].all, -100000, 100000)
                   ? 0
                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 51: {  // custom 5 x 5: one 108-byte block; sums of 25 taps stay 32-bit
        if (d.head.count != 1 || d.head.eachLen != sizeof(SFltCustom) || d.head.allLen != sizeof(SFltCustom))
            return zbStr::S_FLT_REPLAY_BAD_SIZE;
        SFltCustom m;
        std::memcpy(&m, d.block, sizeof m);
        for (int32_t w : m.matrix)
            if (!within(w, -65535, 65535)) return zbStr::S_FLT_REPLAY_BAD_VALUE;
        return m.scale != 0 && within(m.scale, -65535, 65535) && within(m.offset, -65535, 65535)
                   ? 0
                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    }
    // ---- geometry filters: flips, rotate, scale, polar, wave and twirl
    case 97:
    case 58:  // the angle's remainder by 360 needs a finite angle
        return finite(c[0]) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 96:
    case 57:  // target sizes: the 16.16 half extents stay 32-bit
        return within(c[0].all, -Filters4::kScaleMaxSize, Filters4::kScaleMaxSize) &&
                       within(c[1].all, -Filters4::kScaleMaxSize, Filters4::kScaleMaxSize)
                   ? 0
                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 98:
    case 55:  // two modes
        return c[0].b0 <= 1 ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 85:
    case 80:
    case 69:  // the phase reaches the table remainders
        return finite(c[1]) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    // the flips take nothing, the twirl any angle and sampler byte
    // ---- lighting: one or more 56-byte light records of which the first
    // is used; reach 0, a cone of 0 degrees, unknown kinds and values whose
    // integer products would overflow are refused.
    case 74: {
        if (d.head.count < 1 || d.head.eachLen != sizeof(SFltLight)) return zbStr::S_FLT_REPLAY_BAD_SIZE;
        SFltLight l;
        std::memcpy(&l, d.block, sizeof l);
        return Lighting4::validLight(l) && within(d.head.data1.all, -10000, 10000) ? 0
                                                                                   : zbStr::S_FLT_REPLAY_BAD_VALUE;
    }
    // ---- the older lighting: any number of 56-byte light records (the first
    // 16 are used), each with finite Singles and bounded integers.
    case 39: {
        if (d.head.count > 0 && d.head.eachLen != sizeof(SFltLight)) return zbStr::S_FLT_REPLAY_BAD_SIZE;
        for (uint32_t k = 0; k < d.head.count; ++k) {
            SFltLight l;
            std::memcpy(&l, d.block + size_t(k) * sizeof l, sizeof l);
            if (!Filters2::oldLightValid(l)) return zbStr::S_FLT_REPLAY_BAD_VALUE;
        }
        return within(d.head.data1.all, -10000, 10000) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    }
    // ---- clouds, plasma, clouds/rock: the blend-mode byte indexes a table of
    // 22 puts; a tile without area cannot repeat.
    case 70: return (c[3].b2 & 127u) < Filters4::kRenderBlendModes ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 71: return c[2].b0 < Filters4::kRenderBlendModes ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 35:  // Singles that reach cos, sin and 16.16 tables
        return Filters2::oldWaveValid(sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 16: return Filters::oldLevelsValid(sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 22: return Filters::oldNoiseValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 23: return Filters::oldMosaicValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 2: return Filters::oldMotionValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 3: return Filters::oldRadialValid(sFltObj4{c[0], c[1], c[2], c[3]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 10: return Filters2::oldSharpenValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 21: return within(c[0].all, 2, 254) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 32: return Filters2::oldGaussValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 34: return Filters2::oldEmbossValid(sFltObj2{c[0], c[1]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 33: return Filters2::oldTwistValid(sFltObj4{c[0], c[1], c[2], c[3]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 36: return Filters2::oldTilesValid(sFltObj4{c[0], c[1], c[2], c[3]}) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    case 72:
    case 37:
    case 38: return c[3].w0 >= 1 && c[3].w1 >= 1 ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    // ---- floor: one 63-byte parameter block; its version picks the kernel.
    case 99:
    case 40: {
        if (d.head.count != 1 || d.head.eachLen != sizeof(SFltFloorParam) || d.head.allLen != sizeof(SFltFloorParam))
            return zbStr::S_FLT_REPLAY_BAD_SIZE;
        SFltFloorParam f;
        std::memcpy(&f, d.block, sizeof f);
        return Floor4::validParam(f) ? 0 : zbStr::S_FLT_REPLAY_BAD_VALUE;
    }
    default:  // posterize and threshold limit their own values; levels, median,
              // luminance to alpha and the plain filters take any byte
        return 0;
    }
}

}  // namespace

bool playFilterPacket(TPaper& paper, TFlowImage* flow, const SFilterPacket& pkt, bool protect, bool push,
                      std::string* report)
{
    const uint8_t code = pkt.code;
    SDecoded d;
    // Size of the packet for its group, then the lengths inside it.
    if (!pkt.payload && pkt.len > 0) {
        refuse(report, code, zbStr::S_FLT_REPLAY_BAD_SIZE);
        return false;
    }
    if (pkt.group == 38) {
        if (pkt.len < kComplexHead) {
            refuse(report, code, zbStr::S_FLT_REPLAY_BAD_SIZE);
            return false;
        }
        std::memcpy(&d.head, pkt.payload, kComplexHead);
        if (uint32_t(d.head.count) * d.head.eachLen != d.head.allLen || kComplexHead + d.head.allLen != pkt.len) {
            refuse(report, code, zbStr::S_FLT_REPLAY_BAD_SIZE);
            return false;
        }
        d.block = pkt.payload + kComplexHead;
        d.layer = d.head.layer;
    } else {
        const int32_t n = cellCount(pkt.group);
        if (n < 0 || pkt.len != uint32_t(4 + 4 * n)) {
            refuse(report, code, zbStr::S_FLT_REPLAY_BAD_SIZE);
            return false;
        }
        uint16_t layer;
        std::memcpy(&layer, pkt.payload, 2);
        d.layer = layer;
        for (int32_t k = 0; k < n; ++k) std::memcpy(&d.cell[k], pkt.payload + 4 + 4 * k, 4);
    }
    // 65535 is the index -1: the active layer.
    const int32_t idx = d.layer == 0xFFFF ? paper.ActiveLayer() : d.layer;
    if (!paper.getLayerData(idx)) {
        refuse(report, code, zbStr::S_FLT_REPLAY_BAD_LAYER);
        return false;
    }
    // ---- mosaic (26), colour halftone (48) and tiles (73): the sizes their
    // kernels divide by or loop over, and the tiles' shape and colour count.
    if ((pkt.group == 33 && code == 26) || (pkt.group == 34 && (code == 48 || code == 73))) {
        const LDATA* c = d.cell;
        const bool valid = code == 26   ? c[0].all >= 1
                           : code == 48 ? within(c[0].all, 1, 32767)
                                        : c[0].b0 <= 1 && c[0].b1 <= 1 && c[0].w1 >= 8;
        if (!valid) {
            refuse(report, code, zbStr::S_FLT_REPLAY_BAD_VALUE);
            return false;
        }
        paper.setFlow(flow, idx, false);
        CBlockVMTC* backup = nullptr;
        const sFltObj4 r4{c[0], c[1], c[2], c[3]};
        // The mosaic's keep-alpha cell is the player's protection value.
        const bool ok = code == 26   ? playFilterMosaic4(paper, flow, idx, backup, push, c[0].all, protect)
                        : code == 48 ? playFilterHalftone(paper, flow, idx, backup, push, r4)
                                     : playFilterTile(paper, flow, idx, backup, push, r4);
        if (!ok) refuse(report, code, zbStr::S_FLT_REPLAY_BAD_VALUE);
        return ok;
    }
    // Which entry, and is it built.
    struct SRoute {
        uint8_t group, code;
    };
    static const SRoute kRoutes[] = {{32, 87}, {32, 81}, {32, 56}, {32, 53}, {32, 12}, {32, 13}, {32, 64},
                                     {32, 65}, {32, 0},  {32, 1},  {32, 52}, {34, 62}, {34, 24}, {34, 61},
                                     {35, 60}, {33, 27}, {33, 49}, {33, 66}, {33, 4},  {33, 67}, {34, 25},
                                     {33, 86}, {33, 14}, {34, 59}, {34, 50}, {38, 51}, {33, 63}, {38, 54},
                                     // geometry filters: flips, rotate, scale, polar, wave and twirl
                                     {32, 82}, {32, 83}, {32, 84}, {33, 97}, {33, 58}, {34, 96}, {34, 57},
                                     {33, 98}, {33, 55}, {33, 85}, {33, 80}, {33, 69}, {33, 68},
                                     // lighting
                                     {38, 74},
                                     // clouds, plasma, clouds/rock
                                     {34, 70}, {34, 71}, {35, 72}, {35, 37}, {35, 38},
                                     // the older tiles, wave and twirl
                                     {34, 36}, {35, 35}, {34, 33},
                                     // the older gaussian blur and emboss
                                     {33, 32}, {33, 34},
                                     // the first generation
                                     {32, 8}, {32, 9}, {33, 10}, {32, 20}, {33, 21},
                                     {38, 39}, {35, 16}, {33, 18}, {34, 19}, {34, 17}, {33, 22}, {33, 23}, {33, 2}, {34, 3},
                                     // floor (40: its first code)
                                     {38, 99}, {38, 40}};
    bool routed = false;
    for (const SRoute& r : kRoutes) routed |= r.group == pkt.group && r.code == code;
    if (!routed) {
        refuse(report, code, zbStr::S_FLT_REPLAY_NO_KERNEL);
        return false;
    }
    if (const int why = checkCells(code, d)) {
        refuse(report, code, why);
        return false;
    }
    // The diffuse kernel reads the layer's protection: the player's value must be the same.
    if (code == 59 && protect != paper.getLayerData(idx)->maskProtected) {
        refuse(report, code, zbStr::S_FLT_REPLAY_PROTECT);
        return false;
    }
    paper.setFlow(flow, idx, false);
    CBlockVMTC* backup = nullptr;
    const LDATA* c = d.cell;
    bool ok = false;
    switch (code) {
    case 87: ok = playFilterMono(paper, flow, idx, backup, push); break;
    case 81: ok = playFilterNega(paper, flow, idx, backup, push); break;
    case 56: ok = playFilterSolarization(paper, flow, idx, backup, push); break;
    case 53: ok = playFilterFindEdge(paper, flow, idx, backup, push); break;
    case 12: ok = playFilterSharp4(paper, flow, idx, backup, push, protect); break;
    case 13: ok = playFilterSharpStrong4(paper, flow, idx, backup, push, protect); break;
    case 64: ok = playFilterBlur(paper, flow, idx, backup, push, true, protect); break;
    case 65: ok = playFilterBlurStrong(paper, flow, idx, backup, push, true, protect); break;
    case 0: ok = playFilterBlur(paper, flow, idx, backup, push, false, protect); break;
    case 1: ok = playFilterBlurStrong(paper, flow, idx, backup, push, false, protect); break;
    case 52: ok = playEditDens2AOld(paper, flow, idx, backup, push); break;
    case 62: ok = playFilterContrast4(paper, flow, idx, backup, push, c[0], c[1], c[2].b0); break;
    case 19:
        ok = playFilterGeometry(paper, flow, idx, push, code, Filters::hueSaturation, sFltObj4{c[0], c[1], c[2], c[3]});
        break;
    case 18:
        ok = playFilterGeometry(paper, flow, idx, push, code, Filters::brightnessContrast, sFltObj2{c[0], c[1]});
        break;
    // the older colour balance records the current code 24 when pushed
    case 17:
    case 24: ok = playFilterGamma4(paper, flow, idx, backup, push, c[0], c[1], c[2]); break;
    case 61: ok = playFilterHLS4(paper, flow, idx, backup, push, c[0], c[1], c[2], c[3].b0, c[3].b1); break;
    case 60: {
        sFltObj6 r{c[0], c[1], c[2], c[3], c[4], c[5]};
        ok = playFilterLevels4(paper, flow, idx, backup, push, r);
        break;
    }
    case 27: ok = playFilterPoster4(paper, flow, idx, backup, push, c[0]); break;
    case 49: ok = playFilterMonotone(paper, flow, idx, backup, push, sFltObj2{c[0], c[1]}); break;
    case 66: ok = playFilterBlurZoom(paper, flow, idx, backup, push, sFltObj2{c[0], c[1]}); break;
    case 4: ok = playFilterBlurMove4(paper, flow, idx, backup, push, c[0].b0, c[0].b1, c[0].s1, c[1]); break;
    case 67: ok = playFilterGauss(paper, flow, idx, backup, push, sFltObj2{c[0], c[1]}); break;
    case 25: ok = playFilterNoise4(paper, flow, idx, backup, push, c[0], c[1].all != 0 ? 1 : 0, c[2]); break;
    case 86: ok = playFilterMedian4(paper, flow, idx, backup, push, sFltObj2{c[0], c[1]}); break;
    case 14: ok = playFilterSharpCustom4(paper, flow, idx, backup, push, c[0]); break;
    case 59:
        ok = playFilterDifuse(paper, flow, idx, backup, push, c[0], c[1], c[2], c[3].b0 ? 1 : 0, 0, protect ? 1 : 0);
        break;
    case 50: ok = playFilterEmboss4(paper, flow, idx, backup, push, c[0], c[1], c[2]); break;
    case 51: {
        // The block is copied so the kernel reads aligned, owned memory.
        SFltCustom block;
        std::memcpy(&block, d.block, sizeof block);
        sFltObjComplex rec;
        fltObj::complexFromWire(d.head, reinterpret_cast<const uint8_t*>(&block), rec);
        ok = playFilterCustom55(paper, flow, idx, backup, push, rec);
        break;
    }
    // ---- lighting: the first light record, copied so the kernel reads aligned, owned memory
    case 74: {
        SFltLight light;
        std::memcpy(&light, d.block, sizeof light);
        sFltObjComplex rec;
        fltObj::complexFromWire(d.head, reinterpret_cast<const uint8_t*>(&light), rec);
        rec.count = 1;
        rec.allLen = sizeof light;
        ok = playFilterLighting(paper, flow, idx, backup, push, rec);
        break;
    }
    case 39: {
        // The lights copied so the kernel reads aligned, owned memory.
        std::vector<uint8_t> block(d.block, d.block + d.head.allLen);
        sFltObjComplex rec;
        fltObj::complexFromWire(d.head, block.data(), rec);
        ok = playOldLighting(paper, flow, idx, push, rec);
        break;
    }
    case 63: ok = playEditDens2A(paper, flow, idx, backup, c[0], c[1].b0, push); break;
    case 54: {
        // The block is one gradient chunk; the preset reader checks it.
        TMemoryStream chunk;
        CColorSlotGroup crsg(8);
        SGradAttr attr;
        gradate::initGradAttr(attr);
        if (d.head.count != 1 || chunk.Write(d.block, d.head.allLen) != d.head.allLen || !chunk.SetPosition(0) ||
            grdFile::readGradObj(chunk, crsg, attr) != 0 || !crsg.refresh()) {
            refuse(report, code, zbStr::S_FLT_REPLAY_BAD_VALUE);
            return false;
        }
        ok = playFilterGradateMap(paper, flow, idx, backup, push, &crsg, attr, d.head.data1.b0, d.head.data1.b1);
        break;
    }
    // ---- geometry filters: flips, rotate, scale, polar, wave and twirl. The
    // protection byte of rotate, scale and polar records is the player's.
    case 82: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::flipLR); break;
    case 83: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::flipTB); break;
    case 84: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::rotate180); break;
    case 97:
    case 58: {
        sFltObj2 r{c[0], c[1]};
        r.data1.b0 = protect ? 1 : 0;
        ok = playFilterGeometry(paper, flow, idx, push, code, code == 97 ? Filters4::rotate : Filters4::rotateOld, r);
        break;
    }
    case 96:
    case 57: {
        sFltObj4 r{c[0], c[1], c[2], c[3]};
        r.data2.b0 = protect ? 1 : 0;
        ok = playFilterGeometry(paper, flow, idx, push, code, code == 96 ? Filters4::scale : Filters4::scaleOld, r);
        break;
    }
    case 98:
    case 55: {
        sFltObj2 r;
        fltObj::initFltObj2(r);
        r.data0.b0 = c[0].b0;
        r.data0.b1 = protect ? 1 : 0;
        ok = playFilterGeometry(paper, flow, idx, push, code, code == 98 ? Filters4::polar : Filters4::polarOld, r);
        break;
    }
    case 85: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::wave, sFltObj2{c[0], c[1]}); break;
    case 80: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::waveKind1, sFltObj2{c[0], c[1]}); break;
    case 69: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::waveKind0, sFltObj2{c[0], c[1]}); break;
    case 68: ok = playFilterGeometry(paper, flow, idx, push, code, Filters4::twirl, sFltObj2{c[0], c[1]}); break;
    // ---- clouds, plasma, clouds/rock
    case 70: ok = playFilterCloud(paper, flow, idx, push, sFltObj4{c[0], c[1], c[2], c[3]}); break;
    case 71: ok = playFilterPlasma(paper, flow, idx, push, sFltObj4{c[0], c[1], c[2], c[3]}); break;
    case 72: ok = playFilterRock(paper, flow, idx, push, sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}); break;
    case 35: ok = playOldWave(paper, flow, idx, push, sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}); break;
    // ---- the first generation
    case 8: ok = playFilterGeometry(paper, flow, idx, push, code, Filters::sharpen); break;
    case 9: ok = playFilterGeometry(paper, flow, idx, push, code, Filters::sharpenMore); break;
    case 20: ok = playFilterGeometry(paper, flow, idx, push, code, Filters::grayscale); break;
    case 10: ok = playFilterGeometry(paper, flow, idx, push, code, Filters2::sharpenCustom, sFltObj2{c[0], c[1]}); break;
    case 21: ok = playFilterGeometry(paper, flow, idx, push, code, Filters::posterize, sFltObj2{c[0], c[1]}); break;
    case 22: ok = playFilterGeometry(paper, flow, idx, push, code, Filters::noise, sFltObj2{c[0], c[1]}); break;
    // The old blurs and mosaic put by the player's protection value.
    case 23: ok = playOldPut(paper, flow, idx, push, code, Filters::mosaic, sFltObj2{c[0], c[1]}, protect); break;
    case 2: ok = playOldPut(paper, flow, idx, push, code, Filters::motionBlur, sFltObj2{c[0], c[1]}, protect); break;
    case 3:
        ok = playOldPut(paper, flow, idx, push, code, Filters::radialBlur, sFltObj4{c[0], c[1], c[2], c[3]}, protect);
        break;
    case 16: ok = playOldLevels(paper, flow, idx, push, sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}); break;
    case 32:
        ok = playFilterGeometry(paper, flow, idx, push, code, Filters2::gaussianBlur, sFltObj2{c[0], c[1]});
        break;
    case 34: ok = playFilterGeometry(paper, flow, idx, push, code, Filters2::emboss, sFltObj2{c[0], c[1]}); break;
    case 33: ok = playOldTwist(paper, flow, idx, push, sFltObj4{c[0], c[1], c[2], c[3]}); break;
    case 36: ok = playOldTiles(paper, flow, idx, push, sFltObj4{c[0], c[1], c[2], c[3]}); break;
    case 37:
    case 38: ok = playOldCloudsRocks(paper, flow, idx, push, code, sFltObj6{c[0], c[1], c[2], c[3], c[4], c[5]}); break;
    // ---- floor
    case 99:
    case 40: {
        SFltFloorParam f;
        std::memcpy(&f, d.block, sizeof f);
        const uint16_t dpi[2] = {d.head.data0.w0, d.head.data0.w1};
        ok = playFilterFloor(paper, flow, idx, push, f, dpi, pkt.floorTex);
        break;
    }
    default: break;
    }
    if (!ok) {
        refuse(report, code, zbStr::S_FLT_REPLAY_BAD_VALUE);
        return false;
    }
    // The old kernels that may leave whole blocks uniform: gaussian blur,
    // emboss, tiles, both clouds/rocks, posterize, mosaic, motion and radial blur.
    switch (code) {
    case 32: case 34: case 36: case 37: case 38: case 21: case 23: case 2: case 3:
        if (CBlockVMTC* img = paper.getLayerData(idx)->imageTC) img->shrinkMemory();
        break;
    default: break;
    }
    return true;
}

}  // namespace flt4
