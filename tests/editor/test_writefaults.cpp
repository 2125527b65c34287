// What the card editor writes, and what it does when the data folder cannot take it:
// layout names and card texts the table cannot store, renames, deletes, saves and
// printer adjustments in a read-only folder or on a full disk. Real layout and format
// tables in temporary folders (a small filesystem of its own for the full disk), the
// program's own error handler watching that nothing reaches it.
#include "data/Formats.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutPicker.h"
#include "printing/PrintAdjust.h"
#include "editor/Velloras.h"
#include "platform/gui/ModalDialog.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_disk.h"
#include "support_faults.h"
#include "support_program.h"
#include "TestTables.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

using card::ObjectDescriptor;
using editor::SELECTLAYOUT;
using platform::Value;
using namespace testsupport;

namespace {

const QString kUnstorable = QStringLiteral("Characters cannot be saved");
const QString kExists = QStringLiteral("Name already exists.");
const QString kDelete = QStringLiteral("Delete selected card.");
const QString kDiskFull = QStringLiteral("Disk full");

std::unique_ptr<SELECTLAYOUT> picker(const QString &preselected)
{
    return std::make_unique<SELECTLAYOUT>(nullptr, QStringLiteral("PC01"), QStringLiteral("Select a prayer card"),
                                          QStringLiteral("PC0"), preselected);
}

// The table files of the folder, byte for byte (a full disk's filler aside).
std::map<QString, QByteArray> tableFiles(const DataFolder &f)
{
    std::map<QString, QByteArray> files = folderFiles(f.dir.path());
    std::erase_if(files, [](const auto &file) { return file.first.startsWith(QLatin1String("zz-")); });
    return files;
}

std::vector<StoredObject> textObjects(const QString &text)
{
    return {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(), text}};
}

// A disk that refuses every write for want of room, as a full one refuses a write that
// needs more (a full filesystem still takes a record rewritten in place).
void refuseForWantOfRoom(const QString &path, int64_t, int64_t)
{
    throw platform::makeError(QStringLiteral("DBFNTX"), platform::EG_WRITE, QStringLiteral("WRITE"),
                              QStringLiteral("No space left on device"), path, 112);
}

// The text of slot 1 of each layout of PC01 by that name, as a fresh open of the table
// finds them.
QStringList storedTexts(const QString &name)
{
    QStringList found;
    data::LAYOUTS server(Value(), Value(true), Value(true));
    for (server.GOTOP(); !server.EOF_(); server.SKIP())
        if (data::standsOnLayout(server, QStringLiteral("PC01"), name))
            found << server.FIELDGET(QStringLiteral("OT1")).toText();
    server.CLOSE();
    return found;
}

} // namespace

