// The program's open and save dialogs: Qt's own (non-native) QFileDialog
// made from a file type (recording/file_types.h), with the preview pane on
// the right for the types that have one (thumbnail, picture size, update
// time, the preview check box) and, for the event-file dialogs, a check box
// below the preview. A save dialog keeps the name's extension in step with
// the chosen filter.
#pragma once

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <string>

#include "raster/geometry.h"
#include "raster/mtc.h"
#include "recording/file_types.h"

namespace platform {

// The preview pane: the 128 x 128 paint box, the two labels, the check box.
class TOpenFrame : public QWidget {
public:
    explicit TOpenFrame(QWidget* parent);
    QWidget* PaintBox1;
    QLabel* LabelSize;
    QLabel* LabelUpdateTime;
    QCheckBox* CheckBoxPreview;
    TMTC prevTC;  // 126 x 126, what the paint box shows
};

class CPrevFileDialog : public QFileDialog {
public:
    CPrevFileDialog(QWidget* parent, TOpenFilterType type, const std::string& name);

    TOpenFilterType filterType() const { return m_type; }
    TOpenFrame* frame() const { return prevFrame; }
    // The check box of the event-file dialogs (owned by the dialog).
    QCheckBox* addEventCheckBox(const QString& caption);
    // The name box's text.
    QString nameText() const;
    // 1-based index of the selected filter.
    int32_t filterIndex() const;
    void selectFilterIndex(int32_t index);

    // The user selected a file (or a folder): reloads the preview.
    void selectionChange(const QString& path);
    void SetPreviewEnabled(bool b);
    bool previewEnabled() const { return FenbPrev; }
    sSize previewSize() const { return imgSize; }

private:
    void typeChange(int32_t index);
    void followFilter();
    void loadPreview();
    void nameTyped();
    TOpenFilterType m_type;
    TOpenFrame* prevFrame = nullptr;
    QString pathPrev;
    bool FenbPrev = false;  // the labels and the paint box start disabled
    sSize imgSize{0, 0};
};

// Where the preview check box keeps its state (the shell passes the
// profile's useFilePreview); nullptr: a flag for the run, initially on.
void bindPreviewSetting(bool* setting);

// Qt's filter list for a type: "description (*.a *.b)" entries.
QStringList qtNameFilters(TOpenFilterType type);

// Where a file dialog opens: the last folder used while it exists, else the
// user's pictures folder, else home (never the folder the program was started in).
QString startFolder(const std::string* lastFolder);

// Runs a dialog of the type; true when the user confirmed (an open dialog's
// file also exists). filterIndex and folder, when given, are read before and
// written after.
bool execFileDialog(std::string& path, TOpenFilterType type, const std::string& name, int32_t* filterIndex = nullptr,
                    std::string* folder = nullptr, QWidget* parent = nullptr);
bool execOpenEventDialog(std::string& path, bool& paused, const std::string& name, int32_t* filterIndex = nullptr,
                         std::string* folder = nullptr, QWidget* parent = nullptr);
bool execSaveEventDialog(std::string& path, bool& guarded, const std::string& name, int32_t* filterIndex = nullptr,
                         std::string* folder = nullptr, QWidget* parent = nullptr);

}  // namespace platform
