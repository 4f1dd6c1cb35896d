// The main window's calls into its document windows, and the host the
// document windows see of the main window and its palette.
#include "shell/main_form_docs.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "brush/tablet.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "docwindow/transform_window.h"
#include "docwindow/draw_window_host.h"
#include "document/mask_mngr.h"
#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/paper.h"
#include "platform/message_box.h"
#include "platform/zb_config.h"
#include "raster/my_file.h"
#include "recording/clipboard_exchange.h"
#include "recording/event_packet11.h"
#include "recording/image_file.h"
#include "recording/psd_exchange.h"
#include "recording/qzb_file.h"
#include "recording/zbi_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/app_profile.h"
#include "shell/event_commands.h"
#include "shell/main_form.h"
#include "shell/open_kinds.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace mainDocs {

namespace {

TDrawWindow* AC(const TMainForm& m) { return qobject_cast<TDrawWindow*>(m.activeSubWindow()); }

// The document windows' view of the main window.
// The palette takes window w; only one free transform at a time, so the
// window it leaves drops its own.
void paletteTakes(TMainForm& m, TDrawWindow* w)
{
    if (auto* old = qobject_cast<TDrawWindow*>(m.tool()->FWindow);
        old && old != w && drawTransform::isFreeTransform(*old))
        drawTransform::transformEnd(*old, false);
    m.tool()->SetWindow(w);
}

class TDocHost : public IDrawWindowHost {
public:
    explicit TDocHost(TMainForm& m) : m_main(m) {}
    TToolSubKind toolSubMode() const override { return m_main.tool()->FToolSubMode; }
    void changeToolSubMode(TToolSubKind tsk) override { m_main.tool()->ChangeToolSubMode(tsk, false); }
    void setMainTimerEnabled(bool on) override
    {
        if (on) m_main.Timer1->start();
        else m_main.Timer1->stop();
    }
    bool modalLoop() const override { return m_main.bModalLoop; }
    bool batchMode() const override { return zbConfig::isBatchMode(); }
    bool tabletRecognised() const override
    {
        return m_main.Ftablet && m_main.Ftablet->isEnable() && m_main.Ftablet->m_recognition;
    }
    void outputStatusZoom(float percent) override { m_main.outputStatusZoom(percent); }
    void outputStatusRot(float degree) override { m_main.outputStatusRot(degree); }
    void outputStatus() override { m_main.outputStatus(); }
    void clearStatus() override
    {
        // The hint goes too: it may tell a closed document's replay progress.
        for (eStatusItem i : {stiZoom, stiRot, stiReso, stiHint}) m_main.outputStatusText({}, i);
    }
    float penRadius() const override { return m_main.tool()->NumNibRadius.Value(); }
    void setPenRadius(float r) override
    {
        m_main.tool()->NumNibRadius.SetValue(r);
        m_main.tool()->DispatchPaintParam();
    }
    sSize ghostSize() const override
    {
        const QSize g = m_main.tool()->FGhostSize;
        return sSize{g.width(), g.height()};
    }
    float penRadiusRange() const override { return m_main.tool()->NumNibRadius.ValueMax(); }
    void beep() override { QApplication::beep(); }
    const SDrawWindowProfile& profile() const override
    {
        const CAppProfile& p = appProfile();
        SDrawWindowProfile& d = const_cast<SDrawWindowProfile&>(m_profile);
        d.useZoomAntialias = p.useZoomAntialias;
        d.PlayAntiOff = p.PlayAntiOff;
        d.showScrollBar = p.showScrollBar;
        d.useAutoScroll = p.useAutoScroll;
        d.useRBtnPicker = p.useRBtnPicker;
        d.BrushGhost = p.BrushGhost;
        d.ShowGhostCenter = p.ShowGhostCenter;
        d.UseGrabCtrl = p.UseGrabCtrl;
        d.titleFullpath = p.titleFullpath;
        d.mouseMBtnFunc = std::clamp(p.mouseMBtnFunc, 0, 10);
        d.EnbAutoSize = int32_t(p.EnbAutoSize);
        d.GridColor = p.GridColor;
        d.UseOldShortCut = p.UseOldShortCut;
        d.childWinMax = p.childWinMax;
        return m_profile;
    }
    void setChildWinMax(bool on) override { appProfile().childWinMax = on; }
    void displayChanged(TDrawWindow*) override { m_main.tool()->UpdateNavigatorView(); }
    // A paper that gets ready binds its window to the palette; one that
    // stops being ready lets the palette go when it holds that window.
    void paperReadyChanged(TDrawWindow* w, bool ready) override
    {
        TToolForm* t = m_main.tool();
        if (!t || m_main.bDestroying) return;
        if (ready)
            paletteTakes(m_main, w);
        else if (t->FWindow == w)
            t->SetWindow(nullptr);
    }
    bool isPaletteWindow(const TDrawWindow* w) const override { return m_main.tool() && m_main.tool()->FWindow == w; }
    int32_t paletteWidth() const override { return m_main.tool() ? m_main.tool()->frameGeometry().width() : 0; }
    TWinTab32* tablet() const override { return m_main.Ftablet.get(); }
    void setForegroundColor(uint32_t color) override { m_main.tool()->SetForegroundColor(color); }
    void setBackgroundColor(uint32_t color) override { m_main.tool()->SetBackgroundColor(color); }
    void setMoveOkEnabled(bool on) override
    {
        if (m_main.tool()) m_main.tool()->SetMoveOkEnabled(on);
    }
    void outputStatusHint(const std::string& text) override { m_main.outputStatusText(text, stiHint); }
    void updateInformation(TDrawWindow* w, float x, float y, TInfomationUpdateOption option) override
    {
        TToolForm* t = m_main.tool();
        if (t && w && t->FWindow == w) t->UpdateInfomationView(w, x, y, option);
    }
    void refreshPalette(TDrawWindow*, bool, bool) override { refreshPaletteViews(m_main, true); }
    bool saveDocumentAs(TDrawWindow* w) override
    {
        // The save dialog works on the active document: the one being
        // closed comes to the front first, so the user sees what is saved.
        if (!w) return false;
        if (m_main.mdiArea()->activeSubWindow() != w) m_main.mdiArea()->setActiveSubWindow(w);
        return m_main.AC() == w && m_main.doSaveAs();
    }
    IGrabberControl* grabberControl() const override { return m_main.tool() ? m_main.tool()->grabberControl() : nullptr; }

private:
    TMainForm& m_main;
};

std::unique_ptr<TDocHost>& hostStore()
{
    static std::unique_ptr<TDocHost> h;
    return h;
}

IDrawWindowHost* hostOf(TMainForm& m)
{
    auto& h = hostStore();
    if (!h) h = std::make_unique<TDocHost>(m);
    return h.get();
}

}  // namespace

