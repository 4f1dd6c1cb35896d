/*
 * A click with a text tool opens this window at the clicked canvas point, and textLDown runs it
 * through the replaceable modal runner with a hook that turns left presses on that canvas into
 * setDstPos calls. The constructor loads the remembered settings, first through the optional
 * profile link, and keeps FLoading set so no handler refreshes while the controls are filled.
 * After that, each control change goes through refresh, which either previews the text onto a
 * composed copy of the canvas or only updates the memo's font. OK erases the preview, renders the
 * text's coverage into the flow image's alpha channel and records it with eventTextDraw. OK,
 * Cancel, reject and a close each call finishTextWindow, which writes the state back to the static
 * settings.
 */
#include "docwindow/text_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "brush/stroke.h"
#include "docwindow/canvas_preview.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/pointer_tools.h"
#include "docwindow/tool_settings.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/qt/glyph_render_qt.h"
#include "raster/ex_utils.h"
#include "raster/std_paint.h"
#include "raster/ttc.h"
#include "recording/status_records.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Resource strings are read as UTF-8.
QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// A function-local static, made on first use and shared by the window and installProfile.
textTool::SProfileLink& profileLink()
{
    static textTool::SProfileLink link;
    return link;
}

// A box with zero or negative width or height counts as empty, so the other box comes back
// unchanged; e.g. a first preview united with the empty dirtyRect {0,0,0,0} gives just the new
// box.
sBox unite(const sBox& a, const sBox& b)
{
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    sBox u = a;
    exUtils::unionBox(u, b);
    return u;
}

// The default run: a local loop until the window hides, the hook seeing
// every event first.
class HookFilter : public QObject {
public:
    explicit HookFilter(const textTool::THook& h) : hook(h) {}
    // Answering true swallows the event; with no hook set, every event passes through.
    bool eventFilter(QObject* o, QEvent* e) override { return hook && hook(o, e); }
    textTool::THook hook;
};

// The filter sits on the whole application, so it sees events for every object, the canvas
// included, before they are delivered.
int runLocal(TFontWindow& dlg, const textTool::THook& hook)
{
    HookFilter filter(hook);
    qApp->installEventFilter(&filter);
    // The QPointer ends the loop instead of reading a deleted window if the dialog is destroyed
    // while events are processed.
    QPointer<TFontWindow> guard(&dlg);
    // The result is reset first, so a window that hides without OK answers mrCancel rather than a
    // leftover result.
    dlg.setResult(0);
    dlg.show();
    QEventLoop loop;
    // WaitForMoreEvents blocks until something arrives instead of spinning; the loop stops once
    // the window hides or is gone, or the application is closing down.
    while (guard && guard->isVisible() && !QCoreApplication::closingDown())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    qApp->removeEventFilter(&filter);
    return guard && guard->result() == mrOK ? mrOK : mrCancel;
}

// The window font's size in points; the base forms size theirs in pixels.
int32_t windowFontPoints(const QWidget& w)
{
    const QFont f = w.font();
    if (f.pointSize() > 0) return f.pointSize();
    const int dpi = w.logicalDpiY();
    if (f.pixelSize() <= 0 || dpi <= 0) return 1;
    // Example: a 16 px font at 96 dpi gives 16 * 72 / 96 = 12 points; the answer is never below 1.
    return std::max(1, int32_t(std::lround(f.pixelSize() * 72.0 / dpi)));
}

}  // namespace

// ---- the window

