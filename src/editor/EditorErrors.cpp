#include "editor/EditorErrors.h"

#include "data/TableFaults.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

#include <QDir>
#include <QFileInfo>

namespace editor {

void warn(QWidget *owner, const QString &caption, const QString &text)
{
    platform::WARNINGBOX box(owner, caption, text);
    box.SHOW();
    box.DESTROY();
}

namespace {

// A data file that failed in a way of its own: gone from the folder, or refused by the
// check for another workstation's unfinished upkeep. Named with its folder and what the
// system or the check said, and what the user was doing.
QString fileFailureText(const platform::ERROR &error, const QString &consequence)
{
    const QFileInfo file(error.FILENAME);
    QString why;
    if (error.OSCODE && platform::db::osCodeKnown(error.OSCODE))
        why = platform::db::osCodeText(error.OSCODE);
    else
        why = error.DESCRIPTION.trimmed().isEmpty() ? platform::ErrString(error.GENCODE) : error.DESCRIPTION.trimmed();
    return QStringLiteral("The data file %1 could not be used, so %2.\n\nFolder: %3\nWhat went wrong: %4\n\n"
                          "Put right what went wrong, then try again.")
        .arg(file.fileName(), consequence, QDir::toNativeSeparators(file.absolutePath()), why);
}

} // namespace

ErrorMessage errorMessage(const platform::ERROR &error, const QString &caption, const QString &consequence)
{
    if (const data::TableFault fault = data::tableFault(error); fault != data::TableFault::None)
        return {data::tableFaultCaption(fault), data::tableFaultText(error, consequence)};
    if (error.isSharingConflict())
        return {data::tableFaultCaption(data::TableFault::InUse), data::inUseText(error.FILENAME, consequence)};
    if (!error.FILENAME.isEmpty())
        return {caption, fileFailureText(error, consequence)};
    const QString description = error.DESCRIPTION.trimmed();
    return {caption, description.isEmpty() ? platform::ErrString(error.GENCODE) : description};
}

void reportError(QWidget *owner, const platform::ERROR &error, const QString &caption, const QString &consequence)
{
    const ErrorMessage message = errorMessage(error, caption, consequence);
    warn(owner, message.caption, message.text);
}

void requireOpen(const platform::db::DBSERVER &server)
{
    if (server.isOpen())
        return;
    if (server.STATUS())
        throw *server.STATUS();
    throw platform::makeError(QStringLiteral("VELLORAS"), platform::EG_OPEN, QStringLiteral("OPEN"),
                              QStringLiteral("The table did not open"), server.fileName());
}

bool refuseReadOnly(QWidget *owner, platform::db::DBSERVER &server, const QString &caption, const QString &consequence)
{
    if (!server.isOpen() || !server.area().table().isReadOnly())
        return false;
    warn(owner, caption, data::readOnlyText(server.fileName(), consequence));
    return true;
}

} // namespace editor
