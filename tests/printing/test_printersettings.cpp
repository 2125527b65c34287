// The program's one printer, and the real print path through CUPS to a queue by name.
#include "printing/PrinterSettings.h"

#include "support_cups.h"

#include <QFile>
#include <QTemporaryDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QtTest>

class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    void onePrinterForTheProgram();
    void choiceIsPrinterOrFile_data();
    void choiceIsPrinterOrFile();
    void jobsStartWhereTheProgramPrints();
    void printsToCupsQueue();
};

namespace {

// The printer of the system the rows name "queue": the CUPS test queue when there is one.
QString systemPrinter()
{
    const std::optional<testsupport::CupsQueue> queue = testsupport::findTestQueue();
    return queue ? queue->name : QString();
}

// The device as a row starts it: "default" (a new device), "file", "nothing" (no printer
// and no file), "stray" (the queue with a file name still set, as Qt's print dialog
// leaves a PDF device it was made for).
void startDevice(QPrinter &device, const QString &start, const QString &file, const QString &queue)
{
    if (start == QLatin1String("file")) {
        device.setPrinterName(QString());
        device.setOutputFileName(file);
    } else if (start == QLatin1String("nothing")) {
        device.setOutputFileName(QString());
        device.setPrinterName(QString());
    } else if (start == QLatin1String("stray")) {
        device.setOutputFileName(file);
        device.setPrinterName(queue);
    }
}

} // namespace

void TestPrinterSettings::onePrinterForTheProgram()
{
    // What the printer set-up changes is what the next job finds.
    QPrinter &first = printing::sharedPrinter();
    first.setCopyCount(3);
    first.setPageOrientation(QPageLayout::Landscape);
    QPrinter &again = printing::sharedPrinter();
    QCOMPARE(&again, &first);
    QCOMPARE(again.copyCount(), 3);
    QCOMPARE(again.pageLayout().orientation(), QPageLayout::Landscape);
    first.setCopyCount(1);
    first.setPageOrientation(QPageLayout::Portrait);
}

// A device points at one place, a printer of the system or a PDF file, whatever it
// pointed at before; the choice read back from it is the choice given.
void TestPrinterSettings::choiceIsPrinterOrFile_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("printer"); // "queue": the system's printer
    QTest::addColumn<QString>("file");    // relative to the test's folder
    QTest::addColumn<QString>("expectPrinter");
    QTest::addColumn<QString>("expectFile");

    QTest::newRow("new device to a file") << "default" << "" << "b.pdf" << "" << "b.pdf";
    QTest::newRow("file without the pdf ending") << "default" << "" << "b.prn" << "" << "b.prn";
    QTest::newRow("file to another file") << "file" << "" << "b.pdf" << "" << "b.pdf";
    QTest::newRow("file to the queue") << "file" << "queue" << "" << "queue" << "";
    QTest::newRow("stray file name to the queue") << "stray" << "queue" << "" << "queue" << "";
    QTest::newRow("stray file name to a file") << "stray" << "" << "b.pdf" << "" << "b.pdf";
    QTest::newRow("new device to the queue") << "default" << "queue" << "" << "queue" << "";
    QTest::newRow("file to nowhere") << "file" << "" << "" << "" << "";
    QTest::newRow("nowhere to a file") << "nothing" << "" << "b.pdf" << "" << "b.pdf";
    QTest::newRow("queue to nowhere") << "default" << "" << "" << "" << "";
    QTest::newRow("printer the system lacks") << "file" << "no-such-printer" << "" << "" << "";
}

