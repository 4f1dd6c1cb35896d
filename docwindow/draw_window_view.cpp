// The document window's view: painting through the back buffer, sizing,
// scroll bars, zoom, scrolling, rotation, mirroring and the view drags.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>

#include "brush/tablet.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/layer_mode.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/select_transform.h"
#include "platform/key_state.h"
#include "platform/screen.h"
#include "platform/virtual_keys.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Truncates toward zero, not down: -1.7 gives -1.
int32_t trunc32(double v) { return int32_t(std::trunc(v)); }

// Shared by all document windows: the cascade index of new windows (0..6).
int32_t g_cascade = 0;

// sRect is half-open, so the width is x1 - x0 (sRect{2,3,10,7} becomes a QRect at 2,3 of size 8 x
// 4).
QRect qrect(const sRect& r) { return QRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

}  // namespace

// Without a paper the view counts as 1:1.
float TDrawWindow::zoom() const { return paper() ? paper()->GetZoomScale() : 1.0f; }

// Maps a view pixel to canvas coordinates through the paper's own correction for the client size;
// without a paper the point comes back unchanged.
sFPos TDrawWindow::convToCanvasPos(const TPoint& pos) const
{
    float x = float(pos.x), y = float(pos.y);
    if (paper()) paper()->CursorCorrection(clnSize.x, clnSize.y, x, y);
    return sFPos{x, y};
}

// ---- painting ----

void TDrawWindow::paintView(QPainter& dc, const QRect& exposed)
{
    TDrawCanvas& c = *m_canvas;
    // Before the first resize there is no buffer to show.
    if (!c.backBuffer.isEnable() || !paper()) {
        dc.fillRect(exposed, QColor(QRgb(TDrawCanvas::kBackground)));
        return;
    }
    const int32_t w = c.backBuffer.m_dwWidth, h = c.backBuffer.m_dwHeight;
    // A stale buffer is rebuilt on this paint: first the margin strips from scrollToPos get the
    // background colour (opaque alpha added), then the paper blits its view image in.
    if (c.stale) {
        c.stale = false;
        const QRect saved = c.repainted;
        c.inPaint = true;
        for (const sRect& r : bgRects) {
            sBox b{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0};
            if (b.w > 0 && b.h > 0) c.backBuffer.fillBox(b, TDrawCanvas::kBackground | 0xFF000000u);
        }
        paper()->blitVRAM();
        c.inPaint = false;
        // Whatever repainted held before the blit is kept and widened to the whole canvas.
        c.repainted = saved.united(c.rect());
    }
    // The QImage wraps the back buffer without copying it; RGB32 ignores the alpha byte, and each
    // row is w * 4 bytes.
    const QImage img(reinterpret_cast<const uchar*>(c.backBuffer.seek(0, 0)), w, h, w * 4, QImage::Format_RGB32);
    // Drawn in device pixels: the buffer copies one to one, the overlays
    // draw at the screen's own resolution.
    const qreal k = c.viewRatio();
    QRect shownRect = exposed;
    if (k != 1.0) {
        dc.scale(1.0 / k, 1.0 / k);
        // The exposed rectangle is converted to device pixels and rounded outward: with k = 1.5
        // and exposed x 10..19, x0 = 15 and x1 = ceil(20 * 1.5) = 30; the result is then clipped
        // to the buffer.
        const int x0 = int(std::floor(exposed.left() * k)), y0 = int(std::floor(exposed.top() * k));
        const int x1 = int(std::ceil((exposed.right() + 1) * k)), y1 = int(std::ceil((exposed.bottom() + 1) * k));
        shownRect = QRect(x0, y0, x1 - x0, y1 - y0).intersected(QRect(0, 0, w, h));
    }
    dc.drawImage(shownRect, img, shownRect);
    // What the view shows over the picture is state drawn over the copy,
    // never into the buffer, so a repaint neither doubles nor leaves it.
    paintGrabber(dc);
    showGrid(dc);
    gridSnap::showNearGrid(*this, dc);
    showTransformFrame(dc);
    showGlyph(&dc);
    showAnts(dc);
    paintScrollCorner(dc);
    if (FGhostVis) {
        dc.save();
        // The ghost is XOR-drawn so it shows against whatever lies under it.
        dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        dc.setPen(QColor(0x55, 0x55, 0x55));
        dc.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so the outline stays within the half-open ghost rectangle.
        dc.drawEllipse(qrect(FGhostRect).adjusted(0, 0, -1, -1));
        dc.restore();
    }
}

void TDrawWindow::paintGrabber(QPainter& dc)
{
    IGrabberControl* g = m_host->grabberControl();
    // Drawn only while the grabber is visible, no event is playing, and this window is the area's
    // active subwindow (or there is no area).
    if (!g || !g->isVisible() || m_eventPlaying) return;
    if (const QMdiArea* a = mdiArea(); a && a->activeSubWindow() != this) return;
    const sRect r = g->bounds();
    dc.save();
    // The grabber is a widget placed in logical pixels: undo the view's device scale.
    const qreal k = m_canvas->viewRatio();
    dc.scale(k, k);
    g->PaintTo(dc, r.x0, r.y0);
    dc.restore();
}

void TDrawWindow::makeViewRgn()
{
    // The document outline on screen: the four canvas corners mapped through the view's offset,
    // zoom, turn and mirroring; left empty without a paper.
    viewRgn.clear();
    const TPaper* p = paper();
    if (!p) return;
    const int32_t w = p->m_paperSize.x, h = p->m_paperSize.y;
    for (TPoint q : {TPoint{0, 0}, TPoint{w, 0}, TPoint{w, h}, TPoint{0, h}}) {
        p->convToViewPos(q);
        viewRgn << QPoint(q.x, q.y);
    }
}

void TDrawWindow::updateViewRgn()
{
    // Rebuilt only once it exists, so a window that never showed ants doesn't keep an outline up
    // to date.
    if (!viewRgn.isEmpty()) makeViewRgn();
}

bool TDrawWindow::showAnts(QPainter& dc)
{
    TPaper* p = paper();
    // False when no mask is shown; true once it is, even when there are no ants or the overlay
    // can't be sized.
    if (!p || !p->bVisMask) return false;
    if (!p->maskMngr || !p->maskMngr->hasAnts()) return true;
    // The ants go into a clear overlay that is laid over the view inside the
    // document's outline only: a selection moved past the canvas edge shows
    // no ants on the margin.
    TMTC& over = m_canvas->antsOverlay;
    // The overlay is reallocated only when the client size changed; if the resize fails, no ants
    // are drawn for this paint.
    if (over.m_dwWidth != clnSize.x || over.m_dwHeight != clnSize.y) {
        if (!over.Resize(clnSize.x, clnSize.y)) return true;
    }
    over.fillAll(0);
    p->maskMngr->showAnts(&over, clnSize);
    // The view may have moved since the region was built.
    makeViewRgn();
    const QImage oi(reinterpret_cast<const uchar*>(over.seek(0, 0)), over.m_dwWidth, over.m_dwHeight,
                    over.m_dwWidth * 4, QImage::Format_ARGB32_Premultiplied);
    dc.save();
    dc.setClipRegion(QRegion(viewRgn, Qt::WindingFill));
    dc.drawImage(0, 0, oi);
    dc.restore();
    return true;
}

