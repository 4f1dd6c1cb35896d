// Result codes of the imaging library: one byte, 0 on success.
#pragma once

#include <cstdint>

namespace gutil {

enum GDllErr : uint8_t {
    GDLLERR_NOTHING = 0,     // success
    GDLLERR_NO_SUPPORT = 1,  // the format or kind is not handled
    GDLLERR_PARAM = 2,       // a missing or invalid argument
    GDLLERR_OPEN = 3,        // the file cannot be opened or read
    GDLLERR_FORMAT = 4,      // the data is not a readable image (damaged, truncated)
    GDLLERR_TOO_LARGE = 5,   // the image exceeds the size limits
    GDLLERR_MEMORY = 6,      // memory ran out
    GDLLERR_WRITE = 7,       // a write callback took fewer bytes than offered
    GDLLERR_CORRUPT = 8,     // packed data is damaged or does not fit its destination
    GDLLERR_NOT_FOUND = 9,   // a map key or position is absent
};

}  // namespace gutil
