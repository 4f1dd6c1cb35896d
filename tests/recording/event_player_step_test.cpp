// Stepping a playback: one unit a step, strokes point by point when paced,
// pause, the end, errors that stay, the start results, the guard, and
// recording again from the play position.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "recording/imaging/map_dd.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

std::vector<uint8_t> cat(std::vector<uint8_t> a, std::initializer_list<uint8_t> b)
{
    a.insert(a.end(), b);
    return a;
}

class PlayerStep : public PlayerTest {
protected:
    // A paper with one level-2 stroke of n points after a layer opacity
    // change; units0 is the unit count before the stroke.
    SavedStream strokeStream(int n, uint32_t& units0, bool fin = false)
    {
        PaperUnderTest rec;
        EXPECT_TRUE(rec.create(64, 48));
        rec.paper->changePaintLevel(PAINT_LEVEL_zB2);
        EXPECT_TRUE(rec.paper->EventLayerTrans(0, 200, true));
        units0 = rec.paper->eventMngr->eventCnt;
        TStroke& st = main.stroke;
        st.m_drawLayer = 0;
        EXPECT_TRUE(rec.paper->strokeBegin(rec.flow.get(), &st, 2, 2, 0.5f, true));
        for (int k = 1; k < n; ++k) rec.paper->strokeAdd(rec.flow.get(), &st, 2.0f + k, 2.0f + k / 2, 0.5f, nullptr, true);
        sBox b{};
        rec.paper->strokeEnd(rec.flow.get(), &st, nullptr, b, true);
        live = paperhistory::snapshot(*rec.paper, false, true);
        if (fin) {
            EXPECT_TRUE(rec.paper->eventMngr->pushEventFin());
        }
        return saveStream(*rec.paper->eventMngr);
    }
    // Plays unpaced until units units are closed.
    void playUnits(PaperUnderTest& p, uint32_t units)
    {
        CEventMngr& m = *p.paper->eventMngr;
        while (m.playEventCnt < units) ASSERT_EQ(m.playEventSingle(), epsContinue);
    }
    paperhistory::Snapshot live;
};

// Paced, a stroke of 40 points in packets of 16, 16 and 8 takes 40 steps
// and its unit closes with the last; 33 points end with a final packet of one
// point, which ends the stroke in its own step.
TEST_F(PlayerStep, PacedStrokeTakesOneStepPerPoint)
{
    for (int points : {40, 33}) {
        uint32_t units0 = 0;
        const SavedStream s = strokeStream(points, units0);
        PaperUnderTest play;
        ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
        CEventMngr& m = *play.paper->eventMngr;
        playUnits(play, units0);
        m.setPlayWait(true);
        int steps = 0;
        while (m.playEventCnt == units0 && steps < 100) {
            ASSERT_EQ(m.playEventSingle(), epsContinue) << points << " step " << steps;
            ++steps;
        }
        EXPECT_EQ(steps, points);
        EXPECT_EQ(m.playEventSingle(), epsEnd);
        EXPECT_EQ(m.curStatus, esEnd);
        EXPECT_EQ(paperhistory::snapshot(*play.paper, false, true), live) << points;
    }
}

TEST_F(PlayerStep, PauseWaitsWithoutReadingAndStopMidStrokeFinishesIt)
{
    uint32_t units0 = 0;
    const SavedStream s = strokeStream(40, units0);
    PaperUnderTest play;
    ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
    CEventMngr& m = *play.paper->eventMngr;
    playUnits(play, units0);
    m.setPlayWait(true);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(m.playEventSingle(), epsContinue);
    const uint32_t pos = m.playTopPos;
    m.setPlayPause(true);
    EXPECT_TRUE(m.isPlayPaused());
    EXPECT_EQ(m.playEventSingle(), epsWait);
    EXPECT_EQ(m.playTopPos, pos);
    m.setPlayPause(false);
    // The stop command: the stroke is finished first.
    EXPECT_EQ(m.playStrokeToEnd(), epsContinue);
    EXPECT_EQ(m.playEventCnt, units0 + 1);
    EXPECT_EQ(paperhistory::snapshot(*play.paper, false, true), live);
    EXPECT_FLOAT_EQ(m.getPlayProgress(), float(units0 + 1) * 100.0f / float(s.units));
}

