// The file dialogs' preview pane and extension rule, and the progress
// window, driven offscreen; each saves a screenshot.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/qt_progress_dlg.h"
#include "raster/bmp_file.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

namespace {

TEST(FileDialogQt, PreviewShowsSizeAndDateAndStaysCalmOnDamagedFilesAndFolders)
{
    const std::string dir = testsupport::makeTempDir("dialog");
    // A 40 by 20 picture filled with 0xFF2080C0 and saved as BMP at 72 dpi; its preview is
    // expected at pixel (63, 63) of prevTC and its size in the size label.
    TMTC img(40, 20);
    img.fillAll(0xFF2080C0);
    ASSERT_TRUE(bmpFile::saveBitmap(img, dir + "/pic.bmp", 72));
    platform::CPrevFileDialog dlg(nullptr, ofAllImagesR, "");
    dlg.setDirectory(QString::fromStdString(dir));
    ASSERT_TRUE(dlg.frame());
    dlg.resize(760, 420);
    dlg.show();

    dlg.selectionChange(QString::fromStdString(dir + "/pic.bmp"));
    EXPECT_TRUE(dlg.previewEnabled());
    EXPECT_EQ(dlg.frame()->LabelSize->text(), QString::fromUtf8("大きさ: 40 × 20"));
    // Only the prefix is checked, so any modification year from 2000 on matches.
    EXPECT_TRUE(dlg.frame()->LabelUpdateTime->text().startsWith(QString::fromUtf8("更新日: 20")));
    EXPECT_TRUE(dlg.frame()->PaintBox1->isEnabled());
    EXPECT_EQ(dlg.frame()->prevTC.getColor(63, 63), 0xFF2080C0u);
    QDir().mkpath("screenshots");
    dlg.grab().save("screenshots/file_dialog_preview.png");

    // Unchecking the preview blacks the picture out but keeps size and date;
    // the setting remembers it.
    bool setting = true;
    // Unchecking the preview writes false to the bound setting; the binding is dropped again
    // before setting goes out of scope.
    platform::bindPreviewSetting(&setting);
    dlg.frame()->CheckBoxPreview->setChecked(false);
    EXPECT_FALSE(setting);
    EXPECT_EQ(dlg.frame()->prevTC.getColor(63, 63), 0xFF000000u);
    EXPECT_EQ(dlg.frame()->LabelSize->text(), QString::fromUtf8("大きさ: 40 × 20"));
    dlg.frame()->CheckBoxPreview->setChecked(true);
    platform::bindPreviewSetting(nullptr);

    // A damaged document disables the preview and leaves the size label without a figure; a folder
    // also disables the paint box.
    dlg.selectionChange(QString::fromStdString(testsupport::dataPath("bad/zbi_run_kind_3.zbi")));
    EXPECT_FALSE(dlg.previewEnabled());
    EXPECT_EQ(dlg.frame()->LabelSize->text(), QString::fromUtf8("大きさ:"));
    dlg.selectionChange(QString::fromStdString(dir));
    EXPECT_FALSE(dlg.previewEnabled());
    EXPECT_FALSE(dlg.frame()->PaintBox1->isEnabled());
}

// As a user meets it: a click on a file in the list previews it, and a name
// typed under a filter that hides its kind still previews and can be opened.
TEST(FileDialogQt, AClickedOrTypedFileIsPreviewedAndOpenable)
{
    const std::string dir = testsupport::makeTempDir("dialog_click");
    TMTC img(40, 20);
    img.fillAll(0xFF2080C0);
    ASSERT_TRUE(bmpFile::saveBitmap(img, dir + "/pic.bmp", 72));
    // hidden.qzb holds BMP data under an extension the BMP filter does not list.
    ASSERT_TRUE(bmpFile::saveBitmap(img, dir + "/hidden.qzb", 72));
    platform::CPrevFileDialog dlg(nullptr, ofAllImagesR, "");
    dlg.selectFilterIndex(1);  // the native documents only
    dlg.setDirectory(QString::fromStdString(dir));
    dlg.resize(760, 420);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // listView, fileNameEdit and buttonBox are object names inside Qt's non-native dialog, which
    // this test relies on.
    auto* list = dlg.findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    dlg.selectFilterIndex(3);  // BMP
    QModelIndex at;
    // The list rows may appear only after the filter change, so the model is polled until pic.bmp
    // is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
            const QModelIndex i = list->model()->index(r, 0, list->rootIndex());
            if (i.data().toString() == QLatin1String("pic.bmp")) at = i;
        }
        return at.isValid();
    }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
    EXPECT_EQ(dlg.frame()->LabelSize->text(), QString::fromUtf8("大きさ: 40 × 20"));

    // Back on the native documents filter, typing hidden.qzb still enables Open, while a name with
    // no file behind it leaves Open disabled.
    dlg.selectFilterIndex(1);
    auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit");
    auto* open = dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("hidden.qzb"));
    EXPECT_TRUE(open->isEnabled()) << "a file the filter hides can still be opened";
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("missing.qzb"));
    EXPECT_FALSE(open->isEnabled());
}

