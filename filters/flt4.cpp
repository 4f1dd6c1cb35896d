/*
 * Runs the image filters, both as user commands and as replays of recorded events. kFilterTable
 * links each action name to its caption, event code, kernel and command entry. Each command goes
 * through runCommand: it checks the edit gate, points the work image at the layer, builds a
 * CFlt4Core and then fills in and applies a record. The file-wide repeat state holds the last
 * command that was accepted, so repeatFilter can run it again without its dialog. The play*
 * entries build the same records from replayed fields and apply them through playRecord, without
 * the edit gate or the repeat state.
 */
#include "filters/flt4.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "brush/color_slot_group.h"
#include "brush/grd_file.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "filters/clouds.h"
#include "filters/filters4.h"
#include "filters/floor.h"
#include "filters/flt_last_params.h"
#include "filters/geometry_filters.h"
#include "filters/render_filters.h"
#include "filters/render_last.h"
#include "filters/legacy1.h"
#include "filters/lighting_old.h"
#include "filters/wave_old.h"
#include "platform/zb_config.h"
#include "raster/memory_stream.h"
#include "raster/mtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace flt4 {

// ---- catalogue

const SFilterRow kFilterTable[] = {
    {"actFilterMono", zbStr::S_FLT_CAP_MONO, 87, 32, Filters4::grayscale, execFilterMono},
    {"actFilterContrast4", zbStr::S_FLT_CAP_CONTRAST, 62, 34, Filters4::brightnessContrast, execFilterContrast4},
    {"actFilterGamma4", zbStr::S_FLT_CAP_GAMMA, 24, 34, Filters4::colorBalance, execFilterGamma4},
    {"actFilterGradateMap", zbStr::S_FLT_CAP_GRADMAP, 54, 38, Filters4::gradientMap, execFilterGradateMap},
    {"actFilterHLS4", zbStr::S_FLT_CAP_HLS, 61, 34, Filters4::hueSaturation, execFilterHLS4},
    {"actFilterNega", zbStr::S_FLT_CAP_NEGA, 81, 32, Filters4::negative, execFilterNega},
    {"actFilterFlipLR", zbStr::S_FLT_CAP_FLIPLR, 82, 32, Filters4::flipLR, execFilterFlipLR},
    {"actFilterFlipTB", zbStr::S_FLT_CAP_FLIPTB, 83, 32, Filters4::flipTB, execFilterFlipTB},
    {"actFilterRot180", zbStr::S_FLT_CAP_ROT180, 84, 32, Filters4::rotate180, execFilterRot180},
    {"actFilterLevels4", zbStr::S_FLT_CAP_LEVELS, 60, 35, Filters4::levels, execFilterLevels4},
    {"actFilterPoster4", zbStr::S_FLT_CAP_POSTER, 27, 33, Filters4::posterize, execFilterPoster4},
    {"actFilterMonotone", zbStr::S_FLT_CAP_MONOTONE, 49, 33, Filters4::threshold, execFilterMonotone},
    {"actFilterBlur", zbStr::S_FLT_CAP_BLUR, 64, 32, Filters4::blur, execFilterBlur},
    {"actFilterBlurStrong", zbStr::S_FLT_CAP_BLURSTRONG, 65, 32, Filters4::blurStrong, execFilterBlurStrong},
    {"actFilterBlurZoom", zbStr::S_FLT_CAP_BLURZOOM, 66, 33, Filters4::radialBlur, execFilterBlurZoom},
    {"actFilterBlurMove4", zbStr::S_FLT_CAP_BLURMOVE, 4, 33, Filters4::motionBlur, execFilterBlurMove4},
    {"actFilterGauss", zbStr::S_FLT_CAP_GAUSS, 67, 33, Filters4::gaussianBlur, execFilterGauss},
    {"actFilterPolar", zbStr::S_FLT_CAP_POLAR, 98, 33, Filters4::polar, execFilterPolar},
    {"actFilterRotate4", zbStr::S_FLT_CAP_ROTATE, 97, 33, Filters4::rotate, execFilterRotate4},
    {"actFilterZoom4", zbStr::S_FLT_CAP_ZOOM, 96, 34, Filters4::scale, execFilterZoom4},
    {"actFilterNoise4", zbStr::S_FLT_CAP_NOISE, 25, 34, Filters4::noise, execFilterNoise4},
    {"actFilterHalftone", zbStr::S_FLT_CAP_HALFTONE, 48, 34, Filters4::colorHalftone, execFilterHalftone},
    {"actFilterMosaic4", zbStr::S_FLT_CAP_MOSAIC, 26, 33, Filters4::mosaic, execFilterMosaic4},
    {"actFilterMedian4", zbStr::S_FLT_CAP_MEDIAN, 86, 33, Filters4::median, execFilterMedian4},
    {"actFilterSharp4", zbStr::S_FLT_CAP_SHARP, 12, 32, Filters4::sharpen, execFilterSharp4},
    {"actFilterSharpStrong4", zbStr::S_FLT_CAP_SHARPSTRONG, 13, 32, Filters4::sharpenStrong, execFilterSharpStrong4},
    {"actFilterSharpCustom4", zbStr::S_FLT_CAP_SHARPCUSTOM, 14, 33, Filters4::sharpenCustom, execFilterSharpCustom4},
    {"actFilterDifuse", zbStr::S_FLT_CAP_DIFUSE, 59, 34, Filters4::diffuse, execFilterDifuse},
    {"actFilterEmboss4", zbStr::S_FLT_CAP_EMBOSS, 50, 34, Filters4::emboss, execFilterEmboss4},
    {"actFilterFindEdge", zbStr::S_FLT_CAP_FINDEDGE, 53, 32, Filters4::findEdges, execFilterFindEdge},
    {"actFilterSolarization", zbStr::S_FLT_CAP_SOLARIZATION, 56, 32, Filters4::solarization, execFilterSolarization},
    {"actFilterTile", zbStr::S_FLT_CAP_TILE, 73, 34, Filters4::tiles, execFilterTile},
    {"actFilterCloud", zbStr::S_FLT_CAP_CLOUD, 70, 34, Filters4::clouds, execFilterCloud},
    {"actFilterCloud2", zbStr::S_FLT_CAP_CLOUD2, 70, 34, Filters4::clouds, execFilterCloud2},
    {"actFilterPlasma", zbStr::S_FLT_CAP_PLASMA, 71, 34, Filters4::plasma, execFilterPlasma},
    {"actFilterRock", zbStr::S_FLT_CAP_ROCK, 72, 35, Filters4::cloudsRocks, execFilterRock},
    {"actFilterWave", zbStr::S_FLT_CAP_WAVE, 85, 33, Filters4::wave, execFilterWave},
    {"actFilterTwist", zbStr::S_FLT_CAP_TWIST, 68, 33, Filters4::twirl, execFilterTwist},
    {"actFilterCustom55", zbStr::S_FLT_CAP_CUSTOM55, 51, 38, Filters4::custom55, execFilterCustom55},
    {"ActEditDens2A", 0, 63, 33, Filters4::lumaToAlpha, nullptr},
    {"actFilterLighting", zbStr::S_FLT_CAP_LIGHTING, 74, 38, Filters4::lighting, execFilterLighting},
    {"actFilterFloor", zbStr::S_FLT_CAP_FLOOR, 99, 38, Filters4::floor, execFilterFloor},
};
// Computed from the array itself, so adding a row keeps the count right.
const size_t kFilterTableCount = sizeof kFilterTable / sizeof kFilterTable[0];

