#pragma once
// Cards kept in the layout table: one record per layout, found by its format and name,
// slot n in the fields OBn (descriptor) and OTn (content), the Save stamp in DSTAMP and
// TSTAMP. The store works through a layout server its caller owns and keeps open (the
// card editor holds its record lock through it for as long as the card is open); what
// to ask the user when a lock is held elsewhere is the caller's business.
#include "card/Card.h"
#include "platform/runtime/Error.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform::db {
class DBSERVER;
}

namespace data {

class LAYOUTS;

// The Save stamp of a moment: DSTAMP "yyyymmdd" and TSTAMP "hh:mm:ss" on the 24-hour
// clock, whatever time format the program shows; the two sort as one key.
struct SaveStamp
{
    QString date;
    QString time;
    static SaveStamp of(const QDateTime &moment);
};

// Throws platform::ERROR naming the table when it lacks a field a save writes, so that
// a save fails before it changes anything.
void requireLayoutFields(platform::db::DBSERVER &server);

// Whether the server stands on a visible record of that layout key (both compared
// trimmed). A lock reads the record afresh: another workstation may have renamed or
// deleted it between the search and the lock.
bool standsOnLayout(platform::db::DBSERVER &server, const QString &format, const QString &name);

class LayoutStore
{
public:
    explicit LayoutStore(LAYOUTS &server) : server_(server) {}

    LAYOUTS &server() const { return server_; }

    // From the top, the record of that format and layout name: true when the server now
    // stands on it, false at end of file when there is none. Throws platform::ERROR when
    // the search failed: that is no proof the layout is gone.
    bool locate(const QString &format, const QString &name);
    bool standsOn(const QString &format, const QString &name) const;

    // The card of the record the server stands on: its format (FOID, trimmed) and its 42
    // slots, a picture's file name trimmed; the size is the format's business and stays
    // unset. All or nothing: when a field cannot be read (a damaged memo) no card comes
    // back, the error is thrown.
    card::Card load();

    // Throws platform::ERROR naming the table when it lacks a field save() writes.
    void requireFields() const;

    // Gives the record the server stands on, a new one, the card's key: the format and
    // the layout name as LODE holds it. In the server's buffer only, as save() writes.
    void setKey(const QString &format, const QString &name);

    // Writes the card into the record the server stands on, which the caller holds
    // locked: every slot (a blank one clears its fields), the Save stamp of the moment,
    // then the record whole. A table that lacks a field is refused before anything
    // changes; a failure on the way drops the change from the buffer (a half-made record
    // would be written when the server next moves or closes) and is thrown as
    // platform::ERROR: the record is then as it was. A failure once the record took the
    // card (the commit's stamp of the table's header, the disk's flush) is no such
    // failure: the record, read afresh, holds the card and the save is made, though it
    // may not have reached the disk yet; that failure is returned. Nothing when all
    // went well.
    std::optional<platform::ERROR> save(const card::Card &card, const QDateTime &moment = QDateTime::currentDateTime());

private:
    // Whether record recno, read afresh, holds what save() writes: the key as the
    // server's buffer had it, the stamp and every slot, in the files still under their
    // names. Stands the server on that record.
    bool recordHolds(uint32_t recno, const QString &format, const QString &name, const card::Card &card,
                     const SaveStamp &stamp);

    LAYOUTS &server_;
};

} // namespace data
