// Printing prayers four to a page: the print dialog's list, preview and refusals, and the
// pages a real QPrinter writes to PDF, read back with poppler. Every prayer's text stands
// on a highlight of its own colour, so the prayer in each cell is known from the pixels.
#include "support_child.h"
#include "support_cups.h"
#include "support_dialogs.h"
#include "support_disk.h"
#include "support_images.h"
#include "support_pdf.h"
#include "../prayers/support_prayers.h"
#include "support_printsetup.h"
#include "support_program.h"
#include "support_seams.h"
#include "TestTables.h"

#include "printing/PrinterSettings.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "render/PicturePlay.h"
#include "objects/RichEdit20.h"
#include "printing/PrayerPages.h"
#include "printing/PrintPrayers.h"
#include "printing/StationeryDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <map>
#include <optional>

using namespace testsupport;
using printing::PRINTPRAYERSDLG;

namespace {

constexpr int kDpi = 100; // pages are looked at with 100 pixels to the inch

// A colour by its channels, each 0 (none), 1 (half) or 2 (full).
struct Shade
{
    int r, g, b;
    bool operator<(const Shade &o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Shade &o) const = default;
};
const Shade kShades[] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {1, 1, 1}, {2, 1, 0}};

int level(int channel) { return channel < 60 ? 0 : channel > 200 ? 2 : (channel > 100 && channel < 160) ? 1 : -1; }

// A prayer's text: its words on a highlight of shade i; long ones justified and much
// longer than a cell holds.
QString prayerText(int i, bool longText = false)
{
    const Shade s = kShades[i];
    const auto c = [](int l) { return l * 255 / 2; };
    QString words = QStringLiteral("Prayer %1 ").arg(i);
    if (longText) {
        words.clear();
        for (int n = 0; n < 900; ++n)
            words += QStringLiteral("word%1 ").arg(n % 10);
    }
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red%1\\green%2\\blue%3;}"
                          "\\pard%4\\f0\\fs%5\\highlight1 %6\\par}")
        .arg(c(s.r))
        .arg(c(s.g))
        .arg(c(s.b))
        .arg(longText ? QStringLiteral("\\qj") : QString())
        .arg(longText ? 16 : 40)
        .arg(words);
}

// The title of prayer i: sorted by title, prayer i is item i of the list.
QString title(int i) { return QStringLiteral("%1 prayer").arg(QChar(u'A' + i)); }

// prayers.dbf with prayers 0 .. count - 1, written odd ones last first then even ones, and
// its index.
void makePrayers(const QString &folder, int count, const std::vector<int> &longOnes = {})
{
    // The tables are looked for where layout.dbf is.
    data::LAYOUTS::createTable(folder + QStringLiteral("layout.dbf"));
    std::vector<int> order;
    for (int k = count - 1; k >= 0; k -= 2)
        order.push_back(k);
    for (int k = count % 2 == 0 ? 0 : 1; k < count; k += 2)
        order.push_back(k);
    std::vector<prayertest::Prayer> prayers;
    for (int i : order) {
        const bool isLong = std::find(longOnes.begin(), longOnes.end(), i) != longOnes.end();
        // Titles in mixed letter case: the list sorts them letter case aside.
        QString t = title(i);
        if (i % 2)
            t = t.toLower();
        prayers.push_back({t, prayerText(i, isLong), QStringLiteral("!  12400 0Times New Roman")});
    }
    prayertest::makePrayers(folder, prayers);
}

// The program's printer set to nowhere: neither a printer of the system nor a file.
const QString kNoPrinter = QStringLiteral("<native>");

// The program's printer writes to a PDF file (or as above) while one stands.
class PrinterAs
{
public:
    explicit PrinterAs(const QString &pdf, const QString &printerName = QString())
        : before_(printing::printerChoiceOf(printing::sharedPrinter()))
    {
        printing::applyPrinterChoice(printerName.isEmpty()
                                     ? printing::PrinterChoice{QString(), pdf == kNoPrinter ? QString() : pdf}
                                     : printing::PrinterChoice{printerName, QString()},
                                 printing::sharedPrinter());
    }
    ~PrinterAs() { printing::applyPrinterChoice(before_, printing::sharedPrinter()); }

private:
    printing::PrinterChoice before_;
};

