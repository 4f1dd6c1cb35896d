#include "controls/preset_popup.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "controls/appearance_manager.h"
#include "controls/preset_lists.h"
#include "controls/system_colors.h"
#include "platform/qt/memory_graphic_device.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

using namespace Appearance;

namespace {

constexpr int kGlyph = 14;
QString qstr(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

}  // namespace

TPresetPopupForm::TPresetPopupForm(QWidget* parent) : TPopupBaseForm(parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(214, 114);
    setMouseTracking(true);
    buildMenu();
}

TPresetPopupForm::~TPresetPopupForm() = default;

QRect TPresetPopupForm::CloseRect() const { return QRect(width() - 2 - kGlyph, 2, kGlyph, kGlyph); }
QRect TPresetPopupForm::MenuRect() const { return QRect(width() - 2 - kGlyph, 20, kGlyph, kGlyph); }

void TPresetPopupForm::setList(TzBListView* list)
{
    FListView = list;
    FOldIndex = list->GetSelectIndex();
    resizeEvent(nullptr);
    list->UpdateDisplayPosition(true);
}

TPresetPopupForm* TPresetPopupForm::createPenMethodPopup(QWidget* owner, CPenMethodMngr* manager)
{
    if (!manager || manager->Count() == 0) return nullptr;
    auto* f = new TPresetPopupForm(owner);
    f->resize(f->width(), f->height() + 96);
    auto* L = new TPenMethodListView(f);
    L->SetSupportCommand(lvcBit(lvcSelect) | lvcBit(lvcEditDialog));
    L->SetShowAll(true);
    L->Attach(manager);
    L->SetDisplayType(lvListS);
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
    if (alias) L->SetAlias(*alias, false);
    L->SetDisplayType(lvIconM);
    if (L->IsValidIndex(selectIndex)) L->SetSelectIndex(selectIndex);
    f->setList(L);
    return f;
}

void TPresetPopupForm::buildMenu()
{
    FMenu = new QMenu(this);
    const struct {
        int id;
        TListViewType type;
    } disp[] = {{zbStr::S_TPO_POP_TEXT, lvText},   {zbStr::S_TPO_POP_ICONS, lvIconS}, {zbStr::S_TPO_POP_ICONM, lvIconM},
                {zbStr::S_TPO_POP_ICONL, lvIconL}, {zbStr::S_TPO_POP_LISTS, lvListS}, {zbStr::S_TPO_POP_LISTM, lvListM},
                {zbStr::S_TPO_POP_LISTL, lvListL}};
    QAction* dup = FMenu->addAction(qstr(zbStr::S_TPO_POP_DUPLICATE));
    connect(dup, &QAction::triggered, this, [this] {
        if (FListView) FListView->DuplicateItem(FListView->GetItemCount(), FListView->GetSelectIndex(), true);
    });
    QAction* edit = FMenu->addAction(qstr(zbStr::S_TPO_POP_EDIT));
    connect(edit, &QAction::triggered, this, [this] {
        if (FListView) FListView->EditItemValue(FListView->GetSelectIndex());
    });
    FMenu->addSeparator();
    for (const auto& d : disp) {
        QAction* a = FMenu->addAction(qstr(d.id));
        a->setCheckable(true);
        const TListViewType t = d.type;
        connect(a, &QAction::triggered, this, [this, t] {
            if (FListView) FListView->SetDisplayType(t);
        });
    }
    connect(FMenu, &QMenu::aboutToShow, this, [this, dup, edit, disp] {
        if (!FListView) return;
        const int32_t sel = FListView->GetSelectIndex();
        dup->setEnabled(FListView->CanDuplicateItem(FListView->GetItemCount(), FListView, sel));
        edit->setEnabled(FListView->CanEditItem(sel));
        const QList<QAction*> acts = FMenu->actions();
        for (size_t i = 0; i < std::size(disp); ++i) {
            QAction* a = acts[qsizetype(3 + i)];
            a->setVisible(FListView->isSupported(disp[i].type));
            a->setChecked(FListView->FType == disp[i].type);
        }
    });
}

void TPresetPopupForm::resizeEvent(QResizeEvent* e)
{
    if (e) TPopupBaseForm::resizeEvent(e);
    if (FListView) FListView->setGeometry(0, 0, width() - kGlyph - 4, height());
}

void TPresetPopupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(clBtnFace32 & 0x00FFFFFFu));
    if (!AppearanceManager) return;
    const auto img = [](int kind, TGlyphState s) {
        return memoryGraphicDevice::imageOf(AppearanceManager->GetArrowImage(kind, s));
    };
    p.drawImage(CloseRect().topLeft(), img(6, FCloseHot ? gsActive : gsNone));
    p.drawImage(MenuRect().topLeft(), img(1, gsNone));
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    FCloseDown = CloseRect().contains(pos);
    if (e->button() == Qt::LeftButton && MenuRect().contains(pos))
        FMenu->popup(mapToGlobal(MenuRect().bottomLeft()));
}

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e)
{
    const bool hot = CloseRect().contains(e->position().toPoint());
    if (hot != FCloseHot) {
        FCloseHot = hot;
        update(CloseRect());
    }
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e)
{
    const bool onClose = CloseRect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton && FCloseDown && onClose) {
        FCloseDown = false;
        FPopupResult = mrOK;
        ClosePopUp();
        return;
    }
    FCloseDown = false;
}
