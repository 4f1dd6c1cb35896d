/*
 * Keeps the controls above and below the layer list in step with the active layer of the bound
 * drawing window, and turns control input into paper events. UpdateLayerView copies the layer's
 * blend mode, opacity and alpha protection into the controls, with FUpdating set so the copies
 * raise no events. An opacity edit runs in three steps. LayerDensityStart saves the starting alpha
 * and sets psLayerDensityUpdate in FForm.FPalStat. Each value change restarts a 500 ms timer that
 * previews the new alpha without an undo record. LayerDensityEnd records a single event from the
 * saved alpha to the final one and clears the flag.
 */
#include "toolpalette/layer_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "brush/mode_tables.h"
#include "controls/glyph_manager.h"
#include "controls/item_pickers.h"
#include "controls/layer_list_view.h"
#include "controls/num_controls.h"
#include "docwindow/doc_commands.h"
#include "docwindow/draw_window.h"
#include "docwindow/draw_window_keys.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_form.h"

namespace layerPanel {

// Rounds half up and clamps to 0..255. For example, 50% gives 50*255/100 = 127.5, plus 0.5 is
// 128.0, so 128; 100% gives 255.5, truncated to 255.
uint8_t percentToLayerAlpha(float p)
{
    const float v = std::trunc(p * 255.0f / 100.0f + 0.5f);
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

// The inverse rounding, clamped to 0..100. For example, 128 gives 12800/255 ≈ 50.2, plus 0.5 is
// 50.7, so 50, which means 50% survives a round trip through alpha.
int32_t layerAlphaToPercent(int32_t a)
{
    const int32_t v = int32_t(std::trunc(double(a) * 100.0 / 255.0 + 0.5));
    return std::clamp(v, 0, 100);
}

}  // namespace layerPanel

namespace {

QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Milliseconds on the steady clock, cut to 32 bits. The unsigned subtraction in TimerLyrDensTimer
// still gives the right gap when the count wraps.
uint32_t steadyMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Starts disabled; UpdateLayerView enables the button once a window is bound. A toggle button is
// checkable and flips itself on click.
TzBGlyphButton* glyphButton(QWidget* parent, TzBGlyphType g, int hintId, bool toggle = false)
{
    auto* b = new TzBGlyphButton(parent);
    b->SetGlyphType(g);
    b->setToolTip(qstr(hintId));
    b->setCheckable(toggle);
    b->SetSelfToggle(toggle);
    b->setFixedSize(24, 22);
    b->setEnabled(false);
    return b;
}

}  // namespace

TLayerPanel::TLayerPanel(TToolForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("LayerPanel"));
    // The time source the opacity timer measures quiet periods against.
    Clock = steadyMs;

    FDrpLyrMode = new TBlendModeDropDwon(this);
    FDrpLyrMode->setToolTip(qstr(zbStr::S_TPP_LYR_MODE_HINT));
    FDrpLyrMode->setMinimumSize(60, 20);
    FDrpLyrMode->setEnabled(false);
    FDrpLyrMode->OnChange = [this](TItemPicker*) {
        // Skipped while UpdateLayerView writes the mode, so showing a layer's mode never sends a
        // mode event back.
        if (!FUpdating) LayerBlendChange(FDrpLyrMode);
    };

