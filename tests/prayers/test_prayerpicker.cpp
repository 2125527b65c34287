// The prayer picker worked as a user works it: its buttons clicked, titles and text
// typed, the text's context menu chosen, over a real prayers.dbf in a temporary data
// folder, with other servers holding locks as other workstations would.
#include "support_prayers.h"
#include "support_seams.h"

#include "objects/FontSpec.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/Settings.h"
#include "prayers/PrayerDialogs.h"
#include "prayers/PrayerPicker.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTextStream>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace prayertest;
using prayers::DLGPRAYERSELECTION;
using testsupport::BoxScript;
using testsupport::DataFolder;

namespace {

// The picker with a note of how (and whether) it ended.
struct Picker
{
    // Building the dialog already opens the table, shows the first prayer and tries to lock it, so
    // boxes can come up in here. The table, the box replies and any hook must therefore be in
    // place before a Picker is made. The dialog is then driven directly by clicks and keys,
    // without exec().
    Picker() : dialog(nullptr)
    {
        // The result code arrives through the finished signal: 0 after Cancel or Escape, 1 after
        // Select and Return. A dialog that refuses to close sends no signal, which leaves ended at
        // -1.
        QObject::connect(&dialog, &QDialog::finished, [this](int r) { ended = r; });
    }
    DLGPRAYERSELECTION dialog;
    int ended = -1; // -1: still open
    // Title of the current row without its padding, or an empty string when the list has no
    // current row, as with an empty table.
    QString listed() const
    {
        return dialog.LISTBOX1->currentItem() ? dialog.LISTBOX1->currentItem()->text().trimmed() : QString();
    }
    // The rows hold titles padded as the table stores them, so an exact match needs the padded
    // form. Making the row current is what has the dialog load that prayer. A title that is not
    // listed fails the QVERIFY, but that only leaves this helper: the failure is recorded and the
    // calling test runs on.
    void choose(const QString &title)
    {
        const auto found = dialog.LISTBOX1->findItems(padded(title), Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        dialog.LISTBOX1->setCurrentItem(found.first());
    }
    // The field opens with a padded title, so it is emptied before typing; otherwise the old
    // padding would mix with the new words. Key events are used rather than setText() so that the
    // dialog sees a user's edit and marks the title changed.
    void typeTitle(const QString &t)
    {
        dialog.SINGLELINEEDIT1->selectAll();
        QTest::keyClick(dialog.SINGLELINEEDIT1, Qt::Key_Delete);
        QTest::keyClicks(dialog.SINGLELINEEDIT1, t);
    }
    // The first key typed replaces the selection, and with it the old text. With an empty string
    // nothing is typed and the old text stays, merely selected.
    void typeText(const QString &t)
    {
        dialog.RICHEDIT1->selectAll();
        QTest::keyClicks(dialog.RICHEDIT1, t);
    }
    // Runs one step of a script: "choose Beta", "title Omega", "text words", "new",
    // "delete", "select", "cancel", "escape".
    void run(const QString &step)
    {
        // Only the first space separates verb from argument; further spaces belong to the
        // argument. The step "title   Beta " gives the verb "title" and the rest "  Beta ", which
        // the trimmed-lookup row of endings_data depends on.
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("choose"))
            choose(rest);
        else if (verb == QLatin1String("title"))
            typeTitle(rest);
        else if (verb == QLatin1String("text"))
            typeText(rest);
        else if (verb == QLatin1String("new"))
            dialog.PUSHBUTTON2->click();
        else if (verb == QLatin1String("delete"))
            dialog.PUSHBUTTON3->click();
        else if (verb == QLatin1String("select"))
            dialog.PUSHBUTTON1->click();
        else if (verb == QLatin1String("cancel"))
            dialog.PUSHBUTTON4->click();
        else if (verb == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
};

// The prayers of the data folder; the boxes shown so far (the note that no network
// data folder was found) are forgotten.
void makeTable(const DataFolder &f, BoxScript &boxes, const std::vector<Prayer> &prayers)
{
    // Only the record of boxes shown is cleared, not the replies set beforehand, so a test may
    // script its answers before or after this call.
    makePrayers(f.folder(), prayers);
    boxes.boxes.clear();
}

// "caption=Yes,No;caption=No" into the box script.
void answerBoxes(BoxScript &boxes, const QString &answers)
{
    // Empty parts are skipped, so an empty answers column scripts nothing. The replies to one
    // caption are used in the order its box comes up: "A=Retry,Cancel" answers the first A box
    // with Retry and the second with Cancel. A word not known here counts as Cancel.
    for (const QString &entry : answers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString caption = entry.section(QLatin1Char('='), 0, 0);
        std::deque<int> codes;
        for (const QString &a : entry.section(QLatin1Char('='), 1).split(QLatin1Char(',')))
            codes.push_back(a == QLatin1String("Yes")     ? int(platform::BOXREPLYYES)
                            : a == QLatin1String("No")    ? int(platform::BOXREPLYNO)
                            : a == QLatin1String("Retry") ? int(platform::BOXREPLYRETRY)
                                                          : int(platform::BOXREPLYCANCEL));
        // Assigned, not appended: a caption named twice in one string keeps only its last list of
        // replies.
        boxes.replies[caption] = codes;
    }
}

// Gives the alignment as a number the data rows can hold: 1 left, 2 right, 3 centre, 4 justified.
int alignmentOfFirstParagraph(const QTextDocument &doc)
{
    // The mask drops the vertical flags, so only the horizontal alignment decides. Whatever is not
    // justified, centred or right falls through to 1, which is also the answer for a paragraph
    // that was never aligned.
    const Qt::Alignment a = doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    return a & Qt::AlignJustify ? 4 : a & Qt::AlignHCenter ? 3 : a & (Qt::AlignRight | Qt::AlignTrailing) ? 2 : 1;
}

} // namespace

// Each test makes its own data folder, box script and table, and the Picker after them because its
// constructor already uses all three. Locals are destroyed in reverse order, so the dialog is gone
// before the folder holding its files. A second table object or a second process plays the other
// workstation wherever a lock is contested.
class TestPrayerPicker : public QObject
{
    Q_OBJECT
private slots:
    // The dialog as it opens: caption, controls where they belong with their texts, the
    // first prayer shown with its title as stored, the text's menu without background.
    void layout()
    {
        DataFolder f;
        BoxScript boxes;
        makeTable(f, boxes, kThree);
        Picker p;
        DLGPRAYERSELECTION &d = p.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Prayers"));
        QVERIFY(d.isModal());
        QCOMPARE(d.THEFIXEDTEXT1->text(), QStringLiteral("Selected prayer title:"));
        const std::vector<std::pair<QPushButton *, QString>> buttons = {{d.PUSHBUTTON1, "&Select and Return"},
                                                                       {d.PUSHBUTTON2, "&New"},
                                                                       {d.PUSHBUTTON3, "&Delete"},
                                                                       {d.PUSHBUTTON4, "&Cancel"}};
        for (const auto &[button, text] : buttons) {
            QCOMPARE(button->text(), text);
            QVERIFY(button->isEnabled());
        }
        QVERIFY(d.PUSHBUTTON1->isDefault());
        // Positions are given in dialog units and converted for this very dialog, so the
        // comparison does not depend on fixed pixel sizes.
        QCOMPARE(d.LISTBOX1->geometry(), platform::dialogUnits(d, 8, 38, 124, 169));
        QCOMPARE(d.RICHEDIT1->geometry(), platform::dialogUnits(d, 136, 22, 222, 299));
        QCOMPARE(d.SINGLELINEEDIT1->geometry(), platform::dialogUnits(d, 8, 24, 124, 12));
        // Only the top left corner of these buttons is compared, as their size may differ: the
        // loop below asks just that each button is at least as wide as its text needs.
        QCOMPARE(d.PUSHBUTTON1->geometry().topLeft(), platform::dialogUnits(d, 34, 230, 0, 0).topLeft());
        QCOMPARE(d.PUSHBUTTON4->geometry().topLeft(), platform::dialogUnits(d, 34, 288, 0, 0).topLeft());
        // The text control ends at 136 + 222 = 358 units, so a width of 360 leaves it wholly
        // inside the dialog.
        QVERIFY(d.width() >= platform::dialogUnits(d, 0, 0, 360, 0).width());
        // Every text fits its control.
        for (QPushButton *b : {d.PUSHBUTTON1, d.PUSHBUTTON2, d.PUSHBUTTON3, d.PUSHBUTTON4})
            QVERIFY(b->width() >= b->sizeHint().width());
        QVERIFY(d.THEFIXEDTEXT1->width() >= d.THEFIXEDTEXT1->sizeHint().width());

        // The title field shows the stored title with its padding, while listed() trims the row
        // before comparing.
        QCOMPARE(d.SINGLELINEEDIT1->text(), padded(QStringLiteral("Alpha")));
        QCOMPARE(p.listed(), QStringLiteral("Alpha"));
        QCOMPARE(d.RICHEDIT1->toPlainText(), QStringLiteral("alpha text"));
        // Showing a prayer takes its record lock at once, before anything is edited; another table
        // object must be refused here.
        QVERIFY(!othersCanLock(QStringLiteral("Alpha")));

        objects::BBTMENU *menu = d.RICHEDIT1->CONTEXTMENU();
        QVERIFY(!menu->item(objects::kMenuSetBackground));
        QVERIFY(!menu->item(objects::kMenuClearBackground));
        for (int id : {objects::kMenuFont, objects::kMenuLeft, objects::kMenuCenter, objects::kMenuRight,
                       objects::kMenuJustify, objects::kMenuSelectAll})
            QVERIFY2(menu->isItemEnabled(id), qPrintable(QString::number(id)));
        QCOMPARE(boxes.captions(), QStringList());
    }

