// A paper and a mask list for the document undo manager's tests: they record
// what the steps ask of them.
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/undo_paper.h"
#include "raster/block_vmtc.h"

namespace undofake {

// A distinct, seed-dependent pixel everywhere in the image.
inline void paint(CBlockVMTC& img, uint32_t seed)
{
    // The seed is XORed in before a multiplication by an odd constant, which is one-to-one on 32
    // bits, so two different seeds differ at every pixel; tests use this to tell which pixels a
    // step put back.
    for (int y = 0; y < img.imageSize.y; ++y)
        for (int x = 0; x < img.imageSize.x; ++x)
            img.setPixel(x, y, (uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ seed) * 2246822519u);
}

// A mask object whose fields only record what the list operations did to it: its title, offset,
// inversion count and whether it has pixels.
class FakeMask : public CUndoObject {
public:
    static inline int32_t nextId = 0;
    // Each new mask takes the next value of the shared counter; tests may overwrite `id` to make a
    // lookup miss or to use wide ids.
    int32_t id = nextId++;
    std::string title;
    TPoint viewPos{0, 0};
    // Controls hasMaskImage, and so whether invertMask and the paper's moveSelect report success.
    bool pixels = true;
    int inversions = 0;
    // Counts destructions across all masks, so a test can see which side freed one.
    static inline int freed = 0;
    explicit FakeMask(std::string t = "m") : title(std::move(t)) {}
    ~FakeMask() override { ++freed; }
    int64_t calcMemSize() const override { return 100; }
};

// Holds raw FakeMask pointers and deletes whatever it still holds when destroyed. insertMask takes
// ownership of the object it accepts; removeMask and exchangeMask hand the returned object to the
// caller.
class FakeMaskList : public IUndoMaskList {
public:
    std::vector<FakeMask*> items;
    // Current index; setCurIndex ignores an index with no mask.
    int32_t cur = 0;
    int previews = 0;
    ~FakeMaskList() override
    {
        for (FakeMask* m : items) delete m;
    }
    FakeMask* add(std::string t = "m")
    {
        items.push_back(new FakeMask(std::move(t)));
        return items.back();
    }
    // Bounds-checked lookup giving nullptr outside [0, count); most overrides validate their index
    // through it.
    FakeMask* at(int32_t i) const { return i >= 0 && i < int32_t(items.size()) ? items[size_t(i)] : nullptr; }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> v;
        for (FakeMask* m : items) v.push_back(m->title);
        return v;
    }

    int32_t getMaskCount() const override { return int32_t(items.size()); }
    int32_t getCurIndex() const override { return cur; }
    void setCurIndex(int32_t idx) override
    {
        if (at(idx)) cur = idx;
    }
    CUndoObject* getMaskObj(int32_t idx) const override { return at(idx); }
    int32_t maskIdOf(const CUndoObject* md) const override
    {
        // dynamic_cast yields null for null or a foreign object, so those map to id -1.
        const auto* m = dynamic_cast<const FakeMask*>(md);
        return m ? m->id : -1;
    }
    bool hasMaskImage(int32_t idx) const override { return at(idx) && at(idx)->pixels; }
    int32_t insertMask(int32_t idx, CUndoObject* md) override
    {
        auto* m = dynamic_cast<FakeMask*>(md);
        // idx may equal the count, which appends. A rejected object is not taken, and the caller
        // keeps it.
        if (!m || idx < 0 || idx > getMaskCount()) return -1;
        items.insert(items.begin() + idx, m);
        return idx;
    }
    CUndoObject* removeMask(int32_t idx) override
    {
        FakeMask* m = at(idx);
        if (!m) return nullptr;
        items.erase(items.begin() + idx);
        // `cur` only clamps to the new last index and is not shifted. With three masks and cur 2,
        // removing index 0 leaves cur 1; removing the only mask leaves cur -1.
        if (cur >= getMaskCount()) cur = getMaskCount() - 1;
        return m;
    }
    CUndoObject* exchangeMask(int32_t idx, CUndoObject* md) override
    {
        auto* m = dynamic_cast<FakeMask*>(md);
        FakeMask* old = at(idx);
        // On an invalid index or foreign object, nothing changes and null comes back.
        if (!old || !m) return nullptr;
        items[size_t(idx)] = m;
        return old;
    }
    int32_t moveMask(int32_t dst, int32_t src) override
    {
        // Both indices must hold masks and differ. Erasing first and then inserting at dst turns A
        // B C with dst 0, src 2 into C A B, and with dst 2, src 0 into B C A; `cur` is left as it
        // was.
        if (!at(dst) || !at(src) || dst == src) return -1;
        FakeMask* m = items[size_t(src)];
        items.erase(items.begin() + src);
        items.insert(items.begin() + dst, m);
        return dst;
    }
    bool invertMask(int32_t idx) override
    {
        // Only counts the inversion, and only for a mask that has an image.
        if (!hasMaskImage(idx)) return false;
        ++at(idx)->inversions;
        return true;
    }
    bool moveMaskViewPos(int32_t idx, TPoint d) override
    {
        if (!at(idx)) return false;
        // Adds the offset to the mask's own position.
        at(idx)->viewPos = TPoint{at(idx)->viewPos.x + d.x, at(idx)->viewPos.y + d.y};
        return true;
    }
    bool setMaskTitle(int32_t idx, const std::string& title) override
    {
        if (!at(idx)) return false;
        at(idx)->title = title;
        return true;
    }
    void updatePreview(int32_t) override { ++previews; }
};

