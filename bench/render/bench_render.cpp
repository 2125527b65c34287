// A full card: 42 objects (15 plain pictures, 10 frames, 8 rich-text and 8 rotatable
// text fields) over a background scanned from a whole page at 600 dpi (5100 x 6600,
// 24 bits, the scanner's BMP), on the 6-up card (408 x 336). Timed: opening the layout
// in an editor (every control made, every picture loaded), painting the canvas in
// preview and in select mode (where every frame composes the card beneath it), in select
// mode right after an object moved, one drag step in select mode (the old and the new
// place of a moved object repainted), in select mode right after the background under
// every frame moved, the card picture at 96 and 600 dpi, and printing
// one card position at 600 dpi; and the card picture of the same layout record drawn
// with no editor open, at 96 and 600 dpi.
//
// Each run reports, beside its time, the process's peak resident memory during that run
// (VmHWM, reset before each run where the kernel allows it). Run one case at a time
// (--benchmark_filter) for peaks that owe nothing to an earlier case.
#include "card/Card.h"
#include "card/FontSpec.h"
#include "card/ObjectDescriptor.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/PlainRtf.h"
#include "printing/CardMetafile.h"
#include "editor/Velloras.h"
#include "render/CardRenderer.h"
#include "render/PictureCache.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"

#include "common/BenchHost.h"
#include "common/PeakMemory.h"
#include "common/ScanPicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>
#include <QWindow>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

using bench::kScanHeight;
using bench::kScanWidth;

