// The canvas preview of a filter dialog in a real document window: only the
// part of the paper the window shows is filtered, with the pixels the filter
// gives there, and Cancel puts it all back.
#include "tests/docwindow/draw_window_fixture.h"

#include <QTest>

#include "controls/appearance_manager.h"
#include "document/layer_data.h"
#include "filters/dialogs/geometry_dialogs.h"
#include "filters/dialogs/neighbour_dialogs.h"
#include "filters/filters4.h"
#include "filters/flt_last_params.h"
#include "raster/block_vmtc.h"

namespace {

class PreviewView : public dwtest::DrawWindowTest {
protected:
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    void TearDown() override
    {
        fltWin::showModal() = [](QDialog* d) { return d->exec(); };
        dwtest::DrawWindowTest::TearDown();
    }
};

// A 64-pixel checker with a gradient, so every blur changes something.
uint32_t patternAt(int32_t x, int32_t y)
{
    const uint32_t v = (((x >> 6) + (y >> 6)) & 1) ? 0xE0u : uint32_t(x + y) & 0x7F;
    return 0xFF000000u | v << 16 | (255 - v) << 8 | uint32_t(y & 0xFF);
}

}  // namespace

TEST_F(PreviewView, AtZoom4OnlyTheShownPartOfA4000x3000PaperIsFiltered)
{
    TDrawWindow* w = open(4000, 3000, 800, 600);
    ASSERT_NE(w, nullptr);
    w->changeZoom(4, 1, false, TPoint{1500, 1000});
    TPaper* paper = w->paper();
    CLayerData* ld = paper->getLayerData(0);
    ASSERT_TRUE(ld && ld->imageTC);
    sRect view{};
    ASSERT_TRUE(w->canvas()->visibleCanvasRect(view));
    // 800 x 600 at 400 %: 200 x 150 paper pixels, one more where a pixel is cut.
    EXPECT_LE(view.x1 - view.x0, 201);
    EXPECT_GE(view.x1 - view.x0, 200);
    EXPECT_LE(view.y1 - view.y0, 151);
    EXPECT_GE(view.y1 - view.y0, 150);
    // The pattern around the view and a little beyond it.
    const sRect area{view.x0 - 40, view.y0 - 40, view.x1 + 40, view.y1 + 40};
    for (int32_t y = area.y0; y < area.y1; ++y)
        for (int32_t x = area.x0; x < area.x1; ++x) ld->imageTC->setPixel(x, y, patternAt(x, y));
    paper->setFlow(w->flowImage(), 0, true);

    fltLast::last().gaussianBlur.sigma = 4;
    fltLast::last().gaussianBlur.preview = true;
    CFlt4Core core(paper, w->flowImage(), 0, Filters4::gaussianBlur, false);
    ASSERT_TRUE(core.CheckParams());
    bool checked = false;
    fltWin::showModal() = [&](QDialog* d) {
        auto* f = dynamic_cast<TFormGaussianBlur4*>(d);
        EXPECT_TRUE(f);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        // Opening previewed the view only.
        const sRect shownRect = f->previewRect();
        EXPECT_EQ(shownRect.x0, view.x0);
        EXPECT_EQ(shownRect.y1, view.y1);
        EXPECT_TRUE(core.FDirty);
        const sRect dirty = core.DirtyRect;  // a packed field: copied before comparing
        EXPECT_EQ(dirty.x0, view.x0);
        EXPECT_EQ(dirty.y0, view.y0);
        EXPECT_EQ(dirty.x1, view.x1);
        EXPECT_EQ(dirty.y1, view.y1);
        // Outside the view nothing changed, inside the filter's own pixels.
        EXPECT_EQ(ld->imageTC->getColor(view.x0 - 1, view.y0 + 5), patternAt(view.x0 - 1, view.y0 + 5));
        EXPECT_EQ(ld->imageTC->getColor(view.x1, view.y1 - 1), patternAt(view.x1, view.y1 - 1));
        std::vector<uint32_t> shown;
        for (int32_t y = view.y0; y < view.y1; y += 7)
            for (int32_t x = view.x0; x < view.x1; x += 5) shown.push_back(ld->imageTC->getColor(x, y));
        // The same record run on a wider rectangle gives the same pixels in the view.
        core.Revert(false);
        const sRect wider{view.x0 - 30, view.y0 - 30, view.x1 + 30, view.y1 + 30};
        EXPECT_TRUE(core.Filter(f->GetCurParam(), f->GetParamSize(), &wider));
        size_t i = 0, changed = 0;
        for (int32_t y = view.y0; y < view.y1; y += 7)
            for (int32_t x = view.x0; x < view.x1; x += 5) {
                EXPECT_EQ(shown[i], ld->imageTC->getColor(x, y)) << x << "," << y;
                changed += shown[i] != patternAt(x, y);
                ++i;
            }
        EXPECT_GT(changed, i / 2);
        core.AddDirtyRect(wider);
        checked = true;
        QDir().mkpath("screenshots");
        EXPECT_TRUE(d->grab().save("screenshots/preview_view_gaussian.png"));
        QTest::mouseClick(f->ButtonCancel, Qt::LeftButton);
        return d->result();
    };
    sFltObj2 rec{};
    EXPECT_FALSE(GaussianBlur4::executeDialog(rec, core));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(core.FDirty);
    for (int32_t y = area.y0; y < area.y1; y += 11)
        for (int32_t x = area.x0; x < area.x1; x += 13) ASSERT_EQ(ld->imageTC->getColor(x, y), patternAt(x, y));
}
