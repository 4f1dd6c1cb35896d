// Density profiles of the brush engine: the falloff curve kinds, the profile
// record stored in nib presets and event packets, and the fourth
// generation's profile object, a 16.16 density table (255.0 = full) indexed
// by the normalised radius. The newest generation has its own profile
// (CGradeMapObj5) with other curves; both read SGradeMapParam.
#pragma once

#include <cstdint>

#include "raster/dyn_array.h"

enum eGradeMap : uint8_t {
    GMAP_CIRCLE = 0,
    GMAP_SQUARE = 1,
    GMAP_ROUNDTOP = 2,
    GMAP_LINEAR = 3,
    GMAP_GAMMA = 4,
    GMAP_PINTOP = 5,
    GMAP_MAX_NUM = 6,
};

#pragma pack(push, 1)
struct SGradeMapParam {
    uint8_t mapType;   // eGradeMap; the curve code reads the low seven bits
    int32_t flatRate;  // per mille of the radius kept at full density
    int32_t addRate;   // per mille of density added everywhere
};
#pragma pack(pop)
static_assert(sizeof(SGradeMapParam) == 9);

typedef SGradeMapParam* PGradeMapParam;

void initGradeMapParam(SGradeMapParam& p);
bool isSameGradeMapParam(const SGradeMapParam& a, const SGradeMapParam& b);
int32_t getFlatPercent(const SGradeMapParam& p);
float getFlatRateSingle(const SGradeMapParam& p);
int32_t setFlatRateSingle(SGradeMapParam& p, float v);
int32_t getAddPercent(const SGradeMapParam& p);
float getAddRateSingle(const SGradeMapParam& p);
int32_t setAddRateSingle(SGradeMapParam& p, float v);

namespace exPaint5 {

// f(x) for x in 0..1 from centre to rim, 1 at the centre. Kinds outside
// the six curves give the linear curve.
double gradeMapCurve(uint32_t mapType, double x);

// Fills n + 1 entries of map (and sqMap, indexed by the squared radius,
// when given) from the record. Rates outside 0..1000 are limited into it.
void buildGradeMapTable(int32_t* map, int32_t* sqMap, int32_t n, const SGradeMapParam& prm);

}  // namespace exPaint5

// The fourth generation's profile. The tables are read directly by the nib
// builder (CPenShape) through mapAry and mapMaxIdx.
class CGradeMapObj {
public:
    explicit CGradeMapObj(int32_t max);
    ~CGradeMapObj();
    CGradeMapObj(const CGradeMapObj&) = delete;
    CGradeMapObj& operator=(const CGradeMapObj&) = delete;

    // (Re)allocates both tables with max entries (at least 2) and builds.
    bool start(int32_t max);
    bool buildMap();
    // Stores a different record and rebuilds; true when it changed.
    bool setParam(const SGradeMapParam* prm);

    const int32_t* table() const { return dynArray::items<int32_t>(mapAry); }
    const int32_t* sqTable() const { return dynArray::items<int32_t>(sqMapAry); }

    bool enable = false;
    SDynArray mapAry{};
    SDynArray sqMapAry{};
    SGradeMapParam mapParam{};
    int32_t mapMaxIdx = 0;
};
