// The print commands of the main window: each document window keeps its own
// print layout; print and preview act on the active window through the
// shared printer (a PDF file here) and its dialogs; nothing happens without
// a document.
#include "shell/print_cmds.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "docwindow/print_commands.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct MainPrint : shelltest::MainFormTest {
    std::string dir = testsupport::makeTempDir("main_print");
    std::vector<std::string> shown;  // class names of the dialogs that came up

    // The next modal dialog is answered: accepted or rejected.
    void answer(bool accept)
    {
        QTimer::singleShot(0, [this, accept] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            shown.push_back(d->metaObject()->className());
            accept ? d->accept() : d->reject();
        });
    }
};

TEST_F(MainPrint, EachWindowKeepsItsOwnLayout)
{
    auto* a = qobject_cast<TDrawWindow*>(m->newDocument(30, 20));
    auto* b = qobject_cast<TDrawWindow*>(m->newDocument(30, 20));
    ASSERT_TRUE(a && b);
    TPrintValue& va = mainPrint::printValueOf(*a);
    EXPECT_FALSE(va.Auto);  // a new window prints at the document's resolution, centred
    EXPECT_TRUE(va.Center);
    EXPECT_EQ(va.RepeatX, 1);
    EXPECT_EQ(va.Scale, 1.0f);
    va.RepeatX = 3;
    EXPECT_EQ(mainPrint::printValueOf(*b).RepeatX, 1);
    EXPECT_EQ(mainPrint::printValueOf(*a).RepeatX, 3);
}

TEST_F(MainPrint, PrintAndPreviewActOnTheActiveWindow)
{
    // Nothing to print: no dialog.
    EXPECT_FALSE(mainPrint::printActive(*m));
    EXPECT_FALSE(mainPrint::printPreviewActive(*m));
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(m->newDocument(30, 20));
    QPrinter& printer = printCmds::appPrinter();
    const QString pdf = QString::fromStdString(dir + "/doc.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));

    answer(false);
    EXPECT_FALSE(mainPrint::printPreviewActive(*m));
    answer(false);
    EXPECT_FALSE(mainPrint::printActive(*m));
    EXPECT_FALSE(QFile::exists(pdf));
    answer(true);
    EXPECT_TRUE(mainPrint::printActive(*m));
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "TFormPrint");
    EXPECT_EQ(shown[1], "QPrintDialog");
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(MainPrint, PrinterSetupWithoutAPrinterWarns)
{
    if (printCmds::hasPrinter()) GTEST_SKIP() << "this machine lists a printer";
    EXPECT_FALSE(mainPrint::printerSetup(*m));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("プリンタが見つかりません"), std::string::npos);
}

}  // namespace
