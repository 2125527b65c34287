#include "editor/EditorErrors.h"

#include "data/TableFaults.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

namespace editor {

void warn(QWidget *owner, const QString &caption, const QString &text)
{
    platform::WARNINGBOX box(owner, caption, text);
    box.SHOW();
    box.DESTROY();
}

void reportError(QWidget *owner, const platform::ERROR &error, const QString &caption, const QString &consequence)
{
    data::warnTableTrouble(owner, error, caption, consequence);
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
