#include "shell/upkeep/UpkeepFiles.h"

#include "platform/db/DbFile.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ERROR;
using platform::Value;
using platform::db::DbfTable;
using platform::db::FieldDef;

namespace shell::upkeep {

namespace {

const QString kSubsystem = QStringLiteral("UPKEEP");
const QString kJournal = QStringLiteral("$upkeep.jnl");
const QString kJournalTemp = QStringLiteral("$upkeep.jn~");
const QByteArray kJournalHead = "VELLORA SWAP 1";
const QByteArray kJournalEnd = "END";
const QByteArray kAssetsPrefix = "assets/";

void syncFolder(const QString &folder)
{
    const QByteArray dir = QFile::encodeName(platform::resolvePath(withSeparator(folder)));
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The journal goes to disk whole or not at all.
bool writeJournal(const QString &folder, const std::vector<SwapPair> &pairs)
{
    QByteArray text = kJournalHead + '\n';
    for (const SwapPair &p : pairs)
        text += p.temp.toUtf8() + '\t' + p.target.toUtf8() + '\n';
    text += kJournalEnd + '\n';
    return writeWholeFile(folder, kJournal, kJournalTemp, text, QStringLiteral("JOURNAL"));
}

// A name a journal may hold: a file of the folder, or of its picture folder. The runtime
// reads a backslash as a folder separator too, and a journal lies in a folder other
// workstations write to: one naming "..\\x" must not move a file beside or above the folder.
bool journalName(const QByteArray &name)
{
    const QByteArray inFolder = name.startsWith(kAssetsPrefix) ? name.mid(kAssetsPrefix.size()) : name;
    return !inFolder.isEmpty() && inFolder != "." && inFolder != ".." && !inFolder.contains('/')
           && !inFolder.contains('\\') && !inFolder.contains('\0');
}

// The pairs of a journal's text; false when it is not one this program wrote whole.
bool parseJournal(const QByteArray &text, std::vector<SwapPair> &pairs)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines.first() != kJournalHead || !lines.last().isEmpty() || lines[lines.size() - 2] != kJournalEnd)
        return false;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() != 2 || !journalName(parts[0]) || !journalName(parts[1]))
            return false;
        pairs.push_back({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])});
    }
    return true;
}

constexpr qint64 kJournalMaxSize = 64 * 1024;

// A journal read: its check, and its pairs when it is one this program wrote.
struct JournalRead
{
    JournalCheck check;
    std::vector<SwapPair> pairs;
};

// Whether an error says the file is no longer there: removed (or, on a network share,
// removed or replaced by another computer) since it was looked at.
bool goneError(int err) { return err == ENOENT || err == ESTALE; }

// One look at the journal's name and a read of what stands there. gone: the journal went
// (removed, or replaced by what is no journal) between the look and the end of the read,
// so the result tells of a moment that has passed.
struct JournalLook
{
    JournalRead read;
    bool gone = false;
};

