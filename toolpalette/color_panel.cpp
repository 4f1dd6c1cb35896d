/*
 * Keeps the drawing colours in one twin colour cell parented to the form, and mirrors them into a
 * second cell in the panel, a colour sampler and three number edits. Every user input ends in
 * ChangeColor, which tells the input apart by its sender and writes it into the tool cell.
 * UpdateColorView then pushes the tool cell's state out to the panel cell, the sampler, the edits,
 * the form's gradient check, the current stroke and the profile. FUpdating and the form's
 * psColorUpdate flag stop the widgets' own change events from running back into that chain. Each
 * of the four sampler kinds remembers its own space. The two menus are rebuilt each time they
 * open.
 */
#include "toolpalette/color_panel.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>

#include "brush/stroke.h"
#include "brush/swatch_mngr.h"
#include "controls/color_cell.h"
#include "controls/color_pickers.h"
#include "controls/dock_view.h"
#include "controls/glyph_manager.h"
#include "controls/list_view.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/swatch_panel.h"
#include "toolpalette/tool_form.h"

namespace colorPanel {

// Returns the entry after s in the kind's cycle, wrapping at the end. For kind 1, cpHSL sits at
// index 2, so (2 + 1) % 3 gives cpRGB. A kind outside 0..3, or a space missing from the kind's
// cycle (cpGRB for kind 2, say), returns s unchanged.
TColorPickerSpace nextSpace(int kind, TColorPickerSpace s)
{
    // Indexed by sampler kind. Kind 0 cycles through all nine spaces, and kind 2 alternates
    // between HSV and HSL.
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

// This is menu order, not enum order. fillSpaceItems places its separators at indexes 3 and 6 of
// this array, so reordering it moves them.
const std::array<TColorPickerSpace, 9> kMenuSpaces = {cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS, cpRGB, cpGRB, cpBRG};

QString spaceCaption(int kind, TColorPickerSpace s, bool accelerator)
{
    // By space (cpRGB .. cpLHS): the captions of kinds 0 and 3, of kinds 1
    // and 2, and the accelerators.
    static const int oneAxis[9] = {zbStr::S_TPC_SPACE_RGB_1, zbStr::S_TPC_SPACE_GRB_1, zbStr::S_TPC_SPACE_BRG_1,
                                   zbStr::S_TPC_SPACE_HSV_1, zbStr::S_TPC_SPACE_SHV_1, zbStr::S_TPC_SPACE_VHS_1,
                                   zbStr::S_TPC_SPACE_HSL_1, zbStr::S_TPC_SPACE_SHL_1, zbStr::S_TPC_SPACE_LHS_1};
    static const int threeAxes[3] = {zbStr::S_TPC_SPACE_RGB_3, zbStr::S_TPC_SPACE_HSV_3, zbStr::S_TPC_SPACE_HSL_3};
    static const int accel[9] = {zbStr::S_TPC_ACC_RGB, zbStr::S_TPC_ACC_GRB, zbStr::S_TPC_ACC_BRG,
                                 zbStr::S_TPC_ACC_HSV, zbStr::S_TPC_ACC_SHV, zbStr::S_TPC_ACC_VHS,
                                 zbStr::S_TPC_ACC_HSL, zbStr::S_TPC_ACC_SHL, zbStr::S_TPC_ACC_LHS};
    // The enum value indexes all three tables directly. Captions for kinds 1 and 2 come in groups
    // of three, so index 4 (SHV) gives 4 / 3 = 1, the HSV caption.
    const int i = int(s);
    // Any value outside 0..8 gives an empty caption rather than reading past the tables.
    if (i < 0 || i > 8) return {};
    const int id = (kind == 1 || kind == 2) ? threeAxes[i / 3] : oneAxis[i];
    QString t = QString::fromUtf8(zbRes::loadStr(id));
    // Only PopColor asks for the accelerator suffix. PopColSamp shows the bare caption.
    if (accelerator) t += QString::fromUtf8(zbRes::loadStr(accel[i]));
    return t;
}

}  // namespace colorPanel

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Side of the panel's colour cell. The sampler, the kind buttons and the edit row are all laid out
// from it.
constexpr int kCellSize = 44;
constexpr int kButtonRow = 22;
constexpr int kEditRow = 22;

bool isRGBSpace(TColorPickerSpace s) { return colorFamily(s) == cfRGB; }

// Forces the alpha byte to 0xFF before conversion, so a stored 0x00RRGGBB value such as 0x00336699
// is read as 0xFF336699 and becomes fully opaque.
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
    // The cell under the tool buttons, between the last row and the density edit.
    FToolCell = new TTwinColorCell(&FForm);
    FToolCell->setObjectName(QStringLiteral("ToolCell"));
    FToolCellAlive = FToolCell;
    FToolCell->setGeometry(9, 190, 40, 40);
    // Both cells share the same handlers, and ChangeColor tells them apart by pointer.
    bindCell(FToolCell);
    FColorCell = new TTwinColorCell(this);
    FColorCell->setGeometry(2, 2, kCellSize, kCellSize);
    bindCell(FColorCell);

