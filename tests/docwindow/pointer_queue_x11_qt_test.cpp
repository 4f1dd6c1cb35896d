// Pointer moves on a real window system (this test runs on an X server of
// its own): the moves that queue up while the program is busy right after a
// press, as when the first stroke on a large paper makes its work image, all
// reach the stroke; none is squeezed out by the window system's compression
// of high-frequency events.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include "docwindow/draw_canvas.h"
#include "tests/shell/main_form_fixture.h"

namespace {

// A second client of the display, sending pointer events to a window as the
// server delivers them.
class XPointer {
public:
    XPointer() : c(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(c)) root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~XPointer() { xcb_disconnect(c); }
    bool ok() const { return root != 0; }
    // A press, move or release at a point of window w.
    void send(uint8_t type, xcb_window_t w, QPoint local, QPoint global, uint16_t state, uint8_t button)
    {
        xcb_button_press_event_t e{};  // the layout of all three
        e.response_type = type;
        e.detail = button;
        e.root = root;
        e.event = w;
        e.root_x = int16_t(global.x());
        e.root_y = int16_t(global.y());
        e.event_x = int16_t(local.x());
        e.event_y = int16_t(local.y());
        e.state = state;
        e.same_screen = 1;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(c);
    }

private:
    xcb_connection_t* c;
    xcb_window_t root = 0;
};

// Counts the moves with the left button held that reach a widget.
struct MoveCount : QObject {
    int moves = 0;
    QPoint last;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->buttons() & Qt::LeftButton) {
                ++moves;
                last = m->position().toPoint();
            }
        }
        return false;
    }
};

using PointerQueue = shelltest::MainFormTest;

TEST_F(PointerQueue, MovesQueuedWhileTheProgramIsBusyAllReachTheStroke)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    XPointer x;
    ASSERT_TRUE(x.ok());
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    ASSERT_TRUE(m->newDocument(400, 300));
    QApplication::processEvents();
    TDrawWindow* dw = active();
    ASSERT_TRUE(dw);
    QWidget* canvas = dw->canvas();
    MoveCount count;
    canvas->installEventFilter(&count);
    const xcb_window_t win = xcb_window_t(m->windowHandle()->winId());
    auto at = [](int i) { return QPoint(40 + 6 * i, 60 + 3 * i); };
    auto send = [&](uint8_t type, QPoint p, uint16_t state, uint8_t button) {
        x.send(type, win, canvas->mapTo(m.get(), p), canvas->mapToGlobal(p), state, button);
    };

    send(XCB_BUTTON_PRESS, at(0), 0, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dw->isStrokingNow(); }, 5000));
    // The program is busy; the moves wait in the queue meanwhile.
    constexpr int kMoves = 20;
    for (int i = 1; i <= kMoves; ++i) send(XCB_MOTION_NOTIFY, at(i), XCB_BUTTON_MASK_1, 0);
    QThread::msleep(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count.last == at(kMoves); }, 5000));
    EXPECT_EQ(count.moves, kMoves);
    EXPECT_GE(dw->getStrokingCount(), uint32_t(kMoves));
    send(XCB_BUTTON_RELEASE, at(kMoves), XCB_BUTTON_MASK_1, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dw->isStrokingNow(); }, 5000));
    boxes->answer = 7;
}

}  // namespace
