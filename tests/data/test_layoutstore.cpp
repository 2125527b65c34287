// The layout store over real layout tables in a folder of their own: cards written and
// read back, damaged and incomplete tables, and records another server changes under it.
#include "card/Card.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "support_seams.h"
#include "TestTables.h"

#include <QtTest>

#include <optional>

using namespace data;
using platform::db::DbfTable;
using platform::db::FieldDef;
using platform::db::WorkArea;
using testsupport::BoxScript;
using testsupport::DataFolder;

namespace {

// A descriptor of the given kind letter with a box, padded to its 80 columns.
card::ObjectDescriptor descriptorOf(QChar kind, int x, bool frame = false)
{
    card::ObjectDescriptor d;
    d.setFontSpecification(QStringLiteral("Times New Roman,-16,0,0,0,400,0,0,0"));
    d.setBox({x, 20, 120, 60}, card::ObjectDescriptor::NumberStyle::LeadingZeros);
    if (kind == QLatin1Char('I'))
        d.setLetter(card::ObjectDescriptor::kFlag74, frame ? QLatin1Char('T') : QLatin1Char('F'));
    d.setLetter(card::ObjectDescriptor::kKind, kind);
    return d;
}

// A card with every kind of slot, blank slots between and after them, and a last slot in use.
card::Card sampleCard()
{
    card::Card c;
    c.format = QStringLiteral("PC01");
    c[1] = {descriptorOf(QLatin1Char('D'), 1), QStringLiteral("In loving memory  ")};
    c[2] = {descriptorOf(QLatin1Char('R'), 2), QStringLiteral("{\\rtf1\\ansi Rest in peace\\par}")};
    c[3] = {descriptorOf(QLatin1Char('I'), 3), QStringLiteral("c:\\cards\\dove.bmp")};
    c[5] = {descriptorOf(QLatin1Char('I'), 5, true), QStringLiteral("frame-oval.bmp")};
    c[6] = {descriptorOf(QLatin1Char('D'), 6), QString()}; // an object with no text yet
    c[42] = {descriptorOf(QLatin1Char('D'), 42), QStringLiteral("Caf\u00e9 \u00e0 l'aube")};
    return c;
}

// A layout table in the folder with one record per name (format PC01), each holding
// the sample card, and its Save stamp from the moment given.
void makeLayouts(const DataFolder &folder, const QStringList &names)
{
    LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
    LAYOUTS server;
    LayoutStore store(server);
    for (const QString &name : names) {
        QVERIFY(server.APPEND());
        store.setKey(QStringLiteral("PC01"), name);
        store.save(sampleCard(), QDateTime(QDate(2025, 11, 2), QTime(8, 30, 0)));
    }
    server.CLOSE();
}

QByteArray rawField(const QString &table, uint32_t recno, const QString &field)
{
    DbfTable t;
    t.open(table, DbfTable::OpenOptions{false, true});
    QByteArray rec;
    t.readRecord(recno, rec);
    const QByteArray raw = t.rawField(rec, t.fieldIndex(field));
    t.close();
    return raw;
}

} // namespace

