// The tablet object: opening its context, packets to screen positions,
// fractions of the axis maxima, proximity, and the in-process queue.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "brush/tablet.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace {

using wintab::TTabletMsg;
using wintab::TTabletRawPacket;

// A driver that hands out scripted packets and remembers what was asked.
class ScriptedDevice : public wintab::ITabletDevice {
public:
    bool present() override { return isPresent; }
    wintab::TTabletAxes axes() override { return ax; }
    wintab::TTabletContext defaultContext() override { return def; }
    // Records the context TWinTab32 asks for and answers openAnswer as the handle; an answer of 0
    // makes Open fail.
    std::uint32_t open(platform::TWindowHandle, const wintab::TTabletContext& c, bool) override
    {
        opened = c;
        return openAnswer;
    }
    void close(std::uint32_t) override { ++closes; }
    bool getContext(std::uint32_t, wintab::TTabletContext& c) override
    {
        c = opened;
        return true;
    }
    bool setContext(std::uint32_t, const wintab::TTabletContext& c) override
    {
        opened = c;
        return true;
    }
    // A packet is found only for the open handle and a scripted serial, so another context or an
    // unqueued serial yields nothing.
    bool packet(std::uint32_t handle, std::uint32_t serial, TTabletRawPacket& pk) override
    {
        auto it = packets.find(serial);
        if (handle != openAnswer || it == packets.end()) return false;
        pk = it->second;
        return true;
    }

    bool isPresent = true;
    std::uint32_t openAnswer = 7;
    // Maxima in order x, y, pressure, azimuth, altitude, twist, as the checks on m_maxX, m_maxY,
    // m_maxPressure and the orientation fractions show.
    wintab::TTabletAxes ax{1000, 500, 1023, 3600, 900, 3600};
    // The driver's default context: Open keeps its option bits and adds CXO_MESSAGES, and copies
    // the button-down mask into the up mask.
    wintab::TTabletContext def = [] {
        wintab::TTabletContext c;
        c.options = wintab::CXO_SYSTEM | 0x100;
        c.btnDnMask = 0x3;
        c.btnUpMask = 0;
        c.inExtX = 1000;
        c.inExtY = 500;
        return c;
    }();
    wintab::TTabletContext opened;
    std::map<std::uint32_t, TTabletRawPacket> packets;
    int closes = 0;
};

// Installs a fake screen for its lifetime; the box is origin then size, the primary only a size.
struct Desk {
    Desk(sBox virtualBox, sSize primary)
    {
        screen->virtualBox = virtualBox;
        screen->primary = primary;
    }
    std::shared_ptr<platform::FakeScreen> screen = std::make_shared<platform::FakeScreen>();
    platform::Scoped<platform::IScreen> useScreen{screen};
};

// Zero-initialised, so every axis not set reads 0.
TTabletRawPacket rawAt(std::int32_t x, std::int32_t y, std::uint32_t pressure = 0)
{
    TTabletRawPacket pk{};
    pk.pkX = x;
    pk.pkY = y;
    pk.pkNormalPressure = pressure;
    return pk;
}

TEST(WinTab32, WithoutADeviceStaysDisabledAndIgnoresMessages)
{
    // An empty device is installed: everything fails quietly, and GetPacket still handles the
    // message (true) while taking no packet.
    platform::Scoped<wintab::ITabletDevice> none(std::shared_ptr<wintab::ITabletDevice>{});
    TWinTab32 wt(true, 0);
    EXPECT_FALSE(wt.isEnable());
    EXPECT_FALSE(wt.Open(nullptr));
    EXPECT_FALSE(wt.isOpened());
    EXPECT_FALSE(wt.flushPackets());
    EXPECT_FALSE(wt.setSysOrg(1, 2));
    bool bget = true;
    EXPECT_TRUE(wt.GetPacket({wintab::WT_PACKET, 1, 1}, bget));
    EXPECT_FALSE(bget);
    EXPECT_EQ(wt.Pressure(), 0.0f);
}

