// The preset pop-ups of the palette's drop-downs in the main window: they
// work on the palette's own sets and keep those sets' modified flags (a set
// changed before or inside a pop-up is still asked about at exit).
#include "tests/toolpalette/tool_options_fixture.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSizeGrip>

#include <string>
#include <vector>

#include "brush/grad_mngr.h"
#include "brush/pen_shape_mngr.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "tests/toolpalette/popup_edit_input.h"

namespace {

using optionstest::ToolOptions;

struct PresetPopups : ToolOptions {
    void SetUp() override
    {
        // No pop-up remembered from another test.
        CAppProfile& p = appProfile();
        for (sSize* z : {&p.PopBrushListSize, &p.PopPenNibListSize, &p.PopGradListSize, &p.PopToneListSize})
            *z = sSize{-1, -1};
        for (int32_t* t : {&p.PopBrushListType, &p.PopPenNibListType, &p.PopGradListType, &p.PopToneListType,
                           &p.PopGradPrevType, &p.PopTonePrevType})
            *t = -1;
        ToolOptions::SetUp();
    }
    // The drop button of a drop-down list, clicked.
    static TPresetPopupForm* openDrop(TzBListView& l)
    {
        const QPoint button(l.width() - 6, l.height() / 2);
        EXPECT_EQ(l.GetHitArea(button.x(), button.y()), haDropButton);
        QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, button);
        QApplication::processEvents();
        return qobject_cast<TPresetPopupForm*>(l.FPopupForm.data());
    }
    // The gradient tool with the first gradient drawn with the common
    // attributes selected in the option panel's drop-down; -1 for none.
    int32_t selectPlainGradient()
    {
        tool().selectToolDetail(tdGradient);
        QApplication::processEvents();
        CGradMngr& set = *tool().FGradMngr;
        int32_t plain = -1;
        for (int32_t i = 0; i < set.Count() && plain < 0; ++i)
            if (!set.getGrad(i)->attr.enbAttr && !set.isSpecialIdx(i)) plain = i;
        if (plain < 0) return -1;
        panel()->FDrpGrad->SelectItem(plain, true);
        QApplication::processEvents();
        return plain;
    }
    static void key(QWidget* w, Qt::Key k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    // The main window asked to close, Cancel answered to every question:
    // the questions it asked.
    std::vector<std::string> exitQuestions()
    {
        boxes->shown.clear();
        boxes->answer = platform::mrCancel;
        m->close();
        QApplication::processEvents();
        dw = nullptr;  // the unchanged document closed before the sets were asked about
        std::vector<std::string> asked;
        for (const auto& s : boxes->shown)
            if (s.kind == platform::FakeMessageBoxes::Shown::Confirm) asked.push_back(s.text);
        return asked;
    }
    // The pop-up's menu opened from its glyph, an item chosen by its key.
    static void command(TPresetPopupForm* f, Qt::Key k)
    {
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->MenuRect().center());
        QMenu* menu = f->PresetPopupMenu();
        ASSERT_TRUE(menu->isVisible());
        QTest::keyClick(menu, k);
        QApplication::processEvents();
    }
    // The pop-up's menu opened from its glyph and the item captioned
    // caption clicked where it is on the screen: the rectangle it had.
    static QRect choose(TPresetPopupForm* f, const char* caption)
    {
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->MenuRect().center());
        QMenu* menu = f->PresetPopupMenu();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption)) {
                const QRect r = menu->actionGeometry(a);
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, r.center());
                QApplication::processEvents();
                return r.translated(menu->mapToGlobal(QPoint(0, 0)));
            }
        ADD_FAILURE() << "no item " << caption;
        menu->close();
        return {};
    }
    // The corner grip dragged by d.
    static void dragGrip(TPresetPopupForm* f, QPoint d)
    {
        QSizeGrip* g = f->SizeGrip();
        ASSERT_TRUE(g && g->isVisible());
        // Room on the screen to grow into (the grip keeps the window on it).
        f->move(10, 10);
        ASSERT_TRUE(f->rect().contains(g->geometry()));
        const QPoint c = g->rect().center(), to = c + d;
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(c), g->mapToGlobal(QPointF(c)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g, &down);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), g->mapToGlobal(QPointF(c)) + QPointF(d), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), g->mapToGlobal(QPointF(c)) + QPointF(d),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g, &up);
        QApplication::processEvents();
    }
    static bool asksAbout(const std::vector<std::string>& asked, const char* set)
    {
        for (const std::string& q : asked)
            if (q.find(std::string("\"") + set + "\"") != std::string::npos) return true;
        return false;
    }
};

