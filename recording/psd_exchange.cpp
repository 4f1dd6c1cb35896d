/*
 * Converts between PSD files parsed or written by psdFile and the paper's layers and masks. On
 * import, readPsd fills an SPsdFile. readBytes then turns its layers (or, when there are none, the
 * merged image) into CLayerData and its extra channels into CMaskData. All of this runs under a
 * CBudget, which throws once the bytes held pass the limit or a block cannot be had; importBytes
 * maps those throws to codes and drops the partial result. putIntoPaper hands ownership of the
 * layers and masks to the paper. On export, buildPsdFile fills an SPsdFile from the layers, masks
 * and a merged view, together with a thumbnail, and exportPSD writes it through a stream that is
 * committed only on success.
 */
#include "recording/psd_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "recording/chunk_file.h"
#include "recording/zbi_file.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/progress_dlg.h"
#include "platform/zb_config.h"
#include "raster/block_vch.h"
#include "raster/block_vmtc.h"
#include "raster/file_stream.h"
#include "raster/mtc.h"
#include "raster/scale_image.h"
#include "raster/vcl_util.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace psdExchange {

using namespace psdFile;

// Both lookups scan this table from the start: blendKeyToLayerMode takes the first matching key,
// and layerModeToBlendKey takes the last matching mode.
const std::array<SBlendKeyRow, LM_MAX_NUM> tblBlendKey = {{
    {LM_MUL, "mul "},       {LM_ADD, "lddg"},       {LM_SUB, "fsub"},        {LM_STD, "norm"},
    {LM_SCR, "scrn"},       {LM_OVLY, "over"},      {LM_HARDLIGHT, "hLit"},  {LM_SOFTLIGHT, "sLit"},
    {LM_DIF, "diff"},       {LM_EXCLUSION, "smud"}, {LM_DARK, "dark"},       {LM_LIGHT, "lite"},
    {LM_BURN, "idiv"},      {LM_DODGE, "div "},     {LM_HUE, "hue "},        {LM_SATURATION, "sat "},
    {LM_COLOR, "colr"},     {LM_LUMINOSITY, "lum "}, {LM_SUBNEG, "lbrn"},    {LM_LINEARLIGHT, "lLit"},
    {LM_VIVIDLIGHT, "vLit"}, {LM_PINLIGHT, "pLit"},
}};

namespace {

// The dissolve key has no layer mode of its own. Import turns it into dithering at the layer's
// opacity, and export writes it back for any layer with ditherEnable set.
constexpr char kDissolve[4] = {'d', 'i', 's', 's'};
// The merged image holds at most this many channels, colours included.
constexpr int kMaxMergedChannels = 24;

// Formats resource string id with one string argument; the result is cut off at 511 bytes.
std::string fmt1(int id, const std::string& a)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), a.c_str());
    return buf;
}
// The resource format takes a string and then an int, in that order.
std::string fmtSD(int id, const std::string& a, int d)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(id), a.c_str(), d);
    return buf;
}

// Each side must be in 1..32767 and four bytes per pixel must stay under 2^31. For example, 32767
// x 16384 needs 2147418112 bytes and fits, while 32767 x 16385 needs 2147549180 and is refused.
bool sizeFits(int64_t w, int64_t h) { return w >= 1 && h >= 1 && w < 32768 && h < 32768 && w * h * 4 < (int64_t(1) << 31); }

// The made-up name of a layer without one.
std::string madeUpName(int32_t index, int32_t number)
{
    const std::string bg = zbRes::loadString(zbStr::S_PSD_BACKGROUND);
    const std::string ly = zbRes::loadString(zbStr::S_PSD_LAYER);
    // Layer index 0 gets the background name and every other index gets the layer word. A negative
    // number selects the formats without a number; for layers other than 0 those are given the
    // index instead.
    if (index == 0) return fmt1(number < 0 ? zbStr::S_PSD_NAME_BG_NONUM : zbStr::S_PSD_NAME_BG, bg);
    return number < 0 ? fmtSD(zbStr::S_PSD_NAME_LAYER_NONUM, ly, index) : fmtSD(zbStr::S_PSD_NAME_LAYER, ly, number);
}

// The thumbnail of a layer that was read; made once the whole file is in,
// so that a file refused halfway costs no thumbnails.
void makeThumbnail(CLayerData& ld)
{
    // The preview is resized before it is redrawn from the layer image.
    ld.resizePreview();
    ld.updatePreview();
}

// What an image holds: its pixels and its block records.
int64_t heldBy(const CBlockImage& img) { return img.getImageDataBytes() + img.getRecordBytes(); }

// Counts the object, its image's pixels and block records, and the preview's pixels, if a preview
// exists.
int64_t heldBy(const CLayerData& ld)
{
    return int64_t(sizeof ld) + heldBy(*ld.imageTC) + (ld.previewTC ? ld.previewTC->getImageDataBytes() : 0);
}

// Thrown out of the row writers: the import passed its budget, or a block
// could not be had.
struct Overspent {};
struct OutOfBlocks {};

