/*
 * Keeps the legacy selection slots and replays old selection events into them. setupSlot gives a
 * slot a fresh zeroed paper-sized channel, a fitted preview and a new outline object; m_maxSelect
 * marks the last slot set up and m_activeSelect the slot the Select* accessors read. Shapes go
 * through drawShape, which draws into a scratch channel and blits it over the slot. The active
 * index changes only after range checks, so the accessors index the array without checking again.
 */
#include "document/select_mng.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "raster/channel_draw.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

}  // namespace

TSelectMng::TSelectMng(int32_t width, int32_t height) : m_width(width), m_height(height)
{
    // Slots never set up get an outline object too; a failed nothrow allocation leaves the pointer
    // null.
    for (TSelect& s : m_select) s.ants = new (std::nothrow) TAnts();
    setupSlot(0);
}

TSelectMng::~TSelectMng()
{
    for (TSelect& s : m_select) {
        // freeSlot leaves the outline object, so it is deleted here.
        freeSlot(s);
        delete s.ants;
        s.ants = nullptr;
    }
}

void TSelectMng::freeSlot(TSelect& s)
{
    delete s.image;
    delete s.preview;
    s.image = nullptr;
    s.preview = nullptr;
}

void TSelectMng::setupSlot(uint32_t index)
{
    TSelect& s = m_select[index];
    freeSlot(s);
    // A failed allocation leaves image null, which isSetUp treats as not set up; the event methods
    // check isEnable before touching a channel's pixels.
    s.image = new (std::nothrow) TChannel();
    if (s.image && s.image->Resize(m_width, m_height)) s.image->PixelFill(0);
    // The outline object is replaced, so outline pointers from earlier TSelect records no longer
    // hold.
    delete s.ants;
    s.ants = new (std::nothrow) TAnts();
    s.disabled = true;
    s.preview = new (std::nothrow) TTC(1, 1);
    ResizeSelectPreview(int32_t(index), m_width, m_height);
}

bool TSelectMng::isSetUp(int32_t index) const
{
    return index >= 0 && index < kSlots && uint32_t(index) <= m_maxSelect && m_select[size_t(index)].image;
}

void TSelectMng::Resize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    // m_maxSelect and the active slot are kept; each slot comes back cleared and disabled.
    for (uint32_t i = 0; i <= m_maxSelect && i < uint32_t(kSlots); ++i) setupSlot(i);
}

bool TSelectMng::ResizeSelectPreview(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kSlots || !m_select[size_t(index)].preview) return false;
    int32_t w = 1, h = 1;
    if (width > 0 && height > 0) {
        // The factor in single precision, as stored files were drawn with it.
        if (width <= height) {
            // The longer side gets kPreviewEdge and the shorter the truncated scaled length plus
            // one: 70 x 200 gives 70 * 0.24 = 16.8, truncated to 16, so 17 x 48. Non-positive
            // sizes leave 1 x 1.
            w = int32_t(std::trunc(float(width) * (float(kPreviewEdge) / float(height)))) + 1;
            h = kPreviewEdge;
        } else {
            w = kPreviewEdge;
            h = int32_t(std::trunc(float(height) * (float(kPreviewEdge) / float(width)))) + 1;
        }
    }
    TTC* pv = m_select[size_t(index)].preview;
    if (!pv->Resize(w, h)) return false;
    pv->fillAll(kWhite);
    return true;
}

void TSelectMng::ClearSelect(int32_t, int32_t, int32_t, int32_t, int32_t) {}

bool TSelectMng::EventSelectStock(int32_t index)
{
    // With m_maxSelect = 2 the copy goes to slot 3; at 31 the call is refused.
    if (!isSetUp(index) || m_maxSelect + 1 >= uint32_t(kSlots)) return false;
    const uint32_t n = m_maxSelect + 1;
    setupSlot(n);
    m_maxSelect = n;
    TSelect& src = m_select[size_t(index)];
    TSelect& dst = m_select[n];
    if (src.image->isEnable() && dst.image->isEnable()) src.image->Blt(dst.image, 0, 0);
    // The preview is resized to the source's size first, since setupSlot fitted it to the paper.
    if (src.preview && dst.preview && dst.preview->Resize(src.preview->m_dwWidth, src.preview->m_dwHeight))
        dst.preview->copyImage(src.preview);
    dst.disabled = src.disabled;
    // The source is emptied only after its pixels, preview and flag were copied.
    EventSelectDisabled(index);
    m_activeSelect = uint32_t(index);
    return true;
}

