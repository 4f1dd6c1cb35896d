// The native document file: whole round trips, the byte layout of the file
// and chunk heads, the cutting of block runs, damaged files, atomic saving.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "document/progress_dlg.h"
#include "platform/fakes.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/mtc_transform.h"
#include "recording/block_run_chunk.h"
#include "recording/imaging/block_pack.h"
#include "recording/mask_image_chunks.h"
#include "recording/progress_model.h"
#include "recording/zbi_file.h"
#include "tests/recording/zbi_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace zbitest;
using Bytes = std::vector<uint8_t>;


// Every section flag together. saveToBytes writes all of them unless a test names fewer.
constexpr uint32_t kAll = zbiFile::kSecLayers | zbiFile::kSecMasks | zbiFile::kSecThumbnail | zbiFile::kSecEvents;

// Each test gets a fresh temporary directory and a fake message box service for its lifetime, so
// warnings from loading land in boxes->shown.
class ZbiFile : public ZbiTest {
protected:
    void SetUp() override
    {
        ZbiTest::SetUp();
        dir = testsupport::makeTempDir("zbi");
    }
    // EXPECT_TRUE rather than ASSERT_TRUE, since a gtest ASSERT cannot be used in a function that
    // returns a value.
    Bytes saveToBytes(uint32_t sections = kAll)
    {
        TMemoryStream s;
        EXPECT_TRUE(zbiFile::writeZBI(s, *paper, sections, "doc.zbi"));
        return bytesOf(s);
    }
    std::string dir;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    // Declared after boxes, so boxes is built before the scope installs it, and the fake stays
    // installed until the fixture is destroyed.
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
};

