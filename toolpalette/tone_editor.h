// TFormToneEditor: the modal editor of a screen-tone set. An item is either a
// generated tone (a screen computed by the set's tone maker from its kind,
// line spacing, density, angle and blur) or a bitmap pattern (an 8-bit
// coverage image that repeats). The editor rebuilds a working pattern from
// its fields after every change and shows it in the preview tile; Apply puts
// a copy of it, under a fresh id, in place of the selected entry. Nothing
// else touches the set.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/num_mngr.h"
#include "raster/channel.h"
#include "raster/mtc.h"
#include "toolpalette/preset_editor.h"

class CPat8;
class CToneMngr;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TGraphicTrackbar;
class TNumEdit;
class TToneListView;
class TTonePreview;

enum TToneEditorType : uint8_t { teCreateTone, teEditTone };

class TFormToneEditor : public TFormPresetEditor {
    Q_OBJECT
public:
    // The set is not owned.
    explicit TFormToneEditor(CToneMngr& set, QWidget* parent = nullptr);
    ~TFormToneEditor() override;

    enum TSender {
        sName, sType, sInvert, sAutoName, sLineWidth, sDensity, sDegree, sBlur, sTrkLineWidth, sTrkDensity,
        sTrkDegree, sTrkBlur, sScale, sLeft, sTop, sOther
    };

    void RestoreListType() override;
    void StoreListType() override;
    TzBListView* GetActiveListView() override;
    void UpdatePathLabel() override;
    std::string GetLastPath() override;
    void ButtonOKClick() override;

    void ListViewChange();
    void ValueChange(TSender Sender);
    void UpdateControlState();
    // The coverage image into FWorkTC as grey (full coverage black), fitted and centred.
    void DrawPatternImage(const TChannel& ch);
    // A colour image becomes the bitmap pattern (dark parts full coverage).
    void SetPatternImage(const TMTC& image, const std::string& name);
    void BtnShapeLoadClick();
    void BtnShapeCreateClick();
    void BtnShapeRemoveClick();
    void MenuSetLoadClick(QAction* Sender);
    void MenuSetSaveClick();

    bool SetChanged() const { return FSetChanged; }
    const CPat8* ToneObj() const { return FToneObj.get(); }

    bool FValueUpdate = false;
    TToneEditorType FEditorType = teEditTone;
    TGraphicTrackbar* FTrkLineWidth;
    TGraphicTrackbar* FTrkDensity;
    TGraphicTrackbar* FTrkDegree;
    TGraphicTrackbar* FTrkBlur;
    CToneMngr* FToneMngr;
    std::unique_ptr<CPat8> FToneObj;
    std::unique_ptr<TChannel> FToneCh;
    TToneListView* FToneList;
    TTonePreview* FTonePreview;
    bool FIsPat8Tone = true;
    TMTC FWorkTC;

    QGroupBox* GrpGeneral;
    QGroupBox* GrpBitmap;
    QGroupBox* GrpPattern;
    QLineEdit* EdtName;
    QComboBox* CmbType;
    TNumMngr NumLineWidth, NumDensity, NumDegree, NumBlur, NumScale, NumLeft, NumTop;
    TNumEdit* EdtLineWidth;
    TNumEdit* EdtDensity;
    TNumEdit* EdtDegree;
    TNumEdit* EdtBlur;
    TNumEdit* EdtScale;
    TNumEdit* EdtLeft;
    TNumEdit* EdtTop;
    QCheckBox* ChkAutoName;
    QCheckBox* ChkInvert;
    QWidget* BoxShape;
    QPushButton* BtnShapeLoad;
    QPushButton* BtnShapeCreate;
    QPushButton* BtnShapeRemove;

private:
    // The rows of the pattern group (caption, edit, unit, slider).
    std::vector<QWidget*> FPatternRows;
    bool FSetChanged = false;
};

namespace DlgTone {
// The editor over a set (its current entry selected); true when closed with Close.
bool editTone(CToneMngr& set, QWidget* parent = nullptr);
// The list hooks: edit the selected entry; duplicate it to the end and edit the copy.
bool editTone(TToneListView* list);
bool newToneItem(TToneListView* list);
void installHooks();
// The modal run; tests replace it to drive the editor.
extern std::function<int(TFormToneEditor&)> runModal;
// The active document's composed picture with its file name (false
// without a document). "読み込み" asks through the editors' image dialog
// (brushEditorParts::chooseImageFile).
extern std::function<bool()> hasDocument;
extern std::function<bool(TMTC& image, std::string& fileName)> documentImage;
}  // namespace DlgTone

// Opens the editor on entry index of the set; true when the set changed.
bool editTonePreset(CToneMngr& set, int32_t index, QWidget* parent = nullptr);
