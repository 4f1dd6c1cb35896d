// Replay fidelity: seeded random sessions of live paper operations are
// recorded, the stream is replayed onto a fresh paper (from memory, from the
// saved event file and as a batch render plays it), and every layer and mask
// must come out byte for byte the same. A failing seed prints the shortest
// operation list that still fails. Fixed cases pin the faults found before.
#include "brush/color_slot_group.h"
#include "tests/brush/tone_offsets.h"
#include "tests/recording/replay_session.h"

namespace {

using namespace replaysession;

// A crop moves the (empty) masks; a resolution change after it must leave
// them where the live paper leaves them.
TEST_F(PlayerReplay, ResolutionAfterCropKeepsTheMaskPlace)
{
    const std::vector<Op> ops = {{opCrop, 0, 5, 20, 20, {}}, {opResolution, 10, 20, 1, 0, {}}};
    std::string why;
    EXPECT_TRUE(roundTrip(ops, why)) << why;
}

// A resolution change with a selection scales the masks; the masks inserted
// after it are numbered on from the same counter live (where undo keeps the
// old list) and in the replay (where the list is scaled in place).
TEST_F(PlayerReplay, MaskTitlesAfterAResolutionChangeCountOn)
{
    const Op insert{opMaskList, 0, 0, 0, 0, {}}, wand{opWandSeed, 0, 0, 10, 12, {}};
    for (uint32_t kind = 0; kind < 3; ++kind) {  // old, HQ, HQ2
        const Op resolution{opResolution, 0, 30, 20, kind, {}};
        std::string why;
        paperhistory::Snapshot live;
        EXPECT_TRUE(roundTrip({insert, wand, resolution, insert}, why, nullptr, &live)) << "kind " << kind << "\n"
                                                                                       << why;
        EXPECT_NE(live.summary.find("'マスク3'"), std::string::npos) << "kind " << kind << "\n" << live.summary;
    }
}

// The two newer engines keep nib ids of their own, and the recorder writes
// one only when it changes: a stroke must paint with its own engine's nib,
// whatever nib the other engine used last.
TEST_F(PlayerReplay, EachEngineStrokePaintsWithItsOwnEnginesNib)
{
    enum { e4 = 1, e5 = 2 };          // op.b: the engine
    enum { computed, img1, img2 };    // op.d >> 28: the palette's nib
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        {{e4, img1}, {e5, img2}, {e4, img1}},
        {{e5, img1}, {e4, img2}, {e5, img1}},
        {{e4, img1}, {e5, img2}, {e5, computed}, {e4, img1}},
        {{e5, img2}, {e4, computed}},
        {{e4, img2}, {e5, computed}},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::vector<Op> ops;
        for (size_t k = 0; k < cases[n].size(); ++k) {
            // op.d: render type 1, which paints the nib's image; no shape tool; width 5.
            Op o{opStroke, 0, uint32_t(cases[n][k].first), 0x204080u + uint32_t(k) * 0x301010u,
                 strokeD(5, 0, 1, uint32_t(cases[n][k].second)), {}};
            for (int j = 0; j < 12; ++j)
                o.pts.push_back({float(6 + 4 * j), float(8 + 9 * k + (j % 3)), 0.3f + 0.05f * float(j)});
            ops.push_back(std::move(o));
        }
        std::string why;
        EXPECT_TRUE(roundTrip(ops, why)) << "case " << n << "\n" << why;
    }
}

// The stream holds a stroke's opacity in whole per mille; the watercolour
// kernels must paint with that, not with the stroke's own float (a full 1.0
// comes back from the stream as a hair above 1).
TEST_F(PlayerReplay, WatercolourPaintsWithTheRecordedOpacity)
{
    const float keep = main.stroke.m_opaque;
    for (float opacity : {1.0f, 0.7234f})
        for (uint32_t engine : {1u, 2u})
            for (uint32_t nib : {0u, 1u}) {
                Op o{opStroke, 0, engine, 0x3070D0u, strokeD(5, PRMODE_WC, 0, nib), {}};
                for (int j = 0; j < 14; ++j)
                    o.pts.push_back({float(5 + 4 * j), float(10 + 2 * (j % 5)), 0.2f + 0.05f * float(j)});
                // Something under the stroke for the watercolour to pick up.
                const Op fill{opFill, 0, 1, 0xC04020u, 0x1F2Eu, {}};
                main.stroke.m_opaque = opacity;
                std::string why;
                EXPECT_TRUE(roundTrip({fill, o}, why))
                    << "opacity " << opacity << " engine " << engine + 3 << " nib " << nib << "\n" << why;
            }
    main.stroke.m_opaque = keep;
}

// The figure fills lay the stroke's opacity into their coverage: the
// opacity the stream records (whole per mille), or a replay differs.
TEST_F(PlayerReplay, FigureFillsUseTheRecordedOpacity)
{
    const float keep = main.stroke.m_opaque;
    for (float opacity : {1.0f, 0.7234f, 0.3141f})
        for (uint32_t shape : {1u, 2u, 4u}) {  // rectangle, ellipse, triangle
            main.stroke.m_opaque = opacity;
            const Op fill{opFill, 7, shape, 0x20C041u, 0x1F2Eu, {}};
            std::string why;
            EXPECT_TRUE(roundTrip({fill}, why)) << "opacity " << opacity << " shape " << shape << "\n" << why;
        }
    main.stroke.m_opaque = keep;
}

// Work-alpha strokes lay their colour at the end at the stroke's opacity:
// live and replayed that is the recorded per mille, whatever float the
// stroke held.
TEST_F(PlayerReplay, WorkAlphaStrokesLayTheRecordedOpacity)
{
    const float keep = main.stroke.m_opaque;
    for (float opacity : {0.509829f, 0.2479f, 1.0f})
        for (uint32_t engine : {1u, 2u})
            for (uint32_t mode : {uint32_t(PRMODE_Std), uint32_t(PRMODE_Erase)}) {
                Op o{opStroke, 0, engine, 0x3070D0u, strokeD(7, mode, 1, 0), {}};
                for (int j = 0; j < 14; ++j)
                    o.pts.push_back({float(5 + 4 * j), float(10 + 2 * (j % 5)), 0.3f + 0.05f * float(j)});
                const Op fill{opFill, 0, 1, 0xC04020u, 0x1F2Eu, {}};
                main.stroke.m_opaque = opacity;
                std::string why;
                EXPECT_TRUE(roundTrip({fill, o}, why))
                    << "opacity " << opacity << " engine " << engine + 3 << " mode " << mode << "\n" << why;
            }
    main.stroke.m_opaque = keep;
}