    PopColSamp = new QMenu(this);
    // The menus are cleared and refilled on every aboutToShow, so their check marks and enabled
    // items follow the sampler's current kind and space.
    connect(PopColSamp, &QMenu::aboutToShow, this, [this] { PopColSampPopup(); });
    PopColor = new QMenu(this);
    connect(PopColor, &QMenu::aboutToShow, this, [this] { PopColorPopup(); });

    const TzBGlyphType glyphs[4] = {zgColSampAreaS, zgColSampSlider, zgColSampCircleA, zgColSampCircleS};
    const int hints[4] = {zbStr::S_TPP_COL_AREA_S_HINT, zbStr::S_TPP_COL_SLIDER_HINT, zbStr::S_TPP_COL_CIRCLE_A_HINT,
                          zbStr::S_TPP_COL_CIRCLE_S_HINT};
    for (int k = 0; k < 4; ++k) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(glyphs[k]);
        b->setToolTip(qstr(hints[k]));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->SetSelfToggle(true);
        // The buttons sit to the right of the cell at a 36-pixel pitch: k = 2 gives x = 44 + 6 +
        // 72 = 122.
        b->setGeometry(kCellSize + 6 + k * 36, 2, 34, kButtonRow);
        // The drop arrow opens the space menu of the sampler shown.
        b->setMenu(PopColSamp);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        // The button is passed as Sender. SetColSampKind then skips re-checking it, and lets an
        // Alt+click on the already active kind cycle its space.
        connect(b, &QToolButton::clicked, this, [this, k, b] { SetColSampKind(k, b); });
        FBtnColSamp[size_t(k)] = b;
    }
    // Button 0 is checked to match the sampler of kind 0 created below.
    FBtnColSamp[0]->setChecked(true);

    for (int i = 0; i < 3; ++i) {
        LblCol[size_t(i)] = new QLabel(this);
        LblCol[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        EdtCol[size_t(i)] = new TNumEdit(this);
        EdtCol[size_t(i)]->SetAssociate(&NumCol[size_t(i)]);
        // Each model passes its own address. ChangeColor compares that address against the three
        // NumCol entries to find which component changed.
        NumCol[size_t(i)].OnChange = [this, i](TNumMngr*) { ChangeColor(&NumCol[size_t(i)]); };
    }

    // The sampler starts as kind 0 with FColSpaces[0], the space remembered for that kind.
    FColSamp = ColPicks::createPicker(0, this);
    FColSamp->SetColorSpace(FColSpaces[0]);
    FColSamp->OnChange = [this](TCustomColorPicker*) { ChangeColor(FColSamp); };
    setMinimumSize(200, 150);

    // The swatch panel exists only when the form has a swatch view. Every later use checks FSwatch
    // for null.
    if (FForm.FSwatchView) {
        FSwatch = new TSwatchPanel(*this);
        paletteViews::fillView(FForm.FSwatchView, FSwatch);
    }

    // The colours the palette starts with.
    IPaletteProfile& p = paletteProfile::get();
    // With FUpdating set, the cell's change events return at once in ChangeColor. A single
    // UpdateColorView afterwards spreads the profile's colours everywhere.
    FUpdating = true;
    FToolCell->SetForegroundColor(opaque(p.colorFG().all));
    FToolCell->SetBackgroundColor(opaque(p.colorBG().all));
    FUpdating = false;
    UpdateColorView();
}

