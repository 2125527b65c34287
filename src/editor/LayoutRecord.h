#pragma once
// A layout record of layout.dbf as the card editor reads and writes it: slot n in the
// fields OBn (descriptor) and OTn (content), the Save stamp in DSTAMP and TSTAMP, and
// the record lock that guards a record while it is written.
#include "editor/LayoutSlots.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class QWidget;

namespace platform::db {
class DBSERVER;
}

namespace editor {

// "OB7", "OT42": the field names of slot n.
using card::contentField;
using card::descriptorField;

// Reads the 42 descriptors and contents of the server's current record into the
// slots, which get no controls. Image contents (file names) are trimmed. Throws
// platform::ERROR when a field cannot be read (a damaged memo), leaving the slots empty
// or partly read.
void readSlots(platform::db::DBSERVER &server, LayoutSlots &rows);

// Throws platform::ERROR naming the table when it lacks a field the editor writes, so
// that a save fails before it changes anything.
void requireLayoutFields(platform::db::DBSERVER &server);

// The Save stamp of a moment: DSTAMP "yyyymmdd" and TSTAMP "hh:mm:ss" on the 24-hour
// clock, whatever time format the program shows; the two sort as one key.
struct SaveStamp
{
    QString date;
    QString time;
    static SaveStamp of(const QDateTime &moment);
};

// Whether the server stands on a visible record of that layout key (both compared
// trimmed). A lock reads the record afresh: another workstation may have renamed or
// deleted it between the search and the lock.
bool standsOnLayout(platform::db::DBSERVER &server, const QString &format, const QString &name);

// Locks record recno for the server, adding it to the locks the server holds. While
// another server, of this or another workstation, holds it, asks in a box captioned
// "Network lock unattainable" with the given text, Retry and Cancel: Retry tries again,
// Cancel gives up (false). Throws platform::ERROR when the lock fails for another
// reason than a lock held elsewhere.
bool lockWithRetry(platform::db::DBSERVER &server, uint32_t recno, const QString &text, QWidget *owner = nullptr);

} // namespace editor