// What the import holds against what it may hold; checked after every band
// of rows, so it stops within a band of the limit.
class CBudget {
public:
    // The limit can still be raised afterwards by grant, as readBytes does once it knows the
    // canvas size.
    explicit CBudget(int64_t limit) : m_limit(limit) {}
    void grant(int64_t more) { m_limit += more; }
    // extra: what the image being written holds so far.
    void check(int64_t extra) const
    {
        // A failed block commit is checked before the byte sum, so when both hold the import
        // reports memory rather than cost.
        if (m_watch.failed()) throw OutOfBlocks{};
        if (m_held + extra > m_limit) throw Overspent{};
    }
    // Bytes stay held for the rest of the import; they are checked at once against the limit with
    // no extra.
    void hold(int64_t bytes)
    {
        m_held += bytes;
        check(0);
    }
    int64_t held() const { return m_held; }

private:
    // The limit only grows, through grant.
    int64_t m_limit;
    int64_t m_held = 0;
    // Its failed() state is read on every check, so a commit failure at any point surfaces at the
    // next band.
    blockImage::CommitFailureWatch m_watch;
};

// Rows of one plane gathered into bands that end on the image's block rows;
// each band goes in at once, so that pieces of one value stay uniform blocks.
class CBandWriter {
public:
    // The buffer holds BLOCK_UNIT rows of w bytes; a negative w leaves it empty.
    CBandWriter(CBlockImage& img, uint32_t planes, int32_t x, int32_t y, int32_t w, CBudget& budget)
        : m_img(img), m_planes(planes), m_x(x), m_y(y), m_w(w), m_budget(budget),
          m_band(size_t(std::max(w, 0)) * size_t(img.BLOCK_UNIT))
    {
    }
    // Row r of the rows (in order, from 0).
    void row(int32_t r, const uint8_t* src)
    {
        // m_first remembers the row at which the current band began, so that flush knows where to
        // place it.
        if (m_rows == 0) m_first = r;
        // m_rows stays below BLOCK_UNIT here, because the band is flushed at every block-row
        // boundary.
        std::memcpy(&m_band[size_t(m_rows) * size_t(m_w)], src, size_t(m_w));
        ++m_rows;
        // Flushes when the next image row, m_y + r + 1, has no bits under BLOCK_UNIT_MASK, i.e.
        // starts a new block row; a band therefore never crosses a block-row boundary, even when
        // m_y is not aligned.
        if (((m_y + r + 1) & m_img.BLOCK_UNIT_MASK) == 0) flush();
    }
    void flush()
    {
        if (m_rows == 0) return;
        // Writes the band into the selected planes at its place in the image, with a source stride
        // of m_w.
        m_img.copyPlanes(m_x, m_y + m_first, m_planes, m_band.data(), size_t(m_w), m_w, m_rows);
        m_rows = 0;
        // The image is not yet held by the budget, so what it holds so far is passed as extra.
        m_budget.check(heldBy(m_img));
    }

private:
    CBlockImage& m_img;
    uint32_t m_planes;
    int32_t m_x, m_y, m_w;
    CBudget& m_budget;
    std::vector<uint8_t> m_band;
    int32_t m_first = 0, m_rows = 0;
};

