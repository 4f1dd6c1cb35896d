/*
 * Builds the lighting filter's dialog from three parts: a top view showing a thumbnail of the
 * filter rectangle lit by the current light, a side view showing the light's height, tilt and
 * spread over a small rendered beam, and number rows for every parameter. The views report mouse
 * edits through their OnChange callbacks, which the dialog passes to ValueChange. ControlChanged
 * then copies each change into the rows and the other view, so all three stay in step. ReadParam
 * gathers the rows into FCurData, the light that FCurParam.data points at, with the ambient colour
 * in data0 and the lightness in data1. The top view must be attached before the base dialog, since
 * its thumbnail is scaled from the core's flow image.
 */
#include "filters/dialogs/lighting_dialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>

#include "document/flow_image.h"
#include "document/paper.h"
#include "filters/flt4.h"
#include "filters/flt_last_params.h"
#include "filters/lighting.h"
#include "raster/scale_image.h"
#include "resources/string_ids.h"

using fltWin::str;

namespace {

constexpr double kRad = std::numbers::pi / 180;
constexpr double kDeg = 180 / std::numbers::pi;
constexpr uint32_t kLightColour = 0x00FCF9E9u;    // B 233, G 249, R 252
constexpr uint32_t kAmbientColour = 0x00FFFEC7u;  // B 199, G 254, R 255
// The longest side of the top view's thumbnail in pixels; the other side is scaled to keep the
// aspect.
constexpr int kThumb = 160;

// One row of defaults per kind: Z, intensity, range, heading, tilt, spread.
struct SKindDefaults {
    // The fields are used by ApplyKindDefaults, which indexes the table by the kind combo's index
    // clamped to 0..2.
    int z, intensity, range, heading, tilt, spread;
};
constexpr SKindDefaults kDefaults[3] = {
    {50, 300, 100, 0, 0, 0},
    {50, 180, 200, 120, 30, 10},
    {50, 180, 200, 120, 30, 10},
};

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t n(const fltWin::SNumRow& r) { return int32_t(FilterUtil4::roundHalfAway(r.num.Value())); }

// The kernel's ambient term of one channel: the ambient colour scaled by the
// lightness, shifted down by 255.
int32_t ambientTerm(uint32_t channel, int32_t lightness) { return int32_t(channel) * lightness / 100 - 255; }

// y grows downward on screen, so callers pass negated angles to turn counter-clockwise; polar(24,
// -90) is (0, -24), straight up.
QPointF polar(double radius, double degrees) { return {radius * std::cos(degrees * kRad), radius * std::sin(degrees * kRad)}; }

void frame(QPainter& p, const QWidget* w, const QSize& size)
{
    // Two one-pixel outlines: the outer in the disabled text colour, the inner in the window
    // colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(w->palette().color(QPalette::Disabled, QPalette::Text));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    p.setPen(w->palette().color(QPalette::Window));
    p.drawRect(1, 1, size.width() - 3, size.height() - 3);
}

void dot(QPainter& p, const QPointF& c, double radius, const QColor& col)
{
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawEllipse(c, radius, radius);
}

// The light's rings, the lines to the spread handles and the handles: what
// both views draw around the light at c.
void drawGlyph(QPainter& p, const QWidget* w, const QPointF& c, bool directed, const QPointF& tilt,
               const QPointF& spread0, const QPointF& spread1)
{
    // The outer ring is drawn for every kind. Directed lights add the inner ring, the two spread
    // lines and two-tone handles. Antialiasing is switched off again at the end so the drawing
    // that follows stays pixel-exact.
    const QColor hi = w->palette().color(QPalette::Highlight);
    const QColor hiText = w->palette().color(QPalette::HighlightedText);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(hi);
    p.drawEllipse(c, 32.5, 32.5);
    if (directed) {
        p.drawEllipse(c, 24.5, 24.5);
        p.drawLine(c, spread0);
        p.drawLine(c, spread1);
        for (const QPointF& h : {tilt, spread0, spread1}) {
            dot(p, h, 2, hi);
            dot(p, h, 1, hiText);
        }
    }
    dot(p, c, 2.5, hi);
    dot(p, c, 1.5, hiText);
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

// ---- the top view

TLightPreview::TLightPreview(QWidget* parent) : QWidget(parent)
{
    resize(208, 208);
    // With tracking off, move events arrive only while a button is held.
    setMouseTracking(false);
}

bool TLightPreview::Attach(CFlt4Core* AMngr)
{
    // Fails without a core or flow image, on an empty mask rectangle, or when the thumbnail cannot
    // be allocated or scaled.
    if (!AMngr || !AMngr->FFlowImage) return false;
    const sRect& m = AMngr->FMaskRect;
    const int sw = m.x1 - m.x0, sh = m.y1 - m.y0;
    if (sw <= 0 || sh <= 0) return false;
    FSrcSize = QSize(sw, sh);
    int tw = kThumb, th = kThumb;
    // Keeps the aspect ratio: a 400 x 200 mask gives 160 x trunc(200 * 160 / 400 + 0.5) = 160 x
    // 80, centred at (24, 64) in the 208-pixel view.
    if (sw > sh)
        th = std::clamp(int(std::trunc(double(sh) * kThumb / sw + 0.5)), 1, kThumb);
    else if (sh > sw)
        tw = std::clamp(int(std::trunc(double(sw) * kThumb / sh + 0.5)), 1, kThumb);
    FTargetSize = QSize(tw, th);
    FTargetPos = QPoint((width() - tw) / 2, (height() - th) / 2);
    if (!FSrcTC.Resize(tw, th)) return false;
    CScaleImageTMTC scaler(&AMngr->FFlowImage->image(), &FSrcTC);
    if (!scaler.scale(sBox{.x = m.x0, .y = m.y0, .w = sw, .h = sh}, sBox{.x = 0, .y = 0, .w = tw, .h = th}))
        return false;
    // The handle positions are computed from the current relative values before the first draw.
    UpdatePos();
    UpdateAnglePos();
    DrawImages();
    return true;
}

void TLightPreview::changed()
{
    if (OnChange) OnChange(this);
}

void TLightPreview::UpdatePos()
{
    const int cx = width() / 2, cy = height() / 2;
    const int tw = FTargetSize.width(), th = FTargetSize.height();
    // FRelX counts thumbnail widths from the view's centre, and the glyph is clamped to one
    // thumbnail either side. With FRelX 0.5, tw 160 and width 208: trunc(80 + 104 + 0.5) = 184,
    // inside [-56, 264].
    FPos.setX(std::clamp(int(std::trunc(tw * FRelX + width() / 2.0 + 0.5)), cx - tw, cx + tw));
    FPos.setY(std::clamp(int(std::trunc(th * FRelY + height() / 2.0 + 0.5)), cy - th, cy + th));
}

void TLightPreview::UpdateAnglePos()
{
    // The tilt handle sits 24 * sin(tilt) from the centre: at the centre for tilt 0, on the inner
    // ring for 90. The spread handles sit on the outer ring at heading plus and minus half the
    // spread.
    FAnglePos = polar(24 * std::sin(FPitch * kRad), -FHeading);
    FDiffusePos0 = polar(32, -FHeading - FDiffuse / 2);
    FDiffusePos1 = polar(32, -FHeading + FDiffuse / 2);
}

TLightPreview::TLightPreviewPart TLightPreview::HitTest(int x, int y) const
{
    // A point light has no angle handles, so every click moves it.
    if (FKind == lkPoint) return lppPos;
    // Within 4 px of the centre the click moves the light, up to 28 px it sets the tilt, up to 36
    // px the spread; beyond that it moves the light again.
    const double d = std::hypot(double(x - FPos.x()), double(y - FPos.y()));
    if (d <= 4) return lppPos;
    if (d <= 28) return lppAngle;
    if (d <= 36) return lppDiffuse;
    return lppPos;
}

void TLightPreview::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    FDragPart = HitTest(p.x(), p.y());
    // The press is applied at once as a move, so a click alone sets the dragged value.
    mouseMoveEvent(e);
}

void TLightPreview::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    switch (FDragPart) {
    case lppPos: DragPos(p.x(), p.y()); break;
    case lppAngle: DragAngle(p.x(), p.y()); break;
    case lppDiffuse: DragDiffuse(p.x(), p.y()); break;
    case lppNull: break;
    }
}

