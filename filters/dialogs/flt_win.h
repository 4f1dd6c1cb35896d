// The bases of the filter dialogs and their preview pane.
//
// A dialog keeps the record its controls make (current) and the record last
// previewed, previews in the canvas through the core (at once, or once the
// controls have been still for 700 ms), and on OK hands the current record
// back to the command, which applies and records it. The pane filters a
// small piece of the real layer in place, copies it out and puts the layer
// back at once, so the document is never left changed by it.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "controls/base_forms.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"
#include "filters/filter_core.h"
#include "raster/mtc.h"

class TPaper;

namespace fltWin {

// Shows a dialog modally and answers its modal result; the main window sets
// its hooked modal loop here, tests a driver of their own.
using TShowModal = std::function<int(QDialog*)>;
TShowModal& showModal();
// The owner of the dialogs (the document window), nullptr for none.
QWidget*& dialogOwner();
// The folder an image open dialog starts in and writes back (the main
// window points it at the profile's loadPath); nullptr: none kept.
std::string*& loadFolder();
// The millisecond clock of the settle timer; replaceable for tests.
std::function<uint32_t()>& tickSource();

// The parts of one number row: the value model, its edit and its track bar,
// a caption label and an optional unit label.
struct SNumRow {
    TNumMngr num;
    TNumEdit* edit = nullptr;
    TGraphicTrackbar* track = nullptr;
    QLabel* label = nullptr;
    QLabel* unit = nullptr;
    // The track bar follows the number, or the number the track bar.
    void trackFollows();
    void numFollows();
};

// A text of the string table.
QString str(int id);
// A captioned control (label, check box, radio or push button, group box) at (x, y), w x h.
template <class W> W* make(QWidget* parent, int captionId, int x, int y, int w, int h)
{
    W* c = new W(str(captionId), parent);
    c->setGeometry(x, y, w, h);
    return c;
}
// Number rows: when Sender is a row's number its track bar follows, when its
// track bar the number follows, and the answer is 2 (preview once settled);
// 0 for any other sender.
int followRows(std::initializer_list<SNumRow*> rows, const void* Sender);

// The core's layer has its transparency protected.
bool layerProtected(const CFlt4Core* core);
// Places a row: label from labelX, edit at editX, track bar (trackW 0: left
// where it is), unit label at unitX.
void placeRow(SNumRow& r, int y, int labelX, int editX, int editW, int trackX, int trackW, int unitX);

}  // namespace fltWin

class TFormFilter : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormFilter(QWidget* parent = nullptr);
    ~TFormFilter() override;

    QCheckBox* CheckBoxPreview;
    QTimer* TimerUpdate;
    CFlt4Core* FltMngr = nullptr;
    bool PrePreview = false;
    bool UpdateNow = false;
    uint32_t LastTime = 0;

    // The protocol slots.
    virtual void* GetCurParam() = 0;
    virtual void* GetPreParam() = 0;
    virtual int32_t GetParamSize() = 0;
    virtual void SetPreParam(const void* p) = 0;
    virtual void ReadParam() = 0;
    virtual void InitControls() = 0;
    // 0 ignore, 1 preview now, 2 preview once the controls settle.
    virtual int ControlChanged(const void* Sender) = 0;
    virtual bool NeedUpdate();
    virtual bool Attach(CFlt4Core* AMngr);
    virtual bool CanUpdateAll(bool Force);
    // The record of a canvas preview on the picture reduced by s (s > 1),
    // for a window that shows it so; nullptr where the filter previews at
    // full size only.
    virtual const void* ReducedParam(int32_t s);

    bool UpdatePreview();
    bool RevertPreview();
    bool HasFltMngr() const { return FltMngr != nullptr; }
    bool GetPreviewChecked() const { return CheckBoxPreview->isChecked(); }
    void SetPreviewChecked(bool on) { CheckBoxPreview->setChecked(on); }

    // The shared change handler of every value control (the model, track
    // bar or button that changed).
    void ValueChange(const void* Sender);
    void TimerUpdateTimer();
    void CheckBoxPreviewClick();

    // Binds a number row's model, edit and track bar to ValueChange.
    void bindRow(fltWin::SNumRow& row);
    // A number row of the usual form: label at (lx, ly), edit, track, unit.
    void makeRow(fltWin::SNumRow& row, int captionId, int unitId, const QString& format);

    // The canvas area the live preview covers: what the document window
    // shows, the whole paper when the paper has no window view.
    sRect previewRect() const;
    // What the canvas preview is reduced by: the window's zoom in whole
    // steps (a view at 40 % filters at a half), 1 at 100 % and above.
    int32_t previewReduction() const;

