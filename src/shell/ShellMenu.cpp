/*
 * Holds two menu layouts and two key lists as constant tables, and the constructors that turn them
 * into menu objects. A layout is a flat list in which a submenu entry opens a level and an end
 * entry closes it, so nesting depends on row order alone. Ids tie the parts together: a key row, a
 * menu row and a toolbar button that share an id stand for the same command. The tables are
 * function-local statics, filled on the first call and then shared by reference, so pointers into
 * them stay valid while the program runs.
 */
#include "shell/ShellMenu.h"

#include "objects/ToolbarIds.h"
#include "shell/ToolbarIcons.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace shell {

namespace {

using E = MenuEntry;

} // namespace

// Rows are looked up by their name as well as shown, so a name changed here must change in
// buildCommandTable() too, or that command's row loses its id and texts. The four sheet items must
// keep the order of kSheetItems in SheetPreview.cpp, which places the preview by position: the
// fourth, k = 3, sits at 1 + 17 * 3 = 52 pixels down. The "Alt+F4" in the Exit caption is text;
// its key is a row of standardShellKeys().
const std::vector<MenuEntry> &standardShellMenuEntries()
{
    // The menu resource "StandardShellMenu".
    static const std::vector<MenuEntry> entries = {
        E::submenu(IDM_SELECTION, "FILE", "&Selection", "", "File"),
        E::item(IDM_OPENVELLORAS4, "OPENVELLORAS4", "&4 up, 8 1/2 x 11 (w/ tab)"),
        E::item(IDM_OPENVELLORAS6, "OPENVELLORAS6", "&6 up, 8 1/2 x 11 (w/ tab)"),
        E::item(IDM_OPENVELLORAS8A, "OPENVELLORAS8A", "&8-up, 8 1/2 x 10 (w/o tab)"),
        E::item(IDM_OPENVELLORAS8, "OPENVELLORAS8", "8-up, 8 1/2 x &11 (w/ tab)"),
        E::separator(),
        E::submenu(IDM_RECENT_SELECTIONS, "SELECTION_RECENT_SELECTIONS", "R&ecent Selections"),
        E::item(IDM_RECENT_PLACEHOLDER, "SELECTION_RECENT_SELECTIONS_SELECTIONS", "selections"),
        E::end(),
        E::separator(),
        E::item(IDM_FILEEXIT, "FILEEXIT", "E&xit\tAlt+F4", "End of application", "File_Exit"),
        E::end(),

        E::submenu(IDM_UTILITIES, "WINDOW", "&Utilities", "Arrange child windows"),
        E::item(IDM_SYSTEMSET, "SYSTEMSET", "Pre&ferences"),
        E::item(IDM_OPENIMAGES, "OPENIMAGES", "&Graphics Manager"),
        E::submenu(IDM_PRAYER_MANAGER, "UTILITIES_PRAYER_MANAGER", "&Voveze Zaziviz"),
        E::item(IDM_OPENPRAYERSEDIT, "OPENPRAYERSEDIT", "&View\\Edit Prayers"),
        E::item(IDM_OPENPRINTPRAYERS, "OPENPRINTPRAYERS", "&Print Prayers"),
        E::end(),
        E::item(IDM_SAVEDATAFILES, "SAVEDATAFILES", "&Backup"),
        E::item(IDM_GETDATAFILES, "GETDATAFILES", "&Restore"),
        E::item(IDM_REINDEXFILES, "REINDEXFILES", "Re&index Prayers Database"),
        E::item(IDM_OPENREFCAL, "OPENREFCAL", "&Calendar Reference"),
        E::end(),

        E::submenu(IDM_HELP, "_HELP", "&Help"),
        E::item(IDM_HELPCONTENTS, "HELPCONTENTS", "User &Manual"),
        E::item(IDM_MAINQUICKHELP, "MAINQUICKHELP", "&Quick Help"),
        E::item(IDM_HELPINDEX, "HELPINDEX", "&Index"),
        E::separator(),
        E::item(IDM_WEBFAQS, "WEBFAQS", "&FAQs"),
        E::item(IDM_WEB1, "WEB1", "&Technical Support"),
        E::item(IDM_WEB2, "WEB2", "&Software Updates"),
        E::end(),

        E::item(IDM_HELPABOUT, "HELPABOUT", "&About"),

        E::submenu(IDM_ORDER_PRAYER_CARDS, "_ORDER_PRAYER_CARDS", "&Order Prayer Cards"),
        E::item(IDM_WEB3, "WEB3", "&Blank Prayer Cards"),
        E::item(IDM_WEB5, "WEB5", "&Laminating Pouches"),
        E::item(IDM_WEB4, "WEB4", "Other &Memorial Stationery"),
        E::end(),
    };
    return entries;
}

