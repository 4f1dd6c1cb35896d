/*
 * Packs byte blocks into single zstd frames that carry their content size and a checksum, and
 * unpacks them again, optionally passing pixel data through a gradient predictor first. packBlock
 * sends data either straight to packPlain, or, when the context's shape fits the length, turns
 * each block into residual byte planes in per-thread work space, emits a 16-byte lead and packs
 * the planes at a deeper level. unpackBlock and unpackBlocks read the lead to tell a plain frame
 * from a predicted one, unpack the frame, then undo the prediction, with an SSE2 path for blocks
 * of 32 rows of 128 bytes. Compression contexts, decompression contexts and work vectors are
 * thread_local, so calls on different threads share none of them.
 */
#include "recording/imaging/block_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <zstd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gutil {

namespace {

constexpr int kPackLevel = 3;
// Predicted pixels leave long runs of small values: a deeper search there
// buys a third of the size and still packs faster than plain frames.
constexpr int kPredictLevel = 9;
constexpr size_t kWorkSize = 65536;  // work space given when the caller brought none

// Deleters that let the thread_local unique_ptrs free the zstd contexts when their thread ends.
struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// One context per thread, reused: files pack hundreds of blocks in a row.
ZSTD_CCtx* packContext(int level = kPackLevel)
{
    // Created once per thread on first use; if creation fails the pointer stays null for that
    // thread and every later call returns nullptr.
    thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> ctx(ZSTD_createCCtx());
    if (!ctx) return nullptr;
    // Clearing parameters as well as the session keeps the level of one call (kPredictLevel) from
    // carrying into the next, and drops a stream left unfinished by a failed write.
    ZSTD_CCtx_reset(ctx.get(), ZSTD_reset_session_and_parameters);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level);
    // The checksum lets unpacking detect damage, and the stated content size is what unpackFrame
    // compares with dstLen.
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_contentSizeFlag, 1);
    return ctx.get();
}

ZSTD_DCtx* unpackContext()
{
    // Null when creation failed; callers report that as GDLLERR_MEMORY.
    thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx(ZSTD_createDCtx());
    return ctx.get();
}

// Grows buf to exactly need bytes when it is null or smaller, and never shrinks it. On a refused
// grow, buf and bufSize are left as they were. Example: bufSize 100, need 300 gives a 300-byte
// block; bufSize 500, need 300 changes nothing.
bool growBuffer(void*& buf, size_t& bufSize, size_t need, const SPackContext& ctx)
{
    if (buf && bufSize >= need) return true;
    void* grown = ctx.fnGrow ? ctx.fnGrow(buf, need) : std::realloc(buf, need);
    if (!grown) return false;
    buf = grown;
    bufSize = need;
    return true;
}

// ---- predicted blocks ----

constexpr uint32_t kPredictMagic = 0x184D2A5Bu;  // a zstd skippable frame
constexpr uint8_t kPredictGradient = 1;
// Caps one block of the shape at 1 MiB, which bounds the per-block scratch that a shape read back
// from a lead can ask for.
constexpr size_t kMaxShapeBytes = size_t(1) << 20;

// Little-endian helpers, so the lead's layout does not depend on the host's byte order.
void putLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLE32(uint8_t* p, uint32_t v)
{
    putLE16(p, v);
    putLE16(p + 2, v >> 16);
}
uint32_t getLE16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t getLE32(const uint8_t* p) { return getLE16(p) | getLE16(p + 2) << 16; }

// Accepts only 1- or 4-byte pixels, rows of whole pixels, and a nonzero len that is a whole number
// of blocks. Example: rowBytes 128, rows 32 gives 4096-byte blocks; len 8192 fits, len 6000 does
// not, and len 0 never fits, so empty data is packed plain.
bool shapeFits(const SBlockShape& sh, size_t len)
{
    if (sh.pixelBytes != 1 && sh.pixelBytes != 4) return false;
    if (sh.rowBytes == 0 || sh.rows == 0 || sh.rowBytes % sh.pixelBytes != 0) return false;
    const size_t block = size_t(sh.rowBytes) * sh.rows;
    return block <= kMaxShapeBytes && len > 0 && len % block == 0;
}

