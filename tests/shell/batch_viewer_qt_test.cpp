// The viewer run in this process: the picture a replay ends with is on the
// screen for the whole wait the t switch asks, not only after it.
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <filesystem>

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "recording/event_file.h"
#include "shell/app_profile.h"
#include "shell/batch_render.h"
#include "shell/zb_start.h"
#include "tests/recording/replay_session.h"
#include "tests/support/test_support.h"

namespace {

using namespace playertest;

// When the canvas of a window whose replay has ended was first painted.
class FinalPaint : public QObject {
public:
    FinalPaint()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~FinalPaint() override { qApp->removeEventFilter(this); }
    QElapsedTimer clock;
    qint64 at = -1;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && at < 0)
            if (auto* c = qobject_cast<TDrawCanvas*>(o))
                for (QObject* p = c->parent(); p; p = p->parent())
                    if (auto* w = qobject_cast<TDrawWindow*>(p)) {
                        if (w->paper() && !w->m_eventPlaying) at = clock.elapsed();
                        break;
                    }
        return false;
    }
};

class BatchViewer : public PlayerTest {
protected:
    // The viewer's run started in a shown area, its window sized and laid
    // out as a shown window is before the replay's first step.
    void startIn(QMdiArea& area)
    {
        area.resize(300, 200);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        batchRender::start(&area);
        ASSERT_EQ(area.subWindowList().size(), 1);
        area.subWindowList().front()->resize(200, 150);
    }
};

TEST_F(BatchViewer, TheLastPictureIsShownBeforeTheWait)
{
    const std::string dir = testsupport::makeTempDir("batch_viewer");
    const std::string path = dir + "/v.le5";
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(40, 30));
        ASSERT_TRUE(drawTwoLayerSample(rec, main.stroke));
        ASSERT_TRUE(eventFile::SaveEventFile(path, *rec.paper, true, true, -1, -1));
    }
    ASSERT_LE(zbConfig::parseCommandLine({"-viewer", "-t:1", "-o:" + dir, path}), 0);
    QMdiArea area;
    FinalPaint watch;
    startIn(area);
    if (HasFatalFailure()) return;
    // The run ends in a tick: the wait blocks it, then the status goes out.
    QTest::qWaitFor([&] { return watch.at >= 0; }, 20000);
    const qint64 ended = watch.clock.elapsed();
    batchRender::releaseWindow();
    ASSERT_GE(watch.at, 0);
    EXPECT_GE(ended - watch.at, 900) << "painted " << watch.at << " ms, seen " << ended << " ms";
    EXPECT_FALSE(std::filesystem::exists(dir + "/v.bad"));
}

// The viewer replays at the pace of the profile's event wait, as a replay
// in a window does: each unit of the stream waits its turn.
TEST_F(BatchViewer, TheReplayKeepsTheEventWait)
{
    const std::string dir = testsupport::makeTempDir("batch_viewer_wait");
    const std::string path = dir + "/w.le5";
    uint32_t units = 0;
    {
        PaperUnderTest rec;
        ASSERT_TRUE(rec.create(40, 30));
        ASSERT_TRUE(drawTwoLayerSample(rec, main.stroke));
        units = rec.paper->eventMngr->eventCnt;
        ASSERT_TRUE(eventFile::SaveEventFile(path, *rec.paper, true, true, -1, -1));
    }
    ASSERT_GE(units, 4u);
    constexpr int32_t kWait = 60;
    const int32_t wasWait = appProfile().eventWait;
    appProfile().eventWait = kWait;
    ASSERT_LE(zbConfig::parseCommandLine({"-viewer", "-o:" + dir, path}), 0);
    QMdiArea area;
    FinalPaint watch;
    startIn(area);
    if (!HasFatalFailure()) QTest::qWaitFor([&] { return watch.at >= 0; }, 20000);
    batchRender::releaseWindow();
    appProfile().eventWait = wasWait;
    ASSERT_GE(watch.at, 0);
    EXPECT_GE(watch.at, qint64(units - 1) * kWait) << units << " units";
    EXPECT_FALSE(std::filesystem::exists(dir + "/w.bad"));
}

}  // namespace
