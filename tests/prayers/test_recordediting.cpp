// The editing rules the two prayer windows share, worked through a window holding the
// real controls over a real prayers.dbf in a temporary data folder.
#include "support_child.h"
#include "support_prayers.h"
#include "support_seams.h"

#include "data/Layouts.h"
#include "prayers/PrayerDialogs.h"
#include "prayers/PrayerRecordEditing.h"

#include "platform/rtf/Rtf.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Settings.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>

using namespace prayertest;
using prayers::PrayerWindowPolicy;
using testsupport::ask;
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::ErrorLog;
using testsupport::readReply;

namespace {

// Only the exact name "picker" gives the picker's rules; any other string gives the manager's. A
// misspelt name in a data row would therefore quietly run the manager twice instead of failing.
PrayerWindowPolicy policyNamed(const QString &name)
{
    return name == QLatin1String("picker") ? PrayerWindowPolicy::picker() : PrayerWindowPolicy::manager();
}

} // namespace

// Qt Test runs each private slot, once per row where a slot of the same name ending in _data
// supplies rows. Each run builds its own DataFolder and BoxScript before the window, so no
// records, locks or scripted answers carry over between rows. Destruction goes the other way
// round: the window goes before the folder its table lies in.
class TestRecordEditing : public QObject
{
    Q_OBJECT
private slots:
    void opening_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("manager") << "manager" << false << "Alpha";
        // The two policies differ in what the title control holds: the manager shows the bare
        // title, the picker the title as padded() widens it. Code that compares a title taken from
        // the control has to allow for both.
        QTest::newRow("picker") << "picker" << false << padded("Alpha");
        QTest::newRow("manager, empty table") << "manager" << true << "";
        // Even the picker shows a really empty title here, with no padding, because no record is
        // loaded.
        QTest::newRow("picker, empty table") << "picker" << true << "";
    }
    void opening()
    {
        QFETCH(QString, window);
        QFETCH(bool, empty);
        QFETCH(QString, shownTitle);
        DataFolder f;
        BoxScript boxes;
        // The table has to exist before the window opens, since open() reads the prayer list and
        // the first record from it.
        makePrayers(f.folder(), empty ? std::vector<Prayer>{} : kThree);
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        QCOMPARE(w.title->text(), shownTitle);
        QCOMPARE(w.listed(), empty ? QStringList() : QStringList({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(w.current(), empty ? QString() : QStringLiteral("Alpha"));
        QCOMPARE(w.plain(), empty ? QString() : QStringLiteral("alpha text"));
        // CPNAME holds the title of the stored prayer being edited, without the picker's padding,
        // and is empty when there is none.
        QCOMPARE(w.editing->CPNAME, empty ? QString() : QStringLiteral("Alpha"));
        QVERIFY(!w.editing->LCHANGED);
        QVERIFY(!w.editing->viewOnly());
        // Opening an empty table leaves the window in the same state as New, so LNEWPRAYER is true
        // exactly when there is no record to edit. The first save then adds a record instead of
        // looking for one.
        QCOMPARE(w.editing->LNEWPRAYER, empty);
        // Filling the title from a record must not count as typing. A set modified flag would look
        // like a title the user had changed, although nobody touched it.
        QVERIFY(!w.title->isModified());
        // The lock is taken when a prayer is shown, not at the first keystroke, so a second user
        // learns at once that it is in use.
        if (!empty)
            QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
        QCOMPARE(boxes.count(prayers::kLockCaption), 0);
    }

    // An empty table: a title and a text typed straight away are saved as the first
    // prayer, New or not.
    void emptyTableSavesFirstPrayer_data()
    {
        QTest::addColumn<bool>("pressNew");
        QTest::newRow("typed at once") << false;
        QTest::newRow("after New") << true;
    }
    void emptyTableSavesFirstPrayer()
    {
        QFETCH(bool, pressNew);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), {});
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        // Both rows must end alike: an empty table already starts as New, so pressing New again
        // may neither fail nor change the result.
        if (pressNew)
            QVERIFY(w.editing->newPrayer());
        w.typeTitle(QStringLiteral("First"));
        w.typeText(QStringLiteral("words"));
        QVERIFY(w.editing->LCHANGED);
        QVERIFY(w.editing->SAVE());
        QCOMPARE(titles(), QStringList({"First"}));
        // A saved text carries RTF around the words, so the test looks for the words inside it and
        // not for an exact match.
        QVERIFY(textOf(QStringLiteral("First")).contains(QStringLiteral("words")));
        // The font field has a fixed width: ten characters, then the face name filled up with
        // blanks, then nine zeros. "Arial" has 5 letters and gets 27 blanks, which makes 32, so
        // the whole value is 10 + 32 + 9 = 51 characters. A longer or shorter fill would shift the
        // characters after it.
        QCOMPARE(readPrayers().front().font, QStringLiteral("10-1340000Arial") + QString(27, u' ') + "000000000");
        QCOMPARE(w.listed(), QStringList({"First"}));
        QCOMPARE(w.current(), QStringLiteral("First"));
        // Once stored, the prayer is no longer new: the window selects it in the list and holds
        // its lock, just as if it had been chosen there.
        QVERIFY(!w.editing->LNEWPRAYER);
        QVERIFY(!othersCanLock(QStringLiteral("First")));
    }

    // Choosing another prayer in the list, with and without changes, and how each answer
    // to the save question ends.
    void listChoice_data()
    {
        QTest::addColumn<QString>("change");   // "", "text", "empty title"
        QTest::addColumn<int>("answer");       // to "Save those changes?"
        QTest::addColumn<QString>("shown");    // the prayer shown afterwards
        QTest::addColumn<QString>("alphaText");
        QTest::addColumn<bool>("stillChanged");
        // An answer of -1 means that no save question is expected. The test then scripts no answer
        // and checks that the count of questions is 0.
        QTest::newRow("no change") << "" << -1 << "Beta" << "alpha text" << false;
        QTest::newRow("change, Yes") << "text" << int(platform::BOXREPLYYES) << "Beta" << "edited" << false;
        QTest::newRow("change, No") << "text" << int(platform::BOXREPLYNO) << "Beta" << "alpha text" << false;
        // Yes leads to a save, which fails for want of a title. The choice of Beta must then be
        // undone, or the list would name Beta while the controls still held Alpha's edits.
        QTest::newRow("empty title, Yes: stays") << "empty title" << int(platform::BOXREPLYYES) << "Alpha" << "alpha text"
                                                 << true;
    }
    void listChoice()
    {
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(QString, alphaText);
        QFETCH(bool, stillChanged);
        DataFolder f;
        BoxScript boxes;
        if (answer >= 0)
            boxes.answer(kSaveCaption, {answer});
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        if (change == QLatin1String("text"))
            w.typeText(QStringLiteral("edited"));
        if (change == QLatin1String("empty title")) {
            // The text is changed along with the title so that the test can see below that the
            // unsaved words survive the failed save.
            w.typeText(QStringLiteral("edited"));
            w.typeTitle(QString());
        }
        w.choose(QStringLiteral("Beta"));
        // One question for one choice: putting the list back on Alpha after a failed save must not
        // count as another choice and ask again.
        QCOMPARE(boxes.count(kSaveCaption), answer >= 0 ? 1 : 0);
        QCOMPARE(w.current(), shown);
        QCOMPARE(w.editing->LCHANGED, stillChanged);
        // In the No row the stored text has to be the old one: the answer drops the edit instead
        // of saving it before moving on.
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(alphaText));
        if (stillChanged) {
            QCOMPARE(boxes.count(prayers::kMissingCaption), 1);
            QCOMPARE(w.plain(), QStringLiteral("edited"));
            // The prayer stays locked while its unsaved edits are still on screen, so nobody else
            // can change the record underneath them.
            QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
        } else {
            QCOMPARE(w.title->text(), QStringLiteral("Beta"));
            QCOMPARE(w.plain(), QStringLiteral("beta text"));
            // The lock went with the choice.
            QVERIFY(othersCanLock(QStringLiteral("Alpha")));
            QVERIFY(!othersCanLock(QStringLiteral("Beta")));
        }
    }

    // New asks about changes of a stored prayer as a list choice does; a failed save
    // stops it.
    void newWithChanges_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("emptyTitle");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("alphaText");
        QTest::newRow("manager, Yes") << "manager" << false << int(platform::BOXREPLYYES) << true << "edited";
        QTest::newRow("manager, No") << "manager" << false << int(platform::BOXREPLYNO) << true << "alpha text";
        // The failed save is tried in both windows, since both policies must stop New when the
        // current changes cannot be stored.
        QTest::newRow("manager, empty title") << "manager" << true << int(platform::BOXREPLYYES) << false << "alpha text";
        QTest::newRow("picker, empty title") << "picker" << true << int(platform::BOXREPLYYES) << false << "alpha text";
    }
    void newWithChanges()
    {
        QFETCH(QString, window);
        QFETCH(bool, emptyTitle);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        QFETCH(QString, alphaText);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {answer});
        makePrayers(f.folder(), kThree);
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        w.typeText(QStringLiteral("edited"));
        if (emptyTitle)
            w.typeTitle(QString());
        // newPrayer() returns false only where the save it led to failed. After No it goes on,
        // because dropping the changes was the user's decision.
        QCOMPARE(w.editing->newPrayer(), goesOn);
        QCOMPARE(boxes.count(kSaveCaption), 1);
        QCOMPARE(w.editing->LNEWPRAYER, goesOn);
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(alphaText));
        if (goesOn) {
            QCOMPARE(w.title->text(), QString());
            QCOMPARE(w.plain(), QString());
            // No list entry stays selected for a new prayer, as an entry still marked would
            // suggest that the typed text belongs to that record.
            QCOMPARE(w.current(), QString());
            // A new prayer has no record to lock, and the one left behind is free for others from
            // here on.
            QVERIFY(othersCanLock(QStringLiteral("Alpha")));
        } else {
            QCOMPARE(w.plain(), QStringLiteral("edited"));
            QVERIFY(w.editing->LCHANGED);
            QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
        }
    }

    // Saving under a title: a new prayer, a rename, and what happens when the title is
    // another prayer's.
    void saveTitles_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("asNew");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("overwrite"); // answer to "Overwrite existing prayer?", -1: not asked
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("betaText");
        const QStringList three = {"Alpha", "Beta", "Gamma"};
        QTest::newRow("new prayer") << "manager" << true << "Delta" << -1 << true << QStringList({"Alpha", "Beta", "Delta", "Gamma"})
                                    << "beta text";
        // Leading blanks are not part of the title: "   Delta" is stored, listed and selected as
        // "Delta", so it sorts between Beta and Gamma.
        QTest::newRow("new, leading blanks") << "manager" << true << "   Delta" << -1 << true
                                             << QStringList({"Alpha", "Beta", "Delta", "Gamma"}) << "beta text";
        // The blanks come off before the search for an existing title. "  Beta" therefore meets
        // the stored Beta and brings up the overwrite question, and after Yes there are still
        // three prayers.
        QTest::newRow("new, title of another, Yes") << "manager" << true << "  Beta" << int(platform::BOXREPLYYES) << true
                                                    << three << "typed";
        QTest::newRow("new, title of another, No") << "manager" << true << "Beta" << int(platform::BOXREPLYNO) << false
                                                   << three << "beta text";
        // The search must compare whole titles. "Bet" is only the beginning of "Beta", so a search
        // that accepts a partial key would ask about overwriting, and on Yes would replace the
        // wrong prayer.
        QTest::newRow("new, beginning of a title") << "manager" << true << "Bet" << -1 << true
                                                   << QStringList({"Alpha", "Bet", "Beta", "Gamma"}) << "beta text";
        QTest::newRow("rename") << "manager" << false << "Aleph" << -1 << true << QStringList({"Aleph", "Beta", "Gamma"})
                                << "beta text";
        // Typing the title again counts as a new title even when it comes out the same. The
        // question is then asked about the prayer's own record, and Yes saves into it without
        // adding another.
        QTest::newRow("rename, own title again, Yes") << "manager" << false << "Alpha" << int(platform::BOXREPLYYES) << true
                                                      << three << "beta text";
        QTest::newRow("rename, own title again, No") << "manager" << false << "Alpha" << int(platform::BOXREPLYNO) << false
                                                     << three << "beta text";
        // Yes writes the typed text into Beta's record and leaves Alpha's as it was. This is an
        // overwrite and not a move, so the list still has three titles, Alpha among them.
        QTest::newRow("rename to another, Yes") << "manager" << false << "Beta" << int(platform::BOXREPLYYES) << true
                                                << three << "typed";
        QTest::newRow("rename to another, No") << "manager" << false << "Beta" << int(platform::BOXREPLYNO) << false
                                               << three << "beta text";
        QTest::newRow("picker: rename to another, Yes") << "picker" << false << "Beta" << int(platform::BOXREPLYYES) << true
                                                        << three << "typed";
        QTest::newRow("picker: rename to another, No") << "picker" << false << "Beta" << int(platform::BOXREPLYNO) << false
                                                       << three << "beta text";
        QTest::newRow("picker: new prayer") << "picker" << true << "Delta" << -1 << true
                                            << QStringList({"Alpha", "Beta", "Delta", "Gamma"}) << "beta text";
    }
    void saveTitles()
    {
        QFETCH(QString, window);
        QFETCH(bool, asNew);
        QFETCH(QString, typed);
        QFETCH(int, overwrite);
        QFETCH(bool, saved);
        QFETCH(QStringList, after);
        QFETCH(QString, betaText);
        DataFolder f;
        BoxScript boxes;
        // The question is scripted only in rows that expect it; the count checked after the save
        // shows whether it came up as often as it should.
        if (overwrite >= 0)
            boxes.answer(prayers::kExistsCaption, {overwrite});
        makePrayers(f.folder(), kThree);
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        // Without New the window still edits Alpha, which it showed on opening, so the same typing
        // becomes a rename.
        if (asNew)
            QVERIFY(w.editing->newPrayer());
        w.typeTitle(typed);
        w.typeText(QStringLiteral("typed"));
        const bool result = w.editing->SAVE();
        QCOMPARE(result, saved);
        QCOMPARE(boxes.count(prayers::kExistsCaption), overwrite >= 0 ? 1 : 0);
        QCOMPARE(titles(), after);
        QVERIFY2(textOf(QStringLiteral("Beta")).contains(betaText), qPrintable(textOf(QStringLiteral("Beta"))));
        QCOMPARE(w.listed(), after);
        // Only a successful save clears LCHANGED. After a declined overwrite the edits must still
        // count as changes, or closing the window would lose them without a question.
        QCOMPARE(w.editing->LCHANGED, !saved);
        // This applies only when Alpha was being edited and its text went into another prayer. The
        // row that types "Alpha" again is left out, because there the new text belongs in Alpha.
        if (!asNew && overwrite == platform::BOXREPLYYES && typed != QLatin1String("Alpha"))
            QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("alpha text"))); // left as it was
        if (saved) {
            QCOMPARE(w.current(), typed.trimmed());
            // After an overwrite the lock has to be on the prayer written to, no longer on the one
            // the edit began with: renaming Alpha to Beta ends with Beta locked.
            QVERIFY(!othersCanLock(typed.trimmed()));
            QVERIFY(textOf(typed.trimmed()).contains(QStringLiteral("typed")));
            // The window now edits the prayer saved, as one chosen in the list: the next
            // save writes it again without asking about its own title.
            const int asked = boxes.count(prayers::kExistsCaption);
            // Only the text is typed this time. With the title untouched there is nothing to look
            // up, so the count of overwrite questions must not rise.
            w.typeText(QStringLiteral("again"));
            QVERIFY(w.editing->SAVE());
            QCOMPARE(boxes.count(prayers::kExistsCaption), asked);
            QVERIFY(textOf(typed.trimmed()).contains(QStringLiteral("again")));
            QVERIFY(!othersCanLock(typed.trimmed()));
        } else {
            // A declined overwrite keeps the edits and the prayer's own lock.
            QCOMPARE(w.plain(), QStringLiteral("typed"));
            if (!asNew) {
                QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
                // The next save still goes to the edited prayer (its own title, so asked).
                boxes.answer(prayers::kExistsCaption, {platform::BOXREPLYYES});
                w.typeTitle(QStringLiteral("Alpha"));
                QVERIFY(w.editing->SAVE());
                QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("typed")));
                // The declined title must leave no trace: had the window kept Beta as its target,
                // this second save would have gone into Beta.
                QVERIFY(textOf(QStringLiteral("Beta")).contains(QStringLiteral("beta text")));
            }
        }
        QCOMPARE(readPrayers().size(), size_t(after.size()));
    }

    void saveWithoutTitleWarns()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        // A title of blanks alone counts as missing, since nothing is left of it once the blanks
        // are taken off.
        w.typeTitle(QStringLiteral("   "));
        QVERIFY(!w.editing->SAVE());
        QCOMPARE(boxes.count(prayers::kMissingCaption), 1);
        QCOMPARE(boxes.texts(prayers::kMissingCaption), QStringList({prayers::kMissingText}));
        // front() needs at least one recorded box. The count compared above has already ended the
        // test if there was none.
        QVERIFY(boxes.boxes.front().warning);
        QCOMPARE(titles(), QStringList({"Alpha", "Beta", "Gamma"}));
    }

    // The prayer to be overwritten is held by another window: Cancel writes nothing.
    void overwriteLockRefused()
    {
        DataFolder f;
        BoxScript boxes;
        boxes.answer(prayers::kExistsCaption, {platform::BOXREPLYYES});
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYRETRY, platform::BOXREPLYCANCEL});
        makePrayers(f.folder(), kThree);
        // A separate table object stands for the other window. It locks Beta only, so the window
        // under test can still open and lock Alpha.
        data::VLPRAYERS other;
        QVERIFY(other.seekTitle(QStringLiteral("Beta")));
        QVERIFY(other.RLOCK());
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        w.typeTitle(QStringLiteral("Beta"));
        w.typeText(QStringLiteral("typed"));
        // Two questions come in turn. Yes to the overwrite makes the save ask for Beta's lock;
        // Retry finds it still held, and Cancel gives up. That makes two lock boxes, and SAVE()
        // returns false before either record is written.
        QVERIFY(!w.editing->SAVE());
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        // The lock text differs from the one shown when a prayer is merely chosen, because here
        // the user is waiting to overwrite and not to edit.
        QCOMPARE(boxes.texts(prayers::kLockCaption).first(), prayers::kOverwriteLockText);
        QVERIFY(textOf(QStringLiteral("Beta")).contains(QStringLiteral("beta text")));
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("alpha text")));
        QVERIFY(w.editing->LCHANGED);
        // Still holding its own prayer.
        other.CLOSE();
        QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
    }

    // Deleting the first, a middle, the last and the only prayer, and a cancelled delete.
    void deleting_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("doomed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QStringList>("after");
        // After a delete the window shows the prayer that follows by title: Alpha gone, Beta
        // shown.
        QTest::newRow("first") << 3 << "Alpha" << 1 << "Beta" << QStringList({"Beta", "Gamma"});
        QTest::newRow("middle") << 3 << "Beta" << 1 << "Gamma" << QStringList({"Alpha", "Gamma"});
        // Nothing follows Gamma, so the window falls back to the one before it, Beta.
        QTest::newRow("last") << 3 << "Gamma" << 1 << "Beta" << QStringList({"Alpha", "Beta"});
        // A count of 1 keeps just the first entry of kThree, and that is Beta. The records are
        // thus not stored in title order, and a window that listed them by record number would
        // fail the other rows.
        QTest::newRow("only") << 1 << "Beta" << 1 << "" << QStringList();
        QTest::newRow("cancelled") << 3 << "Beta" << 0 << "Beta" << QStringList({"Alpha", "Beta", "Gamma"});
    }
    void deleting()
    {
        QFETCH(int, count);
        QFETCH(QString, doomed);
        QFETCH(int, answer);
        QFETCH(QString, shownAfter);
        QFETCH(QStringList, after);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), std::vector<Prayer>(kThree.begin(), kThree.begin() + count));
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        w.choose(doomed);
        QCOMPARE(w.title->text(), doomed);
        // Has to exist before deletePrayer() is called, since the confirmation comes up inside
        // that call. An answer of 1 deletes, 0 keeps the prayer.
        DeleteAnswer confirm(answer);
        QCOMPARE(w.editing->deletePrayer(), answer == 1);
        QCOMPARE(confirm.shown, QStringList({doomed})); // the title without its blanks
        QCOMPARE(titles(), after);
        QCOMPARE(w.listed(), after);
        QCOMPARE(w.title->text(), shownAfter);
        QCOMPARE(w.current(), shownAfter);
        QVERIFY(!w.editing->LCHANGED);
        if (!shownAfter.isEmpty()) {
            QVERIFY(!othersCanLock(shownAfter));
            // In these records the text is the title in small letters with " text" after it, so
            // Gamma must show "gamma text". This catches a window that moves the title on but
            // leaves the deleted prayer's text standing.
            QCOMPARE(w.plain(), shownAfter.toLower() + QStringLiteral(" text"));
        } else {
            QCOMPARE(w.plain(), QString());
        }
    }

    // Delete with nothing stored shown asks nothing and deletes nothing.
    void deleteWithoutPrayer()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        // After New the controls belong to no record, although Alpha was shown just before. A
        // delete that still remembered Alpha would remove it here.
        QVERIFY(w.editing->newPrayer());
        DeleteAnswer confirm(1);
        QVERIFY(!w.editing->deletePrayer());
        // The scripted answer would have agreed to the delete, so an empty list proves that the
        // confirmation never came up.
        QVERIFY(confirm.shown.isEmpty());
        QCOMPARE(titles(), QStringList({"Alpha", "Beta", "Gamma"}));
    }

    // "&Cancel changes": No goes back to what is stored; after New it returns to the
    // prayer last chosen and locks it.
    void cancelChanges_data()
    {
        QTest::addColumn<bool>("afterNew");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("changed, No") << false << int(platform::BOXREPLYNO) << "Beta" << "beta text";
        // Cancelling changes asks the ordinary save question first. Yes therefore stores the edit,
        // and the window stays on the same prayer with the new text.
        QTest::newRow("changed, Yes") << false << int(platform::BOXREPLYYES) << "Beta" << "edited";
        QTest::newRow("after New, nothing typed") << true << -1 << "Beta" << "beta text";
    }
    void cancelChanges()
    {
        QFETCH(bool, afterNew);
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        DataFolder f;
        BoxScript boxes;
        if (answer >= 0)
            boxes.answer(kSaveCaption, {answer});
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        // Beta is chosen because the window opens on Alpha: a cancel that simply went back to the
        // first prayer would go unnoticed otherwise.
        w.choose(QStringLiteral("Beta"));
        if (afterNew)
            QVERIFY(w.editing->newPrayer());
        else
            w.typeText(QStringLiteral("edited"));
        w.editing->cancelChanges();
        QCOMPARE(w.title->text(), shown);
        QCOMPARE(w.plain(), text);
        QVERIFY(!w.editing->LCHANGED);
        QVERIFY(!w.editing->LNEWPRAYER);
        QVERIFY(!othersCanLock(shown));
        // Compares the stored text as well as the shown one: "edited" after Yes, "beta text" after
        // No or an untouched New.
        QVERIFY(textOf(QStringLiteral("Beta")).contains(text));
    }


    // Once the window let go of its table (the reindex asked for it) it holds no lock and
    // writes nothing; what it shows and what was typed stay. Its next action opens the
    // table as it is now (here packed in another record order) and finds the prayer
    // shown by its title: a choice, "&Cancel changes", a save and a delete each act on
    // the prayer the user sees, and nothing else changes.
    void afterLettingGo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("typed");    // the text of the prayer shown was changed first
        QTest::addColumn<QString>("shown"); // what the window shows after
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alpha"); // Alpha's text after ("(missing)": deleted)
        QTest::newRow("choose") << "choose" << false << "Gamma"
                                << "gamma text"
                                << "alpha text";
        // The edit was typed before the table was let go, and it is saved only after the table has
        // been opened again. It must reach Alpha by title, as the record number known earlier may
        // now belong to another prayer.
        QTest::newRow("choose, changes saved") << "choose" << true << "Gamma"
                                               << "gamma text"
                                               << "typed";
        QTest::newRow("cancel changes, No") << "cancel" << true << "Alpha"
                                            << "alpha text"
                                            << "alpha text";
        QTest::newRow("cancel changes, nothing typed") << "cancel" << false << "Alpha"
                                                       << "alpha text"
                                                       << "alpha text";
        QTest::newRow("save") << "save" << true << "Alpha"
                              << "typed"
                              << "typed";
        // Alpha is the prayer shown, so Alpha is deleted and Beta, next by title, takes its place.
        // For a title no longer stored textOf() gives "(missing)".
        QTest::newRow("delete") << "delete" << false << "Beta"
                                << "beta text"
                                << "(missing)";
    }
    void afterLettingGo()
    {
        QFETCH(QString, action);
        QFETCH(bool, typed);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        QFETCH(QString, alpha);
        DataFolder f;
        BoxScript boxes;
        // Cancel needs No to bring back the stored text, while a choice needs Yes to save the
        // edit. Rows without a question simply leave the answer unused.
        boxes.answer(kSaveCaption, {action == QLatin1String("cancel") ? platform::BOXREPLYNO : platform::BOXREPLYYES});
        DeleteAnswer confirm(1);
        // The layouts beside the prayers, or every opening of the prayers warns.
        data::LAYOUTS::createTable(f.path(QStringLiteral("layout.dbf")));
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        QCOMPARE(w.title->text(), QStringLiteral("Alpha"));
        if (typed)
            w.typeText(QStringLiteral("typed"));
        w.editing->letGoOfTable();
        QVERIFY(!w.editing->holdsTable());
        QVERIFY(othersCanLock(QStringLiteral("Alpha")));
        // The list and the controls must work from what they already hold, since no table is open
        // to read from at this point.
        QCOMPARE(w.listed(), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(w.plain(), typed ? QStringLiteral("typed") : QStringLiteral("alpha text"));
        QCOMPARE(w.editing->LCHANGED, typed);
        // Packed meanwhile: the same prayers under other record numbers.
        for (const QString name : {"prayers.dbf", "prayers.dbt", "prname.ntx"})
            QVERIFY(QFile::remove(f.path(name)));
        // The same three entries in reverse: Beta, stored first before, is now last. The texts are
        // the original ones, so an edit typed earlier exists only in the window until it is saved.
        makePrayers(f.folder(), {kThree[2], kThree[1], kThree[0]});

        if (action == QLatin1String("choose"))
            w.choose(QStringLiteral("Gamma"));
        else if (action == QLatin1String("cancel"))
            w.editing->cancelChanges();
        else if (action == QLatin1String("save"))
            QVERIFY(w.editing->SAVE());
        else
            QVERIFY(w.editing->deletePrayer());

        // Each action has to open the table again by itself; nothing in the test tells the window
        // that the files are back.
        QVERIFY(w.editing->holdsTable());
        QStringList asked = boxes.captions();
        // removeAll() gives the number of save questions and takes them out of the list. An
        // explicit save asks none, while a choice or a cancel with typed text asks exactly one.
        // What remains must be empty, so a lock, overwrite or missing-title box fails the next
        // check.
        QCOMPARE(asked.removeAll(kSaveCaption), typed && action != QLatin1String("save") ? 1 : 0);
        QCOMPARE(asked, QStringList());
        QCOMPARE(w.title->text(), shown);
        QCOMPARE(w.plain(), text);
        QVERIFY(!w.editing->LCHANGED);
        QVERIFY(!othersCanLock(shown));
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(alpha));
        // An exact comparison this time: a prayer the action did not concern must not even be
        // rewritten in another form with the same words.
        QCOMPARE(textOf(QStringLiteral("Beta")), QStringLiteral("beta text"));
        QCOMPARE(textOf(QStringLiteral("Gamma")), QStringLiteral("gamma text"));
        QCOMPARE(titles().size(), alpha == QLatin1String("(missing)") ? 2 : 3);
        w.editing->CLOSE();
    }

    // Return in the prayer text, on an empty line as on any other, makes a new line in
    // the alignment, type and colour of the one it splits, and the prayer is saved so.
    void returnKeepsTheFormat_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("manager") << "manager";
        QTest::newRow("picker") << "picker";
    }
    void returnKeepsTheFormat()
    {
        QFETCH(QString, window);
        DataFolder f;
        BoxScript boxes;
        // The codes used here return as numbers in the checks below. \qc centres the line, \i
        // makes it italic, and \fs24 counts half points, which gives 12 points. \cf1 takes the
        // first colour after the empty default entry, red 50, green 40, blue 70.
        const QString stanza = QStringLiteral(
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\r\n"
            "{\\colortbl ;\\red50\\green40\\blue70;}\r\n"
            "\\viewkind4\\uc1\\pard\\qc\\cf1\\i\\f0\\fs24 I hope to see my Pilot face to face\\par\r\n"
            "When I have crost the bar.\\par\r\n}\r\n");
        makePrayers(f.folder(), {{QStringLiteral("Crossing"), stanza}});
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        // Real key presses are sent, so the control's own handling of Return runs. Setting the
        // text from code would pass it by. Ctrl+End puts the cursor at the end of the last line,
        // where the first Return splits a formatted line and the second an empty one.
        QTest::keyClick(w.text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.text, Qt::Key_Return);
        QTest::keyClick(w.text, Qt::Key_Return);
        typeInto(w.text, QStringLiteral("Amen"));
        QVERIFY(w.editing->LCHANGED);
        QVERIFY(w.editing->SAVE());

        const QString saved = textOf(QStringLiteral("Crossing"));
        // Arial is the face a new prayer is stored with, so finding it here would mean that an
        // added line had fallen back to the default font.
        QVERIFY2(!saved.contains(QStringLiteral("Arial")), qPrintable(saved));
        // \pard resets the paragraph format. Counting one shows that all the lines share a single
        // setting instead of starting afresh after each Return.
        QCOMPARE(saved.count(QStringLiteral("\\pard")), 1);
        QTextDocument doc;
        // The reader takes bytes, so the text goes back into code page 1252, the one its RTF
        // header names.
        platform::rtf::readRtf(platform::toCp1252(saved), doc);
        // Two Returns after "bar." give one empty line and then "Amen". The \par that ends the
        // stored text must not become a line of its own on loading, or a second empty line would
        // show here.
        QCOMPARE(doc.toPlainText(),
                 QStringLiteral("I hope to see my Pilot face to face\nWhen I have crost the bar.\n\nAmen"));
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            // Alignment is a set of flags, so the test picks out the horizontal centre bit and
            // ignores others that may be set beside it.
            QVERIFY(block.blockFormat().alignment() & Qt::AlignHCenter);
            // The text's formats; an empty line's mark sets its height.
            QList<QTextCharFormat> formats;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                formats << it.fragment().charFormat();
            // An empty line has no fragments, so the loop above collects nothing for it. Without
            // this step its format would go unchecked, though it decides how high the line is.
            if (formats.isEmpty())
                formats << block.charFormat();
            for (const QTextCharFormat &format : std::as_const(formats)) {
                const QString where = QStringLiteral("line \"%1\"").arg(block.text());
                // value(0) gives an empty string when no family is set, so a line without a font
                // fails the check and does not read past the end of the list.
                QVERIFY2(format.fontFamilies().toStringList().value(0) == QLatin1String("Times New Roman"), qPrintable(where));
                QVERIFY2(format.fontPointSize() == 12, qPrintable(where));
                QVERIFY2(format.fontItalic(), qPrintable(where));
                QVERIFY2(format.foreground().color() == QColor(50, 40, 70), qPrintable(where));
            }
        }
    }

    // Closing with changes: a failed save keeps the window open with the edits.
    void closing_data()
    {
        QTest::addColumn<bool>("emptyTitle");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mayClose");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes") << false << int(platform::BOXREPLYYES) << true << "edited";
        QTest::newRow("No") << false << int(platform::BOXREPLYNO) << true << "alpha text";
        // The failed save turns the close down. Letting it go on would throw away the text the
        // user had just asked to keep.
        QTest::newRow("Yes, empty title") << true << int(platform::BOXREPLYYES) << false << "alpha text";
    }
    void closing()
    {
        QFETCH(bool, emptyTitle);
        QFETCH(int, answer);
        QFETCH(bool, mayClose);
        QFETCH(QString, stored);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {answer});
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        w.typeText(QStringLiteral("edited"));
        if (emptyTitle)
            w.typeTitle(QString());
        QCOMPARE(w.editing->QUERYCLOSE(), mayClose);
        // No clears the changes just as Yes does, so a second close would not ask again. They stay
        // set only when closing was refused.
        QCOMPARE(w.editing->LCHANGED, !mayClose);
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(stored));
        if (mayClose) {
            // CLOSE() comes only after QUERYCLOSE() has agreed. QUERYCLOSE() settles the changes;
            // after CLOSE() the prayer's lock is free.
            w.editing->CLOSE();
            QVERIFY(othersCanLock(QStringLiteral("Alpha")));
        }
    }

    // The text gaining the focus while the title is empty sends the focus back.
    void titleGuard()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        // True means the text may keep the focus. Alpha has a title, a new prayer has none yet,
        // and typing "Delta" is enough to pass without saving first.
        QVERIFY(w.editing->titleGuard());
        QVERIFY(w.editing->newPrayer());
        QVERIFY(!w.editing->titleGuard());
        w.typeTitle(QStringLiteral("Delta"));
        QVERIFY(w.editing->titleGuard());
    }

    // Another window of this process holds the prayer: Retry until it lets go, or view
    // only, where nothing can be changed or saved.
    void lockRefusedInProcess_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("manager") << "manager";
        QTest::newRow("picker") << "picker";
    }
    void lockRefusedInProcess()
    {
        QFETCH(QString, window);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        // Held by pointer so that the message box callback further down can destroy it, and with
        // it the lock, while the question is still open.
        auto other = std::make_unique<data::VLPRAYERS>();
        QVERIFY(other->seekTitle(QStringLiteral("Beta")));
        QVERIFY(other->RLOCK());

        EditingWindow w(policyNamed(window));
        // Opens on Alpha, which is free. The refusal therefore comes from choosing Beta, and the
        // answer to it is scripted only after this.
        QVERIFY(w.editing->open());
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
        w.choose(QStringLiteral("Beta"));
        QCOMPARE(boxes.count(prayers::kLockCaption), 1);
        QCOMPARE(boxes.texts(prayers::kLockCaption), QStringList({prayers::kLockText}));
        QVERIFY(boxes.boxes.back().owner == nullptr);
        QVERIFY(w.editing->viewOnly());
        QVERIFY(w.title->isReadOnly());
        QVERIFY(w.text->isReadOnly());
        QVERIFY(!w.save->isEnabled());
        QVERIFY(!w.remove->isEnabled());
        QVERIFY(!w.edit->isEnabled());
        // A refused lock still loads the prayer: the user may read it, and only editing is closed
        // off.
        QCOMPARE(w.plain(), QStringLiteral("beta text"));
        // Nothing to save and nothing asked: edits that reach the controls are not changes.
        w.text->setPlainText(QStringLiteral("sneaked in"));
        QVERIFY(!w.editing->LCHANGED);
        QVERIFY(!w.editing->SAVE());
        w.choose(QStringLiteral("Gamma"));
        QCOMPARE(boxes.count(kSaveCaption), 0);
        QVERIFY(textOf(QStringLiteral("Beta")).contains(QStringLiteral("beta text")));
        QVERIFY(!w.editing->viewOnly()); // Gamma was free
        QVERIFY(w.save->isEnabled());

        // Retry: refused once more, then the other window lets go.
        boxes.custom = [&other](const platform::MessageBoxRequest &r) {
            if (r.caption == prayers::kLockCaption)
                other.reset();
            return int(platform::BOXREPLYRETRY);
        };
        w.choose(QStringLiteral("Beta"));
        // The count covers the whole test: one box from the cancelled choice above and one from
        // this choice.
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        QVERIFY(!w.editing->viewOnly());
        QVERIFY(!w.title->isReadOnly());
        QVERIFY(!othersCanLock(QStringLiteral("Beta")));
        w.typeText(QStringLiteral("mine now"));
        QVERIFY(w.editing->SAVE());
        QVERIFY(textOf(QStringLiteral("Beta")).contains(QStringLiteral("mine now")));
    }

    // Two windows of this process on one prayer: the second sees it view-only, and the
    // first one's save is not disturbed.
    void twoWindowsOneProcess()
    {
        DataFolder f;
        BoxScript boxes;
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
        makePrayers(f.folder(), kThree);
        // Both windows open on Alpha, so the order decides: the manager gets the lock, and the
        // picker is refused and answers Cancel, which makes the single lock box counted below.
        EditingWindow manager(PrayerWindowPolicy::manager());
        QVERIFY(manager.editing->open());
        EditingWindow picker(PrayerWindowPolicy::picker());
        QVERIFY(picker.editing->open());
        QVERIFY(!manager.editing->viewOnly());
        QVERIFY(picker.editing->viewOnly());
        QCOMPARE(boxes.count(prayers::kLockCaption), 1);
        manager.typeText(QStringLiteral("manager's"));
        QVERIFY(manager.editing->SAVE());
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("manager's")));
        // The picker's list refresh after a save of its own never moves the manager's lock.
        picker.choose(QStringLiteral("Gamma"));
        QVERIFY(!picker.editing->viewOnly());
        // "Omega" is no one else's title, so the rename raises no overwrite question and Gamma
        // simply gives way to it in the list.
        picker.typeTitle(QStringLiteral("Omega"));
        QVERIFY(picker.editing->SAVE());
        QCOMPARE(titles(), QStringList({"Alpha", "Beta", "Omega"}));
        QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
        // Saving again from the manager shows that its lock and its place in the table both
        // survived the picker's save.
        manager.typeText(QStringLiteral("again"));
        QVERIFY(manager.editing->SAVE());
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("again")));
    }

    // Another workstation (a second process) holds the first prayer.
    void lockRefusedByOtherProcess()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Starts this same program a second time. main() sees the variable and runs childMain() on
        // this folder instead of the tests. A separate process is needed to try the locks as two
        // workstations meet them.
        env.insert(QStringLiteral("VELLORA_PRAYER_CHILD"), f.dir.path());
        other.setProcessEnvironment(env);
        // The child's standard output carries its replies, so only its error output is passed
        // through to the test's own.
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(other.waitForStarted());
        // Waiting for this line fixes the order: the child has opened the table and locked Alpha
        // before the window here tries to. Without the wait either side might win.
        QCOMPARE(readReply(other), QStringLiteral("open locked"));

        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYRETRY, platform::BOXREPLYCANCEL});
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        QCOMPARE(boxes.count(prayers::kLockCaption), 2);
        QVERIFY(w.editing->viewOnly());
        QVERIFY(!w.editing->SAVE());

        // The window here shows Alpha view-only, and that must not hinder the process that holds
        // the lock from saving.
        QCOMPARE(ask(other, QStringLiteral("text theirs")), QStringLiteral("saved"));
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("theirs")));

        // The other workstation moves on; the lock is ours once asked for again.
        QCOMPARE(ask(other, QStringLiteral("choose Gamma")), QStringLiteral("ok"));
        // Alpha is already the prayer shown, so the window has to leave it and come back.
        // Returning asks for the lock again and reads the record afresh, which is how "theirs"
        // reaches the screen.
        w.choose(QStringLiteral("Beta"));
        w.choose(QStringLiteral("Alpha"));
        QVERIFY(!w.editing->viewOnly());
        QCOMPARE(w.plain(), QStringLiteral("theirs"));
        w.typeText(QStringLiteral("ours"));
        QVERIFY(w.editing->SAVE());
        // And now theirs is refused: they see their prayer stays ours.
        QCOMPARE(ask(other, QStringLiteral("choose Alpha")), QStringLiteral("view-only"));
        // The child still puts "late" into its view-only window, but SAVE() refuses, so the text
        // stored here stays untouched.
        QCOMPARE(ask(other, QStringLiteral("text late")), QStringLiteral("refused"));
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("ours")));
        QCOMPARE(ask(other, QStringLiteral("quit")), QStringLiteral("bye"));
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
    }
};