// lead: magic, descriptor length 8, method, pixel bytes, row bytes, rows, 0.
void makeLead(uint8_t* lead, const SBlockShape& sh)
{
    putLE32(lead, kPredictMagic);
    // The skippable frame's stated size of 8 plus its own 8-byte head makes the lead 16 bytes,
    // matching kPredictLeadBytes.
    putLE32(lead + 4, 8);
    lead[8] = kPredictGradient;
    lead[9] = sh.pixelBytes;
    putLE16(lead + 10, sh.rowBytes);
    putLE16(lead + 12, sh.rows);
    // Reserved; readLead treats any nonzero value here as a damaged lead.
    putLE16(lead + 14, 0);
}

// One block: residuals of left + up - up-left (the first row: of left; the
// first pixel of a row: of up), then the bytes of each pixel byte position
// gathered into planes.
template <int PB>
void predictBlock(const uint8_t* __restrict src, uint8_t* __restrict res, uint8_t* __restrict out, int rb,
                  int rows)
{
    for (int i = 0; i < PB; ++i) res[i] = src[i];
    // All arithmetic is per byte modulo 256; unpredicting wraps the same way, so the round trip is
    // exact.
    for (int i = PB; i < rb; ++i) res[i] = uint8_t(src[i] - src[i - PB]);
    for (int y = 1; y < rows; ++y) {
        const uint8_t* s = src + size_t(y) * rb;
        const uint8_t* u = s - rb;
        uint8_t* r = res + size_t(y) * rb;
        for (int i = 0; i < PB; ++i) r[i] = uint8_t(s[i] - u[i]);
        // Example: pixel 10, left 8, up 7, up-left 6 leaves residual 10 - 8 - 7 + 6 = 1.
        for (int i = PB; i < rb; ++i) r[i] = uint8_t(s[i] - s[i - PB] - u[i] + u[i - PB]);
    }
    // n is the pixel count; byte c of pixel k goes to out[c * n + k]. Example: rb 128, rows 32, PB
    // 4 gives n 1024, with planes starting at 0, 1024, 2048 and 3072. For PB 1 this is a plain
    // copy.
    const size_t n = size_t(rb) * rows / PB;
    for (size_t k = 0; k < n; ++k)
        for (int c = 0; c < PB; ++c) out[size_t(c) * n + k] = res[k * PB + c];
}

template <int PB>
void predict(const uint8_t* src, uint8_t* out, size_t len, const SBlockShape& sh, std::vector<uint8_t>& res)
{
    const size_t block = size_t(sh.rowBytes) * sh.rows;
    res.resize(block);
    // Each block is predicted on its own, starting over at its first row, and its planes land at
    // the same offset it had in src.
    for (size_t at = 0; at < len; at += block) predictBlock<PB>(src + at, res.data(), out + at, sh.rowBytes, sh.rows);
}

// Adds the bytes of two pixels lane by lane, without carries between them.
inline uint32_t addLanes(uint32_t a, uint32_t b)
{
    // Masking to seven bits keeps each byte's sum below 0x100, so no carry crosses into the next
    // byte; XOR then supplies each top bit as the sum modulo 2. Example: 0xFF + 0x01 gives 0x7F +
    // 0x01 = 0x80, XOR 0x80, so 0x00, as byte addition wraps.
    return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}

// Adds each pixel to the one before it along a row (the first row of a
// block, and the second pass of every other row).
template <int PB>
void runningSum(uint8_t* r, int rb)
{
    // acc holds the previous pixel already summed; memcpy avoids unaligned loads and stores, and
    // the lanes are independent, so host byte order does not matter.
    if constexpr (PB == 4) {
        uint32_t acc;
        std::memcpy(&acc, r, 4);
        for (int i = 4; i < rb; i += 4) {
            uint32_t v;
            std::memcpy(&v, r + i, 4);
            acc = addLanes(acc, v);
            std::memcpy(r + i, &acc, 4);
        }
    } else {
        for (int i = PB; i < rb; ++i) r[i] = uint8_t(r[i] + r[i - PB]);
    }
}

