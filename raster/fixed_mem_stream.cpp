/*
 * Points the base memory stream at a borrowed block; writing and resizing leave it as it is, and
 * Detach returns the pointer and resets the stream to empty.
 */
#include "raster/fixed_mem_stream.h"

#include "platform/debug_out.h"

CFixedMemStream::CFixedMemStream(const void* ptr, int64_t size)
{
    if (!ptr || size < 0) size = 0;
    SetPointer(static_cast<const uint8_t*>(ptr), size);
}

int64_t CFixedMemStream::Write(const void*, int64_t) { return 0; }

bool CFixedMemStream::SetSize(int64_t)
{
    vclUtil::debugTrap();
    return false;
}

const void* CFixedMemStream::Detach()
{
    const void* p = m_memory;
    SetPointer(nullptr, 0);
    m_position = 0;
    return p;
}
