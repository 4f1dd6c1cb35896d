/*
 * Checks the layer blend-mode tables against fixed pixel values. Each mode has a per-pixel put, an
 * alpha-weighted put and a merge (mix) routine, and every one is run on pixel pairs and compared
 * with the expected results. The table rows are checked for name, background colour, initial
 * colour and flags. The lookup helpers are tested on out-of-range modes, and the version-gated
 * merge shortcuts are checked against the fallback taken when none applies.
 */
#include "document/layer_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "raster/blend_ops.h"

namespace {

// Runs a pixel operator on a single destination pixel and returns the result. The operator changes
// `p` in place; `w` is the weight, where 255 applies fully and 0 leaves the destination as it was.
uint32_t run(fptrPixelPut4core fn, uint32_t dst, uint32_t c, uint32_t w)
{
    sBGRA p;
    p.all = dst;
    fn(&p, c, w);
    return p.all;
}

// Destination (R 200, G 100, B 0) opaque; source (R 64, G 200, B 255).
constexpr uint32_t kD = 0xFFC86400, kS = 0xFF40C8FF;
// These use the same colours as kD and kS, but with alpha 0x80 (half) or 0x00 (clear), so the
// alpha handling can be tested apart from the colour maths.
constexpr uint32_t kDHalf = 0x80C86400, kSHalf = 0x8040C8FF, kSClear = 0x0040C8FF;
// A second pair hitting the other branches (s = 0, s = 128, d = 255); the
// destination alpha 0x80 must survive every put.
constexpr uint32_t kD2 = 0x801EFF80, kS2 = 0x3C00800A;

}  // namespace

