// A small layer over libsane: the scanners the system knows and one page
// acquired from one of them as frames (platform/sane/scan_frames turns them
// into a picture). Every length the library hands back is checked against
// what was asked for, and a frame is never read past the rows that can
// reach a picture, so an endless or lying device ends the read instead of
// filling memory.
#pragma once

#include <string>
#include <vector>

#include "platform/sane/scan_frames.h"

namespace saneDevice {

struct SDeviceInfo {
    std::string name;  // what open takes
    std::string vendor, model, type;
};

enum EAcquire { acOK = 0, acCancelled = 1, acFailed = 2 };

// sane_init for its lifetime, sane_exit after (the library's configuration
// is read at init, SANE_CONFIG_DIR included).
class TSaneSession {
public:
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;

    bool ok() const { return m_ok; }
    std::vector<SDeviceInfo> devices() const;
    // One page from the device: its frames (one, or three for a three-pass
    // scan). acCancelled when the device reports cancel or no document;
    // acFailed with the library's status text in error.
    EAcquire acquire(const std::string& name, std::vector<scanFrames::SFrame>& frames, std::string& error) const;

private:
    bool m_ok = false;
};

}  // namespace saneDevice