void TLightPreview::mouseReleaseEvent(QMouseEvent* e)
{
    // Clearing the part makes any later move events do nothing until the next press.
    if (e->button() == Qt::LeftButton) FDragPart = lppNull;
}

void TLightPreview::DragPos(int x, int y)
{
    // An unmoved pointer causes neither a notification nor a redraw.
    if (QPoint(x, y) == FPos) return;
    const int cx = width() / 2, cy = height() / 2;
    const int tw = FTargetSize.width(), th = FTargetSize.height();
    // The glyph stays within one thumbnail of the centre; the position itself
    // goes on to 1.5 thumbnails.
    FPos = QPoint(std::clamp(x, cx - tw, cx + tw), std::clamp(y, cy - th, cy + th));
    // The relative values come from the unclamped pointer: at x = cx + 1.2 * tw, FRelX is 1.2
    // while FPos stops at cx + tw.
    FRelX = std::clamp(float((x - width() / 2.0) / tw), -1.5f, 1.5f);
    FRelY = std::clamp(float((y - height() / 2.0) / th), -1.5f, 1.5f);
    changed();
    DrawImages();
}

void TLightPreview::DragAngle(int x, int y)
{
    // Measured from the light's centre pixel, so that the centre itself is tilt 0.
    const double dx = x - FPos.x(), dy = FPos.y() - y;
    // dy is flipped so the heading turns counter-clockwise on screen.
    const double heading = std::atan2(dy, dx) * kDeg;
    const double r = std::min(std::hypot(dx, dy), 24.0);
    // Distance 0 gives 90 - acos(0) = 0 degrees of tilt, 12 px gives 90 - 60 = 30, and 24 px or
    // more gives 90.
    SetAngle(float(90 - std::acos(r / 24) * kDeg), float(heading));
}

void TLightPreview::DragDiffuse(int x, int y)
{
    const double dx = x - FPos.x(), dy = FPos.y() - y;
    // The difference between the heading and the pointer's angle is wrapped into [-180, 180), and
    // the spread is twice its size. With heading 0 and the pointer at 45 degrees, d = -45 and the
    // spread is 90.
    double d = FHeading - std::atan2(dy, dx) * kDeg;
    if (d < -180)
        d += 360;
    else if (d >= 180)
        d -= 360;
    SetDiffuse(float(std::fabs(d) * 2));
}

