// The event file reader over a file of the bytes, into a small headless
// paper's stream.
#include <cstddef>
#include <cstdint>

#include "document/flow_image.h"
#include "document/paper.h"
#include "fuzz/input_file.h"
#include "recording/event_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    TFlowImage flow(paper.get());
    if (!paper->eventEditCreate("fuzz.lvn", &flow, 9, 7, 9, 7, 72, false, false)) return 0;
    FuzzInputFile in(data, size);
    eventFile::LoadEventFile(in.path(), *paper);
    return 0;
}
