// TPresetPopupForm: the resizable pop-up a preset drop-down opens. It holds a
// second, full list view over the same preset set, a close glyph at its top
// right and a menu glyph below it (item commands and display types). It
// closes with OK on Enter, Tab, Space, a click outside, or a press and
// release on the close glyph; Esc closes it with Cancel; a press on the
// close glyph released elsewhere leaves it open. The list is the form's.
// This form covers the brush and nib kinds; the gradient and tone strips
// and the set commands are not built here.
#pragma once

#include <QRect>

#include "controls/base_forms.h"
#include "controls/list_view.h"

class QMenu;
class CPenMethodMngr;
class CPenShapeMngr;
class CPenShapeObj;

class TPresetPopupForm : public TPopupBaseForm {
    Q_OBJECT
public:
    explicit TPresetPopupForm(QWidget* parent = nullptr);
    ~TPresetPopupForm() override;

    // The brush pop-up: every brush of the set, the current one selected.
    // nullptr for a missing or empty set.
    static TPresetPopupForm* createPenMethodPopup(QWidget* owner, CPenMethodMngr* manager);
    // The nib pop-up: the set's nibs after the alias (a copy of alias, the
    // current brush's own nib; not selected unless selectIndex is 0).
    static TPresetPopupForm* createPenNibPopup(QWidget* owner, CPenShapeMngr* manager, const CPenShapeObj* alias,
                                               int32_t selectIndex);

    TzBListView* ListView() const { return FListView; }
    QMenu* PresetPopupMenu() const { return FMenu; }
    QRect CloseRect() const;
    QRect MenuRect() const;
    int32_t OldIndex() const { return FOldIndex; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void setList(TzBListView* list);
    void buildMenu();

    TzBListView* FListView = nullptr;
    QMenu* FMenu = nullptr;
    bool FCloseDown = false;
    bool FCloseHot = false;
    int32_t FOldIndex = -1;
};
