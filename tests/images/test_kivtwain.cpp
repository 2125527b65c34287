// The scan session's states, its calls into the source manager, stepping down, the
// codes and their names, the owner and its callbacks, the source manager and data
// source operations, against a scripted source manager.
#include <QtTest>

#include "images/Kivtwain.h"
#include "images/twain/MessageQueue.h"
#include "support_twain.h"

using namespace images;
using namespace images::twain;
using testsupport::KivtwainProbe;
using testsupport::ScriptedTwain;
using testsupport::TwainOwner;
using testsupport::TwainTrace;

namespace {

// Brings the session up to the state through the session's own operations.
void raiseTo(KivtwainProbe &s, ScriptedTwain &twain, uint32_t state)
{
    // The checks add up: raising to 5 runs the steps for 2, 3, 4 and 5 in that order, because each
    // operation needs the state the one before it reached. State 1 runs none of them, as a new
    // session is already there. A QVERIFY that fails returns from this helper alone, so a caller
    // that must stop has to ask QTest::currentTestFailed() afterwards.
    if (state >= 2)
        QVERIFY(s.ISTWAINAVAILABLE());
    if (state >= 3)
        QVERIFY(s.OPENSOURCEMANAGER());
    if (state >= 4)
        QVERIFY(s.OPENDEFAULTSOURCE());
    if (state >= 5)
        QVERIFY(s.ENABLESOURCE());
    // State 6 has no operation of its own to call. The source announces a ready image through a
    // window message, so one is built on the stack and offered to the session directly, without
    // going through the message queue.
    if (state >= 6) {
        WindowMessage message{nullptr, ScriptedTwain::XFERREADY_MESSAGE, 0, 0};
        TW_EVENT event{&message, MSG_NULL};
        QVERIFY(s.__DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event));
    }
    // State 7 needs a finished transfer, so one image is queued before asking for it. The handle
    // that comes back belongs to the caller and is freed here, which keeps the block counts of the
    // leak checks balanced.
    if (state >= 7) {
        twain.queueImages(1);
        TW_HANDLE handle = nullptr;
        QVERIFY(s.__DS(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle));
        globalFree(static_cast<HGLOBAL>(handle));
    }
    QCOMPARE(s.STATE(), state);
}

// Joins the three numbers in decimal so that expected calls can be compared with what the scripted
// source recorded. Enabling a source, for example, gives "1/9/1282".
QString trip(uint32_t dg, uint16_t dat, uint16_t msg) { return QStringLiteral("%1/%2/%3").arg(dg).arg(dat).arg(msg); }

// A quiet source: it posts nothing by itself.
void quiet(ScriptedTwain &twain)
{
    // With both switched off a session stays in the state a test put it in, and the move to 6
    // happens just where the test offers the event. The tests that run MODALACQUIRE leave the
    // source at its defaults.
    twain.announceOnEnable(false);
    twain.closeAfterImages(false);
}

} // namespace

// An owner without the state callback and without the picture callback.
class PictureOnlyOwner : public QWidget
{
    Q_OBJECT
public:
    // Counts deliveries, so a test can tell that each queued image arrived.
    int pictures = 0;
    // Q_INVOKABLE puts the method in the meta-object, where it can be found by name at run time.
    // The handle arrives as a plain integer and ownership comes with it, so the callback has to
    // free the block.
    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib)
    {
        ++pictures;
        globalFree(reinterpret_cast<HGLOBAL>(hDib));
    }
};

// Lacks ONTWAINDIBACQUIRE, so a picture delivered to this owner has no taker and the session has
// to deal with the block itself.
class StatesOnlyOwner : public QWidget
{
    Q_OBJECT
public:
    // Keeps the reported states in order of arrival, so that a test can look at the last one.
    std::vector<uint> states;
    Q_INVOKABLE void ONTWAINSTATECHANGE(uint state) { states.push_back(state); }
};

