// The seed corpora of the fuzz targets, made by the program's own writers
// (BMP files, packed blocks, recorded event streams) and, where the program
// only reads a format, by its reference library (PNG, JPEG). Every seed must
// be read back whole by its reader, so fuzzing starts from deep inside each
// parser. LORVANE_WRITE_FUZZ_SEEDS=1 also writes them to tests/data/fuzz/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brush/grad_mngr.h"
#include "brush/grd_file.h"
#include "brush/pal_file.h"
#include "brush/pen_file.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_item.h"
#include "brush/tone_file.h"
#include "brush/tone_mngr.h"
#include "raster/bmp_file.h"
#include "raster/channel.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "brush/brush_set_file.h"
#include "brush/pen_method.h"
#include "recording/event_mngr.h"
#include "recording/event_stream_walk.h"
#include "recording/image_file.h"
#include "recording/imaging/block_pack.h"
#include "recording/psd_file.h"
#include "recording/psd_exchange.h"
#include "platform/sane/scan_frames.h"
#include "recording/event_packet11.h"
#include "recording/qzb_file.h"
#include "tests/recording/ev11_builder.h"
#include "recording/status_reader.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "recording/event_file.h"
#include "recording/mask_image_chunks.h"
#include "recording/zbi_file.h"
#include "tests/recording/event_player_fixture.h"
#include "tests/recording/imaging_test_util.h"
#include "tests/recording/status_fakes.h"
#include "tests/support/test_support.h"
#include "tests/toolpalette/cur_fixture.h"
#include "platform/cursor_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One corpus file: name becomes the file name under the target's corpus directory, and bytes are
// written unchanged as its content.
struct Seed {
    std::string name;
    Bytes bytes;
};

// Reads the whole file as binary. A file that cannot be opened yields an empty vector rather than
// an error, so callers' own checks must catch a failed save.
Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes each seed when asked to; the committed corpora come from here.
void keep(const std::string& target, const std::vector<Seed>& seeds)
{
    // Seeds are written only when the variable is exactly "1". Unset or any other value returns at
    // once, so an ordinary test run only checks that each seed reads back.
    const char* w = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    if (!w || std::string(w) != "1") return;
    for (const auto& s : seeds) {
        // The path is tests/data/fuzz/<target>/<name>. Truncation replaces an older seed of the
        // same name instead of appending to it.
        std::ofstream out(testsupport::dataPath("fuzz/" + target + "/" + s.name), std::ios::binary | std::ios::trunc);
        // The target directory is not created here. On failure the assertion returns from keep, so
        // the seeds after the failing one are not written either.
        ASSERT_TRUE(out) << "create tests/data/fuzz/" << target << " first";
        out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
    }
}

// Fills a w x h picture of four bytes per pixel with values derived from the position, so
// neighbouring pixels differ and a reader that swaps rows or bytes gives a different image. Values
// wrap to 8 bits. For example, at x=2, y=1 the bytes are 87, 63, 34 and 255.
TMTC picture(int w, int h)
{
    TMTC img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.seek(x, y);
            p[0] = uint8_t(40 * x + 7), p[1] = uint8_t(60 * y + 3), p[2] = uint8_t(x * y * 17), p[3] = uint8_t(85 * (x + y));
        }
    return img;
}

// The raster core's own BMP files: 24 and 32 bits, and the 8-bit grey channel.
std::vector<Seed> ownBmpFiles(bool withGrey)
{
    const std::string dir = testsupport::makeTempDir("fuzz_seeds_bmp");
    std::vector<Seed> seeds;
    // The file is read back even when its save reported failure. The failure is flagged by
    // EXPECT_TRUE, and the seed then holds whatever readAll returns, possibly nothing.
    auto add = [&](const std::string& name, bool ok) {
        EXPECT_TRUE(ok) << name;
        seeds.push_back({name, readAll(dir + "/" + name)});
    };
    // The last argument differs across the seeds, including 0, so the writer's handling of that
    // field is covered too.
    add("ok_24bit_3x2.bmp", bmpFile::saveBitmap(picture(3, 2), dir + "/ok_24bit_3x2.bmp", 96));
    add("ok_24bit_1x1.bmp", bmpFile::saveBitmap(picture(1, 1), dir + "/ok_24bit_1x1.bmp", 0));
    add("ok_32bit_2x3.bmp", bmpFile::saveBitmap32(picture(2, 3), dir + "/ok_32bit_2x3.bmp", 350));
    // The 8-bit grey channel file is optional because only the image_bmp corpus takes it. The
    // raster core's bmp_file seeds are loaded into a TMTC and leave it out.
    if (withGrey) {
        TChannel ch(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) *ch.seek(x, y) = uint8_t(50 * x + 100 * y);
        add("ok_grey_8bit_3x2.bmp", bmpFile::save(ch, dir + "/ok_grey_8bit_3x2.bmp", 72));
    }
    return seeds;
}

// Appends the low n bytes of v, least significant first. With n=3 the top byte is dropped, which
// is how the 3-byte length prefix of packed-block inputs is written.
void putLE(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Kinds of BMP the program does not write but reads from other programs.
Bytes foreignBmp(uint16_t bits, uint32_t compression, const Bytes& table, const Bytes& pixels, int w, int h)
{
    // Builds the 14-byte file header and a 40-byte info header by hand, followed by the table and
    // the pixel data.
    Bytes b{'B', 'M'};
    // The pixel data starts right after both headers and the table. For a 16-entry palette that is
    // 14 + 40 + 64 = 118.
    const uint32_t off = 14 + 40 + uint32_t(table.size());
    // The file-size field is the data offset plus the pixel bytes, so it matches the returned
    // vector's length exactly.
    putLE(b, off + uint32_t(pixels.size()), 4);
    putLE(b, 0, 4);
    putLE(b, off, 4);
    // Width and height are written as given. A positive height makes this a bottom-up BMP.
    for (uint32_t v : {40u, uint32_t(w), uint32_t(h)}) putLE(b, v, 4);
    putLE(b, 1, 2);
    putLE(b, bits, 2);
    // The colours-used field counts 4-byte table entries only for 8 bits or fewer. At 16 bits the
    // table holds the three bit-field masks, so the count stays 0.
    const uint32_t colours = bits <= 8 ? uint32_t(table.size() / 4) : 0;
    // The fields are compression, image size, 2835 pixels per metre in each direction, colours
    // used, and important colours as 0.
    for (uint32_t v : {compression, uint32_t(pixels.size()), 2835u, 2835u, colours, 0u}) putLE(b, v, 4);
    // With compression 3 the three masks sit where a palette would, right after the 40-byte
    // header. This is why the offset above includes them.
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Makes n table entries of four bytes each, the fourth always 0. The first three are derived from
// the index and wrap to 8 bits; for instance i=15 gives 132, 5 and 194.
Bytes palette(int n)
{
    Bytes p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), {uint8_t(i * 60), uint8_t(255 - i * 50), uint8_t(i * 30), 0});
    return p;
}

