// A card saved, saved under a new name and saved by Yes at its close while a table file
// fails at any step, a save that stands when the Recent selections cannot be read after
// it, and a save after the layout table's files were replaced under the card or changed
// in place (support_editorsweep.h).
#include "support_editorsweep.h"

namespace {
// What is put in the place of the layout table's files taken from under an editor, or
// written back over them: the same bytes, the same table as another dBASE tool writes it
// (each field descriptor giving the field's place in the record in its spare bytes, which
// this program leaves zero), the cards in another order, or a copy made before the card
// was added.
enum class PutBack { SameBytes, OtherTool, OtherOrder, WithoutCard };

// layout.dbf and layout.dbt of the folder as another copy of them would hold them.
Files copyOfLayouts(const QString &folder, PutBack kind)
{
    const Files now = testsupport::snapshotFiles(folder, kLayoutFiles);
    if (kind == PutBack::SameBytes)
        return now;
    if (kind == PutBack::OtherTool) {
        Files copy = now;
        QByteArray &dbf = copy.front().second;
        int offset = 1;
        for (int at = 32; at + 32 <= dbf.size() && dbf[at] != '\r'; at += 32) {
            for (int i = 0; i < 4; ++i)
                dbf[at + 12 + i] = char((offset >> (8 * i)) & 0xFF);
            offset += uint8_t(dbf[at + 16]);
        }
        return copy;
    }
    // Made by code, then the folder's own files written back.
    data::LAYOUTS::createTable(QDir(folder).filePath(kLayoutFiles.front()));
    QStringList cards{QStringLiteral("Beta")};
    if (kind == PutBack::OtherOrder)
        cards << QStringLiteral("Alpha");
    for (const QString &name : cards)
        testsupport::addLayout(QStringLiteral("PC01"), name, QStringLiteral("2024010110:00:00"),
                               {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(),
                                 QStringLiteral("text of ") + name}});
    const Files copy = testsupport::snapshotFiles(folder, kLayoutFiles);
    for (const auto &[path, bytes] : now)
        testsupport::writeInPlace(path, bytes);
    return copy;
}
} // namespace
Q_DECLARE_METATYPE(PutBack)

class TestEditorSweepSave : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;
    // As the program's start installs it: no table opens while an upkeep journal of its
    // folder is unfinished or cannot be used.
    platform::ScopedHook<platform::db::DbfTable::SwapCheck> swaps_{platform::db::DbfTable::swapCheckHook(),
                                                                   &shell::upkeep::finishPendingSwap};

