/*
 * Tests CPenShapeMngr, the list of nibs: the built-in set, list edits with their change
 * notifications and current index, the search for a default set through an INibSetProfile, the
 * file-dialog hook, and message boxes on failure. Counter counts the manager's onChange calls.
 * FakeProfile and ProfileScope install a profile through penShpMngr::setProfile for one test, and
 * writeSet writes trimmed built-in sets as files, so the number of nibs loaded shows which file
 * was found. The global profile, file dialog and message-box hooks are set per test and cleared
 * afterwards.
 */
#include "brush/pen_shape_mngr.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "brush/pen_file.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "tests/support/test_support.h"

namespace {

struct Counter {
    int n = 0;
    // The lambda captures this, so the Counter must outlive every call the manager makes to it.
    TPenShapeNotify fn() { return [this](CPenShapeMngr*) { ++n; }; }
};

TEST(PenShapeMngr, BuiltInNibs)
{
    CPenShapeMngr m;
    // Returns the number of nibs added, and the first becomes current.
    EXPECT_EQ(m.appendDefaultShapes(), 7);
    EXPECT_EQ(m.getCurIndex(), 0);
    struct Row {
        uint8_t map;
        int32_t mapFlat, radius, radiusMin;
    } rows[] = {{GMAP_LINEAR, 1000, 100, 750}, {GMAP_LINEAR, 1000, 1600, 333}, {GMAP_LINEAR, 1000, 1200, 1000},
                {GMAP_LINEAR, 0, 1200, 1000},  {GMAP_LINEAR, 0, 3000, 600},    {GMAP_LINEAR, 0, 1500, 600},
                {GMAP_CIRCLE, 0, 2500, 600}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        SPenShapeData d;
        ASSERT_TRUE(m.getData(i, d));
        EXPECT_EQ(int32_t(d.map.mapType), rows[i].map);
        EXPECT_EQ(int32_t(d.map.flatRate), rows[i].mapFlat);
        EXPECT_EQ(int32_t(d.map.addRate), 0);
        EXPECT_EQ(int32_t(d.param.radius), rows[i].radius);
        EXPECT_EQ(int32_t(d.param.radiusMin), rows[i].radiusMin);
        EXPECT_EQ(int32_t(d.param.flatRate), 1000);
        EXPECT_EQ(int32_t(d.param.degree), 0);
        EXPECT_EQ(int32_t(d.attr.antiOff), 0);
        // Built-in nibs are unnamed standard nibs, not image nibs.
        EXPECT_TRUE(m.getObj(i)->Name().empty());
        EXPECT_EQ(m.getObj(i)->getShapeType(), evBrush::pstStd);
    }
    SPenShapeData d;
    EXPECT_FALSE(m.getData(7, d));
    EXPECT_FALSE(m.getData(-1, d));
}

TEST(PenShapeMngr, ListEditsNotifyAndMoveCurrent)
{
    CPenShapeMngr m;
    Counter c;
    m.setOnChange(c.fn());
    ASSERT_TRUE(m.makeDefault());
    EXPECT_TRUE(m.Modified());

    // Current index: notifies even when refused.
    c.n = 0;
    // Index 9 is out of range. The call fails and the index stays 0, yet the callback still fires
    // once.
    EXPECT_FALSE(m.setCurIndex(9));
    EXPECT_EQ(c.n, 1);
    EXPECT_EQ(m.getCurIndex(), 0);
    EXPECT_TRUE(m.setCurIndex(6));

    // LastPath notifies only on change; Modified always.
    c.n = 0;
    // The repeated path does not notify. setModified notifies on each of its two calls even though
    // the value stays false, taking the count from 1 to 3.
    m.setLastPath("a.psh");
    m.setLastPath("a.psh");
    EXPECT_EQ(c.n, 1);
    m.setModified(false);
    m.setModified(false);
    EXPECT_EQ(c.n, 3);

    // Deleting the current last nib moves the index to the new last one.
    EXPECT_TRUE(m.deleteShape(6));
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(m.getCurIndex(), 5);
    EXPECT_FALSE(m.deleteShape(6));
    EXPECT_TRUE(m.deleteShape(0));
    EXPECT_EQ(m.getCurIndex(), 4);

    // Insert positions run from 0 to Count(), and Count()+1 is refused with -1. Inserting at 0
    // shifts the others up, so the old nib 0 is now at 1.
    EXPECT_EQ(m.insertShape(m.Count() + 1, std::make_unique<CPenShapeObj>()), -1);
    EXPECT_EQ(m.insertShape(0, std::make_unique<CPenShapeObj>()), 0);
    const int32_t id0 = m.getObj(1)->ID();
    // The copy goes to the end with a new ID but the same records as its source.
    const int32_t at = m.appendShapeDup(*m.getObj(1));
    ASSERT_EQ(at, m.Count() - 1);
    EXPECT_NE(m.getObj(at)->ID(), id0);
    EXPECT_EQ(int32_t(m.getObj(at)->getPenParam().radius), int32_t(m.getObj(1)->getPenParam().radius));
    // A disabled source makes no copy.
    EXPECT_EQ(m.appendShapeDup(CPenShapeObj()), -1);

    // A nib from records: enabled, appended, current data readable.
    SPenShapeData d;
    initPenShapeData(d);
    d.param.radius = 4321;
    // Returns the index of the appended nib, which is the new last one.
    const int32_t pos = m.appendShape(d);
    ASSERT_EQ(pos, m.Count() - 1);
    ASSERT_TRUE(m.setCurIndex(pos));
    SPenShapeData back{};
    ASSERT_TRUE(m.getCurData(back));
    EXPECT_EQ(int32_t(back.param.radius), 4321);

    // Returns the number of nibs removed: 7 built-in, minus 2 deleted, plus the inserted, the
    // duplicate and the appended nib.
    EXPECT_EQ(m.reset(), 8);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.getCurIndex(), -1);
    EXPECT_EQ(m.getCurObj(), nullptr);
}

