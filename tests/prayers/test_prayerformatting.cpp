// The prayer manager's formatting commands in the real shell: the font dialog, the
// colour dialog, the toolbar's face and size boxes, the alignment items, a view-only
// prayer keeping its text and the toolbar as they are, and the shared toolbar offering
// only what the active child window has.
#include "card/ObjectDescriptor.h"
#include "editor/LastOpened.h"
#include "editor/Velloras.h"
#include "objects/FontList.h"
#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "objects/ToolbarIds.h"
#include "platform/gui/CommandTable.h"
#include "platform/gui/ModalDialog.h"
#include "prayers/PrayerDialogs.h"
#include "prayers/PrayerSelection.h"
#include "shell/App.h"
#include "shell/FormatToolbar.h"
#include "shell/ShellWindow.h"
#include "support_editor.h"
#include "support_prayers.h"
#include "support_seams.h"
#include "support_shell.h"
#include "tools/NewGetFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>

using namespace prayertest;
using prayers::PRAYERSELECTION;
using shell::STANDARDSHELLWINDOW;
using testsupport::BoxScript;

namespace {

const QString kFace = QStringLiteral("Liberation Serif");
// "Requiem aeternam" in 10 points of kFace, black, left aligned.
const QString kRich = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ") + kFace +
                      QStringLiteral(";}}\\f0\\fs20 Requiem aeternam\\par}");

PRAYERSELECTION *managerOf(STANDARDSHELLWINDOW &shell)
{
    for (const QPointer<QWidget> &w : shell.ACHILDWINDOWS)
        if (auto *m = qobject_cast<PRAYERSELECTION *>(w.data()))
            return m;
    return nullptr;
}

// The character format of the character after position.
QTextCharFormat formatAt(objects::MULTIRICH &f, int position)
{
    QTextCursor c(f.document());
    c.setPosition(position + 1);
    return c.charFormat();
}

QString faceOf(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Puts the keyboard into the text and selects "aeternam" as the user does; the
// selection's format reaches the toolbar.
void selectSecondWord(objects::MULTIRICH &f)
{
    f.setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&f, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&f, Qt::Key_Right);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&f, Qt::Key_Right, Qt::ShiftModifier);
}

// What a change of the word "aeternam" must leave alone: "Requiem" and every attribute
// of the word but the one changed.
struct Look
{
    QString face;
    double points;
    bool bold;
    bool italic;
    bool underline;
    QColor colour;
};
Look lookOf(const QTextCharFormat &f)
{
    return {faceOf(f), f.fontPointSize(), f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(),
            f.foreground().color()};
}

bool pressed(STANDARDSHELLWINDOW &shell, int id)
{
    return shell.TOOLBAR()->ISPRESSED(id, QStringLiteral("SUBTOOLBAR"));
}

// Where the manager's command table and the shell's toolbar differ: each toolbar item is
// on exactly when the manager has an enabled row for it, and each formatting item
// pressed exactly when its row is checked. Empty when they agree.
QString tableAgainstToolbar(PRAYERSELECTION &manager, STANDARDSHELLWINDOW &shell)
{
    const platform::gui::CommandTable &table = manager.commandTable();
    QStringList differences;
    using namespace objects;
    for (int id : {IDT_TEXTLEFT, IDT_TEXTCENTER, IDT_TEXTRIGHT, IDT_TEXTJUSTIFY, IDT_SAVE, IDT_PRINTIT, IDT_SELECTPRAYER,
                   IDT_EDITLAYOUT, IDT_EDITFORM, IDT_FORMVIEW, IDT_EDITBACK, IDT_FONTBOLD, IDT_FONTITALIC, IDT_FONTUNDERLINE,
                   IDT_FONTCOLOR}) {
        const platform::gui::Command *row = table.findId(id);
        const bool enabled = row && table.isEnabled(row->name);
        if (enabled != shell.isToolbarItemEnabled(id))
            differences << QStringLiteral("%1 enabled %2").arg(id).arg(enabled);
        const bool checked = row && table.isChecked(row->name);
        if ((id <= IDT_TEXTJUSTIFY || id >= IDT_FONTBOLD) && checked != pressed(shell, id))
            differences << QStringLiteral("%1 checked %2").arg(id).arg(checked);
    }
    return differences.join(QStringLiteral(", "));
}

