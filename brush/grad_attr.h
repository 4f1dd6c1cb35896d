// Display attributes of a gradient: kind, mapping, repetition and count.
// Stored as 8 packed bytes in gradient set files and event packets, so every
// value read back must be range-checked before it picks a function.
#pragma once

#include <cstdint>

enum eGradType : uint8_t {
    gtLinear = 0,
    gtRot = 1,    // colour by angle around the start point
    gtGrade = 2,  // colour by elliptical distance from the start point
    gtMaxNum = 3,
};

enum eGradMap : uint8_t {
    gmNormal = 0,
    gmReturn = 1,  // out and back
    gmMaxNum = 2,
};

enum eGradRep : uint8_t {
    grTimes = 0,  // a fixed number of repetitions
    grEndless = 1,
    grMaxNum = 2,
};

#pragma pack(push, 1)
struct SGradAttr {
    uint8_t enbAttr;  // the gradient keeps attributes of its own
    eGradType gradType;
    eGradMap gradMap;
    eGradRep gradRep;
    int32_t gradRepCnt;  // at least 1
};
#pragma pack(pop)
static_assert(sizeof(SGradAttr) == 8);

namespace gradate {

// Attributes off, linear, normal mapping, a fixed count of 1.
void initGradAttr(SGradAttr& attr);

// True when kind, mapping and repetition name real values and the count is
// positive: what a renderer accepts.
bool isValidGradAttr(const SGradAttr& attr);

}  // namespace gradate
