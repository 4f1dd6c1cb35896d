/*
 * Runs the colour-range selection dialog and its command. The dialog holds a list of picked
 * colours, each with a tolerance and an add or remove sign. Colours are picked from the zoomable
 * source view or from the reduced result preview. Both the preview source and the coverage channel
 * are built at a reduced size of up to 192 pixels per side. The preview is redrawn in one step per
 * pick, or in full after list or tolerance changes. On OK the command takes the record and the
 * list, and runs the colour range at full size on the active mask.
 */
#include "docwindow/color_mask_dialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "brush/stroke.h"
#include "docwindow/canvas_preview.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_window.h"
#include "docwindow/select_width.h"
#include "document/color_mask.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "filters/filter_core.h"
#include "platform/qt/ttc_painter.h"
#include "platform/zb_config.h"
#include "raster/block_vmtc.h"
#include "raster/mtc_transform.h"
#include "raster/paper_pixel.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Loads a resource string by id and converts it from UTF-8.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The choices kept between runs (in memory only).
int32_t lastRange = 50;
// Holds the display index (0 gray, 1 white, 2 black) and the target index (0 layer, 1 displayed
// picture). Both are saved only by ButtonOKClick.
int32_t lastDisp = 0;
int32_t lastTarget = 0;

// The longer side, in pixels, of the reduced source and result preview. The shorter side is scaled
// to keep the paper's aspect ratio.
constexpr int kPreviewSide = 192;
// A full re-render runs only once the range has been left alone for this long.
constexpr uint32_t kSettleMs = 500;

uint32_t nowMs()
{
    using namespace std::chrono;
    // A 32-bit millisecond tick. Timer1Timer compares ticks by unsigned subtraction, so the tick
    // wrapping around does not break the comparison.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The frame's paint box is a plain widget of the frame's own.
QWidget* paintBoxOf(QWidget* frame)
{
    // The match must be exact: a subclass such as QLabel or QComboBox has its own meta-object, so
    // only a plain QWidget child is taken.
    for (QWidget* c : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->metaObject() == &QWidget::staticMetaObject) return c;
    return nullptr;
}

}  // namespace

// Any callable can be set here in place of the steady clock. Both SetParams and ValueChange stamp
// LastTime through it.
std::function<uint32_t()> TFormColorMask::tickSource = nowMs;

// ---- the source view

