// TPaper: one open document. It owns the layer stack, the masks, the
// document undo manager, the event recorder, the composed image (m_vram),
// the window-sized view images, the navigator preview, eight zoom caches and
// the document's gradient, and keeps the view state (scroll, zoom, rotation,
// mirroring, grid, canvas colour and checkerboard).
//
// Rules of use:
// - Made only through TPaper::Create, which answers nullptr when the layer
//   stack, the mask list or the recorder (or its start) cannot be had: a
//   paper without them would fail at its first edit. A missing document undo
//   manager is legal (papers of the oldest paint level have none).
// - The owning window (IDrawWindow) outlives its paper or is replaced with
//   setOwner first; it may be nullptr (a headless paper draws nothing).
// - The palette, main window and profile come from paperServices::paperEnv().
// - The stroke managers are held by pointer and stay nullptr until their
//   classes exist; everything here tolerates them and the document undo
//   manager missing.
// - Composition (paper_view.cpp) and the setup events (paper_events.cpp) are
//   members of this class; UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/gradation.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/line_engine2.h"
#include "document/mask_mngr.h"
#include "document/mask_owner.h"
#include "document/paint_procs.h"
#include "document/paper_services.h"
#include "document/paper_undo.h"
#include "document/select_mng.h"
#include "document/undo_mngr_ex.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "raster/ttc.h"
#include "recording/brush_services.h"
#include "recording/event_mngr.h"

class CStrokeMngr5;
class TEventPacket;
class TSelectTransform;
class TPaper;

// The engine generation of a paper.
using ePaintLevel = evBrush::ePaintLevel;
using evBrush::PAINT_LEVEL_zB1;
using evBrush::PAINT_LEVEL_zB2;
using evBrush::PAINT_LEVEL_zB4;
using evBrush::PAINT_LEVEL_zB5;
constexpr int PAINT_LEVEL_MAX_NUM = 4;

enum TPaperMode : uint8_t { PM_NORMAL = 0, PM_NETWORK = 1, PM_SHUTDOWN = 2 };

// The draw procedure of a paint level; the entries are completed with the
// engines of each level.
typedef bool (*fptrDraw)(TPaper& paper);
namespace paperDraw {
bool drawEntry(TPaper& paper);   // generation 1
bool drawEntry2(TPaper& paper);  // generation 2
bool drawEntry4(TPaper& paper);
bool drawEntry5(TPaper& paper);
}  // namespace paperDraw

typedef void (*TPaperChangeReadyState)(TPaper* paper, bool ready, void* data);

// One record per group level: the latest layer met at that level.
#pragma pack(push, 1)
struct SLyrGrpAttr {
    int32_t index;
    int32_t group;
    uint8_t trans;
};
#pragma pack(pop)
static_assert(sizeof(SLyrGrpAttr) == 9);

// How Create makes the managers; tests replace one to make it fail.
struct SPaperMakers {
    CLayerMngr* (*layerMngr)(int32_t capacity) = nullptr;
    CMaskMngr* (*maskMngr)(IMaskOwner* owner, int32_t capacity) = nullptr;
    CUndoMngrEx* (*undoMngr)(IUndoPaper* paper, CLayerMngr* stack, int32_t undo, int32_t redo, int32_t ext) = nullptr;
    CEventMngr* (*eventMngr)(IEventMngrOwner* owner, uint32_t mlen, uint32_t usz) = nullptr;
    bool (*startRecording)(CEventMngr* em, TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr) = nullptr;
};

