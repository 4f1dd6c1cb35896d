/*
 * Implements the tone preset editor, a TFormPresetEditor with two modes. One edits a generated
 * halftone (pattern type, line width, density, angle, blur, automatic name); the other edits a
 * bitmap pattern. Scale, offset and invert apply to both modes. Selecting a list entry fills the
 * fields from it (ListViewChange). Any field change rebuilds the working pattern FToneObj and
 * shows it in the preview (ValueChange), and Apply replaces the set's current entry with a copy of
 * FToneObj. FValueUpdate is held while the code fills fields itself, so those changes do not
 * rebuild the pattern. DlgTone holds the open routines and the hooks through which preset lists
 * and the document reach the editor.
 */
#include "toolpalette/tone_editor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "brush/pat_obj.h"
#include "brush/tone_maker.h"
#include "brush/tone_mngr.h"
#include "controls/graphic_trackbar.h"
#include "controls/menu_arrow_button.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "controls/system_colors.h"
#include "raster/color_h.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/brush_editor_parts.h"
#include "toolpalette/editor_values.h"

using namespace zbStr;
using namespace editorValues;

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr int kPatternNames[tptMaxNum] = {S_TE_PAT_ROUND,  S_TE_PAT_SIMPLE_DOT, S_TE_PAT_COS_DOT, S_TE_PAT_LINE,
                                          S_TE_PAT_LINE_X, S_TE_PAT_LINE_Y,     S_TE_PAT_SQUARE,  S_TE_PAT_CROSS,
                                          S_TE_PAT_DIAMOND, S_TE_PAT_RHOMBOID};

// Spacing is stored as a resolution over a fixed line count, so that the
// screen period in pixels is dpi / line.
constexpr float kLine = 40;

// Rounds half up for the non-negative values used here: 2.5 becomes 3.
int32_t halfUp(float v) { return int32_t(v + 0.5f); }

// The scale range a pattern allows as the editor offers it: never starting
// above 100 % nor ending below 100 % or above 200 %.
void scaleRange(const CPatObj& p, float& lo, float& hi)
{
    // For example, a pattern range of 50..400 is offered as 50..200, and one of 120..150 as
    // 100..150.
    sRange r{};
    p.getZoomRange(r);
    lo = float(std::min(r.min, 100));
    hi = float(std::clamp(r.max, 100, 200));
}

// The nib frame's sunken box; it shows the pattern only for a bitmap.
class TShapeBox : public QWidget {
public:
    TShapeBox(TFormToneEditor* owner, QWidget* parent) : QWidget(parent), FOwner(owner) {}

protected:
    // Draws the sunken frame, then copies FWorkTC row by row into it, 2 px inside the frame's
    // edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        brushEditorParts::paintImageBox(p, rect(), nullptr);
        const TMTC& tc = FOwner->FWorkTC;
        // A generated tone, or an empty work image, shows only the frame.
        if (FOwner->FIsPat8Tone || tc.m_dwWidth < 1 || tc.m_dwHeight < 1) return;
        QImage img(tc.m_dwWidth, tc.m_dwHeight, QImage::Format_ARGB32);
        for (int y = 0; y < tc.m_dwHeight; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(tc.seek(0, y)), tc.m_dwWidth,
                        reinterpret_cast<uint32_t*>(img.scanLine(y)));
        p.drawImage(2, 2, img);
    }

private:
    TFormToneEditor* FOwner;
};

}  // namespace