// Merging the visible layers as the menu does (mix version 0x30003, which
// leaves the result where the upper pixel is transparent) replays as drawn
// in every blend mode.
TEST_F(PlayerReplay, MergeVisibleWithTheMenusVersionReplays)
{
    for (int mode = 0; mode < 22; ++mode) {
        SCOPED_TRACE(mode);
        std::string why;
        const bool same = roundTripDrawn(
            [&](TPaper& p, TFlowImage* f) {
                // Both layers partly transparent; the upper one at 200 with a
                // quarter of its pixels wholly transparent.
                TMTC tc(48, 32);
                uint32_t v = 12345;
                for (const int32_t layer : {0, 1}) {
                    if (layer == 1) ASSERT_TRUE(p.eventLayerAdd(f, 1, 64, 48, mode, 200, true, true));
                    for (int32_t y = 0; y < 32; ++y)
                        for (int32_t x = 0; x < 48; ++x) {
                            v = v * 1664525u + 1013904223u;
                            const uint32_t c = layer == 1 && (x + y) % 4 == 0 ? v & 0x00FFFFFFu
                                                                               : (v & 0x7FFFFFFFu) | 0x20000000u;
                            std::memcpy(tc.seek(x, y), &c, 4);
                        }
                    ASSERT_TRUE(p.eventLayerPaste(f, layer, &tc, nullptr, nullptr, true));
                }
                ASSERT_TRUE(p.eventBindLayerAll(f, true, 0x30003, true));
            },
            why);
        EXPECT_TRUE(same) << why;
    }
}

// A command refused after an undo leaves both histories as they were: the
// redo that follows redoes in the document and in the stream alike.
TEST_F(PlayerReplay, ACommandRefusedAfterAnUndoKeepsTheRedo)
{
    const std::vector<std::pair<const char*, std::function<bool(TPaper&, TFlowImage*)>>> refused = {
        // Past the paper's limit with the layer moved far to the right.
        {"canvas size", [](TPaper& p, TFlowImage* f) { return p.eventEditResize(f, 20000, 48, 6, 0, true); }},
        // No gradient set: refused after its status records are written.
        {"gradient fill", [](TPaper& p, TFlowImage* f) { return p.eventLayerGradation(f, 0, {0, 0}, {40, 0}, false, true); }},
    };
    main.grads = nullptr;  // the main window without a gradient set
    for (const auto& [name, run] : refused) {
        SCOPED_TRACE(name);
        std::string why;
        uint8_t played = 0;
        const bool same = roundTripDrawn(
            [&, &run = run](TPaper& p, TFlowImage* f) {
                sRect r{};
                ASSERT_TRUE(p.eventLayerMove(f, 0, 20000, 0, true));
                ASSERT_TRUE(p.EventLayerTrans(0, 100, true));
                ASSERT_TRUE(p.eventLayerUndo(f, 0, r));
                const int32_t docRedo = p.undoMngrEx->getRedoCnt(), recRedo = p.eventMngr->getRedoCnt();
                const uint32_t len = p.eventMngr->curLength;
                EXPECT_FALSE(run(p, f));
                EXPECT_EQ(p.undoMngrEx->getRedoCnt(), docRedo);
                EXPECT_EQ(p.eventMngr->getRedoCnt(), recRedo);
                EXPECT_EQ(p.eventMngr->curLength, len);
                ASSERT_TRUE(p.eventLayerRedo(f, 0, r));
                EXPECT_EQ(p.getLayerData(0)->trans, 100);
            },
            why, nullptr, nullptr, [&](TPaper& p) { played = p.getLayerData(0)->trans; });
        EXPECT_TRUE(same) << why;
        EXPECT_EQ(played, 100);
    }
}

// The gradient fill and a gradient stroke paint with the main window's
// current gradient live, and the replay paints the same from the colours
// recorded beside them.
TEST_F(PlayerReplay, GradientsPaintTheMainWindowsGradientLiveAndInReplay)
{
    const std::unique_ptr<IGradMngr> grads = gradProfile::makeDefaultSet();
    const CColorSlotGroup* g = grads->getCurSlotGroup();
    ASSERT_TRUE(g);
    main.grads = grads.get();
    std::string why;
    const bool same = roundTripDrawn(
        [&](TPaper& p, TFlowImage* f) {
            ASSERT_TRUE(p.eventLayerGradation(f, 0, {0, 0}, {63, 0}, false, true));
            const CBlockVMTC& tc = *p.getLayerData(0)->imageTC;
            for (const int32_t x : {0, 63}) {
                const sRGBA want = g->getColor(x == 0 ? 0 : 65536);
                const uint32_t got = tc.getColor(x, 20);
                EXPECT_EQ(got >> 24, want.A) << x;
                if (want.A == 255) EXPECT_EQ(got & 0xFFFFFFu, colorH::rgbaToBgra(want.all) & 0xFFFFFFu) << x;
            }
            EXPECT_NE(tc.getColor(0, 20), tc.getColor(63, 20)) << "a gradient, not one colour";
            ASSERT_TRUE(p.eventLayerAdd(f, 1, 64, 48, 0, 255, true, true));
            main.stroke.switchGradation(true, true);
            main.stroke.m_drawLayer = 1;
            ASSERT_TRUE(p.strokeBegin(f, &main.stroke, 4, 30, 1.0f, true));
            for (int k = 1; k <= 50; ++k) p.strokeAdd(f, &main.stroke, 4.0f + float(k), 30, 1.0f, nullptr, true);
            sBox b{};
            p.strokeEnd(f, &main.stroke, nullptr, b, true);
            main.stroke.switchGradation(false, true);
            const CBlockVMTC& up = *p.getLayerData(1)->imageTC;
            EXPECT_NE(up.getColor(8, 30), up.getColor(50, 30)) << "the stroke takes the gradient";
        },
        why);
    main.grads = nullptr;
    EXPECT_TRUE(same) << why;
}