SDocFacts activeFacts(const TMainForm& m, bool withMemory)
{
    SDocFacts f;
    TDrawWindow* dw = AC(m);
    if (!dw) return f;
    f.exists = true;
    f.stroking = dw->isStrokingNow();
    f.replaying = dw->m_eventPlaying;
    f.sizeMove = dw->m_bSizeMove;
    f.canRefresh = dw->canRefreshView();
    if (hostStore()) f.lastStroke = hostStore()->m_lastStroke;
    if (TPaper* p = dw->paper()) {
        f.paperReady = p->getLayerCount() >= 1 && p->maskMngr && p->maskMngr->getMaskCount() >= 1;
        f.networkMode = p->m_paperMode == PM_NETWORK;
        f.normalMode = p->m_paperMode == PM_NORMAL;
        f.width = p->getPaperSize().x;
        f.height = p->getPaperSize().y;
        if (!withMemory) return f;
        int64_t layer = 0, undo = 0;
        const int64_t all = p->UsedMemory(layer, undo);
        f.memAll = uint64_t(std::max<int64_t>(all, 0));
        f.memLayer = uint64_t(std::max<int64_t>(layer, 0));
        f.memUndo = uint64_t(std::max<int64_t>(undo, 0));
    }
    return f;
}

QWidget* activeClient(const TMainForm& m)
{
    TDrawWindow* dw = AC(m);
    return dw ? static_cast<QWidget*>(dw->canvas()) : nullptr;
}

