#include "shell/ShellWindow.h"

#include "printing/PrinterSettings.h"
#include "editor/Velloras.h"
#include "images/Kivtwain.h"
#include "objects/FontList.h"
#include "objects/MultiRich.h"
#include "objects/RichEdit20.h"
#include "platform/runtime/Settings.h"
#include "shell/ClassRegistry.h"
#include "shell/HelpAbout.h"
#include "shell/ToolbarIcons.h"
#include "shell/Version.h"
#include "shell/upkeep/RecentSelections.h"
#include "printing/PrinterSetup.h"
#include "tools/RichTextCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QPrinter>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>

using platform::db::HYPERLABEL;

namespace shell {

namespace {

QPointer<STANDARDSHELLWINDOW> &mainShellSlot()
{
    static QPointer<STANDARDSHELLWINDOW> shell;
    return shell;
}

const QString kFormatBand = QStringLiteral("SUBTOOLBAR");

// Shows a text in a box: its list entry when it has one, else as typed text.
void showInBox(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
        // The edit field may still hold text typed since the entry was chosen.
        box->setEditText(box->itemText(index));
    } else {
        box->setEditText(text);
    }
    // Face entries are padded with blanks: show the name from its start.
    if (QLineEdit *edit = box->lineEdit())
        edit->setCursorPosition(0);
}

// What a toolbar shows that the program set: its buttons' pressed and enabled states, the
// boxes' texts and whether they take input, and whether it is shown at all.
struct ShownToolbar
{
    struct Item
    {
        QString band;
        int id;
        bool pressed;
        bool enabled;
    };
    std::vector<Item> items;
    QString face, size;
    bool faceEnabled = true, sizeEnabled = true;
    bool visible = false;
    bool any = false;

    static ShownToolbar of(const MYTOOLBAR *bar, const QComboBox *face, const QComboBox *size)
    {
        ShownToolbar shown;
        if (!bar)
            return shown;
        shown.any = true;
        shown.visible = !bar->isHidden();
        for (const QString &band : {MYTOOLBAR::kMainBand, kFormatBand}) {
            const QToolBar *named = bar->namedToolBar(band);
            for (const QAction *a : named ? named->actions() : QList<QAction *>()) {
                if (!a->isSeparator())
                    shown.items.push_back({band, a->data().toInt(), a->isChecked(), a->isEnabled()});
            }
        }
        if (face) {
            shown.face = face->currentText();
            shown.faceEnabled = face->isEnabled();
        }
        if (size) {
            shown.size = size->currentText();
            shown.sizeEnabled = size->isEnabled();
        }
        return shown;
    }

    void applyTo(MYTOOLBAR &bar, QComboBox &face, QComboBox &size) const
    {
        if (!any)
            return;
        for (const Item &i : items) {
            if (QAction *a = bar.item(i.id, i.band)) {
                a->setChecked(i.pressed);
                a->setEnabled(i.enabled);
            }
        }
        showInBox(&face, this->face);
        showInBox(&size, this->size);
        face.setEnabled(faceEnabled);
        size.setEnabled(sizeEnabled);
        bar.setVisible(visible);
    }
};

} // namespace

platform::Hook<HelpDisplay> &helpDisplayHook()
{
    static platform::Hook<HelpDisplay> hook;
    return hook;
}

STANDARDSHELLWINDOW *mainShell() { return mainShellSlot().data(); }
void setMainShell(STANDARDSHELLWINDOW *shell) { mainShellSlot() = shell; }

// ---------------------------------------------------------------------------------------

ShellStatusBar::ShellStatusBar(QWidget *parent) : QStatusBar(parent)
{
    text_ = new QLabel(this);
    addWidget(text_, 1);
    clock_ = new QLabel(this);
    clock_->hide();
    addPermanentWidget(clock_);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &ShellStatusBar::tick);
}

void ShellStatusBar::setPermanentText(const QString &text) { text_->setText(text); }
QString ShellStatusBar::permanentText() const { return text_->text(); }

void ShellStatusBar::DISPLAYTIME()
{
    clock_->show();
    tick();
    timer_->start();
}

bool ShellStatusBar::showsTime() const { return timer_->isActive(); }

void ShellStatusBar::tick() { clock_->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat)); }

