// What the progress window shows: a title line, a second line, and the
// share of `steps` done as a bar position and a per-cent figure
// (min(value * 100 / steps, 100), integer division; steps at least 1).
// The window (platform/qt/qt_progress_dlg.h) draws it and repaints at once
// on every change.
#pragma once

#include <cstdint>
#include <string>

namespace progDlg {

class CProgressModel {
public:
    // steps := max(steps, 1), then setStep(value).
    int32_t reset(int32_t steps, int32_t value);
    // Answers the per cent.
    int32_t setStep(int32_t v);
    int32_t incStep(int32_t d) { return setStep(value + d); }
    int32_t getPercent() const { return m_percent; }
    // "42%"
    std::string percentText() const { return std::to_string(m_percent) + "%"; }

    int32_t steps = 1;
    int32_t value = 0;
    std::string msg1, msg2;

private:
    int32_t m_percent = 0;
};

}  // namespace progDlg
