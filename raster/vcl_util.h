// Small helpers of the component-library unit: guarded allocation and file
// opening, string output to streams, the shift state, keeping windows on the
// screen, and path and decimal-text helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/debug_out.h"  // vclUtil::debugTrap
#include "platform/window_handle.h"
#include "raster/file_stream.h"

class TStream;

namespace vclUtil {

// size bytes from the heap; false with p = nullptr when memory is short or
// size <= 0. Free with freeMem.
bool tryGetMem(void*& p, int64_t size);
void freeMem(void* p);

// The file stream for the name and fm... mode; nullptr when it cannot be
// opened or created (see TFileStream for how created files are saved).
std::unique_ptr<TFileStream> tryCreateFileStream(const std::string& filename, uint16_t mode);

// Writes the bytes of a NUL-terminated string without the terminator.
bool writeStringZ(TStream& stream, const char* s);

// A NUL-terminated UTF-16 copy of UTF-8 text in memory from the heap (invalid
// bytes become U+FFFD); nullptr when memory is short. Free with freeMem.
char16_t* allocWideString(const std::string& s);

// The platform::ss... bits of the input event being handled.
uint32_t getShiftState();

// Moves a top-level window back inside the virtual screen when it hangs out
// of it (and fits); true when it moved.
bool keepFormOnScreen(platform::TWindowHandle form);

// "dir/name.ext" -> "name". A leading dot does not start an extension.
std::string extractFileTitle(const std::string& path);
// dir with a '/' added when missing (also when dir is empty), then name.
std::string joinPath(const std::string& dir, const std::string& name);

// Advances p past space characters (only ' '); answers how many.
int skipSpaces(const char*& p);
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Skips spaces, then reads decimal digits. used counts the characters
// consumed, spaces included. False (value 0) when no digit follows the
// spaces. Values past 32 bits saturate at 0xFFFFFFFF.
bool parseUInt(const char* p, uint32_t& value, int& used);
// Offset of the first byte c in s, or of its terminator.
int charIndex(const char* s, char c);

}  // namespace vclUtil
