// The palette bound to a window that replays a recorded stream, paused at
// its start with no wait between steps (the playback tests step it).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "docwindow/draw_window_replay.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tool_form.h"

namespace playbacktest {

inline ::testing::AssertionResult startPausedReplay(TToolForm& tool, TDrawWindow& rw, TEventReplay& r,
                                                    const std::string& path)
{
    rw.resize(200, 160);
    rw.show();
    if (r.openLES(path, false) != ersOK) return ::testing::AssertionFailure() << "cannot replay " << path;
    r.pauseEventPlay(true);
    paletteProfile::get().eventWait() = 0;
    tool.SetWindow(&rw);
    return ::testing::AssertionSuccess();
}

}  // namespace playbacktest
