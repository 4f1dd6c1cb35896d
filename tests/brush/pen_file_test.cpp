#include "brush/pen_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "brush/density_profile5.h"
#include "brush/grade_map.h"
#include "brush/pen_shape_mngr.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/channel.h"
#include "raster/memory_stream.h"
#include "recording/chunk_file.h"
#include "recording/image_file.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::fileBytes;
using testsupport::writeFile;

uint32_t rd16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t rd32(const std::vector<uint8_t>& b, size_t at) { return rd16(b, at) | rd16(b, at + 2) << 16; }
void wr16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A w by h channel with a pattern that shows rows swapped or bytes lost.
std::unique_ptr<TChannel> pattern(int w, int h)
{
    auto ch = std::make_unique<TChannel>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *ch->seek(x, y) = uint8_t(x * 7 + y * 13);
    return ch;
}

std::vector<uint8_t> pixelsOf(const TChannel& ch)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) v.push_back(*ch.seek(x, y));
    return v;
}

using Bytes = std::vector<uint8_t>;

void add16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void add32(Bytes& b, uint32_t v)
{
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}

// Pixels that pack badly, so that a large picture spans several 16 KB pieces.
std::unique_ptr<TChannel> noisy(int w, int h)
{
    auto ch = std::make_unique<TChannel>(w, h);
    uint32_t r = 77;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r = r * 1103515245u + 12345u;
            *ch->seek(x, y) = uint8_t(r >> 23);
        }
    return ch;
}

// The scrambled image chunk as its layout describes it, built here step by
// step: the pixel memory packed by the imaging library; in pieces of 16384
// bytes every whole group of prm[0] bytes reversed, then the first byte and
// every (prm[2] + 1)-th after it XORed with ~prm[1]; prm[3] tail bytes from
// the start of the (zero-initialised) piece buffer; padding to four.
Bytes imageChunkOf(const TChannel& ch, const uint8_t prm[4])
{
    const Bytes px(ch.m_pBuffer, ch.m_pBuffer + ch.getImageDataBytes());
    void* buf = nullptr;
    size_t bufSize = 0;
    const size_t n = gdll::compressToMemory(px.data(), px.size(), buf, bufSize);
    EXPECT_GT(n, 0u);
    Bytes data(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + n);
    std::free(buf);
    Bytes work(16384, 0);
    for (size_t at = 0; at < n; at += 16384) {
        const size_t len = std::min<size_t>(16384, n - at);
        std::copy_n(data.begin() + long(at), len, work.begin());
        if (prm[0] >= 2 && prm[0] <= len)
            for (size_t g = 0; g + prm[0] <= len; g += prm[0]) std::reverse(&work[g], &work[g] + prm[0]);
        if (prm[1])
            for (size_t i = 0; i < len; i += prm[2] + 1u) work[i] ^= uint8_t(~prm[1]);
        std::copy_n(work.begin(), len, data.begin() + long(at));
    }
    data.insert(data.end(), work.begin(), work.begin() + prm[3]);
    Bytes b{'L', 'T', 'N', 'L'};
    const uint32_t pad = (4 - data.size() % 4) % 4;
    add32(b, uint32_t(40 + data.size() + pad));
    add16(b, 2);  // scrambled
    add16(b, 4);  // 8-bit channel
    b.insert(b.end(), prm, prm + 4);
    for (uint32_t v : {ch.m_dwWidth, ch.m_dwHeight, ch.m_dwWidth, ch.m_dwHeight}) add32(b, v);
    add32(b, uint32_t(data.size()));  // stored bytes, the tail included
    add32(b, uint32_t(px.size()));
    b.resize(b.size() + 8);
    b.insert(b.end(), data.begin(), data.end());
    b.resize(b.size() + pad);
    return b;
}

std::unique_ptr<CPenShapeObj> stdNib(const std::u16string& name)
{
    SPenShapeData d;
    initPenShapeData(d);
    d.map = {GMAP_PINTOP, 250, 40};
    d.param = {1234, 600, 1800, 333};
    d.attr.antiOff = 1;
    auto o = std::make_unique<CPenShapeObj>(&d);
    o->setName(name);
    return o;
}

