// The screen-tone generator: a rotated halftone screen of one spot shape,
// cell size, angle and ink percentage, held as a small threshold tile that
// repeats over the plane (getTone answers any canvas pixel).
//
// buildTone keeps the lattice when the cell size and angle are unchanged and
// the value field when the shape is too, so changing only the percent is
// cheap. Attributes come from tone set files: a cell size outside 3..128
// pixels, or one that is not a number, answers false and leaves the tone
// unbuilt (getTone then answers 0).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine_interfaces.h"
#include "raster/channel.h"
#include "raster/geometry.h"

// The spot shapes.
enum eTonePatType : uint8_t {
    tptRound = 0,
    tptSimpleDot = 1,
    tptCosDot = 2,
    tptLine = 3,
    tptLineX = 4,
    tptLineY = 5,
    tptSquare = 6,
    tptCross = 7,
    tptDiamond = 8,
    tptRhomboid = 9,
    tptMaxNum = 10,
};

using SToneAttr = evBrush::SToneAttr;

namespace tone {

// The display name of a spot shape, "???" for any other value.
std::string getTonePatternName(int32_t pat);
// Every number 0, the name empty, genName true.
void initToneAttr(SToneAttr& attr);

}  // namespace tone

class CToneMaker {
public:
    // One row of the percent table: the threshold of a percent and how many
    // neighbours on each side share it.
    struct SPercentRec {
        int32_t percent = 0;
        float value = 0;
        int32_t left = 0;
        int32_t right = 0;
    };

    CToneMaker();
    ~CToneMaker();
    CToneMaker(const CToneMaker&) = delete;
    CToneMaker& operator=(const CToneMaker&) = delete;

    bool buildTone(int32_t pat, double _d, double deg, double per, int32_t ba);
    // 0..255, 255 = full ink; 0 while nothing is built. 64-bit coordinates:
    // a pixel less a pattern origin from a file passes the 32-bit range.
    uint8_t getTone(int64_t x, int64_t y) const;
    // Every pixel (x, y) of ch gets getTone(x + dx, y + dy).
    bool fill(TChannel& ch, int32_t dx, int32_t dy) const;

    bool isBuilt() const { return m_valid; }

    double d = 0;
    double degree = 0;
    double radian = 0;
    double sn = 0, cn = 1;
    double fa = 0, fb = 0;
    sFPos cp{};
    double U = 0;
    int32_t A = 0, B = 0;
    int32_t n = 0;
    int32_t k = 0;
    double trueDeg = 0;
    int32_t patType = tptRound;
    double percent = 0;
    int32_t band = 0;
    TChannel tileCH;
    std::vector<float> valAry;  // one value per tile pixel, rows top-down
    std::array<SPercentRec, 101> mapTbl{};
    float limitL = 0, limitR = 0, range = 0;

private:
    bool rebuildLattice(double _d, double deg);
    void makeValues();
    void updateTile();

    bool m_valid = false;   // lattice built
    bool m_values = false;  // value field built for patType
};
