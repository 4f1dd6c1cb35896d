/*
 * Holds one layer: its tiled image, a small preview, the view position and size that place it on
 * the paper, its compositing attributes and, when asked for, its own undo history. The record owns
 * both images through raw pointers and frees them in destroyLayer and the destructor. Creating a
 * layer fills it with its mode's neutral colour. Copying builds the new image before dropping the
 * old one. Blits and merges hand the pixel work to CBlockVMTC or layerBlt, offsetting by viewPos
 * through layerData::offsetOf.
 */
#include "document/layer_data.h"

#include <algorithm>
#include <chrono>

#include "document/layer_blt.h"
#include "document/list_preview.h"
#include "raster/ex_utils.h"

namespace {

// Program-wide: never reset, so ids stay unique for the whole run.
int32_t g_nextUniqueID = 0;

uint32_t clockMillis()
{
    // Truncated to 32 bits. It only seeds the dithering generator, so wrapping does no harm.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace

// Each record takes the next id. The dithering generator is seeded from the clock over 0..255. A
// history exists only when undo is set, and kUndoMax serves as both of its limits.
CLayerData::CLayerData(int32_t idx, bool undo) : index(idx), uniqueID(g_nextUniqueID++)
{
    exUtils::initRand(dizRand, clockMillis(), 0, 255);
    if (undo) undoMngr = std::make_unique<CUndoMngr>(kUndoMax, kUndoMax);
}

CLayerData::~CLayerData()
{
    delete imageTC;
    delete previewTC;
}

// Reads the counter without advancing it.
int32_t CLayerData::peekNextUniqueID() { return g_nextUniqueID; }

sBox CLayerData::imageBox() const
{
    // A layer with no image answers an empty box, so every box-based call on it covers nothing.
    return imageTC ? exUtils::sizeToBox(imageTC->imageSize) : sBox{};
}

bool CLayerData::createLayer(int32_t w, int32_t h, int lm)
{
    const SLayerParam* row = getLayerModeInfo(lm);
    // The old image goes before any check, so a refused size or mode leaves the layer with no
    // image at all.
    delete imageTC;
    imageTC = nullptr;
    if (!row || !isLayerModeValid(lm) || w <= 0 || h <= 0) return false;
    auto* img = new CBlockVMTC(w, h);
    if (!img->isEnable()) {
        delete img;
        return false;
    }
    imageTC = img;
    viewPos = TPoint{0, 0};
    // viewSize must be set before resizePreview, which takes the preview's aspect from it.
    viewSize = sSize{w, h};
    visible = true;
    maskProtected = false;
    trans = 255;
    mode = TLayerMode(lm);
    imageTC->fillImageAll(row->bg.all);
    resizePreview();
    underLyrClip = false;
    return true;
}

bool CLayerData::createLayer(const CLayerData& ld)
{
    // The new image takes ld's size and mode; copy then replaces it, filled as it is, with a copy
    // of ld's pixels.
    if (!ld.imageTC || !createLayer(ld.imageTC->imageSize.x, ld.imageTC->imageSize.y, ld.mode)) return false;
    return copy(ld);
}

void CLayerData::destroyLayer()
{
    visible = false;
    delete imageTC;
    imageTC = nullptr;
    delete previewTC;
    previewTC = nullptr;
    // The history is emptied, but its manager is kept.
    disposeUndo();
}

void CLayerData::copyAttr(const CLayerData& src)
{
    // Neither index, uniqueID, the images nor the view geometry are copied.
    title = src.title;
    visible = src.visible;
    maskProtected = src.maskProtected;
    trans = src.trans;
    mode = src.mode;
    ditherEnable = src.ditherEnable;
    dither = src.dither;
    dizRand = src.dizRand;
    groupLevel = src.groupLevel;
    underLyrClip = src.underLyrClip;
}

bool CLayerData::copy(const CLayerData& src)
{
    if (&src == this) return true;
    CBlockVMTC* img = nullptr;
    if (src.imageTC) {
        // The copy is built first, so if it cannot be had this layer is left unchanged and false
        // is returned.
        img = new CBlockVMTC(src.imageTC);
        if (!img->isEnable()) {
            delete img;
            return false;
        }
    }
    TMTC* prev = src.previewTC ? new TMTC(*src.previewTC) : nullptr;
    delete imageTC;
    imageTC = img;
    delete previewTC;
    previewTC = prev;
    copyAttr(src);
    viewPos = src.viewPos;
    viewSize = src.viewSize;
    // The history is copied only when both layers keep one. index and uniqueID stay this layer's
    // own.
    if (undoMngr && src.undoMngr) undoMngr->copy(*src.undoMngr);
    return true;
}

bool CLayerData::resizePreview()
{
    // A square edge, which the two-size version then fits to the paper's aspect.
    const int32_t edge = listPreview::getLayerPreviewSize();
    return resizePreview(edge, edge);
}

bool CLayerData::resizePreview(int32_t w, int32_t h)
{
    int32_t pw = w, ph = h;
    const int64_t paperW = viewSize.x, paperH = viewSize.y;
    if (paperW > 0 && paperH > 0) {
        // The longer side keeps the requested length. For viewSize 400x300 and 64x64, ph becomes
        // 300*64/400 = 48 and pw stays 64. The 64-bit product guards against overflow.
        if (paperH >= paperW)
            pw = int32_t(int64_t(h) * paperW / paperH);
        else
            ph = int32_t(paperH * w / paperW);
    }
    // A very thin paper rounds down to 0 (1x10000 gives 0), so each side is held to at least 1.
    pw = std::max(1, pw);
    ph = std::max(1, ph);
    if (!previewTC) previewTC = new TMTC();
    if (!previewTC->Resize(pw, ph)) return false;
    previewTC->fillAll(0x00FFFFFFu);
    return true;
}

void CLayerData::updatePreview()
{
    if (previewTC) updatePreview(0, 0, previewTC->m_dwWidth, previewTC->m_dwHeight);
}

void CLayerData::updatePreview(int32_t dx, int32_t dy, int32_t dw, int32_t dh)
{
    if (!imageTC || !previewTC || !previewTC->isEnable()) return;
    // Shrinks the view area (viewPos, viewSize) of the image into the given part of the preview.
    imageTC->FilterSmallenPart(previewTC, dx, dy, dw, dh, viewPos.x, viewPos.y, viewSize.x, viewSize.y);
}

void CLayerData::initPreview(bool tp)
{
    if (!previewTC || !previewTC->isEnable()) return;
    const uint32_t bg = getLayerModeBgColor(mode) & 0x00FFFFFFu;
    // With tp set the background is left transparent (alpha 0); otherwise it is made opaque.
    previewTC->fillAll(tp ? bg : bg | 0xFF000000u);
}

bool CLayerData::hasExtendSize() const
{
    return imageTC && (imageTC->imageSize.x > viewSize.x || imageTC->imageSize.y > viewSize.y);
}

void CLayerData::getLayerRect(sRect& r) const
{
    const sBox b = imageBox();
    // The second corner is the first offset by the negated image size.
    const TPoint p0 = layerData::offsetOf(TPoint{0, 0}, viewPos);
    const TPoint p1 = layerData::offsetOf(p0, TPoint{-b.w, -b.h});
    r.x0 = p0.x;
    r.y0 = p0.y;
    r.x1 = p1.x;
    r.y1 = p1.y;
}

sRect CLayerData::getLayerRect() const
{
    sRect r;
    getLayerRect(r);
    return r;
}

bool CLayerData::checkViewPos(bool correct)
{
    const sBox b = imageBox();
    // For an image 1200 wide in a view 1000 wide, maxX is 200 and a viewPos.x of 250 clamps to
    // 200. An image narrower than the view gives a negative maximum: the check fails, and
    // correcting clamps the position to 0.
    const int32_t maxX = b.w - viewSize.x, maxY = b.h - viewSize.y;
    const bool ok = viewPos.x >= 0 && viewPos.x <= maxX && viewPos.y >= 0 && viewPos.y <= maxY;
    if (!ok && correct) {
        viewPos.x = std::max(0, std::min(viewPos.x, maxX));
        viewPos.y = std::max(0, std::min(viewPos.y, maxY));
    }
    return ok;
}

bool CLayerData::moveParallel(TPoint ofs)
{
    viewPos = layerData::offsetOf(viewPos, ofs);
    updatePreview();
    // Moves without correcting, then reports whether the new position is still in range.
    return checkViewPos(false);
}

CLayerData* CLayerData::createResizeLayer(const sSize& size, TPoint pos) const
{
    // The new layer keeps the index, the presence of a history and the mode. Its other attributes
    // are createLayer's defaults. The caller owns the result, which is nullptr on failure.
    auto* nl = new CLayerData(index, hasUndo());
    if (!imageTC || !nl->createLayer(size.x, size.y, mode)) {
        delete nl;
        return nullptr;
    }
    nl->viewPos = layerData::offsetOf(pos, layerData::offsetOf(TPoint{0, 0}, viewPos));
    nl->viewSize = viewSize;
    nl->imageTC->copyArea(imageTC, pos, imageBox());
    return nl;
}

void CLayerData::fillAlpha(uint32_t cc)
{
    if (imageTC) imageTC->setAlphaAll(cc);
}

void CLayerData::notAlpha()
{
    // XOR on the top byte inverts every pixel's alpha and leaves the colour alone.
    if (imageTC) imageTC->FilterXor(0xFF000000u);
}

CBlockVMTC* CLayerData::replaceImage(CBlockVMTC* tc)
{
    // No deletion: the caller takes the old image, and the layer takes tc.
    CBlockVMTC* old = imageTC;
    imageTC = tc;
    return old;
}

void CLayerData::clearImage()
{
    if (imageTC) imageTC->fillImageAll(getLayerModeBgColor(mode));
}

// ---- own history ----

void CLayerData::disposeUndo()
{
    if (undoMngr) undoMngr->cleanAll();
}

// Unlike disposeUndo, this drops the manager, so canUndo and canRedo answer false from then on.
void CLayerData::freeUndo() { undoMngr.reset(); }

bool CLayerData::canUndo() const { return undoMngr && undoMngr->canUndo(); }

bool CLayerData::canRedo() const { return undoMngr && undoMngr->canRedo(); }

int64_t CLayerData::calcUndoMemSize() const { return undoMngr ? undoMngr->getUsedMemSize() : 0; }

bool CLayerData::pushImageAll() { return pushImagePart(imageBox()); }

bool CLayerData::pushImagePart(sBox box)
{
    if (!undoMngr || !imageTC) return false;
    // Tagged with index and uniqueID, so the entry can be matched to this record.
    return undoMngr->pushUndo(index, uniqueID, imageTC, box);
}

bool CLayerData::doUndo(TMTC* view, sBox& r)
{
    if (!undoMngr || !imageTC || !undoMngr->popUndo(imageTC, r)) return false;
    // r is the restored box; view is refreshed over it at the same coordinates.
    if (view) copyTo(view, r);
    return true;
}

bool CLayerData::doRedo(TMTC* view, sBox& r)
{
    if (!undoMngr || !imageTC || !undoMngr->popRedo(imageTC, r)) return false;
    if (view) copyTo(view, r);
    return true;
}

int64_t CLayerData::calcMemSize() const
{
    // The history's memory is not counted; calcUndoMemSize answers that.
    int64_t n = imageTC ? imageTC->getImageDataBytes() : 0;
    if (previewTC) n += previewTC->getImageDataBytes();
    return n;
}

// ---- flat images ----

bool CLayerData::copyTo(TMTC* dst) const { return copyTo(dst, imageBox()); }

bool CLayerData::copyTo(TMTC* dst, const sBox& box) const
{
    if (!imageTC || !dst) return false;
    // A plain copy at full opacity, ignoring the blend mode, into dst at the box's own position.
    return imageTC->bltTo(dst, TPoint{box.x, box.y}, box, 255, false);
}

bool CLayerData::bltTo(TMTC* dst, int32_t x, int32_t y)
{
    return layerBlt::layerBltTo(imageTC, dst, *this, layerData::offsetOf(TPoint{x, y}, viewPos), imageBox(), false);
}

bool CLayerData::bltPartTo(TMTC* dst, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // s is where the requested destination rectangle falls in the image's coordinates.
    const TPoint s = layerData::offsetOf(TPoint{x, y}, layerData::offsetOf(TPoint{0, 0}, viewPos));
    return layerBlt::layerBltTo(imageTC, dst, *this, TPoint{x, y}, sBox{{{s.x, s.y, w, h}}}, true);
}

bool CLayerData::oldBltTo(TMTC* dst, int32_t x, int32_t y)
{
    if (!imageTC) return false;
    // The older procedures, chosen by mode alone: no dithering.
    const SOldBltProcs& p = getOldBltProcs(mode);
    return imageTC->layerOldBltTo(dst, layerData::offsetOf(TPoint{x, y}, viewPos), imageBox(), trans, p.fnLine,
                                  p.fnPixel);
}

bool CLayerData::oldBltPartTo(TMTC* dst, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!imageTC) return false;
    const SOldBltProcs& p = getOldBltProcs(mode);
    const TPoint s = layerData::offsetOf(TPoint{x, y}, layerData::offsetOf(TPoint{0, 0}, viewPos));
    return imageTC->layerOldBltTo(dst, TPoint{x, y}, sBox{{{s.x, s.y, w, h}}}, trans, p.fnLine, p.fnPixel);
}

bool CLayerData::oldBltTo(CLayerData* dst)
{
    if (!imageTC || !dst || !dst->imageTC) return false;
    const SOldBltProcs& p = getOldBltProcs(mode);
    const TPoint pos = layerData::offsetOf(dst->viewPos, viewPos);
    return imageTC->oldBltTo(dst->imageTC, pos, imageBox(), trans, p.fnLine, p.fnPixel);
}

// ---- merging ----

bool CLayerData::mixWith(const CLayerData& ld)
{
    return mixWith(ld, layerData::offsetOf(viewPos, ld.viewPos), ld.imageBox());
}

bool CLayerData::mixWith(const CLayerData& ld, TPoint pos, const sBox& box)
{
    // The mode is checked before it is used to index tblLayerMix.
    if (!imageTC || !ld.imageTC || !getLayerModeInfo(ld.mode)) return false;
    const bool r = imageTC->mixWith(ld.imageTC, pos, box, trans, ld.trans, tblLayerMix[ld.mode & 127]);
    // Opacity is set to 255 whether or not the mix succeeded.
    trans = 255;
    return r;
}

bool CLayerData::mixWithEx(const CLayerData& ld, TPoint pos, const sBox& box, int ver)
{
    const SMixShortcut* sc = nullptr;
    sTCMixParam mix{};
    if (!imageTC || !ld.imageTC || !chooseLayerMix(mode, ld.mode, ver, sc, mix)) return false;
    bool r;
    if (sc) {
        r = imageTC->mixWith(ld.imageTC, pos, box, trans, ld.trans, sc->fnMix);
    } else {
        r = imageTC->mixWithEx(ld.imageTC, pos, box, trans, ld.trans, mix);
        // For a mode flagged mtfNega, the general mix is followed by an inversion of the colour
        // bytes. The shortcut path skips it.
        if (getLayerModeInfo(mode)->flags & mtfNega) imageTC->FilterXor(0x00FFFFFFu);
    }
    trans = 255;
    return r;
}

bool CLayerData::mixToEx(TMTC* dst, TPoint pos, const sBox& box, int ver)
{
    const SMixShortcut* sc = nullptr;
    sTCMixParam mix{};
    // dst counts as a standard-mode base at full opacity.
    if (!imageTC || !dst || !chooseLayerMix(LM_STD, mode, ver, sc, mix)) return false;
    if (sc) return imageTC->mixTo(dst, pos, box, 255, trans, sc->fnMix);
    return imageTC->mixToEx(dst, pos, box, 255, trans, mix);
}

// ---- clipping ----

bool CLayerData::ChangeUnderLyrClip(bool clip)
{
    const bool old = underLyrClip;
    underLyrClip = clip;
    // Answers the previous setting.
    return old;
}

bool CLayerData::clipBltToLayer(const CLayerData& src_ld)
{
    if (!imageTC || !src_ld.imageTC) return false;
    // Each box is that layer's whole image at its own view position. src_ld's attributes choose
    // the put.
    const sBox dstBox = sBox{{{viewPos.x, viewPos.y, imageTC->imageSize.x, imageTC->imageSize.y}}};
    const sBox srcBox =
        sBox{{{src_ld.viewPos.x, src_ld.viewPos.y, src_ld.imageTC->imageSize.x, src_ld.imageTC->imageSize.y}}};
    return layerBlt::clipBltTo(imageTC, src_ld.imageTC, dstBox, srcBox, src_ld);
}

int32_t CLayerData::setGroupLevel(int32_t v)
{
    // Clamped to 0..kMaxGroupLevel; the stored value is returned.
    groupLevel = std::clamp(v, 0, kMaxGroupLevel);
    return groupLevel;
}

// Reseeding with the same value repeats the dithering pattern.
void CLayerData::setDitherState(uint32_t val) { exUtils::initRand(dizRand, val, 0, 255); }
