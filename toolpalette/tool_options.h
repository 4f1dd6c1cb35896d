// The tool palette's option panel and the helpers its handlers share: the
// one-parameter writes into the working brush (each honouring the brush's
// supported set) and the panel that shows a tool's options.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "controls/airmap_curve.h"
#include "controls/item_pickers.h"
#include "controls/nib_aspect_editor.h"
#include "controls/num_mngr.h"
#include "controls/preset_lists.h"
#include "controls/preset_popup.h"
#include "controls/pressure_curve.h"
#include "resources/glyph_type.h"

#include "brush/mode_tables.h"
#include "toolpalette/tool_form.h"

class CGradMngr;
class CPenShapeMngr;
class QPushButton;
class TPresetPopupForm;
class QCheckBox;
class QImage;
class QLabel;
class TLabelEdit;
class TNumLabelEditPopup;
class TPaintParam;
class TzBGlyphLabel;

// Sets a palette flag for the life of a scope; false when it was set already.
class TPalGuardFlag {
public:
    TPalGuardFlag(TPaletteStatus& s, TPaletteState f) : m_s(s), m_f(f), m_ok(!s.test(f))
    {
        if (m_ok) m_s.set(m_f);
    }
    ~TPalGuardFlag()
    {
        if (m_ok) m_s.reset(m_f);
    }
    TPalGuardFlag(const TPalGuardFlag&) = delete;
    TPalGuardFlag& operator=(const TPalGuardFlag&) = delete;
    explicit operator bool() const { return m_ok; }

private:
    TPaletteStatus& m_s;
    TPaletteState m_f;
    bool m_ok;
};

namespace toolOptions {

// TPenMethodListView.SetAliasParam: one parameter of the working brush,
// written only when the brush's engine uses it and the value differs; true
// exactly when it changed. A value the records cannot hold is not written.
bool setAliasParam(TPaintParam& A, TPaintParamType t, float v);
bool setAliasParam(TPaintParam& A, TPaintParamType t, bool v);
bool setAliasAirMap(TPaintParam& A, TPaintAirMap m);
// Holds every value of a brush from the settings or a preset file to what
// the stroke and pen records it is pushed into can hold (a value that is
// not a number takes the brush default); true when anything changed.
bool holdToRecords(TPaintParam& A);

}  // namespace toolOptions

