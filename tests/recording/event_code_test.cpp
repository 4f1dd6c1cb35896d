/*
 * Checks the event-kind tables behind evnt against expectations written out here. Every packet
 * header pair (group, code) and every legacy opcode must map as listed, and all others must map to
 * ecNop. Each kind's statistics key must follow a spelling rule taken from its enumerator name,
 * and keys and caption ids may coincide only for listed pairs. Captions and glyphs must have their
 * expected values. The tables kGroupRows, kFilterRows, kLegacyRows and kNames hold the
 * expectations; the tests expand them into maps and then sweep the whole input range, so an entry
 * added to or dropped from the code under test is caught.
 */
#include "recording/event_code.h"

#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One catalogue line: a packet group, every code in that group that names the same kind, and that
// kind; for example, codes 0 and 8 of group 2 both name ecImage_Create_New.
struct Row {
    int group;
    std::vector<int> codes;
    TEventCode ec;
};

// Like Row without a group. kFilterRows is applied to several groups at once, and a legacy opcode
// is one 16-bit value with no group.
struct CodesRow {
    std::vector<int> codes;
    TEventCode ec;
};

// Packet header kinds by group, as the recorder's packet catalogue lists them.
const Row kGroupRows[] = {
    {2, {0, 8}, ecImage_Create_New},
    {2, {1}, ecImage_Property_Color},
    {2, {2}, ecImage_Property_Size},
    {2, {3, 9}, ecImage_Transform_Scale},
    {2, {12}, ecImage_Transform_Scale2},
    {2, {4}, ecImage_Transform_Rotate_90},
    {2, {5}, ecImage_Transform_Rotate_270},
    {2, {6, 11}, ecImage_Property_Size_Crop},
    {2, {7, 10}, ecLayer_Merge_Visible},
    {2, {16}, ecVisibleLayer_Transform_Flip_Horizontal},
    {2, {17}, ecVisibleLayer_Transform_Flip_Vertical},
    {2, {18}, ecVisibleLayer_Transform_Rotate_180},
    {2, {19}, ecVisibleLayer_Adjustment_Invert},
    {2, {24}, ecVisibility_Layer_All},
    {2, {25}, ecVisibility_Layer_Only},
    {2, {26}, ecVisibility_Layer_Flip},
    {2, {32}, ecImage_Transform_Flip_Horizontal},
    {2, {33}, ecImage_Transform_Flip_Vertical},
    {2, {34}, ecImage_Transform_Rotate_180},
    {2, {35}, ecImage_Adjustment_Invert},
    {2, {254}, ecEvent_Begin},
    {2, {255}, ecEvent_End},
    {4, {0, 11, 14}, ecLayer_Create_New},
    {4, {1}, ecLayer_Delete},
    {4, {2}, ecLayer_Erase_Clear},
    {4, {3}, ecLayer_Create_Duplicate},
    {4, {4}, ecLayer_Property_Order},
    {4, {5, 10}, ecLayer_Merge_Down},
    {4, {6, 7, 12, 13}, ecLayer_Property_Offset},
    {4, {8}, ecLayer_Property_Crop},
    {4, {9}, ecLayer_Erase_Cut},
    {4, {16, 21}, ecLayer_Property_Blend_Mode},
    {4, {17}, ecLayer_Property_Blend_Opacity},
    {4, {18}, ecLayer_Property_Visibility},
    {4, {19, 26}, ecLayer_Property_Name},
    {4, {20}, ecLayer_Property_Protect_Alpha},
    {4, {24}, ecLayer_Alpha_Fill},
    {4, {25}, ecLayer_Alpha_Invert},
    {4, {32}, ecLayer_Transform_Flip_Horizontal_Layer},
    {4, {33}, ecLayer_Transform_Flip_Vertical_Layer},
    {4, {34}, ecLayer_Transform_Rotate_180_Layer},
    {4, {35}, ecLayer_Adjustment_Invert_Layer},
    {4, {36}, ecLayer_Transform_Rotate_90_Layer},
    {4, {37}, ecLayer_Transform_Rotate_270_Layer},
    {4, {38}, ecLayer_Transform_Rotate_Layer},
    {4, {39}, ecLayer_Transform_Scale_Layer},
    {4, {40}, ecLayer_Transform_Rotate_Layer2},
    {4, {41}, ecLayer_Transform_Scale_Layer2},
    {4, {48}, ecLayer_Transform_Flip_Horizontal},
    {4, {49}, ecLayer_Transform_Flip_Vertical},
    {4, {50}, ecLayer_Transform_Rotate_180},
    {4, {51}, ecLayer_Adjustment_Invert_Filter},
    {4, {52}, ecLayer_Property_Clipping_On},
    {4, {53}, ecLayer_Property_Clipping_Off},
    {4, {54}, ecLayer_Property_Clipping_GroupRelease},
    {4, {55}, ecLayer_Property_Clipping_Groupbind},
    {4, {56}, ecLayer_Transform_Free},
    {4, {57}, ecLayer_Transform_BothFree},
    {5, {0}, ecLayer_Property_LinkLevel_Down},
    {5, {1}, ecLayer_Property_LinkLevel_Up},
    {5, {8}, ecLayer_Delete},
    {5, {9, 10}, ecLayer_Property_Offset},
    {5, {11}, ecLayer_Property_Order},
    {5, {12}, ecLayer_Merge_Link},
    {5, {13}, ecLayer_Delete_Link},
    {5, {16}, ecLayer_Property_Visibility},
    {6, {0, 5}, ecLayer_Fill_Color},
    {6, {1}, ecLayer_Figure_Rectangle},
    {6, {2}, ecLayer_Fill_Gradient},
    {6, {3, 6}, ecLayer_Figure_Ellipse},
    {6, {4}, ecLayer_Figure_Polygon},
    {10, {0}, ecMask_Create_New},
    {10, {1}, ecMask_Fill_None},
    {10, {2}, ecMask_Delete},
    {10, {3}, ecMask_Adjustment_Invert},
    {10, {4}, ecMask_Create_Duplicate},
    {10, {5}, ecMask_Property_Activate},
    {10, {6}, ecMask_Property_Crop},
    {10, {7}, ecMask_Property_Offset},
    {10, {8}, ecMask_Property_Order},
    {10, {9}, ecMask_Merge},
    {10, {10, 25}, ecMask_Filter_Inflate},
    {10, {11, 24}, ecLayer_Create_Split},
    {10, {12, 15}, ecMask_Property_Name},
    {10, {13}, ecVisibility_Selection_Walkants},
    {10, {14}, ecMask_Property_Enabled},
    {10, {16}, ecMask_Figure_Rectangle},
    {10, {17, 19}, ecMask_Figure_Ellipse},
    {10, {18}, ecMask_Figure_Polygon},
    {10, {20}, ecMask_Fill_All},
    {10, {21}, ecLayer_Alpha_ViaSelection},
    {10, {22}, ecMask_Create_ViaLayer},
    {10, {26}, ecMask_Filter_Deflate},
    {10, {32}, ecMask_Transform_Free},
    {12, {0, 1, 3, 4}, ecLayer_Create_Paste},
    {12, {2, 5}, ecImage_Create_Open},
    {13, {0, 2}, ecLayer_Fill_Seed},
    {13, {1, 3}, ecMask_Fill_Seed},
    {13, {4, 5}, ecLayer_Erase_Seed},
    {13, {16}, ecLayer_Figure_Text},
    {13, {17}, ecMask_Figure_Text},
    {13, {32}, ecMask_Fill_ColorRange},
};

