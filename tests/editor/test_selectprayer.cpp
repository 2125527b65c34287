// The card editor's "Select Prayer": the prayer picker worked as the user works it, and
// the chosen prayer's text in the rich-text field being edited, saved with the card and
// read back. A real editor over real layout, format and prayer tables.
#include "../prayers/support_prayers.h"
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "objects/MultiRich.h"
#include "platform/gui/CommandTable.h"
#include "prayers/PrayerDialogs.h"
#include "prayers/PrayerPicker.h"
#include "prayers/PrayerRecordEditing.h"
#include "platform/db/DbfTable.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_program.h"

#include <QMdiArea>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <QtTest>

using namespace testsupport;
using editor::VELLORAS;
using objects::MULTIRICH;

namespace {

using prayertest::kSaveCaption;
const QString kFieldText = QStringLiteral("In loving memory");

// The prayers: Beta's text is rich text of its own (16 points, dark red); its record
// also asks for right-aligned Times New Roman in blue, which a card field never takes.
void makeTheirPrayers(const QString &folder, bool empty)
{
    if (empty) {
        prayertest::makePrayers(folder, {});
        return;
    }
    prayertest::makePrayers(folder, {{QStringLiteral("Alpha"), QStringLiteral("alpha text")},
                                     {QStringLiteral("Beta"), richText(QStringLiteral("beta text"), 16, qRgb(128, 0, 0)),
                                      QStringLiteral("14-1870000Times New Roman") + QString(17, u' ')
                                          + QStringLiteral("000000255")}});
    data::VLPRAYERS server;
    server.seekTitle(QStringLiteral("Beta"));
    server.RLOCK();
    server.FIELDPUT(QStringLiteral("TXCTR"), platform::Value(QStringLiteral("R")));
    server.COMMIT();
    server.CLOSE();
}

// A PC01 card with one rich-text field (slot 1), open in an editor.
struct PrayerCard
{
    EditorFolder folder;
    DialogScript dialogs;
    OpenedEditor opened;
    TestHost &host = opened.host;
    BoxScript &boxes = opened.boxes;
    VELLORAS *e = nullptr;
    MULTIRICH *field = nullptr;
    QString descriptor = richDescriptor(10, 100, 220, 150);

    bool open(bool emptyTable = false)
    {
        makeTheirPrayers(folder.folder(), emptyTable);
        addLayout(QStringLiteral("PC01"), QStringLiteral("Card"), QStringLiteral("2024010110:00:00"),
                  {{1, descriptor, richText(kFieldText)}});
        opened.showArea(QSize(600, 700));
        e = opened.open(QStringLiteral("PC01"), QStringLiteral("Card"));
        if (!e)
            return false;
        field = dynamic_cast<MULTIRICH *>(e->ALAYOUT()[1].control());
        // The note that no network data folder was found is no box of this test's.
        boxes.boxes.clear();
        return field != nullptr;
    }
    // Text mode with the field being edited, the caret inside its text; unfocused, the
    // keyboard is elsewhere and no field is selected.
    void editText(bool focused = true)
    {
        e->EDITFORM();
        if (focused)
            e->EDITFOCUSCHANGE(field, true);
        QTextCursor caret(field->document());
        caret.setPosition(3);
        field->setTextCursor(caret);
        e->document().saved();
    }
};

// Works the prayer picker through a script of steps ("choose Beta", "new", "title T",
// "text T", "select", "cancel"), then runs after() (the dialog has ended by then, when
// the script ended it). Other dialogs go to the driver installed before.
struct PickerScript
{
    QString script;
    std::function<void()> after;
    int shown = 0;
    platform::ScopedHook<platform::gui::DialogDriver> hook{platform::gui::dialogDriverHook(), [this](QDialog &d) {
                                                        auto *picker = qobject_cast<prayers::DLGPRAYERSELECTION *>(&d);
                                                        if (!picker) {
                                                            if (hook.previous())
                                                                hook.previous()(d);
                                                            return;
                                                        }
                                                        ++shown;
                                                        work(*picker);
                                                        if (after)
                                                            after();
                                                    }};

