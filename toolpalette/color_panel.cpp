#include "toolpalette/color_panel.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>

#include "brush/stroke.h"
#include "controls/color_cell.h"
#include "controls/color_pickers.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_form.h"

namespace colorPanel {

TColorPickerSpace nextSpace(int kind, TColorPickerSpace s)
{
    static const std::vector<TColorPickerSpace> cycles[4] = {
        {cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS},
        {cpRGB, cpHSV, cpHSL},
        {cpHSV, cpHSL},
        {cpSHV, cpVHS, cpSHL, cpLHS},
    };
    if (kind < 0 || kind > 3) return s;
    const auto& c = cycles[kind];
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == s) return c[(i + 1) % c.size()];
    return s;
}

}  // namespace colorPanel

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr int kCellSize = 44;
constexpr int kButtonRow = 22;
constexpr int kEditRow = 22;

bool isRGBSpace(TColorPickerSpace s) { return colorFamily(s) == cfRGB; }

TColorPickerValue opaque(TColor32 c)
{
    TColorPickerValue v;
    ColPicks::color32ToPickerColor(c | 0xFF000000u, v);
    return v;
}

}  // namespace

TColorPanel::TColorPanel(TToolForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("ColorPanel"));
    FColorCell = new TTwinColorCell(this);
    FColorCell->setGeometry(2, 2, kCellSize, kCellSize);
    FColorCell->OnChange = [this](TCustomColorCell*) { ChangeColor(FColorCell); };
    FColorCell->OnActivePartChange = [this](TTwinColorCell*) { ChangeColor(FColorCell); };

    const TzBGlyphType glyphs[4] = {zgColSampAreaS, zgColSampSlider, zgColSampCircleA, zgColSampCircleS};
    const int hints[4] = {zbStr::S_TPP_COL_AREA_S_HINT, zbStr::S_TPP_COL_SLIDER_HINT, zbStr::S_TPP_COL_CIRCLE_A_HINT,
                          zbStr::S_TPP_COL_CIRCLE_S_HINT};
    for (int k = 0; k < 4; ++k) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(glyphs[k]);
        b->setToolTip(qstr(hints[k]));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setGeometry(kCellSize + 6 + k * 26, 2, 24, kButtonRow);
        connect(b, &QToolButton::clicked, this, [this, k, b] { SetColSampKind(k, b); });
        FBtnColSamp[size_t(k)] = b;
    }
    FBtnColSamp[0]->setChecked(true);

    for (int i = 0; i < 3; ++i) {
        LblCol[size_t(i)] = new QLabel(this);
        LblCol[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        EdtCol[size_t(i)] = new TNumEdit(this);
        EdtCol[size_t(i)]->SetAssociate(&NumCol[size_t(i)]);
        NumCol[size_t(i)].OnChange = [this, i](TNumMngr*) { ChangeColor(&NumCol[size_t(i)]); };
    }

    FColSamp = ColPicks::createPicker(0, this);
    FColSamp->SetColorSpace(FColSpaces[0]);
    FColSamp->OnChange = [this](TCustomColorPicker*) { ChangeColor(FColSamp); };
    setMinimumSize(200, 150);

    // The colours the palette starts with.
    const IPaletteProfile& p = paletteProfile::get();
    FUpdating = true;
    FColorCell->SetForegroundColor(opaque(const_cast<IPaletteProfile&>(p).colorFG().all));
    FColorCell->SetBackgroundColor(opaque(const_cast<IPaletteProfile&>(p).colorBG().all));
    FUpdating = false;
    UpdateColorView();
}

TColorPanel::~TColorPanel()
{
    for (auto* e : EdtCol)
        if (e) e->SetAssociate(nullptr);
}

void TColorPanel::resizeEvent(QResizeEvent*) { placeSampler(); }

void TColorPanel::placeSampler()
{
    const int top = kCellSize + 6, w = width(), h = height();
    const int editTop = h - kEditRow - 2;
    if (FColSamp) FColSamp->setGeometry(2, top, std::max(w - 4, 8), std::max(editTop - top - 2, 8));
    const int col = std::max((w - 4) / 3, 20);
    for (int i = 0; i < 3; ++i) {
        LblCol[size_t(i)]->setGeometry(2 + i * col, editTop, 14, kEditRow - 2);
        EdtCol[size_t(i)]->setGeometry(18 + i * col, editTop, std::max(col - 20, 16), kEditRow - 2);
    }
}

