#pragma once
// The card editor window VELLORAS: one layout of one sheet format, as a child window of
// the shell's MDI area. It keeps the layout table open for its lifetime (and with it the
// lock on its layout's record), the 42 Layout slots and the 32 Print settings; it is
// set up from an Editor open key, loads its layout under a record lock or as a
// view-only copy, and saves it with its Save stamp.
//
// The shell opens one with openCardEditor() and talks to it through the public state
// and methods below; the editor reaches the shell only through EditorHost.
#include "editor/CardDocument.h"
#include "editor/CardPainter.h"
#include "editor/LayoutSlots.h"
#include "editor/Selection.h"
#include "card/CardGeometry.h"
#include "card/ObjectDescriptor.h"
#include "card/PrintSettings.h"
#include "render/CardRenderer.h"
#include "platform/gui/CommandTable.h"
#include "platform/runtime/Hook.h"
#include "platform/units/Units.h"
#include "printing/CardMetafile.h"
#include "printing/CardPrintHost.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QPicture>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMdiArea;
class QPainter;
class QScrollArea;
class QTimer;

namespace platform::gui {
class MENU;
}

namespace data {
class LAYOUTS;
}
namespace objects {
class MULTIRICH;
}
namespace tools {
class IMENU; // the editor's image menu (OIMENU)
class RichTextCommands;
class RichTextTarget;
} // namespace tools
namespace images {
class KIVTWAIN;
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

class VELLORAS : public QMdiSubWindow, public platform::gui::CommandSource, public printing::CardPrintHost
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
    // The layout table, open while the editor lives; null before set-up and after.
    data::LAYOUTS *OLSV() const { return layouts_.get(); }
    // Opens the layout table for the editor to keep (set-up does it first). Throws the
    // table's error when it cannot be opened.
    void openLayoutTable();
    // the record lock was refused; the user chose to view
    bool LVIEWONLY() const { return viewOnly_; }
    // The card being edited, and with it what the layout is: Format identifier, layout
    // name (empty for a new layout), the slots, the print settings, unsaved changes.
    CardDocument &document() { return document_; }
    const CardDocument &document() const { return document_; }
    const QString &CFORMAT() const { return document_.format(); }
    const QString &CLAYOUT() const { return document_.layoutName(); }
    // The selected object's control; empties when it goes. Selecting (SETRECT, a press
    // on the card, a text field taking the focus in text mode) sets it, deleting the
    // object clears it.
    const objects::ControlPointer &OSELEDIT() const { return selected_; }
    // The image whose commands run: the selected image or frame its menu was opened on
    // by a right press; empties when it goes.
    const objects::ControlPointer &OSELIMAGE() const { return selectedImage_; }
    // the open key's digit: -1 none, 0 picker, 1-5 recent entry
    int NKEY() const { return openKeyDigit_; }
    // The mode, kept here alone: what the window does with the mouse, what it paints,
    // the toolbar's mode buttons and the status line all follow from it. The mode
    // entries (EDITLAYOUT, EDITFORM, EDITBACK, FORMVIEW) set it and show it.
    EditorMode NMODE() const { return mode_; }
    // The window itself takes the mouse on the card: select and background mode.
    bool LEDLAY() const { return mode_ == EditorMode::Select || mode_ == EditorMode::Background; }
    // The text fields are edited in place: text mode.
    bool LTEDIT() const { return mode_ == EditorMode::Text; }
    // last mouse press, canvas (bottom-up) coordinates
    const std::optional<QPoint> &OMDPOINT() const { return pressPoint_; }
    // Where new objects are placed: the right press that opened the add menu in select
    // and background mode; every other press puts it back above the card's top.
    const std::optional<QPoint> &OADPOINT() const { return addPoint_; }
    bool LCHANGE() const { return document_.changed(); }
    // The document's slots, each with the control that shows it.
    const LayoutSlots &ALAYOUT() const { return slots_; }
    const card::PrintSettings &APRINTS() const { return document_.printSettings(); }
    int NCARDS() const { return cardsToPrint_; }
    // horizontal scroll bar: the card starts 17 pixels up
    bool LBSBAR() const { return bottomBar_; }
    // vertical scroll bar
    bool LRSBAR() const { return rightBar_; }
    // canvas y of the card's top edge
    int NTOPY() const { return topY_; }
    // canvas x of the card's right edge
    int NENDX() const { return endX_; }
    int NMARGIN() const { return margin_; }
    // Every slot was found taken when an object was to be added; deleting an object
    // clears it.
    bool OUTOFOBJECTS() const { return outOfObjects_; }

