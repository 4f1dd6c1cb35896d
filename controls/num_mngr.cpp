/*
 * Keeps one float value and the controls attached to it. SetNumber is the single path that changes
 * the value: it wraps or clamps the new value, refreshes every associate except the sender and
 * then fires OnChange. The range, default, centre and wrap setters move the other bounds along
 * with them, and the position functions map the value to 0..1 and back. SetString reads text
 * through the locale-aware number filter and parser in ModCtrls. The associate list is copied
 * before it is walked, so controls can attach or detach during a refresh or during destruction.
 */
#include "controls/num_mngr.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <QString>

#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

TNumMngr::~TNumMngr()
{
    // Each associate forgets the manager; it may call Remove meanwhile.
    const std::vector<TNumAssociate*> list = FAssociates;
    // Clearing first means a Remove call made from NumMngrDestroyed finds nothing, so the copy
    // being walked stays valid.
    FAssociates.clear();
    for (TNumAssociate* a : list) a->NumMngrDestroyed(this);
}

int TNumMngr::Add(TNumAssociate* a)
{
    if (!a) return -1;
    // Removing first keeps each associate in the list at most once; the returned index is always
    // the last slot.
    Remove(a);
    FAssociates.push_back(a);
    return int(FAssociates.size()) - 1;
}

int TNumMngr::Remove(TNumAssociate* a)
{
    if (!a) return -1;
    auto it = std::find(FAssociates.begin(), FAssociates.end(), a);
    if (it == FAssociates.end()) return -1;
    const int index = int(it - FAssociates.begin());
    FAssociates.erase(it);
    return index;
}

bool TNumMngr::UpdateAssociates(TNumAssociate* except)
{
    // A copy: a refresh may attach or detach controls.
    const std::vector<TNumAssociate*> list = FAssociates;
    for (TNumAssociate* a : list)
        if (a != except && std::find(FAssociates.begin(), FAssociates.end(), a) != FAssociates.end())
            a->UpdateValues();
    return true;
}

void TNumMngr::DoChange()
{
    if (OnChange) OnChange(this);
}

float TNumMngr::clampToRange(float v) const
{
    v = v > FValueMin ? v : FValueMin;
    return v < FValueMax ? v : FValueMax;
}

float TNumMngr::SetNumber(TNumAssociate* Sender, float ANum)
{
    if (FValue == ANum) return FValue;
    if (FWrapAround) {
        const float span = FWrapMax - FWrapMin;
        float v;
        if (span > 0 && std::isfinite(ANum)) {
            // This reduces ANum into (-span, span) relative to zero, and the checks below shift it
            // by one span. With wrap 0..360: 370 gives 370 - 1*360 = 10; -30 gives -30, which is
            // below 0, so it becomes 330.
            v = ANum - std::trunc(ANum / span) * span;
            if (v < FWrapMin)
                v += span;
            else if (v > FWrapMax)
                v -= span;
        } else {
            // An empty wrap range (or an infinite value) cannot be divided into.
            v = FWrapMin;
        }
        FValue = v;
    } else {
        FValue = clampToRange(ANum);
    }
    UpdateAssociates(Sender);
    DoChange();
    return FValue;
}

void TNumMngr::Reset(TNumAssociate*) { SetNumber(nullptr, FValueDefault); }

void TNumMngr::Increment(TNumAssociate*, bool IsShift)
{
    // At the centre itself an increment uses AmountHigh while a decrement uses AmountLow, so
    // stepping away from the centre in either direction uses that side's step. With Shift the step
    // is ten times larger.
    float step = UseCenter ? (FValue >= FValueCenter ? AmountHigh : AmountLow) : Amount;
    if (IsShift) step *= 10;
    SetNumber(nullptr, FValue + step);
}

void TNumMngr::Decrement(TNumAssociate*, bool IsShift)
{
    float step = UseCenter ? (FValue > FValueCenter ? AmountHigh : AmountLow) : Amount;
    if (IsShift) step *= 10;
    SetNumber(nullptr, FValue - step);
}

float TNumMngr::SetString(TNumAssociate*, const std::string& AStr, int)
{
    float v = 0;
    // Empty text (nothing, a lone '-' or a lone separator) leaves the value alone, and Invalid
    // text only shows a warning, so in both cases the result is the unchanged value.
    switch (ModCtrls::parseNumber(AStr, IsSigned(), v)) {
    case ModCtrls::TParseResult::Empty:
        break;
    case ModCtrls::TParseResult::Number:
        SetNumber(nullptr, v);
        break;
    case ModCtrls::TParseResult::Overflow:
        // Too many digits: the maximum, announced even when it already was.
        FValue = FValueMin;
        SetNumber(nullptr, FValueMax);
        break;
    case ModCtrls::TParseResult::Invalid: {
        // The warning shows the filtered text, not what the user typed.
        const QString shown = QString::fromStdString(ModCtrls::filterNumber(AStr, IsSigned()));
        zbConfig::showWarning(QString::fromUtf8(zbRes::loadStr(zbStr::S_NUM_BADFLOAT)).arg(shown).toStdString());
        break;
    }
    }
    return FValue;
}

bool TNumMngr::SetValues(TNumAssociate*, float AValue, float AMin, float AMax)
{
    if (AMin > AMax) return false;
    FValueMin = AMin;
    FValueMax = AMax;
    // The value is clamped into the new range. When the clamped value is unchanged only OnChange
    // fires, and the associates are not refreshed for the new bounds.
    const float v = clampToRange(AValue);
    if (v != FValue)
        SetValue(v);
    else
        DoChange();
    return true;
}

