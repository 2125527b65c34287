/*
 * Runs a TWAIN scanning session for an owner window, as a state machine over DWCURSTATE that
 * climbs from no source manager loaded to a picture being transferred. Requests go out through
 * __SM and __DS, which read the reply and move the state, so the methods above them judge success
 * by the state they find afterwards. A modal scan flows from MODALACQUIRE through BEGINACQUIRE
 * into a message loop, where the source's messages lead to XFERREADY and NATIVEXFER, and the
 * picture ends at the owner's callback. DROPTOSTATE undoes the climb step by step. Owner callbacks
 * run inside these calls and may destroy the session, which is why code on the stack holds a copy
 * of alive_ and tests it before touching a member again.
 */
#include "images/Kivtwain.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "images/twain/MessageQueue.h"
#include "images/twain/SourceManagerLibrary.h"
#include "platform/runtime/Files.h"

using namespace images::twain;

namespace {

// Debug level: the session's traces, off unless the logging rules switch them on.
// Warning level: a call the session refused because its state did not allow it.
Q_LOGGING_CATEGORY(lcTwain, "vellora.twain", QtInfoMsg)

QString nameOf(const TW_STR32 &field) { return QString::fromLatin1(field, int(qstrnlen(field, sizeof(TW_STR32)))); }

// Clearing the field first leaves a terminating NUL after whatever is copied. Text is cut at 33
// characters, one short of the 34 bytes of a TW_STR32, so a 40-character name loses its last 7.
void copyName(TW_STR32 &field, const QString &text)
{
    std::memset(field, 0, sizeof(TW_STR32));
    const QByteArray bytes = text.left(33).toLatin1();
    std::memcpy(field, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), 33)));
}

// Whole goes into the low 16 bits and Frac into the high 16: 1.5 is Whole 1 and Frac 0x8000,
// giving 0x80000001. The cast through uint16_t keeps a negative Whole from spreading its sign bits
// over Frac.
uint32_t packFix32(const TW_FIX32 &f) { return uint32_t(uint16_t(f.Whole)) | (uint32_t(f.Frac) << 16); }

// The inverse of packFix32: 0x80000001 gives back Whole 1 and Frac 0x8000.
TW_FIX32 unpackFix32(uint32_t v) { return TW_FIX32{TW_INT16(uint16_t(v & 0xffff)), TW_UINT16(v >> 16)}; }

// The owner's callback of that name taking exactly these parameter types, if it has one.
QMetaMethod ownerMethod(QObject *owner, const char *name, std::initializer_list<QMetaType> parameters)
{
    if (!owner)
        return {};
    const QMetaObject *meta = owner->metaObject();
    // The indices run over inherited methods too, so a callback declared in a base class of the
    // owner is found. A method of the right name with other parameters is passed over and the
    // search goes on, which lets overloads stand beside it.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.name() != name || m.parameterCount() != int(parameters.size()))
            continue;
        int p = 0;
        bool same = true;
        for (const QMetaType &type : parameters)
            same = same && m.parameterMetaType(p++) == type;
        if (same)
            return m;
    }
    return {};
}

// Acquisitions running anywhere in the program, and what waits for the last to end.
int runningScans = 0;

// The list lives inside the function, so it is built on first use and does not depend on the order
// in which globals are initialised.
std::vector<std::function<void()>> &waitingForNoScan()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

void runWaitingForNoScan()
{
    if (runningScans > 0)
        return;   // another acquisition began meanwhile: they wait for its end
    // The list is taken out before anything in it runs. A waiting function may start an
    // acquisition and thereby add to the list, and growing the vector being walked would
    // invalidate the iteration.
    std::vector<std::function<void()>> now = std::move(waitingForNoScan());
    waitingForNoScan().clear();
    for (const std::function<void()> &then : now)
        then();
}

// Held for the whole of an acquisition. The waiting functions run from the event loop,
// not here: the one that closes the owner must not pull it away under the acquisition
// that is still returning through it.
struct RunningScan {
    RunningScan() { ++runningScans; }
    ~RunningScan()
    {
        // Acquisitions can nest, so the end of an inner one (count 2 to 1) releases nothing; the
        // list is served when the count reaches 0.
        if (--runningScans > 0 || waitingForNoScan().empty())
            return;
        // The queued call needs an application object and its event loop. Without one nothing
        // would deliver it, so the functions run here instead.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &runWaitingForNoScan, Qt::QueuedConnection);
        else
            runWaitingForNoScan();
    }
    // A copy would lower the count a second time without having raised it.
    RunningScan(const RunningScan &) = delete;
    RunningScan &operator=(const RunningScan &) = delete;
};

// Sent so that a modal loop waiting for its next message looks at its session again.
void wakeModalLoop() { images::postMessage(images::WindowMessage{nullptr, 0, 0, 0}); }

} // namespace

