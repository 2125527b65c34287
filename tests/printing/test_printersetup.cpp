// The printer set-up every print dialog opens, through the system's own print dialog:
// it shows where the device prints, a confirmed choice goes to the device and to the
// program, Cancel leaves the device as it was; and the question before a print replaces
// an existing file.
#include "printing/PrinterSetup.h"

#include "printing/PrinterSettings.h"
#include "platform/runtime/MessageBox.h"
#include "support_cups.h"
#include "support_printsetup.h"
#include "support_upkeep.h"
#include "support_seams.h"

#include <QDialog>
#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using upkeeptest::fileBytes;

namespace {

QString systemPrinter()
{
    const std::optional<CupsQueue> queue = findTestQueue();
    return queue ? queue->name : QString();
}


void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}


} // namespace

class TestPrinterSetup : public QObject
{
    Q_OBJECT

private slots:
    // The dialog shows the printer or the file the device prints to, and Cancel leaves
    // the device printing there, on its page, even after another printer was picked.
    void showsWhereTheDevicePrints_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("pickOther");
        QTest::newRow("file") << true << false;
        QTest::newRow("file, queue picked, cancelled") << true << true;
        QTest::newRow("queue") << false << false;
        QTest::newRow("queue, file picked, cancelled") << false << true;
    }

    void showsWhereTheDevicePrints()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, pickOther);
        const QString queue = systemPrinter();
        if (queue.isEmpty())
            QSKIP(kNoTestQueue);
        KeepProgramPrinter keep;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
        const printing::PrinterChoice choice = toFile ? printing::PrinterChoice{QString(), pdf} : printing::PrinterChoice{queue, QString()};
        printing::applyPrinterChoice({}, printing::sharedPrinter());
        QPrinter device(QPrinter::HighResolution);
        printing::applyPrinterChoice(choice, device);
        device.setPageSize(QPageSize(QPageSize::Letter));
        device.setPageOrientation(QPageLayout::Landscape);

        PrintSetupScript script([&](QPrintDialog &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Print Setup"));
            if (pickOther) {
                if (toFile)
                    selectPrinter(d, queue);
                else
                    selectFile(d, dir.filePath(QStringLiteral("other.pdf")));
            }
            pressCancel(d);
        });
        QVERIFY(!printing::openPrinterSetup(nullptr, device));
        QCOMPARE(script.opened, 1);
        QCOMPARE(script.shown.printer, toFile ? printToFileLabel() : queue);
        QCOMPARE(script.shown.fileEnabled, toFile);
        if (toFile)
            QCOMPARE(script.shown.file, pdf);
        QCOMPARE(printing::printerChoiceOf(device), choice);
        QCOMPARE(device.outputFormat(), toFile ? QPrinter::PdfFormat : QPrinter::NativeFormat);
        QCOMPARE(device.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(device.pageLayout().pageSize().id(), QPageSize::Letter);
        // Nothing was chosen, so the program's printer is as it was.
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), printing::PrinterChoice());
    }

    // A printer or file confirmed with OK is where the device prints and becomes the
    // program's printer, which the next set-up shows.
    void confirmedChoiceIsTheProgramsPrinter_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("queue to file") << true;
        QTest::newRow("file to queue") << false;
    }

    void confirmedChoiceIsTheProgramsPrinter()
    {
        QFETCH(bool, toFile);
        const QString queue = systemPrinter();
        if (queue.isEmpty())
            QSKIP(kNoTestQueue);
        KeepProgramPrinter keep;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
        const printing::PrinterChoice start = toFile ? printing::PrinterChoice{queue, QString()} : printing::PrinterChoice{QString(), pdf};
        const printing::PrinterChoice chosen = toFile ? printing::PrinterChoice{QString(), pdf} : printing::PrinterChoice{queue, QString()};
        QPrinter device(QPrinter::HighResolution);
        printing::applyPrinterChoice(start, device);
        {
            PrintSetupScript script([&](QPrintDialog &d) {
                if (toFile)
                    selectFile(d, pdf);
                else
                    selectPrinter(d, queue);
                pressOk(d);
            });
            QVERIFY(printing::openPrinterSetup(nullptr, device));
            QCOMPARE(script.opened, 1);
        }
        QCOMPARE(printing::printerChoiceOf(device), chosen);
        QCOMPARE(device.outputFormat(), toFile ? QPrinter::PdfFormat : QPrinter::NativeFormat);
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), chosen);
        QVERIFY(!QFile::exists(pdf)); // choosing a file writes nothing yet

        // The next job's device, and its set-up, are where the program prints now.
        QPrinter next(QPrinter::HighResolution);
        printing::useSharedPrinter(next);
        PrintSetupScript again([](QPrintDialog &d) { pressCancel(d); });
        printing::openPrinterSetup(nullptr, next);
        QCOMPARE(again.shown.printer, toFile ? printToFileLabel() : queue);
        QCOMPARE(again.shown.fileEnabled, toFile);
        QCOMPARE(printing::printerChoiceOf(next), chosen);
    }

    // The hook works the set-up instead of the user; what it leaves is the program's.
    void hookWorksTheSetup()
    {
        KeepProgramPrinter keep;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("hook.pdf"));
        QPrinter device(QPrinter::HighResolution);
        QWidget owner;
        int calls = 0;
        const platform::ScopedHook hook(printing::printerSetupHook(), [&](QWidget *w, QPrinter &p) {
            ++calls;
            QCOMPARE(w, &owner);
            QCOMPARE(&p, &device);
            printing::applyPrinterChoice({QString(), pdf}, p);
        });
        QVERIFY(printing::openPrinterSetup(&owner, device));
        QCOMPARE(calls, 1);
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), (printing::PrinterChoice{QString(), pdf}));
    }

    // Before a print writes over a file that exists, the user is asked; No is the
    // default and keeps the file. A printer, or a file not there yet, asks nothing.
    void replacingAFileIsAsked_data()
    {
        QTest::addColumn<QString>("where"); // "new file", "existing file", "queue"
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("existing, Yes") << "existing file" << int(platform::BOXREPLYYES) << true << true;
        QTest::newRow("existing, No") << "existing file" << int(platform::BOXREPLYNO) << true << false;
        QTest::newRow("existing, default") << "existing file" << 0 << true << false;
        QTest::newRow("file not there") << "new file" << 0 << false << true;
        QTest::newRow("printer") << "queue" << 0 << false << true;
    }

    void replacingAFileIsAsked()
    {
        QFETCH(QString, where);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, goOn);
        const QString queue = systemPrinter();
        if (where == QLatin1String("queue") && queue.isEmpty())
            QSKIP(kNoTestQueue);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        if (where == QLatin1String("existing file"))
            writeBytes(pdf, "%PDF-1.4 kept");
        QPrinter device(QPrinter::HighResolution);
        printing::applyPrinterChoice(where == QLatin1String("queue") ? printing::PrinterChoice{queue, QString()}
                                                                 : printing::PrinterChoice{QString(), pdf},
                                 device);
        QDialog owner;
        owner.setWindowTitle(QStringLiteral("Print prayer cards"));
        BoxScript boxes;
        boxes.custom = [&](const platform::MessageBoxRequest &r) {
            return answer ? answer : platform::defaultBoxReply(r.type);
        };
        QCOMPARE(printing::mayReplaceOutputFile(&owner, device), goOn);
        QCOMPARE(int(boxes.boxes.size()), asked ? 1 : 0);
        if (asked) {
            const platform::MessageBoxRequest &box = boxes.boxes[0];
            QCOMPARE(box.caption, QStringLiteral("Print prayer cards"));
            QVERIFY2(box.text.contains(QStringLiteral("\"%1\" already exists").arg(pdf)), qPrintable(box.text));
            QCOMPARE(box.type & 0xF, uint32_t(platform::MB_YESNO));
            QCOMPARE(platform::defaultBoxReply(box.type), int(platform::BOXREPLYNO));
        }
        if (where == QLatin1String("existing file"))
            QCOMPARE(fileBytes(pdf), QByteArray("%PDF-1.4 kept"));
    }

    // The system's dialog asks itself when an existing file is chosen: the print that
    // follows does not ask a second time, a later one (the file written since) does.
    void replacementAgreedInTheSetupIsNotAskedAgain()
    {
        KeepProgramPrinter keep;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("there.pdf"));
        writeBytes(pdf, "%PDF-1.4 first");
        QPrinter device(QPrinter::HighResolution);
        printing::applyPrinterChoice({}, device);
        QString question;
        {
            PrintSetupScript script([&](QPrintDialog &d) {
                selectFile(d, pdf);
                answerNextQtBox(QMessageBox::Yes, &question);
                pressOk(d);
            });
            QVERIFY(printing::openPrinterSetup(nullptr, device));
        }
        QVERIFY2(question.contains(pdf), qPrintable(question));
        BoxScript boxes;
        QVERIFY(printing::mayReplaceOutputFile(nullptr, device));
        QCOMPARE(int(boxes.boxes.size()), 0);
        QCOMPARE(fileBytes(pdf), QByteArray("%PDF-1.4 first"));

        // Printed since: the next print asks.
        writeBytes(pdf, "%PDF-1.4 second print, longer");
        QVERIFY(!printing::mayReplaceOutputFile(nullptr, device));
        QCOMPARE(int(boxes.boxes.size()), 1);

        // Declined in the system's dialog: it stays open; cancelled, the device is as it was.
        {
            PrintSetupScript script([&](QPrintDialog &d) {
                selectFile(d, pdf);
                answerNextQtBox(QMessageBox::No);
                pressOk(d);
                QVERIFY(d.isVisible());
                pressCancel(d);
            });
            QVERIFY(!printing::openPrinterSetup(nullptr, device));
        }
        QVERIFY(!printing::mayReplaceOutputFile(nullptr, device));
        QCOMPARE(int(boxes.boxes.size()), 2);
    }
};

QTEST_MAIN(TestPrinterSetup)
#include "test_printersetup.moc"
