// The prayer windows while another workstation (a second process) holds prayers.dbf or
// its title index to itself, as its reindex or restore does, or while the table cannot
// be opened for another cause (damaged, a journal of the data upkeep that cannot be
// used, gone), under the program's own error handler: the window says why, its list
// never reads as a table without prayers, and a prayer typed there stays in the window
// until a save can write it, whichever way the user saves. Beside it the everyday path,
// with nobody holding the table.
#include "../prayers/support_prayers.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "prayers/PrayerPicker.h"
#include "prayers/PrayerSelection.h"
#include "platform/db/DbfTable.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_child.h"
#include "support_program.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace prayertest;
using prayers::DLGPRAYERSELECTION;
using prayers::PRAYERSELECTION;
using shell::STANDARDSHELLWINDOW;
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::TableHolder;

namespace {

const QString kInUse = QStringLiteral("The prayers are in use on another workstation just now");

// One prayer window as the test works it, whichever it is.
struct Window
{
    QListWidget *list = nullptr;
    QLineEdit *title = nullptr;
    objects::MULTIRICH *text = nullptr;
    QPushButton *newButton = nullptr;
    std::function<void()> save;    // the user's way to save the prayer shown
    std::function<bool()> isOpen;  // the window is still there
};

PRAYERSELECTION *managerOf(STANDARDSHELLWINDOW &shell)
{
    for (const QPointer<QWidget> &w : shell.ACHILDWINDOWS)
        if (auto *m = qobject_cast<PRAYERSELECTION *>(w.data()))
            return m;
    return nullptr;
}

QStringList entries(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text().trimmed();
    return out;
}

bool anySelectable(const QListWidget &list)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->flags().testFlag(Qt::ItemIsSelectable))
            return true;
    return false;
}

// A prayer window of either kind, opened as the user opens it: the manager from the
// shell's menu, the picker as a card editor opens it. save() saves the prayer shown the
// way named: "Save" (the manager's button), "Return" (the manager's, Yes to "Save those
// changes?"), "close" (the manager's close box, Yes), "Select and Return" (the picker's,
// Yes), "Cancel" (the picker's, Yes).
struct OpenedWindow
{
    std::unique_ptr<STANDARDSHELLWINDOW> shell;
    QPointer<PRAYERSELECTION> manager;
    std::unique_ptr<DLGPRAYERSELECTION> picker;
    int pickerEnded = -1;
    Window w;

    // The shell, when there is one, is made before the program's error handler is put
    // in place (it reads its preferences, which a test's folder has none of), and before
    // anything keeps the prayers from being opened: the program is running when another
    // workstation starts its reindex.
    explicit OpenedWindow(const QString &kind)
    {
        if (kind == QLatin1String("manager"))
            shell = shelltest::makeActiveShell();
    }
    void open(const QString &saveBy)
    {
        if (shell) {
            shell->OPENPRAYERSEDIT();
            manager = managerOf(*shell);
            QVERIFY(manager);
            w = {manager->LISTBOX1, manager->SINGLELINEEDIT1, manager->RICHEDIT1, manager->PUSHBUTTON2, {},
                 [this] { return !manager.isNull(); }};
            if (saveBy == QLatin1String("Save"))
                w.save = [this] { manager->PUSHBUTTON1->click(); };
            else if (saveBy == QLatin1String("Return"))
                w.save = [this] { manager->PUSHBUTTON6->click(); };
            else
                w.save = [this] { manager->parentWidget()->close(); };
        } else {
            picker = std::make_unique<DLGPRAYERSELECTION>(nullptr);
            QObject::connect(picker.get(), &QDialog::finished, [this](int r) { pickerEnded = r; });
            w = {picker->LISTBOX1, picker->SINGLELINEEDIT1, picker->RICHEDIT1, picker->PUSHBUTTON2, {},
                 [this] { return pickerEnded < 0; }};
            if (saveBy == QLatin1String("Select and Return"))
                w.save = [this] { picker->PUSHBUTTON1->click(); };
            else
                w.save = [this] { picker->PUSHBUTTON4->click(); };
        }
        const auto save = w.save;
        w.save = [save] {
            save();
            shelltest::settle();
        };
    }
    void typeNewPrayer()
    {
        w.newButton->click();
        w.title->setFocus();
        QTest::keyClicks(w.title, QStringLiteral("Omega"));
        w.text->setFocus();
        QTest::keyClicks(w.text, QStringLiteral("omega words"));
    }
};

