/*
 * Drives a pen tablet through the installed ITabletDevice. initialize fetches the device, and Open
 * then builds one logical context that maps the device's output counts onto the screen area.
 * GetPacket turns each packet message into a TTabletPacket in screen pixels. Open does nothing
 * until initialize has succeeded, and GetPacket and the setters act only on the context held in
 * m_handle. m_logcontext holds the context as the device reported it back, and the axis maxima
 * taken at Open scale the values that the Pressure, Twist, Altitude and Azimuth readers return.
 */
#include "brush/tablet.h"

#include <sys/utsname.h>

#include <cstdio>

#include "platform/screen.h"

namespace {

// Packs the kernel release as major × 100 + minor, so "5.15.0" gives 515. When uname fails or the
// release lacks two leading numbers, the result is 600, which Open treats as above 400.
std::int32_t osVersion()
{
    utsname u{};
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2) return 600;
    return major * 100 + minor;
}

// A raw value over its axis maximum; an axis without a maximum gives 0.
float fraction(std::int32_t value, std::int32_t maximum)
{
    // Zero or negative maxima give 0 instead of being divided by. A negative value such as the
    // eraser's altitude -450 over 900 gives -0.5.
    if (maximum <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(value) / maximum);
}

// Output counts to screen pixels: integer product, floating-point division.
float toScreen(std::int64_t fromOrigin, std::int32_t sysExt, std::int32_t outExt, std::int32_t sysOrg)
{
    // A zero output extent collapses every position onto the screen origin. Otherwise 160 counts
    // with sysExt 1920 and outExt 30720 give 160 × 1920 / 30720 = 10 pixels past sysOrg. The
    // 64-bit product cannot overflow for 32-bit inputs.
    if (outExt == 0) return static_cast<float>(sysOrg);
    return static_cast<float>(static_cast<double>(fromOrigin * sysExt) / outExt + sysOrg);
}

}  // namespace

TWinTab32::TWinTab32(bool init, std::int32_t tp) : m_osVer(osVersion()), m_type(tp)
{
    // With init false the object stays disabled until initialize is called.
    if (init) initialize();
}

TWinTab32::~TWinTab32()
{
    // Close runs before the device is released because it needs m_lib to close the handle.
    Close();
    m_lib.reset();
    m_enabled = false;
}

bool TWinTab32::initialize()
{
    // A second call keeps the device already taken.
    if (m_enabled) return true;
    m_lib = wintab::installedDevice();
    if (!m_lib) return false;
    m_enabled = true;
    return true;
}

bool TWinTab32::Open(platform::TWindowHandle handle)
{
    // An open context is kept, so a later Open on another window neither reopens nor stores the
    // new handle.
    if (isOpened()) return true;
    if (!isEnable()) return false;
    if (!m_lib->present()) return false;

    m_hwnd = handle;
    sBox area{};
    // Above 400 the context covers the whole virtual screen; otherwise it covers only the primary
    // screen's size, starting at 0,0.
    if (m_osVer > 400) {
        area = platform::screen().virtualScreen();
    } else {
        const sSize s = platform::screen().primaryScreenSize();
        area.w = s.x;
        area.h = s.y;
    }

    const wintab::TTabletAxes ax = m_lib->axes();
    m_maxX = ax.maxX;
    m_maxY = ax.maxY;
    m_maxPressure = ax.maxPressure;
    // An axis reported as 0 is marked as not reported and gets 65535 as its maximum, so fraction
    // still divides by a positive number.
    auto orientationAxis = [](std::int32_t reported, std::int32_t& maximum, bool& reports) {
        reports = reported != 0;
        maximum = reports ? reported : 65535;
    };
    orientationAxis(ax.maxAzimuth, m_maxAzimuth, m_ifAzimuth);
    orientationAxis(ax.maxAltitude, m_maxAltitude, m_ifAltitude);
    orientationAxis(ax.maxTwist, m_maxTwist, m_ifTwist);

    m_logcontext = m_lib->defaultContext();
    wintab::TTabletContext& c = m_logcontext;
    // GetPacket compares messages against WT_PACKET and WT_PROXIMITY, and the queue derives both
    // from msgBase, so the base must stay WT_PACKET.
    c.msgBase = wintab::WT_PACKET;
    c.pktData = wintab::PK_ALL;
    c.moveMask = wintab::PK_ALL;
    c.pktMode = 0;
    c.btnUpMask = c.btnDnMask;
    c.options |= wintab::CXO_SYSTEM | wintab::CXO_MESSAGES;
    c.outOrgX = 0;
    c.outOrgY = 0;
    c.outExtX = c.inExtX;
    c.outExtY = -c.inExtY;  // Y grows downwards
    c.sysOrgX = area.x;
    c.sysOrgY = area.y;
    c.sysExtX = area.w;
    c.sysExtY = area.h;

    // The device may adjust the context, so on success it is read back. A failed read-back leaves
    // the requested context in m_logcontext.
    m_handle = m_lib->open(handle, m_logcontext, m_enabled);
    if (m_handle != 0) m_lib->getContext(m_handle, m_logcontext);
    return m_handle != 0;
}