TColorPanel::~TColorPanel()
{
    // The edits are child widgets that the QWidget base deletes only after the NumCol members are
    // destroyed. Their association is therefore cleared first.
    for (auto* e : EdtCol)
        if (e) e->SetAssociate(nullptr);
    // QPointer::data() is null if the form has already deleted the cell, and deleting null does
    // nothing.
    delete FToolCellAlive.data();
}

void TColorPanel::bindCell(TTwinColorCell* c)
{
    // A change of the active square goes through ChangeColor as well, so the sampler and the edits
    // switch to the newly active colour.
    c->OnChange = [this, c](TCustomColorCell*) { ChangeColor(c); };
    c->OnActivePartChange = [this, c](TTwinColorCell*) { ChangeColor(c); };
    // A colour dragged out of a cell: onto the swatch list it is added, onto
    // the other cell it sets the square it lands on.
    c->OnDropColor = [this](TCustomColorCell*, const QPoint& global, const TColorPickerValue& v) {
        // Converted at alpha 255, then masked down to 0x00RRGGBB, the form that DropColor and
        // DropColorOnCell expect.
        const TColor32 rgb = ColPicks::pickerColorAsColor32(v, 255) & 0x00FFFFFFu;
        // The swatch list gets the first chance at the drop. Only when it declines is the widget
        // under the point tried as a cell.
        if (FSwatch && FSwatch->DropColor(global, rgb)) return;
        DropColorOnCell(TzBListView::widgetAtGlobal(global), global, rgb, true);
    };
}

void TColorPanel::resizeEvent(QResizeEvent*) { placeSampler(); }

void TColorPanel::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is filled by PopColorPopup through aboutToShow before exec shows it.
    PopColor->exec(event->globalPos());
}

void TColorPanel::placeSampler()
{
    // The sampler fills the band between the cell row and the edit row. At 200 × 150 that is top =
    // 50 and editTop = 126, giving a sampler of 196 × 74 at (2, 50).
    const int top = kCellSize + 6, w = width(), h = height();
    const int editTop = h - kEditRow - 2;
    if (FColSamp) FColSamp->setGeometry(2, top, std::max(w - 4, 8), std::max(editTop - top - 2, 8));
    // Each of the three label/edit pairs gets a third of the inner width, at least 20. A 200-pixel
    // panel gives col = 65, labels at x = 2, 67 and 132, and edits 45 wide.
    const int col = std::max((w - 4) / 3, 20);
    for (int i = 0; i < 3; ++i) {
        LblCol[size_t(i)]->setGeometry(2 + i * col, editTop, 14, kEditRow - 2);
        EdtCol[size_t(i)]->setGeometry(18 + i * col, editTop, std::max(col - 20, 16), kEditRow - 2);
    }
}

namespace {

// The cell's background square swaps with the foreground when it is made active.
void exchangeRule(TTwinColorCell* c, bool exchange)
{
    // In exchange mode, clicking the background square swaps the two colours and makes the
    // foreground active, so the clicked colour becomes the foreground.
    if (exchange && c->ActivePart() == tccBackgroundColor) {
        c->ExchangeColors();
        c->SetActivePart(tccForegroundColor);
    }
}

// Another cell's active part and colours.
void copyCell(TTwinColorCell* to, const TTwinColorCell* from)
{
    TColorPickerValue fg, bg;
    from->GetForegroundColor(fg);
    from->GetBackgroundColor(bg);
    to->SetForegroundColor(fg);
    to->SetBackgroundColor(bg);
    to->SetActivePart(from->ActivePart());
}

}  // namespace

