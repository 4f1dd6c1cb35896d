#include "raster/ttc.h"


#include "platform/debug_out.h"

TTC::TTC()
{
    TTC::initMembers();
}

TTC::TTC(bool makeDC)
{
    TTC::initMembers();
    m_makeDC = makeDC;
}

TTC::TTC(int32_t x, int32_t y, bool mk)
{
    TTC::initMembers();
    m_makeDC = mk;
    Resize(x, y);
}

TTC::TTC(const sSize& sz, bool mk) : TTC(sz.x, sz.y, mk) {}

TTC::~TTC()
{
    // The base destructor sees only the base's freeMembers.
    TTC::freeMembers();
}

void TTC::initMembers()
{
    TMTC::initMembers();
    m_hDC.reset();
    m_makeDC = true;
}

void TTC::freeMembers()
{
    // The device wraps the pixels: it goes first.
    m_hDC.reset();
    TMTC::freeMembers();
}

bool TTC::Resize(int32_t x, int32_t y)
{
    if (isEnable() && x == m_dwWidth && y == m_dwHeight) return true;
    freeMembers();
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    if (!checkResize("TTC", x, y, 4)) return false;
    const int64_t bytes = int64_t(x) * y * 4;
    // Zeros without a pass over the memory: the pages are written when the
    // picture is composed into them, not twice.
    uint8_t* buf = dibCore::allocZeroPixels(bytes);
    paInt table = dibCore::allocTable(y);
    if (!buf || !table) {
        dibCore::freePixels(buf);
        delete[] table;
        exUtils::debugOut("TTC::Resize: caught an exception!\n");
        return false;
    }
    m_dwWidth = x;
    m_dwHeight = y;
    m_pBuffer = buf;
    m_pTable = table;
    for (int32_t row = 0; row < y; ++row) m_pTable[row] = row * x * 4;
    return true;
}

bool TTC::makeDC(int32_t w, int32_t h)
{
    if (isEnable() && m_makeDC && w == m_dwWidth && h == m_dwHeight) return true;
    freeMembers();
    m_makeDC = true;
    return Resize(w, h);
}
