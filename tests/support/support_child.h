#pragma once
// The line protocol between a test and the second process it starts to stand for
// another workstation: the test writes one command a line, the other process answers
// one line for each.
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace testsupport {

// The other process's next line, trimmed; "(no answer)" when none comes within a minute.
QString readReply(QProcess &other);
// Sends the command as one line and returns the reply to it.
QString ask(QProcess &other, const QString &command);

// Another workstation holding a table to itself, as its reindex or restore does: the
// test program started once more, holding the table (and its memo file) open
// exclusively until it is let go; given an index file (.ntx), that file alone. The test program's main starts with
//     if (const std::optional<int> held = testsupport::holdTableIfAsked()) return *held;
class TableHolder
{
public:
    // Starts the other process on the table file; held() tells whether it holds it.
    explicit TableHolder(const QString &table);
    ~TableHolder();
    TableHolder(const TableHolder &) = delete;
    TableHolder &operator=(const TableHolder &) = delete;

    bool held() const { return held_; }
    // What the other process said on starting: "held", or why it could not.
    QString reply() const { return reply_; }
    // The table is closed and the other process gone when this returns; true when it
    // ended well.
    bool letGo();

private:
    std::unique_ptr<QProcess> process_;
    bool held_ = false;
    QString reply_;
};

// In a process a TableHolder started: holds the table until told to let go (or its
// input ends) and gives the exit code. Elsewhere nothing.
std::optional<int> holdTableIfAsked();

} // namespace testsupport
