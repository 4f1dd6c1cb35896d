// The tools that act straight on a press or a drag of the pointer: the colour
// pick (input set 2), the click fills and the magic wand (set 4), and the
// drags of set 5 (layer move, selection move, both, their keyboard forms,
// gradient, crop). Each action ends in one recorded paper event, which is
// also its one undo step; the drags show their progress by moving the layer
// or the marching ants and only record on release (or on Enter for a
// keyboard move).
#pragma once

#include <cstdint>
#include <vector>

#include "raster/geometry.h"

class QPainter;
class TDrawWindow;

// What a drag of set 5 keeps between its press and its release.
struct SPointerDrag {
    alignas(4) TPoint tmpPos{0, 0};   // start offset of the moved layer or the ants
    alignas(4) TPoint tmpPos2{0, 0};  // start offset of the layer in a combined move
    alignas(4) sFPos tmpFPos{0, 0};   // canvas start of a gradient or crop
    alignas(4) sFPos tmpFPos2{0, 0};  // canvas end of a gradient
    std::vector<TPoint> lyrPosList;   // start offsets of a moved layer group
    int32_t variant = -1;             // the drag variant in force, -1 none
    bool figure = false;              // a gradient line or crop frame is shown
    bool moved = false;               // something moved since the press
};

namespace drawProcs {

// The drag variants of set 5 (mode::subKindToDragVariant): 6 to 8 are the
// keyboard moves of 0 to 2, 9 to 11 the free transforms.
enum : int32_t {
    dvLayer = 0, dvSelect = 1, dvBoth = 2, dvGradient = 3, dvCrop = 4, dvCrop2 = 5,
    dvKeyLayer = 6, dvKeySelect = 7, dvKeyBoth = 8,
};

// ---- coordinates ----
// A client delta as a canvas delta (Trunc(d / zoom) in a plain view).
TPoint convFromCanvasScale(const TDrawWindow& w, const TPoint& src);
// A canvas delta as a client delta.
TPoint convToCanvasScale(const TDrawWindow& w, const TPoint& src);
// The canvas delta of pos - firstPos; false (0, 0) when the pointer stands.
bool getDragDelta(const TDrawWindow& w, const TPoint& pos, int32_t& dx, int32_t& dy);
// At a zoom of 2 or more a client position rounded down to whole canvas pixels.
void calcViewBound(const TDrawWindow& w, TPoint& pos);
// The canvas pixel under a client point (rounded, ties to even), and the
// same in the active layer's image.
TPoint convToCanvasPoint(const TDrawWindow& w, const TPoint& pos);
TPoint convToCanvasPosEx(const TDrawWindow& w, const TPoint& pos);

// ---- colour pick (set 2; the right press of sets 0, 4 and 9) ----
// The pixel under pos: the active layer's with Ctrl in shift, else the
// composed picture's (straight sBGRA as a Cardinal).
uint32_t pickUpColor(TDrawWindow& w, const TPoint& pos, uint32_t shift);
// The picked colour becomes the palette's foreground (background with the
// right button) when it differs from the stroke's.
void doColorPicker(TDrawWindow& w, const TPoint& pos, uint32_t shift);
void spuitDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void spuitMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos);

// ---- click fills (set 4) ----
void clickFillLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void clickFillMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos);
// The wand's cursor number for the keys held (22..25 plain, add, subtract,
// intersect; 34..37 the fine set); -1 when the wand shows its plain cursor
// from the tool table.
int wandCursorIndex(const TDrawWindow& w);

// ---- drags (set 5) ----
void dragLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void dragHold(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void dragLUp(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void dragRDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void dragKeyDown(TDrawWindow* w, int vkey, uint32_t data);
void dragMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos);
bool dragShow(TDrawWindow* w, QPainter* dc);
void dragForceEnd(TDrawWindow* w, const TPoint* pos);

// An arrow key starts a keyboard move of the layer (dvLayer), the selection
// (dvSelect) or both (dvBoth): the window enters the matching key-move tool
// and moves by the first step. False when the key starts nothing (another
// key, a temporary tool in force, no selection to move, the edit gate shut).
bool startKeyMove(TDrawWindow& w, int32_t variant, int vkey);
// A keyboard move (variants 6 to 8) ends: committed as one event when commit
// and the accumulated offset is not zero, else put back.
void endKeyMove(TDrawWindow& w, const TPoint* pos, bool commit);
// A drag ends without recording: the layer and the ants go back.
void cancelDrag(TDrawWindow& w);

}  // namespace drawProcs
