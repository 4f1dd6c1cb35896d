// The filter commands, the repeat-last-filter state and the replay entries.
//
// A command entry (exec*) gates the paper, sets up a core on the layer, fills
// the filter's record (from its dialog when the Qt layer installed one, else
// and on repeat from the last-used values), registers itself as the repeat
// target and applies: layer changed, event packet, undo record.
//
// A replay entry (play*) rebuilds the record from recorded values and applies
// it without the repeat state; push decides whether it records (the event
// player passes false). playFilterPacket is the player's way in: it decodes a
// filter packet (groups 32 to 35 and 38), checks every value it takes from the
// stream before any kernel runs and refuses the event with a report when one
// is out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filters/filter_core.h"

class CBlockVMTC;
class TFlowImage;
class TMTC;
class TPaper;

namespace flt4 {

typedef bool (*fptrFilterCommand)(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);

// One row of the filter catalogue.
struct SFilterRow {
    const char* action;      // the main window's action
    int caption;             // repeat caption string id; 0: never a repeat target
    uint8_t code;            // event code
    uint8_t group;           // event group: 32 none, 33 two, 34 four, 35 six cells, 38 complex
    fptrFilter4 kernel;      // nullptr while the kernel is not built
    fptrFilterCommand exec;  // nullptr while the command is not built
};
extern const SFilterRow kFilterTable[];
extern const size_t kFilterTableCount;
// The row of an action name, nullptr when unknown.
const SFilterRow* findFilter(const char* action);

// ---- dialogs
// The dialogs the commands open when run from the menu (repeat false). The Qt
// layer fills these in (filters/dialogs); a command whose dialog is missing
// applies the last-used values as the repeat does. A dialog answers false on
// Cancel: the command then ends with nothing changed and the repeat state
// untouched.
template <class Rec> using fptrExecDialog = bool (*)(Rec& rec, CFlt4Core& core);
struct SFilterDialogs {
    fptrExecDialog<sFltObj2> rotate = nullptr, polar = nullptr, wave = nullptr, twirl = nullptr,
                             mosaic = nullptr;
    fptrExecDialog<sFltObj4> scale = nullptr, halftone = nullptr, tiles = nullptr, plasma = nullptr;
    fptrExecDialog<sFltObj6> rock = nullptr;
    fptrExecDialog<sFltObj2> gauss = nullptr, median = nullptr, motion = nullptr, sharpen = nullptr,
                             radial = nullptr, posterize = nullptr, threshold = nullptr;
    fptrExecDialog<sFltObj4> noise = nullptr, emboss = nullptr, difuse = nullptr, contrast = nullptr,
                             gamma = nullptr, hueSaturation = nullptr;
    fptrExecDialog<sFltObj6> levels = nullptr;
    // The custom 5x5: rec's block stays pointed at block.
    bool (*custom)(sFltObjComplex& rec, SFltCustom& block, CFlt4Core& core) = nullptr;
    // The floor's textures are copied into the caller's tex0 (ceiling) and tex1.
    bool (*floor)(SFltFloor& rec, CFlt4Core& core, TMTC& tex0, TMTC& tex1) = nullptr;
    // The lighting's record and its light; rec's block stays pointed at light.
    bool (*lighting)(sFltObjComplex& rec, SFltLight& light, CFlt4Core& core) = nullptr;
    // The gradient map: rec's gradient is the one chosen in the dialog.
    fptrExecDialog<sFltObjGradientMap> gradientMap = nullptr;
};
SFilterDialogs& filterDialogs();
// The current stroke's drawing and background colours, 0x00RRGGBB (the
// colours the rendering dialogs open with).
void strokeColours(uint32_t& fg, uint32_t& bg);

// ---- repeat state
void getRepeatCaption(std::string& s);
bool canRepeatFilter();
bool repeatFilter(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
void clearRepeat();
// The repeat action's caption: "%s(&L)" with the name, empty while none.
std::string repeatActionCaption();

// ---- command entries
bool execFilterMono(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterContrast4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterGamma4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterHLS4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterNega(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterLevels4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterPoster4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterMonotone(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterBlur(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterBlurStrong(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterBlurZoom(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterBlurMove4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterGauss(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterNoise4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterMedian4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterSharp4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterSharpStrong4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterSharpCustom4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterDifuse(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterEmboss4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterFindEdge(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterSolarization(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterLighting(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
// The tool palette's current gradient; the event carries the gradient itself.
bool execFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
// Luminance to alpha with the main window's drawing colour; never a repeat target.
bool execEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx);

// ---- geometry filters: flips, rotate, scale, polar, wave and twirl
bool execFilterFlipLR(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterFlipTB(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterRot180(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterRotate4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterZoom4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterPolar(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterWave(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterTwist(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
// Their replay: kernel and code as the packet chose them, the record as recorded.
bool playFilterGeometry(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, fptrFilter4 kernel);
bool playFilterGeometry(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, fptrFilter4 kernel,
                        const sFltObj2& rec);
bool playFilterGeometry(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, fptrFilter4 kernel,
                        const sFltObj4& rec);
// Events 2, 3 and 23 (the old motion blur, radial blur and mosaic): the
// kernel puts by the protection value the player passes, not the layer's.
bool playOldPut(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, fptrFilter4 kernel,
                const sFltObj2& rec, bool protect);
bool playOldPut(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, fptrFilter4 kernel,
                const sFltObj4& rec, bool protect);

// ---- rendering filters: clouds, plasma, clouds/rock, tiles, mosaic and colour halftone
bool execFilterCloud(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterCloud2(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterPlasma(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterRock(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterTile(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterMosaic4(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool execFilterHalftone(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool playFilterCloud(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj4& rec);
bool playFilterPlasma(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj4& rec);
bool playFilterRock(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj6& rec);
// Events 35 and 33: the older wave and twirl.
bool playOldWave(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj6& rec);
bool playOldLighting(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObjComplex& rec);
bool playOldLevels(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj6& rec);
bool playOldTwist(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj4& rec);
// Event 36: the older tiles.
bool playOldTiles(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const sFltObj4& rec);
// Events 37 (clouds) and 38 (clouds or rock with the softness word) of the older renderer.
bool playOldCloudsRocks(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code, const sFltObj6& rec);
// ---- floor: the record's version picks the kernel (3 and later the current
// one, 1 and 2 the earlier one). images are the textures the packets 128 and
// 129 carried (any size; fitted to 256 x 256), read for the planes whose
// texture is an image; the others are rebuilt from the layer.
bool execFilterFloor(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat);
bool playFilterFloor(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, const SFltFloorParam& param,
                     const uint16_t dpi[2], const TMTC* const images[2]);

// ---- replay
struct SFilterPacket {
    uint8_t group = 0;
    uint8_t code = 0;
    const uint8_t* payload = nullptr;  // the bytes after the group and code
    uint32_t len = 0;
    // A floor event's textures from the image packets before it (ceiling,
    // floor); nullptr where none came.
    const TMTC* floorTex[2] = {nullptr, nullptr};
};

// Applies one recorded filter event to paper: the layer the packet names is
// loaded into flow and the code's entry runs without recording unless push.
// protect is the player's protection value, stored where the record keeps
// the layer's transparency protection. False, with report set, when the
// packet or a value in it is refused (nothing changes then), when the layer
// does not exist or the kernel refused.
bool playFilterPacket(TPaper& paper, TFlowImage* flow, const SFilterPacket& pkt, bool protect, bool push,
                      std::string* report);

// The replay entries, one per code, taking the values as recorded.
bool playFilterMono(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push);
bool playFilterNega(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push);
bool playFilterSolarization(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push);
bool playFilterFindEdge(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push);
// The sharpens and blurs put by protect, the player's protection value (an
// older recorder's filters replay unprotected), not by the layer's.
bool playFilterSharp4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, bool protect);
bool playFilterSharpStrong4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                            bool protect);
// table: 1 the current kernel and code (64, 65), 0 the old box tables (0, 1).
bool playFilterBlur(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, bool table,
                    bool protect);
bool playFilterBlurStrong(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, bool table,
                          bool protect);
bool playFilterContrast4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0,
                         LDATA d1, uint8_t linear);
bool playFilterGamma4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0,
                      LDATA d1, LDATA d2);
bool playFilterHLS4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0, LDATA d1,
                    LDATA d2, uint8_t monotone, uint8_t linear);
bool playFilterLevels4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                       const sFltObj6& rec);
bool playFilterPoster4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0);
bool playFilterMonotone(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                        const sFltObj2& rec);
bool playFilterBlurZoom(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                        const sFltObj2& rec);
bool playFilterBlurMove4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                         uint8_t distance, uint8_t algorithm, int16_t angle, LDATA d1);
bool playFilterGauss(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                     const sFltObj2& rec);
bool playFilterNoise4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0,
                      uint8_t gray, LDATA d2);
bool playFilterMedian4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                       const sFltObj2& rec);
bool playFilterSharpCustom4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0);
bool playFilterDifuse(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0,
                      LDATA d1, LDATA d2, uint8_t radial, uint8_t reserved, uint8_t protect);
bool playFilterEmboss4(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push, LDATA d0,
                       LDATA d1, LDATA d2);
bool playFilterCustom55(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                        const sFltObjComplex& rec);
bool playFilterLighting(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                        const sFltObjComplex& rec);
// The gradient as the event carried it (a gradient chunk), and the record's two bytes.
bool playFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push,
                          CColorSlotGroup* crsg, const SGradAttr& attr, uint8_t reverse, uint8_t protect);
bool playEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, LDATA color, uint8_t flag,
                    bool push);
// Event 52 of older streams: the colour is the paper's stroke colour now.
bool playEditDens2AOld(TPaper& paper, TFlowImage* flow, int32_t idx, CBlockVMTC*& backup, bool push);

}  // namespace flt4
