// The list view framework over a plain list of names: geometry per display
// type, hit tests, scrolling, the item commands and their gestures, and drag
// and drop inside a list and between two lists with real mouse events.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "tests/controls/list_view_fixture.h"
#include "controls/appearance_manager.h"
#include "controls/application_hooks.h"
#include "controls/list_view.h"

using namespace Appearance;

namespace {

// A list of names; every command edits the vector.
class NameList : public TzBListView {
public:
    explicit NameList(QWidget* parent, int n = 0) : TzBListView(parent)
    {
        for (int i = 0; i < n; ++i) items.push_back("item" + std::to_string(i));
        FSupportTypes = lvAllTypes;
    }
    std::vector<std::string> items;
    std::vector<int> fixed;  // indexes answering lviFixedIndex
    int failures = 0;

    int32_t GetItemCount() override { return int32_t(items.size()); }
    std::string GetItemName(int32_t i) override { return IsValidIndex(i) ? items[size_t(i)] : std::string(); }
    TListViewItemTypes GetItemType(int32_t i) override
    {
        for (int f : fixed)
            if (f == i) return lviBit(lviFixedIndex) | lviBit(lviFixedName);
        return lviBit(lviFixedName);
    }
    bool CreateItem(bool) override { return false; }
    bool DeleteItem(int32_t Dst, bool Updt) override
    {
        if (!CanDeleteItem(Dst)) return false;
        items.erase(items.begin() + Dst);
        if (Updt) UpdateDisplayPosition(true);
        return true;
    }
    bool DuplicateItem(TzBListView* DstView, int32_t Dst, int32_t Src, bool Updt) override
    {
        auto* dst = dynamic_cast<NameList*>(DstView);
        if (!dst || !IsValidIndex(Src) || !dst->CanDuplicateItem(Dst, this, Src)) return false;
        const std::string copy = items[size_t(Src)];
        const int32_t d = std::clamp(Dst, 0, dst->GetItemCount());
        dst->items.insert(dst->items.begin() + d, copy);
        dst->SelectItem(d, Updt);
        return true;
    }
    using TzBListView::DuplicateItem;
    void ShowFailure() override { ++failures; }
};

struct ListView : ListViewHost {};

TEST_F(ListView, ItemRectanglesPerDisplayType)
{
    NameList l(&host, 30);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);  // inner 100 x 100
    struct Case {
        TListViewType type;
        int index;
        TRectL rect;
    };
    const Case cases[] = {
        {lvIconS, 0, {0, 0, 24, 24}},   {lvIconS, 4, {0, 24, 24, 48}},   {lvIconS, 5, {24, 24, 48, 48}},
        {lvIconM, 3, {0, 32, 32, 64}},  {lvIconL, 1, {48, 0, 96, 48}},   {lvListS, 2, {0, 48, 100, 72}},
        {lvListM, 1, {0, 32, 100, 64}}, {lvListL, 1, {0, 48, 100, 96}},  {lvText, 3, {0, 60, 100, 80}},
    };
    for (const Case& c : cases) {
        l.SetDisplayType(c.type);
        ASSERT_EQ(l.FType, c.type);
        TRectL r;
        l.GetItemRect(c.index, r);
        EXPECT_EQ(r.left, c.rect.left) << int(c.type) << " " << c.index;
        EXPECT_EQ(r.top, c.rect.top) << int(c.type) << " " << c.index;
        EXPECT_EQ(r.right, c.rect.right) << int(c.type) << " " << c.index;
        EXPECT_EQ(r.bottom, c.rect.bottom) << int(c.type) << " " << c.index;
    }
}

