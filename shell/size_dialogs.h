// The canvas-size and resolution dialogs. Both keep the entered width and
// height in the unit they were typed in (pixels for per cent, which depends
// on the current size) and show it converted in the pixel and unit fields;
// every side stays within 8 .. 10000 pixels.
#pragma once

#include <functional>

#include <QWidget>

#include "controls/base_forms.h"
#include "raster/length_units.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;

// The anchor of the old content on a 3 x 3 grid, row by row.
enum TImageSizePosition : int {
    ispLeftTop = 0, ispCenterTop, ispRightTop, ispLeftMiddle, ispCenterMiddle, ispRightMiddle,
    ispLeftBottom, ispCenterBottom, ispRightBottom,
};

class TSizePositionControl : public QWidget {
public:
    explicit TSizePositionControl(QWidget* parent);
    TImageSizePosition position() const { return FPosition; }
    // The cell's rectangle, or an empty one for an index outside 0..8.
    QRect cellRect(int i) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TImageSizePosition FPosition = ispCenterMiddle;
    QRect FPositionRect[9];
};

// The width and height fields the two dialogs share.
class TSizeFormBase : public TDialogBaseForm {
public:
    QLabel* LblSize = nullptr;
    QGroupBox* GrpPixel = nullptr;
    QDoubleSpinBox* NumPixelW = nullptr;
    QDoubleSpinBox* NumPixelH = nullptr;
    QGroupBox* GrpImage = nullptr;
    QDoubleSpinBox* NumWidth = nullptr;
    QDoubleSpinBox* NumHeight = nullptr;
    QComboBox* CmbWidth = nullptr;
    QComboBox* CmbHeight = nullptr;

    // The stored size in whole pixels at the dialog's resolution.
    int resultWidth() const;
    int resultHeight() const;

protected:
    explicit TSizeFormBase(QWidget* parent);
    void initSize(int width, int height);
    virtual float dpi() const = 0;
    virtual void ParamChange(QObject* sender) = 0;
    void connectFields();

    TUnitType unitOf(const QComboBox* c) const;
    // The stored side in pixels, and shown in unit (per cent of the initial size).
    float pixelsOf(float v, TUnitType u) const;
    float shownIn(float v, TUnitType storedUnit, TUnitType unit, int init) const;
    // The unit's range for a side of init pixels: per cent of 8..10000 pixels.
    void unitRange(float& lo, float& hi, TUnitType unit, int init) const;
    // The field's entry stored with its unit (per cent as pixels).
    void takeUnitField(float& v, TUnitType& storedUnit, const QComboBox* cmb, const QDoubleSpinBox* num,
                       float offset, int init) const;
    void updatePixelCaption();

    bool FParamChanging = false;
    int FInitW = 8, FInitH = 8;
    float FWidth = 8, FHeight = 8;
    TUnitType FWidthUnit = utpixel, FHeightUnit = utpixel;
};

class TFormImageSize : public TSizeFormBase {
public:
    TFormImageSize(QWidget* parent, int width, int height, int dpi);
    QCheckBox* ChkRelation = nullptr;
    TSizePositionControl* Position = nullptr;

    void ParamChange(QObject* sender) override;

protected:
    float dpi() const override { return float(FDPI); }

private:
    int FDPI = 72;
};

class TFormResolution : public TSizeFormBase {
public:
    // mode 1: the scale form, without the resolution.
    TFormResolution(QWidget* parent, int width, int height, int dpi, int mode);
    QLabel* StaticResolution = nullptr;
    QDoubleSpinBox* NumResolution = nullptr;
    QLabel* LblResolutionUnit = nullptr;
    QCheckBox* ChkConstraint = nullptr;
    // The resampler of a size change (hidden in the scale form).
    QLabel* StaticQuality = nullptr;
    QComboBox* CmbQuality = nullptr;

    void ParamChange(QObject* sender) override;
    int resultDpi() const;

protected:
    float dpi() const override;

private:
    int FGivenDpi = 72;
    bool FScaleMode = false;
    float FLastDpi = 72;
};

// The value records the document window's routines pass in.
struct SImageSizeValue;
struct SResolutionValue;

using TDialogShow = std::function<int(QDialog*)>;

// On OK with a changed size: true, and the record takes it with the anchor.
bool execImageSize(QWidget* parent, SImageSizeValue& v, const TDialogShow& show = {});
// On OK with a changed size or resolution: true, and the record takes them.
bool execResolution(QWidget* parent, SResolutionValue& v, int mode, const TDialogShow& show = {});
