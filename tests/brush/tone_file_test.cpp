/*
 * Exercises the tone-set reader and writer, ReadToneSetFile and WriteToneSetFile, and the
 * CToneMngr load, save and default-search paths built on them. The fixture installs fake message
 * boxes, so every warning and failure message can be counted and compared, and provides a
 * temporary folder for written files. Reference sets under tone/ and damaged files under bad/
 * drive the reader. The layout test decodes a written file with little-endian helpers to pin the
 * chunk format. Failure tests check the returned code and that the set already held keeps its
 * patterns and modified flag.
 */
#include "brush/tone_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "brush/tone_mngr.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "tests/brush/tone_offsets.h"
#include "tests/support/raster_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::dataPath;

// Reads a whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Tone settings for appendTone; the two-character name makes the record four bytes longer than an
// unnamed one.
SToneAttr dots()
{
    SToneAttr a;
    tone::initToneAttr(a);
    a.dpi = 600;
    a.line = 60;
    a.percent = 30;
    a.degree = 45;
    a.band = 2;
    a.name = "網点";
    return a;
}

struct ToneFile : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("tone_file");
};

TEST_F(ToneFile, StoredSetLoadsBackWithEveryField)
{
    CToneMngr m;
    // Reading takes the current index from the file, clears modified and records the path.
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/three_patterns.lts"), m, false), 0);
    ASSERT_EQ(m.Count(), 3);
    EXPECT_EQ(m.patIdx, 1);
    EXPECT_FALSE(m.Modified());
    EXPECT_EQ(m.LastPath(), dataPath("tone/three_patterns.lts"));

    auto* a = dynamic_cast<CPat8*>(m.getPattern(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objType, potStd);
    EXPECT_EQ(a->Fname, "ドット");
    EXPECT_EQ(a->zoom, 120);
    EXPECT_EQ(+a->ofs.x, 2);
    EXPECT_EQ(+a->ofs.y, -1);
    EXPECT_TRUE(a->enable);
    // Stored pixels are x * 40 + y * 7; for (4, 2) that is 174.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(a->channel().getColor(x, y), x * 40 + y * 7);

    CPat8Tone* t = m.getToneObj(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Fname, "網点");
    EXPECT_EQ(t->toneAttr.name, "網点");
    EXPECT_EQ(t->zoom, 90);
    EXPECT_FLOAT_EQ(t->toneAttr.dpi, 600);
    EXPECT_FLOAT_EQ(t->toneAttr.degree, 45);
    EXPECT_EQ(t->toneAttr.band, 2);
    EXPECT_TRUE(t->toneAttr.genName);
    EXPECT_EQ(+t->size.x, 64);
    EXPECT_TRUE(m.getPattern(2)->Fnega);
    EXPECT_EQ(m.getPattern(2)->Fname, "b");

    // Written again, the file is the same byte for byte.
    std::string out = dir + "/again.lts";
    // Writing back gives identical bytes, and LastPath moves to the written file.
    ASSERT_EQ(WriteToneSetFile(out, m), 0);
    EXPECT_EQ(bytesOf(out), bytesOf(dataPath("tone/three_patterns.lts")));
    EXPECT_EQ(m.LastPath(), out);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(ToneFile, HeaderAndRecordLayout)
{
    CToneMngr m;
    TChannel ch(3, 2);
    ch.PixelFill(9);
    m.appendPattern(ch, 100, nullptr);
    m.appendTone(dots(), true, nullptr);
    m.setCurPat(1);
    std::string out = dir + "/layout.lts";
    ASSERT_EQ(WriteToneSetFile(out, m), 0);
    EXPECT_FALSE(m.Modified());
    auto b = bytesOf(out);
    ASSERT_GE(b.size(), 32u + 80u);
    // Little-endian readers over the written bytes.
    auto u16 = [&](size_t at) { return b[at] | (b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "PTST");
    // The header chunk is a 4-byte tag and a length of 24, so records begin at 8 + 24 = 32.
    EXPECT_EQ(u32(4), 24u);
    EXPECT_EQ(u16(8), 0);
    EXPECT_EQ(u16(10), 1);
    EXPECT_EQ(u16(12), 2);
    EXPECT_EQ(u16(14), 1);
    const size_t p = 32;
    EXPECT_EQ(std::string(b.begin() + p, b.begin() + p + 4), "LPAT");
    // An unnamed record body is 72 bytes, so its image chunk starts at 32 + 8 + 72 = 112.
    EXPECT_EQ(u32(p + 4), 72u);  // no name
    EXPECT_EQ(u16(p + 8), 8);
    EXPECT_EQ(u16(p + 10), 0);
    EXPECT_EQ(u16(p + 14), 2);
    EXPECT_EQ(u32(p + 16), 256u);
    EXPECT_EQ(u32(p + 32), 3u);
    EXPECT_EQ(u32(p + 36), 2u);
    const size_t img = p + 80;
    EXPECT_EQ(std::string(b.begin() + img, b.begin() + img + 4), "LTNL");
    EXPECT_EQ(u16(img + 8), 2);   // scrambled
    EXPECT_EQ(u16(img + 10), 4);  // plain pattern
    // A 3 x 2 channel stores 6 bytes.
    EXPECT_EQ(u32(img + 36), 6u);  // byte size
    // The next chunk starts after the 8-byte frame plus the stored length.
    const size_t t = img + 8 + u32(img + 4);
    EXPECT_EQ(std::string(b.begin() + t, b.begin() + t + 4), "LPAT");
    EXPECT_EQ(u32(t + 4), 76u);  // 72 + two UTF-16 characters
    EXPECT_EQ(u16(t + 10), 1);
    EXPECT_EQ(u16(t + 12), 4);
    EXPECT_EQ(u32(t + 16), 1u);  // generated name
    // The name follows the 72-byte record body, at t + 8 + 72.
    EXPECT_EQ(b[t + 80], 0xB2);  // 網 = U+7DB2, little-endian
    EXPECT_EQ(b[t + 81], 0x7D);
    const size_t timg = t + 8 + 76;
    EXPECT_EQ(u16(timg + 10), 2);  // tone
    EXPECT_EQ(u32(timg + 24), 64u);
}

// Origins as far out as the record's 32-bit fields go read back as stored,
// and the tone screens as at the origin's remainder in its period, pixel for
// pixel (no overflow on the way).
TEST_F(ToneFile, FarOutOriginsReadBackAndScreenAsTheirRemainder)
{
    // near is the reference: a single tone whose offset is set below to each case's remainder in
    // the period.
    CToneMngr near;
    near.appendTone(dots(), true, nullptr);
    near.setCurPat(0);
    const int64_t per = toneOffsets::period(near.getToneMaker());
    for (const toneOffsets::SCase& c : toneOffsets::cases(per, per)) {
        SCOPED_TRACE(c.what);
        CToneMngr m;
        m.appendTone(dots(), true, nullptr);
        // Each far offset is written and read back, then compared against near.
        m.getPattern(0)->ofs = c.ofs;
        const std::string path = dir + "/far.lts";
        ASSERT_EQ(WriteToneSetFile(path, m), 0);
        CToneMngr back;
        ASSERT_EQ(ReadToneSetFile(path, back, false), 0);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(+back.getPattern(0)->ofs.x, c.ofs.x);
        EXPECT_EQ(+back.getPattern(0)->ofs.y, c.ofs.y);
        back.setCurPat(0);
        // near's offset changes in place, so updateModifiedPatParam is called before it screens.
        near.getPattern(0)->ofs = toneOffsets::remainder(c.ofs, per, per);
        near.updateModifiedPatParam();
        // Every pixel of a 24 x 24 area must match the reference.
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                ASSERT_EQ(back.effectScreenTone(x, y, 255), near.effectScreenTone(x, y, 255)) << x << "," << y;
    }
}

TEST_F(ToneFile, BrokenFilesGiveTheirCodeAndLeaveTheSetAlone)
{
    const struct {
        const char* file;
        int code;
    } cases[] = {
        {"tone_truncated_header.lts", 9},
        {"tone_wrong_tag.lts", 16},
        {"tone_wrong_header_length.lts", 17},
        {"tone_header_word_not_zero.lts", 15},
        {"tone_version_too_new.lts", 12},
        {"tone_count_zero.lts", 37},
        {"tone_chunk_head_truncated.lts", 9},
        {"tone_chunk_longer_than_file.lts", 10},
        // A file whose only record cannot be read loads nothing.
        {"tone_record_shorter_than_72.lts", 37},
        {"tone_name_longer_than_chunk.lts", 37},
        {"tone_record_version_9.lts", 37},
        {"tone_pattern_kind_2.lts", 37},
        {"tone_name_format_3.lts", 37},
        {"tone_image_missing.lts", 37},
        {"tone_image_wrong_tag.lts", 37},
        {"tone_image_kind_3.lts", 37},
        {"tone_image_32bit_format.lts", 37},
        {"tone_image_huge_size.lts", 37},
        {"tone_image_unpacked_size_huge.lts", 37},
        {"tone_image_stored_size_past_chunk.lts", 37},
        {"tone_image_damaged_data.lts", 37},
        // Found by fuzzing: a 400 MB image claimed by a file of 232 bytes.
        {"tone_image_16384x24576_without_data.lts", 37},
        // The record is passed over; its image chunk, cut, is the next chunk.
        {"tone_image_truncated.lts", 10},
    };
    // Each read starts from the default set of two with modified cleared; keeping the same pattern
    // 0 pointer shows the set was not rebuilt.
    for (const auto& c : cases) {
        CToneMngr m;
        m.makeDefault();
        m.setModified(false);
        CPatObj* before = m.getPattern(0);
        // Short pieces give 9, an overlong chunk 10, and any file that loads no pattern 37.
        EXPECT_EQ(ReadToneSetFile(dataPath(std::string("bad/") + c.file), m, false), c.code) << c.file;
        EXPECT_EQ(m.Count(), 2) << c.file;
        EXPECT_EQ(m.getPattern(0), before) << c.file;
        EXPECT_FALSE(m.Modified()) << c.file;
    }
    CToneMngr m;
    // A missing file gives 4; load() returns false and shows one message with that code.
    EXPECT_EQ(ReadToneSetFile(dir + "/none.lts", m, false), 4);
    EXPECT_FALSE(m.load(dir + "/none.lts", false));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "トーン集の読み込みに失敗しました! (err=4)");
}

TEST_F(ToneFile, PartialSetsUnknownChunksAndEightBitNames)
{
    CToneMngr m;
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/five_announced_three_present.lts"), m, false), 0);
    EXPECT_EQ(m.Count(), 3);
    // Only three of the five announced load, and one message reports the damage with the count
    // read.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "トーン集のファイルが壊れています！読み込めたのは3個です。");

    CToneMngr u;
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/unknown_chunk_between.lts"), u, false), 0);
    EXPECT_EQ(u.Count(), 3);
    EXPECT_EQ(u.getPattern(2)->Fname, "b");

    CToneMngr a;
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/ansi_name.lts"), a, false), 0);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.getPattern(0)->Fname, "網点");
    // The unknown chunk and the 8-bit name load without any new message.
    EXPECT_EQ(boxes->shown.size(), 1u);
}

// One unreadable pattern among three: the record and its image chunk are
// passed over, the other two load and the one missing is reported.
TEST_F(ToneFile, AnUnreadablePatternIsSkipped)
{
    // Each fault sits in the middle pattern of three.
    for (const char* fault : {"record_version_9", "pattern_kind_2", "name_format_3", "image_kind_3",
                              "image_damaged_data"}) {
        SCOPED_TRACE(fault);
        boxes->shown.clear();
        CToneMngr m;
        const std::string path = dataPath(std::string("bad/tone_middle_of_three_") + fault + ".lts");
        ASSERT_EQ(ReadToneSetFile(path, m, false), 0);
        ASSERT_EQ(m.Count(), 2);
        EXPECT_EQ(m.getPattern(0)->Fname, "ドット");
        EXPECT_EQ(m.getPattern(1)->Fname, "b");
        EXPECT_TRUE(m.getPattern(1)->Fnega);
        EXPECT_EQ(m.LastPath(), path);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, "1個のトーン集が読み込めませんでした！");
    }
}

// A chunk frame cut after two good patterns: they stay loaded, and the file
// is said to be damaged with the number read (an empty set asks nothing).
TEST_F(ToneFile, ACutFileKeepsWhatWasRead)
{
    std::vector<uint8_t> b = bytesOf(dataPath("tone/three_patterns.lts"));
    // Walk the chunk frames from 32, adding 8 plus the little-endian length each time; four chunks
    // are the first two patterns with their images, and cutting at at + 5 leaves the fifth frame
    // incomplete.
    size_t at = 32;
    for (int i = 0; i < 4; ++i) at += 8 + (b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24);
    b.resize(at + 5);
    const std::string path = dir + "/cut.lts";
    testsupport::writeFile(path, b);
    CToneMngr m;
    // The load counts as success because two patterns were read.
    EXPECT_TRUE(m.load(path, false));
    EXPECT_EQ(m.Count(), 2);
    // One file, one message.
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "トーン集のファイルが壊れています！読み込めたのは2個です。");
}