// Expected values worked out from each mode's formula.
TEST(LayerMode, EveryOperatorOnPixelPairs)
{
    struct Row {
        TLayerMode mode;
        uint32_t put;       // fnPut(kD, kS, 255)
        uint32_t put2;      // fnPut(kD2, kS2, 255)
        uint32_t putAHalf;  // fnPutA(kD, kSHalf, 255): weight 128
        uint32_t mixHalf;   // mix(kDHalf, kSHalf, 255)
        uint32_t mixEmpty;  // mix(transparent black, kSHalf, 255)
    };
    // For example, LM_MUL's put multiplies each channel and divides by 255. R is 200·64/255 ≈ 50 =
    // 0x32, G is 100·200/255 ≈ 78 = 0x4E, and B is 0. That gives 0xFF324E00.
    const Row rows[] = {
        {LM_MUL, 0xFF324E00, 0x80008005, 0xFF7D5900, 0xC0687E55, 0x8040C8FF},
        {LM_ADD, 0xFFFFFFFF, 0x801EFF8A, 0xFFE8C880, 0xFF849680, 0x8040C8FF},
        {LM_SUB, 0xFF880000, 0x801E7F76, 0xFFA80000, 0xFF849680, 0x8040C8FF},
        {LM_STD, 0xFF40C8FF, 0x8000800A, 0xFF839680, 0xBF6DA6AA, 0x8040C8FF},
        {LM_SCR, 0xFFD6DEFF, 0x801EFF85, 0xFFCFA180, 0xC09FAEAA, 0x8040C8FF},
        {LM_OVLY, 0xFFAC9C00, 0x8000FF0A, 0xFFB98000, 0xC0B8C07C, 0x80BBFFFF},
        {LM_HARDLIGHT, 0xFF64BCFF, 0x8000FF0A, 0xFF959080, 0xC0A0CBD3, 0x80BBFFFF},
        {LM_SOFTLIGHT, 0xFFB28500, 0x8004FF45, 0xFFBC7400, 0xC0C4AA7C, 0x80DBFFFF},
        {LM_DIF, 0xFF8864FF, 0x801E7F76, 0xFFA76480, 0xC05A85AA, 0x8040C8FF},
        {LM_EXCLUSION, 0xFFA490FF, 0x801E7F80, 0xFFB57A80, 0xC08E93AA, 0x803FC7FF},
        {LM_DARK, 0xFF406400, 0x8000800A, 0xFF836400, 0xC0C1EBA8, 0x80FFFFFF},
        {LM_LIGHT, 0xFFC8C8FF, 0x801EFF80, 0xFFC89680, 0xC085A6AA, 0x8040C8FF},
        {LM_BURN, 0xFF243A00, 0x8000FF00, 0xFF754E00, 0xC0F5DCA8, 0x80FFFFFF},
        {LM_DODGE, 0xFFFFFF00, 0x801EFF85, 0xFFE3B100, 0xC09AB900, 0x80000000},
        {LM_HUE, 0xFF1397CD, 0x8027FF38, 0xFF6D7D66, 0xC0FFF4D9, 0x80FFFFFF},
        {LM_SATURATION, 0xFFC56506, 0x8087C3A1, 0xFFC66403, 0xC0FFE9A2, 0x80FFFFFF},
        {LM_COLOR, 0xFF1B95C6, 0x8061E16B, 0xFF717C63, 0xC0F3FBEB, 0x80FFFFFF},
        {LM_LUMINOSITY, 0xFFF7932F, 0x80007734, 0xFFDF7B17, 0xC0FFDFAC, 0x80FFFFFF},
        {LM_SUBNEG, 0xFF092D00, 0x80008000, 0xFF694900, 0xC0AFC7A8, 0x80FFFFFF},
        {LM_LINEARLIGHT, 0xFF48F4FE, 0x8000FF00, 0xFF87AC7F, 0xC082F4D3, 0x807DFFFF},
        {LM_VIVIDLIGHT, 0xFF92E7FF, 0x8000FF00, 0xFFACA580, 0xC0FFFFFD, 0x80FFFFFF},
        {LM_PINLIGHT, 0xFF8091FF, 0x8000FF14, 0xFFA37A80, 0xC0C0ABD3, 0x80FDFFFF},
    };
    // The row count must equal LM_MAX_NUM, so that every mode index in the table can be compared
    // with a row.
    ASSERT_EQ(std::size(rows), size_t(LM_MAX_NUM));
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << int(r.mode));
        // The table is indexed by mode, and each entry's own `mode` field must agree with its
        // index.
        const SLayerParam& p = tblLayerParam[r.mode];
        const fptrPixelPut4core mix = tblLayerMix[r.mode];
        EXPECT_EQ(p.mode, r.mode);
        EXPECT_EQ(run(p.fnPut, kD, kS, 255), r.put);
        EXPECT_EQ(run(p.fnPut, kD2, kS2, 255), r.put2);
        // Weight 0 must leave the destination untouched in every mode.
        EXPECT_EQ(run(p.fnPut, kD, kS, 0), kD);
        // fnPutA weighs by the source alpha: opaque as fnPut, transparent not at all.
        EXPECT_EQ(run(p.fnPutA, kD, kS, 255), r.put);
        // With source alpha 128, LM_STD moves each channel about half way. For R, 200 + (64 −
        // 200)·128/255 ≈ 131 = 0x83, which gives 0xFF839680.
        EXPECT_EQ(run(p.fnPutA, kD, kSHalf, 255), r.putAHalf);
        EXPECT_EQ(run(p.fnPutA, kD, kSClear, 255), kD);
        // Both opaque: the mix is the put, but for subtract, which merges by adding.
        EXPECT_EQ(run(mix, kD, kS, 255), r.mode == LM_SUB ? 0xFFFFFFFFu : r.put);
        // Both pixels have alpha 128, so the merged alpha is the union. 128 + 128 − 128·128/255 ≈
        // 192 = 0xC0 for most rows, while the ADD and SUB rows saturate to 0xFF.
        EXPECT_EQ(run(mix, kDHalf, kSHalf, 255), r.mixHalf);
        // Merging onto fully transparent black yields alpha 0x80 in every row; only the colour
        // depends on the mode.
        EXPECT_EQ(run(mix, 0x00000000, kSHalf, 255), r.mixEmpty);
        // Opacity 0 keeps the destination alpha.
        EXPECT_EQ(run(mix, kDHalf, kS, 0) >> 24, kDHalf >> 24);
    }
}

