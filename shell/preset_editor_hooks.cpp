/*
 * Connects the gradient and tone editors to the main window through their static callback slots.
 * install first has each editor set up its own hooks, then fills in three lambdas that capture the
 * main form's address. The colour lambda reads the tool palette's colour cell, and the document
 * lambdas read the active window's paper. remove clears the same three slots.
 */
#include "shell/preset_editor_hooks.h"

#include <algorithm>

#include "controls/color_cell.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "raster/ttc.h"
#include "shell/main_form.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/gradient_editor.h"
#include "toolpalette/tone_editor.h"
#include "toolpalette/tool_form.h"

namespace presetEditorHooks {

void install(TMainForm& main)
{
    DlgGrad::installHooks();
    DlgTone::installHooks();
    TMainForm* m = &main;
    DlgGrad::drawingColours = [m](TColorPickerValue& fore, TColorPickerValue& back) {
        const TToolForm* t = m->tool();
        // Any missing link from the tool form down to the colour cell leaves fore and back as the
        // caller passed them.
        if (!t || !t->FColorPanel || !t->FColorPanel->FColorCell) return;
        t->FColorPanel->FColorCell->GetForegroundColor(fore);
        t->FColorPanel->FColorCell->GetBackgroundColor(back);
    };
    DlgTone::hasDocument = [m] {
        const TDrawWindow* w = m->AC();
        return w && w->paper();
    };
    DlgTone::documentImage = [m](TMTC& image, std::string& fileName) {
        const TDrawWindow* w = m->AC();
        TPaper* p = w ? w->paper() : nullptr;
        if (!p) return false;
        p->UpdateVRAM(false, true);
        const TTC* v = p->m_vram.get();
        if (!v || v->m_dwWidth < 1 || v->m_dwHeight < 1 || !image.Resize(v->m_dwWidth, v->m_dwHeight)) return false;
        // Each row copies width times four elements, so a 3 by 2 image copies 12 per row for two
        // rows.
        for (int32_t y = 0; y < v->m_dwHeight; ++y) std::copy_n(v->seek(0, y), size_t(v->m_dwWidth) * 4, image.seek(0, y));
        fileName = p->m_filename;
        return true;
    };
}

void remove()
{
    DlgGrad::drawingColours = nullptr;
    DlgTone::hasDocument = nullptr;
    DlgTone::documentImage = nullptr;
}

}  // namespace presetEditorHooks
