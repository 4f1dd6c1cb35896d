#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "recording/event_packet11.h"
#include "tests/document/paper_fixture.h"
#include "tests/recording/ev11_builder.h"
#include "tests/support/test_support.h"

using ev11test::Bytes;
using ev11test::qzbHeader;
using ev11test::Stream;

namespace {

// A 7-byte layer header: mode, opacity, visible, four unread bytes; then the
// packed length and the packed bytes.
void layer(Bytes& f, int mode, int trans, int vis, const Bytes& packed)
{
    const Bytes head{uint8_t(mode), uint8_t(trans), uint8_t(vis), 9, 9, 9, 9};
    f.insert(f.end(), head.begin(), head.end());
    Stream n;
    n.u32(uint32_t(packed.size()));
    f.insert(f.end(), n.b.begin(), n.b.end());
    f.insert(f.end(), packed.begin(), packed.end());
}

Stream markers(Stream s, int first, int last)
{
    for (int m = first; m <= last; ++m) s.op(uint16_t(m));
    return s;
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PaperAnalyze : public papertest::PaperEnvTest {
protected:
    void SetUp() override
    {
        PaperEnvTest::SetUp();
        dir = testsupport::makeTempDir("paper_analyze");
    }
    std::string file(const std::string& name, const Bytes& b)
    {
        testsupport::writeFile(dir + "/" + name, b);
        return dir + "/" + name;
    }
    std::unique_ptr<TPaper> blank()
    {
        auto p = TPaper::Create(&window);
        flow = std::make_unique<TFlowImage>(p.get());
        window.flow = flow.get();
        return p;
    }
    std::string dir;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

// A 3 x 2 picture of two layers written from the layout: rows bottom first,
// a repeat run, a literal run, a run clipped at the picture's end, the
// event section behind the layers.
TEST_F(PaperAnalyze, QzbReadsLayersPixelsAndEvents)
{
    const Bytes events = Stream().create(3, 2).op(516).end().b;
    Bytes f = qzbHeader(0, 3, 2, 0xAA112233, 1, 1, 0, uint32_t(events.size()));
    // Bottom row one colour (3 x (10, 20, 30)); top row three literals; a
    // zero run writes nothing, a 255 control byte carries nothing.
    layer(f, LM_STD, 200, 1, {0, 7, 7, 7, 3, 10, 20, 30, 255, 252, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Ten pixels of red for a picture of six: the run stops at the end.
    layer(f, LM_MUL, 255, 0, {10, 255, 0, 0});
    f = cat(f, events);
    auto paper = blank();
    TEventPacket ev;
    ASSERT_TRUE(paper->LoadFromFile2(flow.get(), file("two.qzb", f), ev));
    EXPECT_TRUE(boxes->shown.empty());
    ASSERT_EQ(paper->getLayerCount(), 2);
    EXPECT_EQ(paper->ActiveLayer(), 1);
    EXPECT_EQ(paper->m_canvascolor, 0x112233u);
    EXPECT_EQ(paper->m_paperSize.x, 3);
    EXPECT_EQ(paper->m_paperSize.y, 2);
    const CLayerData* l0 = paper->getLayerData(0);
    EXPECT_EQ(l0->mode, LM_STD);
    EXPECT_EQ(l0->trans, 200);
    EXPECT_TRUE(l0->visible);
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) px.push_back(l0->imageTC->getColor(x, y));
    EXPECT_TRUE(testsupport::gridsEqual({0x00010203u, 0x00040506u, 0x00070809u,  //
                                         0x000A141Eu, 0x000A141Eu, 0x000A141Eu},
                                        px, 3));
    const CLayerData* l1 = paper->getLayerData(1);
    EXPECT_FALSE(l1->visible);
    // A multiply layer of the oldest level is opaque.
    EXPECT_EQ(l1->imageTC->getColor(0, 0), 0xFFFF0000u);
    EXPECT_EQ(l1->imageTC->getColor(2, 1), 0xFFFF0000u);
    // The stream without its end marker, rewound.
    EXPECT_EQ(ev.Event().m_writed, int32_t(events.size()) - 2);
    EXPECT_EQ(ev.Event().m_position, 0);
    EXPECT_FALSE(paper->m_noEventAddMode);
    EXPECT_FALSE(paper->m_lockedMode);
}

TEST_F(PaperAnalyze, QzbKindWithoutPixelsAndOneLayerCount)
{
    {
        const Bytes events = markers(Stream().create(5, 4), 768, 783).end().b;
        auto paper = blank();
        TEventPacket ev;
        EXPECT_FALSE(paper->LoadFromFile2(flow.get(), file("k1.qzb", cat(qzbHeader(1, 5, 4, 0, 0, 0, 1, uint32_t(events.size())), events)), ev));
        EXPECT_EQ(paper->getLayerCount(), 1);
        EXPECT_EQ(paper->m_paperSize.x, 5);
        EXPECT_EQ(paper->m_paperSize.y, 4);
        EXPECT_TRUE(paper->m_noEventAddMode);
        EXPECT_TRUE(paper->m_lockedMode) << "a guarded stream locks the paper";
        EXPECT_GT(ev.Event().m_writed, 0);
    }
    {
        Bytes f = qzbHeader(0, 1, 1, 0, 0, 0, 0, 0);
        layer(f, LM_SCR, 255, 1, {1, 1, 2, 3});
        auto paper = blank();
        TEventPacket ev;
        ASSERT_TRUE(paper->LoadFromFile2(flow.get(), file("one.qzb", f), ev));
        EXPECT_EQ(paper->getLayerCount(), 1);
        EXPECT_EQ(paper->getLayerData(0)->imageTC->getColor(0, 0), 0x00010203u);
    }
}

TEST_F(PaperAnalyze, QzbBrokenEventSectionKeepsThePicture)
{
    for (const Bytes& tail : {Stream().op(515).u16(3).u16(3).end().b, Bytes{0x00, 0x02, 0x03}}) {
        const bool pastEnd = tail.size() == 3;
        Bytes f = qzbHeader(0, 1, 1, 0, 0, 0, 0, pastEnd ? 1000u : uint32_t(tail.size()));
        layer(f, LM_STD, 255, 1, {1, 9, 9, 9});
        auto paper = blank();
        TEventPacket ev;
        boxes->shown.clear();
        ASSERT_TRUE(paper->LoadFromFile2(flow.get(), file("ev.qzb", cat(f, tail)), ev)) << pastEnd;
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, "イベントデータ部が壊れています! イベント出力は無効です...");
        EXPECT_TRUE(paper->m_noEventAddMode);
        EXPECT_EQ(ev.Event().m_writed, 0);
        EXPECT_EQ(paper->getLayerData(0)->imageTC->getColor(0, 0), 0x00090909u);
    }
}

// Every damaged file is refused before the paper changes.
TEST_F(PaperAnalyze, DamagedQzbFilesAreRefused)
{
    struct Case {
        const char* file;
    } cases[] = {
        {"qzb_wrong_signature.qzb"},         {"qzb_header_cut.qzb"},
        {"qzb_runs_cut_short.qzb"},          {"qzb_runs_end_before_the_picture.qzb"},
        {"qzb_packed_length_past_file.qzb"}, {"qzb_width_zero.qzb"},
        {"qzb_width_40000.qzb"},             {"qzb_area_over_2gb.qzb"},
        {"qzb_active_layer_past_count.qzb"}, {"qzb_blend_mode_22.qzb"},
        {"qzb_literal_past_packed_length.qzb"}, {"qzb_second_layer_missing.qzb"},
    };
    for (const Case& c : cases) {
        auto paper = blank();
        TEventPacket ev;
        boxes->shown.clear();
        EXPECT_FALSE(paper->LoadFromFile2(flow.get(), testsupport::dataPath(std::string("bad/") + c.file), ev))
            << c.file;
        ASSERT_EQ(boxes->shown.size(), 1u) << c.file;
        EXPECT_EQ(boxes->shown[0].text, "未知の形式です！") << c.file;
        EXPECT_EQ(paper->getLayerCount(), 0) << c.file;
        EXPECT_EQ(paper->m_paperSize.x, 0) << c.file;
    }
}

// ---- the decoder ----

class PaperDecode : public PaperAnalyze {
protected:
    // Decodes the whole stream onto a fresh level-1 paper; answers the
    // number of instructions applied before the decoder said stop.
    int decode(const Bytes& b, bool validate = true)
    {
        paper = blank();
        paper->setDrawProcOld();
        ev.EventClear();
        TMyMemory m(16);
        m.WriteFromBuffer(b.data(), int32_t(b.size()));
        m.First();
        if (validate) {
            TEventChecker check;
            bool protect = false;
            EXPECT_TRUE(ev.LoadFromMemory(m, check, protect));
        } else {
            ev.Event().WriteFromBuffer(b.data(), int32_t(b.size()));
        }
        int steps = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            bool refresh = false;
            uint16_t inst = 0;
            const int32_t before = ev.Event().m_position;
            if (!paper->EventAnalyze(flow.get(), ev, &main.stroke, &window, refresh, inst)) break;
            if (ev.Event().m_position == before) break;  // waiting for data
            ++steps;
        }
        return steps;
    }
    uint32_t px(int idx, int x, int y) { return paper->getLayerData(idx)->imageTC->getColor(x, y); }
    std::unique_ptr<TPaper> paper;
    TEventPacket ev;
};

TEST_F(PaperDecode, StreamBuildsTheExpectedPaper)
{
    Stream s;
    s.create(8, 6).op(513).bytes({0x10, 0x20, 0x30});
    s.op(256).u8(LM_STD);                                   // layer 1, active
    s.op(293).u8(1).bytes({0xFF, 0, 0});                    // filled red
    s.op(296).u8(1).i16(2).i16(1).i16(3).i16(2).bytes({0, 0, 0xFF});  // a blue box
    s.op(295).u8(0).i16(0).i16(0).i16(1).i16(1);            // a cut on layer 0
    s.op(275).u8(1).u8(128).op(274).u8(0).u8(0);
    s.end();
    EXPECT_EQ(decode(s.b), 8);
    ASSERT_EQ(paper->getLayerCount(), 2);
    EXPECT_EQ(paper->ActiveLayer(), 1);
    EXPECT_EQ(paper->m_canvascolor, 0x102030u);
    EXPECT_EQ(px(1, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(1, 2, 1), 0xFF0000FFu);
    EXPECT_EQ(px(1, 4, 2), 0xFF0000FFu);
    EXPECT_EQ(px(1, 5, 2), 0xFFFF0000u);
    EXPECT_EQ(px(1, 2, 3), 0xFFFF0000u);
    EXPECT_EQ(paper->getLayerData(1)->trans, 128);
    EXPECT_FALSE(paper->getLayerData(0)->visible);
    // The multiply layer's neutral colour, opaque.
    EXPECT_EQ(px(0, 0, 0), 0xFF000000u | (getLayerModeBgColor(LM_MUL) & 0xFFFFFF));
}

TEST_F(PaperDecode, PolygonsOfEveryLengthAndLayerLimits)
{
    // A square as a polygon fill on layer 0; then the square (0, 0)-(6, 6)
    // walked once round in 65535 points, cut from layer 0.
    Stream s;
    s.create(16, 16);
    s.op(304).u8(0).bytes({0, 0xFF, 0}).u16(4).i16(4).i16(4).i16(12).i16(4).i16(12).i16(12).i16(4).i16(12);
    s.op(304).u8(0).bytes({0, 0xFF, 0}).u16(4).i16(0).i16(0).i16(4).i16(0).i16(4).i16(4).i16(0).i16(4);
    s.op(297).u8(0).u16(65535);
    for (int i = 0; i < 65535; ++i) {
        const int t = int(int64_t(i) * 24 / 65535);
        const int x = t < 6 ? t : t < 12 ? 6 : t < 18 ? 18 - t : 0;
        const int y = t < 6 ? 0 : t < 12 ? t - 6 : t < 18 ? 6 : 24 - t;
        s.i16(x).i16(y);
    }
    // Layers 1 .. 24 filled red; the cut on layer 23 applies, the one on
    // layer 24 (beyond the version-1.1 layers) does not.
    for (int i = 0; i < 24; ++i) s.op(256).u8(LM_STD);
    s.op(293).u8(23).bytes({0xFF, 0, 0}).op(293).u8(24).bytes({0xFF, 0, 0});
    s.op(297).u8(23).u16(3).i16(0).i16(0).i16(8).i16(0).i16(0).i16(8);
    s.op(297).u8(24).u16(3).i16(0).i16(0).i16(8).i16(0).i16(0).i16(8);
    s.end();
    EXPECT_EQ(decode(s.b), 4 + 24 + 4);
    ASSERT_EQ(paper->getLayerCount(), 25);
    const uint32_t neutral = 0xFF000000u | (getLayerModeBgColor(LM_MUL) & 0xFFFFFF);
    EXPECT_EQ(px(0, 8, 8), 0xFF00FF00u);
    EXPECT_EQ(px(0, 3, 3), neutral) << "the long polygon cut its square";
    EXPECT_EQ(px(0, 14, 14), neutral);
    EXPECT_NE(px(23, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(px(23, 14, 14), 0xFFFF0000u);
    EXPECT_EQ(px(24, 1, 1), 0xFFFF0000u);
}

TEST_F(PaperDecode, ShortInstructionsWaitAndUnknownOnesStop)
{
    // 293 with five bytes left: nothing done, refresh stays false.
    Stream s;
    s.create(4, 4).op(293).u8(0).u8(1).u8(2);
    paper = blank();
    ev.Event().WriteFromBuffer(s.b.data(), int32_t(s.b.size()));
    bool refresh = true;
    uint16_t inst = 0;
    ASSERT_TRUE(paper->EventAnalyze(flow.get(), ev, &main.stroke, nullptr, refresh, inst));
    EXPECT_EQ(inst, 512);
    const int32_t at = ev.Event().m_position;
    refresh = true;
    EXPECT_TRUE(paper->EventAnalyze(flow.get(), ev, &main.stroke, nullptr, refresh, inst));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(ev.Event().m_position, at);
    // A marker before an opcode: inst is the marker, the opcode applies.
    Stream g;
    g.create(4, 4).op(770).op(513).bytes({1, 2, 3}).op(600);
    EXPECT_EQ(decode(g.b, false), 2);
    EXPECT_EQ(paper->m_canvascolor, 0x010203u);
    EXPECT_EQ(ev.Event().m_position, int32_t(g.b.size())) << "the unknown opcode is read";
    // A stroke whose points are cut short waits whole: not begun.
    Stream st;
    st.create(8, 8).stroke(0, 0, 0xFF0000, {{1, 1}, {2, 2}, {3, 3}});
    st.b.resize(st.b.size() - 4);
    EXPECT_EQ(decode(st.b, false), 1);
    EXPECT_FALSE(ev.IfStroking());
    EXPECT_FALSE(paper->nowStroking());
    EXPECT_EQ(ev.Event().m_position, 6);
}

TEST_F(PaperDecode, StrokesPaintAndResizePlacesByRowOrder)
{
    Stream s;
    s.create(20, 20).op(293).u8(0).bytes({0xFF, 0xFF, 0xFF});
    s.stroke(0, 0, 0x000000, {{2, 10}, {10, 10}, {17, 10}});
    s.stroke(0, 0, 0x000000, {{5, 15}});  // no further points
    // Position 1 in row order: top centre.
    s.op(514).u16(40).u16(30).u8(1);
    s.end();
    decode(s.b);
    EXPECT_FALSE(ev.IfStroking());
    EXPECT_FALSE(paper->nowStroking());
    ASSERT_EQ(paper->m_paperSize.x, 40);
    ASSERT_EQ(paper->m_paperSize.y, 30);
    // The old canvas at x 10, y 0: its stroke row is now row 10 from x 12.
    EXPECT_NE(px(0, 20, 10), 0xFFFFFFFFu) << "stroke pixels moved with the canvas";
    EXPECT_EQ(px(0, 20, 5) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
