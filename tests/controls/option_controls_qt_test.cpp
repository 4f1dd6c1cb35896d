// The option panel's own controls driven by real mouse events: the pressure
// curve's drag steps and its table, the air-map graph and its pop-up picker
// with the cancel rule, and the item pickers' groups and menus.
// The gradient set before Qt, whose keywords its headers would meet.
#include "brush/grad_mngr.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

#include "controls/airmap_curve.h"
#include "controls/appearance_manager.h"
#include "controls/base_forms.h"
#include "controls/glyph_manager.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/nib_aspect_editor.h"
#include "controls/preset_lists.h"
#include "controls/system_colors.h"
#include "controls/preset_popup.h"
#include "controls/preset_preview.h"
#include "controls/pressure_curve.h"
#include "brush/pen_method.h"

namespace {

struct OptionControls : ::testing::Test {
    static void SetUpTestSuite()
    {
        Appearance::initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        Appearance::finalAppearance();
    }
    static void mouse(QWidget* w, QEvent::Type t, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, m);
        QApplication::sendEvent(w, &e);
    }
    // A drag of dx pixels to the right from the middle of w.
    static void dragBy(QWidget* w, int dx, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint c = w->rect().center();
        mouse(w, QEvent::MouseButtonPress, c, m);
        mouse(w, QEvent::MouseMove, c + QPoint(dx, 0), m);
        mouse(w, QEvent::MouseButtonRelease, c + QPoint(dx, 0), m);
    }
};

