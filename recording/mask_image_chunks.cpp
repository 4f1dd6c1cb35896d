/*
 * Writes and reads mask chunks and the document thumbnail of a chunked stream. A mask chunk is an
 * 8-byte tag-and-length head, a fixed record of kRecordBytes and the mask's name, followed by
 * block data for image masks. Any save failure rolls the stream back to where the chunk began.
 * Reading builds a CMaskData from the record, fills its blocks and appends it to the paper's mask
 * manager. The thumbnail is a shrunken copy of the paper's VRAM written as an image chunk, which
 * the readers find again by walking chunks.
 */
#include "recording/mask_image_chunks.h"

#include <cstring>
#include <exception>
#include <vector>

#include "brush/pen_file.h"
#include "document/mask_data.h"
#include "document/paper.h"
#include "document/progress_dlg.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "raster/mtc_transform.h"
#include "recording/block_run_chunk.h"
#include "recording/chunk_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace zbiFile {

using zbFile::get16;
using zbFile::get32;
using zbFile::put16;
using zbFile::put32;

namespace {

constexpr char kTagMask[4] = {'L', 'M', 'S', 'K'};
constexpr int32_t kMaskUnit = 64;
// The thumbnail's scramble parameters: group length, key, stride, tail.
constexpr uint8_t kThumbScramble[4] = {7, 0x5A, 2, 4};

std::vector<uint8_t> maskChunkBytes(const sSize& paperSize, const CMaskData& md)
{
    uint16_t nameLength = 0;
    const std::vector<uint8_t> name = chunkNameBytes(md.title, nameLength);
    // The length field counts the record and the name but not the 8-byte head.
    std::vector<uint8_t> b(8 + kRecordBytes + name.size(), 0);
    std::memcpy(b.data(), kTagMask, 4);
    put32(&b[4], uint32_t(kRecordBytes + name.size()));
    uint8_t* h = &b[8];
    put32(h + 0, uint32_t(md.index));
    // A mask without an image writes only its index, paper size and name length. Every other
    // record byte stays zero, including the 16-bit field at offset 54 that ReadMaskChunk requires
    // to be zero.
    if (md.hasMask()) {
        const CBlockVCH& img = *md.maskTC;
        put16(h + 4, kMaskFlagImage);
        put32(h + 8, uint32_t(img.unitSize.x));
        put32(h + 12, uint32_t(img.unitSize.y));
        put32(h + 16, uint32_t(img.repSize.x));
        put32(h + 20, uint32_t(img.repSize.y));
        put32(h + 24, uint32_t(img.imageSize.x));
        put32(h + 28, uint32_t(img.imageSize.y));
        put32(h + 32, uint32_t(md.viewPos.x));
        put32(h + 36, uint32_t(md.viewPos.y));
        put32(h + 48, img.initAlpha);
    }
    put32(h + 40, uint32_t(paperSize.x));
    put32(h + 44, uint32_t(paperSize.y));
    put16(h + 52, nameLength);
    std::memcpy(&b[8 + kRecordBytes], name.data(), name.size());
    return b;
}

}  // namespace

// ---- masks ----

int SaveMaskChunk(TStream& s, const sSize& paperSize, CMaskData& md)
{
    const int64_t start = s.Position();
    int rc = ZE_OK;
    try {
        const std::vector<uint8_t> b = maskChunkBytes(paperSize, md);
        rc = s.WriteBuffer(b.data(), int64_t(b.size())) ? ZE_OK : ZE_WRITE;
        // Blocks are written only for 64-pixel-wide units, the size ReadMaskChunk insists on.
        if (rc == ZE_OK && md.hasMask())
            rc = md.maskTC->unitSize.x != kMaskUnit ? ZE_MASK_BLOCK_SIZE : blockRun::WriteMaskBlocks(s, *md.maskTC);
    } catch (const std::exception&) {
        rc = ZE_EXCEPTION;
    }
    // Any failure, thrown ones included, passes the chunk's start to zbFile::rollback.
    if (rc != ZE_OK) zbFile::rollback(s, start);
    return rc;
}

