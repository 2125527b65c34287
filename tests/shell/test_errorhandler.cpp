// The default error handler: what it shows, what it appends to VOERROR.LOG, which
// errors it answers silently, and what each reply does (default, retry, abort).
#include "platform/db/DbCommands.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/CallStack.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Intl.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Quit.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/TypeCodes.h"
#include "shell/ErrorHandler.h"
#include "shell/International.h"
#include "shell/Version.h"

#include <QtTest>

#include <optional>

using namespace platform;
using namespace platform::db;
using namespace shell;

// Runs the default error handler with its box, tones and program end replaced by recorders, then
// checks what was shown, logged, returned or thrown. One setup installs the handler and the
// recorders for the whole run; a reset before each test empties the records and points the work
// folder and the default folder at a new temporary folder. A test fills an ERROR and passes it to
// THROW or DEFERROR, or lets a failing DBUSEAREA raise one. The box recorder stores the request
// first and then answers through answer_, which is how a test steers the handler to default, retry
// or abort. The log is read back from disk and compared as raw bytes, CR LF line ends included.
Q_DECLARE_METATYPE(platform::ERROR)
Q_DECLARE_METATYPE(platform::Value)

namespace {

// The first line of a report in the log. Counting it counts the reports, and finding it at an
// offset proves where one begins.
const QByteArray kStars = "***********************ERROR********************************";

// A failed open that the handler reports: OSCODE 2 is neither 32 nor 33, the codes that make a
// defaultable open silent. Tests change single fields of this object, so an edit here also moves
// the message texts they expect.
ERROR openError()
{
    ERROR e;
    e.SUBSYSTEM = QStringLiteral("DBFNTX");
    e.GENCODE = EG_OPEN;
    e.OSCODE = 2;
    e.OPERATION = QStringLiteral("DBUSEAREA");
    e.CANDEFAULT = true;
    return e;
}

// Calls f from inside `depth` nested activations named LEVEL1 (outermost) .. LEVELn.
template <typename F> void nested(int depth, int level, F &&f)
{
    // The end of the recursion: with depth 3, LEVEL1 to LEVEL3 are alive when level reaches 4, and
    // only then does f run.
    if (level > depth) {
        f();
        return;
    }
    // The frame has to be a named local that lives across the recursive call; a temporary would be
    // gone before f ran.
    CallFrame frame(QStringLiteral("LEVEL%1").arg(level));
    // f goes down as an lvalue, so the callable the test passed is itself run at the bottom,
    // without a copy per level.
    nested(depth, level + 1, f);
}

std::vector<FieldDef> nameField() { return {FieldDef{QStringLiteral("NAME"), 'C', 10, 0, 0}}; }

// Reads the first record's NAME through a WorkArea of its own, so the answer comes from the file
// and not from the area that wrote it. Call it after the writer has closed the table, or a pending
// change may not be there yet.
QString firstName(const QString &path)
{
    WorkArea area;
    area.open(path, true, true);
    area.goTop();
    // Field positions count from 1. The field is ten characters wide and padded with blanks, so
    // "Rose" needs trimming before it can be compared.
    return area.fieldGet(1).toText().trimmed();
}

} // namespace

class TestErrorHandler : public QObject
{
    Q_OBJECT

    std::optional<QTemporaryDir> tmp_;
    // Requests in the order shown. The recorder appends before it calls answer_, so inside answer_
    // the size is already 1 for the first box.
    std::vector<ErrorBoxRequest> boxes_;
    // When empty, the box replies with the request's own default code, which is 0 if the error can
    // be neither defaulted nor substituted.
    std::function<uint32_t(const ErrorBoxRequest &)> answer_;
    std::vector<int> tones_;
    // Empty means the handler did not ask to end the program, which differs from an exit with code
    // 0.
    std::optional<int> exitCode_;
    // Runs inside the quit hook, so it sees the tables and the log as they are at the moment the
    // program would end.
    std::function<void()> atQuit_;