// Success means only that a non-null image comes back. The resolution written through dpi is
// ignored.
bool imageLoads(gdll::TImageFileType type, const Bytes& b)
{
    int dpi = -1;
    return gdll::imageFromMemory(type, b.data(), b.size(), &dpi) != nullptr;
}

}  // namespace

// Each of the raster core's own files must load from memory through the core's BMP loader before
// it is kept.
TEST(FuzzSeeds, BmpFilesOfTheRasterCore)
{
    auto seeds = ownBmpFiles(false);
    for (const auto& s : seeds) {
        TMTC img;
        int32_t dpi = 0;
        EXPECT_TRUE(bmpFile::loadBitmap(img, s.bytes.data(), int64_t(s.bytes.size()), &dpi)) << s.name;
    }
    keep("bmp_file", seeds);
}

TEST(FuzzSeeds, ImageFilesOfEveryKind)
{
    // The grey channel file joins the corpus here. The 4-bit seed below packs three palette
    // indices per row into 0x12 0x30, giving indices 1, 2, 3, then pads the row to four bytes; its
    // second row gives 4, 5, 6.
    auto bmp = ownBmpFiles(true);
    // 4-bit palette rows, 8-bit run-length data with a jump, 16-bit bit fields.
    bmp.push_back({"ok_4bit_palette_3x2.bmp", foreignBmp(4, 0, palette(16), {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}, 3, 2)});
    // The RLE8 codes decode as follows. "3,1" and "1,2" paint three pixels of index 1 and one of
    // index 2. "0,0" ends the line. "0,2,1,1" jumps one right and one down. "0,3,2,3,1,0" is an
    // absolute run of indices 2, 3, 1 padded to an even length. "0,1" ends the bitmap, so part of
    // the picture is never painted.
    bmp.push_back({"ok_rle8_4x3.bmp",
                   foreignBmp(8, 1, palette(4), {3, 1, 1, 2, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 1, 0, 0, 1}, 4, 3)});
    Bytes masks;
    // These are the 5-6-5 masks: red in the top five bits, green in the middle six and blue in the
    // low five.
    for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) putLE(masks, m, 4);
    // Each 2-pixel row is 4 bytes and needs no padding. The little-endian words are 0x001F,
    // 0x07E0, 0xF800 and 0xFFFF, each filling one mask completely (blue, green, red) and then all
    // three at once.
    bmp.push_back({"ok_16bit_565_2x2.bmp", foreignBmp(16, 3, masks, {0x1F, 0, 0xE0, 0x07, 0, 0xF8, 0xFF, 0xFF}, 2, 2)});
    // Every BMP seed, own and foreign, goes through the program's general image reader, which is
    // the reader the image_bmp target exercises.
    for (const auto& s : bmp) EXPECT_TRUE(imageLoads(gdll::TImageFileType::bmp, s.bytes)) << s.name;
    keep("image_bmp", bmp);

    std::vector<Seed> png;
    {
        PngSpec s;  // 3 x 2 RGBA with a resolution
        // Each row is 12 bytes, three pixels of four bytes. Alpha values of 255, 128 and 0 appear
        // in the first row.
        s.rows = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
        s.physUnit = PNG_RESOLUTION_METER;
        // 3780 pixels per metre in metre units puts a physical-size chunk in the file, so the
        // reader's resolution path runs.
        s.physX = 3780;
        png.push_back({"ok_rgba_3x2.png", writePng(s)});
    }
    {
        PngSpec s;  // 2-bit palette with transparency
        // At 2 bits a pixel, five pixels need 10 bits, which makes rows of 2 bytes.
        s.width = 5, s.colour = PNG_COLOR_TYPE_PALETTE, s.depth = 2;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
        // Transparency covers only the first two palette entries, fully transparent and half. By
        // the PNG standard the entries it omits stay opaque.
        s.trns = {0, 128};
        // 0x1B splits into indices 0, 1, 2, 3, and the top two bits of 0x40 give index 1. The rest
        // of that byte is padding. 0xE4 and 0xC0 give 3, 2, 1, 0 and then 3.
        s.rows = {{0x1B, 0x40}, {0xE4, 0xC0}};
        png.push_back({"ok_palette_2bit_trns_5x2.png", writePng(s)});
    }
    {
        PngSpec s;  // 16-bit grey, interlaced
        // Interlacing sends the reader through the seven Adam7 passes. At 16 bits each sample is
        // two bytes, high byte first, so each 5-pixel row is 10 bytes.
        s.width = 5, s.height = 5, s.colour = PNG_COLOR_TYPE_GRAY, s.depth = 16, s.interlaced = true;
        for (int y = 0; y < 5; ++y) {
            std::vector<uint8_t> r;
            // Each sample is (x*50) * 256 + y*40. For example, x=2, y=3 gives 25600 + 120.
            for (int x = 0; x < 5; ++x) r.insert(r.end(), {uint8_t(x * 50), uint8_t(y * 40)});
            s.rows.push_back(r);
        }
        png.push_back({"ok_grey16_interlaced_5x5.png", writePng(s)});
    }
    {
        PngSpec s;  // grey with alpha
        // Grey with alpha takes two bytes per pixel, grey first, so each 2-pixel row is 4 bytes.
        s.width = 2, s.height = 2, s.colour = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {{10, 255, 200, 0}, {90, 128, 255, 64}};
        png.push_back({"ok_grey_alpha_2x2.png", writePng(s)});
    }
    for (const auto& s : png) EXPECT_TRUE(imageLoads(gdll::TImageFileType::png, s.bytes)) << s.name;
    keep("image_png", png);

    std::vector<Seed> jpeg;
    // Makes w*h*comps bytes that vary along the image. For example, i=16 gives 16*37 + 1*11 = 603,
    // which wraps to 91.
    auto pixels = [](int w, int h, int comps) {
        std::vector<uint8_t> p(size_t(w * h * comps));
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + (i >> 4) * 11);
        return p;
    };
    {
        JpegSpec s;  // baseline RGB with a resolution in dots per inch
        // Density unit 1 is the JFIF dots-per-inch unit, so the reader's resolution handling sees
        // 300.
        s.pixels = pixels(16, 16, 3), s.quality = 75, s.densityUnit = 1, s.density = 300;
        jpeg.push_back({"ok_rgb_16x16.jpg", writeJpeg(s)});
    }
    {
        JpegSpec s;  // progressive RGB
        s.pixels = pixels(16, 16, 3), s.quality = 60, s.progressive = true;
        jpeg.push_back({"ok_progressive_16x16.jpg", writeJpeg(s)});
    }
    {
        JpegSpec s;  // grey, odd size
        // 9 by 7 is not a multiple of the 8-pixel block size, so the decoder must handle partial
        // blocks at the right and bottom edges.
        s.width = 9, s.height = 7, s.space = JCS_GRAYSCALE, s.components = 1, s.pixels = pixels(9, 7, 1), s.quality = 80;
        jpeg.push_back({"ok_grey_9x7.jpg", writeJpeg(s)});
    }
    {
        JpegSpec s;  // CMYK
        // Four components with the CMYK colour space exercise the reader's four-channel path,
        // which the RGB and grey seeds do not reach.
        s.width = 8, s.height = 8, s.space = JCS_CMYK, s.components = 4, s.pixels = pixels(8, 8, 4), s.quality = 70;
        jpeg.push_back({"ok_cmyk_8x8.jpg", writeJpeg(s)});
    }
    for (const auto& s : jpeg) EXPECT_TRUE(imageLoads(gdll::TImageFileType::jpeg, s.bytes)) << s.name;
    keep("image_jpeg", jpeg);
}

