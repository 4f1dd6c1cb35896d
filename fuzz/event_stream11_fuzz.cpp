// A version-1.1 event stream from outside (a .qze file): validated, and when
// valid decoded instruction by instruction onto a headless paper of the
// oldest paint level. Streams naming canvases above the fuzz limit
// (fuzz/fuzz_limits.h) are left out: slow to create and fill, not wrong.
#include <cstddef>
#include <cstdint>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "fuzz/fuzz_limits.h"
#include "recording/event_packet11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    TMyMemory mem(16);
    mem.WriteFromBuffer(data, int32_t(size));
    mem.First();
    TEventPacket event;
    TEventChecker check;
    bool protect = false;
    if (!event.LoadFromMemory(mem, check, protect)) return 0;
    if (uint64_t(int64_t(check.m_maxX) * check.m_maxY) > fuzzLimits::kMaxPixels) return 0;
    auto paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    paper->setDrawProcOld();
    TFlowImage flow(paper.get());
    TStroke stroke;
    for (int i = 0; i < 4096; ++i) {
        bool refresh = false;
        uint16_t inst = 0;
        const int32_t before = event.Event().m_position;
        if (!paper->EventAnalyze(&flow, event, &stroke, nullptr, refresh, inst)) break;
        if (event.Event().m_position == before) break;
    }
    return 0;
}