    QString logPath() const { return tmp_->filePath(QStringLiteral("VOERROR.LOG")); }
    QByteArray logBytes() const
    {
        // A log that is missing reads as empty bytes, so the content checks fail on it without a
        // separate error path.
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Line 3 holds the moment of the report; check its form and take it as it is.
    QByteArray stampOf(const QByteArray &report) const
    {
        const QList<QByteArray> lines = report.split('\n');
        // Splitting on LF leaves the CR at the end of each line, and chopped(1) removes it. A
        // report with fewer than three lines gives an empty stamp, which then fails the pattern
        // check.
        return lines.size() > 2 ? lines.at(2).chopped(1) : QByteArray();
    }
    // Builds the expected lines above the message. The stamp is passed in because it changes with
    // the clock. The line between the application and "Error message:" is not empty but holds one
    // space.
    QByteArray reportHead(const QByteArray &stamp) const
    {
        return kStars + "\r\n" + toCp1252(runtimeVersion()) + "\r\n" + stamp + "\r\n" + "Application: "
            + toCp1252(programFilePath()) + "\r\n \r\nError message:\r\n--------------\r\n";
    }

private slots:
    void initTestCase()
    {
        // Formats of a known locale, so the stamp line has a known form.
        // The handlers stay for the whole run.
        localeSourceHook().replace(localeItemsOf(QLocale(QLocale::English, QLocale::UnitedStates)));
        // Must come before the install: installDefaultErrorHandler leaves a block that is already
        // set in place, so a leftover one would be tested instead of the default handler.
        errorBlockHook().replace({});
        installDefaultErrorHandler();
        // This and the two hooks below capture this and are not taken out again, so they rely on
        // the test object living as long as errors can be raised.
        errorBoxHook().replace([this](const ErrorBoxRequest &r) {
            boxes_.push_back(r);
            return answer_ ? answer_(r) : r.defaultCode;
        });
        toneHook().replace([this](int hz, int) { tones_.push_back(hz); });
        // Only records the code and returns. The process goes on, so after an abort DEFERROR comes
        // back to the test, which can then check the result.
        quitHook().replace([this](int code) {
            exitCode_ = code;
            if (atQuit_)
                atQuit_();
        });
    }

    // QtTest calls this before each test function and each data row, so no row sees the boxes,
    // replies or exit code of the one before. It also undoes a work folder that a test has
    // changed.
    void init()
    {
        tmp_.emplace();
        QVERIFY(tmp_->isValid());
        setWorkDir(tmp_->path());
        SetDefault(tmp_->path());
        boxes_.clear();
        tones_.clear();
        answer_ = nullptr;
        exitCode_.reset();
        atQuit_ = nullptr;
        // The silent open sets this flag, and it would otherwise leak into tests that expect it to
        // be false.
        NetErr(false);
    }

    void cleanup()
    {
        // Tables are closed before the folder goes, so no open file is left inside a directory
        // that is being removed.
        db::DBCLOSEALL();
        tmp_.reset();
    }

    void installKeepsABlockAlreadySet()
    {
        ERROR e = openError();
        {
            // The scope matters: when mine is destroyed the default block is back, and the checks
            // after the brace depend on that.
            const ScopedHook mine(errorBlockHook(), [](ERROR &) { return Value(QStringLiteral("mine")); });
            installDefaultErrorHandler();
            QCOMPARE(e.THROW(), Value(QStringLiteral("mine")));
            QVERIFY(boxes_.empty());
        }
        QCOMPARE(e.THROW(), Value(false)); // the default handler again, defaulted by the box
        QCOMPARE(boxes_.size(), size_t(1));
    }

    // Sets nearly all the fields so that the optional lines appear, then compares box and log in
    // full. The log's field block carries more than the box, such as OsCode, Tries and FileHandle,
    // which have no line in the message.
    void reportByteForByte()
    {
        ERROR e;
        e.SUBSYSTEM = QStringLiteral("DBFNTX");
        e.SUBCODE = 1001;
        e.SUBCODETEXT = QStringLiteral("Cannot open");
        e.GENCODE = EG_OPEN;
        e.OSCODE = 2;
        e.CANDEFAULT = true;
        e.CANRETRY = true;
        e.OPERATION = QStringLiteral("DBUSEAREA");
        e.DESCRIPTION = QStringLiteral("Datei fehlt: \u00c4");
        e.FILENAME = QStringLiteral("C:\\VELLORA\\DATA\\ARCHIVE\\2024\\SPRING\\layout.dbf");
        e.FUNCSYM = QStringLiteral("DBUSEAREA");
        e.ARG = QStringLiteral("LAYOUT");
        e.ARGTYPE = TC_STRING;
        e.ARGNUM = 3;
        e.ARGTYPEREQ = TC_LOGIC;
        e.TRIES = 1;
        e.FILEHANDLE = 7;
        e.CALLFUNCSYM = QStringLiteral("OPENTABLE");

        int outerLine = 0, innerLine = 0;
        Value answer;
        {
            // The assignment of __LINE__ must stay on the same source line as the frame, since the
            // expected call stack names the line where the frame was made. The same holds for the
            // inner frame.
            CallFrame outer(QStringLiteral("SHELL:OPENTABLE")); outerLine = __LINE__;
            CallFrame inner(QStringLiteral("LAYOUTS:INIT")); innerLine = __LINE__;
            answer = e.THROW();
        }
        QCOMPARE(answer, Value(false));

        // The call stack lists the innermost frame first, so %1 takes innerLine and %2 outerLine
        // although outer was made first.
        const QString message = QStringLiteral(
            "Error Code:  21 [ OPEN ERROR ]\r\n"
            "Subsystem: DBFNTX\r\n"
            "Error Subcode: 1001 (Cannot open)\r\n"
            "Operation: DBUSEAREA\r\n"
            "Function: DBUSEAREA\r\n"
            "Filename: C:\\VELLORA\\DATA\\ARCHIVE\\2024\\SPRING\\layout.dbf\r\n"
            "Argument: LAYOUT\r\n"
            "Type: STRING\r\n"
            "Argument Number: 3\r\n"
            "Requested type: LOGIC\r\n"
            "Description: Datei fehlt: \u00c4\r\n"
            "CallStack: \r\n"
            "LAYOUTS:INIT (Line: %1)\r\n"
            "SHELL:OPENTABLE (Line: %2)\r\n").arg(innerLine).arg(outerLine);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].caption, QStringLiteral("ERROR"));
        QCOMPARE(boxes_[0].text, message);
        QCOMPARE(boxes_[0].defaultCode, 1u);
        QCOMPARE(boxes_[0].retryCode, 2u);
        QCOMPARE(boxes_[0].breakCode, 0x80000000u);
        // One report plays three tones. Only the pitch is recorded, not the length.
        QCOMPARE(tones_, (std::vector<int>{440, 494, 523}));