namespace images {

bool scanRunning() { return runningScans > 0; }

// Runs the function at once when no acquisition is under way, otherwise keeps it until the last
// one ends, in order of arrival. An empty function is dropped here, since calling it later would
// throw.
void whenNoScanRuns(std::function<void()> then)
{
    if (!then)
        return;
    if (!scanRunning())
        then();
    else
        waitingForNoScan().push_back(std::move(then));
}

// ---------------------------------------------------------------------------------------
// The session

KIVTWAIN::KIVTWAIN(QObject *owner)
{
    // The four structures must exist before __DEFAULTAPP() fills the identity: REGISTERAPP()
    // returns without effect while PTRAPPID is null.
    PTRAPPID = new TW_IDENTITY{};
    PTRSOURCEID = new TW_IDENTITY{};
    PTRUSERINTERFACE = new TW_USERINTERFACE{};
    PTRPENDINGXFERS = new TW_PENDINGXFERS{};
    LTRACE = lcTwain().isDebugEnabled();
    DWCURSTATE = NO_TWAIN_STATE;
    __DEFAULTAPP();
    setSTATE(PRE_SESSION);
    // Set after the first state change, so the owner is not told of the move to PRE_SESSION.
    if (owner)
        setOWNER(owner);
}

KIVTWAIN::~KIVTWAIN()
{
    // Code of this session still on the stack (a modal loop the owner's window closed
    // under) sees this and returns without touching the session.
    *alive_ = false;
    // The loop may be blocked waiting for a message. The posted one makes it return from the wait
    // and find alive_ false.
    if (loopRunning_)
        wakeModalLoop();
    // With no owner the callback lookup finds nothing, so the state changes DESTROY() causes on
    // its way down do not call into an owner that may itself be half destroyed.
    OOWNER = nullptr;
    HWNDOWNER = nullptr;
    DESTROY();
}

// Ends the session for good and can be called twice: a null PTRAPPID marks it as done. Later calls
// on the object find the null pointers, so the source manager cannot be loaded again and
// PENDINGCOUNT() answers 0.
void KIVTWAIN::DESTROY()
{
    if (!PTRAPPID)
        return;
    DROPTOSTATE(PRE_SESSION);
    // DROPTOSTATE() stops at the first step that is refused, so the state can still be above
    // PRE_SESSION here.
    if (DWCURSTATE > PRE_SESSION) {
        // The source would not step down; the session lets go of it all the same.
        __TRACE(QStringLiteral("source manager released in state %1").arg(DWCURSTATE));
        if (HDSMLIBRARY)
            HDSMLIBRARY->unload();
        HDSMLIBRARY.reset();
        PTRDSM_ENTRY = nullptr;
        setSTATE(PRE_SESSION);
    }
    delete PTRAPPID;
    delete PTRSOURCEID;
    delete PTRUSERINTERFACE;
    delete PTRPENDINGXFERS;
    // __LOADSOURCEMANAGER(), REGISTERAPP() and PENDINGCOUNT() test these pointers, so they must
    // not be left dangling.
    PTRAPPID = PTRSOURCEID = nullptr;
    PTRUSERINTERFACE = nullptr;
    PTRPENDINGXFERS = nullptr;
}

QObject *KIVTWAIN::OWNER() const { return OOWNER; }

// Takes widgets and nothing else. Null or an object that is not a widget leaves the former owner
// in place, and the return value shows which owner is in force.
QObject *KIVTWAIN::setOWNER(QObject *owner)
{
    if (auto *window = qobject_cast<QWidget *>(owner)) {
        OOWNER = owner;
        HWNDOWNER = window;
    }
    return OOWNER;
}

uint32_t KIVTWAIN::STATE() const { return DWCURSTATE; }

QString KIVTWAIN::stateText(uint32_t state)
{
    static const char *const names[] = {"0:NO_TWAIN_STATE", "1:PRE_SESSION",  "2:SOURCE_MANAGER_LOADED",
                                        "3:SOURCE_MANAGER_OPEN", "4:SOURCE_OPEN", "5:SOURCE_ENABLED",
                                        "6:TRANSFER_READY", "7:TRANSFERRING"};
    // State 4 gives "4:SOURCE_OPEN"; a number past the table, such as 9, gives "9:?".
    return state < 8 ? QString::fromLatin1(names[state]) : QStringLiteral("%1:?").arg(state);
}

// Records a state and tells the owner. The new value is stored before the callback, so an owner
// that asks STATE() from inside it gets the new one. The callback also comes when the state is set
// to the value it already had.
void KIVTWAIN::setSTATE(uint32_t state)
{
    __TRACE(QStringLiteral("State ") + stateText(DWCURSTATE) + QStringLiteral(" -> ") + stateText(state));
    DWCURSTATE = state;
    ONTWAINSTATECHANGE(state);
}

void KIVTWAIN::__TRACE(const QString &text) const
{
    if (LTRACE)
        qCDebug(lcTwain).noquote() << QStringLiteral("KIVTWAIN : ") + text;
}

// Only logs the refusal. The caller must still return and set its own result.
void KIVTWAIN::failedPrecondition(const char *condition, const char *operation, int number)
{
    qCWarning(lcTwain).noquote() << QStringLiteral("Failed in %1, %2: %3")
                                        .arg(QLatin1String(operation))
                                        .arg(number)
                                        .arg(QLatin1String(condition));
}

// --- owner callbacks ------------------------------------------------------------------

void KIVTWAIN::ONTWAINERROR(uint32_t code)
{
    // The direct connection runs the owner's method inside this call. Since that method may delete
    // the session, callers test their copy of alive_ before going on.
    const QMetaMethod m = ownerMethod(OOWNER, "ONTWAINERROR", {QMetaType::fromType<uint>()});
    if (m.isValid())
        m.invoke(OOWNER.data(), Qt::DirectConnection, Q_ARG(uint, code));
}

void KIVTWAIN::ONTWAINSTATECHANGE(uint32_t state)
{
    const QMetaMethod m = ownerMethod(OOWNER, "ONTWAINSTATECHANGE", {QMetaType::fromType<uint>()});
    if (m.isValid())
        m.invoke(OOWNER.data(), Qt::DirectConnection, Q_ARG(uint, state));
}

// Hands the picture's memory to the owner, which then has to free it. An owner without a matching
// method takes nothing, so the block is freed here rather than leaked.
void KIVTWAIN::ONTWAINDIBACQUIRE(HGLOBAL dib)
{
    const QMetaMethod m = ownerMethod(OOWNER, "ONTWAINDIBACQUIRE", {QMetaType::fromType<quintptr>()});
    if (m.isValid())
        m.invoke(OOWNER.data(), Qt::DirectConnection, Q_ARG(quintptr, reinterpret_cast<quintptr>(dib)));
    else
        globalFree(dib);
}

// Asks the owner, with the source open but not yet enabled, whether to go on. A missing method or
// one that returns neither bool nor QVariant counts as yes.
bool KIVTWAIN::ONTWAINSOURCEOPEN()
{
    const QMetaMethod m = ownerMethod(OOWNER, "ONTWAINSOURCEOPEN", {});
    if (!m.isValid())
        return true;
    if (m.returnMetaType() == QMetaType::fromType<QVariant>()) {
        QVariant answer;
        m.invoke(OOWNER.data(), Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer));
        // An answer that holds something other than a bool, even the integer 0, counts as yes.
        return answer.metaType() == QMetaType::fromType<bool>() ? answer.toBool() : true;
    }
    if (m.returnMetaType() == QMetaType::fromType<bool>()) {
        bool answer = true;
        m.invoke(OOWNER.data(), Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
        return answer;
    }
    m.invoke(OOWNER.data(), Qt::DirectConnection);
    return true;
}

// --- loading the source manager -------------------------------------------------------

bool KIVTWAIN::__LOADSOURCEMANAGER()
{
    // At this state or beyond, the library and its entry point are already in hand, and loading
    // again would replace them under an open source.
    if (DWCURSTATE >= SOURCE_MANAGER_LOADED)
        return true;
    // A destroyed session has no identity to call with.
    std::unique_ptr<SourceManagerLibrary> library = PTRAPPID ? makeSourceManagerLibrary() : nullptr;
    if (library && library->exists()) {
        if (library->load())
            HDSMLIBRARY = std::move(library);
    } else {
        __TRACE(QStringLiteral("Error Loading Library."));
    }
    // The member is filled only after a successful load(), so null here covers a missing library
    // as well as one that would not load.
    if (HDSMLIBRARY) {
        PTRDSM_ENTRY = HDSMLIBRARY->entry();
        if (PTRDSM_ENTRY) {
            setSTATE(SOURCE_MANAGER_LOADED);
        } else {
            __TRACE(QStringLiteral("GetProcAddress() Failed."));
            // A library without the entry point is of no use. Letting go of it keeps the rule that
            // the library is held from SOURCE_MANAGER_LOADED upwards, and lets a later call try
            // afresh.
            HDSMLIBRARY->unload();
            HDSMLIBRARY.reset();
        }
    } else {
        PTRDSM_ENTRY = nullptr;
    }
    if (DWCURSTATE != SOURCE_MANAGER_LOADED)
        __TRACE(QStringLiteral("LoadSourceManager() Failed."));
    return DWCURSTATE >= SOURCE_MANAGER_LOADED;
}

// The last step down. It acts from SOURCE_MANAGER_LOADED alone; with the manager still open it
// changes no state and returns false. The entry point is cleared with the library, because it
// points into it.
bool KIVTWAIN::__UNLOADSOURCEMANAGER()
{
    WRETURNCODE = TWRC_SUCCESS;
    if (DWCURSTATE == SOURCE_MANAGER_LOADED) {
        if (HDSMLIBRARY)
            HDSMLIBRARY->unload();
        HDSMLIBRARY.reset();
        PTRDSM_ENTRY = nullptr;
        setSTATE(PRE_SESSION);
    }
    return DWCURSTATE == PRE_SESSION;
}

// --- calls into the source manager ----------------------------------------------------

TW_UINT16 KIVTWAIN::__DS_CALL(uint32_t dg, uint16_t dat, uint16_t msg, void *data)
{
    // Addresses the open source by passing its identity as the destination. The check keeps a
    // missing entry point from being called, and answers with an ordinary failure code.
    if (!PTRDSM_ENTRY) {
        failedPrecondition("( SELF:PTRDSM_ENTRY != NULL_PTR )", "KIVTWAIN:__DS_CALL", 5);
        return TWRC_FAILURE;
    }
    return PTRDSM_ENTRY(PTRAPPID, PTRSOURCEID, dg, dat, msg, data);
}

// The same call with a null destination, which in TWAIN addresses the source manager itself.
TW_UINT16 KIVTWAIN::__SM_CALL(uint32_t dg, uint16_t dat, uint16_t msg, void *data)
{
    if (!PTRDSM_ENTRY) {
        failedPrecondition("( PTRDSM_ENTRY != NULL_PTR )", "KIVTWAIN:__SM_CALL", 5);
        return TWRC_FAILURE;
    }
    return PTRDSM_ENTRY(PTRAPPID, nullptr, dg, dat, msg, data);
}

// Sends a request to the source manager and moves the state for the three that change it: opening
// the manager, closing it and opening a source. A failed request leaves the state as it was, which
// is what callers test. Closing a source goes through __DS.
bool KIVTWAIN::__SM(uint32_t dg, uint16_t dat, uint16_t msg, void *data)
{
    if (DWCURSTATE < SOURCE_MANAGER_LOADED) {
        failedPrecondition("( SELF:STATE >= SOURCE_MANAGER_LOADED )", "KIVTWAIN:__SM", 5);
        WRETURNCODE = TWRC_FAILURE;
        return false;
    }
    WRETURNCODE = __SM_CALL(dg, dat, msg, data);
    const bool result = WRETURNCODE == TWRC_SUCCESS;
    if (result && dg == DG_CONTROL) {
        if (dat == DAT_PARENT && msg == MSG_OPENDSM)
            setSTATE(SOURCE_MANAGER_OPEN);
        else if (dat == DAT_PARENT && msg == MSG_CLOSEDSM)
            setSTATE(SOURCE_MANAGER_LOADED);
        else if (dat == DAT_IDENTITY && msg == MSG_OPENDS)
            setSTATE(SOURCE_OPEN);
    }
    return result;
}

// Sends a request to the open source, then translates the reply into a state and a result. The
// result is not simply "return code is success": event, enable and transfer requests have other
// codes that mean yes, handled in the branches below.
bool KIVTWAIN::__DS(uint32_t dg, uint16_t dat, uint16_t msg, void *data)
{
    if (DWCURSTATE < SOURCE_OPEN) {
        failedPrecondition("( SELF:DWCURSTATE >= SOURCE_OPEN )", "KIVTWAIN:__DS", 8);
        WRETURNCODE = TWRC_FAILURE;
        return false;
    }
    WRETURNCODE = __DS_CALL(dg, dat, msg, data);
    // Events are left out because they are sent for each window message during a scan. Asking for
    // the condition does not disturb the reply judged below, as CONDITIONCODE() keeps its own
    // return code in a local.
    if (dat != DAT_STATUS && dat != DAT_EVENT) {
        // Composed even with tracing off: a failed call's line asks for its status.
        QString line = QStringLiteral("DS(%1,%2,%3) => ").arg(dg).arg(dat).arg(msg) + ERRORSTRING();
        if (WRETURNCODE != TWRC_SUCCESS)
            line += QStringLiteral(", ") + CONDITIONSTRING();
        __TRACE(line);
    }
    bool result = WRETURNCODE == TWRC_SUCCESS;
    const bool success = result;
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        // The message is read whatever the return code says, because the source reports readiness
        // or a wish to close in this field.
        const uint16_t message = static_cast<TW_EVENT *>(data)->TWMessage;
        if (message == MSG_XFERREADY) {
            __TRACE(QStringLiteral("received MSG_XFERREADY"));
            setSTATE(TRANSFER_READY);
        } else if (message == MSG_CLOSEDSREQ) {
            __TRACE(QStringLiteral("received MSG_CLOSEDSREQ"));
            setSTATE(SOURCE_ENABLED);
        }
        // True when the source took the message as its own; such a message must not be dispatched
        // again.
        result = WRETURNCODE == TWRC_DSEVENT;
    } else if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_RESET) {
        if (success)
            setSTATE(SOURCE_ENABLED);
    } else if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER) {
        if (success) {
            // The source fills in how many pictures are left. With 2 left the state returns to
            // TRANSFER_READY for the next one; with 0 it falls to SOURCE_ENABLED.
            setSTATE(static_cast<TW_PENDINGXFERS *>(data)->Count > 0 ? TRANSFER_READY : SOURCE_ENABLED);
        } else {
            // Even a failed end of transfer steps down, so that nothing goes on waiting in a
            // transfer that cannot be finished.
            if (DWCURSTATE > SOURCE_ENABLED)
                setSTATE(SOURCE_ENABLED);
            __TRACE(QStringLiteral("unexpected ENDXFER failure."));
        }
    } else if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) {
        if (success)
            setSTATE(SOURCE_OPEN);
    } else if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
        // TWRC_CHECKSTATUS counts as enabled as well: the source is running, though not quite as
        // requested.
        if (success || WRETURNCODE == TWRC_CHECKSTATUS) {
            setSTATE(SOURCE_ENABLED);
            result = true;
        }
    } else if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
        if (success)
            setSTATE(SOURCE_MANAGER_OPEN);
    } else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
        // A finished and a cancelled transfer both leave the source in its transferring state, and
        // both need ENDXFER() afterwards; they differ in whether there is a picture. On any other
        // code no transfer took place and the state is TRANSFER_READY again, which NATIVEXFER()
        // reads as a failure.
        if (WRETURNCODE == TWRC_XFERDONE) {
            setSTATE(TRANSFERRING);
            result = true;
        } else if (WRETURNCODE == TWRC_CANCEL) {
            setSTATE(TRANSFERRING);
            result = false;
        } else {
            setSTATE(TRANSFER_READY);
        }
    }
    return result;
}

