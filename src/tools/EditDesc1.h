#pragma once
// EDITDESC1: the small modal dialog in which the user types the text of a rotatable
// text field. The caller makes it with the field's text, runs it modally and reads CTEXT.
// The dialog ends with 1 after OK, CTEXT then holding the edited text; any other way out
// (Cancel, Escape, closing the window) ends it with 0 and leaves CTEXT exactly as the
// caller gave it, so the caller can tell "nothing changed" from "changed to the same".
#include "platform/db/HyperLabel.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tools {

class EDITDESC1 : public QDialog
{
    Q_OBJECT
public:
    // The edit shows text without its leading and trailing blanks and has the focus.
    EDITDESC1(QWidget *owner, const QString &text);

    // In: the caller's text. Out after OK: the edit's text without leading and trailing
    // blanks, its lines separated by CR LF as rotatable texts are stored.
    QString CTEXT;

    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1; // "&OK"
    QPushButton *PUSHBUTTON2; // "&Cancel"
    QPlainTextEdit *MULTILINEEDIT1;

    const platform::db::HYPERLABEL &hyperLabel() const { return label_; }

private:
    void ok();
    platform::db::HYPERLABEL label_;
};

} // namespace tools
