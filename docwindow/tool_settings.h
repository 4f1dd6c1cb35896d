// What the canvas tools read of the settings profile. The profile (one level
// up) installs its source; without one the tools take the defaults.
#pragma once

#include <cstdint>

struct SToolSettings {
    bool UseOldShortCut = false;  // the older table of modifier keys
    bool fillAntiAlias = false;
    bool wandAntiAlias = false;
    int32_t OtherToolCursor = 0;  // the second cursor set for the other tools
};

namespace toolSettings {

using TSource = SToolSettings (*)();
void install(TSource source);
SToolSettings get();

}  // namespace toolSettings
