// TGradientEdit: the bar on which the gradient editor edits one gradient's
// colour stops. It shows the gradient over a checkerboard with a diamond
// marker per stop; a click near a marker selects that stop, a click elsewhere
// adds one, a drag moves the selected stop between its neighbours, and a
// release outside the control deletes it. Everything else (type, colour,
// opacity, joins, splits, mirroring, colour copies, the slot group) goes
// through the operations below; each one that changes something redraws and
// fires OnChange.
//
// Stops are addressed 0 .. Count()-1: 0 and Count()-1 are the fixed end stops
// at positions 0 and 1, which never move and are never deleted. Positions
// never decrease left to right; a stop joined to its right shares its
// partner's position (a hard edge). An operation given an index that is not
// valid acts on the selected stop. The selection is always the left stop of a
// joined pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "controls/color_model.h"
#include "raster/appearance_math.h"
#include "raster/geometry.h"
#include "raster/memory_graphic.h"

struct sCRSlot;
class CColorSlotGroup;

enum TGradientEditPosType : uint8_t { gepCustom = 0, gepForeground = 1, gepBackground = 2 };
enum TGradientEditUnion : uint8_t { geuNone, geuLeft, geuRight };
enum TGradientEditCommand : uint8_t { gecSelect, gecAdd };

class TGradientEditPos {
public:
    // A fixed-colour stop, opaque black, not joined.
    explicit TGradientEditPos(float APosition);
    TGradientEditPos(float APosition, TGradientEditPosType AType, const TColorPickerValue& AColor, float AOpaque);
    explicit TGradientEditPos(const sCRSlot& AValue);

    // Taken only from a slot whose used and enable bytes are both set.
    void SetColorSlot(const sCRSlot& AValue);
    // The stop as a slot whose width runs to ANext (16.16).
    sCRSlot GetColorSlot(int32_t AId, float ANext) const;

    float FPosition = 0;
    TGradientEditPosType FType = gepCustom;
    TColorPickerValue FColor{};  // for foreground and background stops a copy taken when the type was set
    float FOpaque = 1;
    bool FUnionRight = false;
};

class TGradientEdit : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TGradientEdit* Sender)>;

    explicit TGradientEdit(QWidget* parent = nullptr);
    ~TGradientEdit() override;

    int32_t Count() const { return int32_t(FList.size()) + 2; }
    int32_t Capacity() const { return FCapacity; }
    void SetCapacity(int32_t v) { FCapacity = v; }
    int32_t SelectIndex() const { return FSelectIndex; }
    // Valid indexes only; the right stop of a joined pair selects the left
    // one. Fires OnChange even when the selection stays.
    void SetSelectIndex(int32_t AIndex);
    const TColorPickerValue& Foreground() const { return FForeground; }
    const TColorPickerValue& Background() const { return FBackground; }
    void SetForeground(const TColorPickerValue& v) { FForeground = v; }
    void SetBackground(const TColorPickerValue& v) { FBackground = v; }
    // Takes the stops of a refreshed group (stop 0 selected).
    void SetColorSlotGroup(const CColorSlotGroup& AGroup);

    bool IsValidIndex(int32_t AIndex) const { return AIndex >= 0 && AIndex < Count(); }
    // The stop at an index; nullptr when there is none.
    const TGradientEditPos* Pos(int32_t AIndex) const { return at(AIndex); }

    bool GetPosition(float& AValue, int32_t AIndex = -1) const;
    bool GetType(TGradientEditPosType& AValue, int32_t AIndex = -1) const;
    bool GetColor(TColorPickerValue& AValue, int32_t AIndex = -1) const;
    bool GetOpaque(float& AValue, int32_t AIndex = -1) const;
    bool SetPosition(float AValue, int32_t AIndex = -1);
    bool SetType(TGradientEditPosType AValue, int32_t AIndex = -1);
    bool SetColor(const TColorPickerValue& AValue, int32_t AIndex = -1);
    bool SetOpaque(float AValue, int32_t AIndex = -1);

    bool CanMove(int32_t AIndex = -1) const;
    bool GetSibling(const TGradientEditPos*& ALeft, const TGradientEditPos*& ARight, const TGradientEditPos*& AUnion,
                    int32_t AIndex = -1) const;
    bool GetRange(float& AMin, float& AMax, int32_t AIndex = -1) const;
    bool MoveCenter(int32_t AIndex = -1);
    bool FlipPosition();
    bool CanUnionRight(int32_t AIndex = -1) const;
    bool CanUnionLeft(int32_t AIndex = -1) const;
    bool UnionRight(int32_t AIndex = -1);
    bool UnionLeft(int32_t AIndex = -1);
    TGradientEditUnion GetUnion(int32_t AIndex = -1) const;
    bool DisUnion(int32_t AIndex = -1);
    bool CanSplit(int32_t AIndex, int32_t ACount) const;
    bool Split(int32_t AIndex, int32_t ACount);
    bool CopyColor(int32_t Dst, int32_t Src);
    bool ExchangeColor(int32_t Dst, int32_t Src);
    // The stops as slots into AGroup (AGroup's name kept); false for fewer
    // than two stops or when the group cannot take them.
    bool GetColorSlotGroup(CColorSlotGroup& AGroup) const;

    // A stop at P (0..1) between the stops around it, taking their mixed
    // colour and opacity; the new index, or -1.
    int32_t InsertStop(float P, bool ASelect);
    // An inner stop and its joined partner.
    bool DeleteStop(int32_t AIndex);

    // Geometry: the bar span in pixels, a stop's marker left edge, the
    // marker row's top, and what a click at x would do.
    int32_t Span() const { return FInnerRect.right - FInnerRect.left - 2; }
    int32_t MarkerX(int32_t AIndex) const;
    int32_t MarkerY() const { return (FImage.FHeight - 15) / 2 + 1; }
    TGradientEditCommand GetCommandType(int32_t X) const;
    int32_t GetNearestIndex(int32_t X) const;
    bool Dragging() const { return FDragging; }
    bool Invalid() const { return FInvalid; }
    const TMemoryGraphic& Image() const { return FImage; }

    TNotifyEvent OnChange;

    // The checkerboard under the bar.
    TColor32 FCheckColor1;
    TColor32 FCheckColor2;
    Appearance::tagSIZE FCheckSize{4, 4};

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TGradientEditPos* at(int32_t i) const;
    int32_t indexOr(int32_t AIndex) const { return IsValidIndex(AIndex) ? AIndex : FSelectIndex; }
    TColor32 drawColor(const TGradientEditPos& p) const;
    float positionAt(int32_t X) const { return float(X - 7) / float(Span()); }
    // Moves stop i (and its joined partner) to v.
    void placeAt(int32_t i, float v);
    void DrawGradient();
    void DrawMarkers();
    void changed();

    TMemoryGraphic FImage;
    TMemoryGraphic FWork;
    TRectL FInnerRect{6, 0, 6, 0};
    std::vector<std::unique_ptr<TGradientEditPos>> FList;
    std::unique_ptr<TGradientEditPos> FFirstPos, FLastPos;
    int32_t FCapacity = 256;
    int32_t FSelectIndex = 0;
    TColorPickerValue FForeground{}, FBackground{};
    int32_t FLastX = 0;
    bool FDragging = false;
    bool FInvalid = false;
};

namespace zBUI {
// The four 15 x 15 stop markers (normal, normal joined, selected, selected
// joined), made from the system colours on first use.
const TMemoryGraphic& gradientMarker(int k);
}  // namespace zBUI
