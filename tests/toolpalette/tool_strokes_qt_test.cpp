// What a user meets first: choose a tool on the palette, drag on the canvas,
// and the stroke paints (or erases) with that tool, its size and the current
// colour. Real mouse events go to the palette's buttons and the canvas of a
// document window in the main window.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <QAction>

#include "brush/mode_tables.h"
#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "controls/color_cell.h"
#include "controls/color_model.h"
#include "controls/color_pickers.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "raster/block_vmtc.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "platform/virtual_keys.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/gradient_editor.h"
#include "tests/toolpalette/paint_window_fixture.h"
#include "toolpalette/tool_form.h"

namespace {

struct ToolStrokes : PaintWindowTest {
    void clickGroup(int g)
    {
        QTest::mouseClick(tool().FToolButtons[size_t(g)], Qt::LeftButton);
        QApplication::processEvents();
    }
    void mouse(QEvent::Type t, QPoint p, Qt::MouseButtons held)
    {
        QWidget* c = dw->canvas();
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }
    // A horizontal drag across the middle of the canvas.
    void drag(int y = 0)
    {
        const QPoint c = QPoint(dw->paper()->m_dx + 100, dw->paper()->m_dy + 60 + y);
        mouse(QEvent::MouseButtonPress, c + QPoint(-60, 0), Qt::LeftButton);
        for (int i = -59; i <= 60; i += 3) mouse(QEvent::MouseMove, c + QPoint(i, 0), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, c + QPoint(60, 0), Qt::NoButton);
        QApplication::processEvents();
    }
    const CBlockVMTC* layer() const { return dw->paper()->getLayerData(dw->paper()->ActiveLayer())->imageTC; }
    // Pixels in the paper's middle column that differ from the colour given.
    int columnCount(uint32_t notColour) const
    {
        const CBlockVMTC* t = layer();
        int n = 0;
        for (int y = 0; y < 120; ++y) n += t->PixelGet(100, y) != notColour;
        return n;
    }
    uint32_t centre() const { return layer()->PixelGet(100, 60); }
};

TEST_F(ToolStrokes, ThePencilPaintsTheForegroundColourAtTheCurrentSize)
{
    const uint32_t paper = centre();
    tool().NumToolDens.SetValue(100);
    drag();
    EXPECT_NE(centre(), paper) << "the pencil painted";
    const int thin = columnCount(paper);
    EXPECT_GT(thin, 0);
    EXPECT_LT(centre() & 0xFF, 0x40u) << "dark";
}

// The eraser chosen by its button, its key or its menu erases the next drag.
TEST_F(ToolStrokes, EveryWayOfChoosingTheEraserMakesTheNextDragErase)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        clickGroup(0);
        tool().NumToolDens.SetValue(100);
        const uint32_t paper = centre();
        drag();
        ASSERT_NE(centre(), paper);
        if (way == 0) clickGroup(1);
        if (way == 1) {
            dw->canvas()->setFocus();
            QTest::keyClick(dw->canvas(), Qt::Key_S);
            QApplication::processEvents();
        }
        if (way == 2) tool().menuItemOf(tdEraser5)->trigger();
        EXPECT_EQ(zBTool::toolDetailToGroup(tool().FToolMode), 1);
        tool().NumToolDens.SetValue(100);
        tool().NumNibRadius.SetValue(30);
        drag();
        EXPECT_LT(centre() >> 24, 8u) << "erased to transparency, not painted";
        EXPECT_EQ(tool().stroke()->m_drawMode, DM_ERASE);
    }
}

TEST_F(ToolStrokes, SizeKeysWidenTheNextStroke)
{
    const uint32_t paper = centre();
    drag(-30);
    const CBlockVMTC* t = layer();
    int before = 0;
    for (int y = 0; y < 60; ++y) before += t->PixelGet(100, y) != paper;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(tool().ProcessKey(VK_OEM_6, 0));
    drag(30);
    int after = 0;
    for (int y = 60; y < 120; ++y) after += t->PixelGet(100, y) != paper;
    EXPECT_GT(after, before + 4) << before << " -> " << after;
}