std::unique_ptr<CPenShapeObj> imageNib(int w, int h)
{
    auto o = stdNib(u"画像");
    EXPECT_TRUE(o->attachImage(pattern(w, h), false));
    return o;
}

class PenFile : public ::testing::Test {
protected:
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("nibset_file");

    // The bytes of a set holding the one nib, saved to path.
    Bytes savedAlone(std::unique_ptr<CPenShapeObj> o, const std::string& path)
    {
        CPenShapeMngr m;
        m.appendShape(std::move(o));
        EXPECT_EQ(penFile::savePenShapeFile(path, m), 0);
        return fileBytes(path);
    }
};

TEST_F(PenFile, RoundTripKeepsEveryField)
{
    CPenShapeMngr m;
    m.appendShape(stdNib(u"丸ペン"));
    auto img = imageNib(40, 200);
    ASSERT_TRUE(img->changeZoom(150));
    const std::vector<uint8_t> px = pixelsOf(*img->Image());
    m.appendShape(std::move(img));
    m.appendShape(stdNib(u""));
    m.setCurIndex(1);
    const std::string path = dir + "/set.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    EXPECT_EQ(m.LastPath(), path);
    EXPECT_FALSE(m.Modified());

    CPenShapeMngr r;
    ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.getCurIndex(), 1);
    EXPECT_EQ(r.LastPath(), path);
    EXPECT_FALSE(r.Modified());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CPenShapeObj& a = *m.getObj(i);
        const CPenShapeObj& b = *r.getObj(i);
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.getShapeType(), a.getShapeType());
        EXPECT_TRUE(isSameGradeMapParam(b.getGradeMap(), a.getGradeMap()));
        EXPECT_EQ(std::memcmp(&b.getPenParam(), &a.getPenParam(), sizeof(SPenParam)), 0);
        EXPECT_EQ(int32_t(b.getPenAttr().antiOff), int32_t(a.getPenAttr().antiOff));
    }
    const CPenShapeObj& ri = *r.getObj(1);
    ASSERT_TRUE(ri.hasImage());
    EXPECT_EQ(ri.getZoomRate(), 150);
    EXPECT_EQ(ri.ZoomRange().min, 10);
    EXPECT_EQ(ri.ZoomRange().max, 256);
    EXPECT_EQ(int32_t(ri.getPenParam().radius), 15000);
    EXPECT_EQ(ri.ImageR(), 200);
    EXPECT_TRUE(testsupport::gridsEqual(px, pixelsOf(*ri.Image()), 40));
}