// Shared by the filter groups 32 to 35 and 38.
const CodesRow kFilterRows[] = {
    {{0, 64}, ecLayer_Filter_Blur},
    {{1, 65}, ecLayer_Filter_Blur_More},
    {{2, 4}, ecLayer_Filter_Blur_MotionBlur},
    {{3, 66}, ecLayer_Filter_Blur_RadialBlur},
    {{32, 67}, ecLayer_Filter_Blur_GaussianBlur},
    {{8, 12}, ecLayer_Filter_Sharpen},
    {{9, 13}, ecLayer_Filter_Sharpen_More},
    {{10, 14}, ecLayer_Filter_Sharpen_Custom},
    {{16, 60}, ecLayer_Adjustment_Levels},
    {{17}, ecLayer_Adjustment_ColorBalance_Gamma},
    {{24}, ecLayer_Adjustment_ColorBalance_Color},
    {{18, 62}, ecLayer_Adjustment_BrightnessContrast},
    {{19, 61}, ecLayer_Adjustment_HueSaturation},
    {{20, 87}, ecLayer_Adjustment_Grayscale},
    {{21, 27}, ecLayer_Adjustment_Posterize},
    {{22, 25}, ecLayer_Filter_Noise},
    {{23, 26}, ecLayer_Filter_Mosaic},
    {{33}, ecLayer_Transform_Twist},
    {{34, 50}, ecLayer_Filter_Emboss},
    {{35, 69, 80, 85}, ecLayer_Transform_Wave},
    {{36, 73}, ecLayer_Draw_Tiles},
    {{37, 38, 72}, ecLayer_Draw_CloudsRocks},
    {{39, 74}, ecLayer_Filter_Lighting},
    {{40}, ecLayer_Transform_Floor},
    {{99}, ecLayer_Transform_Floor2},
    {{48}, ecLayer_Filter_ColorHalftone},
    {{49}, ecLayer_Adjustment_Binarize},
    {{51}, ecLayer_Filter_Custom},
    {{52, 63}, ecLayer_Alpha_ViaDensity},
    {{53}, ecLayer_Filter_FindEdges},
    {{54}, ecLayer_Adjustment_GradientMap},
    {{55}, ecLayer_Transform_PolarCoordinates},
    {{98}, ecLayer_Transform_PolarCoordinates2},
    {{56}, ecLayer_Adjustment_Solarize},
    {{57}, ecLayer_Transform_Scale_Filter},
    {{96}, ecLayer_Transform_Scale_Filter2},
    {{58}, ecLayer_Transform_Rotate_Filter},
    {{97}, ecLayer_Transform_Rotate_Filter2},
    {{59}, ecLayer_Filter_Diffuse},
    {{68}, ecLayer_Transform_Twirl},
    {{70}, ecLayer_Draw_Clouds},
    {{71}, ecLayer_Draw_Plasma},
    {{81}, ecLayer_Adjustment_Invert_Filter},
    {{82}, ecLayer_Transform_Flip_Horizontal_Filter},
    {{83}, ecLayer_Transform_Flip_Vertical_Filter},
    {{84}, ecLayer_Transform_Rotate_180_Filter},
    {{86}, ecLayer_Filter_Median},
};

