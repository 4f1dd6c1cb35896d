/*
 * Canvas previews drawn into the paper's composed image m_vram. composedCopy takes a copy without
 * the grid as the base, show writes a box of a paper-sized image back and refreshes the zoom cache
 * and that view part, and restore has the window redraw the box. Without a paper, paperBox answers
 * an empty box.
 */
#include "docwindow/canvas_preview.h"

#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "raster/ttc.h"

namespace canvasPreview {

sBox paperBox(TDrawWindow& w)
{
    const TPaper* p = w.paper();
    return p ? sBox{.x = 0, .y = 0, .w = p->m_paperSize.x, .h = p->m_paperSize.y} : sBox{};
}

bool composedCopy(TDrawWindow& w, TMTC& out)
{
    TPaper* p = w.paper();
    if (!p || !p->m_vram) return false;
    // The dirty state is read before recomposing; only when it was set is the image recomposed
    // again with the first flag true after the copy.
    const bool grid = p->isVramDirty();
    p->UpdateVRAM(false, false);
    const bool ok = p->m_vram->isEnable() && out.Resize(p->m_vram->m_dwWidth, p->m_vram->m_dwHeight) &&
                    out.copyArea(0, 0, p->m_vram.get());
    if (grid) p->UpdateVRAM(true, false);
    return ok;
}

void show(TDrawWindow& w, const TMTC& img, const sBox& box)
{
    TPaper* p = w.paper();
    if (!p || !p->m_vram || !p->m_vram->isEnable() || box.w <= 0 || box.h <= 0) return;
    // The box goes to the same place in m_vram; the view rectangle's right and bottom are x + w
    // and y + h.
    p->m_vram->copyArea(&img, TPoint{box.x, box.y}, box);
    p->updateZoomCache(box);
    const sRect r{box.x, box.y, box.x + box.w, box.y + box.h};
    p->updateViewPart(w.canvas(), &r);
}

void restore(TDrawWindow& w, const sBox& box)
{
    // An empty box does nothing; otherwise the window redraws that part.
    if (box.w > 0 && box.h > 0) w.UpdateAllPart(box);
}

}  // namespace canvasPreview