TEST(FuzzSeeds, PackedBlocks)
{
    // Input: the 3-byte unpacked length, then the packed blocks.
    auto packed = [](const std::vector<Bytes>& blocks, const gutil::SBlockShape* shape = nullptr) {
        // The first three bytes hold only the first block's unpacked size. The two-block seeds
        // therefore use blocks of equal size (tile twice, and two 64-byte flats).
        Bytes out;
        putLE(out, uint32_t(blocks.front().size()), 3);
        for (const auto& b : blocks) {
            // packBlock fills buf and bufSize from an empty start. The caller owns the buffer
            // afterwards and frees it with std::free once the packed bytes are copied out.
            void* buf = nullptr;
            size_t bufSize = 0;
            gutil::SPackContext ctx;
            // A null shape packs the block plainly. A given shape is passed through for the
            // predicted seeds.
            ctx.shape = shape;
            // If packing fails, n is 0: the expectation flags it and nothing is appended for that
            // block.
            const size_t n = gutil::packBlock(b.data(), b.size(), buf, bufSize, ctx) == gutil::GDLLERR_NOTHING
                                 ? ctx.packedLen
                                 : 0;
            EXPECT_GT(n, 0u);
            out.insert(out.end(), static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + n);
            std::free(buf);
        }
        return out;
    };
    Bytes tile(32 * 32 * 4);
    // Every fourth byte is 255. The others are the 128-byte row index times 8 plus a ripple of i %
    // 7. For example, i=130 lies in row 1 and gives 8 + 4 = 12.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t((i % 4 == 3) ? 255 : (i / 128) * 8 + i % 7);
    Bytes noise(300);
    // The index is multiplied, shifted and cut to 8 bits. This gives bytes with little repetition
    // next to the flat and tile blocks.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 13);
    Bytes flat(64, 0x5A), flat2(64, 0xA5);
    // The three values line up with the data they go with. The tile has 32 rows of 128 bytes with
    // 4 bytes a pixel, and the mask has 64 rows of 64 bytes with 1 byte a pixel.
    const gutil::SBlockShape layerShape{32 * 4, 32, 4}, maskShape{64, 64, 1};
    Bytes mask(64 * 64);
    // The first 20 bytes of each 64-byte row are 0 and the rest are the row index times 3. For
    // example, i = 64*10 + 30 gives 30.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i % 64 < 20 ? 0 : i / 64 * 3);
    // The empty block has a length prefix of 0. A reader must handle a zero-length destination.
    std::vector<Seed> seeds = {
        {"ok_tile_32x32.bin", packed({tile})},
        {"ok_noise_300.bin", packed({noise})},
        {"ok_two_blocks_64.bin", packed({flat, flat2})},
        {"ok_empty_block.bin", packed({Bytes{}})},
        {"ok_tile_predicted.bin", packed({tile, tile}, &layerShape)},
        {"ok_mask_predicted.bin", packed({mask}, &maskShape)},
    };
    for (const auto& s : seeds) {
        // Reassembles the little-endian 3-byte prefix. The destination is sized to it, so for the
        // two-block seeds it holds one block's length.
        const size_t len = size_t(s.bytes[0]) | size_t(s.bytes[1]) << 8 | size_t(s.bytes[2]) << 16;
        Bytes dst(len);
        // Unpacking uses gdll::decompressToMemory, a separate entry point from packBlock, on
        // everything after the prefix.
        EXPECT_TRUE(gdll::decompressToMemory(s.bytes.data() + 3, s.bytes.size() - 3, dst.data(), len)) << s.name;
    }
    keep("block_unpack", seeds);
}

TEST(FuzzSeeds, RecordedEventStreams)
{
    // The count saveDataAll reports must equal the manager's current length, so a short or padded
    // save fails before the bytes are kept.
    auto saved = [](CEventMngr& m) {
        TMemoryStream out;
        EXPECT_EQ(m.saveDataAll(out), m.curLength);
        return out.Bytes();
    };
    std::vector<Seed> seeds;
    {
        // The first stream mixes unit and event packets of different kinds and lengths: 4, 8, 160
        // and 42 payload bytes, with single bytes set inside the longer ones.
        CEventMngr m(nullptr, 1u << 20, 4096);
        ASSERT_TRUE(m.startRecording(nullptr, nullptr, 8, 8));
        const uint16_t layer[2] = {1, 2};
        ASSERT_TRUE(m.writeUnitPacket(4, 1, layer, 4));
        const uint8_t rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(m.writeEventPacket(0, 16, rec, 8));
        std::vector<uint8_t> tone(160, 0);
        tone[0] = 42;
        ASSERT_TRUE(m.writeEventPacket(0, 36, tone.data(), 160));
        std::vector<uint8_t> nib(42, 0);
        nib[0] = 7, nib[36] = 2;
        ASSERT_TRUE(m.writeUnitPacket(0, 74, nib.data(), 42));
        seeds.push_back({"ok_units_and_status.bin", saved(m)});
    }
    {
        CEventMngr m(nullptr, 1u << 20, 4096);
        ASSERT_TRUE(m.startRecording(nullptr, nullptr, 8, 8));
        std::vector<uint8_t> pixels(600);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        // As in the stream findings, bytes 12 to 15 of the 22-byte head carry the pixel length in
        // host byte order. The pixels follow as a second part of the same packet.
        uint8_t head[22] = {};
        const uint32_t n = uint32_t(pixels.size());
        std::memcpy(head + 12, &n, 4);
        ASSERT_TRUE(m.writeUnitPacket(12, 0, head, 22, pixels.data(), n));
        // The second packet has the same shape: a 4-byte length of 20, then 20 bytes of 0xAB.
        const uint32_t infoLen = 20;
        std::vector<uint8_t> info(infoLen, 0xAB);
        ASSERT_TRUE(m.writeUnitPacket(1, 99, &infoLen, 4, info.data(), infoLen));
        seeds.push_back({"ok_pixels_and_info.bin", saved(m)});
    }
    for (const auto& s : seeds) {
        const SEvStreamWalk w = evStreamWalk::walkStreamBytes(s.bytes.data(), s.bytes.size());
        // The walker must both load and reach the end. The stop position in the message shows
        // where a truncated walk gave up.
        EXPECT_TRUE(w.loaded && w.complete) << s.name << " stopped at " << w.stopPos;
        // The second stream writes only two packets itself, so the minimum of three also counts
        // what startRecording put in the stream.
        EXPECT_GE(w.packets, 3u) << s.name;
    }
    keep("event_stream", seeds);
}

