// The shell's command rows: what each menu item, key and web page of the shell runs.
// Where a row shows (its id, caption, description, help context and key) comes from the
// menu layouts and key lists of ShellMenu.cpp, so a command is named in one place.
#include "shell/ShellWindow.h"
#include "shell/WebPages.h"
#include "shell/upkeep/RecentSelections.h"

#include <tuple>

namespace shell {

using platform::gui::Command;

namespace {

// A row described by the menu item that runs it: the shell's own menu first, the second
// menu's texts for the commands only it has (that menu is never shown, so its ids are
// not the rows' ids).
Command describedRow(const QString &name, std::function<void()> handler)
{
    Command row;
    row.name = name;
    row.handler = std::move(handler);
    const MenuEntry *entry = platform::gui::findMenuEntry(standardShellMenuEntries(), name);
    if (entry)
        row.id = entry->id;
    else
        entry = platform::gui::findMenuEntry(emptyShellMenuEntries(), name);
    if (entry) {
        row.label = QString::fromLatin1(entry->caption);
        row.description = QString::fromLatin1(entry->description);
        row.helpContext = QString::fromLatin1(entry->helpContext);
    }
    for (const ACCELERATOR::Key &key : standardShellKeys()) {
        if (row.id != 0 && key.id == row.id)
            row.key = key.key;
    }
    return row;
}

} // namespace

void STANDARDSHELLWINDOW::buildCommandTable()
{
    const auto add = [this](const char *name, std::function<void()> handler) -> Command & {
        return commands_.add(describedRow(QString::fromLatin1(name), std::move(handler)));
    };
    add("OPENVELLORAS4", [this] { OPENVELLORAS4(); });
    add("OPENVELLORAS6", [this] { OPENVELLORAS6(); });
    add("OPENVELLORAS8A", [this] { OPENVELLORAS8A(); });
    add("OPENVELLORAS8", [this] { OPENVELLORAS8(); });
    for (int n = 1; n <= int(std::tuple_size_v<upkeep::RecentList>); ++n) {
        // The captions are the selections'; the menu rebuild gives them to the items.
        Command &row = commands_.add(upkeep::recentCommand(n), [this, n] { openRecentItem(n); });
        row.id = upkeep::kRecentItemBase + n;
    }
    add("FILEEXIT", [this] { FILEEXIT(); });

    add("SYSTEMSET", [this] { SYSTEMSET(); });
    add("OPENIMAGES", [this] { OPENIMAGES(); });
    add("OPENPRAYERSEDIT", [this] { OPENPRAYERSEDIT(); });
    add("OPENPRINTPRAYERS", [this] { OPENPRINTPRAYERS(); });
    add("SAVEDATAFILES", [this] { SAVEDATAFILES(); });
    add("GETDATAFILES", [this] { GETDATAFILES(); });
    add("REINDEXFILES", [this] { REINDEXFILES(); });
    add("OPENREFCAL", [this] { OPENREFCAL(); });
    add("VIEWIMAGES", [this] { VIEWIMAGES(); });

    add("HELPCONTENTS", [this] { HELPCONTENTS(); });
    add("MAINQUICKHELP", [this] { MAINQUICKHELP(); });
    add("HELPINDEX", [this] { HELPINDEX(); });
    add("HELPUSINGHELP", [this] { HELPUSINGHELP(); });
    // The toolbar's quick help, for a window that has none of its own.
    add("OPENQUICKHELP", [this] { OPENQUICKHELP(); }).id = IDT_OPENQUICKHELP;
    Command &f1 = add("QUICKHELPKEY", [this] { QUICKHELPKEY(); });
    f1.id = IDM_QUICKHELPKEY;
    f1.label = QStringLiteral("Quick Help");
    f1.key = QKeySequence(Qt::Key_F1);
    Command &close = add("CLOSECHILDKEY", [this] { closeActiveChild(); });
    close.id = IDM_CLOSECHILDKEY;
    close.label = QStringLiteral("Close");
    close.key = QKeySequence(Qt::CTRL | Qt::Key_F4);
    for (const WebPage &page : webPages()) {
        const QString command = QString::fromLatin1(page.command);
        add(page.command, [this, command] { openWebPageOf(command); });
    }

    add("FILEOPEN", [this] { FILEOPEN(); });
    add("FILEPRINTERSETUP", [this] { FILEPRINTERSETUP(); });
    add("WINDOWCASCADE", [this] { WINDOWCASCADE(); });
    add("WINDOWICON", [this] { WINDOWICON(); });
    add("WINDOWTILE", [this] { WINDOWTILE(); });
}

} // namespace shell
