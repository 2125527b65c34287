#include "data/TableFaults.h"

#include "platform/db/DbFile.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStringList>
#include <QThread>

namespace data {

namespace {

constexpr uint32_t kAccessDenied = platform::db::kOsAccessDenied; // EACCES, EPERM and EROFS
constexpr uint32_t kDiskFull = platform::db::kOsDiskFull;          // ENOSPC
constexpr uint32_t kQuotaExceeded = 122; // EDQUOT, passed on as the system numbers it

int currentLoopLevel() { return QThread::currentThread()->loopLevel(); }

// What the system said of a failure: a cause the program knows in its own words, not in
// the system's terse ones the table layer passes on ("Input/output error").
QString whatWentWrong(const platform::ERROR &e)
{
    if (e.OSCODE && platform::db::osCodeKnown(e.OSCODE))
        return platform::db::osCodeText(e.OSCODE);
    return e.DESCRIPTION.trimmed().isEmpty() ? platform::ErrString(e.GENCODE) : e.DESCRIPTION.trimmed();
}

QString folderOf(const QString &file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

// What the user knows the data of a file of the set the data upkeep holds by (the
// table, its memo file, its index); empty for any other file.
QString dataOf(const QString &file)
{
    const QString name = QFileInfo(file).fileName().toLower();
    if (name == QLatin1String("prayers.dbf") || name == QLatin1String("prayers.dbt") || name == QLatin1String("prname.ntx"))
        return QStringLiteral("prayers");
    if (name == QLatin1String("layout.dbf") || name == QLatin1String("layout.dbt"))
        return QStringLiteral("card layouts");
    if (name == QLatin1String("formats.dbf"))
        return QStringLiteral("sheet formats");
    return QString();
}

// That another workstation holds the file, without a full stop.
QString inUseSentence(const QString &file)
{
    const QString data = dataOf(file);
    if (data.isEmpty())
        return QStringLiteral("The data file %1 is in use on another workstation just now").arg(QFileInfo(file).fileName());
    // Only the data upkeep holds these to itself, and only while it works on them. A
    // reindex works on the prayers alone: the card layouts and the sheet formats are held
    // by a restore.
    const QString upkeep = data == QLatin1String("prayers") ? QStringLiteral("a reindex or a restore") : QStringLiteral("a restore");
    return QStringLiteral("The %1 are in use on another workstation just now, most likely by %2 of the data files there")
        .arg(data, upkeep);
}

} // namespace

TableFault tableFault(const platform::ERROR &e)
{
    if (e.GENCODE == platform::EG_CORRUPTION)
        return TableFault::Damaged;
    if (e.GENCODE == platform::EG_READONLY)
        return TableFault::ReadOnly;
    const bool fileStep = e.GENCODE == platform::EG_OPEN || e.GENCODE == platform::EG_CREATE || e.GENCODE == platform::EG_WRITE;
    if (fileStep && e.OSCODE == kAccessDenied)
        return TableFault::ReadOnly;
    // A disk or network share that failed or went away: no other workstation's doing,
    // and nothing the error handler could mend. An open or a read of it did not get as
    // far as writing anything, and must not be told as a write that failed.
    if (platform::db::osCodeIsLostMedium(e.OSCODE)) {
        if (e.GENCODE == platform::EG_OPEN || e.GENCODE == platform::EG_READ)
            return TableFault::Unreachable;
        if (fileStep)
            return TableFault::NotWritten;
    }
    // An open that another workstation refuses is no fault here: the error handler
    // lets it through as a network error for the caller to test.
    if (e.GENCODE != platform::EG_WRITE && e.GENCODE != platform::EG_CREATE && e.GENCODE != platform::EG_APPENDLOCK
        && e.GENCODE != platform::EG_LOCK)
        return TableFault::None;
    if (e.OSCODE == kDiskFull || e.OSCODE == kQuotaExceeded)
        return TableFault::DiskFull;
    if (e.GENCODE == platform::EG_APPENDLOCK || e.OSCODE == platform::OS_SHARING_VIOLATION
        || e.OSCODE == platform::OS_LOCK_VIOLATION)
        return TableFault::InUse;
    return TableFault::NotWritten;
}

TableFaultScope::TableFaultScope(Taking taking)
    : loopLevel_(currentLoopLevel()), hook_(platform::errorBlockHook(), [this, taking](platform::ERROR &e) -> platform::Value {
          const bool taken = tableFault(e) != TableFault::None
                             || (taking == Taking::EveryFileFailure && !e.FILENAME.isEmpty() && !e.isSharingConflict());
          if (taken && currentLoopLevel() == loopLevel_) {
              fault_ = e;
              throw e;
          }
          const platform::ErrorBlock &previous = hook_.previous();
          if (!previous)
              throw e; // no block before this one: errors went to the code that met them
          return previous(e);
      })
{
}

QString tableFaultCaption(TableFault fault)
{
    switch (fault) {
    case TableFault::Damaged: return QStringLiteral("Damaged data file");
    case TableFault::ReadOnly: return QStringLiteral("Read-only data folder");
    case TableFault::DiskFull: return QStringLiteral("Disk full");
    case TableFault::InUse: return QStringLiteral("Data file in use");
    case TableFault::NotWritten: return QStringLiteral("Data file not written");
    case TableFault::Unreachable: return QStringLiteral("Data file not read");
    case TableFault::None: break;
    }
    return QString();
}

QString readOnlyText(const QString &file, const QString &consequence)
{
    return QStringLiteral("The data folder %1 is read-only, so %2.\n\n"
                          "Cards and prayers can still be opened and looked at. To change them, ask whoever looks "
                          "after this computer to let you change the files in that folder.")
        .arg(folderOf(file), consequence);
}

QString tableFaultReason(const platform::ERROR &e)
{
    const QString name = QFileInfo(e.FILENAME).fileName();
    switch (tableFault(e)) {
    case TableFault::ReadOnly:
        return QStringLiteral("The data folder %1 is read-only.").arg(folderOf(e.FILENAME));
    case TableFault::DiskFull:
        return QStringLiteral("There is no room left on the disk of the data folder %1.").arg(folderOf(e.FILENAME));
    case TableFault::InUse:
        return QStringLiteral("Another workstation is writing to the file %1 just now.").arg(name);
    case TableFault::Damaged:
        if (e.SUBCODE == platform::db::kSubcodeFilesApart)
            return QStringLiteral("The file %1 is older than its table and no longer belongs with it (%2).")
                .arg(name, e.DESCRIPTION.trimmed());
        return QStringLiteral("The file %1 is damaged (%2).").arg(name, e.DESCRIPTION.trimmed());
    case TableFault::Unreachable:
        return QStringLiteral("The file %1 could not be opened or read: %2.").arg(name, whatWentWrong(e));
    case TableFault::NotWritten:
    case TableFault::None:
        break;
    }
    if (e.isSharingConflict())
        return dataOf(e.FILENAME).isEmpty() ? QStringLiteral("Another workstation is using the file %1.").arg(name)
                                            : inUseSentence(e.FILENAME) + QLatin1Char('.');
    return e.DESCRIPTION.trimmed().isEmpty() ? platform::ErrString(e.GENCODE) : e.DESCRIPTION.trimmed();
}

QString tableFaultText(const platform::ERROR &e, const QString &consequence)
{
    const QFileInfo file(e.FILENAME);
    const QString fileName = file.fileName().isEmpty() ? QStringLiteral("(unknown)") : file.fileName();
    switch (tableFault(e)) {
    case TableFault::ReadOnly:
        return readOnlyText(e.FILENAME, consequence);
    case TableFault::DiskFull:
        return QStringLiteral("There is no room left on the disk of the data folder %1, so %2.\n\n"
                              "Make room on that disk (move or delete files you no longer need), then try again.")
            .arg(folderOf(e.FILENAME), consequence);
    case TableFault::InUse:
        return QStringLiteral("Another workstation is writing to the data file %1 just now, so %2.\n\n"
                              "Try again in a moment.")
            .arg(fileName, consequence);
    case TableFault::NotWritten: {
        QString text = QStringLiteral("The data file %1 could not be written, so %2.\n\nFolder: %3")
                           .arg(fileName, consequence, folderOf(e.FILENAME));
        return text + QStringLiteral("\nWhat went wrong: %1").arg(whatWentWrong(e));
    }
    case TableFault::Unreachable: {
        QString text = QStringLiteral("The data file %1 could not be opened or read, so %2.\n\nFolder: %3")
                           .arg(fileName, consequence, folderOf(e.FILENAME));
        return text + QStringLiteral("\nWhat went wrong: %1\n\nNothing has been changed. Check that the disk or network "
                                     "folder is there again, then try again.")
                          .arg(whatWentWrong(e));
    }
    case TableFault::Damaged:
    case TableFault::None:
        break;
    }
    // The prayers' title index is made again from the prayers; everything else comes
    // back from a backup.
    const QString repair = file.fileName().compare(QLatin1String("prname.ntx"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("To repair it, choose Utilities > Reindex Prayers Database.")
                               : QStringLiteral("To repair it, choose Utilities > Restore and bring back your latest "
                                                "backup of the data files.");
    // One file of the set older than the others is whole in itself: what is wrong is that
    // it no longer goes with the table, and writing into it would give one record's text
    // or key to another.
    const bool apart = e.SUBCODE == platform::db::kSubcodeFilesApart;
    const bool index = file.suffix().compare(QLatin1String("ntx"), Qt::CaseInsensitive) == 0;
    const QString table = index ? (dataOf(e.FILENAME) == QLatin1String("prayers") ? QStringLiteral("its table prayers.dbf")
                                                                                   : QStringLiteral("its table"))
                                : QStringLiteral("its table %1.dbf").arg(file.completeBaseName());
    QString text = apart
        ? QStringLiteral("The data file %1 is older than %2 and no longer belongs with it (a copy of it from an "
                         "earlier time was put back alone, maybe), so %3.\n\nNothing has been changed. %4\n")
              .arg(fileName, table, consequence,
                   index ? repair
                         : QStringLiteral("To put the files back together, choose Utilities > Restore and bring back "
                                          "your latest backup of the data files."))
        : QStringLiteral("The data file %1 is damaged, so %2.\n\nThe file has not been changed. %3\n")
              .arg(fileName, consequence, repair);
    if (!e.FILENAME.isEmpty())
        text += QStringLiteral("\nFolder: %1").arg(folderOf(e.FILENAME));
    if (!e.DESCRIPTION.isEmpty())
        text += QStringLiteral("\nWhat is wrong: %1").arg(e.DESCRIPTION);
    return text.trimmed();
}

void warnTableTrouble(QWidget *owner, const platform::ERROR &error, const QString &caption,
                      const QString &consequence, const QString &lead)
{
    if (const TableFault fault = tableFault(error); fault != TableFault::None) {
        platform::WARNINGBOX(owner, tableFaultCaption(fault), tableFaultText(error, consequence)).SHOW();
        return;
    }
    if (error.isSharingConflict()) {
        platform::WARNINGBOX(owner, tableFaultCaption(TableFault::InUse), inUseText(error.FILENAME, consequence)).SHOW();
        return;
    }
    const QString description = error.DESCRIPTION.trimmed();
    QString text = description.isEmpty() ? platform::ErrString(error.GENCODE) : description;
    if (!error.FILENAME.isEmpty())
        text += QStringLiteral("\n") + error.FILENAME;
    if (!lead.isEmpty())
        text = lead + QStringLiteral("\n") + text;
    platform::WARNINGBOX(owner, caption, text).SHOW();
}

InUseWatch::InUseWatch() { platform::NetErr(false); }

bool InUseWatch::refused(const platform::db::DBSERVER &server) const
{
    // The flag also tells of an index file refused after the table opened, which the
    // server's status no longer shows once it has moved to its first record.
    return platform::NetErr() || (server.STATUS() && server.STATUS()->isSharingConflict());
}

platform::ERROR InUseWatch::failure(const platform::db::DBSERVER &server) const
{
    if (server.STATUS() && server.STATUS()->isSharingConflict())
        return *server.STATUS();
    return platform::makeError(QStringLiteral("DBSERVER"), platform::EG_OPEN, QStringLiteral("OPEN"),
                               QStringLiteral("File is in use by another"), server.fileName(),
                               platform::OS_SHARING_VIOLATION, true, true);
}

QString inUseText(const QString &file, const QString &consequence)
{
    return QStringLiteral("%1, so %2.\n\nTry again in a moment.").arg(inUseSentence(file), consequence);
}

QString listInUseNote() { return QStringLiteral("(in use on another workstation)"); }

void showListInUse(QListWidget &list)
{
    list.clear();
    auto *note = new QListWidgetItem(listInUseNote());
    note->setFlags(Qt::NoItemFlags);
    list.addItem(note);
    list.setCurrentItem(nullptr);
    list.setEnabled(false);
}

QString unstorableCaption() { return QStringLiteral("Characters cannot be saved"); }

QString unstorableText(const QString &characters, const QString &what)
{
    // One by one, so that a word or a letter with combining marks cannot hide which
    // characters they are.
    QStringList each;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        QString c(characters.at(i));
        if (characters.at(i).isHighSurrogate() && i + 1 < characters.size())
            c += characters.at(++i);
        each << c;
    }
    // On a line of their own: written into a sentence, right-to-left letters would take
    // the words beside them along.
    return QStringLiteral("The data files cannot store these characters of %1:\n\n%2\n\n"
                          "Please replace them or leave them out.")
        .arg(what, each.join(QLatin1Char(' ')));
}

bool storableText(QWidget *owner, const QString &text, const QString &what)
{
    const QString lost = platform::notInCp1252(text);
    if (lost.isEmpty())
        return true;
    platform::WARNINGBOX(owner, unstorableCaption(), unstorableText(lost, what)).SHOW();
    return false;
}

} // namespace data
