// The "Print adjustments" dialog worked as a user works it, the adjustments kept with the
// format in a real formats.dbf (also while a second process holds the record), and the
// print dialog's "&Adjustments" button reaching the dialog.
#include "platform/gui/ModalDialog.h"
#include "support_child.h"
#include "support_editor.h"
#include "support_faults.h"
#include "support_opened.h"

#include "data/Formats.h"
#include "printing/PrintAdjust.h"
#include "printing/PrintDialogs.h"
#include "platform/runtime/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QToolButton>
#include <QtTest>

using printing::AdjustKind;
using printing::PRINTADJUST;
using namespace testsupport;

// Two roles share this executable: main runs the test slots, or, when VELLORA_ADJUST_CHILD names a
// folder, runs childMain as the second process, which takes orders on stdin and answers on stdout.
// The tests climb from the wording functions, through PRINTADJUST alone and _UPDATEADJ writing a
// table, to the whole path from a PCPRINTDLG button. Writes are judged by reading the record back
// with storedAdjustments, not just by the returned answer. A BoxScript stands in for the user at
// message boxes, so it has to exist before the call that may raise one.
Q_DECLARE_METATYPE(printing::AdjustKind)

namespace {

const QString kCaption = QStringLiteral("Print adjustments");
// The box about a held record is told from the save's own box by this caption alone, so
// recordHeldElsewhere depends on the exact wording.
const QString kLock = QStringLiteral("Network lock unattainable");

// A record that was not found reads as three zeros, just like a record without adjustments; only
// found tells them apart.
struct Stored
{
    bool found = false;
    int x = 0, y = 0, s = 0;
};

// Opens its own FORMATS on each call, so the result is what the table holds and not what the code
// under test still has in memory.
Stored storedAdjustments(const QString &format)
{
    data::FORMATS formats;
    Stored r;
    if (!formats.isOpen() || !formats.locateFormat(format))
        return r;
    r.found = true;
    r.x = int(formats.FIELDGET(QStringLiteral("XDEV")).toNumber());
    r.y = int(formats.FIELDGET(QStringLiteral("YDEV")).toNumber());
    r.s = int(formats.FIELDGET(QStringLiteral("SDEV")).toNumber());
    formats.CLOSE();
    return r;
}

// Sets just the three adjustments, in the order x, y, scale that the value lists in the tests also
// use.
card::PrintSettings settingsOf(int x, int y, int s)
{
    card::PrintSettings p;
    p[card::PrintSettings::kAdjustX] = platform::Value(double(x));
    p[card::PrintSettings::kAdjustY] = platform::Value(double(y));
    p[card::PrintSettings::kAdjustScale] = platform::Value(double(s));
    return p;
}

// Each click() takes effect before it returns, and Qt ignores it on a disabled button. Clicking
// past an end therefore works whether the dialog disables the arrow or holds the value.
void click(QToolButton *arrow, int times)
{
    for (int i = 0; i < times; ++i)
        arrow->click();
}

} // namespace

// The class has no members, so nothing passes from one slot to the next: each makes its own dialog
// or its own folder. Qt Test calls a slot once for each row of the _data slot that shares its
// name.
class TestPrintAdjust : public QObject
{
    Q_OBJECT
private slots:
    // The sign picks the word (plus is right, up, larger) and the number shown has no sign.
    // Fractions are not reduced, so -32 reads "Left 32/32 Inch", and zero has a form of its own:
    // "0" for an offset, "0%" for the scale.
    void texts_data()
    {
        QTest::addColumn<AdjustKind>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("right") << AdjustKind::Horizontal << 5 << "Right 5/32 Inch";
        QTest::newRow("left end") << AdjustKind::Horizontal << -32 << "Left 32/32 Inch";
        QTest::newRow("no move") << AdjustKind::Horizontal << 0 << "0";
        QTest::newRow("up") << AdjustKind::Vertical << 1 << "Up 1/32 Inch";
        QTest::newRow("down") << AdjustKind::Vertical << -17 << "Down 17/32 Inch";
        QTest::newRow("larger") << AdjustKind::Scale << 20 << "20% larger than normal";
        QTest::newRow("smaller") << AdjustKind::Scale << -12 << "12% smaller than normal";
        QTest::newRow("no scale") << AdjustKind::Scale << 0 << "0%";
    }
    // The field shows the wording, and reading it back gives the value again.
    void texts()
    {
        QFETCH(AdjustKind, kind);
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(printing::adjustText(kind, value), text);
        // Comparing with a filled optional keeps a failed parse from passing as zero in the "no
        // move" and "no scale" rows.
        QCOMPARE(printing::parseAdjustText(kind, text), std::optional<int>(value));
    }