// Linear search by exact, case-sensitive action name; an unknown name returns nullptr. The first
// match wins, so a duplicated name would hide the later row.
const SFilterRow* findFilter(const char* action)
{
    for (const SFilterRow& r : kFilterTable)
        if (std::strcmp(r.action, action) == 0) return &r;
    return nullptr;
}

namespace {

// Finds the row of a command entry by comparing function pointers. A miss falls back to the first
// row, so the caller always gets a reference.
const SFilterRow& rowOf(fptrFilterCommand exec)
{
    for (const SFilterRow& r : kFilterTable)
        if (r.exec == exec) return r;
    return kFilterTable[0];  // every command entry has its row
}

// ---- repeat state

struct SRepeat {
    // The command that repeatFilter runs; nullptr means there is nothing to repeat.
    fptrFilterCommand entry = nullptr;
    // The caption is loaded once when the entry is set, so getRepeatCaption and
    // repeatActionCaption do not look it up again.
    std::string caption;
};
// A function-local static, built on first use, and shared by every command in this file.
SRepeat& repeatState()
{
    static SRepeat s;
    return s;
}

// Sets both fields together, so entry and caption always describe the same row.
void setRepeat(fptrFilterCommand entry)
{
    repeatState().entry = entry;
    repeatState().caption = zbRes::loadString(rowOf(entry).caption);
}

// The edit gate of the filter commands: no stroke and no replay under way.
bool canAccept(const TPaper& paper) { return !paper.eventPlaying() && !paper.nowStroking(); }

// The message is the loaded string, plus a carriage return and the exception text when that text
// is non-empty. A null or empty what gives the bare string.
void warnException(int id, const char* what)
{
    std::string text = zbRes::loadString(id);
    if (what && *what) text += std::string("\r") + what;
    zbConfig::showWarning(text);
}

// The common command: gate, core, record, repeat target, application.
// The repeat target is registered before applying, so it stays when the
// kernel refuses; lateRepeat leaves that to load (gradient map registers
// only once its kernel ran).
template <class Load>
bool runCommand(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilterCommand self, Load load,
                bool lateRepeat = false)
{
    // Refused while a stroke or a replay is under way, before any state changes. The repeat target
    // also stays unchanged.
    if (!canAccept(paper)) return false;
    // The row supplies both the kernel given to the core and the event code given to load.
    const SFilterRow& row = rowOf(self);
    // The kernels read their source from the work image: it must hold this
    // layer, as the player loads it before a replay, not the one an earlier
    // command left there.
    paper.setFlow(flow, idx, false);
    // Everything that can allocate or throw sits inside this block, so a failure shows a warning
    // and returns false.
    try {
        // Command cores are always built with the push flag set; the replay path chooses push in
        // playRecord.
        CFlt4Core core(&paper, flow, idx, row.kernel, true);
        // Failed parameter checks end the command before it becomes the repeat target.
        if (!core.CheckParams()) return false;
        if (!lateRepeat) setRepeat(self);
        // load returns the command's result; it may still refuse after the repeat target was set.
        return load(core, row.code);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first to get the memory
        // message.
        warnException(zbStr::S_FLT_ERR_MEMORY, nullptr);
    } catch (const std::exception& e) {
        warnException(zbStr::S_FLT_ERR_EXCEPTION, e.what());
    }
    return false;
}

// For commands without a dialog: fill builds a fresh record from the core, and the record is
// applied under the row's code.
template <class Rec, class Fill>
bool runWithRecord(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilterCommand self, Fill fill)
{
    // lateRepeat is left false, so the repeat target is set before fill runs.
    return runCommand(paper, flow, idx, self, [&](CFlt4Core& core, uint8_t code) {
        Rec rec;
        fill(rec, core);
        return core.EventFilter(code, rec);
    });
}

// A loader of last-used values that answers nothing always succeeds.
template <class Load, class Rec> bool loaded(Load& load, Rec& rec, CFlt4Core& core)
{
    // Decides at compile time whether the loader returns anything. Loaders such as
    // fltLast::loadRadialBlur, passed directly, can then report failure, while the void lambdas
    // cannot.
    if constexpr (std::is_void_v<decltype(load(rec, core))>) {
        load(rec, core);
        return true;
    } else {
        return load(rec, core);
    }
}

// A command with a dialog: the repeat fills the record from the last-used
// values, the menu opens the dialog (when the Qt layer gave one); Cancel ends
// the command before it becomes the repeat target.
template <class Rec, class Load>
bool runWithDialog(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilterCommand self, bool repeat,
                   fptrExecDialog<Rec> dialog, Load load)
{
    // lateRepeat is true, so setRepeat happens here, only after the dialog or loader has accepted.
    return runCommand(
        paper, flow, idx, self,
        [&](CFlt4Core& core, uint8_t code) {
            Rec rec;
            // With a dialog set and no repeat asked, only the dialog fills the record. Otherwise,
            // on a repeat or when no dialog is set, the last-used values are loaded.
            if (!repeat && dialog) {
                if (!dialog(rec, core)) return false;
            } else if (!loaded(load, rec, core)) {
                return false;
            }
            // Set before EventFilter, so the command becomes the repeat target even if the kernel
            // then refuses.
            setRepeat(self);
            return core.EventFilter(code, rec);
        },
        true);
}

// For filters without parameters: no record; EventFilter gets only the code.
bool runPlain(TPaper& paper, TFlowImage* flow, int32_t idx, fptrFilterCommand self)
{
    return runCommand(paper, flow, idx, self, [](CFlt4Core& core, uint8_t code) { return core.EventFilter(code); });
}

// The common replay: a core with the push flag, the record applied; the
// kernel puts by putProtect (1, 0) or by the layer's protection (-1).
template <class Rec> bool playRecord(TPaper& paper, TFlowImage* flow, int32_t idx, bool push, uint8_t code,
                                     fptrFilter4 kernel, const Rec* rec, int8_t putProtect = -1)
{
    // Unlike runCommand, this neither checks canAccept nor calls setFlow, and it does not catch
    // exceptions.
    CFlt4Core core(&paper, flow, idx, kernel, push);
    if (!core.CheckParams()) return false;
    // Set after CheckParams and before EventFilter, so the kernel sees the chosen put mode.
    core.FPutProtect = putProtect;
    // A void Rec selects the record-less EventFilter; rec is then ignored and may be nullptr.
    if constexpr (std::is_same_v<Rec, void>)
        return core.EventFilter(code);
    else
        return core.EventFilter(code, *rec);
}

}  // namespace

