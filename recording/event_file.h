// The recorded event stream on disk: the event section at the end of the
// native document file and the event files (.le5 written; .le5, .le4, .le3
// and .les read), an optional thumbnail chunk followed by one section.
//
// Form A: an LEVP chunk, then one LBEV chunk per stream segment, each packed.
// Form B: one LEVS chunk holding the stream unpacked. Both are read; the
// writers make form A unless asked for form B.
//
// The stream bytes are opaque here. A section's stated sizes are checked
// against the file and the manager's limits before anything is allocated;
// what was appended before a damaged chunk stays, with the play position set
// to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/geometry.h"

class TStream;
class TPaper;
class TMTC;
class CEventMngr;

namespace progDlg {
class TProgressDlg;
}

namespace eventFile {

enum : int {
    EF_FORM_B_FLAGS = 15,
    EF_NO_MANAGER = 40,
    EF_SHORT_LOAD = 41,
    EF_NOTHING = 42,
    EF_SEGMENT_READ = 43,
    EF_SEGMENT_LEN = 44,
    EF_SHORT_APPEND = 45,
};

constexpr uint32_t kSectionHeadBytes = 56;  // LEVP
constexpr uint32_t kSequenceHeadBytes = 40;  // LEVS
constexpr uint32_t kBlockHeadBytes = 28;     // LBEV
constexpr uint32_t kStreamVersion = 0x31;

// Form A of the paper's stream; version -1 (or outside 0..0x31) writes 0x31,
// flags -1 writes 0.
int writeEventPackets(TStream& s, TPaper& paper, int32_t version, int32_t flags, progDlg::TProgressDlg* progress);
// Form B.
int WriteEventSequence(TStream& s, TPaper& paper);

// Form A with the defaults; on failure the stream is cut back.
int SaveEventSection(TStream& s, TPaper& paper, progDlg::TProgressDlg* progress);
// Either form at the stream position (one leading LTNL chunk is skipped);
// end: the file size.
int ReadEventSection(TStream& s, int64_t end, TPaper& paper, progDlg::TProgressDlg* progress);
int ReadEventSection(TStream& s, int64_t end, CEventMngr* em, progDlg::TProgressDlg* progress);
// The same; on failure the stream goes back to where it was.
int LoadEventSection(TStream& s, int64_t end, TPaper& paper, progDlg::TProgressDlg* progress);

// Recording goes on after the played (fromFile false) or loaded (fromFile
// true) events. A guarded stream is not recorded on; when the manager cannot
// switch, the user is told once. False when recording stopped.
bool continueEventRecording(TPaper& paper, bool fromFile);
// After a section failed: no events, recording stopped.
void dropEvents(TPaper& paper);

// The paper's stream closed with the end packet into an event file (saved
// beside and renamed over the target), the end packet taken off again.
bool SaveEventFile(const std::string& fileName, TPaper& paper, bool thumbnail, bool formA, int32_t version,
                   int32_t flags);
int LoadEventFile(const std::string& fileName, TPaper& paper);
int LoadEventFile(const std::string& fileName, CEventMngr* em);
// Makes this reader the one the player's start loads files with; the shell
// calls it once at start-up.
void installPlayFileLoader();
// The thumbnail of an event file and the paper size of its section.
int ReadEventFileThumbnail(const std::string& fileName, std::unique_ptr<TMTC>& out, sSize* paperSize);

}  // namespace eventFile