// X is the left edge of the three field groups, right of the base's list column. The row helper
// places a label, a numeric edit bound to its model and a unit label. It collects all three into
// rows when a list is given.
TFormToneEditor::TFormToneEditor(CToneMngr& set, QWidget* parent)
    : TFormPresetEditor(parent), FToneMngr(&set), FToneCh(std::make_unique<TChannel>())
{
    setWindowTitle(str(S_TE_CAPTION));
    const int X = 256;
    const auto row = [&](QWidget* grp, TNumMngr& num, TNumEdit*& edit, int caption, const char* format, int unit,
                         int x, int y, std::vector<QWidget*>* rows) {
        auto* label = new QLabel(str(caption), grp);
        label->setGeometry(x, y + 2, 68, 18);
        edit = new TNumEdit(grp);
        edit->setGeometry(x + 70, y, 52, 22);
        edit->SetFormatString(QString::fromLatin1(format));
        edit->SetAlignment(Qt::AlignRight);
        edit->SetAssociate(&num);
        label->setBuddy(edit);
        auto* u = new QLabel(str(unit), grp);
        u->setGeometry(x + 126, y + 2, 24, 18);
        if (rows) rows->insert(rows->end(), {label, edit, u});
    };

    // ---- general ----
    GrpGeneral = new QGroupBox(str(S_TE_GRP_GENERAL), this);
    GrpGeneral->setGeometry(X, 4, 344, 100);
    auto* StaticName = new QLabel(str(S_TE_NAME), GrpGeneral);
    StaticName->setGeometry(8, 22, 68, 18);
    EdtName = new QLineEdit(GrpGeneral);
    EdtName->setGeometry(78, 20, 258, 22);
    EdtName->setMaxLength(100);
    StaticName->setBuddy(EdtName);
    setValueModel(NumScale, 100, 1, 200, 100, 100);
    row(GrpGeneral, NumScale, EdtScale, S_TE_SCALE, "%1.0f", S_TE_PERCENT, 8, 46, nullptr);
    setValueModel(NumLeft, 0, 0, 99, 0, 50);
    row(GrpGeneral, NumLeft, EdtLeft, S_TE_LEFT, "%1.0f", S_TE_PX, 8, 72, nullptr);
    setValueModel(NumTop, 0, 0, 99, 0, 50);
    row(GrpGeneral, NumTop, EdtTop, S_TE_TOP, "%1.0f", S_TE_PX, 176, 72, nullptr);
    ChkInvert = new QCheckBox(str(S_TE_INVERT), GrpGeneral);
    ChkInvert->setGeometry(176, 46, 160, 22);

    // ---- bitmap ----
    GrpBitmap = new QGroupBox(str(S_TE_GRP_BITMAP), this);
    GrpBitmap->setGeometry(X, 108, 344, 104);
    BoxShape = new TShapeBox(this, GrpBitmap);
    BoxShape->setGeometry(8, 20, 124, 76);
    BtnShapeLoad = new QPushButton(str(S_TE_SHAPE_LOAD), GrpBitmap);
    BtnShapeLoad->setGeometry(140, 20, 150, 24);
    BtnShapeCreate = new QPushButton(str(S_TE_SHAPE_CREATE), GrpBitmap);
    BtnShapeCreate->setGeometry(140, 46, 150, 24);
    BtnShapeRemove = new QPushButton(str(S_TE_SHAPE_REMOVE), GrpBitmap);
    BtnShapeRemove->setGeometry(140, 72, 150, 24);
    // Create is enabled only when the hasDocument hook is set and reports a document.
    BtnShapeCreate->setEnabled(DlgTone::hasDocument && DlgTone::hasDocument());
    BtnShapeRemove->setEnabled(false);

    // ---- pattern ----
    GrpPattern = new QGroupBox(str(S_TE_GRP_PATTERN), this);
    GrpPattern->setGeometry(X, 216, 344, 196);
    auto* StaticType = new QLabel(str(S_TE_TYPE), GrpPattern);
    StaticType->setGeometry(8, 22, 68, 18);
    CmbType = new QComboBox(GrpPattern);
    CmbType->setGeometry(78, 20, 140, 22);
    for (int id : kPatternNames) CmbType->addItem(str(id));
    StaticType->setBuddy(CmbType);
    // FPatternRows gathers the widgets that apply only to generated tones; UpdateControlState
    // switches them together.
    FPatternRows = {StaticType, CmbType};
    const auto slider = [&](TGraphicTrackbar*& trk, int y) {
        trk = new TGraphicTrackbar(GrpPattern);
        trk->setGeometry(180, y + 2, 156, 18);
        FPatternRows.push_back(trk);
    };
    setValueModel(NumLineWidth, 8, 4, 128, 8, 64);
    row(GrpPattern, NumLineWidth, EdtLineWidth, S_TE_LINE_WIDTH, "%1.4g", S_TE_PX, 8, 48, &FPatternRows);
    slider(FTrkLineWidth, 48);
    setValueModel(NumDensity, 10, 1, 99, 10, 50);
    row(GrpPattern, NumDensity, EdtDensity, S_TE_DENSITY, "%1.0f", S_TE_PERCENT, 8, 74, &FPatternRows);
    slider(FTrkDensity, 74);
    setValueModel(NumDegree, 0, 0, 90, 0, 45);
    row(GrpPattern, NumDegree, EdtDegree, S_TE_DEGREE, "%1.0f", S_TE_DEGREE_SIGN, 8, 100, &FPatternRows);
    slider(FTrkDegree, 100);
    setValueModel(NumBlur, 10, 0, 40, 10, 20);
    row(GrpPattern, NumBlur, EdtBlur, S_TE_BLUR, "%1.0f", S_TE_PERCENT, 8, 126, &FPatternRows);
    slider(FTrkBlur, 126);
    ChkAutoName = new QCheckBox(str(S_TE_AUTO_NAME), GrpPattern);
    ChkAutoName->setGeometry(8, 156, 200, 22);
    FPatternRows.push_back(ChkAutoName);

    // ---- the working pattern, the list and the preview ----
    SToneAttr start;
    // FToneObj needs a working tone before any field change can replace it; this starting one is a
    // round pattern.
    tone::initToneAttr(start);
    start.pattern = tptRound;
    start.dpi = 300;
    start.line = 55;
    start.percent = 10;
    start.degree = 0;
    start.band = 10;
    start.genName = true;
    FToneObj = FToneMngr->createTone(start, true, nullptr);
    FToneList = new TToneListView(this);
    // The list and the preview take the places the base reserved for them at BoxListView and
    // BoxPreview.
    const QRect lg = BoxListView->geometry();
    FToneList->SetBounds(lg.x(), lg.y(), lg.width(), lg.height());
    FToneList->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
    FToneList->SetDisplayType(lvListS);
    FToneList->Attach(FToneMngr);
    FToneList->FOnChange = [this](TzBListView*) { ListViewChange(); };
    FTonePreview = new TTonePreview(this);
    const QRect pg = BoxPreview->geometry();
    FTonePreview->SetBounds(pg.x(), pg.y(), pg.width(), pg.height());
    // 4 px smaller than the box, matching the 2 px inset at which TShapeBox paints it.
    FWorkTC.Resize(BoxShape->width() - 4, BoxShape->height() - 4);
    FWorkTC.fillAll(Appearance::clGrayText32);

    // ---- events ----
    const std::pair<TNumMngr*, TSender> nums[] = {{&NumLineWidth, sLineWidth}, {&NumDensity, sDensity},
                                                  {&NumDegree, sDegree},       {&NumBlur, sBlur},
                                                  {&NumScale, sScale},         {&NumLeft, sLeft},
                                                  {&NumTop, sTop}};
    // Each model's callback carries its own sender tag, so one ValueChange can tell the models
    // apart.
    for (const auto& [n, s] : nums) n->OnChange = [this, s = s](TNumMngr*) { ValueChange(s); };
    const std::pair<TGraphicTrackbar*, TSender> trks[] = {{FTrkLineWidth, sTrkLineWidth}, {FTrkDensity, sTrkDensity},
                                                          {FTrkDegree, sTrkDegree},       {FTrkBlur, sTrkBlur}};
    for (const auto& [t, s] : trks) t->OnChange = [this, s = s](TGraphicTrackbar*) { ValueChange(s); };
    connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(sName); });
    connect(CmbType, &QComboBox::activated, this, [this] { ValueChange(sType); });
    connect(ChkInvert, &QCheckBox::clicked, this, [this] { ValueChange(sInvert); });
    connect(ChkAutoName, &QCheckBox::clicked, this, [this] { ValueChange(sAutoName); });
    connect(BtnShapeLoad, &QPushButton::clicked, this, [this] { BtnShapeLoadClick(); });
    connect(BtnShapeCreate, &QPushButton::clicked, this, [this] { BtnShapeCreateClick(); });
    connect(BtnShapeRemove, &QPushButton::clicked, this, [this] { BtnShapeRemoveClick(); });
    connect(MenuSetRevert, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetRevert); });
    connect(MenuSetAppend, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetAppend); });
    connect(MenuSetOpen, &QAction::triggered, this, [this] { MenuSetLoadClick(MenuSetOpen); });
    connect(MenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
    // The base runs Duplicate and Delete; here they only mark the set as changed for the caller.
    connect(MenuItemDuplicate, &QAction::triggered, this, [this] { FSetChanged = true; });
    connect(MenuItemDelete, &QAction::triggered, this, [this] { FSetChanged = true; });
    // Return in a field commits it; it pushes none of the command buttons.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    CmbType->setCurrentIndex(0);
    // These calls run with FValueUpdate clear, so they move the sliders to the models' starting
    // values and build FToneObj from the fields.
    for (TSender s : {sDensity, sDegree, sBlur, sLineWidth}) ValueChange(s);
    FToneList->SelectItem(FToneList->GetSelectIndex(), true);
    UpdatePathLabel();
}

