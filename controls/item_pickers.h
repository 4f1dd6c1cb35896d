// TItemPicker: the small owner-drawn button of the palette, the preset pop-up
// and the preset editors. It shows an icon area, a drop-arrow area or both
// (ipIcon, ipDrop, ipIconDrop), can sit in a radio group (GroupIndex; with
// AllowAllUp a click on the pressed button releases it) and opens its drop
// part through DropDown. Descendants: TItemButton (plain), TSubPaintDropDown
// (the drawing shape, from a menu) and TBlendModeDropDwon (the blend mode,
// from a menu). The icon is painted by DrawWork: descendants paint their own
// and the owner-draw event paints into the icon area. The work image holds
// the screen's device pixels (its devicePixelRatio): paint it with a QPainter
// in logical positions, and take its logical size from itemPickers::workRect.
#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "brush/mode_tables.h"
#include "brush/tool_vocab.h"
#include "raster/colour.h"
#include "raster/memory_graphic.h"
#include "resources/glyph_type.h"

class QMenu;

enum TItemPickerType : std::uint8_t { ipIcon, ipDrop, ipIconDrop };
enum TItemPickerPart : std::uint8_t { ippOuter, ippInner, ippIcon, ippDrop };

class TItemPicker : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TItemPicker* Sender)>;
    using TDrawEvent = std::function<void(TItemPicker* Sender, QImage& AWork)>;

    explicit TItemPicker(QWidget* parent = nullptr);
    ~TItemPicker() override;

    TItemPickerType Type() const { return FType; }
    void SetType(TItemPickerType t);
    bool Margin() const { return FMargin; }
    void SetMargin(bool on);
    TItemPickerPart GetAreaType(int X, int Y) const;
    QRect IconRect() const { return FIconRect; }
    QRect DropRect() const { return FDropRect; }

    bool GetDown() const { return FDown && FGroupIndex != 0; }
    virtual void SetDown(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool PopupOpen() const { return FPopup; }
    // The colour an icon is drawn in: gray text when disabled, window text
    // while pressed or open, the highlight while the icon part is hovered
    // (all of an ipDrop picker), else window text.
    TColor32 IconGlyphColor() const;
    // Whether the icon is lit by the pointer (never while pressed or open).
    bool IconHot() const;
    // The look of a tool icon: an edge with cut corners, unseen while idle.
    bool ToolIcon() const { return FToolIcon; }
    void SetToolIcon(bool on)
    {
        FToolIcon = on;
        update();
    }

    virtual int GetItemIndex() const { return -1; }
    // Opens the drop part; true while it stays open.
    virtual bool DropDown(int AIndex);
    virtual void DropDownClosed();
    // The icon image anew (owner-draw event, then the descendant's icon).
    virtual void DrawWork();
    void DrawImages() { update(); }
    const QImage& Work() const { return FWork; }

    TNotifyEvent OnDown;
    TNotifyEvent OnChange;
    TDrawEvent OnOwnerDraw;
    // A click on the icon area of an ipIcon or ipIconDrop picker.
    TNotifyEvent OnClick;
    // The base DropDown's drop part, when the owner gives one (a menu it
    // runs); its answer is whether the part stays open.
    std::function<bool(TItemPicker* Sender)> OnDropDown;

protected:
    virtual void DoChange();
    // A click on the icon area (after the group handling): fires OnClick.
    virtual void Click();
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Runs a menu below the picker with the drop part shown open.
    void runMenu(QMenu& menu);

    QImage FWork;
    bool FToolIcon = false;
    TMemoryGraphic FImage;  // the whole picture, in device pixels

private:
    void layoutAreas();
    void setHover(TItemPickerPart part);

    TItemPickerType FType = ipIcon;
    QRect FIconRect, FDropRect;
    bool FMargin = false;
    bool FDown = false;
    bool FUpdateDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FReadOnly = false;
    bool FPopup = false;
    TItemPickerPart FHover = ippOuter;
};

class TItemButton : public TItemPicker {
    Q_OBJECT
public:
    using TItemPicker::TItemPicker;
};

class TSubPaintDropDown : public TItemPicker {
    Q_OBJECT
public:
    explicit TSubPaintDropDown(QWidget* parent = nullptr);
    TSubPaintMode SubPaintMode() const { return FSubPaintMode; }
    // A change repaints and fires OnChange.
    void SetSubPaintMode(TSubPaintMode m);
    int GetItemIndex() const override { return FSubPaintMode; }
    bool DropDown(int AIndex) override;
    void DrawWork() override;

private:
    TSubPaintMode FSubPaintMode = spmDrawLocus;
};

class TBlendModeDropDwon : public TItemPicker {
    Q_OBJECT
public:
    explicit TBlendModeDropDwon(QWidget* parent = nullptr);
    TBlendMode BlendMode() const { return FBlendMode; }
    // Values outside the blend modes are refused; a change fires OnChange.
    void SetBlendMode(int m);
    int GetItemIndex() const override { return FBlendMode; }
    bool DropDown(int AIndex) override;
    void DrawWork() override;
    const QString& BlendModeName() const { return FBlendModeName; }

private:
    TBlendMode FBlendMode = bmStandard;
    QString FBlendModeName;
};

namespace ModCtrls {
// A system colour (0xAARRGGBB, alpha ignored) as a QColor of the alpha given.
QColor colorOf(TColor32 c, int alpha = 255);
}  // namespace ModCtrls

namespace itemPickers {
// The menu a picker runs, for tests: called with the menu before it runs
// (a test triggers an action and closes it). Unset, the menu runs modally.
extern std::function<void(QMenu&)> menuRunner;
// The work image's area in logical pixels.
QRect workRect(const QImage& work);
// A palette glyph in the middle of the work image, at its resolution.
void drawGlyph(QImage& work, TzBGlyphType g, const TItemPicker& picker);
// A name at the left of the work image, centred in its height.
void drawName(QImage& work, const QFont& font, const QColor& colour, const QString& name);
}  // namespace itemPickers