// A replay paints gradients from what the stream records alone: whatever
// kind the palette had when the recording began or has when the replay
// begins, a gradient stroke or figure after a position set with the
// gradient tool (Alt-drag) paints as it did live.
TEST_F(PlayerReplay, GradientsReplayWhateverTheProgramsGradientKind)
{
    const std::unique_ptr<IGradMngr> grads = gradProfile::makeDefaultSet();
    main.grads = grads.get();
    const SGradAttr keep = palette.grad;
    struct SCase {
        eGradType live, before, replay;  // the palette's kind: at the tool, at the paper's start, at the replay's
        bool stroke;                     // a gradient stroke, else a gradient figure
    } cases[] = {
        {gtGrade, gtLinear, gtLinear, true},  {gtGrade, gtGrade, gtLinear, true},
        {gtLinear, gtGrade, gtGrade, true},   {gtRot, gtLinear, gtGrade, true},
        {gtGrade, gtLinear, gtRot, false},    {gtLinear, gtLinear, gtGrade, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.live) + " " + std::to_string(c.before) + " " + std::to_string(c.replay) +
                     (c.stroke ? " stroke" : " figure"));
        std::string why;
        palette.grad.gradType = c.before;
        const bool same = roundTripDrawn(
            [&](TPaper& p, TFlowImage* f) {
                // The gradient tool takes the palette's kind, then sets the line only.
                palette.grad.gradType = c.live;
                p.dispatchGradType();
                ASSERT_TRUE(p.eventLayerGradation(f, 0, {6, 4}, {50, 14}, true, true));
                main.stroke.switchGradation(true, true);
                main.stroke.m_drawLayer = 0;
                if (c.stroke) {
                    ASSERT_TRUE(p.strokeBegin(f, &main.stroke, 2, 30, 1.0f, true));
                    for (int k = 1; k <= 30; ++k)
                        p.strokeAdd(f, &main.stroke, 2.0f + float(2 * k), 30.0f - float(k % 7), 1.0f, nullptr, true);
                    sBox b{};
                    p.strokeEnd(f, &main.stroke, nullptr, b, true);
                } else {
                    ASSERT_TRUE(p.eventFillRect(f, 0, {3, 3}, {60, 44}, true, true));
                }
                main.stroke.switchGradation(false, true);
                palette.grad.gradType = c.replay;
            },
            why);
        EXPECT_TRUE(same) << why;
    }
    palette.grad = keep;
    main.grads = nullptr;
}

// Copying a selection that lies off the layer into its transparency is
// refused before anything is recorded, so the replay goes on past it.
TEST_F(PlayerReplay, AMaskCopyOffTheLayerLeavesNoUnit)
{
    std::string why;
    const bool same = roundTripDrawn(
        [&](TPaper& p, TFlowImage* f) {
            ASSERT_TRUE(p.eventSelectRect(f, 0, {2, 2}, {9, 9}, matNew, true));
            ASSERT_TRUE(p.eventMoveActiveMask(TPoint{500, 500}, true));
            const uint32_t len = p.eventMngr->curLength;
            const int32_t units = p.eventMngr->getUndoCnt(), records = p.undoMngrEx->getUndoCnt();
            EXPECT_FALSE(p.eventSelectCopyLayerMask(f, 0, -1, true));
            EXPECT_EQ(p.eventMngr->curLength, len);
            EXPECT_EQ(p.eventMngr->getUndoCnt(), units);
            EXPECT_EQ(p.undoMngrEx->getUndoCnt(), records);
            ASSERT_TRUE(p.EventLayerTrans(0, 77, true));
        },
        why);
    EXPECT_TRUE(same) << why;
}

// View and selection states the replay must end in as the live paper does.
TEST_F(PlayerReplay, FinalViewAndSelectionStatesReplay)
{
    struct State {
        bool canvas, pattern, visMask, enbMask;
        sSize work;
    };
    auto stateOf = [](TPaper& p) {
        TFlowImage* f = p.getActiveFlow();
        return State{p.bVisCanvasCol, p.bVisBGPat, p.bVisMask, p.bEnbMask,
                     f ? sSize{f->image().m_dwWidth, f->image().m_dwHeight} : sSize{0, 0}};
    };
    const std::vector<std::pair<const char*, std::function<void(TPaper&, TFlowImage*)>>> cases = {
        // A toggle no command follows.
        {"canvas colour hidden last", [](TPaper& p, TFlowImage* f) {
             ASSERT_TRUE(p.eventFillAll(f, 0, 0x336699, true, true));
             ASSERT_TRUE(p.switchVisCanvasColor(false));
         }},
        {"pattern toggled, then a command", [](TPaper& p, TFlowImage* f) {
             ASSERT_TRUE(p.switchVisCanvasColor(false));
             ASSERT_TRUE(p.switchVisBGPattern(!p.bVisBGPat));
             ASSERT_TRUE(p.eventFillAll(f, 0, 0x336699, true, true));
             ASSERT_TRUE(p.switchVisCanvasColor(true));
         }},
        // The undone selection goes with its switches.
        {"select all undone", [](TPaper& p, TFlowImage* f) {
             ASSERT_TRUE(p.eventFillAll(f, 0, 0x336699, true, true));
             const bool vis = p.bVisMask, enb = p.bEnbMask;
             ASSERT_TRUE(p.eventSelectAll(f, 0, true));
             sRect r{};
             ASSERT_TRUE(p.eventLayerUndo(f, 0, r));
             EXPECT_EQ(p.bVisMask, vis);
             EXPECT_EQ(p.bEnbMask, enb);
         }},
        {"select all undone and redone", [](TPaper& p, TFlowImage* f) {
             ASSERT_TRUE(p.eventSelectAll(f, 0, true));
             sRect r{};
             ASSERT_TRUE(p.eventLayerUndo(f, 0, r));
             ASSERT_TRUE(p.eventLayerRedo(f, 0, r));
             EXPECT_TRUE(p.bVisMask && p.bEnbMask);
         }},
        {"old resolution change", [](TPaper& p, TFlowImage* f) {
             ASSERT_TRUE(p.eventEditResolutionOld(f, 30, 20, 1, true));
         }},
    };
    for (const auto& [name, draw] : cases) {
        SCOPED_TRACE(name);
        State live{}, back{};
        std::string why;
        const bool same = roundTripDrawn(
            [&, &draw = draw](TPaper& p, TFlowImage* f) {
                draw(p, f);
                live = stateOf(p);
            },
            why, nullptr, nullptr, [&](TPaper& p) { back = stateOf(p); });
        EXPECT_TRUE(same) << why;
        EXPECT_EQ(back.canvas, live.canvas);
        EXPECT_EQ(back.pattern, live.pattern);
        EXPECT_EQ(back.visMask, live.visMask);
        EXPECT_EQ(back.enbMask, live.enbMask);
        EXPECT_EQ(back.work.x, live.work.x);
        EXPECT_EQ(back.work.y, live.work.y);
    }
}

