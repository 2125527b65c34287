#include "printing/PrintRun.h"

#include "platform/runtime/Files.h"
#include "printing/PrinterSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace printing {

QString printTempPrefix() { return QStringLiteral("vellora-print-"); }

QString printTempPrefixBeside() { return QStringLiteral(".vellora-print-"); }

namespace {

// What a failed write of the disk comes to, in the user's words.
QString diskReason(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("There is no room left on the disk");
    case EROFS: return QStringLiteral("The disk can only be read");
    case EACCES:
    case EPERM: return QStringLiteral("This user may not write there");
    case EIO: return QStringLiteral("The disk failed to write it (an input/output error)");
    case EFBIG: return QStringLiteral("The file would be larger than the disk takes");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("The folder is not there");
    case ELOOP: return QStringLiteral("The file is a link that leads round in a circle");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

// The file a name stands for: through every link in its place to the file the last one
// names, which may not be there yet (a printout written through a link replaces what the
// link points at, and the link stays). Empty with err set when the links go round.
QString throughLinks(const QString &name, int &err)
{
    QString path = QFileInfo(name).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.constData(), to.data(), size_t(to.size()));
        if (n < 0) {
            err = errno;
            return QString();
        }
        const QString next = QFile::decodeName(to.left(n));
        path = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(path).path() + QLatin1Char('/') + next);
    }
    err = ELOOP;
    return QString();
}

// Reads size bytes at offset; false when the file has fewer.
bool readAt(int fd, QByteArray &into, qint64 offset, qint64 size)
{
    into.resize(size);
    const platform::Transferred got = platform::readFully(fd, into.data(), std::size_t(size), offset);
    return !got.error && got.bytes == std::size_t(size);
}

// Reads the decimal number at text[at...] up to the first non-digit; -1 when there is none.
qint64 numberAt(const QByteArray &text, qsizetype &at)
{
    qint64 n = -1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && n < (qint64(1) << 50))
        n = (n < 0 ? 0 : n * 10) + (text[at++] - '0');
    return n;
}

// True when the file holds the whole PDF its writer closed. The writer ends it with the
// trailer, whose startxref gives the offset at which it began its table of objects;
// the table must stand there, with as many entries of twenty bytes as it says, each
// naming a place before the table, and the trailer right behind it. Where a write was
// lost on the way (a full disk, a failing one), the end is missing or the table is not
// where the writer counted it to be.
bool wholePdf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 32)
        return false;
    const qint64 size = st.st_size;
    QByteArray head;
    if (!readAt(fd, head, 0, 5) || head != "%PDF-")
        return false;
    const qint64 tailSize = std::min<qint64>(size, 4096);
    QByteArray tail;
    if (!readAt(fd, tail, size - tailSize, tailSize) || !tail.endsWith("\n%%EOF\n"))
        return false;
    const qsizetype mark = tail.lastIndexOf("startxref\n");
    if (mark < 0)
        return false;
    qsizetype at = mark + qsizetype(sizeof "startxref\n" - 1);
    const qint64 table = numberAt(tail, at);
    while (at < tail.size() && tail[at] == ' ')
        ++at; // the writer may put a blank after a number
    if (table <= 0 || at != tail.size() - qsizetype(sizeof "\n%%EOF\n" - 1))
        return false;
    const qint64 startxref = size - tailSize + mark; // where "startxref" stands in the file
    QByteArray top;
    if (table >= startxref || !readAt(fd, top, table, std::min<qint64>(64, startxref - table)) || !top.startsWith("xref\n0 "))
        return false;
    at = 7;
    const qint64 entries = numberAt(top, at);
    while (at < top.size() && top[at] == ' ')
        ++at;
    if (entries <= 0 || at >= top.size() || top[at] != '\n')
        return false;
    const qint64 first = table + at + 1;
    const qint64 trailer = first + entries * 20;
    QByteArray rows, behind;
    if (trailer > startxref || !readAt(fd, rows, first, entries * 20) || !readAt(fd, behind, trailer, 8) ||
        behind != "trailer\n")
        return false;
    for (qint64 i = 0; i < entries; ++i) {
        const QByteArray row = rows.mid(i * 20, 20);
        qsizetype p = 0;
        const qint64 place = numberAt(row, p);
        if (p != 10 || place >= table || row[10] != ' ' || !row.endsWith(" \n"))
            return false;
    }
    return true;
}

