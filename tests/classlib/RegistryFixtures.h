#pragma once
// What the registry tests share: a store of the test's own, and a look at stored values
// that goes past the class under test.
#include "classlib/registry/RegistryStore.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <optional>

namespace regtest {

// Points the program's configuration folder at a fresh temporary folder for as long as
// it lives, so every test function starts with an empty store.
class FreshStore
{
public:
    FreshStore() : previous_(qgetenv("XDG_CONFIG_HOME"))
    {
        library::registry::closeRegistryStore();
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    ~FreshStore()
    {
        library::registry::closeRegistryStore();
        if (previous_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previous_);
    }
    FreshStore(const FreshStore &) = delete;
    FreshStore &operator=(const FreshStore &) = delete;
    QString path() const { return dir_.path(); }
    QString path(const QString &name) const { return dir_.filePath(name); }

private:
    QByteArray previous_;
    QTemporaryDir dir_;
};

struct Raw
{
    uint32_t type = 0;
    QByteArray bytes;
    bool operator==(const Raw &o) const { return type == o.type && bytes == o.bytes; }
};

// The value as the store holds it, or nothing when the key or the value is missing.
inline std::optional<Raw> rawValue(library::registry::HKEY root, const QString &path, const QString &name)
{
    using namespace library::registry;
    HKEY h = 0;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    Raw raw;
    uint32_t size = 0;
    int32_t rc = RegQueryValueEx(h, name, &raw.type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        raw.bytes.resize(qsizetype(size));
        rc = RegQueryValueEx(h, name, &raw.type, reinterpret_cast<uint8_t *>(raw.bytes.data()), &size);
    }
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return raw;
}

inline bool putRaw(library::registry::HKEY root, const QString &path, const QString &name, uint32_t type,
                   const QByteArray &bytes)
{
    using namespace library::registry;
    HKEY h = 0;
    if (RegCreateKeyEx(root, path, 0, QString(), 0, KEY_ALL_ACCESS, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const int32_t rc = RegSetValueEx(h, name, 0, type, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                     uint32_t(bytes.size()));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

inline bool keyExists(library::registry::HKEY root, const QString &path)
{
    using namespace library::registry;
    HKEY h = 0;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

} // namespace regtest
