#include "prayers/PrayerSelection.h"

#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "objects/ToolbarIds.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/Settings.h"
#include "tools/NewGetFont.h"
#include "tools/QuickHelp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>

namespace prayers {

using objects::FontState;
using platform::dialogButton;
using platform::dialogUnits;
using enum objects::AlignmentCode;
using enum objects::FontAttributeCode;
using enum objects::ToolbarCommandId;

namespace {

// Toolbar items the manager serves, and those it has no command for (print, the card
// editor's prayer picker and its four modes). The toolbar is shared: a card editor turns
// its own items on again when it becomes the active child.
constexpr int kServed[] = {IDT_OPENQUICKHELP, IDT_SELECTFONT, IDT_TEXTLEFT,   IDT_TEXTCENTER,    IDT_TEXTRIGHT, IDT_TEXTJUSTIFY,
                           IDT_SAVE,          IDT_FONTBOLD,   IDT_FONTITALIC, IDT_FONTUNDERLINE, IDT_FONTCOLOR};
constexpr int kNotServed[] = {IDT_PRINTIT, IDT_SELECTPRAYER, IDT_EDITLAYOUT, IDT_EDITFORM, IDT_FORMVIEW, IDT_EDITBACK};
// The alignment items, left, centre, right and justify.
constexpr int kAlignItems[] = {IDT_TEXTLEFT, IDT_TEXTCENTER, IDT_TEXTRIGHT, IDT_TEXTJUSTIFY};

} // namespace

QSize PRAYERSELECTION::sizeHint() const
{
    return dialogUnits(*this, 0, 0, 360, 329).size();
}

PRAYERSELECTION::PRAYERSELECTION(std::unique_ptr<PrayerHost> host, QWidget *parent)
    : QWidget(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("PRAYERSELECTION"));
    setWindowTitle(QStringLiteral("View/Edit prayers"));
    resize(sizeHint());
    RICHEDIT1 = new objects::MULTIRICH(this, 100, dialogUnits(*this, 132, 19, 222, 298), this);
    RICHEDIT1->setObjectName(QStringLiteral("RICHEDIT1"));
    RICHEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No background handler here: those items of the text's menu are not offered.
    RICHEDIT1->CONTEXTMENU()->DELETEITEM(objects::kMenuSetBackground);
    RICHEDIT1->CONTEXTMENU()->DELETEITEM(objects::kMenuClearBackground);
    THEFIXEDTEXT1 = new QLabel(QStringLiteral("Selected prayer title:"), this);
    THEFIXEDTEXT1->setGeometry(dialogUnits(*this, 6, 10, 101, 9));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Save"), dialogUnits(*this, 34, 251, 60, 13));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&New"), dialogUnits(*this, 34, 214, 60, 13));
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Delete"), dialogUnits(*this, 34, 270, 60, 12));
    LISTBOX1 = new QListWidget(this);
    LISTBOX1->setObjectName(QStringLiteral("LISTBOX1"));
    LISTBOX1->setGeometry(dialogUnits(*this, 4, 32, 124, 169));
    LISTBOX1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 4, 20, 124, 13));
    SINGLELINEEDIT1->setMaxLength(data::VLPRAYERS::kTitleWidth);
    PUSHBUTTON4 = dialogButton(this, QStringLiteral("&Cancel changes"), dialogUnits(*this, 34, 288, 60, 12));
    PUSHBUTTON5 = dialogButton(this, QStringLiteral("&Edit"), dialogUnits(*this, 34, 233, 60, 12));
    PUSHBUTTON6 = dialogButton(this, QStringLiteral("&Return"), dialogUnits(*this, 34, 307, 60, 12));
    int n = 1;
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4, PUSHBUTTON5, PUSHBUTTON6})
        b->setObjectName(QStringLiteral("PUSHBUTTON%1").arg(n++));
    // Left column from the top: label, title, list, New, Edit, Save, Delete, Cancel changes, Return.
    setTabOrder(SINGLELINEEDIT1, LISTBOX1);
    setTabOrder(LISTBOX1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON5);
    setTabOrder(PUSHBUTTON5, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON3);
    setTabOrder(PUSHBUTTON3, PUSHBUTTON4);
    setTabOrder(PUSHBUTTON4, PUSHBUTTON6);
    setTabOrder(PUSHBUTTON6, RICHEDIT1);

    editing_ = new PrayerRecordEditing({this, LISTBOX1, SINGLELINEEDIT1, RICHEDIT1, {PUSHBUTTON1, PUSHBUTTON3, PUSHBUTTON5}},
                                       PrayerWindowPolicy::manager(), this);
    // The toolbar follows the text whenever it gains the focus.
    editing_->onTextFocus = [this] {
        host_->showToolbar();
        host_->setFontBoxesEnabled(true);
        RICHEDIT1->FORMATNOTIFY();
    };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != this && isAncestorOf(now))
            lastFocus_ = now;
    });
    connect(PUSHBUTTON1, &QPushButton::clicked, this, [this] { SAVE(); });
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { editing_->newPrayer(); });
    connect(PUSHBUTTON3, &QPushButton::clicked, this, [this] { editing_->deletePrayer(); });
    connect(PUSHBUTTON4, &QPushButton::clicked, this, [this] { editing_->cancelChanges(); });
    connect(PUSHBUTTON5, &QPushButton::clicked, this, [this] { editText(); });
    connect(PUSHBUTTON6, &QPushButton::clicked, this, [this] { returnToShell(); });
}

PRAYERSELECTION::~PRAYERSELECTION() = default;

QObject *PRAYERSELECTION::selectedEdit() const { return RICHEDIT1; }