    NumLyrDens.SetValues(nullptr, 100, 0, 100);
    NumLyrDens.SetValueDefault(100);
    // Not guarded by FUpdating. The timer it starts stops at its first tick unless an opacity edit
    // is underway.
    NumLyrDens.OnChange = [this](TNumMngr*) { LayerDensityChange(nullptr); };
    FLblLyrDens = new TzBGlyphLabel(this);
    FLblLyrDens->SetGlyphType(zgDensity);
    FLblLyrDens->setFixedSize(16, 18);
    FLblLyrDens->setToolTip(qstr(zbStr::S_TPP_LYR_DENS_HINT));
    // A sideways drag is an opacity edit like the pop-up's: previewed while
    // it moves, recorded once at the end.
    FLblLyrDens->OnBeginDrag = [this](TzBGlyphLabel* l, float& pos) {
        if (!paletteProfile::get().enbLblDrag()) return;
        LayerDensityStart(l);
        // The drag starts from the manager's current position, a 0..1 fraction of its range.
        pos = NumLyrDens.GetPosition();
    };
    FLblLyrDens->OnDrag = [this](TzBGlyphLabel*, float pos) {
        // Positions are applied only after LayerDensityStart set the flag, that is, when a layer
        // exists and the panel is usable.
        if (paletteProfile::get().enbLblDrag() && FForm.FPalStat.test(psLayerDensityUpdate))
            NumLyrDens.SetPosition(std::clamp(pos, 0.0f, 1.0f));
    };
    FLblLyrDens->OnEndDrag = [this](TzBGlyphLabel* l, float) { LayerDensityEnd(l); };
    FLblLyrDens->OnDblClick = [this](TzBGlyphLabel* l) { FForm.LblDblClick(l); };
    EdtLyrDens = new TNumLabelEditPopup(this);
    EdtLyrDens->SetAssociate(&NumLyrDens);
    EdtLyrDens->SetFormatString(QStringLiteral("%1.0f"));
    EdtLyrDens->setToolTip(qstr(zbStr::S_TPP_LYR_DENS_HINT));
    EdtLyrDens->setFixedSize(48, 18);
    // Entering the edit and opening its pop-up both start an edit. The matching ends may both
    // fire, but LayerDensityEnd returns early once the flag is clear.
    EdtLyrDens->OnEditEnter = EdtLyrDens->OnPopupOpen = [this](TCustomNumLabelEditPopup* e) { LayerDensityStart(e); };
    EdtLyrDens->OnEditExit = EdtLyrDens->OnPopupClose = [this](TCustomNumLabelEditPopup* e) { LayerDensityEnd(e); };
    StaticLyrDens = new QLabel(qstr(zbStr::S_TP_PERCENT), this);
    FBtnPrtLyrA = glyphButton(this, zgProtectAlpha, zbStr::S_TPP_LYR_PROTECT_HINT, true);
    connect(FBtnPrtLyrA, &QToolButton::clicked, this, [this] { ProtectLayerAlphaChange(FBtnPrtLyrA); });
    FBtnLyrNew = glyphButton(this, zgCreate, zbStr::S_TPP_LYR_NEW_HINT);
    connect(FBtnLyrNew, &QToolButton::clicked, this, [this] { BtnLyrNewClick(FBtnLyrNew); });
    FBtnLyrDel = glyphButton(this, zgDelete, zbStr::S_TPP_LYR_DEL_HINT);
    connect(FBtnLyrDel, &QToolButton::clicked, this, [this] { BtnLyrDelClick(FBtnLyrDel); });
    for (QWidget* w : {static_cast<QWidget*>(FLblLyrDens), static_cast<QWidget*>(EdtLyrDens),
                       static_cast<QWidget*>(StaticLyrDens)})
        w->setEnabled(false);

    FLstLyr = new TLayerListView(this);
    FLstLyr->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcMove) | lvcBit(lvcDrag) | lvcBit(lvcDrop) |
                               lvcBit(lvcEditDialog));
    FLstLyr->setEnabled(false);
    FLstLyr->FOnChange = [this](TzBListView*) { UpdateLayerView(); };
    FLstLyr->OnDragOutside = [this](TzBListView* src, QWidget* target, bool drop) {
        // On hover the result tells whether the button accepts the drag; on drop the handler runs
        // and the drop counts as taken.
        if (target == FBtnLyrNew) return drop ? (FBtnLyrNewDragDrop(src), true) : FBtnLyrNewDragOver(src);
        if (target == FBtnLyrDel) return drop ? (FBtnLyrDelDragDrop(src), true) : FBtnLyrDelDragOver(src);
        return false;
    };

    TimerLyrDens = new QTimer(this);
    // Also the quiet period TimerLyrDensTimer waits for after the last change.
    TimerLyrDens->setInterval(500);
    connect(TimerLyrDens, &QTimer::timeout, this, [this] { TimerLyrDensTimer(TimerLyrDens); });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 6, 0);
    top->setSpacing(2);
    top->addWidget(FDrpLyrMode, 1);
    top->addWidget(FLblLyrDens);
    top->addWidget(EdtLyrDens);
    top->addWidget(StaticLyrDens);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(2, 0, 2, 2);
    bottom->addWidget(FBtnPrtLyrA);
    bottom->addStretch(1);
    bottom->addWidget(FBtnLyrNew);
    bottom->addWidget(FBtnLyrDel);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addLayout(top);
    col->addWidget(FLstLyr, 1);
    col->addLayout(bottom);
}

TLayerPanel::~TLayerPanel()
{
    // Its pop-up closes as the children go: no edit's end reaches this panel then.
    if (EdtLyrDens) {
        EdtLyrDens->OnEditEnter = EdtLyrDens->OnPopupOpen = nullptr;
        EdtLyrDens->OnEditExit = EdtLyrDens->OnPopupClose = nullptr;
        EdtLyrDens->SetAssociate(nullptr);
    }
}

bool TLayerPanel::Accepting() const
{
    // False when the form's window is not a drawing window.
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    return dw && dw->canAcceptEditCmd(false, false, true);
}