TEST_F(ToneFile, AppendKeepsTheCurrentItemAndMarksModified)
{
    CToneMngr m;
    m.makeDefault();
    m.setCurPat(1);
    m.setLastPath("/somewhere.lts");
    m.setModified(false);
    // Appending gives 2 + 3 = 5 patterns, keeps the current index and LastPath, and marks the set
    // modified.
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/three_patterns.lts"), m, true), 0);
    EXPECT_EQ(m.Count(), 5);
    EXPECT_EQ(m.patIdx, 1);
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(m.LastPath(), "/somewhere.lts");
}

TEST_F(ToneFile, FailedSavesKeepTheOldFile)
{
    std::string out = dir + "/set.lts";
    CToneMngr empty;
    // An empty set gives 37 and no file is created.
    EXPECT_EQ(WriteToneSetFile(out, empty), 37);
    EXPECT_FALSE(std::filesystem::exists(out));

    CToneMngr m;
    ASSERT_EQ(ReadToneSetFile(dataPath("tone/three_patterns.lts"), m, false), 0);
    ASSERT_EQ(WriteToneSetFile(out, m), 0);
    auto good = bytesOf(out);
    // A pattern of an unknown kind fails the save after the first pattern.
    m.getPattern(1)->objType = 7;
    m.setModified(true);
    EXPECT_FALSE(m.save(out));
    EXPECT_EQ(boxes->shown.back().text, "トーン集の保存に失敗しました! (err=20)");
    EXPECT_EQ(bytesOf(out), good);
    EXPECT_TRUE(m.Modified());
    // A folder that does not exist gives 5.
    EXPECT_EQ(WriteToneSetFile(dir + "/no/such/folder/x.lts", m), 5);
}