// Icons of every alpha over the checkerboard: each placed tile is the icon
// mixed over the board cells counted from the tile's corner, opaque pixels
// copied, the list image's alpha kept; a tile cut by the list's edge keeps
// its visible part only.
TEST_F(ListView, CheckerboardTilesMixEveryAlpha)
{
    struct IconList : NameList {
        using NameList::NameList;
        std::map<int32_t, std::vector<TColor32>> works;  // each item's finished cell
        void DrawPreviewIcon(TMemoryGraphic& g, const TRectL& r, int32_t index, TListViewItemStatus) override
        {
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x) {
                    const uint32_t a = (x * 37 + y * 11 + index * 5) % 3 == 0 ? 255u : uint32_t(x * 29 + y * 7) & 255;
                    *g.Seek(x, y) = a << 24 | uint32_t(x * 2654435761u ^ y * 40503u ^ uint32_t(index)) >> 8;
                }
            works[index].assign(g.FImage, g.FImage + size_t(g.FWidth) * g.FHeight);
        }
    };
    IconList l(&host, 30);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.FUseCheckBoard = true;
    l.FCheckSize = {3, 5};
    l.SetBounds(0, 0, 118 + 20, 104);  // inner 120 x 100: the fourth column cut
    l.SetDisplayType(lvIconM);
    l.works.clear();
    l.DrawItems();
    ASSERT_FALSE(l.works.empty());
    const TMemoryGraphic& img = l.FImage;
    int mixed = 0, cut = 0;
    for (const auto& [index, work] : l.works) {
        TRectL r;
        l.GetGridItemRect(index, r);
        const int32_t w = l.FWork.FWidth;
        for (int32_t y = 0; y < l.FWork.FHeight; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (r.left + x >= img.FWidth || r.top + y >= img.FHeight) {
                    ++cut;
                    continue;
                }
                const uint32_t s = work[size_t(y) * size_t(w) + size_t(x)], a = s >> 24;
                const uint32_t board = ((x / 3 + y / 5) & 1) ? l.FCheckColor2 : l.FCheckColor1;
                uint32_t want = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    want |= (((board >> sh & 255) * (255 - a) + (s >> sh & 255) * a + 127) / 255) << sh;
                if (a != 255) ++mixed;
                ASSERT_EQ(*img.Seek(r.left + x, r.top + y) & 0xFFFFFFu, want)
                    << "item " << index << " at " << x << "," << y;
            }
    }
    EXPECT_GT(mixed, 100);
    EXPECT_GT(cut, 0);
}

// Whatever the surface held before, a repaint gives the same opaque pixels:
// nothing is left over from an earlier page, a part page or the strip right
// of the last column. What the window shows is those pixels.
TEST_F(ListView, RepaintLeavesNothingOfWhatTheSurfaceHeld)
{
    struct Case {
        TListViewType type;
        TListViewDirection dir;
        int scroll;
    };
    const Case cases[] = {
        {lvIconM, lvdTopDown, 0},  {lvIconM, lvdTopDown, 2},  {lvIconM, lvdTopDown, 100},
        {lvIconM, lvdBottomUp, 0}, {lvIconM, lvdBottomUp, 100}, {lvListS, lvdTopDown, 3},
        {lvListS, lvdBottomUp, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " dir " << int(c.dir) << " scroll " << c.scroll);
        NameList l(&host, 23);
        l.FDirection = c.dir;
        l.SetBounds(0, 0, 118 + 20, 104);  // inner 120 x 100: a column cut for icons
        l.SetDisplayType(c.type);
        l.SetScrollPos(c.scroll);
        std::vector<std::vector<TColor32>> shown;
        for (const TColor32 junk : {0x00FE01FEu, 0x7F10E020u}) {
            std::fill_n(l.FImage.FImage, size_t(l.FImage.FWidth) * l.FImage.FHeight, junk);
            l.DrawItems();
            shown.emplace_back(l.FImage.FImage, l.FImage.FImage + size_t(l.FImage.FWidth) * l.FImage.FHeight);
        }
        ASSERT_TRUE(shown[0] == shown[1]) << "a pixel kept what the surface held";
        for (const TColor32 p : shown[0]) ASSERT_EQ(p >> 24, 255u);
        const QImage grabbed = l.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int32_t y = 0; y < l.FImage.FHeight; ++y)
            for (int32_t x = 0; x < l.FImage.FWidth; ++x)
                ASSERT_EQ(grabbed.pixel(l.FInnerRect.left + x, l.FInnerRect.top + y), *l.FImage.Seek(x, y))
                    << x << "," << y;
    }
}

// A scroll repaints; the refresh after it, with nothing changed, repaints
// once more to take the record of what is shown, and then no more.
TEST_F(ListView, RefreshAfterAScrollRepaintsOnce)
{
    struct Spy : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } spy;
    NameList l(&host, 40);
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvListS);
    l.show();
    l.installEventFilter(&spy);
    auto paintsAfter = [&](auto step) {
        QApplication::processEvents();
        spy.paints = 0;
        step();
        QApplication::processEvents();
        return spy.paints;
    };
    l.DrawItems();  // the record of the list as it first shows
    EXPECT_EQ(paintsAfter([&] { l.DrawItems(); }), 0);
    EXPECT_EQ(paintsAfter([&] { l.SetScrollPos(3); }), 1);
    EXPECT_EQ(paintsAfter([&] { l.DrawItems(); }), 1);
    EXPECT_EQ(paintsAfter([&] { l.DrawItems(); }), 0);
    l.items[4] = "renamed";
    EXPECT_EQ(paintsAfter([&] { l.DrawItems(); }), 1);
}