// One file layer into a new layer (nullptr with the code when it cannot be made).
std::unique_ptr<CLayerData> readLayer(const SPsdFile& f, const SPsdLayer& L, int32_t index, int& code, CBudget& budget)
{
    // code is reset first; any later failure overwrites it, and a non-null return can still carry
    // PSD_ERR_NO_LAYER.
    code = PSD_OK;
    if (L.code != PSD_OK) {
        code = L.code;
        return nullptr;
    }
    // The image covers the union of the bounds and the paper.
    const int64_t ix0 = std::min<int64_t>(0, L.left), iy0 = std::min<int64_t>(0, L.top);
    // For example, a 100 x 80 paper with bounds left -10, top 5, right 120, bottom 50 gives an
    // image of 130 x 80, a viewPos of (10, 0), and layer pixels starting at (0, 5).
    const int64_t ix1 = std::max<int64_t>(f.width, L.right), iy1 = std::max<int64_t>(f.height, L.bottom);
    if (!sizeFits(ix1 - ix0, iy1 - iy0)) {
        code = PSD_ERR_LAYER;
        return nullptr;
    }
    // The check is made before the mode lookup, which maps an unknown key such as this one to
    // LM_STD.
    const bool dissolve = std::memcmp(L.blendKey.data(), kDissolve, 4) == 0;
    auto ld = std::make_unique<CLayerData>(index, false);
    if (!ld->createLayer(int32_t(ix1 - ix0), int32_t(iy1 - iy0), blendKeyToLayerMode(L.blendKey))) {
        code = PSD_ERR_LAYER;
        return nullptr;
    }
    // Opacity first goes to trans; for dissolve it is then moved to dither and trans is set to
    // opaque.
    ld->trans = L.opacity;
    // Visibility is the hidden bit alone: 0x10 with 0x08 marks layers whose
    // pixels do not decide their look (shapes, text, fills), which show.
    ld->visible = (L.flags & 0x02) == 0;
    // viewPos places the paper's origin inside the larger image.
    ld->viewPos = TPoint{int32_t(-ix0), int32_t(-iy0)};
    ld->viewSize = sSize{f.width, f.height};
    // Bit 0x01 is the same bit that export sets from maskProtected.
    ld->maskProtected = (L.flags & 0x01) != 0;
    if (dissolve) {
        ld->ditherEnable = true;
        ld->dither = L.opacity;
        ld->trans = 255;
        ld->mode = LM_STD;
    }
    // The made-up name uses the file's layer id as its number.
    ld->title = L.name.empty() ? madeUpName(index, L.layerId) : zbFile::utf16ToUtf8(L.name);
    ld->underLyrClip = L.clipping != 0;

    const int32_t w = L.width(), h = L.height();
    // bx and by are where the file's bounds start inside the image.
    const int32_t bx = int32_t(L.left - ix0), by = int32_t(L.top - iy0);
    int read = 0;
    bool alpha = false;
    for (const SPsdChannel& ch : L.channels) {
        const int plane = psdChannelPlane(ch.id);
        // Skips failed channels and ids with no plane; in grey files, colour ids other than 0 are
        // skipped too, while the transparency channel (plane 3) is still read.
        if (ch.code != PSD_OK || plane < 0 || (plane < 3 && f.mode == PSD_MODE_GRAY && ch.id != 0)) continue;
        // Grey goes to the blue, green and red planes.
        const uint32_t planes = f.mode == PSD_MODE_GRAY && ch.id == 0 ? 7u : 1u << plane;
        CBandWriter band(*ld->imageTC, planes, bx, by, w, budget);
        bool whole = true;
        if (ch.raw) {
            // Checked when the file was read: decodes whole.
            whole = decodeChannelRows(ch.raw, ch.rawLen, w, h, [&](int32_t y, const uint8_t* row) { band.row(y, row); }) ==
                    PSD_OK;
        } else if (ch.data.size() == size_t(w) * size_t(h)) {
            for (int32_t y = 0; y < h; ++y) band.row(y, ch.data.data() + size_t(y) * size_t(w));
        } else {
            whole = false;
        }
        // Rows already gathered are written even when decoding stopped early; that channel is then
        // simply not counted as read.
        band.flush();
        if (!whole) continue;
        ++read;
        // An alpha channel that is read means the opacity set below is skipped.
        alpha = alpha || ch.id == -1;
    }
    if (read == 0) {
        // Nothing was read: the layer stays, empty, with its fresh thumbnail.
        code = PSD_ERR_NO_LAYER;
        return ld;
    }
    // With no transparency channel, the layer's bounds are made opaque, while the area of the
    // image outside them keeps the alpha it was created with.
    if (!alpha && w > 0 && h > 0) ld->imageTC->setAlpha(sBox{{{bx, by, w, h}}}, 255);
    // Memory is shrunk after all planes are in, so that uniform blocks can be given back before
    // readBytes holds the layer.
    ld->imageTC->shrinkMemory();
    return ld;
}

// The merged image as the one layer of a file without layers.
std::unique_ptr<CLayerData> readComposite(const SPsdFile& f, int& code, CBudget& budget)
{
    code = PSD_OK;
    auto ld = std::make_unique<CLayerData>(0, false);
    if (!ld->createLayer(f.width, f.height, LM_STD)) {
        code = PSD_ERR_LAYER;
        return nullptr;
    }
    const int32_t w = f.width, h = f.height;
    int read = 0;
    std::vector<uint8_t> bits(static_cast<size_t>(w));
    // Never reads more colour planes than the merged image holds.
    const int nColour = std::min<int>(f.colourChannels(), int(f.merged.size()));
    for (int k = 0; k < nColour; ++k) {
        const std::vector<uint8_t>& plane = f.merged[size_t(k)];
        // Planes of the wrong size are skipped; rowBytes is the packed width in bitmap mode.
        if (plane.size() != size_t(f.rowBytes()) * size_t(h)) continue;
        ++read;
        // In RGB files, red (k 0) goes to plane 2, green to plane 1 and blue to plane 0; in other
        // modes each channel is written to all three colour planes.
        CBandWriter band(*ld->imageTC, f.mode == PSD_MODE_RGB ? 1u << (2 - k) : 7u, 0, 0, w, budget);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = plane.data() + size_t(y) * size_t(f.rowBytes());
            if (f.mode == PSD_MODE_BITMAP) {
                // Set bits are black.
                for (int32_t x = 0; x < w; ++x) bits[size_t(x)] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
                src = bits.data();
            }
            band.row(y, src);
        }
        band.flush();
    }
    if (read == 0) {
        code = PSD_ERR_NO_MERGED;
        return nullptr;
    }
    // The merged image has no transparency of its own, so the layer is made opaque throughout.
    ld->imageTC->setAlphaAll(255);
    ld->title = fmt1(zbStr::S_PSD_NAME_BG, zbRes::loadString(zbStr::S_PSD_BACKGROUND));
    ld->imageTC->shrinkMemory();
    return ld;
}

