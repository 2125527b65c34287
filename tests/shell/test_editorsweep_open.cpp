// A card opened through the layout picker, and another card opened while one has unsaved
// typing, while a table file fails at any step (support_editorsweep.h).
#include "support_editorsweep.h"

class TestEditorSweepOpen : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;
    // As the program's start installs it: no table opens while an upkeep journal of its
    // folder is unfinished or cannot be used.
    platform::ScopedHook<platform::db::DbfTable::SwapCheck> swaps_{platform::db::DbfTable::swapCheckHook(),
                                                                   &shell::upkeep::finishPendingSwap};

private slots:
    void everyStepEveryFault_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::newRow("open through the picker") << Flow::Open;
        QTest::newRow("open another card") << Flow::OpenAnother;
    }
    void everyStepEveryFault()
    {
        QFETCH(Flow, flow);
        sweepFlow(flow);
    }
};

QTEST_MAIN(TestEditorSweepOpen)
#include "test_editorsweep_open.moc"
