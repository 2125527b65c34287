// The card editor over real tables: set-up from the open key, loading under a record
// lock or as a view-only copy, saving with its stamp, and two editors on one layout, in
// one process and in two.
#include "data/Layouts.h"
#include "editor/LastOpened.h"
#include "editor/Velloras.h"
#include "platform/db/DbFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "support_child.h"
#include "support_editor.h"
#include "support_opened.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QtTest>

using card::ObjectDescriptor;
using editor::VELLORAS;
using platform::Value;
using namespace testsupport;

namespace {

// Runs the card editor against real layout and format tables and checks the stored records as well
// as the editor's own state. A test sets up a folder, adds the layouts it needs, scripts the
// picker, the save names and the replies to message boxes, and then opens an editor through
// OpenedEditor. Locks are probed from outside the editor, and records are read back apart from it.
// The program has two roles: main runs the tests, or, when an environment variable names a folder,
// acts as a second editor process that takes commands line by line from the test that started it.
const QString kLock = QStringLiteral("Network lock unattainable");
const QString kExists = QStringLiteral("Name already exists.");

// The quarter turn can be followed through the tables: a load must give rotation 90, and a save
// must write it as "090" at offset 76 of the descriptor.
ObjectDescriptor turnedImage()
{
    ObjectDescriptor d = ObjectDescriptor::newImage(50, 60);
    d.setRotation(90);
    return d;
}

// "Alpha": a rotatable text field, a rich-text field and a turned picture with a padded name.
std::vector<StoredObject> alphaObjects()
{
    // Slots 3 and 4 stay empty between the objects. Loading must keep the picture in slot 5, while
    // saving moves it up to slot 3, so both rules can be checked with this one layout.
    return {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(), QStringLiteral("original")},
            {2, ObjectDescriptor::newRichText(30, 40).text(), QStringLiteral("{\\rtf1 Ave}")},
            {5, turnedImage().text(), QStringLiteral(" rose.bmp ")}};
}

// Stands in for another user who deletes the record, or renames it when newName is not empty. It
// needs the record lock, so it works only while no editor holds the layout. A failed check returns
// from this helper alone; the calling test goes on but is reported as failed.
void changeRecord(const QString &format, const QString &name, const QString &newName)
{
    data::LAYOUTS other;
    QVERIFY(other.locateLayout(format, name));
    QVERIFY(other.RLOCK());
    if (newName.isEmpty())
        QVERIFY(other.DELETE());
    else
        QVERIFY(other.LODE(newName));
    other.CLOSE();
}

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// What the user's editing of the object in a slot does: its control holds the new
// content, and the editor knows of a change.
void edit(VELLORAS &e, int slot, const QString &content)
{
    // A slot that is empty, or an editor opened without a control maker, has no control to type
    // into. The check stops the helper before the null pointer is used.
    QVERIFY(e.ALAYOUT()[slot].control());
    e.ALAYOUT()[slot].control()->setContent(content);
    // The content is read back from the control, not taken from the argument, so the document gets
    // exactly what the control holds, even if the control altered it.
    e.document().setContent(slot, e.ALAYOUT()[slot].control()->content());
}

} // namespace