TEST(WinTab32, OpenSetsUpTheSystemContextOverTheVirtualScreen)
{
    // The virtual screen starts at (-1920, -200), left of and above the primary, and spans 3840 x
    // 1280.
    Desk desk({-1920, -200, 3840, 1280}, {1920, 1080});
    auto dev = std::make_shared<ScriptedDevice>();
    platform::Scoped use(dev);
    int window = 0;
    TWinTab32 wt(true, 1);
    wt.m_osVer = 601;
    ASSERT_TRUE(wt.isEnable());
    ASSERT_TRUE(wt.Open(&window));
    EXPECT_TRUE(wt.isOpened());
    EXPECT_EQ(wt.m_hwnd, &window);
    EXPECT_EQ(wt.m_handle, 7u);
    // The output extent is the input extent with Y negated, so tablet y 0 maps to the top; the
    // system origin and extent come from the virtual box.
    const wintab::TTabletContext& c = dev->opened;
    EXPECT_EQ(c.msgBase, 0x7FF0u);
    EXPECT_EQ(c.pktData, 0x1FFFu);
    EXPECT_EQ(c.moveMask, 0x1FFFu);
    EXPECT_EQ(c.pktMode, 0u);
    EXPECT_EQ(c.btnUpMask, 0x3u);
    EXPECT_EQ(c.options, wintab::CXO_SYSTEM | wintab::CXO_MESSAGES | 0x100u);
    EXPECT_EQ(c.outOrgX, 0);
    EXPECT_EQ(c.outOrgY, 0);
    EXPECT_EQ(c.outExtX, 1000);
    EXPECT_EQ(c.outExtY, -500);
    EXPECT_EQ(c.sysOrgX, -1920);
    EXPECT_EQ(c.sysOrgY, -200);
    EXPECT_EQ(c.sysExtX, 3840);
    EXPECT_EQ(c.sysExtY, 1280);
    EXPECT_EQ(wt.m_maxX, 1000u);
    EXPECT_EQ(wt.m_maxY, 500u);
    EXPECT_EQ(wt.m_maxPressure, 1023);

    // Opening again changes nothing; closing closes once.
    dev->openAnswer = 9;
    // A second Open keeps handle 7 without opening again, and a second Close does nothing.
    EXPECT_TRUE(wt.Open(&window));
    EXPECT_EQ(wt.m_handle, 7u);
    wt.Close();
    wt.Close();
    EXPECT_EQ(dev->closes, 1);
    EXPECT_FALSE(wt.isOpened());

    {
        TWinTab32 other(true, 1);
        ASSERT_TRUE(other.Open(&window));
    }
    EXPECT_EQ(dev->closes, 2);  // the destructor closes the context
}

TEST(WinTab32, OpenFailsWhenTheTabletIsAbsentOrTheContextIsRefused)
{
    Desk desk({0, 0, 800, 600}, {800, 600});
    auto dev = std::make_shared<ScriptedDevice>();
    platform::Scoped use(dev);
    TWinTab32 wt(true, 0);
    dev->isPresent = false;
    // Open fails both when the device is absent and when it answers handle 0.
    EXPECT_FALSE(wt.Open(nullptr));
    dev->isPresent = true;
    dev->openAnswer = 0;
    EXPECT_FALSE(wt.Open(nullptr));
    EXPECT_FALSE(wt.isOpened());
}

TEST(WinTab32, PacketsMapToScreenPixels)
{
    // x = sysOrgX + pkX * 3840 / 1000 and y = sysOrgY + pkY * 1280 / 500; for (500, 250) that is
    // -1920 + 1920 = 0 and -200 + 640 = 440, and one count is 3.84 by 2.56 pixels.
    struct Case {
        std::int32_t osVer;
        std::int32_t pkX, pkY;
        float x, y;
    } cases[] = {
        // The tablet's top-left corner is the virtual screen's, even left of and above the primary screen.
        {601, 0, 0, -1920.0f, -200.0f},
        {601, 1000, 500, 1920.0f, 1080.0f},
        {601, 500, 250, 0.0f, 440.0f},
        {601, 1, 1, -1916.16f, -197.44f},
        // Older systems: the primary screen only.
        {400, 0, 0, 0.0f, 0.0f},
        {400, 1000, 500, 1920.0f, 1080.0f},
    };
    Desk desk({-1920, -200, 3840, 1280}, {1920, 1080});
    for (const Case& k : cases) {
        // A fresh device per case, with serial 3 scripted under handle 7.
        auto dev = std::make_shared<ScriptedDevice>();
        dev->packets[3] = rawAt(k.pkX, k.pkY);
        platform::Scoped use(dev);
        TWinTab32 wt(true, 1);
        wt.m_osVer = k.osVer;
        ASSERT_TRUE(wt.Open(nullptr));
        bool bget = false;
        // The message's second field is the serial and the third the context handle, as
        // ScriptedDevice::packet matches them.
        EXPECT_TRUE(wt.GetPacket({wintab::WT_PACKET, 3, 7}, bget));
        ASSERT_TRUE(bget);
        EXPECT_FLOAT_EQ(wt.m_packet.X, k.x) << k.osVer << " " << k.pkX;
        EXPECT_FLOAT_EQ(wt.m_packet.Y, k.y) << k.osVer << " " << k.pkY;
        // A serial that is not queued, or another context, takes nothing.
        EXPECT_TRUE(wt.GetPacket({wintab::WT_PACKET, 4, 7}, bget));
        EXPECT_FALSE(bget);
        EXPECT_TRUE(wt.GetPacket({wintab::WT_PACKET, 3, 8}, bget));
        EXPECT_FALSE(bget);
    }
}

