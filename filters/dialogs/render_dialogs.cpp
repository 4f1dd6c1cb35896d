/*
 * Builds the dialogs for the mosaic, colour halftone, tiles, clouds/rock, plasma and floor
 * filters, plus the colour cell they share, and fills the table of dialog entry points. Each
 * dialog follows the same cycle: the constructor lays out fixed-position rows, InitControls loads
 * the unit's last() values, ControlChanged reacts to the sending control, ReadParam packs the
 * controls into FCurParam, and ButtonOKClick calls the base and copies the packed values back into
 * last(). The floor dialog also owns two texture buffers that its parameter records point into, so
 * its entry point copies them out before the dialog is destroyed.
 */
#include "filters/dialogs/render_dialogs.h"

#include "filters/dialogs/color_dialogs.h"
#include "filters/dialogs/neighbour_dialogs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>

#include "brush/mode_tables.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/dialogs/geometry_dialogs.h"
#include "filters/dialogs/gradient_map_dialog.h"
#include "filters/dialogs/lighting_dialog.h"
#include "filters/flt4.h"
#include "filters/flt_last_params.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/zb_config.h"
#include "raster/block_vmtc.h"
#include "recording/image_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using fltWin::str;

namespace {

// Narrows FilterUtil4::roundHalfAway to int32_t, so call sites that fill the 32-bit record fields
// need no cast.
int32_t roundHalfAway(long double v) { return int32_t(FilterUtil4::roundHalfAway(v)); }
// Both the number of names put in the plasma mode combo box and the bound on the stored mode index
// that InitControls clamps to.
constexpr int kBlendModes = 22;

// A row whose track bar sits under its label and edit; the next row's top.
int stackRow(fltWin::SNumRow& r, int y)
{
    // The label, edit and unit go on line y, and the track is then moved 24 px lower at x = 16. A
    // row at 248 has its track at 272, and the next row starts at 290.
    fltWin::placeRow(r, y, 16, 128, 48, 16, 208, 180);
    r.track->move(16, y + 24);
    return y + 42;
}

}  // namespace

// ---- the colour cell

TColorCell::TColorCell(QWidget* parent) : TPickerColorCell(parent) { resize(32, 20); }

// Keeps only the low 24 bits, so 0xFF336699 becomes 0x00336699. Callers that need an opaque value
// OR in 0xFF000000 themselves.
uint32_t TColorCell::Color() const { return FSelectColor.GetColor32() & 0x00FFFFFFu; }

// Converts the 32-bit colour into a picker value, stores it, rebuilds the cell's image and
// schedules a repaint.
void TColorCell::SetColor(uint32_t c)
{
    TColorPickerValue v;
    ColPicks::color32ToPickerColor(c, v);
    FSelectColor.SetValue(v);
    UpdateImage();
    update();
}

// ---- mosaic

TFormMosaic4::TFormMosaic4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_MOSAIC));
    setFixedSize(344, 296);
    makeRow(L, zbStr::S_FLTDLG_MOSAIC_SIZE, zbStr::S_FLTDLG_PX, QStringLiteral("%1.0f"));
    L.edit->setMaxLength(4);
    stackRow(L, 248);
    // The arguments after nullptr are the value, the lowest and the highest allowed values,
    // matching the value/lo/hi order of the floor dialog's row table. The mosaic size therefore
    // runs from 2 to 255 and opens at 2.
    L.num.SetValues(nullptr, 2, 2, 255);
    L.num.SetValueDefault(2);
}

void TFormMosaic4::InitControls()
{
    // The track is set only after the number, so trackFollows moves it to the loaded value.
    L.num.SetValue(float(Mosaic4::last().size));
    L.trackFollows();
    CheckBoxPreview->setChecked(Mosaic4::last().preview);
}

// Every change comes from the size row, so followRows alone decides the result. It returns 0 for
// any other sender.
int TFormMosaic4::ControlChanged(const void* Sender) { return fltWin::followRows({&L}, Sender); }

void TFormMosaic4::ReadParam()
{
    fltObj::initFltObj2(FCurParam);
    // Adding 0.5 before trunc rounds half up for these values, which are never below 2. For
    // example, 7.5 becomes 8.
    FCurParam.data0.all = int32_t(std::trunc(L.num.Value() + 0.5f));
    // Sets data1 to 1 when fltWin::layerProtected reports true for the filter manager, otherwise
    // to 0.
    FCurParam.data1.all = fltWin::layerProtected(FltMngr) ? 1 : 0;
}

void TFormMosaic4::ButtonOKClick()
{
    // The saved size is taken from FCurParam, meaning the value ReadParam last packed, not read
    // again from the edit.
    TFormFilter::ButtonOKClick();
    Mosaic4::last().size = FCurParam.data0.all;
    Mosaic4::last().preview = CheckBoxPreview->isChecked();
}

// ---- colour halftone

TFormColorHalftone4::TFormColorHalftone4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_HALFTONE));
    setFixedSize(344, 372);
    const QString f = QStringLiteral("%1.0f");
    makeRow(D, zbStr::S_FLTDLG_HALFTONE_D, zbStr::S_FLTDLG_PX, f);
    stackRow(D, 248);
    D.num.SetValues(nullptr, 8, 3, 255);
    D.num.SetValueDefault(8);
    // The group box sits under the three angle rows. The rows are its siblings rather than its
    // children, so their geometry is in dialog coordinates.
    GroupBoxA = fltWin::make<QGroupBox>(this, zbStr::S_FLTDLG_HALFTONE_ANGLES, 16, 292, 312, 72);
    const int ids[3] = {zbStr::S_FLTDLG_HALFTONE_R, zbStr::S_FLTDLG_HALFTONE_G, zbStr::S_FLTDLG_HALFTONE_B};
    fltWin::SNumRow* rows[3] = {&R, &G, &B};
    for (int i = 0; i < 3; ++i) {
        fltWin::SNumRow& r = *rows[i];
        makeRow(r, ids[i], zbStr::S_FLTDLG_DEGREE, f);
        // Puts the three angle columns at x = 24, 128 and 232, each 104 px wide, with label, dial,
        // edit and unit side by side.
        const int x = 24 + i * 104;
        r.label->setGeometry(x, 312, 20, 16);
        r.track->SetOrientation(gtClockWise);
        r.track->setGeometry(x + 20, 326, 32, 32);
        r.edit->setGeometry(x + 56, 330, 36, 20);
        r.unit->setGeometry(x + 94, 333, 10, 16);
        r.num.SetValues(nullptr, 0, -999, 999);
        // Values can be typed from -999 to 999, and the row wraps them into the -180..180 span of
        // the dial.
        r.num.SetWraps(nullptr, true, -180, 180);
    }
}