void TColorPanel::ChangeColor(const void* Sender)
{
    // FUpdating covers changes the panel makes itself. psColorUpdate covers cell setters called
    // below, whose change events re-enter here while the flag is set.
    if (FUpdating || FForm.FPalStat.test(psColorUpdate)) return;
    FForm.FPalStat.set(psColorUpdate);
    const bool exchange = FCellExchange || paletteProfile::get().cellExchange();
    // A change that comes from the stroke goes the other way: the stroke's colours are loaded into
    // the tool cell instead of being written to it.
    if (TStroke* st = FForm.stroke(); st && Sender == st) {
        FToolCell->SetForegroundColor(opaque(st->m_drawColor));
        FToolCell->SetBackgroundColor(opaque(st->m_bgCol));
    } else if (Sender == FToolCell) {
        exchangeRule(FToolCell, exchange);
    } else if (Sender == FColorCell) {
        exchangeRule(FColorCell, exchange);
        // The panel cell only mirrors the tool cell, so its edits are copied into the tool cell,
        // which holds the colours.
        copyCell(FToolCell, FColorCell);
    } else if (Sender == FColSamp) {
        FToolCell->SetSelectColor(FColSamp->Value());
    } else if (Sender == &NumCol[0] || Sender == &NumCol[1] || Sender == &NumCol[2]) {
        const TColorPickerSpace s = FColSamp->ColorSpace();
        const float a = NumCol[0].Value(), b = NumCol[1].Value(), c = NumCol[2].Value();
        // RGB edits run 0..255. Otherwise the first edit is a hue in degrees and the other two are
        // percentages, so H 180, S 50, V 100 become π, 0.5 and 1.0.
        if (isRGBSpace(s)) FToolCell->SetSelectColors(a / 255.0f, b / 255.0f, c / 255.0f, s);
        else FToolCell->SetSelectColors(a * float(M_PI) / 180.0f, b / 100.0f, c / 100.0f, s);
    }
    // The flag is cleared before UpdateColorView so that the form's dispatch at its end runs
    // outside the update.
    FForm.FPalStat.reset(psColorUpdate);
    UpdateColorView();
}

void TColorPanel::UpdateColorView()
{
    // This guard makes nested calls from the widget setters below return at once. FUpdating stays
    // set until the stroke and the profile have been written.
    if (FUpdating) return;
    FUpdating = true;
    TColorPickerValue fg, bg, active;
    FToolCell->GetForegroundColor(fg);
    FToolCell->GetBackgroundColor(bg);
    FToolCell->GetSelectColor(active);
    // F and B carry alpha 255. The gradient check and the profile get them whole, and the stroke
    // gets them masked to 0x00RRGGBB.
    const TColor32 F = ColPicks::pickerColorAsColor32(fg, 255), B = ColPicks::pickerColorAsColor32(bg, 255);
    copyCell(FColorCell, FToolCell);
    FColSamp->SetValue(active);

    const TColorPickerSpace s = FColSamp->ColorSpace();
    // The family value indexes the caption rows below: RGB, HSV and HSL, in that order.
    const int fam = colorFamily(s);
    const int caps[3][3] = {{zbStr::S_TPP_COL_R, zbStr::S_TPP_COL_G, zbStr::S_TPP_COL_B},
                            {zbStr::S_TPP_COL_H, zbStr::S_TPP_COL_S, zbStr::S_TPP_COL_V},
                            {zbStr::S_TPP_COL_H, zbStr::S_TPP_COL_S, zbStr::S_TPP_COL_L}};
    for (int i = 0; i < 3; ++i) LblCol[size_t(i)]->setText(qstr(caps[fam][i]));
    // Rounds halves up, so 127.5 becomes 128.
    auto round = [](float v) { return std::trunc(v + 0.5f); };
    if (fam == cfRGB) {
        NumCol[0].SetValues(nullptr, round(active.rgb.r * 255), 0, 255);
        // Only the first edit switches between hue and non-hue use, so it alone has its wrapping
        // turned back off here.
        NumCol[0].SetWraps(nullptr, false, 0, 255);
        NumCol[1].SetValues(nullptr, round(active.rgb.g * 255), 0, 255);
        NumCol[2].SetValues(nullptr, round(active.rgb.b * 255), 0, 255);
    } else {
        const float h = fam == cfHSV ? active.hsv.h : active.hsl.h;
        const float x = fam == cfHSV ? active.hsv.s : active.hsl.s;
        const float y = fam == cfHSV ? active.hsv.v : active.hsl.l;
        // The hue is converted from radians to degrees, so π becomes 180. The edit accepts a wide
        // range and wraps over 0..360.
        NumCol[0].SetValues(nullptr, round(h * 180.0f / float(M_PI)), -999, 999);
        NumCol[0].SetWraps(nullptr, true, 0, 360);
        NumCol[1].SetValues(nullptr, round(x * 100), 0, 100);
        NumCol[2].SetValues(nullptr, round(y * 100), 0, 100);
    }
    // The gradients that use the foreground or background paint with them.
    if (FForm.FChkGrad) FForm.FChkGrad->SetColor(F, B);

    if (TStroke* st = FForm.stroke()) {
        st->SetDrawColor(F & 0x00FFFFFFu);
        st->setBgCol(B & 0x00FFFFFFu);
    }
    IPaletteProfile& p = paletteProfile::get();
    p.colorFG().all = F;
    p.colorBG().all = B;
    FUpdating = false;
    // Runs after FUpdating is cleared, so anything it calls back into the panel is not ignored.
    FForm.DispatchPaintParam();
}