// Both engines' density map and anti-alias records land on one playback nib;
// each engine's stroke must still paint with its own, also when its record
// was not written again because its engine did not change it.
TEST_F(PlayerReplay, EachEngineKeepsItsOwnDensityMapAndAntiAlias)
{
    enum { e4 = 1, e5 = 2 };
    struct Stroke {
        uint32_t engine, map, flat, antiOff;
    };
    const std::vector<std::vector<Stroke>> cases = {
        {{e4, 1, 3, 1}, {e5, 4, 0, 0}, {e4, 1, 3, 1}},
        {{e5, 2, 8, 1}, {e4, 5, 1, 0}, {e5, 2, 8, 1}, {e4, 5, 1, 0}},
        {{e4, 0, 0, 0}, {e5, 3, 10, 1}, {e5, 3, 10, 1}, {e4, 0, 0, 0}},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::vector<Op> ops;
        for (size_t k = 0; k < cases[n].size(); ++k) {
            const Stroke& c = cases[n][k];
            // op.d: render type 0, no shape tool, computed nib, width 7.
            Op o{opStroke, c.map << 8 | c.flat << 12 | c.antiOff << 20, c.engine, 0x2050A0u + uint32_t(k) * 0x203010u,
                 strokeD(7, 0, 0, 0), {}};
            for (int j = 0; j < 10; ++j)
                o.pts.push_back({float(5 + 5 * j) + 0.3f, float(7 + 10 * k) + 0.45f * float(j % 3), 0.5f});
            ops.push_back(std::move(o));
        }
        std::string why;
        EXPECT_TRUE(roundTrip(ops, why)) << "case " << n << "\n" << why;
    }
}

// During a replay the palette is shown the brush of the stroke just played,
// of its own engine; showing engine 5's density map leaves the engine-4
// renderer's own map as it was.
TEST_F(PlayerReplay, PaletteIsShownThePlaybackBrush)
{
    enum { e2 = 0, e4 = 1, e5 = 2 };
    std::vector<Op> ops;
    for (const auto& [engine, map, mode] : {std::tuple{e4, 1u, 2u}, std::tuple{e5, 4u, 3u}, std::tuple{e2, 0u, 0u}}) {
        Op o{opStroke, map << 8 | 5u << 12, uint32_t(engine), 0x406080u, strokeD(5, mode, 0, 0), {}};
        for (int j = 0; j < 6; ++j) o.pts.push_back({float(4 + 7 * j), 20.0f, 0.6f});
        ops.push_back(std::move(o));
    }
    SavedStream s;
    std::string why;
    ASSERT_TRUE(roundTrip(ops, why, &s)) << why;
    PaperUnderTest play;
    ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
    CEventMngr& m = *play.paper->eventMngr;
    SPenRenderAttr attr{};
    SStrokeParam param{};
    std::vector<std::tuple<int, uint8_t, uint8_t>> seen;  // level, map type, render mode
    palette.shown = 0;
    while (m.playEventSingle() == epsContinue) {
        const int before = palette.shown;
        const bool got = m.GetPaintParam(attr, param);
        EXPECT_EQ(palette.shown, before + (got ? 1 : 0));
        if (got) {
            EXPECT_EQ(palette.shownAttr.renderMode, attr.renderMode);
            EXPECT_EQ(palette.shownNib, m.getPlayPenShapeObj());
            seen.emplace_back(play.paper->actPaintLevel, palette.shownMap.mapType, attr.renderMode);
        }
    }
    // Each stroke's step shows its own engine's brush.
    EXPECT_TRUE(std::count(seen.begin(), seen.end(), std::tuple<int, uint8_t, uint8_t>{PAINT_LEVEL_zB4, 1, 2}));
    EXPECT_TRUE(std::count(seen.begin(), seen.end(), std::tuple<int, uint8_t, uint8_t>{PAINT_LEVEL_zB5, 4, 3}));
    SGradeMapParam g4{};
    m.getPlayPenRender()->getGradeParam(g4);
    EXPECT_EQ(g4.mapType, 1);
}

// A stroke screened through a tone replays through the same tone: each kind
// of tone, placed, zoomed and inverted, for each engine; a second tone
// stroke names its tone by serial only. The tone must really have screened
// the live stroke, or the case proves nothing.
TEST_F(PlayerReplay, ToneStrokesReplayThroughTheirTone)
{
    struct Case {
        uint32_t tone, place, engine;
    };
    const Case cases[] = {{0, 0x00000, 0}, {1, 0x1A523, 1}, {2, 0x0C817, 2}, {0, 0x1FF35, 2}, {1, 0x06402, 0}};
    for (const Case& c : cases) {
        auto strokeOp = [&](float y) {
            Op o{opStroke, 0, c.engine, 0x3060C0, strokeD(8, 0, 0, 0), {}};
            for (int j = 0; j < 10; ++j) o.pts.push_back({float(4 + 6 * j), y + float(j % 2), 0.9f});
            return o;
        };
        const Op tone{opTone, 0, 1, c.tone, c.place, {}};
        const Op off{opTone, 0, 0, c.tone, c.place, {}};
        std::string why;
        EXPECT_TRUE(roundTrip({tone, strokeOp(12), strokeOp(30)}, why)) << c.tone << "\n" << why;
        paperhistory::Snapshot withTone, plain;
        ASSERT_TRUE(roundTrip({tone, strokeOp(12)}, why, nullptr, &withTone)) << why;
        ASSERT_TRUE(roundTrip({off, strokeOp(12)}, why, nullptr, &plain)) << why;
        EXPECT_FALSE(withTone == plain) << "tone " << c.tone << " did not screen the live stroke";
    }
}

// A generated tone placed as far out as the event file's records hold
// screens the stroke as at its place's remainder in the period, live and on
// every replay path (memory, event file, render), with no overflow on the way.
TEST_F(PlayerReplay, ToneStrokesAtFarOutOriginsPaintAsAtTheirRemainder)
{
    const auto probe = makeToneSet();
    probe->setCurPat(2);
    const int64_t per = toneOffsets::period(probe->getToneMaker());
    auto drawAt = [&](TPoint ofs) {
        return [&, ofs](TPaper& p, TFlowImage* f) {
            main.stroke.switchScreenTone(true, true);
            main.tones->getPattern(2)->ofs = ofs;
            main.tones->setCurPat(2);
            Op o{opStroke, 0, 2, 0x3060C0, strokeD(8, 0, 0, 0), {}};
            for (int j = 0; j < 10; ++j) o.pts.push_back({float(4 + 6 * j), 12 + float(j % 2), 0.9f});
            runOp(p, f, main, palette, o, typedTransform);
        };
    };
    for (const toneOffsets::SCase& c : toneOffsets::cases(per, per)) {
        std::string why;
        paperhistory::Snapshot far, near;
        EXPECT_TRUE(roundTripDrawn(drawAt(c.ofs), why, nullptr, &far, nullptr, rpAll)) << c.what << "\n" << why;
        ASSERT_TRUE(roundTripDrawn(drawAt(toneOffsets::remainder(c.ofs, per, per)), why, nullptr, &near)) << why;
        EXPECT_TRUE(far == near) << c.what;
    }
}

