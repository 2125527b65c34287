// The "Font Selection" dialog worked as a user works it: what it shows for the values
// it is given, which attributes count as changed after each kind of action, typed faces
// and sizes taken or refused, OK and Cancel in its modal run, and the format its owner
// merges into a selection of mixed fonts.
#include "tools/NewGetFont.h"

#include "objects/FontList.h"
#include "objects/FontSpec.h"

#include "support_seams.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using tools::NEWGETFONT;

namespace {

// Key clicks and focus changes reach a box properly only in an active window, so the caller must
// check the result. It is false when the window does not become active within the default wait of
// QTest.
bool showActive(QWidget &dialog)
{
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// Matches by prefix, ignoring case, and clicks the first hit: "Bold" fits both "Bold" and "Bold
// Italic" and takes "Bold" because it stands earlier in the list. A failed QVERIFY2 returns from
// this helper alone. The calling test is marked failed but runs on.
void clickEntry(QListWidget *list, const QString &entry)
{
    const QList<QListWidgetItem *> found = list->findItems(entry, Qt::MatchStartsWith);
    QVERIFY2(!found.isEmpty(), qPrintable(entry));
    // visualItemRect gives viewport coordinates, so an entry scrolled out of sight has a rectangle
    // outside the viewport and the click would miss it.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Types into a box and leaves it with Tab.
void typeAndLeave(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::TabFocusReason);
    // Selecting everything makes the first key replace the old text instead of adding to it.
    box->selectAll();
    // Keys arrive one at a time, so the dialog sees each partial text on the way. The Tab that
    // follows moves the focus out, and that is when the entry is accepted or refused.
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Trims the entry, so a face listed with blanks after its name still compares equal to the plain
// name. An empty result means that no entry is selected.
QString selected(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text().trimmed();
}

// Gives the raised flags by name, so a failed comparison prints which attributes were marked. The
// names come in the fixed order of the table below, and an expected list with several names would
// have to keep that order.
QStringList raisedFlags(const NEWGETFONT &d)
{
    QStringList flags;
    const std::pair<const char *, bool> all[] = {{"LCFACE", d.LCFACE}, {"LCSTYLE", d.LCSTYLE}, {"LCSIZE", d.LCSIZE},
                                                 {"LCULIN", d.LCULIN}, {"LCSTKO", d.LCSTKO}, {"LCCOLOR", d.LCCOLOR}};
    for (const auto &[name, raised] : all) {
        if (raised)
            flags << QString::fromLatin1(name);
    }
    return flags;
}

// A dialog set as an owner sets it for 12-point regular Liberation Serif in black.
void setUp(NEWGETFONT &d)
{
    // Underline, strikeout and colour are left as the constructor sets them. The rows in
    // actions_data rely on those being off and black. SETVALUES has to come last, since it shows
    // the values assigned before it.
    d.CFACE = QStringLiteral("Liberation Serif");
    d.NSIZE = 12;
    d.NSTYLE = 1;
    d.SETVALUES();
}

} // namespace

// Each test builds its own dialog, so no state passes from one to the next. A slot ending in _data
// supplies the rows for the slot of the same name, which then runs once per row.
class TestNewGetFont : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void shows_data();
    void shows();
    void actions_data();
    void actions();
    void typeAheadMovesOnlyTheList();
    void sample();
    void runsModally_data();
    void runsModally();
    void changesMergeIntoMixedSelection();
};

void TestNewGetFont::layout()
{
    // The dialog is neither filled nor shown here, so the checks cover what the constructor alone
    // leaves behind.
    NEWGETFONT d(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Font Selection"));
    QVERIFY(d.isModal());
    QCOMPARE(d.FIXEDTEXT1->text(), QStringLiteral("Face:"));
    QCOMPARE(d.FIXEDTEXT3->text(), QStringLiteral("Size:"));
    QCOMPARE(d.FIXEDTEXT4->text(), QStringLiteral("Style:"));
    QCOMPARE(d.PUSHBUTTON1->text(), QStringLiteral("Color"));
    QCOMPARE(d.PUSHBUTTON2->text(), QStringLiteral("&OK"));
    QCOMPARE(d.PUSHBUTTON3->text(), QStringLiteral("&Cancel"));
    QCOMPARE(d.CHECKBOX1->text(), QStringLiteral("Underlined"));
    QCOMPARE(d.CHECKBOX2->text(), QStringLiteral("Strikeout"));
    QVERIFY(d.CHECKBOX1->font().underline());
    QVERIFY(d.CHECKBOX2->font().strikeOut());
    QVERIFY(d.SINGLELINEEDIT3->isReadOnly());
    // The default button is the one that Enter presses from an edit box, which the Enter rows of
    // runsModally depend on.
    QVERIFY(d.PUSHBUTTON2->isDefault());
    QCOMPARE(d.RICHEDIT1->toPlainText(), QStringLiteral("AaBbCcDd..."));

    // Copies the three lists in display order, because the checks below look at neighbours and
    // order as well as content.
    QStringList faces, sizes, styles;
    for (int i = 0; i < d.LISTBOX1->count(); ++i)
        faces << d.LISTBOX1->item(i)->text();
    for (int i = 0; i < d.LISTBOX2->count(); ++i)
        sizes << d.LISTBOX2->item(i)->text();
    for (int i = 0; i < d.LISTBOX3->count(); ++i)
        styles << d.LISTBOX3->item(i)->text();
    QVERIFY(!faces.isEmpty());
    QCOMPARE(faces, objects::installedFontList());
    QCOMPARE(sizes.size(), 26);
    QCOMPARE(sizes.first(), QStringLiteral("5"));
    QCOMPARE(sizes.last(), QStringLiteral("72"));
    // 18 is followed directly by 20, so 19 has no entry. The rows that use 19 points count on this
    // gap to show a size with nothing selected in the list.
    QCOMPARE(sizes.at(sizes.indexOf(QStringLiteral("18")) + 1), QStringLiteral("20"));
    QCOMPARE(sizes.at(sizes.indexOf(QStringLiteral("48")) + 1), QStringLiteral("60"));
    // The order matches the style codes held in NSTYLE: 1 is Regular, 2 Italic, 3 Bold and 4 Bold
    // Italic.
    QCOMPARE(styles, (QStringList{"Regular", "Italic", "Bold", "Bold Italic"}));

    // No text cut off, every control inside the dialog.
    for (QWidget *w : QList<QWidget *>{d.FIXEDTEXT1, d.FIXEDTEXT3, d.FIXEDTEXT4, d.PUSHBUTTON1, d.PUSHBUTTON2,
                                       d.PUSHBUTTON3, d.CHECKBOX1, d.CHECKBOX2})
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->metaObject()->className()));
    // geometry() is relative to the parent widget, so it can be compared with the dialog's own
    // rectangle for direct children only.
    const QRect inside(QPoint(0, 0), d.size());
    for (QWidget *w : d.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY(inside.contains(w->geometry()));
}

// What SETVALUES shows for the values an owner sets, here from the format at the start
// of its selection.
void TestNewGetFont::shows_data()
{
    // The first four columns build the incoming format. The other five are what the lists and
    // boxes must show for it.
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("faceList"); // selected entry, empty: none
    QTest::addColumn<QString>("faceBox");
    QTest::addColumn<QString>("sizeList");
    QTest::addColumn<QString>("sizeBox");
    QTest::addColumn<QString>("style");

    // The size is cut, not rounded: 11.5 becomes 11, which is both typed in the box and selected
    // in the list.
    QTest::newRow("listed face, 11.5 pt starts at 11")
        << "Liberation Serif" << 11.5 << int(QFont::Bold) << false << "Liberation Serif" << "Liberation Serif" << "11" << "11" << "Bold";
    QTest::newRow("19 pt is in no entry") << "DejaVu Sans" << 19.0 << int(QFont::Normal) << true << "DejaVu Sans" << "DejaVu Sans"
                                          << "" << "19" << "Italic";
    // A face name that is not among the listed faces still appears in the box, so the owner's
    // value stays visible while the list selects nothing.
    QTest::newRow("alias face shown, not selected") << "Arial" << 10.0 << int(QFont::Bold) << true << "" << "Arial" << "10" << "10"
                                                    << "Bold Italic";
    QTest::newRow("72 pt regular") << "Liberation Mono" << 72.0 << int(QFont::Normal) << false << "Liberation Mono"
                                   << "Liberation Mono" << "72" << "72" << "Regular";
}

void TestNewGetFont::shows()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(QString, faceList);
    QFETCH(QString, faceBox);
    QFETCH(QString, sizeList);
    QFETCH(QString, sizeBox);
    QFETCH(QString, style);

    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    format.setFontPointSize(points);
    format.setFontWeight(weight);
    format.setFontItalic(italic);
    format.setFontUnderline(true);
    format.setForeground(QColor(200, 10, 3));

