// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include "toolpalette/tool_form.h"
#include "toolpalette/playback_panel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>

#include "brush/grad_mngr.h"
#include "brush/mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/pen_shape_obj.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "brush/stroke.h"
#include "controls/dock_view.h"
#include "controls/float_window.h"
#include "controls/glyph_manager.h"
#include "controls/navigator_preview.h"
#include "controls/num_controls.h"
#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_options.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/palette_views.h"
#include "toolpalette/slider_curves.h"
#include "toolpalette/playback_panel.h"

namespace {

// Sets a palette flag for the life of a handler; false when it was set already.
class TPalGuard {
public:
    // Records whether the flag was clear and sets it only then, so a nested guard on a flag that
    // is already set leaves it to the guard that set it.
    TPalGuard(TPaletteStatus& s, TPaletteState f) : m_s(s), m_f(f), m_ok(!s.test(f))
    {
        if (m_ok) m_s.set(m_f);
    }
    // Clears the flag only when this guard set it; a refused inner guard never clears the flag of
    // the handler running outside it.
    ~TPalGuard()
    {
        if (m_ok) m_s.reset(m_f);
    }
    // False means the handler is being re-entered and should return without acting.
    explicit operator bool() const { return m_ok; }

private:
    TPaletteStatus& m_s;
    TPaletteState m_f;
    bool m_ok;
};

// A string resource by id, read as UTF-8.
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

constexpr int kBtnW = 27, kBtnH = 21;

// Rows are 21 px apart from y = 2, with an extra 6 px gap before row 3 and another before row 6:
// row 3 is at 2 + 63 + 6 = 71, row 6 at 2 + 126 + 12 = 140.
int buttonTop(int row) { return 2 + row * kBtnH + (row >= 3 ? 6 : 0) + (row >= 6 ? 6 : 0); }

}  // namespace