// A floor whose ceiling is an image: the image travels in the status packet
// before the event, and the replay draws with it.
TEST_F(PlayerReplay, FloorWithAnImageCeilingReplays)
{
    SavedStream s;
    paperhistory::Snapshot live;
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(64, 48));
        runOp(*rec.paper, rec.flow.get(), main, palette, makeOps(3, 1)[0]);
        main.stroke.m_drawColor = 0x3070A0;
        ASSERT_TRUE(rec.paper->eventFillRect(rec.flow.get(), 0, {4, 4}, {40, 30}, true, true));
        SFltFloor f;
        fltObj::initFltFloor(f);
        SFltFloorParam& fp = f.sfloor;
        fltObj::initFltFloorParam(fp);
        fp.x = fp.y = fp.z = 50;
        fp.eye2scr = fp.skyheight = fp.alpha = 100;
        fp.drawfar = 1;
        fp.version = 3;
        fp.maxfar = 50;
        fp.texEnbFlag = 3;
        fp.texTypeFlag = 1;  // the ceiling is an image, the floor the layer
        fp.tex0w = fp.tex0h = fp.tex1w = fp.tex1h = 256;
        fp.pitch = 0.2f;
        TMTC img(256, 256), layerTex;
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) img.seekBGRA(x, y)->all = 0xFF000000u | uint32_t(x * 257 + y * 31);
        CFlt4Core core(rec.paper.get(), rec.flow.get(), 0, Filters4::floor, true);
        ASSERT_TRUE(core.CheckParams());
        sFlt4Params kp;
        ASSERT_TRUE(FilterUtil4::makeFlt4Params(kp, core, nullptr));
        ASSERT_TRUE(Floor4::makeTexture(layerTex, *kp.flowTC, kp.maskRect));
        f.stex[0].tc = &img;
        f.stex[1].tc = &layerTex;
        ASSERT_TRUE(core.EventFilter(99, f));
        s = saveStream(*rec.paper->eventMngr);
        live = paperhistory::snapshot(*rec.paper, false, true);
    }
    PaperUnderTest play;
    ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
    ASSERT_EQ(playAll(play, 1000), epsEnd);
    EXPECT_TRUE(paperhistory::snapshot(*play.paper, false, true) == live);
}

// A copy split by the selection (version 0) must replay as a copy, not as
// the cut code 11 stands for; a soft selection shows it on the source layer.
TEST_F(PlayerReplay, SplitCopyReplaysAsACopy)
{
    const std::vector<Op> ops = {{opColorRange, 3178467935u, 1199292052u, 3581063728u, 513577964u, {}},
                                 {opFill, 635593226u, 1450629241u, 584863964u, 2661377980u, {}},
                                 {opSplit, 2575310704u, 552764416u, 3062081093u, 2637510837u, {}}};
    std::string why;
    EXPECT_TRUE(roundTrip(ops, why)) << why;
}

// Selections grown, shrunk (also to nothing) and made by colour range, each
// used by a fill after it, replay to the same masks and pixels.
TEST_F(PlayerReplay, ExpandShrinkAndColourRangeReplay)
{
    const std::vector<Op> ops = {
        {opFill, 0, 0, 0x3366AA, 0x2A1F, {}},  // whole layer
        {opFill, 0, 1, 0x20C040, 0x10, {}},    // a rectangle
        {opColorRange, 0, 1, 0, 0x5A5A, {}},   // two entries, from the layer
        {opSelectExt, 0, 1, 2, 0, {}},         // expand by 3
        {opFill, 0, 2, 0xC02040, 0x1730, {}},  // an ellipse
        {opSelectExt, 0, 0, 1, 0, {}},         // shrink by 2
        {opColorRange, 0, 0, 1, 0x77, {}},     // one entry, from the picture
        {opSelectExt, 0, 0, 3, 0, {}},         // shrink by 4, twice
        {opSelectExt, 0, 0, 3, 0, {}},
    };
    std::string why;
    SavedStream s;
    EXPECT_TRUE(roundTrip(ops, why, &s)) << why;
    for (uint16_t gc : {10 << 8 | 25, 10 << 8 | 26, 13 << 8 | 32}) EXPECT_TRUE(seenCodes.count(gc)) << std::hex << gc;
}

// Lying expand and colour-range packets fail their step and leave the
// paper as the units before them made it: a width outside 1..32, a mask
// index far out.
TEST_F(PlayerReplay, HostileMaskCommandsFailWithoutChange)
{
    const Op fill{opFill, 0, 0, 0x3366AA, 0x2A1F, {}}, rect{opSelectRect, 0, 6, 30, 40, {}};
    const Op expand{opSelectExt, 0, 1, 2, 0, {}}, range{opColorRange, 0, 1, 0, 0x5A5A, {}};
    struct Case {
        const char* what;
        Op op;
        uint16_t gc;   // the packet to change
        uint32_t ofs;  // the word in its payload
        uint16_t value;
    };
    const Case cases[] = {
        {"expand by 0", expand, 10 << 8 | 25, 4, 0},
        {"expand by 33", expand, 10 << 8 | 25, 4, 33},
        {"expand by 65535", expand, 10 << 8 | 25, 4, 0xFFFF},
        {"expand of mask 64", expand, 10 << 8 | 25, 2, 64},
        {"colour range into mask 64", range, 13 << 8 | 32, 2, 64},
    };
    std::string why;
    paperhistory::Snapshot before;
    ASSERT_TRUE(roundTrip({fill, rect}, why, nullptr, &before)) << why;
    for (const Case& c : cases) {
        SavedStream s;
        ASSERT_TRUE(roundTrip({fill, rect, c.op}, why, &s)) << c.what << "\n" << why;
        PaperUnderTest probe;
        ASSERT_EQ(startReplay(probe, s.bytes, s.units), ersOK);
        CEventMngr& m = *probe.paper->eventMngr;
        uint32_t at = 0;
        for (uint32_t pos = 0; pos < m.curLength && !at;) {
            SEventHdr h{};
            m.readAt(pos, &h, 2);
            if ((h.group << 8 | h.code) == c.gc) at = pos + 2;
            pos += 2 + uint32_t(std::max(m.getPacketSize(h, pos + 2), 0));
        }
        ASSERT_GT(at, 0u) << c.what;
        std::vector<uint8_t> b = s.bytes;
        std::memcpy(b.data() + at + c.ofs, &c.value, 2);
        PaperUnderTest play;
        ASSERT_EQ(startReplay(play, b, s.units), ersOK) << c.what;
        EXPECT_EQ(playAll(play), epsError) << c.what;
        EXPECT_TRUE(paperhistory::snapshot(*play.paper, false, true) == before) << c.what;
    }
}

