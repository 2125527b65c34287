/*
 * Chooses the log's file name, opens the log under a lock with retries and appends text to it. The
 * LOGFILE constructor settles the name, backs up or continues an old log and sets logToFile_, by
 * which DEBUGMSG picks the file or the debug output. No open file is kept between writes: each one
 * goes through appendBytes, which opens and locks the log anew with OPENLOGRETRY, so several
 * programs can share it. WINDLLVERSION stands apart and gives the product version for names of the
 * program's own modules.
 */
#include "shell/carried/LogFile.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"
#include "shell/ErrorHandler.h"
#include "shell/Version.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QtDebug>

#include <cerrno>

namespace shell {

using platform::db::DbFile;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kOpenTries = 10;

// Names are written the Windows way as often as not.
QString slashed(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// The folder of a path up to and including its last separator; the whole path without one.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash + 1);
}

// The position of the extension's dot: in the last component only, -1 when it has none.
qsizetype extensionDot(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // In "a.b/log" the last dot comes before the slash, so the name has no extension. A leading
    // dot does count: ".log" gives 0.
    return dot > path.lastIndexOf(QLatin1Char('/')) ? dot : -1;
}

QString withExtension(const QString &path, const QString &extension)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path + QLatin1Char('.') + extension : path.left(dot + 1) + extension;
}

// A file another program holds: its lock is taken, or the system says try again.
bool busyCode(uint32_t osCode)
{
    // The errno values are translated first, so that they compare with the OSCODE an error
    // carries.
    return osCode == platform::db::osCodeFromErrno(EAGAIN) || osCode == platform::db::osCodeFromErrno(EBUSY)
        || osCode == platform::db::osCodeFromErrno(ETXTBSY);
}

} // namespace

QString W3SVCLOGFOLDER() { return qEnvironmentVariable("VELLORA_WEB_LOG_FOLDER"); }

// There are three outcomes. A file means it is open and locked; no file with busy set means all
// ten tries found it held; no file with busy clear means another error, which ends the tries at
// once.
OpenedLog OPENLOGRETRY(const QString &path, bool create)
{
    OpenedLog result;
    for (int attempt = 1; attempt <= kOpenTries; ++attempt) {
        if (attempt > 1)
            QThread::msleep(1);
        auto file = std::make_unique<DbFile>();
        try {
            if (create && !QFileInfo::exists(path)) {
                // Made without emptying: another program may have made it meanwhile.
                QFile made(path);
                // NewOnly fails if the file has appeared since the check, so its content survives
                // this step. A failure is not handled here, because the open below decides the
                // outcome.
                if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    made.close();
            }
            file->open(path, DbFile::Access::ReadWrite);
        } catch (const platform::ERROR &e) {
            result.busy = busyCode(e.OSCODE);
            if (!result.busy)
                return result;
            continue;
        }
        if (!file->tryLock(0, 0, DbFile::LockKind::Exclusive)) {
            result.busy = true;
            continue;
        }
        // create also means empty. The cut waits until the lock is held, so it cannot take bytes
        // away from a program that is writing under the lock.
        if (create) {
            try {
                file->truncate(0);
            } catch (const platform::ERROR &) {
                result.busy = false;
                return result;
            }
        }
        // Handed over still locked; the caller owns the file from here.
        result.file = std::move(file);
        result.busy = false;
        return result;
    }
    return result;
}

// Works on texts alone. For the program "C:\app\prog.exe" an empty name gives "C:/app/prog.log",
// and the name "web.x" gives "C:/app/web.log". With webFolder set and the folder "D:\logs\" the
// latter becomes "D:/logs/web.log".
QString LOGFILE::logFileName(const QString &programFile, const QString &name, bool webFolder,
                             const QString &webLogFolder)
{
    const QString program = slashed(programFile);
    QString base = program;
    if (!name.isEmpty()) {
        base = slashed(name);
        if (!base.contains(QLatin1Char('/')))
            base = folderOf(program) + base;
    }
    QString folder = slashed(webLogFolder);
    // A folder made only of slashes ends up empty and then counts as none.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (webFolder && !folder.isEmpty()) {
        const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = extensionDot(base);
        const qsizetype from = slash < 0 ? 0 : slash + 1;
        // Takes the bare name between slash and dot. In "/app/web.x" that is three characters from
        // position 5, "web".
        return folder + QLatin1Char('/') + base.mid(from, (dot < 0 ? base.size() : dot) - from) + QStringLiteral(".log");
    }
    return withExtension(base, QStringLiteral("log"));
}

