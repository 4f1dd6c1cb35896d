// The mask chunks of the native document file (LMSK and its LBMK block
// runs) and the document thumbnail (an LTNL image chunk, written through
// zbFile3 of recording/chunk_file.h), with the thumbnail finder that the
// open dialogs' preview uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/geometry.h"
#include "recording/zbi_file.h"

class TStream;
class TPaper;
class TMTC;
class CMaskData;

namespace zbiFile {

enum : int {
    ZE_NO_MASK_LIST = 28,
    ZE_MASK_CREATE = 29,
    ZE_MASK_BLOCK_SIZE = 30,
    ZE_MASK_APPEND = 35,
};

constexpr uint16_t kMaskFlagImage = 0x0001;
constexpr int32_t kThumbSide = 256;

// Every mask of the paper in list order; answers how many were written. A
// failing mask is cut back and reported, and the next one follows.
int32_t SaveMasks(TStream& s, TPaper& paper, progDlg::TProgressDlg* progress);
// One mask chunk and its runs; on failure the stream is cut back.
int SaveMaskChunk(TStream& s, const sSize& paperSize, CMaskData& md);
// The mask chunk whose head was just read; the mask joins the paper's list
// only when whole.
int ReadMaskChunk(TStream& s, const SReadCtx& ctx, TPaper& paper, uint32_t len);

// The thumbnail's size for a paper: fitted into 256 x 256, sides at least 1.
sSize thumbnailSize(int32_t w, int32_t h);
// The paper's view reduced to the thumbnail, opaque, as an image chunk
// (kind 2 when scrambled, else kind 1); on failure the stream is cut back.
int SaveThumbnail(TStream& s, TPaper& paper, bool scrambled);
// From the stream position to `end`: the first 32-bit image chunk; 0 with
// no image when there is none.
int FindThumbnailChunk(TStream& s, int64_t end, std::unique_ptr<TMTC>& out);
// The thumbnail of a native file and the paper size of its header.
int ReadZBIThumbnail(const std::string& fileName, std::unique_ptr<TMTC>& out, sSize* paperSize);

}  // namespace zbiFile