class TestWriteFaults : public QObject
{
    Q_OBJECT
private slots:
    // A name with characters Windows-1252 lacks is refused by name in both name dialogs,
    // before any lookup: no "Name already exists." for a stored name of "?"s, nothing
    // written, and the dialog takes another name.
    void unstorableNamesRefused_data()
    {
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("save, Hebrew") << false << QStringLiteral("אבגד") << QStringLiteral("א ב ג ד");
        QTest::newRow("save, emoji") << false << QStringLiteral("Card 🌹") << QStringLiteral("🌹");
        QTest::newRow("rename, Hebrew") << true << QStringLiteral("שלום") << QStringLiteral("ש ל ו ם");
        QTest::newRow("rename, emoji") << true << QStringLiteral("🌹🌹🌹🌹") << QStringLiteral("🌹");
    }
    void unstorableNamesRefused()
    {
        QFETCH(bool, renaming);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        EditorFolder folder;
        // "????" is what such a name used to be stored as, and what a lookup of it found.
        addLayout(QStringLiteral("PC01"), QStringLiteral("????"), QStringLiteral("2024010110:00:00"), textObjects(QStringLiteral("first")));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010109:00:00"));
        const auto before = tableFiles(folder);
        shelltest::ProgramErrorHandler handler;
        BoxScript boxes;
        DialogScript dialogs;
        if (renaming) {
            dialogs.renameNames = {typed};
            auto p = picker(QStringLiteral("Alpha"));
            p->PUSHBUTTON2->click();
            QVERIFY(!p->LRNMDEL);
            QCOMPARE(pickerItems(*p), (QStringList{QStringLiteral("????"), QStringLiteral("Alpha")}));
        } else {
            TestHost host;
            editor::VELLORAS owner(host, nullptr);
            owner.openLayoutTable();
            editor::SAVELAYOUT save(&owner, QString(), QString(), QStringLiteral("PC01"));
            dialogs.saveNames = {typed, QStringLiteral("Fresh")};
            QCOMPARE(platform::gui::runModal(save), 1);
            QCOMPARE(save.CLAY, QStringLiteral("Fresh"));
        }
        QCOMPARE(boxes.count(kUnstorable), 1);
        const QString text = boxes.texts(kUnstorable).first();
        QVERIFY2(text.contains(QStringLiteral("the layout name:\n\n") + named), qPrintable(text));
        QCOMPARE(boxes.count(kExists), 0);
        QVERIFY(tableFiles(folder) == before);
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("????")).contents[0], QStringLiteral("first"));
        QVERIFY(handler.untouched());
    }

    // A card whose texts, descriptors or picture names hold such characters is refused
    // before the name is asked for, with the characters named; the layout stays as
    // stored and the editor keeps the change.
    void unstorableCardRefused()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                  textObjects(QStringLiteral("original")));
        const auto before = tableFiles(folder);
        TestControlMaker maker;
        DialogScript dialogs;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        e->ALAYOUT()[1].control()->setContent(QStringLiteral("C:\\תמונות\\rose.bmp"));
        e->document().setContent(1, e->ALAYOUT()[1].control()->content());
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!e->SAVE());
        QCOMPARE(opened.boxes.count(kUnstorable), 1);
        QVERIFY2(opened.boxes.texts(kUnstorable).first().contains(QStringLiteral("this card:\n\nת מ ו נ")),
                 qPrintable(opened.boxes.texts(kUnstorable).first()));
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(e->LCHANGE());
        QVERIFY(tableFiles(folder) == before);
    }

    // Renaming and deleting a layout in a read-only folder, on a full disk, and on a disk
    // that refuses every write: told with the reason, the program goes on, the picker
    // still lists what is stored, and nothing is half-changed.
    void renameAndDeleteInTrouble_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("trouble");
        for (const char *trouble : {"read-only", "full disk", "disk refusing writes"}) {
            QTest::addRow("rename, %s", trouble) << false << QString::fromLatin1(trouble);
            QTest::addRow("delete, %s", trouble) << true << QString::fromLatin1(trouble);
        }
    }
    void renameAndDeleteInTrouble()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, trouble);
        EditorFolder folder;
        std::optional<SmallDisk> disk;
        if (trouble == QLatin1String("full disk")) {
            // The tables go onto the small disk: made there afresh.
            const auto files = folderFiles(folder.dir.path());
            disk.emplace(4096, folder.dir.path());
            if (!disk->mounted())
                QSKIP(qPrintable(disk->whyNot()));
            for (const auto &[name, bytes] : files) {
                QFile f(folder.path(name));
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            }
        }
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Beta"), QStringLiteral("2024010109:00:00"));
        const auto before = tableFiles(folder);
        BoxScript boxes;
        boxes.answer(kDelete, {platform::BOXREPLYOK});
        DialogScript dialogs;
        dialogs.renameNames = {QStringLiteral("Omega")};
        std::optional<ReadOnlyFolder> readOnly;
        if (trouble == QLatin1String("read-only"))
            readOnly.emplace(folder.dir.path(), ReadOnlyFolder::How::Injected);
        if (disk)
            QVERIFY(disk->fill());
        shelltest::ProgramErrorHandler handler;
        auto p = picker(QStringLiteral("Alpha"));
        boxes.boxes.clear();
        {
            std::optional<platform::ScopedHook<platform::db::DbFile::WriteHook>> refusing;
            if (trouble == QLatin1String("disk refusing writes"))
                refusing.emplace(platform::db::DbFile::writeHook(), refuseForWantOfRoom);
            (deleting ? p->PUSHBUTTON3 : p->PUSHBUTTON2)->click();
        }
        QVERIFY(handler.untouched());
        if (disk) {
            // Both rewrite the record where it lies, which a full disk still takes.
            QVERIFY(p->LRNMDEL);
            QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Omega")).found, !deleting);
            QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).found);
            return;
        }
        // A table found read-only is refused before anything is tried, under the command's caption.
        const QString caption = !readOnly ? kDiskFull
                                : deleting ? QStringLiteral("Layout not deleted")
                                           : QStringLiteral("Layout not renamed");
        QCOMPARE(boxes.count(caption), 1);
        const QString text = boxes.texts(caption).first();
        const QString consequence = deleting ? QStringLiteral("deleted") : QStringLiteral("renamed");
        QVERIFY2(text.contains(readOnly ? QStringLiteral(" is read-only, so ") : QStringLiteral("no room left on the disk")), qPrintable(text));
        QVERIFY2(text.contains(consequence), qPrintable(text));
        QVERIFY(!p->LRNMDEL);
        readOnly.reset();
        QVERIFY(tableFiles(folder) == before);
        QCOMPARE(pickerItems(*p), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    }

    // Saving a card on a full disk: the disk is named as the reason, the stored layout
    // stays whole, the editor keeps the work and its hold on the card's record (also
    // after a refused save under a new name), and with room again the same save works.
    void saveOnFullDisk()
    {
        EditorFolder folder;
        const auto files = folderFiles(folder.dir.path());
        SmallDisk disk(4096, folder.dir.path());
        if (!disk.mounted())
            QSKIP(qPrintable(disk.whyNot()));
        for (const auto &[name, bytes] : files) {
            QFile f(folder.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                  textObjects(QStringLiteral("original")));
        TestControlMaker maker;
        DialogScript dialogs;
        shelltest::ProgramErrorHandler handler;
        OpenedEditor opened;
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        editor::VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        const QString work = QStringLiteral("In loving memory. ").repeated(300);
        e->ALAYOUT()[1].control()->setContent(work);
        e->document().setContent(1, e->ALAYOUT()[1].control()->content());
        QVERIFY(disk.fill());
        for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Alpha copy")}) {
            dialogs.saveNames = {name};
            QVERIFY(!e->SAVE());
        }
        QCOMPARE(opened.boxes.count(kDiskFull), 2);
        QVERIFY2(opened.boxes.texts(kDiskFull).first().contains(QStringLiteral("so this card cannot be saved")),
                 qPrintable(opened.boxes.texts(kDiskFull).first()));
        QVERIFY(handler.untouched());
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->ALAYOUT()[1].control()->content(), work);
        QCOMPARE(e->lockedRecord(), 1u);
        QVERIFY(e->OLSV()->area().table().isRecordLocked(1));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("original"));
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).found);

        disk.unfill();
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(e->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], work);
        QVERIFY(handler.untouched());
    }

    // The memo file put back alone from an older copy, while the card is open: new text
    // would go to blocks another card's record points at, and that card would show this
    // one's name and dates. The save says the memo file no longer belongs with its table
    // before the name is asked for, writes nothing and keeps the typing; once the files
    // are put back together the same save goes in, and the other card is as it was.
    void saveWithAnOlderMemoFile()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                  textObjects(QStringLiteral("Eileen Frances Murphy")));
        const QByteArray olderMemo = folderFiles(folder.dir.path()).at(QStringLiteral("layout.dbt"));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Beta"), QStringLiteral("2024010110:00:00"),
                  textObjects(QStringLiteral("Margaret Anne Doyle")));
        const QByteArray memo = folderFiles(folder.dir.path()).at(QStringLiteral("layout.dbt"));
        TestControlMaker maker;
        DialogScript dialogs;
        shelltest::ProgramErrorHandler handler;
        OpenedEditor opened;
        editor::VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        e->ALAYOUT()[1].control()->setContent(QStringLiteral("typed"));
        e->document().setContent(1, e->ALAYOUT()[1].control()->content());
        QVERIFY(writeInPlace(folder.path(QStringLiteral("layout.dbt")), olderMemo));
        const auto before = tableFiles(folder);
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!e->SAVE());
        QCOMPARE(opened.boxes.count(QStringLiteral("Damaged data file")), 1);
        const QString told = opened.boxes.texts(QStringLiteral("Damaged data file")).first();
        QVERIFY2(told.contains(QLatin1String("layout.dbt is older than its table layout.dbf"))
                     && told.contains(QLatin1String("Utilities > Restore")),
                 qPrintable(told));
        QCOMPARE(dialogs.saveNames, QStringList{QStringLiteral("Alpha")}); // never asked
        QVERIFY(tableFiles(folder) == before);
        QVERIFY(handler.untouched());
        QVERIFY(e->LCHANGE());

        QVERIFY(writeInPlace(folder.path(QStringLiteral("layout.dbt")), memo));
        QVERIFY(e->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("typed"));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Beta")).contents[0], QStringLiteral("Margaret Anne Doyle"));
        QVERIFY(handler.untouched());
    }

    // Every step of a card's save failing once, with an I/O error and with a full disk:
    // what the editor says is what layout.dbf holds when it is opened afresh, and the
    // editor goes on as the table stands. Told not saved, the layout is as it was (under
    // a new name: not there) and the typing waits in the editor, unsaved; told saved
    // (with no box, or with the disk's doubt once the record took the card), the table
    // holds the typing once under that name and the editor has nothing left unsaved.
    void saveUnderFaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("over the stored layout") << QStringLiteral("Alpha");
        QTest::newRow("under a new name") << QStringLiteral("Alpha copy");
    }
    void saveUnderFaults()
    {
        QFETCH(QString, name);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                  textObjects(QStringLiteral("original")));
        const QStringList files{QStringLiteral("layout.dbf"), QStringLiteral("layout.dbt")};
        const auto original = snapshotFiles(folder.dir.path(), files);
        const QStringList before = name == QLatin1String("Alpha") ? QStringList{QStringLiteral("original")} : QStringList();
        const QString work = QStringLiteral("In loving memory of a dear friend");
        const QString saved = QStringLiteral("Layout saved");
        TestControlMaker maker;
        DialogScript dialogs;
        FaultSweep sweep(files);
        int steps = 0, toldNotSaved = 0, toldUnconfirmed = 0;
        QStringList counted;
        // A save of the typed card, the tables as they were, with the n-th step of the
        // save meeting the fault (0: none).
        const auto run = [&](int n, StepFault fault) {
            for (const auto &[path, bytes] : original)
                QVERIFY(writeInPlace(path, bytes));
            shelltest::ProgramErrorHandler handler;
            OpenedEditor opened;
            opened.boxes.answer(kExists, {platform::BOXREPLYOK});
            editor::VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
            QVERIFY(e);
            e->ALAYOUT()[1].control()->setContent(work);
            e->document().setContent(1, e->ALAYOUT()[1].control()->content());
            dialogs.saveNames = {name};
            sweep.reset();
            if (n > 0)
                sweep.failAt(n, fault);
            const bool answer = e->SAVE();
            if (n == 0) {
                steps = sweep.steps();
                counted = sweep.log();
            }
            QStringList told = opened.boxes.captions();
            told.removeAll(kExists);
            const QString where = (n ? stepFaultName(fault) + QStringLiteral(" at ") + sweep.firedAt()
                                     : QStringLiteral("no fault"))
                                  + QStringLiteral(", told: ") + told.join(QLatin1String(", "));
            QVERIFY2(n == 0 || sweep.fired(), qPrintable(where));
            sweep.reset();
            QVERIFY2(handler.untouched(), qPrintable(where));
            const QStringList held = storedTexts(name);
            if (!answer) {
                ++toldNotSaved;
                QVERIFY2(held == before, qPrintable(where + QStringLiteral(": told not saved, yet the table holds ")
                                                    + held.join(QLatin1String(" | "))));
                QVERIFY2(!told.isEmpty() && !told.contains(saved), qPrintable(where));
                QVERIFY2(e->LCHANGE() && e->ALAYOUT()[1].content == work,
                         qPrintable(where + QStringLiteral(": the typing went")));
                return;
            }
            QVERIFY2(held == QStringList{work}, qPrintable(where + QStringLiteral(": told saved, yet the table holds ")
                                                           + held.join(QLatin1String(" | "))));
            QVERIFY2(!e->LCHANGE() && e->ALAYOUT()[1].content == work,
                     qPrintable(where + QStringLiteral(": saved, the editor thinks not")));
            if (told.isEmpty())
                return;
            ++toldUnconfirmed;
            QVERIFY2(told == QStringList{saved}, qPrintable(where));
            const QString text = opened.boxes.texts(saved).first();
            QVERIFY2(text.contains(QStringLiteral("The card \"%1\" was saved").arg(name))
                         && text.contains(QLatin1String("may not have reached the disk")),
                     qPrintable(text));
        };
        run(0, StepFault::IoError);
        QVERIFY2(steps > 5 && toldNotSaved == 0 && toldUnconfirmed == 0, qPrintable(counted.join(u'\n')));
        for (const StepFault fault : {StepFault::IoError, StepFault::DiskFull}) {
            for (int n = 1; n <= steps; ++n) {
                // A full disk fails a step that writes nothing as an I/O error does.
                const QString kind = counted.value(n - 1).section(u' ', 1, 1);
                if (fault == StepFault::DiskFull && kind != QLatin1String("WRITE") && kind != QLatin1String("SYNC")
                    && kind != QLatin1String("TRUNCATE"))
                    continue;
                run(n, fault);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        // Both kinds of outcome were met: failures before the record was written, and after.
        QVERIFY(toldNotSaved > 0);
        QVERIFY(toldUnconfirmed > 0);
    }

    // The adjustments kept with the format: in a read-only folder or on a disk refusing
    // writes the user is told why, the format record is as it was and the program goes
    // on; a full disk still takes the record, rewritten in place.
    void adjustmentsInTrouble_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("says");
        QTest::newRow("read-only") << "read-only" << " is read-only.";
        QTest::newRow("disk refusing writes") << "disk refusing writes" << "no room left on the disk";
        QTest::newRow("full disk") << "full disk" << "";
    }
    void adjustmentsInTrouble()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, says);
        EditorFolder folder;
        std::optional<SmallDisk> disk;
        if (trouble == QLatin1String("full disk")) {
            const auto files = folderFiles(folder.dir.path());
            disk.emplace(4096, folder.dir.path());
            if (!disk->mounted())
                QSKIP(qPrintable(disk->whyNot()));
            for (const auto &[name, bytes] : files) {
                QFile f(folder.path(name));
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            }
            QVERIFY(disk->fill());
        }
        const auto before = tableFiles(folder);
        BoxScript boxes;
        shelltest::ProgramErrorHandler handler;
        std::optional<ReadOnlyFolder> readOnly;
        if (trouble == QLatin1String("read-only"))
            readOnly.emplace(folder.dir.path(), ReadOnlyFolder::How::Injected);
        card::PrintSettings settings;
        settings[card::PrintSettings::kAdjustX] = Value(5.0);
        settings[card::PrintSettings::kAdjustY] = Value(-3.0);
        settings[card::PrintSettings::kAdjustScale] = Value(7.0);
        bool kept = false;
        {
            std::optional<platform::ScopedHook<platform::db::DbFile::WriteHook>> refusing;
            if (trouble == QLatin1String("disk refusing writes"))
                refusing.emplace(platform::db::DbFile::writeHook(), refuseForWantOfRoom);
            kept = printing::_UPDATEADJ(nullptr, settings, QStringLiteral("PC01"));
        }
        readOnly.reset();
        QVERIFY(handler.untouched());
        data::FORMATS formats;
        QVERIFY(formats.locateFormat(QStringLiteral("PC01")));
        const int xdev = int(formats.FIELDGET(QStringLiteral("XDEV")).toNumber());
        formats.CLOSE();
        if (says.isEmpty()) {
            QVERIFY(kept);
            QCOMPARE(xdev, 5);
            return;
        }
        QVERIFY(!kept);
        QCOMPARE(boxes.count(QStringLiteral("Print adjustments")), 1);
        const QString text = boxes.texts(QStringLiteral("Print adjustments")).first();
        QVERIFY2(text.contains(says) && text.contains(QStringLiteral("used for the prints of this card")), qPrintable(text));
        QVERIFY(tableFiles(folder) == before);
    }
};

QTEST_MAIN(TestWriteFaults)
#include "test_writefaults.moc"