void TColorPanel::ChangeColor(const void* Sender)
{
    if (FUpdating || FForm.FPalStat.test(psColorUpdate)) return;
    FForm.FPalStat.set(psColorUpdate);
    if (TStroke* st = FForm.stroke(); st && Sender == st) {
        FColorCell->SetForegroundColor(opaque(st->m_drawColor));
        FColorCell->SetBackgroundColor(opaque(st->m_bgCol));
    } else if (Sender == FColorCell) {
        if (FCellExchange && FColorCell->ActivePart() == tccBackgroundColor) {
            FColorCell->ExchangeColors();
            FColorCell->SetActivePart(tccForegroundColor);
        }
    } else if (Sender == FColSamp) {
        FColorCell->SetSelectColor(FColSamp->Value());
    } else if (Sender == &NumCol[0] || Sender == &NumCol[1] || Sender == &NumCol[2]) {
        const TColorPickerSpace s = FColSamp->ColorSpace();
        const float a = NumCol[0].Value(), b = NumCol[1].Value(), c = NumCol[2].Value();
        if (isRGBSpace(s)) FColorCell->SetSelectColors(a / 255.0f, b / 255.0f, c / 255.0f, s);
        else FColorCell->SetSelectColors(a * float(M_PI) / 180.0f, b / 100.0f, c / 100.0f, s);
    }
    FForm.FPalStat.reset(psColorUpdate);
    UpdateColorView();
}

void TColorPanel::UpdateColorView()
{
    if (FUpdating) return;
    FUpdating = true;
    TColorPickerValue fg, bg, active;
    FColorCell->GetForegroundColor(fg);
    FColorCell->GetBackgroundColor(bg);
    FColorCell->GetSelectColor(active);
    const TColor32 F = ColPicks::pickerColorAsColor32(fg, 255), B = ColPicks::pickerColorAsColor32(bg, 255);
    FColSamp->SetValue(active);

    const TColorPickerSpace s = FColSamp->ColorSpace();
    const int fam = colorFamily(s);
    const int caps[3][3] = {{zbStr::S_TPP_COL_R, zbStr::S_TPP_COL_G, zbStr::S_TPP_COL_B},
                            {zbStr::S_TPP_COL_H, zbStr::S_TPP_COL_S, zbStr::S_TPP_COL_V},
                            {zbStr::S_TPP_COL_H, zbStr::S_TPP_COL_S, zbStr::S_TPP_COL_L}};
    for (int i = 0; i < 3; ++i) LblCol[size_t(i)]->setText(qstr(caps[fam][i]));
    auto round = [](float v) { return std::trunc(v + 0.5f); };
    if (fam == cfRGB) {
        NumCol[0].SetValues(nullptr, round(active.rgb.r * 255), 0, 255);
        NumCol[0].SetWraps(nullptr, false, 0, 255);
        NumCol[1].SetValues(nullptr, round(active.rgb.g * 255), 0, 255);
        NumCol[2].SetValues(nullptr, round(active.rgb.b * 255), 0, 255);
    } else {
        const float h = fam == cfHSV ? active.hsv.h : active.hsl.h;
        const float x = fam == cfHSV ? active.hsv.s : active.hsl.s;
        const float y = fam == cfHSV ? active.hsv.v : active.hsl.l;
        NumCol[0].SetValues(nullptr, round(h * 180.0f / float(M_PI)), -999, 999);
        NumCol[0].SetWraps(nullptr, true, 0, 360);
        NumCol[1].SetValues(nullptr, round(x * 100), 0, 100);
        NumCol[2].SetValues(nullptr, round(y * 100), 0, 100);
    }

    if (TStroke* st = FForm.stroke()) {
        st->SetDrawColor(F & 0x00FFFFFFu);
        st->setBgCol(B & 0x00FFFFFFu);
    }
    IPaletteProfile& p = paletteProfile::get();
    p.colorFG().all = F;
    p.colorBG().all = B;
    FUpdating = false;
    FForm.DispatchPaintParam();
}

void TColorPanel::SetColSampKind(int kind, QObject* Sender)
{
    if (kind < 0 || kind > 3 || FForm.FPalStat.test(psColorUpdate)) return;
    const int cur = ColPicks::getPickerKind(FColSamp);
    if (cur != kind) {
        if (cur >= 0 && cur < 4) FColSpaces[size_t(cur)] = FColSamp->ColorSpace();
        TCustomColorPicker* p = FColSamp;
        if (ColPicks::changePickerKind(p, uint8_t(kind), FColSpaces[size_t(kind)])) FColSamp = p;
        FColSamp->OnChange = [this](TCustomColorPicker*) { ChangeColor(FColSamp); };
        FColSamp->show();
        placeSampler();
        if (Sender != FBtnColSamp[size_t(kind)]) FBtnColSamp[size_t(kind)]->setChecked(true);
    } else if (Sender == FBtnColSamp[size_t(kind)] && exUtils::isKeyDown(VK_MENU)) {
        FColSamp->SetColorSpace(colorPanel::nextSpace(kind, FColSamp->ColorSpace()));
    }
    UpdateColorView();
}

void TColorPanel::ColSpaceChange(TColorPickerSpace space)
{
    FColSamp->SetColorSpace(space);
    UpdateColorView();
}

void TColorPanel::ToggleColSampChgS()
{
    FColSamp->SetSliderColorChange(!FColSamp->SliderColorChange());
    UpdateColorView();
}
