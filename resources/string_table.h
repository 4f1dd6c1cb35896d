// The program's string table: every user-visible text, looked up by number.
// Entries live in resources/strings/*.tsv (one file per subsystem, ids in its
// thousand: 1xxx raster, 2xxx document, 3xxx brush, 4xxx recording, 5xxx controls,
// 6xxx document window, 7xxx tool palette, 8xxx shell, 9xxx filters); the build
// turns them into this table and into the named ids of "resources/string_ids.h".
#pragma once

#include <string>

namespace zbRes {

struct StrEntry {
    int id;
    const char* text;  // UTF-8
};

extern const StrEntry kStringTable[];
extern const int kStringTableCount;

// The text of entry `id`, or the empty text when the table has no such entry.
const char* loadStr(int id);
std::string loadString(int id);

}  // namespace zbRes
