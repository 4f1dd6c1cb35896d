// A whole event stream from outside: walked packet by packet through the
// payload-size rule, then by the undo's forget walk.
#include <cstddef>
#include <cstdint>

#include "recording/event_stream_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lorvaneFuzzEventStream(data, size);
    evStreamWalk::walkStreamBytes(data, size);  // the default segment length too
    return 0;
}