TFontWindow::TFontWindow(TDrawWindow* target, QWidget* parent) : TDialogBaseForm(parent), targetDW(target)
{
    // Stays set until every control holds its loaded value, so OnChange handlers, refresh and the
    // move/resize timer stay quiet meanwhile.
    FLoading = true;
    // The window system tells no end of a move or resize: the last step of
    // one, after a short rest, stands for it.
    FSizeMoveEnd = new QTimer(this);
    // Each move or resize event restarts this single-shot timer, so refresh runs only once,
    // kSizeMoveRestMs after the last step.
    FSizeMoveEnd->setSingleShot(true);
    FSizeMoveEnd->setInterval(kSizeMoveRestMs);
    connect(FSizeMoveEnd, &QTimer::timeout, this, [this] { refresh(); });
    setWindowTitle(str(zbStr::S_TXT_CAPTION));
    setSizeGripEnabled(true);
    setMinimumSize(384, 256);
    resize(384, 256);
    LabelF = new QLabel(str(zbStr::S_TXT_FONT), this);
    ComboBox1 = new QComboBox(this);
    ComboBox2 = new QComboBox(this);
    LabelF->setBuddy(ComboBox1);
    int row = 0;
    // Builds one number row: label, edit and unit label. The unit labels land in Units in call
    // order (size, spacing, leading), which layoutControls relies on.
    const auto numRow = [this, &row](int caption, TNumMngr& n, float lo, float hi, int unit, QLabel*& label) {
        label = new QLabel(str(caption), this);
        auto* e = new TNumEdit(this);
        e->SetFormatString(QStringLiteral("%1.0f"));
        e->SetAlignment(Qt::AlignRight);
        n.SetValues(nullptr, 0, lo, hi);
        e->SetAssociate(&n);
        label->setBuddy(e);
        Units[row++] = new QLabel(str(unit), this);
        // Whichever manager changed, all three values are read back, truncated to whole numbers,
        // and the window refreshes.
        n.OnChange = [this](TNumMngr*) {
            if (FLoading) return;
            pointNum = int32_t(NumSize.Value());
            spacing = int32_t(NumSpacing.Value());
            leading = int32_t(NumLeading.Value());
            refresh();
        };
        return e;
    };
    // Size runs 1..999 points; spacing and leading run -999..999 pixels.
    EdtSize = numRow(zbStr::S_TXT_SIZE, NumSize, 1, 999, zbStr::S_TXT_PT, LabelS);
    EdtSpacing = numRow(zbStr::S_TXT_SPACING, NumSpacing, -999, 999, zbStr::S_TXT_PX, LabelP);
    EdtLeading = numRow(zbStr::S_TXT_LEADING, NumLeading, -999, 999, zbStr::S_TXT_PX, LabelL);
    chkBoxItalic = new QCheckBox(str(zbStr::S_TXT_ITALIC), this);
    chkBoxBold = new QCheckBox(str(zbStr::S_TXT_BOLD), this);
    ChkVert = new QCheckBox(str(zbStr::S_TXT_VERT), this);
    memoText = new QPlainTextEdit(this);
    memoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoText->setLineWrapMode(QPlainTextEdit::NoWrap);
    chkBoxUseFont = new QCheckBox(str(zbStr::S_TXT_USE_FONT), this);
    chkBoxPreview = new QCheckBox(str(zbStr::S_TXT_PREVIEW), this);
    ButtonOK->setDefault(true);
    // The buttons are not auto-default, so a focused button does not take the default role from
    // OK.
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);

    // The remembered settings; vertical writing always starts off.
    STextToolSettings& s = textTool::settings();
    // The profile is read into the settings before they are used, so its values win over what the
    // statics held.
    if (profileLink().load) profileLink().load(s);
    // An empty face falls back to the window font's family, a point size of 0 or less to the
    // window font's size, and a negative charset (the default -1) to 1.
    faceName = s.face.empty() ? font().family() : QString::fromStdString(s.face);
    pointNum = s.point > 0 ? s.point : windowFontPoints(*this);
    spacing = s.spacing;
    leading = s.leading;
    charSet = s.charset < 0 ? 1 : s.charset;
    NumSize.SetValue(float(pointNum));
    NumSpacing.SetValue(float(spacing));
    NumLeading.SetValue(float(leading));
    chkBoxItalic->setChecked(s.italic);
    chkBoxBold->setChecked(s.bold);
    chkBoxUseFont->setChecked(s.useFont);
    chkBoxPreview->setChecked(s.preview);
    memoText->setPlainText(QString::fromStdString(s.text));
    if (s.dlgSize.x > 0 && s.dlgSize.y > 0) resize(s.dlgSize.x, s.dlgSize.y);
    // A saved position is used only when a coordinate is positive; otherwise the window system
    // places the window.
    if (s.dlgPos.x > 0 || s.dlgPos.y > 0) {
        // Back onto the screen when it lies partly outside it.
        QPoint at(s.dlgPos.x, s.dlgPos.y);
        if (const QScreen* scr = QGuiApplication::primaryScreen()) {
            const QRect r = scr->availableGeometry();
            // Example: a screen 0..1919 wide and a window 384 wide put the largest x at 1535, so a
            // saved 1800 becomes 1535. The max keeps the upper bound no lower than the lower one
            // when the window is wider than the screen.
            at.setX(std::clamp(at.x(), r.left(), std::max(r.left(), r.right() - width())));
            at.setY(std::clamp(at.y(), r.top(), std::max(r.top(), r.bottom() - height())));
        }
        move(at);
    }
    // The preview buffer takes the paper's size only when the paper has its video memory.
    if (targetDW && targetDW->paper() && targetDW->paper()->m_vram) previewTC.Resize(targetDW->paper()->m_paperSize.x, targetDW->paper()->m_paperSize.y);
    fillFaces();
    // If the saved face is not listed, index -1 leaves no current item; ComboBox1Change then takes
    // an empty face name and disables vertical writing.
    ComboBox1->setCurrentIndex(ComboBox1->findText(faceName, Qt::MatchExactly));
    // Called directly because the signals are not connected yet; it also fills the charset list.
    ComboBox1Change();
    layoutControls();
    FLoading = false;

    // Connected only after loading, so setting the loaded values fired none of these handlers.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    connect(ChkVert, &QCheckBox::clicked, this, [this] { ChkVertClick(); });
    for (QCheckBox* c : {chkBoxItalic, chkBoxBold, chkBoxUseFont})
        connect(c, &QCheckBox::clicked, this, [this] { refresh(); });
    connect(chkBoxPreview, &QCheckBox::clicked, this, [this] {
        if (chkBoxPreview->isChecked())
            previewText();
        else
            erasePreview();
    });
    connect(memoText, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    // Every connection from Cancel to this window is dropped, so a click runs only
    // ButtonCancelClick, which erases the preview and saves the settings.
    disconnect(ButtonCancel, nullptr, this, nullptr);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // refresh returned early during loading, so the memo gets its font here.
    applyTextFont();
    memoText->setFocus();
}