void TDrawWindow::showGrid(QPainter& dc)
{
    TPaper* p = paper();
    if (!p || !p->m_visGrid) return;
    const int32_t gw = p->m_gridSize.x, gh = p->m_gridSize.y;
    if (gw < 1 || gh < 1) return;
    // The grid colour laid over white by its opacity.
    const uint32_t gc = m_host->profile().GridColor;
    const double a = double(gc >> 24) / 255.0;
    const auto chan = [&](int shift) { return trunc32(double((gc >> shift) & 255u) * a + (1.0 - a) * 255.0); };
    const QColor col(chan(16), chan(8), chan(0));
    // The whole canvas in a plain view, else only the part in view.
    const bool plain = p->isZoomSimple() && p->m_degree == 0.0f && !p->bVisReverse;
    sRect r = plain ? sRect{0, 0, p->m_paperSize.x, p->m_paperSize.y} : viewRect;
    r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, p->m_paperSize.x), r.y1 = std::min(r.y1, p->m_paperSize.y);
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
    const float z = zoom();
    dc.save();
    // Width 0 is Qt's cosmetic pen, one device pixel at any scale.
    dc.setPen(QPen(col, 0));
    dc.setBrush(Qt::NoBrush);
    const auto line = [&](TPoint s, TPoint e) {
        p->convToViewPos(s);
        p->convToViewPos(e);
        dc.drawLine(s.x, s.y, e.x, e.y);
    };
    // Lines closer than 4 view pixels to the last one drawn are left out.
    const auto axis = [&](int32_t from, int32_t to, int32_t g, bool vertical) {
        int32_t last = -1, before = -1;
        bool crowded = false;
        for (int32_t v = (from + g - 1) / g * g; v <= to; v += g) {
            if (v > 0 && last >= 0 && float(v - last) * z < 4.0f) {
                crowded = true;
                continue;
            }
            if (vertical)
                line(TPoint{v, r.y0}, TPoint{v, r.y1});
            else
                line(TPoint{r.x0, v}, TPoint{r.x1, v});
            before = last;
            last = v;
        }
        return crowded && before >= 0 ? (last - before) / g : 0;
    };
    FCroppingXCnt = axis(r.x0, r.x1, gw, true);
    FCroppingYCnt = axis(r.y0, r.y1, gh, false);
    dc.restore();
}

void TDrawWindow::showTransformFrame(QPainter& dc)
{
    const TPaper* p = paper();
    // The frame is drawn only when the paper's free transformer is an ITransformFrame, XOR-ed in
    // grey over the picture.
    const auto* frame = p ? dynamic_cast<const ITransformFrame*>(p->FFreeTransformer) : nullptr;
    if (!frame) return;
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.setPen(QPen(QColor(170, 170, 170), 0));
    dc.setBrush(Qt::NoBrush);
    frame->drawDc(dc);
    dc.restore();
}

void TDrawWindow::paintScrollCorner(QPainter& dc)
{
    if (!ScrollBar1.visible || !ScrollBar2.visible) return;
    int32_t w = 0, h = 0;
    getTrueClientSize(w, h);
    // Fills the square right of and below the true client area, where the two bars would otherwise
    // meet.
    dc.fillRect(QRect(w, h, clnSize.x - w, clnSize.y - h), m_canvas->palette().color(QPalette::Button));
}

TDrawWindow::THitTest TDrawWindow::WMNCHitTest(int32_t x, int32_t y) const
{
    // Only when both bars are visible does their corner resize the window; everything else counts
    // as client area.
    if (!ScrollBar1.visible || !ScrollBar2.visible) return htClient;
    int32_t w = 0, h = 0;
    getTrueClientSize(w, h);
    const bool corner = x >= w && y >= h && x < w + m_vBar->sizeHint().width() && y < h + m_hBar->sizeHint().height();
    return corner ? htBottomRight : htClient;
}

void TDrawWindow::FormResize()
{
    // The client size is refreshed even when the resize goes no further.
    clnSize = m_canvas->viewSize();
    if (!paper() || isMinimized() || clnSize.x <= 0 || clnSize.y <= 0) return;
    // A failed resize leaves the old buffer and skips the view update.
    if (!m_canvas->backBuffer.Resize(clnSize.x, clnSize.y)) return;
    m_canvas->backBuffer.fillAll(TDrawCanvas::kBackground | 0xFF000000u);
    updateViewNow(isNeedToUpdateRotVram());
    m_host->displayChanged(this);
    // A grabber that belongs to this window is re-centred in the new client area.
    if (IGrabberControl* g = m_host->grabberControl(); g && g->isChildOf(this)) {
        const sRect r = g->bounds();
        g->moveTo((clnSize.x - (r.x1 - r.x0)) / 2, (clnSize.y - (r.y1 - r.y0)) / 2);
    }
}

void TDrawWindow::UpdateView(bool mk)
{
    // Bars first, so the paper's view update and the scrollToCurrent in invalidateView both work
    // from the new bar state.
    resetScrollBars();
    if (paper()) paper()->UpdateView(mk);
    invalidateView(true, false);
}

void TDrawWindow::updateViewNow(bool mk, const TPoint* barpos)
{
    resetScrollBars(barpos);
    // The turned view image is rebuilt only when mk asks for it.
    if (mk && paper()) paper()->makeRotVRAM2();
    m_canvas->invalidate(false);
}

void TDrawWindow::invalidateView(bool bg, bool clr)
{
    if (bg) scrollToCurrent();
    m_canvas->invalidate(clr);
}

void TDrawWindow::UpdateAll()
{
    if (!paper()) return;
    paper()->UpdateVRAM(true, true);
    UpdateView(true);
}

void TDrawWindow::UpdateAllPart(const sBox& box)
{
    if (!paper()) return;
    paper()->UpdateVRAMPart(box, true, true);
    // The box becomes the half-open rect that updateViewPart takes.
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    paper()->updateViewPart(m_canvas, &r);
}

// ---- the view cache of a layer drag ----