void TFormColorHalftone4::InitControls()
{
    const ColorHalftone4::SLast& l = ColorHalftone4::last();
    D.num.SetValue(float(l.size));
    R.num.SetValue(float(l.red));
    G.num.SetValue(float(l.green));
    B.num.SetValue(float(l.blue));
    for (fltWin::SNumRow* r : {&D, &R, &G, &B}) r->trackFollows();
    CheckBoxPreview->setChecked(l.preview);
}

int TFormColorHalftone4::ControlChanged(const void* Sender) { return fltWin::followRows({&D, &R, &G, &B}, Sender); }

void TFormColorHalftone4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // Size goes into data0 and the red, green and blue angles into data1 to data3, each rounded to
    // a whole number.
    FCurParam.data0.all = roundHalfAway(D.num.Value());
    FCurParam.data1.all = roundHalfAway(R.num.Value());
    FCurParam.data2.all = roundHalfAway(G.num.Value());
    FCurParam.data3.all = roundHalfAway(B.num.Value());
}

void TFormColorHalftone4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    ColorHalftone4::SLast& l = ColorHalftone4::last();
    l.size = FCurParam.data0.all;
    l.red = FCurParam.data1.all;
    l.green = FCurParam.data2.all;
    l.blue = FCurParam.data3.all;
    l.preview = CheckBoxPreview->isChecked();
}

// ---- tiles

TFormTiles4::TFormTiles4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_TILES));
    setFixedSize(344, 420);
    // The shape radio buttons have no group of their own, so they are exclusive with each other as
    // auto-exclusive siblings of the dialog.
    LabelS = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_TILES_SHAPE, 16, 251, 60, 16);
    RadS = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_TILES_SQUARE, 80, 248, 100, 20);
    RadS->setChecked(true);
    RadT = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_TILES_TRIANGLE, 184, 248, 100, 20);
    connect(RadS, &QRadioButton::clicked, this, [this] { ValueChange(RadS); });
    connect(RadT, &QRadioButton::clicked, this, [this] { ValueChange(RadT); });
    const QString f = QStringLiteral("%1.0f");
    makeRow(W, zbStr::S_FLTDLG_TILES_W, zbStr::S_FLTDLG_PX, f);
    fltWin::placeRow(W, 272, 16, 128, 48, 208, 120, 180);
    // Tile width runs from 8 to 512 px and opens at 8.
    W.num.SetValues(nullptr, 8, 8, 512);
    W.num.SetValueDefault(8);
    LabelC1 = new QLabel(str(zbStr::S_FLTDLG_TILES_C1), this);
    LabelC2 = new QLabel(str(zbStr::S_FLTDLG_TILES_C2), this);
    Chk3 = new QCheckBox(str(zbStr::S_FLTDLG_TILES_C3), this);
    Chk3->setChecked(true);
    connect(Chk3, &QCheckBox::clicked, this, [this] { ValueChange(Chk3); });
    Color1 = new TColorCell(this);
    Color2 = new TColorCell(this);
    Color3 = new TColorCell(this);
    const int opacityIds[3] = {zbStr::S_FLTDLG_TILES_O1, zbStr::S_FLTDLG_TILES_O2, zbStr::S_FLTDLG_TILES_O3};
    // The third head is a check box rather than a label, because colour 3 can be switched off. The
    // heads sit at y = 300, 340 and 380.
    QWidget* heads[3] = {LabelC1, LabelC2, Chk3};
    TColorCell* cells[3] = {Color1, Color2, Color3};
    fltWin::SNumRow* ops[3] = {&O1, &O2, &O3};
    for (int i = 0; i < 3; ++i) {
        const int y = 300 + i * 40;
        heads[i]->setGeometry(16, y + 2, 64, 16);
        cells[i]->setGeometry(80, y, 32, 20);
        cells[i]->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };
        makeRow(*ops[i], opacityIds[i], zbStr::S_FLTDLG_PERCENT, f);
        fltWin::placeRow(*ops[i], y, 120, 208, 40, 120, 208, 252);
        ops[i]->track->move(120, y + 24);
        // Opacity is shown in percent, from 0 to 100, and opens at 100.
        ops[i]->num.SetValues(nullptr, 100, 0, 100);
        ops[i]->num.SetValueDefault(100);
    }
}

// Enables or disables colour 3's label, cell, edit and track together with Chk3.
void TFormTiles4::enableColor3()
{
    const bool on = Chk3->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(O3.label), static_cast<QWidget*>(Color3), static_cast<QWidget*>(O3.edit),
                       static_cast<QWidget*>(O3.track)})
        w->setEnabled(on);
}

