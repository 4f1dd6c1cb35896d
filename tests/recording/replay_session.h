// The random replay sessions: seeded lists of live paper operations
// (strokes of every engine generation and draw mode, layer, selection, mask
// and canvas commands, filters, gradients, free transforms, text, layers
// made active from the panel, undo and redo), recorded on a fresh paper and
// replayed from the recorder's memory, from the event file it saves and as
// a batch render plays that file, every layer and mask compared byte for
// byte with the live document. The core test runs them with the tests'
// mover as the window's transformer, the window tests with the window's own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "brush/engine_interfaces.h"
#include "brush/grad_profile.h"
#include "brush/grade_map.h"
#include "brush/pen_render_types.h"
#include "brush/pen_shape_obj.h"
#include "brush/stroke_correct.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/color_mask.h"
#include "document/layer_mngr.h"
#include "document/select_ext.h"
#include "document/select_transform.h"
#include "filters/floor.h"
#include "filters/flt4.h"
#include "filters/flt_obj.h"
#include "raster/channel.h"
#include "raster/color_h.h"
#include "raster/mtc.h"
#include "recording/event_file.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/test_support.h"

namespace replaysession {

using namespace playertest;

enum OpKind {
    opStroke, opLayerAdd, opLayerMode, opLayerTrans, opLayerFlip, opLayerMove, opSelectRect, opSelectEllipse,
    opSelectInvert, opMaskEnable, opResize, opRotate, opUndo, opRedo, opLayerInsert, opMergeDown, opPaperColor,
    opLayerDelete, opLayerVisible, opLayerName, opLayerAddEx, opPaste, opPasteNew, opSelectFromLayer, opMaskList,
    opSelectAll, opLayerCmdEx, opVisCmd, opCrop, opResolution, opBindAll, opLayerTurn, opDither, opMaskProtect,
    opLayerCopy, opLayerClear, opBindBelow, opInflate, opFilter, opGroup, opClipping, opSplit, opFill, opWandSeed,
    opTone, opSelectExt, opColorRange, opFreeTransform, opRandomKinds,
    // Drawn from a second generator, so that adding them left the lists
    // above as they were.
    opDeleteSelected = opRandomKinds, opText,
    // Drawn from a third generator, for the same reason.
    opActivate, opGradient, opTransformEx, opResolutionMasks, opKindCount
};

inline const char* const kOpNames[] = {"stroke", "layer add", "layer mode", "layer opacity", "layer flip", "layer move",
                                "select rect", "select ellipse", "select invert", "mask enable", "resize",
                                "rotate", "undo", "redo", "layer insert", "merge down", "paper colour",
                                "layer delete", "layer visible", "layer name", "layer add with name", "paste",
                                "paste as new layer", "select from layer", "mask list", "select all or none",
                                "layer command in mask", "visible layers command", "crop", "resolution",
                                "merge visible", "layer turn or zoom", "dither", "protect transparency",
                                "layer copy", "layer clear", "merge below", "grow or shrink selection", "filter",
                                "layer group command", "clipping", "split or cut", "fill", "wand or seed fill",
                                "screen tone", "expand or shrink selection", "colour range",
                                "free transform", "delete selected part", "text", "activate from the panel",
                                "gradient tool", "free transform with keys, turns and typed values",
                                "masks around a resolution change"};
static_assert(std::size(kOpNames) == opKindCount);

// One operation with every argument drawn up front, so that a list can be
// replayed with some operations left out.
struct Op {
    OpKind kind;
    uint32_t a, b, c, d;
    std::vector<SStrokeData> pts;
};

inline std::string describe(const std::vector<Op>& ops)
{
    std::ostringstream s;
    for (const Op& o : ops)
        s << "  " << kOpNames[o.kind] << " (" << o.a << ", " << o.b << ", " << o.c << ", " << o.d << ")"
          << (o.pts.empty() ? "" : " " + std::to_string(o.pts.size()) + " points") << "\n";
    return s.str();
}

inline std::vector<Op> makeOps(uint32_t seed, int count)
{
    std::mt19937 rng(seed), extra(seed ^ 0x9E3779B9u), more(seed ^ 0x85EBCA6Bu);
    auto real = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000u) / 10000.0f; };
    std::vector<Op> ops;
    for (int i = 0; i < count; ++i) {
        Op o{OpKind(rng() % opRandomKinds), uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), {}};
        // Strokes are what a drawing is mostly made of.
        if (rng() % 3 == 0) o.kind = opStroke;
        if (o.kind == opStroke) {
            const int n = 2 + int(rng() % 40);
            for (int k = 0; k < n; ++k) o.pts.push_back({real(-4, 68), real(-4, 52), real(0.1f, 1)});
        }
        ops.push_back(std::move(o));
        if (extra() % 8 == 0)
            ops.push_back(Op{extra() % 2 ? opDeleteSelected : opText, uint32_t(extra()), uint32_t(extra()),
                             uint32_t(extra()), uint32_t(extra()), {}});
        if (more() % 5 == 0)
            ops.push_back(Op{OpKind(opActivate + int(more() % uint32_t(opKindCount - opActivate))), uint32_t(more()),
                             uint32_t(more()), uint32_t(more()), uint32_t(more()), {}});
    }
    return ops;
}

