// The settings-profile values the tone set reads and writes: the remembered
// set file and its folder, the per-user and program folders. The shell copies
// its profile in at start-up and back out when it saves.
#pragma once

#include <string>

struct SToneProfile {
    std::string toneFile;    // the remembered tone set file
    std::string tonePath;    // its folder
    std::string presetPath;  // the per-user application-data folder
    std::string appPath;     // the program's folder
};

namespace toneProfile {

// The process-wide values.
SToneProfile& profile();

}  // namespace toneProfile
