// The layout picker (preselection, rename, delete) and the two name dialogs, over real
// layout tables.
#include "data/Layouts.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Settings.h"
#include "support_editor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using editor::SELECTLAYOUT;
using platform::Value;
using namespace testsupport;

namespace {

// Message box captions double as keys: BoxScript is given its replies, and asked for the texts it
// saw, by these exact strings. The refused rename and the save dialog's overwrite question share
// kExists, so a single scripted reply serves both.
const QString kLock = QStringLiteral("Network lock unattainable");
const QString kExists = QStringLiteral("Name already exists.");
const QString kDelete = QStringLiteral("Delete selected card.");

// One layout record as plain text. The stamps are of fixed width, eight digits and then a clock
// time, and decide which layout counts as newest.
struct Stored
{
    const char *format;
    const char *name;
    const char *stamp;
};

// Gamma of PC03 is the newest of the PC family; Zed is newer still but of another family.
const Stored kLayouts[] = {
    {"PC01", "beta", "2024010110:00:00"}, {"PC01", "Alpha", "2024010109:00:00"}, {"PC03", "Gamma", "2024030100:00:00"},
    {"PC01", "Delta", "2024020100:00:00"}, {"PC03", "beta", "2023060100:00:00"}, {"ZZ01", "Zed", "2099010100:00:00"},
};

// Records are added in the order of kLayouts. The tests construct an EditorFolder before calling
// this, so that the table lies in a folder of its own.
void addAll()
{
    for (const Stored &s : kLayouts)
        addLayout(QString::fromLatin1(s.format), QString::fromLatin1(s.name), QString::fromLatin1(s.stamp));
}

// The family passed on is the first three characters of the format: PC01, PC03 and even the unused
// PC04 give "PC0", while ZZ01 gives "ZZ0". There is no parent widget, so the returned pointer is
// the sole owner.
std::unique_ptr<SELECTLAYOUT> picker(const QString &format, const QString &preselected)
{
    return std::make_unique<SELECTLAYOUT>(nullptr, format, QStringLiteral("Select a prayer card"), format.left(3), preselected);
}

// The layouts above in a data folder of their own, and a card editor with its layout
// table open, as the save-name dialog's owner.
struct NameDialogOwner
{
    // Member order matters. The owner takes a reference to host, and destruction runs in reverse,
    // so the editor goes first, then the host, and the data folder last.
    EditorFolder folder;
    TestHost host;
    editor::VELLORAS owner{host, nullptr};
    NameDialogOwner()
    {
        // The records are written before the editor opens its layout table.
        addAll();
        owner.openLayoutTable();
    }
};

// True when all three buttons that need a selected layout are enabled. A false result proves just
// that one of them is disabled, which is why deleteMarksOnly checks them one by one.
bool buttonsEnabled(SELECTLAYOUT &p)
{
    return p.PUSHBUTTON1->isEnabled() && p.PUSHBUTTON2->isEnabled() && p.PUSHBUTTON3->isEnabled();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own folder and tables, so none depends on what an
// earlier one renamed or deleted.
class TestPicker : public QObject
{
    Q_OBJECT
private slots:
    void preselection_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("lastOpened");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        const QStringList pc01{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta")};
        const QStringList pc03{QStringLiteral("beta"), QStringLiteral("Gamma")};
        QTest::newRow("last opened of this format") << "PC01" << "beta" << pc01 << "beta";
        // The picker is given the last opened name without its format, so "beta" opened under PC01
        // also selects the beta of PC03.
        QTest::newRow("last opened elsewhere, same name here") << "PC03" << "beta" << pc03 << "beta";
        QTest::newRow("last opened not in this format: first item") << "PC01" << "Gamma" << pc01 << "Alpha";
        // With no name given the stamps decide: Gamma's 20240301 is the highest in family "PC0".
        // Zed's 2099 stamp is higher but belongs to "ZZ0" and must not count.
        QTest::newRow("none opened: newest of the family") << "PC03" << "" << pc03 << "Gamma";
        // The family's newest is Gamma, which PC01 does not have. The choice then falls to the
        // first item, Alpha, and not to Delta, the newest within PC01.
        QTest::newRow("none opened, newest in another format: first item") << "PC01" << "" << pc01 << "Alpha";
        QTest::newRow("letter case counts: first item") << "PC01" << "BETA" << pc01 << "Alpha";
        QTest::newRow("no layouts of the format") << "PC04" << "beta" << QStringList() << "";
    }
    void preselection()
    {
        QFETCH(QString, format);
        QFETCH(QString, lastOpened);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        EditorFolder folder;
        addAll();
        // Set up before the picker is built, so that a message box raised while it loads is
        // recorded and fails the check at the end.
        BoxScript boxes;
        auto p = picker(format, lastOpened);
        QCOMPARE(p->windowTitle(), QStringLiteral("Select a prayer card"));
        QCOMPARE(pickerItems(*p), items);
        QCOMPARE(pickerSelection(*p), selected);
        QCOMPARE(buttonsEnabled(*p), !items.isEmpty());
        // These two stay enabled with an empty list as well, since cancelling and starting a new
        // layout need no selection.
        QVERIFY(p->PUSHBUTTON5->isEnabled() && p->PUSHBUTTON4->isEnabled());
        // The newest layout is found without an index file other workstations could rewrite.
        QVERIFY(QDir(folder.dir.path()).entryList({QStringLiteral("*.ntx"), QStringLiteral("*.NTX")}).isEmpty());
        QVERIFY(boxes.boxes.empty());
    }

    // Among equal stamps the later record is the newest; Open and New give their results.
    void newestAmongEqualStampsAndResults()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("First"), QStringLiteral("2024010110:00:00"));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Second"), QStringLiteral("2024010110:00:00"));
        // Added last but with an older stamp, so a picker that simply took the last record would
        // fail. Between First and Second the stamps tie and the later record wins.
        addLayout(QStringLiteral("PC01"), QStringLiteral("Older"), QStringLiteral("2023010110:00:00"));
        auto p = picker(QStringLiteral("PC01"), QString());
        QCOMPARE(pickerSelection(*p), QStringLiteral("Second"));
        DialogScript dialogs;
        dialogs.picker = pickOpen;
        // The same picker is run twice. Both runs return 1, so a caller tells Open from New by
        // LDE: the chosen name after Open, empty after New. The second run therefore has to clear
        // what the first one left.
        QCOMPARE(platform::gui::runModal(*p), 1);
        QCOMPARE(p->LDE, data::LAYOUTS::layoutName(QStringLiteral("Second"))); // as the table holds it
        dialogs.picker = pickNew;
        QCOMPARE(platform::gui::runModal(*p), 1);
        QVERIFY(p->LDE.isEmpty());
        QVERIFY(!p->LRNMDEL);
    }

