// Reading a mapped file of 1 MiB one byte at a time, as a caller walks a file it parses
// (READBYTE), and a line at a time (READLINE, lines of 11 bytes). Every read asks the
// file's present size first (one fstat), so that bytes another program cut off are
// never touched whatever the program does with its signals: that call is most of what
// a read costs. BM_SizeOnly makes the same number of calls alone, for comparison.
// Aim: READBYTE within twice BM_SizeOnly.
#include "classlib/files/KivMappedFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The size asked as often as BM_ReadByte asks it, and nothing else.
void BM_SizeOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QByteArray(1 << 20, 'x'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot open the file to measure");
    for (auto _ : state) {
        off_t sum = 0;
        for (int i = 0; i < (1 << 20); ++i) {
            struct stat st {};
            ::fstat(fd, &st);
            sum += st.st_size;
        }
        benchmark::DoNotOptimize(sum);
    }
    ::close(fd);
}

BENCHMARK(BM_ReadByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeOnly)->Unit(benchmark::kMillisecond);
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
