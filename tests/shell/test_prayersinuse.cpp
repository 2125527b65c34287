// The prayer windows while another workstation (a second process) holds prayers.dbf to
// itself, as its reindex or restore does, under the program's own error handler: the
// window says so, its list never reads as a table without prayers, and a prayer typed
// there stays in the window until a save can write it. Beside it the everyday path,
// with nobody holding the table.
#include "../prayers/support_prayers.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "prayers/PrayerPicker.h"
#include "prayers/PrayerSelection.h"
#include "shell/ShellWindow.h"
#include "support_child.h"
#include "support_program.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QApplication>
#include <QListWidget>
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
    std::function<bool()> saved;   // what the window says of its last save: the prayer stored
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

} // namespace

class TestPrayersInUse : public QObject
{
    Q_OBJECT
private slots:
    // New, a title, a text and a save, in each window and by each way it saves: while
    // another workstation holds the table the window says so and keeps what was typed,
    // and once the table is let go the same save writes it. With nobody holding the
    // table the first save writes it, as it always did.
    void typedPrayerIsKept_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("saveBy");
        QTest::addColumn<bool>("held");
        for (const bool held : {true, false}) {
            const char *who = held ? "held elsewhere" : "nobody holding it";
            QTest::addRow("manager, Save, %s", who) << "manager" << "Save" << held;
            QTest::addRow("manager, Return and Yes, %s", who) << "manager" << "Return" << held;
            QTest::addRow("picker, Select and Return and Yes, %s", who) << "picker" << "Select and Return" << held;
        }
    }
    void typedPrayerIsKept()
    {
        QFETCH(QString, window);
        QFETCH(QString, saveBy);
        QFETCH(bool, held);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        makePrayers(f.folder(), kThree);
        data::LAYOUTS::createTable(f.path(QStringLiteral("layout.dbf")));
        std::optional<TableHolder> other;
        if (held) {
            other.emplace(f.path(QStringLiteral("prayers.dbf")));
            QVERIFY2(other->held(), qPrintable(other->reply()));
        }
        // The shell first: it reads its preferences, which this folder has none of.
        std::unique_ptr<STANDARDSHELLWINDOW> shell;
        if (window == QLatin1String("manager"))
            shell = shelltest::makeActiveShell();
        shelltest::ProgramErrorHandler handler;

        QPointer<PRAYERSELECTION> manager;
        std::unique_ptr<DLGPRAYERSELECTION> picker;
        int pickerEnded = -1;
        bool lastSave = false;
        Window w;
        if (window == QLatin1String("manager")) {
            shell->OPENPRAYERSEDIT();
            manager = managerOf(*shell);
            QVERIFY(manager);
            w = {manager->LISTBOX1, manager->SINGLELINEEDIT1, manager->RICHEDIT1, manager->PUSHBUTTON2, {},
                 [&] { return !manager.isNull(); }, [&] { return lastSave; }};
            if (saveBy == QLatin1String("Save"))
                w.save = [&] { lastSave = manager->SAVE(); };
            else
                w.save = [&] {
                    manager->PUSHBUTTON6->click();
                    shelltest::settle();
                    lastSave = manager.isNull();
                };
        } else {
            picker = std::make_unique<DLGPRAYERSELECTION>(nullptr);
            QObject::connect(picker.get(), &QDialog::finished, [&](int r) { pickerEnded = r; });
            w = {picker->LISTBOX1, picker->SINGLELINEEDIT1, picker->RICHEDIT1, picker->PUSHBUTTON2,
                 [&] { picker->PUSHBUTTON1->click(); }, [&] { return pickerEnded < 0; },
                 [&] { return picker->LSELECT && picker->CPNAME == QLatin1String("Omega"); }};
        }

        // Opening: told while held, and the list says so in place of titles.
        QCOMPARE(boxes.count(QStringLiteral("Data file in use")), held ? 1 : 0);
        if (held) {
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

        w.newButton->click();
        w.title->setFocus();
        QTest::keyClicks(w.title, QStringLiteral("Omega"));
        w.text->setFocus();
        QTest::keyClicks(w.text, QStringLiteral("omega words"));
        w.save();

        if (held) {
            // Not saved, and said so; the window keeps what was typed.
            QVERIFY(!w.saved());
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
            QVERIFY(other->letGo());
            QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
            // The table is free again: the same save writes what was kept.
            w.save();
        }
        QVERIFY(w.saved());
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
        QVERIFY(textOf(QStringLiteral("Omega")).contains(QStringLiteral("omega words")));
        QCOMPARE(boxes.count(QStringLiteral("Data file in use")), held ? 2 : 0);
        if (w.isOpen()) {
            QVERIFY(w.list->isEnabled());
            QCOMPARE(entries(*w.list), (QStringList{"Alpha", "Beta", "Gamma", "Omega"}));
            QCOMPARE(w.list->currentItem() ? w.list->currentItem()->text().trimmed() : QString(), QStringLiteral("Omega"));
        }
        QVERIFY(handler.untouched());
    }

    // A window opened while the table was held, then closed without saving: nothing is
    // written, and the next window opens on the table as it is.
    void reopeningShowsThePrayers()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        data::LAYOUTS::createTable(f.path(QStringLiteral("layout.dbf")));
        shelltest::ProgramErrorHandler handler;
        {
            TableHolder other(f.path(QStringLiteral("prayers.dbf")));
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
