/*
 * Builds three fixed-size questions and reports each answer as a dialog result code. Each
 * constructor sets up the window with frame(), places its text and buttons in dialog units, and
 * hands every button the same click function; a click then brings the button's name to that
 * dialog's BUTTONCLICK, which either ends the dialog with done() or leaves it open. Escape or the
 * close box ends it through QDialog's own reject, with result 0, so 0 must keep meaning that
 * nothing was agreed to. The folder and help functions ask a process-wide hook first, so an
 * installed function runs in place of the usual window.
 */
#include "shell/upkeep/UpkeepDialogs.h"

#include "platform/runtime/MessageBox.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace shell {

namespace upkeep {

platform::Hook<FolderDialog> &folderDialogHook()
{
    // Made on the first call, so the hook can be reached from another file's static
    // initialisation; everyone who installs or reads it shares this one object.
    static platform::Hook<FolderDialog> hook;
    return hook;
}

QString chooseFolder(QWidget *owner, const QString &prompt, const QString &startFolder)
{
    // An empty std::function tests false, which is how an unset hook falls through to the standard
    // dialog.
    if (const FolderDialog &d = folderDialogHook().get())
        return d(owner, prompt, startFolder);
    return QFileDialog::getExistingDirectory(owner, prompt, startFolder, QFileDialog::ShowDirsOnly);
}

platform::Hook<QuickHelpViewer> &quickHelpViewerHook()
{
    static platform::Hook<QuickHelpViewer> hook;
    return hook;
}

void showQuickHelp(QWidget *owner, const QString &file, const QString &caption)
{
    if (const QuickHelpViewer &v = quickHelpViewerHook().get())
        v(owner, file, caption);
}

} // namespace upkeep

namespace {

// Dialog units of "MS Shell Dlg" 8 point: a quarter of the average character width
// across, an eighth of the character height down (6 by 13 pixels at 96 dots per inch).
QRect dlu(int x, int y, int w, int h) { return QRect(x * 6 / 4, y * 13 / 8, w * 6 / 4, h * 13 / 8); }

// Must run before the window is shown: in Qt, setting window flags hides a window that is already
// visible.
void frame(QDialog *d, int w, int h)
{
    d->setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    d->setModal(true);
    // Integer division rounds down: SETFILES asks for 333 by 99 units and gets 333 * 6 / 4 = 499
    // by 99 * 13 / 8 = 160 pixels.
    d->setFixedSize(dlu(0, 0, w, h).size());
    // The list replaces the default flags, so a button not named here, such as minimise or
    // maximise, is not asked for.
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint);
}