// ---------------------------------------------------------------------------------------

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(QObject *owner) : QMainWindow(nullptr)
{
    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);
    mdi_->viewport()->installEventFilter(this);
    // The toolbar is shared: the window that comes to the front shows its own font.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *frame) {
        if (frame)
            showFontStateOf(childOf(frame));
        refreshToolbarState();
    });
    // The rich-text fields report the format under the caret to the toolbar through us.
    objects::fontStateHostHook().replace(this);
    // The rich-text controls are Qt's own: there is no library to load for them.
    ACHILDWINDOWS.clear();
    platform::SetDeleted(true);

    // The version record of the program's own file: the program is not kept in the data
    // folder, so its own file is read, whose version is compiled in.
    const platform::FILESPEC programFile(programFilePath());
    CVER = READFILEVERSION(&programFile).PRODUCTVERSION;

    statusBar_ = new ShellStatusBar(this);
    setStatusBar(statusBar_);
    statusBar_->DISPLAYTIME();

    buildCommandTable();
    setShellMenu(new STANDARDSHELLMENU(this));
    // "&About" asks for the About box by its class name.
    registerAboutBox();

    helpFile_ = platform::GetDefault() + QStringLiteral("vlhelp.chm");

    setWindowIcon(programIcon());
    setWindowTitle(QStringLiteral("Vellora Pro"));
    CVER = CVER.isEmpty() ? QString() : QStringLiteral(" - (Version ") + CVER + QStringLiteral(")");
    setWindowTitle(QStringLiteral("Vellora Pro") + CVER);

    // The printing device is made when first asked for (PRINTER, printing::sharedPrinter):
    // asking the print system for its default printer can take a while, and most
    // sessions never print.

    // A frame window's usual first place: most of the screen, in the middle of it. Given
    // before the start-up upkeep, whose questions and boxes come before the window first
    // shows: they open over the place it is shown in then.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        QRect first(QPoint(), room.size() * 4 / 5);
        first.moveCenter(room.center());
        resize(first.size());
        move(first.topLeft());
    }

    POSTINIT(owner);
}

STANDARDSHELLWINDOW::~STANDARDSHELLWINDOW()
{
    // The child windows, the toolbar and its boxes go first, while the shell they report
    // to is whole: a card editor holds the shell as its host until its last moment.
    for (QMdiSubWindow *frame : mdi_->subWindowList())
        delete frame;
    delete toolbar_.data();
    delete OFONTSHOW.data();
    if (mainShellSlot() == this)
        mainShellSlot() = nullptr;
    if (objects::fontStateHostHook().get() == this)
        objects::fontStateHostHook().replace(nullptr);
}

QPrinter *STANDARDSHELLWINDOW::PRINTER()
{
    // One printer for the whole program: what the set-up chooses, the print jobs use.
    return &printing::sharedPrinter();
}

// ---- menu -------------------------------------------------------------------------------

void STANDARDSHELLWINDOW::setShellMenu(STANDARDSHELLMENU *menu)
{
    STANDARDSHELLMENU *old = menu_;
    connect(menu, &MENU::commandChosen, this, [this](int id) { dispatchCommandId(id); });
    connect(menu, &MENU::itemHighlighted, this, [this](int id) { MENUSELECT(id); });
    setMenuBar(menu); // takes the old menu off the window and deletes it later
    addActions(menu->acceleratorActions());
    menu_ = menu;
    if (old) {
        // Its actions must not fire any more, even before it is deleted.
        old->disconnect(this);
        for (QAction *action : old->acceleratorActions())
            removeAction(action);
    }
}

void STANDARDSHELLWINDOW::installMenu(const upkeep::RecentList &recent)
{
    auto *menu = new STANDARDSHELLMENU(this);
    registerToolbarCommands(*menu);
    // F1 has no item: its row registers it.
    if (const platform::gui::Command *f1 = commands_.findId(IDM_QUICKHELPKEY))
        menu->REGISTERITEM(f1->id, HYPERLABEL(f1->name, f1->label));
    for (int n = 1; n <= int(recent.size()); ++n) {
        const upkeep::RecentSlot &slot = recent[size_t(n - 1)];
        if (!slot.filled())
            continue;
        const QString caption = upkeep::recentCaption(slot);
        const int id = upkeep::kRecentItemBase + n;
        menu->INSERTITEM(id, caption, IDM_RECENT_PLACEHOLDER);
        menu->REGISTERITEM(id, HYPERLABEL(upkeep::recentCommand(n), caption, caption));
    }
    menu->DELETEITEM(IDM_RECENT_PLACEHOLDER);
    setShellMenu(menu);
}

