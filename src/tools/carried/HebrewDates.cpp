/*
 * Builds the form of a Hebrew date calculator and a dialog in which a list of dates is put
 * together, and cuts the parts out of dates held as text. In the list dialog AHDATES is the master
 * copy: POSTINIT fills it, the buttons change it through BUTTONCLICK, refill rebuilds the list box
 * from it, and dates() hands it to the caller. The text functions take a month/day/year text whose
 * month and day have one or two digits, and keep no state.
 */
#include "tools/carried/HebrewDates.h"

#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/Intl.h"
#include "tools/carried/SmallDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVariant>

#include <algorithm>
#include <array>

namespace tools {

using platform::dialogButton;
using platform::dialogUnits;

namespace {

QLabel *label(QWidget *owner, const char *name, const QString &text, const QRect &where)
{
    auto *l = new QLabel(text, owner);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(where);
    return l;
}

// The object name is more than a label: SELECTDATES passes it to BUTTONCLICK, which picks the
// action by it.
QPushButton *button(QWidget *owner, const char *name, const QString &text, const QRect &where)
{
    QPushButton *b = dialogButton(owner, text, where);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit *edit(QWidget *owner, const char *name, const QRect &where)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(where);
    return e;
}

} // namespace

DLGYAHRCAL::DLGYAHRCAL(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("DLGYAHRCAL"));
    setWindowTitle(QStringLiteral("Hebrew Date Calculator"));
    setFixedSize(dialogUnits(*this, 0, 0, 218, 318).size());
    // Created in the order of the tab stops.
    FIXEDTEXT1 = label(this, "FIXEDTEXT1", QStringLiteral("Enter date of death"), dialogUnits(*this, 10, 9, 64, 13));
    SINGLELINEEDIT1 = edit(this, "SINGLELINEEDIT1", dialogUnits(*this, 75, 7, 53, 12));
    CHECKBOX1 = new QCheckBox(QStringLiteral("After sunset"), this);
    CHECKBOX1->setObjectName(QStringLiteral("CHECKBOX1"));
    CHECKBOX1->setGeometry(dialogUnits(*this, 148, 8, 56, 11));
    PUSHBUTTON1 = button(this, "PUSHBUTTON1", QStringLiteral("&Calculate Hebrew date"), dialogUnits(*this, 12, 27, 104, 13));
    PUSHBUTTON4 = button(this, "PUSHBUTTON4", QStringLiteral("&Cancel"), dialogUnits(*this, 138, 27, 54, 13));
    FIXEDTEXT2 = label(this, "FIXEDTEXT2", QStringLiteral("Hebrew date:"), dialogUnits(*this, 13, 47, 46, 10));
    SINGLELINEEDIT2 = edit(this, "SINGLELINEEDIT2", dialogUnits(*this, 12, 59, 194, 13));
    FIXEDTEXT3 = label(this, "FIXEDTEXT3", QStringLiteral("Aniversary dates:"), dialogUnits(*this, 14, 78, 82, 11));
    MULTILINEEDIT1 = new QPlainTextEdit(this);
    MULTILINEEDIT1->setObjectName(QStringLiteral("MULTILINEEDIT1"));
    MULTILINEEDIT1->setGeometry(dialogUnits(*this, 12, 89, 194, 197));
    MULTILINEEDIT1->setLineWrapMode(QPlainTextEdit::NoWrap);
    MULTILINEEDIT1->setTabChangesFocus(true);
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setItalic(true);
    MULTILINEEDIT1->setFont(courier);
    PUSHBUTTON2 = button(this, "PUSHBUTTON2", QStringLiteral("&Return dates to dedicated text fields"),
                         dialogUnits(*this, 39, 295, 141, 12));
    CHECKBOX1->resize(CHECKBOX1->size().expandedTo(CHECKBOX1->sizeHint()));
    platform::fitToText(*this);
    // A label grown to fit its text pushes what follows it on its line to the right.
    const int gap = dialogUnits(*this, 0, 0, 2, 0).width();
    // right() is the last pixel inside the label, hence the + 1 in the shift. With the label
    // ending at 150, a gap of 4 and the edit at 148, the shift is 150 + 4 + 1 - 148 = 7 and the
    // edit lands on 155. The check box moves by the same amount, so the space between the two
    // stays.
    if (FIXEDTEXT1->geometry().right() + gap >= SINGLELINEEDIT1->x()) {
        const int shift = FIXEDTEXT1->geometry().right() + gap + 1 - SINGLELINEEDIT1->x();
        for (QWidget *w : {static_cast<QWidget *>(SINGLELINEEDIT1), static_cast<QWidget *>(CHECKBOX1)})
            w->move(w->pos() + QPoint(shift, 0));
    }
    if (SINGLELINEEDIT1->geometry().right() + gap >= CHECKBOX1->x())
        CHECKBOX1->move(SINGLELINEEDIT1->geometry().right() + gap + 1, CHECKBOX1->y());
    platform::fitToText(*this);
    SINGLELINEEDIT1->setFocus(Qt::OtherFocusReason);
    connect(PUSHBUTTON4, &QPushButton::clicked, this, &QDialog::reject);
}

