// The Selection menu's dialogs driven as a user meets them: the colour
// range (tolerance typed, a colour added with Shift and a click, the
// preview in the dialog, the canvas left as it is), growing and shrinking by a
// typed width, and the mask properties. Each result matches the kernels,
// is one undo step, and the window's stream replays to the same document.
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "docwindow/color_mask_dialog.h"
#include "docwindow/select_width.h"
#include "document/color_mask.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/select_ext.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/docwindow/replay_check.h"
#include "tests/docwindow/typing.h"

namespace {

using dwtest::DrawWindowTest;

// Returns the active mask's value at (x, y), or -1 when there is no active mask or it holds none.
// Tests can then tell "no selection" apart from an unselected 0.
int32_t maskAt(TDrawWindow* w, int x, int y)
{
    const CMaskData* m = w->paper()->maskMngr->getActiveMask();
    return m && m->hasMask() ? m->getMaskValue(x, y) : -1;
}

using dwtest::commitText;
using dwtest::typeInto;

class SelectDialogs : public DrawWindowTest {
protected:
    void SetUp() override
    {
        DrawWindowTest::SetUp();
        // The dialog reads time from the fixture's clock, so tests advance clock by hand before
        // calling the timer handler. TearDown puts back a source that returns 0.
        TFormColorMask::tickSource = [this] { return clock; };
        // Screenshots below are saved into this directory, which is created relative to the
        // working directory.
        QDir().mkpath("screenshots");
    }
    void TearDown() override
    {
        TFormColorMask::tickSource = [] { return 0u; };
        DrawWindowTest::TearDown();
    }
    // A white paper with a red and a blue square, both painted as recorded fills.
    TDrawWindow* openPainted()
    {
        TDrawWindow* w = open(200, 150);
        TPaper* p = w->paper();
        // Each fill uses the current draw colour, so the colour is set before each recorded fill.
        // Red covers (20,20)-(80,80) and blue covers (120,40)-(180,100) on the 200 x 150 paper.
        main.stroke.SetDrawColor(0xFF0000);
        p->eventFillRect(w->flowImage(), 0, sFPos{20, 20}, sFPos{80, 80}, true, true);
        main.stroke.SetDrawColor(0x0000FF);
        p->eventFillRect(w->flowImage(), 0, sFPos{120, 40}, sFPos{180, 100}, true, true);
        w->UpdateAll();
        return w;
    }
    QRgb canvasAt(TDrawWindow* w, int x, int y)
    {
        // Shifts by the paper's m_dx/m_dy inside the shown image and drops alpha, so comparisons
        // use RGB only.
        return shown(w).pixel(w->paper()->m_dx + x, w->paper()->m_dy + y) & 0xFFFFFF;
    }
    // Tick value handed to the colour dialog. Tests only move it forward by explicit additions.
    uint32_t clock = 1000;
};

TEST_F(SelectDialogs, ColourRangeTypedToleranceAndAddedColourMakeTheKernelsMask)
{
    TDrawWindow* w = openPainted();
    TPaper* p = w->paper();
    main.stroke.SetDrawColor(0xFF0000);
    // Undo count taken before the dialog, so the test can check that exactly one step is added.
    const int32_t before = p->eventMngr->getUndoCnt();
    SColorMask param{};
    std::vector<SPicCol> list;
    // Called in place of running the dialog modally. It drives the widgets, copies the parameters,
    // clicks OK and returns the dialog's result.
    auto show = [&](QDialog* d) {
        auto* f = static_cast<TFormColorMask*>(d);
        f->show();
        // The drawing colour starts the list.
        EXPECT_EQ(f->listCount(), 1);
        EXPECT_EQ(f->entry(0).col.all & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(f->entry(0).range, 50);
        // Typing 30 updates both the number and the first entry's range, and it also starts
        // Timer1.
        typeInto(f->EditR, QStringLiteral("30"));
        EXPECT_EQ(f->NumR.Value(), 30.0f);
        EXPECT_EQ(f->entry(0).range, 30);
        EXPECT_TRUE(f->Timer1->isActive());
        // Advancing the clock by 600 and calling Timer1Timer directly stops the timer without
        // waiting on real time.
        clock += 600;
        f->Timer1Timer();
        EXPECT_FALSE(f->Timer1->isActive());
        // Shift held: a click adds the blue square's colour.
        QTest::keyPress(f, Qt::Key_Shift);
        EXPECT_EQ(f->picMode(), modePlus);
        const QRect r = f->resultPreviewRect();
        // Maps paper point (150, 70), inside the blue square, into PreviewS coordinates. It scales
        // by the preview rect's size over 200 x 150 and subtracts PreviewS's own position, because
        // the click is relative to that widget.
        const QPoint blue(r.x() - f->PreviewS->x() + 150 * r.width() / 200, r.y() - f->PreviewS->y() + 70 * r.height() / 150);
        QTest::mouseClick(f->PreviewS, Qt::LeftButton, Qt::ShiftModifier, blue);
        QTest::keyRelease(f, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(f->picMode(), modeNomal);
        EXPECT_EQ(f->listCount(), 2);
        EXPECT_EQ(f->entry(1).col.all & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(f->entry(1).sign, 1);
        // The result preview: both squares white on black.
        const TMTC& pre = f->previewImage();
        // Scaled paper points (50,50) in red and (150,70) in blue are both selected, so they are
        // white. Point (5,5) lies outside both squares, so it is black.
        EXPECT_EQ(pre.getColor(50 * pre.m_dwWidth / 200, 50 * pre.m_dwHeight / 150) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pre.getColor(150 * pre.m_dwWidth / 200, 70 * pre.m_dwHeight / 150) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pre.getColor(5, 5) & 0xFFFFFF, 0u);
        // The preview is the dialog's own: the canvas shows the picture as it is.
        QApplication::processEvents();
        EXPECT_EQ(canvasAt(w, 50, 50), 0xFF0000u);
        EXPECT_EQ(canvasAt(w, 150, 70), 0x0000FFu);
        EXPECT_EQ(canvasAt(w, 100, 120), 0xFFFFFFu);
        f->grab().save("screenshots/color_range_dialog.png");
        shown(w).save("screenshots/color_range_canvas.png");
        const SPicCol* col = nullptr;
        // The parameters and the colour list are copied while the dialog is still open. The kernel
        // can then be rerun below with the same inputs.
        f->GetParameter(param, col);
        list.assign(col, col + param.cnt);
        QTest::mouseClick(f->ButtonOK, Qt::LeftButton);
        return f->result();
    };
    // doSelectColorRange runs show as the dialog's modal step and must return true after OK.
    ASSERT_TRUE(ColorMask::doSelectColorRange(*w, show));
    // The canvas shows the picture again.
    QApplication::processEvents();
    EXPECT_EQ(canvasAt(w, 100, 120), 0xFFFFFFu);
    // The mask is the kernel's coverage.
    TChannel expect;
    ASSERT_TRUE(expect.Resize(200, 150));
    expect.PixelFill(0);
    // A positive return means the kernel selected at least something.
    ASSERT_GT(ColorMask::computeColorRange(*p, 0, -1, expect, param, list.data()), 0);
    int diff = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) diff += maskAt(w, x, y) != *expect.seek(x, y);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(maskAt(w, 50, 50), 255);
    EXPECT_EQ(maskAt(w, 150, 70), 255);
    EXPECT_EQ(maskAt(w, 100, 120), 0);
    EXPECT_EQ(p->eventMngr->getUndoCnt(), before + 1);
    dwtest::expectReplays(w);
    // After undo there is no active mask, which maskAt reports as -1.
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(maskAt(w, 50, 50), -1);
}

TEST_F(SelectDialogs, ColourRangeCancelledOrOutsideTheLayerChangesNothing)
{
    TDrawWindow* w = openPainted();
    TPaper* p = w->paper();
    const int32_t before = p->eventMngr->getUndoCnt();
    // Escape rejects the dialog, so the call returns false and records nothing.
    EXPECT_FALSE(ColorMask::doSelectColorRange(*w, [](QDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    }));
    EXPECT_EQ(p->eventMngr->getUndoCnt(), before);
    EXPECT_EQ(maskAt(w, 50, 50), -1);
    // A colour nowhere in the picture selects nothing: no event, no undo.
    main.stroke.SetDrawColor(0x00FF00);
    // Green appears nowhere in the picture, and with tolerance 1 no pixel matches. The call still
    // returns true but leaves no event, undo step or mask.
    EXPECT_TRUE(ColorMask::doSelectColorRange(*w, [](QDialog* d) {
        auto* f = static_cast<TFormColorMask*>(d);
        typeInto(f->EditR, QStringLiteral("1"));
        return mrOK;
    }));
    EXPECT_EQ(p->eventMngr->getUndoCnt(), before);
    EXPECT_EQ(maskAt(w, 50, 50), -1);
}

TEST_F(SelectDialogs, ColourPickedTwiceStaysOnceAndTheListHoldsAtMost256)
{
    TDrawWindow* w = openPainted();
    main.stroke.SetDrawColor(0x00FF00);
    // Built directly rather than through doSelectColorRange, with the window, its flow image and
    // layer 0's data.
    TFormColorMask f;
    f.SetParams(w, w->flowImage(), 0, w->paper()->getLayerData(0));
    // Shift and Ctrl held together: the views drag instead of picking.
    const auto key = [&f](QEvent::Type t, int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(t, k, m);
        QApplication::sendEvent(&f, &e);
    };
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    // Ctrl together with Shift switches to moving the views. Releasing Ctrl goes back to Shift's
    // plus mode, and releasing Shift goes back to normal.
    EXPECT_TRUE(f.moveMode());
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(f.moveMode());
    EXPECT_EQ(f.picMode(), modePlus);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(f.picMode(), modeNomal);
    // RadioM[1] selects plus mode without any key held.
    f.RadioM[1]->click();
    EXPECT_EQ(f.picMode(), modePlus);
    // The second pick of the same colour, after NumR is set to 80, does not add an entry. It gives
    // the existing entry range 80.
    f.pickColor(0xFF0000FFu);
    f.NumR.SetValue(80);
    f.pickColor(0xFF0000FFu);
    ASSERT_EQ(f.listCount(), 2);
    EXPECT_EQ(f.entry(1).col.all, 0xFF0000FFu);
    EXPECT_EQ(f.entry(1).range, 80);
    // Transparent picks are ignored.
    f.pickColor(0x00123456u);
    EXPECT_EQ(f.listCount(), 2);
    // Fills the list to 256 with distinct opaque colours counted up from 0x100.
    for (uint32_t c = 0; f.listCount() < 256; ++c) f.pickColor(0xFF000000u | (c + 0x100));
    // The message-box fake is installed only after filling, so it records just the refusal below.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    // A 257th colour is refused, the count stays 256, and exactly one message is shown.
    f.pickColor(0xFF777777u);
    EXPECT_EQ(f.listCount(), 256);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "これ以上色を追加できません！");
}

TEST_F(SelectDialogs, ColourRangeWithoutASelectionOnTheLayerWarns)
{
    TDrawWindow* w = open(200, 150);
    TPaper* p = w->paper();
    // A selection wholly off the layer image.
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 0, sFPos{10, 10}, sFPos{20, 20}, matNew, true));
    ASSERT_TRUE(p->eventMoveActiveMask(TPoint{500, 500}, true));
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use(boxes);
    bool shownDialog = false;
    // The dialog is never shown; the call only warns and returns false.
    EXPECT_FALSE(ColorMask::doSelectColorRange(*w, [&](QDialog*) {
        shownDialog = true;
        return mrOK;
    }));
    EXPECT_FALSE(shownDialog);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "有効な選択範囲がありません");
}

