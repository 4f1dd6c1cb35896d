// The system clipboard as the core uses it: data blocks by format number.
// Format numbers are small integers mapped to MIME types in one table
// (clipboardFormatMime); the program's private formats are registered by name
// (registerClipboardFormat). Each call stands alone (no open/close pairs).
// Ownership follows the original platform: the window that empties or sets the
// clipboard owns it until another window or program replaces its contents.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_handle.h"

namespace platform {

enum : int { CF_TEXT = 1, CF_DIB = 8, CF_UNICODETEXT = 13 };

// The MIME type of a format number; empty for 0 and unknown numbers.
std::string clipboardFormatMime(int format);
// The format number of a MIME type; 0 when the table has none.
int clipboardFormatOfMime(const std::string& mime);
// Registers a private format by name and answers its number (the same number
// for the same name for the whole run; 0 for an empty name). Known names
// ("zbLayerAttr", "zbClipBox") have fixed MIME types; others become
// application/x-lorvane-<lower-case name>.
int registerClipboardFormat(const std::string& name);

// A block of clipboard data (the original platform's global memory block).
using ClipBlock = std::vector<uint8_t>;
using HClipBlock = std::unique_ptr<ClipBlock>;

// Renders the data of a format announced without data; nullptr when it cannot.
using TClipRenderProc = std::function<HClipBlock(int format)>;

class IClipboard {
public:
    using Interface = IClipboard;
    virtual ~IClipboard() = default;

    virtual bool hasFormat(int format) = 0;
    // The window that owns the clipboard now; nullptr when another program or
    // nobody owns it.
    virtual TWindowHandle owner() = 0;
    // Empties the clipboard; window becomes the owner.
    virtual bool clear(TWindowHandle window) = 0;
    // Adds the data of a format. When window (or any window of the program)
    // owns the clipboard the other formats stay; otherwise the clipboard holds
    // only this format afterwards. window becomes the owner.
    virtual bool setData(TWindowHandle window, int format, const ClipBlock& data) = 0;
    // Announces a format whose data the render procedure gives when asked.
    virtual bool setDelayed(TWindowHandle window, int format) = 0;
    // The data of a format; nothing when absent.
    virtual std::optional<ClipBlock> data(int format) = 0;
    virtual void setRenderProc(TClipRenderProc proc) = 0;
};

// The installed implementation (by default a clipboard inside this process).
IClipboard& clipboard();
std::shared_ptr<IClipboard> install(std::shared_ptr<IClipboard> impl);

}  // namespace platform