// Runs one live operation; what the paper refuses it refuses.
// The palette's nibs: a computed one (0) and two image nibs of their own
// sizes and values.
inline CPenShapeObj* paletteNib(int k)
{
    static std::unique_ptr<CPenShapeObj> nibs[3];
    if (!nibs[k]) {
        nibs[k] = std::make_unique<CPenShapeObj>();
        if (k == 0) return nibs[k].get();
        const int32_t side = 7 + 4 * k;
        TChannel ch(side, side);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) *ch.seek(x, y) = uint8_t((x * 37 + y * 53 + k * 90) & 0xFF);
        nibs[k]->setImage(&ch, true);
        nibs[k]->setNewID();
    }
    return nibs[k].get();
}

// The d argument of a stroke that decodes to the given width (1..9), draw
// mode (level 2) and render mode (levels 4 and 5), render type and palette
// nib, never a shape tool's: the fields overlap, so it is searched for.
inline uint32_t strokeD(uint32_t width, uint32_t mode, uint32_t renderType, uint32_t nib)
{
    for (uint32_t x = nib << 20 | 1u << 16;; ++x) {  // x = d >> 8
        if (x % DM_MAX_NUM != mode || x % PRMODE_MAX_NUM != mode || (x >> 8) % 2 != renderType || (x >> 16) % 4 == 0)
            continue;
        for (uint32_t low = 0; low < 256; ++low) {
            const uint32_t d = x << 8 | low;
            if (d % 9 == width - 1) return d;
        }
    }
}

// Typed values for the window's own transformer (scale, angle and shear as
// its option panel gives them), r choosing them; the tests' mover has none.
using FTypedTransform = std::function<void(TSelectTransform& t, uint32_t r)>;