void bindPalette(TMainForm& m)
{
    TToolForm* t = m.tool();
    t->Host.updateEventProcs = [&m](bool forceEnd) {
        if (TDrawWindow* dw = AC(m)) dw->updateEventProcs(forceEnd);
    };
    t->Host.zoomAuto = [&m](bool resetRotation) {
        if (TDrawWindow* dw = AC(m)) {
            if (resetRotation) dw->RotToNormal();
            dw->ZoomAuto(false, true);
        }
    };
    t->Host.zoomOne = [&m](bool resetRotation) {
        if (TDrawWindow* dw = AC(m)) {
            if (resetRotation) dw->RotToNormal();
            dw->changeZoom(1, 1, false);
        }
    };
    t->Host.isFreeTransform = [&m] { return m.canFreeTransform(); };
    t->Host.askTransformEnd = [&m] {
        if (TDrawWindow* dw = AC(m)) drawTransform::askTransformEnd(*dw);
    };
    QObject::connect(m.mdiArea(), &QMdiArea::subWindowActivated, &m, [&m](QMdiSubWindow* w) {
        paletteTakes(m, qobject_cast<TDrawWindow*>(w));
        m.UpdateEnable(true);
        // The commands follow the document now active (its keys at once).
        m.updateCommands();
    });
}

void unbind(TMainForm&) { hostStore().reset(); }

namespace {

std::string formatText(int id, const std::string& path, int code)
{
    char buf[4096];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), path.c_str(), code);
    return buf;
}

// The whole file; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

gdll::TImageFileType imageTypeOf(openKinds::EOpenKind k)
{
    switch (k) {
    case openKinds::EOpenKind::bmp: return gdll::TImageFileType::bmp;
    case openKinds::EOpenKind::jpeg: return gdll::TImageFileType::jpeg;
    case openKinds::EOpenKind::png: return gdll::TImageFileType::png;
    default: return gdll::TImageFileType::none;
    }
}

