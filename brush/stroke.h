// TStroke: the current stroke. It holds the pen settings every engine reads
// (colours, opacity, draw mode, size and pressure switches, spacing, falloff
// kind, tone/gradient/mask switches) and the stroke state of the two oldest
// paint levels: the sample history, update rectangles, counters, the two
// rubbing-pen patches and the watercolour mixing state. It paints the
// oldest engine's segments (DrawLine) and stores its settings in the
// settings file (LoadPenSetting / SavePenSetting, see brush/pen_setting.h).
//
// Colours (m_drawColor, m_bgCol) are pixel order, 0x00RRGGBB.
// The stroke does not own the paper it paints on: a begin operation
// remembers it for the segments that follow, and the caller keeps it alive
// until the stroke ends or begins on another paper.
//
// The paint-level procedures it triggers (pixel-procedure selection, the
// falloff and curve tables, the old blur dab) belong to the paper's unit and
// reach the stroke through the slots of strokeProcs(); an empty slot passes
// through.
#pragma once

#include <cstdint>

#include "brush/pen_setting.h"
#include "brush/pen_util.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class TStroke;

// Inclusive floating-point bounds of a touched area.
struct SUpdateRange {
    float x0, x1, y0, y1;
};

// What the stroke asks of the paper it paints on.
class IStrokePaper {
public:
    virtual ~IStrokePaper() = default;
    // The blend mode (TLayerMode) of layer index; -1 when there is no such layer.
    virtual int32_t getStrokeLayerMode(int32_t index) const = 0;
    // False while the paper paints with the paint-level-1 procedure.
    virtual bool isDrawProcNew() const = 0;
};

// Slots of the paper's paint-level unit. An empty slot passes through.
struct SStrokeProcs {
    // Reselects the pixel procedures for the stroke's switches.
    void (*setupPixelProcs)(TStroke& stroke) = nullptr;
    // Rebuilds the shared falloff table for kind (always 0..4) when forced or changed.
    void (*selectAirMap)(TStroke* stroke, eAirMap kind, bool force) = nullptr;
    // Fills the shared lightness curve with the gamma.
    void (*makeCurveTable)(double gamma) = nullptr;
    // The old blur dab into dst at (x, y), radius r, window half size L, from
    // the image of layer `layer` of paper.
    void (*drawBlurDabOld)(TMTC& dst, const IStrokePaper* paper, int32_t layer, int32_t L, float r, float x,
                           float y) = nullptr;
    // The paper of the active document window; nullptr when there is none.
    const IStrokePaper* (*activePaper)() = nullptr;
};
SStrokeProcs& strokeProcs();

class TStroke {
public:
    explicit TStroke(int32_t versionID = 0);
    virtual ~TStroke() = default;
    TStroke(const TStroke&) = delete;
    TStroke& operator=(const TStroke&) = delete;

    // ---- setters; to mark is to set m_changed ----
    virtual void SetDrawColor(uint32_t color);
    virtual void SetDrawLayer(int32_t index) { m_drawLayer = index; }
    virtual void setFgCol(uint32_t cc) { m_drawColor = cc; }
    virtual void setBgCol(uint32_t cc) { m_bgCol = cc; }
    virtual void setOpaque(float v);
    virtual bool switchScreenTone(bool sw, bool updt);
    virtual bool switchGradation(bool sw, bool updt);
    virtual bool switchMaskProtection(bool sw, bool updt);
    virtual bool isScreenToneSupported() const;
    virtual bool isGradationSupported() const;

    void SetChanged(bool ifChanged) { m_changed = ifChanged; }
    void SetDrawMode(TDrawMode dm);
    void SetPenIfSize(bool v);
    void SetPenIfTrans(bool v);
    void SetPenIfEdge(bool v);
    // Unlimited; the ...Add twins limit the sum to 0..100 and do not mark.
    void SetPenMin(float size);
    void SetPenEffect(float v);
    void SetPenEnv(float v);
    void SetPenSpeed(float v);
    void SetPenMinAdd(float add);
    void SetPenEffectAdd(float add);
    void SetPenEnvAdd(float add);
    void SetPenSpeedAdd(float add);
    void SetPenWidth(float width);
    void SetPenWidthAdd(float add);
    void SetPenGamma(float gamma);
    void setPenSpacing(float sp);

