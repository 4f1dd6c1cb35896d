/*
 * Implements the shared picker base, the square-and-bar picker, the slider picker and the switch
 * between picker kinds. Qt mouse events are moved into image coordinates and passed to the
 * subclass's LButtonDown, MouseMove and LButtonUp, which turn a point into component values. Those
 * values are written through the manager's SetValues in FType's family, then OnChange fires,
 * UpdateImage rebuilds FWork and Paint composes FImage. Component index k (0 main, 1 second, 2
 * third) is mapped to the family's natural triple through colorSpaceComponents[FType]. paintEvent
 * only copies FImage into the widget at FMargin.
 */
#include "controls/color_pickers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/color_ring_pickers.h"
#include "controls/hover.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

using namespace Appearance;

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// A hue clamped to one turn; NaN fails both comparisons and becomes 0.
float clampTurn(float v) { return v > 0 ? (v < kTwoPi ? v : kTwoPi) : 0.0f; }

// A marker position v on a run of n pixels, rounded halves up, wrapped once
// into 0..n (hues outside one turn).
int32_t markerPos(float n, float v)
{
    int32_t p = int32_t(std::floor(v + 0.5f));
    const int32_t ni = int32_t(n);
    // One wrap only: with n = 100, v = -10 gives 90 and v = 110 gives 10, while v = 100 stays 100
    // because only values above n are wrapped.
    if (p < 0) p += ni;
    else if (p > ni) p -= ni;
    return p;
}

// Null without an appearance manager; PosWidth and PosHeight then fall back to 11.
TMemoryGraphic* posImage(int index) { return AppearanceManager ? &AppearanceManager->GetPosImage(index) : nullptr; }

// The two frames around a field or a bar: a window frame one pixel out and a
// sunken edge one more pixel out.
void frameField(TMemoryGraphic& g, const TRectL& r)
{
    g.DrawRectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 1, clWindowFrame32, blendCopy, blendKeep);
    g.DrawRectangle({r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, 1, clBtnShadow32, clBtnHighlight32, blendCopy,
                    blendKeep);
}

TColor32 withComponent(TColor32 c, int k, uint8_t v)
{
    // Index k is 0 red, 1 green, 2 blue, the RGB family's natural order, so colorSpaceComponents
    // indices can be passed straight in.
    uint8_t rgb[3] = {red32(c), green32(c), blue32(c)};
    rgb[k] = v;
    // color32 is given blue, green, red; alpha is forced to 255 because the alpha of GetColor32
    // means nothing.
    return color32(rgb[2], rgb[1], rgb[0], 255);
}

}  // namespace

// ---- base

TCustomColorPicker::TCustomColorPicker(QWidget* parent)
    : QWidget(parent), FManager(std::make_unique<TColorManager>()), FPos(posImage(0)), FImage(clBtnFace32),
      FWork(clBtnFace32)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TCustomColorPicker::~TCustomColorPicker() { OnChange = nullptr; }

int32_t TCustomColorPicker::PosWidth() const { return FPos ? FPos->FWidth : 11; }
int32_t TCustomColorPicker::PosHeight() const { return FPos ? FPos->FHeight : 11; }

// reset deletes the manager held so far; a null argument leaves the picker without one, which
// every caller of FManager checks.
void TCustomColorPicker::AttachManager(TColorManager* AManager) { FManager.reset(AManager); }

TColorManager* TCustomColorPicker::DetachManager() { return FManager.release(); }

void TCustomColorPicker::DoChange()
{
    if (OnChange) OnChange(this);
}

void TCustomColorPicker::GetValue(TColorPickerValue& Value) const
{
    if (FManager) FManager->GetValue(Value);
    else Value = ColPicks::pickerColorFromRGB(0, 0, 0);
}

void TCustomColorPicker::SetColorSpace(TColorPickerSpace Value)
{
    if (Value != FType && colorSpaceIn(Value, GetSupportedSpaces())) {
        // The new space goes into the manager through its silent SetValue, so OnChange does not
        // fire and the stored space follows the picker.
        if (FManager) {
            TColorPickerValue v = this->Value();
            v.space = Value;
            FManager->SetValue(v);
        }
        FType = Value;
    }
    // A refused space redraws as well.
    UpdateImage();
    Paint();
}

void TCustomColorPicker::SetSliderColorChange(bool Value)
{
    FSliderColorChange = Value;
    UpdateImage();
    Paint();
}

