/*
 * Tests reading and writing gradient-set files: a 32-byte GRST header followed by one LGRD chunk
 * per gradient, holding its attributes, stop count, stop size, name and 24-byte stops. Helpers
 * build little-endian byte images by hand, so tests can check saved layouts field by field and
 * feed old or crafted records to the reader. The fixture clears the shared gradient profile before
 * and after each test and routes message boxes to a fake, so shown messages can be counted. Save
 * tests check the header index, chunk offsets, cutting a failed chunk and keeping the old file;
 * load tests check round trips, version-1 files, old 8-bit names, skipped chunks, untouched sets
 * on broken files and attributes held to valid values.
 */
#include "brush/grd_file.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "brush/grad_mngr.h"
#include "brush/grad_profile.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/memory_stream.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The colour is set through its packed word, so tests can name it as one hex value.
sRGBA rgba(uint32_t v)
{
    sRGBA c;
    c.all = v;
    return c;
}

// Low byte first: put32 writes the low half and then the high half, so 0x12345678 comes out as 78
// 56 34 12.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Reads back in the same little-endian order; the caller must keep at + 3 inside b for get32.
uint16_t get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | uint32_t(get16(b, at + 2)) << 16; }

// The header adds up to 4 + 4 + 2 + 2 + 4 + 2 + 2 + 12 = 32 bytes; the length field 24 counts what
// follows the tag and length.
Bytes header(uint16_t version, uint16_t count, uint32_t flags, uint16_t cur)
{
    Bytes b{'G', 'R', 'S', 'T'};
    put32(b, 24);
    put16(b, version);
    put16(b, count);
    put32(b, flags);
    put16(b, cur);
    put16(b, 0xFFFF);
    b.resize(b.size() + 12);
    return b;
}

