/*
 * Builds the status bar's texts and finds which panel a point of the bar falls on. Panel widths
 * come from kPanelWidths; a negative entry takes whatever width the bar has left beyond
 * kFixedWidth. Every formatter fills a resource format string through one snprintf helper.
 */
#include "shell/main_status.h"

#include <cstdio>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace mainStatus {

namespace {

constexpr int kVersionMajor = 5, kVersionMinor = 5;

// snprintf returns the length the full text would need. Output longer than the 256-byte buffer is
// cut to 255 characters; for example, n = 300 keeps 255. A negative return gives an empty string.
template <typename... A>
std::string fmt(int id, A... args)
{
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, zbRes::loadStr(id), args...);
    return n < 0 ? std::string() : std::string(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

}  // namespace

// An item past the table gives 0. A negative entry takes the rest of the bar: barWidth 800 with
// kFixedWidth 600 gives 200, and a bar narrower than kFixedWidth gives 0.
int panelWidth(eStatusItem i, int barWidth)
{
    if (i >= zbStatusItemCount) return 0;
    const int w = kPanelWidths[i];
    return w >= 0 ? w : (barWidth - kFixedWidth > 0 ? barWidth - kFixedWidth : 0);
}

// Sums the widths left to right. An x left of 0 or past the last panel gives stiNone, and a
// zero-width panel is never hit.
std::uint8_t findStatusPart(int x, int barWidth)
{
    int left = 0;
    for (int i = 0; i < zbStatusItemCount; ++i) {
        const int w = panelWidth(eStatusItem(i), barWidth);
        if (x >= left && x < left + w) return std::uint8_t(i);
        left += w;
    }
    return stiNone;
}

std::string zoomText(float percent) { return fmt(zbStr::S_MAIN_STATUS_ZOOM, double(percent)); }

std::string rotText(float deg)
{
    // A turn of 0 shows 0.0, not -0.0.
    const double shown = deg == 0.0f ? 0.0 : -double(deg);
    // The sign is flipped for display, so deg -90 shows 90.0.
    return fmt(zbStr::S_MAIN_STATUS_ROT, shown, zbRes::loadStr(zbStr::S_MAIN_DEGREE));
}

std::string resoText(int w, int h) { return fmt(zbStr::S_MAIN_STATUS_RESO, w, zbRes::loadStr(zbStr::S_MAIN_TIMES), h); }

std::string memoryText(const std::string& label, std::uint64_t n)
{
    const char* l = label.c_str();
    // The thresholds are strict: exactly 1024 bytes shows in the byte format, while 1536 shows as
    // 1.5 in kilobytes.
    if (n > 1073741824ull) return fmt(zbStr::S_MAIN_MEM_GB, l, double(n) / 1073741824.0);
    if (n > 1048576ull) return fmt(zbStr::S_MAIN_MEM_MB, l, double(n) / 1048576.0);
    if (n > 1024ull) return fmt(zbStr::S_MAIN_MEM_KB, l, double(n) / 1024.0);
    return fmt(zbStr::S_MAIN_MEM_BYTES, l, int(n));
}

std::string memoryLabel(TStatusType t)
{
    switch (t) {
    case stAll: return zbRes::loadString(zbStr::S_MAIN_MEM_ALL);
    case stLayer: return zbRes::loadString(zbStr::S_MAIN_MEM_LAYER);
    case stUndo: return zbRes::loadString(zbStr::S_MAIN_MEM_UNDO);
    default: return {};
    }
}

std::string tabletEnabledText(bool on)
{
    return zbRes::loadString(on ? zbStr::S_MAIN_TABLET_ON : zbStr::S_MAIN_TABLET_OFF);
}

// The type is shown counting from one: 0 shows as 1.
std::string tabletTypeText(std::uint32_t type) { return fmt(zbStr::S_MAIN_TABLET_TYPE, int(type) + 1); }

std::string tabletModeText(bool tabletCoordinates)
{
    return zbRes::loadString(tabletCoordinates ? zbStr::S_MAIN_TABLET_COORD : zbStr::S_MAIN_OS_COORD);
}

std::string getVersionString() { return fmt(zbStr::S_MAIN_VERSION_FMT, kVersionMajor, kVersionMinor); }

std::string makeVersionCaption() { return zbRes::loadString(zbStr::S_PRODUCT_NAME) + getVersionString(); }

}  // namespace mainStatus