namespace {

sBox intersect(const sBox& a, const sBox& b)
{
    // When the boxes don't overlap, w or h comes out 0 rather than negative.
    const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return sBox{.x = x0, .y = y0, .w = std::max(0, x1 - x0), .h = std::max(0, y1 - y0)};
}

// Layers from..to - 1 of p composed over its canvas image in box b, as the
// paper composes them (its group table carried in). False when a clipping
// group begins before to and reaches past it.
bool composeLayers(TPaper& p, const sBox& b, int32_t from, int32_t to)
{
    TMTC* dst = p.m_vram.get();
    const bool newProc = p.isDrawProcNew();
    const TPoint at{b.x, b.y};
    for (int32_t i = from; i < to;) {
        CLayerData* ld = p.getLayerData(i);
        // A layer with n clipping layers above it is handled as one group of n + 1 indices.
        const int32_t n = p.getClippingLayerCount(i);
        // A group that reaches past to fails the cut unless to is the end: with to = 5, a parent
        // at 3 with two clipping layers ends at index 5 and fails.
        if (i + n >= to && to < p.getLayerCount()) return false;
        const uint8_t e = p.updtGrpLyrTbl(i);
        // Hidden layers, layers with opacity 0, and layers the group table gives 0 are skipped
        // together with their clipping layers.
        if (!ld->visible || ld->trans == 0 || e == 0) {
            i += n + 1;
            continue;
        }
        const bool clip = n > 0 && p.updateClippingImage(i, b);
        const uint8_t old = ld->trans;
        // The layer's opacity is swapped for the group table's effective value only for the blit,
        // and restored afterwards.
        ld->trans = e;
        // Over a visible canvas colour the layer is blitted, by the paper's new or old procedure;
        // over a hidden one it is mixed, the non-clipped source box shifted by the layer's
        // viewPos.
        if (p.bVisCanvasCol) {
            if (clip)
                bltLayerPart(dst, p.clipTempTC.get(), b, *ld, at);
            else if (newProc)
                ld->bltPartTo(dst, b.x, b.y, b.w, b.h);
            else
                ld->oldBltPartTo(dst, b.x, b.y, b.w, b.h);
        } else if (clip) {
            mixLayerTC(dst, p.clipTempTC.get(), *ld, 0x30003, at, b);
        } else {
            const sBox lb{.x = b.x + ld->viewPos.x, .y = b.y + ld->viewPos.y, .w = b.w, .h = b.h};
            ld->mixToEx(dst, at, lb, 0x30003);
        }
        ld->trans = old;
        i += n + 1;
    }
    return true;
}

}  // namespace

void TDrawWindow::initViewCache()
{
    vramCache.idx = -1;
    vramCache.box = sBox{};
    vramCache.tc.reset();
    vramCache.started = false;
    vramCache.cached = false;
    // The saved group table is sized like the paper's and zeroed.
    vramCache.ltbl.assign(TPaper::kGroupTableSize, SLyrGrpAttr{0, 0, 0});
}

void TDrawWindow::freeViewCache() { initViewCache(); }

bool TDrawWindow::beginViewCache(int32_t idx, const sBox& box)
{
    vramCache.idx = idx;
    vramCache.cached = false;
    // The buffer is kept when its size matches; an empty box or a failed resize leaves no buffer,
    // and then started stays false.
    if (!vramCache.tc || vramCache.tc->m_dwWidth != box.w || vramCache.tc->m_dwHeight != box.h) {
        vramCache.tc = std::make_unique<TMTC>();
        if (box.w < 1 || box.h < 1 || !vramCache.tc->Resize(box.w, box.h)) vramCache.tc.reset();
    }
    vramCache.ltbl.assign(TPaper::kGroupTableSize, SLyrGrpAttr{0, 0, 0});
    vramCache.box = box;
    vramCache.started = vramCache.tc != nullptr;
    return vramCache.started;
}

bool TDrawWindow::beginViewCacheRect(int32_t idx, const sRect& r)
{
    return beginViewCache(idx, sBox{.x = r.x0, .y = r.y0, .w = r.x1 - r.x0, .h = r.y1 - r.y0});
}

bool TDrawWindow::beginLayerCache(bool whole)
{
    TPaper* p = paper();
    if (!p || !p->m_vram || !p->m_vram->isEnable()) return false;
    // The cut falls at the active layer's clip parent, so the layer and its whole clipping group
    // sit above the cached part.
    const int32_t idx = p->layerMngr->getClipParent(p->ActiveLayer());
    int32_t firstVisible = 0;
    while (firstVisible < p->getLayerCount() && !p->getLayerData(firstVisible)->visible) ++firstVisible;
    const sBox canvas{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y};
    const sBox box = intersect(whole ? canvas
                                     : sBox{.x = viewRect.x0, .y = viewRect.y0, .w = viewRect.x1 - viewRect.x0,
                                            .h = viewRect.y1 - viewRect.y0},
                               canvas);
    // Refused when nothing lies below the cut: idx 0, no visible layer under idx, or an empty box.
    if (idx <= 0 || firstVisible >= idx || box.w < 1 || box.h < 1 || !beginViewCache(idx, box)) {
        freeViewCache();
        return false;
    }
    // The layers below idx are composed in the canvas image, kept, and the
    // rest composed over them again, so the canvas image ends as it was.
    p->tblLyrGrpAttr.fill(SLyrGrpAttr{0, 0, 0});
    p->fillCanvasColor(p->m_vram.get(), box);
    p->m_vramFresh = false;
    if (!composeLayers(*p, box, 0, idx)) {
        freeViewCache();
        // When the cut splits a group, that part of the canvas image is composed again the
        // ordinary way.
        p->UpdateVRAMPart(box, false, false);
        return false;
    }
    vramCache.tc->copyArea(p->m_vram.get(), TPoint{0, 0}, box);
    // The group table is kept as it stands after the lower layers, since composing from idx needs
    // that state carried in.
    std::copy(p->tblLyrGrpAttr.begin(), p->tblLyrGrpAttr.end(), vramCache.ltbl.begin());
    composeLayers(*p, box, idx, p->getLayerCount());
    vramCache.cached = true;
    return true;
}

bool TDrawWindow::redrawThroughCache(const sBox& box, bool withOverlay)
{
    TPaper* p = paper();
    if (!p || !vramCache.cached || !vramCache.tc || !p->m_vram || !p->m_vram->isEnable()) return false;
    const sBox b = intersect(box, vramCache.box);
    // No overlap with the cached box counts as done.
    if (b.w < 1 || b.h < 1) return true;
    // Cache coordinates are relative to the cached box: b at (110, 40) with the cache at (100, 0)
    // reads from (10, 40).
    p->m_vram->copyArea(vramCache.tc.get(), TPoint{b.x, b.y},
                        sBox{.x = b.x - vramCache.box.x, .y = b.y - vramCache.box.y, .w = b.w, .h = b.h});
    std::copy(vramCache.ltbl.begin(), vramCache.ltbl.end(), p->tblLyrGrpAttr.begin());
    composeLayers(*p, b, vramCache.idx, p->getLayerCount());
    if (withOverlay) p->drawOptionalImage(b);
    return true;
}

