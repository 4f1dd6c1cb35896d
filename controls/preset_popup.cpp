// The gradient headers come before Qt's, whose keywords they would meet.
#include "brush/grad_mngr.h"
#include "brush/pat_obj.h"
#include "brush/tone_mngr.h"

#include "controls/preset_popup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>

#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/item_pickers.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "controls/system_colors.h"
#include "platform/message_box.h"
#include "platform/qt/memory_graphic_device.h"
#include "platform/zb_config.h"
#include "resources/glyph_type.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

// Side in pixels of the close and menu glyph squares and of the size grip; each sits 2 px in from
// the window's edge.
constexpr int kGlyph = 14;
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }
// A format with two %s filled in order.
QString fmt2(int id, const QString& a, const QString& b)
{
    // Each %s is filled by position, not by a numbered argument. For example, "New %s%s" with a =
    // "brush" and b = "..." gives "New brush...". Without any %s the format comes back as it is,
    // and with one only a is used.
    QString s = qstr(id);
    const qsizetype i = s.indexOf(QStringLiteral("%s"));
    if (i < 0) return s;
    s.replace(i, 2, a);
    // The second search starts after the text of a, so a "%s" inside a is never taken for the
    // second slot.
    const qsizetype j = s.indexOf(QStringLiteral("%s"), i + a.size());
    if (j >= 0) s.replace(j, 2, b);
    return s;
}

// The file commands of a set that loads and saves itself.
template <class Set>
TPresetPopupForm::TSetCommands commandsOf(Set* set, std::string (*path)(const Set&))
{
    // The lambdas keep the raw set pointer, so the set must outlive every copy of these commands.
    TPresetPopupForm::TSetCommands c;
    c.path = [set, path] { return path(*set); };
    // With choose, the set's single-argument load(append) is called. Without it, the set reloads
    // from its last path, which the menu uses for the revert entry.
    c.load = [set, path](bool append, bool choose) { return choose ? set->load(append) : set->load(path(*set), append); };
    c.save = [set] { return set->save(); };
    return c;
}

}  // namespace

namespace presetPopup {

SGradAttr modGradAttr(const CGradMngr* set)
{
    // Defaults first: a null set, or a set with no modified gradient, yields the record that
    // initGradAttr gives.
    SGradAttr a{};
    gradate::initGradAttr(a);
    if (const CGradObj* m = set ? set->getCurModGrad() : nullptr) a = m->attr;
    return a;
}

bool applyGradAttr(CGradMngr& set, const SGradAttr& attr, TGradientListView* list)
{
    CGradObj* g = set.getCurGrad();
    // Nothing is changed when the set has no current gradient.
    if (!g) return false;
    // The attributes are edited on the modified copy, which is made here on first use.
    if (!set.getCurModGrad()) set.makeModifiedGrad();
    if (!set.changeModGradAttr(attr, true)) {
        zbConfig::showWarning(zbRes::loadStr(zbStr::S_LV_OPERATION_FAILED));
        return false;
    }
    // Own attributes are saved with the set; the common ones live in the
    // profile, so changing only those leaves the set unmodified.
    const bool own = g->attr.enbAttr || attr.enbAttr;
    if (attr.enbAttr) {
        g->copyGradAttr(set.getCurModGrad()->attr);
    } else {
        // The gradient gives up its own attributes: they become the common
        // ones, which the list draws its other gradients with too.
        g->copyGradAttr(attr);
        // With a list, the common record goes through its SetCommonAttr; without one, it is
        // written to the set directly.
        if (list) list->SetCommonAttr(attr);
        else set.setCommonAttr(attr);
    }
    if (own) set.setModified(true);
    return true;
}

SGradAttr TGradAttrControls::Get() const
{
    SGradAttr a{};
    // Each field is read from the buttons' down states. The three kind buttons are tried in the
    // order linear, radial, circular, and with none down the kind is gtMaxNum.
    a.enbAttr = remind->GetDown() ? 1 : 0;
    a.gradType = line->GetDown() ? gtLinear : rad->GetDown() ? gtRot : cir->GetDown() ? gtGrade : gtMaxNum;
    a.gradMap = ret->GetDown() ? gmReturn : gmNormal;
    a.gradRep = inf->GetDown() ? grEndless : grTimes;
    // The repeat count is truncated toward zero, so 2.7 gives 2.
    a.gradRepCnt = int32_t(std::trunc(rep->Value()));
    return a;
}

void TGradAttrControls::Show(const SGradAttr& a, bool own) const
{
    rep->SetValue(float(a.gradRepCnt));
    inf->SetDown(a.gradRep == grEndless);
    // A kind of none leaves all three up.
    line->SetDown(a.gradType == gtLinear);
    rad->SetDown(a.gradType == gtRot);
    cir->SetDown(a.gradType == gtGrade);
    if (a.gradType != gtLinear && a.gradType != gtRot && a.gradType != gtGrade)
        for (TItemButton* b : {line, rad, cir}) b->SetDown(false);
    ret->SetDown(a.gradMap == gmReturn);
    // The remind button is usable only when the set allows own attributes, and it shows down only
    // then.
    remind->setEnabled(own);
    remind->SetDown(own && a.enbAttr);
}

void toneScaleLimits(int32_t rangeMin, int32_t rangeMax, float& lo, float& hi)
{
    // The range always takes in 100. For example, 150 and 400 give 100 and 200, while 25 and 50
    // give 25 and 100.
    lo = float(std::min(rangeMin, 100));
    hi = float(std::clamp(rangeMax, 100, 200));
}

namespace {
// Set by installSettings; while it is null, settingsOf hands out the g_own entries instead.
TSettingsSource g_settings = nullptr;
// The kinds' settings for a run without a profile.
struct SOwnSettings {
    // -1 marks a value never stored, which LoadSettings leaves alone.
    int32_t listType = -1;
    sSize size{-1, -1};
    int32_t previewHeight = -1;
};
// One entry per kind index up to ppkTone, and it lives for the whole run.
std::array<SOwnSettings, 5> g_own;
}  // namespace

void installSettings(TSettingsSource source) { g_settings = source; }

SPresetPopupSettings settingsOf(TPresetPopupKind kind)
{
    // Swatches and kinds past ppkTone get a record of null pointers, so loading and saving store
    // nothing for them.
    if (kind == ppkSwatch || kind > ppkTone) return {};
    if (g_settings) return g_settings(kind);
    SOwnSettings& o = g_own[kind];
    // Pointers into g_own, so SaveSettings writes through them. Only the gradient and tone kinds
    // have a preview height.
    return {&o.listType, &o.size, kind == ppkGradient || kind == ppkTone ? &o.previewHeight : nullptr};
}

}  // namespace presetPopup

