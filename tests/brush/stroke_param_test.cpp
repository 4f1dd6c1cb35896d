/*
 * Tests the stroke-parameter record and its helpers: the byte offsets of its fields, the defaults
 * initStrokeParam writes, the scaled setters and getters that convert between floats and stored
 * integers, and the limits that the setters and normalizeStrokeParam enforce. The offsets run 0,
 * 1, then 4-byte steps from 2, so the record has no padding, and the whole-record memcmp checks
 * rely on that. The spacing cases also pass each result to the pen-4 and pen-5 status-record
 * builders and check that both accept it unchanged.
 */
#include "brush/stroke_param.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "recording/brush_services.h"
#include "recording/status_records.h"

TEST(StrokeParam, StoredLayoutAndDefaults)
{
    EXPECT_EQ(offsetof(SStrokeParam, enbPrsRadius), 0u);
    EXPECT_EQ(offsetof(SStrokeParam, enbPrsOpaque), 1u);
    EXPECT_EQ(offsetof(SStrokeParam, opaque), 2u);
    EXPECT_EQ(offsetof(SStrokeParam, prsGamma), 6u);
    EXPECT_EQ(offsetof(SStrokeParam, spacing), 10u);
    EXPECT_EQ(offsetof(SStrokeParam, everyFreqR), 14u);
    EXPECT_EQ(offsetof(SStrokeParam, highDensityR), 18u);
    EXPECT_EQ(offsetof(SStrokeParam, smooth), 22u);
    EXPECT_EQ(offsetof(SStrokeParam, interpolateType), 26u);
    EXPECT_EQ(offsetof(SStrokeParam, startDist), 27u);
    EXPECT_EQ(offsetof(SStrokeParam, endDist), 31u);
    EXPECT_EQ(offsetof(SStrokeParam, strokeVersion), 35u);

    SStrokeParam p;
    // Filling with 0xCD first shows that initStrokeParam sets every field itself instead of
    // relying on earlier contents.
    std::memset(&p, 0xCD, sizeof p);
    initStrokeParam(p);
    // In field order: both switches off, opacity 1000 (1.0), gamma 100 (1.0), spacing 100 (10 per
    // cent), the two R fields 0, smooth 1, B-spline interpolation, start and end distance 10, and
    // version 0.
    const SStrokeParam want{0, 0, 1000, 100, 100, 0, 0, 1, iptBSpline, 10, 10, 0};
    EXPECT_EQ(std::memcmp(&p, &want, sizeof p), 0);

    // The recorder reads the same record.
    static_assert(std::is_same_v<evBrush::SStrokeParam, SStrokeParam>);
}

TEST(StrokeParam, ScaledSettersTruncateOrRoundAndReportChange)
{
    SStrokeParam p;
    initStrokeParam(p);

    // Opacity is stored in thousandths: 0.9999 * 1000 = 999.9 becomes 999, and the call returns
    // true because the value moved from 1000.
    EXPECT_TRUE(setOpaqueSingle(p, 0.9999f));  // truncated, not rounded
    EXPECT_EQ(+p.opaque, 999);
    // 0.9995 also becomes 999, so nothing changes and the setter returns false.
    EXPECT_FALSE(setOpaqueSingle(p, 0.9995f));
    EXPECT_TRUE(setOpaqueSingle(p, 0.7f));     // 0.7f lies just below 0.7
    EXPECT_EQ(getOpaque(p), 699);
    EXPECT_FLOAT_EQ(getOpaqueSingle(p), 0.699f);

    EXPECT_TRUE(setSpacingSingle(p, 0.155f));  // 16 per cent, rounded, times 10
    EXPECT_EQ(+p.spacing, 160);
    // 16 per cent is already stored as 160, so the per-cent setter reports no change.
    EXPECT_FALSE(setSpacingPercent(p, 16));
    EXPECT_FLOAT_EQ(getSpacingSingle(p), 0.16f);

    // Gamma is stored in hundredths: 2.009 * 100 = 200.9 is stored as 200, not rounded up to 201.
    EXPECT_TRUE(setPrsGammaSingle(p, 2.009f));
    EXPECT_EQ(+p.prsGamma, 200);
    EXPECT_FALSE(setPrsGamma(p, 200));
    EXPECT_FLOAT_EQ(getPrsGammaSingle(p), 2.0f);
}