template <int PB>
void unpredictBlock(const uint8_t* __restrict in, uint8_t* __restrict res, uint8_t* __restrict dst, int rb, int rows)
{
    const size_t n = size_t(rb) * rows / PB;
    // Weaves the planes back into pixel order in res before rebuilding rows.
    for (size_t k = 0; k < n; ++k)
        for (int c = 0; c < PB; ++c) res[k * PB + c] = in[size_t(c) * n + k];
    // The first row's residuals are differences from the left pixel only, so a running sum
    // rebuilds it.
    std::memcpy(dst, res, size_t(rb));
    runningSum<PB>(dst, rb);
    for (int y = 1; y < rows; ++y) {
        const uint8_t* r = res + size_t(y) * rb;
        const uint8_t* u = dst + size_t(y - 1) * rb;
        uint8_t* d = dst + size_t(y) * rb;
        // The first pass adds up minus up-left; the running sum then adds the already rebuilt left
        // pixel, giving residual + left + up - up-left in left-to-right order. The first pixel of
        // a row has only up, matching predictBlock.
        for (int i = 0; i < PB; ++i) d[i] = uint8_t(r[i] + u[i]);
        for (int i = PB; i < rb; ++i) d[i] = uint8_t(r[i] + u[i] - u[i - PB]);
        runningSum<PB>(d, rb);
    }
}

#if defined(__SSE2__)
// unpredictBlock<4> for the layer block (32 rows of 32 pixels) with SSE2,
// four pixels a vector: the planes are woven back into pixels, the up-row
// terms added, and each row summed along in two shift steps plus the last
// pixel of the vector before. Byte lanes wrap as the plain loop's do.
void unpredictLayerBlock(const uint8_t* __restrict in, uint8_t* __restrict dst)
{
    constexpr size_t n = 32 * 32;
    // Each plane holds 1024 bytes, one per pixel of the 32 by 32 block.
    const uint8_t *p0 = in, *p1 = in + n, *p2 = in + 2 * n, *p3 = in + 3 * n;
    for (int y = 0; y < 32; ++y) {
        // carry holds the last rebuilt pixel of the previous vector, and upBefore the previous up
        // vector, whose last pixel is the up-left of this vector's first. Both start at zero, so a
        // row's first pixel gets no left or up-left term.
        __m128i carry = _mm_setzero_si128(), upBefore = _mm_setzero_si128();
        uint8_t* d = dst + size_t(y) * 128;
        // Row 0 points u at d only to have a valid pointer; it is never read there.
        const uint8_t* u = y > 0 ? d - 128 : d;
        for (int k = 0; k < 2; ++k) {
            // at indexes 16 consecutive pixels inside each plane.
            const size_t at = size_t(y) * 32 + size_t(k) * 16;
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + at));
            const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + at));
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + at));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + at));
            // Interleaving the four planes byte-wise, then in 16-bit pairs, gives px[q] pixels 4q
            // to 4q+3 of the 16, each in its original byte order.
            const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
            const __m128i raLo = _mm_unpacklo_epi8(r, a), raHi = _mm_unpackhi_epi8(r, a);
            const __m128i px[4] = {_mm_unpacklo_epi16(bgLo, raLo), _mm_unpackhi_epi16(bgLo, raLo),
                                   _mm_unpacklo_epi16(bgHi, raHi), _mm_unpackhi_epi16(bgHi, raHi)};
            for (int q = 0; q < 4; ++q) {
                // Byte offset within the row of the four pixels in px[q].
                const size_t off = (size_t(k) * 16 + size_t(q) * 4) * 4;
                __m128i t = px[q];
                if (y > 0) {
                    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + off));
                    // Shifting up one pixel higher and filling its first slot with the last pixel
                    // of upBefore gives each pixel's up-left.
                    const __m128i upLeft = _mm_or_si128(_mm_slli_si128(up, 4), _mm_srli_si128(upBefore, 12));
                    t = _mm_add_epi8(t, _mm_sub_epi8(up, upLeft));
                    upBefore = up;
                }
                // Two shift-and-add steps sum each pixel with every earlier one in the vector;
                // adding carry then supplies everything to the left of the vector.
                t = _mm_add_epi8(t, _mm_slli_si128(t, 4));
                t = _mm_add_epi8(t, _mm_slli_si128(t, 8));
                t = _mm_add_epi8(t, carry);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + off), t);
                // Shuffle selector 0xFF repeats the fourth pixel in every lane, so it becomes
                // carry for the next vector.
                carry = _mm_shuffle_epi32(t, 0xFF);
            }
        }
    }
}
#endif

template <int PB>
void unpredict(const uint8_t* in, uint8_t* dst, size_t len, const SBlockShape& sh, std::vector<uint8_t>& res)
{
    const size_t block = size_t(sh.rowBytes) * sh.rows;
#if defined(__SSE2__)
    // The SSE2 path serves only this exact shape; other shapes use the plain loops.
    if (PB == 4 && sh.rowBytes == 128 && sh.rows == 32) {
        for (size_t at = 0; at < len; at += block) unpredictLayerBlock(in + at, dst + at);
        return;
    }
#endif
    res.resize(block);
    for (size_t at = 0; at < len; at += block) unpredictBlock<PB>(in + at, res.data(), dst + at, sh.rowBytes, sh.rows);
}

