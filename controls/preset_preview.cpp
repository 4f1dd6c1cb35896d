// The slot group (through the gradient) before any Qt header: it has a
// member named like a Qt keyword.
#include "brush/grad_obj.h"
#include "controls/preset_preview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "brush/gradation.h"
#include "brush/pat_obj.h"
#include "brush/tone_maker.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "raster/scale_image.h"

using namespace Appearance;

namespace {

// The largest side the tone set gives a scaled pattern of its own.
constexpr int64_t kMaxPatternSide = 4096;

}  // namespace

TPresetPreview::TPresetPreview(QWidget* parent)
    : QWidget(parent), FCheckColor1(color32(255, 255, 255, 255)), FCheckColor2(color32(204, 204, 204, 255))
{
    // The preview only shows pictures: pointer events pass through it to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FImage.FColor = clBtnFace32;
    FWork.FColor = clWindow32;
}

void TPresetPreview::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    setGeometry(ALeft, ATop, AWidth, AHeight);
    redraw();
}

void TPresetPreview::resizeEvent(QResizeEvent*) { redraw(); }

// Rebuilds the picture on each call and reallocates the buffers only when the size changed or the
// frame buffer is not ready. FWork is inset 2 pixels on every side for the two 1-pixel frame
// rings: a 40 x 20 widget gets a 36 x 16 work area at {2, 2, 38, 18}.
void TPresetPreview::redraw()
{
    const int32_t w = width(), h = height();
    if (FImage.FWidth != w || FImage.FHeight != h || !FImage.GetPrepared()) {
        FImage.FColor = clBtnFace32;
        FImage.SetSize(w, h);
        FImage.Clear();
        // The picture never gets smaller than 1 x 1; a tiny tile clips it away.
        FWork.SetSize(std::max(w - 4, 1), std::max(h - 4, 1));
        FPreviewRect = {2, 2, 2 + FWork.FWidth, 2 + FWork.FHeight};
    }
    // The order matters here: DrawPreview fills FWork first, then DrawImages frames FImage and
    // puts FWork inside it.
    if (FWork.GetPrepared()) DrawPreview();
    if (FImage.GetPrepared()) DrawImages();
}

// Subclasses call this first to clear the work area, then draw over it.
void TPresetPreview::DrawPreview()
{
    FWork.FColor = clWindow32;
    FWork.Clear();
}

void TPresetPreview::DrawImages()
{
    TRectL r{0, 0, FImage.FWidth, FImage.FHeight};
    // The outer ring uses the shadow colour and the inner ring the window colour. Each step
    // shrinks the rectangle by 1 on every side, and the checks skip a ring or the content when the
    // widget is too small to hold it.
    FImage.DrawRectangle(r, 1, clBtnShadow32, blendCopy, blendKeep);
    r = {1, 1, r.right - 1, r.bottom - 1};
    if (r.right > r.left && r.bottom > r.top) FImage.DrawRectangle(r, 1, clWindow32, blendCopy, blendKeep);
    // Continuing the 40 x 20 example, this gives {2, 2, 38, 18}, the same rectangle as
    // FPreviewRect.
    r = {2, 2, r.right - 1, r.bottom - 1};
    if (r.right > r.left && r.bottom > r.top) {
        // With the checkerboard, FWork is blended over the checks so that its transparent parts
        // show them. Otherwise FWork is copied as it stands.
        if (FUseCheckBoard) {
            FImage.FillCheckBoard(r, FCheckSize, FCheckColor1, FCheckColor2, blendCopy, blendKeep);
            FImage.BlendImage(r.left, r.top, r.right - r.left, r.bottom - r.top, FWork, 0, 0, blendLinear, blendKeep);
        } else {
            FImage.Copy(r.left, r.top, r.right - r.left, r.bottom - r.top, FWork.FImage, 0, 0, FWork.FWidth,
                        FWork.FHeight);
        }
    }
    // Schedules paintEvent, which only blits the finished FImage.
    update();
}

void TPresetPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    memoryGraphicDevice::Draw(FImage, p, 0, 0, FImage.FWidth, FImage.FHeight, 0, 0);
}

TPenNibPreview::TPenNibPreview(QWidget* parent) : TPresetPreview(parent)
{
    modedef2::initShapeImageParam(FShapeImageParam);
}

void TPenNibPreview::SetShapeImageParam(const TShapeImageParam& AShapeImageParam)
{
    FShapeImageParam = AShapeImageParam;
    redraw();
}

void TPenNibPreview::DrawPreview()
{
    TPresetPreview::DrawPreview();
    if (FWork.GetPrepared())
        modedef2::drawShapeImage(FWork, FShapeImageParam, clWindowText32, clWindowText32, true, 1.0f);
}

void TSwatchPreview::SetColor(TColor32 AColor)
{
    // The alpha byte is forced to opaque, so a swatch never shows through.
    FColor = AColor | 0xFF000000u;
    redraw();
}

void TSwatchPreview::DrawPreview()
{
    TPresetPreview::DrawPreview();
    FWork.FColor = FColor;
    FWork.Clear();
}

TGradientPreview::TGradientPreview(QWidget* parent) : TPresetPreview(parent)
{
    // Gradients can be transparent, so they are drawn over the checkerboard.
    FUseCheckBoard = true;
    gradate::initGradAttr(FGradAttr);
}

