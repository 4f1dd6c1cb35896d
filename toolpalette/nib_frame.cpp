/*
 * Edits a pen nib in three groups. The tip shape covers radius in pixels (or, with a shape image,
 * a scale in per cent), minimum radius, aspect, angle and anti-aliasing. The air-map profile
 * covers six profile buttons, flat, add and the curve control. The third group holds the shape
 * image itself. Every number model, trackbar, profile button and the curve control reports to
 * ValueChange, which mirrors the value onto its partner under the FValueUpdate guard and then
 * calls FOnChange once. SetPaintParam fills the controls from a TPaintParam with FOnChange held
 * back, and GetPaintParam writes them back with the inverse conversions. The shape is kept as the
 * channel FShapeCH and shown fitted into BoxShape through FWorkTC.
 */
#include "toolpalette/nib_frame.h"

#include <cmath>

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "controls/airmap_curve.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "raster/channel.h"
#include "raster/memory_graphic.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"
#include "toolpalette/slider_curves.h"

using namespace Appearance;
using namespace brushEditorParts;
using namespace zbStr;

// Supplies the image that the create button copies. The button starts enabled only when this is
// set and returns an image.
std::function<const TMTC*()> TFramePenNibEditor::ActiveImage;

namespace {

// The six buttons' profiles, in their places from the top left.
constexpr TPaintAirMap kButtonOrder[6] = {pamPinTop, pamGamma, pamRoundTop, pamLinear, pamSquare, pamCircle};

void drawProfileButton(QImage& work, TPaintAirMap m, TColor32 colour)
{
    // The face colour goes in first, so a button whose profile cannot be drawn still shows a plain
    // face.
    work.fill(ModCtrls::colorOf(clBtnFace32));
    // Drawn in the work image's device pixels, k to a logical one.
    const int k = std::max(1, int(work.devicePixelRatio()));
    // Leaves a two-logical-pixel margin on each side. With k = 2 and a 56-pixel image, the profile
    // spans 48 pixels starting at 4. An image too small for the margin gets only the face.
    const int w = work.width() - 4 * k, h = work.height() - 4 * k;
    if (w <= 0 || h <= 0) return;
    TMemoryGraphic g(work.width(), work.height(), clBtnFace32);
    g.Clear();
    if (!modedef2::drawAirMapProfile(g, {2 * k, 2 * k, 2 * k + w, 2 * k + h}, m, 0, 0, colour)) return;
    QImage drawn = memoryGraphicDevice::imageOf(g);
    // The drawn copy takes the same ratio, so it covers the work image pixel for pixel.
    drawn.setDevicePixelRatio(k);
    QPainter(&work).drawImage(0, 0, drawn);
}

}  // namespace