// Has callbacks of the right names but not a window: never taken as owner.
class NotAWindow : public QObject
{
    Q_OBJECT
public:
    // Must stay 0: a rise would mean that the session called an object it had refused as owner.
    int calls = 0;
    Q_INVOKABLE void ONTWAINSTATECHANGE(uint) { ++calls; }
};

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// and the suffix _data. In each test the ScriptedTwain is declared before the session, so the
// session is destroyed first and can still call the scripted source while it steps down. Keep that
// order in new tests.
class KivtwainTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and again before each data row, so a message left over from one
    // session cannot reach the next.
    void init() { clearMessages(); }

    // Building a session must cost nothing: the library is loaded on first use, not in the
    // constructor. The checks on calls and loads come last so that they also cover the getters
    // asked before them.
    void newSessionAsksNothing()
    {
        ScriptedTwain twain;
        TwainOwner owner;
        KivtwainProbe s(&owner);
        QCOMPARE(s.STATE(), uint32_t(1));
        QCOMPARE(s.OWNER(), &owner);
        QCOMPARE(s.ERRORCODE(), uint16_t(0));
        QCOMPARE(s.ERRORSTRING(), QStringLiteral("TWRC_SUCCESS"));
        QCOMPARE(s.SOURCENAME(), QString());
        QVERIFY(s.SHOWUI());
        QCOMPARE(s.XFERMODE(), uint16_t(0));
        // In state 1 there is nobody to ask for a condition code, so the session answers with the
        // sequence error by itself. The empty call list below proves that no query was sent.
        QCOMPARE(s.CONDITIONCODE(), int16_t(11));
        QCOMPARE(s.CONDITIONSTRING(), QStringLiteral("TWCC_SEQERROR"));
        QVERIFY(twain.calls().empty());
        QCOMPARE(twain.loads(), 0);
    }

    // A QObject that is not a widget is turned down both by the constructor and by setOWNER, even
    // though it has a callback with the right name.
    void onlyAWindowIsTakenAsOwner()
    {
        ScriptedTwain twain;
        NotAWindow object;
        KIVTWAIN s(&object);
        QCOMPARE(s.OWNER(), nullptr);
        TwainOwner owner;
        QCOMPARE(s.setOWNER(&owner), &owner);
        // setOWNER returns the owner in force after the call. A refused object therefore does not
        // clear the previous owner but leaves it in place and gets it back as the answer.
        QCOMPARE(s.setOWNER(&object), &owner);
        QVERIFY(s.ISTWAINAVAILABLE());
        QCOMPARE(object.calls, 0);
        // Just the step to 2 is recorded. The change to state 1 happened in the constructor,
        // before this owner was set.
        QCOMPARE(owner.states, std::vector<uint>{2});
        // The owner's window is the source manager's parent.
        QVERIFY(s.OPENSOURCEMANAGER());
        QCOMPARE(twain.parentWindow(), &owner);
    }

    // The rows differ in how far loading gets. The number of trace lines and of unloads shows at
    // which step it stopped.
    void loadingTheSourceManager_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("traces");
        QTest::addColumn<int>("unloads");
        QTest::newRow("there") << int(ScriptedTwain::Library::Present) << true
                               << QStringList{"KIVTWAIN : State 1:PRE_SESSION -> 2:SOURCE_MANAGER_LOADED"} << 0;
        // A library that cannot be found writes a line of its own before the general failure line,
        // while one that is found but does not load writes the general line alone.
        QTest::newRow("missing") << int(ScriptedTwain::Library::Missing) << false
                                 << QStringList{"KIVTWAIN : Error Loading Library.",
                                                "KIVTWAIN : LoadSourceManager() Failed."}
                                 << 0;
        QTest::newRow("does not load") << int(ScriptedTwain::Library::DoesNotLoad) << false
                                       << QStringList{"KIVTWAIN : LoadSourceManager() Failed."} << 0;
        // Here the library did load and just the entry point is absent, so it has to be released
        // again. This is the one failing row that expects an unload.
        QTest::newRow("no entry point") << int(ScriptedTwain::Library::NoEntryPoint) << false
                                        << QStringList{"KIVTWAIN : GetProcAddress() Failed.",
                                                       "KIVTWAIN : LoadSourceManager() Failed."}
                                        << 1;
    }

    void loadingTheSourceManager()
    {
        QFETCH(int, library);
        QFETCH(bool, loaded);
        QFETCH(QStringList, traces);
        QFETCH(int, unloads);
        ScriptedTwain twain{ScriptedTwain::Library(library)};
        TwainTrace trace;
        KivtwainProbe s;
        // The trace was active when the session was built, so it already holds the line for the
        // step to state 1. Clearing it leaves just what loading writes.
        trace.clear();
        QCOMPARE(s.ISTWAINAVAILABLE(), loaded);
        QCOMPARE(s.STATE(), loaded ? uint32_t(2) : uint32_t(1));
        QCOMPARE(trace.lines(), traces);
        // Checked before the second request, because another failed attempt may load and release
        // the library once more.
        QCOMPARE(twain.unloads(), unloads);
        // Asking again tries again (or, once loaded, answers at once).
        trace.clear();
        QCOMPARE(s.ISTWAINAVAILABLE(), loaded);
        QCOMPARE(trace.lines(), loaded ? QStringList() : traces);
        QVERIFY(twain.calls().empty());
        if (loaded) {
            // A loaded session can be unloaded by hand from state 2. That brings it back to 1 with
            // exactly one release of the library.
            QVERIFY(s.__UNLOADSOURCEMANAGER());
            QCOMPARE(s.STATE(), uint32_t(1));
            QCOMPARE(twain.unloads(), 1);
        }
    }

    // Unloading counts as done when nothing is loaded, so it answers true in state 1. With the
    // source manager open it is refused, since the library's code is still needed to close the
    // manager; both the state and the library stay as they were.
    void unloadingOnlyFromStateTwo()
    {
        ScriptedTwain twain;
        quiet(twain);
        KivtwainProbe s;
        QVERIFY(s.__UNLOADSOURCEMANAGER());   // already unloaded
        raiseTo(s, twain, 3);
        QVERIFY(!s.__UNLOADSOURCEMANAGER());
        QCOMPARE(s.STATE(), uint32_t(3));
        QCOMPARE(twain.unloads(), 0);
    }

    // Each row is one call made in a known state: where the session starts, which entry it goes
    // through, the three numbers of the call, the forced answer and pending count, and then the
    // state and result to expect. To cover a new transition, add a row here; stateTable() needs a
    // change only if the call takes another kind of data block.
    void stateTable_data()
    {
        QTest::addColumn<uint>("from");
        QTest::addColumn<bool>("viaSourceManager");
        QTest::addColumn<uint>("dg");
        QTest::addColumn<uint>("dat");
        QTest::addColumn<uint>("msg");
        QTest::addColumn<int>("scripted");   // the answer forced, -1: the source's own
        QTest::addColumn<int>("pending");    // the count the end of transfer reports, -1: none
        QTest::addColumn<uint>("to");
        QTest::addColumn<bool>("result");

        // Writes the columns in the order they were declared above. Its parameter types also turn
        // the constants into the exact column types, which QTest checks at run time and does not
        // convert.
        auto row = [](const char *name, uint from, bool sm, uint dg, uint dat, uint msg, int scripted, int pending,
                      uint to, bool result) {
            QTest::newRow(name) << from << sm << dg << dat << msg << scripted << pending << to << result;
        };
        row("open manager", 2, true, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, -1, -1, 3, true);
        // The common pattern for a failure: the answer is false and the state does not move. The
        // rows for ending a transfer are the exception.
        row("open manager fails", 2, true, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE, -1, 2, false);
        row("close manager", 3, true, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, -1, -1, 2, true);
        row("close manager fails", 3, true, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, TWRC_FAILURE, -1, 3, false);
        row("open source", 3, true, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, -1, -1, 4, true);
        row("open source fails", 3, true, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE, -1, 3, false);
        // A call that is not tied to a transition succeeds and leaves the state alone.
        row("other manager call", 3, true, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, -1, -1, 3, true);
        row("close source", 4, false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, -1, -1, 3, true);
        row("close source fails", 4, false, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, TWRC_FAILURE, -1, 4, false);
        row("enable", 4, false, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, -1, -1, 5, true);
        // For enabling, "check status" counts as success: the source is enabled, so the session
        // must go to 5 or it would later skip disabling it.
        row("enable, check status", 4, false, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_CHECKSTATUS, -1, 5,
            true);
        row("enable fails", 4, false, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE, -1, 4, false);
        row("disable", 5, false, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, -1, -1, 4, true);
        row("disable fails", 5, false, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TWRC_FAILURE, -1, 5, false);
        row("transfer done", 6, false, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, -1, -1, 7, true);
        // A cancelled transfer answers false but still moves to 7, because the source then waits
        // for the end of that transfer. A failed one stays in 6.
        row("transfer cancelled", 6, false, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_CANCEL, -1, 7, false);
        row("transfer fails", 6, false, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_FAILURE, -1, 6, false);
        // The native transfer reports completion with TWRC_XFERDONE. A plain TWRC_SUCCESS gives
        // true but does not mean that an image was handed over, so the session stays in 6.
        row("transfer success", 6, false, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, TWRC_SUCCESS, -1, 6, true);
        // The count the source writes back decides where the session goes: 0 means no more images
        // and leads to 5, while 3 leads to 6, ready for the next one.
        row("end transfer, none pending", 7, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, -1, 0, 5, true);
        row("end transfer, 3 pending", 7, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, -1, 3, 6, true);
        // 65535 is -1 read as a 16-bit number, the source's way of saying that more images follow
        // but it cannot tell how many. It is treated like any other count above zero.
        row("end transfer, unknown number", 7, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, -1, 65535, 6, true);
        // Unlike other failures, a failed end of transfer still drops the session to 5, from 6 as
        // well as from 7. In 5 it has nowhere to go and stays.
        row("end transfer fails", 7, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, -1, 5, false);
        row("end transfer fails in 6", 6, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, -1, 5,
            false);
        row("end transfer fails in 5", 5, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TWRC_FAILURE, -1, 5,
            false);
        row("reset", 6, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, -1, -1, 5, true);
        // A failed reset keeps the session in 6, whereas a failed end of transfer in the same
        // state goes to 5. The two must not be handled alike.
        row("reset fails", 6, false, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TWRC_FAILURE, -1, 6, false);
    }

    void stateTable()
    {
        QFETCH(uint, from);
        QFETCH(bool, viaSourceManager);
        QFETCH(uint, dg);
        QFETCH(uint, dat);
        QFETCH(uint, msg);
        QFETCH(int, scripted);
        QFETCH(int, pending);
        QFETCH(uint, to);
        QFETCH(bool, result);
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        KivtwainProbe s(&owner);
        raiseTo(s, twain, from);
        // raiseTo() can only return from itself when a check fails. Without this test the row
        // would go on from the wrong state and report misleading errors.
        if (QTest::currentTestFailed())
            return;
        // Set after raising the session, since an answer forced earlier could be used up by the
        // same call on the way up.
        if (scripted >= 0)
            twain.answer(dg, uint16_t(dat), uint16_t(msg), uint16_t(scripted));
        if (pending >= 0)
            twain.pendingCounts({uint16_t(pending)});
        // A transfer left to the source's own answer needs an image to deliver. Rows that force
        // the answer do without one.
        if (dat == DAT_IMAGENATIVEXFER && scripted < 0)
            twain.queueImages(1);
        // Drops the states reported on the way up, so that just the call under test is left to
        // compare. An image transfer reports its state even when that stays 6, as the rows
        // "transfer fails" and "transfer success" show.
        owner.states.clear();

        // One block of each kind is prepared and data is pointed at the one the call expects. The
        // identity is the default, which covers the calls that open, close or look up a source.
        TW_IDENTITY identity{};
        TW_USERINTERFACE ui{1, 0, &owner};
        TW_PENDINGXFERS pendingBlock{};
        TW_HANDLE handle = nullptr;
        // Opening and closing the manager take the address of the window pointer, not the pointer
        // itself, hence this separate variable.
        void *parent = &owner;
        void *data = &identity;
        if (dat == DAT_PARENT)
            data = &parent;
        else if (dat == DAT_USERINTERFACE)
            data = &ui;
        else if (dat == DAT_PENDINGXFERS)
            data = &pendingBlock;
        else if (dat == DAT_IMAGENATIVEXFER)
            data = &handle;
        const bool answered = viaSourceManager ? s.__SM(dg, uint16_t(dat), uint16_t(msg), data)
                                               : s.__DS(dg, uint16_t(dat), uint16_t(msg), data);
        // A delivered image belongs to the caller, so its block is returned here before a failing
        // check can leave the test.
        globalFree(static_cast<HGLOBAL>(handle));
        QCOMPARE(answered, result);
        QCOMPARE(s.STATE(), uint32_t(to));
        // Every change of state, and only a change, reaches the owner once; a failed end
        // of transfer in state 5 reports no change.
        if (to != from || dat == DAT_IMAGENATIVEXFER || (dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER && from > 5))
            QCOMPARE(owner.states, std::vector<uint>{to});
        else
            QVERIFY(owner.states.empty());
        // After a failed call the session may ask for the condition code by itself, which puts a
        // status query at the end of the list. In that case the call under test is the one before
        // it.
        const ScriptedTwain::Call &last = twain.calls().back().dat == DAT_STATUS
                                              ? twain.calls()[twain.calls().size() - 2]
                                              : twain.calls().back();
        // Shows that __SM addresses the manager itself and __DS the opened source.
        QCOMPARE(last.toSource, !viaSourceManager);
        if (pending >= 0)
            QCOMPARE(pendingBlock.Count, uint16_t(pending));
    }

    // Covers a message that raises the state, one that lowers it and one that is not meant for the
    // source at all.
    void eventsOfferedToTheSource_data()
    {
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("message");
        QTest::addColumn<uint>("to");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<uint>("twMessage");
        QTest::newRow("transfer ready") << 5u << uint(ScriptedTwain::XFERREADY_MESSAGE) << 6u << true
                                        << uint(MSG_XFERREADY);
        // A close request takes the session from 6 back to 5 but does not disable the source. The
        // step to 4 is left to whoever handles the request.
        QTest::newRow("close request") << 6u << uint(ScriptedTwain::CLOSEREQ_MESSAGE) << 5u << true
                                       << uint(MSG_CLOSEDSREQ);
        // A foreign message is answered with false and no TWAIN message, so a message loop knows
        // it still has to dispatch it.
        QTest::newRow("someone else's") << 5u << uint(WM_USER + 1) << 5u << false << uint(MSG_NULL);
    }

    void eventsOfferedToTheSource()
    {
        QFETCH(uint, from);
        QFETCH(uint, message);
        QFETCH(uint, to);
        QFETCH(bool, taken);
        QFETCH(uint, twMessage);
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        KivtwainProbe s;
        raiseTo(s, twain, from);
        trace.clear();
        // The window message is handed over directly and the event points to it, so it must
        // outlive the call.
        WindowMessage posted{nullptr, message, 0, 0};
        TW_EVENT event{&posted, MSG_NULL};
        QCOMPARE(s.__DS(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), taken);
        QCOMPARE(event.TWMessage, uint16_t(twMessage));
        QCOMPARE(s.STATE(), uint32_t(to));
        // Events write no call line of their own.
        for (const QString &line : trace.lines())
            QVERIFY2(!line.contains(QStringLiteral("DS(")), qPrintable(line));
        // The two messages from the source are logged by name. They are looked for among the lines
        // rather than compared with the whole trace, because the change of state is logged too.
        if (twMessage == MSG_XFERREADY)
            QVERIFY(trace.lines().contains(QStringLiteral("KIVTWAIN : received MSG_XFERREADY")));
        if (twMessage == MSG_CLOSEDSREQ)
            QVERIFY(trace.lines().contains(QStringLiteral("KIVTWAIN : received MSG_CLOSEDSREQ")));
    }

    // The rows give both the calls made on the way down and the states reported. There is one
    // state more than calls when the drop ends at 1, because unloading the library changes the
    // state without calling the source manager.
    void droppingToAState_data()
    {
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("target");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<std::vector<uint>>("states");
        QTest::newRow("5 to 1") << 5u << 1u << true
                                << QStringList{trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
                                               trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS),
                                               trip(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM)}
                                << std::vector<uint>{4, 3, 2, 1};
        // From 7 a single end of transfer leads straight to 5, since no further image is pending.
        // That is why 6 is missing from the reported states.
        QTest::newRow("7 to 1") << 7u << 1u << true
                                << QStringList{trip(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER),
                                               trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
                                               trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS),
                                               trip(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM)}
                                << std::vector<uint>{5, 4, 3, 2, 1};
        // From 6 the waiting images are thrown away with a reset, where from 7 the current
        // transfer is ended instead.
        QTest::newRow("6 to 4") << 6u << 4u << true
                                << QStringList{trip(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET),
                                               trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS)}
                                << std::vector<uint>{5, 4};
        QTest::newRow("to the same state") << 4u << 4u << true << QStringList{} << std::vector<uint>{};
        // Dropping never raises: a target at or above the current state is already met, so the
        // answer is true and nothing is called.
        QTest::newRow("to a higher state") << 3u << 5u << true << QStringList{} << std::vector<uint>{};
        // State 1 is the floor. Asking for 0 answers false and leaves the session in 1.
        QTest::newRow("1 to 0") << 1u << 0u << false << QStringList{} << std::vector<uint>{};
    }

    void droppingToAState()
    {
        QFETCH(uint, from);
        QFETCH(uint, target);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        QFETCH(std::vector<uint>, states);
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        KivtwainProbe s(&owner);
        raiseTo(s, twain, from);
        if (QTest::currentTestFailed())
            return;
        twain.clearCalls();
        owner.states.clear();
        // Counted as a difference, so that just the unloads caused by the drop matter.
        const int unloadsBefore = twain.unloads();
        QCOMPARE(s.DROPTOSTATE(target), result);
        // The expected state is the lower of start and target, but at least 1. From 3 with target
        // 5 this gives min(3, 5) = 3, and from 1 with target 0 it gives min(1, 1) = 1.
        QCOMPARE(s.STATE(), std::max(uint32_t(std::min(from, std::max(target, 1u))), uint32_t(1)));
        QCOMPARE(twain.triplets(), calls);
        QCOMPARE(owner.states, states);
        // The library is released exactly when the drop passes from 2 or higher to below 2. "6 to
        // 4" must keep it loaded.
        QCOMPARE(twain.unloads() - unloadsBefore, target < 2 && from >= 2 ? 1 : 0);
    }

    void returnCodeNames_data()
    {
        // The position in the list below is the return code itself, so its order must not change.
        // Codes without a name are shown with their number, as the rows for 12 and 400 check.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        const char *names[] = {"TWRC_SUCCESS",  "TWRC_FAILURE",    "TWRC_CHECKSTATUS",     "TWRC_CANCEL",
                               "TWRC_DSEVENT",  "TWRC_NOTDSEVENT", "TWRC_XFERDONE",        "TWRC_ENDOFLIST",
                               "TWRC_INFONOTSUPPORTED", "TWRC_DATANOTAVAILABLE"};
        for (int i = 0; i < 10; ++i)
            QTest::addRow("%d", i) << i << QString::fromLatin1(names[i]);
        QTest::newRow("12") << 12 << QStringLiteral("<Error Code:12>");
        QTest::newRow("400") << 400 << QStringLiteral("<Error Code:400>");
    }

    void returnCodeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        ScriptedTwain twain;
        quiet(twain);
        KivtwainProbe s;
        raiseTo(s, twain, 3);
        // This query is used because it does not change the state, so any code can be forced
        // without side effects.
        twain.answer(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, uint16_t(code));
        TW_IDENTITY id{};
        // For this call nothing but code 0 counts as success. Even TWRC_CHECKSTATUS gives false
        // here, although it counts as success when a source is enabled.
        QCOMPARE(s.__SM(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), code == 0);
        QCOMPARE(s.ERRORCODE(), uint16_t(code));
        QCOMPARE(s.ERRORSTRING(), name);
    }

    // The reported column is what the source or manager would say, and code is what the session
    // passes on. They differ in the last two rows, where the query fails or cannot be sent.
    void conditionCodes_data()
    {
        QTest::addColumn<uint>("state");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("statusFails");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("manager, none") << 3u << 0 << false << 0 << QStringLiteral("TWCC_SUCCESS");
        QTest::newRow("manager, no source") << 3u << 3 << false << 3 << QStringLiteral("TWCC_NODS");
        // 7 and 8 lie between named codes but have no name of their own, so the text falls back to
        // the number.
        QTest::newRow("source, 7") << 4u << 7 << false << 7 << QStringLiteral("<Condition Code:7>");
        QTest::newRow("source, 8") << 5u << 8 << false << 8 << QStringLiteral("<Condition Code:8>");
        QTest::newRow("source, bad value") << 4u << 10 << false << 10 << QStringLiteral("TWCC_BADVALUE");
        QTest::newRow("source, last") << 4u << 23 << false << 23 << QStringLiteral("TWCC_CHECKDEVICEONLINE");
        QTest::newRow("source, 30") << 4u << 30 << false << 30 << QStringLiteral("<Condition Code:30>");
        // If the status query itself fails, the 10 set in the source is not used and the session
        // answers with the general failure, 1.
        QTest::newRow("status fails") << 4u << 10 << true << 1 << QStringLiteral("TWCC_BUMMER");
        // With the manager loaded but not open there is nobody to ask, so the reported 10 never
        // arrives and the answer is the sequence error, 11.
        QTest::newRow("manager loaded only") << 2u << 10 << false << 11 << QStringLiteral("TWCC_SEQERROR");
    }

    void conditionCodes()
    {
        QFETCH(uint, state);
        QFETCH(int, reported);
        QFETCH(bool, statusFails);
        QFETCH(int, code);
        QFETCH(QString, name);
        ScriptedTwain twain;
        quiet(twain);
        KivtwainProbe s;
        raiseTo(s, twain, state);
        twain.setConditionCode(uint16_t(reported));
        // The failure is forced twice because the code and its text are asked for separately
        // below, and each of them sends its own query.
        if (statusFails)
            twain.answer(DG_CONTROL, DAT_STATUS, MSG_GET, TWRC_FAILURE, 2);
        // 17 is a return code that none of the status queries here gives. If a query overwrote the
        // last return code, the check on ERRORCODE below would show it.
        twain.answer(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, 17);
        TW_IDENTITY id{};
        if (state >= 3)
            s.__SM(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id);
        twain.clearCalls();
        QCOMPARE(s.CONDITIONCODE(), int16_t(code));
        QCOMPARE(s.CONDITIONSTRING(), name);
        // The status query leaves the last return code and the state alone.
        if (state >= 3)
            QCOMPARE(s.ERRORCODE(), uint16_t(17));
        QCOMPARE(s.STATE(), uint32_t(state));
        // One query for the code and one for its text, as nothing is cached between the two. Below
        // state 3 there are none.
        QCOMPARE(twain.calls().size(), std::size_t(state >= 3 ? 2 : 0));
        // The query goes to whoever is in charge: the manager in state 3, the opened source from 4
        // upwards.
        for (const ScriptedTwain::Call &c : twain.calls()) {
            QCOMPARE(c.dat, DAT_STATUS);
            QCOMPARE(c.toSource, state >= 4);
        }
    }

    void traceOfASourceCall()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        KivtwainProbe s;
        raiseTo(s, twain, 4);
        trace.clear();
        // The forced answer holds for one call, so the second attempt gets the source's own answer
        // and succeeds.
        twain.answer(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE);
        twain.setConditionCode(TWCC_BADVALUE);
        TW_USERINTERFACE ui{};
        QVERIFY(!s.__DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
        QVERIFY(s.__DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
        // A failed call is logged with its return code and condition, a successful one with the
        // return code alone. The call line comes before the change of state it causes. The extra
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(trace.lines(), (QStringList{"KIVTWAIN : DS(1,9,1282) => TWRC_FAILURE, TWCC_BADVALUE",
                                             "KIVTWAIN : DS(1,9,1282) => TWRC_SUCCESS",
                                             "KIVTWAIN : State 4:SOURCE_OPEN -> 5:SOURCE_ENABLED"}));
    }

    void untracedFailureStillAsksForItsStatus()
    {
        ScriptedTwain twain;
        quiet(twain);
        KivtwainProbe s;   // made before any trace is switched on: it never traces
        TwainTrace trace;
        raiseTo(s, twain, 4);
        twain.clearCalls();
        twain.answer(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE);
        TW_USERINTERFACE ui{};
        QVERIFY(!s.__DS(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));
        // The failed enabling and the status query after it. The condition is fetched even though
        // there is no trace line to print it in.
        QCOMPARE(twain.calls().size(), std::size_t(2));
        QCOMPARE(twain.calls()[1].dat, DAT_STATUS);
        QVERIFY(trace.lines().isEmpty());
    }

    void stateChangeTraces()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        KivtwainProbe s;
        // The trace is created before the session, so it also catches the step from 0 to 1 that
        // the constructor makes.
        QCOMPARE(trace.lines(), QStringList{"KIVTWAIN : State 0:NO_TWAIN_STATE -> 1:PRE_SESSION"});
        raiseTo(s, twain, 3);
        QVERIFY(s.DROPTOSTATE(1));
        // Leaves out the lines for the calls, so the sequence can be compared without depending on
        // them. Dropping passes through the same states in reverse.
        const QStringList states = trace.lines().filter(QStringLiteral("State "));
        QCOMPARE(states, (QStringList{"KIVTWAIN : State 0:NO_TWAIN_STATE -> 1:PRE_SESSION",
                                      "KIVTWAIN : State 1:PRE_SESSION -> 2:SOURCE_MANAGER_LOADED",
                                      "KIVTWAIN : State 2:SOURCE_MANAGER_LOADED -> 3:SOURCE_MANAGER_OPEN",
                                      "KIVTWAIN : State 3:SOURCE_MANAGER_OPEN -> 2:SOURCE_MANAGER_LOADED",
                                      "KIVTWAIN : State 2:SOURCE_MANAGER_LOADED -> 1:PRE_SESSION"}));
    }

    // A call the state does not allow is logged and refused; nothing reaches the source
    // manager.
    void refusedCallsMakeNoCall_data()
    {
        // The column what picks the operation in the test body. The warning has to match word for
        // word, including the condition that was not met.
        QTest::addColumn<uint>("state");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("warning");
        QTest::newRow("source call below 4")
            << 3u << "ds" << "Failed in KIVTWAIN:__DS, 8: ( SELF:DWCURSTATE >= SOURCE_OPEN )";
        QTest::newRow("manager call below 2")
            << 1u << "sm" << "Failed in KIVTWAIN:__SM, 5: ( SELF:STATE >= SOURCE_MANAGER_LOADED )";
        // The raw calls check whether the entry point is loaded and not the state, so their
        // warnings name a different condition.
        QTest::newRow("raw source call unloaded")
            << 1u << "dsraw" << "Failed in KIVTWAIN:__DS_CALL, 5: ( SELF:PTRDSM_ENTRY != NULL_PTR )";
        QTest::newRow("raw manager call unloaded")
            << 1u << "smraw" << "Failed in KIVTWAIN:__SM_CALL, 5: ( PTRDSM_ENTRY != NULL_PTR )";
        // A picture can be fetched in exactly one state, so 5 is refused although the source is
        // open and enabled.
        QTest::newRow("transfer ready in 5")
            << 5u << "xferready" << "Failed in KIVTWAIN:XFERREADY, 4: ( SELF:DWCURSTATE == TRANSFER_READY)";
        // Transfer and layout carry no check that would show here. The refusal comes from __DS,
        // through which both of them go, so the warning names that method.
        QTest::newRow("transfer unloaded")
            << 1u << "nativexfer" << "Failed in KIVTWAIN:__DS, 8: ( SELF:DWCURSTATE >= SOURCE_OPEN )";
        QTest::newRow("layout unloaded")
            << 1u << "layout" << "Failed in KIVTWAIN:__DS, 8: ( SELF:DWCURSTATE >= SOURCE_OPEN )";
    }

    void refusedCallsMakeNoCall()
    {
        QFETCH(uint, state);
        QFETCH(QString, what);
        QFETCH(QString, warning);
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        TwainOwner owner;
        KivtwainProbe s(&owner);
        raiseTo(s, twain, state);
        twain.clearCalls();
        owner.states.clear();
        TW_IDENTITY id{};
        WindowMessage message;
        // Filled with 9 so that a refused layout query must visibly reset all four to zero. Left
        // alone, they would add up to 36.
        double l = 9, t = 9, w = 9, h = 9;
        if (what == "ds") {
            QVERIFY(!s.__DS(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &id));
            QCOMPARE(s.ERRORCODE(), TWRC_FAILURE);
        } else if (what == "sm") {
            QVERIFY(!s.__SM(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id));
            QCOMPARE(s.ERRORCODE(), TWRC_FAILURE);
        } else if (what == "dsraw") {
            // The raw calls return the code itself, where __DS and __SM return a bool and leave
            // the code in ERRORCODE.
            QCOMPARE(s.__DS_CALL(DG_CONTROL, DAT_STATUS, MSG_GET, &id), TWRC_FAILURE);
        } else if (what == "smraw") {
            QCOMPARE(s.__SM_CALL(DG_CONTROL, DAT_STATUS, MSG_GET, &id), TWRC_FAILURE);
        } else if (what == "xferready") {
            s.XFERREADY(&message);
        } else if (what == "nativexfer") {
            QVERIFY(!s.NATIVEXFER());
        } else if (what == "layout") {
            QVERIFY(!s.GETIMAGELAYOUT(&l, &t, &w, &h));
            QCOMPARE(l + t + w + h, 0.0);
        }
        QVERIFY(twain.calls().empty());
        QCOMPARE(s.STATE(), uint32_t(state));
        QVERIFY(owner.states.empty());
        QVERIFY2(!trace.warnings().isEmpty(), "no warning");
        // Just the first warning is compared, since a refusal may lead to further ones.
        QCOMPARE(trace.warnings().first(), warning);
    }

    void destroyingStepsDownFromAnyState_data()
    {
        QTest::addColumn<uint>("state");
        for (uint state = 1; state <= 7; ++state)
            QTest::addRow("from %u", state) << state;
    }

    void destroyingStepsDownFromAnyState()
    {
        QFETCH(uint, state);
        // Taken before anything is created, so that the comparison at the end covers the whole
        // life of the session.
        const std::size_t blocks = liveGlobalBlocks();
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        {
            KivtwainProbe s(&owner);
            raiseTo(s, twain, state);
            owner.states.clear();
            s.DESTROY();
            QCOMPARE(s.STATE(), uint32_t(1));
            // Written as a comparison so that it also fits state 1, where the library was never
            // loaded and both counts are 0.
            QCOMPARE(twain.unloads(), twain.loads());
            // Builds the states expected on the way down: from 3 these are 2 and 1. From 7 the
            // loop would list 5 twice, once for 7 and once for 6, so that case is replaced by a
            // fixed list.
            std::vector<uint> steps;
            for (uint down = state; down > 1; --down)
                steps.push_back(down == 7 ? 5 : down - 1);
            if (state == 7)
                steps = {5, 4, 3, 2, 1};
            QCOMPARE(owner.states, steps);
            // Once only; the destructor that follows does nothing more.
            owner.states.clear();
            twain.clearCalls();
            s.DESTROY();
            // A destroyed session cannot be used again: asking for the source manager answers
            // false instead of loading the library anew. The check on loads below confirms that.
            QVERIFY(!s.ISTWAINAVAILABLE());
        }
        QVERIFY(owner.states.empty());
        QVERIFY(twain.calls().empty());
        // One load at most, made while raising the state. A session that never left state 1 has
        // none.
        QCOMPARE(twain.loads(), state >= 2 ? 1 : 0);
        QCOMPARE(liveGlobalBlocks(), blocks);
    }

    void destructorStepsDownWithoutCallingTheOwner()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        // Held by pointer so that it can be destroyed at a chosen moment, while the owner and the
        // scripted source are still there to be examined.
        auto s = std::make_unique<KivtwainProbe>(&owner);
        raiseTo(*s, twain, 7);
        owner.states.clear();
        twain.clearCalls();
        s.reset();
        // DESTROY reports each step to the owner, the destructor none. An owner must not count on
        // hearing about the end of a session that is simply deleted.
        QVERIFY(owner.states.empty());
        // The source is still shut down in full order: end the transfer, disable, close the
        // source, close the manager.
        QCOMPARE(twain.triplets(), (QStringList{trip(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER),
                                                trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
                                                trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS),
                                                trip(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM)}));
        QCOMPARE(twain.unloads(), 1);
    }

    void destroyingASourceThatWillNotClose()
    {
        ScriptedTwain twain;
        quiet(twain);
        KivtwainProbe s;
        raiseTo(s, twain, 6);
        // The source refuses the reset that would lead out of 6. DESTROY must reach state 1 and
        // release the library all the same, or the session would stay stuck.
        twain.answer(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, TWRC_FAILURE, -1);
        s.DESTROY();
        QCOMPARE(s.STATE(), uint32_t(1));
        QCOMPARE(twain.unloads(), 1);
    }

    void ownersWithSomeCallbacks()
    {
        // The source is not made quiet here: MODALACQUIRE waits for it to announce its images and
        // to ask to be closed.
        ScriptedTwain twain;
        const std::size_t blocks = liveGlobalBlocks();
        twain.queueImages(2);
        PictureOnlyOwner pictures;
        {
            KIVTWAIN s(&pictures);
            s.MODALACQUIRE();
        }
        // Both images arrive although this owner cannot be told about states. Each callback is
        // optional by itself.
        QCOMPARE(pictures.pictures, 2);
        twain.queueImages(2);
        StatesOnlyOwner states;
        {
            KIVTWAIN s(&states);
            s.MODALACQUIRE();
        }
        QVERIFY(!states.states.empty());
        // The destructor does not call the owner, so this last state was reported by MODALACQUIRE
        // itself, which steps all the way down before it returns.
        QCOMPARE(states.states.back(), 1u);
        // Nobody took the pictures: the session freed them.
        QCOMPARE(liveGlobalBlocks(), blocks);
    }

    // Just a real bool false stops the session. An answer of 0 or "no" is not a bool and lets it
    // go on, as does no answer at all.
    void sourceOpenAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("nothing") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("a number") << QVariant(0) << true;
        QTest::newRow("a text") << QVariant(QStringLiteral("no")) << true;
    }

    void sourceOpenAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, goesOn);
        ScriptedTwain twain;
        TwainOwner owner;
        owner.sourceOpenAnswer = answer;
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        QCOMPARE(owner.sourceOpenAsked, 1);
        // A refusal by the owner is reported as an error with code 1. Otherwise no error is
        // expected.
        QCOMPARE(owner.errors, goesOn ? std::vector<uint>{} : std::vector<uint>{1});
        // A refusal comes after opening and before enabling, so the source never gets to show its
        // window.
        QCOMPARE(twain.triplets().contains(trip(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS)), goesOn);
        // The source that was opened is closed again either way.
        QVERIFY(twain.triplets().contains(trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS)));
        QCOMPARE(s.STATE(), uint32_t(1));
    }

    void registeringTheApplication()
    {
        ScriptedTwain twain;
        quiet(twain);
        KIVTWAIN s;
        // Opened without REGISTERAPP, so the values below are the defaults the session registers
        // on its own.
        QVERIFY(s.OPENSOURCEMANAGER());
        TW_IDENTITY app = twain.application();
        QCOMPARE(app.Version.MajorNum, uint16_t(1));
        QCOMPARE(app.Version.MinorNum, uint16_t(0));
        QCOMPARE(app.Version.Language, TWLG_USA);
        QCOMPARE(app.Version.Country, TWCY_USA);
        QCOMPARE(QByteArray(app.Version.Info), QByteArray("1.0"));
        QCOMPARE(QByteArray(app.ProductFamily), QByteArray("KivTwain"));
        QCOMPARE(QByteArray(app.ProductName), QByteArray("Kiv Twain"));
        QCOMPARE(app.ProtocolMajor, uint16_t(1));
        QCOMPARE(app.ProtocolMinor, uint16_t(7));
        // 3 is DG_CONTROL (1) and DG_IMAGE (2) together, the two groups the session works with.
        QCOMPARE(uint32_t(app.SupportedGroups), uint32_t(3));
        // Once the source manager is open the identity stays as it was.
        s.REGISTERAPP(2, 5, 7, 9, "x", "y", "z", "w");
        // Listing the sources makes calls that carry the application's identity, which lets the
        // test see what is being sent now.
        s.ENUMSOURCES();
        QCOMPARE(QByteArray(twain.application().ProductName), QByteArray("Kiv Twain"));
        // Closing the manager lifts the lock on the identity, so the registration that follows
        // takes effect.
        QVERIFY(s.CLOSESOURCEMANAGER());

        // 40 characters do not fit the identity's texts, which have 34 bytes. 33 characters remain
        // and the byte at index 33 holds the closing zero.
        const QString long40 = QStringLiteral("0123456789012345678901234567890123456789");
        s.REGISTERAPP(3, 4, 5, 6, long40, long40, long40, QStringLiteral("Vellora"));
        s.ENUMSOURCES();
        app = twain.application();
        QCOMPARE(app.Version.MajorNum, uint16_t(3));
        QCOMPARE(app.Version.Country, uint16_t(6));
        QCOMPARE(QByteArray(app.Version.Info), long40.left(33).toLatin1());
        QCOMPARE(QByteArray(app.Manufacturer), long40.left(33).toLatin1());
        QCOMPARE(QByteArray(app.ProductFamily), long40.left(33).toLatin1());
        QCOMPARE(app.ProductFamily[33], '\0');
        QCOMPARE(QByteArray(app.ProductName), QByteArray("Vellora"));
        // The Id is left at 0 because the source manager assigns it, not the application.
        QCOMPARE(uint32_t(app.Id), uint32_t(0));
    }

    void listingAndChoosingSources()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        // Listing opens the source manager for the purpose and steps back to the state the session
        // started in, here 1.
        QCOMPARE(s.ENUMSOURCES(), (QStringList{"Scripted Flatbed", "Scripted Feeder"}));
        QCOMPARE(s.STATE(), uint32_t(1));
        QCOMPARE(s.DEFAULTSOURCE(), QStringLiteral("Scripted Flatbed"));
        QCOMPARE(s.STATE(), uint32_t(1));
        // The name must match an existing source exactly. Part of a name or different letter case
        // is turned down with an empty answer, as the two attempts below show.
        QCOMPARE(s.setSOURCENAME(QStringLiteral("Scripted Feeder")), QStringLiteral("Scripted Feeder"));
        QCOMPARE(s.SOURCENAME(), QStringLiteral("Scripted Feeder"));
        QCOMPARE(s.setSOURCENAME(QStringLiteral("Scripted")), QString());
        QCOMPARE(s.setSOURCENAME(QStringLiteral("scripted feeder")), QString());
        QCOMPARE(s.STATE(), uint32_t(1));
        // A session with the source manager open stays there.
        QVERIFY(s.OPENSOURCEMANAGER());
        // The state is restored, not lowered: with the manager already open, listing must not
        // close it.
        QCOMPARE(s.ENUMSOURCES().size(), 2);
        QCOMPARE(s.STATE(), uint32_t(3));
        QVERIFY(owner.errors.empty());
    }

    void noSourceManagerToAsk()
    {
        ScriptedTwain twain(ScriptedTwain::Library::Missing);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        QCOMPARE(s.ENUMSOURCES(), QStringList());
        QCOMPARE(s.DEFAULTSOURCE(), QString());
        QCOMPARE(s.setSOURCENAME(QStringLiteral("Scripted Flatbed")), QString());
        QVERIFY(!s.SELECTSOURCE());
        // Each of the four requests reports one error, with code 0. The refusal by an owner is
        // reported with 1, so the two can be told apart.
        QCOMPARE(owner.errors, (std::vector<uint>{0, 0, 0, 0}));
        QCOMPARE(s.STATE(), uint32_t(1));
    }

    // The starting state varies because selecting has to leave the session where it found it,
    // whether the user chose or cancelled.
    void selectingASource_data()
    {
        QTest::addColumn<uint>("from");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << 1u << int(TWRC_SUCCESS) << true;
        QTest::newRow("cancelled") << 1u << int(TWRC_CANCEL) << false;
        QTest::newRow("cancelled, manager open") << 3u << int(TWRC_CANCEL) << false;
        QTest::newRow("chosen, manager loaded") << 2u << int(TWRC_SUCCESS) << true;
    }

    void selectingASource()
    {
        QFETCH(uint, from);
        QFETCH(int, answer);
        QFETCH(bool, chosen);
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        KivtwainProbe s(&owner);
        raiseTo(s, twain, from);
        twain.setUserSelect(uint16_t(answer));
        QCOMPARE(s.SELECTSOURCE(), chosen);
        QCOMPARE(s.STATE(), uint32_t(from));
        // Cancelling the dialog is a normal outcome: the answer is false, but no error reaches the
        // owner.
        QVERIFY(owner.errors.empty());
        QVERIFY(twain.triplets().contains(trip(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT)));
        // The choice made in the dialog is not copied into SOURCENAME, which stays as the program
        // set it.
        QCOMPARE(s.SOURCENAME(), QString());
    }

    void openingASource()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainOwner owner;
        KivtwainProbe s(&owner);
        // Only with the source manager open, and nothing is asked otherwise.
        QVERIFY(s.ISTWAINAVAILABLE());
        QVERIFY(!s.OPENSOURCE(QStringLiteral("Scripted Feeder")));
        QVERIFY(twain.calls().empty());
        QVERIFY(s.OPENSOURCEMANAGER());
        // An unknown name is looked up with the manager but never leads to an attempt to open. The
        // session stays in 3 and the answer is a plain false without an error.
        QVERIFY(!s.OPENSOURCE(QStringLiteral("Nobody's Scanner")));
        QCOMPARE(s.STATE(), uint32_t(3));
        QVERIFY(!twain.triplets().contains(trip(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS)));
        QVERIFY(owner.errors.empty());

        QVERIFY(s.OPENSOURCE(QStringLiteral("Scripted Feeder")));
        QCOMPARE(twain.openedSource(), QStringLiteral("Scripted Feeder"));
        // The request carries the identity found in the manager's list, not just the name. The
        // manufacturer, which the caller never gave, shows that.
        QCOMPARE(QByteArray(twain.lastOpenRequest().Manufacturer), QByteArray("Scripted"));
        twain.clearCalls();
        // A second source cannot be opened over the first, not even the same one. The session must
        // go back to 3 before.
        QVERIFY(!s.OPENSOURCE(QStringLiteral("Scripted Feeder")));   // in state 4
        QVERIFY(twain.calls().empty());
        QVERIFY(s.CLOSESOURCE());
        QCOMPARE(s.ERRORCODE(), uint16_t(0));

        // The default source: only Id and name cleared, the rest of the last one kept.
        QVERIFY(s.OPENSOURCE(QStringLiteral("  ")));
        // A name of nothing but blanks asks for the default source. The empty name and the Id of 0
        // leave the choice to the manager.
        const TW_IDENTITY request = twain.lastOpenRequest();
        QCOMPARE(uint32_t(request.Id), uint32_t(0));
        QCOMPARE(request.ProductName[0], '\0');
        QCOMPARE(QByteArray(request.ProductFamily), QByteArray("Scripted Scanners"));
        QCOMPARE(twain.openedSource(), QStringLiteral("Scripted Flatbed"));
    }

    void enablingASource()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        TwainOwner owner;
        KivtwainProbe s(&owner);
        raiseTo(s, twain, 3);
        twain.clearCalls();
        trace.clear();
        // In state 3 there is no source to enable. The session writes its warning and makes no
        // call.
        QVERIFY(!s.ENABLESOURCE());
        QVERIFY(twain.calls().empty());
        QCOMPARE(trace.lines(), QStringList{"KIVTWAIN : **WARNING** EnableSource() in wrong state."});

        QVERIFY(s.OPENDEFAULTSOURCE());
        s.setSHOWUI(false);
        QVERIFY(s.ENABLESOURCE());
        // SHOWUI set to false reaches the source as 0. The window passed along is the owner.
        QCOMPARE(twain.lastUserInterface().ShowUI, uint16_t(0));
        QCOMPARE(twain.lastUserInterface().ModalUI, uint16_t(0));
        QCOMPARE(twain.lastUserInterface().hParent, static_cast<void *>(&owner));
        // The session also tells the source which transfer it expects, the native one, as a 16-bit
        // value.
        const auto mechanism = twain.lastSet(ICAP_XFERMECH);
        QVERIFY(mechanism);
        QCOMPARE(mechanism->first, TWTY_UINT16);
        QCOMPARE(mechanism->second, uint32_t(TWSX_NATIVE));
        // Disabling outside 5 does nothing; in 6 it answers false.
        QVERIFY(s.DISABLESOURCE());
        QCOMPARE(s.STATE(), uint32_t(4));
        // Already in 4, so there is nothing to disable and the answer is still true.
        QVERIFY(s.DISABLESOURCE());
        QVERIFY(s.ENABLESOURCE());
        QCOMPARE(twain.lastUserInterface().ShowUI, uint16_t(0));
        // The setting is read when the source is enabled. Changing it in state 5 has no effect
        // until the source has been disabled and enabled again, as done here.
        s.setSHOWUI(true);
        QVERIFY(s.DISABLESOURCE());
        QVERIFY(s.ENABLESOURCE());
        QCOMPARE(twain.lastUserInterface().ShowUI, uint16_t(1));
    }

    void closingTheSourceManagerClosesTheSourceFirst()
    {
        ScriptedTwain twain;
        quiet(twain);
        TwainTrace trace;
        KivtwainProbe s;
        raiseTo(s, twain, 5);
        twain.clearCalls();
        QVERIFY(s.CLOSESOURCEMANAGER());
        QCOMPARE(s.STATE(), uint32_t(2));
        // From 5 the source has to be disabled and closed before its manager. The session stops at
        // 2, so the library stays loaded and the manager can be opened again.
        QCOMPARE(twain.triplets(), (QStringList{trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS),
                                                trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS),
                                                trip(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM)}));
        // The close goes to the source, with its identity.
        QVERIFY(twain.calls()[1].toSource);
        // A manager that will not close says so.
        QVERIFY(s.OPENSOURCEMANAGER());
        twain.answer(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, TWRC_FAILURE);
        trace.clear();
        // The manager's refusal is passed on as false and logged, and the session stays in 3, so
        // the source can be opened right after.
        QVERIFY(!s.CLOSESOURCEMANAGER());
        QVERIFY(trace.lines().contains("KIVTWAIN : CLOSEDSM failed."));
        // Opening it again from an open source is refused by the manager; the session
        // says so and still counts it as open.
        QVERIFY(s.OPENDEFAULTSOURCE());
        twain.answer(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE);
        trace.clear();
        QVERIFY(s.OPENSOURCEMANAGER());
        // The failed call must not pull the session down: the source that was open before is still
        // open.
        QCOMPARE(s.STATE(), uint32_t(4));
        QVERIFY(trace.lines().contains("KIVTWAIN : OPENDSM failed."));
    }
};

// QTEST_MAIN creates the application object the owners need, as they are widgets. The include
// below it is required because the classes with Q_OBJECT are defined in this source file and not
// in a header.
QTEST_MAIN(KivtwainTest)
#include "test_kivtwain.moc"
