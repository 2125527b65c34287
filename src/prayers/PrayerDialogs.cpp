/*
 * Lays out the delete confirmation in the constructor alone: the controls are created and placed
 * in dialog units, fitted to their text, and then the two buttons are wired to the result codes
 * the caller tests.
 */
#include "prayers/PrayerDialogs.h"

#include "platform/runtime/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace prayers {

using platform::dialogButton;
using platform::dialogUnits;

DELPRAYER::DELPRAYER(QWidget *owner, const QString &title) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("DELPRAYER"));
    setWindowTitle(QStringLiteral("Delete a Prayer"));
    setFixedSize(dialogUnits(*this, 0, 0, 224, 85).size());
    THEFIXEDTEXT1 = new QLabel(QStringLiteral("The following prayer will be deleted."), this);
    THEFIXEDTEXT1->setObjectName(QStringLiteral("THEFIXEDTEXT1"));
    THEFIXEDTEXT1->setGeometry(dialogUnits(*this, 40, 11, 142, 13));
    THESINGLELINEEDIT1 = new QLineEdit(this);
    THESINGLELINEEDIT1->setObjectName(QStringLiteral("THESINGLELINEEDIT1"));
    THESINGLELINEEDIT1->setGeometry(dialogUnits(*this, 43, 30, 137, 13));
    THESINGLELINEEDIT1->setReadOnly(true);
    // A disabled field takes no focus, so the keyboard stays with the buttons.
    THESINGLELINEEDIT1->setEnabled(false);
    // Disabled, yet the title must read clearly: black, not the greyed text.
    QPalette palette = THESINGLELINEEDIT1->palette();
    // Only the Disabled colour group is changed, so an enabled field would use its ordinary text
    // colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    THESINGLELINEEDIT1->setPalette(palette);
    THESINGLELINEEDIT1->setText(title.trimmed());
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 52, 60, 53, 14));
    PUSHBUTTON1->setObjectName(QStringLiteral("PUSHBUTTON1"));
    // OK ends at 52 + 53 = 105, which leaves a gap of 11 units before this button.
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 116, 60, 53, 14));
    PUSHBUTTON2->setObjectName(QStringLiteral("PUSHBUTTON2"));
    // Enter confirms the deletion unless another auto-default button has the focus.
    PUSHBUTTON1->setDefault(true);
    platform::fitToText(*this);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, [this] { done(1); });
    // 0 equals QDialog::Rejected, the result Escape gives through reject(), so deletePrayer()
    // needs to test only for 1.
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { done(0); });
}

} // namespace prayers
