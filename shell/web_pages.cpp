#include "shell/web_pages.h"

#include "shell/zb_start.h"

#ifndef LORVANE_ONLINE_HELP_URL
#define LORVANE_ONLINE_HELP_URL "https://www.tamblewick.example/lorvane/help/"
#endif

namespace zbConfig {

std::string onlineHelpUrl() { return LORVANE_ONLINE_HELP_URL; }

bool openWebHelp(const std::string& appPath)
{
    return shellOpen(appPath + "index.html") || openURL(onlineHelpUrl());
}

}  // namespace zbConfig
