/*
 * An editor for a pen method's paint parameters: the type, taken from one of two lists depending
 * on the paint level; the name; an icon; density, spacing and three effects; and the pressure
 * settings. Each number manager is paired with a trackbar, and the gamma number with a
 * pressure-curve widget. Every control reports to ValueChange, which keeps each pair in step and
 * then calls FOnChange. SetPaintParam loads a parameter set with FOnChange muted, and
 * GetPaintParam writes the controls back. The icon is kept as a private copy in FIconTC and fitted
 * into FWorkTC, which the icon box's event filter draws.
 */
#include "toolpalette/pen_method_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/glyph_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/pressure_curve.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"

using namespace Appearance;
using namespace brushEditorParts;
using namespace zbStr;

namespace {

// Mode() adds the combo index to pmPencil4 or pmPencil5, so these lists follow the order of
// TPaintMode from those values.
constexpr int kPM4Items[9] = {S_PMF_PM4_PENCIL, S_PMF_PM4_ERASER,    S_PMF_PM4_WATERCOLOR,
                              S_PMF_PM4_AIRBRUSH, S_PMF_PM4_BLUR,    S_PMF_PM4_FINGERTIP,
                              S_PMF_PM4_SPREAD, S_PMF_PM4_BURN,      S_PMF_PM4_DODGE};
constexpr int kPM5Items[4] = {S_PMF_PM5_PENCIL, S_PMF_PM5_ERASER, S_PMF_PM5_WATERCOLOR, S_PMF_PM5_AIRBRUSH};
constexpr int kEffectKeys[3] = {S_PMF_EFFECT_KEY1, S_PMF_EFFECT_KEY2, S_PMF_EFFECT_KEY3};
// Effect row i uses key caption kEffectKeys[i] and parameter kEffectParams[i].
constexpr TPaintParamType kEffectParams[3] = {ppEffect1, ppEffect2, ppEffect3};

}  // namespace

