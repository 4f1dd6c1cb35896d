// The print layout dialog: lays a document's picture out on the printer's
// sheet (fit to the printable area, or a size and scale of its own; centred
// or placed; repeated across and down) with a sheet preview in which the
// picture can be dragged. It edits a TPrintValue, the layout a document
// window keeps for itself; the preview's picture comes from a callback.
// Lengths are held in printer pixels while the dialog runs; Left and Top
// are written back in millimetres.
#pragma once

#include <functional>
#include <string>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include "controls/base_forms.h"
#include "controls/num_mngr.h"
#include "docwindow/print_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class TNumEdit;

struct TPrinterInfo {
    std::string DeviceName, PortName, FormName;
    QSize Physical;  // the whole sheet, printer pixels
    QRect Printable;
    QSize DPI;
    int Color = 2;  // 1 monochrome, 2 colour
    int Copies = 1;
    bool Landscape = false;
};

enum TPrintPreviewPart { pppNone, pppLeftTop, pppRightTop, pppLeftBottom, pppRightBottom, pppInner };

// Draws the picture into AImage inside ARect, ARepeat copies across and
// down; AQuality 1 while dragging, 4 otherwise.
using TFormPrintDrawEvent = std::function<void(QImage& AImage, const QRect& ARect, QSize ARepeat, int AQuality)>;

namespace DlgPrint {

// Modal results besides OK (print) and Cancel.
constexpr int mrSettingsEnd = 8;

// False for a printer that cannot print.
bool getPrinterInfo(QPrinter& printer, TPrinterInfo& info);

// Runs the dialog (through show when given): 1 print, 8 layout stored
// without printing, 2 cancel. Any result but 2 writes the layout back into
// v; without a printer or a valid picture (size and resolution above 0) the
// answer is 2 and v is untouched. ppi is the document resolution clamped to
// 72..600.
int showPrintDialog(QWidget* parent, QPrinter& printer, TPrintValue& v, QSize imageSize, int ppi,
                    const TFormPrintDrawEvent& draw, const std::function<int(QDialog*)>& show = {});

// The preview painter of a document window: the view image tiled into ARect
// of AImage with AQuality x AQuality supersampling, opaque.
void drawTiledPreview(const QImage& view, QImage& AImage, const QRect& ARect, QSize ARepeat, int AQuality);

}  // namespace DlgPrint

class TFormPrint : public TDialogBaseForm {
    Q_OBJECT
public:
    TFormPrint(QPrinter& printer, QWidget* parent = nullptr);

    // One number with its unit list.
    struct SUnitField {
        QLabel* label = nullptr;
        TNumEdit* edit = nullptr;
        QComboBox* unit = nullptr;
        TNumMngr num;
    };

    QWidget* BoxPreview;
    SUnitField X, Y, W, H, Scale;
    QCheckBox *ChkCenter, *ChkAutoSize, *ChkRepeat, *ChkImage, *ChkPrinter;
    QWidget *GrpSize, *GrpRepeat, *GrpImage, *GrpPrinter;
    TNumEdit *EdtRepeatX, *EdtRepeatY;
    TNumMngr NumRepeatX, NumRepeatY;
    QComboBox *CmbImage, *CmbSheet;
    QLabel *LblImageW, *LblImageH, *LblImageRes, *LblPrinterName, *LblOrientation, *LblColor, *LblSheetName,
        *LblSheetW, *LblSheetH, *LblResX, *LblResY;
    QPushButton *BtnSetup, *BtnEnd;

    // Set-up from a layout; false without a valid picture or printer.
    bool prepare(const TPrintValue& v, QSize imageSize, float ppi);
    // The layout as the dialog holds it; false without a valid picture.
    bool writeBack(TPrintValue& v) const;

    TFormPrintDrawEvent FOnDrawWork;
    // Runs the system's page set-up; replaceable for tests.
    std::function<bool(QPrinter&)> OnPageSetup;

    // ---- state, for the preview and its tests
    QPointF FPrintOffset;  // the first copy's top-left from the sheet's corner, printer pixels
    QSizeF FPrintSize;     // one copy, printer pixels
    QRect FInnerRect, FWorkRect;
    TPrinterInfo FPrinterInfo;
    QImage FImage, FWork;

    void ChkInfoClick();
    void ChkRepeatClick();
    void ChkAutoSizeClick();
    void ChkCenterClick();
    void CmbInfoChange();
    void CmbPositionChange(SUnitField& f);
    void NumPositionChange(SUnitField& f);
    void NumSizeChange(const void* Sender);
    void NumRepeatChange();
    void BtnSetupClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setupPosition(SUnitField& f, float px, bool vertical);
    void setupSize(SUnitField& f, float px, bool vertical);
    void setupScale();
    float shownScale() const;
    void fit();
    void centre();
    void showFields();
    void buildSheet();
    void drawWork(int quality);
    void paintPreview();
    void layoutPanels();
    float dpi(bool vertical) const;

    QPrinter& FPrinter;
    TPrintPreviewPart FDragPart = pppNone;
    QPoint FLastPos;
    bool FSizeChanging = false, FPrepared = false;
    QSize FImageSize;
    float FImagePPI = 0;
    float FScaleLo = 0, FScaleHi = 0, FPhysicalLo = 0, FPhysicalHi = 0;
};
