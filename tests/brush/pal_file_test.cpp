/*
 * Tests reading and writing palettes in four file formats chosen by extension: a native binary
 * format tagged LPAL, a keyword text format, the ACO exchange format and PCS. Readers take a
 * stream or a path and fill a caller-owned dynamic array of colours, returning the count read, a
 * negative value when the file cannot be loaded, or 0. They also update the caller's cell size and
 * grid size, clamped to fixed ranges, but only from formats that store sizes. Import by path
 * reports problems through the message-box interface; the fixture installs a recording fake for
 * each test, so texts, buttons and answers can be checked.
 */
#include "brush/pal_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/swatch_item.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "tests/support/test_support.h"

using platform::FakeMessageBoxes;

namespace {

// Owns the colour array a reader fills and frees it when the test ends. values() copies the
// colours out for comparison and gives an empty vector when the array holds no items.
struct ColourList {
    SDynArray a{};
    ~ColourList() { dynArray::freeDynArray(a); }
    std::vector<TColor32> values() const
    {
        const TColor32* p = dynArray::items<TColor32>(a);
        return p ? std::vector<TColor32>(p, p + a.num) : std::vector<TColor32>{};
    }
};

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Replaces the stream's contents and rewinds to the start, since the readers read from the current
// position.
void fill(TMemoryStream& s, const std::vector<uint8_t>& bytes)
{
    s.Clear();
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.Seek(0, soBeginning);
}

std::vector<std::string> texts(const FakeMessageBoxes& boxes)
{
    std::vector<std::string> out;
    for (const auto& b : boxes.shown) out.push_back(b.text);
    return out;
}

// Swatch colours carry their source colour space as well as RGB; the default is RGB.
constexpr TColor32 rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t src = ssRGB) { return makeSwatchColor(r, g, b, src); }

// The Scoped member installs the fake message boxes for the fixture's lifetime, so import dialogs
// are recorded and answered without a user. Each test also gets its own temporary directory.
class PalFileTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeMessageBoxes> boxes = std::make_shared<FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("pal_file");
};

}  // namespace

// Only the final extension of the last path part counts. "lpl" has no dot, "dir.lpl/file" has the
// extension on a directory, and "p.lpl.bak" ends in .bak.
TEST(PalFileKind, ByExtensionWithoutRegardToCase)
{
    const struct {
        const char* path;
        int32_t kind;
    } cases[] = {
        {"a/default.lpl", palFile::pfkNative}, {"X.LPL", palFile::pfkNative}, {"p.Pcs", palFile::pfkPcs},
        {"p.txt", palFile::pfkText},           {"p.ACO", palFile::pfkAco},    {"p.bmp", palFile::pfkNone},
        {"lpl", palFile::pfkNone},             {"dir.lpl/file", palFile::pfkNone}, {"p.lpl.bak", palFile::pfkNone},
    };
    for (const auto& c : cases) EXPECT_EQ(palFile::paletteFileKind(c.path), c.kind) << c.path;
}