TFormToneEditor::~TFormToneEditor()
{
    // Change notifications during teardown are ignored, and the callbacks are cleared so nothing
    // calls back into the form. The preview is released before the members, FToneObj among them,
    // are destroyed.
    FValueUpdate = true;
    for (TNumMngr* n : {&NumLineWidth, &NumDensity, &NumDegree, &NumBlur, &NumScale, &NumLeft, &NumTop})
        n->OnChange = nullptr;
    for (TGraphicTrackbar* t : {FTrkLineWidth, FTrkDensity, FTrkDegree, FTrkBlur}) t->OnChange = nullptr;
    FToneList->FOnChange = nullptr;
    FTonePreview->SetTone(nullptr);
    FToneList->Detach();
}

void TFormToneEditor::RestoreListType() { editorValues::restoreListType(*FToneList, 2); }

void TFormToneEditor::StoreListType() { editorValues::storeListType(*FToneList, 2); }

TzBListView* TFormToneEditor::GetActiveListView() { return FToneList; }

void TFormToneEditor::UpdatePathLabel()
{
    LblPath->SetPath(QString::fromStdString(FToneMngr->LastPath()));
    LblPath->SetModified(FToneMngr->Modified());
}

std::string TFormToneEditor::GetLastPath() { return FToneMngr->LastPath(); }