// Why the disk a file lies on refuses it more: a write past its end (the file is on its
// way out, so what is written there does no harm). 0 when the write goes through.
int refusal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    static const std::vector<char> block(1 << 16, '\0');
    return platform::writeFully(fd, block.data(), block.size(), st.st_size).error;
}

// Hands a finished printout to the queue of the device's printer, with what the user set
// for it: paper, copies, sides, orientation and the options of the system's print dialog,
// as Qt's own printer path hands them. False with the queue's refusal in why.
bool submit(QPrinter &device, const QString &file, QString &why)
{
    QPrintEngine *engine = device.printEngine();
    std::vector<std::pair<QByteArray, QByteArray>> options;
    options.emplace_back("media", device.pageLayout().pageSize().key().toLocal8Bit());
    const int copies = device.copyCount();
    if (copies > 1)
        options.emplace_back("copies", QByteArray::number(copies));
    if (copies > 1 && device.collateCopies())
        options.emplace_back("Collate", "True");
    const bool landscape = device.pageLayout().orientation() == QPageLayout::Landscape;
    switch (device.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    // The options the system's print dialog chose, as pairs of name and value: Qt keeps
    // them in a print engine property of its own number (its print support's, not public).
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList chosen = engine->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.emplace_back(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());
    std::vector<cups_option_t> list;
    for (auto &[name, value] : options)
        list.push_back(cups_option_t{name.data(), value.data()});
    // The queue's own name: a printer instance ("queue/instance") only carries settings.
    const QByteArray queue = device.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job = cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(), device.docName().toLocal8Bit().constData(),
                                  int(list.size()), list.empty() ? nullptr : list.data());
    if (job > 0)
        return true;
    why = QString::fromLocal8Bit(cupsLastErrorString());
    return false;
}

// Where one job writes meanwhile, and what becomes of it. A job to a file writes a hidden
// temporary file beside the file chosen (beside what a link in its place points at), so
// the finished printout takes that file's place by a rename, which the disk makes in one
// step, and needs no room for a second copy; a job to a printer writes one in the
// system's temporary folder and hands it to the printer's queue. A job to a file that
// may be written where no file can take its place writes one in the temporary folder
// too, or beside the file when only the rename is refused, and copies it into the file
// once it is whole. All are made held, as
// the table copies' temporaries are, so that the next job sweeps up those of killed jobs.
class Spool
{
public:
    explicit Spool(QPrinter &device) : device_(device), cannotOpen_(cannotOpenText(device))
    {
        // Killed jobs to a printer (and, before they were written beside their file, to a
        // file) left theirs in the temporary folder.
        platform::sweepUnusedTemporaries(QDir::tempPath(), printTempPrefix());
        const QString file = device.outputFileName();
        if (device.outputFormat() == QPrinter::PdfFormat && !file.isEmpty())
            toFile(file);
        else if (device.outputFormat() == QPrinter::NativeFormat && file.isEmpty() && !device.printerName().isEmpty())
            toPrinter();
        if (fd_ >= 0)
            device_.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, tmp_);
    }

    ~Spool()
    {
        if (fd_ < 0)
            return;
        device_.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, chosen_);
        // Removed before it is let go: the lock keeps a sweep off it until its name is gone.
        ::unlink(QFile::encodeName(tmp_).constData());
        ::close(fd_);
    }

    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    // Why the job cannot begin; empty when it can.
    const QString &refused() const { return refused_; }

    // A job that stopped: what the disk says, when it is the disk that failed the job (the
    // writer only tells that a page could not be begun, or nothing at all).
    void explainStop(QString &failure) const
    {
        if (fd_ < 0)
            return;
        if (const int err = refusal(fd_))
            failure = notWritten(err);
    }

    // Puts the finished printout where the job was sent; false, saying why, when it cannot.
    bool finish(QString &failure)
    {
        if (fd_ < 0)
            return true; // a device that writes nowhere of ours (none is made here)
        device_.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, chosen_);
        int err = ::fsync(fd_) == 0 ? 0 : errno;
        if (err || !wholePdf(fd_)) {
            failure = notWritten(err ? err : refusal(fd_));
            return false;
        }
        if (printer_) {
            QString why;
            if (!submit(device_, tmp_, why)) {
                failure = QStringLiteral("The printer \"%1\" did not take the printout: %2.\nNothing was printed.")
                              .arg(device_.printerName(), why);
                return false;
            }
            return true; // the temporary goes with the spool
        }
        if (inPlace_)
            return intoFile(fd_, failure); // the temporary goes with the spool
        // Where this user may make a file beside another user's but not put it in its
        // place (a shared folder with the sticky bit), the rename is refused: the whole
        // printout is then written into the file itself, which the user may write. A
        // second descriptor keeps it readable once the failed rename has removed its name.
        const int spare = existed_ ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
        err = platform::replaceWithTemporary(fd_, tmp_, target_);
        fd_ = -1; // closed, and gone unless it took the file's place
        bool done = !err;
        if (err && spare >= 0 && (err == EPERM || err == EACCES))
            done = intoFile(spare, failure);
        else if (err)
            failure = notWritten(err);
        if (spare >= 0)
            ::close(spare);
        return done;
    }

