// The window's clipboard commands through the real QClipboard (offscreen:
// within this process), with image/png travelling beside the bitmap, and
// the window's document commands.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstdlib>
#include <fstream>

#include "docwindow/clipboard_cmds.h"
#include "docwindow/doc_commands.h"
#include "platform/qt/qt_clipboard.h"
#include "recording/clipboard_exchange.h"
#include "tests/docwindow/pointer_tools_fixture.h"
#include "tests/support/test_support.h"

namespace {

using tooltest::ToolWindowTest;

// Encodes an image as PNG bytes in memory, as another program might put it on the clipboard.
QByteArray pngOf(const QImage& img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

QImage clipboardPng()
{
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    // Converts to ARGB32 so that pixel() reports alpha. Returns a null image when the clipboard
    // has no MIME data.
    return md ? QImage::fromData(md->data("image/png"), "PNG").convertToFormat(QImage::Format_ARGB32) : QImage();
}

struct ClipboardTest : ToolWindowTest {
    // For each test's lifetime, the window's clipboard calls go through the real QClipboard.
    platform::Scoped<platform::IClipboard> useClipboard{std::make_shared<platform::QtClipboard>()};

    // A window whose layer 1 (active) is clear but for a 2 x 2 square.
    TDrawWindow* openWithSquare()
    {
        // Adds an 8 x 6 standard-mode layer at index 1 with opacity 255, makes it active, and
        // fills a 2 x 2 square that the checks read at (1, 1).
        TDrawWindow* w = openTools(8, 6, tskDrawLocus);
        if (!w) return nullptr;
        TPaper* p = w->paper();
        EXPECT_TRUE(p->eventLayerAdd(w->flowImage(), 1, 8, 6, LM_STD, 255, true, true));
        p->EventLayerActive(w->flowImage(), 1);
        fillRect(w, 1, 1, 1, 2, 2, 0x336699);
        return w;
    }
};

TEST_F(ClipboardTest, CopyLayerOffersPngWithAlphaBesideTheOwnFormats)
{
    TDrawWindow* w = openWithSquare();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(drawClip::copyLayerToClipboard(*w, -1));
    // One layer copy offers PNG, a bitmap and the layer-attribute format side by side.
    const QStringList f = QGuiApplication::clipboard()->mimeData()->formats();
    EXPECT_TRUE(f.contains("image/png"));
    EXPECT_TRUE(f.contains("image/bmp"));
    EXPECT_TRUE(f.contains("application/x-lorvane-zblayerattr"));
    const QImage png = clipboardPng();
    ASSERT_EQ(png.size(), QSize(8, 6));
    EXPECT_EQ(png.pixel(1, 1), qRgba(0x33, 0x66, 0x99, 255));
    // The PNG keeps the square opaque and leaves the rest of the layer fully transparent.
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);

    // Pasted back as a new layer: our own bitmap with its alpha.
    TPaper* p = w->paper();
    // The new layer lands at index 2. Its image is addressed relative to viewPos, so paper point
    // (1, 1) is read at (1 - viewPos.x, 1 - viewPos.y).
    ASSERT_TRUE(p->eventPasteNewLayer(w->flowImage(), true));
    ASSERT_EQ(p->getLayerCount(), 3);
    const CLayerData* ld = p->getLayerData(2);
    EXPECT_EQ(ld->imageTC->PixelGet(1 - ld->viewPos.x, 1 - ld->viewPos.y), 0xFF336699u);
    EXPECT_EQ(ld->imageTC->PixelGet(0 - ld->viewPos.x, 0 - ld->viewPos.y) >> 24, 0u);
    expectReplays(w);
}

// A pasted layer takes the copied layer's initial colour with its other
// attributes, as a new layer and over an existing one alike.
TEST_F(ClipboardTest, PastedLayersTakeTheCopiedInitialColour)
{
    TDrawWindow* w = openWithSquare();
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    CLayerData* src = p->getLayerData(p->ActiveLayer());
    // An initial colour with zero alpha, set before copying, so the test can tell whether the
    // paste carries it.
    src->imageTC->initColor.all = 0x00102030u;
    ASSERT_TRUE(drawClip::copyLayerToClipboard(*w, -1));
    ASSERT_TRUE(p->eventPasteNewLayer(w->flowImage(), true));
    const int32_t pasted = p->getLayerCount() - 1;
    EXPECT_EQ(p->getLayerData(pasted)->imageTC->initColor.all, 0x00102030u);
    expectReplays(w);
}

TEST_F(ClipboardTest, APngFromAnotherProgramPastesWithItsAlpha)
{
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgba(0x11, 0x22, 0x33, 0x80));
    img.setPixel(2, 1, qRgba(0xFF, 0, 0, 255));
    const struct {
        const char* name;
        bool withBmp;  // a 24-bit bitmap of another colour beside it
    } rows[] = {{"PNG only", false}, {"PNG preferred to a 24-bit bitmap", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* md = new QMimeData;
        md->setData("image/png", pngOf(img));
        if (r.withBmp) {
            QByteArray bmp;
            QBuffer buf(&bmp);
            buf.open(QIODevice::WriteOnly);
            QImage other(3, 2, QImage::Format_RGB888);
            other.fill(Qt::green);
            other.save(&buf, "BMP");
            md->setData("image/bmp", bmp);
        }
        // The clipboard takes ownership of md, so the test never deletes it.
        QGuiApplication::clipboard()->setMimeData(md);
        ASSERT_TRUE(zbClip::canPasteImage(nullptr));
        const std::unique_ptr<TMTC> tc = zbClip::pasteImage(nullptr);
        ASSERT_NE(tc, nullptr);
        ASSERT_EQ(tc->m_dwWidth, 3);
        // 0x80112233 packs alpha 0x80 above red 0x11, green 0x22 and blue 0x33, matching the qRgba
        // fill.
        EXPECT_EQ(tc->getColor(0, 0), 0x80112233u);
        EXPECT_EQ(tc->getColor(2, 1), 0xFFFF0000u);

        // Each row uses a fresh window and closes it at the end of the row.
        TDrawWindow* w = openTools(8, 6, tskDrawLocus);
        ASSERT_NE(w, nullptr);
        TPaper* p = w->paper();
        ASSERT_TRUE(p->eventPasteNewLayer(w->flowImage(), true));
        const CLayerData* ld = p->getLayerData(p->ActiveLayer());
        EXPECT_EQ(ld->imageTC->PixelGet(2 - ld->viewPos.x, 1 - ld->viewPos.y), 0xFFFF0000u);
        EXPECT_EQ(ld->imageTC->PixelGet(0 - ld->viewPos.x, 0 - ld->viewPos.y), 0x80112233u);
        // Into the active layer at the origin, as one recorded paste.
        const uint32_t u = units(w);
        // The paste must add exactly one recorded unit.
        ASSERT_TRUE(drawClip::pasteStd(*w));
        EXPECT_EQ(units(w), u + 1);
        expectReplays(w);
        w->close();
    }
    // A damaged PNG pastes nothing rather than anything half read.
    auto* bad = new QMimeData;
    // Only the first 40 bytes of the PNG, so the image data is cut off.
    bad->setData("image/png", pngOf(img).left(40));
    QGuiApplication::clipboard()->setMimeData(bad);
    EXPECT_EQ(zbClip::pasteImage(nullptr), nullptr);

    // The paste readers' fuzz target takes a PNG block after selector 4:
    // its seed and its broken fixture (LORVANE_WRITE_FUZZ_SEEDS=1 writes them).
    const QByteArray png = pngOf(img);
    const struct {
        std::string path;
        QByteArray block;
        bool reads;
    } files[] = {{"fuzz/clip_paste/png_rgba", png, true}, {"bad/clip_png_cut.bin", png.left(40), false}};
    const char* write = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    for (const auto& f : files) {
        // Each file is selector byte 4 followed by the block. The reader is called on the bytes
        // after that selector.
        const QByteArray bytes = QByteArray(1, char(4)) + f.block;
        const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
        EXPECT_EQ(zbClip::imageFromPng(d + 1, size_t(bytes.size() - 1)) != nullptr, f.reads) << f.path;
        // Files are written, overwriting any existing ones, only when the variable is exactly "1".
        if (write && std::string(write) == "1") {
            std::ofstream out(testsupport::dataPath(f.path), std::ios::binary | std::ios::trunc);
            out.write(bytes.constData(), bytes.size());
        }
    }
}

TEST_F(ClipboardTest, PasteWithoutAPictureWarns)
{
    TDrawWindow* w = openTools(8, 6, tskDrawLocus);
    ASSERT_NE(w, nullptr);
    auto* md = new QMimeData;
    // Text alone gives no picture to paste.
    md->setText("no picture");
    QGuiApplication::clipboard()->setMimeData(md);
    const uint32_t u = units(w);
    EXPECT_FALSE(drawClip::pasteStd(*w));
    // One warning box with this exact text, and no recorded unit.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "ビットマップデータがクリップボードにありません!");
    EXPECT_EQ(units(w), u);
}

TEST_F(ClipboardTest, CopyImageIsOpaqueWithoutASelectionAndCutByOne)
{
    TDrawWindow* w = openWithSquare();
    ASSERT_NE(w, nullptr);
    int32_t cw = 0, ch = 0, bits = 0;
    sBox box{};

    // Without a selection, the composed image goes out as a 24-bit bitmap the paper's width wide,
    // with no clip box. The transparent pixel at (0, 0) comes out white.
    ASSERT_TRUE(drawClip::copyVramToClipboard(*w));
    ASSERT_TRUE(zbClip::getClipboardDibSize(nullptr, cw, ch, bits));
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(cw, 8);
    EXPECT_FALSE(zbClip::pasteClipBox(nullptr, box));
    EXPECT_EQ(clipboardPng().pixel(0, 0), qRgba(255, 255, 255, 255));

    // With a selection: 32 bits, clear outside it, and where it lay.
    TPaper* p = w->paper();
    // The selection rectangle covers both corners.
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 1, sFPos{1, 1}, sFPos{3, 2}, matNew, true));
    ASSERT_TRUE(drawClip::copyVramToClipboard(*w));
    ASSERT_TRUE(zbClip::getClipboardDibSize(nullptr, cw, ch, bits));
    EXPECT_EQ(bits, 32);
    ASSERT_TRUE(zbClip::pasteClipBox(nullptr, box));
    EXPECT_EQ(box.x, 1);
    EXPECT_EQ(box.y, 1);
    EXPECT_EQ(box.w, 3);
    EXPECT_EQ(box.h, 2);
    const QImage png = clipboardPng();
    // (0, 0) lies outside the selection and is clear. (3, 2) lies inside it but off the square, so
    // it is opaque white.
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    EXPECT_EQ(png.pixel(1, 1), qRgba(0x33, 0x66, 0x99, 255));
    EXPECT_EQ(png.pixel(3, 2), qRgba(255, 255, 255, 255));

    // A hidden canvas colour is copied as white; the display stays hidden.
    p->eventSelectDelete(w->flowImage(), 1, true);
    p->switchVisCanvasColor(false);
    ASSERT_TRUE(drawClip::copyVramToClipboard(*w));
    EXPECT_EQ(clipboardPng().pixel(0, 0), qRgba(255, 255, 255, 255));
    // Copying does not change the canvas-colour display flag.
    EXPECT_FALSE(p->bVisCanvasCol);
}