// An LGRD chunk of fixed-colour stops (RGB in the low bytes of each value).
Bytes chunk(uint16_t version, const std::string& nameBytes, const std::vector<uint32_t>& cols)
{
    // The name is padded to a multiple of 4 (3 bytes get 1, 4 bytes get 0), and the length field
    // leaves out the 8-byte tag and length, so "old" with two stops gives 28 + 3 + 1 + 48 = 80.
    const uint32_t n = uint32_t(nameBytes.size()), pad = (4 - n % 4) % 4;
    Bytes b{'L', 'G', 'R', 'D'};
    put32(b, 28 + n + pad + 24 * uint32_t(cols.size()));
    put16(b, 0);
    put16(b, version);
    for (int i = 0; i < 3; ++i) put16(b, 0);
    put16(b, 1);
    // Zero fill for offsets 20..29, so the stop count lands at 30, the stop size at 32, the name
    // length at 34 and the name at 36, as ChunkLayout reads them.
    b.resize(b.size() + 10);
    put16(b, uint16_t(cols.size()));
    put16(b, 24);
    put16(b, uint16_t(n));
    b.insert(b.end(), nameBytes.begin(), nameBytes.end());
    b.resize(b.size() + pad);
    for (uint32_t c : cols) {
        b.insert(b.end(), {1, 1, 0, 255});
        put32(b, 0);
        put32(b, c);
        put32(b, 0x10000);
        put32(b, 0);
        put32(b, 0);
    }
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads the one LGRD chunk of b; end gets the stream position after the read.
int readOne(const Bytes& b, CColorSlotGroup& g, SGradAttr& a, int64_t& end)
{
    // The stream is rewound after writing so the reader starts at the chunk's first byte; end then
    // shows whether the whole chunk, padding included, was consumed.
    TMemoryStream s;
    s.Write(b.data(), int64_t(b.size()));
    s.SetPosition(0);
    const int rc = grdFile::readGradObj(s, g, a);
    end = s.Position();
    return rc;
}

class GrdFile : public ::testing::Test {
protected:
    // The profile is process-wide, so drawing colours set by one test, such as the version-1 case,
    // would otherwise reach the next.
    void SetUp() override { gradProfile::profile() = SGradProfile{}; }
    void TearDown() override { gradProfile::profile() = SGradProfile{}; }

    std::string dir = testsupport::makeTempDir("grdfile");
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    // The fake stays installed for as long as the fixture object lives, collecting every box shown
    // in shown.
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

TEST_F(GrdFile, HeaderSkipsTheSpecialGradient)
{
    // A manager made with true holds a special gradient at index 0 besides the three appended
    // ones; only the appended ones are saved.
    CGradMngr m(true);
    for (int i = 0; i < 3; ++i) m.appendGrad(rgba(0xFF000000), rgba(0xFFFFFFFF));
    struct Case {
        int32_t cur;
        uint32_t flags;
        uint16_t idx;
    };
    // The stored index skips the special slot: current 2 is stored as 1 and 3 as 2, while current
    // 0, the special one, sets flag 1 and stores index 0.
    for (const Case& c : {Case{2, 0, 1}, Case{0, 1, 0}, Case{3, 0, 2}}) {
        SCOPED_TRACE(c.cur);
        m.setCurGrad(c.cur);
        const std::string path = dir + "/h.lgs";
        ASSERT_EQ(grdFile::saveGradSetFile(path, m), 0);
        const Bytes b = testsupport::fileBytes(path);
        ASSERT_GE(b.size(), 32u);
        EXPECT_EQ(std::memcmp(b.data(), "GRST", 4), 0);
        EXPECT_EQ(get32(b, 4), 24u);
        EXPECT_EQ(get16(b, 8), 2);
        EXPECT_EQ(get16(b, 10), 3);
        EXPECT_EQ(get32(b, 12), c.flags);
        EXPECT_EQ(get16(b, 16), c.idx);
        EXPECT_EQ(get16(b, 18), 0);
        // Each saved chunk is 36 fixed bytes, no name bytes and two 24-byte stops: 32 + 3 * 84 =
        // 284.
        EXPECT_EQ(b.size(), 32u + 3 * (36 + 0 + 48));
    }
    EXPECT_EQ(m.getLastPath(), dir + "/h.lgs");
    EXPECT_FALSE(m.getModified());

    CGradMngr onlySpecial(true);
    // With nothing but the special gradient there is nothing to write, and no file is left behind.
    EXPECT_EQ(grdFile::saveGradSetFile(dir + "/none.lgs", onlySpecial), grdFile::errEmpty);
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.lgs"));
}

TEST_F(GrdFile, ChunkLayout)
{
    CColorSlotGroup g(16);
    g.setColor(0, rgba(0xFF030201), 0x8000, 200);
    g.setColor(1, rgba(0x00000000), 0x10000, 255);
    g.setColor(2, rgba(0x01000000), 0x10000, 255);
    g.refresh();
    g.setName("あa");  // 4 bytes of UTF-16: no padding; "あ" alone would need 2
    // The count is written in 16 bits, so 0x12345 is stored as 0x2345.
    SGradAttr a{1, gtGrade, gmReturn, grEndless, 0x12345};
    TMemoryStream s;
    ASSERT_EQ(grdFile::writeGradObj(s, g, a), 0);
    const Bytes b(s.Memory(), s.Memory() + s.MemorySize());
    // 36 fixed bytes, 4 name bytes and three 24-byte stops make 112; the length field drops the
    // first 8 and reads 104.
    ASSERT_EQ(b.size(), 36u + 4 + 72);
    EXPECT_EQ(get32(b, 4), 28u + 4 + 72);
    EXPECT_EQ(get16(b, 8), 1);
    EXPECT_EQ(get16(b, 10), 2);
    EXPECT_EQ(get16(b, 12), gtGrade);
    EXPECT_EQ(get16(b, 14), gmReturn);
    EXPECT_EQ(get16(b, 16), grEndless);
    EXPECT_EQ(get16(b, 18), 0x2345);
    EXPECT_EQ(get16(b, 30), 3);
    EXPECT_EQ(get16(b, 32), 24);
    EXPECT_EQ(get16(b, 34), 4);
    EXPECT_EQ(Bytes(b.begin() + 36, b.begin() + 40), (Bytes{0x42, 0x30, 'a', 0}));
    // The stops are the slots' own memory, 72 bytes for three, so the slot layout is the file
    // layout.
    EXPECT_EQ(std::memcmp(b.data() + 40, g.getSlot(0), 72), 0);

    g.setName("あ");
    TMemoryStream p;
    ASSERT_EQ(grdFile::writeGradObj(p, g, a), 0);
    // A 2-byte name is padded to 4: 36 + 2 + 2 + 72.
    EXPECT_EQ(p.MemorySize(), 36 + 2 + 2 + 72);
}

TEST_F(GrdFile, FailedGradientIsCutFromTheStream)
{
    CColorSlotGroup good(16);
    good.setColor(0, rgba(0), 1, 255);
    good.setColor(1, rgba(0), 1, 255);
    good.refresh();
    // Slot 1 is left unset between the two stops, which writeGradObj refuses; it takes back what
    // it wrote, so size and position return to the end of the good chunk.
    CColorSlotGroup holey(16);
    holey.setColor(0, rgba(0), 1, 255);
    holey.setColor(2, rgba(0), 1, 255);
    holey.refresh();
    SGradAttr a{};
    TMemoryStream s;
    ASSERT_EQ(grdFile::writeGradObj(s, good, a), 0);
    const int64_t size = s.Size();
    EXPECT_EQ(grdFile::writeGradObj(s, holey, a), grdFile::errBadGrad);
    EXPECT_EQ(s.Size(), size);
    EXPECT_EQ(s.Position(), size);

    // In a file: the gradients before it are kept, the header says how many.
    CGradMngr m(false);
    m.appendGrad(rgba(0xFF000000), rgba(0xFFFFFFFF));
    m.appendGrad(std::make_unique<CGradObj>());
    m.getGrad(1)->crsg->setColor(0, rgba(0), 1, 255);
    m.getGrad(1)->crsg->setColor(2, rgba(0), 1, 255);
    m.getGrad(1)->refresh();
    const std::string path = dir + "/cut.lgs";
    EXPECT_EQ(grdFile::saveGradSetFile(path, m), grdFile::errBadGrad);
    const Bytes b = testsupport::fileBytes(path);
    // One header and one good chunk of 36 + 48 bytes remain, with the count field at offset 10
    // saying 1.
    EXPECT_EQ(b.size(), 32u + 36 + 48);
    EXPECT_EQ(get16(b, 10), 1);
}

TEST_F(GrdFile, SaveNeverDestroysTheOldFile)
{
    const std::string path = dir + "/keep.lgs";
    testsupport::writeFile(path, {1, 2, 3});
    CGradMngr m(false);
    m.appendGrad(std::make_unique<CGradObj>());  // no stops: not packed
    // The gradient fails to pack, and the old contents stay byte for byte.
    EXPECT_EQ(grdFile::saveGradSetFile(path, m), grdFile::errBadGrad);
    EXPECT_EQ(testsupport::fileBytes(path), (Bytes{1, 2, 3}));
    // A missing directory gives errCreate, and after both failures the set still counts as
    // modified.
    EXPECT_EQ(grdFile::saveGradSetFile(dir + "/no/such/dir.lgs", m), grdFile::errCreate);
    EXPECT_TRUE(m.getModified());
}

TEST_F(GrdFile, RoundTripReplacingAndAppending)
{
    CGradMngr m(true);
    m.makeDefault();
    m.getGrad(2)->crsg->setName("虹 🌈");
    SGradAttr own{1, gtRot, gmReturn, grEndless, 9};
    // The fourth gradient gets its own attributes, which the byte-wise compare below must find
    // after the reload.
    m.changeGradAttr(3, own, false);
    m.setCurGrad(2);
    const std::string path = dir + "/set.lgs";
    ASSERT_TRUE(m.save(path));

    CGradMngr r(true);
    r.appendGrad(rgba(0), rgba(0));
    // Loading without appending drops every gradient held before, the special one included, so
    // saved gradient i + 1 becomes loaded gradient i.
    ASSERT_TRUE(r.load(path, false));
    ASSERT_EQ(r.Count(), 4);
    EXPECT_FALSE(r.hasSpecialGrad());
    EXPECT_EQ(r.getCurIndex(), 0);
    EXPECT_EQ(r.getLastPath(), path);
    EXPECT_FALSE(r.getModified());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CGradObj& a = *m.getGrad(i + 1);
        const CGradObj& b = *r.getGrad(i);
        EXPECT_EQ(a.crsg->name, b.crsg->name);
        EXPECT_TRUE(a.crsg->compare(*b.crsg));
        EXPECT_EQ(std::memcmp(&a.attr, &b.attr, sizeof a.attr), 0);
    }
    EXPECT_TRUE(r.getCurModGrad()->crsg->compare(*r.getGrad(0)->crsg));

    // Appending adds the four again to make eight, marks the set modified and keeps current 0; no
    // box is shown on the whole round trip.
    ASSERT_TRUE(r.load(path, true));
    EXPECT_EQ(r.Count(), 8);
    EXPECT_EQ(r.getCurIndex(), 0);
    EXPECT_TRUE(r.getModified());
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(GrdFile, VersionOneFileStartsWithTheDrawingColours)
{
    SGradProfile& p = gradProfile::profile();
    p.colorFG.all = 0xFF112233;  // sBGRA: R 0x11, G 0x22, B 0x33
    p.colorBG.all = 0xFF445566;
    const Bytes b = cat({header(1, 2, 0, 1), chunk(1, "old", {0xFF0000FF, 0xFF00FF00}),
                         chunk(0, "\x82\xa0", {0xFFFF0000, 0xFFFFFFFF})});
    const std::string path = dir + "/v1.lgs";
    testsupport::writeFile(path, b);
    CGradMngr m(false);
    // A version-1 set gets an unnamed first gradient made from the profile's drawing colours, so
    // two stored gradients become three and the stored current index 1 becomes 2.
    ASSERT_EQ(grdFile::loadGradSetFile(path, m, false), 0);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.getCurIndex(), 2);  // header index 1, after the added first gradient
    const CColorSlotGroup& first = *m.getGrad(0)->crsg;
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.getSlot(0)->col.all, 0x00332211u);
    EXPECT_EQ(first.getSlot(1)->col.all, 0x01665544u);
    EXPECT_EQ(m.getGrad(1)->crsg->name, "old");
    EXPECT_EQ(m.getGrad(2)->crsg->name, "あ");  // 8-bit names in the Japanese code page
    EXPECT_EQ(m.getGrad(2)->crsg->getSlot(0)->col.all, 0xFFFF0000u);
}

