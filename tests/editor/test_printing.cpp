// Printing a card sheet through a real QPrinter writing PDF, read back with poppler:
// page size and count, and each card's place and size found from the pixels of the
// page at 100 dpi. Each card is a grey field with a red mark in its top left corner,
// so a card printed turned shows its mark at the bottom right.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_cups.h"
#include "support_disk.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_images.h"
#include "support_pdf.h"
#include "support_shipped.h"
#include "TestTables.h"

#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "printing/PrintRun.h"
#include "objects/AControl.h"
#include "platform/db/DbCommands.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QLineEdit>
#include <QMdiArea>
#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <optional>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kRed = 0xFFFF0000;
constexpr int kRenderDpi = 100;

struct Format
{
    int swid, shig;   // card on the canvas, pixels
    double subw, subh; // printed card + 1/2 inch
    QList<QPointF> origins;
    bool landscape;
};

Format shippedFormat(const QString &id)
{
    const QList<QPointF> eight{{0, 4.25}, {2.5, 4.25}, {5, 4.25}, {7.5, 4.25}, {0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}};
    if (id == QLatin1String("PC03"))
        return {480, 408, 5.5, 4.75, {{0, 4.25}, {5, 4.25}, {0, 0}, {5, 0}}, true};
    if (id == QLatin1String("PC04"))
        return {408, 336, 4.75, 4, {{0, 7}, {4.25, 7}, {0, 3.5}, {4.25, 3.5}, {0, 0}, {4.25, 0}}, false};
    return {240, 408, 3, 4.75, eight, true};
}

// A layout of the format: a grey background over the whole card and a red mark of 60 x 60
// canvas pixels in its top left corner.
void addMarkedLayout(ShippedFolder &folder, const QString &format, const QString &name, const QString &markFile = {})
{
    const Format f = shippedFormat(format);
    const QString grey = writePicture(folder.dir.filePath(QStringLiteral("grey.bmp")), solidPicture(4, 4, kGrey));
    const QString red = markFile.isEmpty() ? writePicture(folder.dir.filePath(QStringLiteral("red.bmp")), solidPicture(4, 4, kRed))
                                           : markFile;
    addLayout(format, name, QStringLiteral("2024010110:00:00"),
              {{1, imageDescriptor(0, 0, f.swid, f.shig, QLatin1Char('B')), grey},
               {2, imageDescriptor(0, f.shig - 60, 60, 60, QLatin1Char('O')), red}});
}

// The print dialog worked as a user would: count typed, form chosen, Print pressed.
struct PrintAnswers
{
    QString count = QStringLiteral("8");
    int form = 1;
    bool cancelAfterWarning = true;   // a refused count: press Cancel then
    std::function<void()> duringJob;  // runs once the job dispatches events
    int dialogs = 0;
};

class Printing
{
public:
    // paper: the device's page size as the job left it (none) or set here.
    Printing(const QString &pdf, int dpi, PrintAnswers &answers, std::optional<QPageSize> paper = QPageSize(QPageSize::Letter))
        : Printing(
              [pdf, dpi, paper](QPrinter &p) {
                  p.setOutputFormat(QPrinter::PdfFormat);
                  p.setOutputFileName(pdf);
                  if (pdf.isEmpty())
                      p.setPrinterName(QString()); // neither a printer nor a file
                  p.setResolution(dpi);
                  if (paper)
                      p.setPageSize(*paper);
                  p.setPageMargins(QMarginsF(0, 0, 0, 0));
              },
              answers)
    {
    }
    // Printing on the device that setup prepares.
    Printing(printing::PrintingDeviceSetup setup, PrintAnswers &answers)
        : device_(printing::printingDeviceHook(), std::move(setup)),
          driver_(platform::gui::dialogDriverHook(), [&answers](QDialog &d) {
              auto *dlg = qobject_cast<printing::PCPRINTDLG *>(&d);
              if (!dlg)
                  return;
              ++answers.dialogs;
              dlg->SINGLELINEEDIT1->setText(answers.count);
              QRadioButton *radio = answers.form == 1   ? dlg->RADIOBUTTON1
                                    : answers.form == 2 ? dlg->RADIOBUTTON2
                                                        : dlg->RADIOBUTTON3;
              if (radio->isEnabled())
                  radio->setChecked(true);
              if (answers.duringJob)
                  QTimer::singleShot(0, answers.duringJob);
              dlg->PUSHBUTTON1->click();
              if (dlg->isVisible() && answers.cancelAfterWarning)
                  dlg->PUSHBUTTON3->click();
          })
    {
        printing::printPreferences() = printing::PrintPreferences();
    }

private:
    platform::ScopedHook<printing::PrintingDeviceSetup> device_;
    platform::ScopedHook<platform::gui::DialogDriver> driver_;
};

QImage firstPage(const QString &pdf) { return pdfPage(pdf, 1, kRenderDpi); }

bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }

// The bounding boxes of the red marks, top to bottom, left to right.
QList<QRect> redMarks(const QImage &page)
{
    QList<QRect> marks;
    QImage seen(page.size(), QImage::Format_Mono);
    seen.fill(0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (seen.pixelIndex(x, y) || !isRed(page.pixel(x, y)))
                continue;
            QRect box(x, y, 1, 1);
            QList<QPoint> todo{{x, y}};
            seen.setPixel(x, y, 1);
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (page.rect().contains(q) && !seen.pixelIndex(q) && isRed(page.pixel(q))) {
                        seen.setPixel(q, 1);
                        todo.append(q);
                    }
                }
            }
            marks.append(box);
        }
    return marks;
}

bool near(const QRect &a, const QRect &b, int tolerance = 3)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

QRect pixels(const QRectF &inches)
{
    return QRect(QPoint(int(std::lround(inches.left() * kRenderDpi)), int(std::lround(inches.top() * kRenderDpi))),
                 QPoint(int(std::lround(inches.right() * kRenderDpi)) - 1, int(std::lround(inches.bottom() * kRenderDpi)) - 1));
}

