// Record -> replay: every built filter recorded on one paper replays through
// its entry onto a fresh copy with the same pixels; hostile values are refused
// before any kernel runs; the repeat state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "tests/support/test_support.h"

#include "filter_fixture.h"
#include "filters/geometry_filters.h"

using namespace filtertest;
using Bytes = std::vector<uint8_t>;

namespace {

// The header fields are written exactly as given and never derived from the block, so a case can
// make them disagree. For example, count 2 with allLen 216 followed by one 108-byte block, or an
// allLen of 100 that is not count × eachLen.
Bytes complexPacket(uint16_t count, uint16_t eachLen, uint16_t allLen, const Bytes& block)
{
    SEvFilterComplex h{};
    h.count = count;
    h.eachLen = eachLen;
    h.allLen = allLen;
    Bytes b(sizeof h);
    std::memcpy(b.data(), &h, sizeof h);
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

// The block starts from the initFltCustom defaults and changes only matrix cell 12 and the scale.
// The hostile cases use this to reach the zero-divisor check (scale 0) and the sum-overflow check
// (a weight of 100000000) while every other field stays valid.
Bytes customBlock(int32_t w0, int32_t scale)
{
    SFltCustom c;
    fltObj::initFltCustom(c);
    c.matrix[12] = w0;
    c.scale = scale;
    Bytes b(sizeof c);
    std::memcpy(b.data(), &c, sizeof c);
    return b;
}

// The fuzz target's input: group, code, the player's protection, payload.
Bytes fuzzInput(uint8_t group, uint8_t code, const Bytes& payload)
{
    // The third byte, which the fuzz target reads as the player's protection, is 0. This matches
    // the false that these tests pass to playFilterPacket, so a stored seed replays under the same
    // condition that produced its outcome here.
    Bytes b = {group, code, 0};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}


// A version-0 floor packet with its planes drawn from the layer, edited.
template <class Edit> Bytes legacyFloor(Edit edit)
{
    // The edit runs on the filled parameter struct before it is packed. Each case therefore
    // changes exactly one field, such as pitch, head, x or skyheight, and every other value stays
    // as drawn from the layer.
    SFltFloorParam f = floorParam(0);
    edit(f);
    return floorPacket(f);
}

}  // namespace

// A fixture for the replay tests that adds a helper to set filter parameters away from their
// neutral values.
class Replay : public FilterTest {
protected:
    // The parameters are set away from neutral so that each filter really changes the pixels. A
    // payload field that is dropped or misread on replay then shows up as a pixel difference,
    // instead of two untouched layers comparing equal.
    void nonNeutral()
    {
        fltLast::SLastParams& l = fltLast::last();
        l.brightnessContrast = {15, 30, true, true};
        l.gamma = {0.7f, 1.3f, 1.8f, false, true};
        l.hueSaturation = {40, 30, -20, false, true, true};
        l.levels.middle[0] = 80;
        l.levels.inMin[1] = 20;
        l.levels.outMax[3] = 200;
        l.levels.linear = false;
        l.posterize.levels = 5;
        l.threshold.threshold = 100;
        l.median.radius = 2;
        l.motionBlur = {30, 6, false};
        l.noise = {30, false, true};
        l.sharpenCustom.amount = 0.5f;
        l.difuse = {3, 1, false, true};
        l.gaussianBlur.sigma = 2.0f;
        l.radialBlur.amount = 5;
        l.radialBlur.cx = 40;
        // geometry filters: a free angle and a mirrored reduction
        Rotate4::last().angle = -30.0f;
        Scale4::last().widthPct = 70.0f;
        Scale4::last().heightPct = -60.0f;
    }
};

// Each filter is run once on paper a, which records a command. That command's payload is then
// played on a fresh paper b, and the two layers must match.
TEST_F(Replay, EveryBuiltFilterReplaysToTheSamePixels)
{
    nonNeutral();
    // The 23 × 17 test pattern is used as the starting layer for every filter, on both papers.
    const Grid in = pattern(23, 17);
    int tried = 0;
    // The loop runs one index past the table. That extra index stands for execEditDens2A, which
    // has no row in the table and is run through its own entry.
    for (size_t k = 0; k <= flt4::kFilterTableCount; ++k) {
        const bool dens = k == flt4::kFilterTableCount;
        const flt4::SFilterRow* row = dens ? nullptr : &flt4::kFilterTable[k];
        // Rows without an exec function are skipped and not counted in tried.
        if (!dens && !row->exec) continue;
        SCOPED_TRACE(dens ? "ActEditDens2A" : row->action);
        auto a = rig(23, 17, in);
        // The mask covers only 20 × 15 of the 23 × 17 layer, with a weight of 200 rather than 255.
        // The comparison therefore covers partial blending inside the selection as well as the
        // pixels left outside it.
        select(a, 20, 15, std::vector<uint8_t>(300, 200));
        // The event length is taken before the run, so that commandsFrom returns only the commands
        // this filter appended.
        const uint32_t from = a.paper->eventMngr->curLength;
        ASSERT_TRUE(dens ? flt4::execEditDens2A(*a.paper, a.flow.get(), 0)
                         : row->exec(*a.paper, a.flow.get(), 0, true));
        const auto cmds = commandsFrom(*a.paper->eventMngr, from);
        // Each filter must record exactly one command. A filter that records none, or splits its
        // work across several, fails here.
        ASSERT_EQ(cmds.size(), 1u);
        // The luminance-to-alpha entry has no table row, so there is no expected group or code to
        // check it against.
        if (!dens) {
            EXPECT_EQ(cmds[0].group, row->group);
            EXPECT_EQ(cmds[0].code, row->code);
        }
        auto b = rig(23, 17, in);
        select(b, 20, 15, std::vector<uint8_t>(300, 200));
        const uint32_t bFrom = b.paper->eventMngr->curLength;
        std::string report;
        // The packet is built straight from the recorded group, code and payload bytes, so the
        // replay sees exactly what was stored.
        const flt4::SFilterPacket pkt{uint8_t(cmds[0].group), uint8_t(cmds[0].code), cmds[0].payload.data(),
                                      uint32_t(cmds[0].payload.size())};
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), pkt, false, false, &report)) << report;
        // The recorded input is kept as a fuzz seed named after the action, giving the replay fuzz
        // target one valid input per filter.
        keepSeed("fuzz/filter_replay", std::string(dens ? "ActEditDens2A" : row->action) + ".bin",
             fuzzInput(pkt.group, pkt.code, cmds[0].payload));
        EXPECT_EQ(layerOf(b), layerOf(a)) << hexGrid(layerOf(b), 23);
        // Replaying must neither append events nor leave an undo step. Otherwise a replay would
        // record itself again.
        EXPECT_TRUE(commandsFrom(*b.paper->eventMngr, bFrom).empty()) << "a replay records nothing";
        EXPECT_FALSE(b.paper->CanLayerUndo(0));
        ++tried;
    }
    // The floor of 20 makes the test fail if most table rows lost their exec functions, rather
    // than passing on a handful of filters.
    EXPECT_GE(tried, 20);
}

