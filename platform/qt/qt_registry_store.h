// The settings store on a QSettings INI file: keys are its group paths,
// text values QString, binary values QByteArray. Values of any other stored
// type (a list, a variant) read as missing.
// A path that names something other than a regular file (a FIFO, a device,
// a folder) is neither read nor written: reading a FIFO would block the
// start. That is said like a value that cannot be read, and the run keeps
// its settings in memory.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <utility>

#include "platform/fakes.h"
#include "platform/registry_store.h"

namespace platform {

class QtRegistryStore : public IRegistryStore {
public:
    explicit QtRegistryStore(const QString& iniPath);
    // $XDG_CONFIG_HOME/Tamblewick/Lorvane5.ini (~/.config when unset).
    static QString defaultPath();

    std::optional<RegValue> readValue(const std::string& key, const std::string& name) override;
    bool writeValue(const std::string& key, const std::string& name, const RegValue& value) override;
    bool deleteValue(const std::string& key, const std::string& name) override;
    bool keyExists(const std::string& key) override;
    bool deleteKey(const std::string& key) override;
    std::vector<std::string> valueNames(const std::string& key) override;
    std::vector<std::string> subKeyNames(const std::string& key) override;
    bool flush() override;

    std::string takeProblem() override { return std::exchange(m_problem, std::string()); }

private:
    QString m_path;
    std::string m_problem;
    std::unique_ptr<QSettings> m_settings;  // null when the path is no regular file
    MemoryRegistryStore m_memory;           // in its place then
};

}  // namespace platform
