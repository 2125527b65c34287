#pragma once
// MULTIRICH: the control of one rich-text field, on the card (kind "R") and in the
// prayer windows. A RICHEDIT20 with its own window style, the rich-text context menu,
// and one duty towards the shell: whenever the caret may have moved it reports the
// character and paragraph format there to the shell's font state (FORMATNOTIFY), so the
// formatting toolbar shows what lies under the caret.
//
// The card editor makes one per rich-text slot (fromDescriptor), gives it the slot's
// RTF (setContent), reads it back when saving (content) and draws it into the preview
// and the card picture (METARICH), exactly where the printed card has it.
#include "card/ObjectDescriptor.h"
#include "objects/ObjectControl.h"
#include "objects/RichEdit20.h"

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class QAction;
class QPainter;

namespace objects {

// Extended window styles the card editor switches on a rich-text field.
enum ExStyle : uint32_t {
    WS_EX_TRANSPARENT = 0x20,  // the card shows through where the field has no background
    WS_EX_CLIENTEDGE = 0x200,  // the sunken edge every rich-text field has
};

// The items of the rich-text context menu, by command id.
enum BbtMenuItem : int {
    kMenuUndo = 30793,            // "&Undo"             UNDO
    kMenuFont = 30795,            // "&Font"             SELECTFONT
    kMenuLeft = 30796,            // "&Left align"       TEXTLEFT
    kMenuCenter = 30797,          // "&Center"           TEXTCENTER
    kMenuRight = 30798,           // "&Right align"      TEXTRIGHT
    kMenuJustify = 30799,         // "&Justify text"     TEXTJUSTIFY
    kMenuSetBackground = 30800,   // "&Set background"   BGCOLOR
    kMenuClearBackground = 30801, // "Clear &background" BGCOLORCLEAR
    kMenuCut = 30803,             // "C&ut"              CUT
    kMenuCopy = 30804,            // "&Copy"             COPY
    kMenuPaste = 30805,           // "&Paste"            PASTE
    kMenuDelete = 30806,          // "&Delete"           CLEAR
    kMenuSelectAll = 30808,       // "&Select All"       ALLSELECT
    kMenuMergeField = 30809,      // "&Insert merge field" MERGEINSERT
};

// One row of the rich-text context menu: its id, caption and command; id 0 is a
// separator.
struct BbtMenuRow
{
    int id;
    const char *caption;
    const char *command;
};
// The rich-text context menu's rows in order: the one table both this menu and the
// card editor's menu templates (tools::BBTMENU) are built from.
std::span<const BbtMenuRow> bbtMenuRows();

// BBTMENU: the rich-text context menu, items in this order with separators after
// "&Undo", "Clear &background" and "&Delete". Choosing an item hands its command name to
// the control that owns the menu (MULTIRICH::runCommand).
class BBTMENU : public QMenu
{
    Q_OBJECT
public:
    explicit BBTMENU(QWidget *owner);

    // The item of that id, or nullptr (none, or deleted).
    QAction *item(int id) const;
    // The command name of an item ("UNDO", "SELECTFONT", ...); empty for an unknown id.
    static QString command(int id);

    void DELETEITEM(int id);
    void ENABLEITEM(int id);
    void DISABLEITEM(int id);
    bool isItemEnabled(int id) const; // false for a missing item

signals:
    void commandChosen(const QString &command);
};

class MULTIRICH : public RICHEDIT20, public ObjectControl
{
    Q_OBJECT
public:
    // A child of parent (the editor's canvas, or a prayer window) with that id (4000 +
    // slot on the card) at the geometry, in parent coordinates. owner is the window that
    // carries out the menu's commands and hears __REDRAW (the card editor, a prayer
    // window); when null the parent stands in. The field is multi-line, keeps Return,
    // takes the focus by Tab, has no scroll bars, a sunken edge, the context menu without
    // "&Insert merge field", an empty CTEXT, Arial 10 points for text without a format,
    // and no background colour.
    MULTIRICH(QWidget *parent, int id, const QRect &geometry, QObject *owner = nullptr);
    ~MULTIRICH() override;

