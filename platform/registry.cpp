/*
 * Carries TRegistry's key-relative calls to whichever IRegistryStore is installed. Every key name
 * first goes through resolve, which splits on either separator, drops empty names and rejoins with
 * '/', while value calls act on m_path, the key last opened. Integers, Booleans and doubles travel
 * as text and are parsed strictly on the way back, so trailing characters, an out-of-range number
 * or the wrong stored kind answer false without touching the output. Because registryStore() is
 * looked up on each call, installing a new store redirects every TRegistry from its next call on.
 */
#include "platform/registry.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/fakes.h"
#include "platform/registry_store.h"
#include "platform/scoped_install.h"

namespace platform {

namespace {

// Splits on either separator and drops empty names.
std::vector<std::string> splitKey(const std::string& key)
{
    std::vector<std::string> parts;
    std::string cur;
    // Either separator ends a name, and runs of them give no empty names: "a//b\c\" splits into
    // {"a", "b", "c"}.
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(std::move(cur));
            // After the move cur is in an unspecified state, so it must be cleared before it
            // collects the next name.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

std::string joinKey(const std::vector<std::string>& parts)
{
    std::string s;
    for (const auto& p : parts) {
        // The separator goes only between names, so no path has a leading '/' and the root is the
        // empty string.
        if (!s.empty()) s += '/';
        s += p;
    }
    return s;
}

// Value names are single names: no separators, not empty.
bool validName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\\/") == std::string::npos;
}

bool parseInt32(const std::string& s, int32_t& v)
{
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars does not accept a leading '+', so it is skipped here to let "+5" read as 5.
    if (*b == '+') ++b;
    int32_t r = 0;
    auto res = std::from_chars(b, e, r);
    // ptr must reach the end, so "12x" or "1.5" is refused; an out-of-range text such as
    // "3000000000" sets ec and is refused too, leaving v unchanged.
    if (res.ec != std::errc() || res.ptr != e) return false;
    v = r;
    return true;
}

bool parseDouble(const std::string& s, double& v)
{
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    double r = 0;
    auto res = std::from_chars(b, e, r);
    // from_chars reads "inf" and "nan" as well, so these are refused, matching WriteFloat's
    // refusal of non-finite values.
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(r)) return false;
    v = r;
    return true;
}

}  // namespace

// When nothing has been installed, a MemoryRegistryStore is made on first use.
IRegistryStore& registryStore() { return ServiceSlot<IRegistryStore, MemoryRegistryStore>::get(); }

std::shared_ptr<IRegistryStore> install(std::shared_ptr<IRegistryStore> impl)
{
    // Answers the store that was installed before; handing in nullptr makes the next
    // registryStore() call create a fresh default.
    return ServiceSlot<IRegistryStore, MemoryRegistryStore>::exchange(std::move(impl));
}

// Closing flushes pending changes; the result is lost here, so callers that must know should call
// CloseKey themselves.
TRegistry::~TRegistry() { CloseKey(); }

std::string TRegistry::resolve(const std::string& key) const
{
    // A relative key is appended to the current path: with m_path "a/b", "c\d" gives "a/b/c/d",
    // while "/x" gives "x". At the root, "" + "/" + key loses its leading '/' in splitKey, and an
    // empty key resolves to m_path.
    bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
    auto parts = splitKey(absolute ? key : m_path + "/" + key);
    return joinKey(parts);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    std::string path = resolve(key);
    // A key is stored with its first value; an empty created key lives only
    // in this object until then.
    if (!canCreate && !path.empty() && !registryStore().keyExists(path)) return false;
    m_path = path;
    return true;
}

bool TRegistry::CloseKey()
{
    // The path is cleared before flushing, so the object is back at the root even when the flush
    // fails.
    m_path.clear();
    return registryStore().flush();
}

bool TRegistry::KeyExists(const std::string& key) { return registryStore().keyExists(resolve(key)); }

bool TRegistry::DeleteKey(const std::string& key)
{
    std::string path = resolve(key);
    // An empty path is the root, for example "" or "/" opened from the root, and is never deleted.
    if (path.empty()) return false;
    return registryStore().deleteKey(path);
}

bool TRegistry::ValueExists(const std::string& name)
{
    // validName keeps separators out of value names, so a value call can never reach into a
    // sub-key.
    return validName(name) && registryStore().readValue(m_path, name).has_value();
}

bool TRegistry::DeleteValue(const std::string& name)
{
    return validName(name) && registryStore().deleteValue(m_path, name);
}

std::vector<std::string> TRegistry::GetValueNames() { return registryStore().valueNames(m_path); }
std::vector<std::string> TRegistry::GetKeyNames() { return registryStore().subKeyNames(m_path); }

bool TRegistry::ReadString(const std::string& name, std::string& v)
{
    if (!validName(name)) return false;
    auto r = registryStore().readValue(m_path, name);
    // The kind must match: a binary value is not read as text here, nor a text value as bytes in
    // ReadBinaryData.
    if (!r || r->kind != RegValue::Kind::Text) return false;
    v = r->data;
    return true;
}

bool TRegistry::ReadInteger(const std::string& name, int32_t& v)
{
    std::string s;
    return ReadString(name, s) && parseInt32(s, v);
}

bool TRegistry::ReadBool(const std::string& name, bool& v)
{
    int32_t i;
    if (!ReadInteger(name, i)) return false;
    // Any non-zero integer text such as "2" reads as true, while "true" is refused because it does
    // not parse as an integer.
    v = i != 0;
    return true;
}

bool TRegistry::ReadFloat(const std::string& name, double& v)
{
    std::string s;
    return ReadString(name, s) && parseDouble(s, v);
}

bool TRegistry::ReadBinaryData(const std::string& name, std::vector<uint8_t>& v)
{
    if (!validName(name)) return false;
    auto r = registryStore().readValue(m_path, name);
    if (!r || r->kind != RegValue::Kind::Binary) return false;
    v.assign(r->data.begin(), r->data.end());
    return true;
}

bool TRegistry::WriteString(const std::string& name, const std::string& v)
{
    return validName(name) && registryStore().writeValue(m_path, name, {RegValue::Kind::Text, v});
}

bool TRegistry::WriteInteger(const std::string& name, int32_t v) { return WriteString(name, std::to_string(v)); }

bool TRegistry::WriteBool(const std::string& name, bool v) { return WriteString(name, v ? "1" : "0"); }

bool TRegistry::WriteFloat(const std::string& name, double v)
{
    if (!std::isfinite(v)) return false;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
    // to_chars reports value_too_large when the text does not fit the buffer.
    if (res.ec != std::errc()) return false;
    return WriteString(name, std::string(buf, res.ptr));
}

bool TRegistry::WriteBinaryData(const std::string& name, const void* data, size_t size)
{
    // Null data is accepted only with size 0, which stores an empty binary value.
    if (!validName(name) || (!data && size)) return false;
    RegValue v{RegValue::Kind::Binary, std::string(static_cast<const char*>(data), size)};
    return registryStore().writeValue(m_path, name, v);
}

}  // namespace platform