JournalLook lookAtJournal(const QString &path)
{
    JournalLook look;
    JournalRead &out = look.read;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        return look; // none (a folder of that name is no journal either)
    if (S_ISLNK(st.st_mode)) {
        out.check.state = JournalCheck::Linked;
        return look;
    }
    const auto unusable = [&](const QString &why, bool unreadable = false) {
        out.check.state = JournalCheck::Unusable;
        out.check.why = why;
        out.check.unreadable = unreadable;
        out.pairs.clear();
        return look;
    };
    const auto unreadable = [&](int err) {
        return unusable(QStringLiteral("it could not be read: %1").arg(platform::db::osCodeText(platform::db::osCodeFromErrno(err))), true);
    };
    const auto gone = [&](JournalCheck::State state = JournalCheck::None) {
        out = JournalRead{};
        out.check.state = state;
        look.gone = true;
        return look;
    };
    if (const JournalReadHook &hook = journalReadHook().get())
        hook(path, false);
    // Never blocking: a named pipe put in the journal's place meanwhile would wait for a
    // writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (goneError(err))
            return gone();
        if (err == ELOOP)
            return gone(JournalCheck::Linked); // a link put in its place: never followed
        return unreadable(err);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int err = errno;
        ::close(fd);
        return goneError(err) ? gone() : unreadable(err);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return gone(); // a folder or the like put in its place since the look: no journal
    }
    if (const JournalReadHook &hook = journalReadHook().get())
        hook(path, true);
    QByteArray text;
    char buf[8192];
    int err = 0;
    for (;;) {
        const platform::Transferred got = platform::readFully(fd, buf, sizeof buf);
        text.append(buf, qsizetype(got.bytes));
        if (got.error || got.bytes < sizeof buf || text.size() > kJournalMaxSize) {
            err = got.error;
            break;
        }
    }
    const bool statted = ::fstat(fd, &opened) == 0;
    const int statErr = statted ? 0 : errno;
    ::close(fd);
    if (err)
        return goneError(err) ? gone() : unreadable(err);
    // Removed while it was read: what was read is whole on a local disk, but what stands
    // under the name now is what counts.
    if (goneError(statErr) || (statted && opened.st_nlink == 0))
        look.gone = true;
    if (text.isEmpty())
        return unusable(QStringLiteral("it is empty"));
    if (text.size() > kJournalMaxSize || !parseJournal(text, out.pairs))
        return unusable(QStringLiteral("it is not a journal this program wrote"));

    // The temporaries are the program's own names, looked for as it writes them; the
    // picture folder as the runtime finds it.
    const QString folder = QFileInfo(path).path() + QLatin1Char('/');
    out.check.state = JournalCheck::Done;
    for (const SwapPair &p : out.pairs)
        out.check.targets << p.target;
    for (const SwapPair &p : out.pairs) {
        QString temp = folder + p.temp;
        if (p.temp.startsWith(QLatin1String(kAssetsPrefix)))
            temp = platform::resolvePath(folder + QStringLiteral("assets/")) + p.temp.mid(kAssetsPrefix.size());
        struct stat t {};
        if (::lstat(QFile::encodeName(temp).constData(), &t) == 0) {
            out.check.state = JournalCheck::Pending;
            return look;
        }
    }
    if (statted) {
        const auto field = [&](auto v) { out.check.identity += QByteArray::number(qint64(v)) + ':'; };
        field(opened.st_dev);
        field(opened.st_ino);
        field(opened.st_size);
        field(opened.st_mtim.tv_sec);
        field(opened.st_mtim.tv_nsec);
        field(opened.st_ctim.tv_sec);
        field(opened.st_ctim.tv_nsec);
    }
    return look;
}

// How many times a journal that went while it was read is looked for again. Another
// workstation's upkeep removes its journal as it ends and writes the next one only after
// the next command's whole work, so the second look settles it; the bound keeps a name
// that changes without end from holding up an open.
constexpr int kJournalLooks = 8;

// The journal as it stands: one that goes between the look at its name and the end of its
// read (another workstation's upkeep ending) is looked for again, as one never seen is.
// Only one that is there and cannot be read is unusable.
JournalRead readJournalAt(const QString &path)
{
    JournalLook look;
    for (int n = 0; n < kJournalLooks; ++n) {
        look = lookAtJournal(path);
        if (!look.gone)
            break;
    }
    return look.read;
}

// The renames of a journal not yet made. A temporary file that is gone was renamed.
bool rollForward(const QString &folder, const std::vector<SwapPair> &pairs)
{
    bool ok = true;
    for (const SwapPair &p : pairs) {
        // Never into a picture folder that is a link to somewhere else.
        if (p.target.startsWith(QLatin1String(kAssetsPrefix)) && platform::isSymLink(platform::resolvePath(joinPath(folder, QStringLiteral("assets"))))) {
            noteFailure(platform::resolvePath(joinPath(folder, QStringLiteral("assets"))), platform::db::kOsSymbolicLink);
            ok = false;
            continue;
        }
        if (fileExists(joinPath(folder, p.temp)) && !renameFile(joinPath(folder, p.temp), joinPath(folder, p.target)))
            ok = false;
    }
    syncFolder(folder);
    return ok;
}


// A runtime file function's result, its failure noted.
bool noted(bool ok, const QString &file)
{
    if (!ok)
        noteFailure(platform::resolvePath(file), uint32_t(platform::FError()));
    return ok;
}

// A step the seam refused, noted as a failure without a system code.
bool stepAllowed(const QString &step, const QString &file)
{
    if (fileStep(step, file))
        return true;
    noteFailure(platform::resolvePath(file), 0, QStringLiteral("%1 was refused").arg(step));
    return false;
}

