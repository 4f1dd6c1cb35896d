#include "recording/block_run_chunk.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/stream.h"
#include "recording/chunk_file.h"
#include "recording/image_file.h"

namespace blockRun {

using zbFile::get32;
using zbFile::put32;

SPackBuf::~SPackBuf() { std::free(p); }

namespace {

constexpr uint32_t kBlockBytes = 4096;

// What differs between the layer and the mask variant.
struct SVariant {
    char tag[4];
    int32_t unit;    // stored block side
    int err;         // added to the layer codes (0 or 8)
    bool byteValue;  // kind 2 values: only the low byte counts
    gutil::SBlockShape shape;  // kind 1 blocks are packed predicted
};
constexpr SVariant kLayer{{'L', 'B', 'I', 'M'}, 32, 0, false, {32 * 4, 32, 4}};
constexpr SVariant kMask{{'L', 'B', 'M', 'K'}, 64, BR_MASK_SHIFT, true, {64, 64, 1}};

void makeHead(uint8_t* h, const SVariant& v, uint32_t length, uint32_t kind, uint32_t count, uint32_t packed,
              uint32_t unpacked)
{
    std::memset(h, 0, kRunHeadBytes);
    std::memcpy(h, v.tag, 4);
    put32(h + 4, length);
    put32(h + 8, uint32_t(v.unit));
    put32(h + 12, uint32_t(v.unit));
    put32(h + 16, kind);
    put32(h + 20, count);
    put32(h + 24, packed);
    put32(h + 28, unpacked);
}

// Kind 1: the blocks' buffers one after another, packed into the file; the
// head is written first with the provisional length and put right afterwards.
int writePackedRun(TStream& s, const SVariant& v, CBlockImage& img, int32_t first, int32_t count,
                   std::vector<uint8_t>& work, SPackBuf& pack)
{
    const uint32_t bytes = uint32_t(count) * kBlockBytes;
    work.resize(bytes);
    for (int32_t i = 0; i < count; ++i) {
        const SBlockPack* p = img.getBlock(first + i);
        std::memcpy(work.data() + size_t(i) * kBlockBytes, p->vAddr, kBlockBytes);
    }
    const int64_t start = s.Position();
    uint8_t h[kRunHeadBytes];
    makeHead(h, v, kRunHeadBytes - 8, 1, uint32_t(count), 0, bytes);
    if (!s.WriteBuffer(h, kRunHeadBytes)) return BR_ERR_WRITE;
    const size_t packed = gdll::compressToStream(work.data(), bytes, pack.p, pack.size, s, &v.shape);
    if (!packed) return BR_ERR_WRITE;
    static const uint8_t zeros[4] = {};
    const size_t pad = (4 - packed % 4) % 4;
    if (!s.WriteBuffer(zeros, int64_t(pad))) return BR_ERR_WRITE;
    const int64_t end = s.Position();
    makeHead(h, v, uint32_t(kRunHeadBytes - 8 + packed + pad), 1, uint32_t(count), uint32_t(packed), bytes);
    if (!s.SetPosition(start) || !s.WriteBuffer(h, kRunHeadBytes) || !s.SetPosition(end)) return BR_ERR_WRITE;
    return BR_OK;
}

// Kind 2: one value per block.
int writeFillRun(TStream& s, const SVariant& v, CBlockImage& img, int32_t first, int32_t count)
{
    std::vector<uint8_t> b(kRunHeadBytes + size_t(count) * 4);
    makeHead(b.data(), v, uint32_t(kRunHeadBytes - 8 + size_t(count) * 4), 2, uint32_t(count), 0,
             uint32_t(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t idx = first + i;
        const SBlockPack* p = img.peekBlockBP(idx % img.repSize.x, idx / img.repSize.x);
        put32(b.data() + kRunHeadBytes + size_t(i) * 4, v.byteValue ? p->bgCol.all & 0xFF : p->bgCol.all);
    }
    return s.WriteBuffer(b.data(), int64_t(b.size())) ? BR_OK : BR_ERR_WRITE;
}

int writeImage(TStream& s, const SVariant& v, CBlockImage& img)
{
    if (img.unitSize.x != v.unit || img.unitSize.y != v.unit || img.unitBytes != kBlockBytes)
        return BR_ERR_BLOCK_SIZE + v.err;
    const int32_t total = img.getBlockCount();
    std::vector<uint8_t> work;
    SPackBuf pack;
    int rc = BR_OK;
    int32_t first = 0;
    bool runCommit = false;
    auto flush = [&](int32_t end) {
        if (end > first) {
            rc = runCommit ? writePackedRun(s, v, img, first, end - first, work, pack)
                           : writeFillRun(s, v, img, first, end - first);
        }
        first = end;
    };
    try {
        for (int32_t i = 0; i < total && rc == BR_OK; ++i) {
            const SBlockPack* p = img.peekBlockBP(i % img.repSize.x, i / img.repSize.x);
            if (i == first) {
                runCommit = p->commit;
            } else if (p->commit != runCommit || (runCommit && i - first >= kMaxPackedRun)) {
                flush(i);
                runCommit = p->commit;
            }
        }
        if (rc == BR_OK) flush(total);
    } catch (const std::bad_alloc&) {
        rc = BR_ERR_MEMORY;
    }
    return rc;
}

// Stores one stored block (or fill value) at grid index idx.
int storeRun(CBlockImage& img, const SVariant& v, uint32_t kind, int32_t first, int32_t count, const uint8_t* data)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t idx = first + i;
        SBlockPack* p = img.seekBlockBP(idx % img.repSize.x, idx / img.repSize.x, kind == 1);
        if (!p) return BR_ERR_NO_BLOCK + v.err;
        if (kind == 1) {
            if (!p->commit || !p->vAddr) return BR_ERR_NO_BLOCK + v.err;
            std::memcpy(p->vAddr, data + size_t(i) * kBlockBytes, kBlockBytes);
        } else {
            uint32_t val = get32(data + size_t(i) * 4);
            if (v.byteValue) val &= 0xFF;
            p->bgCol.all = val;
            if (p->commit && p->vAddr) {
                if (v.byteValue) {
                    std::memset(p->vAddr, int(val), kBlockBytes);
                } else {
                    for (uint32_t k = 0; k < kBlockBytes; k += 4) std::memcpy(p->vAddr + k, &p->bgCol.all, 4);
                }
            }
        }
    }
    return BR_OK;
}

// The packed and unpacked bytes of one run, kept from run to run: each is
// written whole before it is read, so it needs no clearing.
struct SRunBuffers {
    std::vector<uint8_t> data, out;
};

int readRun(TStream& s, int64_t end, const SVariant& v, CBlockImage& img, int32_t first, int32_t& count,
            SRunBuffers& buf)
{
    uint8_t h[kRunHeadBytes];
    const int64_t start = s.Position();
    if (end - start < int64_t(kRunHeadBytes) || !s.ReadBuffer(h, kRunHeadBytes)) return BR_ERR_READ;
    if (std::memcmp(h, v.tag, 4) != 0) return BR_ERR_TAG;
    const uint32_t length = get32(h + 4);
    if (get32(h + 8) != uint32_t(v.unit) || get32(h + 12) != uint32_t(v.unit)) return BR_ERR_BLOCK_SIZE + v.err;
    const uint32_t kind = get32(h + 16);
    const uint32_t n = get32(h + 20);
    const uint32_t packed = get32(h + 24);
    const uint32_t unpacked = get32(h + 28);
    if (kind != 1 && kind != 2) return BR_ERR_KIND + v.err;
    if (n == 0 || n > uint32_t(INT32_MAX)) return BR_ERR_EMPTY_RUN + v.err;
    if (length < kRunHeadBytes - 8) return BR_ERR_SIZES + v.err;
    const uint64_t room = uint64_t(length) - (kRunHeadBytes - 8);
    // The run must stay inside the grid and its data inside the file.
    const int64_t left = int64_t(img.getBlockCount()) - first;
    if (int64_t(n) > left) return BR_ERR_SIZES + v.err;
    if (kind == 1) {
        if (uint64_t(n) * kBlockBytes != unpacked || packed == 0 || packed > room) return BR_ERR_SIZES + v.err;
    } else {
        if (uint64_t(n) * 4 != unpacked || uint64_t(n) * 4 > room) return BR_ERR_SIZES + v.err;
    }
    if (int64_t(room) > end - s.Position()) return BR_ERR_READ;
    const uint32_t dataLen = kind == 1 ? packed : unpacked;
    std::vector<uint8_t>& data = buf.data;
    std::vector<uint8_t>& out = buf.out;
    try {
        data.resize(dataLen);
        if (kind == 1) out.resize(unpacked);
    } catch (const std::bad_alloc&) {
        return BR_ERR_MEMORY;
    }
    if (!s.ReadBuffer(data.data(), dataLen)) return BR_ERR_READ;
    const int64_t next = start + 8 + int64_t(length);
    if (!s.SetPosition(next)) return BR_ERR_READ;
    if (kind == 1 && !gdll::decompressToMemory(data.data(), dataLen, out.data(), unpacked))
        return BR_ERR_SIZES + v.err;
    count = int32_t(n);
    return storeRun(img, v, kind, first, count, kind == 1 ? out.data() : data.data());
}

int readImage(TStream& s, int64_t end, const SVariant& v, CBlockImage& img, int32_t repX, int32_t repY)
{
    if (img.unitSize.x != v.unit || img.unitSize.y != v.unit || img.unitBytes != kBlockBytes ||
        img.repSize.x != repX || img.repSize.y != repY)
        return BR_ERR_BLOCK_SIZE + v.err;
    const int32_t total = img.getBlockCount();
    blockImage::CommitWarningScope scope;
    int32_t done = 0;
    SRunBuffers buf;
    while (done < total) {
        int32_t n = 0;
        if (const int rc = readRun(s, end, v, img, done, n, buf); rc != BR_OK) return rc;
        done += n;
    }
    return BR_OK;
}

}  // namespace

int writeBlockImage(TStream& s, CBlockVMTC& img) { return writeImage(s, kLayer, img); }
int WriteMaskBlocks(TStream& s, CBlockVCH& img) { return writeImage(s, kMask, img); }

int readBlockRuns(TStream& s, int64_t end, CBlockVMTC& img, int32_t repX, int32_t repY)
{
    return readImage(s, end, kLayer, img, repX, repY);
}

int ReadMaskBlockRuns(TStream& s, int64_t end, CBlockVCH& img, int32_t repX, int32_t repY)
{
    return readImage(s, end, kMask, img, repX, repY);
}

}  // namespace blockRun