void TDrawWindow::UpdateAllPartWithVramCache(const sBox& box)
{
    TPaper* p = paper();
    if (!p) return;
    // A box reaching out of the cached part is composed the plain way.
    const sBox in = intersect(box, vramCache.box);
    if (!vramCache.cached || in.w != box.w || in.h != box.h || !redrawThroughCache(box, true)) {
        UpdateAllPart(box);
        return;
    }
    p->updateZoomCache(box);
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    p->updateViewPart(m_canvas, &r);
}

// ---- scroll bars ----

void TDrawWindow::resetScrollBars(const TPoint* barpos)
{
    TPaper* p = paper();
    if (!p) return;
    // In an unturned, unmirrored view the bars drive the view, so it is scrolled to barpos or to
    // the current positions (clamped there). Otherwise the rotation point places the view, and
    // only viewRect is recomputed.
    if (p->m_vr == 0 && !p->bVisReverse) {
        setupScrollBars();
        if (barpos)
            scrollToPos(barpos->x, barpos->y);
        else
            scrollToPos(ScrollBar1.pos, ScrollBar2.pos);
    } else {
        setupScrollBars();
        calcViewRect();
    }
}

void TDrawWindow::initScrollPos()
{
    TPaper* p = paper();
    if (!p) return;
    setupScrollBars();
    // The bars span the zoomed canvas: centre that, not the canvas in pixels.
    const double z = zoom();
    // With max = paper * z + 2 * margin this is about margin - 32, so the canvas corner sits 32
    // view pixels in: a 1000 px paper at zoom 0.5 with margin 200 gives max 900 and pos 450 - 250
    // - 32 = 168.
    ScrollBar1.pos = ScrollBar1.max / 2 - trunc32(p->m_paperSize.x * z) / 2 - 32;
    ScrollBar2.pos = ScrollBar2.max / 2 - trunc32(p->m_paperSize.y * z) / 2 - 32;
    syncScrollBarWidgets();
}

void TDrawWindow::initView()
{
    clnSize = m_canvas->viewSize();
    initScrollPos();
}

void TDrawWindow::setupScrollBars()
{
    TPaper* p = paper();
    if (!p) return;
    const bool normal = p->m_vr == 0 && !p->bVisReverse;
    const float z = zoom();
    // The bars show only in an unturned, unmirrored view, and only when the profile turns them on.
    const bool show = normal && m_host->profile().showScrollBar;
    // largeChange is in canvas pixels (the client size less 16, divided by the zoom), while max
    // and page are in zoomed view pixels.
    ScrollBar1.largeChange = std::max(1, trunc32((clnSize.x - 16) / z));
    ScrollBar1.max = trunc32(p->m_paperSize.x * double(z)) + 2 * marginSize.x;
    ScrollBar1.page = clnSize.x;
    ScrollBar1.smallChange = std::max(1, trunc32(10 * z));
    ScrollBar2.largeChange = std::max(1, trunc32((clnSize.y - 16) / z));
    ScrollBar2.max = trunc32(p->m_paperSize.y * double(z)) + 2 * marginSize.y;
    ScrollBar2.page = clnSize.y;
    ScrollBar2.smallChange = std::max(1, trunc32(10 * z));
    ScrollBar1.visible = show;
    ScrollBar2.visible = show;
    syncScrollBarWidgets();
}

void TDrawWindow::syncScrollBarWidgets()
{
    m_syncingBars = true;
    // Widgets: placed in logical pixels.
    const int hb = m_hBar->sizeHint().height(), vb = m_vBar->sizeHint().width();
    const int cw = m_canvas->width(), ch = m_canvas->height();
    // Each bar is shortened by the other's thickness while that one is visible, leaving the corner
    // free.
    m_hBar->setGeometry(0, ch - hb, cw - (ScrollBar2.visible ? vb : 0), hb);
    m_vBar->setGeometry(cw - vb, 0, vb, ch - (ScrollBar1.visible ? hb : 0));
    // The widget range is 0..max - page: max 900 with page 600 scrolls 0..300.
    m_hBar->setRange(0, std::max(0, ScrollBar1.max - ScrollBar1.page));
    m_hBar->setPageStep(std::max(1, ScrollBar1.page));
    m_hBar->setSingleStep(ScrollBar1.smallChange);
    m_hBar->setValue(ScrollBar1.pos);
    m_vBar->setRange(0, std::max(0, ScrollBar2.max - ScrollBar2.page));
    m_vBar->setPageStep(std::max(1, ScrollBar2.page));
    m_vBar->setSingleStep(ScrollBar2.smallChange);
    m_vBar->setValue(ScrollBar2.pos);
    m_hBar->setVisible(ScrollBar1.visible);
    m_vBar->setVisible(ScrollBar2.visible);
    // The corner between them sizes the window.
    m_grip->setGeometry(cw - vb, ch - hb, vb, hb);
    m_grip->setVisible(ScrollBar1.visible && ScrollBar2.visible);
    m_syncingBars = false;
}

void TDrawWindow::scrollToPos(int32_t hx, int32_t vy)
{
    TPaper* p = paper();
    // Only an unturned, unmirrored view is placed by the bars.
    if (!p || p->m_vr != 0 || p->bVisReverse) return;
    const float z = zoom();
    // Margin strips are filled only at zoom 1:1 or above (numerator at least denominator).
    const bool whole = p->FDisplayFraction.Numerator >= p->FDisplayFraction.Denominator;
    const int32_t w = clnSize.x, h = clnSize.y;
    bgRects.fill(sRect{0, 0, 0, 0});
    int32_t dx = 0, dy = 0, vx = 0, vy2 = 0;
    // Horizontal.
    hx = std::max(0, std::min(hx, ScrollBar1.max - w));
    ScrollBar1.pos = hx;
    const int32_t mx = marginSize.x;
    if (hx >= mx) {
        vx = trunc32((hx - mx) / z);
    } else {
        dx = mx - hx;
        if (whole) bgRects[0] = sRect{0, 0, dx, h};
    }
    // The right strip is as wide as the overshoot: max 900, margin 200, w 600 and hx 300 give 200,
    // so view x 400..600 is background.
    if (mx + hx + w >= ScrollBar1.max && whole) bgRects[1] = sRect{w - (mx + hx + w - ScrollBar1.max), 0, w, h};
    // Vertical.
    vy = std::max(0, std::min(vy, ScrollBar2.max - h));
    ScrollBar2.pos = vy;
    const int32_t my = marginSize.y;
    if (vy >= my) {
        vy2 = trunc32((vy - my) / z);
    } else {
        dy = my - vy;
        if (whole) bgRects[2] = sRect{0, 0, w, dy};
    }
    if (my + vy + h >= ScrollBar2.max && whole) bgRects[3] = sRect{0, h - (my + vy + h - ScrollBar2.max), w, h};
    p->SetDrawPoint(dx, dy);
    p->SetViewPoint(vx, vy2);
    // The bars' view is unturned, with its rotation point kept at the view's centre for a later
    // turn.
    p->SetViewRot(0);
    int32_t cx = 0, cy = 0;
    p->GetViewCenter(w, h, cx, cy);
    p->SetViewRotPoint(float(cx), float(cy));
    syncScrollBarWidgets();
    calcViewRect();
}

