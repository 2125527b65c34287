#pragma once
// What every kind of test needs around the code it runs: a data folder of its own, and
// the answers the program's seams get instead of a user, for the span of one object.
// Each replaces its hook with a platform::ScopedHook, so the previous one is back when
// the object goes: also when a failing check returns from the test early.
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/MessageBox.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

namespace testsupport {

// Records every raised error and answers "default" (FALSE), as the program's handler
// does for the failures it lets through.
class ErrorLog
{
public:
    ErrorLog();
    std::vector<platform::ERROR> errors;

private:
    platform::ScopedHook<platform::ErrorBlock> hook_;
};

// Answers the message boxes and keeps every one asked, in order. A box gets, in turn:
// what custom answers (unless -1), the next of the replies given for its caption (the
// last one repeats), the next of the answers in turn, and else its default button.
// onShow runs first for every box (a test may close a window from there).
class BoxScript
{
public:
    BoxScript();

    std::vector<platform::MessageBoxRequest> boxes;
    std::map<QString, std::deque<int>> replies;
    std::deque<int> answers;
    std::function<int(const platform::MessageBoxRequest &)> custom;
    std::function<void(const platform::MessageBoxRequest &)> onShow;

    void answer(const QString &caption, std::initializer_list<int> codes) { replies[caption] = codes; }
    int count(const QString &caption) const;
    QStringList texts(const QString &caption) const;
    QStringList captions() const;

private:
    int reply(const platform::MessageBoxRequest &request);
    platform::ScopedHook<platform::MessageBoxHandler> hook_;
};

// A fresh default folder for one test, as a new start of the program sees it: no
// network data folder, deleted records hidden, tables opened shared.
class DataFolder
{
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    QTemporaryDir dir;

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const QString &name) const { return dir.filePath(name); }
    bool has(const QString &name) const;
    // Its files, by name.
    QStringList files() const;
    // Its files and folders, by name.
    QStringList entries() const;
    // A folder inside it (made when missing), with its separator.
    QString sub(const QString &name) const;

private:
    QString oldDefault_;
    bool oldDeleted_;
    bool oldExclusive_;
};

} // namespace testsupport
