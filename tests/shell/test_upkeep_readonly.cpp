// A data folder the user may only read: the real shell starts in it under the program's
// own error handler, reads what it can, changes nothing, says once that changes cannot
// be saved, and its Recent selections open their layouts view-only. The preferences
// are read through a read-only open only where write access is refused; a table held
// elsewhere still keeps them out.
#include "card/ObjectDescriptor.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "editor/LayoutLoading.h"
#include "editor/Velloras.h"
#include "prayers/PrayerSelection.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/StartupUpkeep.h"
#include "shell/upkeep/TableWork.h"
#include "support_program.h"
#include "support_upgrade.h"
#include "support_user.h"
#include "TestTables.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

#include <optional>
#include <unistd.h>

using namespace upkeeptest;
using namespace shell::upkeep;
using testsupport::ReadOnlyFolder;

Q_DECLARE_METATYPE(shell::upkeep::Preferences)
Q_DECLARE_METATYPE(testsupport::ReadOnlyFolder::How)

namespace {

const QString kReadOnlyCaption = QStringLiteral("Read-only data folder");
const Preferences kSaved{false, false, true}; // not the defaults

std::vector<FieldDef> preferenceDefs()
{
    return {{QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}, {QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0}, {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0}};
}

void makePreferences(const QString &path, const Preferences &p)
{
    makeTable(path, preferenceDefs(),
              {{{QStringLiteral("LPMFEDGE"), p.LPMFEDGE}, {QStringLiteral("LRITEDGE"), p.LRITEDGE}, {QStringLiteral("LPSETSIZ"), p.LPSETSIZ}}});
}

// A folder an earlier start set up, with work for this one: the prayer index is missing,
// a crashed merge left its work table and a half-written journal. One card, "Alpha".
void makeSetUpFolder(const DataFolder &f)
{
    const QString formats = f.path(QStringLiteral("formats.dbf"));
    data::FORMATS::createTable(formats);
    {
        platform::db::WorkArea a;
        a.open(formats, false, false);
        a.append();
        a.fieldPut(u"FOID", QStringLiteral("PC01"));
        a.fieldPut(u"FODE", QStringLiteral("8 up"));
        a.fieldPut(u"SHIG", 408);
        a.fieldPut(u"SWID", 240);
        a.fieldPut(u"NSUB", 8);
    }
    data::LAYOUTS::createTable(f.path(QStringLiteral("layout.dbf")));
    {
        data::LAYOUTS server;
        server.APPEND();
        server.FOID(QStringLiteral("PC01"));
        server.LODE(QStringLiteral("Alpha"));
        for (int n = 1; n <= 42; ++n)
            server.FIELDPUT(QStringLiteral("OB%1").arg(n), QString(80, QLatin1Char(' ')));
        server.FIELDPUT(QStringLiteral("OB1"), card::ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text());
        server.FIELDPUT(QStringLiteral("OT1"), QStringLiteral("text of Alpha"));
        server.DSTAMP(QStringLiteral("20240101"));
        server.TSTAMP(QStringLiteral("10:00:00"));
        server.COMMIT();
        server.CLOSE();
    }
    makeTable(f.path(QStringLiteral("prayers.dbf")), prayerDefs(), {prayer(QStringLiteral("Psalm 23"), QStringLiteral("The Lord is my shepherd"))});
    makePreferences(f.path(QStringLiteral("sysset.dbf")), kSaved);
    QVERIFY(QFile::copy(f.path(QStringLiteral("formats.dbf")), f.path(QStringLiteral("nustru.dbf"))));
    QFile journal(f.path(QStringLiteral("$upkeep.jn~")));
    QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write("VELLORA SWAP 1\n") > 0);
    journal.close();
    QFile lock(f.path(FolderHold::lockFileName()));
    QVERIFY(lock.open(QIODevice::WriteOnly));
}

QList<editor::VELLORAS *> editorsOf(shell::STANDARDSHELLWINDOW &shell)
{
    QList<editor::VELLORAS *> editors;
    for (QMdiSubWindow *w : shell.mdiArea()->subWindowList())
        if (auto *e = qobject_cast<editor::VELLORAS *>(w))
            editors << e;
    return editors;
}

} // namespace

