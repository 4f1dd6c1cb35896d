/*
 * Tests PSD export and import end to end. Layers, masks and a merged image go into an SPsdExport,
 * are written by exportPSD or by buildPsdFile plus writePsd, and are read back by importPSD or
 * readPsd. The results are compared field by field and pixel by pixel. Helpers make layers and
 * masks with deterministic pixels from a salt, so any two differ. Each fixture routes message
 * boxes to a fake, so warnings collect in boxes->shown and tests assert on their text. Damaged and
 * foreign sample files check refusal codes, per-layer failure reporting, and ZIP and run-length
 * decoding.
 */
#include "recording/psd_exchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/progress_dlg.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "recording/image_file.h"
#include "tests/document/paper_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace psdExchange;
using namespace psdFile;

// The paper size the helpers use. makeMask always makes W x H masks, and makeLayer's viewSize is
// always this size.
constexpr int32_t W = 6, H = 4;

// An opaque colour that depends on position and salt. For example, px(1, 0, 1): red (37+1)&255 =
// 0x26, green (0+1) = 0x01, blue (0+7) = 0x07, giving 0xFF260107.
uint32_t px(int x, int y, int salt) { return 0xFF000000u | uint32_t((x * 37 + salt) & 0xFF) << 16 | uint32_t((y * 53 + salt) & 0xFF) << 8 | uint32_t((x * y + salt * 7) & 0xFF); }

// A layer whose image is iw x ih with the paper at (vx, vy) inside it; its
// pixels are px() with their own alpha pattern.
std::unique_ptr<CLayerData> makeLayer(int idx, int iw, int ih, int vx, int vy, int salt)
{
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function that returns a
    // value.
    auto ld = std::make_unique<CLayerData>(idx, false);
    EXPECT_TRUE(ld->createLayer(iw, ih, LM_STD));
    // viewPos places the paper inside the layer's image, so a larger image with a non-zero viewPos
    // reaches past the paper.
    ld->viewPos = TPoint{vx, vy};
    ld->viewSize = sSize{W, H};
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
            // Alpha cycles 0, 120, 240 along diagonals. For example, x = 1, y = 1, salt 1 gives 3
            // % 3 = 0, so alpha is 0. The round trip compares getColor exactly, so colour must
            // survive even where alpha is 0.
            const uint32_t a = uint32_t((x + y + salt) % 3) * 120;
            ld->imageTC->setPixel(x, y, (px(x, y, salt) & 0x00FFFFFFu) | a << 24);
        }
    return ld;
}

std::unique_ptr<CMaskData> makeMask(int idx, const std::string& title, int salt)
{
    auto md = std::make_unique<CMaskData>(idx, W, H);
    // One byte per mask pixel, a ramp in x and y shifted by salt so the two masks differ.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) md->maskTC->setPixel(x, y, uint32_t((x * 40 + y * 9 + salt) & 0xFF));
    md->title = title;
    return md;
}

struct PsdExchange : ::testing::Test {
    // boxes is shared with the scoped install, so a test reads what the code under test showed.
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    // Each test gets its own temp directory; path() joins file names into it.
    std::string dir = testsupport::makeTempDir("psd_exchange");
    std::string path(const std::string& n) const { return dir + "/" + n; }
};

// Every layer mode maps to its own four-byte key and back. An unknown key falls back to LM_STD,
// and an out-of-range mode falls back to "norm".
TEST_F(PsdExchange, BlendKeyTableIsOneToOne)
{
    std::set<std::string> keys;
    for (int lm = 0; lm < LM_MAX_NUM; ++lm) {
        const auto k = layerModeToBlendKey(lm);
        // Keys are four bytes with no terminator, hence the explicit length.
        keys.insert(std::string(k.data(), 4));
        EXPECT_EQ(blendKeyToLayerMode(k), lm) << lm;
        // The table is indexed by mode, so entry lm must carry mode lm.
        EXPECT_EQ(tblBlendKey[size_t(lm)].mode, lm);
    }
    // As many distinct keys as modes proves no two modes share a key.
    EXPECT_EQ(keys.size(), size_t(LM_MAX_NUM));
    EXPECT_EQ(blendKeyToLayerMode({{'p', 'a', 's', 's'}}), LM_STD);
    EXPECT_EQ(std::string(layerModeToBlendKey(200).data(), 4), "norm");
    EXPECT_EQ(std::string(layerModeToBlendKey(LM_MUL).data(), 4), "mul ");
}