TEST_F(OptionControls, PressureCurveDragSteps)
{
    struct Case {
        float from;
        int dx;
        bool shift;
        float to;
    } const cases[] = {
        {0.98f, 3, false, 1.00f},   // crossing 1 stops at 1
        {1.00f, 1, false, 1.05f},   // above 1 a pixel is 0.05
        {1.00f, -1, false, 0.99f},  // below 1 a pixel is 0.01
        {1.20f, -10, false, 1.00f},
        {0.10f, -400, false, 0.05f},
        {3.00f, 400, false, 6.00f},
        {0.93f, 1, true, 0.95f},  // Shift: multiples of 0.05
        {0.93f, 0, true, 0.90f},  // Shift snaps even a move with no net change
        {0.333f, 0, false, 0.33f},  // a move always leaves whole hundredths
    };
    TPressureGamma g;
    g.resize(64, 48);
    g.show();
    int changes = 0;
    g.OnChange = [&](TPressureGamma*) { ++changes; };
    for (const Case& c : cases) {
        g.SetGamma(c.from);
        dragBy(&g, c.dx, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NEAR(g.Gamma(), c.to, 1e-6) << c.from << " by " << c.dx;
    }
    EXPECT_GT(changes, 0);
    // A double click resets; a negative value is stored as 0.
    QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(g.Gamma(), 1.0f);
    g.SetGamma(-2);
    EXPECT_EQ(g.Gamma(), 0.0f);
    // Read-only ignores the mouse.
    g.SetGamma(1);
    g.SetReadOnly(true);
    dragBy(&g, 5);
    EXPECT_EQ(g.Gamma(), 1.0f);
    g.grab().save("controls_pressure_curve.png");
}

TEST_F(OptionControls, PressureCurveTable)
{
    // Gamma 1 is the diagonal; gamma 0 fills every column, the first included.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(TPressureGamma::curveTop(x, 40, 40, 1.0f), 40 - x);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(TPressureGamma::curveTop(x, 40, 40, 0.0f), 0);
    // A gamma above 1 lies below the diagonal, one below lies above it.
    EXPECT_GT(TPressureGamma::curveTop(20, 40, 40, 2.0f), 20);
    EXPECT_LT(TPressureGamma::curveTop(20, 40, 40, 0.5f), 20);
    EXPECT_EQ(TPressureGamma::curveTop(20, 40, 40, 2.0f), 30);
}

TEST_F(OptionControls, AirMapGraphPointEditing)
{
    TAirMapControl c;
    c.resize(98, 96);
    c.show();
    int changes = 0;
    c.OnChange = [&](TAirMapControl*) { ++changes; };
    // The left half of the travel gives flat 0; the right end gives 1; up is more add.
    EXPECT_EQ(TAirMapControl::flatAt(10, 98), 0.0f);
    EXPECT_EQ(TAirMapControl::flatAt(97, 98), 1.0f);
    EXPECT_NEAR(TAirMapControl::flatAt(4 + 3 * 86 / 4, 98), 0.5f, 0.02);
    EXPECT_EQ(TAirMapControl::addAt(4, 96), 1.0f);
    EXPECT_EQ(TAirMapControl::addAt(95, 96), 0.0f);

    mouse(&c, QEvent::MouseButtonPress, QPoint(4 + 3 * 86 / 4, 4 + 42));
    EXPECT_NEAR(c.Flat(), 0.5f, 0.02);
    EXPECT_NEAR(c.Add(), 0.5f, 0.02);
    mouse(&c, QEvent::MouseMove, QPoint(200, -50));
    EXPECT_EQ(c.Flat(), 1.0f);
    EXPECT_EQ(c.Add(), 1.0f);
    mouse(&c, QEvent::MouseButtonRelease, QPoint(200, -50));
    mouse(&c, QEvent::MouseMove, QPoint(10, 90));
    EXPECT_EQ(c.Flat(), 1.0f) << "no drag after the release";
    EXPECT_EQ(changes, 2);
    // A press on the frame starts nothing.
    mouse(&c, QEvent::MouseButtonPress, QPoint(1, 1));
    EXPECT_EQ(changes, 2);
    c.grab().save("controls_airmap_graph.png");
}

TEST_F(OptionControls, AirMapPickerPopupKeepsOrCancels)
{
    QWidget host;
    host.resize(200, 100);
    auto* d = new TAirMapDropDown(&host);
    d->setGeometry(10, 10, 44, 24);
    host.show();
    d->SetAirMap(pamLinear);
    int changes = 0;
    d->OnChange = [&](TItemPicker*) { ++changes; };

    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        mouse(d, QEvent::MouseButtonPress, QPoint(30, 12));
        ASSERT_TRUE(d->PopupForm());
        ASSERT_TRUE(d->CurveButton(pamCircle));
        ASSERT_TRUE(d->CurveControl());
        EXPECT_TRUE(d->CurveButton(pamLinear)->GetDown()) << "the current kind is pressed";
        mouse(d->CurveButton(pamCircle), QEvent::MouseButtonPress, QPoint(14, 14));
        EXPECT_EQ(d->AirMap(), pamCircle);
        EXPECT_FALSE(d->CurveButton(pamLinear)->GetDown());
        mouse(d->CurveControl(), QEvent::MouseButtonPress, QPoint(90, 10));
        EXPECT_GT(d->GetFlat(), 80.0f) << "the graph sets the models";
        EXPECT_GT(d->GetAdd(), 80.0f);
        d->PopupForm()->grab().save(ok ? "controls_airmap_popup.png" : "controls_airmap_popup_cancel.png");
        QKeyEvent key(QEvent::KeyPress, ok ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d->PopupForm(), &key);
        QApplication::processEvents();
        EXPECT_FALSE(d->PopupForm());
        if (ok) {
            EXPECT_EQ(d->AirMap(), pamCircle);
            EXPECT_GT(d->GetFlat(), 80.0f);
        } else {
            EXPECT_EQ(d->AirMap(), pamLinear) << "cancel gives back the old kind";
            EXPECT_EQ(d->GetFlat(), 0.0f);
            EXPECT_EQ(d->GetAdd(), 0.0f);
        }
    }
    EXPECT_GT(changes, 0);
    // Without kinds the picker is a toggle between flat and soft.
    d->SetAirMapType(pamtNo);
    EXPECT_EQ(d->AirMap(), pamNo);
    d->SetAirMap(pamCircle);
    mouse(d, QEvent::MouseButtonPress, QPoint(12, 12));
    EXPECT_EQ(d->AirMap(), pamFlat);
    mouse(d, QEvent::MouseButtonPress, QPoint(12, 12));
    EXPECT_EQ(d->AirMap(), pamCircle);
}

