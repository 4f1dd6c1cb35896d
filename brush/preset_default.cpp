/*
 * Implements the default-file search and the existence test that loadDefault uses.
 */
#include "brush/preset_default.h"

#include <filesystem>

#include "raster/vcl_util.h"

namespace presetDefault {

bool fileExists(const std::string& p)
{
    // The error_code form makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::exists(p, ec);
}

bool findDefaultFile(const std::string& namedFile, const std::string& setFolder, const std::string& presetPath,
                     const std::string& appPath, const char* defaultName, std::string& file, std::string& folder)
{
    // Each step sets file before testing it, so on return file holds the last candidate tried.
    // folder is written only when the answer is true, and an empty folder or path skips its step.
    file = namedFile;
    if (fileExists(file)) return false;
    file = vclUtil::joinPath(setFolder, defaultName);
    if (!setFolder.empty() && fileExists(file)) return false;
    const std::string userDir = vclUtil::joinPath(presetPath, "preset");
    file = vclUtil::joinPath(userDir, defaultName);
    if (!presetPath.empty() && fileExists(file)) {
        folder = userDir;
        return true;
    }
    const std::string appDir = vclUtil::joinPath(appPath, "preset");
    file = vclUtil::joinPath(appDir, defaultName);
    if (appPath.empty()) return false;
    folder = appDir;
    return true;
}

}  // namespace presetDefault
