// The texts of the main window's status bar: its seven panels, the memory
// figures of the size panel and the tablet panels. Pure functions, so that
// each text can be checked without a window.
#pragma once

#include <cstdint>
#include <string>

enum eStatusItem : std::uint8_t {
    stiZoom,
    stiRot,
    stiReso,
    stiHint,
    stiTabletEnabled,
    stiTabletType,
    stiTabletMode,
};
inline constexpr int zbStatusItemCount = 7;
inline constexpr std::uint8_t stiNone = 255;

// What the size panel shows.
enum TStatusType : std::uint8_t { stSize, stAll, stLayer, stUndo };

namespace mainStatus {

// Panel widths; the hint panel (-1) takes the rest of the bar, which is the
// bar's width minus the sum of the others (480).
inline constexpr int kPanelWidths[zbStatusItemCount] = {64, 64, 128, -1, 32, 80, 112};
inline constexpr int kFixedWidth = 480;
int panelWidth(eStatusItem i, int barWidth);
// The panel under x, walking the panels from 0; stiNone past the last.
std::uint8_t findStatusPart(int x, int barWidth);

// percent: the zoom in per cent.
std::string zoomText(float percent);
// The view angle is shown negated, with the degree sign.
std::string rotText(float deg);
std::string resoText(int w, int h);
// n bytes with the label: GB above 1 GiB, MB above 1 MiB, KB above 1 KiB,
// else bytes ("above": exactly 1024 is still in bytes).
std::string memoryText(const std::string& label, std::uint64_t n);
std::string memoryLabel(TStatusType t);
std::string tabletEnabledText(bool on);
std::string tabletTypeText(std::uint32_t type);
std::string tabletModeText(bool tabletCoordinates);

// The product name and version: "Lorvane" followed by "5.05".
std::string getVersionString();
std::string makeVersionCaption();

}  // namespace mainStatus
