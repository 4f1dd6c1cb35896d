// TPresetPreview: a small framed tile that shows one preset item (a nib, a
// swatch colour, a gradient or a screen tone) beside a preset list. Tiles only
// show: they take no mouse input. The gradient and tone objects are borrowed:
// the caller keeps them alive while a tile shows them and sets nullptr first.
#pragma once

#include <memory>

#include <QWidget>

#include "brush/grad_attr.h"
#include "brush/paint_param.h"
#include "raster/memory_graphic.h"
#include "raster/mtc.h"

class CGradObj;
class CPatObj;
class CToneMaker;

class TPresetPreview : public QWidget {
    Q_OBJECT
public:
    explicit TPresetPreview(QWidget* parent = nullptr);
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    virtual void DrawPreview();
    virtual void DrawImages();

    TMemoryGraphic FImage;
    TMemoryGraphic FWork;
    TRectL FPreviewRect{2, 2, 2, 2};
    bool FUseCheckBoard = false;
    TColor32 FCheckColor1;
    TColor32 FCheckColor2;
    Appearance::tagSIZE FCheckSize{4, 4};

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void redraw();
};

class TPenNibPreview : public TPresetPreview {
    Q_OBJECT
public:
    explicit TPenNibPreview(QWidget* parent = nullptr);
    void SetShapeImageParam(const TShapeImageParam& AShapeImageParam);
    void DrawPreview() override;
    TShapeImageParam FShapeImageParam;
};

class TSwatchPreview : public TPresetPreview {
    Q_OBJECT
public:
    explicit TSwatchPreview(QWidget* parent = nullptr) : TPresetPreview(parent) {}
    void SetColor(TColor32 AColor);
    void DrawPreview() override;
    TColor32 FColor = 0xFFFFFFFFu;
};

class TGradientPreview : public TPresetPreview {
    Q_OBJECT
public:
    explicit TGradientPreview(QWidget* parent = nullptr);
    void SetGradient(const CGradObj* AGradient, const SGradAttr& Attr);
    void DrawPreview() override;
    TMTC FMTC;
    const CGradObj* FGradObj = nullptr;
    SGradAttr FGradAttr{};
};

class TTonePreview : public TPresetPreview {
    Q_OBJECT
public:
    explicit TTonePreview(QWidget* parent = nullptr);
    ~TTonePreview() override;
    void SetTone(const CPatObj* ATone);
    void DrawPreview() override;
    TMTC FMTC;
    std::unique_ptr<CToneMaker> FToneMaker;
    const CPatObj* FToneObj = nullptr;
};