bool TSelectMng::EventSelectActive(int32_t index)
{
    // Only the range is checked, so a slot whose channel failed to allocate can become active;
    // SelectImage then answers null and SelectOn false.
    if (index < 0 || uint32_t(index) > m_maxSelect) return false;
    m_activeSelect = uint32_t(index);
    return true;
}

template <class Draw>
bool TSelectMng::drawShape(int32_t index, Draw draw)
{
    if (!isSetUp(index)) return false;
    TSelect& s = m_select[size_t(index)];
    if (!s.image->isEnable()) return false;
    TChannel tmp;
    if (!tmp.Resize(s.image->m_dwWidth, s.image->m_dwHeight)) return false;
    tmp.PixelFill(0);
    draw(tmp);
    // The shape replaces what the slot held, whatever the combination mode.
    tmp.Blt(s.image, 0, 0);
    // A drawn shape turns the whole preview opaque black and enables the slot.
    if (s.preview) s.preview->fillAll(kBlack);
    s.disabled = false;
    return true;
}

bool TSelectMng::EventSelectCircle(int32_t index, float x, float y, float r, int32_t)
{
    return drawShape(index, [&](TChannel& ch) { channelDraw::zb11_DrawCircle(ch, x, y, r, 255, 1.0f, true, true); });
}

bool TSelectMng::EventSelectLine(int32_t index, float x1, float y1, float x2, float y2, float r, int32_t)
{
    return drawShape(index, [&](TChannel& ch) { channelDraw::DrawNLine(ch, x1, y1, x2, y2, r, 255); });
}

bool TSelectMng::EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    return drawShape(index, [&](TChannel& ch) {
        // Limited to the channel first: corners from files may lie anywhere.
        const int64_t l = std::max<int64_t>(x1, 0), t = std::max<int64_t>(y1, 0);
        const int64_t r = std::min<int64_t>(x2, ch.m_dwWidth), b = std::min<int64_t>(y2, ch.m_dwHeight);
        if (r > l && b > t) ch.fillBox(int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t), 255);
    });
}

bool TSelectMng::EventSelectPoly(int32_t index, const TPoint* p, int32_t num, int32_t)
{
    if (!p || num < 0) return false;
    return drawShape(index, [&](TChannel& ch) { channelDraw::DrawPolygon(ch, p, num); });
}

bool TSelectMng::EventSelectAll(int32_t index)
{
    if (!isSetUp(index)) return false;
    TSelect& s = m_select[size_t(index)];
    if (s.image->isEnable()) s.image->PixelFill(255);
    if (s.preview) s.preview->fillAll(kWhite);
    s.disabled = false;
    return true;
}

bool TSelectMng::EventSelectDisabled(int32_t index)
{
    if (!isSetUp(index)) return false;
    TSelect& s = m_select[size_t(index)];
    s.disabled = true;
    if (s.image->isEnable()) s.image->PixelFill(0);
    if (s.preview) s.preview->fillAll(kWhite);
    return true;
}

void TSelectMng::EventSelectMove(int32_t, int32_t, int32_t) {}

void TSelectMng::Select(TSelect& sel) const { sel = m_select[m_activeSelect]; }

TChannel* TSelectMng::SelectImage() const { return m_select[m_activeSelect].image; }

TTC* TSelectMng::SelectPreview(int32_t index) const
{
    return isSetUp(index) ? m_select[size_t(index)].preview : nullptr;
}

TAnts* TSelectMng::SelectAnts() const { return m_select[m_activeSelect].ants; }

bool TSelectMng::SelectDisabled(int32_t index) const
{
    return isSetUp(index) ? m_select[size_t(index)].disabled : true;
}

bool TSelectMng::SelectOn(int32_t x, int32_t y) const
{
    const TChannel* ch = m_select[m_activeSelect].image;
    if (!ch || !ch->isEnable()) return false;
    return ch->PixelGet(x, y) != 0;
}