// The geometry records are packed; members of them are aligned here so that
// code taking references to their fields reads aligned ints.
class TPaper : public IEventMngrOwner, public IStrokePaper, public Paper::IStrokeSetupPaper,
               public Paper::IPaintWindow, public IMaskOwner, public ILineEngine2Paper {
public:
    static constexpr int32_t kZoomStepCount = 17;
    static constexpr int32_t kZoomCacheCount = 8;
    static constexpr int32_t kGroupTableSize = 255;
    static const TFraction tblZoomStep[kZoomStepCount];
    static const TFraction tblZoomCache[kZoomCacheCount];

    // nullptr when a required manager cannot be made (the debug output says which).
    static std::unique_ptr<TPaper> Create(IDrawWindow* dw, const SPaperMakers* makers = nullptr);
    ~TPaper() override;
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;

    void setOwner(IDrawWindow* dw) { m_ownerDW = dw; }

    // ---- fields ----
    std::string m_filename;
    fptrDraw m_fnDraw = paperDraw::drawEntry2;
    ePaintLevel maxPaintLevel = PAINT_LEVEL_zB2;
    ePaintLevel actPaintLevel = PAINT_LEVEL_zB2;
    IDrawWindow* m_ownerDW = nullptr;
    bool bVisCanvasCol = true;
    bool bVisBGPat = false;
    uint32_t m_canvascolor = 0xFFFFFF;
    TPaperMode m_paperMode = PM_NORMAL;
    int32_t m_paperDPI = 0;
    alignas(4) sSize m_paperSize{0, 0};
    bool bVisMask = false;
    bool bEnbMask = false;
    bool m_noEventAddMode = false;
    bool m_lockedMode = false;
    bool m_ready = false;
    bool m_visGrid = false;
    alignas(4) sSize m_gridSize{25, 25};
    int32_t m_netID = 0;
    int32_t m_netConnect = 0;
    std::unique_ptr<CGradation> m_grad;
    int32_t m_dx = 0, m_dy = 0;
    int32_t m_vx = 0, m_vy = 0;
    alignas(4) TFraction FDisplayFraction{1, 1};
    float m_vr = 0;
    float m_vrX = 0, m_vrY = 0;
    float m_degree = 0;
    float m_sin = 0, m_cos = 1;
    std::unique_ptr<TTC> m_vram;
    // m_vram was just allocated and holds zeros nobody has read or written:
    // its first composition writes the canvas without reading the old alpha
    // (which is 0), so each fresh page is touched once, not twice.
    bool m_vramFresh = false;
    std::unique_ptr<TTC> m_rotation;
    std::unique_ptr<TTC> m_mixTC;
    std::unique_ptr<TMTC> m_preview;
    uint64_t m_pictureId = 0;
    sBox m_pictureChanged{};
    // What a held view still owes: paper boxes of the composed view and of
    // the paper preview, and thumbnail boxes per layer (a layer is looked
    // up among the paper's layers before it is touched).
    struct SHeldView {
        sBox view{}, preview{};
        std::vector<std::pair<const CLayerData*, sBox>> thumbs;
        bool on = false;
        bool whole = false;
        // into becomes the smallest box holding both; an empty b adds nothing.
        static void gather(sBox& into, const sBox& b);
    } m_held;
    bool bVisReverse = false;
    std::unique_ptr<CScaleImageTMTC> rotScaler;
    std::unique_ptr<CLayerMngr> layerMngr;
    std::unique_ptr<CMaskMngr> maskMngr;
    std::unique_ptr<TSelectMng> m_select;  // made by the version-1.1 loader only
    std::unique_ptr<CUndoMngrEx> undoMngrEx;  // nullptr: no document undo
    std::unique_ptr<CEventMngr> eventMngr;
    void* strokeMngr = nullptr;  // strokeMngr4 or strokeMngr5, by paint level
    std::unique_ptr<CStrokeMngr> strokeMngr4;
    CStrokeMngr5* strokeMngr5 = nullptr;
    bool m_bDirW = false;
    int32_t m_bDirWold = -1;
    alignas(4) sFPos m_lastPos{0, 0};
    TPaperChangeReadyState FOnChangeReadyState = nullptr;
    void* FOnChangeReadyStateData = nullptr;
    TSelectTransform* FFreeTransformer = nullptr;
    std::unique_ptr<TMTC> clipTempTC;
    // Read them through zoomCache, which first rebuilds what changed.
    std::array<std::unique_ptr<TMTC>, kZoomCacheCount> zoom_vramCaches;
    // The paper's box changed since each cache was last rebuilt (empty: none).
    std::array<sBox, kZoomCacheCount> m_zoomStale{};
    std::array<SLyrGrpAttr, kGroupTableSize> tblLyrGrpAttr{};

    // ---- accessors ----
    int32_t ActiveLayer() const override { return layerMngr->curIndex; }
    int32_t MaxLayer() const { return layerMngr->getLayerCount() - 1; }
    int32_t getLayerCount() const { return layerMngr->getLayerCount(); }
    bool getMaxSize(psSize size) const;
    TFlowImage* getActiveFlow() const;
    bool isUndoEnable() const;
    IPenShapeObj* GetActivePenShapeObj() override;
    bool isVramDirty() const { return m_visGrid; }
    bool isIndexValid(int32_t idx) const { return layerMngr->chkIndex(idx); }
    bool isLayerMaskProtected(int32_t idx) const;
    CLayerData* getLayerData(int32_t idx) const { return layerMngr->getLayer(idx); }
    CLayerData* getActiveLayerData() const { return layerMngr->getLayer(layerMngr->curIndex); }
    // The stroke settings in use (the player's while the window plays back).
    TStroke* getActiveStroke();
    bool isDrawProcNew() const override { return m_fnDraw != paperDraw::drawEntry; }
    bool eventPlaying() const { return m_ownerDW && m_ownerDW->eventPlaying(); }
    // The paper's own recorder is playing a stream back: its stroke, nib and
    // renderers stand in for the palette's.
    bool playerActive() const;

    // ---- work image ----
    bool setFlow(TFlowImage* flow, int32_t index, bool force);
    void RefreshFlow(TFlowImage* flow, int32_t index, bool f2l);
    void RefreshFlow(TFlowImage* flow, int32_t index, const sRect* r, bool f2l);
    bool bltToLayer(int32_t idx, const TMTC* src, int32_t dx, int32_t dy, uint32_t alpha);
    bool bltToLayer(int32_t idx, const TMTC* src, const TPoint* dpos, const sBox* box, uint32_t alpha);
    bool bltFromLayer(TMTC* dst, int32_t idx, int32_t dx, int32_t dy, uint32_t alpha, bool fast);
    bool bltFromLayer(TMTC* dst, int32_t idx, const TPoint* dpos, const sBox* box, uint32_t alpha, bool fast);

    // The palette's gradient kind, mapping and repetition applied to the
    // document gradient (the player's while the window plays back comes with
    // the player).
    void dispatchGradType();

    // ---- view state ----
    void SetDrawPoint(int32_t dx, int32_t dy);
    void SetViewPoint(int32_t vx, int32_t vy);
    void SetViewRotPoint(float x, float y);
    void SetViewDegree(float deg);
    void SetViewRot(float rot);
    void AddViewRotPoint(float x, float y);
    void SetGrid(bool vis, int32_t w, int32_t h, bool mk);
    void dispatchGridSize(bool mk);
    bool switchVisCanvasColor(bool sw, bool bg, bool updt);
    bool switchVisCanvasColor(bool sw);
    bool switchVisBGPattern(bool bg);
    std::string GetCaption() const;

    // ---- setup events ----
    bool eventEditCreate(const std::string& name, TFlowImage* flow, int32_t pw, int32_t ph, int32_t lw, int32_t lh,
                         int32_t dpi, bool ctp, bool ltp);
    bool EventEditCreate(const std::string& filename, TFlowImage* flow, int32_t x, int32_t y, int32_t dpi, bool ctp,
                         bool ltp);
    // Refused (false, nothing changed) for a side below 1 or at or above
    // 32768, or w x h x 4 at or above 2^31: the 16.16 renderers and the
    // flat images cannot hold more.
    bool changePaperSize(TFlowImage* flow, int32_t w, int32_t h);
    static bool isPaperSizeValid(int32_t w, int32_t h);
    int32_t CreateLayer(int32_t idx, int lm, uint8_t trans, bool vis);
    int32_t CreateLayer(int32_t idx, int32_t w, int32_t h, int lm, uint8_t trans, bool vis);
    bool DeleteLayer(int32_t index);
    bool setActiveLayer(TFlowImage* flow, int32_t idx);
    // Stores the canvas colour and recomposes.
    void changePaperColor(uint32_t col);
    bool EventLayerActive(TFlowImage* flow, int32_t idx);
    // The user makes a layer active (the layer panel): no event of its own,
    // but the target goes into the stream's end at once, as the view's
    // toggles do, so that a replay that ends here ends on that layer.
    bool doLayerActive(TFlowImage* flow, int32_t idx);
    void dispatchView(int32_t idx);
    void dispatchView(int32_t idx, const sRect& r);
    void dispatchViewFast(int32_t idx, const sRect* r, bool prv);
    bool dispatchLayerView(int32_t idx, bool prv);
    void eventBeginRecording();
    void changeReadyState(bool ready);
    void setModified();

    // ---- zoom ----
    float GetZoomScale() const;
    float SetZoomFraction(int32_t Numerator, int32_t Denominator);
    bool CanZoomIn() const { return GetZoomScale() < 16.0f; }
    bool CanZoomOut() const { return GetZoomScale() > 1.0f / 16.0f; }
    void ZoomIn();
    void ZoomOut();
    void ZoomReset() { SetZoomFraction(1, 1); }
    bool isZoomSimple() const;
    bool isRotSimple() const;
    bool nowSmoothZoom() const;
    bool NeedAntiAliasing() const;
    int32_t getUseZoomCacheIndex() const;
    bool chkZoomCache() const { return getUseZoomCacheIndex() >= 0; }
    bool NeedZoomCache() const { return chkZoomCache(); }

    // ---- positions ----
    void GetViewCenter(int32_t cw, int32_t ch, int32_t& mx, int32_t& my) const;
    void rotPos(sFPos& pos) const;
    void rotPos(sFPos& dst, const sFPos& src) const;
    void CursorCorrection(int32_t clw, int32_t clh, float& mx, float& my) const;
    void convToViewPos(sFPos& pos) const;
    void convToViewPos(TPoint& pos) const;
    TPoint getLayerOfs(int32_t idx) const;
    void convLayerPosToVramPos(int32_t idx, TPoint& pos) const;
    void convVramPosToLayerPos(int32_t idx, TPoint& pos) const;
    void convVramPosToLayerPos(int32_t idx, float& x, float& y) const override;
    CBlockVMTC* getLayerImage(int32_t idx) const override
    {
        const CLayerData* ld = getLayerData(idx);
        return ld ? ld->imageTC : nullptr;
    }

    // ---- composition ----
    void UpdateVRAM(bool grid, bool updateCache);
    void UpdateVRAMPart(const sBox& box, bool grid, bool updateCache);
    void UpdateVRAMPart(int32_t x, int32_t y, int32_t w, int32_t h, bool grid, bool updateCache);
    void fillCanvasColor(TMTC* tc, const sBox& box) const;
    uint8_t updtGrpLyrTbl(int32_t idx);
    int32_t getClippingLayerCount(int32_t idx) const { return layerMngr->countClipMember(idx); }
    bool isClippingLayer(int32_t idx) const { return layerMngr->isClippingLayer(idx); }
    bool isClippingGroup(int32_t idx) const { return layerMngr->isClippingGroup(idx); }
    bool resizeClippingImage(int32_t w, int32_t h);
    bool updateClippingImage(int32_t idx, const sBox& box);
    bool updateClippingImage(TMTC* clipBaseImage, int32_t idx, const sBox& box);
    bool updateClippingImage_inFlow(TMTC* flow, int32_t idx, const sBox& box, int32_t act);
    // The two halves of updateClippingImage_inFlow: whether the clipping
    // group at idx is composed through the clip image for box, and the fill
    // of that image's part within box (only that part's rows are written).
    bool clippingImageApplies(int32_t idx, const sBox& box) const;
    void fillClippingImage(TMTC* flow, int32_t idx, const sBox& box, int32_t act);
    void drawOptionalImage();
    void drawOptionalImage(const sBox& box);

    // ---- zoom caches ----
    bool resizeZoomCache(int32_t w, int32_t h);
    void clearZoomCache();
    void updateZoomCache();
    void updateZoomCache(const sBox& srcBox);
    // From the canvas image these note the changed box and rebuild nothing;
    // from another source they rebuild every cache at once.
    void updateZoomCache(const sBox& srcBox, const TMTC* src);
    // Zoom cache ci (nullptr past the table), up to date with the canvas image.
    TMTC* zoomCache(int32_t ci);

    // ---- window drawing ----
    void updateViewPart(IDrawWindow* wnd, const sRect* r);
    void updateViewPart(IDrawWindow* wnd, int32_t left, int32_t bottom, int32_t right, int32_t top);
    void makeRotVRAM2();
    void blitVRAM();
    void UpdateView(bool mk);
    void invalidateView(bool clr);
    bool useZoomCache(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom);
    bool stretchZoomRot2(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO, const sBox& bx,
                         float rot, float zoom, uint32_t ocol);
    bool stretchZoomRotRev2(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO, const sBox& bx,
                            float rot, float zoom, uint32_t ocol);
    bool stretchZoomRotMix2(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                            uint32_t ocol);
    bool stretchZoomRotRevMix2(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot,
                               float zoom, uint32_t ocol);

    // ---- previews ----
    // rowOnly: only the layer's pixels changed, so the palette redraws that
    // layer's row of its list alone; otherwise it refreshes the whole panel.
    void PreviewRefresh(bool vramonly, int32_t layer, const sBox& box, bool rowOnly = false);
    void PreviewRefresh(bool vramonly, int32_t layer);
    // After a stroke: its box comes in its layer's pixels (as strokeEnd
    // gives it), the thumbnail and the preview are laid out in the paper's;
    // the palette redraws the layer's row alone.
    void strokePreviewRefresh(int32_t layer, const sBox& layerBox);
    void makePreviewImage(const sBox& box);
    // The part of a reduced copy of the composed image that a change of the
    // paper's box reaches, redrawn from m_vram: the area average of its
    // source pixels, over the checkerboard (or white) where the canvas is
    // hidden. dst may have any size; the navigator preview is one.
    void reducePicture(TMTC& dst, const sBox& paperBox);

    // ---- what changed in the composed image ----
    // Each composition (and the view while painting) adds its box; a reader
    // that keeps its own copy (the navigator) takes the union gathered since
    // it last looked, and redraws that part only, or nothing. pictureId
    // tells papers apart, also one made where another was freed.
    uint64_t pictureId() const { return m_pictureId; }
    sBox takePictureChanges();
    void notePictureChanged(const sBox& b);
    void updatePreview(int32_t idx);
    void updatePreview(int32_t idx, int32_t dx, int32_t dy, int32_t dw, int32_t dh);
    void updatePreviewAll();
    // A replay that nothing shows step by step holds the view back: the
    // per-dab recomposition, the paper preview and the layer thumbnails
    // only gather the boxes they would redraw, and showHeldView() redraws
    // each gathered box once from the paper as it then is. Releasing the
    // hold shows what was held.
    void holdView(bool hold);
    bool viewHeld() const { return m_held.on; }
    void showHeldView();
    // A change a window would redraw whole (a layer command's refresh).
    void holdWholeView() { m_held.whole = true; }

    // ---- IEventMngrOwner ----
    void* getStrokeMngr() override { return strokeMngr; }
    IPenRender* getActivePenRender() override;
    IPenRender5* getActivePenRender5() override;
    TColor32 getCanvasColor() const override { return m_canvascolor; }
    bool getVisCanvasCol() const override { return bVisCanvasCol; }
    bool getVisBGPat() const override { return bVisBGPat; }
    bool getEnbMask() const override { return bEnbMask; }
    void getGradationFX(TPoint& p0, TPoint& p1) const override;
    void getGradType(evBrush::SGradAttr& attr) const override;
    int32_t getActiveMaskIndex() const override { return maskMngr ? maskMngr->curIndex : -1; }
    evBrush::ePaintLevel getActPaintLevel() const override { return actPaintLevel; }
    bool switchPaintLevel(evBrush::ePaintLevel level) override;
    const SLayerAttr* getLayerAttr(int32_t index) const override { return getLayerData(index); }
    bool getLayerImageSize(int32_t index, sSize& size) const override;

    // ---- IStrokePaper, IStrokeSetupPaper ----
    int32_t getStrokeLayerMode(int32_t index) const override;
    bool hasLayers() const override { return getLayerCount() > 0; }
    bool activeLayerProtected() const override { return isLayerMaskProtected(ActiveLayer()); }
    bool playsBackLevel1() const override { return eventPlaying() && !isDrawProcNew(); }

    // ---- IPaintWindow ----
    const Paper::IPaintMask* activeMask() const override;
    TPoint maskOffset() const override;
    const Paper::IScreenTone* toneMngr() const override;
    sRGBA calcGradColor(int32_t x, int32_t y) const override;

    // The paper as its undo records see it.
    IUndoPaper* undoView() { return m_undoView.get(); }

    // ---- IMaskOwner ----
    sSize getPaperSize() const override { return m_paperSize; }
    IAntView* getAntView() const override { return m_antView.get(); }

private:
    explicit TPaper(IDrawWindow* dw);
    std::unique_ptr<IAntView> m_antView;
    std::unique_ptr<TPaperUndo> m_undoView;
    void composeOverCanvas(const sBox& box);
    void composeKeepAlpha(const sBox& box);
    void drawView(const sRect& r);
    void drawRotPart(const sRect& r, bool mirror);
    void rebuildZoomCache(int32_t k, const sBox& srcBox, const TMTC* src);
    void mixBackground(TMTC* tc, const sRect& r, TPoint anchor) const;
    // reducePicture for a box of dst already worked out.
    void reduceCovered(TMTC& dst, const sBox& dstBox);
    bool pointSampleCheck(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                          uint32_t ocol, bool mirror) const;
    // With area (a box of src), only the pixels that a change inside it can
    // alter are drawn. stretchSmooth takes the changed box of the paper and
    // turns it into the zoom cache's pixels when it reads one.
    bool areaSampleCheck(TMTC* dst, const TMTC* src, const TPoint& srcO, const sBox& bx, float rot, float zoom,
                         uint32_t ocol, bool mirror, const sBox* area);
    bool stretchSmooth(TMTC* dst, const TMTC* src, CScaleImageTMTC* scale, const TPoint& srcO, const sBox& bx,
                       float rot, float zoom, uint32_t ocol, bool mirror, bool mix, const sBox* changed = nullptr);

    // ==== painting and undo (paper_stroke.cpp, paper_undo_steps.cpp) ====
public:
    struct SPaperGlue;
    struct SPaperGlueFree {
        void operator()(SPaperGlue* g) const;
    };
    // Made on first use.
    SPaperGlue& glue();

    // ---- paint levels ----
    void changeDrawProc(fptrDraw fn, ePaintLevel lv);
    void setDrawProcOld();
    void setDrawProcZB2();
    void setDrawProcZB4();
    void setDrawProcZB5();
    // The whole level switch: a level without engines, or level 1, is
    // refused; the draw procedure and strokeMngr follow the level.
    bool changePaintLevel(ePaintLevel level);
    // Makes the engines of the newer levels; true when both could be had.
    // Without the newest manager the paper goes up to level 4 only.
    bool startPaintModeZB5();
    void closePaintModeZB5();
    void changePaintModeZB1toZB2();
    void setActiveObject();
    void resetStrokeManagers();
    void dispatchStrokeMngr(bool act);
    void syncStroke();
    // Modes below LM_STD make layer idx wholly opaque (the oldest level has
    // no separate mask for them).
    void setOldMaskMode(int32_t idx, int lm);
    // On a level-1 paper: setOldMaskMode, and true.
    bool chkOldMaskMode(int32_t idx, int lm);

    // ---- strokes (x, y in paper pixels; undo: record and push undo data) ----
    // Each begin answers false, with nothing recorded and no stroke under
    // way, when its engine cannot start.
    bool EventStrokeBeginOld(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo);
    bool eventStrokeBegin(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo);
    bool EventStrokeAdd(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                        bool undo);
    bool EventStrokeEnd(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo);
    bool eventStrokeBegin4(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo);
    bool eventStrokeAdd4(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                         bool undo);
    bool eventStrokeEnd4(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo);
    bool eventStrokeBegin5(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo);
    bool eventStrokeAdd5(TFlowImage* flow, TStroke* stroke, float mx, float my, float Press, IDrawWindow* handle,
                         bool undo);
    bool eventStrokeEnd5(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo);
    // The level's begin, add and end, by actPaintLevel.
    bool strokeBegin(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo);
    bool strokeAdd(TFlowImage* flow, TStroke* stroke, float x, float y, float p, IDrawWindow* handle, bool undo);
    bool strokeEnd(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo);
    bool nowStroking() const;
    int32_t cntStroking() const;

    bool Draw(TFlowImage* flow, TStroke* stroke);
    bool Draw2(TFlowImage* flow, TStroke* stroke);
    bool Draw4(TFlowImage* flow, TStroke* stroke);
    bool Draw5(TFlowImage* flow, TStroke* stroke);
    bool isUsingAlphaPaint(const TStroke* stroke) const;
    bool effectAlphaPaint(TFlowImage* flow, TStroke* stroke, const sBox& box);
    bool flowBltAlphaStd(TFlowImage* flow, TStroke* stroke, const sBox& box);
    bool flowBltAlphaBlur2(TFlowImage* flow, TStroke* stroke, const sBox& box);
    // As flowBltAlphaStd with the layer mode's neutral colour; the alpha is
    // erased unless the stroke protects transparency.
    bool flowBltAlphaEraseMask(TFlowImage* flow, TStroke* stroke, const sBox& box);
    // The work-alpha write-back of levels 1 and 2 (by draw mode) and of
    // levels 4 and 5 (by the renderer's mode).
    bool flowBltAlphaZB2(TFlowImage* flow, TStroke* stroke, const sBox& box);
    bool flowBltAlphaZB4(TFlowImage* flow, TStroke* stroke, const sBox& box);
    int getStrokeLM(const TStroke* stroke) const;
    // Recomposes a paper box with the work image standing in for its layer,
    // then the zoom caches and the window over it.
    void updateStrokeView(TFlowImage* flow, TStroke* stroke, const sBox& box, IDrawWindow* handle);

    // ---- the document gradient ----
    // Points in pixels, taken to 16.16 (fractions rounded to even); a point
    // whose 16.16 form does not fit leaves the gradient as it was.
    bool setGradation(const TPoint* p0, const TPoint* p1);
    bool setGradation(const sFPos* p0, const sFPos* p1);
    void setGradationFX(const TPoint& p0, const TPoint& p1);
    // Takes the current colour group, then the kind, mapping, repeat mode and count.
    bool setGradType(eGradType gt, eGradMap gm, eGradRep gr, int32_t rep);
    void dispatchDefaultGradType();
    // The kind, mapping and repetition, the line placed again under them;
    // false, nothing changed, for refused values.
    bool applyGradKind(int32_t gt, int32_t gm, int32_t gr, int32_t rep);
    // The colours the document gradient paints with: the player's while it
    // plays, else the main window's current gradient, else the palette's.
    const CColorSlotGroup* getCurGradColorGroup() const;
    // Before a gradient fill, figure or stroke paints (and records its
    // status): the gradient takes those colours and the recorder the main
    // window's gradient set; live without a palette also the main window's
    // kind, mapping and repetition.
    void syncGradation();
    // Points the recorder at the main window's gradient set; answers it.
    IGradMngr* bindRecorderGradMngr();

    // ---- undo ----
    // Makes the document undo manager when the paper has none (limits from
    // the profile); false when it cannot.
    bool makeUndoMngrEx();
    bool isUsingNewUndo() const { return undoMngrEx != nullptr; }
    bool pushUndo(int32_t idx, udCmdName cn);
    bool pushUndo(CLayerData* ld, udCmdName cn);
    bool pushUndo(CLayerData* ld, const sBox& box, udCmdName cn);
    bool pushUndo(CLayerData* ld, UDATA val1, UDATA val2, udCmdName cn);
    bool pushUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
    bool UndoStock(int32_t index, udCmdName udcn);
    bool undoStockPart(int32_t index, const sBox& box, udCmdName udcn);
    bool UndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, udCmdName udcn);
    bool orgUndoStock(int32_t index) { return UndoStock(index, udcnImageBox); }
    bool orgUndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        return UndoStockPart(index, x, y, w, h, udcnImageBox);
    }
    bool CanLayerUndo(int32_t index) const;
    bool canLayerRedo(int32_t idx) const;
    bool eventLayerUndo(TFlowImage* flow, int32_t index, sRect& rect);
    bool eventLayerRedo(TFlowImage* flow, int32_t index, sRect& rect);
    void disposeRedo();
    void disposeUndoAll();
    void EventEditUndoDispose();
    bool dispatchUndoCount();
    // The version-1.1 per-layer undo into the work image (no recorder step).
    bool orgEventLayerUndo(TFlowImage* flow, int32_t index, IDrawWindow* handle, bool event, sRect& rect);
    // Memory for the status bar: the layer's own history, all history, and
    // W x H x 9 + layers + rotated and mixing view images + masks + history
    // (layer and undo receive their parts). Counted in 64 bits.
    int64_t UndoBufferSize(int32_t index) const;
    int64_t calcUndoMemSize() const;
    int64_t UsedMemory(int64_t& layer, int64_t& undo) const;

    // ==== document and layer events (paper_doc_events.cpp,
    // paper_layer_events.cpp, paper_merge_events.cpp) ====
    // Called live (undo true) each records its packet, pushes its undo record
    // and applies, in the order its comment gives (R record, U undo push,
    // A apply); with undo false it only applies (the player's calls). Every
    // index, size and mode is checked here, because the player hands them on
    // from a stream. The stream never keeps an event the document did not
    // receive: a method that fails after recording withdraws its unit, and one
    // whose packet cannot be written changes nothing. A complex undo record
    // that cannot be pushed after the stack changed clears the history.

    // ---- document events ----
    bool EventEditPC(uint32_t color, bool undo);  // R U A
    // Always recorded; all: every layer, else the visible ones.
    bool EventEditUpsideDown(TFlowImage* flow, bool all);
    bool EventEditMirror(TFlowImage* flow, bool all);
    bool EventEditNegaPosi(TFlowImage* flow, bool all);
    bool EventEdit180(TFlowImage* flow, bool all);
    // cn: one of the udcnCmdVis commands. R U A.
    bool eventAllLayerCmd(TFlowImage* flow, udCmdName cn, bool undo);
    bool eventVisLayerCmd(TFlowImage* flow, udCmdName cn, bool undo);
    // cn: udcnCmdFlipLR, FlipTB, Rot180 or Not, on the whole image. A R U.
    bool eventLayerCmd(TFlowImage* flow, int32_t index, udCmdName cn, bool undo);
    bool orgEventLayerUpsideDown(TFlowImage* flow, int32_t index, bool undo);
    bool orgEventLayerMirror(TFlowImage* flow, int32_t index, bool undo);
    bool orgEventLayerNegaposi(TFlowImage* flow, int32_t index, bool undo);
    bool orgEventLayer180(TFlowImage* flow, int32_t index, bool undo);
    // Inside the enabled rectangle of mask midx (-1 the active one), else
    // eventLayerCmd. noprt: alpha follows the command. R U A.
    bool eventLayerCmdEx(TFlowImage* flow, int32_t idx, int32_t midx, udCmdName cn, bool noprt, bool undo);
    bool eventLayerFlipLR(TFlowImage* flow, int32_t idx, bool undo);
    bool eventLayerFlipTB(TFlowImage* flow, int32_t idx, bool undo);
    bool eventLayerNega(TFlowImage* flow, int32_t idx, bool undo);
    bool eventLayerRot180(TFlowImage* flow, int32_t idx, bool undo);
    // A new layer replaces the old one. A R U.
    bool eventLayerRotate90(TFlowImage* flow, int32_t idx, bool right, bool undo);
    bool eventLayerRotate(TFlowImage* flow, int32_t idx, float deg, bool undo);
    bool eventLayerRotate2(TFlowImage* flow, int32_t idx, float deg, bool undo);
    bool eventLayerZoom(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo);
    bool eventLayerZoom2(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, bool undo);
    bool EventLayerClear(TFlowImage* flow, int32_t index, bool undo);  // R U A
    bool CopyLayer(int32_t src, int32_t dest);
    bool ClearLayer(int32_t index, const sBox& box);
    void fillLayerMask(int32_t idx, uint32_t val);
    bool ResizePreview(int32_t index);

    // ---- layer events (none marks the document modified) ----
    // idx < 0: the active layer; val < 0 toggles, 0 off, above 0 on. R U A.
    bool eventLayerMaskProtected(int32_t idx, int32_t val, bool undo);
    bool eventLayerAdd(TFlowImage* flow, int lm, bool undo);
    // idx: the insert position 0..count. R A U.
    bool eventLayerAdd(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, int lm, uint8_t trans, bool vis,
                       bool undo);
    // str: the title, nullptr for the default caption. R A U.
    bool eventLayerAddEx(TFlowImage* flow, int32_t idx, int32_t w, int32_t h, int lm, uint32_t trans, uint32_t col,
                         const std::u16string* str, bool vis, bool undo);
    bool EventLayerDelete(TFlowImage* flow, int32_t index, bool undo);  // R U A
    bool eventLayerCopy(TFlowImage* flow, int32_t index, bool undo);    // R A U
    bool EventLayerInsert(TFlowImage* flow, int32_t src, int32_t dst, bool undo);  // R A U
    bool eventLayerName(TFlowImage* flow, int32_t idx, const std::u16string& name, bool undo);  // R U A
    bool EventLayerVisible(int32_t index, bool vis, bool undo);      // R U A
    bool EventLayerTrans(int32_t index, int32_t alpha, bool undo);   // R U A; alpha 0..255
    bool eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo);
    bool EventLayerMode(int32_t index, int32_t mode, bool undo);
    bool eventLayerVisOnly(int32_t idx, bool undo);
    bool eventLayerVisAll(int32_t idx, bool vis, bool undo);
    bool eventLayerVisFlip(int32_t idx, bool undo);
    // One more layer fits, and chklm (when >= 0) is a blend mode.
    bool CanLayerAdd(int32_t chklm) const;
    bool CanLayerDelete() const { return getLayerCount() > 1; }
    bool chgGroupLevelOnInsertLayer(int32_t idx);
    int32_t getVisibleLayerCount() const { return layerMngr->getVisibleCount(); }
    void SetLayerTrans(int32_t index, uint8_t alpha);
    // The paper rectangle grown by each layer of the range (whose visibility
    // equals vis); answers how many were taken.
    int32_t findMaxRect(sRect& ar) const;
    int32_t findMaxRect(int32_t idx, int32_t cnt, sRect& ar) const;
    int32_t findMaxVisRect(sRect& ar, bool vis) const;
    int32_t findMaxVisRect(int32_t idx, int32_t cnt, sRect& ar, bool vis) const;

    // ---- merging, pasting and moving (each marks the document modified) ----
    bool canBindLayerAll(int32_t& top, bool tp, int32_t ver) const;
    bool eventBindLayerAll(TFlowImage* flow, bool tp, int32_t ver, bool undo);  // A R A U
    bool CanLayerCombLower(int32_t index);
    bool EventLayerCombLower(TFlowImage* flow, int32_t index, bool undo);             // R U A
    bool eventLayerBindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool undo);  // R U A
    // From the platform clipboard: its image, and the layer header and title
    // when this program put them there.
    bool eventPasteNewLayer(TFlowImage* flow, bool undo);
    // tc: the image (its sides within the core's limits); hdr may be nullptr.
    // A R U.
    bool eventPasteNewLayer(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam,
                            bool undo);
    bool eventPasteNewLayerA(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam,
                             bool undo);
    // rowsTaken, when given, hears of each band of tc's rows once the layer
    // holds it, so that a caller done with the picture may let them go.
    bool eventLayerPaste(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr,
                         const char16_t* name, bool undo,
                         const std::function<void(int32_t y0, int32_t y1)>& rowsTaken = {});  // R U A
    bool eventLayerPasteA(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr,
                          const char16_t* name, bool undo);
    // Bit 0: the moved layer no longer covers the paper across, bit 1 down.
    int32_t calcLayerMoveState(const CLayerData* ld, int32_t dx, int32_t dy) const;
    bool eventLayerMove(TFlowImage* flow, int32_t index, int32_t dx, int32_t dy, bool undo);  // A R U
    bool eventLayerMoveEx(TFlowImage* flow, int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver,
                          bool undo);  // A R U
    bool moveSelect(int32_t midx, TPoint ofs, bool updt);
    bool eventLayerSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, TPoint ofs, bool undo);
    bool eventLayerSelectMoveEx(TFlowImage* flow, int32_t idx, int32_t midx, int32_t t, TPoint ofs, bool undo);
    bool eventLayerCutOutside(TFlowImage* flow, int32_t idx, bool undo);  // A R U
    // The layer a move of state t (calcLayerMoveState) grows into, as the
    // growing moves build it; nullptr when it cannot be made.
    std::unique_ptr<CLayerData> makeGrownMovedLayer(CLayerData& ld, int32_t t, int32_t dx, int32_t dy,
                                                    int32_t ver) const;
    static bool isMoveInRange(int32_t dx, int32_t dy);

    // ---- layer groups, clipping groups, split and cut, free transform
    // (paper_group_events.cpp, paper_split_events.cpp, paper_transform_events.cpp) ----
    // A group is a head layer and the run above it at deeper group levels.
    // Each event marks the document modified (except eventLayerGroupInsert,
    // whose caller does). Counts and indices are checked here: the player
    // hands them on from a stream.
    bool hasLayerGroup() const;
    // Members + 1 (at least 1).
    int32_t getLayerGroupCount(int32_t idx) const;
    int32_t getActiveLayerGroupCount() const { return getLayerGroupCount(ActiveLayer()); }
    bool canGroup(int32_t idx, bool _in, bool mk) const;
    bool canGroup(bool _in, bool mk) const { return canGroup(ActiveLayer(), _in, mk); }
    bool canLayerGroupBind(int32_t idx) const;
    bool canGroupDelLayers(int32_t idx) const;
    // One level into or out of a group, with the layer's members. A R U.
    bool eventLayerGroup(TFlowImage* flow, int32_t idx, bool _in, bool undo);
    // cnt layers from idx (cut to the stack). R U A.
    bool eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo);
    // The cnt layers of the group at src moved to dst (0..count). R A U.
    bool eventLayerGroupInsert(TFlowImage* flow, int32_t src, int32_t cnt, int32_t dst, bool undo);
    // The head goes, its members step one level out. R U A.
    bool eventLayerGroupDelete(TFlowImage* flow, int32_t idx, bool undo);
    // The group's cnt layers merged into one. A R A U.
    bool eventLayerGroupBind(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo);
    // cnt layers from idx deleted. R A U.
    bool eventGroupDelLayers(TFlowImage* flow, int32_t idx, int32_t cnt, bool undo);
    // cnt layers from idx moved on the paper by ofs (with mask midx's
    // selection in the second form). R A U.
    bool eventLayerGroupMove(TFlowImage* flow, int32_t idx, int32_t cnt, TPoint ofs, bool undo);
    bool eventLayerGroupSelectMove(TFlowImage* flow, int32_t idx, int32_t midx, int32_t cnt, TPoint ofs, bool undo);
    // A group head goes to the group event, any other layer to the plain one.
    bool doLayerDelete(TFlowImage* flow, int32_t idx, bool undo);
    bool doLayerVisible(int32_t idx, bool vis, bool undo);
    // Every group dissolved, group opacity kept in the layers (recorded).
    bool ungroupAllLayers();
    // Clipping to the layer below toggled. R U A.
    bool eventLayerClipping(int32_t idx, bool undo);
    // The clipping group of idx released / merged into its base. R U A / A R A U.
    bool eventReleaseClippingGroup(int32_t idx, bool undo);
    bool eventBindClippingGroup(int32_t idx, bool undo);

    // The selected part of layer idx (mask midx, -1 the current one) into a
    // new layer above it, cut from the source unless copy. A R U.
    bool eventSelectSplitLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo);
    // The selected part cleared from the layer; when recording it goes to the
    // clipboard first. R U A.
    bool eventEditCutLayer(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool canSplitLayerWithMask() const;
    // The layer cut by the mask on the platform clipboard: its image, its
    // header and title, and where the selection lay.
    bool copyLayerToClipboardWithMask(int32_t idx, int32_t midx);

    // Free transform: the window's transformer driven by the paper.
    bool canLayerTransform() const;
    bool doSelectTransform();
    bool doLayerTransform();
    void doTransformEnd(bool apply);
    void reloadFlowAfterTransform();
    void doTransformDragStart(const sFPos& pos);
    void doTransformDrag(const sFPos& pos, float dx, float dy);
    void doTransformDragEnd();
    void doTransformKeyMove(const TPoint& ofs);
    void cannotTransformDialog();
    // A recorded transform replayed (code 32 selection, 56 layer, 57 both).
    bool eventFreeTransform(const sFPos& topleft, const sFPos& topright, const sFPos& bottomright,
                            const sFPos& bottomleft, bool simple, uint8_t code);
    // Undo data of a transform's apply, pushed before the new state goes in.
    bool pushUndoFreeLyrAndMaskTrans(int32_t lyrIdx, int32_t maskIdx);
    bool pushUndoFreeLyrTrans(int32_t index, const sBox& box);
    bool pushUndoFreeMaskTrans(CMaskData* bkupMask, int32_t lyrIdx, int32_t maskIdx, int32_t maskUniqueID);
    void calcViewBox(sBox& dbox, const sBox& sbox) const;

private:
    bool startTransform(bool withImage);
    bool moveGroup(TFlowImage* flow, int32_t idx, int32_t m, int32_t cnt, TPoint ofs, bool undo);
    // nl in place of the cnt layers from idx, which go to a cn record
    // (n1 cnt); nl becomes active.
    void putMergedRun(TFlowImage* flow, int32_t idx, int32_t cnt, std::unique_ptr<CLayerData> nl, bool undo,
                      udCmdName cn, UDATA n2, UDATA n3);

public:

    // ==== version-1.1 image files and event streams (paper_analyze.cpp) ====
    // Reads a .qzb file into this new paper: its layers, and its event
    // section into event. True only when layer pixels were read; a file whose
    // structure is not sound warns (unknown format) and leaves the paper
    // untouched.
    bool LoadFromFile2(TFlowImage* flow, const std::string& filename, TEventPacket& event);
    // Not available: each warns and answers false.
    bool LoadFromFile(TFlowImage* flow, const std::string& filename);
    bool SaveToFile2(const std::string& filename, int32_t version, TEventPacket& event);
    // Decodes and applies the next instruction of event. True with nothing
    // done while the instruction is not yet whole; false at the end marker
    // or an opcode it cannot apply. inst: the first word read (a guard
    // marker when one came first). Strokes are recorded as level-1 strokes.
    bool EventAnalyze(TFlowImage* flow, TEventPacket& event, TStroke* stroke, IDrawWindow* handle, bool& refresh,
                      uint16_t& inst);
    // The layer operations only the decoder uses; none records.
    bool LayerCreate(const std::string& filename, TFlowImage* flow, int32_t width, int32_t height);
    bool orgEventLayerAdd(TFlowImage* flow, int lm);
    bool orgEventLayerDelete(TFlowImage* flow, int32_t index);
    bool orgEventLayerCopy(TFlowImage* flow, int32_t index);
    bool orgEventLayerMove(TFlowImage* flow, int32_t index, int32_t x, int32_t y);
    bool orgEventLayerFill(TFlowImage* flow, int32_t index, uint32_t color);
    bool orgEventLayerClearPart(TFlowImage* flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    bool orgEventLayerVisibleFlip(int32_t index);
    // place: a pgType placement (column order).
    bool orgEventEditResize(TFlowImage* flow, int32_t width, int32_t height, int32_t place);
    bool orgEventEditResolution(TFlowImage* flow, int32_t width, int32_t height);
    bool CanLayerCombine(int& firstMode, int32_t& firstLayer, int32_t& c) const;
    bool EventLayerCombine(TFlowImage* flow);

private:
    bool legacyBoxOrPolygon(TFlowImage* flow, int32_t idx, sBox box, const std::vector<TPoint>* poly, bool fill,
                            uint32_t color, IDrawWindow* handle);
    bool legacyRefresh(TFlowImage* flow, int32_t idx);
    bool replaceLegacyImages(TFlowImage* flow, int32_t width, int32_t height,
                             const std::function<bool(CLayerData&, CBlockVMTC&)>& draw);

public:

    // ---- canvas events (paper_canvas_events.cpp) ----
    // Each builds a new layer stack; the old one goes to a complex record when
    // recording with undo on, else every undo is disposed of. A stack that
    // cannot be built changes nothing and leaves no event.
    // place: 0..8 (column * 3 + row); ver: the copy-all flag. R A U.
    bool eventEditResize(TFlowImage* flow, int32_t w, int32_t h, int32_t place, int32_t ver, bool undo);
    // idx: the active layer recorded with the box (-1 allowed). A R U.
    bool eventEditCrop(TFlowImage* flow, int32_t idx, const sBox& box, bool undo, int32_t ver);
    // Fast reduction, area average, alpha-weighted area average. R A U.
    bool eventEditResolutionOld(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
    bool eventEditResolutionHQ(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
    bool eventEditResolutionHQ2(TFlowImage* flow, int32_t w, int32_t h, int32_t ver, bool undo);
    bool editResolution(TFlowImage* flow, int32_t kind, int32_t w, int32_t h, int32_t ver, bool undo);
    void keepOldStack(CLayerMngr* old, bool keep, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
    void afterCanvasChanged(TFlowImage* flow);
    // Every layer and the paper turned by 90 degrees (clockwise when right);
    // nothing changes when a turned image cannot be made. Also the undo step.
    bool doRot90(bool right);
    // Leaves marking the document modified to the caller. A R U.
    bool EventEditRotate(TFlowImage* flow, bool right, bool undo);
    // ---- selection, mask list and layer transparency events (paper_select_events.cpp) ----
    // Order per method: R record, U undo push, A apply. A method that applies
    // first takes its change back when its packet cannot be written. Mask
    // indices below 0 mean the current mask where a method says midx; mat is
    // an eMaskAddType (0..3), mlc an eMaskLayerConv (0..1).
    // The combination type the selection tools use for the keys held.
    static eMaskAddType maskAddTypeFromKeys(bool hasSelection, bool shift, bool ctrl, bool alt, bool oldShortCut);
    eMaskAddType getMaskAddType(bool shift, bool ctrl, bool alt, bool oldShortCut) const;
    bool hasActiveMaskImage() const;
    // Shapes in paper pixels (pixel centres inside), combined into the
    // current mask; both selection flags on. A R U; nothing filled: false.
    bool eventSelectRect(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, int32_t mat, bool undo);
    bool eventSelectEllipse(TFlowImage* flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1,
                            int32_t mat, bool undo);
    // n: 3..65535 points.
    bool eventSelectPolygon(TFlowImage* flow, int32_t idx, const sFPos* plist, int32_t n, int32_t mat, bool undo);
    bool eventSelectAll(TFlowImage* flow, int32_t idx, bool undo);     // A R U
    bool eventSelectDelete(TFlowImage* flow, int32_t idx, bool undo);  // A R U
    bool eventSelectInvert(TFlowImage* flow, int32_t idx, bool undo);  // A R U
    // One pixel grown (inf) or shrunk; the second form also grows the mask
    // image on each side where the selection touches its edge. A R U.
    bool eventSelectInflate(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo);
    bool eventSelectInflate2(TFlowImage* flow, int32_t idx, int32_t midx, bool inf, bool undo);
    // Answer the resulting flag. R U A.
    bool eventMaskVisible(bool sw, bool undo);
    bool eventMaskEnable(bool sw, bool undo);
    // The current mask's view position decreases by ofs. R U A.
    bool eventMoveActiveMask(TPoint ofs, bool undo);
    // The mask list; each change activates its resulting mask. A R U.
    bool eventSelectActivate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);  // R U A
    bool eventSelectInsert(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectDuplicate(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectRemove(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectCutOutside(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool eventSelectMove(TFlowImage* flow, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo);
    bool eventSelectBind(TFlowImage* flow, int32_t idx, int32_t dst, int32_t src, int32_t mat, bool undo);
    bool eventSelectName(TFlowImage* flow, int32_t idx, int32_t midx, const std::u16string& name, bool undo);  // R U A
    // A new mask from layer idx at midx + 1; with mad other than matNew and a
    // selection in mask midx, that selection combined with the layer's.
    bool eventSelectFromLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t mlc, int32_t mad, bool undo);
    // A layer's transparency: the mask copied in, filled with cc (0..255),
    // inverted. R U A.
    bool eventSelectCopyLayerMask(TFlowImage* flow, int32_t idx, int32_t midx, bool undo);
    bool eventLayerMaskFill(TFlowImage* flow, int32_t idx, uint32_t cc, bool undo);
    bool eventLayerMaskNega(TFlowImage* flow, int32_t idx, bool undo);
    // The work alpha (layer pixels, drawn by the text tool) combined into
    // the current mask with mat; no event of its own: the text tool passes
    // record, called with the coverage once the mask took it. box is not
    // used. A U.
    bool eventSelectText(TFlowImage* flow, int32_t idx, const sBox& box, int32_t mat, bool undo,
                         const std::function<bool(const TChannel&)>& record = {});
    // The mask m (negative: the active one) replaced by the box (0, 0, sz)
    // of ch, whose pixel (x, y) covers paper pixel (x - ofs.x, y - ofs.y);
    // record writes its event, undone as one mask replacement; the
    // selection is then enabled and shown. For the commands that compute a
    // whole new mask (colour range, expand and shrink).
    bool replaceSelectMask(int32_t idx, int32_t m, const TChannel* ch, sSize sz, TPoint ofs,
                           const std::function<bool()>& record, bool undo);

    // ---- fills, magic wand and seed fill (paper_fill_events.cpp) ----
    // Shapes in layer pixels are filled with the active stroke's colour (its
    // gradient when switched on) within the selection in force. undo pushes
    // the image record of the filled box, rec the event; a shape that fills
    // nothing answers false and leaves neither. R U A.
    bool eventFillAll(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec);
    // setonly: only the document gradient's line moves.
    bool eventLayerGradation(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool setonly,
                             bool undo);
    // Both corners included.
    bool eventFillRect(TFlowImage* flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool undo, bool rec);
    bool eventFillPolygon(TFlowImage* flow, int32_t idx, const sFPos* plist, int32_t n, bool undo);  // n 3..65535
    // ver 1: anti-aliased edge. Both corners included.
    bool eventFillEllipse(TFlowImage* flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1, bool undo);
    // From pos (layer pixels) by colour similarity, with the settings' limit
    // and sampling target: the region selected (combined with mat), or
    // filled / erased within the selection. A region needing more than
    // kSeedQueue waiting seeds is refused with a warning.
    bool eventMagicWand(TFlowImage* flow, int32_t idx, TPoint pos, int32_t mat, bool anti, bool undo);  // A R U
    bool eventSeedFill(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo);   // R U A
    // The steps after the region is found, the coverage already in the work
    // alpha (as the player places an alpha packet): layer pixels, or for the
    // Ex forms pixels of an image of size sz whose view position is ofs.
    bool __eventMagicWand_Old(TFlowImage* flow, int32_t idx, TPoint pos, int32_t mat, bool anti, bool undo);
    bool __eventMagicWandEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, int32_t mat, bool anti,
                            bool undo);
    bool __eventSeedFill_Old(TFlowImage* flow, int32_t idx, TPoint pos, bool anti, bool erase, bool undo);
    bool __eventSeedFillEx(TFlowImage* flow, int32_t idx, TPoint pos, TPoint ofs, sSize sz, bool anti, bool erase,
                           bool undo);
    // Deleting the selected part: the layer loses opacity in proportion to
    // the active selection's weight; a layer whose transparency is
    // protected is painted with color there instead. Refused without an
    // enabled selection holding pixels. R U A.
    bool eventDeleteSelected(TFlowImage* flow, int32_t idx, uint32_t color, bool undo, bool rec);
    // Text whose coverage the text tool left in the work alpha (layer
    // pixels, within box): painted with the active stroke into layer idx, or
    // made the selection (toMask, combined by mat). undo records the text
    // event with the font and text (and start, where the text begins), and
    // pushes the undo data; the work alpha is empty afterwards. R U A.
    bool eventTextDraw(TFlowImage* flow, int32_t idx, const sBox& box, bool toMask, int32_t mat,
                       const char16_t* text, const SLogFontW* lf, uint16_t spacing, uint16_t leading, bool undo,
                       TPoint start = {});
    // The flood filler's tolerance for a settings limit: 2 x limit x limit
    // of its low 16 bits, held below 2^31.
    static int32_t seedTolerance(int32_t limit);
    static constexpr int32_t kSeedQueue = 8192;

private:
    void refreshSelection();
    // old (the replaced mask) to a udcnMaskReplace record, or freed; when
    // the packet fails it is put back at m instead.
    bool commitMaskReplace(int32_t idx, int32_t m, CMaskData* old, const std::function<bool()>& record, bool undo);
    bool selectShape(TFlowImage* flow, int32_t idx, int32_t mat, const std::function<bool(TChannel&, sSize)>& fill,
                     const std::function<bool()>& record, bool undo);
    bool inflateSelect(int32_t idx, int32_t midx, bool grow, bool edges, bool undo);
    bool setMaskState(bool sw, bool enable, bool undo);
    bool listChanged(TFlowImage* flow, int32_t idx, int32_t result, const std::function<bool()>& record,
                     const std::function<void()>& takeBack, const std::function<bool()>& pushRecord, bool undo);
    bool insertOrDuplicateMask(TFlowImage* flow, int32_t idx, int32_t midx, bool dup, bool undo);
    bool alphaEvent(TFlowImage* flow, int32_t idx, udCmdName cn, const std::function<bool()>& record,
                    const std::function<bool(CLayerData&)>& apply, bool undo);
    // Fill helpers (paper_fill_events.cpp).
    bool fillCover(TFlowImage* flow, int32_t idx, const std::function<bool(TChannel&)>& cover,
                   const std::function<bool()>& record, bool undo, bool erase = false, bool opacityInCover = false);
    bool fillWhole(TFlowImage* flow, int32_t idx, uint32_t color, const std::function<bool()>& record, bool undo);
    bool applyCoverage(TFlowImage* flow, int32_t idx, const sBox& box, bool erase, bool opacityInCover = false);
    bool seedApply(TFlowImage* flow, int32_t idx, bool erase, const std::function<bool()>& record, bool undo);
    bool combineSelection(int32_t idx, const TChannel* ch, sSize sz, TPoint ofs, int32_t mat,
                          const std::function<bool()>& record, bool undo);
    bool makeViewImage(int32_t idx, int32_t target, TMTC& view);
    bool findRegion(int32_t idx, TPoint pos, int32_t target, int32_t limit, bool anti, bool inSelection, TChannel& ch);

public:

    // ---- shared by the event methods ----
    // False when recording and the packet could not be written.
    bool recorded(bool pushed) const;
    // Takes the unit just recorded off the stream again.
    void withdrawEvent();
    // After an undo push that followed a recorded event: when the manager
    // refused it while undo is on, the history is cleared so that the
    // recorder's top unit never meets another change's record.
    void alignAfterPush(bool pushed);
    // The complex push (pushUndoOrClearAll); false without a manager.
    bool pushStackUndo(CUndoObject* obj, udCmdName cn, UDATA n0, UDATA n1, UDATA n2, UDATA n3);
    // nl (refitted by the caller) takes layer idx's place; record writes the
    // packet, and the old layer goes to a cn record. A R U.
    bool replaceLayerEvent(TFlowImage* flow, int32_t idx, std::unique_ptr<CLayerData> nl, bool undo,
                           const std::function<bool()>& record, udCmdName cn);
    // The document marked modified, the work image reloaded and the view
    // recomposed after layer idx became a new object.
    void afterLayerReplaced(TFlowImage* flow, int32_t idx);

private:
    bool pasteNewLayer(TFlowImage* flow, const TMTC* tc, const SOlyHeader* hdr, const char16_t* nam, bool atTop,
                       bool undo);
    bool layerPaste(TFlowImage* flow, int32_t idx, const TMTC* tc, const SOlyHeader* hdr, const char16_t* name,
                    uint8_t code, bool undo, const std::function<void(int32_t, int32_t)>& rowsTaken = {});
    bool bindBelow(TFlowImage* flow, int32_t idx, int32_t ver, bool withVer, bool undo);

private:
    std::unique_ptr<SPaperGlue, SPaperGlueFree> m_glue;
    bool refreshAfterStep(TFlowImage* flow, int32_t idx, sRect rect, udUpdateType ut, bool redo);
    // After an undo or redo step: the active layer into the stream's end.
    void appendStepTarget();
    bool beginEngine(TFlowImage* flow, TStroke* stroke, float x, float y, float p, bool undo, ePaintLevel lv);
    bool addPoint(TFlowImage* flow, TStroke* stroke, float x, float y, float p, IDrawWindow* handle, bool undo,
                  ePaintLevel lv);
    bool endEngine(TFlowImage* flow, TStroke* stroke, IDrawWindow* handle, sBox& box, bool undo, ePaintLevel lv);
    // ==== end of painting and undo ====
};
