// The light models of the lighting filter. A model lives for one kernel call
// (or one preview rendering): created from the record, asked per pixel, freed.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/flt_obj.h"

namespace Lighting4 {

// The point light. Positions and height in pixels of the target area,
// FRange one over the reach in pixels.
class TLight4 {
public:
    virtual ~TLight4() = default;
    virtual float Attenuation(float t) const;
    virtual void Create();
    // The parameterless Create, then SetParam; x, y: the area's size.
    void Create(const SFltLight& light, int32_t x, int32_t y);
    virtual void SetParam(const SFltLight& light, int32_t x, int32_t y);
    // The light's contribution at (x, y), 0 where it does not reach; true when lit.
    virtual bool CalcPixel(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const;
    bool CalcPixelPreview(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const;

    float FR = 0, FG = 0, FB = 0, FX = 0, FY = 0, FZ = 0, FRange = 0;
};

// A light with an axis (FU, FV, FW, a unit vector) and a cone (FWide).
class TDirLight4 : public TLight4 {
public:
    void Create() override;
    void SetParam(const SFltLight& light, int32_t x, int32_t y) override;
    bool CalcPixel(int32_t& r, int32_t& g, int32_t& b, int32_t x, int32_t y) const override;
    // distance: t of the reach; dotProduct: c, 0 on the axis, 1 on the cone's edge.
    virtual float Filter(float distance, float dotProduct) const = 0;

    float FU = 0, FV = 0, FW = -1, FWide = 0;
};

class TWarmLight : public TDirLight4 {
public:
    float Filter(float distance, float dotProduct) const override;
};

class TSpotLight : public TDirLight4 {
public:
    float Filter(float distance, float dotProduct) const override;
};

// The model of light.kind set up for an x by y area; nullptr for no model.
std::unique_ptr<TLight4> createLight(const SFltLight& light, int32_t x, int32_t y);

// Whether a light record from a stream may reach the models: a known kind,
// reach above 0, a cone of 1 .. 359 degrees for warm and spot, finite
// positions and angles, and products that stay 32-bit.
bool validLight(const SFltLight& light);

}  // namespace Lighting4