TEST_F(ClipboardTest, CopyingAgainReplacesWhatTheLastCopyLeft)
{
    TDrawWindow* w = openWithSquare();
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    sBox box{};
    SOlyHeader hdr{};
    std::u16string title;
    // A composed copy after a layer copy leaves no layer attributes.
    ASSERT_TRUE(drawClip::copyLayerToClipboard(*w, -1));
    ASSERT_TRUE(zbClip::pasteLayerAttr(nullptr, hdr, title));
    // A composed copy replaces all clipboard data, layer attributes included.
    ASSERT_TRUE(drawClip::copyVramToClipboard(*w));
    EXPECT_FALSE(zbClip::pasteLayerAttr(nullptr, hdr, title));
    // A plain layer copy after a selection copy leaves no clip box.
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 1, sFPos{1, 1}, sFPos{3, 3}, matNew, true));
    ASSERT_TRUE(drawClip::copyLayerToClipboard(*w, -1));
    // With a selection, the layer copy carries a clip box. After deselecting, the next copy
    // carries none.
    ASSERT_TRUE(zbClip::pasteClipBox(nullptr, box));
    p->eventSelectDelete(w->flowImage(), 1, true);
    ASSERT_TRUE(drawClip::copyLayerToClipboard(*w, -1));
    EXPECT_FALSE(zbClip::pasteClipBox(nullptr, box));
}

