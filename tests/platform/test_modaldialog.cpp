// The one way every modal dialog runs: an installed driver works it in the user's place,
// its answer is the dialog's result, a dialog it leaves open counts as cancelled and is
// gone from the screen, and a driver may put another in place for the dialog it opens
// without pulling the ground from under itself.
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Hook.h"

#include <QDialog>
#include <QtTest>

#include <functional>

using platform::ScopedHook;
using platform::gui::DialogDriver;
using platform::gui::dialogDriverHook;
using platform::gui::runModal;

class TestModalDialog : public QObject
{
    Q_OBJECT

private slots:
    void driverAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << "accept" << 1;
        QTest::newRow("cancelled") << "reject" << 0;
        QTest::newRow("closed") << "close" << 0;
        QTest::newRow("left open") << "nothing" << 0;
        // A result set without ending the dialog is no answer.
        QTest::newRow("result set, left open") << "setResult" << 0;
    }
    void driverAnswers()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        QDialog dialog;
        dialog.setResult(1); // what an earlier run left behind
        bool visibleWhileDriven = false;
        int driven = 0;
        const ScopedHook driver(dialogDriverHook(), [&](QDialog &d) {
            ++driven;
            QCOMPARE(&d, &dialog);
            d.show();
            visibleWhileDriven = d.isVisible();
            if (action == QLatin1String("accept"))
                d.accept();
            else if (action == QLatin1String("reject"))
                d.reject();
            else if (action == QLatin1String("close"))
                d.close();
            else if (action == QLatin1String("setResult"))
                d.setResult(1);
        });
        QCOMPARE(runModal(dialog), result);
        QCOMPARE(driven, 1);
        QVERIFY(visibleWhileDriven);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    // The driver of the outer dialog installs one for the inner dialog it opens; the
    // outer driver goes on running after its hook was replaced, and the hook it found
    // is back once the inner one's scope ends.
    void driverInstallsAnotherForTheDialogItOpens()
    {
        QDialog outer;
        QDialog inner;
        QStringList seen;
        const ScopedHook driver(dialogDriverHook(), [&](QDialog &d) {
            seen << QStringLiteral("outer");
            int innerResult = -1;
            {
                const ScopedHook nested(dialogDriverHook(), [&](QDialog &i) {
                    seen << QStringLiteral("inner");
                    i.accept();
                });
                innerResult = runModal(inner);
            }
            seen << QString::number(innerResult);
            d.accept();
        });
        QCOMPARE(runModal(outer), 1);
        QCOMPARE(seen, (QStringList{QStringLiteral("outer"), QStringLiteral("inner"), QStringLiteral("1")}));
        QVERIFY(dialogDriverHook());
    }

    // The caller's own driver takes the place of the installed one.
    void ownDriverBeforeTheInstalledOne()
    {
        QDialog dialog;
        int installed = 0;
        const ScopedHook driver(dialogDriverHook(), [&](QDialog &) { ++installed; });
        int own = 0;
        const DialogDriver mine = [&own](QDialog &d) {
            ++own;
            d.accept();
        };
        QCOMPARE(platform::gui::runModalDialog(dialog, mine), 1);
        QCOMPARE(own, 1);
        QCOMPARE(installed, 0);
    }
};

QTEST_MAIN(TestModalDialog)
#include "test_modaldialog.moc"
