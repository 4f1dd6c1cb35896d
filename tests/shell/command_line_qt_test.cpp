/*
 * Tests start-up command-line handling at three depths: `parseSwitches` over tables of arguments,
 * the plain helpers `fileArgs`, `isSwitchArg` and `prepareQpaPlatform`, and the whole
 * `parseCommandLine` path with a fake message-box service installed. The switch tables compare
 * results through `describe` and an ordered warning list, so each case reports every field at
 * once. The `StartCommandLine` fixture shares process-wide state with the code under test: the
 * instance lock and server, the start variables, batch mode and render status. Its `TearDown`
 * resets all four after each test.
 */
#include "shell/command_line.h"

#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "platform/zb_config.h"
#include "shell/single_instance.h"
#include "shell/zb_start.h"

// The table names only the start-up variables each case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using zbConfig::TStartVars;

// Flattens every compared field into one string so a single `EXPECT_EQ` shows the whole
// difference; a `TStartVars` field left out here is never compared by the tables.
std::string describe(const TStartVars& v)
{
    std::ostringstream s;
    s << "render=" << v.renderMode << " viewer=" << v.viewerMode << " bmp=" << v.renderBmp << " jpg=" << v.renderJpg
      << " q=" << v.renderJpgQuality << " png=" << v.renderPng << " txt=" << v.renderTxt << " o='" << v.renderOutDir
      << "' t=" << v.viewerWaitSec << " w=" << v.renderNotifyWnd;
    return s.str();
}

// Expected warning text; each case appends the offending argument, as in `kUnknown + "-x"`, with
// the carriage return kept as part of the text.
const std::string kUnknown = "unknown command line switch!\r    arg = ";
// Builds the expected error for a value that is no integer; the value sits between the doubled
// quotes, e.g. `notInteger("9O")`.
std::string notInteger(const std::string& v) { return "''" + v + "'' は整数ではありません"; }

TEST(CommandLine, SwitchTable)
{
    struct Case {
        std::vector<std::string> args;
        TStartVars expected;
        std::vector<std::string> warnings;
    };
    // Worked rows: `"-jpg:50", "-jpg60"` ends at quality 60 because the later switch wins; `"-t"`
    // with no digits gives 10 seconds; `"-viewer", "-Render"` leaves `viewerMode` false.
    const Case cases[] = {
        {{"-render", "-bmp", "-png", "-o:/tmp/out", "ev.kr4"},
         {.renderMode = true, .renderBmp = true, .renderPng = true, .renderOutDir = "/tmp/out"},
         {}},
        // Case does not matter; a slash works like a minus.
        {{"/VIEWER"}, {.renderMode = true, .viewerMode = true}, {}},
        {{"-viewer", "-Render"}, {.renderMode = true}, {}},
        {{"-jpg"}, {.renderJpg = true}, {}},
        {{"-jpg90"}, {.renderJpg = true, .renderJpgQuality = 90}, {}},
        {{"-jpg:90"}, {.renderJpg = true, .renderJpgQuality = 90}, {}},
        {{"-jpg:", "-JPG"}, {.renderJpg = true}, {}},
        {{"-jpg:50", "-jpg60"}, {.renderJpg = true, .renderJpgQuality = 60}, {}},
        // The quality is limited to 0..100.
        {{"-jpg:150"}, {.renderJpg = true, .renderJpgQuality = 100}, {}},
        {{"-jpg:-5"}, {.renderJpg = true, .renderJpgQuality = 0}, {}},
        {{"-t"}, {.viewerWaitSec = 10}, {}},
        {{"-t:"}, {.viewerWaitSec = 10}, {}},
        {{"-t3"}, {.viewerWaitSec = 3}, {}},
        {{"-txt"}, {.renderTxt = true}, {}},
        {{"-w"}, {}, {}},
        {{"-w:1234", "-w"}, {.renderNotifyWnd = 1234}, {}},
        {{"-o"}, {}, {}},
        {{"-o:/a", "-o/b"}, {.renderOutDir = "/b"}, {}},
        // A longer word acts as the switch it begins with, the rest its value;
        // render and viewer only as whole words.
        {{"-output:/tmp/x"}, {.renderOutDir = "utput:/tmp/x"}, {}},
        {{"-bmpx", "-PNGfile", "-txtt", "-bmp:3"}, {.renderBmp = true, .renderPng = true, .renderTxt = true}, {}},
        {{"-render5", "-viewers"}, {}, {kUnknown + "-render5", kUnknown + "-viewers"}},
        {{"-x", "-render"}, {.renderMode = true}, {kUnknown + "-x"}},
        {{"-"}, {}, {kUnknown + "-"}},
        // An absolute path is a file name, not a switch, also when it is missing.
        {{"/tmp", "/t5", "/opt/none", "/tmp/no.le5"}, {.viewerWaitSec = 5}, {}},
    };
    for (const auto& c : cases) {
        // A fresh `TStartVars` for each case, so no case sees another's result.
        TStartVars v;
        std::vector<std::string> warnings;
        // Warnings are collected through the callback in the order they are raised instead of
        // being shown.
        zbConfig::parseSwitches(c.args, v, [&](const std::string& t) { warnings.push_back(t); });
        std::string line;
        // Joins the arguments into one line that labels any failure of this case.
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(describe(v), describe(c.expected)) << line;
        EXPECT_EQ(warnings, c.warnings) << line;
    }
}

