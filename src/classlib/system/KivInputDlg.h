#pragma once
// Asks the user for one line of text in a small modal dialog: a prompt, an edit field,
// "Ok" and "Cancel". The caller sets the prompt, the captions and an initial text, shows
// the dialog and reads the text back from INPUT.
#include "platform/runtime/Value.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace library {

class KIVINPUTDLG : public QDialog
{
    Q_OBJECT
public:
    explicit KIVINPUTDLG(QWidget *owner = nullptr, const platform::Value &extra = platform::Value());

    // Before SHOW the text the edit field starts with (unless blank); after SHOW the text
    // entered when the user chose Ok, else what it was.
    QString INPUT;

    // Runs the dialog modally.
    KIVINPUTDLG &SHOW();
    // The answer SHOW got: 1 Ok, 2 Cancel.
    int RESULT() const { return result(); }

    QString PROMPT() const;
    void PROMPT(const QString &text);
    void OK(const QString &caption);
    void CANCEL(const QString &caption);

    Q_INVOKABLE void OKPB();
    Q_INVOKABLE void CANCELPB();
    void ENDDIALOG(int result) { done(result); }

    // Escape and the title bar's close end the dialog as Cancel does.
    void reject() override { CANCELPB(); }

    QLineEdit *oDCVALUETEXT = nullptr;
    QPushButton *oCCOKPB = nullptr;
    QPushButton *oCCCANCELPB = nullptr;
    QLabel *oDCPROMPTTEXT = nullptr;
};

} // namespace library
