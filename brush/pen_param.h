// The nib records of both newer engine generations: size, flatness, angle and
// minimum size (SPenParam) and the anti-aliasing switch (SPenAttr). Both are
// stored in nib presets and event packets with exactly this layout. The
// setters answer the previous value.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct SPenParam {
    int32_t radius;     // hundredths of a pixel (image nib: image scale * 100)
    int32_t flatRate;   // per mille, 1000 = round
    int32_t degree;     // tenths of a degree, 0..3599
    int32_t radiusMin;  // per mille of radius at pressure 0
};

struct SPenAttr {
    int32_t antiOff;  // 0 = anti-aliased edges
};
#pragma pack(pop)

static_assert(sizeof(SPenParam) == 16);
static_assert(sizeof(SPenAttr) == 4);

typedef SPenParam* PPenParam;
typedef SPenAttr* PPenAttr;

void initPenParam(SPenParam& p, float r);
bool isSamePenParam(const SPenParam& a, const SPenParam& b);
float getRadiusSingle(const SPenParam& p);
int32_t getRadiusInt(const SPenParam& p);
int32_t getRadiusIntX100(const SPenParam& p);
int32_t setRadiusIntX100(SPenParam& p, int32_t v);
int32_t setRadiusSingle(SPenParam& p, float v);
float getRadiusMinRate(const SPenParam& p);
int32_t getRadiusMinPercent(const SPenParam& p);
int32_t setRadiusMinRate(SPenParam& p, float v);
int32_t getFlatPercent(const SPenParam& p);
float getFlatRateSingle(const SPenParam& p);
int32_t setFlatRateSingle(SPenParam& p, float v);
int32_t getDegreeInt(const SPenParam& p);
float getDegreeSingle(const SPenParam& p);
int32_t setDegreeSingle(SPenParam& p, float v);

void initPenAttr(SPenAttr& a);
bool isSamePenAttr(const SPenAttr& a, const SPenAttr& b);
bool isAntiOff(const SPenAttr& a);
int32_t setAntiOff(SPenAttr& a, bool sw);
