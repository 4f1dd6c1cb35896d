/*
 * Tests that save and load brush sets in the PMST/PMTD layout. They build the expected bytes by
 * hand with le, tag and zeros, and compare them with the files savePenMethodFile writes. Other
 * tests patch single bytes of saved files or use fixture files. These check which damage loses one
 * preset, which damage refuses the whole file with a given code, and that a refused load or a
 * failed save leaves the set and the old file unchanged. A fake message-box service records the
 * warnings a load shows.
 */
#include "brush/brush_set_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_file.h"
#include "brush/pen_method.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest byte first; higher bytes are dropped.
void le(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }
void zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// A pencil of the fifth generation with every stored field set to a value of its own.
std::unique_ptr<CPenMethodObj> pencil5(const std::u16string& name)
{
    // The defaults are filled first, so fields the test does not set still hold known values.
    SPenMethodData d;
    initPenMethodData(d);
    modedef2::paintModeToRenderAttr(pmPencil5, d.renderAttr);
    d.renderAttr.param1.all = 0x00020001;
    d.renderAttr.param2.all = 3;
    d.renderAttr.param3.all = 0x01020304;
    d.renderOpt.enbGrad = 1;
    d.strokeParam.enbPrsRadius = 1;
    d.strokeParam.opaque = 699;
    d.strokeParam.prsGamma = 100;
    d.strokeParam.spacing = 120;
    d.strokeParam.everyFreqR = 2;
    d.strokeParam.highDensityR = 5;
    d.strokeParam.smooth = 2;
    d.strokeParam.interpolateType = 1;
    auto obj = std::make_unique<CPenMethodObj>(&d);
    obj->setName(name);
    return obj;
}

// The fixed part and name of that pencil, worked out from the layout.
Bytes pencil5Record(const std::u16string& name, uint32_t extraFlags)
{
    // The name is UTF-16, two bytes per character, padded to a multiple of 4. For example, "abc"
    // gives n = 6 and pad = 2, "i" gives n = 2 and pad = 2, and "p0" gives n = 4 and pad = 0.
    const uint32_t n = uint32_t(name.size() * 2), pad = (4 - n % 4) % 4;
    Bytes b;
    tag(b, "PMTD");
    // The length counts the bytes after the tag and this field: 72 fixed bytes plus the name and
    // its padding. A two-character name gives 76, so the whole chunk is 84 bytes.
    le(b, 72 + n + pad, 4);
    le(b, 0, 2);
    le(b, n, 2);
    le(b, 3, 2);  // record version
    le(b, 0, 2);
    // nib/icon bits, render type bit 0 (bit 4), enbGrad (bit 8), enbPrsRadius (bit 16), level 5 (bit 20)
    le(b, extraFlags | 0x10u | 0x100u | 0x10000u | 0x100000u, 4);
    le(b, 0, 4);
    b.insert(b.end(), {0, 0, 0, 0});  // render mode, sub mode, shape mode, 0
    le(b, 0x00020001, 4);
    le(b, 3, 4);
    le(b, 0x01020304, 4);
    zeros(b, 8);
    // These are opaque, prsGamma, spacing, everyFreqR and highDensityR as 16-bit values, followed
    // by smooth and interpolateType as single bytes.
    for (uint32_t v : {699u, 100u, 120u, 2u, 5u}) le(b, v, 2);
    b.push_back(2);
    b.push_back(1);
    zeros(b, 20);
    // The name is written without a terminator; only the padding follows it.
    for (char16_t c : name) le(b, c, 2);
    zeros(b, pad);
    return b;
}

// The header is 32 bytes in all: the tag, a length of 24 for the rest, then the fields and five
// slot bytes plus five zero bytes.
Bytes header(uint16_t count, uint16_t cur, uint32_t flags, uint16_t tail, const uint8_t slots[5])
{
    Bytes b;
    tag(b, "PMST");
    le(b, 24, 4);
    le(b, 1, 2);
    le(b, 0, 2);
    le(b, count, 2);
    le(b, cur, 2);
    le(b, flags, 4);
    le(b, tail, 2);
    b.insert(b.end(), slots, slots + 5);
    zeros(b, 5);
    return b;
}

// While the fixture lives, use installs boxes as the message-box service, so load warnings land in
// boxes->shown. Each test writes its files under its own temporary folder.
struct BrushSetFile : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("brush_set_file");
    std::string path(const std::string& n) const { return dir + "/" + n; }
};