TFramePenNibEditor::TFramePenNibEditor(QWidget* parent) : QWidget(parent), FWorkTC(std::make_unique<TTC>())
{
    resize(344, 380);
    setupNum(NumRadius, {1, 0.1f, 200, 20, 1});
    setupNum(NumScale, {100, 4, 500, 100, 1});
    setupNum(NumMinRad, {50, 1, 100, 50, 1});
    setupNum(NumAspect, {0, 0, 99, 50, 1});
    setupNum(NumDegree, {0, -360, 360, 180, 1});
    // Angle values may range to ±360, but they wrap at ±180.
    NumDegree.SetWraps(nullptr, true, -180, 180);
    setupNum(NumFlat, {0, 0, 100, 50, 1});
    setupNum(NumAdd, {0, 0, 100, 50, 1});

    const QString pc = str(S_NIBF_UNIT_PERCENT);
    GrpShape = new QGroupBox(str(S_NIBF_GRP_SHAPE), this);
    GrpShape->setGeometry(0, 0, 344, 148);
    RowRadius = makeRow(GrpShape, NumRadius, zgNibRadius, S_NIBF_RADIUS, QStringLiteral("%1.1f"), str(S_NIBF_UNIT_PX),
                        8, 20, 336);
    RowMinRad = makeRow(GrpShape, NumMinRad, zgNibMinRadius, S_NIBF_MINRAD, QStringLiteral("%1.0f"), pc, 8, 44, 336);
    RowAspect = makeRow(GrpShape, NumAspect, -1, S_NIBF_ASPECT, QStringLiteral("%1.0f"), pc, 8, 68, 336);
    RowDegree = makeRow(GrpShape, NumDegree, zgDegree, S_NIBF_DEGREE, QStringLiteral("%1.0f"), str(S_NIBF_UNIT_DEGREE),
                        8, 92, 336, false);
    EdtRadius = RowRadius.edit;
    LblRadiusUnit = RowRadius.unit;
    // The scale edit sits exactly over the radius edit and starts hidden. showImageNib shows one
    // or the other, and both drive the same slider.
    EdtScale = new TNumEdit(GrpShape);
    EdtScale->setGeometry(EdtRadius->geometry());
    EdtScale->SetFormatString(QStringLiteral("%1.0f"));
    EdtScale->SetAlignment(Qt::AlignRight);
    EdtScale->SetAssociate(&NumScale);
    EdtScale->hide();
    FTrkRadius = RowRadius.track;
    FTrkMinRad = RowMinRad.track;
    FTrkAspect = RowAspect.track;
    // The angle row gets a round trackbar in place of the row's own, and RowDegree is pointed at
    // it.
    FTrkDegree = new TGraphicTrackbar(GrpShape);
    FTrkDegree->SetOrientation(gtClockWise);
    FTrkDegree->setGeometry(290, 92, 42, 42);
    FTrkDegree->FocusControl = RowDegree.edit;
    RowDegree.track = FTrkDegree;
    // The radius slider moves like the palette's; a scale moves it linearly.
    FTrkRadius->OnInFilter = [this](TGraphicTrackbar*, float& p) {
        // The hidden-edit test runs on every move, so the curve switches with showImageNib without
        // rebinding the filters.
        if (!EdtRadius->isHidden()) p = sliderCurves::nibRadiusIn(p);
    };
    FTrkRadius->OnOutFilter = [this](TGraphicTrackbar*, float& p) {
        if (!EdtRadius->isHidden()) p = sliderCurves::nibRadiusOut(p);
    };
    FLblAntiAlias = new TzBGlyphLabel(GrpShape);
    FLblAntiAlias->SetGlyphType(zgAntiAlias);
    FLblAntiAlias->setGeometry(8, 122, 16, 16);
    ChkAntiAlias = new QCheckBox(str(S_NIBF_ANTIALIAS), GrpShape);
    ChkAntiAlias->setGeometry(28, 120, 250, 20);
    ChkAntiAlias->setChecked(true);

    GrpAirMap = new QGroupBox(str(S_NIBF_GRP_AIRMAP), this);
    GrpAirMap->setGeometry(0, 150, 344, 130);
    TItemButton** places[6] = {&FBtnPinTop, &FBtnGamma, &FBtnRound, &FBtnLinear, &FBtnSquare, &FBtnCircle};
    for (int i = 0; i < 6; ++i) {
        const TPaintAirMap m = kButtonOrder[i];
        auto* b = new TItemButton(GrpAirMap);
        b->setGeometry(8 + 30 * (i % 3), 20 + 30 * (i / 3), 28, 28);
        b->SetGroupIndex(1);
        b->OnOwnerDraw = [this, m](TItemPicker* s, QImage& work) {
            // Grey when disabled, highlight while hovered (FHotButton, kept by eventFilter),
            // otherwise the normal text colour.
            const TColor32 c = !s->isEnabled() ? clGrayText32 : s == FHotButton ? clHighlight32 : clWindowText32;
            drawProfileButton(work, m, c);
        };
        b->DrawWork();
        b->OnDown = [this](TItemPicker* s) { ValueChange(s); };
        b->installEventFilter(this);
        *places[i] = b;
    }
    RowFlat = makeRow(GrpAirMap, NumFlat, zgFlat, S_NIBF_FLAT, QStringLiteral("%1.0f"), pc, 8, 82, 190, false);
    RowAdd = makeRow(GrpAirMap, NumAdd, zgAdd, S_NIBF_ADD, QStringLiteral("%1.0f"), pc, 8, 104, 190, false);
    FAirMapControl = new TAirMapControl(GrpAirMap);
    FAirMapControl->setGeometry(236, 22, 98, 96);

    GrpBitmap = new QGroupBox(str(S_NIBF_GRP_BITMAP), this);
    GrpBitmap->setGeometry(0, 282, 344, 98);
    BoxShape = new QWidget(GrpBitmap);
    BoxShape->setGeometry(8, 20, 70, 70);
    BoxShape->installEventFilter(this);
    BtnShapeLoad = new QPushButton(str(S_NIBF_SHAPE_LOAD), GrpBitmap);
    BtnShapeLoad->setGeometry(90, 20, 150, 22);
    BtnShapeCreate = new QPushButton(str(S_NIBF_SHAPE_CREATE), GrpBitmap);
    BtnShapeCreate->setGeometry(90, 44, 150, 22);
    BtnShapeRemove = new QPushButton(str(S_NIBF_SHAPE_REMOVE), GrpBitmap);
    BtnShapeRemove->setGeometry(90, 68, 150, 22);
    BtnShapeRemove->setEnabled(false);
    BtnShapeCreate->setEnabled(ActiveImage && ActiveImage());
    for (QPushButton* b : {BtnShapeLoad, BtnShapeCreate, BtnShapeRemove}) b->setAutoDefault(false);
    connect(BtnShapeLoad, &QPushButton::clicked, this, [this] { BtnShapeLoadClick(); });
    connect(BtnShapeCreate, &QPushButton::clicked, this, [this] { BtnShapeCreateClick(); });
    connect(BtnShapeRemove, &QPushButton::clicked, this, [this] { BtnShapeRemoveClick(); });

    // Every value source reports to ValueChange, which tells them apart by the sender pointer.
    for (TNumMngr* m : {&NumRadius, &NumScale, &NumMinRad, &NumAspect, &NumDegree, &NumFlat, &NumAdd})
        m->OnChange = [this](TNumMngr* s) { ValueChange(s); };
    for (TGraphicTrackbar* t : {FTrkRadius, FTrkMinRad, FTrkAspect, FTrkDegree})
        t->OnChange = [this](TGraphicTrackbar* s) { ValueChange(s); };
    FAirMapControl->OnChange = [this](TAirMapControl* s) { ValueChange(s); };
    connect(ChkAntiAlias, &QCheckBox::toggled, this, [this] { ValueChange(ChkAntiAlias); });

    // Sliders at their values and the linear profile pressed, without a change.
    FValueUpdate = false;
    // FOnChange is held back while ValueChange pushes the five shape models onto their trackbars.
    // Flat and add are not pushed here.
    const auto keep = std::exchange(FOnChange, nullptr);
    for (TNumMngr* m : {&NumRadius, &NumScale, &NumMinRad, &NumAspect, &NumDegree}) ValueChange(m);
    FBtnLinear->SetDown(true);
    FOnChange = keep;
    redrawShape();
}

