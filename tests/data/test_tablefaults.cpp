// Damaged tables and read-only folders handed to the command that met them, over real
// tables, and the messages that tell the user.
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "platform/db/DbFile.h"
#include "platform/db/WorkArea.h"
#include "support_child.h"
#include "support_program.h"
#include "support_seams.h"
#include "TestTables.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <optional>

using namespace data;
using platform::Value;
using testsupport::DataFolder;
using testsupport::ErrorLog;

// Checks table faults from two sides. Some tests create real tables in a temporary folder, then
// damage, hold or lock them and watch where the resulting error ends up; the others build a
// platform::ERROR by hand and compare the words the user would read. A method with a _data partner
// runs once per row, and its QFETCH names and types must match the columns added there. Within a
// test the order of declarations matters: error log, box script or handler come before the scope
// or watch, and those come before the table is opened.
class TestTableFaults : public QObject
{
    Q_OBJECT
private slots:
    // Within a scope a damaged or read-only table reaches the caller as its error and
    // is remembered; any other failure goes to the error block as before. The block
    // is back once the scope has gone.
    void scopeHandsFaultsToCaller_data()
    {
        // "thrown" carries several expectations at once: the error leaves the constructor or
        // APPEND as an exception, the scope remembers it, and tableFault classifies it. False
        // means the opposite of all three, with one entry in the error block instead.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("thrown");
        QTest::addColumn<uint>("genCode");
        QTest::newRow("damaged header") << "damaged" << true << uint(platform::EG_CORRUPTION);
        QTest::newRow("write to a table open read-only") << "read-only write" << true << uint(platform::EG_READONLY);
        // This row and the next two share EG_OPEN but differ in "thrown", so the general code
        // alone cannot decide whether an open failure is a table fault.
        QTest::newRow("exclusive open in a read-only folder") << "read-only folder" << true << uint(platform::EG_OPEN);
        QTest::newRow("missing table") << "missing" << false << uint(platform::EG_OPEN);
        QTest::newRow("held exclusively elsewhere") << "held" << false << uint(platform::EG_OPEN);
    }
    // Stages the situation, provokes the error inside a scope, then checks that it took exactly
    // one route: out as an exception or into the block.
    void scopeHandsFaultsToCaller()
    {
        QFETCH(QString, situation);
        QFETCH(bool, thrown);
        QFETCH(uint, genCode);
        DataFolder folder;
        const QString table = folder.path(QStringLiteral("layout.dbf"));
        if (situation != QLatin1String("missing"))
            LAYOUTS::createTable(table);
        if (situation == QLatin1String("damaged"))
            testsupport::damageHeader(table);
        // Declared outside the condition so that its open lasts until the end of the test and
        // still stands when the server tries the same table.
        platform::db::WorkArea holder;
        if (situation == QLatin1String("held"))
            holder.open(table, false, false);
        // Optional because the folder may turn read-only only after the table has been created in
        // it, and only for one row.
        std::optional<testsupport::ReadOnlyFolder> readOnly;
        if (situation == QLatin1String("read-only folder"))
            readOnly.emplace(folder.dir.path(), testsupport::ReadOnlyFolder::How::Injected);
        ErrorLog block;
        testsupport::BoxScript boxes; // a missing layout table is warned of
        // Keeps a copy of the error, since the exception object is gone once the catch block ends.
        std::optional<platform::ERROR> caught;
        bool faultRemembered = false;
        {
            // The braces around the scope end it before the last part of the test, which needs the
            // ordinary error route again.
            TableFaultScope scope;
            try {
                if (situation == QLatin1String("read-only write")) {
                    LAYOUTS server(Value(), Value(true), Value(true));
                    QVERIFY(server.isOpen());
                    // No check follows in this branch: if the append did not throw, "caught" would
                    // stay empty and the comparison with "thrown" would fail.
                    server.APPEND();
                } else {
                    // The second argument asks for a shared open. Only the read-only folder row
                    // passes false, because it is the exclusive open that is to be refused there.
                    LAYOUTS server(Value(), Value(situation != QLatin1String("read-only folder")));
                    // Reached only when the constructor returned normally, as for a missing or
                    // held table; the faults that throw skip it.
                    QVERIFY(!server.isOpen());
                }
            } catch (const platform::ERROR &e) {
                caught = e;
            }
            // Has to be read while the scope is alive, and after the catch, so that it covers both
            // routes.
            faultRemembered = scope.fault() != nullptr;
        }
        readOnly.reset();

        QCOMPARE(bool(caught), thrown);
        QCOMPARE(faultRemembered, thrown);
        // A thrown fault must not be reported a second time in the block, and an error that was
        // not thrown must appear there once.
        QCOMPARE(block.errors.size(), size_t(thrown ? 0 : 1));
        // front() has an element here: a failed QCOMPARE returns from the test, so an empty
        // "caught" means "thrown" was false and the log holds one error.
        const platform::ERROR &e = caught ? *caught : block.errors.front();
        QCOMPARE(e.GENCODE, uint32_t(genCode));
        QCOMPARE(tableFault(e) != TableFault::None, thrown);

        // Past the scope the same fault goes to the error block.
        if (situation == QLatin1String("damaged")) {
            LAYOUTS again;
            QVERIFY(!again.isOpen());
            // One entry in total shows both that this open was logged and that the earlier one,
            // inside the scope, was not.
            QCOMPARE(block.errors.size(), size_t(1));
            QCOMPARE(block.errors.back().GENCODE, uint32_t(platform::EG_CORRUPTION));
        }
    }