// A points packet whose count is 0 or 17 never plays: the scan refuses the
// stream it misaligns, or the step fails, and every later step answers the
// same error without reading on from inside the packet.
TEST_F(PlayerStep, BadPointCountFailsAndTheErrorStays)
{
    uint32_t units0 = 0;
    const SavedStream s = strokeStream(5, units0);
    // The only points packet is the final one (group 18).
    size_t at = 0;
    {
        PaperUnderTest probe;
        ASSERT_EQ(startReplay(probe, s.bytes, s.units), ersOK);
        CEventMngr& m = *probe.paper->eventMngr;
        SEventHdr h{};
        // Walk the stream from the start for the final points packet.
        uint32_t pos = 0;
        while (pos < m.curLength) {
            ASSERT_EQ(m.readAt(pos, &h, 2), 2u);
            if (h.group == 18) break;
            const int32_t n = m.getPacketSize(h, pos + 2);
            ASSERT_GE(n, 0);
            pos += 2 + uint32_t(n);
        }
        ASSERT_EQ(h.group, 18);
        at = pos;
    }
    for (uint8_t bad : {uint8_t(0), uint8_t(17)}) {
        std::vector<uint8_t> b = s.bytes;
        b[at + 1] = bad;
        {
            PaperUnderTest refused;
            EXPECT_EQ(startReplay(refused, b, s.units), ersErrQuery) << int(bad);
        }
        // Past the scan (as a stream changed after its start would be), the step refuses it.
        PaperUnderTest play;
        ASSERT_EQ(startReplay(play, s.bytes, s.units), ersOK);
        CEventMngr& m = *play.paper->eventMngr;
        ASSERT_EQ(m.writeAt(uint32_t(at + 1), &bad, 1), 1u);
        eEvPlayStat r = epsContinue;
        for (int i = 0; i < 50 && r == epsContinue; ++i) r = m.playEventSingle();
        EXPECT_EQ(r, epsError) << int(bad);
        const uint32_t pos = m.playTopPos;
        EXPECT_EQ(m.playEventSingle(), epsError);
        EXPECT_EQ(m.playTopPos, pos);
    }
}

std::vector<uint8_t> managerBytes(const std::function<void(CEventMngr&)>& write)
{
    CEventMngr m(nullptr, 1u << 16, 4096);
    EXPECT_TRUE(m.startRecording(nullptr, nullptr, 40, 40));
    const uint32_t from = m.curLength;
    write(m);
    std::vector<uint8_t> b(m.curLength - from);
    m.readDataEx(from, b.data(), uint32_t(b.size()));
    return b;
}

TEST_F(PlayerStep, StartResults)
{
    uint32_t units0 = 0;
    const SavedStream good = strokeStream(3, units0);
    const std::vector<uint8_t> layerFirst =
        managerBytes([](CEventMngr& m) { EXPECT_TRUE(m.writeUnitPacket(4, 1, "\0\0\0\0", 4)); });
    std::vector<uint8_t> guarded = good.bytes;
    {
        PaperUnderTest g;
        ASSERT_EQ(startReplay(g, good.bytes, good.units), ersOK);
        bool q = false;
        ASSERT_TRUE(g.paper->eventMngr->setEventProtect(true, q));
        g.paper->eventMngr->readDataEx(0, guarded.data(), uint32_t(guarded.size()));
    }
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool renderMode;
        eEvStartStat want;
        std::vector<std::string> warnings;
    };
    const std::string bad = zbRes::loadString(zbStr::S_PLAY_BAD_PACKET);
    const Row rows[] = {
        {"recorded", good.bytes, false, ersOK, {}},
        {"empty", {}, false, ersErrQuery, {bad}},
        {"first action a layer command", layerFirst, false, ersErrOther, {}},
        {"unknown packet", {0xEE, 0x00, 1, 2}, false, ersErrQuery,
         {"unknown packet at 0x2(0xee,0x0)\rlast code at 0x0(0x0,0x0)", bad}},
        // Known packets cut by the stream's end: a damaged stream, not an unknown packet.
        {"cut inside ten points", cat(good.bytes, {0x12, 0x0A, 1, 2, 3}), false, ersErrQuery, {bad}},
        {"cut inside a length head", cat(good.bytes, {0x00, 0x21, 7}), false, ersErrQuery, {bad}},
        {"cut after a length head", cat(good.bytes, {0x01, 0x00, 9, 0, 0, 0, 1}), false, ersErrQuery, {bad}},
        {"guarded, batch render", guarded, true, ersErrProtected, {}},
        {"guarded, viewer", guarded, false, ersOK, {}},
    };
    for (const Row& r : rows) {
        boxes->shown.clear();
        PaperUnderTest play;
        EXPECT_EQ(startReplay(play, r.bytes, good.units, r.renderMode), r.want) << r.name;
        std::vector<std::string> seen;
        for (const auto& b : boxes->shown) seen.push_back(b.text);
        EXPECT_EQ(seen, r.warnings) << r.name;
        if (r.want == ersOK) {
            EXPECT_EQ(play.paper->m_lockedMode, r.bytes == guarded) << r.name;
            EXPECT_EQ(playAll(play), epsEnd) << r.name;
        } else {
            EXPECT_NE(play.paper->eventMngr->playEventSingle(), epsContinue) << r.name;
        }
    }
    std::string text;
    startStatMessage(ersErrProtected, text);
    EXPECT_EQ(text, "保護エラーによりイベント再生の開始に失敗しました!");

    // The file read itself: a newer version, any other failure, no reader.
    PaperUnderTest p;
    ASSERT_TRUE(p.make());
    CEventMngr& m = *p.paper->eventMngr;
    for (auto [code, want] : {std::pair{12, ersErrVersion}, std::pair{3, ersErrFile}}) {
        CEventMngr::setPlayFileLoader([code](CEventMngr&, const std::string&) { return code; });
        EXPECT_EQ(m.startPlaying("/tmp/x.le5"), want) << code;
    }
    CEventMngr::setPlayFileLoader(nullptr);
    EXPECT_EQ(m.startPlaying("/tmp/x.le5"), ersErrFile);
}