    // ---- queries ----
    float getOpaque() const;
    uint32_t OpaqueDWORD() const;
    float getPenSpacing() const;
    float GetPenWidth(float p) const;
    bool IfPenMinEnabled() const { return info().penMin; }
    bool IfPenIfSizeEnabled() const { return info().penIfSize; }
    bool IfPenIfTransEnabled() const { return info().penIfTrans; }
    bool IfPenIfEdgeEnabled() const { return info().penIfEdge; }
    bool IfPenEffectEnabled() const { return info().penEffect; }
    bool IfPenEnvEnabled() const { return info().penEnv; }
    bool IfPenSpeedEnabled() const { return info().penSpeed; }
    bool IfPenWidthEnabled() const { return true; }
    bool IfPenGammaEnabled() const { return true; }
    bool getLastSD(SStrokeData& sd) const;
    bool getSD(SStrokeData& sd, int32_t idx) const;
    CPenTC* getPenTC(int32_t idx);
    CPenTC* getLastPenTC();
    // The touched area of the last segment / of the whole stroke, corners even.
    void GetMinimumMoveRange(sBox& box) const;
    void GetMinimumStrokeRange(sBox& box) const;

    // ---- the stroke ----
    // Begin on the paint-level-1 target image dst.
    void InitBeginStrokeOld(const IStrokePaper* paper, float x, float y, float p, TMTC& dst);
    // Begin on a work image whose view position is viewPos: the draw-mode
    // start reads and fills at the position moved by viewPos.
    void initBeginStroke(const IStrokePaper* paper, TMTC& flowImage, TPoint viewPos, float x, float y, float p);
    void AddStroke(float x, float y, float p);
    void setStrokePos(float x1, float y1, float p1, float x2, float y2, float p2);
    // One segment of a paint-level-1 stroke into the work image and work
    // alpha, for layer ld of the paper the stroke began on.
    void DrawLine(float x1, float y1, float p1, float x2, float y2, float p2, TMTC& imageflow, TChannel& alphaflow,
                  int32_t ld);
    void MinimumRectUpdate();
    // Wraps instead of overflowing on endless hostile strokes.
    void IncPenCount() { m_penCount = int32_t(uint32_t(m_penCount) + 1u); }
    void setPenProgress(float v) { m_penProgress = v; }
    void AddPenProgress(float add) { m_penProgress += add; }

    bool initRubPen(const TMTC& dst, float x, float y, float p, float r);
    bool nextSingleRubPen(const TMTC& dst, float x, float y, float r);
    bool nextDoubleRubPen(const TMTC& dst, float x, float y, float r);
    bool nextDoubleRubPen(const TMTC& dst, float x, float y) { return nextDoubleRubPen(dst, x, y, m_penWidth); }

    // ---- pen settings ----
    void initPenSetting(TDrawMode dm);
    // False when dm has no key (nothing changed) or the key cannot be opened.
    bool LoadPenSetting(int32_t dm, int32_t index, bool updt);
    // False when dm has no key or a value could not be stored.
    bool SavePenSetting(int32_t dm, int32_t index);
    // The stored values of the stroke as the older record, opacity and
    // spacing as they take effect.
    SPenParamZB2 penParam() const;

    // ---- fields ----
    SUpdateRange updtRange{};
    SUpdateRange updtRangeAll{};
    SStrokeData strokeData[8]{};
    uint32_t m_bgCol = 0xFFFFFF;
    float m_opaque = 1.0f;
    eAirMap m_abMap = ABMAP_LINEAR;
    bool m_bUseTone = false;
    bool m_bUseGradation = false;
    bool m_bRawPoint = false;
    bool m_bDrawShape = false;
    bool m_bProtectMask = false;
    bool m_changed = false;
    uint32_t m_drawColor = 0;
    int32_t m_drawLayer = 0;
    TDrawMode m_drawMode = DM_PEN;
    bool m_penIfSize = false;
    bool m_penIfTrans = false;
    bool m_penIfEdge = false;
    float m_penMin = 0;
    float m_penWidth = 0;
    float m_penGamma = 1.0f;
    float m_penEffect = 0;
    float m_penEnv = 0;
    float m_penSpeed = 0;
    int32_t m_penCount = 0;
    float m_penProgress = 0;
    float m_penSpacing = 0;
    uint32_t m_penPutCount = 0;
    int32_t m_versionID = 0;
    TPoint lastPos{};
    sBGRA curLayerBG{};
    int32_t actPenTC = -1;
    CPenTC penTC[2];
    SWaterColorWork m_wcWork{};

private:
    const SDrawModeInfo& info() const;
    void beginStroke(const IStrokePaper* paper, TMTC& target, float x, float y, float tx, float ty, float p);
    void initWaterColor(const TMTC& target, float x, float y);
    uint32_t layerBgColor(int32_t layer) const;
    void selectAirMap(eAirMap kind, bool force);
    void setupPixelProcs();
    bool switchProcFlag(bool& flag, bool sw, bool updt, bool marks);

    const IStrokePaper* m_paper = nullptr;  // the paper of the running stroke, not owned
};