TEST_F(BrushSetFile, HeaderAndPresetRecordAreTheDocumentedBytes)
{
    CPenMethodMngr m;
    m.appendMethod(pencil5(u"abc"));
    m.appendMethod(pencil5(u"wxyz"));
    m.setCurIndex(1);
    m.setSubIndex(1, false);
    // These five shortcut values come back as the slots array below.
    m.setShortcutIdx(1, 0, 1, 0, 1);
    ASSERT_EQ(penFile2::savePenMethodFile(path("a.pmt"), m), 0);

    const uint8_t slots[5] = {1, 0, 1, 0, 1};
    Bytes want = header(2, 1, 3, 1, slots);
    const Bytes r0 = pencil5Record(u"abc", 0), r1 = pencil5Record(u"wxyz", 0);
    // A 3-character name takes 6 bytes and 2 of padding: 80 + 8 in all.
    EXPECT_EQ(r0.size(), 88u);
    want.insert(want.end(), r0.begin(), r0.end());
    want.insert(want.end(), r1.begin(), r1.end());
    EXPECT_EQ(testsupport::fileBytes(path("a.pmt")), want);
    // A successful save records the path and clears the modified flag.
    EXPECT_EQ(m.LastPath(), path("a.pmt"));
    EXPECT_FALSE(m.Modified());
}

TEST_F(BrushSetFile, NibChunkFollowsTheRecordInTheNibFilesLayout)
{
    CPenMethodMngr m;
    auto obj = pencil5(u"n");
    SPenShapeData shp;
    shp.map = SGradeMapParam{GMAP_LINEAR, 900, 50};
    shp.param = SPenParam{1234, 800, 100, 500};
    shp.attr = SPenAttr{1};
    obj->setShape(&shp);
    obj->getShapeObj()->setName(u"k");
    m.appendMethod(std::move(obj));
    ASSERT_EQ(penFile2::savePenMethodFile(path("n.pmt"), m), 0);

    const uint8_t slots[5] = {};
    Bytes want = header(1, 0, 0, 0, slots);
    const Bytes rec = pencil5Record(u"n", 1);
    want.insert(want.end(), rec.begin(), rec.end());
    tag(want, "PSHP");
    // The length is 120 fixed bytes plus the 2-byte name "k" and 2 bytes of padding.
    le(want, 120 + 4, 4);
    le(want, 0, 2);  // standard nib
    le(want, 2, 2);  // name bytes
    le(want, 2, 2);  // record version
    zeros(want, 10);
    le(want, GMAP_LINEAR, 2);
    le(want, 0, 2);
    le(want, 900, 2);
    le(want, 50, 2);
    zeros(want, 16);
    // The file order differs from the SPenParam initializer: its fourth value, 500, is written
    // second.
    for (uint32_t v : {1234u, 500u, 800u, 100u}) le(want, v, 2);
    zeros(want, 16);
    le(want, 1, 4);
    zeros(want, 20 + 8 + 24);
    le(want, u'k', 2);
    zeros(want, 2);
    EXPECT_EQ(testsupport::fileBytes(path("n.pmt")), want);
}

