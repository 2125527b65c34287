// The "Preferences" dialog, worked as a user works it, over a real sysset.dbf in a
// data folder of the test's own.
#include "tools/SysSet.h"

#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "support_disk.h"
#include "support_faults.h"
#include "support_program.h"
#include "support_seams.h"
#include "TestTables.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <optional>

using printing::PrintPreferences;
using namespace tools;

// Drives the SYSSET dialog and checks that its widgets, the shared printing::printPreferences()
// and the sysset.dbf on disk agree. Tests that save use makeTable for the starting table,
// PrefsInForce for the shared value, and readTable to see what the file holds afterwards. The rule
// behind them is that an update changes both the table and the shared value or neither, and that
// the message box tells which. The declaration here lets PrintPreferences be a column type in the
// test data.
Q_DECLARE_METATYPE(PrintPreferences)

namespace {

// Whether the table starts with its single record or with columns only; in the second case an
// update has to add the record itself.
enum class TableState { OneRecord, NoRecord };

// The columns stand in another order than the members of PrintPreferences, so values are put by
// field name, not by position. With NoRecord the function stops after creating the file and held
// is not used.
void makeTable(const QString &path, TableState state, const PrintPreferences &held)
{
    platform::db::DbfTable::create(path, {{QStringLiteral("LRITEDGE"), 'L', 1, 0, 0},
                                          {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0},
                                          {QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}});
    if (state == TableState::NoRecord)
        return;
    platform::db::WorkArea a;
    a.open(path, false, false);
    a.append();
    a.fieldPut(u"LPMFEDGE", held.LPMFEDGE);
    a.fieldPut(u"LRITEDGE", held.LRITEDGE);
    a.fieldPut(u"LPSETSIZ", held.LPSETSIZ);
    // The file must be released before a dialog uses it: an area left open on it makes an update
    // fail, as the "held" row of updateNotSaved shows.
    a.close();
}

// The count goes with the values because first keeps its default-constructed value when the table
// is empty; records tells whether it came from the file.
struct Stored
{
    uint32_t records = 0;
    PrintPreferences first;
};

// Opens a work area of its own, so the result is what the file holds and not what the dialog
// remembers. If goTop lands on the end of the table there is no record, and first stays untouched.
// The braced list must follow the member order LPMFEDGE, LRITEDGE, LPSETSIZ: all three are bool,
// so a swap would still compile.
Stored readTable(const QString &path)
{
    platform::db::WorkArea a;
    a.open(path, true, true);
    Stored s;
    s.records = a.recCount();
    a.goTop();
    if (!a.eof())
        s.first = {a.fieldGet(u"LPMFEDGE").toBool(), a.fieldGet(u"LRITEDGE").toBool(), a.fieldGet(u"LPSETSIZ").toBool()};
    return s;
}

// Puts the preferences in force for one test and back afterwards.
class PrefsInForce
{
public:
    // The old value is copied in the initialiser, before the body overwrites the shared object
    // through the reference that printPreferences() returns.
    explicit PrefsInForce(const PrintPreferences &p) : old_(printing::printPreferences()) { printing::printPreferences() = p; }
    // Also runs when a failed check returns early from a test, so one failure does not leak its
    // preferences into the next test.
    ~PrefsInForce() { printing::printPreferences() = old_; }

private:
    PrintPreferences old_;
};

// The members are LPMFEDGE, LRITEDGE and LPSETSIZ, in that order. kDefaults is also what the reset
// button must bring back, and kOpposite differs from it in all three, so a field that was not
// written shows up.
const PrintPreferences kDefaults{true, true, false};
const PrintPreferences kOpposite{false, false, true};
// What a blank record holds: a record that is not there must not read as these.
const PrintPreferences kAllOff{false, false, false};

} // namespace

class TestSysSet : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void update_data();
    void update();
    void updateNotSaved_data();
    void updateNotSaved();
    void updateOnFullDisk();
    void updateUnderFaults_data();
    void updateUnderFaults();
    void resetThenCancel();
    void layout();
};

