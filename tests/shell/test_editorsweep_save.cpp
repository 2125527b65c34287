// A card saved, saved under a new name and saved by Yes at its close while a table file
// fails at any step, and a save that stands when the Recent selections cannot be read
// after it (support_editorsweep.h).
#include "support_editorsweep.h"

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
