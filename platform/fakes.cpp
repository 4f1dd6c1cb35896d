/*
 * Implements the in-memory registry store, clipboard and screen. Registry keys are slash-separated
 * paths in a flat map, so a key exists when it or any key below it holds values, and deleting a
 * key removes its whole subtree. The clipboard keeps each format's data, or nothing for a format
 * announced for later rendering, and fills that in from the render procedure on the first read.
 */
#include "platform/fakes.h"

namespace platform {

namespace {
// True only when key lies strictly below parent: "a/b" is under "a", but "ab" and "a" are not. The
// empty parent is the root and is above every non-empty key.
bool isUnder(const std::string& key, const std::string& parent)
{
    if (parent.empty()) return !key.empty();
    return key.size() > parent.size() && key.compare(0, parent.size(), parent) == 0 && key[parent.size()] == '/';
}
}  // namespace

std::optional<RegValue> MemoryRegistryStore::readValue(const std::string& key, const std::string& name)
{
    auto k = keys.find(key);
    if (k == keys.end()) return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

bool MemoryRegistryStore::writeValue(const std::string& key, const std::string& name, const RegValue& value)
{
    if (readOnly) return false;
    keys[key][name] = value;
    return true;
}

bool MemoryRegistryStore::deleteValue(const std::string& key, const std::string& name)
{
    auto k = keys.find(key);
    if (readOnly || k == keys.end() || !k->second.erase(name)) return false;
    // A key left with no values is dropped, because keys exist here only through their values.
    if (k->second.empty()) keys.erase(k);
    return true;
}

bool MemoryRegistryStore::keyExists(const std::string& key)
{
    if (key.empty()) return true;
    for (const auto& [k, values] : keys)
        if (k == key || isUnder(k, key)) return true;
    return false;
}

bool MemoryRegistryStore::deleteKey(const std::string& key)
{
    if (readOnly || !keyExists(key)) return false;
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == key || isUnder(it->first, key)) it = keys.erase(it);
        else ++it;
    }
    return true;
}

std::vector<std::string> MemoryRegistryStore::valueNames(const std::string& key)
{
    std::vector<std::string> names;
    auto k = keys.find(key);
    if (k != keys.end())
        for (const auto& [name, v] : k->second) names.push_back(name);
    return names;
}

std::vector<std::string> MemoryRegistryStore::subKeyNames(const std::string& key)
{
    std::set<std::string> names;
    for (const auto& [k, values] : keys) {
        if (!isUnder(k, key)) continue;
        // For key "a" and stored key "a/b/c", rest is "b/c" and the name kept is "b". The set
        // drops repeats and sorts the names.
        std::string rest = k.substr(key.empty() ? 0 : key.size() + 1);
        names.insert(rest.substr(0, rest.find('/')));
    }
    return {names.begin(), names.end()};
}

bool MemoryClipboard::hasFormat(int format)
{
    return !unavailable && format != 0 && m_formats.count(format) != 0;
}

bool MemoryClipboard::clear(TWindowHandle window)
{
    if (unavailable) return false;
    m_formats.clear();
    m_owner = window;
    return true;
}

bool MemoryClipboard::setData(TWindowHandle window, int format, const ClipBlock& data)
{
    if (unavailable || format == 0) return false;
    // With no owner the contents belong to another program or to nobody, so they are dropped
    // before this format is added. An owned clipboard keeps its other formats.
    if (!m_owner) m_formats.clear();
    m_formats[format] = data;
    m_owner = window;
    return true;
}

bool MemoryClipboard::setDelayed(TWindowHandle window, int format)
{
    if (unavailable || format == 0) return false;
    if (!m_owner) m_formats.clear();
    m_formats[format] = std::nullopt;
    m_owner = window;
    return true;
}

std::optional<ClipBlock> MemoryClipboard::data(int format)
{
    if (unavailable) return std::nullopt;
    auto it = m_formats.find(format);
    if (it == m_formats.end()) return std::nullopt;
    // An announced format is rendered once, and the result fills its slot, so later reads return
    // it without calling the procedure again. When the procedure gives nullptr, the slot stays
    // empty.
    if (!it->second) {
        if (!m_render) return std::nullopt;
        HClipBlock b = m_render(format);
        if (!b) return std::nullopt;
        it->second = std::move(*b);
    }
    return it->second;
}

void MemoryClipboard::takeOver(std::map<int, ClipBlock> contents)
{
    m_formats.clear();
    for (auto& [f, b] : contents) m_formats[f] = std::move(b);
    // A null owner marks the contents as another program's, so the next setData or setDelayed
    // starts from an empty clipboard.
    m_owner = nullptr;
}

bool FakeScreen::windowRect(TWindowHandle window, sBox& box)
{
    auto it = windows.find(window);
    if (it == windows.end()) return false;
    box = it->second;
    return true;
}

bool FakeScreen::moveWindow(TWindowHandle window, TPoint pos)
{
    auto it = windows.find(window);
    if (it == windows.end()) return false;
    it->second.x = pos.x;
    it->second.y = pos.y;
    return true;
}

}  // namespace platform