TEST_F(PsdExchange, LayersAndMasksRoundTripAtEverySaveVersion)
{
    auto bg = makeLayer(0, W, H, 0, 0, 1);
    bg->title = "背景";
    // Bounds reaching left of and above the paper, and right of it.
    auto off = makeLayer(1, W + 3, H + 3, 2, 3, 2);
    off->title = "はみ出し";
    off->mode = LM_SCR;
    off->trans = 128;
    off->visible = false;
    off->underLyrClip = true;
    off->maskProtected = true;
    auto dith = makeLayer(2, W, H, 0, 0, 3);
    // 300 characters. Import gives back only the first 255, as asserted below.
    dith->title = std::string(300, 'x');
    dith->ditherEnable = true;
    dith->dither = 40;
    // Opacity 90 on a dithered layer reads back as 255 with mode LM_STD, as the checks below
    // expect.
    dith->trans = 90;
    // A name the code page cannot hold travels in the Unicode names.
    auto m0 = makeMask(0, "選択Ä", 5);
    // An empty title comes back as a generated caption carrying the number 2, and
    // maskCaptionCounter ends at 2.
    auto m1 = makeMask(1, "", 9);
    TMTC merged(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) *reinterpret_cast<uint32_t*>(merged.seek(x, y)) = px(x, y, 11);

    // The same document is written and read at each save version, so every version must keep all
    // the fields checked below.
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        SPsdExport src;
        src.width = W;
        src.height = H;
        src.dpi = 350;
        src.layers = {bg.get(), off.get(), dith.get()};
        src.masks = {m0.get(), m1.get()};
        src.merged = &merged;
        src.activeLayer = 1;
        src.saveVersion = version;
        const std::string file = path("rt" + std::to_string(version) + ".psd");
        ASSERT_EQ(exportPSD(file, src, true), 0);
        // Version 4 stores 8-bit layer names and the older thumbnail only.
        const auto bytes = testsupport::fileBytes(file);
        const std::string text(bytes.begin(), bytes.end());
        // The "luni" block with Unicode layer names appears only from version 5.
        EXPECT_EQ(text.find("luni") != std::string::npos, version >= 5);
        // The search is for the "8BIM" signature followed by the two-byte thumbnail resource id:
        // 0x04 0x0C from version 5, 0x04 0x09 in version 4.
        const char thumbId[2] = {0x04, char(version >= 5 ? 0x0C : 0x09)};
        EXPECT_NE(text.find("8BIM" + std::string(thumbId, 2)), std::string::npos);

        SPsdImport in;
        ASSERT_EQ(importPSD(file, in), 0);
        // A clean round trip raises no warning.
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_EQ(in.width, W);
        EXPECT_EQ(in.height, H);
        EXPECT_EQ(in.dpi, 350);
        EXPECT_EQ(in.activeLayer, 1);
        ASSERT_EQ(in.layers.size(), 3u);
        // Layers come back in the same order, with the same bounds and every pixel equal,
        // including colour under zero alpha.
        for (size_t i = 0; i < 3; ++i) {
            const CLayerData& a = *src.layers[i];
            const CLayerData& b = *in.layers[i];
            EXPECT_EQ(b.viewPos.x, a.viewPos.x) << i;
            EXPECT_EQ(b.viewPos.y, a.viewPos.y) << i;
            ASSERT_EQ(b.imageTC->imageSize.x, a.imageTC->imageSize.x) << i;
            ASSERT_EQ(b.imageTC->imageSize.y, a.imageTC->imageSize.y) << i;
            for (int y = 0; y < a.imageTC->imageSize.y; ++y)
                for (int x = 0; x < a.imageTC->imageSize.x; ++x)
                    ASSERT_EQ(b.imageTC->getColor(x, y), a.imageTC->getColor(x, y)) << i << " " << x << "," << y;
        }
        EXPECT_EQ(in.layers[0]->title, "背景");
        EXPECT_EQ(in.layers[1]->title, "はみ出し");
        EXPECT_EQ(in.layers[1]->mode, LM_SCR);
        EXPECT_EQ(in.layers[1]->trans, 128);
        EXPECT_FALSE(in.layers[1]->visible);
        EXPECT_TRUE(in.layers[1]->underLyrClip);
        EXPECT_TRUE(in.layers[1]->maskProtected);
        EXPECT_TRUE(in.layers[0]->visible);
        EXPECT_FALSE(in.layers[0]->underLyrClip);
        EXPECT_EQ(in.layers[2]->title, std::string(255, 'x'));
        EXPECT_TRUE(in.layers[2]->ditherEnable);
        EXPECT_EQ(in.layers[2]->dither, 40);
        EXPECT_EQ(in.layers[2]->trans, 255);
        EXPECT_EQ(in.layers[2]->mode, LM_STD);

        ASSERT_EQ(in.masks.size(), 2u);
        EXPECT_EQ(in.masks[0]->title, "選択Ä");
        EXPECT_EQ(in.masks[1]->title, "(マスク 2)");
        for (size_t i = 0; i < 2; ++i)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ(in.masks[i]->maskTC->getColor(x, y), src.masks[i]->maskTC->getColor(x, y)) << i;
        EXPECT_EQ(in.maskCaptionCounter, 2);
    }
}