void STANDARDSHELLWINDOW::setMenuItemEnabled(int id, bool enabled)
{
    if (!menu_)
        return;
    if (enabled)
        menu_->ENABLEITEM(id);
    else
        menu_->DISABLEITEM(id);
}

// ---- toolbar ----------------------------------------------------------------------------

void STANDARDSHELLWINDOW::buildFormatToolbar()
{
    auto *bar = new MYTOOLBAR(this);
    bar->setShell(this);
    connect(bar, &MYTOOLBAR::commandChosen, this, [this](int id) { dispatchCommandId(id); });

    // The buttons of one band, from the toolbar commands' list.
    const auto buttons = [bar](ToolbarCommand::Band which, const QString &band) {
        for (const ToolbarCommand &c : toolbarCommands()) {
            if (c.band != which)
                continue;
            if (c.separatorBefore)
                bar->APPENDSEPARATOR(band);
            const QIcon image = c.picture == ToolbarCommand::Picture::Strip ? stripImage(c.image) : stockImage(c.image);
            bar->APPENDITEM(c.id, image, c.label ? QString::fromLatin1(c.label) : QString(), band, c.buttonId);
            bar->ADDTIPTEXT(c.id, QString::fromLatin1(c.tip), band);
        }
    };
    buttons(ToolbarCommand::Band::Main, QString());
    bar->APPENDSEPARATOR();

    // What the old toolbar shows goes over to the new one: the rebuild (after a save, a
    // rename) changes nothing the user sees.
    const ShownToolbar shown = ShownToolbar::of(toolbar_, O_FACECB, O_SIZECB);
    MYTOOLBAR *old = toolbar_;
    if (old) {
        removeToolBar(old);
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    addToolBar(Qt::TopToolBarArea, bar);
    toolbar_ = bar;

    auto *face = new CBSPECIAL(this, bar, IDC_FACEBOX, QPoint(0, 0), QSize(22, 250), 2, 256);
    O_FACECB = face;
    face->setToolTip(QStringLiteral("Font name"));
    // The toolbar is made again after every save and rename: the installed fonts are
    // asked for once, and the list they gave serves every rebuild after (the font dialog
    // asks afresh each time it opens).
    if (objects::installedFontList().isEmpty())
        objects::_FILLAFONTS();
    face->addItems(objects::installedFontList());
    // No entry is chosen until the font state is shown (SETFONTINFO): the first face of
    // the list is not the text's.
    face->setCurrentIndex(-1);

    auto *size = new CBSPECIALSIZE(this, bar, IDC_SIZEBOX, QPoint(0, 0), QSize(22, 140), 2, 256);
    O_SIZECB = size;
    size->setToolTip(QStringLiteral("Font size"));
    size->addItems(fontSizeList());
    size->setCurrentIndex(-1);

    bar->ADDBAND(QStringLiteral("FNAME"), face, -1, 156, 22, QStringLiteral("Font:"));
    bar->ADDBAND(QStringLiteral("FSIZE"), size, -1, 40, 22, QStringLiteral("size:"));
    bar->UPDATE();

    bar->ADDSUBTOOLBARBAND(kFormatBand, -1, 250, 2304);
    buttons(ToolbarCommand::Band::Format, kFormatBand);
    bar->UPDATE();

    bar->setButtonStyle(1);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->hide();
    shown.applyTo(*bar, *face, *size);
}

// ---- child windows ----------------------------------------------------------------------

QMdiSubWindow *STANDARDSHELLWINDOW::addChildWindow(QWidget *child, bool track)
{
    QMdiSubWindow *frame = mdi_->addSubWindow(child);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (track)
        ACHILDWINDOWS.emplace_back(child);
    return frame;
}

QWidget *STANDARDSHELLWINDOW::childOf(QMdiSubWindow *frame)
{
    if (!frame)
        return nullptr;
    // A card editor is its own frame and carries the commands itself; other children sit
    // in a plain frame around them.
    if (frame->metaObject() != &QMdiSubWindow::staticMetaObject)
        return frame;
    return frame->widget();
}

QWidget *STANDARDSHELLWINDOW::activeChild() const
{
    // The current child stays current while another application has the focus.
    return childOf(mdi_->currentSubWindow());
}

QList<QObject *> STANDARDSHELLWINDOW::childWindows()
{
    QList<QObject *> windows;
    for (const QPointer<QWidget> &w : ACHILDWINDOWS) {
        if (w)
            windows << w.data();
    }
    return windows;
}

bool STANDARDSHELLWINDOW::dataWindowsOpen() { return !mdi_->subWindowList().isEmpty(); }

bool STANDARDSHELLWINDOW::CLOSEALLCHILDREN()
{
    const QList<QMdiSubWindow *> frames = mdi_->subWindowList();
    std::vector<QPointer<QMdiSubWindow>> alive(frames.begin(), frames.end());
    for (const QPointer<QMdiSubWindow> &frame : alive) {
        if (frame && !frame->close())
            return false;
    }
    return true;
}

void STANDARDSHELLWINDOW::purgeChildList()
{
    ACHILDWINDOWS.erase(std::remove_if(ACHILDWINDOWS.begin(), ACHILDWINDOWS.end(),
                                       [](const QPointer<QWidget> &w) { return w.isNull(); }),
                        ACHILDWINDOWS.end());
}

void STANDARDSHELLWINDOW::afterChildLeft()
{
    SETRECENT();
    if (ACHILDWINDOWS.empty() && toolbar_)
        toolbar_->hide();
}

void STANDARDSHELLWINDOW::REMOVECHILD(QObject *child)
{
    const auto it = std::find_if(ACHILDWINDOWS.begin(), ACHILDWINDOWS.end(),
                                 [child](const QPointer<QWidget> &w) { return child && w.data() == child; });
    if (it != ACHILDWINDOWS.end())
        ACHILDWINDOWS.erase(it);
    // A window that went without saying so leaves no empty place behind.
    purgeChildList();
    afterChildLeft();
}

void STANDARDSHELLWINDOW::CLOSEALL()
{
    // A scan delivers its pictures to the window it runs in: none goes before it ends.
    if (images::scanRunning()) {
        QApplication::beep();
        return;
    }
    // Walk a copy: each window leaves the list as it goes (or not, if it was closed
    // already and only waits to be destroyed), and the list must not be walked while it
    // changes.
    const std::vector<QPointer<QWidget>> windows = ACHILDWINDOWS;
    for (const QPointer<QWidget> &w : windows) {
        if (!w)
            continue;
        QWidget *target = w;
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()); frame && frame->widget() == w)
            target = frame;
        delete target;
    }
    purgeChildList();
    afterChildLeft();
}

