// The preset lists over real sets: swatches, brushes, nibs, gradients and
// tones, their item rules and previews; the preview tiles and the menu arrow
// button and path label; and a sheet of every list kind for a person to look at.
#include <memory>
#include <set>

// Before any Qt header: the gradient's slot group has a member named like a Qt keyword.
#include "brush/grad_obj.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "brush/grad_mngr.h"
#include "brush/pat_obj.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "tests/controls/list_view_fixture.h"
#include "controls/appearance_manager.h"
#include "controls/menu_arrow_button.h"
#include "controls/preset_lists.h"
#include "controls/preset_popup.h"
#include "controls/preset_preview.h"
#include "controls/system_colors.h"
#include "tests/brush/tone_offsets.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/screen_checks.h"

using namespace Appearance;

namespace {

struct PresetLists : ListViewHost {};

// The built-in brush, nib, gradient and tone sets.
struct DefaultSets {
    CPenMethodMngr pm;
    CPenShapeMngr nib;
    CGradMngr gr{false};
    CToneMngr tn;
    DefaultSets()
    {
        pm.makeDefault();
        nib.appendDefaultShapes();
        gr.makeDefault();
        tn.makeDefault();
    }
};

TSwatchMngr* swatches(std::initializer_list<TColor32> colours)
{
    auto* m = new TSwatchMngr;
    int i = 0;
    for (TColor32 c : colours) m->InsertItem(i++, c);
    m->SetModified(false);
    return m;
}

TEST_F(PresetLists, SwatchNamesCommandsAndDetach)
{
    TSwatchListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcReplace) | lvcBit(lvcDelete) | lvcBit(lvcAppend));
    l.SetBounds(0, 0, 118, 104);
    l.Attach(swatches({makeSwatchColor(5, 120, 255), makeSwatchColor(1, 1, 1), makeSwatchColor(2, 2, 2),
                       makeSwatchColor(3, 3, 3)}));
    EXPECT_EQ(l.GetItemName(0), "R 005, G 120, B 255");
    EXPECT_EQ(l.GetSelectIndex(), 0);
    // Deleting the selected last swatch selects the new last one; a selected
    // one in the middle gives way to its successor at the same index.
    l.SelectItem(3, true);
    ASSERT_TRUE(l.DeleteItem(3, true));
    EXPECT_EQ(l.GetSelectIndex(), 2);
    l.SelectItem(1, true);
    ASSERT_TRUE(l.DeleteItem(1, true));
    EXPECT_EQ(l.GetSelectIndex(), 1);
    EXPECT_EQ(l.GetItemColor(1), makeSwatchColor(2, 2, 2));
    EXPECT_TRUE(l.GetModified());
    // Shift+click on swatch 0 inserts the current colour there and selects it.
    l.FOnPutItem = [](TSwatchListView*, TColor32& c) { c = makeSwatchColor(9, 8, 7); };
    l.show();
    QTest::mouseClick(&l, Qt::LeftButton, Qt::ShiftModifier, cellCentre(l, 0));
    ASSERT_EQ(l.GetItemCount(), 3);
    EXPECT_EQ(l.GetItemColor(0), makeSwatchColor(9, 8, 7));
    EXPECT_EQ(l.GetItemColor(1), makeSwatchColor(5, 120, 255));
    EXPECT_EQ(l.GetSelectIndex(), 0);
    // A click on the empty area appends the current colour.
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, QPoint(90, 90));
    EXPECT_EQ(l.GetItemCount(), 4);
    // Colours read outside the set never reach outside it.
    EXPECT_EQ(l.GetItemColor(99), 0u);
    std::unique_ptr<TSwatchMngr> back(l.Detach());
    EXPECT_EQ(back->GetItemCount(), 4);
    EXPECT_EQ(l.GetItemCount(), 0);
    ASSERT_NE(l.Manager(), nullptr);
}

TEST_F(PresetLists, SwatchGridNeverLosesItsOnlyColumn)
{
    TSwatchListView l(&host);
    l.SetBounds(0, 0, 20, 60);  // narrower than one 12-pixel cell plus the bar
    l.Attach(swatches({1, 2, 3}));
    EXPECT_EQ(l.GetColumnCount(), 1);
    EXPECT_EQ(l.Manager()->RepeatSize().x, 1);
}

