// The main window's start with damaged preset sets in the user's preset
// folder: the program starts, says once which set it could not read, uses
// the built-in set, and leaves the damaged file as it was.
// Message boxes are real ones (offscreen) that activate the application and
// take a key while they are open, as on a desktop: a start must survive that
// at any point.
// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brush/brush_set_file.h"
#include "brush/grad_mngr.h"
#include "brush/grd_file.h"
#include "brush/pen_file.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_file.h"
#include "brush/tone_mngr.h"
#include "platform/message_box.h"
#include "raster/save_file.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "shell/zb_start.h"
#include "tests/shell/main_form_test_profile.h"
#include "tests/support/fifo_watch.h"
#include "tests/support/test_support.h"
#include "toolpalette/tool_form.h"

namespace {

namespace fs = std::filesystem;

// Boxes as a desktop shows them: each is a real modal box whose event loop
// activates the application and takes a key press before it is closed. The
// texts are kept.
class DesktopBoxes : public platform::IMessageBoxes {
public:
    std::vector<std::string> texts;

    void warning(const std::string& text, platform::TWindowHandle, const std::string& caption) override
    {
        texts.push_back(text);
        show(text, caption);
    }
    void information(const std::string& text, const std::string& caption) override
    {
        texts.push_back(text);
        show(text, caption);
    }
    int confirm(const std::string& text, const std::string& caption, platform::TMsgDlgButtons) override
    {
        texts.push_back(text);
        show(text, caption);
        return platform::mrCancel;
    }

private:
    static void show(const std::string& text, const std::string& caption)
    {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text));
        QTimer::singleShot(0, &box, [&box] {
            // What the window system does as the box comes up and the user answers it.
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
            QApplication::sendEvent(&box, &press);
            box.done(QMessageBox::Ok);
        });
        box.exec();
    }
};

// One kind of set: its default file, the name its messages give (a palette
// that loads in part names its colours "パレット"), how the built-in set is
// written out, and where its header holds the item count.
struct SetKind {
    const char* file;
    const char* name;
    std::function<int(const std::string&)> writeBuiltIn;
    size_t countAt;
    int countBytes;
};

const std::vector<SetKind>& kinds()
{
    static const std::vector<SetKind> k = {
        {"default.pmt", "ブラシ集",
         [](const std::string& p) {
             CPenMethodMngr m;
             m.makeDefault();
             return penFile2::savePenMethodFile(p, m);
         },
         12, 2},
        {"default.psh", "ペン先集",
         [](const std::string& p) {
             CPenShapeMngr m;
             m.makeDefault();
             return penFile::savePenShapeFile(p, m);
         },
         12, 2},
        {"default.lpl", "色見本",
         [](const std::string& p) {
             TSwatchMngr m;
             m.MakeDefault();
             return int(Swatch::saveSwatchFile(p, m));
         },
         12, 4},
        {"default.lgs", "グラデーション集",
         [](const std::string& p) {
             CGradMngr m(false);
             m.makeDefault();
             return grdFile::saveGradSetFile(p, m);
         },
         10, 2},
        {"default.lts", "トーン集",
         [](const std::string& p) {
             CToneMngr m;
             m.makeDefault();
             return WriteToneSetFile(p, m);
         },
         12, 2},
    };
    return k;
}

// The ways a set file is found damaged.
enum class Damage { ByteOver, Cut, Random, HugeCount };
const char* damageName(Damage d)
{
    switch (d) {
    case Damage::ByteOver: return "one byte written over";
    case Damage::Cut: return "cut in half";
    case Damage::Random: return "random bytes";
    default: return "huge count";
    }
}

std::vector<uint8_t> damaged(std::vector<uint8_t> b, Damage d, const SetKind& k)
{
    switch (d) {
    case Damage::ByteOver: b[1] ^= 0x5A; break;
    case Damage::Cut: b.resize(b.size() / 2); break;
    case Damage::Random: {
        uint32_t v = 12345;
        for (uint8_t& c : b) {
            v = v * 1103515245u + 12345u;
            c = uint8_t(v >> 16);
        }
        break;
    }
    case Damage::HugeCount:
        // The largest count the field holds (a signed one stays positive).
        for (int i = 0; i < k.countBytes; ++i) b[k.countAt + size_t(i)] = k.countBytes == 4 && i == 3 ? 0x7F : 0xFF;
        break;
    }
    return b;
}

class MainStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        useMainFormTestProfile();
        dir = testsupport::makeTempDir("main_start");
        preset = dir + "/preset";
        fs::create_directories(preset);
        pointSetsAt(dir, preset);
    }
    void TearDown() override { pointSetsAt("", ""); }

    static void pointSetsAt(const std::string& presetPath, const std::string& folder)
    {
        CAppProfile& p = appProfile();
        p.presetPath = presetPath;
        p.appPath = presetPath;
        p.penPath = p.palPath = p.gradPath = p.tonePath = folder;
        p.brushFile = p.nibFile = p.palFile = p.gradFile = p.toneFile = "";
        p.PresetSaveAsQuit = 1;  // modified sets are written over at exit without a question
    }

    // Lets the started window run until no box came for a while.
    static void settle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::string dir, preset;
    std::shared_ptr<DesktopBoxes> boxes = std::make_shared<DesktopBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

