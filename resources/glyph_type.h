// The kinds of tool and option glyph. The glyph strip holds one image per kind
// in this order and tables keep a kind as one byte, so the order is fixed.
#pragma once

#include <cstdint>

// Numbers the tool and option glyph kinds from 0 to 95. The glyph strip holds one image per kind
// in this order, and each kind fits in one byte because the enum's underlying type is
// std::uint8_t. zbGlyphTypeCount holds 96, and the static_assert ties it to the last enumerator
// plus one, so adding a kind without raising the count, or the other way round, stops the build. A
// new kind goes after zgOptDst, because inserting one earlier shifts every later number that the
// strip and the byte tables rely on.
enum TzBGlyphType : std::uint8_t {
    zgPencil5,                   // 0
    zgPencil4,                   // 1
    zgPencil1,                   // 2
    zgEraser5,                   // 3
    zgSeedEraser,                // 4
    zgEraser4,                   // 5
    zgEraser1,                   // 6
    zgWaterColor5,               // 7
    zgWaterColor4,               // 8
    zgWaterColor1,               // 9
    zgAirBrush5,                 // 10
    zgAirBrush4,                 // 11
    zgAirBrush1,                 // 12
    zgBlur4,                     // 13
    zgBlur1,                     // 14
    zgFingertip4,                // 15
    zgFingertip1,                // 16
    zgSpread4,                   // 17
    zgBurn4,                     // 18
    zgBurn1,                     // 19
    zgDodge4,                    // 20
    zgDodge1,                    // 21
    zgDrawLocus,                 // 22
    zgDrawLine,                  // 23
    zgDrawCurve,                 // 24
    zgDrawMultiLine,             // 25
    zgDrawRectangle,             // 26
    zgDrawEllipse,               // 27
    zgDrawPolygon,               // 28
    zgFillRectangle,             // 29
    zgFillEllipse,               // 30
    zgFillPolygon,               // 31
    zgFillLasso,                 // 32
    zgSeedFill,                  // 33
    zgGradient,                  // 34
    zgSelectRectangle,           // 35
    zgSelectEllipse,             // 36
    zgSelectPolygon,             // 37
    zgSelectLasso,               // 38
    zgMagicWand,                 // 39
    zgMoveLayer,                 // 40
    zgMoveLayerWithSelection,    // 41
    zgFillText,                  // 42
    zgSelectText,                // 43
    zgCrop,                      // 44
    zgSpuit,                     // 45
    zgGrabber,                   // 46
    zgDegree,                    // 47
    zgZoom,                      // 48
    zgDensity,                   // 49
    zgCreate,                    // 50
    zgDelete,                    // 51
    zgSave,                      // 52
    zgAntiAlias,                 // 53
    zgBrushSpace,                // 54
    zgPrsDensity,                // 55
    zgPrsRadius,                 // 56
    zgNibRadius,                 // 57
    zgNibMinRadius,              // 58
    zgGradNone,                  // 59
    zgGradUse,                   // 60
    zgGradUnUse,                 // 61
    zgToneNone,                  // 62
    zgToneUse,                   // 63
    zgToneUnUse,                 // 64
    zgGradLinear,                // 65
    zgGradRadial,                // 66
    zgGradCircular,              // 67
    zgGradReturn,                // 68
    zgGradRepeat,                // 69
    zgGradInfinity,              // 70
    zgGradRemind,                // 71
    zgZoomIn,                    // 72
    zgZoomOut,                   // 73
    zgDisplayGrid,               // 74
    zgColSampAreaS,              // 75
    zgColSampCircleA,            // 76
    zgColSampCircleS,            // 77
    zgColSampSlider,             // 78
    zgFlat,                      // 79
    zgAdd,                       // 80
    zgOffsetX,                   // 81
    zgOffsetY,                   // 82
    zgInvert,                    // 83
    zgProtectAlpha,              // 84
    zgExtend,                    // 85
    zgEventLock,                 // 86
    zgPlay,                      // 87
    zgPause,                     // 88
    zgStep,                      // 89
    zgStop,                      // 90
    zgMenu,                      // 91
    zgOptDat,                    // 92
    zgOptScale,                  // 93
    zgOptScaleFix,               // 94
    zgOptDst,                    // 95
};

inline constexpr int zbGlyphTypeCount = 96;
static_assert(zgOptDst + 1 == zbGlyphTypeCount);
