#pragma once
// The editing rules both prayer windows share: the prayer manager (PRAYERSELECTION) and
// the prayer picker (DLGPRAYERSELECTION). Each shows a sorted list of titles, a one-line
// title edit and a rich-text control with the prayer text; each keeps one record of
// prayers.dbf current and holds its lock while the prayer is open for editing, so that
// several workstations can share the table.
//
// How a window uses it:
//
//     PrayerControls controls{this, listBox, titleEdit, richText, {saveButton, deleteButton, editButton}};
//     editing_ = new PrayerRecordEditing(controls, PrayerWindowPolicy::manager(), this);
//     editing_->open();                       // in the window's set-up (POSTINIT)
//     "&New"            -> editing_->newPrayer();
//     "&Save"           -> editing_->SAVE();            (the picker saves only when asked on leaving)
//     "&Delete"         -> editing_->deletePrayer();
//     "&Cancel changes" -> editing_->cancelChanges();   (manager only)
//     closing           -> if (!editing_->QUERYCLOSE()) refuse the close; then editing_->CLOSE();
//     return button     -> if (editing_->settlePendingChanges()) close
//
// The class itself listens to the controls: a choice in the list (LISTBOXSELECT), an
// edit of the title or the text (EDITCHANGE; formatting counts too) and the text gaining
// the focus while the title is empty (the title guard). A window that has work to do
// when the text gains the focus (the manager's toolbar) sets onTextFocus.
//
// Rules the windows rely on:
// - View-only is one explicit state (viewOnly()): the lock was refused and the user chose
//   to view. Title and text are read-only, the editing buttons disabled, LCHANGED never
//   rises, nothing is saved and no save question is asked. Editing comes back only once
//   a lock succeeds (another choice, "&Cancel changes") or with New.
// - A save that fails (empty title, a title with characters the table cannot store,
//   declined overwrite, refused lock, a read-only folder, a full disk, a file another
//   workstation is writing, a table another workstation holds to itself for a reindex or
//   a restore, a table that cannot be opened) cancels the list choice, New or close that
//   asked for it: the user stays on the prayer with the edits, and is told why. Nothing
//   half-written is left behind.
// - A title is looked up as it is stored (blanks trimmed, padded to 30); retyping a
//   prayer's own title asks before the prayer is written over, as any stored title does.
// - Nothing is ever written to a record this window has not locked.
// - A save or delete refused because the table's files changed under the window (put
//   back as new files, or an older copy written over them in place) writes nothing and
//   says so. The window then lets go of the table, keeping what it shows and what was
//   typed, as it does when the reindex asks for the table (letGoOfTable); its next
//   action opens the table anew and finds the prayer shown there by the title it was
//   loaded (or last saved) under: a save or delete changes that prayer, a retyped title
//   renames it. Where the table no longer holds it, a save writes it as a new prayer
//   under the title typed, and a delete deletes nothing and says so.
#include "data/VlPrayers.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QListWidget;
class QWidget;

namespace objects {
class MULTIRICH;
}

namespace prayers {

// Captions and texts of the boxes the prayer windows show.
inline const QString kLockCaption = QStringLiteral("Network lock unattainable");
inline const QString kLockText = QStringLiteral("Press Cancel to view but not edit record");
inline const QString kOverwriteLockText = QStringLiteral("Prayer can not be overwriten at this time.");
inline const QString kExistsCaption = QStringLiteral("Prayer already exists");
inline const QString kExistsText = QStringLiteral("Overwrite existing prayer?");
inline const QString kMissingCaption = QStringLiteral("Prayer name missing.");
inline const QString kMissingText = QStringLiteral("A prayer name must be specified.");
inline const QString kNotSavedCaption = QStringLiteral("Prayer not saved");
inline const QString kSavedCaption = QStringLiteral("Prayer saved");
inline const QString kCannotSave = QStringLiteral("this prayer cannot be saved");
inline const QString kCannotSaveYet =
    QStringLiteral("this prayer cannot be saved yet. What you typed stays in the window");
inline const QString kNotShownCaption = QStringLiteral("Prayers not shown");
inline const QString kCannotShow = QStringLiteral("they cannot be shown");
inline const QString kCannotDelete = QStringLiteral("this prayer cannot be deleted");
inline const QString kCannotDeleteYet = QStringLiteral("this prayer cannot be deleted yet");
inline const QString kNotDeletedCaption = QStringLiteral("Prayer not deleted");
// Asked while another window or workstation holds the prayer a save or delete found
// again in a table opened anew.
inline const QString kSaveLockText = QStringLiteral("Prayer can not be saved at this time.");
inline const QString kDeleteLockText = QStringLiteral("Prayer can not be deleted at this time.");
inline const QString kCannotUpdateList = QStringLiteral("the list of prayers cannot be brought up to date");

// A title as stored, without the blanks that pad it to the field's width (leading
// blanks are the title's own).
QString withoutTrailingBlanks(const QString &text);

// Where the two windows differ. Everything not here they do alike: the picker's save
// (asked for on leaving a changed prayer) checks for a duplicate title as the manager's
// does, an empty title stops New in both, and both use the same lock box after a delete.
struct PrayerWindowPolicy
{
    // The title edit shows the title without its blanks (manager) or as stored, padded to
    // 30 (picker).
    bool showTitleTrimmed = true;
    // After a save that changes the list: fill it from the window's own server (manager),
    // or commit and refill it through a read-only server of its own (picker).
    bool refreshFromOwnServer = true;

