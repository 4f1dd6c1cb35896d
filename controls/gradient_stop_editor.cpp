// Before any Qt header: the slot group has a member named like a Qt keyword.
#include "brush/color_slot_group.h"
#include "controls/gradient_stop_editor.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"

using namespace Appearance;

namespace {

// Below this two stops count as one position when a stop goes between them.
constexpr float kSamePosition = 1.1920929e-07f;

// A byte of a 0..1 value; out-of-range and NaN values are held to the byte.
uint8_t unitByte(float v)
{
    // Adding 0.5 before the cut rounds to the nearest byte, e.g. 0.5 gives 128.0, so 128.
    const float b = v * 255 + 0.5f;
    // The negated test also catches NaN, because every comparison with NaN is false, so NaN and
    // negatives both give 0.
    if (!(b > 0)) return 0;
    return b >= 255 ? 255 : uint8_t(b);
}

// Rounds to 16.16 fixed point in double precision: 1.0 gives 65536, and 0.25 gives 16384.5, which
// truncates to 16384.
int32_t fix16(float v) { return int32_t(std::trunc(double(v) * 65536.0 + 0.5)); }

TColorPickerValue opaqueBlack() { return ColPicks::pickerColorFromRGB(0, 0, 0); }

}  // namespace

// ================================================================ markers

namespace zBUI {

// The four markers are built once, on the first call; k & 3 folds any k onto one of them, so k = 5
// gives marker 1.
const TMemoryGraphic& gradientMarker(int k)
{
    static TMemoryGraphic markers[4];
    static bool made = false;
    if (!made) {
        made = true;
        // Palette slots by index: 0 outside the diamond, 1 rim, 2 band, 3 core. The normal markers
        // use alpha 170 and the selected ones are fully opaque.
        const TColor32 normal[4] = {clBtnFaceClear32, withAlpha32(clGrayText32, 170), withAlpha32(clBtnFace32, 170),
                                    withAlpha32(clGrayText32, 170)};
        const TColor32 selected[4] = {clBtnFaceClear32, withAlpha32(clWindowFrame32, 255),
                                      withAlpha32(clHighlightText32, 255), withAlpha32(clHighlight32, 255)};
        for (int m = 0; m < 4; ++m) {
            TMemoryGraphic& g = markers[m];
            g.SetSize(15, 15);
            const TColor32* pal = m < 2 ? normal : selected;
            // Odd markers (1 and 3) are the joined variants.
            const bool joined = m & 1;
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 15; ++x) {
                    // City-block distance from the centre (7,7) draws a diamond. Pixel (10,9) has
                    // d = 3 + 2 = 5, so it gets band colour 2; d = 7 is the rim and d > 7 is
                    // clear.
                    const int d = std::abs(x - 7) + std::abs(y - 7);
                    int idx = d > 7 ? 0 : d == 7 ? 1 : d >= 5 ? 2 : 3;
                    // A joined marker gets a rim-coloured line down column 7, and the core pixels
                    // beside it become band, so it reads as two halves.
                    if (joined) {
                        if (x == 7) idx = 1;
                        else if ((x == 6 || x == 8) && idx == 3) idx = 2;
                    }
                    *g.Seek(x, y) = pal[idx];
                }
        }
    }
    return markers[k & 3];
}

}  // namespace zBUI

// ================================================================ stops

TGradientEditPos::TGradientEditPos(float APosition) : FPosition(APosition), FColor(opaqueBlack()) {}

TGradientEditPos::TGradientEditPos(float APosition, TGradientEditPosType AType, const TColorPickerValue& AColor,
                                   float AOpaque)
    : FPosition(APosition), FType(AType), FColor(AColor), FOpaque(AOpaque)
{
}

// Starts as opaque black at position 0 and keeps those values when the slot is unused or disabled.
TGradientEditPos::TGradientEditPos(const sCRSlot& AValue) : FColor(opaqueBlack()) { SetColorSlot(AValue); }

