// The document window: a new paper shown in an MDI area, its caption and
// the close question.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSizeGrip>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "tests/docwindow/draw_window_fixture.h"

namespace {

using dwtest::DrawWindowTest;

TEST_F(DrawWindowTest, NewWindowShowsItsPaperInTheMarginGrey)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->paper(), nullptr);
    EXPECT_EQ(w->paper()->m_paperSize.x, 64);
    EXPECT_EQ(w->paper()->getLayerCount(), 1);
    EXPECT_EQ(w->clnSize.x, 320);
    EXPECT_EQ(w->clnSize.y, 240);
    EXPECT_FALSE(w->m_bModified);
    // A document smaller than the client is drawn 32 pixels in from the
    // top-left margin (the initial scroll position).
    const TPoint o{w->paper()->m_dx, w->paper()->m_dy};
    EXPECT_EQ(o.x, 32);
    EXPECT_EQ(o.y, 32);
    const QImage img = shown(w);
    QDir().mkpath("screenshots");
    img.save("screenshots/draw_window_new.png");
    EXPECT_EQ(img.pixel(o.x + 10, o.y + 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(o.x - 5, o.y + 10) & 0xFFFFFF, TDrawCanvas::kBackground);
    EXPECT_EQ(img.pixel(o.x + 70, o.y + 10) & 0xFFFFFF, TDrawCanvas::kBackground);
}

}  // namespace

namespace {

int32_t marked(const QImage& img, const QRect& r)
{
    int32_t n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
    return n;
}

TEST_F(DrawWindowTest, BrushOutlineIsDrawnOnceAfterTheBufferAndLeavesNoTrace)
{
    host.prof().BrushGhost = true;
    TDrawWindow* w = open(200, 150);
    ASSERT_NE(w, nullptr);
    move(w, QPoint(150, 100), Qt::NoButton);
    ASSERT_TRUE(w->FGhostVis);
    const QRect at(142, 92, 17, 17);
    const QImage a = shown(w);
    const int32_t n = marked(a, at);
    EXPECT_GT(n, 20);
    EXPECT_EQ(a.pixel(150, 100) & 0xFFFFFF, 0xFFFFFFu);  // hollow
    // Painting again neither doubles nor erases it.
    const QImage b = shown(w);
    EXPECT_EQ(marked(b, at), n);
    // Moved away: nothing stays behind.
    move(w, QPoint(70, 70), Qt::NoButton);
    EXPECT_EQ(marked(shown(w), at), 0);
    // Another tool hides it; the pen-size tool shows it without the preference.
    host.tool = tskGrabberPosition;
    w->UpdateControls(70, 70);
    EXPECT_FALSE(w->FGhostVis);
    move(w, QPoint(150, 100), Qt::NoButton);
    EXPECT_FALSE(w->FGhostVis);
    host.prof().BrushGhost = false;
    host.tool = tskChangePenSize;
    move(w, QPoint(150, 100), Qt::NoButton);
    EXPECT_TRUE(w->FGhostVis);
}

TEST_F(DrawWindowTest, NewWindowsAreSizedToTheirPaperAndCascade)
{
    TDrawWindow* small = TDrawWindow::createNew(area.get(), 64, 48, 72, &host);
    TDrawWindow* second = TDrawWindow::createNew(area.get(), 32, 32, 72, &host);
    TDrawWindow* big = TDrawWindow::createNew(area.get(), 1500, 1200, 72, &host);
    ASSERT_TRUE(small && second && big);
    EXPECT_EQ(small->pos(), QPoint(0, 0));
    EXPECT_EQ(second->pos(), QPoint(24, 24));
    const QSize ws = area->viewport()->size();
    // The small one is its paper plus the frame allowance; the big one fits
    // the workspace, pulled back from its cascade place (48, 48).
    EXPECT_LT(small->width(), 64 + 120);
    EXPECT_GT(small->width(), 64 + 80);
    EXPECT_LE(big->geometry().right(), ws.width());
    EXPECT_LE(big->geometry().bottom(), ws.height());
    EXPECT_GT(big->width(), ws.width() - 50);
    EXPECT_GE(big->x(), 0);
    EXPECT_LT(big->x(), 48);
    // The seventh window starts the cascade again.
    for (int i = 0; i < 3; ++i) ASSERT_NE(TDrawWindow::createNew(area.get(), 32, 32, 72, &host), nullptr);
    TDrawWindow* seventh = TDrawWindow::createNew(area.get(), 32, 32, 72, &host);
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->pos(), QPoint(0, 0));
}

}  // namespace

namespace {

TEST_F(DrawWindowTest, SystemMenuHasNoSizeCommandAndWaitsForTheView)
{
    TDrawWindow* w = open(64, 48);
    ASSERT_NE(w, nullptr);
    QStringList texts;
    for (QAction* a : w->systemMenu()->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_SYS_RESTORE)),
                                  QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_SYS_MOVE)),
                                  QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_SYS_MINIMIZE)),
                                  QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_SYS_MAXIMIZE)),
                                  QString::fromUtf8(zbRes::loadStr(zbStr::S_DW_SYS_CLOSE))}));
    QAction* maximise = w->systemMenu()->actions().at(3);

    // A keyboard-only operation holds the window: the commands are swallowed.
    w->setState(stKeyOnly, true);
    maximise->trigger();
    EXPECT_FALSE(w->WMSysCommand(TDrawWindow::scClose));
    EXPECT_FALSE(w->isMaximized());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(host.childWinMax, -1);
    w->setState(stKeyOnly, false);

    // The user's maximise and restore are remembered; a restore out of the
    // minimised state, or a program's own state change, leaves the setting.
    maximise->trigger();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(host.childWinMax, 1);
    ASSERT_TRUE(w->WMSysCommand(TDrawWindow::scMinimize));
    ASSERT_TRUE(w->WMSysCommand(TDrawWindow::scRestore));
    EXPECT_EQ(host.childWinMax, 1);
    w->showMaximized();
    ASSERT_TRUE(w->WMSysCommand(TDrawWindow::scRestore));
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(host.childWinMax, 0);
    w->showMaximized();
    EXPECT_EQ(host.childWinMax, 0);
}

TEST_F(DrawWindowTest, CornerBetweenTheScrollBarsSizesTheWindow)
{
    host.prof().showScrollBar = true;
    TDrawWindow* w = open(400, 300);
    ASSERT_NE(w, nullptr);
    w->setupScrollBars();
    int32_t tw = 0, th = 0;
    ASSERT_EQ(w->getTrueClientSize(tw, th), 3);
    EXPECT_EQ(w->WMNCHitTest(tw + 2, th + 2), TDrawWindow::htBottomRight);
    EXPECT_EQ(w->WMNCHitTest(tw - 2, th + 2), TDrawWindow::htClient);
    EXPECT_EQ(w->WMNCHitTest(tw + 2, th - 2), TDrawWindow::htClient);

    auto* grip = w->canvas()->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->isVisible());
    EXPECT_EQ(grip->geometry().topLeft(), QPoint(tw, th));
    // Dragged by 30 x 20, the window grows by as much.
    w->canvas()->setMinimumSize(0, 0);
    w->canvas()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize before = w->size();
    const QPoint at = grip->rect().center();
    const auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(p), grip->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 20), Qt::NoButton);
    EXPECT_EQ(w->size(), before + QSize(30, 20));

    // One bar hidden: no corner.
    host.prof().showScrollBar = false;
    w->setupScrollBars();
    EXPECT_EQ(w->WMNCHitTest(tw + 2, th + 2), TDrawWindow::htClient);
    EXPECT_FALSE(grip->isVisible());
}

}  // namespace
