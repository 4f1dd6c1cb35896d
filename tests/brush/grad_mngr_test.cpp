/*
 * Tests the gradient manager: a list of gradient objects with a clamped current index, a working
 * copy of the current gradient, and an optional special two-stop gradient kept at index 0. The
 * special gradient takes its attributes from the shared gradient profile and writes normalised
 * values back to it, so the fixture resets that profile before and after every test. The manager
 * also updates the profile's paths when it loads a default set, and it reports load failures
 * through the fake message boxes installed here. The tests check how indices shift when the
 * special gradient or a deleted entry moves the list, which calls notify or mark the set modified,
 * and how common attributes reach the gradients.
 */
#include "brush/grad_mngr.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "brush/grad_profile.h"
#include "brush/grd_file.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/support/test_support.h"

namespace {

// Packs a colour from one word; per the stop table below, R, G and B sit from the low byte up and
// the top byte is the stop's marker.
sRGBA rgba(uint32_t v)
{
    sRGBA c;
    c.all = v;
    return c;
}

class GradMngr : public ::testing::Test {
protected:
    // The profile is global and the manager both reads and writes it, so each test starts from
    // defaults and leaves none behind.
    void SetUp() override { gradProfile::profile() = SGradProfile{}; }
    void TearDown() override { gradProfile::profile() = SGradProfile{}; }

    // A manager with n two-stop gradients (and the special one when sp).
    static std::unique_ptr<CGradMngr> withGrads(bool sp, int n)
    {
        auto m = std::make_unique<CGradMngr>(sp);
        // Gradient i starts at 0xFF000000 | i, so the stops differ in their low (R) byte, and both
        // stops carry marker 0xFF, the fixed one.
        for (int i = 0; i < n; ++i) m->appendGrad(rgba(0xFF000000u | uint32_t(i)), rgba(0xFFFFFFFFu));
        return m;
    }

    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    // Installs the fake as the message-box service for the fixture's lifetime, so shown collects
    // every warning the manager raises.
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

TEST_F(GradMngr, SpecialGradientTakesTheProfileAttributes)
{
    SGradProfile& p = gradProfile::profile();
    p.gradType = 0x102;  // only the low byte counts
    p.gradMap = 1;
    p.gradRep = 7;       // out of range: held to the last real value
    // A repeat count of 0 comes back as 1, in the attribute and in the profile.
    p.gradRepCnt = 0;
    CGradMngr m(true);
    // The special gradient alone makes the count 1; no gradient is current yet, so there is no
    // working copy.
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.getSpecialIdx(), 0);
    EXPECT_EQ(m.getCurIndex(), -1);
    EXPECT_EQ(m.getCurGrad(), nullptr);
    EXPECT_EQ(m.getCurModGrad(), nullptr);
    EXPECT_FALSE(m.getModified());

    const CGradObj* s = m.getSpecialGrad();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->crsg->name, "** 2色固定 **");
    // Two stops: the first is black with marker 0, the second is opaque white.
    EXPECT_EQ(s->crsg->endIdx, 1);
    EXPECT_EQ(s->crsg->getSlot(0)->col.all, 0u);
    EXPECT_EQ(s->crsg->getSlot(1)->col.all, 0xFFFFFFFFu);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s->crsg->getSlot(i)->width, 0x10000);
        EXPECT_EQ(s->crsg->getSlot(i)->opaque, 255);
    }
    EXPECT_EQ(s->attr.enbAttr, 0);
    EXPECT_EQ(s->attr.gradType, gtGrade);
    EXPECT_EQ(s->attr.gradMap, gmReturn);
    EXPECT_EQ(s->attr.gradRep, grEndless);
    EXPECT_EQ(s->attr.gradRepCnt, 1);
    // Written back as the profile now reads.
    EXPECT_EQ(p.gradRep, grEndless);
    EXPECT_EQ(p.gradRepCnt, 1);

    // Switching the special gradient off removes it, leaving an empty list and index -1.
    m.useSpecialIndex(false);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.getSpecialIdx(), -1);

    // Switched on later, the special gradient goes first and the current
    // gradient stays the same one.
    m.appendGrad(rgba(0xFF000000), rgba(0xFFFFFFFF));
    m.appendGrad(rgba(0xFF000000), rgba(0xFFFFFFFF));
    // Current index 1 becomes 2 once the special gradient is inserted in front and goes back to 1
    // when it is removed; the object stays the same throughout.
    m.setCurGrad(1);
    CGradObj* cur = m.getCurGrad();
    EXPECT_TRUE(m.useSpecialIndex(true));
    EXPECT_EQ(m.getSpecialIdx(), 0);
    EXPECT_EQ(m.getCurIndex(), 2);
    EXPECT_EQ(m.getActiveGrad(), cur);
    EXPECT_FALSE(m.isUsingSpecialGrad());
    m.useSpecialIndex(false);
    EXPECT_EQ(m.getCurIndex(), 1);
    EXPECT_EQ(m.getActiveGrad(), cur);
}

