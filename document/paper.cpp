/*
 * Builds, tears down and serves one TPaper: construction, the accessors the recorder and stroke
 * engines call, transfers between the layers and the work image, and the view state. Create fills
 * in any missing maker from the defaults below, then makes the view images, the layer stack, the
 * masks, the optional undo manager and the recorder, in that order. It answers nullptr at the
 * first required part that fails. While the paper's recorder plays a stream, the stroke, nib, tone
 * set and renderers come from the player. Otherwise they come from the main window or palette held
 * in paperServices::paperEnv(). The view setters store scroll and rotation, with sine and cosine
 * cached for the position conversions.
 */
#include "document/paper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brush/tone_mngr.h"
#include "document/paper_ant_view.h"
#include "platform/debug_out.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace paperDraw {
// The draw procedure of each level paints the active work image with the active stroke.
bool drawEntry(TPaper& p) { return p.Draw(p.getActiveFlow(), p.getActiveStroke()); }
// Each entry asks for the flow and the stroke when it runs, so during playback getActiveStroke
// hands the engine the player's stroke rather than the palette's.
bool drawEntry2(TPaper& p) { return p.Draw2(p.getActiveFlow(), p.getActiveStroke()); }
bool drawEntry4(TPaper& p) { return p.Draw4(p.getActiveFlow(), p.getActiveStroke()); }
bool drawEntry5(TPaper& p) { return p.Draw5(p.getActiveFlow(), p.getActiveStroke()); }
}  // namespace paperDraw

namespace paperServices {
SPaperEnv& paperEnv()
{
    // A function-local static, made on the first call and shared by every paper in the process.
    static SPaperEnv env;
    return env;
}
}  // namespace paperServices

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer makes a paper for every input: its event store starts small and
// grows as the program's does.
constexpr int32_t kEventStoreBytes = 0x10000;
#else
// Passed to the event manager as its mlen (the store size); the unit size stays 0x10000 either
// way.
constexpr int32_t kEventStoreBytes = 0x100000;
#endif

CLayerMngr* makeLayerMngr(int32_t capacity) { return new CLayerMngr(capacity); }
CMaskMngr* makeMaskMngr(IMaskOwner* owner, int32_t capacity) { return new CMaskMngr(owner, capacity); }
CUndoMngrEx* makeUndoMngr(IUndoPaper* paper, CLayerMngr* stack, int32_t undo, int32_t redo, int32_t ext)
{
    return new CUndoMngrEx(paper, stack, undo, redo, ext);
}
CEventMngr* makeEventMngr(IEventMngrOwner* owner, uint32_t mlen, uint32_t usz)
{
    return new CEventMngr(owner, mlen, usz);
}
bool startEventMngr(CEventMngr* em, TStroke* strk, IToneMngr* tone, uint32_t bk, uint32_t fr)
{
    return em->startRecording(strk, tone, bk, fr);
}

int32_t profileUndoMax()
{
    const IAppProfile* p = paperServices::paperEnv().profile;
    // A paper made before a profile is set falls back to the built-in undo limit.
    return p ? p->undoMax() : paperServices::kDefaultUndoMax;
}

}  // namespace

TPaper::TPaper(IDrawWindow* dw) : m_ownerDW(dw)
{
    // Ids start at 1 and only increase, so no two papers of one run share one even when a new
    // paper reuses a freed one's address.
    static uint64_t s_next = 0;
    m_pictureId = ++s_next;
}

