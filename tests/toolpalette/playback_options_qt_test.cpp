// The option panel during a replay: it shows the brush of each replayed
// stroke (newest engine from its records, older engines from the stroke),
// takes no input, and gives the tool's own settings back untouched.
#include <QDir>
#include <QKeyEvent>
#include <QWheelEvent>

#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "controls/color_cell.h"
#include "controls/color_model.h"
#include "controls/glyph_manager.h"
#include "controls/num_controls.h"
#include "docwindow/draw_window_replay.h"
#include "recording/event_file.h"
#include "tests/recording/ev11_builder.h"
#include "tests/support/test_support.h"
#include "tests/toolpalette/panel_fixture.h"
#include "tests/toolpalette/playback_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/tool_options.h"

namespace {

using namespace paneltest;

// The settings of one recorded stroke: density in per cent (divided by 100 for the stroke's
// opacity), the pen radius, and a colour as 0xRRGGBB without alpha.
struct Brush {
    float dens;
    float radius;
    uint32_t rgb;
};
// The two strokes differ in density, radius and colour, so each shown state can be told apart:
// density text "40" or "80", radius text "6.0" or "15.0".
constexpr Brush kBrushes[2] = {{40, 6, 0xCC2020}, {80, 15, 0x2040CC}};

// The cell's foreground as the replay handed it over.
bool cellShows(TTwinColorCell& cell, uint32_t rgb)
{
    // Both colours go through the picker conversion and only r, g and b are compared, so alpha and
    // any other picker fields do not matter.
    TColorPickerValue want{}, got{};
    ColPicks::color32ToPickerColor(TColor32(rgb), want);
    cell.GetForegroundColor(got);
    return want.rgb.r == got.rgb.r && want.rgb.g == got.rgb.g && want.rgb.b == got.rgb.b;
}

// Joins the shown pairs as "density/radius " for the failure message.
std::string dump(const std::vector<std::pair<QString, QString>>& v)
{
    std::string out;
    for (const auto& [d, r] : v) out += d.toStdString() + "/" + r.toStdString() + " ";
    return out;
}

class PlaybackOptions : public PanelTest {
protected:
    // Brush edits are kept at once: a replayed value that leaked into the
    // tool's brush would stay in its set.
    void SetUp() override
    {
        // The store is installed before PanelTest::SetUp creates the tool, so the tool starts with
        // it in place; TearDown reverses the order, destroying the tool before uninstalling the
        // store.
        store.DrawToolAutoSave = true;
        paletteProfile::install(&store);
        PanelTest::SetUp();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        paletteProfile::install(nullptr);
    }
    // Two strokes of the newest engine, each with its own opacity, radius and colour.
    std::string recordTwoBrushes()
    {
        // The palette's brush reaches the renderer the window paints with, as the main window's does.
        tool->Host.applyPaintParam = [this](const TPaintPush& b) {
            // Only pushes of level pl5 reach the renderer; pushes of any other level are ignored.
            if (b.level != pl5) return;
            main.render5.changePenAttr(&b.attr);
            main.render5.changePenParam(&b.pen);
            main.render5.changeRenderAttr(&b.render, 7);
            main.render5.changeGradeParam(&b.grade);
            main.render5.setPenShapeObj(b.nib, false, false, false);
        };
        TDrawWindow* w = openBound(80, 60, 1);
        if (!w) return {};
        // All strokes are drawn with the newest engine's pencil.
        tool->selectToolDetail(tdPencil5);
        int y = 10;
        for (const Brush& b : kBrushes) {
            // Each brush is set both on the main stroke and host and on the palette's controls, so
            // the recorded stroke and the palette agree on it.
            main.stroke.SetDrawColor(b.rgb);
            main.stroke.setOpaque(b.dens / 100.0f);
            host.radius = b.radius;
            tool->NumToolDens.SetValue(b.dens);
            tool->SetPenRadius(b.radius);
            press(w, {10, y});
            // Moves at x = 14, 18, …, 40 (seven of them) with y drifting by x/8, from 1 to 5; the
            // two strokes start at y = 10 and y = 30.
            for (int x = 14; x <= 40; x += 4) move(w, {x, y + x / 8});
            release(w, {40, y + 5});
            y += 20;
        }
        const std::string path = testsupport::makeTempDir("playback_options") + "/b.le5";
        // Any failure returns an empty path, which the test asserts against.
        if (!eventFile::SaveEventFile(path, *w->paper(), true, true, -1, -1)) return {};
        // The palette is unbound and the hook cleared, so the replay's brush pushes do not reach
        // the main renderer.
        tool->SetWindow(nullptr);
        tool->Host.applyPaintParam = nullptr;
        return path;
    }
    TToolOptionPanel& options() { return *tool->FOptions; }
    TPaletteProfileStore store;
    TPlaybackPanel& panel() { return *tool->FPlayback; }
    // Some tools show the shape-scale edit in place of the radius edit; this reads whichever of
    // the two is visible in the panel.
    QString radiusText()
    {
        TNumLabelEditPopup* e =
            options().EdtNibShpScl->isVisibleTo(&options()) ? options().EdtNibShpScl : options().EdtNibRadius;
        return e->Text();
    }
};

TEST_F(PlaybackOptions, ShowsEachReplayedBrushReadOnlyAndGivesTheToolItsOwnBack)
{
    const std::string path = recordTwoBrushes();
    ASSERT_FALSE(path.empty());
    // The tool's own brush now differs from both replayed ones.
    tool->NumToolDens.SetValue(55);
    tool->SetPenRadius(9);
    // The pointer is kept to check at the end that the same object comes back and that its density
    // is never written during the replay.
    const TPaintParam* A = tool->GetPaintParam();
    ASSERT_NE(A, nullptr);
    const float aliasDens = A->FDensity, aliasRadius = tool->GetPenRadius();
    const QString densText = options().EdtOptDens->Text(), radText = radiusText();

    TDrawWindow rw;
    TEventReplay r(rw);
    ASSERT_TRUE(playbacktest::startPausedReplay(*tool, rw, r, path));
    ASSERT_TRUE(tool->FIsPlay);
    TCustomDockView* view = showView(pvOption, 212, 300);
    TToolOptionPanel& o = options();
    TPlaybackPanel& pb = panel();
    // The options show between the playback controls, none under another.
    EXPECT_TRUE(o.isVisibleTo(view));
    // Direct children of a panel that are visible within the view.
    const auto shownIn = [view](QWidget* parent) {
        std::vector<QWidget*> out;
        for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(view)) out.push_back(c);
        return out;
    };
    // A child's rectangle in the view's coordinates, so that controls of the two panels can be
    // compared.
    const auto placeOf = [view](QWidget* c) { return QRect(c->mapTo(view, QPoint(0, 0)), c->size()); };
    for (QWidget* a : shownIn(&o)) {
        EXPECT_TRUE(view->rect().contains(placeOf(a))) << a->metaObject()->className();
        for (QWidget* b : shownIn(&pb))
            EXPECT_FALSE(placeOf(a).intersects(placeOf(b)))
                << a->metaObject()->className() << " under " << b->metaObject()->className();
    }
    EXPECT_FALSE(o.FDrpPenMtd->isVisibleTo(&o));
    EXPECT_FALSE(o.EdtToolName->isVisibleTo(&o));

