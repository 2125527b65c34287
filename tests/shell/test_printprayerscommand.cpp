// "&Print Prayers" from the shell's menu: the print prayers dialog, modal, owned by the
// shell, showing the prayers of the data folder, and gone once it has closed.
#include "platform/gui/ModalDialog.h"
#include "support_seams.h"
#include "support_shell.h"

#include "data/Layouts.h"
#include "data/VlPrayers.h"
#include "platform/db/WorkArea.h"
#include "printing/PrintPrayers.h"
#include "shell/ShellWindow.h"

#include <QPushButton>
#include <QtTest>

using namespace testsupport;

// Sends the shell the print prayers command over a data folder with two prayers, and checks the
// dialog that results. A driver hook records the dialog's state while it is open and then closes
// it; the checks run on those records once the command has returned.
class TestPrintPrayersCommand : public QObject
{
    Q_OBJECT

private slots:
    void opensModalDialogAndLetsItGo()
    {
        DataFolder folder;
        data::LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        data::VLPRAYERS::createTable(folder.path(QStringLiteral("prayers.dbf")));
        {
            // The block ends the work area's life before the shell is made.
            platform::db::WorkArea a;
            a.open(folder.path(QStringLiteral("prayers.dbf")), false, false);
            // Added in reverse alphabetical order, so the list expected below, Beatitudes first,
            // cannot come from record order.
            for (const char *t : {"Psalm 23", "Beatitudes"}) {
                a.append();
                a.fieldPut(u"PRNAME", data::VLPRAYERS::prayerTitle(QLatin1String(t)));
                a.fieldPut(u"PRTEXT", QStringLiteral("{\\rtf1 %1\\par}").arg(QLatin1String(t)));
            }
            // Built after the appends, over the titles as prayerTitle gave them.
            a.createIndex(folder.path(QStringLiteral("prname.ntx")), QStringLiteral("PRNAME"), false);
            a.close();
        }
        BoxScript boxes;
        auto shell = shelltest::makeActiveShell();
        int shown = 0;
        QStringList names;
        bool modal = false;
        QWidget *owner = nullptr;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *dialog = qobject_cast<printing::PRINTPRAYERSDLG *>(&d);
            if (!dialog)
                return;
            ++shown;
            modal = dialog->isModal();
            owner = dialog->parentWidget();
            // The texts are copied out because the list is gone with the dialog by the time they
            // are compared.
            for (int i = 0; i < dialog->LISTVIEW1->count(); ++i)
                names << dialog->LISTVIEW1->item(i)->text();
            // Last in the driver: this click ends the dialog and lets dispatchCommand return.
            dialog->PUSHBUTTON3->click();
        });
        // Dispatched by name, as the menu does.
        QCOMPARE(shell->dispatchCommand(QStringLiteral("OPENPRINTPRAYERS")), shell::STANDARDSHELLWINDOW::Dispatch::Shell);
        // Also fails if the driver never met the dialog, which would leave the records at their
        // starting values.
        QCOMPARE(shown, 1);
        QVERIFY(modal);
        QCOMPARE(owner, shell.get());
        QCOMPARE(names, (QStringList{QStringLiteral("Beatitudes"), QStringLiteral("Psalm 23")}));
        // The search covers children at every depth, so a dialog merely hidden under the shell
        // would be found.
        QVERIFY(shell->findChildren<printing::PRINTPRAYERSDLG *>().isEmpty());
        // No message box is expected; if one came up, its caption appears in the failure text.
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
    }
};

QTEST_MAIN(TestPrintPrayersCommand)
#include "test_printprayerscommand.moc"