void TGradientEditPos::SetColorSlot(const sCRSlot& AValue)
{
    if (!AValue.used || !AValue.enable) return;
    // The slot's left is 16.16 fixed point, so 32768 becomes 0.5.
    FPosition = float(AValue.left) / 65536.0f;
    // The colour's alpha byte carries the type: 0 is foreground, 1 is background, anything else is
    // custom. Opacity travels in the separate opaque byte.
    FType = AValue.col.A == 0 ? gepForeground : AValue.col.A == 1 ? gepBackground : gepCustom;
    FColor = ColPicks::pickerColorFromRGB(AValue.col.R / 255.0f, AValue.col.G / 255.0f, AValue.col.B / 255.0f);
    FOpaque = AValue.opaque / 255.0f;
    // A union_ of 0 means joined to the right; GetColorSlot writes the same mapping back.
    FUnionRight = AValue.union_ == 0;
}

sCRSlot TGradientEditPos::GetColorSlot(int32_t AId, float ANext) const
{
    sCRSlot s{};
    s.enable = 1;
    s.used = 1;
    s.id = AId;
    s.left = fix16(FPosition);
    // Width runs from this stop to ANext in 16.16. With position 0.25 and ANext 0.75, left is
    // 16384 and width is 49152 - 16384 = 32768.
    s.width = fix16(ANext) - s.left;
    s.rate = 65536;
    s.col.R = ColPicks::componentByte(FColor.rgb.r);
    s.col.G = ColPicks::componentByte(FColor.rgb.g);
    s.col.B = ColPicks::componentByte(FColor.rgb.b);
    // The inverse of SetColorSlot's mapping; custom stops are written with alpha 255.
    s.col.A = FType == gepForeground ? 0 : FType == gepBackground ? 1 : 255;
    s.opaque = unitByte(FOpaque);
    s.union_ = FUnionRight ? 0 : 1;
    return s;
}

// ================================================================ editor

TGradientEdit::TGradientEdit(QWidget* parent)
    : QWidget(parent), FCheckColor1(clWhite32), FCheckColor2(color32(204, 204, 204, 255)), FImage(clBtnFace32),
      FWork(clBtnFace32)
{
    // Default ends are black at 0 and picker (1,1,1) at 1, both custom and opaque. FList starts
    // empty, so Count() is 2.
    FForeground = opaqueBlack();
    FBackground = ColPicks::pickerColorFromRGB(1, 1, 1);
    FFirstPos = std::make_unique<TGradientEditPos>(0.0f, gepCustom, FForeground, 1.0f);
    FLastPos = std::make_unique<TGradientEditPos>(1.0f, gepCustom, FBackground, 1.0f);
    // Drawing does nothing until resizeEvent has sized and prepared the two buffers.
    resize(200, 24);
}

TGradientEdit::~TGradientEdit() { OnChange = nullptr; }

// Index 0 is FFirstPos, Count()-1 is FLastPos, and the rest are FList[i-1]; with Count() 4, index
// 2 is FList[1]. Callers rely on nullptr for i-1 or i+1 past either end.
TGradientEditPos* TGradientEdit::at(int32_t i) const
{
    if (!IsValidIndex(i)) return nullptr;
    if (i == 0) return FFirstPos.get();
    if (i == Count() - 1) return FLastPos.get();
    return FList[size_t(i - 1)].get();
}

void TGradientEdit::changed()
{
    // The gradient must be drawn first, because DrawMarkers copies FWork into FImage.
    DrawGradient();
    DrawMarkers();
    if (OnChange) OnChange(this);
}

void TGradientEdit::SetSelectIndex(int32_t AIndex)
{
    if (!IsValidIndex(AIndex)) return;
    // The right stop of a joined pair gives way to its left one. If stop 1 is joined right, asking
    // for 2 selects 1.
    if (AIndex > 0 && at(AIndex - 1)->FUnionRight) --AIndex;
    FSelectIndex = AIndex;
    DrawMarkers();
    if (OnChange) OnChange(this);
}

