// The card document: every edit marks the card changed and says which slot changed;
// loading and saving clear the mark; deleting compacts the slots and reordering moves
// them; and a rich-text field's typing reaches the document, and so the saved record.
#include "editor/CardDocument.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using card::ObjectDescriptor;
using editor::CardDocument;
using testsupport::OpenedEditor;
using testsupport::OpenMode;

Q_DECLARE_METATYPE(std::function<void(CardDocument &)>)

namespace {

using Edit = std::function<void(CardDocument &)>;

// Slot 1 a picture, 2 a rich-text field, 3 a rotatable text field, 4 a frame image.
card::Card sampleCard()
{
    card::Card c;
    c.format = QStringLiteral("PC01");
    c.size = QSize(240, 408);
    c[1] = {ObjectDescriptor::newImage(10, 10), QStringLiteral("rose.bmp")};
    c[2] = {ObjectDescriptor::newRichText(30, 40), QStringLiteral("{\\rtf1 Requiem}")};
    c[3] = {ObjectDescriptor::newRotatableText(50, 60, QLatin1Char('R')), QStringLiteral("Name")};
    c[4] = {ObjectDescriptor::newFrameImage(70, 80), QStringLiteral("frame.bmp")};
    return c;
}

// The descriptor or content each slot shows, for telling slots apart after a reorder.
QStringList contents(const CardDocument &d)
{
    QStringList list;
    for (int n = 1; n <= CardDocument::kSlots && !d.slot(n).descriptor.isBlank(); ++n)
        list << d.slot(n).content;
    return list;
}

} // namespace