void TLightPreview::SetAngle(float tilt, float heading)
{
    // Only the tilt is clamped; the heading is stored as given.
    tilt = std::clamp(tilt, 0.0f, 90.0f);
    if (tilt == FPitch && heading == FHeading) return;
    FPitch = tilt;
    FHeading = heading;
    UpdateAnglePos();
    changed();
    DrawImages();
}

void TLightPreview::SetHeading(float v) { SetAngle(FPitch, v); }
void TLightPreview::SetPitch(float v) { SetAngle(v, FHeading); }

void TLightPreview::SetDiffuse(float v)
{
    // Spread stays within 3..180 degrees.
    v = std::clamp(v, 3.0f, 180.0f);
    if (v == FDiffuse) return;
    FDiffuse = v;
    UpdateAnglePos();
    changed();
    DrawImages();
}

void TLightPreview::SetRelativeX(float v)
{
    // Unlike SetAngle there is no equality check, so every call notifies and redraws.
    FRelX = std::clamp(v, -1.5f, 1.5f);
    UpdatePos();
    changed();
    DrawImages();
}

void TLightPreview::SetRelativeY(float v)
{
    FRelY = std::clamp(v, -1.5f, 1.5f);
    UpdatePos();
    changed();
    DrawImages();
}

namespace {
template <class T> bool store(T& field, T v)
{
    // Returns whether the field changed, so callers redraw only on a real change.
    if (field == v) return false;
    field = v;
    return true;
}
}  // namespace

void TLightPreview::SetZ(int32_t v)
{
    // These setters redraw but never call changed, so values pushed in by the dialog do not come
    // back through OnChange.
    if (store(FZ, v)) DrawImages();
}
void TLightPreview::SetSourceColor(uint32_t c)
{
    // The top byte is masked off; thumbnailLight sets it to 0xFF.
    if (store(FSourceColor, c & 0x00FFFFFFu)) DrawImages();
}
void TLightPreview::SetIntensity(int32_t v)
{
    if (store(FIntensity, v)) DrawImages();
}
void TLightPreview::SetRange(int32_t v)
{
    if (store(FRange, v)) DrawImages();
}
void TLightPreview::SetAmbientColor(uint32_t c)
{
    if (store(FAmbientColor, c & 0x00FFFFFFu)) DrawImages();
}
void TLightPreview::SetLightness(int32_t v)
{
    if (store(FLightness, v)) DrawImages();
}

void TLightPreview::SetParams(const SFltLight& AParam, uint32_t Ambient, int32_t A, bool Update)
{
    // Converts a light record to the view's units. posx 0.5 is the centre, so relative X is posx -
    // 0.5. theta in radians becomes a negated heading in degrees, and phi becomes the tilt.
    FKind = TLightKind(std::clamp<int32_t>(AParam.kind, lkPoint, lkSpot));
    FRelX = std::clamp(AParam.posx - 0.5f, -1.5f, 1.5f);
    FRelY = std::clamp(AParam.posy - 0.5f, -1.5f, 1.5f);
    FZ = AParam.posz;
    FHeading = float(-AParam.theta * kDeg);
    FPitch = float(AParam.phi * kDeg);
    FDiffuse = float(AParam.wide);
    FSourceColor = uint32_t(AParam.color.all) & 0x00FFFFFFu;
    FIntensity = AParam.power;
    FRange = AParam.range;
    FAmbientColor = Ambient & 0x00FFFFFFu;
    FLightness = A;
    UpdatePos();
    UpdateAnglePos();
    // With Update false, neither OnChange nor a redraw happens.
    if (Update) {
        changed();
        DrawImages();
    }
}

SFltLight TLightPreview::thumbnailLight() const
{
    SFltLight l;
    fltObj::initFltLight(l);
    l.kind = FKind;
    l.power = FIntensity;
    l.color.all = FSourceColor | 0xFF000000u;
    l.range = FRange;
    // The position is taken from the clamped glyph, as a fraction of the thumbnail from its
    // top-left corner. A glyph at the thumbnail's centre gives 0.5.
    l.posx = float(FPos.x() - FTargetPos.x()) / float(FTargetSize.width());
    l.posy = float(FPos.y() - FTargetPos.y()) / float(FTargetSize.height());
    l.posz = FZ;
    l.theta = float(-FHeading * kRad);
    l.phi = float(FPitch * kRad);
    l.wide = int32_t(std::trunc(FDiffuse + 0.5f));
    return l;
}

