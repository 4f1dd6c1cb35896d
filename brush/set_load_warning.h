// The warning after a set file loaded in part.
#pragma once

#include <cstdint>
#include <string>

namespace setFiles {

// A file that held as many records as it declared tells how many of them
// could not be read (partialId, the message of the count missing); one that ended before its
// count is damaged, and its count not to be trusted: it tells how many were
// read.
void warnPartialLoad(int partialId, const std::string& setName, int64_t declared, int64_t records, int64_t loaded);

}  // namespace setFiles