std::unique_ptr<TPaper> TPaper::Create(IDrawWindow* dw, const SPaperMakers* makers)
{
    // A local copy: null entries take the defaults, so a caller can replace just one maker and
    // keep the rest.
    SPaperMakers mk = makers ? *makers : SPaperMakers{};
    if (!mk.layerMngr) mk.layerMngr = makeLayerMngr;
    if (!mk.maskMngr) mk.maskMngr = makeMaskMngr;
    if (!mk.undoMngr) mk.undoMngr = makeUndoMngr;
    if (!mk.eventMngr) mk.eventMngr = makeEventMngr;
    if (!mk.startRecording) mk.startRecording = startEventMngr;
    const SPaperEnv& env = paperServices::paperEnv();

    std::unique_ptr<TPaper> p(new TPaper(dw));
    // If any view image throws, the half-built paper is freed through the unique_ptr; the
    // destructor resets only what exists.
    try {
        p->m_antView = std::make_unique<TPaperAntView>(*p);
        p->m_undoView = std::make_unique<TPaperUndo>(*p);
        // The document gradient on the palette's current colours and kind.
        p->m_grad = std::make_unique<CGradation>(env.tool ? env.tool->GetGradientSlots() : nullptr);
        // Needs m_grad already set; it applies the palette's kind, mapping and repetition, or
        // leaves the defaults when there is no palette.
        p->dispatchGradType();
        p->m_vram = std::make_unique<TTC>();
        p->m_rotation = std::make_unique<TTC>();
        p->m_mixTC = std::make_unique<TTC>();
        // The scaler holds raw pointers to m_vram and m_rotation, which is why the destructor
        // frees it before either of them.
        p->rotScaler = std::make_unique<CScaleImageTMTC>(p->m_vram.get(), p->m_rotation.get());
        p->m_preview = std::make_unique<TMTC>();
        p->clipTempTC = std::make_unique<TMTC>();
        for (auto& c : p->zoom_vramCaches) c = std::make_unique<TMTC>();
    } catch (...) {
        exUtils::debugOut("failed to create view images!");
        return nullptr;
    }

    // A throw is swallowed here; the null test below covers both a throw and a maker that answers
    // nullptr.
    try {
        p->layerMngr.reset(mk.layerMngr(24));
    } catch (...) {
    }
    if (!p->layerMngr) {
        exUtils::debugOut("failed to create layerMngr!");
        return nullptr;
    }
    try {
        p->maskMngr.reset(mk.maskMngr(p.get(), 16));
    } catch (...) {
    }
    // A mask manager holding no mask counts as a failure, the same as none at all.
    if (!p->maskMngr || !p->maskMngr->hasMask()) {
        exUtils::debugOut("failed to create maskMngr!");
        return nullptr;
    }
    // The document undo manager takes over the layers' own histories. Without
    // one the paper has no undo, which is legal.
    const int32_t undoMax = profileUndoMax();
    try {
        // Undo and redo depth both take the profile limit; the last argument is 32.
        p->undoMngrEx.reset(mk.undoMngr(p->m_undoView.get(), p->layerMngr.get(), undoMax, undoMax, 32));
    } catch (...) {
    }
    // A failure is only logged: Create goes on and the paper simply has no document undo.
    if (!p->undoMngrEx) exUtils::debugOut("failed to create undoMngrEx!");
    // Runs whether or not the document manager was made, so the layers never keep histories of
    // their own.
    p->layerMngr->freeUndoMngrAll();

    try {
        // A throw or a null answer is caught by the test below, as is a manager whose isInitOK
        // fails.
        p->eventMngr.reset(mk.eventMngr(p.get(), kEventStoreBytes, 0x10000));
    } catch (...) {
    }
    if (!p->eventMngr || !p->eventMngr->isInitOK()) {
        exUtils::debugOut("failed to create eventMngr!");
        return nullptr;
    }
    IMainWindow* mw = env.main;
    // Computed in 64 bits, so a profile limit near INT32_MAX cannot overflow; the result is at
    // least 8. Example: undoMax 100 gives 134, and undoMax -50 gives max(8, -16) = 8.
    const uint32_t depth = uint32_t(std::max<int64_t>(8, int64_t(undoMax) + 34));
    bool started = false;
    try {
        // With no main window, recording starts with a null stroke and a null tone manager.
        started = mk.startRecording(p->eventMngr.get(), mw ? mw->GetStroke() : nullptr,
                                    mw ? mw->getToneMngr() : nullptr, depth, depth);
    } catch (...) {
    }
    if (!started) {
        exUtils::debugOut("failed to start eventMngr!");
        return nullptr;
    }
    return p;
}

