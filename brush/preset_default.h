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

// True when something is there under the name, a regular file or not: a
// set file that is a FIFO or a folder is then tried, refused by the reader
// and said like a damaged one, instead of being passed over in silence.
bool fileExists(const std::string& path);

}  // namespace presetDefault