void TFormToneEditor::UpdateControlState()
{
    for (QWidget* w : FPatternRows) w->setEnabled(FIsPat8Tone);
    // Remove is offered only while a bitmap is being edited.
    BtnShapeRemove->setEnabled(!FIsPat8Tone);
}

void TFormToneEditor::ListViewChange()
{
    // With no valid selection the fields keep their values.
    CPatObj* item = FToneList->GetItemRef(FToneList->GetSelectIndex());
    if (!item) return;
    FTonePreview->SetTone(item);
    const auto* tone = dynamic_cast<const CPat8Tone*>(item);
    FIsPat8Tone = tone;
    UpdateControlState();
    // The fields are filled with ValueChange suppressed, so showing an entry does not rebuild the
    // working pattern.
    const bool old = std::exchange(FValueUpdate, true);
    if (tone) {
        const SToneAttr& a = tone->toneAttr;
        CmbType->setCurrentIndex(std::clamp(a.pattern, 0, int(tptMaxNum) - 1));
        NumLineWidth.SetValue(a.line != 0 ? a.dpi / a.line : NumLineWidth.ValueDefault());
        NumDensity.SetValue(a.percent);
        NumDegree.SetValue(a.degree);
        NumBlur.SetValue(float(a.band));
        EdtName->setText(QString::fromStdString(a.name));
        ChkAutoName->setChecked(a.genName);
    } else {
        // The stored image itself: the set's working copy is scaled by the
        // zoom, and editing from it would scale the pattern again each time.
        if (const auto* pat = dynamic_cast<const CPat8*>(item)) FToneCh = std::make_unique<TChannel>(pat->channel());
        else FToneCh = std::make_unique<TChannel>();
        DrawPatternImage(*FToneCh);
        EdtName->setText(QString::fromStdString(item->Fname));
        CmbType->setCurrentIndex(0);
        // A bitmap has no halftone settings, so those models return to their defaults.
        for (TNumMngr* n : {&NumLineWidth, &NumDensity, &NumDegree, &NumBlur}) n->Reset(nullptr);
        ChkAutoName->setChecked(false);
    }
    FTrkLineWidth->SetPosition(linearPos(NumLineWidth));
    FTrkDensity->SetPosition(linearPos(NumDensity));
    FTrkDegree->SetPosition(linearPos(NumDegree));
    FTrkBlur->SetPosition(linearPos(NumBlur));
    float lo = 1, hi = 200;
    scaleRange(*item, lo, hi);
    // Scale and offsets come from the entry, with ranges set by the entry's own pattern; a
    // negative offset size gives a maximum of 0.
    NumScale.SetValues(nullptr, float(item->zoom), lo, hi);
    sSize ofs{};
    item->getOfsSize(ofs);
    NumLeft.SetValues(nullptr, float(item->ofs.x), 0, float(std::max(ofs.x, 0)));
    NumTop.SetValues(nullptr, float(item->ofs.y), 0, float(std::max(ofs.y, 0)));
    FValueUpdate = old;
    BoxShape->update();
    // The fields now match the entry, so there is nothing to apply.
    ButtonOK->setEnabled(false);
}

