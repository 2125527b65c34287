#include "editor/LayoutDialogs.h"

#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "editor/EditorErrors.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using platform::MB_ICONQUESTION;
using platform::MB_ICONSTOP;
using platform::MB_OK;
using platform::MB_OKCANCEL;
using platform::TEXTBOX;

namespace editor {

namespace {

void backToName(QLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

QLineEdit *nameEdit(QWidget *owner, const QRect &where)
{
    auto *e = new QLineEdit(owner);
    e->setGeometry(where);
    // LODE holds 40 characters; a longer name would be cut on write and found by
    // nobody under the name the user typed.
    e->setMaxLength(data::LAYOUTS::kNameWidth);
    return e;
}

bool askOverwrite(QWidget *owner)
{
    TEXTBOX box(owner, QStringLiteral("Name already exists."), QStringLiteral("Existing layout will be overwritten."),
                MB_OKCANCEL | MB_ICONQUESTION);
    const int reply = box.SHOW();
    box.DESTROY();
    return reply == platform::BOXREPLYOK;
}

void refuseName(QWidget *owner, const QString &text)
{
    TEXTBOX box(owner, QStringLiteral("Name already exists."), text, MB_OK | MB_ICONSTOP);
    box.SHOW();
    box.DESTROY();
}

// An empty name would make the layout unreachable from the picker.
bool refuseEmpty(QLineEdit *edit)
{
    if (!edit->text().trimmed().isEmpty())
        return false;
    QApplication::beep();
    backToName(edit);
    return true;
}

} // namespace

DLGSAVELAYOUT::DLGSAVELAYOUT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Save this layout"));
    setFixedSize(dialogUnits(*this, 0, 0, 274, 81).size());
    SINGLELINEEDIT1 = nameEdit(this, dialogUnits(*this, 17, 27, 159, 13));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter name of layout"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 18, 10, 76, 12));
    FIXEDTEXT1->setBuddy(SINGLELINEEDIT1);
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Save"), dialogUnits(*this, 200, 17, 54, 12));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 200, 47, 54, 12));
    // Enter in the name saves; Escape cancels.
    PUSHBUTTON1->setDefault(true);
    fitToText(*this);
}

SAVELAYOUT::SAVELAYOUT(VELLORAS *owner, const QString &caption, const QString &name, const QString &format)
    : DLGSAVELAYOUT(owner), CFOR(format), owner_(owner)
{
    CLAY = name;
    SINGLELINEEDIT1->setText(name);
    backToName(SINGLELINEEDIT1);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &SAVELAYOUT::save);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { done(0); });
}

void SAVELAYOUT::save()
{
    if (refuseEmpty(SINGLELINEEDIT1))
        return;
    // Looked up as the table would store it, such a name would match any other name of
    // as many "?"s.
    if (!data::storableText(this, SINGLELINEEDIT1->text().trimmed(), QStringLiteral("the layout name"))) {
        backToName(SINGLELINEEDIT1);
        return;
    }
    CLAY = SINGLELINEEDIT1->text().trimmed();
    bool exists = false;
    try {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        exists = owner_->OLSV() && owner_->OLSV()->locateLayout(CFOR, CLAY);
        if (owner_->OLSV() && owner_->OLSV()->STATUS())
            throw *owner_->OLSV()->STATUS();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), QStringLiteral("this card cannot be saved"));
        backToName(SINGLELINEEDIT1);
        return;
    }
    if (!exists) {
        done(1);
        return;
    }
    // A view-only copy holds no lock and may be stale: writing it over a stored layout
    // could undo the work of the editor that holds the lock.
    if (owner_->LVIEWONLY()) {
        refuseName(this, QStringLiteral("This card is open for viewing only. Please save it under a new name."));
        backToName(SINGLELINEEDIT1);
        return;
    }
    if (askOverwrite(this))
        done(1);
    else
        backToName(SINGLELINEEDIT1); // another name, then
}

DLGRENAMELAYOUT::DLGRENAMELAYOUT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Rename selected layout"));
    setFixedSize(dialogUnits(*this, 0, 0, 225, 61).size());
    SINGLELINEEDIT1 = nameEdit(this, dialogUnits(*this, 10, 19, 205, 13));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 40, 41, 53, 12));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 132, 41, 54, 12));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter new name"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 8, 6, 80, 12));
    FIXEDTEXT1->setBuddy(SINGLELINEEDIT1);
    // The name comes first for the keyboard, whatever order the controls were made in.
    setTabOrder(SINGLELINEEDIT1, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    PUSHBUTTON1->setDefault(true);
    fitToText(*this);
}

RENAMELAYOUT::RENAMELAYOUT(SELECTLAYOUT *owner, const QString &name) : DLGRENAMELAYOUT(owner), owner_(owner)
{
    SINGLELINEEDIT1->setText(name.trimmed());
    backToName(SINGLELINEEDIT1);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &RENAMELAYOUT::ok);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { done(0); });
}

void RENAMELAYOUT::ok()
{
    if (refuseEmpty(SINGLELINEEDIT1))
        return;
    if (!data::storableText(this, SINGLELINEEDIT1->text().trimmed(), QStringLiteral("the layout name"))) {
        backToName(SINGLELINEEDIT1);
        return;
    }
    CNEWNAME = SINGLELINEEDIT1->text().trimmed();
    bool exists = false;
    try {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        data::LAYOUTS server;
        requireOpen(server);
        exists = server.locateLayout(owner_->CFOR, CNEWNAME);
        if (server.STATUS())
            throw *server.STATUS();
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), QStringLiteral("the layout cannot be renamed"));
        backToName(SINGLELINEEDIT1);
        return;
    }
    if (exists) {
        refuseName(this, QStringLiteral("Please enter a different name."));
        backToName(SINGLELINEEDIT1);
        return;
    }
    done(1);
}

} // namespace editor