// Playback also blocks every command from this panel.
bool TLayerPanel::Usable() const { return Accepting() && !FForm.FIsPlay; }

void TLayerPanel::UpdateLayerView(int32_t AIndex)
{
    // Only that layer changed (its thumbnail, its opacity): its row alone is
    // drawn again, the rest of the panel and the scroll position stay.
    if (FForm.FWindow && FLstLyr->Paper()) FLstLyr->RedrawItem(AIndex);
}

void TLayerPanel::UpdateLayerView()
{
    // During an opacity edit the controls keep the user's value; previews redraw only the layer's
    // row.
    if (FForm.FPalStat.test(psLayerDensityUpdate)) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    const bool bound = dw && dw->paper();
    // Bound enables the attribute controls. Accepting edit commands is also needed for creating
    // layers and using the list.
    const bool accepting = bound && Accepting();
    for (QWidget* w : {static_cast<QWidget*>(FDrpLyrMode), static_cast<QWidget*>(FLblLyrDens),
                       static_cast<QWidget*>(EdtLyrDens), static_cast<QWidget*>(StaticLyrDens),
                       static_cast<QWidget*>(FBtnPrtLyrA)})
        w->setEnabled(bound);
    FBtnLyrNew->setEnabled(accepting);
    FLstLyr->setEnabled(accepting);
    const CLayerData* ld = bound ? dw->paper()->getActiveLayerData() : nullptr;
    // NumLyrDens.SetValue below still restarts the timer, which then stops on its first tick
    // because no edit flag is set.
    FUpdating = true;
    if (ld) {
        FDrpLyrMode->SetBlendMode(modedef2::layerModeToBlendMode(ld->mode));
        NumLyrDens.SetValue(float(layerPanel::layerAlphaToPercent(ld->trans)));
        // Set only on a difference, so the button's state is not rewritten needlessly.
        if (FBtnPrtLyrA->isChecked() != ld->maskProtected) FBtnPrtLyrA->setChecked(ld->maskProtected);
        // Delete also needs the paper to allow removing a layer.
        FBtnLyrDel->setEnabled(accepting && dw->paper()->CanLayerDelete());
        FLstLyr->DrawItems();
    } else {
        // With no active layer the controls fall back to neutral values.
        FDrpLyrMode->SetBlendMode(bmStandard);
        NumLyrDens.SetValue(100);
        FBtnPrtLyrA->setChecked(false);
        FBtnLyrDel->setEnabled(false);
    }
    FUpdating = false;
    FLstLyr->UpdateDisplayPosition(false);
}

void TLayerPanel::LayerBlendChange(QObject* Sender)
{
    // The flag stops reentry while the event and refresh run.
    if (!Usable() || FForm.FPalStat.test(psLayerBlendUpdate)) return;
    FForm.FPalStat.set(psLayerBlendUpdate);
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    TPaper* p = dw->paper();
    const int32_t i = p->ActiveLayer();
    const CLayerData* ld = p->getActiveLayerData();
    if (Sender == FDrpLyrMode && ld) {
        const int mode = modedef2::blendModeToLayerMode(FDrpLyrMode->BlendMode());
        // An event is sent only for a real mode change. The view is refreshed only when the paper
        // took the event.
        if (mode != ld->mode && p->EventLayerMode(i, mode, true)) drawCmds::refreshAfterEvent(*dw, false, true, true);
    }
    FLstLyr->UpdateDisplayPosition(false);
    FForm.FPalStat.reset(psLayerBlendUpdate);
}

void TLayerPanel::LayerDensityStart(QObject*)
{
    if (!Usable()) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    const CLayerData* ld = dw->paper()->getActiveLayerData();
    if (!ld) return;
    FForm.FPalStat.set(psLayerDensityUpdate);
    // Smooth zoom stays off during the edit; LayerDensityEnd restores it.
    dw->disableSmoothZoom();
    // The alpha before the edit, which the final event and its undo record start from.
    FOldLyrDens = ld->trans;
}

void TLayerPanel::LayerDensityChange(QObject*)
{
    // Each change stamps the time and restarts the timer, so a preview waits for the value to
    // rest.
    FLyrDensLast = Clock();
    TimerLyrDens->start();
}

void TLayerPanel::TimerLyrDensTimer(QObject*)
{
    // No usable window or no edit in progress: nothing to preview.
    if (!Usable() || !FForm.FPalStat.test(psLayerDensityUpdate)) {
        TimerLyrDens->stop();
        return;
    }
    // For example, a change stamped at 1000 ms and a tick at 1400 ms gives 400 < 500, so the tick
    // waits. Because start() restarts the timer, the normal tick comes 500 ms after the last
    // change.
    if (Clock() - FLyrDensLast < uint32_t(TimerLyrDens->interval())) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    TPaper* p = dw->paper();
    const int32_t i = p->ActiveLayer();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A preview: the alpha changes without an undo record.
    p->EventLayerTrans(i, layerPanel::percentToLayerAlpha(NumLyrDens.Value()), false);
    drawCmds::refreshAfterEvent(*dw, false, false, true);
    UpdateLayerView(i);
    TimerLyrDens->stop();
    QApplication::restoreOverrideCursor();
}