    EditorHost &host() const { return host_; }
    // The commands the shell's toolbar and menu, the keys and the context menus run in
    // the editor, with the state each shows (EditorCommands.cpp).
    const platform::gui::CommandTable &commandTable() const override { return commands_; }
    QObject *selectedObject() const { return selected_.widget(); }
    // The rich-text field selected in text mode, or nullptr. A field no longer among the
    // card's objects is nothing the card keeps, so it counts as none.
    objects::MULTIRICH *selectedRichText() const;
    // The surface the card and its object controls lie on.
    CardCanvas *canvas() const { return canvas_; }
    card::CardGeometry cardGeometry() const { return {topY_, bottomBar_}; }
    // The card itself, SWID x SHIG of its format: its top-left corner is the canvas's.
    QSize cardSize() const { return {cardWidth_, cardHeight_}; }
    // The card as the editor holds it now: format, size and slots, its boxes placed on
    // the canvas as the object controls are. What every painter of the card draws
    // (render::CardRenderer), the frame images too.
    card::Card card() const;
    // The card a frame image composes beneath itself in the current mode: the card, less
    // what a live control lying over the frames shows itself. In text mode that is the
    // rich-text field being edited (editedRichText), raised over the frames and opaque:
    // its text changes at every key, and the frames need not compose it again each time.
    card::Card cardBeneathFrames() const;
    // The rich-text field of the card that has the keyboard focus, in text mode the one
    // being edited; nullptr when none has.
    objects::MULTIRICH *editedRichText() const;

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
    // 5 italic, 6 underline; the rest of the text's format stays as it was, and the
    // layout is marked changed (RichCommands.cpp). Other controls are left alone.
    Q_INVOKABLE void RTFSETFONT(QObject *control, int code);

    // Adding objects and image layers (CardObjects.cpp).
    Q_INVOKABLE bool ADDIMAGE();                        // true, also when no slot was free
    objects::ObjectControl *ADDBACKGROUND(); // nullptr when no slot was free
    Q_INVOKABLE void ADDRTEXTFIELD();
    Q_INVOKABLE void SETOVER();
    Q_INVOKABLE void SETUNDER();
    Q_INVOKABLE void SELECTIMAGE();

    // The card on the canvas in the current mode (CardPainter.cpp).
    void EXPOSE(QPainter &painter);
    // The selection rectangle and its handles in select and background mode, drawn over
    // the object controls (the canvas's selection layer).
    void paintSelection(QPainter &painter);
    // A text field of a slot drawn into the painter (card pixels, origin top left), as
    // the printed card has it (METADESC, METARICH) and as the preview shows it
    // (DESCSHOW, RICHSHOW: the same drawing, so the screen shows what prints). The rich
    // text ones are false, drawing nothing, for a field without text.
    void METADESC(objects::ObjectControl &control, int slot, QPainter &painter);
    bool METARICH(objects::ObjectControl &control, int slot, QPainter &painter);
    void DESCSHOW(objects::ObjectControl &control, int slot, QPainter &painter);
    bool RICHSHOW(objects::ObjectControl &control, int slot, QPainter &painter);

    // The card as a picture for printing (PrintIt.cpp): its frame is the card,
    // cardSize(); its pictures are composed for a device of dpi dots per inch. A print
    // job asks once and plays the one picture into every card position and copy.
    printing::CardPicture METAGET(int dpi = platform::units::CardPixels::kPerInch);

    // Slot queries. Points are canvas points in bottom-up coordinates.
    int __GETOPENLAYOUTNO();
    int __GETLAYOUTBYOBJECT(const objects::ObjectControl *control) const;
    objects::ObjectControl *__GETOBJECTBYPOINT(const QPoint &point) const;
    objects::ObjectControl *__GETFIRSTTEXTOBJECT() const;
    bool __POINTINIMAGE() const;
    bool __POINTINTEXT() const;
    bool __ISBACKGROUND() const;
    void __COMPRESSLAYOUT() { document_.compress(); }

