// Block-run chunks: the pixels of a tiled layer or mask image in the native
// document file, as runs of blocks in row order. A run of blocks with memory
// is stored packed (kind 1, at most 16 blocks), a run of blocks without
// memory as one 32-bit value per block (kind 2, any length).
//
// Layer images go as "LBIM" chunks of 32 x 32 sBGRA blocks, mask images as
// "LBMK" chunks of 64 x 64 byte blocks; both answer the document file's
// error codes (layers 22..26, masks 30..34, besides 1, 8, 9, 16).
//
// The reader trusts nothing of the chunk: every count and length is checked
// against the image's grid and against `end` (the file position no chunk may
// pass) before anything is allocated or stored. A failing run leaves the
// blocks of earlier runs in place.
#pragma once

#include <cstddef>
#include <cstdint>

class TStream;
class CBlockVMTC;
class CBlockVCH;

namespace blockRun {

enum : int {
    BR_OK = 0,
    BR_ERR_MEMORY = 1,
    BR_ERR_WRITE = 8,
    BR_ERR_READ = 9,
    BR_ERR_TAG = 16,
    // Layer codes; the mask codes are these + 8.
    BR_ERR_BLOCK_SIZE = 22,
    BR_ERR_EMPTY_RUN = 23,
    BR_ERR_KIND = 24,
    BR_ERR_SIZES = 25,
    BR_ERR_NO_BLOCK = 26,
    BR_MASK_SHIFT = 8,
};

constexpr uint32_t kRunHeadBytes = 40;

// The packer's work buffer (grown by the imaging library with std::realloc),
// freed when it goes out of scope.
struct SPackBuf {
    void* p = nullptr;
    size_t size = 0;
    SPackBuf() = default;
    SPackBuf(const SPackBuf&) = delete;
    SPackBuf& operator=(const SPackBuf&) = delete;
    ~SPackBuf();
};
constexpr int32_t kMaxPackedRun = 16;  // blocks with memory per kind-1 run

// All runs of the image, at the stream position. Packed runs are packed on
// worker threads, several at a time, and written in order: the bytes do not
// depend on the threads.
int writeBlockImage(TStream& s, CBlockVMTC& img);
int WriteMaskBlocks(TStream& s, CBlockVCH& img);

// Runs until repX x repY blocks are covered (the image's grid must be that
// size, else the block-size code). Reading stops at the first failing run.
// Packed runs are unpacked on worker threads straight into new block
// buffers, several runs at a time; the blocks are stored on the calling
// thread in run order, so the image and the code do not depend on the
// threads.
int readBlockRuns(TStream& s, int64_t end, CBlockVMTC& img, int32_t repX, int32_t repY);
int ReadMaskBlockRuns(TStream& s, int64_t end, CBlockVCH& img, int32_t repX, int32_t repY);

// How the writer packs and the readers unpack; tests compare one thread
// with several and cut images into small batches.
struct SConfig {
    int32_t threads = 0;          // 0: up to 8, one per hardware thread, one for every four runs at least
    int32_t batchBlocks = 16384;  // packed blocks handed to the threads together
};
SConfig& config();

}  // namespace blockRun
