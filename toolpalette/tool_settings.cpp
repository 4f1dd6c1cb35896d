// The palette's panels and settings: the eleven views and their floating
// windows, the default layout, the layout and settings read from and written
// to the profile, and the question about modified preset sets at exit.
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QScreen>

#include <algorithm>
#include <array>
#include <vector>
#include <filesystem>

#include "controls/dock_view.h"
#include "controls/float_window.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "toolpalette/layer_panel.h"
#include "controls/mask_list_view.h"
#include "controls/layer_list_view.h"
#include "toolpalette/mask_panel.h"
#include "controls/glyph_manager.h"
#include "platform/message_box.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "docwindow/draw_window.h"
#include "toolpalette/color_panel.h"
#include "toolpalette/navigator_panel.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/tool_form.h"
#include "controls/loupe.h"
#include "toolpalette/playback_panel.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/transform_panel.h"

namespace {

// Loads a string resource by its id and reads its bytes as UTF-8.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// createViews stores each view by its own view field, not by its row's position.
struct SViewRow {
    TPaletteView view;
    int captionId;
    int minHeight, maxHeight;  // 0: as created / no limit
};

// Captions and size rules of the panels.
const SViewRow kViewRows[pvCount] = {
    {pvOption, zbStr::S_DOCK_OPTION, 144, 232},
    {pvNavigator, zbStr::S_DOCK_NAVIGATOR, 0, 0},
    {pvInformation, zbStr::S_DOCK_INFORMATION, 96, 96},
    {pvColor, zbStr::S_DOCK_COLOR, 0, 266},
    {pvSwatch, zbStr::S_DOCK_SWATCH, 0, 0},
    {pvPenMtd, zbStr::S_DOCK_PEN_METHODS, 0, 0},
    {pvLayer, zbStr::S_DOCK_LAYER, 0, 0},
    {pvMask, zbStr::S_DOCK_MASK, 0, 0},
    {pvEvent, zbStr::S_DOCK_EVENT, 0, 0},
    {pvLoupe, zbStr::S_DOCK_LOUPE, 0, 320},
    {pvZB5Option, zbStr::S_DOCK_STROKE_OPTION, 44, 144},
};

// A stored view placement is usable only if its form, pane and index are not negative and both
// sides are at least 1. A single failing view makes LoadDockLayout fall back to the default
// layout.
bool isValidViewParam(const zBType::TDockFloatViewParam& p)
{
    return p.ParentForm >= 0 && p.ParentPane >= 0 && p.ViewIndex >= 0 && p.Width >= 1 && p.Height >= 1;
}

// The remembered variant of each tool button: (button, bit, variant), in
// the order the bits are tested.
struct SSubModeBit {
    // Index into FLastTools, FToolButtons and ApplySettings' taken array.
    std::uint8_t button;
    // Bit position in the profile's toolSubMode word.
    std::uint8_t bit;
    TToolDetail detail;
};
// Each variant appears once per button, so SaveSettings sets at most one bit per button. When
// several bits of one button are set, ApplySettings keeps the first in table order. For example,
// with bits 5 and 8 both set, button 4 gets tdFingerTip4.
const SSubModeBit kSubModeBits[] = {
    {0, 0, tdPencil1},        {0, 21, tdPencil4},      {1, 1, tdEraser1},        {1, 22, tdEraser4},
    {1, 2, tdSeedEraser},     {2, 3, tdWaterColor1},   {2, 23, tdWaterColor4},   {3, 4, tdAirBrush1},
    {3, 24, tdAirBrush4},     {4, 5, tdFingerTip4},    {4, 6, tdSpread4},        {4, 7, tdBlur1},
    {4, 25, tdBlur4},         {4, 8, tdFingerTip1},    {5, 9, tdDodge4},         {5, 10, tdBurn1},
    {5, 26, tdBurn4},         {5, 11, tdDodge1},       {6, 12, tdFillEllipse},   {6, 13, tdFillPolygon},
    {6, 14, tdFillLasso},     {7, 15, tdGradient},     {8, 16, tdSelectEllipse}, {8, 17, tdSelectPolygon},
    {8, 18, tdSelectLasso},   {10, 19, tdLayerMoveWithSelection}, {11, 20, tdSelectText},
};

// The order in which views leave their windows for the default layout.
constexpr TPaletteView kResetOrder[] = {pvLoupe, pvZB5Option, pvEvent,  pvMask,        pvLayer,    pvPenMtd,
                                        pvSwatch, pvColor,    pvOption, pvInformation, pvNavigator};

// Falls back to 800 by 600 at the origin when there is no primary screen.
QRect primaryArea()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

// A stored place on no screen (a monitor gone since) comes back on the
// primary screen; stored sizes are kept within reason.
QPoint onSomeScreen(QPoint p, QSize s)
{
    // The place is kept if any part of the rectangle touches any screen's geometry; only when none
    // does, the primary screen's free area's top-left is used.
    const QRect r(p, s);
    for (const QScreen* sc : QGuiApplication::screens())
        if (sc->geometry().intersects(r)) return p;
    return primaryArea().topLeft();
}

// Clamps a stored side to 1..10000: 0 or -5 gives 1, and 50000 gives 10000.
int sideOf(int32_t v) { return std::clamp(int(v), 1, 10000); }

// A stored display type the list cannot show (or none, -1) leaves it as it is.
void applyListType(TzBListView* L, int32_t t)
{
    // The type is applied only when it lies in 0..lvText and the list supports it.
    if (L && t >= 0 && t <= lvText && L->isSupported(TListViewType(t))) L->SetDisplayType(TListViewType(t));
}

}  // namespace