// Free transforms of the layer, the selection and both, applied or
// cancelled, between strokes and selections, replay through the window's
// transformer to the same pixels and masks.
TEST_F(PlayerReplay, FreeTransformsReplay)
{
    const Op rect{opSelectRect, 0, 6, 30, 40, {}};
    const Op fill{opFill, 0, 0, 0x3366AA, 0x2A1F, {}};  // whole layer
    std::string why;
    // The layer alone, with no selection.
    EXPECT_TRUE(roundTrip({fill, {opFreeTransform, 1, 1, 8, 2, {}}}, why)) << why;
    for (uint32_t seed = 21; seed <= 26; ++seed) {
        std::vector<Op> ops = makeOps(seed, 8);
        ops.insert(ops.begin(), {fill, rect});
        // b: layer (odd) or selection; c, d: the move; a: one in five cancelled.
        for (const auto& [a, b, c, d] : {std::tuple{1u, 1u, 8u, 2u}, {2u, 0u, 0u, 9u}, {5u, 1u, 3u, 3u}, {3u, 1u, 10u, 0u}})
            ops.insert(ops.begin() + long(2 + (a + seed) % (ops.size() - 1)), Op{opFreeTransform, a, b, c, d, {}});
        SavedStream s;
        EXPECT_TRUE(roundTrip(ops, why, &s)) << "seed " << seed << "\n" << describe(ops) << why;
    }
    for (uint16_t gc : {10 << 8 | 32, 4 << 8 | 56, 4 << 8 | 57}) EXPECT_TRUE(seenCodes.count(gc)) << std::hex << gc;
}

// A filter reads its source from the work image: run on a layer other than
// the one an earlier command left there, it must still filter its own.
TEST_F(PlayerReplay, FilterOnAnotherLayerThanTheWorkImageHolds)
{
    const std::vector<Op> ops = {{opPasteNew, 2205769910u, 281090923u, 2734719249u, 2468128493u, {}},
                                 {opFill, 0, 0, 0x3366AA, 0x2A1F, {}},
                                 {opPasteNew, 1, 7, 9, 0x51, {}},
                                 {opFilter, 0, 2, 0, 0, {}},   // blur of layer 0
                                 {opFilter, 0, 7, 0, 0, {}}};  // median of layer 0
    std::string why;
    EXPECT_TRUE(roundTrip(ops, why)) << why;
}

// An applied free transform rewrites the layer behind the work image; an
// undone stroke over the moved area then reloads part of it. The stroke
// after must see the same pixels live as in the replay, where the undone
// stroke never happened.
TEST_F(PlayerReplay, StrokeAfterAnUndoneStrokeOverATransformedLayer)
{
    auto stroke = [](uint32_t engine, float y) {
        Op o{opStroke, 0, engine, 0xC03020, strokeD(6, 0, 0, 0), {}};
        for (int j = 0; j < 14; ++j) o.pts.push_back({float(3 + 4 * j), y + float(j % 3), 0.8f});
        return o;
    };
    for (uint32_t engine : {0u, 1u, 2u}) {
        const std::vector<Op> ops = {{opFill, 0, 1, 0x3366AA, 0x2A1F, {}},  // a rectangle
                                     {opFreeTransform, 1, 1, 9, 8, {}},     // the layer, moved by (4, 3)
                                     stroke(engine, 20),
                                     {opUndo, 0, 0, 0, 0, {}},
                                     stroke(engine, 22)};
        std::string why;
        EXPECT_TRUE(roundTrip(ops, why)) << "engine " << engine << "\n" << why;
    }
}

// Deleting the selected part takes the layer's opacity away by the
// selection's weight (a soft ellipse, a rectangle), or on a layer whose
// transparency is protected paints the given colour there; without a
// selection nothing happens and nothing is recorded.
TEST_F(PlayerReplay, DeleteSelectedPartReplays)
{
    const Op fill{opFill, 0, 0, 0x3366AA, 0x2A1F, {}};  // whole layer, opaque
    const Op rect{opSelectRect, 0, 6, 30, 40, {}}, ellipse{opSelectEllipse, 0, 10, 33, 41, {}};
    const Op del{opDeleteSelected, 0, 0x80C0E0, 0, 0, {}};
    const Op protect{opMaskProtect, 0, 2, 0, 0, {}};  // protected
    struct Case {
        const char* what;
        std::vector<Op> ops;
        bool erased;  // some pixel lost opacity
    };
    const Case cases[] = {
        {"rectangle", {fill, rect, del}, true},
        {"soft ellipse", {fill, ellipse, del}, true},
        {"protected layer", {fill, protect, rect, del}, false},
        {"twice, then a stroke", {fill, ellipse, del, del, {opStroke, 0, 1, 0x204060, strokeD(5, 0, 0, 0), {{3, 3, 1}, {60, 40, 1}}}}, true},
    };
    for (const Case& c : cases) {
        std::string why;
        SavedStream s;
        paperhistory::Snapshot live;
        EXPECT_TRUE(roundTrip(c.ops, why, &s, &live)) << c.what << "\n" << why;
        EXPECT_TRUE(seenCodes.count(6 << 8 | 5)) << c.what;
        // What the delete did, on a paper of its own.
        PaperUnderTest p;
        ASSERT_TRUE(p.create(64, 48));
        for (const Op& o : c.ops) runOp(*p.paper, p.flow.get(), main, palette, o);
        const CBlockVMTC& img = *p.paper->getLayerData(0)->imageTC;
        bool lost = false, tinted = false;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                lost |= (img.getColor(x, y) >> 24) < 255;
                tinted |= (img.getColor(x, y) & 0xFFFFFF) == 0x80C0E0;
            }
        EXPECT_EQ(lost, c.erased) << c.what;
        if (!c.erased) EXPECT_TRUE(tinted) << c.what;
        seenCodes.clear();
    }
    // No selection: refused, nothing recorded.
    PaperUnderTest p;
    ASSERT_TRUE(p.create(64, 48));
    runOp(*p.paper, p.flow.get(), main, palette, fill);
    const uint32_t len = p.paper->eventMngr->curLength;
    EXPECT_FALSE(p.paper->eventDeleteSelected(p.flow.get(), 0, 0xFFFFFF, true, true));
    EXPECT_EQ(p.paper->eventMngr->curLength, len);
}

