/*
 * Turns a run-time error into a message, a log entry and a decision. A raw record becomes an ERROR
 * through ErrorBuild, which calls the installed error function; DEFERROR then builds the text,
 * sounds the tones, appends the report to the log and asks through ErrorMessageBox, whose code
 * chooses between default, substitute, retry and abort. The settings, the work folder and the
 * error function live in one shared HandlerState. installDefaultErrorHandler belongs before any
 * change of the current folder, because the first need of a work folder fixes it to the folder
 * current at that moment.
 */
#include "shell/ErrorHandler.h"

#include "platform/db/DbCommands.h"
#include "platform/runtime/CallStack.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Intl.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Quit.h"
#include "platform/runtime/TypeCodes.h"
#include "shell/International.h"
#include "shell/Version.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <cfenv>

namespace shell {

using namespace platform;

namespace {

constexpr uint32_t kExceptionSubcode = 5333; // raised for a processor exception
// Bit 31 keeps a break code apart from the replies 1 and 2: it is 0x80000000 outside a recover
// point and 0x80000003 inside one.
constexpr uint32_t kBreakBit = 0x80000000u;
const QString kLogName = QStringLiteral("VOERROR.LOG");
const QString kCrLf = QStringLiteral("\r\n");

// One instance serves the whole process; an empty workDir means that the folder is not fixed yet.
struct HandlerState
{
    bool beep = true;
    bool errorLog = true;
    QString workDir;
    ErrorFunction errorFunction;
    bool errorFunctionInstalled = false;
};

HandlerState &state()
{
    static HandlerState s;
    return s;
}

// The runtime counts a text of blanks (and tabs and line ends) as empty.
bool isEmptyText(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            return false;
    }
    // A text without any characters gets here too, so it counts as empty.
    return true;
}

QString logicText(bool b) { return b ? QStringLiteral(".T.") : QStringLiteral(".F."); }

QString pointerHex(quintptr p)
{
    // Widened first, since shifting a 32-bit quintptr by 32 would be undefined. The high word is
    // written only when it is not zero: 0x100000000 is written as the words 1 and 0, 0x1234 as one
    // word.
    const auto wide = quint64(p);
    return wide > 0xFFFFFFFFu ? hexWord(uint32_t(wide >> 32)) + hexWord(uint32_t(wide)) : hexWord(uint32_t(wide));
}

QString pointerText(quintptr p) { return QStringLiteral("0x") + pointerHex(p); }

// For a processor exception the symbol field carries the exception information word.
QString symbolHex(const QString &symbol)
{
    bool ok = false;
    // Base 0 lets the prefix decide: "0x1F" and "31" both give 31, and "010" is octal 8. A text
    // that is no number gives 0.
    const uint value = symbol.toUInt(&ok, 0);
    return hexWord(ok ? uint32_t(value) : 0);
}

// "CallStack: " and one line for each marked activation, innermost first, five at most.
QString callStackText()
{
    // With no activation at level 1 the heading is left out as well, so the message does not end
    // in an empty section.
    if (ProcName(1).isEmpty())
        return QString();
    QString text = QStringLiteral("CallStack: ") + kCrLf;
    for (int level = 1; level <= 5 && !ProcName(level).isEmpty(); ++level)
        text += ProcName(level) + QStringLiteral(" (Line: ") + QString::number(ProcLine(level)) + QLatin1Char(')') + kCrLf;
    return text;
}

std::unique_ptr<QFile> openLogIn(const QString &folder)
{
    // The name is appended as it stands, so the folder must end in '/'; setWorkDir and
    // errorLogFallbackFolders both see to that.
    auto log = std::make_unique<QFile>(resolvePath(folder + kLogName));
    // Never written through a link in the log's place.
    bool made = false;
    if (!openAppendNoLink(*log, &made))
        return nullptr;
    // Existing (or just made by another program): reports stand apart by an empty line.
    if (made || log->write("\r\n") == 2)
        return log;
    // A separator that is not taken whole makes the folder count as unusable, and OPENERRORLOG
    // goes on to the next one.
    return nullptr;
}

// Closes every table while the program ends on an abort. Errors met while closing are
// logged and defaulted: the user has been asked once.
void closeEveryTable()
{
    // Stands in for the error block while the tables close. Without it an error met here would go
    // back to DEFERROR, which would ask again and could start the closing a second time.
    const ScopedHook logOnly(errorBlockHook(), [](ERROR &closeError) -> Value {
        if (state().errorLog) {
            if (auto log = OPENERRORLOG())
                WRITEERRORREPORT(*log, BUILDERRORMESSAGE(closeError), closeError);
        }
        return Value(false);
    });
    // Nothing thrown by DBCLOSEALL may get out, because closeAllAtQuit must still run for what is
    // registered there.
    try {
        db::DBCLOSEALL();
    } catch (...) {
    }
    closeAllAtQuit();
}

bool noScreenToAskOn()
{
    // Without a QApplication no widget can be made, and on the offscreen platform a modal box
    // would wait for a click that nobody can give.
    return !qobject_cast<QApplication *>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QLatin1String("offscreen");
}


QString recordText(const char *text) { return text ? fromCp1252(QByteArrayView(text)) : QString(); }

} // namespace