bool TGradientEdit::GetPosition(float& AValue, int32_t AIndex) const
{
    // An invalid index falls back to the selection; AValue is left untouched when no stop is
    // found.
    const TGradientEditPos* p = at(indexOr(AIndex));
    if (p) AValue = p->FPosition;
    return p;
}

bool TGradientEdit::GetType(TGradientEditPosType& AValue, int32_t AIndex) const
{
    const TGradientEditPos* p = at(indexOr(AIndex));
    if (p) AValue = p->FType;
    return p;
}

bool TGradientEdit::GetColor(TColorPickerValue& AValue, int32_t AIndex) const
{
    const TGradientEditPos* p = at(indexOr(AIndex));
    if (p) AValue = p->FColor;
    return p;
}

bool TGradientEdit::GetOpaque(float& AValue, int32_t AIndex) const
{
    const TGradientEditPos* p = at(indexOr(AIndex));
    if (p) AValue = p->FOpaque;
    return p;
}

bool TGradientEdit::CanMove(int32_t AIndex) const
{
    const int32_t i = indexOr(AIndex);
    // Only inner stops move; the two ends never do.
    return i > 0 && i < Count() - 1;
}

bool TGradientEdit::GetSibling(const TGradientEditPos*& ALeft, const TGradientEditPos*& ARight,
                               const TGradientEditPos*& AUnion, int32_t AIndex) const
{
    const int32_t i = indexOr(AIndex);
    const TGradientEditPos* p = at(i);
    if (!p) return false;
    ALeft = at(i - 1);
    ARight = at(i + 1);
    AUnion = nullptr;
    // Neighbours step over a joined partner. If stop 2 is joined to 3, then for index 2 AUnion is
    // stop 3 and ARight is stop 4; for index 3, AUnion is stop 2 and ALeft is stop 1.
    if (p->FUnionRight) {
        AUnion = at(i + 1);
        ARight = at(i + 2);
    } else if (ALeft && ALeft->FUnionRight) {
        AUnion = ALeft;
        ALeft = at(i - 2);
    }
    return true;
}

bool TGradientEdit::GetRange(float& AMin, float& AMax, int32_t AIndex) const
{
    const TGradientEditPos *l = nullptr, *r = nullptr, *u = nullptr;
    if (!GetSibling(l, r, u, AIndex)) return false;
    const float own = at(indexOr(AIndex))->FPosition;
    // A missing side falls back to the stop's own position, so for stop 0 AMin is 0.
    AMin = l ? l->FPosition : own;
    AMax = r ? r->FPosition : own;
    return true;
}

void TGradientEdit::placeAt(int32_t i, float v)
{
    TGradientEditPos* p = at(i);
    p->FPosition = v;
    // Both stops of a pair always move together, which keeps their shared position.
    if (p->FUnionRight) at(i + 1)->FPosition = v;
    else if (TGradientEditPos* l = at(i - 1); l && l->FUnionRight) l->FPosition = v;
}

bool TGradientEdit::SetPosition(float AValue, int32_t AIndex)
{
    const int32_t i = indexOr(AIndex);
    const TGradientEditPos *l = nullptr, *r = nullptr, *u = nullptr;
    // Both neighbours are required, so end stops are refused.
    if (!CanMove(i) || !GetSibling(l, r, u, i) || !l || !r) return false;
    // NaN is refused up front, because the clamp below would not pull it into range.
    if (!std::isfinite(AValue)) return false;
    // Clamping between the neighbours keeps the order. With neighbours at 0.2 and 0.6, 0.9 becomes
    // 0.6.
    const float v = std::clamp(AValue, l->FPosition, r->FPosition);
    // An unchanged position still returns true but neither redraws nor fires OnChange.
    if (v != at(i)->FPosition) {
        placeAt(i, v);
        changed();
    }
    return true;
}