TFramePenMtdEditor::TFramePenMtdEditor(QWidget* parent) : QWidget(parent), FWorkTC(std::make_unique<TTC>())
{
    resize(344, 380);
    setupNum(NumDensity, {100, 1, 100, 50, 1});
    setupNum(NumSpace, {10, 1, 200, 100, 1});
    for (TNumMngr* m : {&NumEffect1, &NumEffect2, &NumEffect3}) setupNum(*m, {50, 0, 100, 50, 1});
    setupNum(NumGamma, {1, 0.05f, 6, 1, 0.01f});
    NumGamma.UseCenter = true;
    NumGamma.AmountLow = 0.01f;
    NumGamma.AmountHigh = 0.05f;

    GrpGeneral = new QGroupBox(str(S_PMF_GRP_GENERAL), this);
    GrpGeneral->setGeometry(0, 0, 344, 124);
    auto* lblType = new QLabel(str(S_PMF_TYPE), GrpGeneral);
    lblType->setGeometry(8, 20, 70, 22);
    PM4CmbType = new QComboBox(GrpGeneral);
    PM5CmbType = new QComboBox(GrpGeneral);
    for (int id : kPM4Items) PM4CmbType->addItem(str(id));
    for (int id : kPM5Items) PM5CmbType->addItem(str(id));
    for (QComboBox* c : {PM4CmbType, PM5CmbType}) {
        c->setGeometry(80, 20, 254, 22);
        c->setMaxVisibleItems(9);
        c->setCurrentIndex(0);
        // Both lists report through ValueChange, which rebuilds the type-dependent rows.
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { ValueChange(c); });
    }
    lblType->setBuddy(PM5CmbType);
    auto* lblName = new QLabel(str(S_PMF_NAME), GrpGeneral);
    lblName->setGeometry(8, 46, 70, 22);
    EdtName = new QLineEdit(GrpGeneral);
    EdtName->setGeometry(80, 46, 254, 22);
    lblName->setBuddy(EdtName);
    connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(EdtName); });
    auto* lblIcon = new QLabel(str(S_PMF_GRP_ICON), GrpGeneral);
    lblIcon->setGeometry(8, 72, 70, 22);
    BoxIcon = new QWidget(GrpGeneral);
    BoxIcon->setGeometry(80, 72, 44, 44);
    // The box's events come to eventFilter, which draws the icon into it.
    BoxIcon->installEventFilter(this);
    BtnIconLoad = new QPushButton(str(S_PMF_ICON_LOAD), GrpGeneral);
    BtnIconLoad->setGeometry(132, 72, 150, 22);
    BtnIconRemove = new QPushButton(str(S_PMF_ICON_REMOVE), GrpGeneral);
    BtnIconRemove->setGeometry(132, 96, 150, 22);
    BtnIconRemove->setEnabled(false);
    // Neither button becomes a dialog's default, so Enter does not load or remove an icon.
    for (QPushButton* b : {BtnIconLoad, BtnIconRemove}) b->setAutoDefault(false);
    connect(BtnIconLoad, &QPushButton::clicked, this, [this] { BtnIconLoadClick(); });
    connect(BtnIconRemove, &QPushButton::clicked, this, [this] { BtnIconRemoveClick(); });

    GrpBrush = new QGroupBox(str(S_PMF_GRP_BRUSH), this);
    GrpBrush->setGeometry(0, 126, 344, 144);
    const QString fmt = QStringLiteral("%1.0f"), pc = str(S_NIBF_UNIT_PERCENT);
    RowDensity = makeRow(GrpBrush, NumDensity, zgDensity, S_PMF_DENSITY, fmt, pc, 8, 20, 336);
    RowSpace = makeRow(GrpBrush, NumSpace, zgBrushSpace, S_PMF_SPACE, fmt, pc, 8, 44, 336);
    TNumMngr* effects[3] = {&NumEffect1, &NumEffect2, &NumEffect3};
    // Effect rows get no fixed caption id; UpdateTypeControls sets each caption from the current
    // mode.
    for (int i = 0; i < 3; ++i) RowEffect[i] = makeRow(GrpBrush, *effects[i], zgPencil4, -1, fmt, QString(), 8, 68 + 24 * i, 336);

    GrpPressure = new QGroupBox(str(S_PMF_GRP_PRESSURE), this);
    GrpPressure->setGeometry(0, 272, 344, 108);
    FLblPrsRadius = new TzBGlyphLabel(GrpPressure);
    FLblPrsRadius->SetGlyphType(zgPrsRadius);
    FLblPrsRadius->setGeometry(8, 22, 16, 16);
    ChkPrsRadius = new QCheckBox(str(S_PMF_PRS_RADIUS), GrpPressure);
    ChkPrsRadius->setGeometry(28, 20, 180, 20);
    FLblPrsDensity = new TzBGlyphLabel(GrpPressure);
    FLblPrsDensity->SetGlyphType(zgPrsDensity);
    FLblPrsDensity->setGeometry(8, 46, 16, 16);
    ChkPrsDensity = new QCheckBox(str(S_PMF_PRS_DENSITY), GrpPressure);
    ChkPrsDensity->setGeometry(28, 44, 180, 20);
    RowGamma = makeRow(GrpPressure, NumGamma, -1, S_PMF_PRS_GAMMA, QStringLiteral("%1.2f"), QString(), 8, 70, 200, false);
    FPrsGamma = new TPressureGamma(GrpPressure);
    FPrsGamma->setGeometry(250, 20, 80, 80);
    for (QCheckBox* c : {ChkPrsRadius, ChkPrsDensity})
        connect(c, &QCheckBox::toggled, this, [this, c] { ValueChange(c); });

    for (TNumMngr* m : {&NumDensity, &NumSpace, &NumEffect1, &NumEffect2, &NumEffect3, &NumGamma})
        m->OnChange = [this](TNumMngr* s) { ValueChange(s); };
    for (TGraphicTrackbar* t : {RowDensity.track, RowSpace.track, RowEffect[0].track, RowEffect[1].track,
                                RowEffect[2].track})
        t->OnChange = [this](TGraphicTrackbar* s) { ValueChange(s); };
    FPrsGamma->OnChange = [this](TPressureGamma* s) { ValueChange(s); };

    // The editor starts on the level-5 list; showList switches lists.
    FActiveCmbType = PM5CmbType;
    PM4CmbType->hide();
    // Each source is run through ValueChange once, so the type rows match the first list entry and
    // the trackbars start at the number managers' values.
    for (const void* s : {static_cast<const void*>(PM4CmbType), static_cast<const void*>(PM5CmbType),
                          static_cast<const void*>(&NumDensity), static_cast<const void*>(&NumSpace),
                          static_cast<const void*>(&NumEffect1), static_cast<const void*>(&NumEffect2),
                          static_cast<const void*>(&NumEffect3)})
        ValueChange(s);
}

