#pragma once
// The error object every run-time failure travels in, and the error block that
// decides what becomes of it.
#include "platform/runtime/Hook.h"
#include "platform/runtime/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

namespace platform {

// Generic error codes, as the dBASE/Clipper family numbers them.
enum GenCode : uint32_t {
    EG_ARG = 1, EG_BOUND = 2, EG_NOVAR = 14, EG_NOALIAS = 15, EG_BADALIAS = 17, EG_DUPALIAS = 18,
    EG_CREATE = 20, EG_OPEN = 21, EG_CLOSE = 22, EG_READ = 23, EG_WRITE = 24, EG_WRONGCLASS = 28,
    EG_UNSUPPORTED = 30, EG_LIMIT = 31, EG_CORRUPTION = 32, EG_DATATYPE = 33,
    EG_DATAWIDTH = 34, EG_NOTABLE = 35, EG_NOORDER = 36, EG_SHARED = 37,
    EG_UNLOCKED = 38, EG_READONLY = 39, EG_APPENDLOCK = 40, EG_LOCK = 41,
};

// Operating-system codes the callers tell apart: another user holds the file (32)
// or a lock on it (33).
enum OsCode : uint32_t { OS_SHARING_VIOLATION = 32, OS_LOCK_VIOLATION = 33 };

// The runtime's text for a generic code ("Open error" for 21).
QString ErrString(uint32_t genCode);

enum Severity : uint32_t { ES_WARNING = 1, ES_ERROR = 2, ES_CATASTROPHIC = 3 };

class ERROR : public std::exception
{
public:
    QString SUBSYSTEM;
    uint32_t SUBCODE = 0;
    uint32_t GENCODE = 0;
    uint32_t OSCODE = 0;
    uint32_t SEVERITY = ES_ERROR;
    bool CANDEFAULT = false;
    bool CANRETRY = false;
    bool CANSUBSTITUTE = false;
    QString OPERATION;
    QString DESCRIPTION;
    QString FILENAME;
    ValueArray ARGS;
    uint32_t TRIES = 0;
    QString FUNCSYM;
    uint32_t FILEHANDLE = 0;
    uint32_t ARGNUM = 0;
    quintptr FUNCPTR = 0;
    QString SUBCODETEXT;
    QString ARG;
    uint32_t ARGTYPE = 0;
    uint32_t ARGTYPEREQ = 0;
    uint32_t MAXSIZE = 0;
    uint32_t SUBSTITUTETYPE = 0;
    uint32_t CHOICE = 0;
    QString CALLFUNCSYM;
    Value CARGO;
    QObject *METHODSELF = nullptr;

    // Hands the error to the current error block and returns its answer.
    Value THROW();

    // A failure another user causes (file held or locked elsewhere).
    bool isSharingConflict() const
    {
        return GENCODE == EG_OPEN && (OSCODE == OS_SHARING_VIOLATION || OSCODE == OS_LOCK_VIOLATION);
    }

    const char *what() const noexcept override;

private:
    mutable QByteArray what_;
};

// Builds the error a table-layer operation raises.
ERROR makeError(const QString &subsystem, uint32_t genCode, const QString &operation,
                const QString &description, const QString &fileName = QString(),
                uint32_t osCode = 0, bool canDefault = false, bool canRetry = false);

// The error block: called with every raised error, its result goes back to the
// operation that failed (FALSE: go on with the default, TRUE: retry). With no block
// installed the error itself is thrown to the caller.
using ErrorBlock = std::function<Value(ERROR &)>;
Hook<ErrorBlock> &errorBlockHook();

// Runs the error block for a caught error. Returns true when the operation should be
// retried, false when it should go on with its default; throws when there is no block.
bool raiseError(ERROR &e);

// A recover point: while one is alive on the stack, the error handler's abort breaks
// to it by throwing ErrorBreak (which the code that set the point catches) instead of
// ending the program. Set one around plain code only: an exception cannot cross a
// modal event loop.
class RecoverPoint
{
public:
    RecoverPoint();
    ~RecoverPoint();
    RecoverPoint(const RecoverPoint &) = delete;
    RecoverPoint &operator=(const RecoverPoint &) = delete;
};

// True while a recover point encloses the running code.
bool CanBreak();

// What an abort breaks to a recover point with. Not an ERROR, so the table layer's own
// catch-and-report loops let it pass.
struct ErrorBreak : std::exception
{
    explicit ErrorBreak(ERROR e) : error(std::move(e)) {}
    const char *what() const noexcept override { return error.what(); }
    ERROR error;
};

// The runtime's network-error flag, which callers test after a defaulted open.
bool NetErr();
void NetErr(bool set);

} // namespace platform