    // The list is in the order a sorted list box keeps: letter case aside, then as typed,
    // accented and other non-ASCII names included.
    void listOrder()
    {
        EditorFolder folder;
        // Stored out of order and all with one stamp, so the order found can come from the names
        // alone.
        const QStringList stored{QStringLiteral("Zo\u00eb"), QStringLiteral("zebra"), QStringLiteral("\u00c9mile"), QStringLiteral("apple"),
                                 QStringLiteral("APPLE"), QStringLiteral("Apple"), QStringLiteral("\u00e9clair"), QStringLiteral("card 10"),
                                 QStringLiteral("Card 9")};
        for (const QString &name : stored)
            addLayout(QStringLiteral("PC01"), name, QStringLiteral("2024010110:00:00"));
        auto p = picker(QStringLiteral("PC01"), QString());
        // With case set aside the three apples tie, and character codes decide: "P" comes before
        // "p", so APPLE precedes Apple, and "A" before "a" puts apple last. Digits compare as
        // characters, so "card 10" precedes "Card 9". Accented letters follow z, and "éclair"
        // precedes "Émile" because c comes before m.
        const QStringList expected{QStringLiteral("APPLE"), QStringLiteral("Apple"), QStringLiteral("apple"), QStringLiteral("card 10"),
                                   QStringLiteral("Card 9"), QStringLiteral("zebra"), QStringLiteral("Zo\u00eb"), QStringLiteral("\u00e9clair"),
                                   QStringLiteral("\u00c9mile")};
        QCOMPARE(pickerItems(*p), expected);
    }