// An opener that records instead of showing a dialog. open resets every counter, so each export or
// import is measured on its own. Dlg adds step increments and appends second-line messages to its
// owner, which must outlive it.
struct RecordingProgress : progDlg::IProgressDlgOpener {
    struct Dlg : progDlg::TProgressDlg {
        RecordingProgress* owner;
        explicit Dlg(RecordingProgress* o) : owner(o) {}
        void incStep(int32_t n) override { owner->done += n; }
        void setMsg2(const std::string& m) override { owner->lines.push_back(m); }
    };
    std::unique_ptr<progDlg::TProgressDlg> open(int32_t steps, const std::string& title, const std::string&) override
    {
        this->steps = steps;
        this->title = title;
        done = 0;
        lines.clear();
        return std::make_unique<Dlg>(this);
    }
    int32_t steps = 0, done = 0;
    std::string title;
    std::vector<std::string> lines;
};

TEST_F(PsdExchange, ProgressCountsLayersAndMasks)
{
    auto rec = std::make_shared<RecordingProgress>();
    // install returns the previous opener, which is put back at the end of the test.
    auto old = progDlg::install(rec);
    auto l0 = makeLayer(0, W, H, 0, 0, 1);
    l0->title = "下";
    auto l1 = makeLayer(1, W, H, 0, 0, 2);
    l1->title = "上";
    auto m0 = makeMask(0, "選択", 3);
    TMTC merged(W, H);
    merged.fillAllRGBA(0xFFFFFFFFu);
    SPsdExport src;
    src.width = W;
    src.height = H;
    src.layers = {l0.get(), l1.get()};
    src.masks = {m0.get()};
    src.merged = &merged;
    ASSERT_EQ(exportPSD(path("prog.psd"), src, true), 0);
    EXPECT_EQ(rec->title, "画像保存中 (prog.psd)");
    // Three steps for two layers and one mask, each reported done.
    EXPECT_EQ(rec->steps, 3);
    EXPECT_EQ(rec->done, 3);
    EXPECT_EQ(rec->lines.front(), "下を保存しています...");

    SPsdImport in;
    ASSERT_EQ(importPSD(path("prog.psd"), in), 0);
    EXPECT_EQ(rec->title, "画像ロード中 (prog.psd)");
    EXPECT_EQ(rec->steps, 3);
    EXPECT_EQ(rec->done, 3);
    // Import also counts three steps but shows five lines: a heading before the layers and one
    // before the channels, plus one line per layer and mask.
    EXPECT_EQ(rec->lines, (std::vector<std::string>{"レイヤをロードしています...", "下をロードしています...",
                                                    "上をロードしています...", "チャンネルをロードしています...",
                                                    "選択をロードしています..."}));
    progDlg::install(old);
}

// toAnsi cuts at a byte limit without splitting a character. With limit 2, "a" fits but the
// two-byte character after it does not, leaving "a". With limit 3, "a" and that character fill 3
// bytes and "b" is dropped.
TEST_F(PsdExchange, EightBitNamesAreCutBetweenCharacters)
{
    EXPECT_EQ(toAnsi(u"aあb", 2), "a");
    EXPECT_EQ(toAnsi(u"aあb", 3).size(), 3u);
    // 200 two-byte characters in 255 bytes: 127 fit in 254 bytes, and the half character left over
    // is dropped.
    EXPECT_EQ(fromAnsi(toAnsi(std::u16string(200, u'あ'), 255)), std::u16string(127, u'あ'));
}