TFramePenNibEditor::~TFramePenNibEditor()
{
    for (TNumMngr* m : {&NumRadius, &NumScale, &NumMinRad, &NumAspect, &NumDegree, &NumFlat, &NumAdd})
        m->OnChange = nullptr;
    for (TGraphicTrackbar* t : {FTrkRadius, FTrkMinRad, FTrkAspect, FTrkDegree}) t->OnChange = nullptr;
    FAirMapControl->OnChange = nullptr;
    for (TItemButton* b : buttons()) b->OnDown = nullptr;
    FOnChange = nullptr;
}

std::array<TItemButton*, 6> TFramePenNibEditor::buttons() const
{
    return {FBtnPinTop, FBtnGamma, FBtnRound, FBtnLinear, FBtnSquare, FBtnCircle};
}

TItemButton* TFramePenNibEditor::ProfileButton(TPaintAirMap m) const
{
    // Searches the six places in order; a profile not in kButtonOrder gives nullptr.
    for (int i = 0; i < 6; ++i)
        if (kButtonOrder[i] == m) return buttons()[size_t(i)];
    return nullptr;
}

void TFramePenNibEditor::ValueChange(const void* Sender)
{
    // Set while a value is mirrored, so the partner's own report returns here at once and one user
    // change calls FOnChange only once.
    if (FValueUpdate) return;
    FValueUpdate = true;
    // Starts true, so every known sender reports a change, including the anti-alias box, which has
    // nothing to mirror.
    bool handled = true;
    const bool radiusShown = !EdtRadius->isHidden();
    if (Sender == &NumRadius) {
        // Only the model the radius slider currently shows may move it; the hidden one keeps its
        // value.
        if (radiusShown) FTrkRadius->SetPosition(NumRadius.GetPosition());
    } else if (Sender == &NumScale) {
        if (!radiusShown) FTrkRadius->SetPosition(NumScale.GetPosition());
    } else if (Sender == FTrkRadius) {
        (radiusShown ? NumRadius : NumScale).SetPosition(FTrkRadius->GetPosition());
    } else if (Sender == &NumMinRad) {
        FTrkMinRad->SetPosition(NumMinRad.GetPosition());
    } else if (Sender == &NumAspect) {
        FTrkAspect->SetPosition(NumAspect.GetPosition());
    } else if (Sender == &NumDegree) {
        FTrkDegree->SetPosition(NumDegree.GetPosition());
    } else if (Sender == FTrkMinRad) {
        NumMinRad.SetPosition(FTrkMinRad->GetPosition());
    } else if (Sender == FTrkAspect) {
        NumAspect.SetPosition(FTrkAspect->GetPosition());
    } else if (Sender == FTrkDegree) {
        NumDegree.SetPosition(FTrkDegree->GetPosition());
    } else if (Sender == &NumFlat) {
        FAirMapControl->SetFlat(NumFlat.GetPosition());
    } else if (Sender == &NumAdd) {
        FAirMapControl->SetAdd(NumAdd.GetPosition());
    } else if (Sender == FAirMapControl) {
        // A change in the curve control presses the matching profile button and copies its flat
        // and add into the models.
        updateButtons();
        NumFlat.SetPosition(FAirMapControl->Flat());
        NumAdd.SetPosition(FAirMapControl->Add());
    } else if (Sender == ChkAntiAlias) {
    } else {
        // Profile buttons count only when pressed. The pressed one sets the curve control's
        // profile, while a button going up, or any unknown sender, reports nothing.
        handled = false;
        for (int i = 0; i < 6; ++i)
            if (Sender == buttons()[size_t(i)]) {
                handled = buttons()[size_t(i)]->GetDown();
                if (handled) FAirMapControl->SetAirMap(kButtonOrder[i]);
            }
    }
    // Cleared before FOnChange, so values the listener sets are mirrored again.
    FValueUpdate = false;
    if (handled && FOnChange) FOnChange();
}