// Function-local static. Its dialog hooks stay empty until someone sets them, and an empty hook
// makes each command fall back to its last-used values.
SFilterDialogs& filterDialogs()
{
    static SFilterDialogs d;
    return d;
}

void getRepeatCaption(std::string& s) { s = repeatState().caption; }
bool canRepeatFilter() { return repeatState().entry != nullptr; }
// Clears entry and caption, so canRepeatFilter turns false and repeatActionCaption returns an
// empty string.
void clearRepeat() { repeatState() = SRepeat{}; }

// Calls the stored entry with the caller's repeat flag; true makes the dialog commands skip their
// dialogs. With nothing stored it returns false.
bool repeatFilter(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat)
{
    fptrFilterCommand e = repeatState().entry;
    return e ? e(paper, flow, idx, repeat) : false;
}

// Puts the repeat caption into a loaded format string. For example, format "X %s Y" with caption
// "Blur" gives "X Blur Y".
std::string repeatActionCaption()
{
    const std::string& name = repeatState().caption;
    // With no repeat target there is no caption, and the format is not loaded.
    if (name.empty()) return {};
    std::string fmt = zbRes::loadString(zbStr::S_FLT_REPEAT_FMT);
    // Only the first "%s" is replaced. A format without one is returned as it is, without the
    // caption.
    const size_t at = fmt.find("%s");
    if (at != std::string::npos) fmt.replace(at, 2, name);
    return fmt;
}

// ---- command entries

bool execFilterMono(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterMono); }
// The bool repeat flag is ignored by the parameterless filters; a repeat runs the same way as the
// menu.
bool execFilterNega(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterNega); }
bool execFilterBlur(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterBlur); }
bool execFilterBlurStrong(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterBlurStrong); }
bool execFilterSharp4(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterSharp4); }
bool execFilterSharpStrong4(TPaper& p, TFlowImage* f, int32_t i, bool)
{
    return runPlain(p, f, i, execFilterSharpStrong4);
}
bool execFilterFindEdge(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterFindEdge); }
bool execFilterSolarization(TPaper& p, TFlowImage* f, int32_t i, bool)
{
    return runPlain(p, f, i, execFilterSolarization);
}

