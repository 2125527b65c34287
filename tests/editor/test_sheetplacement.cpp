// Where the cards land on the paper, printed through the print command to a PDF file
// (Qt's PDF engine with its own default page margins) and to the CUPS test queue (what
// the queue received is the PDF it was sent), both read back with poppler at 100 dpi.
// Each card's ink box is found in its cell of the sheet and compared with the place the
// format record gives it, measured from the paper's edges, and with the same card on
// the other device.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_cups.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_pdf.h"
#include "support_seams.h"
#include "support_shipped.h"

#include "printing/CardMetafile.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "platform/db/WorkArea.h"

#include <QLineEdit>
#include <QPainter>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr int kDpi = 100;
// The devices print at 300 dpi: the card pictures are composed at that resolution, and
// a printer's 1200 would only make the test slower.
constexpr int kDeviceDpi = 300;
// 1/100 inch at kDpi.
constexpr int kTolerance = 1;

// The sheet a format record gives: its cards' origins (lower left corners, inches from
// the sheet's lower left corner) and the printed card, half an inch smaller than the
// card size the record names.
struct FormatSheet
{
    bool landscape = false;
    QSizeF card;
    QList<QPointF> origins;
};

FormatSheet formatSheet(const QString &format)
{
    FormatSheet sheet;
    platform::db::WorkArea a;
    a.open(platform::GetDefault() + QStringLiteral("/formats.dbf"), true, true);
    for (uint32_t r = 1; r <= a.recCount(); ++r) {
        a.goTo(r);
        if (a.fieldGet(u"FOID").toText().trimmed() != format)
            continue;
        sheet.landscape = a.fieldGet(u"FORI").toText().trimmed() == QLatin1String("L");
        sheet.card = QSizeF(a.fieldGet(u"SUBW").toNumber() - 0.5, a.fieldGet(u"SUBH").toNumber() - 0.5);
        const int n = int(a.fieldGet(u"NSUB").toNumber());
        for (int i = 1; i <= n; ++i)
            sheet.origins << QPointF(a.fieldGet(QStringLiteral("X%1UP").arg(i)).toNumber(),
                                     a.fieldGet(QStringLiteral("Y%1UP").arg(i)).toNumber());
    }
    a.close();
    return sheet;
}

QRect pixels(const QRectF &inches)
{
    const auto px = [](double v) { return int(std::lround(v * kDpi)); };
    return QRect(QPoint(px(inches.left()), px(inches.top())), QPoint(px(inches.right()) - 1, px(inches.bottom()) - 1));
}

// Where the cards of the sheet belong on the paper (inches, y down from the paper's top
// edge): each origin moved by the offsets (right, up), the card grown by the scale from
// its lower left corner; on the reverse side the whole paper turned a half turn.
QList<QRectF> expectedCards(const FormatSheet &sheet, const QSizeF &paper, double right, double up, double scale,
                            bool turned)
{
    QList<QRectF> cards;
    const QSizeF size = sheet.card * scale;
    for (const QPointF &o : sheet.origins) {
        QRectF card(QPointF(o.x() + right, paper.height() - (o.y() + up) - size.height()), size);
        if (turned)
            card.moveTopLeft(QPointF(paper.width() - card.right(), paper.height() - card.bottom()));
        cards << card;
    }
    return cards;
}

// The ink of one card: searched in its cell, which is its expected box grown by a tenth
// of an inch on each side where no other card lies (cards of a sheet may touch).
QRect cardInk(const QImage &page, const QRect &expected, const QList<QRect> &others)
{
    const int grow = kDpi / 10;
    const auto free = [&](const QRect &strip) {
        for (const QRect &o : others)
            if (o != expected && o.intersects(strip))
                return false;
        return true;
    };
    QMargins m;
    if (free(QRect(expected.left() - grow, expected.top() + 1, grow, expected.height() - 2)))
        m.setLeft(grow);
    if (free(QRect(expected.right() + 1, expected.top() + 1, grow, expected.height() - 2)))
        m.setRight(grow);
    if (free(QRect(expected.left() + 1, expected.top() - grow, expected.width() - 2, grow)))
        m.setTop(grow);
    if (free(QRect(expected.left() + 1, expected.bottom() + 1, expected.width() - 2, grow)))
        m.setBottom(grow);
    return inkExtent(page, expected.marginsAdded(m));
}

