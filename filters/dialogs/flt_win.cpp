/*
 * Drives the filter dialogs. TFormFilter turns every control change into a fresh parameter record
 * through ReadParam. ControlChanged's answer then decides whether the canvas preview through the
 * core runs at once, after the controls settle, or not at all. Until Attach finishes, UpdateNow
 * keeps ValueChange and the preview check box from acting. TPreviewFrame shows a zoomable,
 * draggable piece of the layer in a 208-pixel box: it reads the piece into FSrcTC, scales it into
 * FDstTC and paints FViewTC over a checkerboard. TPreviewFilter filters that piece of the real
 * layer and restores it from the core's backup, and TFormFilterPreview redraws that pane whenever
 * the canvas preview is refreshed.
 */
#include "filters/dialogs/flt_win.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPushButton>

#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "raster/block_vmtc.h"
#include "raster/mtc_transform.h"
#include "raster/scale_image.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace fltWin {

// Converts the string table's UTF-8 text for id into a QString.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Checks the rows in the given order and acts only on the first whose model or track bar is
// Sender.
int followRows(std::initializer_list<SNumRow*> rows, const void* Sender)
{
    for (SNumRow* r : rows) {
        if (Sender == &r->num) {
            r->trackFollows();
            return 2;
        }
        if (Sender == r->track) {
            r->numFollows();
            return 2;
        }
    }
    return 0;
}

TShowModal& showModal()
{
    // The default runs the dialog's own event loop through QDialog::exec and answers its result
    // code. Assigning through the returned reference changes how every executeDialog shows its
    // form.
    static TShowModal s = [](QDialog* d) { return d->exec(); };
    return s;
}

QWidget*& dialogOwner()
{
    // A function-local static, so it starts as nullptr and lives for the whole program; callers
    // assign through the returned reference.
    static QWidget* w = nullptr;
    return w;
}

std::string*& loadFolder()
{
    static std::string* f = nullptr;
    return f;
}

std::function<uint32_t()>& tickSource()
{
    // The default clock starts on its first call, so ticks count from then. The elapsed
    // milliseconds are cut to 32 bits, and TimerUpdateTimer compares ticks only by unsigned
    // difference, which stays correct across that wrap.
    static std::function<uint32_t()> f = [] {
        static QElapsedTimer t;
        if (!t.isValid()) t.start();
        return uint32_t(t.elapsed());
    };
    return f;
}

void SNumRow::trackFollows()
{
    // Without a track bar both follow calls do nothing, which lets rows that have had their bar
    // deleted share this code.
    if (track) track->SetPosition(num.GetPosition());
}

void SNumRow::numFollows()
{
    if (track) num.SetPosition(track->GetPosition());
}

}  // namespace fltWin

using fltWin::str;

// ---- the dialog base

TFormFilter::TFormFilter(QWidget* parent) : TDialogBaseForm(parent)
{
    // Controls made and set up by the constructors change nothing until attached.
    UpdateNow = true;
    // A 344 x 100 base; derived dialogs resize it and move these three controls.
    setFixedSize(344, 100);
    ButtonOK->setGeometry(240, 8, 88, 20);
    ButtonCancel->setGeometry(240, 40, 88, 20);
    CheckBoxPreview = new QCheckBox(str(zbStr::S_FLTDLG_PREVIEW), this);
    CheckBoxPreview->setGeometry(240, 72, 88, 20);
    TimerUpdate = new QTimer(this);
    // 700 ms is both the tick of the settle timer and the quiet time TimerUpdateTimer demands
    // after the last change.
    TimerUpdate->setInterval(700);
    // Seeded so the first tick measures from construction even before any change.
    LastTime = fltWin::tickSource()();
    connect(TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });
    connect(CheckBoxPreview, &QCheckBox::clicked, this, [this] { CheckBoxPreviewClick(); });
}

TFormFilter::~TFormFilter() { FltMngr = nullptr; }

// True only when the preview box was toggled since PrePreview was last taken; the record slot
// macro adds a comparison of the two records.
bool TFormFilter::NeedUpdate() { return CheckBoxPreview->isChecked() != PrePreview; }