// Steps down one state at a time until the target is reached or a step is refused. From
// TRANSFERRING to SOURCE_OPEN with pictures left, this is ENDXFER, CANCELXFERS, DISABLESOURCE.
// Each step returns true only if the state fell below its own, so the loop cannot spin. A target
// at or above the present state does nothing and returns true, which lets callers pass the state
// they started from.
bool KIVTWAIN::DROPTOSTATE(uint32_t target)
{
    bool result = true;
    while (result && DWCURSTATE > target) {
        switch (DWCURSTATE) {
        case TRANSFERRING:
            result = ENDXFER();
            break;
        case TRANSFER_READY:
            result = CANCELXFERS();
            break;
        case SOURCE_ENABLED:
            result = DISABLESOURCE();
            break;
        case SOURCE_OPEN:
            result = CLOSESOURCE();
            break;
        case SOURCE_MANAGER_OPEN:
            result = CLOSESOURCEMANAGER();
            break;
        case SOURCE_MANAGER_LOADED:
            result = __UNLOADSOURCEMANAGER();
            break;
        // Reached when there is no step left below the present state; the false result ends the
        // loop.
        default:
            result = false;
            break;
        }
    }
    return result;
}

// --- return and condition codes -------------------------------------------------------

uint16_t KIVTWAIN::ERRORCODE() const { return WRETURNCODE; }

QString KIVTWAIN::ERRORSTRING() const
{
    static const char *const names[] = {"TWRC_SUCCESS",    "TWRC_FAILURE",          "TWRC_CHECKSTATUS",
                                        "TWRC_CANCEL",     "TWRC_DSEVENT",          "TWRC_NOTDSEVENT",
                                        "TWRC_XFERDONE",   "TWRC_ENDOFLIST",        "TWRC_INFONOTSUPPORTED",
                                        "TWRC_DATANOTAVAILABLE"};
    // The return code is the index into the table, so the order of the names must not change.
    if (WRETURNCODE < 10)
        return QString::fromLatin1(names[WRETURNCODE]);
    return QStringLiteral("<Error Code:%1>").arg(WRETURNCODE);
}