LOGFILE::LOGFILE(const QString &name, bool webFolder, bool append)
    : serverPath_(folderOf(slashed(programFilePath()))), append_(append)
{
    fileName_ = logFileName(programFilePath(), name, webFolder, webFolder ? W3SVCLOGFOLDER() : QString());
    const QString path = platform::resolvePath(fileName_);
    OpenedLog opened;
    if (QFileInfo(path).isFile()) {
        if (append_) {
            opened = OPENLOGRETRY(path);
        } else {
            backupName_ = withExtension(fileName_, QStringLiteral("bak"));
            // An old log that could not be saved is continued rather than emptied.
            const bool saved = platform::FCopy(path, platform::resolvePath(backupName_));
            // Whether the copy worked decides whether the old log is emptied.
            opened = OPENLOGRETRY(path, saved);
        }
    } else {
        // Without an old log there is nothing to keep, so append_ plays no part.
        opened = OPENLOGRETRY(path, true);
    }
    // A log another program is writing to is still ours to write to: each write waits
    // its turn.
    logToFile_ = opened.file != nullptr || opened.busy;
}

// The next write goes to the new name, since appendBytes resolves fileName_ each time. The file
// used so far is not moved.
QString LOGFILE::FNAME(const QString &name)
{
    fileName_ = slashed(name);
    return fileName_;
}

QString LOGFILE::BACKUPNAME(const QString &name)
{
    backupName_ = slashed(name);
    return backupName_;
}

bool LOGFILE::LOG2FILE(bool on)
{
    logToFile_ = on;
    return logToFile_;
}

// The constructor has already read the flag by this time, so a later change neither empties nor
// restores the log.
bool LOGFILE::APPEND(bool on)
{
    append_ = on;
    return append_;
}

QString LOGFILE::LOGPATH() const
{
    const qsizetype slash = fileName_.lastIndexOf(QLatin1Char('/'));
    // "/app/web.log" gives "/app", without the slash. A name with no slash is returned whole.
    return slash < 0 ? fileName_ : fileName_.left(slash);
}

bool LOGFILE::appendBytes(const QByteArray &bytes)
{
    const OpenedLog log = OPENLOGRETRY(platform::resolvePath(fileName_));
    if (!log.file)
        return false;
    try {
        // The size is read while the lock is held, so programs that take the same lock cannot
        // write at the same position.
        log.file->writeAt(log.file->size(), bytes.constData(), bytes.size());
    } catch (const platform::ERROR &) {
        return false;
    }
    return !bytes.isEmpty();
}

// In file mode an empty text still writes a line end and counts as logged, while the debug output
// refuses it. A failed file write returns false and does not fall back to the debug output.
bool LOGFILE::DEBUGMSG(const QString &text)
{
    if (logToFile_)
        return appendBytes(platform::toCp1252(text + kCrLf));
    if (text.isEmpty())
        return false;
    qDebug().noquote() << text;
    return true;
}

// Writes to the file whatever logToFile_ says, and ignores whether the write worked.
LOGFILE &LOGFILE::DUMPERROR(const platform::ERROR &error)
{
    const QString dump = errorReportHeading() + QStringLiteral(" ") + kCrLf + errorObjectDump(error);
    // One write under the lock, so a dump never interleaves with another program's lines.
    appendBytes(platform::toCp1252(dump));
    return *this;
}

namespace {

// The program's modules, as a caller may name them: lower case, without "lib" and
// extension.
QString moduleKey(const QString &name)
{
    // "C:\bin\libData.so" gives "libdata": the "lib" stays on, and isOwnModule tries the key with
    // and without it. At most one extension is cut.
    QString key = QFileInfo(slashed(name.trimmed())).fileName().toLower();
    for (const char *extension : {".dll", ".so", ".a", ".exe"}) {
        if (key.endsWith(QLatin1String(extension))) {
            key.chop(qsizetype(qstrlen(extension)));
            break;
        }
    }
    return key;
}

bool isOwnModule(const QString &name)
{
    static const QStringList libraries{QStringLiteral("platform"), QStringLiteral("card"),  QStringLiteral("data"),
                                       QStringLiteral("objects"),  QStringLiteral("editor"), QStringLiteral("tools"),
                                       QStringLiteral("shell")};
    const QString key = moduleKey(name);
    if (key.isEmpty())
        return false;
    if (key == moduleKey(programFilePath()) || key == moduleKey(programVersionResource()
                                                                       .blocks.value(QStringLiteral("040904b0"))
                                                                       .value(QStringLiteral("OriginalFilename"))))
        return true;
    if (libraries.contains(key))
        return true;
    return key.startsWith(QLatin1String("lib")) && libraries.contains(key.mid(3));
}

} // namespace

WINDLLVERSION::WINDLLVERSION(const QString &dll) { DLL(dll); }

// The name is stored for any module, but the numbers are filled in only for the program's own;
// otherwise they stay as they were.
void WINDLLVERSION::DLL(const QString &dll)
{
    CDLLNAME = dll;
    if (!isOwnModule(dll))
        return;
    // "1.01.0006": major, minor, build.
    const QStringList parts = productVersion().split(QLatin1Char('.'));
    // toUInt reads base 10 despite leading zeros, so "0010" is 10.
    const auto part = [&](int i) { return i < parts.size() ? parts.at(i).toUInt() : 0u; };
    MAJORVERSION = part(0);
    MINORVERSION = part(1);
    BUILD = part(2);
    PLATFORMID = 2;
}

} // namespace shell
