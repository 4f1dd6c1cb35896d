// The event kinds shown to the user. Packets carry a (group, code) pair that only
// the recorder and the player understand; the event list, the playback report and
// the batch render's statistics name events by these kinds instead. The kind of a
// packet and of a version-1.1 opcode, and each kind's caption, statistics key and
// glyph, all come from the two tables in event_code.cpp.
#pragma once

#include "resources/glyph_type.h"

#include <array>
#include <cstdint>
#include <string>

// Stored as one byte (event lists, statistics); the numbering is fixed.
enum TEventCode : std::uint8_t {
    // Value 0 is also the result for unnamed packet pairs, unnamed opcodes and damaged bytes, so a
    // zero-filled byte read back from storage is always this harmless kind.
    ecNop,                                       // 0
    // Each value is stored as the byte shown beside it, so kinds must never be reordered or
    // inserted in the middle: moving Layer_Filter_Blur from 100 to 101 would make every saved
    // event list and every statistics counter from that point on name the wrong kind.
    ecEvent_Begin,                               // 1
    ecEvent_End,                                 // 2
    ecEvent_Undo,                                // 3
    // The kinds table in event_code.cpp is read by these same numbers, so its rows follow this
    // order exactly; a caption, key or glyph placed one row off belongs to the neighbouring kind.
    ecImage_Create_New,                          // 4
    ecImage_Create_Open,                         // 5
    ecImage_Property_Size,                       // 6
    ecImage_Property_Size_Crop,                  // 7
    ecImage_Property_Color,                      // 8
    ecImage_Transform_Scale,                     // 9
    // Scale and Scale2 are separate kinds with separate counters and captions; the same pairing
    // recurs for the Layer transforms from 45 to 52 and for PolarCoordinates2 and Floor2.
    ecImage_Transform_Scale2,                    // 10
    ecImage_Transform_Rotate_90,                 // 11
    ecImage_Transform_Rotate_180,                // 12
    ecImage_Transform_Rotate_270,                // 13
    ecImage_Transform_Flip_Horizontal,           // 14
    ecImage_Transform_Flip_Vertical,             // 15
    ecImage_Adjustment_Invert,                   // 16
    // The VisibleLayer kinds from 17 to 20 are distinct from the Image and Layer kinds with the
    // same action, so each one is counted and captioned on its own.
    ecVisibleLayer_Adjustment_Invert,            // 17
    ecVisibleLayer_Transform_Rotate_180,         // 18
    ecVisibleLayer_Transform_Flip_Horizontal,    // 19
    ecVisibleLayer_Transform_Flip_Vertical,      // 20
    ecLayer_Create_New,                          // 21
    ecLayer_Create_Paste,                        // 22
    ecLayer_Create_Duplicate,                    // 23
    ecLayer_Create_Split,                        // 24
    ecLayer_Delete,                              // 25
    ecLayer_Delete_Link,                         // 26
    ecLayer_Merge_Down,                          // 27
    ecLayer_Merge_Link,                          // 28
    ecLayer_Merge_Visible,                       // 29
    ecLayer_Property_Activate,                   // 30
    ecLayer_Property_Offset,                     // 31
    ecLayer_Property_Crop,                       // 32
    ecLayer_Property_Order,                      // 33
    ecLayer_Property_Visibility,                 // 34
    ecLayer_Property_Clipping_On,                // 35
    ecLayer_Property_Clipping_Off,               // 36
    ecLayer_Property_Clipping_GroupRelease,      // 37
    ecLayer_Property_Clipping_Groupbind,         // 38
    ecLayer_Property_Name,                       // 39
    ecLayer_Property_Blend_Mode,                 // 40
    ecLayer_Property_Blend_Opacity,              // 41
    ecLayer_Property_Protect_Alpha,              // 42
    ecLayer_Property_LinkLevel_Down,             // 43
    ecLayer_Property_LinkLevel_Up,               // 44
    // The Layer and Filter suffixes split one action into two kinds, each with its own counter; a
    // kind without either suffix, such as Rotate_180 at 54, is a third kind again.
    ecLayer_Transform_Scale_Layer,               // 45
    ecLayer_Transform_Scale_Filter,              // 46
    ecLayer_Transform_Rotate_Layer,              // 47
    ecLayer_Transform_Rotate_Filter,             // 48
    ecLayer_Transform_Scale_Layer2,              // 49
    ecLayer_Transform_Scale_Filter2,             // 50
    ecLayer_Transform_Rotate_Layer2,             // 51
    ecLayer_Transform_Rotate_Filter2,            // 52
    ecLayer_Transform_Rotate_90_Layer,           // 53
    ecLayer_Transform_Rotate_180,                // 54
    ecLayer_Transform_Rotate_180_Layer,          // 55
    ecLayer_Transform_Rotate_180_Filter,         // 56
    ecLayer_Transform_Rotate_270_Layer,          // 57
    ecLayer_Transform_Flip_Horizontal,           // 58
    ecLayer_Transform_Flip_Horizontal_Layer,     // 59
    ecLayer_Transform_Flip_Horizontal_Filter,    // 60
    ecLayer_Transform_Flip_Vertical,             // 61
    ecLayer_Transform_Flip_Vertical_Layer,       // 62
    ecLayer_Transform_Flip_Vertical_Filter,      // 63
    ecLayer_Transform_PolarCoordinates,          // 64
    ecLayer_Transform_PolarCoordinates2,         // 65
    ecLayer_Transform_Twist,                     // 66
    ecLayer_Transform_Twirl,                     // 67
    ecLayer_Transform_Wave,                      // 68
    ecLayer_Transform_Floor,                     // 69
    ecLayer_Transform_Floor2,                    // 70
    ecLayer_Transform_Free,                      // 71
    ecLayer_Transform_BothFree,                  // 72
    ecLayer_Fill_Color,                          // 73
    ecLayer_Fill_Gradient,                       // 74
    ecLayer_Fill_Seed,                           // 75
    ecLayer_Erase_Cut,                           // 76
    ecLayer_Erase_Clear,                         // 77
    ecLayer_Erase_Seed,                          // 78
    ecLayer_Figure_Rectangle,                    // 79
    ecLayer_Figure_Ellipse,                      // 80
    ecLayer_Figure_Polygon,                      // 81
    ecLayer_Figure_Text,                         // 82
    ecLayer_Draw_Stroke,                         // 83
    ecLayer_Draw_Tiles,                          // 84
    ecLayer_Draw_Clouds,                         // 85
    ecLayer_Draw_CloudsRocks,                    // 86
    ecLayer_Draw_Plasma,                         // 87
    ecLayer_Adjustment_Invert_Layer,             // 88
    ecLayer_Adjustment_Invert_Filter,            // 89
    ecLayer_Adjustment_Levels,                   // 90
    ecLayer_Adjustment_ColorBalance_Gamma,       // 91
    ecLayer_Adjustment_ColorBalance_Color,       // 92
    ecLayer_Adjustment_BrightnessContrast,       // 93
    ecLayer_Adjustment_Solarize,                 // 94
    ecLayer_Adjustment_Posterize,                // 95
    ecLayer_Adjustment_HueSaturation,            // 96
    ecLayer_Adjustment_GradientMap,              // 97
    ecLayer_Adjustment_Grayscale,                // 98
    ecLayer_Adjustment_Binarize,                 // 99
    ecLayer_Filter_Blur,                         // 100
    ecLayer_Filter_Blur_More,                    // 101
    ecLayer_Filter_Blur_MotionBlur,              // 102
    ecLayer_Filter_Blur_RadialBlur,              // 103
    ecLayer_Filter_Blur_GaussianBlur,            // 104
    ecLayer_Filter_Sharpen,                      // 105
    ecLayer_Filter_Sharpen_More,                 // 106
    ecLayer_Filter_Sharpen_Custom,               // 107
    ecLayer_Filter_Custom,                       // 108
    ecLayer_Filter_FindEdges,                    // 109
    ecLayer_Filter_Noise,                        // 110
    ecLayer_Filter_Emboss,                       // 111
    ecLayer_Filter_Diffuse,                      // 112
    ecLayer_Filter_Mosaic,                       // 113
    ecLayer_Filter_Median,                       // 114
    ecLayer_Filter_Lighting,                     // 115
    ecLayer_Filter_ColorHalftone,                // 116
    ecLayer_Alpha_Fill,                          // 117
    ecLayer_Alpha_Invert,                        // 118
    ecLayer_Alpha_ViaSelection,                  // 119
    ecLayer_Alpha_ViaDensity,                    // 120
    // The Mask kinds fill 121 to 143, directly after the Layer block that ends at 120; the blocks
    // are contiguous only because of the fixed numbering.
    ecMask_Create_New,                           // 121
    ecMask_Create_ViaLayer,                      // 122
    ecMask_Create_Duplicate,                     // 123
    ecMask_Delete,                               // 124
    ecMask_Merge,                                // 125
    ecMask_Property_Offset,                      // 126
    ecMask_Property_Crop,                        // 127
    ecMask_Property_Order,                       // 128
    ecMask_Property_Name,                        // 129
    ecMask_Property_Activate,                    // 130
    ecMask_Property_Enabled,                     // 131
    ecMask_Fill_All,                             // 132
    ecMask_Fill_None,                            // 133
    ecMask_Fill_Seed,                            // 134
    ecMask_Fill_ColorRange,                      // 135
    ecMask_Figure_Rectangle,                     // 136
    ecMask_Figure_Ellipse,                       // 137
    ecMask_Figure_Polygon,                       // 138
    ecMask_Figure_Text,                          // 139
    ecMask_Filter_Inflate,                       // 140
    ecMask_Filter_Deflate,                       // 141
    ecMask_Adjustment_Invert,                    // 142
    ecMask_Transform_Free,                       // 143
    // The four Visibility kinds from 144 to 147 close the enumeration.
    ecVisibility_Layer_All,                      // 144
    ecVisibility_Layer_Only,                     // 145
    ecVisibility_Layer_Flip,                     // 146
    // This is the last value; a new kind goes after it, and zbEventCodeCount below must grow with
    // it, or the static_assert stops the build.
    ecVisibility_Selection_Walkants,             // 147
};