// A file with only a merged image imports as one layer titled with a generated caption. Grey 100
// (0x64) becomes 0xFF646464.
TEST_F(PsdExchange, FileWithoutLayersOpensAsItsMergedImage)
{
    SPsdFile f;
    f.width = 3;
    f.height = 2;
    f.mode = PSD_MODE_GRAY;
    f.channels = 1;
    f.merged = {{0, 100, 200, 50, 150, 255}};
    TMemoryStream s;
    ASSERT_EQ(writePsd(s, f), 0);
    SPsdImport in;
    ASSERT_EQ(importPSD(s.Bytes().data(), s.Bytes().size(), in), 0);
    ASSERT_EQ(in.layers.size(), 1u);
    EXPECT_EQ(in.layers[0]->title, "(背景)");
    EXPECT_EQ(in.layers[0]->imageTC->getColor(1, 0), 0xFF646464u);
    EXPECT_EQ(in.layers[0]->imageTC->getColor(2, 1), 0xFFFFFFFFu);

    // One bit per pixel: set bits black, clear bits white.
    f.mode = PSD_MODE_BITMAP;
    f.depth = 1;
    f.width = 10;
    f.height = 1;
    // Ten pixels need two bytes. 0x80 in the first byte sets pixel 0, and 0x40 in the second sets
    // pixel 8 + 1 = 9. Every other pixel stays clear and so comes out white.
    f.merged = {{0x80, 0x40}};
    TMemoryStream b;
    ASSERT_EQ(writePsd(b, f), 0);
    ASSERT_EQ(importPSD(b.Bytes().data(), b.Bytes().size(), in), 0);
    EXPECT_EQ(in.layers[0]->imageTC->getColor(0, 0), 0xFF000000u);
    EXPECT_EQ(in.layers[0]->imageTC->getColor(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(in.layers[0]->imageTC->getColor(9, 0), 0xFF000000u);
}

TEST_F(PsdExchange, ImageLoadingTakesTheMergedImageAndThePreview)
{
    SPsdFile f;
    f.width = 3;
    f.height = 2;
    f.dpi = 144;
    f.channels = 3;
    // Planar R, G, B of six bytes each. Pixel (0, 1) takes the fourth byte of each plane, 1, 4 and
    // 7, giving 0xFF010407.
    f.merged = {{255, 0, 0, 1, 2, 3}, {0, 255, 0, 4, 5, 6}, {0, 0, 255, 7, 8, 9}};
    f.thumbWidth = 1;
    f.thumbHeight = 1;
    f.thumbRGB = {10, 20, 30};
    TMemoryStream s;
    ASSERT_EQ(writePsd(s, f), 0);
    testsupport::writeFile(path("Layers.PSD"), s.Bytes());
    // The same PSD bytes under a .png name.
    testsupport::writeFile(path("same.png"), s.Bytes());
    int dpi = -1;
    auto img = gdll::loadImageFile(path("Layers.PSD"), &dpi);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(dpi, 144);
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) px.push_back(img->getColor(x, y));
    EXPECT_TRUE(testsupport::gridsEqual({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF010407, 0xFF020508, 0xFF030609}, px, 3));

    sSize doc{0, 0};
    auto prev = gdll::loadPsdImage(path("Layers.PSD"), doc);
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(doc.x, 3);
    EXPECT_EQ(doc.y, 2);
    // The 1x1 preview's RGB 10, 20, 30 reads as 0xFF0A141E.
    EXPECT_EQ(prev->getColor(0, 0), 0xFF0A141Eu);
    // Identical bytes under the .png name give null, so loadPsdImage decides by the name. The
    // upper-case ".PSD" above shows that check ignores case.
    EXPECT_EQ(gdll::loadPsdImage(path("same.png"), doc), nullptr);
}

// Every failed layer is kept in the list, and told in one warning: by its
// name when it is the only one, else by the count (a file of 300 broken
// layers stacked 300 boxes), with the last code.
TEST_F(PsdExchange, FailedLayersAreToldInOneWarning)
{
    SPsdFile f;
    f.width = 2;
    f.height = 2;
    f.channels = 3;
    f.merged.assign(3, std::vector<uint8_t>(4, 0));
    for (int i = 0; i < 3; ++i) {
        SPsdLayer L;
        L.right = 2;
        L.bottom = 2;
        L.name = i == 0 ? u"good" : i == 1 ? u"mid" : u"top";
        // The middle and top layers hold no channel they could be read from.
        if (i == 0) L.channels.push_back(SPsdChannel{0, std::vector<uint8_t>(4, 9), 0});
        f.layers.push_back(L);
    }
    // Three layers give two failures, named in the warning by count. Two layers give one failure,
    // named by the layer's name. Either way the text ends with the last failure's code.
    for (const size_t layers : {size_t(3), size_t(2)}) {
        f.layers.resize(layers);
        TMemoryStream s;
        ASSERT_EQ(writePsd(s, f), 0);
        boxes->shown.clear();
        SPsdImport in;
        ASSERT_EQ(importPSD(s.Bytes().data(), s.Bytes().size(), in), 0);
        EXPECT_EQ(in.layers.size(), layers);
        ASSERT_EQ(in.failedLayers.size(), layers - 1);
        EXPECT_EQ(in.failedLayers[0].name, "mid");
        EXPECT_EQ(in.failedLayers[0].code, PSD_ERR_NO_LAYER);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, layers == 3 ? "レイヤ読み込み中に2件のエラーが検出されました! (err=57)"
                                                    : "mid読み込み中にエラーが検出されました! (err=57)");
    }

    boxes->shown.clear();
    SPsdImport in;
    // When no layer at all can be read, importPSD returns the code and leaves the warning to its
    // caller.
    EXPECT_EQ(importPSD(testsupport::dataPath("bad/psd_300_layers_undecodable.psd"), in), PSD_ERR_NO_LAYER);
    EXPECT_TRUE(boxes->shown.empty());  // nothing was read: the opener tells it
    // With one good layer below them, the file opens and says it once.
    std::vector<uint8_t> bytes = testsupport::fileBytes(testsupport::dataPath("bad/psd_300_layers_undecodable.psd"));
    ASSERT_EQ(readPsd(bytes.data(), bytes.size(), f), 0);
    ASSERT_EQ(f.layers.size(), 300u);
    // Strip every layer's channels, then give only the bottom layer one byte of data: 299 of the
    // 300 fail.
    for (SPsdLayer& L : f.layers) L.channels.clear();
    f.layers[0].channels.push_back(SPsdChannel{0, std::vector<uint8_t>(1, 9), 0});
    TMemoryStream s;
    ASSERT_EQ(writePsd(s, f), 0);
    ASSERT_EQ(importPSD(s.Bytes().data(), s.Bytes().size(), in), 0);
    EXPECT_EQ(in.layers.size(), 300u);
    EXPECT_EQ(in.failedLayers.size(), 299u);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "レイヤ読み込み中に299件のエラーが検出されました! (err=57)");
}

