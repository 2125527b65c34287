// The 42 layout slots: compaction, the first free slot, and the queries that find
// objects by control and by point.
#include "editor/LayoutSlots.h"
#include "editor/Velloras.h"
#include "support_editor.h"

#include <QtTest>

#include <memory>

using editor::LayoutSlots;
using card::ObjectDescriptor;
using testsupport::TestControl;
using testsupport::TestHost;
using Kind = objects::ObjectControl::Kind;

namespace {

// A descriptor that names itself in its font columns, for telling rows apart.
ObjectDescriptor tagged(QChar tag)
{
    ObjectDescriptor d = ObjectDescriptor::newImage(0, 0);
    d.setColumn(ObjectDescriptor::kFontPart, QString(tag));
    return d;
}

} // namespace

class TestSlots : public QObject
{
    Q_OBJECT
private slots:
    // Rows written as letters: a letter is an object with that tag, '.' an empty row; an
    // upper-case object has a control in the window's view, which follows it.
    void compaction_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("gaps close, order kept") << "A..B." << "AB";
        QTest::newRow("no gaps: unchanged") << "ABC" << "ABC";
        QTest::newRow("all empty") << "....." << "";
        QTest::newRow("object in the last slot") << QString(41, QLatin1Char('.')) + "Z" << "Z";
        QTest::newRow("controls follow their objects") << ".a.B..c" << "aBc";
    }
    void compaction()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QWidget canvas;
        std::vector<std::unique_ptr<TestControl>> controls;
        editor::CardDocument document;
        LayoutSlots slots_(document);
        ::card::Card loaded;
        for (int i = 0; i < before.size(); ++i) {
            const QChar c = before.at(i);
            if (c != QLatin1Char('.'))
                loaded[i + 1] = {tagged(c.toUpper()), QString(c)};
        }
        document.load(loaded);
        QObject::connect(&document, &editor::CardDocument::slotsReordered, &document,
                         [&slots_](const QList<int> &from) { slots_.reorder(from); });
        for (int i = 0; i < before.size(); ++i) {
            if (before.at(i).isUpper()) {
                controls.push_back(std::make_unique<TestControl>(&canvas, Kind::Image));
                slots_.setControl(i + 1, controls.back().get());
            }
        }
        document.compress();
        QVERIFY(!document.changed()); // the card shows and prints the same
        QString result;
        for (int n = 1; n <= LayoutSlots::kCount; ++n) {
            const editor::LayoutSlot s = slots_[n];
            if (s.isEmpty()) {
                QCOMPARE(s.descriptor.text(), QString(80, QLatin1Char(' ')));
                QVERIFY(s.content.isEmpty());
                continue;
            }
            QCOMPARE(n, result.size() + 1); // no gap before a kept row
            result += s.content;
            QCOMPARE(s.content.toUpper(), QString(s.descriptor.text().at(0)));
            QCOMPARE(bool(s.control()), s.content.at(0).isUpper());
        }
        QCOMPARE(result, after);
    }

    // With 42 objects nothing is free and the editor says it is out of objects; after
    // one is deleted (which compacts the slots), the last slot is the free one.
    void fullLayout()
    {
        TestHost host;
        editor::VELLORAS e(host, nullptr);
        int added = 0;
        while (e.document().add(tagged(QLatin1Char('A' + (added % 26)))))
            ++added;
        QCOMPARE(added, LayoutSlots::kCount);
        QCOMPARE(e.__GETOPENLAYOUTNO(), 0);
        QVERIFY(e.OUTOFOBJECTS());
        e.document().remove(7);
        QCOMPARE(e.__GETOPENLAYOUTNO(), 42);
        QCOMPARE(e.ALAYOUT()[7].descriptor, tagged(QLatin1Char('A' + 7)));
        QVERIFY(e.OUTOFOBJECTS()); // only the delete command clears it

        // A slot whose control is gone but whose descriptor is kept is still taken.
        editor::CardDocument document;
        LayoutSlots slots_(document);
        while (document.add(tagged(QLatin1Char('B')))) {
        }
        auto *c = new TestControl(e.canvas(), Kind::Image);
        slots_.setControl(42, c);
        delete c;
        QVERIFY(!slots_[42].control());
        QCOMPARE(slots_.firstFree(), 0);
        document.remove(42);
        QCOMPARE(slots_.firstFree(), 42);
    }

    // Queries by point and by control, in canvas widget coordinates.
    void queries()
    {
        QWidget canvas;
        canvas.setFixedSize(240, 408);
        const ::card::CardGeometry geometry{408, false};
        editor::CardDocument document;
        LayoutSlots slots_(document);
        std::vector<std::unique_ptr<TestControl>> controls;
        ::card::Card loaded;
        auto put = [&](int slot, const ObjectDescriptor &d) {
            loaded[slot].descriptor = d;
            controls.push_back(std::make_unique<TestControl>(&canvas, d.kindLetter() == QLatin1Char('R') ? Kind::RichText : Kind::Image));
            TestControl *c = controls.back().get();
            c->setGeometry(geometry.toWidget(d.box()));
            c->show();
            return c;
        };
        // A hidden background picture under everything, a frame image marked "B", and two
        // overlapping objects: an image in slot 3 and a rich-text field in slot 5.
        TestControl *background = put(1, ObjectDescriptor::newBackground(160, 328));
        background->hide();
        TestControl *frame = put(2, [] {
            ObjectDescriptor d = ObjectDescriptor::newFrameImage(200, 0);
            d.setLetter(ObjectDescriptor::kLetter72, QLatin1Char('B'));
            return d;
        }());
        TestControl *image = put(3, ObjectDescriptor::newImage(100, 100));
        TestControl *text = put(5, ObjectDescriptor::newRichText(120, 120));
        document.load(loaded);
        for (const auto &[slot, c] : {std::pair{1, background}, {2, frame}, {3, image}, {5, text}})
            slots_.setControl(slot, c);
        canvas.show();
        const auto at = [&](int x, int y) { return geometry.toWidget(QPoint(x, y)); };

        QCOMPARE(slots_.controlAt(at(130, 130)), image); // both hold it: the lower slot wins
        QCOMPARE(slots_.controlAt(at(160, 160)), text);
        QCOMPARE(slots_.controlAt(at(50, 50)), nullptr); // only the hidden background there
        QCOMPARE(slots_.controlAt(at(150, 100)), nullptr); // right edge of the image is outside
        QCOMPARE(slots_.slotOf(text), 5);
        QCOMPARE(slots_.slotOf(background), 0);
        QCOMPARE(slots_.firstRichText(), text);
        QVERIFY(slots_.hasBackground());

        QVERIFY(!slots_.imageAt(at(50, 50)));
        QVERIFY(slots_.imageAt(at(210, 10))); // frame images are images
        QVERIFY(!slots_.textAt(at(210, 10)));
        QVERIFY(slots_.textAt(at(165, 165)));
        QVERIFY(!slots_.imageAt(at(165, 165)));

        // Frame images never count as the background picture.
        document.remove(1);
        slots_.setControl(1, nullptr);
        QVERIFY(!slots_.hasBackground());

        // The scroll-bar allowance moves the card 17 pixels up the canvas.
        const ::card::CardGeometry barred{425, true};
        QCOMPARE(slots_.controlAt(barred.toWidget(QPoint(110, 117 + 10))), image);
    }
};

QTEST_MAIN(TestSlots)
#include "test_slots.moc"
