// The shell's "Pre&ferences" item opens the preferences dialog over the shell, and what
// the user does there reaches the preferences in force and sysset.dbf.
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/gui/ModalDialog.h"
#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"
#include "support_seams.h"
#include "tools/SysSet.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using printing::PrintPreferences;
using namespace testsupport;

// Runs the preferences dialog from the shell's menu item and checks both outcomes of a reset: kept
// with one button, dropped with the other. Each row starts with the table and the preferences in
// force both at kOpposite, so a change to either shows. The dialog is worked from inside a driver
// hook while the menu trigger is still running; the results are compared after it returns.
Q_DECLARE_METATYPE(PrintPreferences)

namespace {

const PrintPreferences kDefaults{true, true, false};
const PrintPreferences kOpposite{false, false, true};

// Writes one record holding the given preferences. Fields are put by name, so the column order
// here need not match the order of the struct's members.
void makeTable(const QString &path, const PrintPreferences &held)
{
    platform::db::DbfTable::create(path, {{QStringLiteral("LRITEDGE"), 'L', 1, 0, 0},
                                          {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0},
                                          {QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}});
    platform::db::WorkArea a;
    a.open(path, false, false);
    a.append();
    a.fieldPut(u"LPMFEDGE", held.LPMFEDGE);
    a.fieldPut(u"LRITEDGE", held.LRITEDGE);
    a.fieldPut(u"LPSETSIZ", held.LPSETSIZ);
    a.close();
}

PrintPreferences readTable(const QString &path)
{
    platform::db::WorkArea a;
    a.open(path, true, true);
    a.goTop();
    // The braces fill the struct by position, so this order must match the one used in kDefaults
    // and kOpposite.
    return {a.fieldGet(u"LPMFEDGE").toBool(), a.fieldGet(u"LRITEDGE").toBool(), a.fieldGet(u"LPSETSIZ").toBool()};
}

} // namespace

class TestPreferencesMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuOpensPreferences_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<PrintPreferences>("inForce"); // after the dialog
        QTest::newRow("reset and update") << true << kDefaults;
        // The reset is clicked here too, yet kOpposite must survive in memory and in the table.
        QTest::newRow("reset and cancel") << false << kOpposite;
    }
    void menuOpensPreferences()
    {
        QFETCH(bool, update);
        QFETCH(PrintPreferences, inForce);
        DataFolder folder;
        makeTable(folder.path(QStringLiteral("sysset.dbf")), kOpposite);
        const PrintPreferences old = printing::printPreferences();
        printing::printPreferences() = kOpposite;

        BoxScript boxes; // the reset is told in a box
        shell::STANDARDSHELLWINDOW shell;
        QWidget *owner = nullptr;
        bool shownAsInForce = false;
        int opened = 0;
        // Must be in place before the trigger, since the clicks that end the dialog come from
        // here.
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *dialog = qobject_cast<tools::SYSSET *>(&d);
            if (!dialog)
                return;
            ++opened;
            owner = dialog->parentWidget();
            // Read before the reset is clicked; kOpposite is false, false, true, shown as these
            // three buttons checked.
            shownAsInForce = dialog->RADIOBUTTON2->isChecked() && dialog->RADIOBUTTON4->isChecked() && dialog->CHECKBOX1->isChecked();
            dialog->PUSHBUTTON3->click(); // Reset Defaults
            (update ? dialog->PUSHBUTTON1 : dialog->PUSHBUTTON2)->click();
        });
        QAction *item = shell.menu()->item(shell::IDM_SYSTEMSET);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Pre&ferences"));
        item->trigger();

        const PrintPreferences after = printing::printPreferences();
        // Put back before the first check, because a failing QCOMPARE returns at once and would
        // leave the changed preferences to the next row.
        printing::printPreferences() = old;
        QCOMPARE(opened, 1);
        QCOMPARE(owner, &shell);
        QVERIFY(shownAsInForce);
        QCOMPARE(after, inForce);
        QCOMPARE(readTable(folder.path(QStringLiteral("sysset.dbf"))), inForce);
    }
};

QTEST_MAIN(TestPreferencesMenu)
#include "test_preferencesmenu.moc"