// A colour taken with the eyedropper is what the next stroke lays.
TEST_F(ToolStrokes, TheEyedropperColourIsWhatTheNextStrokeLays)
{
    appProfile().colorFG.all = 0x00FF0000;  // red in sBGRA order
    tool().NumToolDens.SetValue(100);
    tool().DispatchPaintParam();
    drag(-30);
    const uint32_t line = layer()->PixelGet(100, 30) & 0x00FFFFFFu;
    ASSERT_GT(line >> 16, 0xC0u) << std::hex << line;
    appProfile().colorFG.all = 0;
    tool().DispatchPaintParam();

    clickGroup(13);
    ASSERT_EQ(tool().FToolMode, tdSpuit);
    const QPoint at(dw->paper()->m_dx + 100, dw->paper()->m_dy + 30);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    ASSERT_EQ(appProfile().colorFG.all & 0x00FFFFFFu, line);

    clickGroup(0);
    drag(30);
    const uint32_t c = layer()->PixelGet(100, 90);
    EXPECT_GT((c >> 16) & 0xFF, 0xC0u) << std::hex << c;
    EXPECT_LT(c & 0xFF, 0x40u) << std::hex << c;
}

// The colours (0x00RRGGBB) every view of them shows: the two cells, the
// sampler, the gradient editor's drawing colours, the stroke and the profile.
struct SShownColours {
    uint32_t toolCell[2], colorCell[2], gradient[2], stroke[2], profile[2], sampler;
};

uint32_t rgbOf(const TColorPickerValue& v) { return ColPicks::pickerColorAsColor32(v, 255) & 0x00FFFFFFu; }

SShownColours shownColours(TToolForm& t)
{
    SShownColours s{};
    TColorPanel& cp = *t.FColorPanel;
    TColorPickerValue f, b;
    cp.FToolCell->GetForegroundColor(f);
    cp.FToolCell->GetBackgroundColor(b);
    s.toolCell[0] = rgbOf(f), s.toolCell[1] = rgbOf(b);
    cp.FColorCell->GetForegroundColor(f);
    cp.FColorCell->GetBackgroundColor(b);
    s.colorCell[0] = rgbOf(f), s.colorCell[1] = rgbOf(b);
    DlgGrad::drawingColours(f, b);
    s.gradient[0] = rgbOf(f), s.gradient[1] = rgbOf(b);
    s.stroke[0] = t.stroke()->m_drawColor, s.stroke[1] = t.stroke()->m_bgCol;
    s.profile[0] = appProfile().colorFG.all & 0x00FFFFFFu, s.profile[1] = appProfile().colorBG.all & 0x00FFFFFFu;
    s.sampler = rgbOf(cp.FColSamp->Value());
    return s;
}

void expectShown(TToolForm& t, uint32_t fg, uint32_t bg, uint32_t sampler)
{
    const SShownColours s = shownColours(t);
    const std::pair<const char*, const uint32_t*> views[] = {{"tool cell", s.toolCell}, {"colour cell", s.colorCell},
                                                             {"gradient editor", s.gradient}, {"stroke", s.stroke},
                                                             {"profile", s.profile}};
    for (const auto& [name, c] : views) {
        EXPECT_EQ(c[0], fg) << name << " foreground " << std::hex << c[0];
        EXPECT_EQ(c[1], bg) << name << " background " << std::hex << c[1];
    }
    EXPECT_EQ(s.sampler, sampler) << "the sampler shows the active colour " << std::hex << s.sampler;
}

// A colour taken with the colour pick lands in the cells, not only in the
// stroke: every view of the colours shows it, and the next change made in
// a cell keeps it.
TEST_F(ToolStrokes, APickedColourReachesTheCellsAndEveryViewOfThem)
{
    tool().NumToolDens.SetValue(100);
    drag(-30);  // black
    const uint32_t line = layer()->PixelGet(100, 30) & 0x00FFFFFFu;
    ASSERT_LT(line & 0xFF, 0x40u) << std::hex << line;
    TColorPanel& cp = *tool().FColorPanel;
    cp.FToolCell->SetForegroundColor(ColPicks::pickerColorFromRGB(1, 0, 0));
    expectShown(tool(), 0x00FF0000u, 0x00FFFFFFu, 0x00FF0000u);

    clickGroup(13);
    ASSERT_EQ(tool().FToolMode, tdSpuit);
    const QPoint at(dw->paper()->m_dx + 100, dw->paper()->m_dy + 30);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    expectShown(tool(), line, 0x00FFFFFFu, line);

    // The background square made active: a change there leaves the picked
    // foreground as it is.
    cp.FToolCell->SetActivePart(tccBackgroundColor);
    cp.FColSamp->SetValue(ColPicks::pickerColorFromRGB(0, 0, 1));
    cp.FColSamp->DoChange();
    expectShown(tool(), line, 0x000000FFu, 0x000000FFu);
}