TPaper::~TPaper()
{
    m_ready = false;
    // Listeners hear that the paper is not ready before any of its parts are freed.
    if (FOnChangeReadyState) FOnChangeReadyState(this, false, FOnChangeReadyStateData);
    m_grad.reset();
    rotScaler.reset();
    m_vram.reset();
    m_rotation.reset();
    m_mixTC.reset();
    m_preview.reset();
    clipTempTC.reset();
    for (auto& c : zoom_vramCaches) c.reset();
    m_select.reset();
    // The undo manager was handed the layer stack, so it goes before layerMngr.
    undoMngrEx.reset();
    maskMngr.reset();
    layerMngr.reset();
    eventMngr.reset();
    // The engines go last: the recorder may still read them above.
    strokeMngr = nullptr;
    strokeMngr4.reset();
    m_antView.reset();
    m_undoView.reset();
}

// ---- accessors ----

bool TPaper::getMaxSize(psSize size) const
{
    // False for a null out-pointer or an empty stack. Layers without an image are skipped, so if
    // every layer lacks one the answer is {0, 0} with true.
    if (!size || getLayerCount() <= 0) return false;
    sSize m{0, 0};
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        const CLayerData* ld = getLayerData(i);
        if (!ld || !ld->imageTC) continue;
        m.x = std::max(m.x, ld->imageTC->imageSize.x);
        m.y = std::max(m.y, ld->imageTC->imageSize.y);
    }
    *size = m;
    return true;
}

// A headless paper (null owner) has no work image.
TFlowImage* TPaper::getActiveFlow() const { return m_ownerDW ? m_ownerDW->flowImage() : nullptr; }

bool TPaper::isUndoEnable() const
{
    return undoMngrEx && undoMngrEx->isUndoEnable();
}

// ---- during a playback the player's stroke, nib and renderers paint ----
bool TPaper::playerActive() const { return eventMngr && eventMngr->isPlaying() && eventMngr->getPlayStroke(); }

IPenShapeObj* TPaper::GetActivePenShapeObj()
{
    if (playerActive()) return eventMngr->getPlayPenShapeObj();
    // The window plays back, but not through this recorder: no nib at all rather than the
    // palette's.
    if (eventPlaying() && eventMngr) return nullptr;  // the player's nib comes with the player
    IToolPalette* t = paperServices::paperEnv().tool;
    return t ? t->GetPenNibObj() : nullptr;
}

// The player's tone set while it plays, else the palette's.
const Paper::IScreenTone* TPaper::toneMngr() const
{
    if (playerActive()) return eventMngr->getPlayToneMngr();
    if (eventPlaying()) return nullptr;
    IMainWindow* mw = paperServices::paperEnv().main;
    // Null when the main window's tone manager does not implement IScreenTone.
    return dynamic_cast<const Paper::IScreenTone*>(mw ? mw->getToneMngr() : nullptr);
}

bool TPaper::isLayerMaskProtected(int32_t idx) const
{
    const CLayerData* ld = getLayerData(idx);
    return ld && ld->maskProtected;
}

TStroke* TPaper::getActiveStroke()
{
    if (playerActive()) return eventMngr->getPlayStroke();
    // The owner is known to be non-null here, because eventPlaying tested it. Play kind 1 skips
    // the window's stroke, and a null play stroke falls through to the main window's.
    if (eventPlaying() && m_ownerDW->playKind() != 1) {
        if (TStroke* s = m_ownerDW->playStroke()) return s;
    }
    IMainWindow* mw = paperServices::paperEnv().main;
    return mw ? mw->GetStroke() : nullptr;
}

IPenRender* TPaper::getActivePenRender()
{
    if (playerActive()) return eventMngr->getPlayPenRender();
    IMainWindow* mw = paperServices::paperEnv().main;
    return mw ? mw->FpenRender() : nullptr;
}

IPenRender5* TPaper::getActivePenRender5()
{
    if (playerActive()) return eventMngr->getPlayPenRender5();
    IMainWindow* mw = paperServices::paperEnv().main;
    return mw ? mw->FPenRender5() : nullptr;
}

