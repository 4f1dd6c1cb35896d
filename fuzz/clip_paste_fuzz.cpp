// The paste's clipboard readers over the bytes: the first byte chooses the
// block (bit 0: a layer-attribute block, else a bitmap block; bit 1: the
// bitmap's alpha kept; bit 2: a PNG block; bit 3: a bitmap of fewer than
// 24 bits), the rest is the block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/paper_paste_events.h"
#include "recording/clipboard_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    if (data[0] & 4) {
        zbClip::imageFromPng(data + 1, size - 1);
    } else if (data[0] & 8) {
        zbClip::imageFromLowBitDib(data + 1, size - 1);
    } else if (data[0] & 1) {
        SOlyHeader hdr{};
        std::u16string title;
        clipPaste::layerAttrFromBlock(data + 1, size - 1, hdr, title);
    } else {
        clipPaste::imageFromDib(data + 1, size - 1, (data[0] & 2) != 0);
    }
    return 0;
}