SELECTDATES::SELECTDATES(QWidget *owner, const QList<QDate> &dates) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("SELECTDATES"));
    setWindowTitle(QStringLiteral("Select dates to highlight on calendar"));
    setFixedSize(dialogUnits(*this, 0, 0, 271, 172).size());
    FIXEDTEXT2 = label(this, "FIXEDTEXT2", QStringLiteral("Dates to highlight"), dialogUnits(*this, 10, 10, 129, 12));
    LISTBOX1 = new QListWidget(this);
    LISTBOX1->setObjectName(QStringLiteral("LISTBOX1"));
    LISTBOX1->setGeometry(dialogUnits(*this, 9, 23, 103, 138));
    LISTBOX1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Rows are sorted by their text, so a row number is no index into AHDATES; each item carries
    // its date for the way back.
    LISTBOX1->setSortingEnabled(true);
    FIXEDTEXT1 = label(this, "FIXEDTEXT1", QStringLiteral("Select a calendar date"), dialogUnits(*this, 173, 9, 83, 13));
    DATETIMEPICKER1 = new QDateEdit(this);
    DATETIMEPICKER1->setObjectName(QStringLiteral("DATETIMEPICKER1"));
    DATETIMEPICKER1->setGeometry(dialogUnits(*this, 120, 23, 136, 13));
    DATETIMEPICKER1->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    DATETIMEPICKER1->setCalendarPopup(true);
    PUSHBUTTON1 = button(this, "PUSHBUTTON1", QStringLiteral("&Add calendar selection to list"), dialogUnits(*this, 136, 51, 105, 12));
    PUSHBUTTON2 = button(this, "PUSHBUTTON2", QStringLiteral("&Delete selected list item"), dialogUnits(*this, 136, 74, 105, 12));
    PUSHBUTTON3 = button(this, "PUSHBUTTON3", QStringLiteral("&OK"), dialogUnits(*this, 160, 112, 54, 12));
    PUSHBUTTON4 = button(this, "PUSHBUTTON4", QStringLiteral("&Cancel"), dialogUnits(*this, 161, 136, 53, 12));
    PUSHBUTTON3->setDefault(true);
    // The long date of the picker is as wide as its longest month needs.
    DATETIMEPICKER1->resize(DATETIMEPICKER1->size().expandedTo(DATETIMEPICKER1->sizeHint()));
    platform::fitToText(*this);
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4})
        connect(b, &QPushButton::clicked, this, [this, b] { BUTTONCLICK(b->objectName()); });
    // Needs the list box, the picker and the Add button to exist, so it comes after they are
    // built.
    POSTINIT(owner, dates);
    DATETIMEPICKER1->setFocus(Qt::OtherFocusReason);
}

void SELECTDATES::POSTINIT(QObject *owner, const QList<QDate> &dates)
{
    AHDATES.clear();
    for (const QDate &d : dates) {
        if (d.isValid())
            AHDATES.push_back({platform::DToC(d), d});
    }
    refill();
    // Comes after refill, which sets the button by kMaxDates and could undo this. The opening
    // limit holds only until the next refill or Delete click sets the button again.
    if (LISTBOX1->count() >= kOpeningLimit)
        PUSHBUTTON1->setEnabled(false);
    // The picker's window: the twelve months from the owner's start month, the date made
    // as a date (no text to be read back in whatever date format is current).
    bool yearOk = false, monthOk = false;
    const int year = owner ? owner->property("NSTARTYR").toInt(&yearOk) : 0;
    const int month = owner ? owner->property("NSTARTMO").toInt(&monthOk) : 0;
    QDate start(year, month, 1);
    // A missing property or one that is not a number leaves its flag false, and a month such as 13
    // makes the date invalid; in these cases, or with a year below 100, the range starts with the
    // current month.
    if (!yearOk || !monthOk || !start.isValid() || year < 100)
        start = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // The end is the day before the same date a year on: a start of 1 March 2024 gives a range to
    // 28 February 2025.
    DATETIMEPICKER1->setDateRange(start, start.addYears(1).addDays(-1));
    DATETIMEPICKER1->setDate(start);
}

