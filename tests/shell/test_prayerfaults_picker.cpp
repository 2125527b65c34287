// The prayer picker and Print Prayers under faults: every table step of each flow failed in turn with each fault, as
// support_prayerfaults.h describes.
#include "support_prayerfaults.h"

class TestPrayerPickerFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir source_;

private slots:
    void initTestCase() { makeSweepSource(source_); }

    void sweep_data()
    {
        QTest::addColumn<QString>("flow");
        for (const char *flow : {"picker, open", "picker, new", "picker, Select and Return", "picker, delete",
                                 "print, open", "print, print all"})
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
    TestPrayerPickerFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_prayerfaults_picker.moc"
