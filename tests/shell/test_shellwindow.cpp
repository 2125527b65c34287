// The shell window: construction and caption, the command rule (active child, shell,
// class by name), exit and its refusal by a child, the child list, the menu rebuild with
// recent items, the formatting toolbar and the font state it shares with the windows.
#include "printing/PrinterSettings.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/ClassRegistry.h"
#include "objects/FontList.h"
#include "shell/ShellWindow.h"
#include "shell/Version.h"
#include "support_printsetup.h"
#include "support_seams.h"
#include "support_shell.h"
#include "printing/PrinterSetup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace shell;

using objects::RICHEDIT20;

// A card-editor-like child: runs the editor commands it is given, keeps a selected
// object and takes the font changes the shell hands on; may refuse to close.
class EditorChild : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *OSELEDIT MEMBER OSELEDIT)
public:
    QObject *OSELEDIT = nullptr;
    QStringList ran;
    QList<int> fontCodes;
    QObject *quickHelpShell = nullptr;
    bool refuse = false;
    bool quittingWhenAsked = false;
    QPointer<STANDARDSHELLWINDOW> owner;
    bool removeOnDestroy = false;

    ~EditorChild() override
    {
        if (removeOnDestroy && owner)
            owner->REMOVECHILD(this);
    }

    Q_INVOKABLE void SAVE() { ran << QStringLiteral("SAVE"); }
    Q_INVOKABLE void FONTBOLD() { ran << QStringLiteral("FONTBOLD"); }
    Q_INVOKABLE void RTFSETFONT(QObject *control, int code)
    {
        Q_UNUSED(control);
        fontCodes << code;
    }
    Q_INVOKABLE void QUICKHELP(QObject *shell) { quickHelpShell = shell; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        quittingWhenAsked = owner && owner->LQUITING;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A prayer-manager-like child: takes the whole font state, no change code.
class PrayerChild : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *OSELEDIT MEMBER OSELEDIT)
public:
    QObject *OSELEDIT = nullptr;
    int calls = 0;
    Q_INVOKABLE void RTFSETFONT(QObject *) { ++calls; }
};

// A child that has a command of the shell's own name: the active child comes first.
class GreedyChild : public QWidget
{
    Q_OBJECT
public:
    int quickHelps = 0;
    Q_INVOKABLE void OPENQUICKHELP() { ++quickHelps; }
};

// A child that keeps a command table: its rows run before its Qt methods, and say how
// the toolbar shows its buttons.
class TableChild : public QWidget, public platform::gui::CommandSource
{
    Q_OBJECT
public:
    static constexpr int kFlipSave = 977; // an id of the child's own, registered nowhere
    QStringList ran;
    bool canSave = true;
    bool bold = true;
    platform::gui::CommandTable table;

    TableChild()
    {
        platform::gui::Command save;
        save.name = QStringLiteral("SAVE");
        save.id = IDT_SAVE;
        save.handler = [this] { ran << QStringLiteral("row SAVE"); };
        save.enabled = [this] { return canSave; };
        table.add(save);
        platform::gui::Command fontBold;
        fontBold.name = QStringLiteral("FONTBOLD");
        fontBold.id = IDT_FONTBOLD;
        fontBold.handler = [this] { bold = !bold; };
        fontBold.checked = [this] { return bold; };
        table.add(fontBold);
        platform::gui::Command flip;
        flip.name = QStringLiteral("FLIPSAVE");
        flip.id = kFlipSave;
        flip.handler = [this] { canSave = !canSave; };
        table.add(flip);
    }
    const platform::gui::CommandTable &commandTable() const override { return table; }
    Q_INVOKABLE void SAVE() { ran << QStringLiteral("method SAVE"); }
};

// A class created by name, as the About item does.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *owner) : QWidget(owner, Qt::Window) { ++created; }
    static inline int created = 0;
};

