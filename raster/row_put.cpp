/*
 * Looks up the row, fill and rect forms of a pixel put. formsOf tries the SIMD kernels at the
 * current level, then the three plain tables matched by put pointer, and caches the last answer
 * per thread. The level is one process-wide atomic that only setSimdLevel lowers.
 */
#include "raster/row_put.h"

#include <atomic>

#include "raster/row_put_simd.h"

namespace rowPut {

namespace detail {
// Each table lives beside the puts it names, so that the loops inline them.
extern const SRowPutForms stdPaintForms[];
extern const int stdPaintFormsCount;
extern const SRowPutForms paperForms[];
extern const int paperFormsCount;
extern const SRowPutForms blendForms[];
extern const int blendFormsCount;
}  // namespace detail

namespace {

struct Table {
    const SRowPutForms* items;
    const int* count;
};

const Table kTables[] = {
    {detail::stdPaintForms, &detail::stdPaintFormsCount},
    {detail::paperForms, &detail::paperFormsCount},
    {detail::blendForms, &detail::blendFormsCount},
};

int bestLevel()
{
    if (rowPutSimd::cpuHasAVX512()) return kSimdAVX512;
    return rowPutSimd::cpuHasAVX2() ? kSimdAVX2 : kSimdSSE2;
}

std::atomic<int> g_level{bestLevel()};

}  // namespace

SRowPutForms plainFormsOf(fptrPixelPut4core put)
{
    for (const Table& t : kTables)
        for (int i = 0; i < *t.count; ++i)
            if (t.items[i].put == put) return t.items[i];
    return SRowPutForms{put, nullptr, nullptr};
}

SRowPutForms formsOf(fptrPixelPut4core put)
{
    // Tiled compositing asks once per block piece, mostly for the same put.
    thread_local struct {
        fptrPixelPut4core put = nullptr;
        int level = -1;
        SRowPutForms forms{};
    } last;
    const int level = g_level.load(std::memory_order_relaxed);
    // The cache is keyed on the level too, so after a setSimdLevel each thread looks the put up
    // again.
    if (put == last.put && level == last.level) return last.forms;
    SRowPutForms f{};
    if (level > kSimdPlain) f = rowPutSimd::simdFormsOf(put, level);
    // A null row means no SIMD form answered: the level is 0, or the put has no kernel.
    if (!f.row) f = plainFormsOf(put);
    last.put = put;
    last.level = level;
    last.forms = f;
    return f;
}

int simdLevel() { return g_level.load(); }
int maxSimdLevel() { return bestLevel(); }

void setSimdLevel(int level)
{
    level = level < kSimdPlain ? kSimdPlain : level;
    // The level is clamped at both ends: -1 stores 0, and 3 on a processor with AVX2 but no
    // AVX-512 stores 2.
    g_level.store(level > bestLevel() ? bestLevel() : level);
}

int registeredCount()
{
    int n = 0;
    for (const Table& t : kTables) n += *t.count;
    return n;
}

fptrPixelPut4core registeredPut(int i)
{
    for (const Table& t : kTables) {
        // The tables are indexed as one list in kTables order. With counts 3 and 4, i = 5 gives
        // paperForms[2]; an index past the total answers null.
        if (i < *t.count) return t.items[i].put;
        i -= *t.count;
    }
    return nullptr;
}

}  // namespace rowPut