// Asks why the last call failed. It uses the raw calls and a local return code, so WRETURNCODE
// still describes the failed call. Below SOURCE_MANAGER_OPEN there is nobody to ask and the answer
// is a sequence error; if the query itself fails, the answer is TWCC_BUMMER.
int16_t KIVTWAIN::CONDITIONCODE()
{
    TW_STATUS status{};
    TW_UINT16 rc;
    if (DWCURSTATE >= SOURCE_OPEN)
        rc = __DS_CALL(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    else if (DWCURSTATE == SOURCE_MANAGER_OPEN)
        rc = __SM_CALL(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    else
        return TWCC_SEQERROR;
    return rc == TWRC_SUCCESS ? int16_t(status.ConditionCode) : int16_t(TWCC_BUMMER);
}

QString KIVTWAIN::CONDITIONSTRING()
{
    // Indexed by condition code. The entries for 7 and 8 hold the place of codes without a name;
    // removing them would shift the names after them.
    static const char *const names[] = {
        "TWCC_SUCCESS",        "TWCC_BUMMER",         "TWCC_LOWMEMORY",      "TWCC_NODS",
        "TWCC_MAXCONNECTIONS", "TWCC_OPERATIONERROR", "TWCC_BADCAP",         "<Condition Code:7>",
        "<Condition Code:8>",  "TWCC_BADPROTOCOL",    "TWCC_BADVALUE",       "TWCC_SEQERROR",
        "TWCC_BADDEST",        "TWCC_CAPUNSUPPORTED", "TWCC_CAPBADOPERATION", "TWCC_CAPSEQERROR",
        "TWCC_DENIED",         "TWCC_FILEEXISTS",     "TWCC_FILENOTFOUND",   "TWCC_NOTEMPTY",
        "TWCC_PAPERJAM",       "TWCC_PAPERDOUBLEFEED", "TWCC_FILEWRITEERROR", "TWCC_CHECKDEVICEONLINE"};
    const int code = CONDITIONCODE();
    if (code >= 0 && code < 24)
        return QString::fromLatin1(names[code]);
    return QStringLiteral("<Condition Code:%1>").arg(code);
}

// ---------------------------------------------------------------------------------------
// Source manager and data source

void KIVTWAIN::REGISTERAPP(uint32_t major, uint16_t minor, uint16_t language, uint16_t country, const QString &version,
                           const QString &manufacturer, const QString &family, const QString &product)
{
    // The identity is handed over when the source manager opens, so a change after that is
    // ignored. To take effect, this must be called before OPENSOURCEMANAGER().
    if (DWCURSTATE >= SOURCE_MANAGER_OPEN || !PTRAPPID)
        return;
    TW_IDENTITY &id = *PTRAPPID;
    id = TW_IDENTITY{};
    // The source manager assigns the application's id when it is opened; zero means none yet.
    id.Id = 0;
    id.Version.MajorNum = TW_UINT16(major);
    id.Version.MinorNum = minor;
    id.Version.Language = language;
    id.Version.Country = country;
    copyName(id.Version.Info, version);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 7;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyName(id.Manufacturer, manufacturer);
    copyName(id.ProductFamily, family);
    copyName(id.ProductName, product);
}

void KIVTWAIN::__DEFAULTAPP()
{
    REGISTERAPP(1, 0, TWLG_USA, TWCY_USA, QStringLiteral("1.0"), QStringLiteral("Vellora Pro"),
                QStringLiteral("KivTwain"), QStringLiteral("Kiv Twain"));
}

// Answers by trying: if the library was not loaded, it is now, and the session stays in
// SOURCE_MANAGER_LOADED.
bool KIVTWAIN::ISTWAINAVAILABLE() { return PTRDSM_ENTRY ? true : __LOADSOURCEMANAGER(); }

bool KIVTWAIN::OPENSOURCEMANAGER()
{
    // The request takes the address of the window handle, not the handle, hence the local
    // variable.
    void *parent = HWNDOWNER.data();
    if (__LOADSOURCEMANAGER()) {
        __SM(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
        if (DWCURSTATE != SOURCE_MANAGER_OPEN)
            __TRACE(QStringLiteral("OPENDSM failed."));
    }
    return DWCURSTATE >= SOURCE_MANAGER_OPEN;
}

// Closes the source first, since the manager should not be closed over an open one. CLOSESOURCE()
// does nothing when no source is open.
bool KIVTWAIN::CLOSESOURCEMANAGER()
{
    CLOSESOURCE();
    if (DWCURSTATE >= SOURCE_MANAGER_OPEN) {
        void *parent = HWNDOWNER.data();
        __SM(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
        if (DWCURSTATE >= SOURCE_MANAGER_OPEN)
            __TRACE(QStringLiteral("CLOSEDSM failed."));
    }
    return DWCURSTATE < SOURCE_MANAGER_OPEN;
}

// Lets the user pick a source in the manager's own dialog. The choice is not stored here: TWAIN
// makes it the default source, which DEFAULTSOURCE() reports and an empty source name opens.
bool KIVTWAIN::SELECTSOURCE()
{
    const uint32_t before = DWCURSTATE;
    bool result = false;
    if (!OPENSOURCEMANAGER()) {
        __TRACE(QStringLiteral("Unable to load & open TWAIN Source Manager"));
        ONTWAINERROR(0);
    } else {
        TW_IDENTITY chosen{};
        result = __SM(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    }
    // Returns to where the caller was, unloading the library if this call loaded it. The answer is
    // already in result, because stepping down overwrites WRETURNCODE.
    DROPTOSTATE(before);
    return result;
}

// Opens the source manager if need be, runs the question and steps back down to the starting
// state. If the manager cannot be opened, ask is not run and the owner gets error 0, so callers
// must give their results a sensible empty value first.
void KIVTWAIN::askSourceManager(const std::function<void()> &ask)
{
    const uint32_t before = DWCURSTATE;
    if (DWCURSTATE >= SOURCE_MANAGER_OPEN || OPENSOURCEMANAGER()) {
        ask();
    } else {
        __TRACE(QStringLiteral("unable to load or open Source Manager"));
        ONTWAINERROR(0);
    }
    DROPTOSTATE(before);
}

// Offers the installed sources one by one until visit returns false. True means that visit stopped
// the walk; false means the list ended or a call failed, so OPENSOURCE() can read it as "found" or
// "not found".
bool KIVTWAIN::walkSources(const std::function<bool(const TW_IDENTITY &)> &visit)
{
    TW_IDENTITY id{};
    __SM(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
    while (WRETURNCODE == TWRC_SUCCESS) {
        if (!visit(id))
            return true;
        // Blanked before the next call so that nothing of the previous source remains in the
        // fields.
        id = TW_IDENTITY{};
        __SM(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
    }
    return false;
}

QStringList KIVTWAIN::ENUMSOURCES()
{
    QStringList sources;
    askSourceManager([&] {
        walkSources([&](const TW_IDENTITY &id) {
            sources << nameOf(id.ProductName);
            return true;
        });
    });
    return sources;
}

QString KIVTWAIN::DEFAULTSOURCE()
{
    QString name;
    askSourceManager([&] {
        TW_IDENTITY id{};
        if (__SM(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id))
            name = nameOf(id.ProductName);
    });
    return name;
}

QString KIVTWAIN::SOURCENAME() const { return CSOURCENAME; }

// Keeps the name only if an installed source has exactly that product name. Otherwise the name
// becomes empty, and the next acquisition opens the default source. The check may load and open
// the source manager for its duration.
QString KIVTWAIN::setSOURCENAME(const QString &name)
{
    CSOURCENAME = ENUMSOURCES().contains(name) ? name : QString();
    return CSOURCENAME;
}

// Opens a source by its product name, or the default one when the name is blank. The manager must
// be open and no source open yet. The comparison uses the name untrimmed, so surrounding blanks
// make it fail. An unknown name leaves PTRSOURCEID as it was.
bool KIVTWAIN::OPENSOURCE(const QString &name)
{
    if (DWCURSTATE != SOURCE_MANAGER_OPEN)
        return false;
    if (!name.trimmed().isEmpty()) {
        TW_IDENTITY id{};
        const bool found = walkSources([&](const TW_IDENTITY &listed) {
            if (nameOf(listed.ProductName) != name)
                return true;
            id = listed;
            return false;
        });
        if (!found)
            return false;
        *PTRSOURCEID = id;
    } else {
        // An empty product name with id 0 asks the source manager for its default source.
        PTRSOURCEID->ProductName[0] = '\0';
        PTRSOURCEID->Id = 0;
    }
    __SM(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, PTRSOURCEID);
    if (DWCURSTATE != SOURCE_OPEN)
        __TRACE(QStringLiteral("OPENDS failed."));
    return DWCURSTATE == SOURCE_OPEN;
}

bool KIVTWAIN::OPENDEFAULTSOURCE() { return OPENSOURCE(QString()); }

bool KIVTWAIN::ENABLESOURCE()
{
    if (DWCURSTATE != SOURCE_OPEN) {
        __TRACE(QStringLiteral("**WARNING** EnableSource() in wrong state."));
        return false;
    }
    // Transfer settings have to be made while the source is open but not enabled, so this comes
    // before the enable request. Its result is not checked: a source that refuses the setting is
    // enabled all the same.
    SETCAPONEVALUE(ICAP_XFERMECH, TWTY_UINT16, WXFERMODE);
    PTRUSERINTERFACE->ShowUI = LSHOWUI ? 1 : 0;
    PTRUSERINTERFACE->hParent = HWNDOWNER.data();
    PTRUSERINTERFACE->ModalUI = 0;
    __DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, PTRUSERINTERFACE);
    if (DWCURSTATE != SOURCE_ENABLED)
        __TRACE(QStringLiteral("EnableSource failed."));
    return DWCURSTATE == SOURCE_ENABLED;
}

bool KIVTWAIN::DISABLESOURCE()
{
    // Acts from SOURCE_ENABLED alone. With pictures still pending it changes nothing and returns
    // false, which NATIVEXFER() relies on between the pages of a batch.
    if (DWCURSTATE == SOURCE_ENABLED) {
        __DS(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, PTRUSERINTERFACE);
        if (DWCURSTATE == SOURCE_ENABLED) {
            __TRACE(QStringLiteral("TWAIN: DISABLEDS failed."));
        } else if (HWNDOWNER) {
            // The owner may be a widget inside a larger window; window() gives the top-level one,
            // which can be raised and activated.
            QWidget *window = HWNDOWNER->window();
            window->raise();
            window->activateWindow();
        }
    }
    return DWCURSTATE < SOURCE_ENABLED;
}

// Closes the source, disabling it first if necessary. With a transfer ready or running neither
// step applies and the result is false; DROPTOSTATE() is the way down from there. During a modal
// scan, the fall below SOURCE_ENABLED also ends the message loop.
bool KIVTWAIN::CLOSESOURCE()
{
    WRETURNCODE = TWRC_SUCCESS;
    if (DWCURSTATE == SOURCE_ENABLED)
        DISABLESOURCE();
    if (DWCURSTATE == SOURCE_OPEN) {
        __DS(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, PTRSOURCEID);
        if (DWCURSTATE == SOURCE_OPEN)
            __TRACE(QStringLiteral("TWAIN: CLOSEDS failed."));
    }
    return DWCURSTATE < SOURCE_OPEN;
}

bool KIVTWAIN::SHOWUI() const { return LSHOWUI; }
bool KIVTWAIN::setSHOWUI(bool show) { return LSHOWUI = show; }

// ---------------------------------------------------------------------------------------
// Acquisition

void KIVTWAIN::MODALACQUIRE()
{
    // Declared first and so destroyed last: the scan counts as running until the step down at the
    // end is over.
    const RunningScan running;
    // A shared copy of the flag, which stays readable after the session itself is gone.
    const std::shared_ptr<bool> alive = alive_;
    const uint32_t before = DWCURSTATE;
    if (BEGINACQUIRE() && *alive) {
        // The owner is guarded separately from the session, because either can go without the
        // other. If the session is destroyed but the window survives, it is still enabled again.
        const QPointer<QWidget> owner = HWNDOWNER;
        if (owner)
            owner->setEnabled(false);
        MODALEVENTLOOP();
        if (owner)
            owner->setEnabled(true);
    }
    // Brings the session back to its starting state: one that began in PRE_SESSION also closes the
    // manager and unloads the library.
    if (*alive)
        DROPTOSTATE(before);
}

// Climbs to SOURCE_ENABLED, skipping the steps the caller has already taken. A failure is reported
// to the owner as 0 (manager), 1 (source) or 2 (enabling), and the session drops back to where it
// began.
bool KIVTWAIN::BEGINACQUIRE()
{
    const uint32_t before = DWCURSTATE;
    const std::shared_ptr<bool> alive = alive_;
    bool ok = true;
    if (DWCURSTATE < SOURCE_MANAGER_OPEN && !OPENSOURCEMANAGER()) {
        __TRACE(QStringLiteral("unable to load or open Source Manager"));
        ONTWAINERROR(0);
        ok = false;
    }
    if (ok && DWCURSTATE < SOURCE_OPEN) {
        // The owner is asked once the source is open, the state in which SETCAPONEVALUE() and
        // SETIMAGELAYOUT() work, so the callback is the place for scan settings. A refusal is
        // treated like a source that would not open.
        const bool opened = OPENSOURCE(CSOURCENAME) && ONTWAINSOURCEOPEN();
        // The callback may have destroyed the session, so this test must come before any member is
        // used.
        if (!*alive)
            return false;
        if (!opened) {
            __TRACE(QStringLiteral("unable to open Datasource"));
            ONTWAINERROR(1);
            ok = false;
        }
    }
    if (ok && DWCURSTATE < SOURCE_ENABLED && !ENABLESOURCE()) {
        __TRACE(QStringLiteral("unable to enable Datasource"));
        ONTWAINERROR(2);
        ok = false;
    }
    if (!ok && *alive)
        DROPTOSTATE(before);
    return ok;
}

void KIVTWAIN::MODALEVENTLOOP()
{
    const std::shared_ptr<bool> alive = alive_;
    // An owner that goes away during the scan ends it: wake the loop so it notices.
    const QPointer<QWidget> owner = HWNDOWNER;
    // Tells a session that never had a window from one whose window has vanished; only the latter
    // ends the loop below.
    const bool hadOwner = owner;
    QMetaObject::Connection watch;
    if (owner)
        watch = QObject::connect(owner, &QObject::destroyed, &wakeModalLoop);
    // Tells the destructor that a loop may be blocked and needs waking.
    loopRunning_ = true;
    WindowMessage message;
    // The loop has no exit flag of its own: it ends when a message causes the source to be
    // disabled or closed, dropping the state.
    while (DWCURSTATE >= SOURCE_ENABLED) {
        if (!getMessage(message))
            break;   // WM_QUIT
        // The session can be destroyed while the wait for a message is in progress. The early
        // returns skip the tidying below because it writes to a member.
        if (!*alive)
            return;
        if (!TWAINDISPATCH(&message)) {
            if (!*alive)
                return;
            dispatchMessage(message);
        }
        if (!*alive)
            return;
        if (hadOwner && !owner)
            break;
    }
    loopRunning_ = false;
    QObject::disconnect(watch);
}

// Offers a window message to the source before the program sees it, and acts on what the source
// reports with it. True means the source consumed the message and the caller must not dispatch it.
bool KIVTWAIN::TWAINDISPATCH(WindowMessage *message)
{
    if (DWCURSTATE < SOURCE_ENABLED)
        return false;
    TW_EVENT event{message, MSG_NULL};
    __DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // Saved before the transfer or the close, since both make calls that overwrite WRETURNCODE.
    // They may also destroy the session, and returning a local touches no member.
    const bool taken = WRETURNCODE == TWRC_DSEVENT;
    if (event.TWMessage == MSG_XFERREADY)
        XFERREADY(message);
    else if (event.TWMessage == MSG_CLOSEDSREQ)
        CLOSESOURCE();
    return taken;
}

// Handles the messages already waiting, without blocking for new ones, while the source is
// enabled. One of them may announce another transfer, in which case XFERREADY() runs nested from
// here.
void KIVTWAIN::__FLUSHMESSAGEQUEUE()
{
    const std::shared_ptr<bool> alive = alive_;
    WindowMessage message;
    while (DWCURSTATE >= SOURCE_ENABLED && peekMessage(message)) {
        if (!*alive)
            return;
        if (message.message == WM_QUIT) {
            // Not ours to swallow: the modal loop ends on it.
            postQuitMessage();
            return;
        }
        if (!TWAINDISPATCH(&message)) {
            if (!*alive)
                return;
            dispatchMessage(message);
        }
        if (!*alive)
            return;
    }
}

// Fetches pictures until none is pending. For three pages the counts after the transfers are 2, 1
// and 0, so the state is TRANSFER_READY twice, repeating the loop, and then SOURCE_ENABLED or
// lower, ending it.
void KIVTWAIN::XFERREADY(WindowMessage *)
{
    if (DWCURSTATE != TRANSFER_READY) {
        failedPrecondition("( SELF:DWCURSTATE == TRANSFER_READY)", "KIVTWAIN:XFERREADY", 4);
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    for (;;) {
        NATIVEXFER();
        if (!*alive)
            return;
        if (DWCURSTATE > TRANSFER_READY) {
            DROPTOSTATE(SOURCE_ENABLED);
            return;
        }
        if (DWCURSTATE != TRANSFER_READY)
            return;
        if (lastXferFailed_) {
            // Asking again would get the same failure for ever: give up the pictures
            // still pending.
            CANCELXFERS();
            return;
        }
    }
}

// Fetches one picture in a fixed order: transfer, end of transfer, waiting messages, then the
// owner's callback. The owner thus gets the picture when the source has finished with it. Until
// the callback, this method owns the memory and frees it on the early exits.
bool KIVTWAIN::NATIVEXFER()
{
    lastXferFailed_ = false;
    TW_HANDLE handle = nullptr;
    __DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    // A cancelled transfer also reaches TRANSFERRING and so is not a failure. The flag tells
    // XFERREADY() that TRANSFER_READY here means "nothing was transferred", not "another picture
    // is waiting".
    lastXferFailed_ = DWCURSTATE != TRANSFERRING;
    // Only TWRC_XFERDONE delivers a picture, so the handle is discarded on other codes.
    if (WRETURNCODE != TWRC_XFERDONE) {
        handle = nullptr;
        __TRACE(QStringLiteral("NativeXfer failed."));
    }
    HGLOBAL dib = static_cast<HGLOBAL>(handle);
    if (DWCURSTATE < TRANSFER_READY) {
        failedPrecondition("( SELF:DWCURSTATE >= TRANSFER_READY)", "KIVTWAIN:NATIVEXFER", 15);
        globalFree(dib);
        return false;
    }
    // After a failed transfer the state is TRANSFER_READY; this then sends nothing and just traces
    // a warning.
    ENDXFER();
    if (DWCURSTATE != TRANSFER_READY && DWCURSTATE != SOURCE_ENABLED) {
        failedPrecondition("( (SELF:DWCURSTATE == TRANSFER_READY) .OR. (SELF:DWCURSTATE == SOURCE_ENABLED) )",
                           "KIVTWAIN:NATIVEXFER", 19);
        globalFree(dib);
        return false;
    }
    const std::shared_ptr<bool> alive = alive_;
    __FLUSHMESSAGEQUEUE();
    if (!*alive) {
        globalFree(dib);   // nobody is left to hand it to
        return false;
    }
    if (dib) {
        __TRACE(QStringLiteral("Calling DibReceived..."));
        ONTWAINDIBACQUIRE(dib);
        // The picture was delivered, so the result is true even though the session is gone.
        if (!*alive)
            return true;
    }
    // Without its own window the source gives the user no way to end the scan, so it is disabled
    // after the last picture, which ends the modal loop. While more are pending the state is
    // TRANSFER_READY and this has no effect.
    if (!LSHOWUI)
        DISABLESOURCE();
    return dib != nullptr;
}

// Confirms the end of a transfer. The reply's count of remaining pictures lands in
// PTRPENDINGXFERS, from which __DS picks the next state.
bool KIVTWAIN::ENDXFER()
{
    if (DWCURSTATE == TRANSFERRING) {
        __DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, PTRPENDINGXFERS);
        if (DWCURSTATE == TRANSFERRING)
            __TRACE(QStringLiteral("EndXfer failed."));
    } else {
        __TRACE(QStringLiteral("**WARNING** EndXfer in wrong state."));
    }
    return DWCURSTATE < TRANSFERRING;
}

// Discards the pictures not yet fetched. From TRANSFERRING with 3 left, ENDXFER() leads to
// TRANSFER_READY and the reset then to SOURCE_ENABLED. With none left, the first step gets there
// and the reset is not sent.
bool KIVTWAIN::CANCELXFERS()
{
    ENDXFER();
    if (DWCURSTATE == TRANSFER_READY) {
        __DS(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, PTRPENDINGXFERS);
        if (DWCURSTATE == TRANSFER_READY)
            __TRACE(QStringLiteral("CancelXfers failed."));
    }
    return DWCURSTATE < TRANSFER_READY;
}

uint16_t KIVTWAIN::XFERMODE() const { return WXFERMODE; }

// The argument is ignored and the mode stays native, the one transfer that XFERREADY() carries
// out.
uint16_t KIVTWAIN::setXFERMODE(uint16_t)
{
    WXFERMODE = TWSX_NATIVE;
    return WXFERMODE;
}

// The count is returned as signed, so 65535 comes out as -1.
int16_t KIVTWAIN::PENDINGCOUNT() const { return PTRPENDINGXFERS ? int16_t(PTRPENDINGXFERS->Count) : int16_t(0); }

// Writes a picture as a BMP file: the memory block already holds the header, colour table and
// pixels, and only the 14-byte file header has to go in front. The block is locked for the
// duration but not freed; it stays with the caller.
bool KIVTWAIN::SAVENATIVE(HGLOBAL dib, const QString &fileName)
{
    const auto *bytes = static_cast<const uint8_t *>(globalLock(dib));
    if (!bytes) {
        __TRACE(QStringLiteral("Error locking bitmap into memory for KivTwain.") + QString::number(101));
        ONTWAINERROR(101);
        return false;
    }
    const std::size_t size = globalSize(dib);
    // Reads a little-endian number, giving 0 for a field that lies past the end of the block, so a
    // truncated header is not read beyond its memory.
    auto read = [&](std::size_t at, std::size_t width) {
        uint32_t v = 0;
        if (at + width <= size)
            std::memcpy(&v, bytes + at, width);
        return v;
    };
    const uint32_t headerSize = read(0, 4);
    const uint32_t bitCount = read(14, 2);
    uint32_t colours = read(32, 4);
    // A colour count of 0 in the header means the full table for the bit depth, and no table above
    // 8 bits.
    if (colours == 0)
        colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    uint8_t header[14] = {'B', 'M'};
    const uint32_t fileSize = uint32_t(std::min<std::size_t>(14 + size, UINT32_MAX));
    // Where the pixels begin: with a 40-byte header, 8-bit pictures give 14 + 40 + 4 * 256 = 1078,
    // and 24-bit ones without a table give 54.
    const uint32_t offBits = 14 + headerSize + 4 * colours;
    // Copied bytewise because the fields sit at unaligned offsets. Bytes 6 to 9 are reserved and
    // stay zero.
    std::memcpy(header + 2, &fileSize, 4);
    std::memcpy(header + 10, &offBits, 4);
    const bool written = platform::FWriteWhole(fileName, {{header, sizeof header}, {bytes, size}});
    globalUnlock(dib);
    if (!written) {
        __TRACE(QStringLiteral("Error Creating File for KivTwain.") + QString::number(102));
        ONTWAINERROR(102);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Capabilities

uint16_t KIVTWAIN::__GETSIZEOF(uint16_t itemType)
{
    // Bytes per item, indexed by TWAIN item type. An unknown type gives 0, which GETCAPCURRENT()
    // treats as unreadable.
    static const uint16_t sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
    return itemType < 13 ? sizes[itemType] : 0;
}

bool KIVTWAIN::__COMPARETYPE(uint16_t a, uint16_t b)
{
    if (a == b)
        return true;
    // The plain integer types match by size, so a signed and an unsigned 16-bit value are
    // interchangeable. Types above them match only themselves: a TWTY_BOOL is not taken for a
    // TWTY_UINT16, although both have 2 bytes.
    return a <= TWTY_UINT32 && b <= TWTY_UINT32 && __GETSIZEOF(a) == __GETSIZEOF(b);
}

// Scales to 65536ths and splits the result into halves: 1.5 becomes 98304, or 0x18000, so Whole is
// 1 and Frac 0x8000, packed as 0x80000001 in the layout of packFix32.
uint32_t KIVTWAIN::__TOFIX32(double value)
{
    // Beyond Whole's range the value saturates rather than wrapping round.
    const double scaled = value * 65536.0 + 0.5;
    // Converting a NaN or an out-of-range double to an integer is undefined, so these are settled
    // first: NaN becomes 0, and 1000000 becomes the largest value, just under 32768.
    const int32_t n = std::isnan(scaled)            ? 0
                      : scaled >= double(INT32_MAX) ? INT32_MAX
                      : scaled <= double(INT32_MIN) ? INT32_MIN
                                                    : int32_t(scaled);
    const auto whole = uint16_t(uint32_t(n >> 16) & 0xffff);
    const auto frac = uint16_t(uint32_t(n) & 0xffff);
    return uint32_t(whole) | (uint32_t(frac) << 16);
}

double KIVTWAIN::__FIX32TOREAL8(uint32_t fix32)
{
    const auto whole = int16_t(uint16_t(fix32 & 0xffff));
    const uint32_t frac = fix32 >> 16;
    // Whole is signed and Frac counts upwards from it: -0.25 is stored as Whole -1 and Frac 49152,
    // and -65536 + 49152 = -16384, which divided by 65536 is -0.25.
    const auto joined = int32_t(uint32_t(int32_t(whole)) * 65536u + frac);
    return double(joined) / 65536.0;
}

// An inch is 0.0254 m, so 300 dpi gives about 11811.52. The added half makes a later cut to a
// whole number round to the nearest, here 11811.
double KIVTWAIN::CONVERT_DPI2PPM(double dpi) const { return dpi / 0.0254 + 0.5; }
double KIVTWAIN::CONVERT_PPM2DPI(double ppm) const { return ppm * 0.0254; }

// Reads the current value of a capability into out, which must have room for one item of itemType.
// On false, out is left untouched. The source chooses the container, so both a single value and an
// enumeration are understood; other kinds give false.
bool KIVTWAIN::GETCAPCURRENT(uint16_t cap, uint16_t itemType, void *out)
{
    if (DWCURSTATE < SOURCE_OPEN) {
        __TRACE(QStringLiteral("Error : ") + QString::number(3));
        return false;
    }
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, nullptr};
    bool result = false;
    if (__DS(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability) && capability.hContainer) {
        auto container = static_cast<HGLOBAL>(capability.hContainer);
        const std::size_t size = globalSize(container);
        const std::size_t itemSize = __GETSIZEOF(itemType);
        if (const auto *bytes = static_cast<const uint8_t *>(globalLock(container))) {
            // Every read stays inside the block, whatever the source's header claims.
            if (capability.ConType == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
                TW_ENUMERATION head;
                // Copies the fixed part, without the item list, so that the fields can be read
                // whatever the block's alignment.
                std::memcpy(&head, bytes, offsetof(TW_ENUMERATION, ItemList));
                // For 2-byte items and a current index of 2, the value lies 4 bytes into the list.
                const std::size_t at = offsetof(TW_ENUMERATION, ItemList) + std::size_t(head.CurrentIndex) * itemSize;
                if (head.CurrentIndex < head.NumItems && __COMPARETYPE(head.ItemType, itemType) && itemSize > 0
                    && at + itemSize <= size) {
                    std::memcpy(out, bytes + at, itemSize);
                    result = true;
                }
            } else if (capability.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
                TW_ONEVALUE one;
                std::memcpy(&one, bytes, sizeof one);
                const std::size_t at = offsetof(TW_ONEVALUE, Item);
                if (__COMPARETYPE(one.ItemType, itemType) && itemSize > 0 && at + itemSize <= size) {
                    std::memcpy(out, bytes + at, itemSize);
                    result = true;
                }
            }
            globalUnlock(container);
        }
        // The source allocated the container, but under TWAIN the application frees it, whether or
        // not the value could be used.
        globalFree(container);
    } else if (capability.hContainer) {
        // A call counted as failed may still have left a container behind.
        globalFree(static_cast<HGLOBAL>(capability.hContainer));
    }
    return result;
}

// These four fix the type for callers. Since integer types match by size, WORD also reads a value
// the source declares as signed 16-bit, and so on.
bool KIVTWAIN::GETCAPCURRENT_DWORD(uint16_t cap, uint32_t *out) { return GETCAPCURRENT(cap, TWTY_UINT32, out); }
bool KIVTWAIN::GETCAPCURRENT_SHORT(uint16_t cap, int16_t *out) { return GETCAPCURRENT(cap, TWTY_INT16, out); }
bool KIVTWAIN::GETCAPCURRENT_LONG(uint16_t cap, int32_t *out) { return GETCAPCURRENT(cap, TWTY_INT32, out); }
bool KIVTWAIN::GETCAPCURRENT_WORD(uint16_t cap, uint16_t *out) { return GETCAPCURRENT(cap, TWTY_UINT16, out); }

// Sets a capability to a single value, possible only while the source is open and not yet enabled.
// The value travels in 32 bits whatever its type. The result is true only for TWRC_SUCCESS: a
// source that answers TWRC_CHECKSTATUS, having settled for another value, gives false.
bool KIVTWAIN::SETCAPONEVALUE(uint16_t cap, uint16_t itemType, uint32_t value)
{
    if (DWCURSTATE != SOURCE_OPEN) {
        __TRACE(QStringLiteral("Error ") + QString::number(3));
        ONTWAINERROR(3);
        return false;
    }
    HGLOBAL container = globalAlloc(sizeof(TW_ONEVALUE));
    void *bytes = container ? globalLock(container) : nullptr;
    if (!bytes) {
        globalFree(container);
        __TRACE(QStringLiteral("Cannot Allocate Global Memory for TWAIN.") + QString::number(100));
        ONTWAINERROR(100);
        return false;
    }
    const TW_ONEVALUE one{itemType, value};
    std::memcpy(bytes, &one, sizeof one);
    globalUnlock(container);
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, container};
    const bool result = __DS(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    // For a set request the container belongs to the application, so it is freed whatever the
    // source answered.
    globalFree(container);
    return result;
}

bool KIVTWAIN::SETCAPONEVALUE_FIX32(uint16_t cap, uint32_t fix32) { return SETCAPONEVALUE(cap, TWTY_FIX32, fix32); }
bool KIVTWAIN::SETCAPFIX32(uint16_t cap, double value) { return SETCAPONEVALUE_FIX32(cap, __TOFIX32(value)); }

bool KIVTWAIN::GETIMAGELAYOUT(double *left, double *top, double *width, double *height)
{
    TW_IMAGELAYOUT layout{};
    const bool result = __DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
    double l = 0, t = 0, w = 0, h = 0;
    if (result) {
        l = __FIX32TOREAL8(packFix32(layout.Frame.Left));
        t = __FIX32TOREAL8(packFix32(layout.Frame.Top));
        w = __FIX32TOREAL8(packFix32(layout.Frame.Right)) - l;
        h = __FIX32TOREAL8(packFix32(layout.Frame.Bottom)) - t;
    }
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return result;
}

bool KIVTWAIN::SETIMAGELAYOUT(double left, double top, double width, double height)
{
    // __DS would let this through in higher states too, so the stricter rule is enforced here.
    if (DWCURSTATE != SOURCE_OPEN) {
        __TRACE(QStringLiteral("capability set outside state 4 (SOURCE_OPEN)"));
        ONTWAINERROR(3);
        return false;
    }
    TW_IMAGELAYOUT layout{};
    layout.Frame.Left = unpackFix32(__TOFIX32(left));
    layout.Frame.Top = unpackFix32(__TOFIX32(top));
    // TWAIN wants the right and bottom edges, so the size is added to the position before
    // conversion.
    layout.Frame.Right = unpackFix32(__TOFIX32(left + width));
    layout.Frame.Bottom = unpackFix32(__TOFIX32(top + height));
    return __DS(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

// --- scanner properties ---------------------------------------------------------------

namespace {
// Reads through the given getter and falls back to zero when it fails. A caller cannot tell that
// zero from a real one; for units, 0 is also the code for inches.
template <typename T>
T readOr(KIVTWAIN &session, bool (KIVTWAIN::*get)(uint16_t, T *), uint16_t cap)
{
    T value{};
    (session.*get)(cap, &value);
    return value;
}
} // namespace

uint16_t KIVTWAIN::CURRENTUNITS() { return readOr(*this, &KIVTWAIN::GETCAPCURRENT_WORD, ICAP_UNITS); }

// Writes and then reads back, so the result is what the source now uses, which may differ from the
// request. The setters for pixel type, pixel depth and the two resolutions work the same way.
uint16_t KIVTWAIN::setCURRENTUNITS(uint16_t units)
{
    SETCAPONEVALUE(ICAP_UNITS, TWTY_UINT16, units);
    return CURRENTUNITS();
}

uint16_t KIVTWAIN::PIXELTYPE() { return readOr(*this, &KIVTWAIN::GETCAPCURRENT_WORD, ICAP_PIXELTYPE); }

uint16_t KIVTWAIN::setPIXELTYPE(uint16_t type)
{
    SETCAPONEVALUE(ICAP_PIXELTYPE, TWTY_UINT16, type);
    return PIXELTYPE();
}

uint16_t KIVTWAIN::PIXELDEPTH() { return readOr(*this, &KIVTWAIN::GETCAPCURRENT_WORD, ICAP_BITDEPTH); }

uint16_t KIVTWAIN::setPIXELDEPTH(uint16_t depth)
{
    SETCAPONEVALUE(ICAP_BITDEPTH, TWTY_UINT16, depth);
    return PIXELDEPTH();
}

// Gives 0.0 when the capability cannot be read, so a resolution of 0 means unknown.
double KIVTWAIN::readFix32(uint16_t cap)
{
    uint32_t value = 0;
    return GETCAPCURRENT(cap, TWTY_FIX32, &value) ? __FIX32TOREAL8(value) : 0.0;
}

double KIVTWAIN::XRESOLUTION() { return readFix32(ICAP_XRESOLUTION); }

double KIVTWAIN::setXRESOLUTION(double dpi)
{
    SETCAPFIX32(ICAP_XRESOLUTION, dpi);
    return XRESOLUTION();
}

double KIVTWAIN::YRESOLUTION() { return readFix32(ICAP_YRESOLUTION); }

double KIVTWAIN::setYRESOLUTION(double dpi)
{
    SETCAPFIX32(ICAP_YRESOLUTION, dpi);
    return YRESOLUTION();
}

// Returns the requested value, not what the source accepted; XRESOLUTION() and YRESOLUTION() tell
// that.
double KIVTWAIN::setRESOLUTION(double dpi)
{
    setXRESOLUTION(dpi);
    setYRESOLUTION(dpi);
    return dpi;
}

double KIVTWAIN::CONTRAST() { return readFix32(ICAP_CONTRAST); }
// Unlike the resolution setters this does not read back: it returns the value if the source
// accepted it and 0.0 if not, so setting 0 gives the same answer either way. setBRIGHTNESS() does
// the same.
double KIVTWAIN::setCONTRAST(double value) { return SETCAPFIX32(ICAP_CONTRAST, value) ? value : 0.0; }
double KIVTWAIN::BRIGHTNESS() { return readFix32(ICAP_BRIGHTNESS); }
double KIVTWAIN::setBRIGHTNESS(double value) { return SETCAPFIX32(ICAP_BRIGHTNESS, value) ? value : 0.0; }
double KIVTWAIN::PHYSICALWIDTH() { return readFix32(ICAP_PHYSICALWIDTH); }
double KIVTWAIN::PHYSICALHEIGHT() { return readFix32(ICAP_PHYSICALHEIGHT); }

int16_t KIVTWAIN::XFERCOUNT() { return readOr(*this, &KIVTWAIN::GETCAPCURRENT_SHORT, CAP_XFERCOUNT); }

int16_t KIVTWAIN::setXFERCOUNT(int16_t count)
{
    // The cast keeps a negative count within 16 bits: -1, which in TWAIN means any number of
    // pictures, is sent as 0x0000FFFF. A refused count returns 0.
    return SETCAPONEVALUE(CAP_XFERCOUNT, TWTY_INT16, uint16_t(count)) ? count : int16_t(0);
}

namespace {
// False covers a failed read as well as a real "off", and a value other than 1 is not taken as
// true.
bool readBool(KIVTWAIN &session, uint16_t cap)
{
    uint16_t value = 0;
    return session.GETCAPCURRENT(cap, TWTY_BOOL, &value) && value == 1;
}
} // namespace

bool KIVTWAIN::AUTOFEED() { return readBool(*this, CAP_AUTOFEED); }

// Returns the request whether or not the source accepted it; AUTOFEED() tells what is in force.
// setFEEDERENABLED() and FEEDERENABLED() are paired likewise.
bool KIVTWAIN::setAUTOFEED(bool on)
{
    SETCAPONEVALUE(CAP_AUTOFEED, TWTY_BOOL, on ? 1 : 0);
    return on;
}

bool KIVTWAIN::FEEDERENABLED() { return readBool(*this, CAP_FEEDERENABLED); }

bool KIVTWAIN::setFEEDERENABLED(bool on)
{
    SETCAPONEVALUE(CAP_FEEDERENABLED, TWTY_BOOL, on ? 1 : 0);
    return on;
}

} // namespace images