    NEWGETFONT d(nullptr);
    // fillFrom only takes the values over from the format, so SETVALUES must follow before the
    // controls can be compared.
    d.fillFrom(format);
    d.SETVALUES();
    QCOMPARE(d.NSIZE, int(points));
    QCOMPARE(selected(d.LISTBOX1), faceList);
    QCOMPARE(d.SINGLELINEEDIT1->text(), faceBox);
    QCOMPARE(selected(d.LISTBOX2), sizeList);
    QCOMPARE(d.SINGLELINEEDIT2->text(), sizeBox);
    QCOMPARE(selected(d.LISTBOX3), style);
    QCOMPARE(d.SINGLELINEEDIT3->text(), style);
    QVERIFY(d.CHECKBOX1->isChecked());
    QVERIFY(!d.CHECKBOX2->isChecked());
    QCOMPARE(QColor(d.NRED, d.NGREEN, d.NBLUE), QColor(200, 10, 3));
    // Filling the controls from code must not count as a user's change. A flag raised here would
    // make the owner merge attributes nobody touched.
    QCOMPARE(raisedFlags(d), QStringList());

    // A style code outside 1 to 4 selects no style.
    d.NSTYLE = 7;
    // Uses the same dialog again, where a style was selected a moment ago, so this also proves
    // that an unknown code clears the old selection instead of leaving it.
    d.SETVALUES();
    QCOMPARE(selected(d.LISTBOX3), QString());
}