// A picture becomes a new window's one-layer document of its size and
// resolution, recorded so that the document's events replay it. From the
// clipboard it takes the copied layer's attributes, and a copied selection's
// box becomes the canvas, the layer placed where it lay. A picture larger
// than 10000 pixels on a side keeps its top-left 10000. spent: the same
// picture when the caller is done with it, so that its rows go as the layer
// takes them.
TDrawWindow* windowFromImage(TMainForm& m, const std::string& name, const TMTC& whole, int dpi, bool fromClipboard,
                             TMTC* spent = nullptr)
{
    constexpr int32_t kMaxSide = 10000;
    const int32_t w = std::min<int32_t>(whole.m_dwWidth, kMaxSide), h = std::min<int32_t>(whole.m_dwHeight, kMaxSide);
    if (!TPaper::isPaperSizeValid(w, h)) return nullptr;
    TMTC cut;
    const bool cutting = w != whole.m_dwWidth || h != whole.m_dwHeight;
    if (cutting && (!cut.Resize(w, h) || !cut.copyArea(&whole, TPoint{0, 0}, sBox{.x = 0, .y = 0, .w = w, .h = h})))
        return nullptr;
    const TMTC& img = cutting ? cut : whole;
    TMTC* done = cutting ? &cut : spent;
    std::function<void(int32_t, int32_t)> rowsTaken;
    if (done) rowsTaken = [done](int32_t y0, int32_t y1) { done->releaseRows(y0, y1); };
    SOlyHeader hdr{};
    std::u16string title;
    bool withHdr = false;
    sSize canvas{w, h};
    if (fromClipboard) {
        const platform::TWindowHandle owner(&m);
        // Attributes from elsewhere are used only when they describe a canvas
        // the picture covers.
        withHdr = zbClip::pasteLayerAttr(owner, hdr, title) && hdr.viewSize.x >= 1 && hdr.viewSize.y >= 1 &&
                  hdr.viewSize.x <= w && hdr.viewSize.y <= h;
        if (withHdr) {
            canvas = hdr.viewSize;
        } else {
            hdr = SOlyHeader{};
            hdr.flags = 1;
            hdr.mode = LM_STD;
            hdr.trans = 255;
            hdr.imgSize = hdr.viewSize = sSize{w, h};
            hdr.bgCol = getLayerModeBgColor(LM_STD);
            title.clear();
        }
        sBox box{};
        if (zbClip::pasteClipBox(owner, box)) {
            const TPoint at = withHdr ? hdr.viewPos : TPoint{0, 0};
            const int64_t x0 = std::max<int64_t>(int64_t(box.x) + at.x, 0), y0 = std::max<int64_t>(int64_t(box.y) + at.y, 0);
            const int64_t x1 = std::min<int64_t>(int64_t(box.x) + at.x + box.w, w);
            const int64_t y1 = std::min<int64_t>(int64_t(box.y) + at.y + box.h, h);
            if (box.w > 0 && box.h > 0 && x0 < x1 && y0 < y1) {
                canvas = sSize{int32_t(x1 - x0), int32_t(y1 - y0)};
                hdr.viewPos = TPoint{int32_t(x0), int32_t(y0)};
                hdr.viewSize = canvas;
                withHdr = true;
            }
        }
    }
    const SOlyHeader* hp = withHdr ? &hdr : nullptr;
    const char16_t* nm = withHdr && !title.empty() ? title.c_str() : nullptr;
    return TDrawWindow::createLoaded(m.mdiArea(), hostOf(m), [&](TPaper& p, TFlowImage* flow) {
        if (!p.eventEditCreate(name, flow, canvas.x, canvas.y, w, h, dpi > 0 ? dpi : 72, false, true)) return false;
        const int32_t idx = p.ActiveLayer();
        // Pasted as a replay pastes it.
        if (p.eventMngr && p.eventMngr->isRecording() && !p.eventMngr->pushEventImage(idx, &img, hp, nm, 5)) return false;
        if (!p.eventLayerPaste(flow, idx, &img, hp, nm, false, rowsTaken)) return false;
        p.EventLayerActive(flow, idx);
        p.UpdateVRAM(true, true);
        return true;
    });
}

// A picture that does not open is told with the imaging library's code (3
// unreadable, 4 damaged, 5 too large, 6 out of memory), whichever way it came.
TDrawWindow* openImageFile(TMainForm& m, const std::string& path, gdll::TImageFileType type)
{
    std::vector<uint8_t> bytes = fileBytes(path);
    int dpi = 0;
    gutil::GDllErr err = gutil::GDLLERR_OPEN;
    std::unique_ptr<TMTC> img =
        bytes.empty() ? nullptr : gdll::imageFromMemory(type, bytes.data(), bytes.size(), &dpi, &err);
    std::vector<uint8_t>().swap(bytes);  // the file is not needed while the document is made
    TDrawWindow* dw = nullptr;
    if (img) {
        dw = windowFromImage(m, path, *img, dpi, false, img.get());
        if (!dw) err = TPaper::isPaperSizeValid(int32_t(img->m_dwWidth), int32_t(img->m_dwHeight))
                           ? gutil::GDLLERR_MEMORY
                           : gutil::GDLLERR_TOO_LARGE;
    }
    if (!dw) zbConfig::showWarning(formatText(zbStr::S_OPEN_READ_FAILED, path, int(err)));
    return dw;
}