TFramePenMtdEditor::~TFramePenMtdEditor()
{
    // All callbacks are cleared first so that signals raised while child controls are destroyed
    // cannot run code on a half-destroyed editor.
    FOnChange = nullptr;
    for (TNumMngr* m : {&NumDensity, &NumSpace, &NumEffect1, &NumEffect2, &NumEffect3, &NumGamma}) m->OnChange = nullptr;
    FPrsGamma->OnChange = nullptr;
    for (QComboBox* c : {PM4CmbType, PM5CmbType}) disconnect(c, nullptr, this, nullptr);
    for (QCheckBox* c : {ChkPrsRadius, ChkPrsDensity}) disconnect(c, nullptr, this, nullptr);
}

TPaintMode TFramePenMtdEditor::Mode() const
{
    // currentIndex is -1 when nothing is selected, which counts as the first entry. Example: index
    // 2 in the level-5 list gives pmPencil5 + 2.
    const int i = std::max(FActiveCmbType->currentIndex(), 0);
    return TPaintMode(FActiveCmbType == PM5CmbType ? pmPencil5 + i : pmPencil4 + i);
}

void TFramePenMtdEditor::ValueChange(const void* Sender)
{
    // Moving a partner control can call back in here. The guard drops those nested calls, so each
    // change syncs once and notifies once.
    if (FValueUpdate) return;
    FValueUpdate = true;
    bool handled = true;
    TNumMngr* nums[5] = {&NumDensity, &NumSpace, &NumEffect1, &NumEffect2, &NumEffect3};
    TGraphicTrackbar* tracks[5] = {RowDensity.track, RowSpace.track, RowEffect[0].track, RowEffect[1].track,
                                   RowEffect[2].track};
    if (Sender == PM4CmbType || Sender == PM5CmbType) {
        UpdateTypeControls();
    } else if (Sender == &NumGamma) {
        FPrsGamma->SetGamma(NumGamma.Value());
    } else if (Sender == FPrsGamma) {
        NumGamma.SetValue(FPrsGamma->Gamma());
    } else if (Sender == EdtName || Sender == ChkPrsDensity || Sender == ChkPrsRadius) {
    } else {
        handled = false;
        // A number manager moves its trackbar and a trackbar moves its manager. Example: NumSpace
        // changing sets tracks[1].
        for (int i = 0; i < 5; ++i) {
            if (Sender == nums[i]) tracks[i]->SetPosition(nums[i]->GetPosition());
            else if (Sender == tracks[i]) nums[i]->SetPosition(tracks[i]->GetPosition());
            else continue;
            handled = true;
        }
    }
    FValueUpdate = false;
    // Only recognised senders notify, and only the outer call gets here.
    if (handled && FOnChange) FOnChange();
}

void TFramePenMtdEditor::UpdateTypeControls()
{
    const TPaintMode pm = Mode();
    const TPaintParamTypes support = modedef2::paintModeSupportParams(pm);
    // A default icon follows the mode only while the user has not loaded one.
    if (!FUserIcon) SetIconTC(modedef2::getDefaultToolIcon(pm));
    for (int i = 0; i < 3; ++i) {
        std::string caption;
        modedef2::getEffectCaption(pm, i, caption);
        RowEffect[i].icon->SetGlyphType(zBGlyph::paintModeToGlyph(pm));
        RowEffect[i].caption->setText(QString::fromStdString(caption) + str(kEffectKeys[i]));
        // An effect row is enabled only when the mode supports that parameter.
        RowEffect[i].setEnabled(ppHas(support, kEffectParams[i]));
    }
    BtnIconRemove->setEnabled(FUserIcon);
    BoxIcon->update();
}

void TFramePenMtdEditor::showList(bool level5)
{
    FActiveCmbType = level5 ? PM5CmbType : PM4CmbType;
    PM5CmbType->setVisible(level5);
    PM4CmbType->setVisible(!level5);
}