TPresetPopupForm::TPresetPopupForm(QWidget* parent) : TPopupBaseForm(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The client of a sized 227 x 101 window less its sizing frame.
    resize(223, 97);
    setMinimumSize(223, 97);
    // Tracking is needed so that mouseMoveEvent sees hovering over the glyphs without a pressed
    // button.
    setMouseTracking(true);
    // A caption-less window resized by its corner.
    FSizeGrip = new QSizeGrip(this);
    FItemWord = qstr(zbStr::S_TPO_WORD_ITEM);
    FSetWord = qstr(zbStr::S_TPO_WORD_ITEM_SET);
    // The menu's actions are made once here; their texts and states are set each time it is about
    // to show.
    buildMenu();
}

TPresetPopupForm::~TPresetPopupForm()
{
    // A swatch pop-up only borrows its set, so it is detached here; otherwise the list, which owns
    // what it attaches, would destroy the caller's set.
    if (auto* sw = qobject_cast<TSwatchListView*>(FListView); sw && FBorrowedSwatches) sw->Detach();
    // The number managers are members destroyed before the child widgets; their handlers capture
    // this and are cleared first.
    for (TNumMngr* m : {&FNumGradRep, &FNumToneX, &FNumToneY, &FNumToneScl}) m->OnChange = nullptr;
    // The edits are children and outlive the member managers, so they are unbound from them before
    // those go.
    for (TNumLabelEditPopup* e : findChildren<TNumLabelEditPopup*>()) e->SetAssociate(nullptr);
}

// With the 223 px minimum width, the close glyph sits at x 207, and the menu glyph below it at y
// 20.
QRect TPresetPopupForm::CloseRect() const { return QRect(width() - 2 - kGlyph, 2, kGlyph, kGlyph); }
QRect TPresetPopupForm::MenuRect() const { return QRect(width() - 2 - kGlyph, 20, kGlyph, kGlyph); }

void TPresetPopupForm::setStripList(TzBListView* list)
{
    // Only a gradient or tone list records its set; ReadGradAttr and ReadToneAttr do nothing while
    // theirs is null.
    if (auto* g = qobject_cast<TGradientListView*>(list)) FGradSet = g->Manager();
    if (auto* t = qobject_cast<TToneListView*>(list)) FToneSet = t->Manager();
    setList(list);
}

void TPresetPopupForm::setList(TzBListView* list)
{
    FListView = list;
    // The selection at opening is kept as FOldIndex.
    FOldIndex = list->GetSelectIndex();
    // A null event lays the window out without going through the base class's resize handling.
    resizeEvent(nullptr);
    list->UpdateDisplayPosition(true);
}

