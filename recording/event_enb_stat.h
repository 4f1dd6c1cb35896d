// The event manager's enable set: one bit per cached status record (set while
// the cached copy matches what the stream last recorded) and the mode bits of
// stroke recording and playback. Also the table from a group-0 status code to
// the bit of the record or object it names.
#pragma once

#include <cstdint>

enum eEvEnbF : uint8_t {
    enbAppStat,
    enbPaperColor,
    enbBgColor,
    enbGradPos,
    enbGradType,
    enbTrgtObj,
    enbEvFlags,
    enbPenFlags,
    enbPenAttr,
    enbPenSize,
    enbPenEffect,
    enbFontAttr,
    enbFontText,
    enbToneObj,
    enbGradGroup,
    enbPen4Map,
    enbPen4Color,
    enbPen4Param,
    enbPen4Attr,
    enbPen4ShapeID,
    enbPen4RenderMode,
    enbPen4RenderParam,
    enbPen4RenderOpt,
    enbPen4StrokeParam,
    enbPen5Map,
    enbPen5Color,
    enbPen5Param,
    enbPen5Attr,
    enbPen5ShapeID,
    enbPen5RenderMode,
    enbPen5RenderParam,
    enbPen5RenderOpt,
    enbPen5StrokeParam,
    // mode bits
    enbStroking,
    enbBreakHdr,
    enbPlayWait,
    enbPlayPause,
    enbPlaying,
    enbPlayEnding,
    enbPlayStroke,
    enbPlayStrokeWait,
    enbPlayStrokeEnd,
    enbPlayShape,
    enbMaxNum
};
static_assert(enbMaxNum <= 48, "the enable set is six bytes");

// A set of eEvEnbF (six bytes in the original layout; kept in 64 bits here).
class bEvEnbF {
public:
    constexpr bEvEnbF() = default;
    constexpr bool has(eEvEnbF b) const { return (bits >> b) & 1u; }
    constexpr void include(eEvEnbF b) { bits |= uint64_t(1) << b; }
    constexpr void exclude(eEvEnbF b) { bits &= ~(uint64_t(1) << b); }
    constexpr void clear() { bits = 0; }
    constexpr bool empty() const { return bits == 0; }
    constexpr uint64_t raw() const { return bits; }
    constexpr bool operator==(const bEvEnbF&) const = default;

private:
    uint64_t bits = 0;
};

// What a group-0 code names for the write-if-changed cache and the forget walk.
enum eEvStatusKind : uint8_t {
    eskUnknown,   // not a status code: a stream holding it is damaged
    eskRecord,    // a cached record: its bit
    eskToneImage, // code 36: its bit, and the tone serial at payload offset 0
    eskNibImage,  // codes 44, 74: their bit, and the nib serial at payload offset 0
    eskNoCache,   // codes 128, 129, 136: no cache, nothing to forget
};

struct SEvStatusCode {
    eEvStatusKind kind;
    eEvEnbF bit;  // meaningful for eskRecord, eskToneImage and eskNibImage
};

namespace evStatus {

SEvStatusCode statusCodeInfo(uint8_t code);

}  // namespace evStatus
