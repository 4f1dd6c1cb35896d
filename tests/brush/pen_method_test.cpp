/*
 * Tests the preset manager and single presets: how the five shortcut slots and the tail (sub)
 * index follow deletions and insertions, the current index and change notifications, the built-in
 * set, icon sizing, copying, and loading the default set through a profile. Presets come from
 * paint modes written into fresh objects, and the managers are filled by cycling through thirteen
 * modes. The profile is process-wide state, installed with penMtdMngr::setProfile and cleared
 * again at the end of its test.
 */
#include "brush/pen_method.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/brush_set_file.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

namespace {

// Builds a preset by writing the paint parameters of mode pm into it; a failed write is flagged
// without stopping the test.
std::unique_ptr<CPenMethodObj> preset(int pm)
{
    TPaintParam p{TPaintMode(pm)};
    auto obj = std::make_unique<CPenMethodObj>();
    EXPECT_TRUE(p.Write(obj.get()));
    return obj;
}

CPenMethodMngr& fill(CPenMethodMngr& m, int n)
{
    // Cycles through 13 consecutive modes from pmPencil4, so larger counts repeat modes; i = 14
    // gives pmPencil4 + 1.
    for (int i = 0; i < n; ++i) m.appendMethod(preset(pmPencil4 + i % 13));
    return m;
}

TEST(PenMethodMngr, DeletingShiftsShortcutsAndTail)
{
    // Each row gives the preset count, the index deleted, the slots before and after, and the tail
    // before and after, where -1 means no tail.
    struct Case {
        int count, del;
        std::array<int32_t, 5> slots, want;
        int32_t tail, wantTail;
    } cases[] = {
        // The slots past the deleted preset move down; the tail keeps its preset.
        {6, 2, {1, 3, 5, 0, 2}, {1, 2, 4, 0, 2}, 4, 3},
        // The tail's own preset deleted: no tail rather than a neighbour.
        {6, 2, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 3}, 2, -1},
        {6, 5, {5, 5, 0, 1, 2}, {4, 4, 0, 1, 2}, 1, 1},
        // The last preset: every slot clamps to 0.
        {1, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, -1},
    };
    for (const Case& c : cases) {
        CPenMethodMngr m;
        fill(m, c.count);
        m.setShortcutIdx(c.slots[0], c.slots[1], c.slots[2], c.slots[3], c.slots[4]);
        // The tail is set before the deletion so the check sees how deleteMethod moves it.
        ASSERT_TRUE(m.setSubIndex(c.tail, false));
        ASSERT_TRUE(m.deleteMethod(c.del));
        // Slots above the deleted index drop by one while a slot on it stays: in the first row 3
        // and 5 become 2 and 4, and 2 keeps 2.
        EXPECT_EQ(m.shortcuts(), c.want) << c.count << " del " << c.del;
        EXPECT_EQ(m.getSubIndex(), c.wantTail) << c.count << " del " << c.del;
    }
}

TEST(PenMethodMngr, InsertingMovesTheTailWithItsPreset)
{
    CPenMethodMngr m;
    fill(m, 4);
    const int32_t id = m.getObj(2)->ID();
    m.setSubIndex(2, false);
    m.setShortcutIdx(0, 1, 2, 3, 3);
    // Slots above the insertion index move up by one while a slot equal to it stays, so {0, 1, 2,
    // 3, 3} becomes {0, 1, 3, 4, 4}.
    m.insertMethod(1, preset(pmEraser5));
    EXPECT_EQ(m.getObj(m.getSubIndex())->ID(), id);
    EXPECT_EQ(m.shortcuts(), (std::array<int32_t, 5>{0, 1, 3, 4, 4}));
}

TEST(PenMethodMngr, CurrentIndexAndNotifications)
{
    CPenMethodMngr m;
    int calls = 0;
    m.setOnChange([&](CPenMethodMngr*) { ++calls; });
    fill(m, 3);
    // Appending presets marks the manager modified.
    EXPECT_TRUE(m.Modified());
    calls = 0;
    EXPECT_FALSE(m.setCurIndex(7));  // fires although invalid
    EXPECT_EQ(calls, 1);
    m.setCurIndex(2);
    m.deleteMethod(2);
    // Deleting the current preset, which was the last one, moves the current index to the new last
    // index, 1.
    EXPECT_EQ(m.getCurIndex(), 1);
    m.setLastPath("x");
    calls = 0;
    // Setting the same path again fires no notification.
    m.setLastPath("x");
    EXPECT_EQ(calls, 0);
    // Three presets less the one deleted leaves 2.
    EXPECT_EQ(m.reset(), 2);
    EXPECT_EQ(m.getCurIndex(), -1);
}

