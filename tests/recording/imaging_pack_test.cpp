// Block packing round trips, the two output modes, damaged frames; the 32-bit map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zstd.h>

#include "tests/recording/imaging_test_util.h"

#include "recording/imaging/block_pack.h"
#include "recording/imaging/map_dd.h"

using namespace gutil;

namespace {

// The first letter of kind picks the fill, and any other letter leaves the zero-initialised bytes.
// Noise is a linear congruential generator keeping the top byte of each state. Pixels make every
// fourth byte 255 and every other byte the 4096-byte block index, so each block is one flat
// colour: byte 8194 is 2, byte 8195 is 255.
std::vector<uint8_t> pattern(const char* kind, size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t s = 12345;
    for (size_t i = 0; i < n; ++i) {
        switch (kind[0]) {
        case 'z': v[i] = 0; break;                                  // zeros
        case 'r': v[i] = static_cast<uint8_t>(i); break;            // ramp
        case 'n': s = s * 1103515245u + 12345u; v[i] = s >> 24; break;  // noise
        case 'p': v[i] = (i % 4 == 3) ? 255 : (i / 4096) & 0xFF; break;  // opaque pixel blocks
        }
    }
    return v;
}

struct Sink {
    std::vector<uint8_t> bytes;
    // A call is all or nothing: one that would take the total past limit stores none of its bytes;
    // SIZE_MAX means no limit.
    size_t limit = SIZE_MAX;  // refuse bytes past this total
};

// Follows the fwrite convention: returns count on success and 0 when the write would take the
// total past limit, appending nothing then. With limit 1000 and 990 bytes held, a 20-byte write
// returns 0 and leaves 990.
size_t sinkWrite(const void* data, size_t elemSize, size_t count, void* user)
{
    Sink* s = static_cast<Sink*>(user);
    size_t n = elemSize * count;
    if (s->bytes.size() + n > s->limit) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    s->bytes.insert(s->bytes.end(), p, p + n);
    return count;
}

// Packs with no writer set, so packBlock allocates buf itself from null and size 0 and reports the
// packed length in ctx.packedLen, which may be less than the buffer size. Only packedLen bytes are
// copied out; the buffer is released with std::free, so it must come from the malloc family. A
// null shape packs plain.
std::vector<uint8_t> packToMemory(const std::vector<uint8_t>& src, const SBlockShape* shape = nullptr)
{
    void* buf = nullptr;
    size_t size = 0;
    SPackContext ctx;
    ctx.shape = shape;
    EXPECT_EQ(packBlock(src.data(), src.size(), buf, size, ctx), GDLLERR_NOTHING);
    EXPECT_GE(size, ctx.packedLen);
    std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + ctx.packedLen);
    std::free(buf);
    return out;
}

}  // namespace

TEST(BlockPack, RoundTripsPatternsThroughBothModes)
{
    // The sizes cover empty input, one and three bytes, exactly 65536 and one past it,
    // incompressible noise, and 32 whole 4096-byte pixel blocks.
    const struct {
        const char* kind;
        size_t n;
    } cases[] = {{"zeros", 0}, {"zeros", 1}, {"ramp", 3}, {"zeros", 65536},
                 {"ramp", 65537}, {"noise", 100000}, {"pixels", 32 * 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.n));
        std::vector<uint8_t> src = pattern(c.kind, c.n);

        std::vector<uint8_t> mem = packToMemory(src);
        // A small work buffer forces the streamed output through many writes.
        void* work = std::malloc(16);
        size_t workSize = 16;
        Sink sink;
        SPackContext ctx;
        ctx.user = &sink;
        ctx.fnWrite = sinkWrite;
        // With fnWrite set, packed bytes go through the writer instead of into a buffer, and
        // packedLen must equal the total the sink received.
        ASSERT_EQ(packBlock(src.data(), src.size(), work, workSize, ctx), GDLLERR_NOTHING);
        std::free(work);
        EXPECT_EQ(ctx.packedLen, sink.bytes.size());

        for (const std::vector<uint8_t>* packed : {&mem, &sink.bytes}) {
            // One extra guard byte of 0xEE past the c.n bytes handed to unpackBlock catches any
            // write beyond the destination.
            std::vector<uint8_t> back(c.n + 1, 0xEE);
            size_t used = 0;
            // used reports how many packed bytes the frame took, which here is the whole input.
            ASSERT_EQ(unpackBlock(packed->data(), packed->size(), back.data(), c.n, &used), GDLLERR_NOTHING);
            EXPECT_EQ(used, packed->size());
            EXPECT_TRUE(std::equal(src.begin(), src.end(), back.begin()));
            EXPECT_EQ(back[c.n], 0xEE) << "wrote past the destination";
        }
    }
}

