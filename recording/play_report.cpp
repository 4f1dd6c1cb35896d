/*
 * Builds the texts and the snapshot strip of the playback report. timeText splits a millisecond
 * count and puts the hour and minute parts in front only when they are not zero. The other text
 * helpers fill format strings loaded from the string table on each call, so the wording and the
 * order of the arguments live in that table. drawStrip paints the face colour and then up to ten
 * images into a fixed 512 x 206 strip, each framed by a blended one-pixel border.
 */
#include "recording/play_report.h"

#include <cstdio>

#include "raster/mtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace playReport {

namespace {

// The loaded format f takes two string arguments in this order; anything longer than 511 bytes is
// cut off by snprintf.
std::string fmt(const char* f, const std::string& a, const std::string& b)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, f, a.c_str(), b.c_str());
    return buf;
}

// Linear blend of v into d at a/255.
uint8_t lerp(uint8_t d, uint8_t v, uint32_t a) { return uint8_t((v * a + d * (255 - a) + 127) / 255); }

}  // namespace

// Peels off the units from the largest down, e.g. 3723004 gives h 1, m 2, s 3, msec 4.
void splitMilliseconds(uint32_t ms, uint32_t& h, uint32_t& m, uint32_t& s, uint32_t& msec)
{
    h = ms / 3600000;
    ms %= 3600000;
    m = ms / 60000;
    ms %= 60000;
    s = ms / 1000;
    msec = ms % 1000;
}

std::string timeText(uint32_t ms)
{
    uint32_t h, m, s, r;
    splitMilliseconds(ms, h, m, s, r);
    char buf[160];
    // "%3.3u" pads the milliseconds to three digits, so 4 prints as 004.
    std::snprintf(buf, sizeof buf, "%u %s %3.3u", s, zbRes::loadString(zbStr::S_REPORT_SEC).c_str(), r);
    std::string t = buf;
    if (m != 0) {
        std::snprintf(buf, sizeof buf, "%u %s ", m, zbRes::loadString(zbStr::S_REPORT_MIN).c_str());
        // Minutes and then hours are put in front of the seconds text, so the final order reads
        // from hours down to milliseconds.
        t = buf + t;
    }
    if (h != 0) {
        std::snprintf(buf, sizeof buf, "%u %s ", h, zbRes::loadString(zbStr::S_REPORT_HOUR).c_str());
        t = buf + t;
    }
    return t;
}

std::string stateText(TReportReason r)
{
    // Only rrStop picks the stop text; every other reason gets the end text.
    return zbRes::loadString(r == rrStop ? zbStr::S_REPORT_STOP : zbStr::S_REPORT_END);
}

std::string fileNameText(const std::string& name, bool cont)
{
    // The name goes in as the first argument and the append-ok or append-ng text as the second.
    return fmt(zbRes::loadString(zbStr::S_REPORT_NAME_FMT).c_str(), name,
               zbRes::loadString(cont ? zbStr::S_REPORT_APPEND_OK : zbStr::S_REPORT_APPEND_NG));
}

std::string stepText(uint32_t step)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, zbRes::loadString(zbStr::S_REPORT_STEP_FMT).c_str(), int(step));
    return buf;
}

void drawStrip(TMTC& strip, const std::array<const TMTC*, 10>& images, uint32_t face, uint32_t frame)
{
    // If the strip cannot be resized, nothing is drawn.
    if (!strip.Resize(kStripWidth, kStripHeight)) return;
    strip.fillBox(0, 0, kStripWidth, kStripHeight, face);
    const auto inside = [](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kStripWidth && y < kStripHeight; };
    sBGRA fc;
    fc.all = frame;
    for (size_t k = 0; k < images.size(); ++k) {
        const TMTC* img = images[k];
        if (!img || !img->isEnable()) continue;
        const int32_t w = img->m_dwWidth, h = img->m_dwHeight;
        // Cells lie in two rows of five starting 4 pixels in, with a pitch of 102; a smaller image
        // is centred in its 97-pixel cell. For k = 9 the cell starts at (412, 106) and ends at
        // (509, 203), inside the strip.
        const int32_t x0 = 4 + int32_t(k % 5) * kCellPitch + (kCell - w) / 2;
        const int32_t y0 = 4 + int32_t(k / 5) * kCellPitch + (kCell - h) / 2;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Pixels that would fall outside the strip are skipped, so an image larger than
                // its cell is clipped instead of overrunning the buffer.
                if (!inside(x0 + x, y0 + y)) continue;
                const auto* s = reinterpret_cast<const sBGRA*>(img->seek(x, y));
                auto* d = reinterpret_cast<sBGRA*>(strip.seek(x0 + x, y0 + y));
                d->B = s->B;
                d->G = s->G;
                d->R = s->R;
            }
        const auto framePx = [&](int32_t x, int32_t y) {
            if (!inside(x, y)) return;
            auto* d = reinterpret_cast<sBGRA*>(strip.seek(x, y));
            // At a = 153, a black pixel under a white frame becomes (255*153 + 127) / 255 = 153.
            d->B = lerp(d->B, fc.B, 153);
            d->G = lerp(d->G, fc.G, 153);
            d->R = lerp(d->R, fc.R, 153);
        };
        // The top and bottom rows run from x0 - 1 to x0 + w and so take the corners; the side
        // columns then cover only y0 to y0 + h - 1, which means no corner is blended twice.
        for (int32_t x = x0 - 1; x <= x0 + w; ++x) {
            framePx(x, y0 - 1);
            framePx(x, y0 + h);
        }
        for (int32_t y = y0; y < y0 + h; ++y) {
            framePx(x0 - 1, y);
            framePx(x0 + w, y);
        }
    }
}

}  // namespace playReport
