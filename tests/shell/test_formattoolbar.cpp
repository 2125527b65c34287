// The formatting toolbar with a real card editor in the real shell: the font changes
// reaching the selected text of the field being edited, the face and size boxes (preview,
// Escape, a confirmed choice, typed faces and sizes), the buttons showing the field's
// format, a rebuild keeping what the toolbar shows; and the toolbars' bands and the older
// toolbar's buttons.
#include "card/ObjectDescriptor.h"
#include "editor/LastOpened.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "objects/FontList.h"
#include "objects/MultiRich.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "support_editor.h"
#include "support_shell.h"
#include "../prayers/support_prayers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

using editor::VELLORAS;
using platform::Value;
using shell::STANDARDSHELLWINDOW;
using testsupport::BoxScript;

namespace {

const QString kFormatBand = QStringLiteral("SUBTOOLBAR");
const QString kFace = QStringLiteral("Liberation Serif");
// "Requiem aeternam" in 10 points; controls go before the text (\b, \qc ...).
QString richText(const QString &controls = QString())
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ") + kFace + QStringLiteral(";}}\\f0\\fs20") + controls +
           QStringLiteral(" Requiem aeternam\\par}");
}

// A layout "Alpha" of format PC01, the most recent selection, with one rich-text field
// in slot 1 holding the text given.
struct Folder : testsupport::EditorFolder
{
    explicit Folder(const QString &rtf = richText())
    {
        shell::applyStartSettings(dir.path());
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                               {{1, card::ObjectDescriptor::newRichText(60, 20).text(), rtf}});
    }
};

objects::MULTIRICH *field(VELLORAS &e)
{
    return e.ALAYOUT()[1].control() ? qobject_cast<objects::MULTIRICH *>(e.ALAYOUT()[1].control()->widget()) : nullptr;
}