void TPaper::getGradationFX(TPoint& p0, TPoint& p1) const
{
    if (m_grad) {
        m_grad->getPosFX(p0, p1);
    } else {
        // Without a gradient both points read as the origin.
        p0 = p1 = TPoint{0, 0};
    }
}

void TPaper::getGradType(evBrush::SGradAttr& attr) const
{
    if (m_grad) {
        attr = m_grad->gradAttr;
    } else {
        // Without a gradient the caller gets the default attributes.
        gradate::initGradAttr(attr);
    }
}

bool TPaper::switchPaintLevel(evBrush::ePaintLevel level) { return changePaintLevel(level); }

bool TPaper::getLayerImageSize(int32_t index, sSize& size) const
{
    const CLayerData* ld = getLayerData(index);
    if (!ld || !ld->imageTC) return false;
    size = ld->imageTC->imageSize;
    return true;
}

int32_t TPaper::getStrokeLayerMode(int32_t index) const
{
    const CLayerData* ld = getLayerData(index);
    // -1 marks an invalid index.
    return ld ? int32_t(ld->mode) : -1;
}

const Paper::IPaintMask* TPaper::activeMask() const
{
    // A mask counts only while masking is enabled and the active mask holds data.
    if (!bEnbMask || !maskMngr) return nullptr;
    const CMaskData* md = maskMngr->getActiveMask();
    return md && md->hasMask() ? md : nullptr;
}

TPoint TPaper::maskOffset() const
{
    const CMaskData* md = maskMngr ? maskMngr->getActiveMask() : nullptr;
    const TPoint mv = md ? md->viewPos : TPoint{0, 0};
    const TPoint lv = getLayerOfs(ActiveLayer());
    // Mask position relative to the active layer. Example: mask at (10, 20) and layer at (4, 5)
    // gives (6, 15).
    return TPoint{mv.x - lv.x, mv.y - lv.y};
}

sRGBA TPaper::calcGradColor(int32_t x, int32_t y) const
{
    // Without a gradient every pixel gets the value-initialised colour.
    return m_grad ? m_grad->getColor(TPoint{x, y}) : sRGBA{};
}

// ---- work image ----

bool TPaper::setFlow(TFlowImage* flow, int32_t index, bool force)
{
    CLayerData* ld = getLayerData(index);
    if (!flow || !ld) return false;
    return flow->SetFlow(index, ld->imageTC, force);
}

void TPaper::RefreshFlow(TFlowImage* flow, int32_t index, bool f2l)
{
    CLayerData* ld = getLayerData(index);
    // Nothing moves when the work image's shape is disabled.
    if (!flow || !ld || !ld->imageTC || !flow->shape().isEnable()) return;
    // A layer covering the whole work image is copied in whole: a load, so
    // it waits like one (and clears the alpha).
    if (!f2l && flow->deferCopyOver(ld->imageTC)) return;
    // f2l: the work image is written back into the layer; otherwise the layer is loaded into the
    // work image.
    if (f2l) {
        ld->imageTC->bltFrom(&flow->image(), 0, 0, 255);
    } else {
        ld->imageTC->bltTo(&flow->image(), 0, 0, 255, false);
    }
    // The work alpha is cleared after either direction, so the next stroke starts on empty
    // coverage.
    flow->clearAlpha();
}

void TPaper::RefreshFlow(TFlowImage* flow, int32_t index, const sRect* r, bool f2l)
{
    if (!r) {
        RefreshFlow(flow, index, f2l);
        return;
    }
    CLayerData* ld = getLayerData(index);
    if (!flow || !ld || !ld->imageTC || !flow->shape().isEnable()) return;
    sRect c = *r;
    // The layer's copy is still pending, so only the clipped part's image type is marked.
    if (!f2l && flow->pendingOn(ld->imageTC)) {
        if (flow->shape().clipping(c)) flow->m_imageType = fitActiveLayer;
        return;
    }
    if (flow->shape().clipping(c)) {
        // x1 and y1 are exclusive. Example: (2, 3)-(10, 7) becomes an 8 x 4 box at (2, 3).
        const sBox b{.x = c.x0, .y = c.y0, .w = c.x1 - c.x0, .h = c.y1 - c.y0};
        if (f2l) {
            ld->imageTC->bltFrom(&flow->image(), TPoint{b.x, b.y}, b, 255);
            // The layer may trim its storage after the write-back.
            ld->imageTC->shrinkMemory();
        } else {
            ld->imageTC->bltTo(&flow->image(), TPoint{b.x, b.y}, b, 255, false);
            flow->m_imageType = fitActiveLayer;
        }
    }
    flow->clearAlpha();
}

