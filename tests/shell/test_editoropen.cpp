// Card editors opened by the shell over real tables: the sheet commands open one with
// the layout picker and track it, the recent items open the saved layout directly, the
// shell's toolbar, status line, recent items and child list follow the editors, an
// editor of a sheet selection offers the picker again when it closes, Exit stays
// open while an editor refuses to close, and the mode buttons set the shared toolbar
// for the active editor.
#include "data/DataServer.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "editor/DialogDriver.h"
#include "editor/LastOpened.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutPicker.h"
#include "card/ObjectDescriptor.h"
#include "editor/Velloras.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/RecentSelections.h"
#include "support_opened.h"
#include "support_program.h"
#include "support_seams.h"
#include "support_shell.h"
#include "TestTables.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <functional>
#include <map>

using editor::VELLORAS;
using platform::Value;
using shell::STANDARDSHELLWINDOW;
using shelltest::editorsOf;
using shelltest::holdLayout;
using shelltest::settle;
using testsupport::BoxScript;

namespace {

const QString kLock = QStringLiteral("Network lock unattainable");
const QString kSaveQuestion = QStringLiteral("Changes to Prayer Cards");
const QString kPreviewLine = QStringLiteral("PREVIEW MODE - Click '?' for options");

struct Layout
{
    const char *foid;
    const char *name;
    const char *stamp; // DSTAMP + TSTAMP
};

// Newest first in the Recent selections: Delta, Beta, Alpha.
const Layout kLayouts[] = {
    {"PC01", "Alpha", "2024010110:00:00"},
    {"PC03", "Beta", "2024010210:00:00"},
    {"PC04", "Delta", "2024010310:00:00"},
};

// A data folder of its own: formats.dbf with PC01 to PC04 and layout.dbf with the three
// layouts above, each with one rotatable text field.
struct DataFolder
{
    QTemporaryDir dir;
    QString oldDefault = platform::GetDefault();

    DataFolder()
    {
        shell::applyStartSettings(dir.path());
        data::setNetworkDataFolder(QString());
        const QString formats = dir.filePath(QStringLiteral("formats.dbf"));
        data::FORMATS::createTable(formats);
        platform::db::WorkArea a;
        a.open(formats, false, false);
        for (const char *foid : {"PC01", "PC02", "PC03", "PC04"}) {
            a.append();
            a.fieldPut(u"FOID", QString::fromLatin1(foid));
            a.fieldPut(u"FODE", QStringLiteral("Format ") + QString::fromLatin1(foid));
            a.fieldPut(u"SHIG", 408);
            a.fieldPut(u"SWID", 240);
            a.fieldPut(u"NSUB", 8);
        }
        a.close();
        data::LAYOUTS::createTable(dir.filePath(QStringLiteral("layout.dbf")));
        data::LAYOUTS server;
        for (const Layout &l : kLayouts) {
            server.APPEND();
            server.FOID(QString::fromLatin1(l.foid));
            server.LODE(QString::fromLatin1(l.name));
            for (int n = 1; n <= 42; ++n)
                server.FIELDPUT(QStringLiteral("OB%1").arg(n), QString(80, QLatin1Char(' ')));
            server.FIELDPUT(QStringLiteral("OB1"), card::ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text());
            server.FIELDPUT(QStringLiteral("OT1"), QStringLiteral("text of ") + QString::fromLatin1(l.name));
            const QString stamp = QString::fromLatin1(l.stamp);
            server.DSTAMP(stamp.left(8));
            server.TSTAMP(stamp.mid(8));
        }
        server.COMMIT();
        server.CLOSE();
    }
    ~DataFolder()
    {
        platform::db::DBCLOSEALL();
        platform::SetDefault(oldDefault);
    }
};

// Whether another workstation could lock the layout now.
bool lockableElsewhere(const QString &format, const QString &name)
{
    data::LAYOUTS other;
    if (!other.locateLayout(format, name))
        return false;
    const bool locked = other.RLOCK();
    other.CLOSE();
    return locked;
}

// Works the editor's dialogs as a user would. Pickers: each is recorded with its format
// and preselection, then handled by the next action queued (Cancel when none is left).
struct Dialogs
{
    struct Picker
    {
        QString format;
        QString selected;
    };
    std::vector<Picker> pickers;
    std::deque<std::function<void(editor::SELECTLAYOUT &)>> pickerActions;
    QStringList saveNames;
    QStringList renameNames;

