#pragma once
// The menu bar of the shell window and its accelerator table, built on the framework's
// menu (platform/gui/Menu.h), which the editor's context menus share.
#include "platform/gui/Menu.h"

namespace shell {

using platform::gui::ACCELERATOR;
using platform::gui::MENU;
using platform::gui::MenuEntry;

class STANDARDSHELLMENU_ACCELERATOR : public ACCELERATOR
{
public:
    STANDARDSHELLMENU_ACCELERATOR();
};

class EMPTYSHELLMENU_ACCELERATOR : public ACCELERATOR
{
public:
    EMPTYSHELLMENU_ACCELERATOR();
};

// Menu ids of the shell's menu that other parts of the program name.
enum ShellMenuId : int {
    IDM_SELECTION = 28923,
    IDM_OPENVELLORAS4 = 28924,
    IDM_OPENVELLORAS6 = 28925,
    IDM_OPENVELLORAS8A = 28926,
    IDM_OPENVELLORAS8 = 28927,
    IDM_RECENT_SELECTIONS = 28929,
    IDM_RECENT_PLACEHOLDER = 28930,
    IDM_FILEEXIT = 28932,
    IDM_UTILITIES = 28933,
    IDM_SYSTEMSET = 28934,
    IDM_OPENIMAGES = 28935,
    IDM_PRAYER_MANAGER = 28936,
    IDM_OPENPRAYERSEDIT = 28937,
    IDM_OPENPRINTPRAYERS = 28938,
    IDM_SAVEDATAFILES = 28939,
    IDM_GETDATAFILES = 28940,
    IDM_REINDEXFILES = 28941,
    IDM_OPENREFCAL = 28942,
    IDM_HELP = 28943,
    IDM_HELPCONTENTS = 28944,
    IDM_MAINQUICKHELP = 28945,
    IDM_HELPINDEX = 28946,
    IDM_WEBFAQS = 28948,
    IDM_WEB1 = 28949,
    IDM_WEB2 = 28950,
    IDM_HELPABOUT = 28951,
    IDM_ORDER_PRAYER_CARDS = 28952,
    IDM_WEB3 = 28953,
    IDM_WEB5 = 28954,
    IDM_WEB4 = 28955,
    IDM_RECENT_FIRST = 13001, // 13000 + slot, slots 1 to 5
    IDM_QUICKHELPKEY = 28956, // F1: a key of the accelerator table, no menu item
    IDM_CLOSECHILDKEY = 28957, // Ctrl+F4 and Ctrl+W: keys, no menu item
};

// Menu ids of the second menu, which no window builds.
enum EmptyShellMenuId : int {
    IDM_EMPTY_FILE = 16693,
    IDM_EMPTY_FILEOPEN = 32001,
    IDM_EMPTY_FILEPRINTERSETUP = 16696,
    IDM_EMPTY_MAILDLG = 16698,
    IDM_EMPTY_FILEEXIT = 16700,
    IDM_EMPTY_HELP = 16701,
    IDM_EMPTY_HELPINDEX = 16702,
    IDM_EMPTY_HELPUSINGHELP = 16703,
    IDM_EMPTY_HELPABOUT = 32031,
};

// The layouts of the two menus and their keys: the menus are built from these, and the
// shell's command rows take their ids, captions, descriptions and keys from them.
const std::vector<MenuEntry> &standardShellMenuEntries();
const std::vector<MenuEntry> &emptyShellMenuEntries();
const std::vector<ACCELERATOR::Key> &standardShellKeys();
const std::vector<ACCELERATOR::Key> &emptyShellKeys();

// The menu bar of the shell window.
class STANDARDSHELLMENU : public MENU
{
    Q_OBJECT
public:
    explicit STANDARDSHELLMENU(QWidget *owner = nullptr);
};

// A second menu that no window of the program builds; kept with its toolbar and keys.
class EMPTYSHELLMENU : public MENU
{
    Q_OBJECT
public:
    explicit EMPTYSHELLMENU(QWidget *owner = nullptr);
};

} // namespace shell
