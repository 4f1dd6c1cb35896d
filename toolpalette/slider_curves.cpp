/*
 * Maps the palette's pop-up slider positions through rational curves of the form (c·s + d)/(e·s +
 * f), each pair of In and Out functions being exact inverses, so that equal slider travel covers a
 * narrow part of the range at one end and a wide part at the other. curveIn and curveOut choose
 * the pair by comparing the model pointer with the tool form's known models. attachCurve installs
 * them as an edit's filters, which look the model up again on every call. Snapping is read at the
 * moment of the out-filter, from Shift and the profile preference.
 */
#include "toolpalette/slider_curves.h"

#include <algorithm>
#include <cmath>

#include "controls/num_controls.h"
#include "controls/view_grabber.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "raster/draw_trunc.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/transform_panel.h"

namespace sliderCurves {

float clampUnit(float v)
{
    // A comparison with NaN is false, so the negated test sends NaN to 0 along with negatives.
    if (!(v >= 0.0f)) return 0.0f;  // also NaN
    return v >= 1.0f ? 1.0f : v;
}

float dispScaleIn(float p)
{
    p = clampUnit(p);
    // s runs linearly from 1/16 (p 0) to 16 (p 1). The curve sends 1/16 to 0, 1 to (16-1)/(15+15)
    // = 0.5 and 16 to 255/255 = 1.
    const float s = 15.9375f * p + 0.0625f;
    return (16.0f * s - 1.0f) / (15.0f * s + 15.0f);
}

double nextZoomStep(double f) { return TGrabberControl::NextZoomStep(f); }
double prevZoomStep(double f) { return TGrabberControl::PrevZoomStep(f); }

float dispScaleOut(float q, bool snap)
{
    q = clampUnit(q);
    // The inverse of dispScaleIn's curve: q 0.5 gives 8.5 / 8.5 = 1.
    double s = (15.0 * q + 1.0) / (16.0 - 15.0 * q);
    if (snap) {
        // Probing 1/10000 below and above s makes a scale that already lies on a step come back as
        // that step on both sides.
        const double upper = nextZoomStep((std::floor(10000.0 * s) - 1.0) / 10000.0);
        const double lower = prevZoomStep((std::ceil(10000.0 * s) + 1.0) / 10000.0);
        s = 2.0 * s >= upper + lower ? upper : lower;
    }
    return clampUnit(float((s - 0.0625) / 15.9375));
}

float dispRotOut(float q, bool snap)
{
    q = clampUnit(q);
    // Rounds to the nearest 24th: q 0.52 gives trunc(12.98) = 12, so 0.5.
    return snap ? float(std::trunc(24.0f * q + 0.5f) / 24.0f) : q;
}

float nibRadiusIn(float p)
{
    p = clampUnit(p);
    const float r = 199.9f * p + 0.1f;
    // r 0.1 gives (180-180)/… = 0, r 20 gives 35820/71640 = 0.5, and r 200 gives 359820/359820 =
    // 1.
    return (1800.0f * r - 180.0f) / (1601.0f * r + 39620.0f);
}

float nibRadiusOut(float q)
{
    q = clampUnit(q);
    const float r = (39620.0f * q + 180.0f) / (1800.0f - 1601.0f * q);
    return clampUnit((r - 0.1f) / 199.9f);
}

float nibShpSclIn(float p, float a, float b)
{
    p = clampUnit(p);
    // An empty or inverted range, or one starting at 1 or above, maps straight through.
    if (!(b > a) || a >= 1.0f) return p;
    // k is chosen so that s = 1 always lands on 0.5. For example, a 0.5 and b 2 give k 2, and s 1
    // gives (2-1)/(1+2-1) = 0.5.
    const float k = (b - 1.0f) / (1.0f - a);
    const float s = (b - a) * p + a;
    return clampUnit((k * s - k * a) / ((k - 1.0f) * s + (b - k * a)));
}

float nibShpSclOut(float q, float a, float b)
{
    q = clampUnit(q);
    if (!(b > a) || a >= 1.0f) return q;
    const float k = (b - 1.0f) / (1.0f - a);
    const float s = ((b - k * a) * q + k * a) / (k - (k - 1.0f) * q);
    return clampUnit((s - a) / (b - a));
}

float optScaleIn(float p, float lo, float hi)
{
    const double v = lo + double(clampUnit(p)) * (double(hi) - lo);
    // The value in per cent, as a factor clamped into the view-scale range, so 100 % gives 1 and
    // thus q 0.5 whatever lo..hi is.
    const double s = std::clamp(v / 100.0, 0.0625, 16.0);
    return clampUnit(float((16.0 * s - 1.0) / (15.0 * s + 15.0)));
}

float optScaleOut(float q, float lo, float hi)
{
    q = clampUnit(q);
    // With no usable range there is nothing to map back into, so the slider sits at the start.
    if (!(hi > lo)) return 0.0f;
    const double s = (15.0 * q + 1.0) / (16.0 - 15.0 * q);
    return clampUnit(float((100.0 * s - lo) / (double(hi) - lo)));
}

float zoomButtonPercent(float percent, bool zoomIn)
{
    // Rounds the factor to 1/10000 in the direction of travel: zooming in from 33.333 % starts
    // from 0.3334, zooming out from 0.3333.
    const double f = zoomIn ? std::ceil(100.0 * percent) / 10000.0 : std::floor(100.0 * percent) / 10000.0;
    return float((zoomIn ? nextZoomStep(f) : prevZoomStep(f)) * 100.0);
}

float stepPosition(float p, bool up, float (*in)(float), float (*out)(float))
{
    // The step is taken on the curve, so at either end the clamp leaves the position where it is.
    return out(clampUnit(in(p) + (up ? 0.05f : -0.05f)));
}

namespace {

bool snapNow() { return snapOn(exUtils::isKeyDown(VK_SHIFT), paletteProfile::get().forceDispParam()); }

bool isTransformScale(const TToolForm& form, const TNumMngr* m)
{
    const TTransformPanel* t = form.FTransformPanel;
    // A form without a transform panel has no transform-scale models.
    return t && (m == &t->NumOptScaleWRange || m == &t->NumOptScaleHRange);
}

}  // namespace

float curveIn(const TToolForm& form, const TNumMngr* m, float p)
{
    if (!m) return clampUnit(p);
    if (m == &form.NumNibRadius) return nibRadiusIn(p);
    // The shape-scale model's range is in per cent, while the curve works in factors.
    if (m == &form.NumNibShpScl) return nibShpSclIn(p, m->ValueMin() / 100.0f, m->ValueMax() / 100.0f);
    if (form.FNavBar && m == &form.FNavBar->NumDispScale) return dispScaleIn(p);
    if (isTransformScale(form, m)) return optScaleIn(p, m->ValueMin(), m->ValueMax());
    // The view angle's in-map is linear; it has only an out-curve, for its snapping.
    return clampUnit(p);
}

float curveOut(const TToolForm& form, const TNumMngr* m, float q)
{
    if (!m) return clampUnit(q);
    if (m == &form.NumNibRadius) return nibRadiusOut(q);
    if (m == &form.NumNibShpScl) return nibShpSclOut(q, m->ValueMin() / 100.0f, m->ValueMax() / 100.0f);
    if (form.FNavBar && m == &form.FNavBar->NumDispScale) return dispScaleOut(q, snapNow());
    if (form.FNavBar && m == &form.FNavBar->NumDispRot) return dispRotOut(q, snapNow());
    if (isTransformScale(form, m)) return optScaleOut(q, m->ValueMin(), m->ValueMax());
    return clampUnit(q);
}

void attachCurve(TCustomNumLabelEditPopup& e, const TToolForm& form)
{
    const TToolForm* f = &form;
    TCustomNumLabelEditPopup* self = &e;
    // The form and the edit are captured by pointer, so both must outlive the filters. Associate()
    // is read on each call, so re-associating the edit changes its curve.
    e.OnInFilter = [f, self](TGraphicTrackbar*, float& p) { p = curveIn(*f, self->Associate(), p); };
    e.OnOutFilter = [f, self](TGraphicTrackbar*, float& q) { q = curveOut(*f, self->Associate(), q); };
}

}  // namespace sliderCurves