TEST_F(PlayerStep, GuardChangesOnlyTheFlagBit)
{
    uint32_t units0 = 0;
    const SavedStream s = strokeStream(3, units0);
    PaperUnderTest p;
    ASSERT_EQ(startReplay(p, s.bytes, s.units), ersOK);
    CEventMngr& m = *p.paper->eventMngr;
    bool q = true;
    ASSERT_TRUE(m.setEventProtect(false, q));
    EXPECT_FALSE(q);
    q = false;
    ASSERT_TRUE(m.setEventProtect(true, q));
    std::vector<uint8_t> now(s.bytes.size());
    m.readDataEx(0, now.data(), uint32_t(now.size()));
    int changed = 0;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != s.bytes[i]) {
            EXPECT_EQ(now[i] ^ s.bytes[i], 0x80) << i;
            EXPECT_EQ(s.bytes[i - 3], 0);   // group 0
            EXPECT_EQ(s.bytes[i - 2], 12);  // the flags record
            ++changed;
        }
    EXPECT_GE(changed, 1);
    q = true;
    ASSERT_TRUE(m.setEventProtect(false, q));
    EXPECT_TRUE(q);
    q = false;
    ASSERT_TRUE(m.setEventProtect(false, q));
    m.readDataEx(0, now.data(), uint32_t(now.size()));
    EXPECT_EQ(now, s.bytes);
    std::string ext;
    for (auto [v, e] : {std::pair{47, ".le4"}, std::pair{48, ".le5"}, std::pair{15, ".les"}, std::pair{16, ".le3"}}) {
        m.fileVersion = uint8_t(v);
        EXPECT_EQ(m.getPlayFileVersion(ext), v);
        EXPECT_EQ(ext, e);
    }
}

// Recording resumes at the play position: at the end the stream stays whole,
// stopped midway it is cut there; new edits record after it and undo works
// through the played units.
TEST_F(PlayerStep, RecordingContinuesFromThePlayPosition)
{
    uint32_t units0 = 0;
    const SavedStream s = strokeStream(10, units0);
    {
        PaperUnderTest p;
        ASSERT_EQ(startReplay(p, s.bytes, s.units), ersOK);
        CEventMngr& m = *p.paper->eventMngr;
        ASSERT_EQ(playAll(p), epsEnd);
        p.window.playing = false;
        ASSERT_TRUE(m.startRecordingContinue(false));
        EXPECT_EQ(m.curStatus, esRecording);
        EXPECT_EQ(m.curLength, s.bytes.size());
        EXPECT_EQ(m.eventCnt, m.playEventCnt);
        EXPECT_EQ(p.paper->getActiveStroke(), &main.stroke);
        ASSERT_TRUE(p.paper->EventLayerTrans(0, 77, true));
        EXPECT_EQ(m.eventCnt, s.units + 1);
        EXPECT_TRUE(m.undoEvent());
        EXPECT_EQ(m.curLength, s.bytes.size());
    }
    {
        // The end packet of a file is taken off again.
        const SavedStream f = strokeStream(10, units0, true);
        ASSERT_EQ(f.bytes.size(), s.bytes.size() + 2);
        PaperUnderTest p;
        ASSERT_EQ(startReplay(p, f.bytes, f.units), ersOK);
        CEventMngr& m = *p.paper->eventMngr;
        ASSERT_EQ(playAll(p), epsEnd);
        ASSERT_TRUE(m.startRecordingContinue(false));
        EXPECT_EQ(m.curLength, s.bytes.size());
        EXPECT_EQ(m.eventCnt, s.units);
    }
    {
        PaperUnderTest p;
        ASSERT_EQ(startReplay(p, s.bytes, s.units), ersOK);
        CEventMngr& m = *p.paper->eventMngr;
        playUnits(p, units0);
        const uint32_t at = m.playTopPos;
        ASSERT_TRUE(m.startRecordingContinue(false));
        EXPECT_EQ(m.curLength, at);
        EXPECT_EQ(m.eventCnt, units0);
        EXPECT_FALSE(m.startRecordingContinue(false));  // recording already
    }
}

}  // namespace