TEST(PalFileText, ScanRules)
{
    const struct {
        const char* text;
        std::vector<TColor32> colours;
        sSize item, rep;  // after the read, from a manager holding 16 x 16 cells and 8 x 4 grid
    } cases[] = {
        // Keywords without regard to case, with their trailing space.
        {"rows 5\rR:1\r", {rgb(1, 0, 0)}, {16, 16}, {8, 5}},
        {"Rows 9\rCOLS 3\rR:1\r", {rgb(1, 0, 0)}, {16, 16}, {3, 9}},
        // A keyword directly followed by its number is other text.
        {"ROWS7\rR:1\r", {rgb(1, 0, 0)}, {16, 16}, {8, 4}},
        // Missing components are 0; the colour is complete at the line end.
        {"R:255 G:0\r", {rgb(255, 0, 0)}, {16, 16}, {8, 4}},
        {"r:7,g:8,b:9\n", {rgb(7, 8, 9)}, {16, 16}, {8, 4}},
        // Low 8 bits of a number.
        {"R:256, G:513\r", {rgb(0, 1, 0)}, {16, 16}, {8, 4}},
        // CR LF: the CR ends the colour, the empty line gives none.
        {"R:1\r\nG:2\r\n\r\nB:3\n", {rgb(1, 0, 0), rgb(0, 2, 0), rgb(0, 0, 3)}, {16, 16}, {8, 4}},
        // A tab is other text and takes the keyword with it.
        {"\tR:5\rR:6\r", {rgb(6, 0, 0)}, {16, 16}, {8, 4}},
        // Sizes are clamped; zero sizes in the file keep the manager's.
        {"WIDTH 100\rHEIGHT 0\rROWS 0\rCOLS 65\rR:1\r", {rgb(1, 0, 0)}, {64, 16}, {64, 4}},
        {"WIDTH 2\rHEIGHT 5\rR:1\r", {rgb(1, 0, 0)}, {8, 8}, {8, 4}},
        // Ignored keywords still take their number.
        {"TEXTHEIGHT 12 SPACING 3 R:4\r", {rgb(4, 0, 0)}, {16, 16}, {8, 4}},
        // Numbers saturate.
        {"ROWS 99999999999999999999 R:99999999999999999999\r", {rgb(255, 0, 0)}, {16, 16}, {8, 64}},
    };
    TMemoryStream s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fill(s, bytesOf(c.text));
        // Each case starts from the same manager sizes, 16 x 16 cells in an 8 x 4 grid, so each
        // expectation shows only that case's effect.
        ColourList list;
        sSize item{16, 16}, rep{8, 4};
        EXPECT_EQ(palFile::readTextPalette(s, list.a, item, rep), int32_t(c.colours.size()));
        EXPECT_EQ(list.values(), c.colours);
        EXPECT_EQ(item.x, c.item.x);
        EXPECT_EQ(item.y, c.item.y);
        EXPECT_EQ(rep.x, c.rep.x);
        EXPECT_EQ(rep.y, c.rep.y);
    }
}

TEST(PalFileText, ManagerSizesAreClampedWhenTheFileGivesNone)
{
    TMemoryStream s;
    fill(s, bytesOf("R:1\r"));
    ColourList list;
    // With no sizes in the file, the manager's own sizes are still clamped. Cells are held to 8 to
    // 64 and the grid to 1 to 64, so 100 x 3 becomes 64 x 8 and 0 x 70 becomes 1 x 64.
    sSize item{100, 3}, rep{0, 70};
    ASSERT_EQ(palFile::readTextPalette(s, list.a, item, rep), 1);
    EXPECT_EQ(item.x, 64);
    EXPECT_EQ(item.y, 8);
    EXPECT_EQ(rep.x, 1);
    EXPECT_EQ(rep.y, 64);
}

TEST(PalFileText, LastLineWithoutLineEndGivesNoColourAndLeavesSizes)
{
    TMemoryStream s;
    // The WIDTH line is complete, yet with no colour read item.x stays 16: the file's sizes are
    // not taken.
    fill(s, bytesOf("WIDTH 20\rR:1, G:2, B:3"));
    ColourList list;
    sSize item{16, 16}, rep{8, 4};
    EXPECT_EQ(palFile::readTextPalette(s, list.a, item, rep), 0);
    EXPECT_EQ(list.a.num, 0);
    EXPECT_EQ(item.x, 16);
}

TEST(PalFileText, WritesNineLinesForThreeSwatches)
{
    const TColor32 colours[] = {rgb(255, 0, 7), rgb(1, 20, 200), rgb(0, 0, 0)};
    // The writer puts the grid before the cell size: grid {8, 4} becomes ROWS 4 and COLS 8.
    // TEXTHEIGHT and SPACING are fixed at 0 and 1, and every component has three digits.
    const std::string body[] = {"ROWS 4",      "COLS 8",        "WIDTH 16",
                                "HEIGHT 12",   "TEXTHEIGHT 0",  "SPACING 1",
                                "R:255, G:000, B:007", "R:001, G:020, B:200", "R:000, G:000, B:000"};
    for (const bool crlf : {false, true}) {
        TMemoryStream s;
        ASSERT_TRUE(palFile::writeTextPalette(s, colours, 3, {16, 12}, {8, 4}, crlf));
        std::string expected;
        for (const auto& line : body) expected += line + (crlf ? "\r\n" : "\r");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.MemorySize())), expected);
    }
}