void TLightPreview::RenderLight()
{
    const int tw = FSrcTC.m_dwWidth, th = FSrcTC.m_dwHeight;
    if (tw <= 0 || th <= 0) return;
    FWork = QImage(tw, th, QImage::Format_RGB32);
    const SFltLight light = thumbnailLight();
    const std::unique_ptr<Lighting4::TLight4> model = Lighting4::createLight(light, tw, th);
    // The ambient term is channel * lightness / 100 - 255. For a channel of 199 it is -255 at
    // lightness 0 and -56 at lightness 100.
    const int32_t aB = ambientTerm(FAmbientColor & 0xFF, FLightness);
    const int32_t aG = ambientTerm((FAmbientColor >> 8) & 0xFF, FLightness);
    const int32_t aR = ambientTerm((FAmbientColor >> 16) & 0xFF, FLightness);
    for (int y = 0; y < th; ++y) {
        auto* out = reinterpret_cast<QRgb*>(FWork.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const sBGRA s = *FSrcTC.seekBGRA(x, y);
            int32_t lR = 0, lG = 0, lB = 0;
            // Without a model the light adds nothing and only the ambient term applies.
            if (model) model->CalcPixel(lR, lG, lB, x, y);
            const int32_t r = std::clamp(int32_t(s.R) + lR + aR, 0, 255);
            const int32_t g = std::clamp(int32_t(s.G) + lG + aG, 0, 255);
            const int32_t b = std::clamp(int32_t(s.B) + lB + aB, 0, 255);
            // Over a checkerboard of white and light grey in 4 x 4 cells.
            const int32_t bg = ((x / 4 + y / 4) & 1) ? 204 : 255, a = s.A;
            // A fully opaque pixel keeps its colour and a fully transparent one shows the
            // checkerboard, rounded to the nearest value.
            auto over = [a, bg](int32_t c) { return (c * a + bg * (255 - a) + 127) / 255; };
            out[x] = qRgb(over(r), over(g), over(b));
        }
    }
}

void TLightPreview::DrawImages()
{
    // The backing image is at least 4 x 4 pixels and is reallocated only when the widget's size
    // changes.
    if (FImage.size() != QSize(std::max(4, width()), std::max(4, height())))
        FImage = QImage(std::max(4, width()), std::max(4, height()), QImage::Format_RGB32);
    FImage.fill(QColor(128, 128, 128));
    QPainter p(&FImage);
    // The thumbnail is drawn only after a successful Attach; the glyph and frame are drawn in any
    // case.
    if (FSrcTC.m_dwWidth > 0) {
        RenderLight();
        p.drawImage(FTargetPos, FWork);
    }
    const QPointF c(FPos);
    drawGlyph(p, this, c, FKind != lkPoint, c + FAnglePos, c + FDiffusePos0, c + FDiffusePos1);
    frame(p, this, FImage.size());
    p.end();
    // Draws into the backing image only; paintEvent copies it to the screen.
    update();
}

void TLightPreview::resizeEvent(QResizeEvent*)
{
    // The thumbnail is recentred and the glyph recomputed from the relative values, which stay as
    // they were.
    FTargetPos = QPoint((width() - FTargetSize.width()) / 2, (height() - FTargetSize.height()) / 2);
    UpdatePos();
    DrawImages();
}

void TLightPreview::paintEvent(QPaintEvent*)
{
    if (FImage.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, FImage);
}

// ---- the side view

TLightControl::TLightControl(QWidget* parent) : QWidget(parent) { resize(88, 208); }

void TLightControl::resizeEvent(QResizeEvent*)
{
    FImage = QImage(std::max(4, width()), std::max(4, height()), QImage::Format_RGB32);
    // The beam image is inset 2 px on each side, inside the frame.
    FWork = QImage(std::max(1, width() - 4), std::max(1, height() - 4), QImage::Format_RGB32);
    FInnerTop = 38;
    // The height track leaves 38 px above and below; a 208-pixel view gives a track of 132 px.
    FInnerHeight = height() - 76;
    updateHandles();
    DrawPreview();
    DrawControl();
}

void TLightControl::updateHandles()
{
    // FDistance 1 is the track's top and 0 its bottom: 0.5 on a 132-pixel track gives y = 66 + 38
    // = 104.
    FDistancePos = QPointF(width() / 2, std::trunc((1 - FDistance) * FInnerHeight + FInnerTop));
    // Tilt 0 points straight down.
    auto at = [this](double r, double deg) {
        // sin gives x and cos gives y, so tilt 0 points down and tilt 90 points right.
        return FDistancePos + QPointF(r * std::sin(deg * kRad), r * std::cos(deg * kRad));
    };
    FPitchPos = at(24.5, FPitch);
    FDiffusePos0 = at(32.5, FPitch - FDiffuse / 2);
    FDiffusePos1 = at(32.5, FPitch + FDiffuse / 2);
}

TLightControl::TLightControlPart TLightControl::HitTest(int x, int y) const
{
    // A point light has only the height handle.
    if (FKind == lkPoint) return lcpDistance;
    const double d = std::hypot(x - FDistancePos.x(), y - FDistancePos.y());
    if (d <= 4) return lcpDistance;
    // The rings are hit within a 4 px band. At exactly 28 px both bands match and tilt wins
    // because it is tested first.
    if (std::fabs(d - 24) <= 4) return lcpPitch;
    if (std::fabs(d - 32) <= 4) return lcpDiffuse;
    return lcpDistance;
}

void TLightControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    FDragPart = HitTest(p.x(), p.y());
    dragTo(p.x(), p.y());
}

// There is no button check here; after a release the part is lcpNull and dragTo does nothing.
void TLightControl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    dragTo(p.x(), p.y());
}

void TLightControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) FDragPart = lcpNull;
}