// Masks up to the last one with pixels are kept. Two empty masks before a full one are all
// written, the empty ones as zero planes. That makes 3 colour channels + 3 masks = 6.
TEST_F(PsdExchange, MasksUpToTheLastWithAnImageAndTheRestReported)
{
    auto layer = makeLayer(0, W, H, 0, 0, 1);
    TMTC merged(W, H);
    merged.fillAllRGBA(0xFFFFFFFFu);
    std::vector<std::unique_ptr<CMaskData>> masks;
    masks.push_back(std::make_unique<CMaskData>(0));
    masks.push_back(std::make_unique<CMaskData>(1));
    masks.push_back(makeMask(2, "c", 3));
    SPsdExport src;
    src.width = W;
    src.height = H;
    src.layers = {layer.get()};
    for (auto& m : masks) src.masks.push_back(m.get());
    src.merged = &merged;
    SPsdFile f;
    ASSERT_EQ(buildPsdFile(src, f), 0);
    EXPECT_EQ(f.channels, 6);
    EXPECT_EQ(f.merged[3], std::vector<uint8_t>(W * H, 0));
    EXPECT_EQ(f.merged[4], std::vector<uint8_t>(W * H, 0));
    EXPECT_EQ(src.droppedMasks, 0);

    // 25 masks with pixels: 21 fit beside the three colours.
    for (int i = 3; i < 25; ++i) masks.push_back(makeMask(i, "m", i));
    src.masks.clear();
    for (auto& m : masks) src.masks.push_back(m.get());
    ASSERT_EQ(exportPSD(path("many.psd"), src, true), 0);
    // With the larger set, the four masks that do not fit are dropped and counted, and one warning
    // reports the count.
    EXPECT_EQ(src.droppedMasks, 4);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "4個のマスクはPSDに保存できませんでした！");
    // With false as the last argument, the same export is refused with PSD_ERR_CREATE instead.
    EXPECT_EQ(exportPSD(path("many.psd"), src, false), PSD_ERR_CREATE);
}

