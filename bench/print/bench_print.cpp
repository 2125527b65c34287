// A sheet of eight prayer cards printed to PDF at 600 dpi by the editor's print job
// (printing::PCPRINTER): a card of 2 1/2 x 4 1/4 inches (240 x 408 on the canvas) with a
// background scanned from a whole page (5100 x 6600, 24 bits), a frame around the card,
// a prayer and a name, the card picture played into each of the eight positions the
// format's Print settings give on a landscape letter sheet. Timed: one sheet and ten
// sheets, each run a job of its own on a freshly opened editor (the opening is not
// timed), so every run composes the card's pictures once.
//
// Each run reports, beside its time, the peak resident memory during the job (VmHWM,
// reset after the editor opened where the kernel allows it), the size of the PDF, and
// the number of images the PDF holds (pdfimages -list, when poppler-utils is there): the
// card's pictures are composed once per job and shared between positions and sheets,
// so that is one.
#include "card/ObjectDescriptor.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/PlainRtf.h"
#include "printing/PrintJob.h"
#include "editor/Velloras.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"

#include "common/BenchHost.h"
#include "common/PeakMemory.h"
#include "common/ScanPicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr int kCardWidth = 240, kCardHeight = 408;
constexpr int kDpi = 600;
// The card's lower-left corners on the landscape sheet (8 1/2 inches high), in inches
// from the sheet's lower-left corner; each card 2 1/2 x 4 1/4 inches.
constexpr std::array<std::pair<double, double>, 8> kOrigins{
    {{0, 4.25}, {2.5, 4.25}, {5, 4.25}, {7.5, 4.25}, {0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}}};
constexpr double kSheetHeight = 8.5, kSheetWidth = 11;

using bench::at;
using bench::dataFolder;
using bench::picture;

// The data folder: the 8-up format and the sample card with its pictures.
void prepare()
{
    platform::SetDefault(dataFolder().path());
    platform::SetDeleted(true);
    const QString scan = picture(QStringLiteral("scan.bmp"), bench::scanPixels());
    QImage frameImage(240, 408, QImage::Format_RGB888);
    frameImage.fill(qRgb(150, 110, 40));
    QPainter(&frameImage).fillRect(QRect(14, 14, 212, 380), QColor(220, 196, 223));
    const QString frame = picture(QStringLiteral("frame.bmp"), frameImage);

    bench::LayoutWriter layout({QStringLiteral("PC01"), QStringLiteral("8 up, 2 1/2 x 4 1/4 prayer cards"), 3.0, 4.75, 8.0, kCardWidth, kCardHeight}, QStringLiteral("Sample"));
    const auto put = [&layout](const QString &descriptor, const QString &content) { layout.put(descriptor, content); };
    using card::ObjectDescriptor;
    data::RtfStyle name;
    name.face = QStringLiteral("Times New Roman");
    name.points = 14;
    name.bold = true;
    name.align = data::RtfStyle::Align::Center;
    put(ObjectDescriptor::richText({20, 320, 200, 60}, QLatin1Char('C')).text(),
        QString::fromLatin1(data::plainTextRtf({QStringLiteral("In loving memory of"), QStringLiteral("Mary Ann Example")}, name)));
    data::RtfStyle prayer;
    prayer.face = QStringLiteral("Times New Roman");
    prayer.points = 9;
    prayer.align = data::RtfStyle::Align::Center;
    put(ObjectDescriptor::richText({24, 30, 192, 270}, QLatin1Char('C')).text(),
        QString::fromLatin1(data::plainTextRtf(
            {QStringLiteral("Eternal rest grant unto her, O Lord,"), QStringLiteral("and let perpetual light shine upon her."),
             QStringLiteral("May she rest in peace."), QString(),
             QStringLiteral("May her soul and the souls of all the faithful departed, through the mercy of God, rest in peace."),
             QString(), QStringLiteral("Amen.")},
            prayer)));
    put(ObjectDescriptor::picture({0, 0, kCardWidth, kCardHeight}, QLatin1Char('O'), QLatin1Char('S'), true, 0).text(), frame);
    put(ObjectDescriptor::picture({0, 0, kCardWidth, kCardHeight}, QLatin1Char('B'), QLatin1Char(' '), false).text(), scan);
    layout.finish();

    // The format's Print settings: a landscape sheet and the eight card origins.
    platform::db::WorkArea formats;
    formats.open(at(QStringLiteral("formats.dbf")), false, false);
    formats.goTop();
    formats.fieldPut(u"FORI", QStringLiteral("L"));
    formats.fieldPut(u"FHIG", kSheetHeight);
    formats.fieldPut(u"FWID", kSheetWidth);
    for (size_t i = 0; i < kOrigins.size(); ++i) {
        formats.fieldPut(QStringLiteral("X%1UP").arg(i + 1), kOrigins[i].first);
        formats.fieldPut(QStringLiteral("Y%1UP").arg(i + 1), kOrigins[i].second);
    }
    formats.close();
}