TEST(FuzzSeeds, StatusRecordStreams)
{
    std::vector<Seed> seeds;
    {
        statusfakes::Rig r;  // every status record, the tone and nib images among them
        // Both the status records and the info records are written, so the first seed covers every
        // record the rig can produce.
        ASSERT_TRUE(r.m->writeAllStatus());
        ASSERT_TRUE(r.m->writeInfoAll());
        seeds.push_back({"ok_all_status.bin", statusfakes::streamBytes(*r.m)});
        // The same tone and nib once more: now named by serial.
        r.tone->ofs = TPoint{-6, 2};
        r.paper.nib.zoom = 250;
        // The length before the second write marks where its bytes begin. streamBytes from that
        // offset gives only the new records.
        const uint32_t again = r.m->curLength;
        ASSERT_TRUE(r.m->writeAllStatus());
        // The second seed is the first seed followed by the new records, so it is read as one
        // stream in which the second tone and nib follow their first versions.
        Bytes both = seeds.back().bytes;
        Bytes tail = statusfakes::streamBytes(*r.m, again);
        both.insert(both.end(), tail.begin(), tail.end());
        seeds.push_back({"ok_status_twice_by_serial.bin", both});
    }
    {
        statusfakes::Rig r;
        SLogFontW lf{};
        lf.lfHeight = -30;
        lf.lfCharSet = 128;
        const char16_t face[] = u"Noto Serif";
        // sizeof face includes the terminating zero, so the face name ends properly in lfFaceName.
        std::memcpy(lf.lfFaceName, face, sizeof face);
        ASSERT_TRUE(r.m->writeFontAttr(&lf, 2, 5));
        // The text mixes CJK characters with ASCII, so the seed carries multi-byte UTF-16 content.
        ASSERT_TRUE(r.m->writeFontText(u"縦書き text"));
        seeds.push_back({"ok_fonts.bin", statusfakes::streamBytes(*r.m)});
    }
    for (const auto& s : seeds) {
        // A fresh manager reads each seed, so nothing from an earlier seed's records carries over.
        CEventMngr m(nullptr, 1u << 20, 65536);
        const evStatusRead::SEvStatusWalk w = evStatusRead::readStatusStream(m, s.bytes.data(), s.bytes.size());
        EXPECT_EQ(int(w.err), int(evStatusRead::srOK)) << s.name << " stopped at " << w.stopPos;
        // Stopping exactly at the end is required. A reader that quits early without an error
        // would still fail here.
        EXPECT_EQ(w.stopPos, s.bytes.size()) << s.name;
    }
    keep("status_records", seeds);
}

// The preset files as their writers save them.
TEST(FuzzSeeds, PresetSets)
{
    const std::string dir = testsupport::makeTempDir("fuzz_seeds_presets");
    std::vector<Seed> nib;
    {
        CPenShapeMngr m;
        // The default shapes are saved and read back as one seed. The image set below also copies
        // one of them.
        m.appendDefaultShapes();
        ASSERT_EQ(penFile::savePenShapeFile(dir + "/a.psh", m), 0);
        nib.push_back({"ok_built_in_nibs.psh", readAll(dir + "/a.psh")});
        CPenShapeMngr im;
        // Two image nibs of different sizes are added. Pixel values are x*31 + y*y*7 cut to 8
        // bits.
        for (const auto& [w, h] : {std::pair{5, 3}, std::pair{40, 90}}) {
            auto ch = std::make_unique<TChannel>(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) *ch->seek(x, y) = uint8_t(x * 31 + y * y * 7);
            auto o = std::make_unique<CPenShapeObj>();
            // Ownership of the channel moves into the shape object here.
            o->attachImage(std::move(ch), true);
            o->setName(u"画像");
            im.appendShape(std::move(o));
        }
        // Copies the seventh default shape, so appendDefaultShapes must provide at least seven.
        im.appendShapeDup(*m.getObj(6));
        ASSERT_EQ(penFile::savePenShapeFile(dir + "/b.psh", im), 0);
        nib.push_back({"ok_image_nibs.psh", readAll(dir + "/b.psh")});
    }
    for (const auto& s : nib) {
        // The loader takes a path, so each seed is written back to a check file and read from
        // there.
        testsupport::writeFile(dir + "/check.psh", s.bytes);
        CPenShapeMngr r;
        // missing starts at -1, so the check below passes only if the loader sets it to 0.
        int missing = -1;
        EXPECT_EQ(penFile::loadPenShapeFile(dir + "/check.psh", r, false, &missing), 0) << s.name;
        EXPECT_EQ(missing, 0) << s.name;
    }
    keep("nibset", nib);

    std::vector<Seed> tone;
    {
        CToneMngr m;
        m.makeDefault();
        SToneAttr a;
        tone::initToneAttr(a);
        a.dpi = 600, a.line = 60, a.percent = 30, a.degree = 45, a.band = 2;
        a.name = "網点";
        // appendTone returns a non-negative index on success.
        ASSERT_GE(m.appendTone(a, true, nullptr), 0);
        ASSERT_EQ(WriteToneSetFile(dir + "/a.lts", m), 0);
        tone.push_back({"ok_patterns_and_tone.lts", readAll(dir + "/a.lts")});
    }
    for (const auto& s : tone) {
        testsupport::writeFile(dir + "/check.lts", s.bytes);
        CToneMngr r;
        EXPECT_EQ(ReadToneSetFile(dir + "/check.lts", r, false), 0) << s.name;
        // The read must give three entries: the defaults written by makeDefault plus the one
        // appended above.
        EXPECT_EQ(r.Count(), 3) << s.name;
    }
    keep("toneset", tone);

    std::vector<Seed> grad;
    {
        CGradMngr m(true);
        m.makeDefault();
        // A non-default current gradient is saved, so the seed carries that field as something
        // other than its first value.
        m.setCurGrad(3);
        ASSERT_EQ(grdFile::saveGradSetFile(dir + "/a.lgs", m), 0);
        grad.push_back({"ok_built_in_gradients.lgs", readAll(dir + "/a.lgs")});
    }
    for (const auto& s : grad) {
        testsupport::writeFile(dir + "/check.lgs", s.bytes);
        CGradMngr r(false);
        EXPECT_EQ(grdFile::loadGradSetFile(dir + "/check.lgs", r, false), 0) << s.name;
        // The read must give four gradients, the count makeDefault leaves in the written set.
        EXPECT_EQ(r.Count(), 4) << s.name;
    }
    keep("gradset", grad);

    // Every palette kind: each seed is read whole by its own reader.
    const TColor32 colours[] = {makeSwatchColor(255, 0, 7), makeSwatchColor(1, 20, 200, ssHSB),
                                makeSwatchColor(9, 9, 9, ssGray), makeSwatchColor(0, 128, 64, ssCMYK)};
    std::vector<Seed> pal;
    // The native palette is saved with item and repeat sizes other than the reader's starting
    // values of 16x16 and 8x4.
    ASSERT_TRUE(palFile::writeNativePalette(dir + "/a.lpl", colours, 4, {20, 30}, {5, 6}));
    pal.push_back({"ok_four.lpl", readAll(dir + "/a.lpl")});
    ASSERT_TRUE(palFile::writeTextPalette(dir + "/a.pcs", colours, 4, {16, 12}, {8, 4}, false));
    pal.push_back({"ok_four.pcs", readAll(dir + "/a.pcs")});
    // The same writer makes both text forms. Only its last flag differs between the .pcs and the
    // .txt seed.
    ASSERT_TRUE(palFile::writeTextPalette(dir + "/a.txt", colours, 4, {16, 12}, {8, 4}, true));
    pal.push_back({"ok_four.txt", readAll(dir + "/a.txt")});
    ASSERT_TRUE(palFile::writeAcoFile(dir + "/a.aco", colours, 4));
    pal.push_back({"ok_four.aco", readAll(dir + "/a.aco")});
    for (const auto& s : pal) {
        TMemoryStream ms;
        ms.WriteBuffer(s.bytes.data(), int64_t(s.bytes.size()));
        // Writing leaves the position at the end, so the stream is rewound before each reader
        // runs.
        ms.SetPosition(0);
        SDynArray list{};
        sSize item{16, 16}, repeat{8, 4};
        int32_t announced = 0;
        // The last three characters of the name choose the reader. Both .pcs and .txt go to
        // readTextPalette, and .aco takes no sizes.
        const std::string ext = s.name.substr(s.name.size() - 3);
        const int32_t n = ext == "lpl"   ? palFile::readNativePalette(ms, list, item, repeat, announced)
                          : ext == "aco" ? palFile::readAcoFile(ms, list, announced)
                                         : palFile::readTextPalette(ms, list, item, repeat);
        EXPECT_EQ(n, 4) << s.name;
        // Each read allocates into list, which is freed after the count is checked.
        dynArray::freeDynArray(list);
    }
    keep("palette", pal);
}

