// Safe saving: a new file is written under a temporary name beside the target
// and renamed over it only when complete. Used by TMyFile and TFileStream.
// Every save in progress is also noted in a small record in the user's state
// folder ($XDG_STATE_HOME, else ~/.local/state), so that the next start can
// remove what a save that was killed left behind.
#pragma once

#include <string>

namespace saveFile {

// Creates the temporary file beside target (same folder, the target's mode
// when it exists), locked while it is written. Returns the descriptor (-1 on
// failure) and its name. Temporary files of target that the record names
// and no save holds any more (left by a killed save) are removed first;
// nothing the record does not name is ever removed. SIGXFSZ is ignored from
// here on, so a write past the file size limit fails instead of killing.
int createTemp(const std::string& target, std::string& tempName);
// Flushes fd, renames temp over target, then closes fd (the lock is held
// until the name is gone). On any failure the temporary file is removed and
// false returned.
bool commit(int fd, const std::string& temp, const std::string& target);
// Closes fd and removes the temporary file.
void discard(int fd, const std::string& temp);

// The record of saves in progress (empty when neither $XDG_STATE_HOME nor
// $HOME names a folder).
std::string recordPath();
// At start: removes the temporary files the record names whose save is gone
// (no process holds them) and forgets them; saves still running stay noted.
// The record is not trusted: only a regular file of this user whose name is
// a recorded target's own temporary name (TARGET.tmp-XXXXXX), in that
// target's folder as named (reached through no linked folder), is removed.
// Targets are noted with their real folder. Answers how many files were removed.
int removeRecordedLeftovers();

}  // namespace saveFile
