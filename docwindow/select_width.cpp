/*
 * Expands or contracts the active selection by a width in pixels asked for in a small modal
 * dialog. runCommand checks that the window has a paper and accepts the edit. Then, inside
 * guarded, it shows the dialog through the caller's show function and calls selectExpand or
 * selectContract with the active layer and mask indexes. The dialog's slider and number follow
 * each other, and askSelectWidth seeds the width and rounds it back. guarded turns out-of-memory
 * and other standard exceptions into a warning and false.
 */
#include "docwindow/select_width.h"

#include <cmath>
#include <exception>
#include <new>

#include <QPushButton>

#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "document/select_ext.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace DlgSelExt {

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

bool runCommand(TDrawWindow& w, const TShowModal& show, bool expand)
{
    TPaper* p = w.paper();
    if (!p || !w.canAcceptEditCmd(true, false, true)) return false;
    return guarded([&] {
        int32_t n = 1;
        if (!askSelectWidth(n, str(expand ? zbStr::S_SELEXT_EXPAND : zbStr::S_SELEXT_CONTRACT), show)) return false;
        const int32_t idx = p->ActiveLayer(), m = p->getActiveMaskIndex();
        return expand ? selectExpand(*p, idx, m, n, 0, true) : selectContract(*p, idx, m, n, 0, true);
    });
}

}  // namespace

TFormSelExt::TFormSelExt(QWidget* parent) : TDialogBaseForm(parent)
{
    resize(280, 110);
    // The width runs from kWidthMin to kWidthMax and defaults to 1.
    NumValue.SetValues(nullptr, 1, float(kWidthMin), float(kWidthMax));
    NumValue.SetValueDefault(1);
    NumValue.SetValueCenter(16);
    StaticValue = new QLabel(str(zbStr::S_SELEXT_WIDTH), this);
    StaticValue->setGeometry(8, 12, 70, 20);
    EdtValue = new TNumEdit(this);
    EdtValue->setGeometry(80, 10, 80, 22);
    EdtValue->SetFormatString(QStringLiteral("%1.0f"));
    EdtValue->SetAlignment(Qt::AlignRight);
    EdtValue->SetAssociate(&NumValue);
    StaticValue->setBuddy(EdtValue);
    StaticValueUnit = new QLabel(str(zbStr::S_SELEXT_PX), this);
    StaticValueUnit->setGeometry(166, 12, 40, 20);
    TrackValue = new TGraphicTrackbar(this);
    TrackValue->setGeometry(8, 40, 264, 20);
    TrackValue->SetPosition(NumValue.GetPosition());
    // The slider and the number follow each other.
    TrackValue->OnChange = [this](TGraphicTrackbar*) {
        // Updates the number only when it differs, so the two handlers do not call each other
        // endlessly.
        if (std::abs(NumValue.GetPosition() - TrackValue->GetPosition()) > 1e-6f)
            NumValue.SetPosition(TrackValue->GetPosition());
    };
    NumValue.OnChange = [this](TNumMngr*) { TrackValue->SetPosition(NumValue.GetPosition()); };
    placeButtonsBottomRight();
}

TFormSelExt::~TFormSelExt()
{
    // Both handlers capture this, so they are cleared before the form goes away.
    NumValue.OnChange = nullptr;
    TrackValue->OnChange = nullptr;
}

bool askSelectWidth(int32_t& width, const QString& caption, const TShowModal& show)
{
    TFormSelExt dlg;
    dlg.setWindowTitle(caption);
    dlg.NumValue.SetValue(float(width));
    // A null show function, or any result other than mrOK, leaves width unchanged.
    if (!show || show(&dlg) != mrOK) return false;
    // Rounds to nearest: 3.5 gives 4, 3.4 gives 3.
    width = int32_t(std::trunc(dlg.NumValue.Value() + 0.5f));
    return true;
}

bool guarded(const std::function<bool()>& fn)
{
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_CM_OUT_OF_MEMORY));
    } catch (const std::exception&) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_CM_EXCEPTION));
    }
    return false;
}

bool doSelectExpand(TDrawWindow& w, const TShowModal& show) { return runCommand(w, show, true); }
bool doSelectContract(TDrawWindow& w, const TShowModal& show) { return runCommand(w, show, false); }

}  // namespace DlgSelExt
