// Writes seed inputs for fuzz_hive: hive files as the registry store saves them (a key
// without values, one with a value of every kind, a tree several keys deep with many
// values), and one of them cut short.
#include "FuzzCheck.h"
#include "SeedFolder.h"
#include "classlib/registry/RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

using namespace library::registry;

// Builds keys under HKEY_CURRENT_USER in a store of its own, saves each chosen key to a hive file
// in a temporary folder and hands the file's bytes to the seed folder. Three lambdas carry the
// work: key makes a key, set gives it a value, save writes the hive and returns its bytes. A
// failed step is reported to seeds and the run goes on, so the exit code comes from seeds.result()
// at the end.
int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    QTemporaryDir home;
    // Must come before the first registry call, so that the keys land in the temporary folder and
    // not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const auto key = [&](const QString &path) {
        HKEY h = 0;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, QStringLiteral("cls"), 0, KEY_ALL_ACCESS, &h, nullptr) != ERROR_SUCCESS)
            seeds.fail(QStringLiteral("cannot make the key ") + path);
        return h;
    };
    const auto set = [&](HKEY h, const QString &name, uint32_t type, const QByteArray &bytes) {
        if (RegSetValueEx(h, name, 0, type, reinterpret_cast<const uint8_t *>(bytes.constData()), uint32_t(bytes.size()))
            != ERROR_SUCCESS)
            seeds.fail(QStringLiteral("cannot set ") + name);
    };
    const auto save = [&](HKEY h, const QString &name) {
        const QString file = home.filePath(name);
        if (RegSaveKey(h, file) != ERROR_SUCCESS)
            seeds.fail(QStringLiteral("cannot save ") + file);
        // A file that cannot be read becomes an empty seed.
        const QByteArray bytes = slurp(file).value_or(QByteArray());
        seeds.put(bytes);
        return bytes;
    };

    save(key(QStringLiteral("Empty")), QStringLiteral("empty.hive"));

    const HKEY kinds = key(QStringLiteral("Kinds"));
    set(kinds, QString(), REG_SZ, QByteArray("default\0", 8));
    set(kinds, QStringLiteral("Number"), REG_DWORD, QByteArray("\x2a\0\0\0", 4));
    set(kinds, QStringLiteral("Big"), REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\x01\x02", 4));
    set(kinds, QStringLiteral("List"), REG_MULTI_SZ, QByteArray("a\0b\0\0", 5));
    set(kinds, QStringLiteral("Bytes"), REG_BINARY, QByteArray("\x00\xff\x10", 3));
    set(kinds, QStringLiteral("Odd"), 11, QByteArray(8, '\x07'));
    save(kinds, QStringLiteral("kinds.hive"));

    const HKEY tree = key(QStringLiteral("Tree"));
    for (int i = 0; i < 6; ++i) {
        // Both %1 take the same number; only backslashes part keys, so "image/png" is one key
        // name: Tree\Level2\image/png\Leaf2.
        const HKEY sub = key(QStringLiteral("Tree\\Level%1\\image/png\\Leaf%1").arg(i));
        for (int v = 0; v < 5; ++v)
            set(sub, QStringLiteral("v%1").arg(v), REG_SZ, QByteArray::number(v * i) + '\0');
        RegCloseKey(sub);
    }
    const QByteArray whole = save(tree, QStringLiteral("tree.hive"));
    // Half the bytes, rounded down: 101 would give 50.
    seeds.put(whole.left(whole.size() / 2));
    // Runs while the temporary folder still exists; home removes it when main returns.
    closeRegistryStore();
    return seeds.result();
}
