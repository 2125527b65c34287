/*
 * Checks that global blocks arrive zeroed, sized as asked and counted while live, and that a
 * scoped fault hook can refuse allocations and locks until its scope ends.
 */
#include <QtTest>

#include "platform/runtime/GlobalMemory.h"

using namespace platform;

class GlobalMemoryTest : public QObject
{
    Q_OBJECT
private slots:
    void blocksAreZeroedSizedAndCounted()
    {
        // A baseline, so blocks already live elsewhere in the process do not disturb the counts
        // below.
        const std::size_t before = liveGlobalBlocks();
        HGLOBAL block = globalAlloc(6);
        QVERIFY(block);
        QCOMPARE(globalSize(block), std::size_t(6));
        auto *bytes = static_cast<unsigned char *>(globalLock(block));
        QVERIFY(bytes);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(bytes[i], 0);
        globalUnlock(block);
        QCOMPARE(liveGlobalBlocks(), before + 1);
        globalFree(block);
        QCOMPARE(liveGlobalBlocks(), before);
        globalFree(nullptr);
        QVERIFY(!globalLock(nullptr));
        QCOMPARE(globalSize(nullptr), std::size_t(0));
    }

    void faultsRefuseAllocationAndLock()
    {
        HGLOBAL kept = globalAlloc(4);
        {
            // A predicate returning true lets the call through: 100 fails n < 100, and the handle
            // kept is refused a lock.
            ScopedHook hook(globalMemoryFaultHook(),
                                      GlobalMemoryFaults{[](std::size_t n) { return n < 100; },
                                                         [kept](HGLOBAL b) { return b != kept; }});
            QVERIFY(!globalAlloc(100));
            QVERIFY(!globalLock(kept));
        }
        QVERIFY(globalLock(kept));
        globalUnlock(kept);
        globalFree(kept);
    }
};

QTEST_GUILESS_MAIN(GlobalMemoryTest)
#include "test_globalmemory.moc"
