#include "platform/runtime/Error.h"

namespace platform {

namespace {
bool &netErrFlag()
{
    static bool flag = false;
    return flag;
}
int &recoverDepth()
{
    static int depth = 0;
    return depth;
}
} // namespace

QString ErrString(uint32_t genCode)
{
    // The texts of the dBASE/Clipper family, which users of such programs know.
    switch (genCode) {
    case 0: return QStringLiteral("No error");
    case 1: return QStringLiteral("Argument error");
    case 2: return QStringLiteral("Bound error");
    case 3: return QStringLiteral("String overflow");
    case 4: return QStringLiteral("Numeric overflow");
    case 5: return QStringLiteral("Zero divisor");
    case 6: return QStringLiteral("Numeric error");
    case 7: return QStringLiteral("Syntax error");
    case 8: return QStringLiteral("Operation too complex");
    case 11: return QStringLiteral("Memory low");
    case 12: return QStringLiteral("Undefined function");
    case 13: return QStringLiteral("No exported method");
    case EG_NOVAR: return QStringLiteral("Variable does not exist");
    case EG_NOALIAS: return QStringLiteral("Alias does not exist");
    case 16: return QStringLiteral("No exported variable");
    case EG_BADALIAS: return QStringLiteral("Illegal characters in alias");
    case EG_DUPALIAS: return QStringLiteral("Alias already in use");
    case EG_CREATE: return QStringLiteral("Create error");
    case EG_OPEN: return QStringLiteral("Open error");
    case EG_CLOSE: return QStringLiteral("Close error");
    case EG_READ: return QStringLiteral("Read error");
    case EG_WRITE: return QStringLiteral("Write error");
    case 25: return QStringLiteral("Print error");
    case EG_WRONGCLASS: return QStringLiteral("Wrong class");
    case EG_UNSUPPORTED: return QStringLiteral("Operation not supported");
    case EG_LIMIT: return QStringLiteral("Limit exceeded");
    case EG_CORRUPTION: return QStringLiteral("Corruption detected");
    case EG_DATATYPE: return QStringLiteral("Data type error");
    case EG_DATAWIDTH: return QStringLiteral("Data width error");
    case EG_NOTABLE: return QStringLiteral("Work area not in use");
    case EG_NOORDER: return QStringLiteral("Work area not indexed");
    case EG_SHARED: return QStringLiteral("Exclusive required");
    case EG_UNLOCKED: return QStringLiteral("Lock required");
    case EG_READONLY: return QStringLiteral("Write not allowed");
    case EG_APPENDLOCK: return QStringLiteral("Append lock failed");
    case EG_LOCK: return QStringLiteral("Lock failure");
    default: return QStringLiteral("Unknown error");
    }
}

Value ERROR::THROW()
{
    const ErrorBlock &block = errorBlockHook().get();
    if (!block)
        throw *this;
    return block(*this);
}

const char *ERROR::what() const noexcept
{
    try {
        what_ = QStringLiteral("%1/%2 %3: %4 %5").arg(SUBSYSTEM).arg(GENCODE).arg(OPERATION, DESCRIPTION, FILENAME).toUtf8();
    } catch (...) {
        return "error";
    }
    return what_.constData();
}

ERROR makeError(const QString &subsystem, uint32_t genCode, const QString &operation,
                const QString &description, const QString &fileName, uint32_t osCode,
                bool canDefault, bool canRetry)
{
    ERROR e;
    e.SUBSYSTEM = subsystem;
    e.GENCODE = genCode;
    e.OSCODE = osCode;
    e.OPERATION = operation;
    e.DESCRIPTION = description;
    e.FILENAME = fileName;
    e.CANDEFAULT = canDefault;
    e.CANRETRY = canRetry;
    e.SEVERITY = ES_ERROR;
    return e;
}

Hook<ErrorBlock> &errorBlockHook()
{
    static Hook<ErrorBlock> hook;
    return hook;
}

bool raiseError(ERROR &e)
{
    ++e.TRIES;
    const Value answer = e.THROW();
    return answer.isLogical() && answer.toBool();
}

RecoverPoint::RecoverPoint() { ++recoverDepth(); }
RecoverPoint::~RecoverPoint() { --recoverDepth(); }
bool CanBreak() { return recoverDepth() > 0; }

bool NetErr() { return netErrFlag(); }
void NetErr(bool set) { netErrFlag() = set; }

} // namespace platform