bool TGradientEdit::SetType(TGradientEditPosType AValue, int32_t AIndex)
{
    TGradientEditPos* p = at(indexOr(AIndex));
    if (!p) return false;
    // Types above gepBackground are ignored yet still report success.
    if (AValue > gepBackground || p->FType == AValue) return true;
    p->FType = AValue;
    // A foreground or background stop takes a copy of the current colour. Switching to custom
    // keeps whatever colour the stop held.
    if (AValue == gepForeground) p->FColor = FForeground;
    else if (AValue == gepBackground) p->FColor = FBackground;
    changed();
    return true;
}

bool TGradientEdit::SetColor(const TColorPickerValue& AValue, int32_t AIndex)
{
    TGradientEditPos* p = at(indexOr(AIndex));
    // Only custom stops take a colour; for foreground and background stops this returns false.
    if (!p || p->FType != gepCustom) return false;
    // When IsEqualPickerColor yields 0, it returns without a change or OnChange.
    if (ColPicks::IsEqualPickerColor(p->FColor, AValue) == 0) return true;
    p->FColor = AValue;
    changed();
    return true;
}

bool TGradientEdit::SetOpaque(float AValue, int32_t AIndex)
{
    TGradientEditPos* p = at(indexOr(AIndex));
    if (!p) return false;
    // No clamp here: unitByte holds the value to a byte when it is drawn or saved.
    if (p->FOpaque == AValue) return true;
    p->FOpaque = AValue;
    changed();
    return true;
}

bool TGradientEdit::MoveCenter(int32_t AIndex)
{
    const int32_t i = indexOr(AIndex);
    const TGradientEditPos *l = nullptr, *r = nullptr, *u = nullptr;
    if (!CanMove(i) || !GetSibling(l, r, u, i) || !l || !r) return false;
    // The midpoint of the neighbours, e.g. 0.2 and 0.6 give 0.4. OnChange fires even when the stop
    // was already there.
    placeAt(i, (l->FPosition + r->FPosition) / 2);
    changed();
    return true;
}

bool TGradientEdit::FlipPosition()
{
    if (Count() < 2) return false;
    // The end stops swap positions and then swap objects, so FFirstPos again sits at 0 and
    // FLastPos at 1. Inner stops are reversed and mirrored, so p becomes 1 - p.
    std::swap(FFirstPos->FPosition, FLastPos->FPosition);
    std::swap(FFirstPos, FLastPos);
    std::reverse(FList.begin(), FList.end());
    for (auto& p : FList) p->FPosition = 1 - p->FPosition;
    // A pair's flag belongs to its left stop, which is now the right one.
    const int32_t n = Count();
    // Ascending order matters: each step reads at(k+1) before that stop is rewritten. With n = 5
    // and old stop 2 joined to 3, the pair lands at 1 and 2, and at(2) still carries the old flag.
    for (int32_t k = 0; k <= n - 2; ++k) at(k)->FUnionRight = k == n - 2 ? false : at(k + 1)->FUnionRight;
    at(n - 1)->FUnionRight = false;
    DrawGradient();
    // DrawGradient is called directly because SetSelectIndex only redraws markers. The mirrored
    // index lands on a pair's right stop and is moved to its left. With n = 5, selection 1 becomes
    // 3.
    SetSelectIndex(n - 1 - FSelectIndex);
    return true;
}

bool TGradientEdit::CanUnionRight(int32_t AIndex) const
{
    const int32_t i = indexOr(AIndex);
    // Both stops must be inner, and none of the left neighbour, this stop or the partner may
    // already be joined, so pairs never chain. With Count() 4 only stop 1 can join.
    return i > 0 && i < Count() - 2 && !at(i - 1)->FUnionRight && !at(i)->FUnionRight && !at(i + 1)->FUnionRight;
}

bool TGradientEdit::CanUnionLeft(int32_t AIndex) const { return CanUnionRight(indexOr(AIndex) - 1); }

bool TGradientEdit::UnionRight(int32_t AIndex)
{
    const int32_t i = indexOr(AIndex);
    if (!CanUnionRight(i)) return false;
    // Joining right moves this stop onto its partner, which stays put.
    at(i)->FPosition = at(i + 1)->FPosition;
    at(i)->FUnionRight = true;
    changed();
    return true;
}

