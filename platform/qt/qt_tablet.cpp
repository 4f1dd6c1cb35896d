/*
 * QtTablet turns Qt tablet events into samples for a tablet queue that spans the given screen
 * area, and passes each non-zero message the queue returns to the hook. As an application event
 * filter, it takes each press, move or release once at the window object and each proximity change
 * at the application object. The filter is installed at most once and removed on destruction.
 */
#include "platform/qt/qt_tablet.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabletEvent>
#include <QWindow>

namespace platform {

namespace {

sBox currentVirtualScreen()
{
    sBox b{};
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->virtualGeometry();
        b.x = r.x();
        b.y = r.y();
        b.w = r.width();
        b.h = r.height();
    }
    return b;
}

std::uint32_t buttonBits(Qt::MouseButtons b)
{
    std::uint32_t bits = 0;
    if (b & Qt::LeftButton) bits |= 1u;    // the tip
    if (b & Qt::MiddleButton) bits |= 2u;  // lower barrel button
    if (b & Qt::RightButton) bits |= 4u;   // upper barrel button
    return bits;
}

wintab::TTabletSample sampleOf(const QTabletEvent& e)
{
    wintab::TTabletSample s;
    s.x = e.globalPosition().x();
    s.y = e.globalPosition().y();
    // A release reports zero pressure, whatever pressure Qt gives.
    s.pressure = e.type() == QEvent::TabletRelease ? 0.0 : e.pressure();
    s.xTilt = e.xTilt();
    s.yTilt = e.yTilt();
    s.rotation = e.rotation();
    s.eraser = e.pointerType() == QPointingDevice::PointerType::Eraser;
    s.buttons = buttonBits(e.buttons());
    // The millisecond timestamp is cut to 32 bits, so it wraps after about 49.7 days.
    s.time = static_cast<std::uint32_t>(e.timestamp());
    return s;
}

}  // namespace

QtTablet::QtTablet(QObject* parent) : QtTablet(currentVirtualScreen(), parent) {}

QtTablet::QtTablet(sBox screenArea, QObject* parent)
    : QObject(parent), m_device(std::make_shared<wintab::CTabletQueue>(screenArea))
{
}

QtTablet::~QtTablet()
{
    // The application may already be gone at this point; removal is skipped then.
    if (m_watching && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void QtTablet::watchApplication()
{
    // Repeated calls do nothing, as does a call made before the application exists.
    if (m_watching || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_watching = true;
}

bool QtTablet::handleEvent(const QEvent* e)
{
    wintab::TTabletMsg msg;
    switch (e->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        msg = m_device->post(sampleOf(*static_cast<const QTabletEvent*>(e)));
        break;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        msg = m_device->proximity(e->type() == QEvent::TabletEnterProximity);
        break;
    default:
        return false;
    }
    // A zero message means the queue has nothing to send, and the event still counts as handled.
    if (msg.message != 0 && m_hook) m_hook(msg);
    return true;
}

bool QtTablet::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        // A window-system event reaches its window first, then copies go to
        // the widget and its parents: take it once, at the window.
        if (watched->isWindowType()) handleEvent(e);
        break;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        // Qt sends proximity events to the application object, so taking them only there handles
        // each one once.
        if (watched == QCoreApplication::instance()) handleEvent(e);
        break;
    default:
        break;
    }
    return false;
}

}  // namespace platform
