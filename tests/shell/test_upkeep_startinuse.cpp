// The start-up upkeep beside another workstation: a prayer index another process holds
// is in use, not damaged, and is left alone; preferences removed while the start runs
// are made again from the shipped blank beside them.
#include "platform/db/DbFile.h"
#include "support_child.h"
#include "support_upgrade.h"

#include <QApplication>
#include <QtTest>

#include <sys/stat.h>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A preferences table with one record of these values.
void makePreferences(const QString &path, bool pmfEdge, bool riteEdge, bool setSize)
{
    makeTable(path, {{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}},
              {{{QStringLiteral("LPMFEDGE"), Value(pmfEdge)}, {QStringLiteral("LRITEDGE"), Value(riteEdge)}, {QStringLiteral("LPSETSIZ"), Value(setSize)}}});
}

} // namespace

class TestUpkeepStartInUse : public QObject
{
    Q_OBJECT

private slots:
    // Another workstation holds the prayer index (as its reindex holds the one it
    // builds): the start neither replaces it nor calls it damaged; once it is free, a
    // start finds it fitting and leaves it too.
    void prayerIndexHeldElsewhereIsLeftAlone()
    {
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 3);
        makePreferences(f.path(QStringLiteral("sysset.dbf")), true, true, false);
        const QString index = f.path(QStringLiteral("prname.ntx"));
        const QByteArray before = fileBytes(index);
        const ino_t inode = inodeOf(index);
        {
            testsupport::TableHolder other(index);
            QVERIFY2(other.held(), qPrintable(other.reply()));
            ErrorLog errors;
            BoxScript boxes;
            FakeShell shell;
            const StartupReport report = runStartupUpkeep(shell, f.folder());
            QVERIFY2(report.indexesRebuilt.empty(), qPrintable(report.indexesRebuilt.empty() ? QString() : report.indexesRebuilt.front().DESCRIPTION));
            QVERIFY(!report.indexBuilt);
            QCOMPARE(inodeOf(index), inode); // the other workstation's file is still the index
            QVERIFY(errors.errors.empty());
            QVERIFY(boxes.boxes.empty());
            QVERIFY(other.letGo());
        }
        QCOMPARE(fileBytes(index), before);
        QString why;
        QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));

        // Free again: it fits, and stays.
        ErrorLog errors;
        FakeShell shell;
        const StartupReport report = runStartupUpkeep(shell, f.folder());
        QVERIFY(report.indexesRebuilt.empty());
        QCOMPARE(inodeOf(index), inode);
    }

    // An index that does not fit is still built again (the everyday path beside it).
    void prayerIndexThatDoesNotFitIsBuiltAgain()
    {
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 3);
        makePreferences(f.path(QStringLiteral("sysset.dbf")), true, true, false);
        QTemporaryDir other;
        makeDataSet(other.path() + QLatin1Char('/'), QStringLiteral("other"), 1);
        QVERIFY(QFile::remove(f.path(QStringLiteral("prname.ntx"))));
        QVERIFY(QFile::copy(other.filePath(QStringLiteral("prname.ntx")), f.path(QStringLiteral("prname.ntx"))));
        ErrorLog errors;
        BoxScript boxes;
        FakeShell shell;
        const StartupReport report = runStartupUpkeep(shell, f.folder());
        QCOMPARE(report.indexesRebuilt.size(), size_t(1));
        QVERIFY(report.indexBuilt);
        QString why;
        QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));
    }

    void preferencesRemovedAtStart_data()
    {
        QTest::addColumn<bool>("removed"); // sysset.dbf goes as the start opens it
        QTest::newRow("removed as it is opened") << true;
        QTest::newRow("there") << false;
    }
    // "sysset.dbf" is removed just as the start opens it, with the shipped blank
    // "syssetnu.dbf" beside it: no error box; the preferences are made again from the
    // blank and read from it. Where it stays, it is read and the blank goes.
    void preferencesRemovedAtStart()
    {
        QFETCH(bool, removed);
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 2);
        makePreferences(f.path(QStringLiteral("sysset.dbf")), false, true, true);
        makePreferences(f.path(QStringLiteral("syssetnu.dbf")), true, false, false);
        bool fired = false;
        const platform::ScopedHook cut(platform::db::DbFile::faultHook(), [&](platform::db::DbFile::Step step, const QString &path) {
            if (!removed || fired || step != platform::db::DbFile::Step::Open ||
                QFileInfo(path).fileName().compare(QLatin1String("sysset.dbf"), Qt::CaseInsensitive) != 0)
                return platform::db::DbFile::Fault::None;
            fired = true;
            return platform::db::DbFile::Fault::Removed;
        });
        ErrorLog errors;
        BoxScript boxes;
        FakeShell shell;
        const StartupReport report = runStartupUpkeep(shell, f.folder());
        QCOMPARE(fired, removed);
        QStringList raised;
        for (const platform::ERROR &e : errors.errors)
            raised << e.OPERATION + QLatin1Char(' ') + e.FILENAME + QStringLiteral(": ") + e.DESCRIPTION;
        QVERIFY2(raised.isEmpty(), qPrintable(raised.join(QLatin1Char('\n'))));
        QVERIFY(boxes.boxes.empty());
        QVERIFY(f.has(QStringLiteral("sysset.dbf")));
        QVERIFY(!f.has(QStringLiteral("syssetnu.dbf")));
        // The blank's values when it was made again from it, else the user's own.
        QCOMPARE(report.preferences.LPMFEDGE, removed);
        QCOMPARE(report.preferences.LRITEDGE, !removed);
        QCOMPARE(report.preferences.LPSETSIZ, !removed);
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    QApplication app(argc, argv);
    TestUpkeepStartInUse test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_upkeep_startinuse.moc"
