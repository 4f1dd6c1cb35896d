// The mask properties dialog: the mask's name, the paper's position inside
// the mask image and the crop to the paper, over a small picture of the
// mask with the paper outlined. A mask without an image offers its name
// only.
#pragma once

#include <functional>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "controls/base_forms.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"
#include "docwindow/doc_commands.h"
#include "raster/geometry.h"

class CBlockVCH;

class TFormMaskOption : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormMaskOption(QWidget* parent = nullptr);

    // False when there is nothing to preview (the dialog is then not shown).
    bool prepareMaskPreview(const CBlockVCH* image, sSize paperSize, TPoint at);

    QGroupBox* GroupGeneral;
    QLabel* LabelName;
    QLineEdit* EdtLayerName;
    QGroupBox* GroupPlace;
    QWidget* BoxPreview;
    QLabel* LabelX;
    QLabel* LabelY;
    TNumEdit* EdtX;
    TNumEdit* EdtY;
    TNumMngr NumX, NumY;
    QLabel* LblWidth;
    QLabel* LblHeight;
    QCheckBox* ChkCrop;
    QImage FImage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace DlgLyrOpt {

using TShowModal = std::function<int(QDialog*)>;
// The mask's values in, the entered ones out on OK.
bool execMaskOption(TMaskOptionValue& value, const CBlockVCH* image, sSize paperSize, const TShowModal& show);
// The command: the active mask's properties, each change recorded.
bool doMaskInfoWin(TDrawWindow& w, const TShowModal& show);

}  // namespace DlgLyrOpt
