// Pasting from the platform clipboard: its bitmap becomes a new layer above
// the active one, with the layer header and title when this program put
// them there too.
#include "document/paper_paste_events.h"

#include <cstring>
#include <vector>

#include "document/paper.h"
#include "platform/clipboard.h"
#include "raster/bmp_file.h"
#include "raster/mtc_transform.h"
#include "recording/clipboard_exchange.h"

namespace clipPaste {

std::vector<uint8_t> dibAsBmpFile(const uint8_t* data, size_t len)
{
    if (!data || len < sizeof(BITMAPINFOHEADER) || len > 0x7FFFFFFFu - sizeof(BITMAPFILEHEADER)) return {};
    BITMAPINFOHEADER info{};
    std::memcpy(&info, data, sizeof info);
    if (info.biSize < sizeof(BITMAPINFOHEADER) || info.biSize > len) return {};
    // The colour table between the header and the rows, as the file header
    // of a BMP file would point past it.
    uint64_t colours = info.biClrUsed;
    if (colours == 0 && info.biBitCount <= 8) colours = uint64_t(1) << info.biBitCount;
    uint64_t table = colours * 4;
    if (info.biCompression == 3 && info.biSize == sizeof(BITMAPINFOHEADER)) table += 12;
    const uint64_t off = sizeof(BITMAPFILEHEADER) + uint64_t(info.biSize) + table;
    if (off > sizeof(BITMAPFILEHEADER) + len) return {};
    std::vector<uint8_t> file(sizeof(BITMAPFILEHEADER) + len);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;  // "BM"
    fh.bfSize = uint32_t(file.size());
    fh.bfOffBits = uint32_t(off);
    std::memcpy(file.data(), &fh, sizeof fh);
    std::memcpy(file.data() + sizeof fh, data, len);
    return file;
}

std::unique_ptr<TMTC> imageFromDib(const uint8_t* data, size_t len, bool keepAlpha)
{
    const std::vector<uint8_t> file = dibAsBmpFile(data, len);
    if (file.empty()) return nullptr;
    auto tc = std::make_unique<TMTC>();
    if (!bmpFile::loadBitmap(*tc, file.data(), int64_t(file.size()), nullptr) || !tc->isEnable()) return nullptr;
    // The reader leaves the bottom row first; a pasted picture stands upright.
    mtcTransform::flipTB(*tc);
    if (!keepAlpha) {
        for (int32_t y = 0; y < tc->m_dwHeight; ++y)
            for (int32_t x = 0; x < tc->m_dwWidth; ++x) tc->seekBGRA(x, y)->all |= 0xFF000000u;
    }
    return tc;
}

bool layerAttrFromBlock(const uint8_t* data, size_t len, SOlyHeader& hdr, std::u16string& title)
{
    if (!data || len < 8 + sizeof(SOlyHeader) || std::memcmp(data, "LLYR", 4) != 0) return false;
    uint32_t chunk = 0;
    std::memcpy(&chunk, data + 4, 4);
    if (chunk < sizeof(SOlyHeader) || chunk > len - 8) return false;
    std::memcpy(&hdr, data + 8, sizeof hdr);
    title.clear();
    const size_t avail = std::min<size_t>(chunk - sizeof(SOlyHeader), hdr.nameLength);
    const uint8_t* p = data + 8 + sizeof(SOlyHeader);
    for (size_t i = 0; i + 1 < avail; i += 2) {
        const char16_t c = char16_t(p[i] | (p[i + 1] << 8));
        if (c == 0) break;
        title.push_back(c);
    }
    return true;
}

}  // namespace clipPaste

bool TPaper::eventPasteNewLayer(TFlowImage* flow, bool undo)
{
    platform::IClipboard& cb = platform::clipboard();
    const int attrFormat = platform::registerClipboardFormat("zbLayerAttr");
    const std::optional<platform::ClipBlock> attr = cb.data(attrFormat);
    // The bitmap (its alpha ours only with our own layer header) or a PNG.
    std::unique_ptr<TMTC> tc = zbClip::pasteImage(m_ownerDW);
    if (!tc) return false;
    SOlyHeader hdr{};
    std::u16string title;
    const bool withHdr = attr && clipPaste::layerAttrFromBlock(attr->data(), attr->size(), hdr, title);
    return eventPasteNewLayer(flow, tc.get(), withHdr ? &hdr : nullptr, withHdr ? title.c_str() : nullptr, undo);
}
