/*
 * Draws and edits a curve profile chosen by a TPaintAirMap kind and two values, flat and add.
 * TAirMapControl is a graph whose point, set by dragging, gives flat along x and add along y over
 * the current profile. TAirMapDropDown shows the chosen curve on its face and, for a non-empty
 * type, opens a popup to change it. Both render through drawProfile, which paints into a memory
 * graphic at device resolution and composites it onto a Qt image. The popup is rebuilt on each
 * DropDown and torn down in PopupClose, and its buttons, graph and number edits all report to
 * ParamChange, which keeps them in step under a re-entrancy flag.
 */
#include "controls/airmap_curve.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "brush/paint_param.h"
#include "controls/base_forms.h"
#include "controls/device_pixels.h"
#include "controls/glyph_manager.h"
#include "controls/hover.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "raster/memory_graphic.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

// Converts a 32-bit colour to a QColor with the given alpha, where 255 means opaque.
QColor qc(TColor32 c, int alpha = 255) { return ModCtrls::colorOf(c, alpha); }

// The profile of a curve kind drawn into r of the image.
void drawProfile(QImage& img, const QRect& r, TPaintAirMap m, float flat, float add, TColor32 colour)
{
    // An empty rectangle, or pamNo and beyond, draws nothing and leaves the image as it was.
    if (r.width() <= 0 || r.height() <= 0 || m >= pamNo) return;
    // r is logical; the image may hold k device pixels to each.
    const int k = std::max(1, int(img.devicePixelRatio()));
    TMemoryGraphic g(img.width(), img.height(), 0x00FFFFFFu);
    // Right and bottom are exclusive edges: r at (7, 7) sized 84×82 with k = 2 becomes 14, 14,
    // 182, 178.
    const TRectL rl{r.left() * k, r.top() * k, (r.left() + r.width()) * k, (r.top() + r.height()) * k};
    // When the profile cannot be drawn, the image is left untouched.
    if (!modedef2::drawAirMapProfile(g, rl, m, flat, add, colour)) return;
    QImage drawn = memoryGraphicDevice::imageOf(g);
    // Giving the copy ratio k makes drawImage at logical (0, 0) cover the whole image pixel for
    // pixel.
    drawn.setDevicePixelRatio(k);
    QPainter p(&img);
    p.drawImage(0, 0, drawn);
}

// Clamps to 0..1; every negative result becomes 0.
float unit(float v) { return v <= 0 ? 0.0f : v >= 1 ? 1.0f : v; }

// The picker's curve buttons, in each mode's order.
constexpr TPaintAirMap kOrder2[] = {pamPinTop, pamRoundTop, pamLinear, pamCircle, pamFlat};
// The fourth type offers six buttons, the second offers five, and DropDown reads six or five
// entries to match these arrays.
constexpr TPaintAirMap kOrder4[] = {pamPinTop, pamGamma, pamRoundTop, pamLinear, pamSquare, pamCircle};

}  // namespace

// ---------------------------------------------------------------- the graph

TAirMapControl::TAirMapControl(QWidget* parent) : QWidget(parent) { resize(98, 96); }

// Maps a logical x across the graph, with a 4-pixel margin and the width reduced by 12, then
// clamps it through unit. For w = 98, x = 90 gives 2 × 86 / 86 − 1 = 1.
float TAirMapControl::flatAt(int x, int w) { return unit(2.0f * float(x - 4) / float(std::max(1, w - 12)) - 1.0f); }

// Inverts y so the top means full add: with h = 96, y = 4 gives 1 and y = 88 gives 1 − 84/84 = 0.
// The max(1, …) avoids a division by zero in very small widgets.
float TAirMapControl::addAt(int y, int h) { return unit(1.0f - float(y - 4) / float(std::max(1, h - 12))); }