TEST(FileDialogQt, SaveDialogKeepsTheExtensionInStepWithTheFilter)
{
    platform::CPrevFileDialog dlg(nullptr, ofAllImagesW, "picture.zbi");
    dlg.show();
    // Five filters, the first being the native zbi; filterSelected is emitted by hand after each
    // index change, and the stem stays while the extension follows: filter 5 gives picture.psd,
    // filter 3 picture.jpg.
    EXPECT_EQ(dlg.nameFilters().size(), 5);
    EXPECT_EQ(dlg.nameFilters()[0], QString("Lorvane (*.zbi)"));
    dlg.selectFilterIndex(5);
    Q_EMIT dlg.filterSelected(dlg.selectedNameFilter());
    EXPECT_EQ(dlg.nameText(), QString("picture.psd"));
    dlg.selectFilterIndex(3);
    Q_EMIT dlg.filterSelected(dlg.selectedNameFilter());
    EXPECT_EQ(dlg.nameText(), QString("picture.jpg"));

    platform::CPrevFileDialog ev(nullptr, ofEventsW, "events");
    // The event dialog's extra checkbox starts unchecked and its default suffix is le5.
    QCheckBox* guard = ev.addEventCheckBox(QString::fromUtf8("保護付きイベント(&V)"));
    EXPECT_FALSE(guard->isChecked());
    EXPECT_EQ(ev.defaultSuffix(), QString("le5"));
    ev.show();
    QDir().mkpath("screenshots");
    ev.grab().save("screenshots/file_dialog_save_events.png");
}

// The modal run: the caller's filter index renames the file before the
// dialog opens, and the chosen file, filter and folder come back.
TEST(FileDialogQt, ExecFileDialogGivesTheNameTheFiltersExtensionAndReturnsTheChoice)
{
    const std::string dir = testsupport::makeTempDir("dialog_exec");
    QString seen;
    // The zero-delay timer fires inside the modal dialog's event loop, records the name shown and
    // accepts it.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = dlg->nameText();
        static_cast<QDialog*>(dlg)->accept();
    });
    std::string path, folder = dir;
    int32_t index = 3;
    // Filter index 3 turns picture.zbi into picture.jpg before the dialog opens; the result is the
    // folder joined with that name, and index and folder come back unchanged.
    ASSERT_TRUE(platform::execFileDialog(path, ofAllImagesW, "picture.zbi", &index, &folder));
    EXPECT_EQ(seen, QString("picture.jpg"));
    EXPECT_EQ(path, dir + "/picture.jpg");
    EXPECT_EQ(index, 3);
    EXPECT_EQ(folder, dir);

    // An open dialog confirmed on a name that does not exist answers false.
    QTimer::singleShot(0, [&] {
        // Here the timer rejects the dialog, and execOpenEventDialog answers false.
        if (auto* dlg = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget())) dlg->reject();
    });
    bool paused = true;
    EXPECT_FALSE(platform::execOpenEventDialog(path, paused, "x.le5", nullptr, &folder));
}

TEST(ProgressDlgQt, BarAndFigureFollowTheSteps)
{
    platform::QtProgressDlg dlg(nullptr);
    dlg.setMsg1("画像保存中 (doc.zbi)");
    dlg.start(7, 0);
    for (int i = 0; i < 3; ++i) dlg.incStep(1);
    // Three of seven steps is 42.86 percent, shown truncated as 42 on the bar and as "42%" in the
    // label.
    EXPECT_EQ(dlg.getPercent(), 42);
    EXPECT_EQ(dlg.label3()->text(), QString("42%"));
    EXPECT_EQ(dlg.bar()->value(), 42);
    QDir().mkpath("screenshots");
    dlg.grab().save("screenshots/progress_dlg.png");
    dlg.reset(0, 0);
    // With a zero total, reset(0, 0) then incStep(3) reports 100 rather than dividing by zero;
    // after reset(4, 9) the label reads "100%".
    EXPECT_EQ(dlg.incStep(3), 100);
    dlg.reset(4, 9);
    EXPECT_EQ(dlg.label3()->text(), QString("100%"));
}

}  // namespace