bool TFramePenMtdEditor::SetPaintParam(const TPaintParam* A)
{
    if (!A) return false;
    const TPaintLevel level = A->PaintLevel();
    // Paint levels other than 4 and 5 return true without touching the editor.
    if (level != pl4 && level != pl5) return true;
    const auto keep = std::exchange(FOnChange, nullptr);
    FUserIcon = A->UserIcon();
    showList(level == pl5);
    {
        const bool old = std::exchange(FValueUpdate, true);
        // The combo changes under the guard so that no type refresh runs midway. Example:
        // pmPencil5 + 3 at level 5 selects index 3.
        FActiveCmbType->setCurrentIndex(int(A->Mode()) - (level == pl5 ? pmPencil5 : pmPencil4));
        FValueUpdate = old;
    }
    EdtName->setText(QString::fromStdString(A->FItemName));
    // Stored fractions are shown as percentages: 0.5 shows as 50, and GetPaintParam divides by 100
    // again.
    NumDensity.SetValue(A->FDensity * 100.0f);
    NumSpace.SetValue(A->FSpace * 100.0f);
    NumEffect1.SetValue(A->FEffect1);
    NumEffect2.SetValue(A->FEffect2);
    NumEffect3.SetValue(A->FEffect3);
    NumGamma.SetValue(A->FPrsGamma);
    ChkPrsDensity->setChecked(A->FPrsDensity);
    ChkPrsRadius->setChecked(A->FPrsRadius);
    SetIconTC(A->IconImage());
    // Run once at the end, with every value in place, because the guarded combo change above
    // skipped it.
    UpdateTypeControls();
    // FOnChange is restored, so loading a parameter set never notifies.
    FOnChange = keep;
    return true;
}

bool TFramePenMtdEditor::GetPaintParam(TPaintParam* A) const
{
    if (!A) return false;
    // Defaults come first, so effects the mode does not support keep their default values.
    A->SetDefaultParam(Mode());
    A->FItemName = EdtName->text().toStdString();
    A->FDensity = NumDensity.Value() / 100.0f;
    A->FSpace = NumSpace.Value() / 100.0f;
    const float effects[3] = {NumEffect1.Value(), NumEffect2.Value(), NumEffect3.Value()};
    float* fields[3] = {&A->FEffect1, &A->FEffect2, &A->FEffect3};
    for (int i = 0; i < 3; ++i)
        if (ppHas(A->SupportParams(), kEffectParams[i])) *fields[i] = effects[i];
    A->FPrsGamma = NumGamma.Value();
    A->FPrsDensity = ChkPrsDensity->isChecked();
    A->FPrsRadius = ChkPrsRadius->isChecked();
    // Only a user's icon is stored; otherwise null is passed.
    A->SetIconImage(FUserIcon ? FIconTC.get() : nullptr);
    return true;
}

void TFramePenMtdEditor::SetIconTC(const TMTC* image)
{
    // Null clears the icon. Passing the icon already held skips the copy and only refits it.
    if (!image) {
        FIconTC.reset();
    } else if (image != FIconTC.get()) {
        auto copy = std::make_unique<TMTC>(*image);
        // A copy that is not enabled is dropped and the method returns, so the old icon and its
        // picture stay as they were.
        if (!copy->isEnable()) return;
        FIconTC = std::move(copy);
    }
    // The picture is fitted to the box's current size, or emptied when there is no icon.
    fitToBox(*FWorkTC, BoxIcon->rect(), FIconTC.get(), nullptr);
    BoxIcon->update();
}

void TFramePenMtdEditor::BtnIconLoadClick()
{
    std::unique_ptr<TMTC> img = askImage(this);
    // A null image means nothing was chosen; the editor stays unchanged.
    if (!img) return;
    FUserIcon = true;
    SetIconTC(img.get());
    UpdateTypeControls();
    if (FOnChange) FOnChange();
}

void TFramePenMtdEditor::BtnIconRemoveClick()
{
    FUserIcon = false;
    SetIconTC(modedef2::getDefaultToolIcon(Mode()));
    UpdateTypeControls();
    if (FOnChange) FOnChange();
}

bool TFramePenMtdEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The box is drawn from FWorkTC only while an icon is held. Events imageBoxEvent does not
    // handle go to the base filter.
    return imageBoxEvent(BoxIcon, watched, event, FIconTC ? FWorkTC.get() : nullptr) ||
           QWidget::eventFilter(watched, event);
}
