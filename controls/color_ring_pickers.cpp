/*
 * The triangle picker draws, in a square of side min(width, height), a hue ring around a
 * saturation-value square (HSV) or a white, hue and black triangle (HSL) for the current hue, and
 * Markers turns the manager's colour into one ring marker and one area marker. A press picks ring
 * or area by distance from the centre, and moves keep dragging that part until release. Each drag
 * step turns the point into components for the setters, which update the manager, call DoChange
 * and repaint. The circle picker works alike with a hue disc and a bar for its main component.
 */
#include "controls/color_ring_pickers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/system_colors.h"

using namespace Appearance;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

// ---- hue ring around a square or a triangle

TTriangleColorPicker::TTriangleColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpHSL; }

bool TTriangleColorPicker::UpdateImage()
{
    // S is the side of the square image, and FMargin centres it in the widget; a 200 x 120 widget
    // gives S = 120 and a margin of (40, 0).
    const int32_t S = std::min(width(), height());
    FMargin = {(width() - S) / 2, (height() - S) / 2};
    if (!PrepareImages(S, S)) return false;
    const int32_t T = S / 8;
    // Three circles offset by 0, 2 and 1 pixels give the ring a bevelled outer edge, with the
    // frame line between shadow and highlight.
    FWork.DrawCircle({0, 0}, S - 2, 2, clBtnShadow32, blendLinear, blendKeep);
    FWork.DrawCircle({2, 2}, S - 2, 2, clBtnHighlight32, blendLinear, blendKeep);
    FWork.DrawCircle({1, 1}, S - 2, 2, clWindowFrame32, blendLinear, blendKeep);
    FWork.DrawCircle({T + 1, T + 1}, S - 2 - 2 * T, 2, clGray32, blendLinear, blendKeep);
    const bool hsv = FType == cpHSV;
    // Hues at full intensity in each model: value 1 for HSV, lightness 0.5 for HSL.
    FWork.DrawHueCircle({2, 2}, S - 4, T, 0, 1, hsv ? 1.0f : 0.5f, 1, blendLinear, blendKeep, hsv);
    if (!FManager) return false;

    // d is the diameter of the circle the inner shape's corners sit on: just inside the ring's
    // inner edge (about S - S/4), less one marker width. Each coordinate below is (S ± offset) /
    // 2, rounded inward.
    const float d = float(S - S / 4 - PosWidth() - 1);
    const float Sf = float(S);
    if (FType == cpHSV) {
        // Corners at 135 degrees and their mirror images: S = 120 and d = 80 give x1 = -56.57, y1
        // = 56.57 and FAreaRect (32, 32, 88, 88).
        const float x1 = std::cos(3 * kPi / 4) * d, y1 = std::sin(3 * kPi / 4) * d;
        FAreaRect = {int32_t(std::ceil(Sf + x1)) / 2, int32_t(std::ceil(Sf - y1)) / 2, int32_t(std::floor(Sf - x1)) / 2,
                     int32_t(std::floor(Sf + y1)) / 2};
        const TRectL& r = FAreaRect;
        FWork.DrawRectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 1, clGray32, blendCopy, blendKeep);
        FWork.FillSaturationValueRectangle(r, FManager->GetHSV().h, 1, adLeftRight, adBottomTop, blendLinear,
                                           blendKeep, true);
    } else if (FType == cpHSL) {
        // Left corners at 120 and 240 degrees, apex at 0 degrees: S = 120 and d = 80 give (40, 25,
        // 100, 94).
        const float a = 2 * kPi / 3;
        FAreaRect = {int32_t(std::ceil(Sf + std::cos(a) * d)) / 2, int32_t(std::ceil(Sf - std::sin(a) * d)) / 2,
                     (S + int32_t(d)) / 2, int32_t(std::floor(Sf + std::sin(a) * d)) / 2};
        const TRectL& r = FAreaRect;
        const TRectL grown{r.left, r.top - 1, r.right + 2, r.bottom + 1};  // grown by one, one to the right
        // A grey triangle one pixel larger, plus the column just left of it, leaves a grey edge
        // round the coloured triangle drawn next.
        FWork.FillIsoscelesTriangle(grown, clGray32, adLeftRight, blendCopy, blendKeep);
        FWork.FillRectangle({grown.left - 1, grown.top, grown.left, grown.bottom}, clGray32, blendCopy, blendKeep);
        uint8_t cr, cg, cb;
        hslToRGB(cr, cg, cb, FManager->GetHSL().h, 1, 0.5f);
        FWork.FillIsoscelesTriangle(r, clWhite32, color32(cb, cg, cr, 255), clBlack32, adLeftRight, blendLinear,
                                    blendKeep);
    }
    return true;
}