TColorPickerValue TColorPanel::GetActiveColor() const
{
    TColorPickerValue v;
    FToolCell->GetSelectColor(v);
    return v;
}

// The colour goes into the tool cell's active part, and UpdateColorView then spreads it to the
// other views.
void TColorPanel::SetActiveColor(const TColorPickerValue& v)
{
    FToolCell->SetSelectColor(v);
    UpdateColorView();
}

void TColorPanel::SetCellColor(bool background, const TColorPickerValue& v)
{
    TColorPickerValue old;
    if (background) FToolCell->GetBackgroundColor(old);
    else FToolCell->GetForegroundColor(old);
    // Both colours are compared as 8-bit RGB at alpha 255, so values that differ only below that
    // precision count as equal and change nothing.
    if (ColPicks::pickerColorAsColor32(old, 255) == ColPicks::pickerColorAsColor32(v, 255)) return;
    FUpdating = true;
    if (background) FToolCell->SetBackgroundColor(v);
    else FToolCell->SetForegroundColor(v);
    FUpdating = false;
    UpdateColorView();
}

void TColorPanel::ExChangeColors()
{
    FUpdating = true;
    FToolCell->ExchangeColors();
    FUpdating = false;
    UpdateColorView();
}

bool TColorPanel::DropColorOnCell(QWidget* target, const QPoint& global, TColor32 rgb, bool drop)
{
    TTwinColorCell* cell = nullptr;
    // Walks up the parent chain, so a point over a child widget of a cell still finds the cell.
    for (QWidget* w = target; w && !cell; w = w->parentWidget())
        if (w == FToolCell || w == FColorCell) cell = static_cast<TTwinColorCell*>(w);
    if (!cell) return false;
    const QPoint at = cell->mapFromGlobal(global);
    const TTwinColorCellPart part = cell->GetPartFromPoint({at.x(), at.y()});
    if (part != tccForegroundColor && part != tccBackgroundColor) return false;
    // With drop false this only answers whether a drop here would be accepted, and changes
    // nothing.
    if (!drop) return true;
    FUpdating = true;
    // Whichever cell was hit, the colour goes into the tool cell. UpdateColorView copies it on to
    // the panel cell.
    if (part == tccForegroundColor) FToolCell->SetForegroundColor(opaque(rgb));
    else FToolCell->SetBackgroundColor(opaque(rgb));
    FUpdating = false;
    UpdateColorView();
    return true;
}

