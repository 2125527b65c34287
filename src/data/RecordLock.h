#pragma once
// Waiting for a record lock another server holds, with the user deciding how long.
#include <QString>

#include <cstdint>

class QWidget;

namespace platform::db {
class DBSERVER;
}

namespace data {

// Locks record recno for the server, adding it to the locks the server holds. While
// another server, of this or another workstation, holds it, asks in a box captioned
// "Network lock unattainable" with the given text, Retry and Cancel: Retry tries again,
// Cancel gives up (false). Throws platform::ERROR when the lock fails for another
// reason than a lock held elsewhere.
bool lockWithRetry(platform::db::DBSERVER &server, uint32_t recno, const QString &text, QWidget *owner = nullptr);

} // namespace data
