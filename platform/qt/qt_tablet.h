// The tablet from Qt: tablet presses, moves and releases become samples of
// the in-process tablet queue (brush/tablet_device.h), proximity events its
// proximity messages, and each message goes to the hook at once. The shell
// installs device() with wintab::install, points the hook at its message
// handler (which passes the message to TWinTab32::GetPacket) and calls
// watchApplication(). Without a tablet no event arrives and the mouse works
// as ever: the events are only watched, never consumed.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "brush/tablet_device.h"

class QEvent;

namespace platform {

class QtTablet : public QObject {
public:
    using Hook = std::function<void(const wintab::TTabletMsg&)>;

    // The tablet's axes cover the virtual screen as it is now.
    explicit QtTablet(QObject* parent = nullptr);
    QtTablet(sBox screenArea, QObject* parent = nullptr);
    ~QtTablet() override;

    std::shared_ptr<wintab::CTabletQueue> device() const { return m_device; }
    void setHook(Hook hook) { m_hook = std::move(hook); }

    // Watches every tablet event of the application.
    void watchApplication();
    // Turns one event into a packet or proximity message and passes the
    // message to the hook; false for any other event.
    bool handleEvent(const QEvent* e);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::shared_ptr<wintab::CTabletQueue> m_device;
    Hook m_hook;
    bool m_watching = false;
};

}  // namespace platform