TEST(FuzzSeeds, PsdFiles)
{
    using namespace psdFile;
    auto written = [](const SPsdFile& f) {
        TMemoryStream out;
        EXPECT_EQ(writePsd(out, f), 0);
        return out.Bytes();
    };
    SPsdFile rgb;
    rgb.width = 5;
    rgb.height = 3;
    rgb.channels = 5;  // three colours, the merged transparency and one alpha channel
    rgb.mergedAlpha = true;
    rgb.alphaNames = {u"透明", u"選択"};
    rgb.targetLayer = 1;
    // Each merged plane is 15 bytes, one byte for each of the 5 by 3 pixels. The plane index
    // shifts the values by 40.
    for (int k = 0; k < 5; ++k) {
        Bytes plane(15);
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 17 + k * 40);
        rgb.merged.push_back(plane);
    }
    for (int i = 0; i < 2; ++i) {
        SPsdLayer L;
        // A negative left edge places both layers partly outside the canvas, at -1 and -2. Their
        // bounds therefore differ from the document's.
        L.left = -1 - i;
        L.top = i;
        L.right = 4;
        L.bottom = 3;
        L.name = i ? u"上" : u"bottom";
        L.layerId = 10 + i;
        L.clipping = uint8_t(i);
        L.flags = uint8_t(0x08 | (i ? 0x02 : 0x01));
        // Channel id -1 is the PSD transparency channel, and 0 to 2 are the colours. Every layer
        // carries all four.
        for (int id : {-1, 0, 1, 2}) {
            Bytes d(size_t(L.width() * L.height()));
            // Every third byte is 255. The others depend on the position and the channel id.
            for (size_t k = 0; k < d.size(); ++k) d[k] = uint8_t(k % 3 == 0 ? 255 : k * 29 + id);
            L.channels.push_back({int16_t(id), d, 0});
        }
        rgb.layers.push_back(L);
    }
    rgb.thumbWidth = 4;
    rgb.thumbHeight = 2;
    // 24 bytes is a 4 by 2 thumbnail at three bytes per pixel.
    rgb.thumbRGB.assign(24, 0x80);
    // The only difference in this copy is the save version, so the two seeds differ only by that.
    SPsdFile v4 = rgb;
    v4.saveVersion = 4;
    SPsdFile grey;
    grey.width = 4;
    grey.height = 2;
    grey.mode = PSD_MODE_GRAY;
    grey.channels = 1;
    // A grey document of 4 by 2 pixels has one plane of 8 bytes.
    grey.merged = {{0, 60, 120, 180, 240, 10, 10, 10}};
    SPsdFile bits = grey;
    bits.mode = PSD_MODE_BITMAP;
    bits.depth = 1;
    bits.width = 12;
    // In bitmap mode at 1 bit a pixel, a 12-pixel row rounds up to 2 bytes. Two rows take the 4
    // bytes given.
    bits.merged = {{0xA5, 0xF0, 0x0F, 0x30}};
    std::vector<Seed> seeds = {
        {"ok_rgb_layers_masks.psd", written(rgb)},
        {"ok_rgb_layers_version4.psd", written(v4)},
        {"ok_grey_merged_only.psd", written(grey)},
        {"ok_bitmap_merged_only.psd", written(bits)},
    };
    for (const auto& s : seeds) {
        psdExchange::SPsdImport in;
        EXPECT_EQ(psdExchange::importPSD(s.bytes.data(), s.bytes.size(), in), 0) << s.name;
        // The import must succeed and also raise no warning about any part of the file.
        EXPECT_TRUE(in.warnings.empty()) << s.name;
    }
    keep("psd_file", seeds);
}

TEST(FuzzSeeds, BrushSetFiles)
{
    const std::string dir = testsupport::makeTempDir("fuzz_seeds_pmt");
    std::vector<Seed> seeds;
    {
        CPenMethodMngr m;
        ASSERT_TRUE(m.makeDefault());
        // A sub index and shortcuts are set away from their defaults, so the seed carries those
        // fields with other values.
        m.setSubIndex(1, false);
        m.setShortcutIdx(0, 1, 2, 3, 4);
        ASSERT_EQ(penFile2::savePenMethodFile(dir + "/default.pmt", m), 0);
        seeds.push_back({"ok_default_set.pmt", readAll(dir + "/default.pmt")});
    }
    {
        // The second set keeps only the first two default methods: deletion runs from the end
        // until two remain.
        CPenMethodMngr m;
        ASSERT_TRUE(m.makeDefault());
        while (m.Count() > 2) m.deleteMethod(m.Count() - 1);
        // The first method gets a 3 by 2 icon, and the second an image nib of 2 by 2 grey levels
        // 0, 60, 90 and 150.
        TMTC icon = picture(3, 2);
        m.getObj(0)->setIcon(&icon);
        TChannel ch(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) *ch.seek(x, y) = uint8_t(60 * x + 90 * y);
        m.getObj(1)->getShapeObj()->setImage(&ch, false);
        m.getObj(1)->setName(u"画像ペン先");
        ASSERT_EQ(penFile2::savePenMethodFile(dir + "/icon.pmt", m), 0);
        seeds.push_back({"ok_icon_and_image_nib.pmt", readAll(dir + "/icon.pmt")});
    }
    for (const auto& s : seeds) {
        TMemoryStream in;
        in.Write(s.bytes.data(), int64_t(s.bytes.size()));
        in.SetPosition(0);
        CPenMethodMngr m;
        int missing = -1;
        // The stream reader is handed the seed name along with the bytes. missing starts at -1 and
        // must come back as 0.
        EXPECT_EQ(penFile2::readPenMethodStream(in, m, false, s.name, &missing), 0) << s.name;
        EXPECT_EQ(missing, 0) << s.name;
    }
    keep("brush_set_file", seeds);
}