bool TGradientEdit::UnionLeft(int32_t AIndex)
{
    const int32_t i = indexOr(AIndex);
    if (!CanUnionLeft(i)) return false;
    at(i)->FPosition = at(i - 1)->FPosition;
    at(i - 1)->FUnionRight = true;
    // Keeps the selection on the pair's left stop when i was the selected stop.
    --FSelectIndex;
    changed();
    return true;
}

TGradientEditUnion TGradientEdit::GetUnion(int32_t AIndex) const
{
    const int32_t i = indexOr(AIndex);
    if (i <= 0 || i >= Count() - 1) return geuNone;
    if (at(i)->FUnionRight) return geuRight;
    if (at(i - 1)->FUnionRight) return geuLeft;
    return geuNone;
}

bool TGradientEdit::DisUnion(int32_t AIndex)
{
    const int32_t i = indexOr(AIndex);
    TGradientEditPos* p = at(i);
    if (!p) return false;
    p->FUnionRight = false;
    // Clearing both this flag and the left neighbour's works from either stop of a pair. For stop
    // 0, at(-1) is nullptr.
    if (TGradientEditPos* l = at(i - 1)) l->FUnionRight = false;
    changed();
    return true;
}

bool TGradientEdit::CanSplit(int32_t AIndex, int32_t ACount) const
{
    // An int64 sum avoids overflow. The check counts ACount new stops while Split adds ACount-1,
    // so with Count() 255 and capacity 256, ACount 2 is refused.
    return AIndex >= 0 && AIndex < Count() - 1 && ACount >= 1 && int64_t(Count()) + ACount <= FCapacity;
}

bool TGradientEdit::Split(int32_t AIndex, int32_t ACount)
{
    if (!CanSplit(AIndex, ACount)) return false;
    const float a = at(AIndex)->FPosition;
    // A segment ends at the next stop, or past a joined partner, since the pair has no width.
    const TGradientEditPos* end = at(AIndex + (at(AIndex)->FUnionRight ? 2 : 1));
    if (!end) return false;
    const float b = end->FPosition, step = 1.0f / float(ACount);
    // Adds ACount-1 evenly spaced stops: a = 0.2, b = 0.6 and ACount 4 give 0.3, 0.4 and 0.5.
    // Passing false keeps the selection on the same stop, and since InsertStop fires nothing,
    // changed() fires OnChange once.
    for (int32_t k = 1; k < ACount; ++k) InsertStop(a + (b - a) * float(k) * step, false);
    changed();
    return true;
}

bool TGradientEdit::CopyColor(int32_t Dst, int32_t Src)
{
    // Copies type, colour and opacity only; position and joins stay.
    TGradientEditPos *d = at(Dst), *s = at(Src);
    if (!d || !s) return false;
    d->FType = s->FType;
    d->FColor = s->FColor;
    d->FOpaque = s->FOpaque;
    changed();
    return true;
}

bool TGradientEdit::ExchangeColor(int32_t Dst, int32_t Src)
{
    TGradientEditPos *d = at(Dst), *s = at(Src);
    if (!d || !s) return false;
    std::swap(d->FType, s->FType);
    std::swap(d->FColor, s->FColor);
    std::swap(d->FOpaque, s->FOpaque);
    changed();
    return true;
}

bool TGradientEdit::GetColorSlotGroup(CColorSlotGroup& AGroup) const
{
    const int32_t n = Count();
    if (n < 2) return false;
    // Filling a temporary group leaves AGroup untouched on any failure before CopyAll. Stop i gets
    // id i, and the last stop passes 0 as ANext.
    CColorSlotGroup g(n);
    for (int32_t i = 0; i < n; ++i)
        if (!g.setColor(i, at(i)->GetColorSlot(i, i < n - 1 ? at(i + 1)->FPosition : 0.0f))) return false;
    if (!g.refresh()) return false;
    g.setName(AGroup.name);
    return g.CopyAll(AGroup);
}