protected:
    void showEvent(QShowEvent* event) override;
    // Puts the focus on the dialog's first value as it opens.
    void focusFirstValue();
};

// A record-typed dialog: the slots that only copy and compare the records.
template <class Rec> class TFormFilterRec {
public:
    Rec FCurParam{};
    Rec FPreParam{};
    bool recordsDiffer() const { return std::memcmp(&FCurParam, &FPreParam, sizeof(Rec)) != 0; }
};

#define LORVANE_FILTER_RECORD_SLOTS(Rec)                                                      \
    void* GetCurParam() override { return &this->FCurParam; }                                 \
    void* GetPreParam() override { return &this->FPreParam; }                                 \
    void SetPreParam(const void* p) override { std::memcpy(&this->FPreParam, p, sizeof(Rec)); } \
    bool NeedUpdate() override { return TFormFilter::NeedUpdate() || this->recordsDiffer(); }

// The record slots and the four a concrete dialog writes itself.
#define LORVANE_FILTER_DIALOG_SLOTS(Rec, Len)              \
    LORVANE_FILTER_RECORD_SLOTS(Rec)                       \
    int32_t GetParamSize() override { return Len; }        \
    void ReadParam() override;                             \
    void InitControls() override;                          \
    int ControlChanged(const void* Sender) override;       \
    void ButtonOKClick() override;

// ---- the preview pane

class TPreviewPaintBox;

class TPreviewFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewFrame(QWidget* parent = nullptr);
    ~TPreviewFrame() override;

    TPreviewPaintBox* PaintBox1;
    QTimer* Timer1;
    TNumMngr Num1;
    TGraphicTrackbar* Track1;
    QLabel* Static1;
    TNumLabel* Label1;
    QLabel* Static1Unit;

    TPaper* Paper = nullptr;
    CLayerData* LayerData = nullptr;
    TFlowImage* FlowImage = nullptr;
    QImage FViewTC;
    TMTC FDstTC;
    TMTC FSrcTC;
    TPoint FSrcPos{0, 0};
    int32_t FLastX = 0, FLastY = 0;
    bool Drag = false;
    bool Scale = false;
    bool UpdateValue = false;

    virtual bool Attach(TPaper* paper, TFlowImage* flow, int32_t idx);
    virtual int32_t GetImageWidth() const;
    virtual int32_t GetImageHeight() const;
    virtual void DrawViewTC();

    int32_t GetDstLeft() const;
    int32_t GetDstTop() const;
    int32_t GetDstWidth() const { return FDstTC.m_dwWidth; }
    int32_t GetDstHeight() const { return FDstTC.m_dwHeight; }
    void SetDstWidth(int32_t w);
    void SetDstHeight(int32_t h);
    int32_t GetSrcWidth() const { return FSrcTC.m_dwWidth; }
    int32_t GetSrcHeight() const { return FSrcTC.m_dwHeight; }
    void SetSrcX(int32_t x);
    void SetSrcY(int32_t y);
    // Centres the piece on r (layer coordinates).
    void centreOn(const sRect& r);

    void ValueChange(QObject* Sender);
    void PaintBox1MouseDown(QMouseEvent* e);
    void PaintBox1MouseMove(QMouseEvent* e);
    void PaintBox1MouseUp(QMouseEvent* e);
    // The slider's mapping: its middle is always 100 %.
    void Track1InFilter(float& p) const;
    void Track1OutFilter(float& p) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The piece of the work image, unfiltered.
    void readPiece();
    void composeView();
};

class TPreviewFilter : public TPreviewFrame {
    Q_OBJECT
public:
    using TPreviewFrame::TPreviewFrame;
    CFlt4Core* FltMngr = nullptr;
    const void* ArgPtr = nullptr;
    int32_t ArgSize = 0;

    using TPreviewFrame::Attach;
    bool Attach(CFlt4Core* Mngr, const void* argp, int32_t len);
    void DrawViewTC() override;
};

class TFormFilterPreview : public TFormFilter {
    Q_OBJECT
public:
    explicit TFormFilterPreview(QWidget* parent = nullptr);
    TPreviewFilter* Preview;
    bool Attach(CFlt4Core* AMngr) override;
    bool CanUpdateAll(bool Force) override;
};

namespace fltWin {
// The dialog pattern of every unit: create, attach, show modally, take the
// canvas preview back, copy the record out on OK.
template <class Form, class Rec> bool executeDialog(Rec& rec, CFlt4Core& core)
{
    Form dlg(dialogOwner());
    if (!dlg.Attach(&core)) return false;
    const bool ok = showModal()(&dlg) == mrOK;
    core.Revert(!ok);
    if (ok) std::memcpy(&rec, dlg.GetCurParam(), sizeof(Rec));
    return ok;
}
}  // namespace fltWin
