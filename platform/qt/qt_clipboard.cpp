/*
 * Puts the program's clipboard formats on the Qt clipboard as one LorvaneMimeData object per
 * change: each put copies the entries already there when the clipboard is still ours, adds the new
 * one and replaces the whole object. Formats announced without data hold nothing until a reader
 * asks; retrieveData then calls the shared render procedure and keeps its bytes. DIBs are stored
 * with a BMP file header and stripped on the way out, and a DIB is also offered as PNG, converted
 * on request. hasFormat answers from a per-format cache that is cleared on every change made here,
 * on dataChanged, and once a second.
 */
#include "platform/qt/qt_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <map>

namespace platform {

namespace {

// A read that would pass the end gives 0, which the header checks then refuse as too small.
uint32_t le32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size()) return 0;
    auto u = [&](qsizetype k) { return uint32_t(uint8_t(b[at + k])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

void putLE32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.append(char(uint8_t(v >> (8 * i))));
}

// A DIB (info header, colours, pixels) with a BMP file header in front.
QByteArray dibToBmp(const QByteArray& dib)
{
    // Without a readable header the pixels are taken to start after the whole DIB.
    uint32_t offBits = 14 + uint32_t(dib.size());
    uint32_t hdr = le32(dib, 0);
    if (hdr >= 40 && hdr <= uint32_t(dib.size())) {
        // The bit count is the u16 at offset 14, the high half of the u32 at 12.
        uint32_t bits = le32(dib, 12) >> 16;
        uint32_t compression = le32(dib, 16);
        uint32_t used = le32(dib, 32);
        uint64_t colours = used ? used : (bits >= 1 && bits <= 8 ? (1u << bits) : 0);
        // File header, info header, palette, and three 4-byte masks for a bitfields DIB with a
        // 40-byte header. Example: 8 bits, 40-byte header, no used count: 14 + 40 + 256 * 4 =
        // 1078.
        uint64_t off = 14ull + hdr + colours * 4 + (compression == 3 && hdr == 40 ? 12 : 0);
        // An offset beyond the data is not used; the default stays.
        if (off <= 14ull + uint64_t(dib.size())) offBits = uint32_t(off);
    }
    QByteArray bmp;
    bmp.reserve(dib.size() + 14);
    bmp.append("BM", 2);
    putLE32(bmp, uint32_t(14 + dib.size()));
    putLE32(bmp, 0);
    putLE32(bmp, offBits);
    bmp.append(dib);
    return bmp;
}

QByteArray bmpToDib(const QByteArray& bmp)
{
    // Anything not starting with "BM" is taken as a DIB already.
    if (bmp.size() >= 14 && bmp[0] == 'B' && bmp[1] == 'M') return bmp.mid(14);
    return bmp;
}

QByteArray toMime(int format, const ClipBlock& data)
{
    QByteArray b(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    return format == CF_DIB ? dibToBmp(b) : b;
}

// An uncompressed 24- or 32-bit DIB as PNG bytes (32 bits keep their alpha);
// empty for anything else.
QByteArray dibToPng(const QByteArray& dib)
{
    const uint32_t hdr = le32(dib, 0);
    if (hdr < 40 || hdr > uint32_t(dib.size())) return {};
    const int32_t w = int32_t(le32(dib, 4)), h = int32_t(le32(dib, 8));
    const uint32_t bits = le32(dib, 12) >> 16, compression = le32(dib, 16);
    // Only uncompressed 24- or 32-bit images whose sides lie within 32767 pass; a negative height
    // means top-down rows.
    if ((bits != 24 && bits != 32) || compression != 0 || w < 1 || w > 32767 || h == 0 || h < -32767 ||
        h > 32767)
        return {};
    const int32_t rows = h < 0 ? -h : h;
    // Rows are padded to a multiple of four bytes: width 3 at 24 bits gives 9 bytes, stride 12.
    const qsizetype stride = (qsizetype(w) * (bits / 8) + 3) & ~qsizetype(3);
    if (qsizetype(hdr) + stride * rows > dib.size()) return {};
    QImage img(w, rows, bits == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) return {};
    const uchar* base = reinterpret_cast<const uchar*>(dib.constData()) + hdr;
    for (int32_t y = 0; y < rows; ++y) {
        // Positive heights hold the bottom row first.
        const uchar* src = base + stride * (h > 0 ? rows - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int32_t x = 0; x < w; ++x, src += bits / 8)
            dst[x] = qRgba(src[2], src[1], src[0], bits == 32 ? src[3] : 255);
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    return img.save(&buf, "PNG") ? png : QByteArray();
}

int pngFormat() { return registerClipboardFormat("PNG"); }

}  // namespace

// The program's clipboard contents: bytes per format, or nothing yet for a
// format announced without data.
class LorvaneMimeData : public QMimeData {
public:
    // std::nullopt marks a format announced by setDelayed whose bytes are rendered on the first
    // request.
    std::map<int, std::optional<QByteArray>> entries;
    // Shared with QtClipboard, so setRenderProc also reaches objects already on the clipboard.
    std::shared_ptr<TClipRenderProc> render;

    // A bitmap is offered as image/png too, the pictures' common type
    // between programs here.
    QStringList formats() const override
    {
        QStringList l;
        for (const auto& [f, d] : entries) l << QString::fromStdString(clipboardFormatMime(f));
        // PNG is offered only with a DIB entry and no PNG entry of its own.
        if (entries.count(CF_DIB) && !entries.count(pngFormat()))
            l << QString::fromStdString(clipboardFormatMime(pngFormat()));
        return l;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType) const override
    {
        int f = clipboardFormatOfMime(mime.toStdString());
        // retrieveData is const, but delayed entries are filled in when first read.
        auto it = const_cast<LorvaneMimeData*>(this)->entries.find(f);
        if (it == entries.end() && f == pngFormat() && f != 0) {
            // Goes through this function again so that a delayed DIB is rendered first; the
            // converted PNG is not stored.
            const QVariant dib = retrieveData(QString::fromStdString(clipboardFormatMime(CF_DIB)), QMetaType());
            if (!dib.isValid()) return {};
            const QByteArray png = dibToPng(bmpToDib(dib.toByteArray()));
            return png.isEmpty() ? QVariant() : QVariant(png);
        }
        if (it == entries.end()) return {};
        // With no procedure, or an empty block, there is no data and the entry stays delayed, so a
        // later request asks again.
        if (!it->second) {
            if (!render || !*render) return {};
            HClipBlock b = (*render)(f);
            if (!b) return {};
            // Kept, so later requests reuse the rendered bytes.
            it->second = toMime(f, *b);
        }
        return *it->second;
    }
};

QtClipboard::QtClipboard() : m_render(std::make_shared<TClipRenderProc>()) {}

// The dataChanged connection captures this, so it must not outlive the object.
QtClipboard::~QtClipboard() { QObject::disconnect(m_watch); }

bool QtClipboard::ours() const
{
    QClipboard* cb = QGuiApplication::clipboard();
    // Ours only while the clipboard holds the very object set last; a copy from another program
    // replaces it.
    return m_current && cb && cb->mimeData() == m_current.data();
}

bool QtClipboard::hasFormat(int format)
{
    QString mime = QString::fromStdString(clipboardFormatMime(format));
    QClipboard* cb = QGuiApplication::clipboard();
    if (mime.isEmpty() || !cb) return false;
    // Connected on the first query; any change on the clipboard empties the cache.
    if (!m_watch) m_watch = QObject::connect(cb, &QClipboard::dataChanged, [this] { m_known.clear(); });
    // The cache also expires 1000 ms after it was last started, whatever the signals say.
    if (!m_knownAge.isValid() || m_knownAge.hasExpired(1000)) {
        m_known.clear();
        m_knownAge.start();
    }
    if (const auto it = m_known.find(format); it != m_known.end()) return it->second;
    const QMimeData* md = cb->mimeData();
    const bool has = md && md->hasFormat(mime);
    m_known[format] = has;
    return has;
}

TWindowHandle QtClipboard::owner() { return ours() ? m_owner : nullptr; }

bool QtClipboard::clear(TWindowHandle window)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    // An object with no entries; the clipboard takes ownership of it.
    auto* md = new LorvaneMimeData;
    md->render = m_render;
    m_known.clear();
    cb->setMimeData(md);
    m_current = md;
    m_owner = window;
    return true;
}

bool QtClipboard::put(TWindowHandle window, int format, const ClipBlock* data)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || clipboardFormatMime(format).empty()) return false;
    auto* md = new LorvaneMimeData;
    md->render = m_render;
    // Entries from earlier calls are carried over only while the clipboard is still ours;
    // otherwise this format stands alone.
    if (ours()) md->entries = m_current->entries;
    if (data) md->entries[format] = toMime(format, *data);
    else md->entries[format] = std::nullopt;
    m_known.clear();
    cb->setMimeData(md);
    m_current = md;
    m_owner = window;
    return true;
}

bool QtClipboard::setData(TWindowHandle window, int format, const ClipBlock& data) { return put(window, format, &data); }

bool QtClipboard::setDelayed(TWindowHandle window, int format) { return put(window, format, nullptr); }

std::optional<ClipBlock> QtClipboard::data(int format)
{
    QString mime = QString::fromStdString(clipboardFormatMime(format));
    QClipboard* cb = QGuiApplication::clipboard();
    if (mime.isEmpty() || !cb) return std::nullopt;
    const QMimeData* md = cb->mimeData();
    if (!md || !md->hasFormat(mime)) return std::nullopt;
    QByteArray b = md->data(mime);
    // DIB bytes come back without the BMP file header, as setData was given them.
    if (format == CF_DIB) b = bmpToDib(b);
    return ClipBlock(b.begin(), b.end());
}

// Replaces the procedure in place, so every mime data object already made uses the new one.
void QtClipboard::setRenderProc(TClipRenderProc proc) { *m_render = std::move(proc); }

}  // namespace platform