// planes holds the residual planes when packing and the unpacked frame when unpacking; res is
// per-block scratch.
struct SPredictWork {
    std::vector<uint8_t> planes, res;
};

SPredictWork& predictWork()
{
    thread_local SPredictWork w;
    return w;
}

// Streams the frame through buf as a window, passing each filled part to fnWrite, until zstd
// reports nothing left to flush. packedLen counts every byte handed on.
GDllErr packThrough(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx, ZSTD_CCtx* cc)
{
    if (!buf || bufSize == 0) {
        // The window must have room; a fresh 64 KiB one is made only when the caller supplied
        // none.
        if (!growBuffer(buf, bufSize, kWorkSize, ctx)) return GDLLERR_MEMORY;
    }
    // The frame head must carry the length although the data is streamed.
    if (ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(cc, len))) return GDLLERR_PARAM;
    ZSTD_inBuffer in{src, len, 0};
    size_t total = 0;
    for (;;) {
        ZSTD_outBuffer out{buf, bufSize, 0};
        // With ZSTD_e_end the result is the bytes still to flush, and 0 means the frame is
        // finished.
        size_t left = ZSTD_compressStream2(cc, &out, &in, ZSTD_e_end);
        if (ZSTD_isError(left)) return GDLLERR_PARAM;
        if (out.pos > 0) {
            // A short write aborts, leaving packedLen at the 0 that packBlock set.
            if (ctx.fnWrite(buf, 1, out.pos, ctx.user) != out.pos) return GDLLERR_WRITE;
            total += out.pos;
        }
        if (left == 0) break;
    }
    ctx.packedLen = total;
    return GDLLERR_NOTHING;
}

// at is where the frame starts in buf, after a lead if one was written there; in callback mode the
// lead has already gone through fnWrite and at is not used.
GDllErr packPlain(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx, size_t at,
                  int level = kPackLevel)
{
    ZSTD_CCtx* cc = packContext(level);
    if (!cc) return GDLLERR_MEMORY;
    if (ctx.fnWrite) return packThrough(src, len, buf, bufSize, ctx, cc);

    size_t bound = ZSTD_compressBound(len);
    if (ZSTD_isError(bound) || bound == 0) return GDLLERR_TOO_LARGE;
    // Growing to at + the worst-case bound means ZSTD_compress2 cannot run out of room.
    if (!growBuffer(buf, bufSize, at + bound, ctx)) return GDLLERR_MEMORY;
    size_t n = ZSTD_compress2(cc, static_cast<uint8_t*>(buf) + at, bufSize - at, src, len);
    if (ZSTD_isError(n)) return GDLLERR_PARAM;
    // Only the frame is counted here; packBlock adds the lead.
    ctx.packedLen = n;
    return GDLLERR_NOTHING;
}

}  // namespace

GDllErr packBlock(const void* src, size_t len, void*& buf, size_t& bufSize, SPackContext& ctx)
{
    // Cleared first, so every failure leaves packedLen at 0.
    ctx.packedLen = 0;
    if (!src && len > 0) return GDLLERR_PARAM;
    static const char kNone = 0;
    // A null src with len 0 gets a valid address to hand to zstd; it packs as an empty plain
    // frame.
    if (!src) src = &kNone;
    if (!ctx.shape || !shapeFits(*ctx.shape, len)) return packPlain(src, len, buf, bufSize, ctx, 0);

    const SBlockShape& sh = *ctx.shape;
    SPredictWork& w = predictWork();
    try {
        // resize can throw; the throw is turned into GDLLERR_MEMORY.
        w.planes.resize(len);
    } catch (const std::bad_alloc&) {
        return GDLLERR_MEMORY;
    }
    const auto* s8 = static_cast<const uint8_t*>(src);
    if (sh.pixelBytes == 4)
        predict<4>(s8, w.planes.data(), len, sh, w.res);
    else
        predict<1>(s8, w.planes.data(), len, sh, w.res);
    uint8_t lead[kPredictLeadBytes];
    makeLead(lead, sh);
    if (ctx.fnWrite) {
        if (ctx.fnWrite(lead, 1, sizeof lead, ctx.user) != sizeof lead) return GDLLERR_WRITE;
    } else {
        // Making buf big enough for lead and frame up front means packPlain's own grow finds
        // nothing to do and the lead already copied stays in place.
        if (!growBuffer(buf, bufSize, sizeof lead + ZSTD_compressBound(len), ctx)) return GDLLERR_MEMORY;
        std::memcpy(buf, lead, sizeof lead);
    }
    const GDllErr rc = packPlain(w.planes.data(), len, buf, bufSize, ctx, sizeof lead, kPredictLevel);
    // packedLen becomes 16 plus the frame length.
    if (rc == GDLLERR_NOTHING) ctx.packedLen += sizeof lead;
    return rc;
}