// The dialog entries below differ only in record type, dialog hook and last-used loader. Lambdas
// adapt loaders that take no core.
bool execFilterContrast4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterContrast4, repeat, filterDialogs().contrast,
                                   [](sFltObj4& r, CFlt4Core&) { fltLast::loadBrightnessContrast(r); });
}
bool execFilterGamma4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterGamma4, repeat, filterDialogs().gamma,
                                   [](sFltObj4& r, CFlt4Core&) { fltLast::loadGamma(r); });
}
bool execFilterHLS4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterHLS4, repeat, filterDialogs().hueSaturation,
                                   [](sFltObj4& r, CFlt4Core&) { fltLast::loadHueSaturation(r); });
}
bool execFilterLevels4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj6>(p, f, i, execFilterLevels4, repeat, filterDialogs().levels,
                                   [](sFltObj6& r, CFlt4Core&) { fltLast::loadLevels(r); });
}
bool execFilterPoster4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterPoster4, repeat, filterDialogs().posterize,
                                   [](sFltObj2& r, CFlt4Core&) { fltLast::loadPosterize(r); });
}
bool execFilterMonotone(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterMonotone, repeat, filterDialogs().threshold,
                                   [](sFltObj2& r, CFlt4Core&) { fltLast::loadThreshold(r); });
}
bool execFilterBlurZoom(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // The loader is passed directly; loaded() uses its bool result, if it has one, as the repeat's
    // success.
    return runWithDialog<sFltObj2>(p, f, i, execFilterBlurZoom, repeat, filterDialogs().radial,
                                   fltLast::loadRadialBlur);
}
bool execFilterBlurMove4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterBlurMove4, repeat, filterDialogs().motion,
                                   [](sFltObj2& r, CFlt4Core&) { fltLast::loadMotionBlur(r); });
}
bool execFilterGauss(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterGauss, repeat, filterDialogs().gauss,
                                   [](sFltObj2& r, CFlt4Core&) { fltLast::loadGaussianBlur(r); });
}
bool execFilterNoise4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterNoise4, repeat, filterDialogs().noise,
                                   [](sFltObj4& r, CFlt4Core&) { fltLast::loadNoise(r); });
}
bool execFilterMedian4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterMedian4, repeat, filterDialogs().median,
                                   fltLast::loadMedian);
}
bool execFilterSharpCustom4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterSharpCustom4, repeat, filterDialogs().sharpen,
                                   [](sFltObj2& r, CFlt4Core&) { fltLast::loadSharpenCustom(r); });
}
bool execFilterDifuse(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterDifuse, repeat, filterDialogs().difuse,
                                   fltLast::loadDifuse);
}
bool execFilterEmboss4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterEmboss4, repeat, filterDialogs().emboss,
                                   [](sFltObj4& r, CFlt4Core&) { fltLast::loadEmboss(r); });
}
bool execFilterCustom55(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // Uses runCommand directly because the record has a header and a separate block, which the
    // dialog signature of runWithDialog does not fit.
    return runCommand(
        p, f, i, execFilterCustom55,
        [repeat](CFlt4Core& core, uint8_t code) {
            sFltObjComplex head;
            SFltCustom block;
            // The last-used values are loaded every time, so the dialog opens with them, and a
            // repeat or an empty hook applies them unchanged.
            fltLast::loadCustom(head, block);
            const auto dialog = filterDialogs().custom;
            // Only a Cancel from a shown dialog ends the command; a repeat skips the dialog.
            if (!repeat && dialog && !dialog(head, block, core)) return false;
            setRepeat(execFilterCustom55);
            // Only the header goes to EventFilter; block stays in scope until the call returns.
            return core.EventFilter(code, head);
        },
        true);
}

// Same flow as the custom filter: last-used header and light block, optional dialog, repeat set
// before applying.
bool execFilterLighting(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runCommand(
        p, f, i, execFilterLighting,
        [repeat](CFlt4Core& core, uint8_t code) {
            sFltObjComplex head;
            SFltLight light;
            fltLast::loadLighting(head, light);
            const auto dialog = filterDialogs().lighting;
            if (!repeat && dialog && !dialog(head, light, core)) return false;
            setRepeat(execFilterLighting);
            return core.EventFilter(code, head);
        },
        true);
}