    // The ways out of the dialog, and what each returns and stores.
    void endings_data()
    {
        QTest::addColumn<bool>("empty");        // start with an empty table
        QTest::addColumn<QString>("script");    // steps separated by "; "
        QTest::addColumn<QString>("answers");   // box answers by caption
        QTest::addColumn<int>("ended");         // -1 still open, 0 cancelled, 1 selected
        QTest::addColumn<QString>("chosen");    // CPNAME
        QTest::addColumn<QStringList>("asked"); // captions of the boxes, in order
        QTest::addColumn<QStringList>("after"); // titles in the table
        QTest::addColumn<QString>("stored");    // "title=words": that prayer's text holds the words

        const QString save = kSaveCaption;
        const QString exists = prayers::kExistsCaption;
        const QString missing = prayers::kMissingCaption;
        const QStringList three = {"Alpha", "Beta", "Gamma"};
        // Each row starts on Alpha, the first prayer in title order, unless its script chooses
        // another or its table is empty. The captions in the asked column must match in number and
        // order, so a question too many fails a row just as a missing one does.
        QTest::newRow("select at once") << false << "select" << "" << 1 << "Alpha" << QStringList() << three
                                        << "Alpha=alpha text";
        QTest::newRow("cancel whatever was chosen")
            << false << "choose Gamma; cancel" << "" << 0 << "" << QStringList() << three << "Gamma=gamma text";
        QTest::newRow("escape") << false << "choose Beta; escape" << "" << 0 << "" << QStringList() << three
                                << "Beta=beta text";
        QTest::newRow("choose, edit, Yes") << false << "choose Beta; text edited; select" << save + "=Yes" << 1 << "Beta"
                                           << QStringList{save} << three << "Beta=edited";
        QTest::newRow("choose, edit, No") << false << "choose Beta; text edited; select" << save + "=No" << 1 << "Beta"
                                          << QStringList{save} << three << "Beta=beta text";
        // Two boxes come up: Yes to saving leads to the save, which then finds the title missing.
        // The failed save keeps the dialog open, hence -1 and no chosen title.
        QTest::newRow("new, empty title, Yes: stays")
            << false << "new; text words; select" << save + "=Yes" << -1 << "" << QStringList{save, missing} << three
            << "Alpha=alpha text";
        // Select and Return closes with 1 although there is no stored prayer to return. A caller
        // has to look at CPNAME as well as the result, since it is empty here.
        QTest::newRow("new, not saved: nothing returned")
            << false << "new; title Delta; text words; select" << save + "=No" << 1 << "" << QStringList{save} << three
            << "Alpha=alpha text";
        QTest::newRow("new without typing: nothing returned")
            << false << "new; select" << "" << 1 << "" << QStringList() << three << "Alpha=alpha text";
        QTest::newRow("new and saved: the new prayer")
            << false << "new; title Delta; text words; select" << save + "=Yes" << 1 << "Delta" << QStringList{save}
            << QStringList{"Alpha", "Beta", "Delta", "Gamma"} << "Delta=words";
        QTest::newRow("new, another's title, overwritten: that prayer")
            << false << "new; title Beta; text words; select" << save + "=Yes;" + exists + "=Yes" << 1 << "Beta"
            << QStringList{save, exists} << three << "Beta=words";
        // The typed title is "  Beta " with its outer spaces. That the overwrite question appears
        // at all shows the lookup found the stored Beta; declining it makes the save fail and
        // leaves Beta's text alone.
        QTest::newRow("new title looked up trimmed")
            << false << "new; title   Beta ; text words; select" << save + "=Yes;" + exists + "=No" << -1 << ""
            << QStringList{save, exists} << three << "Beta=beta text";
        QTest::newRow("renamed: the new title")
            << false << "title Omega; text words; select" << save + "=Yes" << 1 << "Omega" << QStringList{save}
            << QStringList{"Beta", "Gamma", "Omega"} << "Omega=words";
        // Typing the same title again still counts as changing it, so the overwrite question comes
        // up even though the prayer found is the one being edited.
        QTest::newRow("own title retyped, overwrite asked")
            << false << "title Alpha; text words; select" << save + "=Yes;" + exists + "=Yes" << 1 << "Alpha"
            << QStringList{save, exists} << three << "Alpha=words";
        QTest::newRow("renamed to another's title, overwrite declined: stays")
            << false << "title Gamma; text words; select" << save + "=Yes;" + exists + "=No" << -1 << ""
            << QStringList{save, exists} << three << "Gamma=gamma text";
        // Overwriting is not a rename: the words go into Gamma and Gamma is returned, while Alpha
        // remains in the table, so all three titles are still expected.
        QTest::newRow("renamed to another's title, overwritten: that prayer")
            << false << "title Gamma; text words; select" << save + "=Yes;" + exists + "=Yes" << 1 << "Gamma"
            << QStringList{save, exists} << three << "Gamma=words";
        QTest::newRow("after a delete: the prayer shown")
            << false << "choose Beta; delete; select" << "" << 1 << "Gamma" << QStringList()
            << QStringList{"Alpha", "Gamma"} << "Gamma=gamma text";
        // Gamma has no successor in title order, so the dialog steps back to Beta. In the row
        // above, deleting Beta moves forward to Gamma instead.
        QTest::newRow("after deleting the last: the one before")
            << false << "choose Gamma; delete; select" << "" << 1 << "Beta" << QStringList()
            << QStringList{"Alpha", "Beta"} << "Beta=beta text";
        QTest::newRow("empty table: nothing returned") << true << "select" << "" << 1 << "" << QStringList()
                                                       << QStringList() << "";
        QTest::newRow("empty table, first prayer saved")
            << true << "title First; text words; select" << save + "=Yes" << 1 << "First" << QStringList{save}
            << QStringList{"First"} << "First=words";
        QTest::newRow("cancel with changes, Yes") << false << "text edited; cancel" << save + "=Yes" << 0 << ""
                                                  << QStringList{save} << three << "Alpha=edited";
        QTest::newRow("cancel with changes, No") << false << "text edited; cancel" << save + "=No" << 0 << ""
                                                 << QStringList{save} << three << "Alpha=alpha text";
        QTest::newRow("cancel, save fails: stays")
            << false << "new; title Beta; text words; cancel" << save + "=Yes;" + exists + "=No" << -1 << ""
            << QStringList{save, exists} << three << "Beta=beta text";
    }
    void endings()
    {
        QFETCH(bool, empty);
        QFETCH(QString, script);
        QFETCH(QString, answers);
        QFETCH(int, ended);
        QFETCH(QString, chosen);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, after);
        QFETCH(QString, stored);
        DataFolder f;
        BoxScript boxes;
        answerBoxes(boxes, answers);
        // Answers the delete confirmation with yes. That question does not pass through the box
        // script, which is why the rows that delete expect no captions.
        DeleteAnswer confirm(1);
        makeTable(f, boxes, empty ? std::vector<Prayer>{} : kThree);
        Picker p;
        // The separator is a semicolon with a space, so a space before the semicolon stays part of
        // the step.
        for (const QString &step : script.split(QStringLiteral("; ")))
            p.run(step);
        QCOMPARE(p.ended, ended);
        QCOMPARE(p.dialog.LSELECT, ended == 1);
        QCOMPARE(p.dialog.CPNAME, chosen);
        QCOMPARE(boxes.captions(), asked);
        QCOMPARE(titles(), after);
        // The prayer is stored as formatted text, so the words are looked for inside it rather
        // than compared with the whole. An empty stored column skips the check, as for a table
        // with no prayers.
        if (!stored.isEmpty())
            QVERIFY2(textOf(stored.section(u'=', 0, 0)).contains(stored.section(u'=', 1)),
                     qPrintable(textOf(stored.section(u'=', 0, 0))));
        // The text compared below is fixed, so every row that expects the dialog to stay open has
        // to type "words" as its last text.
        if (ended < 0) {
            // Still there with the edits, ready for another try.
            QVERIFY(p.dialog.editing().LCHANGED);
            QCOMPARE(p.dialog.RICHEDIT1->toPlainText(), QStringLiteral("words"));
        } else {
            // The dialog's table is closed with it: no prayer stays locked.
            for (const QString &t : after)
                QVERIFY2(othersCanLock(t), qPrintable(t));
        }
    }

