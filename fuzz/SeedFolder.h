#pragma once
// The corpus folder a seed maker writes into, named on its command line: one file a
// seed, numbered in the order they are put. A seed that cannot be written is named on
// standard error and makes the maker fail.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

class SeedFolder
{
public:
    // False, after a usage line, when the command line names no folder.
    bool open(int argc, char **argv)
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
            return false;
        }
        out_ = QDir(QString::fromLocal8Bit(argv[1]));
        QDir().mkpath(out_.path());
        return true;
    }

    void put(const QByteArray &bytes)
    {
        QFile f(out_.filePath(QStringLiteral("seed%1").arg(++count_, 2, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            fail(QStringLiteral("cannot write ") + f.fileName());
        }
    }

    // Something a seed is made from could not be made: the maker fails.
    void fail(const QString &why)
    {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        ok_ = false;
    }

    // The maker's exit code.
    int result() const { return ok_ ? 0 : 1; }

private:
    QDir out_;
    int count_ = 0;
    bool ok_ = true;
};
