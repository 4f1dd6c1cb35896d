// The document window's side of the free transform: starting it for the
// selection or the layer, routing the transform tools' drags, arrow keys
// and hover to it, the question asked when it must end, and ending it.
#pragma once

#include <cstdint>

#include "raster/geometry.h"

class TDrawWindow;
class TFreeTransform;

namespace drawTransform {

// The palette's transform panel as the windows tell it: a transform starts,
// its values change under a drag, it ends.
class ITransformPanel {
public:
    virtual ~ITransformPanel() = default;
    virtual void setTransPopup(TDrawWindow& w) = 0;
    virtual void setTransDat(TDrawWindow& w, float x, float y) = 0;
    virtual void setTransScale(TDrawWindow& w, float wPercent, float hPercent) = 0;
    virtual void setTransAngle(TDrawWindow& w, float degree) = 0;
    virtual void transformEnded(TDrawWindow& w) = 0;
};
// One panel at a time (nullptr: none).
void setTransformPanel(ITransformPanel* panel);
ITransformPanel* transformPanel();

// The window's running free transform, or nullptr.
TFreeTransform* transformOf(const TDrawWindow& w);
bool isFreeTransform(const TDrawWindow& w);

// The paper starts a free transform of the selection / of the active layer
// (with its selection); the palette takes the matching transform tool.
// False (with the paper's message) when there is nothing to transform.
bool transformSelect(TDrawWindow& w);
bool transformLayer(TDrawWindow& w);
// Applies (when anything changed) or discards the transform; the palette
// returns to the tool it had.
void transformEnd(TDrawWindow& w, bool apply);
// "変形を適用しますか？" with apply, discard and Cancel: 6, 7 or 2.
int showTransformEndDialog(TDrawWindow& w);
// Asks and ends the transform as answered; false when the user cancelled.
bool askTransformEnd(TDrawWindow& w);

// The drag variants of the transform tools (9, 10, 11).
bool isTransformVariant(int32_t v);
// The transform tools' pointer steps, in client coordinates.
void dragStart(TDrawWindow& w, const TPoint& pos);
void drag(TDrawWindow& w, const TPoint& pos);
void dragEnd(TDrawWindow& w);
// An arrow key moves the frame one pixel.
void keyMove(TDrawWindow& w, int vkey);
// The screen cursor over pos (39..53), or -1 to leave the cursor.
int hoverCursor(TDrawWindow& w, const TPoint& pos);
void hover(TDrawWindow& w, const TPoint& pos);

}  // namespace drawTransform
