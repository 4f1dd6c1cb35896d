/*
 * Renders single characters through QRawFont into a transparent image, finds the ink box from the
 * quantised alpha, and stores that quantised coverage row by row at glyphPitch. For vertical text,
 * characters that stand upright are rendered horizontally (as their vertical presentation form
 * when the font has it), then turned and placed against the ideographic em box; other characters
 * take the plain rendering. The free functions list system faces and the writing systems and
 * charsets Qt reports for them.
 */
#include "platform/qt/glyph_render_qt.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>

namespace glyphQt {

namespace {

// The ideographic em box: its top lies this far above the baseline (in em).
constexpr double kEmTop = 0.88;

// Vertical presentation forms of the punctuation that turns in a column.
char32_t verticalForm(char32_t c)
{
    switch (c) {
    case 0x3001: return 0xFE11;  // 、
    case 0x3002: return 0xFE12;  // 。
    case 0xFF0C: return 0xFE10;  // ，
    case 0xFF1A: return 0xFE13;  // ：
    case 0xFF1B: return 0xFE14;  // ；
    case 0xFF01: return 0xFE15;  // ！
    case 0xFF1F: return 0xFE16;  // ？
    case 0x3016: return 0xFE17;
    case 0x3017: return 0xFE18;
    case 0x2026: return 0xFE19;  // …
    case 0x2025: return 0xFE30;  // ‥
    case 0xFF08: return 0xFE35;  // （
    case 0xFF09: return 0xFE36;  // ）
    case 0xFF5B: return 0xFE37;
    case 0xFF5D: return 0xFE38;
    case 0x3014: return 0xFE39;
    case 0x3015: return 0xFE3A;
    case 0x3010: return 0xFE3B;  // 【
    case 0x3011: return 0xFE3C;  // 】
    case 0x300A: return 0xFE3D;
    case 0x300B: return 0xFE3E;
    case 0x3008: return 0xFE3F;
    case 0x3009: return 0xFE40;
    case 0x300C: return 0xFE41;  // 「
    case 0x300D: return 0xFE42;  // 」
    case 0x300E: return 0xFE43;  // 『
    case 0x300F: return 0xFE44;  // 』
    default: return 0;
    }
}

QString stringOf(char32_t code)
{
    const char32_t one[1] = {code};
    return QString::fromUcs4(one, 1);
}

}  // namespace

// Rounds at 96/72 pixels per point and keeps at least one pixel: 12 pt gives 16 px, 0 pt gives 1.
int32_t pointToPixel(int32_t point) { return std::max(1, int32_t(std::lround(point * 96.0 / 72.0))); }

namespace {
// Counts constructions only; destroying a source does not lower it.
int64_t g_created = 0;
}

int64_t TGlyphSource::created() { return g_created; }

TGlyphSource::TGlyphSource(const SFontChoice& choice) : m_choice(choice)
{
    ++g_created;
    m_px = pointToPixel(choice.point);
    m_font = QFont(choice.face);
    m_font.setPixelSize(m_px);
    m_font.setBold(choice.bold);
    m_font.setItalic(choice.italic);
    // No hinting, so glyph shapes follow the outline rather than the pixel grid.
    m_font.setHintingPreference(QFont::PreferNoHinting);
    // Every later call reads the raw font; when Qt cannot resolve it, valid() is false and
    // textMetrics and glyph fail.
    m_raw = QRawFont::fromFont(m_font);
}

bool TGlyphSource::textMetrics(fontUty::STextMetrics& tm)
{
    if (!m_raw.isValid()) return false;
    // Ascent and descent are rounded one by one before adding; a height of zero or less counts as
    // failure.
    tm.height = int32_t(std::lround(m_raw.ascent())) + int32_t(std::lround(m_raw.descent()));
    tm.externalLeading = int32_t(std::lround(m_raw.leading()));
    return tm.height > 0;
}

bool TGlyphSource::uprightInColumn(char32_t c)
{
    // Checked first because four of these marks fall inside the upright ranges below.
    if (c == 0x30FC || c == 0x301C || c == 0xFF5E || c == 0xFF0D || c == 0x2015) return false;  // lines and dashes turn
    // The upright ranges: Hangul Jamo, the CJK and related blocks from 0x2E80 to 0xA4CF, Hangul
    // syllables, compatibility ideographs, the vertical and compatibility forms, full-width forms,
    // and every code point from 0x20000 on.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

bool TGlyphSource::render(char32_t code, fontUty::SGlyphBitmap& g)
{
    const QList<quint32> idx = m_raw.glyphIndexesForString(stringOf(code));
    // Fails when the character gives more than one glyph, or glyph 0 (not in the font); the space
    // is let through with glyph 0 so it still gets an advance.
    if (idx.size() != 1 || (idx[0] == 0 && code != 0x20)) return false;
    const QList<QPointF> adv = m_raw.advancesForGlyphIndexes(idx);
    const double advance = adv.isEmpty() ? 0.0 : adv[0].x();
    g = fontUty::SGlyphBitmap{};
    // The advance is rounded and held between 0 and 32767 to fit the int16 field.
    g.cellIncX = int16_t(std::clamp<long>(std::lround(advance), 0, 32767));
    // Drawn with room on every side, then cut to its ink.
    const int margin = m_px + 2;
    const int w = int(std::ceil(advance)) + 2 * margin, h = int(std::ceil(m_raw.ascent() + m_raw.descent())) + 2 * margin;
    // The pen sits on the baseline. Example: a 16 px font with ascent 13 gives margin 18 and pen
    // (18, 31).
    const QPoint pen(margin, margin + int(std::lround(m_raw.ascent())));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(idx);
        run.setPositions({QPointF(0, 0)});
        p.setPen(Qt::white);
        p.drawGlyphRun(QPointF(pen), run);
    }
    // Only pixels whose coverage quantises to non-zero count as ink, so the box fits the stored
    // bits exactly.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (fontUty::quantiseCoverage(uint8_t(qAlpha(row[x]))) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return true;  // a blank
    g.bbW = uint32_t(x1 - x0 + 1);
    g.bbH = uint32_t(y1 - y0 + 1);
    // Origins are taken from the pen: originX is negative when ink starts left of it; with the pen
    // at y 31 and the ink top at row 19, originY is 12.
    g.originX = x0 - pen.x();
    g.originY = pen.y() - y0;
    // Rows lie pitch bytes apart; the bytes beyond bbW in each row stay zero.
    const uint32_t pitch = fontUty::glyphPitch(g.bbW);
    g.bits.assign(size_t(pitch) * g.bbH, 0);
    for (uint32_t r = 0; r < g.bbH; ++r) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y0 + int(r)));
        for (uint32_t c = 0; c < g.bbW; ++c) g.bits[r * pitch + c] = fontUty::quantiseCoverage(uint8_t(qAlpha(row[x0 + int(c)])));
    }
    return true;
}

