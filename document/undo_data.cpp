#include "document/undo_data.h"

#include <algorithm>
#include <cstring>

#include "document/undo_cmd_table.h"
#include "raster/block_vmtc.h"
#include "raster/byte_rect.h"

namespace {

constexpr int32_t kShift = 5;  // 32-pixel blocks of the layer image
constexpr int64_t kUnit = int64_t(1) << kShift;

int64_t floorToBlock(int64_t v) { return v >= 0 ? v / kUnit * kUnit : -((-v + kUnit - 1) / kUnit) * kUnit; }
int64_t ceilToBlock(int64_t v) { return -floorToBlock(-v); }

bool onBlockGrid(TPoint p) { return ((p.x | p.y) & int32_t(kUnit - 1)) == 0; }

// Copies box of src to dpos of dst block for block (both on the block grid).
// The block copy cannot report a block that found no memory, so the blocks
// with pixels are checked afterwards: false when one of them is missing in
// dst, or when there is nothing to copy with.
bool copyWholeBlocks(CBlockVMTC* dst, CBlockVMTC* src, TPoint dpos, const sBox& box)
{
    if (!dst || !src || !dst->isEnable() || !src->isEnable()) return false;
    if (!dst->simpleCopy(src, dpos, box)) return true;  // the box misses one of them: nothing to copy
    const int64_t c0 = std::max<int64_t>(0, box.x >> kShift), r0 = std::max<int64_t>(0, box.y >> kShift);
    const int64_t c1 = std::min<int64_t>(src->repSize.x, ceilToBlock(int64_t(box.x) + box.w) >> kShift);
    const int64_t r1 = std::min<int64_t>(src->repSize.y, ceilToBlock(int64_t(box.y) + box.h) >> kShift);
    const int64_t dc = (dpos.x >> kShift) - (box.x >> kShift), dr = (dpos.y >> kShift) - (box.y >> kShift);
    for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
            const SBlockPack* s = src->peekBlockBP(int32_t(c), int32_t(r));
            if (!s || !s->commit) continue;
            const int64_t tc = c + dc, tr = r + dr;
            if (tc < 0 || tr < 0 || tc > INT32_MAX || tr > INT32_MAX) continue;
            const SBlockPack* d = dst->peekBlockBP(int32_t(tc), int32_t(tr));
            if (d && !d->commit) return false;
        }
    }
    return true;
}

int64_t imageBytes(const CBlockVMTC* img) { return img && img->isEnable() ? img->getImageDataBytes() : 0; }

int64_t objBytes(const CUndoObject* obj) { return obj ? obj->calcMemSize() : 0; }

int64_t area(sSize s) { return s.x > 0 && s.y > 0 ? int64_t(s.x) * s.y : 0; }

// Whether a rule holds in the record's current state.
bool ruleHolds(udObjRule rule, bool nowRedo)
{
    switch (rule) {
    case uorAlways:
        return true;
    case uorInRedo:
        return nowRedo;
    case uorInUndo:
        return !nowRedo;
    default:
        return false;
    }
}

}  // namespace

CUndoData::CUndoData(int32_t id) : layerID(id) {}

CUndoData::CUndoData(int32_t id, sBox& box, udCmdName cn) : layerID(id), cmdName(cn)
{
    if (!alignBoxToBlocks(box)) return;  // no image: the push fails
    setBox(box);
    image = new CBlockVMTC(box.w, box.h);
}

