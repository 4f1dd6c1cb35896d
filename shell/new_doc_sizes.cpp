/*
 * Holds the built-in size table and the index arithmetic between size types and list entries. Each
 * group but the last has one separator after it, so an entry's index is its type plus the number
 * of groups before it. GroupTable builds the type-to-group map once, on first use, while
 * itemToSizeType walks the group sizes instead. findSizeType compares an entered size with each
 * standard entry through sameRoundedLength, one side at a time, in whole pixels.
 */
#include "shell/new_doc_sizes.h"

#include <cmath>

#include "resources/string_ids.h"

namespace newDoc {

namespace {

// Indexed by TDocumentSizeType, so the order follows the enum; entries 1..5 are only the starting
// values of the user settings.
const TDocumentSize kSizes[kSizeCount] = {
    {utpixel, 72, 512, 512},
    {utpixel, 72, 640, 480}, {utpixel, 72, 640, 480}, {utpixel, 72, 640, 480},
    {utpixel, 72, 640, 480}, {utpixel, 72, 640, 480},
    {utpixel, 72, 320, 240}, {utpixel, 72, 640, 480}, {utpixel, 72, 800, 600},
    {utpixel, 72, 1024, 768}, {utpixel, 72, 1280, 1024}, {utpixel, 72, 1600, 1200},
    {utmm, 150, 148, 105}, {utmm, 150, 210, 148}, {utmm, 150, 297, 210},
    {utmm, 150, 176, 125}, {utmm, 150, 250, 176}, {utmm, 150, 353, 250},
    {utmm, 150, 182, 128}, {utmm, 150, 257, 182}, {utmm, 150, 364, 257},
    {utmm, 150, 180, 140}, {utmm, 150, 240, 190}, {utmm, 150, 333, 242},
    {utmm, 150, 180, 120}, {utmm, 150, 240, 160}, {utmm, 150, 333, 220},
    {utmm, 150, 180, 100}, {utmm, 150, 240, 140}, {utmm, 150, 333, 190},
    {utmm, 150, 148, 100}, {utinch, 150, 11, 8.5f}, {utinch, 150, 14, 8.5f},
    {utmm, 150, 127, 89}, {utmm, 150, 165, 120}, {utmm, 150, 178, 127},
    {utinch, 150, 8, 6}, {utinch, 150, 10, 8}, {utinch, 150, 12, 10}, {utinch, 150, 14, 11},
};

// Sizes in each group, in list order.
constexpr int kGroupSizes[kGroupCount] = {1, 5, 6, 3, 3, 3, 3, 3, 3, 3, 7};

// The group each size belongs to, built once.
struct GroupTable {
    int groupOf[kSizeCount]{};
    GroupTable()
    {
        int t = 0;
        // The groups take the types in order; their counts add up to kSizeCount (1 + 5 + 6 + 7 x 3
        // + 7 = 40).
        for (int g = 0; g < kGroupCount; ++g)
            for (int i = 0; i < kGroupSizes[g]; ++i) groupOf[t++] = g;
    }
};

const GroupTable& groups()
{
    // A function-local static, built on the first call only.
    static const GroupTable table;
    return table;
}

// A pixel entry compares pixel counts at the dialog's dpi. Any other entry converts the entered
// length into its own unit and compares both at its own resolution, so paper and photo sizes match
// by physical size to one pixel at, for example, 150 ppi.
bool sameRoundedLength(const TDocumentSize& entry, float entryLength, float entered, TUnitType unit, float dpi)
{
    if (entry.unit == utpixel)
        return static_cast<int>(std::floor(entryLength + 0.5f)) == roundedPixels(entered, unit, dpi);
    const float inEntryUnit = zBUnit::convertUnit(unit, entry.unit, entered, dpi);
    const auto entryDpi = static_cast<float>(entry.dpi);
    return roundedPixels(entryLength, entry.unit, entryDpi) == roundedPixels(inEntryUnit, entry.unit, entryDpi);
}

}  // namespace

// An out-of-range type gives the custom entry.
const TDocumentSize& builtInSize(TDocumentSizeType t) { return kSizes[t >= 0 && t < kSizeCount ? t : 0]; }

int sizeTextId(TDocumentSizeType t) { return zbStr::S_NEWDOC_SIZE_0 + (t >= 0 && t < kSizeCount ? t : 0); }

bool isUserSetting(TDocumentSizeType t) { return t >= dstUser1 && t <= dstUser5; }

bool isStandardSize(TDocumentSizeType t) { return t >= dstQVGA && t < kSizeCount; }

int sizeTypeToItem(TDocumentSizeType t)
{
    if (t < 0 || t >= kSizeCount) return 0;
    // Each group before t adds one separator: dstUser1 (1, group 1) is entry 2, and dstQVGA (6,
    // group 2) is entry 8.
    return t + groups().groupOf[t];
}

int itemToSizeType(int item)
{
    int first = 0;  // the first item of the current group
    int type = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        // item < first is the separator just before group g, or a negative item. Item 1 lies past
        // group 0 (entry 0) and before group 1's first entry 2, so it is -1; item 8 is group 2's
        // first entry, type 6.
        if (item < first + kGroupSizes[g]) return item < first ? -1 : type + (item - first);
        type += kGroupSizes[g];
        first += kGroupSizes[g] + 1;
    }
    return -1;
}

int roundedPixels(float value, TUnitType unit, float dpi)
{
    return static_cast<int>(std::floor(zBUnit::convertUnit(unit, utpixel, value, dpi) + 0.5f));
}

SSizeMatch findSizeType(float width, TUnitType widthUnit, float height, TUnitType heightUnit, float dpi)
{
    // Custom and the user settings are never matched. An entry's first side is its long one, so a
    // portrait size matches with its sides exchanged.
    for (int t = dstQVGA; t < kSizeCount; ++t) {
        const TDocumentSize& e = kSizes[t];
        if (sameRoundedLength(e, e.width, height, heightUnit, dpi) && sameRoundedLength(e, e.height, width, widthUnit, dpi))
            return {static_cast<TDocumentSizeType>(t), true};
        if (sameRoundedLength(e, e.width, width, widthUnit, dpi) && sameRoundedLength(e, e.height, height, heightUnit, dpi))
            return {static_cast<TDocumentSizeType>(t), false};
    }
    // No match gives custom, not turned.
    return {};
}

}  // namespace newDoc