class TestShellWindow : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

    EditorChild *addEditor(STANDARDSHELLWINDOW &shell, bool track = true)
    {
        auto *child = new EditorChild;
        child->owner = &shell;
        QMdiSubWindow *frame = shell.addChildWindow(child, track);
        frame->show();
        shell.mdiArea()->setActiveSubWindow(frame);
        return child;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture_.useOwnFolder());
    }

    void startSettings()
    {
        QCOMPARE(platform::GetDefault(), QDir(fixture_.folder()).absolutePath() + QLatin1Char('/'));
        QCOMPARE(platform::VOGetPath(), platform::GetDefault());
        QVERIFY(platform::SetCentury());
        QCOMPARE(platform::SetEpoch(), 2000);
        QVERIFY(platform::SetDeleted());
    }

    void constructedState()
    {
        auto shell = fixture_.window(QSize());
        const QString version = productVersion();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d\\.\\d{4}$")).match(version).hasMatch());
        QCOMPARE(shell->CVER, QStringLiteral(" - (Version %1)").arg(version));
        QCOMPARE(shell->windowTitle(), QStringLiteral("Vellora Pro - (Version %1)").arg(version));
        QVERIFY(!shell->windowIcon().isNull());
        QCOMPARE(shell->helpFile(), platform::GetDefault() + QStringLiteral("vlhelp.chm"));
        QVERIFY(shell->STATUSBAR()->showsTime());

        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(!shell->LQUITING);
        QVERIFY(!shell->L8X10);
        QCOMPARE(shell->fontState().NPTS, 0);
        QVERIFY(shell->fontState().SFACE.isEmpty());
        QVERIFY(!shell->OACTIVE && !shell->OFONTSHOW);

        // The start-up rebuild left a menu without the placeholder, the toolbar commands
        // registered, and a hidden toolbar with both boxes.
        STANDARDSHELLMENU *menu = shell->menu();
        QVERIFY(menu);
        QVERIFY(!menu->item(IDM_RECENT_PLACEHOLDER));
        QVERIFY(menu->submenu(IDM_RECENT_SELECTIONS)->actions().isEmpty());
        for (const ToolbarCommand &c : toolbarCommands())
            QCOMPARE(menu->hyperLabel(c.id).name(), QString::fromLatin1(c.command));
        QCOMPARE(menu->hyperLabel(IDT_SELECTPRAYER).description(), QStringLiteral("Select a Prayer"));
        QVERIFY(shell->TOOLBAR());
        QVERIFY(shell->TOOLBAR()->isHidden());
        QVERIFY(shell->O_FACECB && shell->O_SIZECB);

        // A highlighted item's description shows in the shell's status bar, an item
        // without one clears it.
        menu->item(IDM_FILEEXIT)->showStatusText(menu);
        QCOMPARE(shell->STATUSBAR()->currentMessage(), QStringLiteral("End of application"));
        menu->item(IDM_UTILITIES)->showStatusText(menu);
        QCOMPARE(shell->STATUSBAR()->currentMessage(), QStringLiteral("Arrange child windows"));
        menu->item(IDM_OPENVELLORAS4)->showStatusText(menu);
        QVERIFY(shell->STATUSBAR()->currentMessage().isEmpty());

        // An editor's message (the selected object's place) shows the same way; the
        // mode line stays the permanent text beneath it.
        shell->setStatusText(QStringLiteral("SELECT MODE - Click '?' for options"));
        shell->setMessageText(QStringLiteral("Position:   50,100  Size:   60,40"));
        QCOMPARE(shell->STATUSBAR()->currentMessage(), QStringLiteral("Position:   50,100  Size:   60,40"));
        QCOMPARE(shell->STATUSBAR()->permanentText(), QStringLiteral("SELECT MODE - Click '?' for options"));
    }

    void dispatchGoesToChildShellOrClass()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        QCOMPARE(shell->activeChild(), editor);

        // A toolbar command the editor has.
        QCOMPARE(shell->dispatchCommandId(IDT_SAVE), STANDARDSHELLWINDOW::Dispatch::Child);
        QCOMPARE(editor->ran, QStringList{QStringLiteral("SAVE")});

        // A command only the shell has: Quick Help reaches the window activated last.
        shell->OACTIVE = editor;
        QCOMPARE(shell->dispatchCommandId(IDT_OPENQUICKHELP), STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(editor->quickHelpShell, shell.get());

        // A name that is a class: a new instance owned by the shell, shown.
        AboutWindow::created = 0;
        registerClass(QStringLiteral("HELPABOUT"), [](QWidget *owner) { return new AboutWindow(owner); });
        shell->menu()->item(IDM_HELPABOUT)->trigger();
        QCOMPARE(AboutWindow::created, 1);
        const auto abouts = shell->findChildren<AboutWindow *>();
        QCOMPARE(abouts.size(), 1);
        QVERIFY(abouts[0]->isVisible());
        QCOMPARE(shell->dispatchCommand(QStringLiteral("HELPABOUT")), STANDARDSHELLWINDOW::Dispatch::Class);
        QCOMPARE(AboutWindow::created, 2);
        registerClass(QStringLiteral("HELPABOUT"), {});

        // Unknown names, and commands whose windows do not exist yet, do nothing.
        QCOMPARE(shell->dispatchCommand(QStringLiteral("NOSUCHTHING")), STANDARDSHELLWINDOW::Dispatch::None);
        QCOMPARE(shell->dispatchCommand(QStringLiteral("HELPABOUT")), STANDARDSHELLWINDOW::Dispatch::None);
        QCOMPARE(shell->dispatchCommandId(IDM_OPENREFCAL), STANDARDSHELLWINDOW::Dispatch::Shell);
        // Signals and Qt's own slots are no commands.
        QCOMPARE(shell->dispatchCommand(QStringLiteral("ended")), STANDARDSHELLWINDOW::Dispatch::None);
    }

    void activeChildComesFirst()
    {
        auto shell = fixture_.window(QSize());
        auto *greedy = new GreedyChild;
        QMdiSubWindow *frame = shell->addChildWindow(greedy, true);
        frame->show();
        shell->mdiArea()->setActiveSubWindow(frame);
        QCOMPARE(shell->dispatchCommandId(IDT_OPENQUICKHELP), STANDARDSHELLWINDOW::Dispatch::Child);
        QCOMPARE(greedy->quickHelps, 1);
    }

    // The active child's rows run by name and by id, and the toolbar shows them after
    // its activation, after each command and when the child says its state changed; a
    // button the child has no row for is off, unless the shell has a row for it.
    void childRowsDecideTheToolbar()
    {
        auto shell = fixture_.window(QSize());
        MYTOOLBAR *bar = shell->TOOLBAR();
        const QString format = QStringLiteral("SUBTOOLBAR");
        bar->DISABLEITEM(IDT_OPENQUICKHELP, format);
        bar->PRESSITEM(IDT_FONTITALIC, format);
        auto *child = new TableChild;
        QMdiSubWindow *frame = shell->addChildWindow(child, true);
        frame->show();
        shell->mdiArea()->setActiveSubWindow(frame);
        QCOMPARE(shell->activeChild(), child);

        const auto shows = [&](int id, const QString &band, bool enabled, bool pressed) {
            return bar->isItemEnabled(id, band) == enabled && bar->ISPRESSED(id, band) == pressed;
        };
        QVERIFY(shows(IDT_SAVE, QString(), true, false));
        QVERIFY(shows(IDT_PRINTIT, QString(), false, false));
        QVERIFY(shows(IDT_OPENQUICKHELP, format, true, false)); // the shell's row
        QVERIFY(shows(IDT_FONTBOLD, format, true, true));
        QVERIFY(shows(IDT_FONTITALIC, format, false, false)); // no row; the font state: not italic

        QCOMPARE(shell->dispatchCommandId(IDT_SAVE), STANDARDSHELLWINDOW::Dispatch::Child);
        QCOMPARE(child->ran, QStringList{QStringLiteral("row SAVE")});
        QCOMPARE(shell->dispatchCommandId(TableChild::kFlipSave), STANDARDSHELLWINDOW::Dispatch::Child);
        QVERIFY(shows(IDT_SAVE, QString(), false, false));
        QCOMPARE(shell->dispatchCommand(QStringLiteral("fontbold")), STANDARDSHELLWINDOW::Dispatch::Child);
        QVERIFY(shows(IDT_FONTBOLD, format, true, false));

        // A change the child makes on its own shows once it says so.
        child->canSave = true;
        child->bold = true;
        QVERIFY(shows(IDT_SAVE, QString(), false, false));
        shell->commandStateChanged();
        QVERIFY(shows(IDT_SAVE, QString(), true, false));
        QVERIFY(shows(IDT_FONTBOLD, format, true, true));
    }

    // The shell's rows are the commands its menu registers, under the same ids and
    // captions, and each runs from its item.
    void shellRowsMatchTheMenu()
    {
        auto shell = fixture_.window(QSize());
        STANDARDSHELLMENU *menu = shell->menu();
        int described = 0;
        for (const platform::gui::Command &row : shell->commandTable().rows()) {
            QVERIFY2(row.handler, qPrintable(row.name));
            // The Recent items are registered once their selections are filled.
            if (row.id == 0 || !menu->isRegistered(row.id))
                continue;
            QCOMPARE(menu->hyperLabel(row.id).name(), row.name);
            if (const QAction *item = menu->item(row.id)) {
                QCOMPARE(row.label, item->text());
                QCOMPARE(row.description, menu->hyperLabel(row.id).description());
                ++described;
            }
        }
        QVERIFY(described > 20);
        for (const QString &name : {QStringLiteral("WEB11"), QStringLiteral("FILEOPEN"), QStringLiteral("OPENITEM5")})
            QVERIFY2(shell->commandTable().contains(name), qPrintable(name));
        QCOMPARE(shell->commandTable().find(QStringLiteral("FILEEXIT"))->key, QKeySequence(Qt::ALT | Qt::Key_F4));
        QCOMPARE(shell->commandTable().find(QStringLiteral("QUICKHELPKEY"))->key, QKeySequence(Qt::Key_F1));
    }

    void toolbarButtonRunsItsCommand()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        QAction *bold = shell->TOOLBAR()->item(IDT_FONTBOLD, QStringLiteral("SUBTOOLBAR"));
        QVERIFY(bold);
        bold->trigger();
        QCOMPARE(editor->ran, QStringList{QStringLiteral("FONTBOLD")});
        // The click sends the command; the pressed state stays the program's.
        QVERIFY(!shell->TOOLBAR()->ISPRESSED(IDT_FONTBOLD, QStringLiteral("SUBTOOLBAR")));
    }

    void exitWithRefusingChildStaysOpen_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Exit item") << 0;
        QTest::newRow("Alt+F4 accelerator") << 1;
        QTest::newRow("close box") << 2;
    }
    void exitWithRefusingChildStaysOpen()
    {
        QFETCH(int, way);
        auto shell = fixture_.window(QSize());
        QSignalSpy ended(shell.get(), &STANDARDSHELLWINDOW::ended);
        EditorChild *saved = addEditor(*shell, false);
        EditorChild *unsaved = addEditor(*shell);
        unsaved->refuse = true;
        QPointer<EditorChild> watchUnsaved(unsaved);
        const auto exit = [&] {
            if (way == 0)
                shell->menu()->item(IDM_FILEEXIT)->trigger();
            else if (way == 1)
                shell->menu()->acceleratorActions().at(0)->trigger();
            else
                shell->close();
        };

        exit();
        QVERIFY(unsaved->quittingWhenAsked); // the child knew the program was quitting
        QVERIFY(!shell->hasEnded());
        QCOMPARE(ended.size(), 0);
        QVERIFY(shell->isVisible());
        QVERIFY(!shell->LQUITING);
        QVERIFY(watchUnsaved && watchUnsaved->isVisible());
        Q_UNUSED(saved);

        // Once the child agrees, the same way ends the shell.
        unsaved->refuse = false;
        exit();
        QVERIFY(shell->hasEnded());
        QCOMPARE(ended.size(), 1);
        QVERIFY(!shell->isVisible());
        QVERIFY(shell->LQUITING);
        QVERIFY(shell->mdiArea()->subWindowList().isEmpty() || !shell->mdiArea()->subWindowList().first()->isVisible());
        // A second exit (the close that the end request brings) changes nothing.
        shell->FILEEXIT();
        QCOMPARE(ended.size(), 1);
    }

    void removeChildKeepsOrderAndHidesToolbar()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *first = addEditor(*shell);
        EditorChild *second = addEditor(*shell);
        EditorChild *third = addEditor(*shell);
        EditorChild *untracked = addEditor(*shell, false);
        shell->TOOLBAR()->show();

        shell->REMOVECHILD(second);
        QCOMPARE(shell->childWindows(), (QList<QObject *>{first, third}));
        QVERIFY(shell->TOOLBAR()->isVisible());

        shell->REMOVECHILD(untracked); // not in the list: nothing leaves it
        QCOMPARE(shell->childWindows(), (QList<QObject *>{first, third}));
        QVERIFY(shell->TOOLBAR()->isVisible());

        shell->REMOVECHILD(first);
        shell->REMOVECHILD(third);
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(shell->TOOLBAR()->isHidden());

        // The untracked editor going later still hides the toolbar on an empty list.
        shell->TOOLBAR()->show();
        shell->REMOVECHILD(untracked);
        QVERIFY(shell->TOOLBAR()->isHidden());
    }

    void closeAllEndsWithEveryChild()
    {
        auto shell = fixture_.window(QSize());
        QList<QPointer<EditorChild>> children;
        for (int i = 0; i < 4; ++i) {
            EditorChild *child = addEditor(*shell);
            child->removeOnDestroy = i % 2 == 0; // two forget to leave the list
            children << child;
        }
        shell->TOOLBAR()->show();
        shell->CLOSEALL();
        for (const auto &child : children)
            QVERIFY(!child);
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(shell->TOOLBAR()->isHidden());
        shell->CLOSEALL(); // nothing left: returns at once
    }

    void activeWindowEmptiesWhenItGoes()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        auto *rich = new RICHEDIT20;
        rich->setParent(editor);
        editor->OSELEDIT = rich;
        shell->OACTIVE = editor;
        shell->CHECKFONT(4);
        QCOMPARE(editor->fontCodes, QList<int>{4});

        delete shell->mdiArea()->subWindowList().first();
        QVERIFY(!shell->OACTIVE);
        shell->CHECKFONT(4);   // reaches nothing
        shell->OPENQUICKHELP(); // reaches nothing
    }

    void checkFontHandsOnToRichTextOnly()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        QTextEdit plain;
        objects::DECONTROL rotatable(nullptr, 3301, QRect(0, 0, 20, 60));
        RICHEDIT20 rich;
        objects::MULTIRICH field(nullptr, 4001, QRect(0, 0, 100, 60));

        shell->CHECKFONT(1); // nothing activated yet
        shell->OACTIVE = editor;
        editor->OSELEDIT = &rotatable; // the change stays in the state
        shell->CHECKFONT(4);
        editor->OSELEDIT = &plain;
        shell->CHECKFONT(4);
        editor->OSELEDIT = nullptr;
        shell->CHECKFONT(4);
        QVERIFY(editor->fontCodes.isEmpty());
        editor->OSELEDIT = &rich;
        shell->CHECKFONT(1);
        shell->CHECKFONT(6);
        editor->OSELEDIT = &field; // the card's rich-text field is one too
        shell->CHECKFONT(2);
        QCOMPARE(editor->fontCodes, (QList<int>{1, 6, 2}));

        PrayerChild prayers;
        prayers.OSELEDIT = &rich;
        shell->OACTIVE = &prayers;
        shell->CHECKFONT();
        QCOMPARE(prayers.calls, 1);
    }

    void menuRebuildWithRecentItems()
    {
        auto shell = fixture_.window(QSize());
        QPointer<STANDARDSHELLMENU> oldMenu = shell->menu();
        QPointer<MYTOOLBAR> oldBar = shell->TOOLBAR();
        shell->fontState().NPTS = 14;
        shell->fontState().SFACE = QStringLiteral("Liberation Serif");

        upkeep::RecentList recent;
        recent[0] = {QStringLiteral("PC03"), QStringLiteral("Rose garden").leftJustified(40)};
        recent[1] = {QStringLiteral("GM01"), QStringLiteral("  Stone").leftJustified(40)};
        recent[2] = {QStringLiteral("PC01"), QStringLiteral("Rose garden").leftJustified(40)};
        shell->installMenu(recent);
        shell->buildFormatToolbar();

        STANDARDSHELLMENU *menu = shell->menu();
        QVERIFY(menu != oldMenu);
        QCOMPARE(shell->menuBar(), menu);
        const QList<QAction *> items = menu->submenu(IDM_RECENT_SELECTIONS)->actions();
        QCOMPARE(items.size(), 3);
        const QStringList captions = {QStringLiteral("Prayer Card - Rose garden"), QStringLiteral("Stone"),
                                      QStringLiteral("Prayer Card - Rose garden")};
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(items[n - 1], menu->item(IDM_RECENT_FIRST + n - 1));
            QCOMPARE(items[n - 1]->text(), captions[n - 1]);
            QVERIFY(items[n - 1]->isEnabled());
            QCOMPARE(menu->hyperLabel(IDM_RECENT_FIRST + n - 1).name(), QStringLiteral("OPENITEM%1").arg(n));
            QCOMPARE(menu->hyperLabel(IDM_RECENT_FIRST + n - 1).description(), captions[n - 1]);
        }
        QVERIFY(!menu->item(IDM_RECENT_FIRST + 3) && !menu->item(IDM_RECENT_PLACEHOLDER));
        // The new menu's keys work, the old ones are gone with their menu.
        QCOMPARE(shell->actions(), menu->acceleratorActions());

        // A new toolbar with new boxes, hidden; the font state survives.
        QVERIFY(shell->TOOLBAR() != oldBar);
        QVERIFY(shell->TOOLBAR()->isHidden());
        QCOMPARE(shell->fontState().NPTS, 14);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldMenu && !oldBar);
    }

    void toolbarLayout()
    {
        auto shell = fixture_.window(QSize());
        MYTOOLBAR *bar = shell->TOOLBAR();
        QCOMPARE(bar->bandNames(), (QStringList{QStringLiteral("MAINTOOLBAR"), QStringLiteral("FNAME"),
                                                QStringLiteral("FSIZE"), QStringLiteral("SUBTOOLBAR")}));
        const auto layout = [bar](const QString &band) {
            QList<int> ids;
            QStringList tips;
            for (QAction *a : bar->namedToolBar(band)->actions()) {
                ids << (a->isSeparator() ? 0 : a->data().toInt());
                if (!a->isSeparator()) {
                    tips << a->toolTip();
                    if (a->icon().isNull())
                        tips << QStringLiteral("no picture");
                }
            }
            return std::make_pair(ids, tips);
        };
        const auto main = layout(QStringLiteral("MAINTOOLBAR"));
        QCOMPARE(main.first, (QList<int>{0, IDT_SAVE, IDT_PRINTIT, 0, IDT_EDITLAYOUT, IDT_EDITFORM, IDT_EDITBACK,
                                         IDT_FORMVIEW, IDT_SELECTPRAYER, 0}));
        QCOMPARE(main.second, (QStringList{"Save Changes", "Print", "Select object", "Edit Text", "Select background",
                                           "Preview", "Select Prayer"}));
        const auto format = layout(QStringLiteral("SUBTOOLBAR"));
        QCOMPARE(format.first, (QList<int>{0, IDT_FONTCOLOR, IDT_FONTBOLD, IDT_FONTITALIC, IDT_FONTUNDERLINE, 0, IDT_TEXTLEFT,
                                           IDT_TEXTCENTER, IDT_TEXTRIGHT, IDT_TEXTJUSTIFY, IDT_OPENQUICKHELP}));
        QCOMPARE(format.second, (QStringList{"Color", "Bold", "Italic", "Underline", "Left Align Text", "Center Text",
                                             "Right Align Text", "Justify Text", "Quick Help"}));
        QCOMPARE(bar->item(IDT_SELECTPRAYER)->property("buttonId").toInt(), 134);
        QCOMPARE(bar->item(IDT_SELECTPRAYER)->text(), QStringLiteral("Prayers"));
        QCOMPARE(bar->item(IDT_EDITLAYOUT)->property("buttonId").toInt(), 136);

        QCOMPARE(shell->O_FACECB->toolTip(), QStringLiteral("Font name"));
        QCOMPARE(shell->O_SIZECB->toolTip(), QStringLiteral("Font size"));
        QCOMPARE(shell->O_FACECB->controlId(), 4711);
        QCOMPARE(shell->O_SIZECB->controlId(), 4712);
        QStringList sizes;
        for (int i = 0; i < shell->O_SIZECB->count(); ++i)
            sizes << shell->O_SIZECB->itemText(i);
        QCOMPARE(sizes, fontSizeList());
        QCOMPARE(sizes.size(), 26);
        QCOMPARE(sizes.first(), QStringLiteral("5"));
        QCOMPARE(sizes.last(), QStringLiteral("72"));
    }

    // The rich-text field under the caret shows its format on the toolbar.
    void fieldFormatReachesTheToolbar()
    {
        auto shell = fixture_.window(QSize());
        shell->buildFormatToolbar();
        objects::MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\qc\\f0\\fs28\\b Bold\\par}"));
        QTextCursor c(field.document());
        c.setPosition(2);
        field.setTextCursor(c);
        field.FORMATNOTIFY();
        QCOMPARE(shell->fontState().SFACE.trimmed(), QStringLiteral("Arial"));
        QCOMPARE(shell->fontState().NPTS, 14);
        QVERIFY(shell->fontState().LBOLD);
        QVERIFY(!shell->fontState().LITALIC);
        QCOMPARE(shell->fontState().NALIGN, 3);
        QCOMPARE(shell->O_SIZECB->currentText().trimmed(), QStringLiteral("14"));
        shell.reset();
        QVERIFY(!objects::fontStateHostHook()); // a closed shell is told nothing more
    }

    // The face box offers the installed font list the shell builds at start.
    void installedFontList()
    {
        auto shell = fixture_.window(QSize());
        QStringList inBox;
        for (int i = 0; i < shell->O_FACECB->count(); ++i)
            inBox << shell->O_FACECB->itemText(i);
        QVERIFY(!inBox.isEmpty());
        QCOMPARE(inBox, objects::installedFontList());
    }

    void sizeRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::newRow("list entry") << "14" << 14;
        QTest::newRow("not in the list") << "19" << 19;
        QTest::newRow("blanks around") << " 8 " << 8;
        QTest::newRow("smallest") << "1" << 1;
        QTest::newRow("largest") << "1638" << 1638;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too large") << "1639" << 0;
        QTest::newRow("huge") << "99999" << 0;
        QTest::newRow("fraction") << "12.5" << 0;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("exponent") << "1e2" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void sizeRule()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(parseFontSize(text).value_or(0), expected);

        // Typed into the box and confirmed with Enter.
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        RICHEDIT20 rich;
        editor->OSELEDIT = &rich;
        shell->OACTIVE = editor;
        shell->TOOLBAR()->show();
        shell->fontState().NPTS = 12;
        shell->SETFONTINFO();
        CBSPECIALSIZE *box = shell->O_SIZECB;
        box->lineEdit()->setText(text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        if (expected) {
            QCOMPARE(shell->fontState().NPTS, expected);
            QCOMPARE(editor->fontCodes, QList<int>{2});
        } else {
            QCOMPARE(shell->fontState().NPTS, 12);
            QVERIFY(editor->fontCodes.isEmpty());
            QCOMPARE(box->currentText(), QStringLiteral("12"));
        }
    }

    void choosingFromTheLists()
    {
        auto shell = fixture_.window(QSize());
        EditorChild *editor = addEditor(*shell);
        RICHEDIT20 rich;
        editor->OSELEDIT = &rich;
        shell->OACTIVE = editor;
        CBSPECIAL *face = shell->O_FACECB;
        CBSPECIALSIZE *size = shell->O_SIZECB;
        QVERIFY(face->count() > 0);

        // Until the font state is shown the boxes name nothing; a size chosen then keeps
        // the face in force.
        QCOMPARE(face->currentIndex(), -1);
        QVERIFY(face->currentText().isEmpty() && size->currentText().isEmpty());
        shell->fontState().SFACE = QStringLiteral("Liberation Sans");
        size->setCurrentIndex(size->findText(QStringLiteral("10")));
        emit size->activated(size->currentIndex());
        QCOMPARE(shell->fontState().SFACE, QStringLiteral("Liberation Sans"));
        QCOMPARE(shell->fontState().NPTS, 10);
        QCOMPARE(editor->fontCodes, QList<int>{2});
        editor->fontCodes.clear();

        // A face chosen: the face applied, and the size box's value recorded too.
        size->setCurrentIndex(size->findText(QStringLiteral("24")));
        face->setCurrentIndex(0);
        emit face->activated(0);
        QCOMPARE(shell->fontState().SFACE, face->itemText(0).trimmed());
        QCOMPARE(shell->fontState().NPTS, 24);
        QCOMPARE(editor->fontCodes, QList<int>{1});
        QCOMPARE(face->lineEdit()->cursorPosition(), 0);

        // A size chosen: only the size applied.
        size->setCurrentIndex(size->findText(QStringLiteral("9")));
        emit size->activated(size->currentIndex());
        QCOMPARE(shell->fontState().NPTS, 9);
        QCOMPARE(editor->fontCodes, (QList<int>{1, 2}));

        // A face typed in another case, without its padding, picks the list's entry.
        const QString entry = face->itemText(face->count() - 1);
        face->lineEdit()->setText(entry.trimmed().toLower());
        QTest::keyClick(face->lineEdit(), Qt::Key_Return);
        QCOMPARE(face->currentIndex(), face->count() - 1);
        QCOMPARE(shell->fontState().SFACE, entry.trimmed());
        QCOMPARE(editor->fontCodes, (QList<int>{1, 2, 1}));
    }

    void fontInfoShowsTheState_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12") << 12 << "12";
        QTest::newRow("8") << 8 << "8";
        QTest::newRow("19, not in the list") << 19 << "19";
        QTest::newRow("100 and more") << 144 << "144";
        QTest::newRow("largest") << 1638 << "1638";
    }
    void fontInfoShowsTheState()
    {
        QFETCH(int, points);
        QFETCH(QString, shown);
        auto shell = fixture_.window(QSize());
        const QString entry = shell->O_FACECB->itemText(1);
        shell->fontState().NPTS = points;
        shell->fontState().SFACE = entry.trimmed();
        shell->fontState().LBOLD = true;
        shell->fontState().LITALIC = false;
        shell->fontState().LUNDERLINE = true;
        shell->SETFONTINFO();
        QCOMPARE(shell->O_SIZECB->currentText(), shown);
        QCOMPARE(shell->O_FACECB->currentIndex(), 1);
        QCOMPARE(shell->O_FACECB->currentText(), entry);
        // Shown from the start of the name, not scrolled to the padding.
        QCOMPARE(shell->O_FACECB->lineEdit()->cursorPosition(), 0);
        const QString band = QStringLiteral("SUBTOOLBAR");
        QVERIFY(shell->TOOLBAR()->ISPRESSED(IDT_FONTBOLD, band));
        QVERIFY(!shell->TOOLBAR()->ISPRESSED(IDT_FONTITALIC, band));
        QVERIFY(shell->TOOLBAR()->ISPRESSED(IDT_FONTUNDERLINE, band));
        shell->fontState().LBOLD = false;
        shell->SETFONTINFO();
        QVERIFY(!shell->TOOLBAR()->ISPRESSED(IDT_FONTBOLD, band));
    }

    void alignmentButtons_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("pressed"); // 0: none
        QTest::newRow("left") << 1 << int(IDT_TEXTLEFT);
        QTest::newRow("right") << 2 << int(IDT_TEXTRIGHT);
        QTest::newRow("centre") << 3 << int(IDT_TEXTCENTER);
        QTest::newRow("justify") << 4 << int(IDT_TEXTJUSTIFY);
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("other") << 7 << 0;
    }
    void alignmentButtons()
    {
        QFETCH(int, align);
        QFETCH(int, pressed);
        auto shell = fixture_.window(QSize());
        const QString band = QStringLiteral("SUBTOOLBAR");
        // Start from every button pressed so each release shows.
        for (int id : {IDT_TEXTLEFT, IDT_TEXTCENTER, IDT_TEXTRIGHT, IDT_TEXTJUSTIFY})
            shell->TOOLBAR()->PRESSITEM(id, band);
        shell->fontState().NALIGN = align;
        shell->SETALIGNMENT();
        for (int id : {IDT_TEXTLEFT, IDT_TEXTCENTER, IDT_TEXTRIGHT, IDT_TEXTJUSTIFY})
            QCOMPARE(shell->TOOLBAR()->ISPRESSED(id, band), id == pressed);
    }

    void fontSampleFollowsTheLists()
    {
        auto shell = fixture_.window(QSize());
        shell->TOOLBAR()->show();
        shell->fontState().SFACE = QStringLiteral("Liberation Sans");
        shell->fontState().NPTS = 20;
        shell->fontState().LITALIC = true;
        CBSPECIAL *face = shell->O_FACECB;
        MYTOOLBAR *bar = shell->TOOLBAR();

        face->showPopup();
        QPointer<FONTSAMPLE> sample = shell->OFONTSHOW;
        QVERIFY(sample);
        QVERIFY(sample->isVisible());
        QCOMPARE(sample->pos(), bar->samplePoint(face));
        // The open list shows the longest name whole, and the sample stands beside it.
        int longest = 0;
        for (int i = 0; i < face->count(); ++i)
            longest = qMax(longest, face->view()->fontMetrics().horizontalAdvance(face->itemText(i).trimmed()));
        QVERIFY(face->view()->width() > longest);
        QVERIFY(face->view()->textElideMode() == Qt::ElideNone);
        QVERIFY(bar->samplePoint(face).x() >= face->mapTo(shell.get(), QPoint(face->view()->width(), 0)).x());
        QCOMPARE(sample->sampleText(), QStringLiteral("AaBbCc..."));
        QCOMPARE(sample->sampleFont().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(sample->sampleFont().pointSize(), 20);
        QVERIFY(sample->sampleFont().italic());
        // Just below the toolbar, at the box's right end.
        QCOMPARE(bar->samplePoint(face).y(), bar->mapTo(shell.get(), QPoint(0, bar->height())).y());

        // Browsing the list previews the highlighted face at the current size.
        const int other = face->count() > 1 ? 1 : 0;
        emit face->highlighted(other);
        QCOMPARE(shell->OFONTSHOW, sample); // reused
        QCOMPARE(sample->sampleFont().family(), face->itemText(other).trimmed());
        QCOMPARE(sample->sampleFont().pointSize(), 20);

        face->hidePopup();
        QVERIFY(!shell->OFONTSHOW);
        QVERIFY(!sample);

        // The size box previews the current face at the highlighted size; a new sample.
        CBSPECIALSIZE *size = shell->O_SIZECB;
        size->showPopup();
        QVERIFY(shell->OFONTSHOW);
        emit size->highlighted(size->findText(QStringLiteral("48")));
        QCOMPARE(shell->OFONTSHOW->sampleFont().pointSize(), 48);
        QCOMPARE(shell->OFONTSHOW->sampleFont().family(), QStringLiteral("Liberation Sans"));
        size->hidePopup();
        QVERIFY(!shell->OFONTSHOW);
        QCOMPARE(shell->fontState().NPTS, 20); // closing without a choice changes nothing
    }

    // The start routine: settings from the current folder, the shell built, kept in the
    // global, shown, and the message loop run until the shell ends.
    void startRunsUntilTheShellEnds()
    {
        QTemporaryDir started;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(started.path()));
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            STANDARDSHELLWINDOW *shell = mainShell();
            seen = shell && shell->isVisible() && shell->windowTitle().startsWith(QStringLiteral("Vellora Pro"));
            if (shell)
                shell->FILEEXIT();
        });
        APP app;
        const int code = app.START();
        QDir::setCurrent(before);
        QVERIFY(seen);
        QCOMPARE(code, 0);
        QVERIFY(!QApplication::windowIcon().isNull()); // child windows carry the program icon
        QVERIFY(!mainShell());
        QCOMPARE(platform::GetDefault(), QDir(started.path()).canonicalPath() + QLatin1Char('/'));
        fixture_.useOwnFolder();
    }

    // The shell's printer set-up opens on the program's printer, where the print jobs
    // print: a PDF file shows as the file; cancelled, it stays.
    void printerSetupShowsTheProgramsPrinter()
    {
        auto shell = fixture_.window(QSize());
        testsupport::KeepProgramPrinter keep;
        QPrinter &shared = printing::sharedPrinter();
        const QString pdf = QDir(fixture_.folder()).filePath(QStringLiteral("cards.pdf"));
        printing::applyPrinterChoice({QString(), pdf}, shared);
        {
            QWidget *owner = nullptr;
            QPrinter *device = nullptr;
            const platform::ScopedHook hook(printing::printerSetupHook(), [&](QWidget *w, QPrinter &p) {
                owner = w;
                device = &p;
            });
            shell->FILEPRINTERSETUP();
            QCOMPARE(owner, shell.get());
            QCOMPARE(device, &shared);
        }
        testsupport::PrintSetupScript setup([](QPrintDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Print Setup"));
            testsupport::pressCancel(d);
        });
        shell->FILEPRINTERSETUP();
        QCOMPARE(setup.opened, 1);
        QCOMPARE(setup.shown.printer, testsupport::printToFileLabel());
        QCOMPARE(setup.shown.file, pdf);
        QCOMPARE(printing::printerChoiceOf(shared), (printing::PrinterChoice{QString(), pdf}));
    }
};

QTEST_MAIN(TestShellWindow)
#include "test_shellwindow.moc"
