// The prayer manager under faults: every table step of each flow failed in turn with each fault, as
// support_prayerfaults.h describes.
#include "support_prayerfaults.h"

class TestPrayerManagerFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir source_;

private slots:
    void initTestCase() { makeSweepSource(source_); }

    void sweep_data()
    {
        QTest::addColumn<QString>("flow");
        for (const char *flow : {"manager, open", "manager, choose", "manager, new", "manager, edit", "manager, save",
                                 "manager, delete", "manager, close with Yes"})
            QTest::newRow(flow) << QString::fromLatin1(flow);
    }
    void sweep()
    {
        QFETCH(QString, flow);
        sweepFlow(flow, source_.path() + QLatin1Char('/'));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPrayerManagerFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_prayerfaults_manager.moc"
