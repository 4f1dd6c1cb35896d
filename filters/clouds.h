// Rendered noise: clouds and plasma (midpoint displacement on a power-of-two
// grid with wrap-around) and the tileable clouds/rock texture (six octaves of
// random grids, softened). Every random number comes from the record's seed,
// so a recorded event paints the same pixels again. Same kernel contract as
// filters/filters4.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "filters/filter_core.h"
#include "raster/geometry.h"

class TFlowImage;
class TPaper;

namespace Filters4 {

// The blend modes the render kernels know (TBlendMode order); a record with
// a mode at or above this is refused.
constexpr uint32_t kRenderBlendModes = 22;

// Entry i = (1 - cos(i * pi / 256)) / 2 as a Single.
const std::array<float, 256>& cosTable();

// Clouds record (sFltObj4): colour at 0, colour at 255, seed, contrast word
// (1/256 units), blend mode byte (low 7 bits), opacity byte.
bool clouds(const sFlt4Params* p, const void* obj, int32_t len);
// Plasma record (sFltObj4): seed; monochrome byte, 0, contrast word; blend
// mode byte, opacity byte.
bool plasma(const sFlt4Params* p, const void* obj, int32_t len);
// Clouds/rock record (sFltObj6): colour 2, colour 1, seed, tile width and
// height words, contrast and softness words (softness 0: clouds).
bool cloudsRocks(const sFlt4Params* p, const void* obj, int32_t len);
bool makeCloudsRocks(const sFlt4Params* p, uint32_t colour2, uint32_t colour1, uint32_t seed, int32_t width,
                     int32_t height, int32_t contrast, int32_t softness);

// A byte grid, row after row.
struct SNoiseGrid {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> v;
    void resize(int32_t aw, int32_t ah, uint8_t fill);
    uint8_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t at(int32_t x, int32_t y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// Adds the small grid, raised-cosine interpolated over the big one, times amp.
void addNoiseOctave(SNoiseGrid& big, const SNoiseGrid& small, float amp);
// Two wrap-around gaussian passes of the contraharmonic mean (bright samples
// weigh more) from src into dest (same size).
void softenNoise(SNoiseGrid& dest, const SNoiseGrid& src, double sigma);

}  // namespace Filters4

// Midpoint displacement, one channel (TPlasma) or three sharing one generator
// (TPlasma3). The grid covers width x height rounded up to powers of two.
class TPlasma {
public:
    TPlasma() = default;
    virtual ~TPlasma() = default;
    const Filters4::SNoiseGrid& Generate(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue);
    Filters4::SNoiseGrid FChannel1;

protected:
    virtual void DiamondStep();
    virtual void SquareStep();
    virtual void Setup(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue);
    // The displacement of one value: clamp(next + avg, 0, 255).
    uint8_t displaced(int32_t a, int32_t b, int32_t c, int32_t d);
    template <int N> void diamond(Filters4::SNoiseGrid* const* g);
    template <int N> void square(Filters4::SNoiseGrid* const* g);
    template <int N> void seed(Filters4::SNoiseGrid* const* g);
    // Grid sizes, cell size, the grids filled with 128, the generator and the seed points.
    template <int N>
    void setupGrids(Filters4::SNoiseGrid* const* g, int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue);

    SRand FRand{};
    int32_t FSkip = 0, FHalf = 0;
    TPoint FMask{0, 0};
    sSize FSize{0, 0};
    int32_t FRandValue = 0;
};

class TPlasma3 : public TPlasma {
public:
    Filters4::SNoiseGrid FChannel2, FChannel3;

protected:
    void DiamondStep() override;
    void SquareStep() override;
    void Setup(int32_t AWidth, int32_t AHeight, uint32_t Seed, float RandValue) override;
};

// The older clouds/rock renderer of events 37 and 38 (replay only). Record
// sFltObj6: colour A (at texture 255), colour B (at texture 0), seed, tile
// width and height words, amount word and, for event 38, softness word.
// Texture rows start at the filter rectangle's top edge, columns at 0; any
// selected pixel is painted fully.
namespace Filters2 {
bool cloudsRocks(const sFlt4Params* p, const void* obj, int32_t len);
bool cloudsRocks2(const sFlt4Params* p, const void* obj, int32_t len);
// The small grid raised-cosine upsampled into work (W x H), byte blends.
void upsampleNoise(const Filters4::SNoiseGrid& small, Filters4::SNoiseGrid& work);
// The floating-point contraharmonic softening with wrap-around.
void softenNoise(Filters4::SNoiseGrid& dest, const Filters4::SNoiseGrid& src, double sigma);
}  // namespace Filters2
