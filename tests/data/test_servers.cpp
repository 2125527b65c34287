// The layout, format and prayer servers over real tables in a folder of their own.
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/VlPrayers.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Settings.h"
#include "support_seams.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

using namespace platform;
using namespace platform::db;
using namespace data;
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::ErrorLog;

namespace {

// A kind other than LAYOUTS or FORMATS falls through to the prayers, so a misspelt kind in a data
// row would be tested as VLPRAYERS and not be refused. fileOf() and openKind() fall through in the
// same way, which keeps the three in step.
FieldDescList descOf(const QString &kind)
{
    if (kind == QLatin1String("LAYOUTS"))
        return LAYOUTS::fieldDescription();
    if (kind == QLatin1String("FORMATS"))
        return FORMATS::fieldDescription();
    return VLPRAYERS::fieldDescription();
}

QString fileOf(const QString &kind)
{
    if (kind == QLatin1String("LAYOUTS"))
        return QStringLiteral("layout.dbf");
    if (kind == QLatin1String("FORMATS"))
        return QStringLiteral("formats.dbf");
    return QStringLiteral("prayers.dbf");
}

// No argument is passed, so file name, mode and driver come from the server's own defaults. The
// caller owns the server and holds it as a DBSERVER; a cast back to the real class is right only
// for the class this kind selects here.
std::unique_ptr<DBSERVER> openKind(const QString &kind)
{
    if (kind == QLatin1String("LAYOUTS"))
        return std::make_unique<LAYOUTS>();
    if (kind == QLatin1String("FORMATS"))
        return std::make_unique<FORMATS>();
    return std::make_unique<VLPRAYERS>();
}

// A value for each field that tells the fields apart.
Value sampleFor(const FieldDef &f, int i)
{
    switch (f.type) {
    // The remainder keeps the number to two whole digits, which an N6.3 field can still hold: 89
    // takes all six places as 89.000. Values repeat from the 91st column on, where i = 90 gives 0
    // again.
    case 'N': return Value(double(i % 90));
    case 'M': return Value(QStringLiteral("memo of %1").arg(f.name));
    // Cut and filled to the field's width because a character field is read back with its blanks,
    // and the tests compare whole values. LODE in a field of 40 becomes its four letters and 36
    // blanks.
    default: return Value(f.name.left(f.len).leftJustified(f.len));
    }
}

// The title is stored in the form prayerTitle() gives it, the same form in which seekTitle() looks
// for it, so both meet in the index. An empty text gets a one-line RTF group made from the title.
// The work area is left standing on the new record.
void addPrayer(WorkArea &a, const QString &title, const QString &text = QString())
{
    a.append();
    a.fieldPut(u"PRNAME", VLPRAYERS::prayerTitle(title));
    a.fieldPut(u"PRTYP", QStringLiteral("P"));
    a.fieldPut(u"PRTEXT", text.isEmpty() ? QStringLiteral("{\\rtf1 %1}").arg(title) : text);
}

// A prayer table with these titles (in this record order), and prname.ntx when asked.
void makePrayers(const QString &path, const QStringList &titles, const QString &indexPath = QString())
{
    VLPRAYERS::createTable(path);
    WorkArea a;
    a.open(path, false, false);
    for (const QString &t : titles)
        addPrayer(a, t);
    // The index is built once the records are there and then holds them all in title order.
    // Without a path the table gets no index of its own.
    if (!indexPath.isEmpty())
        a.createIndex(indexPath, QStringLiteral("PRNAME"), false);
    a.close();
}

// Links and dots are resolved, so two spellings of one file compare equal. canonicalFilePath()
// gives an empty string for a file that does not exist, and two missing files would compare equal
// too; the tests therefore check isOpen() first.
QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

// Tables are made in a folder of the test's own, opened through the servers, and the results
// compared with what was written. The DataFolder object comes before the servers in a test, so by
// the order of destruction the servers are gone before it. BoxScript gathers message boxes and
// ErrorLog the errors; some tests clear the log before a step whose errors they look at. A
// layout.dbf in the default folder keeps the data folder warning from coming up, which is why
// tests of other tables often make one too.
class TestServers : public QObject
{
    Q_OBJECT

private slots:
    // Three kinds by three column orders give nine rows. The description stays the same while the
    // columns in the file move, so a binding by position would pass only the declared rows.
    void bindsEveryFieldByName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("order");
        for (const char *kind : {"LAYOUTS", "FORMATS", "VLPRAYERS"})
            for (const char *order : {"declared", "reversed", "shuffled"})
                QTest::addRow("%s %s", kind, order) << QString::fromLatin1(kind) << QString::fromLatin1(order);
    }
    void bindsEveryFieldByName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, order);
        DataFolder folder;
        BoxScript boxes;
        const QString path = folder.path(fileOf(kind));
        if (kind != QLatin1String("LAYOUTS")) // the data folder is where layout.dbf is
            LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));

        const FieldDescList desc = descOf(kind);
        if (order == QLatin1String("declared")) {
            // The schema helpers make the table as a test or the upkeep needs it.
            if (kind == QLatin1String("LAYOUTS"))
                LAYOUTS::createTable(path);
            else if (kind == QLatin1String("FORMATS"))
                FORMATS::createTable(path);
            else
                VLPRAYERS::createTable(path);
        } else {
            std::vector<FieldDef> defs;
            for (const auto &e : desc)
                defs.push_back({e.name, e.spec->type(), e.spec->length(), e.spec->decimals(), 0});
            // FSCL is not part of the description, so it is added by hand. It goes in before the
            // reordering and so comes first in the reversed table, where it shifts the declared
            // columns by one position.
            if (kind == QLatin1String("FORMATS"))
                defs.push_back(FORMATS::kFscl);
            // The generator starts from the fixed seed 7, so the shuffled order comes out the same
            // on each run with the same standard library.
            if (order == QLatin1String("reversed"))
                std::reverse(defs.begin(), defs.end());
            else
                std::shuffle(defs.begin(), defs.end(), std::mt19937(7));
            DbfTable::create(path, defs);
        }
        {
            WorkArea w;
            w.open(path, false, false);
            w.append();
            // Samples go in by the column's place in the file, not its place in the description.
            // The check below works out the same place with pos - 1, since FIELDPOS counts from 1.
            const auto &fields = w.table().fields();
            for (size_t i = 0; i < fields.size(); ++i)
                w.fieldPut(fields[i].name, sampleFor(fields[i], int(i)));
        }

        std::unique_ptr<DBSERVER> server = openKind(kind);
        QVERIFY(server->isOpen());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(server->hyperLabel().name(), kind);
        // FCOUNT counts the columns in the file, bound or not: the formats have their 35 declared
        // ones and FSCL, 36 in all.
        QCOMPARE(server->FCOUNT(), int(desc.size()) + (kind == QLatin1String("FORMATS") ? 1 : 0));

        WorkArea &area = server->area();
        for (const auto &entry : desc) {
            const int pos = server->FIELDPOS(entry.name);
            QVERIFY2(pos > 0, qPrintable(entry.name));
            const DATAFIELD *bound = server->dataField(pos);
            QVERIFY2(bound, qPrintable(entry.name));
            QCOMPARE(bound->name(), entry.name);
            // Many fields share a type and length, so the class name is compared as well: column
            // OB42 of the layouts must carry the spec LAYOUTS_OB42 and not that of a neighbour of
            // the same shape.
            QCOMPARE(QString::fromLatin1(bound->spec()->className()), kind + QLatin1Char('_') + entry.name);
            const FieldDef &def = area.table().fields()[size_t(pos - 1)];
            QCOMPARE(bound->spec()->type(), def.type);
            QCOMPARE(bound->spec()->length(), def.len);
            QCOMPARE(server->FIELDGET(entry.name), sampleFor(def, pos - 1));
        }
        if (kind == QLatin1String("FORMATS")) // the undeclared column has no spec
            QVERIFY(!server->dataField(QStringLiteral("FSCL")));
    }

    void fieldSpecsDescribeTheTables_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("shape"); // type, length, decimals
        // A caption is the field name in small letters with a capital at the start of a word, and
        // an underscore becomes a blank: X10UP gives X10up, P_FONT gives P Font. Help contexts put
        // the table name in front, spelled Layouts_, Formats_ or VLPRAYERS_.
        QTest::newRow("layout name") << "LAYOUTS" << "LODE" << "Lode" << "Layouts_LODE" << "C40.0";
        QTest::newRow("last descriptor") << "LAYOUTS" << "OB42" << "Ob42" << "Layouts_OB42" << "C80.0";
        QTest::newRow("first content") << "LAYOUTS" << "OT1" << "Ot1" << "Layouts_OT1" << "M10.0";
        QTest::newRow("layout size") << "LAYOUTS" << "MSIZ" << "Msiz" << "Layouts_MSIZ" << "N6.3";
        QTest::newRow("save time") << "LAYOUTS" << "TSTAMP" << "Tstamp" << "Layouts_TSTAMP" << "C8.0";
        QTest::newRow("last origin") << "FORMATS" << "X10UP" << "X10up" << "Formats_X10UP" << "N6.3";
        QTest::newRow("scale") << "FORMATS" << "SCAL" << "Scal" << "Formats_SCAL" << "N5.2";
        QTest::newRow("canvas width") << "FORMATS" << "SWID" << "Swid" << "Formats_SWID" << "N5.0";
        QTest::newRow("prayer font") << "VLPRAYERS" << "P_FONT" << "P Font" << "VLPRAYERS_P_FONT" << "C51.0";
        QTest::newRow("prayer text") << "VLPRAYERS" << "PRTEXT" << "Prtext" << "VLPRAYERS_PRTEXT" << "M10.0";
    }
    void fieldSpecsDescribeTheTables()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, help);
        QFETCH(QString, shape);
        const FieldDescList desc = descOf(kind);
        // The 42 descriptors OB1 to OB42 and the 42 contents OT1 to OT42 make 84 of the 92 layout
        // fields. The 35 of the formats do not count FSCL, which the table has but the description
        // leaves out.
        QCOMPARE(int(desc.size()), kind == QLatin1String("LAYOUTS") ? 92 : kind == QLatin1String("FORMATS") ? 35 : 6);
        const auto it = std::find_if(desc.begin(), desc.end(), [&](const FieldDescEntry &e) { return e.name == field; });
        QVERIFY(it != desc.end());
        QCOMPARE(it->symbol, field);
        const FIELDSPEC &spec = *it->spec;
        QCOMPARE(spec.hyperLabel().name(), field);
        QCOMPARE(spec.hyperLabel().caption(), caption);
        QCOMPARE(spec.hyperLabel().description(), QString());
        QCOMPARE(spec.hyperLabel().helpContext(), help);
        QCOMPARE(QStringLiteral("%1%2.%3").arg(QLatin1Char(spec.type())).arg(spec.length()).arg(spec.decimals()), shape);
        QCOMPARE(spec.PICTURE(), QString());
        QCOMPARE(spec.MINLENGTH(), -1);
        QVERIFY(!spec.REQUIRED());
        // Every reading makes new specs.
        QVERIFY(descOf(kind).front().spec.get() != desc.front().spec.get());
    }

    void propertiesReachTheirFieldUnchanged()
    {
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        // Columns in another order than declared: the built names reach the same fields.
        FieldDescList desc = LAYOUTS::fieldDescription();
        std::vector<FieldDef> defs;
        for (auto it = desc.rbegin(); it != desc.rend(); ++it)
            defs.push_back({it->name, it->spec->type(), it->spec->length(), it->spec->decimals(), 0});
        DbfTable::create(folder.path(QStringLiteral("layout.dbf")), defs);

        LAYOUTS layouts;
        QVERIFY(layouts.isOpen());
        QVERIFY(layouts.APPEND());
        QVERIFY(layouts.LODE(QStringLiteral("Mother")));
        QVERIFY(layouts.OB7(QStringLiteral("R descriptor")));
        QVERIFY(layouts.OT42(QStringLiteral("{\\rtf1 text}")));
        QVERIFY(layouts.MSIZ(1.5));
        QVERIFY(layouts.COMMIT());
        QVERIFY(layouts.GOTOP());
        // A character field comes back filled to its width, here 12 characters and 68 blanks,
        // while the memo OT42 comes back just as it was written.
        QCOMPARE(layouts.FIELDGET(QStringLiteral("OB7")).toText(), QStringLiteral("R descriptor").leftJustified(80));
        QCOMPARE(layouts.FIELDGET(QStringLiteral("OT42")), Value(QStringLiteral("{\\rtf1 text}")));
        QCOMPARE(layouts.LODE(), layouts.FIELDGET(QStringLiteral("LODE")));
        QCOMPARE(layouts.MSIZ(), Value(1.5));
        // No validation of their own: what the table refuses comes back as its error.
        QVERIFY(layouts.RLOCK());
        QVERIFY(!layouts.XSIZ(QStringLiteral("wide")));
        QCOMPARE(errors.errors.back().GENCODE, uint32_t(EG_DATATYPE));
        QVERIFY(layouts.DSTAMP(QStringLiteral("20240131")));
        QCOMPARE(layouts.DSTAMP(), Value(QStringLiteral("20240131")));
    }

    void fileNameRules_data()
    {
        QTest::addColumn<QString>("argument");   // "<none>": no file name
        QTest::addColumn<bool>("defaultIndex");  // prname.ntx in the default folder
        QTest::addColumn<bool>("subIndex");      // PRNAME.NTX in sub/
        QTest::addColumn<QString>("cdbfpath");   // "<default>": the default folder itself
        QTest::addColumn<QString>("cname");
        QTest::addColumn<QString>("opened");     // relative to the default folder
        QTest::addColumn<int>("order");

        // With order 1 prname.ntx controls the table, with 0 the records come as they were
        // written. An empty CDBFPATH goes with the table named as the server's own file, however
        // the name is cased.
        QTest::newRow("own file") << "<none>" << true << false << "" << "prayers.dbf" << "prayers.dbf" << 1;
        QTest::newRow("own file, no index") << "<none>" << false << false << "" << "prayers.dbf" << "prayers.dbf" << 0;
        QTest::newRow("own file named, other case") << "PRAYERS.DBF" << true << false << "" << "prayers.dbf" << "prayers.dbf" << 1;
        QTest::newRow("own file named, no index") << "Prayers.dbf" << false << false << "" << "prayers.dbf" << "prayers.dbf" << 0;
        QTest::newRow("own file with drive and path") << "<drive>" << true << false << "" << "prayers.dbf" << "prayers.dbf" << 1;
        QTest::newRow("other table, its folder's index") << "sub\\other.dbf" << true << true << "sub/" << "other.dbf" << "sub/other.dbf" << 1;
        // prname.ntx is present in the default folder here and must still not be used: the index
        // is looked for beside the table that is opened, so the order stays 0.
        QTest::newRow("other table, no index there") << "sub\\other.dbf" << true << false << "sub/" << "other.dbf" << "sub/other.dbf" << 0;
        // other.dbf has no index made from it, yet the order is 1: the index is found by its
        // folder and fixed name. It fits because both tables hold the same two titles in the same
        // record order.
        QTest::newRow("bare name of another table") << "other.dbf" << true << false << "<default>" << "other.dbf" << "other.dbf" << 1;
        QTest::newRow("folder only") << "sub\\" << false << true << "sub/" << "prayers.dbf" << "sub/prayers.dbf" << 1;
    }
    void fileNameRules()
    {
        QFETCH(QString, argument);
        QFETCH(bool, defaultIndex);
        QFETCH(bool, subIndex);
        QFETCH(QString, cdbfpath);
        QFETCH(QString, cname);
        QFETCH(QString, opened);
        QFETCH(int, order);
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("sub")));
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        // Zeta is written before Alpha so that the first record shows which order is in control:
        // Alpha through the index, Zeta without it.
        makePrayers(folder.path(QStringLiteral("prayers.dbf")), {QStringLiteral("Zeta"), QStringLiteral("Alpha")},
                    defaultIndex ? folder.path(QStringLiteral("prname.ntx")) : QString());
        makePrayers(folder.path(QStringLiteral("other.dbf")), {QStringLiteral("Zeta"), QStringLiteral("Alpha")});
        // The index in sub/ belongs to the table the row opens there.
        const QString subTable = argument == QLatin1String("sub\\") ? QStringLiteral("sub/prayers.dbf") : QStringLiteral("sub/other.dbf");
        for (const QString &t : {QStringLiteral("sub/other.dbf"), QStringLiteral("sub/prayers.dbf")})
            makePrayers(folder.path(t), {QStringLiteral("Zeta"), QStringLiteral("Alpha")},
                        subIndex && t == subTable ? folder.path(QStringLiteral("sub/PRNAME.NTX")) : QString());

        Value arg;
        if (argument == QLatin1String("<drive>"))
            arg = QStringLiteral("C:") + QString(folder.dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\\Prayers.DBF");
        else if (argument != QLatin1String("<none>"))
            arg = argument;

        VLPRAYERS prayers(arg);
        QVERIFY(prayers.isOpen());
        QVERIFY2(errors.errors.empty(), errors.errors.empty() ? "" : errors.errors.front().what());
        QCOMPARE(prayers.serverState().CDBFPATH, cdbfpath == QLatin1String("<default>") ? GetDefault() : cdbfpath);
        QCOMPARE(prayers.serverState().CNAME.toLower(), cname);
        QCOMPARE(canonical(prayers.fileName()), canonical(folder.path(opened)));
        QCOMPARE(prayers.ORDER(), order);
        // Standing on the first record of the controlling order.
        QCOMPARE(prayers.PRNAME().toText().trimmed(), QLatin1String(order ? "Alpha" : "Zeta"));
    }

    void formatsOpenFromTheDefaultFolder()
    {
        DataFolder folder;
        BoxScript boxes;
        QTemporaryDir network;
        // Layouts and prayers would follow a network folder that holds layout.dbf...
        LAYOUTS::createTable(network.filePath(QStringLiteral("layout.dbf")));
        // A format table is placed in the network folder too. Without it, the check further down
        // could not tell apart a server that looked there first and then went on to the default
        // folder.
        FORMATS::createTable(network.filePath(QStringLiteral("formats.dbf")));
        setNetworkDataFolder(network.path() + QLatin1Char('/'));
        {
            LAYOUTS layouts;
            QVERIFY(layouts.isOpen());
            QCOMPARE(canonical(layouts.fileName()), canonical(network.filePath(QStringLiteral("layout.dbf"))));
            QCOMPARE(layouts.serverState().CDBFPATH, network.path() + QLatin1Char('/'));
        }
        // ...the format table never does.
        FORMATS::createTable(folder.path(QStringLiteral("formats.dbf")));
        {
            FORMATS formats;
            QVERIFY(formats.isOpen());
            QCOMPARE(canonical(formats.fileName()), canonical(folder.path(QStringLiteral("formats.dbf"))));
            // CNAME keeps the server's own spelling with a capital F, while the file found on disk
            // is formats.dbf.
            QCOMPARE(formats.serverState().CNAME, QStringLiteral("Formats.dbf"));
        }
        // A name given is opened as named, from the default folder when it has no folder.
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("sub")));
        FORMATS::createTable(folder.path(QStringLiteral("sub/fmt.dbf")));
        FORMATS named(QStringLiteral("SUB\\FMT.DBF"));
        QVERIFY(named.isOpen());
        QCOMPARE(canonical(named.fileName()), canonical(folder.path(QStringLiteral("sub/fmt.dbf"))));
        QVERIFY(boxes.boxes.empty());
    }

    void openModes()
    {
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        {
            WorkArea w;
            w.open(folder.path(QStringLiteral("layout.dbf")), false, false);
            w.append();
            w.fieldPut(u"LODE", QStringLiteral("First"));
        }

        {
            // Shared, read-write: two users, one record lock at a time.
            LAYOUTS editor(Value(), true, false);
            LAYOUTS picker;
            QVERIFY(editor.isOpen() && picker.isOpen());
            QVERIFY(editor.RLOCK());
            // Both servers stand on record 1, so the second lock is refused while the first is
            // held and granted after UNLOCK(). The picker was open before the change and still
            // reads the new text once it has the lock.
            QVERIFY(!picker.RLOCK());
            QVERIFY(editor.LODE(QStringLiteral("Edited")));
            QVERIFY(editor.UNLOCK());
            QVERIFY(picker.RLOCK());
            QCOMPARE(picker.LODE().toText().trimmed(), QStringLiteral("Edited"));
        }
        {
            // Shared, read-only: reads, refuses every change.
            LAYOUTS list(Value(), true, true);
            QVERIFY(list.isOpen());
            QCOMPARE(list.LODE().toText().trimmed(), QStringLiteral("Edited"));
            QVERIFY(!list.APPEND());
            QCOMPARE(list.STATUS()->GENCODE, uint32_t(EG_READONLY));
            // The lock is granted even here, so the refusal of the write that follows can only
            // come from the read-only mode.
            QVERIFY(list.RLOCK());
            QVERIFY(!list.LODE(QStringLiteral("x")));
            QCOMPARE(list.STATUS()->GENCODE, uint32_t(EG_READONLY));
        }
        {
            // Exclusive: a second open is refused as another workstation's would be.
            LAYOUTS alone(Value(), false);
            QVERIFY(alone.isOpen());
            errors.errors.clear();
            LAYOUTS second;
            QVERIFY(!second.isOpen());
            QCOMPARE(errors.errors.size(), size_t(1));
            QVERIFY(errors.errors[0].isSharingConflict());
            QVERIFY(errors.errors[0].CANDEFAULT);
            QVERIFY(second.STATUS());
        }

        // The format table follows the runtime's exclusive setting...
        FORMATS::createTable(folder.path(QStringLiteral("formats.dbf")));
        {
            WorkArea w;
            w.open(folder.path(QStringLiteral("formats.dbf")), false, false);
            w.append();
            w.fieldPut(u"FOID", QStringLiteral("PC01"));
        }
        // This setting belongs to the whole runtime and takes effect when a format server opens,
        // so it is set before the block and put back before the two shared servers below.
        SetExclusive(true);
        {
            FORMATS formats;
            QVERIFY(formats.isOpen());
            QVERIFY(!*formats.serverState().LSHAREDMODE);
            // ...so the adjustment saver's write needs no lock.
            QVERIFY(formats.locateFormat(QStringLiteral("PC01")));
            // No RLOCK() comes first: an exclusive table takes the write without one. The value is
            // read again after this server has closed, so -3 must have reached the file.
            QVERIFY(formats.XDEV(-3));
            errors.errors.clear();
            FORMATS other;
            QVERIFY(!other.isOpen());
            QVERIFY(errors.errors.at(0).isSharingConflict());
        }
        SetExclusive(false);
        {
            FORMATS one;
            FORMATS two;
            QVERIFY(one.isOpen() && two.isOpen());
            QCOMPARE(two.XDEV(), Value(-3.0));
        }

        // Drivers: the one there is, alone or in a list; anything else does not open.
        LAYOUTS listed(Value(), Value(), Value(), Value(ValueArray{Value(QStringLiteral("dbfntx"))}));
        QVERIFY(listed.isOpen());
        listed.CLOSE();
        errors.errors.clear();
        LAYOUTS cdx(Value(), Value(), Value(), Value(QStringLiteral("DBFCDX")));
        QVERIFY(!cdx.isOpen());
        QCOMPARE(errors.errors.at(0).GENCODE, uint32_t(EG_UNSUPPORTED));
    }

    void prayerIndexOpenedOnlyWhenItExists()
    {
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        // Record order starts with Psalm 23, title order with Angel of God, so the first record
        // tells whether an index controls the table.
        const QStringList titles = {QStringLiteral("Psalm 23"), QStringLiteral("Hail Mary"), QStringLiteral("Angel of God")};
        makePrayers(folder.path(QStringLiteral("prayers.dbf")), titles);

        {
            VLPRAYERS prayers;
            QVERIFY(prayers.isOpen());
            QCOMPARE(prayers.ORDER(), 0);
            QCOMPARE(prayers.PRNAME().toText().trimmed(), QStringLiteral("Psalm 23")); // record order
            QVERIFY(!prayers.seekTitle(QStringLiteral("Psalm 23")));                   // no order to seek in
        }
        QCOMPARE(errors.errors.size(), size_t(1)); // that seek, and nothing before it
        QCOMPARE(errors.errors[0].GENCODE, uint32_t(EG_NOORDER));
        QVERIFY(boxes.boxes.empty());

        // The upkeep builds the index (any case of its name); the next server uses it.
        {
            VLPRAYERS upkeep;
            // The name in capitals creates PRNAME.NTX, which a server looking for prname.ntx must
            // find too. The upkeep server ends with its block, before the next one opens the
            // index.
            QVERIFY(upkeep.CREATEINDEX(QStringLiteral("PRNAME.NTX"), QStringLiteral("PRNAME")));
        }
        errors.errors.clear();
        VLPRAYERS prayers;
        QCOMPARE(prayers.ORDER(), 1);
        QCOMPARE(prayers.PRNAME().toText().trimmed(), QStringLiteral("Angel of God"));
        // Found by the title padded to 30, however the caller spells its blanks.
        QVERIFY(prayers.SEEK(Value(QStringLiteral("Hail Mary").leftJustified(30))));
        QVERIFY(prayers.seekTitle(QStringLiteral("  Psalm 23 ")));
        QCOMPARE(prayers.PRNAME().toText(), QStringLiteral("Psalm 23").leftJustified(30));
        // Seeking the padded title turns Psalm into five letters and 25 blanks, which no key
        // matches; a failed seek leaves the server at the end of the file.
        QVERIFY(!prayers.seekTitle(QStringLiteral("Psalm"))); // a title, not a prefix
        QVERIFY(prayers.EOF_());
        QVERIFY(errors.errors.empty());
        prayers.CLOSE();

        // An index file that does not open leaves the table in record order.
        QFile ntx(folder.path(QStringLiteral("PRNAME.NTX")));
        QVERIFY(ntx.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // NTX files begin with a header page of 1024 bytes. This file has that length but no valid
        // content, so it is present and readable and fails only when it is taken as an index.
        ntx.write(QByteArray(1024, 'x'));
        ntx.close();
        VLPRAYERS damaged;
        QVERIFY(damaged.isOpen());
        QCOMPARE(damaged.ORDER(), 0);
        QCOMPARE(damaged.PRNAME().toText().trimmed(), QStringLiteral("Psalm 23"));
        QVERIFY(!errors.errors.empty()); // the damaged file is reported
    }

    void fsclReadByName()
    {
        DataFolder folder;
        FORMATS::createTable(folder.path(QStringLiteral("formats.dbf")));
        {
            WorkArea w;
            w.open(folder.path(QStringLiteral("formats.dbf")), false, false);
            // The three records become PC01 with 0.5, PC03 with 1.25 and PC03 with 2.5. The double
            // identifier shows that the search stops at record 2 and does not go on to the last
            // match.
            for (const double fscl : {0.5, 1.25, 2.5}) {
                w.append();
                w.fieldPut(u"FOID", QString::fromLatin1(fscl < 1 ? "PC01" : "PC03"));
                w.fieldPut(u"FSCL", Value(fscl));
            }
        }
        SetExclusive(true);
        FORMATS formats;
        QVERIFY(formats.isOpen());
        // The first record whose trimmed identifier matches, found from the top.
        QVERIFY(formats.locateFormat(QStringLiteral(" PC03 ")));
        QCOMPARE(formats.RECNO(), 2u);
        QCOMPARE(formats.FIELDGET(QStringLiteral("FSCL")), Value(1.25));
        QCOMPARE(formats.FIELDGET(QStringLiteral("fscl")), Value(1.25));
        QVERIFY(!formats.locateFormat(QStringLiteral("GM01")));
        QVERIFY(formats.EOF_());
    }

    void warningOncePerStart()
    {
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        makePrayers(folder.path(QStringLiteral("prayers.dbf")), {QStringLiteral("Psalm 23")});

        // layout.dbf missing: every layout and prayer server asks for the data folder.
        LAYOUTS first;
        VLPRAYERS prayers;
        LAYOUTS again;
        // Three servers looked for the folder and one box came up. The mark that the warning was
        // given is shared by them until resetNetPathWarning() clears it.
        QCOMPARE(boxes.boxes.size(), size_t(1));
        const MessageBoxRequest &box = boxes.boxes[0];
        QVERIFY(box.warning);
        QVERIFY(!box.owner);
        QCOMPARE(box.caption, QStringLiteral("Invalid network path"));
        QCOMPARE(box.text, QStringLiteral("No data files could be found, local data files will be used."));
        // Fallen back to the default folder: the prayers open from there, the layouts fail.
        QVERIFY(prayers.isOpen());
        QCOMPARE(prayers.serverState().CDBFPATH, GetDefault());
        QVERIFY(!first.isOpen() && !again.isOpen());
        QCOMPARE(errors.errors.size(), size_t(2));

        // A new start warns again; with layout.dbf in place nothing is said.
        resetNetPathWarning();
        QCOMPARE(_GETNETPATH(), GetDefault());
        QCOMPARE(boxes.boxes.size(), size_t(2));
        resetNetPathWarning();
        // The warning is armed again before the file is made, so the count that stays at two shows
        // that the file keeps it quiet and not an earlier warning. The other case of the name is
        // enough. An empty path from _GETNETPATH() then stands for the default folder.
        LAYOUTS::createTable(folder.path(QStringLiteral("Layout.DBF")));
        QCOMPARE(_GETNETPATH(), QString());
        LAYOUTS present;
        QVERIFY(present.isOpen());
        QCOMPARE(present.serverState().CDBFPATH, QString());
        QCOMPARE(boxes.boxes.size(), size_t(2));
    }

    void unopenedServerFailsSafely_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("layouts") << "LAYOUTS";
        QTest::newRow("formats") << "FORMATS";
        QTest::newRow("prayers") << "VLPRAYERS";
    }
    void unopenedServerFailsSafely()
    {
        QFETCH(QString, kind);
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        // The other kinds get a layout.dbf so that their own missing table is the only thing
        // wrong; for the layouts its absence is the case under test.
        if (kind != QLatin1String("LAYOUTS"))
            LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        const QStringList before = folder.files();

        std::unique_ptr<DBSERVER> server = openKind(kind);
        QVERIFY(!server->isOpen());
        QVERIFY(server->STATUS());
        // EG_OPEN comes from the constructor's attempt. From the first operation after it the
        // status is EG_NOTABLE, and the last loop lets no other code into the log.
        QCOMPARE(server->STATUS()->GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(server->hyperLabel().name(), kind); // still labelled, nothing bound
        QCOMPARE(server->FCOUNT(), 0);
        QVERIFY(!server->dataField(1));

        // Every later operation fails with an error and touches nothing.
        QVERIFY(server->FIELDGET(QStringLiteral("FOID")).isNil());
        QCOMPARE(server->STATUS()->GENCODE, uint32_t(EG_NOTABLE));
        QVERIFY(!server->FIELDPUT(QStringLiteral("FOID"), QStringLiteral("PC01")));
        QVERIFY(!server->APPEND());
        QVERIFY(!server->GOTOP());
        QVERIFY(!server->SKIP(1));
        QVERIFY(!server->RLOCK());
        QVERIFY(!server->SEEK(Value(QStringLiteral("x"))));
        QVERIFY(!server->LOCATE([](WorkArea &) { return true; }));
        QVERIFY(!server->CREATEINDEX(QStringLiteral("prname"), QStringLiteral("PRNAME")));
        QVERIFY(!server->SETINDEX(QStringLiteral("prname")));
        QVERIFY(!server->COMMIT());
        QVERIFY(!server->PACK());
        QVERIFY(!server->SETDATAFIELD(1, DATAFIELD(QStringLiteral("FOID"), std::make_unique<FORMATS_FOID>())));
        // With no table the server is at both ends at once and the record number is 0, so a loop
        // that runs until EOF_() ends straight away.
        QVERIFY(server->EOF_() && server->BOF());
        QCOMPARE(server->RECNO(), 0u);
        QCOMPARE(server->STATUS()->GENCODE, uint32_t(EG_NOTABLE));
        QVERIFY(server->CLOSE());
        if (kind == QLatin1String("LAYOUTS")) {
            auto &layouts = static_cast<LAYOUTS &>(*server);
            QVERIFY(layouts.OB12().isNil());
            QVERIFY(!layouts.OT3(QStringLiteral("text")));
            QVERIFY(!layouts.locateLayout(QStringLiteral("PC01"), QStringLiteral("x")));
        } else if (kind == QLatin1String("VLPRAYERS")) {
            auto &prayers = static_cast<VLPRAYERS &>(*server);
            QVERIFY(!prayers.seekTitle(QStringLiteral("Psalm 23")));
            QVERIFY(!prayers.P_FONT(QStringLiteral("!")));
        }
        QCOMPARE(folder.files(), before);
        for (const ERROR &e : errors.errors)
            QVERIFY(e.GENCODE == EG_OPEN || e.GENCODE == EG_NOTABLE);
    }

    void truncatedAlikeOnWriteAndSearch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughProperty"); // written as given, the field cuts it
        // This text has 51 characters. Its first 40 end with the blank after "and", so the row of
        // exactly 40 also covers a name that closes with a blank.
        const QString long45 = QStringLiteral("In Loving Memory of Our Dear Mother and Grandmother");
        QTest::newRow("layout name over 40") << long45 << true;
        // Written raw, the field would keep the three leading blanks and only 37 characters of the
        // text, so this row stores layoutName() of it instead.
        QTest::newRow("over 40 with outer blanks") << (QStringLiteral("   ") + long45 + QStringLiteral("  ")) << false;
        // U+1F54A takes two UTF-16 units, and neither it nor the Hebrew letter is in windows-1252.
        // Cutting to length and replacing such characters must therefore give the same 40 on the
        // way in and in the search.
        QTest::newRow("over 40, characters the table lacks")
            << (QStringLiteral("\U0001F54A\u05e9 ") + long45) << true;
        QTest::newRow("exactly 40") << long45.left(40) << true;
        QTest::newRow("accented") << QStringLiteral("Requiem æternam for Zoë and René, née Müller-Lüdenscheidt") << true;
    }
    void truncatedAlikeOnWriteAndSearch()
    {
        QFETCH(QString, name);
        QFETCH(bool, throughProperty);
        DataFolder folder;
        BoxScript boxes;
        LAYOUTS::createTable(folder.path(QStringLiteral("layout.dbf")));
        makePrayers(folder.path(QStringLiteral("prayers.dbf")), {QStringLiteral("Psalm 23")}, folder.path(QStringLiteral("prname.ntx")));

        {
            LAYOUTS layouts;
            QVERIFY(layouts.APPEND());
            QVERIFY(layouts.FOID(QStringLiteral("PC01")));
            QVERIFY(layouts.LODE(Value(throughProperty ? name : LAYOUTS::layoutName(name))));
            QVERIFY(layouts.APPEND()); // another layout after it
            QVERIFY(layouts.FOID(QStringLiteral("PC01")));
            QVERIFY(layouts.LODE(QStringLiteral("Other")));
            QVERIFY(layouts.COMMIT());
        }
        LAYOUTS layouts;
        QVERIFY(layouts.locateLayout(QStringLiteral("PC01"), name));
        QCOMPARE(layouts.RECNO(), 1u);
        // What the list shows, searched again, finds the same record.
        QVERIFY(layouts.locateLayout(QStringLiteral(" PC01"), layouts.LODE().toText()));
        QCOMPARE(layouts.RECNO(), 1u);
        QCOMPARE(LAYOUTS::layoutName(name).size(), 40);

        // The same rule for a prayer title: written and sought as prayerTitle().
        VLPRAYERS prayers;
        QVERIFY(prayers.APPEND());
        QVERIFY(prayers.PRNAME(VLPRAYERS::prayerTitle(name)));
        QVERIFY(prayers.COMMIT());
        // The server is moved to record 1 first. Without this step it would still stand on the
        // appended record 2, and a search that did nothing could look successful.
        QVERIFY(prayers.seekTitle(QStringLiteral("Psalm 23")));
        QVERIFY(prayers.seekTitle(name));
        QCOMPARE(prayers.RECNO(), 2u);
        QVERIFY(prayers.seekTitle(prayers.PRNAME().toText()));
        QCOMPARE(prayers.RECNO(), 2u);
        // In windows-1252 a character takes one byte, so 30 after the round trip means that the
        // title fills the 30 places of PRNAME exactly.
        QCOMPARE(fromCp1252(toCp1252(VLPRAYERS::prayerTitle(name))).size(), 30);
    }
};

// Runs on a QCoreApplication, so no display is needed. The test class with Q_OBJECT is declared in
// this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestServers)
#include "test_servers.moc"