thread_local FailureRecord *innermostRecord = nullptr;

} // namespace

FailureRecord::FailureRecord(Catch what)
    : outer_(innermostRecord), loopLevel_(QThread::currentThread()->loopLevel()),
      hook_(platform::errorBlockHook(), [this, what](ERROR &e) -> Value {
          if (isWriteTrouble(e)) {
              noteFailure(e);
              return Value(false);
          }
          if (what == Catch::FileErrors && !e.FILENAME.isEmpty() && QThread::currentThread()->loopLevel() == loopLevel_) {
              noteFailure(e);
              if (!e.isSharingConflict())
                  return Value(false);
          }
          if (const platform::ErrorBlock &previous = hook_.previous())
              return previous(e);
          throw e;
      })
{
    innermostRecord = this;
}

FailureRecord::~FailureRecord() { innermostRecord = outer_; }

void FailureRecord::note(const FileFailure &failure)
{
    if (!first_)
        first_ = failure;
}

QString FailureRecord::reason() const { return first_ ? failureText(*first_) : QString(); }

void noteFailure(const FileFailure &failure)
{
    if (innermostRecord)
        innermostRecord->note(failure);
}

void noteFailure(const QString &file, uint32_t osCode, const QString &description)
{
    if (innermostRecord)
        innermostRecord->note(FileFailure{file, osCode, description, false});
}

void noteFailure(const ERROR &e)
{
    if (!innermostRecord)
        return;
    FileFailure failure{e.FILENAME, e.OSCODE, e.DESCRIPTION, e.isSharingConflict()};
    // A file that does not read is told as such, not as a write that failed.
    const QString file = e.FILENAME.isEmpty() ? QStringLiteral("a data file") : QDir::toNativeSeparators(e.FILENAME);
    const QString why = e.OSCODE && platform::db::osCodeKnown(e.OSCODE) ? platform::db::osCodeText(e.OSCODE)
                                                                         : e.DESCRIPTION.trimmed();
    if (failure.inUse || isWriteTrouble(e)) {
        // failureText() words these
    } else if (e.GENCODE == platform::EG_CORRUPTION) {
        failure.text = QStringLiteral("%1 is damaged: %2.").arg(file, e.DESCRIPTION.trimmed());
    } else if (e.SUBSYSTEM == kSubsystem && !e.DESCRIPTION.isEmpty()) {
        failure.text = e.DESCRIPTION; // the upkeep's own refusal says what it is
    } else if (e.GENCODE == platform::EG_READ || e.GENCODE == platform::EG_OPEN) {
        failure.text = why.isEmpty() ? QStringLiteral("%1 could not be read.").arg(file)
                                     : QStringLiteral("%1 could not be read: %2.").arg(file, why);
    }
    innermostRecord->note(failure);
}

bool isWriteTrouble(const ERROR &e)
{
    if (e.isSharingConflict())
        return false;
    if (e.OSCODE == platform::db::kOsDiskFull || e.OSCODE == platform::db::kOsSymbolicLink)
        return true;
    return e.GENCODE == platform::EG_WRITE || e.GENCODE == platform::EG_CREATE || e.GENCODE == platform::EG_READONLY ||
           (e.GENCODE == platform::EG_OPEN
            && (e.OSCODE == platform::db::kOsAccessDenied || platform::db::osCodeIsLostMedium(e.OSCODE)));
}

QString failureText(const FileFailure &f)
{
    if (!f.text.isEmpty())
        return f.text;
    const QString file = f.file.isEmpty() ? QStringLiteral("a data file") : QDir::toNativeSeparators(f.file);
    if (f.inUse)
        return QStringLiteral("The file %1 is in use by another workstation or window. Wait until it is closed there, "
                              "and try again.").arg(file);
    switch (f.osCode) {
    case platform::db::kOsDiskFull:
        return QStringLiteral("The disk is full: there was no room to write %1. Make room on that disk, or choose "
                              "another one, and try again.").arg(file);
    case platform::db::kOsAccessDenied:
        return QStringLiteral("The system does not allow %1 to be written: the folder is read-only, or you may not "
                              "change files in it.").arg(file);
    case platform::db::kOsSymbolicLink:
        return QStringLiteral("%1 is a symbolic link. The program never writes through a link in its folders; "
                              "remove the link, and try again.").arg(file);
    default:
        break;
    }
    // A cause the program knows is told in its words, not in the system's terse ones
    // the table layer passes on ("Input/output error").
    QString why = f.description;
    if (f.osCode && (why.isEmpty() || platform::db::osCodeKnown(f.osCode)))
        why = platform::db::osCodeText(f.osCode);
    return why.isEmpty() ? QStringLiteral("%1 could not be written.").arg(file)
                         : QStringLiteral("%1 could not be written: %2.").arg(file, why);
}

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name) { return withSeparator(folder) + name; }