void TGradientPreview::SetGradient(const CGradObj* AGradient, const SGradAttr& Attr)
{
    FGradObj = AGradient;
    FGradAttr = Attr;
    redraw();
}

void TGradientPreview::DrawPreview()
{
    TPresetPreview::DrawPreview();
    if (!FWork.GetPrepared()) return;
    // FMTC is cleared to transparent. If the gradient fails to draw, it is cleared again so no
    // half-drawn picture shows. Its rows are then copied into FWork as 32-bit colours.
    FMTC.Resize(FWork.FWidth, FWork.FHeight);
    FMTC.fillAllRGBA(0);
    if (FGradObj && !gradate::drawGradientPreview(FMTC, *FGradObj, FGradAttr)) FMTC.fillAllRGBA(0);
    for (int32_t y = 0; y < FWork.FHeight; ++y)
        std::copy_n(reinterpret_cast<const TColor32*>(FMTC.seek(0, y)), FWork.FWidth, FWork.Seek(0, y));
}

TTonePreview::TTonePreview(QWidget* parent) : TPresetPreview(parent), FToneMaker(std::make_unique<CToneMaker>()) {}

TTonePreview::~TTonePreview() = default;

void TTonePreview::SetTone(const CPatObj* ATone)
{
    FToneObj = ATone;
    redraw();
}

void TTonePreview::DrawPreview()
{
    TPresetPreview::DrawPreview();
    if (!FWork.GetPrepared()) return;
    const int32_t w = FWork.FWidth, h = FWork.FHeight;
    // Starts all white (255), and the multiply step leaves white pixels unchanged. An object that
    // is neither kind, or that fails to build, therefore shows the plain window colour.
    std::vector<uint8_t> g(size_t(w) * size_t(h), 255);
    if (const auto* tone = dynamic_cast<const CPat8Tone*>(FToneObj)) {
        const evBrush::SToneAttr& a = tone->toneAttr;
        // The screen scale comes from zoom times dpi over lines times 100: zoom 100, dpi 600 and
        // 60 lines give 10. A line count of 0 yields 0, and the tone is skipped.
        const double scale = a.line != 0 ? double(tone->zoom) * a.dpi / (double(a.line) * 100) : 0;
        if (scale > 0 && FToneMaker->buildTone(a.pattern, scale, a.degree, a.percent, a.band)) {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Samples the tone shifted by its offset. Fnega keeps the value as it is;
                    // otherwise the value is inverted.
                    const uint8_t v = FToneMaker->getTone(int64_t(x) - tone->ofs.x, int64_t(y) - tone->ofs.y);
                    g[size_t(y) * w + x] = tone->Fnega ? v : uint8_t(255 - v);
                }
        }
    } else if (const auto* pat = dynamic_cast<const CPat8*>(FToneObj)) {
        // The pattern scaled by its zoom with the area-averaging channel
        // scaler and tiled from its offset. Zooms come from files: a side
        // past what the sets themselves make leaves the tile plain.
        const TChannel& ch = pat->channel();
        // The zoom is a percentage: a 64 x 64 pattern at zoom 150 scales to 96 x 96. The 64-bit
        // products keep large zooms from overflowing before the size check.
        const int64_t sw = int64_t(ch.m_dwWidth) * pat->zoom / 100, sh = int64_t(ch.m_dwHeight) * pat->zoom / 100;
        if (sw > 0 && sh > 0 && sw <= kMaxPatternSide && sh <= kMaxPatternSide && ch.isEnable()) {
            TChannel scaled{static_cast<int32_t>(sw), static_cast<int32_t>(sh)};
            CScaleImageCH scaler(&ch, &scaled);
            sBox src{}, dst{};
            src.w = ch.m_dwWidth;
            src.h = ch.m_dwHeight;
            dst.w = int32_t(sw);
            dst.h = int32_t(sh);
            if (scaled.isEnable() && scaler.scale(src, dst)) {
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        // In C++ the remainder of a negative value stays negative, so it is
                        // wrapped back into range. With x 0, offset 5 and width 96, the result -5
                        // becomes 91.
                        int32_t sx = int32_t((int64_t(x) - pat->ofs.x) % sw), sy = int32_t((int64_t(y) - pat->ofs.y) % sh);
                        if (sx < 0) sx += int32_t(sw);
                        if (sy < 0) sy += int32_t(sh);
                        const uint8_t v = *scaled.seek(sx, sy);
                        g[size_t(y) * w + x] = pat->Fnega ? v : uint8_t(255 - v);
                    }
            }
        }
    }
    // Multiplied onto the window colour.
    for (int32_t y = 0; y < h; ++y) {
        TColor32* d = FWork.Seek(0, y);
        for (int32_t x = 0; x < w; ++x, ++d) {
            const uint32_t k = g[size_t(y) * w + x];
            uint32_t out = *d & 0xFF000000u;
            // Each colour channel is multiplied by k/255 with rounding, and alpha is kept: a
            // channel of 200 with k 128 gives (25600 + 127) / 255 = 100.
            for (int s = 0; s < 24; s += 8) out |= ((((*d >> s) & 0xFF) * k + 127) / 255) << s;
            *d = out;
        }
    }
}
