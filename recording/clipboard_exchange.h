// Images, layer attributes and the copy rectangle through the platform
// clipboard: a rectangle of an image as a 24- or 32-bit device-independent
// bitmap, a layer's LLYR chunk as "zbLayerAttr" (flag 0x0040 set), the
// source rectangle as "zbClipBox" (16 bytes: x, y, w, h). The calls never
// empty the clipboard; the copy commands do that first.
//
// What is read back may come from another program: the bitmap and the layer
// header go through the paste readers of document/paper_paste_events.h,
// which bound every size against the block.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/window_handle.h"
#include "raster/geometry.h"
#include "recording/oly_header.h"

class TMTC;
class CLayerData;

namespace zbClip {

// The rectangle clipped to the image as a bitmap; false when nothing is left.
bool copyImage(platform::TWindowHandle window, const TMTC& img, sBox box, bool bits32);
bool copyImage24(platform::TWindowHandle window, const TMTC& img, const sBox& box);
bool copyImage32(platform::TWindowHandle window, const TMTC& img, const sBox& box);
// The clipboard's picture as a new image: an "image/png" (alpha kept)
// unless this program's own 32-bit bitmap with its layer attributes is
// there, else the bitmap, whose alpha is kept only when it came with this
// program's layer attributes. nullptr without either.
std::unique_ptr<TMTC> pasteImage(platform::TWindowHandle window);
// PNG bytes from anywhere as an image (straight alpha); nullptr when they
// do not decode.
std::unique_ptr<TMTC> imageFromPng(const uint8_t* data, size_t len);
// A CF_DIB block of fewer than 24 bits (palette, 16-bit, run-length) as an
// opaque image, through the bitmap file reader; nullptr when it does not decode.
std::unique_ptr<TMTC> imageFromLowBitDib(const uint8_t* data, size_t len);
bool canPasteImage(platform::TWindowHandle window);
// Width and height as absolute values; false without a bitmap header.
bool getClipboardDibSize(platform::TWindowHandle window, int32_t& width, int32_t& height, int32_t& bitCount);

bool copyLayerAttr(platform::TWindowHandle window, const CLayerData& ld);
bool pasteLayerAttr(platform::TWindowHandle window, SOlyHeader& hdr, std::u16string& title);
// Mode (limited to the blend modes), opacity, view position (corrected into
// range), initial colour, visibility, protection and, when given, the title.
void applyLayerAttr(CLayerData& ld, const SOlyHeader& hdr, const char16_t* title);
bool clearLayerAttr(platform::TWindowHandle window);
bool hasLayerAttr(platform::TWindowHandle window);

bool copyClipBox(platform::TWindowHandle window, const sBox& box);
bool pasteClipBox(platform::TWindowHandle window, sBox& box);
bool clearClipBox(platform::TWindowHandle window);

}  // namespace zbClip