TEST_F(PenFile, ChunkLayout)
{
    CPenShapeMngr m;
    m.appendShape(stdNib(u"abc"));
    auto img = imageNib(40, 200);
    ASSERT_TRUE(img->changeZoom(256));
    img->setName(u"");
    m.appendShape(std::move(img));
    const std::string path = dir + "/layout.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    const std::vector<uint8_t> b = fileBytes(path);

    // Header.
    ASSERT_GE(b.size(), 32u);
    EXPECT_EQ(std::memcmp(b.data(), "PSST", 4), 0);
    EXPECT_EQ(rd32(b, 4), 24u);
    EXPECT_EQ(rd16(b, 8), 1u);
    EXPECT_EQ(rd16(b, 12), 2u);

    // Standard nib: 128 bytes, a 3-character name in 6 bytes and 2 of padding.
    const size_t a = 32;
    EXPECT_EQ(std::memcmp(&b[a], "PSHP", 4), 0);
    EXPECT_EQ(rd32(b, a + 4), 128u);
    EXPECT_EQ(rd16(b, a + 8), 0u);
    EXPECT_EQ(rd16(b, a + 10), 6u);
    EXPECT_EQ(rd16(b, a + 12), 2u);
    EXPECT_EQ(rd16(b, a + 24), uint32_t(GMAP_PINTOP));
    EXPECT_EQ(rd16(b, a + 28), 250u);
    EXPECT_EQ(rd16(b, a + 30), 40u);
    EXPECT_EQ(rd16(b, a + 48), 1234u);
    EXPECT_EQ(rd16(b, a + 50), 333u);
    EXPECT_EQ(rd16(b, a + 52), 600u);
    EXPECT_EQ(rd16(b, a + 54), 1800u);
    EXPECT_EQ(rd32(b, a + 72), 1u);
    EXPECT_EQ(rd16(b, a + 96), 0u);
    EXPECT_EQ(rd16(b, a + 128), uint32_t(u'a'));
    EXPECT_EQ(rd16(b, a + 132), uint32_t(u'c'));

    // Image nib: zoom fields, then its image chunk.
    const size_t c = a + 136;
    EXPECT_EQ(std::memcmp(&b[c], "PSHP", 4), 0);
    EXPECT_EQ(rd32(b, c + 4), 120u);
    EXPECT_EQ(rd16(b, c + 8), 1u);
    EXPECT_EQ(rd16(b, c + 48), 25600u);  // zoom x 100, unsigned
    EXPECT_EQ(rd16(b, c + 96), 256u);
    EXPECT_EQ(rd16(b, c + 100), 10u);
    EXPECT_EQ(rd16(b, c + 102), 256u);
    const size_t t = c + 128;
    EXPECT_EQ(std::memcmp(&b[t], "LTNL", 4), 0);
    const uint32_t len = rd32(b, t + 4);
    EXPECT_EQ(len % 4, 0u);
    EXPECT_EQ(t + 8 + len, b.size());
    EXPECT_EQ(rd16(b, t + 8), 2u);
    EXPECT_EQ(rd16(b, t + 10), 4u);
    EXPECT_EQ(std::memcmp(&b[t + 12], penFile::kNibScramble, 4), 0);
    EXPECT_EQ(rd32(b, t + 16), 40u);
    EXPECT_EQ(rd32(b, t + 20), 200u);
    EXPECT_EQ(rd32(b, t + 24), 40u);
    EXPECT_EQ(rd32(b, t + 28), 200u);
    EXPECT_EQ(rd32(b, t + 36), 8000u);

    // The radius above 32767 reads back unsigned.
    CPenShapeMngr r;
    ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
    EXPECT_EQ(int32_t(r.getObj(1)->getPenParam().radius), 25600);
}

// The picture after an image nib's record is the scrambled image chunk, with
// the nib writer's fixed parameters: one piece with a tail longer than the
// packed data, and several pieces.
TEST_F(PenFile, NibImageIsTheScrambledImageChunk)
{
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{150, 130}}) {
        SCOPED_TRACE(w);
        auto ch = noisy(w, h);
        const Bytes want = imageChunkOf(*ch, penFile::kNibScramble);
        auto o = stdNib(u"");
        ASSERT_TRUE(o->attachImage(std::move(ch), false));
        TMemoryStream s;
        ASSERT_EQ(penFile::writePenShapeChunk(s, *o), 0);
        ASSERT_EQ(s.Size(), int64_t(128 + want.size()));
        const Bytes got(s.Memory() + 128, s.Memory() + s.Size());
        EXPECT_EQ(got, want);
    }
}

// Whatever scramble parameters a chunk holds, the nib reader takes them from it.
TEST_F(PenFile, NibImagesOfAnyScrambleLoad)
{
    const std::string path = dir + "/hand.psh";
    Bytes file = savedAlone(stdNib(u"a"), path);
    wr16(file, 32 + 8, 1);  // now an image nib, its picture after the record
    const uint8_t params[][4] = {
        {0x5A, 0xC3, 0x17, 0x8E}, {0, 0, 0, 0}, {2, 1, 0, 3}, {200, 0x80, 255, 255}, {255, 0xFF, 1, 0}};
    for (const auto& prm : params) {
        SCOPED_TRACE(int(prm[0]));
        auto ch = noisy(150, 130);
        const Bytes px = pixelsOf(*ch);
        Bytes b = file;
        const Bytes chunk = imageChunkOf(*ch, prm);
        b.insert(b.end(), chunk.begin(), chunk.end());
        writeFile(path, b);
        CPenShapeMngr r;
        ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
        ASSERT_EQ(r.Count(), 1);
        ASSERT_TRUE(r.getObj(0)->hasImage());
        EXPECT_EQ(pixelsOf(*r.getObj(0)->Image()), px);
    }
}