namespace {

std::vector<uint8_t> fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every broken stream ends: refused at the start, or with an error, never
// with its change half made and never past the stream.
TEST_F(PlayerStep, BrokenStreamsAreRefused)
{
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::dataPath("bad"))) {
        const std::string name = e.path().filename().string();
        if (name.rfind("player_", 0) != 0) continue;
        ++seen;
        const std::vector<uint8_t> b = fileBytes(e.path());
        PaperUnderTest play;
        const eEvStartStat st = startReplay(play, b, 1);
        if (st == ersOK) {
            EXPECT_EQ(int(playAll(play, 1000)), int(epsError)) << name << " at " << play.paper->eventMngr->playTopPos;
            EXPECT_LE(play.paper->eventMngr->playTopPos, b.size()) << name;
        } else {
            EXPECT_TRUE(st == ersErrQuery || st == ersErrOther) << name << " " << int(st);
        }
    }
    EXPECT_GE(seen, 10);
}

// A stored seed fill whose header lies: each case fails its packet and leaves
// the layer as the stream before it left it.
TEST_F(PlayerStep, HostileAlphaPacketsFailWithoutChange)
{
    SavedStream s;
    paperhistory::Snapshot before;
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(64, 48));
        main.stroke.m_drawColor = 0x204080;
        ASSERT_TRUE(rec.paper->eventSeedFill(rec.flow.get(), 0, TPoint{5, 5}, false, false, true));
        s = saveStream(*rec.paper->eventMngr);
    }
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(64, 48));
        before = paperhistory::snapshot(*rec.paper, false, true);
    }
    // The alpha packet and the offset of its payload.
    uint32_t at = 0;
    {
        PaperUnderTest p;
        ASSERT_EQ(startReplay(p, s.bytes, s.units), ersOK);
        CEventMngr& m = *p.paper->eventMngr;
        for (uint32_t pos = 0; pos < m.curLength && !at;) {
            SEventHdr h{};
            m.readAt(pos, &h, 2);
            if (h.group == 13 && h.code == 0) at = pos + 2;
            pos += 2 + uint32_t(std::max(m.getPacketSize(h, pos + 2), 0));
        }
        ASSERT_EQ(playAll(p), epsEnd);
    }
    ASSERT_GT(at, 0u);
    auto put32 = [](std::vector<uint8_t>& b, size_t o, uint32_t v) { std::memcpy(b.data() + o, &v, 4); };
    struct Case {
        const char* what;
        uint32_t ofs;  // in the 54-byte head
        uint32_t value;
    };
    const Case cases[] = {
        {"box left of the layer", 26, 0xFFFFFFF0u},   {"box past the paper", 26, 60},
        {"box height huge", 38, 0x7FFFFFFFu},         {"box width 0", 34, 0},
        {"unpacked length not w x h", 46, 1},         {"packed longer than stored", 50, 0x10000000u},
        {"stored past the packet", 42, 0x7FFFFFF0u},  {"layer far out", 0, 0x00FF0040u},
        {"combination 9 (wand form)", 20, 0x0901u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = s.bytes;
        if (c.ofs == 20) {
            b[at - 1] = 1;  // the wand's code
            std::memcpy(b.data() + at + 20, &c.value, 2);
        } else {
            put32(b, at + c.ofs, c.value);
        }
        PaperUnderTest p;
        // A stored length past the stream is the start's guard's to refuse.
        const eEvStartStat st = startReplay(p, b, s.units);
        if (st != ersOK) {
            EXPECT_TRUE(st == ersErrQuery || st == ersErrOther) << c.what;
            continue;
        }
        EXPECT_EQ(playAll(p), epsError) << c.what;
        EXPECT_TRUE(paperhistory::snapshot(*p.paper, false, true) == before) << c.what;
    }
}