TEST_F(ListView, HitTestsAndDropIndexes)
{
    NameList l(&host, 7);
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvIconS);  // 4 columns of 24
    struct Case {
        int x, y, area, item, drop;
    };
    const Case cases[] = {
        {2 + 5, 2 + 5, haItem, 0, 0},      // left half of item 0
        {2 + 20, 2 + 5, haItem, 0, 1},     // right half gives the next index
        {2 + 30, 2 + 30, haItem, 5, 5},    // row 1, column 1
        {2 + 80, 2 + 30, haEmpty, 7, 7},   // beyond the last item
        {0, 0, haOutside, -1, -1},         // the frame
        {110, 50, haOutside, -1, -1},      // over the scroll bar
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.GetHitArea(c.x, c.y), c.area) << c.x << "," << c.y;
        if (c.item >= 0) EXPECT_EQ(l.GetItemIndexAt(c.x, c.y), c.item) << c.x << "," << c.y;
        if (c.drop >= 0) EXPECT_EQ(l.GetDropIndexAt(c.x, c.y), c.drop) << c.x << "," << c.y;
    }
    NameList empty(&host);
    empty.SetBounds(0, 0, 118, 104);
    EXPECT_EQ(empty.GetDropIndexAt(10, 10), -1);
    EXPECT_EQ(empty.GetHitArea(10, 10), haEmpty);
}

TEST_F(ListView, BottomUpOrderPutsTheLastItemFirst)
{
    NameList l(&host, 5);
    l.FDirection = lvdBottomUp;
    l.SetBounds(0, 0, 118, 124);
    l.SetDisplayType(lvListS);
    TRectL r;
    l.GetItemRect(4, r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(l.GetGridIndexAt(10, 2 + 5), 4);
    // The upper half of the first row inserts above the last item.
    EXPECT_EQ(l.GetDropIndexAt(10, 2 + 5), 5);
    EXPECT_EQ(l.GetDropIndexAt(10, 2 + 20), 4);
}

TEST_F(ListView, EmptyListDisablesTheBarAndTinyControlsKeepMinimumImages)
{
    NameList l(&host);
    l.SetBounds(0, 0, 10, 10);
    EXPECT_FALSE(l.FVertScroll->isEnabled());
    EXPECT_EQ(l.GetScrollMax(), 1);
    EXPECT_EQ(l.GetScrollPos(), 0);
    EXPECT_GE(l.FImage.FWidth, 1);
    EXPECT_GE(l.FImage.FHeight, 1);
    EXPECT_GE(l.FWork.FWidth, 4);
    EXPECT_GE(l.FWork.FHeight, 4);
    // The empty list paints only the grey background.
    for (int32_t y = 0; y < l.FImage.FHeight; ++y)
        for (int32_t x = 0; x < l.FImage.FWidth; ++x)
            EXPECT_EQ(*l.FImage.Seek(x, y) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);
    // Sizes below 5 become 4.
    l.SetDisplayType(lvIconS);
    l.SetItemSize({3, 2});
    EXPECT_EQ(l.GetItemWidth(), 4);
    EXPECT_EQ(l.GetItemHeight(), 4);
}

TEST_F(ListView, ScrollRangeCountsAPartlyShownRow)
{
    NameList l(&host, 10);
    l.SetBounds(0, 0, 118, 103);  // inner height 99
    l.SetDisplayType(lvListS);    // rows of 24
    EXPECT_EQ(l.GetVisibleRows(), 5);
    // Ten rows plus one so that the last can be scrolled fully into view.
    EXPECT_TRUE(l.FVertScroll->isEnabled());
    EXPECT_EQ(l.GetScrollMax(), 10);
    l.SetScrollPos(100);
    EXPECT_EQ(l.GetScrollPos(), 6);
    // Selecting the first item scrolls it back into view.
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SelectItem(0, true);
    EXPECT_EQ(l.GetScrollPos(), 0);
    l.SelectItem(9, true);
    EXPECT_EQ(l.GetScrollPos(), 9 - 5 + 1 + 1);
}

TEST_F(ListView, RefusesUnsupportedDisplayTypes)
{
    NameList l(&host, 3);
    l.FSupportTypes = lvTypeBit(lvListM) | lvTypeBit(lvText);
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvListM);
    l.SetDisplayType(lvIconL);
    EXPECT_EQ(l.FType, lvListM);
    EXPECT_EQ(l.GetItemHeight(), 32);
}

