// The card sheet drawn from a card read out of the tables, with no card editor: by the
// sheet renderer alone on an image, and by the print job to a PDF file, compared with
// the sheet the editor's print command prints of the same layout.
#include "../editor/support_shipped.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_pdf.h"

#include "card/SheetFormat.h"
#include "data/Formats.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "platform/gui/ModalDialog.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "printing/SheetRenderer.h"
#include "card/ObjectDescriptor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>

using namespace testsupport;

namespace {

// Pages are compared at 100 dpi; the devices print at 300.
constexpr int kDpi = 100;
constexpr int kDeviceDpi = 300;

struct TableCard
{
    card::Card card;
    card::PrintSettings settings;
};

// The layout and its format's Print settings as the tables hold them, through the
// layout store, with no window.
TableCard cardFromStore(const QString &format, const QString &name)
{
    TableCard t;
    data::FORMATS formats;
    if (formats.isOpen() && formats.locateFormat(format)) {
        t.settings.fill(formats);
        t.card.size = QSize(int(formats.FIELDGET(QStringLiteral("SWID")).toNumber()),
                            int(formats.FIELDGET(QStringLiteral("SHIG")).toNumber()));
    }
    formats.CLOSE();
    data::LAYOUTS layouts;
    data::LayoutStore store(layouts);
    if (layouts.isOpen() && store.locate(format, name)) {
        const QSize size = t.card.size;
        t.card = store.load();
        t.card.size = size;
    }
    layouts.CLOSE();
    return t;
}

// Entries 28 to 30: the scale adjustment and the offsets.
void setAdjustments(card::PrintSettings &settings, const QList<int> &adjust)
{
    settings[card::PrintSettings::kAdjustScale] = platform::Value(double(adjust[0]));
    settings[card::PrintSettings::kAdjustX] = platform::Value(double(adjust[1]));
    settings[card::PrintSettings::kAdjustY] = platform::Value(double(adjust[2]));
}

int editorsAlive()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<editor::VELLORAS *>(w) != nullptr;
    return n;
}

void pointAtPdf(QPrinter &p, const QString &pdf, bool landscape)
{
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setResolution(kDeviceDpi);
}

QString text(const QRect &r) { return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 && std::abs(a.right() - b.right()) <= 1
           && std::abs(a.bottom() - b.bottom()) <= 1;
}

} // namespace

