/*
 * Saves a document in the format named by its path's extension, or saves one layer alone.
 * savePaper refuses the legacy type, writes the native file through the target's saveNative, and
 * sends types 8 to 11 to saveFlattened. There a TFlattenGuard shows the canvas colour for as long
 * as the export runs and puts the settings back when it returns. saveLayer reads a layer straight
 * from a TPaper and writes a BMP or PNG. TPaperExport supplies the IExportTarget calls by
 * forwarding them to its paper.
 */
#include "docwindow/draw_window_save.h"

#include <cstdio>

#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/zb_config_tables.h"
#include "raster/block_vmtc.h"
#include "raster/bmp_file.h"
#include "raster/mtc.h"
#include "raster/ttc.h"
#include "recording/psd_exchange.h"
#include "recording/zbi_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace docSave {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The loaded resource string is the format and s its one argument; a result longer than the
// 4096-byte buffer is cut short.
std::string format(int id, const char* s)
{
    char buf[4096];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), s);
    return buf;
}

// Shows the canvas colour (white where it was hidden) for the export and puts
// the settings back on every way out.
class TFlattenGuard {
public:
    // FChanged records whether the canvas colour was hidden, and only then is it switched on as
    // white; the view is recomposed without the grid either way.
    explicit TFlattenGuard(IExportTarget& doc) : FDoc(doc), FChanged(!doc.canvasVisible()), FColour(doc.canvasColour())
    {
        if (FChanged) FDoc.setCanvas(true, kWhite);
        FDoc.recompose(false);
    }
    ~TFlattenGuard()
    {
        // The saved colour goes back together with the hidden state, and the grid is recomposed as
        // gridShown reports it.
        if (FChanged) FDoc.setCanvas(false, FColour);
        FDoc.recompose(FDoc.gridShown());
    }
    TFlattenGuard(const TFlattenGuard&) = delete;
    TFlattenGuard& operator=(const TFlattenGuard&) = delete;

private:
    IExportTarget& FDoc;
    bool FChanged;
    std::uint32_t FColour;
};

SSaveOutcome failed(std::string message) { return {ESaveResult::Failed, false, std::move(message)}; }
SSaveOutcome saved(std::string message, bool native = false) { return {ESaveResult::Saved, native, std::move(message)}; }

SSaveOutcome saveFlattened(IExportTarget& doc, const std::string& path, int type, const TJpegAsk& askJpeg)
{
    // The options come first: a cancel leaves the view untouched.
    imageSave::TJpegSaveOption opt;
    // Only type 9 asks for options, and it asks before the guard exists; an empty askJpeg counts
    // as a cancel.
    if (type == 9 && (!askJpeg || !askJpeg(opt))) return {ESaveResult::Cancelled, false, {}};
    TFlattenGuard guard(doc);
    const CDibCore* view = doc.viewImage();
    const std::string fail = format(zbStr::S_SAVE_FAILED, path.c_str());
    if (!view) return failed(fail);
    switch (type) {
    case 8:
        if (!bmpFile::saveBitmap(*view, path, doc.dpi())) return failed(fail);
        return saved(zbRes::loadString(zbStr::S_SAVE_BMP_DONE));
    case 9:
        // Both image writers report failure here as any nonzero result.
        if (imageSave::jpegSaveImage(*view, doc.dpi(), imageSave::jpegRecordOf(opt), path)) return failed(fail);
        return saved(zbRes::loadString(zbStr::S_SAVE_JPEG_DONE));
    case 10:
        if (imageSave::pngSaveImage(*view, doc.dpi(), false, path)) return failed(fail);
        return saved(format(zbStr::S_SAVE_FMT_DONE, "PNG"));
    // savePaper sends only type 11 to this branch.
    default: {  // 11: PSD
        const int r = doc.exportPsd(path);
        if (r) {
            char buf[512];
            std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_SAVE_PSD_FAILED), "PSD ", r);
            // The writer's code r goes into the message, and always marks the message to be shown
            // however the caller reports saves.
            SSaveOutcome out = failed(buf);
            out.always = true;
            return out;
        }
        return saved(format(zbStr::S_SAVE_AS_DONE, path.c_str()));
    }
    }
}

}  // namespace