TEST_F(ListView, MoveAndReplaceFollowTheBaseRules)
{
    NameList l(&host, 6);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 204);
    l.SetDisplayType(lvListS);
    // Drop index 3 and 4 leave item 3 where it is.
    EXPECT_FALSE(l.CanMoveItem(3, 3));
    EXPECT_FALSE(l.CanMoveItem(4, 3));
    EXPECT_TRUE(l.MoveItem(4, 1, true));
    EXPECT_EQ(l.items[3], "item1");
    EXPECT_EQ(l.GetSelectIndex(), 3);
    EXPECT_TRUE(l.MoveItem(1, 4, true));
    EXPECT_EQ(l.items[1], "item4");
    EXPECT_EQ(l.GetSelectIndex(), 1);
    // A fixed item is neither moved nor replaced nor moved onto.
    l.fixed = {0};
    EXPECT_FALSE(l.MoveItem(0, 3, true));
    EXPECT_FALSE(l.CanMoveItem(3, 0));
    EXPECT_FALSE(l.CanDeleteItem(0));
    EXPECT_TRUE(l.ReplaceItem(2, 5, true));
    EXPECT_EQ(l.items.size(), 6u);
    EXPECT_EQ(l.items[2], "item5");
    EXPECT_FALSE(l.ReplaceItem(2, 2, true));
}

// Clicks with modifiers run the commands the mask turns on.
TEST_F(ListView, ClickGesturesUnderTheCommandMask)
{
    NameList l(&host, 4);
    l.SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDelete) | lvcBit(lvcInsert) | lvcBit(lvcReplace));
    l.SetBounds(0, 0, 118, 204);
    l.SetDisplayType(lvListS);
    l.show();
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, cellCentre(l, 2));
    EXPECT_EQ(l.GetSelectIndex(), 2);
    // Alt neither selects nor edits.
    QTest::mouseClick(&l, Qt::LeftButton, Qt::AltModifier, cellCentre(l, 0));
    EXPECT_EQ(l.GetSelectIndex(), 2);
    // Ctrl+Shift duplicates the clicked item in place.
    QTest::mouseClick(&l, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, cellCentre(l, 1));
    ASSERT_EQ(l.items.size(), 5u);
    EXPECT_EQ(l.items[1], "item1");
    EXPECT_EQ(l.items[2], "item1");
    // Ctrl deletes.
    QTest::mouseClick(&l, Qt::LeftButton, Qt::ControlModifier, cellCentre(l, 0));
    ASSERT_EQ(l.items.size(), 4u);
    EXPECT_EQ(l.items[0], "item1");
    // A click on the empty area without lvcAppend does nothing. With it the
    // base put copies the item under the point, which is none: it fails,
    // warns and changes nothing.
    const QPoint empty(20, 2 + 24 * 6);
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(l.items.size(), 4u);
    EXPECT_EQ(l.failures, 0);
    l.SetSupportCommand(l.FSupportCommand | lvcBit(lvcAppend));
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(l.items.size(), 4u);
    EXPECT_EQ(l.failures, 1);
}

TEST_F(ListView, StripShowsTheSelectionWithNeighbours)
{
    NameList l(&host, 20);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 114, 24);  // inner 100 x 20, items 22 x 20
    l.SetDisplayType(lvDropMulti);
    EXPECT_EQ(l.GetItemHeight(), 20);
    EXPECT_EQ(l.GetItemWidth(), 22);
    EXPECT_EQ(l.GetDisplayCapacity(), 1 + (100 - 22) / 11);
    l.SelectItem(10, true);
    EXPECT_TRUE(l.IsDisplayIndex(9));
    EXPECT_TRUE(l.IsDisplayIndex(11));
    // Selecting the first shown item shifts the strip to show one more at the left.
    const int first = l.FDisplayFirst;
    l.SelectItem(first, true);
    EXPECT_EQ(l.FDisplayFirst, first - 1);
    // The selected item keeps its full width.
    TRectL r;
    l.GetStripItemRect(first, r);
    EXPECT_EQ(r.right - r.left, 22);
    // In lvDrop the drop button of a list without a pop-up acts like a click
    // on the shown item.
    l.SetDisplayType(lvDrop);
    l.show();
    l.FLastIndex = -1;
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, QPoint(l.FInnerRect.right + 4, 10));
    EXPECT_EQ(l.FLastIndex, first);
    EXPECT_EQ(l.GetSelectIndex(), first);
}