// The grade-map kind byte is the nib's as it stands; the engines' profiles
// draw kinds they do not know as the linear (fourth generation) and the gamma
// curve (fifth).
TEST_F(PenFile, GradeMapKindsAreKeptAsStored)
{
    const std::string path = dir + "/kind.psh";
    Bytes b = savedAlone(stdNib(u"k"), path);
    for (const uint32_t kind : {0u, 5u, 6u, 9u, 0x7Fu, 0x86u, 0xFFu}) {
        SCOPED_TRACE(kind);
        wr16(b, 32 + 24, kind);
        writeFile(path, b);
        CPenShapeMngr r;
        ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
        ASSERT_EQ(r.Count(), 1);
        const SGradeMapParam got = r.getObj(0)->getGradeMap();
        EXPECT_EQ(uint32_t(got.mapType), kind);
        ASSERT_EQ(penFile::savePenShapeFile(path, r), 0);
        EXPECT_EQ(fileBytes(path), b);

        const bool known = (kind & 0x7F) < GMAP_MAX_NUM;
        SGradeMapParam same = got;
        same.mapType = known ? got.mapType : uint8_t(GMAP_LINEAR);
        CGradeMapObj g4(256), w4(256);
        g4.setParam(&got);
        w4.setParam(&same);
        EXPECT_TRUE(std::equal(g4.table(), g4.table() + 256, w4.table()));
        same.mapType = known ? got.mapType : uint8_t(GMAP_GAMMA);
        CGradeMapObj5 g5(256), w5(256);
        g5.setParam(&got);
        w5.setParam(&same);
        EXPECT_TRUE(std::equal(g5.table(), g5.table() + 256, w5.table()));
    }
}

// The nib chunk as another file embeds it: each read leaves the stream right
// after the nib, an image nib's picture included.
TEST_F(PenFile, NibChunksInAnotherStream)
{
    auto a = imageNib(7, 3);
    auto b = stdNib(u"後");
    TMemoryStream s;
    ASSERT_EQ(penFile::writePenShapeChunk(s, *a), 0);
    const int64_t afterA = s.Position();
    ASSERT_EQ(penFile::writePenShapeChunk(s, *b), 0);
    const int64_t end = s.Position();
    s.SetPosition(0);
    for (int64_t stop : {afterA, end}) {
        SCOPED_TRACE(stop);
        uint8_t head[8];
        ASSERT_TRUE(s.ReadBuffer(head, 8));
        ASSERT_EQ(zbFile::checkChunkTag(head, "PSHP"), 0);
        std::unique_ptr<CPenShapeObj> o;
        int64_t imageBytes = -1;
        ASSERT_EQ(penFile::readPenShapeChunk(s, uint32_t(head[4] | head[5] << 8), o, imageBytes), 0);
        EXPECT_EQ(s.Position(), stop);
        EXPECT_EQ(imageBytes > 0, stop == afterA);
        EXPECT_EQ(o->hasImage(), stop == afterA);
    }
}

