#include "data/TableFaults.h"

#include "platform/runtime/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace data {

namespace {

constexpr uint32_t kAccessDenied = 5; // the OS code of EACCES, EPERM and EROFS

int currentLoopLevel() { return QThread::currentThread()->loopLevel(); }

QString folderOf(const QString &file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absolutePath());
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
    return TableFault::None;
}

TableFaultScope::TableFaultScope()
    : loopLevel_(currentLoopLevel()), hook_(platform::errorBlockHook(), [this](platform::ERROR &e) -> platform::Value {
          if (tableFault(e) != TableFault::None && currentLoopLevel() == loopLevel_) {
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

QString tableFaultText(const platform::ERROR &e, const QString &consequence)
{
    if (tableFault(e) == TableFault::ReadOnly)
        return readOnlyText(e.FILENAME, consequence);
    const QFileInfo file(e.FILENAME);
    // The prayers' title index is made again from the prayers; everything else comes
    // back from a backup.
    const QString repair = file.fileName().compare(QLatin1String("prname.ntx"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("To repair it, choose Utilities > Reindex Prayers Database.")
                               : QStringLiteral("To repair it, choose Utilities > Restore and bring back your latest "
                                                "backup of the data files.");
    QString text = QStringLiteral("The data file %1 is damaged, so %2.\n\nThe file has not been changed. %3\n")
                       .arg(file.fileName().isEmpty() ? QStringLiteral("(unknown)") : file.fileName(), consequence, repair);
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
    const QString description = error.DESCRIPTION.trimmed();
    QString text = description.isEmpty() ? platform::ErrString(error.GENCODE) : description;
    if (!error.FILENAME.isEmpty())
        text += QStringLiteral("\n") + error.FILENAME;
    if (!lead.isEmpty())
        text = lead + QStringLiteral("\n") + text;
    platform::WARNINGBOX(owner, caption, text).SHOW();
}

} // namespace data
