// The two colour pickers that lay the hue out as an angle (0 to the right,
// counter-clockwise, the vertical axis pointing up): a hue ring around an
// inner square (HSV) or triangle (HSL), and a hue disc with one more
// component by radius beside a bar. The hue they store is the pointer's
// angle in (-pi, pi]. Their component setters change the manager only for a
// differing component, so re-applying the colour held fires nothing.
#pragma once

#include "controls/color_pickers.h"

enum TTriangleColorPickerPart { tcpNone, tcpCircle, tcpArea };

class TTriangleColorPicker : public TCustomColorPicker {
    Q_OBJECT
public:
    explicit TTriangleColorPicker(QWidget* parent = nullptr);
    bool UpdateImage() override;
    TColorPickerSpaces GetSupportedSpaces() const override
    {
        return colorSpaceBit(cpHSV) | colorSpaceBit(cpHSL);
    }
    void SetValue(const TColorPickerValue& Value) override;
    void SetRingHue(float hue);
    // Saturation and value (HSV) or saturation and lightness (HSL); the
    // background depends on the hue only, so this repaints without redrawing it.
    void SetAreaValues(float s, float vl);
    const TRectL& AreaRect() const { return FAreaRect; }
    TTriangleColorPickerPart DragPart() const { return FDragPart; }

    std::vector<TMarker> Markers() const override;

protected:
    void LButtonDown(TPoint p) override;
    void MouseMove(TPoint p) override;
    void LButtonUp(TPoint p) override;

private:
    void DragRing(TPoint p);
    void DragArea(TPoint p);

    TRectL FAreaRect{0, 0, 1, 1};
    TTriangleColorPickerPart FDragPart = tcpNone;
};

enum TCircleColorPickerPart { ccpNone, ccpCircle, ccpBar };

class TCircleColorPicker : public TCustomColorPicker {
    Q_OBJECT
public:
    explicit TCircleColorPicker(QWidget* parent = nullptr);
    bool UpdateImage() override;
    TColorPickerSpaces GetSupportedSpaces() const override
    {
        return colorSpaceBit(cpSHV) | colorSpaceBit(cpVHS) | colorSpaceBit(cpSHL) | colorSpaceBit(cpLHS);
    }
    void SetValue(const TColorPickerValue& Value) override;
    // The hue and the radial (third) component.
    void SetDiscValues(float angle, float radial);
    // The main component.
    void SetBarValue(float c);
    const TRectL& CircleRect() const { return FCircleRect; }
    const TRectL& BarRect() const { return FBarRect; }
    TCircleColorPickerPart DragPart() const { return FDragPart; }

    std::vector<TMarker> Markers() const override;

protected:
    void LButtonDown(TPoint p) override;
    void MouseMove(TPoint p) override;
    void LButtonUp(TPoint p) override;

private:
    void DragDisc(TPoint p);
    void DragBar(TPoint p);

    TRectL FCircleRect{0, 0, 1, 1};
    TRectL FBarRect{0, 0, 1, 1};
    TCircleColorPickerPart FDragPart = ccpNone;
};
