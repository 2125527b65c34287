// Opens of tables on one workstation while another workstation's upkeep works in the
// same folder (this test program started again as the other workstation): an open that
// meets the upkeep's journal waits only until its renames are made, never for the rest of
// the upkeep's hold of the folder, and never for a message the upkeep shows its user.
// The two processes signal each other through files of a folder of the test's own.
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/MessageBox.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/Reindex.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_upgrade.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell::upkeep;
using namespace upkeeptest;

namespace {

const char *kRole = "VELLORA_OPENWAIT_CHILD";
const char *kSignals = "VELLORA_OPENWAIT_SIGNALS";
const char *kData = "VELLORA_OPENWAIT_DATA";
const char *kSource = "VELLORA_OPENWAIT_SOURCE";
const char *kRounds = "VELLORA_OPENWAIT_ROUNDS";

// The signals: the other workstation's journal is written and it waits before its first
// rename ("journal"); the test's open is waiting for the folder ("go"); the closing box
// is up ("box"), and may close ("close"); it closed ("closed"); the folder is held
// ("held"); the journal was finished under the hold ("finished").
QString signalPath(const QString &dir, const char *name) { return QDir(dir).filePath(QLatin1String(name)); }
bool signalled(const QString &dir, const char *name) { return QFileInfo::exists(signalPath(dir, name)); }
void raiseSignal(const QString &dir, const char *name)
{
    QFile f(signalPath(dir, name));
    f.open(QIODevice::WriteOnly);
}
// Waits for a signal, for two minutes at most: a test gone wrong must not wait forever.
// With other given, the wait ends too once that process has ended.
bool awaitSignal(const QString &dir, const char *name, QProcess *other = nullptr)
{
    for (int waited = 0; waited < 120000; waited += 10) {
        if (signalled(dir, name))
            return true;
        if (other) {
            if (other->state() == QProcess::NotRunning || other->waitForFinished(10))
                return signalled(dir, name);
        } else {
            QThread::msleep(10);
        }
    }
    return false;
}

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The folder dialog of the restore answers with the backup's folder.
struct FolderPick
{
    QString answer;
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &, const QString &) { return answer; }};
};

// The other workstation. "reindex" and "restore": the command as its user runs it, every
// box answered as the user would; it stops before the first rename of its swap until the
// test's open waits, and keeps its closing box up until the test lets it close. "hold":
// holds the folder, finishes the folder's journal once the test's open waits, and goes on
// holding the folder until the test lets it go.
int runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString role = qEnvironmentVariable(kRole);
    const QString flags = qEnvironmentVariable(kSignals);
    const QString folder = qEnvironmentVariable(kData);
    installSwapCheck();
    if (role == QLatin1String("hold")) {
        const FolderHold hold(folder);
        raiseSignal(flags, "held");
        awaitSignal(flags, "go");
        say(recoverSwaps(folder) ? QStringLiteral("finished") : QStringLiteral("not finished"));
        raiseSignal(flags, "finished");
        awaitSignal(flags, "close");
        return 0;
    }

    if (role == QLatin1String("reindex over and over")) {
        // Its user reindexes again and again, every box answered at once, until the test
        // lets it stop; it says when it has made its first round and the rounds asked for.
        platform::messageBoxHook().replace([](const platform::MessageBoxRequest &r) { return platform::defaultBoxReply(r.type); });
        const int wanted = qEnvironmentVariableIntValue(kRounds);
        FakeShell shell;
        int rounds = 0, failed = 0;
        while (!signalled(flags, "close") && rounds < 100 * wanted) {
            if (reindexFiles(shell, folder) != ReindexResult::Done)
                ++failed;
            if (++rounds == 1)
                raiseSignal(flags, "started");
            if (rounds == wanted)
                raiseSignal(flags, "enough");
        }
        say(QStringLiteral("rounds\t%1\tfailed\t%2").arg(rounds).arg(failed));
        return 0;
    }

    const QStringList closing = {QStringLiteral("File reindex complete."), QStringLiteral("Restore is complete")};
    platform::messageBoxHook().replace([&](const platform::MessageBoxRequest &r) {
        say(QStringLiteral("box\t") + r.caption);
        if (closing.contains(r.caption)) {
            raiseSignal(flags, "box");
            awaitSignal(flags, "close");
            raiseSignal(flags, "closed");
        }
        return platform::defaultBoxReply(r.type);
    });
    bool journalWritten = false;
    bool stopped = false;
    fileStepHook().replace([&](const QString &step, const QString &file) {
        journalWritten = journalWritten || step == QLatin1String("JOURNAL");
        if (journalWritten && !stopped && step == QLatin1String("RENAME") && !file.endsWith(journalName())) {
            stopped = true;
            raiseSignal(flags, "journal");
            awaitSignal(flags, "go");
        }
        return true;
    });
    FakeShell shell;
    if (role == QLatin1String("restore")) {
        DialogScript dialogs;
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
        FolderPick pick;
        pick.answer = qEnvironmentVariable(kSource);
        say(QStringLiteral("result\t%1").arg(getDataFiles(shell, folder) ? 1 : 0));
    } else {
        say(QStringLiteral("result\t%1").arg(int(reindexFiles(shell, folder))));
    }
    return 0;
}