// Records below version 2 keep their names as 8-bit text in the Japanese
// code page; bytes that are no text there stay one character each.
TEST_F(GrdFile, OldRecordNamesAreJapaneseCodePageText)
{
    struct Case {
        uint16_t version;
        std::string bytes;
        std::string want;
    } cases[] = {
        {0, "abc", "abc"},
        {1, "\x82\xa0", "あ"},
        {1, "\x83\x79\x83\x93\x31", "ペン1"},
        {1, "\xb1\xb2", "ｱｲ"},  // half-width katakana, one byte each
        {1, "\x82", "\u0082"},
        {2, std::string("\x42\x30", 2), "あ"},
    };
    // For every version the reader must stop exactly at the chunk's end, padding included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const Bytes b = chunk(c.version, c.bytes, {0xFF000000, 0xFFFFFFFF});
        CColorSlotGroup g(16);
        SGradAttr a{};
        int64_t end = 0;
        ASSERT_EQ(readOne(b, g, a, end), 0);
        EXPECT_EQ(g.name, c.want);
        EXPECT_EQ(end, int64_t(b.size()));
    }
}

TEST_F(GrdFile, BadChunkIsSkippedAndTheRestRead)
{
    // "ab" in two-byte characters; the first chunk has only one stop and the JUNK block has an
    // unknown tag and a 4-byte body.
    const std::string name16("a\0b\0", 4);
    const Bytes b = cat({header(2, 3, 0, 0), chunk(2, name16, {0xFF000000}),
                         Bytes{'J', 'U', 'N', 'K', 4, 0, 0, 0, 9, 9, 9, 9},
                         chunk(2, name16, {0xFF000000, 0xFF00FF00})});
    const std::string path = dir + "/skip.lgs";
    testsupport::writeFile(path, b);
    TMemoryStream s;
    // The stream starts at the one-stop chunk; on failure the reader puts the position back to the
    // chunk's start.
    s.Write(b.data() + 32, int64_t(b.size() - 32));
    s.SetPosition(0);
    CColorSlotGroup g(16);
    SGradAttr a{};
    EXPECT_EQ(grdFile::readGradObj(s, g, a), grdFile::errBadGrad);
    EXPECT_EQ(s.Position(), 0);

    CGradMngr m(false);
    // The load still succeeds with the one good gradient, and a single box reports the two entries
    // that could not be read.
    EXPECT_TRUE(m.load(path, false));
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.getGrad(0)->crsg->name, "ab");
    EXPECT_EQ(m.getGrad(0)->crsg->getSlot(1)->col.all, 0xFF00FF00u);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "2個のグラデーション集が読み込めませんでした！");
}

