// The web pages the main window opens, and the help command. The addresses
// and the site name are settings of the build (CMake cache variables); an
// empty address leaves its command disabled.
#pragma once

#include <string>

namespace zbConfig {

// This run's addresses and site name, as the build gave them.
struct SWebPages {
    std::string siteName;
    std::string homePage;
    std::string uploadPage;
    std::string onlineHelp;
};
SWebPages& webPages();

// The online help page's address.
std::string onlineHelpUrl();
// The site name the home-page command shows; the product name when the
// build gave none.
std::string siteCaptionName();

// Help: "help/index.html" under the program folder in its associated
// program; a warning with the path when it cannot be shown.
bool openHelpFile(const std::string& appPath);
// Web help: "index.html" in the program folder, and the online help page when
// that cannot be opened (a missing file included). True when either opened.
bool openWebHelp(const std::string& appPath);
// Whether Help has anything to open: the local page or an address.
bool hasWebHelp(const std::string& appPath);
// The home page and the event upload page in the browser; false without an
// address or when the desktop did not take it.
bool openHomePage();
bool openUploadPage();

}  // namespace zbConfig
