#pragma once
// Fixtures shared by the data tests: a data folder of their own, and logs that answer
// the error block and the message boxes the way the program's handlers would.
#include "data/DataServer.h"
#include "platform/db/DbCommands.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <vector>

namespace testsupport {

// Records every raised error and answers "default", as the program's handler does for
// the failures it lets through.
struct ErrorLog
{
    std::vector<platform::ERROR> errors;
    platform::ErrorBlock previous;
    ErrorLog()
    {
        previous = platform::setErrorBlock([this](platform::ERROR &e) {
            errors.push_back(e);
            return platform::Value(false);
        });
    }
    ~ErrorLog() { platform::setErrorBlock(previous); }
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;
};

// Records every message box and answers it with its default button.
struct BoxLog
{
    std::vector<platform::MessageBoxRequest> boxes;
    platform::MessageBoxHandler previous;
    BoxLog()
    {
        previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &r) {
            boxes.push_back(r);
            return platform::defaultBoxReply(r.type);
        });
    }
    ~BoxLog() { platform::setMessageBoxHandler(previous); }
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;
};

// A fresh default folder for one test, as a new start of the program sees it.
struct DataFolder
{
    QTemporaryDir dir;
    QString oldDefault = platform::GetDefault();
    bool oldDeleted = platform::SetDeleted(true);
    bool oldExclusive = platform::SetExclusive();

    DataFolder()
    {
        platform::SetDefault(dir.path());
        data::setNetworkDataFolder(QString());
        data::resetNetPathWarning();
    }
    ~DataFolder()
    {
        platform::db::DBCLOSEALL();
        platform::SetDefault(oldDefault);
        platform::SetDeleted(oldDeleted);
        platform::SetExclusive(oldExclusive);
        data::setNetworkDataFolder(QString());
    }
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
};

} // namespace testsupport