    // Offers the layout picker (unless skip); true when a layout or New was chosen.
    bool SELECTLAYOUT(bool noLoad = false, bool skip = false);
    // Sizes the window to the card within the shell's area, then loads CLAYOUT.
    LoadStatus LOADFORM();
    // Asks for the name and writes the layout; false when nothing was written. Also the
    // shell's "Save Changes" command while the editor is the active child.
    Q_INVOKABLE bool SAVE();
    // Asks the shell to rebuild the Recent selections (GETLAST5) after what done says
    // has been done ("The card has been saved."). A layout table that cannot be read
    // then is told under done: what was done stands, and the program goes on.
    void refreshRecentSelections(const QString &done);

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

    // May the window close: asks to save unsaved changes. Refused while the editor
    // prints or scans.
    bool QUERYCLOSE();
    // Closes the layout table (ending the record lock) and leaves the shell's child
    // list; runs once.
    void DESTROY();
    // Ends an editor whose set-up failed, without questions and without reopening.
    void endQuietly();

    // The record this editor holds locked (0: none).
    uint32_t lockedRecord() const { return locked_; }

    // ---- Object commands: the print job and image menu the editor holds, dropped
    // picture files, deleting objects, links in rich-text fields, rotatable text
    // fields and the image commands (CardDrop.cpp, ObjectCommands.cpp).
    // The running print job; null while nothing prints.
    QObject *OPRNTR() const { return printJob_.data(); }
    // A print job began or ended: while one runs the editor takes no input and may not
    // close.
    void printJobStarted(QObject &job);
    void printJobEnded();
    // made at set-up and kept; nothing shows it
    tools::IMENU *OIMENU() const { return imageMenu_.get(); }

    // Picture files dragged from the desktop onto the card's image objects. The canvas
    // takes drags once the client is enabled (set-up does it); its drag events come
    // here with canvas points in bottom-up coordinates.
    void ENABLEDRAGDROPCLIENT(bool on);
    // True when the first visible object under the point is an image or frame image,
    // whose control is then enabled until the drag ends.
    bool DRAGOVER(const QPoint &point);
    // The first of the dropped files becomes the picture of the image object under the
    // point (beeping first); true when it was taken. Every image control ends disabled.
    bool DROP(const QPoint &point, const QStringList &files);
    void DRAGLEAVE();
    void __DISABLEIMAGES();
    // The user's choice of a picture file for the image object of a slot (dropped,
    // chosen): taken only when the file exists and decodes (the control says so when
    // it does not); a taken picture starts unturned, marks the layout changed and is
    // repainted. False when nothing changed.
    bool takePicture(int slot, const QString &fileName);

    // Removes the selected object, compacts the slots and rebuilds the controls; with
    // nothing selected it does nothing.
    Q_INVOKABLE void DELETEOBJECT();

    // Rotatable text fields: added at OADPOINT turned right or left, their text edited,
    // their font and alignment changed (the selected field, OSELEDIT).
    Q_INVOKABLE void ADDDESC270();
    Q_INVOKABLE void ADDDESC90();
    // typeCode: columns 72-74 of the new field, "CRD" or "CLD".
    void ADDDESCFIELD(const QString &typeCode);
    Q_INVOKABLE void DESCEDIT();
    Q_INVOKABLE void NUMFONT();
    Q_INVOKABLE void NUMBERLEFT();
    Q_INVOKABLE void NUMBERRIGHT();
    Q_INVOKABLE void NUMBERCENTER();

    // Image commands: a new frame image at OADPOINT (true, also when no slot was free);
    // the selected picture fitted or stretched, turned a further quarter turn.
    Q_INVOKABLE bool ADDTIMAGE();
    Q_INVOKABLE void IMAGESTRETCH();
    Q_INVOKABLE void IMAGEROTATE();
    // ---- end of the object commands

    // ---- Rich-text formatting: the commands the editor shares with the prayer manager
    // (TEXTLEFT ... FONTCOLOR, SELECTFONT, ALLSELECT: rows of its table, bound to the
    // rich-text field selected in text mode, OSELEDIT) and the field's background
    // (RichCommands.cpp). With no field selected the text is left alone and only the
    // toolbar's state changes.
    // The "Font Selection" dialog for the selected field (SELECTFONT) or a given one:
    // only what the user changed in it reaches the text; the toolbar takes all of it.
    void SELECTFONT();
    void RTFSELECTFONT(QObject *control);
    // The selected field's background colour, chosen in the colour dialog, or none (the
    // card shows through). Kept in the descriptor's colour columns.
    Q_INVOKABLE void BGCOLOR();
    Q_INVOKABLE void BGCOLORCLEAR();
    // ---- end of the rich-text formatting

