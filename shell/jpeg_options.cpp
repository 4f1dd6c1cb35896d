/*
 * Builds the JPEG options dialog and converts between the four quality presets kept in the
 * application profile and a numeric quality. The preset combo, the quality row and the smoothing
 * row keep one another in step through ValueChange. updateCurValue then gathers all controls into
 * FCurValue. On OK everything except greyscale is written back to the profile, and execJpegOption
 * hands FCurValue to the caller.
 */
#include "shell/jpeg_options.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"

namespace jpegOpt {

int jpegQualityOfType(int type)
{
    const CAppProfile& p = appProfile();
    switch (type) {
    case 0: return p.jpegQVHigh;
    case 2: return p.jpegQStd;
    case 3: return p.jpegQLow;
    default: return p.jpegQHigh;
    }
}

// Twice the quality is compared with the sum of two neighbouring presets, so each threshold is
// their midpoint without a division. With presets of, say, 90, 80, 70 and 50, quality 85 gives 170
// >= 170 and type 0, quality 60 gives 120 >= 120 and type 2, and anything below 60 gives 3.
int jpegTypeOfQuality(int quality)
{
    const CAppProfile& p = appProfile();
    if (2 * quality >= p.jpegQVHigh + p.jpegQHigh) return 0;
    if (2 * quality >= p.jpegQHigh + p.jpegQStd) return 1;
    if (2 * quality >= p.jpegQStd + p.jpegQLow) return 2;
    return 3;
}

}  // namespace jpegOpt

using fltWin::str;
using jpegOpt::jpegQualityOfType;
using jpegOpt::jpegTypeOfQuality;

namespace {

// Lays out one row at height y: the caption, a whole-number edit bound to r.num, and a track bar
// that passes focus to the edit. The caller sets the row's range.
void numberRow(fltWin::SNumRow& r, QWidget* parent, int captionId, int y)
{
    r.edit = new TNumEdit(parent);
    r.edit->SetFormatString(QStringLiteral("%1.0f"));
    r.edit->SetAlignment(Qt::AlignRight);
    r.edit->SetAssociate(&r.num);
    r.edit->setGeometry(96, y, 44, 20);
    r.label = fltWin::make<QLabel>(parent, captionId, 12, y + 3, 82, 16);
    r.label->setBuddy(r.edit);
    r.track = new TGraphicTrackbar(parent);
    r.track->FocusControl = r.edit;
    r.track->setGeometry(150, y + 4, 160, 12);
}

// Small captions under a slider: at its left end, middle or right end.
void scaleLabel(QWidget* parent, int id, const QRect& track, int where)
{
    auto* l = new QLabel(str(id), parent);
    l->adjustSize();
    // A where of 0 lines the caption up with the track's left edge, 1 centres it, and any other
    // value lines up the right edges. adjustSize must run first so these offsets use the real
    // width.
    const int x = where == 0 ? track.left() : where == 1 ? track.center().x() - l->width() / 2 : track.right() - l->width();
    l->move(x, track.bottom() + 3);
}

}  // namespace