// The test's data folder with three prayers and the layouts (without them every opening
// of the prayers warns once), its boxes answered: Yes to "Save those changes?".
struct PrayerFolder
{
    DataFolder f;
    BoxScript boxes;

    PrayerFolder()
    {
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        data::LAYOUTS::createTable(f.path(QStringLiteral("layout.dbf")));
        makePrayers(f.folder(), kThree);
    }
};

// What keeps the prayers from being opened, made and put right as the user would.
// "held": another workstation holds prayers.dbf; "index held": it holds prname.ntx
// alone; "journal": an empty $upkeep.jnl lies in the data folder; "damaged": prayers.dbf
// is cut short; "index damaged": prname.ntx is; "memo cut": prayers.dbt keeps its first
// block alone; "missing": prayers.dbf is gone; "index missing": prname.ntx is.
class Cause
{
public:
    explicit Cause(const DataFolder &f) : f_(f) {}

    bool make(const QString &cause)
    {
        cause_ = cause;
        if (cause.isEmpty())
            return true;
        const QString table = f_.path(QStringLiteral("prayers.dbf"));
        if (cause == QLatin1String("held") || cause == QLatin1String("index held")) {
            holder_.emplace(cause == QLatin1String("held") ? table : f_.path(QStringLiteral("prname.ntx")));
            return holder_->held();
        }
        if (cause == QLatin1String("journal")) {
            QFile journal(f_.path(shell::upkeep::journalName()));
            return journal.open(QIODevice::WriteOnly);
        }
        QFile file(damagedFile(cause));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes_ = file.readAll();
        file.close();
        if (cause.endsWith(QLatin1String("damaged")))
            return file.open(QIODevice::WriteOnly) && file.write(bytes_.left(20)) == 20;
        // The memo file's first block alone: every prayer's text lies past its end.
        if (cause == QLatin1String("memo cut"))
            return file.open(QIODevice::WriteOnly) && file.write(bytes_.left(512)) == 512;
        return cause.endsWith(QLatin1String("missing")) && file.remove();
    }
    bool putRight()
    {
        const QString cause = std::exchange(cause_, QString());
        if (holder_) {
            const bool ended = holder_->letGo();
            holder_.reset();
            return ended;
        }
        if (cause == QLatin1String("journal"))
            return QFile::remove(f_.path(shell::upkeep::journalName()));
        if (cause.endsWith(QLatin1String("damaged")) || cause.endsWith(QLatin1String("missing"))
            || cause == QLatin1String("memo cut")) {
            QFile file(damagedFile(cause));
            return file.open(QIODevice::WriteOnly) && file.write(bytes_) == bytes_.size();
        }
        return true;
    }
    QString holderReply() const { return holder_ ? holder_->reply() : QString(); }

private:
    QString damagedFile(const QString &cause) const
    {
        if (cause.startsWith(QLatin1String("memo")))
            return f_.path(QStringLiteral("prayers.dbt"));
        return f_.path(cause.startsWith(QLatin1String("index")) ? QStringLiteral("prname.ntx")
                                                                : QStringLiteral("prayers.dbf"));
    }

    const DataFolder &f_;
    QString cause_;
    std::optional<TableHolder> holder_;
    QByteArray bytes_;
};

} // namespace

