/*
 * Reads PSD bytes into the SPsdFile model and writes that model back out. readPsd checks the
 * header and then walks the file in order: the colour-mode data is skipped, then come the image
 * resources, then the layer records and their channel data, then the merged image. Any failed
 * structural check throws Damaged through need(), and readPsd alone turns that into a read error,
 * just as it turns std::bad_alloc into a memory error. Channel planes go through
 * decodeChannelRows, which hands rows one at a time to a callback for raw, run-length or zlib
 * data. In lazy mode a plane is only checked, and a pointer into the caller's bytes is kept, so
 * those bytes must outlive the model. writePsd builds the whole file in an Out buffer, filling
 * each length field in after its section, and gives it to the stream in one call.
 */
#include "recording/psd_file.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <iconv.h>
#include <new>
#include <zlib.h>

#include "raster/memory_stream.h"
#include "raster/stream.h"
#include "recording/chunk_file.h"

namespace psdFile {

namespace {

// A bounds-checked big-endian reader over the file's bytes.
class Cursor {
public:
    // The cursor keeps only the pointer, so the caller's bytes must outlive it and every
    // sub-cursor made from here().
    Cursor(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    size_t pos() const { return m_pos; }
    size_t left() const { return m_n - m_pos; }
    const uint8_t* here() const { return m_p + m_pos; }
    // n is 64-bit so a length read from the file is compared with left() before it is narrowed. On
    // failure the position does not move.
    bool skip(uint64_t n)
    {
        if (n > left()) return false;
        m_pos += size_t(n);
        return true;
    }
    // Positions are absolute, and seeking to exactly m_n, the end, is allowed.
    bool seek(size_t p)
    {
        if (p > m_n) return false;
        m_pos = p;
        return true;
    }
    bool u8(uint8_t& v)
    {
        if (left() < 1) return false;
        v = m_p[m_pos++];
        return true;
    }
    bool u16(uint16_t& v)
    {
        if (left() < 2) return false;
        // Big-endian: the bytes 0x01 0x02 give 258.
        v = uint16_t(m_p[m_pos] << 8 | m_p[m_pos + 1]);
        m_pos += 2;
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (left() < 4) return false;
        v = uint32_t(m_p[m_pos]) << 24 | uint32_t(m_p[m_pos + 1]) << 16 | uint32_t(m_p[m_pos + 2]) << 8 |
            m_p[m_pos + 3];
        m_pos += 4;
        return true;
    }
    // The bits are reinterpreted, so 0xFFFFFFFF gives -1, as inverted layer bounds need.
    bool i32(int32_t& v)
    {
        uint32_t u;
        if (!u32(u)) return false;
        v = int32_t(u);
        return true;
    }
    // All or nothing: when fewer than n bytes are left, nothing is copied and the position stays.
    bool bytes(void* dst, size_t n)
    {
        if (n > left()) return false;
        std::memcpy(dst, here(), n);
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
};

// A failure of the file's structure.
struct Damaged {};

// Turns a failed check into a throw, so the readers below can give up in the middle of a
// structure. Only readPsd catches it.
void need(bool ok)
{
    if (!ok) throw Damaged{};
}

// The bytes left before end; the cursor may already have run past it.
size_t room(const Cursor& c, size_t end)
{
    // Checked first because end - pos is unsigned and would wrap if the cursor had passed end.
    need(c.pos() <= end);
    return end - c.pos();
}

// A Pascal string whose whole (length byte included) is padded to pad bytes.
std::string readPascal(Cursor& c, int pad)
{
    // Padding counts the length byte too: a 5-byte name with pad 4 takes 6 bytes and skips 2 more,
    // for 8 in all. An empty name with pad 2 takes 1 byte and skips 1.
    uint8_t n = 0;
    need(c.u8(n));
    std::string s(n, '\0');
    need(c.bytes(s.data(), n));
    const size_t total = size_t(n) + 1;
    need(c.skip((pad - total % pad) % pad));
    return s;
}

// Each block is a signature, an id, a name, a length and a body. Twelve bytes is the least a block
// can take. A body is read through its own cursor r limited to len, so a malformed body cannot
// read into the next block. Ids not listed here are skipped whole.
void readResources(Cursor& c, size_t end, SPsdFile& f)
{
    while (c.pos() + 12 <= end) {
        char sig[4];
        need(c.bytes(sig, 4));
        need(std::memcmp(sig, "8BIM", 4) == 0);
        uint16_t id = 0;
        need(c.u16(id));
        readPascal(c, 2);
        uint32_t len = 0;
        need(c.u32(len));
        // A body must fit inside the resource section, not merely inside the file.
        need(len <= room(c, end));
        const size_t start = c.pos();
        Cursor r(c.here(), len);
        // The integer part of the first 16.16 fixed-point value becomes dpi: 0x00480000 gives 72,
        // the inverse of what writePsd stores.
        if (id == 1005 && len >= 16) {
            uint32_t h = 0;
            r.u32(h);
            f.dpi = int32_t(h >> 16);
        } else if (id == 1006) {
            // Length-prefixed names follow one another with no padding between them, and each is
            // converted by fromAnsi.
            while (r.left() > 0) {
                uint8_t n = 0;
                r.u8(n);
                // A name cut short is taken as far as it goes.
                std::string s(std::min<size_t>(n, r.left()), '\0');
                r.bytes(s.data(), s.size());
                f.alphaNames.push_back(fromAnsi(s));
            }
        } else if (id == 1045) {
            // The same names in Unicode: each a count of UTF-16 units, then the units.
            std::vector<std::u16string> names;
            // A count needs four bytes. Units are clamped to what the body still holds. Trailing
            // zeros are dropped, which removes the terminator writePsd counts in.
            while (r.left() >= 4) {
                uint32_t n = 0;
                r.u32(n);
                std::u16string s(std::min<size_t>(n, r.left() / 2), u'\0');
                for (char16_t& ch : s) {
                    uint16_t v = 0;
                    r.u16(v);
                    ch = char16_t(v);
                }
                while (!s.empty() && s.back() == u'\0') s.pop_back();
                names.push_back(std::move(s));
            }
            // This replaces any earlier list instead of adding to it.
            f.alphaNamesUnicode = std::move(names);
        } else if (id == 1024 && len >= 2) {
            uint16_t t = 0;
            r.u16(t);
            // Taken as the index of the target layer.
            f.targetLayer = t;
        } else if (id == kCaptionCounterResource && len >= 4) {
            // Only this inner c shadows the section cursor. It is scoped to this branch.
            uint32_t c = 0;
            r.u32(c);
            // Caption numbers are counted on from it: keep it far from overflow.
            f.captionCounterPlusOne = c <= 0x00FFFFFFu ? int32_t(c) : 0;
        } else if ((id == 1036 || id == 1033) && len >= 28) {
            // Six 32-bit fields and two 16-bit fields make the 28 bytes required above.
            uint32_t fmt = 0, w = 0, h = 0, wb = 0, total = 0, comp = 0;
            uint16_t bpp = 0, planes = 0;
            r.u32(fmt), r.u32(w), r.u32(h), r.u32(wb), r.u32(total), r.u32(comp), r.u16(bpp), r.u16(planes);
            // Only the raw thumbnail of at most 256 x 256 is taken; JPEG ones are left.
            if (fmt == 0 && bpp == 24 && planes == 1 && w >= 1 && h >= 1 && w <= 256 && h <= 256 &&
                wb >= w * 3 && uint64_t(wb) * h <= r.left()) {
                f.thumbWidth = int32_t(w);
                f.thumbHeight = int32_t(h);
                // wb >= w*3 keeps each row's pixels within its stride, and wb*h <= left keeps
                // every row inside the body.
                f.thumbRGB.resize(size_t(w) * h * 3);
                for (uint32_t y = 0; y < h; ++y) {
                    uint8_t* d = &f.thumbRGB[size_t(y) * w * 3];
                    std::memcpy(d, r.here() + size_t(y) * wb, size_t(w) * 3);
                    // Resource 1033 holds its pixels in reverse byte order. They are swapped here
                    // so thumbRGB always holds RGB, matching what writePsd reverses for older save
                    // versions.
                    if (id == 1033)
                        for (uint32_t x = 0; x < w; ++x) std::swap(d[x * 3], d[x * 3 + 2]);
                }
            }
        }
        // The next block is found from start + len, not from where r stopped, so unread parts of a
        // body are skipped.
        need(c.seek(start + len));
        // Bodies of odd length carry one pad byte.
        need(c.skip(len & 1));
    }
    // Trailing bytes too few to make a block are skipped, so the layer section is read from its
    // declared start.
    need(c.seek(end));
}

// Deflate makes at most 1032 bytes of one: data that cannot fill the rows is
// refused before anything is had.
constexpr uint64_t kMaxInflateRatio = 1032;

// ZIP data (compression 2, and 3 with prediction): one zlib stream holding
// the rows one after another. With prediction each byte of a row after the
// first holds its difference from the byte before it.
int inflateRows(const uint8_t* p, size_t len, int32_t w, int32_t h, bool predicted,
                const std::function<void(int32_t, const uint8_t*)>& row)
{
    // Checked before any buffer: a 4096 x 4096 plane (16,777,216 bytes) needs (len + 1) * 1032 to
    // reach that, so len must be at least 16256.
    if (uint64_t(w) * uint64_t(h) > (uint64_t(len) + 1) * kMaxInflateRatio) return PSD_ERR_NOT_READ;
    std::vector<uint8_t> line;
    try {
        // Only one row is held here. Rows reach the callback one at a time, so no whole plane is
        // allocated by this function.
        line.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return PSD_ERR_MEMORY;
    // The guard ends the stream on every return path, including the early error returns below.
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    size_t inLeft = len;
    for (int32_t y = 0; y < h; ++y) {
        z.next_out = line.data();
        z.avail_out = uInt(w);
        while (z.avail_out > 0) {
            if (z.avail_in == 0) {
                if (inLeft == 0) return PSD_ERR_NOT_READ;
                // avail_in is a uInt, so input is fed in pieces of at most 1 GiB instead of
                // narrowing a size_t length.
                const uInt n = uInt(std::min<size_t>(inLeft, 1u << 30));
                // zlib's next_in is declared non-const, and the input is only read.
                z.next_in = const_cast<Bytef*>(p + (len - inLeft));
                z.avail_in = n;
                inLeft -= n;
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            // The stream finishing while a row is still unfilled means the data holds fewer rows
            // than asked for. Data left after the last row is not looked at.
            if (rc == Z_STREAM_END && z.avail_out > 0) return PSD_ERR_NOT_READ;  // the rows end short
            if (rc == Z_MEM_ERROR) return PSD_ERR_MEMORY;
            // Any other code, Z_BUF_ERROR included, counts as unreadable data.
            if (rc != Z_OK && rc != Z_STREAM_END) return PSD_ERR_NOT_READ;
        }
        // Undoing the prediction: stored bytes 10, 2, 3 become 10, 12, 15, wrapping modulo 256.
        if (predicted)
            for (int32_t x = 1; x < w; ++x) line[size_t(x)] = uint8_t(line[size_t(x)] + line[size_t(x) - 1]);
        row(y, line.data());
    }
    return PSD_OK;
}

// One channel's plane of w x h bytes into a new buffer.
int readChannelData(const uint8_t* p, size_t len, int32_t w, int32_t h, std::vector<uint8_t>& out)
{
    // The plane is allocated only when the first row arrives, so data refused in its header or
    // counts allocates nothing. A zero-sized layer yields no rows and leaves out empty. On failure
    // out is cleared, so an empty out always means no plane.
    out.clear();
    bool sized = false;
    const int rc = decodeChannelRows(p, len, w, h, [&](int32_t y, const uint8_t* row) {
        if (!sized) {
            out.resize(size_t(w) * size_t(h));
            sized = true;
        }
        std::memcpy(&out[size_t(y) * size_t(w)], row, size_t(w));
    });
    if (rc != PSD_OK) out.clear();
    return rc;
}

// Works in two passes, because the file stores the records of every layer first and then all
// channel data in record order. infos keeps each channel's length from the first pass for the
// second.
void readLayers(Cursor& c, size_t end, SPsdFile& f, bool lazy)
{
    uint32_t infoLen = 0;
    need(c.u32(infoLen));
    need(infoLen <= room(c, end));
    if (infoLen == 0) return;
    const size_t infoEnd = c.pos() + infoLen;
    uint16_t rawCount = 0;
    need(c.u16(rawCount));
    // A negative count marks the merged image's first extra channel as transparency: 0xFFFD gives
    // -3, so 3 layers and mergedAlpha true.
    const int16_t sc = int16_t(rawCount);
    f.mergedAlpha = sc < 0;
    const int32_t count = sc < 0 ? -int32_t(sc) : sc;
    need(count <= kMaxLayers);
    struct ChannelInfo {
        int16_t id;
        uint32_t len;
    };
    std::vector<std::vector<ChannelInfo>> infos(static_cast<size_t>(count));
    f.layers.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        SPsdLayer& L = f.layers[size_t(i)];
        need(c.i32(L.top) && c.i32(L.left) && c.i32(L.bottom) && c.i32(L.right));
        uint16_t nch = 0;
        need(c.u16(nch));
        need(nch <= kMaxChannels);
        for (uint16_t k = 0; k < nch; ++k) {
            uint16_t id = 0;
            uint32_t len = 0;
            need(c.u16(id) && c.u32(len));
            infos[size_t(i)].push_back({int16_t(id), len});
        }
        char sig[4];
        need(c.bytes(sig, 4) && std::memcmp(sig, "8BIM", 4) == 0);
        need(c.bytes(L.blendKey.data(), 4));
        uint8_t filler = 0;
        need(c.u8(L.opacity) && c.u8(L.clipping) && c.u8(L.flags) && c.u8(filler));
        uint32_t extraLen = 0;
        need(c.u32(extraLen));
        // The extra block must end inside the layer info. It is read through its own cursor e, and
        // c jumps past it afterwards.
        need(extraLen <= room(c, infoEnd));
        const size_t extraEnd = c.pos() + extraLen;
        Cursor e(c.here(), extraLen);
        uint32_t maskLen = 0, rangesLen = 0;
        // The layer mask data and blending ranges are skipped whole.
        need(e.u32(maskLen) && e.skip(maskLen));
        need(e.u32(rangesLen) && e.skip(rangesLen));
        // The code-page name, padded to four bytes. A later luni block replaces it.
        const std::string pascal = readPascal(e, 4);
        L.name = fromAnsi(pascal);
        // Additional blocks carry a signature, a key and a length. Both signature forms are
        // accepted, and unknown keys are skipped.
        while (e.left() >= 12) {
            char s2[4], key[4];
            uint32_t len = 0;
            need(e.bytes(s2, 4) && e.bytes(key, 4) && e.u32(len));
            need(std::memcmp(s2, "8BIM", 4) == 0 || std::memcmp(s2, "8B64", 4) == 0);
            need(len <= e.left());
            if (std::memcmp(key, "luni", 4) == 0) {
                Cursor u(e.here(), len);
                uint32_t n = 0;
                need(u.u32(n));
                // A luni count larger than its block fails the whole file, whereas a short Unicode
                // alpha name in readResources is only clipped.
                need(uint64_t(n) * 2 <= u.left());
                std::u16string s(n, u'\0');
                for (uint32_t k = 0; k < n; ++k) {
                    uint16_t ch = 0;
                    u.u16(ch);
                    s[k] = char16_t(ch);
                }
                while (!s.empty() && s.back() == u'\0') s.pop_back();
                L.name = s;
            } else if (std::memcmp(key, "lyid", 4) == 0 && len >= 4) {
                Cursor u(e.here(), len);
                u.i32(L.layerId);
            }
            need(e.skip(len));
        }
        // c skips the extra block by its declared length, however far e got.
        need(c.seek(extraEnd));
        // Inverted bounds hold no pixels (real files have top 0, left 0,
        // bottom -1, right 0): an empty layer, wherever they lie.
        if (int64_t(L.right) - L.left <= 0 || int64_t(L.bottom) - L.top <= 0) L.top = L.left = L.bottom = L.right = 0;
        // A layer too large to hold.
        const int64_t w = int64_t(L.right) - L.left, h = int64_t(L.bottom) - L.top;
        // The product test also catches shapes with both sides under the limit: 30000 x 20000 x 4
        // is 2.4e9, over 2^31. The layer keeps its record, and each of its channels is given this
        // code.
        if (w >= 32768 || h >= 32768 || w * h * 4 >= (int64_t(1) << 31)) L.code = PSD_ERR_LAYER;
    }
    // The channel data, layer by layer, in the order of the records.
    for (int32_t i = 0; i < count; ++i) {
        SPsdLayer& L = f.layers[size_t(i)];
        for (const ChannelInfo& ci : infos[size_t(i)]) {
            // Each channel's length is checked against the layer info's end before its bytes are
            // touched.
            need(ci.len <= room(c, infoEnd));
            SPsdChannel ch;
            ch.id = ci.id;
            if (L.code == PSD_OK) {
                // A user mask has bounds of its own; it is not taken.
                if (ci.id >= -1 && lazy) {
                    // Lazy reading decodes with an empty callback, only to check the data using
                    // one row buffer. It keeps a pointer into the caller's bytes for decoding
                    // later.
                    ch.code = decodeChannelRows(c.here(), ci.len, L.width(), L.height(), [](int32_t, const uint8_t*) {});
                    ch.raw = c.here();
                    ch.rawLen = ci.len;
                } else if (ci.id >= -1) {
                    ch.code = readChannelData(c.here(), ci.len, L.width(), L.height(), ch.data);
                } else
                    ch.code = PSD_ERR_UNSUPPORTED;
            } else {
                ch.code = L.code;
            }
            L.channels.push_back(std::move(ch));
            // The channel is skipped by its declared length whatever its decoding gave, so the
            // next channel starts where the file puts it.
            need(c.skip(ci.len));
        }
    }
    // Whatever follows the channel data inside the layer info is skipped. readPsd then seeks past
    // the rest of the section.
    need(c.seek(infoEnd));
}

// A merged image that ends early is not damage: merged gets one entry per channel, and a channel
// that could not be read is left empty. Only a bad compression word or missing run-length counts
// throw.
void readMerged(Cursor& c, SPsdFile& f)
{
    uint16_t comp = 0;
    need(c.u16(comp));
    // The planes use the bytes of a row, rowBytes(), as their width.
    const int32_t w = f.rowBytes(), h = f.height;
    const uint64_t plane = uint64_t(w) * uint64_t(h);
    const int nch = f.channels;
    f.merged.assign(size_t(nch), {});
    if (comp == 0) {
        for (int k = 0; k < nch; ++k) {
            if (c.left() < plane) return;  // the channels there are kept
            f.merged[size_t(k)].assign(c.here(), c.here() + plane);
            c.skip(plane);
        }
        return;
    }
    if (comp == 2 || comp == 3) {
        // One stream holds the rows of every channel, channel after channel;
        // the channels had whole before a failure are kept.
        const uint64_t rows = uint64_t(h) * uint64_t(nch);
        // Predicted data is not decoded in bitmap mode, and no more rows than an int32_t holds are
        // handed to inflateRows. Either way every channel stays empty.
        if ((comp == 3 && f.mode == PSD_MODE_BITMAP) || rows > uint64_t(INT32_MAX)) return;
        uint64_t done = 0;
        const int rc = inflateRows(c.here(), c.left(), w, int32_t(rows), comp == 3, [&](int32_t y, const uint8_t* row) {
            // The combined stream's row y is row y % h of channel y / h: with h = 100, y = 250 is
            // row 50 of channel 2.
            std::vector<uint8_t>& m = f.merged[size_t(y / h)];
            if (m.empty()) m.resize(size_t(plane));
            std::memcpy(&m[size_t(y % h) * size_t(w)], row, size_t(w));
            ++done;
        });
        // Only a channel cut short is cleared. With h = 100 and 250 rows done, channel 2 is
        // cleared and channels 0 and 1 stay. With 200 rows done, channel 2 never got its first row
        // and is already empty.
        if (rc != PSD_OK && done % uint64_t(h) != 0) f.merged[size_t(done / uint64_t(h))].clear();
        return;
    }
    need(comp == 1);
    // The counts of every channel's rows come first, two bytes each, channel after channel.
    const uint64_t countBytes = uint64_t(h) * nch * 2;
    need(countBytes <= c.left());
    const uint8_t* counts = c.here();
    c.skip(countBytes);
    for (int k = 0; k < nch; ++k) {
        // Each channel's rows, prefixed as one channel's data for the decoder.
        uint64_t sum = 0;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* q = counts + (size_t(k) * h + y) * 2;
            sum += uint32_t(q[0] << 8 | q[1]);
        }
        // A channel whose rows run past the data stops the reading there. The channels before it
        // are kept.
        if (sum > c.left()) return;
        // A one-channel block is rebuilt (compression word 1, this channel's counts, then its
        // rows) so the run-length path of decodeChannelRows is reused.
        std::vector<uint8_t> tmp(2 + size_t(h) * 2);
        tmp[1] = 1;
        std::memcpy(&tmp[2], counts + size_t(k) * h * 2, size_t(h) * 2);
        tmp.insert(tmp.end(), c.here(), c.here() + sum);
        if (readChannelData(tmp.data(), tmp.size(), w, h, f.merged[size_t(k)]) != PSD_OK) f.merged[size_t(k)].clear();
        c.skip(sum);
    }
}

// ---- writing ----

class Out {
public:
    // A big-endian writer that appends to b. Length fields are written as 0 and filled in later
    // with patch32.
    void u8(uint32_t v) { b.push_back(uint8_t(v)); }
    void u16(uint32_t v)
    {
        u8(v >> 8);
        u8(v);
    }
    void u32(uint32_t v)
    {
        u16(v >> 16);
        u16(v);
    }
    void raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
    void str(const char* s) { raw(s, std::strlen(s)); }
    void patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
    // Pads with zeros until the bytes written since from are a multiple of k.
    void padTo(size_t from, size_t k)
    {
        while ((b.size() - from) % k) u8(0);
    }
    std::vector<uint8_t> b;
};

// Names are cut to 255 bytes, the most a length byte can state. The padding counts the length
// byte, and pad 1 adds none.
void writePascal(Out& o, const std::string& s, size_t pad)
{
    const size_t start = o.b.size();
    const size_t n = std::min<size_t>(s.size(), 255);
    o.u8(uint32_t(n));
    o.raw(s.data(), n);
    o.padTo(start, pad);
}

// Run-length channel: compression word, row counts, rows.
void writeChannelRLE(Out& o, const uint8_t* plane, int32_t w, int32_t h)
{
    // Each row is packed first, because the file puts all row counts before the rows.
    o.u16(1);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) packBitsRow(plane + size_t(y) * size_t(w), w, rows[size_t(y)]);
    for (const auto& r : rows) o.u16(uint32_t(r.size()));
    for (const auto& r : rows) o.raw(r.data(), r.size());
}

}  // namespace

// An empty plane succeeds without calling row. Negative sizes or a block too short for its
// compression word are refused.
int decodeChannelRows(const uint8_t* p, size_t len, int32_t w, int32_t h,
                      const std::function<void(int32_t, const uint8_t*)>& row)
{
    if (w == 0 || h == 0) return PSD_OK;
    if (w < 0 || h < 0 || len < 2) return PSD_ERR_NOT_READ;
    const uint16_t comp = uint16_t(p[0] << 8 | p[1]);
    p += 2;
    len -= 2;
    if (comp == 0) {
        // Divided rather than multiplied, so a large w * h cannot overflow: w = 10, h = 5 needs at
        // least 50 bytes after the word.
        if (len / uint64_t(w) < uint64_t(h)) return PSD_ERR_NOT_READ;
        for (int32_t y = 0; y < h; ++y) row(y, p + size_t(y) * size_t(w));
        return PSD_OK;
    }
    if (comp == 2 || comp == 3) return inflateRows(p, len, w, h, comp == 3, row);
    if (comp != 1) return PSD_ERR_NOT_READ;
    if (len < uint64_t(h) * 2) return PSD_ERR_NOT_READ;
    const uint8_t* counts = p;
    const uint8_t* data = p + size_t(h) * 2;
    const size_t avail = len - size_t(h) * 2;
    // Every row needs two bytes per 128 pixels: checked before anything is had.
    const uint64_t minRow = (uint64_t(w) + 127) / 128 * 2;
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t n = uint32_t(counts[y * 2] << 8 | counts[y * 2 + 1]);
        if (n < minRow) return PSD_ERR_NOT_READ;
        sum += n;
    }
    // Rows must fit in what follows the counts. Bytes past their sum are ignored.
    if (sum > avail) return PSD_ERR_NOT_READ;
    std::vector<uint8_t> line;
    try {
        line.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t n = uint32_t(counts[y * 2] << 8 | counts[y * 2 + 1]);
        // Each row is decoded from exactly its own count and must fill exactly w bytes.
        if (!unpackBitsRow(data, n, line.data(), w)) return PSD_ERR_NOT_READ;
        row(y, line.data());
        data += n;
    }
    return PSD_OK;
}

// Runs of 2 to 128 equal bytes become a header of 257 - run and the byte. Other bytes become
// literals of up to 128 with a header of length - 1, and a literal stops before a pair of equal
// bytes so the pair can start a run. A A A B C gives 0xFE A, then 0x01 B C. Bytes are appended to
// out, which is not cleared.
void packBitsRow(const uint8_t* src, int32_t n, std::vector<uint8_t>& out)
{
    int32_t i = 0;
    while (i < n) {
        int32_t run = 1;
        while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(257 - run));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        int32_t lit = 1;
        while (i + lit < n && lit < 128 && !(i + lit + 1 < n && src[i + lit] == src[i + lit + 1])) ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), src + i, src + i + lit);
        i += lit;
    }
}