platform::Hook<FileStepHook> &fileStepHook()
{
    static platform::Hook<FileStepHook> hook;
    return hook;
}

bool fileStep(const QString &step, const QString &file)
{
    const FileStepHook &hook = fileStepHook().get();
    return !hook || hook(step, file);
}

bool copyFile(const QString &from, const QString &to)
{
    return stepAllowed(QStringLiteral("COPY"), to) && noted(platform::FCopy(from, to), to);
}

bool renameFile(const QString &from, const QString &to)
{
    return stepAllowed(QStringLiteral("RENAME"), to) && noted(platform::FRename(from, to), to);
}

bool eraseFile(const QString &name)
{
    // A link in a file's place is not the program's to remove: it is left, and the step
    // that needed the name free fails saying why.
    if (platform::isSymLink(platform::resolvePath(name))) {
        noteFailure(platform::resolvePath(name), platform::db::kOsSymbolicLink);
        return false;
    }
    if (!fileExists(name))
        return true;
    return stepAllowed(QStringLiteral("ERASE"), name) && noted(platform::FErase(name), name);
}

bool fileExists(const QString &name) { return QFileInfo(platform::resolvePath(name)).isFile(); }

QString journalName() { return kJournal; }

QString assetTempName(const QString &picture) { return QStringLiteral("$vltemp-") + picture; }

// FCopy's and FWriteWhole's temporary files: their prefix and six characters of mkstemp's.
static bool isCopyTempName(const QString &name)
{
    static const QRegularExpression copyTemp(QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(platform::copyTempPrefix())));
    return copyTemp.match(name).hasMatch();
}

bool isWorkFileName(const QString &name, bool inAssets)
{
    if (isCopyTempName(name))
        return true;
    if (inAssets)
        return name.startsWith(assetTempName(QString())) && name.size() > assetTempName(QString()).size();
    // Every other name the upkeep writes for a while: the merge's work tables and index,
    // the backup and restore copies, the index and stamp builds, the journal's draft.
    // Not the journal itself (recovery's) nor the lock file.
    static const QStringList names = {
        QStringLiteral("nustru.dbf"),   QStringLiteral("nustru.dbt"),    QStringLiteral("lname.ntx"),
        QStringLiteral("temp.dbf"),     QStringLiteral("temp.dbt"),      QStringLiteral("$prstart.ntx"),
        newNameWorkFile(),              QString::fromLatin1("$upkeep.jn~"), QStringLiteral("$shipped.stm~"),
        QStringLiteral("$prname.ntx"),  QStringLiteral("$formats.dbf"),  QStringLiteral("$layout.dbf"),
        QStringLiteral("$layout.dbt"),  QStringLiteral("$prayers.dbf"),  QStringLiteral("$prayers.dbt")};
    return names.contains(name);
}