std::vector<TCustomColorPicker::TMarker> TTriangleColorPicker::Markers() const
{
    if (!FManager || (FType != cpHSV && FType != cpHSL)) return {};
    const int32_t S = FWork.FWidth;
    float c[3];
    Natural(c);
    const float h = c[0];
    // r is the diameter of the ring's middle line: the ring spans diameters S - 4 down to S - 4 -
    // 2·(S/8).
    const float r = float(S - S / 8 - 4);
    const TMarker ring{(int32_t(std::ceil(std::cos(h) * r)) + S - PosWidth() + 1) / 2,
                       (S - PosHeight() - int32_t(std::ceil(std::sin(h) * r)) + 1) / 2};
    const float w = float(FAreaRect.right - FAreaRect.left - 1), hh = float(FAreaRect.bottom - FAreaRect.top - 1);
    const int32_t half = PosWidth() / 2;
    float fx, fy;
    if (FType == cpHSV) {
        fx = w * c[1];
        fy = hh * c[2];
    } else {
        // The triangle's width at lightness l is proportional to min(l, 1 - l), and m is
        // saturation times that. So s = 1 with l = 0.5 gives fx = w (the apex), and s = 1 with l =
        // 0.25 gives w / 2.
        const float l = c[2], m = l <= 0.5f ? c[1] * l : c[1] * (1 - l);
        fx = 2 * w * m;
        fy = hh * l;
    }
    const TMarker area{int32_t(std::trunc(fx)) + FAreaRect.left - half,
                       FAreaRect.bottom - int32_t(std::trunc(fy)) - half - 1};
    return {ring, area};
}

void TTriangleColorPicker::SetRingHue(float hue)
{
    float c[3];
    Natural(c);
    if (c[0] == hue || !FManager) return;
    FManager->SetValues(hue, c[1], c[2], FType);
    DoChange();
    // The area's colours depend on the hue, so the image is rebuilt here, unlike in SetAreaValues.
    UpdateImage();
    Paint();
}

void TTriangleColorPicker::SetAreaValues(float s, float vl)
{
    float c[3];
    Natural(c);
    if ((c[1] == s && c[2] == vl) || !FManager) return;
    FManager->SetValues(c[0], s, vl, FType);
    DoChange();
    Paint();
}

void TTriangleColorPicker::DragRing(TPoint p)
{
    const int32_t W = FWork.FWidth, H = FWork.FHeight;
    // Angle from the image centre, using doubled coordinates and negating y so up is positive: in
    // a 120 x 120 image, the point (60, 0) gives pi/2.
    SetRingHue(std::atan2(float(H - 2 * p.y), float(2 * p.x - W)));
}

void TTriangleColorPicker::DragArea(TPoint p)
{
    const float x = float(p.x - FAreaRect.left), y = float(FAreaRect.bottom - 1 - p.y);
    const float w = float(FAreaRect.right - FAreaRect.left - 1), h = float(FAreaRect.bottom - FAreaRect.top - 1);
    if (FType == cpHSV) {
        SetAreaValues(Clamp01(Ratio(x, w)), Clamp01(Ratio(y, h)));
        return;
    }
    if (FType != cpHSL || w <= 0 || h <= 0) return;
    // The lower edge rises from (0, 0) to the apex (w, h/2), so at column x it lies at height k
    // and the upper edge at h - k.
    const float W2 = 2 * w, k = x * h / W2;
    float s, l;
    if (x >= 0 && k <= y && y <= h - k) {
        l = y / h;
        const float m = 0.5f - std::abs(0.5f - l);
        s = m == 0 ? 0.0f : x / (m * W2);
    } else if (x <= 0) {
        s = 0;
        l = Clamp01(y / h);
    } else {
        // Outside the triangle but right of its left side, lines perpendicular to the edges
        // through each corner split the plane. k2 and q place these lines, and beyond them the
        // pointer snaps to black, white or the pure hue.
        const float k2 = x * W2 / h, q = w * W2 / h;
        if (y <= -k2) {
            s = 0, l = 0;
        } else if (y >= h + k2) {
            s = 0, l = 1;
        } else if (std::abs(y - h / 2) <= k2 - q) {
            s = 1, l = 0.5f;
        } else if (y <= h / 2) {
            // Otherwise the pointer is projected onto the nearer slanted edge. The projection
            // parameter is the lightness, and the saturation compares x with the edge's x at that
            // point, capped at 1.
            const float t = (x * W2 + y * h) / (W2 * W2 + h * h);
            l = t;
            s = std::min(x / (t * W2), 1.0f);
        } else {
            const float t = ((W2 - x) * W2 + y * h) / (W2 * W2 + h * h);
            l = t;
            s = std::min(x / (W2 * (1 - t)), 1.0f);
        }
    }
    SetAreaValues(s, l);
}