void TLightControl::dragTo(int x, int y)
{
    // The pointer's angle around the handle in degrees, with y pointing up.
    const double a = std::atan2(-(y - FDistancePos.y()), x - FDistancePos.x()) * kDeg;
    switch (FDragPart) {
    case lcpDistance: {
        // Only the pointer's height counts: the track's top gives 1 and its bottom 0. A track of
        // zero height gives 0.
        const float v = FInnerHeight > 0 ? float(FInnerHeight - (y - FInnerTop)) / float(FInnerHeight) : 0.0f;
        SetParams(std::clamp(v, 0.0f, 1.0f), FIntensity, FRange, FPitch, FDiffuse);
        break;
    }
    case lcpPitch: {
        // Past straight up on the left the tilt stays at its upper end.
        double t = a + 90;
        if (t < -180) t += 360;
        SetParams(FDistance, FIntensity, FRange, float(std::clamp(t, 0.0, 90.0)), FDiffuse);
        break;
    }
    case lcpDiffuse: {
        // The pointer's angle is measured from the tilt direction, wrapped, and doubled. With tilt
        // 90 and the pointer at a = 45: 90 - 45 + 270 = 315, wrapped to -45, so the spread is 90.
        double d = FPitch - a + 270;
        while (d < -180) d += 360;
        while (d >= 180) d -= 360;
        SetParams(FDistance, FIntensity, FRange, FPitch, float(std::clamp(std::fabs(2 * d), 3.0, 180.0)));
        break;
    }
    case lcpNull: break;
    }
}

void TLightControl::SetParams(float ADistance, float AIntensity, float ARange, float APitch, float ADiffuse)
{
    // A point light always stores tilt and spread as 0.
    if (FKind == lkPoint) APitch = ADiffuse = 0;
    bool any = store(FDistance, ADistance);
    any |= store(FIntensity, AIntensity);
    any |= store(FRange, ARange);
    any |= store(FPitch, APitch);
    any |= store(FDiffuse, ADiffuse);
    // Any caller, the dialog included, triggers OnChange when at least one value changes.
    if (!any) return;
    updateHandles();
    if (OnChange) OnChange(this);
    DrawPreview();
    DrawControl();
}

void TLightControl::SetKind(TLightKind k)
{
    // Changing the kind redraws but neither notifies nor moves the handles.
    if (!store(FKind, k)) return;
    DrawPreview();
    DrawControl();
}

void TLightControl::DrawPreview()
{
    FWork.fill(QColor(128, 128, 128));
    // The beam is modelled on an s x s area, s being a third of the track's height. The handle's
    // position is expressed in units of s, less the 2 px inset.
    const int s = FInnerHeight / 3;
    if (s <= 0) return;
    SFltLight l;
    fltObj::initFltLight(l);
    l.kind = FKind;
    // Intensity and range are stored as fractions of 100 percent here, so 3.0 becomes a power of
    // 300; the range is at least 1.
    l.power = int32_t(std::trunc(FIntensity * 100 + 0.5f));
    l.color.all = 0xFFFFFFFFu;
    l.range = std::max(1, int32_t(std::trunc(FRange * 100 + 0.5f)));
    l.posx = float((FDistancePos.x() - 2) / s);
    l.posy = float((FDistancePos.y() - 2) / s);
    l.posz = 0;
    // Tilt 90 gives theta 0. phi stays fixed at a right angle, so the side view always shows the
    // beam's profile.
    l.theta = float((90 - FPitch) * kRad);
    l.phi = float(std::numbers::pi / 2);
    l.wide = int32_t(std::trunc(FDiffuse + 0.5f));
    const std::unique_ptr<Lighting4::TLight4> model = Lighting4::createLight(l, s, s);
    if (!model) return;
    for (int y = 0; y < FWork.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FWork.scanLine(y));
        for (int x = 0; x < FWork.width(); ++x) {
            int32_t r = 0, g = 0, b = 0;
            model->CalcPixel(r, g, b, x, y);
            const QRgb c = row[x];
            // The light is added at half strength to the grey background.
            row[x] = qRgb(std::clamp(qRed(c) + (r >> 1), 0, 255), std::clamp(qGreen(c) + (g >> 1), 0, 255),
                          std::clamp(qBlue(c) + (b >> 1), 0, 255));
        }
    }
}

void TLightControl::DrawControl()
{
    // Before the first resize the image is null and nothing is drawn.
    if (FImage.isNull()) return;
    FImage.fill(QColor(128, 128, 128));
    QPainter p(&FImage);
    p.drawImage(2, 2, FWork);
    // A floor line at the track's bottom and a vertical axis at its centre.
    p.fillRect(10, FInnerTop + FInnerHeight, width() - 20, 1, Qt::black);
    p.fillRect(width() / 2, FInnerTop, 1, FInnerHeight, Qt::black);
    frame(p, this, FImage.size());
    drawGlyph(p, this, FDistancePos, FKind != lkPoint, FPitchPos, FDiffusePos0, FDiffusePos1);
    p.end();
    update();
}

void TLightControl::paintEvent(QPaintEvent*)
{
    if (FImage.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, FImage);
}

// ---- the dialog

