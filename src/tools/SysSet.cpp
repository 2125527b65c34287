#include "tools/SysSet.h"

#include "data/TableFaults.h"
#include "platform/db/DbServer.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/ErrorCatch.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace tools {

using platform::dialogButton;
using platform::dialogUnits;

namespace {

// A radio button inside its group box, placed in the dialog's units.
QRadioButton *radio(QDialog &dialog, QGroupBox *group, const QString &text, int x, int y, int w, int h)
{
    auto *button = new QRadioButton(text, group);
    const QRect at = dialogUnits(dialog, x, y, w, h);
    button->setGeometry(at.translated(-group->pos()));
    return button;
}

} // namespace

SYSSETDLG::SYSSETDLG(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("SYSSETDLG"));
    setWindowTitle(QStringLiteral("Preferences"));
    setFixedSize(dialogUnits(*this, 0, 0, 263, 95).size());
    GROUPBOX1 = new QGroupBox(QStringLiteral("Type of printer manual feed"), this);
    GROUPBOX1->setGeometry(dialogUnits(*this, 10, 5, 102, 43));
    RADIOBUTTON1 = radio(*this, GROUPBOX1, QStringLiteral("Edge justified"), 20, 18, 80, 11);
    RADIOBUTTON2 = radio(*this, GROUPBOX1, QStringLiteral("Centered"), 20, 29, 80, 11);
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Update"), dialogUnits(*this, 15, 72, 53, 12));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 94, 72, 54, 12));
    GROUPBOX2 = new QGroupBox(QStringLiteral("When printing landscape"), this);
    GROUPBOX2->setGeometry(dialogUnits(*this, 147, 5, 102, 43));
    RADIOBUTTON3 = radio(*this, GROUPBOX2, QStringLiteral("Right edge exits first"), 157, 18, 82, 11);
    RADIOBUTTON4 = radio(*this, GROUPBOX2, QStringLiteral("Left edge exits first"), 157, 29, 83, 11);
    CHECKBOX1 = new QCheckBox(QStringLiteral("Set printer paper size parameters"), this);
    CHECKBOX1->setGeometry(dialogUnits(*this, 11, 54, 121, 11));
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("Reset &Defaults"), dialogUnits(*this, 198, 73, 53, 12));
    PUSHBUTTON1->setDefault(true);
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3})
        b->setAutoDefault(false);
    PUSHBUTTON1->setAutoDefault(true);
    // Radio buttons inside a group box grow with their texts too.
    for (QRadioButton *r : {RADIOBUTTON1, RADIOBUTTON2, RADIOBUTTON3, RADIOBUTTON4})
        r->resize(r->size().expandedTo(r->sizeHint()));
    for (QGroupBox *g : {GROUPBOX1, GROUPBOX2}) {
        QRect need = g->childrenRect().adjusted(0, 0, 6, 4);
        g->resize(g->size().expandedTo(QSize(need.right() + 1, need.bottom() + 1)).expandedTo(g->sizeHint()));
    }
    // The second group keeps clear of the first when the first had to grow.
    if (GROUPBOX1->geometry().right() + 6 > GROUPBOX2->x())
        GROUPBOX2->move(GROUPBOX1->geometry().right() + 6, GROUPBOX2->y());
    platform::fitToText(*this);
}

SYSSET::SYSSET(QWidget *owner) : SYSSETDLG(owner), OOWNER(owner)
{
    const printing::PrintPreferences &prefs = printing::printPreferences();
    (prefs.LPMFEDGE ? RADIOBUTTON1 : RADIOBUTTON2)->setChecked(true);
    (prefs.LRITEDGE ? RADIOBUTTON3 : RADIOBUTTON4)->setChecked(true);
    CHECKBOX1->setChecked(prefs.LPSETSIZ);
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3})
        connect(b, &QPushButton::clicked, this, [this, b] { BUTTONCLICK(b); });
}

void SYSSET::BUTTONCLICK(QPushButton *button)
{
    if (button == PUSHBUTTON1)
        update();
    else if (button == PUSHBUTTON2)
        reject();
    else if (button == PUSHBUTTON3)
        resetDefaults();
}

