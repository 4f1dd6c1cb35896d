/*
 * Checks that printPaper::printImage prints a 16 by 8 solid image, repeated twice across, through
 * a high-resolution QPrinter set to A4 PDF output, then reads the file back for an A4 media box
 * and an embedded image 16 pixels wide. It also expects false from a printer whose output folder
 * does not exist and for a null image.
 */
#include "docwindow/print_paper.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PrintPaper, PrintsToAPdfOfTheChosenPageSize)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lorvane_print";
    std::filesystem::create_directories(dir);
    const QString pdf = QString::fromStdString((dir / "out.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QImage view(16, 8, QImage::Format_RGB32);
    view.fill(QColor(200, 30, 40));
    TPrintValue v;
    v.RepeatX = 2;
    ASSERT_TRUE(printPaper::printImage(printer, view, 72, v));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A4 is about 595.28 by 841.89 points, so the written width may round to 594 or 595.
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 595") || bytes.contains("/MediaBox [0 0 594")) << "not A4";
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));  // the pixels arrived
    EXPECT_TRUE(bytes.contains("/Width 16"));

    // A printer that cannot start reports failure.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    // The "missing" subfolder is never created, so this printer cannot open its output file.
    broken.setOutputFileName(QString::fromStdString((dir / "missing" / "x.pdf").string()));
    EXPECT_FALSE(printPaper::printImage(broken, view, 72, v));
    EXPECT_FALSE(printPaper::printImage(printer, QImage(), 72, v));
    std::filesystem::remove_all(dir);
}

}  // namespace