// One value per user action. The row's value picks the branch of the switch in actions(), so a new
// value needs both a row and a case.
enum class Action {
    ChooseFace, BoldThenRegular, ChooseSize, UnderlineTwice, Strikeout, ColourConfirmed, ColourCancelled,
    TypeListedFace, TypeFaceAnyCase, TypeSameFace, TypeUnknownFace, TypeSize19, TypeSize0, TypeSizeLetters,
    TypeSize2000, TypeSameSize, ListAfterHalfTypedFace,
};
// Lets QTest store the enum in a column and fetch it again. It has to stand at global scope, ahead
// of the first use as a column type.
Q_DECLARE_METATYPE(Action)

void TestNewGetFont::actions_data()
{
    // Apart from the action, the columns hold the state expected afterwards. Every row starts from
    // the values of setUp, so a column that differs from 12-point regular Liberation Serif in
    // black shows what the action changed.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("messages");

    const QString serif = QStringLiteral("Liberation Serif");
    const QColor black(0, 0, 0);
    QTest::newRow("face chosen") << Action::ChooseFace << QStringList{"LCFACE"} << "DejaVu Sans" << 1 << 12 << false << black << 0;
    // The flag records that the user made a choice, not that the value differs: the style goes 1,
    // 3, 1 and LCSTYLE stays raised. Underlined twice works the same way.
    QTest::newRow("Bold then Regular") << Action::BoldThenRegular << QStringList{"LCSTYLE"} << serif << 1 << 12 << false << black << 0;
    QTest::newRow("size chosen") << Action::ChooseSize << QStringList{"LCSIZE"} << serif << 1 << 20 << false << black << 0;
    QTest::newRow("Underlined twice") << Action::UnderlineTwice << QStringList{"LCULIN"} << serif << 1 << 12 << false << black << 0;
    QTest::newRow("Strikeout") << Action::Strikeout << QStringList{"LCSTKO"} << serif << 1 << 12 << false << black << 0;
    QTest::newRow("colour confirmed") << Action::ColourConfirmed << QStringList{"LCCOLOR"} << serif << 1 << 12 << false
                                      << QColor(10, 20, 30) << 0;
    QTest::newRow("colour cancelled") << Action::ColourCancelled << QStringList{} << serif << 1 << 12 << false << black << 0;
    QTest::newRow("listed face typed") << Action::TypeListedFace << QStringList{"LCFACE"} << "DejaVu Sans" << 1 << 12 << false << black << 0;
    QTest::newRow("face typed in any case") << Action::TypeFaceAnyCase << QStringList{"LCFACE"} << "DejaVu Sans" << 1 << 12 << false
                                            << black << 0;
    // Retyping the face in force, even in other letter case, is no change: no flag and no message.
    QTest::newRow("face in force typed again") << Action::TypeSameFace << QStringList{} << serif << 1 << 12 << false << black << 0;
    QTest::newRow("unknown face refused") << Action::TypeUnknownFace << QStringList{} << serif << 1 << 12 << false << black << 1;
    QTest::newRow("19 typed") << Action::TypeSize19 << QStringList{"LCSIZE"} << serif << 1 << 19 << false << black << 0;
    // A refused size raises one message, no flag, and leaves 12 in force. The same holds for
    // letters and for a number that is too large.
    QTest::newRow("0 refused") << Action::TypeSize0 << QStringList{} << serif << 1 << 12 << false << black << 1;
    QTest::newRow("abc refused") << Action::TypeSizeLetters << QStringList{} << serif << 1 << 12 << false << black << 1;
    QTest::newRow("2000 refused") << Action::TypeSize2000 << QStringList{} << serif << 1 << 12 << false << black << 1;
    QTest::newRow("size in force typed again") << Action::TypeSameSize << QStringList{} << serif << 1 << 12 << false << black << 0;
    // Clicking the list takes the focus from a box holding "Deja", which is no face. The click
    // replaces that text, so no message may appear.
    QTest::newRow("half-typed face, then the list") << Action::ListAfterHalfTypedFace << QStringList{"LCFACE"} << "DejaVu Sans" << 1 << 12
                                                    << false << black << 0;
}