int32_t SaveMasks(TStream& s, TPaper& paper, progDlg::TProgressDlg* progress)
{
    if (!paper.maskMngr) return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < paper.maskMngr->getMaskCount(); ++i) {
        CMaskData* md = paper.maskMngr->getMask(i);
        progressOr(progress).setMsg2(formatMsg(zbStr::S_ZBI_SAVING_ITEM, md->title.c_str()));
        const int rc = SaveMaskChunk(s, paper.m_paperSize, *md);
        // A failed mask is reported and skipped. The count returned covers only the masks written,
        // while progress advances for every mask.
        if (rc == ZE_OK)
            ++written;
        else
            zbConfig::showWarning(formatMsg(zbStr::S_ZBI_ITEM_SAVE_FAILED, zbRes::loadStr(zbStr::S_ZBI_MASK),
                                            md->title.c_str(), rc));
        progressOr(progress).incStep(1);
    }
    return written;
}

int ReadMaskChunk(TStream& s, const SReadCtx& ctx, TPaper& paper, uint32_t len)
{
    try {
        if (len < kRecordBytes) return ZE_LENGTH;
        if (int64_t(len) > ctx.end - s.Position()) return ZE_PAST_END;
        uint8_t h[kRecordBytes];
        if (!s.ReadBuffer(h, sizeof h)) return ZE_READ;
        if (get16(h + 54) > 0) return ZE_VERSION;
        std::string title;
        if (const int rc = readChunkName(s, len - kRecordBytes, ctx.headerVersion, title); rc != ZE_OK) return rc;
        const bool image = (get16(h + 4) & kMaskFlagImage) != 0;
        const int32_t idx = int32_t(get32(h + 0));
        std::unique_ptr<CMaskData> md;
        if (image) {
            if (get32(h + 8) != uint32_t(kMaskUnit) || get32(h + 12) != uint32_t(kMaskUnit))
                return ZE_MASK_BLOCK_SIZE;
            const int32_t w = int32_t(get32(h + 24)), hgt = int32_t(get32(h + 28));
            // The mask's size must pass the same test as a paper size.
            if (!TPaper::isPaperSizeValid(w, hgt)) return ZE_MASK_CREATE;
            md = std::make_unique<CMaskData>(idx, w, hgt);
            // A mask constructed without an image is treated as a failed creation.
            if (!md->hasMask()) return ZE_MASK_CREATE;
            md->viewPos = TPoint{int32_t(get32(h + 32)), int32_t(get32(h + 36))};
            md->maskTC->initAlpha = get32(h + 48) & 0xFF;
        } else {
            md = std::make_unique<CMaskData>(idx);
        }
        md->title = title;
        progressOr(ctx.progress).setMsg2(formatMsg(zbStr::S_ZBI_LOADING_ITEM, title.c_str()));
        if (image) {
            // The values at offsets 16 and 20, written from repSize, go to the block reader.
            const int rc = blockRun::ReadMaskBlockRuns(s, ctx.end, *md->maskTC, int32_t(get32(h + 16)),
                                                       int32_t(get32(h + 20)));
            if (rc != ZE_OK) return rc;
            md->maskTC->shrinkMemory();
        }
        // Checked only after the blocks are read, so the chunk's bytes are consumed even when the
        // paper has no mask list.
        if (!paper.maskMngr) return ZE_NO_MASK_LIST;
        md->makePreview(paper.m_paperSize.x, paper.m_paperSize.y);
        paper.maskMngr->renumberIndex();
        if (paper.maskMngr->insertAt(paper.maskMngr->getMaskCount(), md.get()) < 0) return ZE_MASK_APPEND;
        // Released only after a successful insert, so every earlier return deletes the mask.
        md.release();
        paper.maskMngr->renumberIndex();
        progressOr(ctx.progress).incStep(1);
        return ZE_OK;
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

// ---- thumbnail ----

sSize thumbnailSize(int32_t w, int32_t h)
{
    if (w == h) return sSize{kThumbSide, kThumbSide};
    // Example: a 2000 x 4000 paper gets a thumbnail kThumbSide high and kThumbSide / 2 wide. The
    // 64-bit product keeps w * kThumbSide from overflowing, and max lifts a quotient of 0 to 1 for
    // very narrow papers.
    if (h > w) return sSize{std::max<int32_t>(1, int32_t(int64_t(w) * kThumbSide / h)), kThumbSide};
    return sSize{kThumbSide, std::max<int32_t>(1, int32_t(int64_t(h) * kThumbSide / w))};
}

int SaveThumbnail(TStream& s, TPaper& paper, bool scrambled)
{
    const int64_t start = s.Position();
    int rc = ZE_OK;
    try {
        const sSize sz = thumbnailSize(paper.m_paperSize.x, paper.m_paperSize.y);
        TMTC thumb(sz.x, sz.y);
        if (!thumb.isEnable() || !paper.m_vram) return ZE_MEMORY;
        // A dirty VRAM is brought up to date before it is shrunk, and drawOptionalImage is called
        // again afterwards.
        const bool grid = paper.isVramDirty();
        if (grid) paper.UpdateVRAM(false, false);
        mtcTransform::FilterSmallenHQ(*paper.m_vram, thumb);
        thumb.setAlphaAll(255);
        if (grid) paper.drawOptionalImage();
        std::vector<uint8_t> px(size_t(sz.x) * size_t(sz.y) * 4);
        // Rows are copied one at a time through seek and packed with no gaps into width * height *
        // 4 bytes.
        for (int32_t y = 0; y < sz.y; ++y) std::memcpy(&px[size_t(y) * sz.x * 4], thumb.seek(0, y), size_t(sz.x) * 4);
        zbFile3::SImageDesc d;
        d.kind = scrambled ? 2 : 1;
        d.format = 0;
        if (scrambled) std::memcpy(d.param, kThumbScramble, 4);
        d.srcW = paper.m_paperSize.x;
        d.srcH = paper.m_paperSize.y;
        d.width = sz.x;
        d.height = sz.y;
        rc = zbFile3::writeImageChunk(s, d, px.data(), px.size());
    } catch (const std::exception&) {
        rc = ZE_EXCEPTION;
    }
    if (rc != ZE_OK) zbFile::rollback(s, start);
    return rc;
}

int FindThumbnailChunk(TStream& s, int64_t end, std::unique_ptr<TMTC>& out)
{
    out.reset();
    while (s.Position() < end) {
        const int64_t start = s.Position();
        uint8_t head[8 + 40];
        // Every chunk starts with a 4-byte tag and a 32-bit length of the bytes that follow those
        // 8.
        if (end - start < 8 || !s.ReadBuffer(head, 8)) return ZE_READ;
        const uint32_t len = get32(head + 4);
        if (std::memcmp(head, "LTNL", 4) == 0) {
            if (end - start < int64_t(sizeof head) || !s.ReadBuffer(head + 8, 40)) return ZE_READ;
            // Only an LTNL chunk whose 16-bit field at head offset 10 is zero is taken. It is read
            // again from its start, limited to the bytes left before end.
            if (get16(head + 10) == 0) {
                s.SetPosition(start);
                zbFile3::SImageDesc d;
                int64_t used = 0;
                return zbFile3::readImageChunk32(s, end - start, d, out, used);
            }
        }
        // Other chunks are skipped by their length: one at 100 with length 52 leads to 160. A skip
        // past end gives ZE_PAST_END.
        const int64_t next = start + 8 + int64_t(len);
        if (next > end) return ZE_PAST_END;
        if (!s.SetPosition(next)) return ZE_SEEK;
    }
    // Reaching end without a thumbnail returns ZE_OK with out empty.
    return ZE_OK;
}

int ReadZBIThumbnail(const std::string& fileName, std::unique_ptr<TMTC>& out, sSize* paperSize)
{
    out.reset();
    std::unique_ptr<TFileStream> f;
    if (const int rc = penFile::openSetFile(fileName, f); rc != ZE_OK) return rc;
    try {
        SPaperHeader ph;
        if (const int rc = readPaperHeader(*f, ph); rc != ZE_OK) return rc;
        // The paper size is given as soon as the header is read, even if no thumbnail is then
        // found.
        if (paperSize) *paperSize = sSize{ph.width, ph.height};
        // The search runs from just after the paper header to the end of the file.
        return FindThumbnailChunk(*f, f->Size(), out);
    } catch (const std::exception&) {
        return ZE_EXCEPTION;
    }
}

}  // namespace zbiFile
