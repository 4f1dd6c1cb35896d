/*
 * Finds the outline of a coverage channel and draws it as moving dashes. findEdge restarts the
 * four point lists (unless adding); scanRows then fills the two x lists and scanColumns the two y
 * lists, and any list that refuses a point ends the scan with false. showAnts later reads the
 * owner's zoom and rotation into 16.16 fields and clips to the image. drawList then plots each
 * list through the owner's conversion, adding viewOfs on the canvas first. nextPattern rotates
 * curMask between repaints so the dash phase moves.
 */
#include "raster/ant_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

const uint8_t antDashTable[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

namespace {

// Columns scanned together by the column pass: rows are read in order (cache
// friendly) and each strip's edges are sorted back into column order.
constexpr int32_t kStrip = 64;

// 16.16, rounded; values from the view are held to +-32767 (the zoom runs
// from 1/16 to 16, sine and cosine within +-1).
int32_t toFix16(float v)
{
    if (!std::isfinite(v)) return 0;
    const double d = std::clamp(double(v), -32767.0, 32767.0);
    return int32_t(std::nearbyint(d * 65536.0));
}

// A canvas position held to +-2^30: nothing that far is on screen, and the
// view conversion cannot overflow on it.
int32_t farPos(int64_t v) { return int32_t(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

// The eight bytes at p are all zero (set false) or all non-zero (set true).
inline bool sameState8(const uint8_t* p, bool set)
{
    uint64_t v;
    // memcpy reads eight possibly unaligned bytes without breaking alignment or aliasing rules.
    std::memcpy(&v, p, 8);
    if (!set) return v == 0;
    constexpr uint64_t lo = 0x0101010101010101ull;
    constexpr uint64_t hi = 0x8080808080808080ull;
    // This is the well-known zero-byte test: the masked expression is non-zero exactly when some
    // byte of v is zero.
    return ((v - lo) & ~v & hi) == 0;  // no zero byte
}

}  // namespace

CAntPoints::CAntPoints(IAntView* dw, uint8_t pat) : ownerDW(dw), patMask(pat), curMask(pat)
{
    for (CPointList* l : {&xonList, &xoffList, &yonList, &yoffList}) l->maxTables = kMaxTables;
}

bool CAntPoints::scanRows(const TChannel& ch, bool& anyOn, bool& anyOff)
{
    const int32_t w = ch.m_dwWidth;
    const int32_t h = ch.m_dwHeight;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = ch.seek(0, y);
        bool prev = false;
        for (int32_t x = 0; x < w; ++x) {
            // Runs without an edge are passed eight bytes at a time.
            while (x + 8 <= w && sameState8(p + x, prev)) x += 8;
            // The skip can move x exactly to w; the break then still reaches the end-of-row step
            // below, which closes a run that touches the right edge.
            if (x >= w) break;
            const bool s = p[x] != 0;
            // prev starts false on each row, so a row that begins set records an on-edge at x = 0.
            if (s == prev) continue;
            if (s) {
                if (!xonList.addPos(x, y)) return false;
                anyOn = true;
            } else {
                if (!xoffList.addPos(x, y)) return false;
                anyOff = true;
            }
            prev = s;
        }
        // A run still set at the end of the row gets its off-edge at x = w, one past the last
        // pixel. Example: row bytes 0, 1, 1 with w = 3 yield xon (1, y) and xoff (3, y).
        if (prev) {
            if (!xoffList.addPos(w, y)) return false;
            anyOff = true;
        }
    }
    return true;
}

bool CAntPoints::scanColumns(const TChannel& ch, bool& anyOn, bool& anyOff)
{
    const int32_t w = ch.m_dwWidth;
    const int32_t h = ch.m_dwHeight;
    try {
        // One scratch vector per column of a strip, reused from strip to strip so their capacity
        // is kept. A failing push_back throws, and the catch below turns that into false.
        std::vector<std::vector<int32_t>> ons(kStrip), offs(kStrip);
        for (int32_t x0 = 0; x0 < w; x0 += kStrip) {
            const int32_t n = std::min(kStrip, w - x0);
            for (int32_t c = 0; c < n; ++c) {
                ons[c].clear();
                offs[c].clear();
            }
            const uint8_t* above = nullptr;
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* row = ch.seek(x0, y);
                // On the first row, every set pixel starts a column run at y = 0.
                if (!above) {
                    for (int32_t c = 0; c < n; ++c)
                        if (row[c]) ons[c].push_back(y);
                } else if (std::memcmp(row, above, size_t(n)) != 0) {
                    // The memcmp above passes over rows identical to the one before, since they
                    // carry no vertical edge.
                    for (int32_t c = 0; c < n; ++c) {
                        const bool s = row[c] != 0;
                        if (s == (above[c] != 0)) continue;
                        (s ? ons[c] : offs[c]).push_back(y);
                    }
                }
                above = row;
            }
            // Columns still set in the last row close their runs at y = h.
            for (int32_t c = 0; c < n; ++c)
                if (above[c]) offs[c].push_back(h);
            // Points are added column by column within the strip, so each y list is ordered by x
            // and then by y.
            for (int32_t c = 0; c < n; ++c) {
                for (int32_t y : ons[c])
                    if (!yonList.addPos(x0 + c, y)) return false;
                anyOn = anyOn || !ons[c].empty();
            }
            for (int32_t c = 0; c < n; ++c) {
                for (int32_t y : offs[c])
                    if (!yoffList.addPos(x0 + c, y)) return false;
                anyOff = anyOff || !offs[c].empty();
            }
        }
    } catch (...) {
        return false;  // the strip's scratch could not grow
    }
    return true;
}

// Rows are scanned before columns, and a failed row scan skips the column scan. With add, new
// points follow the existing ones; viewOfs is reset to (0, 0) either way.
bool CAntPoints::findEdge(const TChannel* ch, bool add)
{
    if (!add) rewindLists();
    viewOfs = TPoint{0, 0};
    if (!ch || !ch->isEnable()) return false;
    bool xon = false, xoff = false, yon = false, yoff = false;
    if (!scanRows(*ch, xon, xoff)) return false;
    if (!scanColumns(*ch, yon, yoff)) return false;
    // A channel with no set pixel stores nothing and answers false; the lists are still rewound
    // unless add was given.
    return xon && xoff && yon && yoff;
}

bool CAntPoints::hasPoint() const
{
    return xonList.getCount() > 0 && xoffList.getCount() > 0 && yonList.getCount() > 0 &&
           yoffList.getCount() > 0;
}

void CAntPoints::rewindLists()
{
    xonList.start();
    xoffList.start();
    yonList.start();
    yoffList.start();
}

void CAntPoints::clear()
{
    rewindLists();
    viewOfs = TPoint{0, 0};
}

// Example: 204 (11001100) becomes 102, then 51, then 153. Any mask returns to itself after eight
// ticks.
void CAntPoints::nextPattern() { curMask = uint8_t((curMask >> 1) | ((curMask & 1) << 7)); }

void CAntPoints::drawList(const CPointList& list, bool xList, bool offList, const sBox& clip)
{
    const bool reduced = scale < 0x10000;
    // Below 1:1 each point is one pixel. From 1:1 up the dash grows with the zoom: scale 1.0 gives
    // len 1, 2.0 gives 2, and 16.0 gives 16.
    const int32_t len = reduced ? 1 : (scale + 40960) >> 16;
    // An x-list edge lies between horizontal neighbours, so its dash steps along (sin, cos). A
    // y-list edge steps along (cos, -sin). Mirroring negates the x step.
    int32_t dx = xList ? curSin : curCos;
    const int32_t dy = xList ? curCos : -curSin;
    if (ownerDW->bVisReverse()) dx = -dx;
    // Off edges lie one past the last set pixel. In the edge's own axis they are moved back by one
    // when zoomed in, and forward by one below 1:1.
    const int32_t back = reduced ? 1 : -1;
    const int32_t cx1 = clip.x + clip.w;
    const int32_t cy1 = clip.y + clip.h;

    for (int32_t t = 0; t < list.Count(); ++t) {
        const TPoint* tbl = list.getTable(t);
        const int32_t n = list.getTableCount(t);
        for (int32_t k = 0; k < n; ++k) {
            // The offset moves the point on the canvas, before the view turns
            // and scales it; far points stay far without wrapping.
            TPoint p{farPos(int64_t(tbl[k].x) + viewOfs.x), farPos(int64_t(tbl[k].y) + viewOfs.y)};
            ownerDW->convToViewPos(&p);
            // A point whose start lies outside clipBox is dropped whole, using 64-bit sums so a
            // box near the int range cannot overflow. The dash's later pixels are tested against
            // clip instead.
            if (p.x < clipBox.x || p.y < clipBox.y || int64_t(p.x) >= int64_t(clipBox.x) + clipBox.w ||
                int64_t(p.y) >= int64_t(clipBox.y) + clipBox.h)
                continue;
            if (offList) (xList ? p.x : p.y) += back;
            int64_t fx = int64_t(p.x) * 65536;
            int64_t fy = int64_t(p.y) * 65536;
            int32_t px = p.x;
            int32_t py = p.y;
            for (int32_t i = 0; i < len; ++i) {
                if (px >= clip.x && py >= clip.y && px < cx1 && py < cy1) {
                    // The colour depends on (px + py) mod 8 and the current mask bits, so rotating
                    // curMask shifts the dashes along every line.
                    const bool black = (antDashTable[((py & 7) + px) & 7] & curMask) != 0;
                    // Both colours are opaque, and the pixel is overwritten, not blended.
                    dstDC->seekBGRA(px, py)->all = black ? 0xFF000000u : 0xFFFFFFFFu;
                }
                fx += dx;
                fy += dy;
                // Division truncates toward zero.
                px = int32_t((fx + 24576) / 65536);
                py = int32_t((fy + 24576) / 65536);
            }
        }
    }
}

bool CAntPoints::showAnts(TMTC* dc, const sBox& box)
{
    // dstDC and clipBox are stored before the owner and image checks. With points present but no
    // owner, or a disabled image, the call answers true and draws nothing.
    if (!hasPoint()) return false;
    dstDC = dc;
    clipBox = box;
    if (!ownerDW || !dc || !dc->isEnable()) return true;
    // Zoom, sine and cosine are read again on every call, so a view change needs no notice.
    scale = toFix16(ownerDW->GetZoomScale());
    curSin = toFix16(ownerDW->viewSin());
    curCos = toFix16(ownerDW->viewCos());

    // Plotted pixels stay inside both the clip box and the image.
    sBox clip = box;
    // clipping narrows clip to the image and answers false when nothing of it remains.
    if (!dc->clipping(clip)) return true;
    // The on lists are drawn before the off lists, so where pixels coincide the off list's colour
    // wins.
    drawList(xonList, true, false, clip);
    drawList(yonList, false, false, clip);
    drawList(xoffList, true, true, clip);
    drawList(yoffList, false, true, clip);
    return true;
}
