// The web pages the main window opens, and the help command.
#pragma once

#include <string>

namespace zbConfig {

// The online help page's address (a setting of the build).
std::string onlineHelpUrl();

// Help: "index.html" in the program folder, and the online help page when
// that cannot be opened (a missing file included). True when either opened.
bool openWebHelp(const std::string& appPath);

}  // namespace zbConfig
