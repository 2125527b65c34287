// The one-line input dialog, worked by keyboard and mouse as a user works it.
#include "classlib/system/KivInputDlg.h"
#include "support_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using library::KIVINPUTDLG;

namespace {

// SHOW with `work` playing the user once the dialog is up; a dialog left open ends as -1.
void showWith(KIVINPUTDLG &dialog, const std::function<void()> &work)
{
    // Both timers are set before SHOW because SHOW returns only once the dialog has ended; the 0
    // ms one fires from the event loop that SHOW runs. The dialog is their context object, so a
    // timer still pending when the dialog is destroyed never fires into it.
    QTimer::singleShot(0, &dialog, [&dialog, work] {
        // If the window does not become active, `work` is skipped and the dialog stays up until
        // the 20 second timer ends it.
        if (QTest::qWaitForWindowActive(&dialog))
            work();
    });
    QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(-1); });
    dialog.SHOW();
}

} // namespace

class TestKivInputDlg : public QObject
{
    Q_OBJECT

private slots:
    void laidOutAsDesigned();
    void answers_data();
    void answers();
    void captionsAndPromptChanged();
};

void TestKivInputDlg::laidOutAsDesigned()
{
    KIVINPUTDLG dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Caption"));
    QCOMPARE(dialog.PROMPT(), QStringLiteral("Prompt"));
    QCOMPARE(dialog.oCCOKPB->text(), QStringLiteral("Ok"));
    QCOMPARE(dialog.oCCCANCELPB->text(), QStringLiteral("Cancel"));
    // Read before the dialog is ever shown, so the geometry below is what construction alone has
    // set.
    QVERIFY(dialog.oDCVALUETEXT->text().isEmpty());
    QVERIFY(dialog.oCCOKPB->isDefault());
    QVERIFY(dialog.isModal());
    // Prompt above the field, the buttons below it, Ok left of Cancel.
    QVERIFY(dialog.oDCPROMPTTEXT->geometry().bottom() <= dialog.oDCVALUETEXT->geometry().top());
    QVERIFY(dialog.oDCVALUETEXT->geometry().bottom() < dialog.oCCOKPB->geometry().top());
    QVERIFY(dialog.oCCOKPB->geometry().right() < dialog.oCCCANCELPB->geometry().left());
    QVERIFY(dialog.INPUT.isEmpty());
    testsupport::textsFit(dialog);
}

void TestKivInputDlg::answers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed"); // replaces the selected text; "\b" clears it
    QTest::addColumn<int>("how");       // 0 click Ok, 1 Enter, 2 click Cancel, 3 Escape
    QTest::addColumn<QString>("shownFirst");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("result");
    QTest::newRow("typed, Ok") << QString() << "Rachel" << 0 << QString() << "Rachel" << 1;
    QTest::newRow("typed, Enter") << QString() << "Rachel" << 1 << QString() << "Rachel" << 1;
    QTest::newRow("initial text kept, Ok") << "Miriam" << QString() << 0 << "Miriam" << "Miriam" << 1;
    QTest::newRow("initial text replaced") << "Miriam" << "Sarah" << 1 << "Miriam" << "Sarah" << 1;
    QTest::newRow("cancelled keeps the earlier text") << "Miriam" << "Sarah" << 2 << "Miriam" << "Miriam" << 2;
    QTest::newRow("Escape keeps the earlier text") << "Miriam" << "Sarah" << 3 << "Miriam" << "Miriam" << 2;
    QTest::newRow("emptied and confirmed: empty") << "Miriam" << "\b" << 0 << "Miriam" << QString() << 1;
    // Three spaces count as no text. The field starts empty and Ok stores that empty text, while
    // the next row shows that Cancel leaves the three spaces in INPUT.
    QTest::newRow("blank initial text shows an empty field") << "   " << QString() << 0 << QString() << QString() << 1;
    QTest::newRow("blank initial text, cancelled") << "   " << QString() << 2 << QString() << "   " << 2;
}

void TestKivInputDlg::answers()
{
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, shownFirst);
    QFETCH(QString, after);
    QFETCH(int, result);
    KIVINPUTDLG dialog;
    dialog.INPUT = input;
    QString shown;
    // Capturing by reference works because showWith returns only after the dialog has closed. A
    // QCOMPARE failing in here leaves just the lambda, so the dialog then waits for the 20 second
    // timer.
    showWith(dialog, [&] {
        shown = dialog.oDCVALUETEXT->text();
        QCOMPARE(QApplication::focusWidget(), dialog.oDCVALUETEXT);
        // Both branches rely on the initial text being selected when the field gets focus: one
        // Backspace empties "Miriam", and typing "Sarah" replaces it instead of giving
        // "MiriamSarah".
        if (typed == QLatin1String("\b"))
            QTest::keyClick(dialog.oDCVALUETEXT, Qt::Key_Backspace);
        else if (!typed.isEmpty())
            QTest::keyClicks(dialog.oDCVALUETEXT, typed);
        switch (how) {
        case 0: QTest::mouseClick(dialog.oCCOKPB, Qt::LeftButton); break;
        case 1: QTest::keyClick(dialog.oDCVALUETEXT, Qt::Key_Return); break;
        case 2: QTest::mouseClick(dialog.oCCCANCELPB, Qt::LeftButton); break;
        default: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        }
    });
    // A null QString equals an empty one, so in rows expecting an empty field this line passes
    // even if the lambda never ran. The RESULT check then catches it, with -1 instead of 1 or 2.
    QCOMPARE(shown, shownFirst);
    QCOMPARE(dialog.RESULT(), result);
    QCOMPARE(dialog.INPUT, after);
}

void TestKivInputDlg::captionsAndPromptChanged()
{
    KIVINPUTDLG dialog;
    dialog.PROMPT(QStringLiteral("Name of the departed, as it is to be printed on the card:"));
    dialog.OK(QStringLiteral("&Accept"));
    // The ampersand makes L the mnemonic, so Alt+L below presses this button and the dialog ends
    // with 2, as for any cancel.
    dialog.CANCEL(QStringLiteral("&Leave unchanged"));
    QCOMPARE(dialog.PROMPT(), QStringLiteral("Name of the departed, as it is to be printed on the card:"));
    QCOMPARE(dialog.oCCOKPB->text(), QStringLiteral("&Accept"));
    // Measured again after the long prompt and captions are set, since the layout has to grow with
    // them.
    testsupport::textsFit(dialog);
    // The mnemonic the caller gave works.
    showWith(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier); });
    QCOMPARE(dialog.RESULT(), 2);
}

QTEST_MAIN(TestKivInputDlg)
#include "test_kivinputdlg.moc"