// presetPath and appPath just return fields, so the test decides where the user and program
// folders are.
class FakeProfile : public INibSetProfile {
public:
    std::string nibFile() const override { return file; }
    void setNibFile(const std::string& v) override { file = v; }
    std::string penPath() const override { return pen; }
    void setPenPath(const std::string& v) override { pen = v; }
    std::string presetPath() const override { return user; }
    std::string appPath() const override { return app; }
    std::string file, pen, user, app;
};

struct ProfileScope {
    explicit ProfileScope(INibSetProfile* p) { penShpMngr::setProfile(p); }
    // Clearing on scope exit keeps later tests from seeing a pointer to a destroyed profile.
    ~ProfileScope() { penShpMngr::setProfile(nullptr); }
};

// Writes a set of n built-in nibs to path.
void writeSet(const std::string& path, int n)
{
    CPenShapeMngr m;
    m.appendDefaultShapes();
    while (m.Count() > n) m.deleteShape(m.Count() - 1);
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
}

TEST(PenShapeMngr, LoadDefaultSearchOrder)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes(boxes);
    namespace fs = std::filesystem;
    const std::string root = testsupport::makeTempDir("nibset_default");
    const std::string user = root + "/user", app = root + "/app", pen = root + "/pen";
    fs::create_directories(user + "/preset");
    fs::create_directories(app + "/preset");
    fs::create_directories(pen);
    // Three files with 2, 3 and 1 nibs: the pen folder's default, the user preset default, and a
    // named file.
    writeSet(pen + "/default.psh", 2);
    writeSet(user + "/preset/default.psh", 3);
    writeSet(root + "/named.psh", 1);

    FakeProfile p;
    p.user = user;
    p.app = app;
    ProfileScope use(&p);
    struct Case {
        std::string file, pen;
        int count;
        std::string foundFile, penAfter;
    } cases[] = {
        {root + "/named.psh", pen, 1, root + "/named.psh", pen},
        {root + "/gone.psh", pen, 2, pen + "/default.psh", pen},
        {"", root + "/nowhere", 3, user + "/preset/default.psh", user + "/preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foundFile);
        p.file = c.file;
        p.pen = c.pen;
        CPenShapeMngr m;
        ASSERT_TRUE(m.loadDefault(true));
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(p.file, c.foundFile);
        EXPECT_EQ(p.pen, c.penAfter);
        EXPECT_EQ(m.LastPath(), c.foundFile);
        // A freshly loaded set is not marked modified.
        EXPECT_FALSE(m.Modified());
    }

    // Nothing anywhere: the program's folder becomes the set's folder and the
    // built-in set is made, with the remembered file cleared.
    fs::remove(user + "/preset/default.psh");
    p.file = "";
    p.pen = "";
    CPenShapeMngr m;
    // With false, finding nothing fails and leaves the list empty. With true, the 7 built-in nibs
    // are made, the pen path becomes app/preset and the remembered file is cleared.
    EXPECT_FALSE(m.loadDefault(false));
    EXPECT_EQ(m.Count(), 0);
    ASSERT_TRUE(m.loadDefault(true));
    EXPECT_EQ(m.Count(), 7);
    EXPECT_EQ(p.pen, app + "/preset");
    EXPECT_EQ(p.file, "");
    EXPECT_EQ(m.LastPath(), "");
    // No message box is shown during any of these searches, including the fallback.
    EXPECT_TRUE(boxes->shown.empty());
}

