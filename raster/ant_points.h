// The marching ants of a selection: the outline of an 8-bit coverage channel
// found once, when the selection changes, as four lists of pixel edges, and
// drawn after every repaint as short black and white dashes that turn and
// scale with the view. nextPattern advances the dashes one step per tick.
//
// The four lists (channel coordinates; "set" means a non-zero byte):
//   xonList   (x, y): pixel set, and x = 0 or (x - 1, y) not set
//   xoffList  (x, y): (x - 1, y) set, and x = w or (x, y) not set
//   yonList   (x, y): pixel set, and y = 0 or (x, y - 1) not set
//   yoffList  (x, y): (x, y - 1) set, and y = h or (x, y) not set
// The x lists are row by row, the y lists column by column. The scans read
// only inside the channel and use no recursion; memory grows with the number
// of edges only.
//
// Each list holds at most kMaxTables tables (32 Mi points, 256 MiB): a
// noisier mask fails like an allocation and shows no outline rather than
// taking gigabytes.
//
// Drawing goes into a 32-bit image (the window's back buffer or an overlay
// of the client size); pixels outside the clip box and the image are never
// touched. The owner view must outlive the ants.
#pragma once

#include <cstdint>

#include "raster/ant_view.h"
#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/point_list.h"

// One bit per diagonal of an 8 x 8 cell.
extern const uint8_t antDashTable[8];

class CAntPoints {
public:
    static constexpr int32_t kMaxTables = 32768;

    // Owner view dw (may be nullptr until drawing), dash pattern pat (204 for masks).
    CAntPoints(IAntView* dw, uint8_t pat);
    CAntPoints(const CAntPoints&) = delete;
    CAntPoints& operator=(const CAntPoints&) = delete;

    IAntView* ownerDW;
    uint8_t patMask;
    uint8_t curMask;
    // Where the lists' origin lies on the canvas: every point is moved by it
    // before the view conversion, so an outline found in a mask's own pixels
    // lands on the mask at any zoom, rotation and mirroring. (Added after the
    // conversion, in window pixels, it would be right only at 1:1 unturned.)
    alignas(4) TPoint viewOfs{0, 0};  // TPoint is packed; keep it aligned after the bytes
    CPointList xonList{16};
    CPointList xoffList{16};
    CPointList yonList{16};
    CPointList yoffList{16};
    sBox clipBox{};
    TMTC* dstDC = nullptr;
    int32_t scale = 0x10000;
    int32_t curSin = 0;
    int32_t curCos = 0x10000;

    // Unless add, restarts the four lists; viewOfs := (0, 0). True when each
    // of the four scans stored at least one point; false at the first point
    // that cannot be stored, or for a channel that is not enabled.
    bool findEdge(const TChannel* ch, bool add);
    bool hasPoint() const;
    void rewindLists();
    void clear();
    // Rotates curMask right by one bit.
    void nextPattern();
    // Draws the four lists into dc, clipped to box, with the owner's view;
    // answers hasPoint (nothing is drawn without points or owner).
    bool showAnts(TMTC* dc, const sBox& box);

private:
    bool scanRows(const TChannel& ch, bool& anyOn, bool& anyOff);
    bool scanColumns(const TChannel& ch, bool& anyOn, bool& anyOff);
    void drawList(const CPointList& list, bool xList, bool offList, const sBox& clip);
};