void TestNewGetFont::actions()
{
    QFETCH(Action, action);
    QFETCH(QStringList, flags);
    QFETCH(QString, face);
    QFETCH(int, style);
    QFETCH(int, size);
    QFETCH(bool, underline);
    QFETCH(QColor, colour);
    QFETCH(int, messages);

    // Collects the message boxes the dialog raises, to be counted against the messages column at
    // the end.
    testsupport::BoxScript boxes;
    QList<QColor> colourStarts;
    // Stands in for the colour dialog: it notes the colour it was opened with and answers with a
    // colour for the confirmed row, or with nullopt, meaning cancelled. It is declared before the
    // dialog and so outlives it.
    const platform::ScopedHook colours(objects::colourDialogHook(), [&](const QColor &start, QWidget *) {
        colourStarts << start;
        return action == Action::ColourConfirmed ? std::optional<QColor>(QColor(10, 20, 30)) : std::nullopt;
    });

    NEWGETFONT d(nullptr);
    setUp(d);
    QVERIFY(showActive(d));
    switch (action) {
    case Action::ChooseFace:
        // The blank at the end is part of the prefix: it keeps out entries whose name merely
        // continues with another letter.
        clickEntry(d.LISTBOX1, QStringLiteral("DejaVu Sans "));
        break;
    case Action::BoldThenRegular:
        clickEntry(d.LISTBOX3, QStringLiteral("Bold"));
        // Checked between the clicks, since the row expects style 1 at the end and a missed first
        // click would not show there.
        QCOMPARE(d.NSTYLE, 3);
        clickEntry(d.LISTBOX3, QStringLiteral("Regular"));
        break;
    case Action::ChooseSize:
        clickEntry(d.LISTBOX2, QStringLiteral("20"));
        QCOMPARE(d.SINGLELINEEDIT2->text(), QStringLiteral("20"));
        break;
    case Action::UnderlineTwice:
        QTest::mouseClick(d.CHECKBOX1, Qt::LeftButton);
        QVERIFY(d.LULIN);
        QTest::mouseClick(d.CHECKBOX1, Qt::LeftButton);
        break;
    case Action::Strikeout:
        QTest::mouseClick(d.CHECKBOX2, Qt::LeftButton);
        QVERIFY(d.LSTKO);
        break;
    case Action::ColourConfirmed:
    case Action::ColourCancelled:
        QTest::mouseClick(d.PUSHBUTTON1, Qt::LeftButton);
        // A single entry also proves that one click opened the colour dialog once, starting from
        // the colour in force.
        QCOMPARE(colourStarts, QList<QColor>{QColor(0, 0, 0)});
        break;
    case Action::TypeListedFace:
        typeAndLeave(d.SINGLELINEEDIT1, QStringLiteral("DejaVu Sans"));
        break;
    case Action::TypeFaceAnyCase:
        typeAndLeave(d.SINGLELINEEDIT1, QStringLiteral("dejavu sans"));
        // The box is rewritten in the spelling of the list, and CFACE takes that spelling too.
        QCOMPARE(d.SINGLELINEEDIT1->text(), QStringLiteral("DejaVu Sans"));
        break;
    case Action::TypeSameFace:
        typeAndLeave(d.SINGLELINEEDIT1, QStringLiteral("liberation serif"));
        break;
    case Action::TypeUnknownFace:
        typeAndLeave(d.SINGLELINEEDIT1, QStringLiteral("No Such Face"));
        QCOMPARE(d.SINGLELINEEDIT1->text(), QStringLiteral("Liberation Serif")); // shows the face in force again
        break;
    case Action::TypeSize19:
        typeAndLeave(d.SINGLELINEEDIT2, QStringLiteral("19"));
        // 12 was selected before, so an empty selection shows that the list drops its old entry
        // when the typed size has none.
        QCOMPARE(selected(d.LISTBOX2), QString());
        break;
    case Action::TypeSize0:
        typeAndLeave(d.SINGLELINEEDIT2, QStringLiteral("0"));
        break;
    case Action::TypeSizeLetters:
        typeAndLeave(d.SINGLELINEEDIT2, QStringLiteral("abc"));
        break;
    case Action::TypeSize2000:
        typeAndLeave(d.SINGLELINEEDIT2, QStringLiteral("2000"));
        QCOMPARE(d.SINGLELINEEDIT2->text(), QStringLiteral("12"));
        break;
    case Action::TypeSameSize:
        // The leading blank is ignored, so " 12" equals the size in force and raises nothing.
        typeAndLeave(d.SINGLELINEEDIT2, QStringLiteral(" 12"));
        break;
    case Action::ListAfterHalfTypedFace:
        d.SINGLELINEEDIT1->setFocus(Qt::TabFocusReason);
        d.SINGLELINEEDIT1->selectAll();
        // Typing already moves the list's entry, so the click that follows may land on an entry
        // that is selected beforehand. It must still count as a choice.
        QTest::keyClicks(d.SINGLELINEEDIT1, QStringLiteral("Deja"));
        clickEntry(d.LISTBOX1, QStringLiteral("DejaVu Sans "));
        break;
    }

    // These checks run for every row, so an action must leave all the other attributes as setUp
    // put them.
    QCOMPARE(raisedFlags(d), flags);
    QCOMPARE(d.CFACE, face);
    QCOMPARE(d.NSTYLE, style);
    QCOMPARE(d.NSIZE, size);
    QCOMPARE(d.LULIN, underline);
    QCOMPARE(QColor(d.NRED, d.NGREEN, d.NBLUE), colour);
    QCOMPARE(int(boxes.boxes.size()), messages);
    for (const platform::MessageBoxRequest &box : boxes.boxes) {
        QCOMPARE(box.caption, QStringLiteral("Font Selection"));
        QVERIFY(box.warning);
    }
    // The sample shows the values in force.
    QTextCursor c(d.RICHEDIT1->document());
    // charFormat() describes the character before the cursor, so one step forward reads the first
    // letter of the sample.
    c.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(c.charFormat().fontFamilies().toStringList().value(0), face);
    QCOMPARE(c.charFormat().fontPointSize(), double(size));
    QCOMPARE(c.charFormat().foreground().color(), colour);
}

