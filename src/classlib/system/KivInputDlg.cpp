/*
 * Builds a modal one-line text prompt and carries the text between INPUT and the edit field. SHOW
 * fills the field, blocks in exec and returns once the dialog has ended, which both button
 * handlers do through ENDDIALOG. The result, 1 or 2, decides whether INPUT takes the new text.
 * Each change of a caption or the prompt is followed by a new fit of the dialog to its texts.
 */
#include "classlib/system/KivInputDlg.h"

#include "platform/runtime/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace library {

using platform::dialogUnits;

KIVINPUTDLG::KIVINPUTDLG(QWidget *owner, const platform::Value &) : QDialog(owner)
{
    setObjectName(QStringLiteral("KIVINPUTDLG"));
    setModal(true);
    setWindowTitle(QStringLiteral("Caption"));
    setFixedSize(dialogUnits(*this, 0, 0, 192, 59).size());

    oDCPROMPTTEXT = new QLabel(QStringLiteral("Prompt"), this);
    oDCPROMPTTEXT->setObjectName(QStringLiteral("PROMPTTEXT"));
    oDCPROMPTTEXT->setGeometry(dialogUnits(*this, 6, 6, 180, 12));

    oDCVALUETEXT = new QLineEdit(this);
    oDCVALUETEXT->setObjectName(QStringLiteral("VALUETEXT"));
    // A little taller than its 12 units: the sunken frame must not clip the letters.
    QRect edit = dialogUnits(*this, 6, 18, 180, 12);
    edit.setHeight(std::max(edit.height(), oDCVALUETEXT->sizeHint().height()));
    oDCVALUETEXT->setGeometry(edit);
    oDCPROMPTTEXT->setBuddy(oDCVALUETEXT);

    oCCOKPB = platform::dialogButton(this, QStringLiteral("Ok"), dialogUnits(*this, 40, 43, 53, 12));
    oCCOKPB->setObjectName(QStringLiteral("OKPB"));
    oCCOKPB->setDefault(true);
    oCCCANCELPB = platform::dialogButton(this, QStringLiteral("Cancel"), dialogUnits(*this, 100, 43, 53, 12));
    oCCCANCELPB->setObjectName(QStringLiteral("CANCELPB"));
    connect(oCCOKPB, &QPushButton::clicked, this, &KIVINPUTDLG::OKPB);
    connect(oCCCANCELPB, &QPushButton::clicked, this, &KIVINPUTDLG::CANCELPB);

    platform::fitToText(*this);
}

KIVINPUTDLG &KIVINPUTDLG::SHOW()
{
    // A blank INPUT leaves the field as it stands, so a second SHOW can start with the text typed
    // in the first.
    if (!INPUT.trimmed().isEmpty())
        oDCVALUETEXT->setText(INPUT);
    oDCVALUETEXT->selectAll();
    oDCVALUETEXT->setFocus();
    exec();
    // QDialog's own accept also ends with 1, and on that path this is the only copy into INPUT.
    if (result() == 1)
        INPUT = oDCVALUETEXT->text();
    return *this;
}

QString KIVINPUTDLG::PROMPT() const { return oDCPROMPTTEXT->text(); }

// A longer text than the resource's makes its label, and the dialog, wider: never cut off.
void KIVINPUTDLG::PROMPT(const QString &text)
{
    oDCPROMPTTEXT->setText(text);
    platform::fitToText(*this);
}

void KIVINPUTDLG::OK(const QString &caption)
{
    oCCOKPB->setText(caption);
    platform::fitToText(*this);
}

void KIVINPUTDLG::CANCEL(const QString &caption)
{
    oCCCANCELPB->setText(caption);
    platform::fitToText(*this);
}

void KIVINPUTDLG::OKPB()
{
    INPUT = oDCVALUETEXT->text();
    ENDDIALOG(1);
}

// INPUT is not touched here, so the caller finds its starting text again after Cancel.
void KIVINPUTDLG::CANCELPB() { ENDDIALOG(2); }

} // namespace library