void TAirMapControl::SetParams(TPaintAirMap AMap, float AFlat, float AAdd)
{
    // Exact comparison makes a repeat of equal values a no-op. OnChange therefore fires only for a
    // real change, and only after the cached image has been redrawn.
    if (AMap == FAirMap && AFlat == FFlat && AAdd == FAdd) return;
    FAirMap = AMap;
    FFlat = AFlat;
    FAdd = AAdd;
    DrawImages();
    if (OnChange) OnChange(this);
}

void TAirMapControl::SetAirMap(TPaintAirMap v)
{
    // Each setter keeps the other two values and goes through SetParams, so all three redraw and
    // notify the same way.
    if (v != FAirMap) SetParams(v, FFlat, FAdd);
}
void TAirMapControl::SetFlat(float v)
{
    if (v != FFlat) SetParams(FAirMap, v, FAdd);
}
void TAirMapControl::SetAdd(float v)
{
    if (v != FAdd) SetParams(FAirMap, FFlat, v);
}

void TAirMapControl::SetReadOnly(bool v)
{
    // mousePressEvent checks this flag, so a read-only graph never starts a drag.
    FReadOnly = v;
    ModCtrls::setNoStdEvents(this, v);
}

void TAirMapControl::resizeEvent(QResizeEvent* e)
{
    // The cached image still has the old size, so it is rebuilt on every resize.
    QWidget::resizeEvent(e);
    DrawImages();
}

void TAirMapControl::DrawImages()
{
    // Device pixels, drawn in logical positions through the image's ratio.
    const int W = std::max(1, width()), H = std::max(1, height()), k = devicePixels::ratioOf(this);
    // Allocated in device pixels, W·k by H·k, and tagged with ratio k so all drawing below uses
    // logical coordinates.
    FImage = QImage(W * k, H * k, QImage::Format_ARGB32);
    FImage.setDevicePixelRatio(k);
    FImage.fill(qc(clWindow32));
    {
        QPainter p(&FImage);
        devicePixels::outline(p, QRect(0, 0, W, H), qc(clGrayText32));
    }
    // The profile area sits 7 pixels inside each edge, which is 84×82 at (7, 7) in a 98×96
    // control.
    const QRect I(7, 7, W - 14, H - 14);
    drawProfile(FImage, I, FAirMap, FFlat, FAdd, clGrayText32);
    if (I.width() > 0 && I.height() > 0) {
        QPainter p(&FImage);
        // Flat from −1 to 1 spans the profile's width. With I.left 7, width 84 and flat 0, the
        // marker lands at trunc(42 + 7 + 0.5) = 49.
        const int x = int(std::trunc(I.width() * (FFlat * 0.5 + 0.5) + I.left() + 0.5));
        const int y = int(std::trunc((1 - FAdd) * I.height() + I.top() + 0.5));
        // The half-transparent crosshair runs across the whole control, 2 pixels in from its
        // border.
        devicePixels::vLine(p, x, 2, H - 3, qc(clHighlight32, 128));
        devicePixels::hLine(p, 2, W - 3, y, qc(clHighlight32, 128));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(qc(clHighlight32));
        // A 5-pixel highlight dot, with a 3-pixel dot of the highlight-text colour inside it,
        // marks the point.
        p.drawEllipse(QRectF(x - 2, y - 2, 5, 5));
        p.setBrush(qc(clHighlightText32));
        p.drawEllipse(QRectF(x - 1, y - 1, 3, 3));
    }
    update();
}

void TAirMapControl::paintEvent(QPaintEvent*)
{
    // The cached image is rebuilt lazily when its logical size or device ratio no longer matches
    // the widget.
    if (FImage.deviceIndependentSize() != QSizeF(size()) || int(FImage.devicePixelRatio()) != devicePixels::ratioOf(this))
        DrawImages();
    QPainter(this).drawImage(0, 0, FImage);
}

void TAirMapControl::setFromPoint(QPoint pt) { SetParams(FAirMap, flatAt(pt.x(), width()), addAt(pt.y(), height())); }