TFontWindow::~TFontWindow()
{
    // The handlers capture this, so they are cleared before the members they read are destroyed.
    for (TNumMngr* n : {&NumSize, &NumSpacing, &NumLeading}) n->OnChange = nullptr;
    // Any way out other than OK erases a shown preview; the flow image's alpha channel is cleared
    // in every case.
    if (result() != mrOK) erasePreview();
    if (targetDW && targetDW->flowImage()) targetDW->flowImage()->clearAlpha();
}

void TFontWindow::fillFaces()
{
    // Blocked so that clearing and refilling the list does not run ComboBox1Change.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(glyphQt::faceList(ChkVert->isChecked()));
}

// A fixed pixel layout worked out from the current size. At 384x256 the memo is 368 wide and 100
// tall (256 - 156, never under 20), and the number rows start at x 8, 130 and 252.
void TFontWindow::layoutControls()
{
    const int W = width(), H = height();
    LabelF->setGeometry(8, 10, 80, 20);
    ComboBox1->setGeometry(90, 8, W - 214, 24);
    ComboBox2->setGeometry(W - 118, 8, 110, 24);
    // The three number rows side by side, each label, edit and unit.
    QLabel* labels[3] = {LabelS, LabelP, LabelL};
    TNumEdit* edits[3] = {EdtSize, EdtSpacing, EdtLeading};
    for (int i = 0; i < 3; ++i) {
        const int x = 8 + i * 122;
        labels[i]->setGeometry(x, 40, 50, 22);
        edits[i]->setGeometry(x + 50, 38, 44, 24);
        Units[i]->setGeometry(x + 96, 40, 22, 22);
    }
    chkBoxItalic->setGeometry(8, 68, 90, 22);
    chkBoxBold->setGeometry(100, 68, 90, 22);
    ChkVert->setGeometry(192, 68, 110, 22);
    memoText->setGeometry(8, 96, W - 16, std::max(20, H - 156));
    chkBoxUseFont->setGeometry(8, H - 56, W - 16, 22);
    chkBoxPreview->setGeometry(8, H - 28, 140, 22);
    ButtonOK->setGeometry(W - 176, H - 30, 80, 26);
    ButtonCancel->setGeometry(W - 88, H - 30, 80, 26);
}