// A brush changed (saved into the set at once) and then a look through the
// brush pop-up, cancelled: the brush set is still the changed one.
TEST_F(PresetPopups, ACancelledBrushPopupKeepsTheBrushSetsChange)
{
    appProfile().DrawToolAutoSave = true;
    tool().UpdateOptionView(true);
    type(tool().EdtToolDens, QStringLiteral("37"));
    ASSERT_TRUE(tool().FPenMtdMngr->Modified());
    TPresetPopupForm* f = openDrop(*panel()->FDrpPenMtd);
    ASSERT_TRUE(f);
    key(f, Qt::Key_Escape);
    EXPECT_FALSE(panel()->FDrpPenMtd->FPopupForm);
    EXPECT_TRUE(tool().FPenMtdMngr->Modified());
    EXPECT_TRUE(asksAbout(exitQuestions(), "ブラシ集"));
    EXPECT_TRUE(m->isVisible()) << "Cancel keeps the program";
}

// The nib pop-up of the nib editor offers the palette's nib set: a nib
// duplicated there is in the palette's set and list, and asked about at exit.
TEST_F(PresetPopups, TheNibPopupDuplicatesIntoThePalettesNibSet)
{
    TAspectRotation* a = panel()->FAspRot;
    const QPoint arrow(a->width() - 8, a->height() - 23);
    ASSERT_EQ(a->GetAreaType(arrow), arDrop);
    CPenShapeMngr& nibs = *tool().FPenNibMngr;
    const int32_t n = nibs.Count();
    ASSERT_FALSE(nibs.Modified());
    ASSERT_TRUE(tool().FLstPenNib);
    const int32_t listed = tool().FLstPenNib->GetItemCount();
    press(a, arrow);
    TPresetPopupForm* f = panel()->FPopPenNib;
    ASSERT_TRUE(f);
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, f->MenuRect().center());
    QMenu* menu = f->PresetPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_D);
    QApplication::processEvents();
    EXPECT_EQ(nibs.Count(), n + 1);
    EXPECT_TRUE(nibs.Modified());
    key(f, Qt::Key_Return);
    EXPECT_FALSE(panel()->FPopPenNib);
    EXPECT_EQ(tool().FLstPenNib->GetItemCount(), listed + 1) << "the palette's nib list shows it";
    EXPECT_TRUE(asksAbout(exitQuestions(), "ペン先集"));
}

