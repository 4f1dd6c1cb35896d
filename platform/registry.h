// TRegistry: a settings object positioned on one key of the per-user store
// (platform/registry_store.h). Key names may use '\' or '/' as separators; a
// name starting with a separator is taken from the root, others from the
// current key.
// One stored form per type: integers as decimal text, Booleans as 0/1,
// floating-point values as decimal text, strings as text, binary records as
// bytes. A value missing, or stored in a form that does not parse as the type
// asked for, answers false and leaves the output untouched. Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The program's own key under the user's root.
inline constexpr const char* kProgramRegistryKey = "\\Software\\Tamblewick\\Lorvane5";

class TRegistry {
public:
    TRegistry() = default;
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens the key; without canCreate only a key that exists. True when open.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }
    // Back to the root; writes pending changes through and answers whether
    // they were stored.
    bool CloseKey();
    const std::string& CurrentPath() const { return m_path; }

    bool KeyExists(const std::string& key);
    bool DeleteKey(const std::string& key);
    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    std::vector<std::string> GetValueNames();
    std::vector<std::string> GetKeyNames();

    bool ReadInteger(const std::string& name, int32_t& v);
    bool ReadBool(const std::string& name, bool& v);
    bool ReadFloat(const std::string& name, double& v);
    bool ReadString(const std::string& name, std::string& v);
    bool ReadBinaryData(const std::string& name, std::vector<uint8_t>& v);

    bool WriteInteger(const std::string& name, int32_t v);
    bool WriteBool(const std::string& name, bool v);
    // Refuses values that are not finite.
    bool WriteFloat(const std::string& name, double v);
    bool WriteString(const std::string& name, const std::string& v);
    bool WriteBinaryData(const std::string& name, const void* data, size_t size);

    // The store path of a key name relative to the current key.
    std::string resolve(const std::string& key) const;

private:
    std::string m_path;  // "" is the root
};

}  // namespace platform