void TToolForm::createViews()
{
    // Each view gets its caption and any height limits, then starts at its minimum size.
    for (const SViewRow& row : kViewRows) {
        auto v = std::make_unique<TzBDockView>();
        v->SetCaption(qstr(row.captionId));
        if (row.minHeight > 0) v->setMinimumHeight(row.minHeight);
        if (row.maxHeight > 0) v->setMaximumHeight(row.maxHeight);
        v->resize(v->minimumSize());
        FViews[size_t(row.view)] = std::move(v);
    }
    // Cached pointers to the views in FViews, which keeps ownership.
    FOptionView = view(pvOption);
    FNavigatorView = view(pvNavigator);
    FInfomationView = view(pvInformation);
    FColorView = view(pvColor);
    FSwatchView = view(pvSwatch);
    FPenMtdView = view(pvPenMtd);
    FLayerView = view(pvLayer);
    FMaskView = view(pvMask);
    FEventView = view(pvEvent);
    FLoupeView = view(pvLoupe);
    FZB5OptionView = view(pvZB5Option);
    // Fixes the information view's width to its width as created.
    FInfomationView->setMaximumWidth(FInfomationView->width());

    // The navigator preview is a child of the navigator view at a fixed place and size.
    FPreview = new TPreviewControl(FNavigatorView);
    FPreview->setGeometry(0, 1, 210, 78);
    bindNavigator();
}

void TToolForm::SetWindow(QObject* window)
{
    FWindow = window;
    // The values shown were of the window before.
    UpdateInfomationView(nullptr, 0, 0, iuoNone);
    // Without a document the loupe shows nothing of the one that went.
    if (!window && FLoupe) {
        FLoupe->ClearImage();
        FLoupe->update();
    }
    // The bound paper's stroke managers take the current brush.
    if (auto* dw = qobject_cast<TDrawWindow*>(window); dw && dw->paper()) DispatchPaintParam();
    // Only once the preview exists.
    if (FPreview) UpdateNavigatorView();
    attachPanels();
    playbackPanel::attach(*this, qobject_cast<TDrawWindow*>(window));
}

// ---------------------------------------------------------------- layout

void TToolForm::EnsureViewDocked(TCustomDockView* v)
{
    // A view already in a floating window with a pane is left alone. Any other view is taken out
    // of wherever it is and given a new window of its own, which is shown.
    if (v->GetFloatForm() && v->Manager()) return;
    FPalMngr->RemoveView(v);
    TDockFloatForm* f = FPalMngr->AddForm();
    f->DockView(0, v);
    f->ShowMM();
}

