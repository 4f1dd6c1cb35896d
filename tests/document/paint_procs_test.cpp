/*
 * Tests the per-pixel put procedures. It checks the falloff and gamma tables, and how
 * setupPixelProcs picks one of eight put variants from the stroke's tone and gradation flags and
 * the window's mask. It also checks the order of mask, then tone, then put, and how protection and
 * level-one playback pick the base put. Bounded channel and image puts and the pointer saver are
 * covered too. Small fake window, mask, tone and paper classes supply the inputs. All of these
 * tests change process-wide function pointers and tables, which the fixture resets after each
 * test.
 */
#include "document/paint_procs.h"

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "raster/paper_pixel.h"

using namespace Paper;

namespace {

// A mask whose value is 128 everywhere inside a 4 x 4 image.
class FakeMask : public IPaintMask {
public:
    // Feeds hasMask; when false, setupPixelProcs takes the non-mask variants even though
    // activeMask still returns this mask.
    bool pixels = true;
    // Records where effectMask was last asked, so a test can see that the window's mask offset was
    // added; mutable because effectMask is const.
    mutable TPoint lastAt{-99, -99};
    bool hasMask() const override { return pixels; }
    uint32_t effectMask(int32_t x, int32_t y, uint32_t a) const override
    {
        lastAt = {x, y};
        // Outside the 4 x 4 image the weight is 0, which is how a put at x 10 is blocked.
        if (x < 0 || y < 0 || x >= 4 || y >= 4) return 0;
        // Inside, the weight is scaled by 128/255: 255 becomes 128, and 128 becomes 64.
        return stdPaint::mul255(a, 128);
    }
};

// Halves the weight on even columns, blocks odd ones.
class FakeTone : public IScreenTone {
public:
    // Odd columns give 0 and even ones half the weight, so 64 becomes 32.
    uint32_t effectScreenTone(int32_t x, int32_t, uint32_t a) const override { return (x & 1) ? 0 : a / 2; }
};

class FakeWindow : public IPaintWindow {
public:
    FakeMask mask;
    FakeTone tone;
    bool selection = true;  // the paper's bEnbMask
    bool useTone = true;
    TPoint ofs{0, 0};
    sRGBA grad{};
    // With selection off this returns null, so no mask variant is chosen whatever the mask's
    // pixels say.
    const IPaintMask* activeMask() const override { return selection ? &mask : nullptr; }
    TPoint maskOffset() const override { return ofs; }
    // Turning useTone off returns null, which lets coverage pass the tone step unchanged.
    const IScreenTone* toneMngr() const override { return useTone ? &tone : nullptr; }
    sRGBA calcGradColor(int32_t, int32_t) const override { return grad; }
};

class FakeSetupPaper : public IStrokeSetupPaper {
public:
    // Defaults are layers present, layer not protected and no level-1 playback; the protection
    // test flips the last two.
    bool layers = true, protect = false, level1 = false;
    bool hasLayers() const override { return layers; }
    bool activeLayerProtected() const override { return protect; }
    bool playsBackLevel1() const override { return level1; }
};

class PaintProcsTest : public ::testing::Test {
protected:
    // Wires the tables and the stroke's procedure slots (such as makeCurveTable) before each test.
    void SetUp() override { initPixelProcs(); }
    // Every test leaves global put pointers and the air map changed. Resetting them to the plain
    // variants and a forced linear map keeps the tests independent of their order.
    void TearDown() override
    {
        setActiveDrawWindow(nullptr);
        fnPutCh = putProcs::chPlain;
        fnPutTC = putProcs::tcPlain;
        fnPutAlpha = alphaPutMax;
        fnPutBase = stdPaint::putAlphaRGB;
        setExPutProcs(nullptr, nullptr);
        // The forced rebuild also undoes direct edits to tblAirMap made by a test.
        selectAirMap(nullptr, ABMAP_LINEAR, true);
    }
    FakeWindow win;
    TStroke stroke;
};

sBGRA px(uint32_t v)
{
    sBGRA p;
    p.all = v;
    return p;
}

}  // namespace

