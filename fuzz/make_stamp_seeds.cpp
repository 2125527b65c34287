// Writes seed inputs for fuzz_stamp: the stamps of a set of shipped files as the build
// writes them (with the version, and without), one of an empty set, and a stamp in the
// program's form with a line the reader must refuse.
#include "SeedFolder.h"
#include "data/ShippedStamp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace data;

int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    const auto put = [&](const QByteArray &bytes) { seeds.put(bytes); };

    QTemporaryDir set;
    const QStringList names = {QStringLiteral("_formats.dbf"), QStringLiteral("_layout.dbf"), QStringLiteral("_layout.dbt"),
                               QStringLiteral("syssetnu.dbf")};
    for (const QString &name : names) {
        QFile f(set.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(name.toUtf8().repeated(20)) <= 0)
            seeds.fail(QStringLiteral("cannot make ") + f.fileName());
    }
    const ShippedStamp stamp = makeShippedStamp(set.path(), names, shippedDataVersion());
    put(shippedStampText(stamp));
    put(shippedStampText(makeShippedStamp(set.path(), names, QString())));
    put(shippedStampText(ShippedStamp{QStringLiteral("1.0"), {}}));
    put(shippedStampText(stamp) + "../outside.dbf " + QByteArray(64, 'a') + '\n');
    return seeds.result();
}
