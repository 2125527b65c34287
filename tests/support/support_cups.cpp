#include "support_cups.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace testsupport {

namespace {

const QString kQueue = QStringLiteral("vellora-test");

QString run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

std::optional<CupsQueue> findTestQueue()
{
    if (!run({QStringLiteral("-r")}).contains(QStringLiteral("is running")))
        return std::nullopt;
    // "device for vellora-test: file:///var/tmp/vellora-cups/output.prn" (lpstat leaves
    // the scheme off some versions' file devices).
    const QString device = run({QStringLiteral("-v"), kQueue});
    static const QRegularExpression line(QStringLiteral("device for \\S+:\\s*(?:file:)?/*(/\\S+)"));
    const QRegularExpressionMatch m = line.match(device);
    if (!m.hasMatch())
        return std::nullopt;
    QString path = m.captured(1);
    while (path.startsWith(QStringLiteral("//")))
        path.remove(0, 1);
    return CupsQueue{kQueue, path};
}

QStringList completedJobs(const CupsQueue &queue)
{
    QStringList ids;
    const QString out = run({QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue.name});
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