std::unique_ptr<editor::VELLORAS> openCard(bench::BenchHost &host)
{
    std::unique_ptr<editor::VELLORAS> e(editor::openCardEditor(host, nullptr, QStringLiteral("PC011")));
    if (e)
        e->setAttribute(Qt::WA_DeleteOnClose, false);
    return e;
}

// The sheets printed to the PDF file by a print job of the editor, as its print command
// runs one: a landscape letter device, one page a sheet. False when the job failed.
bool printSheets(editor::VELLORAS &e, const QString &pdf, int sheets)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(kDpi);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    printer.setCopyCount(sheets);
    printing::PCPRINTER job(QStringLiteral("Prayer Cards"), printer, e.card(), e.APRINTS(), e.CFORMAT(), 1.0, 1, 0, 0);
    return job.IsValid() && job.Start();
}

// The number of distinct images the file holds; -1 when it cannot tell. pdfimages -list
// names every image drawn, page by page, with the object it draws: an image drawn on
// every card position is one object named many times.
int imagesIn(const QString &pdf)
{
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdfimages.isEmpty())
        return -1;
    QProcess list;
    list.start(pdfimages, {QStringLiteral("-list"), pdf});
    if (!list.waitForFinished(60000) || list.exitCode() != 0)
        return -1;
    // Two heading lines, then a line an image drawn; soft masks left out.
    QSet<QString> objects;
    const QStringList rows = QString::fromLatin1(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &row : rows.mid(2)) {
        const QStringList columns = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.value(2) == QLatin1String("image"))
            objects.insert(columns.value(10) + QLatin1Char(' ') + columns.value(11));
    }
    return int(objects.size());
}

void BM_PrintSheets(benchmark::State &state)
{
    const int sheets = int(state.range(0));
    const QString pdf = at(QStringLiteral("sheets.pdf"));
    bench::BenchHost host(QStringLiteral("PC01"), QStringLiteral("Sample"));
    for (auto _ : state) {
        state.PauseTiming();
        auto e = openCard(host);
        if (!e) {
            state.SkipWithError("the layout did not open");
            break;
        }
        bench::resetPeak();
        state.ResumeTiming();
        const bool printed = printSheets(*e, pdf, sheets);
        state.PauseTiming();
        state.counters["peak_MiB"] = double(bench::statusKiB("VmHWM:")) / 1024.0;
        e->document().saved();
        e.reset();
        if (!printed) {
            state.SkipWithError("the print job failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["pdf_MiB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    state.counters["pdf_images"] = imagesIn(pdf);
}
BENCHMARK(BM_PrintSheets)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // No box may wait for an answer during a run.
    platform::messageBoxHook().replace([](const platform::MessageBoxRequest &r) { return platform::defaultBoxReply(r.type); });
    prepare();
    std::printf("card %d x %d (background scan %d x %d, a frame, a prayer, a name), 8 up on a landscape letter sheet at %d dpi\n",
                kCardWidth, kCardHeight, bench::kScanWidth, bench::kScanHeight, kDpi);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