TEST_F(GradMngr, BuiltInSet)
{
    CGradMngr m(false);
    // Fills in the four built-in gradients, selects the first and marks the set modified.
    ASSERT_TRUE(m.makeDefault());
    ASSERT_EQ(m.Count(), 4);
    EXPECT_EQ(m.getCurIndex(), 0);
    EXPECT_TRUE(m.getModified());
    struct Stop {
        uint32_t col;  // R, G, B, marker from the low byte up
        int32_t w;
    };
    // Widths are 16.16 fractions; those before the last stop sum to 0x10000, e.g. 0x5555 + 0 +
    // 0x5555 + 0 + 0x5556 = 0x10000, and the zero widths give hard edges.
    const std::vector<std::vector<Stop>> want = {
        {{0xFF000000, 0x10000}, {0xFFFFFFFF, 0x10000}},
        {{0xFF000000, 0x10000}, {0xFF00FFFF, 0x10000}},
        {{0xFFFF0000, 0x8000}, {0xFF00FF00, 0x8000}, {0xFF0000FF, 0x10000}},
        {{0xFFFF0000, 0x5555}, {0xFFFF0000, 0}, {0xFF00FF00, 0x5555}, {0xFF00FF00, 0}, {0xFF0000FF, 0x5556},
         {0xFF0000FF, 0x10000}},
    };
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const CGradObj* o = m.getGrad(g);
        EXPECT_EQ(o->crsg->name, "untitled" + std::to_string(g + 1));
        EXPECT_TRUE(o->crsg->isPacked());
        ASSERT_EQ(o->crsg->endIdx + 1, int32_t(want[size_t(g)].size()));
        for (size_t i = 0; i < want[size_t(g)].size(); ++i) {
            EXPECT_EQ(o->crsg->getSlot(int32_t(i))->col.all, want[size_t(g)][i].col);
            EXPECT_EQ(o->crsg->getSlot(int32_t(i))->width, want[size_t(g)][i].w);
            EXPECT_EQ(o->crsg->getSlot(int32_t(i))->opaque, 255);
        }
    }
    // The working copy is a copy, not the preset itself.
    ASSERT_NE(m.getCurModGrad(), nullptr);
    EXPECT_NE(m.getCurModGrad(), m.getCurGrad());
    // The working copy gets its own id from the object counter but has equal slots.
    EXPECT_NE(m.getCurModGrad()->Fid, m.getCurGrad()->Fid);
    EXPECT_TRUE(m.getCurModGrad()->crsg->compare(*m.getCurGrad()->crsg));
}

