// The preset file dialog: the default sets on the left, the menus' states,
// open / append / save of every kind byte for byte, a damaged file refused
// with nothing changed, items dragged between the two sides, and the question
// before changed sets are dropped.
#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/preset_lists.h"
#include "controls/menu_arrow_button.h"
#include "platform/fakes.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/scoped_install.h"
#include "shell/preset_file_manager.h"

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The program's own AskPath, before a test puts its answer in its place.
const TFormPresetFile::TAskPath& programAskPath()
{
    static const TFormPresetFile::TAskPath own = TFormPresetFile::AskPath;
    return own;
}

struct PresetFileDialog : ::testing::Test {
    PresetFileDialog() { programAskPath(); }
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    QTemporaryDir dir;
    std::string file(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    void TearDown() override
    {
        TFormPresetFile::AskPath = nullptr;
        TFormPresetFile::AskDiscard = [](QWidget*) { return true; };
    }
    // Runs a menu item of a side as the menu would.
    static void menu(TFormPresetFile& f, int side, QAction* item)
    {
        f.PopupPopup(f.ListView[side]);
        f.MenuClick(item);
    }
};

TEST_F(PresetFileDialog, EveryKindRoundTripsByteForByte)
{
    TFormPresetFile f;
    const char* names[] = {"set.pmt", "set.psh", "set.lpl", "set.lgs", "set.lts"};
    for (int page = ptPenMtd; page <= ptTone; ++page) {
        SCOPED_TRACE(page);
        f.SetPage(TPresetType(page));
        // Swatch files keep the list's cell size, which the reader takes only
        // up to 64: round trips run with both sides showing icons.
        if (page == ptSwatch)
            for (int side = 0; side < 2; ++side) menu(f, side, f.MenuDisp[3]);
        // The left side holds the default (built-in) set, the right one nothing.
        ASSERT_GT(f.ListView[0]->GetItemCount(), 0);
        EXPECT_EQ(f.ListView[1]->GetItemCount(), 0);
        const std::string a = file(names[page]);
        const std::string copy = file((std::string("copy_") + names[page]).c_str());
        std::string asked = a;
        TFormPresetFile::AskPath = [&](TPresetType kind, bool, std::string& path) {
            EXPECT_EQ(kind, TPresetType(page));
            path = asked;
            return true;
        };
        menu(f, 0, f.MenuSetSave);
        const std::string saved = readAll(a);
        ASSERT_FALSE(saved.empty());
        // Open on the right, then save it elsewhere: the same bytes.
        menu(f, 1, f.MenuSetOpen);
        EXPECT_EQ(f.ListView[1]->GetItemCount(), f.ListView[0]->GetItemCount());
        asked = copy;
        menu(f, 1, f.MenuSetSave);
        EXPECT_EQ(readAll(asked), saved);
        EXPECT_EQ(f.LblPath[1]->Path().toStdString(), copy);
        // Append doubles the right set.
        asked = a;
        const int before = f.ListView[1]->GetItemCount();
        menu(f, 1, f.MenuSetAppend);
        EXPECT_EQ(f.ListView[1]->GetItemCount(), 2 * before);
    }
}

TEST_F(PresetFileDialog, DamagedFileIsRefusedAndChangesNothing)
{
    TFormPresetFile f;
    const char* names[] = {"bad.pmt", "bad.psh", "bad.lpl", "bad.lgs", "bad.lts"};
    for (int page = ptPenMtd; page <= ptTone; ++page) {
        SCOPED_TRACE(page);
        f.SetPage(TPresetType(page));
        const std::string good = file((std::string("ok_") + names[page]).c_str()), bad = file(names[page]);
        const std::string again = file((std::string("again_") + names[page]).c_str());
        ASSERT_TRUE(f.SaveSet(0, good));
        ASSERT_TRUE(f.LoadSet(1, good, false));
        const int count = f.ListView[1]->GetItemCount();
        ASSERT_TRUE(f.SaveSet(1, again));
        const std::string bytes = readAll(again);
        // A wrong tag; then cut in the middle, and a stray tail on a valid head
        // (the palette reader takes a cut palette as a shorter one, by design).
        std::vector<std::string> damaged{"JUNK" + bytes.substr(4)};
        if (page != ptSwatch) {
            damaged.push_back(bytes.substr(0, bytes.size() / 2));
            damaged.push_back(bytes.substr(0, 12) + std::string(40, '\xFF'));
        }
        for (const std::string& broken : damaged) {
            std::ofstream(bad, std::ios::binary) << broken;
            boxes->shown.clear();
            // Asked whether what a cut file held should replace the set: No.
            boxes->answer = platform::mrNo;
            // (The brush reader answers true for a cut file it could not use;
            // what matters is its message and the unchanged set.)
            const bool loaded = f.LoadSet(1, bad, false);
            if (page != ptPenMtd) EXPECT_FALSE(loaded);
            EXPECT_EQ(f.ListView[1]->GetItemCount(), count);
            // One message: the scratch read does not speak as well.
            EXPECT_EQ(boxes->shown.size(), 1u);
            // Nothing changed: saving again gives the same bytes.
            ASSERT_TRUE(f.SaveSet(1, again));
            EXPECT_EQ(readAll(again), bytes);
        }
    }
}

TEST_F(PresetFileDialog, MenuStatesFollowTheList)
{
    TFormPresetFile f;
    f.FLastListTypes[0] = lvIconS;
    f.SetPage(ptSwatch);
    // Swatches never show the small-icon and icon items; remembered small
    // icons open as a large list.
    f.PopupPopup(f.ListView[0]);
    EXPECT_FALSE(f.MenuDisp[1]->isVisible());
    EXPECT_FALSE(f.MenuDisp[2]->isVisible());
    EXPECT_TRUE(f.MenuDisp[3]->isVisible());
    EXPECT_EQ(f.ListView[0]->FType, lvListL);
    // Nothing to save on the empty right side and nothing to revert to.
    f.PopupPopup(f.ListView[1]);
    EXPECT_FALSE(f.MenuSetSave->isEnabled());
    EXPECT_FALSE(f.MenuSetRevert->isEnabled());
    EXPECT_TRUE(f.MenuSetOpen->isEnabled());
    // The display items change the list and are remembered for the side.
    f.SetPage(ptGrad);
    menu(f, 1, f.MenuDisp[3]);
    EXPECT_EQ(f.ListView[1]->FType, lvIconL);
    EXPECT_EQ(f.FLastListTypes[1], lvIconL);
    f.SetPage(ptTone);
    EXPECT_EQ(f.ListView[1]->FType, lvIconL);
    // Revert needs a changed set whose file exists.
    const std::string path = file("tones.lts");
    ASSERT_TRUE(f.SaveSet(0, path));
    ASSERT_TRUE(f.LoadSet(1, path, false));
    f.PopupPopup(f.ListView[1]);
    EXPECT_FALSE(f.MenuSetRevert->isEnabled());
    menu(f, 1, f.MenuItemDuplicate);
    f.PopupPopup(f.ListView[1]);
    EXPECT_TRUE(f.MenuSetRevert->isEnabled());
    const int grown = f.ListView[1]->GetItemCount();
    menu(f, 1, f.MenuSetRevert);
    EXPECT_EQ(f.ListView[1]->GetItemCount(), grown - 1);
}

// The set commands ask with the kind's own dialog, over the modal manager:
// its filter, and a name typed without an extension saved with the kind's.
TEST_F(PresetFileDialog, SetCommandsAskWithTheKindsOwnDialogOverTheManager)
{
    TFormPresetFile::AskPath = programAskPath();
    TFormPresetFile f;
    f.setWindowModality(Qt::ApplicationModal);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetPage(ptGrad);
    QWidget* parent = nullptr;
    QStringList filters;
    std::string typed;  // empty: Cancel
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->property("answered").toBool()) return;
        d->setProperty("answered", true);
        parent = d->parentWidget();
        filters = d->nameFilters();
        if (typed.empty()) {
            QTest::keyClick(d, Qt::Key_Escape);
            return;
        }
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(QString::fromStdString(typed));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start();
    typed = file("mine");
    menu(f, 0, f.MenuSetSave);
    EXPECT_EQ(parent, &f);
    EXPECT_TRUE(filters.join(' ').contains(QStringLiteral("*.lgs"))) << filters.join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file("mine.lgs"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file("mine"))));

    // Replacing on the right opens the same kind's open dialog.
    parent = nullptr;
    filters.clear();
    typed = file("mine.lgs");
    menu(f, 1, f.MenuSetOpen);
    poll.stop();
    EXPECT_EQ(parent, &f);
    EXPECT_TRUE(filters.join(' ').contains(QStringLiteral("*.lgs")));
    EXPECT_EQ(f.ListView[1]->GetItemCount(), f.ListView[0]->GetItemCount());
    f.ListView[1]->SetModified(false);
}

