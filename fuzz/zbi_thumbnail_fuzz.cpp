// The thumbnail readers of the open dialogs' preview over a file of the
// bytes: the native document's (the first byte even) or the event file's.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/input_file.h"
#include "raster/mtc.h"
#include "recording/event_file.h"
#include "recording/mask_image_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FuzzInputFile in(data + 1, size - 1);
    std::unique_ptr<TMTC> img;
    sSize paperSize{};
    if (data[0] & 1)
        eventFile::ReadEventFileThumbnail(in.path(), img, &paperSize);
    else
        zbiFile::ReadZBIThumbnail(in.path(), img, &paperSize);
    return 0;
}