void TAirMapControl::mousePressEvent(QMouseEvent* e)
{
    // Only a left press inside the 2-pixel border starts a drag.
    if (FReadOnly || e->button() != Qt::LeftButton) return;
    const QPoint pt = e->position().toPoint();
    if (!QRect(2, 2, width() - 4, height() - 4).contains(pt)) return;
    FDragging = true;
    setFromPoint(pt);
}

void TAirMapControl::mouseMoveEvent(QMouseEvent* e)
{
    // Moves are not bounds-checked; flatAt and addAt clamp through unit, so dragging past an edge
    // pins the value.
    if (FDragging) setFromPoint(e->position().toPoint());
}

void TAirMapControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) FDragging = false;
}

// ---------------------------------------------------------------- the picker

TAirMapDropDown::TAirMapDropDown(QWidget* parent) : TItemPicker(parent)
{
    SetMargin(true);
    SetType(ipDrop);
    FNumFlat.SetValues(nullptr, 0, 0, 100);
    FNumAdd.SetValues(nullptr, 0, 0, 100);
    setToolTip(QString::fromUtf8(zbRes::loadStr(zbStr::S_TPO_AIRMAP_HINT)));
}

TAirMapDropDown::~TAirMapDropDown() { freePopup(); }

void TAirMapDropDown::SetAirMapType(TPaintAirMapType AType)
{
    // Values above pamt4 are ignored. A new type clears the curve to pamNo and both numbers to 0,
    // and pamtNo switches to ipIcon, for which Click toggles and DropDown builds no popup.
    if (AType == FAirMapType || AType > pamt4) return;
    FAirMapType = AType;
    FAirMap = pamNo;
    FNumFlat.SetValue(0);
    FNumAdd.SetValue(0);
    SetType(AType == pamtNo ? ipIcon : ipDrop);
}

void TAirMapDropDown::SetAirMap(TPaintAirMap AMap)
{
    // pamNo itself is accepted and then draws no curve; larger values are ignored.
    if (AMap == FAirMap || AMap > pamNo) return;
    FAirMap = AMap;
    DrawWork();
    DrawImages();
    DoChange();
}

void TAirMapDropDown::SetFlat(float v)
{
    // v is in the number manager's units, which DrawWork divides by 100, not the graph's 0..1.
    if (v == FNumFlat.Value()) return;
    FNumFlat.SetValue(v);
    DrawWork();
    DrawImages();
    DoChange();
}

void TAirMapDropDown::SetAdd(float v)
{
    if (v == FNumAdd.Value()) return;
    FNumAdd.SetValue(v);
    DrawWork();
    DrawImages();
    DoChange();
}

void TAirMapDropDown::DrawWork()
{
    TItemPicker::DrawWork();
    const QRect r = itemPickers::workRect(FWork).adjusted(2, 2, -2, -2);
    if (r.isEmpty()) return;
    // Dividing by 100 turns the stored numbers into the profile's flat and add.
    drawProfile(FWork, r, FAirMap, FNumFlat.Value() / 100.0f, FNumAdd.Value() / 100.0f, IconGlyphColor());
}

void TAirMapDropDown::Click()
{
    TItemPicker::Click();
    // Without a type, a click toggles between flat and circle, and any other current curve becomes
    // flat.
    if (FAirMapType == pamtNo) SetAirMap(FAirMap == pamFlat ? pamCircle : pamFlat);
}