void TFormTiles4::InitControls()
{
    const Tiles4::SLast& l = Tiles4::last();
    // A stored shape of 1 means square; any other value selects triangle. This matches ReadParam,
    // which writes 1 for RadS.
    RadS->setChecked(l.shape == 1);
    RadT->setChecked(l.shape != 1);
    W.num.SetValue(float(l.width));
    // Opacity is stored as a 0..255 byte and shown in percent: 255 shows 100 and 128 shows about
    // 50.2.
    O1.num.SetValue(l.opacity[0] * 100.0f / 255);
    O2.num.SetValue(l.opacity[1] * 100.0f / 255);
    O3.num.SetValue(l.opacity[2] * 100.0f / 255);
    for (fltWin::SNumRow* r : {&W, &O1, &O2, &O3}) r->trackFollows();
    Chk3->setChecked(l.three);
    uint32_t fg, bg;
    // Colours 1 and 2 always open with the current stroke colours, while colour 3 comes from
    // last().
    flt4::strokeColours(fg, bg);
    Color1->SetColor(fg);
    Color2->SetColor(bg);
    Color3->SetColor(l.colour[2]);
    enableColor3();
    CheckBoxPreview->setChecked(l.preview);
}

int TFormTiles4::ControlChanged(const void* Sender)
{
    // Row changes are resolved first. Chk3 additionally re-enables the colour 3 controls before
    // returning 1, like the other non-row controls.
    if (const int r = fltWin::followRows({&W, &O1, &O2, &O3}, Sender)) return r;
    if (Sender == Chk3) enableColor3();
    if (Sender == RadS || Sender == RadT || Sender == Chk3 || Sender == Color1 || Sender == Color2 ||
        Sender == Color3)
        return 1;
    return 0;
}

void TFormTiles4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    // data0 packs the shape flag in b0, the three-colours flag in b1 and the width in w1.
    FCurParam.data0.b0 = RadS->isChecked() ? 1 : 0;
    FCurParam.data0.b1 = Chk3->isChecked() ? 1 : 0;
    FCurParam.data0.w1 = uint16_t(roundHalfAway(W.num.Value()));
    LDATA* cells[3] = {&FCurParam.data1, &FCurParam.data2, &FCurParam.data3};
    const TColorCell* colours[3] = {Color1, Color2, Color3};
    const fltWin::SNumRow* ops[3] = {&O1, &O2, &O3};
    for (int i = 0; i < 3; ++i) {
        // Converts percent to a byte, so 50% gives 127.5, which rounds to 128. That byte goes into
        // the top 8 bits above the 24-bit colour, turning 0x336699 at 50% into 0x80336699.
        const uint32_t op = uint32_t(roundHalfAway((long double)ops[i]->num.Value() * 255 / 100));
        cells[i]->all = int32_t((colours[i]->Color() & 0x00FFFFFFu) | (op << 24));
    }
}

void TFormTiles4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    Tiles4::SLast& l = Tiles4::last();
    l.shape = FCurParam.data0.b0;
    l.three = FCurParam.data0.b1 != 0;
    l.width = FCurParam.data0.w1;
    const LDATA cells[3] = {FCurParam.data1, FCurParam.data2, FCurParam.data3};
    for (int i = 0; i < 3; ++i) {
        // Splits each packed cell back into its 24-bit colour and the opacity byte b3.
        l.colour[i] = uint32_t(cells[i].all) & 0x00FFFFFFu;
        l.opacity[i] = cells[i].b3;
    }
    l.preview = CheckBoxPreview->isChecked();
}

// ---- clouds and rock

TFormClouds4::TFormClouds4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_CLOUDS));
    setFixedSize(344, 304);
    // Kind, contrast and softness sit on top, followed by the wrap check box, the size panel, the
    // colour cells and, on the right, the defaults and renew buttons.
    LabelK = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_KIND, 16, 11, 48, 16);
    RadC = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_CLOUDS_C, 64, 8, 80, 20);
    RadC->setChecked(true);
    RadR = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_CLOUDS_R, 148, 8, 80, 20);
    connect(RadC, &QRadioButton::clicked, this, [this] { ValueChange(RadC); });
    connect(RadR, &QRadioButton::clicked, this, [this] { ValueChange(RadR); });
    const QString f = QStringLiteral("%1.0f");
    makeRow(C, zbStr::S_FLTDLG_CONTRAST, 0, f);
    makeRow(S, zbStr::S_FLTDLG_CLOUDS_SOFT, 0, f);
    int y = stackRow(C, 32);
    y = stackRow(S, y);
    C.num.UseCenter = true;
    // Contrast runs from 1 to 1000, with 100 as the centre of the track, where the centre line is
    // drawn.
    C.num.SetValueCenter(100);
    C.track->SetCenterLine(true);
    C.num.SetValues(nullptr, 100, 1, 1000);
    C.num.SetValueDefault(100);
    S.num.SetValues(nullptr, 10, 1, 100);
    S.num.SetValueDefault(10);
    CheckA = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_CLOUDS_WRAP, 16, y, 208, 20);
    connect(CheckA, &QCheckBox::clicked, this, [this] { ValueChange(CheckA); });
    GrpSize = new QWidget(this);
    GrpSize->setGeometry(0, y + 22, 232, 84);
    // The size rows live in the panel, so it enables them together.
    for (fltWin::SNumRow* r : {&W, &H}) {
        makeRow(*r, r == &W ? zbStr::S_FLTDLG_CLOUDS_W : zbStr::S_FLTDLG_CLOUDS_H, zbStr::S_FLTDLG_PX, f);
        // Moving the four widgets into GrpSize lets one setEnabled on the panel cover both size
        // rows. Their positions then count from the panel, hence the stackRow calls at 0 and 42.
        r->label->setParent(GrpSize);
        r->edit->setParent(GrpSize);
        r->track->setParent(GrpSize);
        r->unit->setParent(GrpSize);
        r->num.SetValues(nullptr, 256, 20, 10000);
        r->num.SetValueDefault(256);
    }
    stackRow(W, 0);
    stackRow(H, 42);
    // Moves past the panel: 22 px of gap plus 84 px of panel plus 4 px of spacing.
    y += 110;
    FCell1 = new TColorCell(this);
    FCell2 = new TColorCell(this);
    auto* l1 = new QLabel(str(zbStr::S_FLTDLG_COLOR1), this);
    auto* l2 = new QLabel(str(zbStr::S_FLTDLG_COLOR2), this);
    l1->setGeometry(16, y + 2, 40, 16);
    FCell1->setGeometry(56, y, 32, 20);
    l2->setGeometry(112, y + 2, 40, 16);
    FCell2->setGeometry(152, y, 32, 20);
    FCell1->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };
    FCell2->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS, 240, 104, 88, 20);
    ButtonR = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_RENEW, 240, 132, 88, 20);
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
    connect(ButtonR, &QPushButton::clicked, this, [this] { ValueChange(ButtonR); });
}