SSaveOutcome savePaper(IExportTarget& doc, const std::string& path, const TJpegAsk& askJpeg)
{
    // Type 3 is the only one that sets native, so only it clears the document's modified state.
    const int type = zbConfig::getFileTypeByExt(path);
    switch (type) {
    case 1: return failed(zbRes::loadString(zbStr::S_SAVE_LEGACY_REFUSED));
    case 3:
        if (!doc.saveNative(path)) return failed(format(zbStr::S_SAVE_FAILED, path.c_str()));
        return saved(format(zbStr::S_SAVE_AS_DONE, path.c_str()), true);
    case 8:
    case 9:
    case 10:
    case 11: return saveFlattened(doc, path, type, askJpeg);
    default: return failed(format(zbStr::S_SAVE_UNSUPPORTED, path.c_str()));
    }
}

SSaveOutcome saveLayer(const TPaper& paper, std::int32_t idx, const std::string& path)
{
    const CLayerData* ld = paper.getLayerData(idx);
    const std::string fail = zbRes::loadString(zbStr::S_SAVE_LAYER_FAILED);
    // A missing layer or a layer without an image both fail with the same message.
    if (!ld || !ld->imageTC) return failed(fail);
    const int type = zbConfig::getFileTypeByExt(path);
    if (type != zbConfig::ftBmp && type != zbConfig::ftPng) {
        // Only a dot after the last slash counts as an extension: "/a/b.tga" shows ".tga", and
        // "/a.b/c" shows an empty one.
        const std::size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        return failed(format(zbStr::S_SAVE_UNSUPPORTED, hasExt ? path.c_str() + dot : ""));
    }
    // The layer's pixels as they stand, over its whole image (which may
    // reach past the canvas).
    TMTC img;
    if (!img.Resize(ld->imageTC->imageSize.x, ld->imageTC->imageSize.y) || !img.isEnable())
        return failed(zbRes::loadString(zbStr::S_DW_OUT_OF_MEMORY));
    // Zeroed first, so any pixel that copyTo leaves untouched stays zero.
    img.fillAll(0);
    if (!ld->copyTo(&img)) return failed(fail);
    const bool ok = type == zbConfig::ftBmp ? bmpFile::saveBitmap32(img, path, paper.m_paperDPI)
                                            : imageSave::pngSaveImage(img, paper.m_paperDPI, true, path) == imageSave::kSaveOk;
    return ok ? saved(zbRes::loadString(zbStr::S_SAVE_LAYER_DONE)) : failed(fail);
}

bool TPaperExport::canvasVisible() const { return FPaper.bVisCanvasCol; }
std::uint32_t TPaperExport::canvasColour() const { return FPaper.m_canvascolor; }

void TPaperExport::setCanvas(bool visible, std::uint32_t colour)
{
    FPaper.changePaperColor(colour);
    FPaper.switchVisCanvasColor(visible, FPaper.bVisBGPat, false);
}

void TPaperExport::recompose(bool grid) { FPaper.UpdateVRAM(grid, true); }
bool TPaperExport::gridShown() const { return FPaper.isVramDirty(); }
const CDibCore* TPaperExport::viewImage() const { return FPaper.m_vram.get(); }
std::int32_t TPaperExport::dpi() const { return FPaper.m_paperDPI; }

bool TPaperExport::saveNative(const std::string& path)
{
    // Layers and thumbnail are always written; masks are added only while a mask is active (index
    // 0 or above).
    std::uint32_t sections = zbiFile::kSecLayers | zbiFile::kSecThumbnail;
    if (FPaper.getActiveMaskIndex() >= 0) sections |= zbiFile::kSecMasks;
    return zbiFile::saveZBI(path, FPaper, sections);
}

// The PSD version comes from the constructor (6 by default).
int TPaperExport::exportPsd(const std::string& path) { return psdExchange::exportPSD(path, FPaper, FPsdVer, true); }

}  // namespace docSave