TFormLighting4::TFormLighting4(QWidget* parent) : TFormFilter(parent)
{
    setWindowTitle(str(zbStr::S_FLTDLG_LIGHTING));
    setFixedSize(448, 380);
    // The buttons and the preview box move to a column on the right.
    ButtonOK->move(344, 8);
    ButtonCancel->move(344, 40);
    CheckBoxPreview->move(344, 72);
    // Both records are complex records holding one light of SFltLight's size. Their data pointers
    // are set just below to FCurData and FPreData, so the records do not own their light.
    for (sFltObjComplex* rec : {&FCurParam, &FPreParam}) {
        fltObj::initFltObjComplex(*rec, 1, sizeof(SFltLight));
        rec->resv0 = rec->resv1 = 0;
    }
    fltObj::initFltLight(FCurData);
    fltObj::initFltLight(FPreData);
    FCurParam.data = reinterpret_cast<const uint8_t*>(&FCurData);
    FPreParam.data = reinterpret_cast<const uint8_t*>(&FPreData);

    FPreview = new TLightPreview(this);
    FPreview->setGeometry(8, 8, 208, 208);
    FLight = new TLightControl(this);
    FLight->setGeometry(224, 8, 88, 208);
    FPreview->OnChange = [this](TLightPreview* s) { ValueChange(s); };
    FLight->OnChange = [this](TLightControl* s) { ValueChange(s); };

    LabelK = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_LIGHT_KIND, 8, 231, 60, 16);
    CmbK = new QComboBox(this);
    CmbK->setGeometry(72, 228, 104, 20);
    for (int id : {zbStr::S_FLTDLG_LIGHT_POINT, zbStr::S_FLTDLG_LIGHT_WARM, zbStr::S_FLTDLG_LIGHT_SPOT})
        CmbK->addItem(str(id));
    LabelK->setBuddy(CmbK);
    connect(CmbK, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbK); });

    // Every row shows whole numbers.
    const QString f = QStringLiteral("%1.0f");
    LabelC1 = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_LIGHT_COLOR, 184, 231, 52, 16);
    FCell1 = new TColorCell(this);
    FCell1->setGeometry(240, 228, 40, 20);
    makeRow(I, zbStr::S_FLTDLG_LIGHT_POWER, zbStr::S_FLTDLG_PERCENT, f);
    fltWin::placeRow(I, 256, 8, 72, 48, 136, 168, 122);
    // Power runs from 1 to 500 percent with 300 as its start; range runs from 1 to 500 with 100.
    I.num.SetValues(nullptr, 300, 1, 500);
    makeRow(R, zbStr::S_FLTDLG_LIGHT_RANGE, 0, f);
    fltWin::placeRow(R, 282, 8, 72, 48, 136, 168, 0);
    R.num.SetValues(nullptr, 100, 1, 500);
    LabelC2 = fltWin::make<QLabel>(this, zbStr::S_FLTDLG_LIGHT_AMBIENT, 8, 311, 60, 16);
    FCell2 = new TColorCell(this);
    FCell2->setGeometry(72, 308, 40, 20);
    makeRow(L, zbStr::S_FLTDLG_LIGHT_LIGHTNESS, zbStr::S_FLTDLG_PERCENT, f);
    fltWin::placeRow(L, 336, 8, 72, 48, 136, 168, 122);
    // Lightness runs from -100 to 100 and its track shows a centre line at 0.
    L.num.SetValues(nullptr, 0, -100, 100);
    L.track->SetCenterLine(true);
    FCell1->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };
    FCell2->OnChange = [this](TCustomColorCell* c) { ValueChange(c); };

    struct SNumDef {
        fltWin::SNumRow* row;
        int caption, unit;
        float lo, hi;
    };
    // Six rows without tracks, stacked 24 px apart from y 228 in the right column. X and Y get
    // their real ranges from the paper size in InitControls.
    const SNumDef nums[] = {
        {&X, zbStr::S_FLTDLG_LIGHT_X, 0, -1, 1},
        {&Y, zbStr::S_FLTDLG_LIGHT_Y, 0, -1, 1},
        {&D, zbStr::S_FLTDLG_LIGHT_Z, 0, 0, 300},
        {&H, zbStr::S_FLTDLG_LIGHT_HEADING, zbStr::S_FLTDLG_DEGREE, -999, 999},
        {&P, zbStr::S_FLTDLG_LIGHT_TILT, zbStr::S_FLTDLG_DEGREE, 0, 90},
        {&F, zbStr::S_FLTDLG_LIGHT_SPREAD, zbStr::S_FLTDLG_DEGREE, 0, 180},
    };
    int y = 228;
    for (const SNumDef& d : nums) {
        makeNumber(*d.row, d.caption, d.unit);
        fltWin::placeRow(*d.row, y, 320, 380, 48, 0, 0, 430);
        d.row->num.SetValues(nullptr, 0, d.lo, d.hi);
        y += 24;
    }
    // Heading is set to wrap between -180 and 180 within its -999..999 range.
    H.num.SetWraps(nullptr, true, -180, 180);
    ButtonD = fltWin::make<QPushButton>(this, zbStr::S_FLTDLG_DEFAULTS, 344, 104, 88, 20);
    connect(ButtonD, &QPushButton::clicked, this, [this] { ValueChange(ButtonD); });
}

TFormLighting4::~TFormLighting4()
{
    // The views may not reach a dialog being taken down.
    FPreview->OnChange = nullptr;
    FLight->OnChange = nullptr;
}

void TFormLighting4::makeNumber(fltWin::SNumRow& row, int captionId, int unitId)
{
    // Builds a row with a label, an edit tied to row.num and, when unitId is not 0, a unit label,
    // but no track.
    row.label = new QLabel(str(captionId), this);
    row.edit = new TNumEdit(this);
    row.edit->SetFormatString(QStringLiteral("%1.0f"));
    row.edit->SetAlignment(Qt::AlignRight);
    row.edit->SetAssociate(&row.num);
    if (unitId) row.unit = new QLabel(str(unitId), this);
    row.label->setBuddy(row.edit);
    bindRow(row);
}

