// The gradient set file (".lgs") from outside, replacing and then appending
// to a set that holds the special gradient and the built-in ones.
#include <cstddef>
#include <cstdint>

#include "brush/grad_mngr.h"
#include "brush/grd_file.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzInputFile file(data, size);
    CGradMngr m(true);
    m.makeDefault();
    grdFile::loadGradSetFile(file.path(), m, false);
    grdFile::loadGradSetFile(file.path(), m, true);
    return 0;
}
