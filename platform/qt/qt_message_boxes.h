// The warning, information and confirmation boxes on QMessageBox.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/message_box.h"

namespace platform {

class QtMessageBoxes : public IMessageBoxes {
public:
    // The owner of boxes shown while no window of the program is active.
    void setMainWindow(QWidget* main) { m_main = main; }

    void warning(const std::string& text, TWindowHandle parent, const std::string& caption) override;
    void information(const std::string& text, const std::string& caption) override;
    int confirm(const std::string& text, const std::string& caption, TMsgDlgButtons buttons) override;

private:
    QWidget* defaultParent() const;
    QPointer<QWidget> m_main;
};

}  // namespace platform
