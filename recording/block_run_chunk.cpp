#include "recording/block_run_chunk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/stream.h"
#include "raster/work_spread.h"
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

// One run of the writer: a kind 1 run is packed on a worker thread into
// `packed` before it is written.
struct SOutRun {
    bool commit = false;
    int32_t first = 0, count = 0;
    std::vector<uint8_t> packed;
    int rc = BR_OK;
};

size_t appendBytes(const void* data, size_t elemSize, size_t count, void* user)
{
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    const auto* b = static_cast<const uint8_t*>(data);
    out->insert(out->end(), b, b + elemSize * count);
    return count;
}

// Kind 1: the blocks' buffers one after another, packed (any thread; the
// image is only read).
void packRun(const SVariant& v, const CBlockImage& img, SOutRun& run)
{
    thread_local std::vector<uint8_t> work;
    thread_local SPackBuf pack;
    try {
        const uint32_t bytes = uint32_t(run.count) * kBlockBytes;
        work.resize(bytes);
        for (int32_t i = 0; i < run.count; ++i) {
            const int32_t idx = run.first + i;
            const SBlockPack* p = img.peekBlockBP(idx % img.repSize.x, idx / img.repSize.x);
            std::memcpy(work.data() + size_t(i) * kBlockBytes, p->vAddr, kBlockBytes);
        }
        gutil::SPackContext ctx;
        ctx.user = &run.packed;
        ctx.fnWrite = appendBytes;
        ctx.shape = &v.shape;
        if (gutil::packBlock(work.data(), bytes, pack.p, pack.size, ctx) != gutil::GDLLERR_NOTHING || !ctx.packedLen)
            run.rc = BR_ERR_WRITE;
    } catch (const std::bad_alloc&) {
        run.rc = BR_ERR_MEMORY;
    }
}

int writePackedRun(TStream& s, const SVariant& v, const SOutRun& run)
{
    if (run.rc != BR_OK) return run.rc;
    const size_t packed = run.packed.size();
    const size_t pad = (4 - packed % 4) % 4;
    uint8_t h[kRunHeadBytes];
    makeHead(h, v, uint32_t(kRunHeadBytes - 8 + packed + pad), 1, uint32_t(run.count), uint32_t(packed),
             uint32_t(run.count) * kBlockBytes);
    static const uint8_t zeros[4] = {};
    return s.WriteBuffer(h, kRunHeadBytes) && s.WriteBuffer(run.packed.data(), int64_t(packed)) &&
                   s.WriteBuffer(zeros, int64_t(pad))
               ? BR_OK
               : BR_ERR_WRITE;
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

// The threads for `jobs` packed runs.
int32_t workThreads(int32_t jobs)
{
    if (const int32_t t = config().threads; t > 0) return std::max(1, std::min(t, jobs));
    // A thread is worth waking for a few runs at least.
    const int32_t want = workSpread::defaultThreads();
    return std::clamp(std::min(want, jobs / 4), 1, want);
}

// The runs are cut first, then packed a batch at a time on worker threads
// and written in order on this one: the bytes do not depend on the threads.
int writeImage(TStream& s, const SVariant& v, CBlockImage& img)
{
    if (img.unitSize.x != v.unit || img.unitSize.y != v.unit || img.unitBytes != kBlockBytes)
        return BR_ERR_BLOCK_SIZE + v.err;
    const int32_t total = img.getBlockCount();
    try {
        std::vector<SOutRun> runs;
        for (int32_t i = 0; i < total; ++i) {
            const bool commit = img.peekBlockBP(i % img.repSize.x, i / img.repSize.x)->commit;
            if (runs.empty() || commit != runs.back().commit ||
                (commit && runs.back().count >= kMaxPackedRun)) {
                runs.emplace_back();
                runs.back().commit = commit;
                runs.back().first = i;
            }
            ++runs.back().count;
        }
        const int32_t batchBlocks = std::max(1, config().batchBlocks);
        for (size_t at = 0; at < runs.size();) {
            std::vector<SOutRun*> packed;
            int32_t blocks = 0;
            size_t end = at;
            for (; end < runs.size() && blocks < batchBlocks; ++end)
                if (runs[end].commit) {
                    packed.push_back(&runs[end]);
                    blocks += runs[end].count;
                }
            workSpread::run(int32_t(packed.size()), workThreads(int32_t(packed.size())),
                            [&](int32_t k) { packRun(v, img, *packed[size_t(k)]); });
            for (; at < end; ++at) {
                SOutRun& run = runs[at];
                const int rc = run.commit ? writePackedRun(s, v, run) : writeFillRun(s, v, img, run.first, run.count);
                if (rc != BR_OK) return rc;
                std::vector<uint8_t>().swap(run.packed);
            }
        }
    } catch (const std::bad_alloc&) {
        return BR_ERR_MEMORY;
    }
    return BR_OK;
}

// Stores the values of a kind 2 run from grid index first on.
int storeFillRun(CBlockImage& img, const SVariant& v, int32_t first, int32_t count, const uint8_t* data)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t idx = first + i;
        SBlockPack* p = img.seekBlockBP(idx % img.repSize.x, idx / img.repSize.x, false);
        if (!p) return BR_ERR_NO_BLOCK + v.err;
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
    return BR_OK;
}

