#include "recording/event_stream_walk.h"

#include "recording/event_mngr.h"

namespace evStreamWalk {

namespace {

bool load(CEventMngr& m, const uint8_t* data, size_t size)
{
    if (size >= m.getMaxLength() || size > size_t(INT32_MAX)) return false;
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
        if (size < 0) break;
        pos += 2 + uint32_t(size);
        ++r.packets;
    }
    r.stopPos = pos;
    r.complete = pos == m.curLength;
    return r;
}

}  // namespace

SEvStreamWalk walkStreamBytes(const uint8_t* data, size_t size, uint32_t usz)
{
    CEventMngr m(nullptr, uint32_t(size < UINT32_MAX ? size : 0), usz);
    if (!load(m, data, size)) return SEvStreamWalk{false, false, 0, 0};
    return walk(m);
}

}  // namespace evStreamWalk

extern "C" int lorvaneFuzzEventStream(const uint8_t* data, size_t size)
{
    CEventMngr m(nullptr, 0, 4096);  // small segments: more packets straddle a boundary
    if (size >= m.getMaxLength() || size > size_t(INT32_MAX)) return 0;
    if (size && m.writeDataEx(data, int32_t(size)) != size) return 0;
    evStreamWalk::walkStreamBytes(data, size, 4096);
    m.forgetUnitStatus(0, m.curLength);
    return 0;
}
