// The free transform as the user meets it in a document window: started
// from the window, its frame dragged with real mouse events at a zoom and on
// a turned view, moved with the arrow keys, applied with Enter as one event
// that the headless player replays byte for byte, dropped with Esc, and the
// question a close asks meanwhile.
#include <cmath>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "docwindow/draw_window_keys.h"
#include "docwindow/select_transform.h"
#include "docwindow/transform_window.h"
#include "platform/virtual_keys.h"
#include "tests/docwindow/pointer_tools_fixture.h"

namespace {

class TransformWindowTest : public tooltest::ToolWindowTest {
protected:
    void SetUp() override
    {
        ToolWindowTest::SetUp();
        replayTransform = [](TPaper& p) { return new TFreeTransform(p, nullptr); };
    }
    // A window whose layer 1 holds a filled box, both recorded.
    TDrawWindow* openDrawn(int32_t w = 64, int32_t h = 48)
    {
        TDrawWindow* win = openTools(w, h, tskDrawLocus);
        if (!win) return nullptr;
        EXPECT_TRUE(drawKeys::createLayer(*win, LM_STD));
        fillRect(win, 1, 10, 8, 29, 23, 0xFF2050D0u);
        return win;
    }
    // The client point over paper position f.
    static QPoint client(TDrawWindow* w, sFPos f)
    {
        w->paper()->convToViewPos(f);
        return QPoint(int(std::lround(f.x)), int(std::lround(f.y)));
    }
    static TPoint tp(const QPoint& q) { return TPoint{q.x(), q.y()}; }
    static TFreeTransform* frameOf(TDrawWindow* w) { return drawTransform::transformOf(*w); }
    // Enter or Esc through the window's accelerators, as the main window routes them.
    void endKey(TDrawWindow* w, int vk)
    {
        drawKeys::SDrawKeyOps ops;
        ops.transformEnd = [](TDrawWindow& dw, bool apply) { drawTransform::transformEnd(dw, apply); };
        drawKeys::checkKeyboardAccelarator(*w, vk, 0, ops);
    }
    void arrow(TDrawWindow* w, Qt::Key k) { key(w, k); }
};

TEST_F(TransformWindowTest, CornerDragAtZoomThenEnterAppliesOneEventThatReplays)
{
    TDrawWindow* w = openDrawn();
    ASSERT_NE(w, nullptr);
    w->changeZoom(2, 1, false);
    const uint32_t u0 = units(w);
    ASSERT_TRUE(drawTransform::transformLayer(*w));
    EXPECT_EQ(th.tool, tskTransformSelectionWithLayer);
    TFreeTransform* t = frameOf(w);
    ASSERT_NE(t, nullptr);
    // The frame is the layer's used rectangle.
    EXPECT_FLOAT_EQ(t->FViewPoints[0].x, 10);
    EXPECT_FLOAT_EQ(t->FViewPoints[2].y, 24);
    // Corner 2 dragged by 12 x 8 window pixels: 6 x 4 paper pixels at 200 %.
    const QPoint c2 = client(w, t->FViewPoints[2]);
    drag(w, c2, c2 + QPoint(12, 8));
    EXPECT_NEAR(t->FViewPoints[2].x, 36, 1e-3);
    EXPECT_NEAR(t->FViewPoints[2].y, 28, 1e-3);
    EXPECT_NEAR(t->FViewPoints[0].x, 10, 1e-3);
    EXPECT_TRUE(t->FModify);
    // The preview is in the layer already; nothing is recorded yet.
    EXPECT_EQ(units(w), u0);
    EXPECT_EQ(pixel(w, 1, 34, 26) >> 24, 0xFFu);
    endKey(w, VK_RETURN);
    EXPECT_FALSE(drawTransform::isFreeTransform(*w));
    EXPECT_EQ(th.tool, tskDrawLocus);
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_EQ(pixel(w, 1, 33, 25) >> 24, 0xFFu);
    EXPECT_EQ(pixel(w, 1, 37, 29) >> 24, 0u);
    expectReplays(w);
    // One undo step gives the box back.
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(pixel(w, 1, 33, 25) >> 24, 0u);
    EXPECT_EQ(pixel(w, 1, 28, 22), 0xFF2050D0u);
}

TEST_F(TransformWindowTest, MoveRotateAndArrowsOnATurnedViewThenEscLeavesNothing)
{
    TDrawWindow* w = openDrawn(80, 60);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->paper()->eventSelectRect(w->flowImage(), 1, sFPos{8, 6}, sFPos{40, 36}, matNew, true));
    w->changeZoom(3, 1, false);
    w->dispatchRotate(-30.0f, true);
    w->UpdateAll();
    QApplication::processEvents();
    const auto before = paperhistory::snapshot(*w->paper(), false, true);
    const uint32_t u0 = units(w);
    ASSERT_TRUE(drawTransform::transformLayer(*w));
    TFreeTransform* t = frameOf(w);
    ASSERT_NE(t, nullptr);
    // A move by dragging inside: the frame follows the pointer in paper terms.
    const sFPos c0 = t->FViewPoints[9];
    const QPoint in = client(w, sFPos{c0.x + 8, c0.y + 6});
    drag(w, in, in + QPoint(30, 0));
    const sFPos c1 = t->FViewPoints[9];
    EXPECT_NEAR(std::hypot(c1.x - c0.x, c1.y - c0.y), 10.0f, 0.05f);
    EXPECT_TRUE(t->FIsSimpleMove);
    // The pointer over a corner shows a scaling cursor, outside it a turning one.
    const int over = drawTransform::hoverCursor(*w, tp(client(w, t->FViewPoints[1])));
    EXPECT_GE(over, 40);
    EXPECT_LE(over, 43);
    const int outside = drawTransform::hoverCursor(*w, tp(client(w, sFPos{c1.x, c1.y - 30})));
    EXPECT_GE(outside, 44);
    EXPECT_LE(outside, 51);
    // Turned by a drag outside the frame, then nudged by the arrow keys.
    const QPoint from = client(w, sFPos{c1.x + 30, c1.y});
    drag(w, from, client(w, sFPos{c1.x + 30, c1.y + 15}));
    EXPECT_GT(std::abs(t->FFrameAngle), 0.3f);
    EXPECT_FALSE(t->FIsSimpleMove);
    const sFPos a = t->FViewPoints[0];
    arrow(w, Qt::Key_Right);
    arrow(w, Qt::Key_Down);
    EXPECT_NEAR(t->FViewPoints[0].x, a.x + 1, 1e-3);
    EXPECT_NEAR(t->FViewPoints[0].y, a.y + 1, 1e-3);
    saveShot(w, "transform_frame_turned_view");
    const QImage shot = shown(w);
    // The frame's grey lines are on the canvas.
    int grey = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) grey += (shot.pixel(x, y) & 0xFFFFFF) == 0x555555u;
    EXPECT_GT(grey, 100);
    endKey(w, VK_ESCAPE);
    EXPECT_FALSE(drawTransform::isFreeTransform(*w));
    EXPECT_EQ(units(w), u0);
    EXPECT_EQ(paperhistory::snapshot(*w->paper(), false, true).bytes, before.bytes);
}

