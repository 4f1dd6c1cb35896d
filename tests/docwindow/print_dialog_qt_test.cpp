// The print layout dialog driven with clicks, keys and drags on a PDF
// printer: sizes and scales in printer pixels, the fit with repeats, unit
// changes, the position after a drag, what is written back on each button,
// and the sheet preview placing the picture where the printed page does.
#include "docwindow/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/num_controls.h"
#include "document/layer_data.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "docwindow/print_commands.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "raster/length_units.h"
#include "tests/docwindow/pdf_page.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Appearance is set up once before every test in the binary and finalised after the last one.
struct AppearanceEnv : ::testing::Environment {
    void SetUp() override { Appearance::initAppearance(); }
    void TearDown() override { Appearance::finalAppearance(); }
};
// The environment is registered during static initialisation, and gtest then owns it.
[[maybe_unused]] ::testing::Environment* const appearanceEnv = ::testing::AddGlobalTestEnvironment(new AppearanceEnv);

// Each test gets an A4 PDF printer at 600 dpi, and any message the code shows is collected in
// boxes->shown.
struct PrintDialog : papertest::PaperEnvTest {
    std::string dir = testsupport::makeTempDir("print_dialog");
    QPrinter printer{QPrinter::HighResolution};
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};

    void SetUp() override
    {
        PaperEnvTest::SetUp();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir + "/page.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // At 600 dpi, a 1000-pixel picture at 100 ppi is 10 inches, or 6000 printer pixels.
        printer.setResolution(600);
    }
    // placed builds a manual, centred layout at the given scale.
    static TPrintValue placed(float scale)
    {
        TPrintValue v;
        v.Auto = false;
        v.Center = true;
        v.Scale = scale;
        return v;
    }
    // Key clicks need a shown, active window. Ctrl+A and Backspace clear the field, and Tab moves
    // the focus off it so the typed value takes effect.
    static void typeInto(QWidget* dlg, QWidget* e, const char* text)
    {
        if (!dlg->isVisible()) dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    // The click lands 6 pixels from the left edge at mid-height, where the check box sits.
    static void tick(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    // Setting the index fires the combo's change signal, as a user's pick would.
    static void pick(QComboBox* c, int i) { c->setCurrentIndex(i); }
};

TEST_F(PrintDialog, OneCopyAtThePicturesResolution)
{
    TFormPrint d(printer);
    ASSERT_TRUE(d.prepare(placed(1.0f), QSize(1000, 500), 100));
    EXPECT_NEAR(d.FPrintSize.width(), 6000.0, 1e-3);
    EXPECT_NEAR(d.FPrintSize.height(), 3000.0, 1e-3);
    EXPECT_NEAR(d.Scale.num.Value(), 100.0f, 1e-3);
    // Unit 1 is the logical per cent: 6 printer pixels per picture pixel reads 600.
    pick(d.Scale.unit, 1);
    EXPECT_NEAR(d.Scale.num.Value(), 600.0f, 1e-3) << "logical per cent: printer pixels per picture pixel";
    pick(d.W.unit, utpixel);
    EXPECT_NEAR(d.W.num.Value(), 6000.0f, 1e-2);
    // Centred on the sheet.
    EXPECT_NEAR(d.FPrintOffset.x(), (d.FPrinterInfo.Physical.width() - 6000.0) / 2, 1e-3);
    // X cannot be edited while Center is on.
    EXPECT_FALSE(d.X.edit->isEnabled());

    // No picture or no printer: no dialog, the layout untouched.
    TPrintValue v = placed(2.0f);
    // A picture of zero width returns 2 at once, the same value as Cancel below.
    EXPECT_EQ(DlgPrint::showPrintDialog(nullptr, printer, v, QSize(0, 10), 100, {}), 2);
    QPrinter none;
    none.setPrinterName(QStringLiteral("no such printer"));
    // This check runs only when Qt reports the named printer invalid.
    if (!none.isValid()) EXPECT_EQ(DlgPrint::showPrintDialog(nullptr, none, v, QSize(10, 10), 100, {}), 2);
    EXPECT_EQ(v.Scale, 2.0f);
}

// A square picture is fitted automatically, with two copies side by side.
TEST_F(PrintDialog, AutoFitWithTwoCopiesAcross)
{
    TFormPrint d(printer);
    ASSERT_TRUE(d.prepare(placed(1.0f), QSize(400, 400), 100));
    d.show();
    tick(d.ChkRepeat);
    typeInto(&d, d.EdtRepeatX, "2");
    tick(d.ChkAutoSize);
    EXPECT_TRUE(d.ChkCenter->isChecked());
    // Auto size forces centring and locks the Center box.
    EXPECT_FALSE(d.ChkCenter->isEnabled());
    EXPECT_FALSE(d.W.edit->isEnabled());
    const QRect pr = d.FPrinterInfo.Printable;
    // Two copies side by side share the printable width.
    EXPECT_NEAR(d.FPrintSize.width(), pr.width() / 2.0, 1e-3) << "half the printable width";
    EXPECT_NEAR(d.FPrintSize.height(), d.FPrintSize.width(), 1e-3) << "the square stays square";
    const QSize sheet = d.FPrinterInfo.Physical;
    // Centred on the physical sheet, both margins plus two copies fill its width.
    EXPECT_NEAR(d.FPrintOffset.x() * 2 + 2 * d.FPrintSize.width(), sheet.width(), 1e-3);
    EXPECT_NEAR(d.FPrintOffset.y() * 2 + d.FPrintSize.height(), sheet.height(), 1e-3);

    TPrintValue v;
    ASSERT_TRUE(d.writeBack(v));
    EXPECT_EQ(v.RepeatX, 2);
    EXPECT_EQ(v.RepeatY, 1);
    EXPECT_TRUE(v.Auto && v.Center);
    // Unticking the repeats brings one copy back.
    tick(d.ChkRepeat);
    EXPECT_EQ(d.NumRepeatX.Value(), 1.0f);
    EXPECT_NEAR(d.FPrintSize.width(), std::min(pr.width(), pr.height()), 1e-3);
}

TEST_F(PrintDialog, UnitsKeepThePrintedSize)
{
    TFormPrint d(printer);
    // At 100 ppi, 600 x 300 pixels give 6 x 3 inches, shown first as 152.4 mm.
    ASSERT_TRUE(d.prepare(placed(1.0f), QSize(600, 300), 100));  // 6 x 3 inches
    EXPECT_NEAR(d.W.num.Value(), 152.4f, 1e-3) << "millimetres at first";
    pick(d.W.unit, utinch);
    EXPECT_NEAR(d.W.num.Value(), 6.0f, 1e-4);
    // In inches the field steps by 0.1.
    EXPECT_FLOAT_EQ(d.W.num.Amount, 0.1f);
    EXPECT_NEAR(d.FPrintSize.width(), 3600.0, 1e-3);
    // A height typed in centimetres while the width shows inches.
    pick(d.H.unit, utcm);
    typeInto(&d, d.H.edit, "5");
    // 5 cm is about 1181 printer pixels at 600 dpi.
    EXPECT_NEAR(d.FPrintSize.height(), 5 / 2.54 * 600, 0.5);
    EXPECT_NEAR(d.FPrintSize.width(), 2 * d.FPrintSize.height(), 0.5) << "the aspect follows";
    // The width follows the aspect to 10 cm, about 3.937 inches.
    EXPECT_NEAR(d.W.num.Value(), 10 / 2.54f, 1e-3);
    // A width too large for the size limits is held to 1000 mm.
    pick(d.W.unit, utmm);
    typeInto(&d, d.W.edit, "5000");
    // The value is clamped to 1000 mm.
    EXPECT_NEAR(d.W.num.Value(), 1000.0f, 1e-3);
}

TEST_F(PrintDialog, DragMovesThePictureAndEachButtonWritesBackOrNot)
{
    TPrintValue v = placed(1.0f);
    int result = DlgPrint::showPrintDialog(nullptr, printer, v, QSize(200, 100), 100, {}, [&](QDialog* dlg) {
        auto& d = static_cast<TFormPrint&>(*dlg);
        d.show();
        tick(d.ChkCenter);
        EXPECT_TRUE(d.X.edit->isEnabled());
        // The drag starts at the centre of the picture's box in the preview.
        const QPoint from = d.FWorkRect.center();
        QTest::mousePress(d.BoxPreview, Qt::LeftButton, {}, from);
        QTest::mouseMove(d.BoxPreview, from + QPoint(10, 20));
        QTest::mouseRelease(d.BoxPreview, Qt::LeftButton, {}, from + QPoint(10, 20));
        // The position fields show where the picture went.
        EXPECT_NEAR(d.X.num.Value(), zBUnit::convertUnit(utpixel, utmm, float(d.FPrintOffset.x()), 600), 1e-3);
        QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
        return d.result();
    });
    // Cancel returns 2.
    EXPECT_EQ(result, 2);
    // placed left Center on, and Cancel writes nothing back.
    EXPECT_TRUE(v.Center) << "Cancel stores nothing";

    float left = 0;
    result = DlgPrint::showPrintDialog(nullptr, printer, v, QSize(200, 100), 100, {}, [&](QDialog* dlg) {
        auto& d = static_cast<TFormPrint&>(*dlg);
        d.show();
        // Unticking Center unlocks X so it can be typed.
        tick(d.ChkCenter);
        typeInto(&d, d.X.edit, "30");
        typeInto(&d, d.Scale.edit, "250");
        left = float(d.FPrintOffset.x());
        // BtnEnd stores the layout without printing.
        QTest::mouseClick(d.BtnEnd, Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(result, DlgPrint::mrSettingsEnd);
    EXPECT_FALSE(v.Center);
    EXPECT_NEAR(v.Left, 30.0f, 1e-3);
    // 30 mm at 600 dpi is about 708.7 printer pixels.
    EXPECT_NEAR(left, 30 / 25.4 * 600, 1e-2);
    // 250 per cent is stored as a scale of 2.5.
    EXPECT_NEAR(v.Scale, 2.5f, 1e-5);
    EXPECT_FALSE(QFile::exists(printer.outputFileName())) << "settings done prints nothing";
}

TEST_F(PrintDialog, PageSetupReadsThePrinterAgainAndKeepsTheLayout)
{
    TFormPrint d(printer);
    ASSERT_TRUE(d.prepare(placed(1.5f), QSize(300, 200), 100));
    const QSize a4 = d.FPrinterInfo.Physical;
    // The hook stands in for the page set-up dialog; returning true accepts the change to
    // landscape.
    d.OnPageSetup = [](QPrinter& p) {
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    d.show();
    QTest::mouseClick(d.BtnSetup, Qt::LeftButton);
    // The printer is read again after set-up, so the sheet is now A4 turned.
    EXPECT_EQ(d.FPrinterInfo.Physical, a4.transposed());
    EXPECT_TRUE(d.FPrinterInfo.Landscape);
    EXPECT_GT(d.FInnerRect.width(), d.FInnerRect.height()) << "the sheet preview turned";
    TPrintValue v;
    ASSERT_TRUE(d.writeBack(v));
    // The layout survives the set-up: scale 1.5, still centred.
    EXPECT_NEAR(v.Scale, 1.5f, 1e-5);
    EXPECT_TRUE(v.Center);
    // A set-up left with Cancel changes nothing.
    int asked = 0;
    // A hook returning false counts as Cancel, so nothing is read again.
    d.OnPageSetup = [&](QPrinter&) { return ++asked, false; };
    QTest::mouseClick(d.BtnSetup, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d.FPrinterInfo.Landscape);
}

TEST_F(PrintDialog, TheSheetPreviewMatchesThePrintedPage)
{
    Paper::initPixelProcs();
    std::unique_ptr<TPaper> paper = makePaper(120, 80, true, true);
    ASSERT_TRUE(paper);
    paper->m_paperDPI = 100;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) paper->getLayerData(0)->imageTC->setPixel(x, y, x < 60 ? 0xFF2050C0u : 0xFFE0A020u);
    paper->UpdateVRAM(false, true);
    TPrintValue v = placed(1.0f);
    v.RepeatX = 2;
    QRect work, inner;
    QSize sheet;
    int dialogs = 0;
    const bool printed = printCmds::PrintPreview(nullptr, *paper, v, printer, [&](QDialog* dlg) {
        // The first call is the layout dialog; any later call is the system print dialog, answered
        // with 1.
        if (++dialogs > 1) return 1;  // the system print dialog
        auto& d = static_cast<TFormPrint&>(*dlg);
        d.show();
        tick(d.ChkCenter);
        typeInto(&d, d.X.edit, "20");
        typeInto(&d, d.Y.edit, "35");
        typeInto(&d, d.Scale.edit, "180");
        // The press lands 8 preview pixels inside the picture's top-left corner, then the picture
        // is dragged by (7, 12).
        const QPoint from = d.FWorkRect.topLeft() + QPoint(8, 8);
        QTest::mousePress(d.BoxPreview, Qt::LeftButton, {}, from);
        QTest::mouseMove(d.BoxPreview, from + QPoint(7, 12));
        QTest::mouseRelease(d.BoxPreview, Qt::LeftButton, {}, from + QPoint(7, 12));
        work = d.FWorkRect;
        inner = d.FInnerRect;
        sheet = d.FPrinterInfo.Physical;
        // The preview shows the picture's colours where it lies.
        EXPECT_EQ(d.FWork.pixel(work.left() + 2, work.center().y()), 0xFF2050C0u);
        // Just left of the middle lies the orange end of the first copy.
        EXPECT_EQ(d.FWork.pixel(work.left() + work.width() / 2 - 2, work.center().y()), 0xFFE0A020u);
        EXPECT_EQ(d.FWork.pixel(work.left() + work.width() / 2 + 2, work.center().y()), 0xFF2050C0u) << "the second copy";
        EXPECT_TRUE(d.grab().save(QCoreApplication::applicationDirPath() + "/print_dialog.png"));
        QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(printed);
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(v.Center);
    EXPECT_EQ(v.RepeatX, 2);

    QFile f(printer.outputFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const double pageW = 595.0, pageH = 842.0;  // A4 in points
    const std::vector<QRectF> drawn = pdftest::imageBoxes(pdftest::pageContents(f.readAll()), pageH);
    // Two repeats make two image boxes on the page.
    ASSERT_EQ(drawn.size(), 2u);
    // The block of copies on the page, in preview pixels of the sheet.
    const QRectF block = drawn[0].united(drawn[1]);
    // These factors take PDF points to preview pixels of the sheet's inner rectangle.
    const double kx = inner.width() / pageW, ky = inner.height() / pageH;
    const QRectF shown(inner.left() + block.left() * kx, inner.top() + block.top() * ky, block.width() * kx,
                       block.height() * ky);
    EXPECT_NEAR(shown.left(), work.left(), 1.0);
    EXPECT_NEAR(shown.top(), work.top(), 1.0);
    EXPECT_NEAR(shown.width(), work.width(), 1.0);
    EXPECT_NEAR(shown.height(), work.height(), 1.0);
    // And exactly where the stored layout says, at 1.8 times the picture's size.
    EXPECT_NEAR(block.left(), v.Left / 25.4 * 72, 0.5);
    EXPECT_NEAR(block.top(), v.Top / 25.4 * 72, 0.5);
    // 120 pixels at 100 ppi, times 1.8, is 155.52 points wide; 80 pixels give 103.68 points high.
    EXPECT_NEAR(drawn[0].width(), 120 / 100.0 * 1.8 * 72, 0.5);
    EXPECT_NEAR(drawn[0].height(), 80 / 100.0 * 1.8 * 72, 0.5);
    // The sheet's 600 dpi pixel width comes to about 595 points, the A4 width.
    EXPECT_NEAR(sheet.width() / 600.0 * 72, pageW, 1.0);
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