// Single 16-bit opcodes, swept over 0 to 65535. ev11test::Stream writes 512 for create and 65535
// for end, which map here to ecImage_Create_New and ecEvent_End, and its strokes open with a draw
// mode that lands in the 0 to 4 row.
const CodesRow kLegacyRows[] = {
    {{0, 1, 2, 3, 4, 305}, ecLayer_Draw_Stroke},
    {{256}, ecLayer_Create_New},
    {{257}, ecLayer_Delete},
    {{258}, ecLayer_Merge_Visible},
    {{259}, ecLayer_Create_Duplicate},
    {{260}, ecLayer_Property_Order},
    {{261}, ecLayer_Merge_Down},
    {{272}, ecEvent_Undo},
    {{273}, ecLayer_Property_Activate},
    {{274, 277}, ecLayer_Property_Visibility},
    {{275}, ecLayer_Property_Blend_Opacity},
    {{276}, ecLayer_Property_Blend_Mode},
    {{288}, ecLayer_Transform_Flip_Vertical_Layer},
    {{289}, ecLayer_Transform_Flip_Horizontal_Layer},
    {{290}, ecLayer_Transform_Rotate_180_Layer},
    {{291}, ecLayer_Adjustment_Invert_Layer},
    {{292}, ecLayer_Erase_Clear},
    {{293}, ecLayer_Fill_Color},
    {{294}, ecLayer_Property_Offset},
    {{295, 296}, ecLayer_Figure_Rectangle},
    {{297, 304}, ecLayer_Figure_Polygon},
    {{512, 520}, ecImage_Create_New},
    {{513}, ecImage_Property_Color},
    {{514}, ecImage_Property_Size},
    {{515}, ecImage_Transform_Scale},
    {{516}, ecImage_Transform_Rotate_90},
    {{517}, ecImage_Transform_Rotate_270},
    {{528}, ecVisibleLayer_Transform_Flip_Vertical},
    {{529}, ecVisibleLayer_Transform_Flip_Horizontal},
    {{530}, ecVisibleLayer_Transform_Rotate_180},
    {{531}, ecVisibleLayer_Adjustment_Invert},
    {{65535}, ecEvent_End},
};

}  // namespace

