// The input procedure records of the document window: each tool belongs to
// one of ten input sets, and each set is one record of thirteen procedures.
// The window's pointer and key handlers call the record in force; a tool
// change only swaps the record.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class TDrawWindow;
class QPainter;

// Shift-state bits of the procedures: platform::ss... plus the double click.
enum : uint32_t { ssDouble = 64 };

using TMouseProc = void (*)(TDrawWindow* w, uint32_t shift, const TPoint* pos);
using TKeyProc = void (*)(TDrawWindow* w, int vkey, uint32_t data);
using TShowProc = bool (*)(TDrawWindow* w, QPainter* dc);
using TExeProc = bool (*)(TDrawWindow* w, const TPoint* first, const TPoint* second);
using TForceEndProc = void (*)(TDrawWindow* w, const TPoint* pos);

struct SEventProcs {
    TMouseProc onLDown;
    TMouseProc onLHold;
    TMouseProc onLUp;
    TMouseProc onLDblClk;
    TMouseProc onRDown;
    TMouseProc onRHold;
    TMouseProc onRUp;
    TMouseProc onRDblClk;
    TMouseProc onMouseMove;
    TKeyProc onKeyDown;
    TShowProc showProc;
    TExeProc exeProc;
    TForceEndProc forceEnd;
};
using PSEventProcs = const SEventProcs*;

namespace drawProcs {

// The record of input set 0..9; the record of set 0 for a value outside.
PSEventProcs eventProcsOfSet(uint8_t set);
// The eleventh record: only empty procedures.
PSEventProcs emptyEventProcs();

// The empty procedures of the slots.
void emptyMouse(TDrawWindow*, uint32_t, const TPoint*);
void emptyKey(TDrawWindow*, int, uint32_t);
bool emptyShow(TDrawWindow*, QPainter*);
bool emptyExe(TDrawWindow*, const TPoint*, const TPoint*);
void emptyForceEnd(TDrawWindow*, const TPoint*);

// Freehand (set 0) and the hover shared by sets 1, 3 and 9.
void locusLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void locusDrag(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void locusLUp(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void pickerRDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void trackMouseMove(TDrawWindow* w, uint32_t shift, const TPoint* pos);
// Zoom (set 1): the left button zooms in (out with the zoom-out tool), the
// right button the other way.
void zoomLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
// View drags (set 3).
void viewDragDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void viewDragHold(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void viewDragUp(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void viewDragKeyDown(TDrawWindow* w, int vkey, uint32_t data);
void resetGrabberScale(TDrawWindow* w, uint32_t shift, const TPoint* pos);
void commonForceEnd(TDrawWindow* w, const TPoint* pos);

}  // namespace drawProcs
