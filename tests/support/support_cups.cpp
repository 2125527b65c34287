#include "support_cups.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace testsupport {

namespace {

// The folder of the tests' own scheduler (scripts/cups-test-scheduler.sh), when the test
// runs against it: ctest names it and points CUPS_SERVER at its socket. Anything else
// (a test program started by hand, CUPS_SERVER elsewhere) is no scheduler to add queues
// to: the system's printing is not the tests' to change.
std::optional<QString> schedulerFolder()
{
    const QString folder = qEnvironmentVariable("VELLORA_CUPS_DIR");
    if (folder.isEmpty() || qEnvironmentVariable("CUPS_SERVER") != folder + QStringLiteral("/sock/cups.sock"))
        return std::nullopt;
    return folder;
}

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
    // "device for vellora-test-x: file:///tmp/vellora-cups-0123abcd/output/vellora-test-x.prn"
    // (lpstat leaves the scheme off some versions' file devices).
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

// Adds a queue whose device is the file `output`. Empty when it did, else why not. CUPS
// writes nothing to a file device from a raw queue: the queue gets a small driver whose
// one filter (gziptoany, of cups-core-drivers) passes the PDF it is sent through
// unchanged, so the file holds exactly what the program printed.
QString addQueue(const QString &queue, const QString &output)
{
    const QString ppd = QStringLiteral(VELLORA_CUPS_TEST_PPD);
    if (!QFileInfo(ppd).isFile())
        return QStringLiteral("no driver file ") + ppd;
    const Ran added = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                      QStringLiteral("file://") + output, QStringLiteral("-P"), ppd});
    if (!added.ok)
        return added.why;
    return enable(queue);
}

} // namespace

std::optional<CupsQueue> findTestQueue()
{
    const std::optional<QString> folder = schedulerFolder();
    if (!folder) {
        qInfo("no CUPS test queue: CUPS_SERVER is not the tests' own print scheduler, which ctest starts");
        return std::nullopt;
    }
    if (!lpstat({QStringLiteral("-r")}).contains(QStringLiteral("is running"))) {
        qInfo("no CUPS test queue: the tests' own print scheduler is not running (the test's \"cups\" fixture "
              "starts it; without cupsd installed it cannot)");
        return std::nullopt;
    }
    const QString name = QStringLiteral("vellora-test-") + programName();
    std::optional<QString> output = deviceFile(name);
    if (!output) {
        const QString why = addQueue(name, *folder + QStringLiteral("/output/") + name + QStringLiteral(".prn"));
        output = deviceFile(name);
        if (!why.isEmpty() || !output) {
            qInfo("no CUPS test queue %s: %s", qPrintable(name), qPrintable(why.isEmpty() ? QStringLiteral("not added") : why));
            return std::nullopt;
        }
    } else {
        const QString why = enable(name);
        if (!why.isEmpty())
            qInfo("CUPS test queue %s: %s", qPrintable(name), qPrintable(why));
    }
    return CupsQueue{name, *output};
}

namespace {

QStringList jobs(const CupsQueue &queue, const QString &which)
{
    QStringList ids;
    const QString out = lpstat({QStringLiteral("-W"), which, QStringLiteral("-o"), queue.name});
    for (const QString &row : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString id = row.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (id.startsWith(queue.name + QLatin1Char('-')))
            ids << id;
    }
    return ids;
}

} // namespace

QStringList completedJobs(const CupsQueue &queue) { return jobs(queue, QStringLiteral("completed")); }

QStringList allJobs(const CupsQueue &queue) { return jobs(queue, QStringLiteral("all")); }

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
