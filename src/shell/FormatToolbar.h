#pragma once
// The shell's formatting toolbar: a band container holding the editor buttons, the
// font-name box, the font-size box and a band of text-formatting buttons; the two boxes;
// and the font sample that previews a face and size while the user browses a box.
//
// Buttons carry command ids. A pressed button reports its id (commandChosen); the shell
// looks the id up in its menu's registrations and runs the command like a menu item.
// A button's pressed state is the program's to set (PRESSITEM / UNPRESSITEM): clicking
// it only sends the command.
#include "objects/FontList.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>
#include <QToolBar>

#include <map>
#include <optional>
#include <vector>

class QLabel;

namespace platform::gui {
class MENU;
}

namespace shell {

using platform::gui::MENU;
class MYTOOLBAR;
class STANDARDSHELLWINDOW;

// The toolbar commands: ids registered in the shell's menu with no menu item of their own.
struct ToolbarCommand
{
    int id;
    const char *command;
    const char *caption;
    const char *description; // nullptr: none
};
const std::vector<ToolbarCommand> &toolbarCommands();
// Registers the toolbar commands on a menu.
void registerToolbarCommands(MENU &menu);

enum ToolbarCommandId : int {
    IDT_OPENQUICKHELP = 13109,
    IDT_SELECTFONT = 13110,
    IDT_TEXTLEFT = 13111,
    IDT_TEXTCENTER = 13112,
    IDT_TEXTRIGHT = 13113,
    IDT_TEXTJUSTIFY = 13114,
    IDT_SAVE = 13115,
    IDT_PRINTIT = 13117,
    IDT_SELECTPRAYER = 13119,
    IDT_EDITLAYOUT = 13121,
    IDT_EDITFORM = 13122,
    IDT_FORMVIEW = 13123,
    IDT_EDITBACK = 13124,
    IDT_FONTBOLD = 13130,
    IDT_FONTITALIC = 13131,
    IDT_FONTUNDERLINE = 13132,
    IDT_FONTCOLOR = 13133,
};

// Control ids of the two boxes.
enum : int { IDC_FACEBOX = 4711, IDC_SIZEBOX = 4712 };

// The size box lists and accepts the sizes every font picker does.
using objects::fontSizeList;
using objects::parseFontSize;

// Notifications a box sends to the toolbar.
enum class BoxNotification { DropDown = 7, CloseUp = 8, SelectionConfirmed = 9 };

class MYTOOLBAR : public QToolBar
{
    Q_OBJECT
public:
    static inline const QString kMainBand = QStringLiteral("MAINTOOLBAR");

    explicit MYTOOLBAR(QWidget *parent = nullptr);
    ~MYTOOLBAR() override;

    // The shell whose font state the boxes and the sample work on.
    void setShell(STANDARDSHELLWINDOW *shell) { shell_ = shell; }
    STANDARDSHELLWINDOW *shell() const { return shell_; }

    // Buttons of a named toolbar band (empty name: the main band).
    QAction *APPENDITEM(int commandId, const QIcon &image, const QString &label = QString(),
                        const QString &band = QString(), int buttonId = 0);
    void APPENDSEPARATOR(const QString &band = QString());
    void ADDTIPTEXT(int commandId, const QString &tip, const QString &band = QString());
    void PRESSITEM(int commandId, const QString &band = QString());
    void UNPRESSITEM(int commandId, const QString &band = QString());
    bool ISPRESSED(int commandId, const QString &band = QString()) const;
    void ENABLEITEM(int commandId, const QString &band = QString());
    void DISABLEITEM(int commandId, const QString &band = QString());
    bool isItemEnabled(int commandId, const QString &band = QString()) const;
    QAction *item(int commandId, const QString &band = QString()) const;

    // A band holding a control with a label before it; position -1 appends.
    bool ADDBAND(const QString &name, QWidget *control, int position, int minWidth, int minHeight,
                 const QString &label = QString());
    // A band holding a further toolbar of that name, to which buttons are appended by name.
    // Style 2304 is the flat toolbar with tooltips. Returns the band's toolbar.
    QToolBar *ADDSUBTOOLBARBAND(const QString &name, int position = -1, int width = 100, int style = 2304);

    // Bands in their order: MAINTOOLBAR first.
    QStringList bandNames() const;
    QWidget *band(const QString &name) const;
    QToolBar *namedToolBar(const QString &name) const;

    void UPDATE();
    void setButtonStyle(int style); // 1: pictures only

    // The boxes' notifications: the sample on drop-down, its removal on close-up, and the
    // font change when a choice is confirmed.
    void DISPATCH(BoxNotification notification, QComboBox *sender);

    // Where the sample's upper-left corner goes for a box, in the shell's coordinates:
    // at the right end of the box (of its open list, when that is wider), just below the
    // toolbar.
    QPoint samplePoint(const QWidget *box) const;

signals:
    void commandChosen(int commandId);

private:
    struct Band
    {
        QString name;
        QPointer<QWidget> widget;
        QAction *action = nullptr; // the band's place in this toolbar
    };
    QToolBar *bandToolBar(const QString &band) const;
    void insertBand(Band band, int position);
    void commitFont(QComboBox *sender);

    QPointer<STANDARDSHELLWINDOW> shell_;
    QToolBar *main_ = nullptr;
    std::vector<Band> bands_;
    std::map<QString, QToolBar *> named_;
};

// The font-name box. While the user browses its open list it previews the highlighted
// face at the shell's size.
class CBSPECIAL : public QComboBox
{
    Q_OBJECT
public:
    CBSPECIAL(STANDARDSHELLWINDOW *shell, MYTOOLBAR *owner, int id, QPoint origin, QSize size, int comboType,
              int style);
    int controlId() const { return id_; }
    // Forgets the shell and the toolbar (they are being destroyed).
    void detach()
    {
        shell_ = nullptr;
        owner_ = nullptr;
    }

    void showPopup() override;
    void hidePopup() override;
    // The width the open list takes: its longest name without the padding, and room
    // for the scroll bar.
    int listWidth() const;

protected:
    // Enter in the edit field confirms the typed text as a choice.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the preview shows for the highlighted entry.
    virtual void preview(const QString &entry);

    QPointer<STANDARDSHELLWINDOW> shell_;
    QPointer<MYTOOLBAR> owner_;

private:
    int id_;
    int lastDrawn_ = 0;
    bool dropped_ = false;
};

// The font-size box: previews the shell's face at the highlighted size.
class CBSPECIALSIZE : public CBSPECIAL
{
    Q_OBJECT
public:
    using CBSPECIAL::CBSPECIAL;

protected:
    void preview(const QString &entry) override;
};

// The font sample: a small window without a caption, inside the shell, showing
// "AaBbCc..." in a face and size with the style and colour of the shell's font state.
class FONTSAMPLE : public QFrame
{
    Q_OBJECT
public:
    explicit FONTSAMPLE(STANDARDSHELLWINDOW *owner);
    // Size 0 or less means 12 points.
    void FONTSET(const QString &face, int points);
    QFont sampleFont() const;
    QString sampleText() const;

private:
    QPointer<STANDARDSHELLWINDOW> shell_;
    QLabel *text_;
};

} // namespace shell
