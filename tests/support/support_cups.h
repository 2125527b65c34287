#pragma once
// A real CUPS print queue whose device is a file, so a test prints through the system's
// print path by the queue's name and reads back what arrived. Each test program prints
// to a queue of its own ("vellora-test-<program>"), writing to a file of its own in
// /var/tmp/vellora-cups: ctest runs programs side by side, and two of them printing at
// the same moment must not read each other's sheets. The queue is added the first time
// the program asks for it, with the driver of scripts/cups-test-queue.sh (which starts
// cupsd and lets queues write to files); adding one needs root. A test that needs it
// skips when it is not there (a developer machine without cupsd, or not root).
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct CupsQueue
{
    QString name;       // "vellora-test-test_printing"
    QString outputFile; // where its device writes each job, replacing the last one
};

// The calling program's test queue, added when missing, when cupsd runs and it is there
// or could be added; nothing otherwise (the reason goes to the test log).
std::optional<CupsQueue> findTestQueue();

// The ids of the queue's completed jobs ("vellora-test-test_printing-12"), oldest first.
QStringList completedJobs(const CupsQueue &queue);

// Waits until a job that is not in `before` has completed on the queue (lpstat), and
// returns its id; empty when none completed within the limit, which is only a guard
// against hanging, not a measure of speed.
QString waitForCompletedJob(const CupsQueue &queue, const QStringList &before, int limitMs = 60000);

} // namespace testsupport
