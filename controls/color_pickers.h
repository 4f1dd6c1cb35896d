// The colour pickers: windowless owner-drawn fields, bars and sliders that
// show the colour of their own TColorManager and change it by pressing and
// dragging. Four kinds share one base and may replace each other at run
// time (ColPicks::changePickerKind hands the manager, and so the colour, to
// the new picker). Every picker paints in two stages: FWork, the background
// (fields, bars, frames) rebuilt by UpdateImage when the layout or the colour
// changes, and FImage, FWork with the markers over it, composed by Paint, so
// a mere repaint never redraws a field.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "controls/color_model.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class TCustomColorPicker : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCustomColorPicker* Sender)>;

    explicit TCustomColorPicker(QWidget* parent = nullptr);
    ~TCustomColorPicker() override;

    // Lays out and redraws FWork; false (nothing drawn) when the control is
    // too small or an image cannot be had.
    virtual bool UpdateImage() = 0;
    virtual TColorPickerSpaces GetSupportedSpaces() const { return 0; }
    TColorPickerSpace ColorSpace() const { return FType; }
    // An unsupported space is refused; the picker redraws either way.
    virtual void SetColorSpace(TColorPickerSpace Value);
    bool SliderColorChange() const { return FSliderColorChange; }
    virtual void SetSliderColorChange(bool Value);
    virtual void SetValue(const TColorPickerValue& Value);
    virtual void GetValue(TColorPickerValue& Value) const;
    TColorPickerValue Value() const
    {
        TColorPickerValue v;
        GetValue(v);
        return v;
    }

    // Frees the current manager and takes AManager (no redraw).
    void AttachManager(TColorManager* AManager);
    // Hands the manager out; the picker is left without one until attached.
    TColorManager* DetachManager();
    TColorManager* Manager() const { return FManager.get(); }

    // Composes FImage from FWork and the markers and shows it.
    virtual void Paint();
    void DoChange();

    const TMemoryGraphic& Image() const { return FImage; }
    const TMemoryGraphic& Work() const { return FWork; }
    TPoint Margin() const { return FMargin; }

    TNotifyEvent OnChange;
    bool FModified = false;

    struct TMarker {
        int32_t x, y;
    };
    // The marker positions in image coordinates (top-left corners).
    virtual std::vector<TMarker> Markers() const = 0;

protected:
    virtual void LButtonDown(TPoint p) = 0;
    virtual void MouseMove(TPoint p) = 0;
    virtual void LButtonUp(TPoint p) = 0;

    // v clamped to 0..1, NaN to 0.
    static float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }
    // a / b, 0 for an empty span (a control one pixel wide).
    static float Ratio(float a, float b) { return b > 0 ? a / b : 0.0f; }
    // Sizes both images to w x h (clearing FWork); false when they cannot be had.
    bool PrepareImages(int32_t w, int32_t h);
    int32_t PosWidth() const;
    int32_t PosHeight() const;
    // The family's natural triple of the manager's colour.
    void Natural(float c[3]) const;
    // Component k (0 main, 1 second, 2 third) of FType.
    float Component(int k) const;
    // The manager's SetValues with component k of FType replaced.
    void SetComponent(int k, float value);
    void SetComponents(int k0, float v0, int k1, float v1);
    // A point of the control relative to the image.
    TPoint ImagePoint(TPoint p) const { return {p.x - FMargin.x, p.y - FMargin.y}; }

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    TColorPickerSpace FType = cpHSV;
    std::unique_ptr<TColorManager> FManager;
    TMemoryGraphic* FPos = nullptr;  // shared marker image, not owned
    bool FSliderColorChange = true;
    TMemoryGraphic FImage;
    TMemoryGraphic FWork;
    TPoint FMargin{0, 0};
};

enum TColorPickerPart { cpNone, cpSquare, cpBar };

// Kind 0: a square field of the second and third component beside a bar of
// the main one; shows all nine spaces.
class TColorPicker : public TCustomColorPicker {
    Q_OBJECT
public:
    explicit TColorPicker(QWidget* parent = nullptr);
    bool UpdateImage() override;
    TColorPickerSpaces GetSupportedSpaces() const override { return 0x1FF; }
    // Fires OnChange even for the colour already held (the component setters
    // fire unconditionally), so an owner assigning from its own OnChange guards.
    void SetValue(const TColorPickerValue& Value) override;
    const TRectL& SquareRect() const { return FSquareRect; }
    const TRectL& BarRect() const { return FBarRect; }
    TColorPickerPart DragPart() const { return FDragPart; }

    std::vector<TMarker> Markers() const override;

protected:
    void LButtonDown(TPoint p) override;
    void MouseMove(TPoint p) override;
    void LButtonUp(TPoint p) override;

private:
    void DragSquare(TPoint p);
    void DragBar(TPoint p);
    void SetSquareValues(float a, float b);
    void SetBarValue(float c);

    TRectL FSquareRect{0, 0, 1, 1};
    TRectL FBarRect{0, 0, 1, 1};
    TColorPickerPart FDragPart = cpNone;
};

// Kind 1: three horizontal sliders of one family over a palette of every
// hue by lightness.
class TSliderColorPicker : public TCustomColorPicker {
    Q_OBJECT
public:
    explicit TSliderColorPicker(QWidget* parent = nullptr);
    bool UpdateImage() override;
    TColorPickerSpaces GetSupportedSpaces() const override
    {
        return colorSpaceBit(cpRGB) | colorSpaceBit(cpHSV) | colorSpaceBit(cpHSL);
    }
    void SetValue(const TColorPickerValue& Value) override;
    const TRectL& BarRect(int i) const { return FBarRect[i]; }
    const TRectL& AreaRect() const { return FAreaRect; }
    int DragIndex() const { return FDragIndex; }

    std::vector<TMarker> Markers() const override;

protected:
    void LButtonDown(TPoint p) override;
    void MouseMove(TPoint p) override;
    void LButtonUp(TPoint p) override;

private:
    void Drag(TPoint p);
    // Only a changed component changes anything.
    void SetSliderValue(int i, float value);

    TRectL FBarRect[3] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    TRectL FAreaRect{0, 0, 1, 1};
    int32_t FBarSpacing = 19;
    int FDragIndex = -1;
};

namespace ColPicks {

// 0 square, 1 sliders, 2 ring around a square or triangle, 3 disc and bar.
int getPickerKind(const TCustomColorPicker* Picker);
// A new picker of that kind, or nullptr for another number.
TCustomColorPicker* createPicker(int Kind, QWidget* parent);
// Replaces Picker by a new one of kind Kind at the same place, with the same
// colour, SliderColorChange and OnChange, showing Space when it supports it.
// True when a new picker was made, or when the kind is already in place.
bool changePickerKind(TCustomColorPicker*& Picker, uint8_t Kind, TColorPickerSpace Space);

}  // namespace ColPicks
