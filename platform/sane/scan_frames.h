// The frames a scanner delivers turned into an opaque picture. A device
// states each frame's layout (format, depth, bytes per line, pixels per line,
// line count) and then sends bytes; neither is trusted: layouts that do not
// add up are refused, short data gives the rows that arrived, and sides are
// cut to kMaxSide.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TMTC;

namespace scanFrames {

// The largest side of a document made from a scan.
constexpr int32_t kMaxSide = 10000;
// The most bytes one line may state (16-bit RGB at well over kMaxSide pixels).
constexpr int32_t kMaxBytesPerLine = 1 << 20;

enum EFrameFormat : int32_t { ffGray = 0, ffRGB = 1, ffRed = 2, ffGreen = 3, ffBlue = 4 };

struct SFrameParams {
    int32_t format = ffGray;
    bool lastFrame = true;
    int32_t bytesPerLine = 0;
    int32_t pixelsPerLine = 0;
    int32_t lines = 0;  // below 0: unknown until the data ends
    int32_t depth = 8;  // 1 (grey only), 8 or 16
};

struct SFrame {
    SFrameParams params;
    std::vector<uint8_t> data;
};

enum EScanResult { srOK = 0, srBadLayout = 1, srNoData = 2, srMissingPlane = 3, srMemory = 4 };

// srOK when the layout is one this reader can turn into pixels.
EScanResult checkParams(const SFrameParams& p);
// The most bytes worth reading for a frame of this layout (the rows that can
// reach the picture); 0 for a refused layout.
size_t frameByteLimit(const SFrameParams& p);

// One grey or colour frame, or the three single-colour frames of a
// three-pass scan in any order. The picture is opaque, its width the stated
// pixels per line, its height the whole rows delivered (at most the stated
// line count), both cut to kMaxSide. Sixteen-bit samples are in the host's
// byte order; a one-bit grey pixel that is set is black.
EScanResult decodeFrames(const std::vector<SFrame>& frames, std::unique_ptr<TMTC>& out);

}  // namespace scanFrames