// Text painted with the brush (each engine's stroke before it) and text made
// the selection, new, added, subtracted and intersected, replay from the recorded coverage with its
// font and text records; the painted text really changed the layer.
TEST_F(PlayerReplay, TextReplaysFromItsCoverage)
{
    const Op fill{opFill, 0, 0, 0x3366AA, 0x2A1F, {}};
    // b % 3 == 0: the selection; c % 4: the mask-add type.
    const Op painted{opText, 7, 0x20C041, 13, 9, {}}, painted2{opText, 99, 0xC02042, 30, 20, {}};
    const Op selNew{opText, 5, 0x30, 12, 5, {}}, selAdd{opText, 6, 0x33, 25, 21, {}};  // new, add
    const Op selSub{opText, 7, 0x36, 14, 9, {}}, selAnd{opText, 8, 0x39, 27, 11, {}};  // subtract, intersect
    const std::vector<std::vector<Op>> cases = {
        {painted},
        {fill, painted, painted2},
        {selNew, selAdd, {opFill, 0, 0, 0x8040A0, 0x2A1F, {}}},
        {selNew, selAdd, selSub, selAnd, {opFill, 0, 0, 0x8040A0, 0x2A1F, {}}},
        {painted, {opUndo, 0, 0, 0, 0, {}}, painted2},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string why;
        SavedStream s;
        paperhistory::Snapshot live, blank;
        EXPECT_TRUE(roundTrip(cases[n], why, &s, &live)) << "case " << n << "\n" << why;
        ASSERT_TRUE(roundTrip({}, why, nullptr, &blank));
        EXPECT_FALSE(live == blank) << "case " << n;
        EXPECT_TRUE(seenCodes.count(13 << 8 | 16) || seenCodes.count(13 << 8 | 17)) << "case " << n;
        for (uint8_t c : {evStatus::scFontAttr, evStatus::scFontText})
            EXPECT_TRUE(seenStatus.count(c)) << "case " << n << " status " << int(c);
        seenCodes.clear();
        seenStatus.clear();
    }
}

// On a layer smaller than the work image a stroke also paints beyond the
// layer. Undone, it must not leave that behind for a smudge stroke near the
// edge to pick up: the replay never had it.
TEST_F(PlayerReplay, SmudgeNearTheEdgeOfASmallLayerAfterAnUndoneStroke)
{
    // A 51 x 38 layer, moved up by 10, the only one left.
    const Op addSmall{opLayerAddEx, 639297386u, 3085440353u, 513903671u, 3054871738u, {}};
    const Op dropFirst{opLayerDelete, 3627604464u, 2973945209u, 1595725417u, 1896839605u, {}};
    // Engine 5, double smudge through the work alpha, an image nib; then an
    // engine-4 shape-tool smudge with another image nib.
    const Op flowAlpha{opStroke, 453436637u, 4014902021u, 1136273718u, 1470876756u,
                       {{57.5f, 32.0f, 0.15f}, {13.3f, 40.7f, 0.88f}, {50.6f, 47.7f, 0.19f}, {15.3f, 24.6f, 0.69f},
                        {59.1f, 27.7f, 0.75f}, {50.8f, 3.3f, 0.83f}, {26.2f, 26.4f, 0.61f}, {7.1f, 40.4f, 0.71f},
                        {53.7f, 28.0f, 0.94f}, {32.9f, 20.9f, 0.97f}, {25.6f, 14.8f, 0.51f}, {57.5f, 13.1f, 0.35f},
                        {46.9f, 35.5f, 0.93f}, {13.7f, 42.0f, 0.84f}, {36.7f, 39.7f, 0.86f}, {63.0f, 36.7f, 0.11f},
                        {25.7f, 35.0f, 0.37f}, {35.4f, 21.9f, 0.5f}}};
    const Op smudge{opStroke, 1299172266u, 2113046533u, 1392100033u, 410664779u,
                    {{67.9f, 31.6f, 0.34f}, {42.4f, 0.2f, 0.44f}, {67.3f, 9.9f, 0.55f}, {-3.9f, 11.1f, 0.13f},
                     {34.2f, 2.8f, 0.79f}, {12.8f, 31.6f, 0.61f}, {17.5f, 14.6f, 0.46f}, {56.6f, 22.2f, 0.58f},
                     {34.1f, 4.2f, 0.66f}, {16.3f, 13.4f, 0.74f}, {10.4f, 48.2f, 0.54f}, {29.8f, 44.0f, 0.15f}}};
    std::string why;
    EXPECT_TRUE(roundTrip({addSmall, dropFirst, flowAlpha, {opUndo, 0, 0, 0, 0, {}}, smudge}, why)) << why;
}

// A new layer or mask is named from a counter. The stream takes an undone
// add back, so the live counter must go back with it (and forward on redo):
// the next new layer is named as the replay names it.
TEST_F(PlayerReplay, CaptionsAfterAnUndoneAdd)
{
    const Op add{opLayerAdd, 0, 1, 0, 0, {}}, addEx{opLayerAddEx, 0, 1, 0, 0, {}};
    const Op pasteNew{opPasteNew, 0, 3, 4, 5, {}}, maskNew{opMaskList, 0, 0, 0, 0, {}};
    const Op maskDup{opMaskList, 0, 1, 0, 0, {}};  // a duplicate takes no name from the counter
    const Op undo{opUndo, 0, 0, 0, 0, {}}, redo{opRedo, 0, 0, 0, 0, {}};
    const std::vector<std::vector<Op>> cases = {
        {add, undo, add},
        {addEx, undo, add},
        {pasteNew, undo, add},
        {add, add, undo, undo, add},
        {add, undo, redo, add},
        {maskNew, undo, maskNew},
        {maskNew, maskDup, undo, maskNew},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string why;
        EXPECT_TRUE(roundTrip(cases[n], why)) << "case " << n << "\n" << why;
    }
}

// The player reaches a mask to remove by activating it; removing a mask
// that is not the active one must leave the active one as live.
TEST_F(PlayerReplay, RemovingAMaskThatIsNotTheActiveOne)
{
    auto mask = [](uint32_t cmd, uint32_t at) { return Op{opMaskList, 0, cmd, at, 0, {}}; };
    enum { insert = 0, activate = 2, remove = 3 };
    const std::vector<std::vector<Op>> cases = {
        {mask(insert, 0), mask(insert, 0), mask(remove, 1)},                      // below the active one
        {mask(insert, 0), mask(insert, 0), mask(activate, 2), mask(remove, 0)},  // above it
        {mask(insert, 0), mask(activate, 1), mask(remove, 0)},
        {mask(insert, 0), mask(insert, 0), mask(activate, 1), mask(remove, 1)},  // the active one itself
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string why;
        EXPECT_TRUE(roundTrip(cases[n], why)) << "case " << n << "\n" << why;
    }
}

