/*
 * QtRegistryStore passes each call to a QSettings on the INI file, joining key and name into one
 * slash path. When the constructor finds something other than a regular file at the path, every
 * call goes instead to an in-memory store for the whole run, and a problem message is kept once
 * for takeProblem. Changes reach the file only through flush, which syncs and reports whether
 * QSettings finished without error.
 */
#include "platform/qt/qt_registry_store.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <sys/stat.h>

#include "platform/debug_out.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace platform {

namespace {
QString fullKey(const std::string& key, const std::string& name)
{
    QString k = QString::fromStdString(key);
    QString n = QString::fromStdString(name);
    // An empty key yields the bare name, so "" with "Pos" gives "Pos", while "Main" with "Pos"
    // gives "Main/Pos".
    return k.isEmpty() ? n : k + QLatin1Char('/') + n;
}

std::vector<std::string> toNames(const QStringList& list)
{
    std::vector<std::string> v;
    v.reserve(size_t(list.size()));
    for (const auto& s : list) v.push_back(s.toStdString());
    return v;
}

// True when something other than a regular file is there (a missing file is
// made at the first write).
bool isNoRegularFile(const QString& path)
{
    struct stat st;
    // A failed stat, as for a missing file, returns false, so the INI file is still used; only an
    // entry that exists and is not regular returns true.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

QtRegistryStore::QtRegistryStore(const QString& iniPath) : m_path(iniPath)
{
    if (!isNoRegularFile(iniPath)) {
        m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
        return;
    }
    char text[1024];
    // The loaded string is the format and the path is its argument; snprintf cuts the message to
    // fit the 1024-byte buffer.
    std::snprintf(text, sizeof text, zbRes::loadStr(zbStr::S_PROFILE_READ_FAILED), iniPath.toLocal8Bit().constData());
    exUtils::debugOut((std::string(text) + "\n").c_str());
    // The settings live in memory for this run; the user hears of it once.
    m_problem = text;
}

QString QtRegistryStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tamblewick/Lorvane5.ini");
}

std::optional<RegValue> QtRegistryStore::readValue(const std::string& key, const std::string& name)
{
    if (!m_settings) return m_memory.readValue(key, name);
    QVariant v = m_settings->value(fullKey(key, name));
    // A missing name gives an invalid QVariant, which reads as no value.
    if (!v.isValid()) return std::nullopt;
    // Copying with the explicit size keeps every byte of a binary value, embedded zeros included.
    if (v.typeId() == QMetaType::QByteArray) {
        QByteArray b = v.toByteArray();
        return RegValue{RegValue::Kind::Binary, std::string(b.constData(), size_t(b.size()))};
    }
    if (v.typeId() == QMetaType::QString) return RegValue{RegValue::Kind::Text, v.toString().toStdString()};
    return std::nullopt;
}

bool QtRegistryStore::writeValue(const std::string& key, const std::string& name, const RegValue& value)
{
    // Writes go through at flush (TRegistry::CloseKey); a store that cannot be
    // written, or whose last flush failed, refuses them at once.
    if (!m_settings) return m_memory.writeValue(key, name, value);
    if (!m_settings->isWritable() || m_settings->status() == QSettings::AccessError) return false;
    if (value.kind == RegValue::Kind::Binary)
        m_settings->setValue(fullKey(key, name), QByteArray(value.data.data(), qsizetype(value.data.size())));
    else
        m_settings->setValue(fullKey(key, name), QString::fromStdString(value.data));
    return true;
}

bool QtRegistryStore::deleteValue(const std::string& key, const std::string& name)
{
    if (!m_settings) return m_memory.deleteValue(key, name);
    QString k = fullKey(key, name);
    // A name that is not there gives false, as does a file that cannot be written.
    if (!m_settings->isWritable() || !m_settings->contains(k)) return false;
    m_settings->remove(k);
    return true;
}

bool QtRegistryStore::keyExists(const std::string& key)
{
    if (!m_settings) return m_memory.keyExists(key);
    m_settings->beginGroup(QString::fromStdString(key));
    // A group counts as present only if it holds a value or a subgroup.
    bool e = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    m_settings->endGroup();
    // The empty key names the root and reports true even for an empty file.
    return key.empty() || e;
}

bool QtRegistryStore::deleteKey(const std::string& key)
{
    if (!m_settings) return m_memory.deleteKey(key);
    // The root is never removed, and a missing key or a file that cannot be written returns false.
    if (key.empty() || !m_settings->isWritable() || !keyExists(key)) return false;
    m_settings->remove(QString::fromStdString(key));
    return true;
}

std::vector<std::string> QtRegistryStore::valueNames(const std::string& key)
{
    if (!m_settings) return m_memory.valueNames(key);
    // Inside the group, childKeys lists only the names directly under key, not those of its
    // subgroups; beginGroup and endGroup must pair, or later paths would be prefixed.
    m_settings->beginGroup(QString::fromStdString(key));
    auto v = toNames(m_settings->childKeys());
    m_settings->endGroup();
    return v;
}

std::vector<std::string> QtRegistryStore::subKeyNames(const std::string& key)
{
    if (!m_settings) return m_memory.subKeyNames(key);
    m_settings->beginGroup(QString::fromStdString(key));
    auto v = toNames(m_settings->childGroups());
    m_settings->endGroup();
    return v;
}

bool QtRegistryStore::flush()
{
    // Nor is one written that became something else while the program ran.
    if (!m_settings || isNoRegularFile(m_path)) return false;
    // sync writes pending changes and rereads the file, and status tells whether that worked.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

}  // namespace platform
