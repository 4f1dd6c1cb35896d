// The document window: a new paper shown in an MDI area, its caption and
// the close question.
#include <QDir>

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