TEST_F(GradMngr, DeletingKeepsTheCurrentGradient)
{
    struct Case {
        int cur, del, wantIdx, wantObj;  // wantObj: index of the expected object before the delete
    };
    // Traces: with current 3, deleting 1 shifts the same object down to index 2; deleting the
    // current 2 makes the old index 3 current at 2.
    const Case cases[] = {
        {3, 1, 2, 3},  // current after the deleted one moves down with it
        {1, 3, 1, 1},  // current before it stays
        {4, 4, 3, 3},  // the current last one: the new last one
        {2, 2, 2, 3},  // the current one: the one now at its index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cur " << c.cur << " del " << c.del);
        auto m = withGrads(false, 5);
        m->setCurGrad(c.cur);
        const CGradObj* want = m->getGrad(c.wantObj);
        // Cleared first so the assertion below shows that the delete itself sets the flag.
        m->setModified(false);
        ASSERT_TRUE(m->deleteGrad(c.del));
        EXPECT_EQ(m->Count(), 4);
        EXPECT_EQ(m->getCurIndex(), c.wantIdx);
        EXPECT_EQ(m->getCurGrad(), want);
        EXPECT_EQ(m->getActiveGrad(), want);
        EXPECT_TRUE(m->getModified());
        // The working copy is rebuilt from whichever gradient becomes current.
        EXPECT_TRUE(m->getCurModGrad()->crsg->compare(*want->crsg));
    }
    auto m = withGrads(false, 1);
    m->setCurGrad(0);
    // Index 1 is out of range in a one-entry set; deleting the only entry leaves nothing current
    // and no working copy.
    EXPECT_FALSE(m->deleteGrad(1));
    EXPECT_TRUE(m->deleteGrad(0));
    EXPECT_EQ(m->getCurIndex(), -1);
    EXPECT_EQ(m->getCurGrad(), nullptr);
    EXPECT_EQ(m->getCurModGrad(), nullptr);
}

TEST_F(GradMngr, CurrentIndexIsClampedAndNotifies)
{
    auto m = withGrads(false, 3);
    int calls = 0;
    m->setOnChange([&](CGradMngr* s) {
        EXPECT_EQ(s, m.get());
        ++calls;
    });
    // Three entries: 9 clamps to the last index 2 and -4 clamps to 0; each call notifies.
    EXPECT_EQ(m->setCurGrad(9), 2);
    EXPECT_EQ(m->setCurGrad(-4), 0);
    EXPECT_EQ(calls, 2);
    m->setModified(false);
    m->setModified(false);  // always notifies
    EXPECT_EQ(calls, 4);
    m->setLastPath("a.lgs");
    m->setLastPath("a.lgs");  // only on change
    EXPECT_EQ(calls, 5);

    // Without any gradient, setCurGrad gives -1 and setColors fails.
    CGradMngr empty(false);
    EXPECT_EQ(empty.setCurGrad(0), -1);
    EXPECT_FALSE(empty.hasCurGrad());
    EXPECT_FALSE(empty.setColors(rgba(0), rgba(0)));
}

TEST_F(GradMngr, SetColorsFollowsTheMarkers)
{
    auto m = withGrads(true, 0);
    // Marker 1 takes the background colour and marker 0 the foreground colour; setColors takes the
    // foreground first.
    auto g = std::make_unique<CGradObj>(rgba(0x01000000), rgba(0x00000000), "fb");  // background, foreground
    m->appendGrad(std::move(g));
    m->appendGrad(rgba(0xFF112233), rgba(0xFF445566));  // fixed
    m->setCurGrad(1);
    ASSERT_TRUE(m->setColors(rgba(0xFF0A0B0C), rgba(0xFF0D0E0F)));
    const CGradObj* s = m->getSpecialGrad();
    // Only the RGB bytes are replaced, so each marker byte survives; fixed stops (marker 0xFF)
    // keep their colours, and the working copy follows the edited current gradient.
    EXPECT_EQ(s->crsg->getSlot(0)->col.all, 0x000A0B0Cu);  // foreground, marker 0 kept
    EXPECT_EQ(s->crsg->getSlot(1)->col.all, 0xFFFFFFFFu);  // fixed white
    EXPECT_EQ(m->getGrad(1)->crsg->getSlot(0)->col.all, 0x010D0E0Fu);
    EXPECT_EQ(m->getGrad(1)->crsg->getSlot(1)->col.all, 0x000A0B0Cu);
    EXPECT_EQ(m->getGrad(2)->crsg->getSlot(0)->col.all, 0xFF112233u);
    EXPECT_TRUE(m->getCurModGrad()->crsg->compare(*m->getGrad(1)->crsg));
}