// A jpg, t or w value that is no decimal integer is a start-up error: the
// first one's message, no warning after it, and the whole line still read
// for its batch switches.
TEST(CommandLine, AValueThatIsNoNumberIsAnError)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
        std::vector<std::string> warnings;
        // Whether `-render` still took effect, which shows the rest of the line was read after the
        // error.
        bool render;
    } cases[] = {
        {{"-jpg:9O"}, notInteger("9O"), {}, false},
        {{"-t3", "-t:abc", "-jpg:x"}, notInteger("abc"), {}, false},
        {{"-w:99999999999"}, notInteger("99999999999"), {}, false},
        {{"-x", "-t:x", "-y", "-render"}, notInteger("x"), {kUnknown + "-x"}, true},
        // tx is t with the value x, not an unknown word.
        {{"-tx", "-render"}, notInteger("x"), {}, true},
        {{"-jpgQ"}, notInteger("Q"), {}, false},
        {{"-wait"}, notInteger("ait"), {}, false},
        {{"-t:", "-jpg", "-w"}, "", {}, false},
    };
    for (const auto& c : cases) {
        TStartVars v;
        std::vector<std::string> warnings;
        std::string error;
        // The fourth argument receives the error text; `ok` must be true exactly when no error is
        // expected.
        const bool ok = zbConfig::parseSwitches(c.args, v, [&](const std::string& t) { warnings.push_back(t); }, &error);
        EXPECT_EQ(ok, c.error.empty()) << c.args[0];
        EXPECT_EQ(error, c.error) << c.args[0];
        EXPECT_EQ(warnings, c.warnings) << c.args[0];
        EXPECT_EQ(v.renderMode, c.render) << c.args[0];
    }
}

TEST(CommandLine, FileNamesInOrderBesideSwitches)
{
    // Expected result: `fileArgs` keeps `"a.png"`, `"b/c.png"` and the absolute `"/tmp/d.png"` in
    // order, and drops the empty string and the switches `"-bmp"`, `"-x"`, `"/render"` and
    // `"-o:/out"`.
    const std::vector<std::string> args = {"a.png", "-bmp", "", "b/c.png", "-x", "/tmp/d.png", "/render", "-o:/out"};
    EXPECT_EQ(zbConfig::fileArgs(args), (std::vector<std::string>{"a.png", "b/c.png", "/tmp/d.png"}));
    std::string rest;
    // The rest is returned without its leading sign and with its letter case kept.
    EXPECT_TRUE(zbConfig::isSwitchArg("-Jpg:5", rest));
    EXPECT_EQ(rest, "Jpg:5");
    EXPECT_FALSE(zbConfig::isSwitchArg("", rest));
    EXPECT_FALSE(zbConfig::isSwitchArg("file-name", rest));
}

TEST(CommandLine, WindowSystemPluginChosenBeforeTheApplicationExists)
{
    struct Case {
        std::vector<const char*> args;
        const char* display;  // nullptr: unset
        const char* wayland;
        const char* preset;   // QT_QPA_PLATFORM before
        const char* expected; // nullptr: stays unset
    };
    // Traced rows: with neither display variable set, a batch switch gets `"offscreen"`; with
    // `DISPLAY` set it gets `"xcb;wayland"`; with only `WAYLAND_DISPLAY` set, or with no batch
    // switch and no display, the variable stays unset; a preset value such as `"vnc"` is left
    // alone.
    const Case cases[] = {
        {{"-render", "ev.kr4"}, nullptr, nullptr, nullptr, "offscreen"},
        {{"/viewer"}, nullptr, nullptr, nullptr, "offscreen"},
        {{"-render"}, ":0", nullptr, nullptr, "xcb;wayland"},
        {{"-render"}, nullptr, "wayland-0", nullptr, nullptr},
        {{"pic.png"}, ":1", "wayland-0", nullptr, "xcb;wayland"},
        {{"pic.png"}, nullptr, nullptr, nullptr, nullptr},
        {{"-render"}, nullptr, nullptr, "vnc", "vnc"},
    };
    // Records the three variables and whether each was set, so the loop at the end restores them
    // or unsets those that were absent.
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
    const bool had[] = {qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), qEnvironmentVariableIsSet("DISPLAY"),
                        qEnvironmentVariableIsSet("WAYLAND_DISPLAY")};
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    for (const auto& c : cases) {
        // Ordered to match `names`: the preset platform first, then the two display variables.
        const char* values[] = {c.preset, c.display, c.wayland};
        for (int i = 0; i < 3; ++i) {
            if (values[i]) qputenv(names[i], values[i]);
            else qunsetenv(names[i]);
        }
        // A raw `argv` with a program name in front, the form `prepareQpaPlatform` takes before
        // any `QApplication` exists.
        std::vector<char*> argv = {const_cast<char*>("lorvane")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        zbConfig::prepareQpaPlatform(int(argv.size()), argv.data());
        const std::string what = std::string(c.args[0]) + " display=" + (c.display ? c.display : "-");
        if (c.expected) EXPECT_EQ(qgetenv("QT_QPA_PLATFORM").toStdString(), c.expected) << what;
        else EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << what;
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) qputenv(names[i], saved[i]);
        else qunsetenv(names[i]);
    }
}