void TTriangleColorPicker::LButtonDown(TPoint q)
{
    const TPoint p = ImagePoint(q);
    const float W = float(FWork.FWidth), H = float(FWork.FHeight);
    const float dx = 2 * float(p.x) - W, dy = 2 * float(p.y) - H;
    const float d2 = std::sqrt(dx * dx + dy * dy);
    const int32_t Wi = FWork.FWidth;
    // Compared as diameters: inside the area circle the area is dragged, up to the full side the
    // ring, and beyond that (the square's corners) nothing. For S = 120 the limits are 89 and 120.
    // The first drag step runs at once, so a click alone sets the colour.
    if (d2 < float(Wi - Wi / 4 - 1)) {
        FDragPart = tcpArea;
        DragArea(p);
    } else if (d2 <= W) {
        FDragPart = tcpCircle;
        DragRing(p);
    } else {
        FDragPart = tcpNone;
    }
}

void TTriangleColorPicker::MouseMove(TPoint q)
{
    if (FDragPart == tcpArea) DragArea(ImagePoint(q));
    else if (FDragPart == tcpCircle) DragRing(ImagePoint(q));
}

void TTriangleColorPicker::LButtonUp(TPoint) { FDragPart = tcpNone; }

void TTriangleColorPicker::SetValue(const TColorPickerValue& Value)
{
    TCustomColorPicker::SetValue(Value);
    float c[3];
    Natural(c);
    SetAreaValues(c[1], c[2]);
    SetRingHue(c[0]);
}

// ---- hue disc and bar

TCircleColorPicker::TCircleColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpLHS; }

bool TCircleColorPicker::UpdateImage()
{
    // W is the disc's diameter D plus 18 pixels for the bar, limited by the height: a 300 x 150
    // widget gives W = 168, D = 150 and a margin of (66, 0).
    const int32_t W = std::min(height() + 18, width()), D = W - 18;
    FMargin = {(width() - W) / 2, (height() - D) / 2};
    if (!PrepareImages(W, D)) return false;
    const int32_t half = PosWidth() / 2, side = D - 2 * half;
    FCircleRect = {half, half, half + side, half + side};
    FBarRect = {D + 3, half, D + 3 + 11, half + side};
    const int32_t e = side + 3;
    FWork.DrawCircle({half - 2, half - 2}, e, 2, clBtnShadow32, blendLinear, blendKeep);
    FWork.DrawCircle({half - 1, half - 1}, e, 2, clBtnHighlight32, blendLinear, blendKeep);
    FWork.DrawCircle({half - 1, half - 1}, e - 1, 2, clWindowFrame32, blendLinear, blendKeep);
    const TRectL& b = FBarRect;
    FWork.DrawRectangle({b.left - 2, b.top - 2, b.right + 2, b.bottom + 2}, 1, clBtnShadow32, clBtnHighlight32,
                        blendCopy, blendKeep);
    FWork.DrawRectangle({b.left - 1, b.top - 1, b.right + 1, b.bottom + 1}, 1, clWindowFrame32, blendCopy, blendKeep);
    // Without a manager, for RGB spaces, or when the main component is index 0, only the frames
    // are drawn and the result is still true.
    if (!FManager || colorFamily(FType) == cfRGB || colorSpaceComponents[FType].main == 0) return true;

    const bool hsv = colorFamily(FType) == cfHSV;
    float c[3];
    Natural(c);
    if (colorSpaceComponents[FType].main == 1) {  // saturation bar, value or lightness by radius
        FWork.FillHueValueCircle({half, half}, side, 0, c[1], 1, blendLinear, blendKeep, hsv);
        // With FSliderColorChange the bar follows the current c[2]; otherwise it uses full
        // intensity, 1 for HSV and 0.5 for HSL.
        FWork.FillSaturationRectangle(b, c[0], FSliderColorChange ? c[2] : (hsv ? 1.0f : 0.5f), 1, adBottomTop,
                                      blendCopy, blendKeep, hsv);
    } else {  // value or lightness bar, saturation by radius
        FWork.FillHueSaturationCircle({half, half}, side, 0, c[2], 1, blendLinear, blendKeep, hsv);
        FWork.FillValueRectangle(b, c[0], FSliderColorChange ? c[1] : 0, 1, adBottomTop, blendCopy, blendKeep, hsv);
    }
    return true;
}

