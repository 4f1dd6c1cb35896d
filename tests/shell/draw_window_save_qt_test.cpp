/*
 * Checks docSave::savePaper against a fake export target. The path's extension picks the writer:
 * PNG, bitmap, JPEG, PSD or native, with legacy and unknown types refused. For each case the test
 * checks the result, a piece of the message and the native flag. A hidden canvas must be shown
 * only for the flattening exports and then hidden again, with its old colour and the grid
 * restored. The fake repaints its 4 x 4 view on every recompose, so reading a written PNG back
 * shows which canvas colour was in force when it was exported.
 */
#include "docwindow/draw_window_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "raster/mtc.h"
#include "recording/imaging/image_readers.h"

namespace {

namespace fs = std::filesystem;
using docSave::ESaveResult;

// A document whose view image is its canvas colour when shown, grey (the
// transparency pattern) when hidden.
class FakeDoc : public docSave::IExportTarget {
public:
    // Starts hidden, so the saver has to show the canvas itself before a flattening export.
    bool visible = false;
    std::uint32_t colour = 0x336699;
    bool grid = true;
    bool viewHasGrid = true;
    // A flattening save shows the canvas and then restores it, giving 2 calls; a save that never
    // flattens leaves 0.
    int setCalls = 0;
    // Returned by exportPsd; a nonzero value must surface as Failed, with the code after "err=" in
    // the message.
    int psdResult = 0;
    TMTC view{4, 4};

    bool canvasVisible() const override { return visible; }
    std::uint32_t canvasColour() const override { return colour; }
    void setCanvas(bool v, std::uint32_t c) override
    {
        visible = v;
        colour = c;
        ++setCalls;
    }
    void recompose(bool g) override
    {
        viewHasGrid = g;
        // Grey stands for the transparency pattern, so a white PNG read back proves savePaper set
        // a white canvas before recomposing.
        const std::uint32_t c = visible ? colour : 0x808080;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                uint8_t* p = view.seek(x, y);
                // Low byte first: 0x336699 becomes p[0] = 0x99, p[1] = 0x66, p[2] = 0x33, which is
                // what the checks on c.png expect.
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
                p[3] = 255;
            }
    }
    bool gridShown() const override { return grid; }
    const CDibCore* viewImage() const override { return &view; }
    std::int32_t dpi() const override { return 72; }
    bool saveNative(const std::string&) override { return true; }
    int exportPsd(const std::string&) override { return psdResult; }
};

TEST(SavePaper, DispatchByTypeRestoresTheCanvasOnEveryWayOut)
{
    const fs::path dir = fs::temp_directory_path() / "lorvane_save_paper";
    fs::create_directories(dir);
    // Accepting the JPEG question with quality 95 lets the export go on; the `no` callback below
    // declines, which must end in Cancelled before the canvas is touched.
    const auto yes = [](imageSave::TJpegSaveOption& o) {
        o.Quality = 95;
        return true;
    };
    const auto no = [](imageSave::TJpegSaveOption&) { return false; };
    struct Case {
        const char* name;
        std::string path;
        bool jpegOk;
        int psdResult;
        ESaveResult result;
        const char* messagePart;
        bool flattened;  // the canvas was shown for the export
    };
    // "write fails" aims at a directory that does not exist, so it fails after flattening (2
    // setCanvas calls), while "legacy" and "unknown" are refused before any flattening.
    const Case cases[] = {
        {"png", (dir / "a.png").string(), true, 0, ESaveResult::Saved, "PNG", true},
        {"bmp", (dir / "a.BMP").string(), true, 0, ESaveResult::Saved, "ビットマップ", true},
        {"jpeg", (dir / "a.jpg").string(), true, 0, ESaveResult::Saved, "JPEG", true},
        {"jpeg cancelled", (dir / "b.jpg").string(), false, 0, ESaveResult::Cancelled, "", false},
        {"write fails", (dir / "none" / "a.png").string(), true, 0, ESaveResult::Failed, "の保存に失敗しました!", true},
        {"psd error", (dir / "a.psd").string(), true, 6, ESaveResult::Failed, "PSD の保存に失敗しました! (err=6)", true},
        {"psd", (dir / "b.psd").string(), true, 0, ESaveResult::Saved, "として保存しました", true},
        {"legacy", (dir / "a.qzb").string(), true, 0, ESaveResult::Failed, "サポートしていません", false},
        {"unknown", (dir / "a.gif").string(), true, 0, ESaveResult::Failed, "a.gif は未対応の形式です", false},
    };
    for (const Case& c : cases) {
        FakeDoc doc;
        doc.psdResult = c.psdResult;
        // Wrapping `yes` in TJpegAsk gives both arms of the conditional the same type.
        const docSave::SSaveOutcome out = docSave::savePaper(doc, c.path, c.jpegOk ? docSave::TJpegAsk(yes) : no);
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_NE(out.message.find(c.messagePart), std::string::npos) << c.name << ": " << out.message;
        EXPECT_FALSE(out.native) << c.name;
        // Hidden again with the old colour, and the grid back.
        EXPECT_FALSE(doc.visible) << c.name;
        EXPECT_EQ(doc.colour, 0x336699u) << c.name;
        EXPECT_EQ(doc.setCalls, c.flattened ? 2 : 0) << c.name;
        if (c.flattened) {
            EXPECT_TRUE(doc.viewHasGrid) << c.name;
        }
    }
    // The exported PNG was flattened onto white, not onto the pattern.
    gutil::SDibImage img;
    // a.png was written by the first case, with the canvas hidden at the start.
    ASSERT_EQ(gutil::readImageFile(gutil::TImageKind::png, (dir / "a.png").string(), img), gutil::GDLLERR_NOTHING);
    EXPECT_EQ(img.bits[0], 255);
    EXPECT_EQ(img.bits[1], 255);
    EXPECT_EQ(img.bits[2], 255);

    // A shown canvas is exported in its own colour and left shown.
    FakeDoc shown;
    shown.visible = true;
    // A canvas that is already shown needs no setCanvas call, so setCalls stays 0 and the PNG
    // carries 0x336699.
    ASSERT_EQ(docSave::savePaper(shown, (dir / "c.png").string(), yes).result, ESaveResult::Saved);
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.setCalls, 0);
    ASSERT_EQ(gutil::readImageFile(gutil::TImageKind::png, (dir / "c.png").string(), img), gutil::GDLLERR_NOTHING);
    EXPECT_EQ(img.bits[0], 0x99);
    EXPECT_EQ(img.bits[2], 0x33);

    FakeDoc native;
    // The native type goes through saveNative with no flattening, and it is the only case that
    // sets native.
    const docSave::SSaveOutcome n = docSave::savePaper(native, (dir / "d.zbi").string(), yes);
    EXPECT_EQ(n.result, ESaveResult::Saved);
    EXPECT_TRUE(n.native);
    EXPECT_EQ(native.setCalls, 0);
    fs::remove_all(dir);
}

}  // namespace
