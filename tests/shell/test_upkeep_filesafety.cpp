// The data upkeep against what a shared data folder may hold and what a disk may do: a
// symbolic link planted where any of its work files belongs (never followed, the file
// it points at never touched, the user told), work files of killed runs (removed at the
// next start, and nothing else), pictures carried by backup and restore, a backup killed
// at any step (its folder holds one whole backup at every moment, without any recovery),
// and every write path of the upkeep on a full and on a read-only disk of its own (the
// reason said, the data as it was, the program going on, a merge offered again).
#include "platform/db/DbFile.h"
#include "platform/runtime/Files.h"
#include "shell/ErrorHandler.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/Reindex.h"
#include "images/DibFile.h"
#include "support_disk.h"
#include "support_upgrade.h"
#include "support_user.h"

#include <QImage>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace upkeeptest;
using namespace shell::upkeep;
using testsupport::SmallDisk;

namespace {

// The folder dialog answers with a set folder.
struct FolderPick
{
    QString answer;
    platform::ScopedHook<FolderDialog> hook{folderDialogHook(), [this](QWidget *, const QString &, const QString &) { return answer; }};
};

const QString kBackupError = QStringLiteral("An error has occurred, backup is unusable and will be terminated.");
const QString kRestoreError = QStringLiteral("An error has occurred, restore could not be completed.");
const QString kDiskFull = QStringLiteral("The disk is full");
const QString kReadOnly = QStringLiteral("read-only");

// A file outside the data folder that a planted link points at: "precious", or none.
struct Outside
{
    QTemporaryDir dir;
    QString target() const { return dir.filePath(QStringLiteral("victim")); }
    explicit Outside(bool exists)
    {
        if (!exists)
            return;
        QFile f(target());
        if (f.open(QIODevice::WriteOnly))
            f.write("precious");
    }
    // The file is as it was, and nothing else was made beside it.
    bool untouched(bool exists) const
    {
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!exists)
            return entries.isEmpty();
        return entries == QStringList{QStringLiteral("victim")} && fileBytes(target()) == "precious";
    }
};

void plantLink(const QString &folder, const QString &name, const QString &target)
{
    const QString link = QDir(folder).filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(target, link));
}

void writePicture(const QString &path, const QColor &colour)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

// The pictures of a folder's picture folder, by name.
std::map<QString, QByteArray> picturesOf(const QString &folder)
{
    return folderBytes(QDir(folder).filePath(QStringLiteral("assets")));
}

// A folder's files without the lock the upkeep holds it by and a small disk's filler.
std::map<QString, QByteArray> dataFiles(const QString &folder)
{
    auto files = folderBytes(folder);
    files.erase(FolderHold::lockFileName());
    files.erase(QStringLiteral("filler.bin"));
    return files;
}

QString allTexts(const BoxScript &boxes)
{
    QStringList texts;
    for (const auto &box : boxes.boxes)
        texts << box.caption + QLatin1Char('\n') + box.text;
    return texts.join(QStringLiteral("\n----\n"));
}

// Names in a folder (and its picture folder) that are the program's work files.
QStringList workFilesIn(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isWorkFileName(name))
            out << name;
    const QString assets = QDir(folder).filePath(QStringLiteral("assets"));
    for (const QString &name : QDir(assets).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isWorkFileName(name, true))
            out << QStringLiteral("assets/") + name;
    return out;
}

// A generation of the user's data with its pictures: the five files and the index, a
// picture of each kind, and a file of another kind that no backup carries.
DataSet makeDataWithPictures(const QString &folder, const QString &generation, int prayers, const QColor &colour)
{
    const DataSet set = makeDataSet(folder, generation, prayers);
    const QString assets = QDir(folder).filePath(QStringLiteral("assets/"));
    writePicture(assets + QStringLiteral("Rose.bmp"), colour);
    writePicture(assets + QStringLiteral("lily.jpg"), colour.darker());
    writePicture(assets + generation + QStringLiteral(".PNG"), colour.lighter());
    QFile notes(assets + QStringLiteral("notes.txt"));
    if (notes.open(QIODevice::WriteOnly))
        notes.write("not a picture");
    return set;
}

