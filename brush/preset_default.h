// Where a preset set's default file is looked for, the same for every set:
// the file named in the settings; else the default file in the set's folder;
// else in the folder "preset" of the per-user application data, which then
// becomes the set's folder; else the folder "preset" beside the program
// becomes the set's folder (whether or not the file is there).
#pragma once

#include <string>

namespace presetDefault {

// The file to try (empty when there is none to try). folder receives the
// set's new folder and the answer is true when the set's folder changes.
bool findDefaultFile(const std::string& namedFile, const std::string& setFolder, const std::string& presetPath,
                     const std::string& appPath, const char* defaultName, std::string& file, std::string& folder);

bool fileExists(const std::string& path);

}  // namespace presetDefault