void TFontWindow::resizeEvent(QResizeEvent* e)
{
    TDialogBaseForm::resizeEvent(e);
    layoutControls();
    // Skipped during loading, so the constructor's own resize and move do not schedule a refresh.
    if (!FLoading) FSizeMoveEnd->start();
}

void TFontWindow::moveEvent(QMoveEvent* e)
{
    TDialogBaseForm::moveEvent(e);
    if (!FLoading) FSizeMoveEnd->start();
}

// Lets hookEvent leave clicks alone while either drop-down list is open.
bool TFontWindow::isComboDropped() const
{
    return ComboBox1->view()->isVisible() || ComboBox2->view()->isVisible();
}

// dstPos is in canvas (paper) coordinates; the text is drawn again at once when preview is on.
void TFontWindow::setDstPos(TPoint pos)
{
    dstPos = pos;
    if (chkBoxPreview->isChecked()) previewText();
}

void TFontWindow::ComboBox1Change()
{
    faceName = ComboBox1->currentText();
    {
        const QSignalBlocker block(ComboBox2);
        ComboBox2->clear();
        // Each item's data holds the charset code that ComboBox2Change reads. Signals are blocked
        // here, so ComboBox2Change runs exactly once, just below.
        for (int cs : glyphQt::charsetsOf(faceName)) ComboBox2->addItem(str(fontUty::charsetNameId(cs)), cs);
        ComboBox2->setCurrentIndex(0);
    }
    ComboBox2Change();
    const bool can = !faceName.isEmpty() && glyphQt::canWriteVertically(faceName);
    // Vertical writing is unchecked and disabled for a face that cannot write vertically, and
    // stays as it was otherwise.
    ChkVert->setChecked(ChkVert->isChecked() && can);
    ChkVert->setEnabled(can);
}

void TFontWindow::ComboBox2Change()
{
    // With no charsets listed, charSet falls back to 1.
    charSet = ComboBox2->count() > 0 ? ComboBox2->currentData().toInt() : 1;
    if (!FLoading) refresh();
}

// The face list depends on the writing direction. The current face is kept if it is still listed,
// otherwise the first face is taken, and blocked signals leave a single refresh at the end.
void TFontWindow::ChkVertClick()
{
    const QString keep = faceName;
    fillFaces();
    const int at = ComboBox1->findText(keep, Qt::MatchExactly);
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(at >= 0 ? at : 0);
    }
    faceName = ComboBox1->currentText();
    refresh();
}

void TFontWindow::refresh()
{
    if (FLoading) return;
    // A preview also applies the memo font (previewText starts with applyTextFont); without one,
    // only the font is updated.
    if (chkBoxPreview->isChecked())
        previewText();
    else
        applyTextFont();
}

void TFontWindow::applyTextFont()
{
    curFont = QFont(faceName);
    // The point size is at least 1.
    curFont.setPointSize(std::max(1, pointNum));
    curFont.setItalic(chkBoxItalic->isChecked());
    curFont.setBold(chkBoxBold->isChecked());
    // The memo stays horizontal whatever the writing direction.
    memoText->setFont(chkBoxUseFont->isChecked() ? curFont : font());
}

std::u16string TFontWindow::textForRender() const
{
    QString t = memoText->toPlainText();
    // Example: "a\nb" becomes "a\r\nb".
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t.toStdU16String();
}