// A pop-up comes back as it was left: the display type chosen in its menu,
// the size its corner gave it (never below its minimum) and, for gradients,
// the preview height; the settings profile keeps them for the next run.
TEST_F(PresetPopups, APopupComesBackWithItsTypeSizeAndPreview)
{
    TzBListView& brushes = *panel()->FDrpPenMtd;
    TPresetPopupForm* f = openDrop(brushes);
    ASSERT_TRUE(f);
    ASSERT_NE(f->ListView()->FType, lvIconL);
    command(f, Qt::Key_4);  // アイコン(大)を表示
    EXPECT_EQ(f->ListView()->FType, lvIconL);
    const QSize opened = f->size();
    dragGrip(f, QPoint(60, 40));
    const QSize grown = opened + QSize(60, 40);
    EXPECT_EQ(f->size(), grown);
    key(f, Qt::Key_Return);
    ASSERT_FALSE(brushes.FPopupForm);
    EXPECT_EQ(appProfile().PopBrushListType, int32_t(lvIconL));
    EXPECT_EQ(appProfile().PopBrushListSize.x, grown.width());

    f = openDrop(brushes);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ListView()->FType, lvIconL);
    EXPECT_EQ(f->size(), grown);
    dragGrip(f, QPoint(-1000, -1000));
    EXPECT_EQ(f->size(), f->minimumSize());
    EXPECT_GT(f->minimumWidth(), 0);
    key(f, Qt::Key_Escape);

    tool().selectToolDetail(tdGradient);
    QApplication::processEvents();
    TzBListView& grads = *panel()->FDrpGrad;
    f = openDrop(grads);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->PreviewHeight(), pphDefault);
    const int h = f->height();
    command(f, Qt::Key_W);  // プレビュー(大)を表示
    EXPECT_EQ(f->PreviewHeight(), pphLarge);
    EXPECT_EQ(f->height(), h + 96);
    key(f, Qt::Key_Return);
    EXPECT_EQ(appProfile().PopGradPrevType, int32_t(pphLarge));
    f = openDrop(grads);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->PreviewHeight(), pphLarge);
    EXPECT_EQ(f->height(), h + 96);
    key(f, Qt::Key_Escape);
}

// A gradient pop-up opens taller by its strip and at its minimum height; a
// preview height chosen in its menu (clicked, below the pop-up's own window)
// moves only the window's height, keeps the list's size and the pop-up open.
TEST_F(PresetPopups, TheGradientPopupsPreviewHeightMovesOnlyTheWindow)
{
    tool().selectToolDetail(tdGradient);
    QApplication::processEvents();
    TGradientListView& grads = *panel()->FDrpGrad;
    TPresetPopupForm* f = openDrop(grads);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->PreviewHeight(), pphDefault);
    EXPECT_EQ(f->height(), f->minimumHeight());
    EXPECT_EQ(f->minimumHeight(), TPresetPopupForm().height() + 120);
    const int h = f->height(), list = f->ListView()->height();
    struct Row { const char* item; TPopupPreviewHeight to; };
    const Row rows[] = {{"プレビュー(大)を表示(&W)", pphLarge}, {"プレビューを隠す(&H)", pphNone},
                        {"プレビュー(小)を表示(&P)", pphSmall}, {"プレビューを表示(&I)", pphDefault}};
    bool outside = false;
    for (const Row& r : rows) {
        const QRect at = choose(f, r.item);
        outside = outside || !f->frameGeometry().contains(at.center());
        ASSERT_EQ(grads.FPopupForm, f) << r.item << ": the pop-up stays open";
        EXPECT_EQ(f->PreviewHeight(), r.to) << r.item;
        EXPECT_EQ(f->height() - h, presetPopup::kPreviewHeights[r.to] - presetPopup::kPreviewHeights[pphDefault])
            << r.item;
        EXPECT_EQ(f->ListView()->height(), list) << r.item;
    }
    EXPECT_TRUE(outside) << "some item was chosen outside the pop-up's window";
    choose(f, "プレビュー(大)を表示(&W)");
    key(f, Qt::Key_Return);
    EXPECT_EQ(appProfile().PopGradPrevType, int32_t(pphLarge)) << "the choice made outside is kept";
}

