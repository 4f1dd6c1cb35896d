// The free transform of a paper's selection and active layer: a four-cornered
// frame the user drags on the document window, and the selection's bytes and
// the layer's pixels carried through it.
//
// The paper drives it through TSelectTransform (document/select_transform.h);
// the document window makes one for its paper (TDrawCanvas::
// createSelectTransform), and a window without a screen (a headless replay)
// may make one with no host: it then draws nothing and tells nobody.
//
// Rules of use:
// - Positions given to setMarkerTypeInPos, dragStart, transform and
//   moveAnchor are canvas (paper) positions; transform's dx, dy are the
//   pointer's movement in window pixels.
// - The frame is built from the selection (or the layer's used rectangle)
//   when the first working copy is taken, unless setTransformPoints gave it
//   (a replay).
// - The object owns its working copies (the mask and layer as they were, the
//   cut-out pixels); apply and cancel free them and clear the three
//   FIs... flags, after which the paper deletes the object.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/tool_vocab.h"
#include "docwindow/draw_window.h"
#include "docwindow/transform_geometry.h"
#include "document/select_transform.h"
#include "raster/channel.h"
#include "raster/ttc.h"

class TPaper;
class CMaskData;
class CLayerData;

// What the transform tells the window it is shown in.
class ITransformHost {
public:
    virtual ~ITransformHost() = default;
    // The frame changed: the overlay must be painted again over the client
    // rectangle that holds the frame now (markers included).
    virtual void frameChanged(const sRect& clientBounds) = 0;
    // Layer pixels changed within a paper box outside a paper drag end.
    virtual void layerChanged(const sBox& box) = 0;
    // The palette's transform fields: the anchor, the scale in per cent, the
    // angle in degrees.
    virtual void setTransDat(float x, float y) { (void)x, (void)y; }
    virtual void setTransScale(float w, float h) { (void)w, (void)h; }
    virtual void setTransAngle(float degree) { (void)degree; }
};

class TFreeTransform : public TSelectTransform, public ITransformFrame {
public:
    using TFramePoints = transformGeo::TFramePoints;

    // host may be nullptr (nothing shown); the transform owns it.
    TFreeTransform(TPaper& paper, std::unique_ptr<ITransformHost> host);
    ~TFreeTransform() override;
    TFreeTransform(const TFreeTransform&) = delete;
    TFreeTransform& operator=(const TFreeTransform&) = delete;

    // ---- frame and markers ----
    // The frame around the selection, else around the layer's pixels; false
    // when there is nothing to transform.
    bool createFreeTransform();
    sFPos getMarkerPoints(int32_t markerType) const;
    static int32_t getSymmetricMarker(int32_t markerType) { return transformGeo::getSymmetricMarker(markerType); }
    void setMarkerTypeInPos(const sFPos& pos) override;
    // The marker or area at pos, leaving FMarkerTypeNow (the dragged one) alone.
    int32_t markerTypeInPos(const sFPos& pos) const;
    // The angle of pos seen from the anchor / of pos1 seen from pos2.
    bool getAngle(float& angle, const sFPos& pos) const;
    static bool getAngle(float& angle, const sFPos& pos1, const sFPos& pos2);
    // Minus the angle of view marker m1 seen from m2 (y upward).
    bool getCurAngle(int32_t m1, int32_t m2, float& angle) const;
    void saveTransStartPoints() override;
    // The paper box the last rendering touched.
    sBox getUpdateBox() const override;
    void drawDc(QPainter& dc) const override;

    // ---- drags, keys and typed values ----
    void initParam() override;
    void dragStart(const sFPos& pos) override;
    void transform(const sFPos& pos, float dx, float dy) override;
    void dragEnd() override;
    void setTransformOfs(const TPoint& ofs) override;
    // 13: width and height in per cent; 14: the total angle (radians); 15:
    // horizontal and vertical distortion angles (radians); 16: the anchor
    // at paper (dx, dy).
    void changeTransformParam(int32_t activeType, float dx, float dy, float angle);
    void setOptionFormValue(int32_t dx, int32_t dy) override;
    void initOptionFormValue() override;

    // ---- working copies and rendering ----
    bool setTransMask() override;
    void transformMask() override;
    bool setTransImage() override;
    void transformImage(bool aa) override;

