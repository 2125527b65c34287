// The facts of each sheet format: what the program knows of its identifier, and what
// its record in the shipped format table says of the sheet.
#include "card/SheetFormat.h"

#include "data/Formats.h"
#include "platform/db/DbCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using card::Sheet;
using card::SheetFormat;

// Lets a Sheet travel through the test tables, which pin down two sources of facts about a sheet
// format. The identifier alone gives the count of cards, the folding and reverse-side flags and
// the sheet command; a PrintSettings filled from a format record adds orientation, size and
// positions. Most tests are pairs, a _data function with the rows and a function of the same name
// that runs once for each row. The shipped table is read from a temporary copy, and damaged
// records are made by hand in memory.
Q_DECLARE_METATYPE(card::Sheet)

namespace {

// The build must define VELLORA_SHIPPED_DIR as a string literal, because the compiler joins it to
// the file name.
const QString kShippedFormats = QStringLiteral(VELLORA_SHIPPED_DIR "/_formats.dbf");

} // namespace

class TestSheetFormat : public QObject
{
    Q_OBJECT
private slots:
    void factsOfIdentifier_data()
    {
        // The values of each row below must follow the order and the types of these columns; QTest
        // checks that only when the test runs.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<bool>("shifted");
        QTest::addColumn<bool>("tenInch");
        QTest::addColumn<bool>("letterOnly");
        QTest::addColumn<Sheet>("sheet");

        QTest::newRow("8 up") << "PC01" << "PC01" << 8 << false << true << true << true << false << Sheet::EightUp;
        // PC02 counts 8 cards like PC01 but answers Sheet::None, so sheet() alone does not tell it
        // from an unknown identifier; the flags do.
        QTest::newRow("8 up backs") << "PC02" << "PC02" << 8 << false << false << false << true << false << Sheet::None;
        QTest::newRow("4 up folded") << "PC03" << "PC03" << 4 << true << true << true << false << false << Sheet::FourUp;
        QTest::newRow("6 up") << "PC04" << "PC04" << 6 << false << true << false << false << true << Sheet::SixUp;
        // As the format table finds a record: blanks around the identifier do not count.
        QTest::newRow("padded") << " PC03 " << "PC03" << 4 << true << true << true << false << false << Sheet::FourUp;
        // An unknown identifier still gets usable answers: 8 cards, turned on the reverse, the
        // other flags false. The lower-case and empty rows expect the same, so "pc04" is not taken
        // for PC04, which holds 6.
        QTest::newRow("unknown") << "GM01" << "GM01" << 8 << false << true << false << false << false << Sheet::None;
        QTest::newRow("lower case") << "pc04" << "pc04" << 8 << false << true << false << false << false << Sheet::None;
        QTest::newRow("empty") << "" << "" << 8 << false << true << false << false << false << Sheet::None;
    }
    void factsOfIdentifier()
    {
        QFETCH(QString, id);
        QFETCH(QString, trimmed);
        QFETCH(int, perSheet);
        QFETCH(bool, folded);
        QFETCH(bool, turned);
        QFETCH(bool, shifted);
        QFETCH(bool, tenInch);
        QFETCH(bool, letterOnly);
        QFETCH(Sheet, sheet);

        const SheetFormat f = SheetFormat::of(id);
        QCOMPARE(f.id(), trimmed);
        QCOMPARE(f.cardsPerSheet(), perSheet);
        QCOMPARE(f.folded(), folded);
        QCOMPARE(f.turnedOnReverse(), turned);
        QCOMPARE(f.shiftedOnReverse(), shifted);
        QCOMPARE(f.offersTenInchSheet(), tenInch);
        QCOMPARE(f.letterFrontOnly(), letterOnly);
        QCOMPARE(f.sheet(), sheet);
        // Without a record nothing is known of the sheet itself.
        QCOMPARE(f.landscape(), false);
        QCOMPARE(f.sheetWidth(), 0.0);
        // One position here, although cardsPerSheet() may say 8: the first belongs to the record,
        // the second to the identifier.
        QCOMPARE(f.positions(), 1);
    }

