/*
 * Holds the colour globals and the appearance singleton. SetSysColor32 fills the globals from a Qt
 * palette through a table that maps each system colour number to a palette group and role. The
 * manager's constructor runs it before drawing every glyph, because the drawing reads those
 * globals; it then saves the application's message handler and installs its own, which only
 * forwards, and the destructor writes the saved one back. initAppearance and finalAppearance count
 * their calls. The frame helpers convert TColor values into QColors for a painter, and
 * DrawTabImage draws tabs into a memory surface holding k device pixels to each logical pixel.
 */
#include "controls/appearance_manager.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "controls/appearance_glyphs.h"
#include "controls/appearance_ui.h"
#include "controls/device_pixels.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/qt/ttc_painter.h"

namespace Appearance {

// These have static storage, so every one is zero until SetSysColor32 first runs.
TColor32 cl3DDkShadow32, clBtnFace32, clBtnHighlight32, cl3DLight32, clBtnShadow32, clActiveBorder32,
    clActiveCaption32, clAppWorkSpace32, clBackground32, clBtnText32, clCaptionText32, clGradientActiveCaption32,
    clGradientInactiveCaption32, clGrayText32, clHighlight32, clHighlightText32, clHotLight32, clInactiveBorder32,
    clInactiveCaption32, clInactiveCaptionText32, clInfoBk32, clInfoText32, clMenu32, clMenuText32, clScrollBar32,
    clWindow32, clWindowFrame32, clWindowText32;
// Derived from the globals above with alpha 128, 85, 170 (about a half, a third and two thirds of
// 255) or 0, and recomputed on every SetSysColor32.
TColor32 clHighlightHalf32, clGrayTextHalf32, clBtnFaceClear32, clBtnFaceHalf32, clBtnFaceThird32,
    clBtnFaceTwoThirds32;

TAppearanceManager* AppearanceManager = nullptr;

namespace {

// Each system colour, in the order they are read, with the palette role
// that stands for it here.
struct SysColorEntry {
    int32_t index;
    TColor32* global;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Several numbers share one role, so their colours always come out equal; the button face and the
// active border, for example, both read Button. sysColor32 returns the first entry whose number
// matches.
const SysColorEntry kSysColors[] = {
    {COLOR_3DDKSHADOW, &cl3DDkShadow32, QPalette::Active, QPalette::Shadow},
    {COLOR_BTNFACE, &clBtnFace32, QPalette::Active, QPalette::Button},
    {COLOR_BTNHIGHLIGHT, &clBtnHighlight32, QPalette::Active, QPalette::Light},
    {COLOR_3DLIGHT, &cl3DLight32, QPalette::Active, QPalette::Midlight},
    {COLOR_BTNSHADOW, &clBtnShadow32, QPalette::Active, QPalette::Dark},
    {COLOR_ACTIVEBORDER, &clActiveBorder32, QPalette::Active, QPalette::Button},
    {COLOR_ACTIVECAPTION, &clActiveCaption32, QPalette::Active, QPalette::Highlight},
    {COLOR_APPWORKSPACE, &clAppWorkSpace32, QPalette::Active, QPalette::Mid},
    {COLOR_BACKGROUND, &clBackground32, QPalette::Active, QPalette::Dark},
    {COLOR_BTNTEXT, &clBtnText32, QPalette::Active, QPalette::ButtonText},
    {COLOR_CAPTIONTEXT, &clCaptionText32, QPalette::Active, QPalette::HighlightedText},
    {COLOR_GRADIENTACTIVECAPTION, &clGradientActiveCaption32, QPalette::Active, QPalette::Highlight},
    {COLOR_GRADIENTINACTIVECAPTION, &clGradientInactiveCaption32, QPalette::Inactive, QPalette::Highlight},
    {COLOR_GRAYTEXT, &clGrayText32, QPalette::Disabled, QPalette::Text},
    {COLOR_HIGHLIGHT, &clHighlight32, QPalette::Active, QPalette::Highlight},
    {COLOR_HIGHLIGHTTEXT, &clHighlightText32, QPalette::Active, QPalette::HighlightedText},
    {COLOR_HOTLIGHT, &clHotLight32, QPalette::Active, QPalette::Link},
    {COLOR_INACTIVEBORDER, &clInactiveBorder32, QPalette::Inactive, QPalette::Button},
    {COLOR_INACTIVECAPTION, &clInactiveCaption32, QPalette::Inactive, QPalette::Highlight},
    {COLOR_INACTIVECAPTIONTEXT, &clInactiveCaptionText32, QPalette::Inactive, QPalette::HighlightedText},
    {COLOR_INFOBK, &clInfoBk32, QPalette::Active, QPalette::ToolTipBase},
    {COLOR_INFOTEXT, &clInfoText32, QPalette::Active, QPalette::ToolTipText},
    {COLOR_MENU, &clMenu32, QPalette::Active, QPalette::Window},
    {COLOR_MENUTEXT, &clMenuText32, QPalette::Active, QPalette::WindowText},
    {COLOR_SCROLLBAR, &clScrollBar32, QPalette::Active, QPalette::Midlight},
    {COLOR_WINDOW, &clWindow32, QPalette::Active, QPalette::Base},
    {COLOR_WINDOWFRAME, &clWindowFrame32, QPalette::Active, QPalette::Shadow},
    {COLOR_WINDOWTEXT, &clWindowText32, QPalette::Active, QPalette::Text},
};

// color32 takes blue, green, red and then alpha. The palette colour's own alpha is dropped and
// replaced by 255.
TColor32 fromQColor(const QColor& c) { return color32(uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255); }

// Before a QGuiApplication exists, this falls back to a default QPalette instead of asking the
// application.
QPalette appPalette() { return QGuiApplication::instance() ? QGuiApplication::palette() : QPalette(); }

// ColorToRGB gives 0x00BBGGRR, so red is the low byte: 0x00336699 becomes red 0x99, green 0x66 and
// blue 0x33.
QColor qColorOf(TColor c)
{
    const uint32_t rgb = ColorToRGB(c);
    return QColor(int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255));
}

}  // namespace

TColor32 sysColor32(int32_t index, const QPalette& palette)
{
    for (const SysColorEntry& e : kSysColors)
        if (e.index == index) return fromQColor(palette.color(e.group, e.role));
    return 0;
}

uint32_t ColorToRGB(TColor color)
{
    // A top byte of 0xFF marks a system colour whose low byte is its number, looked up in the
    // current application palette on each call. clNone (-1) also has that top byte, which is why
    // drawFrame3D tests a fill for clNone before converting it.
    if ((uint32_t(color) & 0xFF000000u) == 0xFF000000u)
        return color32AsTColor(sysColor32(int32_t(uint32_t(color) & 0xFFu), appPalette()));
    return uint32_t(color) & 0x00FFFFFFu;
}

void TAppearanceManager::SetSysColor32() { SetSysColor32(appPalette()); }

void TAppearanceManager::SetSysColor32(const QPalette& palette)
{
    // The table colours are set first because the derived ones below read them.
    for (const SysColorEntry& e : kSysColors) *e.global = fromQColor(palette.color(e.group, e.role));
    clHighlightHalf32 = withAlpha32(clHighlight32, 128);
    clGrayTextHalf32 = withAlpha32(clGrayText32, 128);
    clBtnFaceClear32 = withAlpha32(clBtnFace32, 0);
    clBtnFaceHalf32 = withAlpha32(clBtnFace32, 128);
    clBtnFaceThird32 = withAlpha32(clBtnFace32, 85);
    clBtnFaceTwoThirds32 = withAlpha32(clBtnFace32, 170);
}

TAppearanceManager::TAppearanceManager()
{
    SetSysColor32();
    // The clear colour is set before SetSize, and each drawing function then clears again with its
    // own colour.
    auto make = [](TMemoryGraphic& g, int32_t w, int32_t h, TColor32 clear) {
        g.FColor = clear;
        g.SetSize(w, h);
    };
    for (int32_t i = 0; i < 8; ++i) {
        make(FPosImages[size_t(i)], kPosImageSizes[i].w, kPosImageSizes[i].h, clTransparent32);
        drawPosImage(FPosImages[size_t(i)], i);
    }
    for (int32_t i = 0; i < 2; ++i) {
        make(FTabImages[size_t(i)], 18, 18, clTransparent32);
        drawTabPicture(FTabImages[size_t(i)], TTabState(i));
    }
    // The state loops run 0..2 as TGlyphState, one pass for each of a glyph's three states. The
    // menu button is arrow mask kind 1 on a disc at (3, 2) in a 17 x 15 surface.
    for (int32_t s = 0; s < 3; ++s) {
        make(FMenuImages[size_t(s)], 17, 15, clBtnFaceClear32);
        drawRoundButton(FMenuImages[size_t(s)], 3, 2, 1, TGlyphState(s));
    }
    for (int32_t k = 0; k < kArrowKinds; ++k)
        for (int32_t s = 0; s < 3; ++s) {
            make(FArrowImages[size_t(k)][size_t(s)], 11, 11, clTransparent32);
            drawRoundButton(FArrowImages[size_t(k)][size_t(s)], 0, 0, k, TGlyphState(s));
        }
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t s = 0; s < 3; ++s) {
            make(FCheckBoxImages[size_t(k)][size_t(s)], 11, 11, clTransparent32);
            drawCheckBox(FCheckBoxImages[size_t(k)][size_t(s)], k, TGlyphState(s));
        }
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t s = 0; s < 3; ++s) {
            make(FEyeImages[size_t(k)][size_t(s)], 13, 13, clTransparent32);
            drawEye(FEyeImages[size_t(k)][size_t(s)], k, TGlyphState(s));
        }
    for (int32_t k = 0; k < 2; ++k) {
        make(FLinkImages[size_t(k)], 13, 13, clTransparent32);
        drawLinkIcon(FLinkImages[size_t(k)], k);
    }
    make(FActiveImage, 13, 13, clTransparent32);
    drawActiveIcon(FActiveImage);
    make(FClippingImage, 9, 9, clTransparent32);
    drawClippingIcon(FClippingImage);

    // The handler in place before construction is saved and replaced by a lambda that holds this.
    // The destructor writes the saved handler back whatever the slot holds by then.
    TMessageEvent& slot = applicationOnMessage();
    FOldMessage = slot;
    slot = [this](QObject* receiver, QEvent* event, bool& handled) { ApplicationMessage(receiver, event, handled); };
}

