// The playback report's contents: how a replay ended, the document's name
// and whether recording went on, the playing time, the steps, and the strip
// of up to ten snapshots taken while the replay ran.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TMTC;

enum TReportReason : uint8_t { rrEnd = 0, rrStop = 1, rrError = 2 };

struct TEventReportParam {
    TReportReason Reason = rrEnd;
    std::string FileName;
    bool Continue = false;
    uint32_t Time = 0;  // milliseconds
    uint32_t Step = 0;
    std::array<const TMTC*, 10> Image{};  // any may be null
};

namespace playReport {

constexpr int32_t kStripWidth = 512;
constexpr int32_t kStripHeight = 206;
constexpr int32_t kCell = 97;
constexpr int32_t kCellPitch = 102;

void splitMilliseconds(uint32_t ms, uint32_t& h, uint32_t& m, uint32_t& s, uint32_t& msec);
// "1 時間 2 分 3 秒 004": hours and minutes only when not 0.
std::string timeText(uint32_t ms);
std::string stateText(TReportReason r);
std::string fileNameText(const std::string& name, bool cont);
std::string stepText(uint32_t step);

// The strip (resized to 512 x 206): face colour, then each snapshot centred
// in its cell of two rows of five, colour copied and alpha kept, framed one
// pixel outside in the frame colour at 153/255.
void drawStrip(TMTC& strip, const std::array<const TMTC*, 10>& images, uint32_t face, uint32_t frame);

}  // namespace playReport
