// The layout picker opening over a layout table of 10 and of 10,000 layouts, all of the
// format it lists: the dialog made (the table read, the list filled, the newest layout
// of the family preselected), shown and laid out, and closed. Aim: 10,000 in 30 ms.
#include "data/DataServer.h"
#include "data/Layouts.h"
#include "editor/LayoutPicker.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

// One data folder per table size, made once.
QString folderOf(int64_t n)
{
    static std::map<int64_t, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[n];
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("layout.dbf"));
    data::LAYOUTS::createTable(path);
    platform::db::WorkArea a;
    a.open(path, false, false);
    for (int64_t i = 0; i < n; ++i) {
        a.append();
        a.fieldPut(u"FOID", QStringLiteral("PC04"));
        // Scrambled, so the list's sort has work to do.
        a.fieldPut(u"LODE", QStringLiteral("Card %1").arg((uint64_t(i) * 2654435761u) % 1000003u, 7, 10, QLatin1Char('0')));
        a.fieldPut(u"DSTAMP", QStringLiteral("2024%1%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        a.fieldPut(u"TSTAMP", QStringLiteral("10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
    }
    a.close();
    return dir->path();
}

void BM_OpenPicker(benchmark::State &state)
{
    const QString folder = folderOf(state.range(0));
    platform::SetDefault(folder);
    data::setNetworkDataFolder(folder + QLatin1Char('/'));
    for (auto _ : state) {
        editor::SELECTLAYOUT picker(nullptr, QStringLiteral("PC04"), QStringLiteral("Select a prayer card"), QStringLiteral("PC0"), QString());
        picker.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(picker.LISTBOX1->count());
        picker.close();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OpenPicker)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::SetDeleted(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