class TestPrayersInUse : public QObject
{
    Q_OBJECT
private slots:
    // New, a title, a text and a save, in each window and by each way it saves: while
    // another workstation holds the table or its title index the window says so and
    // keeps what was typed, and once it is let go the same save writes it. With nobody
    // holding the table the first save writes it, as it always did.
    void typedPrayerIsKept_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("saveBy");
        QTest::addColumn<QString>("held"); // "held" (prayers.dbf), "index held" (prname.ntx) or ""
        for (const QString held : {"held", "index held", ""}) {
            const QString who = held == QLatin1String("held")         ? QStringLiteral("prayers.dbf held elsewhere")
                                : held == QLatin1String("index held") ? QStringLiteral("prname.ntx held elsewhere")
                                                                      : QStringLiteral("nobody holding it");
            QTest::addRow("manager, Save, %s", qPrintable(who)) << "manager" << "Save" << held;
            QTest::addRow("manager, Return and Yes, %s", qPrintable(who)) << "manager" << "Return" << held;
            QTest::addRow("picker, Select and Return and Yes, %s", qPrintable(who))
                << "picker" << "Select and Return" << held;
        }
    }
    void typedPrayerIsKept()
    {
        QFETCH(QString, window);
        QFETCH(QString, saveBy);
        QFETCH(QString, held);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        OpenedWindow o(window);
        Cause other(folder.f);
        QVERIFY2(other.make(held), qPrintable(other.holderReply()));
        shelltest::ProgramErrorHandler handler;
        o.open(saveBy);
        QVERIFY(o.w.list);
        const Window &w = o.w;

        // Opening: told while held, and the list says so in place of titles.
        QVERIFY2(boxes.count(QStringLiteral("Data file in use")) == (held.isEmpty() ? 0 : 1),
                 qPrintable(boxes.captions().join(QStringLiteral(" / "))));
        if (!held.isEmpty()) {
            const QString told = boxes.texts(QStringLiteral("Data file in use")).front();
            QVERIFY2(told.startsWith(kInUse) && told.contains(QStringLiteral("so they cannot be shown")), qPrintable(told));
            QVERIFY(told.contains(QStringLiteral("reindex or a restore")));
            QVERIFY(told.endsWith(QStringLiteral("Try again in a moment.")));
            QCOMPARE(entries(*w.list), QStringList{data::listInUseNote()});
            QVERIFY(!w.list->isEnabled());
            QVERIFY(!anySelectable(*w.list));
        } else {
            QCOMPARE(entries(*w.list), (QStringList{"Alpha", "Beta", "Gamma"}));
            QVERIFY(w.list->isEnabled());
        }

        o.typeNewPrayer();
        w.save();

        if (!held.isEmpty()) {
            // Not saved, and said so; the window keeps what was typed.
            QVERIFY(w.isOpen());
            const QStringList notSaved = boxes.texts(QStringLiteral("Data file in use"));
            QCOMPARE(notSaved.size(), 2);
            QVERIFY2(notSaved.back().startsWith(kInUse)
                         && notSaved.back().contains(QStringLiteral("so this prayer cannot be saved yet. What you typed "
                                                                    "stays in the window.")),
                     qPrintable(notSaved.back()));
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Omega"));
            QCOMPARE(w.text->toPlainText(), QStringLiteral("omega words"));
            QCOMPARE(entries(*w.list), QStringList{data::listInUseNote()});
            QVERIFY(other.putRight());
            QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
            // The table is free again: the same save writes what was kept.
            w.save();
        }
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
        QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
        QCOMPARE(boxes.count(QStringLiteral("Data file in use")), held.isEmpty() ? 0 : 2);
        // Asked once a save, and only where the way of saving asks.
        QCOMPARE(boxes.count(kSaveCaption), saveBy == QLatin1String("Save") ? 0 : held.isEmpty() ? 1 : 2);
        QCOMPARE(w.isOpen(), saveBy == QLatin1String("Save"));
        if (o.picker)
            QVERIFY(o.picker->LSELECT && o.picker->CPNAME == QLatin1String("Omega"));
        if (w.isOpen()) {
            QVERIFY(w.list->isEnabled());
            QCOMPARE(entries(*w.list), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
            QCOMPARE(w.list->currentItem() ? w.list->currentItem()->text().trimmed() : QString(), QStringLiteral("Omega"));
        }
        QVERIFY(handler.untouched());
    }

    // A save that meets no table: another workstation held it when the window opened and
    // has let it go, but it still cannot be opened for another cause; or it could not be
    // opened from the start. Every save asks for the table again: while it cannot be had
    // the user is told why and the prayer stays in the window; once the cause is put
    // right the same save writes it, once. Every way of saving alike.
    void saveAsksForTheTableAgain_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("saveBy");
        QTest::addColumn<QString>("opened"); // what kept the table from the window as it opened
        QTest::addColumn<QString>("atSave"); // and from its first save
        QTest::addColumn<QString>("why");    // what the box that tells of the first save names
        const QString journal = shell::upkeep::journalName();
        const QString inUse = QStringLiteral("in use on another workstation");
        const QString damaged = QStringLiteral("is damaged");
        for (const QString way : {"Save", "Return", "close"})
            QTest::addRow("manager, %s, held, then a journal", qPrintable(way))
                << "manager" << way << "held" << "journal" << journal;
        for (const QString way : {"Select and Return", "Cancel"})
            QTest::addRow("picker, %s, held, then a journal", qPrintable(way))
                << "picker" << way << "held" << "journal" << journal;
        const QString select = QStringLiteral("Select and Return");
        QTest::newRow("picker, held, then damaged") << "picker" << select << "held" << "damaged" << damaged;
        QTest::newRow("picker, held, then gone") << "picker" << select << "held" << "missing" << "prayers.dbf";
        QTest::newRow("picker, held, then its index held") << "picker" << select << "held" << "index held" << inUse;
        QTest::newRow("picker, a journal from the start") << "picker" << select << "journal" << "journal" << journal;
        QTest::newRow("picker, damaged from the start") << "picker" << select << "damaged" << "damaged" << damaged;
        QTest::newRow("picker, index damaged from the start")
            << "picker" << select << "index damaged" << "index damaged" << "prname.ntx is damaged";
        QTest::newRow("manager, damaged from the start") << "manager" << "Save" << "damaged" << "damaged" << damaged;
        QTest::newRow("picker, gone from the start") << "picker" << select << "missing" << "missing" << "prayers.dbf";
    }
    void saveAsksForTheTableAgain()
    {
        QFETCH(QString, window);
        QFETCH(QString, saveBy);
        QFETCH(QString, opened);
        QFETCH(QString, atSave);
        QFETCH(QString, why);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        // Opens look for the data upkeep's journal, as they do in the program.
        const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
        OpenedWindow o(window);
        Cause cause(folder.f);
        QVERIFY2(cause.make(opened), qPrintable(cause.holderReply()));
        shelltest::ProgramErrorHandler handler;
        o.open(saveBy);
        QVERIFY(o.w.list);
        const Window &w = o.w;
        const auto told = [&] {
            return boxes.boxes.empty() ? QString()
                                       : boxes.boxes.back().caption + QStringLiteral(": ") + boxes.boxes.back().text;
        };

        // Told as it opened; the list is no list of prayers.
        QVERIFY2(boxes.boxes.size() == 1, qPrintable(boxes.captions().join(QStringLiteral(" / "))));
        QVERIFY2(told().contains(QStringLiteral("cannot be shown"), Qt::CaseInsensitive), qPrintable(told()));
        QVERIFY(!w.list->isEnabled());
        QVERIFY(!anySelectable(*w.list));

        o.typeNewPrayer();
        if (atSave != opened) {
            QVERIFY(cause.putRight());
            QVERIFY2(cause.make(atSave), qPrintable(cause.holderReply()));
        }
        w.save();

        // Not saved: the user is told why, and what was typed stays in the window.
        QVERIFY(w.isOpen());
        QVERIFY2(told().contains(QStringLiteral("this prayer cannot be saved yet. What you typed stays in the window."),
                                 Qt::CaseInsensitive)
                     && told().contains(why),
                 qPrintable(told()));
        QCOMPARE(boxes.captions().count(kSaveCaption), saveBy == QLatin1String("Save") ? 0 : 1);
        QCOMPARE(boxes.boxes.size(), size_t(saveBy == QLatin1String("Save") ? 2 : 3));
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Omega"));
        QCOMPARE(w.text->toPlainText(), QStringLiteral("omega words"));

        // Put right: the same save writes the prayer, once, and asks nothing more than
        // a save asks.
        QVERIFY(cause.putRight());
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
        const size_t asked = boxes.boxes.size();
        w.save();
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
        QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
        QCOMPARE(boxes.captions().mid(qsizetype(asked)),
                 saveBy == QLatin1String("Save") ? QStringList() : QStringList{kSaveCaption});
        QCOMPARE(w.isOpen(), saveBy == QLatin1String("Save"));
        if (o.picker) {
            QCOMPARE(o.pickerEnded, saveBy == QLatin1String("Cancel") ? 0 : 1);
            QCOMPARE(o.picker->CPNAME, saveBy == QLatin1String("Cancel") ? QString() : QStringLiteral("Omega"));
        }
        if (w.isOpen()) {
            QVERIFY(w.list->isEnabled());
            QCOMPARE(entries(*w.list), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
        }
        QVERIFY(handler.untouched());
    }

    // The table fails after the window opened: the table, its index or its memo file is
    // damaged, or another workstation's upkeep leaves a journal that cannot be used. The
    // window tells which file and why, the program's error handler is never reached, what
    // the user typed stays in the window, and once the file is put right the same action
    // succeeds, once. An action that is done although the list cannot follow it says so,
    // and the list keeps its titles rather than reading as a table without prayers.
    void tableFailsWhileOpen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("action"); // "save" a new prayer, "delete" the one shown, "choose" Beta
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("file"); // what the box names; empty: no box
        QTest::addColumn<bool>("done");    // done at once, only the list not brought up to date
        const QString journal = shell::upkeep::journalName();
        for (const QString window : {"manager", "picker"}) {
            const auto row = [&](const char *action, const char *cause, const QString &file, bool done) {
                QTest::addRow("%s, %s, %s", qPrintable(window), action, cause) << window << action << cause << file << done;
            };
            row("save", "index damaged", QStringLiteral("prname.ntx"), false);
            row("delete", "damaged", QStringLiteral("prayers.dbf"), false);
            row("delete", "index damaged", QStringLiteral("prname.ntx"), false);
            row("delete", "journal", journal, true);
            row("choose", "memo cut", QStringLiteral("prayers.dbt"), false);
            row("choose", "index damaged", QStringLiteral("prname.ntx"), false);
        }
        // The picker fills its list through a server of its own after a save, which meets
        // the journal; the manager fills it from its own server, which is open already.
        QTest::newRow("picker, save, journal") << "picker" << "save" << "journal" << journal << true;
        QTest::newRow("manager, save, journal") << "manager" << "save" << "journal" << QString() << true;
    }
    void tableFailsWhileOpen()
    {
        QFETCH(QString, window);
        QFETCH(QString, action);
        QFETCH(QString, cause);
        QFETCH(QString, file);
        QFETCH(bool, done);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
        OpenedWindow o(window);
        shelltest::ProgramErrorHandler handler;
        const QString saveBy = window == QLatin1String("manager") ? QStringLiteral("Save") : QStringLiteral("Select and Return");
        o.open(saveBy);
        QVERIFY(o.w.list);
        const Window &w = o.w;
        DeleteAnswer confirm;
        QPushButton *deleteButton = o.manager ? o.manager->PUSHBUTTON3 : o.picker->PUSHBUTTON3;
        const auto act = [&] {
            if (action == QLatin1String("save")) {
                w.save();
            } else if (action == QLatin1String("delete")) {
                deleteButton->click();
            } else {
                const auto beta = w.list->findItems(padded(QStringLiteral("Beta")), Qt::MatchExactly);
                QVERIFY(!beta.isEmpty());
                w.list->setCurrentItem(nullptr);
                w.list->setCurrentItem(beta.first());
            }
        };
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Alpha"));
        if (action == QLatin1String("save"))
            o.typeNewPrayer();
        Cause failing(folder.f);
        QVERIFY(failing.make(cause));
        boxes.boxes.clear();
        act();

        QVERIFY2(handler.untouched(), handler.errorBoxes.empty() ? "ended" : qPrintable(handler.errorBoxes.front().text));
        QStringList told = boxes.captions();
        told.removeAll(kSaveCaption);
        if (file.isEmpty()) {
            QCOMPARE(told, QStringList());
        } else {
            QVERIFY2(told.size() == 1, qPrintable(told.join(QStringLiteral(" / "))));
            const QString text = boxes.boxes.back().text;
            QVERIFY2(text.contains(file), qPrintable(text));
        }
        if (!done) {
            // Not done, and the window keeps what the user typed (or stands empty after
            // a prayer it could not read).
            QVERIFY(w.isOpen());
            if (action == QLatin1String("save")) {
                QCOMPARE(w.title->text().trimmed(), QStringLiteral("Omega"));
                QCOMPARE(w.text->toPlainText(), QStringLiteral("omega words"));
            }
            QVERIFY(w.list->count() > 0);
            QVERIFY(failing.putRight());
            QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
            boxes.boxes.clear();
            act();
            told = boxes.captions();
            told.removeAll(kSaveCaption);
            QCOMPARE(told, QStringList());
        }
        QVERIFY(failing.putRight());
        if (action == QLatin1String("save")) {
            QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
            QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
            if (o.picker)
                QCOMPARE(o.picker->CPNAME, QStringLiteral("Omega"));
        } else if (action == QLatin1String("delete")) {
            QCOMPARE(titles(), (QStringList{"Beta", "Gamma"}));
            QCOMPARE(entries(*w.list), (QStringList{"Beta", "Gamma"}));
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Beta"));
        } else {
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Beta"));
            QCOMPARE(w.text->toPlainText(), QStringLiteral("beta text"));
        }
        if (w.isOpen())
            QVERIFY(w.list->isEnabled());
        QVERIFY(handler.untouched());
    }

    // A damaged title index: the save is refused with the box's advice to reindex, and
    // the user can follow it with the prayer manager open. The reindex has the manager
    // let go of the table (not "Exclusive use of Prayer file required."), the manager
    // keeps what was typed, and its next save writes it, once, to the prayer it showed
    // (or as the new prayer typed).
    void reindexAsTheBoxAdvises_data()
    {
        QTest::addColumn<bool>("typedNew");
        QTest::newRow("a prayer renamed") << false;
        QTest::newRow("a new prayer") << true;
    }
    void reindexAsTheBoxAdvises()
    {
        QFETCH(bool, typedNew);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        const QString exclusive = QStringLiteral("Exclusive use of Prayer file required.");
        boxes.answer(exclusive, {platform::BOXREPLYCANCEL});
        const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
        OpenedWindow o(QStringLiteral("manager"));
        shelltest::ProgramErrorHandler handler;
        o.open(QStringLiteral("Save"));
        QVERIFY(o.manager);
        const Window &w = o.w;
        const QString title = typedNew ? QStringLiteral("Omega") : QStringLiteral("Alpha renamed");
        if (typedNew) {
            o.typeNewPrayer();
        } else {
            w.title->selectAll();
            QTest::keyClicks(w.title, title);
            w.text->selectAll();
            QTest::keyClicks(w.text, QStringLiteral("omega words"));
        }
        Cause damage(folder.f);
        QVERIFY(damage.make(QStringLiteral("index damaged")));
        boxes.boxes.clear();
        w.save();
        QVERIFY2(boxes.boxes.size() == 1
                     && boxes.boxes.front().text.contains(
                         QStringLiteral("To repair it, choose Utilities > Reindex Prayers Database.")),
                 qPrintable(boxes.captions().join(QStringLiteral(" / "))));

        boxes.boxes.clear();
        o.shell->REINDEXFILES();
        QCOMPARE(boxes.count(exclusive), 0);
        QCOMPARE(boxes.captions().last(), QStringLiteral("File reindex complete."));
        QVERIFY(w.isOpen());
        QCOMPARE(w.title->text().trimmed(), title);
        QCOMPARE(w.text->toPlainText(), QStringLiteral("omega words"));
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));

        boxes.boxes.clear();
        w.save();
        QCOMPARE(boxes.captions(), QStringList());
        const QStringList stored = typedNew ? QStringList{"Alpha", "Beta", "Gamma", "Omega"}
                                            : QStringList{"Alpha renamed", "Beta", "Gamma"};
        QCOMPARE(titles(), stored);
        QVERIFY(textOf(title).contains(QStringLiteral("omega words")));
        if (typedNew)
            QCOMPARE(textOf(QStringLiteral("Alpha")), QStringLiteral("alpha text"));
        QVERIFY(!o.manager->editing().LCHANGED);
        QCOMPARE(entries(*w.list), stored);
        QVERIFY(!othersCanLock(title));
        QVERIFY(handler.untouched());
    }

    // The manager opened on a damaged title index shows no prayers and tells the user to
    // reindex; the reindex, run with the manager still open, puts the index right, and the
    // user's next action in the manager (Cancel changes, New, a save of what was typed)
    // lists every prayer again, keeping what was typed.
    void managerOpenedOnADamagedIndexAfterTheReindex_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Cancel changes") << "Cancel changes";
        QTest::newRow("New") << "New";
        QTest::newRow("a typed prayer saved") << "Save";
    }
    void managerOpenedOnADamagedIndexAfterTheReindex()
    {
        QFETCH(QString, action);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
        OpenedWindow o(QStringLiteral("manager"));
        Cause damage(folder.f);
        QVERIFY(damage.make(QStringLiteral("index damaged")));
        shelltest::ProgramErrorHandler handler;
        o.open(QStringLiteral("Save"));
        QVERIFY(o.manager);
        const Window &w = o.w;
        QVERIFY2(boxes.boxes.size() == 1
                     && boxes.boxes.front().text.contains(
                         QStringLiteral("To repair it, choose Utilities > Reindex Prayers Database.")),
                 qPrintable(boxes.captions().join(QStringLiteral(" / "))));
        QCOMPARE(entries(*w.list), QStringList());
        const bool typed = action == QLatin1String("Save");
        if (typed)
            o.typeNewPrayer();

        boxes.boxes.clear();
        o.shell->REINDEXFILES();
        QCOMPARE(boxes.captions().last(), QStringLiteral("File reindex complete."));
        QVERIFY(w.isOpen());
        if (typed)
            QCOMPARE(w.text->toPlainText(), QStringLiteral("omega words"));

        boxes.boxes.clear();
        if (action == QLatin1String("Cancel changes"))
            o.manager->PUSHBUTTON4->click();
        else if (action == QLatin1String("New"))
            w.newButton->click();
        else
            w.save();
        shelltest::settle();
        QCOMPARE(boxes.captions(), QStringList());
        const QStringList stored = typed ? QStringList{"Alpha", "Beta", "Gamma", "Omega"}
                                         : QStringList{"Alpha", "Beta", "Gamma"};
        QCOMPARE(titles(), stored);
        QCOMPARE(entries(*w.list), stored);
        QVERIFY(w.list->isEnabled());
        if (action == QLatin1String("Cancel changes")) {
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Alpha"));
            QCOMPARE(w.text->toPlainText(), QStringLiteral("alpha text"));
        } else if (typed) {
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Omega"));
            QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
        }
        QVERIFY(handler.untouched());
    }

    // Without its title index (the start-up removes it when it cannot build it, and the
    // next start builds it) the windows find the prayers through the table: a prayer is
    // chosen, and a typed one saved, without a word, as Print Prayers and Insert Prayer
    // manage.
    void withoutTheTitleIndex_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("manager") << "manager";
        QTest::newRow("picker") << "picker";
    }
    void withoutTheTitleIndex()
    {
        QFETCH(QString, window);
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        OpenedWindow o(window);
        QVERIFY(QFile::remove(folder.f.path(QStringLiteral("prname.ntx"))));
        shelltest::ProgramErrorHandler handler;
        o.open(window == QLatin1String("manager") ? QStringLiteral("Save") : QStringLiteral("Select and Return"));
        const Window &w = o.w;
        QCOMPARE(entries(*w.list), (QStringList{"Alpha", "Beta", "Gamma"}));
        // The first in title order, though stored second.
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Alpha"));
        w.list->setCurrentItem(w.list->findItems(padded(QStringLiteral("Gamma")), Qt::MatchExactly).value(0));
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Gamma"));
        QCOMPARE(w.text->toPlainText(), QStringLiteral("gamma text"));
        o.typeNewPrayer();
        w.save();
        QCOMPARE(boxes.captions(), window == QLatin1String("manager") ? QStringList() : QStringList{kSaveCaption});
        QCOMPARE(titles(), (QStringList{"Beta", "Alpha", "Gamma", "Omega"}));
        QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
        if (o.picker)
            QCOMPARE(o.picker->CPNAME, QStringLiteral("Omega"));
        QVERIFY(handler.untouched());
    }

    // A window opened while the table was held, then closed without saving: nothing is
    // written, and the next window opens on the table as it is.
    void reopeningShowsThePrayers()
    {
        PrayerFolder folder;
        BoxScript &boxes = folder.boxes;
        shelltest::ProgramErrorHandler handler;
        {
            TableHolder other(folder.f.path(QStringLiteral("prayers.dbf")));
            QVERIFY2(other.held(), qPrintable(other.reply()));
            DLGPRAYERSELECTION picker(nullptr);
            QCOMPARE(entries(*picker.LISTBOX1), QStringList{data::listInUseNote()});
            QVERIFY(other.letGo());
        }
        DLGPRAYERSELECTION picker(nullptr);
        QCOMPARE(entries(*picker.LISTBOX1), (QStringList{"Alpha", "Beta", "Gamma"}));
        QVERIFY(picker.LISTBOX1->isEnabled());
        QCOMPARE(picker.SINGLELINEEDIT1->text().trimmed(), QStringLiteral("Alpha"));
        QCOMPARE(boxes.count(QStringLiteral("Data file in use")), 1);
        QVERIFY(handler.untouched());
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    QApplication app(argc, argv);
    TestPrayersInUse test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_prayersinuse.moc"