TPreviewLayer::TPreviewLayer(QWidget* parent) : TPreviewFrame(parent)
{
    // The target list above the frame's view.
    resize(208, 256);
    // Moves the frame's existing children down 26 pixels to free a strip at the top for the target
    // label and list.
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->move(c->x(), c->y() + 26);
    Label2 = new QLabel(str(zbStr::S_CM_TARGET), this);
    Label2->setGeometry(0, 2, 52, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setGeometry(56, 0, 152, 22);
    ComboBox1->addItems({str(zbStr::S_CM_TARGET_LAYER), str(zbStr::S_CM_TARGET_VRAM)});
    Label2->setBuddy(ComboBox1);
    // Switching between layer and displayed picture redraws this view. The dialog connects to the
    // same list separately to rebuild its reduced source.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { DrawViewTC(); });
}

bool TPreviewLayer::Attach(TDrawWindow* dw, TFlowImage* flow, int32_t idx)
{
    DrawWindow = dw;
    // Keeps the window so that the size overrides know a document is attached. The frame itself
    // gets only the paper, or null without a window.
    return TPreviewFrame::Attach(dw ? dw->paper() : nullptr, flow, idx);
}

int32_t TPreviewLayer::GetImageWidth() const
{
    // With a layer attached, the view covers only the paper area. It is never the whole layer
    // image, which may be larger.
    return DrawWindow && LayerData && Paper ? Paper->m_paperSize.x : TPreviewFrame::GetImageWidth();
}

int32_t TPreviewLayer::GetImageHeight() const
{
    return DrawWindow && LayerData && Paper ? Paper->m_paperSize.y : TPreviewFrame::GetImageHeight();
}

void TPreviewLayer::DrawViewTC()
{
    if (!FlowImage || !LayerData || !Paper) return;
    // The part of the paper the view is scrolled to, at unscaled size.
    const sBox box{.x = FSrcPos.x, .y = FSrcPos.y, .w = GetSrcWidth(), .h = GetSrcHeight()};
    FSrcTC.fillAll(0);
    if (ComboBox1->currentIndex() == 1) {
        if (Paper->m_vram && Paper->m_vram->isEnable()) FSrcTC.copyArea(Paper->m_vram.get(), TPoint{0, 0}, box);
        // With the canvas colour visible, the displayed picture counts as fully opaque even where
        // it was copied transparent.
        if (Paper->bVisCanvasCol) FSrcTC.setAlphaAll(255);
    } else {
        // A layer's paper area starts at viewPos inside the layer image, so the same box is moved
        // by it before copying.
        const sBox lb{.x = box.x + LayerData->viewPos.x, .y = box.y + LayerData->viewPos.y, .w = box.w, .h = box.h};
        FSrcTC.copyArea(&FlowImage->image(), TPoint{0, 0}, lb);
    }
    composeView();
}

// ---- the dialog

TFormColorMask::TFormColorMask(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_CM_CAPTION));
    setFixedSize(536, 325);
    PreviewLayer1 = new TPreviewLayer(this);
    PreviewLayer1->move(8, 8);
    LabelS = new QLabel(str(zbStr::S_CM_DISPLAY), this);
    LabelS->setGeometry(224, 10, 60, 20);
    ComboBoxS = new QComboBox(this);
    ComboBoxS->setGeometry(288, 8, 128, 22);
    ComboBoxS->addItems({str(zbStr::S_CM_DISP_GRAY), str(zbStr::S_CM_DISP_WHITE), str(zbStr::S_CM_DISP_BLACK)});
    LabelS->setBuddy(ComboBoxS);
    PreviewS = new QWidget(this);
    PreviewS->setGeometry(224, 36, kPreviewSide, kPreviewSide);
    PreviewS->setMouseTracking(true);
    PreviewS->installEventFilter(this);
    RadioGroupM = new QGroupBox(str(zbStr::S_CM_MODE_GROUP), this);
    RadioGroupM->setGeometry(424, 8, 104, 118);
    const int modes[4] = {zbStr::S_CM_MODE_NEW, zbStr::S_CM_MODE_ADD, zbStr::S_CM_MODE_DEL, zbStr::S_CM_MODE_MOVE};
    for (int i = 0; i < 4; ++i) {
        RadioM[size_t(i)] = new QRadioButton(str(modes[i]), RadioGroupM);
        RadioM[size_t(i)]->setGeometry(8, 20 + 24 * i, 90, 22);
        connect(RadioM[size_t(i)], &QRadioButton::clicked, this, [this, i] { RadioGroupMClick(i); });
    }
    RadioM[0]->setChecked(true);
    ButtonReset = new QPushButton(str(zbStr::S_CM_RESET), this);
    ButtonReset->setGeometry(424, 132, 104, 26);
    connect(ButtonReset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    GroupBoxC = new QGroupBox(this);
    GroupBoxC->setGeometry(224, 236, 192, 80);
    LabelC = new QLabel(str(zbStr::S_CM_PICKED), GroupBoxC);
    LabelC->setGeometry(8, 14, 96, 20);
    PreviewC = new QWidget(GroupBoxC);
    PreviewC->setGeometry(112, 14, 20, 20);
    PreviewC->installEventFilter(this);
    LabelM = new QLabel(str(zbStr::S_CM_MODE_LABEL), GroupBoxC);
    LabelM->setGeometry(8, 44, 96, 20);
    LabelV = new QLabel(str(zbStr::S_CM_WORD_NEW), GroupBoxC);
    LabelV->setGeometry(112, 44, 72, 20);
    LabelR = new QLabel(str(zbStr::S_CM_RANGE), this);
    LabelR->setGeometry(8, 272, 96, 20);
    EditR = new TNumEdit(this);
    EditR->setGeometry(112, 270, 56, 22);
    EditR->SetFormatString(QStringLiteral("%1.0f"));
    EditR->SetAlignment(Qt::AlignRight);
    EditR->setMaxLength(4);
    LabelR->setBuddy(EditR);
    TrackR = new TGraphicTrackbar(this);
    TrackR->setGeometry(8, 298, 208, 18);
    // The range runs from 1 to 255 and starts at 50, matching the clamp that every list entry's
    // range goes through.
    NumR.SetValues(nullptr, 50, 1, 255);
    NumR.SetValueDefault(50);
    EditR->SetAssociate(&NumR);
    TrackR->SetPosition(NumR.GetPosition());
    // Both paths end in ValueChange. Passing the trackbar tells it which side was moved, so it
    // copies the position the other way.
    NumR.OnChange = [this](TNumMngr*) { ValueChange(nullptr); };
    TrackR->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
    Timer1 = new QTimer(this);
    Timer1->setInterval(int(kSettleMs));
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ComboBoxS, &QComboBox::currentIndexChanged, this, [this] { ComboBoxSChange(); });
    // Changing the target rebuilds the reduced source and re-renders every entry against it. The
    // picked list is kept, not reset.
    connect(PreviewLayer1->ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        m_param.isVRAM = PreviewLayer1->ComboBox1->currentIndex() == 1;
        buildSource();
        m_update = m_updateAll = true;
        UpdatePreview();
    });
    // Picks in the source view come from the frame's paint box, so mouse moves are tracked there
    // and handled in eventFilter.
    if (QWidget* box = paintBoxOf(PreviewLayer1)) {
        box->setMouseTracking(true);
        box->installEventFilter(this);
    }
    ButtonOK->setGeometry(424, 258, 104, 26);
    ButtonCancel->setGeometry(424, 290, 104, 26);
    // The swatch is 20 by 20 pixels, black until drawSwatch fills its inner area.
    m_PicTC.Resize(20, 20);
    m_PicTC.fillAll(0xFF000000u);
}