namespace {

constexpr int kCardWidth = 408, kCardHeight = 336;

// The shell, with the full card as its recent selection.
struct BenchHost : bench::BenchHost
{
    BenchHost() : bench::BenchHost(QStringLiteral("PC04"), QStringLiteral("Crowded")) {}
};

using bench::at;
using bench::dataFolder;
using bench::picture;

// The data folder: the format table with the 6-up card, the layout table with the full
// card, and its pictures.
void prepare()
{
    platform::SetDefault(dataFolder().path());
    platform::SetDeleted(true);
    picture(QStringLiteral("scan.bmp"), bench::scanPixels());
    QImage frame(120, 120, QImage::Format_RGB888);
    frame.fill(qRgb(150, 110, 40));
    QPainter(&frame).fillRect(QRect(12, 12, 96, 96), QColor(220, 196, 223));
    picture(QStringLiteral("frame.bmp"), frame);

    bench::LayoutWriter layout({QStringLiteral("PC04"), QStringLiteral("6 up, 4 1/4 x 3 1/2 cards"), 4.75, 4.0, 6.0, kCardWidth, kCardHeight}, QStringLiteral("Crowded"));
    data::RtfStyle style;
    style.points = 9;
    const auto put = [&layout](const QString &descriptor, const QString &content) { layout.put(descriptor, content); };
    using card::ObjectDescriptor;
    for (int i = 0; i < 8; ++i)
        put(ObjectDescriptor::richText({8 + (i % 4) * 100, 10 + (i / 4) * 280, 90, 40}, QLatin1Char('C')).text(),
            QString::fromLatin1(data::plainTextRtf({QStringLiteral("Field %1").arg(i)}, style)));
    for (int i = 0; i < 8; ++i)
        put(ObjectDescriptor::rotatableText({10 + i * 50, 60, 30, 90}, card::fontspec::newRotatableText(), QLatin1Char('C'),
                                            i % 2 ? QLatin1Char('L') : QLatin1Char('R'))
                .text(),
            QStringLiteral("Line %1").arg(i));
    for (int i = 0; i < 10; ++i)
        put(ObjectDescriptor::picture({5 + (i % 5) * 80, 160 + (i / 5) * 70, 60, 60}, QLatin1Char('O'), QLatin1Char('S'), true, 0).text(),
            at(QStringLiteral("frame.bmp")));
    for (int i = 0; i < 15; ++i) {
        QImage p(40, 30, QImage::Format_RGB888);
        p.fill(qRgb(20 * i, 100, 255 - 15 * i));
        put(ObjectDescriptor::picture({5 + (i % 8) * 50, 100 + (i / 8) * 36, 36, 30}, QLatin1Char('O'),
                                      i % 2 ? QLatin1Char('B') : QLatin1Char('S'), false, 0)
                .text(),
            picture(QStringLiteral("p%1.bmp").arg(i), p));
    }
    put(ObjectDescriptor::picture({0, 0, kCardWidth, kCardHeight}, QLatin1Char('B'), QLatin1Char(' '), false).text(),
        at(QStringLiteral("scan.bmp")));
    layout.finish();
}

using bench::resetPeak;
using bench::statusKiB;

void reportMemory(benchmark::State &state) { state.counters["peak_MiB"] = double(statusKiB("VmHWM:")) / 1024.0; }

// The card opened in an editor, as the shell opens a recent selection.
std::unique_ptr<editor::VELLORAS> openCard(BenchHost &host)
{
    std::unique_ptr<editor::VELLORAS> e(editor::openCardEditor(host, nullptr, QStringLiteral("PC041")));
    if (e)
        e->setAttribute(Qt::WA_DeleteOnClose, false);
    return e;
}

void BM_OpenCard(benchmark::State &state)
{
    BenchHost host;
    resetPeak();
    for (auto _ : state) {
        auto e = openCard(host);
        if (!e) {
            state.SkipWithError("the layout did not open");
            break;
        }
        e->document().saved();
    }
    reportMemory(state);
}
BENCHMARK(BM_OpenCard)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the card with nothing decoded yet, up to its first paint on the screen: every
// picture read from its file once, the canvas composed and every frame with it. Beside
// the time, how much the run added to the process's peak, as a multiple of the
// background scan's decoded size (5100 x 6600, 24 bits).
void BM_OpenCardFirstPaint(benchmark::State &state)
{
    BenchHost host;
    const double decoded = double(kScanWidth) * kScanHeight * 3;
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        render::pictureCache().clear();
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        auto e = openCard(host);
        if (!e) {
            state.SkipWithError("the layout did not open");
            break;
        }
        benchmark::DoNotOptimize(e->canvas()->grab().toImage().pixel(10, 10));
        state.PauseTiming();
        added = std::max(added, double(statusKiB("VmHWM:") - before) * 1024.0 / decoded);
        e->document().saved();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["peak_added_x_decoded"] = added;
    reportMemory(state);
}
BENCHMARK(BM_OpenCardFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// The canvas as the screen paints it: in preview the window draws the whole card; in
// select mode it draws the background and every frame composes the card beneath it.
void paint(benchmark::State &state, bool preview)
{
    BenchHost host;
    auto e = openCard(host);
    if (!e) {
        state.SkipWithError("the layout did not open");
        return;
    }
    if (!preview)
        e->EDITLAYOUT();
    // The first paint after opening reads the background's file once more; the runs
    // time the paints that follow.
    benchmark::DoNotOptimize(e->canvas()->grab().toImage().pixel(10, 10));
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(e->canvas()->grab().toImage().pixel(10, 10));
    reportMemory(state);
    e->document().saved();
}
void BM_PaintPreview(benchmark::State &state) { paint(state, true); }
BENCHMARK(BM_PaintPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_PaintSelectMode(benchmark::State &state) { paint(state, false); }
BENCHMARK(BM_PaintSelectMode)->Unit(benchmark::kMillisecond)->Iterations(10);

// A full repaint in select mode right after an object was moved, as the release of a
// drag moves it (its descriptor's box and its control's place), by 4 pixels one way and
// back: everything kept that the object reaches is composed afresh, the rest shown as
// kept.
void paintAfterMove(benchmark::State &state, int moved)
{
    BenchHost host;
    auto e = openCard(host);
    if (!e) {
        state.SkipWithError("the layout did not open");
        return;
    }
    e->EDITLAYOUT();
    const card::DescriptorBox home = e->ALAYOUT()[moved].descriptor.box();
    benchmark::DoNotOptimize(e->canvas()->grab().toImage().pixel(10, 10));
    bool away = true;
    resetPeak();
    for (auto _ : state) {
        card::DescriptorBox box = home;
        box.x += away ? 4 : 0;
        e->document().setBox(moved, box);
        away = !away;
        benchmark::DoNotOptimize(e->canvas()->grab().toImage().pixel(10, 10));
    }
    reportMemory(state);
    e->document().setBox(moved, home);
    e->document().saved();
}
// The first plain picture (slot 27), which no frame lies over.
void BM_PaintSelectModeAfterMove(benchmark::State &state) { paintAfterMove(state, 27); }
BENCHMARK(BM_PaintSelectModeAfterMove)->Unit(benchmark::kMillisecond)->Iterations(4);
// The background (slot 42), which every frame lies over: the window's background and
// every frame are composed afresh.
void BM_PaintSelectModeAfterBackgroundMove(benchmark::State &state) { paintAfterMove(state, 42); }
BENCHMARK(BM_PaintSelectModeAfterBackgroundMove)->Unit(benchmark::kMillisecond)->Iterations(4);

// One step of a drag in select mode: the canvas repaints the area the moved object left
// and the area it moved to, 60 x 60 each, over the first frame and the background (the
// window draws the background there and the frame control composes the card beneath it).
void BM_DragStep(benchmark::State &state)
{
    BenchHost host;
    auto e = openCard(host);
    if (!e) {
        state.SkipWithError("the layout did not open");
        return;
    }
    e->EDITLAYOUT();
    // The first frame's box: x 5, 160 up from the card's bottom edge, 60 x 60.
    const QRect from(5, kCardHeight - 160 - 60, 60, 60);
    const QRect to = from.translated(6, -4);
    // The window on the screen, as the user sees it: a repaint only paints what is shown.
    QApplication::processEvents();
    if (!e->canvas()->isVisible() || !e->windowHandle() || !e->windowHandle()->isExposed()) {
        state.SkipWithError("the editor's window is not on the screen");
        return;
    }
    bool forth = true;
    resetPeak();
    for (auto _ : state) {
        e->canvas()->repaint(QRegion(from).united(forth ? to : from.translated(-6, 4)));
        forth = !forth;
    }
    reportMemory(state);
    e->document().saved();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond)->Iterations(10);

// The card picture for a device of that resolution.
void BM_CardPicture(benchmark::State &state)
{
    BenchHost host;
    auto e = openCard(host);
    if (!e) {
        state.SkipWithError("the layout did not open");
        return;
    }
    const int dpi = int(state.range(0));
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize(e->METAGET(dpi).pictures.size());
    reportMemory(state);
    e->document().saved();
}
BENCHMARK(BM_CardPicture)->Arg(96)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3);

// One card position of a sheet printed at 600 dpi: the picture made and played.
void BM_PrintCard600(benchmark::State &state)
{
    BenchHost host;
    auto e = openCard(host);
    if (!e) {
        state.SkipWithError("the layout did not open");
        return;
    }
    QImage page(int(std::lround(kCardWidth * 6.25)), int(std::lround(kCardHeight * 6.25)), QImage::Format_RGB32);
    page.setDotsPerMeterX(int(std::lround(600 / 0.0254)));
    page.setDotsPerMeterY(int(std::lround(600 / 0.0254)));
    resetPeak();
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter painter(&page);
        printing::playCard(painter, e->METAGET(600), QRectF(page.rect()));
    }
    reportMemory(state);
    e->document().saved();
}
BENCHMARK(BM_PrintCard600)->Unit(benchmark::kMillisecond)->Iterations(3);

// The card picture of the layout record, with no editor: the card read from the tables
// once, then drawn for a device of that resolution.
void BM_CardPictureWithoutEditor(benchmark::State &state)
{
    data::FORMATS formats;
    data::LAYOUTS layouts;
    if (!formats.locateFormat(QStringLiteral("PC04")) || !layouts.locateLayout(QStringLiteral("PC04"), QStringLiteral("Crowded"))) {
        state.SkipWithError("the layout record was not found");
        return;
    }
    const card::Card card = card::readCard(formats, layouts);
    formats.CLOSE();
    layouts.CLOSE();
    const int dpi = int(state.range(0));
    resetPeak();
    for (auto _ : state) {
        render::CardRenderer renderer(card, render::pictureCache());
        benchmark::DoNotOptimize(printing::cardPicture(renderer, dpi).pictures.size());
    }
    reportMemory(state);
}
BENCHMARK(BM_CardPictureWithoutEditor)->Arg(96)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    std::printf("card %d x %d, 42 objects; background scan %d x %d, 24 bits (%.1f MiB decoded, %.1f MiB as a 32-bit copy)\n",
                kCardWidth, kCardHeight, kScanWidth, kScanHeight, double(kScanWidth) * kScanHeight * 3 / (1024.0 * 1024.0),
                double(kScanWidth) * kScanHeight * 4 / (1024.0 * 1024.0));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