    // Works one dialog.
    void drive(QDialog &d)
    {
        if (auto *p = qobject_cast<editor::SELECTLAYOUT *>(&d)) {
            const QListWidgetItem *item = p->LISTBOX1->currentItem();
            pickers.push_back({p->CFOR, item ? item->text().trimmed() : QString()});
            if (pickerActions.empty())
                return;
            const auto action = pickerActions.front();
            pickerActions.pop_front();
            action(*p);
        } else if (auto *s = qobject_cast<editor::SAVELAYOUT *>(&d)) {
            if (saveNames.isEmpty())
                return;
            s->SINGLELINEEDIT1->setText(saveNames.takeFirst());
            s->PUSHBUTTON1->click();
        } else if (auto *r = qobject_cast<editor::RENAMELAYOUT *>(&d)) {
            if (renameNames.isEmpty())
                return;
            r->SINGLELINEEDIT1->setText(renameNames.takeFirst());
            r->PUSHBUTTON1->click();
        }
    }
    platform::ScopedHook<editor::DialogDriver> hook{editor::dialogDriverHook(), [this](QDialog &d) { drive(d); }};
};

void pickOpen(editor::SELECTLAYOUT &p) { p.PUSHBUTTON1->click(); }

bool recentItemEnabled(STANDARDSHELLWINDOW &shell, int n)
{
    QAction *item = shell.menu()->item(shell::upkeep::kRecentItemBase + n);
    return item && item->isEnabled();
}

// Gives the layout of that format and name a rich-text field in slot 2.
void addRichField(const QString &format, const QString &name)
{
    data::LAYOUTS server;
    QVERIFY(server.locateLayout(format, name));
    QVERIFY(server.RLOCK());
    server.FIELDPUT(QStringLiteral("OB2"), card::ObjectDescriptor::newRichText(60, 20).text());
    server.FIELDPUT(QStringLiteral("OT2"), QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Requiem aeternam\\par}"));
    QVERIFY(server.COMMIT());
    server.CLOSE();
}

// The toolbar items a mode switches, in the order of the mode tables' strings.
const int kModeItems[] = {shell::IDT_EDITLAYOUT, shell::IDT_EDITFORM,   shell::IDT_EDITBACK,      shell::IDT_FORMVIEW,
                          shell::IDT_SAVE,       shell::IDT_SELECTPRAYER, shell::IDT_TEXTLEFT,   shell::IDT_TEXTCENTER,
                          shell::IDT_TEXTRIGHT,  shell::IDT_TEXTJUSTIFY,  shell::IDT_FONTBOLD,    shell::IDT_FONTITALIC,
                          shell::IDT_FONTUNDERLINE, shell::IDT_FONTCOLOR};

// "1" enabled, "0" disabled for each of kModeItems, as the shell's toolbar has them now.
QString toolbarState(STANDARDSHELLWINDOW &shell)
{
    QString state;
    for (int id : kModeItems)
        state += shell.isToolbarItemEnabled(id) ? u'1' : u'0';
    return state;
}

void press(STANDARDSHELLWINDOW &shell, int id) { QVERIFY(shelltest::press(shell, id)); }

} // namespace

class TestEditorOpen : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

