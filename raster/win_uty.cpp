/*
 * Implements the key, window and clipboard helpers on top of the platform screen and clipboard
 * objects. Each clipboard call rejects format 0 or absent data before touching the clipboard and
 * turns any failure into false or nullptr. A block made by streamToGlobal passes to the clipboard
 * through setClipboardHandle, which takes ownership only on success.
 */
#include "raster/win_uty.h"

#include <exception>

#include "platform/screen.h"
#include "platform/virtual_keys.h"
#include "raster/ex_utils.h"
#include "raster/stream.h"

namespace winUty {

bool arrowKeyToDelta(int vk, TPoint* d)
{
    // Indexed by vk - VK_LEFT, so the four keys must be consecutive in left, up, right, down
    // order; VK_UP gives index 1, (0, -1).
    static const TPoint kDelta[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    if (vk < VK_LEFT || vk > VK_DOWN) return false;
    if (d) *d = kDelta[vk - VK_LEFT];
    return true;
}

bool fitWindowToScreen(platform::TWindowHandle window, TPoint& pos)
{
    auto& scr = platform::screen();
    sBox win;
    if (!scr.windowRect(window, win)) return false;
    // pos holds the current place before clamping, so a failed clamp still leaves it at the
    // window's own position.
    pos = {win.x, win.y};
    sBox frame = scr.virtualScreen();
    // Only the size falls back; the frame keeps the origin the virtual screen reported.
    if (frame.w == 0 || frame.h == 0) {
        sSize prim = scr.primaryScreenSize();
        frame.w = prim.x;
        frame.h = prim.y;
    }
    sBox moved = win;
    if (!exUtils::clampBoxIntoBox(moved, frame)) return false;
    pos = {moved.x, moved.y};
    return moved.x != win.x || moved.y != win.y;
}

bool hasClipboardFormat(platform::TWindowHandle, int format)
{
    return format != 0 && platform::clipboard().hasFormat(format);
}

bool emptyClipboard(platform::TWindowHandle window, bool force)
{
    auto& cb = platform::clipboard();
    // A null window skips the owner check and always clears.
    if (!force && window && cb.owner() == window) return false;
    return cb.clear(window);
}

bool setClipboardDelayed(platform::TWindowHandle window, int format)
{
    if (format == 0) return false;
    return platform::clipboard().setDelayed(window, format);
}

platform::HClipBlock streamToGlobal(TStream& stream, int64_t size)
{
    // Rejected before allocating, so no block exists on these returns.
    if (size <= 0 || size > INT32_MAX) return nullptr;
    try {
        auto block = std::make_unique<platform::ClipBlock>(size_t(size), uint8_t(0));
        if (!stream.ReadBuffer(block->data(), size)) return nullptr;
        return block;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool setClipboardHandle(platform::TWindowHandle window, int format, platform::HClipBlock& handle)
{
    if (format == 0 || !handle) return false;
    if (!platform::clipboard().setData(window, format, *handle)) return false;
    // Reset only after the clipboard accepted the data; on failure the caller still owns the
    // block.
    handle.reset();
    return true;
}

bool readClipboard(platform::TWindowHandle, int format, const TClipReadProc& callback)
{
    if (format == 0 || !callback) return false;
    auto data = platform::clipboard().data(format);
    // Empty data cannot be locked on the original platform either.
    if (!data || data->empty()) return false;
    return callback(data->data(), data->size());
}

}  // namespace winUty
