// The file type table of the dialogs, the extension rule of the save
// dialogs and the preview loader.
#include <gtest/gtest.h>

#include "raster/bmp_file.h"
#include "raster/mtc.h"
#include "recording/file_types.h"
#include "tests/support/test_support.h"

namespace {

using namespace fileTypes;

TEST(FileTypes, TableGivesKindDefaultExtensionAndAcceptedExtensions)
{
    // Each row gives a filter type with its dialog kind, its default extension without the dot,
    // and extensions that must or must not match. ".QZB", ".Jpe" and ".PNG" show that matching
    // ignores case.
    struct Row {
        TOpenFilterType t;
        TDialogKind kind;
        const char* def;
        std::vector<const char*> yes, no;
    } rows[] = {
        {ofAllImagesR, dkOpenPreview, "zbi", {".zbi", ".QZB", ".jfif", ".psd"}, {".le5", ".tif"}},
        {ofGeneralImagesR, dkOpenPreview, "bmp", {".bmp", ".Jpe"}, {".zbi"}},
        {ofEventsR, dkOpenPreview, "le4", {".qze", ".les", ".kr3", ".le4", ".le5"}, {".zbi"}},
        {ofAllImagesW, dkSavePreview, "zbi", {".PNG"}, {".le4"}},
        {ofEventsW, dkSavePreview, "le5", {".le5", ".le4"}, {".les"}},
        {ofPenMethodsW, dkSave, "pmt", {".pmt"}, {".psh"}},
        {ofColorPalettesR, dkOpen, "lpl", {".aco", ".txt"}, {".lts"}},
        {ofDefaultPaletteR, dkOpen, "lpl", {".lpl"}, {".aco"}},
        {ofLayerImagesW, dkSavePreview, "bmp", {".png"}, {".jpg"}},
        {ofCursorR, dkOpen, "cur", {".cur", ".ani"}, {".ico"}},
    };
    for (const Row& r : rows) {
        // The rows have no name, so failures are labelled with the numeric filter type.
        SCOPED_TRACE(int(r.t));
        EXPECT_EQ(dialogKind(r.t), r.kind);
        std::string ext;
        getDefaultExt(r.t, ext);
        EXPECT_EQ(ext, r.def);
        for (const char* e : r.yes) EXPECT_TRUE(IsFilterExtension(e, r.t)) << e;
        for (const char* e : r.no) EXPECT_FALSE(IsFilterExtension(e, r.t)) << e;
    }
    // f starts as "x" so the check proves that a type number outside the table (19) clears the
    // string rather than leaving it unchanged.
    std::string f = "x";
    MakeFileFilter(TOpenFilterType(19), f);
    EXPECT_EQ(f, "");
    EXPECT_FALSE(isSaveType(ofEventsR));
    EXPECT_TRUE(isSaveType(ofLayerImagesW));
}

TEST(FileTypes, FilterStringsListDescriptionAndPatternPairs)
{
    std::string f;
    MakeFileFilter(ofEventsW, f);
    EXPECT_EQ(f, "Lorvane5 イベント (*.le5)|*.le5");
    MakeFileFilter(ofLayerImagesW, f);
    // Each entry is a description and a pattern joined by '|'. The pattern's case need not match
    // the description's (*.BMP against *.bmp).
    EXPECT_EQ(f, "BMP (*.bmp)|*.BMP|PNG (*.png)|*.PNG");
    MakeFileFilter(ofAllImagesR, f);
    // The all-images list is long, so only its first 45 bytes are compared exactly, and the
    // catch-all entry is searched for anywhere in it.
    EXPECT_EQ(f.substr(0, 45), "Lorvane (*.zbi)|*.zbi|Lorvane1.1 (*.qzb)|*.QZ");
    EXPECT_NE(f.find("|すべてのファイル|*.*"), std::string::npos);
    MakeFileFilter(ofColorPalettesW, f);
    EXPECT_EQ(f, "Lorvane パレット (*.lpl)|*.lpl|Adobe 色見本 (*.aco)|*.aco|Painter カラーセット (*.pcs/*.txt)|*.pcs;*.txt");
}

TEST(FileTypes, SaveFilterGivesTheNameItsExtension)
{
    // The index counts filter entries from 1: for the palette filter, 2 picks the second entry,
    // .aco, and for the events filter 1 picks its only entry, .le5.
    EXPECT_EQ(nameForFilter("picture.zbi", ofAllImagesW, 3), "picture.jpg");
    EXPECT_EQ(nameForFilter("picture.jpg", ofAllImagesW, 5), "picture.psd");
    // Only the extension of the file name itself is replaced. The dot in "dir.v2" is not taken as
    // one, so ".png" is appended.
    EXPECT_EQ(nameForFilter("dir.v2/picture", ofAllImagesW, 4), "dir.v2/picture.png");
    EXPECT_EQ(nameForFilter("picture.zbi", ofAllImagesW, 9), "picture.zbi");  // unknown index
    EXPECT_EQ(nameForFilter("events.le4", ofEventsW, 1), "events.le5");
    EXPECT_EQ(nameForFilter("pal.lpl", ofColorPalettesW, 2), "pal.aco");
    // For this read type even index 1 gives an empty extension.
    EXPECT_EQ(DefaultExtensionForFilter(ofAllImagesR, 1), "");
}

TEST(FileTypes, PreviewOfPicturesAndOfDamagedOrOtherFiles)
{
    const std::string dir = testsupport::makeTempDir("preview");
    TMTC img(5, 3);
    img.fillAll(0xFF336699);
    ASSERT_TRUE(bmpFile::saveBitmap(img, dir + "/a.bmp", 72));
    std::unique_ptr<TMTC> out;
    sSize size{};
    // On success the picture's size comes back through size, here the 5 × 3 of the saved BMP.
    ASSERT_TRUE(loadPreview(dir + "/a.bmp", out, size));
    EXPECT_EQ(size.x, 5);
    EXPECT_EQ(size.y, 3);
    EXPECT_FALSE(loadPreview(testsupport::dataPath("bad/zbi_truncated_header.zbi"), out, size));
    EXPECT_FALSE(loadPreview(testsupport::dataPath("bad/evf_wrong_tag.le5"), out, size));
    EXPECT_FALSE(loadPreview(dir + "/missing.psd", out, size));
    EXPECT_FALSE(loadPreview(dir, out, size));
    // out was filled by the first load, so its being empty now shows that a failed load resets it
    // instead of keeping the earlier picture.
    EXPECT_FALSE(out);
}

}  // namespace