// Typing a face's first letters moves the face list's entry without changing anything.
void TestNewGetFont::typeAheadMovesOnlyTheList()
{
    testsupport::BoxScript boxes;
    NEWGETFONT d(nullptr);
    setUp(d);
    QVERIFY(showActive(d));
    d.SINGLELINEEDIT1->setFocus(Qt::TabFocusReason);
    d.SINGLELINEEDIT1->selectAll();
    QTest::keyClicks(d.SINGLELINEEDIT1, QStringLiteral("dejavu s"));
    // Eight letters fit more than one possible face, so only the beginning of the selected entry
    // is compared.
    QVERIFY(selected(d.LISTBOX1).startsWith(QStringLiteral("DejaVu S")));
    QCOMPARE(d.CFACE, QStringLiteral("Liberation Serif"));
    QCOMPARE(d.SINGLELINEEDIT1->text(), QStringLiteral("dejavu s"));
    // Leaving the box with half a name refuses it.
    d.SINGLELINEEDIT2->setFocus(Qt::TabFocusReason);
    // The count is read straight after setFocus, with no wait, so the refusal has to happen while
    // the focus is changing.
    QCOMPARE(int(boxes.boxes.size()), 1);
    QCOMPARE(d.SINGLELINEEDIT1->text(), QStringLiteral("Liberation Serif"));
    // End and two Backspaces empty the box that showed "12", leaving "4" as the whole text after
    // the next key.
    QTest::keyClick(d.SINGLELINEEDIT2, Qt::Key_End);
    QTest::keyClick(d.SINGLELINEEDIT2, Qt::Key_Backspace);
    QTest::keyClick(d.SINGLELINEEDIT2, Qt::Key_Backspace);
    QTest::keyClicks(d.SINGLELINEEDIT2, QStringLiteral("4"));
    // No entry is plain 4, as the list starts at 5, so the list moves on to 40. NSIZE keeps 12
    // because the focus has not left the box.
    QCOMPARE(selected(d.LISTBOX2), QStringLiteral("40"));
    QCOMPARE(d.NSIZE, 12);
    QCOMPARE(raisedFlags(d), QStringList());
    // Still the one message from the face: neither the emptied box nor the lone "4" is judged
    // while typing goes on.
    QCOMPARE(int(boxes.boxes.size()), 1);
}

