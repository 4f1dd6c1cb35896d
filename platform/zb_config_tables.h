// The start-up unit's small tables: the file-type code of a file name, on
// which the open, save and drop paths branch, and the 3 x 3 anchor transpose
// of the oldest event stream.
#pragma once

#include <cstdint>
#include <string>

namespace zbConfig {

enum TFileType : uint8_t {
    ftUnknown = 0,
    ftQzb = 1,   // version-1.1 image
    ftQze = 2,   // version-1.1 event file
    ftZbi = 3,   // native layered document
    ftLes = 4,   // oldest event file
    ftLe3 = 5,   // event file, version 3
    ftLe4 = 6,   // event file, version 4
    ftLe5 = 7,   // event file, version 5
    ftBmp = 8,
    ftJpeg = 9,
    ftPng = 10,
    ftPsd = 11,
};

// The code of the text after the name's last point (point included), compared
// without regard to case; 0 when the name has no point in its last component.
uint8_t getFileTypeByExt(const std::string& fileName);

// Index 0..8 of a 3 x 3 grid from row order to column order (and back);
// other values come back unchanged.
uint8_t transposeAnchor(uint8_t idx);

}  // namespace zbConfig
