// A packet head built byte by byte: a zero-filled block with little-endian
// stores at the offsets of the packet tables. Building by offset keeps each
// writer readable against its table and leaves no padding to chance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

class TPacketBytes {
public:
    explicit TPacketBytes(uint32_t size) : buf(size, 0) {}

    TPacketBytes& b(uint32_t ofs, uint8_t v)
    {
        buf.at(ofs) = v;
        return *this;
    }
    TPacketBytes& w(uint32_t ofs, uint16_t v) { return le(ofs, v, 2); }
    TPacketBytes& l(uint32_t ofs, uint32_t v) { return le(ofs, v, 4); }
    TPacketBytes& i(uint32_t ofs, int32_t v) { return le(ofs, uint32_t(v), 4); }
    TPacketBytes& f(uint32_t ofs, float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return le(ofs, u, 4);
    }
    TPacketBytes& raw(uint32_t ofs, const void* src, uint32_t n)
    {
        if (n > 0) std::memcpy(&buf.at(ofs + n - 1) - (n - 1), src, n);
        return *this;
    }

    const uint8_t* data() const { return buf.data(); }
    uint32_t size() const { return uint32_t(buf.size()); }

private:
    TPacketBytes& le(uint32_t ofs, uint32_t v, uint32_t n)
    {
        for (uint32_t k = 0; k < n; ++k) buf.at(ofs + k) = uint8_t(v >> (8 * k));
        return *this;
    }

    std::vector<uint8_t> buf;
};

namespace evPacketText {

inline bool inCodeList(uint8_t code, std::initializer_list<uint8_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Characters before the terminating zero; 0 for nullptr.
inline size_t nameLength(const char16_t* name)
{
    size_t n = 0;
    if (name)
        while (name[n] != 0) ++n;
    return n;
}

// The first len characters as stored: UTF-16LE and a terminating zero,
// 2 x len + 2 bytes. False when that count does not fit its 16-bit field.
inline bool nameBytes(const char16_t* name, size_t len, std::vector<uint8_t>& out)
{
    if (len > (65535 - 2) / 2) return false;
    out.assign(len * 2 + 2, 0);
    for (size_t k = 0; k < len; ++k) {
        out[2 * k] = uint8_t(name[k]);
        out[2 * k + 1] = uint8_t(name[k] >> 8);
    }
    return true;
}

inline bool nameBytes(const char16_t* name, std::vector<uint8_t>& out)
{
    return nameBytes(name, nameLength(name), out);
}

}  // namespace evPacketText