// In the gradient pop-up, a gradient given its own attributes (固有設定)
// shows a type chosen for it in its tile at once; turning them off again
// sticks, and what it had becomes the common attributes.
TEST_F(PresetPopups, AGradientsOwnAttributesRedrawItsTileAndTurnOffForGood)
{
    const int32_t plain = selectPlainGradient();
    ASSERT_GE(plain, 0);
    CGradMngr& set = *tool().FGradMngr;
    TGradientListView& drop = *panel()->FDrpGrad;
    TPresetPopupForm* f = openDrop(drop);
    ASSERT_TRUE(f && f->FBtnGradRemind);
    auto click = [](QWidget* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center()); };
    click(f->FBtnGradRemind);
    ASSERT_TRUE(set.getGrad(plain)->attr.enbAttr);
    // Circular, which leaves the common type unlike the radial one a later test chooses.
    const bool circular = set.getGrad(plain)->attr.gradType == gtGrade;
    const QImage tile = f->ListView()->grab().toImage();
    click(circular ? f->FBtnGradLine : f->FBtnGradCir);
    const int32_t chosen = circular ? gtLinear : gtGrade;
    EXPECT_EQ(set.getGrad(plain)->attr.gradType, chosen);
    EXPECT_NE(f->ListView()->grab().toImage(), tile) << "the pop-up's tile follows";

    click(f->FBtnGradRemind);
    EXPECT_FALSE(set.getGrad(plain)->attr.enbAttr);
    EXPECT_EQ(set.getCommonAttr().gradType, chosen);
    key(f, Qt::Key_Return);
    EXPECT_FALSE(set.getGrad(plain)->attr.enbAttr) << "off for good";
    EXPECT_EQ(set.getGrad(plain)->attr.gradType, chosen);
}

// The radial type chosen in the gradient pop-up for a gradient drawn with
// the common attributes: both gradient lists of the palette (the option
// panel's drop-down and the check drop-down) draw it radial.
TEST_F(PresetPopups, TheCommonTypeChosenInThePopupReachesEveryGradientList)
{
    const int32_t plain = selectPlainGradient();
    ASSERT_GE(plain, 0);
    CGradMngr& set = *tool().FGradMngr;
    TGradientListView& drop = *panel()->FDrpGrad;
    ASSERT_TRUE(tool().FChkGrad);
    TGradientListView& check = *tool().FChkGrad;
    const QImage dropBefore = drop.grab().toImage(), checkBefore = check.grab().toImage();
    TPresetPopupForm* f = openDrop(drop);
    ASSERT_TRUE(f && f->FBtnGradRad);
    ASSERT_FALSE(f->FBtnGradRemind->GetDown()) << "drawn with the common attributes";
    QTest::mouseClick(f->FBtnGradRad, Qt::LeftButton, Qt::NoModifier, f->FBtnGradRad->rect().center());
    key(f, Qt::Key_Return);
    EXPECT_EQ(set.getCommonAttr().gradType, gtRot);
    for (TGradientListView* l : {&drop, &check}) {
        SGradAttr a{};
        l->GetCommonAttr(a);
        EXPECT_EQ(a.gradType, gtRot) << (l == &drop ? "drop-down" : "check drop-down");
    }
    EXPECT_NE(drop.grab().toImage(), dropBefore);
    EXPECT_NE(check.grab().toImage(), checkBefore);
}