    static PrayerWindowPolicy manager() { return {true, true}; }
    static PrayerWindowPolicy picker() { return {false, false}; }
};

// The window's working controls. editingButtons are disabled while view-only: the
// manager's "&Save", "&Delete" and "&Edit"; the picker's "&Delete".
struct PrayerControls
{
    QWidget *window = nullptr;
    QListWidget *list = nullptr;
    QLineEdit *title = nullptr;
    objects::MULTIRICH *text = nullptr;
    QList<QWidget *> editingButtons;
};

class PrayerRecordEditing : public QObject
{
    Q_OBJECT
public:
    PrayerRecordEditing(const PrayerControls &controls, const PrayerWindowPolicy &policy, QObject *parent = nullptr);
    ~PrayerRecordEditing() override;

    // The window state.
    bool LNEWPRAYER = false; // a new prayer is being entered, not appended yet
    QString CPFONT;          // font specification of the shown prayer, written by every save
    bool LCHANGED = false;   // the shown prayer has unsaved changes
    QString CPNAME;          // title last loaded at opening or by a choice, trailing blanks removed

    // The window's own server, positioned on the shown prayer; nullptr once closed.
    data::VLPRAYERS *OPRAYERS() const { return server_.get(); }
    bool viewOnly() const { return viewOnly_; }
    // The title of the stored prayer the window shows, as stored (the one loaded, or the
    // one a save wrote); empty while it shows none (a new prayer, an empty table).
    const QString &shownTitle() const { return shownTitle_; }

    // Runs (when set) each time the text gains the focus, before the title guard.
    std::function<void()> onTextFocus;

    // Opening: the server, the list, the first prayer locked and loaded (or the empty
    // state). False when the table could not be had; the user is told why (a table
    // another workstation holds, and the list then says so in place of titles; a
    // damaged table, a journal of the data upkeep that cannot be used, a missing file),
    // and the window stands ready for a new prayer. Each save asks for the table again
    // and writes the prayer once it can be had.
    bool open();

    // Refills the list through a read-only server of its own; the window's server, its
    // position and its lock are untouched. The list is filled only once read whole; a
    // table that cannot be read is thrown (the window calls it under its table steps).
    void LISTFILL();
    // TRUE: the view-only state; FALSE: editing.
    void UPDATEDISABLE(bool disable);
    // Locks the current record, asking Retry/Cancel while refused; Cancel makes the
    // prayer view-only. True when locked.
    bool takeLock();

    // A choice in the list (the list's current entry). False when a pending save failed:
    // the window stays on its prayer and the list on its title.
    bool LISTBOXSELECT();
    // "&New". False when a pending save failed.
    bool newPrayer();
    // The full save with the duplicate-title step. True when the prayer was written.
    bool SAVE();
    // "&Delete", after the confirmation. True when a prayer was deleted.
    bool deletePrayer();
    // The manager's "&Cancel changes": back to the stored prayer.
    void cancelChanges();
    // Offers pending changes ("Changes have been made."): true to go on (nothing pending,
    // No, or a save that worked), false when the save failed.
    bool settlePendingChanges();

