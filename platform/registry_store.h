// The per-user settings store behind TRegistry: values under keys, a key
// being a path of names separated by '/' from the user's root
// ("Software/Tamblewick/Lorvane5/penSetting"). A value is text or bytes;
// the typed forms on top of text are TRegistry's business.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RegValue {
    enum class Kind { Text, Binary };
    Kind kind = Kind::Text;
    std::string data;  // UTF-8 text, or raw bytes
    bool operator==(const RegValue&) const = default;
};

class IRegistryStore {
public:
    using Interface = IRegistryStore;
    virtual ~IRegistryStore() = default;

    // Nothing when the value is missing, or is neither text nor bytes.
    virtual std::optional<RegValue> readValue(const std::string& key, const std::string& name) = 0;
    virtual bool writeValue(const std::string& key, const std::string& name, const RegValue& value) = 0;
    virtual bool deleteValue(const std::string& key, const std::string& name) = 0;
    // A key exists while it holds a value or a sub-key.
    virtual bool keyExists(const std::string& key) = 0;
    // Removes the key with its values and sub-keys.
    virtual bool deleteKey(const std::string& key) = 0;
    virtual std::vector<std::string> valueNames(const std::string& key) = 0;
    virtual std::vector<std::string> subKeyNames(const std::string& key) = 0;
    // Writes pending changes through; false when they could not be stored.
    virtual bool flush() = 0;
    // What the user is to be told of the store's file (it could not be
    // read), once: empty when there is nothing, or it was taken already.
    virtual std::string takeProblem() { return {}; }
};

// The installed store (by default one in memory).
IRegistryStore& registryStore();
std::shared_ptr<IRegistryStore> install(std::shared_ptr<IRegistryStore> impl);

}  // namespace platform
