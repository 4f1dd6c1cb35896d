// Safe saving: a new file is written under a temporary name beside the target
// and renamed over it only when complete. Used by TMyFile and TFileStream.
#pragma once

#include <string>

namespace saveFile {

// Creates the temporary file beside target (same folder, the target's mode
// when it exists), locked while it is written. Returns the descriptor (-1 on
// failure) and its name. Temporary files of target that no save holds any
// more (left by a killed save) are removed first. SIGXFSZ is ignored from
// here on, so a write past the file size limit fails instead of killing.
int createTemp(const std::string& target, std::string& tempName);
// Flushes and closes fd, then renames temp over target. On any failure the
// temporary file is removed and false returned.
bool commit(int fd, const std::string& temp, const std::string& target);
// Closes fd and removes the temporary file.
void discard(int fd, const std::string& temp);

}  // namespace saveFile
