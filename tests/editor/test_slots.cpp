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
    // Rows written as letters: a letter is an object with that tag, '.' an empty row,
    // 'c' a blank descriptor that still holds a control.
    void compaction_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("gaps close, order kept") << "A..B." << "AB";
        QTest::newRow("no gaps: unchanged") << "ABC" << "ABC";
        QTest::newRow("all empty") << "....." << "";
        QTest::newRow("object in the last slot") << QString(41, QLatin1Char('.')) + "Z" << "Z";
        QTest::newRow("blank descriptor holding a control stays") << ".c.A" << "cA";
    }
    void compaction()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QWidget canvas;
        std::vector<std::unique_ptr<TestControl>> controls;
        LayoutSlots slots_;
        for (int i = 0; i < before.size(); ++i) {
            const QChar c = before.at(i);
            if (c == QLatin1Char('.'))
                continue;
            if (c == QLatin1Char('c')) {
                controls.push_back(std::make_unique<TestControl>(&canvas, Kind::Image));
                slots_[i + 1].setControl(controls.back().get());
            } else {
                slots_[i + 1].descriptor = tagged(c);
                slots_[i + 1].content = QString(c);
            }
        }
        slots_.compress();
        QString result;
        for (int n = 1; n <= LayoutSlots::kCount; ++n) {
            const auto &s = slots_[n];
            if (s.isEmpty()) {
                QCOMPARE(s.descriptor.text(), QString(80, QLatin1Char(' ')));
                QVERIFY(s.content.isEmpty());
                continue;
            }
            QCOMPARE(n, result.size() + 1); // no gap before a kept row
            result += s.control() ? QLatin1Char('c') : s.descriptor.text().at(0);
            if (!s.control())
                QCOMPARE(s.content, QString(s.descriptor.text().at(0)));
        }
        QCOMPARE(result, after);
    }

    // With 42 objects nothing is free and the editor says it is out of objects; after
    // one is removed and the rows compacted, the last slot is the free one.
    void fullLayout()
    {
        TestHost host;
        editor::VELLORAS e(host, nullptr);
        for (int n = 1; n <= LayoutSlots::kCount; ++n)
            e.ALAYOUT[n].descriptor = tagged(QLatin1Char('A' + (n % 26)));
        QCOMPARE(e.__GETOPENLAYOUTNO(), 0);
        QVERIFY(e.OUTOFOBJECTS);
        e.ALAYOUT[7] = editor::LayoutSlot();
        QCOMPARE(e.__GETOPENLAYOUTNO(), 7);
        e.__COMPRESSLAYOUT();
        QCOMPARE(e.__GETOPENLAYOUTNO(), 42);
        QVERIFY(e.OUTOFOBJECTS); // only deleting an object clears it
        // A slot whose control is gone but whose descriptor is kept is still taken.
        auto *c = new TestControl(e.canvas(), Kind::Image);
        e.ALAYOUT[42].setControl(c);
        delete c;
        QVERIFY(!e.ALAYOUT[42].control());
        QCOMPARE(e.__GETOPENLAYOUTNO(), 42);
    }

    // Queries by point and by control, through the editor's bottom-up canvas points.
    void queries()
    {
        TestHost host;
        editor::VELLORAS e(host, nullptr);
        e.NTOPY = 408;
        e.canvas()->setFixedSize(240, 408);
        auto put = [&](int slot, const ObjectDescriptor &d) {
            e.ALAYOUT[slot].descriptor = d;
            TestControl *c = testsupport::placeControl(e, d);
            e.ALAYOUT[slot].setControl(c);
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

        QCOMPARE(e.__GETOBJECTBYPOINT(QPoint(130, 130)), image); // both hold it: the lower slot wins
        QCOMPARE(e.__GETOBJECTBYPOINT(QPoint(160, 160)), text);
        QCOMPARE(e.__GETOBJECTBYPOINT(QPoint(50, 50)), nullptr); // only the hidden background there
        QCOMPARE(e.__GETOBJECTBYPOINT(QPoint(150, 100)), nullptr); // right edge of the image is outside
        QCOMPARE(e.__GETLAYOUTBYOBJECT(text), 5);
        QCOMPARE(e.__GETLAYOUTBYOBJECT(background), 0);
        QCOMPARE(e.__GETFIRSTTEXTOBJECT(), text);
        QVERIFY(e.__ISBACKGROUND());

        e.OMDPOINT = QPoint(50, 50);
        QVERIFY(!e.__POINTINIMAGE());
        e.OMDPOINT = QPoint(210, 10);
        QVERIFY(e.__POINTINIMAGE()); // frame images are images
        QVERIFY(!e.__POINTINTEXT());
        e.OMDPOINT = QPoint(165, 165);
        QVERIFY(e.__POINTINTEXT());
        QVERIFY(!e.__POINTINIMAGE());

        // Frame images never count as the background picture.
        e.ALAYOUT[1] = editor::LayoutSlot();
        delete background;
        QVERIFY(!e.__ISBACKGROUND());
        QCOMPARE(e.__GETLAYOUTBYOBJECT(frame), 2);

        // The scroll-bar allowance moves the card 17 pixels up the canvas.
        e.LBSBAR = true;
        e.NTOPY = 425;
        QCOMPARE(e.__GETOBJECTBYPOINT(QPoint(110, 117 + 10)), image);
    }
};

QTEST_MAIN(TestSlots)
#include "test_slots.moc"