TEST(PalFileNative, LayoutAndRoundTrip)
{
    const TColor32 colours[] = {rgb(1, 2, 3), rgb(4, 5, 6, ssCMYK)};
    TMemoryStream s;
    ASSERT_TRUE(palFile::writeNativePalette(s, colours, 2, {20, 30}, {5, 6}));
    // After the tag and a 32-bit word come the cell width and height and the grid columns and
    // rows, one byte each. Then a 32-bit little-endian count, four zero bytes, and four bytes per
    // colour: blue, green, red, then the source space.
    const std::vector<uint8_t> expected = {'L', 'P', 'A', 'L', 20, 0, 0, 0, 20, 30, 5, 6, 2, 0, 0, 0,
                                           0,   0,   0,   0,   3,  2, 1, 0, 6,  5,  4, 3};
    ASSERT_EQ(std::vector<uint8_t>(s.Memory(), s.Memory() + s.MemorySize()), expected);

    s.Seek(0, soBeginning);
    ColourList list;
    sSize item{}, rep{};
    int32_t announced = 0;
    ASSERT_EQ(palFile::readNativePalette(s, list.a, item, rep, announced), 2);
    EXPECT_EQ(list.values(), std::vector<TColor32>(colours, colours + 2));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(item.x, 20);
    EXPECT_EQ(item.y, 30);
    EXPECT_EQ(rep.x, 5);
    EXPECT_EQ(rep.y, 6);
}

// A file shorter than its count: what is there loads, and the warning says
// the file is damaged and how many colours were read, whatever it declared.
TEST_F(PalFileTest, NativeShortOfColoursLoadsWhatIsThereAndWarns)
{
    // The file holds eight colours (32 bytes) whatever the count says, whether 10 or near the
    // 32-bit signed limit. The load must stop at the data rather than trust the count.
    for (const uint32_t declared : {10u, 0x7FFFFEFFu}) {
        SCOPED_TRACE(declared);
        boxes->shown.clear();
        std::vector<uint8_t> file = {'L', 'P', 'A', 'L', 52, 0, 0, 0, 4, 200, 0, 9};
        for (int k = 0; k < 4; ++k) file.push_back(uint8_t(declared >> (8 * k)));
        // The first four pushes are the zero bytes after the count. Then come the bytes 0 to 31,
        // so colour 7 is bytes 28 to 31, read as 0x1F1E1D1C.
        for (int i = 0; i < 4 + 32; ++i) file.push_back(uint8_t(i < 4 ? 0 : i - 4));
        const std::string path = dir + "/short.lpl";
        testsupport::writeFile(path, file);
        ColourList list;
        sSize item{16, 16}, rep{8, 4};
        int32_t kind = 0;
        EXPECT_EQ(palFile::importPaletteFile(path, kind, list.a, item, rep), 8);
        EXPECT_EQ(kind, palFile::pfkNative);
        EXPECT_EQ(list.values()[7], 0x1F1E1D1Cu);
        // The file's cells 4 x 200 are clamped to 8 x 64, and its grid 0 x 9 becomes 1 x 9.
        EXPECT_EQ(item.x, 8);
        EXPECT_EQ(item.y, 64);
        EXPECT_EQ(rep.x, 1);
        EXPECT_EQ(rep.y, 9);
        EXPECT_EQ(texts(*boxes), std::vector<std::string>{"パレットのファイルが壊れています！読み込めたのは8個です。"});
    }
}