TEST_F(PresetLists, NibAliasSelectionAndDeletion)
{
    CPenShapeMngr set;
    set.appendDefaultShapes();
    set.setCurIndex(4);
    TPenNibListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);
    // Without a set only the alias shows, with its name undefined.
    EXPECT_EQ(l.GetItemCount(), 1);
    EXPECT_EQ(l.GetItemName(0), "未定義");
    l.Attach(&set);
    EXPECT_FALSE(l.FAliasSelected);
    EXPECT_EQ(l.GetSelectIndex(), 5);
    l.SelectItem(0, true);
    EXPECT_EQ(l.GetSelectItemRef(), l.FAlias.get());
    EXPECT_EQ(set.getCurIndex(), 4);
    l.SelectItem(3, true);
    EXPECT_EQ(set.getCurIndex(), 2);
    // Turning the alias off keeps the same nib selected.
    l.SetUseAlias(false);
    EXPECT_EQ(l.GetSelectIndex(), 2);
    EXPECT_EQ(set.getCurIndex(), 2);
    l.SetUseAlias(true);
    // Nothing goes before the alias, onto it, or deletes it.
    EXPECT_FALSE(l.CanDeleteItem(0));
    EXPECT_FALSE(l.CanMoveItem(0, 3));
    EXPECT_FALSE(l.CanInsertItem(0, &l, 3));
    while (set.Count() > 1) set.deleteShape(0);
    l.UpdateDisplayPosition(true);
    EXPECT_FALSE(l.CanDeleteItem(1));
    l.Detach();
}

TEST_F(PresetLists, NibPreviewScalesLargeNibsAndLabelsThem)
{
    CPenShapeMngr set;
    set.appendDefaultShapes();
    TPenNibListView l(&host);
    l.FUseAlias = false;
    l.SetBounds(0, 0, 118, 104);
    l.Attach(&set);
    struct Case {
        float radius, scale;
        const char* label;
    };
    const Case cases[] = {{40, 14.5f / 40, "40"}, {10, 1, ""}};
    for (const Case& c : cases) {
        set.getObj(0)->setRadiusSingle(c.radius);
        l.InvalidatePreviews();
        TMemoryGraphic img(32, 32, clBtnFace32);
        img.Clear();
        l.DrawPreviewIcon(img, {0, 0, 32, 32}, 0, 0);
        EXPECT_NEAR(l.FLastScale, c.scale, 1e-4) << c.radius;
        EXPECT_EQ(l.FLastLabel, c.label) << c.radius;
    }
    l.Detach();
}

TEST_F(PresetLists, GradientSpecialAndLastItemRules)
{
    CGradMngr set(true);
    set.makeDefault();
    ASSERT_TRUE(set.hasSpecialGrad());
    TGradientListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);
    l.Attach(&set);
    const int sp = set.getSpecialIdx();
    EXPECT_EQ(l.GetItemType(sp), lviAllFixed);
    EXPECT_FALSE(l.CanDeleteItem(sp));
    EXPECT_FALSE(l.CanMoveItem(sp, 2));
    EXPECT_FALSE(l.CanMoveItem(2, sp));
    EXPECT_FALSE(l.CanInsertItem(sp, &l, 2));
    // Deleting down to one ordinary gradient stops there.
    while (l.GetItemCount() > 2) ASSERT_TRUE(l.DeleteItem(sp == 0 ? 1 : 0, true));
    TGradientListView plain(&host);
    CGradMngr one(false);
    one.appendGrad(std::make_unique<CGradObj>());
    plain.Attach(&one);
    EXPECT_FALSE(plain.CanDeleteItem(0));
    CGradMngr none(false);
    plain.Attach(&none);
    EXPECT_FALSE(plain.SetColor(0xFF000000u, 0xFFFFFFFFu));
    l.Detach();
    plain.Detach();
}

