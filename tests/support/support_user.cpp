/*
 * Forks a child that gives up root, runs a callback there and sends the callback's bytes back
 * through a pipe. The child's exit code carries the verdict, which the parent turns into ok and
 * why. Folders the work has to write to are handed over beforehand with giveToOrdinaryUser, while
 * the process is still root. A process that is not root skips the fork and runs the work directly.
 */
#include "support_user.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

void giveToOrdinaryUser(const QString &folder)
{
    if (::geteuid() != 0)
        return;
    // lchown changes a symbolic link itself, so a link pointing out of the folder does not hand
    // over its target.
    const auto give = [](const QString &path) {
        if (::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser) != 0)
            qWarning("could not hand %s to uid %u", qPrintable(path), kOrdinaryUser);
    };
    give(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        give(it.next());
}

OrdinaryUserRun runHere(const std::function<void(QByteArray &said)> &work)
{
    OrdinaryUserRun run;
    try {
        work(run.said);
    } catch (...) {
        run.why = QStringLiteral("the work ended in an exception");
        return run;
    }
    // currentTestFailed covers the whole running test, so a check that failed before this call
    // also makes the run not ok.
    run.ok = !QTest::currentTestFailed();
    if (!run.ok)
        run.why = QStringLiteral("a check of the work failed (above)");
    return run;
}

OrdinaryUserRun asOrdinaryUser(const std::function<void(QByteArray &said)> &work)
{
    if (::geteuid() != 0)
        return runHere(work); // permission bits stop this user already
    OrdinaryUserRun run;

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        run.why = QStringLiteral("no pipe to the child");
        return run;
    }
    // Whatever waits in this process's buffers is written once, not again by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        // The groups go first and the user id last, because without root the process could no
        // longer change its groups. Setting real, effective and saved ids leaves no way back.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
            ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0)
            _exit(2);
        QByteArray said;
        // The exit code is decoded by the parent: 0 passed, 1 a failed check, 2 ids not changed, 3
        // an exception, 4 the answer not written.
        int code = 0;
        try {
            work(said);
            code = QTest::currentTestFailed() ? 1 : 0;
        } catch (...) {
            code = 3;
        }
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        for (qsizetype sent = 0; sent < said.size();) {
            const ssize_t n = ::write(pipeEnds[1], said.constData() + sent, size_t(said.size() - sent));
            if (n <= 0) {
                code = 4;
                break;
            }
            sent += n;
        }
        // _exit does not flush stdio, so messages of failed checks would be lost without this.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code); // nothing of this process's own is torn down twice
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
        ::close(pipeEnds[0]);
        run.why = QStringLiteral("no child started");
        return run;
    }
    char buffer[4096];
    // The end of input comes once no write end is open, hence the parent closed its own. Reading
    // precedes waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.said.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        run.why = QStringLiteral("the child was lost");
        return run;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.ok = true;
        return run;
    }
    const QString as = QStringLiteral(" as uid %1").arg(kOrdinaryUser);
    if (!WIFEXITED(status))
        run.why = QStringLiteral("the work%1 ended by signal %2").arg(as).arg(WTERMSIG(status));
    else if (WEXITSTATUS(status) == 1)
        run.why = QStringLiteral("a check of the work%1 failed (above)").arg(as);
    else if (WEXITSTATUS(status) == 2)
        run.why = QStringLiteral("the child could not become uid %1").arg(kOrdinaryUser);
    else if (WEXITSTATUS(status) == 3)
        run.why = QStringLiteral("the work%1 ended in an exception").arg(as);
    else
        run.why = QStringLiteral("the work%1 could not hand back its answer").arg(as);
    return run;
}

} // namespace testsupport