void TFormToneEditor::ValueChange(TSender Sender)
{
    // Guards against re-entry: moving a slider from a model, or the reverse, would otherwise call
    // ValueChange again.
    if (FValueUpdate) return;
    FValueUpdate = true;
    switch (Sender) {
    case sLineWidth: FTrkLineWidth->SetPosition(linearPos(NumLineWidth)); break;
    case sDensity: FTrkDensity->SetPosition(linearPos(NumDensity)); break;
    case sDegree: FTrkDegree->SetPosition(linearPos(NumDegree)); break;
    case sBlur: FTrkBlur->SetPosition(linearPos(NumBlur)); break;
    case sTrkLineWidth: fromLinearPos(NumLineWidth, FTrkLineWidth->GetPosition()); break;
    case sTrkDensity: fromLinearPos(NumDensity, FTrkDensity->GetPosition()); break;
    case sTrkDegree: fromLinearPos(NumDegree, FTrkDegree->GetPosition()); break;
    case sTrkBlur: fromLinearPos(NumBlur, FTrkBlur->GetPosition()); break;
    case sName: ChkAutoName->setChecked(false); break;
    default: break;
    }
    // The automatic name reads like "<pattern> 8px 45<degree sign> 10, 10%": line width, angle,
    // density and blur.
    if (ChkAutoName->isChecked()) {
        const std::string pat = tone::getTonePatternName(CmbType->currentIndex());
        const std::string deg = zbRes::loadString(S_TE_DEGREE_SIGN);
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s %1.4gpx %d%s %d, %d%%", pat.c_str(), double(NumLineWidth.Value()),
                      int(NumDegree.Value()), deg.c_str(), int(NumDensity.Value()), int(NumBlur.Value()));
        EdtName->setText(QString::fromUtf8(buf));
    }
    std::unique_ptr<CPat8> made;
    if (FIsPat8Tone) {
        SToneAttr a;
        tone::initToneAttr(a);
        a.pattern = std::clamp(CmbType->currentIndex(), 0, int(tptMaxNum) - 1);
        a.dpi = NumLineWidth.Value() * kLine;
        a.line = kLine;
        a.percent = NumDensity.Value();
        a.degree = NumDegree.Value();
        a.band = halfUp(NumBlur.Value());
        a.genName = ChkAutoName->isChecked();
        a.name = EdtName->text().toStdString();
        made = FToneMngr->createTone(a, true, nullptr);
    } else if (FToneCh && FToneCh->isEnable()) {
        made = FToneMngr->createPattern(*FToneCh, 100, nullptr);
        if (made) made->setName(EdtName->text().toStdString());
    }
    // When nothing was built, FToneObj and the Apply button stay as they were.
    if (!made) {
        FValueUpdate = false;
        return;
    }
    // The preview points at the old object, so it lets go before that object is replaced.
    FTonePreview->SetTone(nullptr);
    FToneObj = std::move(made);
    float lo = 1, hi = 200;
    // The new pattern may allow another scale range or offset size, so the limits are reset around
    // the values already entered.
    scaleRange(*FToneObj, lo, hi);
    NumScale.SetValues(nullptr, NumScale.Value(), lo, hi);
    sSize ofs{};
    FToneObj->getOfsSize(ofs);
    NumLeft.SetValueMax(float(std::max(ofs.x, 0)));
    NumTop.SetValueMax(float(std::max(ofs.y, 0)));
    FToneObj->Fnega = ChkInvert->isChecked();
    FToneObj->ofs = TPoint{halfUp(NumLeft.Value()), halfUp(NumTop.Value())};
    FToneObj->zoom = halfUp(NumScale.Value());
    FTonePreview->SetTone(FToneObj.get());
    // The working pattern now differs from the entry, so Apply becomes available.
    ButtonOK->setEnabled(true);
    FValueUpdate = false;
}