// The other workstation of lockRefusedByOtherProcess: a manager on the data folder
// given, answering commands on standard input, one a line.
static int childMain(const QString &folder)
{
    DataFolder own; // settings as a fresh start sees them
    // The window is given no path, so the default folder must point at the parent's data before
    // the window is built. It is set after the child's own folder has been made, so that this
    // setting is the one that stands.
    platform::SetDefault(folder + QLatin1Char('/'));
    BoxScript boxes;
    // One answer is enough for the commands the parent sends: Alpha is free at the start and Gamma
    // when it is chosen, so only the later return to Alpha meets a lock.
    boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
    QTextStream out(stdout);
    QTextStream in(stdin);
    EditingWindow w(PrayerWindowPolicy::manager());
    w.editing->open();
    // Qt::endl also flushes. The parent waits for a whole line, and a reply left in the buffer
    // would keep both processes waiting for each other.
    out << (w.editing->viewOnly() ? "open view-only" : "open locked") << Qt::endl;
    // Waits for the next command and ends when the parent closes the pipe, so the child does not
    // linger if the test stops early.
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("text "))) {
            // "text " is five characters long, so "text theirs" types "theirs". The reply comes
            // from SAVE() and tells the parent whether this process was allowed to write.
            w.typeText(line.mid(5));
            out << (w.editing->SAVE() ? "saved" : "refused") << Qt::endl;
        } else if (line.startsWith(QLatin1String("choose "))) {
            // "choose " takes seven characters. A refused lock is not an error here: the prayer is
            // shown all the same, and the reply says in which way.
            w.choose(line.mid(7));
            out << (w.editing->viewOnly() ? "view-only" : "ok") << Qt::endl;
        } else if (line == QLatin1String("quit")) {
            w.editing->CLOSE();
            out << "bye" << Qt::endl;
            return 0;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    // Made before the branch below, because the child builds a window with real controls too and
    // needs the application object just as the tests do.
    QApplication app(argc, argv);
    // Only a process started by the test has this variable set. It must be looked at before the
    // tests run, or the child would run them all and start a child of its own.
    const QString child = qEnvironmentVariable("VELLORA_PRAYER_CHILD");
    if (!child.isEmpty())
        return childMain(child);
    TestRecordEditing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recordediting.moc"