// Sets the fields directly and never shows the dialog, so the sample is tested without any user
// action.
void TestNewGetFont::sample()
{
    NEWGETFONT d(nullptr);
    d.CFACE = QStringLiteral("DejaVu Sans");
    d.NSIZE = 19;
    // Code 4 must give bold weight and italic together, checked separately below.
    d.NSTYLE = 4;
    d.LULIN = true;
    d.LSTKO = true;
    d.NRED = 255;
    d.NGREEN = 0;
    d.NBLUE = 128;
    d.SETVALUES();
    QTextCursor c(d.RICHEDIT1->document());
    c.movePosition(QTextCursor::End);
    const QTextCharFormat f = c.charFormat();
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{"DejaVu Sans"});
    QCOMPARE(f.fontPointSize(), 19.0);
    QCOMPARE(f.fontWeight(), int(QFont::Bold));
    QVERIFY(f.fontItalic());
    QVERIFY(f.fontUnderline());
    QVERIFY(f.fontStrikeOut());
    // Three different channel values, so swapped red, green or blue would be noticed.
    QCOMPARE(f.foreground().color(), QColor(255, 0, 128));

    d.NSTYLE = 1;
    d.LSTKO = false;
    // SETSAMPLE alone redraws the sample from the fields. Going from 4 to 1 must write normal
    // weight and no italic over the old format, not just leave them out.
    d.SETSAMPLE();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Normal));
    QVERIFY(!c.charFormat().fontItalic());
    QVERIFY(!c.charFormat().fontStrikeOut());
}

