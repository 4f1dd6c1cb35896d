// The pen tablet as the tablet object (TWinTab32) sees it: a device with
// axes, one context whose packets arrive as messages, and the packet queue
// behind those messages. The program has no tablet library of its own; the
// Qt layer turns its tablet events into samples and feeds them to a
// CTabletQueue, which plays the driver's part in process.
//
// Messages are plain records so that the core can handle them: a packet
// message carries the packet's serial number and its context, a proximity
// message the context and whether the pen entered (low word of lParam).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/window_handle.h"
#include "raster/geometry.h"

namespace wintab {

constexpr std::uint32_t WT_PACKET = 0x7FF0;
constexpr std::uint32_t WT_PROXIMITY = 0x7FF5;

// Context options: the context moves the system cursor, and posts messages.
constexpr std::uint32_t CXO_SYSTEM = 0x0001;
constexpr std::uint32_t CXO_MESSAGES = 0x0004;

// All thirteen packet fields, context to orientation.
constexpr std::uint32_t PK_ALL = 0x1FFF;

// Packet status: the pen is upside down (the eraser end is on the tablet).
constexpr std::uint32_t TPS_INVERT = 0x0010;

struct TTabletMsg {
    std::uint32_t message = 0;  // 0: nothing to pass on
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

// One packet of the context, every field in the device's order (60 bytes).
#pragma pack(push, 1)
struct TTabletRawPacket {
    std::uint32_t pkContext;
    std::uint32_t pkStatus;
    std::uint32_t pkTime;
    std::uint32_t pkChanged;
    std::uint32_t pkSerialNumber;
    std::uint32_t pkCursor;
    std::uint32_t pkButtons;
    std::int32_t pkX;
    std::int32_t pkY;
    std::int32_t pkZ;
    std::uint32_t pkNormalPressure;
    std::int32_t pkTangentPressure;
    std::int32_t orAzimuth;   // tenths of a degree, clockwise from the top
    std::int32_t orAltitude;  // tenths of a degree above the tablet; negative for the eraser end
    std::int32_t orTwist;     // tenths of a degree
};
#pragma pack(pop)
static_assert(sizeof(TTabletRawPacket) == 60);

// A context as opened: what it reports, and how tablet counts map to the
// output and to the screen.
struct TTabletContext {
    std::uint32_t options = 0;
    std::uint32_t msgBase = 0;
    std::uint32_t pktData = 0;
    std::uint32_t pktMode = 0;
    std::uint32_t moveMask = 0;
    std::uint32_t btnDnMask = 0;
    std::uint32_t btnUpMask = 0;
    std::int32_t inOrgX = 0, inOrgY = 0;
    std::int32_t inExtX = 0, inExtY = 0;
    std::int32_t outOrgX = 0, outOrgY = 0;
    std::int32_t outExtX = 0, outExtY = 0;
    std::int32_t sysOrgX = 0, sysOrgY = 0;
    std::int32_t sysExtX = 0, sysExtY = 0;
    bool sysMode = false;  // relative tracking of the system cursor
};

// Maxima of the device's axes (0: the device does not report that axis).
struct TTabletAxes {
    std::uint32_t maxX = 0, maxY = 0;
    std::int32_t maxPressure = 0;
    std::int32_t maxAzimuth = 0, maxAltitude = 0, maxTwist = 0;
};

// What the tablet object needs of the driver.
class ITabletDevice {
public:
    using Interface = ITabletDevice;
    virtual ~ITabletDevice() = default;
    // False when no tablet is attached.
    virtual bool present() = 0;
    virtual TTabletAxes axes() = 0;
    virtual TTabletContext defaultContext() = 0;
    // The new context's handle; 0 when it cannot be opened.
    virtual std::uint32_t open(platform::TWindowHandle window, const TTabletContext& ctx, bool enable) = 0;
    virtual void close(std::uint32_t handle) = 0;
    virtual bool getContext(std::uint32_t handle, TTabletContext& ctx) = 0;
    virtual bool setContext(std::uint32_t handle, const TTabletContext& ctx) = 0;
    // Takes the packet of that serial number out of the queue, dropping the
    // older ones; false when it is not there.
    virtual bool packet(std::uint32_t handle, std::uint32_t serial, TTabletRawPacket& pk) = 0;
};

// The device the tablet object loads (nullptr: no tablet support, mouse only).
std::shared_ptr<ITabletDevice> installedDevice();
std::shared_ptr<ITabletDevice> install(std::shared_ptr<ITabletDevice> device);

// One pen sample as the window system reports it.
struct TTabletSample {
    double x = 0, y = 0;         // screen pixels
    double pressure = 0;         // 0..1
    double xTilt = 0, yTilt = 0; // degrees from upright, towards the right / the bottom
    double rotation = 0;         // degrees, clockwise
    bool eraser = false;         // the pen's tail is on the tablet
    std::uint32_t buttons = 0;   // bit 0 the tip, bits 1 and 2 the barrel buttons
    std::uint32_t time = 0;      // milliseconds
};

// Orientation in device units (tenths of a degree) from the pen's tilt.
struct TTabletOrientation {
    std::int32_t azimuth, altitude;
};
TTabletOrientation orientationFromTilt(double xTilt, double yTilt, bool eraser);

// The in-process driver: one context at a time, its packets queued until
// the message for them is handled. The X and Y axes cover the screen area
// given at construction in sixteenths of a pixel.
class CTabletQueue : public ITabletDevice {
public:
    static constexpr std::int32_t SUBPIXELS = 16;
    static constexpr std::int32_t MAX_PRESSURE = 65535;
    static constexpr std::int32_t MAX_AZIMUTH = 3600;
    static constexpr std::int32_t MAX_ALTITUDE = 900;
    static constexpr std::int32_t MAX_TWIST = 3600;
    // Packets nobody took are dropped oldest first beyond this many.
    static constexpr std::size_t QUEUE_LIMIT = 256;

    explicit CTabletQueue(sBox screenArea);

    bool present() override { return true; }
    TTabletAxes axes() override;
    TTabletContext defaultContext() override;
    std::uint32_t open(platform::TWindowHandle window, const TTabletContext& ctx, bool enable) override;
    void close(std::uint32_t handle) override;
    bool getContext(std::uint32_t handle, TTabletContext& ctx) override;
    bool setContext(std::uint32_t handle, const TTabletContext& ctx) override;
    bool packet(std::uint32_t handle, std::uint32_t serial, TTabletRawPacket& pk) override;

    // Queues a sample and answers its packet message; message 0 while no
    // context is open or it is disabled.
    TTabletMsg post(const TTabletSample& s);
    // The proximity message for the pen entering or leaving; message 0 while
    // no context is open.
    TTabletMsg proximity(bool entering);

    bool isOpen() const { return m_handle != 0; }
    std::size_t queued() const { return m_queue.size(); }
    platform::TWindowHandle window() const { return m_window; }

private:
    sBox m_area;
    std::uint32_t m_handle = 0;
    std::uint32_t m_nextHandle = 1;
    std::uint32_t m_serial = 0;
    bool m_enabled = false;
    platform::TWindowHandle m_window = nullptr;
    TTabletContext m_ctx;
    std::deque<TTabletRawPacket> m_queue;
};

}  // namespace wintab