// Does its own filtering, event push and undo instead of EventFilter, because the record carries a
// gradient set that must be serialized. The repeat target is set only after the kernel succeeds.
bool execFilterGradateMap(TPaper& paper, TFlowImage* flow, int32_t idx, bool repeat)
{
    return runCommand(paper, flow, idx, execFilterGradateMap, [&](CFlt4Core& core, uint8_t code) {
        // The tool palette may be missing; then only the dialog can supply a gradient.
        IToolPalette* tool = paperServices::paperEnv().tool;
        // A repeat never opens the dialog, even when one is set.
        const auto dialog = repeat ? nullptr : filterDialogs().gradientMap;
        sFltObjGradientMap rec;
        fltObj::initFltObjGradientMap(rec);
        // The palette's gradient slots are the default; the dialog may replace rec.crsg.
        rec.crsg = tool ? tool->GetGradientSlots() : nullptr;
        // The dialog lists the gradient set itself; the repeat needs the palette's gradient.
        if (!rec.crsg && !dialog) return false;
        // Reverse comes from the last-used values, and protect from the layer's mask-protected
        // flag; the dialog may change both.
        rec.reverse = fltLast::last().gradientMap.reverse;
        rec.protect = core.FLayerData->maskProtected;
        if (dialog && !dialog(rec, core)) return false;
        CColorSlotGroup* crsg = rec.crsg;
        // Checked again after the dialog, which may have cleared the gradient.
        if (!crsg) return false;
        // The palette's gradient attributes overwrite rec.attr after the dialog, whenever there is
        // a palette.
        if (tool) tool->getGradAttr(rec.attr);
        // The gradient travels as one chunk of a gradient set file; one that
        // cannot be written, or would not fit the packet's 16-bit length,
        // ends the command before anything changes.
        TMemoryStream chunk;
        // A non-zero result from writeGradObj means the write failed. The 0xFFFF limit makes the
        // uint16_t cast in the header safe; for example, a chunk of 70000 bytes is refused.
        if (grdFile::writeGradObj(chunk, *crsg, rec.attr) != 0 || chunk.Bytes().empty() ||
            chunk.Bytes().size() > 0xFFFF)
            return false;
        // The wait cursor stays on until the end of this lambda, so it covers filtering, refresh
        // and push.
        flt::SWaitCursor wait;
        // Applies the kernel directly, and does not go through EventFilter.
        const bool ok = core.Filter(&rec, kFltObjGradientMapLen, nullptr);
        if (ok) {
            setRepeat(execFilterGradateMap);
            flt::refreshAfterFilter(paper, flow, idx);
            // The event is recorded, and undo pushed after it, only when the core was built to
            // push.
            if (core.Push) {
                sFltObjComplex head;
                // The reserved fields are cleared before initFltObjComplex, which receives the
                // count and the chunk length.
                head.resv0 = head.resv1 = 0;
                fltObj::initFltObjComplex(head, 1, uint16_t(chunk.Bytes().size()));
                // Points into chunk's buffer, which is still alive here; PushEvent must finish
                // before chunk goes out of scope.
                head.data = chunk.Bytes().data();
                // One more than the group's end index; for example, endIdx 7 is stored as 8.
                head.data0.all = crsg->endIdx + 1;
                head.data1.b0 = rec.reverse ? 1 : 0;
                head.data1.b1 = rec.protect ? 1 : 0;
                core.PushEvent(code, head);
                core.PushUndo();
            }
        }
        return ok;
    }, true);
}

// Runs outside runCommand: it does not set the work image, does not become the repeat target, and
// its row has no command entry.
bool execEditDens2A(TPaper& paper, TFlowImage* flow, int32_t idx)
{
    if (!canAccept(paper)) return false;
    IMainWindow* main = paperServices::paperEnv().main;
    TStroke* stroke = main ? main->GetStroke() : nullptr;
    // The record needs the stroke's drawing colour, so there is no way on without a stroke.
    if (!stroke) return false;
    try {
        CFlt4Core core(&paper, flow, idx, Filters4::lumaToAlpha, true);
        if (!core.CheckParams()) return false;
        sFltObj2 rec;
        fltObj::initFltObj2(rec);
        // The drawing colour is stored bit for bit as a signed 32-bit value in data0.
        rec.data0.all = int32_t(stroke->m_drawColor);
        rec.data1.b0 = 1;
        // Code 63 is the same code as the ActEditDens2A row in kFilterTable.
        return core.EventFilter(63, rec);
    } catch (const std::bad_alloc&) {
        warnException(zbStr::S_FLT_ERR_MEMORY, nullptr);
    } catch (const std::exception& e) {
        warnException(zbStr::S_FLT_ERR_EXCEPTION, e.what());
    }
    return false;
}

// ---- geometry filters: flips, rotate, scale, polar, wave and twirl

bool execFilterFlipLR(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterFlipLR); }
// Flips and the 180-degree rotation take no parameters and ignore the repeat flag.
bool execFilterFlipTB(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterFlipTB); }
bool execFilterRot180(TPaper& p, TFlowImage* f, int32_t i, bool) { return runPlain(p, f, i, execFilterRot180); }
bool execFilterRotate4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // The geometry loaders take the record and the core, so they are passed directly.
    return runWithDialog<sFltObj2>(p, f, i, execFilterRotate4, repeat, filterDialogs().rotate,
                                   Rotate4::loadLastParams);
}
bool execFilterZoom4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterZoom4, repeat, filterDialogs().scale, Scale4::loadLastParams);
}
bool execFilterPolar(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterPolar, repeat, filterDialogs().polar,
                                   PolarCoordinates4::loadLastParams);
}
bool execFilterWave(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterWave, repeat, filterDialogs().wave, Wave4::loadLastParams);
}
bool execFilterTwist(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterTwist, repeat, filterDialogs().twirl, Twirl4::loadLastParams);
}

// Parameterless geometry replay; the put mode stays -1, which follows the layer's protection.
bool playFilterGeometry(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, fptrFilter4 kernel)
{
    return playRecord<void>(p, f, i, push, code, kernel, nullptr);
}
// These overloads pick the record type from the argument; each keeps the layer's own protection.
bool playFilterGeometry(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, fptrFilter4 kernel,
                        const sFltObj2& rec)
{
    return playRecord(p, f, i, push, code, kernel, &rec);
}
bool playFilterGeometry(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, fptrFilter4 kernel,
                        const sFltObj4& rec)
{
    return playRecord(p, f, i, push, code, kernel, &rec);
}
// Older events carry their own protect flag, which is turned into a put mode of 1 or 0 instead of
// -1.
bool playOldPut(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, fptrFilter4 kernel,
                const sFltObj2& rec, bool protect)
{
    return playRecord(p, f, i, push, code, kernel, &rec, int8_t(protect ? 1 : 0));
}
bool playOldPut(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, fptrFilter4 kernel,
                const sFltObj4& rec, bool protect)
{
    return playRecord(p, f, i, push, code, kernel, &rec, int8_t(protect ? 1 : 0));
}

