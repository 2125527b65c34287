// The backup and restore questions from the keyboard, as a user answers them: Enter
// takes the button that has the focus, the cautious answer when the question opens,
// Tab moves on to the others, Escape cancels.
#include "shell/upkeep/UpkeepDialogs.h"
#include "support_dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace shell;

class TestUpkeepKeys : public QObject
{
    Q_OBJECT

private slots:
    void keyboardAnswers_data()
    {
        QTest::addColumn<int>("mode"); // 1 backup, 2 restore, 0 the newer-files warning
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("help"); // the quick help was asked for on the way
        using K = QList<int>;
        QTest::newRow("backup, Enter") << 1 << K{Qt::Key_Return} << 0 << false;
        QTest::newRow("backup, keypad Enter") << 1 << K{Qt::Key_Enter} << 0 << false;
        QTest::newRow("backup, Tab to Yes, Enter") << 1 << K{Qt::Key_Tab, Qt::Key_Return} << 1 << false;
        QTest::newRow("backup, Tab to Help, Enter") << 1 << K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 0 << true;
        QTest::newRow("backup, Escape") << 1 << K{Qt::Key_Escape} << 0 << false;
        QTest::newRow("restore, Enter") << 2 << K{Qt::Key_Return} << 0 << false;
        QTest::newRow("restore, Tab to Yes, Enter") << 2 << K{Qt::Key_Tab, Qt::Key_Return} << 1 << false;
        QTest::newRow("restore, Tab round to Cancel, Enter")
            << 2 << K{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 0 << false;
        QTest::newRow("newer files, Enter") << 0 << K{Qt::Key_Return} << 0 << false;
        QTest::newRow("newer files, Tab to Yes, Enter") << 0 << K{Qt::Key_Tab, Qt::Key_Return} << 1 << false;
        QTest::newRow("newer files, Escape") << 0 << K{Qt::Key_Escape} << 0 << false;
    }
    void keyboardAnswers()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, keys);
        QFETCH(int, result);
        QFETCH(bool, help);
        bool helpShown = false;
        const platform::ScopedHook viewer(upkeep::quickHelpViewerHook(),
                                          [&](QWidget *, const QString &, const QString &) { helpShown = true; });
        std::unique_ptr<QDialog> dialog;
        if (mode)
            dialog = std::make_unique<DLGBACKUP>(nullptr, mode, QStringLiteral("/data/"));
        else
            dialog = std::make_unique<DLGNEWER>(nullptr);
        // A result no button gives, so that the answer is seen to come from the keys.
        dialog->setResult(7);
        bool openAfterKeys = false;
        const int answer = testsupport::runModal(*dialog, [&] {
            for (int key : keys) {
                QWidget *target = QApplication::focusWidget();
                QTest::keyClick(target ? target : dialog.get(), Qt::Key(key));
            }
            // Help leaves the question open: the user cancels it then.
            openAfterKeys = dialog->isVisible();
            if (openAfterKeys)
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        QCOMPARE(answer, result);
        QCOMPARE(helpShown, help);
        QCOMPARE(openAfterKeys, help);
        if (auto *backup = qobject_cast<DLGBACKUP *>(dialog.get()))
            QCOMPARE(backup->RESULT(), result);
    }
};

QTEST_MAIN(TestUpkeepKeys)
#include "test_upkeep_keys.moc"
