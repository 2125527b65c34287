// The card editor's life in the real shell: the close question, the picker offered again
// through the sheet command that opened the editor, the shell's child list and shared
// toolbar as editors come and go, one window per layout in this program (another
// process still meets the record lock), the text fields' focus and change events, the
// rich-text menu's text commands and quick help, the keys that reach the active window
// as the toolbar's Save, Print and Quick Help do (and not where the toolbar's button is
// off), the keys that close it, and the printed card staying in front.
#include "card/ObjectDescriptor.h"
#include "data/Layouts.h"
#include "editor/CardPainter.h"
#include "editor/LastOpened.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "prayers/PrayerSelection.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "shell/App.h"
#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"
#include "tools/ContextMenus.h"
#include "../editor/support_shipped.h"
#include "../prayers/support_prayers.h"
#include "support_dialogs.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_pdf.h"
#include "support_shell.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>

using card::ObjectDescriptor;
using editor::EditorMode;
using editor::VELLORAS;
using platform::Value;
using shell::STANDARDSHELLWINDOW;
using shelltest::editorsOf;
using shelltest::holdLayout;
using shelltest::settle;
using testsupport::BoxScript;

namespace {

const QString kQuestion = QStringLiteral("Changes to Prayer Cards");
const QString kLock = QStringLiteral("Network lock unattainable");
const QString kExists = QStringLiteral("Name already exists.");
const QString kRich = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Requiem aeternam\\par}");

// Recent selections, newest first: Delta (the first item), Beta, Alpha (the third). Each
// layout has a rotatable text in slot 1 and rich-text fields in slots 2 (transparent)
// and 3 (yellow background).
struct Folder : testsupport::EditorFolder
{
    Folder()
    {
        shell::applyStartSettings(dir.path());
        ObjectDescriptor yellow = ObjectDescriptor::newRichText(120, 20);
        yellow.setColour(QColor(255, 255, 0));
        for (const auto &[format, name, stamp] :
             {std::tuple{"PC01", "Alpha", "2024010110:00:00"}, {"PC03", "Beta", "2024010210:00:00"},
              {"PC04", "Delta", "2024010310:00:00"}}) {
            testsupport::addLayout(QString::fromLatin1(format), QString::fromLatin1(name), QString::fromLatin1(stamp),
                                   {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(),
                                     QStringLiteral("text of ") + QString::fromLatin1(name)},
                                    {2, ObjectDescriptor::newRichText(60, 20).text(), kRich},
                                    {3, yellow.text(), kRich}});
        }
    }
};

// Records each picker (format and preselected layout), then works it with the next
// action queued: Cancel when none is left.
struct Pickers
{
    struct Seen
    {
        QString format;
        QString selected;
    };
    std::vector<Seen> seen;
    std::deque<std::function<void(editor::SELECTLAYOUT &)>> actions;
    testsupport::DialogScript script;

    Pickers()
    {
        script.picker = [this](editor::SELECTLAYOUT &p) {
            const QListWidgetItem *item = p.LISTBOX1->currentItem();
            seen.push_back({p.CFOR, item ? item->text().trimmed() : QString()});
            if (actions.empty())
                return;
            const auto action = actions.front();
            actions.pop_front();
            action(p);
        };
    }
    void open(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            actions.push_back(testsupport::pickOpen);
    }
};

objects::MULTIRICH *field(VELLORAS &e, int slot)
{
    return e.ALAYOUT()[slot].control() ? qobject_cast<objects::MULTIRICH *>(e.ALAYOUT()[slot].control()->widget()) : nullptr;
}

const QString kFormatBand = QStringLiteral("SUBTOOLBAR");

void press(STANDARDSHELLWINDOW &shell, int id) { QVERIFY(shelltest::press(shell, id)); }

// A key pressed on the shell window, where the focus is; false when no action of the
// window took it.
bool key(STANDARDSHELLWINDOW &shell, const QKeySequence &sequence)
{
    bool taken = false;
    const QObject listening; // the connections end with the key
    for (QAction *action : shell.actions()) {
        if (action->shortcut() == sequence)
            QObject::connect(action, &QAction::triggered, &listening, [&taken] { taken = true; });
    }
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &shell;
    QTest::keySequence(target, sequence);
    return taken;
}

// The print dialog answered with Print (or Cancel), the sheet going to a PDF file; while
// it lives, Ctrl+P prints the active card as the user's does. While the job runs, the
// desktop gives the shell window the keyboard back, as a window manager does once the
// print dialog has gone.
struct PdfPrints
{
    enum class Ending { Finished, Cancelled, Failed, DialogCancelled };
    QWidget *shell = nullptr;
    QString pdf;                     // where the next job writes
    Ending ending = Ending::Finished; // how the next print ends