// A whole mask list kept by a resolution change.
class FakeMaskMngr : public CUndoObject {
public:
    // Lets a test tell which kept manager object came back from __replaceMaskMngr.
    int tag = 0;
    explicit FakeMaskMngr(int t) : tag(t) {}
};

// A paper whose overrides store or count what the steps ask of it, so tests can read the calls
// back from its public fields.
class FakePaper : public IUndoPaper {
public:
    uint32_t color = 0xFFFFFFFF;
    FakeMaskList masks;
    bool hasMasks = true;
    IUndoMaskList* list = nullptr;  // a real mask list in place of `masks`
    // One entry per moveSelect call: the mask index and the offset.
    std::vector<std::pair<int32_t, TPoint>> selectMoves;
    TPoint maskShift{0, 0};
    // One entry per doRot90 call, true for a right turn.
    std::vector<bool> rotations;
    bool visMask = true, enbMask = true;
    CLayerMngr* stack = nullptr;  // the document's stack; the test owns the one it holds at the end
    CUndoObject* maskMngr = nullptr;
    int ants = 0;

    uint32_t getPaperColor() const override { return color; }
    void changePaperColor(uint32_t c) override { color = c; }
    // `list` wins over `masks`; with neither, the steps see no mask list.
    IUndoMaskList* undoMaskList() override { return list ? list : (hasMasks ? &masks : nullptr); }
    bool moveSelect(int32_t midx, TPoint ofs, bool updt) override
    {
        // A step must not ask for a screen update here; if it does, the test fails.
        EXPECT_FALSE(updt);
        selectMoves.push_back({midx, ofs});
        // Reports from `masks` even when `list` is set.
        return masks.hasMaskImage(midx);
    }
    void moveMask(TPoint ofs) override { maskShift = TPoint{maskShift.x + ofs.x, maskShift.y + ofs.y}; }
    void updateMaskPreviewAll() override {}
    void remakeAnts() override { ++ants; }
    bool getMaskVisible() const override { return visMask; }
    bool getMaskEnable() const override { return enbMask; }
    void eventMaskEnable(bool enb, bool undo) override
    {
        // Steps must pass undo as false, so that applying a step does not record it again.
        EXPECT_FALSE(undo);
        enbMask = enb;
    }
    void eventMaskVisible(bool vis, bool undo) override
    {
        EXPECT_FALSE(undo);
        visMask = vis;
    }
    bool doRot90(bool right) override
    {
        rotations.push_back(right);
        return true;
    }
    CLayerMngr* __replaceLayerMngr(CLayerMngr* s) override
    {
        // Swaps in the new stack and returns the previous one to the caller.
        CLayerMngr* old = stack;
        stack = s;
        return old;
    }
    CUndoObject* __replaceMaskMngr(CUndoObject* m) override
    {
        // Same swap for the kept mask manager object.
        CUndoObject* old = maskMngr;
        maskMngr = m;
        return old;
    }
};

// A layer that counts its destruction, to see who frees kept layers.
class TrackedLayer : public CLayerData {
public:
    // Counts destructions of every TrackedLayer, to see whether the history or the stack freed a
    // kept layer.
    static inline int freed = 0;
    using CLayerData::CLayerData;
    ~TrackedLayer() override { ++freed; }
};

}  // namespace undofake