    // The unscaled rectangle is 40 x 60 and each side is scaled and then cut to whole pixels. At
    // +3 the sides are 41.2 and 61.8, giving 41 x 61; at -3 they are 38.8 and 58.2, giving 38 x
    // 58. Rounding to nearest would fail both rows.
    void diagram_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("+20") << 20 << QSize(48, 72);
        QTest::newRow("-20") << -20 << QSize(32, 48);
        QTest::newRow("+3 drops fractions") << 3 << QSize(41, 61);
        QTest::newRow("-3 drops fractions") << -3 << QSize(38, 58);
        QTest::newRow("none") << 0 << QSize(40, 60);
        QTest::newRow("-10 at opening") << -10 << QSize(36, 54);
    }
    // The scaled rectangle shows the stored scale as soon as the dialog opens.
    void diagram()
    {
        QFETCH(int, scale);
        QFETCH(QSize, size);
        PRINTADJUST dialog(nullptr, 0, 0, scale, QString());
        QCOMPARE(dialog.diagram->scaledSize(), size);
    }

    void opening_data()
    {
        QTest::addColumn<QList<int>>("values"); // h, v, s handed in
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("format");
        QTest::newRow("all zero") << QList<int>{0, 0, 0} << " 8 Up prayer cards  " << QStringList{"0", "0", "0%"}
                                  << "8 Up prayer cards";
        QTest::newRow("blank description") << QList<int>{3, -4, 7} << "    "
                                           << QStringList{"Right 3/32 Inch", "Down 4/32 Inch", "7% larger than normal"} << "";
        // A record edited elsewhere may hold more than the dialog allows.
        QTest::newRow("stored beyond the ends") << QList<int>{40, -99, 35} << "X"
                                                << QStringList{"Right 32/32 Inch", "Down 32/32 Inch", "20% larger than normal"} << "X";
    }
    // Values outside the range are shown as the nearest end: 40 becomes 32, -99 becomes -32 and a
    // scale of 35 becomes 20. The description loses its outer blanks, so one made only of blanks
    // shows as empty.
    void opening()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, description);
        QFETCH(QStringList, texts);
        QFETCH(QString, format);
        PRINTADJUST dialog(nullptr, values[0], values[1], values[2], description);
        QCOMPARE(dialog.windowTitle(), kCaption);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{dialog.SINGLELINEEDIT1->text(), dialog.SINGLELINEEDIT2->text(), dialog.SINGLELINEEDIT3->text()}), texts);
        QCOMPARE(dialog.FIXEDTEXT5->text(), format);
        // Keeping with the format has to be asked for: a plain OK must not lead to a change of the
        // stored record.
        QVERIFY(!dialog.CHECKBOX1->isChecked());
        QVERIFY(dialog.PUSHBUTTON1->isDefault());
    }

    // The arrows move by one and stop at the ends; moving the vertical offset leaves the
    // diagram's size as the scale says.
    void spinning()
    {
        // Starts close to the ends so that a few clicks run over them: 30 + 3 stops at 32, -31 - 2
        // at -32 and 19 + 4 at 20.
        PRINTADJUST dialog(nullptr, 30, -31, 19, QString());
        click(dialog.HORIZONTALSPINNER1->increase, 3);
        click(dialog.VERTICALSPINNER1->decrease, 2);
        click(dialog.VERTICALSPINNER2->increase, 4);
        QCOMPARE(dialog.SINGLELINEEDIT1->text(), QStringLiteral("Right 32/32 Inch"));
        QCOMPARE(dialog.SINGLELINEEDIT2->text(), QStringLiteral("Down 32/32 Inch"));
        QCOMPARE(dialog.SINGLELINEEDIT3->text(), QStringLiteral("20% larger than normal"));
        QCOMPARE(dialog.diagram->scaledSize(), QSize(48, 72));
        // The click that ran over the end must not be remembered: one step back gives -31 at once,
        // not a second -32.
        click(dialog.VERTICALSPINNER1->increase, 1);
        QCOMPARE(dialog.SINGLELINEEDIT2->text(), QStringLiteral("Down 31/32 Inch"));
        QCOMPARE(dialog.diagram->scaledSize(), QSize(48, 72));
        // 70 steps down from 32 would be -38; the value passes through zero and stops at -32.
        click(dialog.HORIZONTALSPINNER1->decrease, 70);
        QCOMPARE(dialog.SINGLELINEEDIT1->text(), QStringLiteral("Left 32/32 Inch"));
        // Untouched until OK.
        QCOMPARE(dialog.NADJH, 30);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("values"); // NADJH, NADJV, NADJS after
        QTest::addColumn<bool>("update");
        QTest::newRow("OK") << true << false << 1 << QList<int>{3, -1, -4} << false;
        QTest::newRow("OK, keep with format") << true << true << 1 << QList<int>{3, -1, -4} << true;
        // The box is ticked here on purpose: Cancel must leave LUPDT false even so, and the three
        // values as they were handed in.
        QTest::newRow("Cancel") << false << true << 0 << QList<int>{2, 0, -5} << false;
    }
    void buttons()
    {
        QFETCH(bool, ok);
        QFETCH(bool, keep);
        QFETCH(int, result);
        QFETCH(QList<int>, values);
        QFETCH(bool, update);
        // One click on each arrow takes 2, 0, -5 to 3, -1, -4, so no value is the same after OK as
        // after Cancel.
        PRINTADJUST dialog(nullptr, 2, 0, -5, QString());
        click(dialog.HORIZONTALSPINNER1->increase, 1);
        click(dialog.VERTICALSPINNER1->decrease, 1);
        click(dialog.VERTICALSPINNER2->increase, 1);
        dialog.CHECKBOX1->setChecked(keep);
        (ok ? dialog.PUSHBUTTON1 : dialog.PUSHBUTTON2)->click();
        QCOMPARE(dialog.result(), result);
        QCOMPARE((QList<int>{dialog.NADJH, dialog.NADJV, dialog.NADJS}), values);
        QCOMPARE(dialog.LUPDT, update);
    }

    // The refused rows expect 1, 1, 1, the values the dialog was made with. One bad field refuses
    // all three, so the good zeros beside it are not taken either.
    void typed_data()
    {
        QTest::addColumn<QStringList>("typed"); // the three fields
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("numbers") << QStringList{"5", "-3", "+12"} << true << QList<int>{5, -3, 12};
        // The wording is read without regard to case, and its direction word gives the sign: "left
        // 7/32 inch" is -7.
        QTest::newRow("the fields' wording") << QStringList{"left 7/32 inch", "Up 2/32 Inch", "4% smaller than normal"} << true
                                             << QList<int>{-7, 2, -4};
        QTest::newRow("percent sign") << QStringList{"0", "0", "-20%"} << true << QList<int>{0, 0, -20};
        QTest::newRow("offset beyond an inch") << QStringList{"33", "0", "0"} << false << QList<int>{1, 1, 1};
        QTest::newRow("scale beyond 20") << QStringList{"0", "0", "21"} << false << QList<int>{1, 1, 1};
        QTest::newRow("not a number") << QStringList{"0", "half", "0"} << false << QList<int>{1, 1, 1};
        // A fraction is refused, not cut down to 1.
        QTest::newRow("fraction") << QStringList{"1.5", "0", "0"} << false << QList<int>{1, 1, 1};
    }
    // A value typed into a field is taken when it is one of the range; anything else
    // gets a message and the dialog stays open with the values it had.
    void typed()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, accepted);
        QFETCH(QList<int>, values);
        BoxScript boxes;
        PRINTADJUST dialog(nullptr, 1, 1, 1, QString());
        dialog.SINGLELINEEDIT1->setText(typed[0]);
        dialog.SINGLELINEEDIT2->setText(typed[1]);
        dialog.SINGLELINEEDIT3->setText(typed[2]);
        dialog.PUSHBUTTON1->click();
        // Zero is also the result of a dialog that has not been closed, so the count of boxes
        // below is what shows that the input was refused.
        QCOMPARE(dialog.result(), accepted ? 1 : 0);
        QCOMPARE(boxes.count(kCaption), accepted ? 0 : 1);
        QCOMPARE((QList<int>{dialog.NADJH, dialog.NADJV, dialog.NADJS}), values);
    }

    // The range is applied again on saving, apart from the dialog: 64, -40, 30 are stored as 32,
    // -32, 20. The missing format has no stored values to compare, hence its empty list.
    void keptWithFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("settings"); // x, y, s
        QTest::addColumn<bool>("written");
        QTest::addColumn<QList<int>>("stored");
        // Trailing blanks in the identifier must not keep the record from being found.
        QTest::newRow("padded identifier") << "PC01  " << QList<int>{4, -3, 10} << true << QList<int>{4, -3, 10};
        QTest::newRow("ends") << "PC03" << QList<int>{-32, 32, -20} << true << QList<int>{-32, 32, -20};
        QTest::newRow("beyond the ends kept within") << "PC04" << QList<int>{64, -40, 30} << true << QList<int>{32, -32, 20};
        QTest::newRow("format missing") << "ZZ99" << QList<int>{4, 4, 4} << false << QList<int>{};
    }
    void keptWithFormat()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, settings);
        QFETCH(bool, written);
        QFETCH(QList<int>, stored);
        // The folder comes first: FORMATS is given no path, so the table it opens depends on the
        // folder set up here.
        EditorFolder folder;
        BoxScript boxes;
        // No row writes to PC02, so any change in it means the save reached the wrong record.
        const Stored before = storedAdjustments(QStringLiteral("PC02"));
        QCOMPARE(printing::_UPDATEADJ(nullptr, settingsOf(settings[0], settings[1], settings[2]), format), written);
        QCOMPARE(boxes.count(kCaption), written ? 0 : 1);
        if (written) {
            const Stored after = storedAdjustments(format);
            QCOMPARE((QList<int>{after.x, after.y, after.s}), stored);
        } else {
            // The message has to name the format that was not found.
            QVERIFY(boxes.texts(kCaption).first().contains(QStringLiteral("ZZ99")));
        }
        // The other formats keep theirs.
        const Stored other = storedAdjustments(QStringLiteral("PC02"));
        QCOMPARE((QList<int>{other.x, other.y, other.s}), (QList<int>{before.x, before.y, before.s}));
    }

    // A missing format table is told, not taken for a save.
    void formatTableMissing()
    {
        EditorFolder folder;
        QVERIFY(QFile::remove(folder.path(QStringLiteral("formats.dbf"))));
        BoxScript boxes;
        QVERIFY(!printing::_UPDATEADJ(nullptr, settingsOf(1, 2, 3), QStringLiteral("PC01")));
        QCOMPARE(boxes.count(kCaption), 1);
        // Looking for the table must not create an empty one in its place.
        QVERIFY(!QFile::exists(folder.path(QStringLiteral("formats.dbf"))));
    }

    // Every step of keeping the adjustments failing once, with an I/O error and with a full
    // disk: what the box says is what formats.dbf holds when it is opened afresh. Told not
    // saved, the record is as it was; told saved (with no box, or with the disk not
    // confirming the write once the record took it), the record holds the new values.
    void keptWithFormatUnderFaults()
    {
        EditorFolder folder;
        const QString path = folder.path(QStringLiteral("formats.dbf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These bytes are put back before every faulted run, so that each run starts from the same
        // record and a result never comes from the run before.
        const QByteArray original = file.readAll();
        file.close();
        const Stored before = storedAdjustments(QStringLiteral("PC01"));
        const QList<int> wanted{5, -3, 7};
        // If the record already held the wanted values, a save and a refusal would look the same
        // below.
        QVERIFY((QList<int>{before.x, before.y, before.s}) != wanted);
        FaultSweep sweep({QStringLiteral("formats.dbf")});
        int steps = 0;
        {
            BoxScript boxes;
            QVERIFY(printing::_UPDATEADJ(nullptr, settingsOf(5, -3, 7), QStringLiteral("PC01")));
            // A first run without faults counts the steps of one save, which sets how far the loop
            // below goes. The count is read before the table is touched again.
            steps = sweep.steps();
            QVERIFY(boxes.boxes.empty());
        }
        // With only a handful of steps seen, the loops below would prove little, so the log is
        // shown instead.
        QVERIFY2(steps > 3, qPrintable(sweep.log().join(u'\n')));
        int toldNotSaved = 0, toldUnconfirmed = 0;
        for (const StepFault fault : {StepFault::IoError, StepFault::DiskFull}) {
            // Steps are numbered from 1, and the last one is included.
            for (int n = 1; n <= steps; ++n) {
                // The table is restored before the fault is set, so the fault is spent on the save
                // and not on the restoring.
                QVERIFY(writeInPlace(path, original));
                BoxScript boxes;
                sweep.failAt(n, fault);
                const bool answer = printing::_UPDATEADJ(nullptr, settingsOf(5, -3, 7), QStringLiteral("PC01"));
                const QString told = boxes.texts(kCaption).join(u'|');
                const QString where = stepFaultName(fault) + QStringLiteral(" at ") + sweep.firedAt() + u' ' +
                                      boxes.captions().join(u',') + u' ' + told;
                // A fault that never struck would make this run an ordinary save and its checks
                // worthless.
                QVERIFY2(sweep.fired(), qPrintable(where));
                // The fault is cleared before the record is read back, so that the check itself
                // cannot fail from it.
                sweep.reset();
                const Stored after = storedAdjustments(QStringLiteral("PC01"));
                QVERIFY2(after.found, qPrintable(where));
                const QList<int> held{after.x, after.y, after.s};
                if (!answer) {
                    // Told why (the format table, or the record's lock, could not be had),
                    // never that they were saved.
                    QVERIFY2(!boxes.boxes.empty() && !told.contains(QStringLiteral("were saved")), qPrintable(where));
                    // A run that ended at the lock's box has nothing under kCaption, so it is not
                    // counted here although it is a valid refusal.
                    toldNotSaved += told.contains(QStringLiteral("were not saved")) ? 1 : 0;
                    QVERIFY2(held == (QList<int>{before.x, before.y, before.s}),
                             qPrintable(where + QStringLiteral(": told not saved, yet the record holds them")));
                    continue;
                }
                // Told saved: with no box, or with the disk's doubt (after a lock the user
                // was asked to wait for, when taking it failed once).
                QVERIFY2(boxes.count(kCaption) <= 1, qPrintable(where));
                // No text means a plain save. Any text that comes with a true answer must still
                // say that the values were saved.
                if (!told.isEmpty()) {
                    ++toldUnconfirmed;
                    QVERIFY2(told.contains(QStringLiteral("were saved with the format")), qPrintable(where));
                }
                QVERIFY2(held == wanted, qPrintable(where + QStringLiteral(": told saved, yet the record does not hold them")));
            }
        }
        // Both kinds of outcome were met: failures before the record was written, and after.
        QVERIFY(toldNotSaved > 0);
        // Both counters must have moved, or the sweep met only one side of the write and half the
        // checks above never ran.
        QVERIFY(toldUnconfirmed > 0);
    }

    void recordHeldElsewhere_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("user waits: written once released") << true;
        QTest::newRow("user gives up: nothing written") << false;
    }
    // Another workstation holds the format record: the user is asked to wait; nothing is
    // written over the record while it is held.
    void recordHeldElsewhere()
    {
        QFETCH(bool, retry);
        EditorFolder folder;
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable turns the same executable into the lock holder; see main.
        env.insert(QStringLiteral("VELLORA_ADJUST_CHILD"), folder.dir.path());
        other.setProcessEnvironment(env);
        // The child's errors go straight to the test's own output, which leaves its stdout to the
        // replies alone.
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(other.waitForStarted());
        // Waiting for this reply makes sure the record is locked before the save is tried;
        // otherwise the save could get there first.
        QCOMPARE(readReply(other), QStringLiteral("locked"));

        BoxScript boxes;
        QString released;
        bool writtenWhileHeld = false;
        // Plays the user at the lock's box. To wait, it first looks at the record while it is
        // still held, then has the child release it and reads the reply before answering Retry, so
        // the second try finds the lock free.
        boxes.custom = [&](const platform::MessageBoxRequest &r) {
            if (r.caption != kLock)
                return platform::BOXREPLYOK;
            if (!retry)
                return platform::BOXREPLYCANCEL;
            // PC01 starts with zero adjustments, so any other x here was written over the held
            // record.
            writtenWhileHeld = storedAdjustments(QStringLiteral("PC01")).x != 0;
            other.write("release\n");
            released = readReply(other);
            return platform::BOXREPLYRETRY;
        };
        QCOMPARE(printing::_UPDATEADJ(nullptr, settingsOf(7, -2, 5), QStringLiteral("PC01")), retry);
        // One box in both rows: the retry succeeds the first time, and giving up is not asked
        // again.
        QCOMPARE(boxes.count(kLock), 1);
        QVERIFY(!writtenWhileHeld);
        const Stored after = storedAdjustments(QStringLiteral("PC01"));
        QCOMPARE((QList<int>{after.x, after.y, after.s}), retry ? (QList<int>{7, -2, 5}) : (QList<int>{0, 0, 0}));
        if (retry)
            QCOMPARE(released, QStringLiteral("released"));
        // End of input is what ends the child's loop. When the user gave up, the child has held
        // its lock until now, so the read above was made with the record still locked.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(60000));
    }

    // The print dialog's button opens the program's dialog; its values come back to the
    // print, and with the box ticked to the editor's settings and the format record.
    void throughPrintDialog_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("this print only") << false;
        QTest::newRow("kept with the format") << true;
    }
    void throughPrintDialog()
    {
        QFETCH(bool, keep);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        QString shownFormat;
        // The hook may be called for other dialogs too; the cast lets it act on the adjustments
        // dialog alone.
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *dlg = qobject_cast<PRINTADJUST *>(&d);
            if (!dlg)
                return;
            // Copied out now, because the dialog may be gone by the time the button's click
            // returns.
            shownFormat = dlg->FIXEDTEXT5->text();
            click(dlg->HORIZONTALSPINNER1->increase, 4);
            click(dlg->VERTICALSPINNER1->decrease, 3);
            click(dlg->VERTICALSPINNER2->increase, 10);
            dlg->CHECKBOX1->setChecked(keep);
            dlg->PUSHBUTTON1->click();
        });
        QPrinter printer;
        printing::PCPRINTDLG print(*e, printer);
        QVERIFY(print.PUSHBUTTON4->isEnabled());
        print.PUSHBUTTON4->click();
        QCOMPARE(shownFormat, e->APRINTS().description());
        // The print gets the values in both rows; only the settings and the record checked below
        // depend on the box.
        QCOMPARE((QList<int>{print.NHADJ, print.NVADJ, print.NSADJ}), (QList<int>{4, -3, 10}));
        // PC01 starts at zero, so zeros mean that nothing was kept.
        const QList<int> kept = keep ? QList<int>{4, -3, 10} : QList<int>{0, 0, 0};
        using card::PrintSettings;
        QCOMPARE((QList<int>{int(e->APRINTS()[PrintSettings::kAdjustX].toNumber()), int(e->APRINTS()[PrintSettings::kAdjustY].toNumber()),
                             int(e->APRINTS()[PrintSettings::kAdjustScale].toNumber())}),
                 kept);
        const Stored after = storedAdjustments(QStringLiteral("PC01"));
        QCOMPARE((QList<int>{after.x, after.y, after.s}), kept);
    }
};