    // ---- apply, cancel, replay ----
    void transformApply(bool undo) override;
    void transformCancel() override;
    void setTransformPoints(const sFPos& topLeft, const sFPos& topRight, const sFPos& bottomRight,
                            const sFPos& bottomLeft) override;
    bool setLastUdtBox() override;

    // ---- state ----
    bool FIsFreeTransform = false;
    alignas(4) TFramePoints FViewPoints{};
    alignas(4) TFramePoints FTransPoints{};
    alignas(4) TFramePoints FFirstPoints{};
    alignas(4) TFramePoints FDragStartTransPoints{};
    int32_t FLastTransformType = 99;
    float FScaleW = 100, FScaleH = 100;
    int32_t FFirstWidth = 0, FFirstHeight = 0;
    alignas(4) sBox FLastUdtBox{};  // layer-image coordinates
    float FDistortionH = 0, FDistortionV = 0;
    float FFrameAngle = 0;
    float FLastAngle = 0;
    float FLastOptAngle = 0;
    float FRotateAngle = 0;
    bool FIsMovedAnchor = false;
    float FMoveDx = 0, FMoveDy = 0;
    alignas(4) sFPos FVanishingPoint1{}, FVanishingPoint2{};
    bool FIsVanishingPoint = false;
    int32_t FMarkerTypeOnAnchor = 9;
    alignas(4) sFPos FDatumPos{}, FLastDatumPos{};
    // The sub-kind the palette returns to when the transform ends.
    TToolSubKind FLastToolSubKind = tskDrawLocus;

    // Working copies.
    std::unique_ptr<TChannel> FTrnsChannel;
    std::unique_ptr<TChannel> FTrnsResultChannel;
    std::unique_ptr<CMaskData> FBaseMask;
    alignas(4) sRect FBeforeMaskRect{};
    alignas(4) sRect FTrnsMaskRect{};
    alignas(4) TPoint FTrnsMaskPos{0, 0};
    alignas(4) TPoint FTrnsMaskViewPos{0, 0};
    std::unique_ptr<TTC> FTrnsImage;
    alignas(4) TPoint FTrnsImagePos{0, 0};
    alignas(4) TPoint FTrnsImageViewPos{0, 0};
    std::unique_ptr<CLayerData> FBaseLayer;
    std::unique_ptr<CLayerData> FDelLayer;
    int32_t FLyrTrans = 255;

private:
    float zoomScale() const;
    void redraw() const;
    void updateViewPoints();
    void rotateFrame(const TFramePoints& src, const sFPos& centre, float angle);
    void calcVanishingPoints();
    void addMoveDelta(float dx, float dy);
    sFPos startAnchor() const;
    void moveMarker(bool shift, bool ctrl, float dx, float dy, bool alt);
    bool dragCorner(int32_t m, int32_t o, bool ctrl, sFPos d);
    bool dragEdge(int32_t m, bool ctrl, sFPos d);
    void constrainToDiagonal(int32_t m, int32_t o, bool alt, sFPos& d) const;
    bool mirrorDelta(int32_t m, int32_t o, bool shift, bool ctrl, const sFPos& d, sFPos& e);
    bool constrainToEdge(int32_t m, sFPos& d) const;
    void scalePoints(const TFramePoints& points, const sFPos& anchor, float sx, float sy);
    bool rotateStep(const sFPos& pos);
    void moveAnchor(const sFPos& pos);
    void skewPoints(float tanH, float tanV);
    // The rounded frame bounds in layer-image coordinates.
    sBox frameBoxOnLayer() const;
    void cutLayerImage(const CLayerData& ld, const sRect& used, const sBox& box);
    void restoreMask();
    void restoreLayer();
    void endWork();

    // The frame before a run of typed scales, the scale it had and the
    // frame the run's last scale left.
    struct TTypedScale {
        bool valid = false;
        TFramePoints base{}, result{};
        float w = 100, h = 100;
    };
    TTypedScale m_typedScale;
    TPaper& m_paper;
    std::unique_ptr<ITransformHost> m_ownedHost;
    ITransformHost* m_host;
    bool m_pointsGiven = false;
};
