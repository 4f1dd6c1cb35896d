#include "recording/imaging/block_pack.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <zstd.h>

namespace gutil {

namespace {

constexpr int kPackLevel = 3;
constexpr size_t kWorkSize = 65536;  // work space given when the caller brought none

struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// One context per thread, reused: files pack hundreds of blocks in a row.
ZSTD_CCtx* packContext()
{
    thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> ctx(ZSTD_createCCtx());
    if (!ctx) return nullptr;
    ZSTD_CCtx_reset(ctx.get(), ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, kPackLevel);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_contentSizeFlag, 1);
    return ctx.get();
}

ZSTD_DCtx* unpackContext()
{
    thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx(ZSTD_createDCtx());
    return ctx.get();
}

bool growBuffer(void*& buf, size_t& bufSize, size_t need, const SPackContext& ctx)
{
    if (buf && bufSize >= need) return true;
    void* grown = ctx.fnGrow ? ctx.fnGrow(buf, need) : std::realloc(buf, need);
    if (!grown) return false;
    buf = grown;
    bufSize = need;
    return true;
}

GDllErr packThrough(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx, ZSTD_CCtx* cc)
{
    if (!buf || bufSize == 0) {
        if (!growBuffer(buf, bufSize, kWorkSize, ctx)) return GDLLERR_MEMORY;
    }
    // The frame head must carry the length although the data is streamed.
    if (ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cc, len))) return GDLLERR_PARAM;
    ZSTD_inBuffer in{src, len, 0};
    size_t total = 0;
    for (;;) {
        ZSTD_outBuffer out{buf, bufSize, 0};
        size_t left = ZSTD_compressStream2(cc, &out, &in, ZSTD_e_end);
        if (ZSTD_isError(left)) return GDLLERR_PARAM;
        if (out.pos > 0) {
            if (ctx.fnWrite(buf, 1, out.pos, ctx.user) != out.pos) return GDLLERR_WRITE;
            total += out.pos;
        }
        if (left == 0) break;
    }
    ctx.packedLen = total;
    return GDLLERR_NOTHING;
}

}  // namespace

GDllErr packBlock(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx)
{
    ctx.packedLen = 0;
    if (!src && len > 0) return GDLLERR_PARAM;
    static const char kNone = 0;
    if (!src) src = &kNone;
    ZSTD_CCtx* cc = packContext();
    if (!cc) return GDLLERR_MEMORY;
    if (ctx.fnWrite) return packThrough(src, len, buf, bufSize, ctx, cc);

    size_t bound = ZSTD_compressBound(len);
    if (ZSTD_isError(bound) || bound == 0) return GDLLERR_TOO_LARGE;
    if (!growBuffer(buf, bufSize, bound, ctx)) return GDLLERR_MEMORY;
    size_t n = ZSTD_compress2(cc, buf, bufSize, src, len);
    if (ZSTD_isError(n)) return GDLLERR_PARAM;
    ctx.packedLen = n;
    return GDLLERR_NOTHING;
}

GDllErr unpackBlock(const void* packed, size_t avail, void* dst, size_t dstLen, size_t* used)
{
    if (used) *used = 0;
    if (!packed || (!dst && dstLen > 0)) return GDLLERR_PARAM;
    auto fail = [&] {
        if (dstLen) std::memset(dst, 0, dstLen);
        return GDLLERR_CORRUPT;
    };
    size_t frame = ZSTD_findFrameCompressedSize(packed, avail);
    if (ZSTD_isError(frame)) return fail();
    unsigned long long stated = ZSTD_getFrameContentSize(packed, frame);
    if (stated == ZSTD_CONTENTSIZE_ERROR || stated != dstLen) return fail();
    ZSTD_DCtx* dc = unpackContext();
    if (!dc) return GDLLERR_MEMORY;
    static char sink;
    size_t n = ZSTD_decompressDCtx(dc, dstLen ? dst : &sink, dstLen, packed, frame);
    if (ZSTD_isError(n) || n != dstLen) return fail();
    if (used) *used = frame;
    return GDLLERR_NOTHING;
}

}  // namespace gutil
