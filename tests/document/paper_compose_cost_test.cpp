// Composing the view costs what the layers hold: a layer of one pixel on a
// large paper is put where its block is, not blended over the whole paper.
#include <algorithm>
#include <chrono>

#include "../support/raster_fixtures.h"
#include "document/layer_mode.h"
#include "paper_fixture.h"

using papertest::PaperEnvTest;

namespace {

class PaperComposeCost : public PaperEnvTest {};

// The fastest of three recompositions of the whole paper, in seconds.
double recomposeSeconds(TPaper& p)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        p.UpdateVRAMPart(testsupport::box(0, 0, p.m_paperSize.x, p.m_paperSize.y), false, false);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// 200 layers of one pixel each against one fully painted layer, with the
// canvas colour hidden (alpha kept, as an opened PSD shows) and shown.
// Blended over the whole paper each, the small layers took a hundred times
// the full one's time; goal: under three times.
TEST_F(PaperComposeCost, OnePixelLayersCostLessThanOneFullLayer)
{
    const int side = 2048, layers = 200;
    for (bool canvasHidden : {true, false}) {
        SCOPED_TRACE(canvasHidden ? "canvas hidden" : "canvas shown");
        auto sparse = makePaper(side, side, canvasHidden, true);
        ASSERT_TRUE(sparse);
        for (int i = 1; i <= layers; ++i) {
            ASSERT_EQ(sparse->CreateLayer(i, i % 3 ? LM_STD : LM_MUL, 255, true), i);
            CBlockVMTC& img = *sparse->getLayerData(i)->imageTC;
            img.setPixel((i * 7919) % side, (i * 104729) % side, 0xFF000000u | uint32_t(i));
        }
        const double sparseTime = recomposeSeconds(*sparse);
        sparse.reset();

        auto full = makePaper(side, side, canvasHidden, true);
        ASSERT_TRUE(full);
        TMTC band(side, 32);
        for (int y0 = 0; y0 < side; y0 += 32) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < side; ++x)
                    band.seekBGRA(x, y)->all = (uint32_t(x) * 2654435761u ^ uint32_t(y0 + y) * 40503u) | 0x40000000u;
            full->getLayerData(0)->imageTC->bltFrom(&band, 0, y0, 255);
        }
        const double fullTime = recomposeSeconds(*full);
        EXPECT_LT(sparseTime, 3 * fullTime) << sparseTime << " s against " << fullTime << " s";
    }
}

}  // namespace
