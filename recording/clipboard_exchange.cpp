/*
 * Moves images, layer attributes and a selection box between the document and the system
 * clipboard. Copying builds a device-independent bitmap (header plus 24- or 32-bit rows) from a
 * region of a TMTC image. Pasting takes a PNG first unless the bitmap is this program's own 32-bit
 * one with layer attributes beside it, and falls back to the BMP decoder for bitmaps below 24 bits
 * and to clipPaste for deeper ones. Layer attributes travel as a layer chunk, and the box as four
 * little-endian 32-bit words, each under a format registered by name.
 */
#include "recording/clipboard_exchange.h"

#include <algorithm>
#include <cstring>

#include "document/layer_data.h"
#include "document/paper_paste_events.h"
#include "platform/clipboard.h"
#include "raster/bmp_file.h"
#include "raster/mtc.h"
#include "recording/chunk_file.h"
#include "recording/imaging/bmp_reader.h"
#include "recording/imaging/png_reader.h"
#include "recording/zbi_file.h"

namespace zbClip {

using zbFile::get32;
using zbFile::put32;

namespace {

int attrFormat() { return platform::registerClipboardFormat("zbLayerAttr"); }
int boxFormat() { return platform::registerClipboardFormat("zbClipBox"); }
int pngFormat() { return platform::registerClipboardFormat("PNG"); }

// A 32-bit bitmap that came with this program's layer attributes: its alpha
// is ours, so it wins over a PNG beside it.
bool ownAlphaBitmap(const std::optional<platform::ClipBlock>& dib, bool attr)
{
    // No attributes, or a block too short for a header, means the bitmap is not treated as ours.
    if (!dib || !attr || dib->size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER info{};
    std::memcpy(&info, dib->data(), sizeof info);
    return info.biBitCount == 32;
}

}  // namespace

bool copyImage(platform::TWindowHandle window, const TMTC& img, sBox box, bool bits32)
{
    BITMAPINFOHEADER info{};
    std::unique_ptr<uint8_t[]> rows;
    // makeBMP32 supplies rows of four bytes a pixel, and the header is then refilled for the
    // chosen depth.
    if (!bmpFile::makeBMP32(img, 0, box, info, rows)) return false;
    const int32_t w = info.biWidth, h = info.biHeight;
    // The clipboard rows use the bitmap row length, which can differ from the packed source rows.
    const int32_t rowLen = bits32 ? bmpFile::rowBytes32(w) : bmpFile::rowBytes24(w);
    bmpFile::fillInfoHeader(info, w, h, bits32 ? 32 : 24, 0, 0);
    info.biXPelsPerMeter = info.biYPelsPerMeter = 0;
    // The block starts zeroed, so the row padding is zero.
    platform::ClipBlock dib(sizeof info + size_t(rowLen) * size_t(h), 0);
    std::memcpy(dib.data(), &info, sizeof info);
    uint8_t* out = dib.data() + sizeof info;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = rows.get() + size_t(y) * size_t(w) * 4;
        uint8_t* dst = out + size_t(y) * size_t(rowLen);
        if (bits32) {
            std::memcpy(dst, src, size_t(w) * 4);
        } else {
            // In 24-bit rows each pixel keeps its first three bytes and loses alpha.
            for (int32_t x = 0; x < w; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
        }
    }
    return platform::clipboard().setData(window, platform::CF_DIB, dib);
}

bool copyImage24(platform::TWindowHandle window, const TMTC& img, const sBox& box)
{
    return copyImage(window, img, box, false);
}

bool copyImage32(platform::TWindowHandle window, const TMTC& img, const sBox& box)
{
    return copyImage(window, img, box, true);
}

std::unique_ptr<TMTC> imageFromPng(const uint8_t* data, size_t len)
{
    if (!data || len == 0) return nullptr;
    gutil::SDibImage img;
    if (gutil::pngDecode(data, len, img) != gutil::GDLLERR_NOTHING) return nullptr;
    const int w = img.width(), h = img.height();
    // The decoder's buffer must hold w x h four-byte pixels, or nothing is pasted.
    if (w < 1 || h < 1 || img.bits.size() < size_t(w) * size_t(h) * 4) return nullptr;
    auto tc = std::make_unique<TMTC>();
    if (!tc->Resize(w, h) || !tc->isEnable()) return nullptr;
    for (int y = 0; y < h; ++y) std::memcpy(tc->seekBGRA(0, y), img.bits.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    return tc;
}

std::unique_ptr<TMTC> imageFromLowBitDib(const uint8_t* data, size_t len)
{
    // The DIB becomes BMP file bytes for the decoder; an empty result gives null.
    const std::vector<uint8_t> file = clipPaste::dibAsBmpFile(data, len);
    gutil::SDibImage img;
    if (file.empty() || gutil::bmpDecode(file.data(), file.size(), img) != gutil::GDLLERR_NOTHING) return nullptr;
    const int w = img.width(), h = img.height();
    if (w < 1 || h < 1 || img.bits.size() < size_t(w) * size_t(h) * 4) return nullptr;
    auto tc = std::make_unique<TMTC>();
    if (!tc->Resize(w, h) || !tc->isEnable()) return nullptr;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.bits.data() + size_t(y) * size_t(w) * 4);
        // These bitmaps carry no alpha, so every pixel is made opaque.
        for (int x = 0; x < w; ++x) tc->seekBGRA(x, y)->all = src[x] | 0xFF000000u;
    }
    return tc;
}

std::unique_ptr<TMTC> pasteImage(platform::TWindowHandle)
{
    platform::IClipboard& cb = platform::clipboard();
    const std::optional<platform::ClipBlock> dib = cb.data(platform::CF_DIB);
    const bool attr = cb.hasFormat(attrFormat());
    // A PNG keeps its alpha; it is taken before any bitmap but our own
    // 32-bit one, and a damaged one leaves the bitmap to be tried.
    if (!ownAlphaBitmap(dib, attr) && cb.hasFormat(pngFormat())) {
        const std::optional<platform::ClipBlock> png = cb.data(pngFormat());
        if (png)
            if (std::unique_ptr<TMTC> tc = imageFromPng(png->data(), png->size())) return tc;
    }
    if (!dib) return nullptr;
    BITMAPINFOHEADER info{};
    // A block shorter than the header leaves the bit count 0, which takes the low-bit path.
    if (dib->size() >= sizeof info) std::memcpy(&info, dib->data(), sizeof info);
    if (info.biBitCount < 24) return imageFromLowBitDib(dib->data(), dib->size());
    return clipPaste::imageFromDib(dib->data(), dib->size(), attr);
}

bool canPasteImage(platform::TWindowHandle)
{
    return platform::clipboard().hasFormat(platform::CF_DIB) || platform::clipboard().hasFormat(pngFormat());
}

bool getClipboardDibSize(platform::TWindowHandle, int32_t& width, int32_t& height, int32_t& bitCount)
{
    const std::optional<platform::ClipBlock> dib = platform::clipboard().data(platform::CF_DIB);
    if (!dib || dib->size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER info{};
    std::memcpy(&info, dib->data(), sizeof info);
    // INT32_MIN has no absolute value.
    width = info.biWidth == INT32_MIN ? INT32_MAX : std::abs(info.biWidth);
    height = info.biHeight == INT32_MIN ? INT32_MAX : std::abs(info.biHeight);
    bitCount = info.biBitCount;
    return true;
}

bool copyLayerAttr(platform::TWindowHandle window, const CLayerData& ld)
{
    const std::vector<uint8_t> b = zbiFile::layerChunkBytes(ld, 0x0040);
    return platform::clipboard().setData(window, attrFormat(), b);
}

bool pasteLayerAttr(platform::TWindowHandle, SOlyHeader& hdr, std::u16string& title)
{
    const std::optional<platform::ClipBlock> b = platform::clipboard().data(attrFormat());
    return b && clipPaste::layerAttrFromBlock(b->data(), b->size(), hdr, title);
}

void applyLayerAttr(CLayerData& ld, const SOlyHeader& hdr, const char16_t* title)
{
    // Modes past the last one become LM_MAX_NUM - 1.
    ld.mode = TLayerMode(std::min<int>(hdr.mode, LM_MAX_NUM - 1));
    ld.trans = hdr.trans;
    ld.viewPos = hdr.viewPos;
    // The background colour is applied only when the layer has an image.
    if (ld.imageTC) ld.imageTC->initColor.all = hdr.bgCol;
    ld.visible = (hdr.flags & kOlyFlagVisible) != 0;
    ld.maskProtected = (hdr.flags & kOlyFlagProtected) != 0;
    // A null title leaves the layer's title as it is.
    if (title) ld.title = zbFile::utf16ToUtf8(title);
    ld.checkViewPos(true);
}

bool clearLayerAttr(platform::TWindowHandle window) { return platform::clipboard().setDelayed(window, attrFormat()); }

bool hasLayerAttr(platform::TWindowHandle) { return platform::clipboard().hasFormat(attrFormat()); }

bool copyClipBox(platform::TWindowHandle window, const sBox& box)
{
    // x, y, w and h as little-endian words at offsets 0, 4, 8 and 12.
    platform::ClipBlock b(16);
    put32(&b[0], uint32_t(box.x));
    put32(&b[4], uint32_t(box.y));
    put32(&b[8], uint32_t(box.w));
    put32(&b[12], uint32_t(box.h));
    return platform::clipboard().setData(window, boxFormat(), b);
}

bool pasteClipBox(platform::TWindowHandle, sBox& box)
{
    const std::optional<platform::ClipBlock> b = platform::clipboard().data(boxFormat());
    // A missing or short block answers false and leaves box unchanged.
    if (!b || b->size() < 16) return false;
    box = sBox{{{int32_t(get32(&(*b)[0])), int32_t(get32(&(*b)[4])), int32_t(get32(&(*b)[8])),
                 int32_t(get32(&(*b)[12]))}}};
    return true;
}

bool clearClipBox(platform::TWindowHandle window) { return platform::clipboard().setDelayed(window, boxFormat()); }

}  // namespace zbClip