// The character format of the text from..to of the field (the same all along).
QTextCharFormat formatAt(objects::MULTIRICH &f, int position)
{
    QTextCursor c(f.document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// Selects "aeternam", the second word, from the keyboard as the user does; its format
// reaches the toolbar.
void selectSecondWord(objects::MULTIRICH &f)
{
    QTest::keyClick(&f, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&f, Qt::Key_Right);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&f, Qt::Key_Right, Qt::ShiftModifier);
}

QString faceOf(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// A face of the list other than the field's, by its list entry.
int otherFaceRow(const QComboBox &box)
{
    for (int i = 0; i < box.count(); ++i) {
        if (box.itemText(i).trimmed() == QLatin1String("DejaVu Sans"))
            return i;
    }
    return -1;
}

} // namespace

class TestFormatToolbar : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

    // The shell with Alpha open in text mode, "aeternam" selected in its field.
    struct Editing
    {
        std::unique_ptr<STANDARDSHELLWINDOW> shell;
        VELLORAS *editor = nullptr;
        objects::MULTIRICH *field = nullptr;
    };
    Editing openInTextMode()
    {
        Editing e;
        e.shell = shelltest::makeActiveShell();
        e.shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        e.editor = shelltest::editorsOf(*e.shell).value(0);
        if (!e.editor)
            return e;
        shelltest::press(*e.shell, shell::IDT_EDITFORM);
        e.field = field(*e.editor);
        if (e.field)
            selectSecondWord(*e.field);
        return e;
    }

private slots:
    void init() { editor::setLastOpened(QString(), QString()); }

    // A field gaining the focus in text mode is the editor's selected control: each
    // attribute the shell hands on reaches the selected words of that field, and that
    // attribute alone.
    void fontChangeReachesTheSelectedText_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("face") << 1;
        QTest::newRow("size") << 2;
        QTest::newRow("colour") << 3;
        QTest::newRow("bold") << 4;
        QTest::newRow("italic") << 5;
        QTest::newRow("underline") << 6;
    }
    void fontChangeReachesTheSelectedText()
    {
        QFETCH(int, code);
        Folder folder;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        QCOMPARE(e.editor->OSELEDIT().widget(), e.field);
        QCOMPARE(e.shell->OACTIVE.data(), e.editor);
        QCOMPARE(e.shell->fontState().SFACE, kFace);
        QCOMPARE(e.shell->fontState().NPTS, 10);
        QVERIFY(!e.editor->LCHANGE());

        objects::FontState &font = e.shell->fontState();
        font.SFACE = QStringLiteral("DejaVu Sans");
        font.NPTS = 19;
        font.NRED = 200;
        font.LBOLD = font.LITALIC = font.LUNDERLINE = true;
        e.shell->CHECKFONT(code);

        const QTextCharFormat word = formatAt(*e.field, 9);
        QCOMPARE(faceOf(word), code == 1 ? QStringLiteral("DejaVu Sans") : kFace);
        QCOMPARE(word.fontPointSize(), code == 2 ? 19.0 : 10.0);
        QCOMPARE(word.foreground().color(), code == 3 ? QColor(200, 0, 0) : QColor(Qt::black));
        QCOMPARE(word.fontWeight(), code == 4 ? int(QFont::Bold) : int(QFont::Normal));
        QCOMPARE(word.fontItalic(), code == 5);
        QCOMPARE(word.fontUnderline(), code == 6);
        // The word before the selection keeps its format.
        const QTextCharFormat first = formatAt(*e.field, 1);
        QCOMPARE(faceOf(first), kFace);
        QCOMPARE(first.fontPointSize(), 10.0);
        QCOMPARE(first.fontWeight(), int(QFont::Normal));
        QVERIFY(e.editor->LCHANGE());
        e.editor->document().saved();
    }

    // The formatting buttons run the active editor's command of their name; its toggles
    // keep the button, the font state and the selected text in step.
    void formatButtonsReachTheSelectedText_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("command");
        QTest::newRow("bold") << int(shell::IDT_FONTBOLD) << "FONTBOLD";
        QTest::newRow("italic") << int(shell::IDT_FONTITALIC) << "FONTITALIC";
        QTest::newRow("underline") << int(shell::IDT_FONTUNDERLINE) << "FONTUNDERLINE";
    }
    void formatButtonsReachTheSelectedText()
    {
        QFETCH(int, button);
        QFETCH(QString, command);
        Folder folder;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        QVERIFY(e.editor->commandTable().contains(command));
        const auto on = [&] {
            const QTextCharFormat f = formatAt(*e.field, 9);
            return button == shell::IDT_FONTBOLD     ? f.fontWeight() == QFont::Bold
                   : button == shell::IDT_FONTITALIC ? f.fontItalic()
                                                     : f.fontUnderline();
        };
        for (const bool pressed : {true, false}) {
            QVERIFY(shelltest::press(*e.shell, button));
            QCOMPARE(e.shell->TOOLBAR()->ISPRESSED(button, kFormatBand), pressed);
            QCOMPARE(on(), pressed);
            QCOMPARE(formatAt(*e.field, 1).fontWeight(), int(QFont::Normal));
        }
        QVERIFY(e.editor->LCHANGE());
        e.editor->document().saved();
    }

    // Browsing the open face list previews each highlighted face; Escape closes it with
    // nothing changed: not the font state, not the box, not the text.
    void faceListEscapeChangesNothing()
    {
        Folder folder;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        shell::CBSPECIAL *face = e.shell->O_FACECB;
        const QString shown = face->currentText();
        QCOMPARE(shown, kFace.leftJustified(objects::kFontNameWidth));
        QVERIFY(face->isEnabled());

        face->setFocus(Qt::MouseFocusReason);
        face->showPopup();
        QVERIFY(e.shell->OFONTSHOW);
        QCOMPARE(e.shell->OFONTSHOW->sampleFont().family(), kFace);
        QCOMPARE(e.shell->OFONTSHOW->sampleFont().pointSize(), 10);
        QAbstractItemView *list = face->view();
        const int start = list->currentIndex().row();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), start + 1);
        QCOMPARE(e.shell->OFONTSHOW->sampleFont().family(), face->itemText(start + 1).trimmed());
        QCOMPARE(e.shell->OFONTSHOW->sampleFont().pointSize(), 10);

        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QVERIFY(!e.shell->OFONTSHOW);
        QCOMPARE(e.shell->fontState().SFACE, kFace);
        QCOMPARE(face->currentText(), shown);
        QCOMPARE(faceOf(formatAt(*e.field, 9)), kFace);
        QVERIFY(!e.editor->LCHANGE());

        // A name typed and given up with Escape: the box shows the face in force again.
        face->lineEdit()->setText(QStringLiteral("DejaVu"));
        QTest::keyClick(face->lineEdit(), Qt::Key_Escape);
        QCOMPARE(face->currentText(), shown);
        QCOMPARE(e.shell->fontState().SFACE, kFace);
        QVERIFY(!e.editor->LCHANGE());
    }

    // A face confirmed in the list: the face alone reaches the text, the font state takes
    // both boxes, and the keyboard is back in the field.
    void faceConfirmedAppliesTheFaceOnly()
    {
        Folder folder;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        shell::CBSPECIAL *face = e.shell->O_FACECB;
        const int row = otherFaceRow(*face);
        QVERIFY(row >= 0);
        // A size typed and not confirmed is recorded with the face, not applied.
        e.shell->O_SIZECB->lineEdit()->setText(QStringLiteral("24"));

        face->setFocus(Qt::MouseFocusReason);
        face->showPopup();
        QAbstractItemView *list = face->view();
        list->setCurrentIndex(list->model()->index(row, 0));
        QCOMPARE(e.shell->OFONTSHOW->sampleFont().family(), QStringLiteral("DejaVu Sans"));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!e.shell->OFONTSHOW);

        QCOMPARE(e.shell->fontState().SFACE, QStringLiteral("DejaVu Sans"));
        QCOMPARE(e.shell->fontState().NPTS, 24);
        const QTextCharFormat word = formatAt(*e.field, 9);
        QCOMPARE(faceOf(word), QStringLiteral("DejaVu Sans"));
        QCOMPARE(word.fontPointSize(), 10.0);
        QCOMPARE(faceOf(formatAt(*e.field, 1)), kFace);
        QCOMPARE(face->currentText(), face->itemText(row));
        QCOMPARE(e.shell->O_SIZECB->currentText(), QStringLiteral("24"));
        QCOMPARE(QApplication::focusWidget(), e.field);
        QCOMPARE(e.field->textCursor().selectedText(), QStringLiteral("aeternam"));
        QVERIFY(e.editor->LCHANGE());
        e.editor->document().saved();
    }

    // Typed into a box and confirmed with Enter: a valid face or size is taken as a
    // chosen one; anything else is refused with a message, and the box shows the font in
    // force again with nothing applied.
    void typedIntoTheBoxes_data()
    {
        QTest::addColumn<bool>("sizeBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken"); // empty: refused
        QTest::newRow("size 19, not in the list") << true << "19" << "19";
        QTest::newRow("size 0") << true << "0" << "";
        QTest::newRow("size abc") << true << "abc" << "";
        QTest::newRow("size 2000") << true << "2000" << "";
        QTest::newRow("face in another case") << false << "dejavu sans" << "DejaVu Sans";
        QTest::newRow("face not installed") << false << "Nosuch Gothic" << "";
    }
    void typedIntoTheBoxes()
    {
        QFETCH(bool, sizeBox);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        Folder folder;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        QComboBox *box = sizeBox ? static_cast<QComboBox *>(e.shell->O_SIZECB) : e.shell->O_FACECB;
        const QString before = box->currentText();
        box->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);

        const QTextCharFormat word = formatAt(*e.field, 9);
        if (!taken.isEmpty()) {
            QVERIFY(boxes.boxes.empty());
            if (sizeBox) {
                QCOMPARE(e.shell->fontState().NPTS, taken.toInt());
                QCOMPARE(word.fontPointSize(), taken.toDouble());
                QCOMPARE(box->currentText(), taken);
            } else {
                QCOMPARE(e.shell->fontState().SFACE, taken);
                QCOMPARE(faceOf(word), taken);
                QCOMPARE(box->currentText(), taken.leftJustified(objects::kFontNameWidth));
            }
            QCOMPARE(QApplication::focusWidget(), e.field);
            QVERIFY(e.editor->LCHANGE());
        } else {
            QCOMPARE(boxes.boxes.size(), size_t(1));
            QVERIFY(boxes.boxes[0].warning);
            QCOMPARE(boxes.boxes[0].caption, sizeBox ? QStringLiteral("Font size") : QStringLiteral("Font name"));
            QCOMPARE(boxes.boxes[0].text, sizeBox ? objects::badSizeText(typed) : objects::unknownFaceText(typed));
            QCOMPARE(box->currentText(), before);
            QCOMPARE(e.shell->fontState().NPTS, 10);
            QCOMPARE(e.shell->fontState().SFACE, kFace);
            QCOMPARE(word.fontPointSize(), 10.0);
            QCOMPARE(faceOf(word), kFace);
            QVERIFY(!e.editor->LCHANGE());
        }
        e.editor->document().saved();
    }

    // The field's format at the caret shows on the buttons: the styles pressed or not,
    // the one alignment button of the paragraph pressed.
    void buttonsShowTheFieldsFormat_data()
    {
        QTest::addColumn<QString>("controls");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<int>("alignment");
        QTest::newRow("plain") << "" << false << false << false << int(shell::IDT_TEXTLEFT);
        QTest::newRow("bold, centred") << "\\b\\qc" << true << false << false << int(shell::IDT_TEXTCENTER);
        QTest::newRow("italic underlined, right") << "\\i\\ul\\qr" << false << true << true << int(shell::IDT_TEXTRIGHT);
        QTest::newRow("justified") << "\\qj" << false << false << false << int(shell::IDT_TEXTJUSTIFY);
    }
    void buttonsShowTheFieldsFormat()
    {
        QFETCH(QString, controls);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(int, alignment);
        Folder folder(richText(controls));
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        Editing e = openInTextMode();
        QVERIFY(e.field);
        shell::MYTOOLBAR *bar = e.shell->TOOLBAR();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->ISPRESSED(shell::IDT_FONTBOLD, kFormatBand), bold);
        QCOMPARE(bar->ISPRESSED(shell::IDT_FONTITALIC, kFormatBand), italic);
        QCOMPARE(bar->ISPRESSED(shell::IDT_FONTUNDERLINE, kFormatBand), underline);
        for (int id : {shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT, shell::IDT_TEXTJUSTIFY})
            QCOMPARE(bar->ISPRESSED(id, kFormatBand), id == alignment);
        QCOMPARE(e.shell->O_SIZECB->currentText(), QStringLiteral("10"));
        QCOMPARE(e.shell->O_FACECB->currentText().trimmed(), kFace);
    }

    // A rebuild (after a save, a rename in the picker) puts up a new toolbar showing what
    // the old one showed: pressed buttons, the boxes, what may be pressed, and whether it
    // is shown at all; an open editor's mode still decides its items.
    void rebuildKeepsWhatTheToolbarShows_data()
    {
        QTest::addColumn<int>("mode"); // 0: no editor
        QTest::newRow("text mode") << int(shell::IDT_EDITFORM);
        QTest::newRow("preview") << int(shell::IDT_FORMVIEW);
        QTest::newRow("no editor") << 0;
    }
    void rebuildKeepsWhatTheToolbarShows()
    {
        QFETCH(int, mode);
        Folder folder(richText(QStringLiteral("\\b\\qc")));
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        std::unique_ptr<STANDARDSHELLWINDOW> shell;
        VELLORAS *editor = nullptr;
        if (mode) {
            Editing e = openInTextMode();
            QVERIFY(e.field);
            shell = std::move(e.shell);
            editor = e.editor;
            shelltest::press(*shell, mode);
        } else {
            shell = shelltest::makeActiveShell();
            shell->fontState().SFACE = kFace;
            shell->fontState().NPTS = 10;
            shell->fontState().LBOLD = true;
            shell->fontState().NALIGN = 3;
            shell->SETFONTINFO();
            shell->SETALIGNMENT();
        }
        const auto snapshot = [&shell] {
            QStringList shown;
            shell::MYTOOLBAR *bar = shell->TOOLBAR();
            shown << (bar->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
            for (const QString &band : {shell::MYTOOLBAR::kMainBand, kFormatBand}) {
                for (QAction *a : bar->namedToolBar(band)->actions()) {
                    if (!a->isSeparator())
                        shown << QStringLiteral("%1%2%3").arg(a->data().toInt()).arg(a->isChecked() ? " pressed" : "")
                                     .arg(a->isEnabled() ? "" : " off");
                }
            }
            shown << shell->O_FACECB->currentText().trimmed() + (shell->O_FACECB->isEnabled() ? "" : " off");
            shown << shell->O_SIZECB->currentText() + (shell->O_SIZECB->isEnabled() ? "" : " off");
            return shown;
        };
        const QStringList before = snapshot();
        for (const int id : {shell::IDT_FONTBOLD, shell::IDT_TEXTCENTER}) {
            const QString pressed = QString::number(id) + QStringLiteral(" pressed");
            QVERIFY2(before.contains(pressed) || before.contains(pressed + QStringLiteral(" off")), qPrintable(pressed));
        }
        QCOMPARE(before.first(), mode ? QStringLiteral("shown") : QStringLiteral("hidden"));
        const shell::MYTOOLBAR *old = shell->TOOLBAR();
        shell->GETLAST5();
        QVERIFY(shell->TOOLBAR() != old);
        QCOMPARE(snapshot(), before);
        if (editor)
            editor->document().saved();
    }

    // The boxes and buttons show the font of the window in front: a card's text in text
    // mode or in preview, the prayer manager's text, nothing for a card without text;
    // never the window that was in front before.
    void boxesFollowTheActiveWindow()
    {
        const auto rtf = [](const QString &face, const QString &controls) {
            return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ") + face + QStringLiteral(";}}\\f0") + controls +
                   QStringLiteral(" In memory\\par}");
        };
        Folder folder; // Alpha: Liberation Serif, 10 points
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Beta"), QStringLiteral("2024010210:00:00"),
                               {{1, card::ObjectDescriptor::newRichText(60, 20).text(), rtf(QStringLiteral("DejaVu Sans"), QStringLiteral("\\fs36\\b"))}});
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Gamma"), QStringLiteral("2024010310:00:00"));
        prayertest::makePrayers(folder.folder(), {{QStringLiteral("Psalm"), rtf(QStringLiteral("Liberation Mono"), QStringLiteral("\\fs28\\i"))}});
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        auto shell = shelltest::makeActiveShell();
        const auto shown = [&shell] {
            shell::MYTOOLBAR *bar = shell->TOOLBAR();
            return QStringLiteral("%1 %2%3%4")
                .arg(shell->O_FACECB->currentText().trimmed(), shell->O_SIZECB->currentText(),
                     bar->ISPRESSED(shell::IDT_FONTBOLD, kFormatBand) ? QStringLiteral(" bold") : QString(),
                     bar->ISPRESSED(shell::IDT_FONTITALIC, kFormatBand) ? QStringLiteral(" italic") : QString());
        };
        // The recent items, newest first: Gamma, Beta, Alpha.
        shell->OPENITEM3();
        VELLORAS *alpha = shelltest::editorsOf(*shell).value(0);
        QVERIFY(alpha && alpha->CLAYOUT().trimmed() == QLatin1String("Alpha"));
        shelltest::press(*shell, shell::IDT_EDITFORM);
        shell->OPENITEM2();
        VELLORAS *beta = shelltest::editorsOf(*shell).value(1);
        QVERIFY(beta && beta->CLAYOUT().trimmed() == QLatin1String("Beta"));
        QCOMPARE(shown(), QStringLiteral("DejaVu Sans 18 bold")); // a new card shows its own at once
        shell->OPENITEM1();
        VELLORAS *gamma = shelltest::editorsOf(*shell).value(2);
        QVERIFY(gamma && gamma->CLAYOUT().trimmed() == QLatin1String("Gamma"));
        shell->OPENPRAYERSEDIT();
        QWidget *manager = shell->activeChild();
        QVERIFY(manager && manager->inherits("prayers::PRAYERSELECTION"));

        const auto bringToFront = [&shell](QWidget *window) {
            auto *frame = qobject_cast<QMdiSubWindow *>(window);
            shell->mdiArea()->setActiveSubWindow(frame ? frame : qobject_cast<QMdiSubWindow *>(window->parentWidget()));
            QCOMPARE(shell->activeChild(), window);
        };
        QCOMPARE(shown(), QStringLiteral("Liberation Mono 14 italic"));
        bringToFront(alpha);
        QCOMPARE(shown(), QStringLiteral("Liberation Serif 10"));
        bringToFront(beta); // in preview: the boxes are off, and show its text's font
        QCOMPARE(shown(), QStringLiteral("DejaVu Sans 18 bold"));
        QVERIFY(!shell->O_FACECB->isEnabled());
        bringToFront(manager);
        QCOMPARE(shown(), QStringLiteral("Liberation Mono 14 italic"));
        bringToFront(gamma);
        QCOMPARE(shown(), QStringLiteral(" "));
        bringToFront(alpha);
        QCOMPARE(shown(), QStringLiteral("Liberation Serif 10"));

        // A face chosen now goes to the window in front, and the state stays its own.
        QCOMPARE(shell->OACTIVE.data(), alpha);
        bringToFront(beta);
        QCOMPARE(shell->OACTIVE.data(), beta);
        QCOMPARE(shown(), QStringLiteral("DejaVu Sans 18 bold"));
        for (VELLORAS *e : {alpha, beta, gamma})
            e->document().saved();
    }

    // The bands in their order with their ids; a band's control at its least size.
    void bands()
    {
        auto shell = shelltest::makeActiveShell();
        shell::MYTOOLBAR *bar = shell->TOOLBAR();
        const QStringList names = bar->bandNames();
        QList<int> ids;
        for (const QString &name : names)
            ids << bar->bandId(name);
        QCOMPARE(ids, (QList<int>{1042, 4711, 4712, 1045}));
        QCOMPARE(bar->namedToolBar(kFormatBand)->property("controlId").toInt(), 1003);
        QCOMPARE(bar->namedToolBar(kFormatBand)->minimumWidth(), 250);
        QCOMPARE(shell->O_FACECB->minimumSize(), QSize(156, 22));
        QCOMPARE(shell->O_SIZECB->minimumSize(), QSize(40, 22));
        QCOMPARE(bar->bandId(QStringLiteral("NOSUCHBAND")), 0);

        // A control without an id of its own: the band count plus 100; a band asked for
        // at a position goes there.
        QVERIFY(bar->ADDBAND(QStringLiteral("EXTRA"), new QLineEdit, 1, 30, 20, QStringLiteral("Extra:")));
        QCOMPARE(bar->bandNames().at(1), QStringLiteral("EXTRA"));
        QCOMPARE(bar->bandId(QStringLiteral("EXTRA")), 104);
        QVERIFY(!bar->ADDBAND(QStringLiteral("NONE"), nullptr, -1, 10, 10));
    }

    // The older toolbar: buttons inserted by stock image number at a position counted
    // from 1, separators for image 0, enabled and pressed after the state; named toolbars
    // it makes itself, replacing one of the same name.
    void oldToolbarInsertsItems_data()
    {
        QTest::addColumn<QList<QList<int>>>("inserts"); // image, command, position, state
        QTest::addColumn<QList<int>>("ids");            // the main band after: 0 a separator
        QTest::addColumn<QList<int>>("enabled");        // ids of the enabled buttons
        QTest::addColumn<QList<int>>("pressed");
        QTest::newRow("appended in order")
            << QList<QList<int>>{{4, shell::IDT_SAVE, -1, 4}, {0, 0, -1, 4}, {5, shell::IDT_PRINTIT, -1, 4}}
            << QList<int>{shell::IDT_SAVE, 0, shell::IDT_PRINTIT} << QList<int>{shell::IDT_SAVE, shell::IDT_PRINTIT}
            << QList<int>{};
        QTest::newRow("at a position from 1")
            << QList<QList<int>>{{4, shell::IDT_SAVE, -1, 4}, {5, shell::IDT_PRINTIT, 1, 4}, {8, shell::IDT_FONTBOLD, 2, 4}}
            << QList<int>{shell::IDT_PRINTIT, shell::IDT_FONTBOLD, shell::IDT_SAVE}
            << QList<int>{shell::IDT_PRINTIT, shell::IDT_FONTBOLD, shell::IDT_SAVE} << QList<int>{};
        QTest::newRow("past the end appends")
            << QList<QList<int>>{{4, shell::IDT_SAVE, -1, 4}, {5, shell::IDT_PRINTIT, 9, 4}}
            << QList<int>{shell::IDT_SAVE, shell::IDT_PRINTIT} << QList<int>{shell::IDT_SAVE, shell::IDT_PRINTIT}
            << QList<int>{};
        QTest::newRow("disabled and pressed states")
            << QList<QList<int>>{{8, shell::IDT_FONTBOLD, -1, 0}, {9, shell::IDT_FONTITALIC, -1, 5}}
            << QList<int>{shell::IDT_FONTBOLD, shell::IDT_FONTITALIC} << QList<int>{shell::IDT_FONTITALIC}
            << QList<int>{shell::IDT_FONTITALIC};
    }
    void oldToolbarInsertsItems()
    {
        QFETCH(QList<QList<int>>, inserts);
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, enabled);
        QFETCH(QList<int>, pressed);
        shell::MYOLDTOOLBAR bar;
        QCOMPARE(bar.width(), 700);
        for (const QList<int> &i : inserts)
            QVERIFY(bar.INSERTITEM(i[0], i[1], i[2], i[3]));
        QList<int> shownIds, shownEnabled, shownPressed;
        for (QAction *a : bar.namedToolBar(shell::BandToolBar::kMainBand)->actions()) {
            const int id = a->isSeparator() ? 0 : a->data().toInt();
            shownIds << id;
            if (id && a->isEnabled())
                shownEnabled << id;
            if (id && a->isChecked())
                shownPressed << id;
            if (id)
                QVERIFY(!a->icon().isNull());
        }
        QCOMPARE(shownIds, ids);
        QCOMPARE(shownEnabled, enabled);
        QCOMPARE(shownPressed, pressed);

        // A click sends the command and leaves the shown state to the program.
        QSignalSpy chosen(&bar, &shell::BandToolBar::commandChosen);
        QAction *first = bar.item(ids.first() ? ids.first() : ids.last());
        const bool wasPressed = first->isChecked();
        first->trigger();
        if (first->isEnabled()) {
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.first().first().toInt(), first->data().toInt());
        }
        QCOMPARE(first->isChecked(), wasPressed);
    }

    void oldToolbarNamedToolbars()
    {
        shell::MYOLDTOOLBAR bar;
        QVERIFY(!bar.INSERTITEM(4, shell::IDT_SAVE, -1, 4, 0, QStringLiteral("EXTRA"))); // none of that name yet
        QToolBar *first = bar.__CREATESUBTOOLBAR(QStringLiteral("EXTRA"), nullptr, 77, 0x8904);
        QCOMPARE(first->property("controlId").toInt(), shell::BandToolBar::kControlId);
        QCOMPARE(first->property("toolbarStyle").toInt(), 0x0904);
        QCOMPARE(first->iconSize(), bar.namedToolBar(shell::BandToolBar::kMainBand)->iconSize());
        QVERIFY(bar.INSERTITEM(4, shell::IDT_SAVE, -1, 4, 0, QStringLiteral("extra")));
        QVERIFY(bar.item(shell::IDT_SAVE, QStringLiteral("EXTRA")));
        QVERIFY(!bar.item(shell::IDT_SAVE)); // not in the main band

        // The same name again: the new toolbar takes the name.
        QToolBar *second = bar.__CREATESUBTOOLBAR(QStringLiteral("EXTRA"), nullptr, 78, 0);
        QCOMPARE(bar.namedToolBar(QStringLiteral("EXTRA")), second);
        QVERIFY(!bar.item(shell::IDT_SAVE, QStringLiteral("EXTRA")));
        QVERIFY(bar.INSERTITEM(5, shell::IDT_PRINTIT, -1, 4, 0, QStringLiteral("EXTRA")));
        QCOMPARE(second->actions().size(), 1);
        QCOMPARE(first->actions().size(), 1);

        // The newer toolbar is wider before a window lays it out.
        shell::MYTOOLBAR newer;
        QCOMPARE(newer.width(), 770);
    }
};

QTEST_MAIN(TestFormatToolbar)
#include "test_formattoolbar.moc"
