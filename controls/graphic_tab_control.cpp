/*
 * Draws a row of overlapping tabs into a device-pixel image and keeps a logical-pixel hit map
 * beside it. Each tab object renders its inactive and active pictures once per device ratio.
 * Redraw lays out the visible tabs, then draws them in a fixed order. Each tab paints its opaque
 * pixels into the hit map with its index, so the tab drawn last over a pixel owns it. HitTest
 * reads that index back for a press. resizeImages resizes both images, and re-renders the tabs
 * when the ratio changes.
 */
#include "controls/graphic_tab_control.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance_manager.h"
#include "controls/device_pixels.h"
#include "controls/hover.h"
#include "controls/system_colors.h"
#include "platform/qt/ttc_painter.h"

using namespace Appearance;

TGraphicTabObject::TGraphicTabObject(const QString& ACaption, int k) : FCaption(ACaption) { Render(k); }

// Index 0 is the inactive picture and index 1 the active one, matching TTabState(s).
void TGraphicTabObject::Render(int k)
{
    FRatio = k;
    for (int s = 0; s < 2; ++s) {
        TMemoryGraphic& g = FImages[s];
        g.FColor = clTransparent32;
        g.SetSize(1, 1);
        TRectL r{0, 0, 1, 1};
        // First pass only measures: DT_CALCRECT grows r to the caption's size on a 1x1 scratch
        // image.
        DrawTabImage(g, FCaption, r, ttcPainter::DT_CALCRECT, tsNone);
        // The measured logical size is then allocated at k device pixels per logical pixel,
        // cleared to transparent, and drawn for real.
        devicePixels::resize(g, r.right - r.left, r.bottom - r.top, k);
        g.Clear();
        TRectL d{0, 0, g.FWidth / k, g.FHeight / k};
        DrawTabImage(g, FCaption, d, 0, TTabState(s), k);
    }
}

TCustomGraphicTabControl::TCustomGraphicTabControl(QWidget* parent)
    : QWidget(parent), FImage(clBtnFace32), FTabHit(clTransparent32)
{
    // Cleared with alpha 0: a pixel no tab covers belongs to no tab.
    resize(200, 24);
}

// Returns the new tab's index; full once there are 256 tabs.
int TCustomGraphicTabControl::AddTab(const QString& ACaption)
{
    // The hit map keeps an index in one byte.
    if (FItems.size() >= 256) return -1;
    FItems.push_back(std::make_unique<TGraphicTabObject>(ACaption, FRatio));
    Redraw();
    return int(FItems.size()) - 1;
}

int TCustomGraphicTabControl::RemoveTab(int AIndex)
{
    if (!IsValidIndex(AIndex)) return -1;
    FItems.erase(FItems.begin() + AIndex);
    return AIndex;
}

void TCustomGraphicTabControl::SetActiveIndex(int value)
{
    if (value == FActiveIndex) return;
    FActiveIndex = value;
    Redraw();
    if (OnChange) OnChange(this);
}

void TCustomGraphicTabControl::layoutTabs()
{
    // Hidden tabs take no space; only FDisplay tabs are placed.
    std::vector<TGraphicTabObject*> shown;
    for (auto& t : FItems)
        if (t->FDisplay) shown.push_back(t.get());
    int x = 4;
    for (TGraphicTabObject* t : shown) {
        t->FLeft = x;
        // Each tab overlaps the previous one by 9 logical pixels.
        x += t->Width() - 9;
    }
    // When the row would reach within 38 pixels of the right edge, the overflow is spread over the
    // gaps between tabs, and tab k moves left by round(k*step). Example: width 200 and three
    // 70-wide tabs give x=187, overflow 25, step 12.5. The lefts 4, 65 and 126 become 4, 52 and
    // 101.
    if (x >= width() - 38 && shown.size() >= 2) {
        const float step = float(x - (width() - 38)) / float(shown.size() - 1);
        for (size_t k = 1; k < shown.size(); ++k) shown[k]->FLeft -= int(std::trunc(float(k) * step + 0.5f));
    }
}