TEST_F(PresetLists, GradientDraggedToAnotherListIsCopied)
{
    QWidget window;
    window.resize(400, 260);
    CGradMngr left(false), right(false);
    left.makeDefault();
    right.appendGrad(std::make_unique<CGradObj>());
    TGradientListView a(&window), b(&window);
    for (TGradientListView* l : {&a, &b}) {
        l->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcDrag) | lvcBit(lvcDrop));
        l->SetDisplayType(lvListM);
    }
    a.SetBounds(10, 10, 180, 240);
    b.SetBounds(210, 10, 180, 240);
    a.Attach(&left);
    b.Attach(&right);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int before = right.Count();
    const QPoint start = cellCentre(a, 1), g0 = a.mapToGlobal(start), g1 = b.mapToGlobal(cellCentre(b, 0) - QPoint(0, 8));
    QTest::mousePress(&a, Qt::LeftButton, Qt::NoModifier, start);
    for (int k = 1; k <= 3; ++k) {
        const QPoint g = g0 + (g1 - g0) * k / 3;
        QMouseEvent move(QEvent::MouseMove, a.mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&a, &move);
    }
    QMouseEvent up(QEvent::MouseButtonRelease, a.mapFromGlobal(g1), g1, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&a, &up);
    ASSERT_EQ(right.Count(), before + 1);
    EXPECT_EQ(right.getGrad(0)->crsg->name, left.getGrad(1)->crsg->name);
    EXPECT_NE(right.getGrad(0)->Fid, left.getGrad(1)->Fid);
    EXPECT_TRUE(right.getModified());
    a.Detach();
    b.Detach();
}

TEST_F(PresetLists, ToneRulesAndAliasAttributes)
{
    CToneMngr set;
    set.makeDefault();
    ASSERT_GT(set.Count(), 1);
    TToneListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);
    l.Attach(&set);
    l.SelectItem(0, true);
    int changes = 0;
    l.FOnChange = [&](TzBListView*) { ++changes; };
    const CPatObj* cur = l.GetSelectItemRef();
    ASSERT_NE(cur, nullptr);
    EXPECT_FALSE(l.SetAliasAttr(cur->ofs, cur->zoom, cur->Fnega));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(l.SetAliasAttr({3, 4}, cur->zoom, !cur->Fnega));
    EXPECT_EQ(changes, 1);
    while (set.Count() > 1) ASSERT_TRUE(l.DeleteItem(0, true));
    EXPECT_FALSE(l.CanDeleteItem(0));
    l.Detach();
}

TEST_F(PresetLists, BrushListByTypeRemembersItsPosition)
{
    CPenMethodMngr set;
    set.makeDefault();
    for (int32_t i = 0, n = set.Count(); i < n; ++i) set.appendMethodDup(set.getObj(i));  // two of every kind
    TPenMethodListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetBounds(0, 0, 118, 104);
    l.Attach(&set);
    l.SetPenMtdType(pmtPencil5);
    ASSERT_GE(l.GetItemCount(), 2);
    l.SelectItem(1, true);
    EXPECT_EQ(l.FPenMtdIndexs[pmtPencil5], 1);
    // The set's current brush belongs to another kind: the list shows the
    // position last chosen for its own kind.
    l.SetPenMtdType(pmtEraser5);
    l.SelectItem(0, true);
    l.SetPenMtdType(pmtPencil5);
    EXPECT_EQ(l.GetSelectIndex(), 1);
    // The last brush of a kind cannot be deleted.
    EXPECT_TRUE(l.CanDeleteItem(0));
    ASSERT_TRUE(l.DeleteItem(0, true));
    EXPECT_FALSE(l.CanDeleteItem(0));
    l.Detach();
}

