#include "support_sane.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace testsupport {

namespace {
const char kRunMark[] = "VELLORA_SANE_SETTINGS";
}

bool inSaneSettingsRun() { return qEnvironmentVariableIsSet(kRunMark); }

// SANE's test backend makes a scan's picture on a reader thread, which writes it into a
// pipe the scan reads from. A failing read ends the scan at once, and the backend then
// closes the pipe and cancels the reader asynchronously: a reader still writing meets the
// closed pipe and goes on into the C library (SIGPIPE, which QtTest's crash handler takes
// and answers by forking for a debugger; or strerror(), which takes the locale lock), where
// the cancel ends it holding a lock nobody releases again. The process then waits for ever
// at its next fopen() (the first local time Qt asks for), setlocale() or exit. The program
// cannot prevent this: it must end a failed scan with sane_cancel(), and the reader is the
// backend's. So the failing device holds its picture back (the reader waits to write for
// half an hour, and a cancel ends that wait cleanly), and the tests of device errors never
// race the reader.
QMap<QString, QString> failingDevice(const QString &status)
{
    return {{QStringLiteral("read-status-code"), QLatin1Char('"') + status + QLatin1Char('"')},
            {QStringLiteral("read-delay"), QStringLiteral("true")},
            {QStringLiteral("read-delay-duration"), QStringLiteral("1800000000")}};
}

QString runWithSaneSettings(const QMap<QString, QString> &changes, QString *output)
{
    QTemporaryDir dir;
    const QString source = qEnvironmentVariable("SANE_CONFIG_DIR");
    const QString backends = QStringLiteral("dll.conf");
    if (changes.contains(backends)) {
        QFile list(dir.filePath(backends));
        if (!list.open(QIODevice::WriteOnly) || list.write(changes.value(backends).toUtf8()) < 0)
            return QStringLiteral("cannot write ") + list.fileName();
    } else {
        QFile::copy(source + QLatin1Char('/') + backends, dir.filePath(backends));
    }
    QFile in(source + QStringLiteral("/test.conf"));
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("no test.conf in ") + source;
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        if (changes.contains(key))
            line = key + QLatin1Char(' ') + changes.value(key);
    }
    QFile out(dir.filePath(QStringLiteral("test.conf")));
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0)
        return QStringLiteral("cannot write ") + out.fileName();
    out.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SANE_CONFIG_DIR"), dir.path());
    env.insert(QString::fromLatin1(kRunMark), QStringLiteral("1"));
    // SANE's test backend ends its reader thread with an asynchronous cancel when a scan
    // fails or is cancelled; a thread cancelled inside the sanitizer's allocator leaves
    // its lock taken, and the leak check at exit then waits for it for ever. These runs
    // are about the scan's outcome, so they skip the leak check; the main run keeps it.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));

    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("the run with its own settings did not end: ") + QString::fromLocal8Bit(child.readAll());
    }
    const QString printed = QString::fromLocal8Bit(child.readAll());
    if (output)
        *output = printed;
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? QString() : printed;
}

} // namespace testsupport
