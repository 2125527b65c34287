/*
 * Builds the window in which prayers are browsed and edited and ties it to the shell around it.
 * Record handling goes to editing_, formatting to richText_, which reaches the text through the
 * RichText adapter, and whatever touches the toolbar, menu or status line to host_. The
 * constructor makes the controls and then editing_, which works on them. POSTINIT opens the
 * prayers and switches the shell's submenu off, and an accepted closeEvent switches it on again
 * and takes the window off the shell.
 */
#include "prayers/PrayerSelection.h"

#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "objects/ToolbarIds.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/Settings.h"
#include "prayers/PrayerDialogs.h"
#include "tools/RichTextCommands.h"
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

// The manager's side of the formatting commands: its text, while it may be edited. Left,
// centre and right press their own item and leave the shell's alignment alone.
class PRAYERSELECTION::RichText : public tools::RichTextTarget
{
public:
    explicit RichText(PRAYERSELECTION &manager) : m_(manager) {}

    objects::MULTIRICH *richTextField() const override { return m_.RICHEDIT1; }
    bool formattingAllowed() const override { return m_.textEditable(); }
    bool formattingOffered() const override { return true; }
    // A formatting change is passed to the editing rules through EDITCHANGE, since they own the
    // record and its pending changes.
    void richTextChanged(objects::RICHEDIT20 &) override { m_.editing_->EDITCHANGE(); }
    FontState &fontState() override { return m_.host_->fontState(); }
    void showFontInfo() override { m_.host_->SETFONTINFO(); }
    // The alignment rows press the item of the alignment shown (tools::shownAlignment).
    void showAlignment() override { m_.host_->SETALIGNMENT(); }
    void commandStateChanged() override { m_.host_->commandStateChanged(); }
    bool alignmentIntoFontState() const override { return false; }
    QWidget *dialogOwner() override { return &m_; }
    // The font dialog belongs to the shell, as the manager's other dialogs do.
    QWidget *fontDialogOwner() override { return m_.host_->shellWindow(); }

private:
    PRAYERSELECTION &m_;
};

QSize PRAYERSELECTION::sizeHint() const
{
    return dialogUnits(*this, 0, 0, 360, 329).size();
}

// While the initializers and addRows run, RICHEDIT1 and editing_ are still null; RichText only
// stores the reference. Its methods that reach them, such as formattingAllowed, must not be called
// before the body has set both.
PRAYERSELECTION::PRAYERSELECTION(std::unique_ptr<PrayerHost> host, QWidget *parent)
    : QWidget(parent), host_(std::move(host)), richTarget_(std::make_unique<RichText>(*this)),
      richText_(std::make_unique<tools::RichTextCommands>(*richTarget_))
{
    richText_->addRows(commands_);
    platform::gui::Command save;
    save.name = QStringLiteral("SAVE");
    save.id = IDT_SAVE;
    save.label = QStringLiteral("&Save changes");
    save.description = QStringLiteral("Save Changes");
    save.handler = [this] { SAVE(); };
    commands_.add(std::move(save));
    commands_.add(QStringLiteral("QUICKHELP"), [this] { QUICKHELP(nullptr); });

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
    // Names are given by position in this list, so its order matters: the third entry, the Delete
    // button, becomes PUSHBUTTON3.
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4, PUSHBUTTON5, PUSHBUTTON6})
        b->setObjectName(QStringLiteral("PUSHBUTTON%1").arg(n++));
    // Left column from the top: label, title, list, New, Edit, Save, Delete, Cancel changes, Return.
    setTabOrder(SINGLELINEEDIT1, LISTBOX1);
    // Each call starts from the control the previous one ended on. A control added to the column
    // has to be linked in on both sides, or Tab leaves the visual order.
    setTabOrder(LISTBOX1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON5);
    setTabOrder(PUSHBUTTON5, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON3);
    setTabOrder(PUSHBUTTON3, PUSHBUTTON4);
    setTabOrder(PUSHBUTTON4, PUSHBUTTON6);
    setTabOrder(PUSHBUTTON6, RICHEDIT1);

    // Comes after the controls because their pointers are handed over here by value. Of the
    // buttons it receives Save, Delete and Edit; New, Cancel changes and Return stay with this
    // window.
    editing_ = new PrayerRecordEditing({this, LISTBOX1, SINGLELINEEDIT1, RICHEDIT1, {PUSHBUTTON1, PUSHBUTTON3, PUSHBUTTON5}},
                                       PrayerWindowPolicy::manager(), this);
    // The toolbar follows the text whenever it gains the focus.
    editing_->onTextFocus = [this] {
        host_->showToolbar();
        host_->setFontBoxesEnabled(true);
        RICHEDIT1->FORMATNOTIFY();
    };
    // The signal covers the whole application: now is null when no widget has the focus, and may
    // belong to another window. The window itself is excluded because isAncestorOf counts a widget
    // as its own ancestor, and focusInEvent would then hand the focus back to the window instead
    // of a control.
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
    // Goes first, so that the toolbar already serves this window when commandStateChanged has it
    // show the rows again.
    host_->setActiveWindow(this);
    // The items the manager has rows for are on; Print, the prayer picker and the card
    // editor's modes, which it has none for, are off.
    host_->commandStateChanged();
    host_->setStatusText(QStringLiteral("TEXT MODE - Click '?' for options"));
}

