// Writers of the flattened document and of single layers: JPEG with the
// options of its dialog, PNG with or without alpha. BMP goes through
// bmpFile::saveBitmap. Each writes the whole file in memory first and puts
// it in place beside the old one, so a failed save leaves the old file alone.
// Results: 0 on success, otherwise a non-zero error code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDibCore;

namespace imageSave {

// The option record of the JPEG writer: five 32-bit integers in this order.
// The flags are -1 (on) or 0 (off).
struct TJpegSaveRecord {
    std::int32_t progressive = 0;
    std::int32_t grayscale = 0;
    std::int32_t smoothOn = 0;
    std::int32_t quality = 90;  // 0..100
    std::int32_t smoothing = 0;  // 0..100
};

// What the JPEG options dialog returns.
struct TJpegSaveOption {
    int QualityType = 0;  // only the dialog uses it
    int Quality = 90;
    int Smooth = 0;
    bool Grayscale = false;
    bool Progressive = false;
};
TJpegSaveRecord jpegRecordOf(const TJpegSaveOption& opt);

enum : int { kSaveOk = 0, kSaveBadImage = 1, kSaveEncode = 2, kSaveWrite = 3 };

// The 32-bit image (B, G, R, A, top row first) as JPEG bytes; alpha is ignored.
int jpegEncode(const CDibCore& img, std::int32_t dpi, const TJpegSaveRecord& opt, std::vector<std::uint8_t>& out);
int jpegSaveImage(const CDibCore& img, std::int32_t dpi, const TJpegSaveRecord& opt, const std::string& path);

// The image as PNG bytes: 24-bit without alpha, or 32-bit with it.
int pngEncode(const CDibCore& img, std::int32_t dpi, bool alpha, std::vector<std::uint8_t>& out);
int pngSaveImage(const CDibCore& img, std::int32_t dpi, bool alpha, const std::string& path);

// Writes bytes to path through a file beside it.
int writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace imageSave