void TFramePenNibEditor::updateButtons()
{
    for (int i = 0; i < 6; ++i) buttons()[size_t(i)]->SetDown(kButtonOrder[i] == FAirMapControl->AirMap());
}

void TFramePenNibEditor::showImageNib(bool image)
{
    EdtRadius->setVisible(!image);
    EdtScale->setVisible(image);
    LblRadiusUnit->setText(str(image ? S_NIBF_UNIT_PERCENT : S_NIBF_UNIT_PX));
    // The slider moves under the guard, so it is neither mirrored nor reported. The previous guard
    // value is put back, so this also works when called inside ValueChange.
    const bool old = std::exchange(FValueUpdate, true);
    FTrkRadius->SetPosition(image ? NumScale.GetPosition() : NumRadius.GetPosition());
    FValueUpdate = old;
}

bool TFramePenNibEditor::SetPaintParam(const TPaintParam* A)
{
    if (!A) return false;
    // Loading a parameter set is not reported as a change.
    const auto keep = std::exchange(FOnChange, nullptr);
    // The shape comes first because SetShapeData sets its own scale range and mode, which the next
    // lines then override from the parameter.
    SetShapeData(A->ShapeImage(), A->ShapeImageSize());
    NumRadius.SetValue(A->Radius());
    // The range is rounded inwards to whole per cent: a minimum of 0.123 gives 13, and a maximum
    // of 4.567 gives 456.
    NumScale.SetValues(nullptr, A->FShapeImageScale * 100.0f, float(std::ceil(double(A->ScaleMin()) * 100.0)),
                       float(std::floor(double(A->ScaleMax()) * 100.0)));
    showImageNib(A->UseShapeImage());
    NumMinRad.SetValue(A->FMinRadius * 100.0f);
    // Aspect is shown inverted: an FAspect of 0.8 shows as 20 per cent.
    NumAspect.SetValue(100.0f - A->FAspect * 100.0f);
    NumDegree.SetValue(A->FRotation);
    NumFlat.SetValue(A->FFlat * 100.0f);
    NumAdd.SetValue(A->FAdd * 100.0f);
    FAirMapControl->SetParams(A->FAirMap, A->FFlat, A->FAdd);
    updateButtons();
    // Anti-aliasing is shown as the opposite of FDigitize.
    ChkAntiAlias->setChecked(!A->FDigitize);
    FOnChange = keep;
    return true;
}

bool TFramePenNibEditor::GetPaintParam(TPaintParam* A) const
{
    if (!A) return false;
    // With a shape image, the radius is fixed at 1 and the size comes from the scale; without one,
    // the scale is fixed at 1.
    if (FShapeCH) {
        A->FRadius = 1;
        A->FShapeImageScale = NumScale.Value() / 100.0f;
        A->SetShapeImage(FShapeCH.get());
    } else {
        A->FRadius = NumRadius.Value();
        A->FShapeImageScale = 1;
        A->SetShapeImage(nullptr);
    }
    A->FMinRadius = NumMinRad.Value() / 100.0f;
    // The inverse of SetPaintParam: 20 per cent gives an FAspect of 0.8.
    A->FAspect = (100.0f - NumAspect.Value()) / 100.0f;
    A->FRotation = NumDegree.Value();
    A->FAirMap = FAirMapControl->AirMap();
    A->FFlat = NumFlat.Value() / 100.0f;
    A->FAdd = NumAdd.Value() / 100.0f;
    A->FDigitize = !ChkAntiAlias->isChecked();
    return true;
}