TToolForm::TToolForm(QWidget* AOwner, bool headless) : QWidget(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ToolForm"));
    setWindowTitle(qstr(zbStr::S_TP_CAPTION));
    setFixedSize(56, 330);

    // Until a group has been used, selecting it picks its first tool.
    for (int g = 0; g < zBTool::kToolGroupCount; ++g) FLastTools[g] = zBTool::firstToolOfGroup(uint8_t(g));

    FGroup = new QButtonGroup(this);
    FGroup->setExclusive(true);
    for (const auto& row : zBTool::toolGroupTable) {
        auto* b = new TzBGlyphButton(this);
        // Two columns by group parity: group 5 goes to x = 1 + 27 = 28 and row 2, so its top is 2
        // + 42 = 44.
        b->setGeometry(1 + (row.group % 2) * kBtnW, buttonTop(row.group / 2), kBtnW, kBtnH);
        b->SetGlyphType(zBGlyph::toolDetailToGlyph(row.variants[0]));
        b->setToolTip(qstr(row.hintId));
        FGroup->addButton(b, row.group);
        FToolButtons[row.group] = b;
        // Handled on press rather than click, so BtnClick runs as soon as the button goes down.
        connect(b, &QToolButton::pressed, this, [this, b] { BtnClick(b); });

        auto* menu = new QMenu(this);
        for (int i = 0; i < row.count; ++i) {
            const TToolDetail td = row.variants[size_t(i)];
            QAction* a = menu->addAction(QString::fromStdString(zBTool::toolMenuCaption(td)));
            a->setCheckable(true);
            // FMenuItems is indexed by tool detail; menuToToolDetail turns an action back into its
            // detail through that index.
            FMenuItems[td] = a;
            connect(a, &QAction::triggered, this, [this, a] { MenuClick(a); });
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { MenuPopup(menu); });
        FPopups[row.group] = menu;
        // Every group gets a menu in FPopups, but only rows with hasPopup attach it to their
        // button.
        if (row.hasPopup) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    FToolButtons[0]->setChecked(true);
    // Groups 14 and 15 are filtered so that their double clicks reach BtnDblClick.
    FToolButtons[14]->installEventFilter(this);
    FToolButtons[15]->installEventFilter(this);

    NumToolDens.SetValues(nullptr, 100, 1, 100);
    NumToolDens.SetValueDefault(100);
    // Headless, the density edit is never made and EdtToolDens stays null; every later use checks
    // it.
    if (!headless) {
        EdtToolDens = new TNumLabelEditPopup(this);
        EdtToolDens->setGeometry(3, 236, 37, 16);
        EdtToolDens->SetAssociate(&NumToolDens);
        EdtToolDens->setToolTip(qstr(zbStr::S_TPO_DENS_HINT));
        sliderCurves::attachCurve(*EdtToolDens, *this);
        auto* pct = new QLabel(qstr(zbStr::S_TP_PERCENT), this);
        pct->setGeometry(41, 238, 15, 14);
    }
    // The radius limits set here hold only until a painting tool is chosen; selectToolDetail
    // replaces the maximum, wrap and centre with that paint mode's limits.
    NumNibRadius.SetValues(nullptr, 5, 0.1f, 500);
    NumNibRadius.SetWrapMax(500);
    NumNibRadius.SetValueCenter(50);
    NumNibRadius.SetValueDefault(1);

    FStroke = std::make_unique<TStroke>(2);
    initPaintParams();
    createPresetSets();

    // The cursors are loaded before SetCursorTable fills the tables, and the windows ask cursorOf
    // only after that; the destructor removes the source again.
    zBCursor::loadCursors();
    SetCursorTable();
    zBCursor::setCursorSource([this](TToolSubKind tsk) { return cursorOf(tsk); });

    FPalMngr = std::make_unique<TDockFloatManager>(AOwner);
    FPalMngr->AddWindow(this);
    FPalMngr->FocusOwner = [this] {
        if (Host.focusMain) Host.focusMain();
    };
    FPalMngr->OwnerArea = [this]() -> std::optional<QRect> {
        if (Host.documentArea) return Host.documentArea();
        return std::nullopt;
    };
    // A wheel over a palette that none of its views takes goes to the document.
    FPalMngr->OtherWheel = [this](QWheelEvent* e) {
        auto* dw = qobject_cast<TDrawWindow*>(FWindow);
        QWidget* canvas = dw ? dw->canvas() : nullptr;
        if (!canvas) return false;
        // A copy of the event with its position mapped into the canvas's coordinates.
        QWheelEvent w(canvas->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                      e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
        // Starts unaccepted so that isAccepted afterwards tells the manager whether the canvas
        // used the wheel.
        w.setAccepted(false);
        QApplication::sendEvent(canvas, &w);
        return w.isAccepted();
    };
    if (headless) {
        // Text widgets load the fonts, the views' captions a fallback font
        // for their script: a render shows none of them.
        loadAliasControls();
        createSetChecks();
        FPlayWatch = playbackPanel::watchWithoutPanel(*this);
        return;
    }
    // The views come first because the option panel is built inside FOptionView; the alias
    // controls are loaded once the panel exists.
    createViews();
    FOptions = new TToolOptionPanel(*this, FOptionView);
    loadAliasControls();
    createPanels();
    createSetViews();
}

TToolForm::~TToolForm()
{
    FPlayWatch.reset();
    FPaletteLink.reset();
    // Cleared before the panels and sets go, so the later steps see no bound window and call
    // nothing on it.
    FWindow = nullptr;
    attachPanels();
    FMenus.reset();
    // The lists let go of the sets before either goes.
    releasePresetSets();
    // The windows go first; they hand the views back as they go.
    FPalMngr.reset();
    releasePaintParams();
    zBCursor::setCursorSource(nullptr);
    // The edit lets go of its value model before either goes.
    if (EdtToolDens) EdtToolDens->SetAssociate(nullptr);
}

// A linear search over the buttons; a null object never matches, not even an empty slot.
bool TToolForm::buttonToToolGroup(const QObject* obj, std::uint8_t& group) const
{
    for (size_t g = 0; g < FToolButtons.size(); ++g) {
        if (obj && FToolButtons[g] == obj) {
            group = uint8_t(g);
            return true;
        }
    }
    return false;
}

bool TToolForm::menuToToolDetail(const QObject* obj, TToolDetail& td) const
{
    for (size_t i = 0; i < FMenuItems.size(); ++i) {
        if (obj && FMenuItems[i] == obj) {
            td = TToolDetail(i);
            return true;
        }
    }
    return false;
}

TzBGlyphButton* TToolForm::toolGroupButton(std::uint8_t group) const
{
    // Null for a group out of range.
    return group < FToolButtons.size() ? FToolButtons[group] : nullptr;
}

void TToolForm::BtnClick(QObject* Sender)
{
    // During a free transform a press only asks the transform question; no tool is selected.
    if (FWindow && Host.isFreeTransform && Host.isFreeTransform()) {
        // The question decides about the transform; the tool stays either way.
        if (Host.askTransformEnd) Host.askTransformEnd();
        return;
    }
    uint8_t group = 0;
    if (!buttonToToolGroup(Sender, group)) return;
    auto* b = FToolButtons[group];
    // Alt cycles to the group's next tool, except while the button's own menu is showing.
    const bool cycle = exUtils::isKeyDown(VK_MENU) && !(b->menu() && b->menu()->isVisible());
    selectToolGroup(group, cycle);
}

void TToolForm::BtnDblClick(QObject* Sender)
{
    uint8_t group = 0;
    // Acts only while a document window is bound.
    if (!FWindow || !buttonToToolGroup(Sender, group)) return;
    const IPaletteProfile& p = paletteProfile::get();
    if (group == 14 && Host.zoomAuto) Host.zoomAuto(p.rotGrabDblClk());
    if (group == 15 && Host.zoomOne) Host.zoomOne(p.rotZoomDblClk());
}

bool TToolForm::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is passed on afterwards; the filter consumes nothing.
    if (event->type() == QEvent::MouseButtonDblClick) BtnDblClick(watched);
    return QWidget::eventFilter(watched, event);
}

void TToolForm::selectToolGroup(std::uint8_t group, bool cycle)
{
    if (group >= zBTool::kToolGroupCount) return;
    TToolDetail td = FLastTools[group];
    // Cycling only happens when the group is already the one in use for the current pen end;
    // otherwise the group's remembered tool is chosen, and when that is the current tool
    // selectToolDetail does nothing.
    if (cycle && group == FLastTool[FStylus] && !FPalStat.test(psToolModeUpdate)) td = nextToolInGroup(td);
    selectToolDetail(td);
}

void TToolForm::MenuClick(QObject* Sender)
{
    TToolDetail td{};
    if (menuToToolDetail(Sender, td)) selectToolDetail(td);
}

void TToolForm::MenuPopup(QMenu* Sender)
{
    if (!Sender) return;
    // menuItemOf gives null for a detail out of range, in which case every entry ends unchecked.
    for (QAction* a : Sender->actions()) a->setChecked(a == menuItemOf(FToolMode));
}

void TToolForm::selectToolDetail(TToolDetail D)
{
    const uint8_t group = zBTool::toolDetailToGroup(D);
    // Also returns while a selection is already running, so calls made from inside it cannot
    // select another tool.
    if (group == zBTool::noGroup || D == FToolMode || FPalStat.test(psToolModeUpdate)) return;
    // The outgoing tool is remembered for the end it was used with: right
    // after a pen-end change that is the other end.
    const TStylusSwitch outEnd = FPalStat.test(psStylusSwitchUpdate) ? TStylusSwitch(FStylus ^ 1) : FStylus;
    // During SetStylus FStylus already holds the new end, so the outgoing tool belongs to the
    // other end (FStylus ^ 1).
    const uint8_t outGroup = FLastTool[outEnd];
    // Remembered only when the current tool belongs to that end's group.
    if (outGroup < zBTool::kToolGroupCount && zBTool::toolDetailToGroup(FToolMode) == outGroup)
        FLastTools[outGroup] = FToolMode;

    {
        TPalGuard guard(FPalStat, psToolModeUpdate);
        if (EdtToolDens) EdtToolDens->setEnabled(zBTool::toolDetailHasDensity(D));
        FToolMode = D;

        TToolSubKind kind = mode::toolDetailToSubKind(D);
        // A painting tool takes its sub-kind from the drawing shape chosen in the option panel.
        if (kind == tskDrawLocus) kind = mode::subPaintModeToSubKind(FSubPaintMode);
        ChangeToolSubMode(kind, true);

        FLastTool[FStylus] = group;
        FLastTools[group] = D;
        FToolButtons[group]->SetGlyphType(zBGlyph::toolDetailToGlyph(D));
        FToolButtons[group]->setChecked(true);
        // The group does not uncheck the button before (its click toggles nothing).
        for (TzBGlyphButton* b : FToolButtons)
            if (b && b != FToolButtons[group] && b->isChecked()) b->setChecked(false);

        TPaintMode pm{};
        zBTool::SLevelLimits lim{};
        // Only tools that paint with a paint mode that has limits switch the engine level and get
        // its radius bounds.
        if (mode::toolDetailToPaintMode(D, pm) && zBTool::paintModeLimits(pm, lim)) {
            if (Host.switchPaintLevel) Host.switchPaintLevel(lim.level);
            FAspMaxRadius = lim.aspMaxRadius;
            NumNibRadius.SetValueMax(float(lim.radiusMax));
            NumNibRadius.SetWrapMax(float(lim.radiusMax));
            NumNibRadius.SetValueCenter(float(lim.radiusCentre));
            if (paletteProfile::get().autoFreeHand()) {
                FSubPaintMode = spmDrawLocus;
                FToolSubMode = tskDrawLocus;
                // The drop-down shows it (its change does nothing meanwhile).
                if (FOptions) FOptions->FDrpSubMode->SetSubPaintMode(spmDrawLocus);
            }
        }
        selectToolBrush();
    }
    // Runs after the guard has cleared psToolModeUpdate.
    UpdateOptionView(true);
}

bool TToolForm::ChangeToolSubMode(TToolSubKind AToolSubKind, bool ForceEnd)
{
    // Computed before the guard, so a re-entered call still reports whether the kind differs even
    // though it changes nothing.
    const bool changed = AToolSubKind != FToolSubMode;
    TPalGuard guard(FPalStat, psChangeToolMode);
    if (!guard) return changed;
    // The old kind's operation ends before the kind changes; the window then
    // shows the new kind's cursor and takes its input procedures.
    if (FWindow && Host.updateEventProcs) Host.updateEventProcs(ForceEnd);
    FToolSubMode = AToolSubKind;
    if (FWindow) {
        if (auto* dw = qobject_cast<TDrawWindow*>(FWindow)) dw->UpdateControls();
        // The second call, without forcing an end, installs the procedures for the new kind.
        if (Host.updateEventProcs) Host.updateEventProcs(false);
    }
    return changed;
}

void TToolForm::SetStylus(TStylusSwitch s)
{
    // Ends past ssTail are ignored, as is the end already in use.
    if (s == FStylus || s > ssTail) return;
    TPalGuard guard(FPalStat, psStylusSwitchUpdate);
    if (!guard) return;
    FStylus = s;
    // Selects the group remembered for the new end without cycling; selectToolDetail sees
    // psStylusSwitchUpdate and files the outgoing tool under the old end.
    selectToolGroup(FLastTool[s], false);
}

void TToolForm::SetPlayMode(bool play)
{
    if (play == FIsPlay) return;
    // The nib's group is what a mode comes back to, whichever end is in use.
    FLastPlayTool[FIsPlay ? 1 : 0] = FLastTool[ssNib];
    FIsPlay = play;
    selectToolGroup(FLastPlayTool[play ? 1 : 0], false);
    // The controls showed the replayed brush: the tool's own values again
    // (also when the tool in use stays the same).
    if (!play) loadAliasControls();
    if (FPlayback) FPlayback->SetPlayMode(play);
}

bool TToolForm::HasWindow(const QWidget* w) const
{
    // True for the manager's floating windows, or for this palette or any widget inside it.
    if (FPalMngr && FPalMngr->HasWindow(w)) return true;
    for (; w; w = w->parentWidget())
        if (w == this) return true;
    return false;
}