ERROR DefErrorGen(const ERRORRECORD *record)
{
    ERROR e;
    if (!record) {
        TEXTBOX(nullptr, QStringLiteral("FROM DefErrorGen"), QStringLiteral("Error structure has wrong tag"), MB_OK)
            .SHOW();
        return e;
    }
    e.SUBSYSTEM = recordText(record->SUBSYSTEM);
    e.SUBCODE = record->SUBCODE;
    e.GENCODE = record->GENCODE;
    e.OSCODE = record->OSCODE;
    e.SEVERITY = record->SEVERITY;
    // The record's flags are 32-bit numbers; anything but 0 counts as true.
    e.CANDEFAULT = record->CANDEFAULT != 0;
    e.CANRETRY = record->CANRETRY != 0;
    e.CANSUBSTITUTE = record->CANSUBSTITUTE != 0;
    e.OPERATION = recordText(record->OPERATION);
    e.DESCRIPTION = recordText(record->DESCRIPTION);
    e.FILENAME = recordText(record->FILENAME);
    e.ARGS.clear();
    if (const ERRORARGS *args = record->ARGS) {
        // Counts of 2 and 3 make three arguments. Without a values block they are three default
        // Values, so the number of arguments is kept.
        const int count = std::max(args->count, args->countAlt);
        for (int i = 0; i < count; ++i)
            e.ARGS.push_back(args->values ? args->values[i] : Value());
    }
    e.TRIES = record->TRIES;
    e.FUNCSYM = recordText(record->FUNCSYM);
    e.FILEHANDLE = record->FILEHANDLE;
    e.ARGNUM = record->ARGNUM;
    e.FUNCPTR = record->FUNCPTR;
    e.SUBCODETEXT = recordText(record->SUBCODETEXT);
    // ARGTEXT wins over ARG and skips the decoding, so an embedded zero or a character outside
    // Windows-1252 is not lost.
    e.ARG = record->ARGTEXT ? *record->ARGTEXT : recordText(record->ARG);
    e.ARGTYPE = record->ARGTYPE;
    e.ARGTYPEREQ = record->ARGTYPEREQ;
    e.MAXSIZE = record->MAXSIZE;
    e.SUBSTITUTETYPE = record->SUBSTITUTETYPE;
    // A choice the new object already holds is kept; the record only fills in a 0.
    if (e.CHOICE == 0)
        e.CHOICE = record->CHOICE;
    e.CALLFUNCSYM = recordText(record->CALLFUNCSYM);
    return e;
}

ErrorFunction ErrorFunc(ErrorFunction function)
{
    // Must come before the next line, which moves the function away and leaves nothing reliable to
    // test. An empty function clears the flag, and ErrorBuild then falls back on DefErrorGen.
    state().errorFunctionInstalled = bool(function);
    return std::exchange(state().errorFunction, std::move(function));
}