void TFormClouds4::enableControls()
{
    // Softness applies only when kind() is 1. The size rows apply only when wrapping is on.
    for (QWidget* w : {static_cast<QWidget*>(S.label), static_cast<QWidget*>(S.edit), static_cast<QWidget*>(S.track)})
        w->setEnabled(kind() == 1);
    GrpSize->setEnabled(CheckA->isChecked());
}

void TFormClouds4::InitControls()
{
    const Clouds4::SLast& l = Clouds4::last();
    // A fresh clock seed on each opening, so the pattern changes between runs until renew is
    // pressed.
    FSeed = fltLast::clockSeed();
    RadC->setChecked(l.kind == 0);
    RadR->setChecked(l.kind == 1);
    // FKind records which kind's contrast is on the slider, since last() keeps a separate contrast
    // for each kind.
    FKind = kind();
    C.num.SetValue(float(l.contrast[kind()]));
    S.num.SetValue(float(l.softness));
    CheckA->setChecked(l.wrap);
    const sSize img = FltMngr->FLayerData->imageTC->imageSize;
    // The size maximum follows the image but is never below 20. A 1000×15 image allows width up to
    // 1000 and height up to 20.
    W.num.SetValues(nullptr, float(l.width), 20, float(std::max(20, img.x)));
    H.num.SetValues(nullptr, float(l.height), 20, float(std::max(20, img.y)));
    for (fltWin::SNumRow* r : {&C, &S, &W, &H}) r->trackFollows();
    uint32_t fg, bg;
    flt4::strokeColours(fg, bg);
    FCell1->SetColor(fg);
    FCell2->SetColor(bg);
    enableControls();
    CheckBoxPreview->setChecked(l.preview);
}

int TFormClouds4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&C, &S, &W, &H}, Sender)) return r;
    if (Sender == RadC || Sender == RadR) {
        // The contrast of the kind being left is kept at once (also on Cancel).
        const int now = kind();
        // Clicking the radio that is already checked changes nothing and returns 0.
        if (now == FKind) return 0;
        Clouds4::last().contrast[FKind] = roundHalfAway(C.num.Value());
        FKind = now;
        C.num.SetValue(float(Clouds4::last().contrast[now]));
        C.trackFollows();
        enableControls();
        return 1;
    }
    if (Sender == CheckA) {
        enableControls();
        return 1;
    }
    if (Sender == ButtonR) {
        // Only the seed changes. ReadParam sends it in data2, so the next preview draws a new
        // pattern.
        FSeed = fltLast::clockSeed();
        return 1;
    }
    if (Sender == ButtonD) {
        uint32_t fg, bg;
        flt4::strokeColours(fg, bg);
        FCell2->SetColor(bg);
        FCell1->SetColor(fg);
        // Resets contrast to 100, softness to 50, size to 256×256 and wrap on, with the stroke
        // colours in the two cells.
        C.num.SetValue(100);
        S.num.SetValue(50);
        W.num.SetValue(256);
        H.num.SetValue(256);
        for (fltWin::SNumRow* r : {&C, &S, &W, &H}) r->trackFollows();
        CheckA->setChecked(true);
        enableControls();
        return 1;
    }
    if (Sender == FCell1 || Sender == FCell2) return 1;
    return 0;
}

void TFormClouds4::ReadParam()
{
    fltObj::initFltObj6(FCurParam);
    // data0 takes colour 2 and data1 takes colour 1, both made opaque.
    FCurParam.data0.all = int32_t(FCell2->Color() | 0xFF000000u);
    FCurParam.data1.all = int32_t(FCell1->Color() | 0xFF000000u);
    FCurParam.data2.all = int32_t(FSeed);
    const bool wrap = CheckA->isChecked();
    // With wrap off, the size sent is each row's maximum, which InitControls tied to the image. An
    // 800×600 image gives 800 and 600.
    FCurParam.data3.w0 = uint16_t(roundHalfAway(wrap ? W.num.Value() : W.num.ValueMax()));
    FCurParam.data3.w1 = uint16_t(roundHalfAway(wrap ? H.num.Value() : H.num.ValueMax()));
    FCurParam.data4.w0 = uint16_t(roundHalfAway(C.num.Value()));
    // Softness is sent only for kind 1; otherwise it is 0.
    FCurParam.data4.w1 = kind() == 1 ? uint16_t(roundHalfAway(S.num.Value())) : 0;
}

void TFormClouds4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    Clouds4::SLast& l = Clouds4::last();
    l.colour2 = FCell2->Color() | 0xFF000000u;
    l.colour1 = FCell1->Color() | 0xFF000000u;
    l.kind = kind();
    l.width = roundHalfAway(W.num.Value());
    l.height = roundHalfAway(H.num.Value());
    // Contrast is saved into the slot of the kind now selected. Softness is saved only for kind 1,
    // so the other kind leaves it unchanged.
    l.contrast[l.kind] = roundHalfAway(C.num.Value());
    l.wrap = CheckA->isChecked();
    l.preview = CheckBoxPreview->isChecked();
    if (l.kind == 1) l.softness = roundHalfAway(S.num.Value());
}

// ---- plasma