bool TFormLighting4::Attach(CFlt4Core* AMngr)
{
    // The top view is attached first; when it fails, the base dialog is never attached.
    if (!AMngr || !FPreview->Attach(AMngr)) return false;
    return TFormFilter::Attach(AMngr);
}

void TFormLighting4::SetPreParam(const void* p)
{
    const auto& src = *static_cast<const sFltObjComplex*>(p);
    // The light's bytes are copied into FPreData and the eight fields one by one, so
    // FPreParam.data keeps pointing at FPreData rather than at the source's buffer.
    std::memcpy(&FPreData, src.data, sizeof FPreData);
    FPreParam.data0 = src.data0;
    FPreParam.data1 = src.data1;
    FPreParam.data2 = src.data2;
    FPreParam.data3 = src.data3;
    FPreParam.data4 = src.data4;
    FPreParam.data5 = src.data5;
    FPreParam.data6 = src.data6;
    FPreParam.data7 = src.data7;
}

bool TFormLighting4::NeedUpdate()
{
    // Besides the base test, the ambient colour, the lightness and every light field are compared.
    return TFormFilter::NeedUpdate() || FCurParam.data0.all != FPreParam.data0.all ||
           FCurParam.data1.all != FPreParam.data1.all || !fltObj::equalFltLight(FCurData, FPreData);
}

void TFormLighting4::ReadParam()
{
    // Rebuilt from defaults each time, so a point light keeps the defaults' phi, theta and wide.
    fltObj::initFltLight(FCurData);
    FCurParam.data0.all = int32_t(FCell2->Color() | 0xFF000000u);
    FCurParam.data1.all = n(L);
    FCurData.kind = std::max(0, CmbK->currentIndex());
    FCurData.power = n(I);
    FCurData.color.all = FCell1->Color() | 0xFF000000u;
    FCurData.range = n(R);
    // 0.5 + X / paper width: X 0 is the filter rectangle's centre.
    FCurData.posx = X.num.GetPosition() * 2 - 0.5f;
    FCurData.posy = Y.num.GetPosition() * 2 - 0.5f;
    FCurData.posz = n(D);
    if (FCurData.kind != flkPoint) {
        // As the repeat computes them from the kept whole degrees.
        FCurData.phi = float(double(P.num.Value()) * kRad);
        // theta is the negated heading, matching the top view's conversion.
        FCurData.theta = float(double(-H.num.Value()) * kRad);
        FCurData.wide = n(F);
    }
}

void TFormLighting4::ApplyKindDefaults(int kind, bool notify)
{
    kind = std::clamp(kind, 0, 2);
    const SKindDefaults& d = kDefaults[kind];
    // Directed lights cannot have a spread below 3; the point light's spread is 0.
    F.num.SetValueMin(kind == flkPoint ? 0 : 3);
    FCell1->SetColor(kLightColour);
    D.num.SetValue(float(d.z));
    I.num.SetValue(float(d.intensity));
    R.num.SetValue(float(d.range));
    H.num.SetValue(float(d.heading));
    P.num.SetValue(float(d.tilt));
    F.num.SetValue(float(d.spread));
    ReadParam();
    // Both views are given the new record. notify decides whether the top view reports the change.
    FPreview->SetParams(FCurData, uint32_t(FCurParam.data0.all), FCurParam.data1.all, notify);
    FLight->SetKind(TLightKind(kind));
    FLight->SetParams(D.num.GetPosition(), I.num.Value() / 100, R.num.Value() / 100, P.num.Value(), F.num.Value());
    I.trackFollows();
    R.trackFollows();
    // For a point light the heading, tilt and spread rows are disabled.
    const bool directed = kind != flkPoint;
    for (fltWin::SNumRow* r : {&H, &P, &F}) {
        r->label->setEnabled(directed);
        r->edit->setEnabled(directed);
        if (r->unit) r->unit->setEnabled(directed);
    }
}

void TFormLighting4::InitControls()
{
    // Without a paper the range falls back to 1 x 1, and each side is at least 1.
    const sSize paper = FltMngr && FltMngr->FPaper ? FltMngr->FPaper->getPaperSize() : sSize{1, 1};
    X.num.SetValues(nullptr, 0, -float(std::max(1, paper.x)), float(std::max(1, paper.x)));
    Y.num.SetValues(nullptr, 0, -float(std::max(1, paper.y)), float(std::max(1, paper.y)));
    FCell2->SetColor(kAmbientColour);
    L.num.SetValue(0);
    // Unlike the gradient map dialog, only the preview state comes from the last use; every light
    // setting starts at the point light's defaults.
    CmbK->setCurrentIndex(0);
    ApplyKindDefaults(flkPoint, false);
    ReadParam();
    // After ApplyKindDefaults ran with notify false, this call makes the top view report and draw
    // once.
    FPreview->SetParams(FCurData, uint32_t(FCurParam.data0.all), FCurParam.data1.all, true);
    L.trackFollows();
    CheckBoxPreview->setChecked(fltLast::last().lighting.preview);
}

