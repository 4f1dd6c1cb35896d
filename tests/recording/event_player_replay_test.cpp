// Replay fidelity: seeded random sequences of live paper operations (strokes
// of every engine generation and draw mode, layer and selection commands,
// canvas changes, undo and redo) are recorded, the stream is replayed onto a
// fresh paper, and every layer and mask must come out byte for byte the
// same. A failing seed prints the shortest operation list that still fails.
#include <cstdio>
#include <random>
#include <sstream>

#include "brush/pen_render_types.h"
#include "document/layer_mngr.h"
#include "tests/recording/event_player_fixture.h"

namespace {

using namespace playertest;

enum OpKind {
    opStroke, opLayerAdd, opLayerMode, opLayerTrans, opLayerFlip, opLayerMove, opSelectRect, opSelectEllipse,
    opSelectInvert, opMaskEnable, opResize, opRotate, opUndo, opRedo, opLayerInsert, opMergeDown, opPaperColor,
    opLayerDelete, opLayerVisible, opKindCount
};

const char* const kOpNames[] = {"stroke", "layer add", "layer mode", "layer opacity", "layer flip", "layer move",
                                "select rect", "select ellipse", "select invert", "mask enable", "resize",
                                "rotate", "undo", "redo", "layer insert", "merge down", "paper colour",
                                "layer delete", "layer visible"};

// One operation with every argument drawn up front, so that a list can be
// replayed with some operations left out.
struct Op {
    OpKind kind;
    uint32_t a, b, c, d;
    std::vector<SStrokeData> pts;
};

std::string describe(const std::vector<Op>& ops)
{
    std::ostringstream s;
    for (const Op& o : ops)
        s << "  " << kOpNames[o.kind] << " (" << o.a << ", " << o.b << ", " << o.c << ", " << o.d << ")"
          << (o.pts.empty() ? "" : " " + std::to_string(o.pts.size()) + " points") << "\n";
    return s.str();
}

std::vector<Op> makeOps(uint32_t seed, int count)
{
    std::mt19937 rng(seed);
    auto real = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000u) / 10000.0f; };
    std::vector<Op> ops;
    for (int i = 0; i < count; ++i) {
        Op o{OpKind(rng() % opKindCount), rng(), rng(), rng(), rng(), {}};
        // Strokes are what a drawing is mostly made of.
        if (rng() % 3 == 0) o.kind = opStroke;
        if (o.kind == opStroke) {
            const int n = 2 + int(rng() % 40);
            for (int k = 0; k < n; ++k) o.pts.push_back({real(-4, 68), real(-4, 52), real(0.1f, 1)});
        }
        ops.push_back(std::move(o));
    }
    return ops;
}

// Runs one live operation; what the paper refuses it refuses.
void runOp(TPaper& p, TFlowImage* flow, papertest::PaintMain& main, const Op& o)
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
        }
        if (!p.strokeBegin(flow, &st, o.pts[0].x, o.pts[0].y, o.pts[0].p, true)) return;
        for (size_t k = 1; k < o.pts.size(); ++k) p.strokeAdd(flow, &st, o.pts[k].x, o.pts[k].y, o.pts[k].p, nullptr, true);
        sBox b{};
        p.strokeEnd(flow, &st, nullptr, b, true);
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
        if (o.kind == opSelectRect)
            p.eventSelectRect(flow, idx, p0, p1, int32_t(o.d % 4), true);
        else
            p.eventSelectEllipse(flow, idx, 1, p0, p1, int32_t(o.d % 4), true);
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
    case opKindCount: return;
    }
}

class PlayerReplay : public PlayerTest {
protected:
    // Records ops on a fresh paper and replays them; answers whether every
    // layer and mask came out the same (why not, in why).
    bool roundTrip(const std::vector<Op>& ops, std::string& why, SavedStream* keep = nullptr)
    {
        SavedStream s;
        paperhistory::Snapshot live;
        {
            PaperUnderTest rec;
            if (!rec.create(64, 48)) {
                why = "no recording paper";
                return false;
            }
            for (const Op& o : ops) runOp(*rec.paper, rec.flow.get(), main, o);
            s = saveStream(*rec.paper->eventMngr);
            live = paperhistory::snapshot(*rec.paper, false, true);
        }
        if (keep) *keep = s;
        PaperUnderTest play;
        const eEvStartStat st = startReplay(play, s.bytes, s.units);
        if (st != ersOK) {
            why = "start " + std::to_string(st);
            return false;
        }
        int steps = 0;
        const eEvPlayStat r = playAll(play, 100000, &steps);
        if (r != epsEnd) {
            why = "replay ended with " + std::to_string(r) + " after " + std::to_string(steps) + " steps";
            return false;
        }
        const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
        if (back == live) return true;
        why = "live:\n" + live.summary + "\nreplayed:\n" + back.summary;
        return false;
    }

    // Drops operations one at a time while the list still fails.
    std::vector<Op> shrink(std::vector<Op> ops)
    {
        std::string why;
        for (size_t i = 0; i < ops.size();) {
            std::vector<Op> fewer = ops;
            fewer.erase(fewer.begin() + long(i));
            if (!roundTrip(fewer, why))
                ops = std::move(fewer);
            else
                ++i;
        }
        return ops;
    }
};

TEST_F(PlayerReplay, SeededSequencesReplayByteForByte)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const std::vector<Op> ops = makeOps(seed, 30);
        std::string why;
        SavedStream s;
        if (roundTrip(ops, why, &s)) {
            EXPECT_GT(s.units, 12u) << "seed " << seed << ": most operations should have been recorded";
            continue;
        }
        const std::vector<Op> small = shrink(ops);
        std::string smallWhy;
        roundTrip(small, smallWhy);
        ADD_FAILURE() << "seed " << seed << ": " << why << "\nshortest failing list:\n"
                      << describe(small) << smallWhy;
    }
}

// Every prefix of a recorded stream ends cleanly: an error or the end, never
// a crash or a hang.
TEST_F(PlayerReplay, EveryPrefixOfAStreamEndsCleanly)
{
    SavedStream s;
    std::string why;
    ASSERT_TRUE(roundTrip(makeOps(11, 8), why, &s)) << why;
    for (size_t len = 0; len < s.bytes.size(); len += 1 + len / 16) {
        PaperUnderTest play;
        const std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + long(len));
        if (startReplay(play, cut, s.units) != ersOK) continue;
        const eEvPlayStat r = playAll(play, 100000);
        EXPECT_TRUE(r == epsEnd || r == epsError) << len;
        EXPECT_LE(play.paper->eventMngr->playTopPos, len);
    }
}

}  // namespace