// Under the pointer the curve picker's icon and the pop-up's curve buttons
// are drawn in the highlight colour, and go back when the pointer leaves.
TEST_F(OptionControls, CurvePickerAndItsButtonsLightUpUnderThePointer)
{
    QWidget host;
    host.resize(200, 100);
    auto* d = new TAirMapDropDown(&host);
    d->setGeometry(10, 10, 44, 24);
    host.show();
    d->SetAirMap(pamLinear);
    const QRgb highlight = ModCtrls::colorOf(Appearance::clHighlight32).rgb();
    auto lit = [&](const QImage& work) {
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x)
                if ((work.pixel(x, y) & 0xFFFFFFu) == (highlight & 0xFFFFFFu)) return true;
        return false;
    };
    auto hover = [&](TItemPicker* w, bool in) {
        if (in) {
            QEnterEvent e(QPointF(12, 12), QPointF(12, 12), w->mapToGlobal(QPointF(12, 12)));
            QApplication::sendEvent(w, &e);
            mouse(w, QEvent::MouseMove, QPoint(14, 12));
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        }
    };
    EXPECT_FALSE(lit(d->Work()));
    hover(d, true);
    EXPECT_TRUE(lit(d->Work())) << "the picker's icon";
    hover(d, false);
    EXPECT_FALSE(lit(d->Work()));

    mouse(d, QEvent::MouseButtonPress, QPoint(30, 12));
    ASSERT_TRUE(d->PopupForm());
    TItemButton* circle = d->CurveButton(pamCircle);
    ASSERT_TRUE(circle);
    EXPECT_FALSE(lit(circle->Work()));
    hover(circle, true);
    EXPECT_TRUE(lit(circle->Work())) << "the curve button under the pointer";
    EXPECT_FALSE(lit(d->CurveButton(pamLinear)->Work())) << "and no other";
    hover(circle, false);
    EXPECT_FALSE(lit(circle->Work()));
    d->PopupForm()->ClosePopUp();
}

TEST_F(OptionControls, ItemPickerGroupsAndMenus)
{
    QWidget host;
    host.resize(200, 60);
    auto* a = new TItemButton(&host);
    auto* b = new TItemButton(&host);
    a->setGeometry(0, 0, 24, 24);
    b->setGeometry(30, 0, 24, 24);
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);
    host.show();
    mouse(a, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_TRUE(a->GetDown());
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown()) << "one button of a group is down";
    int downs = 0;
    a->OnDown = b->OnDown = [&](TItemPicker*) { ++downs; };
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_TRUE(b->GetDown()) << "without all-up a click keeps it down";
    EXPECT_EQ(downs, 1) << "and still tells the owner";
    mouse(a, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_EQ(downs, 2) << "the button released by the group is not told";
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    a->OnDown = b->OnDown = nullptr;
    b->SetAllowAllUp(true);
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_FALSE(b->GetDown());

    // A press on the arrow of a grouped picker presses it before its drop
    // part opens: the part belongs to the button now down.
    auto* c = new TItemButton(&host);
    c->setGeometry(60, 30, 30, 24);
    c->SetType(ipIconDrop);
    c->SetGroupIndex(3);
    c->show();
    a->SetDown(true);
    bool downAtDrop = false;
    c->OnDropDown = [&](TItemPicker* s) {
        downAtDrop = s->GetDown() && !a->GetDown();
        return false;
    };
    mouse(c, QEvent::MouseButtonPress, c->DropRect().center());
    EXPECT_TRUE(downAtDrop);
    EXPECT_TRUE(c->GetDown());
    EXPECT_FALSE(c->PopupOpen());

    // The shape and blend pickers choose from their menus.
    auto* shape = new TSubPaintDropDown(&host);
    shape->setGeometry(60, 0, 40, 24);
    auto* blend = new TBlendModeDropDwon(&host);
    blend->setGeometry(100, 0, 90, 24);
    shape->show();
    blend->show();
    int pick = 0;
    itemPickers::menuRunner = [&](QMenu& m) {
        QList<QAction*> items = m.actions();
        items.removeIf([](QAction* a) { return a->isSeparator(); });
        ASSERT_GT(items.size(), pick);
        items[pick]->trigger();
    };
    int changed = 0;
    shape->OnChange = [&](TItemPicker*) { ++changed; };
    blend->OnChange = [&](TItemPicker*) { ++changed; };
    pick = 5;
    mouse(shape, QEvent::MouseButtonPress, QPoint(20, 12));
    EXPECT_EQ(shape->SubPaintMode(), spmDrawEllipse);
    pick = 6;
    ASSERT_EQ(blend->GetAreaType(40, 12), ippDrop);
    mouse(blend, QEvent::MouseButtonPress, QPoint(40, 12));
    EXPECT_EQ(blend->BlendMode(), bmMultiple);
    EXPECT_FALSE(blend->BlendModeName().isEmpty());
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(shape->PopupOpen());
    blend->SetBlendMode(99);
    EXPECT_EQ(blend->BlendMode(), bmMultiple) << "an unknown mode is refused";
    itemPickers::menuRunner = nullptr;
    host.grab().save("controls_item_pickers.png");
}

