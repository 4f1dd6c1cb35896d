// The width dialog of the selection's grow and shrink commands, and the two
// commands: each asks the window's edit gate, asks a width (1..32 pixels),
// then grows or shrinks the active mask by it as one recorded, undoable edit.
#pragma once

#include <cstdint>
#include <functional>

#include <QLabel>
#include <QString>

#include "controls/base_forms.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"

class TDrawWindow;

namespace DlgSelExt {

// Shows a dialog modally and answers its modal result (1 OK).
using TShowModal = std::function<int(QDialog*)>;

class TFormSelExt : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormSelExt(QWidget* parent = nullptr);
    ~TFormSelExt() override;

    TNumMngr NumValue;
    QLabel* StaticValue;
    TNumEdit* EdtValue;
    QLabel* StaticValueUnit;
    TGraphicTrackbar* TrackValue;
};

// Shows the width; on OK the width becomes the value rounded.
bool askSelectWidth(int32_t& width, const QString& caption, const TShowModal& show);

// The commands on the window's active layer and mask. Out of memory and
// other failures inside are caught and warned about; the answer is then
// false.
bool doSelectExpand(TDrawWindow& w, const TShowModal& show);
bool doSelectContract(TDrawWindow& w, const TShowModal& show);

// Runs fn; a memory shortage or another exception is warned about with the
// paper's two texts and answers false.
bool guarded(const std::function<bool()>& fn);

}  // namespace DlgSelExt