    // ---- Inserting a prayer (SelectPrayer.cpp): the toolbar's "Select Prayer" runs the
    // prayer picker and puts the chosen prayer's text (only its text: the prayer's font
    // specification and alignment stay out) in place of the whole text of the rich-text
    // field selected in text mode, marking the layout changed. Without such a field, or
    // when the prayer is no longer found, the user is told and nothing changes.
    Q_INVOKABLE void SELECTPRAYER();
    // ---- end of inserting a prayer

    // ---- Scanning into the card (Scanning.cpp): "Scan &new image" of the image menu
    // scans through the editor's scanner (made at set-up, kept for the editor's life)
    // into the selected plain image object. Each scanned picture is named in the save
    // dialog, written into the image folder and becomes the object's picture. Nothing
    // happens without a selected plain image object on the card.
    Q_INVOKABLE void SCANNEW();
    // The scanner's callbacks, found by name: one scanned picture, its block the
    // editor's to free (it is freed whatever becomes of the picture); a failure of the
    // scanner, told in an error box.
    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib);
    Q_INVOKABLE void ONTWAINERROR(uint nError);
    // Names, writes and takes one scanned picture; the block stays the caller's.
    void SCANSAVE(quintptr hDib);
    // The editor's scanner; null before set-up made it.
    images::KIVTWAIN *scanner() const { return scanner_.get(); }
    // This editor's scan runs: the window may not close meanwhile, since the scan's
    // callbacks still come to it.
    bool scanning() const { return scanning_; }
    // ---- end of scanning

    // ---- Mouse editing: the selection, the canvas's mouse handlers, the context menus
    // and the stacking-order commands (MouseEditing.cpp). Points are canvas points in
    // bottom-up coordinates.
    // the selection rectangle and its handles; none: nothing selected
    const std::optional<Selection> &ORECT() const { return selection_; }
    // what the last press grabbed (SelectionPart)
    int NRECTNUM() const { return grabbed_; }
    // origin of the grabbed handle (of the rectangle for the body)
    const std::optional<QPoint> &ODRAGORI() const { return dragOrigin_; }
    // the rectangle's size at the press
    QSize ORECTSIZ() const { return pressSize_; }
    // the rectangle's origin at the press
    QPoint ORECTORI() const { return pressOrigin_; }
    // The window's context menu: a DMENU in select and background mode, none in text and
    // preview mode, and the menu a right press showed last. At most one at a time.
    platform::gui::MENU *CONTEXTMENU() const;
    // Selects the visible control: the rectangle and handles around it. A hidden control
    // selects nothing. The caller drops an earlier selection first.
    void SETRECT(objects::ObjectControl *control);
    // The canvas's mouse: a press, a move with the left button held, a move without a
    // button, a release.
    void MOUSEBUTTONDOWN(const QPoint &point, Qt::MouseButton button);
    void MOUSEDRAG(const QPoint &point, Qt::MouseButtons buttons);
    void MOUSEMOVE(const QPoint &point);
    void MOUSEBUTTONUP(const QPoint &point, Qt::MouseButton button);
    // A key on the canvas: Delete deletes the selected object (DELETEOBJECT), an arrow
    // moves it one pixel (ten with Shift) as dragging it would. False when the key is
    // not one of these or nothing is selected in select or background mode.
    bool cardKey(int key, Qt::KeyboardModifiers modifiers);
    // The one-shot timer a drag step and a release start: the selection is drawn again.
    void TIMER();
    bool timerRunning() const;
    // The selected object goes to the last slot (behind every other) or to slot 1 (in
    // front); the controls are made again and the editor is in select mode.
    Q_INVOKABLE void MOVETOBACK();
    Q_INVOKABLE void MOVETOFRONT();