    // Marks pending changes (ignored while loading or view-only).
    void EDITCHANGE();
    // The text gained the focus: with an empty title, beep and send the focus back to the
    // title. False when it did so.
    bool titleGuard();
    // Closing: offers pending changes; false (stay open) when the save failed.
    bool QUERYCLOSE();
    // Closes the server, ending the lock.
    void CLOSE();
    // Another command needs the table to itself (the reindex): the server is closed,
    // ending the lock, and nothing is written. The window keeps what it shows, what was
    // typed and its list; its next action opens the table anew and finds the prayer
    // shown there by its title. A window that could not have the table (a damaged index)
    // asks for it again at its next action, which fills its list.
    void letGoOfTable();
    // Whether the window works on the table now (false once it let go of it, or when it
    // could not be had).
    bool holdsTable() const { return server_ != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class FaceRule { DefaultWhenBlank, AsStored };
    // Shows the current record (the blank one at the end). Reads it whole before it
    // shows anything; a failure is thrown (a TableSteps scope stands).
    void load(FaceRule faceRule);
    // Moves the server (position), then locks and shows the prayer it stands on. When a
    // step fails, the user is told that consequence follows, and the window stands
    // empty. False then.
    bool showPrayer(const std::function<void()> &position, FaceRule faceRule,
                    const QString &consequence = QStringLiteral("this prayer cannot be shown"));
    // No prayer shown, no lock held, ready for a new prayer.
    void standEmpty();
    void showBlank();
    // The table failed under the window: it works on none, as when it could not be
    // opened, and each save asks for it again.
    void loseTable(const platform::ERROR &e);
    void showTitle(const QString &stored);
    void selectInList(const QString &stored);
    // The window's server; false without one (openFailure_ tells why: another
    // workstation holds the table, and the list then says so, or it failed to open).
    bool openServer();
    // Tells why the window has no table, in a box over the window: consequence follows
    // "so" in the words of a known cause, lead stands above the description of any other.
    void tellNoTable(const QString &caption, const QString &consequence, const QString &lead);
    // The server opened anew while the window has none (it could not be had before, or
    // the window let go of it) and the list filled from it, the controls left as they
    // are. False while it cannot be had: openFailure_ says why, for tellNoTable.
    bool openAnew();
    // A stored prayer is shown (not a new one being entered).
    bool showsStoredPrayer() const { return !LNEWPRAYER && !shownTitle_.isEmpty(); }
    enum class Found { Yes, No, Failed };
    // Once the table was opened anew for a save or delete: the prayer shown found by the
    // title it was loaded (or last saved) under and locked (asking lockText while
    // another holds it), the window's record from then on. Not there (No): the window
    // goes on with what it shows as a new prayer. Failed: it could not be read (told
    // under caption, with consequence) or its lock was refused; the window works on no
    // table again.
    Found findShownAgain(const QString &lockText, const QString &caption, const QString &consequence);
    // The server, asked for again by a save while the window has none: the prayer shown
    // found again (a new prayer stays new). False when it cannot be had (told).
    bool reattachForSave();
    void fillListFromOwnServer();
    // The list after a save or delete, from the window's own server or a reader of its
    // own; the server back on saved (a record number, 0: none). A list that cannot be
    // read keeps the titles it showed (less gone), and the user is told.
    void refreshList(bool fromOwnServer, const QString &title, uint32_t saved, const QString &gone = QString());
    bool overwrite(const QString &title);
    bool writePrayer(const QString &title, bool withTitle);
    // The writes of a save, to its COMMIT; a failure is thrown (a TableSteps scope stands).
    // appended: it appended a new record; overwritten names the record it locked to write
    // over. listChanges: a title was written, and the list must show it.
    bool writeSave(const QString &title, bool &appended, uint32_t &overwritten, bool &listChanges);
    // After a save that failed: nothing of it stays to be written later, and a new
    // record it appended is not left live in the table. The number of a new record that
    // had reached the table (it may be there still, when deleting it failed too); 0.
    uint32_t dropFailedWrite(bool appended);
    // Whether the table holds the new prayer at recno, live, under its title, as a fresh
    // read of the file finds it.
    bool keptNewPrayer(uint32_t recno, const QString &title);
    // A new prayer's save failed (e) once its record was in the table, and the table
    // keeps it: the window shows it saved, locked, listed, and the user is told what did
    // not follow (its title index, the disk's confirmation).
    void savedDespite(const platform::ERROR &e, uint32_t recno, const QString &title);
    // A table that may only be read: says that consequence follows, true.
    bool refuseReadOnly(const QString &consequence);
    void clearModified();
    void applyFont(const QString &spec);
    void goToEnd();
    // The server back on the prayer the window shows, should a step that failed have
    // left it elsewhere: what the window writes or deletes is the prayer the user sees.
    void backToShown();
    // backToShown, for a write: the record there must still be the prayer shown (not
    // deleted, its title as shown). The table's files changed under the window (an
    // older copy put back over them in place, its records numbered otherwise) hold
    // another prayer there, or none: throws ERROR EG_WRITE, SUBCODE
    // kSubcodeRecordChanged, as the table does for a record changed since it was read.
    void standOnShown();

    PrayerControls controls_;
    PrayerWindowPolicy policy_;
    std::unique_ptr<data::VLPRAYERS> server_;
    std::optional<platform::ERROR> openFailure_; // why the last open gave no table, while it stands
    bool viewOnly_ = false;
    int loading_ = 0;
    QString shownTitle_;
    uint32_t shownRecord_ = 0; // its record; 0: none shown
    bool listRefilledBySave_ = false; // the last save wrote a title, and the list shows it
};

} // namespace prayers
