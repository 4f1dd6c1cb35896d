/*
 * Keeps the magnifier's picture in its own pixel buffer, FImage, sized to the control, and the
 * paint event only copies that buffer to the screen. ClearImage draws the empty state: a fill with
 * zero alpha, a two-pixel edge and frame, and the centre cross when the grid is on. DrawImages
 * then draws the turned and enlarged source inside that two-pixel border, applies the chosen
 * background, and draws the cross again. Changing the bounds, the size, the magnification or the
 * grid clears the picture, so the caller has to call DrawImages again to show anything.
 */
#include "controls/loupe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QImage>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "platform/qt/ttc_painter.h"
#include "raster/mtc_transform.h"

using namespace Appearance;

namespace {

// Sets the top (alpha) byte to full and keeps the three colour bytes.
uint32_t opaque(TColor32 c) { return c | 0xFF000000u; }

void putPixel(TTC& img, int32_t x, int32_t y, uint32_t c)
{
    // Clips to the image, so the frame loops never write outside it, even on a 4×4 image.
    if (x < 0 || y < 0 || x >= img.m_dwWidth || y >= img.m_dwHeight) return;
    *reinterpret_cast<uint32_t*>(img.seek(x, y)) = c;
}

// Black blended in by a: a line from (x0, y0) to (x1, y1) whose opacity runs
// from a0 to a1 (axis-parallel lines only).
void fadeLine(TTC& img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t a0, int32_t a1)
{
    // n is the longer axis distance, and the line gets n+1 points; a line from (10,2) to (10,12)
    // has n=10, and i=5 lands on y=7.
    const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
        if (x < 0 || y < 0 || x >= img.m_dwWidth || y >= img.m_dwHeight) continue;
        // The opacity is interpolated like the position: with a0=128, a1=0 and i=5 of n=10, a=64.
        const int32_t a = n ? a0 + (a1 - a0) * i / n : a0;
        uint32_t* p = reinterpret_cast<uint32_t*>(img.seek(x, y));
        uint32_t out = *p & 0xFF000000u;
        // Darkens each colour byte by (255−a)/255 and keeps the alpha byte; with a=128, a channel
        // of 200 becomes 200·127/255 = 99.
        for (int sh = 0; sh < 24; sh += 8) out |= uint32_t(((*p >> sh) & 0xFF) * (255 - a) / 255) << sh;
        *p = out;
    }
}

}  // namespace

TLoupeControl::TLoupeControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts at 4×4, the smallest size FitImage ever gives.
    FImage.Resize(4, 4);
    ClearImage();
}

void TLoupeControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // Unchanged bounds return here, so the current picture is kept.
    if (geometry() == QRect(ALeft, ATop, AWidth, AHeight)) return;
    FitImage(AWidth, AHeight);
    setGeometry(ALeft, ATop, AWidth, AHeight);
    // Moved only, it would still show what lay under its old place.
    ClearImage();
}

void TLoupeControl::FitImage(int32_t w, int32_t h)
{
    // Sides below 5 become 4.
    w = w < 5 ? 4 : w;
    h = h < 5 ? 4 : h;
    // An unchanged size keeps the current picture; only a real resize clears it.
    if (FImage.m_dwWidth == w && FImage.m_dwHeight == h) return;
    FImage.Resize(w, h);
    ClearImage();
}

void TLoupeControl::resizeEvent(QResizeEvent*) { FitImage(width(), height()); }

void TLoupeControl::SetBGStatus(bool visCanvasColor, bool visCheckerboard)
{
    // When both flags are set, the canvas colour wins over the checkerboard.
    FBackground = visCanvasColor ? lbCanvas : visCheckerboard ? lbTransparent : lbNone;
}

void TLoupeControl::SetMagnification(float v)
{
    if (v == FMagnification) return;
    FMagnification = v;
    ClearImage();
}

void TLoupeControl::SetGrid(bool v)
{
    if (v == FGrid) return;
    FGrid = v;
    ClearImage();
}

void TLoupeControl::ClearImage()
{
    const int32_t w = FImage.m_dwWidth, h = FImage.m_dwHeight;
    if (w <= 0 || h <= 0) return;
    // Zero alpha marks the area as empty, as the paint event's comment relies on.
    FImage.fillAll(0x00CCCCCCu);
    // A sunken edge, then a frame one pixel in.
    for (int32_t x = 0; x < w; ++x) {
        putPixel(FImage, x, 0, opaque(clBtnShadow32));
        putPixel(FImage, x, h - 1, opaque(clBtnHighlight32));
    }
    for (int32_t y = 0; y < h; ++y) {
        putPixel(FImage, 0, y, opaque(clBtnShadow32));
        putPixel(FImage, w - 1, y, opaque(clBtnHighlight32));
    }
    for (int32_t x = 1; x < w - 1; ++x) {
        putPixel(FImage, x, 1, opaque(clWindowFrame32));
        putPixel(FImage, x, h - 2, opaque(clWindowFrame32));
    }
    for (int32_t y = 1; y < h - 1; ++y) {
        putPixel(FImage, 1, y, opaque(clWindowFrame32));
        putPixel(FImage, w - 2, y, opaque(clWindowFrame32));
    }
    if (FGrid) DrawGrid();
    update();
}

void TLoupeControl::DrawImages(const TMTC& ATC, int32_t X, int32_t Y, float ARot)
{
    const int32_t w = FImage.m_dwWidth, h = FImage.m_dwHeight;
    // The drawing box skips the two-pixel edge and frame; on a 4×4 image it is 0×0, and nothing is
    // drawn.
    const sBox b{.x = 2, .y = 2, .w = w - 4, .h = h - 4};
    if (b.w <= 0 || b.h <= 0) return;
    mtcTransform::BltRotationPart(ATC, FImage, TPoint{X, Y}, b, ARot, FMagnification);
    sRect r{.x0 = b.x, .y0 = b.y, .x1 = b.x + b.w, .y1 = b.y + b.h};
    if (FBackground == lbTransparent) FImage.mixInvCheckBoard(r, TPoint{0, 0}, sSize{8, 8}, 0xFFE0E0E0u, 0xFFC8C8C8u);
    else if (FBackground == lbNone) FImage.mixInvFill(r, 0xFFFFFFFFu);
    if (FGrid) DrawGrid();
    update();
}

void TLoupeControl::DrawGrid()
{
    // The cross meets at the centre, with cx = w/2: for w = 41, cx = 20. Each arm is darkest
    // (opacity 128) at its outer end and fades to none where it reaches the centre pixel.
    const int32_t w = FImage.m_dwWidth, h = FImage.m_dwHeight, cx = w / 2, cy = h / 2;
    fadeLine(FImage, cx, 2, cx, cy, 128, 0);
    fadeLine(FImage, 2, cy, cx, cy, 128, 0);
    fadeLine(FImage, cx, cy, cx, h - 4, 0, 128);
    fadeLine(FImage, cx, cy, w - 4, cy, 0, 128);
}

void TLoupeControl::paintEvent(QPaintEvent*)
{
    // The colour bytes only: outside the source and on the empty loupe the
    // alpha bytes are 0.
    QPainter p(this);
    ttcPainter::bltDIB(FImage, p, 0, 0);
}