TEST_F(PaintProcsTest, FalloffTables)
{
    struct Case {
        eAirMap kind;
        int32_t i;
        int32_t expected;
    };
    // Entry 0 is 0xFF0000 and entry 2047 is 0 for every kind; the flat kind holds 0xFF0000 through
    // entry 1844 and first drops at 1845.
    const Case cases[] = {
        {ABMAP_LINEAR, 0, 0xFF0000},     {ABMAP_LINEAR, 2047, 0},         {ABMAP_LINEAR, 1024, 8351758},
        {ABMAP_FLAT90, 0, 0xFF0000},     {ABMAP_FLAT90, 1843, 0xFF0000},  {ABMAP_FLAT90, 1844, 0xFF0000},
        {ABMAP_FLAT90, 1845, 16629356},  {ABMAP_FLAT90, 2047, 0},         {ABMAP_CIRCLE, 0, 0xFF0000},
        {ABMAP_CIRCLE, 2047, 0},         {ABMAP_ROUNDTOP, 0, 0xFF0000},   {ABMAP_ROUNDTOP, 2047, 0},
        {ABMAP_PINTOP, 0, 0xFF0000},     {ABMAP_PINTOP, 2047, 0},
    };
    for (const Case& c : cases) {
        makeAirMap(c.kind);
        EXPECT_EQ(tblAirMap[c.i], c.expected) << "kind " << int(c.kind) << " entry " << c.i;
    }
    // Shapes between the ends: the round top sits above the line, the pin top below.
    makeAirMap(ABMAP_ROUNDTOP);
    const int32_t round = tblAirMap[512];
    makeAirMap(ABMAP_PINTOP);
    const int32_t pin = tblAirMap[512];
    makeAirMap(ABMAP_LINEAR);
    EXPECT_GT(round, tblAirMap[512]);
    EXPECT_LT(pin, tblAirMap[512]);
    // A kind beyond the five builders (from a settings file) builds the line.
    makeAirMap(static_cast<eAirMap>(9));
    EXPECT_EQ(tblAirMap[1024], 8351758);
}

TEST_F(PaintProcsTest, SelectAirMapRebuildsOnlyWhenForcedOrChanged)
{
    // A forced build gives a known table, then entry 7 is poked so a later rebuild can be
    // detected.
    selectAirMap(nullptr, ABMAP_LINEAR, true);
    tblAirMap[7] = 12345;
    // The same kind without force does not rebuild, yet the stroke still records the kind.
    selectAirMap(&stroke, ABMAP_LINEAR, false);
    EXPECT_EQ(tblAirMap[7], 12345);
    EXPECT_EQ(stroke.m_abMap, ABMAP_LINEAR);
    selectAirMap(nullptr, ABMAP_LINEAR, true);
    EXPECT_NE(tblAirMap[7], 12345);

    // A different kind rebuilds without force and updates curAirMap.
    selectAirMap(&stroke, ABMAP_FLAT90, false);
    EXPECT_EQ(curAirMap, ABMAP_FLAT90);
    EXPECT_EQ(stroke.m_abMap, ABMAP_FLAT90);
    EXPECT_EQ(tblAirMap[1000], 0xFF0000);
}

TEST_F(PaintProcsTest, GammaCurveThroughTheStrokeSlot)
{
    // tblCurve is global, so it is saved here and restored at the end.
    const auto saved = tblCurve;
    std::array<int32_t, 2048> t{};
    // Gamma 1.0 is a straight line from 0 at entry 0 to 65536 at entry 2047.
    makeGammaTable(t, 1.0);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2047], 65536);
    EXPECT_EQ(t[1024], 32784);  // 1024 / 2047 * 65536 = 32784.02
    makeGammaTable(t, 2.0);
    EXPECT_EQ(t[1024], 16400);  // 0.2502443 * 65536 = 16400.01

    // The stroke's slot must fill the global tblCurve with the same table makeGammaTable builds.
    ASSERT_NE(strokeProcs().makeCurveTable, nullptr);
    strokeProcs().makeCurveTable(2.0);
    EXPECT_EQ(tblCurve[1024], 16400);
    tblCurve = saved;
}