TEST_F(PsdExchange, PreviewFitsIn128WithAWidthOfFour)
{
    TMTC merged(300, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = merged.seek(x, y);
            // The merged image stores bytes as B, G, R, A, so byte 2 is red.
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;  // red
        }
    SPsdExport src;
    src.width = 300;
    src.height = 100;
    src.merged = &merged;
    SPsdFile f;
    ASSERT_EQ(buildPsdFile(src, f), 0);
    EXPECT_EQ(f.thumbWidth, 128);
    // Scaled to fit 128 on the long side: 100 * 128 / 300 = 42.67, truncated to 42.
    EXPECT_EQ(f.thumbHeight, 42);
    // The thumbnail is stored R, G, B, unlike the merged image's byte order.
    EXPECT_EQ(f.thumbRGB[0], 255);  // red first
    EXPECT_EQ(f.thumbRGB[2], 0);
    TMemoryStream s;
    ASSERT_EQ(writePsd(s, f), 0);
    SPsdFile back;
    ASSERT_EQ(readPsd(s.Bytes().data(), s.Bytes().size(), back), 0);
    EXPECT_EQ(back.thumbWidth, 128);
    EXPECT_EQ(back.thumbRGB, f.thumbRGB);
}

// PackBits rows round-trip. A header n from 0 to 127 copies n + 1 literal bytes, and a negative
// header repeats the next byte 1 - n times. Any write past the 8-byte row, or input ending early,
// fails.
TEST_F(PsdExchange, RunLengthRowsRoundTripAndRefuseOverruns)
{
    const uint8_t row[] = {7, 7, 7, 1, 2, 3, 3, 9};
    std::vector<uint8_t> enc;
    packBitsRow(row, 8, enc);
    uint8_t out[8] = {};
    ASSERT_TRUE(unpackBitsRow(enc.data(), enc.size(), out, 8));
    EXPECT_EQ(std::memcmp(out, row, 8), 0);
    // Header 9 asks for 10 literal bytes into an 8-byte row.
    const uint8_t literalPast[] = {9, 1, 2, 3};
    // 0x81 is -127 as a signed byte: 128 repeats.
    const uint8_t repeatPast[] = {0x81, 5};
    // Header 3 asks for 4 literal bytes, but only 2 follow.
    const uint8_t cutShort[] = {3, 1, 2};
    EXPECT_FALSE(unpackBitsRow(literalPast, sizeof literalPast, out, 8));
    EXPECT_FALSE(unpackBitsRow(repeatPast, sizeof repeatPast, out, 8));
    EXPECT_FALSE(unpackBitsRow(cutShort, sizeof cutShort, out, 8));
    EXPECT_FALSE(unpackBitsRow(enc.data(), enc.size() - 1, out, 8));
}