TEST(PenMethodMngr, DefaultSetHoldsEveryNewerModeOnceAndFindsTheEraser)
{
    CPenMethodMngr m;
    // An empty manager fails the check.
    EXPECT_FALSE(m.check());
    ASSERT_TRUE(m.makeDefault());
    EXPECT_EQ(m.Count(), 13);
    EXPECT_EQ(m.getCurIndex(), 0);
    EXPECT_EQ(m.getObj(0)->Name(), u"鉛筆");
    EXPECT_EQ(m.findDefaultEraser(), 1);
    // A second makeDefault replaces the set rather than appending, so the count stays 13.
    ASSERT_TRUE(m.makeDefault());
    EXPECT_EQ(m.Count(), 13);
    m.setSubIndex(5, false);
    // With a tail set, the eraser search answers the tail's index.
    EXPECT_EQ(m.findDefaultEraser(), 5);
}

TEST(PenMethodObj, IconIsStoredWithin128AndListedAt32)
{
    CPenMethodObj o;
    TMTC big(300, 150);
    big.fillAllRGBA(0xFF102030u);
    // 300 x 150 is scaled to fit 128 with its aspect kept, 128 x 64, and listed at 32 x 32.
    ASSERT_TRUE(o.setIcon(&big));
    EXPECT_EQ(o.getOrgIconTC()->m_dwWidth, 128);
    EXPECT_EQ(o.getOrgIconTC()->m_dwHeight, 64);
    EXPECT_EQ(o.getIconTC()->m_dwWidth, 32);
    EXPECT_EQ(o.getIconTC()->m_dwHeight, 32);
    // Its own icons handed back in.
    ASSERT_TRUE(o.setIcon(o.getOrgIconTC()));
    EXPECT_EQ(o.getOrgIconTC()->m_dwWidth, 128);
    // Handing back the 32 x 32 list icon makes it the stored icon.
    ASSERT_TRUE(o.setIcon(o.getIconTC()));
    EXPECT_EQ(o.getOrgIconTC()->m_dwWidth, 32);
    TMTC empty;
    // An empty image is accepted and removes the icon.
    EXPECT_TRUE(o.setIcon(&empty));
    EXPECT_FALSE(o.hasIcon());
}

TEST(PenMethodObj, CopyTakesDataNameIconAndNibButNotTheId)
{
    auto src = preset(pmWaterColor5);
    TMTC icon(4, 4);
    icon.fillAllRGBA(0xFFFFFFFFu);
    src->setIcon(&icon);
    CPenMethodObj dst;
    EXPECT_FALSE(dst.copy(nullptr));
    ASSERT_TRUE(dst.copy(src.get()));
    EXPECT_NE(dst.ID(), src->ID());
    EXPECT_EQ(dst.Name(), src->Name());
    EXPECT_TRUE(dst.hasIcon());
    EXPECT_TRUE(dst.hasShape());
    EXPECT_NE(dst.getShapeObj(), src->getShapeObj());
    CPenMethodObj disabled;
    // A preset that was never written is refused as a source.
    EXPECT_FALSE(dst.copy(&disabled));
}

struct FakeProfile : IBrushSetProfile {
    std::string file, pen, preset, app;
    std::string brushFile() const override { return file; }
    void setBrushFile(const std::string& v) override { file = v; }
    std::string penPath() const override { return pen; }
    void setPenPath(const std::string& v) override { pen = v; }
    std::string presetPath() const override { return preset; }
    std::string appPath() const override { return app; }
};

TEST(PenMethodMngr, LoadDefaultSearchesTheProfileThenThePresetFolders)
{
    const std::string dir = testsupport::makeTempDir("pen_method_default");
    std::filesystem::create_directories(dir + "/user/preset");
    std::filesystem::create_directories(dir + "/app/preset");
    CPenMethodMngr src;
    ASSERT_TRUE(src.makeDefault());
    src.setCurIndex(3);
    ASSERT_EQ(penFile2::savePenMethodFile(dir + "/user/preset/default.pmt", src), 0);

    FakeProfile prof;
    prof.preset = dir + "/user";
    prof.app = dir + "/app";
    penMtdMngr::setProfile(&prof);
    CPenMethodMngr m;
    EXPECT_TRUE(m.loadDefault(false));
    // The file found under the preset path sets both the pen folder and the brush file in the
    // profile.
    EXPECT_EQ(prof.pen, dir + "/user/preset");
    EXPECT_EQ(prof.file, dir + "/user/preset/default.pmt");
    EXPECT_EQ(m.getCurIndex(), 3);

    // Nothing anywhere: the program's folder becomes the set's folder and,
    // when asked to, the built-in set is made.
    std::filesystem::remove(dir + "/user/preset/default.pmt");
    prof.file.clear();
    CPenMethodMngr none;
    EXPECT_FALSE(none.loadDefault(false));
    EXPECT_EQ(prof.pen, dir + "/app/preset");
    EXPECT_TRUE(none.loadDefault(true));
    EXPECT_EQ(none.Count(), 13);
    // Making the built-in set records no brush file.
    EXPECT_TRUE(prof.file.empty());
    penMtdMngr::setProfile(nullptr);
}

}  // namespace