ERROR ErrorBuild(const ERRORRECORD *record)
{
    return state().errorFunction ? state().errorFunction(record) : DefErrorGen(record);
}

void installDefaultErrorHandler()
{
    // Fixed at start-up so that the log stays in one place when the program later changes its
    // current folder.
    if (state().workDir.isEmpty())
        setWorkDir(QDir::currentPath());
    if (!errorBlockHook()) {
        errorBlockHook().replace([](ERROR &e) { return DEFERROR(e); });
        SETINTERNATIONAL(QStringLiteral("WINDOWS"));
    }
    // This program is the one runtime in its process, so its error function is ours.
    if (!state().errorFunctionInstalled)
        ErrorFunc(DefErrorGen);
}

QString WorkDir()
{
    // An error can arrive before start-up has fixed the folder, so the first call does it; the
    // answer then stays the same until setWorkDir.
    if (state().workDir.isEmpty())
        setWorkDir(QDir::currentPath());
    return state().workDir;
}

void setWorkDir(const QString &folder)
{
    QString f = folder;
    // Users of the folder append a file name directly: "C:/data" becomes "C:/data/", and a folder
    // already ending in '/' is kept as given.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    state().workDir = f;
}

bool SetBeep(bool on) { return std::exchange(state().beep, on); }
bool SetBeep() { return state().beep; }
bool SetErrorLog(bool on) { return std::exchange(state().errorLog, on); }
bool SetErrorLog() { return state().errorLog; }

platform::Hook<ToneHandler> &toneHook()
{
    static platform::Hook<ToneHandler> hook;
    return hook;
}