TFormColorMask::~TFormColorMask()
{
    // Drops the callbacks that capture this dialog, so a value change during teardown does not
    // reach its members.
    NumR.OnChange = nullptr;
    TrackR->OnChange = nullptr;
}

void TFormColorMask::SetParams(TDrawWindow* dw, TFlowImage* flow, int32_t idx, CLayerData* ld)
{
    m_dw = dw;
    m_flow = flow;
    m_index = idx;
    m_ld = ld;
    {
        const QSignalBlocker block(PreviewLayer1->ComboBox1);
        // The blocker keeps the list's change handler from rebuilding the source before m_param is
        // reset below.
        PreviewLayer1->ComboBox1->setCurrentIndex(lastTarget);
    }
    // The order matters. isVRAM must be set before buildSource reads it, and the source and
    // channel must exist before resetList clears the channel and UpdatePreview renders.
    m_param = SColorMask{};
    m_param.isVRAM = lastTarget == 1;
    PreviewLayer1->Attach(dw, flow, idx);
    PreviewLayer1->DrawViewTC();
    buildSource();
    resetList();
    NumR.SetValue(float(lastRange));
    {
        const QSignalBlocker block(ComboBoxS);
        ComboBoxS->setCurrentIndex(lastDisp);
    }
    m_update = m_updateAll = true;
    UpdatePreview();
    // Stamps the settle clock, so a timer tick right after opening does not count as a settled
    // change.
    LastTime = tickSource();
}

