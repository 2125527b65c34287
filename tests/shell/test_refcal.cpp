// The calendar reference from the shell's menu: a new window each time, beside the
// other windows and above the shell, deleted when closed, nothing read back from it.
#include "platform/runtime/Error.h"
#include "shell/App.h"
#include "shell/RefCal.h"
#include "shell/ShellWindow.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QtTest>

using namespace shell;

class TestRefCal : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

    // "&Calendar Reference" chosen from the shell's menu.
    static void choose(STANDARDSHELLWINDOW &shell) { shell.menu()->item(IDM_OPENREFCAL)->trigger(); }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture_.useOwnFolder());
    }

    void eachChoiceOpensAnother()
    {
        auto shell = fixture_.window(QSize(900, 700));
        const QString title = shell->windowTitle();
        choose(*shell);
        choose(*shell);
        const QList<REFCAL *> calendars = shell->findChildren<REFCAL *>();
        QCOMPARE(calendars.size(), 2);
        QVERIFY(calendars[0] != calendars[1]);
        for (REFCAL *c : calendars) {
            QVERIFY(c->isVisible());
            QVERIFY(!c->isModal());
            QCOMPARE(c->windowTitle(), QStringLiteral("Calendar Reference"));
            QCOMPARE(c->parentWidget(), shell.get());
            QCOMPARE(c->MONTHCALENDAR1->objectName(), QStringLiteral("MONTHCALENDAR1"));
        }
        // The shell keeps no account of them.
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(shell->mdiArea()->subWindowList().isEmpty());
        QCOMPARE(shell->windowTitle(), title);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void closingDeletes()
    {
        auto shell = fixture_.window(QSize(900, 700));
        choose(*shell);
        choose(*shell);
        const QList<REFCAL *> calendars = shell->findChildren<REFCAL *>();
        QCOMPARE(calendars.size(), 2);
        QPointer<REFCAL> first = calendars[0];
        QPointer<REFCAL> second = calendars[1];
        QVERIFY(first->close());
        QTRY_VERIFY(first.isNull());
        QVERIFY(!second.isNull());
        QVERIFY(second->isVisible());

        // Escape ends one the same way; a hidden window is not left behind.
        choose(*shell);
        QPointer<REFCAL> third = shell->findChildren<REFCAL *>().constLast();
        QVERIFY(third != second);
        QTest::keyClick(third.data(), Qt::Key_Escape);
        QTRY_VERIFY(third.isNull());
        QVERIFY(!second.isNull());

        // Those still open go with the shell.
        shell.reset();
        QVERIFY(second.isNull());
    }

    // A new calendar has the keyboard at once: Escape, typed where the keys go, closes it.
    void escapeClosesTheNewCalendar()
    {
        auto shell = fixture_.window(QSize(900, 700));
        QApplication::setActiveWindow(shell.get());
        QVERIFY(QTest::qWaitForWindowActive(shell.get()));
        choose(*shell);
        QPointer<REFCAL> calendar = shell->findChild<REFCAL *>();
        QVERIFY(calendar);
        QTRY_COMPARE(QApplication::activeWindow(), calendar.data());
        QVERIFY(calendar->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(calendar.isNull());
        QVERIFY(shell->isVisible());
    }

    void staysAboveItsOwner()
    {
        auto shell = fixture_.window(QSize(900, 700));
        choose(*shell);
        REFCAL *calendar = shell->findChild<REFCAL *>();
        QVERIFY(calendar);
        // A tool window of the shell floats above the shell and the editors inside it.
        QCOMPARE(calendar->windowType(), Qt::Tool);
        QVERIFY(calendar->isWindow());

        // Made without an owner it stays on top of every window.
        REFCAL alone(nullptr);
        QVERIFY(alone.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void calendarFillsTheWindow()
    {
        auto shell = fixture_.window(QSize(900, 700));
        choose(*shell);
        REFCAL *calendar = shell->findChild<REFCAL *>();
        QVERIFY(calendar);
        const auto fills = [calendar] {
            const QRect inside = calendar->rect();
            const QRect cal = calendar->MONTHCALENDAR1->geometry();
            return inside.contains(cal) && cal.width() * 10 >= inside.width() * 9 && cal.height() * 10 >= inside.height() * 9;
        };
        QVERIFY(fills());
        QVERIFY(calendar->MONTHCALENDAR1->width() >= calendar->MONTHCALENDAR1->minimumSizeHint().width());
        calendar->resize(calendar->size() + QSize(200, 150));
        QTRY_VERIFY(fills());
    }

    void pickingADateChangesNothingElse()
    {
        auto shell = fixture_.window(QSize(900, 700));
        choose(*shell);
        REFCAL *calendar = shell->findChild<REFCAL *>();
        QVERIFY(calendar);
        QCOMPARE(calendar->MONTHCALENDAR1->selectedDate(), QDate::currentDate());
        // Today stands out.
        QVERIFY(calendar->MONTHCALENDAR1->dateTextFormat(QDate::currentDate()).fontWeight() >= QFont::Bold);
        calendar->MONTHCALENDAR1->setFocus();
        QTest::keyClick(calendar->MONTHCALENDAR1->focusWidget(), Qt::Key_PageDown);
        QTest::keyClick(calendar->MONTHCALENDAR1->focusWidget(), Qt::Key_Return);
        QCOMPARE(calendar->MONTHCALENDAR1->selectedDate(), QDate::currentDate().addMonths(1));
        QVERIFY(calendar->isVisible());
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QCOMPARE(shell->findChildren<REFCAL *>().size(), 1);
    }
};

QTEST_MAIN(TestRefCal)
#include "test_refcal.moc"
