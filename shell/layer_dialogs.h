// The layer dialogs: new layer, layer and mask properties, and the free
// rotation angle. Each open routine builds its dialog, shows it modally and
// fills the caller's record only when it closed with OK; the caller (the
// document window's routine) applies and records the change.
#pragma once

#include <functional>
#include <string>

#include <QImage>
#include <QWidget>

#include "controls/base_forms.h"
#include "filters/dialogs/flt_win.h"
#include "raster/geometry.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class CBlockVMTC;
class CBlockVCH;
struct TNewLayerValue;
struct TLayerOptionValue;
struct TMaskOptionValue;
struct SLayerParam;

namespace layerDlg {

// Shows a dialog modally and answers its modal result; tests drive it.
using TDialogShow = std::function<int(QDialog*)>;

// Opacities and densities are kept as 0..255 and shown in per cent.
float toPercent(int stored);
int fromPercent(float percent);
// "白", "黒" or "グレー" for 0, 1, 2.
QString initialColorName(int index);

// A picture's place in a preview square: its scale k and its rectangle.
struct SPreviewFit {
    float k = 0;
    QRect rect;
};

}  // namespace layerDlg

class TFormNewLayer : public TDialogBaseForm {
public:
    explicit TFormNewLayer(QWidget* parent = nullptr);

    QLineEdit* EdtLayerName;
    QComboBox* CmbDrawMode;
    QComboBox* CmbColor;
    QCheckBox* ChkTransparent;
    fltWin::SNumRow Opaque;  // NumOpaque, EdtOpaque, TrackOpaque
    const SLayerParam* FLayerParam = nullptr;

    void CmbDrawModeChange();
    // The dialog's values into the record (name, mode, opacity, colour).
    void readValue(TNewLayerValue& v) const;

private:
    bool FChanging = false;
};

class TFormLayerOption : public TDialogBaseForm {
public:
    explicit TFormLayerOption(QWidget* parent = nullptr);

    QGroupBox* GrpGeneral;
    QLineEdit* EdtLayerName;
    QLabel* LblDrawMode;
    QComboBox* CmbDrawMode;
    fltWin::SNumRow Opaque;
    QCheckBox* ChkDither;
    QWidget* GrpDither;
    fltWin::SNumRow Dither;
    QGroupBox* GrpPosition;
    QWidget* BoxPreview;
    fltWin::SNumRow NumX, NumY;  // edits only, no track bars
    QLabel* LblWidth;
    QLabel* LblHeight;
    QCheckBox* ChkCrop;
    QImage FImage;

    void ChkDitherClick();
    // Sets the position limits from the image size (s), keeping the current
    // value inside them, and the size labels and the crop box.
    void setImageLimits(const sSize& image, const sSize& paper, bool hasImage);
    // False for an image without pixels: the dialog is then not shown. The
    // paper's outline follows the position fields.
    bool prepareLayerPreview(const CBlockVMTC* image);
    bool prepareMaskPreview(const CBlockVCH* image);
    // The mask form: name and position only.
    void setMaskMode();
    QRect paperOutline() const;

private:
    bool FChanging = false;
    sSize FImageSize{0, 0}, FPaperSize{0, 0};
    layerDlg::SPreviewFit FFit;
    void ValueChange(const void* Sender);
};

class TFormRotation : public TDialogBaseForm {
public:
    explicit TFormRotation(QWidget* parent = nullptr);
    fltWin::SNumRow Value;  // NumValue with its counter-clockwise dial

private:
    bool FChanging = false;
};

// The open routines: true on OK, and only then is the record filled.
bool execNewLayer(QWidget* parent, TNewLayerValue& value, const layerDlg::TDialogShow& show = {});
bool execLayerOption(QWidget* parent, TLayerOptionValue& value, const CBlockVMTC* image, const sSize& paperSize,
                     const layerDlg::TDialogShow& show = {});
// image may be nullptr (a new mask): only the name is offered then.
bool execMaskOption(QWidget* parent, TMaskOptionValue& value, const CBlockVCH* image, const sSize& paperSize,
                    const layerDlg::TDialogShow& show = {});
bool execRotation(QWidget* parent, float& angle, const layerDlg::TDialogShow& show = {});