bool TNumMngr::SetWraps(TNumAssociate*, bool AWrapAround, float AMin, float AMax)
{
    if (AMin > AMax) return false;
    // The wrap range is cut to the value range. With values 0..255, wraps of -10..300 become
    // 0..255.
    FWrapMin = std::max(AMin, FValueMin);
    FWrapMax = std::min(AMax, FValueMax);
    SetWrapAround(AWrapAround);
    return true;
}

void TNumMngr::positionRange(float& lo, float& hi) const
{
    lo = FWrapAround ? FWrapMin : FValueMin;
    hi = FWrapAround ? FWrapMax : FValueMax;
}

float TNumMngr::GetPosition() const
{
    float lo, hi;
    positionRange(lo, hi);
    // An empty range (or an empty half around the centre) reads as its start.
    if (!UseCenter) return hi - lo != 0 ? (FValue - lo) / (hi - lo) : 0.0f;
    // Each half of the range maps to half of the track. With range 0..100 and centre 20, the value
    // 10 gives 10*0.5/20 = 0.25 and the value 60 gives 40*0.5/80 + 0.5 = 0.75.
    if (FValue < FValueCenter) return FValueCenter - lo != 0 ? (FValue - lo) * 0.5f / (FValueCenter - lo) : 0.0f;
    if (FValue == FValueCenter) return 0.5f;
    return hi - FValueCenter != 0 ? (FValue - FValueCenter) * 0.5f / (hi - FValueCenter) + 0.5f : 0.5f;
}

void TNumMngr::SetPosition(float APos)
{
    float lo, hi;
    positionRange(lo, hi);
    float v;
    // SetPosition inverts GetPosition. Its result still passes through SetNumber, so it is clamped
    // or wrapped like any other value.
    if (!UseCenter)
        v = (hi - lo) * APos + lo;
    else if (APos < 0.5f)
        v = (FValueCenter - lo) * APos * 2 + lo;
    else if (APos > 0.5f)
        v = (hi - FValueCenter) * (APos - 0.5f) * 2 + FValueCenter;
    else
        v = FValueCenter;
    SetValue(v);
}

void TNumMngr::SetValueMin(float v)
{
    if (v == FValueMin) return;
    FValueMin = v;
    // A higher minimum drags the wrap minimum and the maximum up with it. The value is moved
    // first, and then every associate is refreshed, the sender included.
    if (FWrapMin < v) FWrapMin = v;
    if (FValueMax < v) FValueMax = v;
    if (FValue < v) SetValue(v);
    UpdateAssociates(nullptr);
}

void TNumMngr::SetValueMax(float v)
{
    if (v == FValueMax) return;
    FValueMax = v;
    if (FWrapMax > v) FWrapMax = v;
    if (FValueMin > v) FValueMin = v;
    if (FValue > v) SetValue(v);
    UpdateAssociates(nullptr);
}

void TNumMngr::SetValueDefault(float v)
{
    v = clampToRange(v);
    if (v == FValueDefault) return;
    FValueDefault = v;
    UpdateAssociates(nullptr);
}

void TNumMngr::SetValueCenter(float v)
{
    FValueCenter = clampToRange(v);
}

void TNumMngr::SetWrapAround(bool v)
{
    if (v == FWrapAround) return;
    FWrapAround = v;
    UpdateAssociates(nullptr);
}

void TNumMngr::SetWrapMin(float v)
{
    if (v == FWrapMin) return;
    FWrapMin = v;
    // A lower wrap minimum widens the value range down to it, and a higher one pushes the wrap
    // maximum up.
    if (FValueMin > v) FValueMin = v;
    if (FWrapMax < v) FWrapMax = v;
    UpdateAssociates(nullptr);
}

void TNumMngr::SetWrapMax(float v)
{
    if (v == FWrapMax) return;
    FWrapMax = v;
    if (FWrapMin > v) FWrapMin = v;
    if (FValueMax < v) FValueMax = v;
    UpdateAssociates(nullptr);
}

namespace ModCtrls {

char decimalSeparator()
{
    const lconv* lc = std::localeconv();
    // This falls back to '.' when the C library reports no separator.
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

bool numberCharAllowed(char c, bool allowMinus)
{
    return (c >= '0' && c <= '9') || (c == '-' && allowMinus) || c == decimalSeparator();
}

std::string filterNumber(const std::string& s, bool allowMinus)
{
    const char sep = decimalSeparator();
    std::string out;
    bool sepAllowed = true;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            out += c;
        } else if (c == '-') {
            if (allowMinus && out.empty()) out += c;
        } else if (c == sep) {
            if (sepAllowed) out += c;
            // The flag is cleared on the first separator, so "-1.2.3a-" filters to "-1.23".
            sepAllowed = false;
        }
    }
    return out;
}

TParseResult parseNumber(const std::string& s, bool allowMinus, float& value)
{
    const std::string f = filterNumber(s, allowMinus);
    const char sep = decimalSeparator();
    if (f.empty() || f == "-" || f == std::string(1, sep)) return TParseResult::Empty;
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(f.c_str(), &end);
    // After filtering, strtod stops early only on text such as "-." or "1-" that is no number, and
    // that case is reported as Invalid.
    if (end != f.c_str() + f.size()) return TParseResult::Invalid;
    // ERANGE with a tiny magnitude is an underflow near zero and still counts as a Number. Only a
    // large out-of-range magnitude counts as Overflow.
    if (errno == ERANGE && std::fabs(d) > 1) return TParseResult::Overflow;
    // Values beyond the float range are also Overflow, because the double would not survive the
    // conversion to float.
    if (!std::isfinite(d) || std::fabs(d) > double(3.402823466e38f)) return TParseResult::Overflow;
    value = float(d);
    return TParseResult::Number;
}

}  // namespace ModCtrls