// The native layered file; a read error is shown with the reader's code.
// damaged: the file opened with a read error, so only part of it is shown.
TDrawWindow* openNativeFile(TMainForm& m, const std::string& path, bool& damaged)
{
    int code = 0, chunkCode = 0;
    TDrawWindow* dw = TDrawWindow::createLoaded(m.mdiArea(), hostOf(m), [&](TPaper& p, TFlowImage*) {
        code = zbiFile::loadZBI(path, p, &chunkCode);
        if (code != 0) return false;
        p.ungroupAllLayers();
        p.disposeUndoAll();
        return true;
    });
    if (!dw) zbConfig::showWarning(formatText(zbStr::S_OPEN_READ_FAILED, path, code != 0 ? code : 1));
    damaged = dw && chunkCode != 0;
    return dw;
}

// A PSD file layer by layer; a read error is shown with the reader's code.
TDrawWindow* openPSDFile(TMainForm& m, const std::string& path)
{
    int code = 0;
    TDrawWindow* dw = TDrawWindow::createLoaded(m.mdiArea(), hostOf(m), [&](TPaper& p, TFlowImage*) {
        code = psdExchange::importPSD(path, p);
        return code == 0;
    });
    if (!dw)
        zbConfig::showWarning(formatText(code == psdFile::PSD_ERR_COST ? zbStr::S_PSD_COST_REFUSED
                                                                      : zbStr::S_OPEN_READ_FAILED,
                                         path, code != 0 ? code : 1));
    return dw;
}

// A version-1.1 image: its events cannot be continued, so they are dropped.
// Its signature is four 16-bit characters, as its reader reads them.
TDrawWindow* openLegacyImage(TMainForm& m, const std::string& path)
{
    char sig[qzbFile::kSignatureBytes] = {};
    if (TMyFile f; !f.OpenRead(path) || !f.Read(sig, int32_t(sizeof sig))) return nullptr;
    const bool second = std::memcmp(sig, qzbFile::kSignature, sizeof sig) == 0;
    if (!second && std::memcmp(sig, qzbFile::kSignatureV1, sizeof sig) != 0) {
        zbConfig::showWarning(zbRes::loadStr(zbStr::S_V11_UNKNOWN_FORMAT));
        return nullptr;
    }
    TEventPacket events;
    TDrawWindow* dw = TDrawWindow::createLoaded(m.mdiArea(), hostOf(m), [&](TPaper& p, TFlowImage* flow) {
        if (!second) return p.LoadFromFile(flow, path);
        if (!p.LoadFromFile2(flow, path, events)) return false;
        // Version 1.1 knew no transparent pixels: its layers come to the
        // newer levels as those of a finished version-1.1 replay do.
        p.changePaintModeZB1toZB2();
        for (int32_t i = 0; i < p.getLayerCount(); ++i) p.updatePreview(i);
        p.UpdateVRAM(true, true);
        return true;
    });
    if (!dw) {
        zbConfig::showWarning(formatText(zbStr::S_OPEN_READ_FAILED, path, 1));
        return nullptr;
    }
    zbConfig::showWarning(zbRes::loadStr(zbStr::S_V11_NO_APPEND));
    events.EventClear();
    // Its stream would hold only the blank page the reader began with.
    if (TPaper* p = dw->paper(); p && p->eventMngr) p->eventMngr->stopRecording();
    return dw;
}

// The open window showing exactly this path (names differing in letter case
// are different files here).
// The file a path names, links and "." or ".." resolved; empty when it does not exist.
QString sameFileKey(const std::string& path)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).canonicalFilePath();
}

