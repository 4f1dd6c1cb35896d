/*
 * Holds the build's site name and web addresses in one SWebPages and opens the help and web pages
 * through shellOpen and openURL. Each address macro is empty when the build defines none. The home
 * and upload commands then answer false without calling openURL.
 */
#include "shell/web_pages.h"

#include <QFileInfo>

#include <cstdio>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "platform/zb_config.h"
#include "shell/zb_start.h"

#ifndef LORVANE_ONLINE_HELP_URL
#define LORVANE_ONLINE_HELP_URL ""
#endif
#ifndef LORVANE_HOME_PAGE_URL
#define LORVANE_HOME_PAGE_URL ""
#endif
#ifndef LORVANE_UPLOAD_PAGE_URL
#define LORVANE_UPLOAD_PAGE_URL ""
#endif
#ifndef LORVANE_SITE_NAME
#define LORVANE_SITE_NAME ""
#endif

namespace zbConfig {

SWebPages& webPages()
{
    // Built on the first call; the function returns a reference, so callers can change the values
    // for the rest of the run.
    static SWebPages pages{LORVANE_SITE_NAME, LORVANE_HOME_PAGE_URL, LORVANE_UPLOAD_PAGE_URL, LORVANE_ONLINE_HELP_URL};
    return pages;
}

std::string onlineHelpUrl() { return webPages().onlineHelp; }

std::string siteCaptionName()
{
    const std::string& name = webPages().siteName;
    // An empty build name falls back to the product name from the string table.
    return name.empty() ? zbRes::loadString(zbStr::S_PRODUCT_NAME) : name;
}

bool openHelpFile(const std::string& appPath)
{
    const std::string path = appPath + "help/index.html";
    if (shellOpen(path)) return true;
    char text[4096];
    // The resource text takes the path as its string argument; snprintf cuts the message at 4096
    // bytes.
    std::snprintf(text, sizeof text, zbRes::loadStr(zbStr::S_MAIN_HELP_FAILED), path.c_str());
    showWarning(text);
    return false;
}

bool hasWebHelp(const std::string& appPath)
{
    return QFileInfo(QString::fromStdString(appPath + "index.html")).isFile() || !onlineHelpUrl().empty();
}

bool openWebHelp(const std::string& appPath)
{
    // The online page is tried only when the local file cannot be opened, and shellOpen refuses a
    // missing file. An empty online address fails because an empty QUrl is invalid.
    return shellOpen(appPath + "index.html") || openURL(onlineHelpUrl());
}

bool openHomePage() { return !webPages().homePage.empty() && openURL(webPages().homePage); }
bool openUploadPage() { return !webPages().uploadPage.empty() && openURL(webPages().uploadPage); }

}  // namespace zbConfig