void TCustomColorPicker::SetValue(const TColorPickerValue& Value)
{
    if (!FManager) return;
    // d is 1 when only the space differs: the value is stored and OnChange fires, but nothing is
    // redrawn, and FType is not changed by the value's space.
    const int d = ColPicks::IsEqualPickerColor(this->Value(), Value);
    if (d == 0) return;
    FManager->SetValue(Value);
    if (d == 2) {
        UpdateImage();
        Paint();
    }
    DoChange();
}

void TCustomColorPicker::Natural(float c[3]) const
{
    c[0] = c[1] = c[2] = 0;
    if (!FManager) return;
    // Hue components come out in radians; readers divide by 2 pi where they need a fraction.
    switch (colorFamily(FType)) {
    case cfRGB: {
        const TRGBSingle v = FManager->GetRGB();
        c[0] = v.r, c[1] = v.g, c[2] = v.b;
        break;
    }
    case cfHSV: {
        const THSVSingle v = FManager->GetHSV();
        c[0] = v.h, c[1] = v.s, c[2] = v.v;
        break;
    }
    case cfHSL: {
        const THSLSingle v = FManager->GetHSL();
        c[0] = v.h, c[1] = v.s, c[2] = v.l;
        break;
    }
    }
}

float TCustomColorPicker::Component(int k) const
{
    float c[3];
    Natural(c);
    const TColorSpaceComponents& t = colorSpaceComponents[FType];
    // For example, if t.main is 1, Component(0) returns c[1], the saturation of an HSV space.
    return c[k == 0 ? t.main : (k == 1 ? t.second : t.third)];
}

void TCustomColorPicker::SetComponents(int k0, float v0, int k1, float v1)
{
    if (!FManager) return;
    float c[3];
    Natural(c);
    const TColorSpaceComponents& t = colorSpaceComponents[FType];
    const uint8_t idx[3] = {t.main, t.second, t.third};
    // A negative index leaves that component as read from the manager, so both changes reach the
    // manager in one SetValues call.
    if (k0 >= 0) c[idx[k0]] = v0;
    if (k1 >= 0) c[idx[k1]] = v1;
    FManager->SetValues(c[0], c[1], c[2], FType);
}

void TCustomColorPicker::SetComponent(int k, float value) { SetComponents(k, value, -1, 0); }

bool TCustomColorPicker::PrepareImages(int32_t w, int32_t h)
{
    if (w < 1 || h < 1) return false;
    // Same-sized images are reused; only FWork is cleared, because Paint overwrites all of FImage
    // with blendCopy.
    if (FImage.GetPrepared() && FImage.FWidth == w && FImage.FHeight == h && FWork.FWidth == w &&
        FWork.FHeight == h)
        return FWork.Clear();
    return FImage.SetSize(w, h) && FWork.SetSize(w, h) && FWork.Clear();
}

void TCustomColorPicker::Paint()
{
    // A hidden or unparented picker composes nothing, which is why showEvent and changePickerKind
    // call UpdateImage and Paint again.
    if (!parentWidget() || !isVisible() || !FWork.GetPrepared() || !FImage.GetPrepared()) return;
    // Copying FWork first erases the markers of the previous frame.
    FImage.BlendImage(0, 0, FWork.FWidth, FWork.FHeight, FWork, 0, 0, blendCopy, blendKeep);
    if (FPos && FPos->GetPrepared())
        for (const TMarker& m : Markers())
            FImage.BlendImage(m.x, m.y, FPos->FWidth, FPos->FHeight, *FPos, 0, 0, blendLinear, blendKeep);
    update();
}

void TCustomColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole widget is filled first because the image is centred and may be smaller than the
    // widget; FMargin can be negative (width 5 and a 12-pixel image give -3), and the image is
    // then clipped.
    p.fillRect(rect(), QColor::fromRgb(clBtnFace32));
    if (FImage.GetPrepared())
        memoryGraphicDevice::Draw(FImage, p, FMargin.x, FMargin.y, FImage.FWidth, FImage.FHeight, 0, 0);
}

void TCustomColorPicker::resizeEvent(QResizeEvent*)
{
    UpdateImage();
    Paint();
}

void TCustomColorPicker::showEvent(QShowEvent*)
{
    // Paint skips hidden pickers; compose what was drawn meanwhile.
    UpdateImage();
    Paint();
}