TDrawWindow* findDrawWindow(TMainForm& m, const std::string& path)
{
    // One file under two spellings (a relative name handed over by a second
    // start, a link) is one document. Letter case tells names apart here.
    const QString key = sameFileKey(path);
    for (QMdiSubWindow* w : m.mdiArea()->subWindowList()) {
        auto* dw = qobject_cast<TDrawWindow*>(w);
        if (!dw || dw->filePath.empty()) continue;
        if (dw->filePath == path || (!key.isEmpty() && sameFileKey(dw->filePath) == key)) return dw;
    }
    return nullptr;
}

void showDocument(TMainForm& m, TDrawWindow* dw)
{
    m.mdiArea()->setActiveSubWindow(dw);
    m.tool()->SetWindow(dw);
    m.UpdateEnable(true);
}

// A document just opened or attached: the window was sized to it when made;
// maximised on activation (among maximised windows) it is fitted instead,
// when the automatic fit is on.
void fitDocument(TDrawWindow* dw)
{
    if (!dw->isMaximized() || !dw->CheckZoomAuto()) return;
    if (!dw->ZoomAuto(false, (appProfile().EnbAutoSize & 4) == 0)) dw->initScrollPos();
}

}  // namespace

bool openFile(TMainForm& m, const std::string& path)
{
    TDrawWindow* dw = nullptr;
    TDrawWindow* old = findDrawWindow(m, path);
    if (old) {
        m.mdiArea()->setActiveSubWindow(old);
        if (!old->m_bModified) return true;
        // A modified document is read again only when the user agrees to lose the changes.
        if (zbConfig::confirmDlg(formatText(zbStr::S_CMD_REVERT_ASK, path, 0), platform::mbYesNo) != platform::mrYes)
            return true;
    }
    const bool events = eventCmd::isEventFileName(path);
    if (events) {
        // Event files replay in a new window.
        dw = eventCmd::openEventWindow(m.mdiArea(), hostOf(m), path, false);
        // A version-1.1 stream keeps no name to be found or saved under.
        if (dw && !eventCmd::isLegacyEventFileName(path)) dw->filePath = path;
    } else {
        using openKinds::EOpenKind;
        const EOpenKind kind = openKinds::openKindOfFile(path);
        bool damaged = false;
        switch (kind) {
        case EOpenKind::zbi: dw = openNativeFile(m, path, damaged); break;
        case EOpenKind::qzb11: dw = openLegacyImage(m, path); break;
        case EOpenKind::psd: dw = openPSDFile(m, path); break;
        case EOpenKind::bmp:
        case EOpenKind::jpeg:
        case EOpenKind::png:
            dw = openImageFile(m, path, imageTypeOf(kind));
            break;
        case EOpenKind::unknown: zbConfig::showWarning(formatText(zbStr::S_SAVE_UNSUPPORTED, path, 0)); break;
        }
        if (dw) {
            // A save of what was read of a damaged file must not replace
            // what is left of it unasked: it has no file to go to.
            if (kind != EOpenKind::qzb11 && !damaged) dw->filePath = path;
            if (TPaper* p = dw->paper()) p->m_filename = path;
            dw->updateCaption(false);
        }
    }
    // The old window goes only once the file opened again: a failed reread keeps it.
    if (!dw) return false;
    if (old) {
        old->setModified(false);
        // Once the old window is gone its name is no longer a duplicate.
        if (old->close()) dw->updateCaption(false);
    }
    showDocument(m, dw);
    if (!events) fitDocument(dw);
    return true;
}

QMdiSubWindow* newImageDocument(TMainForm& m, const TMTC& img, int dpi, bool fromClipboard)
{
    TDrawWindow* dw = windowFromImage(m, TDrawWindow::newUntitledName(), img, dpi, fromClipboard);
    if (!dw) return nullptr;
    dw->updateCaption(false);
    showDocument(m, dw);
    fitDocument(dw);
    return dw;
}

TDrawWindow* openEventWindow(TMainForm& m, const std::string& path, bool paused)
{
    TDrawWindow* dw = eventCmd::openEventWindow(m.mdiArea(), hostOf(m), path, paused);
    if (dw) showDocument(m, dw);
    return dw;
}