TEST(WinTab32, FractionsOfTheAxisMaxima)
{
    Desk desk({0, 0, 800, 600}, {800, 600});
    auto dev = std::make_shared<ScriptedDevice>();
    // Raw values over the maxima from ax: 512 / 1023, 900 / 3600 = 0.25, -450 / 900 = -0.5, 1800 /
    // 3600 = 0.5; altitude keeps its sign.
    TTabletRawPacket pk = rawAt(0, 0, 512);
    pk.orAzimuth = 900;
    pk.orAltitude = -450;
    pk.orTwist = 1800;
    pk.pkButtons = 5;
    dev->packets[1] = pk;
    platform::Scoped use(dev);
    bool bget = false;

    TWinTab32 wt(true, 0);
    ASSERT_TRUE(wt.Open(nullptr));
    wt.GetPacket({wintab::WT_PACKET, 1, 7}, bget);
    ASSERT_TRUE(bget);
    EXPECT_FLOAT_EQ(wt.Pressure(), 512.0f / 1023.0f);
    EXPECT_FLOAT_EQ(wt.Azimuth(), 0.25f);
    EXPECT_FLOAT_EQ(wt.Altitude(), -0.5f);
    EXPECT_FLOAT_EQ(wt.Twist(), 0.5f);
    EXPECT_EQ(wt.m_packet.Buttons, 5u);
    EXPECT_TRUE(wt.m_ifAzimuth && wt.m_ifAltitude && wt.m_ifTwist);

    // Axes the device does not report: orientation uses 65535, pressure answers 0 instead of dividing.
    dev->ax = {1000, 500, 0, 0, 0, 0};
    TWinTab32 bare(true, 0);
    ASSERT_TRUE(bare.Open(nullptr));
    bare.GetPacket({wintab::WT_PACKET, 1, 7}, bget);
    ASSERT_TRUE(bget);
    EXPECT_EQ(bare.Pressure(), 0.0f);
    EXPECT_EQ(bare.m_maxAzimuth, 65535);
    EXPECT_EQ(bare.m_maxAltitude, 65535);
    EXPECT_EQ(bare.m_maxTwist, 65535);
    EXPECT_FALSE(bare.m_ifAzimuth || bare.m_ifAltitude || bare.m_ifTwist);
    // With the fallback maximum, azimuth 900 reads 900 / 65535.
    EXPECT_FLOAT_EQ(bare.Azimuth(), 900.0f / 65535.0f);
    EXPECT_TRUE(std::isfinite(bare.Pressure()));
}

TEST(WinTab32, ProximityFollowsTheLowWord)
{
    struct Case {
        std::uint32_t lParam;
        bool inside;
    } cases[] = {{0x00010001, true}, {0x00000000, false}, {0x00000001, true}, {0x00010000, false}, {0x0000FFFF, true}};
    // No device and no open context are needed for proximity.
    TWinTab32 wt(false, 0);
    for (const Case& k : cases) {
        bool bget = true;
        EXPECT_TRUE(wt.GetPacket({wintab::WT_PROXIMITY, 1, k.lParam}, bget));
        EXPECT_FALSE(bget);
        EXPECT_EQ(wt.m_recognition, k.inside) << std::hex << k.lParam;
    }
    bool bget = true;
    // Any other message is left unhandled.
    EXPECT_FALSE(wt.GetPacket({0x0200, 0, 0}, bget));  // any other message
    EXPECT_FALSE(bget);
}