// The ways to end the modal run. EnterWithUnknownFace does not close the dialog by itself, so its
// branch goes on to press Cancel.
enum class End { OkClick, EnterInFaceBox, EnterWithUnknownFace, CancelClick, Escape };
Q_DECLARE_METATYPE(End)

void TestNewGetFont::runsModally_data()
{
    // result is what exec() returns: 1 for OK and 0 for Cancel or Escape.
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("messages");

    QTest::newRow("OK") << End::OkClick << 1 << "DejaVu Sans" << 0;
    QTest::newRow("typed face, Enter") << End::EnterInFaceBox << 1 << "DejaVu Sans" << 0;
    QTest::newRow("unknown face, Enter: stays open") << End::EnterWithUnknownFace << 0 << "Liberation Serif" << 1;
    // Cancel does not put the old values back: CFACE keeps the face clicked. The owner therefore
    // has to go by the result of exec() before using the fields.
    QTest::newRow("Cancel after changes") << End::CancelClick << 0 << "DejaVu Sans" << 0;
    QTest::newRow("Escape") << End::Escape << 0 << "DejaVu Sans" << 0;
}

void TestNewGetFont::runsModally()
{
    QFETCH(End, end);
    QFETCH(int, result);
    QFETCH(QString, face);
    QFETCH(int, messages);

    testsupport::BoxScript boxes;
    NEWGETFONT d(nullptr);
    setUp(d);
    bool stayedOpen = false;
    // exec() blocks, so the user's part is queued first and runs once the modal loop has started.
    // A QVERIFY failing in here leaves only the lambda, and the dialog then stays open until the
    // long timer below ends it.
    QTimer::singleShot(0, &d, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&d));
        switch (end) {
        case End::OkClick:
        case End::CancelClick:
        case End::Escape:
            clickEntry(d.LISTBOX1, QStringLiteral("DejaVu Sans "));
            if (end == End::OkClick)
                QTest::mouseClick(d.PUSHBUTTON2, Qt::LeftButton);
            else if (end == End::CancelClick)
                QTest::mouseClick(d.PUSHBUTTON3, Qt::LeftButton);
            else
                QTest::keyClick(d.LISTBOX1, Qt::Key_Escape);
            break;
        case End::EnterInFaceBox:
        case End::EnterWithUnknownFace:
            d.SINGLELINEEDIT1->setFocus(Qt::TabFocusReason);
            d.SINGLELINEEDIT1->selectAll();
            QTest::keyClicks(d.SINGLELINEEDIT1, end == End::EnterInFaceBox ? QStringLiteral("DejaVu Sans") : QStringLiteral("Nothing"));
            // Enter is pressed with the focus still in the box, so the typed face has to be taken
            // before OK closes the dialog, without the box having been left.
            QTest::keyClick(d.SINGLELINEEDIT1, Qt::Key_Return);
            if (end == End::EnterWithUnknownFace) {
                // Must be read inside the loop, as the dialog is hidden by the time exec()
                // returns. The Cancel click then ends the run, and it must not raise a second
                // message.
                stayedOpen = d.isVisible();
                QTest::mouseClick(d.PUSHBUTTON3, Qt::LeftButton);
            }
            break;
        }
    });
    // Ends the loop should the clicks have missed, so a fault fails here instead of hanging.
    QTimer::singleShot(20000, &d, [&d] { d.done(-1); });
    // The timer's -1 equals no expected result, so a run ended that way always fails here.
    QCOMPARE(d.exec(), result);
    QCOMPARE(d.CFACE, face);
    QCOMPARE(int(boxes.boxes.size()), messages);
    if (end == End::EnterWithUnknownFace)
        QVERIFY(stayedOpen);
}