bool TGlyphSource::glyph(char32_t code, fontUty::SGlyphBitmap& g)
{
    if (!m_raw.isValid()) return false;
    if (!m_choice.vertical || !uprightInColumn(code)) return render(code, g);
    // Upright in the column: the ideographic em box stands in the column
    // (reference line kEmTop - 1 em left of its right edge), and the glyph
    // comes turned a quarter counter-clockwise, as a vertical face gives it.
    const char32_t form = verticalForm(code);
    fontUty::SGlyphBitmap u;
    // Falls back to the character itself when the vertical form is missing or fails to render;
    // false only when neither renders.
    if (!((form && m_raw.supportsCharacter(uint(form)) && render(form, u)) || render(code, u))) return false;
    g = fontUty::SGlyphBitmap{};
    // An advance of zero falls back to one em, so each upright character still takes a cell along
    // the column.
    const int32_t adv = u.cellIncX > 0 ? u.cellIncX : m_px;
    g.cellIncX = int16_t(adv);
    if (u.bits.empty()) return true;
    // For a 16 px font the centre line lies 0.38 em, about 6 px, from the reference line; an
    // advance of 16 then gives a left of lround(6.08 - 8) = -2 plus the ink's originX.
    const double colCentre = (kEmTop - 0.5) * m_px;
    const int32_t left = int32_t(std::lround(colCentre - adv / 2.0)) + u.originX;
    // For 16 px, lround(0.88 * 16) = 14, less the ink's height above the baseline.
    const int32_t top = int32_t(std::lround(kEmTop * m_px)) - u.originY;
    const uint32_t upitch = fontUty::glyphPitch(u.bbW);
    g.bbW = u.bbH;
    g.bbH = u.bbW;
    const uint32_t pitch = fontUty::glyphPitch(g.bbW);
    g.bits.assign(size_t(pitch) * g.bbH, 0);
    for (uint32_t i = 0; i < g.bbH; ++i)
        for (uint32_t j = 0; j < g.bbW; ++j) g.bits[i * pitch + j] = u.bits[j * upitch + (u.bbW - 1 - i)];
    // The axes swap with the turn: the upright horizontal placement goes into originY, plus the
    // new height, and the vertical placement into originX.
    g.originY = left + int32_t(g.bbH);
    g.originX = top;
    return true;
}