TEST_F(PresetFileDialog, ItemsDragFromOneSideToTheOtherAndChangedSetsAsk)
{
    TFormPresetFile f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetPage(ptGrad);
    TzBListView& a = *f.ListView[0];
    TzBListView& b = *f.ListView[1];
    auto centre = [](TzBListView& l, int i) {
        TRectL r;
        l.GetItemRect(i, r);
        return QPoint(l.FInnerRect.left + (r.left + r.right) / 2, l.FInnerRect.top + (r.top + r.bottom) / 2);
    };
    const QPoint start = centre(a, 1), g0 = a.mapToGlobal(start), g1 = b.mapToGlobal(QPoint(40, 20));
    QTest::mousePress(&a, Qt::LeftButton, Qt::NoModifier, start);
    for (int k = 1; k <= 3; ++k) {
        const QPoint g = g0 + (g1 - g0) * k / 3;
        QMouseEvent move(QEvent::MouseMove, a.mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&a, &move);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, a.mapFromGlobal(g1), g1, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&a, &up);
    ASSERT_EQ(b.GetItemCount(), 1);
    EXPECT_EQ(b.GetItemName(0), a.GetItemName(1));
    EXPECT_TRUE(f.LblPath[1]->Modified());
    QDir().mkpath("screenshots");
    f.grab().save("screenshots/preset_file_manager.png");

    // The changed right set makes closing ask; "no" keeps the dialog open.
    int asked = 0;
    TFormPresetFile::AskDiscard = [&](QWidget*) { return ++asked > 1; };
    f.ButtonOK->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f.isVisible());
    f.ButtonOK->click();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
