// The single object that gives the control library its look: at start-up it
// reads the system colours from the widget palette (one table maps each
// system colour to a palette role), draws every small glyph from them, and
// chains itself into the application's message handler. Controls ask it for
// a glyph by kind and state and blend the glyph into their own surfaces;
// they never free or change it. The colours and glyphs stay fixed for the
// life of the program.
//
// Also here: the 3-D frames drawn on a painter, and the tab drawing of a
// surface, which use the same colours and tab pictures.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "controls/application_hooks.h"
#include "controls/system_colors.h"
#include "raster/memory_graphic.h"

class QPainter;
class QPalette;

namespace Appearance {

// A glyph in its three states.
using TGraphicGlyphSet = std::array<TMemoryGraphic, 3>;

class TAppearanceManager {
public:
    // Reads the colours (SetSysColor32), draws every glyph and installs the
    // message handler.
    TAppearanceManager();
    // Puts the previous message handler back.
    ~TAppearanceManager();
    TAppearanceManager(const TAppearanceManager&) = delete;
    TAppearanceManager& operator=(const TAppearanceManager&) = delete;

    // The colour globals from the application's palette (or the given one).
    static void SetSysColor32();
    static void SetSysColor32(const QPalette& palette);
    // Calls the handler that was installed before the manager; nothing else.
    void ApplicationMessage(QObject* receiver, QEvent* event, bool& Handled);

    // Indexes outside the ranges are outside the contract.
    TMemoryGraphic& GetPosImage(int32_t index) { return FPosImages[size_t(index)]; }  // 0..7
    TMemoryGraphic& GetTabImage(TTabState index) { return FTabImages[index]; }
    TMemoryGraphic& GetMenuImage(TGlyphState index) { return FMenuImages[index]; }
    TMemoryGraphic& GetArrowImage(int32_t kind, TGlyphState state) { return FArrowImages[size_t(kind)][state]; }
    TMemoryGraphic& GetCheckBoxImage(int32_t kind, TGlyphState state) { return FCheckBoxImages[size_t(kind)][state]; }
    TMemoryGraphic& GetEyeImage(int32_t kind, TGlyphState state) { return FEyeImages[size_t(kind)][state]; }

    TMessageEvent FOldMessage;
    std::array<TMemoryGraphic, 8> FPosImages;
    std::array<TMemoryGraphic, 2> FTabImages;
    std::array<TMemoryGraphic, 3> FMenuImages;
    std::array<TGraphicGlyphSet, 13> FArrowImages;
    std::array<TGraphicGlyphSet, 2> FCheckBoxImages;
    std::array<TGraphicGlyphSet, 2> FEyeImages;
    std::array<TMemoryGraphic, 2> FLinkImages;
    TMemoryGraphic FActiveImage;
    TMemoryGraphic FClippingImage;  // read directly by the layer list
};

// The singleton, valid between initAppearance and finalAppearance (the
// program calls them once a QApplication exists; repeated calls are counted).
extern TAppearanceManager* AppearanceManager;
void initAppearance();
void finalAppearance();

// ---- colours of the component library ----

// A colour 0x00BBGGRR, or a system colour 0xFF0000nn (nn its number);
// clNone (-1) means no colour where a fill is optional.
typedef int32_t TColor;
constexpr TColor clNone = -1;
constexpr TColor clWindowFrame = TColor(0xFF000000u | COLOR_WINDOWFRAME);
constexpr TColor clBtnShadow = TColor(0xFF000000u | COLOR_BTNSHADOW);
constexpr TColor clBtnHighlight = TColor(0xFF000000u | COLOR_BTNHIGHLIGHT);
constexpr TColor clBtnFace = TColor(0xFF000000u | COLOR_BTNFACE);
// The colour as 0x00BBGGRR, system colours looked up through the palette table.
uint32_t ColorToRGB(TColor color);
// A system colour number as TColor32 (alpha 255) from the palette table; 0 for an unknown number.
TColor32 sysColor32(int32_t index, const QPalette& palette);

// ---- frames on a painter ----

// Top-left colour up the left column and along the top row, bottom-right
// colour down the right column and back along the bottom row (each leaving
// out its last point), then the interior filled unless fill is clNone.
void drawFrame3D(QPainter& canvas, const TRectL& r, TColor topLeft, TColor bottomRight, TColor fill);
void drawDoubleFrame(QPainter& canvas, const TRectL& r, TColor outerTopLeft, TColor innerTopLeft,
                     TColor innerBottomRight, TColor outerBottomRight, TColor fill);
void drawSunkenFrame(QPainter& canvas, const TRectL& r, TColor fill);
void drawRaisedFrame(QPainter& canvas, const TRectL& r, TColor fill);

// One tab of a tab strip in a surface that starts at its left end: with
// DT_CALCRECT, r becomes the text's measure 21 wider and 18 high; otherwise
// the tab is drawn, r clipped to the image and 18 high. r is in logical
// pixels, g holds k device pixels to each (the measure is always logical).
bool DrawTabImage(TMemoryGraphic& g, const QString& str, TRectL& r, uint32_t format, TTabState active, int k = 1);

}  // namespace Appearance