QMdiSubWindow* createNewDocument(TMainForm& m, int w, int h, const std::string& name, bool transparent, int dpi)
{
    if (!TPaper::isPaperSizeValid(w, h)) return nullptr;
    TDrawWindow* dw = TDrawWindow::createLoaded(m.mdiArea(), hostOf(m), [&](TPaper& p, TFlowImage* flow) {
        return p.EventEditCreate(name, flow, w, h, dpi > 0 ? dpi : 72, false, transparent) &&
               p.EventLayerActive(flow, 0);
    });
    if (!dw) return nullptr;
    if (dw->isMaximized() && dw->CheckZoomAuto()) dw->ZoomAuto(false, (appProfile().EnbAutoSize & 4) == 0);
    dw->UpdateView(true);
    m.mdiArea()->setActiveSubWindow(dw);
    m.tool()->SetWindow(dw);
    m.tool()->DispatchPaintParam();
    if (TPaper* p = dw->paper()) p->switchPaintLevel(m.paintLevel);
    m.UpdateEnable(true);
    return dw;
}

QMdiSubWindow* newDocument(TMainForm& m, int w, int h)
{
    return createNewDocument(m, w, h, TDrawWindow::newUntitledName(), false, 72);
}

bool newFromClipboard(TMainForm& m)
{
    std::unique_ptr<TMTC> img = zbClip::pasteImage(platform::TWindowHandle(&m));
    return img && newImageDocument(m, *img, 0, true);
}

bool canUndo(TMainForm& m, bool redo)
{
    TDrawWindow* dw = AC(m);
    return dw && (redo ? dw->canRedo() : dw->canUndo());
}

void undo(TMainForm& m, bool redo)
{
    TDrawWindow* dw = AC(m);
    if (!dw) return;
    redo ? dw->Redo() : dw->Undo();
    // An undone resize or crop shows in the navigator (and its grabber) at once.
    if (TToolForm* t = m.tool()) t->UpdateNavigatorView();
}

void switchPaintLevel(TMainForm& m, evBrush::ePaintLevel level)
{
    if (TDrawWindow* dw = AC(m)) dw->switchPaintLevel(uint8_t(level));
}

void updateControls(TMainForm& m)
{
    if (TDrawWindow* dw = AC(m)) dw->UpdateControls();
}

void tabletPaint(TMainForm& m, float x, float y, float pressure)
{
    if (TDrawWindow* dw = AC(m)) {
        dw->nowTabletPaint = true;
        dw->doPaint(x, y, pressure, m.GetStroke(), true);
    }
}

void tabletStrokeEnd(TMainForm& m, float x, float y)
{
    if (TDrawWindow* dw = AC(m)) dw->chkStrokeEnd(x, y, m.GetStroke(), true, true);
}

void setAutoScroll(TMainForm& m, bool on)
{
    if (TDrawWindow* dw = AC(m))
        if (QTimer* t = dw->TimerAutoScroll()) on ? t->start() : t->stop();
}

void replayStep(TMainForm& m)
{
    // Replays of event files step here.
    if (TDrawWindow* dw = AC(m)) eventCmd::replayTick(*dw);
}
void refreshPaletteViews(TMainForm& m, bool masks)
{
    TToolForm* t = m.tool();
    if (!t) return;
    t->UpdateNavigatorView();
    t->UpdateLayerView();
    if (masks) t->UpdateMaskView();
}
void animateAllWindows(TMainForm& m)
{
    for (QMdiSubWindow* w : m.mdiArea()->subWindowList())
        if (auto* dw = qobject_cast<TDrawWindow*>(w)) dw->Timer1Timer();
}

void activateWindow(TMainForm& m, bool)
{
    // Whatever the pointer or the keys held ends; the current tool's input starts afresh.
    if (TDrawWindow* dw = AC(m)) dw->updateEventProcs(true);
}

}  // namespace mainDocs