// ---- rendering filters: clouds, plasma, clouds/rock, tiles, mosaic and
// colour halftone. From the menu the colours are the drawing and background
// colours (what their dialogs open with), kept as the last-used values; the
// repeat command reads the last-used values back.

void strokeColours(uint32_t& fg, uint32_t& bg)
{
    // Without a main window or stroke, the foreground falls back to zero and the background to all
    // low 24 bits set.
    IMainWindow* main = paperServices::paperEnv().main;
    const TStroke* s = main ? main->GetStroke() : nullptr;
    // Only the low 24 bits of each colour are kept; the top byte is cleared.
    fg = s ? s->m_drawColor & 0x00FFFFFFu : 0u;
    bg = s ? s->m_bgCol & 0x00FFFFFFu : 0x00FFFFFFu;
}

namespace {

// Clouds have no dialog. Each run, repeats included, takes the current stroke colours and a new
// clock seed, so two runs seldom give the same clouds.
bool runClouds(TPaper& p, TFlowImage* f, int32_t i, fptrFilterCommand self, uint8_t mode)
{
    return runWithRecord<sFltObj4>(p, f, i, self, [mode](sFltObj4& r, CFlt4Core&) {
        uint32_t fg, bg;
        strokeColours(fg, bg);
        fltRender::makeCloudsRecord(r, fg, bg, fltLast::clockSeed(), mode);
    });
}

}  // namespace

bool execFilterCloud(TPaper& p, TFlowImage* f, int32_t i, bool) { return runClouds(p, f, i, execFilterCloud, 0); }
// Both cloud commands share a kernel and code; only the mode (16 here, 0 above) tells them apart
// in the record.
bool execFilterCloud2(TPaper& p, TFlowImage* f, int32_t i, bool) { return runClouds(p, f, i, execFilterCloud2, 16); }
bool execFilterPlasma(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterPlasma, repeat, filterDialogs().plasma,
                                   DlgPlasma::loadLastParams);
}
bool execFilterRock(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // The loader runs on a repeat or when no dialog is set. In the second case the stroke colours
    // are first written over the last-used colours.
    return runWithDialog<sFltObj6>(p, f, i, execFilterRock, repeat, filterDialogs().rock,
                                   [repeat](sFltObj6& r, CFlt4Core& core) {
                                       if (!repeat) strokeColours(Clouds4::last().colour1, Clouds4::last().colour2);
                                       Clouds4::loadLastParams(r, core);
                                   });
}
bool execFilterTile(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // Same rule as the clouds/rock command: a menu run without a dialog starts from the stroke
    // colours, and a repeat keeps the stored ones.
    return runWithDialog<sFltObj4>(p, f, i, execFilterTile, repeat, filterDialogs().tiles,
                                   [repeat](sFltObj4& r, CFlt4Core& core) {
                                       if (!repeat) strokeColours(Tiles4::last().colour[0], Tiles4::last().colour[1]);
                                       Tiles4::loadLastParams(r, core);
                                   });
}
bool execFilterMosaic4(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj2>(p, f, i, execFilterMosaic4, repeat, filterDialogs().mosaic,
                                   Mosaic4::loadLastParams);
}
bool execFilterHalftone(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    return runWithDialog<sFltObj4>(p, f, i, execFilterHalftone, repeat, filterDialogs().halftone,
                                   ColorHalftone4::loadLastParams);
}

// The replay codes and kernels here match the rows of kFilterTable (70 and clouds, for example).
bool playFilterCloud(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj4& rec)
{
    return playRecord(p, f, i, push, 70, Filters4::clouds, &rec);
}
bool playFilterPlasma(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj4& rec)
{
    return playRecord(p, f, i, push, 71, Filters4::plasma, &rec);
}
bool playFilterRock(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj6& rec)
{
    return playRecord(p, f, i, push, 72, Filters4::cloudsRocks, &rec);
}
// The playOld* entries replay events of the older filter families, with their own codes and
// kernels.
bool playOldWave(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj6& rec)
{
    return playRecord(p, f, i, push, 35, Filters2::wave, &rec);
}
bool playOldLighting(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObjComplex& rec)
{
    return playRecord(p, f, i, push, 39, Filters2::lighting, &rec);
}
bool playOldLevels(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj6& rec)
{
    return playRecord(p, f, i, push, 16, Filters::levels, &rec);
}
bool playOldTwist(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj4& rec)
{
    return playRecord(p, f, i, push, 33, Filters2::twist, &rec);
}
bool playOldTiles(TPaper& p, TFlowImage* f, int32_t i, bool push, const sFltObj4& rec)
{
    return playRecord(p, f, i, push, 36, Filters2::tiles, &rec);
}
bool playOldCloudsRocks(TPaper& p, TFlowImage* f, int32_t i, bool push, uint8_t code, const sFltObj6& rec)
{
    // Code 37 selects the first clouds/rock kernel; any other code selects cloudsRocks2.
    return playRecord(p, f, i, push, code, code == 37 ? Filters2::cloudsRocks : Filters2::cloudsRocks2, &rec);
}

// ---- floor: the dialog's textures, or on repeat both from the layer's filter rectangle

bool execFilterFloor(TPaper& p, TFlowImage* f, int32_t i, bool repeat)
{
    // Uses runCommand directly, because the floor dialog and loader also fill two texture images.
    return runCommand(
        p, f, i, execFilterFloor,
        [repeat](CFlt4Core& core, uint8_t code) {
            // The textures live in the lambda, so they stay valid until EventFilter returns.
            TMTC tex0, tex1;
            SFltFloor rec;
            const auto dialog = filterDialogs().floor;
            if (!repeat && dialog) {
                if (!dialog(rec, core, tex0, tex1)) return false;
            } else if (!Floor4::loadLastParams(rec, core, tex0, tex1)) {
                return false;
            }
            setRepeat(execFilterFloor);
            return core.EventFilter(code, rec);
        },
        true);
}

