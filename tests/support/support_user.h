#pragma once
// Work run as an ordinary user, whom the permission bits of files and folders stop. Root,
// as CI runs the tests, is stopped by none of them: there the work runs in a child
// process that has become the user "nobody" (uid and gid 65534, no other groups). Any
// other user runs it in this process.
#include <QByteArray>
#include <QString>

#include <functional>

namespace testsupport {

// The id the work runs under when this process is root.
inline constexpr unsigned kOrdinaryUser = 65534;

// Hands a folder and everything in it to the user the work runs as, as a user's data
// folder is that user's own. The folders above it must let anyone pass (the system's
// temporary folder does). Nothing is done for a process that is not root.
void giveToOrdinaryUser(const QString &folder);

struct OrdinaryUserRun
{
    bool ok = false; // the work ran to its end without a failed check or an exception
    QByteArray said; // what the work appended to its answer
    QString why;     // when not ok: what went wrong, to show with the failure
};

// Runs work as the ordinary user and waits for it. The work may use QtTest's checks: a
// check that fails in the child is printed there as it would be here, and the run is
// not ok. What the work appends to said is handed back.
OrdinaryUserRun asOrdinaryUser(const std::function<void(QByteArray &said)> &work);
// Runs work in this process as its own user, as asOrdinaryUser() does where this process
// is not root: for the cases of a test that need no other user.
OrdinaryUserRun runHere(const std::function<void(QByteArray &said)> &work);

} // namespace testsupport