TFormPlasma4::TFormPlasma4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_PLASMA));
    setFixedSize(344, 184);
    LabelK = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_KIND, 16, 11, 48, 16);
    RadC = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_PLASMA_COLOR, 64, 8, 80, 20);
    RadC->setChecked(true);
    RadG = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_PLASMA_MONO, 148, 8, 80, 20);
    connect(RadC, &QRadioButton::clicked, this, [this] { ValueChange(RadC); });
    connect(RadG, &QRadioButton::clicked, this, [this] { ValueChange(RadG); });
    const QString f = QStringLiteral("%1.0f");
    makeRow(C, zbStr::S_FLTDLG_CONTRAST, 0, f);
    int y = stackRow(C, 32);
    C.num.UseCenter = true;
    C.num.SetValueCenter(100);
    C.track->SetCenterLine(true);
    C.num.SetValues(nullptr, 100, 1, 1000);
    C.num.SetValueDefault(100);
    LabelM = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_PLASMA_MODE, 16, y + 3, 104, 16);
    CmbM = new QComboBox(this);
    CmbM->setGeometry(120, y, 104, 20);
    // One combo entry per blend mode index from 0 to 21, so the combo index is the mode number.
    for (int m = 0; m < kBlendModes; ++m) CmbM->addItem(QString::fromStdString(modedef2::getBlendModeName(m)));
    LabelM->setBuddy(CmbM);
    connect(CmbM, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbM); });
    makeRow(O, zbStr::S_FLTDLG_PLASMA_OPACITY, zbStr::S_FLTDLG_PERCENT, f);
    stackRow(O, y + 28);
    // Opacity runs from 1% to 100% and opens at 10%.
    O.num.SetValues(nullptr, 10, 1, 100);
    O.num.SetValueDefault(10);
    BtnR = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_RENEW, 240, 104, 88, 20);
    connect(BtnR, &QPushButton::clicked, this, [this] { ValueChange(BtnR); });
}

void TFormPlasma4::InitControls()
{
    const DlgPlasma::SLast& l = DlgPlasma::last();
    FSeed = fltLast::clockSeed();
    RadC->setChecked(!l.mono);
    RadG->setChecked(l.mono);
    C.num.SetValue(float(l.contrast));
    O.num.SetValue(float(l.opacity));
    C.trackFollows();
    O.trackFollows();
    // A stored mode beyond the list is clamped to the last entry.
    CmbM->setCurrentIndex(std::min<int>(l.mode, kBlendModes - 1));
    CheckBoxPreview->setChecked(l.preview);
}

int TFormPlasma4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&C, &O}, Sender)) return r;
    // A mode change returns 2, while the kind radios and renew return 1.
    if (Sender == CmbM) return 2;
    if (Sender == BtnR) FSeed = fltLast::clockSeed();
    if (Sender == RadC || Sender == RadG || Sender == BtnR) return 1;
    return 0;
}

void TFormPlasma4::ReadParam()
{
    fltObj::initFltObj4(FCurParam);
    FCurParam.data0.all = int32_t(FSeed);
    FCurParam.data1.b0 = RadG->isChecked() ? 1 : 0;
    // Percent contrast is rescaled so that 100% becomes 256. For example, 250% gives 640 and 1%
    // gives 2.56, which rounds to 3.
    FCurParam.data1.w1 = uint16_t(roundHalfAway((long double)C.num.Value() * 256 / 100));
    // currentIndex is -1 for an empty combo, so it is clamped to mode 0.
    FCurParam.data2.b0 = uint8_t(std::max(0, CmbM->currentIndex()));
    // Percent opacity becomes a byte, so 10% gives 25.5, which rounds to 26.
    FCurParam.data2.b1 = uint8_t(roundHalfAway((long double)O.num.Value() * 255 / 100));
}

void TFormPlasma4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    DlgPlasma::SLast& l = DlgPlasma::last();
    l.mono = RadG->isChecked();
    l.contrast = roundHalfAway(C.num.Value());
    l.mode = FCurParam.data2.b0;
    l.opacity = roundHalfAway(O.num.Value());
    l.preview = CheckBoxPreview->isChecked();
}

// ---- floor

namespace {

// A row's value rounded to a whole number, the form in which the floor record and last() take most
// values.
int32_t n(const fltWin::SNumRow& r) { return int32_t(FilterUtil4::roundHalfAway(r.num.Value())); }

// Returns false for a null or disabled source. Otherwise it sizes dst to the source and copies,
// and fails if either step fails.
bool copyTexture(TMTC& dst, const TMTC* src)
{
    if (!src || !src->isEnable()) return false;
    return dst.Resize(src->m_dwWidth, src->m_dwHeight) && dst.copyImage(src);
}

}  // namespace

// The default picker opens the platform file dialog for general images in the load folder. Being a
// std::function, it can be reassigned, and LoadTexture checks it for empty before calling it.
std::function<bool(QWidget*, std::string&)> TFormFloor4::ChooseImage = [](QWidget* parent, std::string& path) {
    return platform::execFileDialog(path, ofGeneralImagesR, std::string(), nullptr, fltWin::loadFolder(), parent);
};