private:
    // The selection's place on the canvas widget is repainted (rectangle and handles).
    void drawSelection();
    // One drag step of what the press grabbed, to the pointer; and the release that puts
    // the object where the selection now stands (left: the left button).
    void dragSelection(const DragStart &start, const QPoint &pointer);
    void releaseSelection(bool left);
    void repaintBox(const CanvasBox &box);
    // Left press in select and background mode: the handle or the body under the press.
    void grabSelection();
    void showPosition();
    void rightPress(const QPoint &point);
    void setContextMenu(platform::gui::MENU *menu);
    void showContextMenu(platform::gui::MENU *menu, const QPoint &point);
    void setModeContextMenu();
    void moveSelectedTo(bool front);
    void startSelectionTimer();
    // Background mode selects the background picture (the one in the highest slot).
    void selectBackground();
    // A new card opens with the add menu at the canvas's top-left corner.
    void offerAddMenu();
    QTimer *selectionTimer_ = nullptr;
    // The handle pointer MOUSEMOVE last put on the canvas (handleCursorName); it is made
    // again only when the pointer comes over another part.
    QString handleCursorShown_;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend LoadStatus _LOADFORM(VELLORAS &editor, QString &format, const QString &layout);

    // Shows the mode NMODE holds: the toolbar's buttons, the status line, the object
    // controls and the window.
    void showMode();
    // Takes the selection rectangle and its handles off the card.
    void dropSelection();
    // The layout table the editor keeps, still the one in the data folder, or opened
    // anew from there; false, told with caption and consequence, when it cannot be had.
    bool holdLayoutTable(const QString &caption, const QString &consequence);
    // Closes the layout table quietly, letting go of its locks: its files are no longer
    // the ones in the folder, or no longer as the editor read them.
    void dropLayoutTable();

    friend void install(VELLORAS &editor, int slot, objects::ObjectControl *control);
    friend void applyModeToControls(VELLORAS &editor);

    // The controls follow the document: a changed slot's control shows it again, an
    // added object gets its control, a removed one's goes.
    void refreshControl(int slot);
    void addControl(int slot);
    void dropControl(int slot);
    // Makes the control of slot n from the document, shown, or none.
    objects::ObjectControl *makeControl(int n, const ControlMaker &maker);
    // A text field's content went to the document: the card is current whatever the
    // field holds.
    void takeFieldContent(const objects::ObjectControl *control);

    // The window's state by the names above (their accessors).
    objects::ControlPointer selected_;      // OSELEDIT
    objects::ControlPointer selectedImage_; // OSELIMAGE
    std::optional<QPoint> addPoint_;        // OADPOINT
    bool outOfObjects_ = false;             // OUTOFOBJECTS
    bool viewOnly_ = false;
    EditorMode mode_ = EditorMode::Select;
    int openKeyDigit_ = 0;
    std::optional<QPoint> pressPoint_;
    int cardsToPrint_ = 0;
    bool bottomBar_ = false;
    bool rightBar_ = false;
    int topY_ = 0;
    int endX_ = 0;
    int margin_ = 0;
    std::unique_ptr<tools::IMENU> imageMenu_;
    std::optional<Selection> selection_;
    int grabbed_ = kGrabNothing;
    std::optional<QPoint> dragOrigin_;
    QSize pressSize_;
    QPoint pressOrigin_;
    QPointer<platform::gui::MENU> contextMenu_;

    EditorHost &host_;
    CardDocument document_;
    LayoutSlots slots_{document_};
    // Controls are being made from the document: what their fields report then is the
    // document's own content coming back.
    bool makingControls_ = false;
    // Painting speed: the picture layers the canvas last showed, kept between paints
    // while nothing they are drawn from changes (CardPainter.cpp).
    render::KeptImage shownPictures_;
    QPointer<QMdiArea> area_;
    QScrollArea *scroll_ = nullptr;
    CardCanvas *canvas_ = nullptr;
    int cardHeight_ = 0; // SHIG
    int cardWidth_ = 0;  // SWID
    uint32_t locked_ = 0;
    std::unique_ptr<data::LAYOUTS> layouts_; // OLSV
    QPointer<QObject> printJob_;             // OPRNTR
    bool destroyed_ = false;
    bool enteringMode_ = false; // a mode entry runs: showing the window activates it
    std::unique_ptr<images::KIVTWAIN> scanner_;
    bool scanning_ = false;
    // The image object a running scan puts its pictures into: the one selected when it
    // began, even if a toolbar command changes the selection meanwhile.
    objects::ControlPointer scanTarget_;

    // ---- the window's life cycle: the close check while printing, the sheet command
    // the picker is offered again through, the text fields' focus and change events, the
    // text commands of the rich-text menu, and quick help.