// Shift+X on the canvas swaps the pair everywhere it shows; the next change
// in a cell starts from the swapped pair.
TEST_F(ToolStrokes, ShiftXSwapsTheColoursEverywhere)
{
    TColorPanel& cp = *tool().FColorPanel;
    cp.FToolCell->SetForegroundColor(ColPicks::pickerColorFromRGB(1, 0, 0));
    cp.FToolCell->SetBackgroundColor(ColPicks::pickerColorFromRGB(0, 0, 1));
    expectShown(tool(), 0x00FF0000u, 0x000000FFu, 0x00FF0000u);
    QTest::keyClick(dw->canvas(), Qt::Key_X, Qt::ShiftModifier);
    expectShown(tool(), 0x000000FFu, 0x00FF0000u, 0x000000FFu);
    QTest::keyClick(dw->canvas(), Qt::Key_X);
    expectShown(tool(), 0x000000FFu, 0x00FF0000u, 0x000000FFu);

    // A component typed for the foreground: the background stays the swapped one.
    cp.ColSpaceChange(cpRGB);
    cp.NumCol[1].SetValue(255);
    expectShown(tool(), 0x0000FFFFu, 0x00FF0000u, 0x0000FFFFu);
    tool().NumToolDens.SetValue(100);
    drag();
    const uint32_t c = centre();
    EXPECT_LT((c >> 16) & 0xFF, 0x40u) << std::hex << c;
    EXPECT_GT((c >> 8) & 0xFF, 0xC0u) << std::hex << c;
    EXPECT_GT(c & 0xFF, 0xC0u) << std::hex << c;
}

TEST_F(ToolStrokes, TheAirbrushSpraysSoftly)
{
    clickGroup(3);
    EXPECT_EQ(zBTool::toolDetailToGroup(tool().FToolMode), 3);
    tool().NumNibRadius.SetValue(20);
    tool().DispatchPaintParam();
    const uint32_t paper = centre();
    drag();
    const CBlockVMTC* t = layer();
    // A soft edge: some pixel of the column lies strictly between the paper and full black.
    bool partial = false;
    for (int y = 0; y < 120; ++y) {
        const uint32_t p = t->PixelGet(100, y);
        const uint32_t g = p & 0xFF;
        if (p != paper && g > 0 && g < 0xFF) partial = true;
    }
    EXPECT_TRUE(partial);
}

}  // namespace

namespace {

// Every painting variant of the sixteen groups, chosen from its menu: the
// stroke takes the variant's draw mode and the engine of its generation its
// render mode.
TEST_F(ToolStrokes, EveryPaintingVariantReachesItsEngine)
{
    int checked = 0;
    for (int t = 0; t < zbToolDetailCount; ++t) {
        const TToolDetail td = TToolDetail(t);
        TPaintMode pm{};
        if (!mode::toolDetailToPaintMode(td, pm)) continue;
        SCOPED_TRACE(t);
        QAction* a = tool().menuItemOf(td);
        ASSERT_TRUE(a);
        a->trigger();
        QApplication::processEvents();
        ASSERT_EQ(tool().FToolMode, td);
        const TDrawMode dm = modedef2::paintModeToDrawMode(pm);
        if (dm != modedef2::noDrawMode) EXPECT_EQ(tool().stroke()->m_drawMode, dm);
        SPenRenderAttr want{}, have{};
        if (modedef2::paintModeToRenderAttr(pm, want)) {
            if (modedef2::paintModeToPaintLevel(pm) == pl5)
                m->FPenRender5->getRenderAttr(have);
            else
                m->FpenRender->getRenderAttr(have);
            EXPECT_EQ(have.renderMode, want.renderMode);
            EXPECT_EQ(have.renderType, want.renderType);
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

}  // namespace