TFormFloor4::TFormFloor4(QWidget* parent) : TFormFilterPreview(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_FLOOR));
    setFixedSize(584, 312);
    // The dialog is wider than the others, so OK, Cancel and preview move to the right-hand
    // column.
    ButtonOK->move(480, 8);
    ButtonCancel->move(480, 40);
    CheckBoxPreview->move(480, 72);
    fltObj::initFltFloor(FCurParam);
    fltObj::initFltFloor(FPreParam);
    for (int i = 0; i < 2; ++i) {
        FCurTex[i].Resize(Filters4::kFloorTexSize, Filters4::kFloorTexSize);
        FPreTex[i].Resize(Filters4::kFloorTexSize, Filters4::kFloorTexSize);
        // Both records point at textures this dialog owns, and every texture is sized
        // kFloorTexSize square. They stay valid only while the dialog lives, which is why
        // executeDialog copies them out.
        FCurParam.stex[i].tc = &FCurTex[i];
        FPreParam.stex[i].tc = &FPreTex[i];
    }
    const QString f = QStringLiteral("%1.0f");
    struct SRowDef {
        fltWin::SNumRow* row;
        int caption, unit;
        float value, lo, hi, def, wrap;
    };
    // Each entry gives value, lowest, highest, default and wrap span. Heading wraps at ±180, pitch
    // at ±90 and X and Z at ±50, while Y, eye and ceiling do not wrap.
    const SRowDef rows[] = {
        {&X, zbStr::S_FLTDLG_FLOOR_X, 0, 0, -999, 999, 0, 50},
        {&Y, zbStr::S_FLTDLG_FLOOR_Y, 0, 0, -100, 100, 0, 0},
        {&Z, zbStr::S_FLTDLG_FLOOR_Z, 0, 0, -999, 999, 0, 50},
        {&H, zbStr::S_FLTDLG_FLOOR_HEAD, zbStr::S_FLTDLG_DEGREE, 0, -999, 999, 0, 180},
        {&P, zbStr::S_FLTDLG_FLOOR_PITCH, zbStr::S_FLTDLG_DEGREE, 0, -999, 999, 0, 90},
        {&S, zbStr::S_FLTDLG_FLOOR_EYE, 0, 100, 0, 400, 200, 0},
        {&E, zbStr::S_FLTDLG_FLOOR_CEIL, 0, 100, 0, 400, 100, 0},
    };
    int y = 8;
    for (const SRowDef& d : rows) {
        makeRow(*d.row, d.caption, d.unit, f);
        fltWin::placeRow(*d.row, y, 240, 332, 40, 376, 88, 466);
        d.row->num.SetValues(nullptr, d.value, d.lo, d.hi);
        d.row->num.SetValueDefault(d.def);
        if (d.wrap > 0) d.row->num.SetWraps(nullptr, true, -d.wrap, d.wrap);
        // The camera values are centred on 0.
        if (d.row != &S && d.row != &E) d.row->track->SetCenterLine(true);
        y += 24;
    }
    ChkL = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_FLOOR_KEEP, 240, y, 232, 20);
    ChkL->setChecked(true);
    GroupF = fltWin::make<QGroupBox>(this, zbStr::S_FLTDLG_FLOOR_FOG, 232, y + 22, 240, 112);
    // The fog group box is a sibling of the rows drawn over it, so lowering it keeps it from
    // covering them.
    GroupF->lower();
    y += 40;
    makeRow(D, zbStr::S_FLTDLG_FLOOR_DIST, 0, f);
    fltWin::placeRow(D, y, 240, 332, 40, 376, 88, 0);
    // Fog distance runs from 0 to 100 and opens at 50.
    D.num.SetValues(nullptr, 50, 0, 100);
    makeRow(O, zbStr::S_FLTDLG_FLOOR_OPACITY, zbStr::S_FLTDLG_PERCENT, f);
    fltWin::placeRow(O, y + 24, 240, 332, 40, 376, 88, 466);
    O.num.SetValues(nullptr, 100, 0, 100);
    RadC = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_FLOOR_COLOUR, 240, y + 48, 72, 20);
    RadC->setChecked(true);
    FCell = new TColorCell(this);
    FCell->setGeometry(316, y + 48, 32, 20);
    RadT = fltWin::make<QRadioButton>(this, zbStr::S_FLTDLG_FLOOR_CLEAR, 360, y + 48, 100, 20);
    ChkI = fltWin::make<QCheckBox>(this, zbStr::S_FLTDLG_FLOOR_INFINITE, 240, y + 70, 200, 20);
    ChkI->setChecked(true);
    GrpT = fltWin::make<QGroupBox>(this, zbStr::S_FLTDLG_FLOOR_TEXTURE, 16, 242, 208, 64);
    ChkR = fltWin::make<QCheckBox>(GrpT, zbStr::S_FLTDLG_FLOOR_CEILING, 8, 16, 64, 20);
    Btn1 = fltWin::make<QPushButton>(GrpT, zbStr::S_FLTDLG_FLOOR_BROWSE1, 72, 16, 64, 20);
    Btn2 = fltWin::make<QPushButton>(GrpT, zbStr::S_FLTDLG_FLOOR_RELEASE1, 140, 16, 60, 20);
    ChkF = fltWin::make<QCheckBox>(GrpT, zbStr::S_FLTDLG_FLOOR_FLOOR, 8, 40, 64, 20);
    Btn3 = fltWin::make<QPushButton>(GrpT, zbStr::S_FLTDLG_FLOOR_BROWSE2, 72, 40, 64, 20);
    Btn4 = fltWin::make<QPushButton>(GrpT, zbStr::S_FLTDLG_FLOOR_RELEASE2, 140, 40, 60, 20);
    ChkR->setChecked(true);
    ChkF->setChecked(true);
    // The release buttons stay off until an image has been browsed for their plane.
    Btn2->setEnabled(false);
    Btn4->setEnabled(false);
    FCell->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };
    // Each button reports itself as the sender, so ControlChanged can tell them apart.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ChkL), static_cast<QAbstractButton*>(RadC),
                               static_cast<QAbstractButton*>(RadT), static_cast<QAbstractButton*>(ChkI),
                               static_cast<QAbstractButton*>(ChkR), static_cast<QAbstractButton*>(ChkF),
                               static_cast<QAbstractButton*>(Btn1), static_cast<QAbstractButton*>(Btn2),
                               static_cast<QAbstractButton*>(Btn3), static_cast<QAbstractButton*>(Btn4)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { ValueChange(b); });
}

bool TFormFloor4::SetTexture(int index, const TMTC& src, const std::string& path, int32_t dpi, const sRect& r)
{
    // Only indexes 0 (ceiling) and 1 (floor) are accepted. If makeTexture fails, the record is
    // left unchanged.
    if (index < 0 || index > 1 || !Floor4::makeTexture(FCurTex[index], src, r)) return false;
    FCurParam.stex[index] = SFltTexture{dpi, &FCurTex[index], path};
    // The source size is kept clamped to 16 bits, so a rectangle 70000 wide is recorded as 65535.
    const uint16_t w = uint16_t(std::min(r.x1 - r.x0, 0xFFFF)), h = uint16_t(std::min(r.y1 - r.y0, 0xFFFF));
    if (index == 0) {
        FCurParam.sfloor.tex0w = w;
        FCurParam.sfloor.tex0h = h;
    } else {
        FCurParam.sfloor.tex1w = w;
        FCurParam.sfloor.tex1h = h;
    }
    return true;
}