bool TAirMapDropDown::DropDown(int)
{
    // Refuses with no type or while a popup already exists, so at most one popup is alive.
    if (FAirMapType == pamtNo || FPopupForm) return false;
    FPopupForm = new TPopupBaseForm(this);
    FPopupForm->OnPopupOpen = [this](TPopupBaseForm*) { PopupOpen(); };
    FPopupForm->OnPopupClose = [this](TPopupBaseForm*) { PopupClose(); };
    const bool full = FAirMapType == pamt4;
    // The full popup holds a row of six buttons above the graph and edits; the short one holds
    // only a row of five buttons.
    FPopupForm->resize(full ? QSize(182, 130) : QSize(152, 32));
    const TPaintAirMap* order = full ? kOrder4 : kOrder2;
    const int n = full ? 6 : 5;
    for (int i = 0; i < n; ++i) {
        const TPaintAirMap m = order[i];
        auto* b = new TItemButton(FPopupForm);
        b->setGeometry(2 + 30 * i, 2, 28, 28);
        b->SetGroupIndex(1);
        // Each button draws its own curve with flat and add at 0; m is captured by value for the
        // later draws.
        b->OnOwnerDraw = [m](TItemPicker* s, QImage& work) {
            drawProfile(work, itemPickers::workRect(work).adjusted(2, 2, -2, -2), m, 0, 0, s->IconGlyphColor());
        };
        b->DrawWork();
        // ParamChange finds which button went down by comparing the sender with the entries of
        // FButtons.
        b->OnDown = [this](TItemPicker* s) { ParamChange(s); };
        // Stored by curve kind, not by position in the row, so ParamChange can read the kind back
        // from the index.
        FButtons[m] = b;
    }
    if (full) {
        FAirMapControl = new TAirMapControl(FPopupForm);
        FAirMapControl->setGeometry(2, 32, 98, 96);
        FAirMapControl->OnChange = [this](TAirMapControl* s) { ParamChange(s); };
        FLblFlat = new TzBGlyphLabel(FPopupForm);
        FLblFlat->SetGlyphType(zgFlat);
        FLblFlat->setGeometry(131, 36, 16, 16);
        FEdtFlat = new TNumLabelEdit(FPopupForm);
        FEdtFlat->setGeometry(151, 36, 28, 16);
        FEdtFlat->SetAssociate(&FNumFlat);
        FLblAdd = new TzBGlyphLabel(FPopupForm);
        FLblAdd->SetGlyphType(zgAdd);
        FLblAdd->setGeometry(131, 54, 16, 16);
        FEdtAdd = new TNumLabelEdit(FPopupForm);
        FEdtAdd->setGeometry(151, 54, 28, 16);
        FEdtAdd->SetAssociate(&FNumAdd);
        FNumFlat.OnChange = [this](TNumMngr* s) { ParamChange(s); };
        FNumAdd.OnChange = [this](TNumMngr* s) { ParamChange(s); };
        // Passing both numbers through ParamChange once moves the graph's marker to the current
        // values.
        ParamChange(&FNumFlat);
        ParamChange(&FNumAdd);
    }
    // The popup opens just below the picker; ex gives ShowPopUp the picker's own screen rectangle.
    const QPoint at = mapToGlobal(QPoint(0, height()));
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    const TRectL ex{tl.x(), tl.y(), tl.x() + width(), tl.y() + height()};
    FPopupForm->ShowPopUp(at.x(), at.y(), &ex);
    return true;
}

void TAirMapDropDown::ParamChange(const void* Sender)
{
    // Re-entrancy guard: setting the graph makes it call OnChange, which lands here again, and the
    // inner call returns at once instead of writing the numbers back.
    if (FParameterUpdate) return;
    FParameterUpdate = true;
    // A pressed button sets the curve kind from its index in FButtons, which is its TPaintAirMap
    // value.
    for (size_t m = 0; m < FButtons.size(); ++m)
        if (FButtons[m] && FButtons[m] == Sender) {
            FAirMap = TPaintAirMap(m);
            if (FAirMapControl) FAirMapControl->SetAirMap(FAirMap);
        }
    if (FAirMapControl) {
        if (Sender == &FNumFlat) FAirMapControl->SetFlat(FNumFlat.Value() / 100.0f);
        if (Sender == &FNumAdd) FAirMapControl->SetAdd(FNumAdd.Value() / 100.0f);
        if (Sender == FAirMapControl) {
            // Graph values scale back to the managers' range: with 0..100, a flat of 0.25 becomes
            // 25.
            FNumFlat.SetValue(FNumFlat.ValueMin() + (FNumFlat.ValueMax() - FNumFlat.ValueMin()) * FAirMapControl->Flat());
            FNumAdd.SetValue(FNumAdd.ValueMin() + (FNumAdd.ValueMax() - FNumAdd.ValueMin()) * FAirMapControl->Add());
        }
    }
    FParameterUpdate = false;
    // Redrawing and DoChange run after the guard is cleared and for every sender, so the buttons
    // and the picker face all follow the new values.
    for (TItemButton* b : FButtons)
        if (b) {
            b->DrawWork();
            b->DrawImages();
        }
    DrawWork();
    DrawImages();
    DoChange();
}