// Rebuilds a floor event from its parameters, per-plane dpi and any images that came with it. The
// kernel is chosen by param.version.
bool playFilterFloor(TPaper& p, TFlowImage* f, int32_t i, bool push, const SFltFloorParam& param,
                     const uint16_t dpi[2], const TMTC* const images[2])
{
    CFlt4Core core(&p, f, i, Floor4::kernelFor(param.version), push);
    if (!core.CheckParams()) return false;
    SFltFloor rec;
    fltObj::initFltFloor(rec);
    rec.sfloor = param;
    TMTC layerTex[2];
    // Storage for a fitted copy of a packet image; it lives until EventFilter returns, as layerTex
    // does.
    std::unique_ptr<TMTC> fitted[2];
    sFlt4Params kp;
    // The kernel parameters give the flow image and mask rectangle that the newer renderer copies
    // textures from; without a flow image, nothing is drawn.
    if (!FilterUtil4::makeFlt4Params(kp, core, nullptr) || !kp.flowTC) return false;
    // A plane marked as an image whose packet never came is warned about
    // and drawn from the layer; the replay goes on.
    bool missing = false;
    for (int k = 0; k < 2; ++k) {
        // Plane k needs an image when bit k is set in both flags. For example, enable 0b11 and
        // type 0b10 give plane 1 only; a null images[1] then counts as missing.
        const bool image = ((param.texEnbFlag & param.texTypeFlag) >> k) & 1;
        missing |= image && !images[k];
    }
    if (missing) {
        char text[256];
        // The format string is loaded and given two integer arguments; snprintf cuts off the text
        // at 255 characters.
        std::snprintf(text, sizeof text, zbRes::loadString(zbStr::S_PLAY_FLOOR_MISSING).c_str(), 38, 40);
        zbConfig::showWarning(text);
    }
    // Version 0 selects the older renderer and its texture rules below.
    const bool legacy = param.version == 0;
    for (int k = 0; k < 2; ++k) {
        // The dpi is set for every plane, including planes the newer renderer skips.
        rec.stex[k].dpi = dpi[k];
        // The older renderer draws both planes and wraps its textures at
        // their own size: every plane gets one, a packet's image as it came
        // or a copy of the whole layer.
        if (legacy) {
            // A packet image is used only if it is enabled; otherwise the layer is copied into a
            // texture of the layer's size.
            if (images[k] && images[k]->isEnable()) {
                rec.stex[k].tc = images[k];
            } else if (layerTex[k].Resize(core.FLayerData->imageTC->imageSize.x,
                                          core.FLayerData->imageTC->imageSize.y) &&
                       core.FLayerData->copyTo(&layerTex[k])) {
                rec.stex[k].tc = &layerTex[k];
            }
        } else {
            // Disabled planes are skipped with continue, so they never reach the texture check
            // below.
            if (!((param.texEnbFlag >> k) & 1)) continue;
            // An image-type plane whose image never came falls through to a texture built from the
            // layer.
            if ((param.texTypeFlag >> k) & 1 && images[k]) {
                // The image its packet carried, fitted to the side the kernels read.
                rec.stex[k].tc = Floor4::fitTexture(images[k], fitted[k]);
            } else if (Floor4::makeTexture(layerTex[k], *kp.flowTC, kp.maskRect)) {
                rec.stex[k].tc = &layerTex[k];
            }
        }
        // A plane that should have a texture but got none ends the replay with false, before any
        // filtering.
        if (!rec.stex[k].tc) return false;
    }
    return core.EventFilter(99, rec);
}

// ---- replay entries

bool playFilterMono(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push)
{
    // The replay entries ignore the backup reference and take push from the player.
    return playRecord<void>(p, f, i, push, 87, Filters4::grayscale, nullptr);
}
bool playFilterNega(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push)
{
    return playRecord<void>(p, f, i, push, 81, Filters4::negative, nullptr);
}
bool playFilterSolarization(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push)
{
    return playRecord<void>(p, f, i, push, 56, Filters4::solarization, nullptr);
}
bool playFilterFindEdge(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push)
{
    return playRecord<void>(p, f, i, push, 53, Filters4::findEdges, nullptr);
}
bool playFilterSharp4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, bool protect)
{
    // The bool protect becomes a put mode of 1 or 0.
    return playRecord<void>(p, f, i, push, 12, Filters4::sharpen, nullptr, int8_t(protect));
}
bool playFilterSharpStrong4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, bool protect)
{
    return playRecord<void>(p, f, i, push, 13, Filters4::sharpenStrong, nullptr, int8_t(protect));
}
bool playFilterBlur(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, bool table, bool protect)
{
    // Events from without the table use code 0 or 1 and the old blur kernels; table events use the
    // current codes and kernels.
    return playRecord<void>(p, f, i, push, table ? 64 : 0, table ? Filters4::blur : Filters4::blurOld, nullptr,
                            int8_t(protect));
}
bool playFilterBlurStrong(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, bool table, bool protect)
{
    return playRecord<void>(p, f, i, push, table ? 65 : 1, table ? Filters4::blurStrong : Filters4::blurStrongOld,
                            nullptr, int8_t(protect));
}