// Version-1.1 event streams as the program saves them (plain and guarded),
// and .qzb images written from their layout (the program reads them only).
TEST(FuzzSeeds, Version11StreamsAndImages)
{
    using ev11test::Stream;
    Stream body;
    // The builder chains an opcode with its operand values in the stated widths. The body covers
    // many opcodes before the closing end.
    body.create(24, 16).op(513).bytes({200, 210, 220}).op(256).u8(3).op(293).u8(1).bytes({255, 0, 0});
    body.stroke(0, 1, 0x0000FF, {{2, 2}, {8, 5}, {14, 9}});
    body.op(296).u8(1).i16(3).i16(3).i16(5).i16(4).bytes({0, 255, 0});
    body.op(304).u8(0).bytes({0, 0, 255}).u16(4).i16(2).i16(2).i16(20).i16(2).i16(20).i16(12).i16(2).i16(12);
    body.op(297).u8(1).u16(3).i16(0).i16(0).i16(10).i16(0).i16(0).i16(10);
    body.op(305).pen(0, 0x808080, 1, 512).u16(0).i16(1).i16(14).i16(22).i16(1);
    body.op(294).u8(1).i16(3).i16(-2).op(276).u8(1).u8(0).op(274).u8(0).u8(1).op(259).u8(1).op(260).u8(2).u8(0);
    body.op(514).u16(30).u16(20).u8(4).op(516).op(528).op(258);
    // The same opcode with operand 0 is repeated 34 times, so the stream holds a long run of
    // identical records.
    for (int i = 0; i < 34; ++i) body.op(273).u8(0);
    body.end();
    std::vector<Seed> streams;
    TEventPacket ev;
    TEventChecker check;
    bool protect = false;
    TMyMemory m(16);
    // The built bytes are written into memory and rewound with First before loading.
    m.WriteFromBuffer(body.b.data(), int32_t(body.b.size()));
    m.First();
    ASSERT_TRUE(ev.LoadFromMemory(m, check, protect));
    Bytes plain, guarded;
    ASSERT_TRUE(ev.saveToBytes(plain, false, 1));
    // The plain and guarded forms come from one loaded packet, and the last argument differs: 1
    // and 7.
    ASSERT_TRUE(ev.saveToBytes(guarded, true, 7));
    streams.push_back({"ok_every_kind.qze", plain});
    streams.push_back({"ok_guarded.qze", guarded});
    for (const auto& s : streams) {
        TMyMemory in(16);
        in.WriteFromBuffer(s.bytes.data(), int32_t(s.bytes.size()));
        in.First();
        TEventPacket back;
        // Each saved form must load again with the same checker, so both forms read back.
        EXPECT_TRUE(back.LoadFromMemory(in, check, protect)) << s.name;
    }
    keep("event_stream11", streams);

    // A layer entry is a 7-byte head (the mode, 255, 1, four zeros), then a 32-bit packed length
    // in the builder's byte order, then the packed bytes.
    auto layer = [](Bytes& f, int mode, const Bytes& packed) {
        const Bytes head{uint8_t(mode), 255, 1, 0, 0, 0, 0};
        f.insert(f.end(), head.begin(), head.end());
        Stream n;
        n.u32(uint32_t(packed.size()));
        f.insert(f.end(), n.b.begin(), n.b.end());
        f.insert(f.end(), packed.begin(), packed.end());
    };
    std::vector<Seed> images;
    {
        const Bytes events = Stream().create(4, 3).op(516).end().b;
        // The last header argument is the length of the event bytes, which are appended after all
        // layers.
        Bytes f = ev11test::qzbHeader(0, 4, 3, 0xFFFFFF, 1, 1, 0, uint32_t(events.size()));
        layer(f, 3, {6, 10, 20, 30, 251, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 9, 9, 9});
        layer(f, 0, {12, 255, 255, 255});
        f.insert(f.end(), events.begin(), events.end());
        images.push_back({"ok_two_layers_and_events.qzb", f});
    }
    {
        // This image has no layer entries at all. Its events follow the header directly.
        const Bytes events = Stream().create(6, 5).stroke(1, 0, 0xFF00FF, {{1, 1}, {4, 3}}).end().b;
        Bytes f = ev11test::qzbHeader(1, 6, 5, 0x102030, 0, 0, 1, uint32_t(events.size()));
        f.insert(f.end(), events.begin(), events.end());
        images.push_back({"ok_no_pixels.qzb", f});
    }
    for (const auto& s : images) {
        qzbFile::SQzbInfo info;
        ASSERT_EQ(qzbFile::readQzb(s.bytes.data(), s.bytes.size(), info), 0) << s.name;
        EXPECT_TRUE(info.eventInFile) << s.name;
        // Events come last in both files, so their offset plus length must equal the file size
        // exactly.
        EXPECT_EQ(info.eventAt + info.eventLen, s.bytes.size()) << s.name;
        for (const auto& l : info.layers) {
            TMTC img;
            // Every layer that readQzb reports must also unpack, so layers with bad bounds or data
            // fail here.
            EXPECT_TRUE(qzbFile::unpackLayer(s.bytes.data(), info, l, img)) << s.name;
        }
    }
    keep("qzb_file", images);
}