void TestSysSet::opening_data()
{
    QTest::addColumn<PrintPreferences>("prefs");
    QTest::newRow("defaults") << kDefaults;
    QTest::newRow("all changed") << kOpposite;
    QTest::newRow("centred feed only") << PrintPreferences{false, true, false};
    QTest::newRow("paper size only") << PrintPreferences{true, true, true};
}

// Each flag is shown by a pair of radio buttons, the first checked for true and the second for
// false, except LPSETSIZ, which has a check box. The test creates no sysset.dbf: the widgets are
// expected to follow the preferences in force.
void TestSysSet::opening()
{
    QFETCH(PrintPreferences, prefs);
    const PrefsInForce inForce(prefs);
    SYSSET dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(dialog.RADIOBUTTON1->isChecked(), prefs.LPMFEDGE);
    QCOMPARE(dialog.RADIOBUTTON2->isChecked(), !prefs.LPMFEDGE);
    QCOMPARE(dialog.RADIOBUTTON3->isChecked(), prefs.LRITEDGE);
    QCOMPARE(dialog.RADIOBUTTON4->isChecked(), !prefs.LRITEDGE);
    QCOMPARE(dialog.CHECKBOX1->isChecked(), prefs.LPSETSIZ);
}

void TestSysSet::update_data()
{
    QTest::addColumn<PrintPreferences>("start");
    QTest::addColumn<TableState>("table");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<PrintPreferences>("chosen");

    QTest::newRow("all turned over") << kDefaults << TableState::OneRecord << false << kOpposite;
    QTest::newRow("paper size ticked") << kDefaults << TableState::OneRecord << false << PrintPreferences{true, true, true};
    QTest::newRow("left edge only") << kDefaults << TableState::OneRecord << false << PrintPreferences{true, false, false};
    // With reset set, the test does not click the choices one by one, so chosen has to be what the
    // reset button itself selects.
    QTest::newRow("reset, then update") << kOpposite << TableState::OneRecord << true << kDefaults;
    QTest::newRow("every choice off") << kDefaults << TableState::OneRecord << false << kAllOff;
    QTest::newRow("table without record") << kDefaults << TableState::NoRecord << false << kOpposite;
    // These values equal those of a blank record, so the values alone would not show a save; the
    // check that records is 1 shows that one was added.
    QTest::newRow("table without record, every choice off") << kDefaults << TableState::NoRecord << false << kAllOff;
}

// Starts the table and the preferences in force from the same values, makes the choices and
// presses PUSHBUTTON1. The chosen values must then be in force and in the only record of the
// table, with the dialog closed by result 1.
void TestSysSet::update()
{
    QFETCH(PrintPreferences, start);
    QFETCH(TableState, table);
    QFETCH(bool, reset);
    QFETCH(PrintPreferences, chosen);
    const testsupport::DataFolder folder;
    testsupport::BoxScript boxes;
    const PrefsInForce inForce(start);
    makeTable(folder.path(QStringLiteral("sysset.dbf")), table, start);

    SYSSET dialog(nullptr);
    dialog.show();
    if (reset) {
        // Reset only changes the widgets; the click on PUSHBUTTON1 below is still needed to store
        // them.
        dialog.PUSHBUTTON3->click();
    } else {
        (chosen.LPMFEDGE ? dialog.RADIOBUTTON1 : dialog.RADIOBUTTON2)->click();
        (chosen.LRITEDGE ? dialog.RADIOBUTTON3 : dialog.RADIOBUTTON4)->click();
        dialog.CHECKBOX1->setChecked(chosen.LPSETSIZ);
    }
    dialog.PUSHBUTTON1->click();

    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(printing::printPreferences() == chosen);
    const Stored stored = readTable(folder.path(QStringLiteral("sysset.dbf")));
    QCOMPARE(stored.records, 1u);
    QVERIFY(stored.first == chosen);
    QCOMPARE(boxes.count(QStringLiteral("Preferences not saved")), 0);
}

