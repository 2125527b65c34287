/*
 * Keeps a tree whose items are found by upper-case name through a hash, and inserts new items
 * relative to named ones. The model's signals keep the hash in step: inserted rows are entered,
 * rows about to go are taken out, and a reset empties and refills it. An insertion does not write
 * to the hash itself; it stores the name in the item and lets the signal enter it. The name, the
 * parent and the sibling are settled before the item is created, so a refusal leaves the tree
 * unchanged.
 */
#include "classlib/controls/KivTreeView.h"

namespace library {

namespace {

// The item's data carries its name under this role, so the name travels with an item that is taken
// out and put back.
constexpr int kNameRole = Qt::UserRole + 1;

// Names go through here before they are stored or looked up; " node1 " and "NODE1" are the same
// name.
QString symbol(const QString &name) { return name.trimmed().toUpper(); }

} // namespace

TREEVIEW::TREEVIEW(QWidget *owner) : QTreeWidget(owner)
{
    setHeaderHidden(true);
    setColumnCount(1);
    QAbstractItemModel *items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &TREEVIEW::indexItems);
    connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TREEVIEW::forgetItems);
    connect(items, &QAbstractItemModel::modelAboutToBeReset, this, [this] { byName_.clear(); });
    connect(items, &QAbstractItemModel::modelReset, this, [this] { indexItems(QModelIndex(), 0, topLevelItemCount() - 1); });
}

// The items go with the view after this part of it: nothing of them is to be indexed then.
TREEVIEW::~TREEVIEW() { disconnect(model(), nullptr, this, nullptr); }

QList<QTreeWidgetItem *> TREEVIEW::branches(const QModelIndex &parent, int first, int last) const
{
    QList<QTreeWidgetItem *> pending, found;
    for (int row = first; row <= last; ++row)
        if (QTreeWidgetItem *item = itemFromIndex(model()->index(row, 0, parent)))
            pending.append(item);
    // A row comes and goes with its children (put together before it was inserted, say).
    while (!pending.isEmpty()) {
        // A list of pending items replaces recursion, so the depth of the tree does not use up the
        // call stack.
        QTreeWidgetItem *item = pending.takeLast();
        found.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return found;
}

void TREEVIEW::indexItems(const QModelIndex &parent, int first, int last)
{
    for (QTreeWidgetItem *item : branches(parent, first, last)) {
        const QString name = nameOf(item);
        // The first item entered under a name keeps it; a later one with the same name does not
        // displace it.
        if (!name.isEmpty() && !byName_.contains(name))
            byName_.insert(name, item);
    }
}

void TREEVIEW::forgetItems(const QModelIndex &parent, int first, int last)
{
    for (QTreeWidgetItem *item : branches(parent, first, last)) {
        const auto found = byName_.constFind(nameOf(item));
        // An item may carry a name that the index holds for another item. Only the holder's own
        // removal may erase the entry.
        if (found != byName_.cend() && found.value() == item)
            byName_.erase(found);
    }
}

QString TREEVIEW::nameOf(const QTreeWidgetItem *item) { return item ? item->data(0, kNameRole).toString() : QString(); }

QTreeWidgetItem *TREEVIEW::__GETHANDLEFROMSYMBOL(const QString &name) const
{
    const QString wanted = symbol(name);
    return wanted.isEmpty() ? nullptr : byName_.value(wanted);
}

bool TREEVIEW::INSERTITEM(const QString &parent, const QString &after, const TREEVIEWITEM &item)
{
    const QString name = symbol(item.NAMESYM);
    if (name.isEmpty() || __GETHANDLEFROMSYMBOL(name))
        return false;
    QTreeWidgetItem *parentItem = nullptr;
    // An empty parent and "ROOT" both mean the top level, where parentItem stays null.
    if (!symbol(parent).isEmpty() && symbol(parent) != QLatin1String("ROOT")) {
        parentItem = __GETHANDLEFROMSYMBOL(parent);
        if (!parentItem)
            return false;
    }
    const int siblings = parentItem ? parentItem->childCount() : topLevelItemCount();
    auto sibling = [&](int i) { return parentItem ? parentItem->child(i) : topLevelItem(i); };
    const QString place = symbol(after);
    int row = siblings;
    if (place == QLatin1String("FIRST")) {
        row = 0;
    } else if (place == QLatin1String("SORT")) {
        // The new item goes before the first sibling with a greater text, so equal texts keep
        // their order of insertion. "Mango" among "Apple" and "Pear" passes "Apple", stops at
        // "Pear" and gets row 1. This presumes siblings already in order.
        row = 0;
        while (row < siblings && QString::localeAwareCompare(sibling(row)->text(0), item.TEXTVALUE) <= 0)
            ++row;
    } else if (!place.isEmpty() && place != QLatin1String("LAST")) {
        QTreeWidgetItem *before = __GETHANDLEFROMSYMBOL(place);
        // The named sibling must be a child of the same parent, since its row means nothing below
        // another one.
        if (!before || before->parent() != parentItem)
            return false;
        row = (parentItem ? parentItem->indexOfChild(before) : indexOfTopLevelItem(before)) + 1;
    }
    auto *added = new QTreeWidgetItem(QStringList(item.TEXTVALUE));
    // The name must be set before the item enters the tree: the insertion signal reads it at once,
    // and an item still unnamed would be left out of the index.
    added->setData(0, kNameRole, name);
    if (parentItem)
        parentItem->insertChild(row, added);
    else
        insertTopLevelItem(row, added);
    return true;
}

bool KIVTREEVIEW::ADDITEM(const QString &parent, const TREEVIEWITEM &item, bool hasChildren)
{
    return INSERTITEM(parent, QStringLiteral("LAST"), item, hasChildren);
}

bool KIVTREEVIEW::INSERTITEM(const QString &parent, const QString &after, const TREEVIEWITEM &item, bool hasChildren)
{
    const bool inserted = TREEVIEW::INSERTITEM(parent, after, item);
    if (inserted && hasChildren) {
        // The base class answers only true or false, so the new item is fetched by name; the
        // insertion signal has already indexed it.
        if (QTreeWidgetItem *added = __GETHANDLEFROMSYMBOL(item.NAMESYM))
            added->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return inserted;
}

} // namespace library