// Expands the tables into one map of expected kinds and compares it with getEventCode over all
// 65536 (group, code) pairs.
TEST(EventCode, EveryPacketHeaderMapsAsListed)
{
    std::map<std::pair<int, int>, TEventCode> expected;
    // emplace reports false for a pair that is already present, so a pair listed twice in the
    // tables fails here instead of quietly keeping the first kind. ASSERT inside the lambda only
    // leaves the lambda, but the failure still fails the test.
    auto put = [&](int g, int c, TEventCode ec) { ASSERT_TRUE(expected.emplace(std::pair{g, c}, ec).second); };
    for (const auto& r : kGroupRows)
        for (int c : r.codes) put(r.group, c, r.ec);
    // Groups 17 and 18 are whole stroke groups: every code from 0 to 255 in them expects
    // ecLayer_Draw_Stroke.
    for (int g : {17, 18})
        for (int c = 0; c < 256; ++c) put(g, c, ecLayer_Draw_Stroke);
    // The one filter table is copied into each of the five groups, so (33, 0) and (38, 64) both
    // expect ecLayer_Filter_Blur. Groups 36 and 37 are not among them and fall to ecNop.
    for (int g : {32, 33, 34, 35, 38})
        for (const auto& r : kFilterRows)
            for (int c : r.codes) put(g, c, r.ec);

    // Every pair not listed (status records, stroke begins, unknown codes) is ecNop.
    for (int g = 0; g < 256; ++g)
        for (int c = 0; c < 256; ++c) {
            // A pair absent from the map expects ecNop.
            auto it = expected.find({g, c});
            const TEventCode want = it == expected.end() ? ecNop : it->second;
            // ASSERT stops at the first wrong pair rather than reporting up to 65536 failures, and
            // the message names the pair.
            ASSERT_EQ(evnt::getEventCode(g, c), want) << "group " << g << " code " << c;
        }
}

TEST(EventCode, NamedPacketCases)
{
    // The recorder's crop packet and the older one name the same kind.
    EXPECT_EQ(evnt::getEventCode(2, 11), ecImage_Property_Size_Crop);
    // Codes 6 and 11 of group 2 are both listed for the crop kind in kGroupRows; this names that
    // pair explicitly.
    EXPECT_EQ(evnt::getEventCode(2, 6), ecImage_Property_Size_Crop);
    // Kept as stored streams and statistics name them, though the packets mean the reverse.
    EXPECT_EQ(evnt::getEventCode(10, 7), ecMask_Property_Offset);
    EXPECT_EQ(evnt::getEventCode(10, 8), ecMask_Property_Order);
    // Group 0 has no listed codes at all.
    EXPECT_EQ(evnt::getEventCode(0, 12), ecNop);
    // Any code in a stroke group is a stroke, here code 0 of group 18.
    EXPECT_EQ(evnt::getEventCode(18, 0), ecLayer_Draw_Stroke);
    // Code 99 is listed only in the filter table, under the second floor form, and group 38 is one
    // of the groups that share that table.
    EXPECT_EQ(evnt::getEventCode(38, 99), ecLayer_Transform_Floor2);
    // Group 36 lies among the filter groups but is not one of them.
    EXPECT_EQ(evnt::getEventCode(36, 0), ecNop);
}

// Same scheme for legacy opcodes over the full 16-bit range, with emplace's result again rejecting
// an opcode listed twice.
TEST(EventCode, EveryLegacyOpcodeMapsAsListed)
{
    std::map<int, TEventCode> expected;
    for (const auto& r : kLegacyRows)
        for (int op : r.codes) ASSERT_TRUE(expected.emplace(op, r.ec).second);
    for (int op = 0; op < 65536; ++op) {
        auto it = expected.find(op);
        ASSERT_EQ(evnt::getLegacyEventCode(op), it == expected.end() ? ecNop : it->second) << "opcode " << op;
    }
    // The sweep above already expects ecNop for 768 to 783; these EXPECTs check that range again
    // and, unlike the ASSERT, keep going after a miss.
    for (int op = 768; op <= 783; ++op) EXPECT_EQ(evnt::getLegacyEventCode(op), ecNop);
}

