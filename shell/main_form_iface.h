// What start-up needs of the main window (TMainForm, shell/main_form.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

class IMainForm {
public:
    virtual ~IMainForm() = default;
    // The window itself: the owner of boxes shown while no other window is active.
    virtual QWidget* widget() = 0;
    // Opens a file (TMainForm.openFile); true when a window shows it afterwards.
    virtual bool openFile(const std::string& path) = 0;
    // Comes to the front and takes the focus, restored when it was minimised.
    virtual void bringToFront() = 0;
};

// Creates the main window; called once the profile is loaded. The main window
// opens the files of the command line (zbConfig::commandLineFiles) at its
// first activation.
using TMainFormFactory = std::function<std::unique_ptr<IMainForm>()>;