TEST(LayerMode, TableRows)
{
    struct Row {
        const char* name;
        uint32_t bg, c0;
        bsMixTypeFlag flags;
    };
    // These are shorthand flag sets shared by the rows below.
    const bsMixTypeFlag cn = mtfComplex | mtfNeutral, gray = mtfComplex | mtfInitGray | mtfNeutral,
                        hls = mtfComplex | mtfInitSrc | mtfHLS;
    const Row rows[LM_MAX_NUM] = {
        {"乗算", 0xFFFFFF, 0xFFFFFF, mtfNeutral},
        {"加算", 0x000000, 0x000000, mtfNeutral},
        {"減算", 0x000000, 0xFFFFFF, mtfNega | mtfNeutral},
        {"標準", 0xFFFFFF, 0x000000, 0},
        {"スクリーン", 0x000000, 0x000000, cn},
        {"オーバーレイ", 0x7F7F7F, 0x7F7F7F, gray},
        {"ハードライト", 0x7F7F7F, 0x7F7F7F, gray},
        {"ソフトライト", 0x7F7F7F, 0x7F7F7F, gray},
        {"差の絶対値", 0x000000, 0x000000, cn},
        {"除外", 0x000000, 0x000000, cn},
        {"比較(暗)", 0xFFFFFF, 0xFFFFFF, cn},
        {"比較(明)", 0x000000, 0x000000, cn},
        {"焼き込み", 0xFFFFFF, 0xFFFFFF, cn},
        {"覆い焼き", 0x000000, 0x000000, cn},
        {"色相", 0x000000, 0xFFFFFF, hls},
        {"彩度", 0x000000, 0xFFFFFF, hls},
        {"カラー", 0x000000, 0xFFFFFF, hls},
        {"輝度", 0x000000, 0xFFFFFF, hls},
        {"減算(ネガ)", 0xFFFFFF, 0xFFFFFF, mtfNeutral},
        {"リニアライト", 0x7F7F7F, 0x7F7F7F, gray},
        {"ビビッドライト", 0xFFFFFF, 0xFFFFFF, mtfComplex},
        {"ピンライト", 0x7F7F7F, 0x7F7F7F, gray},
    };
    // Pins the numeric values of the first standard mode and the last mode, so that the row order
    // below lines up with the table indices.
    EXPECT_EQ(LM_STD, 3);
    EXPECT_EQ(LM_PINLIGHT, 21);
    for (int m = 0; m < LM_MAX_NUM; ++m) {
        SCOPED_TRACE(m);
        const SLayerParam& p = tblLayerParam[m];
        ASSERT_NE(p.name, nullptr);  // loaded when the module started
        EXPECT_STREQ(p.name, rows[m].name);
        std::string name;
        EXPECT_TRUE(getLayerModeName(m, name));
        EXPECT_EQ(name, rows[m].name);
        EXPECT_EQ(p.bg.all, rows[m].bg);  // alpha 0
        EXPECT_EQ(getLayerModeBgColor(m), rows[m].bg);
        EXPECT_EQ(p.c0.all, rows[m].c0);
        EXPECT_EQ(p.flags, rows[m].flags);
    }
}

TEST(LayerMode, LookupsRejectBadModes)
{
    EXPECT_EQ(getLayerModeInfo(LM_HUE), &tblLayerParam[LM_HUE]);
    EXPECT_EQ(getLayerModeInfo(128 + LM_HUE), &tblLayerParam[LM_HUE]);  // masked with 127
    // Modes are masked with 127 before lookup. So 22 (the first index past the table), 150 (which
    // becomes 22), and 127, 255 and −1 (which all become 127) must all be rejected.
    for (int bad : {22, 127, 150, 255, -1}) {
        EXPECT_EQ(getLayerModeInfo(bad), nullptr) << bad;
        std::string name = "x";
        EXPECT_FALSE(getLayerModeName(bad, name));
        // On failure the output string is cleared rather than left holding its old contents.
        EXPECT_TRUE(name.empty());
        // An unknown mode gets white with alpha 0 as its background.
        EXPECT_EQ(getLayerModeBgColor(bad), 0x00FFFFFFu);
    }
}

TEST(LayerMode, MixShortcutsByVersion)
{
    struct Case {
        int dst, src, ver;
        fptrPixelPut4core expect;
    };
    // The shortcut depends on the version. MUL over MUL is found from version 0 and SUB over SUB
    // from version 1. STD over MUL is found only from version 2, and STD over STD and ADD over ADD
    // only from version 3. ADD over SUB has none.
    const Case cases[] = {
        {LM_MUL, LM_MUL, 0, blendOps::mixMultiply}, {LM_SUB, LM_SUB, 1, blendOps::mixAddSub},
        {LM_SUB, LM_SUB, 3, blendOps::mixAddSub},   {LM_STD, LM_MUL, 1, nullptr},
        {LM_STD, LM_MUL, 2, blendOps::mixMultiply}, {LM_MUL, LM_STD, 2, blendOps::mixNormal},
        {LM_STD, LM_STD, 1, nullptr},               {LM_STD, LM_STD, 2, nullptr},
        {LM_STD, LM_STD, 3, blendOps::mixNormal},   {LM_ADD, LM_ADD, 2, nullptr},
        {LM_ADD, LM_ADD, 3, blendOps::mixAddSub},   {LM_ADD, LM_SUB, 3, nullptr},
        {0x100 + LM_MUL, 0x200 + LM_MUL, 0, blendOps::mixMultiply},  // only the low bytes count
    };
    for (const Case& c : cases) {
        const SMixShortcut* r = findMixShortcut(c.dst, c.src, c.ver);
        // `findMixShortcut` returns the matching entry or null; only the entry's `fnMix` is
        // compared.
        EXPECT_EQ(r ? r->fnMix : nullptr, c.expect) << c.dst << " " << c.src << " " << c.ver;
    }
    // Without a shortcut a merge takes the source mode's own routine.
    EXPECT_EQ(tblLayerMix[LM_SUB], blendOps::mixAddSub);
    EXPECT_EQ(tblLayerMix[LM_STD], blendOps::mixNormal);
}