TEST_F(PsdExchange, DamagedFilesAreRefusedWithTheirCodes)
{
    struct Case {
        const char* file;
        int code;
    } cases[] = {
        {"psd_wrong_signature.psd", PSD_ERR_NOT_READ},
        {"psd_version_2.psd", PSD_ERR_UNSUPPORTED},  // the large document format
        {"psd_header_cut.psd", PSD_ERR_NOT_READ},
        {"psd_zero_channels.psd", PSD_ERR_INFO},
        {"psd_channels_57.psd", PSD_ERR_INFO},
        {"psd_width_zero.psd", PSD_ERR_INFO},
        {"psd_width_40000.psd", PSD_ERR_INFO},
        // Beyond the paper's limits: refused before its planes are had.
        {"psd_23000_square_in_a_tiny_file.psd", PSD_ERR_INFO},
        {"psd_cmyk.psd", PSD_ERR_UNSUPPORTED},
        {"psd_indexed.psd", PSD_ERR_UNSUPPORTED},
        {"psd_depth_16.psd", PSD_ERR_UNSUPPORTED},
        {"psd_resources_longer_than_file.psd", PSD_ERR_NOT_READ},
        {"psd_resource_past_section.psd", PSD_ERR_NOT_READ},
        {"psd_resource_name_past_section.psd", PSD_ERR_NOT_READ},  // found by the fuzzer
        {"psd_layer_section_longer_than_file.psd", PSD_ERR_NOT_READ},
        {"psd_layer_count_20000.psd", PSD_ERR_NOT_READ},
        {"psd_layer_channels_57.psd", PSD_ERR_NOT_READ},
        {"psd_layer_name_cut_short.psd", PSD_ERR_NOT_READ},
        // The file's only layer cannot be had: no layer read.
        {"psd_layer_bounds_overflow_32_bits.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_bounds_too_large.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_run_past_row.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_row_count_short.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_channel_compression_3.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_zip_stream_cut.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_zip_not_zlib.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_zip_rows_short.psd", PSD_ERR_NO_LAYER},
        {"psd_layer_zip_20000_square_from_few_bytes.psd", PSD_ERR_NO_LAYER},
        {"psd_merged_run_past_row.psd", PSD_ERR_NO_MERGED},
        {"psd_merged_cut.psd", PSD_ERR_NO_MERGED},
        {"psd_merged_zip_cut.psd", PSD_ERR_NO_MERGED},
    };
    for (const Case& c : cases) {
        SPsdImport in;
        EXPECT_EQ(importPSD(testsupport::dataPath(std::string("bad/") + c.file), in), c.code) << c.file;
        // A refused file leaves no partial layers or masks behind.
        EXPECT_TRUE(in.layers.empty()) << c.file;
        EXPECT_TRUE(in.masks.empty()) << c.file;
    }
    // The layer-level faults keep their own code on the layer.
    SPsdFile f;
    const auto bytes = testsupport::fileBytes(testsupport::dataPath("bad/psd_layer_bounds_overflow_32_bits.psd"));
    ASSERT_EQ(readPsd(bytes.data(), bytes.size(), f), 0);
    EXPECT_EQ(f.layers.at(0).code, PSD_ERR_LAYER);
    const auto run = testsupport::fileBytes(testsupport::dataPath("bad/psd_layer_run_past_row.psd"));
    ASSERT_EQ(readPsd(run.data(), run.size(), f), 0);
    EXPECT_NE(f.layers.at(0).channels.at(0).code, 0);
    SPsdImport in;
    // A path that does not exist gives PSD_ERR_MISSING.
    EXPECT_EQ(importPSD(path("missing.psd"), in), PSD_ERR_MISSING);
}