    void work(prayers::DLGPRAYERSELECTION &p)
    {
        for (const QString &step : script.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            const QString verb = step.section(u' ', 0, 0);
            const QString rest = step.section(u' ', 1);
            if (verb == QLatin1String("choose")) {
                const auto found = p.LISTBOX1->findItems(prayertest::padded(rest), Qt::MatchExactly);
                if (!found.isEmpty())
                    p.LISTBOX1->setCurrentItem(found.first());
            } else if (verb == QLatin1String("new")) {
                p.PUSHBUTTON2->click();
            } else if (verb == QLatin1String("title")) {
                QTest::keyClicks(p.SINGLELINEEDIT1, rest);
            } else if (verb == QLatin1String("text")) {
                QTest::keyClicks(p.RICHEDIT1, rest);
            } else if (verb == QLatin1String("select")) {
                p.PUSHBUTTON1->click();
            } else if (verb == QLatin1String("cancel")) {
                p.PUSHBUTTON4->click();
            }
        }
    }
};

// Another workstation deletes the prayer.
void deleteElsewhere(const QString &title)
{
    data::VLPRAYERS other;
    QVERIFY(other.seekTitle(title));
    QVERIFY(other.RLOCK());
    QVERIFY(other.DELETE());
    other.COMMIT();
    other.CLOSE();
}

} // namespace

