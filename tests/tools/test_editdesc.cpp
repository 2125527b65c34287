// The rotatable-text edit dialog, driven as a user would: typing, OK and Cancel by
// mouse and keyboard, and its modal run.
#include "tools/EditDesc1.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using tools::EDITDESC1;

namespace {

// The first four values act on the button handed to press(); Escape and CloseWindow ignore it, so
// they only fit tests that expect a cancel.
enum class Way { Click, EnterOnButton, SpaceOnButton, Mnemonic, Escape, CloseWindow };

// Carries out one way of ending the dialog. For Mnemonic the letter comes from comparing the
// button with PUSHBUTTON1: that one gets Alt+O, and a different button gets Alt+C.
void press(EDITDESC1 &dialog, QPushButton *button, Way way)
{
    switch (way) {
    case Way::Click:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Way::EnterOnButton:
        // keyClick would deliver the key without this, but a user can only press Return on a
        // button that holds the focus, so the state is set up first.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        break;
    case Way::SpaceOnButton:
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        break;
    case Way::Mnemonic:
        // Alt+letter works while the edit has the focus.
        QTest::keyClick(dialog.MULTILINEEDIT1, button == dialog.PUSHBUTTON1 ? Qt::Key_O : Qt::Key_C, Qt::AltModifier);
        break;
    case Way::Escape:
        QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_Escape);
        break;
    case Way::CloseWindow:
        // Closing a visible QDialog goes through reject(), which is why the "window closed" row
        // can expect the same result as Cancel.
        dialog.close();
        break;
    }
}

// Shown and active, the way the user meets it.
bool showActive(EDITDESC1 &dialog)
{
    dialog.show();
    dialog.activateWindow();
    // False means that the window did not become active within Qt's default wait. Callers check it
    // before they type or look at the focus, since QApplication::focusWidget() is null while no
    // window of the program is active.
    return QTest::qWaitForWindowActive(&dialog);
}

} // namespace

// Lets a Way travel in a QVariant, which addColumn<Way> and QFETCH need. The macro has to stand at
// global scope and before the first such use.
Q_DECLARE_METATYPE(Way)

class TestEditDesc : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: opens_data() fills the table, then opens() runs once for each
    // row. A renamed slot must keep its _data partner in step.
    void opens_data();
    void opens();
    void ok_data();
    void ok();
    void cancel_data();
    void cancel();
    void enterInEditStartsLine();
    void tabLeavesEdit();
    void runsModally_data();
    void runsModally();
    void layout();
};

void TestEditDesc::opens_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "In loving memory" << "In loving memory";
    // The edit shows a copy with the blanks at both ends taken off, while opens() also checks that
    // CTEXT still holds them.
    QTest::newRow("blanks around") << "   Rest in peace  " << "Rest in peace";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("CR LF lines") << "Born 1931\r\nDied 2026" << "Born 1931\nDied 2026";
    QTest::newRow("bare LF lines") << "Born 1931\nDied 2026" << "Born 1931\nDied 2026";
    // Only the two ends of the whole text are trimmed. The blank before the line break and the two
    // blanks that start the second line survive.
    QTest::newRow("inner blanks kept") << " a   b \r\n  c " << "a   b \n  c";
}

void TestEditDesc::opens()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);

    EDITDESC1 dialog(nullptr, given);
    QCOMPARE(dialog.MULTILINEEDIT1->toPlainText(), shown);
    QCOMPARE(dialog.CTEXT, given);
    QVERIFY(showActive(dialog));
    // Typing must be possible straight away, without a click into the edit.
    QCOMPARE(QApplication::focusWidget(), dialog.MULTILINEEDIT1);
}

