#pragma once
// The card editor window VELLORAS: one layout of one sheet format, as a child window of
// the shell's MDI area. It keeps the layout table open for its lifetime (and with it the
// lock on its layout's record), the 42 Layout slots and the 32 Print settings; it is
// set up from an Editor open key, loads its layout under a record lock or as a
// view-only copy, and saves it with its Save stamp.
//
// The shell opens one with openCardEditor() and talks to it through the public state
// and methods below; the editor reaches the shell only through EditorHost.
#include "editor/LayoutSlots.h"
#include "card/CardGeometry.h"
#include "card/ObjectDescriptor.h"
#include "card/PrintSettings.h"
#include "objects/CardHost.h"
#include "objects/CardRenderer.h"
#include "platform/runtime/Hook.h"
#include "platform/units/Units.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QPicture>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMdiArea;
class QPainter;
class QScrollArea;

namespace data {
class LAYOUTS;
}

namespace editor {

class EditorHost;
class VELLORAS;

// Makes the live control of a slot, placed on the editor's canvas and not yet shown,
// or returns nullptr. The editor's own maker (makeSlotControl) is installed from the
// start; with none installed, loaded slots keep their descriptor and content without a
// control, and saving writes them back unchanged.
using ControlMaker = std::function<objects::ObjectControl *(VELLORAS &editor, const card::ObjectDescriptor &descriptor, int slot)>;
platform::Hook<ControlMaker> &controlMakerHook();

// The editor's four modes, by their numbers NMODE has.
enum class EditorMode {
    Select = 1,     // the window places, moves and sizes the objects
    Text = 2,       // the text fields take the keyboard
    Background = 3, // the background picture alone
    Preview = 4,    // the card as it prints
};

enum class LoadStatus {
    Loaded,        // the layout record was read (locked, or view-only)
    NewLayout,     // no layout name: an empty card
    FormatMissing, // no format record of that identifier
    LayoutMissing, // the layout was deleted or renamed elsewhere after it was picked
};

class VELLORAS : public QMdiSubWindow
{
    Q_OBJECT
    // The selected control as the shell's font commands ask for it by name.
    Q_PROPERTY(QObject *OSELEDIT READ selectedObject)
public:
    // Creates the window hidden in the area (which may be null); POSTINIT sets it up.
    VELLORAS(EditorHost &host, QMdiArea *area);
    ~VELLORAS() override;

    // The set-up from an Editor open key. False when the editor must not open: the
    // picker was cancelled, the format record is missing or the layout table failed
    // (the user has been told the last two).
    bool POSTINIT(const QString &openKey);

    // State, by the names the other parts of the program use.
    std::unique_ptr<data::LAYOUTS> OLSV; // the layout table, open while the editor lives
    bool LVIEWONLY = false;              // the record lock was refused; the user chose to view
    QString CFORMAT;                     // Format identifier
    QString CLAYOUT;                     // layout name; empty for a new layout
    objects::ControlPointer OSELEDIT;    // the selected object's control; empties when it goes
    objects::ControlPointer OSELIMAGE;   // the image whose commands run; empties when it goes
    int NKEY = 0;                        // the open key's digit: -1 none, 0 picker, 1-5 recent entry
    // The mode, kept here alone: what the window does with the mouse, what it paints,
    // the toolbar's mode buttons and the status line all follow from it. The mode
    // entries (EDITLAYOUT, EDITFORM, EDITBACK, FORMVIEW) set it and show it.
    EditorMode NMODE = EditorMode::Select;
    // The window itself takes the mouse on the card: select and background mode.
    bool LEDLAY() const { return NMODE == EditorMode::Select || NMODE == EditorMode::Background; }
    // The text fields are edited in place: text mode.
    bool LTEDIT() const { return NMODE == EditorMode::Text; }
    std::optional<QPoint> OMDPOINT;      // last mouse press, canvas (bottom-up) coordinates
    std::optional<QPoint> OADPOINT;      // where new objects are placed
    bool LCHANGE = false;                // unsaved changes
    LayoutSlots ALAYOUT;
    card::PrintSettings APRINTS;
    int NCARDS = 0;
    bool LBSBAR = false;                 // horizontal scroll bar: the card starts 17 pixels up
    bool LRSBAR = false;                 // vertical scroll bar
    int NTOPY = 0;                       // canvas y of the card's top edge
    int NENDX = 0;                       // canvas x of the card's right edge
    int NMARGIN = 0;
    bool OUTOFOBJECTS = false;           // every slot was found taken

