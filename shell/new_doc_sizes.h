// The document sizes of the new-document dialog: the built-in table of 40
// sizes in 11 groups, the mapping between sizes and the entries of the size
// list (where every group but the last is followed by a separator), and the
// search for a standard size matching an entered size.
#pragma once

#include <array>
#include <cstdint>

#include "raster/length_units.h"

enum TDocumentSizeType : int {
    dstCustom, dstUser1, dstUser2, dstUser3, dstUser4, dstUser5,
    dstQVGA, dstVGA, dstSVGA, dstXGA, dstSXGA, dstUXGA,
    dstA6, dstA5, dstA4, dstB6, dstB5, dstB4, dstB6_JIS, dstB5_JIS, dstB4_JIS,
    dstF0, dstF2, dstF4, dstM0, dstM2, dstM4, dstP0, dstP2, dstP4,
    dstJP_POSTCARD, dstLETTER, dstLEGAL,
    dstL, dstCABINET, dst2L, dst6x8, dst8x10, dst10x12, dst11x14,
};

namespace newDoc {

inline constexpr int kSizeCount = 40;
inline constexpr int kGroupCount = 11;
// Entries in the size list: the sizes and one separator after every group but the last.
inline constexpr int kItemCount = kSizeCount + kGroupCount - 1;

// One size: unit, pixels per inch, width and height in the unit (long side first).
// The user settings keep their transparent-background flag beside it.
struct TDocumentSize {
    TUnitType unit = utpixel;
    std::int32_t dpi = 72;
    float width = 640;
    float height = 480;
    bool transparent = false;
};

const TDocumentSize& builtInSize(TDocumentSizeType t);
// The list text's string id.
int sizeTextId(TDocumentSizeType t);

bool isUserSetting(TDocumentSizeType t);
// A screen, paper or photo size: one that has an orientation.
bool isStandardSize(TDocumentSizeType t);

int sizeTypeToItem(TDocumentSizeType t);
// The size at a list entry; -1 for a separator or an entry out of range.
int itemToSizeType(int item);

// Whole pixels of a length, rounded with halves up.
int roundedPixels(float value, TUnitType unit, float dpi);

struct SSizeMatch {
    TDocumentSizeType type = dstCustom;
    bool turned = false;  // the entry matches with its sides exchanged (portrait)
};
// The first standard size (QVGA onwards) matching the entered size, each side
// in its own unit at dpi: pixel sizes by pixel count, paper and photo sizes by
// their physical size at their own resolution. The turned test comes first.
SSizeMatch findSizeType(float width, TUnitType widthUnit, float height, TUnitType heightUnit, float dpi);

}  // namespace newDoc