TEST(BlockPack, FrameEndsItselfInsideLongerData)
{
    std::vector<uint8_t> src = pattern("ramp", 5000);
    std::vector<uint8_t> packed = packToMemory(src);
    size_t frame = packed.size();
    // The frame carries its own end, so the 100 trailing bytes are not read as data and used stops
    // at the frame's length.
    packed.insert(packed.end(), 100, 0xAB);  // padding or the next chunk
    std::vector<uint8_t> back(src.size());
    size_t used = 0;
    ASSERT_EQ(unpackBlock(packed.data(), packed.size(), back.data(), back.size(), &used), GDLLERR_NOTHING);
    EXPECT_EQ(used, frame);
    EXPECT_EQ(back, src);
}

TEST(BlockPack, DamagedFramesFailAndLeaveZeros)
{
    std::vector<uint8_t> src = pattern("noise", 20000);
    const std::vector<uint8_t> packed = packToMemory(src);
    std::vector<uint8_t> back(src.size());

    // Filling with 0x55 first makes the zeroing visible: on GDLLERR_CORRUPT each of the first
    // dstLen destination bytes must read 0, never leftover or half-decoded data.
    auto expectCorrupt = [&](const std::vector<uint8_t>& p, size_t avail, size_t dstLen, const char* what) {
        SCOPED_TRACE(what);
        std::fill(back.begin(), back.end(), 0x55);
        EXPECT_EQ(unpackBlock(p.data(), avail, back.data(), dstLen), GDLLERR_CORRUPT);
        EXPECT_TRUE(std::all_of(back.begin(), back.begin() + dstLen, [](uint8_t b) { return b == 0; }));
    };
    expectCorrupt(packed, packed.size() - 1, src.size(), "cut by one byte");
    expectCorrupt(packed, 3, src.size(), "only three bytes");
    // The frame states its unpacked length and the destination must match it exactly; one byte
    // short or half the size is refused.
    expectCorrupt(packed, packed.size(), src.size() - 1, "destination shorter than the frame's length");
    expectCorrupt(packed, packed.size(), src.size() / 2, "destination half the length");
    std::vector<uint8_t> flipped = packed;
    // XOR with 0x10 flips a single bit in the middle of the packed bytes, which unpackBlock must
    // notice.
    flipped[flipped.size() / 2] ^= 0x10;
    expectCorrupt(flipped, flipped.size(), src.size(), "one bit flipped in the payload");
    std::vector<uint8_t> noMagic = packed;
    noMagic[0] ^= 0xFF;
    expectCorrupt(noMagic, noMagic.size(), src.size(), "wrong magic number");
    // A longer destination is refused as well, rather than left partly filled.
    std::vector<uint8_t> longer(src.size() + 10);
    EXPECT_EQ(unpackBlock(packed.data(), packed.size(), longer.data(), longer.size()), GDLLERR_CORRUPT);
}

TEST(BlockPack, FailingWriterAndGrowerAreReported)
{
    std::vector<uint8_t> src = pattern("noise", 70000);
    Sink sink;
    // 70000 noise bytes hardly shrink, so the packed output passes 1000 bytes and the sink refuses
    // a write.
    sink.limit = 1000;
    void* work = nullptr;
    // Null work with size 0 makes packBlock allocate its own work space and hand it back through
    // work, so the caller frees it.
    size_t workSize = 0;
    SPackContext ctx;
    ctx.user = &sink;
    ctx.fnWrite = sinkWrite;
    // A refused write becomes GDLLERR_WRITE and packedLen is left at 0.
    EXPECT_EQ(packBlock(src.data(), src.size(), work, workSize, ctx), GDLLERR_WRITE);
    EXPECT_EQ(ctx.packedLen, 0u);
    EXPECT_NE(work, nullptr) << "work space is given when the caller brought none";
    std::free(work);

    SPackContext refuse;
    // A grow hook that always returns nullptr makes packing into memory fail with GDLLERR_MEMORY,
    // with buf left null and size left 0.
    refuse.fnGrow = [](void*, size_t) -> void* { return nullptr; };
    void* buf = nullptr;
    size_t size = 0;
    EXPECT_EQ(packBlock(src.data(), src.size(), buf, size, refuse), GDLLERR_MEMORY);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(size, 0u);
}

