// The nib set file (".psh"): a "PSST" header chunk, then one "PSHP" chunk per
// nib, an image nib's chunk followed by an image chunk holding its picture.
// The "PSHP" chunk writer and reader are shared with the brush set file.
//
// Every function answers an error code, 0 for success. Readers treat the file
// as hostile: lengths, counts and image sizes are checked before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/file_stream.h"
#include "raster/vcl_util.h"

class TStream;
class CPenShapeObj;
class CPenShapeMngr;

namespace penFile {

// Error codes of the preset files.
enum : int {
    PF_OK = 0,
    PF_ERR_MEMORY = 1,
    PF_ERR_MISSING = 4,
    PF_ERR_CREATE = 5,
    PF_ERR_OPEN = 6,
    PF_ERR_WRITE = 8,
    PF_ERR_READ = 9,
    PF_ERR_CHUNK_LONG = 10,   // a chunk longer than the rest of the file
    PF_ERR_RECORD_SHORT = 11, // a record too short for its fixed part or name
    PF_ERR_VERSION = 12,
    PF_ERR_IMAGE_KIND = 14,   // an image chunk kind other than 1 or 2
    PF_ERR_UNSUPPORTED = 15,  // an unsupported image, nib or palette kind
    PF_ERR_TAG = 16,
    PF_ERR_HEADER_LEN = 17,
    PF_ERR_BAD_ITEM = 20,     // an item to be written of an unknown kind
    PF_ERR_EMPTY = 37,        // an empty set to save, or nothing read
    PF_ERR_ADD = 48,          // a read item that cannot be added
};

constexpr uint32_t kPshpFixedBytes = 120;  // after the 8-byte chunk head

// The four scramble bytes the nib writer stores with every nib image.
constexpr uint8_t kNibScramble[4] = {0x5A, 0xC3, 0x17, 0x8E};

// --- nib chunk ("PSHP") -----------------------------------------------------

// Writes one nib, and an image nib's image chunk. On any error the stream
// goes back to where it was and is cut there. 0, 8, 14 or 20.
int writePenShapeChunk(TStream& s, const CPenShapeObj& obj);
// Reads one nib whose 8-byte chunk head was read (length: its length field).
// The stream ends after the chunk (and an image nib's image chunk) on success;
// imageBytes receives the image chunk bytes consumed, also on failure.
int readPenShapeChunk(TStream& s, uint32_t length, std::unique_ptr<CPenShapeObj>& out, int64_t& imageBytes);

// --- the set file -----------------------------------------------------------

// What the set files share: opening a set file for reading (4 when it is not
// a file, 6 when it cannot be opened), and saving through a file beside the
// target that replaces it only when write(stream) answered 0; the set then
// takes the path and is no longer modified. A set without items is not saved (37).
int openSetFile(const std::string& path, std::unique_ptr<TFileStream>& out);
template <class Set, class Write>
int saveSetFile(const std::string& path, Set& set, Write write);


int savePenShapeFile(const std::string& path, CPenShapeMngr& mngr);
// missing: receives the number of announced nibs that did not load.
int loadPenShapeFile(const std::string& path, CPenShapeMngr& mngr, bool append, int* missing = nullptr);

// ---- template ----

template <class Set, class Write>
int saveSetFile(const std::string& path, Set& set, Write write)
{
    if (set.Count() == 0) return PF_ERR_EMPTY;
    auto f = vclUtil::tryCreateFileStream(path, fmCreate | fmShareExclusive);
    if (!f) return PF_ERR_CREATE;
    if (const int rc = write(*f); rc != PF_OK) {
        f->Discard();
        return rc;
    }
    if (!f->Commit()) return PF_ERR_WRITE;
    set.setLastPath(path);
    set.setModified(false);
    return PF_OK;
}

}  // namespace penFile