    // A fault met inside an event loop the command opened (a modal dialog) is that
    // loop's business: it goes to the error block, never across the loop.
    void nestedEventLoopGoesToTheBlock()
    {
        DataFolder folder;
        QFile f(folder.path(QStringLiteral("layout.dbf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Forty bytes of 'x' stand where the table header belongs, so the file exists and can be
        // opened but is reported as corrupt.
        f.write(QByteArray(40, 'x'));
        f.close();
        ErrorLog block;
        // Opened outside the loop, so the lambda below runs one event loop deeper than the scope
        // it is still covered by.
        TableFaultScope scope;
        QEventLoop loop;
        // Starts as true so that the test also fails if the lambda never sets it.
        bool opened = true;
        // A zero timer fires only once exec() processes events, which puts the open inside the
        // loop. Qt does not support exceptions passing through its event loop, hence the other
        // route for the error.
        QTimer::singleShot(0, &loop, [&] {
            LAYOUTS server;
            opened = server.isOpen();
            loop.quit();
        });
        loop.exec();
        QVERIFY(!opened);
        QCOMPARE(block.errors.size(), size_t(1));
        QCOMPARE(block.errors[0].GENCODE, uint32_t(platform::EG_CORRUPTION));
        // The fault belongs to the inner loop, so the outer scope must not remember it either.
        QVERIFY(!scope.fault());
    }

    // The message names the file and its folder and says how to repair it, or names
    // the read-only folder.
    void messages_data()
    {
        QTest::addColumn<uint>("genCode");
        QTest::addColumn<uint>("osCode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        // "says" lists fragments that must all occur in the message; "neverSays" is one that
        // belongs to a different kind of fault. An empty caption marks an error that is no table
        // fault.
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QString>("neverSays");
        const QString dir = QStringLiteral("/data/cards");
        QTest::newRow("damaged memo file")
            << uint(platform::EG_CORRUPTION) << 0u << dir + QStringLiteral("/layout.dbt") << "Damaged data file"
            << QStringList{QStringLiteral("The data file layout.dbt is damaged, so the card cannot be opened.\n\n"
                                          "The file has not been changed. To repair it, choose Utilities > Restore"),
                           QStringLiteral("\nFolder: ") + dir, QStringLiteral("\nWhat is wrong: broken")}
            << "Reindex";
        // Same code as the row above, but the file name changes the advice: an index can be
        // rebuilt from its table, so the user is sent to Reindex and not to Restore.
        QTest::newRow("damaged prayer index")
            << uint(platform::EG_CORRUPTION) << 0u << dir + QStringLiteral("/PRNAME.NTX") << "Damaged data file"
            << QStringList{QStringLiteral("To repair it, choose Utilities > Reindex Prayers Database.")} << "Restore";
        QTest::newRow("write refused") << uint(platform::EG_READONLY) << 0u << dir + QStringLiteral("/layout.dbf")
                                       << "Read-only data folder"
                                       << QStringList{QStringLiteral("The data folder %1 is read-only, so the card cannot be opened.")
                                                          .arg(dir)}
                                       << "damaged";
        // EG_OPEN counts as a read-only folder here because of its OS code 5; with a sharing
        // violation, in the last row, the same general code is no fault.
        QTest::newRow("open refused") << uint(platform::EG_OPEN) << 5u << dir + QStringLiteral("/prayers.dbf")
                                      << "Read-only data folder" << QStringList{QStringLiteral(" is read-only, so ")}
                                      << "damaged";
        QTest::newRow("disk full") << uint(platform::EG_WRITE) << 112u << dir + QStringLiteral("/layout.dbf") << "Disk full"
                                   << QStringList{QStringLiteral("There is no room left on the disk of the data folder %1, "
                                                                 "so the card cannot be opened.")
                                                      .arg(dir)}
                                   << "damaged";
        // A second OS code, met on a create and not on a write, must lead to the same "Disk full"
        // message.
        QTest::newRow("quota exceeded") << uint(platform::EG_CREATE) << 122u << dir + QStringLiteral("/layout.dbf") << "Disk full"
                                        << QStringList{QStringLiteral("no room left")} << "damaged";
        QTest::newRow("written by another workstation")
            << uint(platform::EG_WRITE) << uint(platform::OS_SHARING_VIOLATION) << dir + QStringLiteral("/prayers.dbf")
            << "Data file in use"
            << QStringList{QStringLiteral("Another workstation is writing to the data file prayers.dbf just now, so the "
                                          "card cannot be opened.\n\nTry again in a moment.")}
            << "damaged";
        // An OS code with no wording of its own: the caption stays general and the error's own
        // description, "broken", is quoted.
        QTest::newRow("other write failure")
            << uint(platform::EG_WRITE) << 5000u << dir + QStringLiteral("/layout.dbt") << "Data file not written"
            << QStringList{QStringLiteral("The data file layout.dbt could not be written, so the card cannot be opened."),
                           QStringLiteral("\nWhat went wrong: broken")}
            << "damaged";
        // A disk or share that went away: an open or a read wrote nothing, a write did not
        // get its bytes onto the disk.
        const uint stickGone = platform::db::osCodeFromErrno(EIO);
        // Errno values differ between platforms, so both codes go through the same translation the
        // database layer offers and are not written as numbers.
        const uint shareSilent = platform::db::osCodeFromErrno(ETIMEDOUT);
        QTest::newRow("open, share not answering")
            << uint(platform::EG_OPEN) << shareSilent << dir + QStringLiteral("/prayers.dbf") << "Data file not read"
            << QStringList{QStringLiteral("The data file prayers.dbf could not be opened or read, so the card cannot be "
                                          "opened."),
                           QStringLiteral("\nFolder: ") + dir,
                           QStringLiteral("\nWhat went wrong: the network share it lies on did not answer in time"),
                           QStringLiteral("Nothing has been changed.")}
            << "written";
        QTest::newRow("read, stick taken out")
            << uint(platform::EG_READ) << stickGone << dir + QStringLiteral("/layout.dbt") << "Data file not read"
            << QStringList{QStringLiteral("could not be opened or read"), QStringLiteral("the disk failed to read or write it")}
            << "could not be written";
        // Same OS code as the read above; only the general code differs, and it alone switches the
        // message from "could not be opened or read" to "could not be written".
        QTest::newRow("write, stick taken out")
            << uint(platform::EG_WRITE) << stickGone << dir + QStringLiteral("/layout.dbt") << "Data file not written"
            << QStringList{QStringLiteral("The data file layout.dbt could not be written, so the card cannot be opened.")}
            << "could not be opened or read";
        // OS code 5000 is a fault on a write, as in the row "other write failure", but not on a
        // read.
        QTest::newRow("a read failure is no such fault")
            << uint(platform::EG_READ) << 5000u << dir + QStringLiteral("/layout.dbf") << "" << QStringList() << "";
        QTest::newRow("an open held elsewhere is no such fault")
            << uint(platform::EG_OPEN) << uint(platform::OS_SHARING_VIOLATION) << dir + QStringLiteral("/layout.dbf") << ""
            << QStringList() << "";
    }
    void messages()
    {
        QFETCH(uint, genCode);
        QFETCH(uint, osCode);
        QFETCH(QString, file);
        QFETCH(QString, caption);
        QFETCH(QStringList, says);
        QFETCH(QString, neverSays);
        // No table is opened: the error is assembled from the row. Its description "broken" is
        // what some rows look for after "What is wrong" or "What went wrong".
        const platform::ERROR e = platform::makeError(QStringLiteral("DBFNTX"), genCode, QStringLiteral("READ"),
                                                      QStringLiteral("broken"), file, osCode);
        QCOMPARE(tableFaultCaption(tableFault(e)), caption);
        if (caption.isEmpty())
            return;
        // The consequence is passed as a clause without capital or full stop, because the message
        // sets it after "so".
        const QString text = tableFaultText(e, QStringLiteral("the card cannot be opened"));
        for (const QString &s : says)
            QVERIFY2(text.contains(s), qPrintable(text));
        QVERIFY2(!text.contains(neverSays), qPrintable(text));
    }

    // A table (or its index) another workstation holds to itself is refused silently by
    // the program's error handler; the watch made before the open tells of it all the
    // same, also when the table opened and only its index was refused. An earlier
    // refusal does not count.
    void watchTellsOfRefusal_data()
    {
        QTest::addColumn<QString>("held"); // the file another process holds, if any
        QTest::addColumn<bool>("opens");
        QTest::newRow("table held") << "prayers.dbf" << false;
        // The case isOpen() cannot reveal: the table opens although its index was refused.
        QTest::newRow("index held") << "prname.ntx" << true;
        QTest::newRow("nothing held, an earlier refusal") << "" << true;
    }
    void watchTellsOfRefusal()
    {
        QFETCH(QString, held);
        QFETCH(bool, opens);
        DataFolder folder;
        VLPRAYERS::createTable(folder.path(QStringLiteral("prayers.dbf")));
        {
            // The block closes table and index before another process tries to hold one of them;
            // left open here, they could stand in its way.
            platform::db::WorkArea area;
            area.open(folder.path(QStringLiteral("prayers.dbf")), false, false);
            area.createIndex(folder.path(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
        }
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        std::optional<testsupport::TableHolder> other;
        if (!held.isEmpty()) {
            other.emplace(folder.path(held));
            // Without the file really held the checks below would prove nothing, so the test stops
            // here and shows the holder's reply.
            QVERIFY2(other->held(), qPrintable(other->reply()));
        }
        shelltest::ProgramErrorHandler handler;
        // Plants the earlier refusal before the watch is made. In the row with nothing held, a
        // watch that merely read this flag would report a refusal wrongly.
        platform::NetErr(true);
        InUseWatch watch;
        VLPRAYERS server;
        QCOMPARE(server.isOpen(), opens);
        // Compared with what is held, not with isOpen(): for the held index both "opens" and
        // "refused" are true.
        QCOMPARE(watch.refused(server), !held.isEmpty());
        if (!held.isEmpty()) {
            const platform::ERROR refusal = watch.failure(server);
            QVERIFY(refusal.isSharingConflict());
            // Named by its table, whichever of its files was refused.
            QVERIFY(refusal.FILENAME.endsWith(QLatin1String("/prayers.dbf")));
        }
        // Closed before the handler is examined, so that an error raised by the close would count
        // as well.
        server.CLOSE();
        QVERIFY(handler.untouched());
    }

    // A table another workstation holds, told in the words the user knows it by, with
    // what follows and what to do; a file of no table of the set by its name.
    void heldTableWords_data()
    {
        // "says" is the start of the message box text, "reason" the complete sentence
        // tableFaultReason returns.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("reason");
        const QString inUse = QStringLiteral(" are in use on another workstation just now, most likely by ");
        // A reindex works on the prayers and their index alone; a restore on every table.
        const QString reindex = inUse + QStringLiteral("a reindex or a restore of the data files there");
        const QString restore = inUse + QStringLiteral("a restore of the data files there");
        QTest::newRow("prayers") << "prayers.dbf" << "The prayers" + reindex << "The prayers" + reindex + ".";
        QTest::newRow("prayers' memo file") << "prayers.dbt" << "The prayers" + reindex << "The prayers" + reindex + ".";
        // The upper-case index name must lead to the same words as the table itself, as must the
        // mixed-case Formats.dbf below.
        QTest::newRow("prayers' index") << "PRNAME.NTX" << "The prayers" + reindex << "The prayers" + reindex + ".";
        QTest::newRow("layouts") << "layout.dbf" << "The card layouts" + restore << "The card layouts" + restore + ".";
        QTest::newRow("layouts' memo file") << "layout.dbt" << "The card layouts" + restore << "The card layouts" + restore + ".";
        QTest::newRow("formats") << "Formats.dbf" << "The sheet formats" + restore << "The sheet formats" + restore + ".";
        // For a table without words of its own the reason is a separate sentence, not "says" with
        // a full stop added.
        QTest::newRow("another table") << "sysset.dbf" << "The data file sysset.dbf is in use on another workstation just now"
                                       << "Another workstation is using the file sysset.dbf.";
    }
    void heldTableWords()
    {
        QFETCH(QString, file);
        QFETCH(QString, says);
        QFETCH(QString, reason);
        testsupport::BoxScript boxes;
        const platform::ERROR e = platform::makeError(QStringLiteral("DBFNTX"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                                      QStringLiteral("File is in use by another"),
                                                      QStringLiteral("/data/cards/") + file, platform::OS_SHARING_VIOLATION,
                                                      true, true);
        // The title passed in, "Layout table error", must give way to "Data file in use". The
        // sharing violation on an open is handled here although tableFault does not count it as a
        // fault.
        warnTableTrouble(nullptr, e, QStringLiteral("Layout table error"), QStringLiteral("the card cannot be opened"));
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Data file in use")});
        // Compares the whole text, so the error's raw description must not slip in. For layout.dbf
        // it reads "The card layouts are in use on another workstation just now, most likely by a
        // restore of the data files there, so the card cannot be opened." and then the advice to
        // try again.
        QCOMPARE(boxes.boxes.front().text, says + QStringLiteral(", so the card cannot be opened.\n\nTry again in a moment."));
        QCOMPARE(tableFaultReason(e), reason);
    }
};

// Written out in place of QTEST_MAIN because this program can also be started to hold a table for
// a test.
int main(int argc, char **argv)
{
    // Comes before the application object and the tests: a process asked to hold a table does only
    // that and ends with the holder's exit code.
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    QApplication app(argc, argv);
    TestTableFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_tablefaults.moc"
