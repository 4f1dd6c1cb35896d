/*
 * Reports a file's size by opening it for reading, so a non-regular file gives -1.
 */
#include "raster/my_stream.h"

#include "raster/my_file.h"

namespace MyStream {

int64_t getFileSize(const std::string& filename)
{
    TMyFile f;
    if (!f.OpenRead(filename)) return -1;
    return f.Size();
}

}  // namespace MyStream
