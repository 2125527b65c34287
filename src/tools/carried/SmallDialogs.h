#pragma once
// Two small modal dialogs of the editor tools that no command opens yet: the starting
// month of a calendar, and the left margin guide. Each ends with 1 after "&OK".
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tools {

// "Select Starting Month": SDATE is the calendar's selected date after OK, and stays
// empty when the dialog is closed any other way.
class SELECTMONTH : public QDialog
{
    Q_OBJECT
public:
    explicit SELECTMONTH(QWidget *owner);

    QDate SDATE;

    QCalendarWidget *MONTHCALENDAR1;
    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1; // "&OK"
};

// "Set left margin guide": NMSET is the number typed, in inches, after OK (its leading
// number; 0 when the text starts with none); 0 otherwise.
class MARGINSET : public QDialog
{
    Q_OBJECT
public:
    explicit MARGINSET(QWidget *owner);

    double NMSET = 0;

    QLineEdit *SINGLELINEEDIT1;
    QLabel *FIXEDTEXT1;
    QLabel *FIXEDTEXT2;       // "inches"
    QPushButton *PUSHBUTTON1; // "&OK"
    QPushButton *PUSHBUTTON2; // "&Cancel"
};

// The leading number of a text, as the runtime reads one: blanks, a sign, digits with a
// decimal point; 0 when the text starts with no number.
double leadingNumber(const QString &text);

} // namespace tools
