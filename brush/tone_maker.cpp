/*
 * Builds a rotated halftone screen in stages. rebuildLattice snaps the requested cell size and
 * angle to a whole-pixel lattice vector (B, A) and sizes a tile of (A+B) x max(A,B). makeValues
 * fills one spot value per tile pixel, normalised to 0..1, and a 101-row table mapping each
 * percent to a threshold taken from the sorted values. updateTile turns the field into an 8-bit
 * tile for the current percent and band, and buildTone reruns only the stages whose inputs
 * changed. getTone folds any canvas pixel back into the tile through the lattice, and fill writes
 * it over a channel.
 */
#include "brush/tone_maker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace tone {

std::string getTonePatternName(int32_t pat)
{
    // Shape names are read as S_TONE_PAT_ROUND offset by the shape number, so the shape strings
    // must sit consecutively in enum order.
    if (pat < 0 || pat >= tptMaxNum) return zbRes::loadString(zbStr::S_TONE_PAT_UNKNOWN);
    return zbRes::loadString(zbStr::S_TONE_PAT_ROUND + pat);
}

void initToneAttr(SToneAttr& attr)
{
    // Every field is value-initialised first, so only genName differs from the defaults.
    attr = SToneAttr{};
    attr.genName = true;
}

}  // namespace tone

namespace {

// trunc(t), one lower for negative t (so -2 gives -3, as the screen always did).
inline double fl(double t)
{
    double r = std::trunc(t);
    return t < 0 ? r - 1 : r;
}

// The distance from t to its nearest integer, 0..0.5; both 2.3 and -2.7 give 0.3.
inline double distToInt(double t)
{
    t = std::fabs(t);
    return std::fabs(t - std::nearbyint(t));
}

// The shape's height at a point of one cell, where a and b each run -1..1 across the cell with 0
// at its centre. makeValues negates and normalises the result, so only the order of the values
// matters.
double spot(int32_t kind, double a, double b)
{
    switch (kind) {
    case tptRound: {
        // Round is a dot around the centre inside the diamond |a|+|b| <= 1, and the mirrored dot
        // around the nearest corner outside it; a = b = 0.9 gives s = 1.8 and 0.01 + 0.01 - 1 =
        // -0.98.
        double s = std::fabs(a) + std::fabs(b);
        if (s > 1) return (std::fabs(b) - 1) * (std::fabs(b) - 1) + (std::fabs(a) - 1) * (std::fabs(a) - 1) - 1;
        return 1 - b * b - a * a;
    }
    case tptSimpleDot: return 1 - b * b - a * a;
    case tptCosDot: return (std::cos(M_PI * a) + std::cos(M_PI * b)) / 2;
    case tptLine: return -std::fabs(a);
    case tptLineX: return b;
    case tptLineY: return a;
    case tptSquare: return -std::max(std::fabs(a), std::fabs(b));
    case tptCross: return -std::min(std::fabs(a), std::fabs(b));
    // The sum |a|+|b| picks one of three pieces: a round dot up to 0.75, a linear ramp up to 1.23,
    // and a corner dot beyond that.
    case tptDiamond: {
        double p = std::fabs(b), q = std::fabs(a), s = p + q;
        if (s <= 0.75) return 1 - p * p - q * q;
        if (s <= 1.23) return 1 - (0.85 * p + q);
        return (p - 1) * (p - 1) + (q - 1) * (q - 1) - 1;
    }
    default: return (std::fabs(a) + 0.9 * std::fabs(b)) / 2;  // tptRhomboid and anything else
    }
}

}  // namespace

CToneMaker::CToneMaker() = default;
CToneMaker::~CToneMaker() = default;