TEST_F(BrushSetFile, IconChunkCarriesTheBrushWritersDescriptorAndReadsBack)
{
    TMTC icon(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = icon.seek(x, y);
            p[0] = uint8_t(10 * x), p[1] = uint8_t(20 * y), p[2] = 200, p[3] = 255;
        }
    CPenMethodMngr m;
    auto obj = pencil5(u"i");
    ASSERT_TRUE(obj->setIcon(&icon));
    m.appendMethod(std::move(obj));
    ASSERT_EQ(penFile2::savePenMethodFile(path("i.pmt"), m), 0);

    const Bytes b = testsupport::fileBytes(path("i.pmt"));
    // The record with the name "i" is 72 + 2 + 2 bytes plus 8 for its tag and length, so the icon
    // chunk starts at 32 + 84.
    const size_t at = 32 + 80 + 4;  // after the header and the record with its 2-byte name
    ASSERT_GT(b.size(), at + 48);
    const Bytes rec = pencil5Record(u"i", 2);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), b.begin() + 32));
    EXPECT_EQ(std::memcmp(&b[at], "LTNL", 4), 0);
    // Skips the icon chunk's tag and length to reach its descriptor.
    const uint8_t* d = &b[at + 8];
    EXPECT_EQ(d[0] | d[1] << 8, 2);  // scrambled kind
    EXPECT_EQ(d[2] | d[3] << 8, 3);  // pixel format
    EXPECT_EQ(std::memcmp(d + 4, penFile2::kIconScramble, 4), 0);
    for (int k : {8, 16}) EXPECT_EQ(d[k], 3) << k;       // width, twice
    for (int k : {12, 20}) EXPECT_EQ(d[k], 2) << k;      // height, twice
    // 3 × 2 pixels at 4 bytes each is 24 bytes.
    EXPECT_EQ(d[28], 24);                                // byte size

    CPenMethodMngr back;
    ASSERT_EQ(penFile2::loadPenMethodFile(path("i.pmt"), back, false), 0);
    ASSERT_TRUE(back.getObj(0)->hasIcon());
    const TMTC* got = back.getObj(0)->getOrgIconTC();
    ASSERT_EQ(got->m_dwWidth, 3);
    ASSERT_EQ(got->m_dwHeight, 2);
    // Each row is 3 pixels of 4 bytes, so 12 bytes are compared per row.
    for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(got->seek(0, y), icon.seek(0, y), 12), 0) << y;
}

TEST_F(BrushSetFile, RoundTripKeepsPresetsIndexesAndSlots)
{
    CPenMethodMngr m;
    ASSERT_TRUE(m.makeDefault());
    m.setCurIndex(4);
    m.setSubIndex(1, false);
    m.setShortcutIdx(0, 3, 5, 7, 12);
    ASSERT_EQ(penFile2::savePenMethodFile(path("d.pmt"), m), 0);

    CPenMethodMngr back;
    ASSERT_EQ(penFile2::loadPenMethodFile(path("d.pmt"), back, false), 0);
    // makeDefault builds 13 presets, and all of them come back.
    ASSERT_EQ(back.Count(), 13);
    EXPECT_TRUE(back.check());
    EXPECT_EQ(back.getCurIndex(), 4);
    EXPECT_EQ(back.getSubIndex(), 1);
    EXPECT_TRUE(back.EnbShortcut());
    EXPECT_EQ(back.shortcuts(), (std::array<int32_t, 5>{0, 3, 5, 7, 12}));
    EXPECT_FALSE(back.Modified());
    for (int i = 0; i < 13; ++i) {
        SPenMethodData a, b;
        ASSERT_TRUE(m.getObj(i)->getData(a));
        ASSERT_TRUE(back.getObj(i)->getData(b));
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
        EXPECT_EQ(back.getObj(i)->Name(), m.getObj(i)->Name());
        ASSERT_TRUE(back.getObj(i)->hasShape());
        SPenShapeData sa, sb;
        m.getObj(i)->getShape(sa);
        back.getObj(i)->getShape(sb);
        EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0) << i;
    }
    // Appending marks the set modified and leaves its indexes.
    ASSERT_EQ(penFile2::loadPenMethodFile(path("d.pmt"), back, true), 0);
    EXPECT_EQ(back.Count(), 26);
    EXPECT_TRUE(back.Modified());
    EXPECT_EQ(back.getCurIndex(), 4);
}

// A set of n presets written by the program, as bytes.
Bytes savedSet(const std::string& file, int n)
{
    CPenMethodMngr m;
    // The names run from "p0" to "p4", each two characters with no icon or nib, so every record is
    // 84 bytes.
    for (int i = 0; i < n; ++i) m.appendMethod(pencil5(u"p" + std::u16string(1, char16_t(u'0' + i))));
    EXPECT_EQ(penFile2::savePenMethodFile(file, m), 0);
    return testsupport::fileBytes(file);
}

TEST_F(BrushSetFile, ChunkOfAnotherTagLosesOnePresetWithAWarning)
{
    Bytes b = savedSet(path("five.pmt"), 5);
    // The offset is the header plus two records, the start of the third preset's chunk.
    std::memcpy(&b[32 + 2 * 84], "XXXX", 4);  // each record is 84 bytes
    testsupport::writeFile(path("five.pmt"), b);
    CPenMethodMngr m;
    int missing = 0;
    EXPECT_EQ(penFile2::loadPenMethodFile(path("five.pmt"), m, false, &missing), 0);
    EXPECT_EQ(m.Count(), 4);
    EXPECT_EQ(missing, 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "1個のブラシ集が読み込めませんでした！");
    // With "p2" dropped, index 2 holds the preset that followed it.
    EXPECT_EQ(m.getObj(2)->Name(), u"p3");
}