void TDrawWindow::scrollToCurrent() { scrollToPos(ScrollBar1.pos, ScrollBar2.pos); }

void TDrawWindow::calcViewRect()
{
    TPaper* p = paper();
    if (!p) return;
    int32_t w = 0, h = 0;
    getTrueClientSize(w, h);
    // viewRect is the canvas-space box around the four mapped client corners, which covers a
    // turned view. It is made exclusive with +1 and clipped to the canvas.
    const TPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        const sFPos c = convToCanvasPos(corners[i]);
        if (i == 0) {
            x0 = x1 = c.x;
            y0 = y1 = c.y;
            continue;
        }
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    sRect r{trunc32(x0), trunc32(y0), trunc32(x1) + 1, trunc32(y1) + 1};
    r.x0 = std::max(r.x0, 0), r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, p->m_paperSize.x), r.y1 = std::min(r.y1, p->m_paperSize.y);
    viewRect = r;
}

void TDrawWindow::Timer1Timer()
{
    TPaper* p = paper();
    // Repainted only when walking the ants changed them.
    if (p && p->bVisMask && p->maskMngr && p->maskMngr->walkAnts()) m_canvas->update();
}

void TDrawWindow::formSizeCorrect(bool mv)
{
    QMdiArea* area = mdiArea();
    TPaper* p = paper();
    if (!area || !p) return;
    // A maximized or minimized window is only refreshed, though the cascade still advances,
    // wrapping from 6 back to 0.
    if (isMaximized() || isMinimized()) {
        invalidateView(true, false);
        if (++g_cascade > 6) g_cascade = 0;
        return;
    }
    int32_t left = x(), top = y();
    const int32_t palette = std::max(m_host->paletteWidth(), 0);
    if (mv) {
        // Cascading restarts for the 1st, 7th, 13th ... window. New windows step 24 px down and
        // right, shifted right by the palette's width.
        if (area->subWindowList().size() % 6 == 1) g_cascade = 0;
        left = g_cascade * 24 + palette;
        top = g_cascade * 24;
        if (++g_cascade > 6) g_cascade = 0;
    }
    const int32_t frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int32_t caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // The window gets 80 px on top of its frame (plus the caption for height) around the canvas.
    const int32_t fw = 2 * frame + 80, fh = 2 * frame + 80 + caption;
    const QSize avail = area->viewport()->size();
    // The paper's view size in logical pixels.
    const double z = double(zoom()) / m_canvas->viewRatio();
    int32_t w = std::min(avail.width() - frame, fw + trunc32(p->m_paperSize.x * z));
    // A new window keeps clear of the palette over the area's left edge:
    // where the room right of it is too narrow (the main window not yet at
    // its full size, as at the first start), the window is narrowed rather
    // than moved under the palette.
    if (mv && palette > 0 && left + w > avail.width() - frame) w = std::max(avail.width() - frame - left, fw);
    const int32_t h = std::min(avail.height() - frame, fh + trunc32(p->m_paperSize.y * z));
    setGeometry(left, top, std::max(w, 1), std::max(h, 1));
    // Placed here: the area must not place it again when it is shown.
    setAttribute(Qt::WA_Moved);
    // Kept inside the workspace, never at a negative left or top.
    const QSize ws = area->viewport()->size();
    QPoint pos = this->pos();
    // A window reaching past the workspace is moved back by the overshoot, but never to a negative
    // position.
    if (const int d = geometry().right() + 1 - ws.width(); d > 0) pos.setX(std::max(0, pos.x() - d));
    if (const int d = geometry().bottom() + 1 - ws.height(); d > 0) pos.setY(std::max(0, pos.y() - d));
    move(pos);
}

// ---- zoom ----

void TDrawWindow::ZoomIn(bool alt, int32_t cx, int32_t cy) { zoomStep(true, alt, cx, cy); }
void TDrawWindow::ZoomOut(bool alt, int32_t cx, int32_t cy) { zoomStep(false, alt, cx, cy); }

void TDrawWindow::zoomStep(bool in, bool alt, int32_t cx, int32_t cy)
{
    TPaper* p = paper();
    if (!p) return;
    const float old = zoom();
    int32_t vx = 0, vy = 0;
    // The view centre is taken before the zoom changes, for the new centre below.
    p->GetViewCenter(clnSize.x, clnSize.y, vx, vy);
    if (in)
        p->ZoomIn();
    else
        p->ZoomOut();
    // (cx, cy) keeps its place on the screen.
    const float now = zoom();
    // The new centre is cx + (vx - cx) * old / now. With vx 500, cx 300 and the zoom going 1 to 2,
    // it is 400, and cx stays 200 screen pixels from the centre before and after.
    applyZoomCentre(alt, cx + trunc32((vx - cx) * old / now), cy + trunc32((vy - cy) * old / now));
}

void TDrawWindow::ZoomReset(bool alt, int32_t cx, int32_t cy)
{
    if (!paper()) return;
    paper()->ZoomReset();
    applyZoomCentre(alt, cx, cy);
}

void TDrawWindow::ZoomReset(bool alt)
{
    if (!paper()) return;
    // Resets the zoom about the canvas centre.
    ZoomReset(alt, paper()->m_paperSize.x / 2, paper()->m_paperSize.y / 2);
}

float TDrawWindow::changeZoom(int32_t Numerator, int32_t Denominator, bool alt, const TPoint& pos)
{
    // Gives the zoom in effect afterwards, and 1.0 without a paper.
    if (!paper()) return 1.0f;
    paper()->SetZoomFraction(Numerator, Denominator);
    applyZoomCentre(alt, pos.x, pos.y);
    return zoom();
}

float TDrawWindow::changeZoom(int32_t Numerator, int32_t Denominator, bool alt)
{
    if (!paper()) return 1.0f;
    return changeZoom(Numerator, Denominator, alt,
                      TPoint{paper()->m_paperSize.x / 2, paper()->m_paperSize.y / 2});
}

