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

using platform::MB_ICONQUESTION;
using platform::MB_ICONSTOP;
using platform::MB_OK;
using platform::MB_OKCANCEL;
using platform::TEXTBOX;

namespace editor {

QRect dialogUnits(int x, int y, int width, int height)
{
    // The 8-point dialog font's base units: 6 x 13 pixels; a dialog unit is a quarter
    // of the width and an eighth of the height.
    auto h = [](int v) { return v * 6 / 4; };
    auto v = [](int u) { return u * 13 / 8; };
    return QRect(h(x), v(y), h(width), v(height));
}

namespace {

QPushButton *button(QWidget *owner, const QString &text, const QRect &where)
{
    auto *b = new QPushButton(text, owner);
    b->setGeometry(where);
    // No button is the default: Enter in the edit does not end the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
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
    edit->setFocus();
    return true;
}

} // namespace

DLGSAVELAYOUT::DLGSAVELAYOUT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Save this layout"));
    setFixedSize(dialogUnits(0, 0, 274, 81).size());
    SINGLELINEEDIT1 = nameEdit(this, dialogUnits(17, 27, 159, 13));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter name of layout"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(18, 10, 76, 12));
    PUSHBUTTON1 = button(this, QStringLiteral("&Save"), dialogUnits(200, 17, 54, 12));
    PUSHBUTTON2 = button(this, QStringLiteral("&Cancel"), dialogUnits(200, 47, 54, 12));
}

SAVELAYOUT::SAVELAYOUT(VELLORAS *owner, const QString &caption, const QString &name, const QString &format)
    : DLGSAVELAYOUT(owner), CFOR(format), owner_(owner)
{
    CLAY = name;
    SINGLELINEEDIT1->setText(name);
    SINGLELINEEDIT1->setFocus();
    if (!caption.isEmpty())
        setWindowTitle(caption);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &SAVELAYOUT::save);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { done(0); });
}

void SAVELAYOUT::save()
{
    if (refuseEmpty(SINGLELINEEDIT1))
        return;
    CLAY = SINGLELINEEDIT1->text().trimmed();
    bool exists = false;
    try {
        data::TableFaultScope faults;
        exists = owner_->OLSV && owner_->OLSV->locateLayout(CFOR, CLAY);
        if (owner_->OLSV && owner_->OLSV->STATUS())
            throw *owner_->OLSV->STATUS();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), QStringLiteral("this card cannot be saved"));
        SINGLELINEEDIT1->setFocus();
        return;
    }
    if (!exists) {
        done(1);
        return;
    }
    // A view-only copy holds no lock and may be stale: writing it over a stored layout
    // could undo the work of the editor that holds the lock.
    if (owner_->LVIEWONLY) {
        refuseName(this, QStringLiteral("This card is open for viewing only. Please save it under a new name."));
        SINGLELINEEDIT1->setFocus();
        return;
    }
    if (askOverwrite(this))
        done(1);
}

DLGRENAMELAYOUT::DLGRENAMELAYOUT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Rename selected layout"));
    setFixedSize(dialogUnits(0, 0, 225, 61).size());
    SINGLELINEEDIT1 = nameEdit(this, dialogUnits(10, 19, 205, 13));
    PUSHBUTTON1 = button(this, QStringLiteral("&OK"), dialogUnits(40, 41, 53, 12));
    PUSHBUTTON2 = button(this, QStringLiteral("&Cancel"), dialogUnits(132, 41, 54, 12));
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter new name"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(8, 6, 80, 12));
}

RENAMELAYOUT::RENAMELAYOUT(SELECTLAYOUT *owner, const QString &name) : DLGRENAMELAYOUT(owner), owner_(owner)
{
    SINGLELINEEDIT1->setText(name.trimmed());
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &RENAMELAYOUT::ok);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, [this] { done(0); });
}

void RENAMELAYOUT::ok()
{
    if (refuseEmpty(SINGLELINEEDIT1))
        return;
    CNEWNAME = SINGLELINEEDIT1->text().trimmed();
    bool exists = false;
    try {
        data::TableFaultScope faults;
        data::LAYOUTS server;
        requireOpen(server);
        exists = server.locateLayout(owner_->CFOR, CNEWNAME);
        if (server.STATUS())
            throw *server.STATUS();
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), QStringLiteral("the layout cannot be renamed"));
        SINGLELINEEDIT1->setFocus();
        return;
    }
    if (exists) {
        refuseName(this, QStringLiteral("Please enter a different name."));
        return;
    }
    done(1);
}

} // namespace editor