// The in-process queue behind the Qt events, read back by the tablet object.
struct QueueRig {
    // The desk is built first, the queue is made over the same area and installed as the device,
    // then wt is created; declared last, wt is destroyed first.
    explicit QueueRig(std::int32_t type, sBox area = {-1920, -200, 3840, 1280}) : desk(area, {1920, 1080})
    {
        queue = std::make_shared<wintab::CTabletQueue>(area);
        use = std::make_unique<platform::Scoped<wintab::ITabletDevice>>(queue);
        wt = std::make_unique<TWinTab32>(true, type);
        wt->m_osVer = 601;
    }
    bool take(const TTabletMsg& m)
    {
        bool bget = false;
        wt->GetPacket(m, bget);
        return bget;
    }
    Desk desk;
    std::shared_ptr<wintab::CTabletQueue> queue;
    std::unique_ptr<platform::Scoped<wintab::ITabletDevice>> use;
    std::unique_ptr<TWinTab32> wt;
};

// Buttons read 1 whenever there is pressure, 0 otherwise.
wintab::TTabletSample sampleAt(double x, double y, double pressure = 0.5, bool eraser = false)
{
    wintab::TTabletSample s;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    s.eraser = eraser;
    s.buttons = pressure > 0 ? 1 : 0;
    return s;
}

TEST(TabletQueue, SamplesComeBackAsTheyWentIn)
{
    QueueRig rig(1);
    // Before Open, post and proximity return a message of 0.
    EXPECT_EQ(rig.queue->post(sampleAt(5, 5)).message, 0u);  // nothing before a context is open
    EXPECT_EQ(rig.queue->proximity(true).message, 0u);
    ASSERT_TRUE(rig.wt->Open(nullptr));

    // Raw pressure is the fraction times 65535, rounded and clamped: 0.5 gives 32768, 0.25 gives
    // 16384, 7.0 gives 65535. Positions outside the area come back unchanged.
    struct Case {
        double x, y, pressure;
        bool eraser;
        std::int32_t rawPressure;
    } cases[] = {
        {-1920, -200, 1.0, false, 65535}, {1919.9375, 1079.9375, 0.0, false, 0}, {10.5, 20.25, 0.5, false, 32768},
        {0.0625, -0.125, 0.25, true, 16384}, {-3000, 5000, 7.0, false, 65535},
    };
    for (const Case& k : cases) {
        TTabletMsg m = rig.queue->post(sampleAt(k.x, k.y, k.pressure, k.eraser));
        EXPECT_EQ(m.message, wintab::WT_PACKET);
        ASSERT_TRUE(rig.take(m));
        EXPECT_EQ(rig.wt->m_packet.X, static_cast<float>(k.x));
        EXPECT_EQ(rig.wt->m_packet.Y, static_cast<float>(k.y));
        EXPECT_EQ(rig.wt->m_packet.Pressure, k.rawPressure);
        EXPECT_EQ(rig.wt->Altitude() < 0, k.eraser);
    }
    // Each take removed its packet.
    EXPECT_EQ(rig.queue->queued(), 0u);

    // Moving the origins re-maps the context only: positions stay screen pixels.
    ASSERT_TRUE(rig.wt->setSysOrg(300, 40));
    // setSysOrg moves both the output and system origins to the same point.
    EXPECT_EQ(rig.wt->m_logcontext.outOrgX, 300);
    EXPECT_EQ(rig.wt->m_logcontext.sysOrgX, 300);
    EXPECT_EQ(rig.wt->m_logcontext.outOrgY, 40);
    EXPECT_EQ(rig.wt->m_logcontext.sysOrgY, 40);
    ASSERT_TRUE(rig.take(rig.queue->post(sampleAt(123.5, -17))));
    EXPECT_EQ(rig.wt->m_packet.X, 123.5f);
    EXPECT_EQ(rig.wt->m_packet.Y, -17.0f);
    ASSERT_TRUE(rig.wt->setTrackingRelative(true));
    EXPECT_TRUE(rig.wt->m_logcontext.sysMode);
}

