// Drawing on in a document window after its replay ended: whatever engine
// the stream's last stroke used, the next strokes paint with the main
// window's engine, and the whole drawing (the replayed part and what was drawn after it) replays
// byte for byte on every path. The random replay sessions draw both parts.
#include <filesystem>

#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "docwindow/select_transform.h"
#include "document/paper.h"
#include "recording/event_file.h"
#include "recording/event_packet_size.h"
#include "recording/status_records.h"
#include "tests/recording/replay_session.h"
#include "tests/support/test_support.h"

namespace {

using namespace replaysession;

class ContinuedReplay : public PlayerReplay {
protected:
    void SetUp() override
    {
        PlayerReplay::SetUp();
        dir = testsupport::makeTempDir("replay_continue");
        // The window's own free transform, on the recording and the replaying papers alike.
        makeTransform = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
    }
    void TearDown() override
    {
        if (!HasFailure()) std::filesystem::remove_all(dir);
        PlayerReplay::TearDown();
    }

    // A stroke on the active layer as the user draws it: the paper's engine
    // is whatever it is now.
    static void userStroke(TPaper& p, TFlowImage* flow, TStroke& st, float x0, float y0)
    {
        st.m_drawLayer = p.ActiveLayer();
        st.m_drawColor = 0x2050A0;
        st.m_penWidth = 5;
        ASSERT_TRUE(p.strokeBegin(flow, &st, x0, y0, 0.6f, true));
        for (int k = 1; k <= 10; ++k) p.strokeAdd(flow, &st, x0 + float(k) * 3, y0 + float(k) * 2, 0.9f, nullptr, true);
        sBox b{};
        p.strokeEnd(flow, &st, nullptr, b, true);
    }

    // The begin-of-recording packets (paper group, code 254) in a stream.
    static int beginPackets(const CEventMngr& m)
    {
        int n = 0;
        SEventHdr h{};
        for (uint32_t pos = 0; pos + 2 <= m.curLength && m.readAt(pos, &h, 2) == 2;) {
            if (h.group == 2 && h.code == 254) ++n;
            const int32_t size = m.getPacketSize(h, pos + 2);
            if (size < 0) return -1;
            pos += 2 + uint32_t(size);
        }
        return n;
    }

    std::string dir;
};

TEST_F(ContinuedReplay, DrawingOnAfterAReplayPaintsWithTheNewestEngineAndReplays)
{
    static const ePaintLevel kLastStroke[] = {PAINT_LEVEL_zB2, PAINT_LEVEL_zB4, PAINT_LEVEL_zB5};
    for (uint32_t seed = 301; seed <= 302; ++seed) {
        for (int level = 0; level < 3; ++level) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", last stroke of level " +
                         std::to_string(int(kLastStroke[level])));
            startSession();
            const std::string first = dir + "/first.le5", whole = dir + "/whole.le5";
            {
                PaperUnderTest rec;
                rec.window.make = makeTransform;
                ASSERT_TRUE(rec.create(64, 48));
                for (const Op& o : makeOps(seed, 12)) runOp(*rec.paper, rec.flow.get(), main, palette, o);
                // The stream ends on a stroke of the engine under test.
                Op last{opStroke, 0, uint32_t(level), 0x80C040, strokeD(4, 0, 0, 0), {}};
                for (int k = 0; k < 8; ++k) last.pts.push_back({4.0f + k * 5, 30.0f - k * 2, 0.7f});
                runOp(*rec.paper, rec.flow.get(), main, palette, last);
                ASSERT_EQ(rec.paper->actPaintLevel, kLastStroke[level]);
                ASSERT_TRUE(eventFile::SaveEventFile(first, *rec.paper, false, true, -1, -1));
            }

            TDrawWindow w;
            TEventReplay r(w);
            ASSERT_EQ(r.openLES(first, false), ersOK);
            uint32_t now = 1;
            eEvPlayStat st = epsContinue;
            for (int n = 0; st != epsEnd && st != epsError && n < 100000; ++n) st = r.playEventLES(now++, 0, nullptr);
            ASSERT_EQ(st, epsEnd);
            TPaper& p = *w.paper();
            ASSERT_TRUE(p.eventMngr->isRecording());
            EXPECT_EQ(beginPackets(*p.eventMngr), 2) << "the continued recording begins like any other";
            EXPECT_EQ(p.actPaintLevel, PAINT_LEVEL_zB5) << "the next stroke paints with the stream's last engine";

            userStroke(p, w.flowImage(), main.stroke, 6, 8);
            for (const Op& o : makeOps(seed + 1000, 10)) runOp(p, w.flowImage(), main, palette, o);

            const paperhistory::Snapshot live = paperhistory::snapshot(p, false, true);
            const SavedStream s = saveStream(*p.eventMngr);
            ASSERT_TRUE(eventFile::SaveEventFile(whole, p, false, true, -1, -1));
            std::string why;
            EXPECT_TRUE(replaysAsLive(s, whole, live, why, nullptr, rpAll)) << why;
        }
    }
}

}  // namespace