TPresetPopupForm* TPresetPopupForm::createPenMethodPopup(QWidget* owner, CPenMethodMngr* manager)
{
    // An empty or missing brush set gives no pop-up.
    if (!manager || manager->Count() == 0) return nullptr;
    auto* f = new TPresetPopupForm(owner);
    // Brushes get 96 px more height than the base window.
    f->resize(f->width(), f->height() + 96);
    auto* L = new TPenMethodListView(f);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    L->SetShowAll(true);
    L->Attach(manager);
    // Of the current brush's kind, which the list shows without "show all".
    TPaintMode pm{};
    // If the current brush's mode can't be found, the list keeps its default paint mode.
    if (const CPenMethodObj* cur = manager->getCurObj(); cur && modedef2::getPenMethodPaintMode(pm, cur->getRenderAttr()))
        L->SetPaintMode(pm);
    L->SetDisplayType(lvListS);
    f->FKind = ppkBrush;
    // Only this pop-up shows the menu's "show all" entry.
    f->FUseDispAll = true;
    f->FItemWord = qstr(zbStr::S_TPO_WORD_BRUSH);
    f->FSetWord = qstr(zbStr::S_TPO_WORD_BRUSH_SET);
    f->SetCommands = commandsOf<CPenMethodMngr>(manager, [](const CPenMethodMngr& m) { return m.LastPath(); });
    f->setList(L);
    return f;
}

TPresetPopupForm* TPresetPopupForm::createPenNibPopup(QWidget* owner, CPenShapeMngr* manager,
                                                      const CPenShapeObj* alias, int32_t selectIndex)
{
    if (!manager) return nullptr;
    auto* f = new TPresetPopupForm(owner);
    auto* L = new TPenNibListView(f);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    L->Attach(manager);
    // The alias is given to the list but not selected, so the opening selection comes from
    // selectIndex.
    if (alias) L->SetAlias(*alias, false);
    L->SetDisplayType(lvIconM);
    // An index outside the list is ignored, leaving the list's own selection.
    if (L->IsValidIndex(selectIndex)) L->SetSelectIndex(selectIndex);
    f->FKind = ppkNib;
    f->FItemWord = qstr(zbStr::S_TPO_WORD_NIB);
    f->FSetWord = qstr(zbStr::S_TPO_WORD_NIB_SET);
    f->SetCommands = commandsOf<CPenShapeMngr>(manager, [](const CPenShapeMngr& m) { return m.LastPath(); });
    f->setList(L);
    return f;
}

TPresetPopupForm* TPresetPopupForm::createSwatchPopup(QWidget* owner, TSwatchMngr* manager, int32_t selectIndex)
{
    if (!manager) return nullptr;
    auto* f = new TPresetPopupForm(owner);
    auto* L = new TSwatchListView(f);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    L->Attach(manager);
    // Set right after Attach, so that the destructor always detaches a borrowed set.
    f->FBorrowedSwatches = true;
    // No SetCommands are given, so the menu's set entries stay disabled for swatches.
    L->SetDisplayType(lvIconS);
    // The swatch list keeps its selection itself, not in the set.
    L->SetSelectIndex(selectIndex);
    f->FItemWord = qstr(zbStr::S_TPO_WORD_SWATCH);
    f->FSetWord = qstr(zbStr::S_TPO_WORD_SWATCH_SET);
    f->setList(L);
    return f;
}

namespace {

// A gradient or tone pop-up: the list over the upper part, the strip of
// attributes and the preview below it; the strip follows the list (an
// opener that takes the list's change event refills the strip itself).
template <class List, class Set>
TPresetPopupForm* stripPopup(QWidget* owner, Set* manager, TPresetPopupKind kind, int itemWord, int setWord,
                             TPresetPopupForm::TSetCommands commands, void (TPresetPopupForm::*makeStrip)(),
                             void (TPresetPopupForm::*read)())
{
    if (!manager) return nullptr;
    auto* f = new TPresetPopupForm(owner);
    // Taller by the strip, and no smaller than that: the minimum is set
    // after taking the height, as raising it first would grow the window.
    const int h = f->height() + 120;
    f->setMinimumHeight(h);
    f->resize(f->width(), h);
    auto* L = new List(f);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    L->Attach(manager);
    L->SetDisplayType(lvIconM);
    f->SetKind(kind);
    f->FItemWord = qstr(itemWord);
    f->FSetWord = qstr(setWord);
    f->SetCommands = std::move(commands);
    (f->*makeStrip)();
    f->setStripList(L);
    // Every later selection change refills the strip; the call after it fills the strip for the
    // opening selection.
    L->FOnChange = [f, read](TzBListView*) { (f->*read)(); };
    (f->*read)();
    return f;
}

}  // namespace