bool CToneMaker::rebuildLattice(double _d, double deg)
{
    // Both flags drop first, so any early false leaves the maker unbuilt and getTone answering 0.
    m_valid = false;
    m_values = false;
    // d and degree are stored even when the call fails. buildTone compares against them only while
    // m_valid holds, so the same failing request is tried again.
    d = _d;
    degree = deg;
    // Cell sizes come from files: refuse what no screen can be built of before
    // the search below (tiny or non-finite sizes would make it endless).
    if (!std::isfinite(_d) || !std::isfinite(deg) || _d < 2 || _d > 256) return false;
    radian = deg * M_PI / 180;
    sn = std::sin(radian);
    cn = std::cos(radian);
    // fa and fb are the cell vector's components, d·sin and d·cos.
    fa = d * sn;
    fb = d * cn;

    // c is the largest multiple tried, keeping the longer component under 512 pixels, at most
    // 4096. For d = 10 at 45°, m ≈ 7.07, q ≈ 72.4 and c = 71; when c < 1, n stays 1.
    double m = std::max(fb, fa);
    double q = m > 0 ? 512 / m : 0;
    int32_t c = q >= 4097 ? 4096 : int32_t(std::trunc(q)) - 1;
    int32_t nn = 1;
    if (c >= 1) {
        int32_t best = 1;
        double bestErr = std::numeric_limits<double>::max();
        // The first multiple whose n·fb and n·fa together lie within 0.05 of integers wins;
        // failing that, the one with the smallest error. At d = 10 and 0°, i = 1 already gives 0.
        nn = 0;
        for (int32_t i = 1; i <= c; ++i) {
            double e = distToInt(i * fb) + distToInt(i * fa);
            if (e < 0.05) {
                nn = i;
                break;
            }
            if (e < bestErr) {
                bestErr = e;
                best = i;
            }
        }
        if (nn == 0) nn = best;
    }
    n = nn;
    // The multiple is rounded to whole pixels, rounding up from .85, so 7.9 gives 8 and 7.8 gives
    // 7.
    A = int32_t(std::trunc(n * fa + 0.15));
    B = int32_t(std::trunc(n * fb + 0.15));
    U = std::sqrt(double(A) * A + double(B) * B);
    if (U <= 0) return false;
    // sin, cos, cell size and components are all rederived from the snapped vector, so the tile
    // repeats exactly. trueDeg is the angle actually drawn, and U is the length of the n-cell
    // vector.
    sn = A / U;
    cn = B / U;
    d = U / n;
    fa = double(A) / n;
    fb = double(B) / n;
    cp = sFPos{float((fa + fb) / 2), float((fb - fa) / 2)};
    // Integer half of B−A (B = 10, A = 3 gives 3); the same offset shifts rows here and in
    // getTone.
    k = (B - A) / 2;
    trueDeg = std::atan2(double(A), double(B)) * 180 / M_PI;
    // The snapped cell must come out at 3..128 pixels.
    if (!(d >= 3 && d <= 128 && n >= 1)) return false;
    // Angles outside the first quadrant give no tile.
    if (A < 0 || B < 0 || A + B < 1) return false;
    if (!tileCH.Resize(A + B, std::max(A, B))) return false;
    m_valid = true;
    return true;
}

void CToneMaker::makeValues()
{
    // Each tile pixel centre, its row shifted by k, is rotated into lattice coordinates (u, v)
    // counted in cells. The fractional part of each, mapped to -1..1, is the position inside its
    // cell.
    int32_t w = tileCH.m_dwWidth, h = tileCH.m_dwHeight;
    valAry.assign(size_t(w) * size_t(h), 0.0f);
    // An out-of-range shape falls back to tptRhomboid, which is also what spot does for it.
    int32_t kind = (patType >= 0 && patType < tptMaxNum) ? patType : tptRhomboid;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double px = x + 0.5, py = y + k + 0.5;
            double u = (cn * px - sn * py) / d;
            double v = (sn * px + cn * py) / d;
            double a = 2 * (v - fl(v)) - 1;
            double b = 2 * (u - fl(u)) - 1;
            valAry[size_t(y) * w + x] = float(-spot(kind, a, b));
        }
    }
    // The running extremes are kept as they always were (a new maximum is not
    // also tested against the minimum).
    float vmax = 0, vmin = 10000;
    for (float v : valAry) {
        if (v > vmax)
            vmax = v;
        else if (v < vmin)
            vmin = v;
    }
    float span = vmax - vmin;
    for (float& v : valAry) v = span > 0 ? (v - vmin) / span : 0.0f;  // a flat field stays 0

    // The threshold for percent i is the sorted value at index N·i/100, kept at most N−1. With 200
    // pixels, 50% reads sorted[100] and 100% reads sorted[199].
    std::vector<float> sorted(valAry);
    std::sort(sorted.begin(), sorted.end());
    int64_t N = int64_t(sorted.size());
    for (int32_t i = 0; i <= 100; ++i) {
        mapTbl[i].percent = i;
        mapTbl[i].value = N ? sorted[size_t(std::min<int64_t>(N * i / 100, N - 1))] : 0.0f;
    }
    // left and right count the neighbouring percents in a run that share this threshold. If
    // percents 3..6 are equal, row 4 gets left 1 and right 2.
    for (int32_t i = 0; i <= 100; ++i) {
        int32_t l = 0;
        while (l < i && mapTbl[i - l - 1].value == mapTbl[i].value) ++l;
        int32_t r = 0;
        while (r < 100 - i && mapTbl[i + r + 1].value == mapTbl[i].value) ++r;
        mapTbl[i].left = l;
        mapTbl[i].right = r;
    }
    m_values = true;
}

