// The swap journal a start finishes: one that names files outside the data folder (a
// damaged journal, or one planted in a shared folder) is not followed.
#include "shell/upkeep/UpkeepFiles.h"
#include "support_upkeep.h"

#include <QtTest>

using namespace shell::upkeep;

namespace {

// Every file under root, by its path below root, with its bytes.
std::map<QString, QByteArray> treeBytes(const QString &root)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(root).relativeFilePath(path)] = upkeeptest::fileBytes(path);
    }
    return out;
}

} // namespace

class TestUpkeepJournal : public QObject
{
    Q_OBJECT

private slots:
    // A journal naming a file beside or above the folder, in either separator, or the
    // folder itself, is left as it is, with every file inside and outside the folder.
    void namesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("temporary above, backslash") << QByteArray("..\\above.dbf\tlayout.dbf");
        QTest::newRow("target beside, backslash") << QByteArray("$layout.dbf\t..\\beside\\layout.dbf");
        QTest::newRow("target above, slash") << QByteArray("$layout.dbf\t../above.dbf");
        QTest::newRow("target the parent") << QByteArray("$layout.dbf\t..");
        QTest::newRow("target the folder") << QByteArray("$layout.dbf\t.");
        QTest::newRow("target in a subfolder") << QByteArray("$layout.dbf\tsub\\layout.dbf");
    }
    void namesOutsideTheFolderAreRefused()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir root;
        const QDir top(root.path());
        QVERIFY(top.mkpath(QStringLiteral("data/sub")) && top.mkpath(QStringLiteral("beside")));
        const auto put = [&](const QString &name, const QByteArray &bytes) {
            QFile f(top.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        put(QStringLiteral("above.dbf"), "the parent's file");
        put(QStringLiteral("beside/layout.dbf"), "another folder's layout");
        put(QStringLiteral("data/$layout.dbf"), "new layout");
        put(QStringLiteral("data/layout.dbf"), "old layout");
        put(QStringLiteral("data/sub/layout.dbf"), "a subfolder's layout");
        put(QStringLiteral("data/") + journalName(), "VELLORA SWAP 1\n" + line + "\nEND\n");
        const auto before = treeBytes(root.path());

        QVERIFY(!recoverSwaps(top.filePath(QStringLiteral("data"))));
        QVERIFY(treeBytes(root.path()) == before);
    }

    // The journals the upkeep writes are still followed to the end.
    void ownJournalIsFinished()
    {
        QTemporaryDir folder;
        const auto put = [&](const QString &name, const QByteArray &bytes) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        put(QStringLiteral("$layout.dbf"), "new layout");
        put(QStringLiteral("$layout.dbt"), "new memo");
        put(QStringLiteral("layout.dbf"), "old layout");
        put(journalName(), "VELLORA SWAP 1\n$layout.dbt\tlayout.dbt\n$layout.dbf\tlayout.dbf\nEND\n");

        QVERIFY(recoverSwaps(folder.path()));
        const std::map<QString, QByteArray> after{{QStringLiteral("layout.dbf"), "new layout"},
                                                  {QStringLiteral("layout.dbt"), "new memo"}};
        QVERIFY(treeBytes(folder.path()) == after);
    }
};

QTEST_GUILESS_MAIN(TestUpkeepJournal)
#include "test_upkeep_journal.moc"
