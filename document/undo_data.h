// One undo record: a saved rectangle of a layer image, its alpha bytes, a
// self-inverse pixel command, a saved attribute, or a change of the layer
// stack or the mask list (udDataType says which).
//
// Rules of use:
// - A record finds its layer by layerID, never by layerIdx alone; it holds
//   no layer, only what the layer's steps need.
// - The record owns image and dataImage. It owns dataPtr when its command's
//   flags hold udutPtr, the memory blocks in the value cells its command
//   names, and dataObj (and the objects some commands keep in value cells)
//   as the command table says (undo_cmd_table.h). Deleting the record frees
//   exactly those, so a caller exchanging an owned object or image with the
//   document must leave the one it wants kept in the record.
// - Image boxes are widened to whole 32-pixel blocks, so saving and
//   restoring copies whole blocks (uniform blocks stay without memory).
#pragma once

#include <cstdint>

#include "document/undo_object.h"
#include "document/undo_types.h"
#include "raster/geometry.h"

class CBlockVMTC;
class CBlockReserve;

class CUndoData {
public:
    bool enable = false;     // holds valid data; a disabled record counts no memory
    bool bNowRedo = false;   // describes a redo step
    TPoint pos{0, 0};        // left and top of the saved rectangle, layer-image coordinates
    sSize size{0, 0};
    int32_t layerIdx = -1;   // index in the stack when made; -1 when unknown
    int32_t layerID = -1;    // unique id of the layer; -1 when none
    CBlockVMTC* image = nullptr;  // owned
    udDataType dataType = uddtImage;
    udCmdName cmdName = udcnNothing;
    CBlockVMTC* dataImage = nullptr;  // owned, optional
    void* dataPtr = nullptr;          // owned when the command's flags hold udutPtr
    CUndoObject* dataObj = nullptr;   // owned as the command table says
    UDATA dataVal0, dataVal1, dataVal2, dataVal3;
    // How far the change moved its list's caption counter: an undo takes it
    // back and a redo puts it forward, as the event stream does with the
    // change (a new mask's default name; a duplicate names nothing).
    int32_t captionStep = 0;

    // An image record of layer id for command udcnNothing.
    explicit CUndoData(int32_t id);
    // An image record for box: box is widened outwards to whole 32-pixel
    // blocks and written back; pos and size take it and image is a fresh
    // block image of that size (check hasImage and its isEnable).
    CUndoData(int32_t id, sBox& box, udCmdName cn);
    // A duplicate that shares nothing with src: own copies of the images,
    // of an alpha record's bytes and of name blocks; no dataObj, and no other
    // owned block or object (those cells and dataPtr are left empty).
    explicit CUndoData(const CUndoData* src);
    ~CUndoData();
    CUndoData(const CUndoData&) = delete;
    CUndoData& operator=(const CUndoData&) = delete;

    // Widens box outwards to the 32-pixel block grid (origin rounded down,
    // far edge rounded up). False, box unchanged, when the result does not
    // fit 32-bit coordinates.
    static bool alignBoxToBlocks(sBox& box);

    // Frees the old image; an enabled image record owning tc (no copy).
    void setImage(int32_t idx, int32_t id, CBlockVMTC* tc, const sBox& box, udCmdName cn);
    // Frees the image; an enabled command record of box.
    void setCmd(int32_t id, const sBox& box, udCmdName cn);
    // Frees the image; an enabled value record.
    void setValue(int32_t id, udCmdName cn, UDATA val0, UDATA val1, UDATA val2, UDATA val3);
    // enable, layerID, data type, command and the four values; nothing else.
    void setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn, UDATA val0, UDATA val1, UDATA val2,
                 UDATA val3);
    // Frees the image; saves the alpha bytes of box of tc (clipped to the
    // image). The record's pos and size are the clipped box, so the bytes go
    // back where they came from. False, record unchanged, when the box misses
    // the image or memory is short.
    bool setAlpha(int32_t id, CBlockVMTC* tc, const sBox& box, udCmdName cn);

    void setIndex(int32_t idx) { layerIdx = idx; }
    void setPos(int32_t x, int32_t y) { pos = {x, y}; }
    void setPos(TPoint p) { pos = p; }
    void setSize(sSize s) { size = s; }
    void setSize(int32_t w, int32_t h) { size = {w, h}; }
    void setBox(const sBox& box)
    {
        pos = {box.x, box.y};
        size = {box.w, box.h};
    }
    void setCmdName(udCmdName cn) { cmdName = cn; }
    // Stores the reference only: the previous image is not freed (callers
    // exchange images with a layer through it).
    void setImage(CBlockVMTC* tc) { image = tc; }
    // Stores id, returns the previous one.
    int32_t __replaceLayerID(int32_t id)
    {
        const int32_t old = layerID;
        layerID = id;
        return old;
    }
    void swapValue01()
    {
        const UDATA t = dataVal0;
        dataVal0 = dataVal1;
        dataVal1 = t;
    }

    bool hasImage() const { return image != nullptr; }
    // pos, and the image's size when there is an image, else size.
    sBox getBox() const;

    // Replace image (dataImage) by a new w x h block image holding the box
    // of tc at (0, 0); makeImage also sets enable. True when the image was made.
    bool makeImage(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box);
    bool makeOptImage(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box);
    // Sets enable; copies box of src, widened to whole blocks, into image at
    // (0, 0). False when there is no image to copy into, the box misses src,
    // or a block could not get memory.
    bool copy(CBlockVMTC* src, sBox box);
    // The same into dataImage, enable untouched.
    bool copyOptImage(CBlockVMTC* src, sBox box);
    // The whole image (dataImage) into dst with its top-left corner at pos.
    bool copyTo(CBlockVMTC* dst) const;
    // Takes in dst, through rv, the memory copyTo(dst) will need, so that
    // the copy cannot fail halfway; false when it cannot be had.
    bool reserveCopyTo(CBlockVMTC* dst, CBlockReserve& rv) const;
    bool copyOptImageTo(CBlockVMTC* dst) const;

    // Applies the record's pixel command to tc within the record's box.
    bool doCmd(CBlockVMTC* tc) const;
    // Pixel command cn on tc within box: flips, rotation by 180 degrees, the
    // colour or alpha negation (12 to 15 act as 7 to 10). The layer's view
    // position is its owner's to adjust. False for other commands.
    static bool applyCmd(udCmdName cn, CBlockVMTC* tc, const sBox& box);
    // Writes an alpha record's bytes back into tc at pos, colours kept, then
    // releases uniform blocks.
    bool doAlpha(CBlockVMTC* tc) const;

    udUpdateType getUpdateType() const;
    // Bytes held: images, saved bytes, and the kept objects that are out of
    // the document.
    int64_t getUsedMemSize() const;

private:
    void freeImage();
    void freeOptImage();
    void freePtr();
    void releaseAll();
    static CBlockVMTC* newImageOf(int32_t w, int32_t h, CBlockVMTC* tc, const sBox& box);
};
