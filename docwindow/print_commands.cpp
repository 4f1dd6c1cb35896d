/*
 * Turns a paper into a printable picture and runs the two print commands over it. TPrintLook
 * switches the paper to its print look for as long as it lives, and puts back the saved flags when
 * destroyed, so any image taken inside one has that look. printImageOf copies the view buffer into
 * an opaque QImage. PrintPaper shows the system dialog and then prints that image. PrintPreview
 * runs the layout dialog over the same image and calls PrintPaper once the look has been restored.
 */
#include "docwindow/print_commands.h"

#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/paper.h"
#include "docwindow/print_dialog.h"
#include "docwindow/print_paper.h"
#include "platform/zb_config.h"
#include "raster/ttc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace printCmds {

namespace {

// The look the paper prints with, for as long as it lives.
class TPrintLook {
public:
    // Both flags are saved before the switch so the destructor can put back exactly what the paper
    // had. The view is rebuilt at once, so the buffer read next already has the print look.
    explicit TPrintLook(TPaper& p) : FPaper(p), FCanvas(p.bVisCanvasCol), FPattern(p.bVisBGPat)
    {
        FPaper.switchVisCanvasColor(true, false, false);
        FPaper.UpdateVRAM(false, true);
    }
    ~TPrintLook()
    {
        FPaper.switchVisCanvasColor(FCanvas, FPattern, false);
        FPaper.UpdateVRAM(FPaper.isVramDirty(), true);
    }
    TPrintLook(const TPrintLook&) = delete;
    TPrintLook& operator=(const TPrintLook&) = delete;

private:
    TPaper& FPaper;
    bool FCanvas, FPattern;
};

void warnFailed() { zbConfig::showWarning(zbRes::loadString(zbStr::S_PRINT_FAILED)); }

}  // namespace

namespace {
TPrinterProbe g_printerProbe = nullptr;
}

TPrinterProbe setPrinterProbe(TPrinterProbe probe)
{
    return std::exchange(g_printerProbe, probe);
}

bool hasPrinter()
{
    if (g_printerProbe) return g_printerProbe();
    // Asked on every command update: the print system is asked again at most
    // every few seconds.
    static QElapsedTimer age;
    static bool known = false;
    // The first call finds the timer invalid and always asks; later calls reuse the answer for
    // 5000 ms.
    if (!age.isValid() || age.hasExpired(5000)) {
        known = !QPrinterInfo::availablePrinterNames().isEmpty();
        age.start();
    }
    return known;
}

QPrinter& appPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

QImage printImageOf(TPaper& paper)
{
    TPrintLook look(paper);
    const TTC* vram = paper.m_vram.get();
    // A missing or zero-sized buffer gives a null image, which both commands treat as nothing to
    // print.
    if (!vram || vram->m_dwWidth < 1 || vram->m_dwHeight < 1) return {};
    QImage img(vram->m_dwWidth, vram->m_dwHeight, QImage::Format_RGB32);
    if (img.isNull()) return {};
    for (int32_t y = 0; y < vram->m_dwHeight; ++y) {
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        std::memcpy(d, vram->seek(0, y), size_t(vram->m_dwWidth) * 4);
        // The top byte of each buffer pixel is forced to 0xFF, so the RGB32 image is fully opaque.
        for (int32_t x = 0; x < vram->m_dwWidth; ++x) d[x] |= 0xFF000000u;
    }
    return img;
}

bool PrintPaper(QWidget* parent, TPaper& paper, const TPrintValue& v, QPrinter& printer,
                const TShowModal& showModal)
{
    QPrintDialog dlg(&printer, parent);
    // Only 1 goes on to print; every other result counts as a cancel.
    if (showModal(&dlg) != 1) return false;
    const QImage view = printImageOf(paper);
    if (view.isNull()) return false;
    if (!printPaper::printImage(printer, view, paper.m_paperDPI, v)) {
        // Said aloud: a job that printed nothing must not pass for a print.
        warnFailed();
        return false;
    }
    return true;
}

bool PrintPreview(QWidget* parent, TPaper& paper, TPrintValue& v, QPrinter& printer, const TShowModal& showModal)
{
    QImage view;
    int r = mrCancel;
    {
        // The layout dialog's preview shows the picture as it prints.
        TPrintLook look(paper);
        // The outer look is held for the whole dialog. printImageOf's inner look saves the already
        // switched flags and restores them, so the paper keeps the print look until this block
        // closes.
        view = printImageOf(paper);
        if (view.isNull()) return false;
        const int ppi = int(printLayout::printResolution(paper.m_paperDPI));
        // The preview callback reads view by reference; view outlives the dialog, which ends
        // inside this block.
        r = DlgPrint::showPrintDialog(
            parent, printer, v, view.size(), ppi,
            [&view](QImage& img, const QRect& rc, QSize rep, int q) { DlgPrint::drawTiledPreview(view, img, rc, rep, q); },
            showModal);
    }
    // A settings-done result has written v but returns false here. PrintPaper runs after the look
    // is restored and takes its own image inside a fresh look.
    return r == mrOK && PrintPaper(parent, paper, v, printer, showModal);
}

}  // namespace printCmds