bool sameRects(QList<QRect> found, QList<QRect> expected, QString &why)
{
    const auto order = [](const QRect &a, const QRect &b) { return std::pair(a.top() / 10, a.left()) < std::pair(b.top() / 10, b.left()); };
    std::sort(found.begin(), found.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    QStringList f, e;
    for (const QRect &r : found)
        f << QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    for (const QRect &r : expected)
        e << QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    why = QStringLiteral("found %1\nexpected %2").arg(f.join(u' '), e.join(u' '));
    if (found.size() != expected.size())
        return false;
    for (int i = 0; i < found.size(); ++i)
        if (!near(found[i], expected[i]))
            return false;
    return true;
}

// The distinct images the PDF holds (pdfimages -list names each image drawn, page by
// page, with the object it draws), soft masks left out; -1 when unreadable.
int pdfImages(const QString &pdf)
{
    const QString out = runTool(findTool("pdfimages"), {QStringLiteral("-list"), pdf});
    if (out.isEmpty())
        return -1;
    QSet<QString> objects;
    for (const QString &row : out.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        if (columns.value(2) == QLatin1String("image"))
            objects.insert(columns.value(10) + u' ' + columns.value(11));
    }
    return int(objects.size());
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// The cancel dialog's Cancel, pressed as the job runs; true when there was one to press.
bool pressCancel(VELLORAS &e)
{
    const QList<printing::PRINTABORT *> cancel = e.findChildren<printing::PRINTABORT *>();
    if (cancel.size() != 1)
        return false;
    cancel[0]->PUSHBUTTON1->click();
    return true;
}

// The hidden and the other entries of a folder, by name.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A job printing to a PDF file that draws a little and then waits to be killed: the test
// program started again runs it (main), standing for the program killed as it prints.
const char kPrintUntilKilled[] = "--print-until-killed";

int printUntilKilled(const QString &pdf)
{
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(pdf);
    QString failure;
    printing::runPrintJob(
        device,
        [](QPainter &painter) {
            painter.fillRect(QRect(0, 0, 600, 600), Qt::red);
            std::puts("drawing");
            std::fflush(stdout);
            for (;;)
                ::pause();
            return true;
        },
        failure);
    return 1;
}

// A job printing two pages to a PDF file as an ordinary user: the test program started
// again (by root, as the tests run in CI) gives up root for the user "nobody" and prints,
// then says "printed", or "failed" and the failure's words.
const char kPrintAsNobody[] = "--print-as-nobody";

uid_t nobodyUid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : uid_t(65534);
}

gid_t nobodyGid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : gid_t(65534);
}