int readMasks(const SPsdFile& f, SPsdImport& r, progDlg::TProgressDlg& prog, CBudget& budget)
{
    const int cc = f.colourChannels();
    // The Unicode names, when the file has them, hold what the code page cannot.
    const std::vector<std::u16string>& names = f.alphaNamesUnicode.empty() ? f.alphaNames : f.alphaNamesUnicode;
    size_t nameIdx = 0;
    int tried = 0;
    for (int k = cc; k < int(f.channels); ++k) {
        // A name is taken for every extra channel, the merged alpha included, so that names stay
        // in step with the channels.
        const std::u16string name = nameIdx < names.size() ? names[nameIdx++] : std::u16string();
        // The merged transparency is not a mask.
        if (f.mergedAlpha && k == cc) continue;
        ++tried;
        // Missing planes, planes of the wrong size, and any plane of a bitmap file are counted as
        // tried but not read.
        if (size_t(k) >= f.merged.size() || f.merged[size_t(k)].size() != size_t(f.rowBytes()) * size_t(f.height) ||
            f.mode == PSD_MODE_BITMAP)
            continue;
        auto md = std::make_unique<CMaskData>(int32_t(r.masks.size()), f.width, f.height);
        // Stops at the first mask that cannot be made; masks already read stay in r.
        if (!md->hasMask()) return PSD_ERR_MASK;
        const std::vector<uint8_t>& plane = f.merged[size_t(k)];
        CBandWriter band(*md->maskTC, 1, 0, 0, f.width, budget);
        for (int32_t y = 0; y < f.height; ++y) band.row(y, plane.data() + size_t(y) * size_t(f.width));
        band.flush();
        md->title = name.empty() ? fmtSD(zbStr::S_PSD_NAME_LAYER, zbRes::loadString(zbStr::S_PSD_MASK),
                                         int(r.masks.size()) + 1)
                                 : zbFile::utf16ToUtf8(name);
        prog.setMsg2(fmt1(zbStr::S_PSD_LOADING, md->title));
        md->maskTC->shrinkMemory();
        md->makePreview(f.width, f.height);
        // The mask is held after shrinking, so the budget counts only what stays; its preview is
        // not counted.
        budget.hold(heldBy(*md->maskTC));
        r.masks.push_back(std::move(md));
        prog.incStep(1);
    }
    // No candidates at all is not an error; only candidates that all failed give PSD_ERR_NO_EXTRA.
    return tried > 0 && r.masks.empty() ? PSD_ERR_NO_EXTRA : PSD_OK;
}

}  // namespace

TLayerMode blendKeyToLayerMode(const std::array<char, 4>& key)
{
    for (const SBlendKeyRow& row : tblBlendKey)
        if (std::memcmp(row.key, key.data(), 4) == 0) return row.mode;
    // An unknown key falls back to normal mode.
    return LM_STD;
}

std::array<char, 4> layerModeToBlendKey(int lm)
{
    // Modes not found in the table are written as "norm".
    std::array<char, 4> k{{'n', 'o', 'r', 'm'}};
    for (const SBlendKeyRow& row : tblBlendKey)
        if (row.mode == lm) std::memcpy(k.data(), row.key, 4);
    return k;
}

int psdChannelPlane(int id)
{
    // File ids 0, 1 and 2 are red, green and blue; they map to planes 2, 1 and 0 of the image, and
    // transparency (-1) maps to plane 3.
    switch (id) {
    case 2: return 0;
    case 1: return 1;
    case 0: return 2;
    case -1: return 3;
    default: return -1;
    }
}

namespace {

// Only the last path component is used, for the progress title; an empty path gives an empty name.
std::string fileTitle(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The warning of the failed layers: the one by its name, several by their count.
std::string failedLayersText(const std::vector<SLayerFailure>& failed)
{
    // One failure is reported by its name and code; several are reported by their count and the
    // code of the last one.
    if (failed.size() == 1) return fmtSD(zbStr::S_PSD_READ_ERROR, failed[0].name, failed[0].code);
    char buf[512];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_PSD_READ_ERRORS),
                  zbRes::loadString(zbStr::S_PSD_LAYER).c_str(), int(failed.size()), failed.back().code);
    return buf;
}