TEST_F(GrdFile, BrokenFilesLeaveTheSetAlone)
{
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"bad/gradset_truncated_header.lgs", grdFile::errRead},
        {"bad/gradset_wrong_tag.lgs", grdFile::errTag},
        {"bad/gradset_header_length_20.lgs", grdFile::errHeaderLen},
        {"bad/gradset_version_3.lgs", grdFile::errVersion},
        {"bad/gradset_count_zero.lgs", grdFile::errEmpty},
        {"bad/gradset_chunk_longer_than_file.lgs", grdFile::errChunkLong},
        {"bad/gradset_truncated_chunk_head.lgs", grdFile::errRead},
        {"bad/gradset_one_stop_only.lgs", grdFile::errEmpty},
        {"bad/gradset_name_past_chunk.lgs", grdFile::errEmpty},
        {"bad/gradset_record_version_3.lgs", grdFile::errEmpty},
        {"bad/gradset_unknown_chunk_only.lgs", grdFile::errEmpty},
        {"bad/gradset_too_many_stops.lgs", grdFile::errEmpty},
        {"bad/gradset_short_fixed_part.lgs", grdFile::errEmpty},
        {"bad/no_such_file.lgs", grdFile::errMissing},
    };
    // Each case loads a prepared broken file into a default set and expects the listed code with
    // the set left exactly as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CGradMngr m(true);
        m.makeDefault();
        m.setCurGrad(2);
        m.setModified(false);
        // Object ids are kept as well as the count, so gradients replaced one for one would still
        // be caught.
        std::vector<int32_t> ids;
        for (int i = 0; i < m.Count(); ++i) ids.push_back(m.getGrad(i)->Fid);
        EXPECT_EQ(grdFile::loadGradSetFile(testsupport::dataPath(c.file), m, false), c.code);
        // Files whose header reads but whose chunks all fail give errEmpty, and the set is not
        // touched either.
        ASSERT_EQ(m.Count(), int32_t(ids.size()));
        for (int i = 0; i < m.Count(); ++i) EXPECT_EQ(m.getGrad(i)->Fid, ids[size_t(i)]);
        EXPECT_EQ(m.getCurIndex(), 2);
        EXPECT_EQ(m.getSpecialIdx(), 0);
        EXPECT_FALSE(m.getModified());
        EXPECT_EQ(m.getLastPath(), "");
    }
}