void TDrawWindow::applyZoomCentre(bool alt, int32_t x, int32_t y)
{
    TPaper* p = paper();
    if (!p) return;
    // With alt, a normal window is first resized to the new zoom at its current place.
    if (alt && !isMaximized() && !isMinimized()) formSizeCorrect(false);
    x = std::clamp(x, 0, p->m_paperSize.x);
    y = std::clamp(y, 0, p->m_paperSize.y);
    // A turned or mirrored view is centred by its rotation centre, not the bars.
    if (p->m_vr != 0 || p->bVisReverse) p->SetViewRotPoint(float(x), float(y));
    setupScrollBars();
    const float z = zoom();
    // The bars put (x, y) * z at the client centre: x 400 at zoom 2 in an 800 px client with
    // margin 100 gives 800 - 400 + 0.5 = 400, plus 100, so pos 500.
    ScrollBar1.pos = trunc32(x * z - clnSize.x / 2.0f + 0.5f) + marginSize.x;
    ScrollBar2.pos = trunc32(y * z - clnSize.y / 2.0f + 0.5f) + marginSize.y;
    // With bars shown, half a bar's thickness is added so the point lands in the middle of what
    // the bars leave visible.
    if (m_host->profile().showScrollBar) {
        ScrollBar1.pos += m_vBar->sizeHint().width() / 2;
        ScrollBar2.pos += m_hBar->sizeHint().height() / 2;
    }
    updateCaption(false);
    const bool ghost = FGhostVis;
    // The brush ghost is hidden while the view moves and drawn again at its centre afterwards.
    FGhostVis = false;
    UpdateView(isNeedToUpdateRotVram());
    m_host->displayChanged(this);
    if (ghost) DrawBrushGhost((FGhostRect.x0 + FGhostRect.x1) / 2, (FGhostRect.y0 + FGhostRect.y1) / 2, false);
}

namespace {

// The fit fraction of a paper into (aw, ah) at its view angle.
TFraction fitFraction(const TPaper& p, int32_t aw, int32_t ah)
{
    const float w = float(p.m_paperSize.x), h = float(p.m_paperSize.y);
    const float c = std::fabs(p.m_cos), s = std::fabs(p.m_sin);
    // The box around the turned paper: bw = w|cos| + h|sin|. The fraction follows the tighter
    // axis: a 1000 x 500 paper in 720 x 520 compares 520 * 1000 with 720 * 500, and width wins
    // with 720 : 1000.
    const float bw = w * c + h * s, bh = w * s + h * c;
    if (float(ah) * bw <= float(aw) * bh) return TFraction{ah, trunc32(bh + 0.5f)};
    return TFraction{aw, trunc32(bw + 0.5f)};
}

}  // namespace

bool TDrawWindow::ZoomAuto(bool alt, int32_t cx, int32_t cy, bool zin)
{
    TPaper* p = paper();
    if (!p || p->m_paperSize.x <= 0 || p->m_paperSize.y <= 0) return false;
    // 80 px of the client size are left around the fitted paper.
    TFraction f = fitFraction(*p, clnSize.x - 80, clnSize.y - 80);
    // Without zin, a fit above 1:1 is held at 1:1.
    if (!zin && f.Denominator < f.Numerator) f = TFraction{1, 1};
    changeZoom(f.Numerator, f.Denominator, alt, TPoint{cx, cy});
    return true;
}

bool TDrawWindow::ZoomAuto(bool alt, bool zin)
{
    if (!paper()) return false;
    return ZoomAuto(alt, paper()->m_paperSize.x / 2, paper()->m_paperSize.y / 2, zin);
}

float TDrawWindow::GetZoomAutoSingle() const
{
    const TPaper* p = paper();
    if (!p || p->m_paperSize.x <= 0 || p->m_paperSize.y <= 0) return 1.0f;
    const TFraction f = fitFraction(*p, clnSize.x - 80, clnSize.y - 80);
    // A fraction whose denominator is below 1 is taken as 1.0 rather than divided.
    if (f.Denominator < 1) return 1.0f;
    return float(f.Numerator) / float(f.Denominator);
}

bool TDrawWindow::CheckZoomAuto() const
{
    const int32_t e = m_host->profile().EnbAutoSize;
    // Bit 1 turns auto zoom on; bit 2 limits it to event replay.
    return (e & 1) && (!(e & 2) || m_eventPlaying);
}

bool TDrawWindow::CanZoomAuto() const
{
    const TPaper* p = paper();
    if (!p || !canChangeView() || p->m_paperSize.x <= 0 || p->m_paperSize.y <= 0) return false;
    const TFraction f = fitFraction(*p, clnSize.x - 80, clnSize.y - 80);
    // The fractions are compared crosswise in 64 bits, so 1/2 and 2/4 count as the same zoom and
    // products of large terms can't overflow.
    return int64_t(f.Numerator) * p->FDisplayFraction.Denominator !=
           int64_t(p->FDisplayFraction.Numerator) * f.Denominator;
}

void TDrawWindow::doZoom(const TPoint& pos, bool zin)
{
    TPaper* p = paper();
    if (!p || !canChangeView()) return;
    const float z = zoom();
    // Pointer to canvas: when the canvas starts at or before the view's left (m_dx below 1), it is
    // pos / z + m_vx; otherwise the drawn offset is taken off, (pos - m_dx) / z.
    int32_t x = p->m_dx < 1 ? trunc32(pos.x / z + p->m_vx) : trunc32(pos.x / z - p->m_dx / z);
    int32_t y = p->m_dy < 1 ? trunc32(pos.y / z + p->m_vy) : trunc32(pos.y / z - p->m_dy / z);
    if (p->m_vr != 0 || p->bVisReverse) {
        // Turned or mirrored, the point under the pointer comes through the
        // view's own mapping: the zoom keeps it where it is.
        const sFPos c = convToCanvasPos(pos);
        x = int32_t(std::nearbyint(c.x));
        y = int32_t(std::nearbyint(c.y));
    }
    // Alt without Space also resizes the window to the new zoom.
    const bool alt = exUtils::isKeyDown(VK_MENU) && !exUtils::isKeyDown(VK_SPACE);
    if (zin && p->CanZoomIn())
        ZoomIn(alt, x, y);
    else if (!zin && p->CanZoomOut())
        ZoomOut(alt, x, y);
    calcViewRect();
}

void TDrawWindow::doZoom(bool zin) { doZoom(TPoint{clnSize.x / 2, clnSize.y / 2}, zin); }

bool TDrawWindow::CMMouseWheel(int32_t delta, uint32_t shift)
{
    if (!paper()) return false;
    bool zin = false;
    // Without modifiers, a wheel turned toward the user (negative delta) zooms in; with ssLeft the
    // direction flips.
    if (shift == 0)
        zin = delta < 0;
    else if (shift == platform::ssLeft)
        zin = delta >= 0;
    else
        return false;  // other modifiers have no zoom direction
    doZoom(zin);
    m_host->displayChanged(this);
    return true;
}

bool TDrawWindow::switchSmoothZoom(bool sw)
{
    const bool old = m_bSmoothZoom;
    // Gives the previous setting. The current and master flags are both set; the view is rebuilt
    // only when it is switched on.
    if (m_bSmoothZoom == sw && m_bMasterSmoothZoom == sw) return old;
    m_bSmoothZoom = m_bMasterSmoothZoom = sw;
    if (sw) updateViewNow(true);
    m_host->outputStatusHint(zbRes::loadString(zbStr::S_DW_SMOOTH_ZOOM) + " " +
                             zbRes::loadString(sw ? zbStr::S_DW_ON : zbStr::S_DW_OFF));
    return old;
}