void TCustomColorPicker::mousePressEvent(QMouseEvent* event)
{
    // The event is accepted for every button, so a right press is not passed to the parent either.
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) return;
    const QPoint q = event->position().toPoint();
    LButtonDown({q.x(), q.y()});
}

void TCustomColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint q = event->position().toPoint();
    MouseMove({q.x(), q.y()});
}

void TCustomColorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint q = event->position().toPoint();
    LButtonUp({q.x(), q.y()});
}

// ---- square field and bar

TColorPicker::TColorPicker(QWidget* parent) : TCustomColorPicker(parent) { FType = cpHSV; }

bool TColorPicker::UpdateImage()
{
    // Layout example: a 200 x 150 widget gives W = 168, H = 150, margin (16, 0); with an 11-pixel
    // marker, half = 5, the square spans 5..145 and the bar 153..164. Too narrow a widget makes H
    // below 1 and PrepareImages fails.
    const int32_t W = std::min(height() + 18, width()), H = W - 18;
    FMargin = {(width() - W) / 2, (height() - H) / 2};
    if (!PrepareImages(W, H)) return false;
    const int32_t half = PosWidth() / 2, side = H - 2 * half;
    FSquareRect = {half, half, half + side, half + side};
    FBarRect = {H + 3, half, H + 3 + 11, half + side};
    // The rectangles are set before this check, so hit tests still work without a manager.
    if (!FManager) return false;

    const TColorSpaceComponents& t = colorSpaceComponents[FType];
    const TColorFamily fam = colorFamily(FType);
    if (fam == cfRGB) {
        const TColor32 c = FManager->GetColor32();
        // Without slider colour change the bar shows the main component alone over black.
        const TColor32 base = FSliderColorChange ? c : clBlack32;
        FWork.FillRectangle(FBarRect, withComponent(base, t.main, 255), withComponent(base, t.main, 0), adTopBottom,
                            blendLinear, blendKeep);
        // A corner keeps the current main component and sets the second and third to 0 or 255.
        auto corner = [&](uint8_t a, uint8_t b) { return withComponent(withComponent(c, t.second, a), t.third, b); };
        FWork.FillRectangle(FSquareRect, corner(0, 255), corner(255, 255), corner(255, 0), corner(0, 0), blendLinear,
                            blendKeep);
    } else {
        const bool hsv = fam == cfHSV;
        // The saturated, fully bright colour sits at value 1 in HSV and lightness 0.5 in HSL.
        const float full = hsv ? 1.0f : 0.5f;
        float c[3];
        Natural(c);
        const float h = c[0], s = c[1], v = c[2];
        // t.main indexes the natural triple: 0 hue, 1 saturation, 2 value or lightness.
        switch (t.main) {
        case 0:  // hue bar, saturation by value field
            FWork.FillSaturationValueRectangle(FSquareRect, h, 1, adLeftRight, adBottomTop, blendLinear, blendKeep,
                                               hsv);
            if (FSliderColorChange)
                FWork.FillHueRectangle(FBarRect, 0, s, v, 1, adBottomTop, blendLinear, blendKeep, hsv);
            else
                FWork.FillHueRectangle(FBarRect, 0, 1, full, 1, adBottomTop, blendLinear, blendKeep, hsv);
            break;
        case 1:  // saturation bar, hue by value field
            FWork.FillHueValueRectangle(FSquareRect, 0, s, 1, adLeftRight, adBottomTop, blendLinear, blendKeep, hsv);
            FWork.FillSaturationRectangle(FBarRect, h, FSliderColorChange ? v : full, 1, adBottomTop, blendLinear,
                                          blendKeep, hsv);
            break;
        default:  // value bar, hue by saturation field
            FWork.FillHueSaturationRectangle(FSquareRect, 0, v, 1, adLeftRight, adBottomTop, blendLinear, blendKeep,
                                             hsv);
            // Saturation 0 turns the value bar into a grey ramp when slider colour change is off.
            FWork.FillValueRectangle(FBarRect, h, FSliderColorChange ? s : 0, 1, adBottomTop, blendLinear, blendKeep,
                                     hsv);
            break;
        }
    }
    frameField(FWork, FSquareRect);
    frameField(FWork, FBarRect);
    return true;
}