namespace {
// Pairs each enumerator with its own spelling, so the name the key rule is applied to cannot drift
// from the value it belongs to.
#define EC(x) {x, #x}
// Must list every TEventCode in value order from 0. The key test checks that entry i holds value i
// and that the entry count equals zbEventCodeCount, and the pair test refers to kinds by these
// positions.
const std::pair<TEventCode, const char*> kNames[] = {
    EC(ecNop),
    EC(ecEvent_Begin),
    EC(ecEvent_End),
    EC(ecEvent_Undo),
    EC(ecImage_Create_New),
    EC(ecImage_Create_Open),
    EC(ecImage_Property_Size),
    EC(ecImage_Property_Size_Crop),
    EC(ecImage_Property_Color),
    EC(ecImage_Transform_Scale),
    EC(ecImage_Transform_Scale2),
    EC(ecImage_Transform_Rotate_90),
    EC(ecImage_Transform_Rotate_180),
    EC(ecImage_Transform_Rotate_270),
    EC(ecImage_Transform_Flip_Horizontal),
    EC(ecImage_Transform_Flip_Vertical),
    EC(ecImage_Adjustment_Invert),
    EC(ecVisibleLayer_Adjustment_Invert),
    EC(ecVisibleLayer_Transform_Rotate_180),
    EC(ecVisibleLayer_Transform_Flip_Horizontal),
    EC(ecVisibleLayer_Transform_Flip_Vertical),
    EC(ecLayer_Create_New),
    EC(ecLayer_Create_Paste),
    EC(ecLayer_Create_Duplicate),
    EC(ecLayer_Create_Split),
    EC(ecLayer_Delete),
    EC(ecLayer_Delete_Link),
    EC(ecLayer_Merge_Down),
    EC(ecLayer_Merge_Link),
    EC(ecLayer_Merge_Visible),
    EC(ecLayer_Property_Activate),
    EC(ecLayer_Property_Offset),
    EC(ecLayer_Property_Crop),
    EC(ecLayer_Property_Order),
    EC(ecLayer_Property_Visibility),
    EC(ecLayer_Property_Clipping_On),
    EC(ecLayer_Property_Clipping_Off),
    EC(ecLayer_Property_Clipping_GroupRelease),
    EC(ecLayer_Property_Clipping_Groupbind),
    EC(ecLayer_Property_Name),
    EC(ecLayer_Property_Blend_Mode),
    EC(ecLayer_Property_Blend_Opacity),
    EC(ecLayer_Property_Protect_Alpha),
    EC(ecLayer_Property_LinkLevel_Down),
    EC(ecLayer_Property_LinkLevel_Up),
    EC(ecLayer_Transform_Scale_Layer),
    EC(ecLayer_Transform_Scale_Filter),
    EC(ecLayer_Transform_Rotate_Layer),
    EC(ecLayer_Transform_Rotate_Filter),
    EC(ecLayer_Transform_Scale_Layer2),
    EC(ecLayer_Transform_Scale_Filter2),
    EC(ecLayer_Transform_Rotate_Layer2),
    EC(ecLayer_Transform_Rotate_Filter2),
    EC(ecLayer_Transform_Rotate_90_Layer),
    EC(ecLayer_Transform_Rotate_180),
    EC(ecLayer_Transform_Rotate_180_Layer),
    EC(ecLayer_Transform_Rotate_180_Filter),
    EC(ecLayer_Transform_Rotate_270_Layer),
    EC(ecLayer_Transform_Flip_Horizontal),
    EC(ecLayer_Transform_Flip_Horizontal_Layer),
    EC(ecLayer_Transform_Flip_Horizontal_Filter),
    EC(ecLayer_Transform_Flip_Vertical),
    EC(ecLayer_Transform_Flip_Vertical_Layer),
    EC(ecLayer_Transform_Flip_Vertical_Filter),
    EC(ecLayer_Transform_PolarCoordinates),
    EC(ecLayer_Transform_PolarCoordinates2),
    EC(ecLayer_Transform_Twist),
    EC(ecLayer_Transform_Twirl),
    EC(ecLayer_Transform_Wave),
    EC(ecLayer_Transform_Floor),
    EC(ecLayer_Transform_Floor2),
    EC(ecLayer_Transform_Free),
    EC(ecLayer_Transform_BothFree),
    EC(ecLayer_Fill_Color),
    EC(ecLayer_Fill_Gradient),
    EC(ecLayer_Fill_Seed),
    EC(ecLayer_Erase_Cut),
    EC(ecLayer_Erase_Clear),
    EC(ecLayer_Erase_Seed),
    EC(ecLayer_Figure_Rectangle),
    EC(ecLayer_Figure_Ellipse),
    EC(ecLayer_Figure_Polygon),
    EC(ecLayer_Figure_Text),
    EC(ecLayer_Draw_Stroke),
    EC(ecLayer_Draw_Tiles),
    EC(ecLayer_Draw_Clouds),
    EC(ecLayer_Draw_CloudsRocks),
    EC(ecLayer_Draw_Plasma),
    EC(ecLayer_Adjustment_Invert_Layer),
    EC(ecLayer_Adjustment_Invert_Filter),
    EC(ecLayer_Adjustment_Levels),
    EC(ecLayer_Adjustment_ColorBalance_Gamma),
    EC(ecLayer_Adjustment_ColorBalance_Color),
    EC(ecLayer_Adjustment_BrightnessContrast),
    EC(ecLayer_Adjustment_Solarize),
    EC(ecLayer_Adjustment_Posterize),
    EC(ecLayer_Adjustment_HueSaturation),
    EC(ecLayer_Adjustment_GradientMap),
    EC(ecLayer_Adjustment_Grayscale),
    EC(ecLayer_Adjustment_Binarize),
    EC(ecLayer_Filter_Blur),
    EC(ecLayer_Filter_Blur_More),
    EC(ecLayer_Filter_Blur_MotionBlur),
    EC(ecLayer_Filter_Blur_RadialBlur),
    EC(ecLayer_Filter_Blur_GaussianBlur),
    EC(ecLayer_Filter_Sharpen),
    EC(ecLayer_Filter_Sharpen_More),
    EC(ecLayer_Filter_Sharpen_Custom),
    EC(ecLayer_Filter_Custom),
    EC(ecLayer_Filter_FindEdges),
    EC(ecLayer_Filter_Noise),
    EC(ecLayer_Filter_Emboss),
    EC(ecLayer_Filter_Diffuse),
    EC(ecLayer_Filter_Mosaic),
    EC(ecLayer_Filter_Median),
    EC(ecLayer_Filter_Lighting),
    EC(ecLayer_Filter_ColorHalftone),
    EC(ecLayer_Alpha_Fill),
    EC(ecLayer_Alpha_Invert),
    EC(ecLayer_Alpha_ViaSelection),
    EC(ecLayer_Alpha_ViaDensity),
    EC(ecMask_Create_New),
    EC(ecMask_Create_ViaLayer),
    EC(ecMask_Create_Duplicate),
    EC(ecMask_Delete),
    EC(ecMask_Merge),
    EC(ecMask_Property_Offset),
    EC(ecMask_Property_Crop),
    EC(ecMask_Property_Order),
    EC(ecMask_Property_Name),
    EC(ecMask_Property_Activate),
    EC(ecMask_Property_Enabled),
    EC(ecMask_Fill_All),
    EC(ecMask_Fill_None),
    EC(ecMask_Fill_Seed),
    EC(ecMask_Fill_ColorRange),
    EC(ecMask_Figure_Rectangle),
    EC(ecMask_Figure_Ellipse),
    EC(ecMask_Figure_Polygon),
    EC(ecMask_Figure_Text),
    EC(ecMask_Filter_Inflate),
    EC(ecMask_Filter_Deflate),
    EC(ecMask_Adjustment_Invert),
    EC(ecMask_Transform_Free),
    EC(ecVisibility_Layer_All),
    EC(ecVisibility_Layer_Only),
    EC(ecVisibility_Layer_Flip),
    EC(ecVisibility_Selection_Walkants),
};
#undef EC
}  // namespace

