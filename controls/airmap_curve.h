// The air map of a nib (its radial density profile: a curve kind shaped by
// two amounts, flat and add). TAirMapControl draws the profile in a small
// graph and sets flat (across) and add (up) by dragging a cross-hair point;
// TAirMapDropDown is the item picker that shows the profile as its icon and
// opens a pop-up of curve buttons (and, for the full choice, the curve
// control and number fields for flat and add). Cancelling the pop-up gives
// back the values it opened with.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QImage>
#include <QWidget>

#include "brush/mode_tables.h"
#include "controls/item_pickers.h"
#include "controls/num_mngr.h"

class TPopupBaseForm;
class TNumLabelEdit;
class TzBGlyphLabel;

class TAirMapControl : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TAirMapControl* Sender)>;
    explicit TAirMapControl(QWidget* parent = nullptr);

    TPaintAirMap AirMap() const { return FAirMap; }
    float Flat() const { return FFlat; }
    float Add() const { return FAdd; }
    // Any difference stores all three, redraws and fires OnChange.
    void SetParams(TPaintAirMap AMap, float AFlat, float AAdd);
    void SetAirMap(TPaintAirMap v);
    void SetFlat(float v);
    void SetAdd(float v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // The pointer to the two amounts (each limited to 0..1).
    static float flatAt(int x, int w);
    static float addAt(int y, int h);
    const QImage& image() const { return FImage; }

    TNotifyEvent OnChange;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void DrawImages();
    void setFromPoint(QPoint p);

    QImage FImage;
    TPaintAirMap FAirMap = pamLinear;
    float FFlat = 0, FAdd = 0;
    bool FDragging = false;
    bool FReadOnly = false;
};

class TAirMapDropDown : public TItemPicker {
    Q_OBJECT
public:
    explicit TAirMapDropDown(QWidget* parent = nullptr);
    ~TAirMapDropDown() override;

    TPaintAirMapType AirMapType() const { return FAirMapType; }
    // A change resets the curve kind to none and both amounts to 0, without OnChange.
    void SetAirMapType(TPaintAirMapType AType);
    TPaintAirMap AirMap() const { return FAirMap; }
    void SetAirMap(TPaintAirMap AMap);
    // Flat and add in per cent.
    float GetFlat() const { return FNumFlat.Value(); }
    float GetAdd() const { return FNumAdd.Value(); }
    void SetFlat(float v);
    void SetAdd(float v);
    int GetItemIndex() const override { return FAirMap; }
    bool DropDown(int AIndex) override;
    void DrawWork() override;

    // The open pop-up's parts (nullptr while closed), for the owner's tests.
    TPopupBaseForm* PopupForm() const { return FPopupForm; }
    TItemButton* CurveButton(TPaintAirMap m) const { return m < FButtons.size() ? FButtons[m] : nullptr; }
    TAirMapControl* CurveControl() const { return FAirMapControl; }
    TNumMngr& NumFlat() { return FNumFlat; }
    TNumMngr& NumAdd() { return FNumAdd; }

protected:
    // Without curve kinds the picker toggles between a flat and a soft nib.
    void Click() override;

private:
    void ParamChange(const void* Sender);
    void PopupOpen();
    void PopupClose();
    void freePopup();

    TPaintAirMapType FAirMapType = pamt4;
    TPaintAirMap FAirMap = pamLinear;
    TPaintAirMap FOldAirMap = pamLinear;
    float FOldFlat = 0, FOldAdd = 0;
    TPopupBaseForm* FPopupForm = nullptr;
    bool FParameterUpdate = false;
    std::array<TItemButton*, pamNo> FButtons{};
    TNumMngr FNumFlat, FNumAdd;
    TzBGlyphLabel* FLblFlat = nullptr;
    TzBGlyphLabel* FLblAdd = nullptr;
    TNumLabelEdit* FEdtFlat = nullptr;
    TNumLabelEdit* FEdtAdd = nullptr;
    TAirMapControl* FAirMapControl = nullptr;
};
