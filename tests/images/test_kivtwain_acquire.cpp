// The scan session's acquisition: the modal loop, the native transfers, the owner's
// callbacks on the way, the program-wide "a scan runs" guard, and writing a transferred
// picture as a bitmap file.
#include <QtTest>

#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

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

// Builds the key under which these tests look for a call in ScriptedTwain's log: the three numbers
// in decimal, joined by slashes. A native transfer (DG_IMAGE 2, DAT_IMAGENATIVEXFER 260, MSG_GET
// 1) becomes "2/260/1". The format has to match the strings that triplets() returns, or the counts
// below would find nothing.
QString trip(uint32_t dg, uint16_t dat, uint16_t msg) { return QStringLiteral("%1/%2/%3").arg(dg).arg(dat).arg(msg); }

// Counts entries equal to the whole key, not substrings, so "1/5/1" would not match "1/5/1793".
int count(const QStringList &list, const QString &item) { return int(list.count(item)); }

const QString nativeXfer = trip(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET);
const QString endXfer = trip(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER);
const QString resetXfers = trip(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET);
const QString enableDs = trip(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS);
const QString disableDs = trip(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS);
const QString closeDs = trip(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS);

// Counts the owner's changes between enabled and disabled.
class EnabledChanges : public QObject
{
public:
    int changes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            ++changes;
        // False lets the event go on to the owner; the filter only watches.
        return false;
    }
};

// Reads four bytes in the host's byte order. The copy through memcpy allows offsets that are not
// aligned for a uint32_t, such as 2, 6 and 10 in a bitmap file header. The caller has to make sure
// that at + 4 lies within the array.
uint32_t read32(const QByteArray &bytes, int at)
{
    uint32_t v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

} // namespace

// An owner that holds its own session and lets it go while the session calls it.
class SessionHoldingOwner : public QWidget
{
    Q_OBJECT
public:
    std::unique_ptr<KIVTWAIN> session;
    int pictures = 0;
    // Invokable, so it can be called by name through the meta-object; the block's handle arrives
    // as a plain integer. The owner frees the block before it drops the session, so the picture
    // does not depend on the session's lifetime.
    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib)
    {
        ++pictures;
        globalFree(reinterpret_cast<HGLOBAL>(hDib));
        // Destroys the session while its own MODALACQUIRE is still on the stack. On return from
        // this call the session's code may not touch its members any more.
        session.reset();
    }
};

class KivtwainAcquireTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. Messages left over from an
    // earlier test, such as a quit, would otherwise end the next modal loop too early.
    void init() { clearMessages(); }

    void oneImageWithTheSourcesDialog()
    {
        ScriptedTwain twain;
        twain.queueImages(1, 20, 10, 8);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        owner.session = &s;
        QVERIFY(!scanRunning());
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 1);
        // The owner is disabled while it receives the picture and enabled again once MODALACQUIRE
        // returns, so it cannot be operated in the middle of a scan.
        QCOMPARE(owner.enabledAtPicture, std::vector<bool>{false});
        QCOMPARE(owner.scanRunningAtPicture, std::vector<bool>{true});
        QVERIFY(owner.isEnabled());
        QVERIFY(!scanRunning());
        QVERIFY(owner.errors.empty());
        // Up to 7 for the transfer, back to 5 when nothing is pending, then down to 1. The
        // repeated 5 also appears in closedWithoutScanning, so it does not come from the transfer.
        QCOMPARE(owner.states, (std::vector<uint>{2, 3, 4, 5, 6, 7, 5, 5, 4, 3, 2, 1}));
        QCOMPARE(twain.lastUserInterface().ShowUI, uint16_t(1));
        QCOMPARE(s.STATE(), uint32_t(1));
        QCOMPARE(twain.unloads(), 1);
    }

    void threePendingImagesInOnePass()
    {
        ScriptedTwain twain;
        twain.queueImages(3);
        // The source does not ask to be closed after its last picture, so the loop runs on until
        // requestClose() below.
        twain.closeAfterImages(false);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        owner.session = &s;
        // Closed from the owner once the pictures are in, as a user closes the dialog.
        owner.onPicture = [&](HGLOBAL dib) {
            globalFree(dib);
            // The owner's count already includes the picture being delivered, so 3 means the last
            // one.
            if (owner.pictures == 3)
                twain.requestClose();
        };
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 3);
        // A picture is delivered only after its transfer has been ended: the state is back at 6
        // while others are pending (2 left, then 1 left) and at 5 after the third. It is never 7
        // inside the callback.
        QCOMPARE(owner.stateAtPicture, (std::vector<uint32_t>{6, 6, 5}));
        QCOMPARE(owner.states, (std::vector<uint>{2, 3, 4, 5, 6, 7, 6, 7, 6, 7, 5, 5, 4, 3, 2, 1}));
        QCOMPARE(count(twain.triplets(), nativeXfer), 3);
    }

    void pendingCountOfAnUnknownNumber()
    {
        ScriptedTwain twain;
        twain.queueImages(2);
        // The counts the source reports after each transfer. 65535 means "more, but how many is
        // unknown"; read as a signed 16-bit number it is -1. The loop must take any value other
        // than 0 as a reason to go on, or the second picture would be lost.
        twain.pendingCounts({65535, 0});
        TwainOwner owner;
        KIVTWAIN s(&owner);
        owner.onPicture = [&](HGLOBAL dib) {
            globalFree(dib);
            if (owner.pictures == 1)
                QCOMPARE(s.PENDINGCOUNT(), int16_t(-1));
        };
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 2);
        QCOMPARE(s.PENDINGCOUNT(), int16_t(0));
    }

    void cancelledImageDeliversNothing()
    {
        ScriptedTwain twain;
        // The cancelled transfer still hands over a block, which the owner never sees, so the
        // session has to free it.
        twain.queueTransfer(TWRC_CANCEL, ScriptedTwain::makeDib(4, 4, 8));
        twain.queueImages(1);
        // Taken after queueing, so it includes both blocks: the cancelled one and the good one.
        // The final blocks - 2 shows that both are gone.
        const std::size_t blocks = liveGlobalBlocks();
        TwainOwner owner;
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 1);
        QCOMPARE(count(twain.triplets(), nativeXfer), 2);
        // A cancelled transfer has to be ended like a finished one; only then can the source move
        // on to the next picture.
        QCOMPARE(count(twain.triplets(), endXfer), 2);
        QCOMPARE(count(twain.triplets(), resetXfers), 0);
        QCOMPARE(s.STATE(), uint32_t(1));
        QCOMPARE(liveGlobalBlocks(), blocks - 2);
    }

    // A transfer that fails outright is not asked for again and again: the pictures
    // still pending are given up and the scan ends normally.
    void failedTransferEndsTheLoop()
    {
        ScriptedTwain twain;
        twain.queueTransfer(TWRC_FAILURE);
        twain.queueImages(2);
        const std::size_t blocks = liveGlobalBlocks();
        TwainTrace trace;
        TwainOwner owner;
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 0);
        const QStringList calls = twain.triplets();
        QCOMPARE(count(calls, nativeXfer), 1);
        // After a failure the session is not in the transferring state, so its EndXfer only traces
        // the warning checked below and sends nothing. A single reset drops the pending pictures
        // instead.
        QCOMPARE(count(calls, endXfer), 0);
        QCOMPARE(count(calls, resetXfers), 1);
        QVERIFY(trace.lines().contains("KIVTWAIN : NativeXfer failed."));
        QVERIFY(trace.lines().contains("KIVTWAIN : **WARNING** EndXfer in wrong state."));
        QCOMPARE(s.STATE(), uint32_t(1));
        QVERIFY(owner.isEnabled());
        // The two pictures that were never asked for are released as well.
        QCOMPARE(liveGlobalBlocks(), blocks - 2);
    }

    void closedWithoutScanning()
    {
        ScriptedTwain twain;
        TwainOwner owner;
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 0);
        QVERIFY(owner.errors.empty());
        // State 6 is missing because no transfer was announced; the way down is the same as after
        // a scan.
        QCOMPARE(owner.states, (std::vector<uint>{2, 3, 4, 5, 5, 4, 3, 2, 1}));
        QCOMPARE(s.STATE(), uint32_t(1));
        QVERIFY(owner.isEnabled());
    }

    void quitMessageEndsTheLoop()
    {
        ScriptedTwain twain;
        // The source neither announces a picture nor asks to be closed, so the quit posted below
        // is the only thing that can end the loop.
        twain.announceOnEnable(false);
        twain.closeAfterImages(false);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        postQuitMessage();
        s.MODALACQUIRE();
        QCOMPARE(s.STATE(), uint32_t(1));
        // The quit was queued before the call, yet the source is still enabled and then closed in
        // order: the quit ends the loop, not the preparation.
        QVERIFY(twain.triplets().contains(enableDs));
        QVERIFY(twain.triplets().contains(closeDs));
        QVERIFY(owner.isEnabled());
        // The quit is not posted again.
        WindowMessage left;
        QVERIFY(!peekMessage(left));
    }

    // A quit that arrives while pictures are being transferred is kept for the modal
    // loop, which ends on it once the pictures are in.
    void quitDuringATransferIsKept()
    {
        ScriptedTwain twain;
        twain.queueImages(2);
        twain.closeAfterImages(false);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        // A zero timer fires the next time events are processed, which happens inside
        // MODALACQUIRE, not before it. As the source does not ask to be closed, a quit swallowed
        // during the transfers would leave the loop without an end.
        QTimer::singleShot(0, &owner, [] { postQuitMessage(); });
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 2);
        QCOMPARE(s.STATE(), uint32_t(1));
        WindowMessage left;
        QVERIFY(!peekMessage(left));
    }

    void startedWithTheManagerLoadedEndsLoaded()
    {
        ScriptedTwain twain;
        twain.queueImages(1);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        // The query leaves the source manager loaded, at state 2. The acquisition returns to the
        // state it started from, so it ends at 2 and does not unload, where the other tests end at
        // 1.
        QVERIFY(s.ISTWAINAVAILABLE());
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 1);
        QCOMPARE(s.STATE(), uint32_t(2));
        QCOMPARE(twain.unloads(), 0);
    }

    void acquisitionThatCannotBegin_data()
    {
        // The library is carried as an int, so the enum needs no metatype registration; the test
        // casts it back. An empty "failing" leaves the scripted answers alone.
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<uint>("error");
        QTest::addColumn<QString>("trace");
        QTest::newRow("no source manager") << int(ScriptedTwain::Library::Missing) << QString() << 0u
                                           << "KIVTWAIN : unable to load or open Source Manager";
        QTest::newRow("manager will not open") << int(ScriptedTwain::Library::Present) << "opendsm" << 0u
                                               << "KIVTWAIN : unable to load or open Source Manager";
        QTest::newRow("source will not open") << int(ScriptedTwain::Library::Present) << "opends" << 1u
                                              << "KIVTWAIN : unable to open Datasource";
        QTest::newRow("source will not enable") << int(ScriptedTwain::Library::Present) << "enableds" << 2u
                                                << "KIVTWAIN : unable to enable Datasource";
    }

    void acquisitionThatCannotBegin()
    {
        QFETCH(int, library);
        QFETCH(QString, failing);
        QFETCH(uint, error);
        QFETCH(QString, trace);
        ScriptedTwain twain{ScriptedTwain::Library(library)};
        if (failing == "opendsm")
            twain.answer(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, TWRC_FAILURE);
        if (failing == "opends")
            twain.answer(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, TWRC_FAILURE);
        if (failing == "enableds")
            twain.answer(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWRC_FAILURE);
        TwainTrace lines;
        TwainOwner owner;
        EnabledChanges changes;
        owner.installEventFilter(&changes);
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        QCOMPARE(owner.errors, std::vector<uint>{error});
        // The owner is disabled only once the source has been enabled, so a failed start never
        // makes it flicker, even in the row that gets as far as enabling.
        QCOMPARE(changes.changes, 0);
        QCOMPARE(s.STATE(), uint32_t(1));
        // The rows fail at different depths, so loads are compared with unloads and not with a
        // fixed number.
        QCOMPARE(twain.loads(), twain.unloads());
        QVERIFY2(lines.lines().contains(trace), qPrintable(lines.lines().join('\n')));
        // The owner is asked once the source is open and before it is enabled; only the "enableds"
        // row gets that far.
        QCOMPARE(owner.sourceOpenAsked, failing == "enableds" ? 1 : 0);
    }

    void withoutTheSourcesDialog()
    {
        ScriptedTwain twain;
        twain.queueImages(2);
        twain.closeAfterImages(false);   // the source has no dialog to be closed from
        TwainOwner owner;
        KIVTWAIN s(&owner);
        s.setSHOWUI(false);
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 2);
        QCOMPARE(twain.lastUserInterface().ShowUI, uint16_t(0));
        // Disabled once, after the last picture.
        QCOMPARE(count(twain.triplets(), disableDs), 1);
        QCOMPARE(s.STATE(), uint32_t(1));
    }

    void transferModeStaysNative()
    {
        ScriptedTwain twain;
        twain.queueImages(1);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        // The setter returns the mode in effect, not the one asked for: 0 is TWSX_NATIVE, and file
        // and memory transfer are both turned down.
        QCOMPARE(s.setXFERMODE(TWSX_FILE), uint16_t(0));
        QCOMPARE(s.setXFERMODE(TWSX_MEMORY), uint16_t(0));
        QCOMPARE(s.XFERMODE(), uint16_t(0));
        s.MODALACQUIRE();
        QCOMPARE(owner.pictures, 1);
        QCOMPARE(twain.lastSet(ICAP_XFERMECH)->second, uint32_t(TWSX_NATIVE));
    }

    void tracesOfATransfer()
    {
        ScriptedTwain twain;
        twain.queueImages(1);
        TwainTrace trace;
        TwainOwner owner;
        KIVTWAIN s(&owner);
        s.MODALACQUIRE();
        const QStringList lines = trace.lines();
        const int ready = int(lines.indexOf("KIVTWAIN : received MSG_XFERREADY"));
        const int calling = int(lines.indexOf("KIVTWAIN : Calling DibReceived..."));
        // indexOf gives -1 for a missing line. Without this check the next comparison would also
        // pass if the ready line were absent.
        QVERIFY(ready >= 0);
        QVERIFY(calling > ready);
        // The same numbers as in nativeXfer, and in the next line those of endXfer. The condition
        // code is added to the result TWRC_XFERDONE but not to a plain TWRC_SUCCESS.
        QVERIFY(lines.contains("KIVTWAIN : DS(2,260,1) => TWRC_XFERDONE, TWCC_SUCCESS"));
        QVERIFY(lines.contains("KIVTWAIN : DS(1,5,1793) => TWRC_SUCCESS"));
        QVERIFY(lines.contains("KIVTWAIN : received MSG_CLOSEDSREQ"));
    }

    void ownerGoneDuringTheScan()
    {
        ScriptedTwain twain;
        // With a silent source, the loop can end only by noticing that its owner has gone.
        twain.announceOnEnable(false);
        twain.closeAfterImages(false);
        // On the heap because the timer deletes it from within the modal loop. The session is on
        // the stack, outlives it and must afterwards report no owner.
        auto *owner = new TwainOwner;
        KIVTWAIN s(owner);
        QTimer::singleShot(0, owner, [owner] { delete owner; });
        s.MODALACQUIRE();
        QCOMPARE(s.OWNER(), nullptr);
        QCOMPARE(s.STATE(), uint32_t(1));
        QVERIFY(!scanRunning());
    }

    void sessionGoneDuringItsOwnCallback()
    {
        ScriptedTwain twain;
        twain.queueImages(3);
        const std::size_t blocks = liveGlobalBlocks();
        SessionHoldingOwner owner;
        owner.session = std::make_unique<KIVTWAIN>(&owner);
        owner.session->MODALACQUIRE();
        QCOMPARE(owner.pictures, 1);
        QVERIFY(!owner.session);
        // The owner is enabled and the guard lifted although the session that disabled it no
        // longer exists, so its destruction has to do this clean-up.
        QVERIFY(owner.isEnabled());
        QVERIFY(!scanRunning());
        QCOMPARE(twain.unloads(), 1);
        QVERIFY(twain.triplets().contains(resetXfers));
        // One block was freed by the callback; the other two were still pending and went with the
        // reset.
        QCOMPARE(liveGlobalBlocks(), blocks - 3);
    }

    void waitingForTheScanToEnd()
    {
        ScriptedTwain twain;
        twain.queueImages(1);
        TwainOwner owner;
        KIVTWAIN s(&owner);
        QStringList ran;
        // With no scan running, the function is called before whenNoScanRuns returns.
        whenNoScanRuns([&] { ran << "at once"; });
        QCOMPARE(ran, QStringList{"at once"});
        owner.onPicture = [&](HGLOBAL dib) {
            globalFree(dib);
            whenNoScanRuns([&] { ran << "first"; });
            whenNoScanRuns([&] { ran << "second"; });
        };
        s.MODALACQUIRE();
        QCOMPARE(ran, QStringList{"at once"});   // not under the returning acquisition
        // The waiting functions run later from the event loop, in the order they were added. Run
        // from within MODALACQUIRE, they could destroy the session that is still returning.
        QTRY_COMPARE(ran, (QStringList{"at once", "first", "second"}));
        // Another round of events shows that neither function runs a second time.
        QCoreApplication::processEvents();
        QCOMPARE(ran.size(), 3);
    }

    void savingATransferredPicture_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("clrUsed");
        QTest::addColumn<int>("extra");   // bytes the block holds beyond the bitmap
        // Where the pixels start: 14 bytes of file header, 40 of bitmap header, then 4 bytes per
        // palette entry. 8 bit has 256 entries unless clrUsed says otherwise, so 14 + 40 + 1024 =
        // 1078, but with 5 colours 14 + 40 + 20 = 74. 24 bit has no palette and gives 54. The u
        // suffixes keep the values at the column's type, uint.
        QTest::addColumn<uint>("offBits");
        QTest::newRow("8 bit") << 8 << 0 << 0 << 14u + 40u + 1024u;
        QTest::newRow("8 bit, 5 colours used") << 8 << 5 << 0 << 14u + 40u + 20u;
        QTest::newRow("1 bit") << 1 << 0 << 0 << 14u + 40u + 8u;
        QTest::newRow("4 bit") << 4 << 0 << 0 << 14u + 40u + 64u;
        QTest::newRow("24 bit") << 24 << 0 << 0 << 14u + 40u;
        QTest::newRow("24 bit, larger block") << 24 << 0 << 100 << 14u + 40u;
    }

    void savingATransferredPicture()
    {
        QFETCH(int, bits);
        QFETCH(int, clrUsed);
        QFETCH(int, extra);
        QFETCH(uint, offBits);
        QTemporaryDir dir;
        HGLOBAL made = ScriptedTwain::makeDib(10, 6, bits);
        // The picture is copied into a block of its own, so that it can be larger than the bitmap
        // needs, as a source may allocate it.
        HGLOBAL dib = globalAlloc(globalSize(made) + std::size_t(extra));
        std::memcpy(globalLock(dib), globalLock(made), globalSize(made));
        globalUnlock(made);
        globalFree(made);
        auto *header = static_cast<uint8_t *>(globalLock(dib));
        const auto used = uint32_t(clrUsed);
        // Offset 32 in the bitmap header is the number of colours used; 0 stands for the full
        // palette of that depth.
        std::memcpy(header + 32, &used, 4);
        // A deep copy taken before saving, so the file is compared with what the block held then.
        const QByteArray block(reinterpret_cast<const char *>(header), qsizetype(globalSize(dib)));
        globalUnlock(dib);

        TwainOwner owner;
        KIVTWAIN s(&owner);
        const QString path = dir.filePath("scan.bmp");
        QVERIFY(s.SAVENATIVE(dib, path));
        QVERIFY(globalLock(dib));   // still the caller's
        globalUnlock(dib);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.left(2), QByteArray("BM"));
        // The size field covers the whole block, including the 100 extra bytes of the last row,
        // since the block is written as it stands after the 14-byte header.
        QCOMPARE(read32(written, 2), uint32_t(14 + block.size()));
        QCOMPARE(read32(written, 6), uint32_t(0));
        QCOMPARE(read32(written, 10), uint32_t(offBits));
        QCOMPARE(written.mid(14), block);
        // Only unaltered bitmaps are decoded. Setting clrUsed to 5 moves the declared start of the
        // pixels without moving the pixels themselves.
        if (extra == 0 && clrUsed == 0) {
            const QImage image(path);
            QCOMPARE(image.size(), QSize(10, 6));
        }
        QVERIFY(owner.errors.empty());
        globalFree(dib);
    }

    void savingFails_data()
    {
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<bool>("lockRefused");
        QTest::addColumn<uint>("error");
        QTest::addColumn<QString>("trace");
        QTest::newRow("missing folder") << true << false << 102u << "KIVTWAIN : Error Creating File for KivTwain.102";
        QTest::newRow("lock refused") << false << true << 101u
                                      << "KIVTWAIN : Error locking bitmap into memory for KivTwain.101";
    }

    void savingFails()
    {
        QFETCH(bool, missingFolder);
        QFETCH(bool, lockRefused);
        QFETCH(uint, error);
        QFETCH(QString, trace);
        QTemporaryDir dir;
        HGLOBAL dib = ScriptedTwain::makeDib(8, 8, 24);
        TwainTrace lines;
        TwainOwner owner;
        KIVTWAIN s(&owner);
        const QString path = dir.filePath(missingFolder ? "nowhere/scan.bmp" : "scan.bmp");
        {
            platform::ScopedHook faults(globalMemoryFaultHook(),
                                        GlobalMemoryFaults{{}, [&](HGLOBAL b) { return !(lockRefused && b == dib); }});
            QVERIFY(!s.SAVENATIVE(dib, path));
        }
        QCOMPARE(owner.errors, std::vector<uint>{error});
        QVERIFY(lines.lines().contains(trace));
        QVERIFY(!QFile::exists(path));
        // The folder has to be empty, so a failed save leaves no partial or temporary file under
        // another name either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        globalFree(dib);
    }
};

// Provides the application object that the widgets need. The moc include below is required because
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(KivtwainAcquireTest)
#include "test_kivtwain_acquire.moc"