// The second workstation: holds the lock of PC01's record until told to release it.
static int childMain(const QString &folder)
{
    // The folder has to be set before FORMATS is made, since the table is opened without a path.
    platform::SetDefault(folder);
    data::FORMATS formats;
    QTextStream out(stdout);
    QTextStream in(stdin);
    // The order matters: the record must be located before RECNO can name the one to lock.
    if (!formats.isOpen() || !formats.locateFormat(QStringLiteral("PC01")) || !formats.RLOCK(formats.RECNO())) {
        // An answer is sent on failure too, so the parent's comparison fails at once. Qt::endl
        // also flushes, without which the reply could stay in the buffer and leave the parent
        // waiting.
        out << "failed" << Qt::endl;
        return 1;
    }
    out << "locked" << Qt::endl;
    // Releasing does not end the loop; the child stays until the parent closes its input.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line == QLatin1String("release")) {
            formats.UNLOCK();
            out << "released" << Qt::endl;
        }
    }
    formats.CLOSE();
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The role comes from the environment and not from an argument, so Qt Test can have the whole
    // command line.
    const QString child = qEnvironmentVariable("VELLORA_ADJUST_CHILD");
    if (!child.isEmpty())
        return childMain(child);
    TestPrintAdjust test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_printadjust.moc"