TEST_F(BrushSetFile, DamagedIconAndNibLoseOnlyTheirPreset)
{
    TMTC icon(2, 2);
    icon.fillAllRGBA(0xFF336699u);
    CPenMethodMngr m;
    m.appendMethod(pencil5(u"a0"));
    auto mid = pencil5(u"a1");
    mid->setIcon(&icon);
    SPenShapeData shp;
    initPenShapeData(shp);
    mid->setShape(&shp);
    m.appendMethod(std::move(mid));
    m.appendMethod(pencil5(u"a2"));
    ASSERT_EQ(penFile2::savePenMethodFile(path("mid.pmt"), m), 0);
    Bytes b = testsupport::fileBytes(path("mid.pmt"));
    // The icon chunk of the middle preset follows the first record and its own record.
    const size_t icon1 = 32 + 84 + 84;
    ASSERT_EQ(std::memcmp(&b[icon1], "LTNL", 4), 0);
    // The first descriptor byte is the image kind; damaging it drops both the icon and the nib of
    // that preset.
    b[icon1 + 8] = 9;  // an image kind no reader takes
    testsupport::writeFile(path("mid.pmt"), b);

    CPenMethodMngr back;
    int missing = 0;
    EXPECT_EQ(penFile2::loadPenMethodFile(path("mid.pmt"), back, false, &missing), 0);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.getObj(0)->Name(), u"a0");
    EXPECT_EQ(back.getObj(1)->Name(), u"a2");
    EXPECT_EQ(missing, 1);
}

TEST_F(BrushSetFile, RefusedFilesLeaveTheSetAsItWas)
{
    const Bytes good = savedSet(path("g.pmt"), 1);
    // Offsets count from the file start: 4 is the header length's low byte, 8 the header version
    // and 12 the count. After the 32-byte header, 32 + 10 is the name length's low byte, 32 + 12
    // the record version, 32 + 24 the render mode, and 32 + 5 the chunk length's second byte,
    // where 1 adds 256.
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        int code;
    } cases[] = {
        {"header version 2", 8, 2, penFile::PF_ERR_VERSION},
        {"record version 4", 32 + 12, 4, penFile::PF_ERR_VERSION},
        {"wrong header tag", 0, 'X', penFile::PF_ERR_TAG},
        {"header length 25", 4, 25, penFile::PF_ERR_HEADER_LEN},
        {"count 0", 12, 0, penFile::PF_ERR_EMPTY},
        {"render mode 200", 32 + 24, 200, penFile::PF_ERR_UNSUPPORTED},
        {"name past the chunk", 32 + 10, 200, penFile::PF_ERR_RECORD_SHORT},
        {"chunk longer than the file", 32 + 5, 1, penFile::PF_ERR_CHUNK_LONG},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        b[c.at] = c.value;
        testsupport::writeFile(path("bad.pmt"), b);
        // The set starts with one unmodified preset, so the checks show that a refused load
        // neither clears nor appends nor marks it modified.
        CPenMethodMngr m;
        m.appendMethod(pencil5(u"keep"));
        m.setCurIndex(0);
        m.setModified(false);
        EXPECT_EQ(penFile2::loadPenMethodFile(path("bad.pmt"), m, false), c.code) << c.name;
        ASSERT_EQ(m.Count(), 1) << c.name;
        EXPECT_EQ(m.getObj(0)->Name(), u"keep") << c.name;
        EXPECT_FALSE(m.Modified()) << c.name;
    }
    CPenMethodMngr m;
    EXPECT_EQ(penFile2::loadPenMethodFile(path("none.pmt"), m, false), penFile::PF_ERR_MISSING);
}

