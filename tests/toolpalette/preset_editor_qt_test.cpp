// The preset editor base (its menu over a list, Apply and Close) and the
// value and split dialogs.
#include "brush/grad_mngr.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/menu_arrow_button.h"
#include "controls/preset_lists.h"
#include "toolpalette/preset_editor.h"

namespace {

// Minimal concrete preset editor for the tests: it owns a default gradient set and a gradient list
// placed over the form's list box, so the base class's menu and buttons have a list to act on.
class GradEditor : public TFormPresetEditor {
public:
    GradEditor() : set(false), list(this)
    {
        // The list takes the box's geometry, allows only selection, shows the set and starts with
        // item 0 selected, so Duplicate has a source.
        set.makeDefault();
        const QRect g = BoxListView->geometry();
        list.SetBounds(g.x(), g.y(), g.width(), g.height());
        list.SetSupportCommand(lvcBit(lvcSelect));
        list.Attach(&set);
        list.SelectItem(0, true);
    }
    // Detaches in the body, before either member is destroyed, while the set still exists.
    ~GradEditor() override { list.Detach(); }
    TzBListView* GetActiveListView() override { return &list; }
    std::string GetLastPath() override { return set.getLastPath(); }
    CGradMngr set;
    TGradientListView list;
};

struct PresetEditor : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
};

TEST_F(PresetEditor, MenuDuplicatesDeletesAndSwitchesDisplay)
{
    GradEditor e;
    const int n = e.list.GetItemCount();
    // Menu item states are read after PopupPopup, as the opened menu would show them.
    e.PopupPopup();
    EXPECT_TRUE(e.MenuItemDuplicate->isEnabled());
    e.MenuItemDuplicate->trigger();
    ASSERT_EQ(e.list.GetItemCount(), n + 1);
    // The copy is appended at index n and carries the selected item's name.
    EXPECT_EQ(e.list.GetItemName(n), e.list.GetItemName(0));
    // Selecting the copy makes Delete remove it, bringing the count back to n.
    e.list.SelectItem(n, true);
    e.MenuItemDelete->trigger();
    EXPECT_EQ(e.list.GetItemCount(), n);
    // Exactly one visible display item carries the check mark.
    e.MenuDisp[3]->trigger();  // large icons
    EXPECT_EQ(e.list.FType, lvIconL);
    e.PopupPopup();
    int checked = 0;
    for (QAction* a : e.MenuDisp) checked += a->isVisible() && a->isChecked();
    EXPECT_EQ(checked, 1);
    // Revert stays off while the set has no file.
    EXPECT_FALSE(e.MenuSetRevert->isEnabled());
}

TEST_F(PresetEditor, UnsupportedDisplayItemsAreHidden)
{
    GradEditor e;
    // Only two display types are supported; MenuDisp[1] (small icons) must hide, and triggering it
    // anyway must leave the type unchanged.
    e.list.FSupportTypes = lvTypeBit(lvListM) | lvTypeBit(lvText);
    e.PopupPopup();
    EXPECT_FALSE(e.MenuDisp[1]->isVisible());
    EXPECT_TRUE(e.MenuDisp[0]->isVisible());
    e.MenuDisp[1]->trigger();
    EXPECT_NE(e.list.FType, lvIconS);
}

TEST_F(PresetEditor, ApplyAndCloseResults)
{
    GradEditor e;
    e.ButtonOK->setEnabled(true);
    e.ButtonOK->click();
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    EXPECT_TRUE(e.LblPath->Modified());
    // A zero timer fires inside the modal loop; after an Apply, Close reports mrOK, while a plain
    // reject gives mrCancel.
    QTimer::singleShot(0, &e, [&] { e.ButtonCancel->click(); });
    EXPECT_EQ(e.ShowModal(), mrOK);
    QTimer::singleShot(0, &e, [&] { e.reject(); });
    EXPECT_EQ(e.ShowModal(), mrCancel);
}

TEST_F(PresetEditor, SplitCountStaysWithinItsLimits)
{
    struct Case {
        int limit;
        float typed;
        int count;
    };
    // Typed values are rounded and clamped: 7.4 gives 7, 9 under limit 5 gives 5, and 40 under
    // limit 100 gives 16, so a cap of 16 also applies.
    const Case cases[] = {{100, 40, 16}, {5, 9, 5}, {100, 7.4f, 7}, {1, 3, 1}};
    for (const Case& c : cases) {
        // Replaces the dialog's modal run so no window shows; c is captured by reference for each
        // case.
        DlgSplit::runModal = [&](TFormSplit& f) {
            f.NumValue.SetValue(c.typed);
            return int(mrOK);
        };
        int32_t count = -1;
        EXPECT_TRUE(DlgSplit::askSplitCount(count, c.limit));
        EXPECT_EQ(count, c.count) << c.limit << " " << c.typed;
    }
    // A cancelled dialog returns false and leaves count untouched.
    DlgSplit::runModal = [](TFormSplit&) { return int(mrCancel); };
    int32_t count = 42;
    EXPECT_FALSE(DlgSplit::askSplitCount(count, 10));
    EXPECT_EQ(count, 42);
}

TEST_F(PresetEditor, ValueSliderFollowsTheValue)
{
    TFormValue f;
    // 255 is the top of the value range, so the slider sits at its end, 1.0.
    f.NumValue.SetValue(255);
    EXPECT_FLOAT_EQ(f.TrackValue->StoredPosition(), 1.0f);
    f.TrackValue->SetPosition(0.0f);
    EXPECT_FLOAT_EQ(f.NumValue.Value(), 0.0f);
}

}  // namespace
