// The Hebrew-date pieces: splitting a date written month/day/year, blanking the
// dedicated-field references, the calculator's layout, and the dates-to-highlight dialog
// worked as a user works it (adding, deleting, the limit, OK and Cancel).
#include "platform/runtime/Intl.h"
#include "platform/runtime/Settings.h"
#include "support_dialogs.h"
#include "tools/carried/HebrewDates.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace tools;
using testsupport::runModal;
using testsupport::textsFit;

namespace {

// The window that would own the dialog: it answers the start year and month.
std::unique_ptr<QWidget> ownerStarting(const QVariant &year, const QVariant &month)
{
    // The start values are passed as dynamic properties. An invalid QVariant leaves its property
    // unset, which stands for an owner that knows no start month.
    auto owner = std::make_unique<QWidget>();
    if (year.isValid())
        owner->setProperty("NSTARTYR", year);
    if (month.isValid())
        owner->setProperty("NSTARTMO", month);
    // Callers keep the owner in a local declared before the dialog, so it is destroyed after the
    // dialog that points to it.
    return owner;
}

QList<QDate> daysFrom(QDate first, int count)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i);
    return days;
}

QStringList listTexts(const SELECTDATES &dialog)
{
    // Texts come in row order, so the result also shows how the list is sorted.
    QStringList texts;
    for (int i = 0; i < dialog.LISTBOX1->count(); ++i)
        texts << dialog.LISTBOX1->item(i)->text();
    return texts;
}

// Makes the list item of a date the current one, as a click on it does.
bool pick(SELECTDATES &dialog, QDate date)
{
    for (int i = 0; i < dialog.LISTBOX1->count(); ++i) {
        // Items carry their date under Qt::UserRole. Comparing that and not the text keeps the
        // search independent of the date format in force.
        if (dialog.LISTBOX1->item(i)->data(Qt::UserRole).toDate() == date) {
            dialog.LISTBOX1->setCurrentRow(i);
            return true;
        }
    }
    // Nothing was selected; callers wrap the call in QVERIFY, so a missing date stops the test
    // before it deletes something else.
    return false;
}

// The runtime's date format for the span of one test.
struct DateFormat
{
    // SetDateFrmt installs the new format and returns the one it replaces, which the destructor
    // puts back. That also happens when a failed check leaves the test early. The object needs a
    // name: an unnamed temporary would restore the format at the end of its own statement.
    explicit DateFormat(const QString &format) : old_(platform::SetDateFrmt(format)), century_(platform::SetCentury()) {}
    ~DateFormat()
    {
        platform::SetDateFrmt(old_);
        platform::SetCentury(century_);
    }
    QString old_;
    bool century_;
};

} // namespace

class TestHebrewDates : public QObject
{
    Q_OBJECT

private slots:
    void days_data();
    void days();
    void months_data();
    void months();
    void years_data();
    void years();
    void fieldReferencesBlanked_data();
    void fieldReferencesBlanked();
    void calculatorLayout();
    void pickerWindow_data();
    void pickerWindow();
    void pickerWindowIgnoresDateFormat();
    void opening_data();
    void opening();
    void addingAndDeleting();
    void limitOfOneHundred();
    void deleteWithoutCurrentItem();
    void endings_data();
    void endings();
};

// The four full dates vary the length of month and day because both move the place where the day
// starts and ends: it begins at the third character of "7/15/5765" but at the fourth of
// "12/5/5765".
void TestHebrewDates::days_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("day");
    QTest::newRow("one-digit month, two-digit day") << "7/15/5765" << "15";
    QTest::newRow("one-digit month and day") << "7/5/5765" << "5";
    QTest::newRow("two-digit month, one-digit day") << "12/5/5765" << "5";
    QTest::newRow("two-digit month and day") << "12/25/5765" << "25";
    // Too short to contain a day: the answer is an empty string, with no part of the month in it.
    QTest::newRow("short text") << "7/" << "";
    QTest::newRow("empty") << "" << "";
}

void TestHebrewDates::days()
{
    QFETCH(QString, date);
    QFETCH(QString, day);
    QCOMPARE(JDAYC(date), day);
}

// Months are numbered from Tishri as 1, so Nisan is 7 and the leap month Adar II is 13.
void TestHebrewDates::months_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("month");
    QTest::newRow("first") << "1/1/5765" << "Tishri";
    QTest::newRow("one digit") << "7/15/5765" << "Nisan";
    QTest::newRow("Tammuz") << "10/5/5765" << "Tammuz";
    QTest::newRow("Elul") << "12/5/5765" << "Elul";
    QTest::newRow("leap month") << "13/1/5765" << "Adar II";
    // 0 and 14 lie just outside the range 1 to 13. They give a single blank, as do unreadable and
    // empty input, whereas JDAYC and JYERC answer empty input with an empty string.
    QTest::newRow("month 0") << "0/1/5765" << " ";
    QTest::newRow("month 14") << "14/1/5765" << " ";
    QTest::newRow("no number") << "xx/1/5765" << " ";
    QTest::newRow("empty") << "" << " ";
}