TEST_F(PenFile, StoredZoomRestoredOnlyInsideTheRange)
{
    CPenShapeMngr m;
    auto img = imageNib(40, 200);
    ASSERT_TRUE(img->changeZoom(150));
    m.appendShape(std::move(img));
    const std::string path = dir + "/zoom.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    std::vector<uint8_t> b = fileBytes(path);
    struct Case {
        uint32_t stored;
        int32_t zoom;
    } cases[] = {{150, 150}, {10, 10}, {300, 100}, {9, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        wr16(b, 32 + 96, c.stored);
        writeFile(path, b);
        CPenShapeMngr r;
        ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
        EXPECT_EQ(r.getObj(0)->getZoomRate(), c.zoom);
        EXPECT_EQ(int32_t(r.getObj(0)->getPenParam().radius), c.zoom * 100);
    }
}

TEST_F(PenFile, DamagedItemsAreSkippedAndCounted)
{
    CPenShapeMngr m;
    for (int i = 0; i < 3; ++i) m.appendShape(stdNib(std::u16string(size_t(i + 1), u'x')));
    m.getObj(1)->attachImage(pattern(3, 5), true);
    const std::string path = dir + "/partial.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    const std::vector<uint8_t> good = fileBytes(path);

    // Another tag in place of the first nib: two load, one is reported missing.
    std::vector<uint8_t> b = good;
    std::memcpy(&b[32], "XXXX", 4);
    writeFile(path, b);
    CPenShapeMngr r;
    int missing = -1;
    EXPECT_EQ(penFile::loadPenShapeFile(path, r, false, &missing), 0);
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(missing, 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "1個のペン先集が読み込めませんでした！");

    // The image nib's record refused (version 3): its image chunk is skipped
    // with it and the nib after it still loads.
    b = good;
    const size_t second = 32 + 8 + rd32(good, 36);
    wr16(b, second + 12, 3);
    writeFile(path, b);
    EXPECT_EQ(penFile::loadPenShapeFile(path, r, false, &missing), 0);
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.getObj(0)->Name(), u"x");
    EXPECT_EQ(r.getObj(1)->Name(), u"xxx");

    // More announced than present: the file is damaged; what was read is told,
    // and asked about before it replaces the two nibs there (Yes).
    b = good;
    wr16(b, 12, 5);
    writeFile(path, b);
    EXPECT_EQ(penFile::loadPenShapeFile(path, r, false, &missing), 0);
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(boxes->shown.back().text,
              "ペン先集のファイルが壊れています！読み込めたのは3個です。\r読み込めたペン先集で置き換えますか？");
}

TEST_F(PenFile, OldRecordsHoldEightBitNames)
{
    CPenShapeMngr m;
    m.appendShape(stdNib(u"xy"));
    const std::string path = dir + "/old.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    const std::vector<uint8_t> good = fileBytes(path);
    struct Case {
        uint32_t version;
        std::vector<uint8_t> name;
        std::u16string want;
    } cases[] = {
        {0, {'a', 'b', 'c', 'd'}, u"abcd"},
        {1, {0x83, 0x79, 0x83, 0x93}, u"ペン"},  // the Japanese code page
        {2, {0xDA, 0x30, 0xF3, 0x30}, u"ペン"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<uint8_t> b = good;
        wr16(b, 32 + 12, c.version);
        std::copy(c.name.begin(), c.name.end(), b.begin() + 32 + 128);
        writeFile(path, b);
        CPenShapeMngr r;
        ASSERT_EQ(penFile::loadPenShapeFile(path, r, false), 0);
        EXPECT_EQ(r.getObj(0)->Name(), c.want);
    }
}

TEST_F(PenFile, AppendingKeepsCurrentAndMarksModified)
{
    CPenShapeMngr src;
    src.appendDefaultShapes();
    src.setCurIndex(5);
    const std::string path = dir + "/append.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, src), 0);

    CPenShapeMngr m;
    m.appendShape(stdNib(u"a"));
    m.appendShape(stdNib(u"b"));
    m.setCurIndex(1);
    m.setLastPath("old.psh");
    m.setModified(false);
    ASSERT_EQ(penFile::loadPenShapeFile(path, m, true), 0);
    EXPECT_EQ(m.Count(), 9);
    EXPECT_EQ(m.getCurIndex(), 1);
    EXPECT_EQ(m.LastPath(), "old.psh");
    EXPECT_TRUE(m.Modified());

    ASSERT_EQ(penFile::loadPenShapeFile(path, m, false), 0);
    EXPECT_EQ(m.Count(), 7);
    EXPECT_EQ(m.getCurIndex(), 5);
    EXPECT_EQ(m.LastPath(), path);
    EXPECT_FALSE(m.Modified());

    // A current index past the list is clamped to it.
    std::vector<uint8_t> b = fileBytes(path);
    wr16(b, 14, 40);
    writeFile(path, b);
    ASSERT_EQ(penFile::loadPenShapeFile(path, m, false), 0);
    EXPECT_EQ(m.getCurIndex(), 6);
}

// A memory stream that takes no byte past a limit.
class LimitedStream : public TMemoryStream {
public:
    explicit LimitedStream(int64_t limit) : m_limit(limit) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        const int64_t room = std::max<int64_t>(0, m_limit - Position());
        return TMemoryStream::Write(buffer, std::min(count, room));
    }

private:
    int64_t m_limit;
};

