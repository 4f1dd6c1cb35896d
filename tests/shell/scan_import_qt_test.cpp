// Importing a page from a scanner: libsane's `test` backend stands in for the
// scanner. The device dialog is answered with real key presses; the page
// becomes an untitled document; cancel, no device and a failing device leave
// no window and say nothing.
#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vmtc.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "shell/scan_import.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/sane_test_conf.h"
#include "tests/support/test_support.h"

namespace {

struct ScanImport : shelltest::MainFormTest {
    int dialogs = 0;

    // Answers the device dialog when it shows: keys typed into its list, then
    // Enter (or Escape).
    void answerDialog(std::vector<Qt::Key> keys, const char* shot = nullptr)
    {
        QTimer::singleShot(0, [this, keys, shot] {
            auto* form = dynamic_cast<scanImport::TFormScanSource*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            EXPECT_TRUE(dynamic_cast<TDialogBaseForm*>(form)) << "the program's base dialog";
            ++dialogs;
            for (Qt::Key k : keys) QTest::keyClick(form->LstSource, k);
            if (shot) form->grab().save(QCoreApplication::applicationDirPath() + "/" + shot);
        });
    }
};

TEST_F(ScanImport, TheChosenDevicesPageBecomesAnUntitledDocument)
{
    testsupport::configureSaneTest({{"test-picture", "\"Solid white\""}, {"mode", "Color"}});
    answerDialog({Qt::Key_Down, Qt::Key_Return}, "scan_source_dialog.png");
    ASSERT_TRUE(scanImport::newFromScanner(*m));
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(windows(), 1);
    TDrawWindow* w = active();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->filePath.empty());
    EXPECT_FALSE(w->paper()->m_filename.empty());
    ASSERT_EQ(w->paper()->getPaperSize().x, 20);
    ASSERT_EQ(w->paper()->getPaperSize().y, 10);
    ASSERT_EQ(w->paper()->getLayerCount(), 1);
    const CBlockVMTC* img = w->paper()->getLayerData(0)->imageTC;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(img->getColor(x, y), 0xFFFFFFFFu) << x << "," << y;
    EXPECT_FALSE(m->bDisableTablet);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(ScanImport, CancelNoDeviceAndFailuresLeaveNoWindow)
{
    // Cancelled choice: silent.
    testsupport::configureSaneTest({});
    answerDialog({Qt::Key_Escape});
    EXPECT_FALSE(scanImport::newFromScanner(*m));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(boxes->shown.empty());
    // A device that reports cancel: silent.
    testsupport::configureSaneTest({{"read-status-code", "\"SANE_STATUS_CANCELLED\""}});
    answerDialog({Qt::Key_Return});
    EXPECT_FALSE(scanImport::newFromScanner(*m));
    EXPECT_TRUE(boxes->shown.empty());
    // A jammed device brings no image: silent.
    testsupport::configureSaneTest({{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
    answerDialog({Qt::Key_Return});
    EXPECT_FALSE(scanImport::newFromScanner(*m));
    EXPECT_TRUE(boxes->shown.empty()) << boxes->shown[0].text;
    // No scanner at all: the choice shows an empty list, and OK brings nothing.
    testsupport::configureSaneTest({}, false);
    answerDialog({Qt::Key_Return});
    EXPECT_FALSE(scanImport::newFromScanner(*m));
    EXPECT_EQ(dialogs, 4);
    EXPECT_TRUE(boxes->shown.empty()) << boxes->shown[0].text;
    EXPECT_EQ(windows(), 0);
    EXPECT_FALSE(m->bDisableTablet);
}

}  // namespace
