#include "editor/LayoutPicker.h"

#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "editor/EditorErrors.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutRecord.h"
#include "platform/db/WorkArea.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using data::LAYOUTS;
using platform::Value;

namespace editor {

namespace {

// The name as the list's sort compares it, letter case aside. Names are nearly always
// plain ASCII, which folds by turning capitals into small letters; the general folding
// is several times slower, and thousands of names are folded each time the list opens.
QString sortKey(const QString &name)
{
    const auto *p = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype n = name.size();
    bool capitals = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return name.toCaseFolded();
        capitals |= p[i] >= u'A' && p[i] <= u'Z';
    }
    if (!capitals)
        return name;
    QString folded(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = p[i] >= u'A' && p[i] <= u'Z' ? char16_t(p[i] + (u'a' - u'A')) : p[i];
    return folded;
}

// Only the layouts of one format are listed.
void filterFormat(LAYOUTS &server, const QString &format)
{
    const QString foid = format.trimmed();
    server.SETFILTER([foid](platform::db::WorkArea &a) { return a.fieldGet(u"FOID").toText().trimmed() == foid; });
}

// What the picker shows, gathered in one pass over the table: the names of one
// format's layouts, and the newest layout of a format family.
struct Listing
{
    QStringList names;
    QString newest;
};

// The layout table read once, through the server's current filter. format: the format
// whose names are listed, if any; family: its first two letters name the family whose
// newest layout is wanted, if any (an empty family has none).
Listing listLayouts(LAYOUTS &server, const std::optional<QString> &format, const std::optional<QString> &family)
{
    const bool listNames = format.has_value();
    const bool findNewest = family.has_value();
    const QString foid = format.value_or(QString()).trimmed();
    const QString prefix = !family || family->isEmpty() ? QStringLiteral("XXX") : family->left(2);
    // By position: a name is looked up among the table's fields on every read.
    const int foidPos = server.area().fieldPos(u"FOID"), lodePos = server.area().fieldPos(u"LODE");
    const int dstampPos = server.area().fieldPos(u"DSTAMP"), tstampPos = server.area().fieldPos(u"TSTAMP");
    Listing out;
    QString newestKey;
    bool any = false;
    auto check = [&server] {
        // A list that stops short for a failed read would look complete.
        if (server.STATUS())
            throw *server.STATUS();
    };
    for (server.GOTOP(); !server.EOF_(); server.SKIP(1)) {
        check();
        const QString recordFormat = server.FIELDGET(foidPos).toText();
        check();
        const bool listed = listNames && recordFormat.trimmed() == foid;
        const bool inFamily = findNewest && recordFormat.startsWith(prefix);
        if (!listed && !inFamily)
            continue;
        const QString name = server.FIELDGET(lodePos).toText();
        check();
        if (listed)
            out.names << name;
        if (inFamily) {
            const QString key = server.FIELDGET(dstampPos).toText() + server.FIELDGET(tstampPos).toText();
            check();
            // ">=": among equal stamps the later record wins, as in an index on the stamp.
            if (!any || key >= newestKey) {
                newestKey = key;
                out.newest = name;
                any = true;
            }
        }
    }
    check();
    // As a sorted list box sorts: letter case aside, then as typed. Each name is folded
    // once, not at each of the sort's comparisons.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(out.names.size()));
    for (QString &name : out.names)
        keyed.emplace_back(sortKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    out.names.clear();
    for (auto &[folded, name] : keyed)
        out.names << std::move(name);
    return out;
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
    // Every item is one line of text in the list's font: the list sizes one and knows
    // them all, where it would otherwise lay out each of thousands of layouts.
    LISTBOX1->setUniformItemSizes(true);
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
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        LAYOUTS server(Value(), Value(true), Value(true));
        requireOpen(server);
        const Listing listing = listLayouts(server, CFOR, p.isEmpty() ? std::optional<QString>(family) : std::nullopt);
        if (p.isEmpty())
            p = listing.newest.trimmed();
        fill(listing.names);
        if (LISTBOX1->count() > 0 && (p.isEmpty() || !FINDITEMCS(*LISTBOX1, p)))
            LISTBOX1->setCurrentRow(0);
        server.CLOSE();
    } catch (const platform::ERROR &e) {
        fill({});
        // Held by another workstation the table is not empty: the list says so.
        if (e.isSharingConflict())
            data::showListInUse(*LISTBOX1);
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
    return listLayouts(server, CFOR, std::nullopt).names;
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

enum class Held { Locked, Missing, Refused };

// The layout's record found by its name and locked, the server standing on it. Once
// locked the record is read again: renamed or deleted meanwhile, or the table's files
// changed under the search (an older copy written back over them, its cards numbered
// otherwise), it may hold another layout now, and is let go while the layout is searched
// for again. Refused: the user gave up waiting for another's lock.
Held lockLayout(LAYOUTS &server, const QString &format, const QString &name, const QString &retryText)
{
    for (int searches = 0; searches < kLayoutSearches; ++searches) {
        if (!server.locateLayout(format, name))
            return Held::Missing;
        const uint32_t recno = server.RECNO();
        if (!lockWithRetry(server, recno, retryText))
            return Held::Refused;
        if (standsOnLayout(server, format, name))
            return Held::Locked;
        server.area().table().unlockRecord(recno);
    }
    return Held::Missing;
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
    if (platform::gui::runModal(dialog) != 1)
        return;
    const QString cannot = QStringLiteral("the layout cannot be renamed");
    try {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        LAYOUTS server(Value(), Value(true), Value(false));
        requireOpen(server);
        if (refuseReadOnly(this, server, QStringLiteral("Layout not renamed"), cannot))
            return;
        filterFormat(server, f);
        switch (lockLayout(server, f, old, QStringLiteral("Record can not be renamed at this time."))) {
        case Held::Refused:
            server.CLOSE();
            return;
        case Held::Locked:
            LRNMDEL = writeWhole(server, [&] { return server.LODE(LAYOUTS::layoutName(dialog.CNEWNAME)); }) || LRNMDEL;
            break;
        case Held::Missing:
            break;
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
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        LAYOUTS server(Value(), Value(true), Value(false));
        requireOpen(server);
        if (refuseReadOnly(this, server, QStringLiteral("Layout not deleted"), cannot))
            return;
        filterFormat(server, f);
        switch (lockLayout(server, f, s, QStringLiteral("Record can not be deleted at this time."))) {
        case Held::Refused:
            server.CLOSE();
            return;
        case Held::Locked:
            // Marked only: deleted records are hidden everywhere at once, while packing
            // needs the table to itself, which editors and other workstations may hold.
            LRNMDEL = writeWhole(server, [&] { return server.DELETE(); }) || LRNMDEL;
            break;
        case Held::Missing:
            break;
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
        if (list.item(i)->text().trimmed() == wanted) {
            list.setCurrentRow(i);
            return i + 1;
        }
    }
    list.setCurrentRow(-1);
    return 0;
}

QString newestLayoutOfFamily(LAYOUTS &server, const QString &family)
{
    server.CLEARFILTER();
    return listLayouts(server, std::nullopt, family).newest;
}

} // namespace editor
