// The numeric value model behind every number on dialogs, palettes and
// pop-ups: a value with a range, a default, steps (optionally different
// below and above a centre), an optional wrap range and a mapping to a 0..1
// slider position. Edit boxes, labels, label editors and slider buttons
// attach themselves and are refreshed whenever another of them (or code)
// changes the value; the one that made the change is not refreshed, so a
// field being typed into keeps its text.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TNumMngr;

// A control kept in step by a manager.
class TNumAssociate {
public:
    // Shows the manager's value anew.
    virtual void UpdateValues() = 0;
    // The manager is going away: forget it (Associate := nil).
    virtual void NumMngrDestroyed(TNumMngr* mngr) = 0;

protected:
    ~TNumAssociate() = default;
};

class TNumMngr {
public:
    using TNotifyEvent = std::function<void(TNumMngr* Sender)>;

    TNumMngr() = default;
    // Detaches every associate first, so none keeps a stale manager.
    ~TNumMngr();
    TNumMngr(const TNumMngr&) = delete;
    TNumMngr& operator=(const TNumMngr&) = delete;

    // -1 for nullptr; an associate already there moves to the end.
    int Add(TNumAssociate* a);
    // The index it had, -1 for nullptr or absent.
    int Remove(TNumAssociate* a);
    bool UpdateAssociates(TNumAssociate* except);
    const std::vector<TNumAssociate*>& Associates() const { return FAssociates; }

    // The one way the value changes; Sender is not refreshed. The result is
    // the value afterwards. An exactly equal value does nothing; a value
    // clamped (or wrapped) to the old one still notifies.
    float SetNumber(TNumAssociate* Sender, float ANum);
    float Value() const { return FValue; }
    void SetValue(float v) { SetNumber(nullptr, v); }
    void Reset(TNumAssociate* Sender);
    void Increment(TNumAssociate* Sender, bool IsShift);
    void Decrement(TNumAssociate* Sender, bool IsShift);
    // Parses with the number filter and applies; the value afterwards.
    float SetString(TNumAssociate* Sender, const std::string& AStr, int Radix = 10);
    bool SetValues(TNumAssociate* Sender, float AValue, float AMin, float AMax);
    bool SetWraps(TNumAssociate* Sender, bool AWrapAround, float AMin, float AMax);
    float GetPosition() const;
    void SetPosition(float APos);
    bool IsSigned() const { return FValueMin < 0; }

    float ValueMin() const { return FValueMin; }
    float ValueMax() const { return FValueMax; }
    float ValueDefault() const { return FValueDefault; }
    float ValueCenter() const { return FValueCenter; }
    bool WrapAround() const { return FWrapAround; }
    float WrapMin() const { return FWrapMin; }
    float WrapMax() const { return FWrapMax; }
    void SetValueMin(float v);
    void SetValueMax(float v);
    void SetValueDefault(float v);
    void SetValueCenter(float v);
    void SetWrapAround(bool v);
    void SetWrapMin(float v);
    void SetWrapMax(float v);

    // Plain fields without side effects.
    float Amount = 1;
    bool UseCenter = false;
    float AmountLow = 1;
    float AmountHigh = 1;
    TNotifyEvent OnChange;

protected:
    virtual void DoChange();

private:
    float clampToRange(float v) const;
    // The position's range: the wrap range while wrapping, else the value range.
    void positionRange(float& lo, float& hi) const;

    std::vector<TNumAssociate*> FAssociates;
    float FValueMin = 0;
    float FValueMax = 255;
    float FValueDefault = 0;
    float FValue = 0;
    float FValueCenter = 0;
    bool FWrapAround = false;
    float FWrapMin = 0;
    float FWrapMax = 255;
};

namespace ModCtrls {

// The locale's decimal separator as one character ('.' in the C locale).
char decimalSeparator();
// Whether c may be typed into a number: digits, '-' when signed, the separator.
bool numberCharAllowed(char c, bool allowMinus);
// Keeps digits, one leading '-' (when allowed, before anything else passed)
// and the first decimal separator; drops everything else.
std::string filterNumber(const std::string& s, bool allowMinus);
enum class TParseResult { Empty, Number, Overflow, Invalid };
// The filtered text as a number; Empty for nothing, a lone '-' or a lone
// separator; Overflow when it does not fit a Single; Invalid when what is
// left is no number ("-" and the separator).
TParseResult parseNumber(const std::string& s, bool allowMinus, float& value);

}  // namespace ModCtrls