TEST_F(ToneFile, DefaultSetSearch)
{
    namespace fs = std::filesystem;
    SToneProfile prof;
    prof.tonePath = dir + "/tones";
    prof.presetPath = dir + "/user";
    prof.appPath = dir + "/app";
    fs::create_directories(prof.appPath + "/preset");
    {
        // Nothing anywhere: the built-in set, the remembered file forgotten.
        CToneMngr m;
        // With no set anywhere, make true loads the built-in two and clears the remembered file;
        // make false returns false with an empty set.
        EXPECT_TRUE(m.loadDefault(true, prof));
        EXPECT_EQ(m.Count(), 2);
        EXPECT_TRUE(prof.toneFile.empty());
        EXPECT_TRUE(m.LastPath().empty());
        CToneMngr none;
        EXPECT_FALSE(none.loadDefault(false, prof));
        EXPECT_EQ(none.Count(), 0);
    }
    // Once the application preset has a default.lts, it loads, and the profile's folder and file
    // point at it.
    fs::copy_file(dataPath("tone/three_patterns.lts"), prof.appPath + "/preset/default.lts");
    CToneMngr m;
    EXPECT_TRUE(m.loadDefault(true, prof));
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(prof.tonePath, (fs::path(prof.appPath) / "preset").string());
    EXPECT_EQ(prof.toneFile, (fs::path(prof.appPath) / "preset" / "default.lts").string());
    // The remembered file is taken first.
    CToneMngr again;
    // The remembered file is now taken first.
    EXPECT_TRUE(again.loadDefault(true, prof));
    EXPECT_EQ(again.LastPath(), prof.toneFile);
}

}  // namespace

namespace {

TEST_F(ToneFile, DialogsStartFromTheLastPath)
{
    std::string asked;
    std::string answer;
    // fileDialog is static and shared by every CToneMngr, so it is reset at the end. It records
    // its starting path and cancels while answer is empty.
    CToneMngr::fileDialog = [&](bool, const std::string& start, std::string& path) {
        asked = start;
        if (answer.empty()) return false;
        path = answer;
        return true;
    };
    CToneMngr m;
    m.makeDefault();
    m.setLastPath(dir + "/old.lts");
    EXPECT_FALSE(m.save());  // cancelled
    EXPECT_EQ(asked, dir + "/old.lts");
    answer = dir + "/new.lts";
    EXPECT_TRUE(m.save());
    EXPECT_EQ(m.LastPath(), answer);
    // The load dialog starts at the folder of the last path, not the file; appending the saved two
    // patterns to the default two gives 4.
    EXPECT_TRUE(m.load(true));
    EXPECT_EQ(asked, dir);
    EXPECT_EQ(m.Count(), 4);
    CToneMngr::fileDialog = nullptr;
}

}  // namespace