bool TPaper::bltToLayer(int32_t idx, const TMTC* src, int32_t dx, int32_t dy, uint32_t alpha)
{
    CLayerData* ld = getLayerData(idx);
    // Each pointer is tested before the blit; the answer is the blit's own result.
    return ld && ld->imageTC && src && ld->imageTC->bltFrom(src, dx, dy, alpha);
}

bool TPaper::bltToLayer(int32_t idx, const TMTC* src, const TPoint* dpos, const sBox* box, uint32_t alpha)
{
    CLayerData* ld = getLayerData(idx);
    return ld && ld->imageTC && src && dpos && box && ld->imageTC->bltFrom(src, *dpos, *box, alpha);
}

bool TPaper::bltFromLayer(TMTC* dst, int32_t idx, int32_t dx, int32_t dy, uint32_t alpha, bool fast)
{
    CLayerData* ld = getLayerData(idx);
    return ld && ld->imageTC && dst && ld->imageTC->bltTo(dst, dx, dy, alpha, fast);
}

bool TPaper::bltFromLayer(TMTC* dst, int32_t idx, const TPoint* dpos, const sBox* box, uint32_t alpha, bool fast)
{
    CLayerData* ld = getLayerData(idx);
    return ld && ld->imageTC && dst && dpos && box && ld->imageTC->bltTo(dst, *dpos, *box, alpha, fast);
}

void TPaper::dispatchGradType()
{
    IToolPalette* t = paperServices::paperEnv().tool;
    if (!t || !m_grad) return;
    // Value-initialised, so fields the palette leaves unset read as zero.
    SGradAttr a{};
    t->getGradAttr(a);
    // Refused attributes leave the gradient as it was.
    applyGradKind(a.gradType, a.gradMap, a.gradRep, a.gradRepCnt);
}

// ---- view state ----

void TPaper::SetDrawPoint(int32_t dx, int32_t dy)
{
    m_dx = dx;
    m_dy = dy;
}

void TPaper::SetViewPoint(int32_t vx, int32_t vy)
{
    m_vx = vx;
    m_vy = vy;
}

void TPaper::SetViewRotPoint(float x, float y)
{
    m_vrX = x;
    m_vrY = y;
}

void TPaper::SetViewDegree(float deg)
{
    // NaN and infinity become 0.
    if (!std::isfinite(deg)) deg = 0;
    // A huge angle would take millions of steps; fmod keeps it in one turn first.
    if (std::fabs(deg) > 360.0f * 4) deg = std::fmod(deg, 360.0f);
    while (deg > 0) deg -= 360.0f;
    while (deg <= -360.0f) deg += 360.0f;
    m_degree = deg;
    m_vr = float(double(deg) * std::numbers::pi / 180.0);
    // Exact quarter turns get exact sine and cosine rather than values rounded through pi.
    if (deg == 0.0f) {
        m_sin = 0, m_cos = 1;
    } else if (deg == -90.0f) {
        m_sin = -1, m_cos = 0;
    } else if (deg == -180.0f) {
        m_sin = 0, m_cos = -1;
    } else if (deg == -270.0f) {
        m_sin = 1, m_cos = 0;
    } else {
        m_sin = std::sin(m_vr);
        m_cos = std::cos(m_vr);
    }
}

void TPaper::SetViewRot(float rot)
{
    // No normalisation here, so m_degree may lie outside (-360, 0].
    m_vr = rot;
    m_degree = float(double(rot) * 180.0 / std::numbers::pi);
    m_sin = std::sin(rot);
    m_cos = std::cos(rot);
}

