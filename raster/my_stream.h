// File helpers of the stream unit.
#pragma once

#include <cstdint>
#include <string>

namespace MyStream {

// The size in bytes of a file, or -1 when it cannot be opened.
int64_t getFileSize(const std::string& filename);

}  // namespace MyStream