// ---- reading ----

// The stream read ahead in large pieces: runs are small and follow one
// another, so a read per head and per run would cost more than the data.
// Nothing past `end` is read.
class CReadAhead {
public:
    CReadAhead(TStream& s, int64_t end) : m_s(s), m_end(end), m_pos(s.Position()), m_filePos(m_pos) {}
    // The stream is left just after what was taken.
    ~CReadAhead() { m_s.SetPosition(m_pos); }
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    int64_t left() const { return m_end - m_pos; }
    // The next n bytes (n <= left()), or nullptr when the stream gives fewer.
    const uint8_t* take(size_t n)
    {
        if (m_have - m_at < n && !fill(n)) return nullptr;
        const uint8_t* p = m_buf.data() + m_at;
        m_at += n;
        m_pos += int64_t(n);
        return p;
    }
    bool skip(size_t n) { return take(n) != nullptr; }

private:
    static constexpr size_t kPiece = size_t(1) << 20;
    bool fill(size_t n)
    {
        const size_t keep = m_have - m_at;
        const size_t want = size_t(std::min<int64_t>(int64_t(std::max(n, kPiece)), m_end - m_filePos + int64_t(keep)));
        if (want < n) return false;
        if (m_at > 0) std::memmove(m_buf.data(), m_buf.data() + m_at, keep);
        if (m_buf.size() < want) m_buf.resize(want);
        m_at = 0;
        m_have = keep;
        if (want > keep) {
            if (!m_s.SetPosition(m_filePos)) return false;
            const int64_t got = m_s.Read(m_buf.data() + keep, int64_t(want - keep));
            if (got < 0) return false;
            m_have += size_t(got);
            m_filePos += got;
        }
        return m_have >= n;
    }
    TStream& m_s;
    int64_t m_end, m_pos, m_filePos;
    std::vector<uint8_t> m_buf;
    size_t m_at = 0, m_have = 0;
};

// One run of a batch: what its head says and, for kind 1, where its packed
// bytes and its block buffers lie in the batch.
struct SRun {
    uint32_t kind = 0;
    int32_t first = 0, count = 0;
    size_t dataAt = 0, dataLen = 0;
    size_t blocksAt = 0;  // kind 1: its buffers in SBatch::blocks
    int rc = BR_OK;
};

struct SBatch {
    std::vector<SRun> runs;
    std::vector<uint8_t> data;     // the runs' packed bytes (kind 2: the values)
    std::vector<uint8_t*> blocks;  // kind 1 runs' block buffers, filled by the workers
    int32_t packedBlocks = 0;
    void clear()
    {
        runs.clear();
        data.clear();
        blocks.clear();
        packedBlocks = 0;
    }
};

// Runs of a batch are read until it holds config().batchBlocks packed
// blocks or this many packed bytes; then they are unpacked together.
constexpr size_t kBatchBytes = size_t(16) << 20;

// One run's head and data, checked, into the batch.
int readRun(CReadAhead& in, const SVariant& v, CBlockImage& img, int32_t first, SBatch& batch)
{
    if (in.left() < int64_t(kRunHeadBytes)) return BR_ERR_READ;
    const uint8_t* h = in.take(kRunHeadBytes);
    if (!h) return BR_ERR_READ;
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
    const int64_t leftBlocks = int64_t(img.getBlockCount()) - first;
    if (int64_t(n) > leftBlocks) return BR_ERR_SIZES + v.err;
    if (kind == 1) {
        if (uint64_t(n) * kBlockBytes != unpacked || packed == 0 || packed > room) return BR_ERR_SIZES + v.err;
    } else {
        if (uint64_t(n) * 4 != unpacked || uint64_t(n) * 4 > room) return BR_ERR_SIZES + v.err;
    }
    if (int64_t(room) > in.left()) return BR_ERR_READ;
    const size_t dataLen = kind == 1 ? packed : unpacked;
    SRun run;
    run.kind = kind;
    run.first = first;
    run.count = int32_t(n);
    run.dataAt = batch.data.size();
    run.dataLen = dataLen;
    try {
        const uint8_t* d = in.take(dataLen);
        if (!d) return BR_ERR_READ;
        batch.data.insert(batch.data.end(), d, d + dataLen);
        if (kind == 1) {
            run.blocksAt = batch.blocks.size();
            batch.blocks.resize(batch.blocks.size() + n, nullptr);
            batch.packedBlocks += int32_t(n);
        }
        batch.runs.push_back(run);
    } catch (const std::bad_alloc&) {
        return BR_ERR_MEMORY;
    }
    if (!in.skip(size_t(room - dataLen))) return BR_ERR_READ;
    return BR_OK;
}