// The owner merges only what changed: a selection of mixed fonts keeps its mixture in
// every attribute the user left alone.
void TestNewGetFont::changesMergeIntoMixedSelection()
{
    // "Rest" fills positions 0 to 4 and "Peace" 4 to 9. The two parts differ in face, size, weight
    // and underline, so an attribute merged by mistake would show in at least one of them.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontFamilies(QStringList{"Liberation Serif"});
    bold.setFontPointSize(11.5);
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("Rest"), bold);
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{"DejaVu Sans"});
    plain.setFontPointSize(14);
    plain.setFontUnderline(true);
    c.insertText(QStringLiteral("Peace"), plain);

    NEWGETFONT d(nullptr);
    // Position 1 reads the format of the "R", the start of the mixed text.
    c.setPosition(1);
    d.fillFrom(c.charFormat());
    d.SETVALUES();
    // The dialog holds 11 while the text has 11.5. As long as LCSIZE stays down, this cut value
    // must not find its way into the text.
    QCOMPARE(d.NSIZE, 11);
    QCOMPARE(d.NSTYLE, 3);
    QVERIFY(d.changes().properties().isEmpty()); // nothing changed, nothing to merge

    QVERIFY(showActive(d));
    QTest::mouseClick(d.CHECKBOX2, Qt::LeftButton);
    // The prefix finds "Italic" alone, since "Bold Italic" begins differently.
    clickEntry(d.LISTBOX3, QStringLiteral("Italic"));
    c.select(QTextCursor::Document);
    // mergeCharFormat touches only the properties present in the format, so what changes() leaves
    // out keeps its mixture across the selection.
    c.mergeCharFormat(d.changes());

    // Uses a cursor of its own, so reading does not disturb the selection held by c.
    const auto formatAt = [&doc](int position) {
        QTextCursor at(&doc);
        at.setPosition(position);
        return at.charFormat();
    };
    // Positions 2 and 7 read the letter before them: the "e" of "Rest" and the "a" of "Peace", one
    // from each part.
    const QTextCharFormat first = formatAt(2), second = formatAt(7);
    QCOMPARE(first.fontFamilies().toStringList(), QStringList{"Liberation Serif"});
    QCOMPARE(second.fontFamilies().toStringList(), QStringList{"DejaVu Sans"});
    // Still 11.5 and not 11, which proves that the size shown in the dialog was not merged.
    QCOMPARE(first.fontPointSize(), 11.5);
    QCOMPARE(second.fontPointSize(), 14.0);
    QVERIFY(!first.fontUnderline());
    QVERIFY(second.fontUnderline());
    for (const QTextCharFormat &f : {first, second}) {
        QVERIFY(f.fontStrikeOut());
        QVERIFY(f.fontItalic());
        QCOMPARE(f.fontWeight(), int(QFont::Normal)); // the style chosen is italic, not bold
    }
}

// Supplies main() with an application object, which widgets need. The moc file included after it
// holds the meta-object code, because the test class is declared in a source file and not in a
// header.
QTEST_MAIN(TestNewGetFont)
#include "test_newgetfont.moc"
