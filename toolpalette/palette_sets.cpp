// The palette's preset sets: the brush, nib, swatch, gradient and tone sets
// it owns, each loaded at creation, loaded and saved from the views' menus
// and saved at exit; the lists that show a set follow each successful load.
// Failures are reported by the sets themselves.
// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include <filesystem>

#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_setting.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "controls/preset_lists.h"
#include <QFileInfo>

#include "platform/qt/qt_file_dialog.h"
#include "platform/registry.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/tool_form.h"

namespace {

// The set's name in the dialogs, by the file type (open or save).
int setNameId(TOpenFilterType type)
{
    switch (type) {
    case ofPenMethodsR:
    case ofPenMethodsW: return zbStr::S_DOCK_SET_PEN_METHODS;
    case ofPenShapesR:
    case ofPenShapesW: return zbStr::S_DOCK_SET_NIBS;
    case ofColorPalettesR:
    case ofColorPalettesW: return zbStr::S_DOCK_SET_SWATCHES;
    case ofGradientsR:
    case ofGradientsW: return zbStr::S_DOCK_SET_GRADIENTS;
    default: return zbStr::S_DOCK_SET_TONES;
    }
}

// The palette's open or save dialog for a set kind, starting in the folder
// (and with the name) of what `path` holds, the set's last file; false when
// cancelled.
bool askPath(TToolForm& f, std::string& path, TOpenFilterType type)
{
    if (f.SetFileDialog) return f.SetFileDialog(path, type) && !path.empty();
    const std::string start = path;
    const QFileInfo last(QString::fromStdString(start));
    std::string folder, name = zbRes::loadStr(setNameId(type));
    if (!start.empty() && last.isDir()) {
        folder = start;
    } else if (!start.empty()) {
        folder = last.absolutePath().toStdString();
        if (!last.fileName().isEmpty()) name = last.fileName().toStdString();
    }
    return platform::execFileDialog(path, type, name, nullptr, &folder, &f) && !path.empty();
}

// The palette whose dialogs the sets' shared file commands ask through.
const TToolForm*& setDialogOwner()
{
    static const TToolForm* owner = nullptr;
    return owner;
}

}  // namespace

void TToolForm::createPresetSets()
{
    // The brushes were loaded with the working brush (initPaintParams).
    LoadPenParamZB2();
    FPenNibMngr = std::make_unique<CPenShapeMngr>();
    LoadDefaultPSH(true);
    auto swatches = std::make_unique<TSwatchMngr>();
    FSwtMngr = swatches.get();
    LoadDefaultLPL(true);
    FGradMngr = std::make_unique<CGradMngr>(false);
    LoadDefaultLGS(true);
    FToneMngr = std::make_unique<CToneMngr>();
    LoadDefaultLTS(true);
    // A set just read, or built in for want of a file, holds no change of
    // the user's to ask about at exit.
    FPenMtdMngr->setModified(false);
    FPenNibMngr->setModified(false);
    FSwtMngr->SetModified(false);
    FGradMngr->setModified(false);
    FToneMngr->setModified(false);
    FSwtOwn = std::move(swatches);

    // The sets' own file commands (their lists' pop-ups, the editors' menus)
    // ask through the palette's dialogs.
    // The sets hand a folder and a name, or a whole path, of their last file.
    auto ask = [this](bool save, const std::string& folder, std::string& path, TOpenFilterType r, TOpenFilterType w) {
        if (!folder.empty()) path = path.empty() ? folder : (std::filesystem::path(folder) / path).string();
        return askPath(*this, path, save ? w : r);
    };
    penMtdMngr::setFileDialog([ask](bool save, const std::string& folder, std::string& path) {
        return ask(save, folder, path, ofPenMethodsR, ofPenMethodsW);
    });
    penShpMngr::setFileDialog([ask](bool save, const std::string& folder, std::string& path) {
        return ask(save, folder, path, ofPenShapesR, ofPenShapesW);
    });
    FGradMngr->setFileDialog(
        [ask](bool save, std::string& path) { return ask(save, {}, path, ofGradientsR, ofGradientsW); });
    CToneMngr::fileDialog = [ask](bool save, const std::string& folder, std::string& path) {
        return ask(save, folder, path, ofScreenTonesR, ofScreenTonesW);
    };
    setDialogOwner() = this;
    // Both gradient lists show what a pop-up or the other list did to the set.
    FGradMngr->setOnChange([this](CGradMngr*) {
        for (TGradientListView* l : {FChkGrad, FDrpGrad})
            if (l) l->FollowSet();
    });

    // Asked about at exit in this order.
    FSets[0] = {[this] { return FPenMtdMngr->Modified(); }, [this] { return FPenMtdMngr->LastPath(); },
                [this](const std::string& p) { return SavePMT(p); }};
    FSets[1] = {[this] { return FPenNibMngr->Modified(); }, [this] { return FPenNibMngr->LastPath(); },
                [this](const std::string& p) { return SavePSH(p); }};
    FSets[2] = {[this] { return FSwtMngr->Modified(); }, [this] { return FSwtMngr->LastPath(); },
                [this](const std::string& p) { return SaveLPL(p); }};
    FSets[3] = {[this] { return FGradMngr->getModified(); }, [this] { return FGradMngr->getLastPath(); },
                [this](const std::string& p) { return SaveLGS(p); }};
    FSets[4] = {[this] { return FToneMngr->Modified(); }, [this] { return FToneMngr->LastPath(); },
                [this](const std::string& p) { return SaveLTS(p); }};
}