// Grows by 3, then shrinks by 2, each width typed; each result is the
// kernel's and one undo step.
TEST_F(SelectDialogs, GrowAndShrinkByATypedWidth)
{
    TDrawWindow* w = open(200, 150);
    TPaper* p = w->paper();
    ASSERT_TRUE(p->eventSelectRect(w->flowImage(), 0, sFPos{50, 50}, sFPos{60, 58}, matNew, true));
    const int32_t before = p->eventMngr->getUndoCnt();
    struct Step {
        bool expand;
        int32_t n;
    };
    // Both steps act on the same active mask in order. Each one computes the kernel's expected
    // result from the current mask before running the dialog, so the shrink is checked against the
    // grown mask.
    for (const Step s : {Step{true, 3}, Step{false, 2}}) {
        TChannel expect;
        TPoint ofs{};
        const CMaskData* old = p->maskMngr->getActiveMask();
        // ofs receives where the kernel's channel sits. It must match the new mask's viewPos
        // below.
        ASSERT_TRUE(s.expand ? DlgSelExt::expandMask(expect, *old, s.n, 0, ofs)
                             : DlgSelExt::contractMask(expect, *old, s.n, 0, ofs));
        QString caption;
        auto show = [&](QDialog* d) {
            auto* f = static_cast<DlgSelExt::TFormSelExt*>(d);
            f->show();
            caption = f->windowTitle();
            // Both buttons lie whole inside the dialog, side by side.
            EXPECT_TRUE(f->rect().contains(f->ButtonCancel->geometry()));
            EXPECT_FALSE(f->ButtonOK->geometry().intersects(f->ButtonCancel->geometry()));
            // The width field starts at 1 before anything is typed.
            EXPECT_EQ(f->NumValue.Value(), 1.0f);
            typeInto(f->EdtValue, QString::number(s.n));
            QTest::mouseClick(f->ButtonOK, Qt::LeftButton);
            return f->result();
        };
        ASSERT_TRUE(s.expand ? DlgSelExt::doSelectExpand(*w, show) : DlgSelExt::doSelectContract(*w, show));
        EXPECT_EQ(caption, s.expand ? QStringLiteral("選択範囲の拡張") : QStringLiteral("選択範囲の縮小"));
        const CMaskData* m = p->maskMngr->getActiveMask();
        ASSERT_TRUE(m && m->hasMask());
        EXPECT_EQ(int32_t(m->viewPos.x), ofs.x);
        EXPECT_EQ(int32_t(m->viewPos.y), ofs.y);
        int diff = 0;
        for (int y = 0; y < expect.m_dwHeight; ++y)
            for (int x = 0; x < expect.m_dwWidth; ++x) diff += int(m->maskTC->getColor(x, y)) != *expect.seek(x, y);
        EXPECT_EQ(diff, 0);
    }
    // Growing by 3 and shrinking by 2 leaves the selection one pixel wider than the start at
    // (50,50): pixel 49 is selected and 48 is not.
    EXPECT_EQ(maskAt(w, 48, 48), 0);
    EXPECT_EQ(maskAt(w, 49, 49), 255);
    EXPECT_EQ(p->eventMngr->getUndoCnt(), before + 2);
    dwtest::expectReplays(w);
    // Cancel: nothing.
    EXPECT_FALSE(DlgSelExt::doSelectExpand(*w, [](QDialog* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    }));
    EXPECT_EQ(p->eventMngr->getUndoCnt(), before + 2);
    // Two undos remove the shrink and then the grow. Pixel 49 is unselected again, while the
    // original rectangle at 50 remains.
    ASSERT_TRUE(w->Undo());
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(maskAt(w, 49, 49), 0);
    EXPECT_EQ(maskAt(w, 50, 50), 255);
}

}  // namespace