// A copy of a fixture folder's files and pictures, for one run.
void copyWithPictures(const DataFolder &from, const DataFolder &to)
{
    copyFiles(from, to);
    QVERIFY(QDir().mkpath(to.path(QStringLiteral("assets"))));
    for (const auto &[name, bytes] : picturesOf(from.folder())) {
        QFile out(to.path(QStringLiteral("assets/") + name));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
}

std::map<QString, QByteArray> withoutNotes(std::map<QString, QByteArray> pictures)
{
    pictures.erase(QStringLiteral("notes.txt"));
    return pictures;
}

bool backUp(const QString &dataFolder, const QString &target)
{
    FakeShell shell;
    FolderPick pick;
    pick.answer = target;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2"));
    return saveDataFiles(shell, dataFolder);
}

bool restoreFrom(const QString &dataFolder, const QString &source)
{
    FakeShell shell;
    FolderPick pick;
    pick.answer = source;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2")); // "&Yes"
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON2")); // "&Yes, continue", if asked
    return getDataFiles(shell, dataFolder);
}

// The disk stops taking writes: it is filled, or made read-only.
void spoil(SmallDisk &disk, bool readOnly)
{
    if (readOnly)
        disk.setReadOnly(true);
    else
        disk.fill();
}

StartupReport start(const QString &folder)
{
    FakeShell shell;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press("PUSHBUTTON1")); // merge, if asked
    return runStartupUpkeep(shell, folder);
}

} // namespace

