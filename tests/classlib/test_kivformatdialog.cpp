// The drive list and the format dialog: which drives are offered, the options a format
// would take, and that no drive is formatted and no success reported.
#include "classlib/system/KivFormatDialog.h"
#include "support_seams.h"

#include <QTest>
#include <QWidget>

using namespace library;
using platform::Value;

// Each test slot runs on its own, and a slot whose name ends in _data fills the rows that its
// namesake then runs through, once per row.
class TestKivFormatDialog : public QObject
{
    Q_OBJECT

private slots:
    void driveList();
    void ownerAndDrive();
    void show_data();
    void show();
    void formatOptions_data();
    void formatOptions();
};

void TestKivFormatDialog::driveList()
{
    // The answer is an array of rows, one per drive. With true a row holds the root path alone;
    // with false it gains a second cell, the drive type.
    const platform::ValueArray names = GETLOGICALDRIVELIST(true);
    QCOMPARE(int(names.size()), 1);
    QCOMPARE(int(names[0].toArray().size()), 1);
    QCOMPARE(names[0].toArray()[0].toText(), QStringLiteral("C:\\"));
    const platform::ValueArray typed = GETLOGICALDRIVELIST(false);
    QCOMPARE(int(typed[0].toArray().size()), 2);
    QCOMPARE(int(typed[0].toArray()[1].toNumber()), int(DRIVE_FIXED));
}

void TestKivFormatDialog::ownerAndDrive()
{
    QWidget window;
    KIVFORMATDIALOG withWindow(Value(&window), Value(QStringLiteral("c:\\cards")));
    QCOMPARE(withWindow.owner(), &window);
    QCOMPARE(withWindow.DRIVE, QStringLiteral("c:\\cards"));
    QObject notAWindow;
    // An owner that is no widget falls back to the active window, and a drive given as a number,
    // not as text, falls back to "A".
    KIVFORMATDIALOG odd(Value(&notAWindow), Value(3));
    QCOMPARE(odd.owner(), QApplication::activeWindow());
    QCOMPARE(odd.DRIVE, QStringLiteral("A"));
    KIVFORMATDIALOG plain;
    QCOMPARE(plain.DRIVE, QStringLiteral("A"));
    QVERIFY(!plain.QUICKFORMAT);
    QVERIFY(!plain.SYSTEM);
    // Nothing formatted yet: no success, no code.
    QVERIFY(!plain.SUCCESS());
    QCOMPARE(plain.LASTRETURNCODE(), 0u);
}

void TestKivFormatDialog::show_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<bool>("opened");
    // The rows turn on the leading character: "c:\\cards\\2026" opens as drive C, while " C:"
    // fails because its first character is a blank.
    QTest::newRow("lower-case c with a folder") << "c:\\cards\\2026" << true;
    QTest::newRow("C") << "C" << true;
    QTest::newRow("a drive the system lacks") << "A:" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("starts with a blank") << " C:" << false;
    QTest::newRow("starts with a tab") << "\tC:" << false;
}

void TestKivFormatDialog::show()
{
    QFETCH(QString, drive);
    QFETCH(bool, opened);
    // It must be in place before SHOW runs, since the boxes SHOW puts up are counted from it.
    testsupport::BoxScript boxes;
    // Braces are needed here: with round brackets C++ would read the line as the declaration of a
    // function with a parameter named drive.
    KIVFORMATDIALOG dialog{Value(), Value(drive)};
    QVERIFY(!dialog.SHOW());
    QVERIFY(!dialog.SUCCESS());
    // SHOW returns false in both cases, so the return code is what tells a refused format from a
    // drive that was never opened.
    QCOMPARE(dialog.LASTRETURNCODE(), opened ? uint32_t(SHFMT_NOFORMAT) : 0u);
    if (opened) {
        QCOMPARE(boxes.count(QStringLiteral("Format")), 1);
        QCOMPARE(boxes.texts(QStringLiteral("Format")).first(), QStringLiteral("Drive C: cannot be formatted."));
        QVERIFY(boxes.boxes.front().warning);
    } else {
        QVERIFY(boxes.boxes.empty());
    }
}

void TestKivFormatDialog::formatOptions_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<bool>("system");
    QTest::addColumn<uint>("options");
    QTest::newRow("full by default") << false << false << uint(SHFMT_OPT_FULL);
    QTest::newRow("quick") << true << false << uint(SHFMT_OPT_QUICK);
    QTest::newRow("system files only") << false << true << uint(SHFMT_OPT_SYSONLY);
    // The two flags do not combine: with both set the result is the quick option alone.
    QTest::newRow("quick wins over system") << true << true << uint(SHFMT_OPT_QUICK);
}

void TestKivFormatDialog::formatOptions()
{
    QFETCH(bool, quick);
    QFETCH(bool, system);
    QFETCH(uint, options);
    KIVFORMATDIALOG dialog{Value(), Value(QStringLiteral("C"))};
    dialog.QUICKFORMAT = quick;
    dialog.SYSTEM = system;
    QCOMPARE(uint(dialog.formatOptions()), options);
}

QTEST_MAIN(TestKivFormatDialog)
#include "test_kivformatdialog.moc"