TEST_F(PalFileTest, ImportMessages)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;  // < 0: any negative
        std::vector<std::string> shown;
    } cases[] = {
        {"x.gpl", bytesOf("R:1\r"), 0, {"読み込むことのできないパレット形式です！"}},
        {"zero.lpl", {'L', 'P', 'A', 'L', 12, 0, 0, 0, 8, 8, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, -1,
         {"パレットファイルのロードに失敗しました！"}},
        {"open.txt", bytesOf("R:1, G:2, B:3"), 0, {"扱えないパレットデータ形式でした！"}},
        {"v2.aco", {0, 2, 0, 1, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0}, 0,
         {"Invalid ACO version!", "扱えないパレットデータ形式でした！"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->shown.clear();
        const std::string path = dir + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        ColourList list;
        sSize item{16, 16}, rep{8, 4};
        int32_t kind = -1;
        const int32_t n = palFile::importPaletteFile(path, kind, list.a, item, rep);
        if (c.result < 0)
            EXPECT_LT(n, 0);
        else
            EXPECT_EQ(n, c.result);
        // No case leaves any colour in the array.
        EXPECT_EQ(list.a.num, 0);
        EXPECT_EQ(texts(*boxes), c.shown);
    }
    boxes->shown.clear();
    ColourList list;
    sSize item{}, rep{};
    int32_t kind = 0;
    // A file that cannot be opened gives a negative result and the same load-failure message as
    // the zero-count file.
    EXPECT_LT(palFile::importPaletteFile(dir + "/missing.lpl", kind, list.a, item, rep), 0);
    EXPECT_EQ(texts(*boxes), std::vector<std::string>{"パレットファイルのロードに失敗しました！"});
}

// The data file holds one colour in each of four spaces, and one yes/no question is asked about
// the CMYK colour. Yes drops it and returns three colours; no keeps all four.
TEST_F(PalFileTest, AcoColourSpacesAndTheCmykQuestion)
{
    const std::string path = testsupport::dataPath("swatch/four_spaces.aco");
    const std::vector<TColor32> all = {rgb(255, 127, 0, ssRGB), rgb(255, 0, 0, ssHSB), rgb(255, 255, 255, ssCMYK),
                                       rgb(127, 127, 127, ssGray)};
    for (const int answer : {platform::mrNo, platform::mrYes}) {
        SCOPED_TRACE(answer);
        boxes->shown.clear();
        boxes->answer = answer;
        ColourList list;
        sSize item{16, 16}, rep{8, 4};
        int32_t kind = 0;
        const int32_t n = palFile::importPaletteFile(path, kind, list.a, item, rep);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].kind, FakeMessageBoxes::Shown::Confirm);
        EXPECT_EQ(boxes->shown[0].buttons, platform::mbYesNo);
        EXPECT_EQ(boxes->shown[0].text,
                  "CMYKパレットは正常に色を変換できません！\rCMYKパレットは破棄してよいですか？ (4色中1色)");
        std::vector<TColor32> expected = all;
        if (answer == platform::mrYes) expected.erase(expected.begin() + 2);
        EXPECT_EQ(n, int32_t(expected.size()));
        EXPECT_EQ(list.values(), expected);
        // ACO files carry no sizes, so the manager's stay as they were.
        EXPECT_EQ(item.x, 16);  // an exchange file has no sizes
    }
}

TEST(PalFileAco, InkAmountsAndHues)
{
    const struct {
        uint16_t space, w, x, y, z;
        TColor32 colour;
    } cases[] = {
        {2, 0, 65535, 65535, 65535, rgb(0, 255, 255, ssCMYK)},  // full cyan
        {2, 65535, 65535, 65535, 0, rgb(0, 0, 0, ssCMYK)},      // full black
        {1, 21845, 65535, 65535, 0, rgb(0, 255, 0, ssHSB)},     // hue 120
        {1, 0, 0, 32768, 0, rgb(127, 127, 127, ssHSB)},         // no saturation
        {8, 10000, 0, 0, 0, rgb(255, 255, 255, ssGray)},
        {8, 65535, 0, 0, 0, rgb(255, 255, 255, ssGray)},        // out of range stays a byte
        {0, 257, 514, 65535, 9, rgb(1, 2, 255, ssRGB)},
    };
    // Each case is a minimal ACO stream of big-endian 16-bit words: version 1, count 1, the space,
    // then four components. For RGB only the high byte of each word is kept: 257 gives 1, 514
    // gives 2, 65535 gives 255.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        const uint16_t words[] = {1, 1, c.space, c.w, c.x, c.y, c.z};
        std::vector<uint8_t> bytes;
        for (uint16_t v : words) bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
        TMemoryStream s;
        fill(s, bytes);
        ColourList list;
        int32_t announced = 0;
        ASSERT_EQ(palFile::readAcoFile(s, list.a, announced), 1);
        EXPECT_EQ(list.values()[0], c.colour);
    }
}

