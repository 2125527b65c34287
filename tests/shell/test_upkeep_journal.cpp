// The swap journal a start finishes: one that names files outside the data folder (a
// damaged journal, or one planted in a shared folder) is not followed. And the journal of
// a reindex or a restore killed half-way through its renames, met by a copy of the
// program that was already running on another workstation (this test program started
// again in the child role, the program's real start): it reads every prayer with its own
// text and its save is kept, or it is told why not.
#include "platform/gui/ModalDialog.h"
#include "objects/MultiRich.h"
#include "prayers/PrayerSelection.h"
#include "shell/App.h"
#include "shell/ErrorHandler.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/Reindex.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_program.h"
#include "support_upgrade.h"
#include "support_user.h"
#include "TestTables.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace shell::upkeep;
using namespace upkeeptest;
using testsupport::ReadOnlyFolder;

namespace {

const char *kChildRole = "VELLORA_JOURNAL_CHILD";
const QString kSavedText = QStringLiteral("Saved by the workstation that kept running");

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
}

QString fromOneLine(const QString &line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('\\') || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const QChar c = line[++i];
        out += c == QLatin1Char('n') ? QChar(u'\n') : c == QLatin1Char('t') ? QChar(u'\t') : c;
    }
    return out;
}

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// What the user of the running copy does once told "work": opens the prayer manager,
// reads every prayer in the list, and saves a new text for the second one.
void workAsTheUser()
{
    try {
        shell::STANDARDSHELLWINDOW *shell = shell::mainShell();
        shell->OPENPRAYERSEDIT();
        prayers::PRAYERSELECTION *manager = nullptr;
        for (const QPointer<QWidget> &w : shell->ACHILDWINDOWS)
            if (auto *m = qobject_cast<prayers::PRAYERSELECTION *>(w.data()))
                manager = m;
        if (!manager) {
            say(QStringLiteral("not opened"));
            return;
        }
        for (int i = 0; i < manager->LISTBOX1->count(); ++i) {
            manager->LISTBOX1->setCurrentRow(i);
            say(QStringLiteral("prayer\t%1\t%2").arg(manager->SINGLELINEEDIT1->text().trimmed(), oneLine(manager->RICHEDIT1->toPlainText())));
        }
        if (manager->LISTBOX1->count() < 2)
            return;
        manager->LISTBOX1->setCurrentRow(1);
        const QString title = manager->SINGLELINEEDIT1->text().trimmed();
        manager->RICHEDIT1->setPlainText(kSavedText);
        const bool saved = manager->SAVE();
        say(QStringLiteral("saved\t%1\t%2").arg(title, saved ? QStringLiteral("yes") : QStringLiteral("no")));
    } catch (...) {
        say(QStringLiteral("broken off"));
    }
}

// The child: the program's real start in its current folder (the data folder), every
// box and error box written to its output and answered as the user would, going on
// where it can. Once started it says "ready" and waits; on "work" it works as the user
// does, says "end" and is switched off.
int runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::messageBoxHook().replace([](const platform::MessageBoxRequest &r) {
        say(QStringLiteral("box\t%1\t%2").arg(r.caption, oneLine(r.text)));
        return platform::defaultBoxReply(r.type);
    });
    shell::errorBoxHook().replace([](const shell::ErrorBoxRequest &r) {
        say(QStringLiteral("error\t%1").arg(oneLine(r.text)));
        return r.defaultCode ? r.defaultCode : r.breakCode;
    });
    platform::gui::dialogDriverHook().replace([](QDialog &d) { say(QStringLiteral("dialog\t") + d.objectName()); });
    QTimer::singleShot(0, [] {
        say(QStringLiteral("ready"));
        char line[16] = {};
        if (std::fgets(line, sizeof line, stdin) && QByteArray(line).trimmed() == "work")
            workAsTheUser();
        say(QStringLiteral("end"));
        _exit(0); // switched off: nothing more is written
    });
    shell::APP app;
    return app.START();
}

// A copy of the program running on another workstation: started in the folder, with
// its start-up done, before the work it meets is killed.
struct RunningCopy
{
    QProcess process;