// The dialog is the label's parent and deletes it. No layout manages the label, so text that wraps
// to more lines than the rectangle holds is cut off; a longer wording needs a taller rectangle.
QLabel *fixedText(QDialog *d, const char *name, const QString &text, const QRect &r, Qt::Alignment align)
{
    auto *l = new QLabel(text, d);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    l->setAlignment(align | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// A push button of a dialog; creation order makes the tab order, and it is no default
// button unless the dialog makes it one. A click reaches the dialog's handler with the
// control's name.
QPushButton *pushButton(QDialog *d, const char *name, const QString &text, const QRect &r,
                        const std::function<void(const QString &)> &click)
{
    auto *b = new QPushButton(text, d);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    // Qt makes a push button inside a dialog auto-default, which lets Enter press it. That is
    // switched off here, and enterAnswers() switches it on again for the dialogs that want it.
    b->setAutoDefault(false);
    b->setDefault(false);
    // The lambda keeps its own copies of the name and of the click function: the function passed
    // in is a local of the dialog's constructor and is gone by the time anyone clicks. With the
    // dialog as context, the connection ends when the dialog does.
    const QString control = QLatin1String(name);
    QObject::connect(b, &QPushButton::clicked, d, [click, control] { click(control); });
    return b;
}

// The backup and restore questions answer Enter with the button that has the focus, as
// a question of the desktop does: the cautious answer first, which takes the focus when
// the dialog opens, and whichever button the user moved to with Tab after that.
void enterAnswers(QPushButton *first, std::initializer_list<QPushButton *> buttons)
{
    // Auto-default on every button lets the default move with the focus; without it the default
    // would stay on the first button even after Tab.
    for (QPushButton *b : buttons)
        b->setAutoDefault(true);
    first->setDefault(true);
    first->setFocus();
}

} // namespace

// ---- SETFILES ---------------------------------------------------------------------------

SETFILES::SETFILES(QWidget *owner, const QString &discardWarning)
    : QDialog(owner), discardWarning_(discardWarning)
{
    setObjectName(QStringLiteral("SETFILES"));
    frame(this, 333, 99);
    setWindowTitle(QStringLiteral("WARNING!!!"));
    FIXEDTEXT1 = fixedText(this, "FIXEDTEXT1", QStringLiteral("Data files from a previous version of Vellora Pro have been detected."),
                           dlu(4, 6, 326, 13), Qt::AlignHCenter);
    FIXEDTEXT2 = fixedText(this, "FIXEDTEXT2", QStringLiteral("INCLUDE ANY UNIQUE RECORDS FROM THESE FILES?"), dlu(14, 27, 300, 12),
                           Qt::AlignHCenter);
    FIXEDTEXT3 = fixedText(this, "FIXEDTEXT3", QStringLiteral("Select 'YES' to include old data records.."), dlu(86, 48, 140, 12),
                           Qt::AlignLeft);
    FIXEDTEXT4 = fixedText(this, "FIXEDTEXT4", QStringLiteral("Select 'NO' to discard old data records.."), dlu(86, 63, 130, 12),
                           Qt::AlignLeft);
    const auto click = [this](const QString &control) { BUTTONCLICK(control); };
    PUSHBUTTON1 = pushButton(this, "PUSHBUTTON1", QStringLiteral("&Yes"), dlu(83, 80, 53, 12), click);
    PUSHBUTTON2 = pushButton(this, "PUSHBUTTON2", QStringLiteral("&No"), dlu(196, 80, 54, 12), click);
}

// Prayers alone give "prayers", both give "layouts and prayers"; layouts alone, and neither, give
// "layouts".
QString SETFILES::discardWarningText(bool layouts, bool prayers)
{
    QString what = QStringLiteral("layouts");
    if (prayers)
        what = layouts ? QStringLiteral("layouts and prayers") : QStringLiteral("prayers");
    return QStringLiteral("Are you sure? This action will permanently delete all %1 you may have entered and Saved").arg(what);
}

void SETFILES::BUTTONCLICK(const QString &control)
{
    // Yes ends the question at once, since merging deletes nothing the user has to confirm here; a
    // name that matches neither button does nothing.
    if (control.toUpper() == QLatin1String("PUSHBUTTON1")) {
        done(Merge);
    } else if (control.toUpper() == QLatin1String("PUSHBUTTON2")) {
        // No is the default button: Enter must not discard anything.
        platform::TEXTBOX box(this, QStringLiteral("WARNING!!"), discardWarning_,
                              platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
        const int answer = box.SHOW();
        box.DESTROY();
        // Any other reply leaves this dialog open, so the user is back at the question and can
        // still choose Yes.
        if (answer == platform::BOXREPLYYES)
            done(Discard);
    }
}

// ---- DLGBACKUP --------------------------------------------------------------------------

DLGBACKUP::DLGBACKUP(QWidget *owner, int mode, const QString &defaultFolder)
    : QDialog(owner), defaultFolder_(defaultFolder)
{
    setObjectName(QStringLiteral("DLGBACKUP"));
    frame(this, 248, 65);
    setWindowTitle(QStringLiteral("Backup data files"));
    FIXEDTEXT1 = fixedText(this, "FIXEDTEXT1", QStringLiteral("Backup databases and stationery layouts?"), dlu(16, 13, 205, 15),
                           Qt::AlignLeft);
    const auto click = [this](const QString &control) { BUTTONCLICK(control); };
    // Cancel is created first but stands rightmost, at x 179 against 14 for Yes and 98 for Help,
    // so the tab order does not follow the positions on screen.
    PUSHBUTTON1 = pushButton(this, "PUSHBUTTON1", QStringLiteral("&Cancel"), dlu(179, 41, 53, 13), click);
    PUSHBUTTON2 = pushButton(this, "PUSHBUTTON2", QStringLiteral("&Yes"), dlu(14, 41, 53, 13), click);
    PUSHBUTTON3 = pushButton(this, "PUSHBUTTON3", QStringLiteral("&Help"), dlu(98, 41, 53, 13), click);
    // "&Cancel" takes the focus first, and Enter answers Cancel until the user moves on.
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);
    enterAnswers(PUSHBUTTON1, {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3});
    // Only the wording depends on the mode, and any value but 2 keeps the backup text. The result
    // codes are the same for both, so the caller has to remember which question it asked.
    if (mode == 2) {
        setWindowTitle(QStringLiteral("Restore data files."));
        FIXEDTEXT1->setText(QStringLiteral("Restore data files from a previous backup?"));
    }
}

void DLGBACKUP::BUTTONCLICK(const QString &control)
{
    // Help is the one button that does not call done(), so the question still waits for an answer
    // afterwards.
    const QString name = control.toUpper();
    if (name == QLatin1String("PUSHBUTTON1"))
        done(0);
    else if (name == QLatin1String("PUSHBUTTON2"))
        done(1);
    else if (name == QLatin1String("PUSHBUTTON3"))
        QUICKHELP();
}

void DLGBACKUP::QUICKHELP()
{
    // The confirmation stays open behind the help.
    upkeep::showQuickHelp(this, upkeep::joinPath(defaultFolder_, QStringLiteral("qhfiles/QHBackup.rtf")),
                          QStringLiteral("Quick help for backup/restore"));
}

// ---- DLGNEWER ---------------------------------------------------------------------------

DLGNEWER::DLGNEWER(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DLGNEWER"));
    frame(this, 263, 66);
    setWindowTitle(QStringLiteral("Warning ! Files with more recent dates will be overwriten"));
    const auto click = [this](const QString &control) { BUTTONCLICK(control); };
    PUSHBUTTON1 = pushButton(this, "PUSHBUTTON1", QStringLiteral("&No, cancel"), dlu(36, 43, 66, 12), click);
    PUSHBUTTON2 = pushButton(this, "PUSHBUTTON2", QStringLiteral("&Yes, continue"), dlu(156, 43, 66, 12), click);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    // Enter pressed as soon as the warning opens therefore cancels, and nothing newer is
    // overwritten by a stray key.
    enterAnswers(PUSHBUTTON1, {PUSHBUTTON1, PUSHBUTTON2});
    FIXEDTEXT1 = fixedText(this, "FIXEDTEXT1",
                           QStringLiteral("The dates of one or more files in your Kestrane directory are newer\n"
                                          "than the files to be restored. Do you wish to continue?"),
                           dlu(10, 12, 238, 26), Qt::AlignLeft);
}

void DLGNEWER::BUTTONCLICK(const QString &control)
{
    // The codes match DLGBACKUP's: 0 stops and 1 goes on.
    const QString name = control.toUpper();
    if (name == QLatin1String("PUSHBUTTON1"))
        done(0);
    else if (name == QLatin1String("PUSHBUTTON2"))
        done(1);
}

} // namespace shell
