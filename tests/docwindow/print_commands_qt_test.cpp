// Printing a paper: the page (a PDF here) holds the picture at the size the
// layout gives, in the canvas colour without the pattern; the paper's view
// settings come back; a print that fails says so.
#include "docwindow/print_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "tests/docwindow/pdf_page.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct PrintCommands : papertest::PaperEnvTest {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("print_commands");
    std::unique_ptr<TPaper> paper;

    void SetUp() override
    {
        PaperEnvTest::SetUp();
        Paper::initPixelProcs();
        // 40 x 20 at 100 ppi, transparent, with a red block in the middle.
        paper = makePaper(40, 20, true, true);
        ASSERT_TRUE(paper);
        paper->m_paperDPI = 100;
        CLayerData* ld = paper->getLayerData(0);
        for (int y = 5; y < 15; ++y)
            for (int x = 10; x < 30; ++x) ld->imageTC->setPixel(x, y, 0xFFC81E28u);
        paper->bVisBGPat = true;
        paper->UpdateVRAM(false, true);
    }
    void TearDown() override
    {
        paper.reset();
        PaperEnvTest::TearDown();
    }
    static void toPdf(QPrinter& p, const std::string& file)
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(file));
        p.setPageSize(QPageSize(QPageSize::A4));
    }
};

TEST_F(PrintCommands, ThePictureIsTakenInTheCanvasColourAndTheSettingsComeBack)
{
    const QImage img = printCmds::printImageOf(*paper);
    ASSERT_EQ(img.width(), 40);
    ASSERT_EQ(img.height(), 20);
    EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);  // canvas white, not the pattern
    EXPECT_EQ(img.pixel(20, 10), 0xFFC81E28u);
    EXPECT_FALSE(paper->bVisCanvasCol);
    EXPECT_TRUE(paper->bVisBGPat);
}

TEST_F(PrintCommands, ThePageHoldsThePictureAtTheLayoutsSize)
{
    QPrinter printer(QPrinter::HighResolution);
    const std::string file = dir + "/page.pdf";
    toPdf(printer, file);
    TPrintValue v;
    v.Auto = false;
    v.Center = false;
    v.Left = 25.4f;  // one inch from the left, half an inch from the top
    v.Top = 12.7f;
    v.Scale = 2.0f;
    int dialogs = 0;
    ASSERT_TRUE(printCmds::PrintPaper(nullptr, *paper, v, printer, [&](QDialog*) { return ++dialogs, 1; }));
    EXPECT_EQ(dialogs, 1);
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.contains("/Width 40")) << "the picture at its own pixels";
    EXPECT_TRUE(pdf.contains("/Height 20"));
    // 40 x 20 pixels at 100 ppi, twice: 0.8 x 0.4 inch = 57.6 x 28.8 points,
    // its top-left corner 72 points from the left and 36 from the top.
    // The picture's box on the page in points.
    const std::vector<QRectF> drawn = pdftest::imageBoxes(pdftest::pageContents(pdf), 842.0);  // A4 is 842 points high
    ASSERT_EQ(drawn.size(), 1u);
    const QRectF box = drawn[0];
    EXPECT_NEAR(box.left(), 72.0, 0.01);
    EXPECT_NEAR(box.width(), 57.6, 0.01);
    EXPECT_NEAR(box.height(), 28.8, 0.01);
    EXPECT_NEAR(box.top(), 36.0, 0.01);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_FALSE(paper->bVisCanvasCol);
}

TEST_F(PrintCommands, CancelDoesNothingAndAFailedPrintIsWarned)
{
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, dir + "/none.pdf");
    TPrintValue v;
    EXPECT_FALSE(printCmds::PrintPaper(nullptr, *paper, v, printer, [](QDialog*) { return 2; }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/none.pdf")));
    EXPECT_TRUE(boxes->shown.empty());

    toPdf(printer, dir + "/missing/x.pdf");
    EXPECT_FALSE(printCmds::PrintPaper(nullptr, *paper, v, printer, [](QDialog*) { return 1; }));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("印刷に失敗"), std::string::npos);
}

}  // namespace