TEST(StrokeParam, SpacingNeverReachesZero)
{
    SStrokeParam p;
    initStrokeParam(p);
    // Zero, a fraction below the storage resolution, and negative and hugely negative fractions
    // all end at kMinStrokeSpacing, never 0.
    for (float v : {0.0f, 0.004f, -3.0f, -1e30f}) {
        setSpacingSingle(p, v);
        EXPECT_EQ(+p.spacing, kMinStrokeSpacing) << v;
    }
    // The per cent times 10 goes far past int32, yet the result stops at kMaxStrokeSpacing instead
    // of wrapping.
    setSpacingPercent(p, INT32_MAX);
    EXPECT_EQ(+p.spacing, kMaxStrokeSpacing);
}

// Whatever way a spacing arrives (the palette's per cent, a preset's
// fraction, a stream's record), it stays within the 16 bits the stroke-status
// records hold, so that every stroke can be recorded.
TEST(StrokeParam, SpacingStaysWithinWhatTheStrokeRecordHolds)
{
    struct Case {
        const char* how;
        int32_t percent;   // setSpacingPercent, when >= 0
        float fraction;    // else setSpacingSingle, when > 0
        int32_t stored;    // else a stored value, normalised
        int32_t want;
    };
    // Every path above the cap ends at 65530, which is 6553 per cent times 10 and the largest
    // multiple of 10 that fits in 16 bits; stored 65535 and 65536 are cut to it as well.
    const Case cases[] = {
        {"largest whole per cent", 6553, 0, 0, 65530}, {"one more per cent", 6554, 0, 0, 65530},
        {"a thousand times", 100000, 0, 0, 65530},     {"fraction 655.35", -1, 655.35f, 0, 65530},
        {"fraction 1000", -1, 1000.0f, 0, 65530},      {"stored 65535", -1, 0, 65535, 65530},
        {"stored 65536", -1, 0, 65536, 65530},         {"stored 100000", -1, 0, 100000, 65530},
        {"stored 65530", -1, 0, 65530, 65530},         {"stored 250", -1, 0, 250, 250},
    };
    for (const Case& c : cases) {
        SStrokeParam p;
        initStrokeParam(p);
        if (c.percent >= 0) {
            setSpacingPercent(p, c.percent);
        } else if (c.fraction > 0) {
            setSpacingSingle(p, c.fraction);
        } else {
            // Writes the field directly, as a read record would, so only normalizeStrokeParam
            // bounds it.
            p.spacing = c.stored;
            normalizeStrokeParam(p);
        }
        EXPECT_EQ(+p.spacing, c.want) << c.how;
        // Both record builders must accept the bounded spacing and carry it over unchanged.
        SEvPen4StrokeParam r4{};
        SEvPen5StrokeParam r5{};
        ASSERT_TRUE(evStatus::makePen4StrokeParam(r4, p)) << c.how;
        ASSERT_TRUE(evStatus::makePen5StrokeParam(r5, p)) << c.how;
        EXPECT_EQ(+r4.spacing, c.want) << c.how;
        EXPECT_EQ(+r5.spacing, c.want) << c.how;
    }
}

TEST(StrokeParam, NormalizeKeepsValidRecordsAndBoundsHostileOnes)
{
    SStrokeParam p;
    initStrokeParam(p);
    // A record already within every limit: normalize must return false and leave every byte as it
    // was.
    p.enbPrsOpaque = 1;
    p.smooth = kMaxSmoothLevel;
    p.interpolateType = iptLinear;
    const SStrokeParam valid = p;
    EXPECT_FALSE(normalizeStrokeParam(p));
    EXPECT_EQ(std::memcmp(&p, &valid, sizeof p), 0);

    // Fields in order: switches 7 and 200 become 1, opacity -5 becomes 0, spacing 0 becomes the
    // minimum, smooth INT32_MAX becomes kMaxSmoothLevel, and interpolation 9 falls back to
    // B-spline; gamma -300, the R fields and the last three pass through untouched.
    SStrokeParam bad{7, 200, -5, -300, 0, -1, -1, INT32_MAX, 9, 1, 2, 3};
    EXPECT_TRUE(normalizeStrokeParam(bad));
    const SStrokeParam want{1, 1, 0, -300, kMinStrokeSpacing, -1, -1, kMaxSmoothLevel, iptBSpline, 1, 2, 3};
    EXPECT_EQ(std::memcmp(&bad, &want, sizeof bad), 0);

    // Negative smooth goes to 0, opacity above 1000 goes to 1000, and the most negative spacing
    // goes to the minimum instead of wrapping.
    SStrokeParam neg = valid;
    neg.smooth = -4;
    neg.opaque = 5000;
    neg.spacing = INT32_MIN;
    normalizeStrokeParam(neg);
    EXPECT_EQ(+neg.smooth, 0);
    EXPECT_EQ(+neg.opaque, 1000);
    EXPECT_EQ(+neg.spacing, kMinStrokeSpacing);
}