int readBytes(const uint8_t* data, size_t size, SPsdImport& out, const std::string& path, CBudget& budget,
              const SImportLimits& limits)
{
    SPsdFile f;
    // Layer channels decode straight into the layer images, one band of rows
    // at a time; a canvas beyond the paper's limits is refused before any of
    // it is had.
    const int rc = readPsd(data, size, f, true, zbiFile::kMaxPaperSide);
    if (rc != PSD_OK) return rc;
    // The canvas the paper will need is granted extra room and then held, and the merged planes
    // are held too; both are subtracted again when heldBytes is reported.
    const int64_t canvas = SImportLimits::canvasBytes(f.width, f.height);
    budget.grant(limits.canvasGrant(size, canvas));
    budget.hold(canvas);
    int64_t planes = 0;
    for (const auto& m : f.merged) planes += int64_t(m.size());
    budget.hold(planes);
    const int cc = f.colourChannels(), alpha = f.mergedAlpha ? 1 : 0;
    // One step per layer (at least 1, for the composite) plus one per extra channel beyond colour
    // and merged alpha. For example, 3 layers and 6 RGB channels with merged alpha give 3 + 2 = 5.
    const int32_t steps = std::max<int32_t>(int32_t(f.layers.size()), 1) + std::max(int(f.channels) - cc - alpha, 0);
    const std::string image = zbRes::loadString(zbStr::S_PSD_IMAGE);
    char title[512];
    std::snprintf(title, sizeof title, zbRes::loadStr(zbStr::S_PSD_LOAD_TITLE), image.c_str(), fileTitle(path).c_str());
    auto prog = progDlg::openProgressDlg(steps, title, "");
    SPsdImport r;
    r.width = f.width;
    r.height = f.height;
    r.dpi = f.dpi;
    if (f.layers.empty()) {
        prog->setMsg2(fmt1(zbStr::S_PSD_LOADING, image));
        int code = PSD_OK;
        auto ld = readComposite(f, code, budget);
        // A failed composite fails the whole import; nothing in r is kept.
        if (!ld) return code;
        budget.hold(heldBy(*ld));
        // The composite is the only layer, so its thumbnail is made at once.
        makeThumbnail(*ld);
        r.layers.push_back(std::move(ld));
        prog->incStep(1);
    } else {
        prog->setMsg2(fmt1(zbStr::S_PSD_LOADING, zbRes::loadString(zbStr::S_PSD_LAYER)));
        int32_t read = 0;
        std::vector<CLayerData*> thumbnails;  // a layer that read nothing keeps its fresh one
        for (size_t i = 0; i < f.layers.size(); ++i) {
            int code = PSD_OK;
            // Indices count only the layers kept, so a layer that could not be made does not leave
            // a gap.
            const int32_t index = int32_t(r.layers.size());
            auto ld = readLayer(f, f.layers[i], index, code, budget);
            if (ld) {
                budget.hold(heldBy(*ld));
                prog->setMsg2(fmt1(zbStr::S_PSD_LOADING, ld->title));
            }
            prog->incStep(1);
            if (code != PSD_OK) {
                const std::string name = ld ? ld->title
                                         : f.layers[i].name.empty() ? madeUpName(index, f.layers[i].layerId)
                                                                    : zbFile::utf16ToUtf8(f.layers[i].name);
                // The failure records the file's own layer position, which can differ from index.
                r.failedLayers.push_back({int32_t(i), name, code});
            }
            // A layer with PSD_ERR_NO_LAYER is kept in r but counted as failed, and its thumbnail
            // is not redrawn.
            if (code == PSD_OK) {
                ++read;
                thumbnails.push_back(ld.get());
            }
            if (ld) r.layers.push_back(std::move(ld));
        }
        // If not one layer was read fully, the file is refused even though some layers were made.
        if (read == 0) return PSD_ERR_NO_LAYER;
        for (CLayerData* ld : thumbnails) makeThumbnail(*ld);
        // Said once: a file of many broken layers stacked a box per layer.
        if (!r.failedLayers.empty()) r.warnings.push_back(failedLayersText(r.failedLayers));
    }
    const int32_t n = int32_t(r.layers.size());
    // A target outside the layers read falls back to the top layer.
    r.activeLayer = f.targetLayer >= 0 && f.targetLayer < n ? f.targetLayer : n - 1;
    // The counter the file kept, else one past the layers' count.
    r.layerCaptionCounter = f.captionCounterPlusOne >= 1 ? f.captionCounterPlusOne - 1 : n - 1;
    // Masks are read only when there are channels beyond colour and merged alpha.
    if (int(f.channels) > cc + alpha) {
        prog->setMsg2(fmt1(zbStr::S_PSD_LOADING, zbRes::loadString(zbStr::S_PSD_CHANNEL)));
        r.maskCode = readMasks(f, r, *prog, budget);
        // A mask failure becomes a warning; the layers stay imported.
        if (r.maskCode != PSD_OK)
            r.warnings.push_back(fmtSD(zbStr::S_PSD_READ_ERROR, zbRes::loadString(zbStr::S_PSD_MASK), r.maskCode));
    }
    r.maskCaptionCounter = int32_t(r.masks.size());
    // A final check catches a block failure that happened after the last hold.
    budget.check(0);
    // heldBytes counts only the layers and masks kept.
    r.heldBytes = budget.held() - planes - canvas;
    out = std::move(r);
    return PSD_OK;
}

// Memory that runs out, and a file that would hold more than it may, refuse
// the whole file: nothing of it is kept and nothing is shown here.
int importBytes(const uint8_t* data, size_t size, SPsdImport& out, const std::string& path,
                const SImportLimits& limits)
{
    // out is cleared before reading, so that no earlier import leaks into this one.
    out = SPsdImport{};
    int rc = PSD_OK;
    try {
        // The limit grows with the file's size.
        CBudget budget(limits.budget(size));
        rc = readBytes(data, size, out, path, budget, limits);
    } catch (const Overspent&) {
        rc = PSD_ERR_COST;
    } catch (const OutOfBlocks&) {
        rc = PSD_ERR_MEMORY;
    } catch (const std::bad_alloc&) {
        rc = PSD_ERR_MEMORY;
    }
    if (rc != PSD_OK) {
        // Clearing out again frees every layer and mask made before the failure.
        out = SPsdImport{};
        return rc;
    }
    // Warnings are shown only for an import that succeeds.
    for (const std::string& w : out.warnings) zbConfig::showWarning(w);
    return PSD_OK;
}

}  // namespace

int importPSD(const uint8_t* data, size_t size, SPsdImport& out, const SImportLimits& limits)
{
    return importBytes(data, size, out, "", limits);
}

