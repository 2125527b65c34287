#include "prayers/PrayerPicker.h"

#include "card/FontSpec.h"
#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "platform/runtime/DialogUnits.h"
#include "prayers/PrayerRecordEditing.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCharFormat>

namespace prayers {

using platform::dialogButton;
using platform::dialogUnits;
using enum objects::AlignmentCode;

DLGPRAYERSELECTION::DLGPRAYERSELECTION(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("DLGPRAYERSELECTION"));
    setWindowTitle(QStringLiteral("Prayers"));
    setFixedSize(dialogUnits(*this, 0, 0, 360, 329).size());

    THEFIXEDTEXT1 = new QLabel(QStringLiteral("Selected prayer title:"), this);
    THEFIXEDTEXT1->setObjectName(QStringLiteral("THEFIXEDTEXT1"));
    THEFIXEDTEXT1->setGeometry(dialogUnits(*this, 6, 10, 101, 9));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Select and Return"), dialogUnits(*this, 34, 230, 67, 13));
    PUSHBUTTON1->setObjectName(QStringLiteral("PUSHBUTTON1"));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&New"), dialogUnits(*this, 34, 250, 66, 13));
    PUSHBUTTON2->setObjectName(QStringLiteral("PUSHBUTTON2"));
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Delete"), dialogUnits(*this, 34, 270, 66, 12));
    PUSHBUTTON3->setObjectName(QStringLiteral("PUSHBUTTON3"));
    PUSHBUTTON4 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 34, 288, 66, 12));
    PUSHBUTTON4->setObjectName(QStringLiteral("PUSHBUTTON4"));
    LISTBOX1 = new QListWidget(this);
    LISTBOX1->setObjectName(QStringLiteral("LISTBOX1"));
    LISTBOX1->setGeometry(dialogUnits(*this, 8, 38, 124, 169));
    LISTBOX1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LISTBOX1->setSelectionMode(QAbstractItemView::SingleSelection);
    RICHEDIT1 = new objects::MULTIRICH(this, 106, dialogUnits(*this, 136, 22, 222, 299), this);
    RICHEDIT1->setObjectName(QStringLiteral("RICHEDIT1"));
    // A prayer is longer than a card's field: it scrolls.
    RICHEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 8, 24, 124, 12));
    THEFIXEDTEXT1->setBuddy(SINGLELINEEDIT1);

    // The keyboard goes down the left column, then into the text.
    setTabOrder(SINGLELINEEDIT1, LISTBOX1);
    setTabOrder(LISTBOX1, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);
    setTabOrder(PUSHBUTTON3, PUSHBUTTON4);
    setTabOrder(PUSHBUTTON4, RICHEDIT1);
    // Enter outside the text chooses the prayer shown.
    PUSHBUTTON1->setDefault(true);
    platform::fitToText(*this);

    // A prayer's text has no background of its own: neither item is offered, as in the
    // prayer manager.
    RICHEDIT1->CONTEXTMENU()->DELETEITEM(objects::kMenuSetBackground);
    RICHEDIT1->CONTEXTMENU()->DELETEITEM(objects::kMenuClearBackground);

    editing_ = new PrayerRecordEditing({this, LISTBOX1, SINGLELINEEDIT1, RICHEDIT1, {PUSHBUTTON3}},
                                       PrayerWindowPolicy::picker(), this);
    editing_->open();

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &DLGPRAYERSELECTION::selectAndReturn);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { editing_->newPrayer(); });
    connect(PUSHBUTTON3, &QPushButton::clicked, this, [this] { editing_->deletePrayer(); });
    connect(PUSHBUTTON4, &QPushButton::clicked, this, &DLGPRAYERSELECTION::reject);
}

DLGPRAYERSELECTION::~DLGPRAYERSELECTION()
{
    editing_->CLOSE();
}

bool DLGPRAYERSELECTION::selectAndReturn()
{
    if (!editing_->settlePendingChanges())
        return false;
    editing_->LCHANGED = false;
    // The prayer shown now: the one saved, renamed or moved to by a delete since the
    // last choice in the list. A new prayer not saved is no prayer to return.
    // As the window holds it: nothing is read from the table here (nor need the window
    // hold the table: one that let go of it still shows the prayer by its title).
    CPNAME = editing_->LNEWPRAYER ? QString() : withoutTrailingBlanks(editing_->shownTitle());
    LSELECT = true;
    done(QDialog::Accepted);
    return true;
}

void DLGPRAYERSELECTION::reject()
{
    if (!editing_->QUERYCLOSE())
        return;
    QDialog::reject();
}

void DLGPRAYERSELECTION::done(int result)
{
    editing_->CLOSE();
    QDialog::done(result);
}

bool DLGPRAYERSELECTION::textEditable() const
{
    return !RICHEDIT1->isReadOnly() && !editing_->viewOnly();
}

void DLGPRAYERSELECTION::align(int alignment)
{
    if (!textEditable())
        return;
    RICHEDIT1->ALIGNMENT(alignment);
    // Also when the paragraphs were aligned so already: the user asked for a change.
    editing_->EDITCHANGE();
}

void DLGPRAYERSELECTION::SELECTFONT()
{
    if (textEditable() && RTFCHANGEFONT(this, *RICHEDIT1))
        editing_->EDITCHANGE();
}

void DLGPRAYERSELECTION::TEXTLEFT() { align(kAlignLeft); }

void DLGPRAYERSELECTION::TEXTCENTER() { align(kAlignCentre); }

void DLGPRAYERSELECTION::TEXTRIGHT() { align(kAlignRight); }

void DLGPRAYERSELECTION::TEXTJUSTIFY() { align(kAlignJustify); }

void DLGPRAYERSELECTION::ALLSELECT() { RICHEDIT1->selectAll(); }

void DLGPRAYERSELECTION::CLEAR()
{
    if (textEditable())
        RICHEDIT1->textCursor().removeSelectedText();
}

bool RTFCHANGEFONT(QWidget *owner, objects::MULTIRICH &control)
{
    const QTextCharFormat now = control.selectionFormat();
    card::fontspec::FontChoice start;
    start.face = now.fontFamilies().toStringList().value(0);
    start.pointTenths = int(now.fontPointSize() * 10);
    start.weight = now.fontWeight() >= QFont::Bold ? 700 : 400;
    start.italic = now.fontItalic() ? '1' : 0;
    start.underline = now.fontUnderline() ? '1' : 0;
    start.colour = now.foreground().color();
    const QString before = card::fontspec::write(start);
    const QString after = objects::FONTSELECT(before, owner);

    // Only what the user changed reaches the text, so a selection of several faces,
    // sizes or colours keeps them in everything left alone.
    using namespace card::fontspec;
    QTextCharFormat changes;
    if (face(after) != face(before))
        changes.setFontFamilies(QStringList{face(after)});
    if (pointSize(after) != pointSize(before))
        changes.setFontPointSize(pointSize(after));
    if ((weight(after) >= 700) != (weight(before) >= 700))
        changes.setFontWeight(weight(after) >= 700 ? QFont::Bold : QFont::Normal);
    if ((italicFlag(after) != 0) != (italicFlag(before) != 0))
        changes.setFontItalic(italicFlag(after) != 0);
    if ((underlineFlag(after) != 0) != (underlineFlag(before) != 0))
        changes.setFontUnderline(underlineFlag(after) != 0);
    if (colour(after) != colour(before))
        changes.setForeground(colour(after));
    if (changes.properties().isEmpty())
        return false;
    control.mergeSelectionFormat(changes);
    return true;
}

} // namespace prayers
