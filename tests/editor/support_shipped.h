#pragma once
// The data folder a new installation has, for the tests of the shipped sample cards.
// Built with VELLORA_SHIPPED_DIR naming the build's shipped data.
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace testsupport {

inline const QString kShippedDir = QStringLiteral(VELLORA_SHIPPED_DIR);

// The shipped tables the build should have made that are not there, by name.
inline QString shippedTablesMissing()
{
    QStringList missing;
    for (const char *f : {"_formats.dbf", "_layout.dbf", "_layout.dbt"})
        if (!QFile::exists(kShippedDir + QLatin1Char('/') + QLatin1String(f)))
            missing << QLatin1String(f);
    return missing.join(QStringLiteral(", "));
}

// The sample layouts, as the shipped table lists them: a test's rows of format and name.
inline void addSampleLayoutRows()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    platform::db::WorkArea a;
    a.open(kShippedDir + QStringLiteral("/_layout.dbf"), true, true);
    for (uint32_t r = 1; r <= a.recCount(); ++r) {
        a.goTo(r);
        const QString format = a.fieldGet(u"FOID").toText().trimmed();
        const QString name = a.fieldGet(u"LODE").toText().trimmed();
        QTest::newRow(qPrintable(format + QStringLiteral(" ") + name)) << format << name;
    }
    a.close();
}

// A data folder as a new installation has it: the shipped format and layout tables
// under their working names and the image library.
struct ShippedFolder
{
    QTemporaryDir dir;
    QString oldDefault = platform::GetDefault();
    bool oldDeleted = platform::SetDeleted(true);

    ShippedFolder()
    {
        platform::SetDefault(dir.path());
        const std::pair<const char *, const char *> names[] = {
            {"_formats.dbf", "formats.dbf"}, {"_layout.dbf", "layout.dbf"}, {"_layout.dbt", "layout.dbt"}};
        for (const auto &[from, to] : names)
            QFile::copy(kShippedDir + QLatin1Char('/') + QLatin1String(from), dir.filePath(QLatin1String(to)));
        QDir().mkpath(dir.filePath(QStringLiteral("assets")));
        for (const QString &f : QDir(kShippedDir + QStringLiteral("/assets")).entryList(QDir::Files))
            QFile::copy(kShippedDir + QStringLiteral("/assets/") + f, dir.filePath(QStringLiteral("assets/") + f));
    }
    ~ShippedFolder()
    {
        platform::db::DBCLOSEALL();
        platform::SetDefault(oldDefault);
        platform::SetDeleted(oldDeleted);
    }
};

} // namespace testsupport