void Tone(int hertz, int duration)
{
    // The bell has neither pitch nor length, so the two numbers matter only to a handler. Without
    // a QApplication nothing sounds.
    if (const ToneHandler &tone = toneHook().get())
        tone(hertz, duration);
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

platform::Hook<ErrorBoxHandler> &errorBoxHook()
{
    static platform::Hook<ErrorBoxHandler> hook;
    return hook;
}

uint32_t ErrorMessageBox(const QString &text, const QString &caption, uint32_t defaultCode, uint32_t retryCode,
                         uint32_t breakCode)
{
    // The handler comes first, so it answers whether or not there is a screen.
    if (const ErrorBoxHandler &box = errorBoxHook().get())
        return box(ErrorBoxRequest{text, caption, defaultCode, retryCode, breakCode});
    if (noScreenToAskOn()) {
        qWarning("%s (answered without a screen): %s", qUtf8Printable(caption), qUtf8Printable(text));
        // A default code of 0 means that none is offered. Retry is never chosen here, since with
        // nobody to change anything it could repeat the same failure without end.
        return defaultCode ? defaultCode : breakCode;
    }
    // Only this copy loses its CR LF line ends; the caller's text keeps them.
    QString shown = text;
    shown.replace(kCrLf, QStringLiteral("\n"));
    QMessageBox box(caption == QLatin1String("WARNING") ? QMessageBox::Warning : QMessageBox::Critical, caption, shown);
    // Otherwise Qt would guess the format, and a '<' in a file name or description could be taken
    // for markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *abort = box.addButton(QMessageBox::Abort);
    // A code of 0 leaves the button out and its pointer null, which the tests after exec() allow
    // for.
    QPushButton *retry = retryCode ? box.addButton(QMessageBox::Retry) : nullptr;
    QPushButton *ignore = defaultCode ? box.addButton(QMessageBox::Ignore) : nullptr;
    // Closing the box goes on with the default where there is one; ending the program
    // takes the Abort button itself.
    box.setDefaultButton(retry ? retry : ignore ? ignore : abort);
    box.setEscapeButton(ignore ? ignore : abort);
    box.exec();
    // Both sides can be null, so the second test keeps a choice that was not offered from matching
    // and returning 0.
    if (box.clickedButton() == retry && retry)
        return retryCode;
    if (box.clickedButton() == ignore && ignore)
        return defaultCode;
    return breakCode;
}

QString BUILDERRORMESSAGE(const ERROR &e)
{
    QString m = e.SEVERITY == ES_WARNING ? QStringLiteral("WARNING : ") : QStringLiteral("Error Code: ");
    m += QLatin1Char(' ');
    // Code 0 has no name worth looking up, so the description takes its place; unless blank, it
    // appears again on its own line below.
    if (e.GENCODE == 0)
        m += e.DESCRIPTION;
    else
        m += QString::number(e.GENCODE) + QStringLiteral(" [ ") + ErrString(e.GENCODE).toUpper() + QStringLiteral(" ]");
    m += kCrLf;
    const auto line = [&m](const QString &text) { m += text + kCrLf; };
    if (!e.SUBSYSTEM.isEmpty())
        line(QStringLiteral("Subsystem: ") + e.SUBSYSTEM);
    if (e.SUBCODE != 0) {
        QString sub = QStringLiteral("Error Subcode: ") + QString::number(e.SUBCODE);
        if (!isEmptyText(e.SUBCODETEXT))
            sub += QStringLiteral(" (") + e.SUBCODETEXT + QLatin1Char(')');
        line(sub);
    }
    if (!isEmptyText(e.OPERATION))
        line(QStringLiteral("Operation: ") + e.OPERATION);
    if (!e.FUNCSYM.isEmpty())
        line(QStringLiteral("Function: ") + e.FUNCSYM);
    if (!isEmptyText(e.FILENAME))
        // Whole: cut to 40 characters, the path of a data folder of today lost its file's
        // own name ("...d/sysse"), the one part the user can act on.
        line(QStringLiteral("Filename: ") + e.FILENAME);
    // The type is shown only beneath an argument. With a blank argument it is left out here, but
    // errorFieldBlock still logs it.
    if (!isEmptyText(e.ARG)) {
        line(QStringLiteral("Argument: ") + e.ARG);
        if (e.ARGTYPE != 0)
            line(QStringLiteral("Type: ") + TypeString(e.ARGTYPE));
    }
    if (e.ARGNUM != 0)
        line(QStringLiteral("Argument Number: ") + QString::number(e.ARGNUM));
    // Left out when it equals ARGTYPE, as it would then explain nothing. It does not depend on the
    // argument's text being present.
    if (e.ARGTYPEREQ != 0 && e.ARGTYPEREQ != e.ARGTYPE)
        line(QStringLiteral("Requested type: ") + TypeString(e.ARGTYPEREQ));
    if (!isEmptyText(e.DESCRIPTION))
        line(QStringLiteral("Description: ") + e.DESCRIPTION);
    // No older generation of this runtime can be loaded beside it, so no note about one.
    return m;
}

QStringList errorLogFallbackFolders()
{
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!data.isEmpty())
        folders << data + QLatin1Char('/');
    // Added without a condition, so the list is never empty even when Qt knows no data folder.
    folders << QDir::tempPath() + QLatin1Char('/');
    return folders;
}

std::unique_ptr<QFile> OPENERRORLOG()
{
    if (auto log = openLogIn(WorkDir()))
        return log;
    // The work folder cannot take it (gone, or not writable). The default folder is not
    // the cause to mend here: the data files go on living there.
    for (const QString &folder : errorLogFallbackFolders()) {
        // Unlike the work folder, a fallback is created when missing; mkpath also succeeds on a
        // folder that is already there.
        if (!QDir().mkpath(folder))
            continue;
        if (auto log = openLogIn(folder))
            return log;
    }
    return nullptr;
}

QString errorReportHeading()
{
    return QString(23, QLatin1Char('*')) + QStringLiteral("ERROR") + QString(32, QLatin1Char('*')) + kCrLf + runtimeVersion()
        + kCrLf + DToC(Today()) + QLatin1Char(' ') + Time() + kCrLf;
}

