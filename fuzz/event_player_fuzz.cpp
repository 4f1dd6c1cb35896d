// An event stream from outside replayed onto a fresh headless paper: loaded
// as an event file's stream would be, started, and stepped to its end, with
// strokes paced point by point on odd-length inputs. The player must end
// with a result, never read outside the stream or its images, and never
// loop. A stream asking for a paper or a layer above the side limit
// (fuzz/fuzz_limits.h) is skipped: the size limits are the paper's own,
// tested elsewhere, and every layer command copies the whole layer at least
// once. The stroke
// managers take at most kDabSteps dab steps an input: fuzzed strokes at the
// smallest spacings laid millions of dabs and held the fuzzer to a few runs
// a second (a few thousand dabs still reach every renderer path).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bench/bench_null_window.h"
#include "brush/stroke_rects.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "fuzz/fuzz_limits.h"
#include "raster/memory_stream.h"
#include "recording/event_mngr.h"

namespace {

constexpr int32_t kMaxSide = fuzzLimits::kMaxPlayerSide;

// A window that plays events back and shows nothing. Its client area is
// small: the turned and mixed views are as large as it, and building them
// anew for every input would take most of the time.
struct FuzzWindow : NullWindow {
    bool eventPlaying() const override { return true; }
    int32_t playKind() const override { return 1; }
    sSize clientSize() const override { return sSize{64, 48}; }
};

// No create, resize or layer-add packet asks for a side above the limit.
bool sizesSmall(CEventMngr& m)
{
    uint32_t pos = 0;
    while (pos < m.curLength) {
        SEventHdr h{};
        if (m.readAt(pos, &h, 2) != 2) return true;
        const int32_t n = m.getPacketSize(h, pos + 2);
        if (n < 0) return true;
        if (h.group == 2 && (h.code == 0 || h.code == 8) && n >= 16) {
            int32_t v[4];
            if (m.readDataEx(pos + 2, v, 16) != 16) return true;
            for (int32_t s : v)
                if (s > kMaxSide) return false;
        }
        const bool resized = h.group == 2 && (h.code == 2 || h.code == 3 || h.code == 9 || h.code == 12);
        const bool layerAdded = h.group == 4 && (h.code == 0 || h.code == 11 || h.code == 14);
        if ((resized || layerAdded) && n >= 10) {
            int32_t v[2];
            if (m.readDataEx(pos + 4, v, 8) != 8) return true;
            for (int32_t s : v)
                if (s > kMaxSide) return false;
        }
        pos += 2 + uint32_t(n);
    }
    return true;
}

constexpr int64_t kDabSteps = fuzzLimits::kDabSteps;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    strkmngr::dabStepBudget = kDabSteps;
    FuzzWindow window;
    auto paper = TPaper::Create(&window);
    if (!paper) return 0;
    TFlowImage flow(paper.get());
    window.flow = &flow;
    TMemoryStream ms;
    if (size) ms.Write(data, int64_t(size));
    ms.SetPosition(0);
    CEventMngr& m = *paper->eventMngr;
    if (m.loadData(ms, int32_t(size), 10) != size || !sizesSmall(m)) return 0;
    if (m.startPlayingLoaded() != ersOK) return 0;
    paper->startPaintModeZB5();
    m.setPlayWait(size % 2 == 1);
    // Every step reads at least a header or plays a point; this bounds them.
    eEvPlayStat r = epsContinue;
    for (size_t steps = 0; r == epsContinue && steps < size * 16 + 16; ++steps) r = m.playEventSingle();
    m.playStrokeToEnd();
    m.startRecordingContinue(false);
    return 0;
}