TEST_F(TransformWindowTest, TheSelectionAloneAndItsReplay)
{
    TDrawWindow* w = openDrawn();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->paper()->eventSelectRect(w->flowImage(), 1, sFPos{12, 10}, sFPos{20, 16}, matNew, true));
    w->changeZoom(4, 1, false);
    const uint32_t u0 = units(w);
    const uint32_t layerBefore = pixel(w, 1, 13, 11);
    ASSERT_TRUE(drawTransform::transformSelect(*w));
    EXPECT_EQ(th.tool, tskTransformSelection);
    TFreeTransform* t = frameOf(w);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->FIsTransformImage);
    const QPoint c = client(w, t->FViewPoints[1]);
    drag(w, c, c + QPoint(32, -16));
    endKey(w, VK_RETURN);
    EXPECT_EQ(units(w), u0 + 1);
    EXPECT_EQ(pixel(w, 1, 13, 11), layerBefore);
    EXPECT_GT(maskAt(w, 27, 8), 0);
    expectReplays(w);
}

// Closing a modified window during a transform asks first; Cancel keeps the
// window and the transform, apply records it before the save question.
TEST_F(TransformWindowTest, ClosingAsksAboutTheTransform)
{
    TDrawWindow* w = openDrawn();
    ASSERT_NE(w, nullptr);
    w->setModified(true);
    w->changeZoom(4, 1, false);
    ASSERT_TRUE(drawTransform::transformLayer(*w));
    TFreeTransform* t = frameOf(w);
    const QPoint c = client(w, t->FViewPoints[2]);
    drag(w, c, c + QPoint(5, 5));
    const uint32_t u0 = units(w);
    std::string asked;
    auto answer = [&asked](const QString& button) {
        QTimer::singleShot(0, [&asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            asked = box->text().toStdString();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button || (button.isEmpty() && box->buttonRole(b) == QMessageBox::RejectRole)) {
                    b->click();
                    return;
                }
        });
    };
    answer(QString());
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_EQ(asked, "変形を適用しますか？");
    EXPECT_TRUE(drawTransform::isFreeTransform(*w));
    EXPECT_TRUE(boxes->shown.empty());
    answer(QString::fromUtf8("適用する"));
    boxes->answer = platform::mrCancel;
    EXPECT_FALSE(w->FormCloseQuery());
    EXPECT_FALSE(drawTransform::isFreeTransform(*w));
    EXPECT_EQ(units(w), u0 + 1);
    // The save question came after.
    ASSERT_EQ(boxes->shown.size(), 1u);
}

}  // namespace
