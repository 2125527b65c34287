#pragma once
// A real CUPS print queue whose device is a file, so a test prints through the system's
// print path by the queue's name and reads back what arrived. The queues live on a print
// scheduler of the tests' own (scripts/cups-test-scheduler.sh), which ctest starts for the
// test programs that need it (the "cups" fixture, tests/CMakeLists.txt) and points them
// at with CUPS_SERVER: the machine's own printers and settings are never touched, and no
// root is needed. Each test program prints to a queue of its own ("vellora-test-<program>"),
// writing to a file of its own in the scheduler's folder: ctest runs programs side by
// side, and two of them printing at the same moment must not read each other's sheets.
// The queue is added the first time the program asks for it. A test that needs it skips
// when it is not there (cupsd not installed, or the program not started by ctest).
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct CupsQueue
{
    QString name;       // "vellora-test-test_printing"
    QString outputFile; // where its device writes each job, replacing the last one
};

// The calling program's test queue on the tests' own scheduler, added when missing;
// nothing when there is no such scheduler or the queue could not be added (the reason
// goes to the test log).
std::optional<CupsQueue> findTestQueue();

// What a test that needs the queue says when it skips for want of one.
inline constexpr char kNoTestQueue[] =
    "no CUPS test queue of this program (the log says why): the tests' own print scheduler runs when ctest "
    "starts the test, with cupsd installed";

// The ids of the queue's completed jobs ("vellora-test-test_printing-12"), oldest first.
QStringList completedJobs(const CupsQueue &queue);

// The ids of every job the queue was sent, whatever became of it (waiting, printing,
// completed, cancelled), oldest first: a job sent at all is among them at once.
QStringList allJobs(const CupsQueue &queue);

// Waits until a job that is not in `before` has completed on the queue (lpstat), and
// returns its id; empty when none completed within the limit, which is only a guard
// against hanging, not a measure of speed.
QString waitForCompletedJob(const CupsQueue &queue, const QStringList &before, int limitMs = 60000);

} // namespace testsupport