void TestHebrewDates::months()
{
    QFETCH(QString, date);
    QFETCH(QString, month);
    QCOMPARE(JMONC(date), month);
}

void TestHebrewDates::years_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("year");
    QTest::newRow("whole date") << "7/15/5765" << "5765";
    // The blanks have to go before the year is taken from the end; the last four characters of the
    // untrimmed text would be "65  ".
    QTest::newRow("blanks around") << "  7/15/5765  " << "5765";
    // With fewer than four characters left after trimming, what is there comes back without
    // padding.
    QTest::newRow("fewer than four") << " 765 " << "765";
    QTest::newRow("empty") << "" << "";
}

void TestHebrewDates::years()
{
    QFETCH(QString, date);
    QFETCH(QString, year);
    QCOMPARE(JYERC(date), year);
}

void TestHebrewDates::fieldReferencesBlanked_data()
{
    QTest::addColumn<QStringList>("before"); // HDDFIELD, AD10FIELD, AD01FIELD, AD20FIELD
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("after");
    // A cleared reference is five blanks and not an empty string, so it keeps the width of the
    // filled ones.
    const QString blank(5, QLatin1Char(' '));
    QTest::newRow("one holds it") << QStringList{"    3", "    4", "   12", "    5"} << 12
                                  << QStringList{"    3", "    4", blank, "    5"};
    // The same number may stand in several references; clearing does not stop at the first match.
    QTest::newRow("two hold it") << QStringList{"    7", "    4", "    7", "    5"} << 7
                                 << QStringList{blank, "    4", blank, "    5"};
    QTest::newRow("none holds it") << QStringList{"    3", "    4", "   12", "    5"} << 9
                                   << QStringList{"    3", "    4", "   12", "    5"};
    // References are compared as numbers and a blank one reads as 0. With n = 0 the already blank
    // ones stay blank, and "    0" is cleared too.
    QTest::newRow("blanks count as 0") << QStringList{blank, "    4", blank, "    0"} << 0
                                       << QStringList{blank, "    4", blank, blank};
    // "21   " matches 21 although numbers elsewhere in the table are right-aligned, so a
    // comparison with the text "   21" would miss it.
    QTest::newRow("left-aligned number") << QStringList{"21   ", "    4", "   12", "    5"} << 21
                                         << QStringList{blank, "    4", "   12", "    5"};
}

void TestHebrewDates::fieldReferencesBlanked()
{
    QFETCH(QStringList, before);
    QFETCH(int, n);
    QFETCH(QStringList, after);
    // The order must match the lists of the data table, which are read by the same index.
    const char *names[] = {"HDDFIELD", "AD10FIELD", "AD01FIELD", "AD20FIELD"};
    QObject owner;
    for (int i = 0; i < 4; ++i)
        owner.setProperty(names[i], before.at(i));
    _YAHRDEL(&owner, n);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(owner.property(names[i]).toString(), after.at(i));

    // An owner without the references is left as it is.
    QObject bare;
    // 0 is the telling number here: a missing reference could be read as 0 and then be written as
    // blanks, which would create properties the owner never had.
    _YAHRDEL(&bare, 0);
    QVERIFY(bare.dynamicPropertyNames().isEmpty());
    // A null owner must be accepted; the check is simply that the call returns.
    _YAHRDEL(nullptr, 0);
}