TEST_F(ClipboardTest, TheMaskedCopyHandsBackTheCutOutLayer)
{
    TDrawWindow* w = openWithSquare();
    ASSERT_NE(w, nullptr);
    std::unique_ptr<CLayerData> cut;
    // With no selection, the masked copy fails and returns false.
    EXPECT_FALSE(drawClip::copyLayerToClipboardWithMask(*w, -1, -1, &cut)) << "no selection";
    ASSERT_TRUE(w->paper()->eventSelectRect(w->flowImage(), 1, sFPos{2, 2}, sFPos{4, 4}, matNew, true));
    ASSERT_TRUE(drawClip::copyLayerToClipboardWithMask(*w, -1, -1, &cut));
    ASSERT_NE(cut, nullptr);
    const QImage png = clipboardPng();
    // The selection (2, 2)-(4, 4) overlaps the square only at (2, 2). (1, 1) belongs to the square
    // but lies outside the selection.
    EXPECT_EQ(png.pixel(2, 2), qRgba(0x33, 0x66, 0x99, 255));
    EXPECT_EQ(qAlpha(png.pixel(1, 1)), 0) << "outside the selection";
}

// ---- document commands ----

TEST_F(ToolWindowTest, QuarterTurnsTurnTheDocumentButNotALayer)
{
    TDrawWindow* w = openTools(40, 30, tskDrawLocus);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    fillRect(w, 0, 0, 0, 0, 0, 0x0000FF);
    const uint32_t u = units(w);
    // A quarter turn is refused as a layer command and records nothing.
    EXPECT_FALSE(drawCmds::doLayerCmd(*w, cmdRot90));
    EXPECT_EQ(units(w), u);
    ASSERT_TRUE(drawCmds::doPaperCmd(*w, cmdRot90, true));
    EXPECT_EQ(p->m_paperSize.x, 30);
    EXPECT_EQ(p->m_paperSize.y, 40);
    // On 40 x 30 paper, a clockwise quarter turn moves the pixel at (0, 0) to (29, 0) of the 30 x
    // 40 result.
    EXPECT_EQ(p->getLayerData(0)->imageTC->PixelGet(29, 0), 0xFF0000FFu) << "clockwise";
    // The first 270 turn undoes the 90 turn. The second moves (0, 0) to (0, 39) of a 30 x 40
    // paper.
    ASSERT_TRUE(drawCmds::doPaperCmd(*w, cmdRot270, true));
    ASSERT_TRUE(drawCmds::doPaperCmd(*w, cmdRot270, true));
    EXPECT_EQ(p->getLayerData(0)->imageTC->PixelGet(0, 39), 0xFF0000FFu);
    EXPECT_EQ(units(w), u + 3);
    expectReplays(w);
    // Undo reverts the last 270 turn, giving the paper its 40-pixel width back.
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(p->m_paperSize.x, 40);
    // The extended flip is refused as a paper command, while the plain flip succeeds as a layer
    // command.
    EXPECT_FALSE(drawCmds::doPaperCmd(*w, cmdFlipLREx, false));
    ASSERT_TRUE(drawCmds::doLayerCmd(*w, cmdFlipLR));
}

