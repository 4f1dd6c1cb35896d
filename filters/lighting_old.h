// The older lighting (event 39), replay only: up to 16 point, warm and spot
// lights over an ambient offset. The record is an sFltObjComplex: data0 the
// ambient colour, data1 its brightness in per cent, count SFltLight records.
#pragma once

#include "filters/filter_core.h"
#include "filters/flt_obj.h"

namespace Filters2 {
// A light record whose values the models may take: finite Singles and
// integers whose products with an image side stay 32-bit.
bool oldLightValid(const SFltLight& light);
bool lighting(const sFlt4Params* p, const void* obj, int32_t len);
}  // namespace Filters2