struct Child
{
    QProcess process;
    QTemporaryDir flags; // the signal files

    void start(const QString &role, const QString &folder, const QString &source = QString(), int rounds = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRole), role);
        env.insert(QLatin1String(kSignals), flags.path());
        env.insert(QLatin1String(kData), folder);
        env.insert(QLatin1String(kSource), source);
        env.insert(QLatin1String(kRounds), QString::number(rounds));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    bool running() { return process.state() != QProcess::NotRunning && !process.waitForFinished(0); }
    // Lets the child end (its box close, its hold go) and returns what it said.
    QStringList finish()
    {
        raiseSignal(flags.path(), "close");
        process.waitForFinished(120000);
        QStringList lines;
        for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line);
        return lines;
    }
    ~Child()
    {
        raiseSignal(flags.path(), "close");
        raiseSignal(flags.path(), "go");
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};

// Opens a table of the folder as every window does (shared, through the program's swap
// check) and reads it whole: the error it met, or empty.
QString openAndRead(const QString &path, Rows *rows = nullptr)
{
    try {
        const Rows read = readRows(path);
        if (rows)
            *rows = read;
        return QString();
    } catch (const platform::ERROR &e) {
        return QStringLiteral("%1: %2 (%3)").arg(QFileInfo(path).fileName(), e.DESCRIPTION).arg(e.OSCODE);
    }
}

// The test's opens tell the other workstation when they wait for the folder: their open
// of its lock file.
struct WaitSignal
{
    QString flags;
    platform::ScopedHook<platform::db::DbFile::OpenHook> hook{platform::db::DbFile::openHook(),
                                                              [this](const QString &path, platform::db::DbFile::Access) {
                                                                  if (path.endsWith(FolderHold::lockFileName()))
                                                                      raiseSignal(flags, "go");
                                                                  return 0;
                                                              }};
};

} // namespace