int importPSD(const std::string& path, SPsdImport& out, const SImportLimits& limits)
{
    out = SPsdImport{};
    std::error_code ec;
    // The error_code form does not throw; a path that is missing or not a regular file is refused
    // before it is opened.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return PSD_ERR_MISSING;
    std::ifstream in(path, std::ios::binary);
    if (!in) return PSD_ERR_HANDLE;
    std::vector<uint8_t> bytes;
    try {
        // The whole file is read into memory; running out of memory here gives the memory code.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
    return importBytes(bytes.data(), bytes.size(), out, path, limits);
}

int putIntoPaper(SPsdImport& in, const std::string& fileName, TPaper& paper, TFlowImage* flow)
{
    // Masks are removed before the paper is recreated, so the imported ones replace them.
    if (paper.maskMngr) paper.maskMngr->deleteAll();
    // The canvas and its layers are transparent; the layer it makes gives way
    // to the file's. The reader checked the size: only memory refuses it.
    if (!paper.EventEditCreate(fileName, flow, in.width, in.height, in.dpi > 0 ? in.dpi : 72, true, true))
        return PSD_ERR_MEMORY;
    // Layers made by the create call are removed, so the file's layers stand alone.
    paper.layerMngr->deleteAll();
    for (auto& ld : in.layers) {
        const int32_t at = paper.getLayerCount();
        // On the first insert that fails, the function returns; layers not yet inserted stay owned
        // by in and are freed with it.
        if (paper.layerMngr->insertLayer(at, ld.get()) < 0) return PSD_ERR_LAYER;
        // Ownership passes to the paper only after a successful insert.
        ld.release();
    }
    in.layers.clear();
    if (paper.getLayerCount() < 1) return PSD_ERR_LAYER;
    // An active index that is not valid falls back to the top layer.
    const int32_t active = paper.isIndexValid(in.activeLayer) ? in.activeLayer : paper.MaxLayer();
    paper.EventLayerActive(flow, active);
    paper.layerMngr->totalNum = in.layerCaptionCounter;

    if (paper.maskMngr) {
        CMaskMngr& mm = *paper.maskMngr;
        int32_t kept = 0;
        for (auto& md : in.masks) {
            // Masks are appended in order; the first that fails ends the loop with one warning,
            // and the rest are freed by the clear below.
            if (mm.insertAt(mm.getMaskCount(), md.get()) < 0) {
                zbConfig::showWarning(
                    fmtSD(zbStr::S_PSD_READ_ERROR, zbRes::loadString(zbStr::S_PSD_MASK), PSD_ERR_MASK_APPEND));
                break;
            }
            md.release();
            ++kept;
        }
        in.masks.clear();
        mm.renumberIndex();
        // With no mask kept, the counter restarts at 0 and one fresh mask is made current.
        if (kept == 0) {
            mm.resetTotalNum(0);
            mm.insertMask(0);
            mm.setCurIndex(0);
        } else {
            // The counter never drops below the number of masks kept.
            mm.totalNum = std::max(in.maskCaptionCounter, kept);
            // One more mask is inserted at index kept, and what insertMask returns becomes the
            // current index.
            mm.setCurIndex(mm.insertMask(kept));
        }
        paper.eventMaskVisible(true, false);
        paper.eventMaskEnable(true, false);
    }
    paper.UpdateVRAM(true, true);
    return PSD_OK;
}

int importPSD(const std::string& path, TPaper& paper)
{
    SPsdImport in;
    if (const int rc = importPSD(path, in); rc != PSD_OK) return rc;
    // Without an owning window there is no flow image to pass.
    TFlowImage* flow = paper.m_ownerDW ? paper.m_ownerDW->flowImage() : nullptr;
    try {
        // An allocation failure while filling the paper gives the memory code; whatever in still
        // owns is freed when in goes out of scope.
        return putIntoPaper(in, path, paper, flow);
    } catch (const std::bad_alloc&) {
        return PSD_ERR_MEMORY;
    }
}

namespace {
// The flat image costs the canvas whatever the file holds: no budget here
// beyond memory itself.
std::unique_ptr<TMTC> mergedOf(const SPsdFile& f)
{
    int code = PSD_OK;
    std::unique_ptr<CLayerData> ld;
    try {
        // With no byte limit, only a block failure or bad_alloc can stop the read.
        CBudget budget(INT64_MAX);
        ld = readComposite(f, code, budget);
    } catch (const OutOfBlocks&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!ld) return nullptr;
    auto img = std::make_unique<TMTC>(f.width, f.height);
    if (!img->isEnable()) return nullptr;
    std::vector<uint8_t> row(size_t(f.width));
    // Each plane p of the layer image goes to byte p of every four-byte pixel, so the byte order
    // follows the plane order.
    for (int32_t y = 0; y < f.height; ++y)
        for (int p = 0; p < 4; ++p) {
            ld->imageTC->getLine(0, y, p, row.data(), f.width);
            uint8_t* d = img->seek(0, y) + p;
            for (int32_t x = 0; x < f.width; ++x) d[size_t(x) * 4] = row[size_t(x)];
        }
    return img;
}
}  // namespace

std::unique_ptr<TMTC> mergedImage(const uint8_t* data, size_t size, int* dpi)
{
    SPsdFile f;
    if (readPsd(data, size, f) != PSD_OK) return nullptr;
    auto img = mergedOf(f);
    if (img && dpi) *dpi = f.dpi;
    return img;
}

std::unique_ptr<TMTC> previewImage(const uint8_t* data, size_t size, sSize& docSize)
{
    SPsdFile f;
    if (readPsd(data, size, f) != PSD_OK) return nullptr;
    docSize = sSize{f.width, f.height};
    // With no stored thumbnail, the full merged image serves as the preview.
    if (f.thumbWidth <= 0) return mergedOf(f);
    auto img = std::make_unique<TMTC>(f.thumbWidth, f.thumbHeight);
    if (!img->isEnable()) return nullptr;
    for (int32_t y = 0; y < f.thumbHeight; ++y)
        for (int32_t x = 0; x < f.thumbWidth; ++x) {
            const uint8_t* s = &f.thumbRGB[(size_t(y) * size_t(f.thumbWidth) + size_t(x)) * 3];
            uint8_t* d = img->seek(x, y);
            // The stored thumbnail is RGB; it is written as BGR with opaque alpha.
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        }
    return img;
}

// ---- export ----------------------------------------------------------------

int buildPsdFile(SPsdExport& src, SPsdFile& f, progDlg::TProgressDlg* prog)
{
    f = SPsdFile{};
    // A merged image is required, and the size must pass both sizeFits and kMaxSide.
    if (!src.merged || !sizeFits(src.width, src.height) || src.width > kMaxSide || src.height > kMaxSide)
        return PSD_ERR_RANGE;
    const int32_t W = src.width, H = src.height;
    f.width = W;
    f.height = H;
    f.dpi = src.dpi;
    f.mode = PSD_MODE_RGB;
    f.depth = 8;
    f.saveVersion = src.saveVersion;
    f.targetLayer = src.activeLayer;
    // The counter is stored plus one, and 0 marks a negative one; import undoes this.
    f.captionCounterPlusOne = src.layerCaptionCounter >= 0 ? src.layerCaptionCounter + 1 : 0;

    for (const CLayerData* ld : src.layers) {
        // Null layers and layers without an image are skipped and write no channels.
        if (!ld || !ld->imageTC) continue;
        if (prog) prog->setMsg2(fmt1(zbStr::S_PSD_SAVING, ld->title));
        SPsdLayer L;
        const sRect r = ld->getLayerRect();
        L.left = r.x0;
        L.top = r.y0;
        L.right = r.x1;
        L.bottom = r.y1;
        // The file's layer id is uniqueID + 1.
        L.layerId = ld->uniqueID + 1;
        if (ld->ditherEnable) {
            std::memcpy(L.blendKey.data(), kDissolve, 4);
            // A dithered layer is written as dissolve, with its dither value as opacity, mirroring
            // import.
            L.opacity = ld->dither;
        } else {
            L.blendKey = layerModeToBlendKey(ld->mode);
            L.opacity = ld->trans;
        }
        L.clipping = ld->underLyrClip ? 1 : 0;
        // 0x08 is always set; 0x02 marks a hidden layer and 0x01 a protected mask.
        L.flags = uint8_t(0x08 | (ld->visible ? 0 : 0x02) | (ld->maskProtected ? 0x01 : 0));
        std::u16string name = zbFile::utf8ToUtf16(ld->title);
        // Names are cut to 255 UTF-16 units.
        if (name.size() > 255) name.resize(255);
        L.name = name;
        const int32_t w = L.width(), h = L.height();
        // The four channels are transparency, red, green and blue; each takes w bytes per row from
        // column 0 of the layer image, for h rows.
        for (int id : {-1, 0, 1, 2}) {
            SPsdChannel ch;
            ch.id = int16_t(id);
            ch.data.resize(size_t(w) * size_t(h));
            for (int32_t y = 0; y < h; ++y)
                ld->imageTC->getLine(0, y, psdChannelPlane(id), ch.data.data() + size_t(y) * size_t(w), w);
            L.channels.push_back(std::move(ch));
        }
        ld->imageTC->shrinkMemory();
        f.layers.push_back(std::move(L));
        if (prog) prog->incStep(1);
    }

    // The colours of the merged image.
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> plane(size_t(W) * size_t(H));
        // k 0 is red, which is byte 2 of a BGRA pixel.
        const int p = 2 - k;
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* s = src.merged->seek(0, y);
            uint8_t* d = plane.data() + size_t(y) * size_t(W);
            for (int32_t x = 0; x < W; ++x) d[x] = s[x * 4 + p];
        }
        f.merged.push_back(std::move(plane));
    }
    // Masks up to the last that holds an image; the rest of a full paper is reported.
    int32_t last = -1;
    // Masks after the last one holding an image are not written; blank masks before it are written
    // as empty planes.
    for (size_t i = 0; i < src.masks.size(); ++i)
        if (src.masks[i] && src.masks[i]->hasMask()) last = int32_t(i);
    const int32_t room = kMaxMergedChannels - 3;
    // Only 21 masks fit beside the three colour channels. For example, a last index of 24 asks for
    // 25, writes 21 and reports 4 dropped.
    const int32_t n = std::min(last + 1, room);
    src.droppedMasks = std::max(0, last + 1 - room);
    for (int32_t i = 0; i < n; ++i) {
        const CMaskData* md = src.masks[size_t(i)];
        if (prog && md) prog->setMsg2(fmt1(zbStr::S_PSD_SAVING, md->title));
        // The plane starts at zero, so null masks, masks without an image, and paper pixels the
        // mask does not cover all stay 0.
        std::vector<uint8_t> plane(size_t(W) * size_t(H), 0);
        if (md && md->hasMask()) {
            // The mask image's pixel (x + viewPos.x, y + viewPos.y) lies on paper pixel (x, y).
            const int32_t mw = md->maskTC->imageSize.x, mh = md->maskTC->imageSize.y;
            // For example, a viewPos.x of 5, a mask width of 100 and W of 120 give columns 0..94.
            const int32_t x0 = std::max(0, -md->viewPos.x), x1 = std::min(W, mw - md->viewPos.x);
            for (int32_t y = 0; y < H; ++y) {
                const int32_t my = y + md->viewPos.y;
                // Paper rows outside the mask, or an empty column range, leave that row at 0.
                if (my < 0 || my >= mh || x1 <= x0) continue;
                md->maskTC->getLine(x0 + md->viewPos.x, my, plane.data() + size_t(y) * size_t(W) + x0, x1 - x0);
            }
        }
        f.merged.push_back(std::move(plane));
        f.alphaNames.push_back(md ? zbFile::utf8ToUtf16(md->title) : std::u16string());
        if (prog) prog->incStep(1);
    }
    // The channel count is 3 plus the masks written.
    f.channels = uint16_t(f.merged.size());

    // The preview: the merged image fitted into 128 x 128, its width a multiple of 4.
    int32_t pw = W, ph = H;
    if (pw > 128 || ph > 128) {
        if (W >= H) {
            pw = 128;
            // For example, 1000 x 300 gives 128 x 38, and 300 x 1000 gives 38 x 128, with the
            // width then rounded up to 40.
            ph = std::max<int32_t>(1, int32_t(int64_t(H) * 128 / W));
        } else {
            ph = 128;
            pw = std::max<int32_t>(1, int32_t(int64_t(W) * 128 / H));
        }
    }
    pw = (pw + 3) / 4 * 4;
    TMTC prev(pw, ph);
    if (prev.isEnable()) {
        // The preview is filled with white first, and scaling uses white as its background.
        prev.fillAllRGBA(0xFFFFFFFFu);
        // If scaling fails, thumbWidth stays 0, no thumbnail is written, and the build still
        // succeeds.
        if (gutil::scaleImageToFit(&prev, src.merged, false, 0xFFFFFFFFu)) {
            f.thumbWidth = pw;
            f.thumbHeight = ph;
            f.thumbRGB.resize(size_t(pw) * size_t(ph) * 3);
            for (int32_t y = 0; y < ph; ++y)
                for (int32_t x = 0; x < pw; ++x) {
                    const uint8_t* s = prev.seek(x, y);
                    uint8_t* d = &f.thumbRGB[(size_t(y) * size_t(pw) + size_t(x)) * 3];
                    // Pixels are stored in RGB order.
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                }
        }
    }
    return PSD_OK;
}