void TGradientEdit::SetColorSlotGroup(const CColorSlotGroup& AGroup)
{
    // endIdx is taken as the last slot's index; at least slots 0 and 1 are needed.
    const int32_t last = AGroup.endIdx;
    const sCRSlot* s0 = AGroup.getSlot(0);
    const sCRSlot* sl = AGroup.getSlot(last);
    if (last < 1 || !s0 || !sl) return;
    FSelectIndex = 0;
    FFirstPos->SetColorSlot(*s0);
    FList.clear();
    for (int32_t i = 1; i < last; ++i)
        if (const sCRSlot* s = AGroup.getSlot(i); s && s->used && s->enable)
            FList.push_back(std::make_unique<TGradientEditPos>(*s));
    FLastPos->SetColorSlot(*sl);
    // Stops from files: held to the bar, in order, and joined only in pairs
    // of inner stops at one position.
    FFirstPos->FPosition = 0;
    FLastPos->FPosition = 1;
    const int32_t n = Count();
    // A forward pass keeps positions non-decreasing: 0.3, 0.1, 0.5 becomes 0.3, 0.3, 0.5. NaN is
    // read as 0 and then raised to the previous stop.
    for (int32_t i = 1; i < n - 1; ++i) {
        TGradientEditPos* p = at(i);
        const float v = std::isfinite(p->FPosition) ? p->FPosition : 0.0f;
        p->FPosition = std::clamp(v, at(i - 1)->FPosition, 1.0f);
    }
    for (int32_t i = 0; i < n; ++i) {
        TGradientEditPos* p = at(i);
        p->FOpaque = std::clamp(p->FOpaque, 0.0f, 1.0f);
        // A join stays only on an inner stop whose partner is also inner and whose left neighbour
        // is not joined. Earlier flags are already corrected because the loop runs in ascending
        // order. The partner is then snapped to the stop.
        if (p->FUnionRight && (i == 0 || i >= n - 2 || at(i - 1)->FUnionRight)) p->FUnionRight = false;
        if (p->FUnionRight) at(i + 1)->FPosition = p->FPosition;
    }
    changed();
}

int32_t TGradientEdit::InsertStop(float P, bool ASelect)
{
    // The negated range test also rejects NaN.
    if (!(P >= 0 && P <= 1)) return -1;
    const int32_t n = Count();
    // The new stop goes just before the first inner stop at or past P, or before the last stop if
    // there is none. With positions 0, 0.4, 1 and P = 0.7, left is 1 and the index is 2.
    int32_t left = n - 2;
    for (int32_t i = 1; i < n - 1; ++i)
        if (at(i)->FPosition >= P) {
            left = i - 1;
            break;
        }
    const TGradientEditPos* l = at(left);
    const TGradientEditPos* r = at(left + 1);
    const int32_t index = left + 1;
    const float d = r->FPosition - l->FPosition;
    // The fraction across the segment, e.g. l 0.2, r 0.6 and P 0.3 give t = 0.25. A zero-width
    // segment takes the midpoint instead of dividing.
    const float t = d <= kSamePosition ? 0.5f : (P - l->FPosition) / d;
    auto pos = std::make_unique<TGradientEditPos>(P);
    pos->FOpaque = l->FOpaque + (r->FOpaque - l->FOpaque) * t;
    // When both neighbours share a non-custom type, the new stop takes that type and follows the
    // current colour.
    if (l->FType == r->FType && l->FType != gepCustom) {
        pos->FType = l->FType;
        pos->FColor = l->FType == gepForeground ? FForeground : FBackground;
    } else {
        // The colours the bar shows, so that the gradient looks the same.
        const TColorPickerValue& a = l->FType == gepForeground ? FForeground : l->FType == gepBackground ? FBackground : l->FColor;
        const TColorPickerValue& b = r->FType == gepForeground ? FForeground : r->FType == gepBackground ? FBackground : r->FColor;
        pos->FColor = ColPicks::pickerColorFromRGB(a.rgb.r + (b.rgb.r - a.rgb.r) * t, a.rgb.g + (b.rgb.g - a.rgb.g) * t,
                                                   a.rgb.b + (b.rgb.b - a.rgb.b) * t);
    }
    // FList lacks stop 0, hence the offset of one.
    FList.insert(FList.begin() + (index - 1), std::move(pos));
    // Inserting at or before the selection shifts it, so the same stop stays selected. Only the
    // ASelect path fires OnChange, through SetSelectIndex.
    if (!ASelect && index <= FSelectIndex) ++FSelectIndex;
    DrawGradient();
    DrawMarkers();
    if (ASelect) SetSelectIndex(index);
    return index;
}

