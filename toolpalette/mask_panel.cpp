/*
 * Shows the bound drawing window's mask list with new and delete buttons beneath it, and turns
 * button clicks and list drags onto those buttons into the main window's mask actions run through
 * the form's host. UpdateMaskView sets the enabled state from Accepting and the mask count, and
 * each handler calls it after acting so the controls follow the result.
 */
#include "toolpalette/mask_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/mask_list_view.h"
#include "docwindow/draw_window.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/tool_form.h"

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Zero when no window, paper or mask manager is bound, which keeps delete disabled and makes the
// delete click do nothing.
int32_t maskCount(const TDrawWindow* dw)
{
    const TPaper* p = dw ? dw->paper() : nullptr;
    return p && p->maskMngr ? p->maskMngr->getMaskCount() : 0;
}

}  // namespace

TMaskPanel::TMaskPanel(TToolForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("MaskPanel"));
    FLstMask = new TMaskListView(this);
    FLstMask->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcMove) | lvcBit(lvcDrag) | lvcBit(lvcDrop) |
                                lvcBit(lvcEditDialog));
    FLstMask->setEnabled(false);
    // Any change in the list refreshes the whole panel, so the delete button follows the new mask
    // count.
    FLstMask->FOnChange = [this](TzBListView*) { UpdateMaskView(); };
    auto button = [this](TzBGlyphType g, int hint) {
        auto* b = new TzBGlyphButton(this);
        b->SetGlyphType(g);
        b->setToolTip(qstr(hint));
        b->setFixedSize(24, 22);
        b->setEnabled(false);
        return b;
    };
    FBtnMskNew = button(zgCreate, zbStr::S_TPP_MSK_NEW_HINT);
    FBtnMskDel = button(zgDelete, zbStr::S_TPP_MSK_DEL_HINT);
    connect(FBtnMskNew, &QToolButton::clicked, this, [this] { BtnMskNewClick(FBtnMskNew); });
    connect(FBtnMskDel, &QToolButton::clicked, this, [this] { BtnMskDelClick(FBtnMskDel); });
    // Drags that leave the list are routed here. Over a button, the return value says whether that
    // button takes the drop. On a drop, the button's handler runs and true is returned. Any other
    // target refuses.
    FLstMask->OnDragOutside = [this](TzBListView* src, QWidget* target, bool drop) {
        if (target == FBtnMskNew) return drop ? (FBtnMskNewDragDrop(src), true) : FBtnMskNewDragOver(src);
        if (target == FBtnMskDel) return drop ? (FBtnMskDelDragDrop(src), true) : FBtnMskDelDragOver(src);
        return false;
    };
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(2, 0, 2, 2);
    bottom->addStretch(1);
    bottom->addWidget(FBtnMskNew);
    bottom->addWidget(FBtnMskDel);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 2, 0, 0);
    col->setSpacing(2);
    col->addWidget(FLstMask, 1);
    col->addLayout(bottom);
}

bool TMaskPanel::Accepting() const
{
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    return dw && dw->canAcceptEditCmd(false, false, true);
}

// The index is ignored: only the list's display position is refreshed, and only while a window is
// bound.
void TMaskPanel::UpdateMaskView(int32_t)
{
    if (FForm.FWindow) FLstMask->UpdateDisplayPosition(false);
}

void TMaskPanel::UpdateMaskView()
{
    const bool accepting = Accepting();
    FBtnMskNew->setEnabled(accepting);
    FLstMask->setEnabled(accepting);
    if (accepting) {
        // Delete is enabled only with two or more masks, so the last mask stays.
        FBtnMskDel->setEnabled(maskCount(qobject_cast<TDrawWindow*>(FForm.FWindow)) > 1);
        FLstMask->DrawItems();
    } else {
        FBtnMskDel->setEnabled(false);
    }
    FLstMask->UpdateDisplayPosition(false);
}

void TMaskPanel::BtnMskNewClick(QObject*)
{
    if (!Accepting()) return;
    if (FForm.Host.runAction) FForm.Host.runAction("ActMaskNew");
    UpdateMaskView();
}

void TMaskPanel::BtnMskDelClick(QObject*)
{
    // The rule is checked again instead of relying on the button's state: with one mask or no
    // accepting window, nothing happens.
    if (!Accepting() || maskCount(qobject_cast<TDrawWindow*>(FForm.FWindow)) <= 1) return;
    // Holding Alt (VK_MENU) skips the question. Otherwise "%s" in the confirm text becomes the
    // word for a mask, and any answer but yes only refreshes the panel.
    if (!exUtils::isKeyDown(VK_MENU)) {
        QString msg = qstr(zbStr::S_TPP_DEL_CONFIRM);
        msg.replace(QStringLiteral("%s"), qstr(zbStr::S_TPP_MASK));
        if (zbConfig::confirmDlg(msg.toStdString(), platform::mbYesNo) != platform::mrYes) {
            UpdateMaskView();
            return;
        }
    }
    if (FForm.Host.runAction) FForm.Host.runAction("ActMaskDel");
    UpdateMaskView();
}

bool TMaskPanel::FBtnMskNewDragOver(TzBListView* Source)
{
    // Only the panel's own list can drop here, and only when its selected item may be duplicated
    // to the end position (the item count).
    return Source == FLstMask &&
           FLstMask->CanDuplicateItem(FLstMask->GetItemCount(), FLstMask, FLstMask->GetSelectIndex());
}

void TMaskPanel::FBtnMskNewDragDrop(TzBListView* Source)
{
    // The drag-over test is repeated, so a refused drop runs no action.
    if (FBtnMskNewDragOver(Source) && FForm.Host.runAction) FForm.Host.runAction("ActMaskDup");
    UpdateMaskView();
}

bool TMaskPanel::FBtnMskDelDragOver(TzBListView* Source)
{
    return Source == FLstMask && FLstMask->CanDeleteItem(FLstMask->GetSelectIndex());
}

void TMaskPanel::FBtnMskDelDragDrop(TzBListView* Source)
{
    if (FBtnMskDelDragOver(Source) && FForm.Host.runAction) FForm.Host.runAction("ActMaskDel");
    UpdateMaskView();
}
