// Restores fuzzed bytes as a hive file onto a key of a registry store of this process.
// A file the store refuses leaves the store file exactly as it was, byte for byte. One
// it takes changes that key's subtree alone, and what it made of the key saves to a hive
// that restores to the same. Nothing may crash.
//
// The store and the files are in a temporary folder of this process (the configuration
// folder is pointed there).
#include "FuzzCheck.h"
#include "classlib/registry/RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace library::registry;

namespace {

HKEY create(HKEY from, const QString &path)
{
    HKEY h = 0;
    check(RegCreateKeyEx(from, path, 0, QStringLiteral("class"), 0, KEY_ALL_ACCESS, &h, nullptr) == ERROR_SUCCESS);
    return h;
}

void set(HKEY h, const QString &name, uint32_t type, const QByteArray &bytes)
{
    check(RegSetValueEx(h, name, 0, type, reinterpret_cast<const uint8_t *>(bytes.constData()), uint32_t(bytes.size()))
          == ERROR_SUCCESS);
}

// Everything below a key: one line a value and a key, keys depth first in listed order.
QStringList dump(HKEY h)
{
    QStringList out;
    for (uint32_t i = 0;; ++i) {
        QString name;
        uint32_t length = 20000;
        if (RegEnumValue(h, i, &name, &length) != ERROR_SUCCESS)
            break;
        uint32_t type = 0, size = 0;
        check(RegQueryValueEx(h, name, &type, nullptr, &size) == ERROR_SUCCESS);
        QByteArray bytes(qsizetype(size), '\0');
        check(RegQueryValueEx(h, name, &type, reinterpret_cast<uint8_t *>(bytes.data()), &size) == ERROR_SUCCESS);
        out << name + QLatin1Char('=') + QString::number(type) + QLatin1Char(':') + QString::fromLatin1(bytes.toHex());
    }
    for (uint32_t i = 0;; ++i) {
        QString name;
        uint32_t length = 300;
        if (RegEnumKeyEx(h, i, &name, &length) != ERROR_SUCCESS)
            break;
        HKEY sub = 0;
        check(RegOpenKeyEx(h, name, 0, KEY_READ, &sub) == ERROR_SUCCESS);
        out << QLatin1Char('[') + name;
        out << dump(sub);
        out << QStringLiteral("]");
        RegCloseKey(sub);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    static HKEY target = 0, other = 0;
    static QString original;
    // What the keys hold before every input: the target is put back after each one it
    // took, and no input may touch the other key. Read once, as the reads of every key
    // cost more than the rest of an input.
    static QStringList targetStart, otherStart;
    check(root.isValid());
    if (!target) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path()));
        target = create(HKEY_CURRENT_USER, QStringLiteral("Target"));
        set(target, QStringLiteral("Text"), REG_SZ, QByteArray("kept\0", 5));
        const HKEY inner = create(target, QStringLiteral("Inner\\Deeper"));
        set(inner, QString(), REG_DWORD, QByteArray("\x2a\0\0\0", 4));
        RegCloseKey(inner);
        other = create(HKEY_CURRENT_USER, QStringLiteral("Other"));
        set(other, QStringLiteral("Beside"), REG_BINARY, QByteArray("\x01\x02", 2));
        original = root.filePath(QStringLiteral("original.hive"));
        check(RegSaveKey(target, original) == ERROR_SUCCESS);
        targetStart = dump(target);
        otherStart = dump(other);
    }
    const QString file = root.filePath(QStringLiteral("fuzzed.hive"));
    put(file, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    const QString store = registryStorePath();
    const std::optional<QByteArray> storeBefore = slurp(store);

    if (RegRestoreKey(target, file, 0) != ERROR_SUCCESS) {
        check(slurp(store) == storeBefore);
        check(dump(target) == targetStart);
    } else {
        check(dump(other) == otherStart);
        const QStringList restored = dump(target);
        const QString again = root.filePath(QStringLiteral("again.hive"));
        check(RegSaveKey(target, again) == ERROR_SUCCESS);
        check(RegRestoreKey(target, original, 0) == ERROR_SUCCESS);
        check(RegRestoreKey(target, again, 0) == ERROR_SUCCESS);
        check(dump(target) == restored);
        // The next input starts from the same key.
        check(RegRestoreKey(target, original, 0) == ERROR_SUCCESS);
    }
    return 0;
}
