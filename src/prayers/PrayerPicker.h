#pragma once
// The prayer picker DLGPRAYERSELECTION: the modal dialog "Prayers" the card editor opens
// so the user can choose the prayer that goes into a text field of a card. In it the
// user may also edit, add and delete prayers, under the editing rules both prayer
// windows share (PrayerRecordEditing).
//
// How the card editor uses it:
//
//     DLGPRAYERSELECTION picker(editor);
//     platform::gui::runModal(picker);
//     if (picker.LSELECT && !picker.CPNAME.isEmpty()) look CPNAME up and insert its text
//
// Rules of its own:
// - "&Select and Return" first offers pending changes; a save that fails (empty title,
//   declined overwrite, refused lock) keeps the dialog open with the edits. Otherwise
//   the dialog ends with LSELECT set and CPNAME the title of the prayer it shows then,
//   whatever was loaded last: a new prayer just saved, a renamed one, the one shown
//   after a delete. CPNAME is empty when no stored prayer is shown (an empty table, or
//   a new prayer that was not saved).
// - "&Cancel", Escape and the close button offer pending changes too, and a failed save
//   keeps the dialog open.
// - The text's context menu reaches SELECTFONT, TEXTLEFT, TEXTCENTER, TEXTRIGHT,
//   TEXTJUSTIFY and ALLSELECT here; its background items are disabled, the dialog has
//   no background to set. The dialog never becomes the shell's active window, so the
//   shell's formatting toolbar does not act on it.
// - While the prayer is view-only (its lock refused) "&Delete" is disabled and the text
//   cannot be changed, not even through the menu's formatting; "&Select and Return",
//   "&New" and "&Cancel" stay available.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace objects {
class MULTIRICH;
}

namespace prayers {

class PrayerRecordEditing;

class DLGPRAYERSELECTION : public QDialog
{
    Q_OBJECT
public:
    // Opens prayers.dbf, fills the list and loads (and locks) the first prayer.
    explicit DLGPRAYERSELECTION(QWidget *owner);
    ~DLGPRAYERSELECTION() override;

    // The controls, by their names.
    QLabel *THEFIXEDTEXT1 = nullptr;
    QPushButton *PUSHBUTTON1 = nullptr; // "&Select and Return"
    QPushButton *PUSHBUTTON2 = nullptr; // "&New"
    QPushButton *PUSHBUTTON3 = nullptr; // "&Delete"
    QPushButton *PUSHBUTTON4 = nullptr; // "&Cancel"
    QListWidget *LISTBOX1 = nullptr;
    objects::MULTIRICH *RICHEDIT1 = nullptr;
    QLineEdit *SINGLELINEEDIT1 = nullptr;

    // The results: the dialog ended through "&Select and Return", and the title of the
    // prayer it showed then (trailing blanks removed; empty: no prayer).
    bool LSELECT = false;
    QString CPNAME;

    // The editing rules over the controls; their state (LCHANGED, LNEWPRAYER, the lock).
    PrayerRecordEditing &editing() const { return *editing_; }

    // "&Select and Return". False when the dialog stays open.
    bool selectAndReturn();

    // The text's context menu commands.
    Q_INVOKABLE void SELECTFONT();
    Q_INVOKABLE void TEXTLEFT();
    Q_INVOKABLE void TEXTCENTER();
    Q_INVOKABLE void TEXTRIGHT();
    Q_INVOKABLE void TEXTJUSTIFY();
    Q_INVOKABLE void ALLSELECT();
    // The menu's "&Delete": removes the selected text, unless the text is view-only.
    Q_INVOKABLE void CLEAR();

    // Cancel, Escape and closing: pending changes are offered first; a save that fails
    // keeps the dialog open.
    void reject() override;
    // Every way the dialog ends closes its table, which ends its lock.
    void done(int result) override;

private:
    bool textEditable() const;
    void align(int alignment);

    PrayerRecordEditing *editing_ = nullptr;
};

// The font dialog for the selection of a prayer's text (or the word at the caret):
// starts from the selection's format; what the user changed in it (face, size, bold,
// italic, underline, colour) is applied, the rest of the text's format stays as it was.
// True when the text changed.
bool RTFCHANGEFONT(QWidget *owner, objects::MULTIRICH &control);

} // namespace prayers
