// The delete confirmation: what it shows and what each way out answers.
#include "platform/gui/ModalDialog.h"
#include "prayers/PrayerDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using prayers::DELPRAYER;

// Two data-driven tests cover the dialog: one runs it modally and compares the number returned
// with the one its row expects, the other reads the widgets of a freshly constructed dialog
// without running it. The modal test installs a driver hook first, since runModal blocks its
// caller; the driver then clicks or types what the row names.
class TestDelPrayer : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("Enter") << "enter" << 1;
        // "nothing" matches no branch of the driver, which returns without a click or key; the
        // expected answer is then 0, as for Cancel.
        QTest::newRow("left open") << "nothing" << 0;
    }
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QWidget owner;
        DELPRAYER dialog(&owner, QStringLiteral("Evening Prayer") + QString(16, u' '));
        // The hook must stay in scope until runModal returns, and the cast holds because this test
        // runs no other dialog.
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&how](QDialog &d) {
            auto &confirm = static_cast<DELPRAYER &>(d);
            confirm.show(); // as the user sees it: Enter presses the default button
            if (how == QLatin1String("ok"))
                confirm.PUSHBUTTON1->click();
            else if (how == QLatin1String("cancel"))
                confirm.PUSHBUTTON2->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&confirm, Qt::Key_Escape);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(&confirm, Qt::Key_Return);
        });
        QCOMPARE(platform::gui::runModal(dialog), result);
    }

    void showsTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // 7 letters and 23 blanks give a 30-character title, of which only the 7 letters may be
        // shown.
        QTest::newRow("trailing blanks") << QString("Morning" + QString(23, u' ')) << "Morning";
        QTest::newRow("leading blanks") << "  Night" << "Night";
        QTest::newRow("empty") << "" << "";
    }
    void showsTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        DELPRAYER dialog(nullptr, title);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete a Prayer"));
        QCOMPARE(dialog.THEFIXEDTEXT1->text(), QStringLiteral("The following prayer will be deleted."));
        QCOMPARE(dialog.THESINGLELINEEDIT1->text(), shown);
        QVERIFY(dialog.THESINGLELINEEDIT1->isReadOnly());
        QVERIFY(!dialog.THESINGLELINEEDIT1->isEnabled());
        // text() keeps the ampersand that marks the shortcut letter, so it belongs in the expected
        // string.
        QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&OK"));
        QCOMPARE(dialog.PUSHBUTTON2->text(), QStringLiteral("&Cancel"));
        // Texts are not cut off.
        QVERIFY(dialog.THEFIXEDTEXT1->width() >= dialog.THEFIXEDTEXT1->sizeHint().width());
    }
};

// Supplies main() with the QApplication that must exist before a widget is built.
QTEST_MAIN(TestDelPrayer)
#include "test_delprayer.moc"