bool TGradientEdit::DeleteStop(int32_t AIndex)
{
    // Takes the index as given, with no fallback to the selection; ends and invalid indexes return
    // false.
    int32_t i = AIndex;
    if (i <= 0 || i >= Count() - 1) return false;
    int32_t first = i, count = 1;
    // A joined pair is removed together. Deleting stop 3 of a pair 2-3 removes both and selects
    // stop 1.
    if (at(i)->FUnionRight) ++count;
    else if (at(i - 1)->FUnionRight) {
        first = i - 1;
        ++count;
    }
    FList.erase(FList.begin() + (first - 1), FList.begin() + (first - 1 + count));
    i = first;
    FSelectIndex = std::max(0, i - 1);
    if (FSelectIndex > 0 && at(FSelectIndex - 1)->FUnionRight) --FSelectIndex;
    changed();
    return true;
}

// ================================================================ geometry and mouse

int32_t TGradientEdit::MarkerX(int32_t AIndex) const
{
    const TGradientEditPos* p = at(AIndex);
    // The marker's left edge. With Span() 185, position 1 gives 185, so the marker centre is 192.
    return p ? int32_t(std::trunc(double(Span()) * double(p->FPosition) + 0.5)) : 0;
}

TGradientEditCommand TGradientEdit::GetCommandType(int32_t X) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (std::abs(X - 7 - MarkerX(i)) <= 7) return gecSelect;
    return gecAdd;
}

int32_t TGradientEdit::GetNearestIndex(int32_t X) const
{
    const float d = float(X - 7), span = float(Span());
    // Before the bar this gives stop 0, past it the last stop; otherwise the nearer of the two
    // bracketing stops, with ties going left.
    if (d < 1) return 0;
    if (d >= span) return Count() - 1;
    for (int32_t i = 0; i + 1 < Count(); ++i) {
        const float a = span * at(i)->FPosition, b = span * at(i + 1)->FPosition;
        if (a <= d && d <= b) return d - a <= b - d ? i : i + 1;
    }
    return Count() - 1;
}

void TGradientEdit::mousePressEvent(QMouseEvent* event)
{
    FDragging = false;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int32_t x = event->position().toPoint().x();
    FLastX = x;
    if (GetCommandType(x) == gecSelect) SetSelectIndex(GetNearestIndex(x));
    else InsertStop(positionAt(x), true);
    FDragging = true;
}

void TGradientEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (FDragging && p.x() != FLastX) {
        FLastX = p.x();
        // Leaving the widget veils the selected marker to show a release there deletes it. Markers
        // redraw only when that state flips.
        const bool invalid = !rect().contains(p);
        const bool veil = invalid != FInvalid;
        FInvalid = invalid;
        if (veil) DrawMarkers();
        SetPosition(positionAt(p.x()), FSelectIndex);
    }
    QWidget::mouseMoveEvent(event);
}

void TGradientEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FDragging) {
        FDragging = false;
        return QWidget::mouseReleaseEvent(event);
    }
    FDragging = false;
    FInvalid = false;
    // A release inside keeps the stop and redraws it unveiled.
    if (rect().contains(event->position().toPoint())) {
        DrawMarkers();
        return;
    }
    // A release outside deletes the selection. End stops are refused, so the veil is cleared by
    // redrawing instead.
    if (!DeleteStop(FSelectIndex)) DrawMarkers();
    QWidget::mouseReleaseEvent(event);
}

