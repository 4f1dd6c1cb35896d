// TFramePenNibEditor: the brush editor's frame for the nib of a TPaintParam:
// the round nib's radius (or an image nib's scale), minimum radius, flatness
// and angle, the density profile with its flat and add amounts, the
// anti-aliasing switch and the nib image. SetPaintParam shows a parameter
// set without firing; every change the user makes fires FOnChange, and
// GetPaintParam writes the shown values into a parameter set.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QWidget>

#include "brush/paint_param.h"
#include "controls/num_mngr.h"
#include "toolpalette/brush_editor_parts.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TAirMapControl;
class TChannel;
class TGraphicTrackbar;
class TItemButton;
class TItemPicker;
class TMTC;
class TNumEdit;
class TTC;
class TzBGlyphLabel;

class TFramePenNibEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFramePenNibEditor(QWidget* parent = nullptr);
    ~TFramePenNibEditor() override;

    bool SetPaintParam(const TPaintParam* AParam);
    bool GetPaintParam(TPaintParam* AParam) const;
    // nullptr: back to a round nib of 1 pixel. Otherwise the image's luma
    // becomes the nib at 100 % (or the largest scale it allows); false, the
    // nib unchanged, when the channel cannot be made.
    bool SetShapeTC(const TMTC* TC);
    // Stored nib bytes (255 = full paint, rows without padding).
    bool SetShapeData(const uint8_t* Data, const sSize& Size);
    void BtnShapeLoadClick();
    void BtnShapeCreateClick();
    void BtnShapeRemoveClick();
    void ValueChange(const void* Sender);
    // The image nib's channel (0 = full ink), or nullptr for a round nib.
    const TChannel* ShapeChannel() const { return FShapeCH.get(); }
    bool ImageNib() const { return FShapeCH != nullptr; }
    // The button of a profile (none for pamFlat and pamNo).
    TItemButton* ProfileButton(TPaintAirMap m) const;

    // The composed image of the active document, for "画像から作成"; the
    // button is enabled only while this answers an image.
    static std::function<const TMTC*()> ActiveImage;

    TNumMngr NumRadius, NumScale, NumMinRad, NumAspect, NumDegree, NumFlat, NumAdd;
    QGroupBox* GrpShape;
    QGroupBox* GrpAirMap;
    QGroupBox* GrpBitmap;
    TNumEdit* EdtRadius;
    TNumEdit* EdtScale;
    QLabel* LblRadiusUnit;
    brushEditorParts::NumRow RowRadius, RowMinRad, RowAspect, RowDegree, RowFlat, RowAdd;
    QCheckBox* ChkAntiAlias;
    TzBGlyphLabel* FLblAntiAlias;
    QWidget* BoxShape;
    QPushButton* BtnShapeLoad;
    QPushButton* BtnShapeCreate;
    QPushButton* BtnShapeRemove;
    TGraphicTrackbar* FTrkRadius;
    TGraphicTrackbar* FTrkMinRad;
    TGraphicTrackbar* FTrkAspect;
    TGraphicTrackbar* FTrkDegree;
    TAirMapControl* FAirMapControl;
    TItemButton* FBtnLinear;
    TItemButton* FBtnGamma;
    TItemButton* FBtnCircle;
    TItemButton* FBtnSquare;
    TItemButton* FBtnRound;
    TItemButton* FBtnPinTop;
    std::unique_ptr<TTC> FWorkTC;
    std::unique_ptr<TChannel> FShapeCH;
    std::function<void()> FOnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImageNib(bool image);
    void redrawShape();
    void updateButtons();
    std::array<TItemButton*, 6> buttons() const;

    bool FValueUpdate = false;
    const QObject* FHotButton = nullptr;  // the profile button under the mouse
};