// Native documents (every section, and layers only) and event files of a
// small headless paper with painted blocks, a mask and recorded events.
TEST(FuzzSeeds, NativeDocumentsAndEventFiles)
{
    const std::string dir = testsupport::makeTempDir("fuzz_seeds_zbi");
    auto paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    TFlowImage flow(paper.get());
    ASSERT_TRUE(paper->eventEditCreate("seed.zbi", &flow, 40, 9, 40, 9, 72, false, false));
    ASSERT_TRUE(paper->eventLayerAdd(&flow, 1, 70, 9, LM_SCR, 200, true, false));
    CBlockVMTC* img = paper->getLayerData(0)->imageTC;
    // Each column x gets one pixel at row x % 9, with colour 0xFF000000 + x*4099. For example,
    // x=10 lands at row 1 with 0xFF000000 + 40990.
    for (int32_t x = 0; x < 40; ++x) img->setPixel(x, x % 9, 0xFF000000u + uint32_t(x * 4099));
    ASSERT_TRUE(paper->maskMngr->getActiveMask()->createMask(40, 9));
    // The mask gets a single non-zero pixel, so the mask section is not blank.
    paper->maskMngr->getActiveMask()->maskTC->setPixel(3, 4, 200);
    paper->UpdateVRAM(false, false);
    std::vector<Seed> zbi, evf, thumbs;
    // All four section flags are combined for the full document. The second save keeps only the
    // layers.
    const uint32_t all = zbiFile::kSecLayers | zbiFile::kSecMasks | zbiFile::kSecThumbnail | zbiFile::kSecEvents;
    ASSERT_TRUE(zbiFile::saveZBI(dir + "/all.zbi", *paper, all));
    zbi.push_back({"ok_every_section.zbi", readAll(dir + "/all.zbi")});
    ASSERT_TRUE(zbiFile::saveZBI(dir + "/layers.zbi", *paper, zbiFile::kSecLayers));
    zbi.push_back({"ok_layers_only.zbi", readAll(dir + "/layers.zbi")});
    ASSERT_TRUE(eventFile::SaveEventFile(dir + "/doc.le5", *paper, true, true, -1, -1));
    evf.push_back({"ok_thumbnail_and_section.le5", readAll(dir + "/doc.le5")});
    ASSERT_TRUE(eventFile::SaveEventFile(dir + "/seq.le5", *paper, false, false, -1, -1));
    evf.push_back({"ok_unpacked_section.le5", readAll(dir + "/seq.le5")});
    for (const auto& s : zbi) {
        auto p = TPaper::Create(nullptr);
        // Loading reads the saved files on disk rather than s.bytes, and the seed name picks which
        // file to read.
        EXPECT_EQ(zbiFile::loadZBI(dir + "/" + (s.name == "ok_layers_only.zbi" ? "layers.zbi" : "all.zbi"), *p), 0)
            << s.name;
    }
    for (const auto& s : evf) {
        auto p = TPaper::Create(nullptr);
        TFlowImage f(p.get());
        // The event file is loaded into a fresh 9 by 7 paper rather than one matching the recorded
        // 40 by 9 size.
        ASSERT_TRUE(p->eventEditCreate("x", &f, 9, 7, 9, 7, 72, false, false));
        // Character 3 tells the two names apart. In ok_thumbnail_and_section it is 't', and in
        // ok_unpacked_section it is 'u'.
        EXPECT_EQ(eventFile::LoadEventFile(dir + "/" + (s.name[3] == 't' ? "doc.le5" : "seq.le5"), *p), 0)
            << s.name;
    }
    // A thumbnail seed is one selector byte, 0 for a native document and 1 for an event file,
    // followed by the whole file.
    thumbs.push_back({"ok_native.bin", Bytes{0}});
    thumbs.back().bytes.insert(thumbs.back().bytes.end(), zbi[0].bytes.begin(), zbi[0].bytes.end());
    thumbs.push_back({"ok_event_file.bin", Bytes{1}});
    thumbs.back().bytes.insert(thumbs.back().bytes.end(), evf[0].bytes.begin(), evf[0].bytes.end());
    std::unique_ptr<TMTC> t;
    // The same pointer receives both thumbnails, and the second read replaces the first.
    EXPECT_EQ(zbiFile::ReadZBIThumbnail(dir + "/all.zbi", t, nullptr), 0);
    EXPECT_TRUE(t);
    EXPECT_EQ(eventFile::ReadEventFileThumbnail(dir + "/doc.le5", t, nullptr), 0);
    EXPECT_TRUE(t);
    keep("zbi_file", zbi);
    keep("event_file", evf);
    keep("zbi_thumbnail", thumbs);
}

// ---- event player: streams recorded live from a small paper, each of which
// must replay to its end on a fresh one.
namespace {

playertest::SavedStream recordPlayerSeed(papertest::PaintMain& main, int kind)
{
    // Each seed is recorded on its own fresh 40 by 30 paper. The stroke state comes from main and
    // is shared by every call.
    playertest::PaperUnderTest rec;
    EXPECT_TRUE(rec.create(40, 30));
    TPaper& p = *rec.paper;
    TFlowImage* flow = rec.flow.get();
    TStroke& st = main.stroke;
    // A stroke starts at (2, y) with pressure 0.5. Each further point moves 1.5 right, rises by k
    // % 3, and has pressure 0.4 + 0.03k. For example, with n=20 the last point is (30.5, y+1) at
    // 0.97, still inside the 40-pixel width.
    auto stroke = [&](ePaintLevel lv, int n, float y) {
        p.changePaintLevel(lv);
        st.m_drawLayer = p.ActiveLayer();
        ASSERT_TRUE(p.strokeBegin(flow, &st, 2, y, 0.5f, true));
        for (int k = 1; k < n; ++k) p.strokeAdd(flow, &st, 2.0f + 1.5f * k, y + float(k % 3), 0.4f + 0.03f * k, nullptr, true);
        sBox b{};
        p.strokeEnd(flow, &st, nullptr, b, true);
    };
    if (kind == 0) {
        // Kind 0 draws one stroke for each of three paint levels, on rows 4, 12 and 20.
        stroke(PAINT_LEVEL_zB2, 20, 4);
        stroke(PAINT_LEVEL_zB4, 18, 12);
        stroke(PAINT_LEVEL_zB5, 17, 20);
    } else if (kind == 2) {
        // Layer groups, fills and the stored seed fill and wand.
        EXPECT_TRUE(p.eventLayerAdd(flow, 1, 40, 30, LM_STD, 200, true, true));
        EXPECT_TRUE(p.eventLayerGroup(flow, 1, true, true));
        EXPECT_TRUE(p.eventFillRect(flow, 0, sFPos{2, 2}, sFPos{20, 12}, true, true));
        const sFPos tri[3] = {{1, 1}, {30, 4}, {8, 25}};
        EXPECT_TRUE(p.eventFillPolygon(flow, 1, tri, 3, true));
        EXPECT_TRUE(p.eventSeedFill(flow, 0, TPoint{30, 25}, false, false, true));
        EXPECT_TRUE(p.eventMagicWand(flow, 0, TPoint{5, 5}, 0, true, true));
        EXPECT_TRUE(p.eventLayerGroupMove(flow, 1, p.getLayerGroupCount(1), TPoint{2, 1}, true));
    } else if (kind == 3) {
        // The selected part deleted, text painted and text made the selection.
        EXPECT_TRUE(p.eventFillAll(flow, 0, 0x4080C0, true, true));
        EXPECT_TRUE(p.eventSelectEllipse(flow, 0, 1, sFPos{4, 4}, sFPos{25, 20}, 0, true));
        EXPECT_TRUE(p.eventDeleteSelected(flow, 0, 0xFFFFFF, true, true));
        SLogFontW lf{};
        lf.lfHeight = -14;
        for (bool toMask : {false, true}) {
            p.setFlow(flow, 0, false);
            // The alpha box covers the text box exactly, columns 6 to 29 and rows 8 to 19. A pixel
            // gets 200 only where (29x + 13y) % 3 is 0; for example, (8, 8) gives 336, so it gets
            // 200.
            for (int32_t y = 8; y < 20; ++y)
                for (int32_t x = 6; x < 30; ++x) *flow->alpha().seek(x, y) = uint8_t((x * 29 + y * 13) % 3 ? 0 : 200);
            // The text is drawn twice, first to the image and then as the selection, and the flow
            // alpha is refilled before each pass.
            EXPECT_TRUE(p.eventTextDraw(flow, 0, sBox{.x = 6, .y = 8, .w = 24, .h = 12}, toMask, 0, u"文字", &lf, 0, 0,
                                        true));
        }
    } else {
        // Kind 1, and any other kind, lands here. It adds a layer, selects a rectangle, draws a
        // short stroke, and then flips, rotates and moves.
        EXPECT_TRUE(p.eventLayerAdd(flow, 1, 40, 30, LM_STD, 200, true, true));
        EXPECT_TRUE(p.eventSelectRect(flow, 1, sFPos{3, 3}, sFPos{20, 15}, 0, true));
        stroke(PAINT_LEVEL_zB2, 5, 6);
        EXPECT_TRUE(p.eventLayerCmd(flow, 1, udcnCmdFlipLR, true));
        EXPECT_TRUE(p.EventEditRotate(flow, true, true));
        EXPECT_TRUE(p.eventLayerMove(flow, 0, 3, -2, true));
    }
    // The stream saved is what the recording paper's event manager holds after all these steps.
    return playertest::saveStream(*p.eventMngr);
}

}  // namespace