// A layout "Alpha" with one rich-text field, the most recent selection, and a prayer
// table of one prayer, "Alpha", in the same data folder.
struct Folder : testsupport::EditorFolder
{
    Folder()
    {
        shell::applyStartSettings(dir.path());
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                               {{1, card::ObjectDescriptor::newRichText(60, 20).text(), kRich}});
        makePrayers(folder(), {{"Alpha", kRich}});
    }
};

} // namespace

class TestPrayerFormatting : public QObject
{
    Q_OBJECT

    struct Managing
    {
        std::unique_ptr<STANDARDSHELLWINDOW> shell;
        PRAYERSELECTION *manager = nullptr;
        objects::MULTIRICH *text = nullptr;
    };
    // The shell with the manager open on "Alpha", "aeternam" selected in its text.
    static Managing openManager()
    {
        Managing m;
        m.shell = shelltest::makeActiveShell();
        m.shell->OPENPRAYERSEDIT();
        m.manager = managerOf(*m.shell);
        if (!m.manager)
            return m;
        m.text = m.manager->RICHEDIT1;
        selectSecondWord(*m.text);
        return m;
    }

private slots:
    void init() { editor::setLastOpened(QString(), QString()); }

    // The font dialog, from the toolbar's command and from the text's context menu:
    // only what the user changed reaches the selected words, and that is a change of the
    // prayer; Cancel, or OK with nothing changed, leaves text and prayer as they were.
    void fontDialog_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("action"); // face, bold, nothing, cancel
        QTest::newRow("toolbar, face") << false << "face";
        QTest::newRow("toolbar, bold") << false << "bold";
        QTest::newRow("toolbar, OK unchanged") << false << "nothing";
        QTest::newRow("toolbar, cancel") << false << "cancel";
        QTest::newRow("menu, face") << true << "face";
        QTest::newRow("menu, cancel") << true << "cancel";
    }
    void fontDialog()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, action);
        Folder f;
        BoxScript boxes;
        Managing m = openManager();
        QVERIFY(m.text);
        QVERIFY(!m.manager->editing().LCHANGED);
        const Look before = lookOf(formatAt(*m.text, 9));
        QCOMPARE(before.face, kFace);

        int shown = 0;
        QWidget *owner = nullptr;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *font = qobject_cast<tools::NEWGETFONT *>(&d);
            if (!font)
                return;
            ++shown;
            owner = font->parentWidget();
            // The dialog starts from the selected words.
            QCOMPARE(font->CFACE.trimmed(), kFace);
            QCOMPARE(font->NSIZE, 10);
            if (action == QLatin1String("face")) {
                const auto found = font->LISTBOX1->findItems(QStringLiteral("DejaVu Sans"), Qt::MatchStartsWith);
                QVERIFY(!found.isEmpty());
                font->LISTBOX1->setCurrentItem(found.first());
            } else if (action == QLatin1String("bold")) {
                font->LISTBOX3->setCurrentRow(2);
            }
            (action == QLatin1String("cancel") ? font->PUSHBUTTON3 : font->PUSHBUTTON2)->click();
        });
        if (fromMenu)
            m.text->runCommand(QStringLiteral("SELECTFONT"));
        else
            QCOMPARE(m.shell->dispatchCommand(QStringLiteral("SELECTFONT")), STANDARDSHELLWINDOW::Dispatch::Child);
        QCOMPARE(shown, 1);
        QCOMPARE(owner, m.shell.get());

        const Look after = lookOf(formatAt(*m.text, 9));
        QCOMPARE(after.face, action == QLatin1String("face") ? QStringLiteral("DejaVu Sans") : kFace);
        QCOMPARE(after.bold, action == QLatin1String("bold"));
        QCOMPARE(after.points, before.points);
        QCOMPARE(after.italic, before.italic);
        QCOMPARE(after.underline, before.underline);
        QCOMPARE(after.colour, before.colour);
        // "Requiem" is not selected and keeps its face.
        QCOMPARE(faceOf(formatAt(*m.text, 1)), kFace);
        const bool changed = action == QLatin1String("face") || action == QLatin1String("bold");
        QCOMPARE(m.manager->editing().LCHANGED, changed);
        if (changed) {
            QVERIFY(m.manager->SAVE());
            QVERIFY(textOf(QStringLiteral("Alpha")).contains(action == QLatin1String("face") ? "DejaVu Sans" : "\\b"));
        }
    }

    // The toolbar's colour item: the chosen colour alone reaches the selected words and
    // the shell's colour; Cancel changes nothing. The item is off while its dialog is
    // open and on again after either answer.
    void colour_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("OK") << true;
        QTest::newRow("cancel") << false;
    }
    void colour()
    {
        QFETCH(bool, chosen);
        Folder f;
        BoxScript boxes;
        Managing m = openManager();
        QVERIFY(m.text);
        const Look before = lookOf(formatAt(*m.text, 9));
        const objects::FontState stateBefore = m.shell->fontState();
        bool offWhileOpen = false;
        QColor start;
        const platform::ScopedHook dialog(objects::colourDialogHook(),
                                          [&](const QColor &s, QWidget *) -> std::optional<QColor> {
                                              start = s;
                                              offWhileOpen = !m.shell->isToolbarItemEnabled(shell::IDT_FONTCOLOR);
                                              if (!chosen)
                                                  return std::nullopt;
                                              return QColor(200, 10, 30);
                                          });
        QVERIFY(shelltest::press(*m.shell, shell::IDT_FONTCOLOR));
        QCOMPARE(start, stateBefore.colour());
        QVERIFY(offWhileOpen);
        QVERIFY(m.shell->isToolbarItemEnabled(shell::IDT_FONTCOLOR));

        const Look after = lookOf(formatAt(*m.text, 9));
        QCOMPARE(after.colour, chosen ? QColor(200, 10, 30) : before.colour);
        QCOMPARE(after.face, before.face);
        QCOMPARE(after.points, before.points);
        QCOMPARE(after.bold, before.bold);
        QCOMPARE(formatAt(*m.text, 1).foreground().color(), before.colour);
        QCOMPARE(m.shell->fontState().NRED, chosen ? 200 : stateBefore.NRED);
        QCOMPARE(m.shell->fontState().NGREEN, chosen ? 10 : stateBefore.NGREEN);
        QCOMPARE(m.shell->fontState().NBLUE, chosen ? 30 : stateBefore.NBLUE);
        QCOMPARE(m.manager->editing().LCHANGED, chosen);
    }

    // A face or size confirmed in the toolbar's boxes reaches the selected words of the
    // manager's text, alone, as a change; the keyboard is back in the text with the same
    // words selected.
    void faceAndSizeBoxes_data()
    {
        QTest::addColumn<bool>("sizeBox");
        QTest::addColumn<QString>("typed");
        QTest::newRow("face") << false << "DejaVu Sans";
        QTest::newRow("size") << true << "24";
    }
    void faceAndSizeBoxes()
    {
        QFETCH(bool, sizeBox);
        QFETCH(QString, typed);
        Folder f;
        BoxScript boxes;
        Managing m = openManager();
        QVERIFY(m.text);
        // The boxes follow the text once it has the focus.
        QVERIFY(m.shell->O_FACECB->isEnabled());
        QCOMPARE(m.shell->O_FACECB->currentText().trimmed(), kFace);
        QCOMPARE(m.shell->O_SIZECB->currentText(), QStringLiteral("10"));
        const Look before = lookOf(formatAt(*m.text, 9));

        QComboBox *box = sizeBox ? static_cast<QComboBox *>(m.shell->O_SIZECB) : m.shell->O_FACECB;
        box->setFocus(Qt::MouseFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(boxes.boxes.empty());

        const Look after = lookOf(formatAt(*m.text, 9));
        QCOMPARE(after.face, sizeBox ? before.face : typed);
        QCOMPARE(after.points, sizeBox ? typed.toDouble() : before.points);
        QCOMPARE(after.bold, before.bold);
        QCOMPARE(after.colour, before.colour);
        const Look untouched = lookOf(formatAt(*m.text, 1));
        QCOMPARE(untouched.face, kFace);
        QCOMPARE(untouched.points, 10.0);
        QVERIFY(m.manager->editing().LCHANGED);
        QCOMPARE(QApplication::focusWidget(), m.text);
        QCOMPARE(m.text->textCursor().selectedText(), QStringLiteral("aeternam"));
    }

    // Left, centre and right press their own item, release the other three, align the
    // paragraph, count as a change and put the keyboard in the text, leaving the shell's
    // alignment as it was; justify becomes the shell's alignment and leaves the focus
    // where it was.
    void alignment_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("alignment");
        QTest::newRow("left") << int(shell::IDT_TEXTLEFT) << 1;
        QTest::newRow("centre") << int(shell::IDT_TEXTCENTER) << 3;
        QTest::newRow("right") << int(shell::IDT_TEXTRIGHT) << 2;
        QTest::newRow("justify") << int(shell::IDT_TEXTJUSTIFY) << 4;
    }
    void alignment()
    {
        QFETCH(int, item);
        QFETCH(int, alignment);
        Folder f;
        BoxScript boxes;
        Managing m = openManager();
        QVERIFY(m.text);
        // Start from a centred text, the toolbar showing it, the keyboard in the title.
        m.text->ALIGNMENT(3);
        m.text->FORMATNOTIFY();
        m.manager->editing().LCHANGED = false;
        QCOMPARE(m.shell->fontState().NALIGN, 3);
        QVERIFY(pressed(*m.shell, shell::IDT_TEXTCENTER));
        m.manager->SINGLELINEEDIT1->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), m.manager->SINGLELINEEDIT1);

        QVERIFY(shelltest::press(*m.shell, item));
        QCOMPARE(m.text->ALIGNMENT(), alignment);
        for (int id : {shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT, shell::IDT_TEXTJUSTIFY})
            QVERIFY2(pressed(*m.shell, id) == (id == item), qPrintable(QString::number(id)));
        QVERIFY(m.manager->editing().LCHANGED);
        if (item == shell::IDT_TEXTJUSTIFY) {
            QCOMPARE(m.shell->fontState().NALIGN, 4);
            QCOMPARE(QApplication::focusWidget(), m.manager->SINGLELINEEDIT1);
        } else {
            QCOMPARE(QApplication::focusWidget(), m.text);
        }
        // The alignment is saved with the prayer.
        QVERIFY(m.manager->SAVE());
        m.manager->editing().cancelChanges();
        QCOMPARE(m.text->ALIGNMENT(), alignment);
    }

    // Left, centre and right leave the shell's alignment alone: it changes only when the
    // text reports its format again.
    void alignmentKeepsTheShellsAlignment()
    {
        Folder f;
        BoxScript boxes;
        Managing m = openManager();
        QVERIFY(m.text);
        QCOMPARE(m.shell->fontState().NALIGN, 1);
        m.manager->TEXTRIGHT();
        QCOMPARE(m.text->ALIGNMENT(), 2);
        QCOMPARE(m.shell->fontState().NALIGN, 1);
        QVERIFY(pressed(*m.shell, shell::IDT_TEXTRIGHT));
        QVERIFY(!pressed(*m.shell, shell::IDT_TEXTLEFT));
    }

    // A prayer shown view-only (another workstation holds it): no formatting command
    // changes its text, marks it changed, opens a dialog or changes what the toolbar shows.
    void viewOnlyIgnoresFormatting_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"FONTBOLD", "FONTITALIC", "FONTUNDERLINE", "FONTCOLOR", "SELECTFONT", "TEXTLEFT",
                              "TEXTCENTER", "TEXTRIGHT", "TEXTJUSTIFY"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void viewOnlyIgnoresFormatting()
    {
        QFETCH(QString, command);
        Folder f;
        BoxScript boxes;
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
        auto other = std::make_unique<data::VLPRAYERS>();
        QVERIFY(other->seekTitle(QStringLiteral("Alpha")));
        QVERIFY(other->RLOCK());
        Managing m = openManager();
        QVERIFY(m.text);
        QVERIFY(m.manager->editing().viewOnly());
        m.text->selectAll();
        m.text->FORMATNOTIFY();
        const QString html = m.text->toHtml();
        const objects::FontState state = m.shell->fontState();
        std::vector<bool> shown;
        for (int id : {shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT, shell::IDT_TEXTJUSTIFY,
                       shell::IDT_FONTBOLD, shell::IDT_FONTITALIC, shell::IDT_FONTUNDERLINE})
            shown.push_back(pressed(*m.shell, id));
        int dialogs = 0;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &) { ++dialogs; });
        const platform::ScopedHook colours(objects::colourDialogHook(),
                                           [&](const QColor &, QWidget *) -> std::optional<QColor> {
                                               ++dialogs;
                                               return QColor(Qt::red);
                                           });

        QCOMPARE(m.shell->dispatchCommand(command), STANDARDSHELLWINDOW::Dispatch::Child);
        QCOMPARE(dialogs, 0);
        QCOMPARE(m.text->toHtml(), html);
        QVERIFY(!m.manager->editing().LCHANGED);
        QCOMPARE(m.shell->fontState().LBOLD, state.LBOLD);
        QCOMPARE(m.shell->fontState().LITALIC, state.LITALIC);
        QCOMPARE(m.shell->fontState().LUNDERLINE, state.LUNDERLINE);
        QCOMPARE(m.shell->fontState().NALIGN, state.NALIGN);
        QCOMPARE(m.shell->fontState().colour(), state.colour());
        size_t i = 0;
        for (int id : {shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT, shell::IDT_TEXTJUSTIFY,
                       shell::IDT_FONTBOLD, shell::IDT_FONTITALIC, shell::IDT_FONTUNDERLINE})
            QVERIFY2(pressed(*m.shell, id) == shown[i++], qPrintable(QString::number(id)));
    }

    // The manager's command table shows the toolbar as the manager sets it, editable or
    // view-only, after the formatting commands the shell runs in it (the colour item also
    // while its dialog is open) and after the text reports its format again; the
    // commands reach the text only while it may be edited.
    void tableShowsTheToolbar_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("commands"); // REPORT: the text reports its format
        QTest::addColumn<bool>("bold");         // "aeternam" afterwards
        QTest::addColumn<int>("alignment");     // the text's afterwards
        for (bool viewOnly : {false, true}) {
            const QByteArray how = viewOnly ? "view-only, " : "editable, ";
            const auto row = [&how](const char *name) -> QTestData & { return QTest::newRow((how + name).constData()); };
            // A view-only text keeps its left alignment whatever is asked.
            const auto aligned = [viewOnly](int alignment) { return viewOnly ? 1 : alignment; };
            row("as opened") << viewOnly << "" << false << 1;
            row("bold") << viewOnly << "FONTBOLD" << !viewOnly << 1;
            row("italic, right") << viewOnly << "FONTITALIC TEXTRIGHT" << false << aligned(2);
            row("right, then the text reports") << viewOnly << "TEXTRIGHT REPORT" << false << aligned(2);
            row("centre, justify") << viewOnly << "TEXTCENTER TEXTJUSTIFY" << false << aligned(4);
            row("colour") << viewOnly << "FONTCOLOR" << false << 1;
        }
    }
    void tableShowsTheToolbar()
    {
        QFETCH(bool, viewOnly);
        QFETCH(QString, commands);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        Folder f;
        BoxScript boxes;
        std::unique_ptr<data::VLPRAYERS> other;
        if (viewOnly) {
            boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
            other = std::make_unique<data::VLPRAYERS>();
            QVERIFY(other->seekTitle(QStringLiteral("Alpha")));
            QVERIFY(other->RLOCK());
        }
        Managing m = openManager();
        QVERIFY(m.text);
        QCOMPARE(m.manager->editing().viewOnly(), viewOnly);
        QString whileOpen = QStringLiteral("(no dialog)");
        const platform::ScopedHook colours(objects::colourDialogHook(),
                                           [&](const QColor &, QWidget *) -> std::optional<QColor> {
                                               whileOpen = tableAgainstToolbar(*m.manager, *m.shell);
                                               return QColor(0, 128, 0);
                                           });
        QCOMPARE(tableAgainstToolbar(*m.manager, *m.shell), QString());

        for (const QString &command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (command == QLatin1String("REPORT"))
                m.text->FORMATNOTIFY();
            else
                QCOMPARE(m.shell->dispatchCommand(command), STANDARDSHELLWINDOW::Dispatch::Child);
        }

        QCOMPARE(tableAgainstToolbar(*m.manager, *m.shell), QString());
        if (commands == QLatin1String("FONTCOLOR"))
            QCOMPARE(whileOpen, viewOnly ? QStringLiteral("(no dialog)") : QString());
        QCOMPARE(lookOf(formatAt(*m.text, 9)).bold, bold);
        QCOMPARE(m.text->ALIGNMENT(), alignment);
        QCOMPARE(m.manager->editing().LCHANGED, !viewOnly && !commands.isEmpty());
    }

    // The shared toolbar offers what the active child has: with the manager in front,
    // print, the prayer picker and the card editor's modes are off; with the card editor
    // in front again, its own items (print among them) are back.
    void toolbarFollowsTheActiveChild()
    {
        Folder f;
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        editor::VELLORAS *editor = shelltest::editorsOf(*shell).value(0);
        QVERIFY(editor);
        QVERIFY(shelltest::press(*shell, shell::IDT_EDITFORM));
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_PRINTIT));
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SELECTPRAYER));

        shell->OPENPRAYERSEDIT();
        PRAYERSELECTION *m = managerOf(*shell);
        QVERIFY(m);
        QCOMPARE(shell->OACTIVE.data(), m);
        for (int id : {shell::IDT_PRINTIT, shell::IDT_SELECTPRAYER, shell::IDT_EDITLAYOUT, shell::IDT_EDITFORM,
                       shell::IDT_FORMVIEW, shell::IDT_EDITBACK})
            QVERIFY2(!shell->isToolbarItemEnabled(id), qPrintable(QString::number(id)));
        for (int id : {shell::IDT_OPENQUICKHELP, shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT,
                       shell::IDT_TEXTJUSTIFY, shell::IDT_SAVE, shell::IDT_FONTBOLD, shell::IDT_FONTITALIC,
                       shell::IDT_FONTUNDERLINE, shell::IDT_FONTCOLOR})
            QVERIFY2(shell->isToolbarItemEnabled(id), qPrintable(QString::number(id)));
        // Print pressed anyway reaches nobody's print.
        QVERIFY(shelltest::press(*shell, shell::IDT_PRINTIT));

        // The card editor in front again, in text mode.
        QMdiArea *area = shell->findChild<QMdiArea *>();
        QVERIFY(area);
        QMdiSubWindow *frame = nullptr;
        for (QMdiSubWindow *w : area->subWindowList())
            if (static_cast<QObject *>(w) == editor || w->widget() == editor)
                frame = w;
        QVERIFY(frame);
        area->setActiveSubWindow(frame);
        QCOMPARE(shell->OACTIVE.data(), editor);
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_PRINTIT));
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SELECTPRAYER));
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_EDITLAYOUT));
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_EDITFORM)); // the mode in force
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_FORMVIEW));

        // And the manager in front once more turns them off again.
        for (QMdiSubWindow *w : area->subWindowList())
            if (w->widget() == m)
                area->setActiveSubWindow(w);
        QCOMPARE(shell->OACTIVE.data(), m);
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_PRINTIT));
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_SELECTPRAYER));
        editor->document().saved();
    }
};

QTEST_MAIN(TestPrayerFormatting)
#include "test_prayerformatting.moc"