TEST_F(ListView, DragWithinAListMovesAndBetweenListsCopies)
{
    QWidget window;
    window.resize(400, 300);
    NameList a(&window, 5), b(&window, 2);
    for (NameList* l : {&a, &b}) {
        l->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
        l->SetDisplayType(lvListS);
    }
    a.SetBounds(10, 10, 150, 200);
    b.SetBounds(200, 10, 150, 200);
    b.items = {"b0", "b1"};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto drag = [](NameList& from, QPoint start, QWidget& over, QPoint end) {
        QTest::mousePress(&from, Qt::LeftButton, Qt::NoModifier, start);
        const QPoint g0 = from.mapToGlobal(start), g1 = over.mapToGlobal(end);
        for (int k = 1; k <= 4; ++k) {
            const QPoint g = g0 + (g1 - g0) * k / 4;
            QMouseEvent move(QEvent::MouseMove, from.mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&from, &move);
        }
        QMouseEvent up(QEvent::MouseButtonRelease, from.mapFromGlobal(g1), g1, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(&from, &up);
    };
    // Item 1 dropped in the upper half of item 4: drop index 4, ends at 3.
    drag(a, cellCentre(a, 1), a, cellCentre(a, 4) - QPoint(0, 6));
    EXPECT_EQ((std::vector<std::string>{"item0", "item2", "item3", "item1", "item4"}), a.items);
    EXPECT_EQ(a.GetSelectIndex(), 3);
    EXPECT_FALSE(a.FDragging);
    // Dropping item 3 on its own lower half changes nothing.
    drag(a, cellCentre(a, 3), a, cellCentre(a, 3) + QPoint(0, 6));
    EXPECT_EQ(a.items[3], "item1");
    // Onto the other list: a copy lands at the drop index there.
    drag(a, cellCentre(a, 0), b, cellCentre(b, 1) - QPoint(0, 6));
    EXPECT_EQ((std::vector<std::string>{"b0", "item0", "b1"}), b.items);
    EXPECT_EQ(a.items.size(), 5u);
    // A list that accepts no drops takes nothing.
    b.SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag));
    drag(a, cellCentre(a, 0), b, cellCentre(b, 0));
    EXPECT_EQ(b.items.size(), 3u);

    QDir().mkpath("screenshots");
    window.grab().save("screenshots/list_view_two_lists.png");
}

// A drag starts only while the pointer is over an item: a press on the last
// item carried on into the empty area below starts none until it is back.
TEST_F(ListView, ADragStartsOnlyOverAnItem)
{
    QWidget window;
    window.resize(300, 300);
    NameList a(&window, 2);
    a.SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
    a.SetDisplayType(lvListS);
    a.SetBounds(10, 10, 150, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = cellCentre(a, 1), below(start.x(), 185);
    ASSERT_FALSE(a.IsValidIndex(a.GetItemIndexAt(below.x(), below.y())));
    QTest::mousePress(&a, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&a, below);
    EXPECT_FALSE(a.FDragging);
    QTest::mouseMove(&a, cellCentre(a, 0));
    EXPECT_TRUE(a.FDragging);
    QTest::mouseRelease(&a, Qt::LeftButton, Qt::NoModifier, cellCentre(a, 0));
    EXPECT_FALSE(a.FDragging);
}

TEST_F(ListView, KeyboardMovesTheSelectionOnScreen)
{
    NameList l(&host, 30);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvIconS);  // 4 columns, 5 rows shown
    l.show();
    l.SelectItem(5, true);
    struct Case {
        Qt::Key key;
        int select;
    };
    const Case cases[] = {{Qt::Key_Right, 6}, {Qt::Key_Down, 10}, {Qt::Key_Left, 9}, {Qt::Key_Up, 5},
                          {Qt::Key_PageDown, 21}, {Qt::Key_End, 29},  {Qt::Key_Right, 29}, {Qt::Key_Home, 0},
                          {Qt::Key_Up, 0}};
    for (const Case& c : cases) {
        QTest::keyClick(&l, c.key);
        EXPECT_EQ(l.GetSelectIndex(), c.select) << c.key;
    }
    // The last item is scrolled into view.
    QTest::keyClick(&l, Qt::Key_End);
    TRectL r;
    l.GetItemRect(29, r);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, l.FImage.FHeight);
    // Bottom-up lists move the other way on screen.
    NameList up(&host, 5);
    up.FDirection = lvdBottomUp;
    up.SetSupportCommand(lvcBit(lvcSelect));
    up.SetBounds(0, 0, 118, 124);
    up.SetDisplayType(lvListS);
    up.SelectItem(2, true);
    QTest::keyClick(&up, Qt::Key_Down);
    EXPECT_EQ(up.GetSelectIndex(), 1);
    QTest::keyClick(&up, Qt::Key_Home);
    EXPECT_EQ(up.GetSelectIndex(), 4);
}

