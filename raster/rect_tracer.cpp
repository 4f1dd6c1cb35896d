/*
 * Keeps the tracer's up to four rectangles apart: an added rectangle is clipped to allSize, then
 * joined to the first stored one it touches, stored in a free slot, or else merged into the stored
 * one at the smallest gap. After any merge, compact repeats pairwise merges, because a grown
 * rectangle may now touch others.
 */
#include "raster/rect_tracer.h"

#include "raster/ex_utils.h"

namespace exUtils2 {

namespace {

// A zero gap from rectGap2 counts as touching or overlapping.
bool touches(const sRect& a, const sRect& b) { return exUtils::rectGap2(a, b) == 0; }

void removeAt(SRectTracer& t, int32_t j)
{
    // Shifts the later rectangles down in order and zeroes the freed slot, so slots past cnt stay
    // empty.
    for (int32_t k = j; k + 1 < t.cnt; ++k) t.rects[k] = t.rects[k + 1];
    --t.cnt;
    t.rects[t.cnt] = sRect{};
}

// Merges touching pairs until none is left, one merge per pass.
void compact(SRectTracer& t)
{
    for (bool merged = true; merged;) {
        merged = false;
        // The scan starts over after each merge, since removeAt shifts the indices and the grown
        // rectangle may touch earlier ones.
        for (int32_t i = 0; i < t.cnt && !merged; ++i) {
            for (int32_t j = i + 1; j < t.cnt; ++j) {
                if (touches(t.rects[i], t.rects[j])) {
                    exUtils::unionRect(t.rects[i], t.rects[j]);
                    removeAt(t, j);
                    merged = true;
                    break;
                }
            }
        }
    }
}

}  // namespace

// allSize becomes zero too, unlike resetRectTracer.
void clearRectTracer(SRectTracer& t) { t = SRectTracer{}; }

void freeRectTracer(SRectTracer& t) { t = SRectTracer{}; }

void resetRectTracer(SRectTracer& t, const sSize& size)
{
    t = SRectTracer{};
    t.allSize = size;
}

bool addTraceRect(SRectTracer& t, const sRect& r)
{
    sRect c = r;
    sRect all{};
    all.x1 = t.allSize.x;
    all.y1 = t.allSize.y;
    if (!exUtils::clipRect(c, all)) return false;

    for (int32_t i = 0; i < t.cnt; ++i) {
        if (touches(t.rects[i], c)) {
            exUtils::unionRect(t.rects[i], c);
            compact(t);
            return true;
        }
    }
    if (t.cnt < 4) {
        t.rects[t.cnt++] = c;
        return true;
    }
    // With all four slots taken, the nearest one wins and a tie in gap goes to the smaller area,
    // so the cover grows as little as that choice allows.
    int32_t best = 0;
    auto bestGap = exUtils::rectGap2(t.rects[0], c);
    auto bestArea = exUtils::rectArea(t.rects[0]);
    for (int32_t i = 1; i < t.cnt; ++i) {
        auto gap = exUtils::rectGap2(t.rects[i], c);
        auto area = exUtils::rectArea(t.rects[i]);
        if (gap < bestGap || (gap == bestGap && area < bestArea)) {
            best = i;
            bestGap = gap;
            bestArea = area;
        }
    }
    exUtils::unionRect(t.rects[best], c);
    compact(t);
    return true;
}

}  // namespace exUtils2
