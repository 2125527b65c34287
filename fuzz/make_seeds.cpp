// Writes seed inputs for fuzz_table: small valid tables with memos and an index, packed
// as the fuzz target reads them (three parts, each behind a 4-byte length).
#include "FuzzCheck.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace platform;
using namespace platform::db;

// A file's bytes behind their length; a file not made is an empty part.
static QByteArray part(const std::optional<QByteArray> &file)
{
    const QByteArray bytes = file.value_or(QByteArray());
    const quint32 n = quint32(bytes.size());
    QByteArray out(reinterpret_cast<const char *>(&n), 4);
    return out + bytes;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir tmp;
    const std::vector<FieldDef> fields = {
        {QStringLiteral("NAME"), 'C', 12, 0, 0}, {QStringLiteral("N"), 'N', 6, 2, 0},
        {QStringLiteral("OK"), 'L', 1, 0, 0},    {QStringLiteral("D"), 'D', 8, 0, 0},
        {QStringLiteral("TEXT"), 'M', 10, 0, 0},
    };
    for (int rows : {1, 7, 60}) {
        const QString dbf = tmp.filePath(QStringLiteral("s%1.dbf").arg(rows));
        DbfTable::create(dbf, fields);
        WorkArea a;
        a.open(dbf, false, false);
        for (int i = 0; i < rows; ++i) {
            a.append();
            a.fieldPut(u"NAME", QStringLiteral("Name %1").arg((i * 37) % 101));
            a.fieldPut(u"N", i * 1.25 - 3);
            a.fieldPut(u"OK", i % 2 == 0);
            a.fieldPut(u"D", QDate(2026, 1 + i % 12, 1 + i % 28));
            a.fieldPut(u"TEXT", QString(i * 13 % 700, QLatin1Char('a' + i % 26)));
            if (i % 5 == 4)
                a.deleteRecord();
        }
        // One seed per kind of key: text, and the number, logical and date keys that are
        // stored in their own sortable encodings.
        for (const QString &key : {QStringLiteral("NAME"), QStringLiteral("N"), QStringLiteral("OK"), QStringLiteral("D")}) {
            const QString ntx = tmp.filePath(QStringLiteral("s%1%2.ntx").arg(rows).arg(key));
            a.createIndex(ntx, key, false);
            QFile out(QStringLiteral("%1/seed%2%3").arg(QString::fromLocal8Bit(argv[1])).arg(rows).arg(key));
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            out.write(part(slurp(dbf)) + part(slurp(tmp.filePath(QStringLiteral("s%1.dbt").arg(rows)))) + part(slurp(ntx)));
        }
        a.close();
    }
    return 0;
}
