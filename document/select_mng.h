// The selection store of version-1.1 documents: up to 32 numbered slots,
// each a paper-sized 8-bit coverage channel (255 = selected), a small preview
// and an outline object. Replaying a version-1.1 event stream draws shapes
// into the slots; the masks of the current program do not exist there.
//
// Rules of use:
// - Slot indices come from old files and may hold any value: every call
//   checks them. Only slots 0 .. m_maxSelect are set up (have a channel);
//   a call naming any other slot is refused (false, nullptr) and changes
//   nothing.
// - The store owns every slot's objects; TSelect records handed out only
//   refer to them and are valid until the next change of that slot.
// - A new shape replaces the slot's previous selection: the combination
//   mode is accepted and, as in the program that wrote those files, has no
//   effect.
#pragma once

#include <array>
#include <cstdint>

#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/ttc.h"

// How a new shape combines with a slot (kept for the stored values).
enum TBoolMode : int32_t { BM_EQL = 0, BM_ADD = 1, BM_SUB = 2, BM_XOR = 3, BM_AND = 4 };

struct TAntsBuf {
    int32_t x, y;
    bool ifRow;
};

// The outline object of a slot. It is created empty and gathers nothing, so
// a legacy slot never shows an outline.
class TAnts {
public:
    static constexpr int32_t kMaxPoints = 65536;

    TAnts() = default;
    ~TAnts() { delete[] m_antbuf; }
    TAnts(const TAnts&) = delete;
    TAnts& operator=(const TAnts&) = delete;

    int32_t m_bufnum = 0;
    TAntsBuf* m_antbuf = nullptr;  // up to kMaxPoints records when present
    int32_t m_limitx = 0, m_limity = 0, m_ofsx = 0, m_ofsy = 0;
    float m_rot = 0.0f, m_mul = 0.0f;

    // Gathers no points; answers the number gathered (0).
    int32_t GetRegion(const TChannel* image) { (void)image; return m_bufnum = 0; }
};

// One slot as a record of references (the store owns the objects).
struct TSelect {
    TChannel* image = nullptr;
    TTC* preview = nullptr;
    TAnts* ants = nullptr;
    bool disabled = true;
};

class TSelectMng {
public:
    static constexpr int32_t kSlots = 32;
    static constexpr int32_t kPreviewEdge = 48;

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_maxSelect = 0;
    uint32_t m_activeSelect = 0;
    std::array<TSelect, kSlots> m_select{};

    // Slot 0 set up (disabled) at width x height; every slot gets an outline object.
    TSelectMng(int32_t width, int32_t height);
    ~TSelectMng();
    TSelectMng(const TSelectMng&) = delete;
    TSelectMng& operator=(const TSelectMng&) = delete;

    // The new paper size. Every set-up slot is set up afresh at that size:
    // coverage of the old size does not carry over.
    void Resize(int32_t width, int32_t height);
    // The slot's preview fitted to 48 x 48 for a width x height paper, opaque white.
    bool ResizeSelectPreview(int32_t index, int32_t width, int32_t height);
    // Has no effect.
    void ClearSelect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);

    // Copies slot index into a new slot after the last one, then empties
    // slot index and makes it active. Refused when all 32 are in use.
    bool EventSelectStock(int32_t index);
    // Makes index active when 0 <= index <= m_maxSelect.
    bool EventSelectActive(int32_t index);
    bool EventSelectCircle(int32_t index, float x, float y, float r, int32_t bm);
    bool EventSelectLine(int32_t index, float x1, float y1, float x2, float y2, float r, int32_t bm);
    // The box between the corners in any order; right and bottom excluded.
    bool EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t bm);
    bool EventSelectPoly(int32_t index, const TPoint* p, int32_t num, int32_t bm);
    bool EventSelectAll(int32_t index);
    bool EventSelectDisabled(int32_t index);
    // Has no effect.
    void EventSelectMove(int32_t index, int32_t x, int32_t y);

    // A record of the active slot.
    void Select(TSelect& sel) const;
    TChannel* SelectImage() const;
    TTC* SelectPreview(int32_t index) const;
    TAnts* SelectAnts() const;
    // True (no selection) for a slot that is not set up.
    bool SelectDisabled(int32_t index) const;
    // The active slot is non-zero at (x, y) limited into its channel.
    bool SelectOn(int32_t x, int32_t y) const;
    int64_t GetUsedMemory() const { return 0; }

private:
    bool isSetUp(int32_t index) const;
    void setupSlot(uint32_t index);
    void freeSlot(TSelect& s);
    // Draws a shape into a cleared channel of the slot's size and makes it
    // the slot's selection.
    template <class Draw>
    bool drawShape(int32_t index, Draw draw);
};