TEST_F(ListView, WheelScrollsOnlyOverTheList)
{
    NameList l(&host, 40);
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvListS);
    const QPoint inside = l.mapToGlobal(QPoint(20, 20));
    EXPECT_TRUE(l.Scroll(Qt::NoModifier, -120, {inside.x(), inside.y()}));
    EXPECT_EQ(l.GetScrollPos(), 1);
    EXPECT_TRUE(l.Scroll(Qt::NoModifier, 120, {inside.x(), inside.y()}));
    EXPECT_EQ(l.GetScrollPos(), 0);
    const QPoint outside = l.mapToGlobal(QPoint(500, 20));
    EXPECT_FALSE(l.Scroll(Qt::NoModifier, -120, {outside.x(), outside.y()}));

    // The wheel itself: a notch turns one row, the eighths of a notch that a
    // fine wheel sends add up to one, a sideways turn leaves the list.
    auto wheel = [&](QPoint angle) {
        const QPoint at(20, 20);
        QWheelEvent e(QPointF(at), QPointF(l.mapToGlobal(at)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&l, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel({0, -120}));
    EXPECT_EQ(l.GetScrollPos(), 1);
    for (int i = 0; i < 7; ++i) wheel({0, -15});
    EXPECT_EQ(l.GetScrollPos(), 1);
    wheel({0, -15});
    EXPECT_EQ(l.GetScrollPos(), 2);
    EXPECT_FALSE(wheel({-120, 0}));
    EXPECT_EQ(l.GetScrollPos(), 2);
    wheel({0, 120});
    EXPECT_EQ(l.GetScrollPos(), 1);

    // Over the scroll bar a notch turns one row too.
    QScrollBar* bar = l.findChild<QScrollBar*>();
    ASSERT_TRUE(bar);
    const QPoint onBar(bar->width() / 2, bar->height() / 2);
    QWheelEvent e(QPointF(onBar), QPointF(bar->mapToGlobal(onBar)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &e);
    EXPECT_EQ(l.GetScrollPos(), 2);
}

TEST_F(ListView, HintNamesTheItemUnderThePointer)
{
    NameList l(&host, 3);
    l.items[1].clear();
    l.SetBounds(0, 0, 118, 104);
    l.SetDisplayType(lvListS);
    l.UpdateItemHint(10, 2 + 5);
    EXPECT_EQ(l.FHint.toStdString(), "item0|クリック: [ item0 ] を選択");
    l.UpdateItemHint(10, 2 + 30);
    EXPECT_EQ(l.FHint.toStdString(), "(未定義)|クリック: [ (未定義) ] を選択");
    l.UpdateItemHint(10, 2 + 90);
    EXPECT_TRUE(l.FHint.isEmpty());

    // Under a real pointer the tool tip shows the short piece and the
    // status line gets the long one.
    std::vector<QString> status;
    const Appearance::TMessageEvent saved = Appearance::applicationOnMessage();
    Appearance::applicationOnMessage() = [&](QObject*, QEvent* e, bool&) {
        if (e->type() == QEvent::StatusTip) status.push_back(static_cast<QStatusTipEvent*>(e)->tip());
    };
    const QPoint over(10, 2 + 5);
    l.show();
    QTest::mouseMove(&l, over);
    QApplication::processEvents();
    Appearance::applicationOnMessage() = saved;
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().toStdString(), "クリック: [ item0 ] を選択");
    QHelpEvent help(QEvent::ToolTip, over, l.mapToGlobal(over));
    QApplication::sendEvent(&l, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "item0");
}

}  // namespace
