/*
 * Keeps one process-wide table that maps clipboard format numbers to MIME types. The table starts
 * with the three standard formats and grows as private formats are registered by name. All three
 * table functions take the same mutex, so lookups and registrations from different threads see
 * whole entries. clipboard() and install() hand the clipboard service to a ServiceSlot whose
 * default is a MemoryClipboard.
 */
#include "platform/clipboard.h"

#include <mutex>

#include "platform/fakes.h"
#include "platform/scoped_install.h"

namespace platform {

namespace {

struct FormatEntry {
    int format;
    std::string name;  // registered name; empty for the standard formats
    std::string mime;
};

// The one table of clipboard formats. Registered formats take numbers from
// 0xC000 up, as on the original platform.
std::vector<FormatEntry>& formatTable()
{
    // A function-local static, so the table is built on first use and lives for the whole run.
    static std::vector<FormatEntry> t = {
        {CF_TEXT, "", "text/plain"},
        {CF_DIB, "", "image/bmp"},
        {CF_UNICODETEXT, "", "text/plain;charset=utf-16"},
    };
    return t;
}

const FormatEntry kKnownPrivate[] = {
    {0, "zbLayerAttr", "application/x-lorvane-zblayerattr"},
    {0, "zbClipBox", "application/x-lorvane-zbclipbox"},
    {0, "PNG", "image/png"},
};

std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

std::string clipboardFormatMime(int format)
{
    std::lock_guard lock(tableMutex());
    for (const auto& e : formatTable())
        if (e.format == format) return e.mime;
    return {};
}

int clipboardFormatOfMime(const std::string& mime)
{
    std::lock_guard lock(tableMutex());
    for (const auto& e : formatTable())
        if (e.mime == mime) return e.format;
    return 0;
}

int registerClipboardFormat(const std::string& name)
{
    if (name.empty()) return 0;
    std::lock_guard lock(tableMutex());
    auto& t = formatTable();
    for (const auto& e : t)
        if (!e.name.empty() && e.name == name) return e.format;
    std::string mime;
    for (const auto& k : kKnownPrivate)
        if (k.name == name) mime = k.mime;
    if (mime.empty()) {
        mime = "application/x-lorvane-";
        // Other names are lower-cased, and every byte outside a-z, 0-9, '-', '.' and '_' becomes
        // '_', so "My Fmt" ends in "my_fmt".
        for (char c : name) {
            unsigned char u = static_cast<unsigned char>(c);
            bool safe = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
            if (u >= 'A' && u <= 'Z') mime += char(u - 'A' + 'a');
            else mime += safe ? char(u) : '_';
        }
    }
    // The new number is one past the largest in the table and never below 0xC000. With only the
    // standard formats present, the first registration gets 0xC000 and the second 0xC001.
    int next = 0xC000;
    for (const auto& e : t)
        if (e.format >= next) next = e.format + 1;
    t.push_back({next, name, mime});
    return next;
}

IClipboard& clipboard() { return ServiceSlot<IClipboard, MemoryClipboard>::get(); }

std::shared_ptr<IClipboard> install(std::shared_ptr<IClipboard> impl)
{
    return ServiceSlot<IClipboard, MemoryClipboard>::exchange(std::move(impl));
}

}  // namespace platform