Leftovers removeLeftovers(const QString &folder, bool remove)
{
    Leftovers out;
    const QString root = platform::resolvePath(withSeparator(folder));
    const auto sweep = [&](const QString &dir, bool inAssets) {
        const QString shownDir = inAssets ? QStringLiteral("assets/") : QString();
        for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (!isWorkFileName(name, inAssets))
                continue;
            const QString path = QDir(dir).filePath(name);
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                out.links << shownDir + name; // not the program's: left as it is
                continue;
            }
            if (!remove || !S_ISREG(st.st_mode))
                continue;
            // A copy's temporary may be one a program outside the folder's hold is
            // writing right now (a scan or picture saved on another workstation, a log
            // copied): only one no writer holds goes. Every other work name is written
            // under the hold alone.
            const bool removed = isCopyTempName(name) ? platform::removeUnusedTemporary(path)
                                                      : ::unlink(QFile::encodeName(path).constData()) == 0;
            if (removed)
                out.removed << shownDir + name;
        }
    };
    sweep(root, false);
    const QString assets = root + QStringLiteral("assets");
    struct stat st {};
    if (::lstat(QFile::encodeName(assets).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        sweep(assets, true);
    if (!out.removed.isEmpty())
        syncFolder(folder);
    return out;
}

bool writeWholeFile(const QString &folder, const QString &name, const QString &tempName, const QByteArray &bytes,
                    const QString &step)
{
    const QString tempPath = platform::resolvePath(joinPath(folder, tempName));
    if (!stepAllowed(step, tempPath))
        return false;
    // Made new: a temporary file a killed run left goes first (never a link in its
    // place, which is refused), so nothing else is written through its name.
    if (platform::isSymLink(tempPath)) {
        noteFailure(tempPath, platform::db::kOsSymbolicLink);
        return false;
    }
    if (!eraseFile(tempPath))
        return false;
    const int fd = platform::openForWriteNoLink(tempPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        noteFailure(tempPath, platform::db::osCodeFromErrno(errno));
        return false;
    }
    int err = platform::writeFully(fd, bytes.constData(), size_t(bytes.size())).error;
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    const bool written = err == 0;
    if (!written)
        noteFailure(tempPath, platform::db::osCodeFromErrno(err));
    if (!written || !renameFile(joinPath(folder, tempName), joinPath(folder, name))) {
        if (!platform::isSymLink(tempPath))
            QFile::remove(tempPath);
        return false;
    }
    syncFolder(folder);
    return true;
}

// A function, not a constant: other files' constants may be made from it.
QString newNameWorkFile() { return QStringLiteral("$newname.tmp"); }

bool copyToNewName(const QString &folder, const QString &from, const QString &name)
{
    const QString part = joinPath(folder, newNameWorkFile());
    const QString target = joinPath(folder, name);
    if (fileExists(target) || !copyFile(joinPath(folder, from), part)) {
        eraseFile(part);
        return false;
    }
    bool made = false;
    if (fileStep(QStringLiteral("NEWNAME"), target)) {
        const QByteArray partName = QFile::encodeName(platform::resolvePath(part));
        const QByteArray targetName = QFile::encodeName(platform::resolvePath(withSeparator(folder)) + name);
        // A hard link is made only where no file of that name exists, in one step.
        if (::link(partName.constData(), targetName.constData()) == 0) {
            made = true;
        } else if (errno != EEXIST && !fileExists(target)) {
            // A file system without hard links: the name was free a moment ago, and only
            // the upkeep, holding the folder, makes names of this kind.
            made = ::rename(partName.constData(), targetName.constData()) == 0;
        }
    }
    eraseFile(part);
    syncFolder(folder);
    return made;
}

bool swapUnfinished(const QString &folder, bool note)
{
    const QString journal = journalPath(folder);
    if (checkJournal(journal).state != JournalCheck::Pending)
        return false;
    if (note) {
        const QString shown = QDir::toNativeSeparators(journal);
        noteFailure(FileFailure{shown, 0, QString(), false,
                                QStringLiteral("The replacement of data files that %1 records is not finished yet; no other "
                                               "files are replaced until it is.")
                                    .arg(shown)});
    }
    return true;
}

bool commitSwap(const QString &folder, const std::vector<SwapPair> &pairs, bool *unfinished)
{
    if (unfinished)
        *unfinished = false;
    // A journal written over would lose the renames the one standing still has to make,
    // and leave its targets from two sets.
    if (swapUnfinished(folder, true))
        return false;
    // A temporary file that is gone (removed by another program, or lost by the disk)
    // would read to the journal as a rename already made, and leave the file it was to
    // replace in a set it does not belong to: nothing is replaced.
    for (const SwapPair &p : pairs) {
        const QString temp = platform::resolvePath(joinPath(folder, p.temp));
        struct stat st {};
        if (::lstat(QFile::encodeName(temp).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            const QString shown = QDir::toNativeSeparators(temp);
            noteFailure(FileFailure{shown, 0, QString(), false,
                                    QStringLiteral("%1, made to replace %2, was removed by another program, or the disk "
                                                   "lost it, before it could be put in place.")
                                        .arg(shown, p.target)});
            return false;
        }
    }
    if (!writeJournal(folder, pairs))
        return false;
    if (!rollForward(folder, pairs) && !rollForward(folder, pairs)) {
        // Not one rename made (every temporary file still there): every target is as it
        // was, and without the journal the set stays the old one. Once a rename was made,
        // the journal stays, with the temporary files it still needs, for the next
        // recovery to finish the set.
        const bool noneMade = std::all_of(pairs.begin(), pairs.end(),
                                          [&](const SwapPair &p) { return fileExists(joinPath(folder, p.temp)); });
        if (noneMade && eraseFile(journalPath(folder))) {
            syncFolder(folder);
            return false;
        }
        if (unfinished)
            *unfinished = true;
        return false;
    }
    // Every target is in place; a journal that cannot be erased finds nothing to do later.
    eraseFile(journalPath(folder));
    syncFolder(folder);
    return true;
}

bool recoverSwaps(const QString &folder)
{
    // The journal and its draft are the program's own names: looked for as it writes
    // them, without a listing of the folder.
    const QString journal = journalPath(folder);
    const QString draft = QFileInfo(journal).path() + QLatin1Char('/') + kJournalTemp;
    struct stat st {};
    if (::lstat(QFile::encodeName(draft).constData(), &st) == 0)
        eraseFile(draft); // never renamed into place: nothing was swapped
    const JournalRead read = readJournalAt(journal);
    switch (read.check.state) {
    case JournalCheck::None:
        return true;
    case JournalCheck::Linked:
        noteFailure(journal, platform::db::kOsSymbolicLink);
        return false; // a journal is never read through a link
    case JournalCheck::Unusable:
        // Not ours to guess at: the folder is left as it is, and the user told why.
        if (innermostRecord)
            innermostRecord->note(FileFailure{journal, 0, read.check.why, false, unusableJournalText(journal, read.check)});
        return false;
    case JournalCheck::Done:
    case JournalCheck::Pending:
        break;
    }
    if (!rollForward(folder, read.pairs))
        return false;
    eraseFile(journal);
    syncFolder(folder);
    return true;
}

QString journalPath(const QString &folder) { return platform::resolvePath(withSeparator(folder)) + kJournal; }

bool journalExists(const QString &folder) { return QFileInfo(journalPath(folder)).isFile(); }

JournalCheck checkJournal(const QString &path) { return readJournalAt(path).check; }

bool journalShuts(const JournalCheck &check, const QString &tableName)
{
    switch (check.state) {
    case JournalCheck::None:
    case JournalCheck::Linked:
    case JournalCheck::Done:
        return false;
    case JournalCheck::Unusable:
        return true;
    case JournalCheck::Pending:
        break;
    }
    const QString base = QFileInfo(tableName).completeBaseName().toLower();
    for (const QString &target : check.targets) {
        if (target.startsWith(QLatin1String(kAssetsPrefix)))
            continue; // a picture: no table reads it
        const QFileInfo file(target);
        const QString suffix = file.suffix().toLower();
        const QString name = file.completeBaseName().toLower();
        if ((suffix == QLatin1String("dbf") || suffix == QLatin1String("dbt")) && name == base)
            return true;
        // The prayers' index is the one index the upkeep replaces; another could be any
        // table's.
        if (suffix == QLatin1String("ntx") && (name != QLatin1String("prname") || base == QLatin1String("prayers")))
            return true;
    }
    return false;
}

platform::Hook<JournalReadHook> &journalReadHook()
{
    static platform::Hook<JournalReadHook> hook;
    return hook;
}

QString unusableJournalText(const QString &path, const JournalCheck &check)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).path());
    QString text = QStringLiteral("The folder %1 holds the file %2, which the program writes while it replaces a set of "
                                  "data files (a reindex, a restore or the start of the program) and which stays only "
                                  "when that work is cut short. It was not used: %3. So the program cannot tell which "
                                  "files were being replaced, nor whether the data files of that folder belong together.")
                       .arg(folder, kJournal, check.why);
    if (check.unreadable)
        return text + QStringLiteral("\n\nWhat you can do: ask whoever looks after this computer to let you read %1 in "
                                     "that folder, then start the program again.")
                          .arg(kJournal);
    return text + QStringLiteral("\n\nWhat you can do: make a copy of the whole folder first. Then move %1 out of the "
                                 "folder and start the program again. If prayers or cards then show the text of another, "
                                 "restore the data files from your latest backup (Utilities: Restore). If in doubt, ask "
                                 "whoever looks after this computer.")
                      .arg(kJournal);
}