// Ctrl-clicks the list's items in that order, as a user picks several.
void ctrlClick(printing::THISLISTVIEW &list, const QList<int> &rows)
{
    for (int row : rows) {
        const QRect r = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
}

// The shade that covers most of the rectangle of the page, or none when it holds no
// coloured ink worth a look.
std::optional<Shade> shadeIn(const QImage &page, const QRect &area)
{
    std::map<Shade, int> counts;
    const QRect r = area & page.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = page.pixel(x, y);
            const Shade s{level(qRed(p)), level(qGreen(p)), level(qBlue(p))};
            if (s.r < 0 || s.g < 0 || s.b < 0 || s == Shade{2, 2, 2} || s == Shade{0, 0, 0})
                continue;
            ++counts[s];
        }
    std::optional<Shade> best;
    int most = 50;
    for (const auto &[s, n] : counts)
        if (n > most) {
            most = n;
            best = s;
        }
    return best;
}

QString shadeName(const std::optional<Shade> &s)
{
    if (!s)
        return QStringLiteral("empty");
    for (int i = 0; i < 8; ++i)
        if (kShades[i] == *s)
            return QString::number(i);
    return QStringLiteral("%1%2%3").arg(s->r).arg(s->g).arg(s->b);
}

// Cell 1-4 of the page in page pixels at kDpi, worked out in inches from the device's
// printable area: 3.75 x 4.75 inches, the right column 4.25 inches in, the lower row
// 5 inches above the area's bottom.
QRect cellOnPage(const QPrinter &device, int cell)
{
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Inch);
    const double left = paint.left() + (cell % 2 == 0 ? 4.25 : 0);
    const double top = paint.top() + (cell >= 3 ? paint.height() - 5.0 : 0);
    const auto px = [](double inches) { return int(std::lround(inches * kDpi)); };
    return QRect(QPoint(px(left), px(top)), QPoint(px(left + 3.75) - 1, px(top + 4.75) - 1));
}

// The prayer (its shade's number) in each cell of each page; "empty" for none.
QList<QStringList> cellsOf(const QString &pdf, const QPrinter &device, int pages)
{
    QList<QStringList> found;
    for (int page = 1; page <= pages; ++page) {
        const QImage image = pdfPage(pdf, page, kDpi);
        QStringList cells;
        for (int cell = 1; cell <= 4; ++cell)
            cells << shadeName(shadeIn(image, cellOnPage(device, cell)));
        found << cells;
    }
    return found;
}

// A shown dialog whose jobs write the PDF at 300 dpi.
struct OpenDialog
{
    explicit OpenDialog(const QString &pdf) : printer(pdf), dialog(nullptr)
    {
        dialog.ODEVICE->setResolution(300);
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the dialog could not be made active");
    }
    PrinterAs printer;
    PRINTPRAYERSDLG dialog;
};

} // namespace

class TestPrintPrayers : public QObject
{
    Q_OBJECT

private slots:
    // Cells in device pixels: 3.75 x 4.75 inches, the right column at 4.25 inches, the
    // lower row ending a quarter inch above the bottom of the printable area.
    void cellGeometry_data()
    {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("600 dpi, cell 1") << 600 << 600 << 6300 << 1 << QRect(0, 0, 2250, 2850);
        QTest::newRow("600 dpi, cell 2") << 600 << 600 << 6300 << 2 << QRect(2550, 0, 2250, 2850);
        QTest::newRow("600 dpi, cell 3") << 600 << 600 << 6300 << 3 << QRect(0, 3300, 2250, 2850);
        QTest::newRow("600 dpi, cell 4") << 600 << 600 << 6300 << 4 << QRect(2550, 3300, 2250, 2850);
        QTest::newRow("legal paper, cell 4") << 600 << 600 << 8100 << 4 << QRect(2550, 5100, 2250, 2850);
        QTest::newRow("300 x 600, cell 4") << 300 << 600 << 6300 << 4 << QRect(1275, 3300, 1125, 2850);
        QTest::newRow("odd resolution truncates") << 203 << 203 << 2100 << 4 << QRect(862, 1085, 761, 964);
    }