bool TFormFloor4::TextureFromLayer(int index)
{
    // The filter rectangle, as the replay rebuilds a layer texture.
    if (!FltMngr || !FltMngr->FFlowImage || !FltMngr->FPaper) return false;
    // Fails without a manager, flow image or paper. Otherwise it takes the mask rectangle of the
    // flow image with the paper's DPI and an empty path.
    return SetTexture(index, FltMngr->FFlowImage->image(), std::string(), FltMngr->FPaper->m_paperDPI,
                      FltMngr->FMaskRect);
}

bool TFormFloor4::LoadTexture(int index)
{
    std::string path;
    // A cancelled or absent picker returns false and leaves the texture as it was.
    if (!ChooseImage || !ChooseImage(this, path)) return false;
    int dpi = 0;
    std::unique_ptr<TMTC> img = gdll::loadImageFile(path, &dpi);
    if (!img || !img->isEnable()) {
        std::string text = zbRes::loadString(zbStr::S_MAIN_OPEN_FAILED);
        const size_t at = text.find("%s");
        // Only the first "%s" in the message is replaced by the path.
        if (at != std::string::npos) text.replace(at, 2, path);
        zbConfig::showWarning(text);
        return false;
    }
    // A loaded file is used whole, from its own width and height.
    return SetTexture(index, *img, path, dpi, sRect{0, 0, img->m_dwWidth, img->m_dwHeight});
}

void TFormFloor4::SetPreParam(const void* p)
{
    const SFltFloor& src = *static_cast<const SFltFloor*>(p);
    FPreParam.sfloor = src.sfloor;
    for (int i = 0; i < 2; ++i) {
        // Pixels are copied only when the source is another buffer, so a record already pointing
        // at FPreTex is not copied onto itself. A failed copy leaves FPreTex unchanged.
        if (src.stex[i].tc != &FPreTex[i]) copyTexture(FPreTex[i], src.stex[i].tc);
        // The pointer is always re-aimed at FPreTex, so FPreParam never refers to the caller's
        // texture.
        FPreParam.stex[i] = SFltTexture{src.stex[i].dpi, &FPreTex[i], src.stex[i].path};
    }
}

void TFormFloor4::InitControls()
{
    // The values always open as designed; only the textures come from the layer.
    TextureFromLayer(0);
    // A failure here is ignored, leaving that slot with whatever the constructor set up.
    TextureFromLayer(1);
    for (fltWin::SNumRow* r : {&X, &Y, &Z, &H, &P, &S, &E, &D, &O}) r->trackFollows();
    CheckBoxPreview->setChecked(Floor4::last().preview);
}

int TFormFloor4::ControlChanged(const void* Sender)
{
    if (const int r = fltWin::followRows({&X, &Y, &Z, &H, &P, &S, &E, &D, &O}, Sender)) return r;
    if (Sender == RadC || Sender == RadT) {
        // The fog colour cell is usable only while colour fog is chosen.
        FCell->setEnabled(RadC->isChecked());
        return 1;
    }
    if (Sender == FCell || Sender == ChkI || Sender == ChkL) return 1;
    // One plane always stays drawn.
    if (Sender == ChkR) {
        // Unchecking the ceiling disables the floor check box, so the floor cannot also be
        // unchecked; ChkF does the same for the ceiling. Release is enabled only while the plane
        // is drawn and uses a browsed image.
        Btn1->setEnabled(ChkR->isChecked());
        Btn2->setEnabled(ChkR->isChecked() && FRoofTex);
        ChkF->setEnabled(ChkR->isChecked());
        return 1;
    }
    if (Sender == ChkF) {
        Btn3->setEnabled(ChkF->isChecked());
        Btn4->setEnabled(ChkF->isChecked() && FFloorTex);
        ChkR->setEnabled(ChkF->isChecked());
        return 1;
    }
    if (Sender == Btn1 || Sender == Btn3) {
        const int i = Sender == Btn1 ? 0 : 1;
        // A cancelled or failed load returns 0 and keeps the current texture and flags.
        if (!LoadTexture(i)) return 0;
        (i == 0 ? FRoofTex : FFloorTex) = true;
        (i == 0 ? Btn2 : Btn4)->setEnabled(true);
        return 1;
    }
    if (Sender == Btn2 || Sender == Btn4) {
        const int i = Sender == Btn2 ? 0 : 1;
        // Releasing reloads the layer texture. If that fails, the browsed image and its flag are
        // kept.
        if (!TextureFromLayer(i)) return 0;
        (i == 0 ? FRoofTex : FFloorTex) = false;
        (i == 0 ? Btn2 : Btn4)->setEnabled(false);
        return 1;
    }
    return 0;
}