// The batch render's rule: the name without "ec", lower case, underscores as dots,
// a trailing 2 dropped; three names are spelled out.
TEST(EventCode, StatisticsKeysFollowTheNames)
{
    // Names whose keys break the rule, looked up by enumerator name. ecNop is listed here because
    // its key is the empty string.
    const std::map<std::string, std::string> spelled = {
        {"ecLayer_Property_Clipping_GroupRelease", "layer.property.clipping.group.release"},
        {"ecLayer_Property_Clipping_Groupbind", "layer.property.clipping.group.bind"},
        {"ecMask_Transform_Free", "mask.transform"},
        {"ecNop", ""},
    };
    // A kind added to the enum without a matching entry in kNames fails here before any key is
    // checked.
    ASSERT_EQ(std::size(kNames), std::size_t(zbEventCodeCount));
    for (int i = 0; i < zbEventCodeCount; ++i) {
        const auto [ec, name] = kNames[i];
        // Keeps kNames in value order, which lets this loop cover each kind exactly once.
        ASSERT_EQ(ec, i);
        std::string want;
        if (auto it = spelled.find(name); it != spelled.end()) {
            want = it->second;
        } else {
            // Skips the leading "ec", lower-cases the rest and turns underscores into dots, so
            // ecLayer_Fill_Color gives layer.fill.color.
            for (const char* p = name + 2; *p; ++p) want += *p == '_' ? '.' : char(std::tolower(*p));
            // Only a single trailing 2 is dropped, so ecImage_Transform_Scale2 gives
            // image.transform.scale, the same key as ecImage_Transform_Scale. want is never empty
            // here, because ecNop, the one name with nothing after "ec", is in spelled.
            if (want.back() == '2') want.pop_back();
        }
        EXPECT_EQ(evnt::getEventStatKey(ec), want) << name;
    }
}

