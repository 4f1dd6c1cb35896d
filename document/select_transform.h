// The free transform of a paper's selection and active layer, as the paper
// drives it. The document window's transform (its frame, markers, rendering
// through the four corners, apply and cancel) implements this interface; the
// paper creates one through its owning window (IDrawWindow::
// createSelectTransform), keeps it in FFreeTransformer while the transform is
// under way, forwards the window's drags and keys to it and frees it at the
// end.
//
// Rules of use:
// - transformApply(undo) with undo true records the event and pushes the undo
//   data through the paper's pushUndoFree* entry points, in the order event,
//   undo data, new state; with undo false it applies silently (replay).
// - After transformApply or transformCancel the object holds no working
//   copies and the paper deletes it.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class TSelectTransform {
public:
    virtual ~TSelectTransform() = default;

    // Working copies of the active mask / of the active layer; false when
    // there is nothing to take.
    virtual bool setTransMask() = 0;
    virtual bool setTransImage() = 0;
    // The palette's transform fields from the frame, and the drag state.
    virtual void initOptionFormValue() = 0;
    virtual void initParam() = 0;
    // The marker under a canvas point (FMarkerTypeNow).
    virtual void setMarkerTypeInPos(const sFPos& pos) = 0;
    virtual void dragStart(const sFPos& pos) = 0;
    virtual void transform(const sFPos& pos, float dx, float dy) = 0;
    // Renders the working copies through the frame into the mask / layer.
    virtual void transformMask() = 0;
    virtual void transformImage(bool aa) = 0;
    // The paper box the last rendering touched.
    virtual sBox getUpdateBox() const = 0;
    virtual void dragEnd() = 0;
    virtual void saveTransStartPoints() = 0;
    virtual void setTransformOfs(const TPoint& ofs) = 0;
    virtual void setOptionFormValue(int32_t dx, int32_t dy) = 0;
    virtual void transformApply(bool undo) = 0;
    virtual void transformCancel() = 0;
    virtual void setTransformPoints(const sFPos& topLeft, const sFPos& topRight, const sFPos& bottomRight,
                                    const sFPos& bottomLeft) = 0;
    virtual bool setLastUdtBox() = 0;

    bool FIsTransformSelect = false;
    bool FIsTransformImage = false;
    int32_t FTransformType = 99;
    int32_t FLastPressMarker = -1;
    int32_t FMarkerTypeNow = -1;
    bool FModify = false;
    bool FIsSimpleMove = true;
};