class TestSheetRenderer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing())); }

    // The sheet drawn on an image: every card where the renderer says it lands, a sheet
    // stopped between cards, and a card that cannot be drawn.
    void drawsTheSheetOnAnImage_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("stopAfter"); // cards drawn before the sheet is stopped; -1: never
        QTest::addColumn<bool>("noSize");   // the card has no size
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<int>("inked");     // card positions with ink

        QTest::newRow("PC01 whole sheet") << "PC01" << "Sky and Dove" << 1 << -1 << false << true << 8;
        QTest::newRow("PC01 reverse side") << "PC01" << "Sky and Dove" << 3 << -1 << false << true << 8;
        QTest::newRow("PC03 folded, 8 1/2 x 10") << "PC03" << "Folded Dawn" << 2 << -1 << false << true << 4;
        QTest::newRow("PC04 whole sheet") << "PC04" << "Meadow Sunset" << 1 << -1 << false << true << 6;
        QTest::newRow("PC04 stopped after two") << "PC04" << "Meadow Sunset" << 1 << 2 << false << false << 2;
        QTest::newRow("card without a size") << "PC01" << "Sky and Dove" << 1 << -1 << true << false << 0;
    }

    void drawsTheSheetOnAnImage()
    {
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(int, form);
        QFETCH(int, stopAfter);
        QFETCH(bool, noSize);
        QFETCH(bool, drawn);
        QFETCH(int, inked);

        ShippedFolder folder;
        TableCard t = cardFromStore(format, layout);
        QVERIFY(!t.card.size.isEmpty());
        if (noSize)
            t.card.size = QSize();
        const bool landscape = card::SheetFormat::of(format, t.settings).landscape();
        const printing::PrintRequest request{1, form, 0, 0, 0};
        printing::SheetRenderer sheet(t.card, t.settings, format,
                                      printing::placeSheet(request, t.settings, landscape, printing::PrintPreferences()),
                                      form);
        QImage page(landscape ? QSize(11 * kDpi, 8.5 * kDpi) : QSize(8.5 * kDpi, 11 * kDpi), QImage::Format_RGB32);
        page.fill(Qt::white);
        const printing::SheetDevice device{kDpi, kDpi, page.width(), page.height()};
        int asked = 0;
        bool result = false;
        {
            QPainter painter(&page);
            result = sheet.drawSheet(painter, device, kDpi, [&] { return stopAfter < 0 || asked++ < stopAfter; });
        }
        QCOMPARE(result, drawn);
        QCOMPARE(sheet.failure().isEmpty(), !noSize);

        // Each card's ink lies within the rectangle the renderer gives its position, and
        // nothing is drawn outside the cards.
        int found = 0;
        QImage rest = page;
        QPainter blank(&rest);
        for (int i = 1; i <= sheet.positions(); ++i) {
            const QRect cell = sheet.cardRect(i, device);
            QVERIFY2(page.rect().contains(cell), qPrintable(text(cell)));
            const QRect ink = inkExtent(page, cell);
            if (!ink.isEmpty()) {
                ++found;
                QVERIFY2(cell.width() - ink.width() <= 2 && cell.height() - ink.height() <= 2,
                         qPrintable(QStringLiteral("card %1: ink %2 in %3").arg(i).arg(text(ink), text(cell))));
            }
            blank.fillRect(cell, Qt::white);
        }
        blank.end();
        QCOMPARE(found, inked);
        QVERIFY2(inkExtent(rest).isEmpty(), qPrintable(text(inkExtent(rest))));
    }

    // The same layout printed to a PDF file twice: by the print job from the card the
    // layout store reads, with no editor, and through the editor's print command. The
    // cards land in the same places with the same ink.
    void printsAsTheEditorDoes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("form");
        QTest::addColumn<QList<int>>("adjust"); // scale %, right steps, up steps

        const QList<int> none{0, 0, 0};
        QTest::newRow("PC01 8 1/2 x 11") << "PC01" << "Sky and Dove" << 1 << none;
        QTest::newRow("PC01 reverse side") << "PC01" << "Gold Oval" << 3 << none;
        QTest::newRow("PC03 8 1/2 x 10") << "PC03" << "Folded Garden" << 2 << none;
        QTest::newRow("PC04 adjusted") << "PC04" << "Evening Psalm" << 1 << QList<int>{-10, 12, 16};
    }

    void printsAsTheEditorDoes()
    {
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(int, form);
        QFETCH(QList<int>, adjust);
        if (!havePdfTools())
            QSKIP("poppler-utils (pdfinfo, pdftoppm) are not installed");

        ShippedFolder folder;
        TableCard t = cardFromStore(format, layout);
        QVERIFY(!t.card.size.isEmpty());
        setAdjustments(t.settings, adjust);
        const bool landscape = card::SheetFormat::of(format, t.settings).landscape();
        const int perSheet = printing::cardsPerSheet(format);
        const printing::PrintRequest request{perSheet, form, adjust[0], adjust[1], adjust[2]};
        const printing::SheetPlacement placement =
            printing::placeSheet(request, t.settings, landscape, printing::PrintPreferences());

        const QString plain = folder.dir.filePath(QStringLiteral("plain.pdf"));
        {
            QPrinter device(QPrinter::HighResolution);
            pointAtPdf(device, plain, landscape);
            device.setCopyCount(printing::sheetsFor(perSheet, format));
            printing::PCPRINTER job(QStringLiteral("Prayer Cards"), device, t.card, t.settings, format, placement.scale,
                                    form, placement.horizontal, placement.vertical);
            QVERIFY(job.IsValid());
            QVERIFY2(job.Start(), qPrintable(job.failure()));
        }
        QCOMPARE(editorsAlive(), 0);

        const QString edited = folder.dir.filePath(QStringLiteral("editor.pdf"));
        {
            OpenedEditor opened(format, layout);
            QVERIFY(opened.e);
            card::PrintSettings settings = opened.e->APRINTS();
            setAdjustments(settings, adjust);
            opened.e->document().setPrintSettings(settings);
            printing::printPreferences() = printing::PrintPreferences();
            const platform::ScopedHook<printing::PrintingDeviceSetup> setup(
                printing::printingDeviceHook(), [&](QPrinter &p) { pointAtPdf(p, edited, landscape); });
            bool asked = false;
            const platform::ScopedHook<platform::gui::DialogDriver> driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
                auto *dlg = qobject_cast<printing::PCPRINTDLG *>(&d);
                if (!dlg)
                    return;
                asked = true;
                dlg->SINGLELINEEDIT1->setText(QString::number(perSheet));
                (form == 1 ? dlg->RADIOBUTTON1 : form == 2 ? dlg->RADIOBUTTON2 : dlg->RADIOBUTTON3)->setChecked(true);
                dlg->PUSHBUTTON1->click();
            });
            opened.e->PRINTIT();
            QVERIFY(asked);
            QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        }

        QCOMPARE(pdfInfo(plain).pages, 1);
        QCOMPARE(pdfInfo(edited).pages, 1);
        const QImage a = pdfPage(plain, 1, kDpi);
        const QImage b = pdfPage(edited, 1, kDpi);
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(a.size(), b.size());

        printing::SheetRenderer sheet(t.card, t.settings, format, placement, form);
        const printing::SheetDevice device{kDpi, kDpi, a.width(), a.height()};
        QStringList wrong;
        for (int i = 1; i <= sheet.positions(); ++i) {
            const QRect cell = sheet.cardRect(i, device);
            const QRect inkA = inkExtent(a, cell);
            const QRect inkB = inkExtent(b, cell);
            if (inkA.isEmpty() || !near(inkA, inkB))
                wrong << QStringLiteral("card %1: %2 without the editor, %3 with it").arg(i).arg(text(inkA), text(inkB));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QVERIFY2(meanDifference(a, b, a.rect()) < 1.0, qPrintable(QString::number(meanDifference(a, b, a.rect()))));
    }

    // A rich-text field writes into the PDF only the lines the card shows. Folded Dawn's
    // dates field shows its two lines whole; a line typed beneath them past the field's
    // foot (a paragraph of its own, or a break within the last one), and a date line the
    // foot cuts through, are neither printed nor in the PDF's text. The lines shown print
    // with the same ink as the field that never held the hidden line.
    void hiddenLinesAreLeftOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a paragraph past the foot") << "paragraph";
        QTest::newRow("a line break past the foot") << "line";
        QTest::newRow("the last line partly past the foot") << "partly";
    }

    void hiddenLinesAreLeftOut()
    {
        QFETCH(QString, how);
        if (!havePdfTools() || findTool("pdftotext").isEmpty())
            QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
        ShippedFolder folder;
        const TableCard t = cardFromStore(QStringLiteral("PC03"), QStringLiteral("Folded Dawn"));
        QVERIFY(!t.card.size.isEmpty());
        int dates = 0;
        for (int n = 1; n <= card::Card::kSlots && !dates; ++n)
            if (t.card[n].content.contains(QLatin1String("November 30, 2023")))
                dates = n;
        QVERIFY(dates > 0);
        const QString rtf = t.card[dates].content;
        // The end of the last paragraph, where a line typed after the dates goes.
        const qsizetype end = rtf.lastIndexOf(QLatin1String("\\par"));
        QVERIFY(end > 0);

        TableCard shown = t; // what the card shows
        TableCard typed = t; // the same, and what it does not show
        QString hidden = QStringLiteral("Amen Hidden");
        if (how == QLatin1String("partly")) {
            // The field's foot raised into the second date line.
            card::ObjectDescriptor &a = shown.card[dates].descriptor;
            card::DescriptorBox box = a.box();
            box.y += 6;
            box.height -= 6;
            a.setBox(box, card::ObjectDescriptor::NumberStyle::LeadingBlanks);
            typed.card[dates].descriptor = a;
            hidden = QStringLiteral("November 30, 2023");
            shown.card[dates].content = QString(rtf).replace(hidden, QString());
        } else {
            typed.card[dates].content = rtf.left(end) +
                                        (how == QLatin1String("line") ? QStringLiteral("\\line ") : QStringLiteral("\\par ")) +
                                        hidden + rtf.mid(end);
        }

        const auto print = [&](const TableCard &c, const QString &pdf) {
            QPrinter device(QPrinter::HighResolution);
            pointAtPdf(device, pdf, card::SheetFormat::of(QStringLiteral("PC03"), c.settings).landscape());
            printing::PCPRINTER job(QStringLiteral("Prayer Cards"), device, c.card, c.settings, QStringLiteral("PC03"), 1.0,
                                    1, 0, 0);
            return job.Start();
        };
        const QString shownPdf = folder.dir.filePath(QStringLiteral("shown.pdf"));
        const QString typedPdf = folder.dir.filePath(QStringLiteral("typed.pdf"));
        QVERIFY(print(shown, shownPdf));
        QVERIFY(print(typed, typedPdf));

        const auto textOf = [](const QString &pdf) {
            return runTool(findTool("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        };
        const QString shownText = textOf(shownPdf);
        const QString typedText = textOf(typedPdf);
        QVERIFY2(shownText.contains(QLatin1String("April 17, 1928")), qPrintable(shownText));
        QVERIFY2(typedText.contains(QLatin1String("April 17, 1928")), qPrintable(typedText));
        QCOMPARE(typedText.contains(QLatin1String("November 30, 2023")), how != QLatin1String("partly"));
        QVERIFY2(!typedText.contains(hidden), qPrintable(QStringLiteral("\"%1\" is in the PDF's text").arg(hidden)));
        QCOMPARE(typedText, shownText);

        const QImage a = pdfPage(shownPdf, 1, 2 * kDpi);
        const QImage b = pdfPage(typedPdf, 1, 2 * kDpi);
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(b, a);
    }
};

QTEST_MAIN(TestSheetRenderer)
#include "test_sheetrenderer.moc"