void PRAYERSELECTION::POSTINIT()
{
    editing_->open();
    // At most one manager: its own submenu is off while it is open.
    host_->setMenuItemEnabled(kPrayerSubmenu, false);
    host_->showToolbar();
    host_->setFontBoxesEnabled(true);
}

void PRAYERSELECTION::ACTIVATE()
{
    host_->setActiveWindow(this);
    for (int id : kServed)
        host_->setToolbarItemEnabled(id, true);
    for (int id : kNotServed)
        host_->setToolbarItemEnabled(id, false);
    host_->setStatusText(QStringLiteral("TEXT MODE - Click '?' for options"));
}

bool PRAYERSELECTION::SAVE() { return editing_->SAVE(); }

bool PRAYERSELECTION::textEditable() const { return !editing_->viewOnly() && !RICHEDIT1->isReadOnly(); }

void PRAYERSELECTION::editText()
{
    QTextCursor cursor = RICHEDIT1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    RICHEDIT1->setTextCursor(cursor);
    RICHEDIT1->setFocus(Qt::OtherFocusReason);
    RICHEDIT1->FORMATNOTIFY();
}

void PRAYERSELECTION::returnToShell()
{
    if (!editing_->settlePendingChanges())
        return;
    if (auto *frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

void PRAYERSELECTION::align(int alignment, int item)
{
    // A prayer shown view-only keeps its text, and the toolbar keeps showing it as it is.
    if (!textEditable())
        return;
    for (int id : kAlignItems)
        host_->setToolbarItemPressed(id, id == item);
    RICHEDIT1->ALIGNMENT(alignment);
    editing_->EDITCHANGE();
    RICHEDIT1->setFocus(Qt::OtherFocusReason);
}

void PRAYERSELECTION::TEXTLEFT() { align(kAlignLeft, IDT_TEXTLEFT); }
void PRAYERSELECTION::TEXTCENTER() { align(kAlignCentre, IDT_TEXTCENTER); }
void PRAYERSELECTION::TEXTRIGHT() { align(kAlignRight, IDT_TEXTRIGHT); }

void PRAYERSELECTION::TEXTJUSTIFY()
{
    if (!textEditable())
        return;
    RICHEDIT1->ALIGNMENT(kAlignJustify);
    // Justify, unlike the other three, becomes the shell's alignment; the focus stays put.
    host_->fontState().NALIGN = RICHEDIT1->ALIGNMENT();
    host_->SETALIGNMENT();
    editing_->EDITCHANGE();
}

void PRAYERSELECTION::RTFSETFONT(QObject *control, int code)
{
    auto *field = qobject_cast<objects::RICHEDIT20 *>(control);
    if (field != RICHEDIT1 || !textEditable())
        return;
    if (RICHEDIT1->setSelectionFont(host_->fontState(), code))
        editing_->EDITCHANGE();
}

void PRAYERSELECTION::toggle(bool FontState::*flag, int code)
{
    // View-only: neither the text nor the button may change.
    if (!textEditable())
        return;
    FontState &font = host_->fontState();
    font.*flag = !(font.*flag);
    host_->SETFONTINFO();
    RTFSETFONT(RICHEDIT1, code);
}

void PRAYERSELECTION::FONTBOLD() { toggle(&FontState::LBOLD, kCodeBold); }
void PRAYERSELECTION::FONTITALIC() { toggle(&FontState::LITALIC, kCodeItalic); }
void PRAYERSELECTION::FONTUNDERLINE() { toggle(&FontState::LUNDERLINE, kCodeUnderline); }

void PRAYERSELECTION::FONTCOLOR()
{
    if (!textEditable())
        return;
    // Off while its dialog is open, so it cannot be asked for twice.
    host_->setToolbarItemEnabled(IDT_FONTCOLOR, false);
    const std::optional<QColor> colour = objects::chooseColour(host_->fontState().colour(), this);
    if (colour) {
        host_->fontState().setColour(*colour);
        RTFSETFONT(RICHEDIT1, kCodeColour);
    }
    host_->setToolbarItemEnabled(IDT_FONTCOLOR, true);
}

void PRAYERSELECTION::SELECTFONT()
{
    if (!textEditable())
        return;
    tools::NEWGETFONT dialog(host_->shellWindow());
    dialog.fillFrom(RICHEDIT1->selectionFormat());
    dialog.SETVALUES();
    if (platform::gui::runModal(dialog) != 1)
        return;
    dialog.writeTo(host_->fontState());
    host_->SETFONTINFO();
    // Only what the user changed reaches the text.
    const QTextCharFormat changes = dialog.changes();
    if (changes.properties().isEmpty())
        return;
    RICHEDIT1->mergeSelectionFormat(changes);
    editing_->EDITCHANGE();
}

void PRAYERSELECTION::ALLSELECT() { RICHEDIT1->selectAll(); }

void PRAYERSELECTION::QUICKHELP(QObject *)
{
    tools::showPrayersQuickHelp(this);
}

void PRAYERSELECTION::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    QWidget *target = lastFocus_.data();
    if (!target || !target->isEnabled() || !target->isVisible())
        target = RICHEDIT1;
    if (target->isEnabled() && target->isVisible())
        target->setFocus(event->reason());
}

void PRAYERSELECTION::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (!editing_->QUERYCLOSE()) {
        event->ignore();
        return;
    }
    closed_ = true;
    host_->setMenuItemEnabled(kPrayerSubmenu, true);
    host_->setStatusText(QStringLiteral(" "));
    host_->removeChild(this);
    editing_->CLOSE();
    event->accept();
}

} // namespace prayers
