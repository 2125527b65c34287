/*
 * Keeps commands in a vector that is searched from front to back by name, ignoring case, and runs
 * or queries them. Adding, running and the state queries go through the same name lookup. The free
 * functions ask an object's own table first and turn to the platform's lookup only when that table
 * has no such row.
 */
#include "platform/gui/CommandTable.h"

#include "platform/runtime/Commands.h"

#include <QObject>

#include <algorithm>

namespace platform::gui {

Command &CommandTable::add(Command row)
{
    if (Command *existing = find(row.name)) {
        *existing = std::move(row);
        return *existing;
    }
    // Appending may move the rows, so references and pointers handed out earlier do not outlast
    // it.
    rows_.push_back(std::move(row));
    return rows_.back();
}

Command &CommandTable::add(const QString &name, std::function<void()> handler)
{
    Command row;
    row.name = name;
    row.handler = std::move(handler);
    return add(std::move(row));
}

Command *CommandTable::find(const QString &name)
{
    // An empty name matches nothing, so add appends each unnamed row instead of replacing an
    // earlier one.
    if (name.isEmpty())
        return nullptr;
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&name](const Command &row) {
        return row.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == rows_.end() ? nullptr : &*it;
}

// The cast selects the non-const overload, which changes nothing; without it this would call
// itself.
const Command *CommandTable::find(const QString &name) const { return const_cast<CommandTable *>(this)->find(name); }

const Command *CommandTable::findId(int id) const
{
    if (id == 0)
        return nullptr;
    const auto it = std::find_if(rows_.begin(), rows_.end(), [id](const Command &row) { return row.id == id; });
    return it == rows_.end() ? nullptr : &*it;
}

bool CommandTable::run(const QString &name) const
{
    const Command *row = find(name);
    if (!row || !row->handler || (row->enabled && !row->enabled()))
        return false;
    // The handler may change the table (a window rebuilding its rows): run a copy.
    const std::function<void()> handler = row->handler;
    handler();
    return true;
}

bool CommandTable::isEnabled(const QString &name) const
{
    const Command *row = find(name);
    return row && (!row->enabled || row->enabled());
}

bool CommandTable::isChecked(const QString &name) const
{
    const Command *row = find(name);
    return row && row->checked && row->checked();
}

const CommandTable *commandTableOf(const QObject *object)
{
    // CommandSource is no QObject, so this is a cross-cast at run time; a null object gives
    // nullptr.
    const auto *source = dynamic_cast<const CommandSource *>(object);
    return source ? &source->commandTable() : nullptr;
}

bool hasCommand(const QObject *target, const QString &name)
{
    if (const CommandTable *table = commandTableOf(target); table && table->contains(name))
        return true;
    return platform::hasCommand(target, name);
}

bool runCommand(QObject *target, const QString &name)
{
    if (const CommandTable *table = commandTableOf(target); table && table->contains(name))
        return table->run(name);
    return platform::runCommand(target, name);
}

} // namespace platform::gui