void TAirMapDropDown::PopupOpen()
{
    // Remembers the values so that a cancelled popup can restore them in PopupClose.
    FOldAirMap = FAirMap;
    FOldFlat = FNumFlat.Value();
    FOldAdd = FNumAdd.Value();
    // The current curve's button starts pressed; a value past FButtons, or a kind with no button,
    // is skipped.
    if (FAirMap < FButtons.size() && FButtons[FAirMap]) FButtons[FAirMap]->SetDown(true);
    if (FAirMapControl) {
        // The graph gets flat and add as fractions of the manager's span, and the guard keeps the
        // graph's OnChange from writing back into the numbers.
        const float span = FNumFlat.ValueMax() - FNumFlat.ValueMin();
        FParameterUpdate = true;
        FAirMapControl->SetParams(FAirMap, FNumFlat.Value() / span, FNumAdd.Value() / span);
        FParameterUpdate = false;
    }
}

void TAirMapDropDown::PopupClose()
{
    // Any result other than mrOK restores the old curve and numbers through the setters, each of
    // which redraws and notifies only if its value actually differs.
    if (FPopupForm && FPopupForm->PopupResult() != mrOK) {
        SetAirMap(FOldAirMap);
        SetFlat(FOldFlat);
        SetAdd(FOldAdd);
    }
    FNumFlat.OnChange = nullptr;
    FNumAdd.OnChange = nullptr;
    // The form goes after its own close handler has returned.
    TPopupBaseForm* f = FPopupForm;
    FPopupForm = nullptr;
    if (f) {
        // Its handlers are cleared first so that nothing calls back into this picker while the
        // deferred deletion is pending.
        f->OnPopupOpen = nullptr;
        f->OnPopupClose = nullptr;
        f->deleteLater();
    }
    // The edits are detached from FNumFlat and FNumAdd, which outlive the popup, before their
    // pointers are dropped.
    if (FEdtFlat) FEdtFlat->SetAssociate(nullptr);
    if (FEdtAdd) FEdtAdd->SetAssociate(nullptr);
    // The child widgets go with their parent form, so only the pointers are cleared here; the next
    // DropDown builds them again.
    FButtons = {};
    FAirMapControl = nullptr;
    FLblFlat = FLblAdd = nullptr;
    FEdtFlat = FEdtAdd = nullptr;
    DropDownClosed();
}

void TAirMapDropDown::freePopup()
{
    // Teardown for the destructor: the same unhooking as PopupClose, but the form is closed and
    // deleted at once.
    FNumFlat.OnChange = nullptr;
    FNumAdd.OnChange = nullptr;
    if (FEdtFlat) FEdtFlat->SetAssociate(nullptr);
    if (FEdtAdd) FEdtAdd->SetAssociate(nullptr);
    if (FPopupForm) {
        // Handlers are cleared before ClosePopUp, so closing does not run PopupClose on a picker
        // that is being destroyed.
        FPopupForm->OnPopupOpen = nullptr;
        FPopupForm->OnPopupClose = nullptr;
        if (FPopupForm->IsOpen()) FPopupForm->ClosePopUp();
        delete FPopupForm;
        FPopupForm = nullptr;
    }
}
