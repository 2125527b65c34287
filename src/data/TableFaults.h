#pragma once
// Data files that are damaged, that the user may only read, or that cannot take a write
// (a full disk, another workstation writing, the system refusing it). Such a failure
// cannot be defaulted, so the error handler could offer nothing for it but ending the
// program; the command that met it can stop cleanly instead, leave every file as it was,
// keep what the user typed and say what has happened and what the user can do. A
// TableFaultScope hands these failures to the command; the texts below word them.
#include "platform/runtime/Error.h"

#include <QString>

#include <optional>

class QListWidget;
class QWidget;

namespace platform::db {
class DBSERVER;
}

namespace data {

enum class TableFault {
    None,
    Damaged,  // a table, memo or index file is not as it must be (EG_CORRUPTION)
    ReadOnly, // a write refused on a table open read-only, or the system refused access
    DiskFull, // no room left on the disk (or in the user's quota) for a write
    InUse,    // another workstation kept the file from being written
    NotWritten, // any other failure to write or create a data file
    Unreachable, // the disk or network share failed or went away as a file was opened or read
};

TableFault tableFault(const platform::ERROR &error);

// While a scope stands, a data file fault of the kinds above met by code running in the
// event loop the scope was made in is thrown to that code as its platform::ERROR,
// instead of going to the error block. Every other error goes to the error block as
// before, and so does every error raised inside a nested event loop (a modal dialog
// the command opened, whose own handlers answer for themselves): an exception must not
// cross an event loop. The block in place before comes back when the scope goes.
class TableFaultScope
{
public:
    enum class Taking {
        KnownFaults, // the kinds above
        // Besides them, every other failure on a data file that another workstation does
        // not cause: a file gone from the folder, one the engine refused as it met it, a
        // journal of an upkeep that cannot be used. For a window that has the user's
        // work open and opens or reads tables while it is: it must say which file failed
        // and go on, where the error handler could only offer to end the program. A
        // file another workstation holds still goes to the error block, which answers it
        // silently for the caller's in-use watch.
        EveryFileFailure,
    };
    explicit TableFaultScope(Taking taking = Taking::KnownFaults);

    // The last fault handed on, also when code in between took it as a plain failure.
    const platform::ERROR *fault() const { return fault_ ? &*fault_ : nullptr; }

private:
    int loopLevel_ = 0;
    std::optional<platform::ERROR> fault_;
    platform::ScopedHook<platform::ErrorBlock> hook_;
};

// The message for a fault. consequence says what could not be done, to follow "so"
// ("this card cannot be opened"). A damaged file is named with its folder and the way
// to repair it (Utilities > Restore; Utilities > Reindex Prayers Database for the
// prayers' index); a read-only one names the data folder; a full disk names the folder
// whose disk needs room; a file in use says to try again; a file the disk or share
// could not give names it, its folder and what the system said; any other write
// failure names the file and what the system said.
QString tableFaultCaption(TableFault fault);
QString tableFaultText(const platform::ERROR &error, const QString &consequence);
// Why a table operation failed, in one or two sentences for a message of the caller's
// own: the fault kinds above in plain words (the data folder read-only, the disk full,
// the file in use at another workstation, damaged), else the error's own description.
QString tableFaultReason(const platform::ERROR &error);
// The read-only message for a table found open read-only before anything was tried.
QString readOnlyText(const QString &file, const QString &consequence);

// Tells the user of a failed table operation in a warning box over owner: a damaged or
// read-only file as above, a table another workstation holds with inUseText; any other
// failure under caption with its description (or
// the text of its code) and its file, after lead on a line of its own when one is
// given.
void warnTableTrouble(QWidget *owner, const platform::ERROR &error, const QString &caption,
                      const QString &consequence, const QString &lead = QString());

// Another workstation's data upkeep (its reindex, restore or start-up) holds the tables it
// works on to itself, and an open meanwhile is refused. The error handler answers that
// refusal silently: the server stays closed (or open without its index) and the runtime's
// network-error flag is set, for the caller to test. Every caller of a data server makes
// a watch before the open and asks it afterwards, so that the user hears of it, and no
// empty list is shown and no save dropped as if the table had nothing or took it:
//
//     data::InUseWatch watch;
//     data::VLPRAYERS server;
//     if (watch.refused(server))
//         data::warnTableTrouble(owner, watch.failure(server), caption, consequence);
class InUseWatch
{
public:
    InUseWatch(); // clears the flag: only this open counts
    InUseWatch(const InUseWatch &) = delete;
    InUseWatch &operator=(const InUseWatch &) = delete;

    // Whether another workstation refused the server's table, or an index file of it,
    // since the watch was made.
    bool refused(const platform::db::DBSERVER &server) const;
    // The refusal to report: the server's own failure, or one naming its table.
    platform::ERROR failure(const platform::db::DBSERVER &server) const;
};

// The message for a table another workstation holds (an open refused as a sharing
// conflict): which of the user's data it is, in the words the user knows it by (the
// prayers, the card layouts, the sheet formats; another file by its name), that it is in
// use on another workstation, for the three tables most likely by the data upkeep there
// (a reindex or a restore for the prayers, a restore for the others: a reindex touches
// the prayers alone), then "so" consequence, and to try again in a moment.
// warnTableTrouble shows it.
QString inUseText(const QString &file, const QString &consequence);
// A list of a table's entries that could not be read because another workstation holds
// the table: greyed, with a note in place of entries, so that it never reads as an empty
// table. Filling it again (clear, add) and enabling it gives it back.
void showListInUse(QListWidget &list);
// The note it shows.
QString listInUseNote();

// The tables hold their text in Windows-1252; a character beyond it would be written as
// "?", and then found again as any other name of that length. Whether text can be
// written as it is: when it cannot, a warning box over owner names the characters of
// what ("the layout name", "the text") that cannot be stored, and false is returned, so
// the caller writes nothing and compares nothing. Every text the user types for a
// table goes through here.
bool storableText(QWidget *owner, const QString &text, const QString &what);
// The caption and message of that warning, for the characters found.
QString unstorableCaption();
QString unstorableText(const QString &characters, const QString &what);

} // namespace data