TEST_F(ToolWindowTest, SizeResolutionAndNewLayerTakeTheirDialogsValues)
{
    // The table swaps row and column of a 3 x 3 grid. For example, anchor 1 (row 0, column 1) maps
    // to 3, and anchor 5 (row 1, column 2) maps to 7.
    const int32_t placements[] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    for (int32_t a = 0; a < 9; ++a) EXPECT_EQ(drawCmds::anchorToPlacement(a), placements[a]);

    TDrawWindow* w = openTools(40, 30, tskDrawLocus);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    fillRect(w, 0, 39, 0, 39, 0, 0xFF0000);
    const uint32_t u = units(w);
    // The callback stands in for the dialog, and returning false means cancelled.
    EXPECT_FALSE(drawCmds::resizePaper(*w, [](SImageSizeValue&) { return false; })) << "cancelled";
    // The top-right anchor keeps the top-right pixel in its corner.
    ASSERT_TRUE(drawCmds::resizePaper(*w, [](SImageSizeValue& v) {
        // The dialog opens with anchor 4. Anchor 2 pins the top-right corner, so the pixel at (39,
        // 0) moves to (49, 0) when the width grows by 10.
        EXPECT_EQ(v.anchor, 4);
        v.width = 50;
        v.height = 35;
        v.anchor = 2;
        return true;
    }));
    EXPECT_EQ(p->m_paperSize.x, 50);
    EXPECT_EQ(units(w), u + 1);
    EXPECT_EQ(shownAt(w, 49, 0), 0xFFFF0000u);

    // Only the resolution changed: stored, not recorded.
    ASSERT_TRUE(drawCmds::changeReso(*w, [](SResolutionValue& v) {
        v.dpi = 300;
        return true;
    }));
    EXPECT_EQ(p->m_paperDPI, 300);
    EXPECT_EQ(units(w), u + 1);
    ASSERT_TRUE(drawCmds::changeReso(*w, [](SResolutionValue& v) {
        v.width = 25;
        v.height = 20;
        return true;
    }));
    EXPECT_EQ(p->m_paperSize.x, 25);
    EXPECT_EQ(units(w), u + 2);

    // A name left at the default lets the paper name the layer.
    std::string offered;
    // The layer title equals the name the dialog offered.
    ASSERT_TRUE(drawCmds::createLayerDlg(*w, [&](TNewLayerValue& v) {
        offered = v.Name;
        return true;
    }));
    EXPECT_EQ(p->getActiveLayerData()->title, offered);
    ASSERT_TRUE(drawCmds::createLayerDlg(*w, [](TNewLayerValue& v) {
        v.Name = "線画";
        v.Opaque = 128;
        return true;
    }));
    EXPECT_EQ(p->getActiveLayerData()->title, "線画");
    EXPECT_EQ(p->getActiveLayerData()->trans, 128);
    // The second created layer lands at index 2 and becomes active.
    EXPECT_EQ(p->ActiveLayer(), 2);
    expectReplays(w);
}

