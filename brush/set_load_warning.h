// What a set reader says after a file loaded in part, and the question
// before a damaged file replaces a set.
#pragma once

#include <cstdint>
#include <string>

namespace setFiles {

// The reader's answer when the user kept the set a damaged file would have
// replaced: nothing changed, and nothing more is to be said. Far from the
// readers' own codes (the palette importer answers -1 for an unreadable file).
constexpr int kKeptSet = -1000;

// After a reader read `loaded` of the `declared` items. A file that held as
// many records as it declared tells how many could not be read (partialId,
// the message of the count missing). One that ended before its count, or on
// a broken chunk frame (`broken`), is damaged: its count is not to be
// trusted, and it tells how many were read; when the load would replace a
// set that holds items (`replacing`), it asks first. False when the user
// keeps the set: the reader must then leave it as it was.
bool takePartialLoad(int partialId, const std::string& setName, int64_t declared, int64_t records, int64_t loaded,
                     bool broken, bool replacing);

}  // namespace setFiles