class TestUpkeepOpenWait : public QObject
{
    Q_OBJECT

private slots:
    // A reindex or restore on another workstation: an open of a table whose files its
    // journal replaces (the prayers for a reindex, the layouts for a restore) that meets
    // the journal goes on once its renames are made, while its closing box is still up;
    // so do the opens after it, of every table. Each reads the set whole.
    void opensGoOnWhileTheUpkeepTellsItsUser_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("reindex") << false;
        QTest::newRow("restore") << true;
    }
    void opensGoOnWhileTheUpkeepTellsItsUser()
    {
        QFETCH(bool, restore);
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 3);
        DataFolder source;
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 4);
        const DataSet &after = restore ? backup : here;

        Child other;
        other.start(restore ? QStringLiteral("restore") : QStringLiteral("reindex"), f.folder(), source.folder());
        const QString flags = other.flags.path();
        QVERIFY2(awaitSignal(flags, "journal", &other.process), "the other workstation did not come to its renames");
        QVERIFY(f.has(journalName()));

        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
        QStringList failed;
        {
            const WaitSignal waiting{flags};
            Rows rows;
            if (const QString error =
                    openAndRead(f.path(restore ? QStringLiteral("layout.dbf") : QStringLiteral("prayers.dbf")), &rows);
                !error.isEmpty())
                failed << error;
            else
                QCOMPARE(rows, restore ? after.layouts : after.prayers);
        }
        QVERIFY2(awaitSignal(flags, "box", &other.process), "the other workstation did not tell its user it was done");
        for (const QString &name : {QStringLiteral("layout.dbf"), QStringLiteral("prayers.dbf"), QStringLiteral("formats.dbf")})
            if (const QString error = openAndRead(f.path(name)); !error.isEmpty())
                failed << error;
        // Every open above was made while the box was up, whatever the other workstation
        // held meanwhile.
        QVERIFY(!signalled(flags, "closed"));
        QVERIFY(other.running());
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral(" / "))));
        // Nor would another workstation's upkeep wait for the box.
        {
            const FolderHold free(f.folder(), 0);
            QVERIFY2(free.held(), "the folder stayed held while the box was up");
        }
        QCOMPARE(readSet(f.folder()), after);

        const QStringList said = other.finish();
        QVERIFY2(said.contains(QStringLiteral("result\t1")), qPrintable(said.join(QStringLiteral(" / "))));
        QVERIFY(!f.has(journalName()));
    }

    // Whatever an upkeep asks or tells its user (the reindex's and the restore's boxes,
    // the start's old-version question), the folder is free while it waits for the user:
    // opens that meet a journal, and other workstations' upkeeps, do not wait for the
    // answer. The work itself is done as before.
    void folderIsFreeWhileTheUserIsAskedOrTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("reindex") << "reindex";
        QTest::newRow("restore") << "restore";
        QTest::newRow("start with an older version's data") << "start";
    }
    void folderIsFreeWhileTheUserIsAskedOrTold()
    {
        QFETCH(QString, command);
        DataFolder f;
        DataFolder source;
        std::optional<Upgrade> upgrade;
        if (command == QLatin1String("start"))
            upgrade = makeUpgrade(f);
        else
            makeDataSet(f.folder(), QStringLiteral("here"), 3);
        const DataSet backup = makeDataSet(source.folder(), QStringLiteral("backup"), 4);

        QStringList heldWhile;
        const auto probe = [&](const QString &what) {
            const FolderHold free(f.folder(), 0);
            if (!free.held())
                heldWhile << what;
        };
        ErrorLog errors;
        BoxScript boxes;
        boxes.onShow = [&](const platform::MessageBoxRequest &r) { probe(r.caption); };
        DialogScript dialogs;
        const char *yes = command == QLatin1String("start") ? "PUSHBUTTON1" : "PUSHBUTTON2";
        for (int i = 0; i < 2; ++i)
            dialogs.steps.push_back([&, yes](QDialog &d) {
                probe(d.objectName());
                DialogScript::press(yes)(d);
            });
        FolderPick pick;
        pick.answer = source.folder();
        FakeShell shell;
        if (command == QLatin1String("reindex")) {
            QCOMPARE(reindexFiles(shell, f.folder()), ReindexResult::Done);
        } else if (command == QLatin1String("restore")) {
            QVERIFY(getDataFiles(shell, f.folder()));
            QCOMPARE(readSet(f.folder()), backup);
        } else {
            runStartupUpkeep(shell, f.folder());
            QCOMPARE(dialogs.shown, QStringList{QStringLiteral("SETFILES")});
            checkMerged(f, *upgrade);
        }
        QVERIFY(!boxes.captions().isEmpty() || !dialogs.shown.isEmpty());
        QVERIFY2(heldWhile.isEmpty(), qPrintable(QStringLiteral("the folder was held while the user saw: ") + heldWhile.join(QStringLiteral(", "))));
    }

    // Another workstation holds the folder with a journal there and finishes the journal
    // while it goes on holding the folder: the open waiting for it goes on as soon as the
    // journal is gone, and reads the set the journal put in place.
    void waitingOpenGoesOnOnceTheJournalIsGone()
    {
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 2);
        DataFolder other;
        const DataSet replacing = makeDataSet(other.folder(), QStringLiteral("new"), 3);
        for (const QString &name : {QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt"), QStringLiteral("prname.ntx")})
            QVERIFY(QFile::copy(other.path(name), f.path(QStringLiteral("$") + name)));
        {
            QFile journal(f.path(journalName()));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("VELLORA SWAP 1\n$prayers.dbt\tprayers.dbt\n$prayers.dbf\tprayers.dbf\n$prname.ntx\tprname.ntx\nEND\n");
        }

        Child holder;
        holder.start(QStringLiteral("hold"), f.folder());
        const QString flags = holder.flags.path();
        QVERIFY2(awaitSignal(flags, "held", &holder.process), "the other workstation did not hold the folder");

        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
        Rows prayers;
        QString error;
        {
            const WaitSignal waiting{flags};
            error = openAndRead(f.path(QStringLiteral("prayers.dbf")), &prayers);
        }
        QVERIFY(holder.running());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(prayers, replacing.prayers);
        QVERIFY(awaitSignal(flags, "finished", &holder.process));
        QVERIFY(!f.has(journalName()));

        const QStringList said = holder.finish();
        QVERIFY2(said.contains(QStringLiteral("finished")), qPrintable(said.join(QStringLiteral(" / "))));
    }

    // Another workstation's upkeep removes its journal as it ends, at any moment of this
    // one's look at it; an open that meets a journal going (or replaced) reads what stands
    // under the name then: a journal gone is no journal, and only one that is there and
    // cannot be read keeps the tables shut. Here the other workstation's last steps (its
    // renames made, its journal removed or replaced) are taken at a chosen point of the
    // open's look: just after the journal was seen, once it was open, or while the open
    // waits for the folder, which the other workstation holds.
    void openMeetsAJournalGoing_data()
    {
        QTest::addColumn<QString>("when"); // "seen", "open", "waiting"
        QTest::addColumn<QString>("then"); // what stands under the journal's name afterwards
        QTest::newRow("removed once seen") << "seen" << "nothing";
        QTest::newRow("replaced by a link once seen") << "seen" << "link";
        QTest::newRow("replaced by a folder once seen") << "seen" << "folder";
        QTest::newRow("replaced by a finished journal once seen") << "seen" << "journal";
        QTest::newRow("removed once open") << "open" << "nothing";
        QTest::newRow("removed while the open waits") << "waiting" << "nothing";
        QTest::newRow("replaced by a finished journal while the open waits") << "waiting" << "journal";
    }
    void openMeetsAJournalGoing()
    {
        QFETCH(QString, when);
        QFETCH(QString, then);
        DataFolder f;
        makeDataSet(f.folder(), QStringLiteral("here"), 2);
        DataFolder other;
        const DataSet replacing = makeDataSet(other.folder(), QStringLiteral("new"), 3);
        const std::vector<SwapPair> pairs = {{QStringLiteral("$prayers.dbt"), QStringLiteral("prayers.dbt")},
                                             {QStringLiteral("$prayers.dbf"), QStringLiteral("prayers.dbf")},
                                             {QStringLiteral("$prname.ntx"), QStringLiteral("prname.ntx")}};
        QByteArray journal = "VELLORA SWAP 1\n";
        for (const SwapPair &p : pairs) {
            QVERIFY(QFile::copy(other.path(p.target), f.path(p.temp)));
            journal += p.temp.toUtf8() + '\t' + p.target.toUtf8() + '\n';
        }
        journal += "END\n";
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(f.path(journalName()), journal));
        DataFolder elsewhere;
        QVERIFY(write(elsewhere.path(journalName()), journal));

        // The other workstation's end: its renames, then its journal removed or replaced.
        const QByteArray name = QFile::encodeName(f.path(journalName()));
        const QByteArray beside = QFile::encodeName(f.path(QStringLiteral("$upkeep.new")));
        const auto otherEnds = [&] {
            for (const SwapPair &p : pairs)
                ::rename(QFile::encodeName(f.path(p.temp)).constData(), QFile::encodeName(f.path(p.target)).constData());
            if (then == QLatin1String("link"))
                ::symlink(QFile::encodeName(elsewhere.path(journalName())).constData(), beside.constData());
            else if (then == QLatin1String("folder"))
                ::mkdir(beside.constData(), 0755);
            else if (then == QLatin1String("journal"))
                write(QString::fromLocal8Bit(beside), journal); // names only temporaries now gone
            // A folder takes the name only once the journal is gone.
            if (then == QLatin1String("nothing") || then == QLatin1String("folder"))
                ::unlink(name.constData());
            if (then != QLatin1String("nothing"))
                ::rename(beside.constData(), name.constData());
        };
        // The other workstation holds the folder for its work.
        std::optional<platform::db::DbFile> otherHold;
        if (when == QLatin1String("waiting")) {
            otherHold.emplace();
            otherHold->open(f.path(FolderHold::lockFileName()), platform::db::DbFile::Access::ReadWrite,
                            platform::db::DbFile::Create::Truncate);
            QVERIFY(otherHold->tryLock(0, 1, platform::db::DbFile::LockKind::Exclusive));
        }
        int looks = 0;
        bool ended = false;
        const platform::ScopedHook at(journalReadHook(), [&](const QString &, bool opened) {
            looks += opened ? 0 : 1;
            // The open's second look is its first while it waits for the folder.
            const bool now = when == QLatin1String("waiting") ? !opened && looks == 2 : opened == (when == QLatin1String("open"));
            if (now && !ended) {
                ended = true;
                otherEnds();
            }
        });

        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
        Rows prayers;
        const QString error = openAndRead(f.path(QStringLiteral("prayers.dbf")), &prayers);
        QVERIFY(ended);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(prayers, replacing.prayers);
        for (const QString &table : {QStringLiteral("layout.dbf"), QStringLiteral("formats.dbf")})
            if (const QString failed = openAndRead(f.path(table)); !failed.isEmpty())
                QFAIL(qPrintable(failed));
    }

    // Another workstation ends one upkeep and begins the next while this one reads the
    // journal, several times in a row: each time the journal read is removed under the
    // reader (its renames all made) and a new one, whose renames are still to be made,
    // takes its name. What counts is the journal that stands once the other workstation
    // pauses, not the one removed: a check that looked once would take the removed one
    // for a finished swap and open the tables in the middle of the next.
    void journalCheckLooksAgainWhileItIsReplaced_data()
    {
        QTest::addColumn<int>("rounds"); // upkeeps ended while the journal was read
        QTest::addColumn<bool>("standing"); // whether the last round leaves a journal
        QTest::newRow("one round, a journal stands") << 1 << true;
        QTest::newRow("three rounds, a journal stands") << 3 << true;
        QTest::newRow("seven rounds, a journal stands") << 7 << true;
        QTest::newRow("three rounds, none left") << 3 << false;
    }
    void journalCheckLooksAgainWhileItIsReplaced()
    {
        QFETCH(int, rounds);
        QFETCH(bool, standing);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString journal = folder + journalName();
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        // Round n's journal names its own temporary, which stands until its rename.
        const auto begin = [&](int n) {
            const QString temp = QStringLiteral("$prayers%1.dbf").arg(n);
            return write(folder + temp, "table") &&
                   write(folder + QStringLiteral("$upkeep.new"),
                         "VELLORA SWAP 1\n" + temp.toUtf8() + "\tprayers.dbf\nEND\n") &&
                   ::rename(QFile::encodeName(folder + QStringLiteral("$upkeep.new")).constData(),
                            QFile::encodeName(journal).constData()) == 0;
        };
        const auto end = [&](int n) {
            return ::rename(QFile::encodeName(folder + QStringLiteral("$prayers%1.dbf").arg(n)).constData(),
                            QFile::encodeName(folder + QStringLiteral("prayers.dbf")).constData()) == 0 &&
                   ::unlink(QFile::encodeName(journal).constData()) == 0;
        };
        QVERIFY(begin(0));
        QCOMPARE(checkJournal(journal).state, JournalCheck::Pending);

        int ended = 0;
        int looks = 0;
        bool ok = true;
        const platform::ScopedHook at(journalReadHook(), [&](const QString &, bool opened) {
            looks += opened ? 1 : 0;
            // Once the reader has the journal open, before it reads a byte.
            if (!opened || ended == rounds)
                return;
            ok = end(ended) && ok;
            ++ended;
            if (ended < rounds || standing)
                ok = begin(ended) && ok;
        });
        const JournalCheck check = checkJournal(journal);
        QVERIFY(ok);
        QCOMPARE(ended, rounds);
        QCOMPARE(check.state, standing ? JournalCheck::Pending : JournalCheck::None);
        QCOMPARE(looks, standing ? rounds + 1 : rounds);
    }

    // Another workstation reindexes again and again, each run's journal written and
    // removed, while this one opens the tables the reindex does not touch, many times
    // over: every open goes on and reads the table whole.
    void opensWhileAnotherWorkstationReindexesOverAndOver()
    {
        constexpr int kRoundsAtLeast = 400;
        constexpr int kOpensAtLeast = 4000;
        DataFolder f;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 3);

        Child other;
        other.start(QStringLiteral("reindex over and over"), f.folder(), QString(), kRoundsAtLeast);
        const QString flags = other.flags.path();
        QVERIFY2(awaitSignal(flags, "started", &other.process), "the other workstation did not reindex");

        const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
        const QString layouts = f.path(QStringLiteral("layout.dbf"));
        const QString formats = f.path(QStringLiteral("formats.dbf"));
        int opens = 0;
        QStringList failed;
        // Bounded by counts alone: so many opens, and on until the other workstation has
        // made so many rounds (or has ended).
        for (; opens < kOpensAtLeast || (!signalled(flags, "enough") && other.running()); ++opens) {
            QVERIFY2(opens < 100 * kOpensAtLeast, "the other workstation did not come to its rounds");
            const bool layout = opens % 2 == 0;
            Rows rows;
            if (const QString error = openAndRead(layout ? layouts : formats, &rows); !error.isEmpty())
                failed << error;
            else if (rows != (layout ? here.layouts : here.formats))
                failed << QStringLiteral("%1 read otherwise").arg(layout ? QStringLiteral("layout.dbf") : QStringLiteral("formats.dbf"));
        }
        const QStringList said = other.finish();
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 of %2 opens failed, the first: %3")
                                                  .arg(failed.size()).arg(opens).arg(failed.value(0))));
        QVERIFY2(said.size() == 1 && said[0].startsWith(QLatin1String("rounds\t")) && said[0].endsWith(QLatin1String("\tfailed\t0")),
                 qPrintable(said.join(QStringLiteral(" / "))));
        QVERIFY2(said[0].section(QLatin1Char('\t'), 1, 1).toInt() >= kRoundsAtLeast, qPrintable(said[0]));
        QCOMPARE(readSet(f.folder()).layouts, here.layouts);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kRole))
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestUpkeepOpenWait test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upkeep_openwait.moc"