class TestUpkeepFileSafety : public QObject
{
    Q_OBJECT

private slots:
    // Every name the start-up writes for a while, holds its lock by or keeps its notes
    // under, with a link planted there (to a file, or to none) before a start that has
    // an upgrade to merge: the link is neither followed nor removed, the file it points
    // at stays as it was (or is not made), and the user is told of the link by name.
    void startRefusesPlantedLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("targetExists");
        const QStringList names = {FolderHold::lockFileName(), journalName(), QStringLiteral("$upkeep.jn~"),
                                   data::takenStampName(), QStringLiteral("$shipped.stm~"), QStringLiteral("nustru.dbf"),
                                   QStringLiteral("nustru.dbt"), QStringLiteral("lname.ntx"), QStringLiteral("temp.dbf"),
                                   QStringLiteral("temp.dbt"), QStringLiteral("$prstart.ntx"), newNameWorkFile(),
                                   QStringLiteral("$prname.ntx"), QStringLiteral("$formats.dbf"), QStringLiteral("$layout.dbf"),
                                   QStringLiteral("$layout.dbt"), QStringLiteral("$prayers.dbf"), QStringLiteral("$prayers.dbt"),
                                   platform::copyTempPrefix() + QStringLiteral("aB3dE9"),
                                   QStringLiteral("assets/") + assetTempName(QStringLiteral("Rose.bmp")),
                                   QStringLiteral("assets/") + platform::copyTempPrefix() + QStringLiteral("Zz0000")};
        for (const QString &name : names) {
            QTest::addRow("%s to a file", qPrintable(name)) << name << true;
            QTest::addRow("%s dangling", qPrintable(name)) << name << false;
        }
    }

    void startRefusesPlantedLinks()
    {
        QFETCH(QString, name);
        QFETCH(bool, targetExists);
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        const Upgrade u = makeUpgrade(f);
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("assets"))));
        const Outside outside(targetExists);
        plantLink(f.folder(), name, outside.target());

        start(f.folder());

        QVERIFY(QFileInfo(f.path(name)).isSymLink());
        QVERIFY(outside.untouched(targetExists));
        QVERIFY2(allTexts(boxes).contains(QFileInfo(name).fileName()), qPrintable(allTexts(boxes)));
        QVERIFY2(allTexts(boxes).contains(QLatin1String("symbolic link")), qPrintable(allTexts(boxes)));
        checkWhole(f, u, name);
    }

    // With the lock file a link, the start changes nothing, and tells of every link
    // where a work file belongs, not only of the lock's.
    void startWithLinkedLockTellsOfEveryLink()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeUpgrade(f);
        const Outside outside(false);
        plantLink(f.folder(), FolderHold::lockFileName(), outside.target());
        plantLink(f.folder(), QStringLiteral("temp.dbf"), outside.target());
        const auto before = folderBytes(f.folder());

        const StartupReport report = start(f.folder());

        QVERIFY(report.lockLinked);
        QCOMPARE(report.links, QStringList{QStringLiteral("temp.dbf")});
        QVERIFY(folderBytes(f.folder()) == before);
        QVERIFY(outside.untouched(false));
        QVERIFY2(allTexts(boxes).contains(QLatin1String("$upkeep.lck\ntemp.dbf")), qPrintable(allTexts(boxes)));
    }

    // Restore and backup meet links where their own files belong: in the data folder,
    // its picture folder, and the backup folder. Each is refused with a message naming
    // it; the user's files, the earlier backup and the link's file stay as they were.
    void commandsRefusePlantedLinks_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        for (const char *name : {"$upkeep.lck", "$upkeep.jnl", "$layout.dbt", "$prname.ntx", "assets", "assets/$vltemp-Rose.bmp"})
            QTest::addRow("restore, %s", name) << QStringLiteral("restore") << QString::fromLatin1(name);
        for (const char *name : {"layout.dbt", "assets", "assets/Rose.bmp"})
            QTest::addRow("backup, %s", name) << QStringLiteral("backup") << QString::fromLatin1(name);
    }

    void commandsRefusePlantedLinks()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        DataFolder backupParent;
        const QString backup = backupParent.sub(QStringLiteral("backup"));
        makeDataWithPictures(backup, QStringLiteral("backup"), 3, Qt::blue);
        QFile::remove(QDir(backup).filePath(QStringLiteral("assets/notes.txt")));
        const Outside outside(true);
        const bool restore = command == QLatin1String("restore");
        const QString where = restore ? f.folder() : backup;
        if (name == QLatin1String("assets"))
            QVERIFY(QDir(QDir(where).filePath(name)).removeRecursively());
        else
            QFile::remove(QDir(where).filePath(name));
        plantLink(where, name, name == QLatin1String("assets") ? outside.dir.path() : outside.target());
        const auto dataBefore = dataFiles(f.folder());
        const auto backupBefore = folderBytes(backup);

        QVERIFY(restore ? restoreFrom(f.folder(), backup) : backUp(f.folder(), backup));

        QCOMPARE(boxes.boxes.size(), size_t(1));
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith(restore ? kRestoreError : QStringLiteral("Backup FAILED!")), qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(name).fileName()), qPrintable(text));
        QVERIFY(QFileInfo(QDir(where).filePath(name)).isSymLink());
        QVERIFY(fileBytes(outside.target()) == "precious");
        QCOMPARE(QDir(outside.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victim")});
        QVERIFY(dataFiles(f.folder()) == dataBefore);
        QVERIFY(folderBytes(backup) == backupBefore);
    }

    // The error log of the data folder is never appended to through a link.
    void errorLogIsNotWrittenThroughALink()
    {
        DataFolder f;
        const Outside outside(true);
        plantLink(f.folder(), QStringLiteral("VOERROR.LOG"), outside.target());
        const QString before = shell::WorkDir();
        shell::setWorkDir(f.folder());
        {
            const std::unique_ptr<QFile> log = shell::OPENERRORLOG();
            if (log)
                QVERIFY(!log->fileName().startsWith(f.dir.path()));
        }
        shell::setWorkDir(before);
        QVERIFY(outside.untouched(true));
    }

    // Work files a killed run left are removed at the next start, and only they: a
    // user's files of like names stay, and so does a link of such a name.
    void startRemovesLeftoversOfKilledRuns()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        const QStringList own = {QStringLiteral("$layout.dbf"), QStringLiteral("$prayers.dbt"), QStringLiteral("nustru.dbf"),
                                 QStringLiteral("temp.dbt"), QStringLiteral("lname.ntx"), QStringLiteral("$prstart.ntx"),
                                 newNameWorkFile(), QStringLiteral("$shipped.stm~"), QStringLiteral("$prname.ntx"),
                                 QStringLiteral(".vlcopy-aB3dE9"), QStringLiteral("assets/$vltemp-Rose.bmp"),
                                 QStringLiteral("assets/.vlcopy-Zz0000")};
        const QStringList users = {QStringLiteral("$mine.dbf"), QStringLiteral(".vlcopy-short"), QStringLiteral(".vlcopy-toolong7"),
                                   QStringLiteral("assets/$rose.bmp"), QStringLiteral("Temp.DBF"), QStringLiteral("layout.olf"),
                                   QStringLiteral("assets/nustru.dbf")};
        for (const QString &name : own + users) {
            QFile file(f.path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("left");
        }
        const Outside outside(true);
        plantLink(f.folder(), QStringLiteral("temp.dbf"), outside.target());

        const StartupReport report = start(f.folder());

        for (const QString &name : own)
            QVERIFY2(!QFileInfo::exists(f.path(name)), qPrintable(name));
        for (const QString &name : users)
            QVERIFY2(fileBytes(f.path(name)) == "left", qPrintable(name));
        QVERIFY(QFileInfo(f.path(QStringLiteral("temp.dbf"))).isSymLink());
        QVERIFY(outside.untouched(true));
        QCOMPARE(report.links, QStringList{QStringLiteral("temp.dbf")});
        QStringList removed = report.workFilesRemoved;
        removed.sort();
        QStringList expected = own;
        expected.sort();
        QCOMPARE(removed, expected);
    }

    // A picture being saved on another workstation (a scan, written whole through a
    // temporary file) while this one starts: the start leaves the temporary to its
    // writer, and the save goes through; one whose writer was killed is swept up.
    void startLeavesAPictureBeingSaved_data()
    {
        QTest::addColumn<bool>("writerKilled");
        QTest::newRow("writer at work") << false;
        QTest::newRow("writer killed") << true;
    }
    void startLeavesAPictureBeingSaved()
    {
        QFETCH(bool, writerKilled);
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        const QString scan = f.path(QStringLiteral("assets/Scan 1.bmp"));
        QTemporaryDir notes;
        const QString stop = notes.filePath(QStringLiteral("stop"));
        // A large scanned picture, so that most of a save's time is spent writing it.
        const int width = 2400, height = 1600, row = (width * 3 + 3) / 4 * 4;
        const std::size_t size = 40 + std::size_t(row) * height;
        const pid_t writer = fork();
        if (writer == 0) {
            images::HGLOBAL dib = images::globalAlloc(size);
            auto *bytes = static_cast<unsigned char *>(images::globalLock(dib));
            std::memset(bytes, 0x5a, size);
            const quint32 header[10] = {40, quint32(width), quint32(height), 1u | (24u << 16), 0, quint32(size - 40), 0, 0, 0, 0};
            std::memcpy(bytes, header, sizeof header);
            images::globalUnlock(dib);
            for (;;) {
                if (!images::SAVEDIBFILE(dib, scan))
                    _exit(1);
                if (QFileInfo::exists(stop))
                    _exit(0);
            }
        }
        int status = 0;
        bool reaped = false;
        const auto reap = qScopeGuard([&] {
            if (!reaped) {
                kill(writer, SIGKILL);
                waitpid(writer, &status, 0);
            }
        });
        // The writer caught in the middle of a save: stopped while its temporary is there.
        const QString assets = f.path(QStringLiteral("assets"));
        QString temp;
        while (temp.isEmpty()) {
            const QStringList temps = QDir(assets).entryList({platform::copyTempPrefix() + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
            if (temps.isEmpty())
                continue;
            kill(writer, SIGSTOP);
            waitpid(writer, &status, WUNTRACED);
            if (QFileInfo::exists(QDir(assets).filePath(temps.first())))
                temp = QStringLiteral("assets/") + temps.first();
            else
                kill(writer, SIGCONT);
        }
        if (writerKilled) {
            kill(writer, SIGKILL);
            waitpid(writer, &status, 0);
            reaped = true;
        }

        const StartupReport report = start(f.folder());

        if (!writerKilled) {
            QFile(stop).open(QIODevice::WriteOnly);
            kill(writer, SIGCONT);
            waitpid(writer, &status, 0);
            reaped = true;
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "a save failed");
            QCOMPARE(QFileInfo(scan).size(), qint64(14 + size));
        }
        QCOMPARE(report.workFilesRemoved.contains(temp), writerKilled);
        QVERIFY(!QFileInfo::exists(f.path(temp)));
    }

    // Another user's temporary of a killed save, made private so that this user cannot
    // open it to ask whether a writer holds it, is swept once it has been left unchanged
    // for longer than any save takes; one changed more lately may be being written, and
    // stays. Root makes them and sweeps as an ordinary user in another process, with the
    // sweep's clock put a day on.
    void sweepRemovesAnotherUsersStaleTemporary()
    {
        if (::geteuid() != 0)
            QSKIP("only root can make files another user may not open");
        DataFolder f;
        const QString assets = f.sub(QStringLiteral("assets"));
        for (const QString &dir : {f.folder(), assets})
            QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
        const auto make = [&](const QStringList &names) {
            std::chrono::system_clock::time_point first = std::chrono::system_clock::time_point::max(), last{};
            for (const QString &name : names) {
                QFile file(f.path(name));
                if (!file.open(QIODevice::WriteOnly) || file.write("part of a picture") < 0 ||
                    !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                    return std::pair{first, last};
                file.close();
                struct stat st {};
                ::stat(QFile::encodeName(f.path(name)).constData(), &st);
                const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
                first = std::min(first, changed);
                last = std::max(last, changed);
            }
            return std::pair{first, last};
        };
        const QStringList stale = {QStringLiteral(".vlcopy-Old001"), QStringLiteral("assets/.vlcopy-Old002")};
        const QStringList fresh = {QStringLiteral(".vlcopy-New001"), QStringLiteral("assets/.vlcopy-New002")};
        const auto staleChanged = make(stale).second;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto freshChanged = make(fresh).first;
        QVERIFY(freshChanged > staleChanged);
        // A day after the stale ones last changed, less than that after the fresh ones.
        const auto sweepTime = staleChanged + platform::staleTemporaryAge() + (freshChanged - staleChanged) / 2;

        const testsupport::OrdinaryUserRun run = testsupport::asOrdinaryUser([&](QByteArray &) {
            const platform::ScopedHook clock(platform::temporaryClockHook(), [sweepTime] { return sweepTime; });
            QStringList removed = removeLeftovers(f.folder()).removed;
            removed.sort();
            QCOMPARE(removed, stale);
        });
        for (const QString &name : stale)
            QVERIFY2(!QFileInfo::exists(f.path(name)), qPrintable(name));
        for (const QString &name : fresh)
            QVERIFY2(fileBytes(f.path(name)) == "part of a picture", qPrintable(name));
        QVERIFY2(run.ok, qPrintable(run.why));
    }

    // A restore killed at any step (and at writes of the index it builds), then a start:
    // the user's files are the old set or the restored one, pictures with them, and no
    // work file of the killed run is left.
    void killedRestoreLeavesNoWorkFilesAfterTheNextStart()
    {
        DataFolder fixture;
        const DataSet here = makeDataWithPictures(fixture.folder(), QStringLiteral("here"), 2, Qt::red);
        DataFolder source;
        const DataSet backup = makeDataWithPictures(source.folder(), QStringLiteral("backup"), 3, Qt::blue);
        const auto herePictures = picturesOf(fixture.folder());
        auto restoredPictures = herePictures;
        for (const auto &[name, bytes] : withoutNotes(picturesOf(source.folder())))
            restoredPictures[name] = bytes;
        BoxScript boxes;
        int steps = 0, writes = 0;
        {
            DataFolder f;
            copyWithPictures(fixture, f);
            const platform::ScopedHook countWrites(platform::db::DbFile::writeHook(), [&](const QString &, int64_t, int64_t) { ++writes; });
            steps = countSteps([&] { restoreFrom(f.folder(), source.folder()); });
            QCOMPARE(readSet(f.folder()), backup);
            QVERIFY(picturesOf(f.folder()) == restoredPictures);
        }
        QVERIFY(steps > 15);
        QVERIFY(writes > 0);
        for (int k = 1; k <= steps + writes; ++k) {
            DataFolder f;
            copyWithPictures(fixture, f);
            const bool atWrite = k > steps;
            const pid_t pid = fork();
            if (pid == 0) {
                int n = 0;
                fileStepHook().replace([&](const QString &, const QString &) {
                    if (!atWrite && ++n == k)
                        raise(SIGKILL);
                    return true;
                });
                platform::db::DbFile::writeHook().replace([&](const QString &, int64_t, int64_t) {
                    if (atWrite && ++n == k - steps)
                        raise(SIGKILL);
                });
                restoreFrom(f.folder(), source.folder());
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            const QString when = atWrite ? QStringLiteral("killed at write %1").arg(k - steps) : QStringLiteral("killed at step %1").arg(k);
            QVERIFY2(WIFSIGNALED(status), qPrintable(when + QStringLiteral(": not killed")));
            {
                ErrorLog errors;
                start(f.folder());
            }
            const DataSet got = readSet(f.folder());
            QVERIFY2(got == here || got == backup, qPrintable(when));
            QVERIFY2(picturesOf(f.folder()) == (got == here ? herePictures : restoredPictures), qPrintable(when));
            QVERIFY2(workFilesIn(f.folder()).isEmpty(), qPrintable(when + QStringLiteral(": ") + workFilesIn(f.folder()).join(QLatin1Char(' '))));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A backup carries the pictures of the picture folder (pictures only: no other file,
    // no link); restored into an empty folder, the tables and pictures come back.
    void backupCarriesPicturesIntoAnEmptyFolder()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        const DataSet set = makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        const Outside outside(false);
        writePicture(outside.dir.filePath(QStringLiteral("elsewhere.bmp")), Qt::green);
        plantLink(f.path(QStringLiteral("assets")), QStringLiteral("linked.bmp"), outside.dir.filePath(QStringLiteral("elsewhere.bmp")));
        auto pictures = withoutNotes(picturesOf(f.folder()));
        pictures.erase(QStringLiteral("linked.bmp"));
        QCOMPARE(pictures.size(), size_t(3));
        DataFolder media;
        const QString backup = media.sub(QStringLiteral("Vellora backup"));
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(backup, shared));

        QVERIFY(backUp(f.folder(), backup));
        QVERIFY(picturesOf(backup) == pictures);
        QCOMPARE(QFile::permissions(backup) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), shared); // kept

        DataFolder empty;
        QVERIFY(restoreFrom(empty.folder(), backup));
        QCOMPARE(boxes.captions(), (QStringList{QStringLiteral("Backup is complete"), QStringLiteral("Restore is complete")}));
        QCOMPARE(readSet(empty.folder()), set);
        QVERIFY(picturesOf(empty.folder()) == pictures);
        QString why;
        QVERIFY2(prayerIndexFits(empty.folder(), &why), qPrintable(why));
        QVERIFY(workFilesIn(empty.folder()).isEmpty());
        QCOMPARE(QDir(media.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Vellora backup")});
    }

    // A backup replaces its folder whole, so a folder holding anything besides a backup is
    // refused with a message, and left as it is.
    void backupNeedsAFolderOfItsOwn()
    {
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        DataFolder documents;
        QFile letter(documents.path(QStringLiteral("letter.odt")));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.close();
        const auto before = folderBytes(documents.folder());

        QVERIFY(backUp(f.folder(), documents.folder()));

        QCOMPARE(boxes.boxes.size(), size_t(1));
        QVERIFY2(boxes.boxes[0].text.contains(QLatin1String("letter.odt")), qPrintable(boxes.boxes[0].text));
        QVERIFY(folderBytes(documents.folder()) == before);
    }

    // A backup onto an earlier one, killed at every step: without any recovery the folder
    // holds one whole backup, the earlier or the new one, pictures included; the next
    // backup goes through and leaves nothing of the killed one behind. On a disk that
    // cannot exchange two folders the set goes in in steps, and the folder's swap is
    // finished or undone (as the next backup into it does first) before it is read.
    void killedBackupLeavesOneWholeSetAtEveryMoment_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("folders exchanged") << true;
        QTest::newRow("exchange refused") << false;
    }
    void killedBackupLeavesOneWholeSetAtEveryMoment()
    {
        QFETCH(bool, exchange);
        std::optional<platform::ScopedHook<FolderExchangeHook>> refused;
        if (!exchange)
            refused.emplace(folderExchangeHook(), [](const QString &, const QString &) { return EINVAL; });
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        const DataSet now = makeDataWithPictures(f.folder(), QStringLiteral("now"), 3, Qt::red);
        const auto nowPictures = withoutNotes(picturesOf(f.folder()));
        DataFolder fixture;
        const DataSet earlier = makeDataWithPictures(fixture.folder(), QStringLiteral("earlier"), 2, Qt::blue);
        QFile::remove(fixture.path(QStringLiteral("assets/notes.txt")));
        QFile::remove(fixture.path(QStringLiteral("prname.ntx")));
        const auto earlierPictures = picturesOf(fixture.folder());
        const auto fill = [&](const QString &target) {
            QDir().mkpath(target + QStringLiteral("assets"));
            for (const auto &[name, bytes] : folderBytes(fixture.folder())) {
                QFile out(target + name);
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            }
            for (const auto &[name, bytes] : earlierPictures) {
                QFile out(target + QStringLiteral("assets/") + name);
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            }
        };
        int steps = 0;
        {
            DataFolder parent;
            const QString target = parent.sub(QStringLiteral("backup"));
            fill(target);
            steps = countSteps([&] { backUp(f.folder(), target); });
            QCOMPARE(readSet(target), now);
        }
        QVERIFY(steps >= 10);
        for (int k = 1; k <= steps; ++k) {
            DataFolder parent;
            const QString target = parent.sub(QStringLiteral("backup"));
            fill(target);
            QVERIFY2(runKilledAt(k, [&] { backUp(f.folder(), target); }), qPrintable(QStringLiteral("step %1 was not reached").arg(k)));
            const QString when = QStringLiteral("killed at step %1").arg(k);
            if (!exchange)
                QVERIFY2(recoverFolderSwap(target), qPrintable(when));
            const DataSet got = readSet(target);
            QVERIFY2(got == now || got == earlier, qPrintable(when));
            QVERIFY2(picturesOf(target) == (got == now ? nowPictures : earlierPictures), qPrintable(when));

            QVERIFY(backUp(f.folder(), target));
            QCOMPARE(readSet(target), now);
            QCOMPARE(QDir(parent.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("backup")});
            if (QTest::currentTestFailed())
                return;
        }
    }

    // ---- full and read-only disks ---------------------------------------------------------

    void diskTrouble_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only disk") << true;
    }

    // The backup folder on a disk that is full or read-only: the message says so, the
    // earlier backup stays whole, and nothing of the new one is left there.
    void backupOnTroubledDisk_data() { diskTrouble_data(); }
    void backupOnTroubledDisk()
    {
        QFETCH(bool, readOnly);
        SmallDisk disk(1024);
        REQUIRE_SMALL_DISK(disk);
        DataFolder f;
        ErrorLog errors;
        BoxScript boxes;
        makeDataWithPictures(f.folder(), QStringLiteral("now"), 3, Qt::red);
        const QString target = disk.sub(QStringLiteral("backup"));
        const DataSet earlier = makeDataSet(target, QStringLiteral("earlier"), 2);
        QFile::remove(target + QStringLiteral("prname.ntx"));
        const auto before = folderBytes(target);
        spoil(disk, readOnly);

        QVERIFY(backUp(f.folder(), target));

        QCOMPARE(boxes.boxes.size(), size_t(1));
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith(kBackupError), qPrintable(text));
        QVERIFY2(text.contains(readOnly ? kReadOnly : kDiskFull), qPrintable(text));
        QVERIFY(folderBytes(target) == before);
        QCOMPARE(readSet(target), earlier);
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("backup")});
        QVERIFY(errors.errors.empty());
    }

    // The data folder on a disk that is full or read-only: a restore says why it failed
    // and leaves every file of the data folder as it was.
    void restoreOnTroubledDisk_data() { diskTrouble_data(); }
    void restoreOnTroubledDisk()
    {
        QFETCH(bool, readOnly);
        DataFolder f;
        SmallDisk disk(2048, f.dir.path());
        REQUIRE_SMALL_DISK(disk);
        ErrorLog errors;
        BoxScript boxes;
        const DataSet here = makeDataWithPictures(f.folder(), QStringLiteral("here"), 2, Qt::red);
        DataFolder source;
        makeDataWithPictures(source.folder(), QStringLiteral("backup"), 3, Qt::blue);
        // The lock file the restore holds the folder by is made while there is room.
        { const FolderHold made(f.folder()); }
        const auto before = dataFiles(f.folder());
        spoil(disk, readOnly);

        QVERIFY(restoreFrom(f.folder(), source.folder()));

        QCOMPARE(boxes.boxes.size(), size_t(1));
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.startsWith(kRestoreError), qPrintable(text));
        QVERIFY2(text.contains(readOnly ? kReadOnly : kDiskFull), qPrintable(text));
        QVERIFY(dataFiles(f.folder()) == before);
        QCOMPARE(readSet(f.folder()), here);
        QVERIFY(errors.errors.empty());
    }

    // Reindex on a full or read-only disk: the message says why, no prayer is lost and
    // the prayer index still fits the table.
    void reindexOnTroubledDisk_data() { diskTrouble_data(); }
    void reindexOnTroubledDisk()
    {
        QFETCH(bool, readOnly);
        DataFolder f;
        SmallDisk disk(1024, f.dir.path());
        REQUIRE_SMALL_DISK(disk);
        ErrorLog errors;
        BoxScript boxes;
        const DataSet here = makeDataSet(f.folder(), QStringLiteral("here"), 6);
        { const FolderHold made(f.folder()); }
        const auto before = dataFiles(f.folder());
        spoil(disk, readOnly);
        FakeShell shell;

        QCOMPARE(reindexFiles(shell, f.folder()), ReindexResult::Failed);

        QCOMPARE(boxes.boxes.size(), size_t(2)); // the warning first, then what happened
        const QString text = boxes.boxes[1].text;
        // Reindex words its table's trouble as the other table commands do.
        QVERIFY2(text.contains(readOnly ? kReadOnly : QStringLiteral("no room left on the disk")), qPrintable(text));
        QVERIFY(dataFiles(f.folder()) == before);
        QCOMPARE(readSet(f.folder()), here);
        QString why;
        QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(why));
        QVERIFY(errors.errors.empty());
    }

    // A start with an upgrade to merge on a full or read-only disk: the merge is not made,
    // the user is told why, no write failure reaches the error handler, and the tables
    // are as they were; once the disk takes writes again, the next start makes the merge.
    void startupMergeIsOfferedAgain_data() { diskTrouble_data(); }
    void startupMergeIsOfferedAgain()
    {
        QFETCH(bool, readOnly);
        DataFolder f;
        SmallDisk disk(2048, f.dir.path());
        REQUIRE_SMALL_DISK(disk);
        const Upgrade u = makeUpgrade(f);
        {
            ErrorLog errors;
            BoxScript boxes;
            { const FolderHold made(f.folder()); }
            spoil(disk, readOnly);
            const StartupReport report = start(f.folder());
            QCOMPARE(report.readOnly, readOnly);
            if (!readOnly) {
                QCOMPARE(report.layouts, Outcome::Failed);
                QCOMPARE(report.prayers, Outcome::Failed);
            }
            QVERIFY2(allTexts(boxes).contains(readOnly ? kReadOnly : kDiskFull), qPrintable(allTexts(boxes)));
            if (!readOnly)
                QVERIFY2(allTexts(boxes).contains(QLatin1String("tried again at the next start")), qPrintable(allTexts(boxes)));
            for (const platform::ERROR &e : errors.errors)
                QVERIFY2(!isWriteTrouble(e), qPrintable(e.DESCRIPTION + QLatin1Char(' ') + e.FILENAME));
            QCOMPARE(readRows(f.path(QStringLiteral("layout.dbf"))), u.oldLayouts);
            QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))), u.oldPrayers);
            QVERIFY(f.has(QStringLiteral("_layout.dbf")));
            checkWhole(f, u, QStringLiteral("on a full disk"));
        }
        if (readOnly)
            disk.setReadOnly(false);
        else
            disk.unfill();
        {
            ErrorLog errors;
            BoxScript boxes;
            start(f.folder());
            checkMerged(f, u);
        }
    }
};

QTEST_MAIN(TestUpkeepFileSafety)
#include "test_upkeep_filesafety.moc"