// Sizes both TEventCodeCount and the kinds table: 148 entries, so one counter array takes 148 × 4
// = 592 bytes, and a kind byte read from storage is a valid index only when it is below 148.
inline constexpr int zbEventCodeCount = 148;
// Ties the count to the last enumerator: appending a kind without raising the count, or raising
// the count without appending a kind, fails to compile instead of leaving the table one row short
// or long.
static_assert(ecVisibility_Selection_Walkants + 1 == zbEventCodeCount);

// One counter per kind, indexed by TEventCode (ecNop is never counted).
using TEventCodeCount = std::array<std::int32_t, zbEventCodeCount>;

namespace evnt {

// One row of the kinds table.
struct SEventKind {
    // Lookups index the array by kind, so this is the row read for the kind at its own position.
    TEventCode code;
    const char* statKey;  // name in the statistics file; empty for ecNop
    int captionId;        // string table id; 0 for ecNop
    TzBGlyphType glyph;
};

// The whole kinds table, indexed by TEventCode.
extern const std::array<SEventKind, zbEventCodeCount> eventKinds;

// The kind of a packet header; ecNop for status and information records, stroke
// begins and every pair the table does not name.
TEventCode getEventCode(std::uint8_t group, std::uint8_t code);

// The kind of a version-1.1 opcode; ecNop for the lock markers and unknown opcodes.
TEventCode getLegacyEventCode(std::uint16_t op);

// Caption, its string id, statistics key and glyph of a kind. A value outside the
// enumeration (a damaged byte) is treated as ecNop.
std::string getEventCaption(TEventCode ec);
// Returns the captionId of the kind's row; ecNop and out-of-range bytes both give 0, so a result
// of 0 marks a kind with no caption.
int getEventCaptionId(TEventCode ec);
// ecNop and damaged bytes both give the empty key, which marks a kind with no entry in the
// statistics file.
const char* getEventStatKey(TEventCode ec);
// A damaged byte such as 200 lies past the last kind (147), so it gets ecNop's glyph rather than
// reading past the table.
TzBGlyphType getEventGlyph(TEventCode ec);

}  // namespace evnt