    // The object half of the editor's BLOCKRICH: the field of a slot from its Object
    // descriptor, id 4000 + slot, at the geometry the editor works out for the
    // descriptor (parent coordinates). Alignment from the descriptor's alignment letter
    // ("R" right, "C" centre, anything else left), background colour from its colour
    // unless that is blank,
    // transparent extended style, tooltip "Text field " and the slot number, empty text,
    // no scrolling in either direction, not shown. The caller gives it the slot's content
    // and shows it.
    static MULTIRICH *fromDescriptor(QWidget *parent, QObject *owner, const card::ObjectDescriptor &descriptor, int slot,
                                     const QRect &geometry);

    // An empty field with the format its first typed text takes (SETFONT), counted as
    // no change of the field. What a field given no text or an empty one starts with.
    void startEmpty();

    int controlId() const { return id_; }
    QObject *owner() const;

    BBTMENU *CONTEXTMENU() const { return menu_; }

    // Reports the format at the selection to the shell's font state: size in whole
    // points, bold, italic, underline, face and colour (SETFONTINFO), then the paragraph
    // alignment (SETALIGNMENT). Nothing happens without a font state host.
    void FORMATNOTIFY();

    // Paragraph alignment of the selection: 1 left, 2 right, 3 centre, 4 justify.
    int ALIGNMENT() const;
    void ALIGNMENT(int alignment);

    // Extended styles: WS_EX_TRANSPARENT lets what lies beneath show through a field
    // without a background colour; WS_EX_CLIENTEDGE is the sunken edge.
    void SETEXSTYLE(uint32_t style, bool on);
    uint32_t EXSTYLE() const { return exStyle_; }

    // Draws the field on the card (the preview, the card picture that printing plays,
    // the card beneath a frame): box is the control's box in card pixels, origin at the
    // card's top left. False, drawing nothing, when the field holds no text.
    bool METARICH(QPainter &painter, const QRect &box) const;
    // The same at the control's own place on its parent.
    bool METARICH(QPainter &painter) const { return METARICH(painter, geometry()); }

    // Carries out a command of the context menu: UNDO and PASTE are the control's own;
    // every other command goes to the owner when it has a method of that name, else the
    // control does CUT, COPY, CLEAR and ALLSELECT itself. Others are dropped.
    void runCommand(const QString &command);

    // ObjectControl: the content is the field's RTF (or the plain text it was given) as
    // the memo field stores it, Windows-1252. A stored value the reader refuses (beyond
    // its limits) is kept as it was and shows empty, with a warning to the user.
    Kind controlKind() const override { return Kind::RichText; }
    QWidget *widget() const override { return const_cast<MULTIRICH *>(this); }
    QString content() const override;
    void setContent(const QString &content) override;
    // Replaces the whole text by content (stored RTF or plain text, as setContent takes
    // it) as the user's own edit: one step that undo takes back, the field's history
    // kept. Plain text takes the field's alignment. Throws ERROR, changing nothing, when
    // the RTF goes beyond the reader's limits.
    void replaceContent(const QString &content);

protected:
    void mousePressEvent(QMouseEvent *event) override;   // MOUSEBUTTONDOWN
    void mouseReleaseEvent(QMouseEvent *event) override; // MOUSEBUTTONUP
    void keyPressEvent(QKeyEvent *event) override;       // KEYDOWN
    void keyReleaseEvent(QKeyEvent *event) override;     // KEYUP
    void contextMenuEvent(QContextMenuEvent *event) override;
    void applyBackground() override;

private:
    void prepareDocument();
    void keepViewStill();
    void setMenuStates();
    bool ownerHas(const char *method) const;
    bool invokeOnOwner(const QString &method);

    int id_ = 0;
    QPointer<QObject> owner_;
    BBTMENU *menu_ = nullptr;
    uint32_t exStyle_ = WS_EX_CLIENTEDGE;
    int initialAlignment_ = 1; // from the descriptor: what plain text is aligned by
    // Whether the view follows the caret, the wheel and a selecting drag. A card's
    // field (fromDescriptor) does not: it shows its text from the top and the left as
    // the card prints it, wherever the caret goes, so a line typed below its foot is
    // kept but not shown, as it does not print. The prayer windows' fields do as an
    // edit does: a prayer is longer than its box.
    bool scrolls_ = true;
};

} // namespace objects
