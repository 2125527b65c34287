#pragma once
// What the fuzz targets and their seed makers share beside SeedFolder.h: the check that
// stops a target where the program broke a rule it holds it to, and a file read or
// written whole.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <optional>

// A rule the program broke: the run stops here, and libFuzzer keeps the input.
inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A file's bytes; none when it cannot be read (not there): a file gone is not one
// emptied.
inline std::optional<QByteArray> slurp(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// Writes a file whole, or the run stops.
inline void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}
