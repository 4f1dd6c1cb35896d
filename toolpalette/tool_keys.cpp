// The palette's single-key shortcuts: tool groups by letter, opacity by
// digit, pen size by bracket, the replay's speed digits, and Tab for the
// palette's windows.
#include <QMenu>

#include <algorithm>
#include <array>

#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "controls/float_window.h"
#include "controls/color_model.h"
#include "controls/layer_list_view.h"
#include "document/paper.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/slider_curves.h"
#include "brush/paint_param.h"
#include "controls/item_pickers.h"
#include "controls/preset_lists.h"
#include "toolpalette/tool_form.h"
#include "toolpalette/tool_options.h"

namespace {

bool isLetter(int key) { return key >= 'A' && key <= 'Z'; }
bool isDigit(int key) { return key >= '0' && key <= '9'; }

// The tool group a letter selects; noGroup for other keys.
std::uint8_t groupOfLetter(int key)
{
    switch (key) {
    case 'A': return 0;
    case 'S': return 1;
    case 'D': return 2;
    case 'F': return 3;
    case 'G': return 4;
    case 'H': return 5;
    case 'P': return 6;
    case 'J':
    case 'K': return 7;
    case 'L':
    case 'M': return 8;
    case 'W': return 9;
    case 'V': return 10;
    case 'T': return 11;
    case 'C': return 12;
    case 'I': return 13;
    default: return zBTool::noGroup;
    }
}

// The replay wait of the speed digits 0..5, in milliseconds.
constexpr std::array<std::int32_t, 6> kReplayWaits = {0, 1, 4, 8, 16, 32};

}  // namespace

bool TToolForm::ProcessKey(int key, std::uint32_t shift)
{
    const bool ctrl = shift & platform::ssCtrl, alt = shift & platform::ssAlt, sh = shift & platform::ssShift;
    if ((ctrl && isLetter(key)) || (alt && (isLetter(key) || isDigit(key)))) return false;
    if (FWindow && Host.isFreeTransform && Host.isFreeTransform()) return false;

    if (key == VK_TAB) {
        if (ctrl) return false;
        ToggleWindows();
        return true;
    }
    if (FIsPlay) {
        if (!isDigit(key) || ctrl || sh) return false;
        const int d = key - '0';
        if (d < int(kReplayWaits.size())) paletteProfile::get().eventWait() = kReplayWaits[size_t(d)];
        return true;
    }

    if (const std::uint8_t g = groupOfLetter(key); g != zBTool::noGroup) {
        const QMenu* pop = FPopups[g];
        const bool next = (paletteProfile::get().toolFindNext() || sh) && !(pop && pop->isVisible());
        selectToolGroup(g, next);
        return true;
    }
    switch (key) {
    case 'E':
    case 'R': return StepDropDown(key == 'R');
    case 'X':
        if (!sh) return false;
        ExChangeColors();
        return true;
    case VK_OEM_6:  // ]
    case VK_OEM_4:  // [
    {
        const bool up = key == VK_OEM_6;
        TLayerListView* list = FWindow && FLayerPanel ? FLayerPanel->FLstLyr : nullptr;
        const TPaper* paper = list ? list->Paper() : nullptr;
        if (ctrl) {
            // Up past the next layer (the selected one's group goes along), or down one.
            if (const int32_t src = list ? list->GetSelectIndex() : -1; paper && src >= 0)
                list->MoveItem(up ? src + paper->getLayerGroupCount(src) + 1 : std::max(src - 1, 0), src, true);
            return true;
        }
        if (alt) {
            if (paper) up ? list->SelectNextVisible() : list->SelectPreviousVisible();
            return true;
        }
        return up ? SetPenNibSizeNext(sh) : SetPenNibSizePrev(sh);
    }
    default: break;
    }
    if (isDigit(key) && !ctrl && !sh) {
        const int d = key - '0';
        NumToolDens.SetValue(d == 0 ? 100.0f : 10.0f * float(d));
        DispatchPaintParam();
        return true;
    }
    return false;
}

bool TToolForm::StepDropDown(bool next)
{
    const int32_t step = next ? 1 : -1;
    // The brush list steps through the brushes of the tool's kind, while
    // the drop-down shows the brush it holds.
    if (FOptions && FDrpPenMtd && !FOptions->FDrpPenMtd->isHidden() && GetPaintParam() == FDrpPenMtd->GetAliasParam()) {
        if (FDrpPenMtd->SelectItem(FDrpPenMtd->GetSelectIndex() + step, true)) PaintParamChange(FDrpPenMtd);
        return true;
    }
    if (FOptions && FDrpGrad && !FOptions->FDrpGrad->isHidden()) {
        if (FDrpGrad->SelectItem(FDrpGrad->GetSelectIndex() + step, true)) UpdateOptionView(true);
        return true;
    }
    return false;
}

void TToolForm::StepPenNibSize(bool up, bool Shift)
{
    if (Shift) {
        // The minimum radius by its own step.
        if (FOptions) up ? FOptions->NumNibMinRad.Increment(nullptr, false) : FOptions->NumNibMinRad.Decrement(nullptr, false);
        return;
    }
    // A twentieth of the slider along its curve: the nib scale of a brush
    // drawing with a nib image, else the radius.
    const TPaintParam* A = GetPaintParam();
    TNumMngr& m = A && A->UseShapeImage() ? NumNibShpScl : NumNibRadius;
    const float q = sliderCurves::curveIn(*this, &m, m.GetPosition());
    m.SetPosition(sliderCurves::curveOut(*this, &m, sliderCurves::clampUnit(q + (up ? 0.05f : -0.05f))));
    DispatchPaintParam();
}

bool TToolForm::SetPenNibSizeNext(bool Shift)
{
    StepPenNibSize(true, Shift);
    return true;
}

bool TToolForm::SetPenNibSizePrev(bool Shift)
{
    StepPenNibSize(false, Shift);
    return true;
}

void TToolForm::ExChangeColors()
{
    // The cells hold the colours; a palette without them keeps its pair in the profile.
    if (FColorPanel) return FColorPanel->ExChangeColors();
    IPaletteProfile& p = paletteProfile::get();
    std::swap(p.colorFG(), p.colorBG());
    DispatchPaintParam();
}

namespace {

TColorPickerValue opaquePickerColor(std::uint32_t c)
{
    TColorPickerValue v;
    ColPicks::color32ToPickerColor(c | 0xFF000000u, v);
    return v;
}

}  // namespace

void TToolForm::SetForegroundColor(std::uint32_t AColor)
{
    if (FColorPanel) return FColorPanel->SetForegroundColor(opaquePickerColor(AColor));
    paletteProfile::get().colorFG().all = AColor | 0xFF000000u;
    DispatchPaintParam();
}

void TToolForm::SetBackgroundColor(std::uint32_t AColor)
{
    if (FColorPanel) return FColorPanel->SetBackgroundColor(opaquePickerColor(AColor));
    paletteProfile::get().colorBG().all = AColor | 0xFF000000u;
    DispatchPaintParam();
}

void TToolForm::ToggleWindows() { FPalMngr->SetMinimized(!FPalMngr->Minimized()); }
