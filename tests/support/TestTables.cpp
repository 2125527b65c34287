/*
 * Puts a data folder into the states the tests need and reads back what a run left there. The two
 * damage functions change a table file for good, while TemporaryFilesIn and ReadOnlyFolder act
 * from constructor to destructor. TMPDIR belongs to the whole process, so nested TemporaryFilesIn
 * objects must go in the reverse order of their making.
 */
#include "TestTables.h"

#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

std::map<QString, QByteArray> folderFiles(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        // A file that cannot be opened is left out of the map, so it looks missing rather than
        // empty.
        if (f.open(QIODevice::ReadOnly))
            files[info.fileName()] = f.readAll();
    }
    return files;
}

QString folderSummary(const QString &folder)
{
    QStringList files;
    for (const auto &[name, bytes] : folderFiles(folder))
        files << QStringLiteral("%1: %2 bytes").arg(name).arg(bytes.size());
    return files.join(QStringLiteral(", "));
}

TemporaryFilesIn::TemporaryFilesIn(const QString &folder)
    : folder_(folder), before_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
{
    QDir().mkpath(folder_);
    qputenv("TMPDIR", QFile::encodeName(folder_));
}

TemporaryFilesIn::~TemporaryFilesIn()
{
    // An unset TMPDIR and an empty one both read as empty bytes; had_ tells them apart.
    if (had_)
        qputenv("TMPDIR", before_);
    else
        qunsetenv("TMPDIR");
}

QStringList TemporaryFilesIn::left() const
{
    return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void damageHeader(const QString &table)
{
    QFile f(table);
    // Bytes 8 and 9 of a DBF header hold its length, low byte first: 10 00 is 16, less than the 32
    // bytes before the field descriptors. The explicit 2 keeps the zero byte, which would
    // otherwise end the string.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(8) || f.write(QByteArray("\x10\x00", 2)) != 2)
        throw std::runtime_error("cannot damage the table header");
}

void damageMemo(const QString &table, uint32_t recno, const QString &field)
{
    platform::db::DbfTable t;
    t.open(table, platform::db::DbfTable::OpenOptions{false, false});
    QByteArray rec;
    t.readRecord(recno, rec);
    const platform::db::FieldDef &f = t.fields()[size_t(t.fieldIndex(field))];
    // The block number is text, right-aligned in ten characters; in a ten-character memo field the
    // record keeps its length.
    rec.replace(f.offset, f.len, QByteArray("  99999999"));
    t.writeRecord(recno, rec);
    t.close();
}

ReadOnlyFolder::ReadOnlyFolder(const QString &folder, How how) : folder_(QDir(folder).absolutePath()), how_(how)
{
    if (how_ == How::Injected) {
        // With the closing slash, a folder /tmp/data does not also match /tmp/data2/x.dbf.
        const QString prefix = folder_ + QLatin1Char('/');
        refuse_.emplace(platform::db::DbFile::openHook(), [prefix](const QString &path, platform::db::DbFile::Access access) {
            return access == platform::db::DbFile::Access::ReadWrite && QFileInfo(path).absoluteFilePath().startsWith(prefix)
                       ? EROFS
                       : 0;
        });
        return;
    }
    for (const QFileInfo &info : QDir(folder_).entryInfoList(QDir::Files))
        QFile::setPermissions(info.filePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Without the folder's write bit no file can be created or deleted in it; the execute bits
    // still let its files be opened.
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (how_ == How::Injected)
        return; // the file layer's hook goes back with refuse_
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QFileInfo &info : QDir(folder_).entryInfoList(QDir::Files))
        QFile::setPermissions(info.filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace testsupport