// A layer turned on its side grows the work image; once the turn is undone
// the work image must be as a replay (which never had the turn) finds it,
// or a smudge along the layer's edge reads what lies beyond it differently.
TEST_F(PlayerReplay, SmudgeAlongTheEdgeAfterAnUndoneTurn)
{
    const Op turn{opLayerTurn, 0, 2, 1, 0, {}}, undo{opUndo, 0, 0, 0, 0, {}};
    const Op fill{opFill, 0, 1, 0x2060C0u, 0x2F00u | 40u, {}};  // a band over the lower half
    for (uint32_t engine : {1u, 2u})
        for (uint32_t nib : {0u, 2u}) {
            Op smudge{opStroke, 0, engine, 0xC04020u, strokeD(6, PRMODE_RubSingle, 0, nib), {}};
            for (int j = 0; j < 16; ++j) smudge.pts.push_back({float(2 + 4 * j), 44.5f + float(j % 4), 0.8f});
            std::string why;
            EXPECT_TRUE(roundTrip({turn, undo, fill, smudge}, why)) << "engine " << engine + 3 << " nib " << nib << "\n" << why;
        }
}

// Live, an undo makes the layer it touched the active one; the stream only
// drops the undone unit, and the next target record, the same as the one
// before that unit, must still bring the replay onto that layer.
TEST_F(PlayerReplay, TheLayerAnUndoActivatesIsActiveInTheReplay)
{
    const Op add{opLayerAdd, 0, 1, 0, 0, {}}, clearBelow{opLayerClear, 0, 0, 0, 0, {}}, undo{opUndo, 0, 0, 0, 0, {}};
    const Op stroke{opStroke, 0, 1, 0x208040u, strokeD(5, 0, 0, 0), {{4, 4, 0.9f}, {30, 20, 0.9f}, {60, 40, 0.9f}}};
    const std::vector<std::vector<Op>> cases = {
        {add, clearBelow, undo, {opLayerTrans, 0, 100, 0, 0, {}}},
        {add, clearBelow, undo, stroke},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string why;
        EXPECT_TRUE(roundTrip(cases[n], why)) << "case " << n << "\n" << why;
    }
}

// A layer made active from the layer panel has no event of its own; a
// paint operation on it, undone, leaves it active live (the layer the undo
// touched), and the stream must end on it too, also after a redo of an
// operation on another layer, a command after the undo, an undo that makes
// another layer active, or an activation that nothing follows.
TEST_F(PlayerReplay, TheActiveLayerAfterAnUndoneOperationOnAnActivatedLayer)
{
    const Op add{opLayerAdd, 0, 1, 0, 0, {}}, undo{opUndo, 0, 0, 0, 0, {}}, redo{opRedo, 0, 0, 0, 0, {}};
    const Op stroke{opStroke, 0, 1, 0x208040u, strokeD(5, 0, 0, 0), {{4, 4, 0.9f}, {30, 20, 0.9f}, {60, 40, 0.9f}}};
    const Op figure{opFill, 0, 1, 0x3366AA, 0x2A1F, {}}, fill{opFill, 0, 0, 0x3366AA, 0x2A1F, {}};
    const Op text{opText, 7, 0x20C041, 13, 9, {}}, opacity{opLayerTrans, 0, 100, 0, 0, {}};
    const Op activate0{opActivate, 0, 0, 0, 0, {}}, activate1{opActivate, 1, 0, 0, 0, {}};
    const std::vector<std::vector<Op>> cases = {
        {add, activate0, stroke, undo},
        {add, activate0, figure, undo},
        {add, activate0, fill, undo},
        {add, activate0, text, undo},
        {add, activate0, opacity, undo},
        {add, activate0, stroke, undo, undo},
        {add, activate0, stroke, activate1, fill, undo, undo, redo},
        {add, stroke, activate0, fill, undo, activate1, undo},
        {add, activate0, stroke, undo, {opLayerDelete, 5, 0, 0, 0, {}}},
        // The undo itself makes the layer it touched active, and nothing follows.
        {add, {opLayerClear, 0, 0, 0, 0, {}}, undo},
        {add, {opLayerClear, 0, 0, 0, 0, {}}, undo, redo},
        {add, {opLayerClear, 0, 0, 0, 0, {}}, activate1, opacity, undo, undo, redo},
        // Activated, and nothing follows.
        {add, stroke, activate0},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string why;
        EXPECT_TRUE(roundTrip(cases[n], why)) << "case " << n << "\n" << describe(cases[n]) << why;
    }
}

TEST_F(PlayerReplay, SeededSequencesReplayByteForByte)
{
    std::set<OpKind> kinds;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const std::vector<Op> ops = makeOps(seed, 40);
        for (const Op& o : ops) kinds.insert(o.kind);
        std::string why;
        SavedStream s;
        if (roundTrip(ops, why, &s, nullptr, rpAll)) {
            EXPECT_GT(s.units, 12u) << "seed " << seed << ": most operations should have been recorded";
            continue;
        }
        const std::vector<Op> small = shrink(ops, rpAll);
        std::string smallWhy;
        roundTrip(small, smallWhy, nullptr, nullptr, rpAll);
        ADD_FAILURE() << "seed " << seed << ": " << why << "\nshortest failing list:\n"
                      << describe(small) << smallWhy;
    }
    for (int k = 0; k < opKindCount; ++k)
        if (k != opUndo && k != opRedo) EXPECT_TRUE(kinds.count(OpKind(k))) << kOpNames[k];
    // The sequences reached every stroke begin (each engine, corrected and
    // shape), the layer, selection and image groups and the filters.
    for (uint8_t g : {4, 5, 6, 10, 12, 13, 17, 18, 23, 24, 48, 49, 80, 81}) EXPECT_TRUE(seenGroups.count(g)) << int(g);
    EXPECT_TRUE(seenGroups.count(32) || seenGroups.count(33) || seenGroups.count(34));
    // Stored tones and tones named again by serial; the gradient's line,
    // kind and colours.
    for (uint8_t c : {36, 37, 4, 5, 40}) EXPECT_TRUE(seenStatus.count(c)) << "status " << int(c);
    // The colour range and free transforms (expand and shrink, which the
    // random lists seldom reach with a selection, have their own test).
    for (uint16_t gc : {13 << 8 | 32, 10 << 8 | 32}) EXPECT_TRUE(seenCodes.count(gc)) << std::hex << gc;
    EXPECT_TRUE(seenCodes.count(4 << 8 | 56) || seenCodes.count(4 << 8 | 57));
    // Deleting the selected part, text painted and made the selection, and
    // the gradient fill.
    for (uint16_t gc : {6 << 8 | 5, 13 << 8 | 16, 13 << 8 | 17, 6 << 8 | 2}) EXPECT_TRUE(seenCodes.count(gc)) << std::hex << gc;
    // Selection polygons with half-pixel vertices.
    EXPECT_TRUE(seenCodes.count(10 << 8 | 18));
}

// Many more seeds, longer sessions, every path: on request (see sweepOnRequest).
TEST_F(PlayerReplay, Sweep) { sweepOnRequest(rpAll); }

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