class StartCommandLine : public ::testing::Test {
protected:
    // Without these resets a later test would meet this test's held instance lock, filled start
    // variables or batch flag.
    void TearDown() override
    {
        zbConfig::releaseInstanceMutex();
        zbConfig::startVars() = {};
        zbConfig::setBatchMode(false);
        zbConfig::setRenderStatus(0);
    }
    // Records each box shown and answers confirmations with `answer`; `use` installs it as the
    // message-box service for the fixture's lifetime.
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

TEST_F(StartCommandLine, UnknownSwitchWarnsAndTheProgramStarts)
{
    // Zero means start-up goes on; the unknown switch only warns, and the file is kept for the
    // running instance.
    EXPECT_EQ(zbConfig::parseCommandLine({"-x", "pic.png"}), 0);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, kUnknown + "-x");
    EXPECT_EQ(boxes->shown[0].caption, "警告 (Lorvane)");
    // This process is now the running instance.
    ASSERT_NE(zbConfig::instanceServer(), nullptr);
    EXPECT_TRUE(zbConfig::instanceServer()->isListening());
    EXPECT_EQ(zbConfig::commandLineFiles(), std::vector<std::string>{"pic.png"});
}

// The program ends before any window and takes no lock; the message shows
// in a box, or only on standard error when a batch switch stands anywhere.
TEST_F(StartCommandLine, AValueThatIsNoNumberEndsTheProgram)
{
    // The error box comes before any lock is taken, so no instance server exists afterwards.
    EXPECT_EQ(zbConfig::parseCommandLine({"-t:x", "pic.png"}), zbConfig::kStartError);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, notInteger("x"));
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);

    boxes->shown.clear();
    // `"-tx"` is the `t` switch with the value `x`, so it fails like `"-t:x"`.
    EXPECT_EQ(zbConfig::parseCommandLine({"-tx", "pic.png"}), zbConfig::kStartError);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, notInteger("x"));
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);

    boxes->shown.clear();
    // `-render` appears after the bad value, yet the message still shows no box, so the whole line
    // is scanned for batch switches before the error is reported.
    EXPECT_EQ(zbConfig::parseCommandLine({"-jpg:abc", "-render", "-png", "ev.le5"}), zbConfig::kStartError);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);
}

TEST_F(StartCommandLine, AfterABatchSwitchNothingIsShownAndNoLockIsTaken)
{
    // With `-render` present, batch mode is on, the render status stays 0 and no instance server
    // is started.
    EXPECT_EQ(zbConfig::parseCommandLine({"-x", "-render", "-y", "ev.kr4"}), 0);
    // The first warning came before the batch switch; the second shows nothing.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, kUnknown + "-x");
    EXPECT_TRUE(zbConfig::isBatchMode());
    EXPECT_EQ(zbConfig::renderStatus(), 0);
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);
}

TEST_F(StartCommandLine, LockHeldButNobodyAnsweringStartsAFurtherInstance)
{
    // Another process holds the lock but does not listen (hung, or still starting).
    QLockFile held(zbConfig::instanceServerPath() + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    QFile::remove(zbConfig::instanceServerPath());
    EXPECT_EQ(zbConfig::parseCommandLine({"a.png"}), -2);
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);
}

TEST_F(StartCommandLine, PaletteDisplayAsksFirstAndNoEndsTheProgram)
{
    const std::string question =
        "Lorvane はパレットモードでの動作には対応していません!\r16bit カラー以上でご使用ください "
        "(** 32bit カラーが最適です **)\r\rそれでも起動しますか?";
    boxes->answer = platform::mrNo;
    // The second argument is the display's colour depth; at 8 the question comes first, and No
    // returns 1 before any switch is read.
    EXPECT_EQ(zbConfig::parseCommandLine({"-render", "-x", "pic.png"}, 8), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Confirm);
    EXPECT_EQ(boxes->shown[0].text, question);
    EXPECT_EQ(boxes->shown[0].buttons, platform::mbYesNo);
    // The command line was not read.
    EXPECT_FALSE(zbConfig::startVars().renderMode);
    EXPECT_EQ(zbConfig::instanceServer(), nullptr);

    boxes->shown.clear();
    boxes->answer = platform::mrYes;
    // Answering Yes returns 0, and the switches are then read.
    EXPECT_EQ(zbConfig::parseCommandLine({"-render"}, 8), 0);
    EXPECT_EQ(boxes->shown.size(), 1u);
    EXPECT_TRUE(zbConfig::startVars().renderMode);
    // 15 bits and more ask nothing.
    boxes->shown.clear();
    EXPECT_EQ(zbConfig::parseCommandLine({"-render"}, 16), 0);
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