TAppearanceManager::~TAppearanceManager() { applicationOnMessage() = FOldMessage; }

void TAppearanceManager::ApplicationMessage(QObject* receiver, QEvent* event, bool& Handled)
{
    // When no handler was saved, the message passes with Handled untouched.
    if (FOldMessage) FOldMessage(receiver, event, Handled);
}

namespace {
// How many initAppearance calls have not yet been matched by finalAppearance.
int gAppearanceUsers = 0;
}

void initAppearance()
{
    // Only the call that finds the count at 0 creates the manager; later calls just count.
    if (gAppearanceUsers++ == 0) AppearanceManager = new TAppearanceManager();
}

void finalAppearance()
{
    // A call made with the count already at 0 does nothing, and the manager is deleted only when
    // the count drops from 1 to 0.
    if (gAppearanceUsers == 0 || --gAppearanceUsers > 0) return;
    delete AppearanceManager;
    AppearanceManager = nullptr;
}

// ---- frames ----

void drawFrame3D(QPainter& canvas, const TRectL& r, TColor topLeft, TColor bottomRight, TColor fill)
{
    // right and bottom are the last column and row inside r, and an empty r draws nothing. For r =
    // {0, 0, 4, 3}, topLeft covers the left column (x 0, y 0..2) and the top row (x 0..2 at y 0),
    // bottomRight covers the right column (x 3, y 0..2) and the bottom row (x 1..3 at y 2), and
    // the fill covers x 1..2 at y 1.
    const int32_t right = r.right - 1, bottom = r.bottom - 1;
    if (right < r.left || bottom < r.top) return;
    const QColor tl = qColorOf(topLeft), br = qColorOf(bottomRight);
    // Polylines without their last points: up the left column and along
    // the top row, then down the right column and back along the bottom row.
    canvas.fillRect(QRect(r.left, r.top, 1, bottom - r.top + 1), tl);
    canvas.fillRect(QRect(r.left, r.top, right - r.left, 1), tl);
    canvas.fillRect(QRect(right, r.top, 1, bottom - r.top + 1), br);
    canvas.fillRect(QRect(r.left + 1, bottom, right - r.left, 1), br);
    // The interior is filled only when at least one pixel lies inside the frame in each direction.
    if (fill != clNone && right - r.left > 1 && bottom - r.top > 1)
        canvas.fillRect(QRect(r.left + 1, r.top + 1, right - r.left - 1, bottom - r.top - 1), qColorOf(fill));
}