// The option panel: the controls of the current tool's options, laid out
// anew for each tool. The palette owns the value models it shares with the
// tool strip (density, radius, scale); the panel owns the rest. Every
// control that edits the brush ends in TToolForm::PaintParamChange.
class TToolOptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TToolOptionPanel(TToolForm& tool, QWidget* parent = nullptr);
    ~TToolOptionPanel() override;

    // Every control from the brush (no user change).
    void LoadFrom(const TPaintParam& A);
    // The control Sender wrote its value into A; true when A changed.
    bool WriteTo(const void* Sender, TPaintParam& A);
    // Shows, hides and places the controls for the current tool.
    void Layout();
    // During a replay: only the controls the replayed brush P uses, placed
    // around the playback controls (tool_options_play.cpp).
    void LayoutEvent(const TPaintParam& P);
    // A control's place in the option view, and whether it shows.
    struct TPlace {
        QWidget* w;
        bool shown;
        QRect r;
    };
    // The value column both layouts share (size, least size, spacing and the
    // three effects), one row every 18 pixels; image: the nib is an image.
    std::vector<TPlace> ValueColumnPlaces(const std::function<bool(TPaintParamType)>& has, bool image) const;
    // The value controls a replay shows stay visible but take no input.
    void SetPlayReadOnly(bool play);
    // The seed options from the profile (ReedSeedParam) and back (SeedParamChange).
    void ReedSeedParam();
    void SeedParamChange();
    // The value model a glyph label drags (GetNumMngr), nullptr for none.
    TNumMngr* GetNumMngr(const TzBGlyphLabel* ALabel) const;
    // The nib pop-up of the nib editor's arrow, at screen point X, Y: the
    // brush takes each nib browsed; Cancel gives it back the nib it had.
    void FAspRotShowPopup(int X, int Y);

    // The gradient attributes of the gradient set's current gradient into
    // the gradient row (ReadGradAttr) and back (GradAttrChange): a gradient
    // that keeps attributes of its own takes them, any other makes them the
    // common attributes of the set.
    void ReadGradAttr();
    void GradAttrChange();
    // The gradient set the gradient tool draws with (the main window's).
    static CGradMngr* gradientSet();

    // The open nib pop-up (over the palette's nib set).
    TPresetPopupForm* FPopPenNib = nullptr;

    TNumMngr NumBrushSpace, NumBrushEfct1, NumBrushEfct2, NumBrushEfct3, NumBrushPresG, NumNibMinRad,
        NumSmoothLevel, NumSeedRange;

    // The palette's brush list as a strip of the current kind's brushes; its
    // drop button opens the brush pop-up of every brush.
    TPenMethodListView* FDrpPenMtd = nullptr;
    TSubPaintDropDown* FDrpSubMode = nullptr;
    TAirMapDropDown* FDrpAirMap = nullptr;
    TPressureGamma* FPrsGam = nullptr;
    TAspectRotation* FAspRot = nullptr;
    TItemButton* FBtnPresDens = nullptr;
    TItemButton* FBtnPresSize = nullptr;
    TItemButton* FBtnToolAA = nullptr;
    TItemButton* FBtnToolSave = nullptr;
    // New and delete of the current brush or gradient (the palette's handlers).
    TItemButton* FBtnToolNew = nullptr;
    TItemButton* FBtnToolDel = nullptr;
    // Ends the cursor-key move of a selection or layer (enabled while one runs).
    QPushButton* BtnMoveOK = nullptr;
    TzBGlyphLabel* FLblOptDens = nullptr;
    TzBGlyphLabel* FLblNibRadius = nullptr;
    TzBGlyphLabel* FLblNibMinRad = nullptr;
    TzBGlyphLabel* FLblBrushSpace = nullptr;
    std::array<TzBGlyphLabel*, 3> FLblBrushEfct{};
    TNumLabelEditPopup* EdtOptDens = nullptr;
    TNumLabelEditPopup* EdtNibRadius = nullptr;
    TNumLabelEditPopup* EdtNibShpScl = nullptr;
    TNumLabelEditPopup* EdtNibMinRad = nullptr;
    TNumLabelEditPopup* EdtBrushSpace = nullptr;
    std::array<TNumLabelEditPopup*, 3> EdtBrushEfct{};
    TNumLabelEditPopup* EdtBrushPresG = nullptr;
    TNumLabelEditPopup* EdtSmoothLevel = nullptr;
    TNumLabelEditPopup* EdtSeedRange = nullptr;
    QLabel* StaticOptDens = nullptr;
    QLabel* LblNibRadius = nullptr;
    QLabel* StaticNibMinRad = nullptr;
    QLabel* StaticBrushSpace = nullptr;
    QLabel* StaticSmoothLevel = nullptr;
    QCheckBox* CheckBSplineEnable = nullptr;
    QCheckBox* ChkSeedUseAll = nullptr;
    TLabelEdit* EdtToolName = nullptr;

    // The gradient row: the palette's gradient list as a strip (its drop
    // button opens the gradient pop-up), the preview and the attributes.
    TNumMngr NumGradRep;
    TGradientListView* FDrpGrad = nullptr;
    QWidget* FPrevGrad = nullptr;
    TItemButton* FBtnGradLine = nullptr;
    TItemButton* FBtnGradRad = nullptr;
    TItemButton* FBtnGradCir = nullptr;
    TItemButton* FBtnGradRet = nullptr;
    TItemButton* FBtnGradInf = nullptr;
    TItemButton* FBtnGradRemind = nullptr;
    TzBGlyphLabel* FLblGradRep = nullptr;
    TNumLabelEditPopup* EdtGradRep = nullptr;
    QLabel* StaticGradRep = nullptr;


private:
    TzBGlyphLabel* label(TzBGlyphType g, TNumMngr* m);
    // A number with its slider pop-up (along the model's curve).
    TNumLabelEditPopup* edit(TNumMngr* m, int hintId);
    TItemButton* toggle(TzBGlyphType g, int group, int hintId);
    // The brush strip: the palette's brush list placed in the panel.
    void createBrushStrip();
    static void freePopup(TPresetPopupForm*& f, bool closing);
    // The gradient row (tool_options_rows.cpp).
    void createGradientRow();
    presetPopup::TGradAttrControls gradControls();
    void releaseRows();

    TToolForm& FTool;
    bool FLoading = false;
};