// Answers -1 without a flow image. drawGlyphText writes coverage into the flow image's alpha
// channel at start and fills p.box and p.logFont, which are handed back; an invalid glyph source
// answers -1 and draws nothing.
int32_t TFontWindow::render(TPoint start, sBox& box, SLogFontW* lf)
{
    TFlowImage* flow = targetDW ? targetDW->flowImage() : nullptr;
    if (!flow) return -1;
    glyphQt::SFontChoice c;
    c.face = faceName;
    c.point = pointNum;
    c.charset = charSet;
    c.bold = chkBoxBold->isChecked();
    c.italic = chkBoxItalic->isChecked();
    c.vertical = ChkVert->isChecked();
    glyphQt::TGlyphSource src(c);
    const std::u16string text = textForRender();
    fontUty::SGlyphTextParam p;
    p.text = text.c_str();
    p.channel = &flow->alpha();
    p.x = start.x;
    p.y = start.y;
    p.spacing = spacing;
    p.leading = leading;
    const int32_t n = src.valid() ? fontUty::drawGlyphText(p, src) : -1;
    box = p.box;
    if (lf) *lf = p.logFont;
    return n;
}

// Answers -1 without a paper, an active layer or a composed copy; an empty text erases any preview
// and answers 0.
int32_t TFontWindow::previewText()
{
    applyTextFont();
    TPaper* p = targetDW ? targetDW->paper() : nullptr;
    const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
    if (!p || !ld) return -1;
    if (memoText->toPlainText().isEmpty()) {
        erasePreview();
        return 0;
    }
    if (!canvasPreview::composedCopy(*targetDW, previewTC)) return -1;
    // The channel serves as a paper-sized overlay here.
    sBox box{};
    // Unlike OK, the preview draws at dstPos shifted by the active layer's viewPos.
    const int32_t n = render(TPoint{dstPos.x - ld->viewPos.x, dstPos.y - ld->viewPos.y}, box, nullptr);
    if (n > 0) {
        const TStroke* st = targetDW->currentStroke();
        const uint32_t col = st ? st->m_drawColor : 0;
        // Opacity 0..1 becomes 0..255, e.g. 0.5 gives 127; without a stroke the colour is 0 at
        // full opacity.
        const uint32_t op = st ? uint32_t(std::clamp(st->m_opaque, 0.0f, 1.0f) * 255.0f) : 255;
        const TChannel& a = targetDW->flowImage()->alpha();
        const sBox b = canvasPreview::paperBox(*targetDW);
        const int32_t bw = b.w, bh = b.h;
        // Limited to the smaller of the paper box and the channel on each axis.
        for (int32_t y = 0; y < std::min(bh, a.m_dwHeight); ++y) {
            const uint8_t* cov = a.seek(0, y);
            psBGRA out = previewTC.seekBGRA(0, y);
            for (int32_t x = 0; x < std::min(bw, a.m_dwWidth); ++x)
                if (cov[x]) stdPaint::putAlphaRGB(out + x, col, cov[x] * op / 255);
        }
        // The shown area also covers the last preview's box, so pixels of the old text are
        // repainted too.
        const sBox shown = unite(box, dirtyRect);
        canvasPreview::show(*targetDW, previewTC, shown);
        dirtyRect = box;
        dirty = true;
    } else if (dirty) {
        canvasPreview::restore(*targetDW, dirtyRect);
        dirtyRect = sBox{};
        dirty = false;
    }
    return n;
}

void TFontWindow::erasePreview()
{
    // Does nothing unless a preview is on show.
    if (!dirty || !targetDW) return;
    if (TFlowImage* f = targetDW->flowImage()) f->clearAlpha();
    canvasPreview::restore(*targetDW, dirtyRect);
    dirtyRect = sBox{};
    dirty = false;
}

void TFontWindow::ButtonOKClick()
{
    TDialogBaseForm::ButtonOKClick();
    committed = 0;
    TPaper* p = targetDW ? targetDW->paper() : nullptr;
    // Nothing is rendered or recorded unless syncObjects succeeds; the settings are still saved
    // and the window closes with mrOK.
    if (p && targetDW->syncObjects()) {
        applyTextFont();
        // The preview goes first, so the canvas and the channel hold only the final text.
        erasePreview();
        const int32_t idx = p->ActiveLayer();
        sBox box{};
        SLogFontW lf{};
        // Drawn at dstPos itself, unlike previewText, which shifts it by the layer's viewPos.
        const int32_t n = render(dstPos, box, &lf);
        if (n > 0) {
            const std::u16string text = textForRender();
            // Text made a selection combines with the one there by the keys
            // held, as the other selection tools do; the event keeps the
            // combination for the replay.
            const int32_t mat =
                trgtMask ? p->getMaskAddType(exUtils::isKeyDown(VK_SHIFT), exUtils::isKeyDown(VK_CONTROL),
                                             exUtils::isKeyDown(VK_MENU), toolSettings::get().UseOldShortCut)
                         : 0;
            if (p->eventTextDraw(targetDW->flowImage(), idx, box, trgtMask, mat, text.c_str(), &lf, uint16_t(spacing),
                                 uint16_t(leading), true, dstPos)) {
                // committed and the modified flag change only when the event was recorded; the
                // flow and the window are refreshed either way.
                committed = n;
                targetDW->setModified(true);
            }
            p->RefreshFlow(targetDW->flowImage(), idx, false);
            targetDW->UpdateAll();
        }
        // The channel is cleared whether or not anything was drawn.
        targetDW->flowImage()->clearAlpha();
    }
    finishTextWindow();
    done(mrOK);
}