TPresetPopupForm* TPresetPopupForm::createGradientPopup(QWidget* owner, CGradMngr* manager)
{
    if (!manager) return nullptr;
    return stripPopup<TGradientListView>(
        owner, manager, ppkGradient, zbStr::S_TPO_WORD_GRAD, zbStr::S_TPO_WORD_GRAD_SET,
        commandsOf<CGradMngr>(manager, [](const CGradMngr& m) { return m.getLastPath(); }),
        &TPresetPopupForm::createGradientStrip, &TPresetPopupForm::ReadGradAttr);
}

TPresetPopupForm* TPresetPopupForm::createTonePopup(QWidget* owner, CToneMngr* manager)
{
    if (!manager) return nullptr;
    return stripPopup<TToneListView>(owner, manager, ppkTone, zbStr::S_TPO_WORD_TONE, zbStr::S_TPO_WORD_TONE_SET,
                                     commandsOf<CToneMngr>(manager, [](const CToneMngr& m) { return m.LastPath(); }),
                                     &TPresetPopupForm::createToneStrip, &TPresetPopupForm::ReadToneAttr);
}

// ---------------------------------------------------------------- strips

presetPopup::TGradAttrControls TPresetPopupForm::gradControls()
{
    // This bundles the strip's buttons and the repeat manager for the Get and Show helpers; the
    // pointers are set by createGradientStrip.
    return {FBtnGradLine, FBtnGradRad, FBtnGradCir, FBtnGradRet, FBtnGradInf, FBtnGradRemind, &FNumGradRep};
}

TItemButton* TPresetPopupForm::stripButton(int glyph, int group, bool allUp)
{
    auto* b = new TItemButton(this);
    b->SetToolIcon(true);
    // The three kind buttons share group 320 and are made without all-up. Return, infinity and
    // remind each have a group of their own, with all-up.
    b->SetGroupIndex(group);
    b->SetAllowAllUp(allUp);
    const auto g = TzBGlyphType(glyph);
    b->OnOwnerDraw = [g](TItemPicker* s, QImage& work) { itemPickers::drawGlyph(work, g, *s); };
    // The glyph is drawn once now that the draw handler is set.
    b->DrawWork();
    return b;
}

TNumLabelEditPopup* TPresetPopupForm::stripEdit(TNumMngr* m, const QString& format)
{
    // The palette's own edits: a number with its slider pop-up.
    auto* e = new TNumLabelEditPopup(this);
    // Unbound again in the destructor.
    e->SetAssociate(m);
    e->SetFormatString(format);
    return e;
}

TzBGlyphLabel* TPresetPopupForm::stripLabel(int glyph)
{
    auto* l = new TzBGlyphLabel(this);
    l->SetGlyphType(TzBGlyphType(glyph));
    return l;
}

void TPresetPopupForm::createGradientStrip()
{
    FSupportPreview = true;
    // Repeat runs from 1 to 500, defaulting to 1, with its slider centred on 50.
    FNumGradRep.SetValues(nullptr, 1, 1, 500);
    FNumGradRep.SetValueDefault(1);
    FNumGradRep.SetValueCenter(50);
    FNumGradRep.UseCenter = true;
    FBtnGradLine = stripButton(zgGradLinear, 320, false);
    FBtnGradRad = stripButton(zgGradRadial, 320, false);
    FBtnGradCir = stripButton(zgGradCircular, 320, false);
    FBtnGradRet = stripButton(zgGradReturn, 321, true);
    TzBGlyphLabel* rep = stripLabel(zgGradRepeat);
    FEdtGradRep = stripEdit(&FNumGradRep, QStringLiteral("%1.0f"));
    FBtnGradInf = stripButton(zgGradInfinity, 322, true);
    FBtnGradRemind = stripButton(zgGradRemind, 323, true);
    // The linear kind starts down, until ReadGradAttr shows the current gradient.
    FBtnGradLine->SetDown(true);
    FGradPreview = new TGradientPreview(this);
    // Entries are the widget, its left edge and its width; layoutStrip puts them all 16 px high,
    // just under the list. For example, the edit spans 108 to 145 and infinity starts at 147.
    FStrip = {{FBtnGradLine, 2, 20}, {FBtnGradRad, 22, 20}, {FBtnGradCir, 42, 20},   {FBtnGradRet, 66, 20},
              {rep, 90, 16},          {FEdtGradRep, 108, 37}, {FBtnGradInf, 147, 20}, {FBtnGradRemind, 171, 20}};
    const std::pair<QWidget*, int> hints[] = {{FBtnGradLine, zbStr::S_TPO_GRAD_LINE_HINT}, {FBtnGradRad, zbStr::S_TPO_GRAD_RAD_HINT},
                                              {FBtnGradCir, zbStr::S_TPO_GRAD_CIR_HINT},   {FBtnGradRet, zbStr::S_TPO_GRAD_RET_HINT},
                                              {rep, zbStr::S_TPO_GRAD_REP_HINT},           {FEdtGradRep, zbStr::S_TPO_GRAD_REP_HINT},
                                              {FBtnGradInf, zbStr::S_TPO_GRAD_INF_HINT},   {FBtnGradRemind, zbStr::S_TPO_GRAD_REMIND_HINT}};
    // A glyph label and its edit share one hint.
    for (const auto& [w, id] : hints) w->setToolTip(qstr(id));
    for (TItemButton* b : {FBtnGradLine, FBtnGradRad, FBtnGradCir, FBtnGradRet, FBtnGradInf, FBtnGradRemind})
        b->OnDown = [this](TItemPicker*) { GradAttrChange(); };
    FNumGradRep.OnChange = [this](TNumMngr*) { GradAttrChange(); };
}

