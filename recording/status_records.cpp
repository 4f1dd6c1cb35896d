/*
 * Builds the packed status and information records from paper, stroke, tone, nib and engine state,
 * and converts tone names and font text to their stored forms. Every builder first zeroes its
 * record, so reserved fields and padding go out as zero, and then fills it. The builders that
 * answer bool give false when a value will not fit its 8-bit or 16-bit field, instead of wrapping
 * it. The image head builders leave the three size fields at zero for the writer to fill after
 * packing the pixels. Tone names go to CP932 through iconv one character at a time and come back
 * to UTF-8 in one call, with '?' standing for what will not convert.
 */
#include "recording/status_records.h"

#include <iconv.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "raster/channel.h"

namespace evStatus {

namespace {

// Zeroing the whole packed struct keeps reserved fields and pad bytes at zero, so the same state
// always builds the same bytes.
template <class T>
void clear(T& rec)
{
    std::memset(&rec, 0, sizeof rec);
}

// Stored colours run B, G, R, and the alpha byte of sBGRA is dropped.
void bgr(uint8_t (&dst)[3], sBGRA c)
{
    dst[0] = c.B;
    dst[1] = c.G;
    dst[2] = c.R;
}

// Converts with iconv; false when the conversion is not available or fails.
bool convert(const char* to, const char* from, const char* src, size_t len, std::string& out)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    // The room is four output bytes per input byte plus eight spare. The conversion runs in a
    // single call, so output needing more room makes iconv answer -1 and the function answer
    // false.
    std::vector<char> buf(len * 4 + 8);
    char* in = const_cast<char*>(src);
    size_t inLeft = len;
    char* o = buf.data();
    size_t oLeft = buf.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    iconv_close(cd);
    // An invalid sequence, or one cut off at the end of the input, also makes iconv answer -1, so
    // a broken character is refused rather than dropped.
    if (r == size_t(-1)) return false;
    // The output length is the room that was used: the buffer size minus what iconv left over.
    out.assign(buf.data(), buf.size() - oLeft);
    return true;
}

}  // namespace

bool channelHasPixels(const TChannel* ch)
{
    // A null, disabled, bufferless or zero-sized channel counts as having no pixels.
    return ch && ch->isEnable() && ch->m_pBuffer && ch->m_dwWidth > 0 && ch->m_dwHeight > 0;
}

bool indexToWord(int32_t index, uint16_t& w)
{
    // Accepts -1 through 65534, and the cast sends -1 to 65535. For example, 3 stays 3, while
    // 65535 itself is refused because it would read back as -1.
    if (index < -1 || index >= 65535) return false;
    w = uint16_t(index);
    return true;
}

bool toWord(int32_t v, uint16_t& w)
{
    // For example, 70000 or -2 answer false and leave w untouched.
    if (v < 0 || v > 65535) return false;
    w = uint16_t(v);
    return true;
}

void makePaperColor(SEvPaperColor& rec, TColor32 canvasColor)
{
    clear(rec);
    sBGRA c;
    c.all = canvasColor;
    bgr(rec.color, c);
}

void makeBgColor(SEvBgColor& rec, sBGRA bg, bool visCanvasCol, bool visBGPat)
{
    clear(rec);
    bgr(rec.color, bg);
    // Bit 0 is set when the paper colour is not shown, and bit 1 when the pattern is shown. For
    // example, a visible paper colour with the pattern shown gives 2.
    rec.flags = uint8_t((visCanvasCol ? 0 : 1) | (visBGPat ? 2 : 0));
}

void makeGradPos(SEvGradPos& rec, TPoint p0, TPoint p1)
{
    clear(rec);
    rec.fxpos0 = p0;
    rec.fxpos1 = p1;
}

bool makeTrgtObj(SEvTrgtObj& rec, int32_t layer, int32_t mask)
{
    clear(rec);
    // Both indices must fit. The layer is stored even when the mask then fails, but the false
    // answer makes statusStep discard the record.
    return indexToWord(layer, rec.layer) && indexToWord(mask, rec.select);
}