// Each hostile packet must be refused with a report, and the layer must stay untouched. This shows
// that the values are checked before any kernel writes pixels.
TEST_F(Replay, HostileValuesAreRefusedBeforeAnyKernelRuns)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase {
        const char* what;
        uint8_t group, code;
        Bytes payload;
    };
    const std::vector<SCase> cases = {
        {"brightness far out", 34, 62, cellPacket(0, {1000000, 0, 1, 0})},
        {"contrast below -100", 34, 62, cellPacket(0, {0, -101, 1, 0})},
        {"gamma NaN", 34, 24, cellPacket(0, {f2i(nan), f2i(1), f2i(1), 0})},
        {"gamma 0", 34, 24, cellPacket(0, {f2i(1), f2i(0), f2i(1), 0})},
        {"gamma negative", 34, 24, cellPacket(0, {f2i(1), f2i(1), f2i(-1), 0})},
        {"hue beyond a turn", 34, 61, cellPacket(0, {1000, 0, 0, 0})},
        {"saturation above 100", 34, 61, cellPacket(0, {0, 101, 0, 0})},
        {"lightness below -100", 34, 61, cellPacket(0, {0, 0, -128, 0})},
        {"radial centre overflows", 33, 66, cellPacket(0, {30000, 0x00010005})},
        {"motion angle infinite", 33, 4, cellPacket(0, {5, f2i(inf)})},
        {"sigma NaN", 33, 67, cellPacket(0, {f2i(nan), 0})},
        {"sigma infinite", 33, 67, cellPacket(0, {f2i(inf), 0})},
        {"noise amount negative", 34, 25, cellPacket(0, {-1, 0, 5, 0})},
        {"noise amount huge", 34, 25, cellPacket(0, {70000, 0, 5, 0})},
        {"sharpen amount negative", 33, 14, cellPacket(0, {f2i(-0.5f), 0})},
        {"sharpen amount NaN", 33, 14, cellPacket(0, {f2i(nan), 0})},
        {"diffuse range negative", 34, 59, cellPacket(0, {-1, 0, 5, 0})},
        {"diffuse range huge", 34, 59, cellPacket(0, {40000, 0, 5, 0})},
        {"diffuse mode 3", 34, 59, cellPacket(0, {2, 3, 5, 0})},
        {"emboss height NaN", 34, 50, cellPacket(0, {0, f2i(nan), 100, 0})},
        {"emboss height huge", 34, 50, cellPacket(0, {0, f2i(1e9f), 100, 0})},
        {"emboss amount huge", 34, 50, cellPacket(0, {0, f2i(3.0f), 2000000000, 0})},
        {"custom: two items, one block", 38, 51, complexPacket(2, 108, 216, customBlock(1, 1))},
        {"custom: allLen not count x eachLen", 38, 51, complexPacket(1, 108, 100, customBlock(1, 1))},
        {"custom: block shorter than allLen", 38, 51, complexPacket(1, 108, 108, Bytes(50, 0))},
        {"custom: eachLen not 108", 38, 51, complexPacket(1, 100, 100, Bytes(100, 0))},
        {"custom: scale 0", 38, 51, complexPacket(1, 108, 108, customBlock(1, 0))},
        {"custom: weight overflows the sums", 38, 51, complexPacket(1, 108, 108, customBlock(100000000, 1))},
        {"complex head cut short", 38, 51, Bytes(20, 0)},
        {"two cells where four belong", 34, 62, cellPacket(0, {0, 0})},
        {"cells on a packet of none", 32, 87, cellPacket(0, {0, 0})},
        {"group unknown", 36, 87, cellPacket(0, {})},
        {"layer that does not exist", 32, 87, cellPacket(999, {})},
        {"filter not built", 32, 99, cellPacket(0, {})},
        // geometry filters: angles, target sizes, modes and phases
        {"rotate NaN", 33, 97, cellPacket(0, {f2i(nan), 1 << 8})},
        {"old rotate infinite", 33, 58, cellPacket(0, {f2i(inf), 1 << 8})},
        {"scale width overflowing", 34, 96, cellPacket(0, {70000, 5, 1 << 8, 0})},
        {"scale height minimal int", 34, 57, cellPacket(0, {5, std::numeric_limits<int32_t>::min(), 1 << 8, 0})},
        {"polar mode 2", 33, 98, cellPacket(0, {2, 0})},
        {"old polar mode 0xFF", 33, 55, cellPacket(0, {0xFF, 0})},
        {"wave phase NaN", 33, 85, cellPacket(0, {0x01010A0A, f2i(nan)})},
        {"old wave phase infinite", 33, 69, cellPacket(0, {0x01010A0A, f2i(inf)})},
        {"rotate on a four-cell packet", 34, 97, cellPacket(0, {0, 0, 0, 0})},
        // clouds, plasma, clouds/rock: blend modes past the table, tiles without area
        {"clouds blend mode 22", 34, 70, cellPacket(0, {0, -1, 5, 256 | 22 << 16 | int32_t(0xFF000000u)})},
        {"clouds blend mode 127", 34, 70, cellPacket(0, {0, -1, 5, 256 | 0xFF << 16})},
        {"plasma blend mode 22", 34, 71, cellPacket(0, {5, 256 << 16, 22 | 0xFF << 8, 0})},
        {"rock tile width 0", 35, 72, cellPacket(0, {0, -1, 5, 0 | 8 << 16, 100, 0})},
        {"rock tile height 0", 35, 72, cellPacket(0, {0, -1, 5, 8, 100 | 10 << 16, 0})},
        {"old clouds tile width 0", 35, 37, cellPacket(0, {0, -1, 5, 0 | 8 << 16, 100, 0})},
        {"old rock tile height 0", 35, 38, cellPacket(0, {0, -1, 5, 8, 100 | 10 << 16, 0})},
        // the older tiles: colour counts past the three cells, triangles below 2 pixels
        {"old tiles no colours", 34, 36, cellPacket(0, {0 | 0 << 8 | 8 << 16, -1, -1, -1})},
        {"old tiles four colours", 34, 36, cellPacket(0, {4 | 0 << 8 | 8 << 16, -1, -1, -1})},
        {"old triangles size 1", 34, 36, cellPacket(0, {2 | 1 << 8 | 1 << 16, -1, -1, -1})},
        // the older wave and twirl: Singles that reach cos, sin and 16.16 tables
        {"event 35 wave strength NaN", 35, 35, cellPacket(0, {f2i(nan), f2i(1), f2i(1), f2i(1), 0, 0})},
        {"event 35 wave phase infinite", 35, 35, cellPacket(0, {f2i(1), f2i(1), f2i(1), f2i(1), f2i(inf), 0})},
        {"event 33 twirl angle NaN", 34, 33, cellPacket(0, {f2i(nan), 0, f2i(0.5f), f2i(0.5f)})},
        {"event 33 twirl centre infinite", 34, 33, cellPacket(0, {f2i(0.5f), 0, f2i(inf), f2i(0.5f)})},
        // the older gaussian blur and emboss, the first generation
        {"event 10 amount NaN", 33, 10, cellPacket(0, {f2i(nan), 0})},
        {"event 10 amount huge", 33, 10, cellPacket(0, {f2i(1e30f), 0})},
        {"event 21 one level", 33, 21, cellPacket(0, {1, 0})},
        {"event 21 255 levels", 33, 21, cellPacket(0, {255, 0})},
        {"event 16 mid at inMax", 35, 16, cellPacket(0, {0, 200, 200, 0, 255, 0})},
        {"event 16 outMax past a byte", 35, 16, cellPacket(0, {0, 100, 200, 0, 256, 0})},
        {"event 39 lights of 50 bytes", 38, 39, complexPacket(1, 50, 50, Bytes(50, 0))},
        {"event 19 saturation past 100", 34, 19, cellPacket(0, {0, 101, 0, 0})},
        {"event 19 hue far out", 34, 19, cellPacket(0, {1 << 20, 0, 0, 0})},
        {"event 18 contrast past 100", 33, 18, cellPacket(0, {101, 0})},
        {"event 17 gamma 0", 34, 17, cellPacket(0, {f2i(1), f2i(0), f2i(1), 0})},
        {"event 22 amount negative", 33, 22, cellPacket(0, {-1, 0})},
        {"event 23 cells of 1", 33, 23, cellPacket(0, {1, 0})},
        {"event 23 cells past 1024", 33, 23, cellPacket(0, {5000, 0})},
        {"event 2 distance 0", 33, 2, cellPacket(0, {0, f2i(1)})},
        {"event 2 angle NaN", 33, 2, cellPacket(0, {3, f2i(nan)})},
        {"event 3 centre far out", 34, 3, cellPacket(0, {5, 1 << 30, 0, 0})},
        {"event 32 sigma NaN", 33, 32, cellPacket(0, {f2i(nan), 0})},
        {"event 34 angle infinite", 33, 34, cellPacket(0, {f2i(inf), f2i(1)})},
        {"event 34 height huge", 33, 34, cellPacket(0, {f2i(1), f2i(1e9f)})},
        // the version-0 floor: numbers its doubles and 16.16 samples cannot carry
        {"legacy floor pitch NaN", 38, 99, legacyFloor([&](SFltFloorParam& f) { f.pitch = nan; })},
        {"legacy floor heading infinite", 38, 40, legacyFloor([&](SFltFloorParam& f) { f.head = inf; })},
        {"legacy floor camera far out", 38, 99, legacyFloor([](SFltFloorParam& f) { f.x = 20000; })},
        {"legacy floor sky height huge", 38, 99, legacyFloor([](SFltFloorParam& f) { f.skyheight = 200000; })},
        {"legacy floor block cut short", 38, 99, complexPacket(1, 63, 63, Bytes(40, 0))},
    };
    // A small 6 × 5 layer is enough here, because every case must be refused before any pixel
    // work.
    const Grid in = pattern(6, 5);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rig(6, 5, in);
        std::string report;
        const flt4::SFilterPacket pkt{c.group, c.code, c.payload.data(), uint32_t(c.payload.size())};
        // The report is also required to be non-empty, so a refusal must say why it failed.
        EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), pkt, false, false, &report));
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(layerOf(r), in);
        // The file name is built from the case text. For example, "custom: scale 0" becomes
        // "filter_custom: scale 0.bin", then "filter_custom:_scale_0.bin", and finally
        // "filter_custom_scale_0.bin".
        std::string name = std::string("filter_") + c.what + ".bin";
        std::replace(name.begin(), name.end(), ' ', '_');
        name.erase(std::remove_if(name.begin(), name.end(), [](char ch) { return ch == ':' || ch == ','; }),
                   name.end());
        keepSeed("bad", name, fuzzInput(c.group, c.code, c.payload));
    }
    // The same packets within range replay: the table refuses only what it must.
    auto r = rig(6, 5, in);
    std::string report;
    const Bytes ok = cellPacket(0xFFFF, {100, -100, 1, 0});  // 65535: the active layer
    EXPECT_TRUE(flt4::playFilterPacket(*r.paper, r.flow.get(), {34, 62, ok.data(), uint32_t(ok.size())}, false,
                                       false, &report))
        << report;
}

