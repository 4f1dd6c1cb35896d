// A tool button of the palette: a glyph from the glyph store, a hint, and
// optionally a drop arrow that opens the variant menu. The palette decides
// which button is down: a click never toggles it by itself, unless the
// button is a switch or one of a radio group (SetSelfToggle).
#pragma once

#include <QToolButton>

#include "resources/glyph_type.h"

class TzBGlyphButton : public QToolButton {
    Q_OBJECT
public:
    explicit TzBGlyphButton(QWidget* parent = nullptr);
    TzBGlyphType GlyphType() const { return FType; }
    void SetGlyphType(TzBGlyphType t);
    // A click turns a switch over, and presses a button of an exclusive group
    // (the group releases the one pressed before); the handlers of clicked()
    // then read the new state.
    void SetSelfToggle(bool on) { FSelfToggle = on; }

protected:
    void nextCheckState() override
    {
        if (FSelfToggle) QToolButton::nextCheckState();
    }
    void mousePressEvent(QMouseEvent* e) override;

private:
    TzBGlyphType FType = zgPencil5;
    bool FSelfToggle = false;
};