        // Labels are padded to 16 characters before the colon. The umlaut is the single byte C4
        // here, where the box text holds it as a Unicode character. Severity 2 and MaxSize 0 were
        // not set above and are the values of a fresh ERROR.
        const QByteArray fieldBlock =
            "Error Object created:\r\n"
            "--------------------\r\n"
            "SubSystem       :DBFNTX\r\n"
            "SubCode         :1001\r\n"
            "GenCode         :Open error\r\n"
            "OsCode          :2\r\n"
            "ArgType         :STRING\r\n"
            "FuncPtr         :0x00000000\r\n"
            "ArgNum          :3\r\n"
            "FuncSym         :DBUSEAREA\r\n"
            "Severity        :2\r\n"
            "CanDefault      :.T.\r\n"
            "CanRetry        :.T.\r\n"
            "CanSubstitute   :.F.\r\n"
            "Operation       :DBUSEAREA\r\n"
            "Description     :Datei fehlt: \xc4\r\n"
            "FileName        :C:\\VELLORA\\DATA\\ARCHIVE\\2024\\SPRING\\layout.dbf\r\n"
            "Tries           :1\r\n"
            "FileHandle      :7\r\n"
            "SubCodeText     :Cannot open\r\n"
            "Arg             :LAYOUT\r\n"
            "ArgTypeReq      :LOGIC\r\n"
            "MaxSize         :0\r\n"
            "SubstituteType  :NIL\r\n"
            "CallFuncSym     :OPENTABLE\r\n"
            "--------------------\r\n";
        const QByteArray first = logBytes();
        const QByteArray stamp = stampOf(first);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d [AP]M$"))
                     .match(QString::fromLatin1(stamp)).hasMatch(), stamp.constData());
        // The message is written to the log exactly as the box showed it, then one empty line,
        // then the field block.
        QCOMPARE(first, reportHead(stamp) + toCp1252(message) + "\r\n" + fieldBlock);

        // A second report follows after one empty line.
        e.THROW();
        // The frames are gone by now, so the second message has no call stack. That is why only
        // its start is compared and not the whole text.
        const QByteArray both = logBytes();
        QVERIFY(both.startsWith(first + "\r\n" + kStars + "\r\n"));
        QCOMPARE(both.count(kStars), 2);
    }

    void messageAndCaption_data()
    {
        // A column of type ERROR works only because the type is declared as a metatype at the top;
        // the same goes for Value in the replies table.
        QTest::addColumn<ERROR>("error");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("severityLine");

        ERROR warning = openError();
        warning.SEVERITY = ES_WARNING;
        QTest::newRow("warning") << warning << "WARNING"
                                 << "WARNING :  21 [ OPEN ERROR ]\r\nSubsystem: DBFNTX\r\nOperation: DBUSEAREA\r\n"
                                 << QByteArray("Severity        :1");
        // With a pointer as substitute the caption stays WARNING, but the text starts with "Error
        // Code:" and the log shows severity 3 instead of 1.
        ERROR pointer = warning;
        pointer.SUBSTITUTETYPE = TC_PTR;
        QTest::newRow("warning with a pointer substitute")
            << pointer << "WARNING" << "Error Code:  21 [ OPEN ERROR ]\r\nSubsystem: DBFNTX\r\nOperation: DBUSEAREA\r\n"
            << QByteArray("Severity        :3");
        // Without a generic code the description takes the place of number and name in the first
        // line, and still gets its own line further down.
        ERROR noCode;
        noCode.DESCRIPTION = QStringLiteral("Printer not ready");
        QTest::newRow("no generic code") << noCode << "ERROR"
                                         << "Error Code:  Printer not ready\r\nDescription: Printer not ready\r\n"
                                         << QByteArray("Severity        :2");
        // Blank texts are not treated alike: a subsystem of one space keeps its line, a blank
        // operation loses it, and a blank subcode text drops the brackets, leaving "Error Subcode:
        // 5".
        ERROR blanks;
        blanks.GENCODE = EG_WRITE;
        blanks.SUBSYSTEM = QStringLiteral(" ");
        blanks.SUBCODE = 5;
        blanks.SUBCODETEXT = QStringLiteral("  ");
        blanks.OPERATION = QStringLiteral("   ");
        blanks.FILENAME = QStringLiteral("short.dbf");
        blanks.ARGTYPE = TC_STRING;    // no argument: no type line
        blanks.ARGTYPEREQ = TC_STRING; // same as the argument's: no requested line
        QTest::newRow("blank texts") << blanks << "ERROR"
                                     << "Error Code:  24 [ WRITE ERROR ]\r\nSubsystem:  \r\nError Subcode: 5\r\nFilename: short.dbf\r\n"
                                     << QByteArray("Severity        :2");
    }
    void messageAndCaption()
    {
        QFETCH(ERROR, error);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QByteArray, severityLine);
        // No CallFrame is alive here, so the expected messages have no CallStack section.
        DEFERROR(error);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].caption, caption);
        QCOMPARE(boxes_[0].text, message);
        QVERIFY(logBytes().contains(toCp1252(message) + "\r\nError Object created:"));
        QVERIFY(logBytes().contains("\r\n" + severityLine + "\r\n"));
    }

    void callStackKeepsFiveLevels()
    {
        // Seven frames against a limit of five: LEVEL7 down to LEVEL3 are listed, and the two
        // outermost, LEVEL2 and LEVEL1, are dropped.
        nested(7, 1, [] {
            ERROR e = openError();
            DEFERROR(e);
        });
        const QStringList lines = boxes_.at(0).text.split(QStringLiteral("\r\n"));
        const qsizetype at = lines.indexOf(QStringLiteral("CallStack: "));
        QVERIFY(at > 0);
        // With the heading at index at, the frames fill at+1 to at+5 and the empty string after
        // the last CR LF is at+6, which makes at+7 entries.
        QCOMPARE(lines.size(), at + 7); // five frames, then the empty rest after the last line end
        for (int i = 0; i < 5; ++i)
            QVERIFY(lines.at(at + 1 + i).startsWith(QStringLiteral("LEVEL%1 (Line: ").arg(7 - i)));
    }

    // For such an error the log replaces the lines from OsCode to FuncSym with exception lines.
    // OSCODE is printed as eight hex digits, FUNCPTR as the address, ARGNUM as the parameter
    // number, and FUNCSYM loses its 0x prefix.
    void processorExceptionShownInHex()
    {
        ERROR e;
        e.GENCODE = 0;
        e.DESCRIPTION = QStringLiteral("Access violation");
        e.SUBCODE = 5333;
        e.OSCODE = 0xC0000005u;
        e.ARGTYPE = 0;
        e.FUNCPTR = 0x00401A2Bu;
        e.ARGNUM = 2;
        e.FUNCSYM = QStringLiteral("0x0012FF80");
        DEFERROR(e);
        QVERIFY(logBytes().contains("GenCode         :No error\r\n"
                                    "ExceptionCode   :C0000005\r\n"
                                    "ExceptionFlags  :00000000\r\n"
                                    "ExceptionAddress:00401A2B\r\n"
                                    "ParamNumber     :2\r\n"
                                    "ExceptionInfo   :0012FF80\r\n"
                                    "Severity        :2\r\n"));
    }

    // A plain value is wrapped in an error with code 28 that names DEFERROR as the function and
    // the value as argument 1. The box offers a default, and taking it returns false.
    void notAnErrorObject()
    {
        QCOMPARE(DEFERROR(Value(42)), Value(false));
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QStringLiteral("Error Code:  28 [ WRONG CLASS ]\r\nFunction: DEFERROR\r\n"
                                                "Argument: 42\r\nArgument Number: 1\r\n"));
        QCOMPARE(boxes_[0].defaultCode, 1u);
    }

    // The error function turns the runtime's record into an error object, field by field.
    void errorObjectFromRecord()
    {
        const Value values[] = {Value(QStringLiteral("LAYOUT")), Value(7), Value(true)};
        // The block carries two counts, 2 and 3. The conversion takes the larger, so all three
        // values must arrive in ARGS.
        const ERRORARGS args{2, 3, values};
        const QString runtimeText = QStringLiteral("taken as it is \u20ac");
        ERRORRECORD r;
        r.SUBSYSTEM = "DBFNTX";
        r.SUBCODE = 1001;
        r.GENCODE = EG_OPEN;
        r.OSCODE = 2;
        r.SEVERITY = ES_WARNING;
        r.CANDEFAULT = 1;
        r.CANRETRY = 0;
        r.CANSUBSTITUTE = 1;
        r.OPERATION = "DBUSEAREA";
        // The record holds bytes in code page 1252; C4 has to come out as U+00C4 in the error
        // object.
        r.DESCRIPTION = "Datei fehlt: \xc4";
        r.FILENAME = "layout.dbf";
        r.ARGS = &args;
        r.TRIES = 3;
        r.FUNCSYM = "DBUSEAREA";
        r.FILEHANDLE = 9;
        r.ARGNUM = 2;
        r.FUNCPTR = 0x401000;
        r.SUBCODETEXT = "Cannot open";
        r.ARG = "ignored when a text value is given";
        // ARGTEXT wins over ARG when both are set. It is already Unicode, and the euro sign shows
        // that it is passed on unchanged.
        r.ARGTEXT = &runtimeText;
        r.ARGTYPE = TC_STRING;
        r.ARGTYPEREQ = TC_LOGIC;
        r.MAXSIZE = 10;
        r.SUBSTITUTETYPE = TC_LONG;
        r.CHOICE = 4;
        r.CALLFUNCSYM = "OPENTABLE";

        const ERROR e = DefErrorGen(&r);
        QCOMPARE(e.SUBSYSTEM, QStringLiteral("DBFNTX"));
        QCOMPARE(e.SUBCODE, 1001u);
        QCOMPARE(e.GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(e.OSCODE, 2u);
        QCOMPARE(e.SEVERITY, uint32_t(ES_WARNING));
        QVERIFY(e.CANDEFAULT && !e.CANRETRY && e.CANSUBSTITUTE);
        QCOMPARE(e.OPERATION, QStringLiteral("DBUSEAREA"));
        QCOMPARE(e.DESCRIPTION, QStringLiteral("Datei fehlt: \u00c4"));
        QCOMPARE(e.FILENAME, QStringLiteral("layout.dbf"));
        QVERIFY(e.ARGS == (ValueArray{values[0], values[1], values[2]})); // the larger count
        QCOMPARE(e.TRIES, 3u);
        QCOMPARE(e.FUNCSYM, QStringLiteral("DBUSEAREA"));
        QCOMPARE(e.FILEHANDLE, 9u);
        QCOMPARE(e.ARGNUM, 2u);
        QCOMPARE(e.FUNCPTR, quintptr(0x401000));
        QCOMPARE(e.SUBCODETEXT, QStringLiteral("Cannot open"));
        QCOMPARE(e.ARG, runtimeText);
        QCOMPARE(e.ARGTYPE, uint32_t(TC_STRING));
        QCOMPARE(e.ARGTYPEREQ, uint32_t(TC_LOGIC));
        QCOMPARE(e.MAXSIZE, 10u);
        QCOMPARE(e.SUBSTITUTETYPE, uint32_t(TC_LONG));
        QCOMPARE(e.CHOICE, 4u);
        QCOMPARE(e.CALLFUNCSYM, QStringLiteral("OPENTABLE"));

        // No argument block and a plain text argument; null texts are empty.
        ERRORRECORD plain;
        plain.GENCODE = EG_WRITE;
        plain.ARG = "abc";
        const ERROR p = ErrorBuild(&plain);
        QVERIFY(p.ARGS.empty());
        QCOMPARE(p.ARG, QStringLiteral("abc"));
        QVERIFY(p.SUBSYSTEM.isEmpty() && p.OPERATION.isEmpty() && p.CALLFUNCSYM.isEmpty());
        // Turning a record into an object only builds it; nothing is reported until the object is
        // thrown or handed to the handler.
        QVERIFY(boxes_.empty());
    }

    void errorFunctionWithoutRecord()
    {
        std::vector<MessageBoxRequest> shown;
        ERROR e;
        {
            // The plain message box is a hook apart from the error box, so it is answered here,
            // and only for this one call.
            const ScopedHook answer(messageBoxHook(), [&shown](const MessageBoxRequest &r) {
                shown.push_back(r);
                return int(BOXREPLYOK);
            });
            // A null record is tolerated: the user gets a message and the caller an ERROR with no
            // code and no texts.
            e = DefErrorGen(nullptr);
        }
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].caption, QStringLiteral("FROM DefErrorGen"));
        QCOMPARE(shown[0].text, QStringLiteral("Error structure has wrong tag"));
        QCOMPARE(shown[0].type, uint32_t(MB_OK));
        QCOMPARE(e.GENCODE, 0u);
        QVERIFY(e.SUBSYSTEM.isEmpty());
    }

    // The handler wraps a value that is no error object through the installed function.
    void wrappingGoesThroughTheErrorFunction()
    {
        int built = 0;
        // ErrorFunc returns the function it replaces. The lambda passes the record on to
        // DefErrorGen, so the box text stays the usual one while the calls are counted.
        const ErrorFunction old = ErrorFunc([&built](const ERRORRECORD *r) {
            ++built;
            return DefErrorGen(r);
        });
        DEFERROR(Value(QStringLiteral("x")));
        // Put back before the checks: a failing QCOMPARE returns at once and would leave a lambda
        // installed that refers to the dead local built.
        ErrorFunc(old);
        QCOMPARE(built, 1);
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(boxes_[0].text.startsWith(QStringLiteral("Error Code:  28 [ WRONG CLASS ]\r\n")));
    }

    // Silence needs three things together: the error can be defaulted, its generic code is 21, and
    // the OS code is 32 or 33. The last three rows each break one of them.
    void refusedOpenIsSilent_data()
    {
        QTest::addColumn<bool>("canDefault");
        QTest::addColumn<uint>("genCode");
        QTest::addColumn<uint>("osCode");
        QTest::addColumn<bool>("silent");
        QTest::newRow("sharing violation") << true << 21u << 32u << true;
        QTest::newRow("lock violation") << true << 21u << 33u << true;
        QTest::newRow("not defaultable") << false << 21u << 32u << false;
        QTest::newRow("other os code") << true << 21u << 5u << false;
        QTest::newRow("append lock") << true << 40u << 32u << false;
    }
    void refusedOpenIsSilent()
    {
        QFETCH(bool, canDefault);
        QFETCH(uint, genCode);
        QFETCH(uint, osCode);
        QFETCH(bool, silent);
        ERROR e = openError();
        e.CANDEFAULT = canDefault;
        e.GENCODE = genCode;
        e.OSCODE = osCode;
        QCOMPARE(e.THROW(), Value(false));
        // A silent answer still returns false like a defaulted box; NetErr is how the caller
        // learns that the open was refused.
        QCOMPARE(NetErr(), silent);
        QCOMPARE(boxes_.size(), size_t(silent ? 0 : 1));
        QCOMPARE(tones_.size(), size_t(silent ? 0 : 3));
        QCOMPARE(QFile::exists(logPath()), !silent);
    }

    // The same rule through a real open: the second DBUSEAREA asks for a table that the first
    // still holds. It must fail with NetErr set and without a box or a log.
    void refusedTableOpenIsSilent()
    {
        const QString path = tmp_->filePath(QStringLiteral("prayers.dbf"));
        DbfTable::create(path, nameField());
        QVERIFY(db::DBUSEAREA(true, QString(), QStringLiteral("PRAYERS"), QString(), false));
        QVERIFY(!db::DBUSEAREA(true, QString(), QStringLiteral("prayers"), QStringLiteral("SECOND"), false));
        QVERIFY(NetErr());
        QVERIFY(boxes_.empty());
        QVERIFY(!QFile::exists(logPath()));
    }

    // Default is offered as 1 if the error can be defaulted or substituted, and retry as 2 if it
    // can be retried, except for code 14. A choice not offered is 0. Abort is offered in each row,
    // with a different code inside a recover point.
    void choicesOffered_data()
    {
        QTest::addColumn<bool>("canDefault");
        QTest::addColumn<bool>("canSubstitute");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<uint>("genCode");
        QTest::addColumn<bool>("inRecover");
        QTest::addColumn<uint>("defaultCode");
        QTest::addColumn<uint>("retryCode");
        QTest::addColumn<uint>("breakCode");
        QTest::newRow("abort only") << false << false << false << 24u << false << 0u << 0u << 0x80000000u;
        QTest::newRow("default") << true << false << false << 24u << false << 1u << 0u << 0x80000000u;
        QTest::newRow("substitute") << false << true << false << 24u << false << 1u << 0u << 0x80000000u;
        QTest::newRow("retry") << false << false << true << 24u << false << 0u << 2u << 0x80000000u;
        QTest::newRow("retry of code 14 withdrawn") << false << false << true << 14u << false << 0u << 0u << 0x80000000u;
        QTest::newRow("inside a recover point") << true << false << true << 24u << true << 1u << 2u << 0x80000003u;
    }
    void choicesOffered()
    {
        QFETCH(bool, canDefault);
        QFETCH(bool, canSubstitute);
        QFETCH(bool, canRetry);
        QFETCH(uint, genCode);
        QFETCH(bool, inRecover);
        QFETCH(uint, defaultCode);
        QFETCH(uint, retryCode);
        QFETCH(uint, breakCode);
        ERROR e = openError();
        e.CANDEFAULT = canDefault;
        e.CANSUBSTITUTE = canSubstitute;
        e.CANRETRY = canRetry;
        e.GENCODE = genCode;
        // A fixed 1 is used because the recorder's own fallback would reply 0 in the rows that
        // offer no default.
        answer_ = [](const ErrorBoxRequest &) { return 1u; }; // default, whatever was offered
        {
            // The optional makes the recover point live for just this block when the row asks for
            // one, so it is gone before the checks.
            std::optional<RecoverPoint> recover;
            if (inRecover)
                recover.emplace();
            DEFERROR(e);
        }
        // DEFERROR works on the caller's object: for code 14 it clears CANRETRY, and both the
        // object and the log must show that.
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].defaultCode, defaultCode);
        QCOMPARE(boxes_[0].retryCode, retryCode);
        QCOMPARE(boxes_[0].breakCode, breakCode);
        // The report shows the object as the handler left it.
        QCOMPARE(e.CANRETRY, retryCode != 0);
        QVERIFY(logBytes().contains(retryCode ? "CanRetry        :.T.\r\n" : "CanRetry        :.F.\r\n"));
    }

    // Default gives false, or the zero or empty value of the substitute type when the error can be
    // substituted. Retry gives true, which tells the failing operation to run again.
    void replies_data()
    {
        QTest::addColumn<uint>("reply");
        QTest::addColumn<bool>("canSubstitute");
        QTest::addColumn<uint>("substituteType");
        QTest::addColumn<Value>("result");
        QTest::newRow("default") << 1u << false << 0u << Value(false);
        QTest::newRow("default with a number substitute") << 1u << true << uint(TC_LONG) << Value(0);
        QTest::newRow("default with a text substitute") << 1u << true << uint(TC_STRING) << Value(QString());
        QTest::newRow("default with a logic substitute") << 1u << true << uint(TC_LOGIC) << Value(false);
        QTest::newRow("retry") << 2u << false << 0u << Value(true);
    }
    void replies()
    {
        QFETCH(uint, reply);
        QFETCH(bool, canSubstitute);
        QFETCH(uint, substituteType);
        QFETCH(Value, result);
        ERROR e = openError();
        e.CANRETRY = true;
        e.CANSUBSTITUTE = canSubstitute;
        e.SUBSTITUTETYPE = substituteType;
        answer_ = [reply](const ErrorBoxRequest &) { return reply; };
        const Value got = DEFERROR(e);
        // The type is compared on its own, so that a number 0 and a logic false are told apart
        // however Value compares them.
        QCOMPARE(got.type(), result.type());
        QCOMPARE(got, result);
        QVERIFY(!exitCode_);
    }

    // Retry is the failing operation's: the open runs again and finds the table the
    // user has put back meanwhile.
    void retryRunsTheOperationAgain()
    {
        const QString path = tmp_->filePath(QStringLiteral("layout.dbf"));
        answer_ = [&](const ErrorBoxRequest &r) {
            // The file appears only while the first box is open. A further failure would get the
            // default reply, so the test ends instead of retrying for ever.
            if (boxes_.size() == 1) {
                DbfTable::create(path, nameField());
                return r.retryCode;
            }
            return r.defaultCode;
        };
        QVERIFY(db::DBUSEAREA(true, QString(), QStringLiteral("LAYOUT")));
        // Still one box: the second attempt succeeded without a report. The table was made as
        // layout.dbf but asked for as LAYOUT, so the lookup must not depend on letter case, while
        // the log keeps the name as requested.
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(boxes_[0].text.startsWith(QStringLiteral("Error Code:  21 [ OPEN ERROR ]\r\n")));
        QVERIFY(logBytes().contains("FileName        :" + QFile::encodeName(tmp_->filePath(QStringLiteral("LAYOUT.dbf"))) + "\r\n"));
        QVERIFY(db::currentArea());
    }

    void defaultedOpenFails()
    {
        QVERIFY(!db::DBUSEAREA(true, QString(), QStringLiteral("missing")));
        QCOMPARE(boxes_.size(), size_t(1));
        // An ordinary failure such as a missing file must not look like a sharing refusal, so the
        // flag stays false.
        QVERIFY(!NetErr());
        QVERIFY(!db::currentArea());
    }

    // Abort outside a recover point: the report is in the log, then every table is
    // closed with its pending change written, then the program ends with the generic code.
    void abortClosesTablesAndEnds()
    {
        const QString areaTable = tmp_->filePath(QStringLiteral("layout.dbf"));
        const QString serverTable = tmp_->filePath(QStringLiteral("formats.dbf"));
        DbfTable::create(areaTable, nameField());
        DbfTable::create(serverTable, nameField());
        QVERIFY(db::DBUSEAREA(true, QString(), QStringLiteral("layout"), QString(), false));
        db::currentArea()->append();
        // Nothing is written out explicitly after this, so the name can reach the file only
        // through the close during the abort.
        db::currentArea()->fieldPut(1, Value(QStringLiteral("Rose")));
        WorkArea server; // a table held by its owner, as a data server holds one
        server.open(serverTable, false, false);
        server.append();
        server.fieldPut(1, Value(QStringLiteral("Lily")));
        bool serverClosed = false;
        // This table is not the current area, so its owner supplies the close. The object is
        // declared after server and serverClosed, which its callback refers to, and is therefore
        // destroyed before them.
        CloseAtQuit closer([&] {
            server.close();
            serverClosed = true;
        });

        bool loggedFirst = false, closedFirst = false;
        // The order can only be seen from inside the quit hook: by then the log must hold the
        // report and both tables must be closed.
        atQuit_ = [&] {
            loggedFirst = logBytes().contains("GenCode         :Write error\r\n");
            closedFirst = !db::currentArea() && serverClosed;
        };
        const QString defaultFolder = GetDefault();
        answer_ = [](const ErrorBoxRequest &r) { return r.breakCode; };
        ERROR e = makeError(QStringLiteral("DBFNTX"), EG_WRITE, QStringLiteral("WRITE"), QStringLiteral("Disk full"), areaTable);
        DEFERROR(e);

        // EG_WRITE is 24, so the program would end with exit code 24.
        QCOMPARE(exitCode_, std::optional<int>(EG_WRITE));
        QVERIFY(loggedFirst);
        QVERIFY(closedFirst);
        QCOMPARE(GetDefault(), defaultFolder);
        QCOMPARE(firstName(areaTable), QStringLiteral("Rose"));
        QCOMPARE(firstName(serverTable), QStringLiteral("Lily"));
    }

    void abortInsideRecoverPointBreaks()
    {
        const QString path = tmp_->filePath(QStringLiteral("layout.dbf"));
        DbfTable::create(path, nameField());
        QVERIFY(db::DBUSEAREA(true, QString(), QStringLiteral("layout")));
        answer_ = [](const ErrorBoxRequest &r) { return r.breakCode; };
        std::optional<ERROR> caught;
        try {
            // Made inside the try block, so unwinding ends it before the catch body runs; the
            // CanBreak check at the end confirms that it is gone.
            RecoverPoint recover;
            ERROR e = openError();
            e.GENCODE = EG_CORRUPTION;
            DEFERROR(e);
        } catch (const ErrorBreak &b) {
            caught = b.error;
        }
        // The break carries the error object to the catch, here recognised by its generic code.
        // There is no exit, and the open table is left to the code that recovers.
        QVERIFY(caught);
        QCOMPARE(caught->GENCODE, uint32_t(EG_CORRUPTION));
        QVERIFY(!exitCode_);
        QVERIFY(db::currentArea()); // tables stay open
        QVERIFY(!CanBreak());
    }

    // The work folder is gone: the report goes to the user's data folder, the box says
    // where, and the default folder is left as it was.
    void logFallsBackWhenItCannotBeMade()
    {
        const QString gone = tmp_->filePath(QStringLiteral("gone"));
        // The folder is named but never made, and the handler must not make it either, which is
        // checked further down.
        setWorkDir(gone);
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp_->filePath(QStringLiteral("xdg"))));
        const QString defaultFolder = GetDefault();
        ERROR e = openError();
        DEFERROR(e);
        // Unset before the first check, because a failing check returns early and would leave the
        // variable set for later tests.
        qunsetenv("XDG_DATA_HOME");

        // The fallback is a subfolder named after the application, inside the data folder that
        // XDG_DATA_HOME gives.
        const QString fallback = QDir(tmp_->filePath(QStringLiteral("xdg"))).filePath(QCoreApplication::applicationName())
            + QStringLiteral("/VOERROR.LOG");
        QFile log(fallback);
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(fallback));
        QVERIFY(log.readAll().startsWith(kStars + "\r\n"));
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(GetDefault(), defaultFolder);
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(boxes_[0].text.startsWith(QStringLiteral("Error Code:  21 [ OPEN ERROR ]\r\n")));
        QVERIFY2(boxes_[0].text.contains(fallback), qPrintable(boxes_[0].text));
    }

    void loggingOffWritesNothing()
    {
        const bool was = SetErrorLog(false);
        ERROR e = openError();
        DEFERROR(e);
        // SetErrorLog returned the earlier setting, and it is restored before the checks so that a
        // failure here cannot switch off the log for other tests. The box is shown even with
        // logging off.
        SetErrorLog(was);
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(!QFile::exists(logPath()));
    }
};

// Creates a QCoreApplication without a GUI, which is enough since the boxes go to hooks. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestErrorHandler)
#include "test_errorhandler.moc"