    // The text's context menu: alignment and the font dialog change the text and count
    // as changes; Select All selects it all; saved, the prayer keeps the formatting.
    void contextMenu_data()
    {
        // A menu item id. A negative one triggers the same item but has the font dialog cancelled:
        // the test takes abs() for the menu and the sign for the dialog's answer.
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("alignment"); // of the first paragraph afterwards
        QTest::addColumn<bool>("bold");     // the first word afterwards
        QTest::addColumn<bool>("changed");
        QTest::newRow("left") << int(objects::kMenuLeft) << 1 << false << true;
        QTest::newRow("centre") << int(objects::kMenuCenter) << 3 << false << true;
        QTest::newRow("right") << int(objects::kMenuRight) << 2 << false << true;
        QTest::newRow("justify") << int(objects::kMenuJustify) << 4 << false << true;
        QTest::newRow("font: bold") << int(objects::kMenuFont) << 1 << true << true;
        QTest::newRow("font: cancelled") << -int(objects::kMenuFont) << 1 << false << false;
        QTest::newRow("select all") << int(objects::kMenuSelectAll) << 1 << false << false;
    }
    void contextMenu()
    {
        QFETCH(int, item);
        QFETCH(int, alignment);
        QFETCH(bool, bold);
        QFETCH(bool, changed);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        makeTable(f, boxes, kThree);
        int fontDialogs = 0;
        // Stands in for the font dialog as long as this object lives, and counts the calls, so
        // that the other menu items are shown not to open it.
        platform::ScopedHook<objects::fontspec::FontDialogHandler> font(
            objects::fontspec::fontDialogHook(),
            [&fontDialogs, item](const card::fontspec::FontChoice &start,
                                 QWidget *) -> std::optional<card::fontspec::FontChoice> {
                ++fontDialogs;
                if (item < 0)
                    return std::nullopt;
                // Starts from the font the dialog was offered and changes nothing but the weight,
                // so bold is the only difference the text can show afterwards.
                card::fontspec::FontChoice chosen = start;
                chosen.weight = 700;
                return chosen;
            });
        Picker p;
        objects::MULTIRICH *text = p.dialog.RICHEDIT1;
        QTextCursor caret(text->document());
        // The caret stands between letters with nothing selected, so each command has to find for
        // itself what it applies to.
        caret.setPosition(2); // inside "alpha"
        text->setTextCursor(caret);
        text->CONTEXTMENU()->item(std::abs(item))->trigger();
        QCOMPARE(fontDialogs, std::abs(item) == objects::kMenuFont ? 1 : 0);
        QCOMPARE(alignmentOfFirstParagraph(*text->document()), alignment);
        QTextCursor first(text->document());
        // charFormat() describes the character before the cursor, so position 1 reads the first
        // "a". The caret stood at 2 when the command ran, so bold here means it reached back to
        // the start of the word.
        first.setPosition(1);
        QCOMPARE(first.charFormat().fontWeight() >= QFont::Bold, bold);
        QCOMPARE(p.dialog.editing().LCHANGED, changed);
        if (item == objects::kMenuSelectAll)
            QCOMPARE(text->textCursor().selectedText(), QStringLiteral("alpha text"));
        p.run(QStringLiteral("select"));
        QCOMPARE(p.ended, 1);
        // The save question doubles as a check of the change flag: it comes once after a
        // formatting change, and not at all after a cancelled font dialog or Select All.
        QCOMPARE(boxes.count(kSaveCaption), changed ? 1 : 0);
        // The stored text reads back with the change.
        data::VLPRAYERS check;
        QVERIFY(check.seekTitle(QStringLiteral("Alpha")));
        // A second text control loads what the file holds, so the checks below see the stored
        // formatting and not that of the document still in the dialog.
        objects::MULTIRICH reread(nullptr, 1, QRect(0, 0, 300, 300));
        reread.setContent(check.FIELDGET(QStringLiteral("PRTEXT")).toText());
        check.CLOSE();
        QCOMPARE(reread.toPlainText(), QStringLiteral("alpha text"));
        QCOMPARE(alignmentOfFirstParagraph(*reread.document()), alignment);
        QTextCursor stored(reread.document());
        stored.setPosition(1);
        QCOMPARE(stored.charFormat().fontWeight() >= QFont::Bold, bold);
    }

