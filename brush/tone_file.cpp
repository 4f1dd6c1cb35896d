/*
 * Writes and reads tone-set files. Each file is a PTST chunk with a 24-byte header (format,
 * version, pattern count and current pattern), followed by an LPAT chunk and an image chunk for
 * each pattern. Integers and floats are little-endian, packed and unpacked by the put and get
 * helpers. Writing stops at the first pattern that cannot be stored and discards the output.
 * Reading gathers the patterns it can into a list before touching the manager, and results are
 * error codes with 0 for success.
 */
#include "brush/tone_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "brush/set_load_warning.h"
#include "brush/tone_mngr.h"
#include "platform/zb_config.h"
#include "raster/file_stream.h"
#include "recording/chunk_file.h"
#include "recording/image_file.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

constexpr int kErrMissing = 4;
constexpr int kErrCreate = 5;
constexpr int kErrOpen = 6;
constexpr int kErrWrite = 8;
constexpr int kErrRead = 9;
constexpr int kErrChunkLong = 10;
constexpr int kErrChunkShort = 11;
constexpr int kErrVersion = 12;
constexpr int kErrRecord = 15;
constexpr int kErrKind = 20;
constexpr int kErrEmpty = 37;
constexpr int kErrAppend = 48;

constexpr int32_t kHeaderLen = 24;
constexpr int32_t kRecordLen = 72;
// The scramble parameters every tone image is written with.
constexpr uint8_t kScramble[4] = {7, 0x5A, 3, 4};

// Low byte first; only the low 16 bits of v are kept.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putF(uint8_t* p, float f)
{
    uint32_t v;
    // Floats are stored by their bit pattern, so getF returns exactly the value written.
    std::memcpy(&v, &f, 4);
    put32(p, v);
}
uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
float getF(const uint8_t* p)
{
    uint32_t v = get32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool skip(TStream& s, int64_t n)
{
    // Zero or negative counts move nothing and succeed.
    if (n <= 0) return true;
    int64_t to = s.Position() + n;
    return s.Seek(to, soBeginning) == to;
}

}  // namespace


namespace {

// One pattern: its LPAT chunk and image chunk.
int writePattern(TStream& s, const CPatObj& pat)
{
    // Only standard and tone patterns stored as CPat8 can be written; anything else aborts the
    // whole file.
    if (pat.objType != potStd && pat.objType != potTone) return kErrKind;
    const auto* p8 = dynamic_cast<const CPat8*>(&pat);
    if (!p8) return kErrKind;
    const bool isTone = pat.objType == potTone;
    std::u16string name = zbFile::utf8ToUtf16(pat.Fname);
    // Capping at 32767 code units keeps nameBytes, at most 65534, within the 16-bit field at r +
    // 4.
    if (name.size() > 32767) name.resize(32767);
    const uint32_t nameBytes = uint32_t(name.size() * 2);
    // Pads the name to a 4-byte boundary: 6 bytes get 2 padding bytes and 8 get none. The chunk
    // length excludes its 8-byte head, so a 6-byte name gives 72 + 6 + 2 = 80.
    const uint32_t pad = (4 - nameBytes % 4) % 4;
    std::vector<uint8_t> b(8 + kRecordLen + nameBytes + pad, 0);
    std::memcpy(b.data(), "LPAT", 4);
    put32(&b[4], kRecordLen + nameBytes + pad);
    uint8_t* r = &b[8];
    // Writes version 8, kind 1 for a tone or 0 for a standard pattern, the name's byte count, and
    // name format 2, which readPattern reads as UTF-16.
    put16(r + 0, 8);
    put16(r + 2, isTone ? 1 : 0);
    put16(r + 4, nameBytes);
    put16(r + 6, 2);
    // Flag 1 keeps genName for tones, flag 256 is set for standard patterns, and flag 2 holds
    // Fnega. makePatternFromRecord reads back flags 1 and 2.
    uint32_t flags = 0;
    if (isTone) {
        if (pat.toneAttr.genName) flags |= 1;
    } else {
        flags |= 256;
    }
    if (pat.Fnega) flags |= 2;
    put32(r + 8, flags);
    put32(r + 12, uint32_t(pat.zoom));
    put32(r + 16, uint32_t(pat.ofs.x));
    put32(r + 20, uint32_t(pat.ofs.y));
    put32(r + 24, uint32_t(pat.size.x));
    put32(r + 28, uint32_t(pat.size.y));
    // Tone parameters fill offsets 40 to 63. A standard pattern leaves them zero, like the other
    // unused bytes of the 72-byte record.
    if (isTone) {
        put32(r + 40, uint32_t(pat.toneAttr.pattern));
        putF(r + 44, pat.toneAttr.dpi);
        putF(r + 48, pat.toneAttr.line);
        putF(r + 52, pat.toneAttr.percent);
        putF(r + 56, pat.toneAttr.degree);
        put32(r + 60, uint32_t(pat.toneAttr.band));
    }
    for (size_t i = 0; i < name.size(); ++i) put16(r + kRecordLen + 2 * i, name[i]);
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kErrWrite;

    const TChannel& ch = p8->channel();
    zbFile3::SImageDesc d;
    d.kind = 2;
    d.format = isTone ? 2 : 4;
    std::memcpy(d.param, kScramble, 4);
    d.srcW = d.width = ch.m_dwWidth;
    d.srcH = d.height = ch.m_dwHeight;
    // A disabled channel passes no buffer and 0 bytes.
    return zbFile3::writeImageChunk(s, d, ch.isEnable() ? ch.m_pBuffer : nullptr,
                                    size_t(ch.isEnable() ? ch.getImageDataBytes() : 0));
}

// Reads one LPAT record (after its chunk head) and its image chunk into a new
// pattern. consumed gets the image chunk's bytes.
int readPattern(TStream& s, CToneMngr& mngr, uint32_t len, int64_t left, int64_t& consumed,
                std::unique_ptr<CPatObj>& out)
{
    consumed = 0;
    // The fixed record must fit in the chunk first, and then the name that follows it.
    if (len < uint32_t(kRecordLen)) return kErrChunkShort;
    uint8_t r[kRecordLen];
    if (!s.ReadBuffer(r, kRecordLen)) return kErrRead;
    const uint32_t nameBytes = get16(r + 4);
    if (len < kRecordLen + nameBytes) return kErrChunkShort;
    const uint16_t version = get16(r + 0), kind = get16(r + 2), nameFmt = get16(r + 6);
    // Old records hold 8-bit text in the Japanese code page.
    std::u16string wide;
    // Name formats below 2 are read as 8-bit text, and 2 or higher as UTF-16; format 3 or higher
    // is rejected only after the name has been read.
    const int nrc = nameFmt < 2 ? zbFile::readChunkAnsiString(s, nameBytes, wide)
                                : zbFile::readChunkWideString(s, nameBytes, wide);
    if (nrc) return nrc;
    // Padding and any unknown trailing bytes are skipped, so the stream stands at the image chunk
    // even when the checks below reject the record.
    if (!skip(s, int64_t(len) - kRecordLen - nameBytes)) return kErrRead;
    // A rejected record returns before its image chunk is read. consumed stays 0, so the caller's
    // loop meets that image chunk next as a chunk of its own.
    if (version != 8 || kind > 1) return kErrRecord;
    if (nameFmt >= 3) return kErrVersion;
    const std::string name = zbFile::utf16ToUtf8(wide);
    std::unique_ptr<TChannel> img;
    zbFile3::SImageDesc d;
    // left bounds the image chunk to the bytes after the LPAT chunk. consumed tells the caller how
    // far past the record to move.
    int err = zbFile3::readImageChunk8(s, left, d, img, consumed);
    if (err) return err;
    out = makePatternFromRecord(mngr, r, name, img.get());
    if (!out) return kErrAppend;
    return 0;
}

}  // namespace