void makeEvFlags(SEvFlags& rec, bool enbMask, bool useTone, bool useGradation)
{
    clear(rec);
    rec.flags = uint16_t((enbMask ? kEvFlagMask : 0) | (useTone ? kEvFlagTone : 0) |
                         (useGradation ? kEvFlagGradation : 0));
}

void makePenFlags(SEvPenFlags& rec, const TStroke& s)
{
    clear(rec);
    // Bit 0 is the size flag, bit 1 transparency and bit 2 edge, each set when its stroke member
    // is non-zero.
    rec.flags = uint16_t((s.m_penIfSize ? 1 : 0) | (s.m_penIfTrans ? 2 : 0) | (s.m_penIfEdge ? 4 : 0));
}

void makePenAttr(SEvPenAttr& rec, const TStroke& s)
{
    clear(rec);
    bgr(rec.color, sBGRA{.all = s.m_drawColor});
    rec.mode = s.m_drawMode;
    rec.opaque = s.getOpaque();
}

void makePenSize(SEvPenSize& rec, const TStroke& s)
{
    clear(rec);
    rec.size = s.m_penWidth;
    rec.min = s.m_penMin;
}

void makePenEffect(SEvPenEffect& rec, const TStroke& s)
{
    clear(rec);
    rec.effect = s.m_penEffect;
    rec.env = s.m_penEnv;
    rec.speed = s.m_penSpeed;
    rec.gamma = s.m_penGamma;
    rec.space = s.getPenSpacing();
    rec.gradmap = s.m_abMap;
}

void makeFontAttr(SEvFontAttr& rec, const SLogFontW& lf, uint16_t spacing, uint16_t leading)
{
    clear(rec);
    rec.lfont = lf;
    rec.spacing = spacing;
    rec.leading = leading;
}

bool makeToneID(SEvToneID& rec, const IPatObj& tone)
{
    clear(rec);
    // Only pattern and generated tones have a record; any other kind answers false and leaves the
    // record cleared.
    if (tone.objType != evBrush::potStd && tone.objType != evBrush::potTone) return false;
    bool generated = tone.objType == evBrush::potTone;
    rec.serial = uint32_t(tone.Fid);
    rec.objType = tone.objType;
    rec.flags = uint8_t((tone.Fnega ? 1 : 0) | (generated ? 2 : 0));
    // The tone-maker value is kept only for a generated tone; a pattern stores 0.
    rec.d = generated ? tone.toneMakerD : 0.0f;
    rec.ofs = tone.ofs;
    // The zoom is checked last, so a negative zoom or one above 65535 answers false after every
    // other field is filled.
    return toWord(tone.zoom, rec.zoom);
}

bool makePenMap(SEvPen4Map& rec, const evBrush::SGradeMapParam& p)
{
    clear(rec);
    rec.mapType = p.mapType;
    return toWord(p.flatRate, rec.flatRate) && toWord(p.addRate, rec.addRate);
}

void makePenColor(SEvPen4Color& rec, const evBrush::SPenColor& p)
{
    clear(rec);
    rec.fgCol = p.fgCol;
    rec.bgCol = p.bgCol;
}

bool makePenParam(SEvPen4Param& rec, const evBrush::SPenParam& p, uint8_t shapeType)
{
    clear(rec);
    rec.shapeType = shapeType;
    return toWord(p.radius, rec.radius) && toWord(p.radiusMin, rec.radiusMin) && toWord(p.flatRate, rec.flatRate) &&
           toWord(p.degree, rec.degree);
}

void makePenAttr4(SEvPen4Attr& rec, const evBrush::SPenAttr& p)
{
    clear(rec);
    rec.antiOff = p.antiOff;
}

void makePenRenderMode(SEvPen4RenderMode& rec, const evBrush::SPenRenderAttr& a)
{
    clear(rec);
    rec.flags = a.renderType;
    rec.renderMode = a.renderMode;
    rec.subRenderMode = a.subRenderMode;
    rec.shapeMode = a.shapeMode;
}

