// A placeholder for the main window until the real one exists: an empty
// top-level window with the product name as its caption that lists the files
// it was asked to open. It cannot open documents: each name goes to the debug
// output, and it answers true when the file exists. It keeps its placement in
// the profile like the main window will. In a batch mode nothing can be
// replayed, so the run ends at once with the status of a failed open (10).
#pragma once

#include <QListWidget>
#include <QWidget>

#include "shell/main_form_iface.h"

class TStandInMainForm : public QWidget, public IMainForm {
    Q_OBJECT
public:
    TStandInMainForm();
    ~TStandInMainForm() override;

    QWidget* widget() override { return this; }
    bool openFile(const std::string& path) override;
    void bringToFront() override;

    // Stores the window's placement into the profile (savePosition).
    void savePosition();
    QListWidget* fileList() { return m_list; }

private:
    void doFirstActivate();
    QListWidget* m_list;
};