CUndoData::CUndoData(const CUndoData* src)
{
    if (!src) return;
    enable = src->enable;
    bNowRedo = src->bNowRedo;
    pos = src->pos;
    size = src->size;
    layerIdx = src->layerIdx;
    layerID = src->layerID;
    dataType = src->dataType;
    cmdName = src->cmdName;
    captionStep = src->captionStep;
    if (src->image) image = new CBlockVMTC(src->image);
    if (src->dataImage) dataImage = new CBlockVMTC(src->dataImage);
    const SUndoCmdInfo& row = undoCmd::info(cmdName);
    // Only blocks whose length the record knows are copied; other owned
    // blocks and every kept object stay with the source.
    if (src->dataType == uddtAlpha) dataPtr = undoBlock::duplicate(src->dataPtr, size_t(area(size)));
    const bool names = cmdName == udcnValueLayerName || cmdName == udcnMaskName;
    const UDATA* from[4] = {&src->dataVal0, &src->dataVal1, &src->dataVal2, &src->dataVal3};
    UDATA* to[4] = {&dataVal0, &dataVal1, &dataVal2, &dataVal3};
    for (int n = 0; n < 4; ++n) {
        // BindLayer's upper layer and Reso's mask list are kept objects too.
        const bool objCell = (cmdName == udcnComplexBindLayer && n == 2) || (cmdName == udcnComplexReso && n == 0);
        if (row.blockVals & (1u << n)) {
            if (names && from[n]->ptr()) *to[n] = UDATA::fromPtr(undoBlock::makeText(undoBlock::text(from[n]->ptr())));
        } else if (!objCell) {
            *to[n] = *from[n];
        }
    }
}

CUndoData::~CUndoData() { releaseAll(); }

bool CUndoData::alignBoxToBlocks(sBox& box)
{
    const int64_t x0 = floorToBlock(box.x), y0 = floorToBlock(box.y);
    const int64_t x1 = ceilToBlock(int64_t(box.x) + box.w), y1 = ceilToBlock(int64_t(box.y) + box.h);
    // Both edges and the extent must stay 32-bit coordinates.
    if (x0 < INT32_MIN || y0 < INT32_MIN || x1 > INT32_MAX || y1 > INT32_MAX) return false;
    if (x1 - x0 > INT32_MAX || y1 - y0 > INT32_MAX) return false;
    box = sBox{{{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)}}};
    return true;
}

void CUndoData::freeImage()
{
    delete image;
    image = nullptr;
}

void CUndoData::freeOptImage()
{
    delete dataImage;
    dataImage = nullptr;
}

void CUndoData::freePtr()
{
    // Alpha records made their block themselves, whatever command they carry.
    if (dataType == uddtAlpha || (undoCmd::getUpdateType(cmdName) & udutPtr)) undoBlock::release(dataPtr);
    dataPtr = nullptr;
}

void CUndoData::releaseAll()
{
    enable = false;
    freeImage();
    freeOptImage();
    const SUndoCmdInfo& row = undoCmd::info(cmdName);
    bool freeObj = ruleHolds(row.objFree, bNowRedo);
    switch (cmdName) {
    case udcnComplexBindLayer:
        // The upper layer is out of the document until the undo puts it back.
        if (!bNowRedo) delete dataVal2.obj();
        dataVal2 = UDATA();
        freeObj = true;
        break;
    case udcnComplexBindAllLayers:
        // After an undo the document holds the saved stack's upper layers.
        if (dataObj && dataVal1.val() == 1) dataObj->takeOutLayersAbove(0);
        freeObj = true;
        break;
    case udcnComplexReso:
        delete dataVal0.obj();
        dataVal0 = UDATA();
        freeObj = true;
        break;
    default:
        break;
    }
    if (freeObj) delete dataObj;
    dataObj = nullptr;
    freePtr();
    UDATA* cells[4] = {&dataVal0, &dataVal1, &dataVal2, &dataVal3};
    for (int n = 0; n < 4; ++n) {
        if (row.blockVals & (1u << n)) {
            undoBlock::release(cells[n]->ptr());
            *cells[n] = UDATA();
        }
    }
}

void CUndoData::setImage(int32_t idx, int32_t id, CBlockVMTC* tc, const sBox& box, udCmdName cn)
{
    freeImage();
    enable = true;
    dataType = uddtImage;
    cmdName = cn;
    layerIdx = idx;
    layerID = id;
    setBox(box);
    image = tc;
}