// Follows the order of AHDATES, not the sorted order of the list box. Add and Delete change
// AHDATES at once, so after Cancel it still has those changes, and the dialog's result tells
// whether to use them.
QList<QDate> SELECTDATES::dates() const
{
    QList<QDate> result;
    for (const Entry &e : AHDATES)
        result.push_back(e.date);
    return result;
}

void SELECTDATES::refill()
{
    LISTBOX1->clear();
    for (const Entry &e : AHDATES) {
        auto *item = new QListWidgetItem(e.text);
        item->setData(Qt::UserRole, e.date);
        LISTBOX1->addItem(item);
    }
    // A list filled afresh has no current item until the user picks one.
    LISTBOX1->setCurrentRow(-1);
    PUSHBUTTON1->setEnabled(LISTBOX1->count() < kMaxDates);
}

void SELECTDATES::BUTTONCLICK(const QString &control)
{
    const QString name = control.toUpper();
    if (name == QLatin1String("PUSHBUTTON1")) {
        // A button disabled at the limit may still be reached by a caller: the limit holds.
        if (AHDATES.size() >= kMaxDates)
            return;
        const QDate d = DATETIMEPICKER1->date();
        const bool known = std::any_of(AHDATES.cbegin(), AHDATES.cend(), [&d](const Entry &e) { return e.date == d; });
        if (!known)
            AHDATES.push_back({platform::DToC(d), d});
        refill();
    } else if (name == QLatin1String("PUSHBUTTON2")) {
        // Null until the user picks a row, since refill clears the current one; Delete then
        // removes nothing.
        if (const QListWidgetItem *current = LISTBOX1->currentItem()) {
            const QDate d = current->data(Qt::UserRole).toDate();
            const auto it = std::find_if(AHDATES.begin(), AHDATES.end(), [&d](const Entry &e) { return e.date == d; });
            if (it != AHDATES.end()) {
                AHDATES.erase(it);
                refill();
            }
        }
        PUSHBUTTON1->setEnabled(LISTBOX1->count() < kMaxDates);
    } else if (name == QLatin1String("PUSHBUTTON3")) {
        done(1);
    } else if (name == QLatin1String("PUSHBUTTON4")) {
        done(0);
    }
}

QString hebrewMonthName(int month)
{
    // Adar II stands at 13, after Elul, so Nisan to Elul keep the numbers 7 to 12 whether or not
    // the year has a second Adar. Numbers outside 1 to 13 give an empty string.
    static const std::array<const char *, 13> names{"Tishri", "Heshvan", "Kislev", "Tevet", "Shevat", "Adar", "Nisan",
                                                    "Iyar",   "Sivan",   "Tammuz", "Av",    "Elul",   "Adar II"};
    return month >= 1 && month <= 13 ? QString::fromLatin1(names[size_t(month - 1)]) : QString();
}

QString JDAYC(const QString &date)
{
    // A slash in second place means a one-digit month, so the day starts at index 2, otherwise at
    // 3. 1/5/5760 yields "5/", cut to "5" below; 12/25/5760 yields "25". A text that ends before
    // the day gives an empty one.
    QString piece = date.mid(date.size() > 1 && date.at(1) == QLatin1Char('/') ? 2 : 3, 2);
    if (piece.size() > 1 && piece.at(1) == QLatin1Char('/'))
        piece.truncate(1);
    return piece;
}

QString JMONC(const QString &date)
{
    const QString month = date.size() > 1 && date.at(1) == QLatin1Char('/') ? date.left(1) : date.left(2);
    const double n = leadingNumber(month);
    // A number out of range gives one blank, not the empty string of hebrewMonthName; 13/4/5784
    // gives Adar II.
    return n >= 1 && n <= 13 ? hebrewMonthName(int(n)) : QStringLiteral(" ");
}

// Counts from the end, so the width of month and day does not matter; the trim keeps trailing
// blanks from taking the place of digits.
QString JYERC(const QString &date) { return date.trimmed().right(4); }

void _YAHRDEL(QObject *owner, int n)
{
    if (!owner)
        return;
    for (const char *name : {"HDDFIELD", "AD10FIELD", "AD01FIELD", "AD20FIELD"}) {
        const QVariant value = owner->property(name);
        // The isValid test matters because setProperty on an unknown name would add a dynamic
        // property to the owner. The loop goes on after a match, so several fields with the same
        // number are blanked together.
        if (value.isValid() && leadingNumber(value.toString()) == n)
            owner->setProperty(name, QStringLiteral("     "));
    }
}

} // namespace tools