// The recorded fields are copied into a freshly initialized record, so all other fields keep their
// initial values.
bool playFilterContrast4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, LDATA d1,
                         uint8_t linear)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    r.data1 = d1;
    r.data2.b0 = linear;
    return playRecord(p, f, i, push, 62, Filters4::brightnessContrast, &r);
}

bool playFilterGamma4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, LDATA d1, LDATA d2)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    r.data1 = d1;
    r.data2 = d2;
    return playRecord(p, f, i, push, 24, Filters4::colorBalance, &r);
}

bool playFilterHLS4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, LDATA d1, LDATA d2,
                    uint8_t monotone, uint8_t linear)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    r.data1 = d1;
    r.data2 = d2;
    r.data3.b0 = monotone;
    r.data3.b1 = linear;
    return playRecord(p, f, i, push, 61, Filters4::hueSaturation, &r);
}

bool playFilterLevels4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj6& rec)
{
    // Works on a copy; three bytes of data5 are cleared before the replay, whatever the event
    // carried.
    sFltObj6 r = rec;
    r.data5.b1 = r.data5.b2 = r.data5.b3 = 0;
    return playRecord(p, f, i, push, 60, Filters4::levels, &r);
}

bool playFilterPoster4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0 = d0;
    return playRecord(p, f, i, push, 27, Filters4::posterize, &r);
}

bool playFilterMonotone(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj2& rec)
{
    return playRecord(p, f, i, push, 49, Filters4::threshold, &rec);
}

bool playFilterBlurZoom(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj2& rec)
{
    return playRecord(p, f, i, push, 66, Filters4::radialBlur, &rec);
}

bool playFilterBlurMove4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, uint8_t distance,
                         uint8_t algorithm, int16_t angle, LDATA d1)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0.b0 = distance;
    r.data0.b1 = algorithm;
    // Algorithm 0 takes its second value from d1; any other algorithm stores the angle in data0.s1
    // instead, and d1 is unused.
    if (algorithm == 0)
        r.data1 = d1;
    else
        r.data0.s1 = angle;
    return playRecord(p, f, i, push, 4, Filters4::motionBlur, &r);
}

bool playFilterGauss(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj2& rec)
{
    return playRecord(p, f, i, push, 67, Filters4::gaussianBlur, &rec);
}

bool playFilterNoise4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, uint8_t gray, LDATA d2)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    // The gray flag is widened into the whole of data1.
    r.data1.all = gray;
    r.data2 = d2;
    return playRecord(p, f, i, push, 25, Filters4::noise, &r);
}

bool playFilterMedian4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObj2& rec)
{
    return playRecord(p, f, i, push, 86, Filters4::median, &rec);
}

bool playFilterSharpCustom4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0 = d0;
    return playRecord(p, f, i, push, 14, Filters4::sharpenCustom, &r);
}

// The radial, reserved and protect bytes are packed into data3 in that order.
bool playFilterDifuse(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, LDATA d1, LDATA d2,
                      uint8_t radial, uint8_t reserved, uint8_t protect)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    r.data1 = d1;
    r.data2 = d2;
    r.data3.b0 = radial;
    r.data3.b1 = reserved;
    r.data3.b2 = protect;
    return playRecord(p, f, i, push, 59, Filters4::diffuse, &r);
}

bool playFilterEmboss4(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, LDATA d0, LDATA d1, LDATA d2)
{
    sFltObj4 r;
    fltObj::initFltObj4(r);
    r.data0 = d0;
    r.data1 = d1;
    r.data2 = d2;
    return playRecord(p, f, i, push, 50, Filters4::emboss, &r);
}

bool playFilterCustom55(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObjComplex& rec)
{
    return playRecord(p, f, i, push, 51, Filters4::custom55, &rec);
}

bool playFilterLighting(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, const sFltObjComplex& rec)
{
    return playRecord(p, f, i, push, 74, Filters4::lighting, &rec);
}

// Applies the kernel directly, as the command does, then refreshes the layer; rec only borrows
// crsg.
bool playFilterGradateMap(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, bool push, CColorSlotGroup* crsg,
                          const SGradAttr& attr, uint8_t reverse, uint8_t protect)
{
    CFlt4Core core(&p, f, i, Filters4::gradientMap, push);
    if (!core.CheckParams()) return false;
    sFltObjGradientMap rec;
    fltObj::initFltObjGradientMap(rec);
    rec.crsg = crsg;
    rec.attr = attr;
    rec.reverse = reverse != 0;
    rec.protect = protect != 0;
    if (!core.Filter(&rec, kFltObjGradientMapLen, nullptr)) return false;
    flt::refreshAfterFilter(p, f, i);
    return true;
}

// A non-zero flag is stored as 1.
bool playEditDens2A(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*&, LDATA color, uint8_t flag, bool push)
{
    sFltObj2 r;
    fltObj::initFltObj2(r);
    r.data0 = color;
    r.data1.b0 = flag ? 1 : 0;
    return playRecord(p, f, i, push, 63, Filters4::lumaToAlpha, &r);
}

// Older events carry no colour: it comes from the active stroke, or 0 without one, and the flag is
// always 0.
bool playEditDens2AOld(TPaper& p, TFlowImage* f, int32_t i, CBlockVMTC*& backup, bool push)
{
    TStroke* s = p.getActiveStroke();
    LDATA c;
    c.all = s ? int32_t(s->m_drawColor) : 0;
    return playEditDens2A(p, f, i, backup, c, 0, push);
}

}  // namespace flt4
