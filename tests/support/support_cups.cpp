#include "support_cups.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kOutputFolder = QStringLiteral("/var/tmp/vellora-cups");

struct Ran
{
    bool ok = false;
    QString out;
    QString why; // what the program said when it failed
};

Ran run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        r.why = program + QStringLiteral(" did not run: ") + p.errorString();
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.ok = p.exitCode() == 0;
    if (!r.ok)
        r.why = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return r;
}

QString lpstat(const QStringList &args)
{
    const Ran r = run(QStringLiteral("lpstat"), args);
    return r.ok ? r.out : QString();
}

// The running test program's file name, in the characters a queue name may hold.
QString programName()
{
    QString name = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    if (name.isEmpty() && QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("tests") : name;
}

// The file a queue's device writes to; nothing when there is no such queue.
std::optional<QString> deviceFile(const QString &queue)
{
    // "device for vellora-test-x: file:///var/tmp/vellora-cups/vellora-test-x.prn" (lpstat
    // leaves the scheme off some versions' file devices).
    const QString device = lpstat({QStringLiteral("-v"), queue});
    static const QRegularExpression line(QStringLiteral("device for \\S+:\\s*(?:file:)?/*(/\\S+)"));
    const QRegularExpressionMatch m = line.match(device);
    if (!m.hasMatch())
        return std::nullopt;
    QString path = m.captured(1);
    while (path.startsWith(QStringLiteral("//")))
        path.remove(0, 1);
    return path;
}

// Lets the queue take and print jobs: a job that failed on it in an earlier run may
// have stopped it. Empty when it does, else why not.
QString enable(const QString &queue)
{
    for (const QString &program : {QStringLiteral("cupsenable"), QStringLiteral("cupsaccept")}) {
        const Ran r = run(program, {queue});
        if (!r.ok)
            return r.why;
    }
    return QString();
}

// Adds a queue like the test script's, writing to output. Empty when it did, else why not.
QString addQueue(const QString &queue, const QString &output)
{
    if (::geteuid() != 0)
        return QStringLiteral("adding a print queue needs root");
    const QString ppd = QStringLiteral(VELLORA_CUPS_TEST_PPD);
    if (!QFileInfo(ppd).isFile())
        return QStringLiteral("no driver file ") + ppd;
    // Open to all, as the script makes it: the scheduler's backend writes the files.
    if (!QDir().mkpath(kOutputFolder) || ::chmod(QFile::encodeName(kOutputFolder).constData(), 01777) != 0)
        return QStringLiteral("cannot make ") + kOutputFolder;
    const Ran added = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                      QStringLiteral("file://") + output, QStringLiteral("-P"), ppd});
    if (!added.ok)
        return added.why + QStringLiteral(" (scripts/cups-test-queue.sh lets queues write to files)");
    return enable(queue);
}

} // namespace

std::optional<CupsQueue> findTestQueue()
{
    if (!lpstat({QStringLiteral("-r")}).contains(QStringLiteral("is running"))) {
        qInfo("no CUPS test queue: cupsd is not running (scripts/cups-test-queue.sh starts it, as root)");
        return std::nullopt;
    }
    const QString name = QStringLiteral("vellora-test-") + programName();
    std::optional<QString> output = deviceFile(name);
    if (!output) {
        const QString why = addQueue(name, kOutputFolder + QLatin1Char('/') + name + QStringLiteral(".prn"));
        output = deviceFile(name);
        if (!why.isEmpty() || !output) {
            qInfo("no CUPS test queue %s: %s", qPrintable(name), qPrintable(why.isEmpty() ? QStringLiteral("not added") : why));
            return std::nullopt;
        }
    } else if (::geteuid() == 0) {
        const QString why = enable(name);
        if (!why.isEmpty())
            qInfo("CUPS test queue %s: %s", qPrintable(name), qPrintable(why));
    }
    return CupsQueue{name, *output};
}

QStringList completedJobs(const CupsQueue &queue)
{
    QStringList ids;
    const QString out = lpstat({QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue.name});
    for (const QString &row : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString id = row.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (id.startsWith(queue.name + QLatin1Char('-')))
            ids << id;
    }
    return ids;
}

QString waitForCompletedJob(const CupsQueue &queue, const QStringList &before, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        for (const QString &id : completedJobs(queue)) {
            if (!before.contains(id))
                return id;
        }
        QThread::msleep(100);
    }
    return QString();
}

} // namespace testsupport
