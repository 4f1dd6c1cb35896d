// The tool palette's option panel and the helpers its handlers share: the
// one-parameter writes into the working brush (each honouring the brush's
// supported set) and the panel that shows a tool's options.
#pragma once

#include <QWidget>

#include "brush/mode_tables.h"
#include "toolpalette/tool_form.h"

class TPaintParam;

// Sets a palette flag for the life of a scope; false when it was set already.
class TPalGuardFlag {
public:
    TPalGuardFlag(TPaletteStatus& s, TPaletteState f) : m_s(s), m_f(f), m_ok(!s.test(f))
    {
        if (m_ok) m_s.set(m_f);
    }
    ~TPalGuardFlag()
    {
        if (m_ok) m_s.reset(m_f);
    }
    TPalGuardFlag(const TPalGuardFlag&) = delete;
    TPalGuardFlag& operator=(const TPalGuardFlag&) = delete;
    explicit operator bool() const { return m_ok; }

private:
    TPaletteStatus& m_s;
    TPaletteState m_f;
    bool m_ok;
};

namespace toolOptions {

// TPenMethodListView.SetAliasParam: one parameter of the working brush,
// written only when the brush's engine uses it and the value differs; true
// exactly when it changed. A value the records cannot hold is not written.
bool setAliasParam(TPaintParam& A, TPaintParamType t, float v);
bool setAliasParam(TPaintParam& A, TPaintParamType t, bool v);
bool setAliasAirMap(TPaintParam& A, TPaintAirMap m);

}  // namespace toolOptions

// The option panel: the controls of the current tool's options, laid out
// anew for each tool. The palette owns the value models it shares with the
// tool strip (density, radius, scale); the panel owns the rest.
class TToolOptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TToolOptionPanel(TToolForm& tool, QWidget* parent = nullptr);
    ~TToolOptionPanel() override;

    // Every control from the brush (no user change).
    void LoadFrom(const TPaintParam& A);
    // The control Sender wrote its value into A; true when A changed.
    bool WriteTo(const void* Sender, TPaintParam& A);
    // Shows, hides and places the controls for the current tool.
    void Layout();

private:
    TToolForm& FTool;
};