void TestPrinterSettings::choiceIsPrinterOrFile()
{
    QFETCH(QString, start);
    QFETCH(QString, printer);
    QFETCH(QString, file);
    QFETCH(QString, expectPrinter);
    QFETCH(QString, expectFile);
    const QString queue = systemPrinter();
    if (queue.isEmpty() && (start == QLatin1String("stray") || printer == QLatin1String("queue")))
        QSKIP(testsupport::kNoTestQueue);
    QTemporaryDir dir;
    const auto inDir = [&](const QString &name) { return name.isEmpty() ? name : dir.filePath(name); };
    const auto named = [&](const QString &name) { return name == QLatin1String("queue") ? queue : name; };

    QPrinter device(QPrinter::HighResolution);
    startDevice(device, start, dir.filePath(QStringLiteral("a.pdf")), queue);
    if (start == QLatin1String("stray")) {
        // Such a device writes the file, so that is where it prints.
        QCOMPARE(device.outputFormat(), QPrinter::NativeFormat);
        QCOMPARE(printing::printerChoiceOf(device), (printing::PrinterChoice{QString(), dir.filePath(QStringLiteral("a.pdf"))}));
    }
    printing::applyPrinterChoice({named(printer), inDir(file)}, device);

    const printing::PrinterChoice expected{named(expectPrinter), inDir(expectFile)};
    QCOMPARE(printing::printerChoiceOf(device), expected);
    // Qt's own three settings agree with it, as the print dialog reads them.
    QCOMPARE(device.outputFormat(), expected.toFile() ? QPrinter::PdfFormat : QPrinter::NativeFormat);
    QCOMPARE(device.printerName(), expected.printerName);
    QCOMPARE(device.outputFileName(), expected.fileName);
    QCOMPARE(printing::canPrint(device), !expected.printerName.isEmpty() || !expected.fileName.isEmpty());
}

// Every job's device starts where the program prints, and a choice kept from a job's
// device is the whole choice: a file name never lingers beside a printer.
void TestPrinterSettings::jobsStartWhereTheProgramPrints()
{
    const QString queue = systemPrinter();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    QPrinter &shared = printing::sharedPrinter();
    const printing::PrinterChoice before = printing::printerChoiceOf(shared);

    QPrinter first(QPrinter::HighResolution);
    first.setPageOrientation(QPageLayout::Landscape);
    printing::applyPrinterChoice({QString(), pdf}, first);
    printing::keepAsSharedPrinter(first);
    QCOMPARE(printing::printerChoiceOf(shared), (printing::PrinterChoice{QString(), pdf}));
    // The job's own page stays with the job.
    QCOMPARE(shared.pageLayout().orientation(), QPageLayout::Portrait);

    QPrinter second(QPrinter::HighResolution);
    printing::useSharedPrinter(second);
    QCOMPARE(second.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(second.printerName(), QString());
    QCOMPARE(second.outputFileName(), pdf);

    if (!queue.isEmpty()) {
        // Back to the printer: the next job prints there, not into the earlier file.
        second.setPrinterName(queue); // what Qt's dialog does, file name left in place
        printing::keepAsSharedPrinter(second);
        QCOMPARE(printing::printerChoiceOf(shared), (printing::PrinterChoice{QString(), pdf}));
        printing::applyPrinterChoice({queue, QString()}, second);
        printing::keepAsSharedPrinter(second);
        QPrinter third(QPrinter::HighResolution);
        printing::useSharedPrinter(third);
        QCOMPARE(third.outputFormat(), QPrinter::NativeFormat);
        QCOMPARE(third.printerName(), queue);
        QCOMPARE(third.outputFileName(), QString());
    }
    printing::applyPrinterChoice(before, shared);
}

void TestPrinterSettings::printsToCupsQueue()
{
    const std::optional<testsupport::CupsQueue> queue = testsupport::findTestQueue();
    if (!queue)
        QSKIP(testsupport::kNoTestQueue);
    QVERIFY2(QPrinterInfo::printerInfo(queue->name).printerName() == queue->name, "Qt does not see the test queue");
    QFile::remove(queue->outputFile);
    const QStringList before = testsupport::completedJobs(*queue);

    // The device last wrote a PDF file, which printing on the queue leaves alone.
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier.pdf"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 earlier print");
    }
    QPrinter printer(QPrinter::HighResolution);
    printing::applyPrinterChoice({QString(), earlier}, printer);
    printing::applyPrinterChoice({queue->name, QString()}, printer);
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
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))), qPrintable(text));
    QFile kept(earlier);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("%PDF-1.4 earlier print"));
}

QTEST_MAIN(TestPrinterSettings)
#include "test_printersettings.moc"