std::vector<TCustomColorPicker::TMarker> TCircleColorPicker::Markers() const
{
    if (!FManager || !colorSpaceIn(FType, GetSupportedSpaces())) return {};
    const int32_t D = FWork.FHeight, half = PosWidth() / 2;
    const float n = float(D - 2 * half - 1);
    const float a = Component(1), q = n * Component(2);
    const TMarker disc{int32_t(std::trunc((std::cos(a) * q + float(D - PosWidth())) / 2 + 0.5f)),
                       int32_t(std::trunc((float(D - PosHeight()) - std::sin(a) * q) / 2 + 0.5f))};
    int32_t y = int32_t(std::trunc(n - n * Component(0) + 0.5f));
    // Positions outside 0..n wrap by n: with n = 100, a component of 1.1 gives -9, which becomes
    // 91.
    if (y < 0) y += int32_t(n);
    else if (y > int32_t(n)) y -= int32_t(n);
    return {disc, {D + 3, y}};
}

void TCircleColorPicker::SetDiscValues(float angle, float radial)
{
    if (!colorSpaceIn(FType, GetSupportedSpaces()) || (Component(1) == angle && Component(2) == radial)) return;
    SetComponents(1, angle, 2, radial);
    DoChange();
    UpdateImage();
    Paint();
}

void TCircleColorPicker::SetBarValue(float c)
{
    if (!colorSpaceIn(FType, GetSupportedSpaces()) || Component(0) == c) return;
    SetComponent(0, c);
    DoChange();
    UpdateImage();
    Paint();
}

void TCircleColorPicker::DragDisc(TPoint p)
{
    const float D = float(FWork.FHeight), R = float(FWork.FHeight - PosWidth());
    // Doubled offsets divided by R give the distance from the centre as a fraction of the radius;
    // beyond the rim the radial value is clamped to 1.
    const float fx = Ratio(2 * float(p.x) - D, R), fy = Ratio(2 * float(p.y) - D, R);
    SetDiscValues(std::atan2(D - 2 * float(p.y), 2 * float(p.x) - D), Clamp01(std::sqrt(fx * fx + fy * fy)));
}

void TCircleColorPicker::DragBar(TPoint p)
{
    SetBarValue(Clamp01(Ratio(float(FBarRect.bottom - p.y - 1), float(FBarRect.bottom - FBarRect.top - 1))));
}

void TCircleColorPicker::LButtonDown(TPoint q)
{
    const TPoint p = ImagePoint(q);
    // Points off the image or on fully transparent pixels, which lie outside the drawn disc and
    // bar, start no drag.
    if (!FWork.GetContains(p.x, p.y) || alpha32(getPixel32(FWork, p.x, p.y)) == 0) return;
    if (p.x > FWork.FHeight) {
        FDragPart = ccpBar;
        DragBar(p);
    } else {
        FDragPart = ccpCircle;
        DragDisc(p);
    }
}

void TCircleColorPicker::MouseMove(TPoint q)
{
    if (FDragPart == ccpCircle) DragDisc(ImagePoint(q));
    else if (FDragPart == ccpBar) DragBar(ImagePoint(q));
}

void TCircleColorPicker::LButtonUp(TPoint) { FDragPart = ccpNone; }

void TCircleColorPicker::SetValue(const TColorPickerValue& Value)
{
    TCustomColorPicker::SetValue(Value);
    SetBarValue(Component(0));
    SetDiscValues(Component(1), Component(2));
}