// Gives a kind 1 run its block buffers and unpacks into them (any thread).
void unpackRun(const SVariant& v, SBatch& batch, SRun& run)
{
    uint8_t** bufs = batch.blocks.data() + run.blocksAt;
    for (int32_t i = 0; i < run.count; ++i) {
        bufs[i] = static_cast<uint8_t*>(blockImage::allocBlock(kBlockBytes));
        if (!bufs[i]) {
            run.rc = BR_ERR_NO_BLOCK + v.err;
            return;
        }
    }
    try {
        if (gutil::unpackBlocks(batch.data.data() + run.dataAt, run.dataLen, bufs, size_t(run.count), kBlockBytes) !=
            gutil::GDLLERR_NOTHING)
            run.rc = BR_ERR_SIZES + v.err;
    } catch (const std::bad_alloc&) {
        run.rc = BR_ERR_MEMORY;
    }
}

// Unpacks the batch's kind 1 runs on worker threads, then stores every run in
// order on this thread; the first failing run's code ends it, its blocks
// and those of later runs freed unstored (as though reading had stopped there).
int storeBatch(const SVariant& v, CBlockImage& img, SBatch& batch)
{
    std::vector<int32_t> packedRuns;
    for (int32_t i = 0; i < int32_t(batch.runs.size()); ++i)
        if (batch.runs[size_t(i)].kind == 1) packedRuns.push_back(i);
    workSpread::run(int32_t(packedRuns.size()), workThreads(int32_t(packedRuns.size())),
                    [&](int32_t k) { unpackRun(v, batch, batch.runs[size_t(packedRuns[size_t(k)])]); });
    int rc = BR_OK;
    for (SRun& run : batch.runs) {
        uint8_t** bufs = batch.blocks.data() + run.blocksAt;
        if (rc == BR_OK && run.rc != BR_OK) rc = run.rc;
        if (rc != BR_OK) {
            if (run.kind == 1)
                for (int32_t i = 0; i < run.count; ++i) blockImage::freeBlock(std::exchange(bufs[i], nullptr));
            continue;
        }
        if (run.kind == 2) {
            rc = storeFillRun(img, v, run.first, run.count, batch.data.data() + run.dataAt);
            continue;
        }
        for (int32_t i = 0; i < run.count; ++i) {
            const int32_t idx = run.first + i;
            uint8_t* b = std::exchange(bufs[i], nullptr);
            if (rc == BR_OK && !img.adoptBlock(idx % img.repSize.x, idx / img.repSize.x, b))
                rc = BR_ERR_NO_BLOCK + v.err;
            else if (rc != BR_OK)
                blockImage::freeBlock(b);
        }
    }
    return rc;
}

int readImage(TStream& s, int64_t end, const SVariant& v, CBlockImage& img, int32_t repX, int32_t repY)
{
    if (img.unitSize.x != v.unit || img.unitSize.y != v.unit || img.unitBytes != kBlockBytes ||
        img.repSize.x != repX || img.repSize.y != repY)
        return BR_ERR_BLOCK_SIZE + v.err;
    const int32_t total = img.getBlockCount();
    blockImage::CommitWarningScope scope;
    CReadAhead in(s, end);
    SBatch batch;
    int32_t done = 0;
    while (done < total) {
        batch.clear();
        int stop = BR_OK;
        const int32_t batchBlocks = std::max(1, config().batchBlocks);
        while (done < total && batch.packedBlocks < batchBlocks && batch.data.size() < kBatchBytes) {
            stop = readRun(in, v, img, done, batch);
            if (stop != BR_OK) break;
            done += batch.runs.back().count;
        }
        if (const int rc = storeBatch(v, img, batch); rc != BR_OK) return rc;
        if (stop != BR_OK) return stop;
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

SConfig& config()
{
    static SConfig c;
    return c;
}

}  // namespace blockRun