std::unique_ptr<CPatObj> makePatternFromRecord(CToneMngr& mngr, const uint8_t* r, const std::string& name,
                                               const TChannel* ch)
{
    // Reads the 72-byte record with the same offsets writePattern uses.
    const uint16_t kind = get16(r + 2);
    const uint32_t flags = get32(r + 8);
    const int32_t zoom = int32_t(get32(r + 12));
    const TPoint ofs{int32_t(get32(r + 16)), int32_t(get32(r + 20))};
    std::unique_ptr<CPatObj> out;
    if (kind == 0) {
        // A standard pattern needs its image. Without one, or for a kind other than 0 and 1,
        // nothing is made and the result is nullptr.
        if (ch) out = mngr.createPattern(*ch, zoom, &ofs);
    } else if (kind == 1) {
        SToneAttr attr;
        tone::initToneAttr(attr);
        attr.pattern = int32_t(get32(r + 40));
        attr.dpi = getF(r + 44);
        attr.line = getF(r + 48);
        attr.percent = getF(r + 52);
        attr.degree = getF(r + 56);
        attr.band = int32_t(get32(r + 60));
        attr.genName = (flags & 1) != 0;
        attr.name = name;
        // Keeps a stored image; the generator is built when it is needed.
        out = mngr.createTone(attr, false, ch);
        if (out) {
            // createTone does not take the offset and zoom, so they are set afterwards;
            // createPattern takes them directly.
            out->ofs = ofs;
            out->zoom = zoom;
        }
    }
    if (!out) return nullptr;
    // The name and the negative flag are applied to both kinds.
    out->setName(name);
    out->Fnega = (flags & 2) != 0;
    return out;
}

