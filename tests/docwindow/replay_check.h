// Plays a document window's recorded stream onto a fresh paper and compares
// the layers and masks with the window's: the check the window tests share.
#pragma once

#include <string>

#include "docwindow/draw_window.h"
#include "recording/event_mngr.h"
#include "tests/recording/event_player_fixture.h"

namespace dwtest {

// Plays the window's stream onto a fresh paper: the same layers and masks.
inline bool replaysTheSame(TDrawWindow* w, std::string& why)
{
    using namespace playertest;
    const SavedStream s = saveStream(*w->paper()->eventMngr);
    const paperhistory::Snapshot live = paperhistory::snapshot(*w->paper(), false, true);
    PaperUnderTest play;
    if (!play.make()) return false;
    play.window.playing = true;
    TMemoryStream ms;
    ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
    ms.SetPosition(0);
    CEventMngr& m = *play.paper->eventMngr;
    if (m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)) != s.bytes.size() ||
        m.startPlayingLoaded() != ersOK) {
        why = "the stream does not start";
        return false;
    }
    play.paper->startPaintModeZB5();
    eEvPlayStat r = epsContinue;
    for (int n = 0; r == epsContinue && n < 100000; ++n) r = m.playEventSingle();
    if (r != epsEnd) {
        why = "replay ended with " + std::to_string(r);
        return false;
    }
    const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
    if (back == live) return true;
    why = "live:\n" + live.summary + "\nreplayed:\n" + back.summary;
    return false;
}

}  // namespace dwtest
