#pragma once
// Hebrew dates and memorial anniversaries: the "Hebrew Date Calculator" dialog (its
// layout; the program has no Hebrew-calendar arithmetic behind it yet), the dialog that
// chooses the dates to highlight on a calendar, the splitting of a Hebrew date written
// month/day/year, and the blanking of a card's dedicated-field references. No window of
// the program opens or calls them yet; the window that will owns the properties each
// names below.
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tools {

// "Hebrew Date Calculator": modal, its ten controls laid out; "&Cancel" closes it, the
// other buttons and the check box do nothing yet.
class DLGYAHRCAL : public QDialog
{
    Q_OBJECT
public:
    explicit DLGYAHRCAL(QWidget *owner);

    QLabel *FIXEDTEXT1;          // "Enter date of death"
    QLineEdit *SINGLELINEEDIT1;
    QCheckBox *CHECKBOX1;        // "After sunset"
    QPushButton *PUSHBUTTON1;    // "&Calculate Hebrew date"
    QPushButton *PUSHBUTTON4;    // "&Cancel"
    QLabel *FIXEDTEXT2;          // "Hebrew date:"
    QLineEdit *SINGLELINEEDIT2;
    QLabel *FIXEDTEXT3;          // "Aniversary dates:"
    QPlainTextEdit *MULTILINEEDIT1; // Courier New italic 8
    QPushButton *PUSHBUTTON2;    // "&Return dates to dedicated text fields"
};

// "Select dates to highlight on calendar": modal; a list of dates chosen one at a time
// with a date picker that offers the twelve months from the owner's start month on.
//
// The owner answers the properties NSTARTYR (a year) and NSTARTMO (a month, 1-12); when
// it has none, or they name no month, the picker starts at the current month.
//
// The list holds at most 100 dates: the add button is disabled once additions bring it
// to 100, and enabled again by a deletion. A dialog opened with 15 or more dates given
// starts with the add button disabled; a deletion enables it again.
class SELECTDATES : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxDates = 100;
    static constexpr int kOpeningLimit = 15;

    // One chosen date and its text as the list shows it (the current date format).
    struct Entry
    {
        QString text;
        QDate date;
        bool operator==(const Entry &) const = default;
    };

    // dates: the dates chosen so far, in their order (invalid dates are left out).
    SELECTDATES(QWidget *owner, const QList<QDate> &dates);

    // The chosen dates in the order they were added; the list shows them sorted by text.
    QList<Entry> AHDATES;
    // The dates of AHDATES in order: the answer after "&OK" (result 1).
    QList<QDate> dates() const;

    QLabel *FIXEDTEXT2;       // "Dates to highlight"
    QListWidget *LISTBOX1;    // each item's Qt::UserRole is its date
    QLabel *FIXEDTEXT1;       // "Select a calendar date"
    QDateEdit *DATETIMEPICKER1;
    QPushButton *PUSHBUTTON1; // "&Add calendar selection to list"
    QPushButton *PUSHBUTTON2; // "&Delete selected list item"
    QPushButton *PUSHBUTTON3; // "&OK"
    QPushButton *PUSHBUTTON4; // "&Cancel"

    // A button of the dialog was clicked: acts on the control's name (PUSHBUTTON1 add,
    // PUSHBUTTON2 delete, PUSHBUTTON3 OK, PUSHBUTTON4 Cancel).
    void BUTTONCLICK(const QString &control);

private:
    void POSTINIT(QObject *owner, const QList<QDate> &dates);
    void refill();
};

// The parts of a Hebrew date written month/day/year ("7/15/5765"), months and days of
// one or two digits: the day ("15"), the month's name ("Tammuz"; " " for a number that
// is no month 1-13) and the year ("5765", the last four characters of the trimmed text).
QString JDAYC(const QString &date);
QString JMONC(const QString &date);
QString JYERC(const QString &date);

// The Hebrew months by number, 1 "Tishri" to 13 "Adar II".
QString hebrewMonthName(int month);

// Blanks (five blanks) each of the owner's dedicated-field references HDDFIELD,
// AD10FIELD, AD01FIELD and AD20FIELD (text properties holding an object number) that
// holds the object number n; a reference of blanks counts as 0.
void _YAHRDEL(QObject *owner, int n);

} // namespace tools