void drawDoubleFrame(QPainter& canvas, const TRectL& r, TColor outerTopLeft, TColor innerTopLeft,
                     TColor innerBottomRight, TColor outerBottomRight, TColor fill)
{
    drawFrame3D(canvas, r, outerTopLeft, outerBottomRight, clNone);
    // The inner frame, one pixel in, carries the fill, and the outer frame never fills.
    drawFrame3D(canvas, TRectL{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, innerTopLeft, innerBottomRight, fill);
}

void drawSunkenFrame(QPainter& canvas, const TRectL& r, TColor fill)
{
    // The outer ring is shadow above-left and highlight below-right, and the inner ring is window
    // frame on all sides.
    drawDoubleFrame(canvas, r, clBtnShadow, clWindowFrame, clWindowFrame, clBtnHighlight, fill);
}

void drawRaisedFrame(QPainter& canvas, const TRectL& r, TColor fill)
{
    drawFrame3D(canvas, r, clBtnHighlight, clBtnShadow, fill);
}

// ---- tabs ----

bool DrawTabImage(TMemoryGraphic& g, const QString& str, TRectL& r, uint32_t format, TTabState active, int k)
{
    using ttcPainter::DT_CALCRECT;
    QFont font;
    // The same UI font is used for measuring and for drawing, so the measure matches the drawn
    // text.
    chooseUIFont(font, SHIFTJIS_CHARSET);
    if (format & DT_CALCRECT) {
        // Measuring starts from a 1 x 1 rectangle that DrawText widens to fit the text. The height
        // is then fixed at 18 and 21 is added to the width, whatever k is.
        r = TRectL{0, 0, 1, 1};
        const bool ok = memoryGraphicDevice::DrawText(g, str, r, font, clWindowText32, format);
        r.bottom = 18;
        r.right += 21;
        return ok;
    }
    TRectL clipped;
    // Without the manager there are no tab pictures, so nothing is drawn. The clipped device
    // rectangle is divided back by k, rounding down: with k = 2, a clipped right edge of 45
    // becomes 22.
    if (!AppearanceManager || !g.CalcDrawRect(clipped, devicePixels::scaled(r, k))) return false;
    r = {clipped.left / k, clipped.top / k, clipped.right / k, clipped.bottom / k};
    r.bottom = r.top + 18;
    const int32_t R = r.right;
    // Coordinates are logical and measured from the surface's left edge, not from r.left. Every
    // step returns false on its first failure and leaves whatever was already drawn.
    auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor32 c) {
        return devicePixels::fill(g, k, TRectL{x0, y0, x1, y1}, c, blendCopy, blendCopy);
    };
    // The fills start after the left picture's 9 columns and run to R - 2; the right picture is
    // copied over their last columns afterwards.
    if (!fill(9, 0, R - 1, 1, clWindowFrame32)) return false;
    if (!fill(9, 1, R - 1, 2, active == tsActive ? clBtnHighlight32 : clBtnFace32)) return false;
    if (!fill(9, 2, R - 1, r.bottom, clBtnFace32)) return false;
    TRectL textRect{11, 2, R - 2, r.bottom};
    if (!devicePixels::drawText(g, k, str, textRect, font, clWindowText32, format)) return false;
    const TMemoryGraphic& pic = AppearanceManager->GetTabImage(active);
    // The 18-wide picture is split: columns 0..8 become the left end and columns 9..17 the right
    // end at R - 9. Both are copied after the fills and the text, so they cover whatever those
    // left in the end columns.
    if (!devicePixels::copyPicture(g, k, 0, 0, pic, 0, 0, 9, 18)) return false;
    if (!devicePixels::copyPicture(g, k, R - 9, 0, pic, 9, 0, 9, 18)) return false;
    if (active == tsActive) return true;
    // The lines that part inactive tabs from the page.
    if (!fill(9, r.bottom - 1, R - 1, r.bottom, clBtnHighlight32)) return false;
    // The highlight line is the bottom row, and the frame line sits just above it.
    return fill(9, r.bottom - 2, R - 1, r.bottom - 1, clWindowFrame32);
}

}  // namespace Appearance