    // Rename refuses an empty name and any name the format has (its own included), takes
    // one another format has, and changes the record at once.
    void rename()
    {
        EditorFolder folder;
        addAll();
        // Gives PC03 an Omega, so that renaming a PC01 layout to Omega shows that names need to be
        // unique within one format only.
        addLayout(QStringLiteral("PC03"), QStringLiteral("Omega"), QStringLiteral("2020010100:00:00"));
        BoxScript boxes;
        DialogScript dialogs;
        // Tried in turn: two blank names, another layout's name, the layout's own name, and at
        // last a free one with blanks around it. The first four must be refused and the fifth
        // stored as "Omega".
        dialogs.renameNames = {QString(), QStringLiteral("   "), QStringLiteral("beta"), QStringLiteral("Alpha"),
                               QStringLiteral("  Omega  ")};
        QString proposed;
        // Takes the place of the user while the rename dialog is open. A failed QCOMPARE in here
        // leaves just this lambda, not the test.
        dialogs.rename = [&](editor::RENAMELAYOUT &r) {
            QCOMPARE(r.windowTitle(), QStringLiteral("Rename selected layout"));
            proposed = r.SINGLELINEEDIT1->text();
            // A refusal leaves the dialog's result short of 1, so the next name is typed into the
            // same dialog. The loop stops at acceptance, or when the names run out.
            while (!dialogs.renameNames.isEmpty() && r.result() != 1) {
                r.SINGLELINEEDIT1->setText(dialogs.renameNames.takeFirst());
                r.PUSHBUTTON1->click();
            }
        };
        auto p = picker(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        p->PUSHBUTTON2->click();
        QCOMPARE(proposed, QStringLiteral("Alpha"));
        // Two boxes for five names: beta and Alpha raise one each, while the blank names are
        // refused without this box.
        QCOMPARE(boxes.texts(kExists), QStringList(2, QStringLiteral("Please enter a different name.")));
        QVERIFY(p->LRNMDEL);
        // The renamed layout is sorted in afresh, moving from first place as Alpha to last as
        // Omega, and the selection moves with it.
        QCOMPARE(pickerItems(*p), (QStringList{QStringLiteral("beta"), QStringLiteral("Delta"), QStringLiteral("Omega")}));
        QCOMPARE(pickerSelection(*p), QStringLiteral("Omega"));
        // The table itself is read here, not the list, to show that the record was changed while
        // the picker was still open. PC03's own Omega must remain beside it.
        QVERIFY(readLayout(QStringLiteral("PC01"), QStringLiteral("Omega")).found);
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).found);
        QVERIFY(readLayout(QStringLiteral("PC03"), QStringLiteral("Omega")).found);
        // Cancel afterwards still reports the rename.
        p->PUSHBUTTON4->click();
        QCOMPARE(p->result(), 0);
        QVERIFY(p->LRNMDEL);
    }

    // Names are cut at 40 characters as they are typed, so the stored name is the one shown.
    void namesHaveFortyCharacters()
    {
        EditorFolder folder;
        addAll();
        DialogScript dialogs;
        const QString longName = QString(45, QLatin1Char('x'));
        dialogs.renameNames = {longName};
        auto p = picker(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        p->PUSHBUTTON2->click();
        // The lookup uses the first 40 of the 45 characters, so it finds the record only if the
        // name was cut at that length and not refused.
        QVERIFY(readLayout(QStringLiteral("PC01"), longName.left(40)).found);
        QCOMPARE(pickerSelection(*p), longName.left(40));

        // The save dialog needs an editor as its owner. It is built here on the folder already in
        // use, because NameDialogOwner would bring a second one.
        TestHost host;
        editor::VELLORAS owner(host, nullptr);
        owner.openLayoutTable();
        editor::SAVELAYOUT save(&owner, QString(), QString(), QStringLiteral("PC01"));
        // One character over the limit, the smallest length that has to be cut.
        dialogs.saveNames = {QString(41, QLatin1Char('y'))};
        QCOMPARE(platform::gui::runModal(save), 1);
        QCOMPARE(save.CLAY, QString(40, QLatin1Char('y')));
    }

    // A record another editor holds can be neither renamed nor deleted until it is let go.
    void lockedRecordRefused_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("rename") << false;
        QTest::newRow("delete") << true;
    }
    void lockedRecordRefused()
    {
        QFETCH(bool, deleting);
        EditorFolder folder;
        addAll();
        BoxScript boxes;
        // Cancel gives up on the locked record, so the first attempt ends after one box. The OK
        // below gets the delete row past its confirmation; the rename row does not need it.
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        boxes.answer(kDelete, {platform::BOXREPLYOK});
        DialogScript dialogs;
        // A second table object plays the other editor and keeps Alpha locked. It is held by
        // pointer so that it can be closed in the middle of a message box later on.
        auto holder = std::make_unique<data::LAYOUTS>();
        QVERIFY(holder->locateLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QVERIFY(holder->RLOCK());

        auto p = picker(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        // Runs once against the lock and once with Retry. The name is set anew each time, so that
        // the second attempt has one whatever the first used up.
        auto act = [&] {
            dialogs.renameNames = {QStringLiteral("Sigma")};
            (deleting ? p->PUSHBUTTON3 : p->PUSHBUTTON2)->click();
        };
        act();
        const QString text = deleting ? QStringLiteral("Record can not be deleted at this time.")
                                      : QStringLiteral("Record can not be renamed at this time.");
        // Exactly one box, with the wording for the action tried. The record, the list and the
        // change flag must all be as they were.
        QCOMPARE(boxes.texts(kLock), QStringList{text});
        QVERIFY(!p->LRNMDEL);
        QVERIFY(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).found);
        QCOMPARE(int(pickerItems(*p).size()), 3);

        // Retry once the holder has closed.
        boxes.custom = [&](const platform::MessageBoxRequest &r) {
            // Minus one leaves a box to the scripted replies, so the delete question still gets
            // its OK.
            if (r.caption != kLock)
                return -1;
            // The lock is let go before Retry is returned, so the repeated attempt finds the
            // record free. No second thread or waiting is needed.
            holder.reset();
            return int(platform::BOXREPLYRETRY);
        };
        act();
        QVERIFY(p->LRNMDEL);
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).found);
        // Alpha is gone in both rows, but Sigma exists only where the record was renamed and not
        // deleted.
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Sigma")).found, !deleting);
    }

    // Deleting marks the record deleted: it vanishes from every list at once, while the
    // table is never packed under the servers that have it open.
    void deleteMarksOnly()
    {
        EditorFolder folder;
        addAll();
        BoxScript boxes;
        boxes.answer(kDelete, {platform::BOXREPLYCANCEL});
        // Opened before the deletion and kept open throughout, so the last lookup through it shows
        // that a table already in use sees the record vanish too.
        data::LAYOUTS openElsewhere; // an editor of another workstation
        QVERIFY(openElsewhere.isOpen());
        auto p = picker(QStringLiteral("PC01"), QStringLiteral("beta"));
        p->PUSHBUTTON3->click();
        QCOMPARE(boxes.texts(kDelete), QStringList{QStringLiteral("The selected card will be permanently deleted.")});
        QVERIFY(readLayout(QStringLiteral("PC01"), QStringLiteral("beta")).found);
        QVERIFY(!p->LRNMDEL);

        // From here on the question is confirmed: for beta now, and for the two remaining layouts
        // at the end.
        boxes.answer(kDelete, {platform::BOXREPLYOK});
        p->PUSHBUTTON3->click();
        QVERIFY(p->LRNMDEL);
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("beta")).found);
        QVERIFY(readLayout(QStringLiteral("PC03"), QStringLiteral("beta")).found);
        // Counts deleted records as well. All six are still in the table although beta can no
        // longer be found, so the record was marked and not removed.
        QCOMPARE(physicalLayoutRecords(), int(std::size(kLayouts)));
        QCOMPARE(pickerItems(*p), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Delta")}));
        // The selection returns to the first item, not to Delta, which moved up into beta's place.
        QCOMPARE(pickerSelection(*p), QStringLiteral("Alpha"));
        QVERIFY(!openElsewhere.locateLayout(QStringLiteral("PC01"), QStringLiteral("beta")));

        // The last ones gone: nothing left to open, rename or delete.
        p->PUSHBUTTON3->click();
        p->PUSHBUTTON3->click();
        QVERIFY(pickerItems(*p).isEmpty());
        // Checked singly, because a negated buttonsEnabled would pass with just one of them
        // disabled.
        QVERIFY(!p->PUSHBUTTON1->isEnabled() && !p->PUSHBUTTON2->isEnabled() && !p->PUSHBUTTON3->isEnabled());
        QCOMPARE(picker(QStringLiteral("PC01"), QString())->LISTBOX1->count(), 0);
    }

    // A deleted layout is gone from the list and from the choice of the family's newest,
    // which falls to the newest left.
    void deletedNewestNotPreselected()
    {
        EditorFolder folder;
        addAll();
        BoxScript boxes;
        boxes.answer(kDelete, {platform::BOXREPLYOK});
        {
            // The block ends this picker before new ones are built, so they have to read the
            // deletion from the table.
            auto p = picker(QStringLiteral("PC03"), QString());
            QCOMPARE(pickerSelection(*p), QStringLiteral("Gamma"));
            p->PUSHBUTTON3->click();
            QVERIFY(p->LRNMDEL);
        }
        auto pc03 = picker(QStringLiteral("PC03"), QString());
        QCOMPARE(pickerItems(*pc03), QStringList{QStringLiteral("beta")});
        QCOMPARE(pickerSelection(*pc03), QStringLiteral("beta"));
        // With Gamma gone, Delta (20240201) is the newest of the family, ahead of PC03's beta
        // (20230601). PC01 therefore preselects Delta, where it chose Alpha before. PC03 does not
        // have Delta and falls back to its first item.
        QCOMPARE(pickerSelection(*picker(QStringLiteral("PC01"), QString())), QStringLiteral("Delta"));
    }

    // The save-name dialog: empty names refused, trimmed names, the overwrite question.
    void saveNameDialog_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("overwriteReply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("questions");
        QTest::newRow("new name") << QStringList{QStringLiteral("Fresh")} << 0 << 1 << "Fresh" << 0;
        QTest::newRow("trimmed") << QStringList{QStringLiteral("  Fresh  ")} << 0 << 1 << "Fresh" << 0;
        // Both names are refused without a question, and once they are used up the dialog ends
        // with 0.
        QTest::newRow("empty refused") << QStringList{QString(), QStringLiteral("   ")} << 0 << 0 << "" << 0;
        // Qt Test requires each value to have its column's exact type, hence the cast of the reply
        // to int. Plain string literals are taken as QString.
        QTest::newRow("existing: OK overwrites") << QStringList{QStringLiteral("Alpha")} << int(platform::BOXREPLYOK) << 1
                                                 << "Alpha" << 1;
        // Cancel answers the overwrite question, not the dialog: Alpha is turned down, the dialog
        // stays open and takes Other, which raises no second question.
        QTest::newRow("existing: Cancel stays open")
            << QStringList{QStringLiteral("Alpha"), QStringLiteral("Other")} << int(platform::BOXREPLYCANCEL) << 1 << "Other" << 1;
        QTest::newRow("found whatever the blanks") << QStringList{QStringLiteral("  Alpha")} << int(platform::BOXREPLYOK) << 1
                                                   << "Alpha" << 1;
        QTest::newRow("letter case counts") << QStringList{QStringLiteral("alpha")} << 0 << 1 << "alpha" << 0;
        // Gamma exists under PC03 only, and the dialog saves for PC01.
        QTest::newRow("another format's name is new") << QStringList{QStringLiteral("Gamma")} << 0 << 1 << "Gamma" << 0;
    }
    void saveNameDialog()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, overwriteReply);
        QFETCH(int, result);
        QFETCH(QString, name);
        QFETCH(int, questions);
        NameDialogOwner fixture;
        editor::VELLORAS &owner = fixture.owner;
        BoxScript boxes;
        boxes.answer(kExists, {overwriteReply});
        DialogScript dialogs;
        dialogs.saveNames = typed;
        editor::SAVELAYOUT dialog(&owner, QStringLiteral("Save this Prayer Card layout"), QStringLiteral("Proposed"),
                                  QStringLiteral("PC01"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save this Prayer Card layout"));
        QCOMPARE(dialog.SINGLELINEEDIT1->text(), QStringLiteral("Proposed"));
        QCOMPARE(platform::gui::runModal(dialog), result);
        // A cancelled dialog has no name to check, so the name column is ignored in those rows.
        if (result == 1)
            QCOMPARE(dialog.CLAY, name);
        QCOMPARE(boxes.count(kExists), questions);
        // The guard is needed because first() must not be called on an empty list.
        if (questions)
            QCOMPARE(boxes.texts(kExists).first(), QStringLiteral("Existing layout will be overwritten."));
    }

    // Enter presses the default button: Open in the picker (New when there is nothing to
    // open), Save and OK in the name dialogs. Escape cancels. Each starts with the focus
    // where the user types or chooses.
    void keyboard_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::newRow("picker, Enter opens the selected layout") << "picker" << int(Qt::Key_Return) << 1 << "Delta";
        QTest::newRow("picker, keypad Enter") << "picker" << int(Qt::Key_Enter) << 1 << "Delta";
        QTest::newRow("picker, Escape cancels") << "picker" << int(Qt::Key_Escape) << 0 << "";
        // The empty name tells New from Open, since both end with 1.
        QTest::newRow("empty picker, Enter starts a new layout") << "empty picker" << int(Qt::Key_Return) << 1 << "";
        QTest::newRow("save, Enter saves") << "save" << int(Qt::Key_Return) << 1 << "Fresh";
        QTest::newRow("save, Escape cancels") << "save" << int(Qt::Key_Escape) << 0 << "";
        QTest::newRow("rename, Enter renames") << "rename" << int(Qt::Key_Return) << 1 << "Fresh";
        QTest::newRow("rename, Escape cancels") << "rename" << int(Qt::Key_Escape) << 0 << "";
    }
    void keyboard()
    {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(QString, name);
        NameDialogOwner fixture;
        editor::VELLORAS &owner = fixture.owner;
        BoxScript boxes;
        // PC02 has no layouts, which gives the empty list. The picker is built for the other
        // dialogs too, because the rename dialog takes it as its parent.
        const auto p = picker(dialog == QLatin1String("empty picker") ? QStringLiteral("PC02") : QStringLiteral("PC01"),
                              QStringLiteral("Delta"));
        // Declared after the picker, so it is destroyed first. A rename dialog thus leaves its
        // parent before the parent goes, and is not deleted twice.
        std::unique_ptr<QDialog> nameDialog;
        QDialog *d = p.get();
        QWidget *first = p->LISTBOX1;
        // Reads the outcome of whichever dialog is tested, after it has closed. LDE is trimmed
        // because it carries the name in the form the table holds; the name dialogs' results are
        // compared as they are.
        std::function<QString()> chosen = [&] { return p->LDE.trimmed(); };
        if (dialog == QLatin1String("save")) {
            auto *s = new editor::SAVELAYOUT(&owner, QString(), QStringLiteral("Fresh"), QStringLiteral("PC01"));
            nameDialog.reset(s);
            first = s->SINGLELINEEDIT1;
            chosen = [s] { return s->CLAY; };
        } else if (dialog == QLatin1String("rename")) {
            auto *r = new editor::RENAMELAYOUT(p.get(), QStringLiteral("Fresh"));
            nameDialog.reset(r);
            first = r->SINGLELINEEDIT1;
            chosen = [r] { return r->CNEWNAME; };
        }
        if (nameDialog)
            d = nameDialog.get();
        // Shown without an event loop of its own: the key is delivered directly, and the result
        // can be read on the next line.
        d->show();
        // The dialog's own focusWidget answers even when the window is not active, so the check
        // does not depend on the desktop giving it the focus.
        QCOMPARE(d->focusWidget(), first);
        QTest::keyClick(first, Qt::Key(key));
        QCOMPARE(d->result(), result);
        QVERIFY(!d->isVisible());
        if (result == 1)
            QCOMPARE(chosen(), name);
        // Fresh is a new name and the other rows ask nothing, so a box here would mean that a key
        // did something else.
        QVERIFY(boxes.boxes.empty());
    }

    // After a refusal the focus is back in the name, all of it selected, ready for
    // another, also when a click had taken it to the button.
    void focusBackAfterRefusal_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::newRow("save, existing name not overwritten") << "save" << "Alpha";
        QTest::newRow("save, empty name") << "save" << "  ";
        QTest::newRow("rename, existing name") << "rename" << "Delta";
        QTest::newRow("rename, empty name") << "rename" << "";
    }
    void focusBackAfterRefusal()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        NameDialogOwner fixture;
        editor::VELLORAS &owner = fixture.owner;
        BoxScript boxes;
        // Cancel turns down the overwriting in the save row and closes the plain refusal in the
        // rename row.
        boxes.answer(kExists, {platform::BOXREPLYCANCEL});
        const auto p = picker(QStringLiteral("PC01"), QString());
        std::unique_ptr<QDialog> d;
        QLineEdit *edit = nullptr;
        QPushButton *accept = nullptr;
        if (dialog == QLatin1String("save")) {
            auto *s = new editor::SAVELAYOUT(&owner, QString(), QString(), QStringLiteral("PC01"));
            d.reset(s);
            edit = s->SINGLELINEEDIT1;
            accept = s->PUSHBUTTON1;
        } else {
            auto *r = new editor::RENAMELAYOUT(p.get(), QString());
            d.reset(r);
            edit = r->SINGLELINEEDIT1;
            accept = r->PUSHBUTTON1;
        }
        d->show();
        edit->setText(typed);
        // A click made from code does not move the focus, so it is put on the button by hand, as a
        // mouse click might have done. Otherwise the check below could pass without the dialog
        // doing anything.
        accept->setFocus();
        accept->click();
        QVERIFY(d->isVisible());
        // Blank names are refused silently; an existing one raises one box.
        QCOMPARE(boxes.boxes.size(), size_t(typed.trimmed().isEmpty() ? 0 : 1));
        QCOMPARE(d->focusWidget(), edit);
        // Compared with the text as typed, blanks included: a refusal selects the name but does
        // not trim or clear it.
        QCOMPARE(edit->selectedText(), typed);
    }

    // No label or button shows less than its whole text ("Enter name of layo"), and all
    // lie within their dialog, with the usual font and with a large one.
    void textsFit_data()
    {
        // Zero stands for leaving the application's font as it is.
        QTest::addColumn<int>("points");
        QTest::newRow("usual font") << 0;
        QTest::newRow("large font") << 16;
    }
    void textsFit()
    {
        QFETCH(int, points);
        const QFont usual = QApplication::font();
        if (points) {
            QFont large = usual;
            large.setPointSize(points);
            QApplication::setFont(large);
        }
        editor::DLGSELECTLAYOUT select(nullptr);
        editor::DLGSAVELAYOUT save(nullptr);
        editor::DLGRENAMELAYOUT rename(nullptr);
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and later tests would inherit the large font.
        QApplication::setFont(usual);
        for (QDialog *d : {static_cast<QDialog *>(&select), static_cast<QDialog *>(&save), static_cast<QDialog *>(&rename)}) {
            // Direct children only: a widget's geometry is relative to its parent, so comparing it
            // with the dialog's rectangle is valid at this level and no deeper.
            for (QWidget *w : d->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                const auto *label = qobject_cast<QLabel *>(w);
                const auto *button = qobject_cast<QPushButton *>(w);
                // Names the dialog and the widget in a failure message, by its text where it has
                // one and by its object name otherwise.
                const QString what = d->windowTitle() + QStringLiteral(": ") + (label ? label->text() : button ? button->text() : w->objectName());
                QVERIFY2(QRect(QPoint(0, 0), d->size()).contains(w->geometry()), qPrintable(what));
                // Labels are measured as a single line against the room inside their margins.
                if (label)
                    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), qPrintable(what));
                // The size hint also covers a button's frame and padding, which the width of its
                // text alone would miss. Other widgets are checked for their position only.
                if (label || button)
                    QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(what));
            }
        }
        // Pins the wording, since a shortened text would pass the width checks above.
        QVERIFY(save.FIXEDTEXT1->text() == QStringLiteral("Enter name of layout"));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source and not
// in a header.
QTEST_MAIN(TestPicker)
#include "test_picker.moc"
