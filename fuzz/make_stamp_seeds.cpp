// Writes seed inputs for fuzz_stamp: the stamps of a set of shipped files as the build
// writes them (with the version, and without), one of an empty set, and a stamp in the
// program's form with a line the reader must refuse.
#include "data/ShippedStamp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace data;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    int n = 0;
    const auto put = [&](const QByteArray &bytes) {
        QFile f(out.filePath(QStringLiteral("seed%1").arg(++n)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            ok = false;
        }
    };

    QTemporaryDir set;
    const QStringList names = {QStringLiteral("_formats.dbf"), QStringLiteral("_layout.dbf"), QStringLiteral("_layout.dbt"),
                               QStringLiteral("syssetnu.dbf")};
    for (const QString &name : names) {
        QFile f(set.filePath(name));
        ok = f.open(QIODevice::WriteOnly) && f.write(name.toUtf8().repeated(20)) > 0 && ok;
    }
    const ShippedStamp stamp = makeShippedStamp(set.path(), names, shippedDataVersion());
    put(shippedStampText(stamp));
    put(shippedStampText(makeShippedStamp(set.path(), names, QString())));
    put(shippedStampText(ShippedStamp{QStringLiteral("1.0"), {}}));
    put(shippedStampText(stamp) + "../outside.dbf " + QByteArray(64, 'a') + '\n');
    return ok ? 0 : 1;
}