void TToolForm::ResetPosition()
{
    // Every view leaves its window and shrinks to its minimum size before the columns are rebuilt.
    for (TPaletteView k : kResetOrder) {
        TCustomDockView* v = view(k);
        FPalMngr->RemoveView(v);
        v->resize(v->minimumSize());
    }
    // The loupe is made square, using its width for both sides.
    FLoupeView->resize(FLoupeView->width(), FLoupeView->width());

    // The palette at the document area's top-left: below the menu bar,
    // never over it.
    hide();
    // documentArea is an optional host callback; without it the primary screen's free area is
    // used.
    const QRect area = Host.documentArea ? Host.documentArea() : primaryArea();
    move(area.topLeft());
    show();

    // Each call makes and shows a new window, docks the views into pane 0 in the given order, and
    // makes the first of them active.
    auto column = [this](std::initializer_list<TCustomDockView*> views) {
        TDockFloatForm* f = FPalMngr->AddForm();
        f->ShowMM();
        for (TCustomDockView* v : views) f->DockView(0, v);
        f->GetPane(0)->SetActiveIndex(0);
        return f;
    };
    // Six windows: a navigator, information and event; b options; c colour, swatch and pen
    // methods; d layers and masks; e loupe; f stroke options.
    TDockFloatForm* a = column({FNavigatorView, FInfomationView, FEventView});
    TDockFloatForm* b = column({FOptionView});
    TDockFloatForm* c = column({FColorView, FSwatchView, FPenMtdView});
    TDockFloatForm* d = column({FLayerView, FMaskView});
    TDockFloatForm* e = column({FLoupeView});
    TDockFloatForm* f = column({FZB5OptionView});
    stackColumns({a, b, c, d, e, f}, area);
    // A window manager adds its title bars only after the windows are shown,
    // so the first stacking overlaps each window by that height, and it may
    // maximise the main window after that: stack again once the frames are
    // known, against the area as it is then.
    QTimer::singleShot(250, this, [this, forms = std::vector<QPointer<TDockFloatForm>>{a, b, c, d, e, f}, area] {
        for (const auto& w : forms)
            if (!w) return;
        QRect now = Host.documentArea ? Host.documentArea() : area;
        if (!now.isValid()) now = area;
        if (now.topLeft() != area.topLeft()) move(now.topLeft());
        stackColumns({forms[0], forms[1], forms[2], forms[3], forms[4], forms[5]}, now);
    });
    if (Host.focusMain) Host.focusMain();
}

// Four windows down the area's right edge, the last reaching its bottom, and
// two more to their left.
void TToolForm::stackColumns(std::array<TDockFloatForm*, 6> w, const QRect& area)
{
    // x puts a's frame flush with the area's right edge: for area right 1919 and frame width 220,
    // x is 1700. b, c and d each start one pixel below the previous frame's bottom.
    auto [a, b, c, d, e, f] = w;
    const int x = area.right() + 1 - a->frameGeometry().width();
    a->MoveTo(QPoint(x, area.top()));
    b->MoveTo(QPoint(x, a->frameGeometry().bottom() + 1));
    c->MoveTo(QPoint(x, b->frameGeometry().bottom() + 1));
    d->MoveTo(QPoint(x, c->frameGeometry().bottom() + 1));
    // frameH is the frame's height minus the client height. For area bottom 1079, d's frame top
    // 700 and frameH 30, d gets height 350, so its frame ends on the area's bottom, but never
    // below its minimum height.
    const int frameH = d->frameGeometry().height() - d->height();
    d->resize(d->width(), std::max(area.bottom() + 1 - d->frameGeometry().top() - frameH, d->minimumHeight()));
    // The mask view shares window d with the layer view and takes its height.
    FMaskView->resize(FMaskView->width(), FLayerView->height());
    // e sits at the top, just left of the column; f sits under e. Each uses its own frame width.
    e->MoveTo(QPoint(x - e->frameGeometry().width(), area.top()));
    f->MoveTo(QPoint(x - f->frameGeometry().width(), e->frameGeometry().bottom() + 1));
}