// An id may have several keys, as IDM_CLOSECHILDKEY does. A command row holds one key, and
// describedRow() lets the last match win, so the order counts if a menu item is given a second
// key.
const std::vector<ACCELERATOR::Key> &standardShellKeys()
{
    // The toolbar's Save and Print, for the window the user is working in; F1 its quick
    // help; Ctrl+F4, and Ctrl+W as other programs have it, close it as its close box
    // does (the shell window registers the keys' commands).
    static const std::vector<ACCELERATOR::Key> keys = {
        {QKeySequence(Qt::ALT | Qt::Key_F4), IDM_FILEEXIT},
        {QKeySequence(Qt::CTRL | Qt::Key_S), objects::IDT_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_P), objects::IDT_PRINTIT},
        {QKeySequence(Qt::Key_F1), IDM_QUICKHELPKEY},
        {QKeySequence(Qt::CTRL | Qt::Key_F4), IDM_CLOSECHILDKEY},
        {QKeySequence(Qt::CTRL | Qt::Key_W), IDM_CLOSECHILDKEY},
    };
    return keys;
}

// FILEEXIT and HELPINDEX are names in both layouts; describedRow() searches the standard one
// first, so these rows serve only names missing there, such as FILEOPEN.
const std::vector<MenuEntry> &emptyShellMenuEntries()
{
    // The menu resource "EmptyShellMenu".
    static const std::vector<MenuEntry> entries = {
        E::submenu(IDM_EMPTY_FILE, "FILE", "&File", "", "File"),
        E::item(IDM_EMPTY_FILEOPEN, "FILEOPEN", "&Open...\tCtrl+O", "Open a file", "File_Open"),
        E::separator(),
        E::item(IDM_EMPTY_FILEPRINTERSETUP, "FILEPRINTERSETUP", "P&rint Setup...", "Setup printer options",
                "File_Printer_Setup"),
        E::separator(),
        E::item(IDM_EMPTY_MAILDLG, "MAILDLG", "&Send...", "Send Mail via MS Exchange"),
        E::separator(),
        E::item(IDM_EMPTY_FILEEXIT, "FILEEXIT", "E&xit\tAlt+F4", "End of application", "File_Exit"),
        E::end(),
        E::submenu(IDM_EMPTY_HELP, "HELP", "&Help"),
        E::item(IDM_EMPTY_HELPINDEX, "HELPINDEX", "&Index\tF1", "Index of help", "Help_Index"),
        E::item(IDM_EMPTY_HELPUSINGHELP, "HELPUSINGHELP", "&Using Help", "How to use help", "Help_UsingHelp"),
        E::separator(),
        E::item(IDM_EMPTY_HELPABOUT, "HELPABOUT", "&About...", "About application"),
        E::end(),
    };
    return entries;
}

// F1 opens the help index here but quick help in the standard list, so the two lists can't be
// merged. describedRow() doesn't read this one, so Ctrl+O isn't put on the FILEOPEN row.
const std::vector<ACCELERATOR::Key> &emptyShellKeys()
{
    static const std::vector<ACCELERATOR::Key> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), IDM_EMPTY_FILEOPEN},
        {QKeySequence(Qt::ALT | Qt::Key_F4), IDM_EMPTY_FILEEXIT},
        {QKeySequence(Qt::Key_F1), IDM_EMPTY_HELPINDEX},
    };
    return keys;
}

STANDARDSHELLMENU_ACCELERATOR::STANDARDSHELLMENU_ACCELERATOR() : ACCELERATOR(standardShellKeys()) {}

EMPTYSHELLMENU_ACCELERATOR::EMPTYSHELLMENU_ACCELERATOR() : ACCELERATOR(emptyShellKeys()) {}

STANDARDSHELLMENU::STANDARDSHELLMENU(QWidget *owner) : MENU(owner)
{
    PREINIT();
    // The entries go in between PREINIT() and POSTINIT(), and the menu takes ownership of its
    // accelerator through the unique_ptr.
    build(standardShellMenuEntries());
    setAccelerator(std::make_unique<STANDARDSHELLMENU_ACCELERATOR>());
    POSTINIT();
}

EMPTYSHELLMENU::EMPTYSHELLMENU(QWidget *owner) : MENU(owner)
{
    PREINIT();
    build(emptyShellMenuEntries());

    // Its toolbar: pictures only, flat.
    struct Button
    {
        int image;
        // The same id as the matching menu entry, so a button and its menu item report one
        // command.
        int id;
        const char *tip;
    };
    static const Button buttons[] = {
        {2, IDM_EMPTY_FILEOPEN, "Open File"},
        {120, IDM_EMPTY_HELPABOUT, "Help"},
    };
    // The bar has no parent widget, so the unique_ptr owns it until setToolBar() takes it over.
    auto bar = std::make_unique<QToolBar>();
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button &b : buttons) {
        const QString tip = QString::fromLatin1(b.tip);
        QAction *action = bar->addAction(stockImage(b.image), tip);
        // Only the picture is drawn, so the tip is where the user can read what the button does.
        action->setToolTip(tip);
        // The id is copied into the lambda, so pressing "Open File" emits commandChosen(32001).
        // With this menu as the context object, the connection ends when the menu is destroyed.
        connect(action, &QAction::triggered, this, [this, id = b.id] { emit commandChosen(id); });
    }
    // After the move, bar is empty, so buttons have to be added before this point.
    setToolBar(std::move(bar));

    setAccelerator(std::make_unique<EMPTYSHELLMENU_ACCELERATOR>());
    POSTINIT();
}

} // namespace shell