void TWinTab32::Close()
{
    if (m_handle == 0) return;
    // m_handle is cleared even without a device, so Close can be repeated.
    if (m_lib) m_lib->close(m_handle);
    m_handle = 0;
}

bool TWinTab32::GetPacket(const wintab::TTabletMsg& Msg, bool& bget)
{
    bget = false;
    // A packet message counts as handled even when its packet is gone from the queue. In that case
    // bget stays false and m_packet keeps the previous sample.
    if (Msg.message == wintab::WT_PACKET) {
        wintab::TTabletRawPacket pk{};
        // lParam carries the context handle and wParam the serial number, as the queue posts them.
        bget = m_lib && m_lib->packet(Msg.lParam, Msg.wParam, pk);
        if (bget) {
            const wintab::TTabletContext& c = m_logcontext;
            m_packet.X = toScreen(std::int64_t{pk.pkX} - c.outOrgX, c.sysExtX, c.outExtX, c.sysOrgX);
            // Y is taken as outOrgY - pkY over the negative outExtY set in Open. The two sign
            // flips cancel the queue's mapping, so the screen Y comes back unchanged.
            m_packet.Y = toScreen(std::int64_t{c.outOrgY} - pk.pkY, c.sysExtY, c.outExtY, c.sysOrgY);
            m_packet.Pressure = static_cast<std::int32_t>(pk.pkNormalPressure);
            m_packet.Twist = pk.orTwist;
            m_packet.Altitude = pk.orAltitude;
            m_packet.Azimuth = pk.orAzimuth;
            m_packet.Buttons = pk.pkButtons;
        }
        return true;
    }
    if (Msg.message == wintab::WT_PROXIMITY) {
        // Only the low word, entering the context, decides recognition.
        m_recognition = (Msg.lParam & 0xFFFFu) != 0;
        return true;
    }
    // Tablet type 0 removed one more queued packet here for its driver; every
    // packet here is taken by its own message, so removing one would lose a sample.
    return false;
}

bool TWinTab32::flushPackets()
{
    // Packets are taken by their messages as they come; nothing is left to drop.
    return isOpened();
}

bool TWinTab32::setSysOrg(std::int32_t x, std::int32_t y)
{
    // The context is read back first so that only the origins change. outOrg and sysOrg move by
    // the same amount, so positions still map one to one.
    if (!isOpened() || !m_lib->getContext(m_handle, m_logcontext)) return false;
    m_logcontext.outOrgX = m_logcontext.sysOrgX = x;
    m_logcontext.outOrgY = m_logcontext.sysOrgY = y;
    return m_lib->setContext(m_handle, m_logcontext);
}

bool TWinTab32::setTrackingRelative(bool sw)
{
    if (!isOpened() || !m_lib->getContext(m_handle, m_logcontext)) return false;
    m_logcontext.sysMode = sw;
    return m_lib->setContext(m_handle, m_logcontext);
}

float TWinTab32::Pressure() const { return fraction(m_packet.Pressure, m_maxPressure); }
float TWinTab32::Twist() const { return fraction(m_packet.Twist, m_maxTwist); }
float TWinTab32::Altitude() const { return fraction(m_packet.Altitude, m_maxAltitude); }
float TWinTab32::Azimuth() const { return fraction(m_packet.Azimuth, m_maxAzimuth); }