int WriteToneSetFile(const std::string& path, CToneMngr& mngr)
{
    // An empty set is refused before any file is created.
    if (mngr.Count() == 0) return kErrEmpty;
    auto s = TFileStream::Open(path, fmCreate);
    if (!s) return kErrCreate;
    uint8_t head[8 + kHeaderLen] = {};
    std::memcpy(head, "PTST", 4);
    put32(head + 4, kHeaderLen);
    // Format 0 and version 1, then the count and the current index in 16 bits each; the remaining
    // bytes stay zero. ReadToneSetFile rejects a version above 1.
    put16(head + 8, 0);
    put16(head + 10, 1);
    put16(head + 12, uint32_t(mngr.Count()) & 0xFFFF);
    put16(head + 14, uint32_t(mngr.patIdx) & 0xFFFF);
    if (!s->WriteBuffer(head, sizeof head)) {
        s->Discard();
        return kErrWrite;
    }
    int32_t written = 0;
    for (int32_t i = 0; i < mngr.Count(); ++i) {
        int64_t start = s->Position();
        int err = writePattern(*s, *mngr.getPattern(i));
        if (err) {
            // Cut back to the pattern's start; the old file stays in place.
            s->SetSize(start);
            s->Discard();
            return err;
        }
        ++written;
    }
    if (written == 0) {
        s->Discard();
        return kErrEmpty;
    }
    // Only a committed file clears the modified mark and becomes the last path.
    if (!s->Commit()) return kErrWrite;
    mngr.setLastPath(path);
    mngr.setModified(false);
    return 0;
}

int ReadToneSetFile(const std::string& path, CToneMngr& mngr, bool append)
{
    std::error_code ec;
    // A missing file is reported apart from one that exists but cannot be opened.
    if (!std::filesystem::exists(path, ec)) return kErrMissing;
    auto s = TFileStream::Open(path, fmOpenRead | fmShareDenyWrite);
    if (!s) return kErrOpen;
    const int64_t fileSize = s->Size();
    uint8_t head[8 + kHeaderLen];
    if (!s->ReadBuffer(head, sizeof head)) return kErrRead;
    if (int err = zbFile::checkChunkHeader(head, "PTST", kHeaderLen)) return err;
    if (get16(head + 8) != 0) return kErrRecord;
    if (get16(head + 10) > 1) return kErrVersion;
    const int32_t count = get16(head + 12);
    const int32_t cur = get16(head + 14);
    // A header promising no patterns is reported as empty before any chunk is read.
    if (count == 0) return kErrEmpty;

    // Patterns are collected first: a file of which nothing loads leaves the
    // set as it was. A pattern that cannot be read is passed over with its
    // image chunk; a damaged chunk frame ends the reading.
    std::vector<std::unique_ptr<CPatObj>> got;
    // left counts the unread bytes after the header. Each pass subtracts the chunk head, its body
    // and any image chunk that readPattern consumed.
    int64_t left = fileSize - int64_t(sizeof head);
    int32_t read = 0, records = 0;  // records: whole ones met, read or passed over
    int code = 0;
    while (read < count && left > 0) {
        uint8_t ch[8];
        if (!s->ReadBuffer(ch, 8)) {
            code = kErrRead;
            break;
        }
        const uint32_t len = get32(ch + 4);
        // A chunk longer than the rest of the file ends reading: with left 100, a length of 95
        // exceeds 92 and is rejected.
        if (int64_t(len) > left - 8) {
            code = kErrChunkLong;
            break;
        }
        const int64_t chunkStart = s->Position();
        ++records;
        int64_t image = 0;
        // Chunks with other tags are still counted in records and are skipped by their length.
        if (zbFile::checkChunkTag(ch, "LPAT") == 0) {
            std::unique_ptr<CPatObj> pat;
            // A pattern that fails is dropped without ending the loop; read counts only the kept
            // ones.
            if (readPattern(*s, mngr, len, left - 8 - len, image, pat) == 0) {
                got.push_back(std::move(pat));
                ++read;
            }
        }
        // Whatever the record did not read is passed over.
        if (!s->SetPosition(chunkStart + len + image)) {
            code = kErrRead;
            break;
        }
        left -= 8 + int64_t(len) + image;
    }
    // With nothing read the set is untouched. A frame or read error is returned as such; otherwise
    // the file counts as empty.
    if (read == 0) return code ? code : kErrEmpty;
    // A file cut short or with a broken frame is damaged, not failed: the
    // user is told how many were read (and asked before they replace a set).
    const bool broken = code == kErrRead || code == kErrChunkLong;
    // Also covers an intact file that ran out or passed over patterns before reaching its count.
    // The last argument tells whether an existing set would be replaced.
    if (broken || (code == 0 && read < count)) {
        if (!setFiles::takePartialLoad(zbStr::S_TONE_PARTIAL_LOAD, zbRes::loadString(zbStr::S_TONE_SET_NAME), count,
                                       records, read, broken, !append && mngr.Count() > 0))
            return setFiles::kKeptSet;
        // An accepted partial load reports success.
        code = 0;
    }
    // Replacing clears the set first. Appending keeps the existing patterns, the current pattern
    // and the last path.
    if (!append) mngr.reset();
    for (auto& p : got) mngr.appendPattern(std::move(p));
    if (!append) {
        mngr.setCurPat(cur);
        mngr.setLastPath(path);
    }
    // An appended set matches no single file, so it is marked modified. A replaced set matches the
    // file just read, so it is not.
    mngr.setModified(append);
    return code;
}