QByteArray filesFingerprint(const QStringList &paths)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : paths) {
        QFile f(platform::resolvePath(path));
        if (!f.open(QIODevice::ReadOnly)) {
            hash.addData(QByteArrayView("-missing-"));
            continue;
        }
        const QByteArray size = QByteArray::number(f.size());
        hash.addData(size);
        if (!hash.addData(&f))
            hash.addData(QByteArrayView("-unreadable-"));
    }
    return hash.result();
}

bool reportError(ERROR &e)
{
    noteFailure(e);
    try {
        return platform::raiseError(e);
    } catch (const ERROR &) {
        return false; // no error block: the caller's own message tells the user
    }
}

bool underErrorBlock(const std::function<void()> &work)
{
    for (;;) {
        try {
            work();
            return true;
        } catch (ERROR &e) {
            if (!reportError(e))
                return false;
        }
    }
}

QByteArray storedForm(const FieldDef &field, const Value &value)
{
    switch (field.type) {
    case 'C':
        return platform::toCp1252(value.toText()).left(field.len).leftJustified(field.len, ' ');
    case 'N': {
        const double v = value.toNumber();
        QByteArray text = std::isfinite(v) ? QByteArray::number(v, 'f', field.dec) : QByteArray("?");
        if (text.startsWith('-') && text.count('0') + text.count('.') + 1 == text.size())
            text.remove(0, 1);
        return text.rightJustified(field.len, ' ');
    }
    case 'L':
        return value.toBool() ? "T" : "F";
    case 'D':
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    default: // memo
        return platform::toCp1252(value.toText());
    }
}