void TToolForm::releasePresetSets()
{
    if (FGradMngr) FGradMngr->setOnChange(nullptr);
    if (setDialogOwner() == this) {
        penMtdMngr::setFileDialog(nullptr);
        penShpMngr::setFileDialog(nullptr);
        CToneMngr::fileDialog = nullptr;
        setDialogOwner() = nullptr;
    }
    for (TzBListView* l : std::initializer_list<TzBListView*>{FLstPenMtd, FLstPenNib, FChkGrad, FDrpGrad, FChkTone}) {
        if (!l) continue;
        if (auto* v = dynamic_cast<TPenMethodListView*>(l)) v->Detach();
        else if (auto* n = dynamic_cast<TPenNibListView*>(l)) n->Detach();
        else if (auto* g = dynamic_cast<TGradientListView*>(l)) g->Detach();
        else if (auto* t = dynamic_cast<TToneListView*>(l)) t->Detach();
    }
}

// ---------------------------------------------------------------- brushes

bool TToolForm::LoadDefaultPMT(bool Make) { return FPenMtdMngr->loadDefault(Make); }
bool TToolForm::LoadPMT(const std::string& Path, bool Append) { return FPenMtdMngr->load(Path, Append); }
bool TToolForm::LoadPMT(bool Append)
{
    std::string path = FPenMtdMngr->LastPath();
    return askPath(*this, path, ofPenMethodsR) && LoadPMT(path, Append);
}
bool TToolForm::SavePMT(const std::string& Path) { return FPenMtdMngr->save(Path); }
bool TToolForm::SavePMT()
{
    std::string path = FPenMtdMngr->LastPath();
    return askPath(*this, path, ofPenMethodsW) && SavePMT(path);
}

// ---------------------------------------------------------------- nibs

bool TToolForm::LoadDefaultPSH(bool Make)
{
    const bool ok = FPenNibMngr->loadDefault(Make);
    if (ok) AfterLoadPSH();
    return ok;
}
bool TToolForm::LoadPSH(const std::string& Path, bool Append)
{
    const bool ok = FPenNibMngr->load(Path, Append);
    if (ok) AfterLoadPSH();
    return ok;
}
bool TToolForm::LoadPSH(bool Append)
{
    std::string path = FPenNibMngr->LastPath();
    return askPath(*this, path, ofPenShapesR) && LoadPSH(path, Append);
}
bool TToolForm::SavePSH(const std::string& Path) { return FPenNibMngr->save(Path); }
bool TToolForm::SavePSH()
{
    std::string path = FPenNibMngr->LastPath();
    return askPath(*this, path, ofPenShapesW) && SavePSH(path);
}

// ---------------------------------------------------------------- gradients

bool TToolForm::LoadDefaultLGS(bool Make)
{
    const bool ok = FGradMngr->loadDefault(Make);
    if (ok) AfterLoadLGS(false);
    return ok;
}
bool TToolForm::LoadLGS(const std::string& Path, bool Append)
{
    const bool ok = FGradMngr->load(Path, Append);
    if (ok) AfterLoadLGS(Append);
    return ok;
}
bool TToolForm::LoadLGS(bool Append)
{
    std::string path = FGradMngr->getLastPath();
    return askPath(*this, path, ofGradientsR) && LoadLGS(path, Append);
}
bool TToolForm::SaveLGS(const std::string& Path) { return FGradMngr->save(Path); }
bool TToolForm::SaveLGS()
{
    std::string path = FGradMngr->getLastPath();
    return askPath(*this, path, ofGradientsW) && SaveLGS(path);
}