void TCustomGraphicTabControl::drawTab(int index, int y)
{
    TGraphicTabObject& t = *FItems[size_t(index)];
    if (!t.FDisplay) return;
    // An index that is not active uses the inactive picture.
    const TMemoryGraphic& img = t.FImages[index == FActiveIndex ? 1 : 0];
    if (!img.GetPrepared()) return;
    const int k = FRatio;
    FImage.BlendImage(t.FLeft * k, y * k, img.FWidth, img.FHeight, img, 0, 0, blendLinear, blendKeep);
    // The hit map stays in logical pixels: one sample of the picture each.
    const TColor32 mark = 0xFF000000u | uint32_t(index) << 16 | uint32_t(index) << 8 | uint32_t(index);
    for (int row = 0; row < t.Height(); ++row) {
        const int hy = y + row;
        if (hy < 0 || hy >= FTabHit.FHeight) continue;
        // The picture is sampled every k device pixels, so each logical hit-map pixel takes the
        // alpha of its top-left device pixel.
        const TColor32* src = img.Seek(0, row * k);
        for (int col = 0; col < t.Width(); ++col) {
            const int hx = t.FLeft + col;
            if (hx >= 0 && hx < FTabHit.FWidth && (src[col * k] >> 24) != 0) *FTabHit.Seek(hx, hy) = mark;
        }
    }
}

void TCustomGraphicTabControl::Redraw()
{
    if (!FImage.GetPrepared() || !FTabHit.GetPrepared()) return;
    FImage.Clear();
    FTabHit.Clear();
    const int k = FRatio;
    TRectL R{0, 0, width(), height()};
    // With tabs present, the frame is only as tall as the first tab plus one pixel.
    if (!FItems.empty()) R.bottom = R.top + FItems[0]->Height() + 1;
    devicePixels::frame(FImage, k, R, 1, clBtnShadow32, clBtnHighlight32, blendCopy, blendKeep);
    devicePixels::frame(FImage, k, {R.left + 1, R.top + 1, R.right - 1, R.bottom - 1}, 1, clWindowFrame32, blendCopy,
                        blendKeep);
    if (IsValidIndex(FActiveIndex)) {
        layoutTabs();
        const int y = R.top + 1;
        // The drawing order is: tabs left of the active one from left to right, then those right
        // of it from right to left, then the active tab. Each tab therefore overlaps its outer
        // neighbours, and the active tab lies on top in both picture and hit map.
        for (int i = 0; i < FActiveIndex; ++i) drawTab(i, y);
        for (int i = Count() - 1; i > FActiveIndex; --i) drawTab(i, y);
        drawTab(FActiveIndex, y);
    }
    update();
}

int TCustomGraphicTabControl::HitTest(int X, int Y) const
{
    if (!FTabHit.GetPrepared()) return -1;
    // Points outside the control are clamped to the nearest edge pixel of the map.
    X = std::clamp(X, 0, FTabHit.FWidth - 1);
    Y = std::clamp(Y, 0, FTabHit.FHeight - 1);
    const TColor32 c = *FTabHit.Seek(X, Y);
    return (c >> 24) != 0 ? int(c & 0xFF) : -1;
}

void TCustomGraphicTabControl::paintEvent(QPaintEvent*)
{
    if (devicePixels::ratioOf(this) != FRatio) resizeImages();
    QPainter p(this);
    devicePixels::paint(p, 0, 0, FImage, FRatio);
}

void TCustomGraphicTabControl::resizeImages()
{
    const int k = devicePixels::ratioOf(this);
    if (k != FRatio)
        for (auto& t : FItems) t->Render(k);
    FRatio = k;
    devicePixels::resize(FImage, width(), height(), k);
    // The hit map stays in logical pixels whatever the ratio, matching the client coordinates
    // HitTest receives.
    FTabHit.SetSize(width(), height());
    Redraw();
}

void TCustomGraphicTabControl::resizeEvent(QResizeEvent*) { resizeImages(); }

void TCustomGraphicTabControl::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !ModCtrls::controlAcceptsMouse(this)) return;
    const QPoint p = event->position().toPoint();
    const int index = HitTest(p.x(), p.y());
    // SetActiveIndex fires OnChange only when the index really changes.
    if (IsValidIndex(index)) SetActiveIndex(index);
}
