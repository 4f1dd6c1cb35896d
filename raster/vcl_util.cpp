/*
 * Thin wrappers over the heap, file streams, keyboard state and screen, plus UTF-8 to UTF-16
 * conversion and small path and decimal parsers. allocWideString allocates through tryGetMem, so
 * its result is released with freeMem.
 */
#include "raster/vcl_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/key_state.h"
#include "platform/screen.h"
#include "raster/stream.h"
#include "raster/win_uty.h"

namespace vclUtil {

bool tryGetMem(void*& p, int64_t size)
{
    p = nullptr;
    // Sizes above half the address range are refused before malloc is tried.
    if (size <= 0 || uint64_t(size) > SIZE_MAX / 2) return false;
    p = std::malloc(size_t(size));
    return p != nullptr;
}

void freeMem(void* p) { std::free(p); }

std::unique_ptr<TFileStream> tryCreateFileStream(const std::string& filename, uint16_t mode)
{
    return TFileStream::Open(filename, mode);
}

bool writeStringZ(TStream& stream, const char* s)
{
    // A null string writes nothing and counts as success.
    if (!s) return true;
    int64_t n = int64_t(std::strlen(s));
    return stream.Write(s, n) == n;
}

namespace {
// Decodes one UTF-8 sequence at s[i]; answers the code point (U+FFFD for an
// invalid or overlong sequence) and advances i.
char32_t decodeUtf8(const std::string& s, size_t& i)
{
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i++);
    if (c < 0x80) return c;
    int extra;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // A bad continuation byte is not consumed, so the caller's next decode starts at it.
        if (i >= s.size() || (at(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (at(i++) & 0x3F);
    }
    // Rejects overlong forms (C0 80 gives cp 0, below the minimum 0x80), values past U+10FFFF and
    // surrogate code points.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}
}  // namespace

char16_t* allocWideString(const std::string& s)
{
    std::u16string w;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = decodeUtf8(s, i);
        if (cp >= 0x10000) {
            // Above the basic plane a surrogate pair is emitted: U+10000 becomes D800 DC00.
            cp -= 0x10000;
            w += char16_t(0xD800 + (cp >> 10));
            w += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            w += char16_t(cp);
        }
    }
    void* p;
    // The count includes the terminator, which c_str supplies to the copy.
    int64_t bytes = int64_t(w.size() + 1) * 2;
    if (!tryGetMem(p, bytes)) return nullptr;
    std::memcpy(p, w.c_str(), size_t(bytes));
    return static_cast<char16_t*>(p);
}

uint32_t getShiftState() { return platform::keyState().shiftState(); }

bool keepFormOnScreen(platform::TWindowHandle form)
{
    TPoint pos;
    // False without moving when no fitting position is found.
    if (!winUty::fitWindowToScreen(form, pos)) return false;
    return platform::screen().moveWindow(form, pos);
}

std::string extractFileTitle(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // Only '/' separates; dot > 0 keeps a name such as ".profile" whole, and the dot is looked for
    // only after the last slash.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int skipSpaces(const char*& p)
{
    int n = 0;
    // A null p counts zero spaces.
    while (p && *p == ' ') {
        ++p;
        ++n;
    }
    return n;
}

bool parseUInt(const char* p, uint32_t& value, int& used)
{
    value = 0;
    used = 0;
    if (!p) return false;
    const char* q = p;
    skipSpaces(q);
    if (!isDigit(*q)) return false;
    // Numbers come from palette and settings files: a value past the 32-bit
    // range saturates instead of wrapping into a small one.
    uint64_t v = 0;
    while (isDigit(*q)) v = std::min<uint64_t>(v * 10u + uint64_t(*q++ - '0'), UINT32_MAX);
    value = uint32_t(v);
    // used is measured from p, so leading spaces count.
    used = int(q - p);
    return true;
}

int charIndex(const char* s, char c)
{
    // s must be non-null; the scan stops at its terminator.
    int i = 0;
    while (s[i] && s[i] != c) ++i;
    return i;
}

}  // namespace vclUtil