int TFormLighting4::ControlChanged(const void* Sender)
{
    // Pushes the rows' strength and angles to the side view while keeping its height.
    auto sideView = [this] {
        FLight->SetParams(FLight->FDistance, I.num.Value() / 100, R.num.Value() / 100, P.num.Value(), F.num.Value());
    };
    if (Sender == FPreview) {
        // Relative -1..1 maps to row positions 0..1; relative 0 is position 0.5.
        X.num.SetPosition(FPreview->FRelX * 0.5f + 0.5f);
        Y.num.SetPosition(FPreview->FRelY * 0.5f + 0.5f);
        H.num.SetValue(FPreview->FHeading);
        P.num.SetValue(FPreview->FPitch);
        F.num.SetValue(FPreview->FDiffuse);
        sideView();
        return 2;
    }
    if (Sender == &X.num || Sender == &Y.num) {
        const fltWin::SNumRow& r = Sender == &X.num ? X : Y;
        // The reverse mapping: position 0.75 gives relative 0.5.
        const float rel = (r.num.GetPosition() - 0.5f) * 2;
        Sender == &X.num ? FPreview->SetRelativeX(rel) : FPreview->SetRelativeY(rel);
        return 2;
    }
    if (Sender == &H.num) {
        FPreview->SetHeading(H.num.Value());
        return 2;
    }
    if (Sender == &L.num || Sender == L.track) {
        // Whichever of edit and track moved, the other is made to follow.
        Sender == L.track ? L.numFollows() : L.trackFollows();
        FPreview->SetLightness(n(L));
        return 2;
    }
    if (Sender == &D.num) {
        FPreview->SetZ(n(D));
        // Z goes to the top view as a number and to the side view as the row's 0..1 position.
        FLight->SetDistance(D.num.GetPosition());
        return 2;
    }
    if (Sender == &I.num || Sender == I.track) {
        Sender == I.track ? I.numFollows() : I.trackFollows();
        FPreview->SetIntensity(n(I));
        FLight->SetIntensity(I.num.Value() / 100);
        return 2;
    }
    if (Sender == &R.num || Sender == R.track) {
        Sender == R.track ? R.numFollows() : R.trackFollows();
        FPreview->SetRange(n(R));
        FLight->SetRange(R.num.Value() / 100);
        return 2;
    }
    if (Sender == &P.num) {
        FPreview->SetPitch(P.num.Value());
        FLight->SetPitch(P.num.Value());
        return 2;
    }
    if (Sender == &F.num) {
        FPreview->SetDiffuse(F.num.Value());
        FLight->SetDiffuse(F.num.Value());
        return 2;
    }
    if (Sender == FLight) {
        D.num.SetPosition(FLight->FDistance);
        P.num.SetValue(FLight->FPitch);
        F.num.SetValue(FLight->FDiffuse);
        I.trackFollows();
        R.trackFollows();
        ReadParam();
        // The whole record is pushed to the top view, which also reports the change.
        FPreview->SetParams(FCurData, uint32_t(FCurParam.data0.all), FCurParam.data1.all, true);
        return 2;
    }
    if (Sender == CmbK) {
        // Changing the kind replaces the light's settings with that kind's defaults.
        ApplyKindDefaults(CmbK->currentIndex(), true);
        return 1;
    }
    if (Sender == FCell1) {
        FPreview->SetSourceColor(FCell1->Color());
        return 1;
    }
    if (Sender == FCell2) {
        FPreview->SetAmbientColor(FCell2->Color());
        return 1;
    }
    if (Sender == ButtonD) {
        // The point light's row with the point light chosen: a warm or spot
        // record never gets the point light's spread of 0.
        CmbK->setCurrentIndex(flkPoint);
        ApplyKindDefaults(flkPoint, true);
        return 1;
    }
    return 0;
}

void TFormLighting4::ButtonOKClick()
{
    // The base handler runs first. ReadParam then makes sure the last-used values come from the
    // rows as they stand.
    TFormFilter::ButtonOKClick();
    ReadParam();
    fltLast::SLighting4& l = fltLast::last().lighting;
    l.ambient = uint32_t(FCurParam.data0.all);
    l.lightness = FCurParam.data1.all;
    l.kind = FCurData.kind;
    l.power = FCurData.power;
    l.color = uint32_t(FCurData.color.all);
    l.range = FCurData.range;
    l.posx = FCurData.posx;
    l.posy = FCurData.posy;
    l.posz = FCurData.posz;
    const bool directed = FCurData.kind != flkPoint;
    // Undirected lights store 0 for tilt, heading and spread. The heading is stored negated, as
    // theta is.
    l.tilt = directed ? n(P) : 0;
    l.heading = directed ? int32_t(FilterUtil4::roundHalfAway(-H.num.Value())) : 0;
    l.spread = directed ? n(F) : 0;
    l.preview = CheckBoxPreview->isChecked();
}

bool Lighting4::executeDialog(sFltObjComplex& rec, SFltLight& light, CFlt4Core& core)
{
    TFormLighting4 dlg(fltWin::dialogOwner());
    if (!dlg.Attach(&core)) return false;
    const bool ok = fltWin::showModal()(&dlg) == mrOK;
    core.Revert(!ok);
    if (!ok) return false;
    // The caller's own data pointer is kept, so rec never points into the dialog's FCurData, which
    // goes away on return. The light itself is copied into light.
    const uint8_t* keep = rec.data;
    rec = dlg.FCurParam;
    rec.data = keep;
    light = dlg.FCurData;
    return true;
}
