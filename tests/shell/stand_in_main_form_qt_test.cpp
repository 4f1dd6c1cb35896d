// The placeholder main window: the names it is handed, coming to the front,
// and the placement it keeps in the profile.
#include "shell/stand_in_main_form.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/debug_out.h"
#include "shell/app_profile.h"
#include "tests/support/test_support.h"

namespace {

TEST(StandInMainForm, ListsOpenedFilesAndKeepsItsPlacement)
{
    const std::string dir = testsupport::makeTempDir("stand_in");
    const std::string file = dir + "/絵.png";
    testsupport::writeFile(file, {1, 2, 3});
    std::string debug;
    auto oldSink = exUtils::setDebugSink([&](const std::string& t) { debug += t; });

    CAppProfile& p = appProfile();
    p.appVerID = 0;
    p.mainWinMax = false;
    p.mainWinPos = {40, 30};
    p.mainWinSize = {500, 400};
    {
        TStandInMainForm form;
        // Created with the stored placement; the settings count as migrated.
        EXPECT_EQ(form.size(), QSize(500, 400));
        EXPECT_EQ(p.appVerID, 20);
        EXPECT_EQ(form.windowTitle(), QString("Lorvane"));

        EXPECT_TRUE(form.openFile(file));
        EXPECT_FALSE(form.openFile(dir + "/missing.png"));
        EXPECT_FALSE(form.openFile(dir));
        ASSERT_EQ(form.fileList()->count(), 1);
        EXPECT_EQ(form.fileList()->item(0)->text().toStdString(), file);

        form.showMinimized();
        form.bringToFront();
        EXPECT_FALSE(form.isMinimized());
        EXPECT_TRUE(form.isVisible());

        form.resize(640, 480);
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(QCoreApplication::applicationDirPath() + "/shell_stand_in_main_form.png"));
        // The profile's exit collects the placement through the window.
        ASSERT_TRUE(p.savePosition);
        p.savePosition(p);
        EXPECT_FALSE(p.mainWinMax);
        EXPECT_EQ(+p.mainWinSize.x, 640);
        EXPECT_EQ(+p.mainWinSize.y, 480);
    }
    EXPECT_FALSE(p.savePosition) << "a closed window stores nothing";
    exUtils::setDebugSink(oldSink);
    EXPECT_NE(debug.find("openFile: " + file + "\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("bringToFront\n"), std::string::npos) << debug;
    std::filesystem::remove_all(dir);
}

}  // namespace
