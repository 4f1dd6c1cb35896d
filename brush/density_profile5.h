// The newest generation's density profile: alpha values 0..255 indexed by
// the distance from the dab centre over the dab radius (0 = centre, 1 =
// rim), built from an SGradeMapParam with this generation's own curves. The
// rim never falls to 0: with no add rate it ends at 2.
#pragma once

#include <array>
#include <cstdint>

#include "brush/grade_map.h"
#include "raster/dyn_array.h"

class CGradeMapObj5 {
public:
    explicit CGradeMapObj5(int32_t max);
    ~CGradeMapObj5();
    CGradeMapObj5(const CGradeMapObj5&) = delete;
    CGradeMapObj5& operator=(const CGradeMapObj5&) = delete;

    // False, nothing else, when prm equals the stored record.
    bool setParam(const SGradeMapParam* prm);
    void buildMap();
    // alpha = table[round-half-even(FMaxIndex * ratio)]; ratios outside 0..1
    // read the nearest end.
    void getAlpha(int32_t& alpha, float ratio) const;
    int32_t getFlatRate() const { return FMapParam.flatRate / 10; }
    int32_t getAddRate() const { return FMapParam.addRate / 10; }

    const int32_t* table() const { return dynArray::items<int32_t>(FMapTable); }
    int32_t maxIndex() const { return FMaxIndex; }
    const SGradeMapParam& param() const { return FMapParam; }

    // The rising curve c[0..253] of a curve kind (low seven bits; others
    // give the gamma curve).
    static std::array<float, 254> curve(uint32_t mapType);

private:
    void buildAlphaTable();

    SDynArray FMapTable{};
    SGradeMapParam FMapParam{};
    int32_t FMaxIndex = 0;
};
