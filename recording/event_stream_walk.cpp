/*
 * Loads outside bytes into a fresh event manager and walks them as packets, each step reading a
 * 2-byte header and jumping over it and the payload size the manager derives from it.
 */
#include "recording/event_stream_walk.h"

#include "recording/event_mngr.h"

namespace {

bool load(CEventMngr& m, const uint8_t* data, size_t size)
{
    // Refuses sizes at or above the manager's limit or past int32_t; empty input counts as loaded.
    if (!m.isInitOK() || size >= m.getMaxLength() || size > size_t(INT32_MAX)) return false;
    return size == 0 || m.writeDataEx(data, int32_t(size)) == size;
}

SEvStreamWalk walk(const CEventMngr& m)
{
    SEvStreamWalk r{true, false, 0, 0};
    uint32_t pos = 0;
    while (pos < m.curLength) {
        SEventHdr hdr;
        if (m.readAt(pos, &hdr, 2) != 2) break;
        int32_t size = m.getPacketSize(hdr, pos + 2);
        // A negative size marks a bad header, so stopPos stays on that header.
        if (size < 0) break;
        pos += 2 + uint32_t(size);
        ++r.packets;
    }
    r.stopPos = pos;
    r.complete = pos == m.curLength;
    return r;
}

}  // namespace

namespace evStreamWalk {

SEvStreamWalk walkStreamBytes(const uint8_t* data, size_t size, uint32_t usz)
{
    CEventMngr m(nullptr, 0, usz);
    if (!load(m, data, size)) return SEvStreamWalk{false, false, 0, 0};
    return walk(m);
}

}  // namespace evStreamWalk

extern "C" int lorvaneFuzzEventStream(const uint8_t* data, size_t size)
{
    CEventMngr m(nullptr, 0, 4096);  // small segments: more fields straddle a boundary
    if (!load(m, data, size)) return 0;
    walk(m);
    m.forgetUnitStatus(0, m.curLength);
    return 0;
}
