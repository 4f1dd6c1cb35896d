// The JPEG options asked before an image is saved as JPEG: a quality by
// preset or by number, smoothing, greyscale and progressive output. OK keeps
// the choice (all but greyscale) in the settings for the next time.
#pragma once

#include <functional>

#include <QComboBox>

#include "controls/base_forms.h"
#include "docwindow/image_save.h"
#include "filters/dialogs/flt_win.h"

class QCheckBox;

namespace jpegOpt {

// The settings' preset quality of types 0..3 (best, high, standard, low);
// high for any other type.
int jpegQualityOfType(int type);
// The nearest preset; a quality exactly between two takes the better one.
int jpegTypeOfQuality(int quality);

}  // namespace jpegOpt

class TFormJpegOption : public TDialogBaseForm {
public:
    explicit TFormJpegOption(QWidget* parent = nullptr);

    QComboBox* CmbC;
    fltWin::SNumRow Q;  // NumQ, EditQ, TrackQ
    fltWin::SNumRow S;  // NumS, EditS, TrackS
    QCheckBox* ChkG;
    QCheckBox* ChkP;
    imageSave::TJpegSaveOption FCurValue;

    void ValueChange(const void* Sender);
    void ButtonOKClick() override;

private:
    void updateCurValue();
    bool FUpdateNow = false;
};

// On OK: true and the options; false on Cancel.
bool execJpegOption(QWidget* parent, imageSave::TJpegSaveOption& option,
                    const std::function<int(QDialog*)>& show = {});
