#include "brush/ex_paint2.h"

#include "raster/paper_pixel.h"

namespace exPaint2 {

bool bltPartStd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->bltPartEx2(dst, pos, box, alpha, Paper::pixelPutColor);
}

bool bltPartMul(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltMulPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

bool bltPartAdd(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltAddPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

bool bltPartSub(TMTC* dst, const TMTC* src, uint32_t alpha, const sBox& box, TPoint pos)
{
    return src && src->BltSubPart(dst, box.x, box.y, box.w, box.h, pos.x, pos.y, alpha);
}

}  // namespace exPaint2