void CUndoData::setCmd(int32_t id, const sBox& box, udCmdName cn)
{
    freeImage();
    enable = true;
    dataType = uddtCmd;
    cmdName = cn;
    layerID = id;
    setBox(box);
}

void CUndoData::setValue(int32_t id, udCmdName cn, UDATA val0, UDATA val1, UDATA val2, UDATA val3)
{
    freeImage();
    setAttr(true, id, uddtValue, cn, val0, val1, val2, val3);
}

void CUndoData::setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn, UDATA val0, UDATA val1, UDATA val2,
                        UDATA val3)
{
    enable = enb;
    layerID = id;
    dataType = dt;
    cmdName = cn;
    dataVal0 = val0;
    dataVal1 = val1;
    dataVal2 = val2;
    dataVal3 = val3;
}

bool CUndoData::setAlpha(int32_t id, CBlockVMTC* tc, const sBox& box, udCmdName cn)
{
    if (!tc || !tc->isEnable()) return false;
    sBox clipped = box;
    if (!tc->clipping(clipped)) return false;
    SByteRect rect;
    exUtils2::initByteRect(rect);
    if (!vtc::copyAlphaToByteRect(rect, tc, clipped)) {
        exUtils2::freeByteRect(rect);
        return false;
    }
    // The byte rectangle's buffer comes from std::malloc, as memory blocks do.
    uint8_t* bytes = exUtils2::detachByteRect(rect);
    freeImage();
    freePtr();
    enable = true;
    dataType = uddtAlpha;
    cmdName = cn;
    layerID = id;
    // The origin of the clipped box, not of the box asked for: a box reaching
    // past the left or top edge would otherwise put the bytes back shifted.
    setBox(clipped);
    dataPtr = bytes;
    return true;
}

sBox CUndoData::getBox() const
{
    if (image) return sBox{{{pos.x, pos.y, image->imageSize.x, image->imageSize.y}}};
    return sBox{{{pos.x, pos.y, size.x, size.y}}};
}

CBlockVMTC* CUndoData::newImageOf(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box)
{
    auto* img = new CBlockVMTC(w, h);
    if (!img->isEnable()) {
        delete img;
        return nullptr;
    }
    if (tc && tc->isEnable()) img->copyArea(tc, TPoint{0, 0}, box);
    return img;
}

bool CUndoData::makeImage(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box)
{
    freeImage();
    image = newImageOf(w, h, tc, box);
    if (image) enable = true;
    return image != nullptr;
}

bool CUndoData::makeOptImage(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box)
{
    freeOptImage();
    dataImage = newImageOf(w, h, tc, box);
    return dataImage != nullptr;
}

bool CUndoData::copy(CBlockVMTC* src, sBox box)
{
    enable = true;
    if (!alignBoxToBlocks(box)) return false;
    return copyWholeBlocks(image, src, TPoint{0, 0}, box);
}

bool CUndoData::copyOptImage(CBlockVMTC* src, sBox box)
{
    if (!alignBoxToBlocks(box)) return false;
    return copyWholeBlocks(dataImage, src, TPoint{0, 0}, box);
}

namespace {

bool putBack(CBlockVMTC* dst, CBlockVMTC* img, TPoint pos)
{
    if (!dst || !img || !dst->isEnable() || !img->isEnable()) return false;
    const sBox whole{{{0, 0, img->imageSize.x, img->imageSize.y}}};
    if (onBlockGrid(pos)) return copyWholeBlocks(dst, img, pos, whole);
    // A box set by hand off the grid: copy pixel for pixel.
    dst->copyArea(img, pos, whole);
    return true;
}

}  // namespace

bool CUndoData::copyTo(CBlockVMTC* dst) const { return putBack(dst, image, pos); }