TEST_F(MainStart, EachDamagedSetIsSaidOnceAndLeftUntouchedOnDisk)
{
    for (const SetKind& k : kinds()) {
        const std::string good = dir + "/good_" + k.file;
        ASSERT_EQ(k.writeBuiltIn(good), 0) << k.file;
        const std::vector<uint8_t> goodBytes = testsupport::fileBytes(good);
        ASSERT_GT(goodBytes.size(), 16u);
        for (Damage d : {Damage::ByteOver, Damage::Cut, Damage::Random, Damage::HugeCount}) {
            SCOPED_TRACE(std::string(k.file) + ", " + damageName(d));
            const std::string path = preset + "/" + k.file;
            const std::vector<uint8_t> bytes = damaged(goodBytes, d, k);
            testsupport::writeFile(path, bytes);
            pointSetsAt(dir, preset);

            boxes->texts.clear();
            auto m = std::make_unique<TMainForm>();
            settle();
            ASSERT_TRUE(m->isVisible());
            const std::vector<std::string>& said = boxes->texts;
            EXPECT_EQ(said.size(), 1u) << (said.empty() ? "" : said[0] + " / " + said.back());
            const bool palette = std::string(k.file) == "default.lpl";
            if (!said.empty()) {
                EXPECT_TRUE(said[0].find(k.name) != std::string::npos ||
                            (palette && said[0].find("パレット") != std::string::npos))
                    << said[0];
            }

            // The built-in set, whole; a count the file lied about loads what is
            // there, the same set. A set file cut short keeps the items before
            // the cut, as the message says (a palette's header is 20 bytes, a
            // colour 4).
            CPenMethodMngr pm;
            pm.makeDefault();
            CPenShapeMngr nibs;
            nibs.makeDefault();
            TToolForm& tool = *m->tool();
            const auto expectSet = [&](int have, int whole) {
                if (d == Damage::Cut) {
                    EXPECT_GE(have, 1);
                    EXPECT_LE(have, whole);
                } else {
                    EXPECT_EQ(have, whole);
                }
            };
            expectSet(tool.FPenMtdMngr->Count(), pm.Count());
            expectSet(tool.FPenNibMngr->Count(), nibs.Count());
            EXPECT_EQ(tool.FSwtMngr->GetItemCount(), palette && d == Damage::Cut ? int(bytes.size() - 20) / 4 : 256);
            expectSet(tool.FGradMngr->Count(), 4);
            expectSet(tool.FToneMngr->Count(), 2);

            m->close();
            m.reset();
            settle();
            EXPECT_EQ(testsupport::fileBytes(path), bytes) << "the damaged file must stay as it was";
            EXPECT_EQ(boxes->texts.size(), 1u);
            fs::remove(path);
        }
    }
}

// A set file that is a FIFO is not waited on: the start says it once, as
// for a damaged file, the built-in set stands in, and the FIFO stays.
TEST_F(MainStart, ASetFileThatIsAFifoIsSaidOnceAndNotWaitedOn)
{
    for (const SetKind& k : kinds()) {
        SCOPED_TRACE(k.file);
        testsupport::FifoWatch fifo(preset + "/" + k.file);
        ASSERT_TRUE(fifo.made());
        pointSetsAt(dir, preset);
        boxes->texts.clear();
        auto m = std::make_unique<TMainForm>();
        settle();
        ASSERT_TRUE(m->isVisible());
        ASSERT_EQ(boxes->texts.size(), 1u) << (boxes->texts.empty() ? "" : boxes->texts[0]);
        EXPECT_NE(boxes->texts[0].find(std::string(k.name) + "の読み込みに失敗しました"), std::string::npos)
            << boxes->texts[0];
        TToolForm& tool = *m->tool();
        EXPECT_EQ(tool.FSwtMngr->GetItemCount(), 256);
        EXPECT_EQ(tool.FGradMngr->Count(), 4);
        EXPECT_EQ(tool.FToneMngr->Count(), 2);
        m->close();
        m.reset();
        settle();
        EXPECT_TRUE(fifo.stillAFifo());
    }
}

// A save killed in an earlier run left its temporary file beside its
// target, noted in the record of saves in progress: the start removes it.
TEST(StartUp, RemovesWhatAKilledSaveLeftBehind)
{
    const std::string dir = testsupport::makeTempDir("main_start_saves");
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string keep = old ? old : "";
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    const std::string record = saveFile::recordPath();
    fs::create_directories(fs::path(record).parent_path());
    const std::string left = dir + "/doc.zbi.tmp-Ab3x9Z", other = dir + "/other.zbi.tmp-Ab3x9Z";
    std::ofstream(left) << "half a document";
    std::ofstream(other) << "not noted";
    std::ofstream(record) << dir << "/doc.zbi\t" << left << "\n";

    zbConfig::appInitialize();
    zbConfig::appFinalize();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(other));

    if (old) ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