TEST_F(GrdFile, StoredAttributesAreHeldToRealValues)
{
    // Offsets as written by chunk: 8 own-attribute flag, 12 kind, 14 mapping, 16 repetition, 18
    // count.
    Bytes c = chunk(2, "", {0xFF000000, 0xFFFFFFFF});
    c[8] = 1;     // own attributes
    c[12] = 9;    // kind
    c[14] = 200;  // mapping
    c[16] = 3;    // repetition
    c[18] = 0;    // count
    CColorSlotGroup g(16);
    SGradAttr a{};
    int64_t end = 0;
    // Out-of-range fields come back valid, as the checks below show: kind 9 as gtGrade, mapping
    // 200 as gmReturn, repetition 3 as grEndless, count 0 as 1, and the chunk is still read to its
    // end.
    ASSERT_EQ(readOne(c, g, a, end), 0);
    EXPECT_TRUE(gradate::isValidGradAttr(a));
    EXPECT_EQ(a.enbAttr, 1);
    EXPECT_EQ(a.gradType, gtGrade);
    EXPECT_EQ(a.gradMap, gmReturn);
    EXPECT_EQ(a.gradRep, grEndless);
    EXPECT_EQ(a.gradRepCnt, 1);
    EXPECT_EQ(end, int64_t(c.size()));
}

}  // namespace