TFormJpegOption::TFormJpegOption(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_JPEGDLG_TITLE));
    setFixedSize(424, 160);
    ButtonOK->move(324, 10);
    ButtonCancel->move(324, 40);
    CmbC = new QComboBox(this);
    for (int id : {zbStr::S_JPEGDLG_BEST, zbStr::S_JPEGDLG_HIGH, zbStr::S_JPEGDLG_STD, zbStr::S_JPEGDLG_LOW})
        CmbC->addItem(str(id));
    CmbC->setGeometry(96, 10, 120, 22);
    numberRow(Q, this, zbStr::S_JPEGDLG_QUALITY, 42);
    Q.num.SetValues(nullptr, 75, 10, 100);
    Q.num.SetValueDefault(75);
    // 75 stands under the middle of the slider: position p shows at
    // 5p / (13 - 8p), a thumb at t reads back 13t / (8t + 5).
    Q.track->OnInFilter = [](TGraphicTrackbar*, float& p) { p = 5 * p / (13 - 8 * p); };
    Q.track->OnOutFilter = [](TGraphicTrackbar*, float& t) { t = 13 * t / (8 * t + 5); };
    scaleLabel(this, zbStr::S_JPEGDLG_LOWEST, Q.track->geometry(), 0);
    scaleLabel(this, zbStr::S_JPEGDLG_STD, Q.track->geometry(), 1);
    scaleLabel(this, zbStr::S_JPEGDLG_BEST, Q.track->geometry(), 2);
    numberRow(S, this, zbStr::S_JPEGDLG_SMOOTH, 84);
    S.num.SetValues(nullptr, 0, 0, 100);
    scaleLabel(this, zbStr::S_JPEGDLG_NONE, S.track->geometry(), 0);
    scaleLabel(this, zbStr::S_JPEGDLG_MAX, S.track->geometry(), 2);
    ChkG = fltWin::make<QCheckBox>(this, zbStr::S_JPEGDLG_GRAY, 12, 128, 120, 20);
    ChkP = fltWin::make<QCheckBox>(this, zbStr::S_JPEGDLG_PROGRESSIVE, 140, 128, 160, 20);

    // The settings, without reacting to its own changes.
    FUpdateNow = true;
    const CAppProfile& prf = appProfile();
    // A stored type of 0..3 is a preset, so the quality comes from it. Any other type, such as the
    // 4 that updateCurValue writes, is a custom quality; it is shown as stored, and the combo
    // shows its nearest preset.
    if (prf.jpegQType >= 0 && prf.jpegQType <= 3) {
        CmbC->setCurrentIndex(prf.jpegQType);
        Q.num.SetValue(float(jpegQualityOfType(prf.jpegQType)));
    } else {
        Q.num.SetValue(float(prf.jpegQuality));
        CmbC->setCurrentIndex(jpegTypeOfQuality(prf.jpegQuality));
    }
    S.num.SetValue(float(prf.jpegValSmooth));
    ChkP->setChecked(prf.jpegUseProgressive);
    Q.trackFollows();
    S.trackFollows();
    updateCurValue();
    FUpdateNow = false;

    // The connections are made only after the loaded values are in place.
    connect(CmbC, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbC); });
    for (fltWin::SNumRow* r : {&Q, &S}) {
        r->num.OnChange = [this, r](TNumMngr*) { ValueChange(&r->num); };
        r->track->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
    }
    connect(ChkG, &QCheckBox::toggled, this, [this] { ValueChange(ChkG); });
    connect(ChkP, &QCheckBox::toggled, this, [this] { ValueChange(ChkP); });
    setTabOrder(CmbC, Q.edit);
    setTabOrder(Q.edit, S.edit);
    setTabOrder(S.edit, ChkG);
    setTabOrder(ChkG, ChkP);
    setTabOrder(ChkP, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
}

void TFormJpegOption::ValueChange(const void* Sender)
{
    // Setting Q.num or the combo below raises their own change events. Those events come back here
    // and must be ignored.
    if (FUpdateNow) return;
    FUpdateNow = true;
    if (Sender == CmbC) {
        Q.num.SetValue(float(jpegQualityOfType(CmbC->currentIndex())));
        Q.trackFollows();
    } else if (Sender == &Q.num || Sender == Q.track) {
        if (Sender == Q.track) Q.numFollows();
        else Q.trackFollows();
        // The quality is rounded before the preset is picked, so 84.6 counts as 85.
        CmbC->setCurrentIndex(jpegTypeOfQuality(int(Q.num.Value() + 0.5f)));
    } else if (Sender == &S.num) {
        S.trackFollows();
    } else if (Sender == S.track) {
        S.numFollows();
    } else if (Sender != ChkG && Sender != ChkP) {
        FUpdateNow = false;
        return;
    }
    updateCurValue();
    FUpdateNow = false;
}

void TFormJpegOption::updateCurValue()
{
    const int item = CmbC->currentIndex();
    // The combo index is kept only when the quality equals that preset exactly. A quality of 72
    // shown with a preset of 70 gives 4, the custom marker that the constructor reads back.
    FCurValue.QualityType = float(jpegQualityOfType(item)) == Q.num.Value() ? item : 4;
    FCurValue.Quality = int(Q.num.Value() + 0.5f);
    FCurValue.Smooth = int(S.num.Value() + 0.5f);
    FCurValue.Grayscale = ChkG->isChecked();
    FCurValue.Progressive = ChkP->isChecked();
}

void TFormJpegOption::ButtonOKClick()
{
    TDialogBaseForm::ButtonOKClick();
    updateCurValue();
    // Greyscale is a choice for this file only.
    CAppProfile& prf = appProfile();
    prf.jpegQType = FCurValue.QualityType;
    prf.jpegQuality = FCurValue.Quality;
    prf.jpegValSmooth = FCurValue.Smooth;
    // Smoothing counts as on whenever its strength is above 0.
    prf.jpegUseSmooth = FCurValue.Smooth > 0;
    prf.jpegUseProgressive = FCurValue.Progressive;
}

bool execJpegOption(QWidget* parent, imageSave::TJpegSaveOption& option, const std::function<int(QDialog*)>& show)
{
    TFormJpegOption dlg(parent);
    // When show is given, it runs the dialog in place of exec and must answer a modal result. Only
    // mrOK copies FCurValue to option, greyscale included.
    if ((show ? show(&dlg) : dlg.exec()) != mrOK) return false;
    option = dlg.FCurValue;
    return true;
}