    // Another server (another window, another workstation) holds the first prayer:
    // Cancel views it, where nothing can be changed but it can still be chosen; Retry
    // gets it once the other lets go.
    void lockedElsewhere_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("view only") << false;
        QTest::newRow("retry until free") << true;
    }
    void lockedElsewhere()
    {
        QFETCH(bool, retry);
        DataFolder f;
        BoxScript boxes;
        makeTable(f, boxes, kThree);
        // Held by pointer so that the box callback can drop this lock while the picker is still
        // being constructed.
        auto other = std::make_unique<data::VLPRAYERS>();
        QVERIFY(other->seekTitle(QStringLiteral("Alpha")));
        QVERIFY(other->RLOCK());
        int asked = 0;
        // Returning -1 leaves a box to the scripted replies, which is how the save question
        // further down still gets its Yes. For the lock box the first call answers Retry with the
        // lock still held; the second either gives up or frees the lock and retries. Both cases
        // therefore end with exactly two boxes.
        boxes.custom = [&](const platform::MessageBoxRequest &r) {
            if (r.caption != prayers::kLockCaption)
                return -1;
            // Refused twice; then the other lets go (retry) or the user gives up.
            if (++asked < 2)
                return int(platform::BOXREPLYRETRY);
            if (!retry)
                return int(platform::BOXREPLYCANCEL);
            other.reset();
            return int(platform::BOXREPLYRETRY);
        };
        Picker p;
        DLGPRAYERSELECTION &d = p.dialog;
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        QCOMPARE(boxes.texts(prayers::kLockCaption).first(), prayers::kLockText);
        QCOMPARE(d.editing().viewOnly(), !retry);
        QCOMPARE(d.PUSHBUTTON3->isEnabled(), retry);
        QCOMPARE(d.RICHEDIT1->isReadOnly(), !retry);
        QVERIFY(d.PUSHBUTTON1->isEnabled());
        QVERIFY(d.PUSHBUTTON2->isEnabled());
        QVERIFY(d.PUSHBUTTON4->isEnabled());
        QCOMPARE(d.RICHEDIT1->toPlainText(), QStringLiteral("alpha text"));
        if (!retry) {
            // Neither the menu's formatting nor its Delete reaches a view-only text.
            d.RICHEDIT1->selectAll();
            // The commands go straight to the text control rather than through menu entries, so
            // the control itself has to refuse them; a greyed entry would prove less.
            for (int id : {objects::kMenuCenter, objects::kMenuJustify, objects::kMenuDelete})
                d.RICHEDIT1->runCommand(objects::BBTMENU::command(id));
            QCOMPARE(alignmentOfFirstParagraph(*d.RICHEDIT1->document()), 1);
            QCOMPARE(d.RICHEDIT1->toPlainText(), QStringLiteral("alpha text"));
            QVERIFY(!d.editing().LCHANGED);
            // Nor Delete.
            DeleteAnswer confirm(1);
            // A click on a disabled button does nothing. The confirmation is set to yes, so a
            // delete that did get through would show in the titles.
            d.PUSHBUTTON3->click();
            QCOMPARE(titles(), QStringList({"Alpha", "Beta", "Gamma"}));
        } else {
            QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
            p.typeText(QStringLiteral("ours"));
        }
        // Only the retry case has a change to save and uses this reply; the view-only case returns
        // Alpha without asking.
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        p.run(QStringLiteral("select"));
        QCOMPARE(p.ended, 1);
        QCOMPARE(d.CPNAME, QStringLiteral("Alpha"));
        QCOMPARE(boxes.count(kSaveCaption), retry ? 1 : 0);
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(retry ? QStringLiteral("ours") : QStringLiteral("alpha text")));
    }

    // Another workstation (a second process) holds the first prayer: the picker shows it
    // view-only and can still return it; once the other lets go, choosing it again
    // takes the lock and the prayer can be edited and saved.
    void lockedByOtherProcess()
    {
        DataFolder f;
        BoxScript boxes;
        makeTable(f, boxes, kThree);
        QProcess other;
        // The child inherits the whole environment plus two variables. main() sees the first and
        // runs childMain() instead of the tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELLORA_PICKER_CHILD"), f.dir.path());
        env.insert(QStringLiteral("VELLORA_PICKER_TITLE"), QStringLiteral("Alpha"));
        other.setProcessEnvironment(env);
        // The child's error output goes to this process's own, leaving its standard output for the
        // "locked" and "released" lines read here.
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(other.waitForStarted());
        // Waits up to a minute for the child's first line. Opening the picker before "locked" has
        // arrived would race the child for the record.
        QVERIFY(other.waitForReadyRead(60000));
        QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("locked"));

        // The child keeps its lock throughout, so the Retry is refused too and the second box is
        // answered with Cancel, leaving the prayer view-only.
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYRETRY, platform::BOXREPLYCANCEL});
        Picker p;
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        QVERIFY(p.dialog.editing().viewOnly());
        QVERIFY(!p.dialog.PUSHBUTTON3->isEnabled());
        QVERIFY(p.dialog.RICHEDIT1->isReadOnly());

        // The newline is needed because the child reads whole lines. Waiting for "released" makes
        // sure the lock is gone before the prayer is chosen again.
        other.write("release\n");
        QVERIFY(other.waitForReadyRead(60000));
        QCOMPARE(QString::fromUtf8(other.readLine()).trimmed(), QStringLiteral("released"));
        QVERIFY(other.waitForFinished(60000));

        // Alpha is still the current row, and making it current again would not count as a change.
        // Going to Beta and back has the dialog load Alpha anew and try its lock; the box count
        // staying at 2 shows it was granted without a question.
        p.choose(QStringLiteral("Beta"));
        p.choose(QStringLiteral("Alpha"));
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        QVERIFY(!p.dialog.editing().viewOnly());
        QVERIFY(p.dialog.PUSHBUTTON3->isEnabled());
        p.typeText(QStringLiteral("ours"));
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        p.run(QStringLiteral("select"));
        QCOMPARE(p.dialog.CPNAME, QStringLiteral("Alpha"));
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("ours")));
    }

    // After a delete the next prayer is held elsewhere: the same lock box as everywhere,
    // and the prayer shown (view-only) is the one returned.
    void lockRefusedAfterDelete()
    {
        DataFolder f;
        BoxScript boxes;
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
        makeTable(f, boxes, kThree);
        data::VLPRAYERS other;
        // Beta follows Alpha in title order, so it is the prayer the dialog moves to after the
        // delete. Alpha itself is free, so the delete goes through and only the step to Beta meets
        // the lock.
        QVERIFY(other.seekTitle(QStringLiteral("Beta")));
        QVERIFY(other.RLOCK());
        DeleteAnswer confirm(1);
        Picker p;
        p.run(QStringLiteral("delete"));
        QCOMPARE(boxes.captions(), QStringList{prayers::kLockCaption});
        QCOMPARE(boxes.texts(prayers::kLockCaption), QStringList{prayers::kLockText});
        QCOMPARE(titles(), QStringList({"Beta", "Gamma"}));
        QCOMPARE(p.listed(), QStringLiteral("Beta"));
        QVERIFY(p.dialog.editing().viewOnly());
        QVERIFY(!p.dialog.PUSHBUTTON3->isEnabled());
        p.run(QStringLiteral("select"));
        QCOMPARE(p.dialog.CPNAME, QStringLiteral("Beta"));
    }
};

