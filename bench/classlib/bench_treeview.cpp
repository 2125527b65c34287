// Filling a tree view of 16,000 items one insertion at a time, as a caller fills it from
// a table: 100 branches of 159 leaves each, every leaf placed by name after the one
// before it, a few sorted in by their text. Aim: well under a second.
#include "classlib/controls/KivTreeView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

void BM_FillTreeView(benchmark::State &state)
{
    const int branches = int(state.range(0));
    constexpr int kLeaves = 159;
    for (auto _ : state) {
        library::KIVTREEVIEW view;
        for (int b = 0; b < branches; ++b) {
            const QString branch = QStringLiteral("B%1").arg(b);
            view.ADDITEM(QString(), {branch, branch}, true);
            QString previous = QStringLiteral("FIRST");
            for (int l = 0; l < kLeaves; ++l) {
                const QString leaf = QStringLiteral("B%1L%2").arg(b).arg(l);
                view.INSERTITEM(branch, l % 16 == 15 ? QStringLiteral("SORT") : previous, {leaf, leaf});
                previous = leaf;
            }
        }
        benchmark::DoNotOptimize(view.topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (kLeaves + 1));
}

BENCHMARK(BM_FillTreeView)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