bool TToolForm::LoadDockLayout()
{
    IPaletteProfile& p = paletteProfile::get();
    // Stored windows beyond kPaletteMaxFloatForms are ignored.
    const int formCount = std::min(int(p.floatFormCount()), kPaletteMaxFloatForms);
    bool usable = formCount > 0;
    // With no stored window, or any view failing isValidViewParam, the default layout is built.
    // The call returns true either way.
    for (int k = 0; k < pvCount && usable; ++k) usable = isValidViewParam(p.viewParam(TPaletteView(k)));
    if (!usable) {
        ResetPosition();
        return true;
    }
    const zBType::TDockFloatFormParam& tp = p.toolFormParam();
    // The palette's stored place is kept on some screen.
    move(onSomeScreen(QPoint(tp.X, tp.Y), frameGeometry().size()));
    setVisible(tp.Visible != 0);

    // paneCounter walks floatPanes across all windows in order, matching the single pane counter
    // SaveSettings writes with.
    int paneCounter = 0;
    bool failed = false;
    for (int i = 0; i < formCount && !failed; ++i) {
        const zBType::TDockFloatFormParam& fp = p.floatForms()[i];
        // A window with no panes is skipped, but i still advances, because the views' ParentForm
        // refers to stored indices.
        if (fp.PaneCount <= 0) continue;
        TDockFloatForm* form = FPalMngr->AddForm();
        form->resize(sideOf(fp.Width), sideOf(fp.Height));
        form->MoveTo(onSomeScreen(QPoint(fp.X, fp.Y), form->size()));
        form->setVisible(fp.Visible != 0);
        for (int j = 0; j < fp.PaneCount && !failed; ++j) {
            // More panes than kPaletteMaxFloatPanes makes the whole stored layout fail.
            if (paneCounter >= kPaletteMaxFloatPanes) {
                failed = true;
                break;
            }
            const zBType::TDockFloatPaneParam& pp = p.floatPanes()[paneCounter++];
            TDockViewManager* pane = nullptr;
            // For each slot m of the pane, finds the view stored with this window, pane and slot.
            // A missing view fails the layout.
            for (int m = 0; m < pp.ViewCount; ++m) {
                TCustomDockView* found = nullptr;
                for (int k = 0; k < pvCount && !found; ++k) {
                    const zBType::TDockFloatViewParam& vp = p.viewParam(TPaletteView(k));
                    if (vp.ParentForm == i && vp.ParentPane == j && vp.ViewIndex == m) found = view(TPaletteView(k));
                }
                // A view already placed cannot be placed twice.
                if (!found || found->GetFloatForm()) {
                    failed = true;
                    break;
                }
                // The first view is docked with -1; each later view goes into the pane the first
                // one landed in, so all views of a stored pane share one pane.
                form->DockView(pane ? form->IndexOf(pane) : -1, found);
                pane = found->Manager();
                form->ClearAligns();
                // Finds the view's own stored record to restore its size and shown state.
                for (int k = 0; k < pvCount; ++k)
                    if (view(TPaletteView(k)) == found) {
                        const zBType::TDockFloatViewParam& own = p.viewParam(TPaletteView(k));
                        found->resize(sideOf(own.Width), sideOf(own.Height));
                        found->SetDisplay(own.Visible != 0);
                    }
                form->AlignPanes(true);
            }
            // Active index and collapse are skipped after a failure, or when the stored pane had
            // no views.
            if (failed || !pane) continue;
            // The stored active index is clamped to the pane: 5 in a pane of 2 views gives 1.
            pane->SetActiveIndex(std::clamp(int(pp.ActiveView), 0, pane->GetCount() - 1));
            pane->SetCollapsed(pp.Collapse != 0);
        }
        // Visibility is set again once the window's views are in.
        if (!failed) form->setVisible(fp.Visible != 0);
    }
    // On failure the default layout replaces what was placed, and ResetPosition first takes every
    // view out of its window.
    if (failed) ResetPosition();
    // Any view the stored layout left out gets a window of its own.
    for (TPaletteView k : {pvOption, pvNavigator, pvInformation, pvColor, pvSwatch, pvPenMtd, pvLayer, pvMask, pvEvent,
                           pvLoupe, pvZB5Option})
        EnsureViewDocked(view(k));
    return true;
}

