/*
 * Builds two fixed-size modal dialogs in code and turns the text typed into one of them into a
 * number. The constructors place their controls in dialog units, call fitToText once the texts are
 * set, and connect the buttons last. An answer leaves through a public member that the OK handler
 * fills before done(1), so a caller can read it as soon as the dialog has ended with 1.
 */
#include "tools/carried/SmallDialogs.h"

#include "platform/runtime/DialogUnits.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace tools {

using platform::dialogButton;
using platform::dialogUnits;

double leadingNumber(const QString &text)
{
    // Matching stops at the first character that cannot continue the number, so "1.5 in" gives
    // 1.5, ".75" gives 0.75 and "1e3" gives 1. The blanks stay outside the captured group.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

SELECTMONTH::SELECTMONTH(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("SELECTMONTH"));
    setWindowTitle(QStringLiteral("Select Starting Month"));
    setFixedSize(dialogUnits(*this, 0, 0, 162, 161).size());
    MONTHCALENDAR1 = new QCalendarWidget(this);
    MONTHCALENDAR1->setGeometry(dialogUnits(*this, 18, 28, 127, 99));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Click on month and year to change or just scroll ."), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 5, 12, 153, 12));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 59, 136, 53, 12));
    PUSHBUTTON1->setDefault(true);
    // The calendar is as large as it needs to be to show a whole month.
    MONTHCALENDAR1->resize(MONTHCALENDAR1->size().expandedTo(MONTHCALENDAR1->sizeHint()));
    platform::fitToText(*this);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, [this] {
        SDATE = MONTHCALENDAR1->selectedDate();
        done(1);
    });
}

MARGINSET::MARGINSET(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("MARGINSET"));
    setWindowTitle(QStringLiteral("Set left margin guide"));
    setFixedSize(dialogUnits(*this, 0, 0, 234, 53).size());
    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 169, 11, 37, 12));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter distance from left edge to place a line guide:"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 8, 13, 161, 12));
    FIXEDTEXT2 = new QLabel(QStringLiteral("inches"), this);
    FIXEDTEXT2->setGeometry(dialogUnits(*this, 208, 13, 23, 11));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 37, 34, 53, 12));
    PUSHBUTTON1->setDefault(true);
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 137, 34, 53, 12));
    platform::fitToText(*this);
    // A label grown to fit its text pushes what follows it to the right.
    if (FIXEDTEXT1->geometry().right() >= SINGLELINEEDIT1->x()) {
        // QRect::right() is the last pixel inside the label, so the field lands with three free
        // pixels after it: a right edge of 300 and a field at 290 give a shift of 14 and a new x
        // of 304. The unit label moves by the same amount to keep its distance.
        const int shift = FIXEDTEXT1->geometry().right() + 4 - SINGLELINEEDIT1->x();
        SINGLELINEEDIT1->move(SINGLELINEEDIT1->pos() + QPoint(shift, 0));
        FIXEDTEXT2->move(FIXEDTEXT2->pos() + QPoint(shift, 0));
        platform::fitToText(*this);
    }
    SINGLELINEEDIT1->setFocus(Qt::OtherFocusReason);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, [this] {
        NMSET = leadingNumber(SINGLELINEEDIT1->text());
        done(1);
    });
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tools
