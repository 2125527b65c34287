// The Card value: each slot's box on the card, and a card and its print settings read
// straight from a layout record and its format record, with no editor.
#include "card/Card.h"
#include "card/PrintSettings.h"

#include "data/Formats.h"
#include "data/Layouts.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"

#include <QTemporaryDir>
#include <QtTest>

using card::Card;
using card::DescriptorBox;
using card::ObjectDescriptor;

Q_DECLARE_METATYPE(card::DescriptorBox)

class TestCard : public QObject
{
    Q_OBJECT
private slots:
    // A box on the card counts from the card's top-left corner; the descriptor's y is the
    // box's bottom edge above the card's bottom edge.
    void placeOf_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<DescriptorBox>("box");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("at the bottom") << QSize(240, 408) << DescriptorBox{0, 0, 50, 50} << QRect(0, 358, 50, 50);
        QTest::newRow("at the top") << QSize(240, 408) << DescriptorBox{10, 358, 50, 50} << QRect(10, 0, 50, 50);
        QTest::newRow("the whole card") << QSize(408, 336) << DescriptorBox{0, 0, 408, 336} << QRect(0, 0, 408, 336);
        QTest::newRow("off the card") << QSize(240, 408) << DescriptorBox{-20, -10, 30, 30} << QRect(-20, 388, 30, 30);
        // A window of a negative size has none; its top-left corner stays.
        QTest::newRow("negative width") << QSize(240, 408) << DescriptorBox{5, 100, -40, 30} << QRect(5, 278, 0, 30);
        QTest::newRow("negative height") << QSize(240, 408) << DescriptorBox{5, 100, 40, -30} << QRect(5, 338, 40, 0);
    }
    void placeOf()
    {
        QFETCH(QSize, size);
        QFETCH(DescriptorBox, box);
        QFETCH(QRect, placed);
        Card c;
        c.size = size;
        c[7].descriptor = ObjectDescriptor::newImage(0, 0);
        c[7].descriptor.setBox(box, ObjectDescriptor::NumberStyle::LeadingBlanks);
        QCOMPARE(c.placeOf(7), placed);
        // The card's own canvas has no scroll-bar strip.
        QCOMPARE(c.geometry().allowance(), 0);
    }

    void slotNumbers()
    {
        Card c;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, c[0]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, c[43]);
        QVERIFY(c[42].descriptor.isBlank());
        QCOMPARE(card::descriptorField(7), QStringLiteral("OB7"));
        QCOMPARE(card::contentField(42), QStringLiteral("OT42"));
    }

    // A layout record read as it lies in the table: a picture's name trimmed, a text kept
    // as stored, a short descriptor padded, an empty slot empty; the size and the print
    // settings from the format record.
    void readFromRecords()
    {
        QTemporaryDir dir;
        const QString formats = dir.filePath(QStringLiteral("formats.dbf"));
        const QString layouts = dir.filePath(QStringLiteral("layout.dbf"));
        data::FORMATS::createTable(formats);
        {
            platform::db::WorkArea a;
            a.open(formats, false, false);
            for (const char *id : {"PC04", "PC01"}) {
                a.append();
                a.fieldPut(u"FOID", QString::fromLatin1(id));
                a.fieldPut(u"SWID", 240);
                a.fieldPut(u"SHIG", 408);
                a.fieldPut(u"SUBW", 2.5);
                a.fieldPut(u"XDEV", -3);
                a.fieldPut(u"FODE", QStringLiteral("8 up"));
            }
            a.close();
        }
        data::LAYOUTS::createTable(layouts);
        const QString picture = ObjectDescriptor::picture({10, 20, 30, 40}, u'O', u'B', false, 90).text();
        const QString rich = ObjectDescriptor::richText({1, 2, 3, 4}, u'C').text();
        const QString rtf = QStringLiteral("{\\rtf1 Ave}  ");
        {
            platform::db::WorkArea a;
            a.open(layouts, false, false);
            a.append();
            a.fieldPut(u"FOID", QStringLiteral("PC01"));
            a.fieldPut(u"LODE", QStringLiteral("Psalm"));
            a.fieldPut(u"OB1", picture);
            a.fieldPut(u"OT1", QStringLiteral("  assets\\dove.bmp  "));
            a.fieldPut(u"OB2", rich);
            a.fieldPut(u"OT2", rtf);
            a.fieldPut(u"OB4", QStringLiteral("short"));
            a.close();
        }

        data::FORMATS format{platform::Value(formats)};
        data::LAYOUTS layout{platform::Value(layouts)};
        QVERIFY(format.isOpen() && layout.isOpen());
        QVERIFY(format.locateFormat(QStringLiteral("PC01")));
        QVERIFY(layout.locateLayout(QStringLiteral("PC01"), QStringLiteral("Psalm")));
        const Card c = card::readCard(format, layout);
        QCOMPARE(c.format, QStringLiteral("PC01"));
        QCOMPARE(c.size, QSize(240, 408));
        QCOMPARE(c[1].descriptor.text(), picture);
        QCOMPARE(c[1].content, QStringLiteral("assets\\dove.bmp"));
        QCOMPARE(c[1].descriptor.rotation(), 90);
        QCOMPARE(c.placeOf(1), QRect(10, 348, 30, 40));
        QCOMPARE(c[2].content, rtf);
        QCOMPARE(c[3], card::Slot());
        QCOMPARE(c[4].descriptor.text(), QStringLiteral("short").leftJustified(80));

        card::PrintSettings settings;
        settings.fill(format);
        QCOMPARE(settings.inches(card::PrintSettings::kCardWidth), platform::units::Inches(2.5));
        QCOMPARE(settings.steps(card::PrintSettings::kAdjustX).as<platform::units::Inches>().value, -3.0 / 32);
        QCOMPARE(settings.description(), QStringLiteral("8 up"));
        format.CLOSE();
        layout.CLOSE();
        platform::db::DBCLOSEALL();
    }
};

QTEST_GUILESS_MAIN(TestCard)
#include "test_card.moc"
