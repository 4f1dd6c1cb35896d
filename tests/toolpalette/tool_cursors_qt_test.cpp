// The program's cursors and the palette's cursor tables: every screen
// number drawn, the standard and fine rows, the user's cursor file with its
// hot spot, and the bad files that fall back.
#include <QImage>
#include <QPixmap>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "docwindow/cursors.h"
#include "platform/cursor_file.h"
#include "shell/app_profile.h"
#include "tests/support/test_support.h"
#include "tests/toolpalette/cur_fixture.h"
#include "toolpalette/tool_form.h"

namespace {

QImage imageOf(int index) { return zBCursor::screenCursor(index).pixmap().toImage(); }

// Counts pixels with nonzero alpha, so a fully transparent image gives 0. The caller converts to
// ARGB32 first so that qAlpha reads a real alpha channel.
int inkedPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) != 0;
    return n;
}

// The temporary stream is closed at the end of the statement, so the whole file is on disk before
// the next line reads it. A failed open is not reported.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// loadCursors must run before any screenCursor query. Each row is checked for a unique number, an
// image of 32 by 32 with more than 8 inked pixels, and the row's own hot spot. The raw bytes of
// each image are gathered so identical drawings can be caught.
TEST(Cursors, EveryNumberOfTheTableIsDrawnAndTellsItsKindApart)
{
    zBCursor::loadCursors();
    std::set<int> numbers;
    std::set<QByteArray> looks;
    for (const auto& r : zBCursor::cursorTable) {
        // insert returns false in second when the number is already present, which flags a
        // duplicate row.
        EXPECT_TRUE(numbers.insert(r.index).second) << r.name;
        // ASSERT ends the test at the first missing cursor, since every later check reads that
        // cursor's image.
        ASSERT_TRUE(zBCursor::hasScreenCursor(r.index)) << r.name;
        const QCursor c = zBCursor::screenCursor(r.index);
        // Converting to one format makes both the alpha count and the byte comparison independent
        // of the pixmap's native layout.
        const QImage img = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(img.size(), QSize(32, 32)) << r.name;
        EXPECT_GT(inkedPixels(img), 8) << r.name;
        EXPECT_EQ(c.hotSpot(), QPoint(r.hotX, r.hotY)) << r.name;
        // The whole pixel buffer is the key, so two cursors differing in a single pixel still
        // count as two looks.
        looks.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())));
    }
    // 5..37 and 39..53; 38 is kept for the user's file.
    EXPECT_EQ(*numbers.begin(), 5);
    EXPECT_EQ(*numbers.rbegin(), 53);
    // 38 lies between 5 and 53, so the range checks alone would not prove that the user's slot
    // stays free.
    EXPECT_EQ(numbers.count(zBCursor::kUserCursor), 0u);
    // The set drops byte-identical images, so any two rows drawn alike make it smaller than the
    // table.
    EXPECT_EQ(looks.size(), zBCursor::cursorTable.size()) << "no two cursors look alike";
    // A number outside the table gets the plain arrow rather than failing.
    EXPECT_EQ(zBCursor::screenCursor(99).shape(), Qt::ArrowCursor);
}

// The profile is copied at construction and written back in the destructor, so a test's preference
// changes do not leak into the next test; each test also gets its own temporary directory.
struct CursorTables : ::testing::Test {
    CAppProfile saved = appProfile();
    std::string dir = testsupport::makeTempDir("tool_cursors");
    ~CursorTables() override { appProfile() = saved; }
};