void TColorPanel::SetColSampKind(int kind, QObject* Sender)
{
    // Ignored while a colour change is in progress, and for any kind outside 0..3.
    if (kind < 0 || kind > 3 || FForm.FPalStat.test(psColorUpdate)) return;
    const int cur = ColPicks::getPickerKind(FColSamp);
    if (cur != kind) {
        // The outgoing kind's space is saved, so switching back restores it.
        if (cur >= 0 && cur < 4) FColSpaces[size_t(cur)] = FColSamp->ColorSpace();
        TCustomColorPicker* p = FColSamp;
        // The call may replace the picker through p. FColSamp is updated only when it reports
        // success.
        if (ColPicks::changePickerKind(p, uint8_t(kind), FColSpaces[size_t(kind)])) FColSamp = p;
        // The handler is set again because the picker may now be a new object.
        FColSamp->OnChange = [this](TCustomColorPicker*) { ChangeColor(FColSamp); };
        FColSamp->show();
        placeSampler();
        // Checks the kind's button when the switch came from a menu or from the settings. A click
        // on the button has already checked it.
        if (Sender != FBtnColSamp[size_t(kind)]) FBtnColSamp[size_t(kind)]->setChecked(true);
    } else if (Sender == FBtnColSamp[size_t(kind)] && exUtils::isKeyDown(VK_MENU) && !PopColSamp->isVisible()) {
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

void TColorPanel::fillSpaceItems(QMenu* menu, bool accelerators)
{
    const int kind = ColPicks::getPickerKind(FColSamp);
    const TColorPickerSpaces supported = FColSamp->GetSupportedSpaces();
    for (size_t i = 0; i < colorPanel::kMenuSpaces.size(); ++i) {
        const TColorPickerSpace s = colorPanel::kMenuSpaces[i];
        // Separators before the HSL items (kinds 0 and 3) and the RGB items (kind 0).
        if ((i == 3 && (kind == 0 || kind == 3)) || (i == 6 && kind == 0)) menu->addSeparator();
        if (!colorSpaceIn(s, supported)) continue;
        QAction* a = menu->addAction(colorPanel::spaceCaption(kind, s, accelerators));
        a->setCheckable(true);
        a->setChecked(s == FColSamp->ColorSpace());
        // Holds the space's enum value. The triggered handler captures s directly.
        a->setData(int(s));
        connect(a, &QAction::triggered, this, [this, s] { ColSpaceChange(s); });
    }
}

void TColorPanel::PopColSampPopup()
{
    PopColSamp->clear();
    fillSpaceItems(PopColSamp, false);
}

void TColorPanel::PopColorPopup()
{
    PopColor->clear();
    // Four kind items come first, then the space items with accelerators, then the slider-colour
    // switch, each group separated.
    const int kinds[4] = {zbStr::S_TPP_COL_AREA_S, zbStr::S_TPP_COL_SLIDER, zbStr::S_TPP_COL_CIRCLE_A,
                          zbStr::S_TPP_COL_CIRCLE_S};
    const int cur = ColPicks::getPickerKind(FColSamp);
    for (int k = 0; k < 4; ++k) {
        QAction* a = PopColor->addAction(qstr(kinds[k]));
        a->setCheckable(true);
        a->setChecked(k == cur);
        connect(a, &QAction::triggered, this, [this, k] { SetColSampKind(k, nullptr); });
    }
    PopColor->addSeparator();
    fillSpaceItems(PopColor, true);
    PopColor->addSeparator();
    QAction* chg = PopColor->addAction(qstr(zbStr::S_TPP_COL_CHANGE_SLIDER));
    chg->setCheckable(true);
    chg->setChecked(FColSamp->SliderColorChange());
    connect(chg, &QAction::triggered, this, [this] { ToggleColSampChgS(); });
}

void TColorPanel::LoadSettings(IPaletteProfile& p)
{
    // Packed as in SaveSettings: the kind in bits 16..22 and the space in the low byte, so
    // 0x00010002 means kind 1, space 2.
    const uint32_t bits = uint32_t(p.colorSampler());
    const int kind = int((bits >> 16) & 0x7F);
    const int space = int(bits & 0xFF);
    // The kind is applied first, so the space is checked against the new sampler's supported
    // spaces.
    if (kind >= 0 && kind < 4) SetColSampKind(kind, nullptr);
    if (space < kColorPickerSpaceCount && colorSpaceIn(TColorPickerSpace(space), FColSamp->GetSupportedSpaces()))
        ColSpaceChange(TColorPickerSpace(space));
    // The profile stores the opposite of the sampler's slider-colour setting.
    FColSamp->SetSliderColorChange(!p.rgbPalBarFixed());
    if (FSwatch) {
        const int32_t t = p.swatchListType();
        // Types outside 0..lvText are ignored and the list keeps its own.
        if (t >= 0 && t <= lvText) FSwatch->FLstSwt->SetDisplayType(TListViewType(t));
    }
    FUpdating = true;
    FToolCell->SetForegroundColor(opaque(p.colorFG().all));
    FToolCell->SetBackgroundColor(opaque(p.colorBG().all));
    FUpdating = false;
    UpdateColorView();
}

void TColorPanel::SaveSettings(IPaletteProfile& p)
{
    // A negative kind from getPickerKind is saved as kind 0.
    const int kind = std::max(ColPicks::getPickerKind(FColSamp), 0);
    // The layout must match the decoding in LoadSettings.
    p.colorSampler() = int32_t((uint32_t(kind) << 16) | uint32_t(FColSamp->ColorSpace()));
    p.rgbPalBarFixed() = !FColSamp->SliderColorChange();
    if (FSwatch) p.swatchListType() = int32_t(FSwatch->FLstSwt->FType);
}
