// The nib set file (".psh") from outside, replacing and then appending to a
// set that holds the built-in nibs.
#include <cstddef>
#include <cstdint>

#include "brush/pen_file.h"
#include "brush/pen_shape_mngr.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file(data, size);
    CPenShapeMngr m;
    m.appendDefaultShapes();
    penFile::loadPenShapeFile(file.path(), m, false);
    penFile::loadPenShapeFile(file.path(), m, true);
    return 0;
}
