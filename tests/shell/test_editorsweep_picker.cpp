// A layout renamed and deleted in the layout picker while a table file fails at any step,
// the picker's own list and the Recent selections read after it included
// (support_editorsweep.h).
#include "support_editorsweep.h"

class TestEditorSweepPicker : public QObject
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
        QTest::newRow("rename in the picker") << Flow::Rename;
        QTest::newRow("delete in the picker") << Flow::Delete;
    }
    void everyStepEveryFault()
    {
        QFETCH(Flow, flow);
        sweepFlow(flow);
    }
};

QTEST_MAIN(TestEditorSweepPicker)
#include "test_editorsweep_picker.moc"
