// The program's one printer, and the real print path through CUPS to a queue by name.
#include "card/PrinterSettings.h"

#include "support_cups.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QtTest>

// Checks that the program hands out one shared printer whose settings stay from call to call, and
// that a drawn page really passes through CUPS. The first test needs no queue. The second prints
// from a QPrinter of its own to the test queue, waits for the job and then examines the PDF that
// the queue wrote; it is skipped where no test queue is found.
class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    void onePrinterForTheProgram();
    void printsToCupsQueue();
};

void TestPrinterSettings::onePrinterForTheProgram()
{
    // What the printer set-up changes is what the next job finds.
    QPrinter &first = card::sharedPrinter();
    first.setCopyCount(3);
    first.setPageOrientation(QPageLayout::Landscape);
    QPrinter &again = card::sharedPrinter();
    QCOMPARE(&again, &first);
    QCOMPARE(again.copyCount(), 3);
    QCOMPARE(again.pageLayout().orientation(), QPageLayout::Landscape);
    // The shared printer outlives this function, so copies and orientation are set to one and
    // portrait for whoever asks for it next.
    first.setCopyCount(1);
    first.setPageOrientation(QPageLayout::Portrait);
}

void TestPrinterSettings::printsToCupsQueue()
{
    const std::optional<testsupport::CupsQueue> queue = testsupport::findTestQueue();
    if (!queue)
        QSKIP("no CUPS test queue of this program (cupsd not running, or not root to add one)");
    QVERIFY2(QPrinterInfo::printerInfo(queue->name).printerName() == queue->name, "Qt does not see the test queue");
    // A file left by an earlier run could pass the checks below without this job having printed.
    QFile::remove(queue->outputFile);
    // Taken before printing, so that the wait below can tell the new job from older ones.
    const QStringList before = testsupport::completedJobs(*queue);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue->name);
    QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setDocName(QStringLiteral("vellora queue check"));
    {
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        painter.drawRect(QRect(100, 100, 1000, 600));
        painter.drawText(QPoint(200, 400), QStringLiteral("Vellora"));
        QVERIFY(painter.end());
    }

    const QString job = testsupport::waitForCompletedJob(*queue, before);
    QVERIFY2(!job.isEmpty(), "the job did not complete");
    QFile out(queue->outputFile);
    QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(queue->outputFile));
    QVERIFY(out.read(5) == "%PDF-");

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {queue->outputFile});
    QVERIFY(info.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(text));
    // Letter is 8.5 x 11 inches; at 72 points an inch that makes 612 x 792.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))), qPrintable(text));
}

QTEST_MAIN(TestPrinterSettings)
#include "test_printersettings.moc"