void TFontWindow::ButtonCancelClick()
{
    erasePreview();
    finishTextWindow();
    done(mrCancel);
}

// Escape and the like take the Cancel path.
void TFontWindow::reject() { ButtonCancelClick(); }

void TFontWindow::closeEvent(QCloseEvent* e)
{
    // A close from the title bar erases the preview and saves the settings as Cancel does.
    erasePreview();
    finishTextWindow();
    TDialogBaseForm::closeEvent(e);
}

void TFontWindow::finishTextWindow()
{
    STextToolSettings& s = textTool::settings();
    s.dlgPos = TPoint{x(), y()};
    s.dlgSize = sSize{width(), height()};
    s.face = faceName.toStdString();
    s.point = pointNum;
    s.spacing = spacing;
    s.leading = leading;
    s.charset = charSet;
    s.italic = chkBoxItalic->isChecked();
    s.bold = chkBoxBold->isChecked();
    s.useFont = chkBoxUseFont->isChecked();
    s.preview = chkBoxPreview->isChecked();
    s.text = memoText->toPlainText().toStdString();
    // Each field goes into the static settings first; the profile's save, if installed, then sees
    // them all.
    if (profileLink().save) profileLink().save(s);
}

bool TFontWindow::hookEvent(QObject* receiver, QEvent* event)
{
    // Only events for the target window's canvas are considered, and none while a combo list is
    // open.
    if (!targetDW || receiver != targetDW->canvas() || isComboDropped()) return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return false;
    const auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() != Qt::LeftButton) return false;
    // The press moves the text; the canvas sees none of the click.
    if (t == QEvent::MouseButtonPress)
        setDstPos(drawProcs::convToCanvasPosEx(*targetDW, targetDW->canvas()->toView(m->position())));
    // Left press, release and double-click are all swallowed; only the press moves the text,
    // mapped from the canvas view to canvas coordinates.
    return true;
}

// ---- the tool

namespace textTool {

STextToolSettings& settings()
{
    // Lives for the program's lifetime, so settings carry over between windows.
    static STextToolSettings s;
    return s;
}

// The replaced link is handed back, so the caller can put it back later.
SProfileLink installProfile(SProfileLink link) { return std::exchange(profileLink(), std::move(link)); }

TRunModal& runModal()
{
    // runLocal by default; assigning through the returned reference replaces it.
    static TRunModal run = runLocal;
    return run;
}

void textLDown(TDrawWindow* w, uint32_t, const TPoint* pos)
{
    if (!w || !pos || !w->paper()) return;
    const TToolSubKind tsk = w->currentSubKind();
    // Only the fill-text and select-text sub-kinds open the window; select-text targets the mask.
    if (tsk != tskFillText && tsk != tskSelectText) return;
    // The window lives on the stack for this call only and is parented to the document window.
    TFontWindow dlg(w, w);
    dlg.setTargetMask(tsk == tskSelectText);
    dlg.setDstPos(drawProcs::convToCanvasPosEx(*w, *pos));
    const TRunModal& run = runModal();
    // With no runner installed the window is never shown; the run's result is not used.
    if (run) run(dlg, [&dlg](QObject* o, QEvent* e) { return dlg.hookEvent(o, e); });
    w->host().refreshPalette(w, false, true);
}

}  // namespace textTool
