#pragma once
// The main window: a frame with the menu bar, the formatting toolbar and the status bar,
// hosting the card editors, the prayer manager and browse windows as child windows. It
// keeps the list of tracked children, the quitting flag and the shared font state, and
// runs the menu and toolbar commands by name.
//
// Commands are rows of a command table (platform/gui/CommandTable.h), named as the menu
// registers them: the shell's own (commandTable) and the active child window's. A child
// that keeps no table yet is asked for a Qt method of the name instead. For the font
// commands a child offers a property OSELEDIT (the selected object control, a QObject*)
// and a method RTFSETFONT(QObject *control, int code) or RTFSETFONT(QObject *control).
#include "editor/EditorHost.h"
#include "platform/gui/CommandTable.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/Value.h"
#include "objects/FontStateHost.h"
#include "shell/FormatToolbar.h"
#include "shell/ShellMenu.h"
#include "shell/upkeep/ShellAccess.h"

#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QTimer;

namespace shell {

class STANDARDSHELLWINDOW;
class STDDATAWINDOW; // the browse window of a table file (BrowseWindow.h)

// Shows a topic of the program's help. The help window installs itself here; until it
// does, a topic asked for (the editors' quick help) shows nothing rather than an empty
// window.
using HelpDisplay = std::function<void(const QString &topic)>;
platform::Hook<HelpDisplay> &helpDisplayHook();

// The global Main shell: set once by the start routine after the shell was built; empty
// while the shell's construction runs, and again once the shell is gone.
STANDARDSHELLWINDOW *mainShell();
void setMainShell(STANDARDSHELLWINDOW *shell);

// The status bar: a permanent text on the left (the editors' mode line), the menu items'
// descriptions while an item is highlighted, and a clock on the right.
class ShellStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit ShellStatusBar(QWidget *parent = nullptr);
    void setPermanentText(const QString &text);
    QString permanentText() const;
    // Turns on the clock.
    void DISPLAYTIME();
    bool showsTime() const;

private:
    void tick();
    QLabel *text_;
    QLabel *clock_;
    QTimer *timer_;
};

