// Writes seed inputs for fuzz_preferences: preferences tables as the build ships them
// (one record of three logical fields), one that lost its record, one whose first record
// is marked deleted, one with more records and fields in another order beside fields of
// other types, one lacking a field, and one whose field of that name holds text.
#include "FuzzCheck.h"
#include "SeedFolder.h"
#include "platform/db/WorkArea.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace platform;
using namespace platform::db;

int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    QTemporaryDir tmp;
    int n = 0;

    const FieldDef edge{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0};
    const FieldDef right{QStringLiteral("LRITEDGE"), 'L', 1, 0, 0};
    const FieldDef size{QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0};
    const FieldDef note{QStringLiteral("NOTE"), 'C', 10, 0, 0};
    const FieldDef count{QStringLiteral("N"), 'N', 4, 1, 0};
    struct Table
    {
        std::vector<FieldDef> fields;
        int records;
        bool firstDeleted;
    };
    const Table tables[] = {
        {{edge, right, size}, 1, false},
        {{edge, right, size}, 0, false},
        {{edge, right, size}, 2, true},
        {{note, size, count, right, edge}, 3, false},
        {{edge, size}, 1, false},
        {{FieldDef{QStringLiteral("LPMFEDGE"), 'C', 1, 0, 0}, right, size}, 1, false},
    };
    for (const Table &t : tables) {
        const QString path = tmp.filePath(QStringLiteral("sysset%1.dbf").arg(++n));
        DbfTable::create(path, t.fields);
        WorkArea a;
        a.open(path, false, false);
        for (int r = 0; r < t.records; ++r) {
            a.append();
            for (const FieldDef &f : t.fields) {
                if (f.type == 'L')
                    a.fieldPut(f.name, (r + int(f.name.size())) % 2 == 0);
                else if (f.type == 'N')
                    a.fieldPut(f.name, r * 1.5);
                else
                    a.fieldPut(f.name, QStringLiteral("T"));
            }
            if (r == 0 && t.firstDeleted)
                a.deleteRecord();
        }
        a.close();
        if (const std::optional<QByteArray> bytes = slurp(path))
            seeds.put(*bytes);
        else
            seeds.fail(QStringLiteral("cannot read ") + path);
    }
    return seeds.result();
}
