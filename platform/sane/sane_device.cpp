#include "platform/sane/sane_device.h"

#include <sane/sane.h>

#include <algorithm>
#include <cfenv>

namespace saneDevice {

namespace {

constexpr size_t kMaxDevices = 256;
constexpr size_t kMaxTextLen = 1024;
constexpr SANE_Int kChunk = 1 << 16;
// Reads that bring nothing in a row before the device counts as stuck.
constexpr int kMaxEmptyReads = 10000;

std::string text(SANE_String_Const s)
{
    if (!s) return {};
    size_t n = 0;
    while (n < kMaxTextLen && s[n]) ++n;
    return std::string(s, n);
}

std::string statusText(SANE_Status st) { return text(sane_strstatus(st)); }

// Scanner drivers may leave the floating-point environment changed.
struct FpuGuard {
    std::fenv_t env;
    FpuGuard() { std::fegetenv(&env); }
    ~FpuGuard() { std::fesetenv(&env); }
};

struct HandleGuard {
    SANE_Handle h = nullptr;
    ~HandleGuard()
    {
        if (!h) return;
        sane_cancel(h);
        sane_close(h);
    }
};

// One frame's bytes, up to what can reach the picture. False with the
// status when the device fails.
bool readFrame(SANE_Handle h, scanFrames::SFrame& f, SANE_Status& st)
{
    const size_t limit = scanFrames::frameByteLimit(f.params);
    std::vector<SANE_Byte> buf(static_cast<size_t>(kChunk));
    int empty = 0;
    while (f.data.size() < limit) {
        const SANE_Int want = SANE_Int(std::min<size_t>(size_t(kChunk), limit - f.data.size()));
        SANE_Int len = 0;
        st = sane_read(h, buf.data(), want, &len);
        if (st == SANE_STATUS_EOF) return true;
        if (st != SANE_STATUS_GOOD) return false;
        if (len < 0 || len > want) {
            st = SANE_STATUS_IO_ERROR;
            return false;
        }
        if (len == 0 && ++empty > kMaxEmptyReads) {
            st = SANE_STATUS_IO_ERROR;
            return false;
        }
        if (len > 0) empty = 0;
        f.data.insert(f.data.end(), buf.begin(), buf.begin() + len);
    }
    // A frame read whole ends with end-of-file, which a three-pass device
    // waits for before its next frame; the rest of a longer one cannot be
    // shown and is cancelled when the handle closes.
    SANE_Int len = 0;
    if (f.params.lines >= 0 && f.params.lines <= scanFrames::kMaxSide) sane_read(h, buf.data(), 1, &len);
    st = SANE_STATUS_GOOD;
    return true;
}

}  // namespace

TSaneSession::TSaneSession()
{
    SANE_Int version = 0;
    m_ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

TSaneSession::~TSaneSession()
{
    if (m_ok) sane_exit();
}

std::vector<SDeviceInfo> TSaneSession::devices() const
{
    std::vector<SDeviceInfo> out;
    if (!m_ok) return out;
    FpuGuard fpu;
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (size_t i = 0; i < kMaxDevices && list[i]; ++i) {
        const SANE_Device* d = list[i];
        SDeviceInfo info{text(d->name), text(d->vendor), text(d->model), text(d->type)};
        if (!info.name.empty()) out.push_back(std::move(info));
    }
    return out;
}

EAcquire TSaneSession::acquire(const std::string& name, std::vector<scanFrames::SFrame>& frames,
                               std::string& error) const
{
    frames.clear();
    error.clear();
    if (!m_ok) return acFailed;
    FpuGuard fpu;
    HandleGuard dev;
    SANE_Status st = sane_open(name.c_str(), &dev.h);
    if (st != SANE_STATUS_GOOD) {
        dev.h = nullptr;
        error = statusText(st);
        return acFailed;
    }
    // One frame, or one per colour of a three-pass scan.
    for (int pass = 0; pass < 3; ++pass) {
        st = sane_start(dev.h);
        if (st == SANE_STATUS_CANCELLED || st == SANE_STATUS_NO_DOCS) return acCancelled;
        if (st != SANE_STATUS_GOOD) break;
        SANE_Parameters p{};
        st = sane_get_parameters(dev.h, &p);
        if (st != SANE_STATUS_GOOD) break;
        scanFrames::SFrame f;
        f.params = {int32_t(p.format), p.last_frame != SANE_FALSE, p.bytes_per_line, p.pixels_per_line, p.lines,
                    p.depth};
        if (scanFrames::checkParams(f.params) != scanFrames::srOK) {
            st = SANE_STATUS_INVAL;
            break;
        }
        if (!readFrame(dev.h, f, st)) {
            if (st == SANE_STATUS_CANCELLED) return acCancelled;
            break;
        }
        frames.push_back(std::move(f));
        if (frames.back().params.lastFrame) return acOK;
    }
    if (st == SANE_STATUS_GOOD) st = SANE_STATUS_INVAL;  // a fourth frame was announced
    error = statusText(st);
    frames.clear();
    return acFailed;
}

}  // namespace saneDevice
