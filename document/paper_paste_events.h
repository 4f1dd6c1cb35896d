// What a paste takes from the clipboard: the image of a device-independent
// bitmap block, and the layer header and title of the program's private
// layer-attribute block. Both blocks may come from another program: every
// size and length is checked against the block before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/mtc.h"
#include "recording/oly_header.h"

namespace clipPaste {

// The picture of a CF_DIB block (an info header, its colour table, the
// rows) of 24 or 32 bits, through the BMP reader; opaque unless keepAlpha.
// nullptr for anything it cannot read or beyond the image limits.
std::unique_ptr<TMTC> imageFromDib(const uint8_t* data, size_t len, bool keepAlpha);

// The CF_DIB block as a BMP file: the file header, its pixel offset past
// the block's header and colour table, then the block. Empty when the
// header or the table does not fit the block.
std::vector<uint8_t> dibAsBmpFile(const uint8_t* data, size_t len);

// A "zbLayerAttr" block: "LLYR", a 32-bit length of at least 72 that fits
// the block, the 72-byte header, then the UTF-16LE title of the header's
// nameLength bytes (cut to what the block holds, up to its first zero).
bool layerAttrFromBlock(const uint8_t* data, size_t len, SOlyHeader& hdr, std::u16string& title);

}  // namespace clipPaste