std::vector<TCustomColorPicker::TMarker> TColorPicker::Markers() const
{
    const int32_t half = PosWidth() / 2;
    // n is the square's side less one: H = 150 and half = 5 give n = 139, so saturation 0.5 places
    // the marker at floor(69.5 + 0.5) = 70.
    const float n = float(FWork.FHeight - 2 * half - 1);
    auto frac = [&](int k) {
        const float c = Component(k);
        const uint8_t idx = k == 0 ? colorSpaceComponents[FType].main
                                   : (k == 1 ? colorSpaceComponents[FType].second : colorSpaceComponents[FType].third);
        // Hue components are turned from radians into a fraction of a turn.
        return colorFamily(FType) != cfRGB && idx == 0 ? c / kTwoPi : c;
    };
    // y is flipped so that a component of 1 puts the marker at the top.
    const int32_t x = markerPos(n, n * frac(1)), y = markerPos(n, n - n * frac(2));
    const int32_t by = markerPos(n, n - n * frac(0));
    // The bar marker's left edge is the bar's left edge, H + 3.
    return {{x, y}, {FWork.FHeight + 3, by}};
}

void TColorPicker::SetSquareValues(float a, float b)
{
    SetComponents(1, a, 2, b);
    // Fires OnChange whether or not the colour changed; the rebuild is needed because the bar's
    // colours depend on the square's components.
    DoChange();
    UpdateImage();
    Paint();
}

void TColorPicker::SetBarValue(float c)
{
    SetComponent(0, c);
    DoChange();
    UpdateImage();
    Paint();
}

void TColorPicker::DragSquare(TPoint p)
{
    const float x = float(p.x - FSquareRect.left), y = float(p.y - FSquareRect.top);
    // Spans are the size less one, so the last pixel gives exactly 1; with a 140-pixel square, x =
    // 139 gives 139 / 139.
    const float w = float(FSquareRect.right - FSquareRect.left - 1), h = float(FSquareRect.bottom - FSquareRect.top - 1);
    const bool hueAcross = colorFamily(FType) != cfRGB && colorSpaceComponents[FType].second == 0;
    // Fractions first, so that both ends of a hue axis are exactly 0 and 2 pi.
    const float a = hueAcross ? clampTurn(Ratio(x, w) * kTwoPi) : Clamp01(Ratio(x, w));
    SetSquareValues(a, Clamp01(1 - Ratio(y, h)));
}

void TColorPicker::DragBar(TPoint p)
{
    const float y = float(p.y - FBarRect.top), h = float(FBarRect.bottom - FBarRect.top - 1);
    const bool hueBar = FType == cpHSV || FType == cpHSL;
    // For cpHSV and cpHSL the bar is read as a hue from 0 at the bottom to 2 pi at the top;
    // otherwise as 0..1, also rising upwards.
    SetBarValue(hueBar ? clampTurn((1 - Ratio(y, h)) * kTwoPi) : Clamp01(1 - Ratio(y, h)));
}