// Painted pixel blocks: soft gradients, steps, a transparent corner.
std::vector<uint8_t> paintedBlocks(const SBlockShape& sh, size_t blocks, uint32_t shift)
{
    // The output is a whole number of blocks of rowBytes times rows bytes; for 128-byte rows, 32
    // rows and 4-byte pixels that is 4096 bytes a block.
    std::vector<uint8_t> v(size_t(sh.rowBytes) * sh.rows * blocks);
    const size_t rowPixels = sh.rowBytes / sh.pixelBytes;
    for (size_t i = 0; i < v.size(); ++i) {
        // y counts rows from the start of the buffer, not of the block, so the picture runs on
        // across block boundaries; c is the byte within the pixel.
        const size_t px = i / sh.pixelBytes, x = px % rowPixels, y = px / rowPixels;
        const size_t c = i % sh.pixelBytes;
        // Each byte is x*(c+1) plus (y+shift)/3 plus c*40, except that the c*40 step is dropped
        // where x > 20 and y mod 32 < 5, all wrapped to 8 bits. With 32 pixels a row and shift 7,
        // byte 5 is pixel 1, c 1: 2 + 2 + 40 = 44.
        v[i] = uint8_t(x * (c + 1) + (y + shift) / 3 + (x > 20 && y % 32 < 5 ? 0 : c * 40));
    }
    return v;
}

TEST(BlockPack, PredictedPixelBlocksComeBackByteForByte)
{
    // Each shape covers 4096 bytes a block: 128-byte rows of 32 four-byte pixels times 32 rows, or
    // 64 one-byte pixels times 64 rows.
    const SBlockShape layer{32 * 4, 32, 4}, mask{64, 64, 1};
    const struct {
        const SBlockShape* shape;
        size_t blocks;
        const char* kind;
    } cases[] = {{&layer, 1, "painted"}, {&layer, 16, "painted"}, {&layer, 3, "noise"},
                 {&mask, 1, "painted"},  {&mask, 5, "noise"},     {&layer, 2, "zeros"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape->pixelBytes) + " " + c.kind + " x" + std::to_string(c.blocks));
        // n is a whole number of blocks, which the predicted path needs; a length that is not is
        // checked after the loop.
        const size_t n = size_t(c.shape->rowBytes) * c.shape->rows * c.blocks;
        const std::vector<uint8_t> src =
            c.kind[0] == 'p' ? paintedBlocks(*c.shape, c.blocks, 7) : pattern(c.kind, n);
        const std::vector<uint8_t> mem = packToMemory(src, c.shape);
        void* work = nullptr;
        size_t workSize = 0;
        Sink sink;
        SPackContext ctx;
        ctx.user = &sink;
        ctx.fnWrite = sinkWrite;
        ctx.shape = c.shape;
        ASSERT_EQ(packBlock(src.data(), n, work, workSize, ctx), GDLLERR_NOTHING);
        std::free(work);
        // With a shape set, streamed and in-memory packing must give identical bytes.
        EXPECT_EQ(sink.bytes, mem);
        EXPECT_EQ(ctx.packedLen, mem.size());

        // The lead: a skippable frame (magic, length 8) naming the method and
        // the shape, little-endian.
        ASSERT_GT(mem.size(), kPredictLeadBytes);
        // Bytes 10 to 13 hold rowBytes and rows as 16-bit values; both shapes here fit in the low
        // byte, so each high byte is 0, as are bytes 14 and 15.
        const uint8_t lead[16] = {0x5B, 0x2A, 0x4D, 0x18, 8, 0, 0, 0, 1, c.shape->pixelBytes,
                                  uint8_t(c.shape->rowBytes), 0, uint8_t(c.shape->rows), 0, 0, 0};
        EXPECT_EQ(std::memcmp(mem.data(), lead, 16), 0);
        // A reader that knows only plain frames finds one that states no
        // content, so it refuses the data as damaged.
        EXPECT_EQ(ZSTD_getFrameContentSize(mem.data(), mem.size()), 0u);

        std::vector<uint8_t> back(n + 1, 0xEE);
        size_t used = 0;
        std::vector<uint8_t> padded = mem;
        // Three trailing zeros stand for whatever follows the frame; used must still stop at the
        // frame's own length.
        padded.insert(padded.end(), 3, 0);
        ASSERT_EQ(unpackBlock(padded.data(), padded.size(), back.data(), n, &used), GDLLERR_NOTHING);
        EXPECT_EQ(used, mem.size());
        EXPECT_TRUE(std::equal(src.begin(), src.end(), back.begin()));
        EXPECT_EQ(back[n], 0xEE);
        if (c.kind[0] == 'p') {
            // For painted data the predicted frame must be under three quarters of the plain
            // frame's size; noise and zeros carry no such check.
            EXPECT_LT(mem.size(), packToMemory(src).size() * 3 / 4) << "prediction pays";
        }
    }
    // Data that is not whole blocks is packed plain.
    const std::vector<uint8_t> odd = pattern("ramp", 4096 + 4);
    const std::vector<uint8_t> plain = packToMemory(odd, &layer);
    EXPECT_EQ(plain, packToMemory(odd));
}

