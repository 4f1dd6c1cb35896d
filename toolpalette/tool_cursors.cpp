// The palette's cursor tables: which screen cursor a document window shows
// for the current tool, by the standard or fine preference, or the user's
// own cursor file for the painting tools.
#include <filesystem>

#include "brush/mode_tables.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_window.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_form.h"

namespace zBTool {

const std::array<std::uint16_t, zbPaintModeCount> brushCursorRow = {
    12, 13, 14, 15, 16, 16, 17, 19, 20,  // pencil1 .. dodge1 (blur2 with them)
    12, 13, 14, 15, 16, 17, 18, 19, 20,  // pencil4 .. dodge4
    12, 13, 14, 15,                      // pencil5 .. airbrush5
};

const std::array<std::uint16_t, zbToolSubKindCount> toolCursorRowStandard = {
    5,  5,  5,  5,  5,  5,  5,   // the pen-drawn shapes
    5,                           // pen size
    5,  5,  5,  5,  5,           // gradient, filled shapes
    21, 13,                      // seed fill, seed erase
    5,  5,  5,  5,  5,  5,  5,  5,  5,  // selections, their moves and the transforms
    22,                          // magic wand
    26, 26, 26, 26,              // layer moves
    27, 27,                      // text
    5,                           // trim
    28,                          // colour pick
    31, 31,                      // hand, rotation
    32, 33,                      // zoom in, out
};

const std::array<std::uint16_t, zbToolSubKindCount> toolCursorRowFine = {
    34, 34, 34, 34, 34, 34, 34,
    5,
    34, 34, 34, 34, 34,
    34, 34,
    34, 34, 34, 34, 34, 34, 34, 34, 34,
    34,
    26, 26, 26, 26,
    27, 27,
    34,
    34,
    31, 31,
    32, 33,
};

}  // namespace zBTool

void TToolForm::SetCursorTable()
{
    IPaletteProfile& p = paletteProfile::get();
    const std::string cursorFile = p.cursorFile();
    std::error_code ec;
    if (p.drawToolCursor() == 1) {
        BrushCursors.fill(zBTool::kFineCursor);
    } else if (!cursorFile.empty() && std::filesystem::is_regular_file(cursorFile, ec) &&
               zBCursor::loadCursorFile(cursorFile)) {
        BrushCursors.fill(zBCursor::kUserCursor);
    } else {
        // A file that is gone or unreadable falls back to the standard row.
        BrushCursors = zBTool::brushCursorRow;
    }
    ToolCursors = p.otherToolCursor() == 1 ? zBTool::toolCursorRowFine : zBTool::toolCursorRowStandard;
    if (auto* dw = qobject_cast<TDrawWindow*>(FWindow)) dw->UpdateControls();
}

int TToolForm::cursorOf(TToolSubKind tsk) const
{
    if (tsk == tskDrawLocus) {
        TPaintMode pm{};
        if (!mode::toolDetailToPaintMode(FToolMode, pm) || size_t(pm) >= BrushCursors.size()) return zBCursor::kSelect;
        return BrushCursors[pm];
    }
    return size_t(tsk) < ToolCursors.size() ? ToolCursors[tsk] : zBCursor::kSelect;
}
