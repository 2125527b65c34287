#pragma once
// The calendar reference: a month calendar for looking dates up while composing a card.
// It runs beside the other windows, stays above the shell and its editors, and nothing
// is read back from it. Each use of "&Calendar Reference" opens one more (the shell's
// OPENREFCAL); closing one deletes it.
#include <QDialog>

class QCalendarWidget;

namespace shell {

class DLGREFCAL : public QDialog
{
    Q_OBJECT
public:
    // A tool window of its owner (the shell), so it floats above the shell and the card
    // editors inside it; without an owner it stays on top of every window instead.
    explicit DLGREFCAL(QWidget *owner);

    QCalendarWidget *MONTHCALENDAR1;

    // Escape ends the window as closing it does.
    void reject() override;
};

class REFCAL : public DLGREFCAL
{
    Q_OBJECT
public:
    explicit REFCAL(QWidget *owner) : DLGREFCAL(owner) {}
};

} // namespace shell