bool TDrawWindow::restoreSmoothZoom()
{
    // The current flag falls back to the master one set by switchSmoothZoom.
    m_bSmoothZoom = m_bMasterSmoothZoom;
    return m_bSmoothZoom;
}

// ---- scrolling ----

void TDrawWindow::scrollBarScroll(bool horizontal, TScrollCode code, int32_t pos)
{
    // Smooth zoom stays off while the bar is dragged. The final scPosition code only restores it
    // and scrolls no further.
    if (code == scTrack) disableSmoothZoom();
    if (code == scPosition) {
        restoreSmoothZoom();
        return;
    }
    const TPoint bp = horizontal ? TPoint{pos, ScrollBar2.pos} : TPoint{ScrollBar1.pos, pos};
    updateViewNow(isNeedToUpdateRotVram(), &bp);
    m_host->displayChanged(this);
}

void TDrawWindow::ScrollBar1Scroll(TScrollCode code, int32_t pos) { scrollBarScroll(true, code, pos); }
void TDrawWindow::ScrollBar2Scroll(TScrollCode code, int32_t pos) { scrollBarScroll(false, code, pos); }

void TDrawWindow::SetDisplayCenter(int32_t dx, int32_t dy)
{
    TPaper* p = paper();
    if (!p) return;
    // The rotation point moves in any view; in an unturned, unmirrored view the bars are moved as
    // well, so the clamped point comes to the client centre.
    p->SetViewRotPoint(float(dx), float(dy));
    if (p->m_vr == 0 && !p->bVisReverse) {
        dx = std::clamp(dx, 0, p->m_paperSize.x);
        dy = std::clamp(dy, 0, p->m_paperSize.y);
        const float z = zoom();
        ScrollBar1.pos = trunc32(dx * z) + marginSize.x - trunc32(clnSize.x / 2.0);
        ScrollBar2.pos = trunc32(dy * z) + marginSize.y - trunc32(clnSize.y / 2.0);
    }
    updateViewNow(isNeedToUpdateRotVram());
    calcViewRect();
    // After the move, so the rebuilt region is the new one.
    updateViewRgn();
    setState(stDirty, true);
}

void TDrawWindow::scrollViewBy(int32_t dx, int32_t dy)
{
    TPaper* p = paper();
    if (!p) return;
    // A mirrored view turns horizontal drag motion around. A turned or mirrored view moves its
    // rotation point by canvas pixels (dx / z), while the bars move the opposite way, so the
    // content follows the pointer.
    if (p->bVisReverse) dx = -dx;
    if (p->m_vr != 0 || p->bVisReverse) {
        const float z = zoom();
        p->AddViewRotPoint(dx / z, dy / z);
    } else {
        ScrollBar1.pos -= dx;
        ScrollBar2.pos -= dy;
    }
    updateViewNow(isNeedToUpdateRotVram());
    calcViewRect();
    m_host->displayChanged(this);
    setState(stDirty, true);
}

// ---- rotation and mirroring ----

bool TDrawWindow::isNeedToUpdateRotVram() const
{
    const TPaper* p = paper();
    if (!p) return false;
    // A separate view image is needed whenever the canvas colour is hidden, the zoom isn't simple,
    // or the view is turned or mirrored.
    return !p->bVisCanvasCol || !p->isZoomSimple() || p->m_vr != 0 || p->bVisReverse;
}

void TDrawWindow::centreBarsOn(float cx, float cy)
{
    setupScrollBars();
    const float z = zoom();
    // The bars are set so canvas point (cx, cy) sits at the client centre.
    ScrollBar1.pos = trunc32(z * cx) + marginSize.x - clnSize.x / 2;
    ScrollBar2.pos = trunc32(z * cy) + marginSize.y - clnSize.y / 2;
}

void TDrawWindow::dispatchRotate(float deg, bool first)
{
    TPaper* p = paper();
    if (!p) return;
    m_host->outputStatusRot(deg);
    // A whole turn (0, 360, ...) is the unrotated view.
    if (std::isfinite(deg) && std::fmod(deg, 360.0f) != 0.0f) {
        // Leaving an unturned, unmirrored view for the first time, the view turns about the spot
        // now at the client centre.
        if (first && p->m_vr == 0 && !p->bVisReverse) {
            int32_t cx = 0, cy = 0;
            p->GetViewCenter(clnSize.x, clnSize.y, cx, cy);
            p->SetViewRotPoint(float(cx), float(cy));
        }
        p->SetViewDegree(deg);
        setupScrollBars();
        calcViewRect();
        updateViewNow(true);
        m_host->displayChanged(this);
        return;
    }
    RotToNormal();
    UpdateView(isNeedToUpdateRotVram());
    m_host->displayChanged(this);
}

void TDrawWindow::RotToNormal()
{
    TPaper* p = paper();
    if (!p || (p->m_vr == 0 && !p->bVisReverse)) return;
    // The flow is refreshed before the view's geometry changes.
    p->RefreshFlow(flowImage(), p->ActiveLayer(), false);
    int32_t cx = 0, cy = 0;
    // The rotation point becomes the spot now at the centre, and the bars are centred on it, so
    // the same spot stays in the middle after unturning.
    p->GetViewCenter(clnSize.x, clnSize.y, cx, cy);
    p->SetViewRotPoint(float(cx), float(cy));
    p->SetViewDegree(0);
    centreBarsOn(p->m_vrX, p->m_vrY);
    scrollToCurrent();
    calcViewRect();
    m_host->outputStatusRot(p->m_degree);
}

void TDrawWindow::RevToNomal()
{
    TPaper* p = paper();
    if (!p || !p->bVisReverse) return;
    int32_t cx = 0, cy = 0;
    p->GetViewCenter(clnSize.x, clnSize.y, cx, cy);
    p->SetViewRotPoint(float(cx), float(cy));
    p->bVisReverse = false;
    centreBarsOn(p->m_vrX, p->m_vrY);
    scrollToCurrent();
    calcViewRect();
}

void TDrawWindow::dispatchReverse(bool first)
{
    TPaper* p = paper();
    if (!p) return;
    const bool was = p->bVisReverse;
    // Turning mirroring off goes through RevToNomal, which keeps the centred spot; turning it on
    // from a normal view fixes the rotation point at the current centre first.
    if (was) RevToNomal();
    if (first && p->m_vr == 0 && !p->bVisReverse) {
        int32_t cx = 0, cy = 0;
        p->GetViewCenter(clnSize.x, clnSize.y, cx, cy);
        p->SetViewRotPoint(float(cx), float(cy));
    }
    p->bVisReverse = !was;
    setupScrollBars();
    calcViewRect();
    updateViewNow(true);
    m_host->displayChanged(this);
}