// Compares every unordered pair of kinds from 1 up, leaving out ecNop, on key equality and on
// caption-id equality. Only the listed pairs may match.
TEST(EventCode, KindsSharingAKeyOrCaption)
{
    // Later packet forms share key and caption with the first form; the two
    // invert kinds share only the caption.
    const std::set<std::pair<int, int>> sameKey = {{9, 10}, {45, 49}, {46, 50}, {47, 51},
                                                  {48, 52}, {64, 65}, {69, 70}};
    // Every pair sharing a key also shares a caption. (88, 89), the layer and filter invert kinds
    // by their places in kNames, share only the caption.
    std::set<std::pair<int, int>> sameCaption = sameKey;
    sameCaption.insert({88, 89});
    for (int a = 1; a < zbEventCodeCount; ++a)
        for (int b = a + 1; b < zbEventCodeCount; ++b) {
            // Pairs are stored with the smaller value first, which matches a < b in these loops.
            // (9, 10) is ecImage_Transform_Scale with ecImage_Transform_Scale2, and (69, 70) is
            // ecLayer_Transform_Floor with ecLayer_Transform_Floor2.
            const auto ea = TEventCode(a), eb = TEventCode(b);
            // Wrapping one side in std::string makes the key texts, not pointers, the thing
            // compared.
            EXPECT_EQ(std::string(evnt::getEventStatKey(ea)) == evnt::getEventStatKey(eb), sameKey.count({a, b}) == 1)
                << a << " " << b;
            EXPECT_EQ(evnt::getEventCaptionId(ea) == evnt::getEventCaptionId(eb), sameCaption.count({a, b}) == 1)
                << a << " " << b;
        }
    // The two layer-scale forms, the pair (45, 49), give the same caption text as well as the same
    // id.
    EXPECT_EQ(evnt::getEventCaption(ecLayer_Transform_Scale_Layer2), "レイヤの拡大縮小");
    EXPECT_EQ(evnt::getEventCaption(ecLayer_Transform_Scale_Layer), "レイヤの拡大縮小");
}