    // The sheets a count of cards takes: whole sheets, rounded up, none for none.
    void sheetsForCards_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("sheets");
        QTest::newRow("6 up, 12") << "PC04" << 12 << 2;
        // Two sheets hold 12 cards, so the thirteenth starts a third.
        QTest::newRow("6 up, 13") << "PC04" << 13 << 3;
        QTest::newRow("6 up, 48") << "PC04" << 48 << 8;
        QTest::newRow("4 up, 5") << "PC03" << 5 << 2;
        QTest::newRow("8 up, 1") << "PC01" << 1 << 1;
        QTest::newRow("8 up, 8") << "PC01" << 8 << 1;
        QTest::newRow("8 up, 9") << "PC01" << 9 << 2;
        // An unknown format counts 8 to a sheet: 17 cards fill two sheets and leave one over, so
        // 3.
        QTest::newRow("unknown, 17") << "XX99" << 17 << 3;
        QTest::newRow("none") << "PC01" << 0 << 0;
        // A negative count is treated like no cards and never gives a negative number of sheets.
        QTest::newRow("negative") << "PC03" << -4 << 0;
    }
    void sheetsForCards()
    {
        QFETCH(QString, id);
        QFETCH(int, cards);
        QFETCH(int, sheets);
        QCOMPARE(SheetFormat::of(id).sheetsFor(cards), sheets);
    }

    // Each sheet command opens its own format, with the open key of no recent selection;
    // the format's sheet leads back to the same command.
    void sheetCommandsRoundTrip_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        // The expected key is the identifier with a 0 appended, so PC03 opens as PC030.
        QTest::newRow("4 up") << Sheet::FourUp << "PC03" << "PC030";
        QTest::newRow("6 up") << Sheet::SixUp << "PC04" << "PC040";
        QTest::newRow("8 up") << Sheet::EightUp << "PC01" << "PC010";
    }
    void sheetCommandsRoundTrip()
    {
        QFETCH(Sheet, sheet);
        QFETCH(QString, id);
        QFETCH(QString, key);
        const SheetFormat f = SheetFormat::forSheet(sheet);
        QCOMPARE(f.id(), id);
        QCOMPARE(f.openKey(), key);
        QCOMPARE(SheetFormat::of(id).sheet(), sheet);
        // Sheet::None has no format to open and gives an empty identifier. This does not depend on
        // the row and is simply repeated with each.
        QCOMPARE(SheetFormat::forSheet(Sheet::None).id(), QString());
    }

    void cardFamily_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("inFamily");
        QTest::newRow("PC01") << "PC01" << true;
        // Belonging to the family does not require a known format, so PC77 is in.
        QTest::newRow("unknown PC") << "PC77" << true;
        QTest::newRow("greeting") << "GM01" << false;
        QTest::newRow("lower case") << "pc01" << false;
        // Unlike SheetFormat::of(), which ignores blanks around the identifier, this check takes
        // the text as it stands, and a leading blank puts it outside the family.
        QTest::newRow("leading blank") << " PC0" << false;
        QTest::newRow("empty") << "" << false;
    }
    void cardFamily()
    {
        QFETCH(QString, id);
        QFETCH(bool, inFamily);
        QCOMPARE(SheetFormat::inCardFamily(id), inFamily);
        // Code that falls back to the default identifier relies on it being in the family and
        // having a sheet command of its own, here the 8 up one.
        QVERIFY(SheetFormat::inCardFamily(SheetFormat::defaultId()));
        QCOMPARE(SheetFormat::of(SheetFormat::defaultId()).sheet(), Sheet::EightUp);
    }

    // The sheet as each shipped format's record describes it.
    void factsOfShippedRecord_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("positions");
        // Width and height describe the sheet as it lies: landscape Letter is 11.0 wide and 8.5
        // high, so a caller must not swap them again for the orientation.
        QTest::newRow("PC01") << "PC01" << true << 11.0 << 8.5 << 8;
        QTest::newRow("PC02") << "PC02" << true << 11.0 << 8.5 << 8;
        QTest::newRow("PC03") << "PC03" << true << 11.0 << 8.5 << 4;
        QTest::newRow("PC04") << "PC04" << false << 8.5 << 11.0 << 6;
    }
    void factsOfShippedRecord()
    {
        QFETCH(QString, id);
        QFETCH(bool, landscape);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, positions);

        QVERIFY2(QFile::exists(kShippedFormats), qPrintable(kShippedFormats));
        QTemporaryDir dir;
        // Working on a copy keeps the shipped table untouched, whatever opening it does to the
        // file.
        const QString copy = dir.filePath(QStringLiteral("formats.dbf"));
        QVERIFY(QFile::copy(kShippedFormats, copy));
        card::PrintSettings settings;
        {
            // The inner block ends the table object's life before the work areas are closed and
            // before the temporary folder is removed.
            data::FORMATS formats{platform::Value(copy), platform::Value(true), platform::Value(true)};
            QVERIFY(formats.isOpen());
            QVERIFY(formats.locateFormat(id));
            // fill() takes the record the table stands on, so the format must be located first and
            // the table still be open.
            settings.fill(formats);
            formats.CLOSE();
        }
        // Leaves no work area open for the next row, which opens a fresh copy of its own.
        platform::db::DBCLOSEALL();

        // The table is closed by now; the facts of the sheet come from the filled settings alone.
        const SheetFormat f = SheetFormat::of(id, settings);
        QCOMPARE(f.id(), id);
        QCOMPARE(f.landscape(), landscape);
        QCOMPARE(f.sheetWidth(), width);
        QCOMPARE(f.sheetHeight(), height);
        QCOMPARE(f.positions(), positions);
        // The print dialog's count is the program's own: the record's count of positions
        // agrees with it for every shipped format.
        QCOMPARE(f.cardsPerSheet(), positions);
    }

    // A record whose count of positions is out of the range the record has room for
    // fills one position; an orientation other than "L" is portrait.
    void damagedRecordCounts_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<double>("count");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("positions");
        // Together with the next row this fixes the upper limit: 10 positions are accepted, 11
        // fall back to 1. The blank after the L does not count.
        QTest::newRow("padded L, 10") << "L " << 10.0 << true << 10;
        QTest::newRow("lower l, 11") << "l" << 11.0 << false << 1;
        QTest::newRow("P, 0") << "P" << 0.0 << false << 1;
        QTest::newRow("blank, -3") << " " << -3.0 << false << 1;
        QTest::newRow("L, 1") << "L" << 1.0 << true << 1;
    }
    void damagedRecordCounts()
    {
        QFETCH(QString, orientation);
        QFETCH(double, count);
        QFETCH(bool, landscape);
        QFETCH(int, positions);
        card::PrintSettings settings;
        // Only the orientation and the count are set; the other fields keep what a new
        // PrintSettings holds.
        settings[card::PrintSettings::kOrientation] = platform::Value(orientation);
        settings[card::PrintSettings::kCards] = platform::Value(count);
        const SheetFormat f = SheetFormat::of(QStringLiteral("PC01"), settings);
        QCOMPARE(f.landscape(), landscape);
        QCOMPARE(f.positions(), positions);
        // The count for the print dialog comes from the identifier, so it stays 8 for PC01 however
        // damaged the record is.
        QCOMPARE(f.cardsPerSheet(), 8);
    }
};

// No window or widget is needed here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSheetFormat)
#include "test_sheetformat.moc"
