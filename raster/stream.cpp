/*
 * Size and CopyFrom, built only on the four virtual primitives.
 */
#include "raster/stream.h"

int64_t TStream::Size()
{
    // The end is found by seeking there, then the old position is restored.
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        int64_t pos = source.Position();
        count = source.Size() - pos;
    }
    if (count <= 0) return 0;
    uint8_t buf[65536];
    int64_t done = 0;
    while (done < count) {
        // At most 64 KiB a pass; a short read or write ends the copy.
        int64_t want = count - done < int64_t(sizeof buf) ? count - done : int64_t(sizeof buf);
        int64_t got = source.Read(buf, want);
        if (got <= 0) break;
        int64_t put = Write(buf, got);
        done += put > 0 ? put : 0;
        if (put != got) break;
    }
    return done;
}