// A group's rules set after the buttons exist: all-up set on one button
// holds for the whole group (a click on the pressed sibling releases it), a
// button moved to another group comes up, and one outside any group is
// never down.
TEST_F(OptionControls, ItemPickerGroupSettingsReachTheGroup)
{
    QWidget host;
    host.resize(120, 30);
    auto* a = new TItemButton(&host);
    auto* b = new TItemButton(&host);
    auto* loose = new TItemButton(&host);
    a->setGeometry(0, 0, 24, 24);
    b->setGeometry(30, 0, 24, 24);
    loose->setGeometry(60, 0, 24, 24);
    a->SetGroupIndex(5);
    b->SetGroupIndex(5);
    host.show();
    a->SetAllowAllUp(true);
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    ASSERT_TRUE(b->GetDown());
    mouse(b, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_FALSE(b->GetDown()) << "all-up reached the sibling";

    mouse(a, QEvent::MouseButtonPress, QPoint(10, 10));
    ASSERT_TRUE(a->GetDown());
    a->SetGroupIndex(6);
    EXPECT_FALSE(a->GetDown()) << "a new group releases the button";

    loose->SetDown(true);
    EXPECT_FALSE(loose->GetDown());
    loose->SetGroupIndex(5);
    EXPECT_FALSE(loose->GetDown()) << "nor does it come down on joining a group";
}

// How a picker looks: a hovered shape glyph lights up, a pressed button sits
// on the window colour, a long blend-mode name keeps clear of the edges (it
// is shortened, not cut), and every SetDown tells the owner, changed or not.
TEST_F(OptionControls, ItemPickersLookAndTellTheirOwner)
{
    QWidget host;
    host.resize(200, 60);
    auto* shape = new TSubPaintDropDown(&host);
    shape->setGeometry(0, 0, 40, 24);
    auto* button = new TItemButton(&host);
    button->setGeometry(50, 0, 24, 24);
    button->SetGroupIndex(1);
    auto* blend = new TBlendModeDropDwon(&host);
    blend->setGeometry(80, 0, 44, 24);
    host.show();

    const QImage idle = shape->Work().copy();
    QEnterEvent enter(QPointF(12, 12), QPointF(12, 12), shape->mapToGlobal(QPointF(12, 12)));
    QApplication::sendEvent(shape, &enter);
    mouse(shape, QEvent::MouseMove, QPoint(14, 12));
    ASSERT_TRUE(shape->IconHot());
    EXPECT_NE(shape->Work(), idle) << "the hovered glyph is the active one";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shape, &leave);
    EXPECT_EQ(shape->Work(), idle);

    const QRgb window = ModCtrls::colorOf(Appearance::clWindow32).rgb();
    const QRgb face = ModCtrls::colorOf(Appearance::clBtnFace32).rgb();
    EXPECT_EQ(button->Work().pixel(1, 1), face);
    mouse(button, QEvent::MouseButtonPress, QPoint(10, 10));
    ASSERT_TRUE(button->GetDown());
    EXPECT_EQ(button->Work().pixel(1, 1), window) << "pressed";
    EXPECT_EQ(button->grab().toImage().pixel(12, 12), window);

    blend->SetBlendMode(bmDodgeLinear);
    const QImage name = blend->Work();
    const int k = int(name.devicePixelRatio());
    auto clearColumns = [&](int from, int to) {
        for (int x = from * k; x < to * k; ++x)
            for (int y = 0; y < name.height(); ++y)
                if (name.pixel(x, y) != face) return false;
        return true;
    };
    const int w = itemPickers::workRect(name).width();
    EXPECT_TRUE(clearColumns(0, 4)) << "the name starts 4 pixels in";
    EXPECT_TRUE(clearColumns(w - 4, w)) << "a long name ends in an ellipsis short of the edge";

    int downs = 0;
    button->OnDown = [&](TItemPicker*) { ++downs; };
    button->SetDown(true);
    button->SetDown(true);
    auto* loose = new TItemButton(&host);
    loose->OnDown = button->OnDown;
    loose->SetDown(false);
    EXPECT_EQ(downs, 0) << "calls from code that change nothing stay silent";
}