TEST_F(PaintProcsTest, EightWayChoice)
{
    struct Case {
        bool tone, grad, mask;
        fptrPutCh ch;
        fptrPutTC tc;
    };
    using namespace putProcs;
    // The mask picks the mask variants and the tone picks the tone variants. Gradation changes
    // only the true-colour put, so the channel put never has a gradient variant.
    const Case cases[] = {
        {false, false, false, chPlain, tcPlain},   {false, false, true, chMask, tcMask},
        {false, true, false, chPlain, tcGrad},     {false, true, true, chMask, tcGradMask},
        {true, false, false, chTone, tcTone},      {true, false, true, chMaskTone, tcMaskTone},
        {true, true, false, chTone, tcGradTone},   {true, true, true, chMaskTone, tcGradMaskTone},
    };
    setActiveDrawWindow(&win);
    for (const Case& c : cases) {
        stroke.m_bUseTone = c.tone;
        stroke.m_bUseGradation = c.grad;
        win.mask.pixels = c.mask;
        setupPixelProcs(stroke);
        EXPECT_EQ(fnPutCh, c.ch) << c.tone << c.grad << c.mask;
        EXPECT_EQ(fnPutTC, c.tc) << c.tone << c.grad << c.mask;
    }
    // With the selection not in force no mask variant is taken, mask or not.
    win.selection = false;
    stroke.m_bUseTone = false;
    stroke.m_bUseGradation = false;
    win.mask.pixels = true;
    setupPixelProcs(stroke);
    EXPECT_EQ(fnPutCh, chPlain);
    EXPECT_EQ(fnPutTC, tcPlain);
}

TEST_F(PaintProcsTest, VariantsApplyMaskThenToneThenPut)
{
    // This offset is added to the put coordinates before the mask is read, so (0, 0) reads the
    // mask at (1, 2).
    win.ofs = {1, 2};
    setActiveDrawWindow(&win);
    stroke.m_bUseTone = true;
    stroke.m_bUseGradation = true;
    stroke.m_bProtectMask = true;  // plain colour put: easy to follow
    win.grad.all = 0x800000FF;     // red in platform order, alpha 128
    setupPixelProcs(stroke);

    // Gradient colour replaces the dab colour, weight 255 * 128/255 = 128,
    // mask at (0+1, 0+2) gives 64, the tone at an even column 32.
    sBGRA p = px(0xFF000000);
    fnPutTC(&p, 0, 0, 0xFF00FF00, 255);
    const TPoint at = win.mask.lastAt;
    EXPECT_EQ(int(at.x), 1);
    EXPECT_EQ(int(at.y), 2);
    // Only the red byte changes, and alpha stays 0xFF because the protect mask keeps it.
    EXPECT_EQ(p.all, 0xFF000000u | (stdPaint::mulDiv255(255, 32) << 16));
    // The tone blocks odd columns; the mask blocks outside its image.
    p = px(0xFF000000);
    // Column 1 is odd, so the tone gives 0; column 10 is outside the mask image, so the mask gives
    // 0. Neither put changes the pixel.
    fnPutTC(&p, 1, 0, 0xFF00FF00, 255);
    fnPutTC(&p, 10, 0, 0xFF00FF00, 255);
    EXPECT_EQ(p.all, 0xFF000000u);

    uint8_t b = 0;
    // The channel put follows the same chain: 255 becomes 128 after the mask and 64 after the tone
    // at column 0.
    fnPutCh(&b, 0, 0, 255, 255);
    EXPECT_EQ(b, stdPaint::mul255(255, 64));

    // No tone manager: coverage passes through.
    win.useTone = false;
    stroke.m_bUseGradation = false;
    setupPixelProcs(stroke);
    b = 0;
    // Without a tone, odd column 1 is no longer blocked and gets the mask's 128.
    fnPutCh(&b, 1, 0, 255, 255);
    EXPECT_EQ(b, 128);
}