// The strip switched to a kind: its owner hears of it, also when the set
// holds no brush of that kind (the option panel then lays itself out anew).
TEST_F(PresetLists, BrushListSwitchedToAKindTellsItsOwner)
{
    CPenMethodMngr defaults;
    defaults.makeDefault();
    CPenMethodMngr set;
    for (int32_t i = 0; i < defaults.Count(); ++i) {
        TPaintMode pm{};
        if (modedef2::getPenMethodPaintMode(pm, defaults.getObj(i)->getRenderAttr()) && pm == pmPencil5)
            set.appendMethodDup(defaults.getObj(i));
    }
    ASSERT_GT(set.Count(), 0);
    TPenMethodListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.Attach(&set);
    int changes = 0;
    l.FOnChange = [&](TzBListView*) { ++changes; };
    for (TPaintMode pm : {pmPencil5, pmEraser5}) {
        SCOPED_TRACE(int(pm));
        changes = 0;
        l.SetPaintMode(pm);
        EXPECT_EQ(l.GetPaintMode(), pm);
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(l.GetItemCount(), 0) << "no eraser in the set";
    l.FOnChange = nullptr;
    l.Detach();
}

TEST_F(PresetLists, PreviewTilesFrameAndFill)
{
    TSwatchPreview s(&host);
    s.SetBounds(0, 0, 20, 20);
    s.SetColor(color32(10, 20, 30, 0));  // alpha 0 still shows opaque
    EXPECT_EQ(*s.FImage.Seek(10, 10), color32(10, 20, 30, 255));
    EXPECT_EQ(*s.FImage.Seek(0, 0) & 0xFFFFFF, clBtnShadow32 & 0xFFFFFF);
    EXPECT_EQ(*s.FImage.Seek(1, 1) & 0xFFFFFF, clWindow32 & 0xFFFFFF);
    // A gradient tile without a gradient shows the plain checkerboard, a
    // tone tile without a tone the window colour.
    TGradientPreview g(&host);
    g.SetBounds(0, 0, 20, 20);
    EXPECT_EQ(*g.FImage.Seek(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(*g.FImage.Seek(6, 2) & 0xFFFFFF, 0xCCCCCCu);
    TTonePreview t(&host);
    t.SetBounds(0, 0, 20, 20);
    EXPECT_EQ(*t.FImage.Seek(8, 8) & 0xFFFFFF, clWindow32 & 0xFFFFFF);
    // An image pattern at 150 %: a row 0, 200 becomes 0, ~100, 200 by the
    // area-averaging scaler (nearest sampling would repeat a source pixel),
    // tiled across the tile from its offset.
    CPat8 pat(2, 1, 2);
    *pat.channel().seek(0, 0) = 0;
    *pat.channel().seek(1, 0) = 200;
    pat.zoom = 150;
    pat.ofs = {1, 0};
    t.SetTone(&pat);
    auto shown = [&](int x) { return int(*t.FImage.Seek(2 + x, 4) & 0xFF); };
    const int window = int(clWindow32 & 0xFF);
    auto expect = [&](int v) { return window * (255 - v) / 255; };
    // Tile x takes scaled x - 1 (mod 3): x = 0 -> 200, 1 -> 0, 2 -> ~100, 3 -> 200.
    EXPECT_NEAR(shown(0), expect(200), 1);
    EXPECT_NEAR(shown(1), expect(0), 1);
    EXPECT_NEAR(shown(2), expect(100), 2);
    EXPECT_NEAR(shown(3), expect(200), 1);
    // A zoom from a file beyond any set's makes no picture: the window colour.
    pat.zoom = 1000000;
    t.SetTone(&pat);
    EXPECT_EQ(*t.FImage.Seek(8, 8) & 0xFFFFFF, clWindow32 & 0xFFFFFF);
    t.SetTone(nullptr);
    // Tiny tiles draw their frames and fail nowhere.
    for (int side : {1, 3, 4}) {
        TPenNibPreview n(&host);
        n.SetBounds(0, 0, side, side);
        EXPECT_GE(n.FWork.FWidth, 1);
    }
}

// Origins as far out as a file holds them draw the tile of their remainder
// in the period, for a generated tone and an image pattern alike (no
// overflow on the way).
TEST_F(PresetLists, ToneTileOfFarOutOriginsIsThatOfTheirRemainder)
{
    SToneAttr a;
    tone::initToneAttr(a);
    a.dpi = 600;
    a.line = 60;
    a.percent = 30;
    a.degree = 30;
    CPat8Tone generated;
    ASSERT_TRUE(generated.build(&a, nullptr, true, nullptr));
    CToneMaker same;
    ASSERT_TRUE(same.buildTone(a.pattern, double(generated.zoom) * a.dpi / (double(a.line) * 100), a.degree,
                               a.percent, a.band));
    CPat8 image(3, 2, 2);
    testsupport::loadPixels(image.channel(), 3, 2, {0, 40, 90, 140, 200, 255});
    image.setEnable(true);
    const int64_t per = toneOffsets::period(same);
    const struct {
        CPatObj* item;
        int64_t px, py;
    } kinds[] = {{&generated, per, per}, {&image, 3, 2}};
    TTonePreview t(&host);
    t.SetBounds(0, 0, 30, 30);
    auto tile = [&](CPatObj* item, TPoint ofs) {
        item->ofs = ofs;
        t.SetTone(item);
        std::vector<TColor32> v;  // the picture inside the frames
        for (int32_t y = 2; y < 28; ++y) v.insert(v.end(), t.FImage.Seek(2, y), t.FImage.Seek(28, y));
        return v;
    };
    for (const auto& k : kinds)
        for (const toneOffsets::SCase& c : toneOffsets::cases(k.px, k.py)) {
            const std::vector<TColor32> near = tile(k.item, toneOffsets::remainder(c.ofs, k.px, k.py));
            EXPECT_GT(std::set<TColor32>(near.begin(), near.end()).size(), 1u) << "a plain tile proves nothing";
            EXPECT_EQ(tile(k.item, c.ofs), near) << c.what;
        }
    t.SetTone(nullptr);
}

TEST_F(PresetLists, MenuArrowButtonAndPathLabel)
{
    TDropDownMenu b(&host);
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);  // no menu: nothing
    QMenu menu;
    menu.addAction("x");
    b.PopupMenu = &menu;
    bool downWhileOpen = false;
    QPoint at;
    b.ShowMenu = [&](QMenu*, const QPoint& p) {
        downWhileOpen = b.Down();
        at = p;
    };
    b.FGlyphState = gsActive;
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(downWhileOpen);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.GlyphState(), gsNone);
    EXPECT_EQ(at, b.mapToGlobal(QPoint(0, 11)));

    TPathLabel p(&host);
    p.SetPath("/home/user/presets/brushes.pmt");
    p.SetModified(true);
    EXPECT_EQ(p.text(), "/home/user/presets/brushes.pmt*");
    p.SetModified(true);
    EXPECT_EQ(p.text(), "/home/user/presets/brushes.pmt*");
    p.SetModified(false);
    EXPECT_EQ(p.text(), "/home/user/presets/brushes.pmt");

    // Too long for the label: the folder part loses its middle, the file
    // name (and the mark) stays whole; narrower than the name, the name's
    // start stays.
    const QString name = "/my_favourite_brushes.pmt*";
    p.SetPath("/home/user/a/very/long/chain/of/folders/for/presets/my_favourite_brushes.pmt");
    p.SetModified(true);
    const QFontMetrics fm = p.fontMetrics();
    p.resize(fm.horizontalAdvance("/home/us\u2026/presets" + name), 20);
    p.show();
    QString shown = p.ShownText();
    EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/ho")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(fm.horizontalAdvance(shown), p.contentsRect().width());
    p.resize(fm.horizontalAdvance("\u2026/my_favourite"), 20);
    shown = p.ShownText();
    EXPECT_TRUE(shown.startsWith(QString(QChar(0x2026)) + "/my_fav")) << shown.toStdString();
    EXPECT_LE(fm.horizontalAdvance(shown), p.contentsRect().width());
    p.SetPath("/short.pmt");
    EXPECT_EQ(p.ShownText(), "/short.pmt*");
}

// Each preset list in a drop display type opens its own pop-up from its
// drop button (a second list over the same set): a click in the pop-up's
// list is the list's selection at once and fires its change, Esc gives back
// the selection from before, Enter keeps it; while open the pop-up's list
// reports its modified flag and follows the list's display position.
TEST_F(PresetLists, DropListsOpenTheirOwnPopups)
{
    DefaultSets sets;
    TPenMethodListView pm(&host);
    TPenNibListView nib(&host);
    TGradientListView gr(&host);
    TToneListView tn(&host);
    struct Case {
        TzBListView* l;
        TListViewType type;
    };
    const Case cases[] = {{&pm, lvDropMulti}, {&nib, lvDrop}, {&gr, lvCheckDrop}, {&tn, lvCheckDrop}};
    int y = 4;
    for (const Case& c : cases) {
        c.l->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
        c.l->SetDisplayType(c.type);
        c.l->SetBounds(4, y, 120, 32);
        c.l->show();
        y += 40;
    }
    // The brush list shows every brush here, as its pop-up does (the strip
    // of one kind is the option panel's test).
    pm.SetShowAll(true);
    pm.Attach(&sets.pm);
    nib.Attach(&sets.nib);
    gr.Attach(&sets.gr);
    tn.Attach(&sets.tn);
    for (const Case& c : cases) {
        TzBListView& l = *c.l;
        SCOPED_TRACE(l.metaObject()->className());
        int changes = 0;
        l.FOnChange = [&](TzBListView*) { ++changes; };
        const QPoint button(l.width() - 6, l.height() / 2);
        ASSERT_EQ(l.GetHitArea(button.x(), button.y()), haDropButton);
        const int32_t old = l.GetSelectIndex();
        for (auto [key, keeps] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true}}) {
            SCOPED_TRACE(keeps);
            QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, button);
            auto* f = qobject_cast<TPresetPopupForm*>(l.FPopupForm.data());
            ASSERT_TRUE(f);
            EXPECT_TRUE(f->isVisible());
            TzBListView* list = l.PopupList();
            ASSERT_TRUE(list);
            EXPECT_EQ(list, f->ListView());
            EXPECT_EQ(typeid(*list), typeid(l)) << "a second list of the same kind";
            // The pop-up list's modified flag comes back to the list.
            l.FModified = false;
            list->SetModified(true);
            EXPECT_TRUE(l.FModified);
            list->SetModified(false);
            EXPECT_FALSE(l.FModified);
            // A click on another item in the pop-up selects it in the list.
            const int32_t other = old == 1 ? 2 : 1;
            changes = 0;
            QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, cellCentre(*list, other));
            EXPECT_EQ(l.GetSelectIndex(), other);
            EXPECT_GT(changes, 0);
            QTest::keyClick(f, key);
            QApplication::processEvents();
            EXPECT_FALSE(l.FPopupForm);
            EXPECT_EQ(l.GetSelectIndex(), keeps ? other : old);
            if (keeps) l.SelectItem(old, true);
        }
        l.FOnChange = nullptr;
    }
    // While open, the list's own moves reach the pop-up's list (here: the
    // brush pop-up scrolls to a brush chosen in the strip).
    pm.SelectItem(0, true);
    QTest::mouseClick(&pm, Qt::LeftButton, Qt::NoModifier, QPoint(pm.width() - 6, pm.height() / 2));
    TzBListView* list = pm.PopupList();
    ASSERT_TRUE(list);
    list->resize(list->width(), 60);
    list->SetBounds(list->x(), list->y(), list->width(), 60);
    ASSERT_GT(list->GetScrollMax(), list->GetVisibleRows()) << "the pop-up's list scrolls";
    EXPECT_EQ(list->GetScrollPos(), 0);
    pm.SelectItem(pm.GetItemCount() - 1, true);
    EXPECT_GT(list->GetScrollPos(), 0);
    pm.FPopupForm->ClosePopUp();
    QApplication::processEvents();
    EXPECT_FALSE(pm.FPopupForm);
    pm.Detach();
    nib.Detach();
    gr.Detach();
    tn.Detach();
}

