// Browse windows of table files: files handed to the shell (DROP) and chosen in the
// file-open dialog (FILEOPEN, also through the unused second menu) open one window per
// table, read-only unless asked otherwise; other files and damaged tables are refused
// with a message and no window; the form shows the records and moves through them; the
// window's own menu runs the shell's commands; printing writes the form; closing the
// window leaves the child list and closes its table.
#include "cardprint/PrinterSettings.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Commands.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/BrowseWindow.h"
#include "shell/ShellWindow.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace shell;
using platform::db::DbfTable;
using platform::db::FieldDef;

namespace {

// A table of three records with a field of each kind.
void makeTable(const QString &path)
{
    // NOTE is a memo field, so its text lives in a second file with the table's base name and the
    // ending .dbt. Tests that rename or damage a table have to handle that file as well.
    DbfTable::create(path, {FieldDef{QStringLiteral("NAME"), 'C', 20}, FieldDef{QStringLiteral("COUNT"), 'N', 5},
                            FieldDef{QStringLiteral("DONE"), 'L', 1}, FieldDef{QStringLiteral("NOTE"), 'M', 10}});
    platform::db::WorkArea a;
    a.open(path, false, false);
    const char *names[] = {"rose", "lily", "fern"};
    // Gives rose 1 and false, lily 2 and true, fern 3 and false. formShowsRecordsAndMoves relies
    // on this order and on lily being the one record with DONE set.
    for (int i = 0; i < 3; ++i) {
        a.append();
        a.fieldPut(u"NAME", QString::fromLatin1(names[i]));
        a.fieldPut(u"COUNT", i + 1);
        a.fieldPut(u"DONE", i == 1);
        a.fieldPut(u"NOTE", QStringLiteral("note of ") + QString::fromLatin1(names[i]));
    }
    // Closed before returning, because the callers go on to rename, damage or reopen the files.
    a.close();
}

// Finds the windows as Qt descendants of the shell, at any depth. This is independent of
// ACHILDWINDOWS, so a test can check the shell's own list against it.
QList<STDDATAWINDOW *> browsersOf(STANDARDSHELLWINDOW &shell) { return shell.findChildren<STDDATAWINDOW *>(); }

// What the form displays for a field, found by object name: the form's widgets carry the field
// names. Memo fields are shown in a multi-line editor, the other kinds in a line edit.
QString shown(STDDATAWINDOW &w, const QString &field)
{
    // Trimmed because table fields have a fixed width: "rose" sits in 20 characters and the count
    // in 5.
    if (auto *edit = w.findChild<QLineEdit *>(field))
        return edit->text().trimmed();
    if (auto *memo = w.findChild<QPlainTextEdit *>(field))
        return memo->toPlainText();
    // A missing widget gives a text that no field holds, so the comparison fails with a readable
    // value.
    return QStringLiteral("<none>");
}

} // namespace

class TestBrowseWindow : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