void TFormColorMask::buildSource()
{
    TPaper* p = m_dw ? m_dw->paper() : nullptr;
    // Without a paper, a layer or a layer image, the previous source and preview sizes stay as
    // they were.
    if (!p || !m_ld || !m_ld->imageTC) return;
    const bool vram = m_param.isVRAM != 0;
    // The paper area of the source, inside the source image.
    const sSize img = vram ? p->m_paperSize : m_ld->imageTC->imageSize;
    const TPoint at = vram ? TPoint{0, 0} : m_ld->viewPos;
    // Plain copies: the geometry records are packed.
    const int32_t ax = at.x, ay = at.y, iw = img.x, ih = img.y, pw = p->m_paperSize.x, ph = p->m_paperSize.y;
    const int32_t x0 = std::clamp(ax, 0, iw), y0 = std::clamp(ay, 0, ih);
    // Clips the paper rectangle to the source image. Both the right and bottom edges are kept at
    // or past the left and top edges, and a copy box that clips to nothing is widened to 1 by 1.
    const int32_t x1 = std::clamp(ax + pw, x0, iw), y1 = std::clamp(ay + ph, y0, ih);
    const int32_t cw = std::max(1, x1 - x0), chh = std::max(1, y1 - y0);
    m_copybox = sBox{.x = x0, .y = y0, .w = cw, .h = chh};
    m_prew = m_preh = kPreviewSide;
    if (chh > cw) m_prew = std::max(1, int32_t(float(cw) / float(chh) * kPreviewSide));
    // For example, a paper of 800 by 600 gives a preview of 192 by 144 (600 / 800 × 192).
    if (cw > chh) m_preh = std::max(1, int32_t(float(chh) / float(cw) * kPreviewSide));
    TMTC src;
    src.Resize(m_copybox.w, m_copybox.h);
    src.fillAll(0);
    if (vram) {
        TMTC composed;
        // The composed picture is forced opaque whether or not composing succeeded. If it failed,
        // the source stays opaque black.
        if (canvasPreview::composedCopy(*m_dw, composed)) src.copyArea(&composed, TPoint{0, 0}, m_copybox);
        src.setAlphaAll(255);
    } else {
        for (int32_t y = 0; y < m_copybox.h; ++y) {
            psBGRA row = src.seekBGRA(0, y);
            // Reads the layer pixel by pixel through getColor, rather than copying an area.
            for (int32_t x = 0; x < m_copybox.w; ++x) row[x].all = m_ld->imageTC->getColor(m_copybox.x + x, m_copybox.y + y);
        }
    }
    m_SrcVMTC.Resize(m_prew, m_preh);
    mtcTransform::FilterSmallenHQ(src, m_SrcVMTC);
    m_alphaCh.Resize(m_prew, m_preh);
    m_alphaCh.PixelFill(0);
    m_PreTC.Resize(m_prew, m_preh);
    // Centres the preview in the square. In the 192 by 144 example the box starts at (0, 24).
    m_box = sBox{.x = (kPreviewSide - m_prew) / 2, .y = (kPreviewSide - m_preh) / 2, .w = m_prew, .h = m_preh};
}

void TFormColorMask::resetList()
{
    m_param.mode = 0;
    m_param.cnt = 0;
    // The pick mode follows the radio buttons, with New also covering the Move button.
    m_PicMode = RadioM[1]->isChecked() ? modePlus : RadioM[2]->isChecked() ? modeMinus : modeNomal;
    TPaper* p = m_dw ? m_dw->paper() : nullptr;
    const TStroke* st = p ? p->getActiveStroke() : nullptr;
    SPicCol& e = m_picCol[0];
    e = SPicCol{};
    // The list always starts with one add entry: the active stroke's drawing colour, forced
    // opaque, or opaque black without a stroke.
    e.col.all = (st ? st->m_drawColor : 0u) | 0xFF000000u;
    e.sign = 1;
    e.range = uint8_t(std::clamp(int32_t(NumR.Value()), 1, 255));
    m_param.cnt = 1;
    m_alphaCh.PixelFill(0);
    drawSwatch(e.col.all);
}

void TFormColorMask::GetParameter(SColorMask& param, const SPicCol*& col) const
{
    param = m_param;
    // col points into this dialog's own array, so it is only valid while the dialog lives.
    col = m_picCol.data();
}

