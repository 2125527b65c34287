#pragma once
// The "Print Prayers" dialog: every prayer's name in a list, the text of the prayer under
// the cursor in a read-only preview, a choice between all prayers and those selected in
// the list, the printer set-up, and "&Print", which prints them four to a page
// (PPPRINTER). The preview's text area is what a printed cell holds: a prayer is printed
// as far as the preview shows it, with the preview's line breaks.
#include <QDialog>
#include <QListWidget>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <memory>

class QGroupBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace objects {
class RICHEDIT20;
}

namespace printing {

// The prayer names, sorted by name; several may be selected (Ctrl and Shift with the
// mouse or the arrows). A released up or down arrow is reported to the owner's
// LISTVIEWKEYUP when the owner has one.
class THISLISTVIEW : public QListWidget
{
    Q_OBJECT
public:
    explicit THISLISTVIEW(QWidget *owner);

    // The order of the list: -1, 0 or 1 as the first name sorts before, with or after
    // the second. Letter case aside first, then as typed.
    static int SORTBYNAME(const QString &first, const QString &second);
    // Fills the list with the names, in SORTBYNAME order.
    void setNames(QStringList names);
    // The names of the selected items, in list order (not in the order they were clicked).
    QStringList selectedNames() const;

protected:
    void keyReleaseEvent(QKeyEvent *event) override; // KEYUP
};

class PRINTPRAYERSDLG : public QDialog
{
    Q_OBJECT
public:
    explicit PRINTPRAYERSDLG(QWidget *owner);
    ~PRINTPRAYERSDLG() override;

    objects::RICHEDIT20 *RICHEDIT1;          // the preview; never takes the focus
    THISLISTVIEW *LISTVIEW1;
    QGroupBox *THERADIOBUTTONGROUP1;         // "Select Format"
    QRadioButton *THERADIOBUTTON1;           // "Print all prayers"
    QRadioButton *THERADIOBUTTON2;           // "Print prayers selected below"
    QLabel *THEFIXEDTEXT1;                   // "Selected prayers"
    QPushButton *PUSHBUTTON1;                // &Print
    QPushButton *PUSHBUTTON2;                // &Setup
    QPushButton *PUSHBUTTON3;                // &Cancel
    // The device of this dialog's jobs: the program's printer on letter paper, until the
    // set-up changes it. A printer chosen there becomes the program's printer too.
    std::unique_ptr<QPrinter> ODEVICE;

    // The preview's value: stored RTF (or plain text) as the memo holds it. A value the
    // reader refuses shows as no text.
    QString RICHEDIT1VALUE() const;
    void RICHEDIT1VALUE(const QString &text);

    // The preview's text area in pixels: the control less its 2-pixel edge all round.
    // The printed cell holds exactly this area.
    QSize textArea() const;

    // The preview's content as a picture whose frame is the text area; an empty picture
    // (null frame) when the preview holds no text.
    QPicture METAGET();
    // Draws the preview's content into the painter (METARICH of the preview).
    bool METASET(QPainter &painter);
    // Draws the lines of the control's text that fit whole into its text area, at the
    // painter's origin; false, drawing nothing, when it holds no text. whole tells
    // whether all of the text fitted.
    static bool METARICH(const objects::RICHEDIT20 &control, int unused, QPainter &painter, bool *whole = nullptr);
    // Whether the preview's whole text fitted the last time METAGET rendered it.
    bool lastFitted() const { return lastFitted_; }

    // Previews the prayer of that name (trimmed); an empty preview when it is not found.
    // While another workstation holds the prayers that is told, not shown as a prayer
    // without text.
    void previewPrayer(const QString &name);
    Q_INVOKABLE void LISTVIEWKEYUP();
    void LISTVIEWMOUSEBUTTONDOWN(QListWidgetItem *item);

    // "&Print": the selection (or every prayer) printed four to a page on ODEVICE. A list
    // that could not be read is read again first: an empty one is no table without
    // prayers.
    void PRINT();
    // "&Setup": the printer set-up for ODEVICE.
    void SETUP();

protected:
    void showEvent(QShowEvent *event) override; // ACTIVATE

private:
    // Lists every prayer; false, telling why, when they cannot be read.
    bool BUILDLISTVIEWITEMS();

    bool lastFitted_ = true;
    bool listed_ = false; // the list holds what the table held when last read
};

} // namespace printing