namespace {

// The plain frame at packed: its length in *frame, CORRUPT unless it states
// exactly dstLen and unpacks whole into dst.
GDllErr unpackFrame(const void* packed, size_t avail, void* dst, size_t dstLen, size_t& frame)
{
    // The frame length comes from walking its blocks; a cut frame is an error here.
    frame = ZSTD_findFrameCompressedSize(packed, avail);
    if (ZSTD_isError(frame)) return GDLLERR_CORRUPT;
    unsigned long long stated = ZSTD_getFrameContentSize(packed, frame);
    if (stated == ZSTD_CONTENTSIZE_ERROR || stated != dstLen) return GDLLERR_CORRUPT;
    ZSTD_DCtx* dc = unpackContext();
    if (!dc) return GDLLERR_MEMORY;
    // For dstLen 0 dst may be null, so zstd is given this byte's address instead.
    static char sink;
    size_t n = ZSTD_decompressDCtx(dc, dstLen ? dst : &sink, dstLen, packed, frame);
    // A checksum mismatch or a short result surfaces here.
    if (ZSTD_isError(n) || n != dstLen) return GDLLERR_CORRUPT;
    return GDLLERR_NOTHING;
}

}  // namespace

namespace {

// The predicted lead at p (avail bytes) when it is one: its shape, checked
// against the unpacked length. 1: a lead of that shape, 0: no lead (a plain
// frame), -1: a damaged lead.
int readLead(const uint8_t* p, size_t avail, size_t dstLen, SBlockShape& sh)
{
    // Fewer than four bytes or another magic means no lead; unpackFrame then judges the bytes as a
    // plain frame.
    if (avail < 4 || getLE32(p) != kPredictMagic) return 0;
    // The magic matched but the rest did not, so the data is refused rather than unpacked as
    // plain.
    if (avail < kPredictLeadBytes || getLE32(p + 4) != 8 || p[8] != kPredictGradient || getLE16(p + 14) != 0)
        return -1;
    sh.pixelBytes = p[9];
    sh.rowBytes = uint16_t(getLE16(p + 10));
    sh.rows = uint16_t(getLE16(p + 12));
    // The shape must also fit dstLen. Example: 4096-byte blocks against a dstLen of 6000 return
    // -1.
    return shapeFits(sh, dstLen) ? 1 : -1;
}

// Unpacks the predicted frame after the lead into the work planes.
GDllErr unpackPlanes(const uint8_t* p, size_t avail, size_t dstLen, size_t& frame, SPredictWork& w)
{
    try {
        w.planes.resize(dstLen);
    } catch (const std::bad_alloc&) {
        return GDLLERR_MEMORY;
    }
    // readLead has already checked avail is at least 16, so the subtraction cannot wrap.
    return unpackFrame(p + kPredictLeadBytes, avail - kPredictLeadBytes, w.planes.data(), dstLen, frame);
}

}  // namespace

