// A replaying document window redraws after a step only when the step asked
// for it: a renamed layer or mask changes nothing on the canvas and repaints
// nothing, an opacity change repaints the view.
#include <QCoreApplication>
#include <QImage>

#include <memory>

#include "raster/mtc.h"

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "recording/event_file.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

TEST_F(PlayerTest, ReplayRepaintsOnlyWhenAStepAsks)
{
    const std::string dir = testsupport::makeTempDir("replay_redraw");
    const std::string path = dir + "/r.le5";
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(40, 30));
        TPaper& p = *rec.paper;
        TStroke& st = main.stroke;
        st.m_drawLayer = 0;
        st.m_penWidth = 3;
        ASSERT_TRUE(p.strokeBegin(rec.flow.get(), &st, 3, 3, 0.5f, true));
        for (int k = 1; k <= 6; ++k) p.strokeAdd(rec.flow.get(), &st, 3.0f + k * 4, 3.0f + k * 3, 0.8f, nullptr, true);
        sBox b{};
        p.strokeEnd(rec.flow.get(), &st, nullptr, b, true);
        ASSERT_TRUE(p.eventLayerName(rec.flow.get(), 0, u"線画", true));
        ASSERT_TRUE(p.EventLayerTrans(0, 120, true));
        ASSERT_TRUE(p.eventSelectName(rec.flow.get(), 0, 0, u"下塗り", true));
        ASSERT_TRUE(p.eventLayerMaskProtected(0, 1, true));
        ASSERT_TRUE(eventFile::SaveEventFile(path, p, true, true, -1, -1));
    }
    TDrawWindow w;
    w.resize(200, 160);
    w.show();
    QCoreApplication::processEvents();
    TEventReplay r(w);
    ASSERT_EQ(r.openLES(path, false), ersOK);
    TDrawCanvas& canvas = *w.canvas();
    // A snapshot composes the picture again and repaints: with so few units
    // every step would take one, so the strip is filled beforehand.
    for (auto& img : r.FIndexImages) img = std::make_unique<TMTC>(4, 4);
    uint32_t now = 0;
    // One step per unit: what each asks for, and whether the canvas is
    // repainted (-1: not looked at; a stroke draws its parts by itself).
    struct Expect {
        bool asks;
        int repaints;
        const char* what;
    };
    const Expect steps[] = {{true, 1, "paper colour at the start"}, {false, -1, "stroke"},
                            {false, 0, "layer name"},              {true, 1, "layer opacity"},
                            {false, 0, "mask name"},               {false, 0, "protection"}};
    for (const Expect& e : steps) {
        canvas.repainted = QRect();
        ASSERT_EQ(r.playEventLES(now++, 0, nullptr), epsContinue) << e.what;
        EXPECT_EQ((r.lastStepUpdt & updtRefresh) != 0, e.asks) << e.what;
        if (e.repaints >= 0) EXPECT_EQ(!canvas.repainted.isEmpty(), e.repaints == 1) << e.what;
    }
    w.grab().save(QString::fromStdString(dir + "/replay_redraw.png"));
}

}  // namespace