    // Step by step: the values shown change once per stroke, each with its colour.
    std::vector<std::pair<QString, QString>> shown;
    std::vector<bool> colours;
    bool poked = false;
    // At most 400 steps, so that a replay which never ends cannot hang the test.
    for (int i = 0; i < 400 && rw.m_eventPlaying; ++i) {
        click(pb.FBtnStep, {12, 11});
        // After the last step playback has ended and the fields no longer hold replayed values.
        if (!rw.m_eventPlaying) break;
        const std::pair<QString, QString> now{o.EdtOptDens->Text(), radiusText()};
        // Only changes are recorded, so the many steps of one stroke fold into one entry; the
        // colour is checked once per entry, for the brush whose density matches.
        if (shown.empty() || shown.back() != now) {
            shown.push_back(now);
            for (const Brush& b : kBrushes)
                if (now.first == QString::number(b.dens)) colours.push_back(cellShows(*pb.FPlayCell, b.rgb));
        }
        // The read-only checks run once, at the first step that shows the second brush.
        if (poked || now.first != QStringLiteral("80")) continue;
        poked = true;
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral("screenshots"));
        view->grab().save(QStringLiteral("screenshots/playback_options.png"));
        for (QWidget* c : std::initializer_list<QWidget*>{o.EdtOptDens, o.EdtNibRadius, o.EdtNibShpScl, o.EdtBrushSpace,
                                                          o.FAspRot, o.FPrsGam, o.FBtnToolAA, o.FBtnPresSize,
                                                          o.FBtnPresDens, o.FLblOptDens, o.FDrpAirMap})
            EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
        // Typing, the arrow keys, the wheel and clicks change nothing.
        for (int key : {int(Qt::Key_5), int(Qt::Key_Up), int(Qt::Key_Backspace)}) {
            // Only Key_5 carries text; the arrow and backspace keys are sent without any.
            QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_5 ? QStringLiteral("5") : QString());
            QApplication::sendEvent(o.EdtOptDens, &k);
            QApplication::sendEvent(o.EdtNibRadius, &k);
        }
        // One wheel notch (120) upwards over the density edit.
        QWheelEvent wheel(QPointF(5, 5), o.EdtOptDens->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(o.EdtOptDens, &wheel);
        const bool aa = o.FBtnToolAA->GetDown(), size = o.FBtnPresSize->GetDown();
        click(o.FBtnToolAA, {8, 8});
        click(o.FBtnPresSize, {8, 8});
        EXPECT_EQ(o.FBtnToolAA->GetDown(), aa);
        EXPECT_EQ(o.FBtnPresSize->GetDown(), size);
        // After all this input the edit still shows the replayed 80, and the tool's own density is
        // unchanged.
        EXPECT_EQ(o.EdtOptDens->Text(), QStringLiteral("80"));
        EXPECT_FLOAT_EQ(A->FDensity, aliasDens);
    }
    ASSERT_GE(shown.size(), 2u);
    // Both brushes must appear in recorded order; other entries may lie before, between or after
    // them.
    const auto first = std::find(shown.begin(), shown.end(), std::pair{QStringLiteral("40"), QStringLiteral("6.0")});
    const auto second = std::find(shown.begin(), shown.end(), std::pair{QStringLiteral("80"), QStringLiteral("15.0")});
    EXPECT_TRUE(first != shown.end() && second != shown.end() && first < second) << dump(shown);
    // Exactly two entries matched a brush density, and each showed that brush's colour.
    EXPECT_EQ(colours, (std::vector<bool>{true, true}));
    EXPECT_TRUE(poked);

    // The end: the tool, its brush and its controls as they were.
    ASSERT_FALSE(rw.m_eventPlaying);
    EXPECT_FALSE(tool->FIsPlay);
    EXPECT_EQ(tool->FToolMode, tdPencil5);
    EXPECT_TRUE(tool->toolGroupButton(0)->isChecked());
    EXPECT_FALSE(tool->toolGroupButton(14)->isChecked());
    EXPECT_EQ(tool->GetPaintParam(), A);
    EXPECT_FLOAT_EQ(A->FDensity, aliasDens);
    EXPECT_FLOAT_EQ(tool->GetPenRadius(), aliasRadius);
    EXPECT_FLOAT_EQ(tool->NumToolDens.Value(), 55);
    EXPECT_EQ(o.EdtOptDens->Text(), densText);
    EXPECT_EQ(radiusText(), radText);
    EXPECT_TRUE(o.EdtOptDens->isEnabled());
    EXPECT_TRUE(o.FAspRot->isEnabled());
    // The option panel is back at the top of its view, and the pen method dropdown is shown again.
    EXPECT_EQ(o.y(), 0);
    EXPECT_TRUE(o.FDrpPenMtd->isVisibleTo(&o));

    // The next replay starts from its own brush, not the last one shown.
    TDrawWindow again;
    TEventReplay r2(again);
    ASSERT_EQ(r2.openLES(path, false), ersOK);
    tool->SetWindow(&again);
    ASSERT_TRUE(tool->FIsPlay);
    EXPECT_NE(o.EdtOptDens->Text(), QStringLiteral("80"));
    EXPECT_NE(radiusText(), QStringLiteral("15.0"));
    // The replay is stopped before the palette is unbound from its window.
    r2.stop();
    tool->SetWindow(nullptr);
}