class TestCardDocument : public QObject
{
    Q_OBJECT
private slots:
    // Each edit of the editor: the slot it touches changes as the edit says, the card
    // is marked changed, and the slot's change is signalled.
    void edits_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("slot");
        QTest::addColumn<Edit>("check");
        QTest::newRow("add") << Edit([](CardDocument &d) { QCOMPARE(d.add(ObjectDescriptor::newImage(5, 6), QStringLiteral("new.bmp")), 5); })
                             << 5 << Edit([](CardDocument &d) {
                                    QCOMPARE(d.slot(5).descriptor, ObjectDescriptor::newImage(5, 6));
                                    QCOMPARE(d.slot(5).content, QStringLiteral("new.bmp"));
                                });
        QTest::newRow("move") << Edit([](CardDocument &d) { d.setBox(1, {11, 12, 13, 14}); }) << 1
                              << Edit([](CardDocument &d) { QCOMPARE(d.slot(1).descriptor.box(), (card::DescriptorBox{11, 12, 13, 14})); });
        QTest::newRow("layer under") << Edit([](CardDocument &d) { d.setLayer(1, QLatin1Char('U')); }) << 1
                                     << Edit([](CardDocument &d) { QCOMPARE(d.slot(1).descriptor.layerLetter(), QLatin1Char('U')); });
        QTest::newRow("rotate") << Edit([](CardDocument &d) { d.setRotation(4, 90); }) << 4
                                << Edit([](CardDocument &d) { QCOMPARE(d.slot(4).descriptor.rotation(), 90); });
        QTest::newRow("fit") << Edit([](CardDocument &d) { d.setFit(1, true); }) << 1
                             << Edit([](CardDocument &d) { QVERIFY(d.slot(1).descriptor.fits()); });
        QTest::newRow("stretch") << Edit([](CardDocument &d) { d.setFit(1, false); }) << 1
                                 << Edit([](CardDocument &d) { QVERIFY(!d.slot(1).descriptor.fits()); });
        QTest::newRow("rich text") << Edit([](CardDocument &d) { d.setContent(2, QStringLiteral("{\\rtf1 Amen}")); }) << 2
                                   << Edit([](CardDocument &d) { QCOMPARE(d.slot(2).content, QStringLiteral("{\\rtf1 Amen}")); });
        QTest::newRow("font") << Edit([](CardDocument &d) { d.setFontSpecification(3, QStringLiteral("12-1370000Arial")); }) << 3
                              << Edit([](CardDocument &d) {
                                     QVERIFY(d.slot(3).descriptor.fontSpecification().startsWith(QStringLiteral("12-1370000Arial")));
                                 });
        QTest::newRow("alignment") << Edit([](CardDocument &d) { d.setAlignment(3, QLatin1Char('C')); }) << 3
                                   << Edit([](CardDocument &d) { QCOMPARE(d.slot(3).descriptor.alignmentLetter(), QLatin1Char('C')); });
        QTest::newRow("background colour") << Edit([](CardDocument &d) { d.setBackgroundColour(2, QColor(1, 2, 3)); }) << 2
                                           << Edit([](CardDocument &d) { QCOMPARE(d.slot(2).descriptor.colour().value_or(QColor()), QColor(1, 2, 3)); });
        QTest::newRow("new picture starts upright") << Edit([](CardDocument &d) {
            d.setRotation(4, 270);
            d.setPicture(4, QStringLiteral("other.bmp"));
        }) << 4 << Edit([](CardDocument &d) {
            QCOMPARE(d.slot(4).content, QStringLiteral("other.bmp"));
            QCOMPARE(d.slot(4).descriptor.rotation(), 0);
        });
    }
    void edits()
    {
        QFETCH(Edit, edit);
        QFETCH(int, slot);
        QFETCH(Edit, check);
        CardDocument d;
        d.load(sampleCard());
        QVERIFY(!d.changed());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        QSignalSpy slots_(&d, &CardDocument::slotChanged);
        edit(d);
        QVERIFY(d.changed());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(!slots_.isEmpty());
        QCOMPARE(slots_.last().first().toInt(), slot);
        check(d);
    }

    // The mark turns over once for many edits; saving clears it, as loading does, and
    // says so once.
    void changedFlipsOnce()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        d.setContent(2, QStringLiteral("a"));
        d.setBox(1, {1, 2, 3, 4});
        d.setFit(4, true);
        QCOMPARE(changed.count(), 1);
        d.saved();
        QVERIFY(!d.changed());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toBool(), false);
        d.saved();
        QCOMPARE(changed.count(), 2);

        d.setLayer(1, QLatin1Char('O'));
        QVERIFY(d.changed());
        d.load(sampleCard());
        QVERIFY(!d.changed());
        QCOMPARE(changed.count(), 4);
        QCOMPARE(d.card()[1], sampleCard()[1]);
    }

    // What is no edit leaves the mark alone: the card's format, name and print settings,
    // an edit of a slot that does not exist, a box written again, a move of a free slot.
    void notEdits()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        d.setFormat(QStringLiteral("PC02"));
        d.setLayoutName(QStringLiteral("Alpha"));
        d.setPrintSetting(card::PrintSettings::kAdjustX, platform::Value(3.0));
        d.setContent(0, QStringLiteral("x"));
        d.setContent(43, QStringLiteral("x"));
        d.setBox(9, {1, 2, 3, 4});
        d.restateBox(1);
        d.compress();
        QVERIFY(!d.changed());
        QVERIFY(changed.isEmpty());
        QVERIFY(d.slot(9).descriptor.isBlank());
        QCOMPARE(d.slot(1).descriptor.box(), sampleCard()[1].descriptor.box());
    }

    // Deleting an object closes the gap: the objects behind it move up a slot, the slot
    // left at the end is empty, and the new order is signalled.
    void removeCompacts()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy reordered(&d, &CardDocument::slotsReordered);
        d.remove(2);
        QVERIFY(d.changed());
        QCOMPARE(contents(d), (QStringList{"rose.bmp", "Name", "frame.bmp"}));
        QVERIFY(d.slot(4).descriptor.isBlank());
        QVERIFY(d.slot(4).content.isEmpty());
        QCOMPARE(reordered.count(), 1);
        const QList<int> from = reordered.first().first().value<QList<int>>();
        QCOMPARE(from.mid(0, 3), (QList<int>{1, 3, 4}));
        QCOMPARE(d.firstFree(), 4);
    }

    // To the front and to the back: the object goes to slot 1 or behind every other,
    // the rest keep their order.
    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("to the front") << 3 << 1 << QStringList{"Name", "rose.bmp", "{\\rtf1 Requiem}", "frame.bmp"};
        QTest::newRow("to the back") << 1 << CardDocument::kSlots << QStringList{"{\\rtf1 Requiem}", "Name", "frame.bmp", "rose.bmp"};
        QTest::newRow("front stays front") << 1 << 1 << QStringList{"rose.bmp", "{\\rtf1 Requiem}", "Name", "frame.bmp"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, after);
        CardDocument d;
        d.load(sampleCard());
        d.moveSlot(from, to);
        QCOMPARE(contents(d), after);
        QVERIFY(d.changed());
    }

    // A full card takes no more objects, and nothing changes.
    void addToFullCard()
    {
        CardDocument d;
        int added = 0;
        while (d.add(ObjectDescriptor::newImage(0, 0)))
            ++added;
        QCOMPARE(added, CardDocument::kSlots);
        d.saved();
        QCOMPARE(d.add(ObjectDescriptor::newRichText(1, 1)), 0);
        QVERIFY(!d.changed());
    }

    // Typing in a rich-text field of a real editor reaches the document at once: the
    // card is changed, its slot holds the field's RTF, and saving writes that RTF.
    void typingReachesTheSavedRecord()
    {
        testsupport::EditorFolder folder;
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Typed"), QStringLiteral("2024010110:00:00"),
                               {{1, testsupport::richDescriptor(20, 20, 150, 80), testsupport::richText(QStringLiteral("Rest"))}});
        testsupport::DialogScript dialogs;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Typed"), OpenMode::Text, QSize(600, 600));
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(!e->LCHANGE());
        auto *field = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[1].control()->widget());
        QVERIFY(field);
        QSignalSpy changed(&e->document(), &CardDocument::changedChanged);
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(" in peace"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Rest in peace"));
        QVERIFY(e->LCHANGE());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(e->document().slot(1).content, field->content());
        QVERIFY(e->document().slot(1).content.contains(QStringLiteral("in peace")));
        QCOMPARE(e->card()[1].content, field->content());

        opened.boxes.answer(QStringLiteral("Name already exists."), {platform::BOXREPLYOK});
        dialogs.saveNames = {QStringLiteral("Typed")};
        QVERIFY(e->SAVE());
        QVERIFY(!e->LCHANGE());
        QCOMPARE(testsupport::readLayout(QStringLiteral("PC01"), QStringLiteral("Typed")).contents[0], field->content());
    }
};

QTEST_MAIN(TestCardDocument)
#include "test_carddocument.moc"
