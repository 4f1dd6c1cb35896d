// The playback report shown when a replay in a document window ends.
#pragma once

#include <QImage>

#include "controls/base_forms.h"
#include "recording/play_report.h"

class QLabel;

// An OK-only dialog: Esc closes it through OK.
class TFormEventReport : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFormEventReport(const TEventReportParam& param, QWidget* parent = nullptr);

    QLabel* LblState = nullptr;
    QLabel* LblFileName = nullptr;
    QLabel* LblTime = nullptr;
    QLabel* LblStep = nullptr;
    QWidget* BoxIndex = nullptr;
    // The snapshot strip as the box paints it.
    QImage FIndexImage;
};

// Builds, shows modally and frees the report; false when it could not be made.
bool showEventReport(const TEventReportParam& param, QWidget* parent = nullptr);