// ecNop alone has caption id 0 and an empty caption. Every other kind must have an id in [4000,
// 4500) and some caption text.
TEST(EventCode, Captions)
{
    EXPECT_EQ(evnt::getEventCaption(ecNop), "");
    EXPECT_EQ(evnt::getEventCaptionId(ecNop), 0);
    for (int i = 1; i < zbEventCodeCount; ++i) {
        const int id = evnt::getEventCaptionId(TEventCode(i));
        EXPECT_TRUE(id >= 4000 && id < 4500) << i;
        EXPECT_NE(evnt::getEventCaption(TEventCode(i)), "") << i;
    }
    // ecLayer_Fill_Color and ecLayer_Fill_Seed have the same text here, yet the pair test expects
    // different caption ids for them. Ids, not texts, are what that test compares.
    const std::pair<TEventCode, const char*> texts[] = {
        {ecEvent_Begin, "イベント記録の開始"},
        {ecEvent_Undo, "アンドゥ"},
        {ecImage_Transform_Rotate_90, "画像の 90°回転(時計回り)"},
        {ecImage_Transform_Rotate_180, "画像の 180° 回転"},
        {ecLayer_Property_Clipping_On, "下のレイヤでクリッピング"},
        {ecLayer_Fill_Color, "塗りつぶし"},
        {ecLayer_Fill_Seed, "塗りつぶし"},
        {ecLayer_Alpha_ViaDensity, "輝度 -> 透明度"},
        {ecLayer_Draw_CloudsRocks, "雲模様・岩模様"},
        {ecVisibility_Selection_Walkants, "選択範囲の境界線"},
    };
    // Each row is checked on its own, with the kind's value printed on failure.
    for (const auto& [ec, text] : texts) EXPECT_EQ(evnt::getEventCaption(ec), text) << int(ec);
}

// Kinds missing from special, ecNop among them, must give zgMenu.
TEST(EventCode, Glyphs)
{
    // Creation and deletion kinds share one glyph each. The drawing, figure and selection kinds
    // each have their own glyph.
    const std::map<TEventCode, TzBGlyphType> special = {
        {ecImage_Create_New, zgCreate}, {ecImage_Create_Open, zgCreate},
        {ecLayer_Create_New, zgCreate}, {ecLayer_Create_Paste, zgCreate},
        {ecLayer_Create_Duplicate, zgCreate}, {ecLayer_Create_Split, zgCreate},
        {ecMask_Create_New, zgCreate}, {ecMask_Create_ViaLayer, zgCreate},
        {ecMask_Create_Duplicate, zgCreate},
        {ecLayer_Delete, zgDelete}, {ecLayer_Delete_Link, zgDelete}, {ecMask_Delete, zgDelete},
        {ecLayer_Property_Offset, zgMoveLayer},
        {ecLayer_Property_LinkLevel_Down, zgDensity}, {ecLayer_Property_LinkLevel_Up, zgProtectAlpha},
        {ecLayer_Fill_Gradient, zgGradient}, {ecLayer_Fill_Seed, zgSeedFill},
        {ecLayer_Erase_Seed, zgSeedEraser},
        {ecLayer_Figure_Rectangle, zgFillRectangle}, {ecLayer_Figure_Ellipse, zgFillEllipse},
        {ecLayer_Figure_Polygon, zgFillPolygon}, {ecLayer_Figure_Text, zgFillText},
        {ecLayer_Draw_Stroke, zgDrawLocus}, {ecMask_Fill_Seed, zgMagicWand},
        {ecMask_Figure_Rectangle, zgSelectRectangle}, {ecMask_Figure_Ellipse, zgSelectEllipse},
        {ecMask_Figure_Polygon, zgSelectPolygon}, {ecMask_Figure_Text, zgSelectText},
    };
    // Sweeps every kind from 0 to zbEventCodeCount - 1, so a glyph change for any unlisted kind
    // also fails.
    for (int i = 0; i < zbEventCodeCount; ++i) {
        auto it = special.find(TEventCode(i));
        EXPECT_EQ(evnt::getEventGlyph(TEventCode(i)), it == special.end() ? zgMenu : it->second) << i;
    }
}

// A kind byte of 200 is past the last kind in kNames. It must read like ecNop: an empty key and
// caption and the default zgMenu glyph.
TEST(EventCode, DamagedKindByteReadsAsNop)
{
    const auto bad = TEventCode(200);
    EXPECT_STREQ(evnt::getEventStatKey(bad), "");
    EXPECT_EQ(evnt::getEventCaption(bad), "");
    EXPECT_EQ(evnt::getEventGlyph(bad), zgMenu);
}