TEST_F(Replay, DiffuseTakesThePlayersProtectionValue)
{
    // The layer is created protected, which is the fourth argument of rig.
    const Grid in = pattern(6, 5);
    auto r = rig(6, 5, in, true);
    const Bytes pkt = cellPacket(0, {1, 0, 5, 0});
    std::string report;
    // With the first flag false, diffuse on the protected layer is refused and the pixels stay as
    // they were.
    EXPECT_FALSE(flt4::playFilterPacket(*r.paper, r.flow.get(), {34, 59, pkt.data(), uint32_t(pkt.size())}, false,
                                        false, &report));
    EXPECT_EQ(layerOf(r), in);
    // The same bytes pass once that flag is true, so the outcome depends on the flag the player
    // supplies and not on the payload.
    EXPECT_TRUE(flt4::playFilterPacket(*r.paper, r.flow.get(), {34, 59, pkt.data(), uint32_t(pkt.size())}, true,
                                       false, &report));
}

TEST_F(Replay, RepeatStateFollowsTheLastCommand)
{
    // A fresh rig starts with no filter to repeat, so repeatFilter fails and both captions are
    // empty.
    auto r = rig(4, 4, pattern(4, 4));
    EXPECT_FALSE(flt4::canRepeatFilter());
    EXPECT_FALSE(flt4::repeatFilter(*r.paper, r.flow.get(), 0, true));
    EXPECT_EQ(flt4::repeatActionCaption(), "");
    // Posterize becomes the repeat target. The menu caption adds the accelerator suffix to the
    // plain caption.
    ASSERT_TRUE(flt4::execFilterPoster4(*r.paper, r.flow.get(), 0, false));
    std::string cap;
    flt4::getRepeatCaption(cap);
    EXPECT_EQ(cap, "ポスタリゼーション");
    EXPECT_EQ(flt4::repeatActionCaption(), "ポスタリゼーション(&L)");
    // Luminance to alpha runs and records, but it does not replace the repeat target.
    ASSERT_TRUE(flt4::execEditDens2A(*r.paper, r.flow.get(), 0));
    flt4::getRepeatCaption(cap);
    EXPECT_EQ(cap, "ポスタリゼーション") << "luminance to alpha is never the repeat target";
    const uint32_t from = r.paper->eventMngr->curLength;
    // Repeating records one posterize command (code 27) whose payload is layer 0 with the cells
    // {4, 0}.
    ASSERT_TRUE(flt4::repeatFilter(*r.paper, r.flow.get(), 0, true));
    const auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].code, 27);
    EXPECT_EQ(cmds[0].payload, cellPacket(0, {4, 0}));
    // The playing flag is reset straight after the check, so later tests do not run with filter
    // entries refused.
    window.playing = true;
    EXPECT_FALSE(flt4::execFilterMono(*r.paper, r.flow.get(), 0, false)) << "refused during a replay";
    window.playing = false;
}