    EditorHost &host() const { return host_; }
    QObject *selectedObject() const { return OSELEDIT.widget(); }
    // The surface the card and its object controls lie on.
    QWidget *canvas() const { return canvas_; }
    card::CardGeometry cardGeometry() const { return {NTOPY, LBSBAR}; }
    // The card itself, SWID x SHIG of its format: its top-left corner is the canvas's.
    QSize cardSize() const { return {cardWidth_, cardHeight_}; }
    // The editor as its frame image controls reach it.
    objects::CardHost &cardHost();
    // The card as the editor holds it now: format, size and slots, its boxes placed on
    // the canvas as the object controls are; and the live control of each slot. What
    // every painter of the card draws (objects::CardRenderer).
    card::Card card() const;
    objects::SlotControls slotControls() const;

    // Object controls from the slots (CardObjects.cpp). Each new control is disabled and
    // not shown; the caller stores it in its slot and shows it.
    objects::ObjectControl *IMAGELOAD(const card::ObjectDescriptor &descriptor, int slot, const QString &fileName = QString());
    objects::ObjectControl *DESCLOAD(const card::ObjectDescriptor &descriptor, int slot);
    objects::ObjectControl *BLOCKRICH(const card::ObjectDescriptor &descriptor, int slot);
    // Throws every control away and makes them again from the slots (after a reorder or
    // a deletion); the editor is then in select mode.
    void __RELOAD();
    // Every object control repaints, the pictures first. Also what a rich-text field asks
    // of its owner at every press on it.
    Q_INVOKABLE void __REDRAW();

    // Applies one attribute of the shell's font state to the selection of a rich-text
    // control (the shell's CHECKFONT sends it): code 1 face, 2 size, 3 colour, 4 bold,
    // 5 italic, 6 underline. Other controls are left alone.
    Q_INVOKABLE void RTFSETFONT(QObject *control, int code);

    // Adding objects and image layers (CardObjects.cpp).
    bool ADDIMAGE();                        // true, also when no slot was free
    objects::ObjectControl *ADDBACKGROUND(); // nullptr when no slot was free
    void ADDRTEXTFIELD();
    void SETOVER();
    void SETUNDER();
    void SELECTIMAGE();

    // The card on the canvas in the current mode (CardPainter.cpp).
    void EXPOSE(QPainter &painter);
    // The card's pictures composed at scale x card pixels on white, in the layers asked
    // for; with the fold guide of a folded card beneath them when foldLine is set.
    QImage composeCardPictures(const objects::CardLayers &which, double scale, bool foldLine);
    // A text field of a slot drawn into the painter (card pixels, origin top left), as
    // the printed card has it (METADESC, METARICH) and as the preview shows it
    // (DESCSHOW, RICHSHOW: the same drawing, so the screen shows what prints). The rich
    // text ones are false, drawing nothing, for a field without text.
    void METADESC(objects::ObjectControl &control, int slot, QPainter &painter);
    bool METARICH(objects::ObjectControl &control, int slot, QPainter &painter);
    void DESCSHOW(objects::ObjectControl &control, int slot, QPainter &painter);
    bool RICHSHOW(objects::ObjectControl &control, int slot, QPainter &painter);

    // The card as a picture for printing (CardMetafile.cpp): its frame is the card,
    // cardSize(); the pictures in it are composed for a device of dpi dots per inch.
    QPicture METAGET(int dpi = platform::units::CardPixels::kPerInch);
    // Draws the whole card into the painter (card pixels, origin top left).
    void METASET(QPainter &painter, int dpi = platform::units::CardPixels::kPerInch);

    // Slot queries. Points are canvas points in bottom-up coordinates.
    int __GETOPENLAYOUTNO();
    int __GETLAYOUTBYOBJECT(const objects::ObjectControl *control) const;
    objects::ObjectControl *__GETOBJECTBYPOINT(const QPoint &point) const;
    objects::ObjectControl *__GETFIRSTTEXTOBJECT() const;
    bool __POINTINIMAGE() const;
    bool __POINTINTEXT() const;
    bool __ISBACKGROUND() const;
    void __COMPRESSLAYOUT() { ALAYOUT.compress(); }