void TestEditDesc::ok_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("typed"); // '\n' is the Enter key
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("result");

    QTest::newRow("unchanged, click") << "In loving memory" << "" << Way::Click << "In loving memory";
    QTest::newRow("typed, Enter on OK") << "" << "Mary" << Way::EnterOnButton << "Mary";
    QTest::newRow("typed, Space on OK") << "" << "Mary" << Way::SpaceOnButton << "Mary";
    QTest::newRow("typed, Alt+O") << "" << "Mary" << Way::Mnemonic << "Mary";
    QTest::newRow("blanks typed around") << "" << "   John Smith   " << Way::Click << "John Smith";
    QTest::newRow("empty edit") << "" << "" << Way::Click << "";
    QTest::newRow("only blanks") << "" << "     " << Way::Click << "";
    // The edit works with bare '\n', but the text handed back after OK separates lines with CR LF,
    // so a typed line break grows from one character to two.
    QTest::newRow("lines come back CR LF") << "" << "Born 1931\nDied 2026" << Way::Click << "Born 1931\r\nDied 2026";
    // Two Enter keys after "Amen" leave two empty lines; trimming at OK removes line breaks at the
    // ends as well as blanks.
    QTest::newRow("trailing Enter dropped") << "" << "Amen\n\n" << Way::Click << "Amen";
    // Nothing is typed here, yet the result differs from the given text: OK trims even an
    // untouched text.
    QTest::newRow("given lines kept") << "  Born 1931\r\nDied 2026  " << "" << Way::Click << "Born 1931\r\nDied 2026";
    QTest::newRow("appended line") << "Born 1931" << "\nDied 2026" << Way::Mnemonic << "Born 1931\r\nDied 2026";
}

void TestEditDesc::ok()
{
    QFETCH(QString, given);
    QFETCH(QString, typed);
    QFETCH(Way, way);
    QFETCH(QString, result);

    EDITDESC1 dialog(nullptr, given);
    QVERIFY(showActive(dialog));
    // textCursor() hands out a copy, so the moved cursor must be set back. At the end of the text,
    // typing appends: "Born 1931", Enter, "Died 2026" gives the two lines of the last row.
    QTextCursor end = dialog.MULTILINEEDIT1->textCursor();
    end.movePosition(QTextCursor::End);
    dialog.MULTILINEEDIT1->setTextCursor(end);
    // An empty string splits into one empty piece, so the loop runs once and types nothing.
    // "Amen\n\n" splits into "Amen", "" and "", which makes two Return keys.
    const QStringList lines = typed.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_Return);
        QTest::keyClicks(dialog.MULTILINEEDIT1, lines[i]);
    }
    QVERIFY(dialog.isVisible()); // Enter in the edit pressed no button
    press(dialog, dialog.PUSHBUTTON1, way);

    QTRY_VERIFY(!dialog.isVisible()); // a mnemonic clicks a moment later, as it shows the press
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.CTEXT, result);
}

void TestEditDesc::cancel_data()
{
    QTest::addColumn<Way>("way");

    QTest::newRow("click Cancel") << Way::Click;
    QTest::newRow("Enter on Cancel") << Way::EnterOnButton;
    QTest::newRow("Alt+C") << Way::Mnemonic;
    QTest::newRow("Escape") << Way::Escape;
    QTest::newRow("window closed") << Way::CloseWindow;
}

void TestEditDesc::cancel()
{
    QFETCH(Way, way);
    // The caller's text comes back exactly, blanks and line breaks included.
    const QString given = QStringLiteral("  Born 1931\r\nDied 2026 ");

    EDITDESC1 dialog(nullptr, given);
    QVERIFY(showActive(dialog));
    // With everything selected the typing replaces the given text, so a cancel that took over the
    // edit's content would be noticed.
    dialog.MULTILINEEDIT1->selectAll();
    QTest::keyClicks(dialog.MULTILINEEDIT1, QStringLiteral("something else"));
    press(dialog, dialog.PUSHBUTTON2, way);

    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.CTEXT, given);
}

void TestEditDesc::enterInEditStartsLine()
{
    EDITDESC1 dialog(nullptr, QStringLiteral("Amen"));
    QVERIFY(showActive(dialog));
    QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_Return);
    // The main Return and the keypad Enter are different key codes in Qt. Both must start a line,
    // hence the two breaks in "Amen\n\nx".
    QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClicks(dialog.MULTILINEEDIT1, QStringLiteral("x"));

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.MULTILINEEDIT1->toPlainText(), QStringLiteral("Amen\n\nx"));
    // Typing changes only the edit; CTEXT keeps the opening text as long as OK has not been
    // pressed.
    QCOMPARE(dialog.CTEXT, QStringLiteral("Amen"));
}

