#include "editor/LayoutPicker.h"

#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "editor/DialogDriver.h"
#include "editor/EditorErrors.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutRecord.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

using data::LAYOUTS;
using platform::Value;

namespace editor {

namespace {

// Only the layouts of one format are listed.
void filterFormat(LAYOUTS &server, const QString &format)
{
    const QString foid = format.trimmed();
    server.SETFILTER([foid](platform::db::WorkArea &a) { return a.fieldGet(u"FOID").toText().trimmed() == foid; });
}

} // namespace

DLGSELECTLAYOUT::DLGSELECTLAYOUT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Select a prayer card layout"));
    setFixedSize(dialogUnits(*this, 0, 0, 292, 151).size());
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Open"), dialogUnits(*this, 211, 47, 53, 12));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Rename"), dialogUnits(*this, 211, 70, 53, 12));
    FIXEDTEXT2 = new QLabel(QStringLiteral("Selected layout:"), this);
    FIXEDTEXT2->setGeometry(dialogUnits(*this, 13, 8, 125, 11));
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Delete"), dialogUnits(*this, 211, 93, 53, 12));
    PUSHBUTTON4 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 211, 115, 53, 12));
    PUSHBUTTON5 = dialogButton(this, QStringLiteral("&New"), dialogUnits(*this, 211, 23, 53, 12));
    LISTBOX1 = new QListWidget(this);
    LISTBOX1->setGeometry(dialogUnits(*this, 12, 20, 168, 111));
    LISTBOX1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LISTBOX1->setSelectionMode(QAbstractItemView::SingleSelection);
    FIXEDTEXT2->setBuddy(LISTBOX1);
    // The keyboard goes from the list through the buttons top to bottom, whatever order
    // they were made in; the list has the focus first, so the arrows choose a layout
    // and Enter opens it.
    setTabOrder(LISTBOX1, PUSHBUTTON5);
    setTabOrder(PUSHBUTTON5, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);
    setTabOrder(PUSHBUTTON3, PUSHBUTTON4);
    LISTBOX1->setFocus(Qt::OtherFocusReason);
    fitToText(*this);
}

SELECTLAYOUT::SELECTLAYOUT(QWidget *owner, const QString &format, const QString &caption, const QString &family,
                           const QString &preselected)
    : DLGSELECTLAYOUT(owner), CFOR(format)
{
    QString p = preselected.trimmed();
    try {
        data::TableFaultScope faults;
        LAYOUTS server(Value(), Value(true), Value(true));
        requireOpen(server);
        if (p.isEmpty())
            p = newestLayoutOfFamily(server, family).trimmed();
        fill(names(server));
        if (LISTBOX1->count() > 0 && (p.isEmpty() || !FINDITEMCS(*LISTBOX1, p)))
            LISTBOX1->setCurrentRow(0);
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        fill({});
        reportError(this, e, QStringLiteral("Layout table error"), QStringLiteral("the saved cards cannot be listed"));
    }
    if (!caption.isEmpty())
        setWindowTitle(caption);

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &SELECTLAYOUT::openSelected);
    connect(PUSHBUTTON5, &QPushButton::clicked, this, [this] {
        LDE.clear();
        done(1);
    });
    connect(PUSHBUTTON4, &QPushButton::clicked, this, [this] { done(0); });
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &SELECTLAYOUT::rename);
    connect(PUSHBUTTON3, &QPushButton::clicked, this, &SELECTLAYOUT::remove);
    connect(LISTBOX1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        LDE = item->text();
        done(1);
    });
}

int SELECTLAYOUT::currentItem() const
{
    const int row = LISTBOX1->currentRow();
    return row >= 0 && row < LISTBOX1->count() ? row + 1 : 0;
}

void SELECTLAYOUT::openSelected()
{
    const int i = currentItem();
    if (!i)
        return;
    LDE = LISTBOX1->item(i - 1)->text();
    done(1);
}

