#include "tools/EditDesc1.h"

#include "platform/runtime/DialogUnits.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>


namespace tools {

using platform::dialogButton;
using platform::dialogUnits;
using platform::fitToText;

namespace {

const QString kCaption = QStringLiteral("Edit a rotatable text field");
const QString kCrLf = QStringLiteral("\r\n");

// The edit works with bare line feeds; the stored text may use any line break.
QString toEdit(const QString &text)
{
    QString s = text.trimmed();
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString fromEdit(const QString &text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char('\n'), kCrLf);
    return s;
}

} // namespace

EDITDESC1::EDITDESC1(QWidget *owner, const QString &text)
    : QDialog(owner), CTEXT(text), label_(QStringLiteral("EDITDESC1"), kCaption)
{
    setModal(true);
    setObjectName(QStringLiteral("EDITDESC1"));
    setWindowTitle(kCaption);
    setFixedSize(dialogUnits(*this, 0, 0, 228, 132).size());

    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter text for rotatable text field."), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 12, 8, 156, 12));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 50, 107, 53, 13));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 116, 107, 53, 13));
    MULTILINEEDIT1 = new QPlainTextEdit(this);
    MULTILINEEDIT1->setGeometry(dialogUnits(*this, 14, 23, 200, 73));
    MULTILINEEDIT1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Lines stay as typed (the field breaks lines only where the user did) and the edit
    // scrolls both ways instead.
    MULTILINEEDIT1->setLineWrapMode(QPlainTextEdit::NoWrap);
    MULTILINEEDIT1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MULTILINEEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the buttons, as in any dialog; a tab character has no place in the
    // field's text.
    MULTILINEEDIT1->setTabChangesFocus(true);
    fitToText(*this);

    MULTILINEEDIT1->setPlainText(toEdit(text));
    MULTILINEEDIT1->setFocus(Qt::OtherFocusReason);

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &EDITDESC1::ok);
    // Escape and the window's close button end the dialog the same way (reject).
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &QDialog::reject);
}

void EDITDESC1::ok()
{
    CTEXT = fromEdit(MULTILINEEDIT1->toPlainText());
    done(1);
}

} // namespace tools
