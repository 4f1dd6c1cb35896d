#include "brush/dab_put.h"

#include <vector>

namespace dabPut {

const uint16_t* overTable()
{
    // Built once: the alpha grows by (255 - a) * w / 255, the colour follows
    // the new paint's share of it (w * 255 / na, at most 255 since na >= w).
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(256 * 256, 0);
        for (uint32_t w = 1; w < 255; ++w)
            for (uint32_t a = 0; a < 256; ++a) {
                const uint32_t na = a + stdPaint::mul255(255 - a, w);
                t[(w << 8) | a] = static_cast<uint16_t>(na | (((w * 255) / na) << 8));
            }
        return t;
    }();
    return table.data();
}

}  // namespace dabPut
