// Reading a mapped file of 1 MiB one byte at a time, as a caller walks a file it parses
// (READBYTE), and a line at a time (READLINE, lines of 11 bytes). A read of bytes the
// file still holds makes no system call; only the reads in the view's last page ask
// the file's size. Aim: READBYTE well under 100 ms for the whole file.
#include "classlib/files/KivMappedFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString makeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("m.bin"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the file to read");
    return path;
}

void BM_ReadByte(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    library::KIVMAPPEDFILE f(makeFile(dir, bytes));
    for (auto _ : state) {
        f.OPEN();
        int sum = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            sum += f.READBYTE();
        benchmark::DoNotOptimize(sum);
        f.CLOSE();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadLine(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; bytes.size() + 11 <= (1 << 20); ++i)
        bytes += "L" + QByteArray::number(i).rightJustified(8, '0') + "\r\n";
    library::KIVMAPPEDFILE f(makeFile(dir, bytes));
    for (auto _ : state) {
        f.OPEN();
        qsizetype total = 0;
        while (!f.IsEOF())
            total += f.READLINE().size();
        benchmark::DoNotOptimize(total);
        f.CLOSE();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_ReadByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
