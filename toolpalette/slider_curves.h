// The curves by which the palette's pop-up sliders map their position q
// (0..1) to the position p (0..1) of their value over its range, with the
// snapping some of them offer; the navigator's zoom buttons' steps. Every
// filter first replaces a position below 0, or not a number, by 0 and one of
// 1 or more by 1.
#pragma once

#include "raster/geometry.h"

class TCustomNumLabelEditPopup;
class TNumMngr;
class TToolForm;

namespace sliderCurves {

float clampUnit(float v);

// View scale (1/16 .. 16, the slider's middle is 1): in and out. With snap
// the scale goes to the nearer of the two neighbouring zoom steps (exactly
// halfway: the larger).
float dispScaleIn(float p);
float dispScaleOut(float q, bool snap);
// View angle: snapping rounds to 1/24 of the turn (15 degrees).
float dispRotOut(float q, bool snap);
// Nib radius: fine steps for small radii (q 0 is 0.1, 0.5 is 20, 1 is 200
// in the curve's units).
float nibRadiusIn(float p);
float nibRadiusOut(float q);
// Nib shape scale over a..b (the value model's range / 100): 1 lies in the middle.
float nibShpSclIn(float p, float a, float b);
float nibShpSclOut(float q, float a, float b);
// Transform scale: the view-scale curve without snapping, on the scale in
// per cent over lo..hi (the value model's range), so that the slider's
// middle is 100 % whatever that range; over 6.25 .. 1600 it is the
// view-scale curve itself.
float optScaleIn(float p, float lo, float hi);
float optScaleOut(float q, float lo, float hi);

// Snapping is on with Shift held unless the preference inverts it.
inline bool snapOn(bool shiftDown, bool forceDispParam) { return shiftDown != forceDispParam; }

// The first zoom step above f / the last below it (the 17 steps of the
// document view); the largest or smallest step at the ends.
double nextZoomStep(double f);
double prevZoomStep(double f);
// The navigator's zoom buttons: the next step in or out from a zoom in per
// cent, as per cent.
float zoomButtonPercent(float percent, bool zoomIn);
// The pen-size step: position p through the in-filter, one twentieth up or
// down, back through the out-filter.
float stepPosition(float p, bool up, float (*in)(float), float (*out)(float));

// The curve of one of the palette's value models, as the pop-up sliders and
// the label drags use it: the radius, the shape scale, the view scale (with
// its snapping) and the view angle (snapping only); any other model maps
// straight through. In: the model's position to the slider's; out: back.
float curveIn(const TToolForm& form, const TNumMngr* m, float p);
float curveOut(const TToolForm& form, const TNumMngr* m, float q);
// A pop-up edit's slider moves along the curve of the model it shows.
void attachCurve(TCustomNumLabelEditPopup& e, const TToolForm& form);

}  // namespace sliderCurves