    // Offers the layout picker (unless skip); true when a layout or New was chosen.
    bool SELECTLAYOUT(bool noLoad = false, bool skip = false);
    // Sizes the window to the card within the shell's area, then loads CLAYOUT.
    LoadStatus LOADFORM();
    // Asks for the name and writes the layout; false when nothing was written. Also the
    // shell's "Save Changes" command while the editor is the active child.
    Q_INVOKABLE bool SAVE();

    // The mode entries, also the commands of the shell toolbar's mode buttons. Each sets
    // the whole state of its mode afresh: the toolbar, the status line, the object
    // controls. Loading enters select mode for a new layout and preview for a loaded one.
    Q_INVOKABLE void EDITLAYOUT();
    // Text mode: the first rich-text field takes the focus and shows its format on the
    // toolbar.
    Q_INVOKABLE void EDITFORM();
    // Background mode; without a background picture it offers to add one. False when the
    // user declines or no slot is free: the editor then stays as it was.
    Q_INVOKABLE bool EDITBACK();
    Q_INVOKABLE void FORMVIEW();
    // The window became the active child: it enters its mode again (another editor may
    // have set the shared toolbar meanwhile) and becomes the shell's OACTIVE.
    void ACTIVATE();
    // The shared toolbar's items and the status line as this editor's mode has them;
    // also after the shell rebuilt its toolbar.
    void showToolbarState();
    // The status line of the mode.
    QString WINSTATUS() const;

    // May the window close: asks to save unsaved changes.
    bool QUERYCLOSE();
    // Closes the layout table (ending the record lock) and leaves the shell's child
    // list; runs once.
    void DESTROY();
    // Ends an editor whose set-up failed, without questions and without reopening.
    void endQuietly();

    // The record this editor holds locked (0: none).
    uint32_t lockedRecord() const { return locked_; }
    // The layout table may only be read (a read-only data folder): layouts open as
    // view-only copies and nothing can be saved.
    bool tableReadOnly() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend LoadStatus _LOADFORM(VELLORAS &editor, QString &format, const QString &layout);

    enum class WriteOutcome { Written, Refused, Failed };
    WriteOutcome writeLayout(const QString &name);
    bool readCardSize();
    // Shows the mode NMODE holds: the toolbar's buttons, the status line, the object
    // controls and the window.
    void showMode();
    // Takes the selection rectangle and its handles off the card.
    void dropSelection();
    void reopenPicker();
    // After loading: names the pictures of the card that show nothing, and why.
    void tellUnshownPictures();

    EditorHost &host_;
    std::unique_ptr<objects::CardHost> cardHost_;
    // Painting speed: the picture layers the canvas last showed, kept between paints
    // while nothing they are drawn from changes (CardPainter.cpp).
    objects::KeptImage shownPictures_;
    QPointer<QMdiArea> area_;
    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    int cardHeight_ = 0; // SHIG
    int cardWidth_ = 0;  // SWID
    uint32_t locked_ = 0;
    bool destroyed_ = false;
    bool enteringMode_ = false; // a mode entry runs: showing the window activates it
};

// Loading a layout: reads the format record into the Print settings and the layout record
// into the slots (under a record lock, or view-only when the user gives up waiting),
// makes the controls and enters the starting mode. format becomes empty when its
// record is missing.
LoadStatus _LOADFORM(VELLORAS &editor, QString &format, const QString &layout);

// The save question: 1 Yes, 2 No, 3 anything else. caption empty: "Changes have been made.".
int SAVER(QWidget *owner, const QString &caption);

// What the shell calls to open a card editor for an Editor open key ("PC030" from a
// sheet selection, format + digit 1-5 from the Recent selections). Returns the editor,
// loaded and shown in the area, or nullptr when none opened (picker cancelled, format
// missing, layout table failure).
VELLORAS *openCardEditor(EditorHost &host, QMdiArea *area, const QString &openKey);

} // namespace editor