SLogFontW TGlyphSource::logFont() const
{
    SLogFontW lf{};
    // A negative height asks for the character height in pixels rather than the cell height.
    lf.lfHeight = -m_px;
    lf.lfWeight = m_choice.bold ? 700 : 400;
    lf.lfItalic = m_choice.italic;
    lf.lfCharSet = uint8_t(m_choice.charset);
    lf.lfQuality = 4;  // anti-aliased
    // A vertical face is named with a leading '@'; at most 31 units are kept, and the zeroed
    // struct supplies the terminating zero.
    const QString name = (m_choice.vertical ? QStringLiteral("@") : QString()) + m_choice.face;
    const std::u16string n = name.left(31).toStdU16String();
    std::copy(n.begin(), n.end(), lf.lfFaceName);
    return lf;
}

bool canWriteVertically(const QString& face)
{
    // Vertical means Qt lists Japanese, either Chinese or Korean among the face's writing systems.
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(face);
    return ws.contains(QFontDatabase::Japanese) || ws.contains(QFontDatabase::SimplifiedChinese) ||
           ws.contains(QFontDatabase::TraditionalChinese) || ws.contains(QFontDatabase::Korean);
}

QStringList faceList(bool vertical)
{
    QStringList out;
    for (const QString& f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f) && (!vertical || canWriteVertically(f))) out << f;
    out.removeDuplicates();
    out.sort();
    return out;
}

QList<int> charsetsOf(const QString& face)
{
    struct Row {
        QFontDatabase::WritingSystem ws;
        int charset;
    };
    // The output follows this table's order, not the font's, and a charset is listed once even if
    // two writing systems give it.
    static const Row rows[] = {
        {QFontDatabase::Latin, 0},     {QFontDatabase::Symbol, 2},
        {QFontDatabase::Japanese, 128}, {QFontDatabase::Korean, 129},
        {QFontDatabase::SimplifiedChinese, 134}, {QFontDatabase::TraditionalChinese, 136},
        {QFontDatabase::Greek, 161},   {QFontDatabase::Vietnamese, 163},
        {QFontDatabase::Hebrew, 177},  {QFontDatabase::Arabic, 178},
        {QFontDatabase::Cyrillic, 204}, {QFontDatabase::Thai, 222},
    };
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(face);
    QList<int> out;
    for (const Row& r : rows)
        if (ws.contains(r.ws) && !out.contains(r.charset)) out << r.charset;
    return out;
}

}  // namespace glyphQt