// The pop-up's menu glyph lights while the pointer is over it, as the close
// glyph does, and goes dark again when a press opens the menu.
TEST_F(PresetLists, PopupMenuGlyphLightsUnderThePointer)
{
    DefaultSets sets;
    TGradientListView gr(&host);
    gr.SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    gr.SetDisplayType(lvCheckDrop);
    gr.SetBounds(4, 4, 120, 32);
    gr.show();
    gr.Attach(&sets.gr);
    QTest::mouseClick(&gr, Qt::LeftButton, Qt::NoModifier, QPoint(gr.width() - 6, gr.height() / 2));
    auto* f = qobject_cast<TPresetPopupForm*>(gr.FPopupForm.data());
    ASSERT_TRUE(f);
    const QRect glyph = f->MenuRect();
    const auto shown = [&] { return f->grab(glyph).toImage(); };
    const QImage dark = shown();
    const auto hover = [f](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, f->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f, &move);
    };
    hover(glyph.center());
    const QImage lit = shown();
    EXPECT_NE(lit, dark) << "the glyph under the pointer is drawn active";
    hover(glyph.center() + QPoint(0, glyph.height() + 4));
    EXPECT_EQ(shown(), dark);
    hover(glyph.center());
    QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, glyph.center());
    ASSERT_TRUE(f->PresetPopupMenu()->isVisible());
    EXPECT_EQ(shown(), dark) << "opening the menu puts the glyph out";
    f->PresetPopupMenu()->hide();
    f->ClosePopUp();
    QApplication::processEvents();
    gr.Detach();
}