QStringList SELECTLAYOUT::names(LAYOUTS &server) const
{
    filterFormat(server, CFOR);
    QStringList names;
    for (server.GOTOP(); !server.EOF_(); server.SKIP(1)) {
        names << server.FIELDGET(QStringLiteral("LODE")).toText();
        // A list that stops short for a failed read would look complete.
        if (server.STATUS())
            throw *server.STATUS();
    }
    if (server.STATUS())
        throw *server.STATUS();
    // As a sorted list box sorts: letter case aside, then as typed.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

void SELECTLAYOUT::fill(const QStringList &names)
{
    LISTBOX1->clear();
    LISTBOX1->addItems(names);
    const bool any = !names.isEmpty();
    PUSHBUTTON1->setEnabled(any);
    PUSHBUTTON2->setEnabled(any);
    PUSHBUTTON3->setEnabled(any);
    // Enter opens the layout chosen, or starts a new one when there is none to choose.
    PUSHBUTTON1->setDefault(any);
    PUSHBUTTON5->setDefault(!any);
}

namespace {

// Changes the current record and commits it: true once it is on disk. A change that
// fails is dropped, also when the failure is thrown, so closing the table cannot
// write it after the user was told it failed.
template <typename Change> bool writeWhole(LAYOUTS &server, Change &&change)
{
    try {
        if (change() && server.COMMIT())
            return true;
    } catch (const platform::ERROR &) {
        server.area().revert();
        throw;
    }
    server.area().revert();
    return false;
}

} // namespace

void SELECTLAYOUT::rename()
{
    const int i = currentItem();
    if (!i)
        return;
    const QString f = CFOR;
    const QString old = LISTBOX1->item(i - 1)->text();
    RENAMELAYOUT dialog(this, old);
    if (runDialog(dialog) != 1)
        return;
    const QString cannot = QStringLiteral("the layout cannot be renamed");
    try {
        data::TableFaultScope faults;
        LAYOUTS server(Value(), Value(true), Value(false));
        requireOpen(server);
        if (refuseReadOnly(this, server, QStringLiteral("Layout not renamed"), cannot))
            return;
        filterFormat(server, f);
        if (server.locateLayout(f, old)) {
            if (!lockWithRetry(server, server.RECNO(), QStringLiteral("Record can not be renamed at this time."))) {
                server.CLOSE();
                return;
            }
            if (standsOnLayout(server, f, old))
                LRNMDEL = writeWhole(server, [&] { return server.LODE(LAYOUTS::layoutName(dialog.CNEWNAME)); }) || LRNMDEL;
        }
        fill(names(server));
        if (LISTBOX1->count() > 0 && !FINDITEMCS(*LISTBOX1, dialog.CNEWNAME))
            LISTBOX1->setCurrentRow(0);
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), cannot);
    }
}

void SELECTLAYOUT::remove()
{
    const int i = currentItem();
    if (!i)
        return;
    const QString f = CFOR;
    const QString s = LISTBOX1->item(i - 1)->text();
    platform::TEXTBOX confirm(this, QStringLiteral("Delete selected card."),
                              QStringLiteral("The selected card will be permanently deleted."),
                              platform::MB_OKCANCEL | platform::MB_ICONQUESTION);
    const int reply = confirm.SHOW();
    confirm.DESTROY();
    if (reply != platform::BOXREPLYOK)
        return;
    const QString cannot = QStringLiteral("the layout cannot be deleted");
    try {
        data::TableFaultScope faults;
        LAYOUTS server(Value(), Value(true), Value(false));
        requireOpen(server);
        if (refuseReadOnly(this, server, QStringLiteral("Layout not deleted"), cannot))
            return;
        filterFormat(server, f);
        if (server.locateLayout(f, s)) {
            if (!lockWithRetry(server, server.RECNO(), QStringLiteral("Record can not be deleted at this time."))) {
                server.CLOSE();
                return;
            }
            // Marked only: deleted records are hidden everywhere at once, while packing
            // needs the table to itself, which editors and other workstations may hold.
            if (standsOnLayout(server, f, s))
                LRNMDEL = writeWhole(server, [&] { return server.DELETE(); }) || LRNMDEL;
        }
        fill(names(server));
        if (LISTBOX1->count() > 0)
            LISTBOX1->setCurrentRow(0);
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        reportError(this, e, QStringLiteral("Layout table error"), cannot);
    }
}

int FINDITEMCS(QListWidget &list, const QString &text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < list.count(); ++i) {
        list.setCurrentRow(i);
        if (list.item(i)->text().trimmed() == wanted)
            return i + 1;
    }
    list.setCurrentRow(-1);
    return 0;
}

QString newestLayoutOfFamily(LAYOUTS &server, const QString &family)
{
    const QString prefix = family.isEmpty() ? QStringLiteral("XXX") : family.left(2);
    server.SETFILTER([prefix](platform::db::WorkArea &a) { return a.fieldGet(u"FOID").toText().startsWith(prefix); });
    QString newestKey;
    QString newest;
    bool any = false;
    for (server.GOTOP(); !server.EOF_(); server.SKIP(1)) {
        const QString key = server.FIELDGET(QStringLiteral("DSTAMP")).toText() + server.FIELDGET(QStringLiteral("TSTAMP")).toText();
        // ">=": among equal stamps the later record wins, as in an index on the stamp.
        if (!any || key >= newestKey) {
            newestKey = key;
            newest = server.FIELDGET(QStringLiteral("LODE")).toText();
            any = true;
        }
    }
    server.CLEARFILTER();
    return newest;
}

} // namespace editor