TEST_F(GradMngr, CommonAttributesReachGradientsWithoutTheirOwn)
{
    for (bool sp : {false, true}) {
        SCOPED_TRACE(sp);
        gradProfile::profile() = SGradProfile{};
        auto m = withGrads(sp, 2);
        // The special gradient occupies index 0, so the gradient with its own attributes sits at 2
        // when sp is set.
        const int32_t own = sp ? 2 : 1;
        SGradAttr mine{1, gtRot, gmReturn, grTimes, 5};
        m->changeGradAttr(own, mine, false);
        SGradAttr a{1, gtGrade, gmNormal, grEndless, 0};
        // The count 0 is normalised to 1; gradients with enbAttr 0 take these values and the
        // profile is updated, while an enabled gradient keeps its own.
        m->setCommonAttr(a);
        const SGradAttr c = m->getCommonAttr();
        EXPECT_EQ(c.gradType, gtGrade);
        EXPECT_EQ(c.gradRepCnt, 1);
        const CGradObj* other = m->getGrad(own - 1);
        EXPECT_EQ(other->attr.enbAttr, 0);
        EXPECT_EQ(other->attr.gradType, gtGrade);
        EXPECT_EQ(other->attr.gradRep, grEndless);
        EXPECT_EQ(other->attr.gradRepCnt, 1);
        EXPECT_EQ(m->getGrad(own)->attr.gradType, gtRot);
        EXPECT_EQ(m->getGrad(own)->attr.gradRepCnt, 5);
        EXPECT_EQ(gradProfile::profile().gradType, gtGrade);
        EXPECT_EQ(gradProfile::profile().gradRep, grEndless);
    }
}

TEST_F(GradMngr, EditingCalls)
{
    auto m = withGrads(false, 2);
    m->setModified(false);
    SGradAttr a{0, gtRot, gmNormal, grTimes, -3};
    const int32_t id = m->getGrad(0)->Fid;
    // With true the gradient gets a new id and the repeat count -3 is held to 1; with false the
    // set is marked modified.
    EXPECT_TRUE(m->changeGradAttr(0, a, true));
    EXPECT_NE(m->getGrad(0)->Fid, id);
    EXPECT_EQ(m->getGrad(0)->attr.gradRepCnt, 1);
    EXPECT_FALSE(m->getModified());  // common attributes are not the set's
    a.enbAttr = 1;
    EXPECT_TRUE(m->changeGradAttr(0, a, false));
    EXPECT_TRUE(m->getModified());
    EXPECT_FALSE(m->changeGradAttr(2, a, false));
    // No gradient is current yet, so there is no working copy to change.
    EXPECT_FALSE(m->changeModGradAttr(a, false));  // no working copy yet

    m->setCurGrad(1);
    m->setModified(false);
    // Editing the working copy leaves the set unmodified.
    EXPECT_TRUE(m->changeModGradAttr(a, false));
    EXPECT_EQ(m->getCurModGrad()->attr.gradType, gtRot);
    EXPECT_FALSE(m->getModified());

    // Returns the copy's index, 2 here, and the copy gets a new id; an index out of range gives
    // -1.
    const int32_t d = m->duplicateGrad(1);
    ASSERT_EQ(d, 2);
    EXPECT_NE(m->getGrad(2)->Fid, m->getGrad(1)->Fid);
    EXPECT_TRUE(m->getGrad(2)->crsg->compare(*m->getGrad(1)->crsg));
    EXPECT_EQ(m->duplicateGrad(7), -1);

    CColorSlotGroup three(16);
    // Three contiguous stops are accepted; a group with slot 1 empty between two set slots is
    // rejected, as is index 5.
    for (int i = 0; i < 3; ++i) three.setColor(i, rgba(0xFF000000u + uint32_t(i)), 0x10000, 255);
    three.refresh();
    EXPECT_TRUE(m->changeGradCrsg(0, three, false));
    EXPECT_EQ(m->getGrad(0)->crsg->endIdx, 2);
    CColorSlotGroup holey(16);
    holey.setColor(0, rgba(0), 1, 255);
    holey.setColor(2, rgba(0), 1, 255);
    holey.refresh();
    EXPECT_FALSE(m->changeGradCrsg(0, holey, false));
    EXPECT_FALSE(m->changeGradCrsg(5, three, false));
}

