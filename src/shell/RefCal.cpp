#include "shell/RefCal.h"

#include "platform/runtime/DialogUnits.h"
#include "shell/ShellWindow.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace shell {

DLGREFCAL::DLGREFCAL(QWidget *owner)
    : QDialog(owner, owner ? Qt::Tool : Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DLGREFCAL"));
    setWindowTitle(QStringLiteral("Calendar Reference"));
    MONTHCALENDAR1 = new QCalendarWidget(this);
    MONTHCALENDAR1->setObjectName(QStringLiteral("MONTHCALENDAR1"));
    // Today stands out, as on any wall calendar.
    QTextCharFormat today;
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    MONTHCALENDAR1->setDateTextFormat(QDate::currentDate(), today);
    // The calendar fills the window, whatever size the user gives it.
    const QRect edge = platform::dialogUnits(*this, 2, 1, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(edge.x(), edge.y(), edge.width(), edge.height());
    layout->addWidget(MONTHCALENDAR1);
    resize(platform::dialogUnits(*this, 0, 0, 315, 285).size().expandedTo(minimumSizeHint()));
    if (owner)
        move(owner->mapToGlobal(platform::dialogUnits(*this, 206, 4, 0, 0).topLeft()));
}

void DLGREFCAL::reject()
{
    QDialog::reject();
    deleteLater();
}

void STANDARDSHELLWINDOW::OPENREFCAL()
{
    // Not tracked: each window lives until the user closes it.
    auto *calendar = new REFCAL(this);
    calendar->show();
    // A tool window is not given the keyboard by being shown: the user would have to
    // click it first before the arrow keys or Escape reached it.
    calendar->raise();
    calendar->activateWindow();
    calendar->MONTHCALENDAR1->setFocus(Qt::OtherFocusReason);
}

} // namespace shell