void TColorPicker::LButtonDown(TPoint q)
{
    const TPoint p = ImagePoint(q);
    auto inside = [&](const TRectL& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    if (inside(FSquareRect)) {
        FDragPart = cpSquare;
        DragSquare(p);
    } else if (inside(FBarRect)) {
        FDragPart = cpBar;
        DragBar(p);
    } else {
        // A press outside both parts ends any drag, so moves do nothing until the next press
        // inside.
        FDragPart = cpNone;
    }
}

void TColorPicker::MouseMove(TPoint q)
{
    // Points outside the part are clamped by DragSquare and DragBar, so dragging past an edge pins
    // the value at 0 or 1.
    if (FDragPart == cpSquare) DragSquare(ImagePoint(q));
    else if (FDragPart == cpBar) DragBar(ImagePoint(q));
}

void TColorPicker::LButtonUp(TPoint) { FDragPart = cpNone; }

void TColorPicker::SetValue(const TColorPickerValue& Value)
{
    TCustomColorPicker::SetValue(Value);
    // The components read back are written again through setters that fire unconditionally, so
    // OnChange fires twice more after the base call, three times in all when the colour differed.
    SetBarValue(Component(0));
    SetSquareValues(Component(1), Component(2));
    Paint();
}

// ---- sliders

TSliderColorPicker::TSliderColorPicker(QWidget* parent) : TCustomColorPicker(parent)
{
    FType = cpRGB;
    FPos = posImage(3);
}

bool TSliderColorPicker::UpdateImage()
{
    // Sizes are held at least one marker wide and three bars high (57 pixels with spacing 19); a
    // smaller widget gets a negative margin.
    const int32_t W = std::max(PosWidth() + 1, width()), H = std::max(3 * FBarSpacing, height());
    FMargin = {(width() - W) / 2, (height() - H) / 2};
    if (!PrepareImages(W, H)) return false;
    const int32_t half = PosWidth() / 2, sw = W - 2 * half;
    for (int i = 0; i < 3; ++i) {
        // With spacing 19 the bars cover 5..21, 24..40 and 43..59, and the palette starts at 62.
        const int32_t top = 5 + i * FBarSpacing;
        FBarRect[i] = {half, top, half + sw, top + FBarSpacing - 3};
    }
    FAreaRect = {half, 3 * FBarSpacing + 5, half + sw, H - 4};
    if (!FManager) return false;

    const TColorFamily fam = colorFamily(FType);
    const bool hsv = fam == cfHSV;
    const float full = hsv ? 1.0f : 0.5f;
    float c[3];
    Natural(c);
    const TColor32 cur = FManager->GetColor32();
    static const TColor32 pure[3] = {clRed32, clGreen32, clBlue32};
    for (int i = 0; i < 3; ++i) {
        const TRectL strip{FBarRect[i].left, FBarRect[i].top, FBarRect[i].right,
                           FBarRect[i].bottom - (2 + PosHeight())};
        if (fam == cfRGB) {
            // i indexes red, green, blue, matching withComponent and the natural RGB triple.
            const TColor32 lo = FSliderColorChange ? withComponent(cur, i, 0) : clBlack32;
            const TColor32 hi = FSliderColorChange ? withComponent(cur, i, 255) : pure[i];
            FWork.FillRectangle(strip, lo, hi, adLeftRight, blendCopy, blendKeep);
        } else if (i == 0) {
            FWork.FillHueRectangle(strip, 0, FSliderColorChange ? c[1] : 1, FSliderColorChange ? c[2] : full, 1,
                                   adLeftRight, blendCopy, blendKeep, hsv);
        } else if (i == 1) {
            FWork.FillSaturationRectangle(strip, c[0], FSliderColorChange ? c[2] : full, 1, adLeftRight, blendCopy,
                                          blendKeep, hsv);
        } else {
            FWork.FillValueRectangle(strip, c[0], FSliderColorChange ? c[1] : 0, 1, adLeftRight, blendCopy, blendKeep,
                                     hsv);
        }
        frameField(FWork, strip);
    }
    // The palette is drawn only when the area is more than 4 pixels tall; in HSL (hsv false) at
    // full saturation.
    if (FAreaRect.bottom - FAreaRect.top > 4) {
        frameField(FWork, FAreaRect);
        FWork.FillHueValueRectangle(FAreaRect, 0, 1, 1, adLeftRight, adBottomTop, blendCopy, blendKeep, false);
    }
    return true;
}

std::vector<TCustomColorPicker::TMarker> TSliderColorPicker::Markers() const
{
    const int32_t half = PosWidth() / 2;
    float c[3];
    Natural(c);
    std::vector<TMarker> out;
    for (int i = 0; i < 3; ++i) {
        float f = c[i];
        if (i == 0 && colorFamily(FType) != cfRGB) {
            f /= kTwoPi;
            // A hue beyond one turn in either direction is wrapped once into 0..1.
            if (f < 0) f += 1;
            else if (f > 1) f -= 1;
        }
        const TRectL& r = FBarRect[i];
        // Rounded to a pixel of the strip and shifted left by half the marker so its centre lies
        // over that pixel: left 5, width 180 and f = 0.5 give 90 + 5 - 5 = 90.
        const int32_t x = int32_t(std::trunc(float(r.right - r.left - 1) * f + 0.5f)) + r.left - half;
        out.push_back({x, r.bottom - PosHeight()});
    }
    return out;
}

void TSliderColorPicker::SetSliderValue(int i, float value)
{
    float c[3];
    Natural(c);
    // An exactly equal component returns early, with no OnChange and no redraw.
    if (c[i] == value || !FManager) return;
    c[i] = value;
    FManager->SetValues(c[0], c[1], c[2], FType);
    DoChange();
    UpdateImage();
    Paint();
}

void TSliderColorPicker::Drag(TPoint p)
{
    if (FDragIndex >= 0 && FDragIndex < 3) {
        const TRectL& r = FBarRect[FDragIndex];
        // Dragging past either end clamps to 0 or 1; the hue strip is scaled to 0..2 pi.
        const float f = Clamp01(Ratio(float(p.x - r.left), float(r.right - r.left - 1)));
        SetSliderValue(FDragIndex, FDragIndex == 0 && colorFamily(FType) != cfRGB ? f * kTwoPi : f);
    } else if (FDragIndex == 3 && FManager && FWork.GetContains(p.x, p.y)) {
        const TColor32 c = getPixel32(FWork, p.x, p.y);
        // The pixel is set as RGB bytes, so the manager recomputes HSV and HSL from it while FType
        // stays as it was.
        FManager->SetValues(red32(c) / 255.0f, green32(c) / 255.0f, blue32(c) / 255.0f, cpRGB);
        DoChange();
        UpdateImage();
        Paint();
    }
}

void TSliderColorPicker::LButtonDown(TPoint q)
{
    const TPoint p = ImagePoint(q);
    FDragIndex = -1;
    for (int i = 0; i < 3 && FDragIndex < 0; ++i)
        if (FBarRect[i].top - 2 <= p.y && p.y <= FBarRect[i].bottom) FDragIndex = i;
    if (FDragIndex < 0 && p.x >= FAreaRect.left && p.x < FAreaRect.right && p.y >= FAreaRect.top &&
        p.y < FAreaRect.bottom)
        FDragIndex = 3;
    Drag(p);
}

void TSliderColorPicker::MouseMove(TPoint q)
{
    TPoint p = ImagePoint(q);
    if (FDragIndex == 3) {
        // Palette drags are clamped to the area so only palette pixels, never frame pixels, are
        // read.
        p.x = std::clamp(p.x, FAreaRect.left, FAreaRect.right - 1);
        p.y = std::clamp(p.y, FAreaRect.top, FAreaRect.bottom - 1);
    }
    Drag(p);
}

void TSliderColorPicker::LButtonUp(TPoint) { FDragIndex = -1; }

void TSliderColorPicker::SetValue(const TColorPickerValue& Value)
{
    TCustomColorPicker::SetValue(Value);
    float c[3];
    Natural(c);
    // Each component is compared with the one just stored, so a write, and its extra OnChange,
    // happens only where the two compare unequal.
    for (int i = 0; i < 3; ++i) SetSliderValue(i, c[i]);
}

// ---- kinds

namespace ColPicks {

int getPickerKind(const TCustomColorPicker* Picker)
{
    // TColorPicker and any unknown class both give 0; these numbers must match createPicker.
    if (qobject_cast<const TSliderColorPicker*>(Picker)) return 1;
    if (qobject_cast<const TTriangleColorPicker*>(Picker)) return 2;
    if (qobject_cast<const TCircleColorPicker*>(Picker)) return 3;
    return 0;
}

TCustomColorPicker* createPicker(int Kind, QWidget* parent)
{
    switch (Kind) {
    case 0:
        return new TColorPicker(parent);
    case 1:
        return new TSliderColorPicker(parent);
    case 2:
        return new TTriangleColorPicker(parent);
    case 3:
        return new TCircleColorPicker(parent);
    default:
        return nullptr;
    }
}

bool changePickerKind(TCustomColorPicker*& Picker, uint8_t Kind, TColorPickerSpace Space)
{
    if (!Picker) return false;
    // The same kind returns true at once, and Space is not applied then.
    if (Kind == getPickerKind(Picker)) return true;
    TCustomColorPicker* old = Picker;
    // Made without a parent, so it appears nowhere until it is set up and put in the old one's
    // place.
    TCustomColorPicker* made = createPicker(Kind, nullptr);
    if (made) {
        QWidget* parent = old->parentWidget();
        old->hide();
        made->hide();
        made->setParent(parent);
        old->setParent(nullptr);
        // The manager moves to the new picker, so the colour carries over and the old picker is
        // left without one.
        made->AttachManager(old->DetachManager());
        // An unsupported space leaves the new picker with its constructor's default space.
        if (colorSpaceIn(Space, made->GetSupportedSpaces())) made->SetColorSpace(Space);
        made->SetSliderColorChange(old->SliderColorChange());
        made->setGeometry(old->geometry());
        made->setContextMenuPolicy(old->contextMenuPolicy());
        made->OnChange = old->OnChange;
        Picker = made;
        // Deleted only after Picker points at the replacement.
        delete old;
    }
    // When no picker could be made, the old one is kept, shown and redrawn, and false is returned.
    Picker->show();
    // The background was drawn while hidden; compose the markers now.
    Picker->UpdateImage();
    Picker->Paint();
    return made != nullptr;
}

}  // namespace ColPicks
