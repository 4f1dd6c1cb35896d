// Plays a document window's recorded stream onto a fresh paper and compares
// layers and masks with the live document.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "recording/event_mngr.h"
#include "tests/recording/event_player_fixture.h"

namespace dwtest {

// makeTransform: the free transform the replaying paper makes (none when empty).
inline bool replaysTheSame(TPaper& paper, std::string& why,
                           const std::function<TSelectTransform*(TPaper&)>& makeTransform = {})
{
    using namespace playertest;
    // Saves the recorded event bytes and unit count first, then captures the live document state
    // that the replay must reproduce.
    const SavedStream s = saveStream(*paper.eventMngr);
    const paperhistory::Snapshot live = paperhistory::snapshot(paper, false, true);
    PaperUnderTest play;
    // A failed make() returns false without setting why, so the caller then prints an empty
    // reason.
    if (!play.make()) return false;
    // The replaying window is marked as playing and gets the caller's transform factory. When
    // makeTransform is empty, it gets an empty function.
    play.window.playing = true;
    play.window.make = makeTransform;
    TMemoryStream ms;
    ms.Write(s.bytes.data(), int64_t(s.bytes.size()));
    ms.SetPosition(0);
    CEventMngr& m = *play.paper->eventMngr;
    // Loading must consume exactly the saved byte count. A shorter load, or a start status other
    // than ersOK, counts as a stream that does not start.
    if (m.loadData(ms, int32_t(s.bytes.size()), int32_t(s.units)) != s.bytes.size() ||
        m.startPlayingLoaded() != ersOK) {
        why = "the stream does not start";
        return false;
    }
    play.paper->startPaintModeZB5();
    eEvPlayStat r = epsContinue;
    // Plays one event per step while the player reports epsContinue. The 100000-step cap stops a
    // replay that never ends, and such a run still fails below because r is not epsEnd.
    for (int n = 0; r == epsContinue && n < 100000; ++n) r = m.playEventSingle();
    if (r != epsEnd) {
        why = "replay ended with " + std::to_string(r);
        return false;
    }
    const paperhistory::Snapshot back = paperhistory::snapshot(*play.paper, false, true);
    if (back == live) return true;
    // On a mismatch, why carries both summaries, so the failing test shows the live and replayed
    // state together.
    why = "live:\n" + live.summary + "\nreplayed:\n" + back.summary;
    return false;
}

inline bool replaysTheSame(TDrawWindow* w, std::string& why,
                           const std::function<TSelectTransform*(TPaper&)>& makeTransform = {})
{
    return replaysTheSame(*w->paper(), why, makeTransform);
}

inline void expectReplays(TDrawWindow* w)
{
    std::string why;
    // EXPECT rather than ASSERT: a mismatch is reported with its reason and the calling test goes
    // on.
    EXPECT_TRUE(replaysTheSame(w, why)) << why;
}

}  // namespace dwtest