void TPaper::AddViewRotPoint(float x, float y)
{
    // The offset is rotated by the current angle, subtracted, then rounded to a whole pixel.
    // Example: at -90 degrees (sin -1, cos 0), x = 10, y = 0 leaves m_vrX unchanged and adds 10 to
    // m_vrY.
    m_vrX = std::nearbyint(m_vrX - (x * m_cos - y * m_sin));
    m_vrY = std::nearbyint(m_vrY - (x * m_sin + y * m_cos));
}

void TPaper::SetGrid(bool vis, int32_t w, int32_t h, bool mk)
{
    m_visGrid = vis;
    // Sides below 3 become 2. Example: 1 gives 2, while 3 stays 3.
    m_gridSize.x = w < 3 ? 2 : w;
    m_gridSize.y = h < 3 ? 2 : h;
    (void)mk;
    if (m_ownerDW) {
        // The window is invalidated inside a begin/end wait pair.
        m_ownerDW->beginWait();
        m_ownerDW->invalidate(false);
        m_ownerDW->endWait();
    }
}

void TPaper::dispatchGridSize(bool mk)
{
    const IAppProfile* p = paperServices::paperEnv().profile;
    // Only the size comes from the profile; the current visibility is kept.
    const sSize g = p ? p->gridSize() : sSize{paperServices::kDefaultGridSize, paperServices::kDefaultGridSize};
    SetGrid(m_visGrid, g.x, g.y, mk);
}

bool TPaper::switchVisCanvasColor(bool sw, bool bg, bool updt)
{
    // Refused unless the canvas colour is exactly 0xFFFFFF.
    if (m_canvascolor != 0xFFFFFFu) return false;
    // No change answers false, so the one-argument forms append no status.
    if (sw == bVisCanvasCol && bg == bVisBGPat) return false;
    if (m_ownerDW) m_ownerDW->beginWait();
    bVisCanvasCol = sw;
    bVisBGPat = bg;
    // updt recomposes the view around the active layer.
    if (updt) dispatchView(ActiveLayer());
    if (m_ownerDW) m_ownerDW->endWait();
    return true;
}

// The user's toggles go into the stream at once: a replay (and a batch
// render, which flattens by them) must see a toggle no command follows.
bool TPaper::switchVisCanvasColor(bool sw)
{
    // The current pattern flag is passed through, so only the canvas flag can change.
    if (!switchVisCanvasColor(sw, bVisBGPat, true)) return false;
    if (eventMngr) eventMngr->appendBasicStatus();
    return true;
}

bool TPaper::switchVisBGPattern(bool bg)
{
    if (!switchVisCanvasColor(bVisCanvasCol, bg, true)) return false;
    if (eventMngr) eventMngr->appendBasicStatus();
    return true;
}

std::string TPaper::GetCaption() const
{
    std::string tag;
    // With both tags the caption reads name + "( " + network tag + " " + protected tag + " )";
    // with the network tag alone, a space is left before ")".
    if (m_paperMode == PM_NETWORK) tag = zbRes::loadString(zbStr::S_PAPER_TAG_NETWORK) + " ";
    if (m_lockedMode) tag += zbRes::loadString(zbStr::S_PAPER_TAG_PROTECTED);
    std::string name = m_filename;
    const IAppProfile* p = paperServices::paperEnv().profile;
    if (!(p && p->titleFullpath())) {
        // Unless the profile asks for the full path, only the part after the last '/' is kept; no
        // other separator is recognised.
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
    }
    if (tag.empty()) return name;
    return name + "( " + tag + " )";
}

void TPaper::changeReadyState(bool ready)
{
    // The flag is stored before the callback, so the callback reads the new state.
    m_ready = ready;
    if (FOnChangeReadyState) FOnChangeReadyState(this, ready, FOnChangeReadyStateData);
}

void TPaper::setModified()
{
    // Nothing to mark on a headless paper.
    if (m_ownerDW) m_ownerDW->setModified(true);
}
