// Command tables: a window's rows answer before its Qt methods, a row that is off runs
// nothing, names compare without case, a later row of a name replaces the earlier in its
// place, and a handler may change the table it runs from.
#include "platform/gui/CommandTable.h"

#include <QObject>
#include <QtTest>

using namespace platform::gui;

namespace {

class Window : public QObject, public CommandSource
{
    Q_OBJECT
public:
    CommandTable table;
    QStringList ran;
    const CommandTable &commandTable() const override { return table; }
    Q_INVOKABLE void SAVE() { ran << QStringLiteral("method SAVE"); }
    Q_INVOKABLE void CLOSE() { ran << QStringLiteral("method CLOSE"); }
};

class Plain : public QObject
{
    Q_OBJECT
public:
    QStringList ran;
    Q_INVOKABLE void OPENEDIT() { ran << QStringLiteral("OPENEDIT"); }
};

} // namespace

class TestCommandTable : public QObject
{
    Q_OBJECT
private slots:
    void rowsBeforeMethods()
    {
        Window w;
        w.table.add(QStringLiteral("SAVE"), [&w] { w.ran << QStringLiteral("row SAVE"); });
        QVERIFY(runCommand(&w, QStringLiteral("save")));
        QVERIFY(runCommand(&w, QStringLiteral("CLOSE"))); // no row: the method
        QVERIFY(!runCommand(&w, QStringLiteral("PRINTIT")));
        QVERIFY(!hasCommand(&w, QString()));
        // A row that is off runs nothing, nor the method of its name in its stead.
        Command off;
        off.name = QStringLiteral("CLOSE");
        off.handler = [&w] { w.ran << QStringLiteral("row CLOSE"); };
        off.enabled = [] { return false; };
        w.table.add(off);
        QVERIFY(hasCommand(&w, QStringLiteral("CLOSE")));
        QVERIFY(!runCommand(&w, QStringLiteral("CLOSE")));
        QCOMPARE(w.ran, QStringList({QStringLiteral("row SAVE"), QStringLiteral("method CLOSE")}));

        Plain p;
        QVERIFY(hasCommand(&p, QStringLiteral("OPENEDIT")));
        QVERIFY(runCommand(&p, QStringLiteral("OPENEDIT")));
        QVERIFY(!runCommand(nullptr, QStringLiteral("OPENEDIT")));
        QCOMPARE(p.ran.size(), 1);
    }

    void replacementAndState()
    {
        CommandTable t;
        bool on = false;
        const auto row = [](const char *name, int id, const char *label = "") {
            Command c;
            c.name = QString::fromLatin1(name);
            c.id = id;
            c.label = QString::fromLatin1(label);
            return c;
        };
        t.add(row("A", 1, "&A"));
        t.add(row("B", 2));
        Command b = row("b", 3);
        b.enabled = [&on] { return on; };
        b.checked = [&on] { return on; };
        int runs = 0;
        b.handler = [&runs] { ++runs; };
        t.add(b);
        QCOMPARE(t.rows().size(), size_t(2));
        QCOMPARE(t.rows()[1].id, 3); // replaced in its place
        QVERIFY(!t.findId(2));
        QCOMPARE(t.findId(1)->label, QStringLiteral("&A"));
        QVERIFY(!t.findId(0));
        QVERIFY(t.isEnabled(QStringLiteral("A")));
        QVERIFY(!t.isChecked(QStringLiteral("A")));
        QVERIFY(!t.isEnabled(QStringLiteral("B")));
        QVERIFY(!t.run(QStringLiteral("B"))); // off: a key or menu item runs nothing
        QCOMPARE(runs, 0);
        on = true;
        QVERIFY(t.isEnabled(QStringLiteral("B")) && t.isChecked(QStringLiteral("B")));
        QVERIFY(t.run(QStringLiteral("B")));
        QVERIFY(!t.run(QStringLiteral("A"))); // no handler
        QVERIFY(!t.isEnabled(QStringLiteral("Z")));
        QCOMPARE(runs, 1);
    }

    void handlerChangesItsTable()
    {
        CommandTable t;
        int runs = 0;
        t.add(QStringLiteral("GROW"), [&] {
            ++runs;
            for (int i = 0; i < 100; ++i) // moves the rows' storage
                t.add(QStringLiteral("ROW%1").arg(i), [] {});
            t.add(QStringLiteral("GROW"), [] {});
        });
        QVERIFY(t.run(QStringLiteral("GROW")));
        QCOMPARE(runs, 1);
        QCOMPARE(t.rows().size(), size_t(101));
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "test_commandtable.moc"
