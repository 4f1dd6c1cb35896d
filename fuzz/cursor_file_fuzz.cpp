// The hot spot of a user's cursor file: any bytes, never read past their end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    int x = -1, y = -1;
    if (cursorFile::curHotSpot(bytes.data(), bytes.size(), x, y) && (x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF))
        __builtin_trap();
    return 0;
}