// ---- automatic scrolling ----

bool TDrawWindow::calcAutoScroll(const TPoint& pos, TPoint& delta) const
{
    if (!m_host->profile().useAutoScroll) return false;
    int32_t w = 0, h = 0;
    getTrueClientSize(w, h);
    // The edge band is 16 px wide. Speed is the pointer's distance past it, capped at 16 and times
    // 4: at x = 5 the step is 11 * 4 = 44; at x = -30 it is 64.
    const int32_t l = 16, t = 16, r = w - 16, b = h - 16;
    if (pos.x >= l && pos.x < r && pos.y >= t && pos.y < b) return false;
    const int32_t cx = std::clamp(pos.x, l, std::max(l, r)), cy = std::clamp(pos.y, t, std::max(t, b));
    delta.x = std::clamp(cx - pos.x, -16, 16) * 4;
    delta.y = std::clamp(cy - pos.y, -16, 16) * 4;
    return true;
}

bool TDrawWindow::doAutoScroll(const TPoint& pos)
{
    TPoint d{0, 0};
    if (!calcAutoScroll(pos, d)) return false;
    m_bSmoothZoom = false;
    m_bAutoScrolled = true;
    scrollViewBy(d.x, d.y);
    // firstPos moves with the view so the drag's anchor stays on the same canvas point.
    firstPos.x += d.x;
    firstPos.y += d.y;
    updateViewRgn();
    return true;
}

void TDrawWindow::stopAutoScroll()
{
    // A full update only when autoscroll moved a view that has its own view image.
    if (m_bAutoScrolled && isNeedToUpdateRotVram()) UpdateView(true);
    m_bAutoScrolled = false;
    m_autoScroll->stop();
    // The tablet's origin goes back to the virtual screen's corner (systems
    // before 4.10 knew only the primary screen).
    if (TWinTab32* t = m_host->tablet()) {
        if (t->m_osVer < 410) {
            t->setSysOrg(0, 0);
        } else {
            const sBox v = platform::screen().virtualScreen();
            t->setSysOrg(v.x, v.y);
        }
    }
}

// ---- view drags ----

void TDrawWindow::viewDragDown(uint32_t shift, const TPoint& pos)
{
    int32_t v = 0;
    if (!mode::subKindToViewDragVariant(currentSubKind(), v)) return;
    // Variant 0 scrolls (rotates with the right button), 1 rotates, and 2 sizes the pen. tmpSingle
    // keeps the starting turn or pen radius, for relative drags and for Escape.
    m_dragRight = (shift & platform::ssRight) != 0;
    if (v == 0 || v == 1) {
        disableSmoothZoom();
        bUnUpdateFlg = false;
        if (v == 1 || m_dragRight) tmpSingle = paper() ? paper()->m_vr : 0.0f;
    } else {
        tmpSingle = m_host->penRadius();
    }
    lastPos = pos;
}

void TDrawWindow::viewDragHold(uint32_t, const TPoint& pos)
{
    int32_t v = 0;
    if (!mode::subKindToViewDragVariant(currentSubKind(), v)) return;
    if (v == 0 && !m_dragRight)
        dragScroll(pos);
    else if (v == 2)
        penSizeDrag(pos);
    else
        rotateDrag(pos);
}

void TDrawWindow::dragScroll(const TPoint& pos)
{
    if (pos.x == lastPos.x && pos.y == lastPos.y) return;
    scrollViewBy(pos.x - lastPos.x, pos.y - lastPos.y);
    lastPos = pos;
}

void TDrawWindow::rotateDrag(const TPoint& pos)
{
    TPaper* p = paper();
    if (!p || (pos.x == lastPos.x && pos.y == lastPos.y)) return;
    const TPoint c{clnSize.x / 2, clnSize.y / 2};
    const double ax = firstPos.x - c.x, ay = firstPos.y - c.y, bx = pos.x - c.x, by = pos.y - c.y;
    // The turn is the signed angle from firstPos to pos about the client centre, atan2(cross,
    // dot), negated and flipped again for a mirrored view. tmpSingle is added before the
    // conversion to degrees.
    double a = -std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (p->bVisReverse) a = -a;
    // Only the first move without stDirty counts as first, so the rotation point is fixed once per
    // drag.
    dispatchRotate(float((a + tmpSingle) * 180.0 / std::numbers::pi), !hasState(stDirty));
    setState(stDirty, true);
    lastPos = pos;
}

void TDrawWindow::penSizeDrag(const TPoint& pos)
{
    // lastPos isn't advanced here, so the size follows the total horizontal travel since the
    // press, scaled by 100 / zoom and divided by the radius range.
    const int32_t d = trunc32((pos.x - lastPos.x) * 100 / zoom());
    if (d == 0) return;
    const float range = m_host->penRadiusRange();
    m_host->setPenRadius(tmpSingle + (range != 0 ? float(d) / range : 0.0f));
    setState(stDirty, true);
}

void TDrawWindow::viewDragUp(uint32_t, const TPoint&)
{
    int32_t v = 0;
    // bUnUpdateFlg makes a second button-up for the same drag do nothing.
    if (!mode::subKindToViewDragVariant(currentSubKind(), v) || bUnUpdateFlg) return;
    bUnUpdateFlg = true;
    TPaper* p = paper();
    if (!p || v == 2) return;
    restoreSmoothZoom();
    // A scroll drag needs a redraw only when smooth zoom is back on.
    if (v == 0 && !m_dragRight) {
        if (p->nowSmoothZoom()) UpdateView(true);
        return;
    }
    UpdateView(true);
    // A rotate drag that never moved returns the view to normal.
    if (!hasState(stDirty)) {
        RotToNormal();
        UpdateView(isNeedToUpdateRotVram());
        m_host->displayChanged(this);
    } else if (p->nowSmoothZoom()) {
        UpdateView(true);
    }
}

void TDrawWindow::viewDragKeyDown(int vkey)
{
    TPaper* p = paper();
    if (!p || !(hasState(stLBtn) || hasState(stRBtn)) || vkey != VK_ESCAPE) return;
    int32_t v = 0;
    mode::subKindToViewDragVariant(currentSubKind(), v);
    const bool rotation = v == 1 || (v == 0 && m_dragRight);
    // Escape during a rotating drag puts back the starting turn, unturning fully when that was 0,
    // then releases the button and clears stDirty.
    if (rotation && tmpSingle != p->m_vr) {
        if (tmpSingle == 0) {
            RotToNormal();
        } else {
            p->SetViewRot(tmpSingle);
        }
        UpdateView(true);
        m_host->displayChanged(this);
    }
    bUnUpdateFlg = true;
    releaseLeftOrRight(hasState(stLBtn), nullptr);
    setState(stDirty, false);
}
