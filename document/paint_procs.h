// The paper unit's shared paint procedures and tables.
//
// Every brush engine, the figure fillers and the area deletion write pixels
// through four exchangeable slots instead of calling puts directly:
// fnPutCh (8-bit coverage put) and fnPutTC (32-bit colour put) are chosen
// per stroke by setupPixelProcs among mask-, screen-tone- and
// gradient-aware variants; they end in fnPutAlpha and fnPutBase. One dab
// routine thus honours the selection, the tone, a gradient colour and
// transparency protection without knowing about them.
//
// The unit also holds the airbrush falloff table (tblAirMap) and builds the
// lightness curve (Paper::tblCurve, see raster/paper_pixel.h).
//
// What the procedures need of the document window being painted and of its
// paper comes through the small interfaces below, which the paper and the
// window implement; a missing tone manager lets coverage pass through
// unchanged, a missing window leaves the gradient colour as given.
//
// All of this is global state of the user-interface thread. A routine that
// installs its own put for a while saves and restores the slot with
// CPixelProcSaver, so the slot comes back on every path out.
#pragma once

#include <array>
#include <cstdint>

#include "brush/pen_setting.h"
#include "raster/channel.h"
#include "raster/colour.h"
#include "raster/geometry.h"
#include "raster/mtc.h"
#include "raster/std_paint.h"

class TStroke;

namespace Paper {

// (pixel address, x, y, coverage value, weight)
typedef void (*fptrPutCh)(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w);
// (pixel address, x, y, colour 0xAARRGGBB, weight)
typedef void (*fptrPutTC)(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);

// A selection mask as the puts see it.
class IPaintMask {
public:
    virtual ~IPaintMask() = default;
    // The mask holds pixels.
    virtual bool hasMask() const = 0;
    // a scaled by the mask value at (x, y) in mask coordinates; 0 outside the mask image.
    virtual uint32_t effectMask(int32_t x, int32_t y, uint32_t a) const = 0;
};

// The screen tone strokes are screened through.
class IScreenTone {
public:
    virtual ~IScreenTone() = default;
    // a scaled by the tone's value at (x, y).
    virtual uint32_t effectScreenTone(int32_t x, int32_t y, uint32_t a) const = 0;
};

// What the procedures read of the document window being painted.
class IPaintWindow {
public:
    virtual ~IPaintWindow() = default;
    // The active mask while the paper's selection is in force, else nullptr.
    virtual const IPaintMask* activeMask() const = 0;
    // Mask view position minus the active layer's view position.
    virtual TPoint maskOffset() const = 0;
    // The event player's tone manager while the window plays back, else the
    // palette's; nullptr when there is none.
    virtual const IScreenTone* toneMngr() const = 0;
    // The document gradient's colour at (x, y), platform order.
    virtual sRGBA calcGradColor(int32_t x, int32_t y) const = 0;
};

// What setupStrokeProcs reads of the paper a stroke begins on.
class IStrokeSetupPaper {
public:
    virtual ~IStrokeSetupPaper() = default;
    virtual bool hasLayers() const = 0;
    // The active layer protects its transparency.
    virtual bool activeLayerProtected() const = 0;
    // The owning window plays events back on a paint-level-1 paper.
    virtual bool playsBackLevel1() const = 0;
};

constexpr int32_t kAirMapSize = 2048;
typedef std::array<int32_t, kAirMapSize> TAirMapTable;

// Falloff of an airbrush dab, 16.16 on 0..255 (0..0xFF0000), centre first.
extern TAirMapTable tblAirMap;
extern eAirMap curAirMap;

extern fptrPutCh fnPutCh;
extern fptrPutTC fnPutTC;
extern fptrBytePut fnPutAlpha;
extern fptrPixelPut4core fnPutBase;

// Fills tblAirMap with the falloff of kind; a kind outside the five builds ABMAP_LINEAR.
void makeAirMap(eAirMap kind);
// Stores kind in the stroke (when given) and rebuilds the table when forced
// or when kind is not the one it holds.
void selectAirMap(TStroke* stroke, eAirMap kind, bool force);
// table[i] = round((i / 2047) ^ gamma * 65536).
void makeGammaTable(std::array<int32_t, 2048>& table, double gamma);

// The window whose paper is painted (nullptr: none); recomputes mask, offset and tone.
void setActiveDrawWindow(const IPaintWindow* dw);
const IPaintWindow* activeDrawWindow();

void setupPixelProcs(TStroke& stroke);
void setupStrokeProcs(TStroke& stroke, const IStrokeSetupPaper* paper);
void resetStrokeProcs(TStroke& stroke);
// Installs the puts of the anti-aliased circle and line drawing.
void setExPutProcs(fptrChannelPut chProc, fptrImagePut tcProc);
// Unit start-up: plain variants, alphaPutMax, putAlphaRGB, the linear
// falloff; wires the stroke's slots to this unit. Later calls do nothing.
void initPixelProcs();

// The variants setupPixelProcs chooses among.
namespace putProcs {
void chPlain(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w);
void chMask(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w);
void chTone(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w);
void chMaskTone(uint8_t* p, int32_t x, int32_t y, uint32_t v, uint32_t w);
void tcPlain(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcMask(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcMaskTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcGrad(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcGradMask(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcGradTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
void tcGradMaskTone(psBGRA p, int32_t x, int32_t y, uint32_t c, uint32_t w);
// The bounded puts of the drawing primitives: false outside the image.
bool chBounded(TChannel* ch, int32_t x, int32_t y, uint32_t col, uint32_t a);
bool tcBounded(TMTC* tc, int32_t x, int32_t y, uint32_t col, uint32_t a);
}  // namespace putProcs

// Saves a slot and puts it back when it goes out of scope.
template <class T>
class CPixelProcSaver {
public:
    explicit CPixelProcSaver(T& slot) : m_slot(slot), m_saved(slot) {}
    CPixelProcSaver(T& slot, T temp) : m_slot(slot), m_saved(slot) { slot = temp; }
    ~CPixelProcSaver() { m_slot = m_saved; }
    CPixelProcSaver(const CPixelProcSaver&) = delete;
    CPixelProcSaver& operator=(const CPixelProcSaver&) = delete;

private:
    T& m_slot;
    T m_saved;
};

}  // namespace Paper