void CToneMaker::updateTile()
{
    // buildTone clamps percent to 0..100, so p always indexes mapTbl. Each limit reaches max(band,
    // run length) percents out, clipped at 0 and 100, so a percent on a plateau still gets a span.
    // For p = 50, band 2, left 0 and right 5, the limits come from rows 48 and 55.
    int32_t p = int32_t(std::trunc(percent));
    const SPercentRec& rec = mapTbl[p];
    limitL = mapTbl[p - std::min(std::max(band, rec.left), p)].value;
    limitR = mapTbl[p + std::min(std::max(band, rec.right), 100 - p)].value;
    range = limitR - limitL;
    int32_t w = tileCH.m_dwWidth, h = tileCH.m_dwHeight;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = tileCH.seek(0, y);
        for (int32_t x = 0; x < w; ++x) {
            float v = valAry[size_t(y) * w + x];
            // The ramp divides only when limitL < v < limitR, so range is positive there; values
            // at or past either limit become 0 or 255.
            uint8_t t;
            if (v <= limitL)
                t = 0;
            else if (v >= limitR)
                t = 255;
            else
                t = uint8_t(std::trunc((v - limitL) * 255 / range));
            row[x] = t;
        }
    }
}

bool CToneMaker::buildTone(int32_t pat, double _d, double deg, double per, int32_t ba)
{
    bool rebuilt = false;
    // The lattice is rebuilt only when the cell size or angle changed, or the last build failed.
    // The value field is rebuilt when the lattice was, when the shape changed, or when none exists
    // yet.
    if (!(m_valid && _d == d && deg == degree)) {
        if (!rebuildLattice(_d, deg)) return false;
        rebuilt = true;
    }
    if (rebuilt || pat != patType || !m_values) {
        patType = pat;
        makeValues();
    }
    // A NaN percent becomes 0 and any other is clamped, which keeps updateTile's index inside the
    // table.
    percent = std::isnan(per) ? 0.0 : std::clamp(per, 0.0, 100.0);
    patType = pat;
    band = ba;
    updateTile();
    return true;
}

uint8_t CToneMaker::getTone(int64_t x, int64_t y) const
{
    if (!m_valid) return 0;
    // Coordinates reach about 2^32 either way; doubles hold them exactly.
    double fx = double(x) + 0.5, fy = double(y) + 0.5;
    double u = (fx * cn - fy * sn) / U;
    double v = (fx * sn + fy * cn) / U;
    int64_t iu = int64_t(fl(u)), iv = int64_t(fl(v));
    int64_t xs = x - (iu * B + iv * A);
    int64_t ys = y - (iv * B - iu * A);
    int64_t j = ys - k;
    int64_t X, Y;
    // The branches shift the offset by ± the lattice vectors (B, −A) and (A, B), which leave the
    // screen unchanged, to bring it into the tile.
    if (j < 0) {
        if (xs >= B) {
            if (-j > A) {
                X = xs - B + A;
                Y = j + A + B;
            } else {
                X = xs - B;
                Y = j + A;
            }
        } else if (B < -j) {
            X = xs + A - B;
            Y = j + A + B;
        } else {
            X = xs + A;
            Y = j + B;
        }
    } else if (xs >= A) {
        if (j >= B) {
            X = xs - A;
            Y = j - B;
        } else {
            X = xs;
            Y = j;
        }
    } else if (j >= A) {
        X = xs + B;
        Y = j - A;
    } else {
        X = xs;
        Y = j;
    }
    // The clamp keeps the seek inside the tile for any offset the branches leave outside it.
    X = std::clamp<int64_t>(X, 0, tileCH.m_dwWidth - 1);
    Y = std::clamp<int64_t>(Y, 0, tileCH.m_dwHeight - 1);
    // The tile is inverted here, so a pixel at or below limitL answers 255.
    return uint8_t(255 - *tileCH.seek(int32_t(X), int32_t(Y)));
}

// The sums are made in 64 bits, so x + dx cannot overflow; the call answers true in every case.
bool CToneMaker::fill(TChannel& ch, int32_t dx, int32_t dy) const
{
    for (int32_t y = 0; y < ch.m_dwHeight; ++y) {
        uint8_t* row = ch.seek(0, y);
        for (int32_t x = 0; x < ch.m_dwWidth; ++x) row[x] = getTone(int64_t(x) + dx, int64_t(y) + dy);
    }
    return true;
}
