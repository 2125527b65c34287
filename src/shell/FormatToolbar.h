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
#include "objects/ToolbarIds.h"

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
class BandToolBar;
class STANDARDSHELLWINDOW;

// The toolbar commands: ids registered in the shell's menu with no menu item of their own,
// and the buttons that send them, in the order the toolbar shows them. A command without
// a button (the font dialog's) is sent by the windows' own keys and menus.
struct ToolbarCommand
{
    enum class Band { None, Main, Format }; // None: no button
    enum class Picture { Stock, Strip };    // stockImage or stripImage

    int id;
    const char *command;
    const char *caption;
    const char *description; // nullptr: none
    Band band = Band::None;
    Picture picture = Picture::Stock;
    int image = 0;
    const char *tip = nullptr;
    bool separatorBefore = false;
    int buttonId = 0;             // the button's own id; 0: none
    const char *label = nullptr; // text beside the picture
};
const std::vector<ToolbarCommand> &toolbarCommands();
// Registers the toolbar commands on a menu.
void registerToolbarCommands(MENU &menu);

using objects::ToolbarCommandId;
using enum objects::ToolbarCommandId;

// Control ids of the two boxes.
enum : int { IDC_FACEBOX = 4711, IDC_SIZEBOX = 4712 };

// The size box lists and accepts the sizes every font picker does.
using objects::fontSizeList;
using objects::parseFontSize;

// Notifications a box sends to the toolbar.
enum class BoxNotification { DropDown = 7, CloseUp = 8, SelectionConfirmed = 9 };

// The band container both toolbars are made of: a main band of buttons (MAINTOOLBAR)
// followed by bands holding a control or a further named toolbar. It handles the font
// boxes' notifications.
class BandToolBar : public QToolBar
{
    Q_OBJECT
public:
    static inline const QString kMainBand = QStringLiteral("MAINTOOLBAR");
    // Band ids: the main band's, and the first of the sub-toolbar bands (plus the count of
    // bands before it); a sub-toolbar's own control id is kSubToolBarIdBase plus that count.
    static constexpr int kMainBandId = 1042;
    static constexpr int kSubToolBarIdBase = 1000;
    // The toolbar window's own control id.
    static constexpr int kControlId = 13001;

    ~BandToolBar() override;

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

    // A band holding a control with a label before it; position -1 appends. Its id is the
    // control's id (a font box's), else the count of bands plus 100.
    bool ADDBAND(const QString &name, QWidget *control, int position, int minWidth, int minHeight,
                 const QString &label = QString());

    // Bands in their order: MAINTOOLBAR first.
    QStringList bandNames() const;
    QWidget *band(const QString &name) const;
    // A band's id; 0 for a name no band has.
    int bandId(const QString &name) const;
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

protected:
    // width: the toolbar's width before a window lays it out.
    BandToolBar(QWidget *parent, int width);

    // A new button of the named toolbar, not yet placed in it.
    QAction *makeItem(QToolBar *bar, int commandId, const QIcon &image, const QString &label, int buttonId);
    QToolBar *bandToolBar(const QString &band) const;
    // A toolbar known by name, replacing one of the same name.
    void nameToolBar(const QString &name, QToolBar *bar);
    // A band in the row; position -1 (or past the end) appends.
    void insertBand(const QString &name, QWidget *widget, int id, int position);
    int bandCount() const { return int(bands_.size()); }

private:
    struct Band
    {
        QString name;
        QPointer<QWidget> widget;
        int id = 0;
        QAction *action = nullptr; // the band's place in this toolbar
    };
    void commitFont(QComboBox *sender);

    QPointer<STANDARDSHELLWINDOW> shell_;
    std::vector<Band> bands_;
    std::map<QString, QToolBar *> named_;
};

// The shell's formatting toolbar. Its last band is a named toolbar of its own
// (SUBTOOLBAR) with the font-style, colour, alignment and quick-help buttons.
class MYTOOLBAR : public BandToolBar
{
    Q_OBJECT
public:
    explicit MYTOOLBAR(QWidget *parent = nullptr);

    // A band holding a further toolbar of that name, to which buttons are appended by name.
    // Style 2304 is the flat toolbar with tooltips. Returns the band's toolbar, whose
    // control id is 1000 plus the count of bands before it; the band's id is 1042 plus
    // that count.
    QToolBar *ADDSUBTOOLBARBAND(const QString &name, int position = -1, int width = 100, int style = 2304);
};

// An older form of the toolbar, kept with the program though no window makes one: it has
// no sub-toolbar band, makes its named toolbars itself and inserts buttons by the number
// of their stock image.
class MYOLDTOOLBAR : public BandToolBar
{
    Q_OBJECT
public:
    explicit MYOLDTOOLBAR(QWidget *parent = nullptr);

    // A named toolbar inside parent (this toolbar when null). It takes this toolbar's own
    // control id whatever id is given, the style without its transparent bit (0x8000),
    // and this toolbar's button size; a toolbar of the same name is replaced.
    QToolBar *__CREATESUBTOOLBAR(const QString &name, QWidget *parent, int id, int style);
    // A button with stock image number image (0: a separator) for the command, at
    // position (counted from 1; -1 or past the end appends) of the named toolbar. State 4
    // is enabled; without it the button is disabled, and with 1 it shows pressed. False
    // when there is no toolbar of that name.
    bool INSERTITEM(int image, int commandId, int position = -1, int state = 4, int style = 0,
                    const QString &band = kMainBand);
};

// The font-name box. While the user browses its open list it previews the highlighted
// face at the shell's size.
class CBSPECIAL : public QComboBox
{
    Q_OBJECT
public:
    CBSPECIAL(STANDARDSHELLWINDOW *shell, BandToolBar *owner, int id, QPoint origin, QSize size, int comboType,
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
    // Enter in the edit field confirms the typed text as a choice; Escape puts back the
    // font in force.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // What the preview shows for the highlighted entry.
    virtual void preview(const QString &entry);

    QPointer<STANDARDSHELLWINDOW> shell_;
    QPointer<BandToolBar> owner_;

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