void makePenRenderParam(SEvPen4RenderParam& rec, const evBrush::SPenRenderAttr& a)
{
    clear(rec);
    rec.param1 = a.param1;
    rec.param2 = a.param2;
    rec.param3 = a.param3;
}

void makePenRenderOpt(SEvPen4RenderOpt& rec, bool useGradation, bool useTone)
{
    clear(rec);
    rec.flags = uint16_t((useGradation ? 1 : 0) | (useTone ? 2 : 0));
}

bool makePen4StrokeParam(SEvPen4StrokeParam& rec, const evBrush::SStrokeParam& p)
{
    clear(rec);
    rec.flags = uint16_t((p.enbPrsRadius ? 1 : 0) | (p.enbPrsOpaque ? 2 : 0));
    return toWord(p.opaque, rec.opaque) && toWord(p.prsGamma, rec.prsGamma) && toWord(p.spacing, rec.spacing) &&
           toWord(p.everyFreqR, rec.everyFreqR) && toWord(p.highDensityR, rec.highDensityR);
}

bool makePen5StrokeParam(SEvPen5StrokeParam& rec, const evBrush::SStrokeParam& p)
{
    clear(rec);
    rec.flags = uint16_t((p.enbPrsRadius ? 1 : 0) | (p.enbPrsOpaque ? 2 : 0));
    // smooth is stored in one byte, so it must lie in 0..255.
    if (p.smooth < 0 || p.smooth > 255) return false;
    rec.smooth = uint8_t(p.smooth);
    rec.interpolateType = p.interpolateType;
    return toWord(p.opaque, rec.opaque) && toWord(p.strokeVersion, rec.version) && toWord(p.prsGamma, rec.prsGamma) &&
           toWord(p.spacing, rec.spacing) && toWord(p.everyFreqR, rec.everyFreqR) &&
           toWord(p.highDensityR, rec.highDensityR);
}

bool makePenShapeID(SEvPen4ShapeID& rec, const IPenShapeObj& nib)
{
    clear(rec);
    rec.serial = uint32_t(nib.getId());
    const TChannel* ch = nib.getShapeCH();
    // Without pixels, the image width and height stay zero while the serial and zoom are still
    // stored.
    if (channelHasPixels(ch)) {
        rec.imgWidth = uint32_t(ch->m_dwWidth);
        rec.imgHeight = uint32_t(ch->m_dwHeight);
    }
    return toWord(nib.getZoomRate(), rec.zoom);
}

bool makeToneImageHead(SEvToneImageHead& head, const IPatObj& tone)
{
    clear(head);
    if (tone.objType != evBrush::potStd && tone.objType != evBrush::potTone) return false;
    bool generated = tone.objType == evBrush::potTone;
    SToneDescRecord& d = head.desc;
    head.serial = uint32_t(tone.Fid);
    d.bpp = 8;
    d.kind = tone.objType;
    d.format = 2;
    // Examples: a negative pattern gives 256 | 2 = 258, and a negative generated tone with a
    // generated name gives 1 | 2 = 3.
    d.flags = generated ? (tone.toneAttr.genName ? 1u : 0u) : 256u;
    if (tone.Fnega) d.flags |= 2;
    // zoom goes into an unsigned field, so a negative zoom is refused.
    if (tone.zoom < 0) return false;
    d.zoom = uint32_t(tone.zoom);
    d.ofsX = tone.ofs.x;
    d.ofsY = tone.ofs.y;
    if (generated) {
        // A generated tone takes its size from its own description, since it has no pixel channel
        // to measure.
        if (tone.size.x < 0 || tone.size.y < 0) return false;
        d.width = uint32_t(tone.size.x);
        d.height = uint32_t(tone.size.y);
        d.pattern = tone.toneAttr.pattern;
        d.dpi = tone.toneAttr.dpi;
        d.line = tone.toneAttr.line;
        d.percent = tone.toneAttr.percent;
        d.degree = tone.toneAttr.degree;
        d.band = tone.toneAttr.band;
    } else {
        // A pattern must hold pixels, and its size is that of its pixel channel.
        if (!channelHasPixels(tone.memCH)) return false;
        d.width = uint32_t(tone.memCH->m_dwWidth);
        d.height = uint32_t(tone.memCH->m_dwHeight);
    }
    // The converted name is at most kToneNameMax bytes, so it fits the 64-byte field; a
    // full-length name has no terminating zero, and only nameLen tells its end.
    std::string name = toneNameToCodePage(tone.Fname);
    d.nameLen = uint16_t(name.size());
    std::memcpy(head.name, name.data(), name.size());
    return true;
}