void TLayerPanel::LayerDensityEnd(QObject*)
{
    // Only an edit that LayerDensityStart began is finished here.
    if (!FForm.FPalStat.test(psLayerDensityUpdate)) return;
    TimerLyrDens->stop();
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    if (dw && dw->paper() && Usable()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TPaper* p = dw->paper();
        const int32_t i = p->ActiveLayer();
        const uint8_t a = layerPanel::percentToLayerAlpha(NumLyrDens.Value());
        // When the value came back to the start, the layer is just set to it without a record.
        if (a != FOldLyrDens) {
            // The event and its undo record run from the opacity before the
            // drag to the final one, whatever the previews left.
            p->SetLayerTrans(i, FOldLyrDens);
            p->EventLayerTrans(i, a, true);
        } else {
            p->EventLayerTrans(i, a, false);
        }
        drawCmds::refreshAfterEvent(*dw, false, false, true);
        QApplication::restoreOverrideCursor();
    }
    FForm.FPalStat.reset(psLayerDensityUpdate);
    // Redraws at once when restoring smooth zoom reports that the view needs it.
    if (dw && dw->restoreSmoothZoom()) dw->updateViewNow(dw->isNeedToUpdateRotVram());
    // Runs after the flag is cleared, so the full refresh is no longer skipped.
    UpdateLayerView();
}

void TLayerPanel::ProtectLayerAlphaChange(QObject* Sender)
{
    if (!Usable() || Sender != FBtnPrtLyrA) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    const CLayerData* ld = dw->paper()->getActiveLayerData();
    // The host action runs only when the button and the layer disagree.
    if (ld && FBtnPrtLyrA->isChecked() != ld->maskProtected && FForm.Host.runAction)
        FForm.Host.runAction("ActLyrProtectA");
    FLstLyr->UpdateDisplayPosition(false);
    UpdateLayerView();
}

void TLayerPanel::BtnLyrNewClick(QObject*)
{
    if (!Usable()) return;
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    // With Alt held, the host's new-layer action runs; otherwise a standard-mode layer is created
    // directly.
    if (exUtils::isKeyDown(VK_MENU)) {
        if (FForm.Host.runAction) FForm.Host.runAction("ActLyrNew");
    } else {
        drawKeys::createLayer(*dw, LM_STD);
    }
    UpdateLayerView();
}

void TLayerPanel::BtnLyrDelClick(QObject*)
{
    auto* dw = qobject_cast<TDrawWindow*>(FForm.FWindow);
    if (!Usable() || !dw->paper()->CanLayerDelete()) return;
    // Alt skips the confirmation. Answering No still refreshes the view so the controls match the
    // layer again.
    if (!exUtils::isKeyDown(VK_MENU)) {
        QString msg = qstr(zbStr::S_TPP_DEL_CONFIRM);
        msg.replace(QStringLiteral("%s"), qstr(zbStr::S_TPP_LAYER));
        if (zbConfig::confirmDlg(msg.toStdString(), platform::mbYesNo) != platform::mrYes) {
            UpdateLayerView();
            return;
        }
    }
    if (FForm.Host.runAction) FForm.Host.runAction("ActLyrDel");
    UpdateLayerView();
}

bool TLayerPanel::FBtnLyrNewDragOver(TzBListView* Source)
{
    // Duplicating puts the selected layer's copy after the last item.
    return Source == FLstLyr && FLstLyr->CanDuplicateItem(FLstLyr->GetItemCount(), FLstLyr, FLstLyr->GetSelectIndex());
}

void TLayerPanel::FBtnLyrNewDragDrop(TzBListView* Source)
{
    if (FBtnLyrNewDragOver(Source) && FForm.Host.runAction) FForm.Host.runAction("ActLyrDup");
    UpdateLayerView();
}

bool TLayerPanel::FBtnLyrDelDragOver(TzBListView* Source)
{
    return Source == FLstLyr && FLstLyr->CanDeleteItem(FLstLyr->GetSelectIndex());
}

void TLayerPanel::FBtnLyrDelDragDrop(TzBListView* Source)
{
    if (FBtnLyrDelDragOver(Source) && FForm.Host.runAction) FForm.Host.runAction("ActLyrDel");
    UpdateLayerView();
}
