// Where a card sheet prints: the printer the print dialog's "&Setup" shows is the one
// the job uses, from one print to the next, and a print that would replace an existing
// PDF file asks first. Real QPrinters writing PDF files, the system's print dialog worked
// as a user would, and the CUPS test queue where there is one.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_cups.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_pdf.h"
#include "support_printsetup.h"
#include "support_upkeep.h"
#include "support_shipped.h"

#include "printing/PrinterSettings.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"

#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace testsupport;
using upkeeptest::fileBytes;
using editor::VELLORAS;

namespace {

const QString kCaption = QStringLiteral("Print prayer cards");



// Works the card print dialog: `work` plays the user (Setup, Print, Cancel); whether the
// dialog was still open after it is noted.
class PrintDialogScript
{
public:
    explicit PrintDialogScript(std::function<void(printing::PCPRINTDLG &)> work)
        : hook_(platform::gui::dialogDriverHook(), [this, work](QDialog &d) {
              auto *dialog = qobject_cast<printing::PCPRINTDLG *>(&d);
              if (!dialog)
                  return;
              ++shown;
              dialog->SINGLELINEEDIT1->setText(QStringLiteral("4"));
              work(*dialog);
              stayedOpen = dialog->isVisible() && dialog->result() == 0;
          })
    {
    }
    int shown = 0;
    bool stayedOpen = false;

private:
    platform::ScopedHook<platform::gui::DialogDriver> hook_;
};

void pressPrint(printing::PCPRINTDLG &d) { d.PUSHBUTTON1->click(); }

// The two sample cards a new installation has, four to a sheet.
const QString kFormat = QStringLiteral("PC03");
const QString kCardA = QStringLiteral("Folded Dawn");
const QString kCardB = QStringLiteral("Folded Garden");

} // namespace

class TestPrinterChoice : public QObject
{
    Q_OBJECT