// Layers written by other programs open as those programs show them.
TEST_F(PsdExchange, ForeignLayersOpenAsTheirMakersShowThem)
{
    // Inverted empty bounds (top 0, left 0, bottom -1, right 0): an empty
    // layer over the paper.
    SPsdImport in;
    ASSERT_EQ(importPSD(testsupport::dataPath("bad/psd_layer_bounds_inverted_empty.psd"), in), 0);
    ASSERT_EQ(in.layers.size(), 1u);
    const CLayerData& empty = *in.layers[0];
    EXPECT_TRUE(empty.visible);
    ASSERT_EQ(empty.imageTC->imageSize.x, 2);
    // The empty layer is made at the paper's 2x2 size, with every pixel transparent.
    ASSERT_EQ(empty.imageTC->imageSize.y, 2);
    EXPECT_EQ(empty.viewPos.x, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(empty.imageTC->getColor(x, y) >> 24, 0u);
    EXPECT_TRUE(boxes->shown.empty());

    // Flags 0x10 with 0x08 (shape, text and fill layers) leave it visible;
    // only the hidden bit hides.
    ASSERT_EQ(importPSD(testsupport::dataPath("bad/psd_layer_flags_0x18_shape.psd"), in), 0);
    ASSERT_EQ(in.layers.size(), 1u);
    EXPECT_TRUE(in.layers[0]->visible);
    EXPECT_EQ(in.layers[0]->imageTC->getColor(0, 0) & 0xFFFF0000u, 0xFFC80000u);  // opaque, red 200
}

// The pixel values of the ZIP samples (tests/data/psd/zip_layers.py):
// canvas position x, y; plane 0 red, 1 green, 2 blue, 3 alpha.
uint32_t zipSample(int layer, int plane, int x, int y)
{
    // Each plane is a different function of canvas position, and the layer index shifts it. For
    // example, plane 0 of layer 0 at (1, 1) is 7 + 13 = 20.
    switch (plane) {
    case 0: return uint32_t(x * 7 + y * 13 + layer * 50) & 255;
    case 1: return uint32_t(x * x + y * 3 + layer) & 255;
    case 2: return uint32_t(255 - x * 5 - y + layer * 9) & 255;
    default: return uint32_t(x * 9 + y * 11 + 40 * layer + 60) & 255;
    }
}

// ZIP channels (compression 2, and 3 with prediction) as a peer writes
// them, mixed with raw and run-length ones in one layer, in colour and in
// grey, and a merged image of one predicted stream: every pixel as written.
TEST_F(PsdExchange, ZipChannelsOfAPeerWriterReadPixelForPixel)
{
    struct Layer {
        const char* name;
        int left, top, right, bottom;
    };
    // Bounds in canvas pixels, with right and bottom exclusive. Each imported layer is
    // canvas-sized at 24x16, and pixels outside its bounds must be transparent.
    const Layer rgb[] = {{"zip", 3, 2, 20, 14}, {"predict", 0, 0, 24, 16}, {"mixed", 5, 4, 13, 9}};
    SPsdImport in;
    ASSERT_EQ(importPSD(testsupport::dataPath("psd/zip_layers.psd"), in), 0);
    ASSERT_EQ(in.layers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Layer& L = rgb[i];
        const CLayerData& ld = *in.layers[size_t(i)];
        EXPECT_EQ(ld.title, L.name);
        ASSERT_EQ(ld.imageTC->imageSize.x, 24);
        ASSERT_EQ(ld.imageTC->imageSize.y, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = x >= L.left && x < L.right && y >= L.top && y < L.bottom;
                const uint32_t want = zipSample(i, 3, x, y) << 24 | zipSample(i, 0, x, y) << 16 |
                                      zipSample(i, 1, x, y) << 8 | zipSample(i, 2, x, y);
                const uint32_t got = ld.imageTC->getColor(x, y);
                if (inside) ASSERT_EQ(got, want) << L.name << " at " << x << ", " << y;
                else ASSERT_EQ(got >> 24, 0u) << L.name << " at " << x << ", " << y;
            }
    }

    ASSERT_EQ(importPSD(testsupport::dataPath("psd/zip_gray.psd"), in), 0);
    ASSERT_EQ(in.layers.size(), 1u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // A grey layer's single plane fills red, green and blue alike.
            const uint32_t g = zipSample(0, 0, x, y);
            ASSERT_EQ(in.layers[0]->imageTC->getColor(x, y), zipSample(0, 3, x, y) << 24 | g << 16 | g << 8 | g)
                << x << ", " << y;
        }

    // The merged-only file imports with every pixel opaque, whatever the data.
    ASSERT_EQ(importPSD(testsupport::dataPath("psd/zip_merged.psd"), in), 0);
    ASSERT_EQ(in.layers.size(), 1u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(in.layers[0]->imageTC->getColor(x, y),
                      0xFF000000u | zipSample(0, 0, x, y) << 16 | zipSample(0, 1, x, y) << 8 | zipSample(0, 2, x, y))
                << x << ", " << y;
    EXPECT_TRUE(boxes->shown.empty());
}

// A paper-backed environment with message boxes routed to a fake, as in PsdExchange.
struct PsdPaperExport : papertest::PaperEnvTest {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
};

TEST_F(PsdPaperExport, APaperExportsItsLayersAndViewAndReadsBack)
{
    auto p = makePaper(8, 6);
    ASSERT_TRUE(p);
    CLayerData* ld = p->getLayerData(0);
    ASSERT_TRUE(ld);
    ld->imageTC->setPixel(3, 2, 0xFF123456u);
    ld->title = "紙";
    // The counter is saved as one more than totalNum and comes back as layerCaptionCounter 7, as
    // asserted below.
    p->layerMngr->totalNum = 7;  // layers were added and deleted: the next caption is not "2"
    const std::string dir = testsupport::makeTempDir("psd_paper");
    ASSERT_EQ(exportPSD(dir + "/p.psd", *p, 6, true), 0);
    // The counter plus one in the program's own image resource 4000 (0x0FA0):
    // signature, id, empty name padded to even, length 4, the value.
    const auto bytes = testsupport::fileBytes(dir + "/p.psd");
    const std::string res("8BIM\x0F\xA0\0\0\0\0\0\x04\0\0\0\x08", 16);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(res), std::string::npos);
    SPsdImport in;
    ASSERT_EQ(importPSD(dir + "/p.psd", in), 0);
    EXPECT_EQ(in.layerCaptionCounter, 7);
    EXPECT_EQ(in.width, 8);
    EXPECT_EQ(in.height, 6);
    // The paper's export writes 72 dpi here.
    EXPECT_EQ(in.dpi, 72);
    ASSERT_EQ(in.layers.size(), 1u);
    EXPECT_EQ(in.layers[0]->title, "紙");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(in.layers[0]->imageTC->getColor(x, y), ld->imageTC->getColor(x, y));
    EXPECT_EQ(in.layers[0]->imageTC->getColor(3, 2), 0xFF123456u);
}

}  // namespace
