#pragma once
// Commands as rows of a table. A window that has menu, toolbar or key commands keeps one
// CommandTable: each row names the command (as menus and buttons register it), says where
// it shows (menu id, label, status-bar description, help context, key) and how it runs and
// shows (handler, enabled, checked). The shell dispatches through the active window's
// table, builds its menu, keys and toolbar from rows, and asks rows for the state of items
// instead of being told it.
//
// A window offers its table by deriving from CommandSource. Objects without a table (the
// class library's owners, which may be anything) still answer by Qt method of that name:
// hasCommand/runCommand below look in the table first and fall back to that.
#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace platform::gui {

struct Command
{
    QString name;          // upper case, as registered: "SAVE", "TEXTLEFT"
    int id = 0;            // the menu or toolbar id; 0: none
    QString label;         // the caption, with its mnemonic
    QString description;   // the status bar's text while the item is highlighted
    QString helpContext;   // the help topic of the item
    QKeySequence key;      // an accelerator key; empty: none
    std::function<void()> handler;
    std::function<bool()> enabled; // empty: always enabled
    std::function<bool()> checked; // empty: never shown pressed or checked
};

class CommandTable
{
public:
    // Adds a row; a row of the same name (names compare without case) is replaced in its
    // place, so a window may override a row its base class put in.
    Command &add(Command row);
    Command &add(const QString &name, std::function<void()> handler);

    // The row of a name (without case) or of an id; nullptr when none.
    const Command *find(const QString &name) const;
    const Command *findId(int id) const;
    Command *find(const QString &name);
    bool contains(const QString &name) const { return find(name) != nullptr; }

    // Runs a row's handler while the row is enabled: a key, a menu item or a button runs
    // only what its window offers now, never what the toolbar shows greyed (a view-only
    // copy's Save). False when there is no row of that name, it has no handler or it is
    // off.
    bool run(const QString &name) const;
    bool isEnabled(const QString &name) const;
    bool isChecked(const QString &name) const;

    const std::vector<Command> &rows() const { return rows_; }
    bool isEmpty() const { return rows_.empty(); }

private:
    std::vector<Command> rows_;
};

// What a window with a command table derives from.
class CommandSource
{
public:
    virtual ~CommandSource() = default;
    virtual const CommandTable &commandTable() const = 0;
};

// The table an object offers, or nullptr.
const CommandTable *commandTableOf(const QObject *object);

// A command of an object: its table's row, else a Qt method of that name without
// arguments (Q_INVOKABLE or slot) for objects that keep no table. runCommand is false
// when nothing ran, a row that is off included; hasCommand still answers true for such a
// row, so a caller does not go on to do the command some other way.
bool hasCommand(const QObject *target, const QString &name);
bool runCommand(QObject *target, const QString &name);

} // namespace platform::gui
