#pragma once
// PRAYERSELECTION, the prayer manager: the shell's "View/Edit prayers" child window,
// where the user browses, edits, adds, saves and deletes prayers and formats their
// text with the shell's formatting toolbar. The editing rules are PrayerRecordEditing's;
// this window adds its buttons, its part in the shell's toolbar and menu, and its command
// table: the formatting commands the toolbar and the text's context menu send it by name
// (the card editor's, tools/RichTextCommands.h, bound to its text), Save and quick help.
//
// The shell hosts it through PrayerHost, so this library never includes the shell.
#include "objects/FontStateHost.h"
#include "platform/gui/CommandTable.h"
#include "platform/runtime/Hook.h"
#include "prayers/PrayerRecordEditing.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tools {
class RichTextCommands;
class RichTextTarget;
} // namespace tools

namespace prayers {

// What the prayer manager needs of the shell that hosts it.
class PrayerHost
{
public:
    virtual ~PrayerHost() = default;
    virtual QWidget *shellWindow() = 0;
    virtual void setMenuItemEnabled(int id, bool enabled) = 0;
    virtual void showToolbar() = 0;
    // The manager's command rows may show otherwise now (it came to the front, a dialog
    // of its opened or closed): the toolbar shows them again.
    virtual void commandStateChanged() = 0;
    virtual void setFontBoxesEnabled(bool enabled) = 0;
    virtual void setStatusText(const QString &text) = 0;
    virtual objects::FontState &fontState() = 0;
    virtual void SETFONTINFO() = 0;
    virtual void SETALIGNMENT() = 0;
    // OACTIVE: the manager is the child the toolbar's commands now serve.
    virtual void setActiveWindow(QWidget *window) = 0;
    // REMOVECHILD: the manager is closing (the shell hides the toolbar when no child is left).
    virtual void removeChild(QWidget *window) = 0;
};

// The "&Voveze Zaziviz" submenu, off while the manager is open.
inline constexpr int kPrayerSubmenu = 28936;

class PRAYERSELECTION : public QWidget, public platform::gui::CommandSource
{
    Q_OBJECT
    Q_PROPERTY(QObject *OSELEDIT READ selectedEdit)
public:
    explicit PRAYERSELECTION(std::unique_ptr<PrayerHost> host, QWidget *parent = nullptr);
    ~PRAYERSELECTION() override;

    // The window's size as laid out: a frame around it (the shell's child window) takes
    // this size, since the controls are placed by hand rather than by a layout.
    QSize sizeHint() const override;

    QLabel *THEFIXEDTEXT1 = nullptr;
    QListWidget *LISTBOX1 = nullptr;
    QLineEdit *SINGLELINEEDIT1 = nullptr;
    objects::MULTIRICH *RICHEDIT1 = nullptr;
    QPushButton *PUSHBUTTON1 = nullptr; // "&Save"
    QPushButton *PUSHBUTTON2 = nullptr; // "&New"
    QPushButton *PUSHBUTTON3 = nullptr; // "&Delete"
    QPushButton *PUSHBUTTON4 = nullptr; // "&Cancel changes"
    QPushButton *PUSHBUTTON5 = nullptr; // "&Edit"
    QPushButton *PUSHBUTTON6 = nullptr; // "&Return"

    PrayerRecordEditing &editing() { return *editing_; }
    QObject *selectedEdit() const;

    // The set-up: the editing rules' opening, then the shell's menu and toolbar.
    void POSTINIT();
    // Every time the window becomes the active child.
    Q_INVOKABLE void ACTIVATE();

    // The commands the toolbar, the shell and the text's context menu send by name, with
    // the state each toolbar item shows. The formatting commands leave a prayer shown
    // view-only, and the toolbar, as they are.
    const platform::gui::CommandTable &commandTable() const override { return commands_; }
    Q_INVOKABLE bool SAVE();
    // Right alignment of the selected paragraphs: its item pressed, the shell's NALIGN
    // left alone.
    void TEXTRIGHT();
    // One attribute of the shell's font state onto the selection: 1 face, 2 size,
    // 3 colour, 4 bold, 5 italic, 6 underline.
    Q_INVOKABLE void RTFSETFONT(QObject *control, int code);
    Q_INVOKABLE void QUICKHELP(QObject *shell);

    // "&Edit": the caret to the start of the text, the toolbar to its format.
    void editText();
    // "&Return": offers the changes, then closes (unless the save failed).
    void returnToShell();
    // Another command of the program needs the prayer table to itself (the reindex a box
    // of this window recommends): the window lets go of it, keeping what it shows and what
    // was typed, and opens it anew at its next action (PrayerRecordEditing::letGoOfTable).
    void letGoOfTable();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The keyboard handed to the window (after a choice in the toolbar's boxes) goes on to
    // its control that had it last.
    void focusInEvent(QFocusEvent *event) override;

private:
    class RichText;
    bool textEditable() const;

    std::unique_ptr<PrayerHost> host_;
    std::unique_ptr<tools::RichTextTarget> richTarget_;
    std::unique_ptr<tools::RichTextCommands> richText_;
    platform::gui::CommandTable commands_;
    PrayerRecordEditing *editing_ = nullptr;
    bool closed_ = false;
    QPointer<QWidget> lastFocus_; // the control of this window that had the keyboard last
};

} // namespace prayers