bool TFramePenNibEditor::SetShapeTC(const TMTC* TC)
{
    // Null removes the shape and resets the radius to 1 pixel.
    if (!TC) {
        FShapeCH.reset();
        NumRadius.SetValue(1);
        showImageNib(false);
        redrawShape();
        return true;
    }
    auto ch = std::make_unique<TChannel>(TC->m_dwWidth, TC->m_dwHeight);
    // On failure the previous shape stays and false is returned.
    if (!TC->isEnable() || !ch->isEnable()) return false;
    TC->copyLumaTo(ch.get());
    FShapeCH = std::move(ch);
    float mn = 0, mx = 0;
    modedef2::getShapeImageScaleRange(mn, mx, {FShapeCH->m_dwWidth, FShapeCH->m_dwHeight});
    // A new image starts at 100 per cent. Here the range takes the helper's values unrounded,
    // unlike in SetShapeData.
    NumScale.SetValues(nullptr, 100, mn * 100.0f, mx * 100.0f);
    showImageNib(true);
    redrawShape();
    return true;
}

bool TFramePenNibEditor::SetShapeData(const uint8_t* Data, const sSize& Size)
{
    // Null data or a zero size clears the image, and the call still succeeds.
    if (!Data || Size.x < 1 || Size.y < 1) {
        FShapeCH.reset();
        showImageNib(false);
        redrawShape();
        return true;
    }
    auto ch = std::make_unique<TChannel>(Size.x, Size.y);
    if (!ch->isEnable()) return false;
    for (int32_t y = 0; y < Size.y; ++y) {
        // Rows are read tightly packed, Size.x bytes each, and every byte is inverted: 0 becomes
        // 255 in the channel.
        const uint8_t* s = Data + size_t(y) * size_t(Size.x);
        uint8_t* d = ch->seek(0, y);
        for (int32_t x = 0; x < Size.x; ++x) d[x] = uint8_t(255 - s[x]);
    }
    FShapeCH = std::move(ch);
    float mn = 0, mx = 0;
    modedef2::getShapeImageScaleRange(mn, mx, Size);
    // The current scale is kept; only the range follows the new size, rounded inwards.
    NumScale.SetValues(nullptr, NumScale.Value(), float(std::ceil(double(mn) * 100.0)),
                       float(std::floor(double(mx) * 100.0)));
    showImageNib(true);
    redrawShape();
    return true;
}

void TFramePenNibEditor::redrawShape()
{
    fitToBox(*FWorkTC, BoxShape->rect(), nullptr, FShapeCH.get());
    // Remove is available only while a shape is held.
    BtnShapeRemove->setEnabled(FShapeCH != nullptr);
    BoxShape->update();
}

void TFramePenNibEditor::BtnShapeLoadClick()
{
    std::unique_ptr<TMTC> img = askImage(this);
    // FOnChange runs only when an image was chosen and accepted.
    if (!img || !SetShapeTC(img.get())) return;
    if (FOnChange) FOnChange();
}

void TFramePenNibEditor::BtnShapeCreateClick()
{
    const TMTC* img = ActiveImage ? ActiveImage() : nullptr;
    if (!img || !SetShapeTC(img)) return;
    if (FOnChange) FOnChange();
}

void TFramePenNibEditor::BtnShapeRemoveClick()
{
    SetShapeTC(nullptr);
    if (FOnChange) FOnChange();
}

bool TFramePenNibEditor::eventFilter(QObject* watched, QEvent* event)
{
    // BoxShape's events go to the image-box helper first, which gets no image while no shape is
    // held.
    if (imageBoxEvent(BoxShape, watched, event, FShapeCH ? FWorkTC.get() : nullptr)) return true;
    // Entering a profile button makes it FHotButton and leaving any button clears it. The button
    // is redrawn so its owner-draw colour follows.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched->parent() == GrpAirMap)
        if (auto* b = qobject_cast<TItemButton*>(watched)) {
            FHotButton = event->type() == QEvent::Enter ? b : nullptr;
            b->DrawWork();
            b->DrawImages();
        }
    return QWidget::eventFilter(watched, event);
}

void TFramePenNibEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shape is refitted to the box after every resize.
    redrawShape();
}
