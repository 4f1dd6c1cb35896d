// The canvas preview of a filter dialog in a real document window: only the
// part of the paper the window shows is filtered, with the pixels the filter
// gives there, and Cancel puts it all back.
#include "tests/docwindow/draw_window_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <QTest>

#include "controls/appearance_manager.h"
#include "document/layer_data.h"
#include "filters/dialogs/geometry_dialogs.h"
#include "filters/dialogs/neighbour_dialogs.h"
#include "filters/filters4.h"
#include "filters/flt_last_params.h"
#include "filters/geometry_filters.h"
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

namespace {

// A soft picture: broad gradients and a 96-pixel checker, so both filters
// move every part of it.
uint32_t softAt(int32_t x, int32_t y)
{
    const uint32_t c = (((x / 96) + (y / 96)) & 1) ? 0x60u : 0u;
    const uint32_t r = uint32_t(x * 255 / 800), g = uint32_t(y * 255 / 600);
    return 0xFF000000u | std::min(255u, r + c) << 16 | (255 - g) << 8 | c;
}

// The mean of each k x k square of the layer's w x h top left: what a view
// at 1 / k shows of it.
std::vector<double> reduced(CBlockVMTC* img, int32_t w, int32_t h, int32_t k)
{
    std::vector<double> out;
    for (int32_t y = 0; y + k <= h; y += k)
        for (int32_t x = 0; x + k <= w; x += k)
            for (int32_t ch = 0; ch < 4; ++ch) {
                double s = 0;
                for (int32_t j = 0; j < k; ++j)
                    for (int32_t i = 0; i < k; ++i) s += (img->getColor(x + i, y + j) >> (8 * ch)) & 0xFF;
                out.push_back(s / (k * k));
            }
    return out;
}

struct SReducedCase {
    const char* name;
    fptrFilter4 kernel;
    std::function<bool(CFlt4Core&)> run;  // opens the dialog
    double meanDiff, maxDiff;             // allowed, per channel of a 4 x 4 square
};

}  // namespace

// Zoomed out so the window shows the whole paper, the gaussian and polar
// previews filter the picture at the view's scale: what the view shows is
// close to the full-size filter seen at that zoom, the record handed back is
// the dialog's own, and Cancel puts the layer back. At 100 % the preview is
// the full-size filter of the view, byte for byte.
TEST_F(PreviewView, ZoomedOutGaussianAndPolarPreviewAtTheViewsScale)
{
    const int32_t W = 800, H = 600;
    fltLast::last().gaussianBlur.sigma = 6;
    fltLast::last().gaussianBlur.preview = true;
    PolarCoordinates4::last().mode = 0;
    PolarCoordinates4::last().preview = true;
    sFltObj2 rec{};
    const SReducedCase cases[] = {
        // A blur of the reduced picture is the reduced blur but for rounding
        // and the square's own spread: a few levels at most.
        {"gaussian", Filters4::gaussianBlur, [&](CFlt4Core& c) { return GaussianBlur4::executeDialog(rec, c); },
         1.0, 8.0},
        // The polar map samples once per reduced pixel where the full one
        // averages 16 samples: an edge may land one square over, so a square
        // may differ by as much as the picture's largest step (the checker's
        // 0x60), but few do.
        {"polar", Filters4::polar, [&](CFlt4Core& c) { return PolarCoordinates4::executeDialog(rec, c); }, 1.5,
         96.0},
    };
    for (const SReducedCase& tc : cases)
        for (const int32_t den : {4, 1}) {
            SCOPED_TRACE(std::string(tc.name) + " at 1/" + std::to_string(den));
            TDrawWindow* w = open(W, H, W / 4, H / 4);
            ASSERT_NE(w, nullptr);
            w->changeZoom(1, den, false, TPoint{W / 2, H / 2});
            TPaper* paper = w->paper();
            CBlockVMTC* img = paper->getLayerData(0)->imageTC;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) img->setPixel(x, y, softAt(x, y));
            paper->setFlow(w->flowImage(), 0, true);
            CFlt4Core core(paper, w->flowImage(), 0, tc.kernel, false);
            ASSERT_TRUE(core.CheckParams());
            sFltObj2 cur{};
            fltWin::showModal() = [&](QDialog* d) -> int {
                auto* f = dynamic_cast<TFormFilter*>(d);
                if (!f) {
                    ADD_FAILURE() << "not a filter dialog";
                    return 0;
                }
                d->show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
                EXPECT_EQ(f->previewReduction(), den);
                std::memcpy(&cur, f->GetCurParam(), sizeof cur);
                sRect view{};
                EXPECT_TRUE(w->canvas()->visibleCanvasRect(view));
                const sRect shownRect = view;
                const sRect dirty = core.DirtyRect;
                EXPECT_TRUE(core.FDirty);
                EXPECT_EQ(dirty.x0, shownRect.x0);
                EXPECT_EQ(dirty.y1, shownRect.y1);
                std::vector<uint32_t> preview;
                for (int32_t y = view.y0; y < view.y1; ++y)
                    for (int32_t x = view.x0; x < view.x1; ++x) preview.push_back(img->getColor(x, y));
                const std::vector<double> seen = reduced(img, W, H, 4);
                // The full-size filter, as the preview was made before.
                core.Revert(false);
                EXPECT_TRUE(core.Filter(f->GetCurParam(), f->GetParamSize(), &view));
                core.AddDirtyRect(view);
                if (den == 1) {
                    size_t i = 0, differ = 0;
                    for (int32_t y = view.y0; y < view.y1; ++y)
                        for (int32_t x = view.x0; x < view.x1; ++x, ++i) differ += preview[i] != img->getColor(x, y);
                    EXPECT_EQ(differ, 0u);
                } else {
                    // Seen at 25 %, per channel of each square: close on
                    // the whole, and beyond 16 levels in under 2 % of them.
                    const std::vector<double> want = reduced(img, W, H, 4);
                    EXPECT_EQ(seen.size(), want.size());
                    const size_t n = std::min(seen.size(), want.size());
                    double sum = 0, most = 0;
                    size_t far = 0;
                    for (size_t i = 0; i < n; ++i) {
                        const double e = std::fabs(seen[i] - want[i]);
                        sum += e;
                        most = std::max(most, e);
                        far += e > 16;
                    }
                    std::printf("%s at 1/%d: mean %.3f, max %.1f, beyond 16: %zu of %zu\n", tc.name, den,
                                sum / double(n), most, far, n);
                    EXPECT_LT(sum / double(n), tc.meanDiff);
                    EXPECT_LE(most, tc.maxDiff);
                    EXPECT_LT(far, n / 50);
                }
                QDir().mkpath("screenshots");
                w->canvas()->grab().save(QString("screenshots/preview_reduced_%1_%2.png").arg(tc.name).arg(den));
                QTest::mouseClick(f->ButtonOK, Qt::LeftButton);
                return d->result();
            };
            rec = sFltObj2{};
            EXPECT_TRUE(tc.run(core));
            // The record handed back is the dialog's, not the reduced one.
            EXPECT_EQ(std::memcmp(&rec, &cur, sizeof rec), 0);
            EXPECT_FALSE(core.FDirty);
            for (int32_t y = 0; y < H; y += 7)
                for (int32_t x = 0; x < W; x += 9) ASSERT_EQ(img->getColor(x, y), softAt(x, y)) << x << "," << y;
            w->setModified(false);
            delete w;
        }
}