bool TToolForm::ApplySettings()
{
    IPaletteProfile& p = paletteProfile::get();
    const std::uint32_t bits = p.toolSubMode();
    std::array<bool, zBTool::kToolGroupCount> taken{};
    for (const SSubModeBit& b : kSubModeBits) {
        // Skips a button that already has its variant and any clear bit.
        if (taken[b.button] || !(bits & (1u << b.bit))) continue;
        taken[b.button] = true;
        // Button 0 selects its variant at once; the other buttons only remember theirs and show
        // its glyph.
        if (b.button == 0) {
            selectToolDetail(b.detail);
        } else {
            FLastTools[b.button] = b.detail;
            FToolButtons[b.button]->SetGlyphType(zBGlyph::toolDetailToGlyph(b.detail));
        }
    }
    const int cx = p.navigatorContainsX(), cy = p.navigatorContainsY();
    // A forced navigator size applies only when both sides are at least 16; the -1 that
    // SaveSettings writes for no force turns it off.
    if (cx >= 16 && cy >= 16) {
        FPreview->SetForceSize(QSize(cx, cy));
        FPreview->SetUseForce(true);
    } else {
        FPreview->SetUseForce(false);
    }
    FPreview->FCounterRotate = p.previewCounterRotate();
    if (FColorPanel) FColorPanel->LoadSettings(p);
    applyListType(FLstPenMtd, p.brushListType());
    applyListType(FLayerPanel ? FLayerPanel->FLstLyr : nullptr, p.layerListType());
    applyListType(FMaskPanel ? FMaskPanel->FLstMask : nullptr, p.maskListType());
    // The event log keeps the stored number of entries; a negative one is 5.
    if (EventLog.setCapacity) EventLog.setCapacity(p.eventCapacity() < 0 ? 5 : p.eventCapacity());
    if (FLoupe) navigatorPanel::loadLoupe(*FLoupe, p);
    ApplyMenuSettings();
    UpdateSettings();
    return true;
}

std::vector<TNumLabelEditPopup*> TToolForm::PopupEdits() const
{
    // Gathers every popup number edit. Absent panels add nothing, and the null entries are removed
    // at the end.
    std::vector<TNumLabelEditPopup*> out{EdtToolDens};
    if (const TToolOptionPanel* o = FOptions) {
        out.insert(out.end(), {o->EdtOptDens, o->EdtBrushSpace, o->EdtBrushEfct[0], o->EdtBrushEfct[1],
                               o->EdtBrushEfct[2], o->EdtNibRadius, o->EdtNibShpScl, o->EdtNibMinRad, o->EdtGradRep,
                               o->EdtSeedRange, o->EdtSmoothLevel, o->EdtBrushPresG});
    }
    if (FNavBar) out.push_back(FNavBar->EdtDispScale);
    if (FLayerPanel) out.push_back(FLayerPanel->EdtLyrDens);
    if (FTransformPanel) out.insert(out.end(), FTransformPanel->Edits.begin(), FTransformPanel->Edits.end());
    if (FZB5Options) out.push_back(FZB5Options->EdtSmoothLevel);
    if (FNavBar) out.push_back(FNavBar->EdtDispRot);
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    return out;
}

bool TToolForm::UpdateSettings()
{
    const bool vert = paletteProfile::get().useVertSlider();
    // Upright sliders when the profile asks, horizontal otherwise.
    for (TNumLabelEditPopup* e : PopupEdits())
        e->FOrientation = vert ? gtVertical : gtHorizontal;
    // The angle's slider turns round (a dial) unless sliders stand upright.
    if (FNavBar) FNavBar->EdtDispRot->FOrientation = vert ? gtVertical : gtCounterClockWise;
    return true;
}

bool TToolForm::LoadSettings()
{
    // Cursor table first, then the layout, then the settings that need the views in place. Returns
    // ApplySettings' result, which is always true.
    SetCursorTable();
    LoadDockLayout();
    return ApplySettings();
}

void TToolForm::InitFirstTime()
{
    // Sets the selection only on the lists that exist.
    LoadSettings();
    // The brush, the gradient and the tone start on their set's first item.
    for (TzBListView* l : std::initializer_list<TzBListView*>{FDrpPenMtd, FChkGrad, FChkTone})
        if (l) l->SelectItem(0, true);
    // The log records from here on.
    if (EventLog.start) EventLog.start();
}

