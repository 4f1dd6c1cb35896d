// The program's own mouse cursors: the screen's cursor list by number
// (select 5, pencil 12 ... transform control 53; 38 is the user's cursor
// file), drawn once at start, and the cursor a document window shows for
// the current tool, which the palette's cursor tables decide.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <QCursor>

#include "brush/tool_vocab.h"

namespace zBCursor {

// The cursor drawn for a number.
enum class EGlyph : std::uint8_t {
    select, drag, copy, erase, pencil, eraser, brush, airbrush, blur, fingertip, spread, burn, dodge,
    bucket, magicwand, move, text, spuit, grabber, zoomin, zoomout, detail, transformRect, transformScale,
    transformRot, transformAnchor, transformCtrl,
};
// A small sign beside the glyph: the selection's add, subtract and intersect.
enum class EBadge : std::uint8_t { none, plus, minus, and_ };

struct SCursorRow {
    int index;         // the screen cursor number
    const char* name;  // the resource name it stands for
    EGlyph glyph;
    EBadge badge;
    int angle;  // degrees, for the transform markers
    int hotX, hotY;
};

inline constexpr int kSelect = 5;
inline constexpr int kUserCursor = 38;
extern const std::array<SCursorRow, 48> cursorTable;

// Draws every cursor of the table into the screen's list (again when called
// again), at a device pixel ratio (0: the largest of the screens').
void loadCursors(int ratio = 0);
// A screen cursor; the arrow for a number that holds none.
QCursor screenCursor(int index);
bool hasScreenCursor(int index);
// Loads a cursor image file (any format the image readers know; a .cur or
// .ico file keeps its hot spot) into number 38; false when it cannot be
// read, the number then holding nothing.
bool loadCursorFile(const std::string& path);

// The number the current tool shows for a sub-kind; the palette answers it.
using TCursorSource = std::function<int(TToolSubKind)>;
void setCursorSource(TCursorSource source);
// The cursor for a sub-kind from the source; without one the arrow, or the
// cross for freehand painting.
QCursor toolCursor(TToolSubKind tsk);

}  // namespace zBCursor
