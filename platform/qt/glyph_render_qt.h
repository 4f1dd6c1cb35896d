// The text tool's glyphs on this platform: Qt's raw font access renders
// each character with the system's rasteriser, the coverage is reduced to
// the 65 grey levels, and vertical writing gets the glyphs a vertical face
// would hand out: East Asian characters stand upright in the column (with
// their vertical punctuation forms where the font has them), other
// characters lie on their side. Fonts come from the system's font list;
// a face can be written vertically when it covers an East Asian script.
#pragma once

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include "platform/glyph_render.h"

namespace glyphQt {

struct SFontChoice {
    QString face;  // without a vertical mark
    int32_t point = 12;
    int32_t charset = 1;
    bool bold = false, italic = false, vertical = false;
};

// The pixel height of a point size (at 96 dots per inch).
int32_t pointToPixel(int32_t point);

class TGlyphSource : public fontUty::IGlyphSource {
public:
    explicit TGlyphSource(const SFontChoice& choice);
    bool valid() const { return m_raw.isValid(); }
    bool textMetrics(fontUty::STextMetrics& tm) override;
    bool glyph(char32_t code, fontUty::SGlyphBitmap& g) override;
    SLogFontW logFont() const override;
    bool isBold() const override { return m_choice.bold; }
    bool isVertical() const override { return m_choice.vertical; }

    // How many sources were ever made (a replay makes none).
    static int64_t created();
    // Whether a character stands upright in a vertical column.
    static bool uprightInColumn(char32_t code);

private:
    // The horizontal glyph as rendered: its ink box against the pen on the baseline.
    bool render(char32_t code, fontUty::SGlyphBitmap& g);

    SFontChoice m_choice;
    QFont m_font;
    QRawFont m_raw;
    int32_t m_px = 0;
};

// The installed faces, sorted; vertical: only those that can be written vertically.
QStringList faceList(bool vertical);
bool canWriteVertically(const QString& face);
// The charsets (the numbers the charset names use) a face covers.
QList<int> charsetsOf(const QString& face);

}  // namespace glyphQt