void TestSysSet::updateNotSaved_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("says"); // the reason given
    QTest::newRow("table missing") << "missing" << "";
    QTest::newRow("table open at another workstation") << "held" << "Another workstation is using the file sysset.dbf.";
    QTest::newRow("table damaged") << "damaged" << "is damaged";
    QTest::newRow("field missing") << "nofield" << "no field";
    // Without its record the table would get a blank one before the field refused the value.
    QTest::newRow("field of another type, no record") << "wrongtype" << "not a yes/no field";
    QTest::newRow("read-only data folder") << "read-only" << " is read-only.";
    QTest::newRow("disk refusing writes") << "refusing" << "There is no room left on the disk";
}

// Prepares one kind of trouble, tries to save changed choices and checks that nothing moved: the
// file's bytes and the preferences in force are as before, and the dialog stays open with its
// choices after a single warning.
void TestSysSet::updateNotSaved()
{
    QFETCH(QString, trouble);
    QFETCH(QString, says);
    const testsupport::DataFolder folder;
    testsupport::BoxScript boxes;
    const PrefsInForce inForce(kDefaults);
    const QString path = folder.path(QStringLiteral("sysset.dbf"));
    if (trouble == QLatin1String("damaged")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a table at all");
    } else if (trouble == QLatin1String("nofield")) {
        // Two of the three columns are left out, so the update finds no place for LRITEDGE and
        // LPSETSIZ.
        platform::db::DbfTable::create(path, {{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}});
    } else if (trouble == QLatin1String("wrongtype")) {
        // The table gets no record here, so the comparison of bytes at the end also catches a
        // blank record that was appended before LPMFEDGE refused its value.
        platform::db::DbfTable::create(path, {{QStringLiteral("LRITEDGE"), 'L', 1, 0, 0},
                                              {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0},
                                              {QStringLiteral("LPMFEDGE"), 'C', 1, 0, 0}});
    } else if (trouble != QLatin1String("missing")) {
        // The rows "held", "read-only" and "refusing" come here: each needs a sound table, so that
        // the trouble set up below is the only reason to fail.
        makeTable(path, TableState::OneRecord, kDefaults);
    }
    // Taken before any trouble is switched on. For the missing table it is an empty array, so a
    // file with content left behind by the failed update would not match it.
    const QByteArray before = QFile::exists(path) ? [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();

    // Declared outside the condition so that, in the "held" row, the file stays open while the
    // dialog tries to save.
    platform::db::WorkArea other;
    if (trouble == QLatin1String("held"))
        other.open(path, true, true);
    // An optional lets the guard exist in its own row only, and be dropped with reset() before the
    // checks.
    std::optional<testsupport::ReadOnlyFolder> readOnly;
    if (trouble == QLatin1String("read-only"))
        readOnly.emplace(folder.dir.path(), testsupport::ReadOnlyFolder::How::Injected);
    std::optional<platform::ScopedHook<platform::db::DbFile::WriteHook>> refusing;
    // The hook throws in place of the write. The error's own text is "No space left on device",
    // while the row expects "There is no room left on the disk", so the dialog has to put the
    // reason into its own words.
    if (trouble == QLatin1String("refusing"))
        refusing.emplace(platform::db::DbFile::writeHook(), [](const QString &file, int64_t, int64_t) {
            throw platform::makeError(QStringLiteral("DBFNTX"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                      QStringLiteral("No space left on device"), file, 112);
        });
    // Installed before the click, so that untouched() can show afterwards that the failure was
    // handled by the dialog and did not reach the program's error handler.
    const shelltest::ProgramErrorHandler handler;

    SYSSET dialog(nullptr);
    dialog.show();
    // Both choices differ from kDefaults: LPMFEDGE goes from true to false and LPSETSIZ from false
    // to true. A partly applied update would therefore show in the checks below.
    dialog.RADIOBUTTON2->click();
    dialog.CHECKBOX1->setChecked(true);
    dialog.PUSHBUTTON1->click();
    // The injected troubles end here, before the file is read back.
    refusing.reset();
    readOnly.reset();

    QVERIFY(handler.untouched());
    QCOMPARE(boxes.count(QStringLiteral("Preferences not saved")), 1);
    QVERIFY(boxes.boxes.back().warning);
    const QString text = boxes.texts(QStringLiteral("Preferences not saved")).front();
    QVERIFY2(text.contains(QStringLiteral("could not be saved")) && text.contains(says), qPrintable(text));
    // The choices stay in the dialog for another try.
    QVERIFY(dialog.RADIOBUTTON2->isChecked() && dialog.CHECKBOX1->isChecked());
    QVERIFY2(dialog.isVisible(), "the dialog must not close as if the preferences were saved");
    QVERIFY(printing::printPreferences() == kDefaults);
    if (QFile::exists(path)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // The changed choices are still in the widgets at this point; leaving by this button must not
    // put them in force.
    dialog.PUSHBUTTON2->click();
    QVERIFY(dialog.result() != 1);
    QVERIFY(printing::printPreferences() == kDefaults);
}

// A full disk still takes the preferences: their record is rewritten where it lies.
void TestSysSet::updateOnFullDisk()
{
    const testsupport::DataFolder folder;
    testsupport::SmallDisk disk(4096, folder.dir.path());
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    testsupport::BoxScript boxes;
    const PrefsInForce inForce(kDefaults);
    const QString path = folder.path(QStringLiteral("sysset.dbf"));
    // The table has to exist before fill() takes the remaining room; after that, only a save that
    // needs no new space can succeed.
    makeTable(path, TableState::OneRecord, kDefaults);
    QVERIFY(disk.fill());
    const shelltest::ProgramErrorHandler handler;
    SYSSET dialog(nullptr);
    dialog.show();
    dialog.RADIOBUTTON2->click();
    dialog.PUSHBUTTON1->click();
    QVERIFY(handler.untouched());
    QCOMPARE(dialog.result(), 1);
    QVERIFY(boxes.boxes.empty());
    // Only LPMFEDGE was changed, so the record goes from true, true, false to false, true, false.
    QVERIFY(readTable(path).first == (PrintPreferences{false, true, false}));
}

// Every step of an update on sysset.dbf failing once, with an I/O error and with a full
// disk: what the box says is what the table holds when it is opened afresh. Told not
// saved, the table is byte for byte as it was and the preferences in force are the old
// ones; told saved (the disk not confirming the write once the record took it), the
// record holds the new ones and they are in force. A table that has lost its record
// gets one only when told saved: its blank record, never written, reads as every choice
// off, and must not pass for the record saved.
void TestSysSet::updateUnderFaults_data()
{
    QTest::addColumn<TableState>("table");
    QTest::addColumn<PrintPreferences>("chosen");
    QTest::newRow("all turned over") << TableState::OneRecord << kOpposite;
    QTest::newRow("every choice off") << TableState::OneRecord << kAllOff;
    QTest::newRow("table without record, all turned over") << TableState::NoRecord << kOpposite;
    QTest::newRow("table without record, every choice off") << TableState::NoRecord << kAllOff;
}

// A first update without a fault counts the steps. The update is then repeated from a fresh table
// for both kinds of fault and for each step number, so 10 steps would make 20 runs. Each run is
// sorted by the box it showed and held to the matching promise.
void TestSysSet::updateUnderFaults()
{
    QFETCH(TableState, table);
    QFETCH(PrintPreferences, chosen);
    const testsupport::DataFolder folder;
    const QString path = folder.path(QStringLiteral("sysset.dbf"));
    const QString notSaved = QStringLiteral("Preferences not saved");
    const QString unconfirmed = QStringLiteral("Preferences saved");
    testsupport::FaultSweep sweep({QStringLiteral("sysset.dbf")});
    const auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Refilled by each call of update with the bytes of the new table; the branch for a failed
    // save compares against it.
    QByteArray before;
    // One update from the old preferences to the new, with the boxes it showed.
    auto update = [&](testsupport::BoxScript &boxes) {
        // An earlier run may have saved, so the table is built anew and the old preferences are
        // put back each time; otherwise a later run could pass on values left over from before.
        QFile::remove(path);
        makeTable(path, table, kDefaults);
        before = bytes();
        printing::printPreferences() = kDefaults;
        boxes.boxes.clear();
        // Comes after the table is built and read, so those accesses do not count as steps of the
        // update under test.
        sweep.reset();
        // A widget cannot be copied, so the dialog is made on the heap and handed to the caller,
        // who decides when to press the button.
        auto dialog = std::make_unique<SYSSET>(nullptr);
        dialog->show();
        (chosen.LPMFEDGE ? dialog->RADIOBUTTON1 : dialog->RADIOBUTTON2)->click();
        (chosen.LRITEDGE ? dialog->RADIOBUTTON3 : dialog->RADIOBUTTON4)->click();
        dialog->CHECKBOX1->setChecked(chosen.LPSETSIZ);
        return dialog;
    };
    // The lambda assigns the shared preferences directly; this guard is what restores them when
    // the test ends.
    const PrefsInForce inForce(kDefaults);
    int steps = 0;
    {
        // The block ends the dialog and the box script of the trial run before the loops create
        // their own.
        testsupport::BoxScript boxes;
        auto dialog = update(boxes);
        dialog->PUSHBUTTON1->click();
        steps = sweep.steps();
        QCOMPARE(dialog->result(), 1);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(readTable(path).first == chosen);
    }
    // With no steps counted the loops below would not run at all, so too small a number fails here
    // and prints the log of the sweep.
    QVERIFY2(steps > 3, qPrintable(sweep.log().join(u'\n')));
    int toldNotSaved = 0, toldUnconfirmed = 0;
    for (const testsupport::StepFault fault : {testsupport::StepFault::IoError, testsupport::StepFault::DiskFull}) {
        for (int n = 1; n <= steps; ++n) {
            testsupport::BoxScript boxes;
            const shelltest::ProgramErrorHandler handler;
            auto dialog = update(boxes);
            // Armed only now, because update resets the sweep and builds the table; set earlier,
            // the fault would be lost.
            sweep.failAt(n, fault);
            dialog->PUSHBUTTON1->click();
            // Put together while the sweep still knows where the fault struck, as it is reset a
            // few lines further down.
            const QString where = testsupport::stepFaultName(fault) + QStringLiteral(" at ") + sweep.firedAt() + u' ' +
                                  boxes.captions().join(u',');
            // A run in which the fault never struck proves nothing about that step, so it counts
            // as a failure.
            QVERIFY2(sweep.fired(), qPrintable(where));
            // Lifts the fault before readTable and bytes() open the same file.
            sweep.reset();
            QVERIFY2(handler.untouched(), qPrintable(where));
            const Stored stored = readTable(path);
            if (boxes.count(notSaved) == 1) {
                ++toldNotSaved;
                QVERIFY2(boxes.boxes.size() == 1, qPrintable(where));
                QVERIFY2(bytes() == before, qPrintable(where + QStringLiteral(": told not saved, yet the table changed")));
                QVERIFY2(printing::printPreferences() == kDefaults, qPrintable(where));
                QVERIFY2(dialog->isVisible(), qPrintable(where));
                // The dialog is still open after a failed save; it is left without saving before
                // the next run starts.
                dialog->PUSHBUTTON2->click();
                continue;
            }
            // Told saved: with no box, or with the disk's doubt.
            QVERIFY2(boxes.boxes.size() <= 1, qPrintable(where));
            // A box with this caption still means saved, so the run goes on to the same checks of
            // table, preferences and dialog as one without a box.
            if (boxes.count(unconfirmed) == 1) {
                ++toldUnconfirmed;
                const QString text = boxes.texts(unconfirmed).front();
                QVERIFY2(text.contains(QStringLiteral("were saved in sysset.dbf")), qPrintable(text));
            } else {
                QVERIFY2(boxes.boxes.empty(), qPrintable(where));
            }
            // The count is checked with the values: no record at all, or a second one appended,
            // would be wrong even if the first record read correctly.
            QVERIFY2(stored.records == 1 && stored.first == chosen,
                     qPrintable(where + QStringLiteral(": told saved, yet the table does not hold them (%1 records)")
                                            .arg(stored.records)));
            QVERIFY2(printing::printPreferences() == chosen, qPrintable(where));
            QVERIFY2(dialog->result() == 1 && !dialog->isVisible(), qPrintable(where));
        }
    }
    // Both kinds of outcome were met: failures before the record was written, and after.
    QVERIFY(toldNotSaved > 0);
    QVERIFY(toldUnconfirmed > 0);
}

// Starts from kOpposite so that reset has to change each of the three choices. Reset may touch
// only the widgets and show its notice; after cancelling, both the table and the preferences in
// force must still be kOpposite.
void TestSysSet::resetThenCancel()
{
    const testsupport::DataFolder folder;
    testsupport::BoxScript boxes;
    const PrefsInForce inForce(kOpposite);
    makeTable(folder.path(QStringLiteral("sysset.dbf")), TableState::OneRecord, kOpposite);

    SYSSET dialog(nullptr);
    dialog.show();
    dialog.PUSHBUTTON3->click();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.RADIOBUTTON1->isChecked() && dialog.RADIOBUTTON3->isChecked());
    QVERIFY(!dialog.CHECKBOX1->isChecked());
    QCOMPARE(boxes.texts(QStringLiteral("Settings returned to original values")),
             QStringList{QStringLiteral("To permanently save these default settings, press 'Update'")});
    QVERIFY(boxes.boxes.back().warning);

    dialog.PUSHBUTTON2->click();
    QVERIFY(dialog.result() != 1);
    QVERIFY(printing::printPreferences() == kOpposite);
    QVERIFY(readTable(folder.path(QStringLiteral("sysset.dbf"))).first == kOpposite);
}

void TestSysSet::layout()
{
    SYSSET dialog(nullptr);
    dialog.show();
    const QRect inside(QPoint(0, 0), dialog.size());
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Push buttons, radio buttons and check boxes all derive from QAbstractButton; apart from
        // them only group boxes are measured, and other children are passed over.
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QGroupBox *>(w))
            continue;
        // The size hint allows for the caption, so a narrower widget could cut its text off.
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName() + w->property("text").toString()));
        // geometry() is given in the parent's coordinates, so each widget is compared with its own
        // parent and not with the dialog.
        const QRect inParent(QPoint(0, 0), w->parentWidget()->size());
        QVERIFY2(inParent.contains(w->geometry()), qPrintable(w->property("text").toString()));
    }
    QVERIFY(inside.contains(dialog.GROUPBOX2->geometry()));
    QVERIFY(!dialog.GROUPBOX1->geometry().intersects(dialog.GROUPBOX2->geometry()));
    QVERIFY(dialog.PUSHBUTTON1->isDefault());
    // Auto-exclusive radio buttons exclude each other only among siblings. The two pairs therefore
    // need different parents, or a choice in one pair would clear the choice in the other.
    QVERIFY(dialog.RADIOBUTTON1->autoExclusive() && dialog.RADIOBUTTON1->parentWidget() != dialog.RADIOBUTTON3->parentWidget());
}

QTEST_MAIN(TestSysSet)
#include "test_sysset.moc"