QString errorFieldBlock(const ERROR &e)
{
    // A processor exception reuses ordinary fields: OSCODE holds its code, ARGTYPE its flags,
    // FUNCPTR its address and FUNCSYM its information word. They need other labels and mostly
    // hexadecimal, but each branch writes five lines, so the block keeps its length.
    const bool exception = e.SUBCODE == kExceptionSubcode;
    QString r;
    const auto field = [&r](const char *label, const QString &value) {
        // Padding to 16 columns lines up the colons: "SubCode" gets nine blanks, while
        // "ExceptionAddress" fills the width exactly. A longer label would not be cut but would
        // push its colon out.
        r += QString::fromLatin1(label).leftJustified(16, QLatin1Char(' ')) + QLatin1Char(':') + value + kCrLf;
    };
    field("SubSystem", e.SUBSYSTEM);
    field("SubCode", QString::number(e.SUBCODE));
    field("GenCode", ErrString(e.GENCODE));
    if (exception) {
        field("ExceptionCode", hexWord(e.OSCODE));
        field("ExceptionFlags", hexWord(e.ARGTYPE));
        field("ExceptionAddress", pointerHex(e.FUNCPTR));
        field("ParamNumber", QString::number(e.ARGNUM));
        field("ExceptionInfo", symbolHex(e.FUNCSYM));
    } else {
        field("OsCode", QString::number(e.OSCODE));
        field("ArgType", TypeString(e.ARGTYPE));
        field("FuncPtr", pointerText(e.FUNCPTR));
        field("ArgNum", QString::number(e.ARGNUM));
        field("FuncSym", e.FUNCSYM);
    }
    field("Severity", QString::number(e.SEVERITY));
    field("CanDefault", logicText(e.CANDEFAULT));
    field("CanRetry", logicText(e.CANRETRY));
    field("CanSubstitute", logicText(e.CANSUBSTITUTE));
    field("Operation", e.OPERATION);
    field("Description", e.DESCRIPTION);
    field("FileName", e.FILENAME);
    field("Tries", QString::number(e.TRIES));
    field("FileHandle", QString::number(e.FILEHANDLE));
    field("SubCodeText", e.SUBCODETEXT);
    field("Arg", e.ARG);
    field("ArgTypeReq", TypeString(e.ARGTYPEREQ));
    field("MaxSize", QString::number(e.MAXSIZE));
    field("SubstituteType", TypeString(e.SUBSTITUTETYPE));
    field("CallFuncSym", e.CALLFUNCSYM);
    return r;
}

QString errorObjectDump(const ERROR &e)
{
    const QString hyphens20 = QString(20, QLatin1Char('-')) + kCrLf;
    return QStringLiteral("Error Object created:") + kCrLf + hyphens20 + errorFieldBlock(e) + hyphens20;
}

void WRITEERRORREPORT(QFile &log, const QString &message, const ERROR &e)
{
    QString r = errorReportHeading();
    const auto put = [&r](const QString &text) { r += text + kCrLf; };
    put(QStringLiteral("Application: ") + programFilePath());
    put(QStringLiteral(" "));
    put(QStringLiteral("Error message:"));
    put(QString(14, QLatin1Char('-')));
    // A message from BUILDERRORMESSAGE already ends in CR LF, so the one added here leaves an
    // empty line before the dump.
    put(message);
    r += errorObjectDump(e);
    // One write, so reports of two programs sharing the folder do not interleave.
    log.write(toCp1252(r));
    // Hands the report to the system before the box waits for the user, and lets a failed write
    // show in error(), which DEFERROR tests next.
    log.flush();
}

Value DEFERROR(const Value &notAnError)
{
    // Described the way the runtime describes a failure, and built by the error function.
    const QByteArray arg = toCp1252(notAnError.asString());
    ERRORRECORD record;
    record.GENCODE = EG_WRONGCLASS;
    record.SEVERITY = ES_ERROR;
    record.FUNCSYM = "DEFERROR";
    record.ARG = arg.constData();
    record.ARGNUM = 1;
    // Makes DEFERROR offer code 1, so the user can go on instead of having only Abort.
    record.CANDEFAULT = 1;
    ERROR e = ErrorBuild(&record);
    return DEFERROR(e);
}