void TPresetPopupForm::createToneStrip()
{
    FSupportPreview = true;
    // These offset ranges are placeholders; ReadToneAttr resets each one to the active tone's
    // offset size.
    FNumToneX.SetValues(nullptr, 0, 0, 99);
    FNumToneY.SetValues(nullptr, 0, 0, 99);
    // Scale runs from 1 to 200 around 100; the edit draws a line at its centre.
    FNumToneScl.SetValues(nullptr, 100, 1, 200);
    FNumToneScl.SetValueDefault(100);
    FNumToneScl.SetValueCenter(100);
    FNumToneScl.UseCenter = true;
    TzBGlyphLabel* scl = stripLabel(zgZoom);
    FEdtToneScl = stripEdit(&FNumToneScl, QStringLiteral("%1.0f"));
    FEdtToneScl->FCenterLine = true;
    TzBGlyphLabel* x = stripLabel(zgOffsetX);
    FEdtToneX = stripEdit(&FNumToneX, QStringLiteral("%1.0f"));
    TzBGlyphLabel* y = stripLabel(zgOffsetY);
    FEdtToneY = stripEdit(&FNumToneY, QStringLiteral("%1.0f"));
    FBtnToneInvert = stripButton(zgInvert, 330, true);
    FTonePreview = new TTonePreview(this);
    FStrip = {{scl, 2, 16}, {FEdtToneScl, 20, 37}, {x, 61, 16}, {FEdtToneX, 79, 37},
              {y, 120, 16}, {FEdtToneY, 138, 37},  {FBtnToneInvert, 179, 18}};
    const std::pair<QWidget*, int> hints[] = {{scl, zbStr::S_TPO_TONE_SCALE_HINT}, {FEdtToneScl, zbStr::S_TPO_TONE_SCALE_HINT},
                                              {x, zbStr::S_TPO_TONE_LEFT_HINT},    {FEdtToneX, zbStr::S_TPO_TONE_LEFT_HINT},
                                              {y, zbStr::S_TPO_TONE_TOP_HINT},     {FEdtToneY, zbStr::S_TPO_TONE_TOP_HINT},
                                              {FBtnToneInvert, zbStr::S_TPO_TONE_INVERT_HINT}};
    for (const auto& [w, id] : hints) w->setToolTip(qstr(id));
    FBtnToneInvert->OnDown = [this](TItemPicker*) { ToneAttrChange(); };
    for (TNumMngr* m : {&FNumToneX, &FNumToneY, &FNumToneScl}) m->OnChange = [this](TNumMngr*) { ToneAttrChange(); };
}

void TPresetPopupForm::ReadGradAttr()
{
    // Only a gradient pop-up has FGradSet.
    if (!FGradSet) return;
    const SGradAttr a = presetPopup::modGradAttr(FGradSet);
    // FReading keeps the SetDown and SetValue calls in Show from firing GradAttrChange and writing
    // the values back.
    FReading = true;
    // Own attributes are offered unless the set is using its special gradient.
    gradControls().Show(a, !FGradSet->isUsingSpecialGrad());
    FReading = false;
    FGradPreview->SetGradient(FGradSet->getCurModGrad(), a);
}

void TPresetPopupForm::GradAttrChange()
{
    if (FReading || !FGradSet) return;
    // The flag is held through the whole apply, so any strip handler reached meanwhile returns
    // early.
    FReading = true;
    const SGradAttr a = gradControls().Get();
    if (presetPopup::applyGradAttr(*FGradSet, a, qobject_cast<TGradientListView*>(FListView))) {
        // The attribute change alters how items draw, so the cached previews are dropped and the
        // items redrawn.
        FListView->InvalidatePreviews();
        FListView->DrawItems();
        FGradPreview->SetGradient(FGradSet->getCurModGrad(), FGradSet->getCurModGrad()->attr);
    }
    FReading = false;
}