void TestHebrewDates::calculatorLayout()
{
    DLGYAHRCAL dialog(nullptr);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Hebrew Date Calculator"));
    QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("Enter date of death"));
    QCOMPARE(dialog.CHECKBOX1->text(), QStringLiteral("After sunset"));
    QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&Calculate Hebrew date"));
    QCOMPARE(dialog.PUSHBUTTON4->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog.FIXEDTEXT2->text(), QStringLiteral("Hebrew date:"));
    QCOMPARE(dialog.FIXEDTEXT3->text(), QStringLiteral("Aniversary dates:"));
    QCOMPARE(dialog.PUSHBUTTON2->text(), QStringLiteral("&Return dates to dedicated text fields"));
    QVERIFY(dialog.SINGLELINEEDIT1->text().isEmpty());
    QVERIFY(dialog.SINGLELINEEDIT2->text().isEmpty());
    const QFont font = dialog.MULTILINEEDIT1->font();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(font.pointSize(), 8);
    QVERIFY(font.italic());
    QCOMPARE(dialog.MULTILINEEDIT1->lineWrapMode(), QPlainTextEdit::NoWrap);
    textsFit(dialog);
    for (auto *w : {static_cast<QWidget *>(dialog.FIXEDTEXT1), static_cast<QWidget *>(dialog.CHECKBOX1),
                    static_cast<QWidget *>(dialog.PUSHBUTTON2), static_cast<QWidget *>(dialog.MULTILINEEDIT1)})
        QCOMPARE(w->objectName().isEmpty(), false);

    // Calculating has nothing behind it yet; Cancel ends the dialog.
    const int answer = runModal(dialog, [&] {
        QTest::keyClicks(dialog.SINGLELINEEDIT1, QStringLiteral("05/17/2024"));
        QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
        // The Calculate button must leave the dialog open. A failing QVERIFY returns from the
        // lambda only, so the Cancel click after it would be skipped.
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.PUSHBUTTON4, Qt::LeftButton);
    });
    // 0 is the result of Cancel and shows that the dialog was ended by PUSHBUTTON4.
    QCOMPARE(answer, 0);
}

void TestHebrewDates::pickerWindow_data()
{
    QTest::addColumn<QVariant>("year");
    QTest::addColumn<QVariant>("month");
    QTest::addColumn<QDate>("first"); // invalid: the current month
    QTest::newRow("November") << QVariant(2024) << QVariant(11) << QDate(2024, 11, 1);
    QTest::newRow("January") << QVariant(2025) << QVariant(1) << QDate(2025, 1, 1);
    QTest::newRow("December") << QVariant(2024) << QVariant(12) << QDate(2024, 12, 1);
    // The owner may hold the values as strings; "2026" and "3" must give 1 March 2026 just as
    // numbers would.
    QTest::newRow("numbers as text") << QVariant(QStringLiteral("2026")) << QVariant(QStringLiteral("3")) << QDate(2026, 3, 1);
    // An impossible month is not carried over into January of the next year; the window falls back
    // to the current month.
    QTest::newRow("no month 13") << QVariant(2024) << QVariant(13) << QDate();
    QTest::newRow("no month 0") << QVariant(2024) << QVariant(0) << QDate();
    // Invalid variants make ownerStarting() set no properties at all.
    QTest::newRow("owner without them") << QVariant() << QVariant() << QDate();
}

void TestHebrewDates::pickerWindow()
{
    QFETCH(QVariant, year);
    QFETCH(QVariant, month);
    QFETCH(QDate, first);
    if (!first.isValid())
        first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const auto owner = ownerStarting(year, month);
    SELECTDATES dialog(owner.get(), {});
    QCOMPARE(dialog.DATETIMEPICKER1->minimumDate(), first);
    // The window spans twelve whole months. From 1 November 2024, one year on is 1 November 2025,
    // and a day less gives 31 October 2025 as the last date to pick.
    QCOMPARE(dialog.DATETIMEPICKER1->maximumDate(), first.addYears(1).addDays(-1));
    QCOMPARE(dialog.DATETIMEPICKER1->date(), first);
}

// The window is made of dates: a day-first date format reads nothing differently.
void TestHebrewDates::pickerWindowIgnoresDateFormat()
{
    // Declared before the dialog so that the format is already in force while the dialog builds
    // its window and entry texts.
    const DateFormat dayFirst(QStringLiteral("DD.MM.YYYY"));
    const auto owner = ownerStarting(2024, 11);
    SELECTDATES dialog(owner.get(), {QDate(2024, 11, 3)});
    QCOMPARE(dialog.DATETIMEPICKER1->minimumDate(), QDate(2024, 11, 1));
    QCOMPARE(dialog.DATETIMEPICKER1->maximumDate(), QDate(2025, 10, 31));
    // The text does follow the format, unlike the window. The date is chosen to be ambiguous:
    // "03.11.2024" read month first would be 11 March.
    QCOMPARE(dialog.AHDATES.at(0).text, QStringLiteral("03.11.2024"));
}

// Whether adding is enabled on opening changes between 14 and 15 dates, well below the hundred
// that can be reached by adding. The last row shows that a longer list is taken over whole, with
// nothing cut at 100.
void TestHebrewDates::opening_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<bool>("addEnabled");
    QTest::newRow("none") << 0 << true;
    QTest::newRow("fourteen") << 14 << true;
    QTest::newRow("fifteen") << 15 << false;
    QTest::newRow("ninety-nine") << 99 << false;
    QTest::newRow("one hundred") << 100 << false;
    QTest::newRow("more than the limit") << 120 << false;
}