int printAsNobody(const QString &pdf)
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyGid(), nobodyGid(), nobodyGid()) != 0 ||
        ::setresuid(nobodyUid(), nobodyUid(), nobodyUid()) != 0 || ::geteuid() == 0) {
        std::puts("not another user");
        return 2;
    }
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(pdf);
    device.setPageSize(QPageSize(QPageSize::Letter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Pixels that do not compress, so the printout runs well past a page of the disk.
    QImage noise(256, 256, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QString failure;
    const bool done = printing::runPrintJob(
        device,
        [&](QPainter &painter) {
            for (int page = 0; page < 2; ++page) {
                if (page > 0 && !device.newPage())
                    return false;
                painter.fillRect(QRect(0, 0, 1200, 1200), Qt::red);
                painter.drawImage(QRect(1200 * (page + 2), 1200, 1200, 1200), noise);
            }
            return true;
        },
        failure);
    std::printf("%s\n%s\n", done ? "printed" : "failed", qPrintable(failure));
    return done ? 0 : 1;
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing()));
    }

    // The sheet as printed: pages, page size, and every card's mark and extent.
    void sheetLandsOnPaper_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("hSteps");
        QTest::addColumn<int>("vSteps");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("hInches"); // the sheet's own move to the right
        QTest::addColumn<bool>("turned");

        QTest::newRow("PC01 8 on 11") << "PC01" << 1 << "8" << 300 << 0 << 0 << 0 << 1 << 0.0 << false;
        QTest::newRow("PC01 9 cards, two sheets") << "PC01" << 1 << "  9" << 300 << 0 << 0 << 0 << 2 << 0.0 << false;
        QTest::newRow("PC01 on 10 moves an inch right") << "PC01" << 2 << "8" << 300 << 0 << 0 << 0 << 1 << 1.0 << false;
        QTest::newRow("PC01 reverse side at 300") << "PC01" << 3 << "8" << 300 << 0 << 0 << 0 << 1 << 1.0 << true;
        QTest::newRow("PC01 reverse side at 200") << "PC01" << 3 << "8" << 200 << 0 << 0 << 0 << 1 << 1.0 << true;
        QTest::newRow("PC02 reverse side prints as front") << "PC02" << 3 << "8" << 300 << 0 << 0 << 0 << 1 << 0.0 << false;
        QTest::newRow("PC03 5 cards") << "PC03" << 1 << "5" << 300 << 0 << 0 << 0 << 2 << 0.0 << false;
        QTest::newRow("PC03 reverse side") << "PC03" << 3 << "4" << 300 << 0 << 0 << 0 << 1 << 1.0 << true;
        QTest::newRow("PC04 13 cards +4/-3 +10%") << "PC04" << 1 << "13" << 300 << 4 << -3 << 10 << 3 << 0.0 << false;
        QTest::newRow("PC04 only on 11, front") << "PC04" << 3 << "6" << 300 << 0 << 0 << 0 << 1 << 0.0 << false;
        QTest::newRow("PC01 -20% scale, offsets -32/+32") << "PC01" << 1 << "8" << 300 << -32 << 32 << -20 << 1 << 0.0 << false;
        QTest::newRow("PC01 -20% scale, offsets 48/-40 beyond the dialog's 32")
            << "PC01" << 1 << "8" << 300 << 48 << -40 << -20 << 1 << 0.0 << false;
        QTest::newRow("PC01 offsets beyond 64 steps ignored") << "PC01" << 1 << "8" << 300 << 65 << -70 << 21 << 1 << 0.0 << false;
        QTest::newRow("PC01 count 12x: 12 cards") << "PC01" << 1 << "12x" << 300 << 0 << 0 << 0 << 2 << 0.0 << false;
    }

    void sheetLandsOnPaper()
    {
        QFETCH(QString, format);
        QFETCH(int, form);
        QFETCH(QString, count);
        QFETCH(int, dpi);
        QFETCH(int, hSteps);
        QFETCH(int, vSteps);
        QFETCH(int, scale);
        QFETCH(int, pages);
        QFETCH(double, hInches);
        QFETCH(bool, turned);
        if (findTool("pdfinfo").isEmpty() || findTool("pdftoppm").isEmpty())
            QSKIP("poppler-utils are not installed");

        ShippedFolder folder;
        addMarkedLayout(folder, format, QStringLiteral("Marked"));
        OpenedEditor opened(format, QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->document().setPrintSetting(card::PrintSettings::kAdjustX, platform::Value(double(hSteps)));
        e->document().setPrintSetting(card::PrintSettings::kAdjustY, platform::Value(double(vSteps)));
        e->document().setPrintSetting(card::PrintSettings::kAdjustScale, platform::Value(double(scale)));

        const QString pdf = folder.dir.filePath(QStringLiteral("sheet.pdf"));
        PrintAnswers answers;
        answers.count = count;
        answers.form = form;
        BoxScript boxes;
        Printing printing(pdf, dpi, answers);
        e->PRINTIT();
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(e->OPRNTR(), nullptr);
        QCOMPARE(e->NMODE(), editor::EditorMode::Preview);
        QCOMPARE(e->NCARDS(), QString(count).remove(QRegularExpression(QStringLiteral("\\D"))).toInt());

        const Format f = shippedFormat(format);
        const PdfInfo info = pdfInfo(pdf);
        QCOMPARE(info.pages, pages);
        const QSizeF page = f.landscape ? QSizeF(11, 8.5) : QSizeF(8.5, 11);
        QCOMPARE(info.points, page * 72);

        const double s = std::abs(scale) <= 20 ? 1 + scale / 100.0 : 1.0;
        const double h = (std::abs(hSteps) <= 64 ? hSteps / 32.0 : 0) + hInches;
        const double v = std::abs(vSteps) <= 64 ? vSteps / 32.0 : 0;
        const QRectF paper(QPointF(0, 0), page);
        QList<QRect> marks;
        QRect extent;
        for (const QPointF &o : f.origins) {
            const double w = (f.subw - 0.5) * s;
            const double ht = (f.subh - 0.5) * s;
            QRectF card(o.x() + h, page.height() - (o.y() + v + ht), w, ht);
            QRectF mark(card.topLeft(), QSizeF(w * 60 / f.swid, ht * 60 / f.shig));
            if (turned) {
                card = QRectF(page.width() - card.right(), page.height() - card.bottom(), w, ht);
                mark.moveBottomRight(card.bottomRight());
            }
            if (!(mark & paper).isEmpty())
                marks << pixels(mark & paper);
            extent |= pixels(card & paper);
        }
        const QImage image = firstPage(pdf);
        QVERIFY(!image.isNull());
        QString why;
        QVERIFY2(sameRects(redMarks(image), marks, why), qPrintable(why));
        QVERIFY2(near(inkExtent(image), extent), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                                .arg(inkExtent(image).x()).arg(inkExtent(image).y())
                                                                .arg(inkExtent(image).width()).arg(inkExtent(image).height())));
    }

    // The placement of one print from the dialog's answer, the sheet and the preferences.
    void placement_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("sheetH");
        QTest::addColumn<double>("sheetW");
        QTest::addColumn<int>("form");
        QTest::addColumn<QList<int>>("adjust"); // scale %, h steps, v steps
        QTest::addColumn<QList<bool>>("prefs");  // LPMFEDGE, LRITEDGE, LPSETSIZ
        QTest::addColumn<QList<double>>("expected"); // scale, h, v
        QTest::addColumn<QList<int>>("paper");   // length, width; empty: none

        const QList<bool> defaults{true, true, false};
        QTest::newRow("portrait 11, adjustments alone") << false << 11.0 << 8.5 << 1 << QList<int>{20, 32, -32} << defaults
                                                        << QList<double>{1.2, 1.0, -1.0} << QList<int>{};
        QTest::newRow("limits: 21%, 65 steps ignored, 64 taken") << false << 11.0 << 8.5 << 1 << QList<int>{21, 65, -64}
                                                                 << defaults << QList<double>{1.0, 0, -2.0} << QList<int>{};
        QTest::newRow("limits: -21%, -65 steps ignored") << false << 11.0 << 8.5 << 1 << QList<int>{-21, 64, -65}
                                                         << defaults << QList<double>{1.0, 2.0, 0} << QList<int>{};
        QTest::newRow("portrait on 10: up an inch") << false << 11.0 << 8.5 << 2 << QList<int>{-20, 0, 0} << defaults
                                                    << QList<double>{0.8, 0, 1.0} << QList<int>{};
        QTest::newRow("portrait on 10, printer sized") << false << 11.0 << 8.5 << 2 << QList<int>{0, 0, 0}
                                                       << QList<bool>{true, true, true} << QList<double>{1.0, 0, 0}
                                                       << QList<int>{2540, 2159};
        QTest::newRow("landscape on 10, right edge first") << true << 8.5 << 11.0 << 2 << QList<int>{0, 0, 0} << defaults
                                                           << QList<double>{1.0, 1.0, 0} << QList<int>{};
        QTest::newRow("landscape on 10, left edge first") << true << 8.5 << 11.0 << 2 << QList<int>{0, 0, 0}
                                                          << QList<bool>{true, false, false} << QList<double>{1.0, 0, 0}
                                                          << QList<int>{};
        QTest::newRow("landscape 8 high, centred feed") << true << 8.0 << 11.0 << 1 << QList<int>{0, 0, 0}
                                                        << QList<bool>{false, true, false} << QList<double>{1.0, 0, 0.25}
                                                        << QList<int>{};
        QTest::newRow("landscape 8 high, edge feed") << true << 8.0 << 11.0 << 1 << QList<int>{0, 0, 0} << defaults
                                                     << QList<double>{1.0, 0, 0.5} << QList<int>{};
        QTest::newRow("landscape on 10, printer sized") << true << 8.5 << 11.0 << 2 << QList<int>{0, 4, 0}
                                                        << QList<bool>{true, true, true} << QList<double>{1.0, 0.125, 0}
                                                        << QList<int>{2540, 2159};
        QTest::newRow("portrait 8 wide centred") << false << 11.0 << 8.0 << 1 << QList<int>{0, 0, 0}
                                                 << QList<bool>{false, true, false} << QList<double>{1.0, 0.25, 0}
                                                 << QList<int>{};
    }

    void placement()
    {
        QFETCH(bool, landscape);
        QFETCH(double, sheetH);
        QFETCH(double, sheetW);
        QFETCH(int, form);
        QFETCH(QList<int>, adjust);
        QFETCH(QList<bool>, prefs);
        QFETCH(QList<double>, expected);
        QFETCH(QList<int>, paper);
        card::PrintSettings settings;
        settings[card::PrintSettings::kSheetHeight] = platform::Value(sheetH);
        settings[card::PrintSettings::kSheetWidth] = platform::Value(sheetW);
        const printing::PrintRequest request{8, form, adjust[0], adjust[1], adjust[2]};
        const printing::SheetPlacement p =
            printing::placeSheet(request, settings, landscape, printing::PrintPreferences{prefs[0], prefs[1], prefs[2]});
        QCOMPARE(p.scale, expected[0]);
        QCOMPARE(p.horizontal, expected[1]);
        QCOMPARE(p.vertical, expected[2]);
        QCOMPARE(p.paperSize.has_value(), !paper.isEmpty());
        if (p.paperSize)
            QCOMPARE((QList<int>{p.paperSize->first, p.paperSize->second}), paper);
    }

    // Card positions: x by the horizontal resolution, y by the vertical one.
    void cardTargetUsesEachResolution_data()
    {
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QRect>("expected");
        // card 2 at (2.5, 4.25) inches, 3 x 4.75 less half an inch, area 11 x 8.5 inches
        QTest::newRow("600 x 600") << 600 << 600 << 1.0 << 0 << QRect(1575, -150, 1500, 2550);
        QTest::newRow("600 x 300") << 600 << 300 << 1.0 << 0 << QRect(1575, -75, 1500, 1275);
        QTest::newRow("360 x 720, shifted an inch") << 360 << 720 << 1.0 << 360 << QRect(1305, -180, 900, 3060);
        QTest::newRow("600 dpi scale 1.2") << 600 << 600 << 1.2 << 0 << QRect(1575, -660, 1800, 3060);
    }

    void cardTargetUsesEachResolution()
    {
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(double, scale);
        QFETCH(int, shift);
        QFETCH(QRect, expected);
        card::PrintSettings settings;
        settings[3] = platform::Value(2.5);
        settings[4] = platform::Value(4.25);
        settings[card::PrintSettings::kCardWidth] = platform::Value(3.0);
        settings[card::PrintSettings::kCardHeight] = platform::Value(4.75);
        const printing::SheetDevice device{dpiX, dpiY, 11 * dpiX, int(8.5 * dpiY)};
        // horizontal offset 1/8 inch, vertical offset 1/4 inch
        QCOMPARE(printing::cardTarget(settings, 2, device, scale, 0.125, 0.25, shift), expected);
    }

    // The form the dialog offers first is the sheet of the card being printed: the
    // shell's last 8-up choice (L8X10) only speaks for an 8-up card that was not opened
    // from a sheet selection of its own; a four-up card stays on its 8 1/2 x 11 sheet.
    void formOfferedFollowsTheSheet_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("entry"); // VELLORAS::SheetEntry
        QTest::addColumn<bool>("l8x10");
        QTest::addColumn<int>("offered");
        using Entry = VELLORAS::SheetEntry;
        QTest::newRow("PC03 after the 8 1/2 x 10 picker") << "PC03" << int(Entry::FourUp) << true << 1;
        QTest::newRow("PC03 from the recent list") << "PC03" << int(Entry::None) << true << 1;
        QTest::newRow("PC04 after the 8 1/2 x 10 picker") << "PC04" << int(Entry::SixUp) << true << 1;
        QTest::newRow("PC01 from 8 1/2 x 10") << "PC01" << int(Entry::EightUpOnTen) << false << 2;
        QTest::newRow("PC01 from 8 1/2 x 11, 10 chosen since") << "PC01" << int(Entry::EightUp) << true << 1;
        QTest::newRow("PC01 from the recent list, 10 chosen last") << "PC01" << int(Entry::None) << true << 2;
        QTest::newRow("PC01 from the recent list, 11 chosen last") << "PC01" << int(Entry::None) << false << 1;
    }

    void formOfferedFollowsTheSheet()
    {
        QFETCH(QString, format);
        QFETCH(int, entry);
        QFETCH(bool, l8x10);
        QFETCH(int, offered);
        ShippedFolder folder;
        addMarkedLayout(folder, format, QStringLiteral("Marked"));
        QWidget shell;
        shell.setProperty("L8X10", l8x10);
        OpenedEditor opened;
        opened.area = std::make_unique<QMdiArea>(&shell);
        VELLORAS *e = opened.open(format, QStringLiteral("Marked"));
        QVERIFY(e);
        QCOMPARE(e->window(), &shell);
        e->openedFromSheet(VELLORAS::SheetEntry(entry));
        QPrinter device;
        printing::PCPRINTDLG dialog(*e, device);
        QCOMPARE(dialog.RADIOBUTTON1->isChecked(), offered == 1);
        QCOMPARE(dialog.RADIOBUTTON2->isChecked(), offered == 2);
        QVERIFY(!dialog.RADIOBUTTON3->isChecked());
        QCOMPARE(dialog.RADIOBUTTON2->isEnabled(), format != QLatin1String("PC04"));
    }

    // A count that is not a whole number from 1 to 999 is refused with a message; the
    // dialog stays open and nothing prints. (A letter after the number is let through:
    // see sheetLandsOnPaper.)
    void countMustBeWhole_data()
    {
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "  0";
        QTest::newRow("letters") << "abc";
        QTest::newRow("negative") << "-5";
        QTest::newRow("fraction") << "2.5";
    }

    void countMustBeWhole()
    {
        QFETCH(QString, count);
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString pdf = folder.dir.filePath(QStringLiteral("sheet.pdf"));
        PrintAnswers answers;
        answers.count = count;
        BoxScript boxes;
        Printing printing(pdf, 300, answers);
        e->PRINTIT();
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Print prayer cards")});
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(e->NCARDS(), 8);
    }

    // The sheets are laid out on 8 1/2 x 11 paper: a job starts on it whatever paper the
    // locale would give a new device (A4 here), so the outer cards are not cut off.
    void sheetIsLetterPaper()
    {
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString pdf = folder.dir.filePath(QStringLiteral("sheet.pdf"));
        PrintAnswers answers;
        answers.count = QStringLiteral("8");
        BoxScript boxes;
        Printing printing(pdf, 300, answers, std::nullopt);
        e->PRINTIT();
        const PdfInfo info = pdfInfo(pdf);
        QCOMPARE(info.pages, 1);
        const QSizeF letter = QPageSize(QPageSize::Letter).size(QPageSize::Point);
        QCOMPARE(QSizeF(std::min(info.points.width(), info.points.height()), std::max(info.points.width(), info.points.height())),
                 letter);
    }

    // While the job runs the editor takes no input and refuses to close; the cancel
    // dialog is window-modal. Cancelling stops the job; the job reference goes only
    // when the job has returned.
    void jobHoldsTheEditor()
    {
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString pdf = folder.dir.filePath(QStringLiteral("sheet.pdf"));
        PrintAnswers answers;
        bool ran = false, held = false, refused = false, blocked = false, modal = false;
        answers.duringJob = [&] {
            ran = true;
            held = e->OPRNTR() != nullptr;
            refused = !e->QUERYCLOSE();
            blocked = !e->widget()->isEnabled();
            const QList<printing::PRINTABORT *> cancel = e->findChildren<printing::PRINTABORT *>();
            modal = cancel.size() == 1 && cancel[0]->isVisible() && cancel[0]->windowModality() == Qt::WindowModal;
            if (!cancel.isEmpty())
                cancel[0]->PUSHBUTTON1->click();
            held = held && e->OPRNTR() != nullptr; // still held after Cancel: the job has not returned yet
        };
        BoxScript boxes;
        Printing printing(pdf, 300, answers);
        e->PRINTIT();
        QVERIFY(ran);
        QVERIFY(held);
        QVERIFY(refused);
        QVERIFY(blocked);
        QVERIFY(modal);
        QCOMPARE(e->OPRNTR(), nullptr);
        QVERIFY(e->widget()->isEnabled());
        QVERIFY(e->QUERYCLOSE());
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QVERIFY(e->findChildren<printing::PRINTABORT *>().isEmpty());
    }

    // A job that stops (the user cancels it from the cancel dialog, or a card position
    // cannot be drawn) leaves the output file as it was: no file where there was none, a
    // file printed earlier unchanged, nothing written beside it or left in the temporary
    // folder. A job that completes replaces the file.
    void stoppedJobLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("before"); // a file printed earlier is there
        QTest::newRow("cancelled, no file before") << "cancel" << false;
        QTest::newRow("cancelled, a file before") << "cancel" << true;
        QTest::newRow("card cannot be drawn, no file before") << "nocard" << false;
        QTest::newRow("card cannot be drawn, a file before") << "nocard" << true;
        QTest::newRow("completed, a file before") << "done" << true;
    }

    void stoppedJobLeavesTheFileAsItWas()
    {
        QFETCH(QString, how);
        QFETCH(bool, before);
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        const QString out = folder.dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString pdf = out + QStringLiteral("/sheet.pdf");
        const QByteArray earlier("%PDF-1.4 printed before");
        if (before)
            writeFile(pdf, earlier);
        const std::map<QString, QByteArray> outBefore = folderFiles(out);
        const TemporaryFilesIn temporary(folder.dir.filePath(QStringLiteral("tmp")));

        if (how == QLatin1String("nocard"))
            e->document().setPrintSetting(card::PrintSettings::kCardWidth, platform::Value(0.5));
        PrintAnswers answers;
        answers.count = QStringLiteral("16"); // two sheets
        bool cancelled = false;
        if (how == QLatin1String("cancel"))
            answers.duringJob = [&] {
                const QList<printing::PRINTABORT *> cancel = e->findChildren<printing::PRINTABORT *>();
                if (cancel.size() == 1) {
                    cancel[0]->PUSHBUTTON1->click();
                    cancelled = true;
                }
            };
        opened.boxes.answer(QStringLiteral("Print prayer cards"), {platform::BOXREPLYYES}); // replace the earlier file
        {
            Printing printing(pdf, 300, answers);
            e->PRINTIT();
        }
        QCOMPARE(answers.dialogs, 1);
        QCOMPARE(e->OPRNTR(), nullptr);
        QStringList captions;
        if (before)
            captions << QStringLiteral("Print prayer cards"); // the question
        if (how == QLatin1String("nocard"))
            captions << QStringLiteral("Print prayer cards"); // the failure
        QCOMPARE(opened.boxes.captions(), captions);
        if (how == QLatin1String("cancel"))
            QVERIFY(cancelled);
        if (how == QLatin1String("done")) {
            QCOMPARE(pdfInfo(pdf).pages, 2);
        } else {
            QVERIFY2(folderFiles(out) == outBefore, qPrintable(folderSummary(out)));
            QCOMPARE(QFile::exists(pdf), before);
        }
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // The card's pictures reach the PDF once for the whole job, however many positions
    // and sheets play them; a card changed between jobs prints as it is now, not as the
    // image kept from the last job.
    void picturesOncePerJob()
    {
        if (findTool("pdfimages").isEmpty() || findTool("pdftoppm").isEmpty() || findTool("pdfinfo").isEmpty())
            QSKIP("poppler-utils are not installed");
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        BoxScript boxes;
        PrintAnswers answers;
        answers.count = QStringLiteral("9");

        const QString first = folder.dir.filePath(QStringLiteral("first.pdf"));
        {
            Printing printing(first, 300, answers);
            e->PRINTIT();
        }
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(pdfInfo(first).pages, 2);
        QCOMPARE(pdfImages(first), 1);
        QCOMPARE(redMarks(firstPage(first)).size(), 8);

        // The user puts a blue picture in the mark's place.
        auto *mark = dynamic_cast<objects::ACONTROL *>(e->ALAYOUT()[2].control());
        QVERIFY(mark);
        const QString blue = writePicture(folder.dir.filePath(QStringLiteral("blue.bmp")), solidPicture(4, 4, 0xFF0000FF));
        QVERIFY(e->takePicture(2, blue));
        QCOMPARE(mark->FILENAME(), blue);
        const QString second = folder.dir.filePath(QStringLiteral("second.pdf"));
        {
            Printing printing(second, 300, answers);
            e->PRINTIT();
        }
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(pdfInfo(second).pages, 2);
        QCOMPARE(pdfImages(second), 1);
        const QImage page = firstPage(second);
        QVERIFY(redMarks(page).isEmpty());
        const QPoint corner = pixels(QRectF(0.1, 0.1, 0.1, 0.1)).center(); // the first card's top left corner
        QVERIFY2(qBlue(page.pixel(corner)) > 200 && qRed(page.pixel(corner)) < 80,
                 qPrintable(QColor(page.pixel(corner)).name()));
    }

    // A sheet printed through the system's print path to a real CUPS queue named as the
    // printer: the job completes and the queue receives the sheet, a landscape letter page.
    void printsToCupsQueue()
    {
        if (findTool("pdfinfo").isEmpty())
            QSKIP("poppler-utils are not installed");
        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            QSKIP(kNoTestQueue);
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        BoxScript boxes;
        PrintAnswers answers;
        const QStringList before = completedJobs(*queue);
        {
            Printing printing(
                [&](QPrinter &p) {
                    p.setOutputFileName(QString()); // a file left by an earlier print
                    p.setPrinterName(queue->name);
                    p.setPageSize(QPageSize(QPageSize::Letter));
                },
                answers);
            e->PRINTIT();
        }
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',') + u' ' +
                                                 (boxes.boxes.empty() ? QString() : boxes.boxes[0].text)));
        QCOMPARE(answers.dialogs, 1);
        const QString job = waitForCompletedJob(*queue, before);
        QVERIFY2(!job.isEmpty(), "the queue completed no new job");
        const QString received = folder.dir.filePath(QStringLiteral("received.pdf"));
        QVERIFY2(QFile::copy(queue->outputFile, received), qPrintable(queue->outputFile));
        const PdfInfo info = pdfInfo(received);
        QCOMPARE(info.pages, 1);
        QCOMPARE(info.points, QSizeF(11, 8.5) * 72);
    }

    // A printout replaces the earlier one only whole. The job writes its printout beside
    // the file chosen, so the temporary folder's disk is no matter; a disk without room
    // for the printout is told as such, with whether the earlier printout is still there,
    // and leaves it as it was.
    void fullDiskKeepsTheEarlierPrintout_data()
    {
        QTest::addColumn<QString>("full"); // whose disk is full: the temporary folder's or the chosen file's,
                                           // or both are one disk with room for the printout once
        QTest::addColumn<bool>("before");  // a printout made earlier is there
        QTest::newRow("temporary folder full") << "temporary" << true;
        QTest::newRow("one disk, room for the printout once") << "once" << true;
        QTest::newRow("chosen file's disk full, a printout before") << "chosen" << true;
        QTest::newRow("chosen file's disk full, no file before") << "chosen" << false;
    }

    void fullDiskKeepsTheEarlierPrintout()
    {
        QFETCH(QString, full);
        QFETCH(bool, before);
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        SmallDisk disk(2048);
        REQUIRE_SMALL_DISK(disk);
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        const bool chosenFull = full == QLatin1String("chosen");
        const bool once = full == QLatin1String("once");
        const QString out = chosenFull || once ? disk.sub(QStringLiteral("out")) : folder.dir.filePath(QStringLiteral("out/"));
        QVERIFY(QDir().mkpath(out));
        const QString pdf = out + QStringLiteral("sheet.pdf");
        PrintAnswers answers;
        qint64 room = 0; // the size of the printout to come, made once where there is room
        if (once) {
            const QString trial = folder.dir.filePath(QStringLiteral("trial.pdf"));
            answers.count = QStringLiteral("24");
            Printing printing(trial, 300, answers);
            e->PRINTIT();
            room = QFileInfo(trial).size();
            QVERIFY(room > 0);
            writeFile(pdf, "%PDF-1.4 printed before"); // a small printout before
        } else if (before) {
            answers.count = QStringLiteral("16");
            Printing printing(pdf, 300, answers);
            e->PRINTIT();
            QCOMPARE(pdfInfo(pdf).pages, 2);
        }
        const TemporaryFilesIn temporary(chosenFull ? folder.dir.filePath(QStringLiteral("tmp")) : disk.sub(QStringLiteral("tmp")));
        if (once)
            QVERIFY(disk.fillLeaving(room * 3 / 2));
        else
            QVERIFY(disk.fill());
        const std::map<QString, QByteArray> outBefore = folderFiles(out);
        opened.boxes.answer(QStringLiteral("Print prayer cards"), {platform::BOXREPLYYES}); // replace the earlier file
        answers.count = QStringLiteral("24"); // three sheets: not the printout made before
        {
            Printing printing(pdf, 300, answers);
            e->PRINTIT();
        }
        QCOMPARE(e->OPRNTR(), nullptr);
        QStringList captions;
        if (before)
            captions << QStringLiteral("Print prayer cards"); // the question
        if (!chosenFull) {
            QCOMPARE(opened.boxes.captions(), captions);
            QCOMPARE(pdfInfo(pdf).pages, 3);
        } else {
            captions << QStringLiteral("Print prayer cards"); // the failure
            QCOMPARE(opened.boxes.captions(), captions);
            const QString told = opened.boxes.boxes.back().text;
            QVERIFY2(told.contains(QStringLiteral("There is no room left on the disk")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("\"%1\"").arg(pdf)), qPrintable(told));
            QVERIFY2(told.contains(before ? QStringLiteral("The file printed there before is as it was.")
                                          : QStringLiteral("No file was made.")),
                     qPrintable(told));
            QVERIFY2(folderFiles(out) == outBefore, qPrintable(folderSummary(out)));
            if (before)
                QCOMPARE(pdfInfo(pdf).pages, 2);
        }
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // While a job runs the file chosen stays as it was: the printout is written beside it
    // and takes its place whole, in one step, so a job killed at any moment leaves the
    // earlier file or none where there was none. A cancelled job leaves nothing, whatever
    // stands in the file's place and however the temporary folder is; a completed one
    // replaces the file (through a link in its place, which stays a link) keeping its mode.
    void jobInFlightLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("place"); // what the chosen name is: "file", "link" to a printout, "dangling" link
        QTest::addColumn<bool>("before");   // a printout is there before
        QTest::addColumn<bool>("readOnlyTemporary");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("new file, cancelled") << "file" << false << false << true;
        QTest::newRow("new file, completed") << "file" << false << false << false;
        QTest::newRow("a file before, read-only temporary folder, cancelled") << "file" << true << true << true;
        QTest::newRow("a file before, read-only temporary folder, completed") << "file" << true << true << false;
        QTest::newRow("link to nothing, cancelled") << "dangling" << false << false << true;
        QTest::newRow("link to nothing, completed") << "dangling" << false << false << false;
        QTest::newRow("link to a printout, completed") << "link" << true << false << false;
    }

    void jobInFlightLeavesTheFileAlone()
    {
        QFETCH(QString, place);
        QFETCH(bool, before);
        QFETCH(bool, readOnlyTemporary);
        QFETCH(bool, cancel);
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        std::optional<SmallDisk> disk;
        if (readOnlyTemporary) {
            disk.emplace(1024);
            REQUIRE_SMALL_DISK(*disk);
        }
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        const QString out = folder.dir.filePath(QStringLiteral("out/"));
        const QString elsewhere = folder.dir.filePath(QStringLiteral("elsewhere/"));
        QVERIFY(QDir().mkpath(out) && QDir().mkpath(elsewhere));
        const QString pdf = out + QStringLiteral("sheet.pdf");
        // The file the printout lands in: the chosen one, or what the link in its place names.
        const QString target = place == QLatin1String("file") ? pdf : elsewhere + QStringLiteral("target.pdf");
        if (place != QLatin1String("file"))
            QVERIFY(QFile::link(QStringLiteral("../elsewhere/target.pdf"), pdf));
        const QByteArray earlier("%PDF-1.4 printed before");
        if (before) {
            writeFile(target, earlier);
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
        const std::map<QString, QByteArray> outBefore = folderFiles(out), elsewhereBefore = folderFiles(elsewhere);
        const QString temporaryFolder = readOnlyTemporary ? disk->sub(QStringLiteral("tmp")) : folder.dir.filePath(QStringLiteral("tmp"));
        const TemporaryFilesIn temporary(temporaryFolder);
        if (readOnlyTemporary)
            disk->setReadOnly(true);

        PrintAnswers answers;
        answers.count = QStringLiteral("16"); // two sheets
        bool ran = false, untouched = false, cancelled = false;
        answers.duringJob = [&] {
            ran = true;
            untouched = before ? contents(target) == earlier : !exists(target);
            untouched = untouched && (place == QLatin1String("file") || QFileInfo(pdf).isSymLink());
            if (cancel)
                cancelled = pressCancel(*e);
        };
        opened.boxes.answer(QStringLiteral("Print prayer cards"), {platform::BOXREPLYYES}); // replace the earlier file
        {
            Printing printing(pdf, 300, answers);
            e->PRINTIT();
        }
        if (readOnlyTemporary)
            disk->setReadOnly(false);
        QVERIFY(ran);
        QVERIFY2(untouched, "the file chosen changed while the job ran");
        QCOMPARE(cancelled, cancel);
        QCOMPARE(e->OPRNTR(), nullptr);
        QCOMPARE(opened.boxes.captions(), before ? QStringList{QStringLiteral("Print prayer cards")} : QStringList());
        QCOMPARE(QFileInfo(pdf).isSymLink(), place != QLatin1String("file"));
        if (cancel) {
            QVERIFY2(folderFiles(out) == outBefore, qPrintable(folderSummary(out)));
            QVERIFY2(folderFiles(elsewhere) == elsewhereBefore, qPrintable(folderSummary(elsewhere)));
            QCOMPARE(exists(target), before);
        } else {
            QCOMPARE(pdfInfo(pdf).pages, 2);
            if (before)
                QCOMPARE(modeOf(target), 0640u);
            // The printout and nothing else beside it.
            QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("sheet.pdf")});
            if (place != QLatin1String("file"))
                QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                         QStringList{QStringLiteral("target.pdf")});
        }
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // The temporary files of jobs that were killed (in the temporary folder for a printer,
    // hidden beside the file for a file) go at the next job that writes there; one a
    // running job holds stays, and so does any other file.
    void killedJobsTemporariesAreSwept()
    {
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        const QString out = folder.dir.filePath(QStringLiteral("out/"));
        QVERIFY(QDir().mkpath(out));
        const TemporaryFilesIn temporary(folder.dir.filePath(QStringLiteral("tmp")));
        const QString tmp = folder.dir.filePath(QStringLiteral("tmp/"));
        const QByteArray part("%PDF-1.4 part written");
        writeFile(tmp + QStringLiteral("vellora-print-Ab12Cd"), part);      // a killed printer job's
        writeFile(out + QStringLiteral(".vellora-print-Ef34Gh"), part);     // a killed file job's
        writeFile(out + QStringLiteral(".vellora-print-Ij56Kl"), part);     // a running job's
        writeFile(out + QStringLiteral("vellora-print-notes.txt"), part);   // the user's own
        const int held = ::open(QFile::encodeName(out + QStringLiteral(".vellora-print-Ij56Kl")).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(held, F_OFD_SETLK, &lock), 0);

        PrintAnswers answers;
        {
            Printing printing(out + QStringLiteral("sheet.pdf"), 300, answers);
            e->PRINTIT();
        }
        ::close(held);
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        QCOMPARE(pdfInfo(out + QStringLiteral("sheet.pdf")).pages, 1);
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{QStringLiteral(".vellora-print-Ij56Kl"), QStringLiteral("sheet.pdf"),
                              QStringLiteral("vellora-print-notes.txt")}));
        // The temporary folder is swept by a job to a printer, which writes there.
        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            return;
        {
            Printing printing(
                [&](QPrinter &p) {
                    p.setOutputFileName(QString());
                    p.setPrinterName(queue->name);
                    p.setPageSize(QPageSize(QPageSize::Letter));
                },
                answers);
            e->PRINTIT();
        }
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // A job killed as it prints leaves the file chosen as it was, and none where there was
    // none; the next job takes up the temporary it left beside the file.
    void killedJobLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("no file before") << false;
        QTest::newRow("a file before") << true;
    }

    void killedJobLeavesTheFileAsItWas()
    {
        QFETCH(bool, before);
        if (findTool("pdfinfo").isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(out) && QDir().mkpath(tmp));
        const QString pdf = out + QStringLiteral("/sheet.pdf");
        const QByteArray earlier("%PDF-1.4 printed before");
        if (before)
            writeFile(pdf, earlier);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kPrintUntilKilled), pdf});
        QByteArray said;
        while (!said.contains("drawing") && child.waitForReadyRead(120000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("drawing"), said.constData());
        child.kill();
        QVERIFY(child.waitForFinished(60000));

        QCOMPARE(exists(pdf), before);
        if (before)
            QCOMPARE(contents(pdf), earlier);
        const QStringList left = entriesOf(out).filter(QRegularExpression(QStringLiteral("^\\.vellora-print-")));
        QCOMPARE(left.size(), 1);
        // (The child's toolkit makes a runtime folder there; its printout goes nowhere near.)
        const QStringList temporaries = entriesOf(tmp).filter(QStringLiteral("vellora-print-"));
        QVERIFY2(temporaries.isEmpty(), qPrintable(temporaries.join(u' ')));

        // The next job to that folder: the printout, and nothing beside it.
        QPrinter device(QPrinter::HighResolution);
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setOutputFileName(pdf);
        QString failure;
        QVERIFY2(printing::runPrintJob(
                     device,
                     [](QPainter &painter) {
                         painter.fillRect(QRect(0, 0, 600, 600), Qt::red);
                         return true;
                     },
                     failure),
                 qPrintable(failure));
        QCOMPARE(entriesOf(out), QStringList{QStringLiteral("sheet.pdf")});
        QCOMPARE(pdfInfo(pdf).pages, 1);
    }

    // A printout to a file that this user may write but no file beside it can replace: in
    // a shared folder with the sticky bit (another user's file, mode 0666, folder 1777),
    // and in a folder that takes no new file (0555). The printout is written into the
    // file, whole, which keeps its owner and mode; nothing is left beside it or in the
    // temporary folder. The user's own file in the shared folder is still replaced whole
    // by a rename. A failure while writing into the file says the earlier printout is
    // lost, which it is; a new file in a folder that takes none is refused, as it was.
    void printsIntoAFileItMayNotReplace_data()
    {
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<QString>("file"); // "another's", "own" or "none"
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("told");  // empty: printed
        QTest::newRow("another user's file, shared folder") << 01777u << "another's" << false << "";
        QTest::newRow("own file, shared folder") << 01777u << "own" << false << "";
        QTest::newRow("folder taking no new file") << 0555u << "another's" << false << "";
        QTest::newRow("folder taking no new file, its disk full")
            << 0555u << "another's" << true << "There is no room left on the disk.\n"
                                                  "The file printed there before was written over, so it is lost.";
        QTest::newRow("no file, folder taking no new file") << 0555u << "none" << false << "No file was made.";
    }

    void printsIntoAFileItMayNotReplace()
    {
        QFETCH(uint, folderMode);
        QFETCH(QString, file);
        QFETCH(bool, fullDisk);
        QFETCH(QString, told);
        if (::geteuid() != 0)
            QSKIP("only root can set another user's file in place and print as an ordinary user");
        if (findTool("pdfinfo").isEmpty() || findTool("pdftoppm").isEmpty())
            QSKIP("poppler-utils are not installed");
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        std::optional<SmallDisk> disk;
        QString out = base.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        if (fullDisk) {
            disk.emplace(1024, out);
            REQUIRE_SMALL_DISK(*disk);
        }
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
        const QString pdf = out + QStringLiteral("/sheet.pdf");
        const QByteArray earlier("%PDF-1.4 printed before");
        const QByteArray native = QFile::encodeName(pdf);
        if (file != QLatin1String("none")) {
            writeFile(pdf, earlier);
            QCOMPARE(::chmod(native.constData(), 0666), 0);
            if (file == QLatin1String("own"))
                QCOMPARE(::chown(native.constData(), nobodyUid(), nobodyGid()), 0);
        }
        struct stat before {};
        const bool existed = ::stat(native.constData(), &before) == 0;
        if (fullDisk)
            QVERIFY(disk->fill());
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), mode_t(folderMode)), 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kPrintAsNobody), pdf});
        QVERIFY(child.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        if (fullDisk)
            disk->unfill();
        QVERIFY2(!said.startsWith(QLatin1String("not another user")), qPrintable(said));

        // Nothing of the job is left beside the file or in the temporary folder.
        QCOMPARE(entriesOf(out), existed ? QStringList{QStringLiteral("sheet.pdf")} : QStringList());
        QVERIFY2(entriesOf(tmp).filter(QStringLiteral("vellora-print-")).isEmpty(), qPrintable(entriesOf(tmp).join(u' ')));
        if (!told.isEmpty()) {
            QVERIFY2(said.startsWith(QLatin1String("failed\n")), qPrintable(said));
            QVERIFY2(said.contains(told), qPrintable(said));
            if (existed)
                QVERIFY(contents(pdf) != earlier); // lost, as told
            else
                QVERIFY(!exists(pdf));
            return;
        }
        QVERIFY2(said.startsWith(QLatin1String("printed\n")), qPrintable(said));
        QCOMPARE(pdfInfo(pdf).pages, 2);
        for (int page = 1; page <= 2; ++page) {
            const QImage printed = pdfPage(pdf, page, 20);
            QVERIFY(!printed.isNull());
            QVERIFY(isRed(printed.pixel(5, 5)));
            QVERIFY(isInk(printed.pixel(20 * (page + 1) + 10, 30))); // the page's own picture
        }
        struct stat after {};
        QCOMPARE(::stat(native.constData(), &after), 0);
        QCOMPARE(uint(after.st_mode & 07777), 0666u);
        // Another user's file is written in place; the user's own is replaced whole.
        QCOMPARE(after.st_ino == before.st_ino, file == QLatin1String("another's"));
        QCOMPARE(after.st_uid, file == QLatin1String("own") ? nobodyUid() : uid_t(0));
    }

    // Cancel on a printer sends nothing to its queue: not the sheet as far as it was drawn,
    // and not a sheet of many copies (999 cards go as one sheet, 125 copies). A temporary
    // folder without room is told as such, and sends nothing either.
    void cancelSendsNothingToThePrinter_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("fullTemporary");
        QTest::newRow("one sheet, cancelled") << "8" << false;
        QTest::newRow("999 cards, cancelled") << "999" << false;
        QTest::newRow("temporary folder full") << "8" << true;
    }

    void cancelSendsNothingToThePrinter()
    {
        QFETCH(QString, count);
        QFETCH(bool, fullTemporary);
        const std::optional<CupsQueue> queue = findTestQueue();
        if (!queue)
            QSKIP(kNoTestQueue);
        std::optional<SmallDisk> disk;
        if (fullTemporary) {
            disk.emplace(1024);
            REQUIRE_SMALL_DISK(*disk);
        }
        ShippedFolder folder;
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"));
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        const TemporaryFilesIn temporary(disk ? disk->sub(QStringLiteral("tmp")) : folder.dir.filePath(QStringLiteral("tmp")));
        if (disk)
            QVERIFY(disk->fill());
        PrintAnswers answers;
        answers.count = count;
        bool cancelled = false;
        if (!fullTemporary)
            answers.duringJob = [&] { cancelled = pressCancel(*e); };
        const QStringList before = allJobs(*queue);
        {
            Printing printing(
                [&](QPrinter &p) {
                    p.setOutputFileName(QString());
                    p.setPrinterName(queue->name);
                    p.setPageSize(QPageSize(QPageSize::Letter));
                },
                answers);
            e->PRINTIT();
        }
        QCOMPARE(answers.dialogs, 1);
        QCOMPARE(cancelled, !fullTemporary);
        QCOMPARE(e->OPRNTR(), nullptr);
        if (fullTemporary) {
            QCOMPARE(opened.boxes.captions(), QStringList{QStringLiteral("Print prayer cards")});
            const QString told = opened.boxes.boxes[0].text;
            QVERIFY2(told.contains(QStringLiteral("There is no room left on the disk")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("Nothing was sent to the printer.")), qPrintable(told));
        } else {
            QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        }
        QCOMPARE(allJobs(*queue), before);
        if (disk)
            disk->unfill();
        QVERIFY2(temporary.left().isEmpty(), qPrintable(temporary.left().join(u' ')));
    }

    // Failures the user is told of: no printer to print on, a card position that cannot
    // be drawn (named), pictures missing (asked before the job; the user may go on).
    void failuresAreTold_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("printed");
        QTest::newRow("no printer") << "noprinter" << "Print prayer cards" << "no printer" << false;
        QTest::newRow("card cannot be drawn") << "nocard" << "Print prayer cards" << "Card 1 " << false;
        QTest::newRow("pictures missing, stop") << "missing-no" << "Pictures missing" << "nowhere.bmp" << false;
        QTest::newRow("pictures missing, go on") << "missing-yes" << "Pictures missing" << "nowhere.bmp" << true;
    }

    void failuresAreTold()
    {
        QFETCH(QString, what);
        QFETCH(QString, caption);
        QFETCH(QString, needle);
        QFETCH(bool, printed);
        ShippedFolder folder;
        const bool missing = what.startsWith(QLatin1String("missing"));
        addMarkedLayout(folder, QStringLiteral("PC01"), QStringLiteral("Marked"),
                        missing ? folder.dir.filePath(QStringLiteral("nowhere.bmp")) : QString());
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Marked"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        opened.boxes.boxes.clear();
        if (what == QLatin1String("nocard"))
            e->document().setPrintSetting(card::PrintSettings::kCardWidth, platform::Value(0.5));
        opened.boxes.answer(QStringLiteral("Pictures missing"), {what == QLatin1String("missing-yes") ? platform::BOXREPLYYES
                                                                                                     : platform::BOXREPLYNO});
        const QString pdf = what == QLatin1String("noprinter") ? QString() : folder.dir.filePath(QStringLiteral("sheet.pdf"));
        PrintAnswers answers;
        Printing printing(pdf, 300, answers);
        e->PRINTIT();
        QCOMPARE(opened.boxes.captions(), QStringList{caption});
        QVERIFY2(opened.boxes.boxes[0].text.contains(needle), qPrintable(opened.boxes.boxes[0].text));
        QCOMPARE(e->OPRNTR(), nullptr);
        if (!pdf.isEmpty() && printed)
            QCOMPARE(pdfInfo(pdf).pages, 1);
        if (!printed && !pdf.isEmpty() && QFile::exists(pdf) && !findTool("pdfinfo").isEmpty())
            QVERIFY(!missing);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kPrintUntilKilled) == 0)
        return printUntilKilled(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], kPrintAsNobody) == 0)
        return printAsNobody(QString::fromLocal8Bit(argv[2]));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPrinting test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_printing.moc"
