// Work areas, the command layer and the data server over real table files.
#include "platform/db/DbCommands.h"
#include "platform/db/DbServer.h"
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Quit.h"
#include "platform/runtime/Settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace platform;
using namespace platform::db;

namespace {

// Records the errors the command layer raises and answers them "default".
struct ErrorLog
{
    std::vector<ERROR> errors;
    ErrorBlock previous;
    ErrorLog()
    {
        previous = setErrorBlock([this](ERROR &e) {
            errors.push_back(e);
            return Value(false);
        });
    }
    ~ErrorLog() { setErrorBlock(previous); }
};

const std::vector<FieldDef> kLayoutFields = {
    {QStringLiteral("LODE"), 'C', 40, 0, 0},
    {QStringLiteral("FOID"), 'C', 4, 0, 0},
    {QStringLiteral("OB1"), 'C', 80, 0, 0},
    {QStringLiteral("OT1"), 'M', 10, 0, 0},
    {QStringLiteral("DSTAMP"), 'C', 8, 0, 0},
};

void addLayout(WorkArea &a, const QString &name, const QString &foid, const QString &memo, const QString &stamp = QString())
{
    a.append();
    a.fieldPut(u"LODE", name);
    a.fieldPut(u"FOID", foid);
    a.fieldPut(u"OT1", memo);
    a.fieldPut(u"DSTAMP", stamp);
    a.commit();
}

QStringList walkNames(WorkArea &a, bool backwards = false)
{
    QStringList names;
    if (backwards) {
        a.goBottom();
        while (!a.bof()) {
            names << a.fieldGet(u"LODE").toText().trimmed();
            a.skip(-1);
        }
    } else {
        a.goTop();
        while (!a.eof()) {
            names << a.fieldGet(u"LODE").toText().trimmed();
            a.skip(1);
        }
    }
    return names;
}

} // namespace