// ================================================================ painting

TColor32 TGradientEdit::drawColor(const TGradientEditPos& p) const
{
    // Foreground and background stops are drawn with the current colours, not their stored copies.
    const TColorPickerValue& c = p.FType == gepForeground ? FForeground : p.FType == gepBackground ? FBackground : p.FColor;
    return ColPicks::pickerColorAsColor32(c, unitByte(p.FOpaque));
}

void TGradientEdit::DrawGradient()
{
    if (!FWork.GetPrepared()) return;
    FWork.Clear();
    const int32_t W = FWork.FWidth, H = FWork.FHeight;
    FWork.DrawRectangle({0, 0, W, H}, 1, clWindowFrame32, blendCopy, blendCopy);
    FWork.FillCheckBoard({1, 1, W - 1, H - 1}, FCheckSize, FCheckColor1, FCheckColor2, blendCopy, blendCopy);
    const int32_t w = W - 2;
    // Stop 0 sits at x = 1 inside the frame; the others are scaled across w and rounded. With W
    // 187 and w 185, position 0.5 gives 94.
    const auto xOf = [&](int32_t i) { return i == 0 ? 1 : int32_t(std::trunc(double(w) * double(at(i)->FPosition) + 1.5)); };
    for (int32_t i = 0; i + 1 < Count(); ++i) {
        const TGradientEditPos* a = at(i);
        const int32_t xa = xOf(i), xb = xOf(i + 1);
        // Zero-pixel segments are skipped, including a joined pair's, which leaves the hard edge.
        if (xa >= xb || a->FUnionRight) continue;
        FWork.FillRectangle({xa, 1, xb, H - 1}, drawColor(*a), drawColor(*at(i + 1)), adLeftRight, blendLinear,
                            blendKeep);
    }
}

void TGradientEdit::DrawMarkers()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    if (FWork.GetPrepared())
        FImage.Copy(FInnerRect.left, 0, FWork.FWidth, FWork.FHeight, FWork.FImage, 0, 0, FWork.FWidth, FWork.FHeight);
    const int32_t y = MarkerY();
    const auto put = [&](int32_t i, int k) {
        FImage.BlendImage(MarkerX(i), y, 15, 15, zBUI::gradientMarker(k), 0, 0, blendLinear, blendKeep);
    };
    const int32_t s = FSelectIndex;
    const int selKind = 2 + (at(s) && at(s)->FUnionRight ? 1 : 0);
    // The veiled marker is drawn first and dimmed, so the other markers paint over it.
    if (FInvalid && at(s)) {
        put(s, selKind);
        const int32_t x = MarkerX(s);
        FImage.FillRectangle({x, y, x + 15, y + 15}, withAlpha32(clBtnFace32, 192), blendLinear, blendKeep);
    }
    bool skip = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const bool joined = at(i)->FUnionRight;
        if (skip) {
            skip = false;
            continue;
        }
        // A pair's right stop is skipped; the joined marker on its left stop stands for both.
        skip = joined;
        if (i == s) continue;
        put(i, joined ? 1 : 0);
    }
    // The selected marker is drawn last so it sits on top.
    if (!FInvalid && at(s)) put(s, selKind);
    update();
}

void TGradientEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // With a width of 200, FWork is 187 wide at x = 6, and Span() is 185. Position p then lands at
    // bar pixel 7 + 185p, which matches the marker centre MarkerX + 7 and the inverse in
    // positionAt.
    const int32_t w = std::max(width(), 32), h = std::max(height(), 17);
    FImage.SetSize(w, h);
    FWork.SetSize(w - 13, h);
    FInnerRect = {6, 0, 6 + w - 13, h};
    DrawGradient();
    DrawMarkers();
}

void TGradientEdit::paintEvent(QPaintEvent*)
{
    if (!FImage.GetPrepared()) return;
    QPainter p(this);
    memoryGraphicDevice::Draw(FImage, p, 0, 0, FImage.FWidth, FImage.FHeight, 0, 0);
}
