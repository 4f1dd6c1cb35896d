// A preview shown in the document window in place of the composed picture:
// the picture is written into the paper's composed image (a cache the paper
// recomposes from its layers at any time) and the view redrawn; restoring
// recomposes the area. Dialogs that preview on the canvas (colour range,
// text) use it, so nothing of the document itself is touched.
#pragma once

#include "raster/geometry.h"

class TDrawWindow;
class TMTC;

namespace canvasPreview {

// The paper's composed picture without the grid (the base a preview draws on).
bool composedCopy(TDrawWindow& w, TMTC& out);
// Shows img's box (paper coordinates, img paper-sized) in the view.
void show(TDrawWindow& w, const TMTC& img, const sBox& box);
// The composed picture again inside box.
void restore(TDrawWindow& w, const sBox& box);
// The whole paper.
sBox paperBox(TDrawWindow& w);

}  // namespace canvasPreview