Value DEFERROR(ERROR &e)
{
    // Another workstation holds the file: the caller tests NetErr and decides.
    if (e.CANDEFAULT && e.isSharingConflict()) {
        // Leaves before the tones, the report and the box, so the conflict shows only in NetErr
        // and the FALSE returned.
        NetErr(true);
        return Value(false);
    }
    const QString caption = e.SEVERITY == ES_WARNING ? QStringLiteral("WARNING") : QStringLiteral("ERROR");
    // Changes the caller's own object, so the raised severity also reaches the message, the report
    // and a thrown ErrorBreak.
    if (e.SUBSTITUTETYPE == TC_PTR)
        e.SEVERITY = ES_CATASTROPHIC;
    const QString message = BUILDERRORMESSAGE(e) + callStackText();
    if (state().beep) {
        Tone(440, 1);
        Tone(494, 1);
        Tone(523, 1);
    }
    // Code 1 covers both default and substitute; the reply is split between them further down.
    const uint32_t defaultCode = e.CANDEFAULT || e.CANSUBSTITUTE ? 1 : 0;
    // Cleared in the object itself and before the report is written, so the log shows CanRetry as
    // .F. and agrees with the buttons offered.
    if (e.CANRETRY && e.GENCODE == EG_NOVAR)
        e.CANRETRY = false;
    const uint32_t retryCode = e.CANRETRY ? 2 : 0;
    // Asked once, so that the break code offered and the way the abort is carried out cannot
    // disagree.
    const bool canBreak = CanBreak();
    const uint32_t breakCode = kBreakBit | (canBreak ? 3 : 0);

    // The notes about the log's whereabouts go into this copy only; the logged message stays
    // without them.
    QString boxText = message;
    if (state().errorLog) {
        // Written before the user is asked, so the report exists whatever the answer, even if the
        // process is ended while the box is open.
        const std::unique_ptr<QFile> log = OPENERRORLOG();
        if (log) {
            WRITEERRORREPORT(*log, message, e);
            // Read before close(), which can reset the error state.
            const bool written = log->error() == QFileDevice::NoError;
            log->close();
            // The folders are compared below in canonical form, so a work folder spelt with ".."
            // is not mistaken for a different one.
            const QString where = QDir::toNativeSeparators(log->fileName());
            if (!written)
                boxText += kCrLf + QStringLiteral("The error log %1 could not be written.").arg(where) + kCrLf;
            else if (QFileInfo(QFileInfo(log->fileName()).absolutePath()).canonicalFilePath()
                     != QFileInfo(WorkDir()).canonicalFilePath())
                boxText += kCrLf + QStringLiteral("The error log could not be made in %1; this report was written to %2.")
                                       .arg(QDir::toNativeSeparators(WorkDir()), where)
                    + kCrLf;
        } else {
            boxText += kCrLf + QStringLiteral("The error log could not be made in %1 nor in any other folder.")
                                   .arg(QDir::toNativeSeparators(WorkDir()))
                + kCrLf;
        }
    }

    const uint32_t reply = ErrorMessageBox(boxText, caption, defaultCode, retryCode, breakCode);
    // When both are allowed the substitute wins over the plain default.
    if (reply == 1)
        return e.CANSUBSTITUTE ? EmptyUsual(e.SUBSTITUTETYPE) : Value(false);
    if (reply == 2)
        return Value(true);

    // Any other reply is an abort. Floating-point flags left by a failed calculation are cleared,
    // so that code resuming at the recover point does not find them.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (canBreak)
        throw ErrorBreak(e);
    // The report is in the log already; now write what the tables still hold and end.
    ErrorLevel(int(e.GENCODE));
    // Has to come before quitProgram, which returns only when a quit handler stands in for the
    // end; the FALSE below is for that case.
    closeEveryTable();
    quitProgram();
    return Value(false);
}

} // namespace shell