    platform::ScopedHook<printing::PrintingDeviceSetup> device{printing::printingDeviceHook(), [this](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setResolution(72);
    }};
    testsupport::DialogDriverFor dialog{
        [](const QDialog &d) { return qobject_cast<const printing::PCPRINTDLG *>(&d) != nullptr; },
        [this](QDialog &d) {
            auto &print = static_cast<printing::PCPRINTDLG &>(d);
            if (ending == Ending::DialogCancelled) {
                print.PUSHBUTTON3->click();
                return;
            }
            // Once the job runs: the shell window active again, then perhaps Cancel.
            QTimer::singleShot(0, [this] {
                shell->activateWindow();
                QCoreApplication::processEvents();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *cancel = qobject_cast<printing::PRINTABORT *>(w);
                        cancel && cancel->isVisible() && ending == Ending::Cancelled)
                        cancel->PUSHBUTTON1->click();
            });
            print.PUSHBUTTON1->click();
        }};
};

// The text a PDF file shows, on one line; empty when it has none or cannot be read.
QString pdfText(const QString &pdf)
{
    return testsupport::runTool(testsupport::findTool("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
}

// The second process of otherProcessMeetsTheLock: holds Alpha's record in the folder
// given until a line arrives on its standard input.
int lockHolderMain(const QString &folder)
{
    platform::SetDefault(folder);
    platform::SetDeleted(true);
    QTextStream out(stdout);
    auto holder = holdLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
    out << (holder ? "locked" : "not locked") << Qt::endl;
    QTextStream in(stdin);
    in.readLine();
    return holder ? 0 : 1;
}

} // namespace

class TestEditorLifecycle : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

private slots:
    void init() { editor::setLastOpened(QString(), QString()); }

    // Closing with and without changes, from a sheet command and from the Recent
    // selections: the question, what is stored, whether the editor goes and whether the
    // picker is offered again.
    void closing_data()
    {
        QTest::addColumn<bool>("recent");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("saveName"); // empty: the name dialog is cancelled
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("stored");     // the change reached the table
        const int yes = platform::BOXREPLYYES, no = platform::BOXREPLYNO, cancel = platform::BOXREPLYCANCEL;
        QTest::newRow("unchanged sheet editor") << false << false << 0 << "" << true << false;
        QTest::newRow("unchanged recent editor") << true << false << 0 << "" << true << false;
        QTest::newRow("No, sheet editor") << false << true << no << "" << true << false;
        QTest::newRow("No, recent editor") << true << true << no << "" << true << false;
        QTest::newRow("Cancel") << false << true << cancel << "" << false << false;
        QTest::newRow("Yes, name dialog cancelled") << false << true << yes << "" << false << false;
        QTest::newRow("Yes, saved") << true << true << yes << "Alpha" << true << true;
    }
    void closing()
    {
        QFETCH(bool, recent);
        QFETCH(bool, changed);
        QFETCH(int, reply);
        QFETCH(QString, saveName);
        QFETCH(bool, closes);
        QFETCH(bool, stored);
        Folder folder;
        BoxScript boxes;
        boxes.answer(kQuestion, {reply});
        boxes.answer(kExists, {platform::BOXREPLYOK});
        Pickers pickers;
        pickers.open();
        if (!saveName.isEmpty())
            pickers.script.saveNames = {saveName};
        auto shell = shelltest::makeActiveShell();
        if (recent)
            shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        else
            shell->OPENVELLORAS8();
        QCOMPARE(editorsOf(*shell).size(), 1);
        QPointer<VELLORAS> e = editorsOf(*shell).first();
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Alpha"));
        const size_t pickersBefore = pickers.seen.size();
        if (changed) {
            // The user's typing is what marks the layout changed.
            press(*shell, shell::IDT_EDITFORM);
            field(*e, 2)->textCursor().insertText(QStringLiteral("Amen "));
            QVERIFY(e->LCHANGE());
        }

        QCOMPARE(e->close(), closes);
        settle();
        QCOMPARE(boxes.count(kQuestion), changed ? 1 : 0);
        if (changed)
            QCOMPARE(boxes.texts(kQuestion), QStringList{QStringLiteral("Save those changes?")});
        QCOMPARE(bool(e), !closes);
        const QString content = testsupport::readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[1];
        QCOMPARE(content.contains(QStringLiteral("Amen")), stored);
        if (!closes) {
            // Everything as it was: the changes, the lock, the child list.
            QVERIFY(e->LCHANGE());
            QVERIFY(!testsupport::lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
            QCOMPARE(shell->childWindows(), QList<QObject *>{e.data()});
            QVERIFY(shell->TOOLBAR()->isVisible());
            QCOMPARE(pickers.seen.size(), pickersBefore);
            e->document().saved();
            return;
        }
        QVERIFY(testsupport::lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QCOMPARE(shell->STATUSBAR()->permanentText(), QStringLiteral(" "));
        // A sheet editor offers its picker again (cancelled here); a recent one does not.
        QCOMPARE(pickers.seen.size(), pickersBefore + (recent ? 0 : 1));
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(shell->TOOLBAR()->isHidden());
    }

    // The picker comes again through the sheet command that opened the editor, on the
    // editor's own format, with its layout preselected, for as long as the user picks;
    // the 8-up editor of the 8 1/2 x 10 sheet keeps that sheet.
    void reopenChain_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("l8x10Meanwhile"); // what another sheet command left
        QTest::addColumn<bool>("l8x10After");
        QTest::newRow("4 up") << int(shell::IDM_OPENVELLORAS4) << "PC03" << "Beta" << true << true;
        QTest::newRow("6 up") << int(shell::IDM_OPENVELLORAS6) << "PC04" << "Delta" << false << false;
        QTest::newRow("8 up, 8 1/2 x 10") << int(shell::IDM_OPENVELLORAS8A) << "PC01" << "Alpha" << false << true;
        QTest::newRow("8 up, 8 1/2 x 11") << int(shell::IDM_OPENVELLORAS8) << "PC01" << "Alpha" << true << false;
    }
    void reopenChain()
    {
        QFETCH(int, item);
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(bool, l8x10Meanwhile);
        QFETCH(bool, l8x10After);
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        pickers.open(2);
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(item)->trigger();
        for (int round = 1; round <= 2; ++round) {
            QCOMPARE(editorsOf(*shell).size(), 1);
            QPointer<VELLORAS> e = editorsOf(*shell).first();
            QCOMPARE(e->CFORMAT(), format);
            QCOMPARE(shell->childWindows(), QList<QObject *>{e.data()});
            shell->L8X10 = l8x10Meanwhile;
            QVERIFY(e->close());
            settle();
            QVERIFY(!e);
            QCOMPARE(pickers.seen.size(), size_t(round + 1));
            QCOMPARE(pickers.seen.back().format, format);
            QCOMPARE(pickers.seen.back().selected, layout);
            QCOMPARE(shell->L8X10, l8x10After);
        }
        // The third picker was cancelled: the chain ends there.
        settle();
        QCOMPARE(pickers.seen.size(), size_t(3));
        QVERIFY(editorsOf(*shell).isEmpty());
        QVERIFY(shell->TOOLBAR()->isHidden());
        QVERIFY(boxes.boxes.empty());
    }

    // Two sheet editors of different formats: closing the older one offers its own
    // format's layouts, not those of the editor opened last.
    void reopenKeepsItsOwnFormat()
    {
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        pickers.open(2);
        auto shell = shelltest::makeActiveShell();
        shell->OPENVELLORAS4();
        shell->OPENVELLORAS6();
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 2);
        QCOMPARE(editor::lastOpenedFormat(), QStringLiteral("PC04"));
        QVERIFY(editors[0]->close());
        settle();
        QCOMPARE(pickers.seen.size(), size_t(3));
        QCOMPARE(pickers.seen.back().format, QStringLiteral("PC03"));
        QCOMPARE(editorsOf(*shell).size(), 1);
        QVERIFY(shell->TOOLBAR()->isVisible());
    }

    // Exit closes every editor without offering a picker.
    void quittingEndsTheChain()
    {
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        pickers.open(2);
        auto shell = shelltest::makeActiveShell();
        shell->OPENVELLORAS4();
        shell->OPENVELLORAS8A();
        QCOMPARE(editorsOf(*shell).size(), 2);
        shell->FILEEXIT();
        settle();
        QVERIFY(shell->hasEnded());
        QCOMPARE(pickers.seen.size(), size_t(2));
        QVERIFY(editorsOf(*shell).isEmpty());
    }

    // Whatever becomes of a print, the card that printed stays the active window in front
    // of the other: the next Ctrl+P prints the same card, not the one behind it. Two
    // sample cards of the 4-up sheet, the second opened exactly over the first.
    void printedCardStaysInFront_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("finished") << int(PdfPrints::Ending::Finished);
        QTest::newRow("cancelled while printing") << int(PdfPrints::Ending::Cancelled);
        QTest::newRow("failed") << int(PdfPrints::Ending::Failed);
        QTest::newRow("print dialog cancelled") << int(PdfPrints::Ending::DialogCancelled);
    }
    void printedCardStaysInFront()
    {
        QFETCH(int, ending);
        if (testsupport::findTool("pdftotext").isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        testsupport::ShippedFolder folder;
        shell::applyStartSettings(folder.dir.path());
        BoxScript boxes;
        Pickers pickers;
        const auto pick = [](const char *name) {
            return [name](editor::SELECTLAYOUT &p) {
                const QList<QListWidgetItem *> found = p.LISTBOX1->findItems(QLatin1String(name), Qt::MatchStartsWith);
                if (!found.isEmpty())
                    p.LISTBOX1->setCurrentItem(found.first());
                p.PUSHBUTTON1->click();
            };
        };
        pickers.actions = {pick("Folded Garden"), pick("Folded Dawn")};
        PdfPrints prints;
        auto shell = shelltest::makeActiveShell();
        prints.shell = shell.get();
        shell->OPENVELLORAS4();
        shell->OPENVELLORAS4();
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 2);
        VELLORAS *dawn = editors[1];
        QCOMPARE(dawn->CLAYOUT().trimmed(), QStringLiteral("Folded Dawn"));
        QCOMPARE(dawn->geometry(), editors[0]->geometry());
        const auto inFront = [&] {
            // The cancel dialog has gone: the desktop makes the shell window active again.
            shell->activateWindow();
            settle();
            const QList<QMdiSubWindow *> stacked = shell->mdiArea()->subWindowList(QMdiArea::StackingOrder);
            return shell->activeChild() == dawn && shell->mdiArea()->activeSubWindow() == dawn && dawn->isVisible() &&
                   !stacked.isEmpty() && stacked.last() == dawn && shell->OACTIVE.data() == dawn;
        };
        // Folded Dawn's name; Folded Garden's.
        const auto holdsDawn = [](const QString &pdf) {
            const QString text = pdfText(pdf);
            return text.contains(QStringLiteral("Eileen Frances")) && !text.contains(QStringLiteral("Thomas Walsh"));
        };
        QVERIFY(inFront());

        prints.ending = PdfPrints::Ending(ending);
        prints.pdf = folder.dir.filePath(prints.ending == PdfPrints::Ending::Failed ? QStringLiteral("missing/first.pdf")
                                                                                    : QStringLiteral("first.pdf"));
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QVERIFY(inFront());
        if (prints.ending == PdfPrints::Ending::Finished)
            QVERIFY(holdsDawn(prints.pdf));
        QCOMPARE(boxes.count(QStringLiteral("Print prayer cards")), prints.ending == PdfPrints::Ending::Failed ? 1 : 0);

        prints.ending = PdfPrints::Ending::Finished;
        prints.pdf = folder.dir.filePath(QStringLiteral("again.pdf"));
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QVERIFY(inFront());
        QVERIFY(holdsDawn(prints.pdf));
    }

    // While the card is being printed the editor does not close, nor does the program
    // end: not even a question is asked.
    void printingKeepsTheEditorOpen()
    {
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        QPointer<VELLORAS> e = editorsOf(*shell).value(0);
        QVERIFY(e);
        auto job = std::make_unique<QObject>();
        e->printJobStarted(*job);
        e->ADDRTEXTFIELD();
        QVERIFY(e->LCHANGE());
        QVERIFY(!e->close());
        shell->FILEEXIT();
        settle();
        QVERIFY(e);
        QVERIFY(!shell->hasEnded());
        QVERIFY(!shell->LQUITING);
        QVERIFY(boxes.boxes.empty());
        // The job over, the question comes and No closes it.
        job.reset();
        boxes.answer(kQuestion, {platform::BOXREPLYNO});
        QVERIFY(e->close());
        settle();
        QVERIFY(!e);
        QCOMPARE(boxes.count(kQuestion), 1);
    }

    // However it was opened, an editor is one of the shell's children: the toolbar
    // stays while one is left, and shows the active one's state.
    void everyEditorIsAChild_data()
    {
        QTest::addColumn<QString>("second"); // how the second editor opens
        QTest::newRow("sheet command") << "OPENVELLORAS8";
        QTest::newRow("recent selection") << "OPENITEM3";
    }
    void everyEditorIsAChild()
    {
        QFETCH(QString, second);
        Folder folder;
        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Pickers pickers;
        pickers.open();
        auto shell = shelltest::makeActiveShell();
        // Beta is held by another workstation: its editor is a view-only copy.
        auto holder = holdLayout(QStringLiteral("PC03"), QStringLiteral("Beta"));
        QVERIFY(holder);
        shell->menu()->item(shell::IDM_RECENT_FIRST + 1)->trigger();
        // The recent items of cards are off now; their commands still run by name.
        QVERIFY(!shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->isEnabled());
        QCOMPARE(shell->dispatchCommand(second), STANDARDSHELLWINDOW::Dispatch::Shell);
        const QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 2);
        QPointer<VELLORAS> viewOnly = editors[0];
        QPointer<VELLORAS> alpha = editors[1];
        QVERIFY(viewOnly->LVIEWONLY());
        QCOMPARE(alpha->CLAYOUT(), QStringLiteral("Alpha"));
        QCOMPARE(shell->childWindows(), (QList<QObject *>{viewOnly.data(), alpha.data()}));

        // Save follows the active editor, both ways.
        QCOMPARE(shell->OACTIVE.data(), alpha.data());
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SAVE));
        shell->mdiArea()->setActiveSubWindow(viewOnly);
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_SAVE));
        shell->mdiArea()->setActiveSubWindow(alpha);
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SAVE));
        press(*shell, shell::IDT_EDITLAYOUT);
        shell->mdiArea()->setActiveSubWindow(viewOnly);

        // The view-only copy closes: the toolbar stays, with Alpha's select mode on it.
        QVERIFY(viewOnly->close());
        settle();
        QVERIFY(!viewOnly);
        QCOMPARE(shell->childWindows(), QList<QObject *>{alpha.data()});
        QVERIFY(shell->TOOLBAR()->isVisible());
        QCOMPARE(shell->OACTIVE.data(), alpha.data());
        QVERIFY(shell->isToolbarItemEnabled(shell::IDT_SAVE));
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_EDITLAYOUT));
        QCOMPARE(shell->STATUSBAR()->permanentText(), QStringLiteral("SELECT MODE - Click '?' for options"));

        // The last one goes: the toolbar with it.
        QVERIFY(alpha->close());
        settle();
        QVERIFY(shell->TOOLBAR()->isHidden());
        QVERIFY(shell->ACHILDWINDOWS.empty());
    }

    // A layout open in an editor of this program is brought to the front when it is
    // opened again, from the Recent selections or the picker; no second editor, no lock
    // question, the first editor keeps its lock.
    void openLayoutComesToFront_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::newRow("recent, then recent") << "OPENITEM3" << "OPENITEM3";
        QTest::newRow("recent, then picker") << "OPENITEM3" << "OPENVELLORAS8";
        QTest::newRow("picker, then recent") << "OPENVELLORAS8A" << "OPENITEM3";
        QTest::newRow("picker, then picker") << "OPENVELLORAS8" << "OPENVELLORAS8";
    }
    void openLayoutComesToFront()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        pickers.open(2);
        auto shell = shelltest::makeActiveShell();
        shell->dispatchCommand(first);
        shell->dispatchCommand(QStringLiteral("OPENITEM1")); // Delta, now in front
        QList<VELLORAS *> editors = editorsOf(*shell);
        QCOMPARE(editors.size(), 2);
        QPointer<VELLORAS> alpha = editors[0];
        QCOMPARE(alpha->CLAYOUT(), QStringLiteral("Alpha"));
        QCOMPARE(shell->OACTIVE.data(), editors[1]);

        shell->dispatchCommand(again);
        settle();
        QCOMPARE(editorsOf(*shell), editors);
        QCOMPARE(shell->mdiArea()->activeSubWindow(), alpha.data());
        QCOMPARE(shell->OACTIVE.data(), alpha.data());
        QCOMPARE(shell->childWindows(), (QList<QObject *>{editors[0], editors[1]}));
        QCOMPARE(boxes.count(kLock), 0);
        QVERIFY(!alpha->LVIEWONLY());
        QVERIFY(alpha->lockedRecord() != 0);
        QVERIFY(!testsupport::lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        // The window that did not open offers no picker either: one picker for each
        // sheet command, no more.
        const auto pickerOf = [](const QString &command) { return command.startsWith(QLatin1String("OPENVELLORAS")) ? 1 : 0; };
        QCOMPARE(int(pickers.seen.size()), pickerOf(first) + pickerOf(again));
    }

    // Another process (another workstation) holding the layout still gets the lock
    // question and a view-only copy.
    void otherProcessMeetsTheLock()
    {
        Folder folder;
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLORA_LIFECYCLE_HOLDER"), folder.dir.path());
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(other.waitForStarted());
        while (!other.canReadLine())
            QVERIFY(other.waitForReadyRead(60000));
        QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("locked"));

        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        QCOMPARE(boxes.count(kLock), 1);
        QCOMPARE(editorsOf(*shell).size(), 1);
        QVERIFY(editorsOf(*shell).first()->LVIEWONLY());

        other.write("quit\n");
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
    }

    // In text mode the field gaining the focus becomes the selected one; in the other
    // modes a focus change leaves the selection alone.
    void focusSelectsInTextMode_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("selects");
        QTest::newRow("select mode") << int(shell::IDT_EDITLAYOUT) << false;
        QTest::newRow("text mode") << int(shell::IDT_EDITFORM) << true;
        QTest::newRow("background mode") << int(shell::IDT_EDITBACK) << false;
        QTest::newRow("preview") << 0 << false;
    }
    void focusSelectsInTextMode()
    {
        QFETCH(int, button);
        QFETCH(bool, selects);
        Folder folder;
        BoxScript boxes;
        boxes.answer(QStringLiteral("No background image currently selected."), {platform::BOXREPLYYES});
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        if (button)
            press(*shell, button);
        // Background mode selected its picture on entering; elsewhere the first object is
        // selected as the mode lets the user.
        if (e->NMODE() != editor::EditorMode::Background)
            QVERIFY(testsupport::selectObject(*e, e->ALAYOUT()[1].control()));
        objects::ObjectControl *before = e->OSELEDIT();
        QVERIFY(before);
        // The field is shown for the focus event to count; only text mode shows it
        // enabled and lets the user give it the focus.
        objects::MULTIRICH *second = field(*e, 3);
        second->show();
        if (selects) {
            second->setFocus(Qt::MouseFocusReason);
            QCOMPARE(shell->focusWidget(), second);
        } else {
            QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(second, &in);
        }
        QCOMPARE(e->OSELEDIT().widget(), selects ? static_cast<QWidget *>(second) : before->widget());
        e->document().saved();
    }

    // A rich-text field without a background colour lets the card show through while
    // it is not being edited; one with a colour stays opaque.
    void transparency_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("no background colour") << 2 << false;
        QTest::newRow("yellow background") << 3 << true;
    }
    void transparency()
    {
        QFETCH(int, slot);
        QFETCH(bool, coloured);
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        press(*shell, shell::IDT_EDITFORM);
        objects::MULTIRICH *f = field(*e, slot);
        objects::MULTIRICH *other = field(*e, slot == 2 ? 3 : 2);
        const auto seeThrough = [f] { return !f->viewport()->autoFillBackground(); };
        const auto transparentStyle = [f] { return bool(f->EXSTYLE() & objects::WS_EX_TRANSPARENT); };

        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(seeThrough(), !coloured);

        f->setFocus(Qt::TabFocusReason);
        QCOMPARE(e->OSELEDIT().widget(), f);
        QVERIFY(!transparentStyle());
        QVERIFY(!seeThrough());
        QCOMPARE(f->palette().color(QPalette::Base), coloured ? QColor(255, 255, 0) : QColor(Qt::white));

        // Its own context menu opening takes the focus for a moment only.
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(f, &popup);
        QVERIFY(!seeThrough());

        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(transparentStyle(), !coloured);
        QCOMPARE(seeThrough(), !coloured);
        QVERIFY(!e->LCHANGE()); // how a field looks is no change of the card
    }

    // Every change of a field's text marks the layout changed; loading and selecting
    // do not.
    void textChangeMarksTheLayout_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("changed");
        QTest::newRow("typing") << "type" << true;
        QTest::newRow("bold from the toolbar") << "bold" << true;
        QTest::newRow("select all") << "select" << false;
        QTest::newRow("caret moved") << "caret" << false;
    }
    void textChangeMarksTheLayout()
    {
        QFETCH(QString, action);
        QFETCH(bool, changed);
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        QVERIFY(!e->LCHANGE());
        press(*shell, shell::IDT_EDITFORM);
        objects::MULTIRICH *f = field(*e, 2);
        QCOMPARE(shell->focusWidget(), f);
        if (action == QLatin1String("type")) {
            QTest::keyClicks(f, QStringLiteral("Ave "));
        } else if (action == QLatin1String("bold")) {
            f->selectAll();
            shell->fontState().LBOLD = true;
            shell->CHECKFONT(4);
        } else if (action == QLatin1String("select")) {
            f->selectAll();
        } else {
            QTest::keyClick(f, Qt::Key_End);
        }
        QCOMPARE(e->LCHANGE(), changed);
        e->document().saved();
    }

    // "&Select All" and "&Delete" of the field's context menu act on the selected field,
    // and do nothing without one.
    void textCommands_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("selected"); // the field is OSELEDIT
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("changed");
        QTest::newRow("select all") << int(objects::kMenuSelectAll) << true << "Requiem aeternam" << "Requiem aeternam" << false;
        QTest::newRow("delete") << int(objects::kMenuDelete) << true << "Requiem " << "" << true;
        QTest::newRow("select all, nothing selected") << int(objects::kMenuSelectAll) << false << "Requiem aeternam" << "aeternam" << false;
        QTest::newRow("delete, nothing selected") << int(objects::kMenuDelete) << false << "Requiem aeternam" << "aeternam" << false;
    }
    void textCommands()
    {
        QFETCH(int, item);
        QFETCH(bool, selected);
        QFETCH(QString, text);
        QFETCH(QString, selection);
        QFETCH(bool, changed);
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        // With the user in another window text mode gives no field the keyboard, and so
        // selects none.
        QWidget elsewhere;
        if (!selected) {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        press(*shell, shell::IDT_EDITFORM);
        objects::MULTIRICH *f = field(*e, 2);
        QTextCursor c(f->document());
        c.setPosition(8);
        c.setPosition(16, QTextCursor::KeepAnchor);
        f->setTextCursor(c);
        if (!selected)
            QVERIFY(!e->OSELEDIT());
        else
            QCOMPARE(e->OSELEDIT().widget(), f);
        QAction *action = f->CONTEXTMENU()->item(item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(f->toPlainText(), text);
        QCOMPARE(f->textCursor().selectedText(), selection);
        QCOMPARE(e->LCHANGE(), changed);
        e->document().saved();
    }

    // The toolbar's Quick Help button shows the topic of the active editor's mode; a
    // view-only copy is always in preview.
    void quickHelp_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<QString>("topic");
        QTest::newRow("select") << int(shell::IDT_EDITLAYOUT) << false << "Select Mode";
        QTest::newRow("text") << int(shell::IDT_EDITFORM) << false << "Text Mode";
        QTest::newRow("background") << int(shell::IDT_EDITBACK) << false << "Background Mode";
        QTest::newRow("preview") << 0 << false << "Preview Mode";
        QTest::newRow("view-only") << 0 << true << "Preview Mode";
    }
    void quickHelp()
    {
        QFETCH(int, button);
        QFETCH(bool, viewOnly);
        QFETCH(QString, topic);
        Folder folder;
        BoxScript boxes;
        boxes.answer(QStringLiteral("No background image currently selected."), {platform::BOXREPLYYES});
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Pickers pickers;
        QStringList shown;
        const platform::ScopedHook help(shell::helpDisplayHook(), [&shown](const QString &t) { shown << t; });
        auto shell = shelltest::makeActiveShell();
        std::unique_ptr<data::LAYOUTS> holder;
        if (viewOnly)
            holder = holdLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        QCOMPARE(e->LVIEWONLY(), viewOnly);
        if (button)
            press(*shell, button);
        press(*shell, shell::IDT_OPENQUICKHELP);
        QCOMPARE(shown, QStringList{topic});
        e->document().saved();
    }

    // Ctrl+S, Ctrl+P and F1 reach the window the user works in as the toolbar's Save,
    // Print and Quick Help do; F1 with no card open shows the shell's own page, and the
    // Help menu's Quick Help stays that page with a card open.
    void toolbarKeys()
    {
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        QStringList shown;
        const platform::ScopedHook help(shell::helpDisplayHook(), [&shown](const QString &t) { shown << t; });
        auto shell = shelltest::makeActiveShell();
        QVERIFY(key(*shell, QKeySequence(Qt::Key_F1)));
        QCOMPARE(shown, QStringList{QStringLiteral("Main Menu Overview")});
        // Save and Print with no card open reach nothing.
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_S)));
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QVERIFY(pickers.script.shown.isEmpty());
        QVERIFY(boxes.boxes.empty());

        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger(); // Alpha, shown as printed
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        QVERIFY(key(*shell, QKeySequence(Qt::Key_F1)));
        QCOMPARE(shown.last(), QStringLiteral("Preview Mode"));
        press(*shell, shell::IDT_EDITLAYOUT);
        QVERIFY(key(*shell, QKeySequence(Qt::Key_F1)));
        QCOMPARE(shown.last(), QStringLiteral("Select Mode"));
        shell->menu()->item(shell::IDM_MAINQUICKHELP)->trigger();
        QCOMPARE(shown.last(), QStringLiteral("Main Menu Overview"));

        const qsizetype dialogsBefore = pickers.script.shown.size();
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QCOMPARE(pickers.script.shown.mid(dialogsBefore), QStringList{QStringLiteral("Print prayer cards")});

        pickers.script.saveNames = {QStringLiteral("Omega")};
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_S)));
        QCOMPARE(pickers.script.shown.last(), QStringLiteral("Save this Prayer Card layout"));
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Omega"));
        QVERIFY(testsupport::readLayout(QStringLiteral("PC01"), QStringLiteral("Omega")).found);
        QVERIFY(!e->LCHANGE());
    }

    // A view-only copy offers no Save: neither Ctrl+S nor its preview menu's "&Save this
    // item" (greyed, as the toolbar's button is) asks for a name, while both menu and key
    // still print.
    void viewOnlyCopyIsNotSaved()
    {
        Folder folder;
        BoxScript boxes;
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        Pickers pickers;
        QPointer<platform::gui::MENU> popup;
        const platform::ScopedHook popups(platform::gui::popupHook(),
                                          [&popup](platform::gui::MENU &m, QObject *, std::optional<QPoint>) {
                                              popup = &m;
                                              return true;
                                          });
        auto shell = shelltest::makeActiveShell();
        auto holder = holdLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(holder);
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e && e->LVIEWONLY());
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_SAVE));
        const QString print = QStringLiteral("Print prayer cards");

        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_S)));
        settle();
        QVERIFY(pickers.script.shown.isEmpty());

        // A right press on the card shows the preview menu; its items report themselves
        // chosen as a click on them does.
        QTest::mousePress(e->canvas(), Qt::RightButton, {}, QPoint(30, 30));
        QTest::mouseRelease(e->canvas(), Qt::RightButton, {}, QPoint(30, 30));
        QVERIFY(popup);
        QCOMPARE(qobject_cast<tools::ContextMenu *>(popup.data())->templateName(), QStringLiteral("PMenu"));
        QVERIFY(!popup->isItemEnabled(tools::PMENU::IDM_SAVE));
        QVERIFY(popup->isItemEnabled(tools::PMENU::IDM_PRINTIT));
        emit popup->commandChosen(tools::PMENU::IDM_SAVE);
        settle();
        QVERIFY(pickers.script.shown.isEmpty());
        emit popup->commandChosen(tools::PMENU::IDM_PRINTIT);
        settle();
        QCOMPARE(pickers.script.shown, QStringList{print});
        QVERIFY(key(*shell, QKeySequence(Qt::CTRL | Qt::Key_P)));
        QCOMPARE(pickers.script.shown, QStringList({print, print}));
        QVERIFY(e->LVIEWONLY());
    }

    // Ctrl+F4 and Ctrl+W close the window in front, a card or the prayer manager, as its
    // close box does: the question about its changes first (a card's picker comes again
    // after it), and the card behind it stays.
    void closeKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("managerInFront"); // the prayer manager, else a card
        QTest::addColumn<int>("reply");    // to the question; 0: nothing changed
        QTest::addColumn<bool>("closes");
        const QKeySequence f4(Qt::CTRL | Qt::Key_F4), w(Qt::CTRL | Qt::Key_W);
        const int yes = platform::BOXREPLYYES, no = platform::BOXREPLYNO, cancel = platform::BOXREPLYCANCEL;
        QTest::newRow("card, Ctrl+F4") << f4 << false << 0 << true;
        QTest::newRow("card, Ctrl+W") << w << false << 0 << true;
        QTest::newRow("card, Ctrl+F4, changes kept by Cancel") << f4 << false << cancel << false;
        QTest::newRow("card, Ctrl+W, changes dropped by No") << w << false << no << true;
        QTest::newRow("prayers, Ctrl+F4") << f4 << true << 0 << true;
        QTest::newRow("prayers, Ctrl+W, save fails") << w << true << yes << false;
    }
    void closeKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, managerInFront);
        QFETCH(int, reply);
        QFETCH(bool, closes);
        Folder folder;
        prayertest::makePrayers(folder.folder(), {{"Alpha", "alpha text"}});
        BoxScript boxes;
        boxes.answer(kQuestion, {reply});
        boxes.answer(QStringLiteral("Changes have been made."), {reply});
        Pickers pickers;
        pickers.open();
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 1)->trigger(); // Beta
        QPointer<QWidget> front;
        if (managerInFront) {
            shell->OPENPRAYERSEDIT();
            auto *m = qobject_cast<prayers::PRAYERSELECTION *>(shell->activeChild());
            QVERIFY(m);
            front = m;
            m->SINGLELINEEDIT1->setFocus();
            if (reply) {
                // The title emptied: saving it fails and the manager stays.
                m->SINGLELINEEDIT1->selectAll();
                QTest::keyClick(m->SINGLELINEEDIT1, Qt::Key_Delete);
            }
        } else {
            shell->OPENVELLORAS8(); // Alpha, picked, over Beta
            VELLORAS *alpha = editorsOf(*shell).value(1);
            QVERIFY(alpha && alpha->CLAYOUT() == QStringLiteral("Alpha"));
            front = alpha;
            if (reply) {
                press(*shell, shell::IDT_EDITFORM);
                field(*alpha, 2)->setFocus();
                field(*alpha, 2)->textCursor().insertText(QStringLiteral("Amen "));
                QVERIFY(alpha->LCHANGE());
            }
        }
        QCOMPARE(shell->activeChild(), front.data());
        const size_t pickersBefore = pickers.seen.size();

        QVERIFY(key(*shell, keys));
        settle();
        QCOMPARE(boxes.count(managerInFront ? QStringLiteral("Changes have been made.") : kQuestion), reply ? 1 : 0);
        QCOMPARE(front.isNull(), closes);
        QCOMPARE(pickers.seen.size(), pickersBefore + (closes && !managerInFront ? 1 : 0));
        const QList<VELLORAS *> cards = editorsOf(*shell);
        QCOMPARE(cards.size(), closes || managerInFront ? 1 : 2);
        QCOMPARE(cards.first()->CLAYOUT(), QStringLiteral("Beta"));
        if (managerInFront) {
            QCOMPARE(shell->menu()->isItemEnabled(prayers::kPrayerSubmenu), closes);
            QCOMPARE(boxes.count(prayers::kMissingCaption), closes ? 0 : 1);
        } else if (!closes) {
            QVERIFY(cards[1]->LCHANGE());
            cards[1]->document().saved();
        }
    }

    // Until the help window exists, Quick Help shows nothing at all.
    void quickHelpWithoutHelpWindow()
    {
        Folder folder;
        BoxScript boxes;
        Pickers pickers;
        const platform::ScopedHook none(shell::helpDisplayHook(), shell::HelpDisplay());
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        const QList<QWidget *> windowsBefore = QApplication::topLevelWidgets();
        press(*shell, shell::IDT_OPENQUICKHELP);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore.size());
    }

    // A save, and a rename in the picker, rebuild the menu and toolbar: the active
    // editor's mode and the font state show on the new toolbar at once.
    void rebuildShowsTheActiveState_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("save") << false;
        QTest::newRow("rename in the picker") << true;
    }
    void rebuildShowsTheActiveState()
    {
        QFETCH(bool, rename);
        Folder folder;
        BoxScript boxes;
        boxes.answer(kExists, {platform::BOXREPLYOK});
        Pickers pickers;
        auto shell = shelltest::makeActiveShell();
        shell->menu()->item(shell::IDM_RECENT_FIRST + 2)->trigger();
        VELLORAS *e = editorsOf(*shell).value(0);
        QVERIFY(e);
        press(*shell, shell::IDT_EDITFORM);
        QCOMPARE(shell->fontState().SFACE, QStringLiteral("Arial"));
        shell->fontState().LBOLD = true;
        shell->SETFONTINFO();
        const shell::MYTOOLBAR *before = shell->TOOLBAR();
        if (rename) {
            pickers.script.renameNames = {QStringLiteral("Beta renamed")};
            pickers.actions.push_back([](editor::SELECTLAYOUT &p) {
                p.PUSHBUTTON2->click(); // Rename, on the preselected Beta
                p.PUSHBUTTON4->click(); // Cancel
            });
            shell->dispatchCommand(QStringLiteral("OPENVELLORAS4"));
        } else {
            pickers.script.saveNames = {QStringLiteral("Alpha")};
            press(*shell, shell::IDT_SAVE);
            QVERIFY(!e->LCHANGE());
        }
        QVERIFY(shell->TOOLBAR() != before);
        QVERIFY(shell->TOOLBAR()->isVisible());
        QCOMPARE(shell->OACTIVE.data(), e);
        QVERIFY(!shell->isToolbarItemEnabled(shell::IDT_EDITFORM));
        for (int id : {shell::IDT_EDITLAYOUT, shell::IDT_SAVE, shell::IDT_FONTBOLD, shell::IDT_TEXTLEFT})
            QVERIFY(shell->isToolbarItemEnabled(id));
        QVERIFY(shell->TOOLBAR()->ISPRESSED(shell::IDT_FONTBOLD, kFormatBand));
        QCOMPARE(shell->O_FACECB->currentText().trimmed(), QStringLiteral("Arial"));
        QVERIFY(shell->O_FACECB->isEnabled());
        e->document().saved();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString holder = qEnvironmentVariable("VELLORA_LIFECYCLE_HOLDER");
    if (!holder.isEmpty())
        return lockHolderMain(holder);
    TestEditorLifecycle test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_editorlifecycle.moc"
