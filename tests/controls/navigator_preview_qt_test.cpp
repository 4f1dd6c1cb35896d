// The navigator: where the preview sits for a document shape, where the view
// frame lies, and what clicks and drags do to the view's centre and rotation.
#include <cmath>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/navigator_preview.h"

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), b, bs, mods);
    QApplication::sendEvent(w, &e);
}

struct NavFixture : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    QObject window;  // stands for the document window
    TPreviewControl nav;
    int draws = 0;
    QPoint reportedCentre{-1, -1};
    float reportedRotation = -99.0f;
    void SetUp() override
    {
        nav.resize(100, 100);
        nav.OnDrawImage = [this](QImage& img, int w, int h) {
            ++draws;
            EXPECT_EQ(img.size(), QSize(w, h));
            img.fill(Qt::white);
        };
        nav.OnDisplayCenterChange = [this](int x, int y) { reportedCentre = QPoint(x, y); };
        nav.OnDisplayRotationChange = [this](float r) { reportedRotation = r; };
        nav.FBorderColor = QColor(200, 0, 0);
        nav.SetWindow(&window);
        nav.SetDisplaySize(QSize(400, 200));
        nav.SetClientSize(QSize(101, 51));
        nav.SetDisplayCenter(QPoint(200, 100));
        nav.show();
        nav.UpdatePreview(TPreviewControl::psModifyImage | TPreviewControl::psModifyBorder);
    }
};

TEST_F(NavFixture, PreviewRectFollowsTheDocumentShape)
{
    // Twice as wide as high: 100 wide, trunc(200 * 96 / 400) + 4 high, centred.
    const int h = int(std::trunc(200.0 * 96.0 / 400.0)) + 4;
    EXPECT_EQ(nav.PreviewRect(), QRect(0, (100 - h) / 2, 100, h));
    EXPECT_FLOAT_EQ(nav.Rate(), 96.0f / 400.0f);
    EXPECT_EQ(nav.GetInnerWidth(), 96);

    // A forced size that fits is used; one that does not fit uses the control.
    nav.SetForceSize(QSize(40, 40));
    nav.SetUseForce(true);
    EXPECT_EQ(nav.PreviewRect().width(), 44);
    nav.SetForceSize(QSize(200, 200));
    EXPECT_EQ(nav.PreviewRect().width(), 100);
    nav.SetForceSize(QSize(4, 4));  // below 5 x 5: ignored
    EXPECT_EQ(nav.ForceSize(), QSize(200, 200));
}

TEST_F(NavFixture, FrameScalesAboutItsCentre)
{
    const auto before = nav.BorderCorners();
    const int drawsBefore = draws;
    nav.SetDisplayScale(2.0f);
    const auto after = nav.BorderCorners();
    const QPointF c0 = (before[0] + before[2]) / 2, c1 = (after[0] + after[2]) / 2;
    EXPECT_NEAR(c0.x(), c1.x(), 1e-4);
    EXPECT_NEAR(c0.y(), c1.y(), 1e-4);
    EXPECT_NEAR((after[1].x() - after[0].x()) * 2, before[1].x() - before[0].x(), 1e-4);
    // The picture is not rendered again for a zoom change.
    EXPECT_EQ(draws, drawsBefore);
}

TEST_F(NavFixture, ClickMovesTheCentreOnlyInside)
{
    const QRect in = nav.GetInnerRect();
    const QPoint p = in.topLeft() + QPoint(24, 12);
    mouse(&nav, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(&nav, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(reportedCentre, QPoint(100, 50));
    EXPECT_EQ(nav.DisplayCenter(), QPoint(100, 50));
    // Dragging follows the pointer.
    mouse(&nav, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(&nav, QEvent::MouseMove, p + QPoint(24, 0), Qt::NoButton, Qt::LeftButton);
    mouse(&nav, QEvent::MouseButtonRelease, p + QPoint(24, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(nav.DisplayCenter(), QPoint(200, 50));
    // Above the inner area (the face around the preview): nothing.
    mouse(&nav, QEvent::MouseButtonPress, QPoint(50, 2), Qt::LeftButton, Qt::LeftButton);
    mouse(&nav, QEvent::MouseButtonRelease, QPoint(50, 2), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(nav.DisplayCenter(), QPoint(200, 50));
}

TEST_F(NavFixture, RotationDragsAndResets)
{
    // The centre as the control takes it: halves of the corners' sums.
    const QRect r = nav.PreviewRect();
    const QPoint c((2 * r.left() + r.width()) / 2, (2 * r.top() + r.height()) / 2);
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
    };
    for (const Case k : {Case{Qt::RightButton, Qt::NoModifier}, Case{Qt::LeftButton, Qt::AltModifier}}) {
        const QPoint start = c + QPoint(0, 20);  // straight below the centre: angle 0
        mouse(&nav, QEvent::MouseButtonPress, start, k.button, k.button, k.mods);
        mouse(&nav, QEvent::MouseMove, c + QPoint(20, 0), Qt::NoButton, k.button, k.mods);
        mouse(&nav, QEvent::MouseButtonRelease, c + QPoint(20, 0), k.button, Qt::NoButton, k.mods);
        EXPECT_NEAR(std::abs(nav.DisplayRotation()), float(M_PI / 2), 0.05f) << int(k.button);
        EXPECT_FLOAT_EQ(reportedRotation, nav.DisplayRotation());
        // A click, or a move under the drag threshold, turns it back to 0.
        mouse(&nav, QEvent::MouseButtonPress, start, k.button, k.button, k.mods);
        mouse(&nav, QEvent::MouseMove, start + QPoint(2, 0), Qt::NoButton, k.button, k.mods);
        mouse(&nav, QEvent::MouseButtonRelease, start + QPoint(2, 0), k.button, Qt::NoButton, k.mods);
        EXPECT_EQ(nav.DisplayRotation(), 0.0f);
    }
}

TEST_F(NavFixture, PaintsTheFrameSharpWithoutRotation)
{
    nav.SetDisplayScale(0.5f);
    const QImage img = nav.Image();
    const auto& b = nav.BorderCorners();
    // The top edge of the frame in the highlight colour, not blended.
    const QPoint onEdge(int(std::round((b[0].x() + b[1].x()) / 2 + 10)), int(std::floor(b[0].y())));
    EXPECT_EQ(img.pixelColor(onEdge).rgb(), nav.FBorderColor.rgb());
    // The picture shows inside the frame; only the frame is drawn over it.
    EXPECT_EQ(img.pixelColor(nav.GetInnerRect().topLeft() + QPoint(3, 3)).rgb(), QColor(Qt::white).rgb());
    QDir().mkpath("screenshots");
    nav.SetDisplayRotation(0.4f);
    nav.grab().scaled(300, 300).save("screenshots/navigator_preview.png");
}

}  // namespace
