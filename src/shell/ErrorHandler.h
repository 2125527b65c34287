#pragma once
// The default error handler: every run-time error the error block receives is shown
// to the user with its codes, appended to the error log "VOERROR.LOG", and defaulted,
// retried or aborted as the user answers. A table open another workstation refuses is
// answered silently.
//
// An abort outside a recover point (platform::RecoverPoint) ends the program: the
// report is in the log by then, and every table is closed cleanly (the work areas and
// every platform::CloseAtQuit registration) before the process ends with the generic
// code as exit code. The error path never touches the default folder: when the log
// cannot be made in the work folder it goes to the user's data folder or the temporary
// folder, and the box says where.
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/Value.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace shell {

// The block of arguments of a failing call: two counts (the larger one counts) and the
// values after them.
struct ERRORARGS
{
    uint16_t count = 0;
    uint16_t countAlt = 0;
    const platform::Value *values = nullptr;
};

// The runtime's description of a failure, field by field in the order of the error
// object's first 25 fields. Texts are zero-terminated Windows-1252 (null: empty). The
// offending argument is either such a text or, when ARGTEXT is set, a text value of the
// runtime taken as it is.
struct ERRORRECORD
{
    const char *SUBSYSTEM = nullptr;
    uint32_t SUBCODE = 0;
    uint32_t GENCODE = 0;
    uint32_t OSCODE = 0;
    uint32_t SEVERITY = 0;
    uint32_t CANDEFAULT = 0;
    uint32_t CANRETRY = 0;
    uint32_t CANSUBSTITUTE = 0;
    const char *OPERATION = nullptr;
    const char *DESCRIPTION = nullptr;
    const char *FILENAME = nullptr;
    const ERRORARGS *ARGS = nullptr;
    uint32_t TRIES = 0;
    const char *FUNCSYM = nullptr;
    uint32_t FILEHANDLE = 0;
    uint32_t ARGNUM = 0;
    quintptr FUNCPTR = 0;
    const char *SUBCODETEXT = nullptr;
    const char *ARG = nullptr;
    const QString *ARGTEXT = nullptr;
    uint32_t ARGTYPE = 0;
    uint32_t ARGTYPEREQ = 0;
    uint32_t MAXSIZE = 0;
    uint32_t SUBSTITUTETYPE = 0;
    uint32_t CHOICE = 0;
    const char *CALLFUNCSYM = nullptr;
};

// The error function: a new error object filled from a record. Given no record it says
// so in a box ("Error structure has wrong tag", caption "FROM DefErrorGen") and returns
// the object unfilled.
platform::ERROR DefErrorGen(const ERRORRECORD *record);

// The runtime's error function, which ErrorBuild goes through; installing returns the
// previous one. With none installed ErrorBuild uses DefErrorGen.
using ErrorFunction = std::function<platform::ERROR(const ERRORRECORD *)>;
ErrorFunction ErrorFunc(ErrorFunction function);
platform::ERROR ErrorBuild(const ERRORRECORD *record);

// Start-up: unless an error block is set already, makes DEFERROR the error block and
// takes the formats from the user's locale (SETINTERNATIONAL "WINDOWS"); then makes
// DefErrorGen the error function, this being the one runtime in the process. Also fixes
// the work folder (the error log's folder) to the current folder, unless set already.
void installDefaultErrorHandler();

// The handler. Returns FALSE (go on with the default), TRUE (retry) or the empty value
// of SUBSTITUTETYPE (go on with it); an abort throws platform::ErrorBreak inside a
// recover point, and otherwise ends the program (returning FALSE only when a quit
// handler stood in for the end).
platform::Value DEFERROR(platform::ERROR &error);
// A value that is no error object is reported as generic code 28 (wrong class).
platform::Value DEFERROR(const platform::Value &notAnError);

// The message shown and logged: codes, subsystem, operation, arguments, description;
// each line ends in CR LF.
QString BUILDERRORMESSAGE(const platform::ERROR &error);

// Opens the error log for appending (an existing log gets an empty line first, so
// reports stand apart), creating it when missing: in the work folder, or when it cannot
// be made there, in the first fallback folder that takes it (fileName() tells which).
// nullptr when no log can be opened anywhere.
std::unique_ptr<QFile> OPENERRORLOG();
// Folders tried, in order, when the work folder cannot hold the log.
QStringList errorLogFallbackFolders();

// Writes one report at the log's current position.
void WRITEERRORREPORT(QFile &log, const QString &message, const platform::ERROR &error);
// The parts of a report other error dumps share, each line ending in CR LF: its three
// heading lines (the banner, the runtime's version, date and time), and the block of
// the error object's fields (23 lines, one label and value each; a processor exception
// shows its exception words in place of five of them).
QString errorReportHeading();
QString errorFieldBlock(const platform::ERROR &error);
// The error object as both dumps show it: a title line, and the field block between two
// lines of hyphens.
QString errorObjectDump(const platform::ERROR &error);

// The error box. The codes offered: default 1 (or 0 when not offered), retry 2 (or 0),
// break: bit 31, with 3 added when a recover point encloses the error. The reply is the
// code of the choice taken; anything but 1 or 2 aborts.
struct ErrorBoxRequest
{
    QString text;
    QString caption;
    uint32_t defaultCode = 0;
    uint32_t retryCode = 0;
    uint32_t breakCode = 0;
};
// Answers the error box instead of the user (tests). Without a handler: a modal box
// when a screen is there to ask on, otherwise the default choice when one is offered,
// else abort.
using ErrorBoxHandler = std::function<uint32_t(const ErrorBoxRequest &)>;
platform::Hook<ErrorBoxHandler> &errorBoxHook();
uint32_t ErrorMessageBox(const QString &text, const QString &caption, uint32_t defaultCode, uint32_t retryCode,
                         uint32_t breakCode);

// The handler's settings: three tones before the box, and the error log. Both on unless
// changed; each setter returns the previous value.
bool SetBeep(bool on);
bool SetBeep();
bool SetErrorLog(bool on);
bool SetErrorLog();
// Sounds one tone (the default rings the display's bell); a handler stands in for tests.
using ToneHandler = std::function<void(int hertz, int duration)>;
platform::Hook<ToneHandler> &toneHook();
void Tone(int hertz, int duration);

// The folder the error log is kept in (ends with '/'): the current folder at start-up.
QString WorkDir();
void setWorkDir(const QString &folder);

} // namespace shell
