// TLoupeControl: the palette's magnifier. It shows the pixels around a point
// of an image, enlarged and turned with the document view, over a chosen
// background for transparent pixels, with a centre cross that fades out
// toward the looked-at pixel. It has no mouse behaviour of its own.
#pragma once

#include <cstdint>

#include <QWidget>

#include "raster/ttc.h"

enum TLoupeBackground : uint8_t { lbNone, lbCanvas, lbTransparent };

class TLoupeControl : public QWidget {
    Q_OBJECT
public:
    explicit TLoupeControl(QWidget* parent = nullptr);

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    void SetBGStatus(bool visCanvasColor, bool visCheckerboard);
    void ClearImage();
    // ATC around its point (X, Y), turned by ARot (radians).
    void DrawImages(const TMTC& ATC, int32_t X, int32_t Y, float ARot);

    float Magnification() const { return FMagnification; }
    void SetMagnification(float v);
    bool Grid() const { return FGrid; }
    void SetGrid(bool v);
    TLoupeBackground FBackground = lbNone;
    const TTC& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawGrid();
    void FitImage(int32_t w, int32_t h);

    TTC FImage;
    float FMagnification = 1.0f;
    bool FGrid = true;
};
