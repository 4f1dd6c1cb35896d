// The playback report shown when a replay in a document window ends.
#pragma once

#include <QDialog>
#include <QImage>

#include "recording/play_report.h"

class QLabel;
class QPushButton;

class TFormEventReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormEventReport(const TEventReportParam& param, QWidget* parent = nullptr);

    QLabel* LblState = nullptr;
    QLabel* LblFileName = nullptr;
    QLabel* LblTime = nullptr;
    QLabel* LblStep = nullptr;
    QPushButton* ButtonOK = nullptr;
    QWidget* BoxIndex = nullptr;
    // The snapshot strip as the box paints it.
    QImage FIndexImage;
};

// Builds, shows modally and frees the report; false when it could not be made.
bool showEventReport(const TEventReportParam& param, QWidget* parent = nullptr);
