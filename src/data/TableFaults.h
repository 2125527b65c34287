#pragma once
// Data files that are damaged, or that the user may only read. Such a failure cannot be
// defaulted, so the error handler could offer nothing for it but ending the program;
// the command that met it can stop cleanly instead, leave every file as it was and say
// what has happened and what the user can do. A TableFaultScope hands these failures to
// the command; the texts below word them.
#include "platform/runtime/Error.h"

#include <QString>

#include <optional>

class QWidget;

namespace data {

enum class TableFault {
    None,
    Damaged,  // a table, memo or index file is not as it must be (EG_CORRUPTION)
    ReadOnly, // a write refused on a table open read-only, or the system refused access
};

TableFault tableFault(const platform::ERROR &error);

// While a scope stands, a damaged or read-only data file met by code running in the
// event loop the scope was made in is thrown to that code as its platform::ERROR,
// instead of going to the error block. Every other error goes to the error block as
// before, and so does every error raised inside a nested event loop (a modal dialog
// the command opened, whose own handlers answer for themselves): an exception must not
// cross an event loop. The block in place before comes back when the scope goes.
class TableFaultScope
{
public:
    TableFaultScope();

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
// prayers' index); a read-only one names the data folder.
QString tableFaultCaption(TableFault fault);
QString tableFaultText(const platform::ERROR &error, const QString &consequence);
// The read-only message for a table found open read-only before anything was tried.
QString readOnlyText(const QString &file, const QString &consequence);

// Tells the user of a failed table operation in a warning box over owner: a damaged or
// read-only file as above; any other failure under caption with its description (or
// the text of its code) and its file, after lead on a line of its own when one is
// given.
void warnTableTrouble(QWidget *owner, const platform::ERROR &error, const QString &caption,
                      const QString &consequence, const QString &lead = QString());

} // namespace data
