// Palette files of the swatch set (module palFile): the native ".lpl" file,
// the text palettes ".pcs" (CR line ends) and ".txt" (CR LF), and the swatch
// exchange file ".aco". Colours are 4-byte TColor32 values (B, G, R, source
// byte, see brush/swatch_item.h) held in an SDynArray of element size 4.
//
// Readers treat the file as hostile: counts are bounded by the bytes present,
// numbers saturate, and a failure leaves the list empty and the sizes as they
// were. Writers write a temporary file and put it in place only when complete.
#pragma once

#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/dyn_array.h"
#include "raster/geometry.h"

class TStream;

namespace palFile {

enum : int32_t { pfkNone = 0, pfkNative = 1, pfkPcs = 2, pfkText = 3, pfkAco = 4 };

// By the extension, compared without regard to case; pfkNone for any other.
int32_t paletteFileKind(const std::string& path);

// Cell size (8..64 each way) and grid size (1..64 each way) after a load.
void clampPaletteSizes(sSize& itemSize, sSize& repeatSize);

// The readers answer the number of colours read into list (freed first; it
// holds exactly that many), 0 for none, -1 when the file cannot be read.
// itemSize and repeatSize are updated only from a file that gave colours.
// announced: the count the file's header gives (-1 when the kind has none).
int32_t readNativePalette(TStream& s, SDynArray& list, sSize& itemSize, sSize& repeatSize, int32_t& announced);
int32_t readTextPalette(TStream& s, SDynArray& list, sSize& itemSize, sSize& repeatSize);
// Shows "Invalid ACO version!" for a version other than 1.
int32_t readAcoFile(TStream& s, SDynArray& list, int32_t& announced);

int32_t readNativePalette(const std::string& path, SDynArray& list, sSize& itemSize, sSize& repeatSize,
                          int32_t& announced);
int32_t readTextPalette(const std::string& path, SDynArray& list, sSize& itemSize, sSize& repeatSize);
int32_t readAcoFile(const std::string& path, SDynArray& list, int32_t& announced);

// Reads any kind and shows its own messages (unknown kind, unreadable file,
// no colours, colours missing, the question whether to drop CMYK colours of
// an ".aco"). Answers the number of colours kept, 0 for none, negative for a
// file that cannot be read; kind gets the file's kind. With replacing (the
// colours would replace a set that holds some) a file that ended early asks
// first, and answers setFiles::kKeptSet when the user keeps the set.
int32_t importPaletteFile(const std::string& path, int32_t& kind, SDynArray& list, sSize& itemSize,
                          sSize& repeatSize, bool replacing = false);

// The file contents as the writers put them out.
bool writeNativePalette(TStream& s, const TColor32* colors, int32_t count, sSize itemSize, sSize repeatSize);
bool writeTextPalette(TStream& s, const TColor32* colors, int32_t count, sSize itemSize, sSize repeatSize,
                      bool crlf);
// At most 65535 colours (the count is a 16-bit word).
bool writeAcoFile(TStream& s, const TColor32* colors, int32_t count);

// The same into a new file; true when the whole file was written and put in place.
bool writeNativePalette(const std::string& path, const TColor32* colors, int32_t count, sSize itemSize,
                        sSize repeatSize);
bool writeTextPalette(const std::string& path, const TColor32* colors, int32_t count, sSize itemSize,
                      sSize repeatSize, bool crlf);
bool writeAcoFile(const std::string& path, const TColor32* colors, int32_t count);

}  // namespace palFile