void TestHebrewDates::opening()
{
    QFETCH(int, given);
    QFETCH(bool, addEnabled);
    const auto owner = ownerStarting(2024, 1);
    // Given newest first: the list sorts, the dates keep their order.
    QList<QDate> dates = daysFrom(QDate(2024, 1, 1), given);
    std::reverse(dates.begin(), dates.end());
    // An invalid date is appended to the given ones. The dialog must leave it out, since the sizes
    // below are compared with the count without it.
    SELECTDATES dialog(owner.get(), dates + QList<QDate>{QDate()});
    QCOMPARE(dialog.AHDATES.size(), given);
    QCOMPARE(dialog.dates(), dates);
    QCOMPARE(dialog.LISTBOX1->count(), given);
    QCOMPARE(dialog.PUSHBUTTON1->isEnabled(), addEnabled);
    QStringList sorted = listTexts(dialog);
    // Sorted as strings, because the list orders its rows by their text and not by date.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(listTexts(dialog), sorted);
    for (const SELECTDATES::Entry &e : dialog.AHDATES)
        QCOMPARE(e.text, platform::DToC(e.date));
    // No row is current on opening, so a deletion needs a selection first.
    QVERIFY(dialog.LISTBOX1->currentItem() == nullptr);
}

void TestHebrewDates::addingAndDeleting()
{
    const auto owner = ownerStarting(2024, 11);
    SELECTDATES dialog(owner.get(), {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select dates to highlight on calendar"));
    QCOMPARE(dialog.FIXEDTEXT2->text(), QStringLiteral("Dates to highlight"));
    QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("Select a calendar date"));
    QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&Add calendar selection to list"));
    QCOMPARE(dialog.PUSHBUTTON2->text(), QStringLiteral("&Delete selected list item"));
    QCOMPARE(dialog.PUSHBUTTON3->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.PUSHBUTTON4->text(), QStringLiteral("&Cancel"));
    textsFit(dialog);

    // Picked so that three orders differ: as added it is March, November, January; by date
    // November, January, March; in the list, sorted by text, January, March, November.
    const QList<QDate> added{QDate(2025, 3, 2), QDate(2024, 11, 20), QDate(2025, 1, 5)};
    for (const QDate &d : added) {
        dialog.DATETIMEPICKER1->setDate(d);
        QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
    }
    // The same date again: still one entry.
    dialog.DATETIMEPICKER1->setDate(QDate(2024, 11, 20));
    QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
    // dates() answers in the order of adding, and the repeated 20 November neither adds an entry
    // nor moves the old one.
    QCOMPARE(dialog.dates(), added);
    QCOMPARE(dialog.AHDATES.at(1), (SELECTDATES::Entry{platform::DToC(QDate(2024, 11, 20)), QDate(2024, 11, 20)}));
    QCOMPARE(listTexts(dialog), (QStringList{platform::DToC(added[2]), platform::DToC(added[0]), platform::DToC(added[1])}));

    // A date outside the twelve months cannot be picked.
    dialog.DATETIMEPICKER1->setDate(QDate(2026, 1, 1));
    // The picker limits the value to its maximum. The owner starts in November 2024, so the window
    // ends on 31 October 2025.
    QCOMPARE(dialog.DATETIMEPICKER1->date(), QDate(2025, 10, 31));

    QVERIFY(pick(dialog, QDate(2025, 3, 2)));
    QTest::mouseClick(dialog.PUSHBUTTON2, Qt::LeftButton);
    // Rows and entries are numbered differently: 2 March 2025 is row 1 of the list but entry 0 of
    // AHDATES. Removing by row number would have taken 20 November 2024 instead.
    QCOMPARE(dialog.dates(), (QList<QDate>{QDate(2024, 11, 20), QDate(2025, 1, 5)}));
    QCOMPARE(dialog.LISTBOX1->count(), 2);
}

void TestHebrewDates::limitOfOneHundred()
{
    const auto owner = ownerStarting(2024, 1);
    // 99 days from 1 January 2024 end on 8 April, so the June dates added below are new and are
    // not turned away as duplicates.
    SELECTDATES dialog(owner.get(), daysFrom(QDate(2024, 1, 1), 99));
    // Opened with that many, adding starts disabled; a deletion enables it.
    QVERIFY(!dialog.PUSHBUTTON1->isEnabled());
    QVERIFY(pick(dialog, QDate(2024, 1, 20)));
    QTest::mouseClick(dialog.PUSHBUTTON2, Qt::LeftButton);
    QCOMPARE(dialog.AHDATES.size(), 98);
    QVERIFY(dialog.PUSHBUTTON1->isEnabled());
    dialog.DATETIMEPICKER1->setDate(QDate(2024, 6, 1));
    QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
    // 98 entries plus one make 99, which leaves room for one more; the next addition reaches 100
    // and disables the button.
    QVERIFY(dialog.PUSHBUTTON1->isEnabled());
    dialog.DATETIMEPICKER1->setDate(QDate(2024, 6, 2));
    QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
    QCOMPARE(dialog.AHDATES.size(), 100);
    QVERIFY(!dialog.PUSHBUTTON1->isEnabled());

    // Asked to add all the same (not through the disabled button): the limit holds.
    dialog.DATETIMEPICKER1->setDate(QDate(2024, 6, 3));
    // A click on a disabled button does nothing, so the handler is called directly. 3 June is not
    // in the list yet, which leaves the limit as the reason for refusing it.
    dialog.BUTTONCLICK(QStringLiteral("pushbutton1"));
    QCOMPARE(dialog.AHDATES.size(), 100);

    QVERIFY(pick(dialog, QDate(2024, 1, 10)));
    QTest::mouseClick(dialog.PUSHBUTTON2, Qt::LeftButton);
    QCOMPARE(dialog.AHDATES.size(), 99);
    // After a deletion 99 entries allow adding, although a dialog opened with 99 starts with it
    // disabled.
    QVERIFY(dialog.PUSHBUTTON1->isEnabled());
    QVERIFY(!dialog.dates().contains(QDate(2024, 1, 10)));
}

void TestHebrewDates::deleteWithoutCurrentItem()
{
    const auto owner = ownerStarting(2024, 1);
    // Opened with enough dates to start with adding disabled.
    const QList<QDate> given = daysFrom(QDate(2024, 2, 1), 20);
    SELECTDATES dialog(owner.get(), given);
    QVERIFY(dialog.LISTBOX1->currentItem() == nullptr);
    QVERIFY(!dialog.PUSHBUTTON1->isEnabled());
    QTest::mouseClick(dialog.PUSHBUTTON2, Qt::LeftButton);
    QCOMPARE(dialog.dates(), given);
    QCOMPARE(dialog.LISTBOX1->count(), 20);
    // The click removed nothing, yet it enables adding as a real deletion does. The 20 dates are
    // enough to open with the button disabled and still far from 100.
    QVERIFY(dialog.PUSHBUTTON1->isEnabled());
}

void TestHebrewDates::endings_data()
{
    QTest::addColumn<int>("how"); // 1 OK click, 2 Cancel click, 3 Enter, 4 Escape
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 1 << 1;
    // Enter in the list must count as OK, although the list and not the button has the focus.
    QTest::newRow("Enter") << 3 << 1;
    QTest::newRow("Cancel") << 2 << 0;
    QTest::newRow("Escape") << 4 << 0;
}

void TestHebrewDates::endings()
{
    QFETCH(int, how);
    QFETCH(int, result);
    const auto owner = ownerStarting(2024, 11);
    const QList<QDate> given{QDate(2024, 12, 24)};
    SELECTDATES dialog(owner.get(), given);
    const int answer = runModal(dialog, [&] {
        dialog.DATETIMEPICKER1->setDate(QDate(2025, 2, 14));
        QTest::mouseClick(dialog.PUSHBUTTON1, Qt::LeftButton);
        // A focused push button can take over as the dialog's default button, so after the click
        // on Add the focus is moved away before Enter is tried.
        dialog.LISTBOX1->setFocus(); // the keys go where the user's focus is
        switch (how) {
        case 1: QTest::mouseClick(dialog.PUSHBUTTON3, Qt::LeftButton); break;
        case 2: QTest::mouseClick(dialog.PUSHBUTTON4, Qt::LeftButton); break;
        case 3: QTest::keyClick(dialog.LISTBOX1, Qt::Key_Return); break;
        default: QTest::keyClick(dialog.LISTBOX1, Qt::Key_Escape); break;
        }
    });
    // The result is the only thing that tells the endings apart. After Cancel or Escape dates()
    // still contains the added 14 February, so a caller must look at the result before it uses the
    // dates.
    QCOMPARE(answer, result);
    // The entries stay as they were when the dialog ended, whichever way it did.
    QCOMPARE(dialog.dates(), (QList<QDate>{QDate(2024, 12, 24), QDate(2025, 2, 14)}));
}

// Creates the QApplication that the dialogs, fonts and simulated input depend on, then runs the
// slots in the order of their declaration.
QTEST_MAIN(TestHebrewDates)
#include "test_hebrewdates.moc"
