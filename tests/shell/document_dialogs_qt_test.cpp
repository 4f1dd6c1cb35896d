// What the program's start installs for the document files: progress
// windows over the main window with its version caption, and the file
// dialogs' preview switch kept in the profile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>

#include "document/progress_dlg.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/qt_progress_dlg.h"
#include "recording/file_types.h"
#include "shell/app_profile.h"
#include "shell/main_status.h"
#include "shell/zb_start.h"

namespace {

TEST(DocumentDialogs, StartInstallsTheProgressWindowAndThePreviewSetting)
{
    QMainWindow main;
    zbConfig::installDocumentDialogs(&main);

    {
        auto dlg = progDlg::openProgressDlg(4, "画像保存中 (doc.zbi)", "");
        auto windows = main.findChildren<platform::QtProgressDlg*>();
        ASSERT_EQ(windows.size(), 1);
        platform::QtProgressDlg* w = windows.front();
        EXPECT_EQ(w->windowTitle().toStdString(), mainStatus::makeVersionCaption());
        EXPECT_EQ(w->label1()->text(), QString::fromUtf8("画像保存中 (doc.zbi)"));
        dlg->incStep(3);
        EXPECT_EQ(w->getPercent(), 75);
        // The saver starts the bar over for its event section.
        dlg->reset(2, 0);
        dlg->incStep(1);
        EXPECT_EQ(w->getPercent(), 50);
    }
    EXPECT_TRUE(main.findChildren<platform::QtProgressDlg*>().isEmpty());

    const bool kept = appProfile().useFilePreview;
    for (bool on : {false, true}) {
        appProfile().useFilePreview = on;
        platform::CPrevFileDialog dlg(nullptr, ofAllImagesR, "");
        EXPECT_EQ(dlg.frame()->CheckBoxPreview->isChecked(), on);
        dlg.frame()->CheckBoxPreview->setChecked(!on);
        EXPECT_EQ(appProfile().useFilePreview, !on);
    }
    appProfile().useFilePreview = kept;

    // Undone at the end of the run: no window to own them any more.
    zbConfig::installDocumentDialogs(nullptr);
    auto silent = progDlg::openProgressDlg(1, "t", "");
    EXPECT_TRUE(main.findChildren<platform::QtProgressDlg*>().isEmpty());
}

}  // namespace
