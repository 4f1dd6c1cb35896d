/*
 * Builds the swatch panel: a swatch list above a row holding the new and delete glyph buttons. It
 * connects the list to the colour panel in both directions. A selected swatch becomes the active
 * colour through FLstSwtChangeIndex, and a new item takes the active colour through
 * FLstSwtPutItem. Each change the panel makes to the list itself is bracketed by FOwnChange, so
 * the selection change it causes does not push a colour back. Drags leaving the list go through
 * OnDragOutside to a button or a colour cell, and the event filter keeps the delete button enabled
 * only while a drag is under way.
 */
#include "toolpalette/swatch_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "brush/swatch_item.h"
#include "brush/swatch_mngr.h"
#include "controls/color_pickers.h"
#include "controls/preset_lists.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/glyph_button.h"

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Takes the red, green and blue bytes of a 0x..RRGGBB value; the top byte is ignored.
TColor32 swatchOf(TColor32 rgb) { return makeSwatchColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

}  // namespace

TSwatchPanel::TSwatchPanel(TColorPanel& colors, QWidget* parent) : QWidget(parent), FColors(colors)
{
    setObjectName(QStringLiteral("SwatchPanel"));
    FLstSwt = new TSwatchListView(this);
    // The list may select, reorder, add, insert, replace, duplicate, delete, drag and open the
    // edit dialog.
    FLstSwt->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcMove) | lvcBit(lvcAppend) | lvcBit(lvcInsert) |
                               lvcBit(lvcReplace) | lvcBit(lvcDuplicate) | lvcBit(lvcDelete) | lvcBit(lvcDrag) |
                               lvcBit(lvcEditDialog));
    FLstSwt->FOnChange = [this](TzBListView*) { FLstSwtChangeIndex(); };
    FLstSwt->FOnPutItem = [this](TSwatchListView*, TColor32& c) { FLstSwtPutItem(c); };
    FLstSwt->OnDragOutside = [this](TzBListView* src, QWidget* target, bool drop) {
        // Walking up the parent chain makes a drop on any child of a button count as a drop on
        // that button. Without drop, the result answers whether the drag may land there.
        for (QWidget* w = target; w; w = w->parentWidget()) {
            if (w == FBtnSwtNew) return drop ? (FBtnSwtNewDragDrop(src), true) : FBtnSwtNewDragOver(src);
            if (w == FBtnSwtDel) return drop ? (FBtnSwtDelDragDrop(src), true) : FBtnSwtDelDragOver(src);
        }
        // Onto a colour cell: the square under the pointer takes the swatch.
        if (src != FLstSwt || !FLstSwt->IsValidIndex(FLstSwt->FLastIndex)) return false;
        // Only the colour bits go to the cell; the list's top byte is masked off.
        const TColor32 c = FLstSwt->GetItemColor(FLstSwt->FLastIndex) & 0x00FFFFFFu;
        return FColors.DropColorOnCell(target, FLstSwt->FDragGlobal, c, drop);
    };
    // Watches the list's mouse events so the delete button can follow its drags.
    FLstSwt->installEventFilter(this);

    auto button = [this](TzBGlyphType g, int hintId) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(g);
        b->setToolTip(qstr(hintId));
        b->setFixedSize(24, 22);
        return b;
    };
    FBtnSwtNew = button(zgCreate, zbStr::S_TPS_SWT_NEW_HINT);
    connect(FBtnSwtNew, &QToolButton::clicked, this, [this] { FBtnSwtNewClick(); });
    FBtnSwtDel = button(zgDelete, zbStr::S_TPS_SWT_DEL_HINT);
    // Stays disabled until a deletable swatch is dragged.
    FBtnSwtDel->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(2, 0, 2, 2);
    bottom->addStretch(1);
    bottom->addWidget(FBtnSwtNew);
    bottom->addWidget(FBtnSwtDel);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 2, 0, 0);
    col->setSpacing(2);
    col->addWidget(FLstSwt, 1);
    col->addLayout(bottom);
}

TSwatchPanel::~TSwatchPanel()
{
    // Qt deletes the child widgets after this body has run. Clearing the callbacks keeps the list
    // from calling into a panel that is already partly destroyed.
    FLstSwt->FOnChange = nullptr;
    FLstSwt->FOnPutItem = nullptr;
    FLstSwt->OnDragOutside = nullptr;
}

