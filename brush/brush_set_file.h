// The brush set file (".pmt"): a "PMST" header chunk, then per pen method a
// "PMTD" chunk, its icon as an image chunk and its nib as a "PSHP" chunk
// (the nib set file's own chunk).
//
// Every function answers an error code, 0 for success (the nib file's codes,
// penFile::PF_...). Readers treat the bytes as hostile. A load gathers the
// presets first, so that a file of which nothing loads leaves the set as it
// was; a damaged preset is skipped alone. A failed save keeps the old file.
#pragma once

#include <cstdint>
#include <string>

class TStream;
class CPenMethodMngr;
class CPenMethodObj;

namespace penFile2 {

constexpr uint32_t kPmtdFixedBytes = 72;  // after the 8-byte chunk head

// The four scramble bytes the brush writer stores with every icon.
constexpr uint8_t kIconScramble[4] = {0x3C, 0x96, 0xE1, 0x27};

// One preset: its "PMTD" chunk, icon chunk and nib chunk. On failure the
// stream goes back to where it was and is cut there.
int writePenMethodChunk(TStream& s, const CPenMethodObj& obj);

// The whole set into s from its position.
int writePenMethodStream(TStream& s, CPenMethodMngr& mngr);
// The whole set from s (from its position to its end). missing receives the
// number of announced presets that did not load.
int readPenMethodStream(TStream& s, CPenMethodMngr& mngr, bool append, const std::string& path, int* missing);

int savePenMethodFile(const std::string& path, CPenMethodMngr& mngr);
int loadPenMethodFile(const std::string& path, CPenMethodMngr& mngr, bool append, int* missing = nullptr);

}  // namespace penFile2