    // Every job prints at a low resolution: quicker, and it changes nothing of where.
    const platform::ScopedHook<printing::PrintingDeviceSetup> resolution_{
        printing::printingDeviceHook(), [](QPrinter &p) { p.setResolution(100); }};

private slots:
    void initTestCase() { QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing())); }

    // Card A printed to a PDF file chosen under Setup; card B printed without opening
    // Setup goes to the same file, but asks first; Setup then shows that file.
    void secondCardFindsTheFileTheFirstChose_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No keeps the file") << int(platform::BOXREPLYNO) << false;
        QTest::newRow("Yes replaces it") << int(platform::BOXREPLYYES) << true;
    }

    void secondCardFindsTheFileTheFirstChose()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        KeepProgramPrinter keep;
        printing::applyPrinterChoice({}, printing::sharedPrinter());
        ShippedFolder folder;
        OpenedEditor opened;
        VELLORAS *a = opened.open(kFormat, kCardA);
        VELLORAS *b = opened.open(kFormat, kCardB);
        QVERIFY(a && b);
        const QString pdf = folder.dir.filePath(QStringLiteral("cards.pdf"));
        opened.boxes.answer(kCaption, {answer});

        {
            PrintSetupScript setup([&](QPrintDialog &d) {
                selectFile(d, pdf);
                pressOk(d);
            });
            PrintDialogScript dialog([](printing::PCPRINTDLG &d) {
                d.PUSHBUTTON2->click();
                pressPrint(d);
            });
            a->PRINTIT();
            QCOMPARE(setup.opened, 1);
            QVERIFY(!dialog.stayedOpen);
        }
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.boxes.empty() ? QString() : opened.boxes.boxes[0].text));
        const QByteArray first = fileBytes(pdf);
        QVERIFY(first.startsWith("%PDF-"));

        {
            PrintSetupScript setup([](QPrintDialog &d) { pressCancel(d); });
            PrintDialogScript dialog([&](printing::PCPRINTDLG &d) {
                pressPrint(d);
                if (d.result() != 1) {
                    // Back in the print dialog: Setup shows where Print went.
                    d.PUSHBUTTON2->click();
                    d.PUSHBUTTON3->click();
                }
            });
            b->PRINTIT();
            QCOMPARE(int(opened.boxes.boxes.size()), 1);
            QCOMPARE(opened.boxes.boxes[0].caption, kCaption);
            QVERIFY2(opened.boxes.boxes[0].text.contains(pdf), qPrintable(opened.boxes.boxes[0].text));
            if (!replaced) {
                QCOMPARE(setup.opened, 1);
                QCOMPARE(setup.shown.printer, printToFileLabel());
                QCOMPARE(setup.shown.file, pdf);
                QVERIFY(setup.shown.fileEnabled);
            }
        }
        if (replaced) {
            QVERIFY(fileBytes(pdf) != first);
            if (havePdfTools())
                QCOMPARE(pdfInfo(pdf).pages, 1);
        } else {
            QCOMPARE(fileBytes(pdf), first);
        }
        // Either way the program still prints to that file.
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), (printing::PrinterChoice{QString(), pdf}));
    }

    // After a print to a file, the queue chosen under Setup gets the next sheet and the
    // file stays as it was (no file name lingers on the printer's device).
    void queueChosenAfterAFileLeavesTheFile()
    {
        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            QSKIP(kNoTestQueue);
        KeepProgramPrinter keep;
        ShippedFolder folder;
        OpenedEditor opened;
        VELLORAS *a = opened.open(kFormat, kCardA);
        QVERIFY(a);
        const QString pdf = folder.dir.filePath(QStringLiteral("earlier.pdf"));
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4 an earlier print");
        }
        printing::applyPrinterChoice({QString(), pdf}, printing::sharedPrinter());
        const QStringList before = completedJobs(*queue);
        {
            PrintSetupScript setup([&](QPrintDialog &d) {
                selectPrinter(d, queue->name);
                pressOk(d);
            });
            PrintDialogScript dialog([](printing::PCPRINTDLG &d) {
                d.PUSHBUTTON2->click();
                pressPrint(d);
            });
            a->PRINTIT();
            QCOMPARE(setup.opened, 1);
            QCOMPARE(setup.shown.printer, printToFileLabel());
        }
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        QVERIFY2(!waitForCompletedJob(*queue, before).isEmpty(), "the queue completed no new job");
        QCOMPARE(fileBytes(pdf), QByteArray("%PDF-1.4 an earlier print"));
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), (printing::PrinterChoice{queue->name, QString()}));
    }

    // A choice confirmed under Setup holds even when the print itself is then cancelled,
    // as a printer set-up does; Cancel in Setup changes nothing.
    void setupChoiceOutlivesACancelledPrint()
    {
        KeepProgramPrinter keep;
        printing::applyPrinterChoice({}, printing::sharedPrinter());
        ShippedFolder folder;
        OpenedEditor opened(kFormat, kCardA);
        VELLORAS *a = opened.e;
        QVERIFY(a);
        const QString pdf = folder.dir.filePath(QStringLiteral("later.pdf"));
        BoxScript boxes;
        {
            PrintSetupScript setup([&](QPrintDialog &d) {
                selectFile(d, pdf);
                pressOk(d);
            });
            PrintDialogScript dialog([](printing::PCPRINTDLG &d) {
                d.PUSHBUTTON2->click();
                d.PUSHBUTTON3->click();
            });
            a->PRINTIT();
        }
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), (printing::PrinterChoice{QString(), pdf}));
        {
            PrintSetupScript setup([&](QPrintDialog &d) {
                selectFile(d, folder.dir.filePath(QStringLiteral("other.pdf")));
                pressCancel(d);
            });
            PrintDialogScript dialog([](printing::PCPRINTDLG &d) {
                d.PUSHBUTTON2->click();
                pressPrint(d);
            });
            a->PRINTIT();
        }
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QVERIFY(fileBytes(pdf).startsWith("%PDF-"));
        QVERIFY(!QFile::exists(folder.dir.filePath(QStringLiteral("other.pdf"))));
    }
};

QTEST_MAIN(TestPrinterChoice)
#include "test_printerchoice.moc"