class TestWorkArea : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString oldDefault;
    bool oldDeleted = false;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        oldDefault = GetDefault();
        SetDefault(dir.path());
        oldDeleted = SetDeleted(true);
    }
    void cleanup()
    {
        DBCLOSEALL();
        SetDefault(oldDefault);
        SetDeleted(oldDeleted);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    void navigationEdges()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        // Empty table: both flags, phantom record after the last.
        QVERIFY(a.eof() && a.bof());
        QCOMPARE(a.recNo(), 1u);
        QCOMPARE(a.fieldGet(u"LODE").toText(), QString(40, QLatin1Char(' ')));

        for (const char *n : {"a", "b", "c", "d"})
            addLayout(a, QString::fromLatin1(n), QStringLiteral("PC01"), QString());
        a.goTo(2);
        a.deleteRecord();
        QCOMPARE(walkNames(a), QStringList({"a", "c", "d"}));
        QCOMPARE(walkNames(a, true), QStringList({"d", "c", "a"}));

        // Off the bottom: end of file on recno 5; one step back is the last record.
        a.goBottom();
        a.skip(1);
        QVERIFY(a.eof());
        QCOMPARE(a.recNo(), 5u);
        a.skip(-1);
        QCOMPARE(a.recNo(), 4u);
        // Off the top: the flag, standing on the first visible record.
        a.goTop();
        a.skip(-1);
        QVERIFY(a.bof() && !a.eof());
        QCOMPARE(a.recNo(), 1u);

        // Deleted records show when the runtime does not hide them; goTo reaches them anyway.
        SetDeleted(false);
        QCOMPARE(walkNames(a), QStringList({"a", "b", "c", "d"}));
        SetDeleted(true);
        a.goTo(2);
        QVERIFY(a.deleted());
        a.recall();
        QCOMPARE(walkNames(a).size(), 4);

        a.setFilter([](WorkArea &w) { return w.fieldGet(u"LODE").toText().trimmed() != QLatin1String("c"); });
        QCOMPARE(walkNames(a), QStringList({"a", "b", "d"}));
        QVERIFY(a.locate([](WorkArea &w) { return w.fieldGet(u"LODE").toText().startsWith(QLatin1Char('d')); }));
        QCOMPARE(a.recNo(), 4u);
        QVERIFY(!a.locate([](WorkArea &w) { return w.fieldGet(u"LODE").toText().startsWith(QLatin1Char('c')); }));
        QVERIFY(a.eof());
    }

    // A change dropped before it was written leaves the record, its memo and the index
    // as they were, however the area moves or closes afterwards.
    void revertDropsPendingChange()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        addLayout(a, QStringLiteral("kept"), QStringLiteral("PC01"), QStringLiteral("memo kept"));
        addLayout(a, QStringLiteral("other"), QStringLiteral("PC01"), QString());
        a.createIndex(path("lname.ntx"), QStringLiteral("LODE"), false);
        a.goTo(1);
        a.fieldPut(u"LODE", QStringLiteral("zz changed"));
        a.fieldPut(u"OT1", QStringLiteral("memo changed"));
        a.revert();
        QCOMPARE(a.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("kept"));
        a.goBottom();
        a.close();
        a.open(path("layout.dbf"), false, false);
        a.setIndex(path("lname.ntx"));
        QCOMPARE(walkNames(a), QStringList({"kept", "other"}));
        a.goTop();
        QCOMPARE(a.fieldGet(u"OT1").toText(), QStringLiteral("memo kept"));
    }

    void indexFollowsEveryChange()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        WorkArea a;
        a.open(path("layout.dbf"), false, false);
        addLayout(a, QStringLiteral("Rose"), QStringLiteral("PC03"), QStringLiteral("m1"));
        addLayout(a, QStringLiteral("Lily"), QStringLiteral("PC01"), QStringLiteral("m2"));
        a.createIndex(path("lname.ntx"), QStringLiteral("LODE+FOID"), false);
        QCOMPARE(a.order(), 1);
        addLayout(a, QStringLiteral("Dove"), QStringLiteral("PC04"), QStringLiteral("m3"));
        addLayout(a, QStringLiteral("Lily"), QStringLiteral("PC03"), QStringLiteral("m4"));
        QCOMPARE(walkNames(a), QStringList({"Dove", "Lily", "Lily", "Rose"}));

        // A key change moves the record in the order.
        QVERIFY(a.seek(QStringLiteral("Rose")));
        a.fieldPut(u"LODE", QStringLiteral("Cross"));
        a.skip(0);
        QCOMPARE(walkNames(a), QStringList({"Cross", "Dove", "Lily", "Lily"}));
        QCOMPARE(walkNames(a, true), QStringList({"Lily", "Lily", "Dove", "Cross"}));

        // Exact key (name padded to 40, then format), partial key, and a miss.
        QVERIFY(a.seek(QStringLiteral("Lily").leftJustified(40) + QStringLiteral("PC03")));
        QCOMPARE(a.fieldGet(u"OT1").toText(), QStringLiteral("m4"));
        QVERIFY(a.seek(QStringLiteral("Li")));
        QCOMPARE(a.fieldGet(u"FOID").toText(), QStringLiteral("PC01"));
        QVERIFY(!a.seek(QStringLiteral("Lz")));
        QVERIFY(a.eof());
        QVERIFY(!a.seek(QStringLiteral("E"), true)); // soft: stands on the next greater key
        QVERIFY(!a.eof());
        QCOMPARE(a.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("Lily"));

        // A deleted record is passed over by seek.
        QVERIFY(a.seek(QStringLiteral("Dove")));
        a.deleteRecord();
        QVERIFY(!a.seek(QStringLiteral("Dove")));

        // The index file reopened on the table gives the same order.
        a.close();
        a.open(path("layout.dbf"), false, false);
        a.setIndex(path("lname.ntx"));
        QCOMPARE(walkNames(a), QStringList({"Cross", "Lily", "Lily"}));
    }

    // The start-up merge of a shipped table into the user's, through the command layer.
    void mergeThroughCommands()
    {
        std::vector<FieldDef> shipped = kLayoutFields;
        shipped.push_back({QStringLiteral("NEWFLD"), 'C', 5, 0, 0});
        DbfTable::create(path("_layout.dbf"), shipped);
        std::vector<FieldDef> old = kLayoutFields;
        old.erase(old.begin() + 4); // no DSTAMP in the old table
        old.push_back({QStringLiteral("GONE"), 'C', 3, 0, 0});
        DbfTable::create(path("layout.dbf"), old);
        {
            WorkArea s;
            s.open(path("_layout.dbf"), false, false);
            addLayout(s, QStringLiteral("Shipped A"), QStringLiteral("PC01"), QStringLiteral("shipped a"), QStringLiteral("20260101"));
            addLayout(s, QStringLiteral("Both"), QStringLiteral("PC01"), QStringLiteral("shipped both"), QStringLiteral("20260101"));
            WorkArea c;
            c.open(path("layout.dbf"), false, false);
            for (auto [n, m] : {std::pair{"Both", "mine both"}, {"Mine", "mine"}, {"Both", "second mine"}, {"Dead", "x"}}) {
                c.append();
                c.fieldPut(u"LODE", QString::fromLatin1(n));
                c.fieldPut(u"FOID", QStringLiteral("PC01"));
                c.fieldPut(u"OT1", QString::fromLatin1(m));
                c.fieldPut(u"GONE", QStringLiteral("g"));
            }
            c.deleteRecord(); // "Dead" is not carried over
        }

        QVERIFY(DBUSEAREA(true, QStringLiteral("DBFNTX"), QStringLiteral("_LAYOUT.DBF"), QStringLiteral("layouts"), false));
        QVERIFY(DBCOPY(QStringLiteral("nustru.dbf")));
        QVERIFY(DBCLOSEALL());
        QVERIFY(DBUSEAREA(true, QStringLiteral("DBFNTX"), QStringLiteral("nustru.dbf"), QStringLiteral("nustru"), false));
        QVERIFY(DBZAP());
        QVERIFY(DBAPP(QStringLiteral("layout.dbf")));
        QVERIFY(DBAPP(QStringLiteral("_layout.dbf")));
        QVERIFY(DBCREATEINDEX(QStringLiteral("lname"), QStringLiteral("nustru->LODE + nustru->FOID"), Value(), true));
        QVERIFY(DBCOPY(QStringLiteral("temp.dbf")));
        QVERIFY(DBCLOSEALL());

        WorkArea t;
        t.open(path("temp.dbf"), false, true);
        QCOMPARE(t.table().fields().size(), shipped.size());
        QStringList rows;
        for (t.goTop(); !t.eof(); t.skip(1))
            rows << t.fieldGet(u"LODE").toText().trimmed() + QLatin1Char('|') + t.fieldGet(u"OT1").toText() + QLatin1Char('|') +
                        t.fieldGet(u"DSTAMP").toText().trimmed();
        QCOMPARE(rows, QStringList({"Both|mine both|", "Mine|mine|", "Shipped A|shipped a|20260101"}));
        QVERIFY(QFile::exists(path("temp.dbt")));
    }

    void sharingBetweenTwoOpens()
    {
        DbfTable::create(path("prayers.dbf"), kLayoutFields);
        {
            WorkArea w;
            w.open(path("prayers.dbf"), false, false);
            addLayout(w, QStringLiteral("One"), QStringLiteral("PC01"), QString());
            addLayout(w, QStringLiteral("Two"), QStringLiteral("PC01"), QString());
        }
        DBSERVER first(QStringLiteral("PRAYERS"), true, false);
        DBSERVER second(QStringLiteral("prayers.dbf"), true, false);
        QVERIFY(first.isOpen() && second.isOpen());

        ErrorLog log;
        // Exclusive open refused while the servers hold it, silently defaulted here.
        QVERIFY(!DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
        QCOMPARE(log.errors.size(), size_t(1));
        QCOMPARE(log.errors[0].GENCODE, uint32_t(EG_OPEN));
        QCOMPARE(log.errors[0].OSCODE, uint32_t(OS_SHARING_VIOLATION));
        QVERIFY(log.errors[0].CANDEFAULT);

        // A change needs the record lock; a second open cannot take it meanwhile.
        QVERIFY(!first.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("X")));
        QCOMPARE(first.STATUS()->GENCODE, uint32_t(EG_UNLOCKED));
        QVERIFY(first.RLOCK());
        QVERIFY(!second.RLOCK());
        QVERIFY(first.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Changed")));
        QVERIFY(first.UNLOCK());
        QVERIFY(second.RLOCK());
        QCOMPARE(second.FIELDGET(QStringLiteral("LODE")).toText().trimmed(), QStringLiteral("Changed"));

        // An append by one is seen by the other.
        QVERIFY(second.APPEND());
        QVERIFY(second.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Three")));
        QVERIFY(second.COMMIT());
        QCOMPARE(first.RECCOUNT(), 3u);
        QVERIFY(first.GOBOTTOM());
        QCOMPARE(first.FIELDGET(QStringLiteral("LODE")).toText().trimmed(), QStringLiteral("Three"));

        first.CLOSE();
        second.CLOSE();
        QVERIFY(DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
    }

    void packAndReindexThroughCommands()
    {
        DbfTable::create(path("prayers.dbf"), kLayoutFields);
        {
            WorkArea w;
            w.open(path("prayers.dbf"), false, false);
            for (int i = 0; i < 30; ++i)
                addLayout(w, QStringLiteral("Prayer %1").arg(29 - i, 2, 10, QLatin1Char('0')), QStringLiteral("PC01"), QStringLiteral("text %1").arg(i));
            w.createIndex(path("prname.ntx"), QStringLiteral("LODE"), false);
            for (w.goTop(); !w.eof(); w.skip(1)) {
                if (w.fieldGet(u"OT1").toText().endsWith(QLatin1Char('0')))
                    w.deleteRecord();
            }
        }
        QVERIFY(DBUSEAREA(false, QStringLiteral("DBFNTX"), QStringLiteral("prayers"), QStringLiteral("prayers"), false));
        QVERIFY(DBGOTOP());
        QVERIFY(DBSETINDEX(QStringLiteral("Prname")));
        QVERIFY(DBPACK());
        QVERIFY(DBREINDEX());
        WorkArea *a = currentArea();
        QVERIFY(a);
        QCOMPARE(a->recCount(), 27u);
        SetDeleted(false);
        QStringList names;
        for (a->goTop(); !a->eof(); a->skip(1)) {
            QVERIFY(!a->deleted());
            QVERIFY(!a->fieldGet(u"OT1").toText().endsWith(QLatin1Char('0')));
            names << a->fieldGet(u"LODE").toText().trimmed();
        }
        QCOMPARE(names.size(), 27);
        QVERIFY(std::is_sorted(names.begin(), names.end()));
        QVERIFY(DBCLOSEAREA());
    }

    // An abort closes every open table, whoever holds it: the pending change is written.
    void abortClosesServersCleanly()
    {
        DbfTable::create(path("layout.dbf"), kLayoutFields);
        DBSERVER s(QStringLiteral("layout"), true, false);
        QVERIFY(s.APPEND());
        QVERIFY(s.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("Pending")));
        closeAllAtQuit();
        QVERIFY(!s.isOpen());
        WorkArea check;
        check.open(path("layout.dbf"), false, true);
        QCOMPARE(check.fieldGet(u"LODE").toText().trimmed(), QStringLiteral("Pending"));
    }

    void unopenedServerFailsSafely()
    {
        ErrorLog log;
        DBSERVER s(QStringLiteral("missing.dbf"), true, false);
        QVERIFY(!s.isOpen());
        QVERIFY(s.STATUS());
        QCOMPARE(s.STATUS()->GENCODE, uint32_t(EG_OPEN));
        QVERIFY(!s.GOTOP());
        QVERIFY(!s.APPEND());
        QVERIFY(!s.FIELDPUT(QStringLiteral("LODE"), QStringLiteral("x")));
        QVERIFY(s.FIELDGET(QStringLiteral("LODE")).isNil());
        QVERIFY(s.EOF_());
        QCOMPARE(s.STATUS()->GENCODE, uint32_t(EG_NOTABLE));
        QVERIFY(!QFile::exists(path("missing.dbf")));

        // With no error block the error reaches the caller.
        setErrorBlock({});
        bool thrown = false;
        try {
            DBUSEAREA(true, QString(), QStringLiteral("missing"), QString(), true);
        } catch (const ERROR &e) {
            thrown = e.GENCODE == EG_OPEN && e.OSCODE == 2;
        }
        QVERIFY(thrown);
    }
};

QTEST_GUILESS_MAIN(TestWorkArea)
#include "test_workarea.moc"