// Each row gives the expected cursor number with OtherToolCursor at 0 (standard) and at 1 (fine).
// For example, tskSeedFill goes from 21 to 34.
TEST_F(CursorTables, StandardAndFineRowsFollowThePreferences)
{
    CAppProfile& p = appProfile();
    p.DrawToolCursor = 0;
    p.OtherToolCursor = 0;
    p.CursorFile.clear();
    TToolForm form;
    form.SetPlayMode(false);
    const struct {
        TToolSubKind tsk;
        int standard, fine;
    } rows[] = {
        {tskDrawLine, 5, 34},        {tskChangePenSize, 5, 5},   {tskSeedFill, 21, 34},
        {tskSeedErase, 13, 34},      {tskTransformLayer, 5, 34}, {tskMagicWand, 22, 34},
        {tskLayerKeyMove, 26, 26},   {tskSelectText, 27, 27},    {tskTrim, 5, 34},
        {tskSpuitForeground, 28, 34}, {tskGrabberRotation, 31, 31}, {tskZoomIn, 32, 32},
        {tskZoomOut, 33, 33},
    };
    for (const auto& r : rows) EXPECT_EQ(form.cursorOf(r.tsk), r.standard) << int(r.tsk);
    p.OtherToolCursor = 1;
    // cursorOf reads the table built by SetCursorTable, so the table is rebuilt after each
    // preference change.
    form.SetCursorTable();
    for (const auto& r : rows) EXPECT_EQ(form.cursorOf(r.tsk), r.fine) << int(r.tsk);

    // Freehand shows the current tool's brush cursor, or select for a tool
    // that paints nothing.
    const struct {
        TToolDetail tool;
        int cursor;
    } brushes[] = {{tdPencil5, 12}, {tdEraser4, 13}, {tdWaterColor1, 14}, {tdAirBrush5, 15},
                   {tdBlur1, 16},   {tdFingerTip4, 17}, {tdSpread4, 18}, {tdBurn1, 19},
                   {tdDodge4, 20},  {tdSpuit, 5}};
    // Freehand's cursor follows the selected tool detail; tdSpuit paints nothing and gets 5.
    for (const auto& b : brushes) {
        form.selectToolDetail(b.tool);
        EXPECT_EQ(form.cursorOf(tskDrawLocus), b.cursor) << int(b.tool);
    }
    p.DrawToolCursor = 1;
    form.SetCursorTable();
    form.selectToolDetail(tdPencil5);
    EXPECT_EQ(form.cursorOf(tskDrawLocus), 34);
}

TEST_F(CursorTables, TheUsersCursorFileServesEveryBrushUntilItIsGone)
{
    CAppProfile& p = appProfile();
    p.DrawToolCursor = 0;
    p.CursorFile = dir + "/mine.cur";
    // The file is written before the form is built, so the form's first table already uses it.
    writeFile(p.CursorFile, curtest::curFile(1, 0));
    TToolForm form;
    form.SetPlayMode(false);
    EXPECT_EQ(form.cursorOf(tskDrawLocus), zBCursor::kUserCursor);
    const QCursor mine = zBCursor::screenCursor(zBCursor::kUserCursor);
    EXPECT_EQ(mine.pixmap().size(), QSize(2, 2));
    EXPECT_EQ(mine.hotSpot(), QPoint(1, 0)) << "the file's own hot spot";

    // The fine preference never reads the file.
    p.DrawToolCursor = 1;
    // The file is removed first, so the standard rebuild further down finds nothing to load.
    std::remove(p.CursorFile.c_str());
    form.SetCursorTable();
    EXPECT_EQ(form.cursorOf(tskDrawLocus), 34);
    // Gone or unreadable: the standard row.
    p.DrawToolCursor = 0;
    form.SetCursorTable();
    EXPECT_EQ(form.cursorOf(tskDrawLocus), 12);
    // These bytes are no image at all, and the form again falls back to the pencil's standard
    // cursor, 12.
    writeFile(p.CursorFile, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    form.SetCursorTable();
    EXPECT_EQ(form.cursorOf(tskDrawLocus), 12);
    // A failed load also clears the user's slot, so the 2 by 2 image loaded earlier is not kept.
    EXPECT_FALSE(zBCursor::hasScreenCursor(zBCursor::kUserCursor));
}

// A hot spot of 300 does not fit in one byte, so a parse that read only one byte would fail here.
TEST(CursorFile, HotSpotComesFromTheFirstEntryOfACursorDirectory)
{
    const std::vector<std::uint8_t> good = curtest::curFile(7, 300);
    int x = -1, y = -1;
    ASSERT_TRUE(cursorFile::curHotSpot(good.data(), good.size(), x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 300);
    // Copies the good file and changes the one byte at offset at.
    auto broken = [&](std::size_t at, std::uint8_t v) {
        std::vector<std::uint8_t> b = good;
        b[at] = v;
        return b;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } bad[] = {
        {"an icon, not a cursor", broken(2, 1)},
        {"no images", broken(4, 0)},
        {"reserved not zero", broken(0, 1)},
        {"cut inside the entry", {good.begin(), good.begin() + 21}},
        {"empty", {}},
    };
    // Each bad input must return false and leave x as it was.
    for (const auto& b : bad) {
        x = y = -1;
        EXPECT_FALSE(cursorFile::curHotSpot(b.bytes.data(), b.bytes.size(), x, y)) << b.what;
        EXPECT_EQ(x, -1) << b.what;
    }
}

}  // namespace