// The other workstation of lockedByOtherProcess: holds the lock of the prayer named in
// its environment on the data folder given until told to let go.
static int childMain(const QString &folder, const QString &title)
{
    DataFolder own; // settings as a fresh start sees them
    // The table is opened from the parent's folder, since a lock contends only on the same files;
    // the folder made above serves just for this process's settings.
    platform::SetDefault(folder + QLatin1Char('/'));
    BoxScript boxes;
    QTextStream out(stdout);
    QTextStream in(stdin);
    auto server = std::make_unique<data::VLPRAYERS>();
    // The lock is tried only if the title was found. Qt::endl also flushes, without which the line
    // could sit in the buffer while the parent waits for it.
    out << (server->seekTitle(title) && server->RLOCK() ? "locked" : "refused") << Qt::endl;
    // Waits on standard input with the lock held. If the parent closes the pipe or ends, the input
    // ends too and the child leaves instead of lingering.
    while (!in.atEnd()) {
        if (in.readLine() == QLatin1String("release")) {
            // The table is closed before the answer is written, because the parent takes
            // "released" as its sign that the record can be locked.
            server->CLOSE();
            server.reset();
            out << "released" << Qt::endl;
            return 0;
        }
    }
    return 0;
}

// One program plays both parts, so it has its own main() rather than QTEST_MAIN. The child's
// variable is looked at before any test runs; otherwise the child would run the tests itself and
// start further children.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString child = qEnvironmentVariable("VELLORA_PICKER_CHILD");
    if (!child.isEmpty())
        return childMain(child, qEnvironmentVariable("VELLORA_PICKER_TITLE"));
    TestPrayerPicker test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_prayerpicker.moc"
