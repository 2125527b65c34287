#pragma once
// The stamp of a set of shipped tables: the version of the program that made them and a
// digest of each file's content. The build writes it beside the shipped files
// ("_shipped.stamp"); a data folder keeps the stamp of the files it has taken in
// ("shipped.stamp"). The run command compares the two to decide whether a set is new to
// the folder, and the start-up upkeep to tell a shipped file it has already taken from
// one it has not.
//
// The stamp is a small text file, one entry a line, so that a shell script can read it:
//   Vellora shipped data
//   version 1.1.6
//   _formats.dbf <64 hex digits>
//   ...
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace data {

struct ShippedStamp
{
    QString version;                       // of the program that made the set; empty: not known
    std::map<QString, QByteArray> digests; // file name -> digest (shippedFileDigest)
    bool operator==(const ShippedStamp &) const = default;
};

// "_shipped.stamp": the stamp of a set, beside its files.
QString shippedStampName();
// "shipped.stamp": the stamp of the shipped files a data folder has taken in.
QString takenStampName();
// The version this build gives the sets it makes.
QString shippedDataVersion();

// The hex SHA-256 of a file's content. A table's date of last change (header bytes 1 to
// 3) is left out: the same records made on another day are the same set. Empty when the
// file cannot be read.
QByteArray shippedFileDigest(const QString &path);

// The stamp of the named files of a folder (a missing file is left out).
ShippedStamp makeShippedStamp(const QString &folder, const QStringList &names, const QString &version);

QByteArray shippedStampText(const ShippedStamp &stamp);
// Nothing when the text is not a stamp.
std::optional<ShippedStamp> parseShippedStamp(const QByteArray &text);
// Nothing when the file is missing, unreadable or not a stamp.
std::optional<ShippedStamp> readShippedStamp(const QString &path);

} // namespace data
