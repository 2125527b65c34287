#include "data/RecordLock.h"

#include "platform/db/DbServer.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

using platform::db::DBSERVER;

namespace data {

bool lockWithRetry(DBSERVER &server, uint32_t recno, const QString &text, QWidget *owner)
{
    for (;;) {
        if (server.RLOCK(recno))
            return true;
        // A defaulted failure is no refusal: the user cannot wait it away.
        if (server.STATUS())
            throw *server.STATUS();
        platform::TEXTBOX box(owner, QStringLiteral("Network lock unattainable"), text,
                              platform::MB_RETRYCANCEL | platform::MB_ICONQUESTION);
        const int reply = box.SHOW();
        box.DESTROY();
        if (reply != platform::BOXREPLYRETRY)
            return false;
    }
}

} // namespace data