void TPresetPopupForm::ReadToneAttr()
{
    // Nothing is read when there is no tone set or no active tone.
    CPat8* p = FToneSet ? FToneSet->getActiveTone() : nullptr;
    if (!p) return;
    sSize sz{};
    sRange rng{};
    p->getOfsSize(sz);
    p->getZoomRange(rng);
    float lo = 0, hi = 0;
    presetPopup::toneScaleLimits(rng.min, rng.max, lo, hi);
    FReading = true;
    // Offsets are limited to 0 through the tone's offset size, and scale to the limits from
    // toneScaleLimits.
    FNumToneX.SetValues(nullptr, float(p->ofs.x), 0, float(sz.x));
    FNumToneY.SetValues(nullptr, float(p->ofs.y), 0, float(sz.y));
    FNumToneScl.SetValues(nullptr, float(p->zoom), lo, hi);
    FBtnToneInvert->SetDown(p->Fnega);
    FReading = false;
    FTonePreview->SetTone(p);
}

void TPresetPopupForm::ToneAttrChange()
{
    if (FReading || !FToneSet) return;
    FReading = true;
    // FToneSet is set only when setStripList saw a TToneListView, so past the guard above the list
    // is one.
    static_cast<TToneListView*>(FListView)->SetAliasAttr(
        TPoint{int32_t(std::trunc(FNumToneX.Value())), int32_t(std::trunc(FNumToneY.Value()))},
        int32_t(std::trunc(FNumToneScl.Value())), FBtnToneInvert->GetDown());
    FReading = false;
    // The preview is refreshed from the tone after the change.
    FTonePreview->SetTone(FToneSet->getActiveTone());
}

void TPresetPopupForm::SetPreviewHeight(TPopupPreviewHeight h)
{
    // Pop-ups without a preview, an unchanged height and values past pphLarge are all ignored.
    if (!FSupportPreview || h == FPreviewHeight || h > pphLarge) return;
    // The window grows or shrinks by the preview's change; the list keeps its size.
    const int delta = presetPopup::kPreviewHeights[h] - presetPopup::kPreviewHeights[FPreviewHeight];
    FPreviewHeight = h;
    const int height = this->height() + delta;  // before a raised minimum grows the window
    // The minimum moves by the same amount, and it never drops below 1.
    setMinimumHeight(std::max(1, minimumHeight() + delta));
    resize(width(), height);
    resizeEvent(nullptr);
    if (FListView) FListView->UpdateDisplayPosition(true);
}

void TPresetPopupForm::LoadSettings()
{
    const SPresetPopupSettings s = presetPopup::settingsOf(FKind);
    // The settings are fetched first, but nothing is applied without a list.
    if (!FListView) return;
    // Only the types the menu offers: a drop type would fold the list.
    if (const int32_t t = s.listType ? *s.listType : -1;
        t >= 0 && t < lvDrop && FListView->isSupported(TListViewType(t)))
        FListView->SetDisplayType(TListViewType(t));
    // The preview height changes the window's height, so the stored size below is applied after it
    // and wins. It is raised to the minimum if smaller.
    if (const int32_t h = s.previewHeight ? *s.previewHeight : -1; h >= pphNone && h <= pphLarge)
        SetPreviewHeight(TPopupPreviewHeight(h));
    if (s.size && s.size->x > 0 && s.size->y > 0)
        resize(std::max(s.size->x, minimumWidth()), std::max(s.size->y, minimumHeight()));
}

void TPresetPopupForm::SaveSettings()
{
    const SPresetPopupSettings s = presetPopup::settingsOf(FKind);
    if (!FListView) return;
    // SaveSettings writes through the pointers from settingsOf; null pointers, as for swatches,
    // store nothing.
    if (s.listType) *s.listType = FListView->FType;
    if (s.previewHeight) *s.previewHeight = FPreviewHeight;
    if (s.size) *s.size = sSize{width(), height()};
}

void TPresetPopupForm::hideEvent(QHideEvent* e)
{
    TPopupBaseForm::hideEvent(e);
    // Each hide stores the list type, preview height and size for this kind.
    SaveSettings();
}

void TPresetPopupForm::layoutStrip()
{
    // The grip goes in the bottom-right glyph square and is raised above the list.
    FSizeGrip->setGeometry(width() - kGlyph - 2, height() - kGlyph - 2, kGlyph, kGlyph);
    FSizeGrip->raise();
    if (!FListView) return;
    const int ph = presetPopup::kPreviewHeights[FPreviewHeight];
    // The list leaves a column for the glyphs. For example, a width of 223 gives a list 205 px
    // wide.
    const int listW = width() - kGlyph - 4;
    // With a preview, the strip row (2 px gap and 16 px high) and the preview come below the list;
    // the preview starts 22 px under it.
    const int listH = FSupportPreview ? height() - 24 - ph : height();
    FListView->setGeometry(0, 0, listW, std::max(1, listH));
    for (const StripItem& it : FStrip) it.w->setGeometry(it.left, listH + 2, it.width, 16);
    // A pop-up has at most one of the two previews.
    QWidget* preview = FGradPreview ? static_cast<QWidget*>(FGradPreview) : FTonePreview;
    if (preview) {
        preview->setVisible(FPreviewHeight != pphNone);
        if (FPreviewHeight != pphNone) preview->setGeometry(0, listH + 22, listW, ph);
    }
}

