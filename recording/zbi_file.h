// The native document file (.zbi): a paper header chunk, the thumbnail, one
// layer chunk per layer (bottom up) each followed by its block runs, one mask
// chunk per mask with its block runs, then the event section. Every chunk has
// the shared framing of recording/chunk_file.h.
//
// Saving writes a temporary file beside the target and renames it over the
// target only when every write went through; a failed write leaves the old
// file as it was and answers false.
//
// Loading trusts nothing in the file: every chunk length is checked against
// the file size, every count and size against the paper's grid and the
// core's limits, before anything is allocated. A layer or mask whose chunks
// fail is not added; a layer whose block runs fail keeps the blocks read
// before the failure, so a damaged file opens with what could be read. The
// user is told once, in one box listing every failed chunk's "(err=%d)" code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;
class TPaper;
class CLayerData;

namespace progDlg {
class TProgressDlg;
}

namespace zbiFile {

// The document file's error codes (shared by the mask, image, block-run and
// event chunks).
enum : int {
    ZE_OK = 0,
    ZE_MEMORY = 1,
    ZE_OUTSIDE_SECTION = 2,
    ZE_EXCEPTION = 3,
    ZE_MISSING = 4,
    ZE_OPEN = 6,
    ZE_WRITE = 8,
    ZE_READ = 9,
    ZE_SEEK = 10,
    ZE_PAST_END = 11,
    ZE_VERSION = 12,
    ZE_PAPER_SIZE = 13,
    ZE_TAG = 16,
    ZE_LENGTH = 17,
    ZE_THUMBNAIL = 19,
    ZE_LAYER_CREATE = 21,
    ZE_BLOCK_SIZE = 22,
};

// Section flags of saveZBI (the low bits of the header flags).
constexpr uint32_t kSecLayers = 0x0001;
constexpr uint32_t kSecMasks = 0x0002;
constexpr uint32_t kSecThumbnail = 0x0004;
constexpr uint32_t kSecEvents = 0x0008;
constexpr uint32_t kFlagVisMask = 0x0010;
constexpr uint32_t kFlagEnbMask = 0x0020;
constexpr uint32_t kFlagCanvasHidden = 0x0040;
constexpr uint32_t kFlagBGPattern = 0x0080;
constexpr uint32_t kFlagLayerFields = 0x0100;
constexpr uint32_t kFlagMaskFields = 0x0200;

constexpr uint32_t kPaperHeaderBytes = 56;
constexpr uint32_t kRecordBytes = 72;  // the layer and mask headers
constexpr int32_t kMaxPaperSide = 10000;

struct SPaperHeader {
    int32_t width = 0, height = 0;
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t canvasColor = 0;
    int16_t activeLayer = 0, activeMask = 0;
    uint16_t dpi = 0;
    int16_t layerCount = 0, layerTotal = 0, maskCount = 0, maskTotal = 0;
};

// What the readers of one file share: the header version (names are 8-bit
// text up to version 1), the end of the file, the progress window.
struct SReadCtx {
    uint32_t headerVersion = 2;
    int64_t end = 0;
    progDlg::TProgressDlg* progress = nullptr;  // never nullptr while reading
    int* firstFailure = nullptr;  // receives the chunk loop's first failing code
    std::vector<std::string>* warnings = nullptr;  // gathers the warnings; nullptr shows each at once
};

// A text of the string table formatted printf-style; the file name without
// its folder.
std::string formatMsg(int id, ...);
std::string baseName(const std::string& path);
// p, or a window that shows nothing when p is nullptr.
progDlg::TProgressDlg& progressOr(progDlg::TProgressDlg* p);

// The paper's header chunk for the sections.
int writePaperHeader(TStream& s, const TPaper& paper, uint32_t sections);
// Reads and checks the header chunk: 9, 16, 17, 12, 13.
int readPaperHeader(TStream& s, SPaperHeader& h);

// The name as stored after a layer or mask header: UTF-16LE characters and
// the low byte of the terminator (nameLength bytes), then 1 or 3 zeros.
std::vector<uint8_t> chunkNameBytes(const std::string& utf8, uint16_t& nameLength);
// The title in the n bytes after a record: UTF-16LE from header version 2,
// else 8-bit text, up to the first zero; 1, 9 or 0.
int readChunkName(TStream& s, uint32_t n, uint32_t headerVersion, std::string& utf8);

// The 72-byte header and the title of a layer or mask chunk whose head was
// just read (len: its length field), the header's version at most maxVersion:
// 17, 11, 9, 12, 1 or 0.
int readRecordChunk(TStream& s, const SReadCtx& ctx, uint32_t len, uint32_t maxVersion, uint8_t (&h)[kRecordBytes],
                    std::string& title);
// Runs write; on a code or an exception (3) the stream is cut back to where
// it stood.
int writeRollingBack(TStream& s, const std::function<int()>& write);
// Saves every item of a list with save(i), naming it on the progress window;
// a failing item is reported with the kind's caption and the next one
// follows. Answers how many were written.
int32_t saveEach(int32_t count, progDlg::TProgressDlg* progress, int kindId,
                 const std::function<const std::string&(int32_t)>& titleOf, const std::function<int(int32_t)>& save);

// The whole LLYR chunk of a layer (head, header, name, padding); extraFlags
// are or-ed into the header's flags (the clipboard's copy sets 0x0040).
std::vector<uint8_t> layerChunkBytes(const CLayerData& ld, uint16_t extraFlags = 0);
// The layer's chunk and its block runs; on failure the stream is cut back.
int saveLayerChunk(TStream& s, CLayerData& ld);
// The layer chunk whose head was just read (len: its length field) and the
// block runs after it; once created the layer stays, with the blocks read
// before a failing run.
int readLayerChunk(TStream& s, const SReadCtx& ctx, TPaper& paper, uint32_t len);

// The sections into a stream (no atomic replacement); the result as saveZBI.
bool writeZBI(TStream& s, TPaper& paper, uint32_t sections, const std::string& displayName);
bool saveZBI(const std::string& fileName, TPaper& paper, uint32_t sections);

// Loads the file into a paper made for it (its window gives the work image).
// A header error (4, 6, 9, 12, 13, 16, 17) before anything is created, or 3;
// else 0: the document is finished with what could be read, and chunkCode
// receives the first failing chunk's code (the one shown in the warning).
int loadZBI(const std::string& fileName, TPaper& paper, int* chunkCode = nullptr);
// The chunk loop over the rest of the stream (after the header).
int readChunks(TStream& s, const SReadCtx& ctx, TPaper& paper);

}  // namespace zbiFile
