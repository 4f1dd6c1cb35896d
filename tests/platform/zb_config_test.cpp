/*
 * Tests the warning and confirmation helpers against a fake message-box service that records each
 * box and returns a preset answer. In interactive mode, boxes are shown with the program caption
 * unless the call gives its own. Batch mode shows nothing, sets a render status, calls the render
 * quit proc, and answers confirmations from the buttons offered. The fixture resets the
 * process-wide batch mode, render status and quit proc after each test, so that they don't carry
 * over into the next.
 */
#include "platform/zb_config.h"

#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace {

using platform::FakeMessageBoxes;

class ZbConfig : public ::testing::Test {
protected:
    void TearDown() override
    {
        zbConfig::setBatchMode(false);
        zbConfig::setRenderStatus(0);
        zbConfig::setRenderQuitProc(nullptr);
    }
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

TEST_F(ZbConfig, WarningsUseTheProgramCaption)
{
    EXPECT_EQ(zbConfig::warningCaption(), "警告 (Lorvane)");
    zbConfig::showWarning("メモリ不足です");
    int parent;
    // An explicit parent and caption are passed through unchanged, while showWarning uses no
    // parent and the program caption.
    zbConfig::showWarningBox("b", &parent, "own caption");
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].kind, FakeMessageBoxes::Shown::Warning);
    EXPECT_EQ(boxes->shown[0].text, "メモリ不足です");
    EXPECT_EQ(boxes->shown[0].caption, "警告 (Lorvane)");
    EXPECT_EQ(boxes->shown[0].parent, nullptr);
    EXPECT_EQ(boxes->shown[1].caption, "own caption");
    EXPECT_EQ(boxes->shown[1].parent, &parent);
    // Showing boxes interactively leaves the render status untouched.
    EXPECT_EQ(zbConfig::renderStatus(), 0);
}

TEST_F(ZbConfig, ConfirmationAnswersTheBoxResult)
{
    boxes->answer = platform::mrNo;
    EXPECT_EQ(zbConfig::confirmDlg("削除してよろしいですか？", platform::mbYesNo), platform::mrNo);
    boxes->answer = platform::mrYes;
    // Comparing mrYes with 6 pins its numeric value.
    EXPECT_EQ(zbConfig::confirmDlg("?", platform::mbYesNo), 6);
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].kind, FakeMessageBoxes::Shown::Confirm);
    EXPECT_EQ(boxes->shown[0].text, "削除してよろしいですか？");
    EXPECT_EQ(boxes->shown[0].buttons, platform::mbYesNo);
    // A box closed without a button answers as an unattended one.
    boxes->answer = platform::mrNone;
    EXPECT_EQ(zbConfig::confirmYesNoCancel("?"), platform::mrNo);
}

TEST_F(ZbConfig, BatchModeShowsNothingAndStopsTheRenderWithStatus10)
{
    std::vector<int> quits;
    zbConfig::setRenderQuitProc([&](int status) { quits.push_back(status); });
    zbConfig::setBatchMode(true);
    zbConfig::showWarning("a");
    zbConfig::showWarningBox("b");
    zbConfig::showInformation("c");
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(zbConfig::renderStatus(), 10);
    // Three messages stop the render only once, with status 10.
    EXPECT_EQ(quits, std::vector<int>{10});  // once

    // Batch answers follow the buttons offered: No for Yes/No, Cancel for OK/Cancel, and OK for a
    // lone OK button.
    EXPECT_EQ(zbConfig::confirmDlg("?", platform::mbYesNo), platform::mrNo);
    EXPECT_EQ(zbConfig::confirmDlg("?", platform::mbOKCancel), platform::mrCancel);
    EXPECT_EQ(zbConfig::confirmDlg("?", platform::msgButton(platform::mbOK)), platform::mrOk);
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