    bool start(const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRole), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        for (;;) {
            const QString line = next();
            if (line == QLatin1String("ready") || line.isNull())
                return !line.isNull();
        }
    }
    // The next line, or a null text once the copy has ended.
    QString next()
    {
        while (!process.canReadLine() && process.waitForReadyRead(60000)) {
        }
        return process.canReadLine() ? QString::fromUtf8(process.readLine()).chopped(1) : QString();
    }
    // The copy's lines for the user's work, up to its end.
    QStringList work()
    {
        process.write("work\n");
        process.waitForBytesWritten();
        QStringList lines;
        for (QString line = next(); !line.isNull() && line != QLatin1String("end"); line = next())
            lines << line;
        process.waitForFinished(60000);
        return lines;
    }
    ~RunningCopy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};

// The folder dialog of the restore answers with the backup's folder.
struct FolderPick
{
    QString answer;
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &, const QString &) { return answer; }};
};

// Six prayers of texts that differ in letter and length, the second and the fifth marked
// deleted, with their index: a pack moves every prayer after the first one to other
// records and other memo blocks.
void makePackablePrayers(const QString &folder)
{
    std::vector<Record> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(prayer(QStringLiteral("Prayer %1").arg(5 - i), QStringLiteral("Text of prayer %1 ").arg(5 - i) + QString(200 + 300 * i, QLatin1Char('a' + i))));
    const QString table = QDir(folder).filePath(QStringLiteral("prayers.dbf"));
    makeTable(table, prayerDefs(), records, {1, 4});
    platform::db::WorkArea a;
    a.open(table, false, false);
    a.createIndex(QDir(folder).filePath(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
}

// Title -> text of the prayers of a table.
std::map<QString, QString> textsOf(const Rows &rows)
{
    std::map<QString, QString> out;
    for (const auto &row : rows)
        out[row.at(QStringLiteral("PRNAME")).trimmed()] = row.at(QStringLiteral("PRTEXT"));
    return out;
}

QString trimmedEnd(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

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

// What a copy of the program running on another workstation showed and kept once told
// to work, after a replacement of the prayers was cut short in its folder, and the next
// start: it showed one whole set, each prayer with its own text, or nothing, and the user
// was told why; a prayer it reported saved is still saved after the next start, which
// leaves one whole set of files, old (here) or new (replaced), with an index that fits.
void checkCopyAndNextStart(RunningCopy &running, const DataFolder &f, const QString &when, const DataSet &here,
                           const DataSet &replaced)
{
    const std::map<QString, QString> oldTexts = textsOf(here.prayers);
    const std::map<QString, QString> newTexts = textsOf(replaced.prayers);
    std::map<QString, QString> read;
    QString savedTitle;
    bool saved = false;
    QStringList told, errors;
    for (const QString &line : running.work()) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts[0] == QLatin1String("prayer") && parts.size() == 3)
            read[parts[1]] = fromOneLine(parts[2]);
        else if (parts[0] == QLatin1String("saved") && parts.size() == 3)
            savedTitle = parts[1], saved = parts[2] == QLatin1String("yes");
        else if (parts[0] == QLatin1String("box") || parts[0] == QLatin1String("error"))
            (parts[0] == QLatin1String("box") ? told : errors) << fromOneLine(parts.mid(1).join(QStringLiteral(": ")));
    }
    // What the running copy showed: one whole set, each prayer with its own text;
    // or nothing at all, and the user told why.
    // The program's error box is no refusal, unless it says the table was not opened:
    // a prayer manager that stops on a damaged-looking file is what must not happen.
    for (const QString &error : errors)
        QVERIFY2(error.contains(QLatin1String("[ OPEN ERROR ]")), qPrintable(when + QStringLiteral(": ") + error));
    if (read.empty()) {
        QVERIFY2(!saved && !(told + errors).isEmpty(),
                 qPrintable(when + QStringLiteral(": nothing read, and nothing said")));
    } else {
        QVERIFY2(errors.isEmpty(), qPrintable(when + QStringLiteral(": ") + errors.join(QStringLiteral(" / "))));
        // The set of the titles shown (a reindex keeps them all, a restore or a merge does not).
        const auto titlesOf = [](const std::map<QString, QString> &texts) {
            QStringList titles;
            for (const auto &entry : texts)
                titles << entry.first;
            return titles;
        };
        const std::map<QString, QString> &set = titlesOf(read) == titlesOf(oldTexts) ? oldTexts : newTexts;
        QCOMPARE(read.size(), set.size());
        for (const auto &[title, text] : read) {
            const QString want = set.count(title) ? set.at(title) : QStringLiteral("(no such prayer)");
            QVERIFY2(trimmedEnd(text) == trimmedEnd(want),
                     qPrintable(when + QStringLiteral(": %1 shows \"%2\"").arg(title, text.left(40))));
        }
        QVERIFY2(saved || !told.isEmpty(), qPrintable(when + QStringLiteral(": the save failed without a word")));
    }

    // The next start: one whole set, with the save kept.
    {
        shelltest::ProgramErrorHandler handler;
        BoxScript startBoxes;
        FakeShell startShell;
        runStartupUpkeep(startShell, f.folder());
        QVERIFY2(handler.errorBoxes.empty(),
                 qPrintable(when + QStringLiteral(": ")
                            + (handler.errorBoxes.empty() ? QString() : handler.errorBoxes.front().text)));
    }
    std::map<QString, QString> after = textsOf(readRows(f.path(QStringLiteral("prayers.dbf"))));
    if (saved) {
        QVERIFY2(after.count(savedTitle) && after[savedTitle].contains(kSavedText),
                 qPrintable(when + QStringLiteral(": the save of %1, reported done, is lost").arg(savedTitle)));
        after[savedTitle] = (newTexts.count(savedTitle) ? newTexts : oldTexts).at(savedTitle);
    }
    QVERIFY2(after == oldTexts || after == newTexts,
             qPrintable(when + QStringLiteral(": the prayers are not one whole set")));
    const DataSet got = readSet(f.folder());
    const DataSet &set = after == newTexts ? replaced : here;
    QVERIFY2(got.formats == set.formats && got.layouts == set.layouts,
             qPrintable(when + QStringLiteral(": the tables are not of one set")));
    QString why;
    QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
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

    // A swap none of whose renames can be made takes its journal back: the old set stands
    // as it was, with the new files beside it. One begun while a journal with renames left
    // stands replaces nothing and leaves that journal as it is. One whose renames were
    // made in part keeps its journal and every temporary file it names.
    void swapThatCannotGoOn_data()
    {
        QTest::addColumn<int>("renames"); // how many renames the disk makes before it fails
        QTest::addColumn<bool>("journalBefore");
        QTest::newRow("no rename made") << 0 << false;
        QTest::newRow("an unfinished journal there already") << 99 << true;
        QTest::newRow("the memo file's rename made") << 1 << false;
    }
    void swapThatCannotGoOn()
    {
        QFETCH(int, renames);
        QFETCH(bool, journalBefore);
        QTemporaryDir folder;
        const auto put = [&](const QString &name, const QByteArray &bytes) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        put(QStringLiteral("$layout.dbf"), "new layout");
        put(QStringLiteral("$layout.dbt"), "new memo");
        put(QStringLiteral("layout.dbf"), "old layout");
        put(QStringLiteral("layout.dbt"), "old memo");
        const QByteArray earlier = "VELLORA SWAP 1\n$prayers.dbf\tprayers.dbf\nEND\n";
        if (journalBefore) {
            put(QStringLiteral("$prayers.dbf"), "new prayers");
            put(journalName(), earlier);
        }
        const auto before = folderBytes(folder.path());
        // The journal's own rename, then as many of the set's as the disk makes.
        RenameFault fault(renames + 2);
        bool unfinished = false;
        QVERIFY(!commitSwap(folder.path(),
                            {{QStringLiteral("$layout.dbt"), QStringLiteral("layout.dbt")},
                             {QStringLiteral("$layout.dbf"), QStringLiteral("layout.dbf")}},
                            &unfinished));
        QCOMPARE(unfinished, renames > 0 && !journalBefore);
        const auto after = folderBytes(folder.path());
        if (!unfinished) {
            QVERIFY(after == before);
            return;
        }
        QCOMPARE(after.at(QStringLiteral("layout.dbt")), QByteArray("new memo"));
        QCOMPARE(after.at(QStringLiteral("$layout.dbf")), QByteArray("new layout"));
        QCOMPARE(checkJournal(journalPath(folder.path())).state, JournalCheck::Pending);
        fault.lift();
        QVERIFY(recoverSwaps(folder.path()));
        const std::map<QString, QByteArray> replaced{{QStringLiteral("layout.dbf"), "new layout"},
                                                     {QStringLiteral("layout.dbt"), "new memo"}};
        QVERIFY(folderBytes(folder.path()) == replaced);
    }

    // A replacement that cannot be finished now (its renames refused) keeps the tables of
    // the folder from opening, with a message that says why, and changes nothing; once it
    // can be finished, the next open finishes it and reads the new set. The upkeep that
    // holds the folder in this process opens its tables as they are.
    void unfinishedJournalKeepsTablesShut()
    {
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 2);
        DataFolder other;
        const DataSet backup = makeDataSet(other.folder(), QStringLiteral("backup"), 3);
        for (const QString &name : {QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt"), QStringLiteral("prname.ntx")})
            QVERIFY(QFile::copy(other.path(name), f.path(QStringLiteral("$") + name)));
        QFile journal(f.path(journalName()));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("VELLORA SWAP 1\n$prayers.dbt\tprayers.dbt\n$prayers.dbf\tprayers.dbf\n$prname.ntx\tprname.ntx\nEND\n");
        journal.close();
        const auto before = folderBytes(f.folder());
        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
        const QString table = f.path(QStringLiteral("prayers.dbf"));
        const auto open = [&] {
            platform::db::DbfTable t;
            t.open(table, platform::db::DbfTable::OpenOptions{true, false});
        };

        {
            const FolderHold upkeep(f.folder());
            open();
            QVERIFY(f.has(journalName()));
        }
        {
            StepHook refuse([](const QString &step, const QString &) { return step != QLatin1String("RENAME"); });
            try {
                open();
                QFAIL("the table opened while its replacement was unfinished");
            } catch (const platform::ERROR &e) {
                QCOMPARE(e.GENCODE, uint32_t(platform::EG_OPEN));
                QVERIFY(!e.isSharingConflict());
                QVERIFY2(e.DESCRIPTION.contains(QLatin1String("could not be finished now")) &&
                             e.DESCRIPTION.contains(QLatin1String("prayers.dbf has not been opened")) &&
                             e.DESCRIPTION.contains(QLatin1String("What went wrong: ")),
                         qPrintable(e.DESCRIPTION));
            }
        }
        auto after = folderBytes(f.folder());
        after.erase(FolderHold::lockFileName());
        QVERIFY(after == before);

        open();
        QVERIFY(!f.has(journalName()));
        QCOMPARE(readSet(f.folder()).prayers, backup.prayers);
        QCOMPARE(readSet(f.folder()).layouts, here.layouts);
    }

    // A journal whose renames were all made, only its removal cut short: there is
    // nothing left to finish, so every table of the folder opens and reads whole without
    // the folder's hold, in a folder the user may only read as in one the user may
    // change; the prayer table opens as the prayer manager opens it. A folder the user
    // may only read is left as it was.
    void journalWithNothingLeftNeedsNoHold_data()
    {
        QTest::addColumn<int>("readOnly"); // -1: the user may change the folder; else how it is read-only
        QTest::newRow("folder the user may change") << -1;
        QTest::newRow("read-only mount") << int(ReadOnlyFolder::How::Injected);
        QTest::newRow("permission bits") << int(ReadOnlyFolder::How::Mode);
    }
    void journalWithNothingLeftNeedsNoHold()
    {
        QFETCH(int, readOnly);
        // Permission bits do not stop root: that row's opens are made by an ordinary user.
        const bool byMode = readOnly == int(ReadOnlyFolder::How::Mode);
        DataFolder f;
        const DataSet set = makeDataSet(f.folder(), QStringLiteral("whole"), 3);
        {
            QFile journal(f.path(journalName()));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("VELLORA SWAP 1\n$prayers.dbt\tprayers.dbt\n$prayers.dbf\tprayers.dbf\n$prname.ntx\tprname.ntx\nEND\n");
        }
        const auto before = folderBytes(f.folder());
        if (byMode)
            testsupport::giveToOrdinaryUser(f.dir.path());
        std::optional<ReadOnlyFolder> refused;
        if (readOnly >= 0)
            refused.emplace(f.dir.path(), ReadOnlyFolder::How(readOnly));
        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);

        const auto opens = [&](QByteArray &) {
            try {
                QCOMPARE(readSet(f.folder()), set);
                platform::db::DbfTable prayers;
                prayers.open(f.path(QStringLiteral("prayers.dbf")), platform::db::DbfTable::OpenOptions{true, false});
                QCOMPARE(prayers.isReadOnly(), readOnly >= 0);
                QCOMPARE(prayers.recordCount(), uint32_t(set.prayers.size() + 1)); // and the one marked deleted
            } catch (const platform::ERROR &e) {
                QFAIL(qPrintable(QStringLiteral("a table did not open: ") + e.DESCRIPTION));
            }
        };
        const testsupport::OrdinaryUserRun run = byMode ? testsupport::asOrdinaryUser(opens) : testsupport::runHere(opens);
        QVERIFY2(run.ok, qPrintable(run.why));
        refused.reset();
        if (readOnly >= 0) {
            auto after = folderBytes(f.folder());
            after.erase(FolderHold::lockFileName());
            QVERIFY(after == before);
        }
    }

    // A journal the program cannot use (empty, not one it wrote, cut off, not readable)
    // keeps every table of the folder shut, as it cannot tell which files it replaced;
    // the refusal names the journal, says why it was not used and what the user can do,
    // and so does the start's message. Nothing is changed.
    void unusableJournalIsNamed_data()
    {
        const QByteArray whole = "VELLORA SWAP 1\n$prayers.dbt\tprayers.dbt\n$prayers.dbf\tprayers.dbf\nEND\n";
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << QByteArray() << false << "it is empty";
        QTest::newRow("another program's") << QByteArray("[swap]\nfiles=3\n") << false << "it is not a journal this program wrote";
        QTest::newRow("cut off") << whole.left(30) << false << "it is not a journal this program wrote";
        QTest::newRow("not readable") << whole << true << "it could not be read";
    }
    void unusableJournalIsNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unreadable);
        QFETCH(QString, why);
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 2);
        DataFolder other;
        makeDataSet(other.folder(), QStringLiteral("other"), 3);
        for (const QString &name : {QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt")})
            QVERIFY(QFile::copy(other.path(name), f.path(QStringLiteral("$") + name)));
        {
            QFile journal(f.path(journalName()));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(bytes);
        }
        const auto before = folderBytes(f.folder());
        if (unreadable) {
            // Permission bits do not stop root: the journal is read by an ordinary user.
            testsupport::giveToOrdinaryUser(f.dir.path());
            QVERIFY(QFile::setPermissions(f.path(journalName()), QFileDevice::WriteOwner));
        }
        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);

        const auto saysWhy = [&](const QString &text) {
            return text.contains(journalName()) && text.contains(why) && text.contains(QLatin1String("What you can do: "));
        };
        const auto opensAndStart = [&](QByteArray &) {
            for (const QString &table : {QStringLiteral("prayers.dbf"), QStringLiteral("layout.dbf")}) {
                try {
                    platform::db::DbfTable t;
                    t.open(f.path(table), platform::db::DbfTable::OpenOptions{true, false});
                    QFAIL(qPrintable(table + QStringLiteral(" opened beside a journal that could not be used")));
                } catch (const platform::ERROR &e) {
                    QCOMPARE(e.GENCODE, uint32_t(platform::EG_OPEN));
                    QVERIFY(!e.isSharingConflict());
                    QVERIFY2(saysWhy(e.DESCRIPTION) && e.DESCRIPTION.contains(table + QStringLiteral(" has not been opened")),
                             qPrintable(e.DESCRIPTION));
                }
            }
            ErrorLog errors;
            BoxScript boxes;
            FakeShell shell;
            runStartupUpkeep(shell, f.folder());
            const QStringList told = boxes.texts(QStringLiteral("WARNING!!!"));
            QVERIFY2(std::any_of(told.begin(), told.end(), saysWhy), qPrintable(told.join(QStringLiteral(" / "))));
        };
        const testsupport::OrdinaryUserRun run =
            unreadable ? testsupport::asOrdinaryUser(opensAndStart) : testsupport::runHere(opensAndStart);
        QVERIFY2(run.ok, qPrintable(run.why));
        if (unreadable)
            QVERIFY(QFile::setPermissions(f.path(journalName()), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        auto after = folderBytes(f.folder());
        after.erase(FolderHold::lockFileName());
        QVERIFY(after == before);
    }

    // A reindex or a restore killed at each step from its journal on, with a copy of the
    // program that was started before the kill still running: the prayer manager it
    // opens lists every prayer with its own text, a prayer it reports saved is still
    // saved after the next start (one it could not save it was told of), and the next
    // start leaves one whole set of files, old or new, with an index that fits.
    void killedSwapMeetsARunningCopy_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("reindex") << false;
        QTest::newRow("restore") << true;
    }
    void killedSwapMeetsARunningCopy()
    {
        QFETCH(bool, restore);
        // A folder as the program leaves it after its first start there, holding tables of
        // the user's own.
        DataFolder fixture;
        writeShipped(fixture.folder());
        {
            ErrorLog errors;
            FakeShell first;
            runStartupUpkeep(first, fixture.folder());
        }
        makeDataSet(fixture.folder(), QStringLiteral("here"), 2);
        if (!restore)
            makePackablePrayers(fixture.folder());
        const DataSet here = readSet(fixture.folder());
        DataFolder source;
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 3);
        const DataSet &replaced = restore ? backup : here;
        const std::map<QString, QString> oldTexts = textsOf(here.prayers);
        const std::map<QString, QString> newTexts = textsOf(replaced.prayers);

        FakeShell shell;
        BoxScript boxes;
        FolderPick pick;
        pick.answer = source.folder();
        const auto run = [&](const QString &folder) {
            ErrorLog errors;
            if (restore) {
                DialogScript dialogs;
                dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
                dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
                getDataFiles(shell, folder);
            } else {
                reindexFiles(shell, folder);
            }
        };
        QStringList steps;
        {
            DataFolder f;
            copyFiles(fixture, f);
            StepHook count([&](const QString &step, const QString &) { return steps << step, true; });
            run(f.folder());
            QCOMPARE(textsOf(readRows(f.path(QStringLiteral("prayers.dbf")))), newTexts);
        }
        const qsizetype journal = steps.indexOf(QStringLiteral("JOURNAL"));
        QVERIFY(journal >= 0 && steps.count(QStringLiteral("RENAME")) >= 3);

        for (int k = int(journal) + 1; k <= int(steps.size()); ++k) {
            DataFolder f;
            copyFiles(fixture, f);
            const QString when = QStringLiteral("killed at step %1 (%2)").arg(k).arg(steps[k - 1]);
            RunningCopy running;
            QVERIFY2(running.start(f.folder()), qPrintable(when + QStringLiteral(": the running copy did not start")));
            QVERIFY2(runKilledAt(k, [&] { run(f.folder()); }), qPrintable(when + QStringLiteral(" was not reached")));

            checkCopyAndNextStart(running, f, when, here, replaced);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A new version's prayers merged at the start of this workstation, on a disk or share
    // that fails every rename from the n-th on (each rename up to the prayers' own), while
    // a copy of the program started before runs on another workstation: the journal the
    // start leaves is finished by that copy's first open, whose prayer manager lists every
    // prayer with its own text; its save is kept, and the next start leaves one whole set.
    void halfMadeStartMeetsARunningCopy()
    {
        DataFolder fixture;
        writeShipped(fixture.folder());
        {
            ErrorLog errors;
            FakeShell first;
            runStartupUpkeep(first, fixture.folder());
        }
        const DataSet here = makeDataSet(fixture.folder(), QStringLiteral("here"), 2);
        // This version's prayers: one of a title the user has (the user's stays), one new.
        QTemporaryDir shipped;
        makeTable(QDir(shipped.path()).filePath(QStringLiteral("_prayers.dbf")), prayerDefs(),
                  {prayer(QStringLiteral("here prayer 0"), QStringLiteral("This version's wording")),
                   prayer(QStringLiteral("A New Blessing"), QStringLiteral("Blessed are the peacemakers"))});
        const auto bringShipped = [&](const DataFolder &f) {
            for (const QString &name : {QStringLiteral("_prayers.dbf"), QStringLiteral("_prayers.dbt")})
                QVERIFY(QFile::copy(QDir(shipped.path()).filePath(name), f.path(name)));
        };
        const auto start = [](const QString &folder) {
            ErrorLog errors;
            BoxScript boxes;
            FakeShell shell;
            runStartupUpkeep(shell, folder);
        };
        QStringList renames;
        DataSet merged;
        {
            DataFolder f;
            copyFiles(fixture, f);
            bringShipped(f);
            StepHook count([&](const QString &step, const QString &file) {
                if (step == QLatin1String("RENAME"))
                    renames << QFileInfo(file).fileName();
                return true;
            });
            start(f.folder());
            merged = readSet(f.folder());
        }
        QCOMPARE(merged.prayers.size(), here.prayers.size() + 1);
        const qsizetype last = renames.indexOf(QStringLiteral("prayers.dbf"));
        QVERIFY2(last > 0, qPrintable(renames.join(' ')));

        for (int n = 1; n <= int(last) + 1; ++n) {
            DataFolder f;
            copyFiles(fixture, f);
            const QString when = QStringLiteral("every rename failing from number %1 on (%2)").arg(n).arg(renames[n - 1]);
            RunningCopy running;
            QVERIFY2(running.start(f.folder()), qPrintable(when + QStringLiteral(": the running copy did not start")));
            bringShipped(f);
            {
                const RenameFault fault(n);
                start(f.folder());
            }
            checkCopyAndNextStart(running, f, when, here, merged);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildRole))
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestUpkeepJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upkeep_journal.moc"
