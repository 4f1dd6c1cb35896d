// TWinTab32: the pressure tablet. The main window creates it at start-up,
// opens its context on the main window, passes it every tablet message
// (GetPacket) and paints with Pressure; Altitude below 0 means the pen's tail
// is on the tablet. Without an installed device (wintab::install) it stays
// disabled and the program works with the mouse alone.
//
// The device is the in-process queue the Qt layer feeds (see
// brush/tablet_device.h), so the driver-only chores are no-ops here: the
// packets of a message are taken by serial number, nothing else piles up in
// a queue, and flushPackets and the tablet-type-0 extra removal drop nothing.
// Positions come out in screen pixels; setSysOrg moves the context's origins
// but the queue maps through the same context, so they stay screen pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/tablet_device.h"
#include "platform/window_handle.h"

// The last packet as the program keeps it; values in raw device units.
struct TTabletPacket {
    float X = 0, Y = 0, Z = 0;  // screen pixels; Z is never filled
    std::int32_t Pressure = 0;
    std::int32_t Twist = 0;
    std::int32_t Altitude = 0;
    std::int32_t Azimuth = 0;
    std::uint32_t Buttons = 0;
};

class TWinTab32 {
public:
    // init: load the device now (the settings' ignoreTablet cleared);
    // tp: the settings' tabletType (0 or 1).
    TWinTab32(bool init, std::int32_t tp);
    ~TWinTab32();
    TWinTab32(const TWinTab32&) = delete;
    TWinTab32& operator=(const TWinTab32&) = delete;

    bool initialize();
    bool isEnable() const { return m_enabled; }
    bool isOpened() const { return isEnable() && m_handle != 0; }
    // Opens the context on the window; true when a context is open.
    bool Open(platform::TWindowHandle handle);
    void Close();
    // Handles one message: true for a tablet message; bget tells whether a
    // packet was taken into m_packet.
    bool GetPacket(const wintab::TTabletMsg& Msg, bool& bget);
    bool flushPackets();
    bool setSysOrg(std::int32_t x, std::int32_t y);
    bool setTrackingRelative(bool sw);

    // The last packet's values as fractions of the axis maxima.
    float Pressure() const;
    float Twist() const;
    float Altitude() const;
    float Azimuth() const;

    std::int32_t m_osVer = 0;  // major x 100 + minor
    std::int32_t m_type = 0;
    bool m_enabled = false;
    std::shared_ptr<wintab::ITabletDevice> m_lib;
    platform::TWindowHandle m_hwnd = nullptr;
    std::uint32_t m_handle = 0;
    TTabletPacket m_packet;
    bool m_recognition = false;
    wintab::TTabletContext m_logcontext;
    std::int32_t m_maxPressure = 0;
    std::int32_t m_maxTwist = 0, m_maxAltitude = 0, m_maxAzimuth = 0;
    std::uint32_t m_maxX = 0, m_maxY = 0;
    bool m_ifTwist = false, m_ifAltitude = false, m_ifAzimuth = false;
};
