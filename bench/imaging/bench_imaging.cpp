// A scanned page (8 1/2 x 11 inches at 600 dpi: 5100 x 6600, 24 bits, written as the
// scanner's BMP) decoded and drawn fitted onto a card, the ways the card painters draw
// pictures: a plain image object loading it and drawing what it holds, a background
// decoded and ANDed in on every paint, a frame decoded and keyed on every paint.
//
// Before those, the scan decoded alone from its file, as the scanner's BMP, as a JPEG
// and as a TIFF: the decode time and the memory it takes.
//
// Each run reports, beside its time, the decoded picture's own size and the process's
// peak resident memory during that run (VmHWM, reset before each run where the kernel
// allows it); the decode cases also the peak above what the process held before it
// (peak_added_MiB) and that as a multiple of the decoded size (peak_per_decoded). Run
// one case at a time (--benchmark_filter) for peaks that owe nothing to an earlier case.
#include "objects/AControl.h"
#include "objects/ImageFit.h"
#include "platform/imaging/Image.h"
#include "render/ImageDrawing.h"

#include "common/PeakMemory.h"
#include "common/ScanPicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace objects;
using namespace render;
using bench::kScanHeight;
using bench::kScanWidth;
using bench::scanPixels;

namespace {

// A card of the 8-up sheet, in screen pixels, and the plain image box on it.
constexpr int kCardWidth = 240, kCardHeight = 410;
// The scan fitted to that box (GETZOOMWIDTH, GETZOOMHEIGHT): the width limits.
constexpr int kFitWidth = 238, kFitHeight = 309;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The scan written once in that format (by Qt), in the bench's own folder.
QString scanAs(const char *format, const char *suffix)
{
    const QString path = workDir().filePath(QStringLiteral("scan.%1").arg(QLatin1String(suffix)));
    if (!QFile::exists(path) && !scanPixels().save(path, format, 90))
        std::fprintf(stderr, "cannot write the scan as %s\n", format);
    return path;
}

const QString &scanFile()
{
    static const QString file = scanAs("BMP", "bmp");
    return file;
}

using bench::resetPeak;
using bench::statusKiB;

void reportMemory(benchmark::State &state, double decodedBytes)
{
    state.counters["decoded_MiB"] = decodedBytes / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = double(statusKiB("VmHWM:")) / 1024.0;
}

// The scan decoded from its file by the imaging library, nothing else.
void decodeScan(benchmark::State &state, const QString &file)
{
    resetPeak();
    const double before = double(statusKiB("VmRSS:"));
    double decoded = 0;
    for (auto _ : state) {
        const platform::imaging::Image scan = platform::imaging::Image::fromFile(file);
        decoded = double(scan.toQImage().sizeInBytes());
        benchmark::DoNotOptimize(scan.width());
    }
    reportMemory(state, decoded);
    const double added = (double(statusKiB("VmHWM:")) - before) * 1024.0;
    state.counters["peak_added_MiB"] = added / (1024.0 * 1024.0);
    state.counters["peak_per_decoded"] = decoded > 0 ? added / decoded : 0;
}

void BM_DecodeScanBmp(benchmark::State &state) { decodeScan(state, scanFile()); }
BENCHMARK(BM_DecodeScanBmp)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeScanJpeg(benchmark::State &state) { decodeScan(state, scanAs("JPEG", "jpg")); }
BENCHMARK(BM_DecodeScanJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeScanTiff(benchmark::State &state) { decodeScan(state, scanAs("TIFF", "tif")); }
BENCHMARK(BM_DecodeScanTiff)->Unit(benchmark::kMillisecond)->Iterations(5);

QImage card()
{
    QImage c(kCardWidth, kCardHeight, QImage::Format_RGB32);
    c.fill(Qt::white);
    return c;
}

// The plain image object: loading the scan (FILENAME), then drawing it fitted.
void BM_PlainImageLoad(benchmark::State &state)
{
    const QString file = scanFile();
    resetPeak();
    double decoded = 0;
    for (auto _ : state) {
        ACONTROL control(nullptr, 4101, QRect(0, 0, kCardWidth, kCardHeight));
        control.setContent(file);
        decoded = double(control.IMAGE()->PDIBOBJECT().toQImage().sizeInBytes());
        benchmark::DoNotOptimize(control.IMAGEWIDTH());
    }
    reportMemory(state, decoded);
}
BENCHMARK(BM_PlainImageLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainImageDrawFitted(benchmark::State &state)
{
    ACONTROL control(nullptr, 4101, QRect(0, 0, kCardWidth, kCardHeight));
    control.setContent(scanFile());
    control.IMAGEFIT(true);
    const double decoded = double(control.IMAGE()->PDIBOBJECT().toQImage().sizeInBytes());
    QImage target = card();
    resetPeak();
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const int w = GETZOOMWIDTH(&control), h = GETZOOMHEIGHT(&control);
        if (w != kFitWidth || h != kFitHeight)
            state.SkipWithError("the fitted size is not the one the other cases draw");
        control.IMAGE()->STRETCHDRAWDC(painter, 2, 0, w, h);
    }
    reportMemory(state, decoded);
}
BENCHMARK(BM_PlainImageDrawFitted)->Unit(benchmark::kMillisecond);

// The background and the frame: the file decoded, copied to 32 bits and drawn on
// every paint.
void BM_BackgroundFitted(benchmark::State &state)
{
    const QString file = scanFile();
    QImage target = card();
    resetPeak();
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        benchmark::DoNotOptimize(_STRETCHDIBA(painter, 1, 1, kFitWidth, kFitHeight + 1, file, 0));
    }
    reportMemory(state, double(kScanWidth) * kScanHeight * 4);
}
BENCHMARK(BM_BackgroundFitted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrameFitted(benchmark::State &state)
{
    const QString file = scanFile();
    QImage target = card();
    resetPeak();
    for (auto _ : state) {
        QPainter painter(&target);
        benchmark::DoNotOptimize(_STRETCHDIBT(painter, 1, 1, kFitWidth, kFitHeight + 1, file, 0));
    }
    reportMemory(state, double(kScanWidth) * kScanHeight * 4);
}
BENCHMARK(BM_FrameFitted)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("scan %d x %d, 24 bits: %.1f MiB as decoded pixels; 32-bit copy %.1f MiB\n", kScanWidth, kScanHeight,
                double(kScanWidth) * kScanHeight * 3 / (1024.0 * 1024.0),
                double(kScanWidth) * kScanHeight * 4 / (1024.0 * 1024.0));
    scanFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