// Refuses a null core, or one whose parameters fail its check, and leaves FltMngr unchanged then.
// InitControls loads the controls and ReadParam builds the first current record from them.
// UpdateNow stays set through both so the changes they make reach no handler, and it is cleared
// even when one of them throws.
bool TFormFilter::Attach(CFlt4Core* AMngr)
{
    if (!AMngr || !AMngr->CheckParams()) return false;
    FltMngr = AMngr;
    UpdateNow = true;
    try {
        InitControls();
        ReadParam();
    } catch (...) {
        UpdateNow = false;
        throw;
    }
    // Taken after InitControls, so a check box set there from saved settings does not count as a
    // toggle.
    PrePreview = CheckBoxPreview->isChecked();
    UpdateNow = false;
    return true;
}

// Unless forced, nothing happens while neither the check box nor the record changed. The current
// record becomes the previewed one before the preview runs, so an unchecked or failed preview
// still counts as seen.
bool TFormFilter::CanUpdateAll(bool Force)
{
    if (!Force && !NeedUpdate()) return false;
    SetPreParam(GetCurParam());
    return CheckBoxPreview->isChecked() ? UpdatePreview() : false;
}

sRect TFormFilter::previewRect() const
{
    // No core or no paper gives an empty rect. A window whose visible rect can't be had falls back
    // to the full paper size from 0,0.
    const TPaper* paper = FltMngr ? FltMngr->FPaper : nullptr;
    if (!paper) return sRect{};
    // Only what the window shows is filtered; the kernels read their
    // neighbourhood from the whole work image themselves.
    sRect r{};
    if (paper->m_ownerDW && paper->m_ownerDW->visibleCanvasRect(r)) return r;
    const sSize sz = paper->getPaperSize();
    return sRect{.x0 = 0, .y0 = 0, .x1 = sz.x, .y1 = sz.y};
}

const void* TFormFilter::ReducedParam(int32_t) { return nullptr; }

// Example: at 40 % zoom, 1/0.4 is 2.5, floored to 2; at 25 % it is 4. The 1e-4 keeps float error
// from flooring a zoom like 1/3 down to 2. Zero, negative, NaN, or 1 and above all give 1.
int32_t TFormFilter::previewReduction() const
{
    const TPaper* paper = FltMngr ? FltMngr->FPaper : nullptr;
    if (!paper || !paper->m_ownerDW) return 1;
    const float z = paper->GetZoomScale();
    if (!(z > 0.0f) || z >= 1.0f) return 1;
    return std::max(1, int32_t(std::floor(1.0f / z + 1e-4f)));
}

// Takes the reduced path only when the reduction is above 1 and the dialog supplies a reduced
// record. The default ReducedParam answers nullptr, so dialogs that don't override it always
// preview at full size.
bool TFormFilter::UpdatePreview()
{
    if (!FltMngr) return false;
    // A window showing the picture reduced is previewed at its own scale:
    // the whole paper at full size would take seconds.
    if (const int32_t s = previewReduction(); s > 1)
        if (const void* rec = ReducedParam(s)) return FltMngr->UpdatesReduced(rec, GetParamSize(), previewRect(), s);
    return FltMngr->Updates(GetCurParam(), GetParamSize(), previewRect());
}

// Answers false without a core.
bool TFormFilter::RevertPreview() { return FltMngr ? FltMngr->Revert(true) : false; }

void TFormFilter::ValueChange(const void* Sender)
{
    // Re-entry is blocked here, because the setters ControlChanged calls fire further changes. The
    // record is rebuilt after every change, whatever the answer, so OK always sees the controls'
    // values.
    if (UpdateNow) return;
    UpdateNow = true;
    try {
        const int r = ControlChanged(Sender);
        ReadParam();
        LastTime = fltWin::tickSource()();
        // A running timer is not restarted: the preview follows 700 to 1400
        // ms after the last change, never while values keep changing.
        if (r != 2)
            TimerUpdate->stop();
        else if (!TimerUpdate->isActive())
            TimerUpdate->start();
        // Answer 1 previews at once. Answer 0 only rebuilt the record and stopped any pending
        // settle preview.
        if (r == 1) CanUpdateAll(false);
    } catch (...) {
        // The flag is cleared before rethrowing so the dialog still answers later changes.
        UpdateNow = false;
        throw;
    }
    UpdateNow = false;
}