void TFormColorMask::pickColor(uint32_t bgra)
{
    // Fully transparent pixels are not picked, so clicks outside the picture or on empty layer
    // areas change nothing.
    if ((bgra >> 24) == 0) return;
    const uint8_t range = uint8_t(std::clamp(int32_t(NumR.Value()), 1, 255));
    if (m_PicMode == modeNomal) {
        // In New mode the list is emptied, and the pick below becomes its only entry.
        m_param.cnt = 0;
    } else {
        const uint8_t sign = m_PicMode != modeMinus;
        for (uint32_t i = 0; i < m_param.cnt; ++i) {
            const SPicCol& e = m_picCol[i];
            if ((e.col.all & 0xFFFFFFu) == (bgra & 0xFFFFFFu) && e.sign == sign) {
                // Picking a colour with the same RGB and sign as an existing entry moves that
                // entry to the end with the current range. The removal requires a full re-render.
                std::copy(m_picCol.begin() + i + 1, m_picCol.begin() + m_param.cnt, m_picCol.begin() + i);
                --m_param.cnt;
                m_updateAll = true;
                break;
            }
        }
        // The list holds at most 256 entries. A pick into a full list warns and is dropped.
        if (m_param.cnt >= m_picCol.size()) {
            zbConfig::showWarning(QString(str(zbStr::S_CM_LIST_FULL)).replace(QStringLiteral("%s"), str(zbStr::S_CM_COLOR)).toStdString());
            return;
        }
    }
    SPicCol& e = m_picCol[m_param.cnt++];
    e = SPicCol{};
    e.col.all = bgra;
    // Sign 1 adds to the coverage and 0 takes from it. New mode counts as adding.
    e.sign = m_PicMode != modeMinus;
    e.range = range;
    drawSwatch(bgra);
    m_update = true;
    UpdatePreview();
}

void TFormColorMask::drawSwatch(uint32_t bgra)
{
    m_PicTC.fillAll(0xFF000000u);
    for (int32_t y = 1; y < m_PicTC.m_dwHeight - 1; ++y)
        for (int32_t x = 1; x < m_PicTC.m_dwWidth - 1; ++x) m_PicTC.seekBGRA(x, y)->all = bgra | 0xFF000000u;
    PreviewC->update();
}

void TFormColorMask::UpdatePreview()
{
    if (!m_update) return;
    // New mode, or a full re-render, starts from empty coverage. Add and Delete otherwise keep the
    // coverage and apply only the newest entry on top.
    if (m_updateAll || m_PicMode == modeNomal) m_alphaCh.PixelFill(0);
    if (m_updateAll)
        ColorMask::renderColorRange(m_SrcVMTC, m_alphaCh, m_picCol.data(), m_param.cnt);
    else if (m_param.cnt > 0)
        ColorMask::renderColorRange(m_SrcVMTC, m_alphaCh, &m_picCol[m_param.cnt - 1], 1);
    drawResultPreview();
    m_update = m_updateAll = false;
}

void TFormColorMask::drawResultPreview()
{
    const int32_t disp = ComboBoxS->currentIndex();
    for (int32_t y = 0; y < m_PreTC.m_dwHeight; ++y) {
        const uint8_t* s = m_alphaCh.seek(0, y);
        for (int32_t x = 0; x < m_PreTC.m_dwWidth; ++x) {
            psBGRA p = m_PreTC.seekBGRA(x, y);
            if (disp <= 0) {
                // Gray display shows the coverage as a gray level.
                p->all = 0xFF000000u | uint32_t(s[x]) * 0x010101u;
            } else {
                p->all = disp == 1 ? 0xFFFFFFFFu : 0xFF000000u;
                // White and black display blend the reduced source over that background, weighted
                // by the coverage.
                Paper::pixelPutColor(p, m_SrcVMTC.getColor(x, y), s[x]);
            }
        }
    }
    PreviewS->update();
}

QRect TFormColorMask::resultPreviewRect() const
{
    // The result preview's drawn picture, in dialog coordinates.
    return QRect(PreviewS->x() + m_box.x, PreviewS->y() + m_box.y, m_box.w, m_box.h);
}

void TFormColorMask::ValueChange(QObject* sender)
{
    // Setting the trackbar or the manager raises the other's OnChange. This flag stops that echo
    // from looping.
    if (UpdateValue) return;
    UpdateValue = true;
    if (sender == TrackR)
        NumR.SetPosition(TrackR->GetPosition());
    else
        TrackR->SetPosition(NumR.GetPosition());
    UpdateValue = false;
    // The range applies to the newest entry only. Earlier entries keep the range they were picked
    // with.
    if (m_param.cnt > 0) m_picCol[m_param.cnt - 1].range = uint8_t(std::clamp(int32_t(NumR.Value()), 1, 255));
    LastTime = tickSource();
    // Restarting the timer pushes its first tick a full interval past this change.
    Timer1->start();
}

