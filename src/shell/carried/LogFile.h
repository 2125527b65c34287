#pragma once
// A text log for debug messages and error dumps (LOGFILE), and the version of one of the
// program's own modules (WINDLLVERSION). Nothing of the program creates either yet; they
// are the tools for tracing a problem at a user's desk.
//
// The log is shared the way a table is: every write holds an exclusive lock of the
// whole file (the table engine's open-file-description locks), so two programs writing
// to one log never interleave their lines, and a log another program is writing to at
// that moment is busy: it is tried again, ten opens in all, a millisecond apart.
#include "platform/db/DbFile.h"
#include "platform/runtime/Error.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace shell {

// The folder of the web server's logs. There is no web server registry here: the
// folder is the environment variable VELLORA_WEB_LOG_FOLDER, and empty (no such folder)
// when it is not set.
QString W3SVCLOGFOLDER();

// A log file opened for writing, or why it could not be: busy means another program
// held it through every try; a log that could not be opened for any other reason
// (missing, a folder that is not there, no permission) is neither opened nor busy.
struct OpenedLog
{
    std::unique_ptr<platform::db::DbFile> file; // open for reading and writing, locked
    bool busy = false;
};

// Opens the log and takes its lock. create: make the file when it is missing and empty
// it once the lock is held (never before: a writer holding it keeps its lines); without
// it a missing file is a failure. A busy file is tried again after 1 ms, ten opens in
// all; any other failure ends at once.
OpenedLog OPENLOGRETRY(const QString &path, bool create = false);

class LOGFILE
{
public:
    // name: the log's name; with a folder in it ('/' or '\\') it is taken as it is,
    // otherwise it is put beside the program; without one the log is named after the
    // program. The extension becomes ".log". webFolder: keep the log in the web server's
    // log folder instead (beside the program when there is none). append: continue an
    // existing log; otherwise it is copied to BACKUPNAME() and started empty.
    explicit LOGFILE(const QString &name = QString(), bool webFolder = false, bool append = true);

    // The log's full name. Assigning only changes the name; nothing is opened.
    QString FNAME() const { return fileName_; }
    QString FNAME(const QString &name);
    // The copy made when an existing log is started afresh: the log's name with the
    // extension ".bak", unless assigned otherwise before.
    QString BACKUPNAME() const { return backupName_; }
    QString BACKUPNAME(const QString &name);
    // The folder of the running program, ending in '/'.
    QString SERVERPATH() const { return serverPath_; }
    // The messages go to the file (TRUE) or to the program's debug output (FALSE).
    bool LOG2FILE() const { return logToFile_; }
    bool LOG2FILE(bool on);
    bool APPEND() const { return append_; }
    bool APPEND(bool on);
    // The log's folder: its name up to its last separator (the whole name without one).
    QString LOGPATH() const;

    // Appends the text and a line end (CR LF) to the log; TRUE when it was written, FALSE
    // when the log could not be opened or written. Without the file, the text goes to
    // the debug output: TRUE unless it is empty (an empty one shows nothing).
    bool DEBUGMSG(const QString &text);
    // Appends a dump of the error object: the heading of an error report and the block
    // of its fields. Written to the file whatever LOG2FILE says; nothing happens when the
    // log cannot be opened.
    LOGFILE &DUMPERROR(const platform::ERROR &error);

    // The log's name, as the constructor makes it: programFile the running program's
    // full path, webLogFolder what W3SVCLOGFOLDER() gives. Only the last component's
    // dot counts as an extension, so a dot in a folder name never cuts the name short.
    static QString logFileName(const QString &programFile, const QString &name, bool webFolder,
                               const QString &webLogFolder);

private:
    // Appends bytes at the end of the log under its lock; false when nothing was written.
    bool appendBytes(const QByteArray &bytes);

    QString fileName_;
    QString backupName_;
    QString serverPath_;
    bool logToFile_ = false;
    bool append_ = true;
};

// The version one of the program's own modules reports. The program is linked from its
// libraries ("platform", "card", "data", "objects", "editor", "tools", "shell"), so each
// is loaded whenever the program runs and reports the program's version; so does the
// program file itself (by its file name, or "VORAPP.EXE"). Names are compared without
// regard to case, a "lib" prefix and an extension (".dll", ".so", ".a", ".exe") set
// aside. For any other name the numbers keep their values (0 on a new object).
class WINDLLVERSION
{
public:
    explicit WINDLLVERSION(const QString &dll = QString());

    // The module name; assigning one reads its version.
    QString DLL() const { return CDLLNAME; }
    void DLL(const QString &dll);
    // The module is built for the full platform (PLATFORMID 2), as all of ours are.
    bool ISWINNT() const { return PLATFORMID == 2; }

    uint32_t MAJORVERSION = 0;
    uint32_t MINORVERSION = 0;
    uint32_t BUILD = 0;
    uint32_t PLATFORMID = 0;

protected:
    QString CDLLNAME;
};

} // namespace shell