bool CUndoData::reserveCopyTo(CBlockVMTC* dst, CBlockReserve& rv) const
{
    if (!dst || !image || !dst->isEnable() || !image->isEnable()) return false;
    const int32_t cols = image->repSize.x, rows = image->repSize.y;
    if (onBlockGrid(pos)) {
        const int64_t dc = pos.x >> kShift, dr = pos.y >> kShift;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; ++c) {
                const int64_t tc = c + dc, tr = r + dr;
                if (tc < 0 || tr < 0 || tc > INT32_MAX || tr > INT32_MAX) continue;
                if (!rv.copyAt(int32_t(tc), int32_t(tr), image->peekBlockBP(c, r))) return false;
            }
        return true;
    }
    // Off the grid every block the box touches may be written.
    const int64_t x0 = pos.x, y0 = pos.y;
    const int64_t x1 = x0 + image->imageSize.x, y1 = y0 + image->imageSize.y;
    for (int64_t r = std::max<int64_t>(0, y0 >> kShift); r < std::min<int64_t>(dst->repSize.y, ceilToBlock(y1) >> kShift); ++r)
        for (int64_t c = std::max<int64_t>(0, x0 >> kShift); c < std::min<int64_t>(dst->repSize.x, ceilToBlock(x1) >> kShift); ++c)
            if (!rv.commitAt(int32_t(c), int32_t(r))) return false;
    return true;
}

bool CUndoData::copyOptImageTo(CBlockVMTC* dst) const { return putBack(dst, dataImage, pos); }

bool CUndoData::applyCmd(udCmdName cn, CBlockVMTC* tc, const sBox& box)
{
    if (!tc || !tc->isEnable()) return false;
    switch (cn) {
    case udcnCmdFlipLR:
    case udcnCmdVisFlipLR:
        return tc->flipLR(box);
    case udcnCmdFlipTB:
    case udcnCmdVisFlipTB:
        return tc->flipTB(box);
    case udcnCmdNot:
    case udcnCmdVisNot:
        return tc->effectXor(box, 0x00FFFFFFu);
    case udcnCmdRot180:
    case udcnCmdVisRot180:
        return tc->rot180(box);
    case udcnCmdNotAlpha:
        return tc->effectXor(box, 0xFF000000u);
    default:
        return false;
    }
}

bool CUndoData::doCmd(CBlockVMTC* tc) const { return applyCmd(cmdName, tc, getBox()); }

bool CUndoData::doAlpha(CBlockVMTC* tc) const
{
    if (dataType != uddtAlpha || !dataPtr) return false;
    const SByteRect rect{size.x, size.y, static_cast<uint8_t*>(dataPtr)};
    return vtc::copyByteRectToAlpha(rect, tc, pos);
}

udUpdateType CUndoData::getUpdateType() const { return undoCmd::getUpdateType(cmdName); }

int64_t CUndoData::getUsedMemSize() const
{
    if (!enable) return 0;
    int64_t sum = imageBytes(image) + imageBytes(dataImage);
    if (dataType == uddtAlpha && dataPtr) sum += area(size);
    if (dataType != uddtComplex && dataType != uddtMask) return sum;
    const SUndoCmdInfo& row = undoCmd::info(cmdName);
    if (ruleHolds(row.objMem, bNowRedo)) sum += objBytes(dataObj);
    switch (cmdName) {
    case udcnComplexBindLayer:
        sum += objBytes(dataObj);
        if (!bNowRedo) sum += objBytes(dataVal2.obj());
        break;
    case udcnComplexBindAllLayers:
        // While its layers are back in the document they are counted there.
        if (dataVal1.val() == 0) sum += objBytes(dataObj);
        break;
    case udcnComplexReso:
        sum += objBytes(dataObj) + objBytes(dataVal0.obj());
        break;
    case udcnComplexSplitWithMask:
        // The source layer's alpha bytes, one per pixel of its image (the box).
        if (dataPtr) sum += area(size);
        break;
    default:
        break;
    }
    return sum;
}