int exportPSD(const std::string& path, SPsdExport& src, bool overwrite)
{
    std::error_code ec;
    // Without overwrite, an existing file refuses the export.
    if (!overwrite && std::filesystem::exists(path, ec)) return PSD_ERR_CREATE;
    const std::string image = zbRes::loadString(zbStr::S_PSD_IMAGE);
    char title[512];
    std::snprintf(title, sizeof title, zbRes::loadStr(zbStr::S_PSD_SAVE_TITLE), image.c_str(), fileTitle(path).c_str());
    // One step per layer and per mask, whether or not it is written.
    auto prog = progDlg::openProgressDlg(int32_t(src.layers.size() + src.masks.size()), title, "");
    SPsdFile f;
    int rc = buildPsdFile(src, f, prog.get());
    if (rc != PSD_OK) return rc;
    // droppedMasks is set by buildPsdFile, so the warning comes after the build.
    if (src.droppedMasks > 0) {
        char buf[256];
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_PSD_MASKS_DROPPED), int(src.droppedMasks));
        zbConfig::showWarning(buf);
    }
    auto s = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!s) return PSD_ERR_OPEN;
    rc = writePsd(*s, f);
    if (rc != PSD_OK) {
        // A write that fails discards the stream, and the commit is skipped.
        s->Discard();
        return rc;
    }
    return s->Commit() ? PSD_OK : PSD_ERR_WRITE;
}