void TFormColorMask::Timer1Timer()
{
    // A tick that arrives before 500 ms have passed since the last change leaves the timer running
    // for another interval.
    if (tickSource() - LastTime < kSettleMs) return;
    m_update = m_updateAll = true;
    UpdatePreview();
    Timer1->stop();
}

void TFormColorMask::RadioGroupMClick(int item)
{
    // Item 3 is the Move button. It turns on dragging and leaves the pick mode unchanged.
    isMoveMode = item == 3;
    if (item >= 0 && item < 3) {
        // Items 0 to 2 match modeNomal, modePlus and modeMinus in order.
        m_PicMode = ePicMode(item);
        const int words[3] = {zbStr::S_CM_WORD_NEW, zbStr::S_CM_WORD_ADD, zbStr::S_CM_WORD_DEL};
        LabelV->setText(str(words[item]));
    }
    updateCursor(nullptr);
}

void TFormColorMask::ButtonResetClick()
{
    RadioM[0]->setChecked(true);
    RadioGroupMClick(0);
    // If the change reaches ValueChange, the settle timer it starts is stopped on the next line.
    // The full re-render is then done right away.
    NumR.SetValue(50);
    Timer1->stop();
    resetList();
    m_update = m_updateAll = true;
    UpdatePreview();
}

void TFormColorMask::ButtonOKClick()
{
    TDialogBaseForm::ButtonOKClick();
    // The choices are remembered for the next run, after the base OK handling.
    lastRange = int32_t(NumR.Value());
    lastDisp = ComboBoxS->currentIndex();
    lastTarget = PreviewLayer1->ComboBox1->currentIndex();
    done(mrOK);
}

void TFormColorMask::ComboBoxSChange() { drawResultPreview(); }

void TFormColorMask::followModifiers(Qt::KeyboardModifiers m)
{
    // The Move button overrides the modifier keys.
    if (RadioM[3]->isChecked()) return;
    // Shift and Ctrl together switch to dragging.
    isMoveMode = (m & Qt::ShiftModifier) && (m & Qt::ControlModifier);
    if (RadioM[0]->isChecked()) {
        // Only with New checked do the keys change the pick mode: Shift adds, Ctrl deletes, and no
        // key picks new. With both keys held, Shift wins and the label is left as it was.
        m_PicMode = (m & Qt::ShiftModifier) ? modePlus : (m & Qt::ControlModifier) ? modeMinus : modeNomal;
        if (!isMoveMode) {
            const int words[3] = {zbStr::S_CM_WORD_NEW, zbStr::S_CM_WORD_ADD, zbStr::S_CM_WORD_DEL};
            LabelV->setText(str(words[m_PicMode]));
        }
    }
    updateCursor(nullptr);
}

namespace {
// The modifiers after a key went down or up (the event's own may still
// hold the key that was let go).
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent* e, bool down)
{
    Qt::KeyboardModifiers m = e->modifiers();
    const Qt::KeyboardModifier k = e->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                   : e->key() == Qt::Key_Control ? Qt::ControlModifier
                                                                 : Qt::NoModifier;
    // For example, releasing Shift while Ctrl is held leaves only Ctrl, even if the event still
    // reports Shift.
    if (k != Qt::NoModifier) m = down ? (m | k) : (m & ~k);
    return m;
}
}  // namespace

void TFormColorMask::keyPressEvent(QKeyEvent* e)
{
    // The modifiers are applied before the base class handles the key.
    followModifiers(modifiersAfter(e, true));
    TDialogBaseForm::keyPressEvent(e);
}

void TFormColorMask::keyReleaseEvent(QKeyEvent* e)
{
    followModifiers(modifiersAfter(e, false));
    TDialogBaseForm::keyReleaseEvent(e);
}

