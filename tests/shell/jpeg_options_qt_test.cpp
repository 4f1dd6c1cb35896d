// The JPEG options dialog driven with keys and clicks, and the save that
// asks it first.
#include "shell/jpeg_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "shell/app_profile.h"
#include "tests/shell/main_form_fixture.h"

namespace {

// Initialises the control library's appearance once before the first test and releases it after
// the last, as the program does at start and exit.
struct AppearanceEnv : ::testing::Environment {
    void SetUp() override { Appearance::initAppearance(); }
    void TearDown() override { Appearance::finalAppearance(); }
};
// Registration runs during static initialisation, before the tests start; Google Test takes
// ownership of the environment, and the pointer is kept only so the call has a place to go.
[[maybe_unused]] ::testing::Environment* const appearanceEnv = ::testing::AddGlobalTestEnvironment(new AppearanceEnv);

// Fixes the four preset qualities that the nearest-preset expectations below are worked out from.
void presets()
{
    CAppProfile& p = appProfile();
    p.jpegQVHigh = 100, p.jpegQHigh = 90, p.jpegQStd = 75, p.jpegQLow = 50;
}

// The window is shown and activated first because key clicks reach only the focused widget of the
// active window; select all plus Backspace empties the field, and the closing Tab moves focus away
// so the edit commits its value.
void typeNumber(QLineEdit* e, const char* text)
{
    QWidget* win = e->window();
    if (!win->isVisible()) win->show();
    win->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(win));
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

TEST(JpegOptionsDialog, PresetNearestAndTheTypeThatMatchesNone)
{
    EXPECT_EQ(jpegOpt::jpegTypeOfQuality(95), 0) << "exactly between takes the better";
    presets();
    // Each boundary sits at the midpoint of two presets: 95, between 100 and 90, goes to the
    // better, 0; 82.5, between 90 and 75, sends 83 to 1 and 82 to 2; 62.5, between 75 and 50,
    // sends 63 to 2 and 62 to 3.
    struct Case {
        int quality, type;
    } cases[] = {{100, 0}, {95, 0}, {94, 1}, {83, 1}, {82, 2}, {63, 2}, {62, 3}, {10, 3}};
    for (const Case& c : cases) EXPECT_EQ(jpegOpt::jpegTypeOfQuality(c.quality), c.type) << c.quality;
    // A type number past the four presets still yields a quality, here the high preset's 90.
    EXPECT_EQ(jpegOpt::jpegQualityOfType(7), 90);

    CAppProfile& p = appProfile();
    // Type 4 is none of the presets, so the dialog shows the stored quality 83 and points the
    // combo box at its nearest preset, index 1, while the type itself survives into the result.
    p.jpegQType = 4;
    p.jpegQuality = 83;
    p.jpegValSmooth = 20;
    p.jpegUseProgressive = true;
    imageSave::TJpegSaveOption o;
    ASSERT_TRUE(execJpegOption(nullptr, o, [](QDialog* dlg) {
        auto* d = static_cast<TFormJpegOption*>(dlg);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("JPEG 設定"));
        EXPECT_EQ(d->Q.edit->text(), QStringLiteral("83"));
        EXPECT_EQ(d->CmbC->currentIndex(), 1);
        EXPECT_TRUE(d->ChkP->isChecked());
        EXPECT_FALSE(d->ChkG->isChecked());
        // Smoothing to none; greyscale for this file.
        typeNumber(d->S.edit, "0");
        EXPECT_EQ(d->S.track->GetPosition(), 0);
        // The click lands 6 pixels from the left edge, on the check box's indicator.
        QTest::mouseClick(d->ChkG, Qt::LeftButton, {}, QPoint(6, d->ChkG->height() / 2));
        d->grab().save(QCoreApplication::applicationDirPath() + "/jpeg_options_dialog.png");
        // Clicking OK accepts the dialog; the lambda hands the result back, so execJpegOption
        // returns true only for an accepted dialog.
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(o.QualityType, 4);
    EXPECT_EQ(o.Quality, 83);
    EXPECT_EQ(o.Smooth, 0);
    EXPECT_TRUE(o.Grayscale);
    EXPECT_TRUE(o.Progressive);
    EXPECT_EQ(p.jpegQType, 4);
    EXPECT_EQ(p.jpegQuality, 83);
    // A smoothing value of zero leaves the profile's smoothing flag cleared.
    EXPECT_FALSE(p.jpegUseSmooth);
}

TEST(JpegOptionsDialog, ChoosingAPresetAndTheSliderMiddle)
{
    presets();
    CAppProfile& p = appProfile();
    p.jpegQType = 0;
    p.jpegValSmooth = 0;
    imageSave::TJpegSaveOption o;
    ASSERT_TRUE(execJpegOption(nullptr, o, [](QDialog* dlg) {
        auto* d = static_cast<TFormJpegOption*>(dlg);
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(d->Q.edit->text(), QStringLiteral("100"));
        d->CmbC->setFocus();
        // Each Down key moves the closed combo box one preset, from index 0 (100) to 2 (75), and
        // choosing a preset rewrites the quality field.
        QTest::keyClick(d->CmbC, Qt::Key_Down);
        QTest::keyClick(d->CmbC, Qt::Key_Down);
        EXPECT_EQ(d->Q.edit->text(), QStringLiteral("75"));
        // The standard quality stands under the slider's middle.
        EXPECT_NEAR(d->Q.track->StoredPosition(), 0.5f, 1e-5f);
        typeNumber(d->S.edit, "30");
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        return d->result();
    }));
    EXPECT_EQ(o.QualityType, 2);
    EXPECT_EQ(o.Quality, 75);
    EXPECT_EQ(o.Smooth, 30);
    // A nonzero smoothing of 30 sets the flag again.
    EXPECT_TRUE(p.jpegUseSmooth);

    // Cancel: nothing given, nothing kept.
    p.jpegQuality = 61;
    // Escape rejects the dialog, so the 20 typed into the field is neither returned nor written to
    // the profile.
    EXPECT_FALSE(execJpegOption(nullptr, o, [](QDialog* dlg) {
        auto* d = static_cast<TFormJpegOption*>(dlg);
        typeNumber(d->Q.edit, "20");
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    }));
    EXPECT_EQ(p.jpegQuality, 61);
}

// Saving as JPEG asks first: Cancel writes nothing, OK writes the file.
using JpegSave = shelltest::MainFormTest;

TEST_F(JpegSave, SavingAsJpegAsksTheOptionsFirst)
{
    presets();
    ASSERT_TRUE(m->newDocument(40, 30));
    QApplication::processEvents();
    // A fixed folder under the system temp directory; the old file is removed so the Cancel pass
    // cannot find a leftover.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lorvane_jpeg_ask";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.jpg").string();
    std::filesystem::remove(path);
    // Cancel runs first, so a file found after the OK pass can only have come from that save.
    for (bool ok : {false, true}) {
        bool asked = false;
        // saveActiveAs blocks inside the dialog's modal loop, so a 10 ms timer polls from within
        // that loop for the options dialog and answers it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFormJpegOption*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            // The timer stops before answering so the dialog is handled once, even if it stays the
            // active modal widget for another tick.
            poll.stop();
            asked = true;
            if (ok) QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
            else QTest::keyClick(d, Qt::Key_Escape);
        });
        poll.start();
        EXPECT_EQ(m->saveActiveAs(path), ok);
        EXPECT_TRUE(asked);
        EXPECT_EQ(std::filesystem::exists(path), ok);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