int exportPSD(const std::string& path, const TPaper& paper, int saveVer, bool overwrite)
{
    SPsdExport src;
    src.width = paper.m_paperSize.x;
    src.height = paper.m_paperSize.y;
    // A DPI of zero or less is written as 72.
    src.dpi = paper.m_paperDPI > 0 ? paper.m_paperDPI : 72;
    src.saveVersion = saveVer;
    src.activeLayer = paper.ActiveLayer();
    src.layerCaptionCounter = paper.layerMngr ? paper.layerMngr->totalNum : 0;
    // The layer and mask pointers are only borrowed for the export.
    for (int32_t i = 0; i < paper.getLayerCount(); ++i) src.layers.push_back(paper.getLayerData(i));
    if (paper.maskMngr)
        for (int32_t i = 0; i < paper.maskMngr->getMaskCount(); ++i) src.masks.push_back(paper.maskMngr->getMask(i));
    TMTC white;
    const TMTC* view = paper.m_vram.get();
    // Without a view of the paper's size, the merged image is plain white.
    if (!view || view->m_dwWidth != src.width || view->m_dwHeight != src.height) {
        white.Resize(src.width, src.height);
        white.fillAllRGBA(0xFFFFFFFFu);
        view = &white;
    }
    src.merged = view;
    return exportPSD(path, src, overwrite);
}

}  // namespace psdExchange