bool PRAYERSELECTION::SAVE() { return editing_->SAVE(); }

// Asked afresh for each formatting command, so the answer follows the prayer shown. It uses
// editing_ without a null check and is valid only once the constructor has finished.
bool PRAYERSELECTION::textEditable() const { return !editing_->viewOnly() && !RICHEDIT1->isReadOnly(); }

void PRAYERSELECTION::editText()
{
    // Moving to the start without keeping the anchor also drops any selection.
    QTextCursor cursor = RICHEDIT1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    RICHEDIT1->setTextCursor(cursor);
    RICHEDIT1->setFocus(Qt::OtherFocusReason);
    // Needed besides the call in onTextFocus: if the text already has the focus, setFocus brings
    // no focus event and the toolbar would keep the format of the old caret position.
    RICHEDIT1->FORMATNOTIFY();
}

void PRAYERSELECTION::returnToShell()
{
    // False leaves the window open with nothing changed in the shell.
    if (!editing_->settlePendingChanges())
        return;
    // Inside an MDI frame the frame is closed, which passes the close on to this widget, so
    // closeEvent runs either way.
    if (auto *frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

void PRAYERSELECTION::letGoOfTable() { editing_->letGoOfTable(); }

void PRAYERSELECTION::TEXTRIGHT() { richText_->align(kAlignRight); }

void PRAYERSELECTION::RTFSETFONT(QObject *control, int code)
{
    // A request naming another control is ignored.
    if (control == RICHEDIT1)
        richText_->setFont(*RICHEDIT1, code);
}

void PRAYERSELECTION::QUICKHELP(QObject *)
{
    // The argument is unused, which is why the command row can pass null.
    tools::showPrayersQuickHelp(this);
}

void PRAYERSELECTION::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // lastFocus_ turns null by itself when its control is deleted. A control that is gone,
    // disabled or hidden gives way to the text: if Save had the focus and has since been disabled,
    // RICHEDIT1 gets it. If the text cannot take it either, the window keeps the focus.
    QWidget *target = lastFocus_.data();
    if (!target || !target->isEnabled() || !target->isVisible())
        target = RICHEDIT1;
    if (target->isEnabled() && target->isVisible())
        target->setFocus(event->reason());
}

void PRAYERSELECTION::closeEvent(QCloseEvent *event)
{
    // A repeated close is accepted at once, without asking again or removing the window from the
    // shell twice.
    if (closed_) {
        event->accept();
        return;
    }
    // The question precedes every change to the shell, so a refused close leaves submenu, status
    // line and child list as they were.
    if (!editing_->QUERYCLOSE()) {
        event->ignore();
        return;
    }
    // Set before the host is called, so that a close arriving during those calls takes the short
    // way above.
    closed_ = true;
    host_->setMenuItemEnabled(kPrayerSubmenu, true);
    host_->setStatusText(QStringLiteral(" "));
    host_->removeChild(this);
    editing_->CLOSE();
    event->accept();
}

} // namespace prayers
