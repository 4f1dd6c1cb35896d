// Installs the Qt implementations of every platform interface: settings on
// the INI file, clipboard, key state, cursor, screen and message boxes.
// Call once the QApplication exists.
#pragma once

namespace platform {

class QtMessageBoxes;

// Answers the message boxes installed, so that the shell can give them its
// main window.
QtMessageBoxes& installQtPlatform();

}  // namespace platform