void TFormColorMask::updateCursor(QWidget* over)
{
    QWidget* box = paintBoxOf(PreviewLayer1);
    for (QWidget* w : {box, PreviewS}) {
        if (!w) continue;
        // Both pick areas get the same cursor.
        if (isMoveMode)
            w->setCursor(Qt::OpenHandCursor);
        else
            w->setCursor(zBCursor::screenCursor(m_PicMode == modePlus ? 29 : m_PicMode == modeMinus ? 30 : 28));
    }
    (void)over;
}

bool TFormColorMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PreviewS) {
        if (event->type() == QEvent::Paint) {
            QPainter p(PreviewS);
            // Fills the whole square first, because the centred preview is usually narrower or
            // shorter than the square.
            p.fillRect(PreviewS->rect(), palette().color(QPalette::Button));
            ttcPainter::bltDIB(m_PreTC, p, m_box.x, m_box.y);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && !isMoveMode) {
            // Maps the click to reduced-preview pixels. The colour picked is the reduced
            // (averaged) source pixel, not the full-size one.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint() - QPoint(m_box.x, m_box.y);
            if (at.x() >= 0 && at.y() >= 0 && at.x() < m_box.w && at.y() < m_box.h)
                pickColor(m_SrcVMTC.getColor(at.x(), at.y()));
            // Presses are consumed even outside the picture.
            return true;
        }
    } else if (watched == PreviewC && event->type() == QEvent::Paint) {
        QPainter p(PreviewC);
        ttcPainter::bltDIB(m_PicTC, p, 0, 0);
        return true;
    } else if (watched == paintBoxOf(PreviewLayer1) && !isMoveMode) {
        // Outside move mode the view picks instead of dragging.
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint pt = static_cast<QMouseEvent*>(event)->position().toPoint();
            TPreviewLayer& f = *PreviewLayer1;
            if (f.GetDstWidth() > 0 && f.GetDstHeight() > 0) {
                // Scales from view pixels to unscaled source pixels. For example, with the view
                // 384 wide starting at 0 and the source 192 wide, a click at x = 100 reads column
                // 50.
                const int32_t x = (pt.x() - f.GetDstLeft()) * f.GetSrcWidth() / f.GetDstWidth();
                const int32_t y = (pt.y() - f.GetDstTop()) * f.GetSrcHeight() / f.GetDstHeight();
                if (pt.x() >= f.GetDstLeft() && pt.y() >= f.GetDstTop() && x < f.GetSrcWidth() && y < f.GetSrcHeight())
                    pickColor(f.sourceCrop().getColor(x, y));
            }
            return true;
        }
        // Moves and releases are consumed too, so the frame does not drag while picking. In move
        // mode every event passes on to the frame.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) return true;
    }
    return TDialogBaseForm::eventFilter(watched, event);
}

// ---- the command

namespace ColorMask {

bool doSelectColorRange(TDrawWindow& w, const TShowModal& show)
{
    TPaper* p = w.paper();
    // The command stops without a paper, or when the window refuses edit commands.
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    const int32_t idx = p->ActiveLayer();
    CLayerData* ld = p->getLayerData(idx);
    if (!ld) return false;
    sRect r{};
    // A selection is required: without a filter rectangle from the active mask, the command warns
    // and stops.
    if (!FilterUtil::getFilterRect(ld, p->maskMngr ? p->maskMngr->getActiveMask() : nullptr, r)) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_CM_NO_SELECTION));
        return false;
    }
    // The dialog is built, shown and read inside the guard. The list pointer from GetParameter is
    // used before the dialog goes out of scope.
    return DlgSelExt::guarded([&] {
        TFormColorMask dlg;
        dlg.SetParams(&w, w.flowImage(), idx, ld);
        // With no show callback, or any result other than OK, nothing is run.
        if (!show || show(&dlg) != mrOK) return false;
        SColorMask param{};
        const SPicCol* col = nullptr;
        dlg.GetParameter(param, col);
        return runColorRange(*p, w.flowImage(), idx, p->getActiveMaskIndex(), param, col, true);
    });
}

}  // namespace ColorMask