GDllErr unpackBlock(const void* packed, size_t avail, void* dst, size_t dstLen, size_t* used)
{
    // Reset first, so any early return leaves *used at 0.
    if (used) *used = 0;
    if (!packed || (!dst && dstLen > 0)) return GDLLERR_PARAM;
    auto fail = [&](GDllErr rc) {
        if (dstLen) std::memset(dst, 0, dstLen);
        return rc;
    };
    const auto* p = static_cast<const uint8_t*>(packed);
    size_t frame = 0;
    SBlockShape sh;
    const int lead = readLead(p, avail, dstLen, sh);
    if (lead < 0) return fail(GDLLERR_CORRUPT);
    // A plain frame unpacks straight into dst with no copy.
    if (lead == 0) {
        if (const GDllErr rc = unpackFrame(packed, avail, dst, dstLen, frame); rc != GDLLERR_NOTHING) return fail(rc);
        if (used) *used = frame;
        return GDLLERR_NOTHING;
    }
    SPredictWork& w = predictWork();
    // A predicted frame goes into the work planes first, then is unpredicted into dst.
    if (const GDllErr rc = unpackPlanes(p, avail, dstLen, frame, w); rc != GDLLERR_NOTHING) return fail(rc);
    auto* d8 = static_cast<uint8_t*>(dst);
    if (sh.pixelBytes == 4)
        unpredict<4>(w.planes.data(), d8, dstLen, sh, w.res);
    else
        unpredict<1>(w.planes.data(), d8, dstLen, sh, w.res);
    if (used) *used = kPredictLeadBytes + frame;
    return GDLLERR_NOTHING;
}

GDllErr unpackBlocks(const void* packed, size_t avail, uint8_t* const* blocks, size_t count, size_t blockLen)
{
    if (!packed || (!blocks && count > 0)) return GDLLERR_PARAM;
    for (size_t k = 0; k < count; ++k)
        if (!blocks[k]) return GDLLERR_PARAM;
    // Refuses a total that would overflow size_t; these early returns leave the buffers untouched.
    if (count != 0 && blockLen > SIZE_MAX / count) return GDLLERR_TOO_LARGE;
    const size_t dstLen = count * blockLen;
    auto fail = [&](GDllErr rc) {
        for (size_t k = 0; k < count; ++k) std::memset(blocks[k], 0, blockLen);
        return rc;
    };
    const auto* p = static_cast<const uint8_t*>(packed);
    SBlockShape sh;
    const int lead = readLead(p, avail, dstLen, sh);
    if (lead < 0) return fail(GDLLERR_CORRUPT);
    SPredictWork& w = predictWork();
    size_t frame = 0;
    // Unpacking whole and then cutting costs one extra copy of dstLen bytes.
    if (lead == 0) {
        // A plain frame (files from before prediction): whole, then cut.
        try {
            w.planes.resize(dstLen);
        } catch (const std::bad_alloc&) {
            return fail(GDLLERR_MEMORY);
        }
        if (const GDllErr rc = unpackFrame(packed, avail, w.planes.data(), dstLen, frame); rc != GDLLERR_NOTHING)
            return fail(rc);
        for (size_t k = 0; k < count; ++k) std::memcpy(blocks[k], w.planes.data() + k * blockLen, blockLen);
        return GDLLERR_NOTHING;
    }
    if (const GDllErr rc = unpackPlanes(p, avail, dstLen, frame, w); rc != GDLLERR_NOTHING) return fail(rc);
    const size_t shapeBytes = size_t(sh.rowBytes) * sh.rows;
    // When the shape's block equals a buffer, blocks never straddle buffers and each is rebuilt in
    // place.
    if (shapeBytes == blockLen) {
        // Each predicted block is its own: it goes straight to its buffer.
        w.res.resize(blockLen);
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* in = w.planes.data() + k * blockLen;
#if defined(__SSE2__)
            if (sh.pixelBytes == 4 && sh.rowBytes == 128 && sh.rows == 32) {
                unpredictLayerBlock(in, blocks[k]);
                continue;
            }
#endif
            if (sh.pixelBytes == 4)
                unpredictBlock<4>(in, w.res.data(), blocks[k], sh.rowBytes, sh.rows);
            else
                unpredictBlock<1>(in, w.res.data(), blocks[k], sh.rowBytes, sh.rows);
        }
        return GDLLERR_NOTHING;
    }
    // Otherwise the shape's blocks straddle buffers, e.g. 4096-byte blocks over 2048-byte buffers,
    // so the whole image is rebuilt in this per-call vector and then cut.
    std::vector<uint8_t> whole;
    try {
        whole.resize(dstLen);
    } catch (const std::bad_alloc&) {
        return fail(GDLLERR_MEMORY);
    }
    if (sh.pixelBytes == 4)
        unpredict<4>(w.planes.data(), whole.data(), dstLen, sh, w.res);
    else
        unpredict<1>(w.planes.data(), whole.data(), dstLen, sh, w.res);
    for (size_t k = 0; k < count; ++k) std::memcpy(blocks[k], whole.data() + k * blockLen, blockLen);
    return GDLLERR_NOTHING;
}

}  // namespace gutil