bool makePenImageHead(SEvPenImageHead& head, const IPenShapeObj& nib)
{
    clear(head);
    const TChannel* ch = nib.getShapeCH();
    // The pixel check comes first, so a nib without pixels answers false with only the cleared
    // head.
    if (!channelHasPixels(ch)) return false;
    sRange rng = nib.getZoomRng();
    head.serial = uint32_t(nib.getId());
    head.width = uint32_t(ch->m_dwWidth);
    head.height = uint32_t(ch->m_dwHeight);
    return toWord(nib.getZoomRate(), head.zoom) && toWord(rng.min, head.zoomMin) && toWord(rng.max, head.zoomMax);
}

SEvInfoSysTime makeSysTime()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // This is the millisecond within the current second. For a time before the epoch the remainder
    // is negative, and it is clamped to 0 below.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    SEvInfoSysTime s{};
    // tm counts years from 1900 and months from 0, while the stored fields count from year zero
    // and from month one.
    s.wYear = uint16_t(tm.tm_year + 1900);
    s.wMonth = uint16_t(tm.tm_mon + 1);
    s.wDayOfWeek = uint16_t(tm.tm_wday);
    s.wDay = uint16_t(tm.tm_mday);
    s.wHour = uint16_t(tm.tm_hour);
    s.wMinute = uint16_t(tm.tm_min);
    s.wSecond = uint16_t(tm.tm_sec);
    s.wMilliseconds = uint16_t(ms < 0 ? 0 : ms);
    return s;
}

std::string toneNameToCodePage(const std::string& utf8)
{
    // Character by character, so that the cut never splits a double-byte
    // character; a character the code page lacks becomes '?'.
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = uint8_t(utf8[i]);
        // The sequence length comes from the lead byte: below 0x80 gives one byte, 110xxxxx two,
        // 1110xxxx three and 11110xxx four. A stray continuation byte is taken alone and normally
        // becomes '?'.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string takes just the bytes that are left; these
        // fail to convert and become '?'.
        if (i + n > utf8.size()) n = utf8.size() - i;
        std::string enc;
        if (!convert("CP932", "UTF-8", utf8.data() + i, n, enc) || enc.empty()) enc = "?";
        // Stops before a character that would pass the limit. For example, with 63 bytes already
        // out, a two-byte character ends the name at 63 bytes.
        if (out.size() + enc.size() > kToneNameMax) break;
        out += enc;
        i += n;
    }
    return out;
}

std::string toneNameFromCodePage(const char* bytes, uint32_t len)
{
    std::string out;
    if (len == 0) return out;
    // The whole name converts in one call, so a single bad byte sends the entire name to the ASCII
    // fallback.
    if (!convert("UTF-8", "CP932", bytes, len, out)) {
        // An undecodable name keeps its plain ASCII bytes only.
        out.clear();
        for (uint32_t i = 0; i < len; ++i)
            out += (uint8_t(bytes[i]) < 0x80 && bytes[i] != 0) ? bytes[i] : '?';
    }
    return out;
}

bool makeFontText(const std::u16string& text, std::u16string& stored)
{
    size_t chars = text.size();
    // The text is cut at its first zero unit, if it has one.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == 0) {
            chars = i;
            break;
        }
    // One unit is added for the terminator, at two bytes per unit. For example, 32766 units need
    // 65534 bytes and fit, while 32767 units would need 65536 and answer false.
    if ((chars + 1) * 2 > 65535) return false;
    stored.assign(text, 0, chars);
    stored.push_back(u'\0');
    return true;
}

}  // namespace evStatus