TEST(FuzzSeeds, PlayerStreams)
{
    // Pixel procedures are set up once, before any paper is made.
    Paper::initPixelProcs();
    papertest::PaintMain main;
    papertest::HeadlessPalette palette;
    papertest::FixedProfile profile;
    const SPaperEnv saved = paperServices::paperEnv();
    // Headless services replace the paper environment for the whole test. The saved environment is
    // put back after the replay loop.
    paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    std::vector<Seed> seeds;
    seeds.push_back({"ok_strokes_of_every_engine.bin", recordPlayerSeed(main, 0).bytes});
    seeds.push_back({"ok_layer_selection_and_canvas.bin", recordPlayerSeed(main, 1).bytes});
    seeds.push_back({"ok_groups_fills_and_stored_fills.bin", recordPlayerSeed(main, 2).bytes});
    seeds.push_back({"ok_delete_selected_and_text.bin", recordPlayerSeed(main, 3).bytes});
    for (const auto& s : seeds) {
        playertest::PaperUnderTest play;
        // Each seed replays on a freshly made paper, not the one it was recorded on.
        ASSERT_TRUE(play.make());
        TMemoryStream ms;
        ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
        ms.SetPosition(0);
        CEventMngr& m = *play.paper->eventMngr;
        // Loading must take the seed's full length, so a stream cut short on load fails here.
        ASSERT_EQ(m.loadData(ms, int32_t(s.bytes.size()), 10), s.bytes.size());
        ASSERT_EQ(m.startPlayingLoaded(), ersOK) << s.name;
        play.paper->startPaintModeZB5();
        eEvPlayStat r = epsContinue;
        // Playback is stepped one event at a time, up to 1000 steps. A stream still running after
        // that leaves r at epsContinue, and the expectation fails.
        for (int i = 0; i < 1000 && r == epsContinue; ++i) r = m.playEventSingle();
        EXPECT_EQ(r, epsEnd) << s.name;
    }
    paperServices::paperEnv() = saved;
    keep("event_player", seeds);
}

// Scanner frames as the scan_frames target reads them: per frame seven
// little-endian words (format, last frame, bytes per line, pixels per line,
// lines, depth, data length), then the data.
TEST(FuzzSeeds, ScanFrames)
{
    using namespace scanFrames;
    // lastFrame becomes a 0 or 1 word. The data-length word is the real size of the frame's data,
    // not a value stored in the frame.
    auto blob = [](const std::vector<SFrame>& frames) {
        Bytes out;
        for (const SFrame& f : frames) {
            const SFrameParams& p = f.params;
            for (int32_t w : {p.format, int32_t(p.lastFrame), p.bytesPerLine, p.pixelsPerLine, p.lines, p.depth,
                              int32_t(f.data.size())})
                for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(w) >> (8 * b)));
            out.insert(out.end(), f.data.begin(), f.data.end());
        }
        return out;
    };
    auto ramp = [](size_t n) {
        Bytes d(n);
        for (size_t i = 0; i < n; ++i) d[i] = uint8_t(i * 37);
        return d;
    };
    // grey8 is 6 bytes by 3 lines, 18 bytes. In rgb16_padded, 2 pixels of three 16-bit samples
    // need 12 bytes, but lines are 14, so 2 bytes of padding each. In lineart, 12 one-bit pixels
    // round up to 2 bytes a line. In hand_scanner, -1 lines is SANE's unknown count, and 27 bytes
    // give three 9-byte lines. three_pass sends green, blue and red, with only red marked last.
    const std::vector<std::pair<std::string, std::vector<SFrame>>> sets = {
        {"grey8.bin", {{{ffGray, true, 6, 5, 3, 8}, ramp(18)}}},
        {"rgb16_padded.bin", {{{ffRGB, true, 14, 2, 2, 16}, ramp(28)}}},
        {"lineart.bin", {{{ffGray, true, 2, 12, 2, 1}, ramp(4)}}},
        {"hand_scanner.bin", {{{ffRGB, true, 9, 3, -1, 8}, ramp(27)}}},
        {"three_pass.bin",
         {{{ffGreen, false, 4, 4, 2, 8}, ramp(8)},
          {{ffBlue, false, 4, 4, 2, 8}, ramp(8)},
          {{ffRed, true, 4, 4, 2, 8}, ramp(8)}}},
    };
    std::vector<Seed> seeds;
    for (const auto& [name, frames] : sets) {
        std::unique_ptr<TMTC> img;
        // The frames must decode before the seed is kept. The seed itself is the serialized form
        // that blob builds, not the decoded image.
        EXPECT_EQ(decodeFrames(frames, img), srOK) << name;
        seeds.push_back({name, blob(frames)});
    }
    keep("scan_frames", seeds);
}

TEST(FuzzSeeds, CursorFiles)
{
    // The second hot spot uses 0xFFFF, the largest value a 16-bit field holds.
    const std::vector<Seed> seeds = {{"ok_hot_1_1.cur", curtest::curFile(1, 1)},
                                     {"ok_hot_65535_0.cur", curtest::curFile(0xFFFF, 0)}};
    for (const auto& s : seeds) {
        int x = -1, y = -1;
        // x and y start at -1, but only the reported success is checked here.
        EXPECT_TRUE(cursorFile::curHotSpot(s.bytes.data(), s.bytes.size(), x, y)) << s.name;
    }
    keep("cursor_file", seeds);
}
