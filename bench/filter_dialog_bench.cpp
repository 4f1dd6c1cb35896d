// A changed value in a filter dialog to the canvas preview: a 4000 x 3000
// paper shown at 100 % in an 800 x 600 window, the gaussian blur (sigma 8.25,
// a reach of 25 pixels) and polar coordinates; and in a 1600 x 1000 window
// (a screen's worth) on a paper of noise, motion blur (distance 20, the angle
// changed) and hue/saturation (the hue changed). Each iteration changes the
// dialog's value, runs the settled preview (the canvas and the pane) and lets
// the window repaint; the settle time the dialogs wait before a preview is
// not counted. The goal is under 150 ms; "goal" is 150 ms over the time taken
// (1 or more: met). The first two are measured again with the paper zoomed
// out to 20 %, so that the window shows all of it ("whole_paper"), beside the
// preview at full resolution that the dialogs ran there before ("full_ms";
// "speedup" is full_ms over ms, measured in the same run).
#include <chrono>

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include "bench/bench_widget_main.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "filters/dialogs/color_dialogs.h"
#include "filters/dialogs/geometry_dialogs.h"
#include "filters/dialogs/neighbour_dialogs.h"
#include "filters/filters4.h"
#include "filters/flt_last_params.h"
#include "filters/geometry_filters.h"
#include "raster/block_vmtc.h"
#include "tests/document/paint_main.h"

namespace {

// The canvas is viewW x viewH; noise fills the layer with random colours of
// random alphas (a fresh paper's layer is left as it is).
struct SWindow {
    SWindow(int viewW = 800, int viewH = 600, bool noise = false, int zoomDen = 1)
    {
        saved = paperServices::paperEnv();
        paperServices::paperEnv() = SPaperEnv{&main, nullptr, nullptr};
        area.resize(viewW + 100, viewH + 100);
        area.show();
        w = TDrawWindow::createNew(&area, 4000, 3000, 72);
        if (noise) {
            CBlockVMTC* img = w->paper()->getLayerData(0)->imageTC;
            uint32_t v = 12345;
            for (int32_t y = 0; y < 3000; ++y)
                for (int32_t x = 0; x < 4000; ++x) {
                    v = v * 134775813u + 1u;
                    img->setPixel(x, y, v >> 8 | (v & 0xFF000000u));
                }
            w->paper()->setFlow(w->flowImage(), 0, true);
        }
        w->showNormal();
        w->canvas()->setFixedSize(viewW, viewH);
        w->adjustSize();
        QApplication::processEvents();
        w->FormResize();
        w->changeZoom(1, zoomDen, false, TPoint{2000, 1500});
        QApplication::processEvents();
    }
    ~SWindow()
    {
        w->setModified(false);
        delete w;
        paperServices::paperEnv() = saved;
    }
    papertest::PaintMain main;
    SPaperEnv saved;
    QMdiArea area;
    TDrawWindow* w = nullptr;
};

// change() alters the dialog's value; the settled preview follows at once.
// wholePaper: the window zoomed out to show the whole paper, and each value
// previewed also at full resolution (the canvas preview the dialogs ran at
// any zoom before), timed apart.
template <class Form> void previewLatency(benchmark::State& state, fptrFilter4 kernel,
                                          const std::function<void(Form&, int)>& change, bool wholePaper,
                                          int viewW = 800, int viewH = 600, bool noise = false)
{
    SWindow win(viewW, viewH, noise, wholePaper ? 5 : 1);
    CFlt4Core core(win.w->paper(), win.w->flowImage(), 0, kernel, false);
    Form dlg;
    if (!dlg.Attach(&core)) {
        state.SkipWithError("no core");
        return;
    }
    dlg.CheckBoxPreview->setChecked(true);
    dlg.PrePreview = true;
    // The preview the dialog draws as it opens (which also gives a fresh
    // layer its blocks) is not counted: the changes after it are.
    dlg.CanUpdateAll(true);
    QApplication::processEvents();
    int n = 0;
    double secs = 0, fullSecs = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = clock::now();
        change(dlg, ++n);
        dlg.CanUpdateAll(false);
        QApplication::processEvents();
        secs += std::chrono::duration<double>(clock::now() - t0).count();
        if (wholePaper) {
            t0 = clock::now();
            core.Updates(dlg.GetCurParam(), dlg.GetParamSize(), dlg.previewRect());
            QApplication::processEvents();
            fullSecs += std::chrono::duration<double>(clock::now() - t0).count();
        }
    }
    core.Revert(false);
    const double ms = secs * 1000 / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["goal"] = ms > 0 ? 150.0 / ms : 0.0;
    if (wholePaper) {
        const double full = fullSecs * 1000 / double(state.iterations());
        state.counters["full_ms"] = full;
        state.counters["speedup"] = ms > 0 ? full / ms : 0.0;
    }
    // The canvas area the preview filtered.
    const sRect v = dlg.previewRect();
    state.counters["view_px"] = double(v.x1 - v.x0) * (v.y1 - v.y0);
}

void gaussChange(TFormGaussianBlur4& f, int n) { f.A.num.SetValue(n & 1 ? 8.25f : 8.2f); }
void polarChange(TFormPolarCoordinates4& f, int n) { (n & 1 ? f.RadM1 : f.RadM0)->click(); }

void BM_gaussian_view(benchmark::State& s)
{
    previewLatency<TFormGaussianBlur4>(s, Filters4::gaussianBlur, gaussChange, false);
}
void BM_gaussian_whole_paper(benchmark::State& s)
{
    previewLatency<TFormGaussianBlur4>(s, Filters4::gaussianBlur, gaussChange, true);
}
void BM_polar_view(benchmark::State& s)
{
    previewLatency<TFormPolarCoordinates4>(s, Filters4::polar, polarChange, false);
}
void BM_polar_whole_paper(benchmark::State& s)
{
    previewLatency<TFormPolarCoordinates4>(s, Filters4::polar, polarChange, true);
}

void motionChange(TFormMotionBlur4& f, int n)
{
    f.M.num.SetValue(20);
    f.A.num.SetValue(n & 1 ? 30 : 31);
}
void hueChange(TFormHueSaturation4& f, int n)
{
    f.S.num.SetValue(20);
    f.H.num.SetValue(n & 1 ? 40 : 41);
}

void BM_motion_blur_screen(benchmark::State& s)
{
    previewLatency<TFormMotionBlur4>(s, Filters4::motionBlur, motionChange, false, 1600, 1000, true);
}
void BM_hue_saturation_screen(benchmark::State& s)
{
    previewLatency<TFormHueSaturation4>(s, Filters4::hueSaturation, hueChange, false, 1600, 1000, true);
}

BENCHMARK(BM_gaussian_view)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gaussian_whole_paper)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_polar_view)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_polar_whole_paper)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_motion_blur_screen)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hue_saturation_screen)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] {
        Paper::initPixelProcs();
        fltLast::resetLast();
    });
}