TSetRoutines TToolForm::gradientRoutines()
{
    return {[this](bool append, bool choose) {
                return choose ? LoadLGS(append) : LoadLGS(FGradMngr->getLastPath(), append);
            },
            [this] { return SaveLGS(); }};
}

void TToolForm::AfterLoadLGS(bool Append)
{
    if (!FChkGrad) return;
    if (Append) {
        FChkGrad->UpdateDisplayPosition(true);
        if (FDrpGrad) FDrpGrad->UpdateDisplayPosition(true);
        return;
    }
    FChkGrad->SelectItem(0, true);
    if (FDrpGrad) FDrpGrad->UpdateDisplayPosition(true);
    // The stroke paints with the new first gradient at once.
    DispatchPaintParam();
}

// ---------------------------------------------------------------- tones

bool TToolForm::LoadDefaultLTS(bool Make)
{
    const bool ok = FToneMngr->loadDefault(Make);
    if (ok) AfterLoadLTS(false);
    return ok;
}
bool TToolForm::LoadLTS(const std::string& Path, bool Append)
{
    const bool ok = FToneMngr->load(Path, Append);
    if (ok) AfterLoadLTS(Append);
    return ok;
}
bool TToolForm::LoadLTS(bool Append)
{
    std::string path = FToneMngr->LastPath();
    return askPath(*this, path, ofScreenTonesR) && LoadLTS(path, Append);
}
bool TToolForm::SaveLTS(const std::string& Path) { return FToneMngr->save(Path); }
bool TToolForm::SaveLTS()
{
    std::string path = FToneMngr->LastPath();
    return askPath(*this, path, ofScreenTonesW) && SaveLTS(path);
}

void TToolForm::AfterLoadLTS(bool Append)
{
    if (!FChkTone) return;
    if (Append) FChkTone->UpdateDisplayPosition(true);
    else FChkTone->SelectItem(0, true);
}

// ---------------------------------------------------------------- swatches

bool TToolForm::LoadDefaultLPL(bool Make)
{
    const bool ok = FSwtMngr->LoadDefault(Make);
    if (ok) AfterLoadLPL(false);
    return ok;
}
bool TToolForm::LoadLPL(const std::string& Path, bool Append)
{
    const bool ok = FSwtMngr->Load(Path, Append);
    if (ok) AfterLoadLPL(Append);
    return ok;
}
bool TToolForm::LoadLPL(bool Append)
{
    std::string path = FSwtMngr->LastPath();
    return askPath(*this, path, ofColorPalettesR) && LoadLPL(path, Append);
}
bool TToolForm::SaveLPL(const std::string& Path) { return FSwtMngr->Save(Path); }
bool TToolForm::SaveLPL()
{
    std::string path = FSwtMngr->LastPath();
    return askPath(*this, path, ofColorPalettesW) && SaveLPL(path);
}

void TToolForm::AfterLoadLPL(bool Append)
{
    if (!FLstSwt) return;
    if (Append) {
        FLstSwt->UpdateDisplayPosition(true);
    } else {
        // The list's grid and previews follow the new set.
        FLstSwt->InvalidatePreviews();
        FLstSwt->SelectItem(0, true);
    }
}

// ---------------------------------------------------------------- the older engines' pens

bool TToolForm::LoadPenParamZB2()
{
    platform::TRegistry reg;
    for (int k = 0; k < zbPenParamZB2TypeCount; ++k) {
        const int32_t dm = int32_t(modedef2::penParamZB2TypeToDrawMode(k));
        for (int s = 1; s <= zbPenSlotZB2Count; ++s) {
            SPenParamZB2& rec = FFormarPens[size_t(k)][size_t(s - 1)];
            Stroke::initPenParamZB2(rec, dm);
            std::string key;
            if (!Stroke::getPenSettingKey(dm, s, key)) continue;
            reg.CloseKey();
            if (reg.OpenKey(key, false)) Stroke::readPenParamZB2(reg, rec);
        }
    }
    reg.CloseKey();
    return true;
}

bool TToolForm::SavePenParamZB2()
{
    platform::TRegistry reg;
    bool ok = true;
    for (int k = 0; k < zbPenParamZB2TypeCount; ++k) {
        const int32_t dm = int32_t(modedef2::penParamZB2TypeToDrawMode(k));
        for (int s = 1; s <= zbPenSlotZB2Count; ++s) {
            std::string key;
            if (!Stroke::getPenSettingKey(dm, s, key)) continue;
            reg.CloseKey();
            if (reg.OpenKey(key, true)) ok &= Stroke::writePenParamZB2(reg, FFormarPens[size_t(k)][size_t(s - 1)]);
        }
    }
    ok &= reg.CloseKey();
    return ok;
}
