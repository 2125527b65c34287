// Damaged tables and memo files met by the start-up: the real shell window is built with
// the program's own error handler in place, and the start must come through every time.
// The damaged file is left byte for byte as it was, the rest of the upkeep goes on, one
// message names the file and what to do about it, and the error log has its report.
#include "shell/ErrorHandler.h"
#include "shell/ShellWindow.h"
#include "support_upgrade.h"

#include <QtTest>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

enum class Damage { Header, MemoCut };

void damage(const QString &path, Damage how)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    if (how == Damage::Header) {
        // A header length far beyond the file.
        QVERIFY(f.seek(8));
        QCOMPARE(f.write("\xff\xff", 2), qint64(2));
    } else {
        // Memo blocks the table points at are gone.
        QVERIFY(f.resize(600));
    }
}

// The program's own error handler, its boxes answered with "default" and noted.
struct ProgramErrorHandler
{
    QStringList boxes;
    platform::ScopedHook<platform::ErrorBlock> block{platform::errorBlockHook(),
                                                     [](platform::ERROR &e) { return shell::DEFERROR(e); }};
    platform::ScopedHook<shell::ErrorBoxHandler> box{shell::errorBoxHook(), [this](const shell::ErrorBoxRequest &r) {
                                                         boxes << r.text;
                                                         return uint32_t(1);
                                                     }};
    platform::ScopedHook<shell::ToneHandler> tone{shell::toneHook(), [](int, int) {}};
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestUpkeepDamage : public QObject
{
    Q_OBJECT

    QTemporaryDir logDir_;
    QString oldWorkDir_;

private slots:
    void initTestCase()
    {
        oldWorkDir_ = shell::WorkDir();
        shell::setWorkDir(logDir_.path() + QLatin1Char('/'));
    }
    void cleanupTestCase() { shell::setWorkDir(oldWorkDir_); }

    void damagedFileNeverEndsTheStart_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<QString>("answer"); // the old-version question's button
        QTest::addColumn<QString>("file");
        QTest::addColumn<Damage>("how");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QStringList>("pending"); // shipped files left for a later start
        const QString restore = QStringLiteral("restore your data files from a backup (Utilities: Restore)");
        const QString yes = QStringLiteral("PUSHBUTTON1");
        const QString no = QStringLiteral("PUSHBUTTON2");
        QTest::newRow("layout table, read for the Recent selections")
            << false << yes << "layout.dbf" << Damage::Header << restore << QStringList{};
        QTest::newRow("preferences") << false << yes << "sysset.dbf" << Damage::Header
                                     << QStringLiteral("The printing preferences take their usual settings") << QStringList{};
        QTest::newRow("prayer table, its index to build")
            << false << yes << "prayers.dbf" << Damage::Header << restore << QStringList{};
        QTest::newRow("layout memo, merge") << true << yes << "layout.dbt" << Damage::MemoCut << restore
                                            << QStringList{"_layout.dbf", "_layout.dbt"};
        QTest::newRow("prayer table, merge") << true << yes << "prayers.dbf" << Damage::Header << restore
                                             << QStringList{"_prayers.dbf", "_prayers.dbt"};
        QTest::newRow("prayer memo, discard") << true << no << "prayers.dbt" << Damage::MemoCut << restore
                                              << QStringList{"_prayers.dbf", "_prayers.dbt"};
        QTest::newRow("format table, discard") << true << no << "formats.dbf" << Damage::Header << restore
                                               << QStringList{"_formats.dbf"};
        QTest::newRow("shipped prayer memo, merge")
            << true << yes << "_prayers.dbt" << Damage::MemoCut << QStringLiteral("Installing this version again brings a sound copy")
            << QStringList{"_prayers.dbf", "_prayers.dbt"};
    }
    void damagedFileNeverEndsTheStart()
    {
        QFETCH(bool, upgrade);
        QFETCH(QString, answer);
        QFETCH(QString, file);
        QFETCH(Damage, how);
        QFETCH(QString, advice);
        QFETCH(QStringList, pending);
        DataFolder f;
        QFile::remove(logDir_.filePath(QStringLiteral("VOERROR.LOG")));
        {
            ErrorLog errors;
            QTemporaryDir set;
            writeShipped(set.path());
            if (upgrade) {
                makeUpgrade(f);
                QVERIFY(QFile::copy(set.filePath(QStringLiteral("syssetnu.dbf")), f.path(QStringLiteral("sysset.dbf"))));
            } else {
                // A folder set up at an earlier start.
                for (const QString &name : data::shippedFileNames())
                    QVERIFY(QFile::copy(set.filePath(name), f.path(name)));
                FakeShell shell;
                runStartupUpkeep(shell, f.folder());
                QVERIFY(errors.errors.empty());
                if (file == QLatin1String("prayers.dbf"))
                    QVERIFY(QFile::remove(f.path(QStringLiteral("prname.ntx"))));
            }
        }
        damage(f.path(file), how);
        const QByteArray damaged = fileBytes(f.path(file));

        ProgramErrorHandler handler;
        BoxScript boxes;
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press(qPrintable(answer)));
        if (answer == QLatin1String("PUSHBUTTON2"))
            boxes.answers = {platform::BOXREPLYYES};
        bool ended = true;
        {
            shell::STANDARDSHELLWINDOW shell;
            ended = shell.hasEnded();
        }

        QVERIFY(!ended);
        QVERIFY2(handler.boxes.isEmpty(), qPrintable(handler.boxes.join(QStringLiteral("\n"))));
        QCOMPARE(fileBytes(f.path(file)), damaged);
        QStringList messages;
        for (const auto &b : boxes.boxes)
            if (b.caption.startsWith(QLatin1String("Damaged data file")))
                messages << b.text;
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QDir::toNativeSeparators(f.path(file))) && messages[0].contains(advice), qPrintable(messages[0]));
        QCOMPARE(messages[0].count(QStringLiteral("damaged")), 1); // one file, named once
        // Nothing else went wrong.
        QCOMPARE(boxes.boxes.size(), size_t(1) + (answer == QLatin1String("PUSHBUTTON2") ? 1 : 0));

        QCOMPARE(dialogs.shown, upgrade ? QStringList{QStringLiteral("SETFILES")} : QStringList{});
        // The other tables' shipped files were taken in; the damaged table's stay.
        for (const QString &name : data::shippedFileNames())
            QVERIFY2(f.has(name) == pending.contains(name), qPrintable(name + (f.has(name) ? QStringLiteral(" is left") : QStringLiteral(" is gone"))));
        QVERIFY(!f.has(journalName()));

        QFile log(logDir_.filePath(QStringLiteral("VOERROR.LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLatin1(log.readAll()).contains(QFileInfo(f.path(file)).fileName()));
    }
};

QTEST_MAIN(TestUpkeepDamage)
#include "test_upkeep_damage.moc"
