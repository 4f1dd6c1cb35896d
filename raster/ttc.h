// A 32-bit image whose pixels the UI layer can paint on and show without a
// copy: a QImage (Format_ARGB32, whose byte order is exactly sBGRA) wraps the
// buffer. The paper's view image, mask thumbnails and preview panes use it.
//
// Rows are top-down, like every TMTC: a QImage cannot wrap bottom-up rows.
// The buffer is zero-filled when it is made (transparent black).
//
// The device (m_hDC) is made by the UI layer on first use (see
// platform/qt/ttc_painter.h) and is dropped with the pixels, by freeMembers,
// the next Resize that changes the size, or destruction: a QImage taken from
// it is valid only until then and must not be kept beyond that.
// With m_makeDC false the image can be painted by the raster core but gets no
// device and is never transferred.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry.h"
#include "raster/mtc.h"

// What the UI layer keeps beside a TTC's pixels to paint on and transfer
// them. The core only owns and drops it.
class TTCDevice {
public:
    virtual ~TTCDevice() = default;
};

class TTC : public TMTC {
public:
    TTC();
    explicit TTC(bool makeDC);
    TTC(int32_t x, int32_t y, bool mk = true);
    explicit TTC(const sSize& sz, bool mk = true);
    ~TTC() override;
    TTC(const TTC&) = delete;
    TTC& operator=(const TTC&) = delete;

    void initMembers() override;
    void freeMembers() override;

    using TMTC::Resize;
    // True at once when the image is enabled and already x by y. Otherwise
    // everything is freed and a zeroed buffer of x by y made, each side raised
    // to 1 when below 1. False (image not enabled) when the size is refused or
    // the memory cannot be had.
    bool Resize(int32_t x, int32_t y) override;
    // True at once when enabled, transferable and already w by h; otherwise
    // frees everything, sets m_makeDC and sizes the image anew.
    bool makeDC(int32_t w, int32_t h);

    // The device the UI layer made for the current pixels, or nullptr.
    TTCDevice* getDC() const { return m_hDC.get(); }
    // Installs the device for the current pixels (the UI layer's business).
    void setDC(std::unique_ptr<TTCDevice> dc) { m_hDC = std::move(dc); }

    // Whether the UI layer may make a device and transfer this image.
    bool m_makeDC = true;

private:
    std::unique_ptr<TTCDevice> m_hDC;
};
