// TFormBrushEditor: the modal editor of the palette's brushes (pen methods)
// and nibs. It works on the sets themselves: the list on its left selects
// the set's current item, the frames on the right edit a working copy of it
// (TPaintParam), and Apply writes the copy back into the selected item and
// marks the set modified. The set file is written only by the set menu's
// save command (or by the palette at exit); what is not applied is dropped
// when the editor closes.
//
// TFrameStrokeOpt is the stroke-option tab: smoothing and curve
// interpolation, which only the newest engine generation keeps.
//
// DlgBrush holds the open routines the preset lists call (through
// PresetListHooks) and the one call other windows use to edit a brush.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QWidget>

#include "controls/num_mngr.h"
#include "toolpalette/brush_editor_parts.h"
#include "toolpalette/preset_editor.h"

class QAction;
class QCheckBox;
class QGroupBox;
class CPenMethodMngr;
class CPenShapeMngr;
class TCustomGraphicTabControl;
class TFramePenMtdEditor;
class TFramePenNibEditor;
class TGraphicTabControl;
class TPaintParam;
class TPenMethodListView;
class TPenNibListView;
class TPenNibPreview;
class TToolForm;

enum TBrushEditorType : uint8_t { beCreatePenMtd, beCreatePenNib, beEditPenMtd, beEditPenNib };

class TFrameStrokeOpt : public QWidget {
    Q_OBJECT
public:
    explicit TFrameStrokeOpt(QWidget* parent = nullptr);
    ~TFrameStrokeOpt() override;
    void ValueChange(const void* Sender);
    bool GetPaintParam(TPaintParam* AParam) const;
    bool SetPaintParam(const TPaintParam* AParam);
    // Disabling first clears smoothing and interpolation.
    void SetControlEnabled(bool enable);

    TNumMngr NumSmoothLevel;
    QGroupBox* GroupInterpolate;
    brushEditorParts::NumRow RowSmoothLevel;
    QCheckBox* CheckInterpolate;
    std::function<void()> FOnChange;

private:
    bool FValueUpdate = false;
};

class TFormBrushEditor : public TFormPresetEditor {
    Q_OBJECT
public:
    // The two sets are the palette's (not owned; either may be null when its
    // kind is not edited); alias is the palette's working brush, copied.
    TFormBrushEditor(CPenMethodMngr* penMtdMngr, CPenShapeMngr* penNibMngr, const TPaintParam* alias,
                     QWidget* parent = nullptr);
    ~TFormBrushEditor() override;

    void SetEditorType(TBrushEditorType AType);
    TBrushEditorType EditorType() const { return FEditorType; }
    bool IsNibKind() const { return FEditorType == beCreatePenNib || FEditorType == beEditPenNib; }

    void RestoreListType() override;
    void StoreListType() override;
    TzBListView* GetActiveListView() override;
    void UpdatePathLabel() override;
    std::string GetLastPath() override;

    void TabChange();
    void PenMtdListChange();
    void PenNibListChange();
    void FrameChange();
    void ButtonOKClick() override;
    void MenuSetLoadClick(QAction* Sender);
    void MenuSetSaveClick();

    QWidget* BoxTab;
    TFramePenMtdEditor* GrpPenMtd;
    TFramePenNibEditor* GrpPenNib;
    TFrameStrokeOpt* GrpStrokeOpt;
    CPenMethodMngr* FPenMtdMngr;
    CPenShapeMngr* FPenNibMngr;
    TPenMethodListView* FPenMtdList = nullptr;
    TPenNibListView* FPenNibList = nullptr;
    std::unique_ptr<TPaintParam> FPaintParam;
    TPenNibPreview* FPreview;
    TGraphicTabControl* FTab = nullptr;
    // Anything was applied to, added to, deleted from or loaded into the set.
    bool FSetChanged = false;

private:
    void showPreview();
    void bindFrames(bool penMethod);
    // The list on its set at BoxListView, selecting the set's current item.
    template <class View, class Set>
    void attachList(View* L, Set* set, TListViewType type, std::function<void()> change);

    TBrushEditorType FEditorType = TBrushEditorType(255);
    bool FValueUpdate = false;
};

namespace DlgBrush {

// The routines of the brush and nib lists' new and edit commands: true when
// the editor was closed with its Close button.
bool newPenMtdItem(TPenMethodListView* list);
bool editPenMtd(TPenMethodListView* list);
bool newPenNibItem(TPenNibListView* list);
bool editPenNib(TPenNibListView* list);

// Opens the editor on the list's selected brush (or nib) the way the list's
// edit command does; true when the set changed (an item applied, added,
// deleted or a file loaded).
bool editBrushPreset(TPenMethodListView* list);
bool editNibPreset(TPenNibListView* list);

// Makes the preset lists open these editors. With a palette, an edit made
// through the palette's own brush list is taken over by the palette at
// once, and "画像から作成" takes the palette's document.
void installListHooks(TToolForm* palette);
void removeListHooks(const TToolForm* palette);

// The modal run; tests replace it to drive the shown editor.
extern std::function<int(TFormBrushEditor&)> runModal;

}  // namespace DlgBrush
