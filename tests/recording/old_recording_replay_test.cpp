// Streams of older recorders replay as those recorders drew them: each case
// records a small stream live, marks it as an older recorder's where the
// version matters (the application record is the stream's first packet),
// replays it onto a fresh paper and compares the layer's pixels.
#include <algorithm>
#include <cstring>
#include <functional>

#include "filters/flt4.h"
#include "filters/flt_obj.h"
#include "filters/render_filters.h"
#include "recording/app_stat.h"
#include "tests/recording/event_player_fixture.h"

namespace {

using namespace playertest;
using Pixels = std::vector<uint32_t>;

Pixels layerPixels(const TPaper& p, int32_t idx)
{
    const CBlockVMTC* img = p.getLayerData(idx)->imageTC;
    Pixels px;
    for (int32_t y = 0; y < img->imageSize.y; ++y)
        for (int32_t x = 0; x < img->imageSize.x; ++x) px.push_back(img->PixelGet(x, y));
    return px;
}

// The recorder version a stream claims, in its application record.
void setRecorderVersion(SavedStream& s, uint16_t major, uint16_t minor)
{
    ASSERT_GE(s.bytes.size(), 2 + sizeof(SEvAppStat));
    ASSERT_EQ(s.bytes[0], 0);
    ASSERT_EQ(s.bytes[1], evAppStat::kStatusCode);
    std::memcpy(&s.bytes[2], &major, 2);
    std::memcpy(&s.bytes[4], &minor, 2);
}

using Filter = std::function<bool(TPaper&, TFlowImage*, int32_t idx, bool protect)>;

class OldRecordings : public PlayerTest {
protected:
    static constexpr int32_t kW = 24, kH = 18;

    // A paper whose second layer, transparent, holds an opaque block with a
    // colour ramp (protected or not), then the filter, all recorded.
    SavedStream record(bool protect, const Filter& filter, Pixels& live)
    {
        PaperUnderTest rec;
        EXPECT_TRUE(rec.create(kW, kH));
        TPaper& p = *rec.paper;
        EXPECT_TRUE(p.eventLayerAdd(rec.flow.get(), 1, kW, kH, LM_STD, 255, true, true));
        p.EventLayerActive(rec.flow.get(), 1);
        main.stroke.m_drawColor = 0x3070A0;
        EXPECT_TRUE(p.eventFillRect(rec.flow.get(), 1, {6, 5}, {17, 13}, true, true));
        if (protect) EXPECT_TRUE(p.eventLayerMaskProtected(1, 1, true));
        EXPECT_EQ(p.getLayerData(1)->maskProtected, protect);
        EXPECT_TRUE(filter(p, rec.flow.get(), 1, protect));
        live = layerPixels(p, 1);
        return saveStream(*p.eventMngr);
    }

    Pixels replay(const SavedStream& s, int32_t idx)
    {
        PaperUnderTest play;
        EXPECT_EQ(startReplay(play, s.bytes, s.units), ersOK);
        EXPECT_EQ(playAll(play, 1000), epsEnd);
        return play.paper->getLayerCount() > idx ? layerPixels(*play.paper, idx) : Pixels{};
    }
};

// Before 2.07 the recorder kept no protection for its filters: blurs and
// sharpens replay unprotected even on a protected layer (the block's edge
// takes alpha); from 2.07 on they follow the layer. The mosaic gets the
// player's value in its keep-alpha cell but also keeps alpha on a layer that
// is protected at replay, so it replays protected either way.
TEST_F(OldRecordings, FiltersOfRecordersBefore207ReplayUnprotected)
{
    struct SCase {
        const char* name;
        Filter run;
        bool layerKeepsAlpha = false;
    };
    using namespace flt4;
    CBlockVMTC* backup = nullptr;
    const SCase cases[] = {
        {"old blur 0", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterBlur(p, f, i, backup, true, false, pr); }},
        {"old blur more 1", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterBlurStrong(p, f, i, backup, true, false, pr); }},
        {"sharpen 12", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterSharp4(p, f, i, backup, true, pr); }},
        {"sharpen more 13", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterSharpStrong4(p, f, i, backup, true, pr); }},
        {"blur 64", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterBlur(p, f, i, backup, true, true, pr); }},
        {"blur more 65", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterBlurStrong(p, f, i, backup, true, true, pr); }},
        {"mosaic 26", [&](TPaper& p, TFlowImage* f, int32_t i, bool pr) { return playFilterMosaic4(p, f, i, backup, true, 4, pr); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels protectedLive, plainLive;
        SavedStream s = record(true, c.run, protectedLive);
        record(false, c.run, plainLive);
        ASSERT_NE(protectedLive, plainLive);  // the case shows the protection at all

        EXPECT_EQ(replay(s, 1), protectedLive);
        setRecorderVersion(s, 2, 7);
        EXPECT_EQ(replay(s, 1), protectedLive);
        setRecorderVersion(s, 2, 6);
        EXPECT_EQ(replay(s, 1), c.layerKeepsAlpha ? protectedLive : plainLive);
    }
}

// The render filters' blend modes 8 and 9: 8 (linear burn) subtracts the
// colour, 9 subtracts its negative. One colour in both cells makes the
// clouds a flat colour s, so every pixel shows the operator.
TEST_F(OldRecordings, CloudsWithBlendModesEightAndNineReplayTheirSubtractions)
{
    const uint32_t s = 0x00306090u;
    const uint8_t sc[3] = {0x90, 0x60, 0x30};  // B, G, R
    for (const uint8_t mode : {uint8_t(8), uint8_t(9)}) {
        SCOPED_TRACE(int(mode));
        Pixels before, live;
        const SavedStream st = record(
            false,
            [&](TPaper& p, TFlowImage* f, int32_t i, bool) {
                before = layerPixels(p, i);
                sFltObj4 r;
                fltObj::initFltObj4(r);
                r.data0.all = r.data1.all = int32_t(0xFF000000u | s);
                r.data2.all = 1234;
                r.data3.w0 = 256;
                r.data3.b2 = mode;
                r.data3.b3 = 255;
                return flt4::playFilterCloud(p, f, i, true, r);
            },
            live);
        ASSERT_EQ(live.size(), before.size());
        for (size_t k = 0; k < before.size(); ++k) {
            uint32_t want = before[k] & 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                const int d = int(before[k] >> (8 * ch) & 0xFF);
                const int v = mode == 8 ? d - sc[ch] : d - (255 - sc[ch]);
                want |= uint32_t(std::max(v, 0)) << (8 * ch);
            }
            if ((before[k] >> 24) == 0) continue;  // colour under no alpha is not shown
            ASSERT_EQ(live[k], want) << "pixel " << k << std::hex << " was " << before[k];
        }
        EXPECT_EQ(replay(st, 1), live);
    }
}

// A colour halftone stored with dot size 1 replays (only 0 is refused).
TEST_F(OldRecordings, HalftoneOfDotSizeOneReplays)
{
    Pixels before, live;
    const SavedStream s = record(
        false,
        [&](TPaper& p, TFlowImage* f, int32_t i, bool) {
            before = layerPixels(p, i);
            sFltObj4 r;
            fltObj::initFltObj4(r);
            r.data0.all = 1;
            r.data1.all = 18;
            r.data2.all = 72;
            CBlockVMTC* backup = nullptr;
            return flt4::playFilterHalftone(p, f, i, backup, true, r);
        },
        live);
    EXPECT_NE(live, before);
    EXPECT_EQ(replay(s, 1), live);
}

}  // namespace