void TFormFilter::TimerUpdateTimer()
{
    // Acts only once the clock is at least one interval past the last change; otherwise the timer
    // keeps running and checks again on its next tick.
    if (uint32_t(fltWin::tickSource()() - LastTime) >= uint32_t(TimerUpdate->interval())) {
        TimerUpdate->stop();
        CanUpdateAll(false);
    }
}

void TFormFilter::CheckBoxPreviewClick()
{
    // Updated first, so NeedUpdate sees no toggle and a later CanUpdateAll(false) does not redo
    // this preview. While attaching, only the state is recorded.
    PrePreview = CheckBoxPreview->isChecked();
    if (UpdateNow) return;
    // Turning the box off takes the canvas preview back through the core's Revert.
    if (PrePreview)
        UpdatePreview();
    else
        RevertPreview();
}

// The model's handler passes the model's address as Sender, so followRows and ControlChanged can
// compare it with &row.num. Only the row's pointer is captured, so the row must keep its address
// while the controls live.
void TFormFilter::bindRow(fltWin::SNumRow& row)
{
    fltWin::SNumRow* r = &row;
    row.num.OnChange = [this, r](TNumMngr*) { ValueChange(&r->num); };
    if (row.track) row.track->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
}

// A zero captionId or unitId leaves that label out. The track bar is always created, and callers
// that want none delete it afterwards. The edit is associated with the row's model, so typed
// values land in num.
void TFormFilter::makeRow(fltWin::SNumRow& row, int captionId, int unitId, const QString& format)
{
    if (captionId) row.label = new QLabel(str(captionId), this);
    row.edit = new TNumEdit(this);
    row.edit->SetFormatString(format);
    row.edit->SetAlignment(Qt::AlignRight);
    row.edit->SetAssociate(&row.num);
    row.track = new TGraphicTrackbar(this);
    row.track->FocusControl = row.edit;
    if (unitId) row.unit = new QLabel(str(unitId), this);
    // The buddy lets the label's mnemonic move the focus to the edit.
    if (row.label) row.label->setBuddy(row.edit);
    bindRow(row);
}

void TFormFilter::showEvent(QShowEvent* event)
{
    // Spontaneous shows, such as a restore from minimised, leave the focus where it was. Every
    // show forces a preview pass, which draws the canvas preview when the check box is on.
    TDialogBaseForm::showEvent(event);
    if (!event->spontaneous()) focusFirstValue();
    CanUpdateAll(true);
}

void TFormFilter::focusFirstValue()
{
    // The dialog's own first control, its text selected as by a Tab, so that
    // a typed value replaces it and Return applies it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // Skips the standard buttons, the preview box and widgets inside other windows.
        if (w == ButtonOK || w == ButtonCancel || w == CheckBoxPreview || w->window() != this) continue;
        // Only a control that Tab could reach, enabled and shown, qualifies; if none does, the
        // focus is left alone.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this)) continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// ---- the preview pane

class TPreviewPaintBox : public QWidget {
public:
    // Draws FViewTC unscaled and hands every mouse event to the frame, which keeps all the state.
    explicit TPreviewPaintBox(TPreviewFrame* frame) : QWidget(frame), F(frame) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, F->FViewTC);
    }
    void mousePressEvent(QMouseEvent* e) override { F->PaintBox1MouseDown(e); }
    void mouseMoveEvent(QMouseEvent* e) override { F->PaintBox1MouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { F->PaintBox1MouseUp(e); }

private:
    TPreviewFrame* F;
};

