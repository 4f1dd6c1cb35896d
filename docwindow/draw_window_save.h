// Saving a document in the format its file name's extension names. Every
// format but the native one is flattened onto the visible canvas colour (onto
// white where the canvas colour is hidden); the canvas settings the export
// changed are put back however the save ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "docwindow/image_save.h"

class CDibCore;
class TPaper;

namespace docSave {

// What saving needs of a document.
class IExportTarget {
public:
    virtual ~IExportTarget() = default;
    virtual bool canvasVisible() const = 0;
    virtual std::uint32_t canvasColour() const = 0;
    // Shows or hides the canvas colour after setting it; recomposes the view image (grid as given).
    virtual void setCanvas(bool visible, std::uint32_t colour) = 0;
    virtual void recompose(bool grid) = 0;
    virtual bool gridShown() const = 0;
    virtual const CDibCore* viewImage() const = 0;
    virtual std::int32_t dpi() const = 0;
    virtual bool saveNative(const std::string& path) = 0;
    virtual int exportPsd(const std::string& path) = 0;
};

enum class ESaveResult { Saved, Cancelled, Failed };
struct SSaveOutcome {
    ESaveResult result = ESaveResult::Failed;
    bool native = false;   // the native file was written: the document is no longer modified
    std::string message;   // what to show (empty after a cancel)
    bool always = false;   // shown even by a save that reports nothing (a PSD writer's error)
};

// Asks the JPEG options; false: cancelled.
using TJpegAsk = std::function<bool(imageSave::TJpegSaveOption&)>;

SSaveOutcome savePaper(IExportTarget& doc, const std::string& path, const TJpegAsk& askJpeg);

// Layer idx alone, its whole image with its alpha, as a 32-bit BMP or a PNG
// by the path's extension (the only two kinds a layer is saved as).
SSaveOutcome saveLayer(const TPaper& paper, std::int32_t idx, const std::string& path);

// The export target of a paper.
class TPaperExport : public IExportTarget {
public:
    explicit TPaperExport(TPaper& paper, int psdSaveVer = 6) : FPaper(paper), FPsdVer(psdSaveVer) {}
    bool canvasVisible() const override;
    std::uint32_t canvasColour() const override;
    void setCanvas(bool visible, std::uint32_t colour) override;
    void recompose(bool grid) override;
    bool gridShown() const override;
    const CDibCore* viewImage() const override;
    std::int32_t dpi() const override;
    bool saveNative(const std::string& path) override;
    int exportPsd(const std::string& path) override;

private:
    TPaper& FPaper;
    int FPsdVer;
};

}  // namespace docSave