inline void runOp(TPaper& p, TFlowImage* flow, ToneMain& main, NibPalette& palette, const Op& o,
                  const FTypedTransform& typed = {})
{
    const int32_t layers = p.getLayerCount();
    const int32_t idx = int32_t(o.a % uint32_t(layers));
    sRect r{};
    switch (o.kind) {
    case opStroke: {
        static const ePaintLevel kLevels[] = {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5};
        const ePaintLevel level = kLevels[o.b % 3];
        p.changePaintLevel(level);
        TStroke& st = main.stroke;
        st.m_drawLayer = idx;
        st.m_drawColor = o.c & 0xFFFFFF;
        st.m_penWidth = 1.0f + float(o.d % 9);
        if (level == PAINT_LEVEL_zB2) {
            st.SetDrawMode(TDrawMode((o.d >> 8) % DM_MAX_NUM));
        } else {
            SPenRenderAttr attr{};
            attr.renderMode = uint8_t((o.d >> 8) % PRMODE_MAX_NUM);
            attr.renderType = uint8_t((o.d >> 16) % 2);
            main.render.changeRenderAttr(&attr, 7);
            main.render5.changeRenderAttr(&attr, 7);
            // The density map and anti-aliasing of this engine only: the
            // other engine keeps its own for its next stroke.
            const SGradeMapParam g{uint8_t((o.a >> 8 & 15) % GMAP_MAX_NUM), int32_t((o.a >> 12 & 15) % 11) * 100, 0};
            SPenAttr pa{};
            pa.antiOff = uint8_t(o.a >> 20 & 1);
            if (level == PAINT_LEVEL_zB4) {
                main.render.changeGradeParam(&g);
                main.render.changePenAttr(&pa);
            } else {
                main.render5.changeGradeParam(&g);
                main.render5.changePenAttr(&pa);
            }
        }
        palette.nib = paletteNib(int((o.d >> 28) % 3));
        // One stroke in four is a shape tool's: raw points, no correction
        // or smoothing, as the shape tools draw them.
        const bool shape = (o.d >> 24) % 4 == 0;
        SStrokeParam before{};
        if (shape) {
            st.m_bDrawShape = st.m_bRawPoint = true;
            if (level == PAINT_LEVEL_zB5) {
                p.strokeMngr5->getParam(before);
                p.strokeMngr5->setInterpolateType(eInterpolateType(0));
                p.strokeMngr5->setSmoothLevel(0);
            } else {
                p.strokeMngr4->setCorrection(corRaw);
            }
        }
        if (p.strokeBegin(flow, &st, o.pts[0].x, o.pts[0].y, o.pts[0].p, true)) {
            for (size_t k = 1; k < o.pts.size(); ++k)
                p.strokeAdd(flow, &st, o.pts[k].x, o.pts[k].y, o.pts[k].p, nullptr, true);
            sBox b{};
            p.strokeEnd(flow, &st, nullptr, b, true);
        }
        if (shape) {
            st.m_bDrawShape = st.m_bRawPoint = false;
            if (level == PAINT_LEVEL_zB5) {
                p.strokeMngr5->setInterpolateType(eInterpolateType(before.interpolateType));
                p.strokeMngr5->setSmoothLevel(before.smooth);
            } else {
                p.strokeMngr4->setCorrection(corAvr);
            }
        }
        return;
    }
    case opLayerAdd:
        p.eventLayerAdd(flow, int32_t(o.b % uint32_t(layers + 1)), 40 + int32_t(o.c % 40), 30 + int32_t(o.d % 30),
                        int(o.c % 22), uint8_t(o.d), true, true);
        return;
    case opLayerMode: p.EventLayerMode(idx, int32_t(o.b % 22), true); return;
    case opLayerTrans: p.EventLayerTrans(idx, int32_t(o.b % 256), true); return;
    case opLayerFlip: {
        static const udCmdName kCmd[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
        p.eventLayerCmd(flow, idx, kCmd[o.b % 4], true);
        return;
    }
    case opLayerMove: p.eventLayerMove(flow, idx, int32_t(o.b % 21) - 10, int32_t(o.c % 21) - 10, true); return;
    case opSelectRect:
    case opSelectEllipse: {
        const sFPos p0{float(o.b % 64), float(o.c % 48)}, p1{float(o.c % 64), float(o.d % 48)};
        if (o.kind == opSelectRect && o.a % 3 == 2) {
            // A half-pixel vertex: slanted edges with partial coverage.
            const sFPos tri[3] = {p0, p1, {float(o.a % 64) + 0.5f, float(o.b % 48) + 0.25f}};
            p.eventSelectPolygon(flow, idx, tri, 3, int32_t(o.d % 4), true);
        } else if (o.kind == opSelectRect) {
            p.eventSelectRect(flow, idx, p0, p1, int32_t(o.d % 4), true);
        } else {
            p.eventSelectEllipse(flow, idx, int32_t(o.a % 2), p0, p1, int32_t(o.d % 4), true);
        }
        return;
    }
    case opSelectInvert: p.eventSelectInvert(flow, idx, true); return;
    case opMaskEnable: p.eventMaskEnable(o.b % 2 != 0, true); return;
    case opResize: p.eventEditResize(flow, 40 + int32_t(o.b % 40), 30 + int32_t(o.c % 30), int32_t(o.d % 9), 0, true); return;
    case opRotate: p.EventEditRotate(flow, o.b % 2 != 0, true); return;
    case opUndo:
        if (p.CanLayerUndo(idx)) p.eventLayerUndo(flow, idx, r);
        return;
    case opRedo:
        if (p.canLayerRedo(idx)) p.eventLayerRedo(flow, idx, r);
        return;
    case opLayerInsert: p.EventLayerInsert(flow, idx, int32_t(o.b % uint32_t(layers)), true); return;
    case opMergeDown: p.EventLayerCombLower(flow, idx, true); return;
    case opPaperColor: p.EventEditPC(o.b & 0xFFFFFF, true); return;
    case opLayerDelete:
        if (layers > 1) p.EventLayerDelete(flow, idx, true);
        return;
    case opLayerVisible: p.EventLayerVisible(idx, o.b % 2 != 0, true); return;
    case opLayerName: p.eventLayerName(flow, idx, u"線画" + std::u16string(1, char16_t(u'A' + o.b % 26)), true); return;
    case opLayerAddEx: {
        const std::u16string name = u"下塗り";
        p.eventLayerAddEx(flow, int32_t(o.b % uint32_t(layers + 1)), 30 + int32_t(o.c % 50), 20 + int32_t(o.d % 40),
                          int(o.c % 22), o.d % 256, o.b & 0xFFFFFF, &name, (o.d & 256) != 0, true);
        return;
    }
    case opPaste:
    case opPasteNew: {
        TMTC tc(8 + int32_t(o.b % 30), 6 + int32_t(o.c % 30));
        uint32_t v = o.d;
        for (int32_t y = 0; y < tc.m_dwHeight; ++y)
            for (int32_t x = 0; x < tc.m_dwWidth; ++x) {
                v = v * 1664525u + 1013904223u;
                std::memcpy(tc.seek(x, y), &v, 4);
            }
        if (o.kind == opPaste)
            p.eventLayerPaste(flow, idx, &tc, nullptr, nullptr, true);
        else
            p.eventPasteNewLayer(flow, &tc, nullptr, nullptr, true);
        return;
    }
    case opSelectFromLayer: p.eventSelectFromLayer(flow, idx, -1, int32_t(o.b % 2), int32_t(o.c % 4), true); return;
    case opMaskList: {
        const int32_t masks = p.maskMngr->getMaskCount();
        const int32_t m = int32_t(o.c % uint32_t(masks));
        switch (o.b % 4) {
        // -1 inserts after the current mask, after the last one too.
        case 0: p.eventSelectInsert(flow, idx, o.d % 2 ? m : -1, true); break;
        case 1: p.eventSelectDuplicate(flow, idx, m, true); break;
        case 2: p.eventSelectActivate(flow, idx, m, true); break;
        default:
            if (masks > 1) p.eventSelectRemove(flow, idx, m, true);
        }
        return;
    }
    case opSelectAll:
        o.b % 2 ? p.eventSelectAll(flow, idx, true) : p.eventSelectDelete(flow, idx, true);
        return;
    case opLayerCmdEx: {
        static const udCmdName kCmd[] = {udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdRot180, udcnCmdNot};
        p.eventLayerCmdEx(flow, idx, -1, kCmd[o.b % 4], o.c % 2 != 0, true);
        return;
    }
    case opVisCmd: {
        static const udCmdName kVis[] = {udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisRot180, udcnCmdVisNot};
        o.c % 2 ? p.eventVisLayerCmd(flow, kVis[o.b % 4], true) : p.eventAllLayerCmd(flow, kVis[o.b % 4], true);
        return;
    }
    case opCrop: {
        const sBox box{{{int32_t(o.b % 20), int32_t(o.c % 15), 20 + int32_t(o.d % 40), 15 + int32_t(o.b % 30)}}};
        p.eventEditCrop(flow, idx, box, true, int32_t(o.c % 2));
        return;
    }
    case opResolution: {
        const int32_t w = 30 + int32_t(o.b % 60), h = 20 + int32_t(o.c % 50), ver = int32_t(o.d % 2);
        switch (o.d % 3) {
        case 0: p.eventEditResolutionOld(flow, w, h, ver, true); break;
        case 1: p.eventEditResolutionHQ(flow, w, h, ver, true); break;
        default: p.eventEditResolutionHQ2(flow, w, h, ver, true);
        }
        return;
    }
    case opBindAll: {
        // As the menu merges (keeping alpha with 0x30003, flattening with 1), or older versions.
        const bool tp = o.b % 2 != 0;
        p.eventBindLayerAll(flow, tp, tp && o.c % 3 != 0 ? 0x30003 : int32_t(o.c % 2), true);
        return;
    }
    case opLayerTurn:
        switch (o.b % 3) {
        case 0: p.eventLayerRotate2(flow, idx, float(int32_t(o.c % 360)) - 180.0f, true); break;
        case 1: p.eventLayerZoom2(flow, idx, 10 + int32_t(o.c % 60), 10 + int32_t(o.d % 60), true); break;
        default: p.eventLayerRotate90(flow, idx, o.c % 2 != 0, true);
        }
        return;
    case opDither: p.eventLayerDither(idx, o.b % 2 != 0, uint8_t(o.c), true); return;
    case opMaskProtect: p.eventLayerMaskProtected(idx, int32_t(o.b % 3) - 1, true); return;
    case opLayerCopy: p.eventLayerCopy(flow, idx, true); return;
    case opLayerClear: p.EventLayerClear(flow, idx, true); return;
    case opBindBelow: p.eventLayerBindBelow(flow, idx, int32_t(o.b % 2), true); return;
    case opInflate:
        o.c % 2 ? p.eventSelectInflate(flow, idx, -1, o.b % 2 != 0, true)
                : p.eventSelectInflate2(flow, idx, -1, o.b % 2 != 0, true);
        return;
    case opFilter: {
        static const flt4::fptrFilterCommand kFilters[] = {flt4::execFilterMono, flt4::execFilterNega,
                                                           flt4::execFilterBlur, flt4::execFilterGauss,
                                                           flt4::execFilterSharp4, flt4::execFilterPoster4,
                                                           flt4::execFilterEmboss4, flt4::execFilterMedian4};
        kFilters[o.b % std::size(kFilters)](p, flow, idx, false);
        return;
    }
    case opGroup: {
        const int32_t cnt = p.getLayerGroupCount(idx);
        const TPoint ofs{int32_t(o.c % 21) - 10, int32_t(o.d % 21) - 10};
        switch (o.b % 8) {
        case 0: p.eventLayerGroup(flow, idx, o.c % 3 != 0, true); break;
        case 1: p.doLayerVisible(idx, !p.getLayerData(idx)->visible, true); break;
        case 2: p.eventLayerGroupInsert(flow, idx, cnt, int32_t(o.c % uint32_t(layers + 1)), true); break;
        case 3: p.doLayerDelete(flow, idx, true); break;
        case 4: p.eventLayerGroupBind(flow, idx, cnt, true); break;
        case 5: p.eventGroupDelLayers(flow, idx, cnt, true); break;
        case 6: p.eventLayerGroupMove(flow, idx, cnt, ofs, true); break;
        default: p.eventLayerGroupSelectMove(flow, idx, -1, cnt, ofs, true);
        }
        return;
    }
    case opClipping:
        switch (o.b % 3) {
        case 0: p.eventLayerClipping(idx, true); break;
        case 1: p.eventReleaseClippingGroup(idx, true); break;
        default: p.eventBindClippingGroup(idx, true);
        }
        return;
    case opSplit:
        o.b % 3 ? p.eventSelectSplitLayer(flow, idx, -1, int32_t(o.b % 2), o.c % 2 != 0, true)
                : p.eventEditCutLayer(flow, idx, -1, true);
        return;
    case opFill: {
        main.stroke.m_drawColor = o.c & 0xFFFFFF;
        const sFPos a{float(o.c % 64), float(o.d % 48)}, b{float(o.d % 64), float(o.b % 48)};
        switch (o.b % 5) {
        case 0: p.eventFillAll(flow, idx, o.d & 0xFFFFFF, true, true); break;
        case 1: p.eventFillRect(flow, idx, a, b, true, true); break;
        case 2: p.eventFillEllipse(flow, idx, int32_t(o.a % 2), a, b, true); break;
        case 3: p.eventLayerGradation(flow, idx, a, b, false, true); break;
        default: {
            const sFPos tri[3] = {a, b, {float(o.a % 64), float(o.b % 48)}};
            p.eventFillPolygon(flow, idx, tri, 3, true);
        }
        }
        return;
    }
    case opWandSeed: {
        main.stroke.m_drawColor = o.c & 0xFFFFFF;
        const TPoint pos{int32_t(o.c % 64), int32_t(o.d % 48)};
        switch (o.b % 3) {
        case 0: p.eventMagicWand(flow, idx, pos, int32_t(o.d % 4), o.c % 2 == 0, true); break;
        default: p.eventSeedFill(flow, idx, pos, o.c % 2 == 0, o.b % 3 == 2, true);
        }
        return;
    }
    case opTone: {
        // Strokes after it screen through a tone of the set, placed, zoomed
        // and inverted as drawn; one in three turns the tone off.
        main.stroke.switchScreenTone(o.b % 3 != 0, true);
        CToneMngr& t = *main.tones;
        const int32_t k = int32_t(o.c % uint32_t(t.Count()));
        CPatObj* pat = t.getPattern(k);
        pat->ofs = TPoint{int32_t(o.d % 11), int32_t((o.d >> 4) % 11)};
        pat->zoom = 50 + int32_t((o.d >> 8) % 151);
        pat->Fnega = (o.d >> 16) % 2 != 0;
        t.setCurPat(k);
        return;
    }
    case opSelectExt:
        o.b % 2 ? DlgSelExt::selectExpand(p, idx, -1, 1 + int32_t(o.c % 4), 0, true)
                : DlgSelExt::selectContract(p, idx, -1, 1 + int32_t(o.c % 4), 0, true);
        return;
    case opColorRange: {
        SColorMask cm{};
        cm.cnt = 1 + o.b % 3;
        cm.isVRAM = uint8_t(o.c % 2);
        SPicCol col[3]{};
        uint32_t v = o.d;
        for (uint32_t i = 0; i < cm.cnt; ++i) {
            v = v * 1664525u + 1013904223u;
            // The first colour is picked from the layer, as the user picks.
            col[i].col.all = i == 0 ? p.getLayerData(idx)->imageTC->getColor2(int32_t(v % 64), int32_t((v >> 8) % 48))
                                    : v | 0xFF000000u;
            col[i].sign = i == 0 || (v >> 8) % 3 != 0;
            col[i].range = uint8_t(20 + (v >> 16) % 150);
        }
        ColorMask::runColorRange(p, flow, idx, -1, cm, col, true);
        return;
    }
    case opFreeTransform: {
        // The window's transformer is the tests' mover: the layer, the
        // selection or both move by whole pixels; one in five is cancelled.
        if (!(o.b % 2 ? p.doLayerTransform() : p.doSelectTransform())) return;
        const float dx = float(int32_t(o.c % 11) - 5), dy = float(int32_t(o.d % 11) - 5);
        p.doTransformDragStart(sFPos{10, 0});
        p.doTransformDrag(sFPos{dx, dy}, dx, dy);
        p.doTransformDragEnd();
        p.doTransformEnd(o.a % 5 != 0);
        return;
    }
    case opDeleteSelected: p.eventDeleteSelected(flow, idx, o.b & 0xFFFFFF, true, true); return;
    case opText: {
        // The text tool's coverage in the work alpha (a few glyph-like
        // blots), painted with the brush or made the selection.
        TFlowImage& f = *flow;
        p.setFlow(&f, p.ActiveLayer(), false);
        if (!f.alpha().m_dwWidth) return;
        f.clearAlpha();
        const sBox box{.x = int32_t(o.c % 40) - 4, .y = int32_t(o.d % 30) - 4, .w = 8 + int32_t(o.c % 24),
                       .h = 6 + int32_t(o.d % 16)};
        uint32_t v = o.a;
        for (int32_t y = 0; y < f.alpha().m_dwHeight; ++y)
            for (int32_t x = 0; x < f.alpha().m_dwWidth; ++x) {
                v = v * 1664525u + 1013904223u;
                const bool in = x >= box.x - 2 && x < box.x + box.w + 2 && y >= box.y - 2 && y < box.y + box.h + 2;
                if (in && (x / 3 + y / 4 + int32_t(o.b % 5)) % 3 == 0) *f.alpha().seek(x, y) = uint8_t(v >> 24 | 0x40);
            }
        SLogFontW lf{};
        lf.lfHeight = -12 - int32_t(o.b % 20);
        lf.lfWeight = 400;
        const std::u16string face = u"Noto Sans CJK JP";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        main.stroke.m_drawColor = o.b & 0xFFFFFF;
        p.eventTextDraw(&f, p.ActiveLayer(), box, o.b % 3 == 0, int32_t(o.c % 4), u"あいう文字", &lf,
                        uint16_t(o.d % 8), uint16_t(o.a % 8), true);
        return;
    }
    case opActivate:
        // As the layer panel does: no event of its own.
        p.doLayerActive(flow, idx);
        return;
    case opGradient: {
        // The gradient tool takes the palette's kind, mapping and repetition,
        // then fills the layer or sets the line only (Alt-drag); strokes and
        // figures after it paint through the gradient, or stop doing so.
        static const eGradType kKinds[] = {gtLinear, gtRot, gtGrade};
        palette.grad = SGradAttr{0, kKinds[o.b % 3], eGradMap(o.b >> 2 & 1), eGradRep(o.b >> 3 & 1),
                                 1 + int32_t(o.b >> 4 & 3)};
        p.dispatchGradType();
        const sFPos a{float(o.c % 70) - 3, float((o.c >> 8) % 54) - 3}, b{float(o.d % 70) - 3, float((o.d >> 8) % 54) - 3};
        p.eventLayerGradation(flow, idx, a, b, o.a % 3 == 0, true);
        main.stroke.switchGradation((o.a >> 2) % 3 != 0, true);
        return;
    }
    case opTransformEx: {
        // The active layer moved off the paper first (one in three: a grown
        // or offset layer), a selection (one in two), then arrow keys, drags
        // from points in and around the paper (a marker, the inside, a turn
        // outside) and typed values; one in seven is cancelled.
        const int32_t act = p.ActiveLayer();
        if (o.a % 3 == 0) p.eventLayerMove(flow, act, int32_t(o.b % 31) - 15, int32_t(o.c % 31) - 15, true);
        if (o.b % 2) {
            const sFPos a{float(o.c % 48), float((o.c >> 8) % 36)};
            const sFPos b{a.x + 6 + float(o.d % 30), a.y + 5 + float((o.d >> 8) % 24)};
            p.eventSelectRect(flow, act, a, b, matNew, true);
        }
        if (!p.doLayerTransform()) return;
        std::mt19937 r(o.d);
        const int n = 2 + int(r() % 6);
        for (int k = 0; k < n && p.FFreeTransformer; ++k) {
            switch (r() % 5) {
            case 0:
            case 1: p.doTransformKeyMove(TPoint{int32_t(r() % 3) - 1, int32_t(r() % 3) - 1}); break;
            case 2:
                if (typed) typed(*p.FFreeTransformer, uint32_t(r()));
                break;
            default: {
                const sFPos at{float(int32_t(r() % 100) - 18), float(int32_t(r() % 84) - 18)};
                const float dx = float(int32_t(r() % 21) - 10), dy = float(int32_t(r() % 21) - 10);
                p.doTransformDragStart(at);
                p.doTransformDrag(sFPos{at.x + dx, at.y + dy}, dx, dy);
                p.doTransformDragEnd();
            }
            }
        }
        p.doTransformEnd(o.a % 7 != 0);
        return;
    }
    case opResolutionMasks: {
        // A new mask with a selection in it, the resolution changed, and a
        // new mask again, named on from the same counter.
        p.eventSelectInsert(flow, idx, -1, true);
        if (o.b % 2) {
            p.eventMagicWand(flow, idx, TPoint{int32_t(o.c % 64), int32_t((o.c >> 8) % 48)}, matNew, o.c % 3 == 0, true);
        } else {
            const sFPos a{float(o.c % 40), float((o.c >> 8) % 30)}, b{a.x + 8 + float(o.d % 20), a.y + 6 + float((o.d >> 8) % 16)};
            p.eventSelectEllipse(flow, idx, 1, a, b, matNew, true);
        }
        runOp(p, flow, main, palette, Op{opResolution, o.a, o.b >> 1, o.c >> 1, o.d, {}});
        p.eventSelectInsert(flow, idx, -1, true);
        return;
    }
    case opKindCount: return;
    }
}

// The ways a recorded stream is replayed: from the recorder's memory, from
// the event file it saves, and from that file as a batch render plays it.
enum eReplayPath : uint8_t { rpMemory = 1, rpFile = 2, rpRender = 4, rpAll = 7 };

inline const char* pathName(uint8_t path)
{
    return path == rpMemory ? "memory" : path == rpFile ? "event file" : "render";
}

class PlayerReplay : public PlayerTest {
protected:
    void TearDown() override
    {
        if (!fileDir.empty()) std::filesystem::remove_all(fileDir);
        PlayerTest::TearDown();
    }

    // Records ops on a fresh paper and replays them on the given paths;
    // answers whether every layer and mask came out the same (why not, in
    // why).
    bool roundTrip(const std::vector<Op>& ops, std::string& why, SavedStream* keep = nullptr,
                   paperhistory::Snapshot* liveOut = nullptr, uint8_t paths = rpMemory)
    {
        return roundTripDrawn(
            [&](TPaper& p, TFlowImage* f) {
                for (const Op& o : ops) runOp(p, f, main, palette, o, typedTransform);
            },
            why, keep, liveOut, nullptr, paths);
    }

    // The palette and the main window as every session starts drawing.
    void startSession()
    {
        palette.nib = nullptr;
        palette.grad = SGradAttr{0, gtLinear, gmNormal, grTimes, 1};
        toneSet = makeToneSet();
        main.tones = toneSet.get();
        main.stroke.switchScreenTone(false, true);
        main.stroke.switchGradation(false, true);
    }

    // As roundTrip with the live drawing made by draw. Each path replays on
    // a paper the program's palette gave another gradient kind.
    bool roundTripDrawn(const std::function<void(TPaper&, TFlowImage*)>& draw, std::string& why,
                        SavedStream* keep = nullptr, paperhistory::Snapshot* liveOut = nullptr,
                        const std::function<void(TPaper&)>& played = nullptr, uint8_t paths = rpMemory)
    {
        SavedStream s;
        paperhistory::Snapshot live;
        startSession();
        std::string file;
        {
            PaperUnderTest rec;
            if (makeTransform) rec.window.make = makeTransform;
            if (!rec.create(64, 48)) {
                why = "no recording paper";
                return false;
            }
            draw(*rec.paper, rec.flow.get());
            s = saveStream(*rec.paper->eventMngr);
            live = paperhistory::snapshot(*rec.paper, false, true);
            if (paths & (rpFile | rpRender)) {
                if (fileDir.empty()) fileDir = testsupport::makeTempDir("replay_paths");
                file = fileDir + "/drawing.le5";
                if (!eventFile::SaveEventFile(file, *rec.paper, false, true, -1, -1)) {
                    why = "the event file was not saved";
                    return false;
                }
            }
            if (recorded) recorded(*rec.paper, file);
        }
        if (keep) *keep = s;
        if (liveOut) *liveOut = live;
        return replaysAsLive(s, file, live, why, played, paths);
    }

    // Replays a recorded stream (and the event file saved of it) on the
    // given paths; answers whether every layer and mask came out as live.
    bool replaysAsLive(const SavedStream& s, const std::string& file, const paperhistory::Snapshot& live,
                       std::string& why, const std::function<void(TPaper&)>& played = nullptr,
                       uint8_t paths = rpMemory)
    {
        static const eGradType kReplayKinds[] = {gtGrade, gtRot, gtLinear};
        int k = 0;
        for (const uint8_t path : {rpMemory, rpFile, rpRender}) {
            if (!(paths & path)) continue;
            palette.grad.gradType = kReplayKinds[k++ % 3];
            PaperUnderTest play;
            if (makeTransform) play.window.make = makeTransform;
            const eEvStartStat st =
                path == rpMemory ? startReplay(play, s.bytes, s.units) : startReplayFile(play, file, path == rpRender);
            if (st != ersOK) {
                why = std::string(pathName(path)) + ": start " + std::to_string(st);
                return false;
            }
            int steps = 0;
            const eEvPlayStat r = playAll(play, 100000, &steps);
            if (r != epsEnd) {
                why = std::string(pathName(path)) + ": replay ended with " + std::to_string(r) + " after " +
                      std::to_string(steps) + " steps";
                return false;
            }
            CEventMngr& m = *play.paper->eventMngr;
            for (uint32_t pos = 0; pos < m.curLength;) {
                SEventHdr h{};
                m.readAt(pos, &h, 2);
                seenGroups.insert(h.group);
                if (h.group == 0) seenStatus.insert(h.code);
                seenCodes.insert(uint16_t(h.group << 8 | h.code));
                pos += 2 + uint32_t(std::max(m.getPacketSize(h, pos + 2), 0));
            }
            if (played) played(*play.paper);
            const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
            if (!(back == live)) {
                why = std::string(pathName(path)) + ":\nlive:\n" + live.summary + "\nreplayed:\n" + back.summary;
                return false;
            }
        }
        palette.grad.gradType = gtLinear;
        return true;
    }

    std::set<uint8_t> seenGroups;  // packet groups of the streams replayed
    std::set<uint8_t> seenStatus;  // status codes of those streams
    std::set<uint16_t> seenCodes;  // group << 8 | code of every packet
    std::unique_ptr<CToneMngr> toneSet;
    // The transformer of the recording and the replaying papers' windows
    // (empty: the tests' mover), and its typed values.
    std::function<TSelectTransform*(TPaper&)> makeTransform;
    FTypedTransform typedTransform;
    // Called with the live paper at the end of each recording, and the
    // event file it saved (empty when no path needs one).
    std::function<void(TPaper&, const std::string&)> recorded;
    std::string fileDir;
    uint32_t sessionSeed = 0;  // the seed runSessions records

    // The sessions of seeds first .. first + count - 1, ops operations each,
    // on paths; answers how many replayed the same, the others' reasons in
    // failures (with the shortest list that still fails when shrinkThem).
    // after, when given, judges a session that replayed the same further.
    int runSessions(uint32_t first, uint32_t count, int ops, uint8_t paths, std::vector<std::string>& failures,
                    bool shrinkThem = false, const std::function<bool(uint32_t, std::string&)>& after = {})
    {
        int same = 0;
        for (uint32_t seed = first; seed < first + count; ++seed) {
            sessionSeed = seed;
            const std::vector<Op> list = makeOps(seed, ops);
            std::string why;
            if (roundTrip(list, why, nullptr, nullptr, paths) && (!after || after(seed, why))) {
                ++same;
                continue;
            }
            std::string text = "seed " + std::to_string(seed) + ": " + why;
            if (shrinkThem) {
                const std::vector<Op> small = shrink(list, paths);
                std::string smallWhy;
                roundTrip(small, smallWhy, nullptr, nullptr, paths);
                text += "\nshortest failing list:\n" + describe(small) + smallWhy;
            }
            failures.push_back(text);
        }
        return same;
    }

    // A sweep over many seeds, on request: LORVANE_REPLAY_SWEEP=first:count
    // [:ops[:shrink]] (120 operations unless given; shrink 1 prints the
    // shortest failing lists). Prints the count; fails unless all replayed.
    void sweepOnRequest(uint8_t paths, const std::function<bool(uint32_t, std::string&)>& after = {})
    {
        const char* spec = std::getenv("LORVANE_REPLAY_SWEEP");
        if (!spec) GTEST_SKIP() << "LORVANE_REPLAY_SWEEP=first:count[:ops[:shrink]]";
        unsigned first = 0, count = 0;
        int ops = 120, shrinkThem = 0;
        if (std::sscanf(spec, "%u:%u:%d:%d", &first, &count, &ops, &shrinkThem) < 2) GTEST_SKIP() << "bad spec";
        std::vector<std::string> failures;
        const int same = runSessions(first, count, ops, paths, failures, shrinkThem != 0, after);
        std::printf("replay sweep %u..%u, %d operations each: %d of %u replayed byte for byte on every path\n", first,
                    first + count - 1, ops, same, count);
        for (const std::string& f : failures) std::printf("%s\n", f.c_str());
        std::fflush(stdout);
        EXPECT_EQ(same, int(count));
    }

    // Drops operations one at a time while the list still fails.
    std::vector<Op> shrink(std::vector<Op> ops, uint8_t paths = rpMemory)
    {
        std::string why;
        for (size_t i = 0; i < ops.size();) {
            std::vector<Op> fewer = ops;
            fewer.erase(fewer.begin() + long(i));
            if (!roundTrip(fewer, why, nullptr, nullptr, paths))
                ops = std::move(fewer);
            else
                ++i;
        }
        return ops;
    }
};

}  // namespace replaysession