TEST(TabletQueue, NoPacketIsLostWhateverTheTabletType)
{
    // Both tablet types keep the order of packets.
    for (std::int32_t type : {0, 1}) {
        QueueRig rig(type);
        ASSERT_TRUE(rig.wt->Open(nullptr));
        TTabletMsg a = rig.queue->post(sampleAt(1, 1));
        TTabletMsg b = rig.queue->post(sampleAt(2, 2));
        TTabletMsg c = rig.queue->post(sampleAt(3, 3));
        EXPECT_TRUE(rig.take(a));
        // flushPackets does not discard b, which is still queued.
        EXPECT_TRUE(rig.wt->flushPackets());
        EXPECT_TRUE(rig.take(b)) << "type " << type;
        EXPECT_EQ(rig.wt->m_packet.X, 2.0f);
        EXPECT_TRUE(rig.take(c));
        EXPECT_FALSE(rig.take(b));  // already taken
    }
}

TEST(TabletQueue, TakingALaterPacketDropsTheOlderOnesAndTheQueueIsBounded)
{
    QueueRig rig(1);
    ASSERT_TRUE(rig.wt->Open(nullptr));
    TTabletMsg first = rig.queue->post(sampleAt(1, 1));
    rig.queue->post(sampleAt(2, 2));
    TTabletMsg third = rig.queue->post(sampleAt(3, 3));
    // Taking the third drops the first two.
    EXPECT_TRUE(rig.take(third));
    EXPECT_FALSE(rig.take(first));
    EXPECT_EQ(rig.queue->queued(), 0u);

    // Posting ten past QUEUE_LIMIT leaves the queue at the limit.
    for (std::size_t i = 0; i < wintab::CTabletQueue::QUEUE_LIMIT + 10; ++i) rig.queue->post(sampleAt(0, 0));
    EXPECT_EQ(rig.queue->queued(), wintab::CTabletQueue::QUEUE_LIMIT);

    // Closing forgets the queue; a new context does not accept the old messages.
    TTabletMsg stale = rig.queue->post(sampleAt(4, 4));
    rig.wt->Close();
    EXPECT_EQ(rig.queue->queued(), 0u);
    ASSERT_TRUE(rig.wt->Open(nullptr));
    // The reopened context rejects the message from before Close.
    EXPECT_FALSE(rig.take(stale));
}

TEST(TabletQueue, ProximityMessagesReachTheTabletObject)
{
    QueueRig rig(0);
    ASSERT_TRUE(rig.wt->Open(nullptr));
    // Proximity from the queue sets and clears m_recognition as a device message does.
    rig.take(rig.queue->proximity(true));
    EXPECT_TRUE(rig.wt->m_recognition);
    rig.take(rig.queue->proximity(false));
    EXPECT_FALSE(rig.wt->m_recognition);
}

TEST(TabletOrientation, FromTilt)
{
    // Azimuth is tenths of a degree clockwise from the top: 0 top, 900 right, 1800 bottom, 2700
    // left. Altitude is 900 upright, less ten per degree of tilt on one axis (45 gives 450, 30
    // gives 600), negated for the eraser. Tilt on both axes lowers it further (45, 45 gives 353).
    // A NaN tilt counts as 0.
    struct Case {
        double xTilt, yTilt;
        bool eraser;
        std::int32_t azimuth, altitude;
    } cases[] = {
        {0, 0, false, 0, 900},       // upright
        {0, 0, true, 0, -900},       // upright, tail down
        {45, 0, false, 900, 450},    // leaning right
        {0, 45, false, 1800, 450},   // leaning towards the bottom
        {-45, 0, false, 2700, 450},  // leaning left
        {0, -45, false, 0, 450},     // leaning towards the top
        {45, 45, false, 1350, 353},
        {-60, -60, true, 3150, -222},
        {90, 0, true, 900, -10},     // flat: the tail still reads below 0
        {NAN, 30, false, 1800, 600},
    };
    for (const Case& k : cases) {
        wintab::TTabletOrientation o = wintab::orientationFromTilt(k.xTilt, k.yTilt, k.eraser);
        EXPECT_EQ(o.azimuth, k.azimuth) << k.xTilt << "," << k.yTilt;
        EXPECT_EQ(o.altitude, k.altitude) << k.xTilt << "," << k.yTilt;
    }
}

}  // namespace