bool STANDARDSHELLWINDOW::eventFilter(QObject *watched, QEvent *event)
{
    // Each frame brings a window menu whose Close answers Ctrl+F4 and Ctrl+W in the whole
    // shell window: beside the shell's own keys, or with two frames open, the keys would
    // be ambiguous and close nothing. The shell's keys close the window in front; the
    // frames give theirs up before they are first shown, whoever made them.
    if (watched == mdi_->viewport() && event->type() == QEvent::ChildPolished) {
        auto *frame = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child());
        QMenu *menu = frame ? frame->systemMenu() : nullptr;
        const auto closeKey = [](const QKeySequence &key) {
            const std::vector<ACCELERATOR::Key> &keys = standardShellKeys();
            return std::any_of(keys.begin(), keys.end(),
                               [&key](const ACCELERATOR::Key &k) { return k.id == IDM_CLOSECHILDKEY && k.key == key; });
        };
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            const QList<QKeySequence> keys = action->shortcuts();
            if (std::any_of(keys.begin(), keys.end(), closeKey))
                action->setShortcuts({});
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- commands ---------------------------------------------------------------------------

STANDARDSHELLWINDOW::Dispatch STANDARDSHELLWINDOW::createAndShow(const QString &className)
{
    QObject *object = createClass(className, this);
    if (!object)
        return Dispatch::None;
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget)
        widget->setAttribute(Qt::WA_DeleteOnClose);
    if (runCommand(object, QStringLiteral("SHOW")))
        return Dispatch::Class;
    if (auto *dialog = qobject_cast<QDialog *>(object))
        dialog->exec();
    else if (widget)
        widget->show();
    return Dispatch::Class;
}