public:
    // The sheet command that opened the editor. Closing offers the picker again through
    // the same command, so the 8-up editor of the 8 1/2 x 10 sheet stays on that sheet.
    enum class SheetEntry { None, FourUp, SixUp, EightUp, EightUpOnTen };
    SheetEntry sheetEntry() const { return sheetEntry_; }
    // The shell opened this editor through a sheet command.
    void openedFromSheet(SheetEntry entry) { sheetEntry_ = entry; }
    // OPRNTR, the running print job, is declared with the object commands above: while
    // it is set the window may not close.

    // A text field gained or lost the keyboard focus: in text mode the field gaining it
    // becomes the selected one; a rich-text field without a background colour lets the
    // card show through while it is not being edited.
    void EDITFOCUSCHANGE(QWidget *control, bool gained);
    // The text of a field changed: the layout has unsaved changes.
    void EDITCHANGE(QWidget *control);
    // The rich-text menu's "&Select All" and "&Delete": select the whole text of the
    // selected field, delete its selected text. Nothing happens without a selected field.
    void ALLSELECT();
    Q_INVOKABLE void CLEAR();
    // Shows the help topic of the mode (the shell's quick-help command sends it with
    // itself as argument).
    Q_INVOKABLE void QUICKHELP(QObject *shell = nullptr);

    // ---- Printing a card sheet (PrintIt.cpp): the print dialog, then the job with its
    // cancel dialog. Also the toolbar's Print and the preview menu's "&Print this item".
    // While the job runs (OPRNTR set) the editor takes no input and may not close.
    Q_INVOKABLE void PRINTIT();

    // What the print dialogs ask of the card they print (PrintIt.cpp).
    QWidget &printWindow() override { return *this; }
    QString printFormat() const override { return CFORMAT(); }
    const card::PrintSettings &printSettings() const override { return APRINTS(); }
    void setPrintSettings(const card::PrintSettings &settings) override;
    int cardsToPrint() const override { return NCARDS(); }
    bool offersTenInchSheet() const override;
    void keepAdjustments() override { UPFORMAT(); }

    // ---- Printer adjustments (PrintIt.cpp): the print dialogs send UPFORMAT after
    // writing new adjustments into APRINTS entries 28 to 30 to keep them with CFORMAT's
    // record of formats.dbf; the user is told when they could not be kept.
    Q_INVOKABLE void UPFORMAT();
    // ---- end of the printer adjustments

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SheetEntry sheetEntry_ = SheetEntry::None;
    // The formatting commands and the table of every command (EditorCommands.cpp).
    std::unique_ptr<tools::RichTextTarget> makeRichTextTarget();
    void buildCommandTable();
    std::unique_ptr<tools::RichTextTarget> richTarget_;
    std::unique_ptr<tools::RichTextCommands> richText_;
    platform::gui::CommandTable commands_;
    // Makes the editor hear a rich-text field's focus and text changes.
    void watchTextField(QWidget *field);
};

// Loading a layout: reads the format record into the Print settings and the layout record
// into the slots (under a record lock, or view-only when the user gives up waiting),
// makes the controls and enters the starting mode. format becomes empty when its
// record is missing. A format table another workstation holds is thrown as its refusal,
// and the card shown stays as it was.
LoadStatus _LOADFORM(VELLORAS &editor, QString &format, const QString &layout);

// The boxes of inserting a prayer (SELECTPRAYER).
inline const QString kSelectPrayerCaption = QStringLiteral("Select a Prayer");
inline const QString kNoFieldForPrayerText =
    QStringLiteral("Click into the text field that is to hold the prayer, then choose Select Prayer.");
inline const QString kPrayerMissingCaption = QStringLiteral("Prayer not found");
inline const QString kPrayerMissingText = QStringLiteral(
    "The prayer \"%1\" is no longer in the prayer list; it may have been renamed or deleted at another "
    "workstation.\nThe text field is left as it was.");

// The save question: 1 Yes, 2 No, 3 anything else. caption empty: "Changes have been made.".
int SAVER(QWidget *owner, const QString &caption);

// What the shell calls to open a card editor for an Editor open key ("PC030" from a
// sheet selection, format + digit 1-5 from the Recent selections). Returns the editor,
// loaded and shown in the area, or nullptr when none opened (picker cancelled, format
// missing, layout table failure).
VELLORAS *openCardEditor(EditorHost &host, QMdiArea *area, const QString &openKey);

} // namespace editor