TEST(PalFileAco, WriterLayoutAndRoundTrip)
{
    const TColor32 colours[] = {rgb(255, 1, 0, ssCMYK), rgb(9, 128, 254)};
    TMemoryStream s;
    ASSERT_TRUE(palFile::writeAcoFile(s, colours, 2));
    // The writer emits version 1 and the count, then five words per colour. The space word is 0
    // (RGB) even for the CMYK colour, and each byte is doubled into its word, so 1 becomes 1, 1
    // and 254 becomes 254, 254.
    const std::vector<uint8_t> expected = {0, 1, 0, 2,                                     //
                                           0, 0, 255, 255, 1, 1, 0, 0, 0, 0,               //
                                           0, 0, 9, 9, 128, 128, 254, 254, 0, 0};
    ASSERT_EQ(std::vector<uint8_t>(s.Memory(), s.Memory() + s.MemorySize()), expected);
    s.Seek(0, soBeginning);
    ColourList list;
    int32_t announced = 0;
    ASSERT_EQ(palFile::readAcoFile(s, list.a, announced), 2);
    // The source byte is not stored: every colour comes back as RGB.
    EXPECT_EQ(list.values(), (std::vector<TColor32>{rgb(255, 1, 0), rgb(9, 128, 254)}));
}

// Broken files: never a crash; the result says what could be read.
TEST_F(PalFileTest, BrokenFiles)
{
    // Each case is a damaged data file under bad/, with the colour count expected or -1 where any
    // negative result is allowed. The huge-count files show that a declared count only bounds what
    // is read.
    const struct {
        const char* name;
        int32_t colours;  // -1: unreadable
    } cases[] = {
        {"swatch_lpl_wrong_tag.lpl", -1},
        {"swatch_lpl_truncated_header.lpl", -1},
        {"swatch_lpl_count_zero.lpl", -1},
        {"swatch_lpl_count_negative.lpl", -1},
        {"swatch_lpl_huge_count_no_colours.lpl", 0},
        {"swatch_lpl_huge_count_two_colours.lpl", 2},
        {"swatch_lpl_odd_colour_bytes.lpl", 1},
        {"swatch_aco_truncated_header.aco", 0},
        {"swatch_aco_version_2.aco", 0},
        {"swatch_aco_truncated_record.aco", 1},
        {"swatch_aco_unknown_spaces.aco", 0},
        {"swatch_aco_huge_count.aco", 1},
        {"swatch_txt_no_line_end.txt", 0},
        {"swatch_txt_binary_garbage.txt", 0},
        {"swatch_txt_huge_numbers.txt", 1},
        {"swatch_txt_keyword_at_end.txt", 1},
        {"swatch_pcs_empty.pcs", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColourList list;
        sSize item{16, 16}, rep{8, 4};
        int32_t kind = 0;
        const int32_t n = palFile::importPaletteFile(testsupport::dataPath(std::string("bad/") + c.name), kind,
                                                     list.a, item, rep);
        if (c.colours < 0)
            EXPECT_LT(n, 0);
        else
            EXPECT_EQ(n, c.colours);
        // The array always holds exactly as many colours as the result reports, and none after a
        // failure.
        EXPECT_EQ(list.a.num, std::max(n, 0));
        // When nothing is read, the manager's sizes must come back untouched.
        if (n <= 0) {
            EXPECT_EQ(item.x, 16);
            EXPECT_EQ(rep.y, 4);
        }
    }
}
