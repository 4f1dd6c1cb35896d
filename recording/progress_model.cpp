/*
 * Keeps the step count and value and derives the per cent that setStep stores and returns.
 */
#include "recording/progress_model.h"

#include <algorithm>

namespace progDlg {

int32_t CProgressModel::reset(int32_t s, int32_t v)
{
    steps = std::max<int32_t>(s, 1);
    return setStep(v);
}

int32_t CProgressModel::setStep(int32_t v)
{
    value = v;
    // The product is taken in 64 bits, so a large v cannot overflow. For example, v 3 and steps 7
    // give 300 / 7 = 42, and a negative v clamps to 0.
    m_percent = int32_t(std::clamp<int64_t>(int64_t(v) * 100 / steps, 0, 100));
    return m_percent;
}

}  // namespace progDlg