void TFormToneEditor::ButtonOKClick()
{
    TFormPresetEditor::ButtonOKClick();
    // patIdx is the set's current entry, the one ListViewChange showed.
    const int32_t idx = FToneMngr->patIdx;
    if (!FToneObj || !FToneMngr->isValidIndex(idx)) return;
    std::unique_ptr<CPat8> copy = CToneMngr::copyPattern(FToneObj.get());
    copy->setNewID();
    // In place of the selected entry, the only one included: the copy goes in
    // after it, and removing the old entry makes the copy current.
    if (FToneMngr->insertPattern(idx + 1, std::move(copy)) != idx + 1) return;
    FToneMngr->deletePattern(idx);
    // Marks the set modified, reports the change to the caller and redraws the list previews from
    // the new entry.
    FToneMngr->makeModifiedTone();
    FSetChanged = true;
    FToneList->InvalidatePreviews();
    FToneList->DrawItems();
    ButtonOK->setEnabled(false);
    UpdatePathLabel();
}

void TFormToneEditor::DrawPatternImage(const TChannel& ch)
{
    FWorkTC.fillAll(Appearance::clGrayText32);
    const int32_t W = FWorkTC.m_dwWidth, H = FWorkTC.m_dwHeight, sw = ch.m_dwWidth, sh = ch.m_dwHeight;
    if (W < 1 || H < 1 || sw < 1 || sh < 1 || !ch.isEnable()) return;
    int32_t dw = sw, dh = sh;
    // A channel that fits is drawn 1:1. A larger one shrinks along its bounding side: 240x96 into
    // 120x72 gives 240·72 > 96·120, so 120x48, centred at y 12.
    if (sw > W || sh > H) {
        if (int64_t(sw) * H > int64_t(sh) * W) {
            dw = W;
            dh = std::max<int32_t>(1, int32_t(int64_t(sh) * W / sw));
        } else {
            dh = H;
            dw = std::max<int32_t>(1, int32_t(int64_t(sw) * H / sh));
        }
    }
    const int32_t ox = (W - dw) / 2, oy = (H - dh) / 2;
    // Source steps per target pixel in 10-bit fixed point: 240 to 120 gives 2048, that is 2.0 px.
    const int64_t stepX = (int64_t(sw) << 10) / dw, stepY = (int64_t(sh) << 10) / dh;
    for (int32_t j = 0; j < dh; ++j) {
        auto* dst = reinterpret_cast<uint32_t*>(FWorkTC.seek(ox, oy + j));
        for (int32_t i = 0; i < dw; ++i) {
            uint32_t sum = 0;
            // 4x4 samples are summed and divided by 16 (at most 4080, so no overflow). The average
            // is inverted, so full coverage shows black.
            for (int b = 0; b < 4; ++b) {
                const int32_t sy = std::min<int32_t>(sh - 1, int32_t((j * stepY + b * stepY / 4) >> 10));
                for (int a = 0; a < 4; ++a) {
                    const int32_t sx = std::min<int32_t>(sw - 1, int32_t((i * stepX + a * stepX / 4) >> 10));
                    sum += *ch.seek(sx, sy);
                }
            }
            const uint32_t g = 255 - (sum >> 4);
            dst[i] = 0xFF000000u | g << 16 | g << 8 | g;
        }
    }
}

void TFormToneEditor::SetPatternImage(const TMTC& image, const std::string& name)
{
    const int32_t w = image.m_dwWidth, h = image.m_dwHeight;
    if (w < 1 || h < 1) return;
    TChannel ch(w, h);
    if (!ch.isEnable()) return;
    for (int32_t y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const uint32_t*>(image.seek(0, y));
        // Dark pixels become high coverage: the channel holds 255 minus the luma.
        for (int32_t x = 0; x < w; ++x) *ch.seek(x, y) = uint8_t(255 - colorH::lumaOf(s[x]));
    }
    // An empty image, or a channel or pattern that could not be made, leaves the editor as it was.
    std::unique_ptr<CPat8> p = FToneMngr->createPattern(ch, 100, nullptr);
    if (!p) return;
    const bool old = std::exchange(FValueUpdate, true);
    p->setName(name);
    FTonePreview->SetTone(nullptr);
    FToneObj = std::move(p);
    EdtName->setText(QString::fromStdString(name));
    // The source channel is kept so that later field changes can rebuild the bitmap pattern from
    // it.
    FToneCh = std::make_unique<TChannel>(ch);
    DrawPatternImage(*FToneCh);
    FTonePreview->SetTone(FToneObj.get());
    // The editor switches to bitmap mode with the new pattern ready to apply.
    FIsPat8Tone = false;
    UpdateControlState();
    ButtonOK->setEnabled(true);
    BoxShape->update();
    FValueUpdate = old;
}

