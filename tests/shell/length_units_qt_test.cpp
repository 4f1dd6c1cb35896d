/*
 * Checks the length-unit helpers and the new-document size table against worked numbers.
 * convertUnit goes between inch, cm, mm and pixel through the resolution, while getSizeRange and
 * getResolutionRange derive their limits from an 8 to 10000 pixel span. The newDoc functions turn
 * size types into pixel sizes and into list rows with separators, and go back from a width and
 * height to the built-in size they match.
 */
#include "raster/length_units.h"
#include "shell/new_doc_sizes.h"

#include <gtest/gtest.h>

namespace {

TEST(LengthUnits, ConversionTable)
{
    struct Case {
        TUnitType from, to;
        float value, dpi, expected;
    };
    const Case cases[] = {
        {utinch, utpixel, 1, 350, 350},     {utpixel, utinch, 350, 350, 1},   {utinch, utcm, 1, 350, 2.54f},
        {utinch, utmm, 1, 350, 25.4f},      {utcm, utinch, 2.54f, 72, 1},     {utmm, utinch, 25.4f, 72, 1},
        {utcm, utmm, 3.5f, 72, 35},         {utmm, utcm, 35, 72, 3.5f},       {utpixel, utcm, 350, 350, 2.54f},
        {utpixel, utmm, 512, 72, 180.62222f}, {utmm, utpixel, 297, 150, 1753.937f}, {utcm, utpixel, 2.54f, 300, 300},
        {utpixel, utpixel, 7, 0, 7},        {utmm, utmm, 7, 0, 7},
    };
    // Pixels go through inches at the given dpi: 512 px at 72 dpi is 7.111 in, or 180.622 mm; 297
    // mm at 150 dpi is 11.693 in, or 1753.94 px. Same-unit cases pass the value through even at
    // dpi 0.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zBUnit::convertUnit(c.from, c.to, c.value, c.dpi), c.expected)
            << int(c.from) << "->" << int(c.to) << " " << c.value << " at " << c.dpi;
    // Per cent has no conversion: the value passes unchanged, never divided by a resolution.
    EXPECT_EQ(zBUnit::convertUnit(utpercent, utpixel, 50, 0), 50);
    EXPECT_STREQ(zBUnit::unitShortName(utmm), "mm");
    EXPECT_STREQ(zBUnit::unitShortName(utpercent), "%");
}

TEST(LengthUnits, SizeAndResolutionRanges)
{
    float lo = 0, hi = 0;
    // In millimetres the limits are 8 and 10000 pixels converted at 72 dpi: 8 / 72 × 25.4 = 2.822
    // and 10000 / 72 × 25.4 = 3527.78.
    zBUnit::getSizeRange(lo, hi, utmm, 72);
    EXPECT_NEAR(lo, 2.8222f, 1e-3);
    EXPECT_NEAR(hi, 3527.78f, 1e-2);
    zBUnit::getSizeRange(lo, hi, utpixel, 150);
    EXPECT_EQ(lo, 8);
    EXPECT_EQ(hi, 10000);

    struct Case {
        float inches, lo, hi;
    };
    // The resolution range keeps the size between 8 and 10000 pixels within 72..600 dpi: 0.05 in
    // needs at least 8 / 0.05 = 160; 40 in allows at most 10000 / 40 = 250, 20 in allows 500, and
    // 14 in (714) is capped at 600.
    const Case cases[] = {{10, 72, 600}, {0.05f, 160, 600}, {40, 72, 250}, {14, 72, 600}, {20, 72, 500}};
    for (const Case& c : cases) {
        zBUnit::getResolutionRange(lo, hi, c.inches);
        EXPECT_FLOAT_EQ(lo, c.lo) << c.inches;
        EXPECT_FLOAT_EQ(hi, c.hi) << c.inches;
    }
}

TEST(NewDocumentSizes, TableAgainstPixelSizes)
{
    struct Case {
        TDocumentSizeType t;
        int w, h;
    };
    // Pixel sizes worked out by hand from the millimetre/inch sizes at 150 ppi.
    const Case cases[] = {
        {dstCustom, 512, 512},  {dstUser1, 640, 480}, {dstQVGA, 320, 240},     {dstUXGA, 1600, 1200},
        {dstA4, 1754, 1240},    {dstA6, 874, 620},    {dstB4_JIS, 2150, 1518}, {dstLETTER, 1650, 1275},
        {dstLEGAL, 2100, 1275}, {dstL, 750, 526},     {dst11x14, 2100, 1650},  {dstJP_POSTCARD, 874, 591},
    };
    for (const Case& c : cases) {
        const newDoc::TDocumentSize& s = newDoc::builtInSize(c.t);
        // At 150 ppi, A4's 297 by 210 mm gives 1753.9 by 1240.2, rounded to 1754 by 1240.
        EXPECT_EQ(newDoc::roundedPixels(s.width, s.unit, float(s.dpi)), c.w) << c.t;
        EXPECT_EQ(newDoc::roundedPixels(s.height, s.unit, float(s.dpi)), c.h) << c.t;
    }
}

TEST(NewDocumentSizes, ListItemsSkipSeparators)
{
    // Custom, the five user settings, then a separator after each group.
    EXPECT_EQ(newDoc::sizeTypeToItem(dstCustom), 0);
    // Item 1 is the separator after Custom, so it maps to no size type; the five user entries take
    // items 2 to 6, a separator takes 7, and QVGA starts the next group at 8.
    EXPECT_EQ(newDoc::itemToSizeType(1), -1);
    EXPECT_EQ(newDoc::sizeTypeToItem(dstUser1), 2);
    EXPECT_EQ(newDoc::sizeTypeToItem(dstQVGA), 8);
    EXPECT_EQ(newDoc::sizeTypeToItem(dst11x14), newDoc::kItemCount - 1);
    int separators = 0;
    for (int item = 0; item < newDoc::kItemCount; ++item) {
        const int t = newDoc::itemToSizeType(item);
        if (t < 0) {
            ++separators;
            continue;
        }
        // Each row that is not a separator maps back to itself, so the two functions are inverse
        // on sizes.
        EXPECT_EQ(newDoc::sizeTypeToItem(TDocumentSizeType(t)), item);
    }
    EXPECT_EQ(separators, newDoc::kGroupCount - 1);
    EXPECT_EQ(newDoc::itemToSizeType(-1), -1);
    // Items outside 0..kItemCount-1 also map to -1.
    EXPECT_EQ(newDoc::itemToSizeType(newDoc::kItemCount), -1);
}

TEST(NewDocumentSizes, FindSizeMatchesByPixelsOrPhysicalSize)
{
    struct Case {
        float w;
        TUnitType wu;
        float h;
        TUnitType hu;
        float dpi;
        TDocumentSizeType t;
        bool turned;
    };
    const Case cases[] = {
        {1240, utpixel, 1754, utpixel, 150, dstA4, true},
        {1754, utpixel, 1240, utpixel, 150, dstA4, false},
        {297, utmm, 210, utmm, 300, dstA4, false},           // paper sizes match whatever the resolution
        {29.7f, utcm, 8.2677f, utinch, 72, dstA4, false},    // each side in its own unit
        {640, utpixel, 480, utpixel, 300, dstVGA, false},    // the user settings are never matched
        {480, utpixel, 640, utpixel, 72, dstVGA, true},
        {8.5f, utinch, 11, utinch, 150, dstLETTER, true},
        {513, utpixel, 512, utpixel, 72, dstCustom, false},
    };
    for (const Case& c : cases) {
        // turned reports a match with width and height swapped: A4 is kept as 1754 by 1240 at 150,
        // so 1240 by 1754 matches turned, and letter stands as 11 by 8.5 inches; 513 by 512
        // matches nothing and falls back to custom.
        const newDoc::SSizeMatch m = newDoc::findSizeType(c.w, c.wu, c.h, c.hu, c.dpi);
        EXPECT_EQ(m.type, c.t) << c.w << " x " << c.h;
        EXPECT_EQ(m.turned, c.turned) << c.w << " x " << c.h;
    }
}

}  // namespace