// The strips' number edits are slider edits like the palette's: the
// repeat count's slider has its middle at 50, the tone scale's at 100 with
// a centre line. Gradient and tone pop-ups open at their minimum size, a
// window of 227 x 101 less its sizing frame and the strip below.
TEST_F(PresetPopups, TheStripEditsAreSliderEditsWithTheirCentres)
{
    // The slider dropped from the edit's arrow and pressed at its middle.
    const auto slideToMiddle = [](TCustomNumLabelEditPopup* e, bool centreLine) {
        TTrackPopupForm* slider = popuptest::openSlider(e);
        ASSERT_TRUE(slider) << "no slider drops";
        TGraphicTrackbar* bar = slider->TrackBar();
        EXPECT_EQ(bar->CenterLine(), centreLine);
        QTest::mouseClick(bar, Qt::LeftButton, {}, popuptest::trackPoint(*bar, 0.5f));
        QApplication::processEvents();
    };
    ASSERT_GE(selectPlainGradient(), 0);
    TPresetPopupForm* f = openDrop(*panel()->FDrpGrad);
    ASSERT_TRUE(f && f->FEdtGradRep);
    EXPECT_EQ(f->size(), QSize(223, 97 + 120));
    EXPECT_EQ(f->minimumSize(), f->size());
    slideToMiddle(f->FEdtGradRep, false);
    EXPECT_EQ(f->FNumGradRep.Value(), 50.0f);
    EXPECT_EQ(f->FEdtGradRep->Text(), QStringLiteral("50"));
    QTest::keyClick(f->FEdtGradRep->Form()->TrackBar(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    ASSERT_TRUE(tool().FChkTone);
    f = openDrop(*tool().FChkTone);
    ASSERT_TRUE(f && f->FEdtToneScl);
    EXPECT_EQ(f->size(), QSize(223, 97 + 120));
    const float lo = f->FNumToneScl.ValueMin(), hi = f->FNumToneScl.ValueMax();
    slideToMiddle(f->FEdtToneScl, true);
    if (lo < 100 && hi > 100) EXPECT_EQ(f->FNumToneScl.Value(), 100.0f) << lo << ".." << hi;
    QTest::keyClick(f->FEdtToneScl->Form()->TrackBar(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Return or Esc in the slider dropped from the strip's repeat edit closes
// the slider only: the gradient pop-up stays open, the slider's key kept.
TEST_F(PresetPopups, AKeyClosingTheStripsSliderLeavesThePopupOpen)
{
    ASSERT_GE(selectPlainGradient(), 0);
    TPresetPopupForm* f = openDrop(*panel()->FDrpGrad);
    ASSERT_TRUE(f && f->FEdtGradRep);
    const QPointer<TPresetPopupForm> shown(f);
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return}) {
        TTrackPopupForm* slider = popuptest::openSlider(f->FEdtGradRep);
        ASSERT_TRUE(slider && slider->isVisible()) << k;
        // As on a desktop, the slider shows without taking the activation
        // (this platform hands it over): its hiding is no switch away.
        QApplication::processEvents();
        f->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(slider->TrackBar(), k);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_TRUE(shown && shown->isVisible()) << "the key closed the gradient pop-up too: " << k;
        EXPECT_FALSE(f->FEdtGradRep->Form() && f->FEdtGradRep->Form()->isVisible()) << k;
        EXPECT_EQ(panel()->FDrpGrad->FPopupForm.data(), f) << k;
    }
    // The pop-up's own keys still close it.
    QTest::keyClick(f, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f->isVisible());
}

// The type buttons of the gradient pop-up change the common attributes:
// the pop-up's own tiles of gradients drawn with them change at once, and
// as those live in the profile, the set is not asked about at exit.
TEST_F(PresetPopups, TheCommonTypeRedrawsThePopupsTilesAndLeavesTheSetUnmodified)
{
    const int32_t plain = selectPlainGradient();
    ASSERT_GE(plain, 0);
    CGradMngr& set = *tool().FGradMngr;
    ASSERT_FALSE(set.getModified());
    TPresetPopupForm* f = openDrop(*panel()->FDrpGrad);
    ASSERT_TRUE(f && f->FBtnGradRad);
    ASSERT_FALSE(f->FBtnGradRemind->GetDown());
    // A type unlike the common one the profile brought.
    const bool rot = set.getCommonAttr().gradType == gtRot;
    QWidget* button = rot ? f->FBtnGradCir : f->FBtnGradRad;
    QWidget* list = f->ListView();
    const QImage tiles = list->grab().toImage();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QApplication::processEvents();
    EXPECT_NE(list->grab().toImage(), tiles) << "the pop-up's tiles follow while it is open";
    key(f, Qt::Key_Return);
    EXPECT_EQ(set.getCommonAttr().gradType, rot ? gtGrade : gtRot);
    EXPECT_FALSE(set.getModified());
    EXPECT_FALSE(asksAbout(exitQuestions(), "グラデーション集"));
}

}  // namespace