TEST(BlockPack, DamagedPredictedLeadsFailAndLeaveZeros)
{
    const SBlockShape layer{32 * 4, 32, 4};
    // Two painted 4096-byte blocks packed with the lead, whose bytes each case then alters one at
    // a time.
    const std::vector<uint8_t> src = paintedBlocks(layer, 2, 3);
    const std::vector<uint8_t> packed = packToMemory(src, &layer);
    // Each case overwrites one lead byte: 4 is the descriptor length, 8 the method, 9 the pixel
    // size, 10 the row length's low byte, 12 and 13 the rows, 14 a reserved byte. 0x7E makes the
    // row 126 bytes, which is 31.5 four-byte pixels.
    const struct {
        size_t at;
        uint8_t value;
        const char* what;
    } cases[] = {{4, 9, "descriptor length"},   {8, 2, "unknown method"},  {9, 3, "three-byte pixels"},
                 {10, 0x7E, "row not whole pixels"}, {10, 0, "empty rows"}, {12, 0, "no rows"},
                 {13, 0x40, "block of 8 MB"},    {14, 1, "reserved field"}};
    std::vector<uint8_t> back(src.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> p = packed;
        p[c.at] = c.value;
        std::fill(back.begin(), back.end(), 0x55);
        EXPECT_EQ(unpackBlock(p.data(), p.size(), back.data(), back.size()), GDLLERR_CORRUPT);
        // Every altered lead must fail with the whole destination zeroed, not only a prefix.
        EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t b) { return b == 0; }));
    }
    // 15 bytes stop one short of the 16-byte lead.
    EXPECT_EQ(unpackBlock(packed.data(), 15, back.data(), back.size()), GDLLERR_CORRUPT);
    // A frame cut by one byte fails too, even after a lead that checks out.
    EXPECT_EQ(unpackBlock(packed.data(), packed.size() - 1, back.data(), back.size()), GDLLERR_CORRUPT);
    // A destination that is not whole blocks of the stated shape.
    EXPECT_EQ(unpackBlock(packed.data(), packed.size(), back.data(), back.size() - 4), GDLLERR_CORRUPT);
}