private:
    void toFile(const QString &file)
    {
        chosen_ = file;
        int err = 0;
        target_ = throughLinks(file, err);
        if (target_.isEmpty()) {
            refuse(err);
            return;
        }
        const QFileInfo target(target_);
        existed_ = target.exists();
        // Not a file to put another in the place of (a folder, a device): the printer
        // opens it as it always did, and says what it meets.
        if (existed_ && !target.isFile())
            return;
        // A file the user may not write keeps its contents: a rename would replace it.
        if (existed_ && ::access(QFile::encodeName(target_).constData(), W_OK) != 0) {
            refuse(errno);
            return;
        }
        const QString folder = target.absolutePath();
        platform::sweepUnusedTemporaries(folder, printTempPrefixBeside());
        fd_ = platform::makeHeldTemporary(folder, printTempPrefixBeside(), tmp_);
        if (fd_ >= 0)
            return;
        err = errno;
        // A folder where this user may make no file, holding a file the user may write:
        // the job is made ready in the temporary folder and written into that file once
        // it is whole, so a job that stops leaves the file as it was there too.
        if (!existed_ || (err != EACCES && err != EPERM)) {
            refuse(err);
            return;
        }
        inPlace_ = true;
        fd_ = platform::makeHeldTemporary(QDir::tempPath(), printTempPrefix(), tmp_);
        if (fd_ < 0)
            refused_ = notWritten(errno);
    }

    // Writes the finished printout (from, a whole PDF) into the chosen file in place: the
    // file keeps its owner, mode and links. What the file holds once a write failed is
    // told: as it was when nothing of it was written over, else lost.
    bool intoFile(int from, QString &failure) const
    {
        struct stat st {};
        if (::fstat(from, &st) != 0) {
            failure = intoFileFailed(errno, false);
            return false;
        }
        const int to = platform::openForWriteNoLink(target_, O_WRONLY);
        if (to < 0) {
            failure = intoFileFailed(errno, false);
            return false;
        }
        std::vector<char> block(1 << 16);
        int64_t done = 0;
        bool overwritten = false;
        int err = 0;
        while (!err && done < st.st_size) {
            const std::size_t want = std::size_t(std::min<int64_t>(int64_t(block.size()), st.st_size - done));
            const platform::Transferred got = platform::readFully(from, block.data(), want, done);
            if (got.error || got.bytes != want) {
                err = got.error ? got.error : EIO;
                break;
            }
            const platform::Transferred put = platform::writeFully(to, block.data(), want, done);
            overwritten = overwritten || put.bytes > 0;
            err = put.error;
            if (!err)
                done += int64_t(want);
        }
        // An earlier printout longer than this one loses its tail.
        if (!err && ::ftruncate(to, st.st_size) != 0)
            err = errno;
        if (!err && ::fsync(to) != 0)
            err = errno;
        if (::close(to) != 0 && !err)
            err = errno;
        if (err) {
            failure = intoFileFailed(err, overwritten);
            return false;
        }
        return true;
    }

    QString intoFileFailed(int err, bool overwritten) const
    {
        return QStringLiteral("The printout could not be written to the file \"%1\": %2.\n%3")
            .arg(QDir::toNativeSeparators(chosen_), diskReason(err),
                 overwritten ? QStringLiteral("The file printed there before was written over, so it is lost.") : fileLeft());
    }

    // A job to a file that cannot begin, in the printer's words and the disk's.
    void refuse(int err)
    {
        refused_ = cannotOpen_ + QLatin1Char('\n') + diskReason(err) + QStringLiteral(".\n") + fileLeft();
    }

    QString fileLeft() const
    {
        return existed_ ? QStringLiteral("The file printed there before is as it was.") : QStringLiteral("No file was made.");
    }

    void toPrinter()
    {
        printer_ = true;
        const QString folder = QDir::tempPath();
        fd_ = platform::makeHeldTemporary(folder, printTempPrefix(), tmp_);
        if (fd_ < 0)
            refused_ = notWritten(errno);
    }

    // The words for a printout the disk did not take (err 0: it came out cut short, and
    // the disk does not say why).
    QString notWritten(int err) const
    {
        const QString reason = err ? diskReason(err) : QStringLiteral("It was not written whole");
        if (printer_)
            return QStringLiteral("The printout for the printer \"%1\" could not be made ready in the temporary folder "
                                  "\"%2\": %3.\nNothing was sent to the printer.")
                .arg(device_.printerName(), QDir::toNativeSeparators(QDir::tempPath()), reason);
        if (inPlace_)
            return QStringLiteral("The printout for the file \"%1\" could not be made ready in the temporary folder "
                                  "\"%2\": %3.\n%4")
                .arg(QDir::toNativeSeparators(chosen_), QDir::toNativeSeparators(QDir::tempPath()), reason, fileLeft());
        return QStringLiteral("The printout could not be written to the file \"%1\": %2.\n%3")
            .arg(QDir::toNativeSeparators(chosen_), reason, fileLeft());
    }

    QPrinter &device_;
    const QString cannotOpen_;
    QString chosen_;  // the output file name as the user chose it (empty: a printer)
    QString target_;  // the file it stands for, through links
    QString tmp_;
    int fd_ = -1;
    bool printer_ = false;
    bool existed_ = false;
    // The folder takes no file of this user's: the job is made ready in the temporary
    // folder and then written into the chosen file.
    bool inPlace_ = false;
    QString refused_;
};

} // namespace

bool runPrintJob(QPrinter &device, const std::function<bool(QPainter &)> &print, QString &failure)
{
    // Told in the words of the printer or file the user chose, whatever the job writes to.
    const QString cannotOpen = cannotOpenText(device);
    Spool spool(device);
    if (!spool.refused().isEmpty()) {
        failure = spool.refused();
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        failure = cannotOpen;
        return false;
    }
    const bool done = print(painter);
    if (!done)
        device.abort();
    const bool ended = painter.end();
    if (!done) {
        // A cancelled job says nothing; one that failed may have failed for the disk.
        if (!failure.isEmpty())
            spool.explainStop(failure);
        return false;
    }
    if (!ended) {
        failure = QStringLiteral("The printer could not finish the job.");
        spool.explainStop(failure);
        return false;
    }
    return spool.finish(failure);
}

} // namespace printing
