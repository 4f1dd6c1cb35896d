// Window helpers: arrow keys, keeping a window on the screen, and the
// clipboard calls the program's clipboard exchange builds its formats on.
// The clipboard calls report every failure as false or nullptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/clipboard.h"
#include "platform/window_handle.h"
#include "raster/geometry.h"

class TStream;

namespace winUty {

// The virtual keys 37..40 (left, up, right, down) give (-1, 0), (0, -1),
// (1, 0), (0, 1) in d (when given) and true; other keys false, d untouched.
bool arrowKeyToDelta(int vk, TPoint* d);

// The nearest position at which the window lies wholly inside the virtual
// screen (the primary screen's size where the virtual size is 0), in pos;
// true when it differs from the window's position. A window larger than the
// screen, or unknown, stays where it is (false).
bool fitWindowToScreen(platform::TWindowHandle window, TPoint& pos);

bool hasClipboardFormat(platform::TWindowHandle window, int format);
// Empties the clipboard; without force refused (false) when window already
// owns it.
bool emptyClipboard(platform::TWindowHandle window, bool force);
// Announces a format whose data is rendered when asked for.
bool setClipboardDelayed(platform::TWindowHandle window, int format);
// size bytes of the stream, from its position, in a new zero-filled block;
// nullptr (nothing allocated) when size <= 0, memory is short or the stream
// holds fewer bytes.
platform::HClipBlock streamToGlobal(TStream& stream, int64_t size);
// Puts the block on the clipboard. True when taken: handle is then empty (the
// clipboard owns the data). False for format 0 or no block; the caller keeps it.
bool setClipboardHandle(platform::TWindowHandle window, int format, platform::HClipBlock& handle);
// Calls callback with the data of the format (address and byte count) and
// answers its result; false for format 0, an absent format or empty data.
using TClipReadProc = std::function<bool(const uint8_t* data, size_t size)>;
bool readClipboard(platform::TWindowHandle window, int format, const TClipReadProc& callback);

}  // namespace winUty
