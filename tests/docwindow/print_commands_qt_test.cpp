// Printing a paper: the page (a PDF here) holds the picture at the size the
// layout gives, in the canvas colour without the pattern; the paper's view
// settings come back; a print that fails says so; the preview builds.
#include "docwindow/print_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTransform>

#include <zlib.h>

#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The page streams of a PDF, inflated.
QByteArray pageContents(const QByteArray& pdf)
{
    QByteArray out;
    for (qsizetype at = 0; (at = pdf.indexOf("stream\n", at)) >= 0;) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0) break;
        QByteArray plain(1 << 20, 0);
        uLongf len = uLongf(plain.size());
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &len, reinterpret_cast<const Bytef*>(pdf.data() + at),
                       uLong(end - at)) == Z_OK)
            out += plain.left(qsizetype(len)) + "\n";
        at = end + 9;  // past "endstream"
    }
    return out;
}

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
    // The matrices in force where the picture is drawn, applied to its unit
    // square, give its box on the page in points (origin bottom left).
    const QByteArray page = pageContents(pdf);
    const qsizetype draw = page.indexOf("/Im");
    ASSERT_GE(draw, 0) << page.toStdString();
    const QRegularExpression cm(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)");
    QTransform t;
    for (auto it = cm.globalMatch(QString::fromLatin1(page.left(draw))); it.hasNext();) {
        const auto mt = it.next();
        t = QTransform(mt.captured(1).toDouble(), mt.captured(2).toDouble(), mt.captured(3).toDouble(),
                       mt.captured(4).toDouble(), mt.captured(5).toDouble(), mt.captured(6).toDouble()) *
            t;
    }
    const QRectF box = t.mapRect(QRectF(0, 0, 1, 1));
    EXPECT_NEAR(box.left(), 72.0, 0.01);
    EXPECT_NEAR(box.width(), 57.6, 0.01);
    EXPECT_NEAR(box.height(), 28.8, 0.01);
    EXPECT_NEAR(842.0 - box.bottom(), 36.0, 0.01);  // A4 is 842 points high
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

TEST_F(PrintCommands, ThePreviewShowsOnePageOfTheLayout)
{
    QPrinter printer(QPrinter::HighResolution);
    toPdf(printer, dir + "/preview.pdf");
    TPrintValue v;
    v.RepeatX = 2;
    v.RepeatY = 3;
    int pages = -1;
    const bool printed = printCmds::PrintPreview(nullptr, *paper, v, printer, [&](QDialog* d) {
        d->resize(500, 600);
        d->show();
        auto* w = d->findChild<QPrintPreviewWidget*>();
        EXPECT_TRUE(w);
        if (w) {
            w->updatePreview();
            pages = w->pageCount();
        }
        EXPECT_TRUE(d->grab().save(QCoreApplication::applicationDirPath() + "/print_preview.png"));
        return 2;
    });
    EXPECT_FALSE(printed);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
