#pragma once
// Data folders in trouble, made by code for the tests of what the program does then:
// tables damaged as a crash or a bad disk leaves them, and a folder the user may only
// read. And a snapshot of a folder's files, to show that nothing was written.
#include "platform/db/DbFile.h"
#include "platform/runtime/Hook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace testsupport {

// Every file of a folder with its bytes.
std::map<QString, QByteArray> folderFiles(const QString &folder);
// Every file of a folder with its size ("out.pdf: 1188 bytes, ..."), for a failure's message.
QString folderSummary(const QString &folder);

// While it stands, the temporary files the program makes in the system's temporary folder
// (QDir::tempPath) go into the folder given, where the test can see what is left there.
// Made after any fixture that keeps a temporary folder of its own.
class TemporaryFilesIn
{
public:
    explicit TemporaryFilesIn(const QString &folder);
    ~TemporaryFilesIn();
    TemporaryFilesIn(const TemporaryFilesIn &) = delete;
    TemporaryFilesIn &operator=(const TemporaryFilesIn &) = delete;
    // What is left in the folder, by name; empty when nothing is.
    QStringList left() const;

private:
    QString folder_;
    QByteArray before_;
    bool had_;
};

// Gives a table a header length too small for its field descriptors: the table no
// longer opens.
void damageHeader(const QString &table);

// Points memo field of record recno at a block past the end of the memo file, as a
// half-written memo file leaves it: that one record cannot be read.
void damageMemo(const QString &table, uint32_t recno, const QString &field);

// The data folder may only be read while one stands. Injected: the file layer refuses
// write access to the folder's files as a read-only mount does, which stops root too.
// Mode: the folder and its files lose their write bits (root is not stopped by them).
class ReadOnlyFolder
{
public:
    enum class How { Injected, Mode };
    ReadOnlyFolder(const QString &folder, How how);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QString folder_;
    How how_;
    std::optional<platform::ScopedHook<platform::db::DbFile::OpenHook>> refuse_;
};

} // namespace testsupport