class STANDARDSHELLWINDOW : public QMainWindow,
                            public upkeep::ShellAccess,
                            public editor::EditorHost,
                            public objects::FontStateHost,
                            public platform::gui::CommandSource
{
    Q_OBJECT
    Q_PROPERTY(bool LQUITING MEMBER LQUITING)
    Q_PROPERTY(QObject *OACTIVE READ activeObject WRITE setActiveObject)
    Q_PROPERTY(QString CVER MEMBER CVER)
    Q_PROPERTY(bool L8X10 MEMBER L8X10)

public:
    // The owner is the application object; the shell passes it on to POSTINIT.
    explicit STANDARDSHELLWINDOW(QObject *owner = nullptr);
    ~STANDARDSHELLWINDOW() override;

    // ---- state other windows read and write through the Main shell
    std::vector<QPointer<QWidget>> ACHILDWINDOWS; // tracked child windows, in opening order
    QPointer<QObject> OIMGR;                      // the graphics manager dialog while one exists
    bool LQUITING = false; // TRUE while an exit is under way
    QPointer<CBSPECIAL> O_FACECB;
    QPointer<CBSPECIALSIZE> O_SIZECB;
    // The card editor or prayer manager activated last; empties when that window goes.
    QPointer<QWidget> OACTIVE;
    QString CVER; // the caption's version suffix
    QPointer<FONTSAMPLE> OFONTSHOW;
    bool L8X10 = false;

    QObject *activeObject() const { return OACTIVE.data(); }
    void setActiveObject(QObject *window) { OACTIVE = qobject_cast<QWidget *>(window); }

    // ---- parts of the window
    QPrinter *PRINTER();
    MYTOOLBAR *TOOLBAR() const { return toolbar_; }
    STANDARDSHELLMENU *menu() const { return menu_; }
    ShellStatusBar *STATUSBAR() const { return statusBar_; }
    QMdiArea *mdiArea() const { return mdi_; }
    // The help file the help display is bound to.
    QString helpFile() const { return helpFile_; }

    // ---- child windows
    // Shows a child window inside the shell; a tracked child joins ACHILDWINDOWS.
    QMdiSubWindow *addChildWindow(QWidget *child, bool track);
    // The child window that has the focus among the shell's children, or nullptr.
    QWidget *activeChild() const;
    // The child window a frame of the shell's area holds: a card editor is its own frame.
    static QWidget *childOf(QMdiSubWindow *frame);
    // Asks every child window to close. Stops at the first that refuses (an editor whose
    // save question was cancelled, or one that is printing or scanning) and returns false.
    bool CLOSEALLCHILDREN();
    Q_INVOKABLE void REMOVECHILD(QObject *child);
    // Ends every child window without asking; none while a scan runs.
    Q_INVOKABLE void CLOSEALL();

    // ---- the command rule
    enum class Dispatch { None, Child, Shell, Class };
    // Runs a command: the active child's row of that name (or its Qt method, for a child
    // without a table), else the shell's row, else creates and shows a new instance of
    // the class of that name.
    Dispatch dispatchCommand(const QString &name);
    // The command of a menu, accelerator or toolbar id: the active child's row with that
    // id, else the shell's, else the name the menu registered for it.
    Dispatch dispatchCommandId(int id);
    // The shell's own commands: one row for each menu item, key and web page it runs.
    const platform::gui::CommandTable &commandTable() const override { return commands_; }

    // ---- closing
    // Closes every child window (each may ask to save, or refuse) and ends the program.
    // Asked for while a scan runs, it is carried out once the scan has ended.
    void FILEEXIT();
    // Ends the window, and with it the message loop.
    void ENDWINDOW();
    bool hasEnded() const { return ended_; }

    // ---- small commands
    void FILEPRINTERSETUP();
    Q_INVOKABLE void HELPABOUTDIALOG();
    void WINDOWCASCADE();
    void WINDOWICON();
    void WINDOWTILE();

    // ---- font state and toolbar
    Q_INVOKABLE void SETFONTINFO() override;
    // The face and size of the font state in the two boxes (SETFONTINFO's first half);
    // a state never shown yet (no face, no size) leaves them empty.
    void showFontInBoxes();
    // Shows the font state of a child window that has become the active one: the format
    // at the caret of the text it edits, or nothing in the boxes when it has no text.
    void showFontStateOf(QWidget *window);
    Q_INVOKABLE void SETALIGNMENT() override;
    // A child window's commands may show otherwise now (its mode, its selection, a
    // dialog it holds open): the toolbar is set again from the active child's rows.
    void commandStateChanged();
    // Code: 1 face, 2 size, 3 colour, 4 bold, 5 italic, 6 underline; 0 for none.
    Q_INVOKABLE void CHECKFONT(int code = 0);
    // Shows the font sample with its upper-left corner at the point (shell coordinates).
    Q_INVOKABLE void FONTSHOW(QPoint point, const QString &face, int points);

    // ---- the menu and toolbar rebuild: a new menu with the toolbar commands and an item
    // for each filled recent slot, installed in place of the old one; then a new toolbar,
    // left hidden. The old menu and toolbar go once the current event is done with them
    // (a rebuild may run from inside one of their own commands).
    void installMenu(const upkeep::RecentList &recent) override;
    void buildFormatToolbar();

    // ---- what the data upkeep needs of the shell
    QWidget *ownerWindow() override { return this; }
    void setMenuItemEnabled(int id, bool enabled) override;
    QList<QObject *> childWindows() override;
    // Every child window of the shell is a card editor, the prayer manager or a browse
    // window, each holding a table open.
    bool dataWindowsOpen() override;

    // ---- commands of windows and dialogs that other parts of the program provide
    void SYSTEMSET();
    void OPENIMAGES();
    void OPENPRAYERSEDIT();
    void OPENPRINTPRAYERS();
    void OPENREFCAL();
    void OPENQUICKHELP();
    void MAINQUICKHELP();
    // F1, a command of the key alone: the quick help of the card or prayer window the
    // user works in (OPENQUICKHELP); with none open, the shell's own (MAINQUICKHELP).
    void QUICKHELPKEY();
    // Ctrl+F4 and Ctrl+W, commands of the keys alone: close the window in front as its
    // close box does, so an editor asks about its changes and offers its picker again.
    void closeActiveChild();
    void HELPCONTENTS();
    void HELPINDEX();
    void HELPUSINGHELP();
    void VIEWIMAGES();
    // The web page of a command of the web-page table (WEBFAQS, WEB1 .. WEB11) in the
    // user's browser; a page that does not open says so, with its address.
    void openWebPageOf(const QString &command);
    void FILEOPEN();
    // A menu item is highlighted (the sheet preview of the selection items).
    void MENUSELECT(int id);

    // ---- browse windows of table files (BrowseWindow.cpp): dropped files open each in a
    // browse window of its own (the shell itself takes no drops: DROP is the way in for
    // whoever hands it files); a table opens read-only unless asked otherwise. A file
    // that is not a table, or that does not open, is refused with a message and no window.
    void DROP(const QStringList &files);
    STDDATAWINDOW *DOOPENFILE(const QString &fileName, bool readOnly = true);
    STDDATAWINDOW *NEWDATAWINDOW(const QString &fileName, bool readOnly = true);
    void OURDATAWINDOW(const platform::Value &unused1 = platform::Value(), const platform::Value &unused2 = platform::Value());

    // ---- the data upkeep and recent selections (ShellUpkeepHooks.cpp)
    void POSTINIT(QObject *owner);
    Q_INVOKABLE void GETLAST5() override;
    Q_INVOKABLE void SETRECENT();
    void OPENVELLORAS4(const QString &key = QString()) override;
    void OPENVELLORAS6(const QString &key = QString()) override;
    void OPENVELLORAS8(const QString &key = QString()) override;
    void OPENVELLORAS8A(const QString &key = QString()) override;
    // Opens the card of Recent selection n (1 to 5): OPENITEM1 .. OPENITEM5.
    void openRecentItem(int n);
    void OPENITEM1() { openRecentItem(1); }
    void OPENITEM2() { openRecentItem(2); }
    void OPENITEM3() { openRecentItem(3); }
    void OPENITEM4() { openRecentItem(4); }
    void OPENITEM5() { openRecentItem(5); }
    bool ISCHILDOPEN(const QString &formatFamily);
    bool CHILDFOUND(const QString &className);
    void SAVEDATAFILES();
    void GETDATAFILES();
    void REINDEXFILES();

    // ---- what a card editor needs of its shell (the rest of EditorHost is above)
    RecentSelection recentSelection(int n) const override;
    void showToolbar() override;
    // Whether a toolbar item shows enabled now.
    bool isToolbarItemEnabled(int id) const;
    void commandStateChanged(const platform::gui::CommandTable &) override { commandStateChanged(); }
    void setStatusText(const QString &text) override;
    void setMessageText(const QString &text) override;
    void setFontBoxesEnabled(bool enabled) override;
    void setActiveEditor(editor::VELLORAS *editor) override;
    // The font state (SFACE, NPTS, LBOLD, ... NALIGN) the toolbar shows.
    objects::FontState &fontState() override { return fontState_; }
    const objects::FontState &fontState() const { return fontState_; }
    // What the rich-text field under the caret reports, shown on the toolbar.
    void reportFontState(const objects::FontState &state) override;
    void REMOVECHILD(editor::VELLORAS *editor) override;
    bool isQuitting() const override { return LQUITING; }
    // Hands the topic to the help display (helpDisplayHook).
    void showHelpTopic(const QString &topic) override;

signals:
    // The window has ended: the message loop may stop.
    void ended();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Takes the close keys off every frame the area shows (see closeActiveChild).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // No menu of toolbars on a right click: the toolbar is shown and hidden by the
    // windows that use it, not by the user.
    QMenu *createPopupMenu() override { return nullptr; }
    void CLOSE(QCloseEvent *event);

    QPointer<QWidget> OTSIZE; // the sheet preview popup

private:
    // FILEEXIT's first steps: quitting, then every child closes; on a refusal the exit
    // is called off.
    bool closeChildrenForExit();
    // An exit asked for while a scan runs: FILEEXIT once no scan runs any more (once,
    // however often it was asked for).
    void exitAfterScan();
    bool exitAfterScan_ = false;
    void purgeChildList();
    void afterChildLeft();
    void setShellMenu(STANDARDSHELLMENU *menu);
    Dispatch createAndShow(const QString &className);
    Dispatch runByRule(const QString &name);
    // Sets every toolbar button's enabled and pressed state from the command rows with
    // the button's id: the active child's, else the shell's own (enabled(), checked()).
    void refreshToolbarState();
    // What the font state presses: the style buttons and the alignment of the text.
    bool fontStatePresses(int id) const;
    void buildCommandTable();

    QMdiArea *mdi_ = nullptr;
    QPointer<STANDARDSHELLMENU> menu_;
    QPointer<MYTOOLBAR> toolbar_;
    ShellStatusBar *statusBar_ = nullptr;
    QString helpFile_;
    objects::FontState fontState_;
    platform::gui::CommandTable commands_;
    bool ending_ = false;
    bool ended_ = false;
};

} // namespace shell