// A check-drop list's check box is its own: a click toggles the mark and
// fires the change, and the drop button beside it still opens the pop-up.
TEST_F(PresetLists, CheckDropTogglesItsMark)
{
    CToneMngr set;
    set.makeDefault();
    TToneListView l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetDisplayType(lvCheckDrop);
    l.SetBounds(1, 296, 54, 32);
    l.show();
    l.Attach(&set);
    int changes = 0;
    l.FOnChange = [&](TzBListView*) { ++changes; };
    const QPoint box((l.FCheckRect.left + l.FCheckRect.right) / 2, (l.FCheckRect.top + l.FCheckRect.bottom) / 2);
    ASSERT_EQ(l.GetHitArea(box.x(), box.y()), haCheck);
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_TRUE(l.FChecked);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_FALSE(l.FChecked);
    EXPECT_EQ(changes, 2);
    l.FOnChange = nullptr;
    l.Detach();
}

TEST_F(PresetLists, EveryListKindShowsItsItems)
{
    QWidget sheet;
    sheet.resize(980, 300);
    TSwatchListView sw(&sheet);
    TPenMethodListView pm(&sheet);
    TPenNibListView nib(&sheet);
    TGradientListView gr(&sheet);
    TToneListView tn(&sheet);
    DefaultSets sets;
    auto* swSet = new TSwatchMngr;
    swSet->MakeDefault();
    int x = 4;
    for (TzBListView* l : std::initializer_list<TzBListView*>{&sw, &pm, &nib, &gr, &tn}) {
        l->SetSupportCommand(lvcBit(lvcSelect));
        l->SetBounds(x, 4, 190, 290);
        x += 194;
    }
    sw.SetDisplayType(lvIconM);
    pm.FShowAll = true;
    pm.SetDisplayType(lvListM);
    nib.SetDisplayType(lvIconL);
    gr.SetDisplayType(lvListM);
    tn.SetDisplayType(lvIconL);
    sw.Attach(swSet);
    pm.Attach(&sets.pm);
    nib.Attach(&sets.nib);
    gr.Attach(&sets.gr);
    tn.Attach(&sets.tn);
    pm.SelectItem(1, true);
    gr.SelectItem(1, true);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Each list whole inside the sheet, showing its items with their previews.
    for (const std::string& w : screenCheck::controlsOutside(&sheet)) ADD_FAILURE() << "outside: " << w;
    for (TzBListView* l : std::initializer_list<TzBListView*>{&sw, &pm, &nib, &gr, &tn}) {
        SCOPED_TRACE(l->metaObject()->className());
        EXPECT_GT(l->GetItemCount(), 1);
        EXPECT_GT(screenCheck::colourCount(l->grab().toImage()), 8);
    }
    EXPECT_EQ(pm.GetSelectIndex(), 1);
    EXPECT_EQ(gr.GetSelectIndex(), 1);
    QDir().mkpath("screenshots");
    sheet.grab().save("screenshots/preset_lists.png");
    pm.Detach();
    nib.Detach();
    gr.Detach();
    tn.Detach();
}

}  // namespace