// The functions ending in _data supply the rows for the test of the same name. Each test builds
// its own folder, so no test relies on records left by an earlier one.
class TestPersistence : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test and each data row. The last-opened pair outlives an
    // editor, so without the reset a test that expects it to be empty, such as
    // missingFormatOpensNothing, could see the values of the test before it.
    void init() { editor::setLastOpened(QString(), QString()); }

    void setUpFromKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("openInPicker"); // Open the preselection, else New
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("digit");
        QTest::addColumn<bool>("picker");
        // The digit 0 asks for a sheet, so the picker appears. New then gives a card that has a
        // format but no layout name.
        QTest::newRow("sheet 4 up, New") << "PC030" << false << "PC03" << "" << 0 << true;
        // XX is no known family, so the format falls back to PC01, and Open takes Alpha, the one
        // layout stored there.
        QTest::newRow("other family opens 8 up") << "XX010" << true << "PC01" << "Alpha" << 0 << true;
        // The key reads as format PC01 with digit 3, but digit 3 names a recent entry. That entry
        // is Gamma of PC03, so both format and layout come from it and the picker stays away.
        QTest::newRow("recent entry wins over the key") << "PC013" << true << "PC03" << "Gamma" << 3 << false;
        // Without a fifth character the digit is -1, which leads to the picker just as 0 does.
        QTest::newRow("four characters: picker") << "PC01" << true << "PC01" << "Alpha" << -1 << true;
    }
    void setUpFromKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, openInPicker);
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(int, digit);
        QFETCH(bool, picker);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"));
        addLayout(QStringLiteral("PC03"), QStringLiteral("Gamma"), QStringLiteral("2024010210:00:00"));
        DialogScript dialogs;
        dialogs.picker = openInPicker ? pickOpen : pickNew;
        OpenedEditor opened;
        // The recent entry's name is padded with blanks. The editor must find the layout all the
        // same and report the plain name Gamma, both as its own layout and as the last opened one.
        opened.host.recent[3] = {QStringLiteral("PC03"), QStringLiteral("Gamma                   ")};
        VELLORAS *e = opened.openKey(key);
        QVERIFY(e);
        QCOMPARE(e->CFORMAT(), format);
        QCOMPARE(e->CLAYOUT(), layout);
        QCOMPARE(e->NKEY(), digit);
        QCOMPARE(dialogs.shown.contains(QStringLiteral("Select a prayer card")), picker);
        // The last-opened pair is written for a new card too: the first row leaves PC03 with an
        // empty layout name.
        QCOMPARE(editor::lastOpenedFormat(), format);
        QCOMPARE(editor::lastOpenedLayout(), layout);
        QVERIFY(opened.host.toolbarShown > 0);
        QVERIFY(opened.boxes.boxes.empty());
        QVERIFY(!e->isHidden());
        // A card without a stored layout starts in select mode and a loaded one in preview. The
        // title and the status line follow the same split.
        if (layout.isEmpty()) {
            QCOMPARE(e->NMODE(), editor::EditorMode::Select);
            QCOMPARE(e->windowTitle(), QStringLiteral("Prayer Card  -  "));
            QCOMPARE(opened.host.statusTexts.last(), QStringLiteral("SELECT MODE - Click '?' for options"));
        } else {
            QCOMPARE(e->NMODE(), editor::EditorMode::Preview);
            QCOMPARE(e->windowTitle(), QStringLiteral("Prayer Card  -  ") + layout);
            QCOMPARE(opened.host.statusTexts.last(), QStringLiteral("PREVIEW MODE - Click '?' for options"));
        }
    }

    void pickerCancelledOpensNothing()
    {
        EditorFolder folder;
        // The pair is filled beforehand, so the test can tell that a cancelled picker leaves it
        // alone and does not clear it.
        editor::setLastOpened(QStringLiteral("PC04"), QStringLiteral("Old"));
        DialogScript dialogs; // the picker is cancelled
        OpenedEditor opened;
        QVERIFY(!opened.openKey(QStringLiteral("PC040")));
        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("Select a prayer card")});
        QCOMPARE(editor::lastOpenedLayout(), QStringLiteral("Old"));
        QVERIFY(opened.host.removed.empty());
        // A reopening posted to the event loop would run here. Without this call the next check
        // could pass merely because it came too early.
        QCoreApplication::processEvents();
        QVERIFY(opened.host.reopened.isEmpty());
    }

    void loadReadsSlotsAndPrintSettings()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        TestControlMaker maker;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(!e->LVIEWONLY());
        QVERIFY(!e->LCHANGE());
        // The sizes agree with the format's name at 96 pixels to the inch: 4 1/4 x 96 = 408 and 2
        // 1/2 x 96 = 240.
        QCOMPARE(e->NTOPY(), 408);
        QCOMPARE(e->NENDX(), 240);

        using K = objects::ObjectControl::Kind;
        const struct
        {
            int slot;
            K kind;
            QString content;
        } expected[] = {{1, K::RotatableText, QStringLiteral("original")},
                        {2, K::RichText, QStringLiteral("{\\rtf1 Ave}")},
                        {5, K::Image, QStringLiteral("rose.bmp")}};
        for (const auto &x : expected) {
            const editor::LayoutSlot &s = e->ALAYOUT()[x.slot];
            // The slot and its control are checked apart because each holds a copy of the content.
            // For the picture both must have lost the blanks around the stored name.
            QCOMPARE(s.content, x.content);
            QVERIFY(s.control());
            QCOMPARE(s.control()->controlKind(), x.kind);
            QCOMPARE(s.control()->content(), x.content);
            // A loaded layout opens in preview, where the window paints the whole card.
            QVERIFY(!s.control()->widget()->isVisibleTo(e->canvas()));
            QCOMPARE(s.control()->widget()->geometry(), e->cardGeometry().toWidget(s.descriptor.box()));
        }
        QCOMPARE(e->ALAYOUT()[5].descriptor.rotation(), 90);
        // Slots 3 and 4 are the gap before the picture, 6 is the first slot behind it and 42 the
        // last of the card. A load that closed the gap or left stray contents would show up in one
        // of them.
        for (int n : {3, 4, 6, 42}) {
            QVERIFY(e->ALAYOUT()[n].isEmpty());
            QVERIFY(e->ALAYOUT()[n].content.isEmpty());
        }

        QCOMPARE(e->APRINTS()[1], Value(0.25));
        QCOMPARE(e->APRINTS()[20], Value(7.125));
        QCOMPARE(e->APRINTS()[21], Value(QStringLiteral("L")));
        QCOMPARE(e->APRINTS()[22], Value(8.5));
        QCOMPARE(e->APRINTS()[26], Value(8.0));
        // The name keeps the full 40 characters of its column here, whereas the window title after
        // a save shows it without the padding.
        QCOMPARE(e->APRINTS()[31].toText(), QStringLiteral("8 up, 2 1/2 x 4 1/4 prayer cards").leftJustified(40));
        QCOMPARE(e->APRINTS()[32], Value(1.25));

        // The editor holds its record until it closes.
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        // The lock probe is made on both sides of the close, which shows that closing is what
        // frees the record.
        QVERIFY(e->close());
        QVERIFY(lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QCOMPARE(opened.host.removed.size(), size_t(1));
        QCOMPARE(opened.host.statusTexts.last(), QStringLiteral(" "));
        // The one box: the picture that is nowhere to be found is named.
        QCOMPARE(opened.boxes.boxes.size(), size_t(1));
        QCOMPARE(opened.boxes.boxes[0].caption, QStringLiteral("Pictures missing"));
        QVERIFY(opened.boxes.boxes[0].text.contains(QStringLiteral("rose.bmp  (not found)")));
    }

    // A formats table without FSCL loads with entry 32 empty.
    void missingFsclLeavesEntryEmpty()
    {
        EditorFolder folder(false);
        DialogScript dialogs;
        dialogs.picker = pickNew;
        OpenedEditor opened;
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        // Entry 27 is checked next to the empty 32, because a missing column may empty only its
        // own entry and must not disturb the others.
        QVERIFY(e->APRINTS()[32].isNil());
        QCOMPARE(e->APRINTS()[27], Value(1.0));
        QVERIFY(opened.boxes.boxes.empty());
    }

    // No editor without settings: it could never save.
    void missingFormatOpensNothing()
    {
        EditorFolder folder;
        // The layout record exists but its format does not, so the failure can come only from the
        // missing print settings.
        addLayout(QStringLiteral("PC09"), QStringLiteral("Lost"), QStringLiteral("2024010110:00:00"));
        DialogScript dialogs;
        OpenedEditor opened;
        QVERIFY(!opened.open(QStringLiteral("PC09"), QStringLiteral("Lost")));
        QCOMPARE(opened.boxes.count(QStringLiteral("Format not found")), 1);
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(editor::lastOpenedFormat().isEmpty());
        // The record must be free again after the refusal; a lock left behind would shut out other
        // editors although no window is open.
        QVERIFY(lockableElsewhere(QStringLiteral("PC09"), QStringLiteral("Lost")));
    }

    // Picked, then deleted or renamed elsewhere before it loads: the user hears of it
    // and chooses again.
    void vanishedLayoutGoesBackToPicker_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("deleted") << QString();
        QTest::newRow("renamed") << QStringLiteral("Alpha 2");
    }
    void vanishedLayoutGoesBackToPicker()
    {
        QFETCH(QString, newName);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        DialogScript dialogs;
        int pickers = 0;
        dialogs.picker = [&](editor::SELECTLAYOUT &p) {
            // The counter tells the two pickers apart: the first choice goes stale, and the second
            // has to be made from a fresh list.
            if (++pickers == 1) {
                QCOMPARE(pickerSelection(p), QStringLiteral("Alpha"));
                // The record changes while the picker still lists it, so the Open that follows
                // hands back a name the table no longer has.
                changeRecord(QStringLiteral("PC01"), QStringLiteral("Alpha"), newName);
                pickOpen(p);
            } else {
                // The second picker must have read the table again. It lists nothing after the
                // deletion and only Alpha 2 after the renaming.
                QCOMPARE(pickerItems(p), newName.isEmpty() ? QStringList() : QStringList{newName});
                pickNew(p);
            }
        };
        OpenedEditor opened;
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        QCOMPARE(pickers, 2);
        QCOMPARE(opened.boxes.count(QStringLiteral("Layout not found")), 1);
        QVERIFY(e->CLAYOUT().isEmpty());
        QCOMPARE(e->NMODE(), editor::EditorMode::Select);
        // The card has to be truly empty after the failed load, with nothing of Alpha left in its
        // first slot.
        QVERIFY(e->ALAYOUT()[1].isEmpty());
        QVERIFY(editor::lastOpenedLayout().isEmpty());
    }

    // The card is sized to the shell's area: scroll bars where it does not fit, the
    // 17-pixel allowance under a horizontal one.
    void scrollBars_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<bool>("bottomBar");
        QTest::addColumn<bool>("rightBar");
        QTest::addColumn<int>("topY");
        QTest::addColumn<int>("endX");
        // The card needs 240 by 408 pixels, so an area of 800 by 800 shows no bars and both
        // figures stay as they are.
        QTest::newRow("fits") << QSize(800, 800) << false << false << 408 << 240;
        // 200 is less than 240, so the horizontal bar appears and the height grows to 408 + 17 =
        // 425. That still fits in 800, so no vertical bar follows from it.
        QTest::newRow("too narrow") << QSize(200, 800) << true << false << 425 << 240;
        // 300 is less than 408, so the vertical bar appears and the right limit drops by 6, from
        // 240 to 234. The height gets no allowance, since there is no horizontal bar.
        QTest::newRow("too low") << QSize(800, 300) << false << true << 408 << 234;
        // Both adjustments apply together and do not add to each other: 425 from the width, 234
        // from the height.
        QTest::newRow("both") << QSize(200, 300) << true << true << 425 << 234;
    }
    void scrollBars()
    {
        QFETCH(QSize, area);
        QFETCH(bool, bottomBar);
        QFETCH(bool, rightBar);
        QFETCH(int, topY);
        QFETCH(int, endX);
        EditorFolder folder;
        DialogScript dialogs;
        dialogs.picker = pickNew;
        OpenedEditor opened;
        QMdiArea &mdi = opened.showArea(area, false);
        // The rows depend on the exact size of the viewport. If the window system gave another
        // size, the card might fit where the row says it does not, so this is settled before the
        // editor opens.
        QCOMPARE(mdi.viewport()->size(), area);
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        QCOMPARE(e->LBSBAR(), bottomBar);
        QCOMPARE(e->LRSBAR(), rightBar);
        QCOMPARE(e->NTOPY(), topY);
        QCOMPARE(e->NENDX(), endX);
        // The canvas takes in the 17-pixel strip, so its height is the adjusted 425 and not the
        // bare 408 of the card.
        QCOMPARE(e->canvas()->height(), topY);
        QVERIFY(mdi.subWindowList().contains(e));
        QVERIFY(e->width() <= area.width() && e->height() <= area.height());
        // Scroll bars show exactly where the card does not fit.
        auto *scroll = qobject_cast<QScrollArea *>(e->widget());
        QVERIFY(scroll);
        // The scroll area settles its bars while events are handled, so their visibility means
        // something only after this call.
        QCoreApplication::processEvents();
        QCOMPARE(scroll->horizontalScrollBar()->isVisible(), bottomBar);
        QCOMPARE(scroll->verticalScrollBar()->isVisible(), rightBar);
    }

    // A new layout with objects in slots 3 and 9 is stored in slots 1 and 2, with its stamp.
    void saveNewLayoutCompacts()
    {
        EditorFolder folder;
        DialogScript dialogs;
        dialogs.picker = pickNew;
        OpenedEditor opened;
        VELLORAS *e = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(e);
        const ObjectDescriptor three = ObjectDescriptor::newRotatableText(1, 2, QLatin1Char('L'));
        const ObjectDescriptor nine = ObjectDescriptor::newImage(5, 6);
        ::card::Card gaps;
        gaps[3] = {three, QStringLiteral("three")};
        gaps[9] = {nine, QString()};
        // The card with gaps is loaded straight into the document, since a card started with New
        // has no objects at all.
        e->document().load(gaps);
        // Slot 9 was loaded without content and receives its file name only now, so the save must
        // take up an edit made after the load and carry it along to slot 2.
        e->document().setContent(9, QStringLiteral("nine.bmp"));
        // The blanks around the typed name must go: the record is looked up below as Fresh, and
        // the editor shows that name too.
        dialogs.saveNames = {QStringLiteral("  Fresh  ")};
        QVERIFY(e->SAVE());
        QVERIFY(dialogs.shown.contains(QStringLiteral("Save this Prayer Card layout")));
        QVERIFY(opened.boxes.boxes.empty()); // a new name asks nothing

        const StoredLayout stored = readLayout(QStringLiteral("PC01"), QStringLiteral("Fresh"));
        QVERIFY(stored.found);
        QCOMPARE(stored.descriptors[0], three.text());
        QCOMPARE(stored.contents[0], QStringLiteral("three"));
        QCOMPARE(stored.descriptors[1], nine.text());
        QCOMPARE(stored.contents[1], QStringLiteral("nine.bmp"));
        for (int i = 2; i < 42; ++i) {
            // A slot without an object is stored as a descriptor of 80 blanks, not as an empty
            // text, while its content is really empty.
            QCOMPARE(stored.descriptors[i], blanks(80));
            QVERIFY(stored.contents[i].isEmpty());
        }
        // The stamp comes from the clock at the moment of saving, so only its form can be checked:
        // eight digits for the date, and a time from 00:00:00 to 23:59:59.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}$")).match(stored.dstamp).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$")).match(stored.tstamp).hasMatch());

        QVERIFY(!e->LCHANGE());
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Fresh"));
        QCOMPARE(e->windowTitle(), QStringLiteral("Prayer Card 8 up, 2 1/2 x 4 1/4 prayer cards  -  Fresh"));
        // The open card must be renumbered like the stored record. If slot 3 kept its object here,
        // the editor and the table would disagree about which slot holds what.
        QCOMPARE(e->ALAYOUT()[1].descriptor, three);
        QCOMPARE(e->ALAYOUT()[2].descriptor, nine);
        QCOMPARE(opened.host.last5, 1);
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Fresh"))); // the appended record is held
        QVERIFY(editor::lastOpenedLayout().isEmpty()); // a save does not change it
    }

    // An object moved through its slot takes its control with it (placed 17 pixels up
    // for the scroll-bar strip); saving writes every live object's box right-aligned
    // with blanks; the other columns stay.
    void saveWritesMovedBoxes()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        TestControlMaker maker;
        DialogScript dialogs;
        OpenedEditor opened;
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        // An area 200 pixels wide is too narrow for the card, so the horizontal bar and its
        // 17-pixel strip take part in the placing.
        opened.showArea(QSize(200, 800), false);
        VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        QVERIFY(e->LBSBAR());
        QCOMPARE(e->NTOPY(), 425);
        // The rotatable field moved so its bottom edge is at canvas y 117, and resized:
        // its control goes with it.
        e->document().setBox(1, {10, 100, 60, 55});
        // Boxes count y upwards from the bottom of the card, and widgets count it downwards from
        // the top. The box's y of 100 plus the strip of 17 gives 117 from the bottom; taking that
        // and the height 55 from 425 puts the widget's top at 253.
        QCOMPARE(e->ALAYOUT()[1].control()->widget()->geometry(), QRect(10, 425 - 117 - 55, 60, 55));
        e->ALAYOUT()[1].control()->setContent(QStringLiteral("changed"));
        e->document().setContent(1, e->ALAYOUT()[1].control()->content());
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(e->SAVE());
        QCOMPARE(opened.boxes.texts(kExists), QStringList{QStringLiteral("Existing layout will be overwritten.")});

        const StoredLayout stored = readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        const QString before = ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text();
        // The box takes up 20 characters from offset 51, as four fields of five: x, y, width and
        // height. Everything before offset 51 and from 71 on must be the same as in a fresh
        // descriptor.
        QCOMPARE(stored.descriptors[0], before.left(51) + "   10  100   60   55" + before.mid(71));
        QCOMPARE(stored.contents[0], QStringLiteral("changed"));
        // Objects that were not touched have their boxes written in the same layout; this one
        // still has its place at 30, 40 and its size of 50 by 50.
        QCOMPARE(stored.descriptors[1].mid(51, 20), QStringLiteral("   30   40   50   50"));
        // The picture of slot 5 moves up to slot 3: saving closes the gaps.
        QCOMPARE(stored.descriptors[2].mid(51, 20), QStringLiteral("   50   60   50   50"));
        QCOMPARE(stored.descriptors[2].mid(76, 3), QStringLiteral("090"));
        QCOMPARE(stored.contents[2], QStringLiteral("rose.bmp"));
        // Slot 5 must be blanked after its picture has moved up, or the picture would be stored
        // twice.
        QCOMPARE(stored.descriptors[4], blanks(80));
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), stored.descriptors[0]);
        // The card holds what was saved.
        QCOMPARE(e->ALAYOUT()[1].content, stored.contents[0]);
    }

    // A save whose record cannot be added reports it and keeps the changes (and the
    // lock of the loaded layout), whether or not an error handler is installed: the
    // failure never reaches one.
    void saveFailureKeepsChanges_data()
    {
        QTest::addColumn<bool>("errorBlock");
        QTest::newRow("with an error handler") << true;
        QTest::newRow("without one") << false;
    }
    void saveFailureKeepsChanges()
    {
        QFETCH(bool, errorBlock);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        DialogScript dialogs;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        edit(*e, 1, QStringLiteral("unsaved work"));

        int raised = 0;
        // Starts as true, so the check below passes only if SAVE really returned false.
        bool saved = true;
        {
            // Counts the calls to an error handler, or installs an empty one for the second row.
            // The hook is undone at the end of this block, as is the one that makes the disk look
            // full, so the later save runs without either.
            const platform::ScopedHook<platform::ErrorBlock> count(platform::errorBlockHook(),
                                                                   errorBlock ? platform::ErrorBlock([&](platform::ERROR &) {
                                                                       ++raised;
                                                                       return Value(false);
                                                                   })
                                                                              : platform::ErrorBlock());
            // Paths are compared in canonical form, because the table's path may reach the write
            // hook spelled differently from the one the folder gives.
            const QString table = QFileInfo(folder.path(QStringLiteral("layout.dbf"))).canonicalFilePath();
            // An append starts on the old end marker, one byte before the end of the file.
            // Refusing writes from that offset on stops the new record, while writes to the header
            // and to existing records still go through.
            const qint64 end = QFileInfo(table).size() - 1; // the end-of-file marker is rewritten by an append
            const platform::ScopedHook diskFull(platform::db::DbFile::writeHook(), [&](const QString &path, int64_t offset, int64_t) {
                if (QFileInfo(path).canonicalFilePath() == table && offset >= end)
                    throw platform::makeError(QStringLiteral("TEST"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                              QStringLiteral("Disk full"), path);
            });
            // A new name forces an append; saving as Alpha would rewrite the existing record,
            // which lies below the refused range.
            dialogs.saveNames = {QStringLiteral("Alpha copy")};
            saved = e->SAVE();
        }

        QVERIFY(!saved);
        QCOMPARE(opened.boxes.count(QStringLiteral("Data file not written")), 1);
        QVERIFY(opened.boxes.texts(QStringLiteral("Data file not written")).first().contains(QStringLiteral("Disk full")));
        // A write the disk refuses is the save's to tell, never the error handler's.
        QCOMPARE(raised, 0);
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Alpha"));
        // The count covers the records physically in the table, so it would also show a new record
        // that was added and then merely marked as deleted.
        QCOMPARE(physicalLayoutRecords(), 1);
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).found);
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));

        // Once the disk takes writes again the same editor saves.
        dialogs.saveNames = {QStringLiteral("Alpha copy")};
        QVERIFY(e->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).contents[0], QStringLiteral("unsaved work"));
        // The failed save and the one that followed both went to the copy, so Alpha must still
        // hold its first content.
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("original"));
    }

    // A save that fails halfway through the record (a memo write refused by a full
    // disk) leaves the stored layout as it was, also once the editor has closed: no
    // half-written record is left to be written later.
    void failedSaveLeavesRecordWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("over itself") << "Alpha";
        QTest::newRow("under a new name") << "Alpha copy";
    }
    void failedSaveLeavesRecordWhole()
    {
        QFETCH(QString, name);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        // Taken before the editor opens, as the measure for the comparison after it has closed.
        const StoredLayout before = readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        TestControlMaker maker;
        DialogScript dialogs;
        OpenedEditor opened;
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        // Closing with unsaved changes asks whether to save. No keeps the close from starting a
        // second save, which would blur what the failed one left behind.
        opened.boxes.answer(QStringLiteral("Changes to Prayer Cards"), {platform::BOXREPLYNO});
        QPointer<VELLORAS> e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        // Two contents are changed, so the save has more than one new memo to store when the
        // refusal comes.
        for (int n : {1, 2}) {
            e->ALAYOUT()[n].control()->setContent(QStringLiteral("changed %1").arg(n));
            e->document().setContent(n, e->ALAYOUT()[n].control()->content());
        }
        e->ALAYOUT()[1].control()->widget()->move(70, 80);
        const QString memo = QFileInfo(folder.path(QStringLiteral("layout.dbt"))).canonicalFilePath();
        int memoWrites = 0;
        bool saved = true;
        {
            const platform::ScopedHook diskFull(platform::db::DbFile::writeHook(), [&](const QString &path, int64_t, int64_t) {
                // Counting only writes to the memo file lets the first one through, so the save is
                // stopped partway and not at its start.
                if (QFileInfo(path).canonicalFilePath() == memo && ++memoWrites == 2) // its header, after the new blocks
                    throw platform::makeError(QStringLiteral("TEST"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                              QStringLiteral("Disk full"), path, 112);
            });
            dialogs.saveNames = {name};
            saved = e->SAVE();
        }

        QVERIFY(!saved);
        // This failure carries the code 112, which the one in saveFailureKeepsChanges lacks, and
        // the box has another caption: Disk full instead of Data file not written.
        QCOMPARE(opened.boxes.count(QStringLiteral("Disk full")), 1);
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Alpha"));
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).found);
        QVERIFY(e->close()); // the layout table closes with it
        // Looked up again after the close, because a record still waiting in a buffer would reach
        // the file only when the table closes.
        QVERIFY(!readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).found);
        const StoredLayout after = readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QCOMPARE(after.descriptors, before.descriptors);
        QCOMPARE(after.contents, before.contents);
        // The stamp must be the old one as well; a new stamp over old contents would also be a
        // half-written record.
        QCOMPARE(after.dstamp + after.tstamp, before.dstamp + before.tstamp);
    }

    // The second editor of a layout gets the lock refusal and a view-only copy, which
    // it may save only under a new name; the first editor's save is untouched by it.
    void twoEditorsOneLayout()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        // The second editor gets a host of its own, so its toolbar and status line can be told
        // from those of the first.
        TestHost hostB;
        DialogScript dialogs;
        OpenedEditor opened;
        // Cancel in the lock box means going on without the lock, which yields the view-only copy.
        // Retry is covered by retryAfterOtherCloses.
        opened.boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        VELLORAS *a = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(a);
        QVERIFY(!a->LVIEWONLY());
        QCOMPARE(opened.boxes.count(kLock), 0);
        VELLORAS *b = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"), OpenMode::AsLoaded, &hostB);
        QVERIFY(b);
        QVERIFY(b->LVIEWONLY());
        QCOMPARE(opened.boxes.texts(kLock), QStringList{QStringLiteral("Press Cancel to view/print but not edit")});
        QCOMPARE(b->ALAYOUT()[1].content, QStringLiteral("original"));
        // All the items that lead to editing or saving are off in the copy, but SAVE can still be
        // called directly, as happens below, and has to apply the rule about names itself.
        for (int id : {editor::IDT_EDITLAYOUT, editor::IDT_EDITFORM, editor::IDT_FORMVIEW, editor::IDT_EDITBACK, editor::IDT_SAVE})
            QVERIFY(!hostB.isToolbarItemEnabled(id));
        QCOMPARE(hostB.statusTexts.last(), QStringLiteral("PREVIEW MODE - Click '?' for options"));

        // Under its own name: refused, the changes kept.
        edit(*b, 1, QStringLiteral("copy edit"));
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!b->SAVE());
        QCOMPARE(opened.boxes.count(kExists), 1);
        QVERIFY(opened.boxes.texts(kExists).first().contains(QStringLiteral("viewing only")));
        QVERIFY(b->LCHANGE());
        // Under a new name it becomes a layout of its own, held by b.
        dialogs.saveNames = {QStringLiteral("Alpha copy")};
        QVERIFY(b->SAVE());
        // The new record belongs to b alone, so the view-only state ends and the toolbar items
        // come back without the editor being opened again.
        QVERIFY(!b->LVIEWONLY());
        QVERIFY(hostB.isToolbarItemEnabled(editor::IDT_EDITLAYOUT));
        QVERIFY(hostB.isToolbarItemEnabled(editor::IDT_SAVE));

        edit(*a, 1, QStringLiteral("a's work"));
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(a->SAVE());
        // Both layouts are read only after both saves, so either one overwriting the other would
        // show.
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("a's work"));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).contents[0], QStringLiteral("copy edit"));
        // The one lock box is from the opening of b. Saving under the refused name, under the new
        // name and over a's own record must not bring up another.
        QCOMPARE(opened.boxes.count(kLock), 1);
    }

    // Retry after the other editor closed gets the lock and an editable layout.
    void retryAfterOtherCloses()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        TestHost hostB;
        OpenedEditor opened;
        // The first editor is closed from inside the message box callback, and a QPointer turns
        // null if that destroys the window.
        QPointer<VELLORAS> a = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(a);
        int asked = 0;
        opened.boxes.custom = [&](const platform::MessageBoxRequest &r) {
            if (r.caption != kLock)
                return -1;
            // The first Retry finds the record still held and asks again. The second closes the
            // other editor before it answers, so the attempt after it gets the lock and the count
            // stops at 2.
            if (++asked == 2)
                a->close();
            return int(platform::BOXREPLYRETRY);
        };
        VELLORAS *b = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"), OpenMode::AsLoaded, &hostB);
        QVERIFY(b);
        QCOMPARE(asked, 2);
        QVERIFY(!b->LVIEWONLY());
        // A record number other than 0 means that the editor holds a lock of its own, which the
        // probe from outside then confirms.
        QVERIFY(b->lockedRecord() != 0);
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QCOMPARE(opened.host.removed.size(), size_t(1));
    }

    // Saving over another layout locks it first: refused while another editor holds it,
    // written once that editor has gone; the saving editor then holds only that record.
    void overwriteLockedLayoutRefused()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        addLayout(QStringLiteral("PC01"), QStringLiteral("Beta"), QStringLiteral("2024010210:00:00"), alphaObjects());
        TestHost hostB;
        DialogScript dialogs;
        OpenedEditor opened;
        opened.boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        VELLORAS *a = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        // Each editor now holds its own record, so b must get a second lock before it may
        // overwrite Alpha.
        VELLORAS *b = opened.open(QStringLiteral("PC01"), QStringLiteral("Beta"), OpenMode::AsLoaded, &hostB);
        QVERIFY(a && b);
        edit(*b, 1, QStringLiteral("b's work"));
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!b->SAVE());
        // The caption is the one used when opening, but the text differs: a save offers no
        // view-only way out and is simply refused.
        QCOMPARE(opened.boxes.texts(kLock), QStringList{QStringLiteral("Record can not be saved at this time.")});
        QVERIFY(b->LCHANGE());
        QCOMPARE(b->CLAYOUT(), QStringLiteral("Beta"));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("original"));
        // The refusal must not cost b the lock on Beta, which it still shows and could save.
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Beta")));

        QVERIFY(a->close());
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(b->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("b's work"));
        // The edits went to Alpha, the name given to the save, so Beta keeps its old content
        // although b was opened on it.
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Beta")).contents[0], QStringLiteral("original"));
        // The lock moves with the name: Beta is free for others once Alpha has been written and is
        // held.
        QVERIFY(lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Beta")));
        QVERIFY(!lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        // Alpha was overwritten in place, so there are still two records.
        QCOMPARE(physicalLayoutRecords(), 2);
    }

    // Closing: the save question, the status line, leaving the shell, and the picker
    // offered again for an editor of a sheet selection.
    void closing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("quitting");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("reopened");
        // The digit 0 marks a sheet selection, and closing such an editor asks the host for the
        // picker again. The host is expected to note the sheet and the format, joined by a colon.
        QTest::newRow("unchanged sheet editor reopens the picker") << "PC010" << false << 0 << false << true << "8:PC01";
        QTest::newRow("4 up reopens through its own entry") << "PC030" << false << 0 << false << true << "4:PC03";
        QTest::newRow("No discards and closes") << "PC040" << true << int(platform::BOXREPLYNO) << false << true << "6:PC04";
        // Cancel stops the close, so the editor stays, nothing is taken from the host and no
        // picker is due.
        QTest::newRow("Cancel stays open") << "PC010" << true << int(platform::BOXREPLYCANCEL) << false << false << "";
        // Digit 1 opens recent entry 1, which is Alpha of PC01, without a picker, so there is no
        // picker to come back to.
        QTest::newRow("recent selection never reopens") << "PC011" << false << 0 << false << true << "";
        // The same key as in the first row; only the quitting flag keeps the picker from coming
        // back.
        QTest::newRow("quitting never reopens") << "PC010" << false << 0 << true << true << "";
    }
    void closing()
    {
        QFETCH(QString, key);
        QFETCH(bool, changed);
        QFETCH(int, reply);
        QFETCH(bool, quitting);
        QFETCH(bool, closes);
        QFETCH(QString, reopened);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        DialogScript dialogs;
        dialogs.picker = [](editor::SELECTLAYOUT &p) {
            // Alpha is the only layout, so the PC03 and PC04 rows meet an empty list and must take
            // New, while PC010 opens Alpha.
            if (pickerItems(p).isEmpty())
                pickNew(p);
            else
                pickOpen(p);
        };
        OpenedEditor opened;
        opened.host.recent[1] = {QStringLiteral("PC01"), QStringLiteral("Alpha")};
        opened.boxes.answer(QStringLiteral("Changes to Prayer Cards"), {reply});
        VELLORAS *e = opened.openKey(key);
        QVERIFY(e);
        // Each row needs a definite state: adding an image marks a change, and saved() clears any
        // mark, so the save question depends on the row alone.
        if (changed)
            QVERIFY(e->document().add(ObjectDescriptor::newImage(1, 1)));
        else
            e->document().saved();
        // Set only now, after the editor has opened, so the flag affects the closing and nothing
        // before it.
        opened.host.quitting = quitting;
        QCOMPARE(e->close(), closes);
        // The picker is requested through the event loop, after close has returned, so the pending
        // events must run before the host's list is read.
        QCoreApplication::processEvents();
        QCOMPARE(opened.boxes.count(QStringLiteral("Changes to Prayer Cards")), changed ? 1 : 0);
        if (changed)
            QCOMPARE(opened.boxes.texts(QStringLiteral("Changes to Prayer Cards")).first(), QStringLiteral("Save those changes?"));
        QCOMPARE(opened.host.removed.size(), size_t(closes ? 1 : 0));
        QCOMPARE(opened.host.reopened, reopened.isEmpty() ? QStringList() : QStringList{reopened});
        if (closes)
            QCOMPARE(opened.host.statusTexts.last(), QStringLiteral(" "));
        else
            QVERIFY(e->LCHANGE());
        // Nothing was saved by closing.
        QCOMPARE(physicalLayoutRecords(), 1);
    }

    // Two workstations: the editor in the other process holds the layout; this one gets
    // the view-only copy; neither save loses the other's work.
    void twoProcessesOneLayout()
    {
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), alphaObjects());
        // The slots carry their contents themselves here, without controls.
        const platform::ScopedHook noControls(editor::controlMakerHook(), editor::ControlMaker());
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable turns the same program into the second editor when main starts, and carries
        // the folder, so both processes work on the same tables.
        env.insert(QStringLiteral("VELLORA_EDITOR_CHILD"), folder.dir.path());
        other.setProcessEnvironment(env);
        // Error output goes straight through to this process's own, which keeps standard output
        // free for the replies that are read line by line.
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(other.waitForStarted());
        // Waiting for this reply fixes the order: the other process holds the lock before this one
        // tries to open the layout.
        QCOMPARE(readReply(other), QStringLiteral("open locked"));

        DialogScript dialogs;
        OpenedEditor opened;
        opened.boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        opened.boxes.answer(kExists, {platform::BOXREPLYOK});
        VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        QVERIFY(e->LVIEWONLY());
        QCOMPARE(opened.boxes.count(kLock), 1);
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("original"));

        e->document().setContent(1, QStringLiteral("view copy"));
        // One SAVE uses both names: after the refusal of Alpha it asks for a name again and takes
        // the second.
        dialogs.saveNames = {QStringLiteral("Alpha"), QStringLiteral("Alpha copy")};
        QVERIFY(e->SAVE()); // refused as "Alpha", saved as "Alpha copy"
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Alpha copy"));

        QCOMPARE(ask(other, QStringLiteral("content their work")), QStringLiteral("ok"));
        // The other process still holds Alpha and may overwrite it under its own name. The
        // view-only copy saved in between went to another record.
        QCOMPARE(ask(other, QStringLiteral("save Alpha")), QStringLiteral("saved"));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("their work"));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha copy")).contents[0], QStringLiteral("view copy"));

        // Overwriting the layout the other workstation holds is refused.
        e->document().setContent(1, QStringLiteral("view copy"));
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!e->SAVE());
        // Only the last lock text counts here, since the first came from opening the layout.
        QCOMPARE(opened.boxes.texts(kLock).last(), QStringLiteral("Record can not be saved at this time."));
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("their work"));

        QCOMPARE(ask(other, QStringLiteral("quit")), QStringLiteral("bye"));
        // The process must have ended before the save is tried again, so that its lock on Alpha is
        // surely gone. The same save that was refused above then succeeds.
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(e->SAVE());
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha")).contents[0], QStringLiteral("view copy"));
    }
};

