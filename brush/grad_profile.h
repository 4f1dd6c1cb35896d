// The settings-profile values the gradient set reads and writes: the common
// gradient attributes, the remembered set file and folders, and the current
// drawing colours. The shell copies its profile in at start-up and back out
// when it saves; tests set the values they need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/colour.h"

class IGradMngr;

struct SGradProfile {
    // Low bytes carry eGradType, eGradMap and eGradRep.
    int32_t gradType = 0;
    int32_t gradMap = 0;
    int32_t gradRep = 0;
    int32_t gradRepCnt = 1;
    std::string gradFile;    // the remembered set file
    std::string gradPath;    // its folder
    std::string presetPath;  // the per-user application-data folder
    std::string appPath;     // the program's folder
    sBGRA colorFG{{0, 0, 0, 255}};
    sBGRA colorBG{{255, 255, 255, 255}};
};

namespace gradProfile {

// The process-wide values.
SGradProfile& profile();

// A gradient set (no special gradient) holding the remembered set file,
// else the default one, else the built-in gradients; for windows that hold
// the set without its class (whose header clashes with Qt's keywords).
std::unique_ptr<IGradMngr> makeDefaultSet();

}  // namespace gradProfile
