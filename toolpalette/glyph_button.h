// A tool button of the palette: a glyph from the glyph store, a hint, and
// optionally a drop arrow that opens the variant menu. The palette decides
// which button is down: a click never toggles it by itself.
#pragma once

#include <QToolButton>

#include "resources/glyph_type.h"

class TzBGlyphButton : public QToolButton {
    Q_OBJECT
public:
    explicit TzBGlyphButton(QWidget* parent = nullptr);
    TzBGlyphType GlyphType() const { return FType; }
    void SetGlyphType(TzBGlyphType t);

protected:
    void nextCheckState() override {}
    void mousePressEvent(QMouseEvent* e) override;

private:
    TzBGlyphType FType = zgPencil5;
};
