// Opens and walks a table with its memo file and an index built from fuzzed bytes.
// Input: three parts (table, memo, index), each behind a 4-byte little-endian length.
// Every damage must end in an ERROR, never a crash, a hang or a read out of bounds.
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

using namespace platform;
using namespace platform::db;

namespace {

QByteArray takePart(const uint8_t *&data, size_t &size)
{
    uint32_t len = 0;
    if (size < 4)
        return {};
    std::memcpy(&len, data, 4);
    data += 4;
    size -= 4;
    len = uint32_t(std::min<size_t>(len, size));
    QByteArray part(reinterpret_cast<const char *>(data), qsizetype(len));
    data += len;
    size -= len;
    return part;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        SetDeleted(true);
        return true;
    }();
    (void)once;
    const QByteArray dbf = takePart(data, size);
    const QByteArray dbt = takePart(data, size);
    const QByteArray ntx = takePart(data, size);
    const QString table = dir.filePath(QStringLiteral("t.dbf"));
    write(table, dbf);
    write(dir.filePath(QStringLiteral("t.dbt")), dbt);
    write(dir.filePath(QStringLiteral("t.ntx")), ntx);

    try {
        WorkArea a;
        a.open(table, false, true);
        const int fields = int(a.table().fields().size());
        int steps = 0;
        for (a.goTop(); !a.eof() && steps < 2000; a.skip(1), ++steps) {
            for (int f = 1; f <= fields; ++f)
                (void)a.fieldGet(f);
        }
        if (!ntx.isEmpty()) {
            a.setIndex(dir.filePath(QStringLiteral("t.ntx")));
            steps = 0;
            for (a.goTop(); !a.eof() && steps < 2000; a.skip(1), ++steps)
                (void)a.fieldGet(1);
            for (a.goBottom(); !a.bof() && steps < 4000; a.skip(-1), ++steps)
                (void)a.fieldGet(1);
            a.seek(Value(QStringLiteral("A")));
            a.seek(Value(QStringLiteral("zz")), true);
            a.seek(Value(-2.5), true);
            a.seek(Value(QDate(2026, 3, 1)), true);
            a.seek(Value(true));
        }
    } catch (const ERROR &) {
        // A clear error is the right answer to a damaged file.
    }
    return 0;
}