class TestUpkeepReadOnly : public QObject
{
    Q_OBJECT

private slots:
    // The start in a read-only folder: no error box, no question, no file changed, the
    // preferences read, one message, and the Recent selections there to open.
    void startInReadOnlyFolder_data()
    {
        QTest::addColumn<ReadOnlyFolder::How>("how");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("recent"); // the first recent item; empty: none
        for (const auto how : {ReadOnlyFolder::How::Injected, ReadOnlyFolder::How::Mode}) {
            const char *kind = how == ReadOnlyFolder::How::Injected ? "read-only mount" : "permission bits";
            QTest::addRow("%s, set-up folder", kind) << how << "set up" << "Prayer Card - Alpha";
            // Every rename of a swap made, only the journal's removal cut short.
            QTest::addRow("%s, finished journal left", kind) << how << "done journal" << "Prayer Card - Alpha";
            // An older version's tables beside the shipped ones of this version.
            QTest::addRow("%s, upgrade pending", kind) << how << "upgrade" << "Prayer Card - Rose";
            // Only the shipped files: no start has set the folder up.
            QTest::addRow("%s, never started", kind) << how << "shipped only" << "";
        }
    }
    void startInReadOnlyFolder()
    {
        QFETCH(ReadOnlyFolder::How, how);
        QFETCH(QString, folder);
        QFETCH(QString, recent);
        DataFolder f;
        if (folder == QLatin1String("upgrade")) {
            makeUpgrade(f);
            makePreferences(f.path(QStringLiteral("sysset.dbf")), kSaved);
            QVERIFY(oldVersionQuestion(f.folder()));
        } else if (folder == QLatin1String("shipped only")) {
            writeShipped(f.dir.path());
            QVERIFY(QFile::remove(f.path(QStringLiteral("syssetnu.dbf"))));
            makePreferences(f.path(QStringLiteral("syssetnu.dbf")), kSaved);
        } else {
            makeSetUpFolder(f);
            if (QTest::currentTestFailed())
                return;
            if (folder == QLatin1String("done journal")) {
                QFile journal(f.path(journalName()));
                QVERIFY(journal.open(QIODevice::WriteOnly));
                journal.write("VELLORA SWAP 1\n$layout.dbt\tlayout.dbt\n$layout.dbf\tlayout.dbf\n$prayers.dbf\tprayers.dbf\nEND\n");
            }
        }
        shell::applyStartSettings(f.dir.path());
        currentPreferences() = Preferences{};
        const auto before = testsupport::folderFiles(f.dir.path());
        // Permission bits do not stop root: those rows start as an ordinary user, whose
        // own folder it is.
        if (how == ReadOnlyFolder::How::Mode)
            testsupport::giveToOrdinaryUser(f.dir.path());
        std::optional<ReadOnlyFolder> readOnly;
        readOnly.emplace(f.dir.path(), how);

        const auto start = [&](QByteArray &) {
            shelltest::ProgramErrorHandler handler;
            BoxScript boxes;
            DialogScript dialogs;
            // As the program's start installs it: no table opens while a swap is unfinished.
            const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), &finishPendingSwap);
            shell::STANDARDSHELLWINDOW shell;
            QVERIFY(!shell.hasEnded());
            QVERIFY(handler.untouched());
            QCOMPARE(dialogs.shown, QStringList{});
            QCOMPARE(boxes.captions(), QStringList{kReadOnlyCaption});
            const QString text = boxes.boxes[0].text;
            QVERIFY2(text.startsWith(QStringLiteral("The data folder %1 is read-only.").arg(QDir::toNativeSeparators(f.dir.path()))),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("look at them, but changes to them cannot be saved")), qPrintable(text));
            // Where this version's files wait to be set up, the message says so too.
            QCOMPARE(text.contains(QStringLiteral("have not been set up in that folder yet")), recent.isEmpty());
            QCOMPARE(currentPreferences(), kSaved);
            QAction *first = shell.menu()->item(kRecentItemBase + 1);
            QCOMPARE(first ? first->text() : QString(), recent);

            if (folder == QLatin1String("set up") || folder == QLatin1String("done journal")) {
                // The prayer manager lists the prayers.
                shell.OPENPRAYERSEDIT();
                QStringList titles;
                for (const QPointer<QWidget> &w : shell.ACHILDWINDOWS)
                    if (auto *manager = qobject_cast<prayers::PRAYERSELECTION *>(w.data()))
                        for (int i = 0; i < manager->LISTBOX1->count(); ++i)
                            titles << manager->LISTBOX1->item(i)->text().trimmed();
                QCOMPARE(titles, QStringList{QStringLiteral("Psalm 23")});
                // The card opens from its recent item, view-only, without a lock asked for.
                shell.menu()->item(kRecentItemBase + 1)->trigger();
                const QList<editor::VELLORAS *> editors = editorsOf(shell);
                QCOMPARE(editors.size(), 1);
                QVERIFY(editor::tableReadOnly(*editors[0]));
                QVERIFY(editors[0]->LVIEWONLY());
                QCOMPARE(editors[0]->ALAYOUT()[1].content, QStringLiteral("text of Alpha"));
                QCOMPARE(boxes.boxes.size(), size_t(1));
                QVERIFY(handler.untouched());
            }
        };
        const testsupport::OrdinaryUserRun run =
            how == ReadOnlyFolder::How::Mode ? testsupport::asOrdinaryUser(start) : testsupport::runHere(start);
        QVERIFY2(run.ok, qPrintable(run.why));
        readOnly.reset();
        QVERIFY(testsupport::folderFiles(f.dir.path()) == before);
    }

    // The preferences: an exclusive open refused for want of write access is made again
    // read-only, without a word to the error block; a table held elsewhere keeps them out
    // as before (the defaults, reported), read-only folder or not.
    void preferencesReadOnlyOnlyWhereWritingIsRefused_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("shippedOnly"); // "syssetnu.dbf" without "sysset.dbf"
        QTest::addColumn<bool>("held");
        QTest::addColumn<Preferences>("expected");
        QTest::newRow("read-only folder") << true << false << false << kSaved;
        QTest::newRow("read-only folder, shipped preferences only") << true << true << false << kSaved;
        QTest::newRow("held elsewhere") << false << false << true << Preferences{};
        QTest::newRow("read-only folder, held elsewhere") << true << false << true << Preferences{};
    }
    void preferencesReadOnlyOnlyWhereWritingIsRefused()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, shippedOnly);
        QFETCH(bool, held);
        QFETCH(Preferences, expected);
        DataFolder f;
        const QString table = f.path(shippedOnly ? QStringLiteral("syssetnu.dbf") : QStringLiteral("sysset.dbf"));
        makePreferences(table, kSaved);
        platform::db::DbfTable holder;
        if (held)
            holder.open(table, platform::db::DbfTable::OpenOptions{false, false});
        const auto before = testsupport::folderFiles(f.dir.path());
        data::setNetworkDataFolder(QStringLiteral("/elsewhere/"));
        std::optional<ReadOnlyFolder> refused;
        if (readOnly)
            refused.emplace(f.dir.path(), ReadOnlyFolder::How::Injected);
        ErrorLog errors;

        const Preferences got = loadPreferences(f.folder(), readOnly);
        refused.reset();
        holder.close();

        QCOMPARE(got, expected);
        QCOMPARE(data::networkDataFolder().isEmpty(), held);
        QCOMPARE(errors.errors.size(), size_t(held ? 1 : 0));
        if (held)
            QVERIFY(errors.errors[0].isSharingConflict());
        QCOMPARE(platform::db::currentArea(), nullptr);
        QVERIFY(testsupport::folderFiles(f.dir.path()) == before);
    }
};

QTEST_MAIN(TestUpkeepReadOnly)
#include "test_upkeep_readonly.moc"
