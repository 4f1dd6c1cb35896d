// Value-model helpers shared by the gradient and tone editors: a model set
// up in one call, and the linear mapping between a model and a slider
// (position = (value - minimum) / (maximum - minimum)).
#pragma once

#include "controls/num_mngr.h"

namespace editorValues {

inline void setValueModel(TNumMngr& n, float value, float lo, float hi, float def, float centre)
{
    n.SetValues(nullptr, value, lo, hi);
    n.SetValueDefault(def);
    n.SetValueCenter(centre);
    n.SetWraps(nullptr, false, lo, hi);
}

inline float linearPos(const TNumMngr& n)
{
    const float span = n.ValueMax() - n.ValueMin();
    return span > 0 ? (n.Value() - n.ValueMin()) / span : 0.0f;
}

inline void fromLinearPos(TNumMngr& n, float p) { n.SetValue(p * (n.ValueMax() - n.ValueMin()) + n.ValueMin()); }

}  // namespace editorValues