void TSwatchPanel::FLstSwtChangeIndex()
{
    // Selections the panel caused itself leave the active colour alone.
    if (FOwnChange) return;
    const int32_t i = FLstSwt->GetSelectIndex();
    if (!FLstSwt->IsValidIndex(i)) return;
    TColorPickerValue v;
    // The list's top byte is replaced by full opacity before conversion.
    ColPicks::color32ToPickerColor((FLstSwt->GetItemColor(i) & 0x00FFFFFFu) | 0xFF000000u, v);
    FColors.SetActiveColor(v);
}

void TSwatchPanel::FLstSwtPutItem(TColor32& AColor)
{
    // The active colour is taken fully opaque and stored as a swatch colour.
    AColor = swatchOf(ColPicks::pickerColorAsColor32(FColors.GetActiveColor(), 255));
}

void TSwatchPanel::FLstSwtStartDrag()
{
    // Enabled only when the dragged swatch may be deleted.
    FBtnSwtDel->setEnabled(FLstSwt->CanDeleteItem(FLstSwt->FLastIndex));
}

void TSwatchPanel::FLstSwtEndDrag() { FBtnSwtDel->setEnabled(false); }

bool TSwatchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The list runs its drags itself; the delete button is usable while one of
    // its swatches is under way.
    if (watched == FLstSwt) {
        // Checking that the button is still disabled makes this run once per drag. The reset on
        // release is queued, so it runs after the release has reached the list.
        if (event->type() == QEvent::MouseMove && TzBListView::dragSource() == FLstSwt && !FBtnSwtDel->isEnabled())
            FLstSwtStartDrag();
        else if (event->type() == QEvent::MouseButtonRelease && FBtnSwtDel->isEnabled())
            QMetaObject::invokeMethod(this, [this] { FLstSwtEndDrag(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TSwatchPanel::FBtnSwtNewClick()
{
    FOwnChange = true;
    // Bracketing with FOwnChange keeps the new item's selection from setting the active colour
    // again.
    FLstSwt->PutItem(-1, true);
    FOwnChange = false;
}

bool TSwatchPanel::FBtnSwtNewDragOver(TzBListView* Source)
{
    auto* src = dynamic_cast<TSwatchListView*>(Source);
    // Any swatch list may be the source, not only this one; the copy would go to the end.
    return src && FLstSwt->CanDuplicateItem(FLstSwt->GetItemCount(), src, src->FLastIndex);
}

void TSwatchPanel::FBtnSwtNewDragDrop(TzBListView* Source)
{
    if (!FBtnSwtNewDragOver(Source)) return;
    FOwnChange = true;
    // The source list performs the copy into this list.
    Source->DuplicateItem(FLstSwt, FLstSwt->GetItemCount(), Source->FLastIndex, true);
    FOwnChange = false;
}

bool TSwatchPanel::FBtnSwtDelDragOver(TzBListView* Source)
{
    // Only this list's own swatches can be deleted by dropping them here.
    return Source == FLstSwt && FLstSwt->CanDeleteItem(FLstSwt->FLastIndex);
}

void TSwatchPanel::FBtnSwtDelDragDrop(TzBListView* Source)
{
    if (!FBtnSwtDelDragOver(Source)) return;
    FOwnChange = true;
    FLstSwt->DeleteItem(FLstSwt->FLastIndex, true);
    FOwnChange = false;
}

bool TSwatchPanel::DropColor(const QPoint& global, TColor32 rgb)
{
    // The point counts only if the widget under it is the list or lies inside it.
    QWidget* w = TzBListView::widgetAtGlobal(global);
    while (w && w != FLstSwt) w = w->parentWidget();
    if (!w || !FLstSwt->isEnabled()) return false;
    const QPoint p = FLstSwt->mapFromGlobal(global);
    const int32_t n = FLstSwt->GetItemCount();
    int32_t at = FLstSwt->GetDropIndexAt(p.x(), p.y());
    // A drop index outside 0..n appends: with 5 items, -1 becomes 5.
    if (at < 0 || at > n) at = n;
    FOwnChange = true;
    FLstSwt->InsertItem(at, swatchOf(rgb), true);
    FOwnChange = false;
    return true;
}