TEST_F(OptionControls, AspectEditorRangesAndHandles)
{
    TAspectRotation a;
    a.SetMaxRadius(50);
    a.resize(86, 88);
    a.show();
    QApplication::processEvents();
    int changes = 0, previews = 0;
    a.OnChange = [&](TAspectRotation*) { ++changes; };
    a.OnDrawPreview = [&](TAspectRotation*) { ++previews; };
    // Every value is held to its range; the rotation wraps into -180 .. 180.
    a.SetParams(900, 0, 120, 540, -5, 300, true);
    EXPECT_EQ(a.Radius(), 50.0f);
    EXPECT_EQ(a.MinRadius(), 1.0f);
    EXPECT_EQ(a.GetAspect(), 99.0f);
    EXPECT_EQ(a.GetRotation(), -180.0f);
    EXPECT_EQ(a.Flat(), 0.0f);
    EXPECT_EQ(a.Add(), 100.0f);
    EXPECT_EQ(changes, 1);
    EXPECT_GT(previews, 0);
    a.SetParams(50, 1, 99, -180, 0, 100, true);
    EXPECT_EQ(changes, 1) << "the same values change nothing";

    // The radius handle moves by the step of the current radius.
    a.SetParams(4, 50, 0, 0, 0, 0, true);
    const QPoint r = a.outerPoint(0).toPoint();
    EXPECT_EQ(a.GetAreaType(r), arRadius);
    mouse(&a, QEvent::MouseButtonPress, r);
    mouse(&a, QEvent::MouseMove, r + QPoint(3, 0));
    mouse(&a, QEvent::MouseButtonRelease, r + QPoint(3, 0));
    EXPECT_NEAR(a.Radius(), 4.6f, 1e-5) << "0.2 a pixel below 5";
    EXPECT_EQ(TAspectRotation::radiusStep(60), 5.0f);
    EXPECT_EQ(TAspectRotation::scaleStep(150), 10.0f);

    // The minor-axis handle: pulled in half-way flattens by half; its angle turns the nib.
    const QPoint h = a.outerPoint(8).toPoint();
    EXPECT_EQ(a.GetAreaType(h), arAspectRotation);
    const QPointF c = (a.outerPoint(0) + a.outerPoint(16)) / 2;
    mouse(&a, QEvent::MouseButtonPress, h);
    const QPointF half = c + (QPointF(h) - c) / 2;
    mouse(&a, QEvent::MouseMove, half.toPoint());
    EXPECT_NEAR(a.GetAspect(), 50.0f, 4.0f);
    EXPECT_NEAR(a.GetRotation(), 0.0f, 2.0f);
    const QPointF left = c + QPointF(-(QPointF(h) - c).y(), 0);
    mouse(&a, QEvent::MouseMove, left.toPoint());
    EXPECT_NEAR(std::fabs(a.GetRotation()), 90.0f, 2.0f);
    mouse(&a, QEvent::MouseButtonRelease, left.toPoint());
    a.grab().save("controls_nib_aspect_editor.png");
    // A double click in the preview resets aspect and rotation.
    QTest::mouseDClick(&a, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(a.GetAspect(), 0.0f);
    EXPECT_EQ(a.GetRotation(), 0.0f);
}

// A click on the aspect or rotation label opens the number editor over it:
// what is typed reshapes the nib at once; Enter keeps it, Esc gives back
// the value shown before.
TEST_F(OptionControls, AspectEditorLabelsEditInPlace)
{
    QWidget host;
    host.resize(120, 120);
    auto* a = new TAspectRotation(&host);
    a->move(10, 10);
    a->SetMaxRadius(50);
    host.show();
    QApplication::setActiveWindow(&host);
    QApplication::processEvents();
    int changes = 0;
    a->OnChange = [&](TAspectRotation*) { ++changes; };
    struct Case {
        QPoint label;
        const char* typed;
        Qt::Key end;
        float aspect, rotation;
    };
    const int y = a->height() - 8;
    const Case cases[] = {
        {{20, y}, "40", Qt::Key_Return, 40, 0},
        {{60, y}, "75", Qt::Key_Escape, 40, 0},
        {{60, y}, "-30", Qt::Key_Return, 40, -30},
        {{20, y}, "250", Qt::Key_Return, 99, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(a->GetAreaType(c.label) == arAspectLabel || a->GetAreaType(c.label) == arRotationLabel);
        mouse(a, QEvent::MouseButtonPress, c.label);
        mouse(a, QEvent::MouseButtonRelease, c.label);
        QLineEdit* ed = a->LabelEditor();
        ASSERT_TRUE(ed);
        EXPECT_TRUE(ed->isVisible());
        EXPECT_TRUE(ed->geometry().contains(c.label + a->pos())) << "over the label";
        const int before = changes;
        QTest::keyClicks(ed, QString::fromUtf8(c.typed));
        if (c.end == Qt::Key_Escape) {
            EXPECT_GT(changes, before) << "the nib follows while typing";
        }
        QTest::keyClick(ed, c.end);
        QApplication::processEvents();
        EXPECT_FALSE(a->LabelEditor());
        EXPECT_EQ(a->GetAspect(), c.aspect);
        EXPECT_EQ(a->GetRotation(), c.rotation);
    }
    a->grab().save("controls_nib_aspect_labels.png");
}

// The value labels are as wide as their widest values in the control's
// font, and the rotation label follows the aspect label and its unit: a
// click just past the aspect unit edits the rotation, whatever the unit.
TEST_F(OptionControls, AspectEditorRotationLabelFollowsTheAspectUnit)
{
    QWidget host;
    host.resize(160, 120);
    auto* a = new TAspectRotation(&host);
    a->move(10, 10);
    a->resize(140, 88);
    a->SetMaxRadius(50);
    host.show();
    QApplication::setActiveWindow(&host);
    QApplication::processEvents();
    const QFontMetrics fm(a->font());
    const int y = a->height() - 8, aspectRight = 6 + fm.horizontalAdvance(QStringLiteral("999"));
    for (const char* unit : {"%", "\xE3\x83\x91\xE3\x83\xBC\xE3\x82\xBB\xE3\x83\xB3\xE3\x83\x88"}) {
        SCOPED_TRACE(unit);
        a->SetAspectUnit(QString::fromUtf8(unit));
        const int left = aspectRight + fm.horizontalAdvance(QString::fromUtf8(unit)) + 8;
        EXPECT_EQ(a->GetAreaType({aspectRight - 2, y}), arAspectLabel);
        EXPECT_NE(a->GetAreaType({left - 2, y}), arRotationLabel) << "the unit's room is no label";
        const QPoint at(left + 2, y);
        mouse(a, QEvent::MouseButtonPress, at);
        mouse(a, QEvent::MouseButtonRelease, at);
        QLineEdit* ed = a->LabelEditor();
        ASSERT_TRUE(ed);
        EXPECT_EQ(ed->geometry().left(), a->x() + left);
        EXPECT_EQ(ed->geometry().width(), fm.horizontalAdvance(QStringLiteral("-999")));
        QTest::keyClicks(ed, QStringLiteral("-45"));
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(a->GetRotation(), -45.0f) << "the rotation was edited";
        a->SetAspectRotation(a->GetAspect(), 0);
    }
}

// Over each of its parts the nib editor carries that part's hint, and the
// display switch and the nib list's arrow light under the pointer.
TEST_F(OptionControls, AspectEditorHintsAndButtonsFollowThePointer)
{
    TAspectRotation a;
    a.SetMaxRadius(50);
    a.SetSupportDrop(true);
    a.resize(86, 88);
    a.show();
    a.SetParams(20, 50, 0, 0, 0, 0, true);
    QApplication::processEvents();
    const int w = a.width(), h = a.height();
    const QRect swtch(2, h - 28, 11, 11), drop(w - 13, h - 28, 11, 11);
    struct Case {
        QPoint at;
        const char* hint;
    };
    const Case cases[] = {
        {a.outerPoint(0).toPoint(), "最大半径|左方向にドラッグ: 最大半径を減少, 右方向にドラッグ: 最大半径を増加"},
        {a.innerPoint(0).toPoint(),
         "最小半径|左方向にドラッグ: 最小半径を減少, 右方向にドラッグ: 最小半径を増加, Shift + ドラッグ: アジャスト"},
        {a.outerPoint(8).toPoint(), "扁平率と回転角|ドラッグ: 扁平率と回転角を変更, Ctrl + ドラッグ: 扁平率のみ変更, "
                                    "Alt + ドラッグ: 回転角のみ変更, Shift + ドラッグ: アジャスト"},
        {swtch.center(), "表示切替|クリック: 最大・最小半径表示とマッピング表示を切り替え"},
        {drop.center(), "ペン先リスト|クリック: ペン先リストを表示"},
        {QPoint(20, h - 8), "扁平率|扁平率を変更"},
        {QPoint(60, h - 8), "回転角|回転角を変更"},
        {QPoint(10, 10), "|ダブルクリック: 扁平率と回転角をリセット"},
        {QPoint(w - 1, h - 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        mouse(&a, QEvent::MouseMove, c.at);
        EXPECT_EQ(a.toolTip(), QString::fromUtf8(c.hint));
    }
    // The buttons: each lit only while the pointer is on it.
    for (const QRect& button : {swtch, drop}) {
        mouse(&a, QEvent::MouseMove, QPoint(10, 10));
        const QImage off = a.grab(button).toImage();
        mouse(&a, QEvent::MouseMove, button.center());
        EXPECT_NE(a.grab(button).toImage(), off);
        mouse(&a, QEvent::MouseMove, QPoint(10, 10));
        EXPECT_EQ(a.grab(button).toImage(), off);
    }
}

TEST_F(OptionControls, PresetPopupCloseRules)
{
    CPenMethodMngr set;
    ASSERT_TRUE(set.makeDefault());
    EXPECT_EQ(TPresetPopupForm::createPenMethodPopup(nullptr, nullptr), nullptr);
    CPenMethodMngr empty;
    EXPECT_EQ(TPresetPopupForm::createPenMethodPopup(nullptr, &empty), nullptr) << "no pop-up for an empty set";

    std::unique_ptr<TPresetPopupForm> f(TPresetPopupForm::createPenMethodPopup(nullptr, &set));
    ASSERT_TRUE(f);
    auto* L = qobject_cast<TPenMethodListView*>(f->ListView());
    ASSERT_TRUE(L);
    EXPECT_EQ(L->GetItemCount(), set.Count()) << "every brush of the set";
    int closes = 0;
    f->OnPopupClose = [&](TPopupBaseForm*) { ++closes; };

    // A press on the close glyph released elsewhere leaves it open.
    f->ShowPopUp(100, 100, nullptr);
    ASSERT_TRUE(f->IsOpen());
    const QPoint c = f->CloseRect().center();
    mouse(f.get(), QEvent::MouseButtonPress, c);
    mouse(f.get(), QEvent::MouseButtonRelease, c + QPoint(-40, 30));
    EXPECT_TRUE(f->IsOpen());
    f->grab().save("controls_preset_popup.png");
    // Press and release on it: closed with OK.
    mouse(f.get(), QEvent::MouseButtonPress, c);
    mouse(f.get(), QEvent::MouseButtonRelease, c);
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->PopupResult(), mrOK);
    // Esc: Cancel; Enter: OK.
    for (auto [key, result] : {std::pair{Qt::Key_Escape, mrCancel}, std::pair{Qt::Key_Return, mrOK}}) {
        f->ShowPopUp(100, 100, nullptr);
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f.get(), &k);
        EXPECT_FALSE(f->IsOpen());
        EXPECT_EQ(f->PopupResult(), result);
    }
    EXPECT_EQ(closes, 3);
    // The menu shows the display types the list supports, the current one
    // checked, beside the checked show-all item of a brush pop-up.
    Q_EMIT f->PresetPopupMenu()->aboutToShow();
    int checked = 0;
    for (QAction* a : f->PresetPopupMenu()->actions()) checked += a->isChecked() && a->isVisible();
    EXPECT_EQ(checked, 2);
}

// The gradient pop-up: its strip sets the current gradient's attributes,
// the preview height changes the window and not the list, and the menu
// names the gradient's words; the brush pop-up alone offers all brushes.
TEST_F(OptionControls, GradientPopupStripPreviewAndMenu)
{
    CGradMngr set(false);
    ASSERT_TRUE(set.makeDefault());
    set.setCurGrad(0);
    std::unique_ptr<TPresetPopupForm> f(TPresetPopupForm::createGradientPopup(nullptr, &set));
    ASSERT_TRUE(f);
    f->ShowPopUp(100, 100, nullptr);
    ASSERT_TRUE(f->IsOpen());
    // A press on the radial button, a typed repeat count.
    mouse(f->FBtnGradRad, QEvent::MouseButtonPress, QPoint(8, 8));
    f->FNumGradRep.SetValue(4);
    evBrush::SGradAttr a{};
    set.getCurGradAttr(a);
    EXPECT_EQ(a.gradType, gtRot);
    EXPECT_EQ(a.gradRepCnt, 4);
    f->grab().save("controls_gradient_popup.png");

    // Preview heights: large grows the window by 96, hidden shrinks it 196 from there.
    const int h0 = f->height(), list0 = f->ListView()->height();
    Q_EMIT f->PresetPopupMenu()->aboutToShow();
    QList<QAction*> acts = f->PresetPopupMenu()->actions();
    const auto byText = [&](const QString& t) -> QAction* {
        for (QAction* x : acts)
            if (x->text() == t) return x;
        return nullptr;
    };
    QAction* large = byText(QStringLiteral("プレビュー(大)を表示(&W)"));
    ASSERT_TRUE(large);
    EXPECT_TRUE(large->isVisible());
    large->trigger();
    EXPECT_EQ(f->height(), h0 + 96);
    EXPECT_EQ(f->ListView()->height(), list0) << "the list keeps its size";
    byText(QStringLiteral("プレビューを隠す(&H)"))->trigger();
    EXPECT_EQ(f->height(), h0 + 96 - 196);
    EXPECT_EQ(f->ListView()->height(), list0);
    EXPECT_FALSE(f->FGradPreview->isVisible());
    // The words of gradients, the duplicate without an ellipsis; no show-all item.
    EXPECT_TRUE(byText(QStringLiteral("グラデーションを複製(&D)")));
    EXPECT_TRUE(byText(QStringLiteral("新規グラデーション(&N)...")));
    QAction* revert = byText(QStringLiteral("グラデーション集を復帰(&V)..."));
    ASSERT_TRUE(revert);
    EXPECT_FALSE(revert->isEnabled()) << "no set file to go back to";
    EXPECT_FALSE(byText(QStringLiteral("全てのアイテムを表示(&L)"))->isVisible());
    // A right click opens no menu.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(f->MenuRect().center()),
                      f->mapToGlobal(QPointF(f->MenuRect().center())), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &right);
    EXPECT_FALSE(f->PresetPopupMenu()->isVisible());
    f->ClosePopUp();

    // The brush pop-up's words and its show-all item.
    CPenMethodMngr brushes;
    ASSERT_TRUE(brushes.makeDefault());
    std::unique_ptr<TPresetPopupForm> b(TPresetPopupForm::createPenMethodPopup(nullptr, &brushes));
    Q_EMIT b->PresetPopupMenu()->aboutToShow();
    acts = b->PresetPopupMenu()->actions();
    EXPECT_TRUE(byText(QStringLiteral("新規ブラシ(&N)...")));
    QAction* all = byText(QStringLiteral("全てのアイテムを表示(&L)"));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isVisible());
    EXPECT_TRUE(all->isChecked());
    const int32_t every = b->ListView()->GetItemCount();
    all->trigger();
    EXPECT_LT(b->ListView()->GetItemCount(), every) << "only the current kind's brushes";
}

TEST(PresetPopupTone, ScaleLimitsFollowThePatternsRange)
{
    struct Case {
        int32_t max;
        float want;
    };
    for (const Case c : {Case{150, 150}, Case{90, 100}, Case{400, 200}}) {
        float lo = 0, hi = 0;
        presetPopup::toneScaleLimits(120, c.max, lo, hi);
        EXPECT_EQ(hi, c.want) << c.max;
        EXPECT_EQ(lo, 100.0f);
    }
}

}  // namespace