TEST(PenShapeMngr, DialogFormsStartAtTheLastPath)
{
    const std::string dir = testsupport::makeTempDir("nibset_dialog");
    std::vector<std::string> asked;
    std::string answer;
    // The hook gets the mode, a start folder and a file name. An empty answer means the user
    // cancelled. Each call is logged as mode, folder and name.
    penShpMngr::setFileDialog([&](bool forSave, const std::string& folder, std::string& path) {
        asked.push_back(std::string(forSave ? "save " : "open ") + folder + " " + path);
        path = answer;
        return !answer.empty();
    });
    CPenShapeMngr m;
    m.appendDefaultShapes();
    m.setLastPath(dir + "/mine.psh");
    answer = dir + "/out.psh";
    // save() without a path asks the dialog, starting from the folder and name of LastPath, then
    // saves to the answer and makes it the new LastPath.
    EXPECT_TRUE(m.save());
    EXPECT_EQ(m.LastPath(), answer);
    CPenShapeMngr r;
    // r has no LastPath, so the dialog starts with an empty folder and name.
    EXPECT_TRUE(r.load(false));
    EXPECT_EQ(r.Count(), 7);
    answer.clear();
    // The dialog now starts from out.psh, which load(false) just made r's LastPath. Cancelling
    // fails the load and leaves the 7 nibs in place.
    EXPECT_FALSE(r.load(true));
    EXPECT_EQ(r.Count(), 7);
    penShpMngr::setFileDialog(nullptr);
    // With no dialog hook, save fails without asking, so only three requests are logged.
    EXPECT_FALSE(r.save());
    EXPECT_EQ(asked, (std::vector<std::string>{"save " + dir + " mine.psh", "open  ", "open " + dir + " out.psh"}));
}

TEST(PenShapeMngr, LoadAndSaveReportFailures)
{
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes(boxes);
    const std::string dir = testsupport::makeTempDir("nibset_msgs");
    CPenShapeMngr m;
    EXPECT_FALSE(m.load(dir + "/none.psh", false));
    EXPECT_FALSE(m.save(dir + "/empty.psh"));
    // Loading a missing file and saving an empty set each fail and each shows one message box
    // whose text carries its error code.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "ペン先集の読み込みに失敗しました! (err=4)");
    EXPECT_EQ(boxes->shown[1].text, "ペン先集の保存に失敗しました! (err=37)");
}

}  // namespace