void SYSSET::update()
{
    printing::PrintPreferences next = printing::printPreferences();
    if (RADIOBUTTON1->isChecked())
        next.LPMFEDGE = true;
    else if (RADIOBUTTON2->isChecked())
        next.LPMFEDGE = false;
    if (RADIOBUTTON3->isChecked())
        next.LRITEDGE = true;
    else if (RADIOBUTTON4->isChecked())
        next.LRITEDGE = false;
    next.LPSETSIZ = CHECKBOX1->isChecked();

    const StoredPreferences stored = storePreferences(platform::GetDefault() + QStringLiteral("sysset.dbf"), next);
    if (!stored.held) {
        // Closing now would look like a saved change: the user decides what next.
        platform::WARNINGBOX(this, QStringLiteral("Preferences not saved"),
                             QStringLiteral("The preferences could not be saved in sysset.dbf:\n%1\n\n"
                                            "Nothing was changed. Press 'Update' to try again, or 'Cancel'.")
                                 .arg(stored.trouble))
            .SHOW();
        return;
    }
    // The table holds them, so they are in force as the next start will find them.
    printing::printPreferences() = next;
    if (!stored.trouble.isEmpty())
        platform::WARNINGBOX(this, QStringLiteral("Preferences saved"),
                             QStringLiteral("The preferences were saved in sysset.dbf and are in use, but the disk "
                                            "failed as the save was finished:\n%1\n\nThey may not have reached the "
                                            "disk: if the computer stops before they do, they may be lost.")
                                 .arg(stored.trouble))
            .SHOW();
    done(1);
}

void SYSSET::resetDefaults()
{
    const printing::PrintPreferences defaults;
    (defaults.LPMFEDGE ? RADIOBUTTON1 : RADIOBUTTON2)->setChecked(true);
    (defaults.LRITEDGE ? RADIOBUTTON3 : RADIOBUTTON4)->setChecked(true);
    CHECKBOX1->setChecked(defaults.LPSETSIZ);
    platform::WARNINGBOX(this, QStringLiteral("Settings returned to original values"),
                         QStringLiteral("To permanently save these default settings, press 'Update'"))
        .SHOW();
}

namespace {

// Whether the table holds a record with the preferences, read afresh from the file. A
// record the commit never added (its append refused, the area standing past the last
// record) is no record: its blank fields read false, and must not pass for a record
// holding every choice off.
bool recordHolds(platform::db::DBSERVER &table, const printing::PrintPreferences &prefs)
{
    if (table.EOF_() || !table.GOTO(table.RECNO()) || table.EOF_() || table.DELETED())
        return false;
    return table.FIELDGET(QStringLiteral("LPMFEDGE")).toBool() == prefs.LPMFEDGE &&
           table.FIELDGET(QStringLiteral("LRITEDGE")).toBool() == prefs.LRITEDGE &&
           table.FIELDGET(QStringLiteral("LPSETSIZ")).toBool() == prefs.LPSETSIZ;
}

} // namespace

StoredPreferences storePreferences(const QString &path, const printing::PrintPreferences &prefs)
{
    platform::ErrorCatch errors;
    auto why = [&](const QString &otherwise) { return errors.caught() ? data::tableFaultReason(*errors.first) : otherwise; };
    platform::db::DBSERVER table(path, false, false);
    if (!table.isOpen())
        return {false, why(QStringLiteral("The file could not be opened."))};
    // A table that is not the preferences table is left exactly as it is: checked whole
    // before anything is written, so a record is never added to a table that then cannot
    // take the values.
    for (const char *field : {"LPMFEDGE", "LRITEDGE", "LPSETSIZ"}) {
        const int pos = table.FIELDPOS(QString::fromLatin1(field));
        if (pos == 0) {
            table.CLOSE();
            return {false, QStringLiteral("The file has no field %1.").arg(QString::fromLatin1(field))};
        }
        if (table.area().table().fields()[pos - 1].type != 'L') {
            table.CLOSE();
            return {false, QStringLiteral("The field %1 of the file is not a yes/no field.").arg(QString::fromLatin1(field))};
        }
    }
    bool ok = table.GOTOP();
    // The table should hold its one record; one that lost it gets it back.
    if (ok && table.RECCOUNT() == 0)
        ok = table.APPEND();
    const bool put = ok && table.FIELDPUT(QStringLiteral("LPMFEDGE"), platform::Value(prefs.LPMFEDGE)) &&
                     table.FIELDPUT(QStringLiteral("LRITEDGE"), platform::Value(prefs.LRITEDGE)) &&
                     table.FIELDPUT(QStringLiteral("LPSETSIZ"), platform::Value(prefs.LPSETSIZ));
    const bool committed = put && table.COMMIT();
    bool held = committed;
    if (!committed) {
        // A change the commit did not write must not be written by the close, after the
        // user was told nothing changed. One it wrote before it failed (stamping the
        // header, or the disk's flush) is in the record: the area then holds it as the
        // file does.
        table.area().revert();
        held = put && recordHolds(table, prefs);
    }
    const bool closed = table.CLOSE();
    if (committed && closed && !errors.caught())
        return {true, QString()};
    return {held, why(QStringLiteral("The file could not be written."))};
}

} // namespace tools
