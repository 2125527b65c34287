#pragma once
// The CUPS queue the test script makes ("vellora-test", scripts/cups-test-queue.sh): a
// real print queue whose device is a file, so a test prints through the system's print
// path by the queue's name and reads back what arrived. A test that needs it skips
// when it is not there (a developer machine without cupsd).
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct CupsQueue
{
    QString name;       // "vellora-test"
    QString outputFile; // where its device writes each job, replacing the last one
};

// The test queue when cupsd runs and has it, with its output file; nothing otherwise.
std::optional<CupsQueue> findTestQueue();

// The ids of the queue's completed jobs ("vellora-test-12"), oldest first.
QStringList completedJobs(const CupsQueue &queue);

// Waits until a job that is not in `before` has completed on the queue (lpstat), and
// returns its id; empty when none completed within the limit, which is only a guard
// against hanging, not a measure of speed.
QString waitForCompletedJob(const CupsQueue &queue, const QStringList &before, int limitMs = 60000);

} // namespace testsupport
