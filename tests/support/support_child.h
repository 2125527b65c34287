#pragma once
// The line protocol between a test and the second process it starts to stand for
// another workstation: the test writes one command a line, the other process answers
// one line for each.
#include <QString>

class QProcess;

namespace testsupport {

// The other process's next line, trimmed; "(no answer)" when none comes within a minute.
QString readReply(QProcess &other);
// Sends the command as one line and returns the reply to it.
QString ask(QProcess &other, const QString &command);

} // namespace testsupport