TEST_F(PlaybackOptions, OlderEngineStrokesShowFromTheStroke)
{
    // A version-1.1 stream of two strokes, each with its own width and colour.
    ev11test::Stream s;
    s.create(40, 30).op(256).u8(LM_STD);
    const struct {
        int size;
        uint32_t rgb;
    } strokes[2] = {{3, 0xFF0000}, {7, 0x0000FF}};
    for (const auto& st : strokes) {
        // The width is passed as size * 256; the test expects the radius field to show "3.0" and
        // "7.0" for these strokes.
        s.op(0).pen(1, st.rgb, 0, st.size * 256);
        s.i16(5).i16(5).i16(1024).u16(3);
        for (int x : {10, 15, 20}) s.i16(x).i16(8).i16(1024);
    }
    s.end();
    const std::string q = testsupport::makeTempDir("playback_options_legacy") + "/l.qze";
    testsupport::writeFile(q, s.b);
    tool->selectToolDetail(tdPencil5);
    // The tool's radius before the replay, compared after it ends.
    const float radius = tool->GetPenRadius();

    TDrawWindow rw;
    TEventReplay r(rw);
    ASSERT_EQ(r.openQZE(q, false), ersOK);
    tool->SetWindow(&rw);
    ASSERT_TRUE(tool->FIsPlay);
    TPlaybackPanel& pb = panel();
    std::vector<QString> shown;
    std::vector<bool> colours;
    uint32_t now = 0;
    eEvPlayStat st = epsContinue;
    // The clock is advanced by hand, one tick per call, for at most 100 calls until the stream
    // reports its end.
    for (int n = 0; st == epsContinue && n < 100; ++n) {
        st = r.playEventQZE(now++, 0);
        // Entries are taken only during playback, once the gradient button shows a glyph other
        // than zgGradNone, and only when the radius text changes.
        if (!tool->FIsPlay || pb.FBtnUseGrad->GlyphType() == zgGradNone) continue;
        if (!shown.empty() && shown.back() == radiusText()) continue;
        shown.push_back(radiusText());
        // The expected colour is chosen by the radius shown: red for the 3-wide stroke, blue for
        // the 7-wide one.
        colours.push_back(cellShows(*pb.FPlayCell, shown.back() == QStringLiteral("3.0") ? 0xFF0000 : 0x0000FF));
    }
    EXPECT_EQ(st, epsEnd);
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("3.0"), QStringLiteral("7.0")}));
    EXPECT_EQ(colours, (std::vector<bool>{true, true}));
    // The brush button's glyph matches the mode of the play parameters left after the end.
    EXPECT_EQ(pb.FBtnPlayBrush->GlyphType(), zBGlyph::paintModeToGlyph(tool->FPlayParam->Mode()));
    EXPECT_FALSE(tool->FIsPlay);
    EXPECT_FLOAT_EQ(tool->GetPenRadius(), radius);

    // Outside a replay a stroke handed over leaves the tool's controls alone.
    TStroke other;
    // Outside a replay a width of 33 handed over must leave the radius and its text, which has one
    // decimal, unchanged.
    other.SetPenWidth(33);
    tool->SetPlayStroke(&other);
    EXPECT_FLOAT_EQ(tool->GetPenRadius(), radius);
    EXPECT_EQ(radiusText(), QString::number(radius, 'f', 1));
    tool->SetWindow(nullptr);
}

}  // namespace