TEST_F(ToolWindowTest, PropertiesDialogsRecordEachChangedAttribute)
{
    TDrawWindow* w = openTools(40, 30, tskDrawLocus);
    ASSERT_NE(w, nullptr);
    TPaper* p = w->paper();
    uint32_t u = units(w);
    EXPECT_FALSE(drawCmds::doLayerInfoWin(*w, [](TLayerOptionValue&) { return false; }));
    ASSERT_TRUE(drawCmds::doLayerInfoWin(*w, [](TLayerOptionValue& v) {
        EXPECT_EQ(v.Opaque, 255);
        v.Name = "下塗り";
        // 0x1C0 is stored as its low byte 0xC0.
        v.Opaque = 0x1C0;  // the low byte counts
        v.LayerMode = LM_MUL;
        return true;
    }));
    // Each changed attribute is recorded as its own unit.
    EXPECT_EQ(units(w), u + 3) << "name, opacity and mode";
    const CLayerData* ld = p->getActiveLayerData();
    EXPECT_EQ(ld->title, "下塗り");
    EXPECT_EQ(ld->trans, 0xC0);
    EXPECT_EQ(ld->mode, LM_MUL);
    // An unchanged dialog records nothing.
    u = units(w);
    ASSERT_TRUE(drawCmds::doLayerInfoWin(*w, [](TLayerOptionValue&) { return true; }));
    EXPECT_EQ(units(w), u);

    // The mask's name and place.
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 0, sFPos{2, 2}, sFPos{6, 6}, matNew, true));
    u = units(w);
    ASSERT_TRUE(drawCmds::DoMaskInfoWin(*w, [](TMaskOptionValue& v) {
        v.Name = "輪郭";
        v.X -= 5;  // the selection moves 5 pixels right
        return true;
    }));
    // Name and place count as two units. After the move, (7, 2) is fully selected and (2, 2) is
    // not.
    EXPECT_EQ(units(w), u + 2);
    EXPECT_EQ(maskAt(w, 7, 2), 255);
    EXPECT_LE(maskAt(w, 2, 2), 0);
    EXPECT_EQ(p->maskMngr->getActiveMask()->title, "輪郭");

    // A layer turned and scaled by its dialogs' values, each recorded.
    u = units(w);
    ASSERT_TRUE(drawCmds::doLayerZoom(*w, [](SLayerZoomValue& v) {
        // The zoom dialog opens at the layer's width of 40.
        EXPECT_EQ(v.width, 40);
        v.width = 20;
        v.height = 15;
        return true;
    }));
    EXPECT_GT(units(w), u);
    ASSERT_TRUE(drawCmds::doLayerRotate(*w, [](float& deg) {
        deg = 90;
        return true;
    }));
    expectReplays(w);
}

}  // namespace