// A header h of 0..127 copies the next h + 1 bytes. A header of -127..-1 repeats the next byte 1 -
// h times (0xFE gives 3). -128 does nothing. Succeeds only when exactly n bytes were written and
// no copy overran the source or the row.
bool unpackBitsRow(const uint8_t* src, size_t srcLen, uint8_t* dst, int32_t n)
{
    size_t s = 0;
    int32_t d = 0;
    while (s < srcLen) {
        const int8_t h = int8_t(src[s++]);
        if (h >= 0) {
            const int32_t k = h + 1;
            if (k > n - d || size_t(k) > srcLen - s) return false;
            std::memcpy(dst + d, src + s, size_t(k));
            s += size_t(k);
            d += k;
        } else if (h != -128) {
            const int32_t k = 1 - h;
            if (k > n - d || s >= srcLen) return false;
            std::memset(dst + d, src[s++], size_t(k));
            d += k;
        }
    }
    return d == n;
}

// Converts one UTF-16 unit at a time to the code page named in iconv_open. A unit that cannot be
// converted, or any unit when no converter opens, becomes itself if below 0x80 and '?' otherwise.
// Conversion stops before a unit whose bytes would pass maxBytes, so a multibyte character is
// never cut.
std::string toAnsi(const std::u16string& s, size_t maxBytes)
{
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    for (char16_t ch : s) {
        // The unit is laid out low byte first to match the UTF-16LE source encoding.
        char in[2] = {char(ch & 0xFF), char(ch >> 8)};
        char buf[8];
        char* ip = in;
        size_t il = 2;
        char* op = buf;
        size_t ol = sizeof buf;
        std::string one;
        if (cd != iconv_t(-1) && iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0)
            one.assign(buf, sizeof buf - ol);
        else
            one.assign(1, ch < 0x80 ? char(ch) : '?');
        if (out.size() + one.size() > maxBytes) break;
        out += one;
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    return out;
}

// Decoding is left to zbFile::readChunkAnsiString, fed through a memory stream holding the bytes.
std::u16string fromAnsi(const std::string& s)
{
    TMemoryStream m;
    m.Write(s.data(), int64_t(s.size()));
    m.SetPosition(0);
    std::u16string out;
    zbFile::readChunkAnsiString(m, uint32_t(s.size()), out);
    return out;
}

// f is reset first. On a failure it keeps whatever was read before the failure. maxSide is clamped
// to 1..kMaxSide and limits both sides.
int readPsd(const uint8_t* data, size_t size, SPsdFile& f, bool lazyLayers, int32_t maxSide)
{
    f = SPsdFile{};
    Cursor c(data, size);
    try {
        char sig[4];
        uint16_t version = 0;
        need(c.bytes(sig, 4) && std::memcmp(sig, "8BPS", 4) == 0);
        need(c.u16(version));
        // The large document format (version 2) is another format, not a damaged file.
        if (version == 2) return PSD_ERR_UNSUPPORTED;
        need(version == 1);
        // Six reserved bytes.
        need(c.skip(6));
        uint32_t h = 0, w = 0;
        need(c.u16(f.channels) && c.u32(h) && c.u32(w) && c.u16(f.depth) && c.u16(f.mode));
        // Refused before anything of the declared size is had.
        const uint32_t side = uint32_t(std::clamp<int32_t>(maxSide, 1, kMaxSide));
        // The declared size is refused before anything is allocated, as is any size whose
        // four-byte plane would reach 2^31.
        if (f.channels == 0 || f.channels > kMaxChannels || w == 0 || h == 0 || w > side || h > side ||
            uint64_t(w) * h * 4 >= (uint64_t(1) << 31))
            return PSD_ERR_INFO;
        f.width = int32_t(w);
        f.height = int32_t(h);
        const bool ok = ((f.mode == PSD_MODE_GRAY || f.mode == PSD_MODE_RGB) && f.depth == 8) ||
                        (f.mode == PSD_MODE_BITMAP && f.depth == 1);
        if (!ok) return PSD_ERR_UNSUPPORTED;
        // There must be at least as many channels as the colour mode uses.
        if (f.channels < f.colourChannels()) return PSD_ERR_INFO;
        uint32_t len = 0;
        need(c.u32(len) && c.skip(len));  // colour-mode data
        need(c.u32(len) && len <= c.left());
        // The resource section is bounded by its own length. readResources leaves the cursor at
        // its end.
        readResources(c, c.pos() + len, f);
        need(c.u32(len) && len <= c.left());
        const size_t lmEnd = c.pos() + len;
        // An empty section holds no layers, and readLayers is skipped.
        if (len > 0) readLayers(c, lmEnd, f, lazyLayers);
        need(c.seek(lmEnd));
        // The merged image is read from just past the section, whatever readLayers consumed.
        readMerged(c, f);
    } catch (const Damaged&) {
        return PSD_ERR_NOT_READ;
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
    return PSD_OK;
}

// Checked before anything is built: there must be one merged plane per channel, and the counts
// must be within the reader's limits.
int writePsd(TStream& s, const SPsdFile& f)
{
    if (f.channels < 1 || f.channels > kMaxChannels || f.layers.size() > size_t(kMaxLayers) ||
        f.merged.size() != f.channels)
        return PSD_ERR_RANGE;
    Out o;
    try {
        o.str("8BPS");
        o.u16(1);
        // Six reserved bytes, as readPsd skips.
        o.raw("\0\0\0\0\0\0", 6);
        o.u16(f.channels);
        o.u32(uint32_t(f.height));
        o.u32(uint32_t(f.width));
        o.u16(f.depth);
        o.u16(f.mode);
        o.u32(0);  // colour-mode data

        // Image resources.
        const size_t resLenAt = o.b.size();
        o.u32(0);
        // The name is written as one zero word: a zero length padded to even. The length written
        // excludes the pad byte, which readResources skips with len & 1.
        const auto resource = [&](uint16_t id, const Out& body) {
            o.str("8BIM");
            o.u16(id);
            o.u16(0);  // empty name, padded to even
            o.u32(uint32_t(body.b.size()));
            o.raw(body.b.data(), body.b.size());
            if (body.b.size() & 1) o.u8(0);
        };
        {
            Out r;
            // dpi is written twice as 16.16 fixed point, each followed by two words of 1.
            // readResources takes the first one's integer part.
            r.u32(uint32_t(f.dpi) << 16);
            r.u16(1);
            r.u16(1);
            r.u32(uint32_t(f.dpi) << 16);
            r.u16(1);
            r.u16(1);
            resource(1005, r);
        }
        if (!f.alphaNames.empty()) {
            Out r;
            // The code-page names are unpadded, each cut to 255 bytes.
            for (const auto& n : f.alphaNames) writePascal(r, toAnsi(n, 255), 1);
            resource(1006, r);
            // The code-page names garble outside the code page's readers:
            // the Unicode ones too, each with its terminating zero counted.
            Out u;
            for (const auto& n : f.alphaNames) {
                // The count includes the zero that follows each name, and readResources strips it.
                u.u32(uint32_t(n.size()) + 1);
                for (char16_t ch : n) u.u16(ch);
                u.u16(0);
            }
            resource(1045, u);
        }
        // Only written when a target layer is set.
        if (f.targetLayer >= 0) {
            Out r;
            r.u16(uint32_t(f.targetLayer));
            resource(1024, r);
        }
        // Only written when positive, and readResources takes it back only up to 0x00FFFFFF.
        if (f.captionCounterPlusOne > 0) {
            Out r;
            r.u32(uint32_t(f.captionCounterPlusOne));
            resource(kCaptionCounterResource, r);
        }
        if (f.thumbWidth > 0 && f.thumbHeight > 0 &&
            f.thumbRGB.size() == size_t(f.thumbWidth) * size_t(f.thumbHeight) * 3) {
            Out r;
            const bool newer = f.saveVersion >= 5;
            // The stride is rounded up to four bytes: 100 pixels need exactly 300 bytes, while 101
            // need 303 and get 304, one pad byte.
            const uint32_t wb = (uint32_t(f.thumbWidth) * 24 + 31) / 32 * 4;
            r.u32(0);  // raw RGB
            r.u32(uint32_t(f.thumbWidth));
            r.u32(uint32_t(f.thumbHeight));
            r.u32(wb);
            // The stride times the height is written twice, into the fields readResources reads as
            // total and comp.
            r.u32(wb * uint32_t(f.thumbHeight));
            r.u32(wb * uint32_t(f.thumbHeight));
            r.u16(24);
            r.u16(1);
            for (int32_t y = 0; y < f.thumbHeight; ++y) {
                const uint8_t* p = &f.thumbRGB[size_t(y) * size_t(f.thumbWidth) * 3];
                for (int32_t x = 0; x < f.thumbWidth; ++x) {
                    // Newer save versions write RGB under 1036. Older ones reverse each pixel
                    // under 1033, which readResources swaps back.
                    if (newer)
                        r.raw(p + x * 3, 3);
                    else
                        r.u8(p[x * 3 + 2]), r.u8(p[x * 3 + 1]), r.u8(p[x * 3]);
                }
                for (uint32_t k = uint32_t(f.thumbWidth) * 3; k < wb; ++k) r.u8(0);
            }
            resource(newer ? 1036 : 1033, r);
        }
        // The resource section's length, its own four bytes not counted.
        o.patch32(resLenAt, uint32_t(o.b.size() - resLenAt - 4));

        // Layer and mask information.
        const size_t lmLenAt = o.b.size();
        o.u32(0);
        if (!f.layers.empty()) {
            const size_t infoLenAt = o.b.size();
            o.u32(0);
            const int32_t n = int32_t(f.layers.size());
            // A negative count marks merged transparency, stored as 16-bit two's complement: 3
            // layers with mergedAlpha give 0xFFFD.
            o.u16(uint32_t(f.mergedAlpha ? -n : n) & 0xFFFF);
            std::vector<std::vector<Out>> chData(f.layers.size());
            for (size_t i = 0; i < f.layers.size(); ++i) {
                const SPsdLayer& L = f.layers[i];
                // Channels are packed before the record, because the record states each one's
                // packed length. A plane of the wrong size returns before anything reaches the
                // stream.
                if (L.channels.size() > size_t(kMaxChannels)) return PSD_ERR_RANGE;
                for (const SPsdChannel& ch : L.channels) {
                    if (ch.data.size() != size_t(L.width()) * size_t(L.height())) return PSD_ERR_RANGE;
                    Out d;
                    writeChannelRLE(d, ch.data.data(), L.width(), L.height());
                    chData[i].push_back(std::move(d));
                }
                o.u32(uint32_t(L.top));
                o.u32(uint32_t(L.left));
                o.u32(uint32_t(L.bottom));
                o.u32(uint32_t(L.right));
                o.u16(uint32_t(L.channels.size()));
                for (size_t k = 0; k < L.channels.size(); ++k) {
                    // Ids go out as 16 bits, so -1 becomes 0xFFFF and reads back as -1.
                    o.u16(uint32_t(uint16_t(L.channels[k].id)));
                    o.u32(uint32_t(chData[i][k].b.size()));
                }
                o.str("8BIM");
                o.raw(L.blendKey.data(), 4);
                o.u8(L.opacity);
                o.u8(L.clipping);
                o.u8(L.flags);
                o.u8(0);
                // Placeholder for the extra block's length, filled in once the name and additional
                // blocks are written.
                const size_t extraAt = o.b.size();
                o.u32(0);
                o.u32(0);  // no layer mask
                o.u32(0);  // no blending ranges
                writePascal(o, toAnsi(L.name, 255), 4);
                if (f.saveVersion >= 5) {
                    o.str("8BIM");
                    o.str("luni");
                    // The block holds a count and the units, padded to four bytes, with no
                    // terminator: a 3-unit name gives a body of 10, stated as 12 with two zero
                    // bytes.
                    const uint32_t body = 4 + uint32_t(L.name.size()) * 2;
                    const uint32_t padded = (body + 3) / 4 * 4;
                    o.u32(padded);
                    o.u32(uint32_t(L.name.size()));
                    for (char16_t ch : L.name) o.u16(ch);
                    for (uint32_t k = body; k < padded; ++k) o.u8(0);
                }
                if (L.layerId >= 0) {
                    o.str("8BIM");
                    o.str("lyid");
                    o.u32(4);
                    o.u32(uint32_t(L.layerId));
                }
                o.patch32(extraAt, uint32_t(o.b.size() - extraAt - 4));
            }
            // All channel data follows all records, in record order, as readLayers reads it.
            for (auto& layer : chData)
                for (auto& d : layer) o.raw(d.b.data(), d.b.size());
            // The layer info is padded to a multiple of four, counted from just after its length
            // field.
            o.padTo(infoLenAt + 4, 4);
            o.patch32(infoLenAt, uint32_t(o.b.size() - infoLenAt - 4));
            o.u32(0);  // global layer mask information
        }
        // With no layers the section is only this length, 0.
        o.patch32(lmLenAt, uint32_t(o.b.size() - lmLenAt - 4));

        // The merged image, run-length: all row counts first, then all rows.
        const int32_t w = f.rowBytes(), h = f.height;
        o.u16(1);
        std::vector<std::vector<uint8_t>> rows;
        rows.reserve(size_t(f.channels) * size_t(h));
        for (const auto& plane : f.merged) {
            // Each plane must be rowBytes by height, or nothing is written.
            if (plane.size() != size_t(w) * size_t(h)) return PSD_ERR_RANGE;
            for (int32_t y = 0; y < h; ++y) {
                rows.emplace_back();
                packBitsRow(&plane[size_t(y) * size_t(w)], w, rows.back());
            }
        }
        for (const auto& r : rows) o.u16(uint32_t(r.size()));
        for (const auto& r : rows) o.raw(r.data(), r.size());
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
    // The whole file goes to the stream in one call. A failed call gives PSD_ERR_WRITE.
    return s.WriteBuffer(o.b.data(), int64_t(o.b.size())) ? PSD_OK : PSD_ERR_WRITE;
}

}  // namespace psdFile