class TestLayoutStore : public QObject
{
    Q_OBJECT

private slots:
    // A card comes back as it went in, through a server of its own: descriptors cut or
    // padded to 80 columns, contents as they were (a picture's file name trimmed), blank
    // slots blank. Writing over a card that had more objects clears what is gone.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("new record") << false;
        QTest::newRow("over a fuller card") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, overwrite);
        DataFolder folder;
        BoxScript boxes;
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));

        card::Card card = sampleCard();
        card[3].content = QStringLiteral("  c:\\cards\\dove.bmp   "); // read back trimmed
        card[4].descriptor = card::ObjectDescriptor(descriptorOf(QLatin1Char('R'), 4).text() + QStringLiteral("beyond 80"));
        card[4].content = QStringLiteral("{\\rtf1 short}");
        card::Card expected = card;
        expected[3].content = QStringLiteral("c:\\cards\\dove.bmp");
        QCOMPARE(expected[4].descriptor.text().size(), 80);

        {
            LAYOUTS server;
            LayoutStore store(server);
            QVERIFY(server.APPEND());
            store.setKey(QStringLiteral("PC01"), QStringLiteral("Memorial"));
            if (overwrite) {
                card::Card fuller = sampleCard();
                for (int n = 7; n <= 41; ++n)
                    fuller[n] = {descriptorOf(QLatin1Char('D'), n), QStringLiteral("text %1").arg(n)};
                store.save(fuller);
                QVERIFY(server.GOTOP());
            }
            store.save(card);
            server.CLOSE();
        }

        LAYOUTS reader;
        LayoutStore store(reader);
        QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("  Memorial ")));
        QCOMPARE(reader.RECCOUNT(), 1u);
        const card::Card back = store.load();
        QCOMPARE(back.format, QStringLiteral("PC01"));
        for (int n = 1; n <= card::Card::kSlots; ++n) {
            QCOMPARE(back[n].descriptor.text(), expected[n].descriptor.text());
            QCOMPARE(back[n].content, expected[n].content);
        }
        reader.CLOSE();

        // Field widths as every other reader of the table finds them.
        const QString table = folder.path(QStringLiteral("layout.dbf"));
        QCOMPARE(rawField(table, 1, QStringLiteral("OB42")), platform::toCp1252(expected[42].descriptor.text()));
        QCOMPARE(rawField(table, 1, QStringLiteral("OB7")), QByteArray(80, ' '));
        QCOMPARE(rawField(table, 1, QStringLiteral("OT7")), QByteArray(10, ' ')); // no memo block
        QCOMPARE(rawField(table, 1, QStringLiteral("OT6")), QByteArray(10, ' '));
        QCOMPARE(rawField(table, 1, QStringLiteral("LODE")), QByteArray("Memorial").leftJustified(40, ' '));
    }

    // A layout whose memo cannot be read gives no card, not half of one, and says the
    // table is damaged.
    void damagedMemoGivesNoCard_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("first slot") << "OT1";
        QTest::newRow("a middle slot") << "OT5";
        QTest::newRow("last slot") << "OT42";
    }
    void damagedMemoGivesNoCard()
    {
        QFETCH(QString, field);
        DataFolder folder;
        BoxScript boxes;
        makeLayouts(folder, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
        testsupport::damageMemo(folder.path(QStringLiteral("layout.dbf")), 1, field);

        LAYOUTS server;
        LayoutStore store(server);
        QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        std::optional<card::Card> loaded;
        try {
            loaded = store.load();
            QFAIL("a damaged memo was read");
        } catch (const platform::ERROR &e) {
            QCOMPARE(tableFault(e), TableFault::Damaged);
        }
        QVERIFY(!loaded);
        // The other layouts of the table still open.
        QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("Beta")));
        QVERIFY(store.load()[42] == sampleCard()[42]);
        server.CLOSE();
    }

    // The Save stamp is the moment's, on the 24-hour clock, and is written with the card.
    void saveStamp()
    {
        DataFolder folder;
        BoxScript boxes;
        makeLayouts(folder, {QStringLiteral("Alpha")});
        {
            LAYOUTS server;
            LayoutStore store(server);
            QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("Alpha")));
            QVERIFY(server.RLOCK(server.RECNO()));
            store.save(store.load(), QDateTime(QDate(2026, 3, 4), QTime(17, 5, 9)));
            server.CLOSE();
        }
        const QString table = folder.path(QStringLiteral("layout.dbf"));
        QCOMPARE(rawField(table, 1, QStringLiteral("DSTAMP")), QByteArray("20260304"));
        QCOMPARE(rawField(table, 1, QStringLiteral("TSTAMP")), QByteArray("17:05:09"));
    }

    // A table without a field the store writes is refused before anything changes, also
    // in the server's buffer: closing the server writes nothing either.
    void tableMissingFieldRefused_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("a descriptor") << "OB17";
        QTest::newRow("the last content") << "OT42";
        QTest::newRow("the stamp's time") << "TSTAMP";
        QTest::newRow("the name") << "LODE";
    }
    void tableMissingFieldRefused()
    {
        QFETCH(QString, missing);
        DataFolder folder;
        BoxScript boxes;
        const QString table = folder.path(QStringLiteral("layout.dbf"));
        std::vector<FieldDef> defs;
        for (const auto &e : LAYOUTS::fieldDescription())
            if (e.name != missing)
                defs.push_back({e.name, e.spec->type(), e.spec->length(), e.spec->decimals(), 0});
        DbfTable::create(table, defs);
        {
            WorkArea a;
            a.open(table, false, false);
            a.append();
            a.fieldPut(u"FOID", QStringLiteral("PC01"));
            a.close();
        }
        const auto before = testsupport::folderFiles(folder.dir.path());

        std::optional<LAYOUTS> opened;
        {
            // The field the table lacks cannot be bound; with that failure taken as a
            // plain one the table opens without it.
            testsupport::ErrorLog log;
            opened.emplace();
        }
        LAYOUTS &server = *opened;
        QVERIFY(server.isOpen());
        LayoutStore store(server);
        QVERIFY(server.GOTOP());
        QVERIFY(server.RLOCK(1));
        try {
            store.save(sampleCard());
            QFAIL("a table without the field took the card");
        } catch (const platform::ERROR &e) {
            QCOMPARE(e.GENCODE, uint32_t(platform::EG_CORRUPTION));
            QVERIFY2(e.DESCRIPTION.contains(missing), qPrintable(e.DESCRIPTION));
        }
        server.CLOSE();
        QVERIFY(testsupport::folderFiles(folder.dir.path()) == before);
    }

    // Another server renames or deletes the layout after this one found it: once the
    // record is locked (and so read afresh) the store no longer stands on that layout,
    // and a new search finds what the table holds now.
    void recordChangedBetweenLocateAndSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("renamed") << "renamed";
        QTest::newRow("deleted") << "deleted";
    }
    void recordChangedBetweenLocateAndSave()
    {
        QFETCH(QString, change);
        DataFolder folder;
        BoxScript boxes;
        makeLayouts(folder, {QStringLiteral("Alpha"), QStringLiteral("Beta")});

        LAYOUTS mine;
        LayoutStore store(mine);
        QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        const uint32_t recno = mine.RECNO();
        {
            LAYOUTS other;
            LayoutStore theirs(other);
            QVERIFY(theirs.locate(QStringLiteral("PC01"), QStringLiteral("Alpha")));
            QVERIFY(other.RLOCK(other.RECNO()));
            if (change == QLatin1String("renamed"))
                theirs.setKey(QStringLiteral("PC01"), QStringLiteral("Gamma"));
            else
                QVERIFY(other.DELETE());
            QVERIFY(other.COMMIT());
            other.CLOSE();
        }

        QVERIFY(mine.RLOCK(recno));
        QVERIFY(!store.standsOn(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QVERIFY(!store.locate(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        QCOMPARE(store.locate(QStringLiteral("PC01"), QStringLiteral("Gamma")), change == QLatin1String("renamed"));
        QVERIFY(store.locate(QStringLiteral("PC01"), QStringLiteral("Beta")));
        QVERIFY(store.standsOn(QStringLiteral("PC01"), QStringLiteral("Beta")));
        mine.CLOSE();
    }

    // A new card whose commit wrote the record and then failed to flush the memo file is
    // saved (the record holds it), and so told, also where another workstation appended
    // a card after this one's append began: the new card's record is the one the table
    // gave it, not the number it was to have. The card appended meanwhile is untouched.
    void newCardSavedWhileAnotherAppendsAndTheFlushFails()
    {
        DataFolder folder;
        testsupport::ErrorLog errors;
        makeLayouts(folder, {QStringLiteral("Alpha")});
        const QDateTime moment(QDate(2026, 1, 5), QTime(9, 15, 0));
        card::Card mineCard = sampleCard();
        mineCard[1].content = QStringLiteral("Mine to keep");

        LAYOUTS mine;
        LayoutStore store(mine);
        QVERIFY(mine.APPEND());
        QCOMPARE(mine.RECNO(), 2u);
        store.setKey(QStringLiteral("PC01"), QStringLiteral("Mine"));
        {
            LAYOUTS other;
            LayoutStore theirs(other);
            QVERIFY(other.APPEND());
            theirs.setKey(QStringLiteral("PC01"), QStringLiteral("Theirs"));
            QVERIFY(!theirs.save(sampleCard(), moment));
            QCOMPARE(other.RECNO(), 2u);
            other.CLOSE();
        }
        std::optional<platform::ERROR> unconfirmed;
        {
            const platform::ScopedHook<platform::db::DbFile::FaultHook> failFlush(
                platform::db::DbFile::faultHook(), [](platform::db::DbFile::Step step, const QString &path) {
                    return step == platform::db::DbFile::Step::Sync && path.endsWith(QLatin1String("layout.dbt"), Qt::CaseInsensitive)
                               ? platform::db::DbFile::Fault::IoError
                               : platform::db::DbFile::Fault::None;
                });
            unconfirmed = store.save(mineCard, moment);
        }
        QVERIFY2(unconfirmed.has_value(), "the flush did not fail");
        QCOMPARE(mine.RECNO(), 3u);
        mine.CLOSE();

        LAYOUTS reader;
        LayoutStore check(reader);
        QVERIFY(check.locate(QStringLiteral("PC01"), QStringLiteral("Mine")));
        QCOMPARE(reader.RECNO(), 3u);
        QCOMPARE(check.load()[1].content, QStringLiteral("Mine to keep"));
        QVERIFY(check.locate(QStringLiteral("PC01"), QStringLiteral("Theirs")));
        QCOMPARE(reader.RECNO(), 2u);
        QCOMPARE(check.load()[1].content, sampleCard()[1].content);
        QCOMPARE(reader.RECCOUNT(), 3u);
        reader.CLOSE();
    }
};

QTEST_MAIN(TestLayoutStore)
#include "test_layoutstore.moc"
