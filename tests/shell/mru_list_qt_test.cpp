// The recent-file list in a menu that holds other entries too: bulk adds,
// the separator, the submenu, and taking its own entries out again.
#include "shell/mru_list.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

QStringList texts(const QMenu* m)
{
    QStringList t;
    for (const QAction* a : m->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return t;
}

TEST(MRUFileList, BulkAddSeparatorSubmenuAndRemoveAll)
{
    QMenu file;
    file.addAction(QStringLiteral("Open"));
    TMRUFileList l;
    l.MaxCaptionWidth = 0;
    l.Maximum = 3;
    l.setMenu(&file);
    EXPECT_EQ(texts(&file), (QStringList{"Open"})) << "an empty list adds nothing";

    l.AddStrings({"/a", "/b", "/a", "/c", "/d"});
    EXPECT_EQ(l.items(), (std::vector<std::string>{"/a", "/b", "/c"})) << "as AddItem one by one";
    EXPECT_EQ(texts(&file), (QStringList{"Open", "-", "&1 /a", "&2 /b", "&3 /c"}));

    l.setInsertSeparator(false);
    EXPECT_EQ(texts(&file), (QStringList{"Open", "&1 /a", "&2 /b", "&3 /c"}));

    l.setUseSubmenu(true);
    l.setSubmenuName("再度開く");
    ASSERT_EQ(file.actions().size(), 2);
    QMenu* sub = file.actions()[1]->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), QStringLiteral("再度開く"));
    EXPECT_EQ(texts(sub), (QStringList{"&1 /a", "&2 /b", "&3 /c"}));

    // Picking an entry reports its name.
    std::string picked;
    l.OnMRUItemClick = [&](const std::string& n) { picked = n; };
    l.RemoveOnClick = false;
    sub->actions()[1]->trigger();
    EXPECT_EQ(picked, "/b");

    l.RemoveAllItems();
    EXPECT_EQ(texts(&file), (QStringList{"Open"})) << "the other entries stay";
    EXPECT_EQ(l.items().size(), 3u) << "the names stay";
    QApplication::processEvents();
}

// The separator is there whenever it is asked for, in a menu of its own too.
TEST(MRUFileList, SeparatorInAMenuOfItsOwn)
{
    QMenu own;
    TMRUFileList l;
    l.MaxCaptionWidth = 0;
    l.setMenu(&own);
    l.AddItem("/a");
    EXPECT_EQ(texts(&own), (QStringList{"-", "&1 /a"}));
    l.setInsertSeparator(false);
    EXPECT_EQ(texts(&own), (QStringList{"&1 /a"}));
}

TEST(MRUFileList, LongNamesFoldTheirLeadingFoldersAndAmpersandsShow)
{
    // Each step is taken only when the one before is too wide: at exactly the
    // width of a step that step is shown.
    const QFontMetrics fm(QApplication::font("QMenu"));
    const std::string path = "/home/user/pictures/cat.png";
    const std::vector<std::string> steps = {path, "/.../user/pictures/cat.png", "/.../pictures/cat.png",
                                            "/.../cat.png", ".../cat.png", "cat.png"};
    for (const std::string& s : steps)
        EXPECT_EQ(TMRUFileList::shortenPath(path, fm.horizontalAdvance(QString::fromStdString(s))), s);
    EXPECT_EQ(TMRUFileList::shortenPath(path, 1), "cat.png") << "the file name is never cut";
    EXPECT_EQ(TMRUFileList::shortenPath(path, 0), path) << "0: never shortened";
    EXPECT_EQ(TMRUFileList::shortenPath("/cat.png", 1), "cat.png");

    QMenu file;
    TMRUFileList l;
    l.MaxCaptionWidth = 0;
    l.InsertSeparator = false;
    l.setMenu(&file);
    l.InsertItem(0, "/tmp/R&D/a&b.png");
    EXPECT_EQ(texts(&file), (QStringList{"&1 /tmp/R&&D/a&&b.png"})) << "the name's ampersands are shown as they are";
    QApplication::processEvents();
}

}  // namespace