void TToolForm::SaveSettings()
{
    IPaletteProfile& p = paletteProfile::get();
    std::uint32_t bits = 0;
    // A button whose last tool has no entry in the table adds no bit.
    for (const SSubModeBit& b : kSubModeBits)
        if (FLastTools[b.button] == b.detail) bits |= 1u << b.bit;
    p.toolSubMode() = bits;
    // The sets used last are the ones read at the next start.
    if (p.useLastFile()) {
        // The swatch manager may be absent and then adds an empty path. The index order (pen
        // methods, nibs, swatches, gradients, tones) is the order of presetFile.
        const std::string paths[5] = {FPenMtdMngr->LastPath(), FPenNibMngr->LastPath(),
                                      FSwtMngr ? FSwtMngr->LastPath() : std::string(), FGradMngr->getLastPath(),
                                      FToneMngr->LastPath()};
        for (int k = 0; k < 5; ++k) p.presetFile(k) = paths[k];
    }

    // Windows and their panes, top pane first, one pane counter for all.
    const int n = std::min(FPalMngr->GetCount(), kPaletteMaxFloatForms);
    // panes counts stored pane records across all windows, and stored counts stored windows.
    // storedIndex maps a palette-manager window to its stored index, with -1 for a skipped window.
    int panes = 0, stored = 0;
    std::array<int, kPaletteMaxFloatForms> storedIndex{};
    storedIndex.fill(-1);
    for (int i = 0; i < n; ++i) {
        TDockFloatForm* f = FPalMngr->GetForm(i);
        // A window whose panes would pass the limit is skipped. Its views are then stored with -1
        // parents, so at the next start isValidViewParam fails and the default layout is built.
        if (panes + f->GetPaneCount() > kPaletteMaxFloatPanes) continue;
        storedIndex[size_t(i)] = stored;
        zBType::TDockFloatFormParam& fp = p.floatForms()[stored];
        // A window also counts as shown if it is hidden only because the palette is minimised and
        // would be restored.
        const bool shown = f->isVisible() || (FPalMngr->Minimized() && f->FRestoreVisible);
        // Frameless: the frame's place is the window's.
        const QRect g = f->ShownGeometry();
        fp = {f->GetPaneCount(), uint8_t(shown), g.x(), g.y(), g.width(), g.height()};
        for (int j = 0; j < f->GetPaneCount(); ++j) {
            const TDockViewManager* pane = f->GetPane(j);
            // Each pane record names its stored window, its pane index, its view count, its active
            // view and whether it is collapsed.
            p.floatPanes()[panes++] = {stored, j, pane->GetCount(), pane->ActiveIndex(), uint8_t(pane->IsCollapsed())};
        }
        ++stored;
    }
    p.floatFormCount() = stored;
    // A minimised palette is stored as shown.
    const bool toolShown = isVisible() || FPalMngr->Minimized();
    const QPoint at = FPalMngr->ShownFramePos(this);
    p.toolFormParam() = {0, uint8_t(toolShown), at.x(), at.y(), width(), height()};

    // -1 stands for no forced size, which ApplySettings reads back as off.
    p.navigatorContainsX() = FPreview->UseForce() ? int16_t(FPreview->ForceSize().width()) : int16_t(-1);
    p.navigatorContainsY() = FPreview->UseForce() ? int16_t(FPreview->ForceSize().height()) : int16_t(-1);
    p.previewCounterRotate() = FPreview->FCounterRotate;
    if (FColorPanel) FColorPanel->SaveSettings(p);
    if (FLstPenMtd) p.brushListType() = int32_t(FLstPenMtd->FType);
    if (FLayerPanel && FLayerPanel->FLstLyr) p.layerListType() = int32_t(FLayerPanel->FLstLyr->FType);
    if (FMaskPanel && FMaskPanel->FLstMask) p.maskListType() = int32_t(FMaskPanel->FLstMask->FType);
    if (EventLog.capacity) p.eventCapacity() = EventLog.capacity();
    if (FLoupe) navigatorPanel::saveLoupe(*FLoupe, p);
    SavePenParamZB2();

    // A view in a stored window gets its stored window index, its pane and its slot. A view in a
    // skipped window, or in none, gets -1 for all three, with its display state and size kept.
    for (int k = 0; k < pvCount; ++k) {
        const TCustomDockView* v = view(TPaletteView(k));
        zBType::TDockFloatViewParam& vp = p.viewParam(TPaletteView(k));
        const TDockFloatForm* f = v->GetFloatForm();
        const int fi = f ? FPalMngr->IndexOf(f) : -1;
        const int si = fi >= 0 ? storedIndex[size_t(fi)] : -1;
        const int pane = f ? f->IndexOf(v) : -1;
        vp = {si, si >= 0 ? pane : -1, si >= 0 && pane >= 0 ? f->GetPane(pane)->IndexOf(v) : -1, uint8_t(v->Display()),
              v->width(), v->height()};
    }
}

