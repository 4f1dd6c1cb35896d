/*
 * Implements the in-process tablet driver and the global slot that holds the installed device.
 * CTabletQueue keeps a single open context. post converts a window-system sample into a raw packet
 * in that context's output counts, queues it and returns its message, and packet later takes it
 * back by serial number. toOutput inverts the tablet object's mapping, so positions survive the
 * round trip. Tilt becomes azimuth and altitude, and rotation becomes twist, all in tenths of a
 * degree.
 */
#include "brush/tablet_device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wintab {

namespace {

std::shared_ptr<ITabletDevice>& slot()
{
    // A function-local static, so the slot exists before any install or lookup and starts empty.
    static std::shared_ptr<ITabletDevice> device;
    return device;
}

std::int32_t roundToInt(double v)
{
    if (!std::isfinite(v)) return 0;
    // Clamping keeps the value inside int32 range before the cast, and NaN or infinity gives 0.
    // nearbyint follows the current rounding mode, which by default rounds ties to even.
    v = std::clamp(v, -2147483520.0, 2147483520.0);
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Degrees into tenths in 0..3599.
std::int32_t tenthsOfCircle(double degrees)
{
    if (!std::isfinite(degrees)) return 0;
    // fmod keeps the sign, so a negative angle is wrapped by adding 3600: -90° gives -900 and then
    // 2700. A value that rounds up to 3600, such as 359.96°, becomes 0.
    std::int32_t t = roundToInt(std::fmod(degrees, 360.0) * 10.0);
    if (t < 0) t += 3600;
    return t >= 3600 ? t - 3600 : t;
}

// Screen position to the context's output counts: the inverse of the
// tablet object's mapping, so that a position comes back as it went in.
std::int32_t toOutput(double g, std::int32_t sysOrg, std::int32_t sysExt, std::int32_t outOrg, std::int32_t outExt)
{
    // A zero screen extent maps every position to the output origin. Otherwise x 10 with sysOrg 0,
    // sysExt 1920, outOrg 0 and outExt 30720 gives 160 counts.
    if (sysExt == 0) return outOrg;
    return roundToInt(outOrg + (g - sysOrg) * static_cast<double>(outExt) / sysExt);
}

}  // namespace

std::shared_ptr<ITabletDevice> installedDevice() { return slot(); }

std::shared_ptr<ITabletDevice> install(std::shared_ptr<ITabletDevice> device)
{
    // Returns the device being replaced so a caller can restore it; install(nullptr) leaves the
    // program without tablet support.
    auto old = std::move(slot());
    slot() = std::move(device);
    return old;
}

TTabletOrientation orientationFromTilt(double xTilt, double yTilt, bool eraser)
{
    constexpr double deg = 180.0 / std::numbers::pi;
    // Each tilt becomes the tangent of its angle. Clamping to ±89° keeps tan finite, and a
    // non-finite tilt counts as upright.
    auto lean = [](double t) { return std::isfinite(t) ? std::tan(std::clamp(t, -89.0, 89.0) / deg) : 0.0; };
    const double tx = lean(xTilt), ty = lean(yTilt);
    TTabletOrientation o;
    // Azimuth: where the pen's upper end leans, clockwise from the top of the tablet.
    o.azimuth = (tx == 0 && ty == 0) ? 0 : tenthsOfCircle(std::atan2(tx, -ty) * deg);
    // Upright gives 900. A 45° tilt on one axis gives a tangent of 1 and atan2(1, 1) = 45°, so
    // 450.
    o.altitude = roundToInt(std::atan2(1.0, std::hypot(tx, ty)) * deg * 10.0);
    // The tail is told by the sign alone, so it never reports 0.
    if (eraser) o.altitude = -std::max(1, o.altitude);
    return o;
}

CTabletQueue::CTabletQueue(sBox screenArea) : m_area(screenArea)
{
    // A zero or negative area is widened to one pixel so the axes and extents are never 0.
    m_area.w = std::max(1, m_area.w);
    m_area.h = std::max(1, m_area.h);
}

TTabletAxes CTabletQueue::axes()
{
    TTabletAxes a;
    // 16 counts per pixel: a 1920-pixel-wide area gives maxX 30720.
    a.maxX = static_cast<std::uint32_t>(m_area.w) * SUBPIXELS;
    a.maxY = static_cast<std::uint32_t>(m_area.h) * SUBPIXELS;
    a.maxPressure = MAX_PRESSURE;
    a.maxAzimuth = MAX_AZIMUTH;
    a.maxAltitude = MAX_ALTITUDE;
    a.maxTwist = MAX_TWIST;
    return a;
}

TTabletContext CTabletQueue::defaultContext()
{
    TTabletContext c;
    c.options = CXO_SYSTEM;
    c.msgBase = WT_PACKET;
    c.pktData = PK_ALL;
    c.moveMask = PK_ALL;
    c.btnDnMask = c.btnUpMask = 0xFFFFFFFFu;
    // Input and output extents equal the axis ranges, and the system mapping covers the whole
    // area, so one pixel is 16 counts.
    c.inExtX = c.outExtX = m_area.w * SUBPIXELS;
    c.inExtY = c.outExtY = m_area.h * SUBPIXELS;
    c.sysOrgX = m_area.x;
    c.sysOrgY = m_area.y;
    c.sysExtX = m_area.w;
    c.sysExtY = m_area.h;
    return c;
}

std::uint32_t CTabletQueue::open(platform::TWindowHandle window, const TTabletContext& ctx, bool enable)
{
    // One context at a time: a new one replaces the old.
    close(m_handle);
    // Handles skip 0 on wrap-around because 0 means no context. Serial numbers are not reset and
    // carry on across contexts.
    m_handle = m_nextHandle++;
    if (m_nextHandle == 0) m_nextHandle = 1;
    m_window = window;
    m_ctx = ctx;
    m_enabled = enable;
    return m_handle;
}

void CTabletQueue::close(std::uint32_t handle)
{
    // A stale or zero handle is ignored, so closing an old context cannot close the current one.
    // Closing drops every queued packet.
    if (handle == 0 || handle != m_handle) return;
    m_handle = 0;
    m_window = nullptr;
    m_queue.clear();
}

bool CTabletQueue::getContext(std::uint32_t handle, TTabletContext& ctx)
{
    if (handle == 0 || handle != m_handle) return false;
    ctx = m_ctx;
    return true;
}

bool CTabletQueue::setContext(std::uint32_t handle, const TTabletContext& ctx)
{
    if (handle == 0 || handle != m_handle) return false;
    m_ctx = ctx;
    return true;
}

bool CTabletQueue::packet(std::uint32_t handle, std::uint32_t serial, TTabletRawPacket& pk)
{
    if (handle == 0 || handle != m_handle) return false;
    // Serials only grow, so the packet found is preceded only by older ones, and those are erased
    // with it. A serial that is not in the queue leaves the queue as it was.
    auto it = std::find_if(m_queue.begin(), m_queue.end(),
                           [serial](const TTabletRawPacket& p) { return p.pkSerialNumber == serial; });
    if (it == m_queue.end()) return false;
    pk = *it;
    m_queue.erase(m_queue.begin(), it + 1);
    return true;
}

TTabletMsg CTabletQueue::post(const TTabletSample& s)
{
    // Nothing is queued without an open, enabled context.
    if (m_handle == 0 || !m_enabled) return {};
    TTabletRawPacket pk{};
    pk.pkContext = m_handle;
    pk.pkStatus = s.eraser ? TPS_INVERT : 0;
    pk.pkTime = s.time;
    pk.pkChanged = m_ctx.pktData;
    pk.pkSerialNumber = ++m_serial;
    pk.pkCursor = s.eraser ? 2 : 1;
    pk.pkButtons = s.buttons;
    pk.pkX = toOutput(s.x, m_ctx.sysOrgX, m_ctx.sysExtX, m_ctx.outOrgX, m_ctx.outExtX);
    // The tablet object reads Y as (outOrgY - pkY): output Y runs against
    // the screen's, and a negative extent turns it back.
    pk.pkY = toOutput(s.y, m_ctx.sysOrgY, m_ctx.sysExtY, m_ctx.outOrgY, -m_ctx.outExtY);
    // Pressure is clamped to 0..1 and scaled: 0.5 gives 32767.5, which rounds to the even 32768.
    const double p = std::isfinite(s.pressure) ? std::clamp(s.pressure, 0.0, 1.0) : 0.0;
    pk.pkNormalPressure = static_cast<std::uint32_t>(roundToInt(p * MAX_PRESSURE));
    const TTabletOrientation o = orientationFromTilt(s.xTilt, s.yTilt, s.eraser);
    pk.orAzimuth = o.azimuth;
    pk.orAltitude = o.altitude;
    pk.orTwist = tenthsOfCircle(s.rotation);
    m_queue.push_back(pk);
    while (m_queue.size() > QUEUE_LIMIT) m_queue.pop_front();
    // Without CXO_MESSAGES the packet stays queued but no message is returned.
    if (!(m_ctx.options & CXO_MESSAGES)) return {};
    return {m_ctx.msgBase, pk.pkSerialNumber, m_handle};
}

TTabletMsg CTabletQueue::proximity(bool entering)
{
    // Unlike post, this still reports proximity for a disabled context.
    if (m_handle == 0 || !(m_ctx.options & CXO_MESSAGES)) return {};
    // Low word: entering the context; high word: entering the tablet's range.
    return {m_ctx.msgBase + (WT_PROXIMITY - WT_PACKET), m_handle, entering ? 0x00010001u : 0u};
}

}  // namespace wintab