// The file reader unpacks a run straight into the blocks' own buffers: the
// bytes are those unpackBlock gives into one buffer, whatever the frame.
TEST(BlockPack, UnpackingIntoSeparateBlocksGivesTheBytesOfOneBuffer)
{
    // tall has 64 rows of 128 bytes, 8192 bytes a block, so one predicted block must be split over
    // two 4096-byte buffers.
    const SBlockShape layer{32 * 4, 32, 4}, mask{64, 64, 1}, tall{32 * 4, 64, 4};
    const struct {
        const char* what;
        std::vector<uint8_t> src;
        const SBlockShape* shape;  // nullptr: a plain frame
    } cases[] = {
        {"layer blocks", paintedBlocks(layer, 16, 5), &layer},
        {"mask blocks", paintedBlocks(mask, 5, 2), &mask},
        {"plain frame", pattern("noise", 3 * 4096), nullptr},
        {"predicted in blocks of two buffers", paintedBlocks(tall, 2, 1), &tall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> packed = packToMemory(c.src, c.shape);
        // count is the number of 4096-byte buffers the source fills: 16 for the layer blocks, 5
        // for the masks, 3 for the plain frame, 4 for the tall blocks.
        const size_t count = c.src.size() / 4096;
        // Each buffer holds 4096 bytes plus a 0xEE guard byte that unpackBlocks must leave alone.
        std::vector<std::vector<uint8_t>> bufs(count, std::vector<uint8_t>(4096 + 1, 0xEE));
        std::vector<uint8_t*> ptrs;
        for (auto& b : bufs) ptrs.push_back(b.data());
        // unpackBlocks spreads the unpacked bytes over count buffers of 4096 bytes in order, so
        // buffer k must hold source bytes k*4096 to k*4096+4095.
        ASSERT_EQ(unpackBlocks(packed.data(), packed.size(), ptrs.data(), count, 4096), GDLLERR_NOTHING);
        for (size_t k = 0; k < count; ++k) {
            EXPECT_TRUE(std::equal(bufs[k].begin(), bufs[k].end() - 1, c.src.begin() + ptrdiff_t(k * 4096))) << k;
            EXPECT_EQ(bufs[k].back(), 0xEE);
        }
        // Damaged data and a wrong block count fail with every buffer zeroed.
        std::vector<uint8_t> bad = packed;
        bad[bad.size() / 2] ^= 0x5A;
        // The first pass gives all count buffers with damaged data; the second gives intact data
        // but one buffer too few, e.g. 15 buffers holding 61440 bytes against 65536 for the layer
        // blocks. Both must fail, and only the n buffers handed over are checked for zeros.
        for (size_t n : {count, count - 1}) {
            const std::vector<uint8_t>& data = n == count ? bad : packed;
            for (auto& b : bufs) std::fill(b.begin(), b.end() - 1, 0x55);
            EXPECT_EQ(unpackBlocks(data.data(), data.size(), ptrs.data(), n, 4096), GDLLERR_CORRUPT) << n;
            for (size_t k = 0; k < n; ++k)
                EXPECT_TRUE(std::all_of(bufs[k].begin(), bufs[k].end() - 1, [](uint8_t v) { return v == 0; }));
        }
    }
}

TEST(MapDD, StoresLooksUpRemovesAndWalks)
{
    CMapDD map(10);
    ASSERT_TRUE(map.isValid());
    EXPECT_EQ(map.getStartPosition(), 0u) << "an empty map has no start";
    // Keys include 0 and 0xFFFFFFFF, so neither value is held back as a marker; each value is the
    // key XOR 0x5A5A.
    for (uint32_t k : {7u, 0u, 0xFFFFFFFFu, 1000u}) EXPECT_TRUE(map.setAt(k, k ^ 0x5A5A));
    // Setting an existing key replaces its value and succeeds without adding an entry, so the
    // count stays 4.
    EXPECT_TRUE(map.setAt(7, 70));  // overwrite
    uint32_t v = 0;
    EXPECT_TRUE(map.lookup(7, v));
    EXPECT_EQ(v, 70u);
    EXPECT_FALSE(map.lookup(8, v));
    int count = -1;
    EXPECT_TRUE(map.getCount(count));
    EXPECT_EQ(count, 4);

    std::set<uint32_t> seen;
    // A position of 0 means no more entries; getNextAssoc yields the pair at pos and moves pos on,
    // reaching 0 after the last, in no promised order, which is why keys are gathered in a set.
    MapDDPos pos = map.getStartPosition();
    while (pos) {
        uint32_t key = 0, val = 0;
        ASSERT_TRUE(map.getNextAssoc(pos, key, val));
        EXPECT_TRUE(seen.insert(key).second);
        EXPECT_EQ(val, key == 7 ? 70u : (key ^ 0x5A5A));
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{0, 7, 1000, 0xFFFFFFFF}));

    EXPECT_TRUE(map.removeKey(1000));
    // Removing the same key a second time fails and records GDLLERR_NOT_FOUND in lastErr.
    EXPECT_FALSE(map.removeKey(1000));
    EXPECT_EQ(map.lastErr, GDLLERR_NOT_FOUND);
    EXPECT_TRUE(map.removeAll());
    EXPECT_TRUE(map.getCount(count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(map.lookup(7, v));
}