// ---------------------------------------------------------------- preset sets at exit

namespace {

struct SSetKind {
    TOpenFilterType type;
    int nameId;
};
// The index into this array is also the index into FSets, in both CanClose and SavePreset, so the
// two must stay in the same order.
constexpr SSetKind kSetKinds[5] = {{ofPenMethodsW, zbStr::S_DOCK_SET_PEN_METHODS},
                                   {ofPenShapesW, zbStr::S_DOCK_SET_NIBS},
                                   {ofColorPalettesW, zbStr::S_DOCK_SET_SWATCHES},
                                   {ofGradientsW, zbStr::S_DOCK_SET_GRADIENTS},
                                   {ofScreenTonesW, zbStr::S_DOCK_SET_TONES}};

}  // namespace

bool TToolForm::CanClose()
{
    // Mode 2 closes without saving or asking. Mode 1 overwrites each modified set's last file. Any
    // other mode asks about each modified set.
    const int mode = paletteProfile::get().presetSaveAsQuit();
    if (mode == 2) return true;
    const bool overWrite = mode == 1;
    for (size_t i = 0; i < FSets.size(); ++i) {
        const TPaletteSet& s = FSets[i];
        // Any set whose save returns false stops the close.
        if (s.modified && s.modified() && !SavePreset(kSetKinds[i].type, overWrite, !overWrite)) return false;
    }
    return true;
}

bool TToolForm::SavePreset(TOpenFilterType AType, bool OverWrite, bool Confirm)
{
    const auto it = std::find_if(std::begin(kSetKinds), std::end(kSetKinds),
                                 [AType](const SSetKind& k) { return k.type == AType; });
    // A type with no entry gives false.
    if (it == std::end(kSetKinds)) return false;
    const TPaletteSet& set = FSets[size_t(it - std::begin(kSetKinds))];
    if (!set.write) return false;
    // Without a lastPath callback the path starts empty.
    std::string path = set.lastPath ? set.lastPath() : std::string();
    if (OverWrite) {
        std::error_code ec;
        // The error_code form keeps the file test from throwing. Only an existing regular file is
        // overwritten silently; an empty path or a missing file falls through to the question.
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return set.write(path);
        Confirm = true;
    }
    if (Confirm) {
        const std::string name = zbRes::loadStr(it->nameId);
        std::string msg = zbRes::loadStr(zbStr::S_DW_CLOSE_QUERY);
        // Only the first %s is replaced by the set's name.
        if (const size_t at = msg.find("%s"); at != std::string::npos) msg.replace(at, 2, name);
        const int answer = zbConfig::confirmYesNoCancel(msg);
        // No lets the close go on without saving; Cancel, or any other answer, stops it.
        if (answer == platform::mrNo) return true;
        if (answer != platform::mrYes) return false;
    }
    // The SaveDialog hook is used when it is set, otherwise the platform file dialog. The set is
    // written only when a file was chosen.
    const bool chosen = SaveDialog ? SaveDialog(path, AType)
                                   : platform::execFileDialog(path, AType, zbRes::loadStr(it->nameId), nullptr,
                                                              nullptr, this);
    return chosen && set.write(path);
}

// ---------------------------------------------------------------- panel commands

void TToolForm::TogglePanel(TPaletteView k)
{
    TCustomDockView* v = view(k);
    if (!v) return;
    EnsureViewDocked(v);
    // A shown view collapses its pane. A view not shown expands its pane and is then shown, unless
    // it is still collapsed.
    const bool ticked = v->GetDisplayState() == ddsDisplay;
    if (TDockViewManager* pane = v->Manager()) pane->SetCollapsed(ticked);
    if (!v->Collapsed()) v->SetDisplay(true);
}