// ---------------------------------------------------------------- menu

void TPresetPopupForm::buildMenu()
{
    FMenu = new QMenu(this);
    FAppend = FMenu->addAction(QString());
    // The texts are filled by menuPopup before each showing.
    connect(FAppend, &QAction::triggered, this, [this] { FListView->CreateItem(true); });
    FDuplicate = FMenu->addAction(QString());
    connect(FDuplicate, &QAction::triggered, this, [this] {
        // The selected item is duplicated to the end of the list.
        FListView->DuplicateItem(FListView->GetItemCount(), FListView->GetSelectIndex(), true);
    });
    FDelete = FMenu->addAction(QString());
    connect(FDelete, &QAction::triggered, this, [this] {
        // The item word replaces every %s in the question, and the item is deleted only on Yes.
        const QString q = qstr(zbStr::S_TPO_POP_DELETE_QUERY).replace(QStringLiteral("%s"), FItemWord);
        if (zbConfig::confirmDlg(q.toStdString(), platform::mbYesNo) == platform::mrYes)
            FListView->DeleteItem(FListView->GetSelectIndex(), true);
    });
    FMenu->addSeparator();
    FEdit = FMenu->addAction(QString());
    connect(FEdit, &QAction::triggered, this, [this] { FListView->EditItemValue(FListView->GetSelectIndex()); });
    FMenu->addSeparator();
    // The "show all" entry acts only on a brush list.
    FDispAll = FMenu->addAction(qstr(zbStr::S_TPO_POP_DISP_ALL));
    FDispAll->setCheckable(true);
    connect(FDispAll, &QAction::triggered, this, [this](bool on) {
        if (auto* L = qobject_cast<TPenMethodListView*>(FListView)) L->SetShowAll(on);
    });
    FMenu->addSeparator();
    const int disp[7] = {zbStr::S_TPO_POP_TEXT,  zbStr::S_TPO_POP_ICONS, zbStr::S_TPO_POP_ICONM, zbStr::S_TPO_POP_ICONL,
                         zbStr::S_TPO_POP_LISTS, zbStr::S_TPO_POP_LISTM, zbStr::S_TPO_POP_LISTL};
    const TListViewType types[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
    for (size_t i = 0; i < 7; ++i) {
        FDisp[i] = FMenu->addAction(qstr(disp[i]));
        FDisp[i]->setCheckable(true);
        const TListViewType t = types[i];
        connect(FDisp[i], &QAction::triggered, this, [this, t] { FListView->SetDisplayType(t); });
    }
    FMenu->addSeparator();
    const int prev[4] = {zbStr::S_TPO_POP_PREV_HIDE, zbStr::S_TPO_POP_PREV_S, zbStr::S_TPO_POP_PREV_M,
                         zbStr::S_TPO_POP_PREV_L};
    for (size_t i = 0; i < 4; ++i) {
        FPreview[i] = FMenu->addAction(qstr(prev[i]));
        FPreview[i]->setCheckable(true);
        // The entry index is the preview height itself, from hide (0) to large (3).
        connect(FPreview[i], &QAction::triggered, this, [this, i] { SetPreviewHeight(TPopupPreviewHeight(i)); });
    }
    FMenu->addSeparator();
    for (size_t i = 0; i < 4; ++i) {
        FSet[i] = FMenu->addAction(QString());
        connect(FSet[i], &QAction::triggered, this, [this, i] {
            const int32_t sel = FListView->GetSelectIndex();
            // Entry 0 reverts, 1 appends, 2 saves and 3 replaces. Traced: 0 calls load(false,
            // false), a reload from the set's last path, 1 calls load(true, true), and 3 calls
            // load(false, true).
            const bool done = i == 2 ? SetCommands.save && SetCommands.save()
                                     : SetCommands.load && SetCommands.load(i == 1, i != 0);
            // After a successful load, the first item is selected when it was not an append and
            // the commands ask for it; otherwise the earlier selection is kept.
            if (done && i != 2) FListView->SelectItem(i != 1 && SetCommands.firstAfterReplace ? 0 : sel, true);
        });
    }
    connect(FMenu, &QMenu::aboutToShow, this, [this] { menuPopup(); });
}

void TPresetPopupForm::menuPopup()
{
    if (!FListView) return;
    TzBListView& L = *FListView;
    // Enabled states come from the list's own checks against its current selection and count.
    const int32_t sel = L.GetSelectIndex(), count = L.GetItemCount();
    // Entries that open a dialog or a question end with "...".
    const QString dots = QStringLiteral("...");
    FAppend->setText(fmt2(zbStr::S_TPO_POP_NEW_FMT, FItemWord, dots));
    FAppend->setEnabled(L.CanPutItem(count));
    FDuplicate->setText(fmt2(zbStr::S_TPO_POP_DUP_FMT, FItemWord, QString()));
    FDuplicate->setEnabled(L.CanDuplicateItem(count, &L, sel));
    FDelete->setText(fmt2(zbStr::S_TPO_POP_DEL_FMT, FItemWord, dots));
    FDelete->setEnabled(L.CanDeleteItem(sel));
    FEdit->setText(fmt2(zbStr::S_TPO_POP_EDIT_FMT, FItemWord, dots));
    FEdit->setEnabled(L.CanEditItem(sel));
    auto* brushes = qobject_cast<TPenMethodListView*>(&L);
    // The "show all" entry shows only for a brush pop-up opened with it enabled.
    FDispAll->setVisible(FUseDispAll && brushes);
    FDispAll->setChecked(brushes && brushes->FShowAll);
    const TListViewType types[7] = {lvText, lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL};
    for (size_t i = 0; i < 7; ++i) {
        // Display types the list doesn't support are hidden, not disabled.
        FDisp[i]->setVisible(L.isSupported(types[i]));
        FDisp[i]->setChecked(L.FType == types[i]);
    }
    for (size_t i = 0; i < 4; ++i) {
        FPreview[i]->setVisible(FSupportPreview);
        FPreview[i]->setChecked(FPreviewHeight == TPopupPreviewHeight(i));
    }
    const int setFmt[4] = {zbStr::S_TPO_POP_REVERT_FMT, zbStr::S_TPO_POP_APPEND_FMT, zbStr::S_TPO_POP_SAVE_FMT,
                           zbStr::S_TPO_POP_REPLACE_FMT};
    for (size_t i = 0; i < 4; ++i) FSet[i]->setText(fmt2(setFmt[i], FSetWord, dots));
    std::error_code ec;
    const std::string path = SetCommands.path ? SetCommands.path() : std::string();
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    const bool exists = !path.empty() && std::filesystem::is_regular_file(path, ec);
    const bool cmds = bool(SetCommands.load);
    // Revert needs load commands, an existing file at the set's path and unsaved changes.
    FSet[0]->setEnabled(cmds && exists && L.GetModified());
    FSet[1]->setEnabled(cmds && L.CanAppendItem(&L, sel));
    FSet[2]->setEnabled(bool(SetCommands.save));
    FSet[3]->setEnabled(cmds);
}

// ---------------------------------------------------------------- glyphs

void TPresetPopupForm::resizeEvent(QResizeEvent* e)
{
    // Callers pass null to lay out again without a Qt event.
    if (e) TPopupBaseForm::resizeEvent(e);
    layoutStrip();
    update();
}

void TPresetPopupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the colour's RGB bits are used.
    p.fillRect(rect(), QColor::fromRgb(clBtnFace32 & 0x00FFFFFFu));
    // Without an appearance manager, the glyphs are not drawn.
    if (!AppearanceManager) return;
    const auto img = [](int kind, TGlyphState s) {
        return memoryGraphicDevice::imageOf(AppearanceManager->GetArrowImage(kind, s));
    };
    p.drawImage(CloseRect().topLeft(), img(6, FCloseHot ? gsActive : gsNone));
    // The menu glyph shows disabled when there is no menu.
    p.drawImage(MenuRect().topLeft(), img(1, !FMenu ? gsDisabled : FMenuHot ? gsActive : gsNone));
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // Any button pressed on the close glyph arms it; closing also needs a left release there.
    FCloseDown = CloseRect().contains(pos);
    if (e->button() == Qt::LeftButton && FMenu && MenuRect().contains(pos)) {
        FMenu->popup(mapToGlobal(MenuRect().bottomLeft()));
        // The menu opens on press and takes the mouse, so the hover highlight is cleared now.
        FMenuHot = false;
        update(MenuRect());
    }
}

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const bool hot = CloseRect().contains(pos), menuHot = FMenu && MenuRect().contains(pos);
    // The glyphs are repainted only when a hover state changes, over both glyph squares together.
    if (hot != FCloseHot || menuHot != FMenuHot) {
        FCloseHot = hot;
        FMenuHot = menuHot;
        update(CloseRect().united(MenuRect()));
    }
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e)
{
    const bool onClose = CloseRect().contains(e->position().toPoint());
    // Closing needs both the press and the release on the close glyph; the result is set to OK
    // before the pop-up closes.
    if (e->button() == Qt::LeftButton && FCloseDown && onClose) {
        FCloseDown = false;
        FPopupResult = mrOK;
        ClosePopUp();
        return;
    }
    // Releasing anywhere else disarms the close glyph.
    FCloseDown = false;
}
