/*
 * Decides which reader opens a file. The leading bytes are checked against a table of signatures
 * first, and the file-type number that zbConfig gives for the name's extension is used only when
 * no signature matches. openKindOfFile reads up to kSignatureBytes from disk and passes them with
 * the path to openKindOf.
 */
#include "shell/open_kinds.h"

#include <cstdio>
#include <cstring>

#include "platform/zb_config_tables.h"
#include "recording/qzb_file.h"

namespace openKinds {

namespace {

struct SSignature {
    EOpenKind kind;
    std::size_t len;
    const char* bytes;
};

// Checked from top to bottom and the first match wins. Two entries lead to qzb11, so either qzb
// signature opens with that reader.
const SSignature kSignatures[] = {
    {EOpenKind::zbi, 4, "LPIM"},
    {EOpenKind::qzb11, qzbFile::kSignatureBytes, qzbFile::kSignature},
    {EOpenKind::qzb11, qzbFile::kSignatureBytes, qzbFile::kSignatureV1},
    {EOpenKind::psd, 4, "8BPS"},
    {EOpenKind::png, 8, "\x89PNG\r\n\x1a\n"},
    {EOpenKind::jpeg, 3, "\xFF\xD8\xFF"},
    {EOpenKind::bmp, 2, "BM"},
};

}  // namespace

EOpenKind openKindByExt(const std::string& path)
{
    switch (zbConfig::getFileTypeByExt(path)) {
    case 1: return EOpenKind::qzb11;
    case 3: return EOpenKind::zbi;
    case 8: return EOpenKind::bmp;
    case 9: return EOpenKind::jpeg;
    case 10: return EOpenKind::png;
    case 11: return EOpenKind::psd;
    default: return EOpenKind::unknown;
    }
}

EOpenKind openKindBySignature(const std::uint8_t* data, std::size_t len)
{
    if (!data) return EOpenKind::unknown;
    // A head shorter than an entry cannot match it. A 3-byte head can still match the 3- and
    // 2-byte entries.
    for (const SSignature& s : kSignatures)
        if (len >= s.len && std::memcmp(data, s.bytes, s.len) == 0) return s.kind;
    return EOpenKind::unknown;
}

EOpenKind openKindOf(const std::string& path, const std::uint8_t* head, std::size_t len)
{
    const EOpenKind bySig = openKindBySignature(head, len);
    return bySig != EOpenKind::unknown ? bySig : openKindByExt(path);
}

EOpenKind openKindOfFile(const std::string& path)
{
    // When fopen fails, len stays 0, no signature can match, and only the extension decides. A
    // short read leaves len at the number of bytes actually read.
    std::uint8_t head[kSignatureBytes] = {};
    std::size_t len = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        len = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    return openKindOf(path, head, len);
}

}  // namespace openKinds