TEST_F(PenFile, FailedWritesRollBack)
{
    auto a = stdNib(u"abc");
    auto img = imageNib(16, 16);
    // The image nib's fixed part fits, its image chunk does not.
    LimitedStream s(136 + 128 + 20);
    ASSERT_EQ(penFile::writePenShapeChunk(s, *a), 0);
    EXPECT_EQ(s.Size(), 136);
    EXPECT_EQ(penFile::writePenShapeChunk(s, *img), 8);
    EXPECT_EQ(s.Size(), 136);
    EXPECT_EQ(s.Position(), 136);

    // A nib of no known kind is refused, and a failed save keeps the old file.
    CPenShapeMngr m;
    m.appendShape(stdNib(u"keep"));
    const std::string path = dir + "/keep.psh";
    ASSERT_EQ(penFile::savePenShapeFile(path, m), 0);
    const std::vector<uint8_t> before = fileBytes(path);
    auto bad = stdNib(u"bad");
    bad->shapeType = ePenShapeType(7);
    m.appendShape(std::move(bad));
    EXPECT_EQ(penFile::savePenShapeFile(path, m), 20);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(m.Modified());

    CPenShapeMngr empty;
    EXPECT_EQ(penFile::savePenShapeFile(dir + "/empty.psh", empty), 37);
    EXPECT_EQ(penFile::savePenShapeFile(dir + "/no/such/folder/x.psh", m), 5);
}

TEST_F(PenFile, BrokenFilesGiveTheirCode)
{
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"psh_header_short.psh", 9},
        {"psh_wrong_tag.psh", 16},
        {"psh_wrong_header_length.psh", 17},
        {"psh_header_version_2.psh", 12},
        {"psh_count_zero.psh", 37},
        {"psh_chunk_longer_than_file.psh", 37},
        {"psh_chunk_head_cut.psh", 37},
        {"psh_record_too_short.psh", 11},
        {"psh_name_past_chunk.psh", 11},
        {"psh_record_version_3.psh", 12},
        {"psh_shape_type_7.psh", 15},
        {"psh_image_chunk_missing.psh", 9},
        {"psh_image_wrong_tag.psh", 16},
        {"psh_image_kind_5.psh", 14},
        {"psh_image_format_3.psh", 15},
        {"psh_image_zero_width.psh", 15},
        {"psh_image_side_too_large.psh", 15},
        {"psh_image_byte_size_wrong.psh", 9},
        {"psh_image_packed_data_damaged.psh", 9},
        {"psh_image_huge_claim.psh", 9},
        {"psh_image_chunk_longer_than_file.psh", 10},
        {"psh_image_chunk_too_short.psh", 11},
    };
    for (const Case& c : cases) {
        for (bool append : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (append ? " appending" : " replacing"));
            // A file of which nothing loads leaves the set as it was.
            CPenShapeMngr m;
            m.appendDefaultShapes();
            m.setCurIndex(3);
            m.setModified(false);
            const std::string path = testsupport::dataPath(std::string("bad/") + c.file);
            EXPECT_EQ(penFile::loadPenShapeFile(path, m, append), c.code);
            EXPECT_EQ(m.Count(), 7);
            EXPECT_EQ(m.getCurIndex(), 3);
            EXPECT_FALSE(m.Modified());
        }
    }
    CPenShapeMngr m;
    EXPECT_EQ(penFile::loadPenShapeFile(dir + "/absent.psh", m, false), 4);
    // A folder under the name is there but cannot be opened as a set.
    EXPECT_EQ(penFile::loadPenShapeFile(dir, m, false), 6);
    EXPECT_TRUE(boxes->shown.empty());
}

}  // namespace