    void cellGeometry()
    {
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(int, height);
        QFETCH(int, cell);
        QFETCH(QRect, expected);
        QCOMPARE(printing::prayerCell(cell, dpiX, dpiY, height), expected);
    }

    void sortByName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("order");
        QTest::newRow("before") << "Apostles" << "Beatitudes" << -1;
        QTest::newRow("letter case aside") << "apostles" << "Beatitudes" << -1;
        QTest::newRow("after") << "psalm 23" << "Our Father" << 1;
        QTest::newRow("equal") << "Kaddish" << "Kaddish" << 0;
        QTest::newRow("same letters, upper case first") << "Kaddish" << "kaddish" << -1;
        QTest::newRow("shorter first") << "Psalm" << "Psalm 23" << -1;
    }

    void sortByName()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, order);
        QCOMPARE(printing::THISLISTVIEW::SORTBYNAME(first, second), order);
        QCOMPARE(printing::THISLISTVIEW::SORTBYNAME(second, first), -order);
    }

    // The dialog as it opens: every title trimmed and sorted, "selected below" pressed,
    // nothing selected, an empty preview; a click previews the prayer under the mouse,
    // the arrows the first selected one; the preview never takes the focus.
    void listAndPreview()
    {
        DataFolder folder;
        makePrayers(folder.folder(), 5);
        OpenDialog open(folder.path(QStringLiteral("out.pdf")));
        PRINTPRAYERSDLG &d = open.dialog;
        QStringList shown;
        for (int i = 0; i < d.LISTVIEW1->count(); ++i)
            shown << d.LISTVIEW1->item(i)->text();
        QCOMPARE(shown, (QStringList{title(0), title(1).toLower(), title(2), title(3).toLower(), title(4)}));
        QVERIFY(d.THERADIOBUTTON2->isChecked());
        QVERIFY(!d.THERADIOBUTTON1->isChecked());
        QVERIFY(d.LISTVIEW1->selectedItems().isEmpty());
        QVERIFY(d.RICHEDIT1->document()->isEmpty());
        QCOMPARE(d.windowTitle(), QStringLiteral("Print Prayers"));
        testsupport::textsFit(d);
        QCOMPARE(d.LISTVIEW1->toolTip(), QStringLiteral("To select multiple items,\nhold down Ctrl key."));

        QTest::mouseClick(d.LISTVIEW1->viewport(), Qt::LeftButton, {}, d.LISTVIEW1->visualItemRect(d.LISTVIEW1->item(2)).center());
        QCOMPARE(d.RICHEDIT1->toPlainText().trimmed(), QStringLiteral("Prayer 2"));
        QTest::keyClick(d.LISTVIEW1, Qt::Key_Down);
        QCOMPARE(d.RICHEDIT1->toPlainText().trimmed(), QStringLiteral("Prayer 3"));
        QTest::keyClick(d.LISTVIEW1, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(d.LISTVIEW1->selectedNames(), (QStringList{title(2), title(3).toLower()}));
        QCOMPARE(d.RICHEDIT1->toPlainText().trimmed(), QStringLiteral("Prayer 2"));

        QTest::mouseClick(d.RICHEDIT1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(QApplication::focusWidget(), d.LISTVIEW1);
    }

    // A prayer no longer in the table (deleted elsewhere since the list was made)
    // previews as nothing.
    void previewOfVanishedPrayerIsEmpty()
    {
        DataFolder folder;
        makePrayers(folder.folder(), 3);
        OpenDialog open(folder.path(QStringLiteral("out.pdf")));
        PRINTPRAYERSDLG &d = open.dialog;
        d.previewPrayer(title(0));
        QVERIFY(!d.RICHEDIT1->document()->isEmpty());
        d.previewPrayer(QStringLiteral("Not a prayer"));
        QVERIFY(d.RICHEDIT1->document()->isEmpty());
    }

    // What lands in which cell of which page, read from the PDF's pixels.
    void printsFourToAPage_data()
    {
        QTest::addColumn<int>("prayers");
        QTest::addColumn<QList<int>>("clicks"); // items Ctrl-clicked; none: "Print all prayers"
        QTest::addColumn<QList<QStringList>>("pages");
        const QString e = QStringLiteral("empty");
        // All prayers print in the order of the title index, where upper case comes first
        // ("A prayer", "C prayer", "b prayer", "d prayer").
        QTest::newRow("all of 4: one page") << 4 << QList<int>{} << QList<QStringList>{{"0", "2", "1", "3"}};
        QTest::newRow("all of 5: page 2 holds cell 1")
            << 5 << QList<int>{} << QList<QStringList>{{"0", "2", "4", "1"}, {"3", e, e, e}};
        QTest::newRow("6 of 8 selected") << 8 << QList<int>{7, 1, 2, 4, 5, 6}
                                         << QList<QStringList>{{"1", "2", "4", "5"}, {"6", "7", e, e}};
        QTest::newRow("3 clicked last to first") << 6 << QList<int>{5, 3, 0} << QList<QStringList>{{"0", "3", "5", e}};
        QTest::newRow("3 clicked middle first") << 6 << QList<int>{3, 5, 0} << QList<QStringList>{{"0", "3", "5", e}};
    }

    void printsFourToAPage()
    {
        QFETCH(int, prayers);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<QStringList>, pages);
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), prayers);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        if (clicks.isEmpty())
            d.THERADIOBUTTON1->setChecked(true);
        else
            ctrlClick(*d.LISTVIEW1, clicks);
        BoxScript boxes;
        d.PUSHBUTTON1->click();
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QVERIFY(d.isVisible()); // open for further printing
        QCOMPARE(QApplication::focusWidget(), d.LISTVIEW1);

        const PdfInfo info = pdfInfo(pdf);
        QCOMPARE(info.pages, int(pages.size()));
        QCOMPARE(info.points, QSizeF(8.5, 11) * 72);
        QCOMPARE(cellsOf(pdf, *d.ODEVICE, info.pages), pages);
        // The preview is left showing the last prayer printed.
        const QStringList &last = pages.last();
        QString lastPrinted;
        for (const QString &c : last)
            if (c != QLatin1String("empty"))
                lastPrinted = c;
        QCOMPARE(d.RICHEDIT1->toPlainText().trimmed(), QStringLiteral("Prayer %1").arg(lastPrinted));
    }

    // A prayer longer than a cell is cut where the preview's area ends: the cell is
    // filled from its top left corner to its right edge, down to the last line that
    // fits whole, and never beyond it; the dialog names the prayers cut short.
    void longPrayersFillTheirCells()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 5, {0, 1, 2, 3});
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;

        // How far down the preview's area the long text reaches, as the preview cuts it.
        d.previewPrayer(title(0));
        const QPicture picture = d.METAGET();
        QCOMPARE(picture.boundingRect(), QRect(QPoint(0, 0), d.textArea()));
        QVERIFY(!d.lastFitted());
        QImage preview(d.textArea(), QImage::Format_RGB32);
        preview.fill(Qt::white);
        {
            QPainter p(&preview);
            render::playPicture(p, picture, QRectF(preview.rect()));
        }
        const QRect previewInk = inkExtent(preview);
        QVERIFY(previewInk.bottom() < preview.height() - 1);
        QVERIFY(previewInk.bottom() > preview.height() * 0.9);
        const double reach = double(previewInk.bottom() + 1) / preview.height();

        ctrlClick(*d.LISTVIEW1, {4, 0, 1, 2, 3});
        BoxScript boxes;
        d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Print Prayers")});
        // The four long ones, in printing order; not the short one.
        const QString named = QStringLiteral("\n    %1\n    %2\n    %3\n    %4")
                                  .arg(title(0), title(1).toLower(), title(2), title(3).toLower());
        QVERIFY2(boxes.boxes[0].text.endsWith(named), qPrintable(boxes.boxes[0].text));

        QCOMPARE(pdfInfo(pdf).pages, 2);
        const QImage page = pdfPage(pdf, 1, kDpi);
        for (int cell = 1; cell <= 4; ++cell) {
            const QRect expected = cellOnPage(*d.ODEVICE, cell);
            const QRect ink = inkExtent(page, expected.adjusted(-20, -20, 20, 20));
            const QString why = QStringLiteral("cell %1: ink %2,%3 - %4,%5, cell %6,%7 - %8,%9")
                                    .arg(cell).arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                                    .arg(expected.left()).arg(expected.top()).arg(expected.right()).arg(expected.bottom());
            QVERIFY2(std::abs(ink.left() - expected.left()) <= 2, qPrintable(why));
            QVERIFY2(std::abs(ink.top() - expected.top()) <= 2, qPrintable(why));
            QVERIFY2(std::abs(ink.right() - expected.right()) <= 3, qPrintable(why));
            const int bottom = expected.top() + int(std::lround(reach * expected.height())) - 1;
            QVERIFY2(std::abs(ink.bottom() - bottom) <= 3, qPrintable(why));
            QVERIFY2(ink.bottom() <= expected.bottom(), qPrintable(why));
        }
    }

    // "&Print" that cannot print says why and writes nothing.
    void refusals_data()
    {
        QTest::addColumn<int>("prayers");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("device"); // "pdf" or kNoPrinter
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing selected") << 3 << false << "pdf" << "Nothing to print" << "No prayers selected.";
        QTest::newRow("no prayers at all") << 0 << true << "pdf" << "Nothing to print" << "There are no prayers to print.";
        QTest::newRow("no printer") << 3 << true << kNoPrinter << "Print Prayers" << "There is no printer to print on.";
    }

    void refusals()
    {
        QFETCH(int, prayers);
        QFETCH(bool, all);
        QFETCH(QString, device);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        DataFolder folder;
        makePrayers(folder.folder(), prayers);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        OpenDialog open(device == QLatin1String("pdf") ? pdf : device);
        PRINTPRAYERSDLG &d = open.dialog;
        if (all)
            d.THERADIOBUTTON1->setChecked(true);
        BoxScript boxes;
        d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), QStringList{caption});
        QVERIFY2(boxes.boxes[0].text.startsWith(text), qPrintable(boxes.boxes[0].text));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(d.isVisible());
    }

    // Another workstation (a second process) holds prayers.dbf to itself, as its reindex
    // or restore does, when the list is made, a prayer previewed or the prayers printed:
    // the dialog says so in plain words, never that there are no prayers, the list never
    // reads as empty, and once the table is let go the same Print prints them all.
    void heldPrayers_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("says");
        const QString inUse = QStringLiteral("The prayers are in use on another workstation just now, most likely by a "
                                             "reindex or a restore of the data files there");
        QTest::newRow("listing") << "listing" << "Data file in use" << inUse + ", so they cannot be listed for printing.";
        QTest::newRow("previewing") << "previewing" << "Data file in use" << inUse + ", so the prayer cannot be shown.";
        QTest::newRow("printing") << "printing" << "Print Prayers"
                                  << "The prayers cannot be read, so nothing was printed.\n" + inUse + ".";
    }
    void heldPrayers()
    {
        QFETCH(QString, moment);
        QFETCH(QString, caption);
        QFETCH(QString, says);
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 3);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        std::optional<TableHolder> other;
        const auto hold = [&] {
            other.emplace(folder.path(QStringLiteral("prayers.dbf")));
            return other->held();
        };
        if (moment == QLatin1String("listing"))
            QVERIFY2(hold(), qPrintable(other->reply()));
        shelltest::ProgramErrorHandler handler;
        BoxScript boxes;
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        const QStringList all{title(0), title(1).toLower(), title(2)};
        const auto listed = [&] {
            QStringList shown;
            for (int i = 0; i < d.LISTVIEW1->count(); ++i)
                shown << d.LISTVIEW1->item(i)->text();
            return shown;
        };
        const QString told = says + (caption == QLatin1String("Data file in use") ? QStringLiteral("\n\nTry again in a moment.")
                                                                                : QString());
        if (moment == QLatin1String("listing")) {
            // Told on opening, and again by a Print while the table is still held.
            QCOMPARE(boxes.captions(), QStringList{caption});
            QCOMPARE(boxes.boxes[0].text, told);
            boxes.boxes.clear();
            QCOMPARE(listed(), QStringList{data::listInUseNote()});
            QVERIFY(!d.LISTVIEW1->isEnabled());
        } else {
            QCOMPARE(listed(), all);
            QVERIFY2(hold(), qPrintable(other->reply()));
        }
        d.THERADIOBUTTON1->setChecked(true);
        if (moment == QLatin1String("previewing"))
            d.LISTVIEWMOUSEBUTTONDOWN(d.LISTVIEW1->item(0));
        else
            d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), QStringList{caption});
        QCOMPARE(boxes.boxes[0].text, told);
        QVERIFY(d.RICHEDIT1->document()->isEmpty());
        // Nothing was printed, and no printout says otherwise.
        QVERIFY(!QFile::exists(pdf));

        QVERIFY(other->letGo());
        boxes.boxes.clear();
        if (moment == QLatin1String("previewing")) {
            d.LISTVIEWMOUSEBUTTONDOWN(d.LISTVIEW1->item(0));
            QCOMPARE(d.RICHEDIT1->toPlainText().trimmed(), QStringLiteral("Prayer 0"));
        }
        d.PUSHBUTTON1->click();
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(listed(), all);
        QVERIFY(d.LISTVIEW1->isEnabled());
        QCOMPARE(cellsOf(pdf, *d.ODEVICE, 1), (QList<QStringList>{{"0", "2", "1", "empty"}}));
        QVERIFY(handler.untouched());
    }

    // A job that stops part way leaves the output file as it was: no file where there was
    // none, a file printed earlier unchanged, nothing written beside it or left in the
    // temporary folder. It stops when another workstation holds the prayers as the job
    // opens them, when a prayer on its second page cannot be read, or, with a file the
    // printer cannot write (a read-only disk), before it begins; a printout that the disk
    // has no room for is not one either. The box says why, naming the file chosen. The
    // same Print, the cause put right, replaces the file.
    void stoppedJobLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("before"); // a file printed earlier is there
        QTest::addColumn<QString>("says");
        const QString unread = QStringLiteral("The prayers cannot be read, so nothing was printed.");
        const QString unreadable = QStringLiteral("The prayers cannot all be read, so nothing was printed.");
        const QString unopened = QStringLiteral("The printer \"%1\" cannot be opened for printing.");
        QTest::newRow("held, no file before") << "held" << false << unread;
        QTest::newRow("held, a file before") << "held" << true << unread;
        QTest::newRow("unreadable on page 2, no file before") << "unreadable" << false << unreadable;
        QTest::newRow("unreadable on page 2, a file before") << "unreadable" << true << unreadable;
        QTest::newRow("all selected, one unreadable") << "unreadable selected" << false << unreadable;
        QTest::newRow("read-only disk, no file before") << "readonly" << false << unopened;
        QTest::newRow("read-only disk, a file before") << "readonly" << true << unopened;
        // The disk has no room for the printout: told as such, with what became of the file.
        QTest::newRow("full disk, no file before")
            << "full" << false << QStringLiteral("The printout could not be written to the file \"%1\": There is no room left on the disk.\nNo file was made.");
        QTest::newRow("full disk, a file before")
            << "full" << true << QStringLiteral("The printout could not be written to the file \"%1\": There is no room left on the disk.\nThe file printed there before is as it was.");
    }

    void stoppedJobLeavesTheFileAsItWas()
    {
        QFETCH(QString, cause);
        QFETCH(bool, before);
        QFETCH(QString, says);
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 5);
        std::optional<SmallDisk> disk;
        if (cause == QLatin1String("readonly") || cause == QLatin1String("full")) {
            disk.emplace(1024);
            REQUIRE_SMALL_DISK(*disk);
        }
        const QString out = disk ? disk->folder() : folder.sub(QStringLiteral("out"));
        const QString pdf = out + QStringLiteral("prayers.pdf");
        const QByteArray earlier("%PDF-1.4 printed before");
        if (before)
            writeFile(pdf, earlier);
        std::optional<TableHolder> other;
        const QString table = folder.path(QStringLiteral("prayers.dbf"));
        const std::map<QString, QByteArray> tables = folderFiles(folder.folder());
        if (cause.startsWith(QLatin1String("unreadable")))
            damageMemo(table, 5, QStringLiteral("PRTEXT")); // "d prayer", on page 2
        shelltest::ProgramErrorHandler handler;
        BoxScript boxes;
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        if (cause == QLatin1String("unreadable selected"))
            ctrlClick(*d.LISTVIEW1, {0, 1, 2, 3, 4});
        else
            d.THERADIOBUTTON1->setChecked(true);
        if (cause == QLatin1String("held")) {
            other.emplace(table);
            QVERIFY2(other->held(), qPrintable(other->reply()));
        }
        if (cause == QLatin1String("readonly"))
            disk->setReadOnly(true);
        if (cause == QLatin1String("full"))
            QVERIFY(disk->fill());
        const std::map<QString, QByteArray> outBefore = folderFiles(out);
        const TemporaryFilesIn temporary(folder.path(QStringLiteral("tmp")));
        boxes.answer(QStringLiteral("Print Prayers"), {platform::BOXREPLYYES}); // replace the earlier file
        d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), before ? QStringList(2, QStringLiteral("Print Prayers"))
                                          : QStringList{QStringLiteral("Print Prayers")});
        const QString told = boxes.boxes.back().text;
        QVERIFY2(told.startsWith(says.contains(QLatin1String("%1")) ? says.arg(pdf) : says), qPrintable(told));
        QVERIFY2(folderFiles(out) == outBefore, qPrintable(folderSummary(out)));
        QCOMPARE(QFile::exists(pdf), before);
        // The dialog's device prints where it did.
        QCOMPARE(printing::printerChoiceOf(*d.ODEVICE), (printing::PrinterChoice{QString(), pdf}));
        QCOMPARE(d.ODEVICE->resolution(), 300);
        if (before) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), earlier);
        }
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));

        // Put right, the same Print prints every prayer over the file.
        if (other)
            QVERIFY(other->letGo());
        if (cause == QLatin1String("readonly"))
            disk->setReadOnly(false);
        if (cause == QLatin1String("full"))
            disk->unfill();
        if (cause.startsWith(QLatin1String("unreadable"))) {
            QFile f(table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tables.at(QStringLiteral("prayers.dbf")));
        }
        boxes.boxes.clear();
        d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), before ? QStringList{QStringLiteral("Print Prayers")} : QStringList());
        QCOMPARE(pdfInfo(pdf).pages, 2);
        // In index order, or in list order when selected.
        const QStringList first = cause == QLatin1String("unreadable selected") ? QStringList{"0", "1", "2", "3"}
                                                                              : QStringList{"0", "2", "4", "1"};
        const QString last = cause == QLatin1String("unreadable selected") ? QStringLiteral("4") : QStringLiteral("3");
        QCOMPARE(cellsOf(pdf, *d.ODEVICE, 2), (QList<QStringList>{first, {last, "empty", "empty", "empty"}}));
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // A temporary folder without room is no matter to a printout to a file, which is
    // written beside the file chosen: every page prints, and nothing is told.
    void fullTemporaryFolderIsNoMatter()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        SmallDisk disk(1024);
        REQUIRE_SMALL_DISK(disk);
        DataFolder folder;
        makePrayers(folder.folder(), 5);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        BoxScript boxes;
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        d.THERADIOBUTTON1->setChecked(true);
        const TemporaryFilesIn temporary(disk.sub(QStringLiteral("tmp")));
        QVERIFY(disk.fill());
        d.PUSHBUTTON1->click();
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.boxes.empty() ? QString() : boxes.boxes[0].text));
        QCOMPARE(pdfInfo(pdf).pages, 2);
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // A selected prayer deleted elsewhere after the list was made leaves its cell empty;
    // the others keep their places.
    void vanishedPrayerLeavesItsCellEmpty()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 4);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        ctrlClick(*d.LISTVIEW1, {0, 1, 2});
        {
            data::VLPRAYERS other;
            QVERIFY(other.isOpen());
            QVERIFY(printing::findPrayer(other, title(1).toLower()));
            QVERIFY(other.RLOCK());
            QVERIFY(other.DELETE());
            other.CLOSE();
        }
        BoxScript boxes;
        d.PUSHBUTTON1->click();
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(cellsOf(pdf, *d.ODEVICE, 1), (QList<QStringList>{{"0", "empty", "2", "empty"}}));
    }

    // "&Setup" works on the dialog's device; the printer chosen there prints this
    // dialog's jobs and becomes the program's printer.
    void setupChoosesThePrinter()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 2);
        const QString first = folder.path(QStringLiteral("first.pdf"));
        const QString chosen = folder.path(QStringLiteral("chosen.pdf"));
        OpenDialog open(first);
        PRINTPRAYERSDLG &d = open.dialog;
        int setups = 0;
        const platform::ScopedHook setup(printing::printerSetupHook(), [&](QWidget *owner, QPrinter &p) {
            ++setups;
            QCOMPARE(owner, &d);
            QCOMPARE(&p, d.ODEVICE.get());
            p.setOutputFileName(chosen);
        });
        d.PUSHBUTTON2->click();
        QCOMPARE(setups, 1);
        QCOMPARE(printing::sharedPrinter().outputFileName(), chosen);
        QCOMPARE(QApplication::focusWidget(), d.LISTVIEW1);
        d.THERADIOBUTTON1->setChecked(true);
        BoxScript boxes;
        d.PUSHBUTTON1->click();
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!QFile::exists(first));
        QCOMPARE(pdfInfo(chosen).pages, 1);
    }

    // A print that would replace an existing file asks first; No leaves the file as it
    // was and the dialog open, Yes prints over it.
    void replacingAFileIsAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(platform::BOXREPLYNO);
        QTest::newRow("Yes") << int(platform::BOXREPLYYES);
    }

    void replacingAFileIsAsked()
    {
        QFETCH(int, answer);
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        DataFolder folder;
        makePrayers(folder.folder(), 2);
        const QString pdf = folder.path(QStringLiteral("prayers.pdf"));
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4 printed before");
        }
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        d.THERADIOBUTTON1->setChecked(true);
        BoxScript boxes;
        boxes.answer(QStringLiteral("Print Prayers"), {answer});
        d.PUSHBUTTON1->click();
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Print Prayers")});
        QVERIFY2(boxes.boxes[0].text.contains(pdf), qPrintable(boxes.boxes[0].text));
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget(), d.LISTVIEW1);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        if (answer == platform::BOXREPLYNO)
            QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 printed before"));
        else
            QCOMPARE(pdfInfo(pdf).pages, 1);
    }

    // "&Setup" opens on the program's printer, the PDF file cards were printed to last;
    // cancelled, the dialog's jobs still print there.
    void setupShowsTheProgramsPrinter()
    {
        DataFolder folder;
        makePrayers(folder.folder(), 1);
        const QString pdf = folder.path(QStringLiteral("cards.pdf"));
        OpenDialog open(pdf);
        PRINTPRAYERSDLG &d = open.dialog;
        PrintSetupScript setup([](QPrintDialog &dialog) { pressCancel(dialog); });
        d.PUSHBUTTON2->click();
        QCOMPARE(setup.opened, 1);
        QCOMPARE(setup.shown.printer, printToFileLabel());
        QCOMPARE(setup.shown.file, pdf);
        QVERIFY(setup.shown.fileEnabled);
        QCOMPARE(printing::printerChoiceOf(*d.ODEVICE), (printing::PrinterChoice{QString(), pdf}));
        QCOMPARE(printing::printerChoiceOf(printing::sharedPrinter()), (printing::PrinterChoice{QString(), pdf}));
    }

    // Prayers printed through the system's print path to a real CUPS queue.
    void printsToCupsQueue()
    {
        if (!havePdfTools())
            QSKIP("poppler-utils are not installed");
        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            QSKIP(kNoTestQueue);
        DataFolder folder;
        makePrayers(folder.folder(), 2);
        const QStringList before = completedJobs(*queue);
        {
            PrinterAs printer(QString(), queue->name);
            PRINTPRAYERSDLG d(nullptr);
            d.THERADIOBUTTON1->setChecked(true);
            BoxScript boxes;
            d.PUSHBUTTON1->click();
            QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        }
        const QString job = waitForCompletedJob(*queue, before);
        QVERIFY2(!job.isEmpty(), "the queue completed no new job");
        const QString received = folder.path(QStringLiteral("received.pdf"));
        QVERIFY2(QFile::copy(queue->outputFile, received), qPrintable(queue->outputFile));
        const PdfInfo info = pdfInfo(received);
        QCOMPARE(info.pages, 1);
        QCOMPARE(info.points, QSizeF(8.5, 11) * 72);
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    QApplication app(argc, argv);
    TestPrintPrayers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_printprayers.moc"