TEST_F(GradMngr, RecorderSeesTheCurrentGradient)
{
    auto m = withGrads(false, 2);
    const IGradMngr& i = *m;
    // Through the recorder interface, nothing is reported until a gradient is current; after that
    // it reports that gradient's slot group and its own attributes.
    EXPECT_EQ(i.getCurSlotGroup(), nullptr);
    m->setCurGrad(1);
    SGradAttr own{1, gtRot, gmReturn, grEndless, 3};
    m->changeGradAttr(1, own, false);
    EXPECT_EQ(i.getCurSlotGroup(), m->getGrad(1)->crsg.get());
    evBrush::SGradAttr a{};
    i.getCurGradAttr(a);
    EXPECT_EQ(a.gradType, gtRot);
    EXPECT_EQ(a.gradRepCnt, 3);
}

TEST_F(GradMngr, LoadDefaultSearchOrder)
{
    const std::string root = testsupport::makeTempDir("gradmngr_default");
    namespace fs = std::filesystem;
    // One saved set to copy wherever the search should find it.
    const std::string src = root + "/src.lgs";
    {
        CGradMngr m(false);
        m.makeDefault();
        m.deleteGrad(0);
        ASSERT_TRUE(m.save(src));
    }
    struct Case {
        const char* name;
        const char* place;  // where default.lgs is put, relative to root ("" none)
        bool named;         // the profile names the file
        int wantCount;      // 3 from the file, 4 built in
        const char* wantPath;
    };
    // Each case puts the file in one place only; afterwards gradPath names the folder the file
    // came from, or app/preset when none was found.
    const Case cases[] = {
        {"named file", "named/mine.lgs", true, 3, "named"},
        {"set folder", "grad/default.lgs", false, 3, "grad"},
        {"user preset", "user/preset/default.lgs", false, 3, "user/preset"},
        {"program preset", "app/preset/default.lgs", false, 3, "app/preset"},
        {"nothing", "", false, 4, "app/preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing every location first keeps an earlier case's copy from being found.
        fs::remove_all(root + "/named");
        fs::remove_all(root + "/grad");
        fs::remove_all(root + "/user");
        fs::remove_all(root + "/app");
        if (*c.place) {
            fs::create_directories(fs::path(root + "/" + c.place).parent_path());
            fs::copy_file(src, root + "/" + c.place);
        }
        SGradProfile& p = gradProfile::profile();
        p = SGradProfile{};
        p.gradFile = c.named ? root + "/" + c.place : "";
        p.gradPath = root + "/grad";
        p.presetPath = root + "/user";
        p.appPath = root + "/app";
        CGradMngr m(false);
        // The built-in fallback still counts as success when loadDefault gets true.
        EXPECT_TRUE(m.loadDefault(true));
        EXPECT_EQ(m.Count(), c.wantCount);
        EXPECT_EQ(p.gradPath, root + "/" + c.wantPath);
        if (c.wantCount == 3) {
            EXPECT_EQ(p.gradFile, root + "/" + c.place);
            EXPECT_EQ(m.getLastPath(), p.gradFile);
            EXPECT_FALSE(m.getModified());
        } else {
            EXPECT_EQ(p.gradFile, "");
            EXPECT_EQ(m.getLastPath(), "");
        }
    }
    // Missing files are not reported; only a file that fails to load raises a warning.
    EXPECT_TRUE(boxes->shown.empty());

    // A damaged default file: the warning, then the built-in set.
    gradProfile::profile().gradFile = testsupport::dataPath("bad/gradset_wrong_tag.lgs");
    CGradMngr m(false);
    // The damaged file raises one warning, the built-in set replaces it and the profile forgets
    // the file name.
    EXPECT_TRUE(m.loadDefault(true));
    EXPECT_EQ(m.Count(), 4);
    EXPECT_EQ(gradProfile::profile().gradFile, "");
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "グラデーション集の読み込みに失敗しました! (err=16)");
    CGradMngr none(false);
    // With false, finding no file to load gives false.
    EXPECT_FALSE(none.loadDefault(false));
}

}  // namespace
