// The vocabulary of undo records: what a record holds (udDataType), the
// operation it takes back (udCmdName), the refresh flags of a step
// (udUpdateType), and the value cell a record keeps its numbers in (UDATA).
#pragma once

#include <cstdint>

class CUndoObject;

enum udDataType : uint8_t {
    uddtNothing = 0,
    uddtImage = 1,    // a saved rectangle of a layer image
    uddtAlpha = 2,    // the saved alpha bytes of a rectangle of a layer image
    uddtCmd = 3,      // a self-inverse pixel command (flip, negate, rotate by 180 degrees)
    uddtValue = 4,    // a saved layer or paper attribute
    uddtComplex = 5,  // a change of the layer stack
    uddtMask = 6,     // a change of the mask list
};

enum udCmdName : uint8_t {
    udcnNothing = 0,
    udcnImageBox = 1,
    udcnImageAll = 2,
    udcnImageStroke = 3,
    udcnImageFont = 4,
    udcnImagePaste = 5,
    udcnImageFilter = 6,
    udcnCmdFlipLR = 7,
    udcnCmdFlipTB = 8,
    udcnCmdNot = 9,
    udcnCmdRot180 = 10,
    udcnCmdNotAlpha = 11,
    udcnCmdVisFlipLR = 12,
    udcnCmdVisFlipTB = 13,
    udcnCmdVisNot = 14,
    udcnCmdVisRot180 = 15,
    udcnAlphaFill = 16,
    udcnValuePaperColor = 17,
    udcnValueLayerTrans = 18,
    udcnValueLayerGroupTrans = 19,
    udcnValueLayerDither = 20,
    udcnValueLayerMode = 21,
    udcnValueLayerVisible = 22,
    udcnValueLayerPos = 23,
    udcnValueLayerSelectPos = 24,
    udcnValueLayerName = 25,
    udcnValueLayerMaskProtected = 26,
    udcnValueLayerClipping = 27,
    udcnComplexLayerBindClippingGroup = 28,
    udcnComplexLayerReleaseClippingGroup = 29,
    udcnComplexLayerFreeTransform = 30,
    udcnComplexLayerAndMaskFreeTransform = 31,
    udcnComplexAddLayer = 32,
    udcnComplexDelLayer = 33,
    udcnComplexDupLayer = 34,
    udcnComplexPasteLayer = 35,
    udcnComplexMoveLayer = 36,
    udcnComplexBindLayer = 37,
    udcnComplexBindAllLayers = 38,
    udcnComplexMoveLayerPos = 39,
    udcnComplexMoveLayerSelectPos = 40,
    udcnComplexReplaceLayer = 41,
    udcnComplexSplitWithMask = 42,
    udcnComplexLayerGroup = 43,
    udcnComplexDelLayerGroup = 44,
    udcnComplexBindLayerGroup = 45,
    udcnComplexDelGroupLayers = 46,
    udcnComplexMoveLayerGroup = 47,
    udcnComplexMoveLayerGroupPos = 48,
    udcnComplexMoveLayerGroupSelPos = 49,
    udcnComplexVisOnlyLayer = 50,
    udcnComplexVisAllLayer = 51,
    udcnComplexVisFlipLayer = 52,
    udcnComplexVisLayerGroup = 53,
    udcnComplexRot90All = 54,
    udcnComplexResize = 55,
    udcnComplexReso = 56,
    udcnComplexCrop = 57,
    udcnMaskInsert = 58,
    udcnMaskInsert2 = 59,
    udcnMaskRemove = 60,
    udcnMaskReplace = 61,
    udcnMaskActivate = 62,
    udcnMaskMove = 63,
    udcnMaskInvert = 64,
    udcnMaskMovePos = 65,
    udcnMaskState = 66,
    udcnMaskBind = 67,
    udcnMaskName = 68,
};

inline constexpr int32_t kUndoCmdCount = 69;

// The set of refresh flags, stored in 16 bits: flag n is bit n. The
// constants are the bits themselves, so sets combine with | and test with &.
typedef uint16_t udUpdateType;

inline constexpr udUpdateType udutAll = 1u << 0;             // also refresh the layer list
inline constexpr udUpdateType udutCanvas = 1u << 1;          // canvas geometry changed
inline constexpr udUpdateType udutRepos = 1u << 2;           // with udutCanvas: reset the view position
inline constexpr udUpdateType udutActSize = 1u << 3;         // refresh the active layer's whole image
inline constexpr udUpdateType udutHeavy = 1u << 4;           // counts against the limit without an image
inline constexpr udUpdateType udutPtr = 1u << 5;             // dataPtr is an owned memory block
inline constexpr udUpdateType udutLayer = 1u << 6;           // refresh the layer list
inline constexpr udUpdateType udutMask = 1u << 7;            // the masks changed
inline constexpr udUpdateType udutAnts = 1u << 8;            // rebuild the active mask's ants
inline constexpr udUpdateType udutNoActiveLayer = 1u << 9;   // keep the active layer
inline constexpr udUpdateType udutNoRefreshFlow = 1u << 10;  // keep the work image
inline constexpr udUpdateType udutChgLayerView = 1u << 11;   // recompose the whole layer, fast path
inline constexpr udUpdateType udutNoChgView = 1u << 12;      // do not recompose the view

// One value cell of an undo record: the 32-bit LDATA cell widened to 64 bits,
// so that it can hold a pointer (a name block, a kept object, the paper) or
// an index and a full 32-bit unique id side by side. Ids are never cut to 16
// bits here: where a record packs two numbers into one cell they take the
// two 32-bit halves (lo, hi). A plain 32-bit value is stored sign-extended,
// so val() and lo() read it back alike.
struct UDATA {
    int64_t all = 0;

    constexpr UDATA() = default;
    constexpr UDATA(int32_t v) : all(v) {}

    static constexpr UDATA halves(int32_t lo, int32_t hi)
    {
        UDATA d;
        d.all = int64_t(uint64_t(uint32_t(lo)) | (uint64_t(uint32_t(hi)) << 32));
        return d;
    }
    static UDATA fromPtr(const void* p)
    {
        UDATA d;
        d.all = int64_t(reinterpret_cast<intptr_t>(p));
        return d;
    }
    // Kept objects go through their CUndoObject base, so that the cell can
    // give the same pointer back whatever the object's own class.
    static UDATA fromObj(CUndoObject* o) { return fromPtr(o); }

    constexpr int32_t val() const { return int32_t(uint32_t(uint64_t(all))); }
    constexpr int32_t lo() const { return val(); }
    constexpr int32_t hi() const { return int32_t(uint32_t(uint64_t(all) >> 32)); }
    // Byte n (0 = lowest) of the cell.
    constexpr uint8_t byte(int n) const { return uint8_t(uint64_t(all) >> (8 * n)); }
    void* ptr() const { return reinterpret_cast<void*>(intptr_t(all)); }
    CUndoObject* obj() const { return static_cast<CUndoObject*>(ptr()); }

    constexpr bool operator==(const UDATA&) const = default;
};

static_assert(sizeof(void*) <= sizeof(int64_t), "a value cell must hold a pointer");