private slots:
    // A save that is made stays made when the Recent selections cannot be read just after
    // it (another workstation's unusable upkeep journal appears, the layout table goes):
    // the editor says so over the card, in place of the error handler's box that could
    // only end the program, the save counts, and the next rebuild lists the card again.
    void saveStandsWhenRecentSelectionsFail_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<bool>("closing");
        QTest::newRow("foreign journal, Save") << true << false;
        QTest::newRow("foreign journal, Yes at close") << true << true;
        QTest::newRow("layout table gone, Save") << false << false;
        QTest::newRow("layout table gone, Yes at close") << false << true;
    }
    void saveStandsWhenRecentSelectionsFail()
    {
        QFETCH(bool, journal);
        QFETCH(bool, closing);
        Folder folder;
        auto shell = fixture_.window();
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        boxes.answer(kQuestion, {platform::BOXREPLYYES});
        boxes.answer(kExists, {platform::BOXREPLYOK});
        shell->openRecentItem(recentSlot(QStringLiteral("Alpha")));
        QPointer<VELLORAS> e = editorOf(*shell, QStringLiteral("Alpha"));
        QVERIFY(e);
        type(*e);

        // Once the name is confirmed, before the record is written: nothing the save
        // does opens a table, the rebuild after it does.
        std::optional<platform::ScopedHook<platform::db::DbFile::OpenHook>> gone;
        boxes.onShow = [&](const platform::MessageBoxRequest &box) {
            if (box.caption != kExists)
                return;
            if (journal)
                QVERIFY(testsupport::writeForeignJournal(folder.dir.path()));
            else
                gone.emplace(platform::db::DbFile::openHook(), [](const QString &path, platform::db::DbFile::Access) {
                    return QFileInfo(path).fileName().compare(QLatin1String("layout.dbf"), Qt::CaseInsensitive) == 0 ? ENOENT : 0;
                });
        };
        shelltest::ProgramErrorHandler handler;
        dialogs.saveNames = {QStringLiteral("Alpha")};
        if (closing) {
            e->close();
            settle();
            QVERIFY(!e);
        } else {
            QVERIFY(e->SAVE());
            QVERIFY(!e->LCHANGE());
        }
        QVERIFY(handler.untouched());
        const QString caption = QStringLiteral("Recent Selections not updated");
        QCOMPARE(boxes.count(caption), 1);
        const QString text = boxes.texts(caption).first();
        QVERIFY2(text.startsWith(QStringLiteral("The card \"Alpha\" has been saved.")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("layout.dbf")), qPrintable(text));
        QVERIFY2(text.contains(journal ? QStringLiteral("$upkeep.jnl") : QStringLiteral("not there")), qPrintable(text));
        QVERIFY(!shell::upkeep::recentSelections()[0].filled());

        gone.reset();
        QFile::remove(QDir(folder.dir.path()).filePath(kJournal));
        QCOMPARE(storedTexts(folder.dir.path(), QStringLiteral("Alpha")), std::optional<QStringList>(QStringList{kTyped}));
        shell->GETLAST5();
        QCOMPARE(recentSlot(QStringLiteral("Alpha")), 1);
        QVERIFY(handler.untouched());
    }

    // The layout table's files taken from under an open card and put back as new files
    // (the user restores them from a backup), or replaced by other files of the same
    // name: the card is saved into the files the folder holds now, once, with its
    // typing, found there by its name (never by its number in the old file) with the
    // usual question before it is overwritten, whether or not a save was tried while a
    // file was gone.
    void saveAfterTableFilesReplaced_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<PutBack>("putBack");
        QTest::addColumn<bool>("savedWhileGone");
        const QStringList dbf{QStringLiteral("layout.dbf")};
        const QStringList dbt{QStringLiteral("layout.dbt")};
        const QStringList both = dbf + dbt;
        QTest::newRow("layout.dbf put back") << dbf << PutBack::SameBytes << false;
        QTest::newRow("layout.dbt put back") << dbt << PutBack::SameBytes << false;
        QTest::newRow("layout.dbf put back after a save without it") << dbf << PutBack::SameBytes << true;
        QTest::newRow("layout.dbt put back after a save without it") << dbt << PutBack::SameBytes << true;
        QTest::newRow("both replaced, the cards in another order") << both << PutBack::OtherOrder << false;
        QTest::newRow("both replaced by a backup without the card") << both << PutBack::WithoutCard << false;
    }
    void saveAfterTableFilesReplaced()
    {
        QFETCH(QStringList, removed);
        QFETCH(PutBack, putBack);
        QFETCH(bool, savedWhileGone);
        Folder folder;
        const QDir dir(folder.dir.path());
        auto shell = fixture_.window();
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        boxes.answer(kExists, {platform::BOXREPLYOK});
        shell->openRecentItem(recentSlot(QStringLiteral("Alpha")));
        QPointer<VELLORAS> e = editorOf(*shell, QStringLiteral("Alpha"));
        QVERIFY(e);
        type(*e);
        shelltest::ProgramErrorHandler handler;

        std::map<QString, QByteArray> backup;
        for (const QString &name : removed) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            backup[name] = f.readAll();
            f.close();
            // Out of the folder; the editor still has it open.
            QVERIFY(QFile::rename(dir.filePath(name), dir.filePath(name + QStringLiteral(".old"))));
        }
        if (savedWhileGone) {
            dialogs.saveNames = {QStringLiteral("Alpha")};
            QVERIFY(!e->SAVE());
            QVERIFY(e->LCHANGE());
            QCOMPARE(e->ALAYOUT()[1].content, kTyped);
            QVERIFY2(toldOfFile(boxes, dir.path()), qPrintable(boxes.captions().join(QLatin1String(", "))));
        }
        if (putBack == PutBack::SameBytes) {
            for (const auto &[name, bytes] : backup) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
                QCOMPARE(f.write(bytes), bytes.size());
            }
        } else {
            data::LAYOUTS::createTable(dir.filePath(QStringLiteral("layout.dbf")));
            QStringList names{QStringLiteral("Beta")};
            if (putBack == PutBack::OtherOrder)
                names << QStringLiteral("Alpha");
            for (const QString &name : names)
                testsupport::addLayout(QStringLiteral("PC01"), name, QStringLiteral("2024010110:00:00"),
                                       {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(),
                                         QStringLiteral("text of ") + name}});
        }

        boxes.boxes.clear();
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY2(e->SAVE(), qPrintable(boxes.captions().join(QLatin1String(", "))));
        QVERIFY(!e->LCHANGE());
        QCOMPARE(boxes.captions(),
                 putBack == PutBack::WithoutCard ? QStringList() : QStringList{kExists});
        QCOMPARE(storedTexts(dir.path(), QStringLiteral("Alpha")), std::optional<QStringList>(QStringList{kTyped}));
        QCOMPARE(storedTexts(dir.path(), QStringLiteral("Beta")),
                 std::optional<QStringList>(QStringList{QStringLiteral("text of Beta")}));
        // The editor goes on holding the record it wrote, in the table the folder holds.
        const uint32_t written = putBack == PutBack::SameBytes ? 1 : 2;
        QCOMPARE(e->lockedRecord(), written);
        QVERIFY(handler.untouched());
    }

    // The layout table's files changed in place under an open card: cut short, then put
    // right by the user with a copy written over them (the same bytes, the same table as
    // another dBASE tool writes it, the cards in another order), or an older copy written
    // over them just as the save writes. The save that meets it is refused, told, and
    // keeps the typing; the editor then holds no lock on a record of the files now there
    // (which may be another card's), and the next save finds the card by its name and
    // saves it, once, with its own texts.
    void saveAfterTableChangedInPlace_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<PutBack>("copy");
        QTest::addColumn<uint32_t>("record"); // the card's record in the copy
        const QString dbf = QStringLiteral("layout.dbf");
        const QString dbt = QStringLiteral("layout.dbt");
        QTest::newRow("layout.dbt cut short, put back") << dbt << PutBack::SameBytes << 1u;
        QTest::newRow("layout.dbt cut short, put back with the cards in another order") << dbt << PutBack::OtherOrder << 2u;
        QTest::newRow("layout.dbf cut short, put back") << dbf << PutBack::SameBytes << 1u;
        QTest::newRow("layout.dbf cut short, put back as another tool writes it") << dbf << PutBack::OtherTool << 1u;
        QTest::newRow("layout.dbf cut short, put back with the cards in another order") << dbf << PutBack::OtherOrder << 2u;
        QTest::newRow("older copy, the cards in another order, as the save writes")
            << QString() << PutBack::OtherOrder << 2u;
        QTest::newRow("older copy without the card, as the save writes") << QString() << PutBack::WithoutCard << 2u;
    }
    void saveAfterTableChangedInPlace()
    {
        QFETCH(QString, cut);
        QFETCH(PutBack, copy);
        QFETCH(uint32_t, record);
        Folder folder;
        const QString dir = folder.dir.path();
        const Files copied = copyOfLayouts(dir, copy);
        auto shell = fixture_.window();
        BoxScript boxes;
        testsupport::DialogScript dialogs;
        boxes.answer(kExists, {platform::BOXREPLYOK});
        // A record held by another: viewed, not edited.
        boxes.answer(kLock, {platform::BOXREPLYCANCEL});
        shell->openRecentItem(recentSlot(QStringLiteral("Alpha")));
        QPointer<VELLORAS> e = editorOf(*shell, QStringLiteral("Alpha"));
        QVERIFY(e);
        type(*e);
        shelltest::ProgramErrorHandler handler;

        // The copy goes over the files at the save's first lock of the table's write
        // byte, once the card's record was found and read.
        bool armed = false;
        bool copiedBack = false;
        const platform::ScopedHook<platform::db::DbFile::FaultHook> copyBack(
            platform::db::DbFile::faultHook(), [&](platform::db::DbFile::Step step, const QString &path) {
                if (armed && step == platform::db::DbFile::Step::Lock
                    && QFileInfo(path).fileName().compare(QLatin1String("layout.dbf"), Qt::CaseInsensitive) == 0) {
                    armed = false;
                    for (const auto &[file, bytes] : copied)
                        copiedBack = testsupport::writeInPlace(file, bytes);
                }
                return platform::db::DbFile::Fault::None;
            });
        if (cut.isEmpty()) {
            boxes.onShow = [&](const platform::MessageBoxRequest &box) { armed = armed || box.caption == kExists; };
        } else {
            QFile file(QDir(dir).filePath(cut));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        }
        const auto said = [&] {
            QStringList all;
            for (const platform::MessageBoxRequest &box : boxes.boxes)
                all << box.caption + QStringLiteral(": ") + box.text;
            return all.join(QLatin1Char('\n'));
        };
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(!e->SAVE());
        boxes.onShow = nullptr;
        QCOMPARE(copiedBack, cut.isEmpty());
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->ALAYOUT()[1].content, kTyped);
        QVERIFY2(toldOfFile(boxes, dir), qPrintable(said()));
        // A refused save leaves the files as the copy left them; files cut short are put
        // right by the user, in place.
        if (cut.isEmpty())
            QVERIFY(testsupport::snapshotFiles(dir, kLayoutFiles) == copied);
        else
            for (const auto &[file, bytes] : copied)
                QVERIFY(testsupport::writeInPlace(file, bytes));

        // Beta is free to be edited meanwhile, whatever record it has now.
        boxes.boxes.clear();
        shell->openRecentItem(recentSlot(QStringLiteral("Beta")));
        QPointer<VELLORAS> beta = editorOf(*shell, QStringLiteral("Beta"));
        QVERIFY(beta);
        QVERIFY2(!beta->LVIEWONLY(), qPrintable(said()));
        beta->close();
        settle();
        QVERIFY(!beta);

        boxes.boxes.clear();
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY2(e->SAVE(), qPrintable(said()));
        QVERIFY(!e->LCHANGE());
        QCOMPARE(storedTexts(dir, QStringLiteral("Alpha")), std::optional<QStringList>(QStringList{kTyped}));
        QCOMPARE(storedTexts(dir, QStringLiteral("Beta")),
                 std::optional<QStringList>(QStringList{QStringLiteral("text of Beta")}));
        QCOMPARE(e->lockedRecord(), record);
        QVERIFY(handler.untouched());
    }

    void everyStepEveryFault_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::newRow("save") << Flow::Save;
        QTest::newRow("save as") << Flow::SaveAs;
        QTest::newRow("close with Yes") << Flow::CloseWithYes;
    }
    void everyStepEveryFault()
    {
        QFETCH(Flow, flow);
        sweepFlow(flow);
    }
};

QTEST_MAIN(TestEditorSweepSave)
#include "test_editorsweep_save.moc"