// The other workstation of twoProcessesOneLayout: opens "Alpha" of PC01 in the folder
// given, then answers commands on standard input, one a line.
static int childMain(const QString &folder)
{
    // A new process shares none of the test's settings, so the data folder is set here before a
    // table is opened. Records marked as deleted are hidden as well.
    platform::SetDefault(folder);
    platform::SetDeleted(true);
    // No scope restores the hook, because this process ends with this function.
    editor::controlMakerHook().replace({}); // as the test's own editor: contents in the slots
    DialogScript dialogs;
    OpenedEditor opened;
    // If the record were already locked, Cancel would open a view-only copy. The first reply then
    // says so, and the test's comparison with "open locked" fails at once.
    opened.boxes.answer(kLock, {platform::BOXREPLYCANCEL});
    opened.boxes.answer(kExists, {platform::BOXREPLYOK});
    QTextStream out(stdout);
    QTextStream in(stdin);
    VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
    if (!e) {
        out << "not opened" << Qt::endl;
        return 1;
    }
    // Qt::endl also flushes the stream. The test waits for each reply before it sends the next
    // command, so a line left in the buffer would keep both processes waiting.
    out << (e->LVIEWONLY() ? "open view-only" : "open locked") << Qt::endl;
    // Each known command gets exactly one line in reply. A line that matches none is passed over
    // without one, so a caller that expects an answer must not send it.
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("content "))) {
            // Skips the eight characters of the command and its blank: "content their work" stores
            // "their work" in slot 1.
            e->document().setContent(1, line.mid(8));
            out << "ok" << Qt::endl;
        } else if (line.startsWith(QLatin1String("save "))) {
            // The prefix is five characters long, so "save Alpha" gives Alpha to the save dialog
            // as the name typed.
            dialogs.saveNames = {line.mid(5)};
            out << (e->SAVE() ? "saved" : "refused") << Qt::endl;
        } else if (line == QLatin1String("quit")) {
            // Clears the mark for unsaved changes first, and deletes the editor before replying,
            // so that bye is sent only once the editor is gone.
            e->document().saved();
            delete e;
            out << "bye" << Qt::endl;
            return 0;
        }
    }
    // Reached when the input ends without a quit, for instance because the test process stopped
    // early; the editor is still taken down in order.
    delete e;
    return 0;
}

int main(int argc, char **argv)
{
    // Both roles create editor windows, so the application object has to exist before the roles
    // part.
    QApplication app(argc, argv);
    // Checked before any test is set up. A child that missed this would run the whole suite and
    // start further children of its own.
    const QString child = qEnvironmentVariable("VELLORA_EDITOR_CHILD");
    if (!child.isEmpty())
        return childMain(child);
    TestPersistence test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_persistence.moc"