TEST_F(ZbiFile, SavedDocumentLoadsBackWithEveryPixelAttributeMaskThumbnailAndEvent)
{
    makeDoc();
    const std::string path = dir + "/doc.zbi";
    ASSERT_TRUE(zbiFile::saveZBI(path, *paper, kAll));
    auto loaded = blankPaper();
    ASSERT_EQ(zbiFile::loadZBI(path, *loaded), 0);
    // A clean file must open without a box. On failure the first box's text is printed.
    EXPECT_TRUE(boxes->shown.empty()) << boxes->shown[0].text;
    expectSameDocument(*paper, *loaded);

    // The event section: the same stream bytes and units, recording goes on.
    const CEventMngr& a = *paper->eventMngr;
    const CEventMngr& b = *loaded->eventMngr;
    ASSERT_GT(a.topEventPos, 0u);
    // The loaded stream may run longer, but the first topEventPos bytes must be the saved ones.
    ASSERT_GE(b.topEventPos, a.topEventPos);
    Bytes sa(a.topEventPos), sb(a.topEventPos);
    ASSERT_EQ(a.readDataEx(0, sa.data(), a.topEventPos), a.topEventPos);
    ASSERT_EQ(b.readDataEx(0, sb.data(), a.topEventPos), a.topEventPos);
    EXPECT_EQ(sa, sb);
    EXPECT_TRUE(b.isRecording());
    EXPECT_EQ(b.fileVersion, 0x31);

    // The thumbnail: the view reduced into 256 x 192, opaque.
    std::unique_ptr<TMTC> thumb;
    sSize size{};
    ASSERT_EQ(zbiFile::ReadZBIThumbnail(path, thumb, &size), 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(size.x, kW);
    EXPECT_EQ(size.y, kH);
    // The expected thumbnail is made the same way: a high-quality reduction of the view into 256 x
    // 192, with alpha forced to 255, compared row by row at 4 bytes per pixel.
    TMTC want(256, 192);
    mtcTransform::FilterSmallenHQ(*paper->m_vram, want);
    want.setAlphaAll(255);
    ASSERT_EQ(thumb->m_dwWidth, 256);
    ASSERT_EQ(thumb->m_dwHeight, 192);
    for (int32_t y = 0; y < 192; ++y)
        ASSERT_EQ(std::memcmp(thumb->seek(0, y), want.seek(0, y), 256 * 4), 0) << "row " << y;
}

TEST_F(ZbiFile, ThumbnailSizesFitTheLongerSideInto256)
{
    struct Row {
        int32_t w, h, tw, th;
    } rows[] = {{4000, 1000, 256, 64}, {1000, 4000, 64, 256}, {300, 1, 256, 1}, {1, 300, 1, 256}, {50, 50, 256, 256}};
    for (const Row& r : rows) {
        // The longer side becomes 256 and the other scales with it: 4000 x 1000 gives 256 x 64. A
        // side that would fall below 1 stays 1 (300 x 1 gives 256 x 1), and a small square is
        // enlarged to 256 x 256.
        const sSize s = zbiFile::thumbnailSize(r.w, r.h);
        EXPECT_EQ(s.x, r.tw) << r.w << "x" << r.h;
        EXPECT_EQ(s.y, r.th) << r.w << "x" << r.h;
    }
}

// The preview passes over an 8-bit image chunk to the next 32-bit one.
TEST_F(ZbiFile, ThumbnailFinderSkipsChannelImages)
{
    makeDoc();
    TMemoryStream s;
    ASSERT_EQ(zbiFile::writePaperHeader(s, *paper, 0), 0);
    zbFile3::SImageDesc d;
    d.kind = 1;
    d.format = 4;
    d.srcW = d.width = 3;
    d.srcH = d.height = 2;
    const uint8_t grey[6] = {1, 2, 3, 4, 5, 6};
    // A 3 x 2 grey chunk of one byte per pixel sits between the header and the thumbnail.
    ASSERT_EQ(zbFile3::writeImageChunk(s, d, grey, 6), 0);
    ASSERT_EQ(zbiFile::SaveThumbnail(s, *paper, false), 0);
    const std::string path = dir + "/two_images.zbi";
    Bytes b = bytesOf(s);
    writeFile(path, b);
    std::unique_ptr<TMTC> thumb;
    ASSERT_EQ(zbiFile::ReadZBIThumbnail(path, thumb, nullptr), 0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->m_dwWidth, 256);
    b.resize(b.size() - 8);  // the 32-bit image cut short
    writeFile(path, b);
    EXPECT_NE(zbiFile::ReadZBIThumbnail(path, thumb, nullptr), 0);
    // A failed read also clears the output, so the thumbnail from the first read does not survive.
    EXPECT_FALSE(thumb);
}

// The layout worked out field by field: header, one layer with an empty
// title, one fill run of its two uniform blocks.
TEST_F(ZbiFile, LayerOnlyFileHasTheLayoutOfItsChunkHeads)
{
    // 33 x 1 pixels in 32-pixel blocks gives two blocks across and one down.
    paper = makePaper(33, 1);
    ASSERT_TRUE(paper);
    paper->m_canvascolor = 0x00C0D0E0;
    // The layer counter in the header is 3 although only one layer exists.
    paper->layerMngr->totalNum = 3;
    CLayerData* ld = paper->getLayerData(0);
    ld->title = "";
    ld->dither = 9;
    // The dither generator is written as it stands, little-endian: D4 C3 B2 A1.
    ld->setDitherState(0xA1B2C3D4);
    ld->imageTC->initColor.all = 0x11223344;
    // Both blocks get a background colour and no pixel memory, so they go out as one fill run
    // holding their two colours.
    ld->imageTC->seekBlockBP(0, 0, false)->bgCol.all = 0x55667788;
    ld->imageTC->seekBlockBP(1, 0, false)->bgCol.all = 0x01020304;
    const Bytes got = saveToBytes(zbiFile::kSecLayers);

    // Every chunk head is a four-character tag and a 32-bit little-endian length counting the
    // bytes after those eight: 48 for the header, 76 for the layer, 40 for the run.
    Bytes want = {'L', 'P', 'I', 'M', 48, 0, 0, 0, 33, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 5, 0,
                  0x01, 0x01, 0, 0,              // flags: layers, layer fields valid
                  0xE0, 0xD0, 0xC0, 0x00,        // canvas colour
                  0, 0, 0, 0, 72, 0, 0, 0,       // active layer, active mask, dpi, 0
                  1, 0, 3, 0, 0, 0, 0, 0,        // layers, layer counter, masks, mask counter
                  0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes layer = {'L', 'L', 'Y', 'R', 76, 0, 0, 0,
                         0, 0, 0, 0,                 // index
                         0x11, 0x00,                 // visible, dither fields valid
                         uint8_t(LM_STD), 255,       // mode, opacity
                         32, 0, 0, 0, 32, 0, 0, 0,   // block size
                         2, 0, 0, 0, 1, 0, 0, 0,     // blocks across and down
                         33, 0, 0, 0, 1, 0, 0, 0,    // image size
                         0, 0, 0, 0, 0, 0, 0, 0,     // view position
                         33, 0, 0, 0, 1, 0, 0, 0,    // view size
                         0x44, 0x33, 0x22, 0x11,     // initial colour
                         1, 0, 0, 0,                 // name length, version
                         9, 0, 0, 0,                 // dither, group, clip, reserved
                         0xD4, 0xC3, 0xB2, 0xA1,     // dither generator
                         0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0};                // the name: its terminator byte and padding
    // Block width and height 32, kind 2 with two blocks, packed length 0 and 8 bytes of values,
    // then the two colours in block order.
    const Bytes run = {'L', 'B', 'I', 'M', 40, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0,
                       2, 0, 0, 0, 2, 0, 0, 0,       // fill run of two blocks
                       0, 0, 0, 0, 8, 0, 0, 0,       // packed 0, values 8 bytes
                       0, 0, 0, 0, 0, 0, 0, 0,
                       0x88, 0x77, 0x66, 0x55, 0x04, 0x03, 0x02, 0x01};
    want.insert(want.end(), layer.begin(), layer.end());
    want.insert(want.end(), run.begin(), run.end());
    ASSERT_EQ(got.size(), want.size());
    // Only the first differing byte is reported, because after one shifted field every later byte
    // would differ too.
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            ADD_FAILURE() << "byte " << i << ": " << int(got[i]) << " where the layout gives " << int(want[i]);
            break;
        }
}

TEST_F(ZbiFile, MaskChunkOfAFourCharacterTitleIs84Long)
{
    makeDoc();
    paper->maskMngr->getMask(1)->title = "abcd";
    const Bytes b = saveToBytes(zbiFile::kSecMasks);
    const auto chunks = chunksOf(b);
    // Mask chunks follow one another, and the second mask, index 1, is the last chunk of a
    // masks-only save.
    ASSERT_EQ(chunks.back().tag, "LMSK");
    EXPECT_EQ(chunks.back().len, 84u);
    EXPECT_EQ(zbFile::get16(&b[chunks.back().at + 8 + 52]), 9u);
    EXPECT_EQ(zbFile::get16(&b[chunks.back().at + 8 + 4]), 0u);  // no image, no runs
}

// ---- block runs ----

struct RunCase {
    const char* name;
    int32_t w, h;                  // image size
    std::vector<int32_t> painted;  // block indices given memory
    // In the cases below, kind 1 is a packed run of painted blocks and kind 2 a fill run of
    // uniform ones.
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // (kind, blocks)
};

TEST(BlockRuns, LayerImagesAreCutIntoRunsAndReadBackWhole)
{
    std::vector<int32_t> all40;
    for (int32_t i = 0; i < 40; ++i) all40.push_back(i);
    // A packed run holds at most 16 blocks, so 40 painted blocks become 16, 16 and 8. Fill runs
    // grow long and cross row ends: 100 x 70 is 4 x 3 = 12 blocks, and 60 - 25 = 35 follow the
    // painted run.
    const RunCase cases[] = {
        {"40 painted blocks in a row", 40 * 32, 32, all40, {{1, 16}, {1, 16}, {1, 8}}},
        {"an empty layer", 100, 70, {}, {{2, 12}}},
        {"a run across a row end", 20 * 32, 3 * 32, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         {{2, 15}, {1, 10}, {2, 35}}},
        {"alternating", 4 * 32, 32, {1, 3}, {{2, 1}, {1, 1}, {2, 1}, {1, 1}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockVMTC img(c.w, c.h);
        img.fillImage(sBox{{{0, 0, c.w, c.h}}}, 0x01020304);
        for (int32_t b : c.painted) {
            // Block index to pixel origin: b = 21 on a grid 20 blocks wide is column 1, row 1,
            // origin (32, 32).
            const int32_t bx = (b % img.repSize.x) * 32, by = (b / img.repSize.x) * 32;
            // One pixel makes the block painted. Its value depends on b, so a block read back in
            // the wrong place shows up.
            img.setPixel(bx + 3, by + 5, 0xFF000000u + uint32_t(b));
        }
        TMemoryStream s;
        ASSERT_EQ(blockRun::writeBlockImage(s, img), 0);
        const Bytes bytes = bytesOf(s);
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (const Chunk& ch : chunksOf(bytes)) {
            EXPECT_EQ(ch.tag, "LBIM");
            // Run chunks are padded to a multiple of four bytes.
            EXPECT_EQ(ch.len % 4, 0u);
            // Kind at byte 16 and block count at byte 20 from the chunk's start.
            runs.push_back({zbFile::get32(&bytes[ch.at + 16]), zbFile::get32(&bytes[ch.at + 20])});
        }
        EXPECT_EQ(runs, c.runs);

        CBlockVMTC back(c.w, c.h);
        s.SetPosition(0);
        ASSERT_EQ(blockRun::readBlockRuns(s, s.Size(), back, img.repSize.x, img.repSize.y), 0);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) ASSERT_EQ(back.getColor(x, y), img.getColor(x, y)) << x << "," << y;
    }
}

TEST(BlockRuns, MaskImagesUse64PixelBlocksAndByteValues)
{
    CBlockVCH img(200, 64);  // 4 blocks across
    img.fillArea(sBox{{{0, 0, 200, 64}}}, 0x37);
    img.setPixel(70, 9, 200);
    TMemoryStream s;
    ASSERT_EQ(blockRun::WriteMaskBlocks(s, img), 0);
    const Bytes b = bytesOf(s);
    const auto chunks = chunksOf(b);
    // The pixel at (70, 9) paints block 1. That gives a fill run of block 0, a packed run of block
    // 1 and a fill run of blocks 2 and 3: three chunks.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].tag, "LBMK");
    // Byte 8 holds the block size, 64 here against 32 for layer runs.
    EXPECT_EQ(zbFile::get32(&b[8]), 64u);
    EXPECT_EQ(zbFile::get32(&b[40]), 0x37u);  // the first fill value
    CBlockVCH back(200, 64);
    s.SetPosition(0);
    ASSERT_EQ(blockRun::ReadMaskBlockRuns(s, s.Size(), back, 4, 1), 0);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(back.getColor(x, y), img.getColor(x, y));
}

// The writer packs runs and the reader unpacks them on worker threads, batch
// by batch, each keeping run order: one thread or several, small batches or
// one, the bytes, the image and the code are the same; a damaged run keeps
// the blocks before it and none from it on.
TEST(BlockRuns, ThreadsAndBatchesGiveTheBytesImageAndCodeOfOneThread)
{
    CBlockVMTC img(40 * 32, 8 * 32);
    img.fillImageAll(0x01020304);
    // Blocks with b % 7 == 3 stay uniform and become fill runs among the packed ones. The rest get
    // 32 pixels whose values depend on b.
    for (int32_t b = 0; b < 320; ++b)
        if (b % 7 != 3) {  // painted blocks with a uniform one now and then
            const int32_t bx = (b % 40) * 32, by = (b / 40) * 32;
            for (int32_t i = 0; i < 32; ++i) img.setPixel(bx + i, by + (i * 5 + b) % 32, 0xFF000000u + uint32_t(b * 977 + i));
        }
    // Restores the global run configuration when the test leaves, even through a failed ASSERT.
    struct Restore {
        blockRun::SConfig saved = blockRun::config();
        ~Restore() { blockRun::config() = saved; }
    } restore;
    auto write = [&](int32_t threads, int32_t batch) {
        // The configuration is global and is set before every write and read.
        blockRun::config() = {threads, batch};
        TMemoryStream s;
        EXPECT_EQ(blockRun::writeBlockImage(s, img), 0);
        return bytesOf(s);
    };
    // One thread with one large batch gives the reference bytes.
    const Bytes good = write(1, 16384);
    // The sixth packed run, damaged.
    Bytes bad = good;
    size_t badRun = 0;
    int packedSeen = 0;
    for (const Chunk& c : chunksOf(good))
        if (zbFile::get32(&good[c.at + 16]) == 1 && ++packedSeen == 6) {
            badRun = c.at;
            // The byte halfway into the packed data is flipped: the packed length is at byte 24
            // and the data starts at byte 40.
            bad[c.at + 40 + zbFile::get32(&good[c.at + 24]) / 2] ^= 0x5A;
        }
    ASSERT_NE(badRun, 0u);
    int32_t lostFrom = 0;  // grid index of the damaged run's first block
    for (const Chunk& c : chunksOf(good)) {
        if (c.at == badRun) break;
        // Adding the block counts of the runs before the damaged one gives the grid index of its
        // first block.
        lostFrom += int32_t(zbFile::get32(&good[c.at + 20]));
    }

    auto read = [&](const Bytes& b, int32_t threads, int32_t batch, int& code) {
        blockRun::config() = {threads, batch};
        auto back = std::make_unique<CBlockVMTC>(img.imageSize.x, img.imageSize.y);
        TMemoryStream in;
        in.WriteBuffer(b.data(), int64_t(b.size()));
        in.SetPosition(0);
        code = blockRun::readBlockRuns(in, in.Size(), *back, 40, 8);
        if (code == 0) {
            // A clean read must consume the whole stream.
            EXPECT_EQ(in.Position(), in.Size());
        }
        return back;
    };
    const struct {
        int32_t threads, batch;
    } setups[] = {{1, 16384}, {4, 16384}, {3, 5}, {8, 1}};
    for (const auto& [threads, batch] : setups) {
        SCOPED_TRACE(std::to_string(threads) + " threads, batches of " + std::to_string(batch));
        EXPECT_EQ(write(threads, batch), good);
        int code = -1;
        auto back = read(good, threads, batch, code);
        ASSERT_EQ(code, 0);
        // The commit flags must match as well as the colours, so a uniform block is not read back
        // as painted or the reverse.
        for (int32_t b = 0; b < 320; ++b)
            ASSERT_EQ(back->peekBlockBP(b % 40, b / 40)->commit, img.peekBlockBP(b % 40, b / 40)->commit) << b;
        for (int32_t y = 0; y < img.imageSize.y; ++y)
            for (int32_t x = 0; x < img.imageSize.x; ++x) ASSERT_EQ(back->getColor(x, y), img.getColor(x, y));

        auto broken = read(bad, threads, batch, code);
        // Every setup reports the damaged packed run as 25.
        EXPECT_EQ(code, 25);
        for (int32_t b = 0; b < 320; ++b) {
            const SBlockPack* got = broken->peekBlockBP(b % 40, b / 40);
            if (b >= lostFrom) {
                ASSERT_FALSE(got->commit) << b;
                continue;
            }
            // Blocks before the damage must match the source pixel for pixel.
            const int32_t bx = (b % 40) * 32, by = (b / 40) * 32;
            for (int32_t y = 0; y < 32; ++y)
                for (int32_t x = 0; x < 32; ++x)
                    ASSERT_EQ(broken->getColor(bx + x, by + y), img.getColor(bx + x, by + y)) << b;
        }
    }
}

// ---- damaged files ----

struct BadCase {
    const char* name;
    std::function<void(Bytes&, const std::vector<Chunk>&)> damage;
    int code;    // the header's answer, or the first failing chunk's
    int layers;  // layers of the loaded document (one whose runs fail stays); -1: nothing was created
};

// Finds the n-th chunk (counting from 0) with the given tag, or throws, so a damage aimed at a
// missing chunk fails the case instead of writing at a wrong offset.
const Chunk& nth(const std::vector<Chunk>& cs, const std::string& tag, int n = 0)
{
    for (const Chunk& c : cs)
        if (c.tag == tag && n-- == 0) return c;
    throw std::runtime_error("no chunk " + tag);
}

void put32at(Bytes& b, size_t at, uint32_t v) { zbFile::put32(&b[at], v); }

// A damaged header refuses the file; damage after it opens the document with
// what could be read and tells the user once.
TEST_F(ZbiFile, DamagedFilesOpenWithWhatCouldBeReadAndTellTheCodeOnce)
{
    makeDoc();
    const Bytes good = saveToBytes();
    const auto chunks = chunksOf(good);
    // In this table, 9 comes from reads running out of bytes (a cut header, a cut run, a broken
    // event block). Run counts or packed bytes that do not agree give 25. A layer length of
    // 0xFFFFFFF8 plus the 8-byte head wraps the position back to that chunk, so loading stops
    // after the first layer.
    const BadCase cases[] = {
        {"header cut short", [](Bytes& b, auto&) { b.resize(40); }, 9, -1},
        {"paper width 0", [](Bytes& b, auto&) { put32at(b, 8, 0); }, 13, -1},
        {"paper height 10001", [](Bytes& b, auto&) { put32at(b, 12, 10001); }, 13, -1},
        {"header version 3", [](Bytes& b, auto&) { put32at(b, 16, 3); }, 12, -1},
        {"header tag", [](Bytes& b, auto&) { b[0] = 'X'; }, 16, -1},
        {"header length 47", [](Bytes& b, auto&) { put32at(b, 4, 47); }, 17, -1},
        {"first layer's runs cut short",
         [](Bytes& b, auto& c) { b.resize(nth(c, "LBIM").at + 60); }, 9, 1},
        {"run of 2^31 - 1 blocks",
         [](Bytes& b, auto& c) { put32at(b, nth(c, "LBIM").at + 20, 0x7FFFFFFF); }, 25, 3},
        {"unpacked size not blocks x 4096",
         [](Bytes& b, auto& c) {
             const Chunk& r = nth(c, "LBIM");
             // For a packed run the unpacked size is raised by one. For a fill run the value
             // length at byte 28 becomes 0.
             if (zbFile::get32(&b[r.at + 16]) == 1) put32at(b, r.at + 28, zbFile::get32(&b[r.at + 28]) + 1);
             else put32at(b, r.at + 28, 0);
         },
         25, 3},
        {"packed data damaged",
         [](Bytes& b, auto& c) {
             for (const Chunk& r : c)
                 if (r.tag == "LBIM" && zbFile::get32(&b[r.at + 16]) == 1) {
                     // Only the first packed run is damaged, at the middle of its data.
                     b[r.at + 40 + zbFile::get32(&b[r.at + 24]) / 2] ^= 0x5A;
                     break;
                 }
         },
         25, 3},
        {"layer length wraps the position",
         [](Bytes& b, auto& c) { put32at(b, nth(c, "LLYR", 1).at + 4, 0xFFFFFFF8); }, 11, 1},
        {"run of 16 x 16 blocks", [](Bytes& b, auto& c) { put32at(b, nth(c, "LBIM").at + 8, 16); }, 22, 3},
        {"run kind 3", [](Bytes& b, auto& c) { put32at(b, nth(c, "LBIM").at + 16, 3); }, 24, 3},
        {"layer version 2", [](Bytes& b, auto& c) { b[nth(c, "LLYR").at + 8 + 54] = 2; }, 12, 2},
        {"layer blend mode 200", [](Bytes& b, auto& c) { b[nth(c, "LLYR").at + 8 + 6] = 200; }, 21, 2},
        {"layer image 40000 wide", [](Bytes& b, auto& c) { put32at(b, nth(c, "LLYR").at + 8 + 24, 40000); }, 21,
         2},
        {"mask version 1", [](Bytes& b, auto& c) { b[nth(c, "LMSK").at + 8 + 54] = 1; }, 12, 3},
        {"mask run kind 0", [](Bytes& b, auto& c) { put32at(b, nth(c, "LBMK").at + 16, 0); }, 32, 3},
        {"event segment length 32768",
         [](Bytes& b, auto& c) { put32at(b, nth(c, "LEVP").at + 44, 32768); }, 44, 3},
        {"event block damaged",
         [](Bytes& b, auto& c) {
             const Chunk& e = nth(c, "LBEV");
             // The packed length of an event block is at byte 16 and its data starts at byte 28.
             // One byte in the middle is inverted.
             b[e.at + 28 + zbFile::get32(&b[e.at + 16]) / 2] ^= 0xFF;
         },
         9, 3},
        {"an unknown chunk at the end",
         [](Bytes& b, auto&) {
             // An unknown tag after the last chunk gives 16, the same code as a bad header tag,
             // yet the document still loads.
             const Bytes extra = {'X', 'Y', 'Z', 'W', 4, 0, 0, 0, 1, 2, 3, 4};
             b.insert(b.end(), extra.begin(), extra.end());
         },
         16, 3},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b, chunks);
        const std::string path = dir + "/bad.zbi";
        writeFile(path, b);
        boxes->shown.clear();
        auto loaded = blankPaper();
        int chunkCode = -1;
        // rc is 0 for any file whose header was read. chunkCode receives the first failing chunk's
        // code.
        const int rc = zbiFile::loadZBI(path, *loaded, &chunkCode);
        // A refused header must leave the paper untouched: size 0 and no box.
        if (c.layers < 0) {
            EXPECT_EQ(rc, c.code);
            EXPECT_EQ(loaded->m_paperSize.x, 0);  // nothing created
            EXPECT_TRUE(boxes->shown.empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(chunkCode, c.code);
        // The user was told the code, in one box.
        ASSERT_EQ(boxes->shown.size(), 1u);
        const std::string& text = boxes->shown[0].text;
        // (the event section's own warning names no code)
        EXPECT_TRUE(text.find("(err=" + std::to_string(c.code) + ")") != std::string::npos ||
                    ((c.code >= 40 || c.code == 9) && text.find("イベントデータ部") != std::string::npos))
            << text;
        // A layer whose runs fail stays. A layer whose own chunk is bad is dropped, and truncation
        // loses every layer after the cut.
        ASSERT_EQ(loaded->getLayerCount(), c.layers);
        // Every pixel of a layer that came is the saved one, or the layer's
        // initial colour where its blocks were not read.
        for (int32_t i = 0; i < loaded->getLayerCount(); ++i) {
            const CLayerData* got = loaded->getLayerData(i);
            const CLayerData* src = nullptr;
            // Loaded layers are matched by title, because dropping a layer shifts the indices.
            for (int32_t k = 0; k < paper->getLayerCount(); ++k)
                if (paper->getLayerData(k)->title == got->title) src = paper->getLayerData(k);
            // The one empty layer made for a file whose layers all failed.
            if (!src && loaded->getLayerCount() == 1) continue;
            ASSERT_TRUE(src) << got->title;
            // A pixel in the initial colour counts as a block that was not read.
            const uint32_t blank = got->imageTC->initColor.all;
            for (int32_t y = 0; y < src->imageTC->imageSize.y; ++y)
                for (int32_t x = 0; x < src->imageTC->imageSize.x; ++x) {
                    const uint32_t g = got->imageTC->getColor(x, y);
                    if (g != blank) ASSERT_EQ(g, src->imageTC->getColor(x, y));
                }
        }
        // Whatever was lost, the active layer index is valid and at least one mask exists.
        EXPECT_TRUE(loaded->isIndexValid(loaded->ActiveLayer()));
        EXPECT_GE(loaded->maskMngr->getMaskCount(), 1);
    }
}

// The broken fixtures (tests/data/bad/zbi_fixtures.py), each with the code
// its fault gives.
TEST_F(ZbiFile, BrokenFixturesGiveTheirCodes)
{
    // Header faults show in rc with no paper created. Any later fault opens the document and shows
    // in chunkCode.
    const std::pair<const char*, int> rows[] = {
        {"zbi_truncated_header.zbi", 9}, {"zbi_width_0.zbi", 13}, {"zbi_height_10001.zbi", 13},
        {"zbi_version_3.zbi", 12}, {"zbi_header_length_47.zbi", 17}, {"zbi_layer_length_wraps.zbi", 11},
        {"zbi_layer_version_2.zbi", 12}, {"zbi_layer_mode_200.zbi", 21}, {"zbi_layer_40000_wide.zbi", 21},
        {"zbi_layer_without_runs.zbi", 9}, {"zbi_layer_grid_not_its_size.zbi", 22},
        {"zbi_run_count_huge.zbi", 25}, {"zbi_run_count_0.zbi", 23}, {"zbi_run_kind_3.zbi", 24},
        {"zbi_run_16x16_blocks.zbi", 22}, {"zbi_run_unpacked_not_count_x_4096.zbi", 25},
        {"zbi_run_packed_garbage.zbi", 25}, {"zbi_run_packed_past_chunk.zbi", 25}, {"zbi_run_cut_short.zbi", 9},
        {"zbi_run_outside_layer.zbi", 2}, {"zbi_levp_segment_32768.zbi", 44}, {"zbi_levp_stream_huge.zbi", 45},
        {"zbi_lbev_garbage.zbi", 9}, {"zbi_mask_version_1.zbi", 12}, {"zbi_unknown_chunk.zbi", 16},
    };
    for (const auto& [name, code] : rows) {
        auto loaded = blankPaper();
        int chunkCode = 0;
        const int rc = zbiFile::loadZBI(testsupport::dataPath(std::string("bad/") + name), *loaded, &chunkCode);
        // Only a damaged header refuses the file.
        EXPECT_EQ(loaded->m_paperSize.x > 0 ? chunkCode : rc, code) << name;
        // A paper width above 0 shows that the header was accepted.
        if (loaded->m_paperSize.x > 0) {
            EXPECT_EQ(rc, 0) << name;
            EXPECT_GE(loaded->getLayerCount(), 1) << name;
            EXPECT_TRUE(loaded->isIndexValid(loaded->ActiveLayer())) << name;
        }
    }
}

TEST_F(ZbiFile, FileWithoutLayersOrMasksOpensWithOneOfEach)
{
    makeDoc();
    Bytes b = saveToBytes(zbiFile::kSecThumbnail);
    const std::string path = dir + "/thumb_only.zbi";
    writeFile(path, b);
    auto loaded = blankPaper();
    // The return code is not checked, since only the defaults made for the missing sections matter
    // here.
    zbiFile::loadZBI(path, *loaded);
    EXPECT_EQ(loaded->getLayerCount(), 1);
    EXPECT_EQ(loaded->getLayerData(0)->mode, LM_STD);
    EXPECT_EQ(loaded->maskMngr->getMaskCount(), 1);
    EXPECT_EQ(loaded->maskMngr->curIndex, 0);
}

// Files written before runs were packed predicted hold plain frames: the
// document's runs unpacked and packed plain again load to the same document.
TEST_F(ZbiFile, RunsPackedPlainAsWrittenBeforePredictionStillLoad)
{
    makeDoc();
    const Bytes cur = saveToBytes();
    Bytes old;
    int plainRuns = 0;
    for (const Chunk& c : chunksOf(cur)) {
        const uint8_t* h = &cur[c.at];
        // Chunks other than packed runs (kind 1) of LBIM or LBMK are copied whole, head and body.
        if ((c.tag != "LBIM" && c.tag != "LBMK") || zbFile::get32(h + 16) != 1) {
            old.insert(old.end(), h, h + 8 + c.len);
            continue;
        }
        const uint32_t packed = zbFile::get32(h + 24), unpacked = zbFile::get32(h + 28);
        // Every packed run from the current writer must start with this value, which the rewrite
        // below replaces.
        ASSERT_EQ(zbFile::get32(h + 40), 0x184D2A5Bu) << "runs are written predicted";
        Bytes raw(unpacked);
        ASSERT_EQ(gutil::unpackBlock(h + 40, packed, raw.data(), unpacked), gutil::GDLLERR_NOTHING);
        void* buf = nullptr;
        size_t size = 0;
        gutil::SPackContext plain;
        // A default-constructed SPackContext is passed to packBlock for the rewrite.
        ASSERT_EQ(gutil::packBlock(raw.data(), raw.size(), buf, size, plain), gutil::GDLLERR_NOTHING);
        // Padding to four bytes: packedLen 53 adds 3, while 56 adds 0.
        const size_t pad = (4 - plain.packedLen % 4) % 4;
        Bytes run(h, h + 40);
        // The length counts the 32 bytes of run head after the tag and length, then the packed
        // data and the padding.
        put32at(run, 4, uint32_t(32 + plain.packedLen + pad));
        put32at(run, 24, uint32_t(plain.packedLen));
        run.insert(run.end(), static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + plain.packedLen);
        run.resize(run.size() + pad);
        std::free(buf);
        old.insert(old.end(), run.begin(), run.end());
        ++plainRuns;
    }
    EXPECT_GE(plainRuns, 3);  // both painted layers and the mask
    const std::string path = dir + "/plain.zbi";
    writeFile(path, old);
    auto loaded = blankPaper();
    ASSERT_EQ(zbiFile::loadZBI(path, *loaded), 0);
    expectSameDocument(*paper, *loaded);
}

// What the progress window is told: one window for the whole save, started
// over for the event section; the load resets it to the event chunks.
struct ProgressLog : progDlg::IProgressDlgOpener {
    // Forwards steps and resets to the log's model and records each message and each step count,
    // so the test sees one history across the whole dialog.
    struct Dlg : progDlg::TProgressDlg {
        ProgressLog* log;
        explicit Dlg(ProgressLog* l) : log(l) {}
        void incStep(int32_t n) override { log->model.incStep(n); }
        void setMsg2(const std::string& m) override { log->lines.push_back(m); }
        void reset(int32_t steps, int32_t value) override
        {
            log->model.reset(steps, value);
            log->resets.push_back(log->model.steps);
        }
    };
    // Opening counts as the first reset, so resets lists the opening's step count first.
    std::unique_ptr<progDlg::TProgressDlg> open(int32_t steps, const std::string& title, const std::string&) override
    {
        titles.push_back(title);
        model.reset(steps, 0);
        resets.push_back(model.steps);
        return std::make_unique<Dlg>(this);
    }
    progDlg::CProgressModel model;
    std::vector<std::string> titles, lines;
    std::vector<int32_t> resets;  // steps of the opening, then of every reset
};

TEST_F(ZbiFile, SaveAndLoadDriveOneProgressWindowStartedOverForTheEvents)
{
    makeDoc();
    auto log = std::make_shared<ProgressLog>();
    auto old = progDlg::install(log);
    const std::string path = dir + "/doc.zbi";
    ASSERT_TRUE(zbiFile::saveZBI(path, *paper, kAll));
    // The event section is counted in data segments once the window starts over.
    const auto segs = int32_t(paper->eventMngr->getDataSegCount());
    ASSERT_GE(segs, 1);
    EXPECT_EQ(log->titles, std::vector<std::string>{"画像保存中 (doc.zbi)"});
    // Thumbnail + 3 layers + 2 masks, then the event segments.
    EXPECT_EQ(log->resets, (std::vector<int32_t>{6, segs}));
    EXPECT_EQ(log->model.getPercent(), 100);
    EXPECT_EQ(log->lines.back(), "イベントデータを保存しています...");

    log->titles.clear();
    log->resets.clear();
    auto loaded = blankPaper();
    ASSERT_EQ(zbiFile::loadZBI(path, *loaded), 0);
    EXPECT_EQ(log->titles, std::vector<std::string>{"画像ロード中 (doc.zbi)"});
    // The load counts 5 before the events where the save counted 6, since the save's thumbnail
    // step has no counterpart in the load.
    EXPECT_EQ(log->resets, (std::vector<int32_t>{5, segs}));
    EXPECT_EQ(log->model.getPercent(), 100);
    progDlg::install(old);
}

// ---- atomic saving ----

// A real write failure: the file size limit stops the save in the middle
// of a layer's runs.
TEST_F(ZbiFile, SaveThatFailsMidwayReportsFailureAndKeepsTheOldFile)
{
    makeDoc();
    const std::string path = dir + "/doc.zbi";
    ASSERT_TRUE(zbiFile::saveZBI(path, *paper, kAll));
    const Bytes before = readFile(path);
    const auto chunks = chunksOf(before);

    // A changed pixel makes the new file differ, so a write that went through by mistake would
    // show.
    paper->getLayerData(0)->imageTC->setPixel(1, 1, 0xFF123456);
    struct rlimit old {};
    // RLIMIT_FSIZE caps every file this process writes at 100 bytes past the first run chunk's
    // start. SIGXFSZ is ignored, so the write returns an error instead of ending the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = nth(chunks, "LBIM").at + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const bool ok = zbiFile::saveZBI(path, *paper, kAll);
    // The limit and the handler are put back before any check, so a failed expectation cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    // The file on disk must still hold the bytes of the first save.
    EXPECT_EQ(readFile(path), before);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left beside it
}

}  // namespace