// Recorded streams with bytes changed at random: every replay ends, within a
// bound of steps, whatever it met.
TEST_F(PlayerStep, MutatedStreamsAlwaysEnd)
{
    uint32_t units0 = 0;
    const SavedStream s = strokeStream(24, units0);
    std::mt19937 rng(7);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> b = s.bytes;
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        PaperUnderTest play;
        if (startReplay(play, b, s.units) != ersOK) continue;
        play.paper->eventMngr->setPlayWait(round % 2 == 1);
        int steps = 0;
        const eEvPlayStat r = playAll(play, 10000, &steps);
        EXPECT_TRUE(r == epsEnd || r == epsError) << round << " after " << steps;
    }
}

}  // namespace

namespace {

// A stream written packet by packet, for orders the recorder never writes.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& hdr(uint8_t g, uint8_t c) { return u8(g).u8(c); }
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& i32(int32_t v) { return u16(uint16_t(uint32_t(v))).u16(uint16_t(uint32_t(v) >> 16)); }
    Bytes& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(int32_t(u));
    }
    // The application record a recorder starts with (this program's version).
    Bytes& app()
    {
        CEventMngr m(nullptr, 1u << 16, 4096);
        EXPECT_TRUE(m.startRecording(nullptr, nullptr, 40, 40));
        std::vector<uint8_t> a(m.curLength);
        m.readDataEx(0, a.data(), m.curLength);
        b.insert(b.end(), a.begin(), a.end());
        return *this;
    }
    Bytes& create() { return app().hdr(2, 8).i32(32).i32(24).i32(32).i32(24).i32(72).i32(0).i32(0); }
    Bytes& begin(uint8_t group = 23) { return hdr(group, 0).u16(0).u16(0xFFFF); }
    Bytes& points(int n, bool final, float y = 5)
    {
        hdr(final ? 18 : 17, uint8_t(n));
        for (int k = 0; k < n; ++k) f32(2.0f + k).f32(y).f32(0.8f);
        return *this;
    }
    Bytes& layerClear() { return hdr(4, 2).u16(0).u16(0); }
    Bytes& fin() { return hdr(2, 255); }
};

// A layer command in the middle of a stroke ends the stroke and closes its
// unit first; points without a begin play as a stroke on the active layer;
// the end packet inside a paced stroke ends the stroke, then the playback.
TEST_F(PlayerStep, StreamsInOrdersTheRecorderDoesNotWrite)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool paced;
        std::vector<int> steps;  // eEvPlayStat of each step
        uint32_t units;          // played units at the end
    };
    const Row rows[] = {
        // The stroke's unit closes, then the command plays in the same step.
        {"command inside a stroke", Bytes().create().begin().points(3, false).layerClear().fin().b, false,
         {epsContinue, epsEnd}, 4},
        {"points without a begin", Bytes().create().begin().points(2, true).points(2, true, 9).fin().b, false,
         {epsContinue, epsContinue, epsEnd}, 4},
        {"end inside a paced stroke", Bytes().create().begin().points(3, false).fin().b, true,
         {epsContinue, epsContinue, epsContinue, epsEnd}, 2},
        {"final packet of one point, paced", Bytes().create().begin().points(2, false).points(1, true).fin().b, true,
         {epsContinue, epsContinue, epsContinue, epsEnd}, 3},
    };
    for (const Row& r : rows) {
        PaperUnderTest play;
        ASSERT_EQ(startReplay(play, r.bytes, 3), ersOK) << r.name;
        CEventMngr& m = *play.paper->eventMngr;
        m.setPlayWait(r.paced);
        std::vector<int> got;
        for (size_t i = 0; i < r.steps.size() + 2 && (got.empty() || got.back() == epsContinue); ++i)
            got.push_back(m.playEventSingle());
        EXPECT_EQ(got, r.steps) << r.name;
        EXPECT_EQ(m.playEventCnt, r.units) << r.name;
        EXPECT_FALSE(m.evEnbStat.has(enbPlayStroke)) << r.name;
    }
    // The command inside the stroke came after its paint: the layer is clear.
    PaperUnderTest play;
    ASSERT_EQ(startReplay(play, Bytes().create().begin().points(3, false).layerClear().fin().b, 3), ersOK);
    ASSERT_EQ(playAll(play), epsEnd);
    const CBlockVMTC& img = *play.paper->getLayerData(0)->imageTC;
    EXPECT_EQ(img.getColor(3, 5) >> 24, 0u);
}

}  // namespace
