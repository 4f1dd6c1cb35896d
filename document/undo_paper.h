// What the document undo manager's steps need of the paper that owns it and of
// the paper's mask list, as two small interfaces. The paper implements
// IUndoPaper (and hands out its mask list as IUndoMaskList); tests use fakes.
//
// Rules of use:
// - Masks travel through undo records as CUndoObject pointers: a mask object,
//   and a whole mask list kept by a resolution change, derive from it. A
//   record owns the ones its command says it owns (undo_cmd_table.h).
// - Every call here applies without recording: no event, no undo push.
#pragma once

#include <cstdint>
#include <string>

#include "document/undo_object.h"
#include "raster/geometry.h"

class CLayerMngr;

class IUndoMaskList {
public:
    virtual ~IUndoMaskList() = default;

    virtual int32_t getMaskCount() const = 0;
    virtual int32_t getCurIndex() const = 0;
    // A valid idx becomes the current index.
    virtual void setCurIndex(int32_t idx) = 0;
    // The entry at idx; nullptr for a bad index.
    virtual CUndoObject* getMaskObj(int32_t idx) const = 0;
    // The unique id of a mask object (one of this list's kind); -1 for nullptr.
    virtual int32_t maskIdOf(const CUndoObject* md) const = 0;
    // The entry at idx holds pixels (a selection).
    virtual bool hasMaskImage(int32_t idx) const = 0;

    // The list takes md at idx (0..count), renumbers; -1, md still the
    // caller's, when it cannot.
    virtual int32_t insertMask(int32_t idx, CUndoObject* md) = 0;
    // Takes the entry at idx out (the caller's now), fixes the current index,
    // renumbers; nullptr for a bad index.
    virtual CUndoObject* removeMask(int32_t idx) = 0;
    // Puts md at a valid idx and answers the entry it replaced; nullptr, md
    // still the caller's, for a bad index.
    virtual CUndoObject* exchangeMask(int32_t idx, CUndoObject* md) = 0;
    // Entry src moved to dst, renumbered; answers dst, -1 when not moved.
    virtual int32_t moveMask(int32_t dst, int32_t src) = 0;
    // Every value of the entry's pixels XOR 255; false without pixels.
    virtual bool invertMask(int32_t idx) = 0;
    // The entry's view position += d.
    virtual bool moveMaskViewPos(int32_t idx, TPoint d) = 0;
    virtual bool setMaskTitle(int32_t idx, const std::string& title) = 0;
    virtual void updatePreview(int32_t idx) = 0;
    // The counter of default mask names += d.
    virtual void stepCaptionCounter(int32_t) {}
};

// The paper a record may refer to (the paper-colour record keeps it as its
// dataObj without owning it).
class IUndoPaper : public CUndoObject {
public:
    // The canvas colour m_canvascolor.
    virtual uint32_t getPaperColor() const = 0;
    virtual void changePaperColor(uint32_t color) = 0;

    // The mask list; nullptr when the paper has none.
    virtual IUndoMaskList* undoMaskList() = 0;
    // Moves mask midx by ofs, as the layer-and-selection move does, without
    // recording; updt false: no view refresh. False when the mask holds no
    // selection.
    virtual bool moveSelect(int32_t midx, TPoint ofs, bool updt) = 0;
    // Moves every mask by ofs (canvas size change and crop).
    virtual void moveMask(TPoint ofs) = 0;
    virtual void updateMaskPreviewAll() = 0;
    virtual void remakeAnts() = 0;
    virtual bool getMaskVisible() const = 0;
    virtual bool getMaskEnable() const = 0;
    virtual void eventMaskEnable(bool enb, bool undo) = 0;
    virtual void eventMaskVisible(bool vis, bool undo) = 0;

    // The whole paper rotated by 90 degrees (right when `right`).
    virtual bool doRot90(bool right) = 0;
    // The paper takes stack as its layer stack, its size as the canvas size,
    // and answers the stack it had (the caller's now).
    virtual CLayerMngr* __replaceLayerMngr(CLayerMngr* stack) = 0;
    // The same for the mask list (a list object of the paper's own kind).
    virtual CUndoObject* __replaceMaskMngr(CUndoObject* masks) = 0;
};
