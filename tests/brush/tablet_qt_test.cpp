// Qt tablet events through the adapter into the tablet object, as the main
// window's message handler sees them.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

#include "brush/tablet.h"
#include "platform/qt/qt_screen.h"
#include "platform/qt/qt_tablet.h"
#include "platform/scoped_install.h"

namespace {

// One handled message as the hook saw it: whether a packet was taken, position, pressure, altitude
// and azimuth fractions, and the proximity flag at that moment.
struct Seen {
    bool bget;
    float x, y, pressure, altitude, azimuth;
    bool inside;
};

// Wires a QtTablet adapter to a TWinTab32 through the installed screen and device, and records
// every message the adapter hands to its hook.
class TabletRig {
public:
    TabletRig()
    {
        wt.m_osVer = 601;
        // Each adapter message goes through GetPacket; a Seen is kept only when the message was
        // handled, and entries with bget false are proximity changes.
        tablet.setHook([this](const wintab::TTabletMsg& m) {
            bool bget = false;
            if (wt.GetPacket(m, bget))
                seen.push_back({bget, wt.m_packet.X, wt.m_packet.Y, wt.Pressure(), wt.Altitude(), wt.Azimuth(),
                                wt.m_recognition});
        });
        // Proximity events below are sent to qApp, not to a window, and still reach the hook.
        tablet.watchApplication();
    }

    // Press and release carry the left button, and it stays held for every type but release. The
    // local position is offset by 10 from the global one, so the position checks show that samples
    // use the global position.
    void send(QObject* to, QEvent::Type t, const QPointingDevice* dev, QPointF global, qreal pressure,
              float xTilt = 0, float yTilt = 0)
    {
        const Qt::MouseButton b = t == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = t == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(t, dev, global - QPointF(10, 10), global, pressure, xTilt, yTilt, 0, 0, 0, Qt::NoModifier, b,
                       held);
        QCoreApplication::sendEvent(to, &e);
    }

    // Declaration order installs the screen and the adapter's device before wt is built; wt,
    // declared after useDevice, is destroyed first while the device is still installed.
    std::shared_ptr<platform::QtScreen> screen = std::make_shared<platform::QtScreen>();
    platform::Scoped<platform::IScreen> useScreen{screen};
    platform::QtTablet tablet;
    platform::Scoped<wintab::ITabletDevice> useDevice{tablet.device()};
    TWinTab32 wt{true, 0};
    std::vector<Seen> seen;
    // Both tools are styluses with position and pressure; only the pointer type differs, and the
    // eraser's samples read with altitude below zero.
    QPointingDevice pen{"pen", 901, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};
    QPointingDevice eraser{"eraser", 902, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};
};

// Six messages in order: entering proximity, pen press, move, release, eraser press, leaving
// proximity.
TEST(QtTablet, PenStrokeEraserAndProximityBecomeSamples)
{
    TabletRig rig;
    QWindow window;
    ASSERT_TRUE(rig.wt.Open(&window));
    ASSERT_TRUE(rig.tablet.device()->isOpen());
    EXPECT_EQ(rig.tablet.device()->window(), &window);

    QTabletEvent enter(QEvent::TabletEnterProximity, &rig.pen, {}, {}, 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                       Qt::NoButton);
    QCoreApplication::sendEvent(qApp, &enter);
    rig.send(&window, QEvent::TabletPress, &rig.pen, {100.5, 50.25}, 0.25);
    rig.send(&window, QEvent::TabletMove, &rig.pen, {110, 60}, 0.75, 45, 0);
    rig.send(&window, QEvent::TabletRelease, &rig.pen, {112, 61}, 0.5);
    rig.send(&window, QEvent::TabletPress, &rig.eraser, {20, 30}, 1.0);
    QTabletEvent leave(QEvent::TabletLeaveProximity, &rig.eraser, {}, {}, 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                       Qt::NoButton);
    QCoreApplication::sendEvent(qApp, &leave);

    ASSERT_EQ(rig.seen.size(), 6u);
    EXPECT_FALSE(rig.seen[0].bget);
    EXPECT_TRUE(rig.seen[0].inside);

    const Seen& press = rig.seen[1];
    EXPECT_TRUE(press.bget);
    EXPECT_FLOAT_EQ(press.x, 100.5f);
    EXPECT_FLOAT_EQ(press.y, 50.25f);
    EXPECT_NEAR(press.pressure, 0.25f, 1e-4);
    EXPECT_FLOAT_EQ(press.altitude, 1.0f);  // upright

    const Seen& move = rig.seen[2];
    EXPECT_FLOAT_EQ(move.x, 110.0f);
    EXPECT_NEAR(move.pressure, 0.75f, 1e-4);
    // Tilt (45, 0) becomes azimuth 900 and altitude 450 in orientationFromTilt, which read here as
    // 0.25 and 0.5 of the axis maxima.
    EXPECT_FLOAT_EQ(move.altitude, 0.5f);  // 45 degrees
    EXPECT_FLOAT_EQ(move.azimuth, 0.25f);  // leaning right

    // The release event carries 0.5, yet the sample reads exactly 0.
    const Seen& release = rig.seen[3];
    EXPECT_TRUE(release.bget);
    EXPECT_EQ(release.pressure, 0.0f);  // ends the stroke
    EXPECT_FLOAT_EQ(release.x, 112.0f);

    const Seen& tail = rig.seen[4];
    EXPECT_TRUE(tail.bget);
    // The eraser reads as the pen's tail: altitude below zero, full pressure, still in proximity.
    EXPECT_LT(tail.altitude, 0.0f);
    EXPECT_FLOAT_EQ(tail.pressure, 1.0f);
    EXPECT_TRUE(tail.inside);

    EXPECT_FALSE(rig.seen[5].bget);
    EXPECT_FALSE(rig.seen[5].inside);
    EXPECT_FALSE(rig.wt.m_recognition);
}

// Events become samples only when aimed at the window of an open context.
TEST(QtTablet, EachEventIsTakenOnceAndOnlyWhileTheContextIsOpen)
{
    TabletRig rig;
    QWindow window;
    QWidget widget;

    // No context yet: the events pass by untouched, as with no tablet at all.
    rig.send(&window, QEvent::TabletPress, &rig.pen, {5, 5}, 0.5);
    EXPECT_TRUE(rig.seen.empty());

    ASSERT_TRUE(rig.wt.Open(&window));
    // The copies Qt hands on to widgets are not new samples; mouse events are no samples.
    rig.send(&widget, QEvent::TabletMove, &rig.pen, {6, 6}, 0.5);
    QMouseEvent mouse(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &mouse);
    // Neither the widget copy nor the mouse event produced a sample.
    EXPECT_TRUE(rig.seen.empty());
    rig.send(&window, QEvent::TabletMove, &rig.pen, {7, 8}, 0.5);
    ASSERT_EQ(rig.seen.size(), 1u);
    EXPECT_FLOAT_EQ(rig.seen[0].x, 7.0f);
    // A taken sample leaves nothing queued in the device.
    EXPECT_EQ(rig.tablet.device()->queued(), 0u);

    // After Close the adapter lets events pass again.
    rig.wt.Close();
    rig.send(&window, QEvent::TabletMove, &rig.pen, {9, 9}, 0.5);
    EXPECT_EQ(rig.seen.size(), 1u);
}

}  // namespace