std::vector<FieldDef> tableFields(const QString &path)
{
    DbfTable t;
    t.open(platform::resolvePath(path), DbfTable::OpenOptions{true, true});
    return t.fields();
}

TableDigest digestTable(const QString &path, const std::vector<FieldDef> &target, const QStringList &keyFields,
                        const DigestAdjust &adjust)
{
    DbfTable t;
    t.open(platform::resolvePath(path), DbfTable::OpenOptions{true, true});
    TableDigest out;
    out.fields = t.fields();
    const std::vector<FieldDef> &defs = target.empty() ? out.fields : target;

    // For each target field, the table's field of the same name and type (-1: none).
    std::vector<int> source(defs.size(), -1);
    for (size_t i = 0; i < defs.size(); ++i) {
        const int j = t.fieldIndex(defs[i].name);
        if (j >= 0 && out.fields[size_t(j)].type == defs[i].type)
            source[i] = j;
    }
    std::vector<size_t> keys;
    for (const QString &name : keyFields) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                keys.push_back(i);
    }

    QByteArray rec;
    const uint32_t count = t.recordCount();
    out.rows.reserve(count);
    for (uint32_t r = 1; r <= count; ++r) {
        t.readRecord(r, rec);
        if (DbfTable::isDeleted(rec))
            continue;
        RecordValues values(defs.size());
        for (size_t i = 0; i < defs.size(); ++i)
            if (source[i] >= 0)
                values[i] = t.getField(rec, source[i]);
        TableDigest::Row row;
        for (size_t k : keys)
            row.key += storedForm(defs[k], values[k]);
        if (adjust)
            adjust(row.key, values);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Every target field counts: one the table lacks is blank, as an append leaves it.
        for (size_t i = 0; i < defs.size(); ++i) {
            const QByteArray form = storedForm(defs[i], values[i]);
            const quint32 size = quint32(form.size());
            hash.addData(defs[i].name.toLatin1());
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
            hash.addData(form);
        }
        row.digest = hash.result();
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool tableReadable(const QString &path)
{
    return underErrorBlock([&] { digestTable(path); });
}

bool copyReadsBack(const QString &path, const QString &sourceFolder)
{
    try {
        digestTable(path);
        return true;
    } catch (const ERROR &e) {
        ERROR told = e;
        QString name = QFileInfo(e.FILENAME.isEmpty() ? path : e.FILENAME).fileName();
        if (name.startsWith(QLatin1Char('$')))
            name.remove(0, 1);
        told.FILENAME = platform::resolvePath(joinPath(sourceFolder, name));
        noteFailure(told);
        return false;
    }
}

} // namespace shell::upkeep
