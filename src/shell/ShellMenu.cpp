#include "shell/ShellMenu.h"

#include "objects/ToolbarIds.h"
#include "shell/ToolbarIcons.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using platform::db::HYPERLABEL;

namespace shell {

STANDARDSHELLMENU_ACCELERATOR::STANDARDSHELLMENU_ACCELERATOR()
{
    addKey(QKeySequence(Qt::ALT | Qt::Key_F4), IDM_FILEEXIT);
    // The toolbar's Save and Print, for the window the user is working in; F1 its quick
    // help (the shell window registers the key's command).
    addKey(QKeySequence(Qt::CTRL | Qt::Key_S), objects::IDT_SAVE);
    addKey(QKeySequence(Qt::CTRL | Qt::Key_P), objects::IDT_PRINTIT);
    addKey(QKeySequence(Qt::Key_F1), IDM_QUICKHELPKEY);
}

EMPTYSHELLMENU_ACCELERATOR::EMPTYSHELLMENU_ACCELERATOR()
{
    addKey(QKeySequence(Qt::CTRL | Qt::Key_O), IDM_EMPTY_FILEOPEN);
    addKey(QKeySequence(Qt::ALT | Qt::Key_F4), IDM_EMPTY_FILEEXIT);
    addKey(QKeySequence(Qt::Key_F1), IDM_EMPTY_HELPINDEX);
}

STANDARDSHELLMENU::STANDARDSHELLMENU(QWidget *owner) : MENU(owner)
{
    PREINIT();

    // The menu resource "StandardShellMenu".
    QMenu *selection = addSubmenu(nullptr, IDM_SELECTION, QStringLiteral("&Selection"));
    addItem(selection, IDM_OPENVELLORAS4, QStringLiteral("&4 up, 8 1/2 x 11 (w/ tab)"));
    addItem(selection, IDM_OPENVELLORAS6, QStringLiteral("&6 up, 8 1/2 x 11 (w/ tab)"));
    addItem(selection, IDM_OPENVELLORAS8A, QStringLiteral("&8-up, 8 1/2 x 10 (w/o tab)"));
    addItem(selection, IDM_OPENVELLORAS8, QStringLiteral("8-up, 8 1/2 x &11 (w/ tab)"));
    addSeparator(selection);
    QMenu *recent = addSubmenu(selection, IDM_RECENT_SELECTIONS, QStringLiteral("R&ecent Selections"));
    addItem(recent, IDM_RECENT_PLACEHOLDER, QStringLiteral("selections"));
    addSeparator(selection);
    addItem(selection, IDM_FILEEXIT, QStringLiteral("E&xit\tAlt+F4"));

    QMenu *utilities = addSubmenu(nullptr, IDM_UTILITIES, QStringLiteral("&Utilities"));
    addItem(utilities, IDM_SYSTEMSET, QStringLiteral("Pre&ferences"));
    addItem(utilities, IDM_OPENIMAGES, QStringLiteral("&Graphics Manager"));
    QMenu *prayers = addSubmenu(utilities, IDM_PRAYER_MANAGER, QStringLiteral("&Voveze Zaziviz"));
    addItem(prayers, IDM_OPENPRAYERSEDIT, QStringLiteral("&View\\Edit Prayers"));
    addItem(prayers, IDM_OPENPRINTPRAYERS, QStringLiteral("&Print Prayers"));
    addItem(utilities, IDM_SAVEDATAFILES, QStringLiteral("&Backup"));
    addItem(utilities, IDM_GETDATAFILES, QStringLiteral("&Restore"));
    addItem(utilities, IDM_REINDEXFILES, QStringLiteral("Re&index Prayers Database"));
    addItem(utilities, IDM_OPENREFCAL, QStringLiteral("&Calendar Reference"));

    QMenu *help = addSubmenu(nullptr, IDM_HELP, QStringLiteral("&Help"));
    addItem(help, IDM_HELPCONTENTS, QStringLiteral("User &Manual"));
    addItem(help, IDM_MAINQUICKHELP, QStringLiteral("&Quick Help"));
    addItem(help, IDM_HELPINDEX, QStringLiteral("&Index"));
    addSeparator(help);
    addItem(help, IDM_WEBFAQS, QStringLiteral("&FAQs"));
    addItem(help, IDM_WEB1, QStringLiteral("&Technical Support"));
    addItem(help, IDM_WEB2, QStringLiteral("&Software Updates"));

    addItem(nullptr, IDM_HELPABOUT, QStringLiteral("&About"));

    QMenu *order = addSubmenu(nullptr, IDM_ORDER_PRAYER_CARDS, QStringLiteral("&Order Prayer Cards"));
    addItem(order, IDM_WEB3, QStringLiteral("&Blank Prayer Cards"));
    addItem(order, IDM_WEB5, QStringLiteral("&Laminating Pouches"));
    addItem(order, IDM_WEB4, QStringLiteral("Other &Memorial Stationery"));

    // Registration, in the order the menu was laid out.
    const auto label = [this](int id, const char *name, const QString &description = QString(),
                              const QString &helpContext = QString()) {
        const QAction *action = item(id);
        return HYPERLABEL(QString::fromLatin1(name), action ? action->text() : QString(), description, helpContext);
    };
    REGISTERITEM(IDM_SELECTION, label(IDM_SELECTION, "FILE", QString(), QStringLiteral("File")), nullptr, 0);
    REGISTERITEM(IDM_OPENVELLORAS4, label(IDM_OPENVELLORAS4, "OPENVELLORAS4"));
    REGISTERITEM(IDM_OPENVELLORAS6, label(IDM_OPENVELLORAS6, "OPENVELLORAS6"));
    REGISTERITEM(IDM_OPENVELLORAS8A, label(IDM_OPENVELLORAS8A, "OPENVELLORAS8A"));
    REGISTERITEM(IDM_OPENVELLORAS8, label(IDM_OPENVELLORAS8, "OPENVELLORAS8"));
    REGISTERITEM(IDM_RECENT_SELECTIONS, label(IDM_RECENT_SELECTIONS, "SELECTION_RECENT_SELECTIONS"), submenuAt(nullptr, 0),
                 5);
    REGISTERITEM(IDM_RECENT_PLACEHOLDER, label(IDM_RECENT_PLACEHOLDER, "SELECTION_RECENT_SELECTIONS_SELECTIONS"));
    REGISTERITEM(IDM_FILEEXIT, label(IDM_FILEEXIT, "FILEEXIT", QStringLiteral("End of application"),
                                     QStringLiteral("File_Exit")));
    REGISTERITEM(IDM_UTILITIES, label(IDM_UTILITIES, "WINDOW", QStringLiteral("Arrange child windows")), nullptr, 1);
    REGISTERITEM(IDM_SYSTEMSET, label(IDM_SYSTEMSET, "SYSTEMSET"));
    REGISTERITEM(IDM_OPENIMAGES, label(IDM_OPENIMAGES, "OPENIMAGES"));
    REGISTERITEM(IDM_PRAYER_MANAGER, label(IDM_PRAYER_MANAGER, "UTILITIES_PRAYER_MANAGER"), submenuAt(nullptr, 1), 2);
    REGISTERITEM(IDM_OPENPRAYERSEDIT, label(IDM_OPENPRAYERSEDIT, "OPENPRAYERSEDIT"));
    REGISTERITEM(IDM_OPENPRINTPRAYERS, label(IDM_OPENPRINTPRAYERS, "OPENPRINTPRAYERS"));
    REGISTERITEM(IDM_SAVEDATAFILES, label(IDM_SAVEDATAFILES, "SAVEDATAFILES"));
    REGISTERITEM(IDM_GETDATAFILES, label(IDM_GETDATAFILES, "GETDATAFILES"));
    REGISTERITEM(IDM_REINDEXFILES, label(IDM_REINDEXFILES, "REINDEXFILES"));
    REGISTERITEM(IDM_OPENREFCAL, label(IDM_OPENREFCAL, "OPENREFCAL"));
    REGISTERITEM(IDM_HELP, label(IDM_HELP, "_HELP"), nullptr, 2);
    REGISTERITEM(IDM_HELPCONTENTS, label(IDM_HELPCONTENTS, "HELPCONTENTS"));
    REGISTERITEM(IDM_MAINQUICKHELP, label(IDM_MAINQUICKHELP, "MAINQUICKHELP"));
    REGISTERITEM(IDM_HELPINDEX, label(IDM_HELPINDEX, "HELPINDEX"));
    REGISTERITEM(IDM_WEBFAQS, label(IDM_WEBFAQS, "WEBFAQS"));
    REGISTERITEM(IDM_WEB1, label(IDM_WEB1, "WEB1"));
    REGISTERITEM(IDM_WEB2, label(IDM_WEB2, "WEB2"));
    REGISTERITEM(IDM_HELPABOUT, label(IDM_HELPABOUT, "HELPABOUT"));
    REGISTERITEM(IDM_ORDER_PRAYER_CARDS, label(IDM_ORDER_PRAYER_CARDS, "_ORDER_PRAYER_CARDS"), nullptr, 4);
    REGISTERITEM(IDM_WEB3, label(IDM_WEB3, "WEB3"));
    REGISTERITEM(IDM_WEB5, label(IDM_WEB5, "WEB5"));
    REGISTERITEM(IDM_WEB4, label(IDM_WEB4, "WEB4"));

    setAccelerator(std::make_unique<STANDARDSHELLMENU_ACCELERATOR>());
    POSTINIT();
}

EMPTYSHELLMENU::EMPTYSHELLMENU(QWidget *owner) : MENU(owner)
{
    PREINIT();

    // The menu resource "EmptyShellMenu".
    QMenu *file = addSubmenu(nullptr, IDM_EMPTY_FILE, QStringLiteral("&File"));
    addItem(file, IDM_EMPTY_FILEOPEN, QStringLiteral("&Open...\tCtrl+O"));
    addSeparator(file);
    addItem(file, IDM_EMPTY_FILEPRINTERSETUP, QStringLiteral("P&rint Setup..."));
    addSeparator(file);
    addItem(file, IDM_EMPTY_MAILDLG, QStringLiteral("&Send..."));
    addSeparator(file);
    addItem(file, IDM_EMPTY_FILEEXIT, QStringLiteral("E&xit\tAlt+F4"));
    QMenu *help = addSubmenu(nullptr, IDM_EMPTY_HELP, QStringLiteral("&Help"));
    addItem(help, IDM_EMPTY_HELPINDEX, QStringLiteral("&Index\tF1"));
    addItem(help, IDM_EMPTY_HELPUSINGHELP, QStringLiteral("&Using Help"));
    addSeparator(help);
    addItem(help, IDM_EMPTY_HELPABOUT, QStringLiteral("&About..."));

    const auto label = [this](int id, const char *name, const QString &description = QString(),
                              const QString &helpContext = QString()) {
        const QAction *action = item(id);
        return HYPERLABEL(QString::fromLatin1(name), action ? action->text() : QString(), description, helpContext);
    };
    REGISTERITEM(IDM_EMPTY_FILE, label(IDM_EMPTY_FILE, "FILE", QString(), QStringLiteral("File")), nullptr, 0);
    REGISTERITEM(IDM_EMPTY_FILEOPEN, label(IDM_EMPTY_FILEOPEN, "FILEOPEN", QStringLiteral("Open a file"), QStringLiteral("File_Open")));
    REGISTERITEM(IDM_EMPTY_FILEPRINTERSETUP, label(IDM_EMPTY_FILEPRINTERSETUP, "FILEPRINTERSETUP", QStringLiteral("Setup printer options"),
                              QStringLiteral("File_Printer_Setup")));
    REGISTERITEM(IDM_EMPTY_MAILDLG, label(IDM_EMPTY_MAILDLG, "MAILDLG", QStringLiteral("Send Mail via MS Exchange")));
    REGISTERITEM(IDM_EMPTY_FILEEXIT, label(IDM_EMPTY_FILEEXIT, "FILEEXIT", QStringLiteral("End of application"), QStringLiteral("File_Exit")));
    REGISTERITEM(IDM_EMPTY_HELP, label(IDM_EMPTY_HELP, "HELP"), nullptr, 1);
    REGISTERITEM(IDM_EMPTY_HELPINDEX, label(IDM_EMPTY_HELPINDEX, "HELPINDEX", QStringLiteral("Index of help"), QStringLiteral("Help_Index")));
    REGISTERITEM(IDM_EMPTY_HELPUSINGHELP, label(IDM_EMPTY_HELPUSINGHELP, "HELPUSINGHELP", QStringLiteral("How to use help"),
                              QStringLiteral("Help_UsingHelp")));
    REGISTERITEM(IDM_EMPTY_HELPABOUT, label(IDM_EMPTY_HELPABOUT, "HELPABOUT", QStringLiteral("About application")));

    // Its toolbar: pictures only, flat.
    auto bar = std::make_unique<QToolBar>();
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto button = [this, &bar](int image, int id, const QString &tip) {
        QAction *action = bar->addAction(stockImage(image), tip);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, [this, id] { emit commandChosen(id); });
    };
    button(2, IDM_EMPTY_FILEOPEN, QStringLiteral("Open File"));
    button(120, IDM_EMPTY_HELPABOUT, QStringLiteral("Help"));
    setToolBar(std::move(bar));

    setAccelerator(std::make_unique<EMPTYSHELLMENU_ACCELERATOR>());
    POSTINIT();
}

} // namespace shell