// Old event codes and recorded layouts must replay through the same kernel as a direct run, giving
// equal pixels.
TEST_F(Replay, OldCodesAndRecordedLayoutsPickTheirKernels)
{
    const Grid in = pattern(9, 8);
    struct SCase {
        const char* what;
        uint8_t group, code;
        Bytes payload;
        fptrFilter4 kernel;
        sFltObj2 rec;
        int32_t len;
    };
    // The fields match the packed first cell: b0 is 6, b1 is 2, and the signed angle is in the
    // upper 16 bits. For -180 those bits are 0xFF4C (65536 - 180), which is why the packet uses
    // 0xFF4C0000.
    auto motion = [](int16_t angle) {
        sFltObj2 r{};
        r.data0.b0 = 6;
        r.data0.b1 = 2;
        r.data0.s1 = angle;
        return r;
    };
    const std::vector<SCase> cases = {
        {"event 0: the old 3 x 3 box", 32, 0, cellPacket(0, {}), Filters4::blurOld, {}, 0},
        {"event 64: the current blur", 32, 64, cellPacket(0, {}), Filters4::blur, {}, 0},
        {"event 1: the old 5 x 5 box", 32, 1, cellPacket(0, {}), Filters4::blurStrongOld, {}, 0},
        {"motion at -180", 33, 4, cellPacket(0, {6 | 2 << 8 | int32_t(0xFF4C0000u), 0}), Filters4::motionBlur,
         motion(-180), 8},
        {"motion at 180", 33, 4, cellPacket(0, {6 | 2 << 8 | 180 << 16, 0}), Filters4::motionBlur, motion(180), 8},
    };
    Grid old;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = rig(9, 8, in);
        // A len of 0 runs the kernel with no record. The three blur cases carry no parameters.
        ASSERT_TRUE(run(a, c.kernel, c.len ? &c.rec : nullptr, c.len));
        auto b = rig(9, 8, in);
        std::string report;
        ASSERT_TRUE(flt4::playFilterPacket(*b.paper, b.flow.get(), {c.group, c.code, c.payload.data(),
                                                                    uint32_t(c.payload.size())},
                                           false, false, &report))
            << report;
        EXPECT_EQ(layerOf(b), layerOf(a));
        // Code 0 comes before code 64 in the case list, so old already holds the old box result
        // when the current blur is compared with it. Reordering the cases would compare against an
        // empty grid.
        if (c.code == 0) old = layerOf(b);
        // The current blur must differ from the old 3 × 3 box. Routing code 64 to the old kernel
        // would fail here even though the replay matches its own run.
        if (c.code == 64) {
            EXPECT_NE(layerOf(b), old);
        }
    }
}
