// The month and margin-guide dialogs run modally and worked as a user works them.
#include "support_dialogs.h"
#include "tools/carried/SmallDialogs.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tools;

using testsupport::runModal;
using testsupport::textsFit;

// Tests a number parser and two modal dialogs from tables of rows: each slot ending in _data fills
// the columns that its namesake fetches. The dialog tests first check the captions and that the
// result member is still unset, then hand runModal a lambda that types, clicks or closes.
// Afterwards they compare both the returned code and the member: accepting gives 1 and a value,
// leaving gives 0 and the member as it started.
class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumbers_data();
    void leadingNumbers();
    void margin_data();
    void margin();
    void month_data();
    void month();
};

void TestSmallDialogs::leadingNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("one and a quarter") << "1.25" << 1.25;
    QTest::newRow("blanks before") << "  2" << 2.0;
    // What follows the number is ignored, so "3.5 in" gives 3.5, while text that does not begin
    // with a number gives 0.0.
    QTest::newRow("unit after") << "3.5 in" << 3.5;
    QTest::newRow("negative") << "-0.5" << -0.5;
    QTest::newRow("point first") << ".75" << 0.75;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestSmallDialogs::leadingNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(leadingNumber(text), value);
}

void TestSmallDialogs::margin_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button"); // 1 OK click, 2 Cancel click, 3 Enter, 4 Escape
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("value");
    QTest::newRow("OK") << "1.25" << 1 << 1 << 1.25;
    QTest::newRow("Enter") << "2.5" << 3 << 1 << 2.5;
    // OK does not refuse such text: the dialog closes with 1 and holds 0.0, the same value as
    // after Cancel, so only the result tells the two apart.
    QTest::newRow("not a number") << "wide" << 1 << 1 << 0.0;
    QTest::newRow("Cancel") << "1.25" << 2 << 0 << 0.0;
    QTest::newRow("Escape") << "1.25" << 4 << 0 << 0.0;
}

void TestSmallDialogs::margin()
{
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(int, result);
    QFETCH(double, value);

    MARGINSET dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set left margin guide"));
    QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("Enter distance from left edge to place a line guide:"));
    QCOMPARE(dialog.FIXEDTEXT2->text(), QStringLiteral("inches"));
    textsFit(dialog);
    // Zero before the run, so the 0.0 expected after Cancel and Escape means that the typed 1.25
    // was not taken over.
    QCOMPARE(dialog.NMSET, 0.0);
    const int answer = runModal(dialog, [&] {
        QTest::keyClicks(dialog.SINGLELINEEDIT1, typed);
        switch (button) {
        case 1: QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton); break;
        case 2: QTest::mouseClick(dialog.PUSHBUTTON2, Qt::LeftButton); break;
        case 3: QTest::keyClick(dialog.SINGLELINEEDIT1, Qt::Key_Return); break;
        default: QTest::keyClick(dialog.SINGLELINEEDIT1, Qt::Key_Escape); break;
        }
    });
    QCOMPARE(answer, result);
    QCOMPARE(dialog.NMSET, value);
}

void TestSmallDialogs::month_data()
{
    QTest::addColumn<int>("months"); // moved forward by the user; -1: closed instead
    QTest::addColumn<int>("result");
    QTest::newRow("OK untouched") << 0 << 1;
    QTest::newRow("two months on") << 2 << 1;
    QTest::newRow("closed") << -1 << 0;
}

void TestSmallDialogs::month()
{
    QFETCH(int, months);
    QFETCH(int, result);

    SELECTMONTH dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Starting Month"));
    QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("Click on month and year to change or just scroll ."));
    QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&OK"));
    textsFit(dialog);
    QVERIFY(dialog.SDATE.isNull());
    // Read before the run, because the key presses move the selection and the expected date is
    // counted from here.
    const QDate start = dialog.MONTHCALENDAR1->selectedDate();
    QCOMPARE(start, QDate::currentDate());
    const int answer = runModal(dialog, [&] {
        // A negative count means closing without OK; the return keeps the click on OK below from
        // running.
        if (months < 0) {
            dialog.close();
            return;
        }
        // The keys go to whichever widget has the focus, so the calendar must receive it before
        // the loop.
        dialog.MONTHCALENDAR1->setFocus();
        for (int i = 0; i < months; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown); // the calendar's own grid
        QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
    });
    QCOMPARE(answer, result);
    // From 10 March, two presses must give 10 May; a closed dialog must leave the date null.
    QCOMPARE(dialog.SDATE, months < 0 ? QDate() : start.addMonths(months));
}

QTEST_MAIN(TestSmallDialogs)
#include "test_smalldialogs.moc"