// The ink of the card itself within its printed box (the box's own coordinates): a
// sample whose edges are paper-white inks less than its box. Turned, on the reverse side.
QRect inkWithinCard(const printing::CardPicture &picture, const QSize &box, bool turned)
{
    QImage card(box, QImage::Format_RGB32);
    card.fill(Qt::white);
    card.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    card.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    {
        QPainter painter(&card);
        printing::playCard(painter, picture, QRectF(card.rect()));
    }
    const QRect ink = inkExtent(card);
    if (!turned)
        return ink;
    return QRect(QPoint(box.width() - 1 - ink.right(), box.height() - 1 - ink.bottom()), ink.size());
}

QString text(const QRect &r) { return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= kTolerance && std::abs(a.top() - b.top()) <= kTolerance &&
           std::abs(a.right() - b.right()) <= kTolerance && std::abs(a.bottom() - b.bottom()) <= kTolerance;
}

// Prints the editor's card through the print command on the device the setup prepares:
// the print dialog answered with the count of one sheet and the form.
bool printSheet(VELLORAS &editor, int form, printing::PrintingDeviceSetup setup)
{
    printing::printPreferences() = printing::PrintPreferences();
    bool asked = false;
    platform::ScopedHook<printing::PrintingDeviceSetup> device(printing::printingDeviceHook(), std::move(setup));
    platform::ScopedHook<platform::gui::DialogDriver> driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
        auto *dlg = qobject_cast<printing::PCPRINTDLG *>(&d);
        if (!dlg)
            return;
        asked = true;
        dlg->SINGLELINEEDIT1->setText(QString::number(printing::cardsPerSheet(editor.CFORMAT())));
        QRadioButton *radio = form == 1 ? dlg->RADIOBUTTON1 : form == 2 ? dlg->RADIOBUTTON2 : dlg->RADIOBUTTON3;
        if (radio->isEnabled())
            radio->setChecked(true);
        dlg->PUSHBUTTON1->click();
    });
    editor.PRINTIT();
    return asked;
}

} // namespace

class TestSheetPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing())); }

    void cardsLandWhereTheFormatSays_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("layout"); // a shipped sample; empty: a grey card of the format
        QTest::addColumn<int>("form");
        QTest::addColumn<QList<int>>("adjust"); // scale %, right steps, up steps
        QTest::addColumn<double>("right");     // the sheet's own move, inches
        QTest::addColumn<bool>("turned");

        const QList<int> none{0, 0, 0};
        QTest::newRow("PC01 Sky and Dove, 8 1/2 x 11") << "PC01" << "Sky and Dove" << 1 << none << 0.0 << false;
        QTest::newRow("PC01 Gold Oval, 8 1/2 x 10") << "PC01" << "Gold Oval" << 2 << none << 1.0 << false;
        QTest::newRow("PC01 Sky and Dove, reverse side") << "PC01" << "Sky and Dove" << 3 << none << 1.0 << true;
        QTest::newRow("PC02 grey card, reverse side") << "PC02" << "" << 3 << none << 0.0 << false;
        QTest::newRow("PC02 grey card, 8 1/2 x 10") << "PC02" << "" << 2 << none << 1.0 << false;
        QTest::newRow("PC03 Folded Dawn, 8 1/2 x 11") << "PC03" << "Folded Dawn" << 1 << none << 0.0 << false;
        QTest::newRow("PC03 Folded Garden, 8 1/2 x 10") << "PC03" << "Folded Garden" << 2 << none << 1.0 << false;
        QTest::newRow("PC03 Folded Dawn, reverse side") << "PC03" << "Folded Dawn" << 3 << none << 1.0 << true;
        QTest::newRow("PC04 Meadow Sunset") << "PC04" << "Meadow Sunset" << 1 << none << 0.0 << false;
        QTest::newRow("PC04 Evening Psalm, only on 11") << "PC04" << "Evening Psalm" << 2 << none << 0.0 << false;
        // Beyond the adjustment dialog's 32 steps: an offset kept in the format table.
        QTest::newRow("PC01 adjusted -20%, 40 right, 24 up") << "PC01" << "Sky and Dove" << 1 << QList<int>{-20, 40, 24}
                                                             << 0.0 << false;
        QTest::newRow("PC04 adjusted -10%, 12 right, 16 up") << "PC04" << "Evening Psalm" << 1 << QList<int>{-10, 12, 16}
                                                             << 0.0 << false;
    }

    void cardsLandWhereTheFormatSays()
    {
        QFETCH(QString, format);
        QFETCH(QString, layout);
        QFETCH(int, form);
        QFETCH(QList<int>, adjust);
        QFETCH(double, right);
        QFETCH(bool, turned);
        if (!havePdfTools())
            QSKIP("poppler-utils (pdfinfo, pdftoppm) are not installed");

        ShippedFolder folder;
        QString name = layout;
        if (name.isEmpty()) {
            name = QStringLiteral("Grey");
            const QString grey = writePicture(folder.dir.filePath(QStringLiteral("grey.bmp")), solidPicture(4, 4, 0xFF808080));
            addLayout(format, name, QStringLiteral("2024010110:00:00"),
                      {{1, imageDescriptor(0, 0, 240, 408, QLatin1Char('B')), grey}});
        }
        OpenedEditor opened(format, name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->document().setPrintSetting(card::PrintSettings::kAdjustScale, platform::Value(double(adjust[0])));
        e->document().setPrintSetting(card::PrintSettings::kAdjustX, platform::Value(double(adjust[1])));
        e->document().setPrintSetting(card::PrintSettings::kAdjustY, platform::Value(double(adjust[2])));

        const FormatSheet sheet = formatSheet(format);
        QVERIFY(!sheet.origins.isEmpty());
        const QSizeF paper = sheet.landscape ? QSizeF(11, 8.5) : QSizeF(8.5, 11);
        const QList<QRectF> cards = expectedCards(sheet, paper, right + adjust[1] / 32.0, adjust[2] / 32.0,
                                                  1 + adjust[0] / 100.0, turned);
        QList<QRect> cells, inks;
        const printing::CardPicture picture = e->METAGET(kDpi);
        for (const QRectF &c : cards) {
            // These sheets lie on the paper: none of their cards may be cut by its edge.
            QVERIFY2(QRectF(QPointF(0, 0), paper).contains(c), "the case puts a card off the paper");
            cells << pixels(c);
            inks << inkWithinCard(picture, cells.last().size(), turned).translated(cells.last().topLeft());
            QVERIFY(!inks.last().isEmpty());
        }

        // The sheet as it lands on a device: each card's ink box, all on the one page.
        const auto measure = [&](const QString &pdf, QList<QRect> &found) {
            const PdfInfo info = pdfInfo(pdf);
            QCOMPARE(info.pages, 1);
            QCOMPARE(info.points, paper * 72);
            const QImage page = pdfPage(pdf, 1, kDpi);
            QVERIFY(!page.isNull());
            QStringList wrong;
            for (int i = 0; i < cells.size(); ++i) {
                found << cardInk(page, cells[i], cells);
                if (!near(found.last(), inks[i]))
                    wrong << QStringLiteral("card %1 at %2, not %3").arg(i + 1).arg(text(found.last()), text(inks[i]));
            }
            QVERIFY2(wrong.isEmpty(), qPrintable(pdf.section(u'/', -1) + u' ' + wrong.join(QStringLiteral("; "))));
        };

        // A PDF file as the program's printer set-up names one: Qt's page margins left
        // as they come.
        const QString pdf = folder.dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(printSheet(*e, form, [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::Letter));
            p.setResolution(kDeviceDpi);
        }));
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        QList<QRect> onPdf;
        measure(pdf, onPdf);
        if (QTest::currentTestFailed())
            return;

        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            QSKIP("the file printed; no CUPS test queue to compare it with (the log says why)");
        const QStringList before = completedJobs(*queue);
        QVERIFY(printSheet(*e, form, [&](QPrinter &p) {
            p.setOutputFileName(QString());
            p.setPrinterName(queue->name);
            p.setPageSize(QPageSize(QPageSize::Letter));
            p.setResolution(kDeviceDpi);
        }));
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        const QString job = waitForCompletedJob(*queue, before);
        QVERIFY2(!job.isEmpty(), "the queue completed no new job");
        const QString received = folder.dir.filePath(QStringLiteral("received.pdf"));
        QVERIFY2(QFile::copy(queue->outputFile, received), qPrintable(queue->outputFile));
        QList<QRect> onQueue;
        measure(received, onQueue);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < cells.size(); ++i)
            QVERIFY2(near(onPdf[i], onQueue[i]),
                     qPrintable(QStringLiteral("card %1: file %2, queue %3").arg(i + 1).arg(text(onPdf[i]), text(onQueue[i]))));
    }
};

QTEST_MAIN(TestSheetPlacement)
#include "test_sheetplacement.moc"