TEST_F(BrushSetFile, FailedSaveKeepsTheOldFile)
{
    const Bytes old = savedSet(path("keep.pmt"), 2);
    CPenMethodMngr m;
    m.appendMethod(pencil5(u"ok"));
    auto bad = pencil5(u"bad");
    SPenShapeData shp;
    initPenShapeData(shp);
    bad->setShape(&shp);
    // An unknown shape type makes the writer refuse the item.
    bad->getShapeObj()->shapeType = ePenShapeType(7);  // no nib kind the writer knows
    m.appendMethod(std::move(bad));
    EXPECT_EQ(penFile2::savePenMethodFile(path("keep.pmt"), m), penFile::PF_ERR_BAD_ITEM);
    // The refused save writes nothing over the existing file, and the set stays modified.
    EXPECT_EQ(testsupport::fileBytes(path("keep.pmt")), old);
    EXPECT_TRUE(m.Modified());
    CPenMethodMngr empty;
    // A set with no presets is refused before any file is written.
    EXPECT_EQ(penFile2::savePenMethodFile(path("keep.pmt"), empty), penFile::PF_ERR_EMPTY);
}

TEST_F(BrushSetFile, LoadingASetWithoutTheSpreadBrushAppendsTheDefaultOne)
{
    CPenMethodMngr full;
    ASSERT_TRUE(full.makeDefault());
    CPenMethodMngr m;
    for (int i = 0; i < full.Count(); ++i) {
        TPaintMode pm;
        ASSERT_TRUE(modedef2::getPenMethodPaintMode(pm, full.getObj(i)->getRenderAttr()));
        // The copy keeps every default preset except the one with the pmSpread4 paint mode.
        if (pm != pmSpread4) m.appendMethodDup(full.getObj(i));
    }
    ASSERT_EQ(penFile2::savePenMethodFile(path("nospread.pmt"), m), 0);
    CPenMethodMngr back;
    // load, unlike loadPenMethodFile, appends the missing default spread preset, giving 13 again.
    EXPECT_TRUE(back.load(path("nospread.pmt"), false));
    ASSERT_EQ(back.Count(), 13);
    EXPECT_EQ(back.getObj(12)->Name(), u"のばし");
    EXPECT_TRUE(back.check());
}

TEST_F(BrushSetFile, BrokenFixturesAreRefusedWithTheirCodes)
{
    using namespace penFile;
    struct Case {
        const char* file;
        int code;
        // For the two icon cases the load succeeds and keeps the one preset, but without its icon.
        int loaded;  // a damaged icon alone costs only the icon
    } cases[] = {
        {"pmt_header_short.pmt", PF_ERR_READ, 0},
        {"pmt_wrong_tag.pmt", PF_ERR_TAG, 0},
        {"pmt_wrong_header_length.pmt", PF_ERR_HEADER_LEN, 0},
        {"pmt_header_version_2.pmt", PF_ERR_VERSION, 0},
        {"pmt_count_zero.pmt", PF_ERR_EMPTY, 0},
        {"pmt_chunk_longer_than_file.pmt", PF_ERR_CHUNK_LONG, 0},
        {"pmt_chunk_head_cut.pmt", PF_ERR_READ, 0},
        {"pmt_record_too_short.pmt", PF_ERR_RECORD_SHORT, 0},
        {"pmt_name_past_chunk.pmt", PF_ERR_RECORD_SHORT, 0},
        {"pmt_record_version_4.pmt", PF_ERR_VERSION, 0},
        {"pmt_render_mode_200.pmt", PF_ERR_UNSUPPORTED, 0},
        {"pmt_interpolate_type_9.pmt", PF_ERR_UNSUPPORTED, 0},
        {"pmt_nib_chunk_missing.pmt", PF_ERR_READ, 0},
        {"pmt_nib_chunk_wrong_tag.pmt", PF_ERR_TAG, 0},
        {"pmt_nib_chunk_longer_than_file.pmt", PF_ERR_CHUNK_LONG, 0},
        {"pmt_icon_kind_5_and_nib.pmt", PF_ERR_TAG, 0},
        {"pmt_icon_huge_claim.pmt", PF_OK, 1},
        {"pmt_icon_chunk_longer_than_file.pmt", PF_OK, 1},
    };
    for (const Case& c : cases) {
        CPenMethodMngr m;
        // Each fixture is loaded into an empty set; the expected code and preset count are checked
        // together.
        EXPECT_EQ(penFile2::loadPenMethodFile(testsupport::dataPath(std::string("bad/") + c.file), m, false), c.code)
            << c.file;
        EXPECT_EQ(m.Count(), c.loaded) << c.file;
        if (c.loaded) {
            EXPECT_FALSE(m.getObj(0)->hasIcon()) << c.file;
        }
    }
}

}  // namespace
