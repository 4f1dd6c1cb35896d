// The gradient editor driven as a user meets it: stops added and edited on
// the bar and in the fields, the preview against the gradient renderer,
// Apply and Close, attributes, splits and the set file round trip.
#include "brush/color_slot_group.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "brush/gradation.h"
#include "brush/grad_mngr.h"
#include "brush/grad_obj.h"
#include "controls/appearance_manager.h"
#include "controls/color_cell.h"
#include "controls/gradient_stop_editor.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "raster/mtc.h"
#include "toolpalette/gradient_editor.h"
#include "toolpalette/palette_profile.h"

namespace {

// Copies the slot group's stored image into a vector so that entries and working copies can be
// compared byte for byte; if getSlotImage fails the result is empty.
std::vector<uint8_t> slotBytes(const CGradObj& g)
{
    const void* p = nullptr;
    int32_t n = 0;
    if (!g.crsg->getSlotImage(p, n)) return {};
    return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector because
// the stream iterator starts at its end.
std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// Selecting all first makes the typed text replace the field's contents rather than add to them,
// and Return commits the value as a user would.
void typeNumber(TNumEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// Appearance is set up once for the suite. Each test starts from the default set with entry 1
// current and the modified flag cleared, so a later getModified() reflects only the test's own
// Apply. The foreground colour is red and the background blue.
struct GradEditor : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    CGradMngr set{false};
    TColorPickerValue fore = ColPicks::pickerColorFromRGB(1, 0, 0), back = ColPicks::pickerColorFromRGB(0, 0, 1);
    std::unique_ptr<TFormGradEditor> f;
    void SetUp() override
    {
        ASSERT_TRUE(set.makeDefault());
        set.setCurGrad(1);
        set.setModified(false);
    }
    // Shows the editor and waits until it is exposed so its preview has been drawn; the fixture
    // holds the editor until the test ends.
    TFormGradEditor& open()
    {
        f = std::make_unique<TFormGradEditor>(set, fore, back);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return *f;
    }
    // Click on the stop bar at a position 0..1.
    void clickBar(float p)
    {
        TGradientEdit* g = f->FGradEdit;
        // Maps the 0..1 position onto the bar's span after a 7-pixel left offset, rounded to the
        // nearest pixel. For example, p = 0.5 with a span of 200 clicks at x = 107, halfway down
        // the bar.
        QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(7 + int(p * float(g->Span()) + 0.5f), g->height() / 2));
    }
    // The preview tile against the renderer for the gradient being edited.
    void expectPreviewIsTheRenderer()
    {
        // Renders the working copy into a fresh buffer of the preview's size, cleared to zero. It
        // uses the entry's own attributes when enbAttr is set and the set's common attributes
        // otherwise, then requires every row to match the preview's 4-byte pixels exactly.
        const CGradObj* mod = set.getCurModGrad();
        ASSERT_TRUE(mod);
        const TMemoryGraphic& w = f->FGradPreview->FWork;
        ASSERT_TRUE(w.GetPrepared());
        TMTC tc;
        ASSERT_TRUE(tc.Resize(w.FWidth, w.FHeight));
        tc.fillAllRGBA(0);
        SGradAttr attr = mod->attr.enbAttr ? mod->attr : set.getCommonAttr();
        ASSERT_TRUE(gradate::drawGradientPreview(tc, *mod, attr));
        for (int y = 0; y < w.FHeight; ++y)
            ASSERT_EQ(std::memcmp(tc.seek(0, y), w.Seek(0, y), size_t(w.FWidth) * 4), 0) << "row " << y;
    }
};

TEST_F(GradEditor, OpensOnTheCurrentEntry)
{
    TFormGradEditor& e = open();
    const CGradObj* cur = set.getCurGrad();
    EXPECT_EQ(e.EdtName->text().toStdString(), cur->crsg->name);
    EXPECT_EQ(e.FGradEdit->Count(), cur->crsg->enbNum);
    // Nothing has changed yet, so Apply starts disabled.
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    // The first stop is selected: its position is pinned and cannot be edited.
    EXPECT_EQ(e.FGradEdit->SelectIndex(), 0);
    EXPECT_FALSE(e.EdtPosition->isEnabled());
    EXPECT_FALSE(e.BtnCenter->isEnabled());
    // With the minimum equal to the maximum, no value can move the first stop.
    EXPECT_FLOAT_EQ(e.NumPosition.ValueMin(), e.NumPosition.ValueMax());
    EXPECT_FALSE(e.GrpUnion->isEnabled());
    expectPreviewIsTheRenderer();
}

TEST_F(GradEditor, EditsAStopAndAppliesIt)
{
    TFormGradEditor& e = open();
    const int n = e.FGradEdit->Count();
    // A click on an empty part of the bar inserts a stop there and selects it.
    clickBar(0.5f);
    ASSERT_EQ(e.FGradEdit->Count(), n + 1);
    const int s = e.FGradEdit->SelectIndex();
    EXPECT_TRUE(e.ButtonOK->isEnabled());
    EXPECT_TRUE(e.EdtPosition->isEnabled());

    // The field is in percent: 40 stores 0.4 and 25 stores an opacity of 0.25, and the slider
    // follows the number.
    typeNumber(e.EdtPosition, "40");
    float p = 0;
    e.FGradEdit->GetPosition(p, s);
    EXPECT_FLOAT_EQ(p, 0.4f);
    typeNumber(e.EdtLOpaque, "25");
    EXPECT_FLOAT_EQ(e.FGradEdit->Pos(s)->FOpaque, 0.25f);
    EXPECT_FLOAT_EQ(e.FTrkLOpaque->GetPosition(), 0.25f);
    // The slider drives the number back.
    QTest::mouseClick(e.FTrkLOpaque, Qt::LeftButton, {}, QPoint(e.FTrkLOpaque->width() - 1, 9));
    // After the click on the slider's right end, the number reads the slider position times 100.
    EXPECT_NEAR(e.NumLOpaque.Value(), e.FTrkLOpaque->GetPosition() * 100, 1e-3f);
    EXPECT_NEAR(e.FGradEdit->Pos(s)->FOpaque, e.FTrkLOpaque->GetPosition(), 1e-6f);
    QTest::mouseClick(e.RadLBack, Qt::LeftButton);
    EXPECT_EQ(e.FGradEdit->Pos(s)->FType, gepBackground);
    EXPECT_FALSE(e.FColorCellL->isEnabled());
    QTest::mouseClick(e.RadLFixed, Qt::LeftButton);
    EXPECT_TRUE(e.FColorCellL->isEnabled());
    e.FColorCellL->SetSelectColor(ColPicks::pickerColorFromRGB(0, 1, 0));
    EXPECT_EQ(ColPicks::pickerColorAsColor32(e.FGradEdit->Pos(s)->FColor, 255), 0xFF00FF00u);
    // Typing the new name is itself a change to the working copy, with no separate commit.
    e.EdtName->setFocus();
    e.EdtName->selectAll();
    QTest::keyClicks(e.EdtName, "mine");

    // Every change is in the working copy at once, and the preview shows it.
    const CGradObj* mod = set.getCurModGrad();
    EXPECT_EQ(mod->crsg->name, "mine");
    EXPECT_EQ(mod->crsg->enbNum, n + 1);
    expectPreviewIsTheRenderer();
    // The entry is untouched until Apply.
    EXPECT_NE(slotBytes(*set.getCurGrad()), slotBytes(*mod));
    const std::vector<uint8_t> edited = slotBytes(*mod);
    // Apply copies the working copy into the entry, disables itself again and marks the set
    // modified.
    QTest::mouseClick(e.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    EXPECT_TRUE(set.getModified());
    EXPECT_EQ(slotBytes(*set.getCurGrad()), edited);
    EXPECT_EQ(set.getCurGrad()->crsg->name, "mine");
    // What the next fill reads is the edited gradient.
    EXPECT_EQ(set.getCurSlotGroup(), set.getCurGrad()->crsg.get());
    QDir().mkpath("screenshots");
    EXPECT_TRUE(e.grab().save("screenshots/gradient_editor.png"));

    // Saved and loaded, the set gives the same bytes.
    QTemporaryDir dir;
    // Round trip: save, load into a new set, restore the current index, and save again. Byte-equal
    // files show that both the edits and the selection survive a load.
    const std::string a = dir.filePath("a.grd").toStdString(), b = dir.filePath("b.grd").toStdString();
    ASSERT_TRUE(set.save(a));
    CGradMngr again(false);
    ASSERT_TRUE(again.load(a, false));
    again.setCurGrad(set.getCurIndex());  // the file keeps the selection, loading starts at the first entry
    ASSERT_TRUE(again.save(b));
    EXPECT_EQ(fileBytes(a), fileBytes(b));
    ASSERT_GT(again.Count(), 1);
    EXPECT_EQ(slotBytes(*again.getGrad(1)), edited);
}

TEST_F(GradEditor, CloseWithoutApplyLeavesTheSetAlone)
{
    const std::vector<uint8_t> before = slotBytes(*set.getCurGrad());
    const std::string name = set.getCurGrad()->crsg->name;
    // Replaces the modal run with a script: it clicks the bar, flips the stops, renames the entry,
    // then cancels.
    DlgGrad::runModal = [&](TFormGradEditor& e) {
        e.show();
        QTest::mouseClick(e.FGradEdit, Qt::LeftButton, {}, QPoint(60, 12));
        e.FGradEdit->FlipPosition();
        e.EdtName->setText("x");
        QTest::mouseClick(e.ButtonCancel, Qt::LeftButton);
        return e.result();
    };
    // A cancelled edit makes the helper return false and leaves the entry, its name and the
    // modified flag as they were.
    EXPECT_FALSE(editGradientPreset(set, 1, fore, back));
    EXPECT_EQ(slotBytes(*set.getCurGrad()), before);
    EXPECT_EQ(set.getCurGrad()->crsg->name, name);
    EXPECT_FALSE(set.getModified());
    // Rebuilding the working copy from the entry gives the original bytes, so none of the
    // cancelled edits remain.
    set.makeModifiedGrad();
    EXPECT_EQ(slotBytes(*set.getCurModGrad()), before);

    // With Apply the helper reports the change.
    DlgGrad::runModal = [&](TFormGradEditor& e) {
        // Apply followed by Cancel still counts as a change, because the entry was already
        // updated.
        e.FGradEdit->InsertStop(0.3f, true);
        e.ButtonOK->click();
        e.ButtonCancel->click();
        return e.result();
    };
    EXPECT_TRUE(editGradientPreset(set, 1, fore, back));
    EXPECT_NE(slotBytes(*set.getCurGrad()), before);
    // Restores the real modal run for the tests that follow.
    DlgGrad::runModal = [](TFormGradEditor& e) { return e.ShowModal(); };
}

TEST_F(GradEditor, JoinedPairShowsAndEditsThePartner)
{
    TFormGradEditor& e = open();
    // Two stops are inserted, at 0.3 and 0.6; the third click lands on the existing stop at 0.3
    // and selects it instead of inserting another.
    clickBar(0.3f);
    clickBar(0.6f);
    clickBar(0.3f);  // select the first new stop again
    const int s = e.FGradEdit->SelectIndex();
    ASSERT_TRUE(e.BtnUnionR->isEnabled());
    // Joining to the right pairs the selected stop s with its partner s + 1.
    QTest::mouseClick(e.BtnUnionR, Qt::LeftButton);
    EXPECT_EQ(e.FGradEdit->GetUnion(s), geuRight);
    EXPECT_TRUE(e.GrpUnion->isEnabled());
    EXPECT_TRUE(e.BtnDisunion->isEnabled());
    // The partner's controls act on the partner only.
    QTest::mouseClick(e.RadRFore, Qt::LeftButton);
    EXPECT_EQ(e.FGradEdit->Pos(s + 1)->FType, gepForeground);
    EXPECT_EQ(e.FGradEdit->Pos(s)->FType, gepCustom);
    typeNumber(e.EdtROpaque, "10");
    EXPECT_FLOAT_EQ(e.FGradEdit->Pos(s + 1)->FOpaque, 0.1f);
    EXPECT_FLOAT_EQ(e.FTrkROpaque->GetPosition(), 0.1f);
    QDir().mkpath("screenshots");
    EXPECT_TRUE(e.grab().save("screenshots/gradient_editor_joined.png"));
    // Copy the left neighbour's colour into the partner, then undo the join.
    e.ActCopyL2->trigger();
    EXPECT_EQ(e.FGradEdit->Pos(s + 1)->FType, e.FGradEdit->Pos(s - 1)->FType);
    // Undoing the join moves the selection to the former partner and disables the partner's group.
    QTest::mouseClick(e.BtnDisunion, Qt::LeftButton);
    EXPECT_EQ(e.FGradEdit->GetUnion(s), geuNone);
    EXPECT_EQ(e.FGradEdit->SelectIndex(), s + 1);
    EXPECT_FALSE(e.GrpUnion->isEnabled());
    expectPreviewIsTheRenderer();
}

TEST_F(GradEditor, SplitOffersAtMostWhatTheCapacityLeaves)
{
    TFormGradEditor& e = open();
    // Leaves room for exactly five more stops.
    e.FGradEdit->SetCapacity(e.FGradEdit->Count() + 5);
    int32_t limitSeen = -1;
    DlgSplit::runModal = [&](TFormSplit& d) {
        // Records the largest value the dialog offers and asks for 16, more than that. The split
        // then adds four stops.
        limitSeen = int32_t(d.NumValue.ValueMax());
        d.NumValue.SetValue(16);
        return int(mrOK);
    };
    const int n = e.FGradEdit->Count();
    e.ActSplit->trigger();
    EXPECT_EQ(limitSeen, 5);
    EXPECT_EQ(e.FGradEdit->Count(), n + 4);
    e.UpdateActions();
    // Only one stop of room is left, computed as (n + 5) - (n + 4).
    EXPECT_FALSE(e.ActSplitN[0]->isEnabled());  // 2 parts no longer fit
    // A cancelled split dialog adds nothing. Once capacity is raised, the three-part split adds
    // two stops without asking.
    DlgSplit::runModal = [](TFormSplit&) { return int(mrCancel); };
    e.FGradEdit->SetCapacity(256);
    e.UpdateActions();
    e.ActSplit->trigger();
    EXPECT_EQ(e.FGradEdit->Count(), n + 4);
    e.ActSplitN[1]->trigger();  // three parts
    EXPECT_EQ(e.FGradEdit->Count(), n + 6);
    DlgSplit::runModal = [](TFormSplit& d) { return d.exec(); };
}

TEST_F(GradEditor, CommonAttributesReachEveryGradientWithoutItsOwn)
{
    // Entry 2 keeps attributes of its own.
    SGradAttr own;
    // Entry 2 has its own attributes, with enbAttr set, so the common type must not reach it.
    gradate::initGradAttr(own);
    own.enbAttr = 1;
    own.gradRepCnt = 7;
    set.changeGradAttr(2, own, false);
    TFormGradEditor& e = open();
    ASSERT_FALSE(e.ChkUnique->isChecked());
    e.CmbType->setFocus();
    e.CmbType->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is raised as a user's choice
    // would raise it.
    Q_EMIT e.CmbType->activated(2);
    // Every ordinary entry without attributes of its own follows the common type; special entries
    // are skipped.
    for (int i = 0; i < set.Count(); ++i) {
        if (i == 2 || set.isSpecialIdx(i)) continue;
        EXPECT_EQ(set.getGrad(i)->attr.gradType, gtGrade) << i;
    }
    EXPECT_EQ(set.getGrad(2)->attr.gradType, gtLinear);
    EXPECT_EQ(set.getCommonAttr().gradType, gtGrade);
    EXPECT_FALSE(e.ButtonOK->isEnabled());  // a common attribute is no item change
    // Ticking Unique gives the current entry its own attributes, and that counts as an item
    // change.
    QTest::mouseClick(e.ChkUnique, Qt::LeftButton);
    EXPECT_TRUE(e.ButtonOK->isEnabled());
    EXPECT_TRUE(set.getCurGrad()->attr.enbAttr);
    // 900 is past the range, so the stored repeat count is 500.
    typeNumber(e.EdtRepeat, "900");
    EXPECT_EQ(set.getCurGrad()->attr.gradRepCnt, 500);  // held to the range
    expectPreviewIsTheRenderer();
}

// The list's display type carries over to the next run through the profile.
TEST_F(GradEditor, ListDisplayTypeIsRememberedInTheProfile)
{
    // The store is installed so the editor reads and writes its list display type through slot 3.
    TPaletteProfileStore prof;
    paletteProfile::install(&prof);
    prof.EditorListTypes[3] = lvText;
    // The first run opens in text view as set in the profile. The second run opens in the
    // small-icon view saved by the first.
    for (const TListViewType shown : {lvText, lvIconS}) {
        TFormGradEditor e(set, fore, back);
        // Runs once the modal loop has started: it checks the shown type, switches to small icons
        // and closes.
        QTimer::singleShot(0, &e, [&] {
            EXPECT_EQ(e.FGradList->FType, shown);
            e.MenuDisp[1]->trigger();  // small icons
            QTest::mouseClick(e.ButtonCancel, Qt::LeftButton);
        });
        EXPECT_EQ(e.ShowModal(), mrOK);
        EXPECT_EQ(prof.EditorListTypes[3], int32_t(lvIconS));
    }
    // Uninstalls the profile so later tests do not reach the local store after it is gone.
    paletteProfile::install(nullptr);
}

// The preset lists open the editor through their hooks: edit the selected
// entry, or a copy of it appended to the set.
TEST_F(GradEditor, ListsOpenTheEditor)
{
    // Connects the preset lists' edit and create commands to the editor.
    DlgGrad::installHooks();
    TGradientListView list;
    list.SetSupportCommand(lvcBit(lvcSelect));
    list.Attach(&set);
    list.SelectItem(1, false);
    int runs = 0;
    std::string edited;
    // Each run records the name shown, adds one stop and applies it.
    DlgGrad::runModal = [&](TFormGradEditor& e) {
        ++runs;
        edited = e.EdtName->text().toStdString();
        e.FGradEdit->InsertStop(0.5f, true);
        e.ButtonOK->click();
        return int(mrOK);
    };
    const int n = set.Count(), stops = set.getGrad(1)->crsg->enbNum;
    // Editing in place changes entry 1 itself: one more stop.
    EXPECT_TRUE(list.EditItemValue(1));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(set.getGrad(1)->crsg->enbNum, stops + 1);
    // Creating appends a copy of the selected entry, which already has the first extra stop, so
    // the edited copy ends with two more than at the start. The new entry at index n becomes
    // current, and the name shown was entry 1's.
    EXPECT_TRUE(list.CreateItem(true));
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(set.Count(), n + 1);
    EXPECT_EQ(set.getCurIndex(), n);
    EXPECT_EQ(set.getGrad(n)->crsg->enbNum, stops + 2);
    EXPECT_EQ(edited, set.getGrad(1)->crsg->name);
    // Detaches the list from the set, then restores the real modal run.
    list.Detach();
    DlgGrad::runModal = [](TFormGradEditor& e) { return e.ShowModal(); };
}

}  // namespace