void TFormFloor4::ReadParam()
{
    SFltFloorParam& f = FCurParam.sfloor;
    const int32_t e = n(E);
    const long double rad = std::numbers::pi_v<long double> / 180;
    // X and Z wrap at ±50, so adding 50 gives 0..100.
    f.x = n(X) + 50;
    // Y from -100 to 100 maps onto 0 to the ceiling. With a ceiling of 100, Y = 0 gives 50 and Y =
    // 100 gives 100.
    f.y = float((n(Y) + 100) * (long double)e / 200);
    f.z = n(Z) + 50;
    // Degrees become radians, so 90 gives π/2. Heading stays within ±π because its row wraps at
    // ±180.
    f.head = float(H.num.Value() * rad);
    f.pitch = float(P.num.Value() * rad);
    f.bank = 0;
    f.eye2scr = n(S);
    f.skyheight = e;
    f.alpha = n(O);
    f.farcol.all = FCell->Color() | 0xFF000000u;
    f.useOrgPic = ChkL->isChecked();
    f.clear = RadT->isChecked();
    // Bit 0 is for the ceiling and bit 1 for the floor. texEnbFlag says which planes are drawn;
    // texTypeFlag says which use a browsed image.
    f.texEnbFlag = uint8_t((ChkR->isChecked() ? 1 : 0) | (ChkF->isChecked() ? 2 : 0));
    f.texTypeFlag = uint8_t((FRoofTex ? 1 : 0) | (FFloorTex ? 2 : 0));
    f.drawfar = ChkI->isChecked();
    f.version = 3;
    f.maxfar = uint8_t(n(D));
}

void TFormFloor4::ButtonOKClick()
{
    TFormFilter::ButtonOKClick();
    Floor4::SLast& l = Floor4::last();
    l.x = n(X);
    l.y = n(Y);
    l.z = n(Z);
    l.heading = n(H);
    l.tilt = n(P);
    l.eye2scr = n(S);
    l.ceiling = n(E);
    l.clearFog = RadT->isChecked();
    // Unlike the record's farcol, the saved fog colour has no alpha byte.
    l.fogColour = FCell->Color();
    l.opacity = n(O);
    l.distance = n(D);
    l.infinite = ChkI->isChecked();
    l.keepLayer = ChkL->isChecked();
    l.ceilingDrawn = ChkR->isChecked();
    l.floorDrawn = ChkF->isChecked();
    // A browsed image is kept as the kernels read it, with its source size,
    // so that the repeat draws it again rather than the layer.
    const bool image[2] = {FRoofTex, FFloorTex};
    const uint16_t w[2] = {FCurParam.sfloor.tex0w, FCurParam.sfloor.tex1w};
    const uint16_t h[2] = {FCurParam.sfloor.tex0h, FCurParam.sfloor.tex1h};
    l.ceilingImage = image[0];
    l.floorImage = image[1];
    for (int k = 0; k < 2; ++k) {
        if (!image[k]) continue;
        // The copy is a separate object that last() owns, so it survives the dialog that holds
        // FCurTex.
        l.image[k] = std::make_shared<const TMTC>(FCurTex[k]);
        l.srcW[k] = w[k];
        l.srcH[k] = h[k];
    }
    l.preview = CheckBoxPreview->isChecked();
}

bool Floor4::executeDialog(SFltFloor& rec, CFlt4Core& core, TMTC& tex0, TMTC& tex1)
{
    TFormFloor4 dlg(fltWin::dialogOwner());
    if (!dlg.Attach(&core)) return false;
    // Revert receives true on cancel and false on OK, and is called before any result is copied
    // out.
    const bool ok = fltWin::showModal()(&dlg) == mrOK;
    core.Revert(!ok);
    if (!ok) return false;
    rec.sfloor = dlg.FCurParam.sfloor;
    TMTC* out[2] = {&tex0, &tex1};
    // dlg.FCurTex dies with the dialog, so each texture is copied into the caller's buffer and
    // rec.stex is re-aimed there. A failed copy returns false.
    for (int i = 0; i < 2; ++i) {
        if (!copyTexture(*out[i], &dlg.FCurTex[i])) return false;
        rec.stex[i] = SFltTexture{dlg.FCurParam.stex[i].dpi, out[i], dlg.FCurParam.stex[i].path};
    }
    return true;
}

// ---- the units' entries

bool Mosaic4::executeDialog(sFltObj2& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormMosaic4>(rec, core); }
// Each entry runs the shared dialog template with the unit's record and core.
bool ColorHalftone4::executeDialog(sFltObj4& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormColorHalftone4>(rec, core);
}
bool Tiles4::executeDialog(sFltObj4& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormTiles4>(rec, core); }
bool Clouds4::executeDialog(sFltObj6& rec, CFlt4Core& core) { return fltWin::executeDialog<TFormClouds4>(rec, core); }
bool DlgPlasma::executeDialog(sFltObj4& rec, CFlt4Core& core)
{
    return fltWin::executeDialog<TFormPlasma4>(rec, core);
}

// Fills the table of filter dialog entry points, one per filter command. d.rock takes the clouds
// dialog, which covers both kinds through its kind radio buttons.
void fltWin::installFilterDialogs()
{
    flt4::SFilterDialogs& d = flt4::filterDialogs();
    d.rotate = Rotate4::executeDialog;
    d.scale = Scale4::executeDialog;
    d.polar = PolarCoordinates4::executeDialog;
    d.wave = Wave4::executeDialog;
    d.twirl = Twirl4::executeDialog;
    d.mosaic = Mosaic4::executeDialog;
    d.halftone = ColorHalftone4::executeDialog;
    d.tiles = Tiles4::executeDialog;
    d.rock = Clouds4::executeDialog;
    d.plasma = DlgPlasma::executeDialog;
    d.floor = Floor4::executeDialog;
    d.lighting = Lighting4::executeDialog;
    d.gauss = GaussianBlur4::executeDialog;
    d.median = Median4::executeDialog;
    d.motion = MotionBlur4::executeDialog;
    d.noise = Noise4::executeDialog;
    d.sharpen = SharpenCustom4::executeDialog;
    d.emboss = Emboss4::executeDialog;
    d.difuse = Difuse4::executeDialog;
    d.radial = RadialBlur4::executeDialog;
    d.custom = Custom4::executeDialog;
    d.levels = Levels4::executeDialog;
    d.contrast = BrightnessContrast4::executeDialog;
    d.gamma = Gamma4::executeDialog;
    d.hueSaturation = HueSaturation4::executeDialog;
    d.posterize = Posterize4::executeDialog;
    d.threshold = Threshold4::executeDialog;
    d.gradientMap = GradientMap4::executeDialog;
}