void TestEditDesc::tabLeavesEdit()
{
    EDITDESC1 dialog(nullptr, QStringLiteral("Amen"));
    QVERIFY(showActive(dialog));
    // A QPlainTextEdit inserts a tab character by default. Here the text must stay "Amen" and the
    // focus must land on a push button, so the keyboard can reach OK and Cancel.
    QTest::keyClick(dialog.MULTILINEEDIT1, Qt::Key_Tab);

    QCOMPARE(dialog.MULTILINEEDIT1->toPlainText(), QStringLiteral("Amen"));
    QVERIFY(QApplication::focusWidget() != dialog.MULTILINEEDIT1);
    QVERIFY(qobject_cast<QPushButton *>(QApplication::focusWidget()));
}

void TestEditDesc::runsModally_data()
{
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    QTest::newRow("OK") << true << 1 << "Mary";
    QTest::newRow("Cancel") << false << 0 << " Given ";
}

void TestEditDesc::runsModally()
{
    QFETCH(bool, pressOk);
    QFETCH(int, result);
    QFETCH(QString, text);

    EDITDESC1 dialog(nullptr, QStringLiteral(" Given "));
    // Checked before exec(), which makes a dialog modal by itself and would hide a missing
    // setting.
    QVERIFY(dialog.isModal());
    // The modal loop runs; the user works the dialog from within it.
    QTimer::singleShot(0, &dialog, [&dialog, pressOk] {
        dialog.MULTILINEEDIT1->clear();
        QTest::keyClicks(dialog.MULTILINEEDIT1, QStringLiteral("Mary"));
        QTest::mouseClick(pressOk ? dialog.PUSHBUTTON1 : dialog.PUSHBUTTON2, Qt::LeftButton);
    });
    // Ends the loop should the clicks have missed, so a fault fails here instead of hanging.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); });
    // exec() blocks until the dialog ends, so both timers had to be started before it. The -1 of
    // the fallback matches neither 1 nor 0. The dialog is the context object of both timers, so a
    // pending one dies with it.
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.CTEXT, text);
}

void TestEditDesc::layout()
{
    EDITDESC1 dialog(nullptr, QString());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit a rotatable text field"));
    QCOMPARE(dialog.hyperLabel().name(), QStringLiteral("EDITDESC1"));
    QCOMPARE(dialog.hyperLabel().caption(), QStringLiteral("Edit a rotatable text field"));
    QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("Enter text for rotatable text field."));
    QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&OK"));
    QCOMPARE(dialog.PUSHBUTTON2->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog.MULTILINEEDIT1->lineWrapMode(), QPlainTextEdit::NoWrap);

    // No text cut off, and everything inside the dialog, the buttons side by side below
    // the edit.
    const QList<QWidget *> texts{dialog.FIXEDTEXT1, dialog.PUSHBUTTON1, dialog.PUSHBUTTON2};
    for (QWidget *w : texts) {
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName() + QLatin1Char(' ') + w->metaObject()->className()));
        QVERIFY(w->height() >= w->sizeHint().height());
    }
    // Child geometry is given in the dialog's own coordinates, so the rectangle starts at 0,0 and
    // not at the dialog's place on the screen.
    const QRect inside(QPoint(0, 0), dialog.size());
    for (QWidget *w : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY(inside.contains(w->geometry()));
    QVERIFY(dialog.PUSHBUTTON1->geometry().right() < dialog.PUSHBUTTON2->geometry().left());
    QVERIFY(dialog.MULTILINEEDIT1->geometry().bottom() < dialog.PUSHBUTTON1->geometry().top());
    QVERIFY(dialog.FIXEDTEXT1->geometry().bottom() <= dialog.MULTILINEEDIT1->geometry().top());

    // A larger font makes a larger dialog whose texts still fit.
    const QFont normal = QApplication::font();
    QFont big = normal;
    big.setPointSizeF(normal.pointSizeF() * 2);
    QApplication::setFont(big);
    EDITDESC1 large(nullptr, QString());
    // The large font is needed only while the second dialog is built. It is put back before the
    // next check, because a failing QVERIFY returns at once and would leave the font doubled for
    // whatever runs afterwards.
    QApplication::setFont(normal);
    QVERIFY(large.width() > dialog.width());
    for (QWidget *w : QList<QWidget *>{large.FIXEDTEXT1, large.PUSHBUTTON1, large.PUSHBUTTON2})
        QVERIFY(w->width() >= w->sizeHint().width());
}

// Supplies main() with a QApplication, which the widgets need. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestEditDesc)
#include "test_editdesc.moc"