TPreviewFrame::TPreviewFrame(QWidget* parent) : QWidget(parent)
{
    // The box is 208 pixels square with 22 pixels under it for the zoom row. The buffers are 206
    // square, one pixel smaller on each side for the frame composeView draws.
    resize(208, 230);
    PaintBox1 = new TPreviewPaintBox(this);
    PaintBox1->setGeometry(0, 0, 208, 208);
    FViewTC = QImage(208, 208, QImage::Format_ARGB32);
    FViewTC.fill(palette().color(QPalette::Button));
    FSrcTC.Resize(206, 206);
    FDstTC.Resize(206, 206);
    Timer1 = new QTimer(this);
    // While the picture is dragged, this 100 ms timer redraws the piece; mouse down starts it and
    // release stops it.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { DrawViewTC(); });
    Static1 = new QLabel(str(zbStr::S_FLTDLG_ZOOM), this);
    Static1->setGeometry(0, 212, 28, 16);
    Track1 = new TGraphicTrackbar(this);
    Track1->setGeometry(28, 214, 129, 12);
    Track1->SetCenterLine(true);
    Label1 = new TNumLabel(this);
    Label1->SetFormatString(QStringLiteral("%1.1f"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(158, 212, 36, 16);
    Static1Unit = new QLabel(str(zbStr::S_FLTDLG_PERCENT), this);
    Static1Unit->setGeometry(196, 212, 12, 16);
    // Value 1600, range 6.25 to 1600 %, until Attach raises the minimum to the fit zoom.
    Num1.SetValues(nullptr, 1600, 6.25f, 1600);
    Num1.SetValueDefault(100);
    Label1->SetAssociate(&Num1);
    // Both filters remap the slider position so that its middle is 100 %.
    Track1->OnInFilter = [this](TGraphicTrackbar*, float& p) { Track1InFilter(p); };
    Track1->OnOutFilter = [this](TGraphicTrackbar*, float& p) { Track1OutFilter(p); };
    Track1->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
    // Model changes pass nullptr, so ValueChange moves the slider to the model rather than the
    // reverse.
    Num1.OnChange = [this](TNumMngr*) { ValueChange(nullptr); };
    // The slider pressed: fast unfiltered redraws until it is let go.
    Track1->installEventFilter(this);
}

// Drops the model's callback, which captures this, before the members are destroyed.
TPreviewFrame::~TPreviewFrame() { Num1.OnChange = nullptr; }

int32_t TPreviewFrame::GetImageWidth() const
{
    // Without an attached layer image the box's inner size is used, so the geometry code still has
    // a non-zero size.
    return LayerData && LayerData->imageTC ? LayerData->imageTC->imageSize.x : PaintBox1->width() - 2;
}

int32_t TPreviewFrame::GetImageHeight() const
{
    return LayerData && LayerData->imageTC ? LayerData->imageTC->imageSize.y : PaintBox1->height() - 2;
}

// Centres the shown piece in the box, never at a negative offset.
int32_t TPreviewFrame::GetDstLeft() const { return std::max(0, (PaintBox1->width() - GetDstWidth()) / 2); }
int32_t TPreviewFrame::GetDstTop() const { return std::max(0, (PaintBox1->height() - GetDstHeight()) / 2); }

void TPreviewFrame::SetDstWidth(int32_t w)
{
    // The width is clamped from 1 to the box's inner width (206 at the fixed geometry), and the
    // height is kept.
    FDstTC.Resize(std::clamp(w, 1, std::max(1, PaintBox1->width() - 2)), GetDstHeight());
}

void TPreviewFrame::SetDstHeight(int32_t h)
{
    FDstTC.Resize(GetDstWidth(), std::clamp(h, 1, std::max(1, PaintBox1->height() - 2)));
}

void TPreviewFrame::SetSrcX(int32_t x)
{
    // Room is how far the piece can move inside the image. With no layer, or a piece at least as
    // wide as the image, the piece is pinned at 0.
    const int32_t room = LayerData ? GetImageWidth() - GetSrcWidth() : 0;
    FSrcPos.x = room > 0 ? std::clamp(x, 0, room) : 0;
}

void TPreviewFrame::SetSrcY(int32_t y)
{
    const int32_t room = LayerData ? GetImageHeight() - GetSrcHeight() : 0;
    FSrcPos.y = room > 0 ? std::clamp(y, 0, room) : 0;
}

void TPreviewFrame::centreOn(const sRect& r)
{
    // Example: r from x 100 to 300 with a 206-wide piece gives (400 - 206) / 2 = 97, then SetSrcX
    // clamps it.
    SetSrcX((r.x0 + r.x1 - GetSrcWidth()) / 2);
    SetSrcY((r.y0 + r.y1 - GetSrcHeight()) / 2);
}

bool TPreviewFrame::Attach(TPaper* paper, TFlowImage* flow, int32_t idx)
{
    // The fields are set before the checks; on any failure LayerData is cleared, which DrawViewTC
    // and the setters treat as detached.
    Paper = paper;
    FlowImage = flow;
    LayerData = paper ? paper->getLayerData(idx) : nullptr;
    if (!Paper || !FlowImage || !LayerData || !LayerData->imageTC) {
        LayerData = nullptr;
        return false;
    }
    // The zoom that fits the whole image: a 1030-wide image in 206 pixels gives 20 %. The smaller
    // axis wins and the result never exceeds 100, so small images open at full size.
    const long double fx = (long double)(GetDstWidth()) * 100 / GetImageWidth();
    const long double fy = (long double)(GetDstHeight()) * 100 / GetImageHeight();
    const float z = float(std::min({fx, fy, (long double)100}));
    UpdateValue = true;
    // The fit zoom becomes the minimum and 100 the value. At a fit of exactly 100 the slider's
    // middle is no longer 100 %, so its centre line is hidden.
    Num1.SetValues(nullptr, 100, z, 1600);
    Track1->SetCenterLine(z != 100);
    Track1->SetPosition(Num1.GetPosition());
    UpdateValue = false;
    // Runs after the guard is dropped, so the piece sizes are computed for the new zoom.
    ValueChange(nullptr);
    sRect r{};
    // Centres on the area the filter covers. When getFilterRect fails, Attach answers false, but
    // the frame keeps its layer.
    const bool ok = FilterUtil::getFilterRect(LayerData, paper->maskMngr ? paper->maskMngr->getActiveMask() : nullptr, r);
    if (ok) centreOn(r);
    return ok;
}

// Converts a position that is linear in the factor into the slider's position. It uses a Möbius
// map that puts the minimum factor a at 0, 1 (100 %) at 0.5 and the maximum b at 1. Example: a =
// 0.0625 and b = 16 give k = 16, and f = 1 maps to 15 / 30 = 0.5. With a 100 % minimum, or a
// single value, p is only clamped.
void TPreviewFrame::Track1InFilter(float& p) const
{
    p = std::clamp(p, 0.0f, 1.0f);
    const float a = Num1.ValueMin() / 100, b = Num1.ValueMax() / 100;
    if (a == 1 || Num1.ValueMax() == Num1.ValueMin()) return;
    // p is the model's linear position of the factor f; the slider's is the inverse mapping.
    const float f = (Num1.ValueMin() + p * (Num1.ValueMax() - Num1.ValueMin())) / 100;
    const float k = (b - 1) / (1 - a);
    p = k * (f - a) / ((b - k * a) + f * (k - 1));
}

// The inverse of Track1InFilter: the slider position gives the factor f, which becomes a linear
// position over the model's range again. With a = 0.0625 and b = 16, p = 0.5 gives f = 8.5 / 8.5 =
// 1.
void TPreviewFrame::Track1OutFilter(float& p) const
{
    p = std::clamp(p, 0.0f, 1.0f);
    const float a = Num1.ValueMin() / 100, b = Num1.ValueMax() / 100;
    if (a == 1 || Num1.ValueMax() == Num1.ValueMin()) return;
    const float k = (b - 1) / (1 - a);
    const float f = ((b - k * a) * p + k * a) / (k - (k - 1) * p);
    p = (f * 100 - Num1.ValueMin()) / (Num1.ValueMax() - Num1.ValueMin());
}

void TPreviewFrame::ValueChange(QObject* Sender)
{
    // The guard keeps the syncing setters below from re-entering; whichever of slider and model
    // did not send follows the other.
    if (UpdateValue) return;
    UpdateValue = true;
    if (Sender == Track1)
        Num1.SetPosition(Track1->GetPosition());
    else
        Track1->SetPosition(Num1.GetPosition());
    // The old piece size, used to keep the piece's centre when the zoom changes.
    const int32_t ow = GetSrcWidth(), oh = GetSrcHeight();
    const float s = Num1.Value() / 100;
    // The shown size is the image scaled by the zoom, capped at the box's inner size; the source
    // size is that divided back by the zoom. Example: a 1000 x 800 image at 200 % fills 206 x 206,
    // read from a 103 x 103 piece.
    SetDstWidth(std::min(int32_t(std::trunc(GetImageWidth() * s + 0.5f)), PaintBox1->width() - 2));
    SetDstHeight(std::min(int32_t(std::trunc(GetImageHeight() * s + 0.5f)), PaintBox1->height() - 2));
    const int32_t sw = std::max(1, int32_t(std::trunc(GetDstWidth() * 100 / Num1.Value() + 0.5f)));
    const int32_t sh = std::max(1, int32_t(std::trunc(GetDstHeight() * 100 / Num1.Value() + 0.5f)));
    FSrcTC.Resize(sw, sh);
    // Shifts by half the growth so the centre stays put: going from 206 to 103 wide moves x right
    // by 51.
    SetSrcX(FSrcPos.x - (sw - ow) / 2);
    SetSrcY(FSrcPos.y - (sh - oh) / 2);
    DrawViewTC();
    UpdateValue = false;
}

void TPreviewFrame::PaintBox1MouseDown(QMouseEvent* e)
{
    // Only the left button starts a drag; Drag itself is set on the first move.
    if (e->button() != Qt::LeftButton) return;
    FLastX = int32_t(e->position().x());
    FLastY = int32_t(e->position().y());
    Timer1->start();
}

void TPreviewFrame::PaintBox1MouseMove(QMouseEvent* e)
{
    // Zero shown sizes are refused before they are divided by.
    if (!(e->buttons() & Qt::LeftButton) || GetDstWidth() <= 0 || GetDstHeight() <= 0) return;
    Drag = true;
    const int32_t X = int32_t(e->position().x()), Y = int32_t(e->position().y());
    const TPoint old = FSrcPos;
    // Moves opposite to the mouse, in source pixels: the screen distance times source size over
    // shown size. At 400 % (51 over 206) a 3-pixel move gives 0, and 5 pixels give 1.
    SetSrcX(FSrcPos.x + GetSrcWidth() * (FLastX - X) / GetDstWidth());
    SetSrcY(FSrcPos.y + GetSrcHeight() * (FLastY - Y) / GetDstHeight());
    // Slow moves add up until they make a whole source pixel.
    if (FSrcPos.x != old.x) FLastX = X;
    if (FSrcPos.y != old.y) FLastY = Y;
}

void TPreviewFrame::PaintBox1MouseUp(QMouseEvent*)
{
    // The final redraw runs with Drag off, so it is the smoothed one and, in the filter pane, the
    // filtered one.
    Drag = false;
    Timer1->stop();
    DrawViewTC();
}

bool TPreviewFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the zoom slider's own presses and releases, and still passes every event on to the
    // slider.
    if (watched == Track1) {
        if (event->type() == QEvent::MouseButtonPress) {
            // While the slider is held, redraws skip smoothing and filtering.
            Scale = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            Scale = false;
            Timer1->stop();
            // The bar's own release comes first, then the filtered redraw.
            QTimer::singleShot(0, this, [this] { DrawViewTC(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPreviewFrame::readPiece()
{
    // The box starts at FSrcPos with the source buffer's size. FSrcTC is zeroed first, so any part
    // copyArea does not write is zero rather than the previous piece.
    const sBox box{{{FSrcPos.x, FSrcPos.y, GetSrcWidth(), GetSrcHeight()}}};
    FSrcTC.fillAll(0);
    FSrcTC.copyArea(&FlowImage->image(), TPoint{0, 0}, box);
}

void TPreviewFrame::composeView()
{
    // Smoothed like the window it belongs to, but never while the picture
    // or the zoom is being dragged: those redraws must stay quick.
    const bool smooth = !Drag && !Scale && Paper && Paper->m_ownerDW && Paper->m_ownerDW->smoothZoom();
    // When smoothing is off, or scaleImageToFit reports failure, the piece is stretched over the
    // whole destination instead.
    if (!smooth || !gutil::scaleImageToFit(&FDstTC, &FSrcTC, false, 0)) {
        const sBox dbx{{{0, 0, GetDstWidth(), GetDstHeight()}}};
        const sBox sbx{{{0, 0, GetSrcWidth(), GetSrcHeight()}}};
        mtcTransform::stretchImage(FDstTC, FSrcTC, dbx, sbx);
    }
    const QColor face = palette().color(QPalette::Button);
    const QColor frame = palette().color(QPalette::WindowText);
    FViewTC.fill(face);
    QPainter p(&FViewTC);
    const int l = GetDstLeft(), t = GetDstTop(), w = GetDstWidth(), h = GetDstHeight();
    p.setPen(frame);
    // A 1-pixel outline one pixel outside the piece, covering l - 1 to l + w.
    p.drawRect(l - 1, t - 1, w + 1, h + 1);
    // An 8-pixel checkerboard with clipped edge tiles, which shows through the piece's transparent
    // pixels.
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8)
            p.fillRect(l + x, t + y, std::min(8, w - x), std::min(8, h - y),
                       ((x / 8 + y / 8) & 1) ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE0, 0xE0, 0xE0));
    QImage piece(w, h, QImage::Format_ARGB32);
    // Each destination row is copied as w 32-bit pixels into an ARGB32 image, which drawImage then
    // blends over the checkerboard.
    for (int y = 0; y < h; ++y) std::memcpy(piece.scanLine(y), FDstTC.seek(0, y), size_t(w) * 4);
    p.drawImage(l, t, piece);
    p.end();
    PaintBox1->update();
}

void TPreviewFrame::DrawViewTC()
{
    // Nothing is drawn until Attach has succeeded.
    if (!FlowImage || !LayerData) return;
    readPiece();
    composeView();
}

bool TPreviewFilter::Attach(CFlt4Core* Mngr, const void* argp, int32_t len)
{
    FltMngr = Mngr;
    if (!Mngr || !Mngr->CheckParams()) return false;
    // argp is kept as a pointer and re-read on every redraw, so later changes to the record reach
    // the pane without a new Attach.
    ArgPtr = argp;
    ArgSize = len;
    if (!TPreviewFrame::Attach(Mngr->FPaper, Mngr->FFlowImage, Mngr->FLayerIndex)) return false;
    // Centres on the core's mask rect, replacing the centring on the filter rect done by the
    // frame's Attach.
    centreOn(Mngr->FMaskRect);
    return true;
}

void TPreviewFilter::DrawViewTC()
{
    // Without a core or layer, and while dragging or zooming, the pane shows the unfiltered piece.
    if (!FltMngr || !FlowImage || !LayerData || Drag || Scale) {
        TPreviewFrame::DrawViewTC();
        return;
    }
    // The wait cursor lasts for the whole filter run, until this function returns.
    flt::SWaitCursor wait;
    CBlockVMTC* layer = FltMngr->FLayerData->imageTC;
    const sBox box{{{FSrcPos.x, FSrcPos.y, GetSrcWidth(), GetSrcHeight()}}};
    const sRect piece{.x0 = box.x, .y0 = box.y, .x1 = box.x + box.w, .y1 = box.y + box.h};
    // A canvas preview in the box must not feed the pane.
    layer->copyArea(FltMngr->FBkupTC, TPoint{box.x, box.y}, box);
    // The filter runs on the real layer, limited to the piece; if it fails, the pane keeps its
    // previous picture.
    if (!FltMngr->Filter(ArgPtr, ArgSize, &piece)) return;
    FSrcTC.fillAll(0);
    // The result is copied out at 255 opacity, and the piece is then restored from the backup, so
    // the layer ends as it started.
    layer->bltTo(&FSrcTC, TPoint{0, 0}, box, 255, false);
    layer->copyArea(FltMngr->FBkupTC, TPoint{box.x, box.y}, box);
    composeView();
}

TFormFilterPreview::TFormFilterPreview(QWidget* parent) : TFormFilter(parent)
{
    // Taller than the base, to fit the 208 x 230 pane at the top left; the tab order puts the pane
    // before the buttons and the preview box.
    setFixedSize(344, 292);
    Preview = new TPreviewFilter(this);
    Preview->setGeometry(16, 8, 208, 230);
    setTabOrder(Preview, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    setTabOrder(ButtonCancel, CheckBoxPreview);
}

bool TFormFilterPreview::Attach(CFlt4Core* AMngr)
{
    // The pane is attached after the base, once the first record exists, and is then drawn once.
    if (!TFormFilter::Attach(AMngr)) return false;
    // The pane gets GetCurParam's pointer, so each ReadParam changes what it filters.
    if (!Preview->Attach(FltMngr, GetCurParam(), GetParamSize())) return false;
    Preview->DrawViewTC();
    return true;
}

bool TFormFilterPreview::CanUpdateAll(bool Force)
{
    // Same as the base, except that the pane is also redrawn with the new record, even when the
    // canvas preview is off.
    if (!Force && !NeedUpdate()) return false;
    SetPreParam(GetCurParam());
    Preview->DrawViewTC();
    return CheckBoxPreview->isChecked() ? UpdatePreview() : false;
}