STANDARDSHELLWINDOW::Dispatch STANDARDSHELLWINDOW::dispatchCommand(const QString &name)
{
    if (name.isEmpty())
        return Dispatch::None;
    QPointer<STANDARDSHELLWINDOW> self(this);
    const Dispatch ran = runByRule(name);
    // The command may have changed what the active window can do, or which window is
    // active: the toolbar shows it. The shell may be gone (Exit).
    if (ran != Dispatch::None && self)
        refreshToolbarState();
    return ran;
}

STANDARDSHELLWINDOW::Dispatch STANDARDSHELLWINDOW::runByRule(const QString &name)
{
    // A child's table answers first; a child without one, by its Qt method of the name.
    // A child's row that is off runs nothing: the shell does not do it in its stead.
    if (QWidget *child = activeChild(); child && hasCommand(child, name)) {
        runCommand(child, name);
        return Dispatch::Child;
    }
    if (runCommand(this, name))
        return Dispatch::Shell;
    if (classExists(name))
        return createAndShow(name);
    return Dispatch::None;
}

STANDARDSHELLWINDOW::Dispatch STANDARDSHELLWINDOW::dispatchCommandId(int id)
{
    const auto rowName = [id](const platform::gui::CommandTable *table) {
        const platform::gui::Command *row = table ? table->findId(id) : nullptr;
        return row ? row->name : QString();
    };
    QString name = rowName(platform::gui::commandTableOf(activeChild()));
    if (name.isEmpty())
        name = rowName(&commands_);
    // What only the menu knows: the toolbar commands of a child that keeps no table.
    if (name.isEmpty() && menu_)
        name = menu_->hyperLabel(id).name();
    return dispatchCommand(name);
}

bool STANDARDSHELLWINDOW::closeChildrenForExit()
{
    // While a scan runs its window must stay, and with it the program: the exit is
    // called off now and carried out once the scan has ended. Before any child is
    // asked, so none closes for an exit that does not happen yet.
    if (images::scanRunning()) {
        QApplication::beep();
        exitAfterScan();
        return false;
    }
    LQUITING = true;
    if (CLOSEALLCHILDREN())
        return true;
    // A child stayed open: its work is not lost, and the program goes on as before.
    LQUITING = false;
    return false;
}

void STANDARDSHELLWINDOW::exitAfterScan()
{
    if (exitAfterScan_)
        return;
    exitAfterScan_ = true;
    QPointer<STANDARDSHELLWINDOW> self(this);
    images::whenNoScanRuns([self] {
        // From the event loop, once the scan's own calls have returned.
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                self->exitAfterScan_ = false;
                self->FILEEXIT();
            });
    });
}

void STANDARDSHELLWINDOW::FILEEXIT()
{
    if (ending_ || ended_)
        return;
    if (!closeChildrenForExit())
        return;
    ENDWINDOW();
}

void STANDARDSHELLWINDOW::ENDWINDOW()
{
    if (ended_)
        return;
    ending_ = true;
    close();
    if (!ended_) {
        // A window never shown gets no close event to end on.
        ended_ = true;
        emit ended();
    }
}

void STANDARDSHELLWINDOW::closeEvent(QCloseEvent *event) { CLOSE(event); }

void STANDARDSHELLWINDOW::CLOSE(QCloseEvent *event)
{
    if (!ending_) {
        // The close box, the window menu or the desktop's Alt+F4: the same as Exit.
        if (!closeChildrenForExit()) {
            event->ignore();
            return;
        }
        ending_ = true;
    }
    QMainWindow::closeEvent(event);
    event->accept();
    if (!ended_) {
        ended_ = true;
        emit ended();
    }
}

void STANDARDSHELLWINDOW::FILEPRINTERSETUP() { printing::openPrinterSetup(this, *PRINTER()); }

void STANDARDSHELLWINDOW::HELPABOUTDIALOG() { createAndShow(QStringLiteral("HELPABOUT")); }