private slots:
    // Qt Test runs this once before the other slots, and runs none of them if it fails.
    void initTestCase()
    {
        QVERIFY(fixture_.useOwnFolder());
    }

    // Three paths go in with one call and meet three fates: the table opens, the text file is
    // refused with a message, and the file that does not exist yields neither a window nor a
    // message.
    void dropOpensTablesAndRefusesOthers()
    {
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        const QString text = files.filePath(QStringLiteral("notes.txt"));
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly) && t.write("hello") == 5);
        t.close();
        testsupport::BoxScript boxes;
        auto shell = fixture_.window();

        shell->DROP({table, text, files.filePath(QStringLiteral("gone.dbf"))});

        const QList<STDDATAWINDOW *> windows = browsersOf(*shell);
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows[0]->windowTitle(), QStringLiteral("Browse Database: ") + table);
        QVERIFY(!windows[0]->windowIcon().isNull());
        // The shell's own list has to agree with the object tree: one entry, and the same window.
        QCOMPARE(shell->ACHILDWINDOWS.size(), size_t(1));
        QCOMPARE(shell->ACHILDWINDOWS[0].data(), windows[0]);
        // Dropped tables open read-only.
        QVERIFY(windows[0]->server()->area().table().isReadOnly());
        // Compares the whole list of captions, so a second box, for instance one about gone.dbf,
        // would fail here.
        QCOMPARE(boxes.captions(), QStringList{"File Open Error"});
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Cannot open ") + text + QStringLiteral(" - Not a DBF file"));
        QCOMPARE(boxes.boxes[0].type, 0u);
    }

    void extensionInAnyCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("lower") << "a.dbf" << true;
        QTest::newRow("upper") << "B.DBF" << true;
        QTest::newRow("mixed") << "c.DbF" << true;
        // The whole name is "dbf" without a dot, so looking only at the last three letters would
        // wrongly accept it.
        QTest::newRow("no extension") << "dbf" << false;
        QTest::newRow("other extension") << "d.txt" << false;
    }
    // The file is a sound table in every row and only its name differs, so the outcome depends on
    // the extension alone: a real table called d.txt is still refused.
    void extensionInAnyCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QTemporaryDir files;
        const QString path = files.filePath(name);
        makeTable(files.filePath(QStringLiteral("source.dbf")));
        QVERIFY(QFile::rename(files.filePath(QStringLiteral("source.dbf")), path));
        // The memo file has to follow its table, or the rows that should open would be refused for
        // a missing memo. B.DBF gets B.dbt and the bare name dbf gets dbf.dbt; the memo's ending
        // stays in lower case whatever the table's is.
        QVERIFY(QFile::rename(files.filePath(QStringLiteral("source.dbt")), QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + ".dbt")));
        testsupport::BoxScript boxes;
        auto shell = fixture_.window();
        shell->DROP({path});
        QCOMPARE(browsersOf(*shell).size(), opens ? 1 : 0);
        QCOMPARE(boxes.boxes.size(), size_t(opens ? 0 : 1));
    }

    void fileOpenChoosesReadOnly_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read-only") << true << false;
        QTest::newRow("read-write") << false << false;
        // The read-only value plays no part here, since a cancelled dialog returns an empty
        // choice.
        QTest::newRow("cancelled") << true << true;
    }
    void fileOpenChoosesReadOnly()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, cancel);
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        testsupport::BoxScript boxes;
        // Stands in for the file-open dialog until the test ends. An empty TableChoice is the
        // user's Cancel; otherwise it carries the path and the state of the read-only option.
        const platform::ScopedHook dialog(tableOpenDialogHook(), [&](QWidget *) {
            return cancel ? TableChoice{} : TableChoice{table, readOnly};
        });
        auto shell = fixture_.window();
        // The unused second menu's "&Open..." reaches the shell's command by name.
        EMPTYSHELLMENU empty;
        QCOMPARE(shell->dispatchCommand(empty.hyperLabel(IDM_EMPTY_FILEOPEN).name()), STANDARDSHELLWINDOW::Dispatch::Shell);
        const QList<STDDATAWINDOW *> windows = browsersOf(*shell);
        QCOMPARE(windows.size(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(windows[0]->server()->area().table().isReadOnly(), readOnly);
        // Cancelling is no error, so no row may raise a message.
        QVERIFY(boxes.boxes.empty());
    }

    void damagedTableOpensNoWindow_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a table") << "garbage";
        QTest::newRow("memo file missing") << "no memo";
        QTest::newRow("memo past the end") << "short memo";
    }
    // Each row spoils a sound table in one way. The shell must refuse it with one message, keep no
    // trace of a window, and leave the table file as it was.
    void damagedTableOpensNoWindow()
    {
        QFETCH(QString, damage);
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        const QString memo = files.filePath(QStringLiteral("plants.dbt"));
        if (damage == QLatin1String("garbage")) {
            QFile f(table);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QByteArray(300, 'x')) == 300);
        } else if (damage == QLatin1String("no memo")) {
            QVERIFY(QFile::remove(memo));
        } else {
            // A dBase memo file begins with a 512-byte header block. Cutting it there keeps the
            // header but drops the notes, while the records still point to them.
            QVERIFY(QFile::resize(memo, 512));
        }
        // Read after the damage and before the drop, so the comparison at the end shows that the
        // attempt to open did not write to the table. Only the .dbf is compared, not the memo
        // file.
        const QByteArray before = [&] {
            QFile f(table);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        testsupport::BoxScript boxes;
        auto shell = fixture_.window();
        shell->DROP({table});
        QVERIFY(browsersOf(*shell).isEmpty());
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QCOMPARE(boxes.captions(), QStringList{"File Open Error"});
        // Only the start of the message is fixed; the text after it is free to vary, and is
        // printed if the check fails.
        QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("Cannot open ") + table + QStringLiteral(" - the file is damaged")),
                 qPrintable(boxes.boxes[0].text));
        QFile f(table);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void formShowsRecordsAndMoves()
    {
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        auto shell = fixture_.window();
        STDDATAWINDOW *w = shell->DOOPENFILE(table);
        QVERIFY(w);
        // Checks that the fields, the memo and the position label all moved together. A failed
        // QCOMPARE leaves only this lambda, so the test records the failure and carries on with
        // the next step.
        const auto at = [&](const char *name, const char *position) {
            QCOMPARE(shown(*w, QStringLiteral("NAME")), QString::fromLatin1(name));
            QCOMPARE(shown(*w, QStringLiteral("NOTE")), QStringLiteral("note of ") + QString::fromLatin1(name));
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("POSITION"))->text(), QString::fromLatin1(position));
        };
        // The buttons are found by object name, so renaming one in the form means changing this
        // test too.
        const auto click = [&](const char *button) { w->findChild<QPushButton *>(QString::fromLatin1(button))->click(); };
        at("rose", "Record 1 of 3");
        QCOMPARE(shown(*w, QStringLiteral("COUNT")), QStringLiteral("1"));
        QCOMPARE(shown(*w, QStringLiteral("DONE")), QStringLiteral(".F."));
        click("PREVIOUS"); // stays on the first
        at("rose", "Record 1 of 3");
        click("NEXT");
        at("lily", "Record 2 of 3");
        QCOMPARE(shown(*w, QStringLiteral("DONE")), QStringLiteral(".T."));
        click("LAST");
        at("fern", "Record 3 of 3");
        click("NEXT"); // stays on the last
        at("fern", "Record 3 of 3");
        click("FIRST");
        at("rose", "Record 1 of 3");
    }

    void closingLeavesTheChildListAndClosesTheTable_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << "close";
        QTest::newRow("FILECLOSE") << "FILECLOSE";
    }
    // Both ways of closing must end alike: the window deleted, the child list empty, the toolbar
    // hidden and the table free for others.
    void closingLeavesTheChildListAndClosesTheTable()
    {
        QFETCH(QString, how);
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        auto shell = fixture_.window();
        // Shown beforehand, so that finding it hidden at the end is the work of the closing.
        shell->showToolbar();
        QPointer<STDDATAWINDOW> w = shell->DOOPENFILE(table);
        QVERIFY(w);
        // Held open: no exclusive open gets in.
        DbfTable exclusive;
        // The same open succeeds at the end of the test. Failing here first proves that it was the
        // window that held the table.
        QVERIFY_THROWS_EXCEPTION(platform::ERROR, exclusive.open(table, DbfTable::OpenOptions{false, false}));
        if (how == QLatin1String("close"))
            shell->mdiArea()->subWindowList().first()->close();
        else
            QVERIFY(platform::runCommand(w.data(), how));
        // Waits with the event loop running, as the window need not be deleted by the time the
        // close call returns. The QPointer turns null once it is gone, and the checks below count
        // on that.
        QTRY_VERIFY(!w);
        QVERIFY(shell->ACHILDWINDOWS.empty());
        QVERIFY(shell->TOOLBAR()->isHidden());
        exclusive.open(table, DbfTable::OpenOptions{false, false});
        QVERIFY(exclusive.isOpen());
    }

    void ownMenuRunsTheShellsCommands()
    {
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        auto shell = fixture_.window();
        QPointer<STDDATAWINDOW> w = shell->DOOPENFILE(table);
        QVERIFY(w && w->menu());
        QVERIFY(w->menu()->item(IDM_RECENT_PLACEHOLDER));
        QCOMPARE(w->menu()->item(IDM_RECENT_PLACEHOLDER)->text(), QStringLiteral("selections"));
        // Exit chosen from the browse window's own menu has to end the shell, and the browse
        // window goes with it.
        w->menu()->item(IDM_FILEEXIT)->trigger();
        QVERIFY(shell->hasEnded());
        QTRY_VERIFY(!w);
    }

    void filePrintWritesTheForm()
    {
        QTemporaryDir files;
        const QString table = files.filePath(QStringLiteral("plants.dbf"));
        makeTable(table);
        auto shell = fixture_.window();
        STDDATAWINDOW *w = shell->DOOPENFILE(table);
        QVERIFY(w);
        const QString pdf = files.filePath(QStringLiteral("out.pdf"));
        // This printer is shared, so its output file name is put back right after the print and
        // does not reach later users.
        QPrinter &printer = card::sharedPrinter();
        const QString oldOutput = printer.outputFileName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        w->FILEPRINT();
        printer.setOutputFileName(oldOutput);
        QFile out(pdf);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // Checks the signature that opens a PDF file and a minimum size, not what the page shows.
        QVERIFY(out.read(4) == "%PDF");
        QVERIFY(out.size() > 1000);
    }
};

// Makes the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBrowseWindow)
#include "test_browsewindow.moc"
