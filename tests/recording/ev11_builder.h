// Version-1.1 event streams and .qzb images written byte by byte from their
// layout, for the reader, decoder and fuzz-seed tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ev11test {

using Bytes = std::vector<uint8_t>;

struct Stream {
    Bytes b;
    Stream& u8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Stream& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Stream& i16(int32_t v) { return u16(uint32_t(uint16_t(int16_t(v)))); }
    Stream& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Stream& op(uint16_t v) { return u16(v); }
    Stream& bytes(std::initializer_list<uint8_t> l)
    {
        b.insert(b.end(), l);
        return *this;
    }
    Stream& create(int w, int h) { return op(512).u16(w).u16(h); }
    Stream& end() { return op(65535); }
    // Pen block: layer, colour, flags, then min, size, gamma, effect,
    // environment and speed as 8.8 values.
    Stream& pen(int layer, uint32_t rgb, int flags, int size256)
    {
        u8(layer).u8(rgb >> 16).u8(rgb >> 8).u8(rgb).u8(flags);
        return u16(256).u16(size256).u16(256).u16(0).u16(0).u16(0);
    }
    // A stroke of draw mode dm: first point and n more, pressure 1.0.
    Stream& stroke(int dm, int layer, uint32_t rgb, std::initializer_list<std::pair<int, int>> pts)
    {
        op(dm).pen(layer, rgb, 0, 2 * 256);
        auto it = pts.begin();
        i16(it->first).i16(it->second).i16(1024);
        u16(uint16_t(pts.size() - 1));
        for (++it; it != pts.end(); ++it) i16(it->first).i16(it->second).i16(1024);
        return *this;
    }
};

// A .qzb header: signature, kind, size, canvas colour, layer count - 1,
// active layer, no-event-add flag, event length and four unread bytes.
inline Bytes qzbHeader(uint32_t kind, uint32_t w, uint32_t h, uint32_t canvas, int layersMinus1, int active,
                       int noEventAdd, uint32_t eventLen)
{
    Stream s;
    for (char c : std::string("QZB2")) s.u16(uint8_t(c));
    s.u32(kind).u32(w).u32(h).u32(canvas).u8(layersMinus1).u8(active).u8(noEventAdd).u32(eventLen).u32(0);
    return s.b;
}

}  // namespace ev11test