private slots:
    void init() { editor::setLastOpened(QString(), QString()); }

    // Each sheet item opens a tracked editor of its format with the picker; closing it
    // offers the picker on that format again.
    void sheetCommandOpensTrackedEditor_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("l8x10"); // L8X10 starts TRUE here
        QTest::newRow("4 up") << int(shell::IDM_OPENVELLORAS4) << "PC03" << "Beta" << true;
        QTest::newRow("6 up") << int(shell::IDM_OPENVELLORAS6) << "PC04" << "Delta" << true;
        QTest::newRow("8 up, 8 1/2 x 10") << int(shell::IDM_OPENVELLORAS8A) << "PC01" << "Alpha" << true;
        QTest::newRow("8 up, 8 1/2 x 11") << int(shell::IDM_OPENVELLORAS8) << "PC01" << "Alpha" << false;
    }
    void sheetCommandOpensTrackedEditor()
    {
        QFETCH(int, item);
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(bool, l8x10);
        DataFolder folder;
        BoxScript boxes;
        Dialogs dialogs;
        dialogs.pickerActions.push_back(pickOpen);
        auto shell = fixture_.window();
        shell->L8X10 = true;
        QVERIFY(recentItemEnabled(*shell, 1));

        shell->menu()->item(item)->trigger();
        QCOMPARE(dialogs.pickers.size(), size_t(1));
        QCOMPARE(dialogs.pickers[0].format, format);
        QCOMPARE(dialogs.pickers[0].selected, layout);
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 1);
        QPointer<VELLORAS> e = editors.first();
        QCOMPARE(e->CFORMAT(), format);
        QCOMPARE(e->CLAYOUT(), layout);
        QCOMPARE(e->NKEY(), 0);
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("text of ") + layout);
        QVERIFY(e->isVisible());
        QCOMPARE(shell->L8X10, l8x10);

        // The shell sees it: tracked, the family open, the recent items of cards off.
        QCOMPARE(shell->childWindows(), QList<QObject *>{e.data()});
        QVERIFY(shell->ISCHILDOPEN(QStringLiteral("PC01")));
        QVERIFY(shell->CHILDFOUND(QStringLiteral("VELLORAS")));
        QVERIFY(!shell->ISCHILDOPEN(QStringLiteral("GM01")));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(!recentItemEnabled(*shell, n));
        QCOMPARE(shell->activeChild(), e.data());
        QVERIFY(shell->TOOLBAR()->isVisible());
        QCOMPARE(shell->STATUSBAR()->permanentText(), kPreviewLine);
        QVERIFY(!shell->TOOLBAR()->isItemEnabled(shell::IDT_FORMVIEW));
        QVERIFY(shell->TOOLBAR()->isItemEnabled(shell::IDT_EDITLAYOUT));
        QVERIFY(!lockableElsewhere(format, layout));

        // Closed: it leaves the child list, the toolbar hides, the items come back, the
        // lock ends and the picker is offered again on the same format.
        QVERIFY(e->close());
        settle();
        QVERIFY(!e);
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(!shell->ISCHILDOPEN(QStringLiteral("PC")));
        QVERIFY(!shell->CHILDFOUND(QStringLiteral("VELLORAS")));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(recentItemEnabled(*shell, n));
        QVERIFY(shell->TOOLBAR()->isHidden());
        QCOMPARE(shell->STATUSBAR()->permanentText(), QStringLiteral(" "));
        QVERIFY(lockableElsewhere(format, layout));
        QCOMPARE(dialogs.pickers.size(), size_t(2)); // cancelled this time
        QCOMPARE(dialogs.pickers[1].format, format);
        QCOMPARE(dialogs.pickers[1].selected, layout); // the Last opened layout
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(boxes.boxes.empty());
    }

    // A cancelled picker leaves the shell as it was.
    void cancelledPickerOpensNothing()
    {
        DataFolder folder;
        BoxScript boxes;
        Dialogs dialogs;
        auto shell = fixture_.window();
        QVERIFY(shell->dispatchCommand(QStringLiteral("OPENVELLORAS4")) == STANDARDSHELLWINDOW::Dispatch::Shell);
        settle();
        QCOMPARE(dialogs.pickers.size(), size_t(1));
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(shell->mdiArea()->subWindowList().isEmpty());
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(recentItemEnabled(*shell, 1));
        QVERIFY(shell->TOOLBAR()->isHidden());
        QVERIFY(boxes.boxes.empty());
    }

    // A recent item opens its layout directly, untracked; the toolbar's Save reaches it,
    // and the save puts the new name first among the recent items.
    void recentItemOpensSavedLayout()
    {
        DataFolder folder;
        BoxScript boxes;
        Dialogs dialogs;
        auto shell = fixture_.window();
        QCOMPARE(shell->menu()->item(shell::IDM_RECENT_FIRST + 1)->text(), QStringLiteral("Prayer Card - Beta"));

        shell->menu()->item(shell::IDM_RECENT_FIRST + 1)->trigger();
        QVERIFY(dialogs.pickers.empty());
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 1);
        QPointer<VELLORAS> e = editors.first();
        QCOMPARE(e->CFORMAT(), QStringLiteral("PC03"));
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Beta"));
        QCOMPARE(e->NKEY(), 2);
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("text of Beta"));
        QCOMPARE(e->NMODE(), editor::EditorMode::Preview);
        QVERIFY(e->isVisible());
        QVERIFY(!lockableElsewhere(QStringLiteral("PC03"), QStringLiteral("Beta")));
        QCOMPARE(editor::lastOpenedLayout(), QStringLiteral("Beta"));
        // An editor of a recent item is a child window as every editor is.
        QCOMPARE(shell->childWindows(), QList<QObject *>{e.data()});
        QVERIFY(shell->ISCHILDOPEN(QStringLiteral("PC")));
        QVERIFY(!recentItemEnabled(*shell, 1));
        QVERIFY(shell->TOOLBAR()->isVisible());
        QCOMPARE(shell->activeChild(), e.data());

        // "Save Changes" on the toolbar runs the active editor's save.
        dialogs.saveNames = {QStringLiteral("Beta two")};
        e->document().setBox(1, e->ALAYOUT()[1].descriptor.box()); // dropped where it was
        QVERIFY(e->LCHANGE());
        QAction *save = shell->TOOLBAR()->item(shell::IDT_SAVE);
        QVERIFY(save);
        save->trigger();
        QVERIFY(!e->LCHANGE());
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Beta two"));
        QCOMPARE(shell->menu()->item(shell::IDM_RECENT_FIRST)->text(), QStringLiteral("Prayer Card - Beta two"));
        QCOMPARE(shell::upkeep::recentSelections()[0].lode.trimmed(), QStringLiteral("Beta two"));
        QCOMPARE(shell->recentSelection(1).name.trimmed(), QStringLiteral("Beta two"));
        QVERIFY(shell->TOOLBAR()->isVisible()); // the rebuilt toolbar is shown again
        QVERIFY(!lockableElsewhere(QStringLiteral("PC03"), QStringLiteral("Beta two")));

        // Closing it offers no picker.
        QVERIFY(e->close());
        settle();
        QVERIFY(!e);
        QVERIFY(dialogs.pickers.empty());
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(recentItemEnabled(*shell, 1));
        QVERIFY(shell->TOOLBAR()->isHidden());
        QVERIFY(lockableElsewhere(QStringLiteral("PC03"), QStringLiteral("Beta two")));
        QVERIFY(boxes.boxes.empty());
    }

    // A layout another workstation holds: the editor gets the lock refusal and a
    // view-only copy, which cannot be saved over that workstation's layout.
    void layoutHeldElsewhereIsViewOnly()
    {
        DataFolder folder;
        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Dialogs dialogs;
        auto shell = fixture_.window();
        auto holder = holdLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(holder);
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 1);
        VELLORAS *second = editors[0];
        QVERIFY(second->LVIEWONLY());
        QCOMPARE(boxes.count(kLock), 1);
        QCOMPARE(second->ALAYOUT()[1].content, QStringLiteral("text of Alpha"));
        // The view-only copy shows in preview with nothing to switch or save.
        QCOMPARE(shell->activeChild(), second);
        for (int id : {shell::IDT_SAVE, shell::IDT_EDITLAYOUT, shell::IDT_EDITFORM, shell::IDT_EDITBACK, shell::IDT_FORMVIEW})
            QVERIFY(!shell->TOOLBAR()->isItemEnabled(id));

        second->document().setContent(1, QStringLiteral("copy"));
        dialogs.saveNames = {QStringLiteral("Alpha")};
        boxes.answer(QStringLiteral("Name already exists."), {platform::BOXREPLYOK});
        QVERIFY(!second->SAVE());
        QVERIFY(second->LCHANGE());
        second->document().saved();
        data::LAYOUTS check(Value(), Value(true), Value(true));
        QVERIFY(check.locateLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QCOMPARE(check.FIELDGET(QStringLiteral("OT1")).toText(), QStringLiteral("text of Alpha"));
        check.CLOSE();
    }

    // Exit asks every editor; one that keeps its unsaved changes keeps the program open,
    // and no editor offers its picker while the program ends.
    void exitWithEditorThatStaysOpen()
    {
        DataFolder folder;
        BoxScript boxes;
        boxes.answer(kSaveQuestion, {platform::BOXREPLYCANCEL});
        Dialogs dialogs;
        dialogs.pickerActions.push_back(pickOpen);
        auto shell = fixture_.window();
        QSignalSpy ended(shell.get(), &STANDARDSHELLWINDOW::ended);
        shell->OPENVELLORAS8();
        QCOMPARE(editorsOf(*shell).size(), 1);
        QPointer<VELLORAS> e = editorsOf(*shell).first();
        e->ADDRTEXTFIELD();
        QVERIFY(e->LCHANGE());

        shell->FILEEXIT();
        settle();
        QCOMPARE(boxes.count(kSaveQuestion), 1);
        QVERIFY(e && e->isVisible());
        QVERIFY(!shell->hasEnded());
        QCOMPARE(ended.size(), 0);
        QVERIFY(!shell->LQUITING);
        QCOMPARE(shell->childWindows(), QList<QObject *>{e.data()});
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));

        // No: the changes go, the editor closes without offering its picker, the shell ends.
        boxes.answer(kSaveQuestion, {platform::BOXREPLYNO});
        shell->FILEEXIT();
        settle();
        QCOMPARE(boxes.count(kSaveQuestion), 2);
        QVERIFY(shell->hasEnded());
        QCOMPARE(ended.size(), 1);
        QVERIFY(!e);
        QCOMPARE(dialogs.pickers.size(), size_t(1));
        QVERIFY(lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
    }

    // A table found damaged after start-up, under the program's own error handler: the
    // command says which file and what to do, no editor opens, the program goes on, and
    // other layouts still open.
    void damagedTablesLeaveTheProgramRunning_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("says");
        QTest::newRow("sheet item, damaged layout table")
            << "layout.dbf" << int(shell::IDM_OPENVELLORAS8)
            << "The data file layout.dbf is damaged, so this card cannot be opened.";
        QTest::newRow("recent item, damaged memo of its layout")
            << "layout.dbt" << shell::IDM_RECENT_FIRST + 2
            << "The data file layout.dbt is damaged, so the card \"Alpha\" cannot be opened.";
        QTest::newRow("sheet item, damaged format table")
            << "formats.dbf" << int(shell::IDM_OPENVELLORAS4)
            << "The data file formats.dbf is damaged, so this card cannot be opened.";
    }
    void damagedTablesLeaveTheProgramRunning()
    {
        QFETCH(QString, damage);
        QFETCH(int, item);
        QFETCH(QString, says);
        DataFolder folder;
        BoxScript boxes;
        Dialogs dialogs;
        dialogs.pickerActions.push_back(pickOpen);
        auto shell = fixture_.window();
        shelltest::ProgramErrorHandler handler;
        const QString table = folder.dir.filePath(QStringLiteral("layout.dbf"));
        if (damage == QLatin1String("layout.dbf"))
            testsupport::damageHeader(table);
        else if (damage == QLatin1String("layout.dbt"))
            testsupport::damageMemo(table, 1, QStringLiteral("OT1")); // Alpha's
        else
            QVERIFY(QFile::resize(folder.dir.filePath(damage), 20));

        shell->menu()->item(item)->trigger();
        settle();

        QVERIFY(handler.untouched());
        QVERIFY(!shell->hasEnded());
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QCOMPARE(boxes.count(QStringLiteral("Damaged data file")), 1);
        const QString text = boxes.boxes.back().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Utilities > Restore")));
        if (damage == QLatin1String("layout.dbt")) {
            // Beta's record is whole.
            shell->menu()->item(shell::IDM_RECENT_FIRST + 1)->trigger();
            QCOMPARE(editorsOf(*shell).size(), 1);
            QCOMPARE(editorsOf(*shell).first()->ALAYOUT()[1].content, QStringLiteral("text of Beta"));
        }
    }

    // A rename in the picker rebuilds the shell's recent items, even when the picker is
    // then cancelled.
    void pickerRenameRebuildsRecentItems()
    {
        DataFolder folder;
        BoxScript boxes;
        Dialogs dialogs;
        auto shell = fixture_.window();
        QCOMPARE(shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->text(), QStringLiteral("Prayer Card - Alpha"));
        dialogs.renameNames = {QStringLiteral("Alpha renamed")};
        dialogs.pickerActions.push_back([](editor::SELECTLAYOUT &p) {
            p.PUSHBUTTON2->click(); // Rename, on the preselected Alpha
            p.PUSHBUTTON4->click(); // Cancel
        });
        shell->OPENVELLORAS8();
        QVERIFY(editorsOf(*shell).isEmpty());
        QCOMPARE(shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->text(), QStringLiteral("Prayer Card - Alpha renamed"));
        QVERIFY(boxes.boxes.empty());
    }

    // Each mode button on the toolbar reaches the active editor by its command and sets
    // the whole toolbar, the font boxes and the status line of that mode. Text mode on a
    // card without a rich-text field leaves the font boxes as they were.
    void modeButtonsSetTheToolbar_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("boxesBefore");
        QTest::addColumn<int>("mode");
        // select, text, background, preview, save, prayer, 4 alignments, 4 font styles
        QTest::addColumn<QString>("items");
        QTest::addColumn<bool>("boxes");
        QTest::addColumn<QString>("status");
        QTest::newRow("select") << int(shell::IDT_EDITLAYOUT) << true << true << 1 << "01111000000000" << false
                                << "SELECT MODE - Click '?' for options";
        QTest::newRow("text") << int(shell::IDT_EDITFORM) << true << false << 2 << "10111111111111" << true
                              << "TEXT MODE - Click '?' for options";
        QTest::newRow("text, no rich-text field, boxes off") << int(shell::IDT_EDITFORM) << false << false << 2
                                                             << "10111111111111" << false << "TEXT MODE - Click '?' for options";
        QTest::newRow("text, no rich-text field, boxes on") << int(shell::IDT_EDITFORM) << false << true << 2
                                                            << "10111111111111" << true << "TEXT MODE - Click '?' for options";
        QTest::newRow("background") << int(shell::IDT_EDITBACK) << true << true << 3 << "11011000000000" << false
                                    << "BACKGROUND MODE - Click '?' for options";
        QTest::newRow("preview") << int(shell::IDT_FORMVIEW) << true << true << 4 << "11101000000000" << false
                                 << "PREVIEW MODE - Click '?' for options";
    }
    void modeButtonsSetTheToolbar()
    {
        QFETCH(int, button);
        QFETCH(bool, rich);
        QFETCH(bool, boxesBefore);
        QFETCH(int, mode);
        QFETCH(QString, items);
        QFETCH(bool, boxes);
        QFETCH(QString, status);
        DataFolder folder;
        if (rich)
            addRichField(QStringLiteral("PC04"), QStringLiteral("Delta"));
        BoxScript boxes_;
        boxes_.answer(QStringLiteral("No background image currently selected."), {platform::BOXREPLYYES});
        Dialogs dialogs;
        auto shell = fixture_.window();
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 1);
        VELLORAS *e = editors.first();
        QCOMPARE(shell->OACTIVE.data(), e);
        QCOMPARE(toolbarState(*shell), QStringLiteral("11101000000000"));
        // Preview's own button is off after loading: go through select mode to reach it.
        if (button == shell::IDT_FORMVIEW)
            press(*shell, shell::IDT_EDITLAYOUT);
        shell->setFontBoxesEnabled(boxesBefore);
        press(*shell, button);
        QCOMPARE(int(e->NMODE()), mode);
        QCOMPARE(toolbarState(*shell), items);
        QCOMPARE(shell->O_FACECB->isEnabled(), boxes);
        QCOMPARE(shell->O_SIZECB->isEnabled(), boxes);
        QCOMPARE(shell->STATUSBAR()->permanentText(), status);
        if (mode == 2 && rich)
            QCOMPARE(shell->focusWidget(), e->ALAYOUT()[2].control()->widget());
        // Only background mode asks: the card has no background picture, and Yes adds one.
        QCOMPARE(boxes_.boxes.size(), size_t(mode == 3 ? 1 : 0));
        e->document().saved();
    }

    // Tried with a view-only copy among other editors: Save follows the active editor,
    // and activating an editor makes it the shell's OACTIVE and shows its own mode.
    void saveFollowsTheActiveEditor()
    {
        DataFolder folder;
        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Dialogs dialogs;
        auto shell = fixture_.window();
        auto holder = holdLayout(QStringLiteral("PC03"), QStringLiteral("Beta"));
        QVERIFY(holder);
        // While a card editor is open the recent items of cards are off: their commands
        // are run by name here.
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger(); // Alpha
        shell->dispatchCommand(QStringLiteral("OPENITEM2")); // Beta, held elsewhere: view-only
        shell->dispatchCommand(QStringLiteral("OPENITEM1")); // Delta
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 3);
        VELLORAS *first = editors[0];
        VELLORAS *viewOnly = editors[1];
        VELLORAS *delta = editors[2];
        QVERIFY(viewOnly->LVIEWONLY());
        QCOMPARE(shell->OACTIVE.data(), delta);
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SAVE));

        shell->mdiArea()->setActiveSubWindow(viewOnly);
        QCOMPARE(shell->OACTIVE.data(), viewOnly);
        QCOMPARE(toolbarState(*shell), QStringLiteral("00000000000000"));
        QCOMPARE(shell->STATUSBAR()->permanentText(), kPreviewLine);

        press(*shell, shell::IDT_EDITFORM); // disabled: nothing happens
        QCOMPARE(viewOnly->NMODE(), editor::EditorMode::Preview);

        shell->mdiArea()->setActiveSubWindow(first);
        QCOMPARE(shell->OACTIVE.data(), first);
        QCOMPARE(toolbarState(*shell), QStringLiteral("11101000000000"));
        press(*shell, shell::IDT_EDITLAYOUT);
        QCOMPARE(first->NMODE(), editor::EditorMode::Select);

        // Back to Delta, still in preview, and to the first editor, still in select mode.
        shell->mdiArea()->setActiveSubWindow(delta);
        QCOMPARE(toolbarState(*shell), QStringLiteral("11101000000000"));
        shell->mdiArea()->setActiveSubWindow(first);
        QCOMPARE(toolbarState(*shell), QStringLiteral("01111000000000"));
        QCOMPARE(shell->STATUSBAR()->permanentText(), QStringLiteral("SELECT MODE - Click '?' for options"));
    }

    // Back from another child to an editor in text mode: the first rich-text field has
    // the focus again and the toolbar's font state is its format once more.
    void textModeReturnsToTheFirstField()
    {
        DataFolder folder;
        addRichField(QStringLiteral("PC04"), QStringLiteral("Delta"));
        BoxScript boxes;
        Dialogs dialogs;
        auto shell = fixture_.window();
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger(); // Delta
        press(*shell, shell::IDT_EDITFORM);
        shell->dispatchCommand(QStringLiteral("OPENITEM3")); // Alpha, in preview
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 2);
        VELLORAS *delta = editors[0];
        QCOMPARE(shell->OACTIVE.data(), editors[1]);
        QCOMPARE(toolbarState(*shell), QStringLiteral("11101000000000"));
        shell->fontState().NPTS = 36;
        shell->fontState().LBOLD = true;

        shell->mdiArea()->setActiveSubWindow(delta);
        QCOMPARE(shell->OACTIVE.data(), delta);
        QCOMPARE(delta->NMODE(), editor::EditorMode::Text);
        QCOMPARE(toolbarState(*shell), QStringLiteral("10111111111111"));
        QCOMPARE(shell->focusWidget(), delta->ALAYOUT()[2].control()->widget());
        QCOMPARE(shell->fontState().NPTS, 10);
        QVERIFY(!shell->fontState().LBOLD);
    }

    // A rebuild of the menu and toolbar (a save, a rename or deletion in the picker)
    // makes a new toolbar; the active editor's mode shows on it at once.
    void rebuildKeepsTheActiveMode_data()
    {
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("items");
        QTest::newRow("text mode") << false << "10111111111111";
        QTest::newRow("view-only copy") << true << "00000000000000";
    }
    void rebuildKeepsTheActiveMode()
    {
        QFETCH(bool, viewOnly);
        QFETCH(QString, items);
        DataFolder folder;
        addRichField(QStringLiteral("PC04"), QStringLiteral("Delta"));
        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Dialogs dialogs;
        auto shell = fixture_.window();
        std::unique_ptr<data::LAYOUTS> holder;
        if (viewOnly)
            holder = holdLayout(QStringLiteral("PC04"), QStringLiteral("Delta"));
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        if (!viewOnly)
            press(*shell, shell::IDT_EDITFORM);
        const shell::MYTOOLBAR *before = shell->TOOLBAR();
        shell->GETLAST5();
        QVERIFY(shell->TOOLBAR() != before);
        QCOMPARE(toolbarState(*shell), items);
        QCOMPARE(shell->O_FACECB->isEnabled(), !viewOnly);
        QCOMPARE(shell->menu()->item(shell::IDM_RECENT_FIRST)->text(), QStringLiteral("Prayer Card - Delta"));
    }

    // Background mode on a card without a background picture asks first; No leaves the
    // editor as it was, Yes adds an empty background picture; with every slot known to
    // be taken it warns instead of asking.
    void backgroundModeAsksForAPicture_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("entered");
        QTest::newRow("yes") << false << int(platform::BOXREPLYYES) << true;
        QTest::newRow("no") << false << int(platform::BOXREPLYNO) << false;
        QTest::newRow("closed") << false << int(platform::BOXREPLYCANCEL) << false;
        QTest::newRow("no slot left") << true << int(platform::BOXREPLYYES) << false;
    }
    void backgroundModeAsksForAPicture()
    {
        QFETCH(bool, full);
        QFETCH(int, reply);
        QFETCH(bool, entered);
        const QString question = QStringLiteral("No background image currently selected.");
        const QString warning = QStringLiteral("Background can not be selected.");
        DataFolder folder;
        BoxScript boxes;
        boxes.answer(question, {reply});
        boxes.answer(warning, {platform::BOXREPLYOK});
        Dialogs dialogs;
        auto shell = fixture_.window();
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        if (full)
            testsupport::runOutOfObjects(*e);
        QCOMPARE(e->EDITBACK(), entered);
        QCOMPARE(boxes.count(question), full ? 0 : 1);
        QCOMPARE(boxes.count(warning), full ? 1 : 0);
        if (full)
            QCOMPARE(boxes.texts(warning), QStringList{QStringLiteral("No image objects available.")});
        else
            QCOMPARE(boxes.texts(question), QStringList{QStringLiteral("Add a background image?")});
        QCOMPARE(e->NMODE(), entered ? editor::EditorMode::Background : editor::EditorMode::Preview);
        QCOMPARE(e->__ISBACKGROUND(), entered);
        QCOMPARE(e->LCHANGE(), entered);
        QCOMPARE(toolbarState(*shell), QString::fromLatin1(entered ? "11011000000000" : "11101000000000"));
        QCOMPARE(shell->STATUSBAR()->permanentText(),
                 entered ? QStringLiteral("BACKGROUND MODE - Click '?' for options") : kPreviewLine);
        e->document().saved();
    }

    // A face or size chosen on the toolbar, and the state the font commands set, reach
    // the selected text of the card's rich-text field, one attribute at a time; a
    // rotatable text selected takes none of it.
    void toolbarFontReachesTheField()
    {
        DataFolder folder;
        {
            data::LAYOUTS server;
            QVERIFY(server.locateLayout(QStringLiteral("PC04"), QStringLiteral("Delta")));
            QVERIFY(server.RLOCK());
            server.FIELDPUT(QStringLiteral("OB2"), card::ObjectDescriptor::newRichText(60, 20).text());
            server.FIELDPUT(QStringLiteral("OT2"), QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Requiem aeternam\\par}"));
            QVERIFY(server.COMMIT());
            server.CLOSE();
        }
        BoxScript boxes;
        Dialogs dialogs;
        auto shell = fixture_.window();
        shell->menu()->item(shell::IDM_RECENT_FIRST)->trigger();
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 1);
        VELLORAS *e = editors.first();
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Delta"));
        auto *field = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[2].control()->widget());
        QVERIFY(field);
        shell->OACTIVE = e; // as its activation makes it
        QVERIFY(testsupport::selectObject(*e, e->ALAYOUT()[2].control()));

        // "Requiem" selected, and struck out for the test's sake.
        QTextCursor c(field->document());
        c.setPosition(0);
        c.setPosition(7, QTextCursor::KeepAnchor);
        QTextCharFormat struck;
        struck.setFontStrikeOut(true);
        c.mergeCharFormat(struck);
        field->setTextCursor(c);
        const auto formatAt = [field](int position) {
            QTextCursor at(field->document());
            at.setPosition(position);
            return at.charFormat();
        };
        const QTextCharFormat untouched = formatAt(12);

        shell::CBSPECIAL *face = shell->O_FACECB;
        int chosen = -1;
        for (int i = 0; i < face->count() && chosen < 0; ++i) {
            if (face->itemText(i).trimmed() != QLatin1String("Arial"))
                chosen = i;
        }
        QVERIFY(chosen >= 0);
        face->setCurrentIndex(chosen);
        emit face->activated(chosen);
        const QString chosenFace = face->itemText(chosen).trimmed();
        QCOMPARE(formatAt(3).fontFamilies().toStringList().value(0), chosenFace);
        QVERIFY(formatAt(3).fontStrikeOut()); // the face alone: struck out it stays
        QCOMPARE(formatAt(12).fontFamilies(), untouched.fontFamilies());

        shell::CBSPECIALSIZE *size = shell->O_SIZECB;
        size->setCurrentIndex(size->findText(QStringLiteral("24")));
        emit size->activated(size->currentIndex());
        QCOMPARE(formatAt(3).fontPointSize(), 24.0);
        QCOMPARE(formatAt(3).fontFamilies().toStringList().value(0), chosenFace); // one attribute at a time

        shell->fontState().LBOLD = true;
        shell->fontState().NRED = 200;
        shell->CHECKFONT(4);
        QCOMPARE(formatAt(3).fontWeight(), int(QFont::Bold));
        QVERIFY(!formatAt(3).hasProperty(QTextFormat::ForegroundBrush) || formatAt(3).foreground().color() != QColor(200, 0, 0));
        shell->CHECKFONT(3);
        QCOMPARE(formatAt(3).foreground().color(), QColor(200, 0, 0));
        QCOMPARE(formatAt(12).fontPointSize(), untouched.fontPointSize());
        QVERIFY(formatAt(12).fontWeight() != int(QFont::Bold));
        // What saving stores is the field's text as it now is.
        QVERIFY(e->ALAYOUT()[2].control()->content().contains(chosenFace));

        // A rotatable text selected: the toolbar's state changes, no field does.
        QVERIFY(testsupport::selectObject(*e, e->ALAYOUT()[1].control()));
        const QString before = e->ALAYOUT()[2].control()->content();
        size->setCurrentIndex(size->findText(QStringLiteral("36")));
        emit size->activated(size->currentIndex());
        QCOMPARE(shell->fontState().NPTS, 36);
        QCOMPARE(e->ALAYOUT()[2].control()->content(), before);
        QCOMPARE(qobject_cast<objects::DECONTROL *>(e->ALAYOUT()[1].control()->widget())->CTEXT, QStringLiteral("text of Delta"));
        e->document().saved();
    }
};

QTEST_MAIN(TestEditorOpen)
#include "test_editoropen.moc"