void STANDARDSHELLWINDOW::WINDOWCASCADE() { mdi_->cascadeSubWindows(); }

// Minimised children line up along the bottom of the area by themselves.
void STANDARDSHELLWINDOW::WINDOWICON() {}

void STANDARDSHELLWINDOW::WINDOWTILE() { mdi_->tileSubWindows(); }

// ---- font state ------------------------------------------------------------------------

void STANDARDSHELLWINDOW::showFontInBoxes()
{
    // The size as its number, however large: the box is wide enough for any valid size.
    if (O_SIZECB)
        showInBox(O_SIZECB, fontState_.NPTS > 0 ? QString::number(fontState_.NPTS) : QString());
    if (O_FACECB) {
        const QString face = fontState_.SFACE.trimmed();
        showInBox(O_FACECB, face.isEmpty() ? QString() : face.leftJustified(objects::kFontNameWidth, QLatin1Char(' ')));
    }
}

void STANDARDSHELLWINDOW::SETFONTINFO()
{
    showFontInBoxes();
    refreshToolbarState();
}

void STANDARDSHELLWINDOW::SETALIGNMENT() { refreshToolbarState(); }

bool STANDARDSHELLWINDOW::fontStatePresses(int id) const
{
    switch (id) {
    case IDT_FONTBOLD:
        return fontState_.LBOLD;
    case IDT_FONTITALIC:
        return fontState_.LITALIC;
    case IDT_FONTUNDERLINE:
        return fontState_.LUNDERLINE;
    case IDT_TEXTLEFT:
        return tools::shownAlignment(fontState_) == objects::kAlignLeft;
    case IDT_TEXTRIGHT:
        return tools::shownAlignment(fontState_) == objects::kAlignRight;
    case IDT_TEXTCENTER:
        return tools::shownAlignment(fontState_) == objects::kAlignCentre;
    case IDT_TEXTJUSTIFY:
        return tools::shownAlignment(fontState_) == objects::kAlignJustify;
    default:
        return false;
    }
}

void STANDARDSHELLWINDOW::refreshToolbarState()
{
    if (!toolbar_)
        return;
    // A child that keeps no command table switches no item: its items are left as they
    // are, as they are with no child at all (the toolbar is hidden then).
    const platform::gui::CommandTable *table = platform::gui::commandTableOf(activeChild());
    for (const ToolbarCommand &c : toolbarCommands()) {
        if (c.band == ToolbarCommand::Band::None)
            continue;
        const QString band = c.band == ToolbarCommand::Band::Format ? kFormatBand : QString();
        if (!toolbar_->item(c.id, band))
            continue;
        // The row the button would run, by the dispatch rule: the child's, else the
        // shell's (the quick help). An item neither has a row for does nothing: it is off.
        const platform::gui::Command *row = table ? table->findId(c.id) : nullptr;
        if (table) {
            const platform::gui::Command *runs = row ? row : commands_.findId(c.id);
            if (runs && (!runs->enabled || runs->enabled()))
                toolbar_->ENABLEITEM(c.id, band);
            else
                toolbar_->DISABLEITEM(c.id, band);
        }
        // The font and alignment buttons show the text under the caret unless the
        // window's row says otherwise.
        const bool pressed = row && row->checked ? row->checked() : fontStatePresses(c.id);
        if (pressed)
            toolbar_->PRESSITEM(c.id, band);
        else
            toolbar_->UNPRESSITEM(c.id, band);
    }
}

void STANDARDSHELLWINDOW::commandStateChanged() { refreshToolbarState(); }

void STANDARDSHELLWINDOW::showFontStateOf(QWidget *window)
{
    // Only the windows the toolbar formats have a font state: a card editor and the
    // prayer manager, each with its selected control.
    if (!window || window->metaObject()->indexOfProperty("OSELEDIT") < 0)
        return;
    // The text the window is editing: the field with the focus, else its selected one,
    // else a card's first text field; its format where the caret is.
    auto *field = qobject_cast<objects::MULTIRICH *>(window->focusWidget());
    if (field && !window->isAncestorOf(field))
        field = nullptr;
    if (!field)
        field = qobject_cast<objects::MULTIRICH *>(window->property("OSELEDIT").value<QObject *>());
    if (auto *card = qobject_cast<editor::VELLORAS *>(window)) {
        // Outside text mode the fields are not shown (the preview draws them itself):
        // the card's first text field all the same.
        for (int n = 1; !field && n <= editor::LayoutSlots::kCount; ++n) {
            if (const objects::ObjectControl *c = card->ALAYOUT()[n].control())
                field = qobject_cast<objects::MULTIRICH *>(c->widget());
        }
    }
    if (field) {
        field->FORMATNOTIFY();
        return;
    }
    // A window without a text field has no font to show: the boxes and buttons must not
    // go on showing another window's.
    reportFontState(objects::FontState());
}

