// PSD import and export between the file model of psd_file and the paper's
// layers and masks.
//
// Import makes a list of layers (bottom first) and masks that the caller
// puts into a fresh paper; nothing of a paper is touched here, so a refused
// file changes nothing. A layer whose data fails stays in the list with what
// was read; the failed layers are told in one warning (the name and code of
// one, or their count and the last code). What an import holds follows what
// the file holds: rows are written so that uniform parts of a layer stay
// uniform blocks, and a file that would hold more than its size allows
// (SImportLimits) is refused before it does; so is one that runs out of
// memory (a block that cannot be had, or std::bad_alloc), with nothing
// shown. Export writes the layers, the merged image, the masks as extra
// channels of the merged image (as many as the format holds: a paper with
// more is reported, not silently cut) and a preview.
//
// The blend keys of the format and the layer modes correspond through one
// table (psdExchange::tblBlendKey).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mode.h"
#include "document/mask_data.h"
#include "recording/psd_file.h"

class TFlowImage;
class TMTC;
class TPaper;
namespace progDlg {
class TProgressDlg;
}

namespace psdExchange {

struct SBlendKeyRow {
    TLayerMode mode;
    char key[5];
};
extern const std::array<SBlendKeyRow, LM_MAX_NUM> tblBlendKey;

// LM_STD for a key the table lacks (dissolve included: the caller dithers).
TLayerMode blendKeyToLayerMode(const std::array<char, 4>& key);
// "norm" for a mode outside the table.
std::array<char, 4> layerModeToBlendKey(int lm);

// Channel id to its sBGRA byte plane; -1 for ids without one (user mask).
int psdChannelPlane(int id);

struct SLayerFailure {
    int32_t index;  // in the layer list
    std::string name;
    int code;
};

// What an import may hold: the canvas the document will need for it (its
// composed picture and the view's work image, canvasBytesPerPixel bytes a
// pixel, counted before anything is read, so that a few bytes declaring a
// huge canvas are refused before the document is made), its layer and mask
// images (pixels, block records, thumbnails) and the decoded planes of the
// merged image. Every file gets
// the floor and so much more per byte of it: a byte of deflated data fills
// at most 1032 bytes of one plane, and a block holds four planes, so a
// file's real content fits, while a few bytes that ask for layers cutting
// many blocks (a column one pixel wide costs every block row it crosses) do not.
// The canvas is granted besides, up to canvasBytesPerFileByte a byte.
struct SImportLimits {
    int64_t floorBytes = int64_t(64) << 20;
    int64_t bytesPerFileByte = 4096;
    // The canvas may take up to so much more per byte of the file: many
    // small layers on a large canvas make a small file, but a few bytes
    // that only declare one do not earn it.
    int64_t canvasBytesPerFileByte = 65536;
    int64_t budget(size_t fileSize) const { return floorBytes + bytesPerFileByte * int64_t(fileSize); }
    int64_t canvasGrant(size_t fileSize, int64_t canvas) const
    {
        return std::min(canvas, canvasBytesPerFileByte * int64_t(fileSize));
    }
    static constexpr int64_t canvasBytesPerPixel = 8;
    static int64_t canvasBytes(int64_t w, int64_t h) { return w * h * canvasBytesPerPixel; }
};

struct SPsdImport {
    int32_t width = 0, height = 0, dpi = 0;
    std::vector<std::unique_ptr<CLayerData>> layers;  // bottom first
    std::vector<std::unique_ptr<CMaskData>> masks;
    int32_t activeLayer = 0;
    int32_t layerCaptionCounter = 0;  // the layer list's caption counter
    int32_t maskCaptionCounter = 0;
    std::vector<SLayerFailure> failedLayers;
    int maskCode = 0;  // 0, or the extra channels' code (58 when none was read)
    std::vector<std::string> warnings;  // the texts shown, in order
    int64_t heldBytes = 0;  // what the layers and masks hold (as SImportLimits counts it)
};

// 0 when at least one layer (or the merged image) was read; 4, 6, 52, 55, 15
// or 57 otherwise, 64 when the file would hold more than limits allow, 1
// when memory ran out; then out holds nothing and nothing was shown. Failed
// layers and masks show their warnings (also kept in out.warnings).
int importPSD(const std::string& path, SPsdImport& out, const SImportLimits& limits = {});
int importPSD(const uint8_t* data, size_t size, SPsdImport& out, const SImportLimits& limits = {});

// Makes an import the document of a fresh paper: a transparent canvas of the
// file's size and resolution named fileName, the layers (taken out of in), the
// active layer, the caption counters, the masks followed by one empty mask
// that becomes current, mask outline and mask use switched on. 0; 1 when the
// canvas cannot be had, 21 when a layer cannot (the paper is then unusable:
// drop it).
int putIntoPaper(SPsdImport& in, const std::string& fileName, TPaper& paper, TFlowImage* flow);
// The file read into a fresh paper of a document window: 0, or the code of
// the reader (the paper untouched), or putIntoPaper's, or 1 when memory runs
// out while the paper takes them (then drop the paper).
int importPSD(const std::string& path, TPaper& paper);

struct SPsdExport {
    int32_t width = 0, height = 0, dpi = 72;
    std::vector<const CLayerData*> layers;  // bottom first
    std::vector<const CMaskData*> masks;
    const TMTC* merged = nullptr;  // the composed paper, width x height
    int32_t activeLayer = 0;
    int32_t layerCaptionCounter = 0;  // the layer list's caption counter
    int saveVersion = 6;
    int32_t droppedMasks = 0;  // out: masks past what the format holds
};

// 0; 5 when the file exists and overwrite is off; 6 when it cannot be
// created; 8, 62, 63 or 1 when writing fails (the old file then stays).
// Masks beyond what the format holds are counted in droppedMasks and shown
// as a warning.
int exportPSD(const std::string& path, SPsdExport& src, bool overwrite);
// The paper's layers, masks and view image.
int exportPSD(const std::string& path, const TPaper& paper, int saveVer, bool overwrite);

// The merged image of a PSD file's bytes as an opaque image (nullptr when it
// cannot be read); dpi, when given, receives the file's resolution.
std::unique_ptr<TMTC> mergedImage(const uint8_t* data, size_t size, int* dpi);
// The file's preview (its thumbnail, else its merged image) and, in size, the
// document's own width and height; nullptr when the file cannot be read.
std::unique_ptr<TMTC> previewImage(const uint8_t* data, size_t size, sSize& docSize);

// The file model of an export, for callers that write it elsewhere.
// prog, when given, gets a line and a step per layer and per mask.
int buildPsdFile(SPsdExport& src, psdFile::SPsdFile& out, progDlg::TProgressDlg* prog = nullptr);

}  // namespace psdExchange
