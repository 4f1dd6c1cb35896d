// Colour cells: small windowless controls showing colours held in
// TColorManager objects. TPickerColorCell shows one selected colour (and
// optionally the initial colour above it) and opens the program's colour
// dialog on a click; TTwinColorCell is the foreground/background pair with
// an exchange corner, one square active at a time. A cell without a parent
// draws nothing until it is placed.
#pragma once

#include <functional>

#include <QWidget>

#include "controls/color_model.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

class TCustomColorCell : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCustomColorCell* Sender)>;
    using TMouseEvent = std::function<void(TCustomColorCell* Sender, Qt::MouseButton Button, TPoint Pos)>;

    explicit TCustomColorCell(QWidget* parent = nullptr);
    ~TCustomColorCell() override;

    virtual bool UpdateImage();
    // Silent assignment when different, then OnChange and a redraw; an equal
    // value does nothing.
    virtual void SetSelectColor(const TColorPickerValue& Value);
    virtual void GetSelectColor(TColorPickerValue& Value) const;
    TColorPickerValue SelectColor() const
    {
        TColorPickerValue v;
        GetSelectColor(v);
        return v;
    }
    const TMemoryGraphic& Image() const { return FImage; }

    TNotifyEvent OnChange;
    // Any button pressed on the cell, before the cell's own handling.
    TMouseEvent OnMouseDown;
    // Set, the selected colour can be dragged out of the cell with the left
    // button: released elsewhere, the owner gets it with the screen point.
    std::function<void(TCustomColorCell* Sender, const QPoint& Global, const TColorPickerValue& Color)> OnDropColor;
    bool ColorDragging() const { return FColorDragging; }

protected:
    void DoChange();
    // Assigns to one manager as SetSelectColor does; true when it changed.
    bool AssignColor(TColorManager& m, const TColorPickerValue& Value);
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    virtual void LButtonDown(TPoint) {}

    TColorManager FSelectColor;
    TMemoryGraphic FImage;

private:
    QPoint FPressPos;
    bool FPressed = false;
    bool FColorDragging = false;
};

enum TPickerColorCellPart { pccNonClient, pccSelectColor, pccInitialColor };

class TPickerColorCell : public TCustomColorCell {
    Q_OBJECT
public:
    explicit TPickerColorCell(QWidget* parent = nullptr);

    bool UpdateImage() override;
    // As SetSelectColor, without OnChange.
    virtual void SetInitialColor(const TColorPickerValue& Value);
    virtual void GetInitialColor(TColorPickerValue& Value) const;
    TColorPickerValue InitialColor() const
    {
        TColorPickerValue v;
        GetInitialColor(v);
        return v;
    }
    bool CallPickerDialog() const { return FCallPickerDialog; }
    void SetCallPickerDialog(bool v) { FCallPickerDialog = v; }
    bool DrawInitialColor() const { return FDrawInitialColor; }
    void SetDrawInitialColor(bool v);
    TPickerColorCellPart GetPartFromPoint(TPoint Pos) const;

protected:
    void changeEvent(QEvent* event) override;
    void LButtonDown(TPoint p) override;

private:
    bool FCallPickerDialog = true;
    bool FDrawInitialColor = false;
    TColorManager FInitialColor;
};

enum TTwinColorCellPart { tccNonClient, tccForegroundColor, tccBackgroundColor, tccExchangeColor };

class TTwinColorCell : public TCustomColorCell {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTwinColorCell* Sender)>;

    explicit TTwinColorCell(QWidget* parent = nullptr);
    ~TTwinColorCell() override;

    bool UpdateImage() override;
    // Both act on the active square (the foreground unless the background is active).
    void SetSelectColor(const TColorPickerValue& Value) override;
    void GetSelectColor(TColorPickerValue& Value) const override;
    void GetForegroundColor(TColorPickerValue& Value) const { FSelectColor.GetValue(Value); }
    void GetBackgroundColor(TColorPickerValue& Value) const { FBackgroundColor.GetValue(Value); }
    void SetForegroundColor(const TColorPickerValue& Value) { TCustomColorCell::SetSelectColor(Value); }
    void SetBackgroundColor(const TColorPickerValue& Value);
    // The active square's manager takes the components; OnChange fires and
    // the cell redraws even when the colour did not change.
    void SetSelectColors(float A1, float A2, float A3, TColorPickerSpace ASpace);
    void ExchangeColors();
    TTwinColorCellPart ActivePart() const { return FActivePart; }
    void SetActivePart(TTwinColorCellPart P);
    bool Activate() const { return FActivate; }
    void SetActivate(bool V);
    TTwinColorCellPart GetPartFromPoint(TPoint Pos) const;

    TNotifyEvent OnActivePartChange;

protected:
    void LButtonDown(TPoint p) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TColorManager& ActiveManager();
    TColorManager FBackgroundColor;
    bool FActivate = true;
    TTwinColorCellPart FActivePart = tccForegroundColor;
};