void STANDARDSHELLWINDOW::CHECKFONT(int code)
{
    QWidget *active = OACTIVE;
    if (!active)
        return;
    const QMetaObject *meta = active->metaObject();
    const int withCode = meta->indexOfMethod("RTFSETFONT(QObject*,int)");
    const int withoutCode = meta->indexOfMethod("RTFSETFONT(QObject*)");
    if (withCode < 0 && withoutCode < 0)
        return;
    auto *selected = qobject_cast<objects::RICHEDIT20 *>(active->property("OSELEDIT").value<QObject *>());
    if (!selected)
        return;
    // The card editor applies the one attribute the code names; the prayer manager takes
    // no code and applies the whole state.
    if (withCode >= 0 && (code != 0 || withoutCode < 0))
        meta->method(withCode).invoke(active, Qt::DirectConnection, Q_ARG(QObject *, selected), Q_ARG(int, code));
    else
        meta->method(withoutCode).invoke(active, Qt::DirectConnection, Q_ARG(QObject *, selected));
}

void STANDARDSHELLWINDOW::FONTSHOW(QPoint point, const QString &face, int points)
{
    if (!OFONTSHOW)
        OFONTSHOW = new FONTSAMPLE(this);
    OFONTSHOW->move(point);
    OFONTSHOW->FONTSET(face.trimmed(), points);
    OFONTSHOW->show();
    OFONTSHOW->raise();
}

// ---- what the card editors ask of the shell --------------------------------------------

editor::EditorHost::RecentSelection STANDARDSHELLWINDOW::recentSelection(int n) const
{
    const upkeep::RecentList &recent = upkeep::recentSelections();
    if (n < 1 || n > int(recent.size()))
        return {QStringLiteral(" "), QStringLiteral(" ")};
    const upkeep::RecentSlot &slot = recent[size_t(n - 1)];
    return {slot.foid, slot.lode};
}

void STANDARDSHELLWINDOW::showToolbar()
{
    if (toolbar_)
        toolbar_->show();
}

namespace {

// The band of the toolbar that carries the item: the main band, or the formatting band
// with the alignment and font-style buttons.
QString bandOf(const MYTOOLBAR &bar, int id) { return bar.item(id) ? QString() : kFormatBand; }

} // namespace

bool STANDARDSHELLWINDOW::isToolbarItemEnabled(int id) const
{
    return !toolbar_ || toolbar_->isItemEnabled(id, bandOf(*toolbar_, id));
}

void STANDARDSHELLWINDOW::setFontBoxesEnabled(bool enabled)
{
    if (O_FACECB)
        O_FACECB->setEnabled(enabled);
    if (O_SIZECB)
        O_SIZECB->setEnabled(enabled);
}

void STANDARDSHELLWINDOW::setStatusText(const QString &text) { statusBar_->setPermanentText(text); }

void STANDARDSHELLWINDOW::setMessageText(const QString &text) { statusBar_->showMessage(text); }

void STANDARDSHELLWINDOW::reportFontState(const objects::FontState &state)
{
    fontState_ = state;
    SETFONTINFO();
    SETALIGNMENT();
}

void STANDARDSHELLWINDOW::setActiveEditor(editor::VELLORAS *editor) { OACTIVE = editor; }

void STANDARDSHELLWINDOW::REMOVECHILD(editor::VELLORAS *editor) { REMOVECHILD(static_cast<QObject *>(editor)); }

void STANDARDSHELLWINDOW::showHelpTopic(const QString &topic)
{
    if (const HelpDisplay &show = helpDisplayHook().get())
        show(topic);
}

} // namespace shell