TEST_F(PaintProcsTest, ProtectionKeepsAlphaAndLevelOnePlaybackUsesThePlainPut)
{
    // With no protection the base put is pixelPutOver, which raises alpha: an empty pixel given
    // weight 128 ends with alpha 128.
    setupPixelProcs(stroke);
    EXPECT_EQ(fnPutBase, pixelPutOver);
    sBGRA p = px(0x00000000);
    fnPutTC(&p, 0, 0, 0xFFFFFFFF, 128);
    EXPECT_EQ(p.A, 128);

    FakeSetupPaper paper;
    paper.protect = true;
    // A protected active layer sets m_bProtectMask and selects putAlphaRGB, which leaves alpha at
    // 0 even at weight 200.
    setupStrokeProcs(stroke, &paper);
    EXPECT_TRUE(stroke.m_bProtectMask);
    EXPECT_EQ(fnPutBase, stdPaint::putAlphaRGB);
    p = px(0x00000000);
    fnPutTC(&p, 0, 0, 0xFFFFFFFF, 200);
    EXPECT_EQ(p.A, 0);

    paper.protect = false;
    paper.level1 = true;
    // Level-1 playback clears protection but still selects putAlphaRGB.
    setupStrokeProcs(stroke, &paper);
    EXPECT_FALSE(stroke.m_bProtectMask);
    EXPECT_EQ(fnPutBase, stdPaint::putAlphaRGB);
}

TEST_F(PaintProcsTest, StrokeSwitchesReachTheUnit)
{
    // The mask's pixels default to true and tone is off, so gradation through the stroke's switch
    // lands on tcGradMask, and resetStrokeProcs reselects the same variant.
    setActiveDrawWindow(&win);
    // The stroke's switches reselect through the slot initPixelProcs wired.
    stroke.m_bUseTone = false;
    stroke.switchGradation(true, true);
    EXPECT_EQ(fnPutTC, putProcs::tcGradMask);
    resetStrokeProcs(stroke);
    EXPECT_EQ(fnPutTC, putProcs::tcGradMask);
}

TEST_F(PaintProcsTest, BoundedDrawingPuts)
{
    setupPixelProcs(stroke);
    // Both surfaces are 3 x 2, so valid x is 0 to 2 and valid y is 0 to 1.
    TChannel ch(3, 2);
    ch.PixelFill(0);
    TMTC tc(3, 2);
    tc.fillAll(0xFF000000);
    // The exPutProc accessors return the bounded puts that setupPixelProcs registered.
    const fptrChannelPut chPut = channel::exPutProc();
    const fptrImagePut tcPut = TrueCnvs::exPutProc();
    EXPECT_EQ(chPut, putProcs::chBounded);
    // Out-of-range coordinates return false without writing; in range returns true and writes, and
    // neighbouring pixels stay as filled.
    EXPECT_FALSE(chPut(&ch, -1, 0, 255, 255));
    EXPECT_FALSE(chPut(&ch, 3, 0, 255, 255));
    EXPECT_FALSE(tcPut(&tc, 0, 2, 0xFFFFFFFF, 255));
    EXPECT_TRUE(chPut(&ch, 2, 1, 255, 255));
    EXPECT_TRUE(tcPut(&tc, 2, 1, 0xFFFFFFFF, 255));
    EXPECT_EQ(*channel::seekPixel8(ch, 2, 1), 255);
    EXPECT_EQ(tc.getColor(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(tc.getColor(1, 1), 0xFF000000u);
}

TEST_F(PaintProcsTest, SaverRestoresOnEveryPath)
{
    // The saver swaps fnPutBase to alphaErase for its scope and puts the old value back when
    // destroyed, both on return and when an exception leaves the scope.
    const auto temp = [](bool early) {
        CPixelProcSaver<fptrPixelPut4core> keep(fnPutBase, alphaErase);
        if (early) throw 1;
        return fnPutBase;
    };
    EXPECT_EQ(temp(false), alphaErase);
    // After the scope, fnPutBase is back to putAlphaRGB, the value TearDown sets.
    EXPECT_EQ(fnPutBase, stdPaint::putAlphaRGB);
    EXPECT_THROW(temp(true), int);
    EXPECT_EQ(fnPutBase, stdPaint::putAlphaRGB);
}
