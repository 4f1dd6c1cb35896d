// Which reader opens a file: chosen by the first bytes of the file when they
// carry a known signature, otherwise by the name's extension. A picture saved
// under the wrong extension still opens with the right reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace openKinds {

enum class EOpenKind { unknown, qzb11, zbi, psd, bmp, jpeg, png };

// Bytes of the file's start that openKindBySignature needs at most.
inline constexpr std::size_t kSignatureBytes = 8;

EOpenKind openKindByExt(const std::string& path);
// len bytes of the file's start (fewer than kSignatureBytes allowed).
EOpenKind openKindBySignature(const std::uint8_t* data, std::size_t len);
EOpenKind openKindOf(const std::string& path, const std::uint8_t* head, std::size_t len);
// Reads the file's first bytes; unknown when the file cannot be read and its
// extension names nothing.
EOpenKind openKindOfFile(const std::string& path);

}  // namespace openKinds