void TFormToneEditor::BtnShapeLoadClick()
{
    std::string path;
    std::unique_ptr<TMTC> img = brushEditorParts::askImage(this, &path);
    // The pattern is named after the file's stem: "dots.png" becomes "dots".
    if (img) SetPatternImage(*img, std::filesystem::path(path).stem().string());
}

void TFormToneEditor::BtnShapeCreateClick()
{
    // Without the documentImage hook, or when it fails, nothing happens.
    if (!DlgTone::documentImage) return;
    TMTC img;
    std::string fileName;
    if (!DlgTone::documentImage(img, fileName)) return;
    SetPatternImage(img, std::filesystem::path(fileName).stem().string());
}

void TFormToneEditor::BtnShapeRemoveClick()
{
    // Acts only in bitmap mode; it returns the editor to a generated tone.
    if (FIsPat8Tone) return;
    FIsPat8Tone = true;
    FWorkTC.fillAll(Appearance::clGrayText32);
    BoxShape->update();
    UpdateControlState();
    // Clicking the box emits clicked, which rebuilds through ValueChange(sAutoName) with the
    // automatic name. Otherwise the rebuild is called directly, so either path rebuilds exactly
    // once.
    if (!ChkAutoName->isChecked()) ChkAutoName->click();
    else ValueChange(sOther);
}

void TFormToneEditor::MenuSetLoadClick(QAction* Sender)
{
    bool ok = false;
    // Revert reloads the set from its last path. Append and Open go through the manager's own
    // load, with the append flag set only for Append.
    if (Sender == MenuSetRevert) ok = FToneMngr->load(FToneMngr->LastPath(), false);
    else ok = FToneMngr->load(Sender == MenuSetAppend);
    if (ok) {
        FSetChanged = true;
        FToneList->InvalidatePreviews();
        // After Append the selection stays and the list is only redrawn; after Revert or Open the
        // first entry is selected. The path label is refreshed even when loading fails.
        if (Sender == MenuSetAppend) FToneList->DrawItems();
        else FToneList->SelectItem(0, true);
    }
    UpdatePathLabel();
}

void TFormToneEditor::MenuSetSaveClick()
{
    FToneMngr->save();
    UpdatePathLabel();
}

// ================================================================ open routines

namespace DlgTone {

// The dialog runs through this function; it defaults to the form's own modal loop.
std::function<int(TFormToneEditor&)> runModal = [](TFormToneEditor& f) { return f.ShowModal(); };
// Both document hooks are empty until set; the constructor and BtnShapeCreateClick check for that.
std::function<bool()> hasDocument;
std::function<bool(TMTC&, std::string&)> documentImage;

namespace {
bool run(CToneMngr& set, QWidget* parent, bool* changed)
{
    TFormToneEditor f(set, parent);
    // An empty runModal counts as Cancel. The changed flag is reported whatever the result, since
    // Duplicate, Delete or a load may already have changed the set.
    const int r = runModal ? runModal(f) : mrCancel;
    if (changed) *changed = f.SetChanged();
    return r == mrOK;
}
}  // namespace

bool editTone(CToneMngr& set, QWidget* parent) { return run(set, parent, nullptr); }

bool editTone(TToneListView* list)
{
    if (!list || !list->Manager()) return false;
    return editTone(*list->Manager(), list->window());
}

bool newToneItem(TToneListView* list)
{
    if (!list || !list->Manager()) return false;
    // The selected entry is duplicated to the end, and the editor is opened on the whole set. The
    // result reflects only the duplication.
    const bool r = list->DuplicateItem(list->GetItemCount(), list->GetSelectIndex(), true);
    editTone(list);
    return r;
}

void installHooks()
{
    PresetListHooks::editTone = [](TToneListView* v) { return editTone(v); };
    PresetListHooks::newToneItem = [](TToneListView* v) { return newToneItem(v); };
}

}  // namespace DlgTone

bool editTonePreset(CToneMngr& set, int32_t index, QWidget* parent)
{
    if (!set.isValidIndex(index)) return false;
    // Apply replaces the set's current entry, so the index to edit is made current first.
    if (set.patIdx != index) set.setCurPat(index);
    bool changed = false;
    // The caller learns whether the set changed, not whether the dialog ended with OK.
    DlgTone::run(set, parent, &changed);
    return changed;
}