class TestSelectPrayer : public QObject
{
    Q_OBJECT

private slots:
    // The command from the toolbar by its name, in the cases that matter: what the field
    // shows afterwards, whether the card counts as changed, the boxes shown.
    void insert_data()
    {
        QTest::addColumn<bool>("emptyTable");
        QTest::addColumn<QString>("state");   // "text": text mode, field selected; "none": nothing selected; "select": select mode
        QTest::addColumn<QString>("script");  // the picker's steps
        QTest::addColumn<bool>("goneBefore"); // Beta is deleted elsewhere once the picker has ended
        QTest::addColumn<int>("pickers");     // times the picker was shown
        QTest::addColumn<QString>("shows");   // the field's text afterwards
        QTest::addColumn<QStringList>("asked");

        const QStringList none;
        QTest::newRow("Beta chosen") << false << "text" << "choose Beta; select" << false << 1 << "beta text" << none;
        QTest::newRow("first prayer at once") << false << "text" << "select" << false << 1 << "alpha text" << none;
        QTest::newRow("cancelled") << false << "text" << "choose Beta; cancel" << false << 1 << kFieldText << none;
        QTest::newRow("empty table") << true << "text" << "select" << false << 1 << kFieldText << none;
        QTest::newRow("new prayer, not saved")
            << false << "text" << "new; title Delta; text fresh words; select" << false << 1 << kFieldText
            << QStringList{kSaveCaption};
        QTest::newRow("new prayer, saved in the picker")
            << false << "text" << "new; title Delta; text fresh words; select" << false << 1 << "fresh words"
            << QStringList{kSaveCaption};
        QTest::newRow("deleted elsewhere meanwhile") << false << "text" << "choose Beta; select" << true << 1 << kFieldText
                                                     << QStringList{editor::kPrayerMissingCaption};
        QTest::newRow("no field selected") << false << "none" << "select" << false << 0 << kFieldText
                                           << QStringList{editor::kSelectPrayerCaption};
        // Outside text mode the row is off: the key runs nothing and asks nothing.
        QTest::newRow("select mode") << false << "select" << "select" << false << 0 << kFieldText << none;
    }
    void insert()
    {
        QFETCH(bool, emptyTable);
        QFETCH(QString, state);
        QFETCH(QString, script);
        QFETCH(bool, goneBefore);
        QFETCH(int, pickers);
        QFETCH(QString, shows);
        QFETCH(QStringList, asked);
        PrayerCard card;
        QVERIFY(card.open(emptyTable));
        card.editText(state != QLatin1String("none"));
        if (state == QLatin1String("none"))
            QVERIFY(!card.e->OSELEDIT());
        if (state == QLatin1String("select")) {
            card.e->EDITLAYOUT();
            QVERIFY(selectObject(*card.e, card.field));
            card.e->document().saved();
        }
        // "not saved" answers No, "saved" Yes.
        card.boxes.answer(kSaveCaption, {QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("not saved"))
                                             ? int(platform::BOXREPLYNO)
                                             : int(platform::BOXREPLYYES)});
        PickerScript picker;
        picker.script = script;
        if (goneBefore)
            picker.after = [] { deleteElsewhere(QStringLiteral("Beta")); };
        VELLORAS *active = card.host.active;
        QCOMPARE(platform::gui::runCommand(card.e, QStringLiteral("SELECTPRAYER")), state != QLatin1String("select"));
        QCOMPARE(picker.shown, pickers);
        QCOMPARE(card.boxes.captions(), asked);
        QCOMPARE(card.field->toPlainText(), shows);
        QCOMPARE(card.e->LCHANGE(), shows != kFieldText);
        // The picker never takes the shell's active window from the editor.
        QCOMPARE(card.host.active, active);
        // Its table is closed with it: the prayers are free again.
        for (const QString &t : prayertest::titles())
            QVERIFY2(prayertest::othersCanLock(t), qPrintable(t));
    }

    // The prayer's own rich text replaces the whole text of the field; its record's font
    // and alignment do not reach the card. Saved, the card keeps it, and a fresh editor
    // on the saved card shows it.
    void savedAndReloaded()
    {
        PrayerCard card;
        QVERIFY(card.open());
        card.editText();
        PickerScript picker;
        picker.script = QStringLiteral("choose Beta; select");
        card.e->SELECTPRAYER();
        QCOMPARE(card.field->toPlainText(), QStringLiteral("beta text"));
        QVERIFY(card.e->LCHANGE());
        QTextCursor at(card.field->document());
        at.setPosition(2);
        QCOMPARE(at.charFormat().fontPointSize(), 16.0);
        QCOMPARE(at.charFormat().foreground().color(), QColor(128, 0, 0));
        QCOMPARE(card.field->ALIGNMENT(), 1);

        card.dialogs.saveNames = {QStringLiteral("Card 2")};
        QVERIFY(card.e->SAVE());
        const StoredLayout saved = readLayout(QStringLiteral("PC01"), QStringLiteral("Card 2"));
        QVERIFY(saved.found);
        // The field's own font part, colour and alignment letter, as they were.
        QCOMPARE(saved.descriptors.value(0).left(51), card.descriptor.left(51));
        QCOMPARE(saved.descriptors.value(0).mid(71, 1), QStringLiteral("C"));
        QVERIFY(saved.contents.value(0).contains(QStringLiteral("beta text")));
        QVERIFY(!saved.contents.value(0).contains(kFieldText));

        // A layout is open in one window at a time: this one goes first.
        QVERIFY(card.e->close());
        VELLORAS *again = card.opened.open(QStringLiteral("PC01"), QStringLiteral("Card 2"));
        QVERIFY(again);
        auto *reloaded = dynamic_cast<MULTIRICH *>(again->ALAYOUT()[1].control());
        QVERIFY(reloaded);
        QCOMPARE(reloaded->toPlainText(), QStringLiteral("beta text"));
        QTextCursor there(reloaded->document());
        there.setPosition(2);
        QCOMPARE(there.charFormat().fontPointSize(), 16.0);
    }

    // The title index gone once the picker has ended (until a reindex makes it again):
    // the chosen prayer is still found and its text inserted.
    void withoutTitleIndex()
    {
        PrayerCard card;
        QVERIFY(card.open());
        card.editText();
        PickerScript picker;
        picker.script = QStringLiteral("choose Beta; select");
        const QString index = card.folder.folder() + QStringLiteral("prname.ntx");
        picker.after = [index] { QVERIFY(QFile::remove(index)); };
        card.e->SELECTPRAYER();
        QCOMPARE(picker.shown, 1);
        QCOMPARE(card.boxes.captions(), QStringList());
        QCOMPARE(card.field->toPlainText(), QStringLiteral("beta text"));
        QVERIFY(card.e->LCHANGE());
    }

    // The prayer replaces the field's text as one edit of the field: Ctrl+Z gives the
    // field, and the card, the text it had, as a user who chose the wrong prayer (or
    // pressed Return in the title box of a new one) expects.
    void undoGivesTheTextBack()
    {
        PrayerCard card;
        QVERIFY(card.open());
        card.editText();
        PickerScript picker;
        picker.script = QStringLiteral("choose Beta; select");
        card.e->SELECTPRAYER();
        QCOMPARE(card.field->toPlainText(), QStringLiteral("beta text"));
        QVERIFY(card.e->document().slot(1).content.contains(QStringLiteral("beta text")));
        QTest::keyClick(card.field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(card.field->toPlainText(), kFieldText);
        QVERIFY(card.e->document().slot(1).content.contains(kFieldText));
        QVERIFY(!card.e->document().slot(1).content.contains(QStringLiteral("beta text")));
        // And once more forward.
        QTest::keyClick(card.field, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(card.field->toPlainText(), QStringLiteral("beta text"));
    }

    // A journal of another workstation's upkeep appears while the picker is open: the
    // new prayer is saved all the same, the picker says its list could not follow, and
    // once the journal is gone the saved prayer is the one the card gets. The program's
    // error handler is never reached.
    void savedPrayerReachesTheCardAfterARefusedList()
    {
        PrayerCard card;
        QVERIFY(card.open());
        card.editText();
        const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
        shelltest::ProgramErrorHandler handler;
        card.boxes.answer(kSaveCaption, {int(platform::BOXREPLYYES)});
        const QString journal = card.folder.folder() + shell::upkeep::journalName();
        PickerScript picker;
        picker.script = QStringLiteral("new; title Delta; text fresh words; select");
        picker.after = [journal] { QVERIFY(QFile::remove(journal)); };
        // The journal appears once the picker is up, before its save.
        card.boxes.onShow = [journal](const platform::MessageBoxRequest &r) {
            if (r.caption == kSaveCaption) {
                QFile f(journal);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        };
        card.e->SELECTPRAYER();
        QCOMPARE(picker.shown, 1);
        QVERIFY2(handler.untouched(), handler.errorBoxes.empty() ? "ended" : qPrintable(handler.errorBoxes.front().text));
        QCOMPARE(card.boxes.captions(), (QStringList{kSaveCaption, prayers::kNotShownCaption}));
        QVERIFY(card.boxes.boxes.back().text.contains(shell::upkeep::journalName()));
        QCOMPARE(card.field->toPlainText(), QStringLiteral("fresh words"));
        QCOMPARE(prayertest::titles(), (QStringList{"Alpha", "Beta", "Delta"}));
    }

    // "Select Prayer" is offered in text mode only.
    void toolbarItem()
    {
        PrayerCard card;
        QVERIFY(card.open());
        card.e->EDITLAYOUT();
        QVERIFY(!card.host.isToolbarItemEnabled(editor::IDT_SELECTPRAYER));
        card.e->EDITFORM();
        QVERIFY(card.host.isToolbarItemEnabled(editor::IDT_SELECTPRAYER));
        card.e->FORMVIEW();
        QVERIFY(!card.host.isToolbarItemEnabled(editor::IDT_SELECTPRAYER));
    }
};

QTEST_MAIN(TestSelectPrayer)
#include "test_selectprayer.moc"
