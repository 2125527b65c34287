#pragma once
// NEWGETFONT, the "Font Selection" dialog for rich text: installed faces, sizes, four
// styles, underline, strike-out and a colour, with a live sample. It records for each
// attribute whether the user changed it, so that its owner applies only those and a
// selection of mixed fonts keeps its mixture in everything the user left alone.
//
// The owner creates it, sets the values (or fillFrom a character format), calls
// SETVALUES, runs it (exec: 1 after OK, 0 after Cancel, Escape or closing), reads the
// values and change flags (or changes() as a format to merge) and destroys it.
//
// A face or size typed into the boxes above the lists is taken like a chosen one when
// the box loses the focus or OK is pressed: a face the face list holds (any letter case),
// a size the size boxes accept (a whole number of points from 1 to 1638). Anything else
// is refused with a message and the box shows the value in force again; OK then leaves
// the dialog open.
#include "objects/FontStateHost.h"

#include <QDialog>
#include <QString>
#include <QTextCharFormat>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace tools {

class NEWGETFONT : public QDialog
{
    Q_OBJECT
public:
    // Builds the dialog and fills its lists (the installed font list rebuilt first).
    explicit NEWGETFONT(QWidget *owner);

    QString CFACE;
    int NSTYLE = 1; // 1 "Regular", 2 "Italic", 3 "Bold", 4 "Bold Italic"
    int NSIZE = 0;  // points
    bool LULIN = false;
    bool LSTKO = false;
    int NRED = 0;
    int NGREEN = 0;
    int NBLUE = 0;
    // Raised only by the user's own choices; they never fall again.
    bool LCFACE = false;
    bool LCSTYLE = false;
    bool LCSIZE = false;
    bool LCULIN = false;
    bool LCSTKO = false;
    bool LCCOLOR = false;

    // Shows the values in the lists, boxes and sample; the change flags stay as they are.
    void SETVALUES();
    // Shows the values in the sample.
    void SETSAMPLE();

    // The values from a character format (the one at the start of the owner's
    // selection): the size in whole points (11.5 starts at 11), bold above normal weight.
    void fillFrom(const QTextCharFormat &format);
    // Only the changed attributes, as a format to merge into the selection.
    QTextCharFormat changes() const;
    // The values as the shell's font state shows them (the alignment left as it is):
    // everything the dialog shows, changed or not, so the toolbar matches the dialog.
    void writeTo(objects::FontState &state) const;

    QListWidget *LISTBOX1;  // faces
    QLabel *FIXEDTEXT1;     // "Face:"
    QPushButton *PUSHBUTTON1; // "Color"
    QListWidget *LISTBOX2;  // sizes
    QLabel *FIXEDTEXT3;     // "Size:"
    QCheckBox *CHECKBOX1;   // "Underlined"
    QCheckBox *CHECKBOX2;   // "Strikeout"
    QListWidget *LISTBOX3;  // styles
    QLabel *FIXEDTEXT4;     // "Style:"
    QLineEdit *SINGLELINEEDIT1; // face box
    QLineEdit *SINGLELINEEDIT2; // size box
    QLineEdit *SINGLELINEEDIT3; // style box, read-only
    QPushButton *PUSHBUTTON2; // "&OK"
    QPushButton *PUSHBUTTON3; // "&Cancel"
    QTextEdit *RICHEDIT1;   // sample

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void faceChosen(int row);
    void styleChosen(int row);
    void sizeChosen(int row);
    void colourClicked();
    void typeAhead(QListWidget *list, const QString &typed);
    // Takes what the user typed into a box; false (after saying so) when it is refused.
    bool takeFaceBox();
    bool takeSizeBox();
    void ok();
    // Selects a list's entry (row -1: none) without it counting as the user's choice.
    void selectQuietly(QListWidget *list, int row);

    bool quiet_ = false;
};

} // namespace tools
